#include "canvas/TDGraphicView.h"

#include "canvas/TDCanvasCommands.h"
#include "canvas/TDGradientTracker.h"
#include "canvas/TDHitList.h"
#include "canvas/TDTextView.h"

#include "document/TDDocument.h"
#include "model/TDApplicationServices.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphic.h"
#include "model/TDGroup.h"
#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"

#include <QPointer>

#include <algorithm>
#include <unordered_set>

namespace scrivane {

namespace {

TDGraphicArray lockAll(const std::vector<std::weak_ptr<TDGraphic>> &weak)
{
    TDGraphicArray result;
    for (const auto &w : weak)
        if (auto g = w.lock())
            result.push_back(std::move(g));
    return result;
}

std::vector<std::weak_ptr<TDGraphic>> weakAll(const TDGraphicArray &graphics)
{
    return std::vector<std::weak_ptr<TDGraphic>>(graphics.begin(), graphics.end());
}

} // namespace

void TDGraphicView::registerSelectionUndo(const QString &operation, std::function<void(TDGraphicView &)> undo,
                                          const QString &actionName)
{
    TDUndoManager *manager = m_document ? m_document->undoManager() : nullptr;
    if (!manager)
        return;
    QPointer<TDGraphicView> guard(this);
    // Selection changes are undoable but never mark the document changed,
    // nor name a step that changes the drawing.
    manager->prepareWithNonChangeInvocationTarget(m_identity, operation, [guard, undo = std::move(undo)] {
        if (guard)
            undo(*guard);
    });
    if (!actionName.isEmpty())
        manager->setNonChangeActionName(StringTable::lookup(QStringLiteral("UndoStrings"), actionName));
}

void TDGraphicView::postSelectionChange(TDGraphic *graphic)
{
    // The panes, the layers panel and the status line follow every change
    // of the selection, whatever made it.  A change of several graphics is
    // posted for the current layer, where they are: the drawing itself did
    // not change, so nothing that depends only on it (the isolation
    // backdrop) goes stale.
    if (!graphic)
        graphic = m_selection.graphics().empty() ? (m_document ? m_document->currentLayer() : nullptr)
                                             : m_selection.graphics().front().get();
    NotificationCenter::defaultCenter().post(TDGraphic::didChangeNotification, graphic);
    if (!isTracking())
        updateStatusText();
}

void TDGraphicView::selectGraphic(const TDGraphicPtr &graphic)
{
    if (!graphic || graphicIsSelected(graphic.get()))
        return;
    const std::weak_ptr<TDGraphic> weak = graphic;
    registerSelectionUndo(
        QStringLiteral("deselectGraphic"),
        [weak](TDGraphicView &view) {
            if (const auto g = weak.lock())
                view.deselectGraphic(g.get());
        },
        QStringLiteral("Selection Change"));
    selectionWillChange();
    m_selection.add(graphic);
    m_commands->clipboard().restartPasteCascade();
    postSelectionChange(graphic.get());
    Q_EMIT validationNeeded();
}

void TDGraphicView::addToSelectionGraphics(const TDGraphicArray &graphics)
{
    const auto old = weakAll(m_selection.graphics());
    registerSelectionUndo(
        QStringLiteral("selectGraphics"), [old](TDGraphicView &view) { view.selectGraphics(lockAll(old)); },
        QStringLiteral("Selection Change"));
    selectionWillChange();
    // A graphic is never selected twice: one selected already, or named
    // twice, is added once.
    m_selection.append(graphics);
    m_commands->clipboard().restartPasteCascade();
    postSelectionChange(nullptr);
    Q_EMIT validationNeeded();
}

void TDGraphicView::selectGraphics(const TDGraphicArray &graphics)
{
    if (graphics == m_selection.graphics())
        return;
    const auto old = weakAll(m_selection.graphics());
    registerSelectionUndo(
        QStringLiteral("selectGraphics"), [old](TDGraphicView &view) { view.selectGraphics(lockAll(old)); },
        QStringLiteral("Selection Change"));
    selectionWillChange();
    m_selection.replace(graphics);
    m_commands->clipboard().restartPasteCascade();
    postSelectionChange(nullptr);
    Q_EMIT validationNeeded();
}

void TDGraphicView::deselectGraphic(TDGraphic *graphic)
{
    if (!graphicIsSelected(graphic))
        return;
    const std::weak_ptr<TDGraphic> weak = graphic->weak_from_this();
    registerSelectionUndo(
        QStringLiteral("selectGraphic"),
        [weak](TDGraphicView &view) {
            if (const auto g = weak.lock())
                view.selectGraphic(g);
        },
        QStringLiteral("Selection Change"));
    selectionWillChange();
    // The graphic may go away with its last owner here: keep it for the
    // notification.
    const TDGraphicPtr keep = m_selection.remove(graphic);
    m_commands->clipboard().restartPasteCascade();
    postSelectionChange(graphic);
    Q_EMIT validationNeeded();
}

void TDGraphicView::clearSelection()
{
    if (m_selection.empty())
        return;
    const auto old = weakAll(m_selection.graphics());
    registerSelectionUndo(
        QStringLiteral("selectGraphics"), [old](TDGraphicView &view) { view.selectGraphics(lockAll(old)); },
        QStringLiteral("Selection Change"));
    selectionWillChange();
    m_selection.clear();
    postSelectionChange(nullptr);
    Q_EMIT validationNeeded();
}

void TDGraphicView::makeFirstSelected(TDGraphic *graphic)
{
    if (m_selection.size() < 2 || !m_selection.contains(graphic))
        return;
    const std::weak_ptr<TDGraphic> oldFirst = m_selection.graphics().front();
    registerSelectionUndo(
        QStringLiteral("makeFirstSelected"),
        [oldFirst](TDGraphicView &view) {
            if (const auto g = oldFirst.lock())
                view.makeFirstSelected(g.get());
        },
        QStringLiteral("Selected Object Change"));
    const TDGraphicPtr previous = m_selection.makeFirst(graphic);
    invalidateGraphic(previous.get());
    invalidateGraphic(graphic);
    postSelectionChange(graphic);
    Q_EMIT validationNeeded();
}

QList<int> TDGraphicView::selectedNodesForGraphic(const TDGraphic *graphic) const
{
    return graphic ? m_selection.shownNodesOf(graphic->IDint()) : QList<int>();
}

namespace {

// Every graphic of the list and, inside groups, of their children.
void forEachGraphic(const TDGraphicArray &graphics, const std::function<void(const TDGraphicPtr &)> &visit)
{
    for (const TDGraphicPtr &graphic : graphics) {
        visit(graphic);
        if (const auto group = std::dynamic_pointer_cast<TDGroup>(graphic))
            forEachGraphic(group->graphics(), visit);
    }
}

} // namespace

void TDGraphicView::invalidateNodeChanges(const NodeMap &before, const NodeMap &after)
{
    if (!m_document)
        return;
    std::unordered_set<int> changed;
    const auto differing = [&changed](const NodeMap &a, const NodeMap &b) {
        for (const auto &[id, nodes] : a) {
            const auto other = b.find(id);
            if (other == b.end() ? !nodes.isEmpty() : other->second != nodes)
                changed.insert(id);
        }
    };
    differing(before, after);
    differing(after, before);
    if (changed.empty())
        return;
    forEachGraphic(m_document->graphics(), [this, &changed](const TDGraphicPtr &graphic) {
        if (changed.count(graphic->IDint()))
            setNeedsDisplayInRect(insetRectForEditHandles(graphic->editingBounds()));
    });
}

void TDGraphicView::setGraphicNodes(const NodeMap &nodes)
{
    const NodeMap old = m_selection.nodes();
    registerSelectionUndo(
        QStringLiteral("setGraphicNodes"), [old](TDGraphicView &view) { view.setGraphicNodes(old); },
        QStringLiteral("Selected Nodes"));
    m_selection.setNodes(nodes);
    invalidateNodeChanges(old, m_selection.nodes());
    Q_EMIT validationNeeded();
}

void TDGraphicView::setNodes(const QList<int> &nodes, TDGraphic *graphic)
{
    if (!graphic)
        return;
    const int id = graphic->IDint();
    const QList<int> old = m_selection.nodesOf(id);
    const std::weak_ptr<TDGraphic> weak = graphic->weak_from_this();
    registerSelectionUndo(
        QStringLiteral("setNodes"),
        [old, weak](TDGraphicView &view) {
            if (const auto g = weak.lock())
                view.setNodes(old, g.get());
        },
        QStringLiteral("Selected Nodes"));
    const NodeMap before = m_selection.nodes();
    m_selection.setNodes(id, nodes);
    invalidateNodeChanges(before, m_selection.nodes());
    Q_EMIT validationNeeded();
}

void TDGraphicView::setRubberbandNodes(std::optional<NodeMap> nodes)
{
    const NodeMap before = m_selection.shownNodes();
    m_selection.setBandNodes(std::move(nodes));
    invalidateNodeChanges(before, m_selection.shownNodes());
}

void TDGraphicView::invalidateGraphics(const TDGraphicArray &graphics)
{
    for (const auto &graphic : graphics)
        invalidateGraphic(graphic.get());
}

TDGraphicArray TDGraphicView::orderedSelectedGraphics() const
{
    return TDHitList::orderedGraphics(m_selection.graphics(), m_document ? m_document->graphics() : TDGraphicArray());
}

void TDGraphicView::selectAll()
{
    if (!m_document)
        return;
    selectGraphics(m_document->editableGraphics());
    if (TDUndoManager *undo = m_document->undoManager(); undo && undo->groupingLevel() > 0)
        undo->setNonChangeActionName(
            StringTable::lookup(QStringLiteral("UndoStrings"), QStringLiteral("Select All")));
}

void TDGraphicView::selectNone()
{
    TDUndoManager *undo = m_document ? m_document->undoManager() : nullptr;
    if (undo)
        undo->beginUndoGrouping();
    // Each graphic is deselected as deselectGraphic would, first selected
    // first, with its own undo and notification; the selection empties at
    // once rather than one graphic at a time from its front.
    const TDGraphicArray deselected = m_selection.graphics();
    if (!deselected.empty()) {
        selectionWillChange();
        m_selection.clear();
        m_commands->clipboard().restartPasteCascade();
    }
    // The step is named once, below.
    for (const TDGraphicPtr &graphic : deselected) {
        const std::weak_ptr<TDGraphic> weak = graphic;
        registerSelectionUndo(
            QStringLiteral("selectGraphic"),
            [weak](TDGraphicView &view) {
                if (const auto g = weak.lock())
                    view.selectGraphic(g);
            },
            QString());
        postSelectionChange(graphic.get());
    }
    if (!deselected.empty())
        Q_EMIT validationNeeded();
    if (undo) {
        undo->setNonChangeActionName(
            StringTable::lookup(QStringLiteral("UndoStrings"), QStringLiteral("Select None")));
        undo->endUndoGrouping();
    }
}

bool TDGraphicView::setGradientForGraphics()
{
    std::unique_ptr<TDGradientTracker> tracker = TDGradientTracker::start(canvas());
    if (!tracker)
        return false;
    beginTracking(std::move(tracker));
    return true;
}

} // namespace scrivane
