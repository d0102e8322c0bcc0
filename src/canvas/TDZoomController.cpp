/*
 * Sets the view's scale factor through its scroll view, then scrolls so that a chosen document
 * rect comes into view. zoomBy keeps the centre of what was visible. zoomToRect fits a rect into
 * the content area with a small margin, and zoomToFitRect calls it only when the rect is not
 * already visible. zoomToFit uses the selection, or failing that the paper together with every
 * graphic.
 */
#include "canvas/TDZoomController.h"

#include "canvas/ScalingScrollView.h"
#include "canvas/TDGraphicView.h"
#include "document/TDDocument.h"
#include "model/TDGraphic.h"

#include <algorithm>
#include <cmath>

namespace scrivane {

namespace {

Rect rectCentredOn(Point centre, float width, float height)
{
    return Rect(centre.x - width / 2, centre.y - height / 2, width, height);
}

// Folds each graphic's editing bounds into one rect, starting from a default Rect; an empty array
// yields that default.
Rect editingBoundsOf(const TDGraphicArray &graphics)
{
    Rect result;
    for (const auto &graphic : graphics)
        result = MyUnionRect(result, graphic->editingBounds());
    return result;
}

} // namespace

void TDZoomController::zoomBy(float factor)
{
    ScalingScrollView *scroll = m_view.scrollView();
    // Nothing happens without a scroll view, or for a factor that is NaN, infinite, zero or
    // negative.
    if (!scroll || !std::isfinite(factor) || factor <= 0)
        return;
    const QSize content = scroll->contentSize();
    const Rect visible = m_view.visibleRect();
    const Point centre(visible.midX(), visible.midY());
    scroll->setScaleFactor(m_view.zoom() * factor, true);
    const float z = m_view.zoom();
    // The rect scrolled to is the content size in document units at the new zoom. For example,
    // content 800 by 600 at zoom 2 gives 400 by 300 about the old centre.
    m_view.scrollRectToVisible(rectCentredOn(centre, float(content.width()) / z, float(content.height()) / z));
}

void TDZoomController::actualSize()
{
    // Multiplying the current zoom by its inverse gives 1: at zoom 2 the factor is 0.5.
    zoomBy(1.0f / m_view.zoom());
}

void TDZoomController::zoomToRect(const Rect &rect)
{
    ScalingScrollView *scroll = m_view.scrollView();
    if (!scroll)
        return;
    const QSize content = scroll->contentSize();
    // The added 1 keeps a zero-width or zero-height rect from dividing by zero. For example,
    // content 1000 by 500 and a rect of 199 by 99 give min(5, 5) = 5, and the 0.95 then leaves a
    // margin at 4.75.
    const float z = std::min(float(content.width()) / (rect.width() + 1), float(content.height()) / (rect.height() + 1));
    scroll->setScaleFactor(z * 0.95f, true);
    const Rect visible = m_view.visibleRect();
    // Insetting by half the size difference on each side gives a rect of the visible size about
    // rect's centre, so rect is centred; the inset is negative when the visible area is larger.
    m_view.scrollRectToVisible(
        rect.insetBy((rect.width() - visible.width()) / 2, (rect.height() - visible.height()) / 2));
}

void TDZoomController::zoomToFitRect(const Rect &rect)
{
    const Rect visible = m_view.visibleRect();
    // A rect that is already fully visible leaves zoom and scroll as they are.
    if (visible.contains(rect))
        return;
    // Zooming to the union keeps what was visible in view while adding rect.
    zoomToRect(MyUnionRect(visible, rect));
}

void TDZoomController::zoomToFit()
{
    const TDGraphicArray &selection = m_view.selection();
    // A non-empty selection wins, and only its editing bounds are fitted.
    if (!selection.empty()) {
        zoomToRect(editingBoundsOf(selection));
        return;
    }
    const TDDocument *document = m_view.tdDocument();
    if (!document)
        return;
    // The paper is united with every graphic's editing bounds, so graphics lying off the paper are
    // fitted too.
    zoomToRect(document->paperBounds().united(editingBoundsOf(document->graphics())));
}

} // namespace scrivane
