/*
 * Keeps a directed graph of points and straight edges in two arrays. Each point heads a doubly
 * linked list of the edges touching it, threaded through the edges' own prev/next fields at
 * whichever end is that point. Edges are added, reconnected, reversed, swapped and removed while
 * these lists, the per-point in/out degrees and any optional per-point or per-edge arrays
 * (switched on by flag bits) stay index-aligned. Sorting reorders each point's list by the
 * direction each edge leaves it: first a lookup-table sector, then an exact cross-product sign,
 * with fast paths for points of two or four edges. Adding or removing edges clears the normalised
 * mark and sets kEdgesUnsorted, which sortEdges later consumes.
 */
#include "geometry/PolyGraph.h"

#include "geometry/EngineStorage.h"
#include "geometry/GridArithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace scrivane {

namespace {

// Sector of a direction, turning from -y towards +x, +y and -x.
// Looked up rather than branched to: directions come in any order, so the
// branches were mispredicted at most points.
int sector(double dx, double dy)
{
    // Columns: dy < 0, dy == 0, dy > 0, not a number.  Rows: dx == 0,
    // dx > 0, and dx < 0 or not a number.
    static constexpr signed char kSectors[3][4] = {{0, -1, 4, 4}, {1, 2, 3, 3}, {7, 6, 5, 7}};
    // The NaN test is needed because NaN fails all three comparisons and would otherwise land in
    // the dy < 0 column. Example: (1, 1) gives row 1, column 2, sector 3; (0, -1) gives sector 0;
    // (0, 0) gives -1, before every real direction.
    const int column = int(dy == 0) + 2 * int(dy > 0) + 3 * int(std::isnan(dy));
    // dx == 0 gives 0 and dx > 0 gives 1. dx < 0 gives 2, and so does NaN, because !(NaN >= 0)
    // holds.
    const int row = int(dx > 0) + 2 * int(!(dx >= 0));
    return kSectors[row][column];
}

// Rounds to the nearest multiple of 1/32, with halves away from zero. Example: 0.05 scales to 1.6,
// rounds to 2 and comes back as 0.0625.
float snapToGrid(float v)
{
    // ldexpf(roundf(ldexpf(v, 5)), -5); scaling by a power of two is exact.
    const float scaled = v * float(engine::kGridScale);
    // The negated test also catches NaN, which then goes through the ldexp path unchanged, as do
    // infinities.
    if (!(std::fabs(scaled) < 8388608.0f)) // 2^23: integral already, or not finite
        return std::ldexp(std::roundf(std::ldexp(v, engine::kGridShift)), -engine::kGridShift);
    // Dividing back by multiplying with the exact reciprocal of a power of two adds no rounding.
    return float(grid::roundHalfAway(double(scaled))) * (1.0f / float(engine::kGridScale));
}

} // namespace

namespace {

// Products of floats are exact in double, so the sign of the cross product
// is exact and the order is a strict weak order.
bool angularBefore(const PolyGraph::IncidentRecord &u, const PolyGraph::IncidentRecord &v)
{
    // Sectors are compared first, so the cross product only ever decides between directions less
    // than a quarter turn apart, where its sign is a true angular order.
    if (u.sector != v.sector)
        return u.sector < v.sector;
    // A positive cross product puts u first. Example: u = (1, 1) and v = (1, 2), both in sector 3,
    // give 1·2 − 1·1 = 1 > 0, so (1, 1) comes first.
    return u.dx * v.dy - u.dy * v.dx > 0;
}

} // namespace

PolyGraph::PolyGraph() = default;

PolyGraph::~PolyGraph()
{
    releaseStorage();
}

// Empties every array and clears every flag, including the per-array data bits, so the graph is
// left empty and marked normalised.
void PolyGraph::releaseStorage()
{
    mPoints = {};
    mEdges = {};
    mKnownOnGrid = false;
    mPointData = {};
    mEdgeData = {};
    mSweepEdgeData = {};
    mWindingData = {};
    mBackData = {};
    mFlags = 0;
    mNormalized = 1;
}

