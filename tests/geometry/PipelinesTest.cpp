// The pipelines the program calls: booleans of several paths, uncrossing,
// and how faithfully curves come back from a result.

#include "EngineTestSupport.h"
#include "GraphInvariants.h"

#include "geometry/CommandPath.h"
#include "geometry/EngineCodes.h"
#include "geometry/PathPipelines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace scrivane {
namespace {

using test::areaOf;
using test::pathOf;
using test::rect;

// Counts the commands of the given type; each comparison adds 1 when it holds and 0 otherwise.
int countOf(const CommandPath &p, int type)
{
    int n = 0;
    for (const PathCommand &c : p.commands())
        n += c.type() == type;
    return n;
}

// Takes the paths by value so the pointers it collects point into this local copy, which lives
// until the call returns. The pointers keep the operands' order, which matters for the difference
// cases below.
engine::Status booleanOf(std::vector<CommandPath> paths, engine::Operation op, CommandPath &result)
{
    std::vector<const CommandPath *> pointers;
    for (const CommandPath &p : paths)
        pointers.push_back(&p);
    return booleanOfCommandPaths(pointers, op, result);
}

TEST(Pipelines, BooleansOfSeveralPathsTakeThemInOrder)
{
    // Three squares in a row, each overlapping the next by 2.
    const std::vector<CommandPath> squares = {pathOf({rect(0, 0, 10, 10)}), pathOf({rect(8, 0, 18, 10)}),
                                              pathOf({rect(16, 0, 26, 10)})};
    // Each case picks operands from the three squares by index, in the order given. The squares
    // cover 300 minus two overlaps of 2 by 10, so the union is 260. The first and last squares do
    // not meet, so all three have no common area. Difference takes 20 from an end square and 40
    // from the middle one. Exclusive or drops both overlaps, since each is covered twice.
    const struct {
        const char *name;
        engine::Operation op;
        std::vector<int> order;
        double area;
    } cases[] = {
        {"union", engine::Operation::Union, {0, 1, 2}, 260},
        {"cut is the union", engine::Operation::Cut, {2, 0, 1}, 260},
        {"intersection of all three", engine::Operation::Intersection, {0, 1, 2}, 0},
        {"intersection of two", engine::Operation::Intersection, {0, 1}, 20},
        {"first minus the rest", engine::Operation::Difference, {0, 1, 2}, 80},
        {"middle minus the rest", engine::Operation::Difference, {1, 0, 2}, 60},
        {"last minus the rest", engine::Operation::Difference, {2, 1, 0}, 80},
        {"exclusive or", engine::Operation::ExclusiveOr, {0, 1, 2}, 260 - 40},
    };
    for (const auto &c : cases) {
        std::vector<CommandPath> operands;
        // Copies the operands in the listed order, so the first listed square is the one the
        // others are taken from.
        for (int i : c.order)
            operands.push_back(squares[std::size_t(i)]);
        CommandPath result;
        ASSERT_EQ(booleanOf(operands, c.op, result), engine::Status::Ok) << c.name;
        EXPECT_NEAR(areaOf(result), c.area, 1e-3) << c.name;
        // An empty answer must come back as at most one command, not as a leftover contour with no
        // area.
        if (c.area == 0) {
            EXPECT_LT(result.commandCount(), 2) << c.name;
        }
    }
}

TEST(Pipelines, EmptyOperandsFollowTheSetIdentities)
{
    // `nothing` has no commands and `flat` is one open line enclosing no area; both must act as
    // the empty set next to the 100-unit square.
    CommandPath a = pathOf({rect(0, 0, 10, 10)}), nothing, flat;
    flat.moveTo(2, 2);
    flat.lineTo(8, 8);
    for (const CommandPath *empty : {&nothing, &flat}) {
        const struct {
            engine::Operation op;
            double area;
        } cases[] = {{engine::Operation::Union, 100},
                     {engine::Operation::Difference, 100},
                     {engine::Operation::Intersection, 0},
                     {engine::Operation::ExclusiveOr, 100}};
        for (const auto &c : cases) {
            CommandPath result;
            ASSERT_EQ(booleanOf({a, *empty}, c.op, result), engine::Status::Ok) << c.op;
            EXPECT_NEAR(areaOf(result), c.area, 1e-3) << c.op;
        }
    }
}

TEST(Pipelines, RefusalsAreReportedWithAnEmptyResult)
{
    CommandPath a = pathOf({rect(0, 0, 10, 10)}), far = pathOf({rect(0, 0, 1e7f, 10)}), result;
    // Seeds the result with a command, so the check below shows that a refusal empties it rather
    // than leaving it as it was.
    result.moveTo(1, 1);
    EXPECT_EQ(booleanOf({a, far}, engine::Operation::Union, result), engine::Status::BadOperands);
    EXPECT_EQ(result.commandCount(), 0);
    // A single operand is refused as well.
    EXPECT_EQ(booleanOf({a}, engine::Operation::Union, result), engine::Status::BadOperands);
    // An operation value cast from a bare integer must be refused with the same status.
    EXPECT_EQ(booleanOf({a, a}, static_cast<engine::Operation>(7), result), engine::Status::BadOperands);
    // Uncrossing refuses the over-wide rectangle too and also leaves the result empty.
    EXPECT_EQ(uncrossedCommandPath(far, engine::FillRule::NonZero, result), engine::Status::BadOperands);
    EXPECT_EQ(result.commandCount(), 0);
}

TEST(Pipelines, UncrossingAFigureEightGivesTwoLoops)
{
    // The edges from (0,0) to (10,10) and from (10,0) to (0,10) cross at (5,5). This leaves two
    // triangles, each with base 10 and height 5, so each has area 25, 50 in all. Each lobe winds
    // once, so both fill rules fill both lobes.
    CommandPath eight;
    eight.moveTo(0, 0);
    eight.lineTo(10, 10);
    eight.lineTo(10, 0);
    eight.lineTo(0, 10);
    eight.close();
    for (engine::FillRule rule : {engine::FillRule::EvenOdd, engine::FillRule::NonZero}) {
        CommandPath result;
        ASSERT_EQ(uncrossedCommandPath(eight, rule, result), engine::Status::Ok);
        EXPECT_EQ(countOf(result, kPathMoveTo), 2) << rule;
        EXPECT_EQ(countOf(result, kPathClose), 2) << rule;
        EXPECT_NEAR(areaOf(result), 50, 1e-3) << rule;
    }
}

TEST(Pipelines, UntouchedCurvesComeBackWhole)
{
    CommandPath circle;
    // The radius 40 times the usual quarter-circle handle ratio, times 3, because cubicTo takes
    // tangents three times the handle length, as addCubicContour shows.
    const float k = 40 * 0.5523f * 3;
    circle.moveTo(40, 0);
    circle.cubicTo(0, 40, 0, k, -k, 0);
    circle.cubicTo(-40, 0, -k, 0, 0, -k);
    circle.cubicTo(0, -40, 0, -k, k, 0);
    circle.cubicTo(40, 0, k, 0, 0, k);
    circle.close();
    // The square lies well outside the circle of radius 40, so the union cuts no curve and all
    // four cubics should come back as they were.
    CommandPath far = pathOf({rect(100, 100, 110, 110)}), result;
    ASSERT_EQ(booleanOf({circle, far}, engine::Operation::Union, result), engine::Status::Ok);
    EXPECT_EQ(countOf(result, kPathCubicTo), 4);
}

// Every rebuilt cubic must lie within the flattening's distance (a quarter
// point at tolerance 1) of its own source curve, plus the grid: of the
// source command it follows best along its whole length.
double worstRebuiltDistance(const CommandPath &result, const std::vector<const CommandPath *> &sources)
{
    // Flattens each source cubic on its own at a very fine tolerance, so every rebuilt piece can
    // be compared with each source curve separately.
    std::vector<std::vector<test::Contour>> commands;
    for (const CommandPath *s : sources) {
        // Starts at 1 because a cubic takes its start point from the command before it.
        for (int i = 1; i < s->commandCount(); ++i) {
            const PathCommand &c = s->command(i);
            if (c.type() != kPathCubicTo)
                continue;
            CommandPath one;
            EnginePoint start;
            s->previousPoint(i - 1, start.x, start.y);
            one.moveTo(start.x, start.y);
            one.cubicTo(c.x, c.y, c.startTangentX, c.startTangentY, c.endTangentX, c.endTangentY);
            commands.push_back(test::polylinesOf(one, 0.0005f));
        }
    }
    double worst = 0;
    EnginePoint current, subpathStart;
    for (int i = 0; i < result.commandCount(); ++i) {
        const PathCommand &c = result.command(i);
        if (c.type() == kPathCubicTo) {
            // If the sources hold no cubic at all, a rebuilt cubic scores 1e30 and fails any
            // bound.
            double best = 1e30;
            for (const auto &curve : commands) {
                double far = 0;
                // Samples 17 points at parameters 0, 1/16, up to 1. `far` is the worst of them
                // against one source, and `best` keeps the source with the smallest worst case.
                for (int k = 0; k <= 16; ++k) {
                    const EnginePoint q = tangentOnCubicAt(float(k) / 16, current, c.point(), c.startTangent(),
                                                           c.endTangent(), false)
                                              .point;
                    far = std::max(far, test::distanceToPolylines(curve, q.x, q.y));
                }
                best = std::min(best, far);
            }
            worst = std::max(worst, best);
        }
        // Tracks the pen: a move starts a subpath, a close returns the pen to that start, and a
        // forced point does not move it.
        if (c.type() == kPathMoveTo)
            subpathStart = c.point();
        if (c.type() != kPathForcedPoint)
            current = c.type() == kPathClose ? subpathStart : c.point();
    }
    return worst;
}

// A closed contour of one cubic given by its control points.
void addCubicContour(CommandPath &path, EnginePoint p0, EnginePoint c1, EnginePoint c2, EnginePoint p1)
{
    path.moveTo(p0.x, p0.y);
    // Turns Bezier handles into tangents: the start tangent is 3 × (c1 − p0) and the end tangent
    // is 3 × (p1 − c2). For example, p0 (0,0) with c1 (1,0) gives a start tangent of (3,0).
    path.cubicTo(p1.x, p1.y, 3 * (c1.x - p0.x), 3 * (c1.y - p0.y), 3 * (p1.x - c2.x), 3 * (p1.y - c2.y));
    path.close();
}

// Two operands, each read with its own fill rule.
struct RebuiltCase {
    const char *name;
    CommandPath a;
    engine::FillRule ruleA;
    CommandPath b;
    engine::FillRule ruleB;
};

// Results found from outside: a rebuilt piece strayed from its source.
TEST(Pipelines, RebuiltCurvesStayOnTheirSourcesForTheReproducers)
{
    std::vector<RebuiltCase> cases;
    {
        // The reference from emplace_back is used only inside this block, since a later
        // emplace_back may grow the vector and move its elements.
        RebuiltCase &c = cases.emplace_back(
            RebuiltCase{"two crossing loops", {}, engine::FillRule::NonZero, {}, engine::FillRule::EvenOdd});
        addCubicContour(c.a, {13.653f, 30.7457f}, {47.3521f, 93.6275f}, {270.265f, 229.443f},
                        {-53.4179f, 68.6235f});
        addCubicContour(c.b, {29.9104f, 2.85846f}, {11.2813f, 83.4172f}, {-18.1958f, 296.282f},
                        {264.5f, 157.024f});
    }
    {
        // A sharp turn between two points of the flattening: the piece with
        // the curve's own tangents swung 0.72 wide of it.
        RebuiltCase &c = cases.emplace_back(RebuiltCase{
            "sharp turn of one operand", {}, engine::FillRule::EvenOdd, {}, engine::FillRule::NonZero});
        c.b.moveTo(1.73022f, 67.7986f);
        c.b.cubicTo(80, 40, 34.1256f, 285.08f, -266.509f, -31.4621f);
        c.b.close();
        c.b.moveTo(69.87f, 88.7323f);
        c.b.cubicTo(80, 80, -55.0298f, -261.377f, -106.019f, -299.95f);
        c.b.close();
    }
    for (const RebuiltCase &c : cases) {
        CommandPath fa = c.a, fb = c.b;
        // The operands are flattened at tolerance 1, the quarter-point flattening distance that
        // the bound below allows for.
        fa.convertToPolylineBack(1.0f);
        fb.convertToPolylineBack(1.0f);
        PolyGraph ga, gb, out;
        fa.fill(&ga, 0, false, true, false);
        fb.fill(&gb, 1, false, true, false);
        ASSERT_EQ(out.booleanOfSources(ga, c.ruleA, gb, c.ruleB, engine::Operation::Union),
                  engine::Status::Ok)
            << c.name;
        const CommandPath *sources[] = {&fa, &fb};
        CommandPath result;
        // The flattened copies are passed in the same order as the fills above: fa first, then fb.
        out.toCommandPath(result, 2, sources);
        EXPECT_GT(countOf(result, kPathCubicTo), 0) << c.name;
        // Measured against the unflattened curves, so the allowance covers both the flattening and
        // the grid.
        EXPECT_LE(worstRebuiltDistance(result, {&c.a, &c.b}), 0.25 + 1.0 / 32) << c.name;
    }
}

TEST(Pipelines, RebuiltCurvesStayOnTheirSources)
{
    // A fixed seed makes every round draw the same paths on each run.
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> coord(-60.0f, 300.0f);
    for (int round = 0; round < 120; ++round) {
        std::vector<CommandPath> operands(2);
        for (CommandPath &p : operands) {
            // Each operand gets one to three cubics.
            const int pieces = 1 + int(rng() % 3);
            // One draw a declaration, left to right: a call's arguments are
            // evaluated in the order each compiler chooses.
            const float x0 = coord(rng), y0 = coord(rng);
            p.moveTo(x0, y0);
            for (int k = 0; k < pieces; ++k) {
                const float x = coord(rng), y = coord(rng);
                // Tangent components fall between 3 × (−160) and 3 × 200, that is from −480 to
                // 600, so sharp loops and cusps turn up.
                const float startX = 3 * (coord(rng) - 100), startY = 3 * (coord(rng) - 100);
                const float endX = 3 * (coord(rng) - 100), endY = 3 * (coord(rng) - 100);
                p.cubicTo(x, y, startX, startY, endX, endY);
            }
            p.close();
        }
        const engine::Operation op = test::kDistinctOperations[rng() % 4];
        CommandPath result;
        // Every random pair must be accepted before its rebuilt curves are checked.
        ASSERT_EQ(booleanOf(operands, op, result), engine::Status::Ok) << round;
        EXPECT_LE(worstRebuiltDistance(result, {&operands[0], &operands[1]}), 0.25 + 1.0 / 32)
            << "round " << round << " op " << op;
    }
}

} // namespace
} // namespace scrivane
