#include "geometry/PolyGraph.h"

#include "geometry/CommandPath.h"
#include "geometry/EngineStorage.h"
#include "geometry/GridArithmetic.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace scrivane {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// How near its circle an arc's start must lie (relative to the radius) for
// a rebuilt run of it to be drawn on that circle.
constexpr float kArcOnCircle = 0.01f;

// Total order on floats, NaN last, so that sorting never misbehaves.
bool lessTotal(float a, float b)
{
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    return a < b;
}

// A curve's position and first two derivatives at a parameter.
struct CurveJet {
    double x, y, dx, dy, ddx, ddy;
};

// The Hermite cubic's position alone, as hermiteJet computes it.
struct CurvePoint {
    double x, y;
};

CurvePoint hermitePoint(EnginePoint p0, EnginePoint t0, EnginePoint p1, EnginePoint t1, double t)
{
    const double t2 = t * t, t3 = t2 * t;
    const double h[4] = {2 * t3 - 3 * t2 + 1, t3 - 2 * t2 + t, -2 * t3 + 3 * t2, t3 - t2};
    return {h[0] * p0.x + h[1] * t0.x + h[2] * p1.x + h[3] * t1.x,
            h[0] * p0.y + h[1] * t0.y + h[2] * p1.y + h[3] * t1.y};
}

CurveJet hermiteJet(EnginePoint p0, EnginePoint t0, EnginePoint p1, EnginePoint t1, double t)
{
    const CurvePoint at = hermitePoint(p0, t0, p1, t1, t);
    const double t2 = t * t;
    const double d[4] = {6 * t2 - 6 * t, 3 * t2 - 4 * t + 1, -6 * t2 + 6 * t, 3 * t2 - 2 * t};
    const double dd[4] = {12 * t - 6, 6 * t - 4, -12 * t + 6, 6 * t - 2};
    auto mix = [&](const double *w, bool y) {
        return y ? w[0] * p0.y + w[1] * t0.y + w[2] * p1.y + w[3] * t1.y
                 : w[0] * p0.x + w[1] * t0.x + w[2] * p1.x + w[3] * t1.x;
    };
    return {at.x, at.y, mix(d, false), mix(d, true), mix(dd, false), mix(dd, true)};
}

CurveJet quadraticJet(EnginePoint s, EnginePoint c, EnginePoint e, double t)
{
    const double u = 1 - t;
    return {u * u * s.x + 2 * t * u * c.x + t * t * e.x,
            u * u * s.y + 2 * t * u * c.y + t * t * e.y,
            2 * (u * (double(c.x) - s.x) + t * (double(e.x) - c.x)),
            2 * (u * (double(c.y) - s.y) + t * (double(e.y) - c.y)),
            2 * (double(e.x) - 2.0 * c.x + s.x),
            2 * (double(e.y) - 2.0 * c.y + s.y)};
}

// Where on the curve a point of the result lies: the parameter, within the
// stretch lo..hi of one flattened edge (nearly straight, so the distance
// has one minimum there), of the curve point nearest to it.  The estimate
// placed along the edge's chord starts the search; an estimate at an end of
// the stretch is a point of the flattening and exact already.
template <typename Jet>
float nearestOnStretch(const Jet &jet, EnginePoint p, float estimate, float lo, float hi)
{
    if (!(lo < hi) || !(estimate > lo && estimate < hi))
        return estimate;
    // Half the derivative of the squared distance, and its derivative.
    auto slope = [&](double t, double &g, double &dg) {
        const CurveJet j = jet(t);
        const double ex = j.x - p.x, ey = j.y - p.y;
        g = ex * j.dx + ey * j.dy;
        dg = j.dx * j.dx + j.dy * j.dy + ex * j.ddx + ey * j.ddy;
    };
    double a = lo, b = hi, g = 0, dg = 0;
    slope(a, g, dg);
    if (!(g < 0))
        return lo;
    slope(b, g, dg);
    if (!(g > 0))
        return hi;
    double t = estimate;
    for (int i = 0; i < 50 && b - a > 1e-9; ++i) {
        slope(t, g, dg);
        if (g == 0)
            break;
        (g > 0 ? b : a) = t;
        const double newton = dg > 0 ? t - g / dg : a;
        // Newton's steps close in from one side, so the bracket alone
        // would not shrink: a step far below what a float parameter can
        // tell is the end.
        if (newton > a && newton < b && std::fabs(newton - t) <= 1e-12) {
            t = newton;
            break;
        }
        t = newton > a && newton < b ? newton : (a + b) / 2;
    }
    return float(t);
}

// How far a rebuilt piece may stand off its source: what the pipelines'
// flattening (at tolerance 1) leaves, a quarter of a point, and a step of
// the grid the sweep rounds to.
constexpr double kRebuiltAccuracy = 0.25 + 1.0 / 32;

