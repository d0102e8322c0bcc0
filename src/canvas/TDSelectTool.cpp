/*
 * Turns a press of the select tool into selection changes and drags, and words the status line.
 * mouseDown sends single clicks, and double clicks with Command or Shift, to selectAndTrack. A
 * plain double click either opens the graphic under the pointer for editing or switches to the
 * edit tool and selects through selectAndTrack. selectAndTrack chooses between a rubber band, a
 * copy drag, a knob drag and a body drag from the knob under the point, whether the graphic was
 * already selected, and the Shift, Command and Option flags. trackKnob hands the drag to the
 * canvas and names its undo step when it ends.
 */
#include "canvas/TDSelectTool.h"

#include "canvas/TDCanvas.h"
#include "canvas/TDRubberBandTracker.h"
#include "document/TDDocument.h"
#include "model/TDGraphic.h"
#include "model/TDGroup.h"
#include "model/TDOval.h"
#include "model/TDRectangle.h"
#include "model/TDStatusText.h"
#include "platform/StringTable.h"

#include <QPointer>
#include <QWidget>
#include <typeinfo>

namespace scrivane {

void TDSelectTool::mouseDown(const TDEvent &event)
{
    TDCanvas &c = canvas();
    const bool command = event.modifierFlags & TDEvent::Command;
    const bool shift = event.modifierFlags & TDEvent::Shift;
    // A double click with Command or Shift is handled as a single press, so the modifiers keep
    // their selection meaning.
    if (event.clickCount < 2 || command || shift) {
        selectAndTrack(event);
        return;
    }
    const Point point = c.convertPointFromWindow(event.locationInWindow);
    const TDGraphicPtr hit = c.graphicUnderPoint(point);
    // Only a graphic the canvas opens for editing takes this path, and it is selected before its
    // editor starts.
    if (hit && c.opensForEditing(*hit)) {
        c.selectGraphic(hit);
        hit->startEditingWithEvent(&event, &c.drawingTarget());
        return;
    }
    // Read before the edit tool's press: when that press leaves nothing selected, editing stops,
    // and the group is left too if nothing was selected before the double click either.
    const bool wasEmpty = c.selection().empty();
    c.selectTool(Tool::Edit);
    selectAndTrack(event);
    // The edit state is set only after selectAndTrack has run, so that press still sees the state
    // that held before the double click.
    c.setEditState(TDEditState::EditTool);
    if (c.selection().empty()) {
        c.stopEditing();
        if (wasEmpty)
            c.leaveGroup();
    }
}

void TDSelectTool::selectAndTrack(const TDEvent &event)
{
    TDCanvas &c = canvas();
    const bool shift = event.modifierFlags & TDEvent::Shift;
    const bool command = event.modifierFlags & TDEvent::Command;
    const bool option = event.modifierFlags & TDEvent::Alternate;
    const Point point = c.convertPointFromWindow(event.locationInWindow);
    const TDGraphicPtr graphic = c.graphicUnderPoint(point);
    // Read before anything changes the selection, because the clearing and the Shift toggle below
    // would change the answer.
    const bool wasSelected = graphic && c.isSelected(graphic.get());
    const Knob knob = c.knobUnderPoint(point);
    const bool editing = c.editState() == TDEditState::EditTool;

    // A plain press that is not on a knob and not on a selected graphic drops the selection. For
    // example, a press without modifiers on an unselected graphic clears the selection here and
    // selects that graphic alone below.
    const bool clears = knob == Knob::None && !wasSelected && !shift && !command;
    if (clears && (!graphic || option)) {
        // A band starts from nothing selected.  The clearing and what the
        // band selects are one step, taken when the band ends.
        c.beginTracking(std::make_unique<TDRubberBandTracker>(c, event, true));
        return;
    }
    // The clearing case with a graphic and no Option: the selection is cleared now, so the press
    // ends with only the pressed graphic selected.
    if (clears)
        c.clearSelection();
    // Checked before the knob case, so Option on the body drags out a copy instead of moving the
    // selection.
    if (option && knob == Knob::Body) {
        c.copyWithEvent(event);
        return;
    }
    if (knob != Knob::None) {
        // While the edit tool's state is on, a knob press neither drags nor changes the selection.
        if (!editing)
            trackKnob(knob, event);
        return;
    }
    if (!command && graphic) {
        // With Option, this point is reached only when the graphic was selected or Shift is held;
        // the clearing case already went to the first band. This band keeps the selection.
        if (option) {
            c.beginTracking(std::make_unique<TDRubberBandTracker>(c, event, false));
            return;
        }
        // Shift toggles the graphic; without Shift the graphic is added.
        if (!shift)
            c.selectGraphic(graphic);
        else if (wasSelected)
            c.deselectGraphic(graphic.get());
        else
            c.selectGraphic(graphic);
    }
    // This point is reached without a graphic only when Shift is held, since a plain press on
    // nothing took the first band, so this band starts without clearing.
    if (!graphic && !command) {
        c.beginTracking(std::make_unique<TDRubberBandTracker>(c, event, false));
        return;
    }
    // A Shift-click that took the graphic out of the selection is over:
    // the rest of the press moves nothing.
    if (graphic && !c.isSelected(graphic.get()) && !command)
        return;
    // The pressed graphic becomes the first selected, the reference of the alignments.
    if (!command && graphic)
        c.makeFirstSelected(graphic.get());
    if (editing) {
        // In the edit state, Command reaches the graphic beneath the top one, which becomes the
        // whole selection; the selection stays empty when there is none beneath.
        if (command) {
            const TDGraphicPtr beneath = c.graphicUnderPoint(point, true);
            c.clearSelection();
            if (beneath)
                c.selectGraphic(beneath);
        }
        return;
    }
    // Otherwise the press drags the whole selection by its body.
    trackKnob(Knob::Body, event);
}

void TDSelectTool::trackKnob(Knob knob, const TDEvent &event)
{
    TDCanvas *c = &canvas();
    // The callback runs when the drag ends, possibly after the canvas's widget is gone; the
    // QPointer lets it check before using c.
    const QPointer<QWidget> alive(c->widget());
    c->trackKnob(knob, c->selection(), event, [c, alive](TDGraphicViewInterface::TrackingResult) {
        // Named also when cancelled: whatever the drag registered is one
        // step.  (Only a step of this event: without one, the name would
        // land on the step before.)
        if (alive && c->tdDocument())
            if (TDUndoManager *undo = c->tdDocument()->undoManager(); undo && undo->groupingLevel() > 0)
                undo->setActionName(
                    StringTable::lookup(QStringLiteral("UndoStrings"), QStringLiteral("Transform")));
    });
}

QCursor TDSelectTool::cursor(unsigned) const
{
    // The arrow cursor is used whatever the modifiers.
    return QCursor(Qt::ArrowCursor);
}

QString TDSelectTool::statusHint(unsigned modifiers) const
{
    const TDCanvas &c = canvas();
    const TDGraphicArray &selection = c.selection();
    using Arguments = std::vector<TDStatusText::Argument>;
    if (selection.empty())
        return hint(c.editingGroup() ? "Editing group.  *E end"
                                     : "Click/drag to select graphics.  *S toggle  *M underneath");
    // Control takes precedence over the count hints whenever something is selected.
    if (modifiers & TDEvent::Control)
        return hint("Drag handles to rotate/skew.  *S constrain  *M static fill");
    // Passed as the second %@ argument of the hints below, so the group note sits inside the
    // sentence.
    const QString prefix = c.editingGroup() ? hint("Editing group.  *E end  ") : QString();
    // With one graphic, its name is escaped because the hint is markup.
    if (selection.size() == 1)
        return TDStatusText::format(hint("<b>%@ selected.</b> %@Drag handles to resize.  *C rotate/skew"),
                                    Arguments{TDStatusText::escaped(selection.front()->name()), prefix});
    // Class tests (subclasses count: a layer is a group); the walk stops
    // once no test can hold.
    bool rectangles = true, ovals = true, groups = true;
    for (const TDGraphicPtr &g : selection) {
        // Nothing derives from a rectangle or an oval: their exact type
        // answers all three tests without a cast, which matters when the
        // whole of a large drawing is selected.
        if (!g) {
            // A null entry fails every test, and the generic "graphics" wording is used.
            rectangles = ovals = groups = false;
            break;
        }
        const TDGraphic &graphic = *g;
        const std::type_info &type = typeid(graphic);
        if (type == typeid(TDRectangle)) {
            ovals = groups = false;
        } else if (type == typeid(TDOval)) {
            rectangles = groups = false;
        } else {
            // Other types are cast: a layer passes the group test but fails the rectangle and oval
            // tests.
            rectangles = rectangles && dynamic_cast<const TDRectangle *>(g.get());
            ovals = ovals && dynamic_cast<const TDOval *>(g.get());
            groups = groups && dynamic_cast<const TDGroup *>(g.get());
        }
        if (!rectangles && !ovals && !groups)
            break;
    }
    // The first test that holds picks the wording. For example, a rectangle followed by a group:
    // the rectangle clears ovals and groups, then the group's failed rectangle cast clears
    // rectangles, the walk breaks, and the hint reads "2 graphics selected."
    const char *key = rectangles ? "<b>%d rectangles selected.</b> %@Drag handles to resize.  *C rotate/skew"
                      : ovals    ? "<b>%d ovals selected.</b> %@Drag handles to resize.  *C rotate/skew"
                      : groups   ? "<b>%d groups selected.</b> %@Drag handles to resize.  *C rotate/skew"
                                 : "<b>%d graphics selected.</b> %@Drag handles to resize.  *C rotate/skew";
    // The count is passed as a double to fill %d.
    return TDStatusText::format(hint(key), Arguments{double(selection.size()), prefix});
}

} // namespace scrivane
