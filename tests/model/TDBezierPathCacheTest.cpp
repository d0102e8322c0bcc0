/*
 * Checks that a Bézier path's cached measurements stay equal to what a freshly measured path
 * reports after every kind of edit. The cached values are element lengths, running totals, subpath
 * starts and control bounds. Most tests build a small path and change it by appending,
 * transforming, copying or replacing points. They then compare it, through
 * expectMeasuredFromScratch, with a cache rebuilt from the same elements. Other tests pin down
 * out-of-range answers, the class constructors, which attributes copies keep, range appends,
 * skipped curves and splitting into drawing subpaths.
 */
#include "PathTestSupport.h"

#include "model/curvefit/ArcLength.h"

#include <gtest/gtest.h>

using namespace scrivane;
using namespace scrivane::test;

namespace {

// Builds a moveto, one 3-4-5 line and a close, so element 1 and the closing segment each measure 5
// and the whole path measures 10.
TDBezierPath triangleOpenAndClosed()
{
    TDBezierPath path;
    path.moveTo(Point(0, 0));
    path.lineTo(Point(3, 4));
    path.close();
    return path;
}

// What every length would be if measured from scratch.
void expectMeasuredFromScratch(const TDBezierPathCache &path)
{
    // Constructing from the PathBase view builds a cache from the elements alone, with no running
    // sums carried over, and every check compares against it.
    const TDBezierPathCache fresh(static_cast<const PathBase &>(path));
    ASSERT_EQ(path.elementCount(), fresh.elementCount());
    for (int i = 0; i < path.elementCount(); ++i) {
        // Comparisons are exact, not within a tolerance, because both sides measure the same
        // geometry.
        EXPECT_EQ(path.lengthOfElement(i), fresh.lengthOfElement(i)) << "element " << i;
        EXPECT_EQ(path.subpathStartOfElement(i), fresh.subpathStartOfElement(i)) << "element " << i;
        EXPECT_EQ(path.controlBoundsOfElement(i), fresh.controlBoundsOfElement(i)) << "element " << i;
    }
    EXPECT_EQ(path.length(), fresh.length());
    // The bound is inclusive: lengthToElement(elementCount()) is checked too, so the prefix sums
    // are compared up to and including the full total.
    for (int i = 0; i <= path.elementCount(); ++i)
        EXPECT_EQ(path.lengthToElement(i), fresh.lengthToElement(i)) << "up to element " << i;
}

} // namespace

TEST(TDBezierPathCache, EmptyPathHasNoLengthAndNoSubpaths)
{
    TDBezierPath path;
    EXPECT_EQ(path.elementCount(), 0);
    EXPECT_EQ(path.length(), 0.0f);
    EXPECT_TRUE(path.split().empty());
    // An index past the end of an empty path still answers 0.
    EXPECT_EQ(path.lengthToElement(3), 0.0f);
}

TEST(TDBezierPathCache, LineAndCloseLengths)
{
    const TDBezierPath path = triangleOpenAndClosed();
    // A moveto adds no length; the close from (3,4) back to (0,0) measures 5, like the line.
    EXPECT_EQ(path.lengthOfElement(0), 0.0f);
    EXPECT_EQ(path.lengthOfElement(1), 5.0f);
    EXPECT_EQ(path.lengthOfElement(2), 5.0f);
    EXPECT_EQ(path.length(), 10.0f);
    // From the last element nextElementFrom wraps to 0 here, and lengthToElement(2) sums elements
    // 0 and 1, 0 + 5 = 5.
    EXPECT_EQ(path.nextElementFrom(2), 0);
    EXPECT_EQ(path.nextElementFrom(1), 2);
    EXPECT_EQ(path.lengthToElement(2), 5.0f);
}

TEST(TDBezierPathCache, CurveLengthIsArcLengthWithinTheTenthTolerance)
{
    TDBezierPath path;
    path.moveTo(Point(0, 0));
    path.curveTo(Point(100, 0), Point(0, 100), Point(100, 100));
    const Point V[4] = {Point(0, 0), Point(0, 100), Point(100, 100), Point(100, 0)};
    // The cached curve length must equal arclen with tolerance 0.1 exactly, not merely nearly.
    EXPECT_EQ(path.lengthOfElement(1), arclen(V, 0.1f));
}

TEST(TDBezierPathCache, IndexesOutOfRangeAnswerZero)
{
    const TDBezierPath path = triangleOpenAndClosed();
    EXPECT_EQ(path.lengthOfElement(-1), 0.0f);
    EXPECT_EQ(path.lengthOfElement(3), 0.0f);
    EXPECT_EQ(path.calculateLengthOfElement(99), 0.0f);
    // A negative index is only stepped forward (-5 gives -4), an index past the end of
    // lengthToElement gives the total 10, and bounds out of range give an empty Rect.
    EXPECT_EQ(path.nextElementFrom(-5), -4);
    EXPECT_EQ(path.lengthToElement(99), 10.0f);
    EXPECT_EQ(path.controlBoundsOfElement(7), Rect());
}