// Empties points, edges and every per-point and per-edge array, but keeps the kHas… bits. The kept
// arrays are then as long as the empty point and edge arrays, and later additions grow them in
// step. A positive n reserves room for n points and n edges.
void PolyGraph::reset(int n)
{
    mPoints.clear();
    mEdges.clear();
    mPointData.clear();
    mEdgeData.clear();
    mSweepEdgeData.clear();
    mWindingData.clear();
    mBackData.clear();
    mNormalized = 1;
    mKnownOnGrid = false;
    if (n > 0) {
        engine::reserveFor(mPoints, std::size_t(n));
        engine::reserveFor(mEdges, std::size_t(n));
    }
    mFlags &= ~(kPointsAdded | kEdgesUnsorted);
}

// The slow path of addPoint. It grows the point array, and the per-point array too when it is
// kept. If the second append fails, the first is undone, so the two lengths stay equal and -1 is
// returned.
int PolyGraph::addPointGrowing(float x, float y)
{
    GraphPoint p;
    p.x = x;
    p.y = y;
    mKnownOnGrid = false;
    if (!engine::growAppend(mPoints, p))
        return -1;
    if (hasFlag(kHasPointData) && !engine::growAppend(mPointData, PointWorkRecord{})) {
        mPoints.pop_back();
        return -1;
    }
    mFlags |= kPointsAdded;
    return pointCount() - 1;
}

bool PolyGraph::growEdgeArrays(std::size_t n)
{
    // Grows each array to at least n, or to twice its size plus one when that is larger, so that
    // repeated single additions cost amortised constant time. Example: 10 edges and n = 11 reserve
    // room for 21.
    auto grow = [n](auto &v) { return v.capacity() >= n || engine::reserveFor(v, std::max(n, 2 * v.size() + 1)); };
    if (!grow(mEdges))
        return false;
    if (hasFlag(kHasEdgeData) && !grow(mEdgeData))
        return false;
    if (hasFlag(kHasSweepEdgeData) && !grow(mSweepEdgeData))
        return false;
    if (hasFlag(kHasWindingData) && !grow(mWindingData))
        return false;
    if (hasFlag(kHasBackData) && !grow(mBackData))
        return false;
    return true;
}

int PolyGraph::addEdge(int start, int end)
{
    // Indices from callers are checked: an edge must join two existing,
    // distinct points.
    if (start == end || !validPoint(start) || !validPoint(end))
        return -1;
    // Only a full array sends the edge through growEdgeArrays' checks.
    const std::size_t need = mEdges.size() + 1;
    // The fast path needs spare capacity in the edge array and the back array, and no edge, sweep
    // or winding array kept. Any other case goes through growEdgeArrays, so no push_back below can
    // reallocate.
    const bool room = mEdges.capacity() >= need && (!hasFlag(kHasBackData) || mBackData.capacity() >= need) &&
        (mFlags & (kHasEdgeData | kHasSweepEdgeData | kHasWindingData)) == 0;
    if (!room && !growEdgeArrays(need))
        return -1;
    // A new edge may cross others, so the graph no longer counts as normalised; the on-grid
    // shortcut is dropped as well.
    mNormalized = 0;
    mKnownOnGrid = false;
    GraphEdge e;
    e.dx = mPoints[std::size_t(end)].x - mPoints[std::size_t(start)].x;
    e.dy = mPoints[std::size_t(end)].y - mPoints[std::size_t(start)].y;
    mEdges.push_back(e);
    const int index = edgeCount() - 1;
    if (hasFlag(kHasEdgeData)) {
        EdgeWorkRecord w;
        w.roundedDx = e.dx;
        w.roundedDy = e.dy;
        mEdgeData.push_back(w);
    }
    if (hasFlag(kHasSweepEdgeData))
        mSweepEdgeData.push_back(SweepEdgeRecord{});
    if (hasFlag(kHasWindingData))
        mWindingData.push_back(WindingRecord{});
    if (hasFlag(kHasBackData))
        mBackData.push_back(BackData{});
    // The new edge is linked last at both ends, as connectStart and
    // connectEnd would link it, without their checks: it is attached
    // nowhere yet and its ends are distinct, valid points.
    mEdges[std::size_t(index)].start = start;
    // start and end are set before linking, because later traversals by nextAt and prevAt decide
    // which link fields to follow by comparing a point with these fields.
    mEdges[std::size_t(index)].end = end;
    // The references are taken again on each call rather than captured, so each call works on the
    // current records. The new edge's next links keep their default of -1, because it becomes the
    // tail.
    auto link = [this, index](int point, bool atEnd) {
        GraphPoint &p = mPoints[std::size_t(point)];
        GraphEdge &edge = mEdges[std::size_t(index)];
        linkAt(edge.prevAtStart, atEnd) = p.lastEdge;
        if (p.lastEdge >= 0)
            nextAt(p.lastEdge, point) = index;
        else
            p.firstEdge = index;
        p.lastEdge = index;
    };
    // The start end is linked into the start point's list and the end end into the end point's
    // list, each with its degree raised.
    mPoints[std::size_t(start)].outDegree += 1;
    link(start, false);
    mPoints[std::size_t(end)].inDegree += 1;
    link(end, true);
    mFlags |= kEdgesUnsorted;
    return index;
}