// Whether the cubic from `from` to `to` with Hermite tangents a and z
// follows the source (a cubic: its positions and jets by parameter)
// between parameters s0 and s1 within the accuracy: compared point by
// point at matching parameters, which can only overstate the distance
// between the two.
template <typename Position, typename Jet>
bool followsSource(const Position &position, const Jet &jet, float s0, float s1, EnginePoint from,
                   EnginePoint a, EnginePoint to, EnginePoint z)
{
    // The source between s0 and s1 is itself the cubic with the source's
    // ends and derivatives there (times s1 - s0): the piece differs from
    // it by h00 (from - its start) + h01 (to - its end) + h10 (a - its
    // start tangent) + h11 (z - its end tangent), where h00 + h01 = 1 and
    // |h10|, |h11| <= 4/27.  When that clears the accuracy, with room for
    // the samples' rounding, every sample below would pass.
    {
        const CurveJet j0 = jet(s0), j1 = jet(s1);
        const double span = double(s1) - s0;
        // Square roots of the squares rather than hypot: the bound is not
        // near overflow, and one that lands an ulp over the accuracy only
        // sends the piece to the samples, which pass it.
        const auto length = [](double x, double y) { return std::sqrt(x * x + y * y); };
        const double ends =
            std::max(length(from.x - j0.x, from.y - j0.y), length(to.x - j1.x, to.y - j1.y));
        const double tangents = length(a.x - j0.dx * span, a.y - j0.dy * span) +
                                length(z.x - j1.dx * span, z.y - j1.dy * span);
        const double size = std::fabs(from.x) + std::fabs(from.y) + std::fabs(to.x) + std::fabs(to.y) +
                            std::fabs(a.x) + std::fabs(a.y) + std::fabs(z.x) + std::fabs(z.y) +
                            std::fabs(j0.x) + std::fabs(j0.y) + std::fabs(j0.dx) + std::fabs(j0.dy) +
                            std::fabs(j1.dx) + std::fabs(j1.dy);
        if (ends + 4.0 / 27 * tangents + 1e-9 * size < kRebuiltAccuracy)
            return true;
    }
    constexpr int kSamples = 16;
    // Squared distances clearly within the accuracy pass without the
    // square root; only those near it are measured as before.
    constexpr double kClearlyWithin = kRebuiltAccuracy * kRebuiltAccuracy * (1 - 1e-9);
    for (int k = 1; k < kSamples; ++k) {
        const double s = double(k) / kSamples;
        const CurvePoint piece = hermitePoint(from, a, to, z, s);
        const CurvePoint original = position(s0 + s * (double(s1) - s0));
        const double dx = piece.x - original.x, dy = piece.y - original.y;
        if (dx * dx + dy * dy <= kClearlyWithin)
            continue;
        if (!(std::hypot(dx, dy) <= kRebuiltAccuracy))
            return false;
    }
    return true;
}

bool lessYX(float ay, float ax, float by, float bx)
{
    if (lessTotal(ay, by))
        return true;
    if (lessTotal(by, ay))
        return false;
    return lessTotal(ax, bx);
}

} // namespace

void PolyGraph::sortPoints()
{
    if (!(mFlags & kPointsAdded))
        return;
    mFlags &= ~kPointsAdded;
    std::vector<int> order(static_cast<std::size_t>(pointCount()));
    for (int i = 0; i < pointCount(); ++i)
        order[std::size_t(i)] = i;
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        return lessYX(mPoints[std::size_t(a)].y, mPoints[std::size_t(a)].x, mPoints[std::size_t(b)].y,
                      mPoints[std::size_t(b)].x);
    });
    applyPointOrder(order);
}

void PolyGraph::sortPointsRounded()
{
    if (!hasFlag(kHasPointData))
        return;
    std::vector<int> order(static_cast<std::size_t>(pointCount()));
    for (int i = 0; i < pointCount(); ++i)
        order[std::size_t(i)] = i;
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        const PointWorkRecord &p = mPointData[std::size_t(a)], &q = mPointData[std::size_t(b)];
        return lessYX(p.roundedY, p.roundedX, q.roundedY, q.roundedX);
    });
    applyPointOrder(order);
}

void PolyGraph::sortPointsWithData(int first, int last)
{
    if (!hasFlag(kHasPointData))
        return;
    first = std::max(first, 0);
    last = std::min(last, pointCount() - 1);
    if (first >= last)
        return;
    std::vector<int> order(static_cast<std::size_t>(pointCount()));
    for (int i = 0; i < pointCount(); ++i)
        order[std::size_t(i)] = i;
    std::sort(order.begin() + first, order.begin() + last + 1, [this](int a, int b) {
        const GraphPoint &p = mPoints[std::size_t(a)], &q = mPoints[std::size_t(b)];
        if (lessYX(p.y, p.x, q.y, q.x))
            return true;
        if (lessYX(q.y, q.x, p.y, p.x))
            return false;
        return mPointData[std::size_t(a)].entryIndex < mPointData[std::size_t(b)].entryIndex;
    });
    applyPointOrder(order);
}

