/*
 * Keeps a graphic whose shape is one editable Bézier path and lets the user edit that path node by
 * node, with undo. Nodes are element indices. Control points are negative numbers: -4·i is the
 * first control of curve element i, and -(4·i+1) is its second. A drag is bracketed by
 * startManipulation and stopManipulation. In between, transformNodes and transformControl rebuild
 * points from the snapshot taken at the start, and the whole drag becomes a single undo step when
 * it ends. The path is saved under the "Path" key, and reading it back also accepts the older
 * element list and the older pressure array.
 */
#include "model/TDBezierGraphic.h"

#include "model/TDBezierPath.h"
#include "model/TDDictionaryReader.h"
#include "model/TDEvent.h"
#include "model/TDGraphicArchive.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDGroup.h"
#include "model/TDStrokeStyle.h"
#include "platform/ArchivedPoint.h"
#include "platform/GraphicsContext.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/StoredValues.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <optional>

namespace scrivane {

namespace {
const QString pathKey = QStringLiteral("Path");
const QString pressureKey = QStringLiteral("Pressure");

// Older documents kept a freehand stroke's pressures with the graphic, evenly
// spaced along it: they become the points of the stroke's pressure curve.
// A single value stands at the start and holds for the whole stroke.
std::optional<std::vector<Point>> legacyPressurePoints(const PropertyList &values)
{
    // The last entry decides the whole array: if it is missing, not a number, or NaN, no pressure
    // curve is made.
    const PropertyList::Array &array = values.toArray();
    if (array.empty() || !array.back().isNumber() || std::isnan(array.back().toFloat()))
        return std::nullopt;
    const size_t n = array.size();
    std::vector<Point> points;
    points.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // Points are spaced evenly from 0 to 1. For example, three values give x = 0, 0.5 and 1,
        // and one value gives x = 0.
        const float x = n > 1 ? float(double(i) / double(n - 1)) : 0.0f;
        // An entry that is not a number keeps its place in the spacing but gets a NaN pressure.
        points.emplace_back(x, array[i].isNumber() ? array[i].toFloat() : NAN);
    }
    return points;
}
} // namespace

TDBezierGraphic::TDBezierGraphic() = default;

std::shared_ptr<TDBezierGraphic> TDBezierGraphic::graphicWithBezierPath(const PathBase &path)
{
    auto graphic = std::make_shared<TDBezierGraphic>();
    graphic->initWithBezierPath(path);
    return graphic;
}

// Builds the graphic directly from a path. No undo step is registered, and the bounds are set
// straight from the path.
void TDBezierGraphic::initWithBezierPath(const PathBase &path)
{
    m_bezierPath = std::make_shared<TDBezierPath>(TDBezierPath::bezierPathWithPath(path));
    m_bezierPath->setWindingRule(WindingRule::EvenOdd);
    setBounds(m_bezierPath->bounds());
}

// Every replacement of the path can be undone: the undo step puts back the previous path object. A
// null path becomes an empty path. The even-odd rule is set again each time, because the incoming
// path may carry another rule.
void TDBezierGraphic::setBezierPath(std::shared_ptr<TDBezierPath> path)
{
    const std::shared_ptr<TDBezierPath> old = m_bezierPath;
    registerUndo(Registration::Skippable, QStringLiteral("setBezierPath"),
                 [old](TDGraphic &g) { static_cast<TDBezierGraphic &>(g).setBezierPath(old); });
    m_bezierPath = path ? std::move(path) : std::make_shared<TDBezierPath>();
    m_bezierPath->setWindingRule(WindingRule::EvenOdd);
    recalculatePath();
    didChangeGeometry();
}

void TDBezierGraphic::setDocumentPath(std::shared_ptr<TDBezierPath> path)
{
    // The transformation is cleared first, so that the new path is shown exactly as given and is
    // not moved by an earlier transformation.
    if (!transformation().isIdentity())
        setTransformation(AffineTransform());
    setBezierPath(std::move(path));
}

TDGraphicPtr TDBezierGraphic::convertToBezier()
{
    return shared_from_this();
}

TDGraphicPtr TDBezierGraphic::reverse()
{
    // Goes through setBezierPath, so the reversal can be undone and the geometry change is
    // reported.
    if (m_bezierPath)
        setBezierPath(std::make_shared<TDBezierPath>(m_bezierPath->bezierPathByReversingPath()));
    return shared_from_this();
}