bool PolyGraph::reserveEdges(std::size_t n)
{
    return growEdgeArrays(n);
}

void PolyGraph::connectStart(int point, int e)
{
    // Self-loops are refused: an edge cannot start at the point where it ends.
    if (!validEdge(e) || !validPoint(point) || mEdges[std::size_t(e)].end == point)
        return;
    // An edge already attached at its start is first unlinked from that point, so it is never in
    // two lists at once.
    if (mEdges[std::size_t(e)].start >= 0)
        disconnectStart(e);
    GraphPoint &p = mPoints[std::size_t(point)];
    GraphEdge &edge = mEdges[std::size_t(e)];
    edge.start = point;
    p.outDegree += 1;
    edge.nextAtStart = -1;
    edge.prevAtStart = p.lastEdge;
    if (p.lastEdge >= 0)
        nextAt(p.lastEdge, point) = e;
    else
        p.firstEdge = e;
    p.lastEdge = e;
}

void PolyGraph::connectEnd(int point, int e)
{
    // The same rules as connectStart, applied to the end of the edge.
    if (!validEdge(e) || !validPoint(point) || mEdges[std::size_t(e)].start == point)
        return;
    if (mEdges[std::size_t(e)].end >= 0)
        disconnectEnd(e);
    GraphPoint &p = mPoints[std::size_t(point)];
    GraphEdge &edge = mEdges[std::size_t(e)];
    edge.end = point;
    p.inDegree += 1;
    edge.nextAtEnd = -1;
    edge.prevAtEnd = p.lastEdge;
    if (p.lastEdge >= 0)
        nextAt(p.lastEdge, point) = e;
    else
        p.firstEdge = e;
    p.lastEdge = e;
}

// Unlinks the edge from its start point's list in constant time. The neighbours' link fields are
// picked by nextAt and prevAt according to which of their own ends is that point. A detached start
// (-1) is left alone.
void PolyGraph::disconnectStart(int e)
{
    if (!validEdge(e))
        return;
    GraphEdge &edge = mEdges[std::size_t(e)];
    const int point = edge.start;
    if (point < 0)
        return;
    GraphPoint &p = mPoints[std::size_t(point)];
    // The degree drops here, so the point's in/out counts match its list again once the edge is
    // unlinked.
    p.outDegree -= 1;
    const int prev = edge.prevAtStart, next = edge.nextAtStart;
    if (prev >= 0)
        nextAt(prev, point) = next;
    else
        p.firstEdge = next;
    if (next >= 0)
        prevAt(next, point) = prev;
    else
        p.lastEdge = prev;
    edge.start = -1;
    edge.prevAtStart = edge.nextAtStart = -1;
}

