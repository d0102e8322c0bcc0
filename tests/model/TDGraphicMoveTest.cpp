/*
 * Tests that moving a graphic, either by a translating manipulation or by moveBy, leaves its
 * transformation, path and bounds bit-for-bit equal to a copy archived and read back at the new
 * place, and that undo and redo bring back each end exactly. The graphics come from a table of
 * cases: rectangles, ovals, an arc, bezier paths with arrows or wide mitred joins, text fills and
 * strokes, a skewed rectangle and a group. Placed sets each one in a document and layer of its
 * own. readAfresh makes the reference by a binary keyed archive round trip, and expectSameGeometry
 * compares with no tolerance, descending into groups.
 */
#include "ModelTestDoubles.h"

#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"
#include "model/TDFillStyle.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "model/TDModelArchiving.h"
#include "model/TDMoveRecord.h"
#include "model/TDOval.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>

using namespace scrivane;
using namespace scrivane::test;

namespace {

// A moved graphic remakes its path and bounds in place of the old ones;
// what it ends with must be what a graphic read fresh at the new place
// measures, to the last bit, for every kind of graphic and stroke.

TDGraphicPtr placed(TDGraphicPtr graphic, const Rect &rect)
{
    // Only the transformation positions a rectangle or oval here; the bezier cases take their
    // place from zigzag's points instead.
    graphic->setTransformation(TDGraphic::transformForBounds(rect));
    return graphic;
}

// A fixed open path of two lines and one curve, with fractional coordinates, so exact comparisons
// would show any rounding difference between a moved path and a freshly built one.
PathBase zigzag()
{
    PathBase p;
    p.moveTo(Point(10.25f, 40.5f));
    p.lineTo(Point(30.75f, 12.125f));
    p.lineTo(Point(41.5f, 60.375f));
    p.curveTo(Point(90.5f, 20.25f), Point(55.125f, 80.5f), Point(70.25f, -5.75f));
    return p;
}

// Each call of make builds a new graphic, so two Placed of the same case hold independent objects.
struct MoveCase {
    const char *name;
    std::function<TDGraphicPtr()> make;
};

// Built once on first use; the lambdas capture nothing, so the cases can be run again and again.
const std::vector<MoveCase> &moveCases()
{
    static const std::vector<MoveCase> cases = {
        {"rectangle",
         [] {
             auto g = placed(std::make_shared<TDRectangle>(), Rect(10.3f, 20.7f, 33.1f, 17.9f));
             g->strokeStyle()->setStrokeWidth(3.5f);
             return g;
         }},
        {"rounded rectangle",
         [] {
             auto r = std::make_shared<TDRectangle>();
             // The returned pointer is dropped; r keeps the concrete type so setRoundness can be
             // called.
             placed(r, Rect(5.1f, 7.3f, 60.7f, 21.9f));
             r->setRoundness(0.3f);
             return TDGraphicPtr(r);
         }},
        {"oval", [] { return placed(std::make_shared<TDOval>(), Rect(12.9f, 3.3f, 41.7f, 29.1f)); }},
        {"open arc",
         [] {
             auto o = std::make_shared<TDOval>();
             placed(o, Rect(2.2f, 4.4f, 50.3f, 30.1f));
             // Two different angles make the oval an open arc rather than a closed outline.
             o->setAngleA(20);
             o->setAngleB(250);
             return TDGraphicPtr(o);
         }},
        {"path with arrowheads",
         [] {
             auto g = TDBezierGraphic::graphicWithBezierPath(zigzag());
             g->strokeStyle()->setStrokeWidth(2.5f);
             g->strokeStyle()->setStartArrowStyle(2);
             g->strokeStyle()->setEndArrowStyle(3);
             return TDGraphicPtr(g);
         }},
        {"wide mitred line",
         [] {
             auto g = TDBezierGraphic::graphicWithBezierPath(zigzag());
             g->strokeStyle()->setStrokeWidth(14);
             g->strokeStyle()->setJoinStyle(int(LineJoinStyle::Miter));
             return TDGraphicPtr(g);
         }},
        {"text in the shape",
         [] {
             auto g = placed(std::make_shared<TDRectangle>(), Rect(20.6f, 30.2f, 120.3f, 60.1f));
             g->fillStyle()->setStyle(TDFillText);
             g->fillStyle()->setContents(QStringLiteral("Words that flow inside the box"));
             return g;
         }},
        {"text along the path",
         [] {
             auto g = TDBezierGraphic::graphicWithBezierPath(zigzag());
             g->strokeStyle()->setStyle(TDStrokeText);
             g->strokeStyle()->text().setText(QStringLiteral("along the way"));
             return TDGraphicPtr(g);
         }},
        {"rotated and skewed rectangle with a wide line",
         [] {
             auto g = std::make_shared<TDRectangle>();
             // Transforms are appended in order: bounds, then a shear (0.35 and -0.2 off the
             // diagonal), then a rotation, then a translation, so the bounds are not axis-aligned
             // with the shape.
             AffineTransform shape = TDGraphic::transformForBounds(Rect(0, 0, 37.3f, 21.9f));
             shape.append(AffineTransform(1, 0.35f, -0.2f, 1, 0, 0));
             shape.append(AffineTransform::makeRotationByDegrees(34.4f));
             shape.append(AffineTransform::makeTranslation(48.7f, 12.1f));
             g->setTransformation(shape);
             g->resetFillTransform();
             g->strokeStyle()->setStrokeWidth(9.5f);
             g->strokeStyle()->setJoinStyle(int(LineJoinStyle::Miter));
             return TDGraphicPtr(g);
         }},
        {"oval with text along its outline and opacity",
         [] {
             auto g = placed(std::make_shared<TDOval>(), Rect(8.6f, 14.2f, 70.9f, 44.3f));
             g->strokeStyle()->setStyle(TDStrokeText);
             g->strokeStyle()->text().setText(QStringLiteral("round and round"));
             g->compositing().setAlphaValue(0.45f);
             return g;
         }},
        {"group",
         [] {
             auto a = placed(std::make_shared<TDRectangle>(), Rect(1.1f, 2.2f, 30.3f, 40.4f));
             auto b = TDBezierGraphic::graphicWithBezierPath(zigzag());
             b->strokeStyle()->setStrokeWidth(6);
             b->strokeStyle()->setEndArrowStyle(2);
             // expectSameGeometry recurses into both children, so the rectangle and the arrowed
             // path are each checked after the group moves.
             return TDGraphicPtr(TDGroup::groupWithGraphics({a, b}));
         }},
    };
    return cases;
}

// The graphic as the document's file would bring it back: a new object
// whose path and bounds are made once, from nothing.
TDGraphicPtr readAfresh(const TDGraphicPtr &graphic)
{
    // Any archiving failure is recorded as a non-fatal expectation and yields nullptr, so the
    // caller's ASSERT_TRUE ends that case. The tests call registerClasses first so that unarchive
    // can rebuild these types.
    QString error;
    const auto data =
        KeyedArchiver::archivedData(PropertyList(graphic), PropertyList::Format::Binary, &error);
    EXPECT_TRUE(data) << error.toStdString();
    if (!data)
        return nullptr;
    const auto root = KeyedUnarchiver::unarchive(*data);
    EXPECT_TRUE(root) << root.message().toStdString();
    return root ? root->objectAs<TDGraphic>() : nullptr;
}

// Every comparison is exact. The ASSERTs return only from this helper, so a mismatch in path
// presence or child count skips the rest of this comparison but not the test.
void expectSameGeometry(TDGraphic &moved, TDGraphic &fresh)
{
    EXPECT_EQ(moved.transformation(), fresh.transformation());
    EXPECT_EQ(moved.bounds(), fresh.bounds());
    EXPECT_EQ(moved.drawingBounds(), fresh.drawingBounds());
    EXPECT_EQ(moved.editingBounds(), fresh.editingBounds());
    const auto path = moved.cachedBezierPath();
    const auto freshPath = fresh.cachedBezierPath();
    // Either both graphics hold a path or neither does; only then are the elements compared.
    ASSERT_EQ(path != nullptr, freshPath != nullptr);
    if (path) {
        ASSERT_EQ(path->elementCount(), freshPath->elementCount());
        for (int i = 0; i < path->elementCount(); ++i) {
            const PathBase::Element &a = path->elements()[size_t(i)];
            const PathBase::Element &b = freshPath->elements()[size_t(i)];
            EXPECT_EQ(a.type, b.type) << "element " << i;
            EXPECT_EQ(a.points, b.points) << "element " << i;
        }
        EXPECT_EQ(path->windingRule(), freshPath->windingRule());
        // Length is compared exactly too, so even a path that differs only in floating-point
        // detail fails here.
        EXPECT_EQ(path->length(), freshPath->length());
    }
    const auto *group = dynamic_cast<TDGroup *>(&moved);
    const auto *freshGroup = dynamic_cast<TDGroup *>(&fresh);
    ASSERT_EQ(group != nullptr, freshGroup != nullptr);
    if (group) {
        ASSERT_EQ(group->graphics().size(), freshGroup->graphics().size());
        for (size_t i = 0; i < group->graphics().size(); ++i)
            expectSameGeometry(*group->graphics()[i], *freshGroup->graphics()[i]);
    }
}

// A drag by a translation: what an arrow key did to every graphic, and
// still does to those that do not move by their transformations alone.
void manipulate(TDGraphic &graphic, float dx, float dy)
{
    // The move record stays alive across the whole bracketed sequence, as it does in nudge and in
    // the second test's move lambda.
    const TDMoveRecord record(1);
    // willChange and startManipulation open the change before the translation is applied;
    // stopManipulation and didChange then close it in reverse order.
    graphic.willChange();
    graphic.startManipulation();
    graphic.transformWithTransformation(AffineTransform::makeTranslation(dx, dy), true, true);
    graphic.stopManipulation();
    graphic.didChange();
}

// What an arrow key does to each selected graphic now.
void nudge(TDGraphic &graphic, float dx, float dy)
{
    const TDMoveRecord record(1);
    // moveBy returns false when it does not take the move; the graphic is then dragged instead. In
    // that case manipulate's own record is created inside this one.
    if (!graphic.moveBy(dx, dy))
        manipulate(graphic, dx, dy);
}

struct Mover {
    const char *name;
    void (*move)(TDGraphic &, float, float);
};
// The first test runs every case once with each mover.
const Mover movers[] = {{"manipulated", manipulate}, {"nudged", nudge}};

// These four transformations are not covered by expectSameGeometry, which checks only the main
// transformation.
void expectSameTransformations(const TDGraphic &a, const TDGraphic &b)
{
    EXPECT_EQ(a.transformation(), b.transformation());
    EXPECT_EQ(a.fillTransformation(), b.fillTransformation());
    EXPECT_EQ(a.strokeTransformation(), b.strokeTransformation());
    EXPECT_EQ(a.textTransformation(), b.textTransformation());
}

// A graphic of `c` in a layer of its own document.
struct Placed {
    // document is declared before layer, so it is already built when the layer is given its
    // address; canvas also points at it.
    explicit Placed(const MoveCase &c) : layer(TDLayer::layerWithName(QStringLiteral("Layer 1"), &document))
    {
        document.layers.push_back(layer);
        document.setCurrentLayer(layer.get());
        graphic = c.make();
        layer->addGraphic(graphic);
        // Drawn once: the line's bounds are measured and held.
        graphic->drawingBounds();
    }
    RecordingDocument document;
    RecordingCanvas canvas{&document};
    std::shared_ptr<TDLayer> layer;
    TDGraphicPtr graphic;
};

} // namespace