void PolyGraph::toCommandPath(CommandPath &destination, int n, const CommandPath *const *sources)
{
    if (pointCount() < 2 || edgeCount() < 2 || !isEulerian(true))
        return;
    if (!hasFlag(kHasBackData)) {
        toCommandPathPlain(destination);
        return;
    }
    destination.reset();
    destination.setWeighted(false);
    // Room for a line and a junction mark per edge and a move and a close
    // per contour (a contour has at least two edges), so that long results
    // are not copied while they grow: an exclusive or of crossing polygons
    // is mostly small contours between junctions.
    engine::reserveFor(destination.mCommands, 3 * std::size_t(edgeCount()) + 16);
    const DirectionSource directions = pointsOnGrid() ? DirectionSource::OnGrid : DirectionSource::SnappedPoints;
    makeEdgeData(false);

    // The walk below writes every edge's link before it reads it: the
    // array, like the others of the walk, is not cleared first.
    EdgeLinks next(static_cast<std::size_t>(edgeCount()));
    // The edges walked so far whose end offered another free way when the
    // walk went on from it (and those ending at points it turns at): the
    // only places a walk that got stuck can go on from.  Stepping back
    // along every edge walked would find the same places in the same
    // order, at a dependent load per edge.
    EdgeLinks branches;
    // The source paths' commands at hand: every edge looks its command up.
    std::vector<SourcePath> paths;
    for (int k = 0; sources && k < n; ++k) {
        const CommandPath *source = sources[k];
        paths.push_back(source ? SourcePath{source, source->mCommands.data(), source->commandCount()}
                               : SourcePath{nullptr, nullptr, 0});
    }
    // What the walk below needs of the graph, laid out so that a step
    // touches little memory: following edges and points through their
    // links is a chain of dependent cache misses per step on large results.
    // Per edge: its end, and the edge that follows it when that end has one
    // edge in and one out (most points), else -1.  Per point with more
    // edges: its incidence list in link order, each edge with the point it
    // leaves by (-1 for one that comes in).  Both are filled in passes whose
    // look-ups do not wait for one another.  Whether an edge was walked
    // is kept with the edge's step, so that the test whether the way on is
    // free reads the step that the walk takes next anyway.
    // The edge's place in its end's list, where the point has one (-1
    // until then), saves looking for it there.  The ways on from an edge
    // are the out edges its end offers, in the order the walk tries them:
    // at a point with one edge in and one out its out edge, at a crossing
    // kept as a point (two in, two out) the two out edges in angular order
    // after it; the walk takes the first free one, by values rather than
    // branches (which kind of point comes next is a coin toss).  An edge
    // marked `turns` ends at any other point and looks through its list.
    // Edge number edgeCount() stands for no way on, and counts as walked.
    struct Onward {
        int ways[2];
        int end, inList;
        bool visited, turns;
    };
    const int none = edgeCount();
    std::vector<Onward, engine::UninitialisedAllocator<Onward>> onward(static_cast<std::size_t>(edgeCount()) +
                                                                       1);
    onward[std::size_t(none)] = {{none, none}, -1, -1, true, false};
    for (int e = 0; e < edgeCount(); ++e) {
        const int end = mEdges[std::size_t(e)].end;
        const GraphPoint &pt = mPoints[std::size_t(end)];
        const int through = pt.firstEdge ^ pt.lastEdge ^ e;
        const bool passes = (pt.inDegree == 1) & (pt.outDegree == 1) & (through >= 0);
        onward[std::size_t(e)] = {{through, none}, end, -1, false, !passes};
    }
    // The angular order by the directions between the rounded end points;
    // on a graph whose points lie on the grid already (every sweep result)
    // the stored directions are those differences, exactly.  A point with
    // one edge in and one out passes the walk on from the one to the other
    // whatever their order, so only the others are sorted, and each list is
    // copied into the ring as it is written (the graph is Eulerian: those
    // are the points of more than two edges).
    mFlags &= ~kEdgesUnsorted;
    std::vector<int, engine::UninitialisedAllocator<int>> ringStart(static_cast<std::size_t>(pointCount()) +
                                                                    1);
    ringStart[0] = 0;
    std::vector<Incident> ring;
    engine::reserveFor(ring, 2 * std::size_t(edgeCount()));
    // At a point of four edges, two in and two out, the out edges after
    // each incoming one: of the three entries that follow it round the
    // list, one is the other incoming edge.
    auto offerWays = [&](int b, int e) {
        if (e - b != 4)
            return;
        const Incident *list = ring.data() + b;
        if (int(list[0].out) + int(list[1].out) + int(list[2].out) + int(list[3].out) != 2)
            return;
        for (int j = 0; j < 4; ++j) {
            const Incident &in = list[j], &x = list[(j + 1) & 3], &y = list[(j + 2) & 3],
                           &z = list[(j + 3) & 3];
            Onward &o = onward[std::size_t(in.edge)];
            // An out edge's own ways are those of its end: left as they are.
            const bool incoming = !in.out;
            o.ways[0] = incoming ? (x.out ? x.edge : y.edge) : o.ways[0];
            o.ways[1] = incoming ? (z.out ? z.edge : y.edge) : o.ways[1];
            o.turns = incoming ? false : o.turns;
        }
    };
    bool unsortedCrossings = false;
    {
        std::vector<IncidentRecord> records;
        for (int p = 0; p < pointCount(); ++p) {
            const GraphPoint &pt = mPoints[std::size_t(p)];
            if (pt.inDegree == 1 && pt.outDegree == 1)
                mFlags |= kEdgesUnsorted;
            else if (int edge[4], out[4]; directions == DirectionSource::OnGrid && pt.inDegree == 2 &&
                                              pt.outDegree == 2 && orderFourOnGrid(p, edge, out)) {
                // A crossing kept as a point (most points of more than two
                // edges): the ways on from its incoming edges are all the
                // walk needs of its order, so its list is neither relinked
                // nor copied into the ring, and stays unsorted.
                unsortedCrossings = true;
                for (int j = 0; j < 4; ++j) {
                    if (out[j])
                        continue;
                    const int x = (j + 1) & 3, y = (j + 2) & 3, z = (j + 3) & 3;
                    Onward &o = onward[std::size_t(edge[j])];
                    o.ways[0] = out[x] ? edge[x] : edge[y];
                    o.ways[1] = out[z] ? edge[z] : edge[y];
                    o.turns = false;
                }
            } else if (pt.inDegree + pt.outDegree >= 2) {
                sortIncidence(p, directions, records, &ring);
                offerWays(ringStart[std::size_t(p)], int(ring.size()));
            }
            ringStart[std::size_t(p) + 1] = int(ring.size());
        }
        if (unsortedCrossings)
            mFlags |= kEdgesUnsorted;
        // Each incoming edge's place in its end's list, in one pass over
        // the ring: how many entries a point has is a coin toss.
        for (int k = 0, end = int(ring.size()); k < end; ++k) {
            const Incident &incident = ring[std::size_t(k)];
            int &inList = onward[std::size_t(incident.edge)].inList;
            inList = incident.out ? inList : k;
        }
    }
    // The next free edge out of `point` after the incoming `current`, in
    // angular order.
    auto turn = [&](int current, int point) {
        const Incident *b = ring.data() + ringStart[std::size_t(point)];
        const Incident *e = ring.data() + ringStart[std::size_t(point) + 1];
        const int inList = onward[std::size_t(current)].inList;
        const Incident *at = inList >= 0 ? ring.data() + inList : e;
        if (at != e) {
            for (const Incident *x = at + 1;; ++x) {
                if (x == e)
                    x = b;
                if (x == at)
                    return -1;
                if (int(x->out) & int(!onward[std::size_t(x->edge)].visited))
                    return x->edge;
            }
        }
        // A point with one edge in and one out, or an incoming edge not in
        // the point's list: through the links.
        const GraphPoint &pt = mPoints[std::size_t(point)];
        if (pt.inDegree == 1 && pt.outDegree == 1) {
            // The point's two edges are its first and last.
            const int out = pt.firstEdge ^ pt.lastEdge ^ current;
            return onward[std::size_t(out)].visited ? -1 : out;
        }
        int x = current;
        const int first = pt.firstEdge;
        if (first < 0)
            return -1;
        for (int guard = 0; guard <= edgeCount(); ++guard) {
            x = nextAt(x, point);
            x += (first - x) & (x >> 31); // past the last edge: the first
            if (x == current)
                return -1;
            if (int(mEdges[std::size_t(x)].start == point) & int(!onward[std::size_t(x)].visited))
                return x;
        }
        return -1;
    };
    for (int p = 0; p < pointCount(); ++p) {
        const int fe = mPoints[std::size_t(p)].firstEdge;
        if (fe < 0 || onward[std::size_t(fe)].visited)
            continue;
        int e = fe;
        while (e >= 0 && (mEdges[std::size_t(e)].start != p || onward[std::size_t(e)].visited))
            e = nextAt(e, p);
        if (e < 0)
            continue;
        onward[std::size_t(e)].visited = true;
        branches.clear();
        int contourFirst = e;
        int contourStart = p;
        int current = e;
        bool backtracking = false;
        for (;;) {
            const Onward &step = onward[std::size_t(current)];
            const int at = step.end;
            int found;
            bool another;
            if (!step.turns) [[likely]] {
                // The first free way on, or none.  A walk back to the
                // contour's start never finds one at a point with one edge
                // in and one out (the start's out edge began the contour).
                const int first = step.ways[0], second = step.ways[1];
                const bool takeFirst = !onward[std::size_t(first)].visited;
                const bool takeSecond = !onward[std::size_t(second)].visited;
                found = takeFirst ? first : (takeSecond ? second : -1);
                another = takeFirst & takeSecond;
            } else {
                found = turn(current, at);
                another = true;
            }
            if (found >= 0) {
                if (backtracking) {
                    contourFirst = found;
                    contourStart = at;
                } else if (at == contourStart) {
                    next[std::size_t(current)] = -1;
                    emitContour(destination, paths, contourFirst, next);
                    contourFirst = found;
                }
                // The walk goes on along a free edge.
                if (another)
                    branches.push_back(current);
                onward[std::size_t(found)].visited = true;
                next[std::size_t(current)] = found;
                current = found;
                backtracking = false;
                continue;
            }
            // Finding none, it ends the contour it was following (unless
            // it was already going back) and goes back to the last place
            // that may still have a way on.
            if (!backtracking && current != contourFirst) {
                next[std::size_t(current)] = -1;
                emitContour(destination, paths, contourFirst, next);
            }
            if (branches.empty())
                break;
            current = branches.back();
            branches.pop_back();
            backtracking = true;
        }
    }
}

