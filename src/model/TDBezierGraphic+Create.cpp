/*
 * Creates bezier graphics interactively. A press near an open end of a selected path extends that
 * path; any other press tracks a new graphic by dragging or by polygon clicks. createWithEvent
 * finds the end with pathEndNear and hands tracking to the view. Its callback either grafts the
 * stroke onto the target through extendedPath or keeps the new graphic. Freehand strokes run
 * beginStroke, then showStroke while the stroke grows, then finishStroke, which switches the
 * manipulating and create flags back off. The polygon tool keeps a Construction set through
 * setConstruction, which the handle-drawing and node-listing methods read together with the cached
 * preview path.
 */
#include "model/TDBezierGraphic.h"

#include "model/TDBezierPath.h"
#include "model/TDFreehandStroke.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDStrokeStyle.h"
#include "platform/GraphicsContext.h"

namespace scrivane {

namespace {

Point offsetHalf(Point p, float by)
{
    // Both coordinates move by the same amount, so a press at (10,20) shifted by 0.5 becomes
    // (10.5,20.5).
    return Point(p.x + by, p.y + by);
}

float squaredDistance(Point a, Point b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    // Squared, so no square root is taken; (0,0) to (3,4) gives 25, and callers compare it with
    // squared thresholds.
    return dx * dx + dy * dy;
}

// The last node of a path: a curve's end, else the element's point.
Point lastNode(const PathBase &path)
{
    // The path must not be empty; both callers check isEmpty first.
    const PathBase::Element &last = path.elements().back();
    return last.type == PathElementType::CurveTo ? last.points[2] : last.points[0];
}

} // namespace

std::optional<TDBezierGraphic::PathEnd> TDBezierGraphic::pathEndNear(const TDGraphicArray &graphics, Point point,
                                                                     float zoom)
{
    // This value is compared with squared distances, so at a usable zoom of 1 a press counts when
    // it lies within 5 units of an end, and within about 3.5 units at zoom 2.
    const float capture = 25 / usableZoom(zoom);
    for (const TDGraphicPtr &graphic : graphics) {
        // Graphics that are not bezier graphics cast to null and are skipped.
        auto bezier = std::dynamic_pointer_cast<TDBezierGraphic>(graphic);
        const std::shared_ptr<TDBezierPath> path = bezier ? bezier->bezierPath() : nullptr;
        // A closed path has no end to go on from.
        if (!path || path->isEmpty() || path->elements().back().type == PathElementType::ClosePath)
            continue;
        // The start is tested before the end, and graphics are tested in selection order, so the
        // first match wins when several ends are in reach.
        const Point first = path->elements().front().points[0];
        if (squaredDistance(point, first) < capture)
            return PathEnd{bezier, true, first};
        const Point last = lastNode(*path);
        if (squaredDistance(point, last) < capture)
            return PathEnd{bezier, false, last};
    }
    return std::nullopt;
}

TDBezierPath TDBezierGraphic::extendedPath(const PathEnd &end, const TDBezierPath &stroke)
{
    // The target had a non-empty path when pathEndNear found it.
    const TDBezierPath &target = *end.graphic->bezierPath();
    if (end.atStart) {
        // The stroke walked backwards ends where the target starts.
        TDBezierPath joined = stroke.bezierPathByReversingPath();
        // The target is appended from element 1, which drops its opening move, so its first
        // segment continues from the reversed stroke's last node.
        joined.appendBezierPath(target, 1, target.elementCount());
        return joined;
    }
    TDBezierPath joined(target);
    // The stroke's own move is dropped, so the stroke continues from the target's last node.
    joined.appendBezierPath(stroke, 1, stroke.elementCount());
    return joined;
}

void TDBezierGraphic::createWithEvent(const TDEvent &event, TDGraphicViewInterface *view, CreationMode mode,
                                      CreationCompletion completion)
{
    // If the graphic is not held by a shared pointer, this lock yields null and creation fails at
    // once.
    const auto self = std::dynamic_pointer_cast<TDBezierGraphic>(weak_from_this().lock());
    if (!view || !self) {
        if (completion)
            completion(false);
        return;
    }
    // The window location is shifted by half a unit before conversion into view coordinates.
    const Point pressed = view->convertPointFromWindow(offsetHalf(event.locationInWindow, 0.5f));
    std::optional<PathEnd> target;
    // Option draws a new path even from the end of a selected one.
    if (!(event.modifierFlags & TDEvent::Alternate))
        target = pathEndNear(view->selectedGraphics(), pressed, view->zoom());
    // When extending, tracking starts at the path's end node rather than at the raw press.
    const std::optional<Point> start = target ? std::optional<Point>(target->point) : std::nullopt;
    const std::weak_ptr<TDBezierGraphic> weak = self;
    // Every mode other than Drag is tracked as Polygon.
    view->trackPath(self, mode == CreationMode::Drag ? CreationMode::Drag : CreationMode::Polygon, event, start,
                    [weak, target, completion](TDGraphicViewInterface::TrackingResult result) {
                        // The callback holds only a weak pointer, so tracking does not keep the
                        // new graphic alive; if it is gone, creation fails.
                        const auto graphic = weak.lock();
                        if (!graphic || !result.completed) {
                            if (completion)
                                completion(false);
                            return;
                        }
                        if (target) {
                            // The stroke goes on the selected path (one step of
                            // its own); this graphic is dropped.
                            const std::shared_ptr<TDBezierPath> stroke = graphic->bezierPath();
                            target->graphic->setBezierPath(
                                std::make_shared<TDBezierPath>(extendedPath(*target, *stroke)));
                            // Completion reports false even after a successful extension, because
                            // the new graphic itself is not kept.
                            if (completion)
                                completion(false);
                            return;
                        }
                        // The fill transformation is set from the bounds the graphic has once
                        // tracking is done.
                        graphic->setFillTransformation(transformForBounds(graphic->bounds()));
                        if (completion)
                            completion(true);
                    });
}

// --- Freehand strokes ----------------------------------------------------------------------------

void TDBezierGraphic::beginStroke(bool tablet)
{
    setManipulating(true);
    create(true);
    setInitialTransformation(AffineTransform());
    if (tablet) {
        // The pressure is the pen's from now on.
        strokeStyle()->pressure().setUsesPressure(true);
        // Tablet strokes start with an empty pressure array, which the stroke's pressure curve
        // later fills.
        strokeStyle()->pressure().setPressureArrayQuiet({});
    }
}

void TDBezierGraphic::showStroke(const TDFreehandStroke &stroke)
{
    // The live path is drawn as it grows: no copy, no bounds over the
    // whole path at every point.
    m_bezierPath = stroke.path();
    setCachedBezierPath(stroke.path());
    setBounds(stroke.bounds());
}

bool TDBezierGraphic::finishStroke(const TDFreehandStroke &stroke, bool smoothNodes)
{
    if (stroke.tablet())
        strokeStyle()->pressure().setSimplifyPressureArray(stroke.pressureCurve());
    // This copy separates the graphic from the stroke's path before smoothing changes it.
    m_bezierPath = std::make_shared<TDBezierPath>(*stroke.path());
    m_bezierPath->setWindingRule(WindingRule::EvenOdd);
    // A path with fewer than two elements, such as a lone move, draws nothing; the flags and
    // bounds are still reset below.
    const bool drawn = m_bezierPath->elementCount() >= 2;
    if (drawn) {
        // The threshold is divided by zoom: 3 at zoom 1 and 1.5 at zoom 2.
        smoothWithThreshold(3 / stroke.zoom());
        if (smoothNodes) {
            const int count = m_bezierPath->elementCount();
            // Only joints whose elements on both sides are curves are smoothed.
            for (int i = 1; i < count; ++i)
                if (m_bezierPath->elementAtIndex(i - 1) == PathElementType::CurveTo &&
                    m_bezierPath->elementAtIndex(i) == PathElementType::CurveTo)
                    m_bezierPath->smoothJoint(i);
        }
    }
    setManipulating(false);
    create(false);
    recalculatePath();
    setBounds(m_bezierPath->bounds());
    return drawn;
}

// --- The polygon tool ----------------------------------------------------------------------------

void TDBezierGraphic::setConstruction(std::optional<Construction> construction)
{
    m_construction = construction;
    // The create flag is on exactly while a construction is set.
    create(construction.has_value());
}

void TDBezierGraphic::setPreviewPath(std::shared_ptr<TDBezierPath> preview)
{
    setCachedBezierPath(std::move(preview));
}

void TDBezierGraphic::drawStartAndEndHandles(TDGraphicViewInterface *view) const
{
    if (!view || !m_bezierPath || m_bezierPath->isEmpty())
        return;
    const TDBezierPath &path = *m_bezierPath;
    view->drawHandleAtPoint(path.elements().front().points[0], HandleType::LineNode);
    // A closed path has no separate end, so only the start handle is drawn.
    if (path.elements().back().type == PathElementType::ClosePath)
        return;
    view->drawHandleAtPoint(lastNode(path), HandleType::LineNode);
}

void TDBezierGraphic::drawExtraHandles(TDGraphicViewInterface *view, GraphicsContext &context) const
{
    if (!view || !m_construction || !m_bezierPath || m_bezierPath->isEmpty())
        return;
    const Construction &c = *m_construction;
    const TDBezierPath &path = *m_bezierPath;
    const Point first = path.elements().front().points[0];
    PathBase lines;
    std::vector<Point> handles;
    const bool secondIsCurve = path.elementCount() > 1 && path.elementAtIndex(1) == PathElementType::CurveTo;
    if (c.firstPressDragged || secondIsCurve) {
        // The first node's outgoing handle, and while it was dragged out its
        // mirror on the other side.
        const Point out = secondIsCurve ? path.elements()[1].points[0] : c.pointer;
        handles.push_back(out);
        Point from = first;
        if (c.firstPressDragged) {
            // The handle is reflected through the first node: first (10,10) with out (14,12) gives
            // (6,8).
            from = Point(2 * first.x - out.x, 2 * first.y - out.y);
            handles.push_back(from);
        }
        lines.moveTo(from);
        lines.lineTo(out);
    }
    const std::shared_ptr<TDBezierPath> preview = m_cachedBezierPath;
    // The preview's last curve gets a line from its end to its incoming control point.
    if (preview && !preview->isEmpty() && preview->elements().back().type == PathElementType::CurveTo) {
        const PathBase::Element &last = preview->elements().back();
        lines.moveTo(last.points[2]);
        lines.lineTo(last.points[1]);
        handles.push_back(last.points[1]);
        // While a curve is being dragged, the handle it would get is shown as well.
        if (c.curveDrag) {
            lines.moveTo(last.points[2]);
            lines.lineTo(c.pendingHandle);
            handles.push_back(c.pendingHandle);
        }
    }
    if (!lines.isEmpty()) {
        // The style changes are wrapped in save and restore so they do not carry over to later
        // drawing.
        context.save();
        LineStyle thin;
        thin.width = 0;
        context.setLineStyle(thin);
        context.setStrokeColor(Color::gray());
        context.strokePath(lines, GraphicsContext::LineSource::Context);
        context.restore();
    }
    for (Point p : handles)
        view->drawHandleAtPoint(p, HandleType::CurveControl);
}

QList<int> TDBezierGraphic::constructionNodes() const
{
    // Every node of a path being built shows as selected; the first only
    // while a click there would close the path.
    QList<int> nodes;
    if (!m_construction || !m_bezierPath)
        return nodes;
    const int count = m_bezierPath->elementCount();
    nodes.reserve(count);
    // Node 0 is listed only while it is highlighted; every later index is always listed.
    if (m_construction->firstNodeHighlighted)
        nodes.append(0);
    for (int i = 1; i < count; ++i)
        nodes.append(i);
    return nodes;
}

} // namespace scrivane
