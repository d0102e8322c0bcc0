// The canvas's keys: tool letters and digits, nudging by 1 and 10 and by a
// screen pixel with Alt, the temporary hand and zoom tools, Return and
// Escape into and out of groups, the stacking commands, and the status
// hint and cursor each tool shows.

#include "CanvasTestSupport.h"

#include "canvas/TDCanvas.h"
#include "canvas/TDCanvasCommands.h"
#include "canvas/TDCursors.h"
#include "canvas/TDFirstClickGate.h"
#include "canvas/TDTool.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"
#include "model/TDGroup.h"
#include "model/TDOval.h"
#include "model/TDUndoManager.h"
#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QTest>

#include <map>

using namespace scrivane;
using namespace scrivane::canvastest;

namespace {

class KeyboardTest : public CanvasTest {
protected:
    // Adds a red rectangle through addQuietly, the same way the other tests set up their graphics.
    std::shared_ptr<TDRectangle> addRect(const Rect &r)
    {
        auto g = filledRectangle(r, Color::calibratedRGB(1, 0, 0));
        addQuietly(g);
        return g;
    }
    // QTest::keyClick sends both the press and the release, so tools that are picked on the
    // release are picked by a tap as well.
    void tap(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(view, k, modifiers); }
};

// Where a graphic stands: what a move and its undo and redo change.
struct Place {
    AffineTransform shape;
    AffineTransform fill;
    Rect bounds;
    // The defaulted comparison covers all three members, so whole vectors of places can be
    // compared at once, and a test fails when only a fill transformation differs.
    friend bool operator==(const Place &, const Place &) = default;
};

// Snapshots each graphic's place in the order of the given array; the nudge tests compare these
// snapshots before and after undo and redo.
std::vector<Place> placesOf(const TDGraphicArray &graphics)
{
    std::vector<Place> result;
    for (const TDGraphicPtr &g : graphics)
        result.push_back({g->transformation(), g->fillTransformation(), g->bounds()});
    return result;
}

} // namespace

// Pressing a key alone must leave the tool as it was; the tool changes only when the key is
// released.
TEST_F(KeyboardTest, ToolLettersPickTheirToolWhenLetGo)
{
    struct Row {
        Qt::Key key;
        Tool tool;
    };
    const Row rows[] = {
        {Qt::Key_A, Tool::Edit},      {Qt::Key_B, Tool::Paint}, {Qt::Key_P, Tool::Polygon},
        {Qt::Key_M, Tool::Rectangle}, {Qt::Key_N, Tool::Oval},  {Qt::Key_T, Tool::Text},
        {Qt::Key_Z, Tool::Zoom},      {Qt::Key_H, Tool::Hand},  {Qt::Key_I, Tool::Dropper},
        {Qt::Key_V, Tool::Select},
    };
    view->setFocus();
    for (const Row &row : rows) {
        SCOPED_TRACE(int(row.tool));
        const Tool before = view->drawMode();
        QTest::keyPress(view, row.key);
        EXPECT_EQ(view->drawMode(), before) << "nothing happens before the release";
        QTest::keyRelease(view, row.key);
        EXPECT_EQ(view->drawMode(), row.tool);
    }
}

// Each digit picks a tool by its position: 3 picks Paint, 1 picks Select, and 0 stands for the
// tenth, Dropper.
TEST_F(KeyboardTest, DigitsPickTheCellsAndZeroTheTenth)
{
    view->setFocus();
    tap(Qt::Key_3);
    EXPECT_EQ(view->drawMode(), Tool::Paint);
    tap(Qt::Key_0);
    EXPECT_EQ(view->drawMode(), Tool::Dropper);
    tap(Qt::Key_1);
    EXPECT_EQ(view->drawMode(), Tool::Select);
}

