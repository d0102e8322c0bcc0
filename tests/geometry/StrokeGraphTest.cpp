// Stroking a polyline into a graph and offsetting a graph: the areas of the
// stroke after the non-zero normalisation, with caps, joins, dashes and
// widths that change along the line.

#include "EngineTestSupport.h"
#include "GraphInvariants.h"

#include "geometry/CommandPath.h"
#include "geometry/EngineCodes.h"
#include "geometry/PolyGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace scrivane {
namespace {

// Each test strokes a polyline into a PolyGraph, merges the result by the non-zero rule and
// compares the filled area with what the geometry predicts: caps add to each end, joins add or cut
// corners, dashes drop the gaps, and point weights change the width. polyline builds the path.
// strokedArea runs stroking, normalisation, the invariant check and the area measurement in that
// order, because the area is only measured on a normalised graph. The offset test normalises
// twice: once for its source, which offsetGraph needs, and once for the offset result.
CommandPath polyline(const std::vector<std::pair<float, float>> &points, bool weighted = false,
                     const std::vector<float> &weights = {})
{
    CommandPath p;
    p.setWeighted(weighted);
    // The flag i == 0 starts the subpath at the first point only. An empty weights vector gives
    // every point weight 1; otherwise weights needs one entry per point.
    for (std::size_t i = 0; i < points.size(); ++i)
        p.addPointWeighted(points[i].first, points[i].second, weights.empty() ? 1.0f : weights[i], i == 0);
    return p;
}

// The stroked area: stroked into a graph, then merged by the non-zero rule.
double strokedArea(const CommandPath &p, bool closed, float halfWidth, engine::Join join, engine::Cap cap,
                   float limit, std::span<const CommandPath::DashEntry> dashes = {})
{
    PolyGraph raw, merged;
    // An empty dash span means no dash pattern, so the whole length is stroked.
    p.strokeDashed(raw, closed, halfWidth, join, cap, limit, dashes, false);
    // A stroke without edges has zero area and is returned as 0 without normalising.
    if (raw.edgeCount() == 0)
        return 0;
    // EXPECT rather than ASSERT, so a failure is reported and the helper still returns an area for
    // the caller's own check.
    EXPECT_EQ(merged.normalize(raw, engine::FillRule::NonZero), engine::Status::Ok);
    EXPECT_EQ(test::checkNormalizedGraph(merged), "");
    return test::filledArea(merged);
}

TEST(StrokeGraph, OnePointGivesNoEdges)
{
    PolyGraph graph;
    // Even a round cap, which could cover a disc, gives nothing for a single point.
    polyline({{1, 1}}).stroke(graph, false, 1, engine::Join::Miter, engine::Cap::Round, 10, false);
    EXPECT_EQ(graph.edgeCount(), 0);
}

TEST(StrokeGraph, CapsOfAStraightLine)
{
    const CommandPath line = polyline({{0, 0}, {100, 0}});
    // The butt stroke is the bare rectangle: 100 long by 2 × 10 wide, 2000.
    const double butt = strokedArea(line, false, 10, engine::Join::Miter, engine::Cap::Butt, 10);
    const double square = strokedArea(line, false, 10, engine::Join::Miter, engine::Cap::Square, 10);
    const double pointed = strokedArea(line, false, 10, engine::Join::Miter, engine::Cap::Pointed, 10);
    const double round = strokedArea(line, false, 10, engine::Join::Miter, engine::Cap::Round, 10);
    EXPECT_NEAR(butt, 2000, 0.5);
    // A square cap extends each end by the half width: 120 × 20 = 2400.
    EXPECT_NEAR(square, 2400, 0.5);
    // A pointed cap adds a triangle of base 20 and height 10 at each end: 2000 + 2 × 100 = 2200.
    EXPECT_NEAR(pointed, 2200, 0.5);
    // A round cap adds a half disc of radius 10 at each end, about 2000 + 314. That lies above the
    // pointed area and below the square one.
    EXPECT_GT(round, pointed + 50);
    EXPECT_LT(round, square);
}

TEST(StrokeGraph, JoinsOfAClosedSquare)
{
    const CommandPath square = polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // A miter-joined ring of half width 1 around the 10 by 10 square spans 12 by 12 outside and 8
    // by 8 inside, so its area is 80.
    const double ring = 12 * 12 - 8 * 8;
    EXPECT_NEAR(strokedArea(square, true, 1, engine::Join::Miter, engine::Cap::Butt, 10), ring, 0.01);
    // A bevel drops a right triangle with legs of 1 at each of the four corners: 4 × 0.5 = 2.
    EXPECT_NEAR(strokedArea(square, true, 1, engine::Join::Bevel, engine::Cap::Butt, 10), ring - 2, 0.01);
    // A limit shorter than the miter cuts its tip off square to the bisector.
    const double cut = strokedArea(square, true, 1, engine::Join::Miter, engine::Cap::Butt, 1.2f);
    // A square corner's miter is √2 ≈ 1.41 half widths long, more than the limit of 1.2. It is
    // cut, so the area lies strictly between the bevel and the full miter.
    EXPECT_GT(cut, ring - 2);
    EXPECT_LT(cut, ring);
    // Round joins are quadratic arcs, halved while they are coarser than the
    // flatness: a join of a wide stroke is rounded, of a thin one flat.
    const CommandPath large = polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const double round = strokedArea(large, true, 10, engine::Join::Round, engine::Cap::Butt, 10);
    // The miter ring is 8000. Rounding the four outer corners removes up to 4 × (100 − 25π) ≈ 86,
    // so 200 leaves room for the arcs' flattening.
    EXPECT_GT(round, 120 * 120 - 80 * 80 - 200);
    EXPECT_LT(round, 120 * 120 - 80 * 80);
    EXPECT_NEAR(strokedArea(square, true, 1, engine::Join::Round, engine::Cap::Butt, 10), ring - 2, 0.01);
}

TEST(StrokeGraph, RepeatedPointsMakeNoDegenerateJoins)
{
    const CommandPath clean = polyline({{0, 0}, {50, 0}, {50, 50}});
    // The extra points lie within 0.02 of the corner and the end, so every join kind must give the
    // same area as the clean path, within 0.5.
    const CommandPath repeated = polyline({{0, 0}, {50, 0}, {50.01f, 0.01f}, {50, 0.02f}, {50, 50}, {50, 50.005f}});
    for (engine::Join join : {engine::Join::Miter, engine::Join::Round, engine::Join::Bevel})
        EXPECT_NEAR(strokedArea(repeated, false, 4, join, engine::Cap::Butt, 10),
                    strokedArea(clean, false, 4, join, engine::Cap::Butt, 10), 0.5)
            << join;
}

TEST(StrokeGraph, Dashes)
{
    // The middle point is collinear, so the dashes run across a vertex without changing the area.
    const CommandPath line = polyline({{0, 0}, {40, 0}, {100, 0}});
    const CommandPath::DashEntry tens[] = {{false, 10}, {true, 10}};
    // The areas show that entries flagged false are drawn and entries flagged true are gaps. Half
    // of the 100 length is drawn, 50 × 2 = 100.
    EXPECT_NEAR(strokedArea(line, false, 1, engine::Join::Miter, engine::Cap::Butt, 10, tens), 100, 0.01);
    // Entries without length are passed over; a pattern without any length
    // strokes solid and never loops.
    const CommandPath::DashEntry withEmpty[] = {{false, 10}, {true, 0}, {true, -3}, {true, 30}};
    // With the empty entries dropped, the period is 10 drawn and 30 gap. Drawn spans are 0–10,
    // 40–50 and 80–90, 30 in all, so the area is 60.
    EXPECT_NEAR(strokedArea(line, false, 1, engine::Join::Miter, engine::Cap::Butt, 10, withEmpty), 60, 0.01);
    const CommandPath::DashEntry nothing[] = {{false, 0}, {true, 0}};
    // Both patterns here have no positive length, so the full length is stroked: 100 × 2 = 200.
    EXPECT_NEAR(strokedArea(line, false, 1, engine::Join::Miter, engine::Cap::Butt, 10, nothing), 200, 0.01);
    const CommandPath::DashEntry negative[] = {{false, -1}};
    EXPECT_NEAR(strokedArea(line, false, 1, engine::Join::Miter, engine::Cap::Butt, 10, negative), 200, 0.01);
}

TEST(StrokeGraph, WidthFollowsThePointWeights)
{
    const CommandPath widening = polyline({{0, 0}, {10, 0}}, true, {1, 2});
    // Weights 1 and 2 scale the half width 1, so the width grows from 2 to 4. The area is a
    // trapezoid: 10 × 3 = 30.
    EXPECT_NEAR(strokedArea(widening, false, 1, engine::Join::Miter, engine::Cap::Butt, 10), 30, 0.01);
}

TEST(StrokeGraph, OffsetGraph)
{
    PolyGraph raw, square;
    test::fillGraph(raw, {test::rect(0, 0, 10, 10)});
    // offsetGraph needs a normalised source, as the refusal below shows, so the square is
    // normalised first.
    ASSERT_EQ(square.normalize(raw, engine::FillRule::NonZero), engine::Status::Ok);
    auto offsetArea = [&](float distance, engine::Join join) {
        PolyGraph offset, merged;
        EXPECT_EQ(offset.offsetGraph(square, distance, join, 10), engine::Status::Ok);
        EXPECT_EQ(merged.normalize(offset, engine::FillRule::NonZero), engine::Status::Ok);
        return test::filledArea(merged);
    };
    // The mitered outset of 1 gives a 12 by 12 square, 144.
    EXPECT_NEAR(offsetArea(1, engine::Join::Miter), 144, 0.01);
    // The bevels leave the four sides' strips, 4 × 10, and four corner triangles of 0.5 each: 100
    // + 40 + 2 = 142.
    EXPECT_NEAR(offsetArea(1, engine::Join::Bevel), 142, 0.01);
    const double round = offsetArea(1, engine::Join::Round);
    EXPECT_GT(round, 142);
    // Exact quarter discs would give 140 + π. Flattened arcs lie inside them, so the area falls
    // between the bevel area and that bound.
    EXPECT_LT(round, 140 + std::numbers::pi + 0.01);
    // A negative distance insets the square to 8 by 8.
    EXPECT_NEAR(offsetArea(-1, engine::Join::Miter), 64, 0.01);
    // Distance 0 copies; an unnormalised source is refused.
    PolyGraph copy;
    EXPECT_EQ(copy.offsetGraph(square, 0, engine::Join::Miter, 10), engine::Status::Ok);
    EXPECT_EQ(copy.edgeCount(), square.edgeCount());
    PolyGraph refused;
    refused.addPoint(3, 3);
    // raw is the graph before normalisation, so it is refused. refused held one point and no
    // edges, and is left without edges.
    EXPECT_EQ(refused.offsetGraph(raw, 1, engine::Join::Miter, 10), engine::Status::BadOperands);
    EXPECT_EQ(refused.edgeCount(), 0);
}

} // namespace
} // namespace scrivane