TEST(TDGraphicMove, AMoveAndItsUndoLeaveWhatAGraphicMadeThereWouldHave)
{
    // Needed before readAfresh so the archived classes can be read back.
    TDModelArchiving::registerClasses();
    for (const Mover &mover : movers)
        for (const MoveCase &c : moveCases()) {
            SCOPED_TRACE(std::string(c.name) + ", " + mover.name);
            Placed placed(c);
            const TDGraphicPtr &graphic = placed.graphic;
            // Snapshot before any move; undo must return to exactly this.
            const TDGraphicPtr atStart = readAfresh(graphic);
            ASSERT_TRUE(atStart);

            TDUndoManager &undo = placed.document.undo();
            // Emptying the stack first means the single undo below reverts only this group.
            undo.removeAllActions();
            undo.beginUndoGrouping();
            // Two moves in one group, totalling (10.8, 3.6); one undo must revert both.
            mover.move(*graphic, 10.1f, -0.3f);
            mover.move(*graphic, 0.7f, 3.9f);
            undo.endUndoGrouping();
            const TDGraphicPtr moved = readAfresh(graphic);
            ASSERT_TRUE(moved);
            // The moved graphic must equal one read fresh from its own archive.
            expectSameGeometry(*graphic, *moved);

            undo.undo();
            expectSameGeometry(*graphic, *atStart);
            expectSameTransformations(*graphic, *atStart);
            undo.redo();
            expectSameGeometry(*graphic, *moved);
            expectSameTransformations(*graphic, *moved);
        }
}