// Packs an element's three points under "p[0]" to "p[2]" and its index under "i".
// setAssociatedPointsDict reads this same form.
PropertyList TDBezierGraphic::pointDict(const Point points[3], int index)
{
    PropertyList d{PropertyList::Dictionary()};
    for (int k = 0; k < 3; ++k)
        d.insert(QStringLiteral("p[%1]").arg(k), ArchivedPoint::value(points[k]));
    d.insert(QStringLiteral("i"), index);
    return d;
}

void TDBezierGraphic::setAssociatedPoints(const Point points[3], int index)
{
    setAssociatedPointsDict(pointDict(points, index));
}

void TDBezierGraphic::setAssociatedPointsDict(const PropertyList &dictionary)
{
    // An index that is missing, not a number, or out of range leaves the path untouched and
    // registers no undo step.
    const PropertyList index = dictionary.value(QStringLiteral("i"));
    if (!m_bezierPath || !index.isNumber())
        return;
    const qint64 i = index.toInteger();
    if (i < 0 || i >= m_bezierPath->elementCount())
        return;
    Point current[3];
    m_bezierPath->elementAtIndex(int(i), current);
    // The element's current points are captured before the change, so that undoing writes exactly
    // those points back.
    const PropertyList old = pointDict(current, int(i));
    registerUndo(Registration::Ordinary, QStringLiteral("setAssociatedPointsDict"),
                 [old](TDGraphic &g) { static_cast<TDBezierGraphic &>(g).setAssociatedPointsDict(old); });
    m_bezierPath->setAssociatedPointsDict(dictionary);
    recalculatePath();
}

// --- Nodes ----------------------------------------------------------------------------------------

namespace {
// The handle point of an element's node: the point of a move or a line, the
// end point of a curve; none for a close.
std::optional<Point> nodePoint(const PathBase &path, int i)
{
    // Any index outside the path, negative included, has no node.
    if (i < 0 || i >= path.elementCount())
        return std::nullopt;
    const PathBase::Element &element = path.elements()[size_t(i)];
    switch (element.type) {
    case PathElementType::MoveTo:
    case PathElementType::LineTo:
        return element.points[0];
    case PathElementType::CurveTo:
        return element.points[2];
    case PathElementType::ClosePath:
        break;
    }
    return std::nullopt;
}

// Whether element i shows a node handle: a line, a curve, and a move that
// another element follows.
bool showsNode(const PathBase &path, int i)
{
    const PathElementType type = path.elementAtIndex(i);
    // A move with nothing after it is a lone start point, and it shows no handle.
    if (type == PathElementType::MoveTo)
        return i + 1 < path.elementCount();
    return type == PathElementType::LineTo || type == PathElementType::CurveTo;
}

bool contains(const std::vector<int> &sorted, int n)
{
    return std::binary_search(sorted.begin(), sorted.end(), n);
}

// The control number's curve element and which of its controls it is (0 for
// control 1, 1 for control 2); nothing for a number that names no control.
std::optional<std::pair<int, int>> decodeControl(int control)
{
    // Zero and positive numbers are nodes, not controls.
    if (control >= 0)
        return std::nullopt;
    // Widened before negation, so that the most negative int does not overflow.
    const long long m = -static_cast<long long>(control);
    // Example: -9 gives m = 9, so e = 2 and which = 1, which is the second control of element 2. A
    // remainder of 2 or 3 names nothing. Element 0 cannot be encoded, since -4·0 is 0.
    const long long e = m / 4;
    const int which = int(m % 4);
    if (which > 1 || e < 1)
        return std::nullopt;
    return std::make_pair(int(e), which);
}

Point minus(Point a, Point b)
{
    return Point(a.x - b.x, a.y - b.y);
}

// C moved onto the line through N and Q, unless the line has no direction
// or C projects onto N itself.
Point projected(Point c, Point n, Point q)
{
    const double ux = double(q.x) - n.x;
    const double uy = double(q.y) - n.y;
    const double uu = ux * ux + uy * uy;
    // Example: n = (0,0), q = (2,0) and c = (3,4) give uu = 4 and dot = 6, so C becomes (0 +
    // 2·6/4, 0), that is (3,0).
    const double dot = (double(c.x) - n.x) * ux + (double(c.y) - n.y) * uy;
    if (!(uu > 0) || dot == 0)
        return c;
    return Point(float(n.x + ux * dot / uu), float(n.y + uy * dot / uu));
}

// The angle of C around N rounded to a multiple of 15 degrees, the distance
// kept.  The angle is taken in (-pi, 0] below the node and in [2pi, 3pi]
// otherwise, so that ties round away from zero the same way everywhere.
Point snappedAngle(Point c, Point n)
{
    const double dx = double(c.x) - n.x;
    const double dy = double(c.y) - n.y;
    const double length = std::hypot(dx, dy);
    // A control lying on its node, or at an infinite distance from it, stays where it is.
    if (!(length > 0) || !std::isfinite(length))
        return c;
    const double pi = 3.14159265358979323846;
    const double cosine = std::clamp(dx / length, -1.0, 1.0);
    double theta = dy < 0 ? -std::acos(cosine) : std::acos(cosine) + 2 * pi;
    const double step = pi / 12;
    // Adding half a step (pi/24) away from zero and then truncating rounds to the nearest multiple
    // of pi/12. Example: 20 degrees with dy ≥ 0 is taken as 380; 380 + 7.5 = 387.5, which over 15
    // gives 25.83 and truncates to 25, so the result is 375, the same direction as 15 degrees.
    // With dy < 0, -20 becomes -27.5, then -1.83, then -1, so the result is -15 degrees.
    theta = std::trunc((theta + std::copysign(pi / 24, theta)) / step) * step;
    return Point(float(n.x + length * std::cos(theta)), float(n.y + length * std::sin(theta)));
}
} // namespace

