#pragma once

// The sweep behind normalisation and the boolean: finds every crossing of
// the source edges exactly and, in the same pass, the windings of both
// sides of every piece of edge between two crossings, keeping the pieces
// between filled and empty; then rounds the arrangement to the 1/32 grid by
// routing every such piece through the hot pixels it passes (so that
// rounding creates no new crossing), and merges the pieces that rounding
// made coincide.

#include "geometry/EngineCodes.h"
#include "geometry/EngineStorage.h"
#include "geometry/GridArithmetic.h"
#include "geometry/HotPixelIndex.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace scrivane {

class PolyGraph;

class GridSweep {
public:
    // What counts as filled: the winding of each graph read under that
    // graph's fill rule, and for two graphs the operation that combines them
    // (none when graph 0 stands alone).
    struct Filling {
        engine::FillRule rule[2] = {engine::FillRule::NonZero, engine::FillRule::NonZero};
        std::optional<engine::Operation> operation;
        static Filling alone(engine::FillRule rule)
        {
            return {{rule, engine::FillRule::NonZero}, std::nullopt};
        }
        static Filling combined(engine::FillRule ruleA, engine::FillRule ruleB, engine::Operation operation)
        {
            return {{ruleA, ruleB}, operation};
        }
    };

    explicit GridSweep(std::int64_t crossingLimit);
    ~GridSweep();
    GridSweep(const GridSweep &) = delete;
    GridSweep &operator=(const GridSweep &) = delete;

    // Adds the edges of a source graph; false when a coordinate is not
    // finite or too large for the grid arithmetic.
    bool addGraph(PolyGraph &graph, int tag);
    // Fills the destination; answers an engine result code.
    engine::Status run(PolyGraph &destination, const Filling &filling, bool backData);

    // Counters of the last run, for tests and measurements.
    std::int64_t crossings() const { return mCrossings; }

private:
    // A grid point in 32 bits: grid coordinates never need more.
    struct Point32 {
        std::int32_t x = 0, y = 0;
        Point32() = default;
        Point32(const grid::GridPoint &p) : x(std::int32_t(p.x)), y(std::int32_t(p.y)) {}
        operator grid::GridPoint() const { return {x, y}; }
        friend bool operator==(const Point32 &, const Point32 &) = default;
    };
    struct Segment {
        Point32 a; // earlier end in sweep order
        Point32 b;
        int edge = -1; // in the source graph of its tag
        std::int8_t tag = 0;
        std::int8_t weight = 1; // +1 when the source edge runs from a to b, else -1
    };
    // A place where segments start: a source point, in sweep order.
    struct Entry {
        grid::GridPoint p;
        int startBegin, startEnd; // range of mStarts
        int anEnd;                // a segment that ends here, -1 none
    };
    // A pixel of a segment's own chain (the pixels of the steps it passes),
    // where it lies, and the link of the chain that leaves it: bit 0 set
    // when that link bounds the result, bit 1 when the face on its left
    // (looking along the segment) is filled.
    struct OwnPixel {
        int pixel;
        std::int32_t x, y;
        unsigned link;
    };
    struct SegmentState {
        int position = -1;     // in the status, -1 when not in it
        int rank = -1;         // in the order in which the sweep met the segments
        int right[2] = {0, 0}; // windings right of the current piece
        // The last pairs queued with this segment on their left and on their
        // right: a pair meets again after a third segment passed between them.
        int queuedRight = -1, queuedLeft = -1;
        // The segment's last step (at the end of the sweep, its end) and the
        // pixel of that step, where its current piece starts.
        int lastStep = -1;
        Point32 lastPixel;
        // Bit 0: the face left of the current piece is filled; bit 1: the
        // face on its right.
        unsigned char filled = 0;
        bool bounding = false; // some piece of it bounds the result
    };
    // A crossing still to come, of two segments; its position in doubles
    // orders most pairs without the exact point.
    struct Event {
        double y, x;
        int left, right;
        // The last band that may hold an event not clearly after this one
        // (a hundredth of a band early): the bands it calls for once it
        // is the heap's earliest.
        int reach;
    };
    // The segments through a step or a hot pixel: two of them (-1 for
    // none), or kManyOwners and where their list starts in mOwnerList (the
    // count, then the segments).
    using Owners = HotPixelIndex::Tag;
    struct Piece {
        int u, v; // hot pixels, u before v in sweep order
        int segment;
        int filledLeft; // 1 when the face on the left of u -> v is filled
    };

