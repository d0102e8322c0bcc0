/*
 * Canvas helpers: whether a group is being edited, the status text that explains why the current
 * layer refuses new graphics, and a chain of transformationForMovingKnob overloads that all end in
 * the knob geometry's transformation. Each overload fills in what its caller left out: the offset
 * from knob to pointer, the pointer taken from the event, or the constraint flags taken from the
 * modifiers. Each one also sets the drag's bounds to the original selected bounds.
 */
#include "canvas/TDCanvas.h"

#include "canvas/TDKnobGeometry.h"
#include "document/TDDocument.h"
#include "model/TDGroup.h"
#include "platform/StringTable.h"

namespace scrivane {

namespace {

Point offsetHalf(Point p)
{
    return Point(p.x + 0.5f, p.y + 0.5f);
}

} // namespace

bool TDCanvas::editingGroup() const
{
    const TDDocument *document = tdDocument();
    const TDGroup *current = document ? document->currentLayer() : nullptr;
    // A group is being edited when the current layer itself lies inside a layer.
    return current && current->layer();
}

QString TDCanvas::currentLayerRefusal() const
{
    const TDDocument *document = tdDocument();
    // No refusal, an empty string, when there is no document or the layer is editable.
    if (!document || document->currentLayerIsEditable())
        return QString();
    bool locked = false;
    // Walks the current layer and all its ancestors; any locked one gives the locked text,
    // otherwise the layer is taken to be hidden.
    for (const TDGraphic *g = document->currentLayer(); g; g = g->layer().get())
        locked = locked || g->locked();
    return StringTable::lookup(
        QStringLiteral("StatusbarStrings"),
        QLatin1String(locked ? "The current layer is locked: unlock it to add graphics to it."
                             : "The current layer is hidden: show it to add graphics to it."));
}

AffineTransform TDCanvas::transformationForMovingKnob(TDKnobGeometry &drag, Knob knob, Point start,
                                                      const TDEvent &event) const
{
    drag.setBounds(originalSelectedBounds());
    return transformationForMovingKnob(drag, knob, start, drag.offsetForKnob(knob, start), event);
}

AffineTransform TDCanvas::transformationForMovingKnob(TDKnobGeometry &drag, Knob knob, Point start,
                                                      Point offset, const TDEvent &event) const
{
    // Escape ends the drag with a default-constructed transform.
    if (isEventEscape(event))
        return AffineTransform();
    // Only mouse events update the pointer; any other event reuses the last pointer with the
    // event's current modifier flags.
    if (event.type == TDEvent::Type::MouseDragged || event.type == TDEvent::Type::MouseUp ||
        event.type == TDEvent::Type::MouseDown)
        drag.setLastPointer(convertPointFromWindow(offsetHalf(event.locationInWindow)));
    return transformationForMovingKnob(drag, knob, start, drag.lastPointer(), offset,
                                       event.modifierFlags & TDEvent::Shift,
                                       event.modifierFlags & TDEvent::Alternate);
}

AffineTransform TDCanvas::transformationForMovingKnob(TDKnobGeometry &drag, Knob knob, Point start,
                                                      Point current, bool shiftConstrained,
                                                      bool altConstrained) const
{
    drag.setBounds(originalSelectedBounds());
    return transformationForMovingKnob(drag, knob, start, current, drag.offsetForKnob(knob, start),
                                       shiftConstrained, altConstrained);
}

AffineTransform TDCanvas::transformationForMovingKnob(TDKnobGeometry &drag, Knob knob, Point start,
                                                      Point current, Point offset, bool shiftConstrained,
                                                      bool altConstrained) const
{
    // The bounds are set again because callers can reach this overload directly.
    drag.setBounds(originalSelectedBounds());
    // The knob's own place snaps, not the pointer.
    const Point S(start.x - offset.x, start.y - offset.y);
    // The knob's place, pointer minus offset, is what snaps: with offset (3, -2) and pointer (53,
    // 18), the point (50, 20) goes to the grid.
    const Point P = snapToGrid(Point(current.x - offset.x, current.y - offset.y));
    return drag.transformation(knob, S, P, shiftConstrained, altConstrained);
}

} // namespace scrivane