std::vector<int> TDBezierGraphic::sortedNodes(const QList<int> &nodes)
{
    // Duplicates are dropped after sorting, so that callers can test membership with a binary
    // search.
    std::vector<int> sorted(nodes.begin(), nodes.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}

Point TDBezierGraphic::node(int n) const
{
    if (!m_bezierPath)
        return Point();
    // Any index that names no node returns the default point, the same as when there is no path.
    return nodePoint(*m_bezierPath, n).value_or(Point());
}

int TDBezierGraphic::nodeUnderPoint(Point point, TDGraphicViewInterface *view, bool reverse)
{
    if (!view || !m_bezierPath)
        return TDNotFound;
    // Control handles can only be hit when the node they belong to is selected. The first control
    // belongs to the previous node, and the second control belongs to the curve's own end node.
    const std::vector<int> selected = sortedNodes(view->selectedNodesForGraphic(this));
    const TDBezierPath &path = *m_bezierPath;
    const int count = path.elementCount();
    auto hit = [&](Point p) { return view->pointInHandleAtPoint(point, p, HandleType::CurveNode); };
    for (int k = 0; k < count; ++k) {
        // With reverse set, the last elements are tested first, so that the topmost handles win
        // where handles overlap.
        const int i = reverse ? count - 1 - k : k;
        const PathBase::Element &element = path.elements()[size_t(i)];
        switch (element.type) {
        case PathElementType::MoveTo:
            if (i + 1 < count && hit(element.points[0]))
                return i;
            break;
        case PathElementType::LineTo:
            if (hit(element.points[0]))
                return i;
            break;
        case PathElementType::CurveTo:
            // Within one curve, the controls are tested before its end node, so a control lying on
            // its node can still be grabbed.
            if (contains(selected, i - 1) && hit(element.points[0]))
                return -4 * i;
            if (contains(selected, i) && hit(element.points[1]))
                return -(4 * i + 1);
            if (hit(element.points[2]))
                return i;
            break;
        case PathElementType::ClosePath:
            break;
        }
    }
    return TDNotFound;
}

QList<int> TDBezierGraphic::nodesUnderRect(const Rect &rect, TDGraphicViewInterface *view)
{
    QList<int> nodes;
    if (!view || !m_bezierPath)
        return nodes;
    const int count = m_bezierPath->elementCount();
    for (int i = 0; i < count; ++i)
        if (showsNode(*m_bezierPath, i))
            if (view->rectOverHandleAtPoint(rect, *nodePoint(*m_bezierPath, i), HandleType::CurveNode))
                nodes.append(i);
    return nodes;
}

Rect TDBezierGraphic::boundsForNodes(const QList<int> &nodes) const
{
    if (!m_bezierPath)
        return Rect();
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int n : nodes) {
        const auto p = nodePoint(*m_bezierPath, n);
        // Indices that name no node, such as a close element or an out-of-range value, are
        // skipped. If no node is valid, the result is an empty rect.
        if (!p)
            continue;
        if (!any) {
            x0 = x1 = p->x;
            y0 = y1 = p->y;
            any = true;
        }
        x0 = std::min(x0, p->x);
        y0 = std::min(y0, p->y);
        x1 = std::max(x1, p->x);
        y1 = std::max(y1, p->y);
    }
    return any ? Rect(x0, y0, x1 - x0, y1 - y0) : Rect();
}

