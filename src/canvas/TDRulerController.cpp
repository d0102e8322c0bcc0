/*
 * Ties the canvas view to its two rulers. It scales and offsets the rulers for the view's zoom and
 * scroll, echoes the pointer and a moving rectangle as lines on the rulers, and keeps guides as
 * guide markers on the rulers. Guides are drawn over the canvas as one-pixel magenta lines, and
 * each guide edit is registered with the document's undo manager. While the text editor borrows
 * the horizontal ruler, saveRulers moves its guides into m_keptGuides. Every guide lookup and edit
 * on that ruler then goes to that list until cleanRulers puts the guides back. m_rulerLinePoint
 * and m_rulerLineRect remember the echoed lines, so each move erases the previous ones.
 */
#include "canvas/TDRulerController.h"

#include "canvas/TDGraphicView.h"

#include "canvas/ScalingScrollView.h"
#include "canvas/TDRulerUnit.h"
#include "canvas/TDRulerView.h"
#include "document/TDDocument.h"
#include "platform/GraphicsContext.h"
#include "platform/NotificationCenter.h"
#include "platform/PathBase.h"
#include "platform/StringTable.h"
#include "platform/UserDefaults.h"

#include <QAction>
#include <QCursor>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace scrivane {

namespace {

// Name of the notification that makes each controller that has set up its rulers read the
// measurement unit again.
const QString RulerUnitsDidChange = QStringLiteral("Ruler units did change");

// Only guide markers count; other markers are skipped, and the order of the input is kept.
std::vector<float> locationsOf(const std::vector<TDRulerMarkerPtr> &markers)
{
    std::vector<float> locations;
    for (const TDRulerMarkerPtr &marker : markers)
        if (marker->isGuide())
            locations.push_back(marker->markerLocation());
    return locations;
}

// Compares shared pointers, so it finds the same marker object, not just another one at the same
// location.
bool contains(const std::vector<TDRulerMarkerPtr> &markers, const TDRulerMarkerPtr &marker)
{
    return std::find(markers.begin(), markers.end(), marker) != markers.end();
}

} // namespace

TDRulerController::TDRulerController(TDGraphicView &view)
    : m_view(view)
{
}

TDRulerController::~TDRulerController()
{
    // Removes the units observer added by setupRulers, so its callback, which captures this, is no
    // longer called.
    NotificationCenter::defaultCenter().removeObserver(this);
}

TDRulerView *TDRulerController::horizontalRuler() const
{
    const ScalingScrollView *scroll = m_view.scrollView();
    // Null when the view has no scroll view; callers treat that as having no ruler.
    return scroll ? scroll->horizontalRulerView() : nullptr;
}

TDRulerView *TDRulerController::verticalRuler() const
{
    const ScalingScrollView *scroll = m_view.scrollView();
    return scroll ? scroll->verticalRulerView() : nullptr;
}

// Can run more than once. The client view is set on every call, but scaling, units and the
// observer are set up only the first time.
void TDRulerController::setupRulers()
{
    TDRulerView *h = horizontalRuler();
    TDRulerView *v = verticalRuler();
    if (!h || !v)
        return;
    // While rulersBorrowed() holds, the horizontal ruler keeps its other client; cleanRulers takes
    // it back.
    if (!rulersBorrowed())
        h->setClientView(this);
    v->setClientView(this);
    if (m_rulersSetUp)
        return;
    m_rulersSetUp = true;
    updateRulers();
    updateUnits();
    NotificationCenter::defaultCenter().addObserver(this, RulerUnitsDidChange, nullptr,
                                                    [this](const Notification &) { updateUnits(); });
}

void TDRulerController::updateUnits()
{
    // The stored integer code is mapped to one unit, which both rulers take.
    const TDRulerUnit unit =
        TDRulerUnit::unitForMeasurementCode(UserDefaults::standard().integer(QStringLiteral("measurementUnits")));
    for (TDRulerView *ruler : {horizontalRuler(), verticalRuler()})
        if (ruler)
            ruler->setMeasurementUnits(unit);
}

