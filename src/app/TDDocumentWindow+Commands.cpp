#include "app/TDDocumentWindow.h"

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

using Tag = TDGraphicView::MenuTag;

// A menu command: what it needs selected (its tag) and what it runs.
struct Command {
    const char *name;
    const char *title;
    const char *key;
    Tag tag;
    void (*run)(TDGraphicView &);
};

// Ctrl+Alt with the arrows switches workspaces on many desktops: the
// alignments take the digits instead.
constexpr Command kArrange[] = {
    // Their keys change while text is edited (registerSwappingItems).
    {"group", "&Group", "", Tag::TwoGraphics, [](TDGraphicView &v) { v.group(); }},
    {"ungroup", "&Ungroup", "", Tag::Group, [](TDGraphicView &v) { v.ungroup(); }},
    {nullptr, nullptr, nullptr, Tag::Always, nullptr},
    {"bringToFront", "Bring to &Front", "Ctrl+Shift+]", Tag::Selection, [](TDGraphicView &v) { v.bringToFront(); }},
    {"bringForward", "Bring F&orward", "Ctrl+]", Tag::Selection, [](TDGraphicView &v) { v.bringForward(); }},
    {"sendBackward", "Send Back&ward", "Ctrl+[", Tag::Selection, [](TDGraphicView &v) { v.sendBackward(); }},
    {"sendToBack", "Send to Bac&k", "Ctrl+Shift+[", Tag::Selection, [](TDGraphicView &v) { v.sendToBack(); }},
    {nullptr, nullptr, nullptr, Tag::Always, nullptr},
    {"alignLeft", "Align &Left Edges", "Ctrl+Alt+1", Tag::AlignLeft, [](TDGraphicView &v) { v.align(AlignEdge::Left); }},
    {"alignRight", "Align &Right Edges", "Ctrl+Alt+2", Tag::AlignRight, [](TDGraphicView &v) { v.align(AlignEdge::Right); }},
    {"alignTop", "Align &Top Edges", "Ctrl+Alt+3", Tag::AlignTop, [](TDGraphicView &v) { v.align(AlignEdge::Top); }},
    {"alignBottom", "Align &Bottom Edges", "Ctrl+Alt+4", Tag::AlignBottom, [](TDGraphicView &v) { v.align(AlignEdge::Bottom); }},
    {"alignHorizontalCenters", "Align &Horizontal Centers", "Ctrl+Alt+5", Tag::AlignHorizontalCentres,
     [](TDGraphicView &v) { v.align(AlignEdge::HorizontalCentre); }},
    {"alignVerticalCenters", "Align &Vertical Centers", "Ctrl+Alt+6", Tag::AlignVerticalCentres,
     [](TDGraphicView &v) { v.align(AlignEdge::VerticalCentre); }},
    {nullptr, nullptr, nullptr, Tag::Always, nullptr},
    {"distributeHorizontally", "&Distribute Horizontally", "Ctrl+Alt+7", Tag::DistributeHorizontally,
     [](TDGraphicView &v) { v.distribute(Axis::Horizontal); }},
    {"distributeVertically", "Distribute V&ertically", "Ctrl+Alt+8", Tag::DistributeVertically,
     [](TDGraphicView &v) { v.distribute(Axis::Vertical); }},
    {"flipHorizontally", "&Flip Horizontally", "Ctrl+Alt+H", Tag::Arrange, [](TDGraphicView &v) { v.flip(Axis::Horizontal); }},
    {"flipVertically", "Flip Verti&cally", "Ctrl+Alt+Shift+H", Tag::FlipVertically, [](TDGraphicView &v) { v.flip(Axis::Vertical); }},
};

