// The editing commands on real documents: group, ungroup, align,
// distribute, flip, combine and the conversions, each one undo step that
// restores the tree; and every command on every kind of graphic.

#include "CommandTestSupport.h"

#include "canvas/TDCanvasCommands.h"
#include "model/TDFillStyle.h"
#include "model/TDStrokeStyle.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace scrivane;
using namespace scrivane::canvastest;

namespace {

using EditingCommandsTest = CommandTest;

// A filled rectangle at (x, y) of size w by h, all in one colour.
std::shared_ptr<TDRectangle> box(float x, float y, float w, float h)
{
    return filledRectangle(Rect(x, y, w, h), Color::calibratedRGB(0.2f, 0.4f, 0.6f));
}

// Five boxes start at x 0, 20, 40, 60 and 80, and row[2], row[4] and row[0] are selected in that
// order. Grouping removes those three, leaving row[1] and row[3]. The group goes between them at
// index 1, with its members in layer order 0, 2, 4 rather than selection order.
TEST_F(EditingCommandsTest, GroupGoesWhereTheFirstSelectedGraphicWas)
{
    TDGraphicArray row;
    for (int i = 0; i < 5; ++i)
        row.push_back(box(float(20 * i), 0, 10, 10));
    // The boxes are added unselected; prepare({}) then clears the selection and undo history
    // before the order under test is selected by hand.
    for (const auto &g : row)
        addQuietly(g);
    prepare({});
    view->selectionController().selectGraphic(row[2]);
    view->selectionController().selectGraphic(row[4]);
    view->selectionController().selectGraphic(row[0]);
    endEvent();
    document->undoManager()->removeAllActions();
    const TreeSnapshot before = snapshotOf(*document);
    view->commands().arrange().group();
    endEvent();
    ASSERT_EQ(layerGraphics().size(), 3u);
    EXPECT_EQ(layerGraphics()[0], row[1]);
    EXPECT_EQ(layerGraphics()[2], row[3]);
    const auto group = std::dynamic_pointer_cast<TDGroup>(layerGraphics()[1]);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->graphics(), (TDGraphicArray{row[0], row[2], row[4]})) << "members keep their stacking order";
    EXPECT_EQ(view->selection(), TDGraphicArray{group});
    EXPECT_EQ(undoName(), QStringLiteral("Group"));
    undo();
    EXPECT_EQ(snapshotOf(*document), before);
    // After redo each member's layer is the group again, so redo reparents the members rather than
    // only restoring the list.
    redo();
    for (const auto &member : group->graphics())
        EXPECT_EQ(member->layer(), group);
}

// The group and other are selected in that order. Ungrouping drops the group from the selection,
// keeps other, and appends the children after it.
TEST_F(EditingCommandsTest, UngroupAddsTheChildrenToTheSelection)
{
    const auto a = box(0, 0, 10, 10), b = box(20, 0, 10, 10), other = box(50, 0, 10, 10);
    const auto group = TDGroup::groupWithGraphics({a, b});
    prepare({group, other});
    const TreeSnapshot before = snapshotOf(*document);
    view->commands().arrange().ungroup();
    endEvent();
    EXPECT_EQ(layerGraphics(), (TDGraphicArray{a, b, other}));
    EXPECT_EQ(view->selection(), (TDGraphicArray{other, a, b}));
    EXPECT_EQ(undoName(), QStringLiteral("Ungroup"));
    undo();
    EXPECT_EQ(snapshotOf(*document), before);
}

