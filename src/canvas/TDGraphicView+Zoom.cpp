/*
 * Scrolls the enclosing scaling scroll view so that the point of a mouse event, given in window
 * coordinates, comes into view. Without such a scroll view nothing happens.
 */
#include "canvas/TDGraphicView.h"

#include "canvas/ScalingScrollView.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace scrivane {

// --- Autoscroll ----------------------------------------------------------------------------------------

void TDGraphicView::autoscroll(const TDEvent &event)
{
    ScalingScrollView *scroll = scrollView();
    if (!scroll)
        return;
    const QWidget *top = window();
    const QPointF local = top == this ? QPointF(event.locationInWindow.x, event.locationInWindow.y)
                                      : mapFrom(top, QPointF(event.locationInWindow.x, event.locationInWindow.y));
    // Clamping to ±1e9 before rounding keeps the int conversion in range, and margins of 0 bring
    // the point only just into view.
    scroll->ensureVisible(int(std::lround(std::clamp(local.x(), -1.0e9, 1.0e9))),
                          int(std::lround(std::clamp(local.y(), -1.0e9, 1.0e9))), 0, 0);
}

} // namespace scrivane
