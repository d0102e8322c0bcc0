#include "canvas/TDSelectTool.h"

#include "canvas/TDCanvas.h"
#include "canvas/TDGraphicView.h"
#include "canvas/TDRubberBandTracker.h"
#include "document/TDDocument.h"
#include "model/TDGraphic.h"
#include "model/TDGroup.h"
#include "model/TDOval.h"
#include "model/TDRectangle.h"
#include "model/TDStatusText.h"
#include "platform/StringTable.h"

#include <QPointer>

namespace scrivane {

void TDSelectTool::mouseDown(const TDEvent &event)
{
    TDGraphicView &v = view();
    const bool command = event.modifierFlags & TDEvent::Command;
    const bool shift = event.modifierFlags & TDEvent::Shift;
    if (event.clickCount < 2 || command || shift) {
        selectAndTrack(event);
        return;
    }
    const Point point = v.convertPointFromWindow(event.locationInWindow);
    const TDGraphicPtr hit = v.graphicUnderPoint(point);
    if (hit && TDGraphicView::opensForEditing(*hit)) {
        v.selectGraphic(hit);
        hit->startEditingWithEvent(&event, &v);
        return;
    }
    const bool wasEmpty = v.selection().empty();
    v.selectTool(Tool::Edit);
    selectAndTrack(event);
    v.canvas().setEditState(TDEditState::EditTool);
    if (v.selection().empty()) {
        v.stopEditing();
        if (wasEmpty)
            v.leaveGroup();
    }
}

void TDSelectTool::selectAndTrack(const TDEvent &event)
{
    TDGraphicView &v = view();
    const bool shift = event.modifierFlags & TDEvent::Shift;
    const bool command = event.modifierFlags & TDEvent::Command;
    const bool option = event.modifierFlags & TDEvent::Alternate;
    const Point point = v.convertPointFromWindow(event.locationInWindow);
    const TDGraphicPtr graphic = v.graphicUnderPoint(point);
    const bool wasSelected = graphic && v.graphicIsSelected(graphic.get());
    const Knob knob = v.knobUnderPoint(point);
    const bool editing = v.editState() == TDEditState::EditTool;

    const bool clears = knob == Knob::None && !wasSelected && !shift && !command;
    if (clears && (!graphic || option)) {
        // A band starts from nothing selected.  The clearing and what the
        // band selects are one step, taken when the band ends.
        v.beginTracking(std::make_unique<TDRubberBandTracker>(v.canvas(), event, true));
        return;
    }
    if (clears)
        v.clearSelection();
    if (option && knob == Knob::Body) {
        v.copyWithEvent(event);
        return;
    }
    if (knob != Knob::None) {
        if (!editing)
            trackKnob(knob, event);
        return;
    }
    if (!command && graphic) {
        if (option) {
            v.beginTracking(std::make_unique<TDRubberBandTracker>(v.canvas(), event, false));
            return;
        }
        if (!shift)
            v.selectGraphic(graphic);
        else if (wasSelected)
            v.deselectGraphic(graphic.get());
        else
            v.selectGraphic(graphic);
    }
    if (!graphic && !command) {
        v.beginTracking(std::make_unique<TDRubberBandTracker>(v.canvas(), event, false));
        return;
    }
    // A Shift-click that took the graphic out of the selection is over:
    // the rest of the press moves nothing.
    if (graphic && !v.graphicIsSelected(graphic.get()) && !command)
        return;
    if (!command && graphic)
        v.makeFirstSelected(graphic.get());
    if (editing) {
        if (command) {
            const TDGraphicPtr beneath = v.graphicUnderPoint(point, true);
            v.clearSelection();
            if (beneath)
                v.selectGraphic(beneath);
        }
        return;
    }
    trackKnob(Knob::Body, event);
}

void TDSelectTool::trackKnob(Knob knob, const TDEvent &event)
{
    TDGraphicView &v = view();
    QPointer<TDGraphicView> guard(&v);
    v.trackKnob(knob, v.selection(), event, [guard](TDGraphicViewInterface::TrackingResult) {
        // Named also when cancelled: whatever the drag registered is one
        // step.  (Only a step of this event: without one, the name would
        // land on the step before.)
        if (guard && guard->tdDocument())
            if (TDUndoManager *undo = guard->tdDocument()->undoManager(); undo && undo->groupingLevel() > 0)
                undo->setActionName(
                    StringTable::lookup(QStringLiteral("UndoStrings"), QStringLiteral("Transform")));
    });
}

QCursor TDSelectTool::cursor(unsigned) const
{
    return QCursor(Qt::ArrowCursor);
}

QString TDSelectTool::statusHint(unsigned modifiers) const
{
    const TDGraphicView &v = view();
    const TDGraphicArray &selection = v.selection();
    using Arguments = std::vector<TDStatusText::Argument>;
    if (selection.empty())
        return hint(v.editingGroup() ? "Editing group.  *E end"
                                     : "Click/drag to select graphics.  *S toggle  *M underneath");
    if (modifiers & TDEvent::Control)
        return hint("Drag handles to rotate/skew.  *S constrain  *M static fill");
    const QString prefix = v.editingGroup() ? hint("Editing group.  *E end  ") : QString();
    if (selection.size() == 1)
        return TDStatusText::format(hint("<b>%@ selected.</b> %@Drag handles to resize.  *C rotate/skew"),
                                    Arguments{TDStatusText::escaped(selection.front()->name()), prefix});
    // Class tests (subclasses count: a layer is a group); the walk stops
    // once no test can hold.
    bool rectangles = true, ovals = true, groups = true;
    for (const TDGraphicPtr &g : selection) {
        rectangles = rectangles && dynamic_cast<const TDRectangle *>(g.get());
        ovals = ovals && dynamic_cast<const TDOval *>(g.get());
        groups = groups && dynamic_cast<const TDGroup *>(g.get());
        if (!rectangles && !ovals && !groups)
            break;
    }
    const char *key = rectangles ? "<b>%d rectangles selected.</b> %@Drag handles to resize.  *C rotate/skew"
                      : ovals    ? "<b>%d ovals selected.</b> %@Drag handles to resize.  *C rotate/skew"
                      : groups   ? "<b>%d groups selected.</b> %@Drag handles to resize.  *C rotate/skew"
                                 : "<b>%d graphics selected.</b> %@Drag handles to resize.  *C rotate/skew";
    return TDStatusText::format(hint(key), Arguments{double(selection.size()), prefix});
}

} // namespace scrivane