    // Adds a weight to the winding of its operand: the operand is a coin
    // toss, and indexing a pair by it would keep the pair in memory.
    static void addWeight(int tag, int weight, int &w0, int &w1)
    {
        w0 += weight & (tag - 1);
        w1 += weight & -tag;
    }
    static void addWeight(const Segment &s, int &w0, int &w1) { addWeight(s.tag, s.weight, w0, w1); }
    // Whether a face with the given windings is filled: each winding read
    // under its rule (all its bits under the non-zero rule, the lowest under
    // even-odd), the two memberships looked up in the operation's table.
    // Which side of an edge is filled is a coin toss, so nothing here
    // branches on it.
    struct FilledFaces {
        unsigned table = 0; // bit (inA | inB << 1)
        int ruleMask[2] = {-1, -1};
        FilledFaces() = default;
        explicit FilledFaces(const Filling &filling);
        unsigned operator()(const int *w) const
        {
            const unsigned inA = (w[0] & ruleMask[0]) != 0, inB = (w[1] & ruleMask[1]) != 0;
            return (table >> (inA | inB << 1)) & 1u;
        }
    };
    FilledFaces mFilled;
    unsigned mFilledOutside = 0; // whether the face outside everything is filled
    bool sweep();
    // Ends the current piece of segment s at a step: the piece is kept when
    // it bounds the result and joins two pixels.
    [[gnu::always_inline]] inline void endPiece(int s, int step, Point32 pixel);
    [[gnu::always_inline]] inline void swapPair(int lo);
    // The windings and fill met walking rightwards across the status at a
    // step, from the face left of position lo.
    struct Faces {
        int w[2] = {0, 0};
        unsigned filledLeft = 0;
    };
    [[gnu::always_inline]] inline Faces facesLeftOf(int lo) const;
    // Segment s, next in the walk, starts a piece: it takes the windings on
    // its right and which of its faces are filled.
    [[gnu::always_inline]] inline void crossFaces(int s, Faces &faces);
    // Notes the segments through the current step, `count` of them in
    // `segments` (any more in `more`).
    void noteOwners(const int *segments, int count, const int *more = nullptr, int moreCount = 0);
    void assignPixels();
    // The segments through all the given steps (of one pixel), each once.
    Owners joinOwners(const int *stepsBegin, const int *stepsEnd);
    bool routeSegments();
    // Splits the pieces of segment i (its pieces in `pieces`, in order
    // along it) at the other hot pixels `found` whose half-open squares it
    // meets (with their places along it); false, changing nothing, when a
    // pixel falls on a piece's end.
    bool splitPieces(int i, const int *piecesBegin, const int *piecesEnd,
                     std::pair<grid::Int, int> *foundBegin, std::pair<grid::Int, int> *foundEnd);
    // Routes the segments of the given slots whole, in place of their pieces.
    void routeWhole(const std::vector<int> &whole);
    // Routes a segment whose chain of own pixels passes other hot pixels
    // too: `ordered` those its half-open squares meet, with their place
    // along the segment; `candidates` those only their closed squares meet.
    // `repeats` tells that a pixel comes back in `own` after another one;
    // mOwnSeen holds `mark` at the own pixels and at no other.
    void rerouteSegment(int i, int mark, const std::vector<OwnPixel> &own, bool repeats,
                        std::vector<std::pair<grid::Int, int>> &ordered, const int *candidatesBegin,
                        const int *candidatesEnd);
    // Adds a bounding piece of a segment from hot pixel `from` to `to`,
    // with `filledLeft` the filled state left of it in that direction.
    void addPiece(int segment, int from, int to, unsigned filledLeft);
    engine::Status buildResult(PolyGraph &destination, bool backData);
    [[gnu::always_inline]] inline void testPair(int left, int right);
    grid::ExactPoint crossingOf(const Event &e) const;
    // Two positions closer than this in a coordinate are told apart by the
    // exact comparison; the doubles err by far less (grid coordinates are
    // below 2^24, so a crossing's doubles are off by less than 2^-26).
    static constexpr double kNear = 1e-6;
    // Doubles of two crossings farther apart than this are two points.
    static constexpr double kSame = 1e-7;
    // The point of the current step: its doubles, and its exact point once
    // something needed it (at once for a vertex).
    struct Here {
        double x = 0, y = 0;
        Event event{};
        grid::ExactPoint exact;
        bool known = false;
    };
    mutable Here mHere;
    const grid::ExactPoint &here() const;
    [[gnu::always_inline]] inline grid::GridPoint herePixel() const;
    [[gnu::always_inline]] inline bool passesHere(int segment) const;
    bool eventHere(const Event &e) const;
    // A bound on the error of dx * py - dy * px in doubles, where px and py
    // are offsets from a grid point to a crossing's doubles: beyond it the
    // sign of the double is the exact sign.  The offsets are below 2^25
    // (grid coordinates are below 2^24), so the bound depends on the line
    // alone: (|dx| + |dy|) (2^-22 + 2^25 * 2^-50).
    static double lineBound(double dx, double dy)
    {
        return (std::fabs(dx) + std::fabs(dy)) * (0x1p-22 + 0x1p-25);
    }
    // Each segment's line in doubles, for the test whether it passes a
    // crossing and for placing the result's points along it.
    struct Line {
        double ax, ay, dx, dy, bound;
        double inverseSquaredLength; // for the source parameters of the result's edges
    };
    std::vector<Line> mLines;
    // Heap order: the event that comes later in the sweep sinks.  Events
    // nearer than kNear in y are rare; the others are ordered by a value,
    // not a branch, so that the heap's choices compile to selections.
    bool later(const Event &l, const Event &r) const
    {
        if (std::fabs(l.y - r.y) <= kNear) [[unlikely]]
            return laterExactly(l, r);
        return l.y > r.y;
    }
    // The parts, not an event: one assembled by the caller would be read
    // back in wider loads than it was written in, which stalls.  Inlined in
    // the pair test: about one pair in two queues a crossing, and a call
    // saves and restores more registers than queueing takes.
    [[gnu::always_inline]] inline void pushEvent(double y, double x, int left, int right);
    [[gnu::always_inline]] inline void popEvent();
    // Pops the earliest of two or more events.
    void sinkEvent();
    void raiseEvent(std::size_t hole, const Event &e);
    bool laterExactly(const Event &l, const Event &r) const;
    // Most crossings are found long before the sweep reaches them: they
    // wait unsorted in bands of height, and a band joins the heap only
    // when the heap's earliest event comes near it, so that the heap holds
    // the events of a few bands and stays shallow.
    struct Waiting {
        Event event;
        int next; // in the same band, or in the free list
    };
    void startBands(int bands);
    // The first band from `band` on that holds waiting events, up to `limit`.
    int usedBandFrom(int band, int limit) const;
    // Moves bands into the heap until every waiting event lies clearly
    // after the heap's earliest one.
    void loadBands()
    {
        if (mWaitingCount > 0 && (mEvents.empty() || mEvents.front().reach >= mLoadedBands)) [[unlikely]]
            loadMoreBands();
    }
    void loadMoreBands();
    [[gnu::always_inline]] inline void loadBand(int band);
    // Far beyond the error of the doubles, so that an event waiting in a
    // band is later than the heap's earliest by the double order alone.
    static constexpr double kBandMargin = 1e-3;
    std::vector<Waiting> mWaiting;
    // The first waiting event of each band, valid where the band's bit is set.
    std::vector<int, engine::UninitialisedAllocator<int>> mBandHead;
    std::vector<std::uint64_t> mBandUsed;
    int mFreeWaiting = -1;
    int mBandCount = 1;
    int mLoadedBands = 0; // bands below this are in the heap
    std::size_t mWaitingCount = 0;
    double mBandOrigin = 0, mBandScale = 1;
    // kBandMargin and a hundredth of a band, in bands: how far beyond its
    // own band an event calls for the next.
    double mReachOffset = 0;

