// The panel commands: the Window menu's items show a hidden palette and
// close a shown one; the inspector's panes, the layers panel among them,
// each live in a palette; zoomed document windows keep clear of palettes
// at the screen's edges.

#include "AppTestSupport.h"

#include "app/TDFillPane.h"
#include "app/TDInspectorController.h"
#include "app/TDLayerController.h"
#include "app/TDLayerModel.h"
#include "app/TDLayerOutline.h"
#include "app/TDLayoutPane.h"
#include "app/TDSnapPanel.h"
#include "app/TDTextPane.h"
#include "canvas/TDGraphicView.h"
#include "platform/UserDefaults.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTest>

using namespace scrivane;
using namespace scrivane::apptest;

namespace {

using Panel = TDInspectorController::Panel;

class PanelCommandsTest : public AppFixture {
public:
    void SetUp() override
    {
        // Each test starts from a new document whose window the inspector follows, with every
        // palette hidden and none of the palette settings that forget() removes.
        forget();
        document = controller->newDocument();
        window = controller->windowForDocument(document);
        delegate->showInspector();
        inspector = delegate->inspector();
        inspector->setMainWindow(window);
        // Hiding every palette gives the menu item test its unchecked start at the check before
        // the first trigger.
        for (TDSnapPanel *palette : inspector->palettes())
            palette->hide();
    }
    void TearDown() override { forget(); }
    static void forget()
    {
        // For each name, both the "<name> visible" flag and the "NSWindow Frame <name>" geometry
        // are removed, plus the shared "inspector links" key.
        for (const char *name : {"fill", "stroke", "effects", "layers", "layout", "grid", "filters", "transform"}) {
            UserDefaults::standard().removeObject(QString::fromLatin1(name) + QStringLiteral(" visible"));
            UserDefaults::standard().removeObject(QStringLiteral("NSWindow Frame ") + QString::fromLatin1(name));
        }
        UserDefaults::standard().removeObject(QStringLiteral("inspector links"));
    }