// The arrow key's move by the transformations alone leaves each graphic
// as the drag by the same translation leaves its twin: every
// transformation, the path and bounds, the area repainted and the undo.
// The kinds it does not know are refused untouched and manipulated.
TEST(TDGraphicMove, AMoveByTheTransformationsIsTheDragByTheTranslation)
{
    TDModelArchiving::registerClasses();
    for (const MoveCase &c : moveCases()) {
        SCOPED_TRACE(c.name);
        Placed nudged(c);
        Placed dragged(c);
        const TDGraphicPtr atStart = readAfresh(nudged.graphic);
        ASSERT_TRUE(atStart);
        // With byTransformations false, moveBy is never called and the graphic is always
        // manipulated, giving the reference twin.
        const auto move = [](Placed &placed, bool byTransformations) {
            TDUndoManager &undo = placed.document.undo();
            undo.removeAllActions();
            // Only the rectangles invalidated by this move are compared below.
            placed.document.invalidatedRects.clear();
            undo.beginUndoGrouping();
            const TDMoveRecord record(1);
            const int before = placed.graphic->changeCount();
            // The && short-circuits, so the dragged twin never reaches moveBy.
            const bool took = byTransformations && placed.graphic->moveBy(-4.3f, 17.7f);
            if (!took)
                manipulate(*placed.graphic, -4.3f, 17.7f);
            // Neither path may alter the change count while the move is made.
            EXPECT_EQ(placed.graphic->changeCount(), before);
            return took;
        };
        // Each group is closed only after both moves, outside the lambda, which opened them.
        const bool took = move(nudged, true);
        move(dragged, false);
        nudged.document.undo().endUndoGrouping();
        dragged.document.undo().endUndoGrouping();
        const TDGraphic &kind = *nudged.graphic;
        // typeid matches exact types only, so the bezier graphics and the group must be refused
        // and manipulated.
        const bool simple = typeid(kind) == typeid(TDRectangle) || typeid(kind) == typeid(TDOval);
        EXPECT_EQ(took, simple);
        expectSameTransformations(*nudged.graphic, *dragged.graphic);
        expectSameGeometry(*nudged.graphic, *dragged.graphic);
        // Both twins must repaint exactly the same rectangles.
        EXPECT_EQ(nudged.document.invalidatedRects, dragged.document.invalidatedRects);
        nudged.document.undo().undo();
        dragged.document.undo().undo();
        // After undo the nudged twin is compared with the start in transformations as well as
        // geometry.
        expectSameTransformations(*nudged.graphic, *atStart);
        expectSameGeometry(*nudged.graphic, *atStart);
        expectSameGeometry(*dragged.graphic, *atStart);
    }
}

// Whoever holds a graphic's path (a drawing in progress, a tracker) keeps
// the shape it was given: the graphic makes a new one instead.
TEST(TDGraphicMove, APathHeldElsewhereKeepsItsShape)
{
    auto rectangle = placed(std::make_shared<TDRectangle>(), Rect(0, 0, 10, 10));
    // The path is taken before the transformation changes and is kept alive by this shared
    // pointer.
    const std::shared_ptr<TDBezierPath> held = rectangle->cachedBezierPath();
    const Rect before = held->bounds();
    // Scales by 10 and shifts x by 5, so a path changed in place would show different bounds.
    rectangle->setTransformation(AffineTransform(10, 0, 0, 10, 5, 0));
    EXPECT_EQ(held->bounds(), before);
    // A new path object replaces the held one rather than the held one being rewritten.
    EXPECT_NE(rectangle->cachedBezierPath(), held);
    EXPECT_EQ(rectangle->bounds(), rectangle->cachedBezierPath()->bounds());
}
