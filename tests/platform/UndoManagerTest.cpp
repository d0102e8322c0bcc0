/*
 * Tests an undo manager through a small value type whose setter registers a call that puts the old
 * value back, so undoing a change registers its redo and redoing registers the undo again. Steps
 * are built either by explicit beginUndoGrouping/endUndoGrouping pairs or by an event group that
 * the first registration opens and eventHandled closes. Action names, grouping levels, level
 * limits and the notifications posted through the default NotificationCenter are checked after
 * each sequence of calls. Each test makes its own manager, so no stack or name carries over
 * between tests.
 */
#include "platform/UndoManager.h"
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

using namespace scrivane;

namespace {

// A value whose setter registers its inverse, as model setters do.
struct Value : Identified {
    UndoManager &undo;
    int value = 0;
    explicit Value(UndoManager &manager) : undo(manager) {}
    void set(int v)
    {
        const int old = value;
        // Capturing old at registration is what lets the inverse restore the earlier state;
        // because the inverse calls set itself, undoing registers the opposite action, which the
        // manager files on the redo side.
        undo.registerUndo(objectId(), "set", [this, old] { set(old); });
        value = v;
    }
};

} // namespace

TEST(UndoManager, UndoRegistersRedoAndRedoRegistersUndo)
{
    UndoManager undo;
    Value a(undo);
    undo.beginUndoGrouping();
    a.set(1);
    undo.endUndoGrouping();
    undo.beginUndoGrouping();
    a.set(2);
    a.set(3);
    undo.setActionName("Change");
    undo.endUndoGrouping();

    EXPECT_EQ(undo.undoActionName(), "Change");
    // The second group held set(2) and set(3) as one step; its inverses run last first, set(2)
    // then set(1), so the value lands on 1, not 2.
    undo.undo();
    EXPECT_EQ(a.value, 1);
    EXPECT_TRUE(undo.canRedo());
    EXPECT_EQ(undo.redoActionName(), "Change");
    undo.undo();
    EXPECT_EQ(a.value, 0);
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    EXPECT_EQ(a.value, 1);
    // Redo runs the step's redo actions, which register undos again, so the name "Change" moves
    // back to the undo side and redo empties.
    undo.redo();
    EXPECT_EQ(a.value, 3);
    EXPECT_EQ(undo.undoActionName(), "Change");
    EXPECT_FALSE(undo.canRedo());
    undo.undo();
    EXPECT_EQ(a.value, 1);
}

TEST(UndoManager, ANewChangeClearsTheRedoStack)
{
    UndoManager undo;
    Value a(undo);
    a.set(1);
    // Closes the event group that set(1) opened, so the undo below has a finished step to reverse.
    undo.eventHandled();
    undo.undo();
    ASSERT_TRUE(undo.canRedo());
    // A registration made outside undo or redo counts as a new change, and the test expects it to
    // drop the whole redo stack.
    a.set(5);
    EXPECT_FALSE(undo.canRedo());
}

TEST(UndoManager, NestedGroupsAreOneStepUndoneInReverse)
{
    UndoManager undo;
    Value a(undo), b(undo);
    std::vector<QString> order;
    undo.beginUndoGrouping();
    undo.registerUndo(a.objectId(), "first", [&] { order.push_back("first"); });
    undo.beginUndoGrouping();
    // The level counts every open group, nested ones included.
    EXPECT_EQ(undo.groupingLevel(), 2);
    undo.registerUndo(b.objectId(), "inner", [&] { order.push_back("inner"); });
    undo.endUndoGrouping();
    undo.beginUndoGrouping();
    undo.endUndoGrouping(); // empty groups leave nothing behind
    undo.registerUndo(a.objectId(), "last", [&] { order.push_back("last"); });
    undo.endUndoGrouping();
    // Both inner groups sit inside the outer one, so all three registrations are one step, and a
    // single undo runs them last registered first.
    undo.undo();
    EXPECT_EQ(order, std::vector<QString>({"last", "inner", "first"}));
    EXPECT_FALSE(undo.canUndo());
}

TEST(UndoManager, AnEventGroupOpensAtTheFirstRegistrationAndClosesWhenTheEventIsHandled)
{
    UndoManager undo;
    Value a(undo);
    int closed = 0;
    auto &center = NotificationCenter::defaultCenter();
    const auto token = center.addObserver(nullptr, UndoManager::didCloseUndoGroupNotification, &undo,
                                          [&](const Notification &) { ++closed; });
    undo.eventHandled(); // an event that changed nothing
    EXPECT_EQ(undo.groupingLevel(), 0);

    a.set(1); // first event: two changes
    // The registration alone opened a group: level 1 is the event group.
    EXPECT_EQ(undo.groupingLevel(), 1);
    a.set(2);
    undo.eventHandled();
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_EQ(closed, 1);

    a.set(3); // second event, with a gesture group that outlives it
    undo.beginUndoGrouping();
    a.set(4);
    undo.eventHandled();
    // Level 2 is the event group plus the gesture group; eventHandled leaves the event group open
    // while a group inside it is still open.
    EXPECT_EQ(undo.groupingLevel(), 2);
    a.set(5); // a later event of the gesture
    undo.eventHandled();
    undo.endUndoGrouping(); // the gesture ends; its event closes the step
    undo.eventHandled();
    EXPECT_EQ(undo.groupingLevel(), 0);
    // Two closes, one per event step; the first event registered nothing and posted none.
    EXPECT_EQ(closed, 2);
    center.removeObserver(token);

    // The second step covered sets 3, 4 and 5, so undoing it gives 2; the first covered sets 1 and
    // 2, giving 0.
    undo.undo();
    EXPECT_EQ(a.value, 2);
    undo.undo();
    EXPECT_EQ(a.value, 0);
}

