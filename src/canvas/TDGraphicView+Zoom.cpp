#include "canvas/TDGraphicView.h"

#include "canvas/ScalingScrollView.h"
#include "document/TDDocument.h"
#include "model/TDGraphic.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace scrivane {

namespace {

Rect rectCentredOn(Point centre, float width, float height)
{
    return Rect(centre.x - width / 2, centre.y - height / 2, width, height);
}

} // namespace

// --- Zoom commands ------------------------------------------------------------------------------------

void TDGraphicView::zoom(float factor)
{
    ScalingScrollView *scroll = scrollView();
    if (!scroll || !std::isfinite(factor) || factor <= 0)
        return;
    const QSize content = scroll->contentSize();
    const Rect visible = visibleRect();
    const Point centre(visible.midX(), visible.midY());
    scroll->setScaleFactor(zoom() * factor, true);
    const float z = zoom();
    scrollRectToVisible(rectCentredOn(centre, float(content.width()) / z, float(content.height()) / z));
}

void TDGraphicView::zoomToRect(const Rect &rect)
{
    ScalingScrollView *scroll = scrollView();
    if (!scroll)
        return;
    const QSize content = scroll->contentSize();
    const float z = std::min(float(content.width()) / (rect.width() + 1), float(content.height()) / (rect.height() + 1));
    scroll->setScaleFactor(z * 0.95f, true);
    const Rect visible = visibleRect();
    scrollRectToVisible(rect.insetBy((rect.width() - visible.width()) / 2, (rect.height() - visible.height()) / 2));
}

void TDGraphicView::zoomToFitRect(const Rect &rect)
{
    const Rect visible = visibleRect();
    if (visible.contains(rect))
        return;
    zoomToRect(MyUnionRect(visible, rect));
}

void TDGraphicView::zoomToFit()
{
    if (!m_selection.graphics().empty()) {
        zoomToRect(maxDrawingBoundsFor(m_selection.graphics()));
        return;
    }
    if (!m_document)
        return;
    zoomToRect(m_document->paperBounds().united(maxDrawingBoundsFor(m_document->graphics())));
}

Rect TDGraphicView::maxDrawingBoundsFor(const TDGraphicArray &graphics) const
{
    Rect result;
    for (const auto &graphic : graphics)
        result = MyUnionRect(result, graphic->editingBounds());
    return result;
}

// --- Autoscroll ----------------------------------------------------------------------------------------

void TDGraphicView::autoscroll(const TDEvent &event)
{
    ScalingScrollView *scroll = scrollView();
    if (!scroll)
        return;
    const QWidget *top = window();
    const QPointF local = top == this ? QPointF(event.locationInWindow.x, event.locationInWindow.y)
                                      : mapFrom(top, QPointF(event.locationInWindow.x, event.locationInWindow.y));
    scroll->ensureVisible(int(std::lround(std::clamp(local.x(), -1.0e9, 1.0e9))),
                          int(std::lround(std::clamp(local.y(), -1.0e9, 1.0e9))), 0, 0);
}

} // namespace scrivane
