/*
 * Builds the window's Arrange and Path menus, and wires its toolbar buttons, from static command
 * tables. Each table row names a command, its menu text, its shortcut, the selection tag it
 * depends on, and a function that runs it on the canvas's command object. buildCommandMenus walks
 * the tables in order, so the order of rows is the order of the menu items. The toolbar table
 * reuses the same command functions under the toolbar's own identifiers, so a button and its menu
 * item act the same.
 */
#include "app/TDDocumentWindow.h"

#include "canvas/TDCanvasCommands.h"
#include "canvas/TDDocumentToolbar.h"
#include "canvas/TDGraphicView.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <span>

namespace scrivane {

namespace {

using Tag = TDCommandValidator::MenuTag;

// A menu command: what it needs selected (its tag) and what it runs.
struct Command {
    // A null name marks a separator row; otherwise it is handed to addCommand as the command's
    // name.
    const char *name;
    // Menu text; the & marks the mnemonic letter in Qt's convention.
    const char *title;
    // Shortcut in QKeySequence's portable text form, such as "Ctrl+Shift+]"; an empty string gives
    // an empty sequence, so the item has no shortcut.
    const char *key;
    // The validator's menu tag for what must be selected; separator rows use Tag::Always.
    Tag tag;
    // A plain function pointer: the captureless lambdas in the tables convert to it, which lets
    // the tables be constexpr.
    void (*run)(TDCanvasCommands &);
};

// Ctrl+Alt with the arrows switches workspaces on many desktops: the
// alignments take the digits instead.
constexpr Command kArrange[] = {
    // Their keys change while text is edited (registerSwappingItems).
    {"group", "&Group", "", Tag::TwoGraphics, [](TDCanvasCommands &c) { c.arrange().group(); }},
    {"ungroup", "&Ungroup", "", Tag::Group, [](TDCanvasCommands &c) { c.arrange().ungroup(); }},
    {nullptr, nullptr, nullptr, Tag::Always, nullptr},
    {"bringToFront", "Bring to &Front", "Ctrl+Shift+]", Tag::Selection, [](TDCanvasCommands &c) { c.arrange().bringToFront(); }},
    {"bringForward", "Bring F&orward", "Ctrl+]", Tag::Selection, [](TDCanvasCommands &c) { c.arrange().bringForward(); }},
    {"sendBackward", "Send Back&ward", "Ctrl+[", Tag::Selection, [](TDCanvasCommands &c) { c.arrange().sendBackward(); }},
    {"sendToBack", "Send to Bac&k", "Ctrl+Shift+[", Tag::Selection, [](TDCanvasCommands &c) { c.arrange().sendToBack(); }},
    {nullptr, nullptr, nullptr, Tag::Always, nullptr},
    {"alignLeft", "Align &Left Edges", "Ctrl+Alt+1", Tag::AlignLeft, [](TDCanvasCommands &c) { c.arrange().align(AlignEdge::Left); }},
    {"alignRight", "Align &Right Edges", "Ctrl+Alt+2", Tag::AlignRight, [](TDCanvasCommands &c) { c.arrange().align(AlignEdge::Right); }},
    {"alignTop", "Align &Top Edges", "Ctrl+Alt+3", Tag::AlignTop, [](TDCanvasCommands &c) { c.arrange().align(AlignEdge::Top); }},
    {"alignBottom", "Align &Bottom Edges", "Ctrl+Alt+4", Tag::AlignBottom, [](TDCanvasCommands &c) { c.arrange().align(AlignEdge::Bottom); }},
    {"alignHorizontalCenters", "Align &Horizontal Centers", "Ctrl+Alt+5", Tag::AlignHorizontalCentres,
     [](TDCanvasCommands &c) { c.arrange().align(AlignEdge::HorizontalCentre); }},
    {"alignVerticalCenters", "Align &Vertical Centers", "Ctrl+Alt+6", Tag::AlignVerticalCentres,
     [](TDCanvasCommands &c) { c.arrange().align(AlignEdge::VerticalCentre); }},
    {nullptr, nullptr, nullptr, Tag::Always, nullptr},
    {"distributeHorizontally", "&Distribute Horizontally", "Ctrl+Alt+7", Tag::DistributeHorizontally,
     [](TDCanvasCommands &c) { c.arrange().distribute(Axis::Horizontal); }},
    {"distributeVertically", "Distribute V&ertically", "Ctrl+Alt+8", Tag::DistributeVertically,
     [](TDCanvasCommands &c) { c.arrange().distribute(Axis::Vertical); }},
    {"flipHorizontally", "&Flip Horizontally", "Ctrl+Alt+H", Tag::Arrange, [](TDCanvasCommands &c) { c.arrange().flip(Axis::Horizontal); }},
    {"flipVertically", "Flip Verti&cally", "Ctrl+Alt+Shift+H", Tag::FlipVertically, [](TDCanvasCommands &c) { c.arrange().flip(Axis::Vertical); }},
};

// Boolean path operations, then combine and split, then conversions, then node edits, with
// separator rows between the groups.
constexpr Command kPath[] = {
    {"boolAdd", "&Add", "Ctrl+Alt+U", Tag::TwoGraphics, [](TDCanvasCommands &c) { c.paths().boolAdd(); }},
    {"boolSubtract", "&Subtract", "Ctrl+Alt+S", Tag::TwoGraphics, [](TDCanvasCommands &c) { c.paths().boolSubtract(); }},
    {"boolIntersect", "&Intersect", "Ctrl+Alt+I", Tag::TwoGraphics, [](TDCanvasCommands &c) { c.paths().boolIntersect(); }},
    {"boolXOR", "E&xclusive Or", "Ctrl+Alt+X", Tag::TwoGraphics, [](TDCanvasCommands &c) { c.paths().boolXOR(); }},
    {"boolCut", "C&ut", "Ctrl+Alt+K", Tag::TwoGraphics, [](TDCanvasCommands &c) { c.paths().boolCut(); }},
    {"boolDivide", "&Divide", "Ctrl+Alt+B", Tag::TwoGraphics, [](TDCanvasCommands &c) { c.paths().boolDivide(); }},
    {"boolOutline", "&Outline", "Ctrl+Alt+O", Tag::Selection, [](TDCanvasCommands &c) { c.paths().boolOutline(); }},
    {nullptr, nullptr, nullptr, Tag::Always, nullptr},
    {"combine", "&Combine", "Ctrl+J", Tag::TwoGraphics, [](TDCanvasCommands &c) { c.paths().combine(); }},
    {"split", "S&plit", "Ctrl+Shift+J", Tag::Selection, [](TDCanvasCommands &c) { c.paths().split(); }},
    {nullptr, nullptr, nullptr, Tag::Always, nullptr},
    {"convertToBezier", "Convert to &Path", "Ctrl+Shift+P", Tag::Selection, [](TDCanvasCommands &c) { c.paths().convertToBezier(); }},
    {"convertToOutline", "Convert to Out&line", "Ctrl+Shift+O", Tag::Selection,
     [](TDCanvasCommands &c) { c.paths().convertToOutline(); }},
    {"convertToBitmap", "Convert to &Bitmap", "Ctrl+Shift+B", Tag::Selection, [](TDCanvasCommands &c) { c.paths().convertToBitmap(); }},
    {"reversePath", "&Reverse Path", "Ctrl+Shift+R", Tag::Selection, [](TDCanvasCommands &c) { c.paths().reversePath(); }},
    {nullptr, nullptr, nullptr, Tag::Always, nullptr},
    {"curveNodes", "Cur&ve Nodes", "Ctrl+Alt+C", Tag::SelectedNodes, [](TDCanvasCommands &c) { c.paths().curveNodes(); }},
    {"lineNodes", "&Flatten Nodes", "Ctrl+Alt+F", Tag::SelectedNodes, [](TDCanvasCommands &c) { c.paths().lineNodes(); }},
    {"splitNodes", "Spli&t Nodes", "Ctrl+Alt+Shift+S", Tag::SelectedNodes, [](TDCanvasCommands &c) { c.paths().splitNodes(); }},
    {"cutNodes", "Cut &Nodes", "Ctrl+Alt+Shift+K", Tag::SelectedNodes, [](TDCanvasCommands &c) { c.paths().cutNodes(); }},
    {"connectNodes", "Co&nnect Nodes", "Ctrl+Alt+J", Tag::SelectedNodes, [](TDCanvasCommands &c) { c.paths().connectNodes(); }},
};

// A toolbar item's identifier paired with the command it runs; it has no tag.
struct ToolbarCommand {
    const char *identifier;
    void (*run)(TDCanvasCommands &);
};

// These identifiers name toolbar items, not menu actions, and several differ from the menu names
// ("union" runs boolAdd).
constexpr ToolbarCommand kToolbar[] = {
    {"union", [](TDCanvasCommands &c) { c.paths().boolAdd(); }},
    {"subtract", [](TDCanvasCommands &c) { c.paths().boolSubtract(); }},
    {"intersect", [](TDCanvasCommands &c) { c.paths().boolIntersect(); }},
    {"xor", [](TDCanvasCommands &c) { c.paths().boolXOR(); }},
    {"align-bottom", [](TDCanvasCommands &c) { c.arrange().align(AlignEdge::Bottom); }},
    {"align-top", [](TDCanvasCommands &c) { c.arrange().align(AlignEdge::Top); }},
    {"align-left", [](TDCanvasCommands &c) { c.arrange().align(AlignEdge::Left); }},
    {"align-right", [](TDCanvasCommands &c) { c.arrange().align(AlignEdge::Right); }},
    {"combine", [](TDCanvasCommands &c) { c.paths().combine(); }},
    // Separating a path is splitting it into one graphic per subpath.
    {"separate", [](TDCanvasCommands &c) { c.paths().split(); }},
};

} // namespace

void TDDocumentWindow::buildCommandMenus()
{
    // Kept in a local so each command's closure captures the view pointer itself rather than this.
    TDGraphicView *canvas = m_graphicView;
    // std::span lets the same loop take either constexpr array without copying it.
    auto fill = [this, canvas](QMenu *menu, std::span<const Command> commands) {
        for (const Command &c : commands) {
            // Separator rows carry a null run, and they are skipped here before addCommand, so a
            // null function is never wrapped.
            if (!c.name) {
                menu->addSeparator();
                continue;
            }
            // The closure looks up canvas->commands() each time the action fires, not once when
            // the menu is built.
            QAction *item = addCommand(menu, QString::fromLatin1(c.name), QString::fromUtf8(c.title),
                                       QKeySequence(QString::fromLatin1(c.key)), c.tag,
                                       [canvas, run = c.run] { run(canvas->commands()); });
            // The tag is also stored on the action as an int, so it can be read back through
            // QAction::data().
            item->setData(int(c.tag));
        }
    };
    QMenu *arrange = menuBar()->addMenu(QStringLiteral("&Arrange"));
    // An object name lets the Arrange menu be found with findChild; the Path menu gets none.
    arrange->setObjectName(QStringLiteral("arrange"));
    fill(arrange, kArrange);
    // Path is added after Arrange, so it stands to its right in the menu bar.
    fill(menuBar()->addMenu(QStringLiteral("&Path")), kPath);

    // The toolbar's command items run the same commands as the menus.
    for (const ToolbarCommand &c : kToolbar) {
        // A QPointer becomes null once the view is destroyed, so a toolbar press after that runs
        // nothing.
        m_toolbar->setItemCommand(QString::fromLatin1(c.identifier), [canvas = QPointer<TDGraphicView>(canvas),
                                                                     run = c.run] {
            if (canvas)
                run(canvas->commands());
        });
    }
}

} // namespace scrivane