    TDDocument *document = nullptr;
    TDDocumentWindow *window = nullptr;
    TDInspectorController *inspector = nullptr;
};

TEST_F(PanelCommandsTest, EachPaneLivesInItsOwnPalette)
{
    // The Shadow panel lives in the palette named "effects" and the Effects panel in the one named
    // "filters", so the names do not follow the enum.
    const struct {
        Panel panel;
        const char *name;
    } expected[] = {{Panel::Fill, "fill"},         {Panel::Stroke, "stroke"}, {Panel::Shadow, "effects"},
                    {Panel::Grid, "grid"},         {Panel::Layout, "layout"}, {Panel::Layers, "layers"},
                    {Panel::Effects, "filters"},   {Panel::Transform, "transform"}, {Panel::Text, "text"}};
    for (const auto &e : expected) {
        TDSnapPanel *palette = inspector->palette(e.panel);
        ASSERT_NE(palette, nullptr) << e.name;
        EXPECT_EQ(palette->name(), QString::fromLatin1(e.name));
    }
    // The cast gives both sides the same pointer type for the comparison.
    EXPECT_EQ(inspector->palette(Panel::Fill)->content(), static_cast<QWidget *>(inspector->fillPane()));
    EXPECT_EQ(inspector->palette(Panel::Layers)->content(), inspector->layerController()->panel());
    EXPECT_EQ(inspector->palette(Panel::Text)->content(), static_cast<QWidget *>(inspector->textPane()));
    // The layers panel follows the window the inspector follows.
    EXPECT_EQ(inspector->layerController()->inspectingDocument(), document);
    // Clearing the main window must also clear the document the layers panel shows.
    inspector->setMainWindow(nullptr);
    EXPECT_EQ(inspector->layerController()->inspectingDocument(), nullptr);
}

TEST_F(PanelCommandsTest, AWindowMenuItemShowsAHiddenPaletteAndClosesAShownOne)
{
    TDSnapPanel *layers = inspector->palette(Panel::Layers);
    // The action is found by its name, and its data carries the panel number that the delegate's
    // show command takes as a tag.
    QAction *item = window->action(QStringLiteral("showLayers"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->data().toInt(), int(Panel::Layers));
    // The item is checked while its palette is shown, whoever showed it.
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    // Each trigger flips three things together: the palette's visibility, the item's check and the
    // saved "layers visible" flag.
    item->trigger();
    EXPECT_TRUE(layers->isVisible());
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(UserDefaults::standard().boolean(QStringLiteral("layers visible")));
    item->trigger();
    EXPECT_FALSE(layers->isVisible());
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(UserDefaults::standard().boolean(QStringLiteral("layers visible")));
    // Here the palette is shown directly rather than by the item, and aboutToShow is emitted as
    // opening the menu would; the item must then read as checked.
    layers->orderFront();
    QMenu *menu = window->findChild<QMenu *>(QStringLiteral("window"));
    ASSERT_NE(menu, nullptr);
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(item->isChecked());
    layers->closePalette();

    // The delegate takes the panel as a plain int, so any number can arrive; 42 and -1 match no
    // palette and need only return.
    delegate->showInspectorPanelAction(int(Panel::Fill));
    EXPECT_TRUE(inspector->palette(Panel::Fill)->isVisible());
    // Tags without a palette do nothing.
    delegate->showInspectorPanelAction(42);
    delegate->showInspectorPanelAction(-1);
}

TEST_F(PanelCommandsTest, TheEffectsItemShowsTheEffectsPalette)
{
    // Effects and Shadow are separate panels, so showing one leaves the other hidden.
    delegate->showInspectorPanelAction(int(Panel::Effects));
    EXPECT_TRUE(inspector->palette(Panel::Effects)->isVisible());
    EXPECT_FALSE(inspector->palette(Panel::Shadow)->isVisible());
    delegate->showInspectorPanelAction(int(Panel::Shadow));
    EXPECT_TRUE(inspector->palette(Panel::Shadow)->isVisible());
}

// The menu keys act on the front document whichever of the program's
// windows has the keyboard; a palette's text field keeps the keys it edits
// with, Return and undo included while it has typing to take back.
TEST_F(PanelCommandsTest, MenuKeysTypedInAPaletteActOnTheFrontDocument)
{
    // Two rectangles let the rows below see each document change as a change in the graphic count.
    const auto a = addRectangle(document, Rect(10, 10, 50, 50));
    const auto b = addRectangle(document, Rect(100, 10, 50, 50));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_EQ(controller->currentDocument(), document);
    TDSnapPanel *layers = inspector->palette(Panel::Layers);
    TDSnapPanel *layout = inspector->palette(Panel::Layout);
    layers->orderFront();
    layout->orderFront();
    QWidget *tree = inspector->layerController()->outline();
    QLineEdit *field = inspector->layoutPane()->documentWidth;
    // The palette's own window is activated first so the key arrives through it, not through the
    // document window.
    const auto focus = [](QWidget *widget) {
        widget->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(widget->window()));
        widget->setFocus();
    };

    struct Row {
        const char *name;
        QWidget *where;
        QKeySequence key;
        std::function<void()> before;
        std::function<bool()> done;
    };
    TDGraphicView *view = window->graphicView();
    // The rows run in order and each starts from the state the last one left: Ctrl+Z takes the
    // count from 2 to 1, Ctrl+Shift+Z back to 2, Ctrl+J on both leaves 1, and Ctrl+Z in the empty
    // field undoes that back to 2. Then Return in the field keeps the select tool, and Return in
    // the tree switches it to the edit tool.
    const Row rows[] = {
        {"Ctrl+Z in the layers tree", tree, QKeySequence(QKeySequence::Undo), [] {},
         [&] { return graphicCount(document) == 1; }},
        {"Ctrl+Shift+Z in the layers tree", tree, QKeySequence(QStringLiteral("Ctrl+Shift+Z")), [] {},
         [&] { return graphicCount(document) == 2; }},
        {"Ctrl+J in the layers tree", tree, QKeySequence(QStringLiteral("Ctrl+J")),
         [&] {
             view->selectGraphics({a, b});
         },
         [&] { return graphicCount(document) == 1; }},
        {"Ctrl+Z in a layout field with nothing typed", field, QKeySequence(QKeySequence::Undo), [] {},
         [&] { return graphicCount(document) == 2; }},
        // The field takes its value with Return; the canvas must not also
        // take it to open the selected graphic.
        {"Return in a layout field", field, QKeySequence(Qt::Key_Return), [&] { view->selectGraphics({a}); },
         [&] { return view->drawMode() == Tool::Select; }},
        {"Return in the layers tree", tree, QKeySequence(Qt::Key_Return), [&] { view->selectGraphics({a}); },
         [&] { return view->drawMode() == Tool::Edit; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.before();
        // inputEventHandled follows the setup just as it follows each key, so the setup and the
        // key are handled as separate inputs.
        controller->inputEventHandled();
        focus(row.where);
        // Only the first chord of each sequence is typed; QTest takes the key and the modifiers
        // apart.
        const QKeyCombination combination = row.key[0];
        QTest::keyClick(row.where, combination.key(), combination.keyboardModifiers());
        controller->inputEventHandled();
        EXPECT_TRUE(row.done());
    }

    // Typing in the field is the field's to take back first.
    view->selectTool(Tool::Select);
    // After typing "123" and pressing Ctrl+Z, the field shows its old text and the count is
    // unchanged, so the undo went to the field and not to the document.
    const size_t count = graphicCount(document);
    focus(field);
    const QString shown = field->text();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("123"));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), shown);
    EXPECT_EQ(graphicCount(document), count);
}

