// The boolean of two unnormalised sources in one sweep against the
// step-by-step road (each operand normalised, then the boolean of the two
// normalised graphs): the same drawing wherever no crossing needs rounding,
// the same filled set up to rounding everywhere else, and the same answers
// for empty, open and unusable operands.

#include "EngineTestSupport.h"
#include "GraphInvariants.h"

#include "geometry/CommandPath.h"
#include "geometry/EngineCodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace scrivane {
namespace {

using test::Contour;
using test::fillGraph;
using test::rect;

// Holds the result and status of each road for one case. Both codes start at BadOperands, so a
// Roads that never went through bothRoads reads as a failure rather than as Ok.
struct Roads {
    PolyGraph fused, stepwise;
    engine::Status fusedCode = engine::Status::BadOperands, stepwiseCode = engine::Status::BadOperands;
};

// Builds the raw graphs from the contours and runs both roads on them: booleanOfSources straight
// on the raw graphs, then each graph normalised under its own rule and combined with boolean. The
// status codes of the two normalize calls are dropped, so stepwiseCode reports only the final
// boolean.
void bothRoads(Roads &r, const std::vector<Contour> &ca, engine::FillRule ruleA,
               const std::vector<Contour> &cb, engine::FillRule ruleB, engine::Operation op)
{
    PolyGraph a, b;
    fillGraph(a, ca);
    fillGraph(b, cb);
    // The one-sweep road runs first and gets a and b by reference. The step-by-step road then
    // normalises the same a and b, so the comparison holds only while booleanOfSources leaves its
    // sources as fillGraph built them.
    r.fusedCode = r.fused.booleanOfSources(a, ruleA, b, ruleB, op);
    PolyGraph na, nb;
    na.normalize(a, ruleA);
    nb.normalize(b, ruleB);
    r.stepwiseCode = r.stepwise.boolean(&na, &nb, op);
}

// Even-odd fills odd windings and non-zero fills every non-zero winding. A winding of 2 is outside
// under even-odd and inside under non-zero; -1 is inside under both, since -1 % 2 is -1.
bool insideBy(engine::FillRule rule, int winding)
{
    return rule == engine::FillRule::EvenOdd ? winding % 2 != 0 : winding != 0;
}

// Any operation other than the three named falls to the union branch, so every remaining member of
// kOperations is judged as a union here.
bool expectedInside(engine::Operation op, bool a, bool b)
{
    switch (op) {
    case engine::Operation::Intersection:
        return a && b;
    case engine::Operation::Difference:
        return a && !b;
    case engine::Operation::ExclusiveOr:
        return a != b;
    default: return a || b;
    }
}

// Takes the contour by value and reverses the copy: the same outline turned the other way, so
// every winding it adds changes sign.
Contour reversed(Contour c)
{
    std::reverse(c.begin(), c.end());
    return c;
}

// Closed lattice figures whose sides run along the axes or the diagonals:
// all their crossings lie on the grid, so neither road rounds anything.
Contour latticeFigure(std::mt19937 &rng)
{
    // Anchors run from 0 to 6 and sizes from 1 to 3, so a diamond reaches from -3 to 9 and a bow
    // tie up to 12.
    std::uniform_int_distribution<int> at(0, 6), size(1, 3), kind(0, 3);
    const float x = float(at(rng)), y = float(at(rng)), k = float(size(rng));
    Contour c;
    // Four kinds: an axis rectangle whose height is drawn apart from its width, a diamond with
    // diagonal sides, a right triangle, and a self-crossing bow tie.
    switch (kind(rng)) {
    case 0: c = rect(x, y, x + k, y + float(size(rng))); break;
    case 1: c = {{x, y - k}, {x + k, y}, {x, y + k}, {x - k, y}}; break;
    case 2: c = {{x, y}, {x + k, y}, {x, y + k}}; break;
    default:
        // A bow tie: its two halves turn opposite ways and cross in the middle.
        c = {{x, y}, {x + 2 * k, y + 2 * k}, {x + 2 * k, y}, {x, y + 2 * k}};
        break;
    }
    // Reversing half the figures gives windings of both signs, so overlaps can cancel to zero as
    // well as add up.
    if (rng() % 2)
        std::reverse(c.begin(), c.end());
    return c;
}

TEST(BooleanOfSources, LatticeFiguresDrawTheSameEdgesAsTheStepwiseRoad)
{
    std::mt19937 rng(2024);
    for (int round = 0; round < 150; ++round) {
        std::vector<Contour> ca, cb;
        // Each operand gets one to four figures, which may overlap inside one operand as well as
        // across the two.
        const int na = 1 + int(rng() % 4), nb = 1 + int(rng() % 4);
        for (int k = 0; k < na; ++k)
            ca.push_back(latticeFigure(rng));
        for (int k = 0; k < nb; ++k)
            cb.push_back(latticeFigure(rng));
        // Shared edges and coincident contours, the same way or reversed.
        if (round % 5 == 0)
            cb.push_back(ca[0]);
        if (round % 7 == 0)
            cb.push_back(reversed(ca[0]));
        // ruleA follows bit 0 of the round and ruleB bit 1, so every four rounds cover all four
        // rule pairs.
        const engine::FillRule ruleA = test::fillRuleOfBit(round % 2),
                               ruleB = test::fillRuleOfBit((round / 2) % 2);
        // Each case runs under every operation in kOperations, each on fresh Roads.
        for (const engine::Operation op : engine::kOperations) {
            Roads r;
            bothRoads(r, ca, ruleA, cb, ruleB, op);
            ASSERT_EQ(r.fusedCode, engine::Status::Ok) << round << " op " << op;
            ASSERT_EQ(r.stepwiseCode, engine::Status::Ok) << round << " op " << op;
            ASSERT_EQ(test::checkNormalizedGraph(r.fused), "") << round << " op " << op;
            EXPECT_TRUE(r.fused.normalized());
            // The match is exact here, not within a tolerance, because lattice crossings need no
            // rounding on either road.
            ASSERT_EQ(test::compareDrawings(r.fused, r.stepwise), "") << round << " op " << op;
        }
    }
}

TEST(BooleanOfSources, DegenerateContoursDrawTheSameEdgesAsTheStepwiseRoad)
{
    // The spur runs out from 3,6 to 3,9 and back, enclosing nothing. The touching contour is two
    // squares meeting at the single point 4,4. The flat contour has three collinear points and no
    // area. twiceRound goes round its square twice, so its inside has winding ±2: empty under
    // even-odd, filled under non-zero.
    const Contour spur = {{0, 0}, {6, 0}, {6, 6}, {3, 6}, {3, 9}, {3, 6}, {0, 6}};
    const Contour touching = {{0, 0}, {4, 0}, {4, 4}, {8, 4}, {8, 8}, {4, 8}, {4, 4}, {0, 4}};
    const Contour flat = {{0, 2}, {5, 2}, {2, 2}};
    const Contour twiceRound = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const struct Case {
        const char *what;
        std::vector<Contour> a, b;
    } cases[] = {
        {"spur", {spur}, {rect(1, 1, 5, 8)}},
        {"touching lobes", {touching}, {rect(2, 2, 6, 6)}},
        {"the same contour twice", {touching}, {touching}},
        {"a flat contour", {flat, rect(1, 1, 3, 3)}, {rect(2, 0, 4, 4)}},
        {"a contour that runs round twice", {twiceRound}, {rect(2, 2, 6, 6)}},
        {"opposite copies", {rect(0, 0, 4, 4), reversed(rect(0, 0, 4, 4))}, {rect(2, 2, 6, 6)}},
        {"nested squares", {rect(0, 0, 8, 8), rect(2, 2, 6, 6)}, {rect(1, 1, 3, 9)}},
    };
    for (const Case &c : cases) {
        // The two bits of rules give ruleA and ruleB, so the four values cover every pair of
        // rules.
        for (int rules = 0; rules < 4; ++rules) {
            for (const engine::Operation op : engine::kOperations) {
                Roads r;
                bothRoads(r, c.a, test::fillRuleOfBit(rules & 1), c.b, test::fillRuleOfBit(rules >> 1), op);
                // Only the fused code is asserted here. The stepwise road is checked only through
                // its drawing.
                ASSERT_EQ(r.fusedCode, engine::Status::Ok) << c.what;
                ASSERT_EQ(test::checkNormalizedGraph(r.fused), "") << c.what << " op " << op;
                EXPECT_EQ(test::compareDrawings(r.fused, r.stepwise), "") << c.what << " rules " << rules << " op " << op;
            }
        }
    }
}

// Fine coordinates and self-crossing contours: the crossings are rounded
// once on the one road and twice on the other, so the edges differ within
// the rounding; the filled sets agree away from the source edges.
TEST(BooleanOfSources, RandomSourcesFillTheSameSetAsTheStepwiseRoad)
{
    // The seed is fixed, so every run draws the same sources.
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> coord(0.0f, 40.0f);
    // Sample points range a unit past the 0 to 40 box of the sources, so points outside both
    // operands are checked too.
    std::uniform_real_distribution<double> pick(-1.0, 41.0);
    for (int round = 0; round < 60; ++round) {
        std::vector<Contour> ca, cb;
        for (auto *cs : {&ca, &cb}) {
            const int contours = 1 + int(rng() % 3);
            for (int k = 0; k < contours; ++k) {
                Contour c;
                // The first 40 rounds draw 3 to 10 points a contour, and the last 20 rounds 3 to
                // 22, giving more self-crossings.
                const int n = 3 + int(rng() % (round < 40 ? 8 : 20));
                for (int i = 0; i < n; ++i)
                    c.push_back({coord(rng), coord(rng)});
                cs->push_back(c);
            }
        }
        PolyGraph ga, gb;
        fillGraph(ga, ca);
        fillGraph(gb, cb);
        const auto sa = test::segmentsOf(ga), sb = test::segmentsOf(gb);
        // Adds up the length of every source segment. A rounding error along the boundary can add
        // at most area proportional to this length, so it scales the area tolerance below.
        double perimeter = 0;
        for (const auto *segs : {&sa, &sb})
            for (const test::Segment2 &s : *segs)
                perimeter += std::hypot(s.bx - s.ax, s.by - s.ay);
        const engine::FillRule ruleA = test::fillRuleOfBit(round % 2),
                               ruleB = test::fillRuleOfBit((round / 2) % 2);
        for (const engine::Operation op : engine::kOperations) {
            Roads r;
            bothRoads(r, ca, ruleA, cb, ruleB, op);
            ASSERT_EQ(r.fusedCode, engine::Status::Ok) << round;
            ASSERT_EQ(test::checkNormalizedGraph(r.fused), "") << round << " op " << op;
            // Every rounding moves a boundary by at most half a grid diagonal.
            EXPECT_NEAR(test::filledArea(r.fused), test::filledArea(r.stepwise), perimeter / 32) << round << " op " << op;
            const auto fused = test::segmentsOf(r.fused), stepwise = test::segmentsOf(r.stepwise);
            for (int s = 0; s < 60; ++s) {
                const double x = pick(rng), y = pick(rng);
                // Points within 0.1 of a source edge are skipped, because rounding may move a
                // result edge across them.
                if (test::distanceToSegments(sa, x, y) < 0.1 || test::distanceToSegments(sb, x, y) < 0.1)
                    continue;
                const bool expected = expectedInside(op, insideBy(ruleA, test::windingNumber(sa, x, y)),
                                                     insideBy(ruleB, test::windingNumber(sb, x, y)));
                ASSERT_EQ(test::windingNumber(fused, x, y) != 0, expected)
                    << round << " op " << op << " at " << x << "," << y;
                ASSERT_EQ(test::windingNumber(stepwise, x, y) != 0, expected)
                    << round << " op " << op << " at " << x << "," << y;
            }
        }
    }
}

TEST(BooleanOfSources, EachOperandIsReadUnderItsOwnRule)
{
    // Two squares wound the same way overlap in a square of winding 2:
    // filled under non-zero, a hole under even-odd.
    const std::vector<Contour> doubled = {rect(0, 0, 4, 4), rect(2, 2, 6, 6)};
    // The strip is 8 by 1 and crosses both squares and their overlap. It sticks out one unit past
    // each side of the union, where x runs from 0 to 6.
    const std::vector<Contour> strip = {rect(-1, 2.5f, 7, 3.5f)};
    // Worked areas: the squares cover 16 + 16 - 4 = 28 under non-zero and 24 under even-odd, with
    // the overlap as a hole. The strip adds 2 outside the squares and 2 inside the hole. It meets
    // the squares in 6, but only in 4 when the hole is taken out. Even-odd A minus the strip gives
    // 24 - 4 = 20, and the non-zero exclusive or gives 28 + 8 - 2 * 6.
    const struct Case {
        engine::FillRule ruleA, ruleB;
        engine::Operation op;
        double area;
    } cases[] = {
        {engine::FillRule::NonZero, engine::FillRule::EvenOdd, engine::Operation::Union, 28 + 2},
        {engine::FillRule::EvenOdd, engine::FillRule::EvenOdd, engine::Operation::Union, 24 + 2 + 2},
        {engine::FillRule::NonZero, engine::FillRule::EvenOdd, engine::Operation::Intersection, 6},
        {engine::FillRule::EvenOdd, engine::FillRule::NonZero, engine::Operation::Intersection, 4},
        {engine::FillRule::EvenOdd, engine::FillRule::NonZero, engine::Operation::Difference, 20},
        {engine::FillRule::NonZero, engine::FillRule::NonZero, engine::Operation::ExclusiveOr,
         28 + 8 - 2 * 6},
    };
    for (const Case &c : cases) {
        PolyGraph a, b, out;
        fillGraph(a, doubled);
        fillGraph(b, strip);
        ASSERT_EQ(out.booleanOfSources(a, c.ruleA, b, c.ruleB, c.op), engine::Status::Ok);
        EXPECT_EQ(test::checkNormalizedGraph(out), "");
        EXPECT_DOUBLE_EQ(test::filledArea(out), c.area) << c.ruleA << " " << c.ruleB << " op " << c.op;
    }
}

TEST(BooleanOfSources, EmptyAndOpenOperandsCountAsEmptySets)
{
    // tiny is a lone point with no edges. open has two edges that never return to their start, so
    // it encloses nothing.
    PolyGraph square, tiny, open;
    fillGraph(square, {rect(0, 0, 2, 2)});
    tiny.addPoint(0, 0);
    open.addPoint(0, 0);
    open.addPoint(1, 0);
    open.addPoint(1, 1);
    open.addEdge(0, 1);
    open.addEdge(1, 2);
    PolyGraph normalised;
    // The square normalised alone is the drawing every non-empty result below must match exactly.
    ASSERT_EQ(normalised.normalize(square, engine::FillRule::EvenOdd), engine::Status::Ok);
    const struct Case {
        engine::Operation op;
        bool emptyFirst;
        double area;
    } cases[] = {
        {engine::Operation::Union, false, 4},        {engine::Operation::Union, true, 4},
        {engine::Operation::Intersection, false, 0}, {engine::Operation::Difference, false, 4},
        {engine::Operation::Difference, true, 0},    {engine::Operation::ExclusiveOr, true, 4},
        {engine::Operation::Cut, false, 4},
    };
    for (PolyGraph *empty : {&tiny, &open}) {
        // The open operand is reported as BadOperands, yet the area checks below still expect the
        // result that treating it as empty gives. The lone point passes as Ok.
        const engine::Status expectedCode = empty == &open ? engine::Status::BadOperands : engine::Status::Ok;
        for (const Case &c : cases) {
            PolyGraph out;
            const engine::Status code = c.emptyFirst
                                            ? out.booleanOfSources(*empty, engine::FillRule::EvenOdd, square,
                                                                   engine::FillRule::EvenOdd, c.op)
                                            : out.booleanOfSources(square, engine::FillRule::EvenOdd, *empty,
                                                                   engine::FillRule::EvenOdd, c.op);
            EXPECT_EQ(code, expectedCode) << c.op;
            EXPECT_DOUBLE_EQ(test::filledArea(out), c.area) << c.op << " " << c.emptyFirst;
            // A non-zero area can only be the square itself, so the whole drawing is compared, not
            // just its area.
            if (c.area > 0) {
                EXPECT_EQ(test::compareDrawings(out, normalised), "");
            }
        }
    }
    // A coordinate beyond the grid arithmetic's reach makes an operand
    // unusable as well.
    PolyGraph far;
    // The far rectangle is 1e7 wide. As with the open operand, the status is BadOperands while the
    // result still holds the square's area of 4.
    fillGraph(far, {rect(0, 0, 1e7f, 1)});
    PolyGraph out;
    EXPECT_EQ(out.booleanOfSources(square, engine::FillRule::EvenOdd, far, engine::FillRule::EvenOdd,
                                   engine::Operation::Union),
              engine::Status::BadOperands);
    EXPECT_DOUBLE_EQ(test::filledArea(out), 4);
}

TEST(BooleanOfSources, RefusesTheSameGraphTwiceOrAsDestination)
{
    PolyGraph a, b, out;
    fillGraph(a, {rect(0, 0, 2, 2)});
    fillGraph(b, {rect(1, 1, 3, 3)});
    // The single point lets the checks below see whether any refused call wrote to the
    // destination.
    out.addPoint(7, 7);
    constexpr engine::FillRule evenOdd = engine::FillRule::EvenOdd;
    EXPECT_EQ(out.booleanOfSources(a, evenOdd, a, evenOdd, engine::Operation::Union),
              engine::Status::BadOperands);
    // The destination is also passed as a source, first as A and then as B.
    EXPECT_EQ(out.booleanOfSources(out, evenOdd, b, evenOdd, engine::Operation::Union),
              engine::Status::BadOperands);
    EXPECT_EQ(out.booleanOfSources(a, evenOdd, out, evenOdd, engine::Operation::Union),
              engine::Status::BadOperands);
    // Values cast from outside the list of operations.
    EXPECT_EQ(out.booleanOfSources(a, evenOdd, b, evenOdd, static_cast<engine::Operation>(5)),
              engine::Status::BadOperands);
    EXPECT_EQ(out.booleanOfSources(a, evenOdd, b, evenOdd, static_cast<engine::Operation>(-1)),
              engine::Status::BadOperands);
    EXPECT_EQ(out.pointCount(), 1) << "the destination stays untouched";
    // The source keeps its four edges after every refused call.
    EXPECT_EQ(a.edgeCount(), 4);
}

TEST(BooleanOfSources, TooManyCrossingsLeaveAnEmptyResult)
{
    // Two combs whose teeth cross each other many times.
    Contour ca, cb;
    // Each comb zigzags through 40 points. The teeth of ca run from y 0 to 20 and those of cb from
    // x 0 to 20, so nearly every tooth of one crosses every tooth of the other, far more than the
    // limit of 50 set below.
    for (int i = 0; i < 20; ++i) {
        ca.push_back({float(i), 0});
        ca.push_back({float(i) + 0.5f, 20});
        cb.push_back({0, float(i)});
        cb.push_back({20, float(i) + 0.5f});
    }
    PolyGraph a, b, out;
    fillGraph(a, {ca});
    fillGraph(b, {cb});
    out.setCrossingLimit(50);
    EXPECT_EQ(out.booleanOfSources(a, engine::FillRule::EvenOdd, b, engine::FillRule::EvenOdd,
                                   engine::Operation::Union),
              engine::Status::TooComplex);
    // A refusal for too many crossings leaves no edges behind, not a partial result.
    EXPECT_EQ(out.edgeCount(), 0);
    // With the default limit restored, the same inputs pass, so the refusal above came from the
    // limit alone.
    out.setCrossingLimit(PolyGraph::kDefaultCrossingLimit);
    EXPECT_EQ(out.booleanOfSources(a, engine::FillRule::EvenOdd, b, engine::FillRule::EvenOdd,
                                   engine::Operation::Union),
              engine::Status::Ok);
    EXPECT_EQ(test::checkNormalizedGraph(out), "");
}

// The four cubics run from the rightmost point through the top, left and bottom and back. Each
// call takes an end point and then two vectors scaled by k, which stand at right angles to the
// radius at its two ends.
CommandPath circle(float cx, float cy, float r)
{
    const float k = r * 0.5523f * 3;
    CommandPath p;
    p.moveTo(cx + r, cy);
    p.cubicTo(cx, cy + r, 0, k, -k, 0);
    p.cubicTo(cx - r, cy, -k, 0, 0, -k);
    p.cubicTo(cx, cy - r, 0, -k, k, 0);
    p.cubicTo(cx + r, cy, k, 0, 0, k);
    p.close();
    return p;
}

// The road of the boolean commands: the back data of both sources carry
// through, so that the rebuild gives the curves back.
TEST(BooleanOfSources, BackDataOfBothSourcesRebuildCurves)
{
    // The circles have radius 40 and centres 30 apart, so they overlap and every operation crosses
    // both outlines.
    CommandPath pa = circle(0, 0, 40), pb = circle(30, 0, 40);
    pa.convertToPolylineBack(1.0f);
    pb.convertToPolylineBack(1.0f);
    PolyGraph a, b, fused, na, nb, stepwise;
    // The ids 0 and 1 given to fill follow the order of the sources array that toCommandPath reads
    // below.
    pa.fill(&a, 0, false, true, false);
    pb.fill(&b, 1, false, true, false);
    for (const engine::Operation op : test::kDistinctOperations) {
        ASSERT_EQ(fused.booleanOfSources(a, engine::FillRule::EvenOdd, b, engine::FillRule::EvenOdd, op),
                  engine::Status::Ok);
        // The result must carry back data, or toCommandPath could only give lines back.
        ASSERT_TRUE(fused.hasFlag(PolyGraph::kHasBackData));
        ASSERT_EQ(test::checkNormalizedGraph(fused), "");
        na.normalize(a, engine::FillRule::EvenOdd);
        nb.normalize(b, engine::FillRule::EvenOdd);
        ASSERT_EQ(stepwise.boolean(&na, &nb, op), engine::Status::Ok);
        const CommandPath *sources[] = {&pa, &pb};
        CommandPath fromFused, fromStepwise;
        fused.toCommandPath(fromFused, 2, sources);
        stepwise.toCommandPath(fromStepwise, 2, sources);
        int cubicsFused = 0, cubicsStepwise = 0;
        for (const PathCommand &c : fromFused.commands())
            cubicsFused += c.type() == kPathCubicTo;
        for (const PathCommand &c : fromStepwise.commands())
            cubicsStepwise += c.type() == kPathCubicTo;
        EXPECT_GT(cubicsFused, 0) << op;
        // Both roads must give back the same number of cubics, so neither loses a curve the other
        // rebuilds.
        EXPECT_EQ(cubicsFused, cubicsStepwise) << op;
        EXPECT_NEAR(test::filledArea(fused), test::filledArea(stepwise), 1.0) << op;
    }
}

} // namespace
} // namespace scrivane

