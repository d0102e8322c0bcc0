/*
 * Exercises groups and layers through a recording document: clipping and bounds, hit testing,
 * undoable child-list edits, hiding and locking, manipulation, entering a group, and reading
 * groups back from dictionaries and keyed archives. Most tests build a Scene, whose layer belongs
 * to the document, so edits land on the document's undo stack and the test doubles count
 * invalidations and canvas calls. The named and namesOf helpers label shapes and turn a child list
 * into a string list, so orders compare in one expectation. Tests that archive, unarchive or copy
 * shapes first register the classes involved.
 */
#include "ModelTestDoubles.h"

#include "model/TDFillStyle.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "model/TDModelArchiving.h"
#include "model/TDStrokeStyle.h"
#include "platform/GraphicsContext.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <vector>

using namespace scrivane;
using namespace scrivane::test;

namespace {

// Fixture shared by most tests: one recording document, with a canvas, a layer controller and one
// layer bound to it; the constructor pushes the layer into the document and makes it current, so
// edits made through the layer reach the document's undo manager.
struct Scene {
    RecordingDocument document;
    // Members are built in declaration order, so document exists before canvas, panel and layer
    // take its address or reference.
    RecordingCanvas canvas{&document};
    RecordingLayerController panel{document};
    std::shared_ptr<TDLayer> layer = TDLayer::layerWithName(QStringLiteral("Layer 1"), &document);

    Scene()
    {
        document.layers.push_back(layer);
        document.setCurrentLayer(layer.get());
    }
    TDUndoManager &undo() { return document.undo(); }
};

// Builds a test shape in the given rectangle, 10 by 10 at the origin by default, and names it so
// tests can follow it through reorderings with namesOf.
std::shared_ptr<TestShape> named(const QString &name, const Rect &rect = Rect(0, 0, 10, 10))
{
    auto shape = TestShape::inRect(rect);
    shape->setName(name);
    return shape;
}

// Child names in child-list order, so a whole order can be checked in one comparison.
QStringList namesOf(const TDGraphicArray &graphics)
{
    QStringList names;
    for (const auto &g : graphics)
        names << g->name();
    return names;
}

} // namespace

TEST(TDGroup, ClippingNeedsTwoChildrenAndUsesTheLastForBounds)
{
    auto child = named("a", Rect(0, 0, 100, 100));
    auto group = TDGroup::groupWithGraphics({child});
    group->setClip(true);
    // A single child cannot be clipped: clips() stays false although clip was set, and the bounds
    // stay the child's own.
    EXPECT_EQ(group->bounds(), child->bounds());
    EXPECT_FALSE(group->clips());

    auto second = named("b", Rect(50, 50, 10, 10));
    auto clipper = named("clip", Rect(40, 40, 30, 30));
    // With three children the last one, clipper at (40,40,30,30), is the clip graphic, and it
    // alone gives both the bounds and the children's drawing bounds.
    auto clipped = TDGroup::groupWithGraphics({child, second, clipper});
    clipped->setClip(true);
    EXPECT_TRUE(clipped->clips());
    EXPECT_EQ(clipped->clipGraphic(), clipper);
    EXPECT_EQ(clipped->bounds(), clipper->bounds());
    EXPECT_EQ(clipped->childrenDrawingBounds(), clipper->drawingBounds());
    clipped->setClip(false);
    // Unclipped, the bounds are the union of all three: (0,0,100,100) already covers second (50 to
    // 60) and clipper (40 to 70).
    EXPECT_EQ(clipped->bounds(), Rect(0, 0, 100, 100));

    // An empty group has null bounds, hits nothing and has no clip graphic.
    auto empty = TDGroup::groupWithGraphics({});
    EXPECT_EQ(empty->bounds(), Rect());
    EXPECT_FALSE(empty->hitTest(Point(0, 0)));
    EXPECT_EQ(empty->clipGraphic(), nullptr);
}