void TDRulerController::updateRulers()
{
    const float z = m_view.zoom();
    // The frame's top left corner is the bounds origin.
    const Point origin = m_view.documentPointFromWidget(QPointF(0, 0));
    if (TDRulerView *h = horizontalRuler()) {
        h->setOriginOffset(-origin.x);
        // Scale is zoom times the axis DPI; for example, zoom 2 with a DPI factor of 1.5 gives 3.
        h->setPixelsPerPoint(double(z) * m_view.horizontalDPI());
        h->update();
    }
    if (TDRulerView *v = verticalRuler()) {
        v->setOriginOffset(-origin.y);
        v->setPixelsPerPoint(double(z) * m_view.verticalDPI());
        v->update();
    }
}

bool TDRulerController::rulersVisible() const
{
    if (const ScalingScrollView *scroll = m_view.scrollView())
        return scroll->rulersVisible();
    // Without a scroll view this falls back to the document's setting, and with no document it is
    // false.
    return m_view.tdDocument() && m_view.tdDocument()->shouldShowRulers();
}

void TDRulerController::setRulersVisible(bool visible)
{
    ScalingScrollView *scroll = m_view.scrollView();
    if (!scroll)
        return;
    // The echo line is taken off before the rulers hide, and a new one is started at the pointer's
    // current position once they show.
    if (!visible)
        stopEchoingMouseRulers();
    scroll->setRulersVisible(visible);
    if (visible)
        beginEchoingMouseRulers(m_view.documentPointFromWidget(m_view.mapFromGlobal(QCursor::pos())));
    // A gesture over several presses follows the pointer whatever the
    // rulers do.
    m_view.updateMouseTracking();
    // Showing or hiding rulers changes the room around the view, so its size and the ruler scale
    // are recomputed before the repaint.
    m_view.calculateSize();
    updateRulers();
    m_view.setNeedsDisplay();
}

// --- Echo -----------------------------------------------------------------------------------------

void TDRulerController::beginEchoingMouseRulers(Point point)
{
    // Non-finite points are ignored, so no line is placed at NaN or infinity.
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
        return;
    // moveRulerline takes the old location to erase and the new one to draw, and an empty side
    // means none. Any echo still on is erased first, so that it is not left behind.
    if (m_rulerLinePoint)
        stopEchoingMouseRulers();
    if (TDRulerView *h = horizontalRuler())
        h->moveRulerline(std::nullopt, point.x);
    if (TDRulerView *v = verticalRuler())
        v->moveRulerline(std::nullopt, point.y);
    m_rulerLinePoint = point;
}

void TDRulerController::continueEchoingMouseRulers(Point point)
{
    // Starts an echo when none is on. Otherwise each ruler's line moves only when its own
    // coordinate changed, so a purely vertical move leaves the horizontal ruler alone.
    if (!m_rulerLinePoint) {
        beginEchoingMouseRulers(point);
        return;
    }
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
        return;
    if (TDRulerView *h = horizontalRuler(); h && point.x != m_rulerLinePoint->x)
        h->moveRulerline(m_rulerLinePoint->x, point.x);
    if (TDRulerView *v = verticalRuler(); v && point.y != m_rulerLinePoint->y)
        v->moveRulerline(m_rulerLinePoint->y, point.y);
    m_rulerLinePoint = point;
}

void TDRulerController::stopEchoingMouseRulers()
{
    // Does nothing when no echo is on; otherwise it erases both lines at the remembered point.
    if (!m_rulerLinePoint)
        return;
    if (TDRulerView *h = horizontalRuler())
        h->moveRulerline(m_rulerLinePoint->x, std::nullopt);
    if (TDRulerView *v = verticalRuler())
        v->moveRulerline(m_rulerLinePoint->y, std::nullopt);
    m_rulerLinePoint.reset();
}

void TDRulerController::beginEchoingMoveToRulers(const Rect &rect)
{
    if (m_rulerLineRect)
        stopEchoingMoveToRulers();
    // The all-zero Rect marks that nothing is drawn yet, so the following call only draws.
    m_rulerLineRect = Rect();
    continueEchoingMoveToRulers(rect);
}

