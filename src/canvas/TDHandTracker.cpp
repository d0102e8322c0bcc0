/*
 * Scrolls the canvas to follow the pointer during a press. The press point in window coordinates
 * and the visible origin are recorded once, each drag scrolls relative to them, and finish
 * restores the open hand.
 */
#include "canvas/TDHandTracker.h"

#include "canvas/TDCursors.h"
#include "canvas/TDCanvas.h"

namespace scrivane {

TDHandTracker::TDHandTracker(TDCanvas &canvas, const TDEvent &event)
    : TDTracker(canvas), m_start(event.locationInWindow), m_origin(canvas.visibleRect().origin)
{
    canvas.setCursor(TDCursors::shared().cursor(TDCursors::Kind::HandClosed));
}

bool TDHandTracker::mouseDragged(const TDEvent &event)
{
    TDCanvas &v = canvas();
    // Window travel is divided by the zoom: at zoom 2, a 40-point drag to the right scrolls the
    // origin 20 document units left.
    const float z = v.zoom();
    // Window coordinates do not move with the scrolling, and run down like
    // the canvas.
    v.scrollPoint(Point(m_origin.x - (event.locationInWindow.x - m_start.x) / z,
                        m_origin.y - (event.locationInWindow.y - m_start.y) / z));
    return false;
}

bool TDHandTracker::mouseUp(const TDEvent &event)
{
    mouseDragged(event);
    return true;
}

void TDHandTracker::finish()
{
    canvas().setCursor(TDCursors::shared().cursor(TDCursors::Kind::HandOpen));
}

} // namespace scrivane
