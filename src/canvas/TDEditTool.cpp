/*
 * Handles node editing for the edit tool. A single press selects nodes under the point and hands
 * the drag to a node tracker or to a node band, and Ctrl+Option splits a path to add a node. A
 * double click defers to the shared select tool and enters the edit state.
 */
#include "canvas/TDEditTool.h"

#include "canvas/TDCanvas.h"
#include "canvas/TDCursors.h"
#include "canvas/TDNodeBandTracker.h"
#include "canvas/TDNodeTracker.h"
#include "canvas/TDSelectTool.h"
#include "document/TDDocument.h"
#include "model/TDApplicationServices.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"
#include "model/TDNodeEditing.h"
#include "platform/StringTable.h"

#include <algorithm>

namespace scrivane {

void TDEditTool::mouseDown(const TDEvent &event)
{
    if (event.clickCount < 2) {
        selectAndTrackNodes(event);
        return;
    }
    TDCanvas &c = canvas();
    // A double click selects graphics through the shared select tool; if nothing is selected after
    // it, editing stops.
    m_selecting.selectAndTrack(event);
    c.setEditState(TDEditState::EditTool);
    if (c.selection().empty())
        c.stopEditing();
}

void TDEditTool::selectAndTrackNodes(const TDEvent &event)
{
    TDCanvas &c = canvas();
    const bool shift = event.modifierFlags & TDEvent::Shift;
    const bool command = event.modifierFlags & TDEvent::Command;
    const bool option = event.modifierFlags & TDEvent::Alternate;
    const Point point = c.convertPointFromWindow(event.locationInWindow);
    TDInspectorInterface *inspector = servicesOf(c.tdDocument()).inspector;

    // Both keys mean adding a node, and the graphic under the point need not be selected.
    if (command && option) {
        if (const TDGraphicPtr graphic = c.graphicUnderPoint(point))
            addNodeAt(point, graphic.get());
        if (inspector)
            inspector->updateTransform(c.selection());
        return;
    }
    // Ctrl looks from the last element: a node lying on another is reached.
    int handle = TDNotFound;
    TDGraphicPtr owner;
    // The first selected graphic with a node or handle under the point owns the press, and the
    // Ctrl flag is passed on to nodeUnderPoint.
    for (const TDGraphicPtr &graphic : TDGraphicArray(c.selection())) {
        TDNodeEditing *nodes = graphic->nodeEditing();
        handle = nodes ? nodes->nodeUnderPoint(point, &c.drawingTarget(), command) : TDNotFound;
        if (handle != TDNotFound) {
            owner = graphic;
            break;
        }
    }
    if (!owner) {
        c.beginTracking(std::make_unique<TDNodeBandTracker>(c, event));
        return;
    }
    if (handle < 0) {
        // A control handle.
        c.beginTracking(std::make_unique<TDNodeTracker>(c, handle, owner, event));
        return;
    }
    const TDSelection::NodeMap &selected = c.selectionState().nodes();
    const auto found = selected.find(owner->IDint());
    const bool hasSet = found != selected.end();
    const QList<int> current = hasSet ? found->second : QList<int>();
    // Say nodes {2,5} are selected. A plain press on 7 leaves only {7} across all graphics, while
    // a plain press on 5 keeps {2,5} so both drag. Shift on 5 gives {2}, and Shift on 7 gives
    // {2,5,7}.
    if (!current.contains(handle) && !shift) {
        c.setSelectedNodes({{owner->IDint(), {handle}}});
    } else if (!current.contains(handle) && !hasSet) {
        c.setSelectedNodesOf(owner.get(), {handle});
    } else {
        QList<int> nodes = current;
        if (shift && nodes.contains(handle))
            nodes.removeAll(handle);
        else if (!nodes.contains(handle))
            nodes.append(handle);
        c.setSelectedNodesOf(owner.get(), nodes);
    }
    if (inspector)
        inspector->updateTransform(c.selection());
    // The tracker starts even when Shift has just removed this node from the selection.
    c.beginTracking(std::make_unique<TDNodeTracker>(c, handle, owner, event));
}

void TDEditTool::addNodeAt(Point point, TDGraphic *graphic)
{
    TDCanvas &c = canvas();
    auto *bezier = dynamic_cast<TDBezierGraphic *>(graphic);
    const std::shared_ptr<TDBezierPath> path = bezier ? bezier->cachedBezierPath() : nullptr;
    if (!path)
        return;
    Point near;
    float t = 0;
    int element = -1;
    // The tolerance is divided by zoom so that it stays 15 screen pixels, and a hit without an
    // element index is refused.
    if (!path->intersectsPoint(point, 15 / c.zoom(), &near, &t, &element) || element < 0)
        return;
    // splitPath gives the new node's index, or TDNotFound when no node was made.
    const int node = bezier->splitPath(element, std::clamp(t, 0.0f, 1.0f));
    if (node == TDNotFound)
        return;
    c.setSelectedNodes({{bezier->IDint(), {node}}});
    TDDocument *document = c.tdDocument();
    // The action name is set only while an undo group is open (grouping level above zero).
    if (TDUndoManager *undo = document ? document->undoManager() : nullptr; undo && undo->groupingLevel() > 0)
        undo->setActionName(StringTable::lookup(QStringLiteral("UndoStrings"), QStringLiteral("Add Node")));
}

QCursor TDEditTool::cursor(unsigned) const
{
    return TDCursors::shared().cursor(TDCursors::Kind::EditArrow);
}

QString TDEditTool::statusHint(unsigned) const
{
    // The hint switches on whether anything is selected.
    return hint(
        canvas().selection().empty()
            ? "Double click/drag to edit graphics.  *S toggle  *A inside box  *M underneath"
            : "Drag handles to edit selected graphics.  *S constrain  *A non-smooth curves  *A*M add node");
}

} // namespace scrivane