void TDRulerController::continueEchoingMoveToRulers(const Rect &rect)
{
    // A rect with any non-finite edge leaves both the lines and the stored rect unchanged.
    if (!std::isfinite(rect.minX()) || !std::isfinite(rect.minY()) || !std::isfinite(rect.maxX()) ||
        !std::isfinite(rect.maxY()))
        return;
    const std::optional<Rect> old = m_rulerLineRect;
    // Each ruler gets three lines, at the min, mid and max edges; for example, a rect at x 10 with
    // width 20 gives lines at 10, 20 and 30.
    const auto move = [](TDRulerView *ruler, const std::optional<std::array<float, 3>> &from,
                         const std::array<float, 3> &to) {
        if (!ruler)
            return;
        for (size_t i = 0; i < 3; ++i)
            ruler->moveRulerline(from ? std::optional<float>((*from)[i]) : std::nullopt, to[i]);
    };
    const auto xs = [](const Rect &r) { return std::array<float, 3>{r.minX(), r.midX(), r.maxX()}; };
    const auto ys = [](const Rect &r) { return std::array<float, 3>{r.minY(), r.midY(), r.maxY()}; };
    // A stored all-zero rect is the marker from beginEchoingMoveToRulers: there is nothing to
    // erase, only new lines to draw.
    const bool had = old && !(old->width() == 0 && old->height() == 0 && old->minX() == 0 && old->minY() == 0);
    move(horizontalRuler(), had ? std::optional(xs(*old)) : std::nullopt, xs(rect));
    move(verticalRuler(), had ? std::optional(ys(*old)) : std::nullopt, ys(rect));
    m_rulerLineRect = rect;
}

void TDRulerController::stopEchoingMoveToRulers()
{
    if (!m_rulerLineRect)
        return;
    // Erases the three lines on each ruler at the last rect's edges and centre, and clears the
    // stored rect.
    const Rect old = *m_rulerLineRect;
    m_rulerLineRect.reset();
    if (TDRulerView *h = horizontalRuler())
        for (const float x : {old.minX(), old.midX(), old.maxX()})
            h->moveRulerline(x, std::nullopt);
    if (TDRulerView *v = verticalRuler())
        for (const float y : {old.minY(), old.midY(), old.maxY()})
            v->moveRulerline(y, std::nullopt);
}

// --- Guides as data -----------------------------------------------------------------------------------

std::vector<TDRulerMarkerPtr> TDRulerController::guidesOf(const TDRulerView *ruler) const
{
    if (!ruler)
        return {};
    // While the horizontal ruler is borrowed, its guides live in m_keptGuides and not on the
    // ruler, so they are answered from that list.
    if (ruler == horizontalRuler() && m_keptGuides)
        return *m_keptGuides;
    std::vector<TDRulerMarkerPtr> guides;
    for (const TDRulerMarkerPtr &marker : ruler->markers())
        if (marker->isGuide())
            guides.push_back(marker);
    return guides;
}

std::vector<float> TDRulerController::hMarkers() const
{
    // With a horizontal ruler the locations come from its guides; without one they come from the
    // document's stored markers, or are empty with no document.
    if (const TDRulerView *h = horizontalRuler())
        return locationsOf(guidesOf(h));
    return m_view.tdDocument() ? m_view.tdDocument()->horizontalMarkers() : std::vector<float>();
}

std::vector<float> TDRulerController::vMarkers() const
{
    if (const TDRulerView *v = verticalRuler())
        return locationsOf(guidesOf(v));
    return m_view.tdDocument() ? m_view.tdDocument()->verticalMarkers() : std::vector<float>();
}

void TDRulerController::addMarkers(const std::vector<float> &locations, bool horizontal)
{
    TDRulerView *ruler = horizontal ? horizontalRuler() : verticalRuler();
    if (!ruler)
        return;
    // Non-finite locations are dropped, and each remaining one becomes a new guide marker.
    for (const float location : locations)
        if (std::isfinite(location))
            insertGuide(*ruler, TDRulerMarker::guide(location));
}

void TDRulerController::replaceGuides(const std::vector<float> &horizontal, const std::vector<float> &vertical)
{
    // Takes every guide off both rulers and then adds the given ones. No undo is registered,
    // because takeGuide and insertGuide register none.
    for (TDRulerView *ruler : {horizontalRuler(), verticalRuler()})
        if (ruler)
            for (const TDRulerMarkerPtr &guide : guidesOf(ruler))
                takeGuide(*ruler, guide);
    addMarkers(horizontal, true);
    addMarkers(vertical, false);
}