    // Work buffers are kept per thread between sweeps, so that a pipeline
    // of sweeps does not fault in fresh memory for every step.
    void exchangeBuffers(GridSweep &other);
    bool mBorrowed = false;

    std::int64_t mLimit;
    PolyGraph *mGraphs[2] = {nullptr, nullptr};
    std::int64_t mCrossings = 0;
    std::vector<Segment> mSegments;
    std::vector<int> mStarts;
    std::vector<Entry> mEntries;
    std::vector<int> mGraphEntries; // begin of each graph's entries, and the end
    std::vector<SegmentState> mState;
    std::vector<Event> mEvents; // a heap
    std::vector<int> mStatus;
    std::vector<int> mBlock;
    std::vector<Point32> mStepPixel;   // per step of the sweep
    std::vector<int> mStepHot;         // hot pixel of each step
    std::vector<grid::GridPoint> mHot; // sorted, distinct
    // The pieces that bound the result; the sweep writes them with the steps
    // at their ends, routing puts the hot pixels in their place.
    std::vector<Piece, engine::UninitialisedAllocator<Piece>> mPieces;
    int mPieceCount = 0;
    static constexpr int kManyOwners = -2;
    std::vector<Owners> mStepOwners, mHotOwners;
    std::vector<int> mOwnerList;
    // The hot pixels of more than two segments, listed per segment
    // (mManyStart, mManyPixels), so that before a segment's pixels are
    // looked at those of its own among them can be marked with the
    // segment (mManyMark, per pixel; empty when there are none).
    void indexManyOwned();
    [[gnu::always_inline]] inline void markManyOwned(int segment);
    std::vector<int> mManyStart, mManyPixels, mManyMark;
    std::vector<int> mSweepOrder; // segments in the order of their first steps
    HotPixelIndex mIndex;
    // Scratch of the stages.
    std::vector<grid::GridPoint> mPoints;
    std::vector<int> mOffsets, mFill, mStartPoint, mEndSeed, mOrder, mRoute, mCandidates, mGroupStart, mSlot,
        mOwnAt, mRerouted, mMerged;
    std::vector<std::uint64_t> mGroupOrder, mRowKeys;
    std::vector<std::pair<int, int>> mFoundEnds, mReroutedSteps, mReroutedSpare, mSplits;
    std::vector<int> mSlotStart, mSlotPieces, mOwnSeen, mWholeSlots, mWholeOf, mWholeStart, mLargeGroups;
    std::vector<OwnPixel> mOwn;
    std::vector<char> mUsed;
    std::vector<std::pair<grid::Int, int>> mOrdered, mOwnOrdered, mRouteOrdered;
    std::vector<grid::Int> mRoutePlaces; // the place along its segment of each pixel of mRoute
    std::vector<std::pair<std::uint64_t, int>> mKeys;
    std::vector<std::uint64_t> mPackedKeys, mPackedSpare;
    struct Kept {
        int from, to;
        int segment; // that of the edge's first piece
    };
    std::vector<Kept, engine::UninitialisedAllocator<Kept>> mKept;
    std::vector<int> mInEdge, mOutEdge, mPassingPoints;
    std::vector<char> mPassing, mAbsorbed;
    std::vector<std::uint64_t> mEndBits;
    // Joins the two edges at every point that a kept edge only passes
    // through, and marks the points left in use in `slot` (-2).
    void dropPassingPoints(std::vector<int> &slot);
};

} // namespace scrivane
