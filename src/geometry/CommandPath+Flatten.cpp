/*
 * Turns a CommandPath's commands into polyline points, feeds those points into a PolyGraph as
 * edges, and evaluates a point and tangent at a parameter on any command. Lines, cubics and
 * quadratic spans are halved recursively, and arcs are stepped by angle; the interior points go
 * through PointSink, and the walk then adds the command's own end point. convertToPolylineBack
 * tags every point with its command index and parameter t. convertWithLimit tags only the interior
 * points that way and stores each command's last point index in associatedPoint. Every walk
 * rebuilds the points from scratch, so fill reads whichever conversion ran last.
 */
#include "geometry/CommandPath.h"

#include "geometry/PolyGraph.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace scrivane {

namespace {

// Each curve or span is halved at most eight levels deep, which gives at most 2^8 - 1 = 255
// interior points.
constexpr int kSubdivisionDepth = 8;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// A line is never cut into more pieces than this, whatever the tolerance.
constexpr float kMaxLinePieces = 65536.0f;

// Rejects zero, negative values, NaN and infinity. NaN fails the first test because comparisons
// with NaN are false.
bool positive(float tolerance)
{
    return tolerance > 0.0f && std::isfinite(tolerance);
}

float cross(EnginePoint a, EnginePoint b)
{
    return a.x * b.y - a.y * b.x;
}

EnginePoint sub(EnginePoint a, EnginePoint b)
{
    return {a.x - b.x, a.y - b.y};
}

EnginePoint mid(EnginePoint a, EnginePoint b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

float length(EnginePoint a)
{
    return std::sqrt(a.x * a.x + a.y * a.y);
}

// Receives the points a subdivision produces.
struct PointSink {
    CommandPath &path;
    // Weight is always 1 and the moveto flag always false. The returned index is ignored by every
    // subdivision.
    int add(EnginePoint p, int command, float t) { return path.addPoint(p.x, p.y, 1.0f, command, t, false); }
};

// Depth is bounded by kSubdivisionDepth, so the recursion is too.
void subdivideCubic(PointSink &sink, EnginePoint p0, EnginePoint t0, EnginePoint p1, EnginePoint t1, float tol,
                    int depth, float ta, float tb, int command, float maxLength)
{
    const EnginePoint d = sub(p1, p0);
    const float l = length(d);
    bool flat;
    // With a chord of at least 0.01, each cross product divided by l is the tangent's component
    // across the chord, and both must be under tol. A shorter chord instead compares the squared
    // tangent lengths with tol.
    if (l >= 0.01f)
        flat = std::fabs(cross(d, t0)) / l < tol && std::fabs(cross(t1, d)) / l < tol;
    else
        flat = t0.x * t0.x + t0.y * t0.y < tol && t1.x * t1.x + t1.y * t1.y < tol;
    // A negative maxLength means no limit. The negated test also marks a NaN chord length as not
    // flat.
    if (maxLength >= 0.0f && !(l <= maxLength))
        flat = false;
    // Nothing is emitted at the ends, because the caller adds the end point. At depth 0 the piece
    // stops even if it is not flat.
    if (flat || depth <= 0)
        return;
    // m is the Hermite cubic at t = 0.5, (p0 + p1)/2 + (t0 - t1)/8. tm is its derivative there,
    // 1.5 d - (t0 + t1)/4, halved for a half-length parameter range, as the ends' tangents are
    // halved below.
    const EnginePoint m = {(p0.x + p1.x) / 2 + (t0.x - t1.x) / 8, (p0.y + p1.y) / 2 + (t0.y - t1.y) / 8};
    const EnginePoint tm = {0.75f * d.x - (t0.x + t1.x) / 8, 0.75f * d.y - (t0.y + t1.y) / 8};
    const float tmid = (ta + tb) / 2;
    // The recursion runs in order (left half, midpoint, right half), so points come out with
    // increasing t. ta..tb maps each half back to the command's 0..1.
    subdivideCubic(sink, p0, {t0.x / 2, t0.y / 2}, m, tm, tol, depth - 1, ta, tmid, command, maxLength);
    sink.add(m, command, tmid);
    subdivideCubic(sink, m, tm, p1, {t1.x / 2, t1.y / 2}, tol, depth - 1, tmid, tb, command, maxLength);
}

void subdivideQuadratic(PointSink &sink, EnginePoint c, EnginePoint s, EnginePoint e, float tol, int depth,
                        float ta, float tb, int command, float maxLength)
{
    // Twice the area of the triangle (s, c, e) stands in for flatness. Note that this is an area,
    // not a distance.
    bool flat = std::fabs(cross(sub(s, c), sub(e, c))) < tol;
    if (maxLength >= 0.0f && !(length(sub(e, s)) <= maxLength))
        flat = false;
    if (flat || depth <= 0)
        return;
    // The quadratic's value at t = 0.5. The halves take mid(s, c) and mid(c, e) as their controls.
    const EnginePoint m = {(s.x + 2 * c.x + e.x) / 4, (s.y + 2 * c.y + e.y) / 4};
    const float tmid = (ta + tb) / 2;
    subdivideQuadratic(sink, mid(s, c), s, m, tol, depth - 1, ta, tmid, command, maxLength);
    sink.add(m, command, tmid);
    subdivideQuadratic(sink, mid(c, e), m, e, tol, depth - 1, tmid, tb, command, maxLength);
}

// The angle between an arc's samples: 0.1 radian, or with a positive
// `within` on a small arc, as much more as keeps every chord within that
// distance of the arc.  Only small arcs, and well within: an arc rebuilt
// from a result passes through points on the chords, and one drawn through
// two near points off its circle swings away from where it was, the
// further the larger it is.
float arcStep(const ArcSpec &arc, float within)
{
    constexpr float kStep = 0.1f;
    constexpr float kSmallArc = 128.0f; // in units of `within`
    const float r = std::fmax(arc.radiusX, arc.radiusY);
    // Example: within 0.1 and r 4 give 2 acos(0.975), about 0.45 radian. With r above 12.8 the
    // step stays at 0.1.
    if (!(within > 0.0f) || !std::isfinite(r) || r > kSmallArc * within)
        return kStep;
    // A within of at least the radius leaves acos undefined, so the step is a quarter turn.
    if (!(within < r))
        return std::numbers::pi_v<float> / 2;
    return std::clamp(2.0f * std::acos(1.0f - within / r), kStep, std::numbers::pi_v<float> / 2);
}

void flattenArc(PointSink &sink, EnginePoint from, const ArcSpec &arc, int command, float within)
{
    // Radii at or below 0.0001, or NaN, give no interior points. The caller's end point then makes
    // the arc a straight line.
    if (!(arc.radiusX > 0.0001f) || !(arc.radiusY > 0.0001f))
        return;
    EnginePoint centre;
    float as = 0, ae = 0;
    if (!arcCentreAndAngles(from, arc, true, centre, as, ae))
        return;
    // Each sample rotates (radiusX cos a, radiusY sin a) by arc.angle about the centre.
    const float c = std::cos(arc.angle), s = std::sin(arc.angle);
    auto add = [&](float a, float t) {
        const float ca = std::cos(a), sa = std::sin(a);
        sink.add({centre.x + arc.radiusX * ca * c - arc.radiusY * sa * s,
                  centre.y + arc.radiusX * ca * s + arc.radiusY * sa * c},
                 command, t);
    };
    // At most a little over two turns of 0.1 radian steps.
    const float step = arcStep(arc, within);
    // Clockwise angles fall from as to ae, so as is lifted by 2π when it lies below ae. Example:
    // as 1, ae 0.5 and step 0.1 give a = 0.9 with t = 0.1 / 0.5 = 0.2.
    if (arc.clockwise) {
        if (ae > as)
            as += kTwoPi;
        for (int k = 1; k < 200; ++k) {
            const float a = as - step * float(k);
            // The strict test leaves out a sample that lands on ae, because the caller adds the
            // end point. The k < 200 bound allows at most 199 samples.
            if (!(a > ae))
                break;
            add(a, (as - a) / (as - ae));
        }
    } else {
        if (as > ae)
            as -= kTwoPi;
        for (int k = 1; k < 200; ++k) {
            const float a = as + step * float(k);
            if (!(a < ae))
                break;
            add(a, (a - as) / (ae - as));
        }
    }
}

// Points strictly before the end of a line, every `step` apart.
void splitLine(PointSink &sink, EnginePoint from, EnginePoint to, float step, int command)
{
    const float l = length(sub(to, from));
    // The -1 "no limit" step returns here, as does any line no longer than one step.
    if (!(step > 0.0f) || !(l > step) || !std::isfinite(l))
        return;
    // Example: l 1e6 with step 1 is stretched to a step of 1e6 / 65536, about 15.3.
    if (l / step > kMaxLinePieces)
        step = l / kMaxLinePieces;
    for (int k = 1;; ++k) {
        // A piece shorter than a thousandth of the step would only repeat
        // the end point, rounded.
        const float d = step * float(k);
        // Example: l 10 and step 4 give points at u 0.4 and 0.8. With l 8, d = 8 fails against
        // 7.996, so only u 0.5 is added.
        if (!(d < l - 0.001f * step))
            break;
        const float u = d / l;
        sink.add({from.x + (to.x - from.x) * u, from.y + (to.y - from.y) * u}, command, u);
    }
}

} // namespace

void CommandPath::convertToPolylineBack(float tolerance)
{
    convertToPolylineBack(tolerance, ArcSampling::Fixed);
}

void CommandPath::convertToPolylineBack(float tolerance, ArcSampling arcs)
{
    // Curves are flattened to within about a quarter of the tolerance;
    // small arcs sampled by the tolerance keep to an eighth of that, and
    // only those of a radius up to 4 tolerances.
    const float arcWithin = arcs == ArcSampling::ByTolerance && positive(tolerance) ? tolerance / 32 : 0.0f;
    cancelBezier();
    closeSubpath(0);
    setBackData(true);
    resetPoints(commandCount());
    // An empty path leaves no points.
    if (mCommands.empty())
        return;
    PointSink sink{*this};
    EnginePoint start = mCommands[0].point();
    // Command 0 counts as a subpath start whatever its type, tagged command 0 at t 0.
    addPoint(start.x, start.y, 1.0f, 0, 0.0f, true);
    EnginePoint current = start;
    const int n = commandCount();
    for (int i = 1; i < n; ++i) {
        // c is a copy of the command.
        const PathCommand c = mCommands[std::size_t(i)];
        switch (c.type()) {
        case kPathMoveTo:
            addPoint(c.x, c.y, 1.0f, i, 0.0f, true);
            start = current = c.point();
            break;
        case kPathLineTo:
        // An intermediate point met here, outside a bezier run, is drawn as a line to its point.
        case kPathIntermediatePoint:
            addPoint(c.x, c.y, 1.0f, i, 1.0f, false);
            current = c.point();
            break;
        case kPathClose:
            // The close's point returns to the subpath start, tagged with the close's own index at
            // t 1.
            addPoint(start.x, start.y, 1.0f, i, 1.0f, false);
            current = start;
            break;
        case kPathCubicTo:
            subdivideCubic(sink, current, c.startTangent(), c.point(), c.endTangent(), tolerance,
                           kSubdivisionDepth, 0.0f, 1.0f, i, -1.0f);
            addPoint(c.x, c.y, 1.0f, i, 1.0f, false);
            current = c.point();
            break;
        case kPathArcTo:
            flattenArc(sink, current, c.arc(), i, arcWithin);
            addPoint(c.x, c.y, 1.0f, i, 1.0f, false);
            current = c.point();
            break;
        case kPathBezierTo: {
            int count = c.count;
            // Only command i + count is checked. Example: n = i + 3 and count 5 test i + 5 and i +
            // 4, then i + 3, each at or past n, and stop at i + 2 if it is an intermediate point,
            // so count becomes 2.
            while (count > 0 && (i + count >= n || mCommands[std::size_t(i + count)].type() != kPathIntermediatePoint))
                --count;
            if (count <= 0) {
                addPoint(c.x, c.y, 1.0f, i, 1.0f, false);
                current = c.point();
                break;
            }
            EnginePoint spanStart = current;
            // Each intermediate point is a control. Spans meet at the midpoints of consecutive
            // controls, and the last span ends at the bezier's point. Example with controls c1 and
            // c2: current to mid(c1, c2) about c1, then to the end about c2.
            for (int j = 0; j < count; ++j) {
                const EnginePoint control = mCommands[std::size_t(i + 1 + j)].point();
                const EnginePoint spanEnd =
                    j + 1 < count ? mid(control, mCommands[std::size_t(i + 2 + j)].point()) : c.point();
                if (j > 0)
                    addPoint(spanStart.x, spanStart.y, 1.0f, i + j - 1, 1.0f, false);
                subdivideQuadratic(sink, control, spanStart, spanEnd, tolerance, kSubdivisionDepth, 0.0f, 1.0f,
                                   i + j, -1.0f);
                spanStart = spanEnd;
            }
            addPoint(c.x, c.y, 1.0f, i + count - 1, 1.0f, false);
            current = c.point();
            // The consumed intermediate points are skipped, and the loop's increment moves past
            // the last of them.
            i += count;
            break;
        }
        case kPathForcedPoint:
            addForcedPoint();
            break;
        // Any other type adds nothing.
        default:
            break;
        }
    }
}

void CommandPath::convertToPolyline(float tolerance)
{
    // Example: tolerance 0.5 cuts lines, closes, cubics and quadratic spans into pieces of at most
    // 2. Arcs are never cut by length.
    convertWithLimit(tolerance, positive(tolerance) ? 4.0f * tolerance : -1.0f);
}

void CommandPath::convertToPolylineNoSplit(float tolerance)
{
    convertWithLimit(tolerance, -1.0f);
}

// Points added here for command ends carry command -1 and t 0. Only the split and subdivision
// points carry their command and t.
void CommandPath::convertWithLimit(float tolerance, float lineStep)
{
    cancelBezier();
    closeSubpath(0);
    setBackData(false);
    resetPoints(commandCount());
    if (mCommands.empty())
        return;
    PointSink sink{*this};
    // A limit of -1 makes splitLine return at once, and the subdivisions ignore a negative
    // maxLength.
    const float limit = positive(lineStep) ? lineStep : -1.0f;
    EnginePoint start = mCommands[0].point();
    int added = addPoint(start.x, start.y, 1.0f, -1, 0.0f, true);
    // A negative index from addPoint falls back to point 0.
    mCommands[0].associatedPoint = added >= 0 ? added : 0;
    EnginePoint current = start;
    auto moveCurrent = [&](EnginePoint p) {
        // current moves only when some coordinate changes by more than 0.00001.
        if (std::fabs(p.x - current.x) > 0.00001f || std::fabs(p.y - current.y) > 0.00001f)
            current = p;
    };
    // A point equal to the last one is not stored again, and the last one
    // is then where the command ends: not necessarily where the command
    // before it ended, since a split line can end on its last piece.
    auto associate = [&](int i, int point) {
        mCommands[std::size_t(i)].associatedPoint = point >= 0 ? point : pointCount() - 1;
    };
    const int n = commandCount();
    for (int i = 1; i < n; ++i) {
        const PathCommand c = mCommands[std::size_t(i)];
        switch (c.type()) {
        case kPathMoveTo:
            associate(i, addPoint(c.x, c.y, 1.0f, -1, 0.0f, true));
            start = current = c.point();
            break;
        case kPathLineTo:
        case kPathIntermediatePoint:
            splitLine(sink, current, c.point(), limit, i);
            associate(i, addPoint(c.x, c.y, 1.0f, -1, 0.0f, false));
            moveCurrent(c.point());
            break;
        case kPathClose:
            splitLine(sink, current, start, limit, i);
            associate(i, addPoint(start.x, start.y, 1.0f, -1, 0.0f, false));
            moveCurrent(start);
            break;
        case kPathCubicTo:
            subdivideCubic(sink, current, c.startTangent(), c.point(), c.endTangent(), tolerance,
                           kSubdivisionDepth, 0.0f, 1.0f, i, limit);
            associate(i, addPoint(c.x, c.y, 1.0f, -1, 0.0f, false));
            moveCurrent(c.point());
            break;
        case kPathArcTo:
            // Arcs always use fixed 0.1 radian steps here.
            flattenArc(sink, current, c.arc(), i, 0.0f);
            associate(i, addPoint(c.x, c.y, 1.0f, -1, 0.0f, false));
            moveCurrent(c.point());
            break;
        case kPathBezierTo: {
            int count = c.count;
            while (count > 0 && (i + count >= n || mCommands[std::size_t(i + count)].type() != kPathIntermediatePoint))
                --count;
            // With count 0 the loop is skipped and the end point alone makes a straight line.
            EnginePoint spanStart = current;
            for (int j = 0; j < count; ++j) {
                const EnginePoint control = mCommands[std::size_t(i + 1 + j)].point();
                const EnginePoint spanEnd =
                    j + 1 < count ? mid(control, mCommands[std::size_t(i + 2 + j)].point()) : c.point();
                subdivideQuadratic(sink, control, spanStart, spanEnd, tolerance, kSubdivisionDepth, 0.0f, 1.0f,
                                   i + j, limit);
                if (j + 1 < count) {
                    // Example with count 3: the joint mid(c1, c2) maps command i + 2, and mid(c2,
                    // c3) maps i + 3. Intermediate point i + 1 gets no point here.
                    const int p = addPoint(spanEnd.x, spanEnd.y, 1.0f, -1, 0.0f, false);
                    // The k-th intermediate point (k >= 2) ends at its span's start.
                    mCommands[std::size_t(i + 2 + j)].associatedPoint = p >= 0 ? p : pointCount() - 1;
                }
                spanStart = spanEnd;
            }
            associate(i, addPoint(c.x, c.y, 1.0f, -1, 0.0f, false));
            moveCurrent(c.point());
            i += count;
            break;
        }
        case kPathForcedPoint:
            // The forced point's index is stored as returned, without the fallback.
            mCommands[std::size_t(i)].associatedPoint = addForcedPoint();
            break;
        default:
            // Other types map to the last point stored so far.
            associate(i, -1);
            break;
        }
    }
}

void CommandPath::convertToPolylineAlongSource(float tolerance, const CommandPath &source, float offset)
{
    // The plain walk, except for curved pieces that carry a source range:
    // there a piece that runs against the source is marked by going back to
    // the source and forth again, so that the later normalisation cuts the
    // reversed loop away.
    convertToPolylineBack(tolerance);
    // Without source commands the plain back walk's result stays.
    if (mCommands.empty() || source.commandCount() == 0)
        return;
    std::vector<PolylinePoint> original = mPoints;
    resetPoints(int(original.size()));
    auto sourceAt = [&](const PathCommand &c, float t) {
        // Maps a piece's t onto its source range. Example: tStart 1, tEnd 0.5 and t 0.5 give u
        // 0.75.
        const float u = (1 - t) * c.tStart + t * c.tEnd;
        return source.pointAndTangentAt(c.associatedPoint, u);
    };
    for (const PolylinePoint &p : original) {
        if (p.kind == kPolylinePoint && p.command >= 0 && p.command < commandCount()) {
            const PathCommand &c = mCommands[std::size_t(p.command)];
            const bool curved = c.type() == kPathCubicTo || c.type() == kPathBezierTo
                || c.type() == kPathIntermediatePoint;
            // The test needs the previous rebuilt point to belong to the same curved command, with
            // a source command named.
            if (curved && c.associatedPoint >= 0 && !mPoints.empty() && mPoints.back().command == p.command) {
                const float t0 = mPoints.back().t, t1 = p.t;
                const CurveSample s0 = sourceAt(c, t0), s1 = sourceAt(c, t1), sm = sourceAt(c, (t0 + t1) / 2);
                auto offsetPoint = [&](const CurveSample &s) {
                    // The source point moved by offset along the normal (-tangent.y, tangent.x).
                    return EnginePoint{s.point.x - offset * s.tangent.y, s.point.y + offset * s.tangent.x};
                };
                const EnginePoint o0 = offsetPoint(s0), om = offsetPoint(sm), o1 = offsetPoint(s1);
                EnginePoint d1 = sub(om, o0), d2 = sub(o1, om);
                auto unit = [](EnginePoint &d) {
                    const float l2 = d.x * d.x + d.y * d.y;
                    if (l2 > 0.0001f) {
                        const float l = std::sqrt(l2);
                        d = {d.x / l, d.y / l};
                    }
                };
                // Vectors with a squared length of 0.0001 or less are left as they are.
                unit(d1);
                unit(d2);
                const EnginePoint dt = sub(sm.tangent, s0.tangent);
                const EnginePoint dd = sub(d2, d1);
                // dt is the source tangent's change over the first half, and dd the offset
                // direction's change across the halves. A negative dot product means the offset
                // turns against the source.
                if (dt.x * dd.x + dt.y * dd.y < 0) {
                    const PolylinePoint last = mPoints.back();
                    // The sequence inserted before p is source start, p, the previous point, then
                    // source end. p itself follows below.
                    addPoint(s0.point.x, s0.point.y, 1.0f, -1, 0.0f, false);
                    addPoint(p.x, p.y, 1.0f, p.command, t1, false);
                    addPoint(last.x, last.y, 1.0f, p.command, t0, false);
                    addPoint(s1.point.x, s1.point.y, 1.0f, -1, 0.0f, false);
                }
            }
        }
        // Every point is copied back after any detour, keeping its weight, command, t and moveto
        // kind.
        if (p.kind == kPolylineForced)
            addForcedPoint();
        else
            addPoint(p.x, p.y, p.weight, p.command, p.t, p.kind == kPolylineMoveTo);
    }
}

void CommandPath::fill(PolyGraph *graph, int pathId, bool append, bool close, bool prepareOnly) const
{
    if (!graph)
        return;
    // Without append the graph is reset even when fewer than two points follow.
    if (!append)
        graph->reset(pointCount());
    if (pointCount() < 2)
        return;
    // Graph indices of this path's points are their own indices plus base.
    const int base = graph->pointCount();
    if (mBackData)
        graph->makeBackData(true);
    // prepareOnly stops after the back data flag and adds no points or edges.
    if (prepareOnly)
        return;
    // At most one edge per point: the edges and their back data grow once.
    // Short of memory, addEdge reports each edge it cannot add, as before.
    graph->reserveEdges(std::size_t(graph->edgeCount()) + mPoints.size());
    for (const PolylinePoint &p : mPoints) {
        // A failed point stops the fill before any edge is added.
        if (graph->addPoint(p.x, p.y) < 0)
            return;
    }
    // lastKept is the point the next edge starts from, and subpathStart the current subpath's
    // first point. backAtStart records whether lastKept lies on the subpath start.
    int lastKept = 0;
    int subpathStart = 0;
    int lastEdge = -1;
    bool backAtStart = false;
    auto near = [](const PolylinePoint &a, const PolylinePoint &b) {
        return std::fabs(a.x - b.x) <= 0.00001f && std::fabs(a.y - b.y) <= 0.00001f;
    };
    auto endSubpath = [&]() {
        // Nothing closes when close is false or no point after the start was kept.
        if (!close || lastKept == subpathStart)
            return;
        if (backAtStart && lastEdge >= 0) {
            // The last edge already ends on a copy of the start point, so it is rewired onto the
            // start point itself instead of a zero-length closing edge being added.
            graph->disconnectEnd(lastEdge);
            graph->connectEnd(base + subpathStart, lastEdge);
            return;
        }
        const int e = graph->addEdge(base + lastKept, base + subpathStart);
        if (e >= 0 && mBackData && graph->hasFlag(PolyGraph::kHasBackData)) {
            BackData &b = graph->backData(e);
            // The closing edge takes the start point's command with a t range of 0 to 1.
            b = {pathId, mPoints[std::size_t(subpathStart)].command, 0.0f, 1.0f, 0.0f, 1.0f};
        }
    };
    const int n = pointCount();
    for (int k = 1; k < n; ++k) {
        const PolylinePoint &p = mPoints[std::size_t(k)];
        if (p.kind == kPolylineMoveTo) {
            endSubpath();
            // Point 0 starts the first subpath whatever its kind.
            lastKept = subpathStart = k;
            lastEdge = -1;
            backAtStart = false;
            continue;
        }
        const PolylinePoint &last = mPoints[std::size_t(lastKept)];
        if (near(p, last))
            continue;
        const int e = graph->addEdge(base + lastKept, base + k);
        if (e >= 0) {
            lastEdge = e;
            if (mBackData && graph->hasFlag(PolyGraph::kHasBackData)) {
                BackData &b = graph->backData(e);
                // Example: last (command 3, t 0.4) to p (command 3, t 0.7) gives 0.4..0.7. A
                // change of command starts from 0. The last two fields hold the range in order.
                const float from = last.command == p.command ? last.t : 0.0f;
                b = {pathId, p.command, from, p.t, std::fmin(from, p.t), std::fmax(from, p.t)};
            }
        }
        backAtStart = near(p, mPoints[std::size_t(subpathStart)]);
        lastKept = k;
    }
    endSubpath();
}

bool CommandPath::previousPoint(int command, float &x, float &y) const
{
    // The walk starts at command itself, skips closes, intermediate and forced points, and fails
    // on any other type or an index out of range.
    for (int i = command; i >= 0 && i < commandCount(); --i) {
        const PathCommand &c = mCommands[std::size_t(i)];
        switch (c.type()) {
        case kPathClose:
        case kPathIntermediatePoint:
        case kPathForcedPoint:
            continue;
        case kPathMoveTo:
        case kPathLineTo:
        case kPathCubicTo:
        case kPathArcTo:
        case kPathBezierTo:
            x = c.x;
            y = c.y;
            return true;
        default:
            return false;
        }
    }
    return false;
}

int CommandPath::locateBezier(int command, int &bezier, int &spanCount) const
{
    // Example: a bezier at 5 and command 7 give 2. The bezier itself gives 0. command must be a
    // valid index.
    for (int b = command; b >= 0; --b) {
        const int type = mCommands[std::size_t(b)].type();
        if (type == kPathBezierTo) {
            bezier = b;
            spanCount = mCommands[std::size_t(b)].count;
            return command - b;
        }
        if (type != kPathIntermediatePoint)
            break;
    }
    bezier = -1;
    spanCount = 0;
    return -1;
}

EnginePoint CommandPath::pointAt(int command, float t) const
{
    return pointAndTangentAt(command, t).point;
}

CurveSample CommandPath::pointAndTangentAt(int command, float t) const
{
    CurveSample none;
    const int n = commandCount();
    if (command < 0 || command >= n)
        return none;
    auto isDrawing = [&](int i) {
        const int type = mCommands[std::size_t(i)].type();
        return type == kPathLineTo || type == kPathCubicTo || type == kPathArcTo || type == kPathBezierTo
            || type == kPathIntermediatePoint;
    };
    int i = command;
    int type = mCommands[std::size_t(i)].type();
    // A moveto answers for the command it starts, a close or forced point
    // for the command it follows; resolved without any back-and-forth.
    if (type == kPathMoveTo) {
        // A moveto followed by a drawing command answers that command at t 0. Otherwise it answers
        // only its point.
        if (i + 1 < n && isDrawing(i + 1)) {
            ++i;
            t = 0.0f;
        } else {
            none.point = mCommands[std::size_t(i)].point();
            return none;
        }
    } else if (type == kPathClose || type == kPathForcedPoint) {
        // Example: a close after a cubic answers the cubic at t 1.
        while (i >= 0 && (mCommands[std::size_t(i)].type() == kPathClose
                          || mCommands[std::size_t(i)].type() == kPathForcedPoint))
            --i;
        if (i < 0)
            return none;
        if (!isDrawing(i)) {
            none.point = mCommands[std::size_t(i)].point();
            return none;
        }
        t = 1.0f;
    }
    // A second pass is taken only after stepping back from an intermediate point that the first
    // pass could not place.
    for (int guard = 0; guard < 2; ++guard) {
        const PathCommand &c = mCommands[std::size_t(i)];
        EnginePoint start;
        if (!previousPoint(i - 1, start.x, start.y))
            start = c.point();
        switch (c.type()) {
        case kPathLineTo: return tangentOnSegmentAt(t, start, c.point());
        case kPathCubicTo: return tangentOnCubicAt(t, start, c.point(), c.startTangent(), c.endTangent(), t >= 1.0f);
        case kPathArcTo: return tangentOnArcAt(t, start, c.arc());
        case kPathBezierTo:
        case kPathIntermediatePoint: {
            int b = -1, count = 0;
            const int span = locateBezier(i, b, count);
            // This covers an intermediate point past its bezier's count, or a run cut off by the
            // path's end.
            if (b < 0 || span >= count || b + count >= n) {
                // Beyond the bezier: the end of the command before.
                if (i == 0 || guard > 0)
                    return none;
                --i;
                t = 1.0f;
                if (!isDrawing(i)) {
                    none.point = mCommands[std::size_t(i)].point();
                    return none;
                }
                continue;
            }
            EnginePoint spanStart;
            if (!previousPoint(b - 1, spanStart.x, spanStart.y))
                spanStart = mCommands[std::size_t(b)].point();
            const EnginePoint control = mCommands[std::size_t(b + 1 + span)].point();
            // These are the same span ends the flattening walks use. Example: span 1 of a bezier b
            // with count 3 runs from mid(b + 1, b + 2) to mid(b + 2, b + 3) about b + 2.
            if (span > 0)
                spanStart = mid(mCommands[std::size_t(b + span)].point(), control);
            const EnginePoint spanEnd =
                span + 1 < count ? mid(control, mCommands[std::size_t(b + 2 + span)].point()) : mCommands[std::size_t(b)].point();
            return tangentOnQuadraticAt(t, spanStart, control, spanEnd, t >= 1.0f);
        }
        default: return none;
        }
    }
    return none;
}

} // namespace scrivane