void TDRulerController::insertGuide(TDRulerView &ruler, const TDRulerMarkerPtr &marker)
{
    if (!marker)
        return;
    // Guides are always removable. A guide for the borrowed horizontal ruler goes into the kept
    // list, where the same object is not added twice; any other goes onto its ruler.
    marker->setRemovable(true);
    if (&ruler == horizontalRuler() && m_keptGuides) {
        if (!contains(*m_keptGuides, marker))
            m_keptGuides->push_back(marker);
    } else {
        ruler.addMarker(marker);
    }
    invalidateGuide(&ruler == horizontalRuler(), marker->markerLocation());
}

void TDRulerController::takeGuide(TDRulerView &ruler, const TDRulerMarkerPtr &marker)
{
    if (!marker)
        return;
    // Mirrors insertGuide: the guide is taken from the kept list while the horizontal ruler is
    // borrowed, and from the ruler otherwise.
    if (&ruler == horizontalRuler() && m_keptGuides)
        std::erase(*m_keptGuides, marker);
    else
        ruler.removeMarker(marker);
    invalidateGuide(&ruler == horizontalRuler(), marker->markerLocation());
}

// Repaints a strip reach document units either side of the guide, across the whole visible area.
// For example, location 100 at zoom 2 repaints x 99 to 101; a non-finite location repaints
// nothing.
void TDRulerController::invalidateGuide(bool horizontalRuler, float location)
{
    if (!std::isfinite(location))
        return;
    const Rect visible = m_view.visibleRect();
    const float reach = 2 / m_view.zoom();
    if (horizontalRuler)
        m_view.setNeedsDisplayInRect(Rect(location - reach, visible.minY(), 2 * reach, visible.height()));
    else
        m_view.setNeedsDisplayInRect(Rect(visible.minX(), location - reach, visible.width(), 2 * reach));
}

void TDRulerController::drawGuides(GraphicsContext &context) const
{
    if (!m_showGuides)
        return;
    const TDRulerView *h = horizontalRuler();
    const TDRulerView *v = verticalRuler();
    std::vector<float> xs = hMarkers();
    std::vector<float> ys = vMarkers();
    // A guide being dragged out of a ruler shows before it is added; one
    // being dragged off its ruler no longer shows.
    for (const TDRulerView *ruler : {h, v}) {
        if (!ruler || !ruler->trackedMarker() || !ruler->trackedMarker()->isGuide())
            continue;
        std::vector<float> &list = ruler == h ? xs : ys;
        const TDRulerMarker &tracked = *ruler->trackedMarker();
        // A guide dragged off its ruler drops the first listed guide at the tracked location.
        if (ruler->trackedMarkerIsOff()) {
            const auto it = std::find(list.begin(), list.end(), tracked.markerLocation());
            if (it != list.end())
                list.erase(it);
        } else if (!contains(ruler->markers(), ruler->trackedMarker())) {
            list.push_back(tracked.markerLocation());
        }
    }
    if (xs.empty() && ys.empty())
        return;
    const Rect visible = m_view.visibleRect();
    // Each line on the centre of the device pixel it falls in, so that it
    // is one crisp pixel wide at every zoom.
    const AffineTransform ctm = context.ctm();
    // Maps the value to device space, snaps it to a pixel centre and maps it back. For example,
    // scale 2, offset 0 and value 10.3 give device 20.6, floor 20 plus 0.5 gives 20.5, and back
    // gives 10.25. A near-zero scale leaves the value as it is.
    const auto onPixel = [](float value, float scale, float offset) {
        if (!(std::abs(scale) > 1e-6f))
            return value;
        const double device = double(scale) * value + offset;
        return float((std::floor(device) + 0.5 - offset) / scale);
    };
    PathBase lines;
    for (const float x : xs)
        if (std::isfinite(x) && x >= visible.minX() - 1 && x <= visible.maxX() + 1) {
            const float at = onPixel(x, ctm.m11, ctm.tX);
            lines.moveTo(Point(at, visible.minY()));
            lines.lineTo(Point(at, visible.maxY()));
        }
    for (const float y : ys)
        if (std::isfinite(y) && y >= visible.minY() - 1 && y <= visible.maxY() + 1) {
            const float at = onPixel(y, ctm.m22, ctm.tY);
            lines.moveTo(Point(visible.minX(), at));
            lines.lineTo(Point(visible.maxX(), at));
        }
    if (lines.isEmpty())
        return;
    // Save and restore keep the colour and line style from reaching later drawing; the line style
    // has width 0.
    context.save();
    context.setStrokeColor(Color::calibratedRGB(1, 0, 1));
    LineStyle hairline;
    hairline.width = 0;
    context.setLineStyle(hairline);
    context.strokePath(lines, GraphicsContext::LineSource::Context);
    context.restore();
}