TEST(TDGroup, HitTestsStayInsideTheClipGraphic)
{
    Scene scene;
    auto inside = named("in", Rect(50, 50, 100, 100));
    // The child gets a colour fill, so the test can expect points inside it, such as (100,100) at
    // the end, to hit.
    inside->fillStyle()->setStyle(TDFillColor);
    auto clipper = named("clip", Rect(40, 40, 30, 30));
    auto group = TDGroup::groupWithGraphics({inside, clipper});
    scene.layer->addGraphic(group);
    group->setClip(true);
    // (55,55) lies both inside the child (50 to 150) and inside the clip (40 to 70), so it hits.
    EXPECT_TRUE(group->hitTest(Point(55, 55)));
    EXPECT_FALSE(group->hitTest(Point(45, 45)));            // inside the clip, but no child there
    EXPECT_FALSE(group->hitTest(Point(100, 100)));          // the child lies there, clipped away
    // The rectangle spans x 45 to 55, crossing the child's left edge at 50 while staying within
    // the clip's 40 to 70.
    EXPECT_TRUE(group->hitTestRect(Rect(45, 55, 10, 5)));   // across the child's edge, in the clip
    // This one spans x 145 to 155, crossing the child's right edge at 150, but the clip ends at
    // 70.
    EXPECT_FALSE(group->hitTestRect(Rect(145, 55, 10, 5))); // across it, outside the clip
    // Outline view: a point on the clip outline hits at once.
    scene.canvas.outline = true;
    // (40.2,60) is 0.2 from the clip's left edge at x 40 and within its y range; no child is
    // there, yet in outline view it hits.
    EXPECT_TRUE(group->hitTest(Point(40.2f, 60)));
    group->setClip(false);
    scene.canvas.outline = false;
    // Unclipped and back in normal view, the filled child's interior hits again.
    EXPECT_TRUE(group->hitTest(Point(100, 100)));
}

TEST(TDGroup, SetClipRegistersOnlyAChange)
{
    Scene scene;
    auto group = TDGroup::groupWithGraphics({named("a"), named("b")});
    scene.layer->addGraphic(group);
    scene.undo().removeAllActions();
    // Clip is already false, so setting it to false records no undo step.
    group->setClip(false);
    EXPECT_FALSE(scene.undo().canUndo());
    // An actual change records one step, and undoing it brings clip back to false.
    group->setClip(true);
    ASSERT_TRUE(scene.undo().canUndo());
    scene.undo().undo();
    EXPECT_FALSE(group->clip());
}

TEST(TDGroup, UngroupPutsTheChildrenWhereTheGroupWas)
{
    Scene scene;
    // Three shapes first, so the group sits at index 3 with a fourth shape after it.
    for (const char *name : {"0", "1", "2"})
        scene.layer->addGraphic(named(name));
    auto group = TDGroup::groupWithGraphics({named("x"), named("y")});
    group->setName("g");
    scene.layer->addGraphic(group);
    scene.layer->addGraphic(named("4"));
    scene.undo().removeAllActions();

    // The undo grouping gathers everything ungroup records into one step, undone by the single
    // undo below.
    scene.undo().beginUndoGrouping();
    group->ungroup();
    scene.undo().endUndoGrouping();
    // The children take the group's index in their own order, x at 3 and y at 4, ahead of "4", and
    // the layer becomes their parent.
    EXPECT_EQ(namesOf(scene.layer->graphics()), (QStringList{"0", "1", "2", "x", "y", "4"}));
    EXPECT_EQ(scene.layer->graphics()[3]->layer(), scene.layer);
    scene.undo().undo();
    // One undo puts the group back at index 3 with x and y inside it again.
    EXPECT_EQ(namesOf(scene.layer->graphics()), (QStringList{"0", "1", "2", "g", "4"}));
    EXPECT_EQ(namesOf(group->graphics()), (QStringList{"x", "y"}));

    // Without a parent there is nothing to ungroup into.
    auto loose = TDGroup::groupWithGraphics({named("z")});
    // A group with no parent layer keeps its only child after ungroup.
    loose->ungroup();
    EXPECT_EQ(loose->graphics().size(), 1u);
}

TEST(TDGroup, HidingDeselectsTheDescendantsAndNamesTheStep)
{
    Scene scene;
    auto child = named("a");
    auto inner = TDGroup::groupWithGraphics({child});
    auto group = TDGroup::groupWithGraphics({inner});
    scene.layer->addGraphic(group);
    // The selection holds a grandchild of group through inner, and group itself.
    scene.canvas.selection = {child, group};
    group->setVisible(false);
    // Hiding the outer group deselects both, the nested child included.
    EXPECT_TRUE(scene.canvas.selection.empty());
    EXPECT_EQ(scene.undo().undoActionName(), QStringLiteral("Set graphic visible"));
    // The layer panel is told to redraw at least once.
    EXPECT_GT(scene.panel.invalidations, 0);
    scene.undo().undo();
    EXPECT_TRUE(group->visible());

    scene.canvas.selection = {child};
    // Locking deselects the nested child the same way and names its step.
    group->setLocked(true);
    EXPECT_TRUE(scene.canvas.selection.empty());
    EXPECT_EQ(scene.undo().undoActionName(), QStringLiteral("Set graphic locked"));
}

