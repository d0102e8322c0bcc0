/*
 * Checks the two-dimensional geometry helpers against computations made independently of them. The
 * blossom, point and gradient evaluators are checked against each other and against a central
 * difference. Segment intersection and signed distance are checked on hand-made cases, each set at
 * the edge where its answer changes. Two ways of growing a rectangle by a point are checked
 * against each other on seeded random rectangles. The integer text of a rectangle is checked,
 * including values outside the range of int.
 */
#include "model/curvefit/GeometryHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace scrivane;

namespace {

// A quiet NaN. It shows that isnanPoint sees a NaN in one coordinate only, and that PointUnionRect
// leaves a NaN coordinate out of the union.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A cubic whose control polygon zigzags in y, so that neither coordinate is a linear function of t
// and errors in the evaluators show.
const std::array<Point, 4> kCurve{Point(0, 0), Point(10, 30), Point(40, -20), Point(50, 10)};

} // namespace

TEST(GeometryHelpers, UnitOfAZeroVectorIsTheZeroVector)
{
    // A zero vector has no direction; the test expects a finite zero vector rather than the NaNs
    // that dividing by its length would give.
    const Point unit = TDPointUnit(Point(0, 0));
    EXPECT_TRUE(std::isfinite(unit.x) && std::isfinite(unit.y));
    EXPECT_TRUE(TDEqualPoints(unit, Point()));
    EXPECT_FALSE(isnanPoint(unit));
    // (-3, 4) has length 5, so its unit vector is (-3/5, 4/5) = (-0.6, 0.8).
    EXPECT_EQ(TDPointUnit(Point(-3, 4)), Point(-0.6f, 0.8f));
    EXPECT_TRUE(isnanPoint(Point(1, kNaN)));
}

TEST(GeometryHelpers, BlossomGivesPointsAndSubCurves)
{
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        // With all three arguments equal to t, the blossom must give the point of the curve at t.
        const Point a = ff(kCurve, t, t, t);
        const Point b = TDPointOnCurve(kCurve, t);
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
    }
    // The part between t0 and t1, built from the blossom as the path classes
    // do, runs over the same points.
    const float t0 = 0.2f, t1 = 0.7f;
    // These four blossom values are the control points of the piece of the curve between t0 and
    // t1. Its parameter s maps to t0 + s(t1 - t0); for example, s = 0.6 gives 0.2 + 0.6 * 0.5 =
    // 0.5 on the whole curve.
    const std::array<Point, 4> part{ff(kCurve, t0, t0, t0), ff(kCurve, t0, t0, t1), ff(kCurve, t0, t1, t1),
                                    ff(kCurve, t1, t1, t1)};
    for (float s : {0.0f, 0.25f, 0.6f, 1.0f}) {
        const Point onPart = TDPointOnCurve(part, s);
        const Point onWhole = TDPointOnCurve(kCurve, t0 + s * (t1 - t0));
        EXPECT_NEAR(onPart.x, onWhole.x, 1e-4f);
        EXPECT_NEAR(onPart.y, onWhole.y, 1e-4f);
    }
}

TEST(GeometryHelpers, GradientIsTheDerivative)
{
    for (float t : {0.0f, 0.3f, 0.5f, 0.9f}) {
        // A central difference with step 1e-3 has an error of order h squared, well inside the
        // tolerance of 0.05 for a curve of this size. At t = 0 it also evaluates t = -0.001, which
        // the polynomial allows.
        const double h = 1e-3;
        const Point before = TDPointOnCurve(kCurve, float(t - h));
        const Point after = TDPointOnCurve(kCurve, float(t + h));
        const Point gradient = TDGradientOnCurve(kCurve, t);
        EXPECT_NEAR(gradient.x, (after.x - before.x) / (2 * h), 0.05);
        EXPECT_NEAR(gradient.y, (after.y - before.y) / (2 * h), 0.05);
    }
}