TEST(TDBezierPathCache, AppendingMeasuresAsAFullRebuildWould)
{
    // The fixed seed makes the 20 random paths the same on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        TDBezierPath path;
        const TDBezierPath source = randomPath(random, 40);
        // Built element by element, in chunks, and through every appending
        // operation.
        path.appendBezierPath(source, 0, 13);
        // Splitting the source at element 13 makes the second append continue a path that already
        // holds measured elements.
        path.appendBezierPath(source, 13, 40);
        path.appendRect(Rect(10, 10, 30, 20));
        path.appendOvalInRect(Rect(50, 50, 40, 30));
        path.lineTo(Point(5, 5));
        path.appendArcWithCenter(Point(100, 100), 30, 0, 200);
        path.relativeCurveTo(Point(10, 0), Point(3, 5), Point(7, 5));
        const Point points[] = {Point(1, 2), Point(3, 4), Point(5, 9)};
        path.appendPoints(points);
        path.appendArcFromPoint(Point(40, 9), Point(40, 40), 5);
        // Appending the path to itself doubles its elements while reading from the same path that
        // is growing.
        path.appendPath(path);
        expectMeasuredFromScratch(path);
    }
}

TEST(TDBezierPathCache, TransformMeasuresEveryElementAgain)
{
    TDBezierPath path;
    path.moveTo(Point(0, 0));
    path.lineTo(Point(30, 40));
    path.curveTo(Point(100, 0), Point(50, 60), Point(90, 60));
    path.close();
    const TDBezierPath before = path;
    path.transform(AffineTransform::makeScale(2, 2));
    // Under a uniform scale by 2, line and close lengths double exactly; curves only within 0.5,
    // because the 0.1 flattening tolerance is the same at either scale.
    EXPECT_EQ(path.lengthOfElement(1), 2 * before.lengthOfElement(1));
    // Curves are measured within 0.1 per flat piece, at either scale.
    EXPECT_NEAR(path.lengthOfElement(2), 2 * before.lengthOfElement(2), 0.5);
    EXPECT_EQ(path.lengthOfElement(3), 2 * before.lengthOfElement(3));
    EXPECT_NEAR(path.length(), 2 * before.length(), 0.5);
    expectMeasuredFromScratch(path);
}

