// The canvas's tools: creating shapes by dragging, what a click or a locked
// layer creates (nothing), the tool lock and the pending created graphics,
// and the knob geometry of a drag.

#include "CanvasTestSupport.h"

#include "canvas/TDCanvasCommands.h"
#include "canvas/TDKnobGeometry.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"
#include "model/TDFillStyle.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "model/TDOval.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QTest>

#include <cmath>
#include <functional>

using namespace scrivane;
using namespace scrivane::canvastest;

namespace {

struct ShapeTool {
    Tool tool;
    const char *actionName;
    bool (*isKind)(const TDGraphic *);
};

const ShapeTool shapeTools[] = {
    {Tool::Rectangle, "Create Rectangle",
     [](const TDGraphic *g) { return dynamic_cast<const TDRectangle *>(g) != nullptr; }},
    {Tool::Oval, "Create Oval",
     [](const TDGraphic *g) { return dynamic_cast<const TDOval *>(g) != nullptr; }},
};

} // namespace

// Each shape tool gets a cleared layer and an empty undo history first. This lets one undo at the
// end prove that the drag, the new graphic and its selection were recorded as a single step.
TEST_F(CanvasTest, DraggingWithEachShapeToolCreatesOneGraphicAsOneUndoStep)
{
    for (const ShapeTool &shape : shapeTools) {
        SCOPED_TRACE(shape.actionName);
        // Removes whatever the previous tool left. The argument is a new array built from the
        // layer's current list, not the list itself.
        layer().removeGraphics(TDGraphicArray(layerGraphics()));
        // Empties the history so that the final canUndo check sees only this iteration's creation.
        document->undoManager()->removeAllActions();
        chooseTool(shape.tool);
        ASSERT_EQ(view->drawMode(), shape.tool);

        // The drag from (100, 120) to (250, 200) spans 150 by 80. The bounds checks below allow
        // one point of tolerance around those sizes and around an origin half a point in.
        drag(at(Point(100, 120)), at(Point(250, 200)));

        ASSERT_EQ(layerGraphics().size(), 1u);
        const TDGraphicPtr created = layerGraphics().front();
        // The predicate from the table checks the created graphic's dynamic type, e.g. a TDOval
        // for the Oval tool.
        EXPECT_TRUE(shape.isKind(created.get()));
        const Rect bounds = created->bounds();
        EXPECT_NEAR(bounds.minX(), 100.5, 1.0);
        EXPECT_NEAR(bounds.minY(), 120.5, 1.0);
        EXPECT_NEAR(bounds.width(), 150, 1.0);
        EXPECT_NEAR(bounds.height(), 80, 1.0);
        // A null creatingGraphic after release shows that the view no longer holds the shape it
        // was building.
        EXPECT_EQ(view->creatingGraphic(), nullptr);
        // The tool was used once: back to select, the new graphic selected.
        EXPECT_EQ(view->drawMode(), Tool::Select);

        TDUndoManager *undo = document->undoManager();
        ASSERT_TRUE(undo->canUndo());
        // The action name must match the table entry, e.g. "Create Oval".
        EXPECT_EQ(undo->undoActionName(), QString::fromLatin1(shape.actionName));
        undo->undo();
        EXPECT_TRUE(layerGraphics().empty());
        EXPECT_TRUE(view->selection().empty());
        // One undo has already removed both the graphic and the selection. If creation had been
        // split into several steps, canUndo would still be true here.
        EXPECT_FALSE(undo->canUndo()) << "the creation took more than one undo step";
    }
}

// A bare click counts as a use of the tool: the mode still falls back to Select even though
// nothing was created.
TEST_F(CanvasTest, ClickWithoutDragCreatesNothingAndLeavesNoUndo)
{
    for (const ShapeTool &shape : shapeTools) {
        SCOPED_TRACE(shape.actionName);
        chooseTool(shape.tool);
        click(at(Point(150, 150)));
        EXPECT_TRUE(layerGraphics().empty());
        EXPECT_FALSE(document->undoManager()->canUndo());
        EXPECT_EQ(view->creatingGraphic(), nullptr);
        EXPECT_EQ(view->drawMode(), Tool::Select);
    }
}

// Escape arrives between the moves and the release. The release afterwards must neither create a
// graphic nor leave the view tracking.
TEST_F(CanvasTest, EscapeDuringTheDragCreatesNothing)
{
    chooseTool(Tool::Rectangle);
    press(at(Point(100, 100)));
    move(at(Point(150, 150)));
    move(at(Point(200, 180)));
    key(Qt::Key_Escape);
    release(at(Point(200, 180)));
    EXPECT_TRUE(layerGraphics().empty());
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_FALSE(view->isTracking());
}