TEST(GeometryHelpers, LineIntersectsLineCountsStartsButNotEnds)
{
    // t is the parameter along A of the point where the lines meet, expected when the crossing
    // lies on B; crosses additionally needs the point on A. Starts count and ends do not, so "end
    // of B" leaves t at -1 even though the point lies inside A.
    struct Case {
        const char *what;
        LineSegment a, b;
        bool crosses;
        float t;
    };
    const Case cases[] = {
        {"cross in the middle", {0, 0, 10, 0}, {4, -5, 4, 5}, true, 0.4f},
        {"meet at the start of both", {0, 0, 10, 0}, {0, 0, 0, 10}, true, 0.0f},
        {"meet at the end of A", {0, 0, 10, 0}, {10, -5, 10, 5}, false, 1.0f},
        {"meet at the end of B", {0, 0, 10, 0}, {5, 5, 5, 0}, false, -1.0f},
        {"parallel", {0, 0, 10, 0}, {0, 1, 10, 1}, false, -1.0f},
        {"collinear", {0, 0, 10, 0}, {2, 0, 8, 0}, false, -1.0f},
        {"A of zero length", {3, 0, 3, 0}, {3, -5, 3, 5}, false, -1.0f},
        {"crossing B beyond A", {0, 0, 10, 0}, {15, -5, 15, 5}, false, 1.5f},
    };
    for (const Case &c : cases) {
        float t = -1.0f; // left alone unless the crossing lies on B
        Point point(-99, -99);
        // When there is no crossing, the point must stay at the sentinel (-99, -99).
        EXPECT_EQ(lineIntersectsLine(c.a, c.b, &point, t), c.crosses) << c.what;
        EXPECT_FLOAT_EQ(t, c.t) << c.what;
        if (c.crosses) {
            // The point must be A's start plus t times A's direction; in the first case this is 0
            // + 0.4 * 10 = 4 on the x axis.
            EXPECT_FLOAT_EQ(point.x, c.a.x0 + c.t * (c.a.x1 - c.a.x0)) << c.what;
            EXPECT_FLOAT_EQ(point.y, c.a.y0 + c.t * (c.a.y1 - c.a.y0)) << c.what;
        } else {
            EXPECT_EQ(point, Point(-99, -99)) << c.what;
        }
    }
    float t = 0;
    // A null point is allowed, and only t is reported. The diagonals of a 10 by 10 square cross
    // halfway along A.
    EXPECT_TRUE(lineIntersectsLine({0, 0, 10, 10}, {0, 10, 10, 0}, nullptr, t));
    EXPECT_FLOAT_EQ(t, 0.5f);
}

TEST(GeometryHelpers, IntersectsLineBoundedAndUnbounded)
{
    Point point;
    // Bounded: the diagonals of the square from (0, 0) to (10, 10) cross at (5, 5).
    EXPECT_TRUE(intersectsLine(Point(0, 0), Point(10, 10), Point(0, 10), Point(10, 0), &point, false));
    EXPECT_EQ(point, Point(5, 5));
    // Touching at an end point is not a crossing of bounded segments.
    EXPECT_FALSE(intersectsLine(Point(0, 0), Point(10, 0), Point(10, 0), Point(10, 10), &point, false));
    // Unlike lineIntersectsLine, segments that meet only at their shared start are not taken as
    // crossing here.
    EXPECT_FALSE(intersectsLine(Point(0, 0), Point(10, 0), Point(0, 0), Point(0, 10), &point, false));
    // Unbounded, the lines through the segments meet beyond them.
    EXPECT_TRUE(intersectsLine(Point(0, 0), Point(1, 0), Point(5, 3), Point(5, 4), &point, true));
    // The line y = 0 and the line x = 5 meet at (5, 0), outside both segments, which only the
    // unbounded form accepts.
    EXPECT_EQ(point, Point(5, 0));
    // Parallel lines never meet, bounded or not, and the point stays as it was.
    point = Point(-1, -1);
    EXPECT_FALSE(intersectsLine(Point(0, 0), Point(10, 0), Point(0, 1), Point(10, 1), &point, true));
    EXPECT_FALSE(intersectsLine(Point(0, 0), Point(10, 0), Point(2, 0), Point(5, 0), &point, true));
    // A first segment of zero length has no direction, so no line goes through it.
    EXPECT_FALSE(intersectsLine(Point(0, 0), Point(0, 0), Point(0, 1), Point(10, 1), &point, true));
    EXPECT_EQ(point, Point(-1, -1));
}

