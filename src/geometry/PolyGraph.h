#pragma once

// The polygon engine's directed graph of points and straight edges: flattened
// paths are filled into it, the sweep turns it into an uncrossed, oriented
// graph on the 1/32 grid, and the rebuild walks it back into commands.

#include "geometry/EngineCodes.h"
#include "geometry/EngineStorage.h"
#include "geometry/PathEvaluators.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scrivane {

class CommandPath;
struct PathCommand;
class PolyGraph;

class SweepTree;
class SweepTreeList;
class SweepEventQueue;

struct GraphPoint {
    float x = 0.0f;
    float y = 0.0f;
    int inDegree = 0;
    int outDegree = 0;
    int firstEdge = -1;
    int lastEdge = -1;
    // In-degree plus out-degree as the last sweep left it.
    int recordedDegree = 0;
};

struct GraphEdge {
    float dx = 0.0f;
    float dy = 0.0f;
    int start = -1;
    int end = -1;
    int nextAtStart = -1;
    int prevAtStart = -1;
    int nextAtEnd = -1;
    int prevAtEnd = -1;
};

// An edge's links at its end lie two fields after those at its start, so
// that which end a point is (a coin toss) picks a field by offset rather
// than by a branch.
static_assert(offsetof(GraphEdge, nextAtEnd) - offsetof(GraphEdge, nextAtStart) == 2 * sizeof(int));
static_assert(offsetof(GraphEdge, prevAtEnd) - offsetof(GraphEdge, prevAtStart) == 2 * sizeof(int));
inline int &linkAt(int &atStart, bool atEnd)
{
    return (&atStart)[2 * int(atEnd)];
}

struct PointWorkRecord {
    int entryIndex = 0;
    int finalIndex = 0;
    int pending = 0;
    int nextWaiting = -1;
    PolyGraph *leftGraph = nullptr;
    int leftEdge = -1;
    float roundedX = 0.0f;
    float roundedY = 0.0f;
};

struct EdgeWorkRecord {
    int weight = 1;
    float roundedDx = 0.0f;
    float roundedDy = 0.0f;
    double squaredLength = 0.0;
    double length = 0.0;
    double inverseSquaredLength = 0.0;
    double inverseLength = 0.0;
    double unitY = 0.0;
    double unitX = 0.0;
};

struct SweepEdgeRecord {
    SweepTree *node = nullptr;
    int waitingHead = -1;
    int startPoint = -1;
    int endPoint = -1;
    int firstPoint = -1;
    int lastPoint = -1;
    PolyGraph *nextGraph = nullptr;
    int nextEdge = -1;
    int currentPoint = -1;
    int lastHandled = -1;
};

// Windings of the two sides of an edge; the face walk of the rebuild reuses
// the record for its own bookkeeping.
struct WindingRecord {
    int visited = 0;
    int lastChild = -1;
    int parent = -1;
    int negativeWinding = 0;
    int positiveWinding = 0;
    int visitNumber = 0;
};

// Ties an edge to the source command it came from: the command (piece) of
// source path pathId, and the parameters of the edge's ends on it.  The
// parameters of a piece of a flattened edge are placed along the edge's
// chord, where the curve's own parameter may run faster or slower; the
// range of the whole flattened edge, which holds the true parameter of
// every point of the piece, lets the rebuild find where each end really
// lies on the curve.
struct BackData {
    int pathId = -1;
    int piece = -1;
    float tStart = 0.0f;
    float tEnd = 0.0f;
    float rangeStart = 0.0f;
    float rangeEnd = 1.0f;
};

class PolyGraph
{
public:
    // An edge at a point with the direction in which it leaves the point,
    // for the angular order.
    struct IncidentRecord {
        int edge;
        bool isStart;
        double dx;
        double dy;
        int sector;
    };
    static constexpr std::uint32_t kPointsAdded = 0x1;
    static constexpr std::uint32_t kEdgesUnsorted = 0x2;
    static constexpr std::uint32_t kHasPointData = 0x4;
    static constexpr std::uint32_t kHasEdgeData = 0x8;
    static constexpr std::uint32_t kHasSweepEdgeData = 0x10;
    static constexpr std::uint32_t kHasWindingData = 0x20;
    static constexpr std::uint32_t kHasSweepStructures = 0x40;
    static constexpr std::uint32_t kHasBackData = 0x200;