// A copy does not take the running sums with it: whatever is done to it
// next, it measures as a path measured from scratch.
TEST(TDBezierPathCache, CopiesMeasureAsFromScratchWhateverIsDoneNext)
{
    // Each case names itself for SCOPED_TRACE and gives the edit applied to both copies.
    struct Case {
        const char *name;
        void (*change)(TDBezierPath &);
    };
    const std::vector<Case> cases = {
        {"nothing", [](TDBezierPath &) {}},
        {"appended to",
         [](TDBezierPath &p) {
             p.lineTo(Point(7, 9));
             p.moveTo(Point(50, 50));
             p.curveTo(Point(60, 70), Point(80, 40), Point(90, 55));
         }},
        {"transformed", [](TDBezierPath &p) { p.transform(AffineTransform(2, 0.5f, -1, 3, 10, 20)); }},
        {"points set",
         [](TDBezierPath &p) {
             const Point to(-5, 12);
             // Replaces the point of element 1, the lineto, with (-5,12).
             p.setAssociatedPoints(&to, 1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TDBezierPath source;
        source.moveTo(Point(0, 0));
        source.lineTo(Point(30, 40));
        source.curveTo(Point(100, 0), Point(50, 60), Point(90, 60));
        source.close();
        source.moveTo(Point(200, 200));
        source.lineTo(Point(210, 230));
        // Asking for length() makes the source hold running sums before it is copied.
        EXPECT_GT(source.length(), 0.0f); // the sums the copies leave behind
        TDBezierPath constructed(source);
        TDBezierPath assigned;
        assigned.moveTo(Point(1, 1));
        assigned.lineTo(Point(4, 5));
        // The target holds its own total of 5 first, so the check catches an assignment that keeps
        // it.
        EXPECT_EQ(assigned.length(), 5.0f); // sums the assignment must not keep
        assigned = source;
        for (TDBezierPath *copy : {&constructed, &assigned}) {
            c.change(*copy);
            expectMeasuredFromScratch(*copy);
        }
        // The source is checked again to show that editing the copies left its measurements
        // intact.
        expectMeasuredFromScratch(source);
    }
}

// Replacing the points of an element used to leave the old element length
// in place (and, on the program's path type, a total of 0), so that every
// position along the path was wrong after a node drag.
TEST(TDBezierPathCache, SettingPointsKeepsLengthsAndTotalRight)
{
    struct Case {
        const char *name;
        int index;
        std::vector<Point> points;
    };
    // Moving element 0 shifts the start of the closed subpath, so the first line and the close
    // both change; changing element 3 changes the close after it as well.
    const std::vector<Case> cases = {
        {"line end", 1, {Point(0, 50)}},
        {"curve", 2, {Point(10, 80), Point(60, 90), Point(70, 10)}},
        {"move of a closed subpath", 0, {Point(-20, -20)}},
        {"element before the close", 3, {Point(5, 5)}},
    };
    for (const Case &c : cases) {
        TDBezierPath path;
        path.moveTo(Point(0, 0));
        path.lineTo(Point(30, 40));
        path.curveTo(Point(100, 0), Point(50, 60), Point(90, 60));
        path.lineTo(Point(100, 10));
        path.close();
        path.moveTo(Point(200, 200));
        path.lineTo(Point(210, 200));
        // Each case supplies as many points as its element takes: one for a move or line, three
        // for the curve.
        path.setAssociatedPoints(c.points.data(), c.index);
        SCOPED_TRACE(c.name);
        expectMeasuredFromScratch(path);
        // The total must be positive, not left at 0, after the points change.
        EXPECT_GT(path.length(), 0.0f);
    }
}

TEST(TDBezierPathCache, RemoveAllPointsEmptiesTheCache)
{
    TDBezierPath path = triangleOpenAndClosed();
    // After clearing, new elements are measured from an empty cache: (1,1) to (1,3) gives 2.
    path.removeAllPoints();
    EXPECT_EQ(path.elementCount(), 0);
    EXPECT_EQ(path.length(), 0.0f);
    path.moveTo(Point(1, 1));
    path.lineTo(Point(1, 3));
    EXPECT_EQ(path.length(), 2.0f);
}

TEST(TDBezierPathCache, ClassConstructorsAreMeasured)
{
    const TDBezierPathCache rect = TDBezierPathCache::bezierPathWithRect(Rect(0, 0, 10, 20));
    // A 10 by 20 rectangle has perimeter 2 × (10 + 20) = 60; the oval in a 100 by 100 square
    // should come within 1 of a circle's circumference, π × 100 ≈ 314.16.
    EXPECT_EQ(rect.length(), 60.0f);
    const TDBezierPathCache oval = TDBezierPathCache::bezierPathWithOvalInRect(Rect(0, 0, 100, 100));
    EXPECT_NEAR(oval.length(), 314.16, 1.0);
    EXPECT_EQ(TDBezierPathCache::bezierPath().elementCount(), 0);
}

TEST(TDBezierPath, CopyHasTheElementsAndLengthsButDefaultAttributes)
{
    // Returns 0.5 everywhere; it exists only so the copy's pressure pointer can be checked for
    // null.
    struct Half : PressureSource {
        float pressureAt(float) const override { return 0.5f; }
    } half;
    TDBezierPath path = triangleOpenAndClosed();
    path.setLineWidth(7);
    path.setWindingRule(WindingRule::EvenOdd);
    path.setPressure(&half);
    // copy() keeps elements and lengths but gives line width 1, the NonZero rule and no pressure.
    const TDBezierPath copy = path.copy();
    EXPECT_EQ(elementsOf(copy), elementsOf(path));
    EXPECT_EQ(copy.length(), path.length());
    EXPECT_EQ(copy.lineWidth(), 1.0f);
    EXPECT_EQ(copy.windingRule(), WindingRule::NonZero);
    EXPECT_EQ(copy.pressure(), nullptr);
}

TEST(TDBezierPath, PathWithPathTakesJoinAndCapOnly)
{
    PathBase base;
    base.moveTo(Point(0, 0));
    base.lineTo(Point(1, 0));
    base.setLineJoinStyle(LineJoinStyle::Bevel);
    base.setLineCapStyle(LineCapStyle::Round);
    base.setLineWidth(9);
    base.setWindingRule(WindingRule::EvenOdd);
    // Elements, join and cap come from the base; width and winding rule fall back to their
    // defaults.
    const TDBezierPath path = TDBezierPath::bezierPathWithPath(base);
    EXPECT_EQ(elementsOf(path), elementsOf(base));
    EXPECT_EQ(path.lineJoinStyle(), LineJoinStyle::Bevel);
    EXPECT_EQ(path.lineCapStyle(), LineCapStyle::Round);
    EXPECT_EQ(path.lineWidth(), 1.0f);
    EXPECT_EQ(path.windingRule(), WindingRule::NonZero);
    EXPECT_EQ(path.length(), 1.0f);
}

TEST(TDBezierPath, ReversedAndFlattenedPathsAreMeasured)
{
    TDBezierPath path;
    path.setLineJoinStyle(LineJoinStyle::Round);
    path.moveTo(Point(0, 0));
    path.curveTo(Point(100, 0), Point(0, 100), Point(100, 100));
    path.lineTo(Point(100, -20));
    // Reversing keeps the join style; the length may differ by up to 0.05 because the curve is
    // measured running backward.
    const TDBezierPath reversed = path.bezierPathByReversingPath();
    EXPECT_EQ(reversed.lineJoinStyle(), LineJoinStyle::Round);
    EXPECT_NEAR(reversed.length(), path.length(), 0.05);
    expectMeasuredFromScratch(reversed);
    const TDBezierPath flat = path.bezierPathByFlatteningPath();
    // Flattening turns the curve into several lines, so there are more than 3 elements and the
    // total only comes within 1.
    EXPECT_GT(flat.elementCount(), 3);
    EXPECT_NEAR(flat.length(), path.length(), 1.0);
    expectMeasuredFromScratch(flat);
}

TEST(TDBezierPath, AppendCurveSkipsACurveThatEndsWhereItStarts)
{
    const Point closedLoop[4] = {Point(5, 5), Point(50, 0), Point(0, 50), Point(5, 5)};
    TDBezierPath empty;
    // On an empty path, a curve whose P0 equals P3 leaves just a moveto, and no curve is added.
    empty.appendCurve(closedLoop);
    EXPECT_EQ(typesOf(empty), std::vector<Type>{Type::MoveTo});

    TDBezierPath path;
    path.moveTo(Point(0, 0));
    // After an existing moveto the same loop adds nothing, so the count stays 1.
    path.appendCurve(closedLoop);
    EXPECT_EQ(path.elementCount(), 1);

    // The current point is not compared with P0.
    const Point open[4] = {Point(5, 5), Point(6, 0), Point(7, 0), Point(9, 9)};
    path.appendCurve(open);
    ASSERT_EQ(path.elementCount(), 2);
    // Only P1 to P3 are stored, as a curveto from the current point (0,0), not from P0 (5,5).
    EXPECT_EQ(elementsOf(path)[1], (ElementView{Type::CurveTo, {Point(6, 0), Point(7, 0), Point(9, 9)}}));
}

TEST(TDBezierPath, AppendElementRange)
{
    const TDBezierPath source = [] {
        TDBezierPath p;
        p.moveTo(Point(0, 0));
        p.lineTo(Point(10, 0));
        p.curveTo(Point(20, 10), Point(12, 0), Point(20, 2));
        p.close();
        return p;
    }();
    TDBezierPath path;
    path.moveTo(Point(-5, -5));
    // The range is start-inclusive and end-exclusive: [1,4) takes the lineto, curveto and close
    // and leaves out the source's moveto.
    path.appendBezierPath(source, 1, 4);
    EXPECT_EQ(typesOf(path), (std::vector<Type>{Type::MoveTo, Type::LineTo, Type::CurveTo, Type::ClosePath}));
    // Nothing for an empty or reversed range; clamped to the source.
    path.appendBezierPath(source, 3, 3).appendBezierPath(source, 4, 1);
    EXPECT_EQ(path.elementCount(), 4);
    TDBezierPath clamped;
    // Clamped to [0,4), so all four source elements are copied.
    clamped.appendBezierPath(source, -3, 99);
    EXPECT_EQ(elementsOf(clamped), elementsOf(source));
    // From the receiver itself.
    clamped.appendBezierPath(clamped, 0, 2);
    // Appending its own first two elements gives 4 + 2 = 6.
    EXPECT_EQ(clamped.elementCount(), 6);
    expectMeasuredFromScratch(clamped);
}

TEST(TDBezierPath, SplitYieldsOnePathPerDrawingSubpath)
{
    TDBezierPath path;
    path.moveTo(Point(0, 0));
    path.lineTo(Point(1, 0));
    path.moveTo(Point(5, 5));
    path.moveTo(Point(6, 6));
    path.lineTo(Point(7, 6));
    path.close();
    path.moveTo(Point(9, 9));
    // A moveto with nothing drawn after it, (5,5) followed by another move and the trailing (9,9),
    // yields no part; the second part's 1-unit line plus its 1-unit close gives 2.
    const std::vector<TDBezierPath> parts = path.split();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(elementsOf(parts[0]),
              (std::vector<ElementView>{{Type::MoveTo, {Point(0, 0)}}, {Type::LineTo, {Point(1, 0)}}}));
    EXPECT_EQ(typesOf(parts[1]), (std::vector<Type>{Type::MoveTo, Type::LineTo, Type::ClosePath}));
    EXPECT_EQ(parts[1].length(), 2.0f);
}
