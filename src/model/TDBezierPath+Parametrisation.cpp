/*
 * Maps overall fractions of a path's length to an element and a local fraction, and evaluates
 * points, derivatives, unit tangents, curvature and arc-length corrected parameters there.
 * `elementPercentage` keeps a small ring of recent lookups, which `elementsDidChange` empties
 * after every edit so that no stale element index is returned. The overall-fraction forms go
 * through `atRememberedElement`, which also records the element and local fraction for later
 * queries. The stroke-space mappings combine a point and unit tangent with `offsetAlongNormal`,
 * scaled by line width and the pressure factor.
 */
#include "model/TDBezierPath.h"

#include "model/curvefit/ArcLength.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace scrivane {

namespace {

// arcdistance places a point along a curve within this tolerance.
constexpr float DistanceError = 1.0f;

// Moves p along the normal (-tangent.y, tangent.x) by y line widths times k; tangent (1, 0), y
// 0.5, width 4 and k 1 give an offset of (0, 2).
Point offsetAlongNormal(Point p, Point unitTangent, float y, float width, float k)
{
    return Point(p.x - unitTangent.y * y * width * k, p.y + unitTangent.x * y * width * k);
}

// The sum of the curve's four points (from `start`, then the curve
// element's control points and end) weighted by w0 to w3: a point of the
// curve or its derivative, by the weights.
Point weighted(Point start, const PathBase::Element &curve, float w0, float w1, float w2, float w3)
{
    const Point c1 = curve.points[0], c2 = curve.points[1], end = curve.points[2];
    return Point(w0 * start.x + w1 * c1.x + w2 * c2.x + w3 * end.x,
                 w0 * start.y + w1 * c1.y + w2 * c2.y + w3 * end.y);
}

} // namespace

// --- Mapping fractions to elements ---------------------------------------------

int TDBezierPath::elementPercentage(float &t, float f) const
{
    // A hit needs a live entry (element not -1) and an exactly equal fraction; nearby fractions
    // are located afresh.
    for (const Located &r : m_recent) {
        if (r.element >= 0 && r.f == f) {
            t = r.t;
            return r.element;
        }
    }
    const int e = locate(t, f);
    // The ring overwrites its oldest entry, so the fifth distinct fraction replaces the first.
    m_recent[m_nextRecent] = {f, e, t};
    m_nextRecent = (m_nextRecent + 1) % RecentLookups;
    return e;
}

void TDBezierPath::elementsDidChange(ElementChange change, int index)
{
    TDBezierPathCache::elementsDidChange(change, index);
    // Marking every entry -1 is what keeps `elementPercentage` from answering indexes of the old
    // elements.
    for (Located &r : m_recent)
        r.element = -1;
}

int TDBezierPath::locate(float &t, float f) const
{
    // Index 0 is the initial move, so each search below starts at element 1.
    const std::span<const float> l = elementLengths();
    const int n = static_cast<int>(l.size());
    const float total = length();
    if (f < 0.0f) {
        // Extrapolated before the start of the first element that has a
        // length (element 1 unless that one is degenerate).
        for (int i = 1; i < n; ++i) {
            if (l[i] != 0.0f) {
                // Extrapolates backwards: f -0.1, total 100 and l[1] 20 give t = -0.5.
                t = f * total / l[i];
                return i;
            }
        }
    } else {
        float d = f * total;
        const int i = subtractLengthsUntilNegative(d);
        if (i < n) {
            // d comes back as the remainder after taking off element i's length; for lengths {0,
            // 30, 70} and f 0.5, d is 50, then 20, then -50 at i = 2, so t = 20 / 70.
            t = (d + l[i]) / l[i];
            return i;
        }
        // f lies at or beyond the end: the leftover d extends the last element of non-zero length,
        // so 20 left over on a length of 70 gives t = 1 + 20/70.
        for (int j = n - 1; j >= 1; --j) {
            if (l[j] != 0.0f) {
                t = d / l[j] + 1.0f;
                return j;
            }
        }
    }
    // Nothing has a length: the last element that draws, at its start.
    t = 0.0f;
    // Reached when no element has a length, including every f below 0 on such a path.
    for (int j = n - 1; j >= 1; --j) {
        if (elementAtIndex(j) != PathElementType::MoveTo)
            return j;
    }
    // An empty path, or one of moves only.
    return 0;
}

