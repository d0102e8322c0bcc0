/*
 * Tests TDGraphic and its TestShape subclass with gtest. They cover naming on joining a document,
 * change brackets and repaint, undo registration by setters, bounds with shadows, hit testing,
 * manipulation, alignment, fill-transform resets, creation by dragging, style copying, filters,
 * and the dictionary and keyed-archive forms. Most tests build a Scene, whose layer is the
 * document's current layer, and clear undo after setup so canUndo reflects only the step under
 * test. Archive tests register the model and test classes before any archiving, and rendering
 * tests draw into an image and read back single pixels.
 */
#include "ModelTestDoubles.h"
#include "StyleTestDoubles.h"

#include "model/TDFillStyle.h"
#include "model/TDFilter.h"
#include "model/TDGraphicTextEditing.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "model/TDLinkBackGraphic.h"
#include "model/TDModelArchiving.h"
#include "model/TDStrokeStyle.h"
#include "platform/ArchivedColor.h"
#include "platform/ArchivedTransform.h"
#include "platform/EncodedDictionary.h"
#include "platform/GraphicsContext.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/NotificationCenter.h"
#include "platform/effects/EffectFilter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace scrivane;
using namespace scrivane::test;

namespace {

// A document with a canvas and a layer that holds the graphics under test.
struct Scene {
    // Declared before canvas and layer because both take its address, and members are built in
    // declaration order.
    RecordingDocument document;
    RecordingCanvas canvas{&document};
    std::shared_ptr<TDLayer> layer = TDLayer::layerWithName(QStringLiteral("Layer 1"), &document);