// The reference spans x 10 to 70 and y 20 to 80, with centre (40, 50). The 20 by 20 graphic at
// (40, 100) moves so its matching edge or centre lines up. For right, its max x becomes 70, so its
// min x is 50. For bottom, its max y becomes 80, so its min y is 60. For horizontal centre, its
// centre x becomes 40, so its min x is 30.
TEST_F(EditingCommandsTest, AlignOntoTheFirstSelectedGraphic)
{
    const struct {
        const char *name;
        AlignEdge edge;
        Point moved; // the origin the second graphic ends at
    } cases[] = {
        {"left", AlignEdge::Left, Point(10, 100)},
        {"right", AlignEdge::Right, Point(50, 100)},
        {"top", AlignEdge::Top, Point(40, 20)},
        {"bottom", AlignEdge::Bottom, Point(40, 60)},
        {"horizontal centre", AlignEdge::HorizontalCentre, Point(30, 100)},
        {"vertical centre", AlignEdge::VerticalCentre, Point(40, 40)},
    };
    for (const auto &c : cases) {
        layer().removeAllGraphics();
        // The third box already starts at the reference's left edge, x 10.
        const auto reference = box(10, 20, 60, 60), graphic = box(40, 100, 20, 20), already = box(10, 300, 5, 5);
        prepare({reference, graphic, already});
        view->commands().arrange().align(c.edge);
        endEvent();
        EXPECT_NEAR(graphic->bounds().minX(), c.moved.x, 1e-3) << c.name;
        EXPECT_NEAR(graphic->bounds().minY(), c.moved.y, 1e-3) << c.name;
        // The first selected graphic is the anchor and stays where it was.
        EXPECT_NEAR(reference->bounds().minX(), 10, 1e-3) << c.name;
        EXPECT_EQ(undoName(), QStringLiteral("Align"));
    }
    // A graphic already in line is not transformed at all.
    layer().removeAllGraphics();
    const auto reference = box(10, 20, 60, 60), inLine = box(10, 200, 5, 5);
    prepare({reference, inLine});
    const TreeSnapshot before = snapshotOf(*document);
    view->commands().arrange().align(AlignEdge::Left);
    endEvent();
    EXPECT_EQ(snapshotOf(*document), before);
    EXPECT_FALSE(canUndo());
}

// The outer boxes keep their places and the inner ones get equal gaps. In the first case the boxes
// sit at 0, 30 and 50, each 10 wide. The span is 0 to 60 and the widths total 30, so each gap is
// 15 and the box at 30 moves to 10 + 15 = 25. Overlapping boxes give a negative gap: span 18,
// widths 30, gap -6, so the middle box lands at 4.
TEST_F(EditingCommandsTest, DistributeSpacesEvenly)
{
    const struct {
        const char *name;
        std::vector<float> xs;
        std::vector<float> expected;
    } cases[] = {
        {"the example", {0, 50, 30}, {0, 50, 25}},
        {"overlapping", {0, 5, 8}, {0, 4, 8}},
        {"two at one place keep their order", {0, 40, 40, 100}, {0, 10 + 70.0f / 3, 10 + 140.0f / 3 + 10, 100}},
    };
    // In the third case the two boxes at 40 keep their selection order. The span is 110, the
    // widths total 40 and the gap is 70/3. The first of the pair lands at 10 + 70/3 and the second
    // one width and one gap further.
    for (const auto &c : cases) {
        layer().removeAllGraphics();
        TDGraphicArray graphics;
        for (float x : c.xs)
            graphics.push_back(box(x, 0, 10, 10));
        prepare(graphics);
        view->commands().arrange().distribute(Axis::Horizontal);
        endEvent();
        for (std::size_t i = 0; i < graphics.size(); ++i)
            EXPECT_NEAR(graphics[i]->bounds().minX(), c.expected[i], 1e-3) << c.name << " " << i;
        EXPECT_EQ(undoName(), QStringLiteral("Distribute"));
    }
    // Vertically.
    layer().removeAllGraphics();
    // Order comes from position, not selection: a at 0, c at 20 and b at 70 span 0 to 80 with
    // widths totalling 30. The gap is therefore 25, and c moves to 35.
    const auto a = box(0, 0, 10, 10), b = box(0, 70, 10, 10), c = box(0, 20, 10, 10);
    prepare({a, b, c});
    view->commands().arrange().distribute(Axis::Vertical);
    EXPECT_NEAR(c->bounds().minY(), 35, 1e-3);
}