void PolyGraph::toCommandPathPlain(CommandPath &destination)
{
    destination.reset();
    destination.setWeighted(false);
    // Room for a line and a junction mark per edge and a move and a close
    // per contour (a contour has at least two edges), so that long results
    // are not copied while they grow: an exclusive or of crossing polygons
    // is mostly small contours between junctions.
    engine::reserveFor(destination.mCommands, 3 * std::size_t(edgeCount()) + 16);
    // The angular order by the directions between the rounded end points;
    // on a graph whose points lie on the grid already (every sweep result)
    // the stored directions are those differences, exactly.
    // A point with one edge in and one out passes the walk on from the
    // one to the other whatever their order, so only the others are sorted.
    sortEdgesBy(pointsOnGrid() ? DirectionSource::OnGrid : DirectionSource::SnappedPoints, false);
    makeEdgeData(false);
    std::vector<char> visited(static_cast<std::size_t>(edgeCount()), 0);
    std::vector<int> prev(static_cast<std::size_t>(edgeCount()), -1);
    for (int p = 0; p < pointCount(); ++p) {
        const int fe = mPoints[std::size_t(p)].firstEdge;
        if (fe < 0 || visited[std::size_t(fe)])
            continue;
        int e = fe;
        while (e >= 0 && (mEdges[std::size_t(e)].start != p || visited[std::size_t(e)]))
            e = nextAt(e, p);
        if (e < 0)
            continue;
        visited[std::size_t(e)] = 1;
        const GraphPoint &first = mPoints[std::size_t(mEdges[std::size_t(e)].end)];
        destination.moveTo(first.x, first.y);
        int current = e;
        bool backtracking = false;
        while (current >= 0) {
            const int at = mEdges[std::size_t(current)].end;
            int found = -1;
            int x = current;
            for (int guard = 0; guard <= edgeCount(); ++guard) {
                x = nextAt(x, at);
                if (x < 0)
                    x = mPoints[std::size_t(at)].firstEdge;
                if (x < 0 || x == current)
                    break;
                if (mEdges[std::size_t(x)].start == at && !visited[std::size_t(x)]) {
                    found = x;
                    break;
                }
            }
            if (found >= 0) {
                if (backtracking)
                    destination.moveTo(mPoints[std::size_t(at)].x, mPoints[std::size_t(at)].y);
                visited[std::size_t(found)] = 1;
                prev[std::size_t(found)] = current;
                const GraphPoint &to = mPoints[std::size_t(mEdges[std::size_t(found)].end)];
                destination.lineTo(to.x, to.y);
                current = found;
                backtracking = false;
                continue;
            }
            if (!backtracking)
                destination.close();
            current = prev[std::size_t(current)];
            backtracking = true;
        }
    }
}