TEST(UndoManager, UndoClosesTheOpenEventGroupFirst)
{
    UndoManager undo;
    Value a(undo);
    a.set(1);
    ASSERT_EQ(undo.groupingLevel(), 1);
    // canUndo already counts the step the open event group holds.
    EXPECT_TRUE(undo.canUndo());
    // Undo closes the event group first and then reverses it, so the value goes back to 0 and no
    // group is left open.
    undo.undo();
    EXPECT_EQ(a.value, 0);
    EXPECT_EQ(undo.groupingLevel(), 0);

    // With a group of the code's own open inside it, undo waits.
    a.set(1);
    undo.beginUndoGrouping();
    // An explicit group is open above the event group, so this undo has no effect and the value
    // stays 1.
    undo.undo();
    EXPECT_EQ(a.value, 1);
    undo.endUndoGrouping();
    undo.eventHandled();
}

TEST(UndoManager, WithoutEventGroupingEachRegistrationIsAStep)
{
    UndoManager undo;
    // Turned off before any registration, so no event group opens and each set is its own step:
    // undo reverts only set(2).
    undo.setGroupsByEvent(false);
    Value a(undo);
    a.set(1);
    a.set(2);
    EXPECT_EQ(undo.groupingLevel(), 0);
    undo.undo();
    EXPECT_EQ(a.value, 1);
}

TEST(UndoManager, LevelsRemoveAllAndNotifications)
{
    UndoManager undo;
    undo.setGroupsByEvent(false);
    Value a(undo);
    for (int i = 1; i <= 5; ++i)
        a.set(i);
    // Lowering the limit to 2 keeps only the last two steps, set(5) and set(4); two undos reach 3
    // and the third finds nothing.
    undo.setLevelsOfUndo(2);
    undo.undo();
    undo.undo();
    undo.undo(); // nothing left
    EXPECT_EQ(a.value, 3);

    int undone = 0, redone = 0;
    auto &center = NotificationCenter::defaultCenter();
    const auto t1 = center.addObserver(nullptr, UndoManager::didUndoChangeNotification, &undo,
                                       [&](const Notification &) { ++undone; });
    const auto t2 = center.addObserver(nullptr, UndoManager::didRedoChangeNotification, &undo,
                                       [&](const Notification &) { ++redone; });
    undo.redo();
    // set(9) follows a redo, so it clears the redo stack; the counts show one redo and one undo
    // notification.
    a.set(9);
    undo.undo();
    center.removeObserver(t1);
    center.removeObserver(t2);
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(redone, 1);

    // Clearing keeps the pairing of groups being built.
    undo.beginUndoGrouping();
    a.set(10);
    // Both stacks are emptied while the open group stays counted, so the endUndoGrouping below
    // still pairs with its begin.
    undo.removeAllActions();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(undo.groupingLevel(), 1);
    undo.endUndoGrouping();
    EXPECT_FALSE(undo.canUndo());
}

namespace {

// A selection step, as the canvas registers one.
void selectIn(UndoManager &undo)
{
    const UndoManager::Action reselect = [] {};
    // Passes false, which the table below shows as a step that changes no contents; the empty id
    // and no-op action are enough because only names are read.
    undo.registerUndo(ObjectId{}, "select", reselect, false);
    // This name counts only when nothing in the step changes contents, as the rows show.
    undo.setNonChangeActionName("Selection Change");
}

} // namespace

// A step that changes what is edited is named after the change, never after
// the selection that came with it, in whichever order the two arrive.
TEST(UndoManager, ASelectionNeverNamesAStepThatChangesContents)
{
    struct Row {
        const char *name;
        void (*run)(UndoManager &, Value &);
        const char *expected;
    };
    // Each row runs inside one outer group, so its registrations and names form a single step
    // whose name is then read.
    const Row rows[] = {
        {"selection alone", [](UndoManager &u, Value &) { selectIn(u); }, "Selection Change"},
        {"change, then selection",
         [](UndoManager &u, Value &a) {
             a.set(1);
             u.setActionName("Delete");
             selectIn(u);
         },
         "Delete"},
        {"selection, then a named change",
         [](UndoManager &u, Value &a) {
             selectIn(u);
             a.set(1);
             u.setActionName("Delete");
         },
         "Delete"},
        {"selection, then a change of no name",
         [](UndoManager &u, Value &a) {
             // The change registers after the selection and sets no name, so the step's name stays
             // empty rather than taking the selection's.
             selectIn(u);
             a.set(1);
         },
         ""},
        {"change inside a group of its own, then selection",
         [](UndoManager &u, Value &a) {
             // The change sits in an inner group with no name; the selection after it still leaves
             // the outer step unnamed.
             u.beginUndoGrouping();
             a.set(1);
             u.endUndoGrouping();
             selectIn(u);
         },
         ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh manager per row keeps names and stacks from carrying into the next row.
        UndoManager undo;
        Value a(undo);
        undo.beginUndoGrouping();
        row.run(undo, a);
        undo.endUndoGrouping();
        EXPECT_EQ(undo.undoActionName(), QString::fromLatin1(row.expected));
    }
}