// The selection runs from x 0 to 100, centre 50, so left's 0 to 20 maps onto 80 to 100 and right's
// 90 to 100 onto 0 to 10. After undo, a vertical flip about y 25, the centre of 0 to 50, maps
// right's 0 to 10 onto 40 to 50.
TEST_F(EditingCommandsTest, FlipMirrorsAboutTheSelectionsCentreInOneStep)
{
    const auto left = box(0, 0, 20, 50), right = box(90, 0, 10, 10);
    prepare({left, right});
    const TreeSnapshot before = snapshotOf(*document);
    view->commands().arrange().flip(Axis::Horizontal);
    endEvent();
    EXPECT_NEAR(left->bounds().minX(), 80, 1e-3);
    EXPECT_NEAR(right->bounds().minX(), 0, 1e-3);
    EXPECT_EQ(undoName(), QStringLiteral("Flip"));
    undo();
    EXPECT_EQ(snapshotOf(*document), before);
    // Flipping two graphics must be one undo step, so after one undo nothing is left to undo.
    EXPECT_FALSE(canUndo()) << "one step";
    view->commands().arrange().flip(Axis::Vertical);
    EXPECT_NEAR(right->bounds().minY(), 40, 1e-3);
}

// The turned path is a 100 by 20 rectangle rotated 90 degrees and moved so its origin lies at
// (300, 300). It absorbs the square and the oval, and its transformation becomes identity. The
// combined bounds run from the square's corner at (0, 0) to the turned outline's far corner, read
// before combining.
TEST_F(EditingCommandsTest, CombineKeepsEveryOutlineWhereItWas)
{
    const auto turned = pathGraphic({Point(0, 0), Point(100, 0), Point(100, 20), Point(0, 20)}, true);
    AffineTransform rotation = AffineTransform::makeTranslation(300, 300);
    rotation.rotateByDegrees(90);
    turned->setTransformation(rotation);
    const auto square = box(0, 0, 10, 10);
    const auto oval = ovalGraphic(Rect(50, 50, 20, 10));
    prepare({turned, square, oval});
    const Rect turnedBounds = turned->cachedBezierPath()->bounds();
    const TreeSnapshot before = snapshotOf(*document);
    view->commands().paths().combine();
    endEvent();
    EXPECT_EQ(layerGraphics(), TDGraphicArray{turned});
    EXPECT_TRUE(turned->transformation().isIdentity());
    const Rect combined = turned->cachedBezierPath()->bounds();
    EXPECT_NEAR(combined.minX(), 0, 1e-3);
    EXPECT_NEAR(combined.minY(), 0, 1e-3);
    EXPECT_NEAR(combined.maxX(), turnedBounds.maxX(), 1e-3);
    EXPECT_NEAR(combined.maxY(), turnedBounds.maxY(), 1e-3);
    EXPECT_EQ(view->selection(), TDGraphicArray{turned});
    EXPECT_EQ(undoName(), QStringLiteral("Combine"));
    undo();
    EXPECT_EQ(snapshotOf(*document), before);
}