namespace scrivane {
namespace {

// Points of a result that one edge enters and one leaves, both pieces of
// the same source segment: the edge merely passes through them.
int passingPoints(const PolyGraph &g)
{
    // Each slot keeps the last edge that ends or starts at its point, -1 when there is none. Only
    // points with exactly one edge in and one out are looked up, so their slots hold that single
    // edge.
    std::vector<int> in(std::size_t(g.pointCount()), -1), out(std::size_t(g.pointCount()), -1);
    for (int e = 0; e < g.edgeCount(); ++e) {
        in[std::size_t(g.edge(e).end)] = e;
        out[std::size_t(g.edge(e).start)] = e;
    }
    int passing = 0;
    for (int p = 0; p < g.pointCount(); ++p) {
        const GraphPoint &pt = g.point(p);
        if (pt.inDegree != 1 || pt.outDegree != 1)
            continue;
        const BackData &a = g.backData(in[std::size_t(p)]), &b = g.backData(out[std::size_t(p)]);
        // The same path, piece and range on both sides means the two edges are halves of one
        // source segment, split at a point the result could drop.
        passing += a.pathId == b.pathId && a.piece == b.piece && a.rangeStart == b.rangeStart
            && a.rangeEnd == b.rangeEnd;
    }
    return passing;
}

// Rounding put a point wherever dropped segments crossed near a kept one;
// the result keeps no such point, whichever road it takes, so both roads
// give results of about the same size.
TEST(BooleanOfSources, ResultsCarryNoPointsTheyOnlyPassThrough)
{
    // Each operand is a single closed polygon of 40 random points in a 1000 box, so it crosses
    // itself many times and rounding creates many nearby points.
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> coord(0.0f, 1000.0f);
    for (int round = 0; round < 3; ++round) {
        CommandPath pa, pb;
        for (CommandPath *p : {&pa, &pb}) {
            // One draw a statement or in braces, left to right: a call's
            // arguments are evaluated in the order each compiler chooses.
            const float x = coord(rng), y = coord(rng);
            p->moveTo(x, y);
            for (int i = 1; i < 40; ++i) {
                const float xi = coord(rng), yi = coord(rng);
                p->lineTo(xi, yi);
            }
            p->close();
            p->convertToPolylineBack(1.0f);
        }
        PolyGraph a, b;
        pa.fill(&a, 0, false, true, false);
        pb.fill(&b, 1, false, true, false);
        for (engine::FillRule rule : {engine::FillRule::EvenOdd, engine::FillRule::NonZero}) {
            for (engine::Operation op : {engine::Operation::Union, engine::Operation::Intersection}) {
                PolyGraph fused, na, nb, stepwise;
                ASSERT_EQ(fused.booleanOfSources(a, rule, b, rule, op), engine::Status::Ok);
                na.normalize(a, rule);
                nb.normalize(b, rule);
                ASSERT_EQ(stepwise.boolean(&na, &nb, op), engine::Status::Ok);
                // Neither the fused result nor a normalised operand may keep a point its edge only
                // passes through.
                EXPECT_EQ(passingPoints(fused), 0) << round << " rule " << rule << " op " << op;
                EXPECT_EQ(passingPoints(na), 0) << round << " rule " << rule;
                // The fused result may have at most 2 percent more edges than the step-by-step
                // result, plus four, so neither road keeps many extra points.
                EXPECT_LE(fused.edgeCount(), stepwise.edgeCount() * 102 / 100 + 4)
                    << round << " rule " << rule << " op " << op;
            }
        }
    }
}

} // namespace
} // namespace scrivane
