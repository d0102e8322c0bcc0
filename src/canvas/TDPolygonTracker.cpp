/*
 * Tracks the presses, drags, moves and keys that build a polygon path node by node on a
 * TDBezierGraphic. Each mouse up appends to the graphic's committed path. Each event then builds a
 * preview copy holding the pending segment to the pointer. publish passes the construction state
 * to the graphic and invalidates the old and new drawn areas. A drag during the first press gives
 * the first node an outgoing handle. finish clears the construction and tells the completion
 * whether a path that draws something was made.
 */
#include "canvas/TDPolygonTracker.h"

#include "canvas/TDCanvas.h"
#include "document/TDDocument.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"
#include "model/TDStatusText.h"
#include "model/TDStrokeStyle.h"

#include <Qt>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace scrivane {

namespace {

const QString placingText = QStringLiteral(
    "Click to create lines. Drag to create curves.  *S constrain  *D delete last segment  *R finish  *E cancel");
const QString closingText = QStringLiteral("Click to close polygon.  *A don't close");

float squaredDistance(Point a, Point b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

Point mirrored(Point p, Point about)
{
    return Point(2 * about.x - p.x, 2 * about.y - p.y);
}

// The point turned around `from` onto the nearest multiple of 15 degrees,
// at the same distance and on the same side (above or below) of it.
Point constrained(Point p, Point from)
{
    const double dx = double(p.x) - from.x;
    const double dy = double(p.y) - from.y;
    const double length = std::hypot(dx, dy);
    // A zero or non-finite length has no direction, so the point is returned unchanged.
    if (!(length > 0) || !std::isfinite(length))
        return p;
    const double degree = std::numbers::pi / 180;
    // acos gives an angle between 0 and pi from the positive x axis whatever the sign of dy. The
    // side is put back from dy further down.
    double angle = std::acos(std::clamp(dx / length, -1.0, 1.0));
    // Adding half a step and truncating rounds to the nearest 15 degrees. For dx = 10, dy = -2 the
    // angle is about 11.3 degrees, 18.8 after the shift, and truncates to 15. The point then lands
    // 15 degrees toward negative y, at the original length.
    angle += angle > 0 ? 7.5 * degree : -7.5 * degree;
    angle = std::trunc(angle / (15 * degree)) * 15 * degree;
    const double side = dy < 0 ? -1 : 1;
    return Point(float(from.x + length * std::cos(angle)), float(from.y + side * length * std::sin(angle)));
}

Point endOf(const PathBase::Element &e)
{
    // A curve element stores its two controls first and its end point last. The other elements
    // store the end point first.
    return e.type == PathElementType::CurveTo ? e.points[2] : e.points[0];
}

} // namespace

TDPolygonTracker::TDPolygonTracker(TDCanvas &canvas, std::shared_ptr<TDBezierGraphic> graphic,
                                   const TDEvent &event, std::optional<Point> start,
                                   TDGraphicViewInterface::TrackingCompletion completion)
    : TDTracker(canvas), m_graphic(std::move(graphic)), m_completion(std::move(completion)), m_zoom(canvas.zoom())
{
    m_graphic->strokeStyle()->setStyle(TDStrokeLine);
    // With no given start, the press location is converted to document space and snapped to the
    // grid.
    m_first = start ? *start
                    : canvas.snapToGrid(canvas.convertPointFromWindow(
                          Point(event.locationInWindow.x + 0.5f, event.locationInWindow.y + 0.5f)));
    auto path = std::make_shared<TDBezierPath>();
    path->setWindingRule(WindingRule::EvenOdd);
    path->moveTo(m_first);
    m_graphic->setInitialTransformation(AffineTransform());
    m_graphic->setBezierPath(path);
    // Every point starts on the first node, so the first preview and handles are drawn there.
    m_rawPointer = m_pointer = m_node = m_nextControl = m_pendingHandle = m_incoming = m_first;
    m_pressing = true;
    TDStatusText::show(canvas.tdDocument(), placingText, {});
    // The preview is a copy with a zero-length line to the first node. The committed path stays a
    // lone move until the first segment is added.
    auto preview = std::make_shared<TDBezierPath>(*path);
    preview->lineTo(m_first);
    showPreview(preview);
}

Point TDPolygonTracker::lastNode() const
{
    const std::shared_ptr<TDBezierPath> path = m_graphic->bezierPath();
    // Before the path has any elements, the first node stands in.
    return path && !path->isEmpty() ? endOf(path->elements().back()) : m_first;
}

Point TDPolygonTracker::firstControl() const
{
    return m_lastSegmentCurve ? m_nextControl : lastNode();
}

Point TDPolygonTracker::pointerOf(const TDEvent &event)
{
    TDCanvas &v = canvas();
    // Modifier and key events carry no new position, so the last pointer is reused and only the
    // Shift and Alt handling changes.
    if (event.type != TDEvent::Type::FlagsChanged && event.type != TDEvent::Type::KeyDown &&
        event.type != TDEvent::Type::KeyUp)
        m_rawPointer =
            v.convertPointFromWindow(Point(event.locationInWindow.x + 0.5f, event.locationInWindow.y + 0.5f));
    Point p = m_rawPointer;
    // During a curve drag Shift turns the handle around the node being placed. Otherwise it turns
    // the segment around the last node.
    if (event.modifierFlags & TDEvent::Shift)
        p = constrained(p, m_curveDrag ? m_node : lastNode());
    // Closing needs at least one segment after the move. The squared distance is compared with 25
    // divided by zoom: within 5 units at zoom 1, within 2.5 at zoom 4. The test uses the unsnapped
    // point.
    const bool highlighted = !(event.modifierFlags & TDEvent::Alternate) &&
                             m_graphic->bezierPath()->elementCount() > 1 &&
                             squaredDistance(p, m_first) < 25 / m_zoom;
    // The status text is replaced only when the highlight flips, not on every move.
    if (highlighted != m_firstHighlighted) {
        m_firstHighlighted = highlighted;
        TDStatusText::show(v.tdDocument(), highlighted ? closingText : placingText, {});
    }
    return v.snapToGrid(p);
}

void TDPolygonTracker::showPreview(std::shared_ptr<TDBezierPath> preview)
{
    m_graphic->setPreviewPath(preview);
    m_graphic->setBounds(preview->bounds());
    publish();
}

void TDPolygonTracker::publish()
{
    TDBezierGraphic::Construction c;
    c.firstPressDragged = m_firstPressDragged;
    c.pointer = m_pointer;
    c.curveDrag = m_curveDrag;
    c.pendingHandle = m_pendingHandle;
    c.firstNodeHighlighted = m_firstHighlighted;
    m_graphic->setConstruction(c);
    // While dragging, the graphic shows the handle being pulled. Otherwise it shows the handle
    // left by the last smooth node.
    m_graphic->setNextControlPoint(m_curveDrag ? m_pendingHandle : m_nextControl);

    // What is drawn now: the preview with its handles, the mirrored first
    // handle and the pending one.
    TDCanvas &v = canvas();
    const std::shared_ptr<TDBezierPath> preview = m_graphic->cachedBezierPath();
    Rect shown = preview ? preview->controlPointBounds() : Rect();
    // The point mirrored through the first node covers the opposite handle drawn during a first
    // press-drag.
    for (Point p : {m_pointer, mirrored(m_pointer, m_first), m_pendingHandle, m_nextControl})
        shown = shown.united(Rect(p, Size(0, 0)));
    const float grow = m_graphic->strokeStyle()->strokeWidth();
    // Grown by the stroke width and the edit handles so that thick strokes and handles are not
    // clipped.
    shown = v.insetRectForEditHandles(shown.insetBy(-grow, -grow));
    // The old and new areas are invalidated together, so nothing drawn last time is left behind.
    v.setNeedsDisplayInRect(MyUnionRect(m_shown, shown));
    m_shown = shown;
}

void TDPolygonTracker::showPendingSegment()
{
    auto preview = std::make_shared<TDBezierPath>(*m_graphic->bezierPath());
    if (m_lastSegmentCurve)
        preview->curveTo(m_pointer, m_nextControl, m_pointer);
    else
        preview->lineTo(m_pointer);
    showPreview(preview);
}

bool TDPolygonTracker::mouseDown(const TDEvent &event)
{
    // The second press of a double click ends the path with the node of
    // the first.
    if (event.clickCount > 1)
        return true;
    // A press places the node under the pointer with both handles still on it.
    m_pointer = m_node = m_incoming = m_pendingHandle = pointerOf(event);
    m_pressing = true;
    m_curveDrag = false;
    // A press on the highlighted first node closes the path at mouse up instead of adding a node.
    if (m_firstHighlighted)
        m_closeRequested = true;
    auto preview = std::make_shared<TDBezierPath>(*m_graphic->bezierPath());
    preview->lineTo(m_node);
    showPreview(preview);
    return false;
}

bool TDPolygonTracker::mouseDragged(const TDEvent &event)
{
    TDCanvas &v = canvas();
    v.autoscroll(event);
    if (m_phase == Phase::FirstPress) {
        // During the first press the pointer is neither constrained nor snapped. It is the first
        // node's outgoing handle.
        m_pointer = v.convertPointFromWindow(Point(event.locationInWindow.x + 0.5f, event.locationInWindow.y + 0.5f));
        m_nextControl = m_pointer;
        // Beyond 4 units at zoom 1 (16 squared), the press counts as a drag, and the first segment
        // will leave along this handle.
        if (squaredDistance(m_first, m_pointer) > 16 / m_zoom) {
            m_firstPressDragged = true;
            m_lastSegmentCurve = true;
        }
        auto preview = std::make_shared<TDBezierPath>(*m_graphic->bezierPath());
        preview->lineTo(m_first);
        showPreview(preview);
        return false;
    }
    // Without a held press, the event is treated as a move.
    if (!m_pressing)
        return mouseMoved(event);
    const Point p = pointerOf(event);
    m_pointer = p;
    // Once past the threshold, the drag stays a curve drag until mouse up, even if the pointer
    // comes back near the node.
    if (m_curveDrag || squaredDistance(m_node, p) > 16 / m_zoom) {
        m_curveDrag = true;
        m_pendingHandle = p;
        // Alt leaves the incoming side as it was: a corner when held from the
        // start of the drag.
        if (!(event.modifierFlags & TDEvent::Alternate))
            m_incoming = mirrored(p, m_node);
        auto preview = std::make_shared<TDBezierPath>(*m_graphic->bezierPath());
        preview->curveTo(m_node, firstControl(), m_incoming);
        showPreview(preview);
    }
    return false;
}

bool TDPolygonTracker::mouseUp(const TDEvent &event)
{
    // Releasing the first press only switches to placing. No segment is added, since the first
    // node already exists as the move.
    if (m_phase == Phase::FirstPress) {
        m_phase = Phase::Placing;
        m_pressing = false;
        m_pointer = pointerOf(event);
        showPendingSegment();
        return false;
    }
    if (!m_pressing)
        return false;
    m_pressing = false;
    const std::shared_ptr<TDBezierPath> path = m_graphic->bezierPath();
    const Point from = lastNode();
    if (m_curveDrag) {
        const Point c1 = firstControl();
        // A drag that ended with both controls on their nodes adds a plain line instead.
        if (c1 == from && m_incoming == m_node)
            path->lineTo(m_node);
        else
            path->curveTo(m_node, c1, m_incoming);
        // The dragged handle becomes the outgoing control of the next segment.
        m_nextControl = m_pendingHandle;
        m_lastSegmentCurve = true;
    } else if (!m_closeRequested) {
        // A click after a smooth node keeps the curve the preview showed: it
        // leaves along that node's handle and arrives at a corner.
        const Point c1 = firstControl();
        if (c1 == from)
            path->lineTo(m_node);
        else
            path->curveTo(m_node, c1, m_node);
        m_lastSegmentCurve = false;
    }
    m_curveDrag = false;
    // A plain click on the first node adds no segment. A curve drag there has already added its
    // curve before the path is closed, and true ends tracking.
    if (m_closeRequested) {
        path->close();
        m_graphic->recalculatePath();
        return true;
    }
    // Recalculated before the next pending segment is built from the committed path.
    m_graphic->recalculatePath();
    m_pointer = pointerOf(event);
    showPendingSegment();
    return false;
}

bool TDPolygonTracker::mouseMoved(const TDEvent &event)
{
    // Moves before the first release or during a press are left to the drag handling.
    if (m_phase == Phase::FirstPress || m_pressing)
        return false;
    m_pointer = pointerOf(event);
    showPendingSegment();
    return false;
}

bool TDPolygonTracker::keyDown(const TDEvent &event)
{
    switch (event.key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // A segment cannot be taken back while its press is still held.
        if (m_pressing)
            return false;
        if (m_graphic->bezierPath()->elementCount() < 2) {
            // Nothing left to take back: the path is given up.
            m_made = false;
            return true;
        }
        takeBackLastSegment();
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return or Enter ends the path as drawn, without closing it.
        return true;
    default:
        return false;
    }
}

bool TDPolygonTracker::flagsChanged(const TDEvent &event)
{
    // Modifier changes do nothing during the first press. Later they rerun the drag or move, so
    // Shift and Alt apply without pointer motion.
    if (m_phase == Phase::FirstPress)
        return false;
    if (m_pressing)
        return mouseDragged(event);
    return mouseMoved(event);
}

void TDPolygonTracker::takeBackLastSegment()
{
    const TDBezierPath &old = *m_graphic->bezierPath();
    const int count = old.elementCount();
    // Needs at least two elements, which keyDown checks: the segment being removed and the one
    // before it, which may be the move.
    const PathBase::Element removed = old.elements()[size_t(count - 1)];
    const PathBase::Element &newLast = old.elements()[size_t(count - 2)];
    m_lastSegmentCurve = newLast.type == PathElementType::CurveTo;
    // Restores the new last node's outgoing handle. A removed curve held it as its first control.
    // Otherwise, if the new last segment is a curve, the handle is that curve's incoming control
    // mirrored through its end. Otherwise firstControl falls back to the node itself.
    if (removed.type == PathElementType::CurveTo)
        m_nextControl = removed.points[0];
    else if (m_lastSegmentCurve)
        m_nextControl = mirrored(newLast.points[1], newLast.points[2]);
    // A copy of the old path, emptied and refilled with every element but the last, replaces the
    // graphic's path.
    auto path = std::make_shared<TDBezierPath>(old);
    path->removeAllPoints();
    path->appendBezierPath(old, 0, count - 1);
    m_graphic->setBezierPath(path);
    showPendingSegment();
}

void TDPolygonTracker::interrupt(const TDEvent &)
{
    // The window lost the pointer or the keys: the path stays as far as it
    // was drawn.
}

void TDPolygonTracker::cancel(const TDEvent &)
{
    // Only marks the path as not made; finish reports this to the completion.
    m_made = false;
}

void TDPolygonTracker::finish()
{
    TDCanvas &v = canvas();
    // The construction is cleared first, so the graphic draws as a plain path.
    m_graphic->setConstruction(std::nullopt);
    m_graphic->recalculatePath();
    // A path of a lone move (Return after the first click, a close on the
    // first node) draws nothing: it is not kept.
    const std::shared_ptr<TDBezierPath> path = m_graphic->bezierPath();
    bool draws = false;
    // A path counts as made only if at least one line or curve follows its moves.
    for (const PathBase::Element &e : path->elements())
        draws = draws || e.type == PathElementType::LineTo || e.type == PathElementType::CurveTo;
    const bool made = m_made && draws;
    // Both the last construction area and the graphic's final drawn area are redrawn.
    v.setNeedsDisplayInRect(MyUnionRect(m_shown, v.insetRectForHalo(m_graphic->drawingBounds())));
    if (m_completion) {
        // The completion is moved out and cleared before it is called, so a second finish does not
        // call it again.
        const auto completion = std::move(m_completion);
        m_completion = nullptr;
        completion({made, true});
    }
}

} // namespace scrivane