    // Bound on the crossings one sweep may find before it gives up with
    // engine::Status::TooComplex; also bounds the edges a sweep may produce.
    static constexpr std::int64_t kDefaultCrossingLimit = std::int64_t(1) << 22;

    PolyGraph();
    ~PolyGraph();
    PolyGraph(const PolyGraph &) = delete;
    PolyGraph &operator=(const PolyGraph &) = delete;

    void releaseStorage();
    void reset(int n);

    int pointCount() const { return int(mPoints.size()); }
    int edgeCount() const { return int(mEdges.size()); }
    const GraphPoint &point(int i) const { return mPoints[std::size_t(i)]; }
    const GraphEdge &edge(int e) const { return mEdges[std::size_t(e)]; }
    bool normalized() const { return mNormalized != 0; }

    int addPoint(float x, float y)
    {
        // Filling a graph adds points by the thousand into room reserved
        // beforehand: that case costs no call.
        if (mPoints.size() < mPoints.capacity() && !hasFlag(kHasPointData)) {
            GraphPoint p;
            p.x = x;
            p.y = y;
            mPoints.push_back(p);
            mKnownOnGrid = false;
            mFlags |= kPointsAdded;
            return pointCount() - 1;
        }
        return addPointGrowing(x, y);
    }
    int addEdge(int start, int end);
    // Room for n edges in the edge arrays and every per-edge array the graph
    // keeps, so that adding that many edges moves none of them; false when
    // the memory is not there.
    bool reserveEdges(std::size_t n);
    void removeEdge(int e);
    void connectStart(int point, int e);
    void connectEnd(int point, int e);
    void disconnectStart(int e);
    void disconnectEnd(int e);
    void reverseEdge(int e);
    void swapEdges(int a, int b);
    void swapPoints(int a, int b);
    void sortEdges();
    bool isEulerian(bool directed) const;

    void makePointData(bool on);
    void makeEdgeData(bool on);
    void makeSweepEdgeData(bool on);
    void makeWindingData(bool on);
    void makeBackData(bool on);
    void makeSweepWorkData(bool on);
    void dropSweepWorkData();
    bool hasFlag(std::uint32_t bits) const { return (mFlags & bits) == bits; }
    int setFlag(std::uint32_t bits, bool on);
    void markNormalized() { mNormalized = 1; }
    void copyFrom(const PolyGraph *source);

    SweepEdgeRecord &sweepEdge(int e) { return mSweepEdgeData[std::size_t(e)]; }
    WindingRecord &winding(int e) { return mWindingData[std::size_t(e)]; }
    BackData &backData(int e) { return mBackData[std::size_t(e)]; }
    const BackData &backData(int e) const { return mBackData[std::size_t(e)]; }
    const WindingRecord &winding(int e) const { return mWindingData[std::size_t(e)]; }

    // The sweep (PolyGraph+Sweep.cpp); called on the destination.
    engine::Status normalize(PolyGraph &source, engine::FillRule fillRule);
    engine::Status boolean(PolyGraph *a, PolyGraph *b, engine::Operation operation);
    // The boolean of two unnormalised sources in one sweep, each operand's
    // winding read under its own fill rule: the same filled set as
    // normalising both and combining the results, without the two
    // intermediate graphs.
    engine::Status booleanOfSources(PolyGraph &a, engine::FillRule ruleA, PolyGraph &b,
                                    engine::FillRule ruleB, engine::Operation operation);
    engine::Status reorientCopy(PolyGraph &source);
    int windingAt(float x, float y) const;
    void setCrossingLimit(std::int64_t limit) { mCrossingLimit = limit > 0 ? limit : 1; }
    std::int64_t crossingLimit() const { return mCrossingLimit; }
    void dumpCrossings() const;

