// The palettes stand above the front document window, in a real X server
// (the test runs under xvfb-run; without a display it skips): each palette
// is transient for that window, as the window manager reads it, and
// follows it when another document window comes to the front.

#include "AppTestSupport.h"
#include "TestEnvironment.h"

#include "app/TDInspectorController.h"
#include "app/TDSnapPanel.h"
#include "platform/UserDefaults.h"
#include "platform/WindowStacking.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace scrivane;
using namespace scrivane::apptest;

namespace {

bool onX11()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

class PaletteStackingTest : public AppFixture {};

} // namespace

TEST_F(PaletteStackingTest, PalettesAreTransientForTheFrontDocumentWindow)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    UserDefaults::standard().setObject(QStringLiteral("inspector links"), QVariantMap());
    TDDocumentWindow *first = controller->windowForDocument(controller->newDocument());
    TDDocumentWindow *second = controller->windowForDocument(controller->newDocument());
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first) && QTest::qWaitForWindowExposed(second));
    delegate->showInspector();
    TDInspectorController *inspector = delegate->inspector();
    TDSnapPanel *fill = inspector->palette(TDInspectorController::Panel::Fill);
    TDSnapPanel *layers = inspector->palette(TDInspectorController::Panel::Layers);
    fill->orderFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fill));

    struct Row {
        const char *name;
        TDDocumentWindow *front;
    };
    for (const Row &row :
         {Row{"the first window in front", first}, Row{"the second window in front", second}}) {
        SCOPED_TRACE(row.name);
        controller->windowDidBecomeActive(row.front);
        EXPECT_EQ(WindowStacking::transientFor(fill->windowHandle()), row.front->winId());
    }
    // A palette shown later stands above the front window too.
    layers->orderFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(layers));
    EXPECT_EQ(WindowStacking::transientFor(layers->windowHandle()), second->winId());

    // The front window closed, the palettes serve the one left.
    second->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(WindowStacking::transientFor(fill->windowHandle()), first->winId());
    fill->closePalette();
    layers->closePalette();
}

int main(int argc, char **argv)
{
    scrivane::test::prepareEnvironment();
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