// --- Manipulation ------------------------------------------------------------------------------

void TDBezierGraphic::startManipulation()
{
    // The snapshot is taken from the path as installed. transformNodes, transformControl and
    // restoreElement all read their starting points from it.
    TDGraphic::startManipulation();
    m_originalBezierPath =
        m_bezierPath ? std::make_shared<TDBezierPath>(*m_bezierPath) : std::make_shared<TDBezierPath>();
    // The manipulation rewrites the path in place: it works on a path of its
    // own, since the one installed may be held elsewhere too (by an undo
    // or redo step, by a copy of the graphic's dictionary).
    if (m_bezierPath)
        m_bezierPath = std::make_shared<TDBezierPath>(*m_bezierPath);
}

void TDBezierGraphic::stopManipulation()
{
    willChange();
    // Any transformation applied during the drag is baked into the path's points, and the
    // transformation is then reset to identity.
    if (m_bezierPath && !transformation().isIdentity())
        m_bezierPath->transform(transformation());
    setInitialTransformation(AffineTransform());
    TDGraphic::stopManipulation();
    recalculatePath();
    // The path of before is registered here, with the transformations, not
    // when the drag began: a step of the drag's first move would hold it
    // apart from the rest, and a drag taken back would leave a step that
    // changes nothing.
    const std::shared_ptr<TDBezierPath> original = m_originalBezierPath;
    // A missing current path counts as equal to an empty original. An undo step is registered only
    // when the drag really changed the path.
    if (original && !(m_bezierPath ? m_bezierPath->isEqualTo(*original) : original->elementCount() == 0))
        registerUndo(Registration::Ordinary, QStringLiteral("setBezierPath"),
                     [original](TDGraphic &g) { static_cast<TDBezierGraphic &>(g).setBezierPath(original); });
    didChange();
}

bool TDBezierGraphic::sameElement(int index) const
{
    // True only if both paths have the element and it still has the same type in both. Without
    // this, writing original points into a changed element would mix up the element types.
    return m_bezierPath && m_originalBezierPath && index >= 0 &&
           index < m_originalBezierPath->elementCount() && index < m_bezierPath->elementCount() &&
           m_originalBezierPath->elementAtIndex(index) == m_bezierPath->elementAtIndex(index);
}

void TDBezierGraphic::restoreElement(int index)
{
    if (!sameElement(index))
        return;
    Point points[3];
    m_originalBezierPath->elementAtIndex(index, points);
    m_bezierPath->setAssociatedPoints(points, index);
}