    // Stroking (PolyGraph+Stroke.cpp).  Each piece of a stroke is added as
    // a closed loop of its own, all turning the same way, so that the
    // non-zero normalisation of the graph merges them into the stroked area.
    // A join at `corner` between the incoming and outgoing unit directions,
    // on the outer side of the turn, for the half width: a bevel triangle,
    // a miter (cut square to the bisector at the distance `miterLimit` from
    // the corner when longer) or a round wedge; nothing going straight on,
    // the round cap for a round join that turns right round.
    void addStrokeJoin(float halfWidth, engine::Join join, EnginePoint corner, EnginePoint in,
                       EnginePoint out, float miterLimit);
    // The cap beyond `end`, facing the unit direction `outward`: nothing for
    // butt, a square, a half round or a point.
    void addStrokeCap(float halfWidth, engine::Cap cap, EnginePoint end, EnginePoint outward);
    // Edges from point `from` to point `to` along the quadratic from `start`
    // (the point of `from`) to `end` with control `control`, halved while the
    // quadratic's triangle is larger than `flatness` and `depth` allows.
    void addQuadraticArc(int from, int to, EnginePoint control, EnginePoint start, EnginePoint end,
                         float flatness, int depth);
    // The band of a straight piece from a (half width ha) to b (hb).
    void addStrokeBand(EnginePoint a, float ha, EnginePoint b, float hb);
    // Fills this graph with the offset of a normalised source graph's edges
    // by `distance` (positive: away from the filled side), the corners by
    // the join; not normalised.  engine::Status::BadOperands for a source that is
    // not normalised or too small; a copy for a distance of 0.
    engine::Status offsetGraph(const PolyGraph &source, float distance, engine::Join join, float miterLimit);

    // Back to commands (PolyGraph+Commands.cpp).
    void toCommandPath(CommandPath &destination, int n, const CommandPath *const *sources);
    void toCommandPathPlain(CommandPath &destination);
    void sortPoints();
    void sortPointsRounded();
    void sortPointsWithData(int first, int last);

private:
    friend class GridSweep;

    bool validPoint(int i) const { return i >= 0 && i < pointCount(); }
    bool validEdge(int e) const { return e >= 0 && e < edgeCount(); }
    int &nextAt(int e, int point)
    {
        GraphEdge &edge = mEdges[std::size_t(e)];
        return linkAt(edge.nextAtStart, edge.start != point);
    }
    int &prevAt(int e, int point)
    {
        GraphEdge &edge = mEdges[std::size_t(e)];
        return linkAt(edge.prevAtStart, edge.start != point);
    }
    int addPointGrowing(float x, float y);
    bool growEdgeArrays(std::size_t n);
    // Where the angular order takes edge directions from.
    // OnGrid: the stored directions, known to be exact differences of
    // points on the grid (pointsOnGrid()).
    enum class DirectionSource { Stored, OnGrid, WorkRecords, SnappedPoints };
    // An edge at a point, and whether it leaves the point.
    struct Incident {
        int edge;
        bool out;
    };
    // Writes the point's list in angular order; with `listed`, appends the
    // list as written there too.
    void sortIncidence(int point, DirectionSource source, std::vector<IncidentRecord> &records,
                       std::vector<Incident> *listed = nullptr);
    // The fast case of sortIncidence: a point of four edges on the grid;
    // false, changing nothing, for any other.  Most points sorted for a
    // result's commands are such points: a call each would cost half as
    // much again.
    [[gnu::always_inline]] inline bool sortFourOnGrid(int point, std::vector<Incident> *listed);
    // The same order without relinking: the point's edges round it and
    // whether each leaves it (1) or comes in (0).
    [[gnu::always_inline]] inline bool orderFourOnGrid(int point, int (&edge)[4], int (&start)[4]);
    // With passThrough false, points with one edge in and one out keep
    // their order (any order of two edges is the same cycle) and the graph
    // stays marked unsorted.
    void sortEdgesBy(DirectionSource source, bool passThrough = true);
    // Every point on the 1/32 grid and every stored direction the exact
    // difference of its end points.
    bool pointsOnGrid() const;
    void applyPointOrder(const std::vector<int> &order);
    // Per edge of a rebuild's walk, the edge after it in its contour
    // (-1 after the last); written before it is read, so never cleared.
    using EdgeLinks = std::vector<int, engine::UninitialisedAllocator<int>>;
    // A source path of a rebuild, with its commands at hand.
    struct SourcePath {
        const CommandPath *path;
        const PathCommand *commands;
        int count;
    };
    int emitContour(CommandPath &destination, const std::vector<SourcePath> &sources, int firstEdge,
                    const EdgeLinks &next);
    int rebuildLine(int e, CommandPath &destination, const EdgeLinks &next);
    int rebuildCubic(int e, CommandPath &destination, const CommandPath &source, const EdgeLinks &next);
    int rebuildArc(int e, CommandPath &destination, const CommandPath &source, const EdgeLinks &next);
    int rebuildBezierRun(int e, CommandPath &destination, const CommandPath &source, const EdgeLinks &next);
    void rebuildQuadraticSpan(float ax, float ay, float bx, float by, CommandPath &destination, int bezier,
                              int count, const CommandPath &source, int span, float t0, float t1);
    [[gnu::always_inline]] inline int extendRun(int e, const EdgeLinks &next, int &end, float &tEnd,
                                                int &lastEdge) const;
    // Appends a lineto to the destination as lineTo would; most of a
    // rebuilt result is linetos, appended here without lineTo's calls.
    static void appendLine(CommandPath &destination, float x, float y);
    // The same for a contour's moveto, its junction marks and its close: a
    // result of many small contours pays for these calls on each.
    static void appendContourStart(CommandPath &destination, float x, float y);
    static void appendJunction(CommandPath &destination);
    static void appendContourEnd(CommandPath &destination);

