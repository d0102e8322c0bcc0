/*
 * Tests for building a CommandPath. They cover the indices appending calls return, the subpath
 * bookkeeping (the open flag, the command count kept on each moveto, the pending moveto and
 * bezier), multi-point and delayed beziers, repeat dropping and back data in the polyline, the
 * payloads of cubic, arc and weighted commands, and command arrays larger than
 * engine::kLargeBlockBytes.
 */
#include "geometry/CommandPath.h"
#include "geometry/PolyGraph.h"

#include <gtest/gtest.h>

namespace scrivane {
namespace {

TEST(CommandPath, LineToOnAnEmptyPathStartsASubpath)
{
    CommandPath p;
    // With no current subpath, lineTo inserts a moveto at index 0 and returns 0. It does not
    // append a line, so the next lineTo returns 1.
    EXPECT_EQ(p.lineTo(1, 2), 0);
    EXPECT_EQ(p.command(0).type(), kPathMoveTo);
    EXPECT_TRUE(p.flags() & CommandPath::kSubpathOpen);
    EXPECT_EQ(p.lineTo(3, 4), 1);
    EXPECT_EQ(p.command(1).type(), kPathLineTo);
    // A plain line carries no associated point (-1) and spans the full parameter range 0 to 1.
    EXPECT_EQ(p.command(1).associatedPoint, -1);
    EXPECT_EQ(p.command(1).tStart, 0.0f);
    EXPECT_EQ(p.command(1).tEnd, 1.0f);
}

TEST(CommandPath, SubpathLengthsAreRecorded)
{
    CommandPath p;
    p.moveTo(0, 0);
    p.lineTo(1, 0);
    p.lineTo(1, 1);
    // close returns its own index, 3. The moveto's count of 4 covers the moveto, both lines and
    // the close.
    EXPECT_EQ(p.close(), 3);
    EXPECT_EQ(p.command(0).count, 4);
    EXPECT_EQ(p.close(), -1) << "no subpath is open";

    CommandPath q;
    q.moveTo(0, 0);
    q.lineTo(1, 0);
    q.moveTo(5, 5);
    // A new moveTo records the previous subpath's count (moveto plus one line, so 2) without any
    // close. pendingMoveTo then gives the new moveto's index, 2.
    EXPECT_EQ(q.command(0).count, 2);
    EXPECT_EQ(q.pendingMoveTo(), 2);
}

TEST(CommandPath, MultiPointBezierCollectsItsIntermediatePoints)
{
    CommandPath p;
    p.moveTo(0, 0);
    const int b = p.bezierTo(10, 0);
    p.intermBezierTo(2, 5);
    p.intermBezierTo(8, 5);
    p.lineTo(20, 0);
    ASSERT_EQ(p.commandCount(), 5);
    // The bezier at index 1 counts its two intermediate points, at indices 2 and 3. The lineTo at
    // index 4 ends it, so no bezier is pending afterwards.
    EXPECT_EQ(p.command(b).count, 2);
    EXPECT_EQ(p.command(b).x, 10.0f);
    EXPECT_EQ(p.command(b + 1).type(), kPathIntermediatePoint);
    EXPECT_EQ(p.command(4).type(), kPathLineTo);
    EXPECT_EQ(p.pendingBezier(), -1);
}

TEST(CommandPath, DelayedBezierIsEndedOrDropped)
{
    CommandPath p;
    p.moveTo(0, 0);
    // A delayed bezier has no end point yet. endBezier supplies (6,0), which leaves the moveto,
    // the bezier and one intermediate point.
    const int b = p.delayedBezierTo();
    p.intermBezierTo(3, 3);
    p.endBezier(6, 0);
    EXPECT_EQ(p.command(b).x, 6.0f);
    EXPECT_EQ(p.commandCount(), 3);

    CommandPath q;
    q.moveTo(0, 0);
    q.delayedBezierTo();
    q.intermBezierTo(3, 3);
    // finishBezier on a delayed bezier that never got an end returns -1. It removes the bezier and
    // its intermediate point, so only the moveto remains.
    EXPECT_EQ(q.finishBezier(), -1);
    EXPECT_EQ(q.commandCount(), 1);

    CommandPath r;
    r.moveTo(0, 0);
    r.bezierTo(4, 4);
    r.intermBezierTo(1, 3);
    r.close();
    ASSERT_EQ(r.commandCount(), 2) << "close drops the open bezier";
    EXPECT_EQ(r.command(1).type(), kPathClose);
}

TEST(CommandPath, PolylinePointsDropExactRepeats)
{
    CommandPath p;
    // addPointPlain returns the new point's index, or -1 when the point repeats the last one
    // exactly. Passing true as the third argument (a moveto) adds the repeat anyway, as index 1.
    EXPECT_EQ(p.addPointPlain(3, 4, false), 0);
    EXPECT_EQ(p.addPointPlain(3, 4, false), -1);
    EXPECT_EQ(p.addPointPlain(3, 4, true), 1);
    EXPECT_EQ(p.addForcedPoint(), -1) << "a moveto point is not repeated";
    p.setBackData(true);
    EXPECT_EQ(p.pointCount(), 0) << "switching the layout empties the polyline";
    p.addPointBack(1, 1, 7, 0.5f, false);
    // After the layout switch, the forced point copies the last point's command index 7 and
    // parameter 0.5.
    EXPECT_EQ(p.addForcedPoint(), 1);
    EXPECT_EQ(p.point(1).kind, kPolylineForced);
    EXPECT_EQ(p.point(1).command, 7);
    EXPECT_EQ(p.point(1).t, 0.5f);
}

TEST(CommandPath, ArcAndCubicPayloads)
{
    CommandPath p;
    p.moveTo(0, 0);
    p.cubicTo(3, 0, 1, 2, 1, -2);
    p.arcTo(6, 0, 1.5f, 1.5f, 0.25f, true, false);
    EXPECT_EQ(p.command(1).startTangentY, 2.0f);
    EXPECT_EQ(p.command(1).endTangentY, -2.0f);
    EXPECT_EQ(p.command(2).radiusX, 1.5f);
    EXPECT_TRUE(p.command(2).largeArc);
    EXPECT_FALSE(p.command(2).clockwise);
    p.lineToWeighted(7, 7, 0.5f);
    EXPECT_TRUE(p.command(3).weighted());
    EXPECT_EQ(p.command(3).weight, 0.5f);
}

// Commands beyond the size the engine maps on its own: growing, copying
// and shrinking the array keep every command.
TEST(CommandPath, CommandsInAMappedBlockBehaveAsAnyOther)
{
    // Enough lines to exceed kLargeBlockBytes by 1000 commands. The count is moveto, plus lines,
    // plus close, which is lines + 2.
    const int lines = int(engine::kLargeBlockBytes / sizeof(PathCommand)) + 1000;
    CommandPath p;
    p.moveTo(0, 0);
    for (int i = 1; i <= lines; ++i)
        p.lineTo(float(i % 1000), float(i / 1000));
    p.close();
    ASSERT_EQ(p.commandCount(), lines + 2);
    CommandPath copy = p;
    EXPECT_EQ(copy.command(lines).x, float(lines % 1000));
    EXPECT_EQ(copy.command(lines).y, float(lines / 1000));
    EXPECT_EQ(copy.command(0).count, lines + 2);
    // Resetting the copy leaves the original path intact, as the final check on p shows.
    copy.reset();
    copy.moveTo(1, 1);
    EXPECT_EQ(copy.commandCount(), 1);
    EXPECT_EQ(p.command(lines + 1).type(), kPathClose);
}

} // namespace
} // namespace scrivane