TEST(GeometryHelpers, SignedDistanceFromALine)
{
    const LineSegment rightward{0, 0, 10, 0};
    EXPECT_FLOAT_EQ(distanceToPointFromLine(rightward, Point(5, -3)), 3.0f); // right of the direction
    EXPECT_FLOAT_EQ(distanceToPointFromLine(rightward, Point(5, 3)), -3.0f);
    // A point on the line's extension past the segment's end has distance 0, so the distance is
    // measured to the whole line, not to the segment.
    EXPECT_FLOAT_EQ(distanceToPointFromLine(rightward, Point(20, 0)), 0.0f);
    // A line of zero length has no side: the plain distance to its point.
    const LineSegment dot{1, 1, 1, 1};
    // From (1, 1) to (4, 5) the offsets are 3 and 4, so the distance is 5.
    EXPECT_FLOAT_EQ(distanceToPointFromLine(dot, Point(4, 5)), 5.0f);
    EXPECT_FLOAT_EQ(distanceToPointFromLine(dot, Point(1, 1)), 0.0f);
}

TEST(GeometryHelpers, GrowingARectangleByAPointBothWaysAgree)
{
    // The fixed seed keeps the 500 random rectangles the same from run to run.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-100, 100);
    std::uniform_real_distribution<float> extent(0, 50);
    for (int i = 0; i < 500; ++i) {
        // In braces: drawn left to right, as a call's arguments are not.
        const Rect r{coordinate(random), coordinate(random), extent(random), extent(random)};
        const Point p{coordinate(random), coordinate(random)};
        // The two functions must give the same rectangle. Origins must match exactly; sizes may
        // differ by rounding, because each size comes from an addition that can round differently.
        const Rect grown = NSRectAddPoint(r, p);
        const Rect united = PointUnionRect(r, p);
        EXPECT_FLOAT_EQ(grown.origin.x, united.origin.x);
        EXPECT_FLOAT_EQ(grown.origin.y, united.origin.y);
        EXPECT_NEAR(grown.size.width, united.size.width, 1e-4f);
        EXPECT_NEAR(grown.size.height, united.size.height, 1e-4f);
    }
    const Rect r(0, 0, 10, 10);
    // A point inside the rectangle leaves it unchanged.
    EXPECT_EQ(NSRectAddPoint(r, Point(5, 5)), r);
    // The point (-2, 15) stretches x from -2 to 10, a width of 12, and y from 0 to 15, a height of
    // 15.
    EXPECT_EQ(NSRectAddPoint(r, Point(-2, 15)), Rect(-2, 0, 12, 15));
    // The NaN x is ignored, so x keeps its range from 0 to 10, while y still grows to 15.
    EXPECT_EQ(PointUnionRect(r, Point(kNaN, 15)), Rect(0, 0, 10, 15));
}

TEST(GeometryHelpers, RectangleTextTruncatesTowardZero)
{
    // Truncation is toward zero: 10.7 gives 10 and -2.5 gives -2.
    EXPECT_EQ(MYRectToString(Rect(10.7f, -2.5f, 100, 50)), QStringLiteral("10, -2, 100, 50"));
    // -0.9 gives 0 rather than -1, and 3.99 gives 3. This rules out floor and rounding.
    EXPECT_EQ(MYRectToString(Rect(-0.9f, 0.9f, 1e-3f, 3.99f)), QStringLiteral("0, 0, 0, 3"));
    // Out of the range of int: clamped, never undefined.
    EXPECT_EQ(MYRectToString(Rect(kNaN, 1e20f, -1e20f, std::numeric_limits<float>::infinity())),
              QStringLiteral("0, 2147483647, -2147483648, 2147483647"));
}