    // Makes the layer the current one so add() and tests that look up the current layer see it.
    Scene()
    {
        document.layers.push_back(layer);
        document.setCurrentLayer(layer.get());
    }
    std::shared_ptr<TestShape> add(const Rect &rect)
    {
        // Clearing undo after the insert means a fresh shape leaves canUndo false, which many
        // tests rely on when checking that a setter did or did not register.
        auto shape = TestShape::inRect(rect);
        layer->addGraphic(shape);
        document.undo().removeAllActions();
        return shape;
    }
};

// Counts "TDGraphicDidChange" notifications about one object.
struct ChangeCounter {
    // Observes change notifications posted for this one object, using the counter's own address as
    // the observer token so the destructor can remove it.
    explicit ChangeCounter(const void *object)
    {
        NotificationCenter::defaultCenter().addObserver(this, TDGraphic::didChangeNotification, object,
                                                        [this](const Notification &) { ++count; });
    }
    // Removing the observer here keeps the lambda, which captures this, from running after the
    // counter is gone.
    ~ChangeCounter() { NotificationCenter::defaultCenter().removeObserver(this); }
    int count = 0;
};

// Compares origin and size with a tolerance, because bounds built from half line widths and sines
// do not land exactly on float values.
void expectRectNear(const Rect &actual, const Rect &expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.minX(), expected.minX(), tolerance);
    EXPECT_NEAR(actual.minY(), expected.minY(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

} // namespace

// Unnamed graphics take the document's counter as they join: the shape gets 7, then the group,
// layer, text box and linked graphic take 8 to 11 in turn. The named shape keeps "Mine" and
// consumes no number, since the group after it still gets 8.
TEST(TDGraphic, TakesANumberedNameWhenItEntersADocument)
{
    RecordingDocument document;
    RecordingLayerController panel(document);
    document.setGraphicCounter(7);
    auto shape = std::make_shared<TestShape>();
    shape->setDocument(&document);
    EXPECT_EQ(shape->name(), QStringLiteral("Graphic 7"));
    // The layer panel is reloaded once when the first graphic joins.
    EXPECT_EQ(panel.reloads, 1);

    auto named = std::make_shared<TestShape>();
    named->setName(QStringLiteral("Mine"));
    named->setDocument(&document);
    EXPECT_EQ(named->name(), QStringLiteral("Mine"));

    auto group = std::make_shared<TDGroup>();
    group->setDocument(&document);
    EXPECT_EQ(group->name(), QStringLiteral("Group 8"));

    auto layer = std::make_shared<TDLayer>();
    layer->setDocument(&document);
    EXPECT_EQ(layer->name(), QStringLiteral("Layer 9"));

    // A text box is named for its text, not its shape.
    auto text = std::make_shared<TestShape>();
    text->fillStyle()->setStyleQ(TDFillText);
    text->setDocument(&document);
    EXPECT_EQ(text->name(), QStringLiteral("Text 10"));

    // A linked item is a graphic like any other.
    auto linked = std::make_shared<TDLinkBackGraphic>();
    linked->setDocument(&document);
    EXPECT_EQ(linked->name(), QStringLiteral("Graphic 11"));

    // Entering the same document again changes nothing.
    shape->setDocument(&document);
    // Re-joining the same document keeps the name and draws no new number.
    EXPECT_EQ(shape->name(), QStringLiteral("Graphic 7"));
}

// Two graphics built one after the other must get different integer IDs, and the object form of
// the ID must convert back to the same integer.
TEST(TDGraphic, IdentityNumbersAreUnique)
{
    TDGraphic a;
    TDGraphic b;
    EXPECT_NE(a.IDint(), b.IDint());
    EXPECT_EQ(a.IDobj().toInteger(), a.IDint());
}

TEST(TDGraphic, FloatSettersIgnoreStepsBelowTheirThreshold)
{
    // The default shadow distance is 5, so 5.002 is a step of 0.002 and is dropped with no undo
    // step, while 5.004 is stored and registers; the cut-off lies between those two steps.
    Scene scene;
    auto shape = scene.add(Rect(10, 10, 20, 20));
    shape->compositing().setShadowDistance(5.002f);
    EXPECT_EQ(shape->compositing().shadowDistance(), 5.0f);
    EXPECT_FALSE(scene.document.undo().canUndo());
    shape->compositing().setShadowDistance(5.004f);
    EXPECT_EQ(shape->compositing().shadowDistance(), 5.004f);
    EXPECT_TRUE(scene.document.undo().canUndo());
    // Values that are not numbers never get in.
    shape->compositing().setShadowRadius(NAN);
    shape->compositing().setAlphaValue(NAN);
    // NaN is refused, so radius and alpha keep their defaults of 3 and 1.
    EXPECT_EQ(shape->compositing().shadowRadius(), 3.0f);
    EXPECT_EQ(shape->compositing().alphaValue(), 1.0f);
}

// willChange and didChange nest: only the outermost didChange, taking the count from 1 to 0, posts
// the notification and invalidates the drawing area.
TEST(TDGraphic, NestedBracketsRepaintAndPostOnce)
{
    Scene scene;
    auto shape = scene.add(Rect(10, 10, 20, 20));
    scene.document.invalidatedRects.clear();
    ChangeCounter changes(shape.get());
    shape->willChange();
    shape->willChange();
    shape->didChange();
    EXPECT_EQ(changes.count, 0);
    EXPECT_TRUE(scene.document.invalidatedRects.empty());
    shape->didChange();
    EXPECT_EQ(changes.count, 1);
    ASSERT_EQ(scene.document.invalidatedRects.size(), 1u);
    // The default line of width 1 around (10, 10, 20, 20).
    expectRectNear(scene.document.invalidatedRects[0], Rect(9.5f, 9.5f, 21, 21));
    // An unbalanced close never drives the count below zero.
    shape->didChange();
    // The extra didChange leaves the bracket count at 0 rather than -1.
    EXPECT_EQ(shape->changeCount(), 0);
}

// A plain TDGraphic has no path, so a full bracket posts nothing and invalidates nothing.
TEST(TDGraphic, ABracketAroundAGraphicWithoutPathDoesNothing)
{
    RecordingDocument document;
    auto bare = std::make_shared<TDGraphic>();
    bare->setDocument(&document);
    ChangeCounter changes(bare.get());
    bare->willChange();
    bare->didChange();
    EXPECT_EQ(changes.count, 0);
    EXPECT_TRUE(document.invalidatedRects.empty());
}

// When the graphic is in the canvas selection, the single invalidated rect is the canvas selection
// area, not the graphic's own drawing bounds.
TEST(TDGraphic, RepaintOfASelectedGraphicCoversTheSelection)
{
    Scene scene;
    auto shape = scene.add(Rect(10, 10, 20, 20));
    scene.canvas.selection = {shape};
    scene.canvas.selectionArea = Rect(0, 0, 100, 100);
    scene.document.invalidatedRects.clear();
    shape->compositing().setBlendMode(2);
    ASSERT_EQ(scene.document.invalidatedRects.size(), 1u);
    EXPECT_EQ(scene.document.invalidatedRects[0], Rect(0, 0, 100, 100));
}

// Three alpha changes inside one undo group undo in one step back to the default 1.0, with nothing
// left to undo after that, and redo restores the last value 0.5.
TEST(TDGraphic, ASliderDragInOneGroupIsOneUndoStep)
{
    Scene scene;
    auto shape = scene.add(Rect(10, 10, 20, 20));
    TDUndoManager &undo = scene.document.undo();
    undo.beginUndoGrouping();
    for (float alpha : {0.8f, 0.6f, 0.5f})
        shape->compositing().setAlphaValue(alpha);
    undo.endUndoGrouping();
    EXPECT_EQ(shape->compositing().alphaValue(), 0.5f);
    undo.undo();
    EXPECT_EQ(shape->compositing().alphaValue(), 1.0f);
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    EXPECT_EQ(shape->compositing().alphaValue(), 0.5f);

    // Different settings, or different graphics, are steps of their own.
    auto other = scene.add(Rect(50, 50, 10, 10));
    // One undo of this group puts both settings on the first shape and the radius on the second
    // back to their defaults; 2.3561945 is the default shadow angle, as the undo shows.
    undo.beginUndoGrouping();
    shape->compositing().setShadowRadius(6);
    shape->compositing().setShadowAngle(1);
    other->compositing().setShadowRadius(7);
    undo.endUndoGrouping();
    undo.undo();
    EXPECT_EQ(shape->compositing().shadowRadius(), 3.0f);
    EXPECT_FLOAT_EQ(shape->compositing().shadowAngle(), 2.3561945f);
    EXPECT_EQ(other->compositing().shadowRadius(), 3.0f);
}

// Hiding clears the selection, posts one change and registers a named undo step.
TEST(TDGraphic, VisibilityAndLockRegisterAndDeselect)
{
    Scene scene;
    auto shape = scene.add(Rect(10, 10, 20, 20));
    scene.canvas.selection = {shape};
    ChangeCounter changes(shape.get());
    shape->setVisible(false);
    EXPECT_FALSE(shape->visible());
    EXPECT_TRUE(scene.canvas.selection.empty());
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(scene.document.undo().undoActionName(), QStringLiteral("Set graphic visible"));
    scene.document.undo().undo();
    EXPECT_TRUE(shape->visible());

    scene.canvas.selection = {shape};
    const int before = changes.count;
    // Locking also clears the selection but posts no change notification.
    shape->setLocked(true);
    EXPECT_TRUE(shape->locked());
    EXPECT_TRUE(scene.canvas.selection.empty());
    EXPECT_EQ(changes.count, before); // no repaint for a lock
    EXPECT_EQ(scene.document.undo().undoActionName(), QStringLiteral("Set graphic locked"));
    shape->setLocked(true); // unchanged: nothing registered
    // Only one step is on the stack: the repeated setLocked(true) added none, so a single undo
    // unlocks and leaves canUndo false.
    scene.document.undo().undo();
    EXPECT_FALSE(shape->locked());
    EXPECT_FALSE(scene.document.undo().canUndo());

    // The quiet setter changes visibility without registering anything.
    shape->setVisibleQuiet(false);
    EXPECT_FALSE(shape->visible());
    EXPECT_FALSE(scene.document.undo().canUndo());
}

// Renaming registers "Set name", and undo restores the number-based name. The panel is reloaded at
// least once for the rename and once for its undo.
TEST(TDGraphic, SetNameRegistersAndReloadsThePanel)
{
    Scene scene;
    RecordingLayerController panel(scene.document);
    auto shape = scene.add(Rect(0, 0, 5, 5));
    const QString old = shape->name();
    shape->setName(QStringLiteral("Square"));
    EXPECT_EQ(scene.document.undo().undoActionName(), QStringLiteral("Set name"));
    scene.document.undo().undo();
    EXPECT_EQ(shape->name(), old);
    EXPECT_GE(panel.reloads, 2);
}

// A graphic joining a document takes a default name quietly: the step the
// person is making keeps its own name and undoes nothing but itself.
TEST(TDGraphic, JoiningADocumentNamesTheGraphicWithoutAStep)
{
    // The open "Paste" group would hold any step the join registered; canUndo being false after
    // the group closes shows the default name was set without one.
    Scene scene;
    TDUndoManager &undo = scene.document.undo();
    undo.removeAllActions();
    undo.beginUndoGrouping();
    undo.setActionName(QStringLiteral("Paste"));
    auto shape = TestShape::inRect(Rect(0, 0, 5, 5));
    shape->setDocument(&scene.document);
    undo.endUndoGrouping();
    // "?" is the name a graphic has before it is given one, as the dictionary tests show, so a
    // different name here means the join named it.
    EXPECT_NE(shape->name(), QStringLiteral("?"));
    EXPECT_FALSE(undo.canUndo()) << "nothing but the name changed: " << qPrintable(undo.undoActionName());
}

// Default shadow radius 3 and distance 5 at the default angle. The offset is (sin a × 5, -cos a ×
// 5) ≈ (3.54, 3.54). The shadow rect is the stroke rect grown by 3, from -3.5 to 13.5 per axis,
// then moved to about 0.04 to 17.04. United with the stroke rect starting at -0.5, the drawing
// bounds run from -0.5 to about 17.04.
TEST(TDGraphic, DrawingBoundsIncludeTheShadowWhereItFalls)
{
    auto shape = TestShape::inRect(Rect(0, 0, 10, 10));
    shape->compositing().setHasShadow(true);
    const Rect stroke(-0.5f, -0.5f, 11, 11);
    const float dx = std::sin(2.3561945f) * 5;
    const float dy = -std::cos(2.3561945f) * 5;
    EXPECT_NEAR(dx, 3.54f, 0.01f);
    EXPECT_NEAR(dy, 3.54f, 0.01f);
    const Rect shadow = stroke.insetBy(-3, -3).offsetBy(dx, dy);
    expectRectNear(shape->drawingBoundsWithoutEffects(), stroke.united(shadow));
    expectRectNear(shape->drawingBounds(), stroke.united(shadow));
    // Editing bounds grow symmetrically by radius and distance.
    expectRectNear(shape->editingBounds(), stroke.insetBy(-8, -8));

    const Rect fixed(1, 2, 3, 4);
    // An override replaces the computed drawing bounds outright, and passing nullptr removes it
    // again.
    shape->overrideDrawingBounds(&fixed);
    EXPECT_EQ(shape->drawingBounds(), fixed);
    shape->overrideDrawingBounds(nullptr);
}

// A shape inside a group with a shadow must repaint the area the parent's shadow could cover, so
// its update bounds grow by the group's 3 + 5.
TEST(TDGraphic, UpdateBoundsGrowForTheShadowsOfParents)
{
    Scene scene;
    auto group = std::make_shared<TDGroup>();
    scene.layer->addGraphic(group);
    auto shape = TestShape::inRect(Rect(0, 0, 10, 10));
    group->addGraphic(shape);
    group->compositing().setHasShadow(true);
    expectRectNear(shape->updateBounds(), shape->drawingBounds().insetBy(-8, -8));

    // Isolated in the group: the group's shadow is not drawn.
    scene.canvas.isolated = true;
    // Isolating into the group makes it the current layer, and from there the parent's shadow no
    // longer widens the update bounds.
    scene.document.setCurrentLayer(group.get());
    expectRectNear(shape->updateBounds(), shape->drawingBounds());
    scene.canvas.isolated = false;
    // Outline view draws no shadows at all.
    scene.canvas.outline = true;
    expectRectNear(shape->updateBounds(), shape->drawingBounds());
}

TEST(TDGraphic, HitTestsFillStrokeAndOutline)
{
    Scene scene;
    // The default stroke is 1 wide and centred on the edge, so x = 10.5 is on the line while (30,
    // 30) is inside the unfilled square.
    auto shape = scene.add(Rect(10, 10, 40, 40));
    // Not filled: only the line hits.
    EXPECT_FALSE(shape->hitTest(Point(30, 30)));
    EXPECT_TRUE(shape->hitTest(Point(10.5f, 30)));
    EXPECT_FALSE(shape->hitTest(Point(100, 100)));
    shape->fillStyle()->setStyle(TDFillColor);
    EXPECT_TRUE(shape->hitTest(Point(30, 30)));

    // Outline view ignores the fill: only within 2 / zoom of the outline.
    scene.canvas.outline = true;
    scene.canvas.zoomFactor = 1;
    EXPECT_FALSE(shape->hitTest(Point(30, 30)));
    EXPECT_TRUE(shape->hitTest(Point(11.5f, 30)));
    scene.canvas.zoomFactor = 8;
    EXPECT_FALSE(shape->hitTest(Point(12.5f, 30)));
    EXPECT_TRUE(shape->hitTest(Point(10.1f, 30)));
    // The line width is put back.
    EXPECT_EQ(shape->cachedBezierPath()->lineWidth(), 1.0f);

    // Outline mode is still on, so a rect overlapping the edge hits while one wholly inside the
    // filled square does not.
    EXPECT_TRUE(shape->hitTestRect(Rect(0, 0, 15, 15)));
    EXPECT_FALSE(shape->hitTestRect(Rect(20, 20, 5, 5)));
}

// Start and stop of a manipulation inside one undo group become a single undoable step; starting
// it also asks the canvas to stop text editing once.
TEST(TDGraphic, ManipulationScalesLineWidthAndUndoesInOneStep)
{
    Scene scene;
    auto shape = scene.add(Rect(0, 0, 10, 10));
    TDUndoManager &undo = scene.document.undo();
    undo.beginUndoGrouping();
    shape->startManipulation();
    EXPECT_EQ(scene.canvas.stopTextEditingCalls, 1);
    shape->transformWithTransformation(AffineTransform::makeScale(3, 3));
    // The result matches applying only the last scale to the starting state: 10 × 2 = 20 and 10 ×
    // 8 = 80, not 60 and 240. The line width goes from 1 to 4, the square root of 2 × 8, while the
    // stroke transformation stays identity.
    shape->transformWithTransformation(AffineTransform::makeScale(2, 8));
    EXPECT_FLOAT_EQ(shape->strokeStyle()->strokeWidth(), 4);
    EXPECT_TRUE(shape->strokeTransformation().isIdentity());
    EXPECT_EQ(shape->transformation(), AffineTransform(20, 0, 0, 80, 0, 0));
    shape->stopManipulation();
    undo.endUndoGrouping();
    expectRectNear(shape->bounds(), Rect(0, 0, 20, 80));

    // One undo restores the transformation, line width and bounds together, and redo brings them
    // all back.
    undo.undo();
    EXPECT_EQ(shape->transformation(), AffineTransform(10, 0, 0, 10, 0, 0));
    EXPECT_FLOAT_EQ(shape->strokeStyle()->strokeWidth(), 1);
    expectRectNear(shape->bounds(), Rect(0, 0, 10, 10));
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    EXPECT_EQ(shape->transformation(), AffineTransform(20, 0, 0, 80, 0, 0));
    EXPECT_FLOAT_EQ(shape->strokeStyle()->strokeWidth(), 4);
}

// While the canvas reports this shape as the one being created, scaling leaves the line width and
// stroke transformation alone. Cancelling ends the manipulation.
TEST(TDGraphic, TransformingAGraphicBeingCreatedKeepsItsLine)
{
    Scene scene;
    auto shape = scene.add(Rect(0, 0, 10, 10));
    scene.canvas.creating = shape.get();
    shape->startManipulation();
    shape->transformWithTransformation(AffineTransform::makeScale(4, 4));
    EXPECT_EQ(shape->strokeStyle()->strokeWidth(), 1);
    EXPECT_TRUE(shape->strokeTransformation().isIdentity());
    shape->cancelManipulation();
    EXPECT_FALSE(shape->manipulating());
}

// The shape transformation maps the unit square onto the bounds, so Rect(0, 0, 10, 10) is
// AffineTransform(10, 0, 0, 10, 0, 0). Setting it to itself still registers a step.
TEST(TDGraphic, TransformationSettersRegisterAsSpecified)
{
    Scene scene;
    auto shape = scene.add(Rect(0, 0, 10, 10));
    TDUndoManager &undo = scene.document.undo();
    // The shape registers even when unchanged.
    shape->setTransformation(shape->transformation());
    EXPECT_TRUE(undo.canUndo());
    undo.removeAllActions();
    // The others only on a change.
    shape->setFillTransformation(shape->fillTransformation());
    EXPECT_FALSE(undo.canUndo());
    shape->setFillTransformation(AffineTransform::makeTranslation(3, 4));
    EXPECT_TRUE(undo.canUndo());
    undo.undo();
    EXPECT_TRUE(shape->fillTransformation().isIdentity());

    // Matrices that are not numbers are refused.
    shape->setTransformation(AffineTransform(NAN, 0, 0, 1, 0, 0));
    EXPECT_EQ(shape->transformation(), AffineTransform(10, 0, 0, 10, 0, 0));
}

// Reference spans x 0..100, y 0..50; the shape is 20 by 10 at (30, 60). Mode 0 puts its x at 0 and
// mode 1 at 100 - 20 = 80. Modes 2 and 3 put y at 0 and 50 - 10 = 40. Mode 4 centres x at 50 - 10
// = 40 and mode 5 centres y at 25 - 5 = 20.
TEST(TDGraphic, AlignMovesByTheEdgeDifferenceInOneStep)
{
    Scene scene;
    auto reference = scene.add(Rect(0, 0, 100, 50));
    auto shape = scene.add(Rect(30, 60, 20, 10));
    struct Case {
        int mode;
        Rect expected;
    } cases[] = {
        {0, Rect(0, 60, 20, 10)},  {1, Rect(80, 60, 20, 10)}, {2, Rect(30, 0, 20, 10)},
        {3, Rect(30, 40, 20, 10)}, {4, Rect(40, 60, 20, 10)}, {5, Rect(30, 20, 20, 10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // One input event: one undo group.
        scene.document.undo().beginUndoGrouping();
        shape->align(c.mode, *reference);
        scene.document.undo().endUndoGrouping();
        expectRectNear(shape->bounds(), c.expected);
        // Each alignment undoes in one step back to the original bounds, so every case starts from
        // the same place.
        scene.document.undo().undo();
        expectRectNear(shape->bounds(), Rect(30, 60, 20, 10));
    }
    // Already centred: nothing moves, yet the manipulation still runs.
    auto centred = scene.add(Rect(40, 0, 20, 10));
    // x 40 is already centred (40 + 10 = 50), so the bounds stay unchanged.
    centred->align(4, *reference);
    expectRectNear(centred->bounds(), Rect(40, 0, 20, 10));
}

TEST(TDGraphic, ResetFillTransformFollowsTheShape)
{
    Scene scene;
    auto shape = scene.add(Rect(10, 20, 200, 100));
    shape->setFillTransformation(AffineTransform::makeTranslation(5, 5));
    shape->setTextTransformation(AffineTransform::makeScale(2, 2));
    shape->fillStyle()->setStyle(TDFillGradient);
    shape->fillStyle()->setGradientFromPoint(Point(0, 0), Point(1, 1));
    // The reset sets the fill transformation to the bounds mapping, (200, 0, 0, 100, 10, 20) for
    // these bounds. It clears the text transformation to identity and replaces the gradient points
    // set above with (0.2, 0.2) and (0.8, 0.2).
    shape->resetFillTransform();
    EXPECT_EQ(shape->fillTransformation(), AffineTransform(200, 0, 0, 100, 10, 20));
    EXPECT_TRUE(shape->textTransformation().isIdentity());
    EXPECT_EQ(shape->fillStyle()->gradientStart(), Point(0.2f, 0.2f));
    EXPECT_EQ(shape->fillStyle()->gradientEnd(), Point(0.8f, 0.2f));
}

TEST(TDGraphic, ResetFillTransformOfFlatBoundsDividesByNothing)
{
    Scene scene;
    // Zero-height bounds give a fill transformation with a y scale of 0 and no other change to the
    // bounds mapping.
    auto line = scene.add(Rect(10, 20, 50, 0));
    line->fillStyle()->setStyleQ(TDFillImage);
    line->resetFillTransform();
    EXPECT_EQ(line->fillTransformation(), AffineTransform(50, 0, 0, 0, 10, 20));
}

// Each case creates a graphic by a press; the result callback is held back until the canvas
// finishes tracking. Then only a moved, completed drag creates in Drag mode, while KeepClick also
// creates on a click without movement.
TEST(TDGraphic, CreationByDraggingCompletesThroughTheCanvas)
{
    Scene scene;
    struct Case {
        CreationMode mode;
        bool completed;
        bool moved;
        bool created;
    } cases[] = {
        {CreationMode::Drag, true, true, true},       // a drag
        {CreationMode::Drag, true, false, false},     // a click
        {CreationMode::Drag, false, true, false},     // cancelled
        {CreationMode::KeepClick, true, false, true}, // a click that counts
    };
    for (const Case &c : cases) {
        auto shape = std::make_shared<TestShape>();
        shape->setDocument(&scene.document);
        std::optional<bool> result;
        TDEvent press;
        // A press at (19.5, 29.5) gives a 1 by 1 shape at (20, 30), with shape and fill
        // transformations both the translation to that origin.
        press.locationInWindow = Point(19.5f, 29.5f);
        shape->createWithEvent(press, &scene.canvas, c.mode, [&result](bool created) { result = created; });
        EXPECT_FALSE(result.has_value());
        EXPECT_EQ(scene.canvas.trackedKnob, Knob::BottomRight);
        ASSERT_EQ(scene.canvas.trackedGraphics.size(), 1u);
        EXPECT_EQ(scene.canvas.trackedGraphics[0], shape);
        EXPECT_EQ(shape->bounds(), Rect(20, 30, 1, 1));
        EXPECT_EQ(shape->transformation(), AffineTransform::makeTranslation(20, 30));
        EXPECT_EQ(shape->fillTransformation(), AffineTransform::makeTranslation(20, 30));
        // Parameters are completed and moved, in that order, matching the fields of each case.
        scene.canvas.finishTracking(c.completed, c.moved);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.created);
    }
    // A text box is kept for a click too, becomes a text fill and grows
    // with its text.
    auto text = std::make_shared<TestShape>();
    std::optional<bool> answered;
    // The TextBox mode keeps a plain click and turns the shape into a text fill with no stroke.
    text->createWithEvent(TDEvent(), &scene.canvas, CreationMode::TextBox,
                          [&answered](bool created) { answered = created; });
    scene.canvas.finishTracking(true, false);
    ASSERT_TRUE(answered.has_value());
    EXPECT_TRUE(*answered);
    EXPECT_EQ(text->fillStyle()->style(), TDFillText);
    EXPECT_EQ(text->strokeStyle()->style(), TDStrokeNone);
    EXPECT_TRUE(TDGraphicTextEditing::autoSizeRequest());
    // The auto-size request is static state shared across tests, so it is cleared here after
    // checking it.
    TDGraphicTextEditing::setAutoSizeRequest(false);
}

// copyStyleFrom copies every compositing value and the fill and stroke settings into the target's
// own style objects; the pointers differ.
TEST(TDGraphic, StyleTransferCopiesEffectsInOrder)
{
    auto source = TestShape::inRect(Rect(0, 0, 10, 10));
    source->compositing().setHasShadow(true);
    source->compositing().setShadowRadius(7);
    source->compositing().setShadowDistance(2);
    source->compositing().setShadowAngle(0.5f);
    source->compositing().setShadowColor(Color::red());
    source->compositing().setBlendMode(3);
    source->compositing().setAlphaValue(0.25f);
    source->fillStyle()->setStyle(TDFillColor);
    source->fillStyle()->setColor(Color::blue());
    source->strokeStyle()->setStrokeWidth(6);
    auto target = TestShape::inRect(Rect(0, 0, 10, 10));
    target->copyStyleFrom(*source);
    EXPECT_TRUE(target->compositing().hasShadow());
    EXPECT_EQ(target->compositing().shadowRadius(), 7);
    EXPECT_EQ(target->compositing().shadowDistance(), 2);
    EXPECT_EQ(target->compositing().shadowAngle(), 0.5f);
    EXPECT_EQ(target->compositing().shadowColor(), Color::red());
    EXPECT_EQ(target->compositing().blendMode(), 3);
    EXPECT_EQ(target->compositing().alphaValue(), 0.25f);
    EXPECT_EQ(target->fillStyle()->color(), Color::blue());
    EXPECT_EQ(target->strokeStyle()->strokeWidth(), 6);
    EXPECT_NE(target->fillStyle(), source->fillStyle());

    auto sharer = TestShape::inRect(Rect(0, 0, 10, 10));
    // setStyleFrom, in contrast, makes the target share the source's fill and stroke objects.
    sharer->setStyleFrom(*source);
    EXPECT_EQ(sharer->fillStyle(), source->fillStyle());
    EXPECT_EQ(sharer->strokeStyle(), source->strokeStyle());
}

TEST(TDGraphic, EffectSettersRegister)
{
    Scene scene;
    auto shape = scene.add(Rect(0, 0, 10, 10));
    TDUndoManager &undo = scene.document.undo();
    // Replacing an empty filter list with an empty one registers nothing; a real change registers
    // "Set filter data" and undoes back to empty.
    shape->effects().setFilterArrayUndoable({});
    EXPECT_FALSE(undo.canUndo()); // both empty
    shape->effects().setFilterArrayUndoable({TDFilter::filterWithName(QStringLiteral("CIGaussianBlur"))});
    ASSERT_EQ(shape->effects().filterArray().size(), 1u);
    EXPECT_EQ(shape->effects().filterArray().front()->filterName(), QStringLiteral("CIGaussianBlur"));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Set filter data"));
    undo.undo();
    EXPECT_EQ(shape->effects().filterArray().size(), 0u);

    shape->effects().setUsesFilters(true);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Set uses filters"));
    shape->effects().setFilterResolution(2);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Set filter resolution"));
    // Filters on with an empty list still do not make filtered drawing apply.
    EXPECT_FALSE(shape->effects().useFiltersDrawing());
    EXPECT_FALSE(shape->containsImage());
    // containsImage follows the fill style: it turns true once the fill is an image fill.
    shape->fillStyle()->setStyleQ(TDFillImage);
    EXPECT_TRUE(shape->containsImage());
}

// --- Dictionary form -------------------------------------------------------------------------

TEST(TDGraphicDictionary, DefaultsWriteOnlyTheKeysThatAlwaysGo)
{
    auto shape = TestShape::inRect(Rect(0, 0, 1, 1));
    const PropertyList d = shape->toYAML();
    QStringList keys;
    for (const auto &[key, value] : d.toDictionary())
        keys << key;
    EXPECT_EQ(keys, (QStringList{"Fill", "Locked", "Name", "Stroke", "Visible"}));
}

// Sets every stored setting to a non-default value so each key appears in the dictionary.
TEST(TDGraphicDictionary, EveryKeyRoundTrips)
{
    auto shape = TestShape::inRect(Rect(5, 6, 7, 8));
    shape->setName(QStringLiteral("Thing"));
    shape->compositing().setHasShadow(true);
    shape->compositing().setShadowRadius(4.5f);
    shape->compositing().setShadowDistance(2.25f);
    shape->compositing().setShadowAngle(1.25f);
    shape->compositing().setShadowColor(Color::calibratedRGB(0.1f, 0.2f, 0.3f, 0.4f));
    shape->compositing().setBlendMode(9);
    shape->compositing().setAlphaValue(0.75f);
    shape->setVisible(false);
    shape->setLocked(true);
    shape->setFillTransformation(AffineTransform(1, 2, 3, 4, 5, 6));
    shape->setStrokeTransformation(AffineTransform::makeScale(2, 3));
    shape->setTextTransformation(AffineTransform::makeTranslation(-1, -2));
    const TDFilterArray filters{TDFilter::filterWithName(QStringLiteral("CIColorInvert"))};
    shape->effects().setFilterArray(filters);
    shape->effects().setUsesFilters(true);
    shape->effects().setFilterResolution(3);
    shape->fillStyle()->setStyle(TDFillColor);
    shape->fillStyle()->setColor(Color::green());
    shape->strokeStyle()->setStrokeWidth(2.5f);

    const PropertyList first = shape->toYAML();
    auto copy = std::make_shared<TestShape>();
    // Reading the dictionary back into a new shape must give an equal dictionary, separate style
    // objects and a fresh ID.
    copy->initWithDictionary(first);
    EXPECT_EQ(copy->toYAML(), first);
    EXPECT_EQ(copy->name(), QStringLiteral("Thing"));
    EXPECT_TRUE(copy->compositing().hasShadow());
    EXPECT_FALSE(copy->visible());
    EXPECT_TRUE(copy->locked());
    EXPECT_EQ(copy->transformation(), shape->transformation());
    expectRectNear(copy->bounds(), Rect(5, 6, 7, 8));
    EXPECT_EQ(copy->fillStyle()->color(), Color::green());
    EXPECT_NE(copy->fillStyle(), shape->fillStyle()); // copied, not shared
    EXPECT_EQ(copy->effects().filterArray(), filters);
    EXPECT_NE(copy->IDint(), shape->IDint());
}

// A stored shadow colour is read but does not turn the shadow on. Filter flags and resolution are
// read even without a filter list, and a missing name leaves the name "?".
TEST(TDGraphicDictionary, AStoredColourAloneLeavesTheShadowOff)
{
    PropertyList d{PropertyList::Dictionary()};
    d.insert(QStringLiteral("ShadowColor"), ArchivedColor::value(Color::red()));
    d.insert(QStringLiteral("Uses Filters"), true);
    d.insert(QStringLiteral("Filter Resolution"), 2);
    auto shape = TDGraphic::objectWithYAML(d);
    EXPECT_FALSE(shape->compositing().hasShadow());
    EXPECT_EQ(shape->compositing().shadowColor(), Color::red());
    EXPECT_TRUE(shape->effects().usesFilters());
    EXPECT_EQ(shape->effects().filterResolution(), 2);
    EXPECT_EQ(shape->effects().filterArray().size(), 0u);
    EXPECT_EQ(shape->name(), QStringLiteral("?"));
}

// Every key holds a value of the wrong type or out of range. Each is skipped, so all settings keep
// their defaults, including the shadow colour of white 0 at alpha 0.33. A resolution of 0 leaves
// 1, and a blend mode of 1e12 leaves 0.
TEST(TDGraphicDictionary, ValuesOfTheWrongKindAreSkipped)
{
    PropertyList d{PropertyList::Dictionary()};
    d.insert(QStringLiteral("Name"), 42);
    d.insert(QStringLiteral("Fill"), QStringLiteral("red"));
    d.insert(QStringLiteral("Stroke"), ArchivedColor::value(Color::red()));
    d.insert(QStringLiteral("ShadowRadius"), QStringLiteral("big"));
    d.insert(QStringLiteral("ShadowAngle"), std::numeric_limits<double>::infinity());
    d.insert(QStringLiteral("ShadowColor"), 3);
    d.insert(QStringLiteral("alphaValue"), PropertyList(PropertyList::Array()));
    d.insert(QStringLiteral("blendMode"), 1e12);
    d.insert(QStringLiteral("Visible"), QStringLiteral("no"));
    d.insert(QStringLiteral("Transformation"), ArchivedColor::value(Color::red()));
    d.insert(QStringLiteral("FillTransformation"), QStringLiteral("(1,0,0,1,0,0)"));
    d.insert(QStringLiteral("Filters"), QStringLiteral("none"));
    d.insert(QStringLiteral("Filter Resolution"), 0);
    auto shape = TDGraphic::objectWithYAML(d);
    EXPECT_EQ(shape->name(), QStringLiteral("?"));
    EXPECT_FALSE(shape->compositing().hasShadow());
    EXPECT_FLOAT_EQ(shape->compositing().shadowAngle(), 2.3561945f);
    EXPECT_EQ(shape->compositing().shadowColor(), Color::calibratedWhite(0, 0.33f));
    EXPECT_EQ(shape->compositing().alphaValue(), 1.0f);
    EXPECT_EQ(shape->compositing().blendMode(), 0);
    EXPECT_TRUE(shape->visible());
    EXPECT_TRUE(shape->transformation().isIdentity());
    EXPECT_TRUE(shape->fillTransformation().isIdentity());
    EXPECT_EQ(shape->effects().filterArray().size(), 0u);
    EXPECT_EQ(shape->effects().filterResolution(), 1);
    EXPECT_EQ(shape->fillStyle()->style(), TDFillNone);
    EXPECT_EQ(shape->strokeStyle()->style(), TDStrokeLine);

    // Not a dictionary at all: a new graphic.
    auto fromArray = TDGraphic::objectWithYAML(PropertyList(PropertyList::Array()));
    EXPECT_EQ(fromArray->name(), QStringLiteral("?"));
}

TEST(TDGraphicDictionary, KeyedArchiveRoundTrip)
{
    // Classes must be registered before archiving or unarchiving so objects can be built back by
    // class name.
    TDModelArchiving::registerClasses();
    TestShape::registerArchiveClass();
    PropertyList::Array graphics;
    auto a = TestShape::inRect(Rect(1, 2, 3, 4));
    a->setName(QStringLiteral("A"));
    a->compositing().setAlphaValue(0.5f);
    a->fillStyle()->setStyle(TDFillColor);
    auto b = TestShape::inRect(Rect(10, 20, 30, 40));
    b->setName(QStringLiteral("B"));
    b->compositing().setHasShadow(true);
    graphics.emplace_back(a);
    graphics.emplace_back(b);
    QString error;
    // Archives an array of two shapes in binary form; the error string is filled only when no data
    // comes back.
    const auto data =
        KeyedArchiver::archivedData(PropertyList(graphics), PropertyList::Format::Binary, &error);
    ASSERT_TRUE(data) << error.toStdString();
    const auto root = KeyedUnarchiver::unarchive(*data);
    ASSERT_TRUE(root) << root.message().toStdString();
    ASSERT_EQ(root->size(), 2u);
    const auto a2 = root->at(0).objectAs<TestShape>();
    const auto b2 = root->at(1).objectAs<TestShape>();
    ASSERT_TRUE(a2 && b2);
    // The unarchived shapes must produce the same dictionaries as the originals and keep their
    // bounds.
    EXPECT_EQ(a2->toYAML(), a->toYAML());
    EXPECT_EQ(b2->toYAML(), b->toYAML());
    expectRectNear(b2->bounds(), Rect(10, 20, 30, 40));

    // A bare graphic through its own class name.
    auto bare = std::make_shared<TDGraphic>();
    bare->setName(QStringLiteral("bare"));
    const auto bareData = KeyedArchiver::archivedData(PropertyList(bare));
    ASSERT_TRUE(bareData);
    const auto bareBack = KeyedUnarchiver::unarchive(*bareData);
    ASSERT_TRUE(bareBack);
    const auto bare2 = bareBack->objectAs<TDGraphic>();
    ASSERT_TRUE(bare2);
    EXPECT_EQ(bare2->name(), QStringLiteral("bare"));
}

namespace {
// An effect as a system with effects stores it: keyed entries.
class StoredFilter : public Archivable {
public:
    // The class name makes the unarchiver build a TDFilter from these entries.
    QString archiveClassName() const override { return QStringLiteral("TDFilter"); }
    void encode(KeyedArchiver &archiver) const override
    {
        PropertyList settings{PropertyList::Dictionary()};
        settings.insert(QStringLiteral("CIAttributeFilterName"), QStringLiteral("CIGaussianBlur"));
        settings.insert(QStringLiteral("inputRadius"), 4.5);
        archiver.encodeObject(settings, QStringLiteral("filter"));
        archiver.encodeBool(true, QStringLiteral("enabled"));
        archiver.encodeBool(false, QStringLiteral("expanded"));
        archiver.encodeInteger(2, QStringLiteral("scale"));
    }
};

// A graphic as stored: its dictionary, as given.
class StoredShape : public Archivable {
public:
    // Encodes the given dictionary unchanged under the class name TDTestShape, so a test controls
    // exactly what the reader sees.
    explicit StoredShape(PropertyList dictionary) : m_dictionary(std::move(dictionary)) {}
    QString archiveClassName() const override { return QStringLiteral("TDTestShape"); }
    void encode(KeyedArchiver &archiver) const override { archiver.encodeObject(m_dictionary); }

private:
    PropertyList m_dictionary;
};

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros work only in functions returning
// void. On failure it returns an empty array, so the caller's unarchive check fails.
QByteArray archive(const PropertyList &root)
{
    QString error;
    const auto data = KeyedArchiver::archivedData(root, PropertyList::Format::Binary, &error);
    EXPECT_TRUE(data) << error.toStdString();
    return data.value_or(QByteArray());
}
} // namespace

// Builds a stored shape whose filter list holds one keyed-entry effect and turns filters on, then
// checks every entry is read.
TEST(TDGraphicDictionary, StoredEffectsAreReadAndWrittenBack)
{
    TDModelArchiving::registerClasses();
    TestShape::registerArchiveClass();
    PropertyList d = TestShape::inRect(Rect(0, 0, 10, 10))->toYAML();
    d.insert(QStringLiteral("Filters"),
             PropertyList(PropertyList::Array{PropertyList(std::make_shared<StoredFilter>())}));
    d.insert(QStringLiteral("Uses Filters"), true);

    const auto first = KeyedUnarchiver::unarchive(archive(PropertyList(std::make_shared<StoredShape>(d))));
    ASSERT_TRUE(first);
    const auto read = first->objectAs<TDGraphic>();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->effects().filterArray().size(), 1u);
    const auto &effect = read->effects().filterArray().front();
    ASSERT_TRUE(effect->filter());
    EXPECT_EQ(effect->filterName(), QStringLiteral("CIGaussianBlur"));
    // The radius is read from the stored settings, and scale 2 comes back as a float.
    EXPECT_EQ(effect->filter()->number(QStringLiteral("inputRadius")), 4.5);
    EXPECT_TRUE(effect->enabled());
    EXPECT_FALSE(effect->expanded());
    EXPECT_EQ(effect->scale(), 2.0f);
    EXPECT_TRUE(read->effects().usesFilters());
    // With a filter present and filters on, filtered drawing now applies, unlike the empty list in
    // EffectSettersRegister.
    EXPECT_TRUE(read->effects().useFiltersDrawing());

    // Written again, the effect reads back as it was.
    const auto second = KeyedUnarchiver::unarchive(archive(PropertyList(read)));
    ASSERT_TRUE(second);
    const auto again = second->objectAs<TDGraphic>();
    ASSERT_TRUE(again);
    ASSERT_EQ(again->effects().filterArray().size(), 1u);
    EXPECT_TRUE(again->effects().filterArray().front()->isEqualTo(*effect));
    EXPECT_EQ(again->toYAML(), read->toYAML());
}

TEST(TDGraphic, FilterListUndoFormReadsArchivedLists)
{
    TDModelArchiving::registerClasses();
    auto shape = TestShape::inRect(Rect(0, 0, 10, 10));
    const PropertyList list{
        PropertyList::Array{PropertyList(TDFilter::filterWithName(QStringLiteral("CIColorInvert")))}};
    // Takes archived bytes of a filter array and replaces the list with what they decode to.
    shape->effects().setFilterArrayUndoableDecode(archive(list));
    ASSERT_EQ(shape->effects().filterArray().size(), 1u);
    EXPECT_EQ(shape->effects().filterArray().front()->filterName(), QStringLiteral("CIColorInvert"));
    // Junk leaves the list alone.
    shape->effects().setFilterArrayUndoableDecode(QByteArray("not an archive"));
    EXPECT_EQ(shape->effects().filterArray().size(), 1u);
}

// An all-zero matrix gives zero-size bounds, and a manipulation to another zero matrix with a
// shadow on must leave the line width finite.
TEST(TDGraphic, SingularShapeTransformationDrawsNothingAndBreaksNothing)
{
    auto flat = TestShape::inRect(Rect(10, 10, 50, 50));
    flat->fillStyle()->setStyle(TDFillColor);
    flat->fillStyle()->setColor(Color::red());
    flat->setTransformation(AffineTransform(0, 0, 0, 0, 30, 30));
    EXPECT_EQ(flat->bounds().size, Size(0, 0));
    auto after = TestShape::inRect(Rect(60, 60, 20, 20));
    after->fillStyle()->setStyle(TDFillColor);
    after->fillStyle()->setColor(Color::blue());
    flat->compositing().setHasShadow(true);
    flat->startManipulation();
    flat->transformWithTransformation(AffineTransform(0, 0, 0, 0, 0, 0));
    flat->stopManipulation();
    EXPECT_TRUE(std::isfinite(flat->strokeStyle()->strokeWidth()));
    // Drawing the flat shape must not put the context into an error state or stop the next graphic
    // from painting: the blue square still covers (70, 70) fully opaque.
    const QImage image = renderImage(100, 100, [&](GraphicsContext &context) {
        flat->drawInView(nullptr, context);
        after->drawInView(nullptr, context);
        EXPECT_FALSE(context.hasError());
    });
    const Pixel p = pixelAt(image, 70, 70);
    EXPECT_EQ(p.b, 255);
    EXPECT_EQ(p.a, 255);
    EXPECT_FALSE(flat->hitTest(Point(30, 30)));
}

TEST(TDGraphic, ResetFillTransformKeepsTheImageAspect)
{
    // Declared before the scene, so it is destroyed after the scene and its shapes.
    styletest::MemoryImageStore store;
    Scene scene;
    // An image fill reset keeps the image's aspect ratio inside the bounds. A square image in 200
    // by 100 or 100 by 200 bounds becomes 100 by 100 at the bounds' origin. A 200 by 50 image in
    // 100 by 100 bounds becomes 100 wide and 100 × 50 / 200 = 25 high.
    struct Case {
        Rect bounds;
        int imageWidth, imageHeight;
        AffineTransform expected;
    } cases[] = {
        {Rect(10, 20, 200, 100), 100, 100, AffineTransform(100, 0, 0, 100, 10, 20)},
        {Rect(10, 20, 100, 200), 100, 100, AffineTransform(100, 0, 0, 100, 10, 20)},
        {Rect(0, 0, 100, 100), 200, 50, AffineTransform(100, 0, 0, 25, 0, 0)},
    };
    for (const Case &c : cases) {
        auto shape = scene.add(c.bounds);
        shape->fillStyle()->setImageData(
            styletest::twoToneImage(c.imageWidth, c.imageHeight, Qt::red, Qt::blue), QStringLiteral("png"));
        shape->fillStyle()->setStyle(TDFillImage);
        ASSERT_TRUE(shape->fillStyle()->image());
        shape->resetFillTransform();
        EXPECT_EQ(shape->fillTransformation(), c.expected);
    }
}

// An image fill at alpha 0.5 is drawn with the transparency layers balanced, so the depth is 0
// again after drawing.
TEST(TDGraphic, ImageFillsPaintAsOnePieceAtTheGraphicsOpacity)
{
    styletest::MemoryImageStore store;
    auto shape = TestShape::inRect(Rect(0, 0, 100, 100));
    shape->strokeStyle()->setStyle(TDStrokeNone);
    shape->fillStyle()->setImageData(styletest::twoToneImage(10, 10, Qt::red, Qt::blue),
                                     QStringLiteral("png"));
    shape->fillStyle()->setStyle(TDFillImage);
    shape->resetFillTransform();
    shape->compositing().setAlphaValue(0.5f);
    const QImage image = renderImage(100, 100, [&](GraphicsContext &context) {
        shape->drawInView(nullptr, context);
        EXPECT_EQ(context.transparencyLayerDepth(), 0);
    });
    // Upright on the canvas: the image's top half at the top.
    const Pixel top = pixelAt(image, 50, 10);
    const Pixel bottom = pixelAt(image, 50, 90);
    EXPECT_NEAR(top.r, 255, 3);
    EXPECT_NEAR(top.a, 128, 3);
    EXPECT_NEAR(bottom.b, 255, 3);
    EXPECT_NEAR(bottom.a, 128, 3);
}
