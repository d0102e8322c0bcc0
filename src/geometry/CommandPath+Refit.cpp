#include "geometry/CommandPath.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace scrivane {

namespace {

bool usableThreshold(float threshold)
{
    return threshold > 0.0f && std::isfinite(threshold);
}

struct Point2 {
    double x = 0, y = 0;
};

Point2 bezierAt(const Point2 c[4], double u)
{
    const double v = 1 - u;
    const double b0 = v * v * v, b1 = 3 * u * v * v, b2 = 3 * u * u * v, b3 = u * u * u;
    return {b0 * c[0].x + b1 * c[1].x + b2 * c[2].x + b3 * c[3].x, b0 * c[0].y + b1 * c[1].y + b2 * c[2].y + b3 * c[3].y};
}

// Sum over the inner points of the squared distance to the curve at their
// parameters.
double fitError(const std::vector<Point2> &p, const std::vector<double> &u, const Point2 c[4])
{
    double e = 0;
    for (std::size_t i = 1; i + 1 < p.size(); ++i) {
        const Point2 q = bezierAt(c, u[i]);
        e += (q.x - p[i].x) * (q.x - p[i].x) + (q.y - p[i].y) * (q.y - p[i].y);
    }
    return e;
}

// The two inner control points by least squares with both ends fixed;
// false when the system is singular.
bool solveControls(const std::vector<Point2> &p, const std::vector<double> &u, Point2 c[4])
{
    const std::size_t n = p.size();
    double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double t = u[i], v = 1 - t;
        const double b1 = 3 * t * v * v, b2 = 3 * t * t * v;
        const double rx = p[i].x - v * v * v * p[0].x - t * t * t * p[n - 1].x;
        const double ry = p[i].y - v * v * v * p[0].y - t * t * t * p[n - 1].y;
        c11 += b1 * b1;
        c12 += b1 * b2;
        c22 += b2 * b2;
        x1 += b1 * rx;
        x2 += b2 * rx;
        y1 += b1 * ry;
        y2 += b2 * ry;
    }
    const double det = c11 * c22 - c12 * c12;
    if (!(std::fabs(det) >= 1e-6))
        return false;
    c[0] = p[0];
    c[3] = p[n - 1];
    c[1] = {(c22 * x1 - c12 * x2) / det, (c22 * y1 - c12 * y2) / det};
    c[2] = {(c11 * x2 - c12 * x1) / det, (c11 * y2 - c12 * y1) / det};
    return true;
}

double squaredDistanceToSegment(Point2 q, Point2 a, Point2 b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    const double u = l2 > 0 ? std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
    const double ex = q.x - (a.x + u * dx), ey = q.y - (a.y + u * dy);
    return ex * ex + ey * ey;
}

