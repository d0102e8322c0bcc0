/*
 * Tests PolyGraph::normalize, which turns a source graph filled from contours into a graph of
 * non-overlapping edges under a fill rule, with problems reported through engine::Status.
 * normalizeContours fills a fresh source for each call, so every test starts from plain contours.
 * checkNormalizedGraph must return an empty string for a valid result, and filledArea measures
 * what the rule kept. The cases are orientation, open and self-referencing sources, coincident and
 * crossing contours, grid rounding, points close to edges, bad coordinates and the crossing limit.
 */
#include "EngineTestSupport.h"
#include "GraphInvariants.h"

#include "geometry/EngineCodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace scrivane {
namespace {

using test::Contour;
using test::fillGraph;
using test::rect;

// The source is local to each call, while out is rewritten each time; the coincident-squares test
// reuses one out across two rules on this basis.
engine::Status normalizeContours(PolyGraph &out, const std::vector<Contour> &contours, engine::FillRule rule)
{
    PolyGraph source;
    fillGraph(source, contours);
    return out.normalize(source, rule);
}

TEST(Normalize, SimpleSquareKeepsFourEdgesFilledOnTheRight)
{
    for (bool clockwise : {false, true}) {
        Contour c = rect(0, 0, 10, 10);
        // Reversing the corner order flips the winding; both orientations must give the same four
        // edges and an area of 100.
        if (clockwise)
            std::reverse(c.begin(), c.end());
        PolyGraph out;
        ASSERT_EQ(normalizeContours(out, {c}, engine::FillRule::NonZero), engine::Status::Ok);
        EXPECT_EQ(out.edgeCount(), 4);
        EXPECT_TRUE(out.normalized());
        EXPECT_EQ(test::checkNormalizedGraph(out), "");
        EXPECT_DOUBLE_EQ(test::filledArea(out), 100.0);
    }
}

TEST(Normalize, SmallOrOpenSourcesFollowTheResultCodes)
{
    PolyGraph out, source;
    source.addPoint(0, 0);
    source.addPoint(1, 0);
    source.addEdge(0, 1);
    // One open edge is accepted and yields an empty result, while two connected open edges are
    // refused. In both cases out ends up without edges.
    EXPECT_EQ(out.normalize(source, engine::FillRule::NonZero), engine::Status::Ok) << "a single open edge";
    EXPECT_EQ(out.edgeCount(), 0);
    source.addPoint(2, 1);
    source.addEdge(1, 2);
    EXPECT_EQ(out.normalize(source, engine::FillRule::NonZero), engine::Status::BadOperands)
        << "an open polyline";
    EXPECT_EQ(out.edgeCount(), 0);
    // Passing the destination as its own source is refused.
    EXPECT_EQ(out.normalize(out, engine::FillRule::NonZero), engine::Status::BadOperands)
        << "itself as source";
}

TEST(Normalize, CoincidentSquaresMergeOrVanishByRule)
{
    PolyGraph out;
    ASSERT_EQ(normalizeContours(out, {rect(0, 0, 4, 4), rect(0, 0, 4, 4)}, engine::FillRule::NonZero),
              engine::Status::Ok);
    // Under non-zero the two squares wind twice and are kept, and the coincident copies merge into
    // one set of four edges.
    EXPECT_EQ(out.edgeCount(), 4);
    EXPECT_EQ(test::checkNormalizedGraph(out), "");
    ASSERT_EQ(normalizeContours(out, {rect(0, 0, 4, 4), rect(0, 0, 4, 4)}, engine::FillRule::EvenOdd),
              engine::Status::Ok);
    // Under even-odd a winding of 2 is outside, so nothing is left.
    EXPECT_EQ(out.edgeCount(), 0);
}

TEST(Normalize, FigureEightKeepsBothLobesWithADegreeFourCrossing)
{
    // The diagonals cross at (5, 5), leaving two triangles of base 10 and height 5: 25 each, 50 in
    // all. Each lobe winds once, so both rules agree.
    const Contour eight = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    for (engine::FillRule rule : {engine::FillRule::EvenOdd, engine::FillRule::NonZero}) {
        PolyGraph out;
        ASSERT_EQ(normalizeContours(out, {eight}, rule), engine::Status::Ok);
        EXPECT_EQ(test::checkNormalizedGraph(out), "");
        // Six edges: the two vertical sides and the four half diagonals. Their shared crossing is
        // the only point with four edges.
        EXPECT_EQ(out.edgeCount(), 6);
        EXPECT_DOUBLE_EQ(test::filledArea(out), 50.0);
        int degreeFour = 0;
        for (int i = 0; i < out.pointCount(); ++i)
            degreeFour += out.point(i).inDegree + out.point(i).outDegree == 4 ? 1 : 0;
        EXPECT_EQ(degreeFour, 1);
    }
}

TEST(Normalize, RoundsToTheGrid)
{
    PolyGraph out;
    ASSERT_EQ(normalizeContours(out, {{{0.01f, 0.02f}, {10, 0}, {10, 10}}}, engine::FillRule::NonZero),
              engine::Status::Ok);
    bool sawOrigin = false;
    for (int i = 0; i < out.pointCount(); ++i)
        sawOrigin = sawOrigin || (out.point(i).x == 0.0f && out.point(i).y == 0.03125f);
    EXPECT_TRUE(sawOrigin);
}

TEST(Normalize, APointNearAnEdgeSplitsIt)
{
    // The tip of the small triangle lies within half a grid step of the
    // square's bottom side.
    PolyGraph out;
    // The tip's 0.01 is 0.32 grid steps, so it rounds onto y = 0. The bottom side must then be
    // split at x = 5 for the invariants to hold.
    ASSERT_EQ(normalizeContours(out, {rect(0, 0, 10, 10), {{5, 0.01f}, {6, -3}, {4, -3}}},
                                engine::FillRule::NonZero),
              engine::Status::Ok);
    EXPECT_EQ(test::checkNormalizedGraph(out), "");
}

TEST(Normalize, RefusesCoordinatesThatAreNotFiniteOrTooLarge)
{
    // Infinity, NaN and the large finite 1e7 are all refused, and the result is left empty.
    for (float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1e7f}) {
        PolyGraph out;
        EXPECT_EQ(normalizeContours(out, {{{0, 0}, {bad, 0}, {1, 1}}}, engine::FillRule::NonZero),
                  engine::Status::BadOperands);
        EXPECT_EQ(out.edgeCount(), 0);
    }
}

TEST(Normalize, StopsCleanlyBeyondTheCrossingBound)
{
    // A comb of many crossing strokes.
    std::vector<Contour> contours;
    // Every vertical bar crosses every horizontal one, so the crossings far exceed a limit of 50.
    for (int i = 0; i < 20; ++i) {
        contours.push_back(rect(float(i), 0, float(i) + 0.5f, 30));
        contours.push_back(rect(0, float(i), 30, float(i) + 0.5f));
    }
    PolyGraph source, out;
    fillGraph(source, contours);
    // The limit is set on the destination and stays set until changed, so it is restored to the
    // default before the second run.
    out.setCrossingLimit(50);
    EXPECT_EQ(out.normalize(source, engine::FillRule::NonZero), engine::Status::TooComplex);
    // On TooComplex the destination holds no partial result.
    EXPECT_EQ(out.edgeCount(), 0);
    out.setCrossingLimit(PolyGraph::kDefaultCrossingLimit);
    EXPECT_EQ(out.normalize(source, engine::FillRule::NonZero), engine::Status::Ok);
    EXPECT_EQ(test::checkNormalizedGraph(out), "");
}

} // namespace
} // namespace scrivane