constexpr Command kPath[] = {
    {"boolAdd", "&Add", "Ctrl+Alt+U", Tag::TwoGraphics, [](TDGraphicView &v) { v.boolAdd(); }},
    {"boolSubtract", "&Subtract", "Ctrl+Alt+S", Tag::TwoGraphics, [](TDGraphicView &v) { v.boolSubtract(); }},
    {"boolIntersect", "&Intersect", "Ctrl+Alt+I", Tag::TwoGraphics, [](TDGraphicView &v) { v.boolIntersect(); }},
    {"boolXOR", "E&xclusive Or", "Ctrl+Alt+X", Tag::TwoGraphics, [](TDGraphicView &v) { v.boolXOR(); }},
    {"boolCut", "C&ut", "Ctrl+Alt+K", Tag::TwoGraphics, [](TDGraphicView &v) { v.boolCut(); }},
    {"boolDivide", "&Divide", "Ctrl+Alt+B", Tag::TwoGraphics, [](TDGraphicView &v) { v.boolDivide(); }},
    {"boolOutline", "&Outline", "Ctrl+Alt+O", Tag::Selection, [](TDGraphicView &v) { v.boolOutline(); }},
    {nullptr, nullptr, nullptr, Tag::Always, nullptr},
    {"combine", "&Combine", "Ctrl+J", Tag::TwoGraphics, [](TDGraphicView &v) { v.combine(); }},
    {"split", "S&plit", "Ctrl+Shift+J", Tag::Selection, [](TDGraphicView &v) { v.split(); }},
    {nullptr, nullptr, nullptr, Tag::Always, nullptr},
    {"convertToBezier", "Convert to &Path", "Ctrl+Shift+P", Tag::Selection, [](TDGraphicView &v) { v.convertToBezier(); }},
    {"convertToOutline", "Convert to Out&line", "Ctrl+Shift+O", Tag::Selection,
     [](TDGraphicView &v) { v.convertToOutline(); }},
    {"convertToBitmap", "Convert to &Bitmap", "Ctrl+Shift+B", Tag::Selection, [](TDGraphicView &v) { v.convertToBitmap(); }},
    {"reversePath", "&Reverse Path", "Ctrl+Shift+R", Tag::Selection, [](TDGraphicView &v) { v.reversePath(); }},
    {nullptr, nullptr, nullptr, Tag::Always, nullptr},
    {"curveNodes", "Cur&ve Nodes", "Ctrl+Alt+C", Tag::SelectedNodes, [](TDGraphicView &v) { v.curveNodes(); }},
    {"lineNodes", "&Flatten Nodes", "Ctrl+Alt+F", Tag::SelectedNodes, [](TDGraphicView &v) { v.lineNodes(); }},
    {"splitNodes", "Spli&t Nodes", "Ctrl+Alt+Shift+S", Tag::SelectedNodes, [](TDGraphicView &v) { v.splitNodes(); }},
    {"cutNodes", "Cut &Nodes", "Ctrl+Alt+Shift+K", Tag::SelectedNodes, [](TDGraphicView &v) { v.cutNodes(); }},
    {"connectNodes", "Co&nnect Nodes", "Ctrl+Alt+J", Tag::SelectedNodes, [](TDGraphicView &v) { v.connectNodes(); }},
};

struct ToolbarCommand {
    const char *identifier;
    void (*run)(TDGraphicView &);
};

constexpr ToolbarCommand kToolbar[] = {
    {"union", [](TDGraphicView &v) { v.boolAdd(); }},
    {"subtract", [](TDGraphicView &v) { v.boolSubtract(); }},
    {"intersect", [](TDGraphicView &v) { v.boolIntersect(); }},
    {"xor", [](TDGraphicView &v) { v.boolXOR(); }},
    {"align-bottom", [](TDGraphicView &v) { v.align(AlignEdge::Bottom); }},
    {"align-top", [](TDGraphicView &v) { v.align(AlignEdge::Top); }},
    {"align-left", [](TDGraphicView &v) { v.align(AlignEdge::Left); }},
    {"align-right", [](TDGraphicView &v) { v.align(AlignEdge::Right); }},
    {"combine", [](TDGraphicView &v) { v.combine(); }},
    // Separating a path is splitting it into one graphic per subpath.
    {"separate", [](TDGraphicView &v) { v.split(); }},
};

} // namespace

void TDDocumentWindow::buildCommandMenus()
{
    TDGraphicView *canvas = m_graphicView;
    auto fill = [this, canvas](QMenu *menu, std::span<const Command> commands) {
        for (const Command &c : commands) {
            if (!c.name) {
                menu->addSeparator();
                continue;
            }
            QAction *item = addCommand(menu, QString::fromLatin1(c.name), QString::fromUtf8(c.title),
                                       QKeySequence(QString::fromLatin1(c.key)), c.tag,
                                       [canvas, run = c.run] { run(*canvas); });
            item->setData(int(c.tag));
        }
    };
    QMenu *arrange = menuBar()->addMenu(QStringLiteral("&Arrange"));
    arrange->setObjectName(QStringLiteral("arrange"));
    fill(arrange, kArrange);
    fill(menuBar()->addMenu(QStringLiteral("&Path")), kPath);

    // The toolbar's command items run the same commands as the menus.
    for (const ToolbarCommand &c : kToolbar) {
        m_toolbar->setItemCommand(QString::fromLatin1(c.identifier), [canvas = QPointer<TDGraphicView>(canvas),
                                                                     run = c.run] {
            if (canvas)
                run(*canvas);
        });
    }
}

} // namespace scrivane