// The rectangle is replaced by a new path graphic at its layer position. The line stays the same
// object: its 10 point stroke becomes an outline spanning y 95 to 105, and its stroke width is
// reset to 1. Each conversion is undone before the next, so all three start from the same tree.
TEST_F(EditingCommandsTest, ConversionsReplaceTheSelection)
{
    const auto rect = box(10, 10, 40, 20);
    const auto line = pathGraphic({Point(100, 100), Point(200, 100)}, false);
    line->fillStyle()->setStyle(TDFillNone);
    line->strokeStyle()->setStyle(TDStrokeLine);
    line->strokeStyle()->setStrokeWidth(10);
    prepare({rect, line});
    const TreeSnapshot before = snapshotOf(*document);

    view->commands().paths().convertToOutline();
    endEvent();
    ASSERT_EQ(view->selection().size(), 2u);
    const auto outlined = std::dynamic_pointer_cast<TDBezierGraphic>(view->selection()[0]);
    ASSERT_TRUE(outlined) << "the rectangle became a path graphic";
    EXPECT_EQ(layerGraphics()[0], outlined);
    EXPECT_EQ(view->selection()[1], line);
    EXPECT_NEAR(line->bezierPath()->bounds().minY(), 95, 0.05);
    EXPECT_NEAR(line->bezierPath()->bounds().maxY(), 105, 0.05);
    EXPECT_FLOAT_EQ(line->strokeStyle()->strokeWidth(), 1);
    EXPECT_EQ(undoName(), QStringLiteral("Convert to outline"));
    undo();
    EXPECT_EQ(snapshotOf(*document), before);

    // The line becomes a rectangle filled with an image, second in the selection like the line it
    // replaced.
    view->commands().paths().convertToBitmap();
    endEvent();
    ASSERT_EQ(view->selection().size(), 2u);
    const auto bitmap = std::dynamic_pointer_cast<TDRectangle>(view->selection()[1]);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->fillStyle()->style(), int(TDFillImage));
    ASSERT_TRUE(bitmap->fillStyle()->image());
    // Whole points round the line's drawing, where its pixels were drawn.
    const Rect drawn = line->drawingBounds();
    EXPECT_FLOAT_EQ(bitmap->bounds().minX(), std::floor(drawn.minX()));
    EXPECT_FLOAT_EQ(bitmap->bounds().maxY(), std::ceil(drawn.maxY()));
    EXPECT_EQ(undoName(), QStringLiteral("Convert to bitmap"));
    undo();
    EXPECT_EQ(snapshotOf(*document), before);

    // Reversing keeps the line as the same object and starts its path at the old end point (200,
    // 100).
    view->commands().paths().reversePath();
    endEvent();
    EXPECT_EQ(view->selection()[1], line);
    EXPECT_EQ(line->bezierPath()->elements()[0].points[0], Point(200, 100));
    EXPECT_EQ(undoName(), QStringLiteral("Reverse Path"));
    undo();
    EXPECT_EQ(snapshotOf(*document), before);
}

// Every command on the selection of a rectangle and a graphic of each kind
// (a group and a turned path among them): whatever it changed, one undo
// restores the tree exactly, and nothing is lost on the way.
// Move, line, curve, line: nodes 0 to 3 of an open path.
std::shared_ptr<TDBezierGraphic> cornerAndCurve()
{
    // Only a line stroke is set, unlike pathGraphic's colour fill.
    PathBase path;
    path.moveTo(Point(0, 0));
    path.lineTo(Point(60, 0));
    path.curveTo(Point(60, 60), Point(80, 20), Point(80, 40));
    path.lineTo(Point(0, 60));
    auto graphic = TDBezierGraphic::graphicWithBezierPath(path);
    graphic->strokeStyle()->setStyle(TDStrokeLine);
    graphic->recalculatePath();
    return graphic;
}

