/*
 * Stores a path as a vector of elements, each a type with three point slots: a move or line uses
 * one slot and a curve uses three. The path can be built, measured, hit-tested and drawn. Public
 * builders append through the private add* helpers and then pass the kind of change and the first
 * index touched to elementsChanged(). bounds() caches its result against m_stamp, and
 * hasFinitePoints() caches its answer in m_finite. Curve work is done in double precision with the
 * local Vec and Cubic types, using midpoint subdivision for flattening and winding and the
 * derivative's roots for bounds.
 */
#include "platform/PathBase.h"

#include "platform/CairoLine.h"
#include "platform/Degrees.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cairo.h>
#include <cmath>
#include <numbers>

namespace scrivane {

namespace {

// Used by appendOvalInRect: for a unit circle, the controls sit 0.5523 from each end point along
// its tangent.
constexpr double Kappa = 0.5522847498; // 4/3·(√2 − 1): a quarter circle as one cubic
// Floor for the flattening tolerance; without it, a tolerance of zero would send nearly every
// curve down to the depth cap.
constexpr float MinimumFlatness = 0.001f;
// Halving a curve this often leaves pieces of 1/65536 of its parameter range.
constexpr int MaxSubdivision = 16;
// Depth cap for curveWinding: a piece that still straddles the point at this depth, 1/16777216 of
// the parameter range, is counted by its chord.
constexpr int MaxWindingSubdivision = 24;

struct Vec {
    double x = 0;
    double y = 0;
};

Vec vec(Point p)
{
    return {p.x, p.y};
}

Point point(Vec v)
{
    return Point(static_cast<float>(v.x), static_cast<float>(v.y));
}

Vec lerp(Vec a, Vec b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

struct Cubic {
    Vec p0, p1, p2, p3;

    // Splits at t = 0.5 by repeated midpoints. For p0 (0,0), p1 (0,1), p2 (1,1), p3 (1,0): a
    // (0,0.5), b (0.5,1), c (1,0.5), d (0.25,0.75), e (0.75,0.75), so both halves meet at m
    // (0.5,0.75).
    void split(Cubic &left, Cubic &right) const
    {
        const Vec a = lerp(p0, p1, 0.5), b = lerp(p1, p2, 0.5), c = lerp(p2, p3, 0.5);
        const Vec d = lerp(a, b, 0.5), e = lerp(b, c, 0.5);
        const Vec m = lerp(d, e, 0.5);
        left = {p0, a, d, m};
        right = {m, e, c, p3};
    }

    // Bernstein form. At t = 0.5 the weights are 1/8, 3/8, 3/8, 1/8, so the curve above gives
    // (0.5, 0.75), the same m as split().
    Vec at(double t) const
    {
        const double u = 1 - t;
        const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
        return {b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x, b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y};
    }
};

// Projects p onto the line through a and b and clamps the parameter to the segment; a zero-length
// segment gives the distance to a. For p (1,1), a (0,0), b (2,0): t = 0.5 and the distance is 1.
double distanceToSegment(Vec p, Vec a, Vec b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    double t = 0;
    if (lengthSquared > 0)
        t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The curve lies in the convex hull of its control points, so it stays
// within this distance of its chord.
bool isFlat(const Cubic &c, double flatness)
{
    return distanceToSegment(c.p1, c.p0, c.p3) <= flatness && distanceToSegment(c.p2, c.p0, c.p3) <= flatness;
}

// Appends only the end point of each flat piece, in order, because the caller already holds the
// start. The depth cap means one curve gives at least one point and at most 65536.
void flattenCurve(const Cubic &c, double flatness, int depth, std::vector<Vec> &out)
{
    if (depth >= MaxSubdivision || isFlat(c, flatness)) {
        out.push_back(c.p3);
        return;
    }
    Cubic left, right;
    c.split(left, right);
    flattenCurve(left, flatness, depth + 1, out);
    flattenCurve(right, flatness, depth + 1, out);
}

// Signed crossing of the ray from p towards +x by the edge a → b; the lower
// end counts, the upper does not, so that a vertex is met once.
int edgeWinding(Vec p, Vec a, Vec b)
{
    // Horizontal edges pass neither test, so the divisions never meet b.y == a.y. For p (0,0), a
    // (1,−1), b (1,1): x = 1 > 0, giving +1; the same edge walked downwards gives −1.
    if (a.y <= p.y && p.y < b.y) {
        const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        return x > p.x ? 1 : 0;
    }
    if (b.y <= p.y && p.y < a.y) {
        const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        return x > p.x ? -1 : 0;
    }
    return 0;
}

// A curve whose control hull misses the point's height, or lies at or left of the point, cannot
// cross the ray and counts 0. A hull that straddles the point is halved until each piece decides
// on its own.
int curveWinding(Vec p, const Cubic &c, int depth)
{
    const double minY = std::min({c.p0.y, c.p1.y, c.p2.y, c.p3.y});
    const double maxY = std::max({c.p0.y, c.p1.y, c.p2.y, c.p3.y});
    if (p.y < minY || p.y > maxY)
        return 0;
    const double minX = std::min({c.p0.x, c.p1.x, c.p2.x, c.p3.x});
    const double maxX = std::max({c.p0.x, c.p1.x, c.p2.x, c.p3.x});
    if (maxX <= p.x)
        return 0;
    // Wholly to the right of the point, the curve crosses the ray as often
    // (with signs) as its chord does.
    if (minX > p.x || depth >= MaxWindingSubdivision)
        return edgeWinding(p, c.p0, c.p3);
    Cubic left, right;
    c.split(left, right);
    return curveWinding(p, left, depth + 1) + curveWinding(p, right, depth + 1);
}

// The parameters of a cubic's extremes: at most two per coordinate.  Kept
// on the stack, as bounds are measured for every path a page builds.
struct Extremes {
    std::array<double, 4> t{};
    std::size_t count = 0;
    // count stays within the four slots, because measuredBounds clears it before each curve and
    // its two addCurveExtremes calls add at most two each.
    void push_back(double value) { t[count++] = value; }
    const double *begin() const { return t.data(); }
    const double *end() const { return t.data() + count; }
    void clear() { count = 0; }
};

// Extremes of one coordinate of a cubic: the roots in (0, 1) of its
// derivative, a quadratic.
void addCurveExtremes(double a, double b, double c, double d, Extremes &ts)
{
    // Derivative / 3: (b − a)(1 − t)² + 2(c − b)(1 − t)t + (d − c)t²
    const double qa = (b - a) - 2 * (c - b) + (d - c);
    const double qb = 2 * ((c - b) - (b - a));
    const double qc = b - a;
    // Roots at or beyond 0 and 1 are dropped, because the curve's end points enter the bounds on
    // their own.
    const auto add = [&ts](double t) {
        if (t > 0 && t < 1)
            ts.push_back(t);
    };
    // qa, qb and qc are the t², t and constant coefficients of the quadratic above. When qa is
    // effectively zero the derivative is linear, with its root at −qc/qb. For a = 0, b = 1, c = 1,
    // d = 0: qa = 0, qb = −2 and qc = 1, giving t = 0.5, where the coordinate peaks at 0.75.
    if (std::abs(qa) < 1e-12) {
        if (std::abs(qb) > 1e-12)
            add(-qc / qb);
        return;
    }
    const double discriminant = qb * qb - 4 * qa * qc;
    // With no real root, the derivative keeps one sign, so the coordinate has no interior extreme.
    if (discriminant < 0)
        return;
    const double root = std::sqrt(discriminant);
    add((-qb + root) / (2 * qa));
    add((-qb - root) / (2 * qa));
}

// Accumulates a box in doubles. The first point seeds all four edges, and a builder that saw no
// point yields Rect().
class BoundsBuilder {
public:
    void add(Point p) { add(p.x, p.y); }
    void add(double x, double y)
    {
        if (!m_any) {
            m_x0 = m_x1 = x;
            m_y0 = m_y1 = y;
            m_any = true;
            return;
        }
        m_x0 = std::min(m_x0, x);
        m_x1 = std::max(m_x1, x);
        m_y0 = std::min(m_y0, y);
        m_y1 = std::max(m_y1, y);
    }
    Rect rect() const
    {
        if (!m_any)
            return Rect();
        return Rect(static_cast<float>(m_x0), static_cast<float>(m_y0), static_cast<float>(m_x1 - m_x0),
                    static_cast<float>(m_y1 - m_y0));
    }

private:
    bool m_any = false;
    double m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
};

bool finite(Point p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

Point endPoint(const PathBase::Element &e)
{
    return e.type == PathElementType::CurveTo ? e.points[2] : e.points[0];
}

} // namespace

PathBase::~PathBase() = default;

void PathBase::elementsDidChange(ElementChange, int) {}

// Starts at 1 and only grows, so a stamp never equals 0. Relaxed ordering still gives each caller
// a distinct value.
std::uint64_t PathBase::nextStamp()
{
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

PathBase PathBase::withRect(const Rect &rect)
{
    PathBase path;
    path.appendRect(rect);
    return path;
}

PathBase PathBase::withOvalInRect(const Rect &rect)
{
    PathBase path;
    path.appendOvalInRect(rect);
    return path;
}

// --- Element access ------------------------------------------------------------

int PathBase::pointCount(PathElementType type)
{
    switch (type) {
    case PathElementType::MoveTo:
    case PathElementType::LineTo:
        return 1;
    case PathElementType::CurveTo:
        return 3;
    case PathElementType::ClosePath:
        return 0;
    }
    return 0;
}

// m_finite caches the answer: −1 means unknown, 0 or 1 known. The scan stops at the first NaN or
// infinite coordinate and checks only the slots each element uses.
bool PathBase::hasFinitePoints() const
{
    if (m_finite >= 0)
        return m_finite == 1;
    m_finite = 1;
    for (const Element &e : m_elements) {
        const int n = pointCount(e.type);
        for (int i = 0; i < n; ++i) {
            if (!finite(e.points[static_cast<std::size_t>(i)])) {
                m_finite = 0;
                return false;
            }
        }
    }
    return true;
}

bool PathBase::sameElements(const PathBase &other) const
{
    if (m_elements.size() != other.m_elements.size())
        return false;
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        // All three slots are compared, unused ones included. The builders store Point() there and
        // no operation shown writes them, so paths built alike compare equal.
        if (m_elements[i].type != other.m_elements[i].type || m_elements[i].points != other.m_elements[i].points)
            return false;
    }
    return true;
}

PathElementType PathBase::elementAtIndex(int index) const
{
    if (index < 0 || index >= elementCount())
        return PathElementType::ClosePath;
    return m_elements[static_cast<std::size_t>(index)].type;
}

PathElementType PathBase::elementAtIndex(int index, Point *points) const
{
    if (index < 0 || index >= elementCount())
        return PathElementType::ClosePath;
    const Element &e = m_elements[static_cast<std::size_t>(index)];
    // Copies one point for a move or line and three for a curve, so a buffer of three Points is
    // always enough; an out-of-range index copies none.
    if (points)
        std::copy_n(e.points.begin(), pointCount(e.type), points);
    return e.type;
}

// Answers the end of the last element, or after a close the point of the latest MoveTo, which is
// the closed subpath's start. For M (0,0) L (5,0) Z this gives (0,0); for an empty path it gives
// Point().
Point PathBase::currentPoint() const
{
    if (m_elements.empty())
        return Point();
    const Element &last = m_elements.back();
    if (last.type != PathElementType::ClosePath)
        return endPoint(last);
    for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it) {
        if (it->type == PathElementType::MoveTo)
            return it->points[0];
    }
    return Point();
}

// --- Building --------------------------------------------------------------------

void PathBase::addMove(Point p)
{
    m_elements.push_back({PathElementType::MoveTo, {p, Point(), Point()}});
}

void PathBase::addLine(Point p)
{
    m_elements.push_back({PathElementType::LineTo, {p, Point(), Point()}});
}

void PathBase::addCurve(Point control1, Point control2, Point end)
{
    m_elements.push_back({PathElementType::CurveTo, {control1, control2, end}});
}

// After a close, drawing goes on from the start of the closed subpath, as a
// new subpath of its own.
void PathBase::ensureStartForDrawing()
{
    if (!m_elements.empty() && m_elements.back().type == PathElementType::ClosePath)
        addMove(currentPoint());
}

// Each builder records the element count before appending, so elementsChanged() receives the index
// of the first new element.
void PathBase::moveTo(Point p)
{
    const int first = elementCount();
    addMove(p);
    elementsChanged(ElementChange::Appended, first);
}

void PathBase::lineTo(Point p)
{
    const int first = elementCount();
    // On an empty path the first point becomes a MoveTo rather than a line with no start.
    if (m_elements.empty()) {
        addMove(p);
    } else {
        ensureStartForDrawing();
        addLine(p);
    }
    elementsChanged(ElementChange::Appended, first);
}

void PathBase::curveTo(Point end, Point control1, Point control2)
{
    const int first = elementCount();
    if (m_elements.empty())
        addMove(control1);
    else
        ensureStartForDrawing();
    addCurve(control1, control2, end);
    elementsChanged(ElementChange::Appended, first);
}

void PathBase::close()
{
    if (m_elements.empty() || m_elements.back().type == PathElementType::ClosePath)
        return;
    const int first = elementCount();
    m_elements.push_back({PathElementType::ClosePath, {}});
    elementsChanged(ElementChange::Appended, first);
}

void PathBase::relativeMoveTo(Point delta)
{
    const Point c = currentPoint();
    moveTo(Point(c.x + delta.x, c.y + delta.y));
}

void PathBase::relativeLineTo(Point delta)
{
    const Point c = currentPoint();
    lineTo(Point(c.x + delta.x, c.y + delta.y));
}

void PathBase::relativeCurveTo(Point end, Point control1, Point control2)
{
    const Point c = currentPoint();
    curveTo(Point(c.x + end.x, c.y + end.y), Point(c.x + control1.x, c.y + control1.y),
            Point(c.x + control2.x, c.y + control2.y));
}

void PathBase::appendPath(const PathBase &other)
{
    if (other.m_elements.empty())
        return;
    const int first = elementCount();
    // Appending a path to itself copies only its first count elements. Reserving first keeps
    // begin() valid while the copies are pushed onto the same vector.
    if (&other == this) {
        m_elements.reserve(m_elements.size() * 2);
        std::copy_n(m_elements.begin(), first, std::back_inserter(m_elements));
    } else {
        m_elements.insert(m_elements.end(), other.m_elements.begin(), other.m_elements.end());
    }
    elementsChanged(ElementChange::Appended, first);
}

void PathBase::appendRect(const Rect &rect)
{
    // Begins with its own MoveTo, so no ensureStartForDrawing call is needed, and each rectangle
    // is a separate closed subpath through minX/minY, maxX/minY, maxX/maxY, minX/maxY.
    const int first = elementCount();
    addMove(Point(rect.minX(), rect.minY()));
    addLine(Point(rect.maxX(), rect.minY()));
    addLine(Point(rect.maxX(), rect.maxY()));
    addLine(Point(rect.minX(), rect.maxY()));
    m_elements.push_back({PathElementType::ClosePath, {}});
    elementsChanged(ElementChange::Appended, first);
}

void PathBase::appendOvalInRect(const Rect &rect)
{
    const int first = elementCount();
    // Four quarter curves run from (x1, my) through (mx, y1), (x0, my) and (mx, y0) back to the
    // start. Each control is offset along the tangent by Kappa times the half-width or
    // half-height. For a 2×2 rect at (0,0), the first curve has controls (2, 1.5523) and (1.5523,
    // 2) and ends at (1, 2).
    const double x0 = rect.minX(), x1 = rect.maxX(), y0 = rect.minY(), y1 = rect.maxY();
    const double mx = x0 + rect.width() / 2.0, my = y0 + rect.height() / 2.0;
    const double kx = rect.width() / 2.0 * Kappa, ky = rect.height() / 2.0 * Kappa;
    const auto p = [](double x, double y) { return Point(static_cast<float>(x), static_cast<float>(y)); };
    addMove(p(x1, my));
    addCurve(p(x1, my + ky), p(mx + kx, y1), p(mx, y1));
    addCurve(p(mx - kx, y1), p(x0, my + ky), p(x0, my));
    addCurve(p(x0, my - ky), p(mx - kx, y0), p(mx, y0));
    addCurve(p(mx + kx, y0), p(x1, my - ky), p(x1, my));
    m_elements.push_back({PathElementType::ClosePath, {}});
    elementsChanged(ElementChange::Appended, first);
}

void PathBase::appendPoints(std::span<const Point> points)
{
    if (points.empty())
        return;
    const int first = elementCount();
    std::size_t i = 0;
    if (m_elements.empty()) {
        addMove(points[0]);
        i = 1;
    } else {
        ensureStartForDrawing();
    }
    for (; i < points.size(); ++i)
        addLine(points[i]);
    elementsChanged(ElementChange::Appended, first);
}

// Appends an arc without reporting it; the callers report the change. An empty path starts with a
// MoveTo; otherwise a line runs from the current point to the arc's start.
void PathBase::addArc(Point center, double radius, double startDegrees, double sweepDegrees)
{
    double sine = 0, cosine = 1;
    sinCosDegrees(startDegrees, sine, cosine);
    const Vec c = vec(center);
    Vec from{c.x + radius * cosine, c.y + radius * sine};
    if (m_elements.empty()) {
        addMove(point(from));
    } else {
        ensureStartForDrawing();
        addLine(point(from));
    }
    if (sweepDegrees == 0)
        return;
    // Splits the sweep into pieces of at most 90 degrees: 180 gives two pieces of 90, and 100
    // gives two of 50. The 1e-9 keeps a sweep of exactly 90 from rounding up to two pieces.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(sweepDegrees) / 90.0 - 1e-9)));
    const double step = sweepDegrees / segments;
    // Control distance along the tangent for one piece. For a 90-degree step it is 4/3·tan(22.5°)
    // ≈ 0.5523 of the radius, the same as Kappa. k takes the sign of step, so the controls follow
    // the direction of the sweep.
    const double k = 4.0 / 3.0 * std::tan(step * std::numbers::pi / 180.0 / 4.0) * radius;
    double fromSine = sine, fromCosine = cosine;
    for (int i = 1; i <= segments; ++i) {
        double toSine = 0, toCosine = 1;
        // The last end point is computed from startDegrees + sweepDegrees directly, so the arc
        // ends exactly at the requested angle.
        sinCosDegrees(i == segments ? startDegrees + sweepDegrees : startDegrees + step * i, toSine,
                      toCosine);
        const Vec to{c.x + radius * toCosine, c.y + radius * toSine};
        // The controls lie along the tangent (−sin, cos) at each end: pushed forward from the
        // start and back from the end.
        const Vec control1{from.x - k * fromSine, from.y + k * fromCosine};
        const Vec control2{to.x + k * toSine, to.y - k * toCosine};
        addCurve(point(control1), point(control2), point(to));
        from = to;
        fromSine = toSine;
        fromCosine = toCosine;
    }
}

void PathBase::appendArcWithCenter(Point center, float radius, float startAngle, float endAngle,
                                   bool clockwise)
{
    if (!finite(center) || !std::isfinite(radius) || !std::isfinite(startAngle) || !std::isfinite(endAngle))
        return;
    double sweep = static_cast<double>(endAngle) - startAngle;
    // startAngle 350 and endAngle 10 with clockwise false give a sweep of −340, wrapped to 20.
    // startAngle 10 and endAngle 350 with clockwise true give 340, wrapped to −20. A sweep already
    // in the requested direction is left as it is, and only the clamp below limits it.
    if (!clockwise && sweep < 0) {
        sweep = std::fmod(sweep, 360.0);
        if (sweep < 0)
            sweep += 360;
    } else if (clockwise && sweep > 0) {
        sweep = std::fmod(sweep, 360.0);
        if (sweep > 0)
            sweep -= 360;
    }
    sweep = std::clamp(sweep, -360.0, 360.0);
    const int first = elementCount();
    addArc(center, radius, startAngle, sweep);
    elementsChanged(ElementChange::Appended, first);
}

// Rounds the corner formed by the current point, corner and to with a circle of the given radius
// that touches both legs. The arc ends on the second leg; nothing is drawn on towards `to`.
void PathBase::appendArcFromPoint(Point corner, Point to, float radius)
{
    const int first = elementCount();
    if (m_elements.empty()) {
        addMove(corner);
        elementsChanged(ElementChange::Appended, first);
        return;
    }
    const Vec p0 = vec(currentPoint()), p1 = vec(corner), p2 = vec(to);
    const Vec u{p0.x - p1.x, p0.y - p1.y}, v{p2.x - p1.x, p2.y - p1.y};
    const double lu = std::hypot(u.x, u.y), lv = std::hypot(v.x, v.y);
    const double cross = u.x * v.y - u.y * v.x;
    const double r = radius;
    // A non-positive or non-finite radius, a zero-length leg, or legs nearly in line (cross
    // product within 1e-9 of their lengths' product) leave no circle to fit. In those cases a
    // straight line to the corner is drawn instead.
    if (!(r > 0) || !std::isfinite(r) || lu == 0 || lv == 0 || std::abs(cross) <= 1e-9 * lu * lv ||
        !std::isfinite(cross)) {
        ensureStartForDrawing();
        addLine(corner);
        elementsChanged(ElementChange::Appended, first);
        return;
    }
    const Vec un{u.x / lu, u.y / lu}, vn{v.x / lv, v.y / lv};
    const double cosTheta = std::clamp(un.x * vn.x + un.y * vn.y, -1.0, 1.0);
    const double theta = std::acos(cosTheta); // angle at the corner
    // For current point (0,0), corner (10,0), to (10,10) and radius 2: the legs meet at θ = 90°.
    // The tangent points lie 2 from the corner, at (8,0) and (10,2), and the centre lies 2/sin 45°
    // ≈ 2.83 along the bisector, at (8,2).
    const double tangentDistance = r / std::tan(theta / 2);
    const Vec t1{p1.x + un.x * tangentDistance, p1.y + un.y * tangentDistance};
    const Vec t2{p1.x + vn.x * tangentDistance, p1.y + vn.y * tangentDistance};
    Vec bisector{un.x + vn.x, un.y + vn.y};
    const double lb = std::hypot(bisector.x, bisector.y);
    bisector = {bisector.x / lb, bisector.y / lb};
    const double centreDistance = r / std::sin(theta / 2);
    const Vec centre{p1.x + bisector.x * centreDistance, p1.y + bisector.y * centreDistance};
    const double a0 = std::atan2(t1.y - centre.y, t1.x - centre.x) * 180 / std::numbers::pi;
    const double a1 = std::atan2(t2.y - centre.y, t2.x - centre.x) * 180 / std::numbers::pi;
    // Turning left (negative cross product of the two legs as measured from
    // the corner) runs the arc counter-clockwise.
    double sweep = a1 - a0;
    // In that example a0 = −90, a1 = 0 and cross = −100, so the sweep is +90. addArc then draws a
    // line from (0,0) to (8,0), followed by the quarter circle to (10,2).
    if (cross < 0) {
        while (sweep < 0)
            sweep += 360;
    } else {
        while (sweep > 0)
            sweep -= 360;
    }
    addArc(point(centre), r, a0, sweep);
    elementsChanged(ElementChange::Appended, first);
}

void PathBase::setAssociatedPoints(const Point *points, int index)
{
    if (index < 0 || index >= elementCount() || !points)
        return;
    Element &e = m_elements[static_cast<std::size_t>(index)];
    std::copy_n(points, pointCount(e.type), e.points.begin());
    elementsChanged(ElementChange::PointsSet, index);
}

void PathBase::removeAllPoints()
{
    m_elements.clear();
    elementsChanged(ElementChange::Cleared, 0);
}

void PathBase::transform(const AffineTransform &t)
{
    for (Element &e : m_elements) {
        const int n = pointCount(e.type);
        for (int i = 0; i < n; ++i)
            e.points[static_cast<std::size_t>(i)] = t.transformPoint(e.points[static_cast<std::size_t>(i)]);
    }
    elementsChanged(ElementChange::Rebuilt, 0);
}

// --- Derived paths ---------------------------------------------------------------

PathBase PathBase::flattened(float flatness) const
{
    // A flatness at or below the minimum, or NaN, falls back to MinimumFlatness.
    const double tolerance = (flatness > MinimumFlatness) ? flatness : MinimumFlatness;
    // Copying the whole path keeps its attributes (width, dash, winding rule and the rest).
    // Clearing the elements and taking a fresh stamp and an unknown finiteness stops the copied
    // caches from answering for the old elements.
    PathBase result = *this;
    result.m_elements.clear();
    result.m_elements.reserve(m_elements.size());
    result.m_finite = -1;
    result.m_stamp = nextStamp();
    Point current;
    Point subpathStart;
    std::vector<Vec> points;
    for (const Element &e : m_elements) {
        switch (e.type) {
        case PathElementType::MoveTo:
            result.m_elements.push_back(e);
            current = subpathStart = e.points[0];
            break;
        case PathElementType::LineTo:
            result.m_elements.push_back(e);
            current = e.points[0];
            break;
        case PathElementType::CurveTo:
            points.clear();
            // Each curve becomes lines from the current point to the end of each flat piece;
            // moves, lines and closes are copied unchanged.
            flattenCurve({vec(current), vec(e.points[0]), vec(e.points[1]), vec(e.points[2])}, tolerance, 0,
                         points);
            // The last piece ends exactly on the curve's end point.
            points.back() = vec(e.points[2]);
            for (const Vec &p : points)
                result.addLine(point(p));
            current = e.points[2];
            break;
        case PathElementType::ClosePath:
            result.m_elements.push_back(e);
            current = subpathStart;
            break;
        }
    }
    return result;
}

// Reverses each subpath and also the order of the subpaths, keeping their closes. M (0,0) L (1,0)
// C (c1, c2, (2,2)) Z becomes M (2,2) C (c2, c1, (1,0)) L (0,0) Z, with the curve's controls
// swapped.
PathBase PathBase::reversed() const
{
    PathBase result = *this;
    result.m_elements.clear();
    result.m_elements.reserve(m_elements.size());
    result.m_finite = -1;
    result.m_stamp = nextStamp();

    // Subpaths as index ranges [begin, end) of drawing elements after their
    // start point, walked from the last one to the first.
    struct Subpath {
        Point start;
        std::size_t begin = 0;
        std::size_t end = 0;
        bool closed = false;
    };
    std::vector<Subpath> subpaths;
    Point subpathStart;
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        const Element &e = m_elements[i];
        if (e.type == PathElementType::MoveTo) {
            subpathStart = e.points[0];
            // A MoveTo opens a subpath whose range stays empty until drawing elements follow.
            // Several moves in a row each leave a subpath that reverses to a lone MoveTo.
            subpaths.push_back({subpathStart, i + 1, i + 1, false});
        } else if (e.type == PathElementType::ClosePath) {
            if (!subpaths.empty() && !subpaths.back().closed)
                subpaths.back().closed = true;
        } else {
            // A drawing element after a close, or at the very start, opens a subpath from the last
            // move's point, the same point ensureStartForDrawing would draw from.
            if (subpaths.empty() || subpaths.back().closed)
                subpaths.push_back({subpathStart, i, i, false});
            subpaths.back().end = i + 1;
        }
    }

    for (auto s = subpaths.rbegin(); s != subpaths.rend(); ++s) {
        const auto startOf = [&](std::size_t i) {
            // An element starts at the subpath start if it is the first element, and otherwise at
            // the previous element's end.
            return i == s->begin ? s->start : endPoint(m_elements[i - 1]);
        };
        result.addMove(s->end > s->begin ? endPoint(m_elements[s->end - 1]) : s->start);
        for (std::size_t i = s->end; i > s->begin; --i) {
            const Element &e = m_elements[i - 1];
            if (e.type == PathElementType::CurveTo)
                result.addCurve(e.points[1], e.points[0], startOf(i - 1));
            else
                result.addLine(startOf(i - 1));
        }
        if (s->closed)
            result.m_elements.push_back({PathElementType::ClosePath, {}});
    }
    return result;
}

// --- Geometry ----------------------------------------------------------------------

Rect PathBase::bounds() const
{
    // Every change of the elements takes a new stamp, never 0.
    if (m_boundsStamp == m_stamp && m_stamp != 0)
        return m_bounds;
    m_bounds = measuredBounds();
    m_boundsStamp = m_stamp;
    return m_bounds;
}

// Tight bounds of the drawn curve: the end points plus each curve's interior extremes in x and y,
// so control points may lie outside. For p0 (0,0), p1 (0,1), p2 (1,1), p3 (1,0), the box is 1 wide
// and 0.75 high.
Rect PathBase::measuredBounds() const
{
    BoundsBuilder builder;
    Point current;
    Point subpathStart;
    Extremes ts;
    for (const Element &e : m_elements) {
        switch (e.type) {
        case PathElementType::MoveTo:
            builder.add(e.points[0]);
            current = subpathStart = e.points[0];
            break;
        case PathElementType::LineTo:
            builder.add(e.points[0]);
            current = e.points[0];
            break;
        case PathElementType::CurveTo: {
            const Cubic c{vec(current), vec(e.points[0]), vec(e.points[1]), vec(e.points[2])};
            builder.add(e.points[2]);
            ts.clear();
            addCurveExtremes(c.p0.x, c.p1.x, c.p2.x, c.p3.x, ts);
            addCurveExtremes(c.p0.y, c.p1.y, c.p2.y, c.p3.y, ts);
            for (double t : ts) {
                const Vec p = c.at(t);
                builder.add(p.x, p.y);
            }
            current = e.points[2];
            break;
        }
        case PathElementType::ClosePath:
            current = subpathStart;
            break;
        }
    }
    return builder.rect();
}

Rect PathBase::controlPointBounds() const
{
    BoundsBuilder builder;
    for (const Element &e : m_elements) {
        const int n = pointCount(e.type);
        for (int i = 0; i < n; ++i)
            builder.add(e.points[static_cast<std::size_t>(i)]);
    }
    return builder.rect();
}

// Casts a ray towards +x and sums the signed crossings. Each subpath counts as closed: its closing
// edge is added at a ClosePath, at the next MoveTo, or at the end.
bool PathBase::containsPoint(Point p) const
{
    const Vec q = vec(p);
    int winding = 0;
    Vec current, subpathStart;
    bool open = false;
    for (const Element &e : m_elements) {
        switch (e.type) {
        case PathElementType::MoveTo:
            if (open)
                winding += edgeWinding(q, current, subpathStart);
            current = subpathStart = vec(e.points[0]);
            open = true;
            break;
        case PathElementType::LineTo:
            winding += edgeWinding(q, current, vec(e.points[0]));
            current = vec(e.points[0]);
            break;
        case PathElementType::CurveTo:
            winding += curveWinding(q, {current, vec(e.points[0]), vec(e.points[1]), vec(e.points[2])}, 0);
            current = vec(e.points[2]);
            break;
        case PathElementType::ClosePath:
            winding += edgeWinding(q, current, subpathStart);
            current = subpathStart;
            open = false;
            break;
        }
    }
    if (open)
        winding += edgeWinding(q, current, subpathStart);
    // Even-odd tests parity, and −1 % 2 is −1, so odd negative windings also count as inside.
    // Otherwise any non-zero winding is inside.
    return m_windingRule == WindingRule::EvenOdd ? (winding % 2) != 0 : winding != 0;
}

// --- Attributes and drawing ------------------------------------------------------

void PathBase::setLineDash(std::span<const float> pattern, float phase)
{
    m_dash.assign(pattern.begin(), pattern.end());
    m_dashPhase = phase;
}

// Adds the elements to whatever path cr already holds. A path with a non-finite coordinate adds
// nothing and answers false.
bool PathBase::addToCairo(cairo_t *cr) const
{
    if (!hasFinitePoints())
        return false;
    for (const Element &e : m_elements) {
        switch (e.type) {
        case PathElementType::MoveTo:
            cairo_move_to(cr, e.points[0].x, e.points[0].y);
            break;
        case PathElementType::LineTo:
            cairo_line_to(cr, e.points[0].x, e.points[0].y);
            break;
        case PathElementType::CurveTo:
            cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                           e.points[2].y);
            break;
        case PathElementType::ClosePath:
            cairo_close_path(cr);
            break;
        }
    }
    return true;
}

void PathBase::applyStrokeSettings(cairo_t *cr) const
{
    // A non-positive or non-finite width falls back to the length of one device unit in user
    // space: under a scale of 2 it is 0.5.
    double width = m_lineWidth;
    if (!(width > 0) || !std::isfinite(width)) {
        double dx = 1, dy = 0;
        cairo_device_to_user_distance(cr, &dx, &dy);
        width = std::hypot(dx, dy);
    }
    // A miter limit that is not a positive finite number becomes 10, and a non-finite dash phase
    // becomes 0.
    setCairoLineSettings(cr, width, m_lineCap, m_lineJoin,
                         std::isfinite(m_miterLimit) && m_miterLimit > 0 ? m_miterLimit : 10.0, m_dash,
                         std::isfinite(m_dashPhase) ? m_dashPhase : 0.0);
}

void PathBase::applyFillRule(cairo_t *cr) const
{
    cairo_set_fill_rule(cr, m_windingRule == WindingRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                  : CAIRO_FILL_RULE_WINDING);
}

} // namespace scrivane
