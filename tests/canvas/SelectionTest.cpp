// The canvas's selection: its changes as steps that never mark the
// document changed, a graphic never selected twice, the select tool's
// clicks, and the selection in stacking order.

#include "SelectionTestSupport.h"

#include <gtest/gtest.h>

using namespace scrivane;
using namespace scrivane::selectiontest;

namespace {

struct SelectionFixture : ::testing::Test, CanvasHarness {
    SelectionFixture()
    {
        low = addRect(layer(), Rect(0, 0, 100, 100));
        middle = addRect(layer(), Rect(20, 20, 100, 100));
        top = addRect(layer(), Rect(40, 40, 100, 100));
        settle();
    }

    std::shared_ptr<TDRectangle> low, middle, top;
    TDSelectionController &selection = view.selectionController();
};

} // namespace

TEST_F(SelectionFixture, AGraphicIsNeverSelectedTwice)
{
    selection.selectGraphic(low);
    selection.addToSelectionGraphics({low, middle, middle});
    EXPECT_EQ(view.selection(), (TDGraphicArray{low, middle}));
    view.selectGraphics({top, low, top});
    EXPECT_EQ(view.selection(), (TDGraphicArray{top, low}));
    selection.selectGraphic(top);
    EXPECT_EQ(view.selection(), (TDGraphicArray{top, low}));
}

TEST_F(SelectionFixture, SelectionChangesAreStepsThatNeverMarkTheDocumentChanged)
{
    TDUndoManager *undo = document.undoManager();
    struct Step {
        const char *label;
        std::function<void()> change;
        const char *name;
        TDGraphicArray after;
    };
    const Step steps[] = {
        {"select", [&] { selection.selectGraphic(low); }, "Selection Change", {low}},
        {"add",
         [&] { selection.addToSelectionGraphics({middle, top}); },
         "Selection Change",
         {low, middle, top}},
        {"first",
         [&] { selection.makeFirstSelected(top.get()); },
         "Selected Object Change",
         {top, low, middle}},
        {"deselect", [&] { view.deselectGraphic(low.get()); }, "Selection Change", {top, middle}},
        {"none", [&] { selection.selectNone(); }, "Select None", {}},
        {"all", [&] { selection.selectAll(); }, "Select All", {low, middle, top}},
        {"clear", [&] { view.clearSelection(); }, "Selection Change", {}},
    };
    for (const Step &s : steps) {
        s.change();
        undo->eventHandled();
        EXPECT_EQ(view.selection(), s.after) << s.label;
        EXPECT_EQ(undo->undoActionName(), s.name) << s.label;
        EXPECT_FALSE(document.isDocumentEdited()) << s.label;
    }
    // Each undo gives the selection before that step back (deselected
    // graphics come back at the end).
    const TDGraphicArray expectedBack[] = {{low, middle, top}, {}, {middle, top}, {middle, top, low}};
    for (const TDGraphicArray &expected : expectedBack) {
        undo->undo();
        EXPECT_EQ(view.selection(), expected);
        EXPECT_FALSE(document.isDocumentEdited());
    }
}

TEST_F(SelectionFixture, UndoingSelectNoneTellsTheStatusLineAndMenusOnce)
{
    // Select None keeps one undo registration per graphic: undoing it
    // selects them again one by one, and the status line and the menus,
    // which each look at the whole selection, would follow every one.
    TDUndoManager *undo = document.undoManager();
    std::vector<QString> statuses;
    document.messages().setStatusSink([&statuses](const QString &text) { statuses.push_back(text); });
    int validations = 0;
    QObject::connect(&view, &TDGraphicView::validationNeeded, [&validations] { ++validations; });
    selection.selectAll();
    undo->eventHandled();
    selection.selectNone();
    undo->eventHandled();

    struct Replay {
        const char *label;
        void (TDUndoManager::*step)();
        TDGraphicArray after;
    };
    const Replay replays[] = {
        // Replayed last first: the graphics come back in the reverse order.
        {"undo", &TDUndoManager::undo, {top, middle, low}},
        {"redo", &TDUndoManager::redo, {}},
    };
    for (const Replay &r : replays) {
        statuses.clear();
        validations = 0;
        (undo->*r.step)();
        EXPECT_EQ(view.selection(), r.after) << r.label;
        EXPECT_EQ(validations, 1) << r.label;
        ASSERT_EQ(statuses.size(), 1u) << r.label;
        EXPECT_EQ(statuses.back().contains(QStringLiteral("3 rectangles selected")), !r.after.empty())
            << r.label << ": " << statuses.back().toStdString();
    }
    // Outside a replay each change is told at once, as before.
    statuses.clear();
    validations = 0;
    selection.selectGraphic(low);
    EXPECT_EQ(validations, 1);
    EXPECT_EQ(statuses.size(), 1u);
}

TEST_F(SelectionFixture, ChangesThatChangeNothingLeaveNoStep)
{
    TDUndoManager *undo = document.undoManager();
    selection.selectGraphic(low);
    settle();
    selection.selectGraphic(low);
    selection.makeFirstSelected(low.get());
    view.deselectGraphic(middle.get());
    view.selectGraphics({low});
    undo->eventHandled();
    EXPECT_FALSE(undo->canUndo());
    // Selecting all when all is selected: no step, and the step before
    // keeps its own name.
    view.selectGraphics({low, middle, top});
    undo->eventHandled();
    selection.selectAll();
    undo->eventHandled();
    EXPECT_EQ(undo->undoActionName(), "Selection Change");
    undo->undo();
    EXPECT_EQ(view.selection(), TDGraphicArray{low});
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(SelectionFixture, ClicksOfTheSelectTool)
{
    struct Click {
        const char *label;
        Point at;
        unsigned flags;
        TDGraphicArray expected;
    };
    const Click clicks[] = {
        {"a click selects the topmost alone", {60, 60}, 0, {top}},
        {"Shift adds", {10, 10}, TDEvent::Shift, {low, top}},
        {"Shift again takes it out", {10, 10}, TDEvent::Shift, {top}},
        // Ctrl-click without a move: the graphic beneath the selected one.
        {"Ctrl picks the one beneath", {60, 60}, TDEvent::Command, {middle}},
        {"and the one beneath that", {60, 60}, TDEvent::Command, {low}},
        {"a click on empty space clears", {300, 300}, 0, {}},
    };
    for (const Click &c : clicks) {
        press(c.at, c.flags);
        release(c.at, c.flags);
        EXPECT_FALSE(view.isTracking()) << c.label;
        EXPECT_EQ(view.selection(), c.expected) << c.label;
        EXPECT_FALSE(document.isDocumentEdited()) << c.label;
    }
}

TEST_F(SelectionFixture, OrderedSelectionFollowsTheStackingOrder)
{
    view.selectGraphics({top, low, middle});
    EXPECT_EQ(selection.orderedSelectedGraphics(), (TDGraphicArray{low, middle, top}));
    EXPECT_EQ(view.selection(), (TDGraphicArray{top, low, middle}));
}