// At a scale factor of 4, one screen pixel is 0.25 point, so Alt moves 0.25 and Shift with Alt
// moves ten screen pixels, which is 2.5 points; without Alt the steps are 1 and 10 points whatever
// the zoom.
TEST_F(KeyboardTest, ArrowsNudgeByOneTenOrAScreenPixel)
{
    const auto g = addRect(Rect(100, 100, 50, 50));
    view->selectionController().selectGraphic(g);
    scroll->setScaleFactor(4, true);
    struct Row {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Point moved;
    };
    const Row rows[] = {
        {"right", Qt::Key_Right, Qt::NoModifier, Point(1, 0)},
        {"shiftDown", Qt::Key_Down, Qt::ShiftModifier, Point(0, 10)},
        {"altLeftAt400", Qt::Key_Left, Qt::AltModifier, Point(-0.25f, 0)},
        {"shiftAltUpAt400", Qt::Key_Up, Qt::ShiftModifier | Qt::AltModifier, Point(0, -2.5f)},
    };
    view->setFocus();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Rect before = g->bounds();
        document->undoManager()->removeAllActions();
        tap(row.key, row.modifiers);
        EXPECT_NEAR(g->bounds().minX() - before.minX(), row.moved.x, 1e-4);
        EXPECT_NEAR(g->bounds().minY() - before.minY(), row.moved.y, 1e-4);
        ASSERT_TRUE(document->undoManager()->canUndo());
        document->undoManager()->undo();
        EXPECT_EQ(g->bounds(), before) << "the nudge is one undo step";
        // Repeats the nudge so the graphic moves on before the next row; each row reads its own
        // bounds first, so this does not change what that row expects.
        tap(row.key, row.modifiers);
    }
}