// The fast paths below take the common state (no bezier pending, room in
// the commands) and leave everything else to CommandPath's own calls.
inline void PolyGraph::appendLine(CommandPath &destination, float x, float y)
{
    PathCommandArray &commands = destination.mCommands;
    if (!(destination.mFlags & CommandPath::kSubpathOpen) || destination.mPendingBezier >= 0
        || commands.size() == commands.capacity()) [[unlikely]] {
        destination.lineTo(x, y);
        return;
    }
    PathCommand &c = commands.emplace_back();
    c.kind = kPathLineTo;
    c.x = x;
    c.y = y;
}

inline void PolyGraph::appendContourStart(CommandPath &destination, float x, float y)
{
    PathCommandArray &commands = destination.mCommands;
    if ((destination.mFlags & CommandPath::kSubpathOpen) || destination.mPendingBezier >= 0
        || commands.size() == commands.capacity()) [[unlikely]] {
        destination.moveTo(x, y);
        return;
    }
    PathCommand &c = commands.emplace_back();
    c.kind = kPathMoveTo;
    c.x = x;
    c.y = y;
    c.weight = 1.0f;
    destination.mPendingMoveTo = int(commands.size()) - 1;
    destination.mFlags |= CommandPath::kSubpathOpen;
}

inline void PolyGraph::appendJunction(CommandPath &destination)
{
    PathCommandArray &commands = destination.mCommands;
    if (!(destination.mFlags & CommandPath::kSubpathOpen) || destination.mPendingBezier >= 0
        || commands.size() == commands.capacity()) [[unlikely]] {
        destination.forcePoint();
        return;
    }
    commands.emplace_back().kind = kPathForcedPoint;
}

inline void PolyGraph::appendContourEnd(CommandPath &destination)
{
    PathCommandArray &commands = destination.mCommands;
    const int pending = destination.mPendingMoveTo;
    if (!(destination.mFlags & CommandPath::kSubpathOpen) || destination.mPendingBezier >= 0
        || commands.size() == commands.capacity() || pending < 0 || pending >= int(commands.size())
        || commands[std::size_t(pending)].type() != kPathMoveTo) [[unlikely]] {
        destination.close();
        return;
    }
    commands[std::size_t(pending)].count = int(commands.size()) - pending + 1;
    destination.mPendingMoveTo = -1;
    destination.mFlags &= ~(CommandPath::kSubpathOpen | CommandPath::kBezierOpen | CommandPath::kBezierDelayed);
    commands.emplace_back().kind = kPathClose;
}

