/*
 * Tests for PolyGraph::boolean. Each operand is built from raw contours and normalized with the
 * even-odd rule, then combined by every operation in engine::kOperations. Results are checked in
 * three ways: with the graph invariant checker, by filled area against hand-worked or
 * identity-derived values, and by sampling points against expectedInside. Other cases cover
 * touching and disjoint squares, a hole, empty operands, and the refusal of operands that are
 * missing, repeated, the destination itself, or not normalized.
 */
#include "EngineTestSupport.h"
#include "GraphInvariants.h"

#include "geometry/EngineCodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace scrivane {
namespace {

using test::Contour;
using test::fillGraph;
using test::rect;

struct Operands {
    PolyGraph a, b;
    Operands(const std::vector<Contour> &ca, const std::vector<Contour> &cb)
    {
        // fillGraph resets the graph before filling it, so this one scratch graph can feed both
        // operands in turn.
        PolyGraph work;
        fillGraph(work, ca);
        EXPECT_EQ(a.normalize(work, engine::FillRule::EvenOdd), engine::Status::Ok);
        fillGraph(work, cb);
        EXPECT_EQ(b.normalize(work, engine::FillRule::EvenOdd), engine::Status::Ok);
    }
};

// Gives the reference membership of a point for each operation. Cut counts as union here. The
// default case covers ExclusiveOr, which is true when the point is inside exactly one operand.
bool expectedInside(engine::Operation op, bool a, bool b)
{
    switch (op) {
    case engine::Operation::Union:
    case engine::Operation::Cut:
        return a || b;
    case engine::Operation::Intersection:
        return a && b;
    case engine::Operation::Difference:
        return a && !b;
    default: return a != b;
    }
}

TEST(Boolean, AreasOfTwoOverlappingSquares)
{
    Operands o({rect(0, 0, 10, 10)}, {rect(5, 5, 15, 15)});
    // Indexed in kOperations order. Each square has area 100 and they overlap on 5 by 5, which is
    // 25. That gives union 175, intersection 25, difference 100 − 25 = 75, exclusive-or 175 − 25 =
    // 150, and cut 175, the same as union.
    const double expected[] = {175, 25, 75, 150, 175};
    for (std::size_t i = 0; i < engine::kOperations.size(); ++i) {
        const engine::Operation op = engine::kOperations[i];
        PolyGraph out;
        ASSERT_EQ(out.boolean(&o.a, &o.b, op), engine::Status::Ok) << op;
        EXPECT_EQ(test::checkNormalizedGraph(out), "") << op;
        EXPECT_DOUBLE_EQ(test::filledArea(out), expected[i]) << op;
        EXPECT_TRUE(out.normalized());
    }
}

TEST(Boolean, DisjointSquares)
{
    Operands o({rect(0, 0, 1, 1)}, {rect(3, 0, 4, 1)});
    PolyGraph out;
    ASSERT_EQ(out.boolean(&o.a, &o.b, engine::Operation::Intersection), engine::Status::Ok);
    // The squares do not meet, so the intersection has no edges at all. The difference keeps all
    // of A, which is 1, and exclusive-or keeps both squares, which is 2.
    EXPECT_EQ(out.edgeCount(), 0);
    ASSERT_EQ(out.boolean(&o.a, &o.b, engine::Operation::Difference), engine::Status::Ok);
    EXPECT_DOUBLE_EQ(test::filledArea(out), 1.0);
    ASSERT_EQ(out.boolean(&o.a, &o.b, engine::Operation::ExclusiveOr), engine::Status::Ok);
    EXPECT_DOUBLE_EQ(test::filledArea(out), 2.0);
}

TEST(Boolean, SharedSideCancels)
{
    // The squares share the side x = 2. Their union is one 4 by 2 rectangle of area 8. Since they
    // only touch, their intersection has no area and no edges.
    Operands o({rect(0, 0, 2, 2)}, {rect(2, 0, 4, 2)});
    PolyGraph out;
    ASSERT_EQ(out.boolean(&o.a, &o.b, engine::Operation::Union), engine::Status::Ok);
    EXPECT_EQ(test::checkNormalizedGraph(out), "");
    EXPECT_DOUBLE_EQ(test::filledArea(out), 8.0);
    // The middle point of the shared side remains where the union's top and
    // bottom sides were split, but no edge runs along the shared side.
    for (int e = 0; e < out.edgeCount(); ++e)
        EXPECT_FALSE(out.point(out.edge(e).start).x == 2 && out.point(out.edge(e).end).x == 2);
    ASSERT_EQ(out.boolean(&o.a, &o.b, engine::Operation::Intersection), engine::Status::Ok);
    EXPECT_EQ(out.edgeCount(), 0);
}

TEST(Boolean, HoleRunsTheOtherWay)
{
    // A 3 by 3 hole cut out of a 10 by 10 square leaves 100 − 9 = 91. Eight edges means four for
    // the outer boundary and four for the hole, with no extra split points.
    Operands o({rect(0, 0, 10, 10)}, {rect(3, 3, 6, 6)});
    PolyGraph out;
    ASSERT_EQ(out.boolean(&o.a, &o.b, engine::Operation::Difference), engine::Status::Ok);
    EXPECT_EQ(test::checkNormalizedGraph(out), "");
    EXPECT_DOUBLE_EQ(test::filledArea(out), 91.0);
    EXPECT_EQ(out.edgeCount(), 8);
}

// Mended: a boolean with an empty operand follows the set identities instead
// of answering an empty graph.
TEST(Boolean, EmptyOperandFollowsTheSetIdentities)
{
    // b is normalized from no contours, so it is empty. The expected areas follow the set
    // identities: only an intersection, or a difference with the empty graph first, gives 0. Every
    // other case keeps the area 4 of the 2 by 2 square.
    Operands o({rect(0, 0, 2, 2)}, {});
    PolyGraph &a = o.a, &empty = o.b;
    struct Case {
        engine::Operation op;
        bool emptyFirst;
        double area;
    } cases[] = {
        {engine::Operation::Union, false, 4},       {engine::Operation::Intersection, false, 0},
        {engine::Operation::Difference, false, 4},  {engine::Operation::Difference, true, 0},
        {engine::Operation::ExclusiveOr, false, 4}, {engine::Operation::Union, true, 4},
        {engine::Operation::ExclusiveOr, true, 4},  {engine::Operation::Cut, false, 4},
    };
    for (const Case &c : cases) {
        PolyGraph out;
        ASSERT_EQ(c.emptyFirst ? out.boolean(&empty, &a, c.op) : out.boolean(&a, &empty, c.op),
                  engine::Status::Ok);
        EXPECT_DOUBLE_EQ(test::filledArea(out), c.area) << c.op << " " << c.emptyFirst;
        EXPECT_TRUE(out.normalized());
        // Empty results are only required to report normalized(). The invariant checker runs only
        // when something is filled.
        if (c.area > 0) {
            EXPECT_EQ(test::checkNormalizedGraph(out), "");
        }
    }
}

TEST(Boolean, RefusesMissingSameOrUnnormalisedOperands)
{
    Operands o({rect(0, 0, 2, 2)}, {rect(1, 1, 3, 3)});
    PolyGraph out;
    out.addPoint(7, 7);
    // A null operand, the same operand twice, and the destination as an operand are all refused.
    // The point added at (7,7) survives, so these refusals leave out as it was.
    EXPECT_EQ(out.boolean(nullptr, &o.b, engine::Operation::Union), engine::Status::BadOperands);
    EXPECT_EQ(out.boolean(&o.a, &o.a, engine::Operation::Union), engine::Status::BadOperands);
    EXPECT_EQ(out.boolean(&out, &o.a, engine::Operation::Union), engine::Status::BadOperands);
    EXPECT_EQ(out.pointCount(), 1) << "the destination stays untouched";
    PolyGraph raw;
    fillGraph(raw, {rect(0, 0, 1, 1)});
    // raw was filled but never normalized, so it is refused as well. Unlike the earlier refusals,
    // this one leaves out with no points.
    EXPECT_EQ(out.boolean(&raw, &o.b, engine::Operation::Union), engine::Status::BadOperands);
    EXPECT_EQ(out.pointCount(), 0);
}

// Random and lattice operands: every result satisfies the invariants, agrees
// point by point with the operands, and the areas add up.
TEST(Boolean, RandomOperandsKeepTheInvariantsAndTheAreaIdentities)
{
    // A fixed seed makes every round reproducible. Even rounds use integer coordinates 0..6, which
    // gives many coincident vertices and collinear edges. Odd rounds use 0..4000 scaled by 0.01,
    // which gives 0..40 with two decimals.
    std::mt19937 rng(12345);
    for (int round = 0; round < 60; ++round) {
        const bool lattice = round % 2 == 0;
        std::uniform_int_distribution<int> coord(0, lattice ? 6 : 4000);
        auto randomContours = [&]() {
            std::vector<Contour> cs;
            // Each operand has 1 to 3 contours of 3 to 8 random points. These can self-cross, and
            // that is why even-odd normalization matters.
            const int n = 1 + int(rng() % 3);
            for (int k = 0; k < n; ++k) {
                Contour c;
                const int m = 3 + int(rng() % 6);
                for (int i = 0; i < m; ++i) {
                    const float scale = lattice ? 1.0f : 0.01f;
                    c.push_back({float(coord(rng)) * scale, float(coord(rng)) * scale});
                }
                cs.push_back(c);
            }
            return cs;
        };
        const std::vector<Contour> ca = randomContours(), cb = randomContours();
        Operands o(ca, cb);
        ASSERT_EQ(test::checkNormalizedGraph(o.a), "") << round;
        ASSERT_EQ(test::checkNormalizedGraph(o.b), "") << round;
        PolyGraph results[5];
        double area[5];
        for (std::size_t i = 0; i < engine::kOperations.size(); ++i) {
            const engine::Operation op = engine::kOperations[i];
            ASSERT_EQ(results[i].boolean(&o.a, &o.b, op), engine::Status::Ok) << round << " op " << op;
            ASSERT_EQ(test::checkNormalizedGraph(results[i]), "") << round << " op " << op;
            area[i] = test::filledArea(results[i]);
        }
        // Every result rounds its own crossings to the grid, so the
        // identities hold up to half a grid step along the boundaries.
        double perimeter = 0;
        for (const PolyGraph *g : {&o.a, &o.b})
            for (const test::Segment2 &s : test::segmentsOf(*g))
                perimeter += std::hypot(s.bx - s.ax, s.by - s.ay);
        // The tolerance scales with the total operand perimeter. For example, two unit squares
        // have a perimeter of 8, which gives a tolerance of 0.25.
        const double tolerance = 1e-9 + perimeter / 32;
        // Union equals A plus B minus their intersection.
        EXPECT_NEAR(area[0], test::filledArea(o.a) + test::filledArea(o.b) - area[1], tolerance) << round;
        // Exclusive-or is the union minus the intersection, and difference is A minus the
        // intersection. Cut must match union exactly.
        EXPECT_NEAR(area[3], area[0] - area[1], tolerance) << round;
        EXPECT_NEAR(area[2], test::filledArea(o.a) - area[1], tolerance) << round;
        EXPECT_DOUBLE_EQ(area[4], area[0]);

        // Sampling against the raw operands, away from every edge.
        std::vector<test::Segment2> sa, sb;
        // The raw contours are rebuilt only to get their segments. Their winding parity gives
        // even-odd membership, which is the rule the operands were normalized with.
        PolyGraph ga, gb;
        fillGraph(ga, ca);
        fillGraph(gb, cb);
        sa = test::segmentsOf(ga);
        sb = test::segmentsOf(gb);
        // Samples range half a unit beyond the coordinate span, which is 0..6 or 0..40, so points
        // outside both operands are tested too.
        std::uniform_real_distribution<double> pick(-0.5, lattice ? 6.5 : 40.5);
        for (int s = 0; s < 40; ++s) {
            const double x = pick(rng), y = pick(rng);
            // Points within 0.1 of any raw edge are skipped. Near an edge, grid rounding of the
            // results could flip membership.
            if (test::distanceToSegments(sa, x, y) < 0.1 || test::distanceToSegments(sb, x, y) < 0.1)
                continue;
            const bool inA = test::windingNumber(sa, x, y) % 2 != 0;
            const bool inB = test::windingNumber(sb, x, y) % 2 != 0;
            for (std::size_t i = 0; i < engine::kOperations.size(); ++i) {
                const engine::Operation op = engine::kOperations[i];
                // A result point is inside when its winding number is non-zero. The operands, by
                // contrast, are tested by parity.
                const bool inR = test::windingNumber(test::segmentsOf(results[i]), x, y) != 0;
                ASSERT_EQ(inR, expectedInside(op, inA, inB)) << round << " op " << op << " at " << x << "," << y;
            }
        }
    }
}

} // namespace
} // namespace scrivane