// --- Guide edits and undo -------------------------------------------------------------------------------

void TDRulerController::registerGuideUndo(const QString &operation, std::function<void(TDRulerController &)> undo,
                                      const QString &actionName)
{
    // With no document or undo manager, nothing is recorded.
    TDUndoManager *manager = m_view.tdDocument() ? m_view.tdDocument()->undoManager() : nullptr;
    if (!manager)
        return;
    // The guard makes the undo do nothing once this controller is gone.
    QPointer<TDRulerController> guard(this);
    // A guide edit is one step of its own, whatever event brought it, and
    // a change of the document.
    manager->beginUndoGrouping();
    manager->registerUndoWithTarget(m_identity, operation, [guard, undo = std::move(undo)] {
        if (guard)
            undo(*guard);
    });
    // The action name is looked up in the UndoStrings table.
    manager->setActionName(StringTable::lookup(QStringLiteral("UndoStrings"), actionName));
    manager->endUndoGrouping();
}

void TDRulerController::rulerViewHandleMouseDown(TDRulerView &ruler, QMouseEvent *event)
{
    // The new guide is not removable while it is dragged out: wherever it
    // is let go, it is added there.
    auto marker = std::make_shared<TDRulerMarker>(0.0f, TDRulerMarker::guideTag);
    // Every press on a ruler starts a new guide marker at location 0, and the ruler tracks it from
    // this event.
    ruler.trackMarker(marker, event);
}

void TDRulerController::rulerViewDidAddMarker(TDRulerView &ruler, const TDRulerMarkerPtr &marker)
{
    marker->setRemovable(true);
    const bool horizontal = &ruler == horizontalRuler();
    // A guide's undo takes it off again and reports the removal; that report registers the redo
    // while the undo runs. Adding a guide also turns guides on.
    if (marker->isGuide()) {
        QPointer<TDRulerView> rulerGuard(&ruler);
        registerGuideUndo(
            QStringLiteral("removeMarker"),
            [rulerGuard, marker](TDRulerController &view) {
                if (!rulerGuard)
                    return;
                view.takeGuide(*rulerGuard, marker);
                view.rulerViewDidRemoveMarker(*rulerGuard, marker);
            },
            QStringLiteral("Add Marker"));
        m_showGuides = true;
        fixGuidesMenu();
        m_view.setNeedsDisplay();
        return;
    }
    // Markers that are not guides only repaint their strip.
    invalidateGuide(horizontal, marker->markerLocation());
}

void TDRulerController::rulerViewMarkerTracked(TDRulerView &ruler, const TDRulerMarker &marker, float previousLocation)
{
    // Called while a guide is dragged: it repaints the strip the guide left and the one it
    // entered.
    if (!marker.isGuide())
        return;
    const bool horizontal = &ruler == horizontalRuler();
    invalidateGuide(horizontal, previousLocation);
    invalidateGuide(horizontal, marker.markerLocation());
}

void TDRulerController::rulerViewDidMoveMarker(TDRulerView &ruler, const TDRulerMarkerPtr &marker, float fromLocation)
{
    const bool horizontal = &ruler == horizontalRuler();
    if (marker->isGuide()) {
        const float to = marker->markerLocation();
        // The undo puts the old location back and calls this method again with from and to
        // swapped, which registers the redo.
        registerGuideUndo(
            QStringLiteral("setMarkerLocation"),
            [marker, fromLocation, to, horizontal](TDRulerController &view) {
                marker->setMarkerLocation(fromLocation);
                view.invalidateGuide(horizontal, to);
                view.invalidateGuide(horizontal, fromLocation);
                TDRulerView *r = horizontal ? view.horizontalRuler() : view.verticalRuler();
                if (r) {
                    r->update();
                    view.rulerViewDidMoveMarker(*r, marker, to);
                }
            },
            QStringLiteral("Move Marker"));
        if (!m_showGuides) {
            m_showGuides = true;
            m_view.setNeedsDisplay();
        }
        fixGuidesMenu();
    }
    invalidateGuide(horizontal, fromLocation);
    invalidateGuide(horizontal, marker->markerLocation());
}