// The mirror of disconnectStart, for the edge's end.
void PolyGraph::disconnectEnd(int e)
{
    if (!validEdge(e))
        return;
    GraphEdge &edge = mEdges[std::size_t(e)];
    const int point = edge.end;
    if (point < 0)
        return;
    GraphPoint &p = mPoints[std::size_t(point)];
    p.inDegree -= 1;
    const int prev = edge.prevAtEnd, next = edge.nextAtEnd;
    if (prev >= 0)
        nextAt(prev, point) = next;
    else
        p.firstEdge = next;
    if (next >= 0)
        prevAt(next, point) = prev;
    else
        p.lastEdge = prev;
    edge.end = -1;
    edge.prevAtEnd = edge.nextAtEnd = -1;
}

// Detaches the edge, then moves the last edge into slot e, so that removal is a pop_back. Any
// index held for the old last edge now means e.
void PolyGraph::removeEdge(int e)
{
    if (!validEdge(e))
        return;
    mNormalized = 0;
    disconnectStart(e);
    disconnectEnd(e);
    const int last = edgeCount() - 1;
    if (e != last)
        swapEdges(e, last);
    mEdges.pop_back();
    // Every kept per-edge array pops its last entry. This stays aligned because swapEdges moved
    // those entries along with the edge.
    if (hasFlag(kHasEdgeData))
        mEdgeData.pop_back();
    if (hasFlag(kHasSweepEdgeData))
        mSweepEdgeData.pop_back();
    if (hasFlag(kHasWindingData))
        mWindingData.pop_back();
    if (hasFlag(kHasBackData))
        mBackData.pop_back();
    mFlags |= kEdgesUnsorted;
}

// The link fields are swapped together with the ends, so the edge keeps its place in both points'
// lists. Only the degrees change: the new start gains an out-edge and loses an in-edge.
void PolyGraph::reverseEdge(int e)
{
    if (!validEdge(e))
        return;
    GraphEdge &edge = mEdges[std::size_t(e)];
    std::swap(edge.start, edge.end);
    std::swap(edge.nextAtStart, edge.nextAtEnd);
    std::swap(edge.prevAtStart, edge.prevAtEnd);
    edge.dx = -edge.dx;
    edge.dy = -edge.dy;
    if (edge.start >= 0) {
        mPoints[std::size_t(edge.start)].outDegree += 1;
        mPoints[std::size_t(edge.start)].inDegree -= 1;
    }
    if (edge.end >= 0) {
        mPoints[std::size_t(edge.end)].inDegree += 1;
        mPoints[std::size_t(edge.end)].outDegree -= 1;
    }
    // The weight and the rounded direction are negated, and the windings and parameters of the two
    // sides and ends are exchanged, so the work data describes the reversed edge. The sweep
    // records are left as they are.
    if (hasFlag(kHasEdgeData)) {
        EdgeWorkRecord &w = mEdgeData[std::size_t(e)];
        w.weight = -w.weight;
        w.roundedDx = -w.roundedDx;
        w.roundedDy = -w.roundedDy;
    }
    if (hasFlag(kHasWindingData))
        std::swap(mWindingData[std::size_t(e)].negativeWinding, mWindingData[std::size_t(e)].positiveWinding);
    if (hasFlag(kHasBackData))
        std::swap(mBackData[std::size_t(e)].tStart, mBackData[std::size_t(e)].tEnd);
}

