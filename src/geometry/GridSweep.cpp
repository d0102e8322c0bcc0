#include "geometry/GridSweep.h"

#include "geometry/EngineStorage.h"
#include "geometry/PolyGraph.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <new>

namespace scrivane {

using grid::ExactPoint;
using grid::GridPoint;
using grid::Int;

namespace {

// The side of p relative to the line of a segment: positive left.
int sideOf(const GridPoint &a, const GridPoint &b, const GridPoint &p)
{
    const Int o = grid::orient(a, b, p);
    return o > 0 ? 1 : (o < 0 ? -1 : 0);
}

int sideOf(const GridPoint &a, const GridPoint &b, const ExactPoint &p)
{
    if (p.isGridPoint())
        return sideOf(a, b, p.whole());
    return grid::orientExact(a, b, p);
}

// Sorts values by their bits from `low` up, stably, in passes of up to 11
// bits from the lowest of those that varies; passes whose digit is the
// same for every value are skipped.  The bits below `low` ride along.
void radixSort(std::vector<std::uint64_t> &values, std::vector<std::uint64_t> &spare, int low)
{
    const std::size_t n = values.size();
    std::uint64_t all = 0, any = 0;
    for (const std::uint64_t v : values) {
        all |= v;
        any |= ~v;
    }
    const std::uint64_t varying = all & any & (~std::uint64_t(0) << low);
    if (varying == 0)
        return;
    const int first = std::countr_zero(varying);
    const int span = 64 - std::countl_zero(varying) - first;
    // Each pass reads and writes every value and clears and sums every
    // bucket: the digit size that costs least for this many values,
    // counting a bucket a quarter of a value (a few thousand values pay
    // more for 2048 buckets than for the extra pass smaller digits take).
    int bits = 6;
    std::size_t best = SIZE_MAX;
    for (int b = 6; b <= 11; ++b) {
        const std::size_t cost = std::size_t((span + b - 1) / b) * (4 * n + (std::size_t(1) << b));
        if (cost < best)
            best = cost, bits = b;
    }
    const std::uint64_t mask = (std::uint64_t(1) << bits) - 1;
    const int buckets = 1 << bits;
    const int passes = (span + bits - 1) / bits;
    // Every pass's counts in one read of the values.
    std::vector<int> count(std::size_t(passes) * std::size_t(buckets), 0);
    for (const std::uint64_t v : values) {
        const std::uint64_t digits = v >> first;
        for (int pass = 0; pass < passes; ++pass)
            count[std::size_t(pass * buckets) + std::size_t((digits >> (pass * bits)) & mask)] += 1;
    }
    spare.resize(n);
    for (int pass = 0; pass < passes; ++pass) {
        const int shift = first + pass * bits;
        if (((varying >> shift) & mask) == 0)
            continue;
        int *c = count.data() + std::size_t(pass * buckets);
        int sum = 0;
        for (int b = 0; b < buckets; ++b) {
            const int here = c[b];
            c[b] = sum;
            sum += here;
        }
        for (const std::uint64_t v : values)
            spare[std::size_t(c[(v >> shift) & mask]++)] = v;
        values.swap(spare);
    }
}

} // namespace

namespace {

struct BufferCache {
    GridSweep *buffers = nullptr;
    bool inUse = false;
    ~BufferCache() { delete buffers; }
};

thread_local BufferCache tCache;

// Buffers larger than this are given back to the allocator after a sweep:
// the memory of a large sweep serves better for the rebuild that follows
// (its commands would otherwise fault in fresh pages) than idle in the cache.
constexpr std::size_t kKeptBytes = std::size_t(32) << 20;

// A stage's buffer that no later stage reads is given back to the allocator
// at once when it is large, so that the next stages' arrays reuse its pages
// instead of faulting in fresh ones; a small one stays for the next sweep.
// Where grid point c lies along segment s, scaled by the segment's squared
// length: pixels found on a segment, and its pieces' ends, are ordered and
// matched by this one number.
template <typename S, typename P> inline auto placeAlong(const S &s, const P &c)
{
    return (c.x - s.a.x) * (s.b.x - s.a.x) + (c.y - s.a.y) * (s.b.y - s.a.y);
}

template <typename T, typename A> void releaseLarge(std::vector<T, A> &v)
{
    constexpr std::size_t kLargeBytes = std::size_t(4) << 20;
    if (v.capacity() * sizeof(T) > kLargeBytes)
        std::vector<T, A>().swap(v);
    else
        v.clear();
}

} // namespace

GridSweep::GridSweep(std::int64_t crossingLimit) : mLimit(crossingLimit)
{
    if (!tCache.inUse && tCache.buffers) {
        exchangeBuffers(*tCache.buffers);
        tCache.inUse = true;
        mBorrowed = true;
    }
}

GridSweep::~GridSweep()
{
    if (!mBorrowed && (tCache.inUse || tCache.buffers))
        return;
    std::size_t bytes = 0;
    auto clear = [&bytes](auto &v) {
        bytes += v.capacity() * sizeof(v[0]);
        v.clear();
    };
    clear(mSegments), clear(mStarts), clear(mEntries), clear(mGraphEntries), clear(mState);
    clear(mEvents), clear(mWaiting), clear(mBandHead), clear(mBandUsed), clear(mStatus), clear(mBlock),
        clear(mStepPixel), clear(mStepHot), clear(mHot), clear(mPieces);
    clear(mPoints), clear(mOffsets), clear(mFill), clear(mStartPoint), clear(mEndSeed), clear(mKeys),
        clear(mPackedKeys), clear(mPackedSpare), clear(mOrder), clear(mRoute);
    clear(mCandidates), clear(mGroupStart), clear(mGroupOrder), clear(mSlot), clear(mUsed), clear(mOrdered),
        clear(mOwnOrdered);
    clear(mOwnAt), clear(mOwn), clear(mStepOwners), clear(mHotOwners), clear(mOwnerList);
    clear(mSweepOrder), clear(mRerouted), clear(mMerged), clear(mFoundEnds), clear(mReroutedSteps);
    clear(mRouteOrdered);
    clear(mSlotStart), clear(mSlotPieces), clear(mReroutedSpare), clear(mOwnSeen), clear(mWholeSlots);
    clear(mWholeOf), clear(mWholeStart), clear(mSplits), clear(mLargeGroups);
    clear(mManyStart), clear(mManyPixels), clear(mManyMark);
    clear(mKept), clear(mLines), clear(mInEdge), clear(mOutEdge), clear(mPassing);
    clear(mPassingPoints), clear(mAbsorbed), clear(mEndBits), clear(mRowKeys);
    if (bytes > kKeptBytes) {
        if (mBorrowed)
            tCache.inUse = false;
        return;
    }
    if (!tCache.buffers)
        tCache.buffers = new (std::nothrow) GridSweep(0);
    if (tCache.buffers)
        exchangeBuffers(*tCache.buffers);
    tCache.inUse = false;
}

void GridSweep::exchangeBuffers(GridSweep &o)
{
    std::swap(mSegments, o.mSegments), std::swap(mStarts, o.mStarts), std::swap(mEntries, o.mEntries);
    std::swap(mGraphEntries, o.mGraphEntries), std::swap(mState, o.mState);
    std::swap(mEvents, o.mEvents), std::swap(mWaiting, o.mWaiting), std::swap(mBandHead, o.mBandHead);
    std::swap(mBandUsed, o.mBandUsed);
    std::swap(mStatus, o.mStatus), std::swap(mBlock, o.mBlock);
    std::swap(mStepPixel, o.mStepPixel), std::swap(mStepHot, o.mStepHot), std::swap(mHot, o.mHot);
    std::swap(mPieces, o.mPieces), std::swap(mIndex, o.mIndex), std::swap(mPoints, o.mPoints);
    std::swap(mOffsets, o.mOffsets), std::swap(mFill, o.mFill), std::swap(mStartPoint, o.mStartPoint);
    std::swap(mEndSeed, o.mEndSeed), std::swap(mKeys, o.mKeys), std::swap(mPackedKeys, o.mPackedKeys),
        std::swap(mPackedSpare, o.mPackedSpare);
    std::swap(mOrder, o.mOrder), std::swap(mRoute, o.mRoute), std::swap(mCandidates, o.mCandidates);
    std::swap(mGroupStart, o.mGroupStart), std::swap(mGroupOrder, o.mGroupOrder), std::swap(mSlot, o.mSlot);
    std::swap(mUsed, o.mUsed), std::swap(mOrdered, o.mOrdered), std::swap(mOwnOrdered, o.mOwnOrdered);
    std::swap(mKept, o.mKept), std::swap(mLines, o.mLines);
    std::swap(mInEdge, o.mInEdge), std::swap(mOutEdge, o.mOutEdge), std::swap(mPassing, o.mPassing);
    std::swap(mPassingPoints, o.mPassingPoints), std::swap(mAbsorbed, o.mAbsorbed),
        std::swap(mEndBits, o.mEndBits);
    std::swap(mOwnAt, o.mOwnAt), std::swap(mOwn, o.mOwn);
    std::swap(mStepOwners, o.mStepOwners), std::swap(mHotOwners, o.mHotOwners);
    std::swap(mOwnerList, o.mOwnerList), std::swap(mSweepOrder, o.mSweepOrder),
        std::swap(mRerouted, o.mRerouted);
    std::swap(mMerged, o.mMerged), std::swap(mFoundEnds, o.mFoundEnds),
        std::swap(mReroutedSteps, o.mReroutedSteps);
    std::swap(mRouteOrdered, o.mRouteOrdered), std::swap(mSlotStart, o.mSlotStart);
    std::swap(mRoutePlaces, o.mRoutePlaces);
    std::swap(mSlotPieces, o.mSlotPieces), std::swap(mReroutedSpare, o.mReroutedSpare),
        std::swap(mOwnSeen, o.mOwnSeen);
    std::swap(mWholeSlots, o.mWholeSlots), std::swap(mWholeOf, o.mWholeOf);
    std::swap(mWholeStart, o.mWholeStart), std::swap(mSplits, o.mSplits);
    std::swap(mRowKeys, o.mRowKeys), std::swap(mLargeGroups, o.mLargeGroups);
    std::swap(mManyStart, o.mManyStart), std::swap(mManyPixels, o.mManyPixels),
        std::swap(mManyMark, o.mManyMark);
}

bool GridSweep::addGraph(PolyGraph &graph, int tag)
{
    if (tag < 0 || tag > 1)
        return false;
    mGraphs[tag] = &graph;
    const int n = graph.pointCount();
    std::vector<GridPoint> &points = mPoints;
    points.resize(std::size_t(n));
    bool sorted = true;
    for (int i = 0; i < n; ++i) {
        const GraphPoint &p = graph.point(i);
        GridPoint &g = points[std::size_t(i)];
        if (!grid::toGrid(p.x, g.x) || !grid::toGrid(p.y, g.y))
            return false;
        if (i > 0 && grid::before(g, points[std::size_t(i) - 1]))
            sorted = false;
    }
    // Segments, and per point the segments that start there (counted one
    // slot ahead, then summed into offsets).
    std::vector<int> &startOffset = mOffsets;
    startOffset.assign(std::size_t(n) + 1, 0);
    std::vector<char> &used = mUsed;
    used.assign(std::size_t(n), 0);
    std::vector<int> &endSeed = mEndSeed;
    endSeed.assign(std::size_t(n), -1);
    const std::size_t firstSegment = mSegments.size();
    if (!engine::reserveFor(mSegments, mSegments.size() + std::size_t(graph.edgeCount())))
        return false;
    std::vector<int> &startPoint = mStartPoint;
    startPoint.clear();
    startPoint.reserve(std::size_t(graph.edgeCount()));
    for (int e = 0; e < graph.edgeCount(); ++e) {
        const GraphEdge &edge = graph.edge(e);
        if (edge.start < 0 || edge.end < 0)
            continue;
        Segment s;
        s.a = points[std::size_t(edge.start)];
        s.b = points[std::size_t(edge.end)];
        // An edge shorter than the grid step vanishes: its two ends become
        // one point, which keeps every degree balanced.
        if (s.a == s.b)
            continue;
        int from = edge.start;
        if (grid::before(s.b, s.a)) {
            std::swap(s.a, s.b);
            s.weight = -1;
            from = edge.end;
        }
        s.edge = e;
        s.tag = tag;
        mSegments.push_back(s);
        startPoint.push_back(from);
        startOffset[std::size_t(from) + 1] += 1;
        endSeed[std::size_t(from == edge.start ? edge.end : edge.start)] = int(mSegments.size()) - 1;
        used[std::size_t(edge.start)] = used[std::size_t(edge.end)] = 1;
    }
    for (int i = 0; i < n; ++i)
        startOffset[std::size_t(i) + 1] += startOffset[std::size_t(i)];
    const int base = int(mStarts.size());
    mStarts.resize(mStarts.size() + startPoint.size());
    {
        std::vector<int> &fill = mFill;
        fill.assign(startOffset.begin(), startOffset.end() - 1);
        for (std::size_t k = 0; k < startPoint.size(); ++k)
            mStarts[std::size_t(base + fill[std::size_t(startPoint[k])]++)] = int(firstSegment + k);
    }
    // The places where segments start or end, in sweep order; a graph that
    // a sweep made lists its points in that order already.
    std::vector<int> &order = mOrder;
    if (!sorted) {
        // Offsets from the smallest coordinates fit 26 bits, so (y, x)
        // packs into one key whose integer order is the sweep order; the
        // index breaks ties.  Only as many bits as the offsets need are
        // used, so that the radix sort has fewer digits to pass; the index
        // goes below the key in the same word when there is room, so that
        // the sort moves half as much.
        Int minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
        for (const GridPoint &p : points) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        const int xBits = int(std::bit_width(std::uint64_t(maxX - minX)));
        const int yBits = int(std::bit_width(std::uint64_t(maxY - minY)));
        const int indexBits = int(std::bit_width(unsigned(n)));
        order.resize(std::size_t(n));
        auto keyOf = [&](const GridPoint &p) {
            return std::uint64_t(p.y - minY) << xBits | std::uint64_t(p.x - minX);
        };
        if (xBits + yBits + indexBits <= 64 && n >= 64) {
            std::vector<std::uint64_t> &keys = mPackedKeys;
            keys.resize(std::size_t(n));
            for (int i = 0; i < n; ++i)
                keys[std::size_t(i)] = keyOf(points[std::size_t(i)]) << indexBits | std::uint64_t(i);
            radixSort(keys, mPackedSpare, indexBits);
            const std::uint64_t indexMask = (std::uint64_t(1) << indexBits) - 1;
            for (int i = 0; i < n; ++i)
                order[std::size_t(i)] = int(keys[std::size_t(i)] & indexMask);
        } else {
            std::vector<std::pair<std::uint64_t, int>> &keys = mKeys;
            keys.resize(std::size_t(n));
            for (int i = 0; i < n; ++i)
                keys[std::size_t(i)] = {keyOf(points[std::size_t(i)]), i};
            std::sort(keys.begin(), keys.end());
            for (int i = 0; i < n; ++i)
                order[std::size_t(i)] = keys[std::size_t(i)].second;
        }
    }
    mGraphEntries.push_back(int(mEntries.size()));
    for (int k = 0; k < n; ++k) {
        const int i = sorted ? k : order[std::size_t(k)];
        if (!used[std::size_t(i)])
            continue;
        mEntries.push_back({points[std::size_t(i)], base + startOffset[std::size_t(i)],
                            base + startOffset[std::size_t(i) + 1], endSeed[std::size_t(i)]});
    }
    return true;
}

// The pixel of the current step: from the doubles unless they lie too near
// a pixel's side to tell.
inline GridPoint GridSweep::herePixel() const
{
    if (!mHere.known || !mHere.exact.isGridPoint()) {
        const double fx = mHere.x + 0.5, fy = mHere.y + 0.5;
        // Floors by truncation: the coordinates are far below 2^52.
        Int cx = Int(fx), cy = Int(fy);
        cx -= fx < double(cx) ? 1 : 0;
        cy -= fy < double(cy) ? 1 : 0;
        const double rx = fx - double(cx), ry = fy - double(cy);
        if (rx > kNear && rx < 1 - kNear && ry > kNear && ry < 1 - kNear)
            return {cx, cy};
    }
    return here().pixel();
}

ExactPoint GridSweep::crossingOf(const Event &e) const
{
    const Segment &s = mSegments[std::size_t(e.left)], &t = mSegments[std::size_t(e.right)];
    return grid::crossingPoint(s.a, s.b, t.a, t.b);
}

// Heap order, for crossings whose doubles cannot tell them apart.
bool GridSweep::laterExactly(const Event &l, const Event &r) const
{
    if (l.left == r.left && l.right == r.right)
        return false;
    return grid::compare(crossingOf(l), crossingOf(r)) > 0;
}

const ExactPoint &GridSweep::here() const
{
    if (!mHere.known) {
        mHere.exact = crossingOf(mHere.event);
        mHere.known = true;
    }
    return mHere.exact;
}

// Whether segment s passes through the current step's point.  At a
// crossing the point's doubles decide unless the segment passes within
// their error; only then is the exact point needed.
inline bool GridSweep::passesHere(int s) const
{
    if (mHere.known && mHere.exact.isGridPoint()) {
        const Segment &seg = mSegments[std::size_t(s)];
        return grid::orient(seg.a, seg.b, mHere.exact.whole()) == 0;
    }
    const Line &line = mLines[std::size_t(s)];
    const double o = line.dx * (mHere.y - line.ay) - line.dy * (mHere.x - line.ax);
    if (std::fabs(o) > line.bound)
        return false;
    const Segment &seg = mSegments[std::size_t(s)];
    return sideOf(seg.a, seg.b, here()) == 0;
}

// Whether the event lies at the current step's point.
bool GridSweep::eventHere(const Event &e) const
{
    if (std::fabs(e.y - mHere.y) > kSame || std::fabs(e.x - mHere.x) > kSame)
        return false;
    if (e.left == mHere.event.left && e.right == mHere.event.right)
        return true;
    return grid::compare(crossingOf(e), here()) == 0;
}

inline void GridSweep::testPair(int left, int right)
{
    // A pair crosses once; once queued, its crossing is either still in the
    // heap or behind the sweep, where it would be turned down below.
    SegmentState &ls = mState[std::size_t(left)], &rs = mState[std::size_t(right)];
    const Segment &s = mSegments[std::size_t(left)], &t = mSegments[std::size_t(right)];
    // Only a pair whose left segment heads to the right of the right one
    // can still cross; then it crosses when the crossing of the two lines
    // lies inside both, as the two parameters tell exactly.
    const Int d1x = s.b.x - s.a.x, d1y = s.b.y - s.a.y, d2x = t.b.x - t.a.x, d2y = t.b.y - t.a.y;
    // All the tests in one branch, that of a pair queued before too:
    // which of them fails is a coin toss.
    const Int den = grid::cross(d1x, d1y, d2x, d2y);
    const Int wx = t.a.x - s.a.x, wy = t.a.y - s.a.y;
    const Int num = grid::cross(wx, wy, d2x, d2y);
    const Int onT = grid::cross(wx, wy, d1x, d1y);
    const bool fresh = (ls.queuedRight != right) & (rs.queuedLeft != left);
    if (!((den > 0) & (num > 0) & (num < den) & (onT > 0) & (onT < den) & fresh))
        return;
    // The crossing in doubles; its exact point is found again when its
    // step comes, or here when it lies too near the current one to tell.
    const double along = double(num) / double(den);
    const double qy = double(s.a.y) + double(d1y) * along, qx = double(s.a.x) + double(d1x) * along;
    if (qy < mHere.y - kNear)
        return;
    if (qy <= mHere.y + kNear) {
        const ExactPoint q = grid::crossingPoint(s.a, s.b, t.a, t.b);
        if (grid::compare(q, mHere.known ? mHere.exact : here()) <= 0)
            return;
    }
    ls.queuedRight = right;
    rs.queuedLeft = left;
    pushEvent(qy, qx, left, right);
}

// The event queue is a heap of its own, with four children per event: half
// as many levels to pass as a binary heap, and which child comes first (a
// coin toss) is chosen by selections, not branches.
inline void GridSweep::pushEvent(double y, double x, int left, int right)
{
    // Crossings lie within the segments' heights: the band coordinate is
    // above -1 (the doubles err far less), where truncation is the floor.
    const double t = (y - mBandOrigin) * mBandScale;
    const int band = std::min(int(t), mBandCount - 1);
    const Event e{y, x, left, right, std::min(int(t + mReachOffset), mBandCount - 1)};
    if (band < mLoadedBands) {
        mEvents.push_back(e);
        raiseEvent(mEvents.size() - 1, e);
        return;
    }
    std::uint64_t &word = mBandUsed[std::size_t(band) >> 6];
    const std::uint64_t bit = std::uint64_t(1) << (unsigned(band) & 63);
    const int next = (word & bit) ? mBandHead[std::size_t(band)] : -1;
    word |= bit;
    int slot = mFreeWaiting;
    if (slot >= 0) {
        mFreeWaiting = mWaiting[std::size_t(slot)].next;
        mWaiting[std::size_t(slot)] = {e, next};
    } else {
        slot = int(mWaiting.size());
        mWaiting.push_back({e, next});
    }
    mBandHead[std::size_t(band)] = slot;
    ++mWaitingCount;
}

void GridSweep::startBands(int bands)
{
    // The crossings lie within the height of the segments.
    double lo = 0, hi = 0;
    bool any = false;
    for (std::size_t g = 0; g + 1 < mGraphEntries.size(); ++g) {
        const int first = mGraphEntries[g], last = mGraphEntries[g + 1];
        if (first == last)
            continue;
        const double y0 = double(mEntries[std::size_t(first)].p.y),
                     y1 = double(mEntries[std::size_t(last) - 1].p.y);
        lo = any ? std::min(lo, y0) : y0;
        hi = any ? std::max(hi, y1) : y1;
        any = true;
    }
    mBandCount = std::max(bands, 1);
    mBandOrigin = lo;
    mBandScale = double(mBandCount) / (hi - lo + 1);
    mReachOffset = kBandMargin * mBandScale + 0.01;
    mBandHead.resize(std::size_t(mBandCount));
    mBandUsed.assign((std::size_t(mBandCount) + 63) / 64, 0);
    mWaiting.clear();
    mFreeWaiting = -1;
    mLoadedBands = 0;
    mWaitingCount = 0;
}

int GridSweep::usedBandFrom(int band, int limit) const
{
    limit = std::min(limit, mBandCount - 1);
    while (band <= limit) {
        const std::uint64_t word = mBandUsed[std::size_t(band) >> 6] >> (unsigned(band) & 63);
        if (word != 0)
            return std::min(band + __builtin_ctzll(word), limit + 1);
        band = (band | 63) + 1;
    }
    return limit + 1;
}

inline void GridSweep::loadBand(int band)
{
    for (int k = mBandHead[std::size_t(band)]; k >= 0;) {
        Waiting &w = mWaiting[std::size_t(k)];
        const int next = w.next;
        mEvents.push_back(w.event);
        if (mEvents.size() > 1)
            raiseEvent(mEvents.size() - 1, w.event);
        w.next = mFreeWaiting;
        mFreeWaiting = k;
        --mWaitingCount;
        k = next;
    }
    mBandUsed[std::size_t(band) >> 6] &= ~(std::uint64_t(1) << (unsigned(band) & 63));
}

void GridSweep::loadMoreBands()
{
    // With the heap empty (as it is at almost every call: most bands hold
    // an event or none), the first band that holds events comes in.
    if (mEvents.empty()) {
        const int first = usedBandFrom(mLoadedBands, mBandCount - 1);
        if (first >= mBandCount)
            return;
        mLoadedBands = first + 1;
        loadBand(first);
    }
    // Then the bands that may hold an event not clearly after the heap's
    // earliest one (and a little more): the events they bring in come no
    // earlier than bands already loaded, so that one pass finds them all.
    const int last = mEvents.front().reach;
    if (last >= mLoadedBands) {
        for (int band = usedBandFrom(mLoadedBands, last); band <= last; band = usedBandFrom(band + 1, last))
            loadBand(band);
        mLoadedBands = last + 1;
    }
}

// Puts e into the hole at i or above it, moving later events down.
void GridSweep::raiseEvent(std::size_t i, const Event &e)
{
    while (i > 0) {
        const std::size_t parent = (i - 1) / 4;
        if (!later(mEvents[parent], e))
            break;
        mEvents[i] = mEvents[parent];
        i = parent;
    }
    mEvents[i] = e;
}

void GridSweep::popEvent()
{
    // The bands keep the heap shallow: most often the event popped is its
    // only one.
    if (mEvents.size() == 1) [[likely]] {
        mEvents.pop_back();
        return;
    }
    sinkEvent();
}

void GridSweep::sinkEvent()
{
    const Event last = mEvents.back();
    mEvents.pop_back();
    const std::size_t n = mEvents.size();
    // The hole at the top goes down to a leaf along the earliest children,
    // then the last event rises from there to its place.
    const Event *events = mEvents.data();
    std::size_t i = 0;
    for (;;) {
        const std::size_t child = 4 * i + 1;
        std::size_t earliest;
        if (child + 3 < n) {
            // The earliest of four by their heights, held in registers so
            // that the next level's loads wait for as little as possible;
            // heights too near to tell apart take the exact order.
            const double y0 = events[child].y, y1 = events[child + 1].y;
            const double y2 = events[child + 2].y, y3 = events[child + 3].y;
            const bool second = y0 > y1, fourth = y2 > y3;
            const double ya = second ? y1 : y0, yb = fourth ? y3 : y2;
            if (std::fabs(y0 - y1) <= kNear || std::fabs(y2 - y3) <= kNear || std::fabs(ya - yb) <= kNear)
                [[unlikely]] {
                const std::size_t a = child + std::size_t(later(events[child], events[child + 1]));
                const std::size_t b = child + 2 + std::size_t(later(events[child + 2], events[child + 3]));
                earliest = later(events[a], events[b]) ? b : a;
            } else {
                const std::size_t a = child + std::size_t(second), b = child + 2 + std::size_t(fourth);
                // A coin toss, told so: otherwise the compiler branches.
                const bool pickB = __builtin_expect_with_probability(ya > yb, true, 0.5);
                earliest = a ^ ((a ^ b) & (std::size_t(0) - std::size_t(pickB)));
            }
        } else if (child < n) {
            earliest = child;
            for (std::size_t c = child + 1; c < n; ++c)
                earliest = later(events[earliest], events[c]) ? c : earliest;
        } else {
            break;
        }
        mEvents[i] = events[earliest];
        i = earliest;
    }
    raiseEvent(i, last);
}

inline void GridSweep::endPiece(int s, int step, Point32 pixel)
{
    SegmentState &state = mState[std::size_t(s)];
    const int from = state.lastStep;
    const Point32 at = state.lastPixel;
    state.lastStep = step;
    state.lastPixel = pixel;
    // Steps of a segment in one pixel are one point of its chain; the piece
    // leaving the pixel takes the windings of the last of them.
    if (from < 0 || at == pixel)
        return;
    const unsigned filled = state.filled, bounds = (filled ^ (filled >> 1)) & 1u;
    if (std::size_t(mPieceCount) == mPieces.size())
        mPieces.resize(2 * mPieces.size() + 64);
    // Written in any case and counted only when it bounds: which pieces
    // bound is a coin toss.  It runs along the segment for now, with the
    // filled state on both its sides; routing turns it to run from the
    // earlier pixel.
    Piece &piece = mPieces[std::size_t(mPieceCount)];
    piece.u = from;
    piece.v = step;
    piece.segment = s;
    piece.filledLeft = int(filled);
    mPieceCount += int(bounds);
    state.bounding |= bounds != 0;
}

void GridSweep::noteOwners(const int *segments, int count, const int *more, int moreCount)
{
    const int total = count + moreCount;
    if (total <= 2) [[likely]] {
        int pair[2] = {-1, -1};
        for (int k = 0; k < count; ++k)
            pair[k] = segments[k];
        for (int k = 0; k < moreCount; ++k)
            pair[count + k] = more[k];
        mStepOwners.push_back({pair[0], pair[1]});
        return;
    }
    mStepOwners.push_back({kManyOwners, int(mOwnerList.size())});
    mOwnerList.push_back(total);
    mOwnerList.insert(mOwnerList.end(), segments, segments + count);
    mOwnerList.insert(mOwnerList.end(), more, more + moreCount);
}

inline GridSweep::Faces GridSweep::facesLeftOf(int lo) const
{
    Faces faces;
    faces.filledLeft = mFilledOutside;
    if (lo > 0) {
        const SegmentState &left = mState[std::size_t(mStatus[std::size_t(lo) - 1])];
        faces.w[0] = left.right[0];
        faces.w[1] = left.right[1];
        faces.filledLeft = left.filled >> 1;
    }
    return faces;
}

inline void GridSweep::crossFaces(int s, Faces &faces)
{
    SegmentState &state = mState[std::size_t(s)];
    addWeight(mSegments[std::size_t(s)], faces.w[0], faces.w[1]);
    state.right[0] = faces.w[0];
    state.right[1] = faces.w[1];
    const unsigned filledRight = mFilled(faces.w);
    state.filled = (unsigned char)(faces.filledLeft | filledRight << 1);
    faces.filledLeft = filledRight;
}

// Two segments that cross at the current step and nothing else, at lo and
// lo + 1 in the status: they change places.
inline void GridSweep::swapPair(int lo)
{
    const int step = int(mStepPixel.size());
    mStepPixel.push_back(herePixel());
    const Point32 pixel = mStepPixel.back();
    const int n = int(mStatus.size());
    const int l = mStatus[std::size_t(lo)], r = mStatus[std::size_t(lo) + 1];
    mStepOwners.push_back({l, r});
    mStatus[std::size_t(lo)] = r;
    mStatus[std::size_t(lo) + 1] = l;
    SegmentState &sr = mState[std::size_t(r)], &sl = mState[std::size_t(l)];
    sr.position = lo;
    sl.position = lo + 1;
    Faces faces = facesLeftOf(lo);
    for (const int s : {r, l}) {
        endPiece(s, step, pixel);
        crossFaces(s, faces);
    }
    if (lo > 0)
        testPair(mStatus[std::size_t(lo) - 1], r);
    if (lo + 2 < n)
        testPair(l, mStatus[std::size_t(lo) + 2]);
}

// Exact Bentley-Ottmann sweep over the segments.  Every place where the
// status changes (an end point or a crossing) is a step and its pixel a hot
// pixel; every segment through a step begins a new piece there, whose side
// windings follow from its left neighbour's.
bool GridSweep::sweep()
{
    const int graphs = int(mGraphEntries.size()) - 1;
    int cursor[2] = {0, 0};
    for (int g = 0; g < graphs; ++g)
        cursor[g] = mGraphEntries[std::size_t(g)];
    mState.assign(mSegments.size(), SegmentState{});
    mLines.resize(mSegments.size());
    for (std::size_t k = 0; k < mSegments.size(); ++k) {
        const Segment &seg = mSegments[k];
        Line &line = mLines[k];
        line.ax = double(seg.a.x);
        line.ay = double(seg.a.y);
        line.dx = double(seg.b.x - seg.a.x);
        line.dy = double(seg.b.y - seg.a.y);
        line.bound = lineBound(line.dx, line.dy);
        line.inverseSquaredLength = 1.0 / (line.dx * line.dx + line.dy * line.dy);
    }
    mPieceCount = 0;
    mPieces.resize(mSegments.size() + 64);
    {
        const int none[2] = {0, 0};
        mFilledOutside = mFilled(none);
    }
    mStepOwners.clear();
    mStepOwners.reserve(mEntries.size() + 16);
    mOwnerList.clear();
    mSweepOrder.clear();
    mEvents.clear();
    // Bands so thin that most hold an event or two: the heap then stays a
    // handful of events deep.  Their bits take a few kilobytes at most.
    startBands(int(std::min<std::size_t>(256 * mSegments.size(), std::size_t(1) << 16)));
    mStatus.clear();
    mStepPixel.clear();
    mStepPixel.reserve(mEntries.size() + 16);

    // The next source point in sweep order, of either graph: it changes
    // only at vertex steps, while most steps are crossings.
    int vertexGraph = -1;
    GridPoint nextVertex;
    double nextVertexY = 0;
    auto findNextVertex = [&] {
        vertexGraph = -1;
        for (int g = 0; g < graphs; ++g) {
            if (cursor[g] < mGraphEntries[std::size_t(g) + 1] &&
                (vertexGraph < 0 || grid::before(mEntries[std::size_t(cursor[g])].p,
                                                 mEntries[std::size_t(cursor[vertexGraph])].p)))
                vertexGraph = g;
        }
        if (vertexGraph >= 0) {
            nextVertex = mEntries[std::size_t(cursor[vertexGraph])].p;
            nextVertexY = double(nextVertex.y);
        }
    };
    findNextVertex();

    for (;;) {
        loadBands();
        if (vertexGraph < 0 && mEvents.empty())
            break;
        bool isVertex = vertexGraph >= 0;
        const GridPoint v = nextVertex;
        if (isVertex) {
            if (!mEvents.empty()) {
                const Event &top = mEvents.front();
                const double vy = nextVertexY;
                isVertex = vy < top.y - kNear ||
                           (vy <= top.y + kNear && grid::compare(ExactPoint::of(v), crossingOf(top)) <= 0);
            }
        }
        // A segment known to pass through the step's point: one that ends at
        // the vertex, or the pair of a crossing.
        int seed = -1, seedRight = -1;
        if (isVertex) {
            mHere.x = double(v.x);
            mHere.y = double(v.y);
            mHere.exact = ExactPoint::of(v);
            mHere.known = true;
        } else {
            mHere.event = mEvents.front();
            mHere.x = mHere.event.x;
            mHere.y = mHere.event.y;
            mHere.known = false;
            seed = mHere.event.left;
            seedRight = mHere.event.right;
            popEvent();
            loadBands();
            // Most crossings: alone at their point, of a pair still side by
            // side, and no third segment through the point.
            const int lo = mState[std::size_t(seed)].position, n = int(mStatus.size());
            if ((mEvents.empty() || mEvents.front().y > mHere.y + kNear) && lo >= 0 && lo + 1 < n &&
                mStatus[std::size_t(lo) + 1] == seedRight &&
                !(lo > 0 && passesHere(mStatus[std::size_t(lo) - 1])) &&
                !(lo + 2 < n && passesHere(mStatus[std::size_t(lo) + 2]))) {
                if (++mCrossings > mLimit)
                    return false;
                swapPair(lo);
                continue;
            }
        }
        // Every other crossing at the same point (a repeat of the pair when
        // it stood side by side more than once).
        bool others = false;
        while (!mEvents.empty() && mEvents.front().y <= mHere.y + kNear) {
            const Event &top = mEvents.front();
            if (!(top.left == seed && top.right == seedRight)) {
                if (!(isVertex ? grid::compare(crossingOf(top), mHere.exact) == 0 : eventHere(top)))
                    break;
                others = true;
                if (seed < 0) {
                    seed = top.left;
                    seedRight = top.right;
                }
            }
            popEvent();
            loadBands();
        }
        if (isVertex) {
            for (int g = 0; g < graphs && seed < 0; ++g) {
                for (int k = cursor[g];
                     k < mGraphEntries[std::size_t(g) + 1] && mEntries[std::size_t(k)].p == v; ++k) {
                    if (mEntries[std::size_t(k)].anEnd >= 0) {
                        seed = mEntries[std::size_t(k)].anEnd;
                        break;
                    }
                }
            }
        }
        auto through = [&](int s) {
            if (isVertex) {
                const Segment &seg = mSegments[std::size_t(s)];
                return grid::orient(seg.a, seg.b, v) == 0;
            }
            return s == seed || s == seedRight || passesHere(s);
        };

        // The block of segments through p, between those left of it and
        // those right of it.
        const int n = int(mStatus.size());
        int lo, end;
        if (seed >= 0 && mState[std::size_t(seed)].position >= 0) {
            lo = mState[std::size_t(seed)].position;
            end = lo + 1;
            while (lo > 0 && through(mStatus[std::size_t(lo) - 1]))
                --lo;
        } else {
            lo = 0;
            int hi = n;
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                const Segment &s = mSegments[std::size_t(mStatus[std::size_t(mid)])];
                if ((isVertex ? sideOf(s.a, s.b, v) : sideOf(s.a, s.b, here())) < 0)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            end = lo;
        }
        while (end < n && through(mStatus[std::size_t(end)]))
            ++end;
        if (!isVertex && end - lo < 2)
            continue; // a crossing that is no longer there: nothing changes
        if (!isVertex && ++mCrossings > mLimit)
            return false;
        if (!isVertex && !others && end - lo == 2) {
            swapPair(lo);
            continue;
        }
        const int step = int(mStepPixel.size());
        mStepPixel.push_back(isVertex ? v : herePixel());
        const Point32 pixel = mStepPixel.back();

        // The new block: the segments that go on through p and those that
        // start there, from the smaller-x side to the larger-x side just
        // past p.
        mBlock.clear();
        std::vector<int> &ended = mMerged;
        ended.clear();
        for (int k = lo; k < end; ++k) {
            const int s = mStatus[std::size_t(k)];
            if (!(isVertex && GridPoint(mSegments[std::size_t(s)].b) == v)) {
                mBlock.push_back(s);
            } else {
                mState[std::size_t(s)].position = -1;
                endPiece(s, step, pixel);
                ended.push_back(s);
            }
        }
        if (isVertex) {
            for (int g = 0; g < graphs; ++g) {
                while (cursor[g] < mGraphEntries[std::size_t(g) + 1] &&
                       mEntries[std::size_t(cursor[g])].p == v) {
                    const Entry &e = mEntries[std::size_t(cursor[g])];
                    mBlock.insert(mBlock.end(), mStarts.begin() + e.startBegin, mStarts.begin() + e.startEnd);
                    ++cursor[g];
                }
            }
            findNextVertex();
        }
        noteOwners(mBlock.data(), int(mBlock.size()), ended.data(), int(ended.size()));
        auto leftOf = [this](int i, int j) {
            const Segment &s = mSegments[std::size_t(i)], &t = mSegments[std::size_t(j)];
            const Int c = grid::cross(s.b.x - s.a.x, s.b.y - s.a.y, t.b.x - t.a.x, t.b.y - t.a.y);
            return c != 0 ? c < 0 : i < j;
        };
        if (mBlock.size() == 2) {
            if (leftOf(mBlock[1], mBlock[0]))
                std::swap(mBlock[0], mBlock[1]);
        } else if (mBlock.size() > 2) {
            std::sort(mBlock.begin(), mBlock.end(), leftOf);
        }
        const int oldLength = end - lo, newLength = int(mBlock.size());
        if (newLength > oldLength)
            mStatus.insert(mStatus.begin() + end, std::size_t(newLength - oldLength), 0);
        else if (newLength < oldLength)
            mStatus.erase(mStatus.begin() + lo + newLength, mStatus.begin() + end);
        std::copy(mBlock.begin(), mBlock.end(), mStatus.begin() + lo);
        const int moved = newLength == oldLength ? lo + newLength : int(mStatus.size());
        for (int k = lo; k < moved; ++k)
            mState[std::size_t(mStatus[std::size_t(k)])].position = k;

        Faces faces = facesLeftOf(lo);
        for (const int s : mBlock) {
            SegmentState &state = mState[std::size_t(s)];
            if (state.rank < 0) {
                state.rank = int(mSweepOrder.size());
                mSweepOrder.push_back(s);
            }
            endPiece(s, step, pixel);
            crossFaces(s, faces);
        }

        const int left = lo > 0 ? mStatus[std::size_t(lo) - 1] : -1;
        const int right = lo + newLength < int(mStatus.size()) ? mStatus[std::size_t(lo + newLength)] : -1;
        if (newLength == 0) {
            if (left >= 0 && right >= 0)
                testPair(left, right);
        } else {
            if (left >= 0)
                testPair(left, mStatus[std::size_t(lo)]);
            if (right >= 0)
                testPair(mStatus[std::size_t(lo + newLength) - 1], right);
        }
    }
    mPieces.resize(std::size_t(mPieceCount));
    return true;
}

// Hot pixels in sweep order.  Steps come in sweep order, so their pixel
// rows never go down and only each row needs sorting.
void GridSweep::assignPixels()
{
    const int steps = int(mStepPixel.size());
    mStepHot.resize(std::size_t(steps));
    mHot.clear();
    std::vector<int> &order = mOrder;
    order.resize(std::size_t(steps));
    for (int k = 0; k < steps; ++k)
        order[std::size_t(k)] = k;
    bool rowsInOrder = true;
    for (int k = 1; k < steps && rowsInOrder; ++k)
        rowsInOrder = mStepPixel[std::size_t(k)].y >= mStepPixel[std::size_t(k) - 1].y;
    auto byPixel = [this](int i, int j) {
        const GridPoint &p = mStepPixel[std::size_t(i)], &q = mStepPixel[std::size_t(j)];
        return grid::before(p, q) || (p == q && i < j);
    };
    if (!rowsInOrder) {
        std::sort(order.begin(), order.end(), byPixel);
    } else {
        // Within a row by x, then by step: one key each, sorted without
        // looking the pixels up again.
        std::vector<std::uint64_t> &keys = mRowKeys;
        for (int k = 0; k < steps;) {
            int j = k + 1;
            while (j < steps && mStepPixel[std::size_t(j)].y == mStepPixel[std::size_t(k)].y)
                ++j;
            if (j - k > 1) {
                keys.clear();
                for (int m = k; m < j; ++m) {
                    // The sign bit flipped: signed order as unsigned order.
                    const std::uint32_t x = std::uint32_t(mStepPixel[std::size_t(m)].x) ^ 0x80000000u;
                    keys.push_back(std::uint64_t(x) << 32 | std::uint32_t(m));
                }
                std::sort(keys.begin(), keys.end());
                for (int m = k; m < j; ++m)
                    order[std::size_t(m)] = int(std::uint32_t(keys[std::size_t(m - k)]));
            }
            k = j;
        }
    }
    // The segments through a pixel are those through its steps: most
    // pixels hold one step.  The steps of a pixel come one after the other.
    mHotOwners.clear();
    for (int at = 0; at < steps;) {
        const int k = order[std::size_t(at)];
        const GridPoint &p = mStepPixel[std::size_t(k)];
        int last = at + 1;
        while (last < steps && GridPoint(mStepPixel[std::size_t(order[std::size_t(last)])]) == p)
            ++last;
        mHot.push_back(p);
        const int hot = int(mHot.size()) - 1;
        if (last == at + 1) [[likely]] {
            mHotOwners.push_back(mStepOwners[std::size_t(k)]);
        } else {
            mHotOwners.push_back(joinOwners(order.data() + at, order.data() + last));
        }
        for (; at < last; ++at)
            mStepHot[std::size_t(order[std::size_t(at)])] = hot;
    }
}

GridSweep::Owners GridSweep::joinOwners(const int *stepsBegin, const int *stepsEnd)
{
    std::vector<int> &all = mMerged;
    all.clear();
    for (const int *step = stepsBegin; step != stepsEnd; ++step) {
        const Owners &owners = mStepOwners[std::size_t(*step)];
        if (owners.first == kManyOwners) {
            const int *list = mOwnerList.data() + owners.second;
            all.insert(all.end(), list + 1, list + 1 + list[0]);
        } else {
            for (const int s : {owners.first, owners.second}) {
                if (s >= 0)
                    all.push_back(s);
            }
        }
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    if (all.size() <= 2)
        return {all.size() > 0 ? all[0] : -1, all.size() > 1 ? all[1] : -1};
    const int at = int(mOwnerList.size());
    mOwnerList.push_back(int(all.size()));
    mOwnerList.insert(mOwnerList.end(), all.begin(), all.end());
    return {kManyOwners, at};
}

void GridSweep::addPiece(int segment, int from, int to, unsigned filledLeft)
{
    Piece &piece = mPieces.emplace_back();
    piece.segment = segment;
    // A link running against the sweep has the piece's right on its left,
    // and a bounding piece's right is filled where its left is not.
    const bool forward = from < to;
    piece.u = forward ? from : to;
    piece.v = forward ? to : from;
    piece.filledLeft = int(filledLeft ^ unsigned(!forward));
}

// Snap rounding: every segment becomes the chain of the hot pixels it
// passes, in order along it.  Hot pixels are half-open squares; a hot pixel
// whose centre lies exactly on a chain link (the segment only grazed the
// closed side of its square) is put into the chain too, so that no point of
// the result lies inside an edge.  Every link takes the windings of the
// piece of the segment it rounds.  The sweep made the chains of the pixels
// of each segment's own steps already, keeping the pieces that bound the
// result; a segment that passes other hot pixels too (a few in a hundred)
// is routed again here.
bool GridSweep::routeSegments()
{
    {
        Int extent = 0;
        for (const Segment &s : mSegments)
            extent += std::max(std::abs(Int(s.b.x) - s.a.x), Int(s.b.y) - s.a.y);
        if (!mIndex.build(mHot, mSegments.empty() ? 0 : extent / Int(mSegments.size()), mHotOwners.data()))
            return false;
    }
    // The sweep's pieces run along their segments, between steps: they
    // now run from the earlier hot pixel in sweep order to the later, the
    // filled state on their left taken from the side it now lies on (which
    // way a piece runs is a coin toss: told by values).
    for (Piece &piece : mPieces) {
        const int from = mStepHot[std::size_t(piece.u)], to = mStepHot[std::size_t(piece.v)];
        const int backward = int(to < from);
        piece.u = std::min(from, to);
        piece.v = std::max(from, to);
        piece.filledLeft = (piece.filledLeft >> backward) & 1;
    }
    const std::size_t segments = mSegments.size();
    const std::int64_t pieceLimit = 4 * mLimit + 4 * std::int64_t(segments);
    if (std::int64_t(mPieces.size()) > pieceLimit)
        return false;
    // Other hot pixels each segment with a bounding piece passes, in the
    // order in which the sweep met the segments, so that consecutive
    // queries visit neighbouring cells; a piece with filled or empty on
    // both sides is no edge of the result, whatever pieces rounding makes
    // it coincide with (across coinciding pieces the filled state changes
    // only where one of them bounds).  The pixels found for all segments
    // are kept one after the other, each segment's up to its range's ends.
    indexManyOwned();
    std::vector<std::pair<Int, int>> &ordered = mOrdered;
    std::vector<int> &candidates = mCandidates, &rerouted = mRerouted;
    std::vector<std::pair<int, int>> &foundEnds = mFoundEnds;
    ordered.clear();
    candidates.clear();
    rerouted.clear();
    foundEnds.clear();
    // The segments lie scattered in their arrays: those a few places ahead
    // in this order are fetched while the current one is routed.
    constexpr std::size_t kAhead = 8;
    const std::size_t met = mSweepOrder.size();
    for (std::size_t k = 0; k < met; ++k) {
        if (k + kAhead < met) {
            const std::size_t later = std::size_t(mSweepOrder[k + kAhead]);
            __builtin_prefetch(&mState[later].bounding);
            __builtin_prefetch(&mSegments[later]);
        }
        const int i = mSweepOrder[k];
        if (!mState[std::size_t(i)].bounding)
            continue;
        const Segment &s = mSegments[std::size_t(i)];
        const std::size_t orderedBefore = ordered.size(), candidatesBefore = candidates.size();
        // The index asks about every pixel in the cells the segment passes:
        // the question is cheap for a pixel of one or two segments; a pixel
        // of more is marked beforehand when the segment is among them.
        markManyOwned(i);
        mIndex.query(
            s.a, s.b,
            [i](const Owners &owners) {
                return (owners.first == i) | ((owners.second == i) & (owners.first != kManyOwners));
            },
            [&](int h, const GridPoint &c, bool halfOpen, const Owners &owners) {
                if (owners.first == kManyOwners && mManyMark[std::size_t(h)] == i) [[unlikely]]
                    return;
                if (halfOpen) {
                    ordered.push_back({placeAlong(s, c), h});
                } else {
                    candidates.push_back(h);
                }
            });
        if (ordered.size() != orderedBefore || candidates.size() != candidatesBefore) [[unlikely]] {
            rerouted.push_back(i);
            foundEnds.push_back({int(ordered.size()), int(candidates.size())});
        }
    }
    if (rerouted.empty())
        return true;

    // Most of those pass a few other pixels, each inside one link of the
    // segment's own chain: a bounding piece there is split at them.  The
    // pixels a segment passes have centres that project on it in the order
    // it meets them, all apart, so that the pixels found fall between two
    // own pixels and the pieces of a segment come in that order too.  A
    // segment that only touches a pixel's closed square somewhere has its
    // whole chain made again: the pixel joins whatever link passes its
    // centre, bounding or not.
    std::vector<int> &slotOf = mFill;
    slotOf.assign(segments, -1);
    for (std::size_t k = 0; k < rerouted.size(); ++k)
        slotOf[std::size_t(rerouted[k])] = int(k);
    // The sweep's pieces of each of them, in the order it made them.
    std::vector<int> &slotStart = mSlotStart, &slotPieces = mSlotPieces, &fill = mMerged;
    slotStart.assign(rerouted.size() + 1, 0);
    for (const Piece &piece : mPieces) {
        const int slot = slotOf[std::size_t(piece.segment)];
        if (slot >= 0)
            slotStart[std::size_t(slot) + 1] += 1;
    }
    for (std::size_t k = 0; k < rerouted.size(); ++k)
        slotStart[k + 1] += slotStart[k];
    slotPieces.resize(std::size_t(slotStart.back()));
    fill.assign(slotStart.begin(), slotStart.end() - 1);
    for (std::size_t p = 0; p < mPieces.size(); ++p) {
        const int slot = slotOf[std::size_t(mPieces[p].segment)];
        if (slot >= 0)
            slotPieces[std::size_t(fill[std::size_t(slot)]++)] = int(p);
    }
    std::vector<int> &whole = mWholeSlots;
    whole.clear();
    for (std::size_t k = 0; k < rerouted.size(); ++k) {
        const int orderedBegin = k > 0 ? foundEnds[k - 1].first : 0;
        const int candidatesBegin = k > 0 ? foundEnds[k - 1].second : 0;
        if (foundEnds[k].second > candidatesBegin ||
            !splitPieces(rerouted[k], slotPieces.data() + slotStart[k], slotPieces.data() + slotStart[k + 1],
                         ordered.data() + orderedBegin, ordered.data() + foundEnds[k].first))
            whole.push_back(int(k));
    }
    if (!whole.empty())
        routeWhole(whole);
    // The pieces that were split or made again leave.
    {
        std::size_t n = 0;
        for (const Piece &piece : mPieces) {
            mPieces[n] = piece;
            n += piece.u >= 0 ? 1 : 0;
        }
        mPieces.resize(n);
    }
    return std::int64_t(mPieces.size()) <= pieceLimit;
}

void GridSweep::indexManyOwned()
{
    std::vector<int> &start = mManyStart, &pixels = mManyPixels;
    const std::size_t H = mHot.size();
    start.assign(mSegments.size() + 1, 0);
    bool any = false;
    for (std::size_t h = 0; h < H; ++h) {
        const Owners &owners = mHotOwners[h];
        if (owners.first != kManyOwners) [[likely]]
            continue;
        any = true;
        const int *list = mOwnerList.data() + owners.second;
        for (int m = 1; m <= list[0]; ++m)
            start[std::size_t(list[m]) + 1] += 1;
    }
    mManyMark.clear();
    if (!any) {
        pixels.clear();
        return;
    }
    for (std::size_t k = 0; k + 1 < start.size(); ++k)
        start[k + 1] += start[k];
    pixels.resize(std::size_t(start.back()));
    std::vector<int> &fill = mMerged;
    fill.assign(start.begin(), start.end() - 1);
    for (std::size_t h = 0; h < H; ++h) {
        const Owners &owners = mHotOwners[h];
        if (owners.first != kManyOwners) [[likely]]
            continue;
        const int *list = mOwnerList.data() + owners.second;
        for (int m = 1; m <= list[0]; ++m)
            pixels[std::size_t(fill[std::size_t(list[m])]++)] = int(h);
    }
    mManyMark.assign(H, -1);
}

inline void GridSweep::markManyOwned(int segment)
{
    if (mManyMark.empty()) [[likely]]
        return;
    for (int k = mManyStart[std::size_t(segment)]; k < mManyStart[std::size_t(segment) + 1]; ++k)
        mManyMark[std::size_t(mManyPixels[std::size_t(k)])] = segment;
}

bool GridSweep::splitPieces(int i, const int *piecesBegin, const int *piecesEnd,
                            std::pair<Int, int> *foundBegin, std::pair<Int, int> *foundEnd)
{
    const Segment &s = mSegments[std::size_t(i)];
    auto key = [&](int h) { return placeAlong(s, mHot[std::size_t(h)]); };
    // The piece's ends along the segment.
    auto ends = [&](int p) {
        const Piece &piece = mPieces[std::size_t(p)];
        const Int ku = key(piece.u), kv = key(piece.v);
        return std::pair<Int, Int>{std::min(ku, kv), std::max(ku, kv)};
    };
    std::sort(foundBegin, foundEnd);
    // The piece each pixel falls in, looked up by its place; a pixel that
    // falls on a piece's end is left to the whole routing.
    std::vector<std::pair<int, int>> &splits = mSplits; // (piece, pixel)
    splits.clear();
    for (const std::pair<Int, int> *f = foundBegin; f != foundEnd; ++f) {
        const int *at = std::upper_bound(piecesBegin, piecesEnd, f->first,
                                         [&](Int k, int p) { return k < ends(p).first; });
        if (at == piecesBegin)
            continue;
        const std::pair<Int, Int> span = ends(at[-1]);
        if (f->first == span.first || f->first == span.second)
            return false;
        if (f->first < span.second)
            splits.push_back({at[-1], f->second});
    }
    // Each split piece becomes the chain through its pixels, the faces on
    // its sides kept.
    for (std::size_t k = 0; k < splits.size();) {
        const int p = splits[k].first;
        Piece &piece = mPieces[std::size_t(p)];
        const bool forward = key(piece.u) < key(piece.v);
        int from = forward ? piece.u : piece.v;
        const int to = forward ? piece.v : piece.u;
        const unsigned filledLeft = unsigned(piece.filledLeft) ^ unsigned(!forward);
        piece.u = -1;
        for (; k < splits.size() && splits[k].first == p; ++k) {
            addPiece(i, from, splits[k].second, filledLeft);
            from = splits[k].second;
        }
        addPiece(i, from, to, filledLeft);
    }
    return true;
}

void GridSweep::routeWhole(const std::vector<int> &whole)
{
    // Slots among those routed whole.
    std::vector<int> &slotOf = mFill;
    std::vector<int> &wholeOf = mWholeOf;
    wholeOf.assign(mRerouted.size(), -1);
    for (std::size_t w = 0; w < whole.size(); ++w)
        wholeOf[std::size_t(whole[w])] = int(w);
    auto wholeSlot = [&](int segment) {
        const int slot = slotOf[std::size_t(segment)];
        return slot >= 0 ? wholeOf[std::size_t(slot)] : -1;
    };
    // Their own pixels: those of the steps they pass, in sweep order (that
    // along each segment), grouped by slot keeping that order.
    std::vector<std::pair<int, int>> &gathered = mReroutedSteps; // (slot, step)
    gathered.clear();
    for (std::size_t k = 0; k < mStepOwners.size(); ++k) {
        const Owners &owners = mStepOwners[k];
        if (owners.first == kManyOwners) [[unlikely]] {
            const int *list = mOwnerList.data() + owners.second;
            for (int m = 1; m <= list[0]; ++m) {
                if (wholeSlot(list[m]) >= 0)
                    gathered.push_back({wholeSlot(list[m]), int(k)});
            }
            continue;
        }
        for (const int s : {owners.first, owners.second}) {
            if (s >= 0 && slotOf[std::size_t(s)] >= 0 && wholeSlot(s) >= 0) [[unlikely]]
                gathered.push_back({wholeSlot(s), int(k)});
        }
    }
    {
        std::vector<int> &start = mWholeStart;
        start.assign(whole.size() + 1, 0);
        for (const auto &item : gathered)
            start[std::size_t(item.first) + 1] += 1;
        for (std::size_t w = 0; w < whole.size(); ++w)
            start[w + 1] += start[w];
        mReroutedSpare.resize(gathered.size());
        for (const auto &item : gathered)
            mReroutedSpare[std::size_t(start[std::size_t(item.first)]++)] = item;
        gathered.swap(mReroutedSpare);
    }
    mOwnAt.resize(mHot.size());
    mOwnSeen.assign(mHot.size(), -1);
    std::vector<OwnPixel> &own = mOwn;
    std::vector<std::pair<Int, int>> &found = mRouteOrdered;
    for (std::size_t w = 0, g = 0; w < whole.size(); ++w) {
        const int k = whole[w], i = mRerouted[std::size_t(k)];
        own.clear();
        for (; g < gathered.size() && gathered[g].first == int(w); ++g) {
            const int step = gathered[g].second, pixel = mStepHot[std::size_t(step)];
            if (own.empty() || own.back().pixel != pixel) {
                const Point32 at = mStepPixel[std::size_t(step)];
                own.push_back({pixel, at.x, at.y, 0});
            }
        }
        // Whether a pixel came back after another one: then where each
        // pixel lies in the list is looked up, not counted.
        bool repeats = false;
        for (std::size_t j = 0; j < own.size(); ++j) {
            int &seen = mOwnSeen[std::size_t(own[j].pixel)];
            repeats |= seen == int(w);
            seen = int(w);
            mOwnAt[std::size_t(own[j].pixel)] = int(j);
        }
        // The link each of the sweep's pieces rounded, and which way it runs
        // along it; the pieces leave.
        for (int q = mSlotStart[std::size_t(k)]; q < mSlotStart[std::size_t(k) + 1]; ++q) {
            Piece &piece = mPieces[std::size_t(mSlotPieces[std::size_t(q)])];
            for (const int from : {piece.u, piece.v}) {
                const int to = from == piece.u ? piece.v : piece.u;
                const std::size_t j = std::size_t(mOwnAt[std::size_t(from)]);
                if (j + 1 < own.size() && own[j].pixel == from && own[j + 1].pixel == to) {
                    own[j].link = 1u | unsigned(piece.filledLeft ^ int(from != piece.u)) << 1;
                    break;
                }
            }
            piece.u = -1;
        }
        const int orderedBegin = k > 0 ? mFoundEnds[std::size_t(k) - 1].first : 0;
        const int candidatesBegin = k > 0 ? mFoundEnds[std::size_t(k) - 1].second : 0;
        found.assign(mOrdered.begin() + orderedBegin, mOrdered.begin() + mFoundEnds[std::size_t(k)].first);
        rerouteSegment(i, int(w), own, repeats, found, mCandidates.data() + candidatesBegin,
                       mCandidates.data() + mFoundEnds[std::size_t(k)].second);
    }
}

void GridSweep::rerouteSegment(int i, int mark, const std::vector<OwnPixel> &own, bool repeats,
                               std::vector<std::pair<Int, int>> &ordered, const int *candidatesBegin,
                               const int *candidatesEnd)
{
    const Segment &s = mSegments[std::size_t(i)];
    // The own pixels carry the mark.
    auto isOwn = [this, mark](int h) { return mOwnSeen[std::size_t(h)] == mark; };
    // The chain through all of them, in order along the segment: the
    // centres of the pixels that a segment passes project on it in the
    // order it meets them.
    // The own pixels come in that order already; the few others are
    // sorted and merged in, unless ties among the own ones were met in
    // another order than the sort's.
    std::vector<std::pair<Int, int>> &ownOrdered = mOwnOrdered;
    ownOrdered.clear();
    bool ownSorted = true;
    for (const OwnPixel &o : own) {
        ownOrdered.push_back({placeAlong(s, GridPoint{o.x, o.y}), o.pixel});
        if (ownOrdered.size() > 1 && ownOrdered.back() < ownOrdered[ownOrdered.size() - 2])
            ownSorted = false;
    }
    if (!ownSorted) {
        ordered.insert(ordered.end(), ownOrdered.begin(), ownOrdered.end());
        ownOrdered.clear();
    }
    std::sort(ordered.begin(), ordered.end());
    std::vector<int> &route = mRoute;
    std::vector<Int> &places = mRoutePlaces;
    route.resize(ordered.size() + ownOrdered.size());
    places.resize(route.size());
    {
        auto o = ownOrdered.begin(), oEnd = ownOrdered.end();
        auto x = ordered.begin(), xEnd = ordered.end();
        for (std::size_t k = 0; k < route.size(); ++k) {
            const auto &from = (x == xEnd || (o != oEnd && *o < *x)) ? *o++ : *x++;
            route[k] = from.second;
            places[k] = from.first;
        }
    }
    // A pixel whose centre lies strictly inside a link P -> Q projects on
    // the segment between P and Q (a projection is affine), and the route
    // runs in the order of the projections: only the links whose ends'
    // places enclose the candidate's can hold it, the first of them found
    // by halving instead of by trying every link from the chain's start.
    for (const int *at = candidatesBegin; at != candidatesEnd; ++at) {
        const int c = *at;
        const GridPoint &C = mHot[std::size_t(c)];
        const Int place = placeAlong(s, C);
        std::size_t k = std::size_t(std::lower_bound(places.begin(), places.end(), place) - places.begin());
        k -= k > 0 ? 1 : 0;
        for (; k + 1 < route.size() && places[k] <= place; ++k) {
            const GridPoint &P = mHot[std::size_t(route[k])], &Q = mHot[std::size_t(route[k + 1])];
            if (grid::orient(P, Q, C) == 0 && (C.x - P.x) * (Q.x - P.x) + (C.y - P.y) * (Q.y - P.y) > 0 &&
                (C.x - Q.x) * (P.x - Q.x) + (C.y - Q.y) * (P.y - Q.y) > 0) {
                route.insert(route.begin() + std::ptrdiff_t(k + 1), c);
                places.insert(places.begin() + std::ptrdiff_t(k + 1), place);
                break;
            }
        }
    }
    // Own pixels merged in order come in the order of their list;
    // otherwise (or when a pixel came back) each one's place in the
    // list is looked up, the last place of a pixel that came back.
    const bool counted = ownSorted && !repeats;
    if (!counted) {
        for (std::size_t k = 0; k < own.size(); ++k)
            mOwnAt[std::size_t(own[k].pixel)] = int(k);
    }
    // A piece takes the link of the last own pixel at or before its start
    // along the chain.
    unsigned link = own[0].link;
    int nextOwn = 0;
    for (std::size_t k = 0; k + 1 < route.size(); ++k) {
        const int h = route[k];
        if (isOwn(h)) {
            const std::size_t at = std::size_t(counted ? nextOwn++ : mOwnAt[std::size_t(h)]);
            link = own[at].link;
        }
        if (link & 1u)
            addPiece(i, h, route[k + 1], link >> 1);
    }
}

GridSweep::FilledFaces::FilledFaces(const Filling &filling)
{
    for (unsigned k = 0; k < 4; ++k) {
        const bool inA = k & 1, inB = k & 2;
        // Graph 0 alone: its own filled side.
        bool filled = inA;
        if (filling.operation) {
            switch (*filling.operation) {
            case engine::Operation::Intersection:
                filled = inA && inB;
                break;
            case engine::Operation::Difference:
                filled = inA && !inB;
                break;
            case engine::Operation::ExclusiveOr:
                filled = inA != inB;
                break;
            case engine::Operation::Union:
            case engine::Operation::Cut:
                filled = inA || inB;
                break;
            }
        }
        table |= unsigned(filled) << k;
    }
    for (int g = 0; g < 2; ++g)
        ruleMask[g] = filling.rule[g] == engine::FillRule::EvenOdd ? 1 : -1;
}

engine::Status GridSweep::buildResult(PolyGraph &destination, bool backData)
{
    const int H = int(mHot.size());
    const int P = int(mPieces.size());
    // Pieces grouped by their first pixel, then by the second.  The
    // pieces are read in routing order, where their first pixels lie
    // scattered: the counters they land on are fetched some pieces ahead.
    constexpr int kAhead = 16;
    // Pieces that the cache holds are not fetched ahead.
    const int ahead = std::size_t(P) * sizeof(Piece) > (std::size_t(1) << 20) ? P - kAhead : 0;
    const Piece *pieces = mPieces.data();
    std::vector<int> &groupStart = mGroupStart;
    groupStart.assign(std::size_t(H) + 1, 0);
    int *starts = groupStart.data();
    for (int k = 0; k < P; ++k) {
        if (k < ahead)
            __builtin_prefetch(starts + pieces[k + kAhead].u + 1, 1);
        starts[pieces[k].u + 1] += 1;
    }
    // Groups of more than two pieces are rare: they are sorted in full
    // below.
    std::vector<int> &largeGroups = mLargeGroups;
    largeGroups.clear();
    for (int h = 0; h < H; ++h) {
        if (groupStart[std::size_t(h) + 1] > 2) [[unlikely]]
            largeGroups.push_back(h);
        groupStart[std::size_t(h) + 1] += groupStart[std::size_t(h)];
    }
    // The pieces are visited through their indices in group order rather
    // than copied into it: a second array of pieces would double the
    // memory the largest stage touches.  Each index goes with the piece's
    // second pixel above it, so that ordering a group by second pixel, then
    // by index, compares keys alone; a stable count keeps the routing order
    // within a group, which the index then breaks ties by.
    std::vector<std::uint64_t> &order = mGroupOrder;
    order.resize(std::size_t(P));
    {
        std::vector<int> &fill = mFill;
        fill.assign(groupStart.begin(), groupStart.end() - 1);
        int *next = fill.data();
        std::uint64_t *keys = order.data();
        for (int k = 0; k < P; ++k) {
            if (k < ahead) {
                __builtin_prefetch(next + pieces[k + kAhead].u, 1);
                __builtin_prefetch(starts + pieces[k + kAhead].u);
                // The slot is written after the counter is read: fetching it
                // needs the counter, which a few pieces ahead has arrived.
                __builtin_prefetch(keys + next[pieces[k + kAhead / 2].u], 1);
            }
            const Piece &piece = pieces[k];
            const int slot = next[piece.u]++;
            const std::uint64_t key = std::uint64_t(std::uint32_t(piece.v)) << 32 | std::uint32_t(k);
            // Most groups hold one piece or two, two in either order by
            // chance: a piece after the first of its group is put in order
            // with the one before it at once, by values (the first one is
            // put in order with itself), and the rare larger groups are
            // sorted after.
            const int before = slot - int(slot != starts[piece.u]);
            keys[slot] = key;
            const std::uint64_t other = keys[before];
            keys[before] = std::min(other, key);
            keys[slot] = std::max(other, key);
        }
    }
    for (const int h : largeGroups)
        std::sort(order.begin() + groupStart[std::size_t(h)], order.begin() + groupStart[std::size_t(h) + 1]);
    auto indexAt = [&order](int k) { return int(std::uint32_t(order[std::size_t(k)])); };
    auto grouped = [pieces, &indexAt](int k) -> const Piece & { return pieces[indexAt(k)]; };

    // Pieces that rounding made coincide are one edge.  The faces between
    // them collapsed, and only the pieces that bound the result were
    // routed: walking across the group from its left side, the filled state
    // changes at each of them, so the edge stays when their number is odd,
    // and the side they have filled most often is the group's outer filled
    // side (the states alternate, starting and ending with it).
    std::vector<Kept, engine::UninitialisedAllocator<Kept>> &kept = mKept;
    // At most one edge per piece: room made is not touched until written,
    // and every group writes its edge there, counting it only when kept.
    if (!engine::resizeTo(kept, std::size_t(P)))
        return engine::Status::TooComplex;
    int keptCount = 0;
    std::vector<int> &slot = mSlot;
    slot.assign(std::size_t(H), -1);
    // Piece by piece in that order: coinciding pieces follow one another,
    // with the same second pixel and the same first (the piece that comes
    // next is looked at anyway); the pieces themselves lie scattered and
    // are fetched ahead.
    for (int k = 0; k < P;) {
        if (k < ahead)
            __builtin_prefetch(pieces + indexAt(k + kAhead));
        const Piece &first = grouped(k);
        const std::uint64_t firstV = order[std::size_t(k)] >> 32;
        int j = k + 1;
        while (j < P && order[std::size_t(j)] >> 32 == firstV && grouped(j).u == first.u) {
            if (j < ahead)
                __builtin_prefetch(pieces + indexAt(j + kAhead));
            ++j;
        }
        unsigned inLeft = unsigned(first.filledLeft), keep = 1;
        int segment = first.segment;
        if (j - k > 1) [[unlikely]] {
            // The edge's source is the segment the sweep met first.
            int filledLeft = 0;
            for (int m = k; m < j; ++m) {
                filledLeft += grouped(m).filledLeft;
                const int other = grouped(m).segment;
                if (mState[std::size_t(other)].rank < mState[std::size_t(segment)].rank)
                    segment = other;
            }
            keep = unsigned(j - k) & 1u;
            inLeft = unsigned(2 * filledLeft > j - k);
        }
        // The filled side goes on the side of (dy, -dx).
        const int flip = -int(inLeft); // all ones when the edge runs v -> u
        const int uv = (first.u ^ first.v) & flip;
        Kept &edge = kept[std::size_t(keptCount)];
        edge.from = first.u ^ uv;
        edge.to = first.v ^ uv;
        edge.segment = segment;
        keptCount += int(keep);
        // -1 (unused) becomes -2 (used) by clearing the lowest bit.
        slot[std::size_t(first.u)] &= ~int(keep);
        slot[std::size_t(first.v)] &= ~int(keep);
        k = j;
    }
    kept.resize(std::size_t(keptCount));
    dropPassingPoints(slot);

    // The pieces are done with; the result's arrays may take their room.
    releaseLarge(mPieces), releaseLarge(mGroupOrder);

    int points = 0;
    for (int h = 0; h < H; ++h) {
        const int used = int(slot[std::size_t(h)] == -2);
        slot[std::size_t(h)] = (points & -used) | (used - 1); // points when used, else -1
        points += used;
    }
    destination.reset(0);
    destination.makeBackData(backData);
    // The destination is built in place: points in sweep order, every edge
    // appended at the tail of both incidence lists, as adding them one by
    // one would.
    const std::uint32_t sideArrays = PolyGraph::kHasPointData | PolyGraph::kHasEdgeData |
                                     PolyGraph::kHasSweepEdgeData | PolyGraph::kHasWindingData;
    if (destination.mFlags & sideArrays)
        destination.makeSweepWorkData(false), destination.makeWindingData(false);
    // One point more than the result has: the hot pixels that no edge
    // uses are all written there, so that the loop does not branch.
    if (!engine::resizeTo(destination.mPoints, std::size_t(points) + 1) ||
        !engine::reserveFor(destination.mEdges, kept.size()) ||
        (backData && !engine::reserveFor(destination.mBackData, kept.size())))
        return engine::Status::TooComplex;
    Int largest = 0;
    for (int h = 0; h < H; ++h) {
        const int at = slot[std::size_t(h)];
        GraphPoint &gp = destination.mPoints[std::size_t(at >= 0 ? at : points)];
        const GridPoint &c = mHot[std::size_t(h)];
        // The point was made blank when the array grew: only its place is set.
        gp.x = grid::fromGrid(c.x);
        gp.y = grid::fromGrid(c.y);
        largest = std::max({largest, c.x < 0 ? -c.x : c.x, c.y < 0 ? -c.y : c.y});
    }
    destination.mPoints.pop_back();
    if (points > 0)
        destination.mFlags |= PolyGraph::kPointsAdded;
    std::vector<GraphEdge> &edges = destination.mEdges;
    // Whether a point already has an edge is a coin toss: the new edge is
    // hooked onto the point's last edge or, for its first, onto a stand-in.
    GraphEdge standIn;
    auto link = [&edges, &standIn](GraphPoint &p, int point, int e, bool atStart) {
        GraphEdge &edge = edges[std::size_t(e)];
        (atStart ? edge.prevAtStart : edge.prevAtEnd) = p.lastEdge;
        const int firstMask = p.lastEdge >> 31; // all ones for the point's first edge
        const auto edgeAddress = std::uintptr_t(edges.data() + (p.lastEdge & ~firstMask));
        const auto standInAddress = std::uintptr_t(&standIn);
        const auto mask = std::uintptr_t(std::intptr_t(firstMask));
        GraphEdge *tail = reinterpret_cast<GraphEdge *>((standInAddress & mask) | (edgeAddress & ~mask));
        linkAt(tail->nextAtStart, tail->start != point) = e;
        p.firstEdge ^= (p.firstEdge ^ e) & firstMask;
        p.lastEdge = e;
    };
    for (const Kept &k : kept) {
        const int from = slot[std::size_t(k.from)], to = slot[std::size_t(k.to)];
        GraphPoint &a = destination.mPoints[std::size_t(from)], &b = destination.mPoints[std::size_t(to)];
        const int index = int(edges.size());
        GraphEdge edge;
        edge.start = from;
        edge.end = to;
        edge.dx = b.x - a.x;
        edge.dy = b.y - a.y;
        edges.push_back(edge);
        a.outDegree += 1;
        link(a, from, index, true);
        b.inDegree += 1;
        link(b, to, index, false);
        if (!backData)
            continue;
        const Segment &s = mSegments[std::size_t(k.segment)];
        const PolyGraph &source = *mGraphs[s.tag];
        BackData bd = source.hasFlag(PolyGraph::kHasBackData) ? source.backData(s.edge) : BackData{};
        // Source parameters by projection on the source edge.
        // The source edge's start and end, chosen without a branch: which
        // way it ran is a coin toss.
        const std::int32_t back = std::int32_t(s.weight) >> 7; // all ones when it ran b -> a
        const std::int32_t swapX = (s.a.x ^ s.b.x) & back, swapY = (s.a.y ^ s.b.y) & back;
        const GridPoint S{s.a.x ^ swapX, s.a.y ^ swapY}, E{s.b.x ^ swapX, s.b.y ^ swapY};
        const double dx = double(E.x - S.x), dy = double(E.y - S.y);
        const double inverse = mLines[std::size_t(k.segment)].inverseSquaredLength;
        const float t0 = bd.tStart, t1 = bd.tEnd;
        auto paramAt = [&](int h) {
            const GridPoint &c = mHot[std::size_t(h)];
            double u = (double(c.x - S.x) * dx + double(c.y - S.y) * dy) * inverse;
            u = std::clamp(u, 0.0, 1.0);
            return float(double(t0) * (1.0 - u) + double(t1) * u);
        };
        bd.tStart = paramAt(k.from);
        bd.tEnd = paramAt(k.to);
        destination.mBackData.push_back(bd); // the room is there: edges and their data go in step
    }
    if (!kept.empty())
        destination.mFlags |= PolyGraph::kEdgesUnsorted;
    for (int p = 0; p < destination.pointCount(); ++p) {
        GraphPoint &gp = destination.mPoints[std::size_t(p)];
        gp.recordedDegree = gp.inDegree + gp.outDegree;
    }
    destination.mFlags |= PolyGraph::kEdgesUnsorted;
    if (!destination.isEulerian(true)) {
        destination.reset(0);
        destination.mNormalized = 0;
        return engine::Status::NotEulerian;
    }
    destination.mNormalized = 1;
    // Grid points below 2^18 in size have exact float differences, so the
    // edges' directions are exact too.
    destination.mKnownOnGrid = largest < (Int(1) << (18 + engine::kGridShift));
    return engine::Status::Ok;
}

// A point of the result that one kept edge enters and one leaves, both
// rounded from the same source segment, holds no corner: it is there only
// because other segments met near it, most often segments the result does
// not keep.  Rounding the kept edges without it routes the segment straight
// on between the points before and after, which still keep it apart from
// every other edge (rounding with fewer hot pixels, none of them a vertex
// of what is kept, is rounding all the same), so the two edges become one;
// unless the straight edge would pass exactly through another point.
void GridSweep::dropPassingPoints(std::vector<int> &slot)
{
    auto &kept = mKept;
    const int H = int(mHot.size());
    const int K = int(kept.size());
    mInEdge.assign(std::size_t(H), -1);
    mOutEdge.assign(std::size_t(H), -1);
    // -1 no edge, -2 more than one; by values, not branches (how many
    // edges a point has is a coin toss).
    auto mark = [](int &v, int e) {
        const int first = -int(v == -1);
        v = (e & first) | (-2 & ~first);
    };
    for (int k = 0; k < K; ++k) {
        mark(mOutEdge[std::size_t(kept[std::size_t(k)].from)], k);
        mark(mInEdge[std::size_t(kept[std::size_t(k)].to)], k);
    }
    mPassing.assign(std::size_t(H), 0);
    // Passing points are few (a handful in thousands of points), so the
    // work below starts from them rather than from every edge.
    std::vector<int> &passingPoints = mPassingPoints;
    passingPoints.clear();
    if (K == 0)
        return;
    for (int h = 0; h < H; ++h) {
        const int in = mInEdge[std::size_t(h)], out = mOutEdge[std::size_t(h)];
        // Whether a point has one edge in and one out is a coin toss: all
        // the tests are made (on edge 0 in place of none) and combined by
        // values, not branches.
        const int inEdge = in & ~(in >> 31), outEdge = out & ~(out >> 31);
        const bool passing = (in >= 0) & (out >= 0) & (in != out) &
                             (kept[std::size_t(inEdge)].segment == kept[std::size_t(outEdge)].segment);
        mPassing[std::size_t(h)] = char(passing);
        if (passing) [[unlikely]]
            passingPoints.push_back(h);
    }
    // Nothing to join: every point stays, as the slots already say.
    if (passingPoints.empty())
        return;
    // Chains of edges through passing points, each from its first edge,
    // whose start does not pass; every other edge stands alone.
    struct Chain {
        int first, from, to, length;
    };
    std::vector<Chain> chains;
    std::vector<std::pair<std::pair<int, int>, int>> ends; // (smaller point, larger point), chain
    std::vector<int> absorbedEdges;
    mAbsorbed.assign(std::size_t(K), 0);
    // A chain that cannot become one edge keeps its points; the others are
    // looked at again, since those points now stay.
    for (int round = 0; round < 8; ++round) {
        chains.clear();
        for (const int e : absorbedEdges)
            mAbsorbed[std::size_t(e)] = 0;
        absorbedEdges.clear();
        for (const int h : passingPoints) {
            if (!mPassing[std::size_t(h)])
                continue;
            const int k = mInEdge[std::size_t(h)];
            const Kept &first = kept[std::size_t(k)];
            if (mPassing[std::size_t(first.from)])
                continue;
            int to = first.to, length = 1;
            for (; mPassing[std::size_t(to)] && length <= K; ++length) {
                const int next = mOutEdge[std::size_t(to)];
                mAbsorbed[std::size_t(next)] = 1;
                absorbedEdges.push_back(next);
                to = kept[std::size_t(next)].to;
            }
            chains.push_back({k, first.from, to, length});
        }
        // In the order of their first edges, as the edges are listed.
        std::sort(chains.begin(), chains.end(),
                  [](const Chain &x, const Chain &y) { return x.first < y.first; });
        // Edges round points that all pass on cannot be: a segment does not
        // come back to where it started.  Leave everything as it is then.
        bool cycle = false;
        for (const int h : passingPoints)
            cycle |= mPassing[std::size_t(h)] && !mAbsorbed[std::size_t(mOutEdge[std::size_t(h)])];
        if (cycle)
            return;
        bool changed = false;
        auto keepPoints = [&](const Chain &c) {
            int to = kept[std::size_t(c.first)].to;
            while (mPassing[std::size_t(to)]) {
                mPassing[std::size_t(to)] = 0;
                to = kept[std::size_t(mOutEdge[std::size_t(to)])].to;
            }
            changed = true;
        };
        // Two edges on the same two points would be one edge twice: a chain
        // ending where another chain or a lone edge does.  Which chains meet
        // another is settled before any of them keeps its points.
        ends.clear();
        for (std::size_t i = 0; i < chains.size(); ++i) {
            const Chain &c = chains[i];
            ends.push_back({{std::min(c.from, c.to), std::max(c.from, c.to)}, int(i)});
        }
        std::sort(ends.begin(), ends.end());
        std::vector<char> twice(chains.size(), 0);
        for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
            if (ends[i].first == ends[i + 1].first)
                twice[std::size_t(ends[i].second)] = twice[std::size_t(ends[i + 1].second)] = 1;
        }
        // The lone edges: both ends stay.  Only those whose smaller point
        // some chain ends at are looked up.
        std::vector<std::uint64_t> &endBits = mEndBits;
        endBits.assign((std::size_t(H) + 63) / 64, 0);
        for (const auto &e : ends)
            endBits[std::size_t(e.first.first) >> 6] |= std::uint64_t(1) << (unsigned(e.first.first) & 63);
        for (int k = 0; k < K; ++k) {
            const Kept &edge = kept[std::size_t(k)];
            const int lo = std::min(edge.from, edge.to);
            if (!((endBits[std::size_t(lo) >> 6] >> (unsigned(lo) & 63)) & 1)) [[likely]]
                continue;
            if (mPassing[std::size_t(edge.from)] || mPassing[std::size_t(edge.to)])
                continue;
            const std::pair<int, int> pair{lo, std::max(edge.from, edge.to)};
            auto at = std::lower_bound(ends.begin(), ends.end(), std::make_pair(pair, -1));
            for (; at != ends.end() && at->first == pair; ++at)
                twice[std::size_t(at->second)] = 1;
        }
        for (std::size_t i = 0; i < chains.size(); ++i) {
            if (twice[i])
                keepPoints(chains[i]);
        }
        // A straight edge passing exactly through a point that stays.
        for (const Chain &c : chains) {
            const GridPoint &a = mHot[std::size_t(c.from)], &b = mHot[std::size_t(c.to)];
            bool through = a == b;
            mIndex.query(
                a, b, [](const Owners &) { return false; },
                [&](int h, const GridPoint &p, bool, const Owners &) {
                    const bool stays = !mPassing[std::size_t(h)] &&
                                       (mInEdge[std::size_t(h)] != -1 || mOutEdge[std::size_t(h)] != -1);
                    if (stays && !(p == a) && !(p == b) && grid::orient(a, b, p) == 0)
                        through = true;
                });
            if (through)
                keepPoints(c);
        }
        if (changed)
            continue;
        // Each chain becomes its first edge, stretched to the chain's end;
        // the edges it absorbed leave the list, and so do their points.
        for (const Chain &c : chains)
            kept[std::size_t(c.first)].to = c.to;
        int n = 0;
        for (int k = 0; k < K; ++k) {
            kept[std::size_t(n)] = kept[std::size_t(k)];
            n += 1 - int(mAbsorbed[std::size_t(k)]);
        }
        kept.resize(std::size_t(n));
        for (const int h : passingPoints) {
            if (mPassing[std::size_t(h)])
                slot[std::size_t(h)] = -1;
        }
        return;
    }
}

engine::Status GridSweep::run(PolyGraph &destination, const Filling &filling, bool backData)
{
    mCrossings = 0;
    mFilled = FilledFaces(filling);
    mGraphEntries.push_back(int(mEntries.size()));
    try {
        if (!sweep()) {
            destination.reset(0);
            return engine::Status::TooComplex;
        }
        releaseLarge(mEvents), releaseLarge(mWaiting), releaseLarge(mBandHead), releaseLarge(mBandUsed),
            releaseLarge(mStarts), releaseLarge(mEntries);
        assignPixels();
        if (!routeSegments()) {
            destination.reset(0);
            return engine::Status::TooComplex;
        }
        releaseLarge(mStepPixel), releaseLarge(mStepHot), releaseLarge(mStepOwners), releaseLarge(mOwnAt);
        releaseLarge(mHotOwners), releaseLarge(mOwnerList);
        const engine::Status result = buildResult(destination, backData);
        releaseLarge(mLines);
        if (result != engine::Status::Ok && result != engine::Status::NotEulerian)
            destination.reset(0);
        return result;
    } catch (const std::bad_alloc &) {
        destination.reset(0);
        return engine::Status::TooComplex;
    }
}

} // namespace scrivane