// Each row selects nodes on one of two identical paths and runs one command. The counts follow
// from the four-element fixture. Curving or flattening a node changes an element's type but not
// the count, while splitting, cutting or connecting adds one element and deleting removes one.
TEST_F(EditingCommandsTest, NodeCommandsEditOnlyGraphicsWithSelectedNodesInOneStep)
{
    const struct {
        const char *name;
        std::function<void(TDGraphicView &)> run;
        QList<int> nodes;
        int elements; // of the edited path afterwards
        const char *undoName;
    } rows[] = {
        {"curve", [](TDGraphicView &v) { v.commands().paths().curveNodes(); }, {1}, 4, "Curve Nodes"},
        {"flatten", [](TDGraphicView &v) { v.commands().paths().lineNodes(); }, {2}, 4, "Flatten Nodes"},
        {"split", [](TDGraphicView &v) { v.commands().paths().splitNodes(); }, {1}, 5, "Split Nodes"},
        {"cut", [](TDGraphicView &v) { v.commands().paths().cutNodes(); }, {2}, 5, "Cut Nodes"},
        {"connect", [](TDGraphicView &v) { v.commands().paths().connectNodes(); }, {0, 3}, 5, "Connect Nodes"},
        {"delete", [](TDGraphicView &v) { v.commands().clipboard().deleteSelection(); }, {1}, 3, "Delete Nodes"},
    };
    // Under the Edit tool, these commands work on selected nodes, not whole graphics.
    chooseTool(Tool::Edit);
    for (const auto &row : rows) {
        layer().removeAllGraphics();
        const auto edited = cornerAndCurve(), bystander = cornerAndCurve();
        prepare({edited, bystander});
        // Nodes are chosen after prepare and the undo history is cleared again, so only the
        // command itself can leave a step.
        view->selectionController().setNodes(row.nodes, edited.get());
        endEvent();
        document->undoManager()->removeAllActions();
        const TreeSnapshot before = snapshotOf(*document);
        // Finds a graphic's stored form in a snapshot by its address.
        const auto bystanderAt = [](const TreeSnapshot &tree, const TDGraphic *g) {
            return tree.stored[size_t(std::find(tree.graphics.begin(), tree.graphics.end(), g) - tree.graphics.begin())];
        };
        const PropertyList bystanderBefore = bystanderAt(before, bystander.get());

        row.run(*view);
        endEvent();
        EXPECT_EQ(edited->bezierPath()->elementCount(), row.elements) << row.name;
        EXPECT_EQ(bystanderAt(snapshotOf(*document), bystander.get()), bystanderBefore)
            << row.name << ": a graphic without selected nodes";
        EXPECT_EQ(undoName(), QString::fromLatin1(row.undoName)) << row.name;
        undo();
        // Comparing differenceOf with an empty string makes a failure name the first differing
        // graphic or key.
        EXPECT_EQ(differenceOf(snapshotOf(*document), before), "") << row.name;
        EXPECT_FALSE(canUndo()) << row.name << ": more than one step";
    }
    // Guards the table's assumption that element 2 of the fixture is the curve.
    EXPECT_EQ(cornerAndCurve()->bezierPath()->elementAtIndex(2), PathElementType::CurveTo) << "the fixture";
}

// Selecting all four nodes and deleting them removes the whole graphic; the node selection may be
// gone or hold only empty lists. Undo brings back the graphic with four elements and the same four
// nodes selected.
TEST_F(EditingCommandsTest, DeletingEveryNodeRemovesThePathAndUndoBringsItBack)
{
    chooseTool(Tool::Edit);
    const auto path = cornerAndCurve();
    prepare({path});
    view->selectionController().setNodes({0, 1, 2, 3}, path.get());
    endEvent();
    document->undoManager()->removeAllActions();
    view->commands().clipboard().deleteSelection();
    endEvent();
    EXPECT_TRUE(layerGraphics().empty());
    EXPECT_TRUE(view->selectionController().graphicNodes().empty() ||
                std::all_of(view->selectionController().graphicNodes().begin(),
                            view->selectionController().graphicNodes().end(),
                            [](const auto &entry) { return entry.second.isEmpty(); }))
        << "no node stays selected";
    undo();
    EXPECT_EQ(layerGraphics(), TDGraphicArray{path});
    EXPECT_EQ(path->bezierPath()->elementCount(), 4);
    EXPECT_EQ(view->selectedNodesForGraphic(path.get()), (QList<int>{0, 1, 2, 3})) << "the nodes come back selected";
}

// With no nodes selected, delete, curve and connect do nothing: no undo step is made, and under
// the Edit tool the graphic itself is not deleted.
TEST_F(EditingCommandsTest, NodeCommandsWithoutSelectedNodesLeaveNoStep)
{
    chooseTool(Tool::Edit);
    prepare({cornerAndCurve()});
    view->commands().clipboard().deleteSelection();
    view->commands().paths().curveNodes();
    view->commands().paths().connectNodes();
    endEvent();
    EXPECT_FALSE(canUndo());
    EXPECT_EQ(layerGraphics().size(), 1u);
}