    std::vector<GraphPoint> mPoints;
    std::vector<GraphEdge> mEdges;
    int mNormalized = 1;
    std::uint32_t mFlags = 0;
    // Set by a sweep that left every point on the grid (and small enough
    // for exact differences); anything that adds a point or an edge clears
    // it, so that pointsOnGrid() need not look at every point again.
    bool mKnownOnGrid = false;
    std::vector<PointWorkRecord> mPointData;
    std::vector<EdgeWorkRecord> mEdgeData;
    std::vector<SweepEdgeRecord> mSweepEdgeData;
    std::vector<WindingRecord> mWindingData;
    std::vector<BackData> mBackData;
    std::int64_t mCrossingLimit = kDefaultCrossingLimit;
};

inline bool PolyGraph::orderFourOnGrid(int point, int (&edge)[4], int (&start)[4])
{
    const GraphPoint &p = mPoints[std::size_t(point)];
    int listed[4];
    int e = p.firstEdge;
    for (int k = 0; k < 4; ++k) {
        if (e < 0)
            return false;
        listed[k] = e;
        e = nextAt(e, point);
    }
    if (e >= 0)
        return false;
    std::int64_t dx[4], dy[4];
    int half[4], isStart[4];
    bool zero = false;
    for (int k = 0; k < 4; ++k) {
        const GraphEdge &g = mEdges[std::size_t(listed[k])];
        isStart[k] = int(g.start == point);
        // Which end the point is is a coin toss: the sign is a product.
        const int sign = 2 * isStart[k] - 1;
        dx[k] = std::int64_t(g.dx * float(engine::kGridScale)) * sign;
        dy[k] = std::int64_t(g.dy * float(engine::kGridScale)) * sign;
        zero |= (dx[k] | dy[k]) == 0;
        // Half 0 turns from -y (included) towards +x up to +y.
        half[k] = int(!((dx[k] > 0) | ((dx[k] == 0) & (dy[k] < 0))));
    }
    if (zero)
        return false;
    int at[4] = {0, 1, 2, 3};
    // Inlined too: as a call each, the five exchanges cost more than the
    // sort saves.
    auto exchange = [&](int i, int j) __attribute__((always_inline)) {
        const int x = at[i], y = at[j];
        const bool yFirst = (half[y] < half[x]) | ((half[y] == half[x]) & (dx[y] * dy[x] - dy[y] * dx[x] > 0));
        const int swap = (x ^ y) & -int(yFirst);
        at[i] = x ^ swap;
        at[j] = y ^ swap;
    };
    exchange(0, 1), exchange(2, 3), exchange(0, 2), exchange(1, 3), exchange(1, 2);
    for (int k = 0; k < 4; ++k) {
        edge[k] = listed[at[k]];
        start[k] = isStart[at[k]];
    }
    return true;
}

} // namespace scrivane