void TDRulerController::rulerViewDidRemoveMarker(TDRulerView &ruler, const TDRulerMarkerPtr &marker)
{
    if (marker->isGuide()) {
        QPointer<TDRulerView> rulerGuard(&ruler);
        // The undo inserts the same marker object again and reports the addition, which registers
        // the redo.
        registerGuideUndo(
            QStringLiteral("addMarker"),
            [rulerGuard, marker](TDRulerController &view) {
                if (!rulerGuard)
                    return;
                view.insertGuide(*rulerGuard, marker);
                view.rulerViewDidAddMarker(*rulerGuard, marker);
            },
            QStringLiteral("Remove Marker"));
    }
    invalidateGuide(&ruler == horizontalRuler(), marker->markerLocation());
}

void TDRulerController::clearGuides()
{
    std::vector<std::pair<QPointer<TDRulerView>, TDRulerMarkerPtr>> removed;
    for (TDRulerView *ruler : {horizontalRuler(), verticalRuler()}) {
        if (!ruler)
            continue;
        // Guides are taken from a copy, because takeGuide changes the ruler's marker list or the
        // kept list.
        const std::vector<TDRulerMarkerPtr> guides = guidesOf(ruler);
        // From the last to the first, so that undo puts them back in order.
        for (auto it = guides.rbegin(); it != guides.rend(); ++it) {
            takeGuide(*ruler, *it);
            // The ruler is held by a QPointer, so an undo after a ruler is gone skips that ruler's
            // guides.
            removed.emplace_back(ruler, *it);
        }
    }
    // When there are no guides, no undo step is registered.
    if (removed.empty())
        return;
    registerGuideUndo(
        QStringLiteral("clearGuides"),
        [removed](TDRulerController &view) {
            // Removal ran last to first for each ruler, so walking the removed list backwards
            // inserts each ruler's guides first to last.
            for (auto it = removed.rbegin(); it != removed.rend(); ++it)
                if (it->first)
                    view.insertGuide(*it->first, it->second);
            // Redo clears them again.
            view.registerGuideUndo(
                QStringLiteral("clearGuides"), [](TDRulerController &again) { again.clearGuides(); },
                QStringLiteral("Clear Guides"));
        },
        QStringLiteral("Clear Guides"));
    m_view.setNeedsDisplay();
}

void TDRulerController::toggleGuides()
{
    m_showGuides = !m_showGuides;
    fixGuidesMenu();
    // Repaints only when there is a guide to show or hide; the menu text changes either way.
    if (!hMarkers().empty() || !vMarkers().empty())
        m_view.setNeedsDisplay();
}

void TDRulerController::setGuidesMenuItem(QAction *item)
{
    m_guidesMenuItem = item;
    fixGuidesMenu();
}

void TDRulerController::fixGuidesMenu()
{
    if (!m_guidesMenuItem)
        return;
    // The title comes from ToolbarStrings and names what the next toggle does.
    m_guidesMenuItem->setText(StringTable::lookup(QStringLiteral("ToolbarStrings"),
                                                  m_showGuides ? QStringLiteral("Hide Guides")
                                                               : QStringLiteral("Show Guides")));
}

// --- Borrowing by the text editor --------------------------------------------------------------------

void TDRulerController::saveRulers()
{
    TDRulerView *h = horizontalRuler();
    // Keeps a snapshot of the horizontal guides once. A second call while a snapshot is kept
    // leaves the first one in place.
    if (!h || m_keptGuides)
        return;
    m_keptGuides = guidesOf(h);
}

void TDRulerController::cleanRulers()
{
    TDRulerView *h = horizontalRuler();
    if (!h || !m_keptGuides)
        return;
    std::vector<TDRulerMarkerPtr> guides = std::move(*m_keptGuides);
    // The kept list is emptied before the ruler is restored, so guide lookups on the horizontal
    // ruler go to the ruler itself again.
    m_keptGuides.reset();
    h->setClientView(this);
    h->setAccessoryView(nullptr);
    h->setReservedThicknessForAccessoryView(0);
    // Whatever the editor left on the ruler goes; the guides come back.
    h->setMarkers(std::move(guides));
    if (TDRulerView *v = verticalRuler())
        v->setClientView(this);
    m_view.setNeedsDisplay();
}

} // namespace scrivane