TEST(TDGroup, LayersAreVisibleUnlockedPrintableAndNameTheirSteps)
{
    Scene scene;
    // A new layer starts visible, unlocked and printable.
    EXPECT_TRUE(scene.layer->visible());
    EXPECT_FALSE(scene.layer->locked());
    EXPECT_TRUE(scene.layer->printable());
    EXPECT_EQ(scene.layer->name(), QStringLiteral("Layer 1"));
    scene.layer->setVisible(false);
    EXPECT_EQ(scene.undo().undoActionName(), QStringLiteral("Set layer visible"));
    scene.layer->setLocked(true);
    EXPECT_EQ(scene.undo().undoActionName(), QStringLiteral("Set layer locked"));

    // A layer without a name is named on entry into a document.
    RecordingDocument other;
    // The counter set here is where the expected name "Layer 4" comes from.
    other.setGraphicCounter(4);
    auto unnamed = std::make_shared<TDLayer>();
    // The unnamed layer takes its name on entering the document, from the document's graphic
    // counter.
    unnamed->setDocument(&other);
    EXPECT_EQ(unnamed->name(), QStringLiteral("Layer 4"));
}

TEST(TDGroup, ManipulationReachesEveryChildAndUndoesTogether)
{
    Scene scene;
    auto a = named("a", Rect(0, 0, 10, 10));
    auto b = named("b", Rect(20, 0, 10, 10));
    auto group = TDGroup::groupWithGraphics({a, b});
    scene.layer->addGraphic(group);
    scene.undo().removeAllActions();
    // Start, transform and stop sit inside one undo grouping, so a single undo reverts every child
    // together.
    scene.undo().beginUndoGrouping();
    group->startManipulation();
    group->transformWithTransformation(AffineTransform::makeTranslation(5, 7));
    group->stopManipulation();
    scene.undo().endUndoGrouping();
    // Translating by (5,7) moves a from (0,0) to (5,7).
    EXPECT_EQ(a->bounds(), Rect(5, 7, 10, 10));
    // The group's bounds are the union of a (x 5 to 15) and b (x 25 to 35), that is (5,7,30,10).
    EXPECT_EQ(group->bounds(), Rect(5, 7, 30, 10));
    scene.undo().undo();
    EXPECT_EQ(a->bounds(), Rect(0, 0, 10, 10));
    // After the undo a is back at the origin and the bounds are (0,0,30,10) again.
    EXPECT_EQ(group->bounds(), Rect(0, 0, 30, 10));
}

TEST(TDGroup, BracketsInvalidateOnEveryCall)
{
    Scene scene;
    auto group = TDGroup::groupWithGraphics({named("a")});
    scene.layer->addGraphic(group);
    // Cleared so that only the invalidations from the bracket calls below are counted.
    scene.document.invalidatedGraphics.clear();
    group->willChange();
    group->willChange();
    group->didChange();
    group->didChange();
    // The two nested willChange and didChange pairs are expected to leave exactly three recorded
    // invalidations.
    EXPECT_EQ(scene.document.invalidatedGraphics.size(), 3u);
}

// --- Child list -----------------------------------------------------------------------------------

TEST(TDGroupGraphics, AddUndoRedo)
{
    Scene scene;
    auto a = named("a");
    auto b = named("b");
    scene.layer->addGraphic(a);
    scene.layer->addGraphic(b);
    // Adding sets both the graphic's parent and its document.
    EXPECT_EQ(b->layer(), scene.layer);
    EXPECT_EQ(b->document(), &scene.document);
    // Adding also makes the canvas recalculate its size.
    EXPECT_GT(scene.canvas.calculateSizeCalls, 0);
    // Each add is its own undo step: undo removes only b, and redo appends it again.
    scene.undo().undo();
    EXPECT_EQ(namesOf(scene.layer->graphics()), (QStringList{"a"}));
    scene.undo().redo();
    EXPECT_EQ(namesOf(scene.layer->graphics()), (QStringList{"a", "b"}));
}