// Points are always taken from the snapshot, so t is the whole movement since the drag began and
// is not added on top of the previous call.
void TDBezierGraphic::transformNodes(const QList<int> &nodes, const AffineTransform &t)
{
    if (!m_bezierPath || !m_originalBezierPath)
        return;
    const std::vector<int> ids = sortedNodes(nodes);
    const TDBezierPath &original = *m_originalBezierPath;
    for (size_t k = 0; k < ids.size(); ++k) {
        const int i = ids[k];
        if (!sameElement(i))
            continue;
        Point p[3];
        switch (original.elementAtIndex(i, p)) {
        case PathElementType::MoveTo:
        case PathElementType::LineTo:
            p[0] = t.transformPoint(p[0]);
            break;
        case PathElementType::CurveTo:
            // A curve's first control belongs to the previous node, so it moves only when that
            // node is also being moved.
            if (contains(ids, i - 1))
                p[0] = t.transformPoint(p[0]);
            p[1] = t.transformPoint(p[1]);
            p[2] = t.transformPoint(p[2]);
            break;
        case PathElementType::ClosePath:
            // A close element has no points of its own to move, and it also skips the check on the
            // following control.
            continue;
        }
        m_bezierPath->setAssociatedPoints(p, i);
        // The control leaving the node moves with it, unless the next
        // element moves as a whole anyway.
        const bool nextMoves = k + 1 < ids.size() && ids[k + 1] == i + 1;
        // Example: with nodes {2} selected and element 3 a curve, the first control of element 3
        // moves with node 2. With nodes {2, 3}, element 3's own step moves that control instead.
        if (!nextMoves && sameElement(i + 1) && original.elementAtIndex(i + 1) == PathElementType::CurveTo) {
            Point q[3];
            original.elementAtIndex(i + 1, q);
            q[0] = t.transformPoint(q[0]);
            m_bezierPath->setAssociatedPoints(q, i + 1);
        }
    }
    recalculatePath();
    didChangeGeometry();
}

void TDBezierGraphic::transformControl(int control, const AffineTransform &t, unsigned modifierFlags)
{
    const auto decoded = decodeControl(control);
    // If the number names no control, or the element is no longer the same curve, nothing is
    // written and only the cached path is refreshed.
    if (decoded && sameElement(decoded->first) &&
        m_originalBezierPath->elementAtIndex(decoded->first) == PathElementType::CurveTo) {
        const auto [e, w] = *decoded;
        const TDBezierPath &original = *m_originalBezierPath;
        // Modifiers: Shift snaps the angle of the control; Option frees the opposite side; Command
        // keeps the control on the current tangent and puts the opposite side back as it was.
        const bool shift = modifierFlags & TDEvent::Shift;
        const bool option = modifierFlags & TDEvent::Alternate;
        const bool command = modifierFlags & TDEvent::Command;

        Point a[3];
        original.elementAtIndex(e, a);
        Point c = t.transformPoint(a[w]);
        // The node the control belongs to.
        const Point n = w == 1 ? a[2] : original.endPointOfElement(e - 1);
        if (shift && !command)
            c = snappedAngle(c, n);

        // The opposite side is the element after the node (for the second control) or the element
        // that ends at the node (for the first control). A move on that side means the node is a
        // subpath start, so the control moves freely.
        const int o = w == 1 ? e + 1 : e - 1;
        if (o >= 0 && o < original.elementCount() && original.elementAtIndex(o) != PathElementType::MoveTo) {
            Point op[3];
            const PathElementType type = original.elementAtIndex(o, op);
            const bool curve = type == PathElementType::CurveTo;
            // The point that gives the other side its direction at the node.
            Point q;
            int written = o;
            if (curve) {
                q = w == 1 ? op[0] : op[1];
            } else if (w == 1) {
                q = original.endPointOfElement(o);
            } else {
                // A line that ends at the node takes its direction from its start point, that is,
                // the end of the element before it, and that is the element restored under
                // Command.
                q = original.endPointOfElement(o - 1);
                written = o - 1;
            }
            // Option on its own leaves the opposite control where it started, which breaks the
            // smooth join.
            if (option && !command) {
                if (curve)
                    restoreElement(o);
            } else if (command) {
                restoreElement(written);
                c = projected(c, n, q);
            } else if (type == PathElementType::LineTo) {
                // Next to a straight line, the control stays on the line's direction, so the join
                // stays smooth.
                c = projected(c, n, q);
            } else if (curve && sameElement(o)) {
                // Smooth: the opposite control turns to the other side of
                // the node, keeping its own length.
                const Point toQ = minus(q, n);
                // Example: n = (0,0), q = (0,2) and c = (3,4) give lq = 2, fromC = (-3,-4) and lc
                // = 5, so f = 0.4 and the opposite control becomes (-1.2,-1.6).
                const Point fromC = minus(n, c);
                const double lq = std::hypot(double(toQ.x), double(toQ.y));
                const double lc = std::hypot(double(fromC.x), double(fromC.y));
                if (lq > 0 && lc > 0) {
                    const double f = lq / lc;
                    op[w == 1 ? 0 : 1] = Point(float(n.x + fromC.x * f), float(n.y + fromC.y * f));
                }
                m_bezierPath->setAssociatedPoints(op, o);
            }
        }
        a[w] = c;
        m_bezierPath->setAssociatedPoints(a, e);
        recalculatePath();
        didChangeGeometry();
        return;
    }
    recalculatePath();
}