void PolyGraph::swapEdges(int a, int b)
{
    if (a == b || !validEdge(a) || !validEdge(b))
        return;
    // Maps a to b and b to a, and leaves any other index unchanged.
    auto rename = [a, b](int x) { return x == a ? b : (x == b ? a : x); };
    // Neighbours in the incidence lists that name a or b.
    for (int x : {a, b}) {
        const GraphEdge edge = mEdges[std::size_t(x)];
        for (int side = 0; side < 2; ++side) {
            const int point = side == 0 ? edge.start : edge.end;
            if (point < 0)
                continue;
            const int prev = side == 0 ? edge.prevAtStart : edge.prevAtEnd;
            const int next = side == 0 ? edge.nextAtStart : edge.nextAtEnd;
            if (prev >= 0 && prev != a && prev != b)
                nextAt(prev, point) = rename(x);
            if (next >= 0 && next != a && next != b)
                prevAt(next, point) = rename(x);
        }
    }
    int points[4] = {mEdges[std::size_t(a)].start, mEdges[std::size_t(a)].end, mEdges[std::size_t(b)].start,
                     mEdges[std::size_t(b)].end};
    // Phase two renames the point list heads and tails. A point shared by a and b is handled once
    // only. Renaming it twice would map a to b and then back to a.
    for (int i = 0; i < 4; ++i) {
        if (points[i] < 0)
            continue;
        bool seen = false;
        for (int j = 0; j < i; ++j)
            seen = seen || points[j] == points[i];
        if (seen)
            continue;
        GraphPoint &p = mPoints[std::size_t(points[i])];
        p.firstEdge = rename(p.firstEdge);
        p.lastEdge = rename(p.lastEdge);
    }
    // Phase three swaps the records and renames the links inside them. Example: if a's nextAtStart
    // was b, the record now at b must point to a.
    std::swap(mEdges[std::size_t(a)], mEdges[std::size_t(b)]);
    for (int x : {a, b}) {
        GraphEdge &edge = mEdges[std::size_t(x)];
        edge.nextAtStart = rename(edge.nextAtStart);
        edge.prevAtStart = rename(edge.prevAtStart);
        edge.nextAtEnd = rename(edge.nextAtEnd);
        edge.prevAtEnd = rename(edge.prevAtEnd);
    }
    if (hasFlag(kHasEdgeData))
        std::swap(mEdgeData[std::size_t(a)], mEdgeData[std::size_t(b)]);
    if (hasFlag(kHasSweepEdgeData))
        std::swap(mSweepEdgeData[std::size_t(a)], mSweepEdgeData[std::size_t(b)]);
    if (hasFlag(kHasWindingData))
        std::swap(mWindingData[std::size_t(a)], mWindingData[std::size_t(b)]);
    if (hasFlag(kHasBackData))
        std::swap(mBackData[std::size_t(a)], mBackData[std::size_t(b)]);
}

void PolyGraph::swapPoints(int a, int b)
{
    if (a == b || !validPoint(a) || !validPoint(b))
        return;
    // Each point's incident edges are collected before any renaming, because nextAt reads start
    // and end to walk the list.
    auto incident = [this](int point) {
        std::vector<int> edges;
        for (int e = mPoints[std::size_t(point)].firstEdge; e >= 0; e = nextAt(e, point))
            edges.push_back(e);
        return edges;
    };
    const std::vector<int> ea = incident(a), eb = incident(b);
    // pointCount() is no valid index, so it serves as a placeholder. An edge joining a and b is
    // then renamed exactly once at each end. Example: edge a→b becomes temp→b, then temp→a, then
    // b→a.
    const int temp = pointCount();
    auto renameIn = [this](const std::vector<int> &edges, int from, int to) {
        for (int e : edges) {
            GraphEdge &edge = mEdges[std::size_t(e)];
            if (edge.start == from)
                edge.start = to;
            if (edge.end == from)
                edge.end = to;
        }
    };
    renameIn(ea, a, temp);
    renameIn(eb, b, a);
    renameIn(ea, temp, b);
    // The records move with their lists, degrees and per-point data, so the heads and tails need
    // no change.
    std::swap(mPoints[std::size_t(a)], mPoints[std::size_t(b)]);
    if (hasFlag(kHasPointData))
        std::swap(mPointData[std::size_t(a)], mPointData[std::size_t(b)]);
}