// Whether the cubic and the polyline through p lie within `limit` of each
// other both ways.  The least squares only bounds the distances at the
// points, at their parameters: between them the curve may bulge from the
// polyline, and the polyline's corners stand off the curve.  Piece i of the
// curve (between the parameters of points i and i + 1) is compared with the
// segments near segment i only, which can only overstate a distance.
bool withinBothWays(const std::vector<Point2> &p, const std::vector<double> &u, const Point2 c[4],
                    double limit)
{
    // Pieces i, i - 1, i + 1, i - 2, i + 2: the nearest is most often the
    // first.
    constexpr int kNear[] = {0, -1, 1, -2, 2};
    const int n = int(p.size());
    const double limit2 = limit * limit;
    // The curve sampled so finely that its chords stand off it by a small
    // part of the limit; samples of piece i are firstSample[i] up to
    // firstSample[i + 1], both included.
    std::vector<Point2> q;
    std::vector<int> firstSample(std::size_t(n), 0);
    q.reserve(std::size_t(4 * n));
    for (int i = 0; i + 1 < n; ++i) {
        firstSample[std::size_t(i)] = int(q.size());
        const Point2 a = bezierAt(c, u[std::size_t(i)]), b = bezierAt(c, u[std::size_t(i) + 1]);
        const double ex = p[std::size_t(i) + 1].x - p[std::size_t(i)].x,
                     ey = p[std::size_t(i) + 1].y - p[std::size_t(i)].y;
        const double span =
            std::sqrt(std::max((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y), ex * ex + ey * ey));
        const int m = std::clamp(int(std::ceil(2 * span / limit)), 2, 64);
        q.push_back(a);
        for (int k = 1; k < m; ++k)
            q.push_back(bezierAt(c, u[std::size_t(i)] + (u[std::size_t(i) + 1] - u[std::size_t(i)]) * k / m));
    }
    firstSample[std::size_t(n) - 1] = int(q.size());
    q.push_back(c[3]);
    for (int i = 0; i + 1 < n; ++i) {
        // Curve to polyline.
        for (int s = firstSample[std::size_t(i)]; s <= firstSample[std::size_t(i) + 1]; ++s) {
            bool near = false;
            for (int k = 0; k < 5 && !near; ++k) {
                const int j = i + kNear[k];
                near = j >= 0 && j + 1 < n &&
                       squaredDistanceToSegment(q[std::size_t(s)], p[std::size_t(j)],
                                                p[std::size_t(j) + 1]) <= limit2;
            }
            if (!near)
                return false;
        }
        // Polyline to curve: points along the segment as densely as the
        // curve's samples.
        const int m = firstSample[std::size_t(i) + 1] - firstSample[std::size_t(i)];
        const Point2 a = p[std::size_t(i)], b = p[std::size_t(i) + 1];
        for (int k = 0; k <= m; ++k) {
            const Point2 x = {a.x + (b.x - a.x) * k / m, a.y + (b.y - a.y) * k / m};
            bool near = false;
            for (int r = 0; r < 5 && !near; ++r) {
                const int j = i + kNear[r];
                if (j < 0 || j + 1 >= n)
                    continue;
                for (int s = firstSample[std::size_t(j)]; s < firstSample[std::size_t(j) + 1] && !near; ++s)
                    near = squaredDistanceToSegment(x, q[std::size_t(s)], q[std::size_t(s) + 1]) <= limit2;
            }
            if (!near)
                return false;
        }
    }
    return true;
}

CommandPath::CubicFit fitOf(const Point2 c[4])
{
    return {{float(c[3].x), float(c[3].y)},
            {float(3 * (c[1].x - c[0].x)), float(3 * (c[1].y - c[0].y))},
            {float(3 * (c[3].x - c[2].x)), float(3 * (c[3].y - c[2].y))}};
}

} // namespace

float nearestParameterStep(EnginePoint point, const EnginePoint cubic[4], float u)
{
    const double t = u, v = 1 - t;
    Point2 c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = {cubic[k].x, cubic[k].y};
    const Point2 b = bezierAt(c, t);
    // First and second derivatives.
    const double d1x = 3 * (v * v * (c[1].x - c[0].x) + 2 * t * v * (c[2].x - c[1].x) + t * t * (c[3].x - c[2].x));
    const double d1y = 3 * (v * v * (c[1].y - c[0].y) + 2 * t * v * (c[2].y - c[1].y) + t * t * (c[3].y - c[2].y));
    const double d2x = 6 * (v * (c[2].x - 2 * c[1].x + c[0].x) + t * (c[3].x - 2 * c[2].x + c[1].x));
    const double d2y = 6 * (v * (c[2].y - 2 * c[1].y + c[0].y) + t * (c[3].y - 2 * c[2].y + c[1].y));
    const double dx = b.x - point.x, dy = b.y - point.y;
    const double denominator = d1x * d1x + d1y * d1y + dx * d2x + dy * d2y;
    if (!(std::fabs(denominator) > 1e-7))
        return u;
    const double next = t - (dx * d1x + dy * d1y) / denominator;
    return std::isfinite(next) ? float(next) : u;
}

bool CommandPath::fitCubicToPoints(int first, int last, float threshold, CubicFit &fit) const
{
    return fitRun(first, last, threshold, true, fit);
}