TEST(TDGroupGraphics, InsertAfterMoveAndSet)
{
    Scene scene;
    scene.layer->setGraphics({named("x"), named("y"), named("z")});
    EXPECT_EQ(namesOf(scene.layer->graphics()), (QStringList{"x", "y", "z"}));
    const auto z = scene.layer->graphics()[2];
    scene.layer->addGraphic(named("w"));
    // "new" takes z's index 2, and z moves up to 3.
    scene.layer->addGraphic(named("new"), z.get());
    EXPECT_EQ(namesOf(scene.layer->graphics()), (QStringList{"x", "y", "new", "z", "w"}));
    // Not a child: nothing.
    auto stranger = named("s");
    // With an anchor that is not a child, nothing is inserted, and replaceGraphic returns false.
    scene.layer->addGraphic(named("never"), stranger.get());
    EXPECT_EQ(scene.layer->graphics().size(), 5u);
    EXPECT_FALSE(scene.layer->replaceGraphic(stranger.get(), named("r")));

    // moveGraphic clamps the target.
    const auto x = scene.layer->graphics()[0];
    // With five children, index 99 clamps to the last index, 4; -5 below clamps to 0.
    EXPECT_TRUE(scene.layer->moveGraphic(x, 99));
    EXPECT_EQ(scene.layer->indexOfGraphic(x.get()), 4);
    EXPECT_TRUE(scene.layer->moveGraphic(x, -5));
    EXPECT_EQ(scene.layer->indexOfGraphic(x.get()), 0);
    // x is already at 0, so the move returns false and records nothing.
    EXPECT_FALSE(scene.layer->moveGraphic(x, 0));
    EXPECT_FALSE(scene.layer->moveGraphic(x, -3)); // clamps to where it stands
    EXPECT_FALSE(scene.layer->moveGraphic(stranger, 1));
    // The undo reverts the last recorded move, the one to 0, which shows the refused moves left no
    // steps.
    scene.undo().undo();
    EXPECT_EQ(scene.layer->indexOfGraphic(x.get()), 4);
    EXPECT_EQ(scene.layer->indexOfGraphic(stranger.get()), TDNotFound);
    // An index out of range removes nothing, and inserts at the nearer end.
    scene.layer->removeGraphicAtIndex(17);
    scene.layer->removeGraphicAtIndex(-1);
    EXPECT_EQ(scene.layer->graphics().size(), 5u);
    // 17 is past the end, so "top" is appended; -2 puts "bottom" at the front.
    scene.layer->insertGraphic(named("top"), 17);
    scene.layer->insertGraphic(named("bottom"), -2);
    EXPECT_EQ(scene.layer->graphics().back()->name(), QStringLiteral("top"));
    EXPECT_EQ(scene.layer->graphics().front()->name(), QStringLiteral("bottom"));
    // One undo per insert brings the list back to five children.
    scene.undo().undo();
    scene.undo().undo();
    EXPECT_EQ(scene.layer->graphics().size(), 5u);
}