// order must be a permutation of the point indices. Each slot k takes its wanted point by one
// swapPoints call. slotOf tracks where each original point now is, and pointAt tracks which
// original point is in each slot.
void PolyGraph::applyPointOrder(const std::vector<int> &order)
{
    // order[k] is the old index of the point that goes to slot k.
    const int n = int(order.size());
    std::vector<int> slotOf(static_cast<std::size_t>(n)), pointAt(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        slotOf[std::size_t(k)] = pointAt[std::size_t(k)] = k;
    for (int k = 0; k < n; ++k) {
        const int wanted = order[std::size_t(k)];
        const int from = slotOf[std::size_t(wanted)];
        if (from == k)
            continue;
        // Example: order {2, 0, 1}. Slot 0 takes point 2 from slot 2, which leaves slots [2, 1,
        // 0]. Slot 1 takes point 0 from slot 2, which gives [2, 0, 1]. Slot 2 then already holds
        // point 1 and is skipped.
        swapPoints(k, from);
        const int displaced = pointAt[std::size_t(k)];
        pointAt[std::size_t(from)] = displaced;
        slotOf[std::size_t(displaced)] = from;
        pointAt[std::size_t(k)] = wanted;
        slotOf[std::size_t(wanted)] = k;
    }
}

void PolyGraph::sortIncidence(int point, DirectionSource source, std::vector<IncidentRecord> &records,
                              std::vector<Incident> *listed)
{
    auto recordOf = [this, point, source](int e) {
        const GraphEdge &edge = mEdges[std::size_t(e)];
        double dx = edge.dx, dy = edge.dy;
        if (source == DirectionSource::WorkRecords) {
            dx = mEdgeData[std::size_t(e)].roundedDx;
            dy = mEdgeData[std::size_t(e)].roundedDy;
        } else if (source == DirectionSource::SnappedPoints) {
            const GraphPoint &a = mPoints[std::size_t(edge.start)], &b = mPoints[std::size_t(edge.end)];
            dx = snapToGrid(b.x) - snapToGrid(a.x);
            dy = snapToGrid(b.y) - snapToGrid(a.y);
        }
        const bool isStart = edge.start == point;
        // Which end the point is is a coin toss: the sign is a product.
        const double sign = double(2 * int(isStart) - 1);
        // Directions are made to leave the point, so an incoming edge counts with its reversed
        // direction.
        dx *= sign;
        dy *= sign;
        return IncidentRecord{e, isStart, dx, dy, sector(dx, dy)};
    };
    GraphPoint &p = mPoints[std::size_t(point)];
    // Writes the point's list in the order `recordAt(0 .. n - 1)` gives.
    auto relink = [this, &p, listed](int n, auto recordAt) {
        // The first and last records become the list's head and tail. Each edge's prev and next
        // are written on the side that touches this point.
        p.firstEdge = recordAt(0).edge;
        p.lastEdge = recordAt(n - 1).edge;
        for (int k = 0; k < n; ++k) {
            const bool atEnd = !recordAt(k).isStart;
            GraphEdge &edge = mEdges[std::size_t(recordAt(k).edge)];
            linkAt(edge.prevAtStart, atEnd) = k > 0 ? recordAt(k - 1).edge : -1;
            linkAt(edge.nextAtStart, atEnd) = k + 1 < n ? recordAt(k + 1).edge : -1;
            if (listed)
                listed->push_back({recordAt(k).edge, !atEnd});
        }
    };
    // Most points of a result pass one edge on to the next: two edges,
    // ordered on the spot without the general list.
    const int second = p.firstEdge >= 0 ? nextAt(p.firstEdge, point) : -1;
    // sortFourOnGrid changes nothing and returns false unless the point has exactly four edges
    // with no zero direction, so other cases fall through.
    if (source == DirectionSource::OnGrid && second >= 0 && sortFourOnGrid(point, listed))
        return;
    // With exactly two edges, one comparison decides the order.
    if (second >= 0 && nextAt(second, point) < 0) {
        IncidentRecord r[2] = {recordOf(p.firstEdge), recordOf(second)};
        if (angularBefore(r[1], r[0]))
            std::swap(r[0], r[1]);
        relink(2, [&r](int k) -> const IncidentRecord & { return r[k]; });
        return;
    }
    records.clear();
    for (int e = p.firstEdge; e >= 0; e = nextAt(e, point))
        records.push_back(recordOf(e));
    if (records.size() == 4) {
        // A crossing kept as a point: four edges, put in order by a fixed
        // network of exchanges whose outcomes are selections (the order of
        // the edges round a point is a coin toss at every comparison).
        // Directions at a point are distinct, so any sort gives this order.
        auto before = [](const IncidentRecord &u, const IncidentRecord &v) {
            // Uses bitwise | and & instead of || and && so that no comparison branches.
            return (u.sector < v.sector) | ((u.sector == v.sector) & (u.dx * v.dy - u.dy * v.dx > 0));
        };
        int at[4] = {0, 1, 2, 3};
        auto exchange = [&](int i, int j) {
            const int x = at[i], y = at[j];
            // The mask is all ones when records[y] belongs first, and the xor then exchanges x and
            // y. Example: x = 0 and y = 1 give swap = 1, so at[i] = 1 and at[j] = 0. Otherwise the
            // mask is 0 and nothing moves.
            const int swap = (x ^ y) & -int(before(records[std::size_t(y)], records[std::size_t(x)]));
            at[i] = x ^ swap;
            at[j] = y ^ swap;
        };
        // These five exchanges form a sorting network for four elements. They sort any input
        // fully, with no data-dependent control flow.
        exchange(0, 1), exchange(2, 3), exchange(0, 2), exchange(1, 3), exchange(1, 2);
        relink(4, [&](int k) -> const IncidentRecord & { return records[std::size_t(at[k])]; });
        return;
    }
    std::sort(records.begin(), records.end(), angularBefore);
    relink(int(records.size()), [&records](int k) -> const IncidentRecord & { return records[std::size_t(k)]; });
}

// A crossing kept as a point has four edges: on the grid, their
// directions are small whole numbers of grid steps, ordered exactly by
// half-plane and cross product (the same order as by sector while no
// direction is zero, which leaves the general sort to decide), by a fixed
// network of exchanges whose outcomes are selections (the order round a
// point is a coin toss at every comparison).
inline bool PolyGraph::sortFourOnGrid(int point, std::vector<Incident> *listed)
{
    // The order is computed in full before anything is written, so a false return leaves the list
    // untouched.
    int edge[4], start[4];
    if (!orderFourOnGrid(point, edge, start))
        return false;
    GraphPoint &p = mPoints[std::size_t(point)];
    p.firstEdge = edge[0];
    p.lastEdge = edge[3];
    for (int k = 0; k < 4; ++k) {
        GraphEdge &g = mEdges[std::size_t(edge[k])];
        const bool atEnd = !start[k];
        linkAt(g.prevAtStart, atEnd) = k > 0 ? edge[k - 1] : -1;
        linkAt(g.nextAtStart, atEnd) = k < 3 ? edge[k + 1] : -1;
        if (listed)
            listed->push_back({edge[k], !atEnd});
    }
    return true;
}

bool PolyGraph::pointsOnGrid() const
{
    if (mKnownOnGrid)
        return true;
    for (const GraphPoint &p : mPoints) {
        // Multiples of 1/32 below 2^18 in size: their differences are exact
        // in floats.
        if (!(std::fabs(p.x) < 262144.0f && std::fabs(p.y) < 262144.0f) || snapToGrid(p.x) != p.x
            || snapToGrid(p.y) != p.y)
            return false;
    }
    for (const GraphEdge &e : mEdges) {
        // Every edge must have both ends attached, and its stored direction must equal the exact
        // difference of its end points. Otherwise the stored direction cannot stand in for the
        // points.
        if (e.start < 0 || e.end < 0 || e.dx != mPoints[std::size_t(e.end)].x - mPoints[std::size_t(e.start)].x
            || e.dy != mPoints[std::size_t(e.end)].y - mPoints[std::size_t(e.start)].y)
            return false;
    }
    // Being const, it does not set mKnownOnGrid even when every check passes.
    return true;
}

void PolyGraph::sortEdges()
{
    if (!(mFlags & kEdgesUnsorted))
        return;
    // The rounded work directions are used only if the edge array is kept and covers every edge.
    const bool work = hasFlag(kHasEdgeData) && mEdgeData.size() >= mEdges.size();
    sortEdgesBy(work ? DirectionSource::WorkRecords : DirectionSource::Stored);
}

void PolyGraph::sortEdgesBy(DirectionSource source, bool passThrough)
{
    // The flag is cleared first. Points skipped as pass-through set it again below, so a later
    // full sort still runs.
    mFlags &= ~kEdgesUnsorted;
    std::vector<IncidentRecord> records;
    bool skipped = false;
    for (int i = 0; i < pointCount(); ++i) {
        const GraphPoint &p = mPoints[std::size_t(i)];
        if (!passThrough && p.inDegree == 1 && p.outDegree == 1) {
            skipped = true;
            continue;
        }
        // A point with fewer than two edges has only one possible order.
        if (p.inDegree + p.outDegree >= 2)
            sortIncidence(i, source, records);
    }
    if (skipped)
        mFlags |= kEdgesUnsorted;
}

bool PolyGraph::isEulerian(bool directed) const
{
    for (const GraphPoint &p : mPoints) {
        // Directed: in-degree equals out-degree at each point. Undirected: each degree is even. A
        // graph with no points passes.
        if (directed ? p.inDegree != p.outDegree : (p.inDegree + p.outDegree) % 2 != 0)
            return false;
    }
    return true;
}

namespace {

template <typename T>
void switchArray(std::vector<T> &v, std::uint32_t &flags, std::uint32_t bit, bool on, std::size_t n)
{
    // When switched on, the bit is set only if the resize succeeded. An array already in the
    // requested state keeps its contents.
    if (on && !(flags & bit)) {
        if (engine::resizeTo(v, n))
            flags |= bit;
    } else if (!on && (flags & bit)) {
        v = {};
        flags &= ~bit;
    }
}

} // namespace

void PolyGraph::makePointData(bool on)
{
    switchArray(mPointData, mFlags, kHasPointData, on, mPoints.size());
}

void PolyGraph::makeEdgeData(bool on)
{
    switchArray(mEdgeData, mFlags, kHasEdgeData, on, mEdges.size());
}

void PolyGraph::makeSweepEdgeData(bool on)
{
    switchArray(mSweepEdgeData, mFlags, kHasSweepEdgeData, on, mEdges.size());
}

void PolyGraph::makeWindingData(bool on)
{
    switchArray(mWindingData, mFlags, kHasWindingData, on, mEdges.size());
}

void PolyGraph::makeBackData(bool on)
{
    const bool was = hasFlag(kHasBackData);
    switchArray(mBackData, mFlags, kHasBackData, on, mEdges.size());
    // Only a newly switched-on back array is filled with defaults, so every edge starts with
    // pathId -1 and the range 0 to 1.
    if (on && !was)
        std::fill(mBackData.begin(), mBackData.end(), BackData{});
}

// Covers the point, edge and sweep edge arrays. The winding and back arrays are switched
// separately.
void PolyGraph::makeSweepWorkData(bool on)
{
    makePointData(on);
    makeEdgeData(on);
    makeSweepEdgeData(on);
}

void PolyGraph::dropSweepWorkData()
{
    makeSweepWorkData(false);
}

int PolyGraph::setFlag(std::uint32_t bits, bool on)
{
    const std::uint32_t before = mFlags;
    if (on)
        mFlags |= bits;
    else
        mFlags &= ~bits;
    // Returns 1 when some bit changed and 0 when they were already as asked.
    return before != mFlags ? 1 : 0;
}

void PolyGraph::copyFrom(const PolyGraph *source)
{
    // A null source empties the graph; copying from itself does nothing.
    if (!source) {
        reset(0);
        return;
    }
    if (source == this)
        return;
    // The per-point and per-edge arrays are dropped first. Without that, they would keep their old
    // lengths against the copied points and edges.
    makePointData(false);
    makeEdgeData(false);
    makeSweepEdgeData(false);
    makeWindingData(false);
    makeBackData(false);
    mFlags &= ~kHasSweepStructures;
    reset(source->pointCount());
    mPoints = source->mPoints;
    mEdges = source->mEdges;
    mNormalized = source->mNormalized;
    mKnownOnGrid = source->mKnownOnGrid;
    // Only the added and unsorted marks are copied. The work arrays, the sweep structure bit and
    // the crossing limit are not taken from the source.
    mFlags = source->mFlags & (kPointsAdded | kEdgesUnsorted);
}

} // namespace scrivane