bool CommandPath::fitRun(int first, int last, float threshold, bool bothWays, CubicFit &fit) const
{
    if (first < 0 || last >= pointCount() || last - first < 1 || !usableThreshold(threshold))
        return false;
    const int n = last - first + 1;
    std::vector<Point2> p(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        p[std::size_t(i)] = {mPoints[std::size_t(first + i)].x, mPoints[std::size_t(first + i)].y};
    const double limit = double(threshold) * threshold;
    // What the polyline may be off its curves is kept out of the bound
    // (coalesce flattens curves to within 1/32 of the threshold).
    const double bound = threshold * (1.0 - 1.0 / 32);
    if (n == 2) {
        // The straight cubic: both tangents along the chord.
        const float cx = float(p[1].x - p[0].x), cy = float(p[1].y - p[0].y);
        fit = {{float(p[1].x), float(p[1].y)}, {cx, cy}, {cx, cy}};
        return true;
    }
    std::vector<double> u(std::size_t(n), 0.0);
    double total = 0;
    for (int i = 1; i < n; ++i) {
        total += std::hypot(p[std::size_t(i)].x - p[std::size_t(i) - 1].x, p[std::size_t(i)].y - p[std::size_t(i) - 1].y);
        u[std::size_t(i)] = total;
    }
    if (!(total >= 1e-5))
        return false;
    for (double &v : u)
        v /= total;
    if (n == 3) {
        // Too few points for the least squares: the curve whose tangents
        // are the two sides, kept only when it passes the middle point
        // within the threshold.
        const Point2 c[4] = {p[0],
                             {p[0].x + (p[1].x - p[0].x) / 3, p[0].y + (p[1].y - p[0].y) / 3},
                             {p[2].x - (p[2].x - p[1].x) / 3, p[2].y - (p[2].y - p[1].y) / 3},
                             p[2]};
        if (!(limit > fitError(p, u, c)) || (bothWays && !withinBothWays(p, u, c, bound)))
            return false;
        fit = fitOf(c);
        return true;
    }
    Point2 c[4];
    if (!solveControls(p, u, c))
        return false;
    const double e1 = fitError(p, u, c);
    if (!(limit > e1))
        return false;
    std::vector<double> firstParameters;
    if (bothWays)
        firstParameters = u;
    // One Newton pass on the parameters, each kept between its neighbours,
    // then the least squares again.
    EnginePoint control[4];
    for (int k = 0; k < 4; ++k)
        control[k] = {float(c[k].x), float(c[k].y)};
    for (int i = 1; i + 1 < n; ++i) {
        const float stepped = nearestParameterStep({float(p[std::size_t(i)].x), float(p[std::size_t(i)].y)}, control,
                                                   float(u[std::size_t(i)]));
        u[std::size_t(i)] = std::clamp(double(stepped), u[std::size_t(i) - 1], u[std::size_t(i) + 1]);
    }
    // The first curve stands when the second cannot be solved; a second
    // that strays further fails the fit.  Either must keep to the bound
    // both ways when asked.
    Point2 d[4];
    if (!solveControls(p, u, d)) {
        if (bothWays && !withinBothWays(p, firstParameters, c, bound))
            return false;
        fit = fitOf(c);
        return true;
    }
    if (!(fitError(p, u, d) < e1 + 1e-5))
        return false;
    if (bothWays && !withinBothWays(p, u, d, bound)) {
        if (!withinBothWays(p, firstParameters, c, bound))
            return false;
        fit = fitOf(c);
        return true;
    }
    fit = fitOf(d);
    return true;
}

namespace {

bool drawing(const PathCommand &c)
{
    return c.type() == kPathLineTo || c.type() == kPathCubicTo || c.type() == kPathArcTo;
}

} // namespace

void CommandPath::coalesce(float threshold)
{
    cancelBezier();
    closeSubpath(0);
    if (commandCount() < 3 || !usableThreshold(threshold))
        return;
    setWeighted(false);
    setBackData(false);
    // Curves flattened to within 1/32 of the threshold, lines cut every
    // four thresholds.
    convertWithLimit(threshold / 8, 4 * threshold);
    // The commands are rewritten in place: a run never writes more
    // commands than it reads.
    PathCommandArray &source = mCommands;
    const int n = int(source.size());
    int write = 0;
    auto put = [&](const PathCommand &c) { source[std::size_t(write++)] = c; };
    // The polyline point where the next run starts.
    int from = source[0].associatedPoint;
    auto cubicOf = [](const CubicFit &fit, int associatedPoint) {
        PathCommand c;
        c.kind = kPathCubicTo;
        c.associatedPoint = associatedPoint;
        c.x = fit.end.x;
        c.y = fit.end.y;
        c.startTangentX = fit.startTangent.x;
        c.startTangentY = fit.startTangent.y;
        c.endTangentX = fit.endTangent.x;
        c.endTangentY = fit.endTangent.y;
        return c;
    };
    for (int i = 0; i < n;) {
        const PathCommand c = source[std::size_t(i)];
        if (!drawing(c)) {
            switch (c.type()) {
            case kPathMoveTo:
            case kPathClose:
                put(c);
                break;
            case kPathBezierTo: {
                int count = std::max(0, c.count);
                while (count > 0 &&
                       (i + count >= n || source[std::size_t(i + count)].type() != kPathIntermediatePoint))
                    --count;
                for (int k = 0; k <= count; ++k)
                    put(source[std::size_t(i + k)]);
                i += count;
                break;
            }
            default:
                break;
            }
            if (c.associatedPoint >= 0)
                from = c.associatedPoint;
            ++i;
            continue;
        }
        // A run grows greedily, command by command, while one cubic fits
        // its points by least squares; a corner is taken in only when the
        // cubic runs across it well within the threshold, and a close ends
        // the run.
        int last = i;
        for (int j = i + 1; j < n; ++j) {
            const PathCommand &d = source[std::size_t(j)];
            const bool corner = d.type() == kPathForcedPoint;
            if (!drawing(d) && !corner && d.type() != kPathClose)
                break;
            CubicFit fit;
            if (d.associatedPoint < 0 ||
                !fitRun(from, d.associatedPoint, corner ? 0.1f * threshold : threshold, false, fit))
                break;
            last = j;
            if (d.type() == kPathClose)
                break;
        }
        // The least squares only weighs the points: the run's cubic must
        // also keep within the threshold of its polyline both ways, else
        // the run gives back commands until one does.
        for (;; --last) {
            while (last > i && !drawing(source[std::size_t(last)]) &&
                   source[std::size_t(last)].type() != kPathClose)
                --last;
            CubicFit fit;
            if (last == i) {
                put(c);
                break;
            }
            const int to = source[std::size_t(last)].associatedPoint;
            if (fitRun(from, to, threshold, true, fit)) {
                put(cubicOf(fit, to));
                break;
            }
        }
        // A close that the cubic took in still closes; a corner that it did
        // not cross, or a close that it did not take in, comes next.
        const PathCommand taken = source[std::size_t(last)];
        if (taken.type() == kPathClose)
            put(taken);
        if (taken.associatedPoint >= 0)
            from = taken.associatedPoint;
        i = last + 1;
    }
    mCommands.resize(std::size_t(write));
    mPendingMoveTo = -1;
}

void CommandPath::fitPolylineSubpath(int first, int last, float threshold)
{
    last = std::min(last, pointCount() - 1);
    if (first < 0 || last - first < 1 || !usableThreshold(threshold))
        return;
    const PolylinePoint start = mPoints[std::size_t(first)];
    moveTo(start.x, start.y);
    EnginePoint end = {start.x, start.y};
    int k = first;
    while (k < last) {
        int j = k + 1;
        std::optional<CubicFit> best;
        for (;;) {
            if (mPoints[std::size_t(j)].kind == kPolylineForced)
                break;
            if (j - k >= 2) {
                CubicFit fit;
                if (!fitCubicToPoints(k, j, threshold, fit)) {
                    --j;
                    break;
                }
                best = fit;
            }
            if (j == last)
                break;
            ++j;
        }
        const PolylinePoint &to = mPoints[std::size_t(j)];
        if (best && j - k >= 2)
            cubicTo(best->end.x, best->end.y, best->startTangent.x, best->startTangent.y, best->endTangent.x,
                    best->endTangent.y);
        else
            lineTo(to.x, to.y);
        end = {to.x, to.y};
        k = j;
    }
    if (std::fabs(end.x - start.x) < 1e-5f && std::fabs(end.y - start.y) < 1e-5f)
        close();
}

void CommandPath::simplifyPolyline(float threshold)
{
    if (pointCount() < 2 || !usableThreshold(threshold))
        return;
    reset();
    const int n = pointCount();
    int first = 0;
    for (int i = 1; i <= n; ++i) {
        if (i == n || mPoints[std::size_t(i)].kind == kPolylineMoveTo) {
            fitPolylineSubpath(first, i - 1, threshold);
            first = i;
        }
    }
}

} // namespace scrivane