float TDBezierPath::elementPercentageFromElement(int e, float f) const
{
    const float l = lengthOfElement(e);
    if (l == 0.0f)
        return 0.0f;
    // Total 100, 30 before element e and l 70: f 0.5 gives (50 - 30) / 70, about 0.29.
    return (f * length() - lengthToElement(e)) / l;
}

float TDBezierPath::overallPercentageForElementPercentage(float t, int e) const
{
    const float total = length();
    if (total == 0.0f)
        return 0.0f;
    return (t * lengthOfElement(e) + lengthToElement(e)) / total;
}

// --- Within one element ------------------------------------------------------------

Point TDBezierPath::pointAt(float t, int e) const
{
    if (e < 0 || e >= elementCount())
        return Point();
    const Element &element = elements()[static_cast<std::size_t>(e)];
    const Point s = startPointOfElement(e);
    switch (element.type) {
    case PathElementType::LineTo:
    case PathElementType::ClosePath:
        return pointOnSegment(s, endPointOfElement(e), t);
    case PathElementType::CurveTo: {
        const float u = 1.0f - t;
        // The cubic Bernstein weights of the start, both handles and the end.
        return weighted(s, element, u * u * u, 3.0f * t * u * u, 3.0f * t * t * u, t * t * t);
    }
    case PathElementType::MoveTo:
        // A move has no point of its own; the zero point is answered after the warning.
        qWarning("PA can't handle move to");
        break;
    }
    return Point();
}

Point TDBezierPath::rawGradientAt(float t, int e) const
{
    if (e < 0 || e >= elementCount())
        return Point();
    const Element &element = elements()[static_cast<std::size_t>(e)];
    const Point s = startPointOfElement(e);
    switch (element.type) {
    case PathElementType::LineTo:
    case PathElementType::ClosePath: {
        const Point p = endPointOfElement(e);
        // A straight element's derivative is its end minus its start, the same at every t.
        return Point(p.x - s.x, p.y - s.y);
    }
    case PathElementType::CurveTo: {
        const float u = 1.0f - t;
        // The derivatives of the Bernstein weights; at t = 0 they are -3, 3, 0, 0, giving 3 times
        // (first handle minus start).
        return weighted(s, element, -3.0f * u * u, 3.0f * (3.0f * t * t - 4.0f * t + 1.0f),
                        3.0f * t * (2.0f - 3.0f * t), 3.0f * t * t);
    }
    case PathElementType::MoveTo:
        qWarning("GA can't handle move to");
        break;
    }
    return Point();
}

Point TDBezierPath::gradientAt(float t, int e) const
{
    // Keeps t off the ends, where a handle lying on its end point gives a zero derivative.
    if (t < 0.001f)
        t = 0.001f;
    if (t > 0.999f)
        t = 0.999f;
    return unitDirection(rawGradientAt(t, e));
}

Point TDBezierPath::myGradientAt(float t, int e) const
{
    const float l = lengthOfElement(e);
    if (l == 0.0f)
        return Point();
    const Point g = rawGradientAt(t, e);
    // Converts the derivative by local fraction into one by overall fraction: with total 100 and
    // element length 25 it is multiplied by 4.
    const float scale = length() / l;
    return Point(g.x * scale, g.y * scale);
}

float TDBezierPath::curvatureAt(float t, int e) const
{
    if (e < 0 || e >= elementCount())
        return 0.0f;
    const Element &element = elements()[static_cast<std::size_t>(e)];
    if (element.type == PathElementType::MoveTo) {
        qWarning("CA can't handle move to");
        return 0.0f;
    }
    if (element.type != PathElementType::CurveTo)
        return 0.0f;
    const Point s = startPointOfElement(e);
    const Point c1 = element.points[0], c2 = element.points[1], end = element.points[2];
    const float u = 1.0f - t;
    const auto first = [&](float a0, float a1, float a2, float a3) {
        // First and second derivatives of one coordinate in difference form.
        return 3.0f * (u * (u * (a1 - a0) + t * (a2 - a1)) + t * (u * (a2 - a1) + t * (a3 - a2)));
    };
    const auto second = [&](float a0, float a1, float a2, float a3) {
        return 6.0f * (u * ((a2 - a1) - (a1 - a0)) + t * ((a3 - a2) - (a2 - a1)));
    };
    const float dx = first(s.x, c1.x, c2.x, end.x);
    const float dy = first(s.y, c1.y, c2.y, end.y);
    const float ddx = second(s.x, c1.x, c2.x, end.x);
    const float ddy = second(s.y, c1.y, c2.y, end.y);
    const float denominator = std::pow(dx * dx + dy * dy, 1.5f);
    // Where the curve stops (a cusp, a curve of zero length) there is no
    // curvature to speak of.
    if (!(denominator > 0.0f) || !std::isfinite(denominator))
        return 0.0f;
    // Signed curvature (x'y'' - y'x'') / |B'|^3; its sign follows the turning direction.
    return (dx * ddy - dy * ddx) / denominator;
}

