#pragma once

#include "model/TDModelTypes.h"
#include "platform/Geometry.h"

namespace scrivane {

class TDGraphicView;

// The zoom commands of a canvas: the View menu's zoom in and out, actual
// size and zoom to fit, and bringing a rectangle into view.  The zoom
// itself belongs to the enclosing ScalingScrollView; without one these do
// nothing.  The canvas owns one for its whole life.
class TDZoomController {
public:
    explicit TDZoomController(TDGraphicView &view) : m_view(view) {}
    TDZoomController(const TDZoomController &) = delete;
    TDZoomController &operator=(const TDZoomController &) = delete;

    // Multiplies the zoom by `factor`, keeping the centre of the view (a
    // factor that is not a positive number is refused).
    void zoomBy(float factor);
    void zoomIn() { zoomBy(2.0f); }
    void zoomOut() { zoomBy(0.5f); }
    void actualSize();
    // Fits the rectangle (document points) to the view, with a margin.
    void zoomToRect(const Rect &rect);
    // Zooms out just enough to show the rectangle along with what shows.
    void zoomToFitRect(const Rect &rect);
    // The selection, or without one the paper and every graphic.
    void zoomToFit();

private:
    TDGraphicView &m_view;
};

} // namespace scrivane
