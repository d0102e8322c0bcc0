/*
 * Tracks a freehand paint stroke. Each event feeds the pointer and its pressure into a
 * TDFreehandStroke and repaints only what changed. Finish refits the stroke on the graphic and
 * reports the result to the completion.
 */
#include "canvas/TDFreehandTracker.h"

#include "canvas/TDCanvas.h"
#include "model/TDBezierGraphic.h"
#include "model/TDFillStyle.h"
#include "model/TDStrokeStyle.h"

namespace scrivane {

namespace {

Point pressPoint(const TDCanvas &canvas, const TDEvent &event, std::optional<Point> start)
{
    if (start)
        return *start;
    // Not snapped: a stroke goes where the hand puts it.
    return canvas.convertPointFromWindow(Point(event.locationInWindow.x + 0.5f, event.locationInWindow.y + 0.5f));
}

} // namespace

TDFreehandTracker::TDFreehandTracker(TDCanvas &canvas, std::shared_ptr<TDBezierGraphic> graphic,
                                     const TDEvent &event, std::optional<Point> start,
                                     TDGraphicViewInterface::TrackingCompletion completion)
    : TDTracker(canvas), m_graphic(std::move(graphic)), m_completion(std::move(completion)),
      m_stroke(pressPoint(canvas, event, start), canvas.zoom(), event.tablet)
{
    // Recorded from every event, so that finish reads the keys held at the last one, the release.
    m_lastModifiers = event.modifierFlags;
    m_graphic->beginStroke(event.tablet);
    m_graphic->showStroke(m_stroke);
}

void TDFreehandTracker::add(const TDEvent &event)
{
    TDCanvas &v = canvas();
    m_lastModifiers = event.modifierFlags;
    const Point q = v.convertPointFromWindow(event.locationInWindow);
    // When the stroke reports no changed rectangle, nothing is repainted.
    const std::optional<Rect> changed = m_stroke.addPoint(q, event.pressure);
    if (!changed)
        return;
    m_graphic->showStroke(m_stroke);
    if (m_graphic->fillStyle()->style() != TDFillNone) {
        // A fill changes everywhere inside the stroke.
        v.setNeedsDisplayInRect(v.insetRectForHalo(m_stroke.bounds()));
        return;
    }
    // Without a fill, the changed piece is grown by the stroke width plus 2 screen pixels (2 /
    // zoom).
    const float grow = m_graphic->strokeStyle()->strokeWidth() + 2 / v.zoom();
    v.setNeedsDisplayInRect(changed->insetBy(-grow, -grow));
}

bool TDFreehandTracker::mouseDragged(const TDEvent &event)
{
    canvas().autoscroll(event);
    add(event);
    return false;
}

bool TDFreehandTracker::mouseUp(const TDEvent &event)
{
    add(event);
    // Returning true here, unlike the drag's false, ends the tracking.
    return true;
}

void TDFreehandTracker::cancel(const TDEvent &)
{
    // This only sets a flag: finish still finishes the stroke, and the flag changes only what the
    // completion hears.
    m_cancelled = true;
}

void TDFreehandTracker::finish()
{
    TDCanvas &v = canvas();
    // Taken before finishStroke so that the repaint covers both the old bounds and the refitted
    // ones.
    const Rect drawn = m_graphic->drawingBounds();
    const bool smoothNodes = !(m_lastModifiers & TDEvent::Alternate);
    const bool made = m_graphic->finishStroke(m_stroke, smoothNodes);
    v.setNeedsDisplayInRect(v.insetRectForHalo(MyUnionRect(drawn, m_graphic->drawingBounds())));
    if (m_completion) {
        // Moved out and cleared before the call, so the completion runs at most once.
        const auto completion = std::move(m_completion);
        m_completion = nullptr;
        completion({made && !m_cancelled, made});
    }
}

} // namespace scrivane