float TDBezierPath::betterPointAt(float t, int e) const
{
    // Lines and closes already advance uniformly with arc length, so t stands.
    if (e < 0 || e >= elementCount() || elementAtIndex(e) != PathElementType::CurveTo)
        return t;
    const Element &element = elements()[static_cast<std::size_t>(e)];
    const Point V[4] = {startPointOfElement(e), element.points[0], element.points[1], element.points[2]};
    // Looks for the parameter whose arc length from the start is t times the element's length; a
    // negative answer means none was found.
    const float found = arcdistance(V, DistanceError, t * lengthOfElement(e));
    if (found >= 0.0f)
        return found;
    // Not found: the length asked for lies at or before the start, or at or
    // beyond the end as measured.
    if (t <= 0.0f)
        return t;
    // A failed t in (0, 1] answers the end; t beyond 1 is passed through.
    return t > 1.0f ? t : 1.0f;
}

// --- At an overall fraction ---------------------------------------------------------

Point TDBezierPath::pointAt(float f) const
{
    // Each of these records the element and local fraction for `lastElementAccessed` and
    // `lastElementPercentage`.
    return atRememberedElement(f, [this](float t, int e) { return pointAt(t, e); });
}

Point TDBezierPath::gradientAt(float f) const
{
    return atRememberedElement(f, [this](float t, int e) { return gradientAt(t, e); });
}

Point TDBezierPath::myGradientAt(float f) const
{
    return atRememberedElement(f, [this](float t, int e) { return myGradientAt(t, e); });
}

float TDBezierPath::curvatureAt(float f) const
{
    // Radii below 1 are cut off: a curvature of 2 answers 1.
    return std::clamp(atRememberedElement(f, [this](float t, int e) { return curvatureAt(t, e); }), -1.0f,
                      1.0f);
}

float TDBezierPath::betterPointAt(float f) const
{
    return atRememberedElement(f, [this, f](float t, int e) {
        // f is answered unchanged for straight elements.
        if (elementAtIndex(e) != PathElementType::CurveTo)
            return f;
        // The corrected parameter goes back to an overall fraction of the whole path.
        return overallPercentageForElementPercentage(betterPointAt(t, e), e);
    });
}

// --- Offset points ----------------------------------------------------------------------

Point TDBezierPath::transformedCoordinate(Point p) const
{
    float t = 0;
    const int e = elementPercentage(t, p.x);
    // Only the local fraction is recorded here; the element index stays as before.
    m_lastElementPercentage = t;
    // The pressure factor is read at the overall fraction x.
    const float k = m_pressure ? m_pressure->pressureAt(p.x) : 1.0f;
    return offsetAlongNormal(pointAt(t, e), gradientAt(t, e), p.y, lineWidth(), k);
}

Point TDBezierPath::transformedCoordinate(Point p, int e) const
{
    // x is used directly as element e's local fraction.
    return offsetAlongNormal(pointAt(p.x, e), gradientAt(p.x, e), p.y, lineWidth(), 1.0f);
}

Point TDBezierPath::transformedTotalCoordinate(Point p, int e) const
{
    // x is measured against element e's span even when it lies outside it.
    const float t = elementPercentageFromElement(e, p.x);
    const float k = m_pressure ? m_pressure->pressureAt(p.x) : 1.0f;
    return offsetAlongNormal(pointAt(t, e), gradientAt(t, e), p.y, lineWidth(), k);
}

Point TDBezierPath::transformedCoordinate(Point p, int first, int last) const
{
    float t = 0;
    int e = elementPercentage(t, p.x);
    // Outside the range, t is taken relative to the bounding element and then clamped: an f lying
    // in element 1 with first = 2 gives a negative t, clamped to 0, the start of element 2.
    if (e < first) {
        e = first;
        t = elementPercentageFromElement(e, p.x);
    } else if (e > last) {
        e = last;
        t = elementPercentageFromElement(e, p.x);
    }
    if (t < 0.0f)
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    const float k = m_pressure ? m_pressure->pressureAt(p.x) : 1.0f;
    return offsetAlongNormal(pointAt(t, e), gradientAt(t, e), p.y, lineWidth(), k);
}

} // namespace scrivane
