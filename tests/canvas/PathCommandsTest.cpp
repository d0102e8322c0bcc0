// The canvas's path commands: Add, Subtract, Intersect, XOR, Cut, Divide
// and Outline on real documents, each one undo step that restores the tree.

#include "CommandTestSupport.h"

#include "canvas/TDCanvasCommands.h"
#include "model/TDFillStyle.h"
#include "model/TDStrokeStyle.h"

#include <cmath>
#include <numbers>

using namespace scrivane;
using namespace scrivane::canvastest;

namespace {

// The area a path fills, every subpath closed (even-odd), from a fine
// flattening; its subpaths count.
double areaOf(const PathBase &path, int *subpaths = nullptr)
{
    // Shoelace formula over a fine flattening, which leaves only MoveTo and LineTo points to sum.
    const PathBase flat = path.flattened(0.01f);
    double sum = 0;
    Point start, previous;
    int count = 0;
    for (const PathBase::Element &e : flat.elements()) {
        switch (e.type) {
        case PathElementType::MoveTo:
            // Each MoveTo first closes the previous subpath with the edge from its last point back
            // to its start. At the first MoveTo both points are still (0, 0), so the term is zero.
            // Signed areas of subpaths add together, so a subpath wound against another subtracts
            // from it.
            sum += double(previous.x) * start.y - double(start.x) * previous.y;
            start = previous = e.points[0];
            ++count;
            break;
        case PathElementType::LineTo:
            sum += double(previous.x) * e.points[0].y - double(e.points[0].x) * previous.y;
            previous = e.points[0];
            break;
        // ClosePath and anything else add nothing here, since closing is done at the next MoveTo
        // or after the loop.
        default: break;
        }
    }
    // Closes the last subpath. Example: square (0,0) (100,0) (100,100) (0,100) gives terms 0,
    // 10000, 10000 and then 0, so 20000 / 2 = 10000.
    sum += double(previous.x) * start.y - double(start.x) * previous.y;
    if (subpaths)
        *subpaths = count;
    // The absolute value is taken once, on the total, so the result does not depend on the
    // direction of winding.
    return std::fabs(sum / 2);
}

using PathCommandsTest = CommandTest;

TEST_F(PathCommandsTest, AddIsOneStepInTheFirstGraphicsPlace)
{
    // a and b overlap in a 50 by 50 square, so their union has area 10000 + 10000 - 2500 = 17500.
    const auto a = filledRectangle(Rect(0, 0, 100, 100), Color::calibratedRGB(1, 0, 0));
    const auto b = filledRectangle(Rect(50, 50, 100, 100), Color::calibratedRGB(0, 0, 1));
    const auto top = filledRectangle(Rect(500, 500, 10, 10), Color::calibratedRGB(0, 1, 0));
    addQuietly(top);
    prepare({a, b});
    // a at the bottom, then top, then b.
    layer().moveGraphic(a, 0);
    // Clears earlier steps so that the undo name and the single undo see only the boolean.
    document->undoManager()->removeAllActions();
    const TreeSnapshot before = snapshotOf(*document);

    ASSERT_TRUE(view->commands().paths().boolean(TDPathCommands::PathOperation::Add));
    endEvent();
    ASSERT_EQ(layerGraphics().size(), 2u);
    const auto result = std::dynamic_pointer_cast<TDBezierGraphic>(layerGraphics()[0]);
    ASSERT_TRUE(result) << "the union takes the first graphic's place";
    EXPECT_EQ(result->fillStyle()->color(), Color::calibratedRGB(1, 0, 0));
    EXPECT_NEAR(areaOf(*result->cachedBezierPath()), 17500, 1);
    EXPECT_EQ(view->selection(), TDGraphicArray{result});
    EXPECT_EQ(undoName(), QStringLiteral("Add"));

    undo();
    EXPECT_EQ(snapshotOf(*document), before);
    EXPECT_EQ(view->selection(), (TDGraphicArray{a, b}));
    redo();
    EXPECT_EQ(layerGraphics().size(), 2u);
}

// Squares A (0,0), B (50,50) and C (-50,-50), each 100 wide. A overlaps B and C by 2500 each,
// while B and C only touch at a corner. So C minus A minus B loses only 2500, A XOR B is 20000 - 2
// * 2500, and Cut is expected to give the union area of 17500.
TEST_F(PathCommandsTest, OperationsTakeTheSelectionOrder)
{
    const struct {
        const char *name;
        TDPathCommands::PathOperation operation;
        std::vector<int> order;
        double area;
    } cases[] = {
        {"A minus B minus C", TDPathCommands::PathOperation::Subtract, {0, 1, 2}, 10000 - 2500 - 2500},
        {"C minus A minus B", TDPathCommands::PathOperation::Subtract, {2, 0, 1}, 10000 - 2500},
        {"intersection", TDPathCommands::PathOperation::Intersect, {0, 1}, 2500},
        {"exclusive or", TDPathCommands::PathOperation::XOR, {0, 1}, 15000},
        {"cut is the union", TDPathCommands::PathOperation::Cut, {1, 0}, 17500},
    };
    for (const auto &c : cases) {
        // New squares are made for each case, and the layer is emptied before them.
        const TDGraphicArray squares = {filledRectangle(Rect(0, 0, 100, 100), Color()),
                                        filledRectangle(Rect(50, 50, 100, 100), Color()),
                                        filledRectangle(Rect(-50, -50, 100, 100), Color())};
        TDGraphicArray selection;
        for (int i : c.order)
            selection.push_back(squares[std::size_t(i)]);
        layer().removeAllGraphics();
        prepare(selection);
        ASSERT_TRUE(view->commands().paths().boolean(c.operation)) << c.name;
        ASSERT_EQ(view->selection().size(), 1u) << c.name;
        EXPECT_NEAR(areaOf(*view->selection().front()->cachedBezierPath()), c.area, 1) << c.name;
    }
}

TEST_F(PathCommandsTest, ADisjointIntersectionLeavesNothing)
{
    // The squares lie 40 apart, so the intersection is empty. Both graphics are expected gone, and
    // the result is still one undo step named Intersect.
    const auto a = filledRectangle(Rect(0, 0, 10, 10), Color()), b = filledRectangle(Rect(50, 0, 10, 10), Color());
    prepare({a, b});
    const TreeSnapshot before = snapshotOf(*document);
    view->commands().paths().boolIntersect();
    endEvent();
    EXPECT_TRUE(layerGraphics().empty());
    EXPECT_TRUE(view->selection().empty());
    EXPECT_EQ(undoName(), QStringLiteral("Intersect"));
    undo();
    EXPECT_EQ(snapshotOf(*document), before);
}

TEST_F(PathCommandsTest, DivideHoldsTheLensAndTheRestInOneGraphic)
{
    // Radius-50 circles whose centres are 50 apart. a is expected to stay the only graphic,
    // holding two subpaths, with a total area of one circle, π * 2500 ≈ 7854, within 60.
    const auto a = circleGraphic(Point(100, 100), 50), b = circleGraphic(Point(150, 100), 50);
    prepare({a, b});
    view->commands().paths().boolDivide();
    endEvent();
    ASSERT_EQ(layerGraphics().size(), 1u);
    EXPECT_EQ(layerGraphics()[0], a);
    int subpaths = 0;
    const double area = areaOf(*a->cachedBezierPath(), &subpaths);
    EXPECT_EQ(subpaths, 2);
    EXPECT_NEAR(area, std::numbers::pi * 2500, 60);
    EXPECT_EQ(undoName(), QStringLiteral("Divide"));
}

TEST_F(PathCommandsTest, OutlineUncrossesAndReplacesInTheSelection)
{
    for (int winding : {0, 1}) {
        layer().removeAllGraphics();
        // A bow tie crossing at (50, 50). The shoelace sum of this path is 0, since its two
        // triangles wind opposite ways. Afterwards it is expected as two subpaths of 2500 each,
        // 5000 in all, for both winding values.
        const auto eight = pathGraphic({Point(0, 0), Point(100, 100), Point(100, 0), Point(0, 100)}, true);
        eight->fillStyle()->setWinding(winding);
        const auto square = filledRectangle(Rect(200, 0, 50, 50), Color());
        prepare({eight, square});
        const TreeSnapshot before = snapshotOf(*document);
        view->commands().paths().boolOutline();
        endEvent();
        int subpaths = 0;
        EXPECT_NEAR(areaOf(*eight->bezierPath(), &subpaths), 5000, 1) << winding;
        EXPECT_EQ(subpaths, 2) << winding;
        // The rectangle became a path graphic, in its place and in the selection.
        ASSERT_EQ(view->selection().size(), 2u);
        EXPECT_EQ(view->selection()[0], eight);
        // The square is replaced in the selection by a new object, which sits at the square's
        // index in the layer.
        EXPECT_NE(view->selection()[1], square);
        EXPECT_EQ(view->selection()[1], layerGraphics()[1]);
        EXPECT_EQ(undoName(), QStringLiteral("Outline"));
        undo();
        EXPECT_EQ(snapshotOf(*document), before);
        EXPECT_EQ(view->selection(), (TDGraphicArray{eight, square}));
    }
}

TEST_F(PathCommandsTest, TooFewGraphicsChangeNothingAndRenameNothing)
{
    const auto a = filledRectangle(Rect(0, 0, 10, 10), Color());
    prepare({a});
    // Renaming after prepare gives a known last undo name. The name still being there afterwards
    // shows that the three refused commands registered no step.
    a->setName(QStringLiteral("named"));
    endEvent();
    ASSERT_EQ(undoName(), QStringLiteral("Set name"));
    const TreeSnapshot before = snapshotOf(*document);
    EXPECT_FALSE(view->commands().paths().boolean(TDPathCommands::PathOperation::Add));
    view->commands().paths().boolSubtract();
    view->commands().paths().boolDivide();
    endEvent();
    EXPECT_EQ(snapshotOf(*document), before);
    EXPECT_EQ(undoName(), QStringLiteral("Set name"));
}

TEST_F(PathCommandsTest, ARefusalLeavesTheDocumentUntouched)
{
    const auto a = filledRectangle(Rect(0, 0, 10, 10), Color());
    // The test expects both Add and Intersect to be refused for this pair. Each refusal should
    // post a status message and leave no undo step.
    const auto far = filledRectangle(Rect(0, 0, 2e7f, 10), Color());
    prepare({a, far});
    QString status;
    // Captures status text in a local; the sink is reset at the end so the lambda does not outlive
    // status.
    document->messages().setStatusSink([&status](const QString &text) { status = text; });
    const TreeSnapshot before = snapshotOf(*document);
    for (const auto operation :
         {TDPathCommands::PathOperation::Add, TDPathCommands::PathOperation::Intersect}) {
        EXPECT_FALSE(view->commands().paths().boolean(operation));
        endEvent();
        EXPECT_EQ(snapshotOf(*document), before);
        EXPECT_FALSE(canUndo());
        EXPECT_FALSE(status.isEmpty());
    }
    view->commands().paths().boolOutline();
    view->commands().paths().boolDivide();
    endEvent();
    EXPECT_EQ(snapshotOf(*document), before);
    EXPECT_FALSE(canUndo());
    document->messages().setStatusSink(nullptr);
}

// A path graphic whose shape transformation is not the identity: its
// outline as drawn takes part, and the result lands where it was drawn.
TEST_F(PathCommandsTest, AShapeTransformationIsAppliedOnce)
{
    // A 100 by 20 bar, translated and turned by 90 degrees. Its bounds are read before the
    // operation, so the union's far edges can be compared with where the bar was drawn. The area
    // 2000 + 100 means that the bar and the square do not overlap.
    const auto turned = pathGraphic({Point(0, 0), Point(100, 0), Point(100, 20), Point(0, 20)}, true);
    AffineTransform rotation = AffineTransform::makeTranslation(300, 300);
    rotation.rotateByDegrees(90);
    turned->setTransformation(rotation);
    const auto other = filledRectangle(Rect(0, 0, 10, 10), Color());
    prepare({turned, other});
    const Rect drawn = turned->cachedBezierPath()->bounds();
    ASSERT_TRUE(view->commands().paths().boolean(TDPathCommands::PathOperation::Add));
    const Rect combined = turned->cachedBezierPath()->bounds();
    EXPECT_NEAR(combined.minX(), 0, 0.1);
    EXPECT_NEAR(combined.minY(), 0, 0.1);
    EXPECT_NEAR(combined.maxX(), drawn.maxX(), 0.1);
    EXPECT_NEAR(combined.maxY(), drawn.maxY(), 0.1);
    EXPECT_NEAR(areaOf(*turned->cachedBezierPath()), 2000 + 100, 1);
}

TEST_F(PathCommandsTest, GroupsTakePartWithTheirChildren)
{
    // inner1 spans x 0 to 10 and inner2 spans x 20 to 30, both at y 0 to 10. The square at x 5 to
    // 25, y 5 to 7 overlaps each of them by 5 * 2 = 10. So the union is 100 + 100 + 40 - 20 = 220.
    const auto inner1 = filledRectangle(Rect(0, 0, 10, 10), Color()), inner2 = filledRectangle(Rect(20, 0, 10, 10), Color());
    const auto group = TDGroup::groupWithGraphics({inner1, inner2});
    const auto square = filledRectangle(Rect(5, 5, 20, 2), Color());
    prepare({group, square});
    const TreeSnapshot before = snapshotOf(*document);
    ASSERT_TRUE(view->commands().paths().boolean(TDPathCommands::PathOperation::Add));
    endEvent();
    ASSERT_EQ(layerGraphics().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<TDBezierGraphic>(layerGraphics()[0]));
    EXPECT_NEAR(areaOf(*layerGraphics()[0]->cachedBezierPath()), 200 + 40 - 2 * 10, 1);
    undo();
    EXPECT_EQ(snapshotOf(*document), before);
}

} // namespace