inline int PolyGraph::extendRun(int e, const EdgeLinks &next, int &end, float &tEnd, int &lastEdge) const
{
    const BackData &first = mBackData[std::size_t(e)];
    end = mEdges[std::size_t(e)].end;
    tEnd = first.tEnd;
    lastEdge = e;
    int m = next[std::size_t(e)];
    for (int guard = 0; m >= 0 && guard <= edgeCount(); ++guard) {
        // The next edge of a contour starts where the run ends.
        const GraphPoint &s = mPoints[std::size_t(end)];
        const BackData &b = mBackData[std::size_t(m)];
        if (s.inDegree + s.outDegree > 2 || s.recordedDegree > 2 || b.pathId != first.pathId || b.piece != first.piece
            || std::fabs(tEnd - b.tStart) > 0.0001f)
            break;
        end = mEdges[std::size_t(m)].end;
        tEnd = b.tEnd;
        lastEdge = m;
        m = next[std::size_t(m)];
    }
    return m;
}

inline int PolyGraph::rebuildLine(int e, CommandPath &destination, const EdgeLinks &next)
{
    int end = -1, last = -1;
    float tEnd = 0;
    const int following = extendRun(e, next, end, tEnd, last);
    appendLine(destination, mPoints[std::size_t(end)].x, mPoints[std::size_t(end)].y);
    return following;
}

int PolyGraph::emitContour(CommandPath &destination, const std::vector<SourcePath> &sources, int firstEdge,
                           const EdgeLinks &next)
{
    const GraphPoint &start = mPoints[std::size_t(mEdges[std::size_t(firstEdge)].start)];
    appendContourStart(destination, start.x, start.y);
    int e = firstEdge;
    for (int guard = 0; e >= 0 && guard <= edgeCount(); ++guard) {
        const BackData &b = mBackData[std::size_t(e)];
        const SourcePath *path = unsigned(b.pathId) < sources.size() ? &sources[std::size_t(b.pathId)] : nullptr;
        int following;
        if (!path || unsigned(b.piece) >= unsigned(path->count)) {
            const GraphPoint &to = mPoints[std::size_t(mEdges[std::size_t(e)].end)];
            destination.lineTo(to.x, to.y);
            following = next[std::size_t(e)];
        } else {
            const CommandPath *source = path->path;
            switch (path->commands[b.piece].type()) {
            case kPathLineTo: following = rebuildLine(e, destination, next); break;
            case kPathCubicTo: following = rebuildCubic(e, destination, *source, next); break;
            case kPathBezierTo:
                following = source->command(b.piece).count != 0 ? rebuildBezierRun(e, destination, *source, next)
                                                                : rebuildLine(e, destination, next);
                break;
            case kPathArcTo: following = rebuildArc(e, destination, *source, next); break;
            case kPathIntermediatePoint: following = rebuildBezierRun(e, destination, *source, next); break;
            default: {
                const GraphPoint &to = mPoints[std::size_t(mEdges[std::size_t(e)].end)];
                destination.lineTo(to.x, to.y);
                following = next[std::size_t(e)];
                break;
            }
            }
        }
        if (following < 0)
            break;
        const GraphPoint &junction = mPoints[std::size_t(mEdges[std::size_t(following)].start)];
        if (junction.inDegree + junction.outDegree >= 3)
            appendJunction(destination);
        e = following;
    }
    appendContourEnd(destination);
    return 0;
}

int PolyGraph::rebuildCubic(int e, CommandPath &destination, const CommandPath &source, const EdgeLinks &next)
{
    int end = -1, last = -1;
    float tEnd = 0;
    const int following = extendRun(e, next, end, tEnd, last);
    const BackData &b = mBackData[std::size_t(e)];
    const BackData &l = mBackData[std::size_t(last)];
    const PathCommand &c = source.command(b.piece);
    EnginePoint p0;
    if (!source.previousPoint(b.piece - 1, p0.x, p0.y))
        p0 = c.point();
    const auto jet = [&](double t) { return hermiteJet(p0, c.startTangent(), c.point(), c.endTangent(), t); };
    const auto position = [&](double t) {
        return hermitePoint(p0, c.startTangent(), c.point(), c.endTangent(), t);
    };
    const GraphPoint &from = mPoints[std::size_t(mEdges[std::size_t(e)].start)], &to = mPoints[std::size_t(end)];
    const float t0 = nearestOnStretch(jet, {from.x, from.y}, b.tStart, b.rangeStart, b.rangeEnd);
    const float t1 = nearestOnStretch(jet, {to.x, to.y}, tEnd, l.rangeStart, l.rangeEnd);
    // The run's ends lie on the flattened curve, off the curve itself:
    // where the curve turns sharply between them, the piece with the
    // curve's own tangents swings wide of it.  Such a run keeps the edges it
    // was flattened to.  The parameters found by the nearest points are
    // tried first, then those the flattening gave.
    for (const auto &[s0, s1] : {std::pair{t0, t1}, std::pair{b.tStart, tEnd}}) {
        const float scale = s1 - s0;
        const EnginePoint d0 = cubicTangentAt(s0, p0, c.startTangent(), c.point(), c.endTangent());
        const EnginePoint d1 = cubicTangentAt(s1, p0, c.startTangent(), c.point(), c.endTangent());
        const EnginePoint a = {d0.x * scale, d0.y * scale}, z = {d1.x * scale, d1.y * scale};
        if (followsSource(position, jet, s0, s1, {from.x, from.y}, a, {to.x, to.y}, z)) {
            destination.cubicTo(to.x, to.y, a.x, a.y, z.x, z.y);
            return following;
        }
    }
    for (int k = e;; k = next[std::size_t(k)]) {
        const GraphPoint &p = mPoints[std::size_t(mEdges[std::size_t(k)].end)];
        appendLine(destination, p.x, p.y);
        if (k == last)
            break;
    }
    return following;
}

