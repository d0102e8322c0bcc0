/*
 * Follows one press of the zoom tool from start to finish. Dragging draws a rubber band in
 * document coordinates. On finish, the enclosing scroll view is scaled so that the band fills it;
 * a click instead halves or doubles the zoom about the pressed point. A cancel leaves the zoom
 * alone, and the band is cleared in every case.
 */
#include "canvas/TDZoomTracker.h"

#include "canvas/ScalingScrollView.h"
#include "canvas/TDCanvas.h"

#include <algorithm>

namespace scrivane {

namespace {

Rect rectCentredOn(Point centre, float width, float height)
{
    return Rect(centre.x - width / 2, centre.y - height / 2, width, height);
}

} // namespace

TDZoomTracker::TDZoomTracker(TDCanvas &canvas, const TDEvent &event)
    : TDTracker(canvas), m_start(canvas.convertPointFromWindow(
                           Point(event.locationInWindow.x + 0.5f, event.locationInWindow.y + 0.5f))),
      m_option(event.modifierFlags & TDEvent::Alternate)
{
    // Clears any earlier band, so that a click without a drag finishes with an empty band and
    // counts as a click.
    canvas.setRubberbandRect(Rect());
}

bool TDZoomTracker::mouseDragged(const TDEvent &event)
{
    TDCanvas &v = canvas();
    v.autoscroll(event);
    // The band is repainted one screen pixel wider in document units (1/zoom) on each side. At
    // zoom 2 that is half a point.
    const float grow = 1 / v.zoom();
    const Rect old = v.rubberbandRect().insetBy(-grow, -grow);
    const Point current =
        v.convertPointFromWindow(Point(event.locationInWindow.x + 0.5f, event.locationInWindow.y + 0.5f));
    v.setRubberbandRect(TDRectFromPoints(m_start, current));
    v.setNeedsDisplayInRect(MyUnionRect(old, v.rubberbandRect().insetBy(-grow, -grow)));
    return false;
}

bool TDZoomTracker::mouseUp(const TDEvent &event)
{
    // The release point updates the band as a last drag.
    mouseDragged(event);
    return true;
}

void TDZoomTracker::cancel(const TDEvent &)
{
    m_cancelled = true;
}

void TDZoomTracker::finish()
{
    TDCanvas &v = canvas();
    ScalingScrollView *scroll = v.scrollView();
    const Rect band = v.rubberbandRect();
    if (scroll && !m_cancelled) {
        const QSize content = scroll->contentSize();
        // A band under 2 points on either side counts as a click. The new zoom fits the band, plus
        // one point, into the content: a 400×300 view and a 99×49 band give min(400/100, 300/50) =
        // 4.
        if (band.width() >= 2 && band.height() >= 2) {
            const float z = std::min(float(content.width()) / (band.width() + 1),
                                     float(content.height()) / (band.height() + 1));
            scroll->setScaleFactor(z, true);
            v.scrollRectToVisible(band);
        } else {
            scroll->setScaleFactor(v.zoom() * (m_option ? 0.5f : 2.0f), true);
            // The zoom is read back from the canvas. The view-sized rectangle at that zoom,
            // centred on the pressed point, is then scrolled into view.
            const float z = v.zoom();
            v.scrollRectToVisible(
                rectCentredOn(m_start, float(content.width()) / z, float(content.height()) / z));
        }
    }
    v.setRubberbandRect(Rect());
    v.setNeedsDisplay();
}

} // namespace scrivane
