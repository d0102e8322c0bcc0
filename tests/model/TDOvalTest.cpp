/*
 * Tests the oval shape: the unit-square path it builds for a full ellipse, an arc or a pie, its
 * four handle points and their hit testing, handle drags that change the angles, the joined flag
 * and the size, undo registration, editing bounds, drawing of handles, and round trips through the
 * dictionary and the keyed archive. Each oval is built by a helper that maps the unit square onto
 * the given bounds. Drag tests wrap transformControl calls between startManipulation and
 * stopManipulation. They read the status text that the scene's document records.
 */
#include "ShapeTestDoubles.h"

#include "model/TDModelArchiving.h"
#include "model/TDOval.h"
#include "model/TDStrokeStyle.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace scrivane;
using namespace scrivane::test;

namespace {

// The oval's transformation maps the unit square onto `bounds`, so a 100 x 100 oval at the origin
// has its centre at (50, 50) and a radius of 50.
std::shared_ptr<TDOval> oval(const Rect &bounds)
{
    auto o = std::make_shared<TDOval>();
    o->setTransformation(TDGraphic::transformForBounds(bounds));
    return o;
}

// Handle points come out of trigonometry and transforms, so both coordinates are compared within a
// tolerance rather than exactly.
void expectNear(Point actual, Point expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// The drag that takes a handle of a 100 x 100 oval at the origin from `from`
// to the point at `degrees` and `radius` (in unit-square terms) around the
// centre.
AffineTransform dragTo(Point from, double degrees, double radius)
{
    // Converts degrees to radians.
    const double a = degrees / 57.29577951308232;
    // The sine is subtracted because document y grows downward. For example, 45 degrees at radius
    // 0.3 gives (50 + 30 * 0.7071, 50 - 30 * 0.7071), about (71.21, 28.79).
    const Point to(float(50 + 100 * radius * std::cos(a)), float(50 - 100 * radius * std::sin(a)));
    // The drag is the translation from the handle's starting point to the target, which is what
    // transformControl receives.
    return AffineTransform::makeTranslation(to.x - from.x, to.y - from.y);
}

} // namespace

TEST(TDOval, PathsOfEllipsesArcsAndPies)
{
    auto a = std::make_shared<TDOval>();
    auto b = std::make_shared<TDOval>();
    // Two default ovals are expected to give the same path.
    EXPECT_EQ(a->bezierPath(), b->bezierPath()); // the one full ellipse
    // The path lives in the unit square and is placed by the transformation, so an untransformed
    // ellipse spans (0, 0) to (1, 1).
    EXPECT_EQ(a->bezierPath()->bounds(), Rect(0, 0, 1, 1));

    // Angle A keeps its default of 0, so angle B at 90 leaves a quarter arc: one move followed by
    // one curve.
    b->setAngleB(90);
    auto arc = b->bezierPath();
    ASSERT_EQ(arc->elementCount(), 2);
    Point p[3];
    EXPECT_EQ(arc->elementAtIndex(0, p), PathElementType::MoveTo);
    expectNear(p[0], Point(0.5f, 0)); // -90 degrees
    EXPECT_EQ(arc->elementAtIndex(1, p), PathElementType::CurveTo);
    expectNear(p[2], Point(1, 0.5f)); // 0 degrees

    // Joining turns the arc into a pie by adding a line to the centre and a close, for four
    // elements.
    b->setJoined(true);
    auto pie = b->bezierPath();
    ASSERT_EQ(pie->elementCount(), 4);
    // For a LineTo only p[0] is filled, and here it is the unit-square centre.
    EXPECT_EQ(pie->elementAtIndex(2, p), PathElementType::LineTo);
    expectNear(p[0], Point(0.5f, 0.5f));
    EXPECT_EQ(pie->elementAtIndex(3), PathElementType::ClosePath);

    // Equal angles, whatever they are, are the full ellipse.
    b->setAngleA(90);
    EXPECT_EQ(b->bezierPath(), a->bezierPath());
}

TEST(TDOval, HandlePoints)
{
    auto o = oval(Rect(0, 0, 100, 100));
    o->setAngleA(90);
    o->setAngleB(180);
    // With angle A at 90 and angle B at 180, the angle handles sit on the rim at the top (50, 0)
    // and the left (0, 50). They coincide with the height handle -3 and the width handle -4, which
    // sit at the top and left midpoints.
    expectNear(o->node(-1), Point(50, 0));
    expectNear(o->node(-2), Point(0, 50));
    expectNear(o->node(-3), Point(50, 0));
    expectNear(o->node(-4), Point(0, 50));
    // Indices that name no handle give the origin.
    expectNear(o->node(3), Point());

    DrawingCanvas canvas;
    // (52, 2) lies within reach of both -1 and -3, which share a place; the expected answer is -1.
    EXPECT_EQ(o->nodeUnderPoint(Point(52, 2), &canvas), -1); // -1 before -3 at the same place
    EXPECT_EQ(o->nodeUnderPoint(Point(1, 49), &canvas), -2);
    // The centre is no handle, so the hit test reports TDNotFound.
    EXPECT_EQ(o->nodeUnderPoint(Point(50, 50), &canvas), TDNotFound);
}

TEST(TDOval, AngleHandlesMakePiesInsideAndArcsOutside)
{
    // `radius` is in unit-square terms, so the rim lies at 0.5: cases below it expect a pie and
    // cases above it expect an arc.
    struct Case {
        double degrees;
        double radius;
        unsigned flags;
        float angleA;
        bool joined;
        QString status;
    };
    // Angle B stands at 90 degrees; handle A starts at 0 degrees, (100, 50).
    const Case cases[] = {
        {45, 0.3, 0, 45, true, QStringLiteral("Angles: 45.00° to 90.00°")},
        {45, 0.7, 0, 45, false, QStringLiteral("Angles: 45.00° to 90.00°")},
        // Within 3 degrees of angle B the shape closes, unless Option.
        {88, 0.4, 0, 90, true, QStringLiteral("Angles: 90.00° to 90.00°")},
        {88, 0.4, TDEvent::Alternate, 88, true, QStringLiteral("Angles: 88.00° to 90.00°")},
        // Shift rounds to 15 degrees.
        {50, 0.4, TDEvent::Shift, 45, true, QStringLiteral("Angles: 45.00° to 90.00°")},
        // Negative angles are shown a turn later.
        {-30, 0.4, 0, -30, true, QStringLiteral("Angles: 330.00° to 90.00°")},
        // On the left the angle is taken from below -90.
        {135, 0.4, 0, -225, true, QStringLiteral("Angles: 135.00° to 90.00°")},
    };
    // Each case gets a fresh scene, so angle B, the joined flag and the recorded status texts
    // start over.
    for (const Case &c : cases) {
        ShapeScene scene;
        auto o = scene.add(oval(Rect(0, 0, 100, 100)));
        o->setAngleB(90);
        o->startManipulation();
        // The drag is always taken from handle A's start at (100, 50). The flags carry Shift or
        // Alternate when the case tests snapping or its override.
        o->transformControl(-1, dragTo(Point(100, 50), c.degrees, c.radius), c.flags);
        EXPECT_NEAR(o->angleA(), c.angleA, 1e-3) << c.degrees;
        EXPECT_EQ(o->joined(), c.joined) << c.degrees;
        ASSERT_FALSE(scene.document.statusTexts.empty());
        // The status shows both angles with two decimals and adds a turn to negatives: -30 is
        // shown as 330 and -225 as 135.
        EXPECT_EQ(scene.document.statusTexts.back(), c.status);
        o->stopManipulation();
    }
}

// The cases show roundedAngle snapping to multiples of 15, with halves going away from zero. 20 /
// 15 = 1.33 gives 15, 7 / 15 = 0.47 gives 0, -23 / 15 = -1.53 gives -30, and ±22.5 gives ±30.
TEST(TDOval, ShiftRoundsHalvesAwayFromZero)
{
    const std::pair<float, float> cases[] = {{20, 15},      {-20, -15},  {-23, -30},
                                             {-22.5f, -30}, {22.5f, 30}, {7, 0}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(TDOval::roundedAngle(in), out) << in;
}

TEST(TDOval, SizeHandlesScaleAboutTheCentreLine)
{
    // Each size case pairs a drag of one size handle with the percentage shown in the status and
    // the bounds expected afterwards.
    struct Case {
        int handle;
        AffineTransform drag;
        QString status;
        Rect bounds;
    };
    // A 100 x 100 oval at the origin; height handle at (50, 0), width
    // handle at (0, 50).
    const Case cases[] = {
        {-3, AffineTransform::makeTranslation(0, 50), QStringLiteral("Height: 0.00%"), Rect(0, 50, 100, 0)},
        {-3, AffineTransform::makeTranslation(0, -50), QStringLiteral("Height: 200.00%"),
         Rect(0, -50, 100, 200)},
        {-3, AffineTransform::makeTranslation(0, 100), QStringLiteral("Height: -100.00%"),
         Rect(0, 0, 100, 100)},
        {-4, AffineTransform::makeTranslation(25, 0), QStringLiteral("Width: 50.00%"), Rect(25, 0, 50, 100)},
    };
    // Moving the height handle by 50 reaches the centre line (0%), and moving it by -50 doubles
    // the height about y = 50. Moving it by 100 mirrors the oval onto its own bounds (-100%).
    // Moving the width handle by 25 halves the width about x = 50.
    for (const Case &c : cases) {
        ShapeScene scene;
        auto o = scene.add(oval(Rect(0, 0, 100, 100)));
        o->startManipulation();
        o->transformControl(c.handle, c.drag, 0);
        ASSERT_FALSE(scene.document.statusTexts.empty());
        EXPECT_EQ(scene.document.statusTexts.back(), c.status);
        // The bounds are compared field by field, with the status text as the failure message to
        // tell the cases apart.
        EXPECT_NEAR(o->bounds().minX(), c.bounds.minX(), 1e-3) << c.status.toStdString();
        EXPECT_NEAR(o->bounds().minY(), c.bounds.minY(), 1e-3) << c.status.toStdString();
        EXPECT_NEAR(o->bounds().width(), c.bounds.width(), 1e-3) << c.status.toStdString();
        EXPECT_NEAR(o->bounds().height(), c.bounds.height(), 1e-3) << c.status.toStdString();
        o->stopManipulation();
    }
}

TEST(TDOval, SettersRegisterChangesAndADragRegistersAtItsEnd)
{
    ShapeScene scene;
    auto o = scene.add(oval(Rect(0, 0, 100, 100)));
    TDUndoManager &undo = scene.document.undo();
    o->setAngleA(0); // unchanged
    // Joined is false by default, so this set changes nothing either, and no undo action is
    // expected.
    o->setJoined(false);
    EXPECT_FALSE(undo.canUndo());
    // A real change registers one action, and undoing it leaves nothing more to undo.
    o->setAngleB(90);
    undo.undo();
    EXPECT_EQ(o->angleB(), 0);
    EXPECT_FALSE(undo.canUndo());
    o->setAngleB(90);
    // Angle B stays at 90 as the baseline. Clearing the stack leaves the drag below as the only
    // undoable step.
    undo.removeAllActions();

    // The group makes every change of the drag undo as one step.
    undo.beginUndoGrouping();
    o->startManipulation();
    o->transformControl(-1, dragTo(Point(100, 50), 45, 0.3), 0);
    o->transformControl(-1, dragTo(Point(100, 50), 30, 0.2), 0);
    // During a drag no change is registered; registration is expected only when the manipulation
    // stops.
    EXPECT_FALSE(undo.lastRegistration()); // nothing yet
    // Stopping registers the net change since startManipulation: angle A from 0 to 30 and joined
    // from false to true. Only the last drag position (30 degrees, radius 0.2, inside the rim)
    // counts.
    o->stopManipulation();
    undo.endUndoGrouping();
    EXPECT_NEAR(o->angleA(), 30, 1e-3);
    EXPECT_TRUE(o->joined());

    // A single undo is expected to restore both angle A and joined while leaving angle B at 90,
    // and then nothing is left to undo.
    undo.undo();
    EXPECT_EQ(o->angleA(), 0);
    EXPECT_EQ(o->angleB(), 90);
    EXPECT_FALSE(o->joined());
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    EXPECT_NEAR(o->angleA(), 30, 1e-3);
    EXPECT_TRUE(o->joined());
}

TEST(TDOval, DragsThroughASingularTransformationAreSkipped)
{
    ShapeScene scene;
    // A zero height gives a transformation that cannot be inverted, so no pointer position can be
    // mapped back into the unit square.
    auto o = scene.add(oval(Rect(0, 0, 100, 0)));
    o->setAngleB(90);
    o->startManipulation();
    // Drags of the angle handle, the height handle and the width handle are all expected to leave
    // the angle and the transformation unchanged and to post no status.
    o->transformControl(-1, AffineTransform::makeTranslation(-30, -30), 0);
    o->transformControl(-3, AffineTransform::makeTranslation(0, 10), 0);
    o->transformControl(-4, AffineTransform::makeTranslation(10, 0), 0);
    EXPECT_EQ(o->angleA(), 0);
    EXPECT_EQ(o->transformation(), TDGraphic::transformForBounds(Rect(0, 0, 100, 0)));
    EXPECT_TRUE(scene.document.statusTexts.empty());
    o->stopManipulation();
    // After the manipulation the cached path must still hold only finite coordinates.
    EXPECT_TRUE(isFinitePath(*o->cachedBezierPath()));
}

TEST(TDOval, EditingBoundsCoverTheWholeEllipse)
{
    auto o = oval(Rect(0, 0, 100, 100));
    o->setAngleB(90); // the top right quarter
    // Plain bounds follow the drawn quarter arc, which starts at x = 50.
    EXPECT_NEAR(o->bounds().minX(), 50, 1e-3);
    // Editing bounds are expected to cover the whole ellipse, whose handles can lie outside the
    // drawn arc.
    const Rect editing = o->editingBounds();
    EXPECT_LE(editing.minX(), 0);
    EXPECT_LE(editing.minY(), 0);
    EXPECT_GE(editing.maxX(), 100);
    EXPECT_GE(editing.maxY(), 100);
    // With a shadow, the editing bounds grow to the left by at least the shadow's radius plus its
    // distance.
    o->compositing().setHasShadow(true);
    EXPECT_LE(o->editingBounds().minX(),
              -o->compositing().shadowRadius() - o->compositing().shadowDistance());
}

TEST(TDOval, DrawsItsFourHandles)
{
    ShapeScene scene;
    auto o = scene.add(oval(Rect(0, 0, 100, 100)));
    o->setAngleB(90);
    // The canvas records each handle's point and type, in drawing order: height, width, angle A,
    // then angle B.
    scene.canvas.drawEditing(*o, 120, 120);
    ASSERT_EQ(scene.canvas.handles.size(), 4u);
    EXPECT_EQ(scene.canvas.handles[0], std::make_pair(Point(50, 0), HandleType::Edge));
    EXPECT_EQ(scene.canvas.handles[1], std::make_pair(Point(0, 50), HandleType::Edge));
    EXPECT_EQ(scene.canvas.handles[2], std::make_pair(Point(100, 50), HandleType::CurveControl));
    EXPECT_EQ(scene.canvas.handles[3].second, HandleType::CurveControl);
    // Angle B at 90 degrees lands at (50, 0) through cos and sin, so it is compared within a
    // tolerance.
    expectNear(scene.canvas.handles[3].first, Point(50, 0));
}

TEST(TDOval, DictionaryAndArchive)
{
    // Registration lets the unarchiver turn a stored class name back into a TDOval.
    TDModelArchiving::registerClasses();
    auto o = oval(Rect(5, 6, 70, 80));
    o->setName(QStringLiteral("Pie"));
    o->setAngleA(-30);
    o->setAngleB(120);
    o->setJoined(true);
    o->strokeStyle()->setStrokeWidth(3);
    const PropertyList d = o->toYAML();
    EXPECT_EQ(d.value(QStringLiteral("angleA")).toFloat(), -30);
    EXPECT_EQ(d.value(QStringLiteral("angleB")).toFloat(), 120);
    EXPECT_EQ(d.value(QStringLiteral("joined")), PropertyList(true));
    // The joined key is written even when it is false.
    EXPECT_EQ(oval(Rect(0, 0, 1, 1))->toYAML().value(QStringLiteral("joined")), PropertyList(false));

    const auto copy = TDOval::objectWithYAML(d);
    EXPECT_EQ(copy->toYAML(), d);
    // The rebuilt oval is expected to produce the same pie, checked by its element count.
    EXPECT_EQ(copy->cachedBezierPath()->elementCount(), o->cachedBezierPath()->elementCount());

    // The archive round trip goes through the object itself rather than its dictionary, then casts
    // the root back to TDOval.
    const auto data = KeyedArchiver::archivedData(PropertyList(o));
    ASSERT_TRUE(data);
    const auto root = KeyedUnarchiver::unarchive(*data);
    ASSERT_TRUE(root);
    const auto back = root->objectAs<TDOval>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toYAML(), d);
    EXPECT_EQ(back->bounds(), o->bounds());

    // Keys holding values of the wrong kind are skipped and keep their defaults, while the
    // remaining keys, such as angleB, are still read.
    PropertyList wrong = d;
    wrong.insert(QStringLiteral("angleA"), QStringLiteral("north"));
    wrong.insert(QStringLiteral("joined"), PropertyList(PropertyList::Array()));
    const auto skipped = TDOval::objectWithYAML(wrong);
    EXPECT_EQ(skipped->angleA(), 0);
    EXPECT_FALSE(skipped->joined());
    EXPECT_EQ(skipped->angleB(), 120);
}