int PolyGraph::rebuildArc(int e, CommandPath &destination, const CommandPath &source, const EdgeLinks &next)
{
    int end = -1, last = -1;
    float tEnd = 0;
    const int following = extendRun(e, next, end, tEnd, last);
    const BackData &b = mBackData[std::size_t(e)];
    const PathCommand &c = source.command(b.piece);
    EnginePoint start;
    float a0 = 0, a1 = 0;
    const GraphPoint &to = mPoints[std::size_t(end)];
    if (!source.previousPoint(b.piece - 1, start.x, start.y) || !arcAnglesFromEndpoints(start, c.arc(), a0, a1)) {
        destination.lineTo(to.x, to.y);
        return following;
    }
    if (c.clockwise && a1 > a0)
        a0 += kTwoPi;
    else if (!c.clockwise && a0 > a1)
        a0 -= kTwoPi;
    const float extent = (a1 - a0) * (tEnd - b.tStart);
    const bool large = std::fabs(extent) > std::numbers::pi_v<float>;
    const bool clockwise = b.tStart > tEnd ? !c.clockwise : c.clockwise;
    // The ends of the run lie on the flattened arc's chords, inside the
    // circle.  An arc of the source's radius drawn straight through them
    // has another centre, far off when they are nearly opposite (a cap's
    // half turn), and strays from the circle: the arc through them takes
    // the centre nearest the source's instead, and the radius that gives.
    EnginePoint centre;
    float s0 = 0, s1 = 0;
    const GraphPoint &from = mPoints[std::size_t(mEdges[std::size_t(e)].start)];
    const float r = c.radiusX;
    if (c.radiusY == r && arcCentreAndAngles(start, c.arc(), false, centre, s0, s1)
        && std::fabs(std::hypot(start.x - centre.x, start.y - centre.y) - r) <= kArcOnCircle * r) {
        const double mx = (double(from.x) + to.x) / 2, my = (double(from.y) + to.y) / 2;
        const double dx = double(to.x) - from.x, dy = double(to.y) - from.y, l2 = dx * dx + dy * dy;
        if (l2 > 0) {
            // The centre's foot on the perpendicular bisector of the run.
            const double along = ((centre.x - mx) * -dy + (centre.y - my) * dx) / l2;
            const double cx = mx - along * dy, cy = my + along * dx;
            const float radius = float(std::hypot(cx - from.x, cy - from.y));
            if (std::fabs(radius - r) <= kArcOnCircle * r) {
                destination.arcTo(to.x, to.y, radius, radius, c.angle, large, clockwise);
                return following;
            }
        }
    }
    destination.arcTo(to.x, to.y, c.radiusX, c.radiusY, c.angle, large, clockwise);
    return following;
}

void PolyGraph::rebuildQuadraticSpan(float ax, float ay, float bx, float by, CommandPath &destination, int bezier,
                                     int count, const CommandPath &source, int span, float t0, float t1)
{
    EnginePoint spanStart;
    if (!source.previousPoint(bezier - 1, spanStart.x, spanStart.y))
        spanStart = source.command(bezier).point();
    const EnginePoint control = source.command(span + 1).point();
    if (span > bezier)
        spanStart = {(source.command(span).x + control.x) / 2, (source.command(span).y + control.y) / 2};
    const EnginePoint spanEnd = span + 1 < bezier + count
        ? EnginePoint{(control.x + source.command(span + 2).x) / 2, (control.y + source.command(span + 2).y) / 2}
        : source.command(bezier).point();
    const EnginePoint m = quadraticPointAt((t0 + t1) / 2, spanStart, control, spanEnd);
    destination.bezierTo(bx, by);
    destination.intermBezierTo(2 * m.x - (ax + bx) / 2, 2 * m.y - (ay + by) / 2);
    destination.finishBezier();
}