// Unlike a bare click, a refused creation keeps the chosen tool, so the user can retry once the
// layer is usable.
TEST_F(CanvasTest, LockedOrHiddenCurrentLayerCreatesNothingAndKeepsTheTool)
{
    struct Case {
        const char *name;
        bool locked;
        bool visible;
    };
    for (const Case c : {Case{"locked", true, true}, Case{"hidden", false, false}}) {
        SCOPED_TRACE(c.name);
        // Both flags are set on every iteration, so the hidden case runs with the lock cleared and
        // tests visibility alone.
        layer().setLockedQuiet(c.locked);
        layer().setVisibleQuiet(c.visible);
        chooseTool(Tool::Oval);
        drag(at(Point(100, 100)), at(Point(200, 200)));
        EXPECT_TRUE(layerGraphics().empty());
        EXPECT_FALSE(document->undoManager()->canUndo());
        EXPECT_EQ(view->drawMode(), Tool::Oval);
        EXPECT_FALSE(view->isTracking());
    }
}

// The rectangle is drawn while the layer is still editable. Only then is the layer locked or
// hidden, and every route of editing is tried against it.
TEST_F(CanvasTest, ALockedOrHiddenCurrentLayerIsNeverEdited)
{
    struct Case {
        const char *name;
        void (*hide)(TDLayer &);
        const char *why;
    };
    const Case cases[] = {
        {"locked", [](TDLayer &l) { l.setLocked(true); }, "locked"},
        {"hidden", [](TDLayer &l) { l.setVisible(false); }, "hidden"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A second layer, current, with a rectangle drawn on it and copied.
        auto second = TDLayer::layerWithName(QStringLiteral("Layer 2"), document.get());
        // The layer list is replaced by the original first layer plus the new one, and the new one
        // becomes current for the drawing below.
        document->setLayers({document->layers().front(), second});
        document->setCurrentLayer(second.get());
        chooseTool(Tool::Rectangle);
        // Draws a rectangle spanning (100, 100) to (200, 180). The later clicks and drags at (150,
        // 140) fall inside it.
        drag(at(Point(100, 100)), at(Point(200, 180)));
        ASSERT_EQ(second->graphics().size(), 1u);
        const TDGraphicPtr drawn = second->graphics().front();
        // A fill makes the rectangle's interior hittable, so the presses inside it below would
        // find it if the layer were editable.
        drawn->fillStyle()->setStyle(TDFillColor);
        const Rect bounds = drawn->bounds();
        // The copy is taken before the layer is locked or hidden, so the clipboard holds a graphic
        // for the paste attempt.
        view->commands().clipboard().copy();
        c.hide(*second);
        // Clearing both the history and the change count means the final isDocumentEdited check
        // reflects only the attempts that follow.
        document->undoManager()->removeAllActions();
        document->TDDocumentBase::updateChangeCount(TDDocumentBase::ChangeKind::Cleared);
        QString status;
        // Keeps the latest status text. Refused actions must report a message containing "locked"
        // or "hidden".
        document->messages().setStatusSink([&status](const QString &text) { status = text; });

        // This click lands at (400, 400), well outside the rectangle.
        click(at(Point(400, 400)));
        drag(at(Point(150, 140)), at(Point(250, 240)));
        EXPECT_EQ(drawn->bounds(), bounds) << "dragged";
        click(at(Point(150, 140)));
        EXPECT_TRUE(view->selection().empty()) << "clicked";
        drag(at(Point(50, 50)), at(Point(300, 300)));
        EXPECT_TRUE(view->selection().empty()) << "band";
        view->selectionController().selectAll();
        EXPECT_TRUE(view->selection().empty()) << "Select All";
        key(Qt::Key_Right);
        EXPECT_EQ(drawn->bounds(), bounds) << "nudged";

        // The paste must add nothing to the layer: it still holds exactly the one drawn graphic.
        view->commands().clipboard().paste(false);
        EXPECT_EQ(second->graphics().size(), 1u) << "pasted";
        EXPECT_TRUE(status.contains(QLatin1String(c.why))) << "paste: " << status.toStdString();
        status.clear();
        chooseTool(Tool::Oval);
        drag(at(Point(300, 300)), at(Point(380, 360)));
        EXPECT_EQ(second->graphics().size(), 1u) << "drawn";
        EXPECT_TRUE(status.contains(QLatin1String(c.why))) << "drawing: " << status.toStdString();
        EXPECT_FALSE(document->isDocumentEdited());
        // The sink captures the local status by reference, so it is detached before that variable
        // goes out of scope at the end of the iteration.
        document->messages().setStatusSink(nullptr);
        // Returns to Select so the next case starts from the default tool.
        chooseTool(Tool::Select);
    }
}

// Covers each way a graphic can come into being. For each one, a move and a scale must each undo,
// redo and name themselves as a single "Transform" step.
TEST_F(CanvasTest, EveryDragOfEveryKindOfGraphicIsOneNamedStep)
{
    // New graphics take a fill and a line, so that a press on their top
    // edge always finds them.
    auto source = filledRectangle(Rect(0, 0, 10, 10), Color::calibratedRGB(0, 0.5f, 0));
    source->strokeStyle()->setStyle(TDStrokeLine);
    // New graphics copy their style from the inspector's visible graphic, as the style test
    // further down shows. Here that gives them a green fill and a line.
    inspector.visible = source;
    struct Kind {
        const char *name;
        std::function<void()> make;
    };
    // Each maker must leave exactly one graphic on the layer, which the loop asserts before
    // dragging it.
    const Kind kinds[] = {
        {"rectangle",
         [this] {
             chooseTool(Tool::Rectangle);
             drag(at(Point(100, 100)), at(Point(200, 180)));
         }},
        {"oval",
         [this] {
             chooseTool(Tool::Oval);
             drag(at(Point(100, 100)), at(Point(200, 180)));
         }},
        {"closed polygon",
         [this] {
             chooseTool(Tool::Polygon);
             click(at(Point(100, 100)));
             click(at(Point(200, 100)));
             click(at(Point(150, 180)));
             // Clicking the first vertex again closes the polygon and ends its creation.
             click(at(Point(100, 100)));
         }},
        {"freehand path",
         [this] {
             chooseTool(Tool::Paint);
             press(at(Point(100, 100)));
             for (float x : {120.0f, 140.0f, 160.0f, 180.0f})
                 move(at(Point(x, 100)));
             // A freehand stroke along y = 100, passing through four intermediate points.
             release(at(Point(200, 100)));
         }},
        {"group of a path and a rectangle",
         [this] {
             TDBezierPath path;
             path.moveTo(Point(100, 100));
             path.lineTo(Point(200, 100));
             path.lineTo(Point(150, 180));
             auto line = TDBezierGraphic::graphicWithBezierPath(path);
             line->strokeStyle()->setStyle(TDStrokeLine);
             // The group is added directly rather than drawn, so a composite graphic is covered
             // too.
             addQuietly(TDGroup::groupWithGraphics(
                 {line, filledRectangle(Rect(100, 100, 100, 80), Color::calibratedRGB(1, 0, 0))}));
         }},
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        view->clearSelection();
        layer().removeGraphics(TDGraphicArray(layerGraphics()));
        kind.make();
        ASSERT_EQ(layerGraphics().size(), 1u);
        const TDGraphicPtr graphic = layerGraphics().front();
        chooseTool(Tool::Select);
        view->clearSelection();
        TDUndoManager *undo = document->undoManager();
        // The history and the change count are reset after the maker ran, so the creation step
        // never counts against the drag checks.
        undo->removeAllActions();
        document->TDDocumentBase::updateChangeCount(TDDocumentBase::ChangeKind::Cleared);
        const Rect start = graphic->bounds();
        // Top-centre of the starting bounds, e.g. about (150, 100) for the rectangle drawn from
        // (100, 100) to (200, 180).
        const Point edge(start.midX(), start.minY());

        struct Drag {
            const char *name;
            std::function<Point()> from;
            Point by;
        };
        // Move drags the top edge by (30, 20). Scale starts 10 points past the bottom-right of the
        // selected bounds and drags by (40, 30). Either way maxX shifts by more than 20.
        const Drag drags[] = {
            {"move", [edge] { return edge; }, Point(30, 20)},
            {"scale",
             [this] {
                 const Rect handles = view->selectionController().selectedBounds();
                 return Point(handles.maxX() + 10, handles.maxY() + 10);
             },
             Point(40, 30)},
        };
        for (const Drag &d : drags) {
            SCOPED_TRACE(d.name);
            // Reselects before each drag, then clears the history again so that only the drag's
            // own step remains.
            click(at(edge));
            ASSERT_TRUE(view->graphicIsSelected(graphic.get()));
            undo->removeAllActions();
            const Point from = d.from();
            drag(at(from), at(Point(from.x + d.by.x, from.y + d.by.y)));
            const Rect moved = graphic->bounds();
            EXPECT_GT(std::abs(moved.maxX() - start.maxX()), 20);
            EXPECT_EQ(undo->undoActionName(), QStringLiteral("Transform"));
            EXPECT_TRUE(document->isDocumentEdited());
            undo->undo();
            EXPECT_NEAR(graphic->bounds().minX(), start.minX(), 1e-3);
            EXPECT_NEAR(graphic->bounds().maxX(), start.maxX(), 1e-3);
            EXPECT_NEAR(graphic->bounds().maxY(), start.maxY(), 1e-3);
            EXPECT_FALSE(undo->canUndo()) << "the drag is one step";
            // Undo returns the document to unedited, because the change count was cleared before
            // the drags.
            EXPECT_FALSE(document->isDocumentEdited());
            EXPECT_EQ(undo->redoActionName(), QStringLiteral("Transform"));
            undo->redo();
            EXPECT_NEAR(graphic->bounds().maxX(), moved.maxX(), 1e-3);
            // Undoing again restores the starting bounds, so the next drag and the Escape check
            // start from the same place.
            undo->undo();
        }
        // A drag taken back with Escape leaves no step.
        click(at(edge));
        undo->removeAllActions();
        press(at(edge));
        move(at(Point(edge.x + 20, edge.y + 20)));
        move(at(Point(edge.x + 40, edge.y + 40)));
        // Escape after two moves must restore the bounds and leave no undo step.
        key(Qt::Key_Escape);
        release(at(Point(edge.x + 40, edge.y + 40)));
        EXPECT_NEAR(graphic->bounds().minX(), start.minX(), 1e-3);
        EXPECT_FALSE(undo->canUndo()) << "Escape";
    }
}

// The inspector source has a blue fill and no stroke, and the new rectangle must take both.
TEST_F(CanvasTest, NewGraphicTakesTheStyleOfTheInspectorSource)
{
    inspector.visible = filledRectangle(Rect(0, 0, 10, 10), Color::calibratedRGB(0, 0, 1));
    chooseTool(Tool::Rectangle);
    drag(at(Point(100, 100)), at(Point(200, 200)));
    ASSERT_EQ(layerGraphics().size(), 1u);
    const Color fill = layerGraphics().front()->fillStyle()->color();
    EXPECT_EQ(layerGraphics().front()->fillStyle()->style(), TDFillColor);
    EXPECT_FLOAT_EQ(fill.blueComponent(), 1.0f);
    EXPECT_EQ(layerGraphics().front()->strokeStyle()->style(), TDStrokeNone);
}

TEST_F(CanvasTest, ChoosingTheCurrentToolAgainLocksIt)
{
    chooseTool(Tool::Rectangle);
    TDToolStrip *strip = toolbar->toolStrip();
    EXPECT_FALSE(strip->toggleLocked());
    EXPECT_EQ(strip->imageIndexOfCell(4), 1);
    // Choosing the already chosen tool toggles the strip's lock instead of reselecting the tool.
    chooseTool(Tool::Rectangle);
    EXPECT_TRUE(strip->toggleLocked());
    EXPECT_EQ(strip->imageIndexOfCell(4), 2);

    // While locked, the tool survives each creation, so two drags give two rectangles and the mode
    // stays Rectangle.
    drag(at(Point(100, 100)), at(Point(150, 150)));
    drag(at(Point(200, 100)), at(Point(250, 150)));
    EXPECT_EQ(layerGraphics().size(), 2u);
    EXPECT_EQ(view->drawMode(), Tool::Rectangle);
}

TEST_F(CanvasTest, SelectAndEditToolsAlwaysLockAndAutolockLocksEveryTool)
{
    chooseTool(Tool::Edit);
    EXPECT_TRUE(toolbar->toolStrip()->toggleLocked());
    chooseTool(Tool::Select);
    EXPECT_TRUE(toolbar->toolStrip()->toggleLocked());
    // Every check before the reset is an EXPECT, so the default is always restored to false for
    // later tests.
    UserDefaults::standard().registerDefaults({{QStringLiteral("autolockTools"), true}});
    chooseTool(Tool::Hand);
    EXPECT_TRUE(toolbar->toolStrip()->toggleLocked());
    EXPECT_EQ(toolbar->toolStrip()->imageIndexOfCell(8), 2);
    EXPECT_EQ(toolbar->toolStrip()->imageIndexOfCell(0), 0);
    UserDefaults::standard().registerDefaults({{QStringLiteral("autolockTools"), false}});
}

TEST_F(CanvasTest, PendingCreatedGraphicsBecomeTheSelectionOnTheSelectTool)
{
    // Autolock keeps Rectangle chosen between drags. With "select new graphics" off, each new
    // graphic waits in createdGraphics instead of being selected.
    UserDefaults::standard().registerDefaults(
        {{QStringLiteral("autolockTools"), true}, {QStringLiteral("select new graphics"), false}});
    chooseTool(Tool::Rectangle);
    for (int i = 0; i < 3; ++i)
        drag(at(Point(100 + 60 * i, 100)), at(Point(140 + 60 * i, 140)));
    ASSERT_EQ(layerGraphics().size(), 3u);
    EXPECT_TRUE(view->selection().empty());
    EXPECT_EQ(view->createdGraphics().size(), 3u);

    chooseTool(Tool::Select);
    ASSERT_EQ(view->selection().size(), 3u);
    // The front of the selection is the layer's last graphic.
    EXPECT_EQ(view->selection().front(), layerGraphics().back());
    EXPECT_TRUE(view->createdGraphics().empty());
    UserDefaults::standard().registerDefaults(
        {{QStringLiteral("autolockTools"), false}, {QStringLiteral("select new graphics"), true}});
}

TEST_F(CanvasTest, DigitOfTheStripSelectsItsCell)
{
    toolbar->toolStrip()->selectCell(3);
    EXPECT_EQ(view->drawMode(), Tool::Paint);
    EXPECT_EQ(document->drawMode(), Tool::Paint);
    // Cell 0 maps to no tool, so the Paint mode set by cell 3 stays.
    toolbar->toolStrip()->selectCell(0); // no such column
    EXPECT_EQ(view->drawMode(), Tool::Paint);
}

TEST_F(CanvasTest, ShiftConstrainsTheCreatedShapeToASquare)
{
    chooseTool(Tool::Oval);
    // The pointer spans 100 by 40. With Shift, the result is a square whose side is the 100, not
    // the 40.
    drag(at(Point(100, 100)), at(Point(200, 140)), Qt::ShiftModifier);
    ASSERT_EQ(layerGraphics().size(), 1u);
    const Rect b = layerGraphics().front()->bounds();
    EXPECT_NEAR(b.width(), b.height(), 0.01);
    EXPECT_NEAR(b.width(), 100, 1.0);
}

namespace {

// Builds a bare event carrying only its type and window location, as needed to start trackKnob
// directly instead of through a simulated press.
TDEvent mouseEvent(TDEvent::Type type, QPointF inWindow)
{
    TDEvent event;
    event.type = type;
    event.locationInWindow = Point(float(inWindow.x()), float(inWindow.y()));
    return event;
}

} // namespace

TEST_F(CanvasTest, KnobDragMovesAsOneStepAndEscapeOrAClickLeavesNothing)
{
    const auto graphic = filledRectangle(Rect(100, 100, 50, 50), Color::black());
    addQuietly(graphic);
    view->selectGraphics({graphic});
    document->undoManager()->removeAllActions();
    const AffineTransform before = graphic->transformation();
    // Maps a view point into window coordinates, the space locationInWindow is given in.
    const auto windowPoint = [this](Point p) { return view->mapTo(window.get(), at(p)); };

    struct Case {
        const char *name;
        Point to;
        bool escape;
        bool completed;
        bool moved;
    };
    // From the press at (120, 120): a move to (121, 121) counts as no real move. The move to (160,
    // 130) shifts the rectangle by (40, 10), giving a new origin of (140, 110).
    const Case cases[] = {
        {"click without a real move", Point(121, 121), false, false, false},
        {"escape after moving", Point(160, 130), true, false, false},
        {"move", Point(160, 130), false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int completions = 0;
        bool completed = false;
        view->trackKnob(Knob::Body, {graphic},
                        mouseEvent(TDEvent::Type::MouseDown, windowPoint(Point(120, 120))),
                        [&](TDGraphicViewInterface::TrackingResult result) {
                            ++completions;
                            completed = result.completed;
                        });
        // The tracker stands for the press: the events that follow it.
        move(at(Point((120 + c.to.x) / 2, (120 + c.to.y) / 2)));
        move(at(c.to));
        if (c.escape)
            key(Qt::Key_Escape);
        release(at(c.to));
        // The completion callback runs exactly once in every case, including after Escape and
        // after a click.
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(completed, c.completed);
        EXPECT_FALSE(view->isTrackingKnobs());
        if (c.moved) {
            EXPECT_NEAR(graphic->bounds().minX(), 140, 0.6);
            EXPECT_NEAR(graphic->bounds().minY(), 110, 0.6);
            ASSERT_TRUE(document->undoManager()->canUndo());
            // Undoing the move lets the last check compare the transformation with the one taken
            // before any case ran.
            document->undoManager()->undo();
        } else {
            EXPECT_FALSE(document->undoManager()->canUndo());
        }
        EXPECT_EQ(graphic->transformation(), before);
    }
}