int TDBezierGraphic::oppositeControl(int control) const
{
    // During a drag, the snapshot decides which control is opposite, so the answer does not change
    // while points move.
    const std::shared_ptr<TDBezierPath> &path = m_originalBezierPath ? m_originalBezierPath : m_bezierPath;
    const auto decoded = decodeControl(control);
    if (!path || !decoded)
        return 0;
    const auto [e, w] = *decoded;
    if (e >= path->elementCount() || path->elementAtIndex(e) != PathElementType::CurveTo)
        return 0;
    if (w == 0)
        return path->elementAtIndex(e - 1) == PathElementType::CurveTo ? -(4 * (e - 1) + 1) : 0;
    // Example: -9 (second control of element 2) gives -12 if element 3 is a curve. A result of 0
    // means there is no opposite control.
    return e + 1 < path->elementCount() && path->elementAtIndex(e + 1) == PathElementType::CurveTo
               ? -4 * (e + 1)
               : 0;
}

// --- Drawing ----------------------------------------------------------------------------------

void TDBezierGraphic::drawInView(TDDrawProtocol *view, GraphicsContext &context)
{
    if (!visible())
        return;
    TDGraphic::drawInView(view, context);
    if (!view)
        return;
    auto *canvas = dynamic_cast<TDGraphicViewInterface *>(view);
    if (!creating()) {
        // The paint and polygon tools go on from the ends of a selected path.
        const Tool tool = view->drawMode();
        if (canvas && (tool == Tool::Paint || tool == Tool::Polygon) && view->graphicIsSelected(this))
            drawStartAndEndHandles(canvas);
        return;
    }
    // The path being built, and its handles.
    const std::shared_ptr<TDBezierPath> path = cachedBezierPath();
    if (!path)
        return;
    context.save();
    LineStyle dashed;
    dashed.width = 1;
    // The construction outline is drawn with a fixed 1-unit dash and blue colour. save and restore
    // keep this style from reaching later drawing.
    dashed.dash = {4, 2, 6, 5};
    context.setLineStyle(dashed);
    context.setStrokeColor(Color::blue());
    context.strokePath(*path, GraphicsContext::LineSource::Context);
    context.restore();
    // Only a polygon shows its nodes while it is built: a freehand stroke
    // has a node at every few pixels.
    if (canvas && m_construction) {
        drawExtraHandles(canvas, context);
        drawHandles(constructionNodes(), canvas, context);
    }
}

void TDBezierGraphic::drawEditingInView(TDDrawProtocol *view, GraphicsContext &context)
{
    // Only the selected nodes have their controls and tangent lines drawn.
    TDGraphic::drawEditingInView(view, context);
    if (auto *canvas = dynamic_cast<TDGraphicViewInterface *>(view))
        drawHandles(canvas->selectedNodesForGraphic(this), canvas, context);
}