// The layer spans (100, 50) to (520, 240). Its left and right edges belong to the two selected
// graphics, so Shift-Left moves it to (90, 50) to (510, 240); the bottom edge belongs to the
// unselected middle graphic and stays.
TEST_F(KeyboardTest, TheLayerFollowsANudgedSelectionThroughUndoAndRedo)
{
    // The selection holds both ends of the layer; the graphic between them
    // stays.
    const auto left = addRect(Rect(100, 100, 50, 50));
    addRect(Rect(300, 200, 40, 40));
    const auto right = addRect(Rect(500, 50, 20, 20));
    view->selectGraphics({left, right});
    document->undoManager()->removeAllActions();
    const Rect before = layer().bounds();
    const Rect moved = before.offsetBy(-10, 0);
    view->setFocus();
    tap(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(layer().bounds(), moved) << "after the move";
    document->undoManager()->undo();
    EXPECT_EQ(layer().bounds(), before) << "after its undo";
    document->undoManager()->redo();
    EXPECT_EQ(layer().bounds(), moved) << "after its redo";
}

TEST_F(KeyboardTest, UndoAndRedoOfANudgeRestoreEveryGraphicAnnouncingEachOnce)
{
    // Three graphics, each with a shape and a fill that the move changes.
    const TDGraphicArray graphics = {addRect(Rect(100, 100, 50, 50)), addRect(Rect(300, 200, 40, 40)),
                                     addRect(Rect(500, 50, 20, 20))};
    view->selectGraphics(graphics);
    document->undoManager()->removeAllActions();
    const auto places = [&] { return placesOf(graphics); };
    // Counts didChangeNotification per posting object, so a graphic that announces twice, or not
    // at all, during one replay is caught.
    std::map<const void *, int> announced;
    auto &center = NotificationCenter::defaultCenter();
    const NotificationCenter::Token token =
        center.addObserver(this, TDGraphic::didChangeNotification, nullptr,
                           [&](const Notification &n) { ++announced[n.object]; });
    const std::vector<Place> before = places();
    const int changesBefore = document->changeCount();
    view->setFocus();
    tap(Qt::Key_Right, Qt::ShiftModifier);
    const std::vector<Place> moved = places();
    const int changesMoved = document->changeCount();
    ASSERT_NE(moved, before);
    ASSERT_NE(changesMoved, changesBefore);

    struct Row {
        const char *name;
        // A pointer to an undo manager member, so a single loop can replay undo and redo in turn.
        void (UndoManager::*replay)();
        const std::vector<Place> &places;
        int changeCount;
    };
    const Row rows[] = {
        {"undo", &UndoManager::undo, before, changesBefore},
        {"redo", &UndoManager::redo, moved, changesMoved},
        {"undoAgain", &UndoManager::undo, before, changesBefore},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared before each replay so that every count covers only that undo or redo.
        announced.clear();
        (document->undoManager()->*row.replay)();
        EXPECT_EQ(places(), row.places);
        EXPECT_EQ(document->changeCount(), row.changeCount);
        EXPECT_EQ(view->selection(), graphics) << "the selection stays as it was";
        for (const TDGraphicPtr &g : graphics)
            EXPECT_EQ(announced[g.get()], 1) << "each graphic announces its change once";
    }
    // Removes the observer before the locals its callback captures go out of scope.
    center.removeObserver(token);
}

// A nudge keeps the former transformations of all its graphics in one
// undo registration; the steps around it must not tell the difference.
TEST_F(KeyboardTest, ANudgeUndoesAsOneRecordThroughDeletionsGroupsAndRedo)
{
    enum class Step { Nudge, Delete, Undo, Redo, DropFirstForGood };
    enum class Where { AsBefore, Moved };
    struct Row {
        const char *name;
        bool insideGroup;
        std::vector<Step> steps;
        // Where the graphics still in the drawing stand at the end.
        Where where;
        bool canUndo;
        bool canRedo;
    };
    // In twoNudgesUndoneOneByOne a single undo takes back only the second nudge, so the graphics
    // stay one step down with both undo and redo available; in deleteThenUndoTwice the first undo
    // brings the graphics back and the second takes back the nudge.
    const Row rows[] = {
        {"plainNudge", false, {Step::Nudge, Step::Undo}, Where::AsBefore, false, true},
        {"redoAfterUndo", false, {Step::Nudge, Step::Undo, Step::Redo}, Where::Moved, true, false},
        {"undoRedoUndo", false, {Step::Nudge, Step::Undo, Step::Redo, Step::Undo}, Where::AsBefore, false, true},
        {"deleteThenUndoTwice", false, {Step::Nudge, Step::Delete, Step::Undo, Step::Undo}, Where::AsBefore, false, true},
        {"twoNudgesUndoneOneByOne", false, {Step::Nudge, Step::Nudge, Step::Undo}, Where::Moved, true, true},
        {"groupMembers", true, {Step::Nudge, Step::Undo}, Where::AsBefore, false, true},
        {"groupMembersRedone", true, {Step::Nudge, Step::Undo, Step::Redo}, Where::Moved, true, false},
        {"oneGoneForGoodIsSkipped", false, {Step::Nudge, Step::DropFirstForGood, Step::Undo}, Where::AsBefore, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Empties the layer between rows so that each row starts with only its own three graphics.
        while (!layerGraphics().empty())
            layer().removeGraphic(layerGraphics().back().get());
        TDGraphicArray graphics = {addRect(Rect(100, 100, 50, 50)), addRect(Rect(300, 200, 40, 40)),
                                   addRect(Rect(500, 50, 20, 20))};
        std::shared_ptr<TDGroup> group;
        // The members are moved from the layer into the group, and the group becomes the current
        // layer, so selecting and nudging act on the members rather than on the group.
        if (row.insideGroup) {
            group = std::make_shared<TDGroup>();
            addQuietly(group);
            for (const TDGraphicPtr &g : graphics) {
                layer().removeGraphic(g.get());
                group->addGraphic(g);
            }
            group->calculateBounds();
            // Inside the group, its members are what is selected and moved.
            document->setCurrentLayer(group.get());
        }
        view->selectGraphics(graphics);
        view->setFocus();
        document->undoManager()->removeAllActions();
        const auto places = [&] { return placesOf(graphics); };
        const std::vector<Place> before = places();
        const Rect groupBefore = group ? group->bounds() : Rect();
        for (const Step step : row.steps) {
            switch (step) {
            case Step::Nudge:
                tap(Qt::Key_Down);
                break;
            case Step::Delete:
                tap(Qt::Key_Delete);
                ASSERT_TRUE(layerGraphics().empty());
                break;
            case Step::Undo:
                document->undoManager()->undo();
                break;
            case Step::Redo:
                document->undoManager()->redo();
                break;
            case Step::DropFirstForGood: {
                // Out of the drawing with nothing to bring it back.
                const std::weak_ptr<TDGraphic> gone = graphics.front();
                {
                    // Within this scope the removal and reselection are left out of the undo
                    // history, and dropping the array's reference leaves the graphic with no
                    // owner; expired() confirms that the nudge's own undo record does not keep it
                    // alive, so that undo has to skip it.
                    const TDUndoManager::CreateGraphicsScope unrecorded;
                    layer().removeGraphic(graphics.front().get());
                    graphics.erase(graphics.begin());
                    view->selectGraphics(graphics);
                }
                ASSERT_TRUE(gone.expired());
                break;
            }
            }
        }
        // Every graphic of the row moves together: one down step moved, or
        // none.
        std::vector<Place> expected(before.end() - ptrdiff_t(graphics.size()), before.end());
        // A moved graphic is compared by its bounds only, shifted one point down by the single
        // Down step.
        if (row.where == Where::Moved)
            for (Place &place : expected)
                place.bounds = place.bounds.offsetBy(0, 1);
        const std::vector<Place> now = places();
        for (size_t i = 0; i < now.size(); ++i) {
            EXPECT_NE(graphics[i]->layer(), nullptr) << "graphic " << i << " is in the drawing";
            EXPECT_EQ(now[i].bounds, expected[i].bounds) << "graphic " << i;
            // Back where it started, a graphic must also match its shape and fill transformations
            // exactly, not only its bounds.
            if (row.where == Where::AsBefore)
                EXPECT_EQ(now[i], expected[i]) << "graphic " << i;
        }
        if (group && row.where == Where::AsBefore)
            EXPECT_EQ(group->bounds(), groupBefore) << "the group follows its members back";
        EXPECT_EQ(document->undoManager()->canUndo(), row.canUndo);
        EXPECT_EQ(document->undoManager()->canRedo(), row.canRedo);
        // Leaves the group so that the next row clears and fills the top layer.
        if (group) {
            view->clearSelection();
            document->setCurrentLayer(&layer());
        }
    }
}

// Only node 1 is selected, so Shift-Right moves it 10 points, from (200, 100) to (210, 100), while
// nodes 0 and 2 stay where they are.
TEST_F(KeyboardTest, ArrowsInTheEditToolMoveOnlyTheSelectedNodes)
{
    TDBezierPath path;
    path.moveTo(Point(100, 100));
    path.lineTo(Point(200, 100));
    path.lineTo(Point(200, 200));
    auto g = TDBezierGraphic::graphicWithBezierPath(path);
    addQuietly(g);
    view->selectionController().selectGraphic(g);
    chooseTool(Tool::Edit);
    // Maps the graphic's ID to the indices of its selected nodes.
    view->selectionController().setGraphicNodes({{g->IDint(), {1}}});
    view->setFocus();
    tap(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(g->bezierPath()->elements()[1].points[0], Point(210, 100));
    EXPECT_EQ(g->bezierPath()->elements()[0].points[0], Point(100, 100));
    EXPECT_EQ(g->bezierPath()->elements()[2].points[0], Point(200, 200));
}

TEST_F(KeyboardTest, SpaceHoldsTheHandAndCtrlSpaceTakesTheZoomForOnePress)
{
    chooseTool(Tool::Rectangle);
    // Choosing the same tool a second time locks it, which the release of Space must preserve.
    chooseTool(Tool::Rectangle); // locked
    ASSERT_TRUE(view->toolLocked());
    view->setFocus();
    QTest::keyPress(view, Qt::Key_Space);
    EXPECT_EQ(view->drawMode(), Tool::Hand);
    // The held key repeats, as X sends it: a release and a press, both
    // marked as repeats; nothing more happens.
    QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    // Both repeat events carry the autorepeat flag, so the Hand stays active until the real
    // release.
    QApplication::sendEvent(view, &repeatUp);
    EXPECT_EQ(view->drawMode(), Tool::Hand);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(view, &repeat);
    EXPECT_EQ(view->drawMode(), Tool::Hand);
    QTest::keyRelease(view, Qt::Key_Space);
    EXPECT_EQ(view->drawMode(), Tool::Rectangle);
    EXPECT_TRUE(view->toolLocked()) << "the locked tool comes back locked";

    chooseTool(Tool::Oval);
    // Ctrl-Space switches to Zoom for a single press; the click that follows zooms and then
    // returns to Oval.
    tap(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(view->drawMode(), Tool::Zoom);
    click(at(Point(200, 200)));
    EXPECT_EQ(view->drawMode(), Tool::Oval) << "the zoom returns after one press";
}

TEST_F(KeyboardTest, ReturnEntersAGroupAndEscapeLeavesItSelected)
{
    auto group = std::make_shared<TDGroup>();
    addQuietly(group);
    auto inner = addRect(Rect(10, 10, 20, 20));
    layer().removeGraphic(inner.get());
    group->addGraphic(inner);
    group->calculateBounds();
    view->selectionController().selectGraphic(group);
    view->setFocus();
    // Return on a selected group makes the group the current layer; Escape returns to the layer
    // and leaves the group selected.
    tap(Qt::Key_Return);
    EXPECT_EQ(document->currentLayer(), group.get());
    EXPECT_TRUE(view->canvas().editingGroup());
    tap(Qt::Key_Escape);
    EXPECT_EQ(document->currentLayer(), &layer());
    ASSERT_EQ(view->selection().size(), 1u);
    EXPECT_EQ(view->selection().front(), group);

    // Return with a plain graphic takes the edit tool; Escape ends it.
    const auto r = addRect(Rect(200, 200, 20, 20));
    view->selectGraphics({r});
    tap(Qt::Key_Return);
    EXPECT_EQ(view->drawMode(), Tool::Edit);
    tap(Qt::Key_Escape);
    EXPECT_EQ(view->drawMode(), Tool::Select);
}

TEST_F(KeyboardTest, StackingCommandsKeepTheSelectionsOrderAsOneNamedStep)
{
    const auto a = addRect(Rect(0, 0, 10, 10));
    const auto b = addRect(Rect(0, 0, 10, 10));
    const auto c = addRect(Rect(0, 0, 10, 10));
    const auto d = addRect(Rect(0, 0, 10, 10));
    // Concatenates the IDs in layer order, so an arrangement can be compared as a single string.
    const auto order = [this] {
        QString s;
        for (const auto &g : layerGraphics())
            s += QString::number(g->IDint());
        return s;
    };
    const auto ids = [](std::initializer_list<TDGraphicPtr> gs) {
        QString s;
        for (const auto &g : gs)
            s += QString::number(g->IDint());
        return s;
    };
    TDUndoManager *undo = document->undoManager();

    // Each command is one input event's step.
    const auto run = [undo](void (TDArrangeCommands::*command)(), TDGraphicView *v) {
        (v->commands().arrange().*command)();
        // eventHandled closes the step, so every command is undone separately.
        undo->eventHandled();
    };
    view->selectGraphics({c, d});
    undo->eventHandled();
    undo->removeAllActions();
    run(&TDArrangeCommands::bringForward, view);
    // c and d are already at the top, so nothing moves and no step is recorded.
    EXPECT_EQ(order(), ids({a, b, c, d})) << "two selected at the top move neither";
    EXPECT_FALSE(undo->canUndo());

    view->selectGraphics({a, c});
    undo->eventHandled();
    run(&TDArrangeCommands::bringForward, view);
    // From a b c d with a and c selected, each moves up one place and keeps its order relative to
    // the other, giving b a d c.
    EXPECT_EQ(order(), ids({b, a, d, c}));
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Bring Forward"));
    run(&TDArrangeCommands::sendToBack, view);
    EXPECT_EQ(order(), ids({a, c, b, d}));
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Send To Back"));
    run(&TDArrangeCommands::bringToFront, view);
    EXPECT_EQ(order(), ids({b, d, a, c}));
    run(&TDArrangeCommands::sendBackward, view);
    // From b d a c, a swaps places with d and then c with d, giving b a c d; the undo then
    // restores b d a c.
    EXPECT_EQ(order(), ids({b, a, c, d}));
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Send Backward"));
    undo->undo();
    EXPECT_EQ(order(), ids({b, d, a, c}));
}

TEST_F(KeyboardTest, SendToBackGathersGraphicsOfTwoLayersIntoTheTopmostOnesLayer)
{
    const auto a = addRect(Rect(0, 0, 10, 10));
    const auto b = addRect(Rect(0, 0, 10, 10));
    auto second = std::make_shared<TDLayer>();
    const std::shared_ptr<TDLayer> first = document->layers().front();
    document->setLayers({first, second});
    document->setCurrentLayer(first.get());
    const auto c = filledRectangle(Rect(0, 0, 10, 10), Color::black());
    // c is added directly to the second layer, so its document is set by hand.
    c->setDocument(document.get());
    second->addGraphic(c);
    view->selectGraphics({b, c});
    // The selection spans both layers, and both graphics end up at the bottom of c's layer, b
    // below c, leaving a alone in the first layer.
    view->commands().arrange().sendToBack();
    ASSERT_EQ(second->graphics().size(), 2u);
    EXPECT_EQ(second->graphics()[0], b);
    EXPECT_EQ(second->graphics()[1], c);
    EXPECT_EQ(layerGraphics().size(), 1u);
    EXPECT_EQ(layerGraphics().front(), a);
}

TEST_F(KeyboardTest, StatusHintFollowsToolSelectionAndModifiers)
{
    QString status;
    // Records the last text sent to the status line.
    document->messages().setStatusSink([&status](const QString &text) { status = text; });
    struct Row {
        const char *name;
        Tool tool;
        unsigned modifiers;
        const char *hint;
    };
    // Each hint is the tool's status line for the given TDEvent modifier flags; Shift and Alt
    // change the wording for the rectangle and oval.
    const Row rows[] = {
        {"selectNothing", Tool::Select, 0, "Click/drag to select graphics.  *S toggle  *M underneath"},
        {"rectangle", Tool::Rectangle, 0, "Drag to create a rectangle.  *S square  *A from center"},
        {"rectangleShift", Tool::Rectangle, TDEvent::Shift, "Drag to create a square."},
        {"rectangleShiftAlt", Tool::Rectangle, TDEvent::Shift | TDEvent::Alternate,
         "Drag to create a square from the center."},
        {"ovalAlt", Tool::Oval, TDEvent::Alternate, "Drag to create an oval from the center."},
        {"zoomAlt", Tool::Zoom, TDEvent::Alternate, "Click to zoom out."},
        {"dropperShiftCtrl", Tool::Dropper, TDEvent::Shift | TDEvent::Command, "Click to pickup Fill and Effects styles."},
        {"dropperAlt", Tool::Dropper, TDEvent::Alternate, "Click to pickup Stroke styles."},
        {"polygon", Tool::Polygon, 0, "Click to start a polygon. Click on nodes to join to other paths."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        view->selectTool(row.tool);
        EXPECT_EQ(view->currentTool().statusLine(row.modifiers), QString::fromUtf8(row.hint));
    }
    // With the Shift key held, the next update shows the square.
    chooseTool(Tool::Rectangle);
    view->setFocus();
    // As the window system sends it: the state before the key (Qt's event
    // answers the state after it).
    QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    // The press carries no modifier and the release carries Shift, the state before each key; the
    // view still has to show the square hint while Shift is down and drop it on release.
    QApplication::sendEvent(view, &shiftDown);
    EXPECT_TRUE(status.contains(QStringLiteral("Drag to create a square."))) << status.toStdString();
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(view, &shiftUp);
    EXPECT_FALSE(status.contains(QStringLiteral("Drag to create a square."))) << status.toStdString();
}

// A creating tool on a layer that takes no new graphics says why instead
// of its hint, and a press with it leaves that on the status line; the
// other tools keep their hints there.
TEST_F(KeyboardTest, CreatingToolsOnALayerThatTakesNothingSayWhy)
{
    const char *const locked = "The current layer is locked: unlock it to add graphics to it.";
    const char *const hidden = "The current layer is hidden: show it to add graphics to it.";
    struct Row {
        const char *name;
        bool locked;
        bool visible;
        Tool tool;
        const char *line;
    };
    const Row rows[] = {
        {"lockedOval", true, true, Tool::Oval, locked},
        {"hiddenText", false, false, Tool::Text, hidden},
        {"lockedAndHiddenPaint", true, false, Tool::Paint, locked},
        {"lockedSelect", true, true, Tool::Select,
         "Click/drag to select graphics.  *S toggle  *M underneath"},
        {"hiddenZoom", false, false, Tool::Zoom, "Click to zoom in. Drag to zoom to an area.  *A zoom out"},
        {"editableRectangle", false, true, Tool::Rectangle,
         "Drag to create a rectangle.  *S square  *A from center"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // When the layer is both locked and hidden, the locked message wins; the selection and
        // zoom tools keep their usual hints on such a layer.
        layer().setLockedQuiet(row.locked);
        layer().setVisibleQuiet(row.visible);
        view->selectTool(row.tool);
        EXPECT_EQ(view->currentTool().statusLine(0), QString::fromUtf8(row.line));
    }

    QString status;
    document->messages().setStatusSink([&status](const QString &text) { status = text; });
    layer().setLockedQuiet(true);
    layer().setVisibleQuiet(true);
    chooseTool(Tool::Rectangle);
    // Dragging with the rectangle tool on the locked layer adds nothing and leaves the locked
    // message on the status line.
    drag(at(Point(100, 100)), at(Point(200, 200)));
    EXPECT_TRUE(layerGraphics().empty());
    EXPECT_EQ(status, QString::fromUtf8(locked));
}

TEST_F(KeyboardTest, OneSelectedGraphicShowsItsNameEscapedAndTheGroupPrefix)
{
    const auto r = addRect(Rect(0, 0, 10, 10));
    // The name is shown inside bold markup, with a backslash before the asterisk and before each
    // angle bracket, so that it is taken as plain text; two selected graphics show a count
    // instead.
    r->setName(QStringLiteral("*S <b>x"));
    view->selectionController().selectGraphic(r);
    chooseTool(Tool::Select);
    EXPECT_EQ(view->currentTool().statusLine(0),
              QStringLiteral("<b>\\*S \\<b\\>x selected.</b> Drag handles to resize.  *C rotate/skew"));
    const auto o = std::make_shared<TDOval>();
    addQuietly(o);
    view->selectGraphics({r, o});
    EXPECT_EQ(view->currentTool().statusLine(0),
              QStringLiteral("<b>2 graphics selected.</b> Drag handles to resize.  *C rotate/skew"));
}

TEST_F(KeyboardTest, EachToolShowsItsCursorWithItsHotSpot)
{
    struct Row {
        Tool tool;
        TDCursors::Kind kind;
        QPoint hotSpot;
    };
    const Row rows[] = {
        {Tool::Edit, TDCursors::Kind::EditArrow, QPoint(12, 8)},
        {Tool::Paint, TDCursors::Kind::Paintbrush, QPoint(7, 19)},
        {Tool::Polygon, TDCursors::Kind::Crosshair, QPoint(7, 7)},
        {Tool::Zoom, TDCursors::Kind::ZoomIn, QPoint(6, 6)},
        {Tool::Hand, TDCursors::Kind::HandOpen, QPoint(8, 8)},
        {Tool::Dropper, TDCursors::Kind::Dropper, QPoint(2, 16)},
    };
    // Every tool in the table uses a bitmap cursor whose hot spot matches TDCursors::hotSpot for
    // its kind; Select uses the standard arrow cursor.
    for (const Row &row : rows) {
        SCOPED_TRACE(int(row.tool));
        view->selectTool(row.tool);
        EXPECT_EQ(view->cursor().shape(), Qt::BitmapCursor);
        EXPECT_EQ(view->cursor().hotSpot(), row.hotSpot);
        EXPECT_EQ(TDCursors::hotSpot(row.kind), row.hotSpot);
    }
    view->selectTool(Tool::Select);
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(KeyboardTest, ThePressThatActivatesTheApplicationDoesNotReachTheTool)
{
    const auto gate = std::make_shared<TDFirstClickGate>();
    view->setFirstClickGate(gate);
    chooseTool(Tool::Rectangle);
    // While the application is inactive, the first drag is swallowed without reaching the tool and
    // marks the application as active, so the second drag creates the rectangle.
    gate->setApplicationWasActive(false);
    drag(at(Point(100, 100)), at(Point(200, 200)));
    EXPECT_TRUE(layerGraphics().empty());
    EXPECT_TRUE(gate->applicationWasActive());
    drag(at(Point(100, 100)), at(Point(200, 200)));
    EXPECT_EQ(layerGraphics().size(), 1u);
    // A key brings the application to the front as well.
    chooseTool(Tool::Rectangle);
    gate->setApplicationWasActive(false);
    // A key press marks the application active as well, so the drag that follows it creates the
    // second rectangle.
    key(Qt::Key_Shift);
    drag(at(Point(300, 100)), at(Point(400, 200)));
    EXPECT_EQ(layerGraphics().size(), 2u);
    // Removes the gate so that it cannot affect later tests.
    view->setFirstClickGate(nullptr);
}

TEST_F(KeyboardTest, KeysWithoutTextAreIgnoredAndDeleteGoesByItsKey)
{
    const auto g = addRect(Rect(100, 100, 50, 50));
    view->selectionController().selectGraphic(g);
    chooseTool(Tool::Select);
    document->undoManager()->removeAllActions();
    view->setFocus();
    // Builds a key event with the given code and text and sends it directly to the view, so that
    // the text can differ from what the key would normally produce.
    const auto send = [this](QEvent::Type type, int code, const QString &text) {
        QKeyEvent event(type, code, Qt::NoModifier, text);
        QApplication::sendEvent(view, &event);
    };
    const auto pressAndRelease = [&send](int code, const QString &text) {
        send(QEvent::KeyPress, code, text);
        send(QEvent::KeyRelease, code, text);
    };

    // A dead key types nothing: no tool changes, nothing is deleted.
    pressAndRelease(Qt::Key_Dead_Acute, QString());
    // The character Delete gives on some keyboards, under another key.
    pressAndRelease(Qt::Key_unknown, QStringLiteral("\x7f"));
    // Neither character, sent under Key_unknown, may delete anything: no graphic goes and no undo
    // step is recorded.
    pressAndRelease(Qt::Key_unknown, QStringLiteral("\b"));
    EXPECT_EQ(view->drawMode(), Tool::Select);
    ASSERT_EQ(layerGraphics().size(), 1u);
    EXPECT_FALSE(document->undoManager()->canUndo());

    // Delete and Backspace delete by their keys, whatever text they bring.
    for (const int code : {int(Qt::Key_Delete), int(Qt::Key_Backspace)}) {
        SCOPED_TRACE(code);
        view->selectionController().selectGraphic(g);
        pressAndRelease(code, QString());
        EXPECT_TRUE(layerGraphics().empty());
        ASSERT_TRUE(document->undoManager()->canUndo());
        document->undoManager()->undo();
        ASSERT_EQ(layerGraphics().size(), 1u);
    }
}