// Every command runs on each kind paired with a 50 by 50 box at the origin. A command may leave no
// step. When it does leave one, a single undo must restore the snapshot exactly and leave nothing
// further to undo.
TEST_F(EditingCommandsTest, EveryCommandOnEveryKindOfGraphicIsOneStep)
{
    const std::vector<std::pair<const char *, std::function<void(TDGraphicView &)>>> commands = {
        {"add", [](TDGraphicView &v) { v.commands().paths().boolAdd(); }},
        {"subtract", [](TDGraphicView &v) { v.commands().paths().boolSubtract(); }},
        {"intersect", [](TDGraphicView &v) { v.commands().paths().boolIntersect(); }},
        {"xor", [](TDGraphicView &v) { v.commands().paths().boolXOR(); }},
        {"cut", [](TDGraphicView &v) { v.commands().paths().boolCut(); }},
        {"divide", [](TDGraphicView &v) { v.commands().paths().boolDivide(); }},
        {"outline", [](TDGraphicView &v) { v.commands().paths().boolOutline(); }},
        {"group", [](TDGraphicView &v) { v.commands().arrange().group(); }},
        {"ungroup", [](TDGraphicView &v) { v.commands().arrange().ungroup(); }},
        {"align", [](TDGraphicView &v) { v.commands().arrange().align(AlignEdge::HorizontalCentre); }},
        {"combine", [](TDGraphicView &v) { v.commands().paths().combine(); }},
        {"convert to path", [](TDGraphicView &v) { v.commands().paths().convertToBezier(); }},
        {"convert to outline", [](TDGraphicView &v) { v.commands().paths().convertToOutline(); }},
        {"convert to bitmap", [](TDGraphicView &v) { v.commands().paths().convertToBitmap(); }},
        {"reverse", [](TDGraphicView &v) { v.commands().paths().reversePath(); }},
        {"flip", [](TDGraphicView &v) { v.commands().arrange().flip(Axis::Horizontal); }},
        {"distribute", [](TDGraphicView &v) { v.commands().arrange().distribute(Axis::Vertical); }},
    };
    const std::vector<std::pair<const char *, std::function<TDGraphicPtr()>>> kinds = {
        {"rectangle", [] { return box(30, 30, 50, 50); }},
        {"oval", [] { return ovalGraphic(Rect(30, 30, 60, 40)); }},
        {"path", [] { return pathGraphic({Point(30, 30), Point(90, 40), Point(40, 90)}, true); }},
        {"turned path",
         [] {
             // A triangle rotated 30 degrees and moved so its origin sits at (60, 30), so its
             // transformation is not identity.
             auto g = pathGraphic({Point(0, 0), Point(60, 0), Point(60, 20)}, true);
             AffineTransform t = AffineTransform::makeTranslation(60, 30);
             t.rotateByDegrees(30);
             g->setTransformation(t);
             return g;
         }},
        {"group", [] { return TDGroup::groupWithGraphics({box(30, 30, 20, 20), ovalGraphic(Rect(60, 60, 20, 20))}); }},
    };
    // make builds new graphics on each pass, so no command sees what an earlier one changed.
    for (const auto &[kindName, make] : kinds) {
        for (const auto &[commandName, run] : commands) {
            layer().removeAllGraphics();
            const TDGraphicPtr first = make();
            // Each kind gets a line stroke, so stroke-based commands such as outline have a stroke
            // to work on and the snapshot covers it.
            first->strokeStyle()->setStyle(TDStrokeLine);
            prepare({first, box(0, 0, 50, 50)});
            const TreeSnapshot before = snapshotOf(*document);
            run(*view);
            endEvent();
            // Whatever a command leaves selected must still belong to a layer.
            for (const TDGraphicPtr &g : view->selection())
                EXPECT_TRUE(g->layer()) << kindName << " " << commandName << ": a selected graphic left the document";
            if (canUndo()) {
                undo();
                EXPECT_EQ(differenceOf(snapshotOf(*document), before), "") << kindName << " " << commandName;
                EXPECT_FALSE(canUndo()) << kindName << " " << commandName << ": more than one step";
            }
        }
    }
}

} // namespace
