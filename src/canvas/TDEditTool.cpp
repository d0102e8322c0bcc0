#include "canvas/TDEditTool.h"

#include "canvas/TDCanvas.h"
#include "canvas/TDCursors.h"
#include "canvas/TDGraphicView.h"
#include "canvas/TDNodeBandTracker.h"
#include "canvas/TDNodeTracker.h"
#include "canvas/TDSelectTool.h"
#include "document/TDDocument.h"
#include "model/TDApplicationServices.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"
#include "platform/StringTable.h"

#include <algorithm>

namespace scrivane {

void TDEditTool::mouseDown(const TDEvent &event)
{
    if (event.clickCount < 2) {
        selectAndTrackNodes(event);
        return;
    }
    TDGraphicView &v = view();
    m_selecting.selectAndTrack(event);
    v.canvas().setEditState(TDEditState::EditTool);
    if (v.selection().empty())
        v.stopEditing();
}

void TDEditTool::selectAndTrackNodes(const TDEvent &event)
{
    TDGraphicView &v = view();
    const bool shift = event.modifierFlags & TDEvent::Shift;
    const bool command = event.modifierFlags & TDEvent::Command;
    const bool option = event.modifierFlags & TDEvent::Alternate;
    const Point point = v.convertPointFromWindow(event.locationInWindow);
    TDInspectorInterface *inspector = servicesOf(v.tdDocument()).inspector;

    if (command && option) {
        if (const TDGraphicPtr graphic = v.graphicUnderPoint(point))
            addNodeAt(point, graphic.get());
        if (inspector)
            inspector->updateTransform(v.selection());
        return;
    }
    // Ctrl looks from the last element: a node lying on another is reached.
    int handle = TDNotFound;
    TDGraphicPtr owner;
    for (const TDGraphicPtr &graphic : TDGraphicArray(v.selection())) {
        handle = graphic->nodeUnderPoint(point, &v, command);
        if (handle != TDNotFound) {
            owner = graphic;
            break;
        }
    }
    if (!owner) {
        v.beginTracking(std::make_unique<TDNodeBandTracker>(v.canvas(), event));
        return;
    }
    if (handle < 0) {
        // A control handle.
        v.beginTracking(std::make_unique<TDNodeTracker>(v.canvas(), handle, owner, event));
        return;
    }
    const auto found = v.graphicNodes().find(owner->IDint());
    const bool hasSet = found != v.graphicNodes().end();
    const QList<int> current = hasSet ? found->second : QList<int>();
    if (!current.contains(handle) && !shift) {
        v.setGraphicNodes({{owner->IDint(), {handle}}});
    } else if (!current.contains(handle) && !hasSet) {
        v.setNodes({handle}, owner.get());
    } else {
        QList<int> nodes = current;
        if (shift && nodes.contains(handle))
            nodes.removeAll(handle);
        else if (!nodes.contains(handle))
            nodes.append(handle);
        v.setNodes(nodes, owner.get());
    }
    if (inspector)
        inspector->updateTransform(v.selection());
    v.beginTracking(std::make_unique<TDNodeTracker>(v.canvas(), handle, owner, event));
}

void TDEditTool::addNodeAt(Point point, TDGraphic *graphic)
{
    TDGraphicView &v = view();
    auto *bezier = dynamic_cast<TDBezierGraphic *>(graphic);
    const std::shared_ptr<TDBezierPath> path = bezier ? bezier->cachedBezierPath() : nullptr;
    if (!path)
        return;
    Point near;
    float t = 0;
    int element = -1;
    if (!path->intersectsPoint(point, 15 / v.zoom(), &near, &t, &element) || element < 0)
        return;
    const int node = bezier->splitPath(element, std::clamp(t, 0.0f, 1.0f));
    if (node == TDNotFound)
        return;
    v.setGraphicNodes({{bezier->IDint(), {node}}});
    TDDocument *document = v.tdDocument();
    if (TDUndoManager *undo = document ? document->undoManager() : nullptr; undo && undo->groupingLevel() > 0)
        undo->setActionName(StringTable::lookup(QStringLiteral("UndoStrings"), QStringLiteral("Add Node")));
}

QCursor TDEditTool::cursor(unsigned) const
{
    return TDCursors::shared().cursor(TDCursors::Kind::EditArrow);
}

QString TDEditTool::statusHint(unsigned) const
{
    return hint(
        view().selection().empty()
            ? "Double click/drag to edit graphics.  *S toggle  *A inside box  *M underneath"
            : "Drag handles to edit selected graphics.  *S constrain  *A non-smooth curves  *A*M add node");
}

} // namespace scrivane
