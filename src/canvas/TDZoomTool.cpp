/*
 * The zoom tool's responses to the pointer. A press hands the whole gesture to a new zoom tracker.
 * The cursor and the status hint switch to their zoom-out forms while the Alternate modifier is
 * held.
 */
#include "canvas/TDZoomTool.h"

#include "canvas/TDCanvas.h"
#include "canvas/TDCursors.h"
#include "canvas/TDZoomTracker.h"

namespace scrivane {

void TDZoomTool::mouseDown(const TDEvent &event)
{
    // The tracker keeps the pressed point and the Alternate state from this event, and it does the
    // zooming when tracking finishes.
    canvas().beginTracking(std::make_unique<TDZoomTracker>(canvas(), event));
}

QCursor TDZoomTool::cursor(unsigned modifiers) const
{
    return TDCursors::shared().cursor(modifiers & TDEvent::Alternate ? TDCursors::Kind::ZoomOut
                                                                     : TDCursors::Kind::ZoomIn);
}

QString TDZoomTool::statusHint(unsigned modifiers) const
{
    return hint(modifiers & TDEvent::Alternate ? "Click to zoom out."
                                               : "Click to zoom in. Drag to zoom to an area.  *A zoom out");
}

} // namespace scrivane
