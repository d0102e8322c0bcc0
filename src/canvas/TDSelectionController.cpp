/*
 * Applies the selection changes of a canvas: each change is registered as an undo step that does
 * not mark the document changed, posted as a selection-only change notification, and followed by a
 * validation request to the host. It owns a TDSelection and drives its change groups.
 * selectionWillChange invalidates where the selection was shown and queues settleSelectionChange
 * through the host's later, which invalidates the new handle area and the gathered changed areas.
 * Undo closures hold weak references to a shared cell pointing at the controller and to the
 * graphics, so an undo after either is gone skips them. Node selections are kept per graphic id,
 * and only graphics whose nodes differ are redrawn.
 */
#include "canvas/TDSelectionController.h"

#include "canvas/TDHitList.h"
#include "canvas/TDSelectionHost.h"
#include "document/TDDocument.h"
#include "model/TDGraphic.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDGroup.h"
#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"

#include <unordered_set>

namespace scrivane {

namespace {

TDGraphicArray lockAll(const std::vector<std::weak_ptr<TDGraphic>> &weak)
{
    // Graphics that have expired are dropped, and the order of the rest is kept.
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

// A selection without extent shows no knobs.
bool isZeroRect(const Rect &r)
{
    // Only zero width and zero height together count: a horizontal line still has extent.
    return r.width() == 0 && r.height() == 0;
}

Rect outsetRect(const Rect &r, float d)
{
    // A negative inset grows the rectangle by d on every side.
    return r.insetBy(-d, -d);
}

// Every graphic of the list and, inside groups, of their children.
void forEachGraphic(const TDGraphicArray &graphics, const std::function<void(const TDGraphicPtr &)> &visit)
{
    for (const TDGraphicPtr &graphic : graphics) {
        visit(graphic);
        // Recurses through nested groups, visiting each group before its children.
        if (const auto group = std::dynamic_pointer_cast<TDGroup>(graphic))
            forEachGraphic(group->graphics(), visit);
    }
}

} // namespace

TDSelectionController::TDSelectionController(TDSelectionHost &host)
    : m_host(host), m_alive(std::make_shared<TDSelectionController *>(this))
{
}

const QString TDSelectionController::selectionOnlyKey = QStringLiteral("TDSelectionOnly");

// --- Undo and notes --------------------------------------------------------------------------------

void TDSelectionController::registerSelectionUndo(const QString &operation,
                                                  std::function<void(TDSelectionController &)> undo,
                                                  const QString &actionName)
{
    TDDocument *document = m_host.document();
    TDUndoManager *manager = document ? document->undoManager() : nullptr;
    // Without a document or undo manager nothing is registered, but the caller still makes the
    // change.
    if (!manager)
        return;
    const std::weak_ptr<TDSelectionController *> guard = m_alive;
    // Selection changes are undoable but never mark the document changed,
    // nor name a step that changes the drawing.
    manager->prepareWithNonChangeInvocationTarget(m_identity, operation, [guard, undo = std::move(undo)] {
        // The lock fails once the controller and its cell are gone, and the undo then does
        // nothing.
        if (const auto alive = guard.lock())
            undo(**alive);
    });
    // An empty name leaves the step's name alone; selectNone relies on this to name its group
    // once.
    if (!actionName.isEmpty())
        manager->setNonChangeActionName(StringTable::lookup(QStringLiteral("UndoStrings"), actionName));
}

void TDSelectionController::postSelectionChange(TDGraphic *graphic)
{
    // The panes, the layers panel and the status line follow every change
    // of the selection, whatever made it.  A change of several graphics is
    // posted for the current layer, where they are: the drawing itself did
    // not change, so nothing that depends only on it (the isolation
    // backdrop) goes stale.
    if (!graphic) {
        TDDocument *document = m_host.document();
        // For example, nothing selected posts for the current layer, and a selection of [a, b]
        // posts for a.
        graphic = m_selection.graphics().empty() ? (document ? document->currentLayer() : nullptr)
                                                 : m_selection.graphics().front().get();
    }
    // The selectionOnlyKey flag tells listeners that only the selection changed.
    NotificationCenter::defaultCenter().post(TDGraphic::didChangeNotification, graphic,
                                             {{selectionOnlyKey, true}});
    m_host.selectionPosted();
}

// --- The graphics ------------------------------------------------------------------------------------

void TDSelectionController::selectGraphic(const TDGraphicPtr &graphic)
{
    // A null or already selected graphic registers no step and posts nothing.
    if (!graphic || m_selection.contains(graphic.get()))
        return;
    const std::weak_ptr<TDGraphic> weak = graphic;
    // The undo is registered before the change and takes the graphic out again.
    registerSelectionUndo(
        QStringLiteral("deselectGraphic"),
        [weak](TDSelectionController &selection) {
            if (const auto g = weak.lock())
                selection.deselectGraphic(g.get());
        },
        QStringLiteral("Selection Change"));
    // Called before the add, so the area invalidated when no shown area applies is measured from
    // the old selection.
    selectionWillChange();
    m_selection.add(graphic);
    m_host.restartPasteCascade();
    postSelectionChange(graphic.get());
    m_host.validationNeeded();
}

void TDSelectionController::addToSelectionGraphics(const TDGraphicArray &graphics)
{
    // The undo restores the whole previous list; graphics gone by then are dropped by lockAll.
    const auto old = weakAll(m_selection.graphics());
    registerSelectionUndo(
        QStringLiteral("selectGraphics"),
        [old](TDSelectionController &selection) { selection.selectGraphics(lockAll(old)); },
        QStringLiteral("Selection Change"));
    selectionWillChange();
    // A graphic is never selected twice: one selected already, or named
    // twice, is added once.
    m_selection.append(graphics);
    m_host.restartPasteCascade();
    postSelectionChange(nullptr);
    m_host.validationNeeded();
}

void TDSelectionController::selectGraphics(const TDGraphicArray &graphics)
{
    // Only an identical list in the same order is skipped; the same graphics in another order
    // still make a step.
    if (graphics == m_selection.graphics())
        return;
    const auto old = weakAll(m_selection.graphics());
    registerSelectionUndo(
        QStringLiteral("selectGraphics"),
        [old](TDSelectionController &selection) { selection.selectGraphics(lockAll(old)); },
        QStringLiteral("Selection Change"));
    selectionWillChange();
    m_selection.replace(graphics);
    m_host.restartPasteCascade();
    postSelectionChange(nullptr);
    m_host.validationNeeded();
}

void TDSelectionController::deselectGraphic(TDGraphic *graphic)
{
    if (!m_selection.contains(graphic))
        return;
    // The graphic is known to be selected, so it is held by a shared pointer and weak_from_this
    // yields a usable weak reference.
    const std::weak_ptr<TDGraphic> weak = graphic->weak_from_this();
    registerSelectionUndo(
        QStringLiteral("selectGraphic"),
        [weak](TDSelectionController &selection) {
            if (const auto g = weak.lock())
                selection.selectGraphic(g);
        },
        QStringLiteral("Selection Change"));
    selectionWillChange();
    // The graphic may go away with its last owner here: keep it for the
    // notification.
    const TDGraphicPtr keep = m_selection.remove(graphic);
    m_host.restartPasteCascade();
    // graphic is still valid here because keep holds it.
    postSelectionChange(graphic);
    m_host.validationNeeded();
}

void TDSelectionController::clearSelection()
{
    // Clearing an empty selection makes no step.
    if (m_selection.empty())
        return;
    const auto old = weakAll(m_selection.graphics());
    registerSelectionUndo(
        QStringLiteral("selectGraphics"),
        [old](TDSelectionController &selection) { selection.selectGraphics(lockAll(old)); },
        QStringLiteral("Selection Change"));
    selectionWillChange();
    m_selection.clear();
    postSelectionChange(nullptr);
    m_host.validationNeeded();
}

void TDSelectionController::makeFirstSelected(TDGraphic *graphic)
{
    // The same conditions under which makeFirst would move nothing, checked first so that no step
    // is registered.
    if (m_selection.size() < 2 || !m_selection.contains(graphic))
        return;
    // The undo makes the old first graphic first again.
    const std::weak_ptr<TDGraphic> oldFirst = m_selection.graphics().front();
    registerSelectionUndo(
        QStringLiteral("makeFirstSelected"),
        [oldFirst](TDSelectionController &selection) {
            if (const auto g = oldFirst.lock())
                selection.makeFirstSelected(g.get());
        },
        QStringLiteral("Selected Object Change"));
    const TDGraphicPtr previous = m_selection.makeFirst(graphic);
    // Both the old and the new first graphic are redrawn.
    invalidateSelected(previous.get());
    invalidateSelected(graphic);
    postSelectionChange(graphic);
    m_host.validationNeeded();
}

void TDSelectionController::invalidateSelected(TDGraphic *graphic)
{
    if (!graphic)
        return;
    // A selected graphic joins the change group's area; any other graphic is invalidated at once.
    if (m_selection.contains(graphic))
        selectedGraphicDidChange(*graphic, graphic->updateBounds());
    else
        m_host.setNeedsDisplayInRect(graphic->updateBounds());
}

TDGraphicArray TDSelectionController::orderedSelectedGraphics() const
{
    TDDocument *document = m_host.document();
    // The selection is reordered by the graphics' order in the document, using TDHitList.
    return TDHitList::orderedGraphics(m_selection.graphics(),
                                      document ? document->graphics() : TDGraphicArray());
}

void TDSelectionController::selectAll()
{
    TDDocument *document = m_host.document();
    if (!document)
        return;
    // selectGraphics registers the step. The name is set only while a grouping is open, so it
    // never lands on an earlier step.
    selectGraphics(document->editableGraphics());
    if (TDUndoManager *undo = document->undoManager(); undo && undo->groupingLevel() > 0)
        undo->setNonChangeActionName(
            StringTable::lookup(QStringLiteral("UndoStrings"), QStringLiteral("Select All")));
}

void TDSelectionController::selectNone()
{
    TDDocument *document = m_host.document();
    TDUndoManager *undo = document ? document->undoManager() : nullptr;
    // The grouping makes every deselection below one undo step.
    if (undo)
        undo->beginUndoGrouping();
    // Each graphic is deselected as deselectGraphic would, first selected
    // first, with its own undo and notification; the selection empties at
    // once rather than one graphic at a time from its front.
    const TDGraphicArray deselected = m_selection.graphics();
    if (!deselected.empty()) {
        // A single change group and a single paste restart cover all the graphics.
        selectionWillChange();
        m_selection.clear();
        m_host.restartPasteCascade();
    }
    // The step is named once, below.
    for (const TDGraphicPtr &graphic : deselected) {
        const std::weak_ptr<TDGraphic> weak = graphic;
        registerSelectionUndo(
            QStringLiteral("selectGraphic"),
            [weak](TDSelectionController &selection) {
                if (const auto g = weak.lock())
                    selection.selectGraphic(g);
            },
            QString());
        // One notification per graphic, each posted for that graphic.
        postSelectionChange(graphic.get());
    }
    // Validation is requested once, and only when something was deselected.
    if (!deselected.empty())
        m_host.validationNeeded();
    if (undo) {
        undo->setNonChangeActionName(
            StringTable::lookup(QStringLiteral("UndoStrings"), QStringLiteral("Select None")));
        undo->endUndoGrouping();
    }
}

void TDSelectionController::reset()
{
    // No undo and no notification: the document is new.
    m_selection.clear();
    m_selection.forgetChanges();
    m_selection.setNodes({});
}

// --- Selected nodes ----------------------------------------------------------------------------------

QList<int> TDSelectionController::selectedNodesForGraphic(const TDGraphic *graphic) const
{
    // Returns the shown nodes, so the band's nodes while a node band is dragged.
    return graphic ? m_selection.shownNodesOf(graphic->IDint()) : QList<int>();
}

void TDSelectionController::invalidateNodeChanges(const NodeMap &before, const NodeMap &after)
{
    TDDocument *document = m_host.document();
    if (!document)
        return;
    std::unordered_set<int> changed;
    // Marks ids whose lists differ; a missing entry counts as empty. It runs both ways so that ids
    // present only in the second map are caught. For example, before {3:[1]} and after {} marks 3,
    // while before {} and after {4:[]} marks nothing.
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
    // Ten view pixels in document units: at zoom 2 this is 5.
    const float handles = 10 / m_host.zoom();
    // Walks nested groups so that the nodes of a grouped path are redrawn too.
    forEachGraphic(document->graphics(), [this, &changed, handles](const TDGraphicPtr &graphic) {
        if (changed.count(graphic->IDint()))
            m_host.setNeedsDisplayInRect(outsetRect(graphic->editingBounds(), handles));
    });
}

void TDSelectionController::setGraphicNodes(const NodeMap &nodes)
{
    // Copied before the change, for both the undo and the diff.
    const NodeMap old = m_selection.nodes();
    registerSelectionUndo(
        QStringLiteral("setGraphicNodes"),
        [old](TDSelectionController &selection) { selection.setGraphicNodes(old); },
        QStringLiteral("Selected Nodes"));
    m_selection.setNodes(nodes);
    invalidateNodeChanges(old, m_selection.nodes());
    m_host.validationNeeded();
}

void TDSelectionController::setNodes(const QList<int> &nodes, TDGraphic *graphic)
{
    if (!graphic)
        return;
    const int id = graphic->IDint();
    // Only this graphic's nodes are kept for the undo.
    const QList<int> old = m_selection.nodesOf(id);
    const std::weak_ptr<TDGraphic> weak = graphic->weak_from_this();
    registerSelectionUndo(
        QStringLiteral("setNodes"),
        [old, weak](TDSelectionController &selection) {
            if (const auto g = weak.lock())
                selection.setNodes(old, g.get());
        },
        QStringLiteral("Selected Nodes"));
    // The whole map before the change, for the diff.
    const NodeMap before = m_selection.nodes();
    m_selection.setNodes(id, nodes);
    invalidateNodeChanges(before, m_selection.nodes());
    m_host.validationNeeded();
}

void TDSelectionController::setRubberbandNodes(std::optional<NodeMap> nodes)
{
    // A copy is taken, because shownNodes returns a reference to the data that the next line
    // replaces.
    const NodeMap before = m_selection.shownNodes();
    m_selection.setBandNodes(std::move(nodes));
    invalidateNodeChanges(before, m_selection.shownNodes());
}

// --- Change groups -----------------------------------------------------------------------------------

void TDSelectionController::selectedGraphicDidChange(const TDGraphic &, const Rect &changed)
{
    // Starts a change group or joins the current one.
    selectionWillChange();
    m_selection.noteChangedArea(changed);
}

void TDSelectionController::selectionWillChange()
{
    // Only the first change of a group invalidates and queues the end.
    if (!m_selection.beginChange())
        return;
    // Where the selection was last shown, when that still holds for the
    // zoom and the tool; otherwise where it is now.
    const std::optional<Rect> shown =
        m_selection.shownArea(m_host.zoom(), m_host.tool(), m_host.editState(), m_host.editingGraphic());
    // The old position is invalidated now; the new one follows when the group settles.
    m_host.setNeedsDisplayInRect(shown ? *shown : selectionRect());
    if (m_selection.queueEnd()) {
        // The group ends at the latest when control is back in the event
        // loop, before any paint.
        m_host.later([this] {
            m_selection.endDequeued();
            settleSelectionChange();
        });
    }
}

void TDSelectionController::settleSelectionChange()
{
    // Nothing is done when no group is under way, for example after forgetChanges.
    if (!m_selection.changing())
        return;
    const Rect area = selectionRect();
    // The current handle area is recorded as shown, together with the state it was shown in.
    const std::optional<Rect> changed = m_selection.endChange(
        TDSelection::Shown{area, m_host.zoom(), m_host.tool(), m_host.editState(), m_host.editingGraphic()});
    m_host.setNeedsDisplayInRect(area);
    m_host.setNeedsDisplayInRect(changed.value_or(Rect()));
}

// --- Bounds ------------------------------------------------------------------------------------------

Rect TDSelectionController::selectionRect() const
{
    // Cached by the host's bounds context; when the host gives no context it is measured every
    // time.
    return m_selection.handleArea(m_host.boundsContext(), [this] { return computeSelectionRect(); });
}

Rect TDSelectionController::computeSelectionRect() const
{
    const float z = m_host.zoom();
    Rect r;
    // The 17/z knob margin applies only outside the edit state and only when no graphic is being
    // edited; at zoom 2 it is 8.5 units, and a selection without extent gets none.
    if (m_host.editState() != TDEditState::EditTool && !m_host.editingGraphic()) {
        const Rect bounds = selectedBounds();
        if (!isZeroRect(bounds))
            r = outsetRect(bounds, 17 / z);
    }
    const bool editTool = m_host.tool() == Tool::Edit;
    for (const TDGraphicPtr &graphic : m_selection.graphics())
        r = MyUnionRect(r, outsetRect(editTool ? graphic->editingBounds() : graphic->updateBounds(), 8 / z));
    return r;
}

Rect TDSelectionController::selectedBounds() const
{
    return m_selection.bounds(m_host.boundsContext());
}

Rect TDSelectionController::selectedDrawingBounds() const
{
    return m_selection.drawingBounds(m_host.boundsContext());
}

Rect TDSelectionController::boundsFor(const TDGraphicArray &graphics, bool drawing) const
{
    // The same union as the cached bounds, measured afresh for any list.
    Rect r;
    for (const TDGraphicPtr &graphic : graphics)
        if (graphic)
            r = MyUnionRect(r, drawing ? graphic->updateBounds() : graphic->bounds());
    return r;
}

Rect TDSelectionController::editingBoundsFor(const TDGraphicArray &graphics) const
{
    Rect r;
    for (const TDGraphicPtr &graphic : graphics)
        if (graphic)
            r = MyUnionRect(r, graphic->editingBounds());
    return r;
}

Rect TDSelectionController::maxBoundsFor(const TDGraphicArray &graphics) const
{
    // The same 10/z margin that node redraws use.
    return outsetRect(editingBoundsFor(graphics), 10 / m_host.zoom());
}

} // namespace scrivane
