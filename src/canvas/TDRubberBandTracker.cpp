#include "canvas/TDRubberBandTracker.h"

#include "canvas/TDCanvas.h"
#include "canvas/TDGraphicSet.h"
#include "document/TDDocument.h"
#include "model/TDApplicationServices.h"
#include "model/TDGraphic.h"
#include "model/TDStatusText.h"

#include <cmath>

namespace scrivane {

namespace {

Rect grown(const Rect &r, float by)
{
    return r.insetBy(-by, -by);
}

} // namespace

TDRubberBandTracker::TDRubberBandTracker(TDCanvas &canvas, const TDEvent &event, bool clearFirst)
    : TDTracker(canvas), m_before(canvas.selection())
{
    if (clearFirst && !canvas.selectionState().empty()) {
        canvas.invalidateSelection();
        canvas.setSelectionQuietly({});
    }
    m_kept = canvas.selection();
    canvas.setEditState(TDEditState::GraphicsBand);
    m_start = pointOf(event);
    m_current = m_start;
    m_band = TDRectFromPoints(m_start, m_current);
    TDStatusText::show(canvas.tdDocument(),
                       QStringLiteral("Drag to select graphics.  *S add to selection  *A inside box"), {});
}

Point TDRubberBandTracker::pointOf(const TDEvent &event) const
{
    // The half pixel is added after the conversion.
    const Point p = canvas().convertPointFromWindow(event.locationInWindow);
    return Point(p.x + 0.5f, p.y + 0.5f);
}

bool TDRubberBandTracker::mouseDragged(const TDEvent &event)
{
    canvas().autoscroll(event);
    m_current = pointOf(event);
    step(event.modifierFlags);
    return false;
}

bool TDRubberBandTracker::mouseUp(const TDEvent &event)
{
    m_current = pointOf(event);
    step(event.modifierFlags);
    return true;
}

bool TDRubberBandTracker::keyDown(const TDEvent &event)
{
    step(event.modifierFlags);
    return false;
}

bool TDRubberBandTracker::keyUp(const TDEvent &event)
{
    step(event.modifierFlags);
    return false;
}

bool TDRubberBandTracker::flagsChanged(const TDEvent &event)
{
    step(event.modifierFlags);
    return false;
}

void TDRubberBandTracker::step(unsigned modifiers)
{
    TDCanvas &v = canvas();
    const Rect band = TDRectFromPoints(m_start, m_current);
    if (band == m_band)
        return;

    TDGraphicArray result = (modifiers & TDEvent::Alternate) ? v.graphicsUnderRect(band, m_first.get())
                                                             : v.graphicsIntersectingRect(band, m_first.get());
    // One array for the set: a band over a large drawing finds tens of
    // thousands of graphics at every step.
    TDGraphicSet inResult;
    inResult.reserve(result.size() + ((modifiers & TDEvent::Shift) ? m_kept.size() : 0));
    for (const auto &g : result)
        inResult.insert(g.get());
    if (modifiers & TDEvent::Shift) {
        for (const auto &g : m_kept)
            if (inResult.insert(g.get()))
                result.push_back(g);
    }
    if (result.empty())
        m_first = nullptr;
    else if (!m_first)
        m_first = result.front();

    // What changes on screen: both bands and every graphic whose selection
    // state changed.  (The selection answers for its own graphics: no set
    // of them is built again on every drag step.)
    const TDSelection &selected = v.selectionState();
    TDGraphicArray flipped;
    for (const auto &g : selected.graphics())
        if (!inResult.contains(g.get()))
            flipped.push_back(g);
    for (const auto &g : result)
        if (!selected.contains(g.get()))
            flipped.push_back(g);

    const float halo = 1 / v.zoom();
    Rect dirty = MyUnionRect(grown(m_band, halo), grown(band, halo));
    dirty = v.insetRectForHalo(MyUnionRect(dirty, v.boundsFor(flipped, true)));

    v.setSelectionQuietly(result);
    m_result = std::move(result);
    m_band = band;
    v.setRubberbandRect(band);
    m_changed = true;
    if (TDInspectorInterface *inspector = servicesOf(canvas().tdDocument()).inspector)
        inspector->updateTransform(v.selection());
    if (TDLayerControllerInterface *layers = servicesOf(canvas().tdDocument()).layerController)
        layers->invalidate();
    v.setNeedsDisplayInRect(dirty);
}

void TDRubberBandTracker::cancel(const TDEvent &)
{
    m_cancelled = true;
}

void TDRubberBandTracker::finish()
{
    TDCanvas &v = canvas();
    // The selection as it was; what the band found becomes one selection
    // change of its own.  What is on screen is the band's selection: the
    // change starts from it, so that the one before the band (perhaps all
    // of a large drawing) is not measured again only to be replaced.
    v.invalidateSelection();
    if (!m_cancelled && m_changed)
        v.beginSelectionChange();
    v.setSelectionQuietly(m_before);
    if (!m_cancelled) {
        if (m_changed)
            v.selectGraphics(m_result);
        else if (m_kept.empty())
            v.clearSelection(); // a click on empty space: only the press's clearing

    }
    const float halo = 1 / v.zoom();
    v.setNeedsDisplayInRect(MyUnionRect(grown(m_band, halo), v.selectedDrawingBounds()));
    v.invalidateSelection();
    v.setRubberbandRect(Rect());
    if (TDInspectorInterface *inspector = servicesOf(canvas().tdDocument()).inspector)
        inspector->updateTransform(v.selection());
}

} // namespace scrivane
