// Opening a linked item for editing: a double click on it, Return with it
// selected, and the fill pane's button each ask the program that made it
// (another process on the session bus) to edit it, and the edit that comes
// back is one undo step.

#include "AppTestSupport.h"

#include "app/TDFillPane.h"
#include "app/TDInspectorController.h"
#include "canvas/TDGraphicView.h"
#include "document/TDGlobalImageStore.h"
#include "model/TDFillStyle.h"
#include "model/TDLinkBackGraphic.h"
#include "model/TDStrokeStyle.h"
#include "model/TDUndoManager.h"
#include "platform/LinkService.h"

#include <QApplication>
#include <QBuffer>
#include <QDBusConnection>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace scrivane;
using namespace scrivane::apptest;

namespace {

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(0, 90, 200));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

class LinkedItemEditingTest : public AppFixture {
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run the tests inside dbus-run-session)";
        TDGlobalImageStore::instance();
        document = controller->newDocument();
        window = controller->windowForDocument(document);
        delegate->showInspector();
        inspector = delegate->inspector();
        inspector->setMainWindow(window);

        // The item's program doubles its width.
        server.setProgram(QStringLiteral(SCRIVANE_LINK_SERVER));
        server.setArguments({serverName, QStringLiteral("80"), QStringLiteral("20")});
        server.start();
        ASSERT_TRUE(server.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.canReadLine(); }, 10000));
        ASSERT_EQ(server.readLine().trimmed(), "ready");
    }
    void TearDown() override
    {
        item.reset();
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(5000);
        }
    }

    // A new item in place of the one before: each way
    // of opening starts from an item that was never edited.
    void addItem()
    {
        if (item) {
            view()->selectGraphics({});
            document->removeGraphic(item.get());
        }
        item = TDLinkBackGraphic::withLinkData(
            LinkService::linkDataWithServerName(serverName, QByteArray("item")));
        item->setInitialTransformation(TDGraphic::transformForBounds(Rect(100, 100, 40, 20)));
        item->setFillTransformation(TDGraphic::transformForBounds(Rect(100, 100, 40, 20)));
        item->fillStyle()->setStyle(TDFillImage);
        item->fillStyle()->setImageData(png(40, 20), QStringLiteral("png"));
        item->strokeStyle()->setStyle(TDStrokeNone);
        document->addGraphic(item);
        document->undoManager()->removeAllActions();
        document->undoManager()->eventHandled();
    }

    TDGraphicView *view() const { return window->graphicView(); }

    const QString serverName = QStringLiteral("itemserver%1").arg(QCoreApplication::applicationPid());
    QProcess server;
    TDDocument *document = nullptr;
    TDDocumentWindow *window = nullptr;
    TDInspectorController *inspector = nullptr;
    std::shared_ptr<TDLinkBackGraphic> item;
};

TEST_F(LinkedItemEditingTest, EachWayOfOpeningTheItemSendsItToItsProgramAndTheEditIsOneUndoStep)
{
    const struct {
        const char *name;
        std::function<void()> open;
    } ways[] = {
        {"a double click with the select tool",
         [this] {
             const QPointF local = view()->widgetPointFromDocument(Point(120, 110));
             const QPointF global = view()->mapToGlobal(local);
             QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
             QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, {});
             QMouseEvent twice(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton,
                               {});
             for (QMouseEvent *event : {&press, &release, &twice, &release}) {
                 QApplication::sendEvent(view(), event);
                 controller->inputEventHandled();
             }
         }},
        {"Return with the item selected",
         [this] {
             view()->selectGraphics({item});
             QTest::keyClick(view(), Qt::Key_Return);
             controller->inputEventHandled();
         }},
        {"the fill pane's button",
         [this] {
             view()->selectGraphics({item});
             inspector->fillPane()->editLinkedItemButton->click();
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        addItem();
        way.open();
        // The program was asked, under the window's title.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.canReadLine(); }, 10000));
        EXPECT_EQ(QString::fromUtf8(server.readLine().trimmed()),
                  QStringLiteral("request ") + document->displayName());
        // Its edit came back: the picture is twice as wide, and so is the
        // item, about its origin.
        ASSERT_TRUE(QTest::qWaitFor([&] { return item->bounds().width() > 79; }, 10000));
        EXPECT_NEAR(item->bounds().minX(), 100, 0.01);
        EXPECT_NEAR(item->bounds().height(), 20, 0.01);
        EXPECT_EQ(LinkService::appData(item->linkBackData()), QByteArray("item+edited"));
        EXPECT_EQ(view()->drawMode(), Tool::Select) << "the item opens; the edit tool is not taken";

        // One step takes picture, size and data back.
        document->undoManager()->undo();
        EXPECT_NEAR(item->bounds().width(), 40, 0.01);
        EXPECT_EQ(item->fillStyle()->image()->size.width, 40);
        EXPECT_EQ(LinkService::appData(item->linkBackData()), QByteArray("item"));
    }
}

} // namespace
