// The selection controller on a host of its own, without a canvas widget:
// what it asks of the canvas at each change (repaints, one call later per
// change group, the notes after a change) and undo steps that outlive it.

#include "SelectionTestSupport.h"

#include "canvas/TDSelectionController.h"
#include "canvas/TDSelectionHost.h"

#include <gtest/gtest.h>

using namespace scrivane;
using namespace scrivane::selectiontest;

namespace {

// Records what the controller asks of the canvas; the work asked for later
// waits until the test runs it.
struct RecordingHost final : TDSelectionHost {
    // documentShown starts null, so the controller sees no document unless a test points it at
    // one, as UndoStepsOutliveTheController does.
    TDDocument *document() const override { return documentShown; }
    // With no bounds context the selection object remembers no bounds between questions;
    // TDSelectionTest shows that each question then measures again.
    std::optional<TDSelection::Context> boundsContext() const override { return std::nullopt; }
    float zoom() const override { return 1; }
    Tool tool() const override { return Tool::Select; }
    TDEditState editState() const override { return TDEditState::None; }
    const TDGraphic *editingGraphic() const override { return nullptr; }
    void setNeedsDisplayInRect(const Rect &rect) override { repainted.push_back(rect); }
    // The work is stored and not run, so a test can count how many group ends were asked for
    // before any of them runs.
    void later(std::function<void()> work) override { queued.push_back(std::move(work)); }
    void restartPasteCascade() override { ++pasteRestarts; }
    void selectionPosted() override { ++posts; }
    void validationNeeded() override { ++validations; }

    void runQueued()
    {
        // std::exchange empties the queue before the loop, so work queued while this runs goes
        // into the fresh queue and waits for the next call, and no push_back can disturb the
        // vector being walked.
        for (auto work = std::exchange(queued, {}); auto &w : work)
            w();
    }

    TDDocument *documentShown = nullptr;
    std::vector<Rect> repainted;
    std::vector<std::function<void()>> queued;
    int pasteRestarts = 0;
    int posts = 0;
    int validations = 0;
};

struct SelectionControllerFixture : ::testing::Test {
    RecordingHost host;
    std::shared_ptr<TDRectangle> a = filledRect(Rect(0, 0, 10, 10));
    std::shared_ptr<TDRectangle> b = filledRect(Rect(20, 0, 10, 10));
};

} // namespace

// Traced: the first change opens a group and repaints the former area, Rect(), because nothing was
// selected; the second change only adds its area.
TEST_F(SelectionControllerFixture, AChangeGroupRepaintsWhereTheSelectionWasAndWhereItWentOnce)
{
    TDSelectionController selection(host);
    selection.selectGraphics({a, b});
    selection.selectedGraphicDidChange(*a, Rect(0, 0, 10, 10));
    selection.selectedGraphicDidChange(*b, Rect(20, 0, 15, 10));
    EXPECT_EQ(host.queued.size(), 1u) << "the group's end is asked for once";
    ASSERT_EQ(host.repainted.size(), 1u) << "the former area, at the group's first change";
    EXPECT_EQ(host.repainted[0], Rect()) << "nothing was selected";

    // Running the group's end repaints three areas: the former one again, the area now shown, and
    // the union of the changed areas.
    host.runQueued();
    const Rect shown = selection.selectionRect();
    // The union of a's Rect(0, 0, 10, 10) and b's Rect(20, 0, 15, 10) runs from x 0 to 20 + 15 =
    // 35 and from y 0 to 10, giving Rect(0, 0, 35, 10).
    EXPECT_EQ(host.repainted, (std::vector<Rect>{Rect(), shown, Rect(0, 0, 35, 10)}));

    // The next group starts from where the selection was last shown.
    host.repainted.clear();
    selection.clearSelection();
    // settleSelectionChange ends the group at once, so the three repaints come before runQueued
    // and the queued end afterwards finds no group to end.
    selection.settleSelectionChange();
    EXPECT_EQ(host.repainted, (std::vector<Rect>{shown, Rect(), Rect()}));
    host.runQueued();
    EXPECT_EQ(host.repainted.size(), 3u) << "a settled group ends once";
}

TEST_F(SelectionControllerFixture, EachChangeTellsTheCanvasWhatFollowsIt)
{
    TDSelectionController selection(host);
    struct Row {
        const char *name;
        std::function<void()> change;
        int pasteRestarts;
        int posts;
        int validations;
    };
    // The rows run in order on one controller, so each row's counts depend on what the rows before
    // it left selected; for example "clear again" finds the selection already empty and asks for
    // nothing.
    const Row rows[] = {
        {"select", [&] { selection.selectGraphic(a); }, 1, 1, 1},
        {"add", [&] { selection.addToSelectionGraphics({b}); }, 1, 1, 1},
        {"first", [&] { selection.makeFirstSelected(b.get()); }, 0, 1, 1},
        {"nodes", [&] { selection.setNodes({0}, a.get()); }, 0, 0, 1},
        {"deselect", [&] { selection.deselectGraphic(a.get()); }, 1, 1, 1},
        {"clear", [&] { selection.clearSelection(); }, 0, 1, 1},
        {"clear again", [&] { selection.clearSelection(); }, 0, 0, 0},
    };
    for (const Row &row : rows) {
        // The counters are reset before each row, so each row's expected counts belong to its own
        // change alone.
        host.pasteRestarts = host.posts = host.validations = 0;
        row.change();
        EXPECT_EQ(host.pasteRestarts, row.pasteRestarts) << row.name;
        EXPECT_EQ(host.posts, row.posts) << row.name;
        EXPECT_EQ(host.validations, row.validations) << row.name;
    }
}

TEST_F(SelectionControllerFixture, UndoStepsOutliveTheController)
{
    TDDocument document;
    host.documentShown = &document;
    TDUndoManager *undo = document.undoManager();
    // With steps grouped by event, the selection's step can only be undone once eventHandled has
    // closed the event's group.
    undo->setGroupsByEvent(true);
    {
        TDSelectionController selection(host);
        selection.selectGraphic(a);
        undo->eventHandled();
        ASSERT_TRUE(undo->canUndo());
        undo->undo();
        EXPECT_TRUE(selection.graphics().empty()) << "undone while it lives";
        ASSERT_TRUE(undo->canRedo());
    }
    // posts is reset so that only a post caused by the redo, after the controller has been
    // destroyed, would count.
    host.posts = 0;
    undo->redo();
    EXPECT_EQ(host.posts, 0) << "a step of a controller gone changes nothing";
}
