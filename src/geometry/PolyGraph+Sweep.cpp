/*
 * Runs set operations on PolyGraphs through a GridSweep: each operand is added to the sweep with
 * tag 0 or 1, and the sweep writes the filled result into this graph under a Filling that names
 * the fill rule, or the pair of rules and the operation. normalize sweeps a single graph; boolean
 * combines already normalised graphs, while booleanOfSources normalises and combines in a single
 * sweep. Empty operands are settled by set identities before any sweep. windingAt counts signed
 * edge crossings below a point, and dumpCrossings prints proper edge crossings.
 */
#include "geometry/PolyGraph.h"

#include "geometry/GridSweep.h"

#include <cmath>
#include <cstdio>

namespace scrivane {

namespace {

// A graph with fewer than two points or edges is treated as the empty set.
bool tooSmall(const PolyGraph &g)
{
    return g.pointCount() < 2 || g.edgeCount() < 2;
}

// The destination becomes a copy of a normalised operand, back data
// included, so that a boolean with an empty operand still rebuilds curves.
void copyOperand(PolyGraph &destination, const PolyGraph &source)
{
    // Back data storage is set to match the source before any edge is added, and back data is
    // copied only for edges that were accepted.
    destination.reset(source.pointCount());
    const bool back = source.hasFlag(PolyGraph::kHasBackData);
    destination.makeBackData(back);
    for (int i = 0; i < source.pointCount(); ++i)
        destination.addPoint(source.point(i).x, source.point(i).y);
    for (int e = 0; e < source.edgeCount(); ++e) {
        const int index = destination.addEdge(source.edge(e).start, source.edge(e).end);
        if (index >= 0 && back)
            destination.backData(index) = source.backData(e);
    }
    destination.markNormalized();
}

} // namespace

engine::Status PolyGraph::normalize(PolyGraph &source, engine::FillRule fillRule)
{
    if (&source == this)
        return engine::Status::BadOperands;
    // The result is emptied first; an empty source then gives an empty result with Ok.
    reset(0);
    if (tooSmall(source))
        return engine::Status::Ok;
    if (!source.isEulerian(true))
        return engine::Status::BadOperands;
    GridSweep sweep(mCrossingLimit);
    // A graph the sweep can't take leaves the result empty.
    if (!sweep.addGraph(source, 0)) {
        reset(0);
        return engine::Status::BadOperands;
    }
    return sweep.run(*this, GridSweep::Filling::alone(fillRule), source.hasFlag(kHasBackData));
}

engine::Status PolyGraph::boolean(PolyGraph *a, PolyGraph *b, engine::Operation operation)
{
    if (!a || !b || a == b || a == this || b == this)
        return engine::Status::BadOperands;
    if (!engine::knownOperation(operation))
        return engine::Status::BadOperands;
    reset(0);
    const bool emptyA = tooSmall(*a), emptyB = tooSmall(*b);
    // A non-empty operand must already be normalised; an empty one may be anything.
    if ((!emptyA && !a->normalized()) || (!emptyB && !b->normalized()))
        return engine::Status::BadOperands;
    if (emptyA || emptyB) {
        // The set identities: A with nothing, or nothing with B.
        switch (operation) {
        case engine::Operation::Union:
        case engine::Operation::Cut:
        // With one operand empty, union, cut and exclusive or copy whichever operand is not empty,
        // difference keeps A only, and any other operation, such as intersection, gives nothing.
        case engine::Operation::ExclusiveOr:
            if (!emptyA)
                copyOperand(*this, *a);
            else if (!emptyB)
                copyOperand(*this, *b);
            break;
        case engine::Operation::Difference:
            if (!emptyA)
                copyOperand(*this, *a);
            break;
        default:
            break;
        }
        return engine::Status::Ok;
    }
    GridSweep sweep(mCrossingLimit);
    if (!sweep.addGraph(*a, 0) || !sweep.addGraph(*b, 1)) {
        reset(0);
        return engine::Status::BadOperands;
    }
    // Normalised operands wind 0 outside and 1 inside.
    const bool back = a->hasFlag(kHasBackData) && b->hasFlag(kHasBackData);
    return sweep.run(
        *this, GridSweep::Filling::combined(engine::FillRule::NonZero, engine::FillRule::NonZero, operation),
        back);
}

engine::Status PolyGraph::booleanOfSources(PolyGraph &a, engine::FillRule ruleA, PolyGraph &b,
                                           engine::FillRule ruleB, engine::Operation operation)
{
    if (&a == &b || &a == this || &b == this)
        return engine::Status::BadOperands;
    if (!engine::knownOperation(operation))
        return engine::Status::BadOperands;
    reset(0);
    GridSweep sweep(mCrossingLimit);
    // An operand that normalisation would leave empty or refuse (not closed,
    // or a coordinate out of the grid's reach) takes part as the empty set,
    // as its empty normalised graph did in the step-by-step road; a refusal
    // is still reported.
    bool refused = false;
    // Returns whether g joins the sweep: an empty graph is left out quietly, while one that fails
    // isEulerian(true) or addGraph is left out and marks refused.
    auto take = [&](PolyGraph &g, int tag) {
        if (tooSmall(g))
            return false;
        if (!g.isEulerian(true) || !sweep.addGraph(g, tag)) {
            refused = true;
            return false;
        }
        return true;
    };
    // Both operands are tried before any early return, so a refusal of either is still reported.
    const bool hasA = take(a, 0), hasB = take(b, 1);
    const engine::Status code = refused ? engine::Status::BadOperands : engine::Status::Ok;
    // The set identities: nothing can be filled.
    if ((!hasA && !hasB) || (operation == engine::Operation::Intersection && !(hasA && hasB)) ||
        (operation == engine::Operation::Difference && !hasA))
        return code;
    // A missing operand does not block back data; each present operand must carry it.
    const bool back = (!hasA || a.hasFlag(kHasBackData)) && (!hasB || b.hasFlag(kHasBackData));
    const engine::Status result =
        sweep.run(*this, GridSweep::Filling::combined(ruleA, ruleB, operation), back);
    // A sweep failure takes precedence over a refusal.
    return result != engine::Status::Ok ? result : code;
}

engine::Status PolyGraph::reorientCopy(PolyGraph &source)
{
    // Orienting a source without crossings is the even-odd normalisation of
    // it; the sweep also copes with crossings that rounding would create.
    return normalize(source, engine::FillRule::EvenOdd);
}

// Sums signed crossings of edges strictly below the point on the vertical through x: an edge
// running towards smaller x adds its weight, one towards larger x subtracts it, and vertical edges
// are skipped.
int PolyGraph::windingAt(float x, float y) const
{
    int whole = 0;
    int halves = 0;
    for (int e = 0; e < edgeCount(); ++e) {
        const GraphEdge &edge = mEdges[std::size_t(e)];
        if (edge.start < 0 || edge.end < 0)
            continue;
        const GraphPoint &s = mPoints[std::size_t(edge.start)], &t = mPoints[std::size_t(edge.end)];
        if (s.x == t.x)
            continue;
        // Weights come from edge data when it is present and covers this edge, else 1.
        const int weight = hasFlag(kHasEdgeData) && mEdgeData.size() > std::size_t(e) ? mEdgeData[std::size_t(e)].weight : 1;
        const int contribution = t.x < s.x ? weight : -weight;
        const float lo = std::fmin(s.x, t.x), hi = std::fmax(s.x, t.x);
        if (x < lo || x > hi)
            continue;
        // At a vertex exactly on the vertical each edge adds to halves: two leftward edges meeting
        // at a vertex below y add 1 + 1, which counts once as 2 / 2.
        if (x == s.x || x == t.x) {
            const GraphPoint &onLine = x == s.x ? s : t;
            if (onLine.y < y)
                halves += contribution;
            continue;
        }
        const double u = (double(x) - s.x) / (double(t.x) - s.x);
        const double yy = s.y + u * (double(t.y) - s.y);
        // Only crossings strictly below y count, and an edge whose lower end is not below y never
        // does.
        if (std::fmin(s.y, t.y) >= y || yy >= y)
            continue;
        whole += contribution;
    }
    // Integer division drops an unpaired half.
    return whole + halves / 2;
}

void PolyGraph::dumpCrossings() const
{
    // Twice the signed area of the triangle a, b, p, in double.
    auto orient = [](const GraphPoint &a, const GraphPoint &b, const GraphPoint &p) {
        return (double(b.x) - a.x) * (double(p.y) - a.y) - (double(b.y) - a.y) * (double(p.x) - a.x);
    };
    for (int i = 0; i < edgeCount(); ++i) {
        for (int j = i + 1; j < edgeCount(); ++j) {
            const GraphEdge &e = mEdges[std::size_t(i)], &f = mEdges[std::size_t(j)];
            if (e.start < 0 || e.end < 0 || f.start < 0 || f.end < 0)
                continue;
            const GraphPoint &a = mPoints[std::size_t(e.start)], &b = mPoints[std::size_t(e.end)];
            const GraphPoint &c = mPoints[std::size_t(f.start)], &d = mPoints[std::size_t(f.end)];
            const double o1 = orient(c, d, a), o2 = orient(c, d, b), o3 = orient(a, b, c), o4 = orient(a, b, d);
            // Only proper crossings, with each edge's ends strictly on opposite sides of the
            // other; touching or collinear edges are not printed.
            if (o1 * o2 < 0 && o3 * o4 < 0) {
                // t is the crossing's fraction along edge i, from its start.
                const double t = o1 / (o1 - o2);
                std::printf("%i %i  %f %f \n", i, j, a.x + t * (double(b.x) - a.x), a.y + t * (double(b.y) - a.y));
            }
        }
    }
    std::fflush(stdout);
}

} // namespace scrivane