int PolyGraph::rebuildBezierRun(int e, CommandPath &destination, const CommandPath &source,
                                const EdgeLinks &next)
{
    const BackData &first = mBackData[std::size_t(e)];
    const int c0 = first.piece;
    int b = -1;
    if (source.command(c0).type() == kPathBezierTo) {
        b = c0;
    } else {
        for (int k = c0 - 1; k >= 1; --k) {
            const int type = source.command(k).type();
            if (type == kPathBezierTo) {
                b = k;
                break;
            }
            if (type != kPathIntermediatePoint)
                break;
        }
    }
    const GraphPoint &eEnd = mPoints[std::size_t(mEdges[std::size_t(e)].end)];
    int count = b >= 0 ? source.command(b).count : 0;
    while (count > 0
           && (b + count >= source.commandCount() || source.command(b + count).type() != kPathIntermediatePoint))
        --count;
    if (b < 0 || count <= 0 || c0 < b || c0 > b + count - 1) {
        destination.lineTo(eEnd.x, eEnd.y);
        return next[std::size_t(e)];
    }
    int c1 = c0;
    float tS = first.tStart, tE = first.tEnd;
    int endPoint = mEdges[std::size_t(e)].end;
    int lastEdge = e;
    int m = next[std::size_t(e)];
    auto inside = [](float t) { return t > 0.0001f && t < 0.9999f; };
    for (int guard = 0; m >= 0 && guard <= edgeCount(); ++guard) {
        const GraphPoint &s = mPoints[std::size_t(mEdges[std::size_t(m)].start)];
        const BackData &bd = mBackData[std::size_t(m)];
        if (s.inDegree + s.outDegree > 2 || s.recordedDegree > 2 || bd.pathId != first.pathId || bd.piece < b
            || bd.piece > b + count - 1)
            break;
        if (bd.piece == c1 ? std::fabs(tE - bd.tStart) > 0.0001f : (inside(tE) || inside(bd.tStart)))
            break;
        c1 = bd.piece;
        tE = bd.tEnd;
        endPoint = mEdges[std::size_t(m)].end;
        lastEdge = m;
        m = next[std::size_t(m)];
    }
    const GraphPoint &S = mPoints[std::size_t(mEdges[std::size_t(e)].start)];
    const GraphPoint &E = mPoints[std::size_t(endPoint)];
    auto ctrl = [&](int k) { return source.command(k + 1).point(); };
    auto spanStart = [&](int k) {
        if (k == b) {
            EnginePoint p;
            if (!source.previousPoint(b - 1, p.x, p.y))
                p = source.command(b).point();
            return p;
        }
        const EnginePoint a = ctrl(k - 1), c = ctrl(k);
        return EnginePoint{(a.x + c.x) / 2, (a.y + c.y) / 2};
    };
    auto spanEnd = [&](int k) {
        return k + 1 < b + count ? spanStart(k + 1) : source.command(b).point();
    };
    // Where the run's ends really lie on their spans.
    auto refine = [&](int k, EnginePoint p, float t, const BackData &edge) {
        const EnginePoint s0 = spanStart(k), c = ctrl(k), s1 = spanEnd(k);
        return nearestOnStretch([&](double u) { return quadraticJet(s0, c, s1, u); }, p, t, edge.rangeStart,
                                edge.rangeEnd);
    };
    tS = refine(c0, {S.x, S.y}, tS, first);
    tE = refine(c1, {E.x, E.y}, tE, mBackData[std::size_t(lastEdge)]);
    if (c0 == c1) {
        rebuildQuadraticSpan(S.x, S.y, E.x, E.y, destination, b, count, source, c0, tS, tE);
    } else if (c0 < c1) {
        const bool firstPartial = !(tS < 0.0001f);
        const bool lastPartial = !(tE > 0.9999f);
        int k = c0;
        if (firstPartial) {
            const EnginePoint to = spanStart(c0 + 1);
            rebuildQuadraticSpan(S.x, S.y, to.x, to.y, destination, b, count, source, c0, tS, 1.0f);
            k = c0 + 1;
        }
        const int wholeEnd = lastPartial ? c1 - 1 : c1;
        if (k <= wholeEnd) {
            const EnginePoint to = lastPartial ? spanStart(c1) : EnginePoint{E.x, E.y};
            destination.bezierTo(to.x, to.y);
            for (int j = k; j <= wholeEnd; ++j)
                destination.intermBezierTo(ctrl(j).x, ctrl(j).y);
            destination.finishBezier();
        }
        if (lastPartial) {
            const EnginePoint from = spanStart(c1);
            rebuildQuadraticSpan(from.x, from.y, E.x, E.y, destination, b, count, source, c1, 0.0f, tE);
        }
    } else {
        const bool firstPartial = !(tS > 0.9999f);
        const bool lastPartial = !(tE < 0.0001f);
        int k = c0;
        if (firstPartial) {
            const EnginePoint to = spanStart(c0);
            rebuildQuadraticSpan(S.x, S.y, to.x, to.y, destination, b, count, source, c0, tS, 0.0f);
            k = c0 - 1;
        }
        const int wholeEnd = lastPartial ? c1 + 1 : c1;
        if (k >= wholeEnd) {
            const EnginePoint to = lastPartial ? spanStart(c1 + 1) : EnginePoint{E.x, E.y};
            destination.bezierTo(to.x, to.y);
            for (int j = k; j >= wholeEnd; --j)
                destination.intermBezierTo(ctrl(j).x, ctrl(j).y);
            destination.finishBezier();
        }
        if (lastPartial) {
            const EnginePoint from = spanStart(c1 + 1);
            rebuildQuadraticSpan(from.x, from.y, E.x, E.y, destination, b, count, source, c1, 1.0f, tE);
        }
    }
    return m;
}

} // namespace scrivane