void TDBezierGraphic::drawHandles(const QList<int> &selectedNodes, TDGraphicViewInterface *view,
                                  GraphicsContext &context)
{
    // The handles follow the path as it is shown, also while it is moved.
    const std::shared_ptr<TDBezierPath> shown = cachedBezierPath();
    if (!shown)
        return;
    const TDBezierPath &path = *shown;
    const std::vector<int> selected = sortedNodes(selectedNodes);
    const int count = path.elementCount();

    // Control points of the selected nodes, with lines to their nodes.
    PathBase lines;
    std::vector<Point> controls;
    for (int i = 0; i < count; ++i) {
        const PathBase::Element &element = path.elements()[size_t(i)];
        if (element.type != PathElementType::CurveTo)
            continue;
        if (contains(selected, i - 1)) {
            lines.moveTo(path.startPointOfElement(i));
            lines.lineTo(element.points[0]);
            controls.push_back(element.points[0]);
        }
        if (contains(selected, i)) {
            lines.moveTo(element.points[2]);
            lines.lineTo(element.points[1]);
            controls.push_back(element.points[1]);
        }
    }
    // While a curve is being built, its next control point is not in the path yet, so it is drawn
    // from m_nextControlPoint, linked to the end of the last curve.
    const bool pending =
        creating() && count > 0 && path.elementAtIndex(count - 1) == PathElementType::CurveTo;
    if (pending) {
        lines.moveTo(path.elements()[size_t(count - 1)].points[2]);
        lines.lineTo(m_nextControlPoint);
    }
    if (!lines.isEmpty()) {
        // The tangent lines are stroked before the handles are drawn, so the handles sit on top of
        // them.
        context.save();
        LineStyle thin;
        thin.width = 0;
        context.setLineStyle(thin);
        context.setStrokeColor(Color::gray());
        context.strokePath(lines, GraphicsContext::LineSource::Context);
        context.restore();
    }
    if (!view)
        return;
    for (Point p : controls)
        view->drawHandleAtPoint(p, HandleType::CurveControl);
    for (int i = 0; i < count; ++i) {
        if (!showsNode(path, i))
            continue;
        const bool curve = path.elementAtIndex(i) == PathElementType::CurveTo;
        const bool isSelected = contains(selected, i);
        // The handle shape shows both the node's kind (curve or line) and whether it is selected.
        const HandleType type = curve ? (isSelected ? HandleType::CurveNodeSelected : HandleType::CurveNode)
                                      : (isSelected ? HandleType::LineNodeSelected : HandleType::LineNode);
        view->drawHandleAtPoint(*nodePoint(path, i), type);
    }
    if (pending)
        view->drawHandleAtPoint(m_nextControlPoint, HandleType::CurveControl);
}

// --- Dictionary form ----------------------------------------------------------------------------

void TDBezierGraphic::storeValues(StoredValues &values) const
{
    TDGraphic::storeValues(values);
    if (m_bezierPath)
        values.put(pathKey, PropertyList(m_bezierPath));
}

void TDBezierGraphic::initWithValues(const TDDictionaryReader &values)
{
    // willChange and didChange bracket the whole read, so that the bounds and observers are
    // updated once for it.
    willChange();
    TDGraphic::initWithValues(values);
    if (values.isDictionary()) {
        const TDDictionaryReader r = values.withOwner("TDBezierGraphic");
        // The legacy pressure is read before the path. Its values go into the stroke style's
        // pressure curve, not into the path.
        if (const auto pressure = r.array(pressureKey))
            readLegacyPressure(*pressure);
        if (r.contains(pathKey)) {
            // The archived path object, or the element list of older text
            // documents.
            const PropertyList stored = r.value(pathKey);
            if (const auto path = stored.objectAs<TDBezierPath>())
                // A copy: drags change the installed path in place, and an
                // archive may name one path object twice.
                setBezierPath(std::make_shared<TDBezierPath>(*path));
            else if (stored.isArray())
                setBezierPath(std::make_shared<TDBezierPath>(TDBezierPath::objectWithYAML(stored)));
            else
                r.skip(pathKey, "a path");
        }
    }
    recalculatePath();
    didChange();
}

void TDBezierGraphic::readLegacyPressure(const PropertyList &values)
{
    const auto points = legacyPressurePoints(values);
    if (!points)
        return;
    // Both the pressure values and the flag that turns pressure on are set together. An unusable
    // array leaves the stroke style unchanged.
    strokeStyle()->pressure().setPressureArray(*points);
    strokeStyle()->pressure().setUsesPressure(true);
}

std::shared_ptr<TDBezierGraphic> TDBezierGraphic::objectWithYAML(const PropertyList &dictionary)
{
    auto graphic = std::make_shared<TDBezierGraphic>();
    graphic->initWithDictionary(dictionary);
    return graphic;
}

QStringList TDBezierGraphic::archiveClassHierarchy() const
{
    // The class names are written into archives and are listed from the most derived class to the
    // base.
    return {QStringLiteral("TDBezierGraphic"), QStringLiteral("TDGraphic"), QStringLiteral("NSObject")};
}

std::shared_ptr<Archivable> TDBezierGraphic::decode(KeyedUnarchiver &unarchiver)
{
    // Decoding fills a fresh graphic through the shared graphic archive reader, under this class's
    // name.
    return TDGraphicArchive::decodeStored(unarchiver, "TDBezierGraphic", std::make_shared<TDBezierGraphic>());
}

} // namespace scrivane