TEST_F(PanelCommandsTest, ZoomedWindowsKeepClearOfPalettesAtTheScreensEdges)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The available area is turned into a float Rect so it can be compared with windowZoomRect.
    const Rect screen(float(area.x()), float(area.y()), float(area.width()), float(area.height()));
    // All hidden: the screen, even with a hidden palette on it.
    inspector->palette(Panel::Fill)->move(area.topLeft());
    EXPECT_EQ(inspector->windowZoomRect(), screen);

    // The others stand in the middle of the screen, out of the way.
    for (TDSnapPanel *palette : inspector->palettes())
        palette->move(area.x() + 200, area.y() + 100);
    TDSnapPanel *fill = inspector->palette(Panel::Fill);
    fill->show();

    struct Row {
        const char *name;
        QPoint paletteAt;
    };
    const Row rows[] = {
        {"a palette at the left edge", area.topLeft()},
        {"a palette at the right edge", QPoint(area.right() + 1 - fill->width(), area.y())},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fill->move(row.paletteAt);
        const Rect zoom = inspector->windowZoomRect();
        // The zoom area is truncated to whole pixels to compare it with window frames.
        const QRect clear(int(zoom.minX()), int(zoom.minY()), int(zoom.width()), int(zoom.height()));
        EXPECT_FALSE(clear.intersects(fill->frameGeometry()));
        EXPECT_EQ(zoom.height(), screen.height());
        // The room keeps a 15-pixel gap from the palette's frame: a frame 260 wide at the left
        // edge x 0 gives minX 275; at the right edge, maxX is the frame's x less 15.
        if (row.paletteAt.x() == area.x())
            EXPECT_EQ(zoom.minX(), float(area.x() + fill->frameGeometry().width() + 15));
        else
            EXPECT_EQ(zoom.maxX(), float(fill->frameGeometry().x() - 15));

        // A new window opens there, its title bar on the screen...
        TDDocumentWindow *opened = controller->windowForDocument(controller->newDocument());
        ASSERT_NE(opened, nullptr);
        // The new window's frame must lie inside the room, and its top must not rise above the
        // available area.
        EXPECT_TRUE(clear.contains(opened->frameGeometry()))
            << opened->frameGeometry().x() << " " << opened->frameGeometry().width();
        EXPECT_GE(opened->frameGeometry().top(), area.top());
        // ...and maximising it fills the room beside the palette.
        opened->showMaximized();
        QTest::qWait(1);
        QCoreApplication::processEvents();
        EXPECT_FALSE(opened->isMaximized());
        EXPECT_EQ(opened->frameGeometry(), clear);
        // Each row closes its window so the next row opens a new one.
        opened->close();
    }
}

} // namespace
