/*
 * Starts the interactive trackers for knob drags and path drawing, and answers snapping and key
 * questions for them. Each tracker is handed to beginTracking, which owns it. A path tracker's
 * completion is wrapped: the wrapper first closes the creation undo scope if the view still
 * exists, then calls the caller's completion. A point snaps to the document's grid first, then to
 * the ruler guides while they are shown. Escape and Command-period both count as escape keys.
 */
#include "canvas/TDGraphicView.h"

#include "canvas/TDCanvas.h"
#include "canvas/TDFreehandTracker.h"
#include "canvas/TDKnobTracker.h"
#include "canvas/TDPolygonTracker.h"
#include "canvas/TDSnapping.h"
#include "canvas/TDTracker.h"
#include "document/TDDocument.h"
#include "model/TDGraphic.h"
#include "platform/StringTable.h"

#include <QPointer>

namespace scrivane {

void TDGraphicView::trackKnob(Knob knob, const TDGraphicArray &graphics, const TDEvent &event,
                              TrackingCompletion completion)
{
    beginTracking(std::make_unique<TDKnobTracker>(canvas(), knob, graphics, event, std::move(completion)));
}

void TDGraphicView::trackPath(const std::shared_ptr<TDBezierGraphic> &graphic, CreationMode mode,
                              const TDEvent &event, std::optional<Point> start, TrackingCompletion completion)
{
    // Without a graphic nothing is tracked, but the caller's completion still runs once with an
    // empty result.
    if (!graphic) {
        if (completion)
            completion({});
        return;
    }
    // The QPointer goes null if the view is destroyed before tracking ends, so the wrapper then
    // skips the view and only calls the caller.
    QPointer<TDGraphicView> guard(this);
    TrackingCompletion done = [guard, completion = std::move(completion)](TrackingResult result) {
        if (guard)
            guard->m_creationScope.reset();
        if (completion)
            completion(result);
    };
    // Drag mode uses the freehand tracker; every other mode uses the polygon tracker.
    if (mode == CreationMode::Drag)
        beginTracking(std::make_unique<TDFreehandTracker>(canvas(), graphic, event, start, std::move(done)));
    else
        beginTracking(std::make_unique<TDPolygonTracker>(canvas(), graphic, event, start, std::move(done)));
}

bool TDGraphicView::isTrackingKnobs() const
{
    // Knobs count as tracked only while there is a tracker and it hides the selection handles.
    return m_tracker && m_tracker->hidesSelectionHandles();
}

// --- Snapping and keys ----------------------------------------------------------------------------

Point TDGraphicView::snapToGrid(Point point) const
{
    // Without a document no grid applies, but guides still do.
    if (m_document) {
        TDSnapping::Grid grid;
        grid.snap = m_document->grid().snapToGrid();
        grid.spacing = m_document->grid().gridSpacing();
        grid.subdivisions = m_document->grid().numberOfSubGrids();
        grid.pixelAligned = m_document->grid().gridPixelAligned();
        point = TDSnapping::snapToGrid(point, grid);
    }
    return snapToMarkers(point);
}

Point TDGraphicView::snapToMarkers(Point point) const
{
    // Guides snap a point only while they are shown.
    if (!m_rulers->showGuides())
        return point;
    const std::vector<float> xGuides = hMarkers();
    const std::vector<float> yGuides = vMarkers();
    return TDSnapping::snapToGuides(point, xGuides, yGuides, zoom());
}

bool TDGraphicView::isEventEscape(const TDEvent &event) const
{
    if (event.type != TDEvent::Type::KeyDown && event.type != TDEvent::Type::KeyUp)
        return false;
    // Character 27 is the Escape key, and both key down and key up count.
    if (event.characters == QString(QChar(27)))
        return true;
    // Command-period also counts as escape.
    return event.characters == QLatin1String(".") && (event.modifierFlags & TDEvent::Command);
}

bool TDGraphicView::isEventTab(const TDEvent &event) const
{
    // Only a key down carrying a tab counts.
    return event.type == TDEvent::Type::KeyDown && event.characters == QLatin1String("\t");
}

} // namespace scrivane