TEST(TDGroupGraphics, UndoOfRemovingSeveralRestoresEachIndex)
{
    Scene scene;
    scene.layer->setGraphics({named("0"), named("1"), named("2"), named("3"), named("4")});
    const TDGraphicArray all = scene.layer->graphics();
    scene.undo().removeAllActions();
    // The three are given out of index order (3, 0, 2); "1" and "4" remain.
    scene.layer->removeGraphics({all[3], all[0], all[2]});
    EXPECT_EQ(namesOf(scene.layer->graphics()), (QStringList{"1", "4"}));
    scene.undo().undo();
    // Undo puts each removed graphic back at its own former index and restores its parent.
    EXPECT_EQ(namesOf(scene.layer->graphics()), (QStringList{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(all[3]->layer(), scene.layer);
    // Redo removes the same three again, and a further undo restores them.
    scene.undo().redo();
    EXPECT_EQ(namesOf(scene.layer->graphics()), (QStringList{"1", "4"}));
    scene.undo().undo();
    EXPECT_EQ(namesOf(scene.layer->graphics()), (QStringList{"0", "1", "2", "3", "4"}));
}

TEST(TDGroupGraphics, MoveAllGraphicsKeepsTheirOrderOnScreen)
{
    Scene scene;
    scene.layer->setGraphics({named("a"), named("b"), named("c"), named("d"), named("e")});
    const TDGraphicArray all = scene.layer->graphics();
    scene.undo().removeAllActions();
    // Moving a and b (indices 0 and 1) to 4 returns the number moved, 2, and leaves them at
    // indices 3 and 2, between d and e.
    EXPECT_EQ(scene.layer->moveAllGraphics({all[0], all[1]}, 4), 2);
    EXPECT_EQ(namesOf(scene.layer->graphics()), (QStringList{"c", "d", "b", "a", "e"}));
    scene.undo().undo();
    EXPECT_EQ(namesOf(scene.layer->graphics()), (QStringList{"a", "b", "c", "d", "e"}));
    // The move was one undo step: after undoing it nothing is left to undo.
    EXPECT_FALSE(scene.undo().canUndo());

    // From another group.
    auto other = TDGroup::groupWithGraphics({});
    scene.layer->addGraphic(other);
    other->moveAllGraphics({all[4]}, 0);
    EXPECT_EQ(namesOf(other->graphics()), (QStringList{"e"}));
    EXPECT_EQ(all[4]->layer(), other);
}

TEST(TDGroupGraphics, CopyAllGraphicsInsertsDeepCopies)
{
    // Registered before copying, so the copies can be rebuilt as test shapes.
    TestShape::registerArchiveClass();
    Scene scene;
    scene.layer->setGraphics({named("a"), named("b")});
    const TDGraphicArray all = scene.layer->graphics();
    scene.undo().removeAllActions();
    scene.layer->copyAllGraphics(all, 2);
    ASSERT_EQ(scene.layer->graphics().size(), 4u);
    // The copies go in at index 2, b then a, after the originals.
    EXPECT_EQ(namesOf(scene.layer->graphics()), (QStringList{"a", "b", "b", "a"}));
    // Each copy is a separate object from its original, and its parent is the layer.
    EXPECT_NE(scene.layer->graphics()[2], all[1]);
    EXPECT_EQ(scene.layer->graphics()[2]->layer(), scene.layer);
    // Both copies undo as one step.
    scene.undo().undo();
    EXPECT_EQ(scene.layer->graphics().size(), 2u);
}

TEST(TDGroupGraphics, SetDocumentReachesNestedChildren)
{
    RecordingDocument document;
    auto leaf = named("leaf");
    auto inner = TDGroup::groupWithGraphics({leaf});
    auto outer = TDGroup::groupWithGraphics({inner});
    // Setting the document on the outer group reaches the leaf two levels down, and each child's
    // parent is its direct group.
    outer->setDocument(&document);
    EXPECT_EQ(leaf->document(), &document);
    EXPECT_EQ(leaf->layer(), inner);
    EXPECT_EQ(inner->layer(), outer);
}

// --- Dictionary and archive
// ---------------------------------------------------------------------------------

TEST(TDGroupDictionary, ChildrenClipAndExpandedRoundTrip)
{
    // Both registrations are needed before the unarchiver can rebuild the layer, the group and the
    // test shapes.
    TDModelArchiving::registerClasses();
    TestShape::registerArchiveClass();
    auto inner = TDGroup::groupWithGraphics({named("a", Rect(0, 0, 5, 5)), named("b", Rect(1, 1, 3, 3))});
    inner->setName("inner");
    inner->setClip(true);
    inner->setExpanded(true);
    auto layer = std::make_shared<TDLayer>();
    layer->setName("L");
    layer->_setGraphics({named("c"), inner});

    const PropertyList d = layer->toYAML();
    EXPECT_TRUE(d.value("Graphics").isArray());
    // The layer's dictionary has no Clip key; the clipping group writes Clip and Expanded as true.
    EXPECT_FALSE(d.contains("Clip"));
    EXPECT_TRUE(inner->toYAML().value("Clip").toBool());
    EXPECT_TRUE(inner->toYAML().value("Expanded").toBool());

    QString error;
    // Archive the layer in binary form and read it back; error and message carry the reason when
    // either step fails.
    const auto data = KeyedArchiver::archivedData(PropertyList(layer), PropertyList::Format::Binary, &error);
    ASSERT_TRUE(data) << error.toStdString();
    const auto root = KeyedUnarchiver::unarchive(*data);
    ASSERT_TRUE(root) << root.message().toStdString();
    const auto layer2 = root->objectAs<TDLayer>();
    ASSERT_TRUE(layer2);
    EXPECT_EQ(layer2->name(), QStringLiteral("L"));
    ASSERT_EQ(layer2->graphics().size(), 2u);
    const auto inner2 = std::dynamic_pointer_cast<TDGroup>(layer2->graphics()[1]);
    ASSERT_TRUE(inner2);
    EXPECT_TRUE(inner2->clip());
    EXPECT_TRUE(inner2->expanded());
    // inner clips, so its bounds are those of its last child b, and the read group answers the
    // same.
    EXPECT_EQ(inner2->bounds(), inner->bounds());
    EXPECT_EQ(namesOf(inner2->graphics()), (QStringList{"a", "b"}));
    // The first child reads back to the same dictionary it was written from.
    EXPECT_EQ(inner2->graphics()[0]->toYAML(), inner->graphics()[0]->toYAML());
}

// A group read works out its children's drawing bounds when first asked
// for them, not as it is read: what it answers must be what a group built
// of the same children answers, whichever bounds are asked for first and
// whatever is appended after the read.
TEST(TDGroupDictionary, ReadGroupsAnswerTheDrawingBoundsOfBuiltOnes)
{
    TDModelArchiving::registerClasses();
    TestShape::registerArchiveClass();
    struct Row {
        const char *name;
        bool clip;
        // Children 0 and 2 get shadows when set; child 1 never does.
        bool shadows;     // children with shadows: drawing bounds beyond the bounds
        bool groupShadow; // the group's own shadow
        bool appendAfter; // a child appended to the read group before any bounds are asked for
        bool boundsFirst; // the group's drawing bounds asked for before its children's
    };
    const Row rows[] = {
        {"plain", false, false, false, false, false},
        {"childrenWithShadows", false, true, false, false, true},
        {"clipping", true, true, false, false, false},
        {"groupShadow", false, true, true, false, true},
        {"appendedAfterTheRead", false, true, false, true, false},
        {"appendedToAClippingGroup", true, false, false, true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Rects with fractional and negative coordinates, so the read and built groups must
        // compute the same sums.
        const Rect rects[] = {Rect(10, 10, 5, 5), Rect(-3.3f, 7.1f, 2, 40), Rect(0.1f, 0.2f, 30, 0.4f)};
        TDGraphicArray children;
        for (size_t i = 0; i < std::size(rects); ++i) {
            auto shape = named(QString::number(i), rects[i]);
            // Stroke widths 1, 3 and 5 for children 0, 1 and 2.
            shape->strokeStyle()->setStrokeWidth(float(2 * i + 1));
            shape->compositing().setHasShadow(row.shadows && i != 1);
            children.push_back(shape);
        }
        auto built = TDGroup::groupWithGraphics(children);
        built->setClip(row.clip);
        built->compositing().setHasShadow(row.groupShadow);

        QString error;
        const auto data =
            KeyedArchiver::archivedData(PropertyList(built), PropertyList::Format::Binary, &error);
        ASSERT_TRUE(data) << error.toStdString();
        const auto root = KeyedUnarchiver::unarchive(*data);
        ASSERT_TRUE(root) << root.message().toStdString();
        const auto read = root->objectAs<TDGroup>();
        ASSERT_TRUE(read);
        if (row.appendAfter) {
            // The same late child goes into both groups quietly, before any bounds are asked for.
            built->addGraphicVeryQuietly(named("late", Rect(50, 60, 7, 8)));
            read->addGraphicVeryQuietly(named("late", Rect(50, 60, 7, 8)));
        }
        if (row.boundsFirst) {
            // In these rows the group's drawing bounds are asked for before its children's drawing
            // bounds.
            EXPECT_EQ(read->drawingBounds(), built->drawingBounds());
        }
        EXPECT_EQ(read->bounds(), built->bounds());
        EXPECT_EQ(read->childrenDrawingBounds(), built->childrenDrawingBounds());
        EXPECT_EQ(read->editingBounds(), built->editingBounds());
        EXPECT_EQ(read->drawingBounds(), built->drawingBounds());
        EXPECT_EQ(read->drawingBoundsWithoutEffects(), built->drawingBoundsWithoutEffects());
    }
}

TEST(TDGroupDictionary, ElementsThatAreNotGraphicsAreSkipped)
{
    auto child = named("ok");
    PropertyList children{PropertyList::Array()};
    // A string, a duplicate of the same graphic and an empty dictionary: only the first copy of
    // child is kept.
    children.append(PropertyList(QStringLiteral("junk")));
    children.append(PropertyList(child));
    children.append(PropertyList(child)); // the same graphic twice
    children.append(PropertyList(PropertyList::Dictionary()));
    PropertyList d{PropertyList::Dictionary()};
    d.insert("Graphics", children);
    // Clip stored as the string "yes" does not read as true.
    d.insert("Clip", QStringLiteral("yes"));
    auto group = TDGroup::objectWithYAML(d);
    EXPECT_EQ(namesOf(group->graphics()), (QStringList{"ok"}));
    EXPECT_FALSE(group->clip());

    PropertyList notAList{PropertyList::Dictionary()};
    // Graphics that is not an array gives a group with no children.
    notAList.insert("Graphics", 5);
    EXPECT_TRUE(TDGroup::objectWithYAML(notAList)->graphics().empty());
}

// Whether an element is a graphic is told for each class met in a row:
// objects of several classes, graphics or not, alternating, are each told
// as their own class is.
TEST(TDGroupDictionary, ElementsOfAlternatingClassesAreEachToldGraphicOrNot)
{
    auto group = TDGroup::groupWithGraphics({named("g")});
    group->setName(QStringLiteral("group"));
    // A fill style is archivable but not a graphic; it appears twice among the elements, and a
    // stroke style once.
    const std::shared_ptr<Archivable> style = std::make_shared<TDFillStyle>();
    PropertyList children{PropertyList::Array()};
    for (const std::shared_ptr<Archivable> &element : std::initializer_list<std::shared_ptr<Archivable>>{
             named("a"), style, group, named("b"), named("c"), style, std::make_shared<TDStrokeStyle>(),
             named("d")})
        children.append(PropertyList(element));
    PropertyList d{PropertyList::Dictionary()};
    d.insert("Graphics", children);
    // Both styles are skipped; the nested group counts as a graphic and keeps its place.
    EXPECT_EQ(namesOf(TDGroup::objectWithYAML(d)->graphics()), (QStringList{"a", "group", "b", "c", "d"}));
}

// Repeats are told apart wherever they stand: each graphic keeps its first
// place, in the stored order.
TEST(TDGroupDictionary, EachGraphicKeepsItsFirstPlace)
{
    const auto a = named("a");
    const auto b = named("b");
    const auto c = named("c");
    PropertyList children{PropertyList::Array()};
    // Stored as b a b c a a c; the first places give b, a, c.
    for (const auto &graphic : {b, a, b, c, a, a, c})
        children.append(PropertyList(graphic));
    PropertyList d{PropertyList::Dictionary()};
    d.insert("Graphics", children);
    auto group = TDGroup::objectWithYAML(d);
    EXPECT_EQ(namesOf(group->graphics()), (QStringList{"b", "a", "c"}));
}

// A layer of many graphics, each stored twice, the second time in reverse
// order after the first: every one is found again however the addresses
// fall, and keeps its first place.
TEST(TDGroupDictionary, ManyRepeatsKeepTheirFirstPlaces)
{
    constexpr int count = 200;
    std::vector<std::shared_ptr<TestShape>> graphics;
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names.append(QString::number(i));
        graphics.push_back(named(names.back()));
    }
    PropertyList children{PropertyList::Array()};
    for (const auto &graphic : graphics)
        children.append(PropertyList(graphic));
    // The 200 graphics are stored forward and then backward, 400 elements in all; the forward pass
    // fixes their places, 0 to 199.
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
        children.append(PropertyList(*it));
    PropertyList d{PropertyList::Dictionary()};
    d.insert("Graphics", children);
    auto group = TDGroup::objectWithYAML(d);
    EXPECT_EQ(namesOf(group->graphics()), names);
}

TEST(TDGroup, EnteringAGroupMakesItTheCurrentLayer)
{
    Scene scene;
    auto group = TDGroup::groupWithGraphics({named("a")});
    scene.layer->addGraphic(group);
    scene.canvas.selection = {group};
    // Entering with a null event makes the group the document's current layer, empties the
    // selection and redisplays the whole canvas exactly once.
    group->startEditingWithEvent(nullptr, &scene.canvas);
    EXPECT_EQ(scene.document.currentLayer(), group.get());
    EXPECT_TRUE(scene.canvas.selection.empty());
    EXPECT_EQ(scene.canvas.fullRedisplays, 1);
}

TEST(TDGroupGraphics, QuietAdditionsUndoAsARemoval)
{
    Scene scene;
    scene.layer->addGraphic(named("base"));
    scene.undo().removeAllActions();
    // Index 0 puts p and q before base, in their given order, with the layer as their parent.
    scene.layer->addGraphicsQuietly({named("p"), named("q")}, 0);
    EXPECT_EQ(namesOf(scene.layer->graphics()), (QStringList{"p", "q", "base"}));
    EXPECT_EQ(scene.layer->graphics()[0]->layer(), scene.layer);
    // Even a quiet addition records an undo step, and undo removes both.
    scene.undo().undo();
    EXPECT_EQ(namesOf(scene.layer->graphics()), (QStringList{"base"}));
    scene.undo().redo();
    // The redo puts them back where they were.
    EXPECT_EQ(namesOf(scene.layer->graphics()), (QStringList{"p", "q", "base"}));
}

// Appending unites the new child's bounds with those the group had; the
// result must be what a walk over every child gives, clipping included.
TEST(TDGroupGraphics, BoundsAfterEachAppendMatchAWalkOverEveryChild)
{
    Scene scene;
    auto group = std::make_shared<TDGroup>();
    scene.layer->addGraphic(group);
    const Rect rects[] = {Rect(10, 10, 5, 5), Rect(-3.3f, 7.1f, 2, 40), Rect(0.1f, 0.2f, 0.3f, 0.4f),
                          Rect(100, -50, 1, 1)};
    // Stores the bounds the group kept through appends, then forces a full recalculation; both
    // bounds and children's drawing bounds must stay the same.
    auto expectWalked = [](TDGroup &g, const char *when) {
        const Rect bounds = g.bounds();
        const Rect drawing = g.childrenDrawingBounds();
        g.calculateBounds();
        EXPECT_EQ(bounds, g.bounds()) << when;
        EXPECT_EQ(drawing, g.childrenDrawingBounds()) << when;
    };
    for (size_t i = 0; i < std::size(rects); ++i) {
        auto shape = named(QString::number(i), rects[i]);
        // Odd children get shadows and go through addGraphic; even ones go through
        // addGraphicVeryQuietly, so both paths are checked.
        shape->compositing().setHasShadow(i % 2 == 1); // drawing bounds beyond the bounds
        if (i % 2)
            group->addGraphic(shape);
        else
            group->addGraphicVeryQuietly(shape);
        expectWalked(*group, "appended");
    }
    // Extents traced: minX -3.3 and maxY 7.1 + 40 = 47.1 from child 1, maxX 100 + 1 = 101 and minY
    // -50 from child 3.
    EXPECT_FLOAT_EQ(group->bounds().minX(), -3.3f);
    EXPECT_FLOAT_EQ(group->bounds().maxX(), 101);
    EXPECT_FLOAT_EQ(group->bounds().minY(), -50);
    EXPECT_FLOAT_EQ(group->bounds().maxY(), 47.1f);

    // Clipping: the last child alone, also after another is appended.
    group->setClip(true);
    auto clipper = named("clip", Rect(1, 2, 3, 4));
    // The newly appended last child becomes the clip graphic, so the bounds become its (1,2,3,4).
    group->addGraphic(clipper);
    expectWalked(*group, "clipping");
    EXPECT_EQ(group->bounds(), clipper->bounds());
}

// Tables that trust a group while its child-array version holds (the
// canvas's spatial index, scripting's lookup by identity) must not be fooled
// by another group made at a freed one's address and changed as often: that
// would send them reading freed children.
TEST(TDGroupGraphics, ChildArrayVersionsAreNeverRepeated)
{
    auto changedThrice = [] {
        auto group = std::make_shared<TDGroup>();
        for (int i = 0; i < 3; ++i)
            group->addGraphicVeryQuietly(named(QString::number(i)));
        // Only the address is kept; the group is destroyed when the lambda returns, so the second
        // group may reuse that address.
        return std::pair(group.get(), group->childrenVersion());
    };
    const auto first = changedThrice();
    const auto second = changedThrice();
    // Two groups with the same number of changes still report different versions.
    EXPECT_NE(first.second, second.second);
}
