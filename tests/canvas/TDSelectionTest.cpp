// The selection object on its own: each graphic once, in its order; the
// remembered bounds and when they are measured again; one change group
// until it ends.

#include "SelectionTestSupport.h"

#include "canvas/TDSelection.h"

#include <gtest/gtest.h>

using namespace scrivane;
using namespace scrivane::selectiontest;

namespace {

// Each of the three graphics is 10 by 10; c sits below a, and the fixture's selection starts
// empty.
struct SelectionObject : ::testing::Test {
    std::shared_ptr<TDRectangle> a = filledRect(Rect(0, 0, 10, 10));
    std::shared_ptr<TDRectangle> b = filledRect(Rect(20, 0, 10, 10));
    std::shared_ptr<TDRectangle> c = filledRect(Rect(0, 40, 10, 10));
    TDSelection selection;
};

} // namespace

TEST_F(SelectionObject, ChangesKeepEachGraphicOnceAndCountAsNewVersions)
{
    struct Row {
        const char *name;
        std::function<void(TDSelection &)> change;
        TDGraphicArray after;
    };
    // The rows share one selection. Traced: replace gives {a, b}; append skips b and the second c,
    // giving {a, b, c}; makeFirst(c) returns the former first, a, giving {c, a, b}; remove(a)
    // gives {c, b}; add(a) appends, giving {c, b, a}.
    const Row rows[] = {
        {"replace drops repeats and nulls",
         [&](TDSelection &s) {
             s.replace({a, b, a, nullptr});
         },
         {a, b}},
        {"append adds the new ones",
         [&](TDSelection &s) {
             s.append({b, c, c});
         },
         {a, b, c}},
        {"make first", [&](TDSelection &s) { ASSERT_EQ(s.makeFirst(c.get()), a); }, {c, a, b}},
        {"remove", [&](TDSelection &s) { ASSERT_EQ(s.remove(a.get()), a); }, {c, b}},
        {"add", [&](TDSelection &s) { ASSERT_TRUE(s.add(a)); }, {c, b, a}},
        {"clear", [&](TDSelection &s) { s.clear(); }, {}},
    };
    for (const Row &row : rows) {
        const quint64 before = selection.version();
        row.change(selection);
        EXPECT_EQ(selection.graphics(), row.after) << row.name;
        // Each row changes the selection, so its version must rise strictly.
        EXPECT_GT(selection.version(), before) << row.name;
        // contains is checked against the expected list for every graphic, so a graphic that was
        // removed must also be gone from the lookup.
        for (const auto &g : {a, b, c})
            EXPECT_EQ(selection.contains(g.get()),
                      std::find(row.after.begin(), row.after.end(), g) != row.after.end())
                << row.name;
    }
}

TEST_F(SelectionObject, ChangesThatChangeNothingKeepTheVersion)
{
    selection.replace({a, b});
    const quint64 version = selection.version();
    // Each call here leaves the selection as it was: a is already in it, null is refused, c is not
    // selected, and makeFirst on an unselected graphic returns null.
    EXPECT_FALSE(selection.add(a));
    EXPECT_FALSE(selection.add(nullptr));
    EXPECT_EQ(selection.remove(c.get()), nullptr);
    EXPECT_EQ(selection.makeFirst(c.get()), nullptr) << "not selected";
    EXPECT_EQ(selection.version(), version);
    selection.replace({a});
    EXPECT_EQ(selection.makeFirst(a.get()), nullptr) << "a single graphic";
    // A band's preview is shown as it is, repeats and all.
    selection.assign({a, a});
    EXPECT_EQ(selection.graphics(), (TDGraphicArray{a, a}));
    EXPECT_TRUE(selection.isFirst(a.get()));
}

TEST(SelectionOfMany, KnowsEveryGraphicThroughGrowthAndRemovals)
{
    // Enough graphics for the set to grow several times and for removals
    // to meet runs of neighbouring slots.
    TDGraphicArray graphics;
    for (int i = 0; i < 3000; ++i)
        graphics.push_back(filledRect(Rect(float(i), 0, 1, 1)));
    TDSelection selection;
    for (const TDGraphicPtr &g : graphics)
        ASSERT_TRUE(selection.add(g));
    std::vector<bool> selected(graphics.size(), true);
    // selected[k] records whether graphic k has already been removed, so a repeated k expects
    // remove to return null on its second turn.
    for (std::size_t i = 0; i < graphics.size(); i += 3) {
        const std::size_t k = (i * 7919) % graphics.size(); // a spread-out order
        EXPECT_EQ(selection.remove(graphics[k].get()) != nullptr, selected[k]);
        selected[k] = false;
    }
    for (std::size_t k = 0; k < graphics.size(); ++k)
        ASSERT_EQ(selection.contains(graphics[k].get()), selected[k]) << k;
    // Every i here is a multiple of 3, and so is 3000, so each k is a multiple of 3 as well. Index
    // 1 therefore stays selected, making kept 1, while i = 0 removes index 0, making gone 0.
    const auto kept = std::find(selected.begin(), selected.end(), true) - selected.begin();
    const auto gone = std::find(selected.begin(), selected.end(), false) - selected.begin();
    EXPECT_FALSE(selection.add(graphics[std::size_t(kept)])) << "added twice";
    EXPECT_TRUE(selection.add(graphics[std::size_t(gone)]));
    EXPECT_TRUE(selection.contains(graphics[std::size_t(gone)].get()));
    // replace discards all the earlier members, so graphic 6 must no longer be found.
    selection.replace({graphics[5]});
    EXPECT_TRUE(selection.contains(graphics[5].get()));
    EXPECT_FALSE(selection.contains(graphics[6].get()));
}

TEST_F(SelectionObject, BoundsAreRememberedUntilTheSelectionOrTheContextChanges)
{
    selection.replace({a, b});
    TDSelection::Context context;
    // The union of a (0..10) and b (20..30) across y 0..10 is Rect(0, 0, 30, 10).
    EXPECT_EQ(selection.bounds(context), Rect(0, 0, 30, 10));
    // Moved without the context saying so: the remembered bounds stand.
    a->setTransformation(TDGraphic::transformForBounds(Rect(0, 100, 10, 10)));
    EXPECT_EQ(selection.bounds(context), Rect(0, 0, 30, 10));
    struct Row {
        const char *name;
        std::function<void()> change;
    };
    const Row rows[] = {
        {"bounds changed", [&] { ++context.boundsChanges; }},
        {"zoom changed", [&] { context.zoom = 2; }},
        {"selection changed", [&] { selection.append({c}); }},
    };
    int calls = 0;
    const auto measure = [&calls] {
        ++calls;
        return Rect();
    };
    // This first call stores an area, so the first row finds one remembered before it makes its
    // change.
    selection.handleArea(context, measure);
    for (const Row &row : rows) {
        calls = 0;
        selection.handleArea(context, measure);
        EXPECT_EQ(calls, 0) << row.name << ": remembered before";
        row.change();
        // The area is measured twice, but only the first call measures; the second uses what the
        // first stored.
        selection.handleArea(context, measure);
        selection.handleArea(context, measure);
        EXPECT_EQ(calls, 1) << row.name << ": measured once after";
    }
    // The moved a reaches y 100 + 10 = 110, and c spans y 40..50, so the union becomes Rect(0, 0,
    // 30, 110).
    EXPECT_EQ(selection.bounds(context), Rect(0, 0, 30, 110));
    // Without a context every question measures again.
    calls = 0;
    for (int i = 0; i < 2; ++i)
        selection.handleArea(std::nullopt, measure);
    EXPECT_EQ(calls, 2);
}

TEST_F(SelectionObject, AChangeGroupBeginsOnceAndEndsWithItsChangedAreas)
{
    // beginChange returns true only for the call that opens a group; queueEnd follows the same
    // rule for asking for the group's end.
    EXPECT_TRUE(selection.beginChange());
    EXPECT_FALSE(selection.beginChange()) << "one group until it ends";
    EXPECT_TRUE(selection.queueEnd());
    EXPECT_FALSE(selection.queueEnd()) << "the end is queued once";
    selection.noteChangedArea(Rect(0, 0, 5, 5));
    selection.noteChangedArea(Rect(10, 10, 5, 5));
    const std::optional<Rect> changed = selection.endChange({Rect(1, 2, 3, 4), 1, Tool::Select});
    // The noted areas Rect(0, 0, 5, 5) and Rect(10, 10, 5, 5) join into Rect(0, 0, 15, 15).
    EXPECT_EQ(changed, Rect(0, 0, 15, 15));
    EXPECT_FALSE(selection.endChange({}).has_value()) << "no group under way";
    // endChange stored Rect(1, 2, 3, 4) as shown at zoom 1 with the select tool, so only a
    // question about that zoom gets it back.
    EXPECT_EQ(selection.shownArea(1, Tool::Select, TDEditState::None, nullptr), Rect(1, 2, 3, 4));
    EXPECT_FALSE(selection.shownArea(2, Tool::Select, TDEditState::None, nullptr)) << "shown at another zoom";
    selection.forgetChanges();
    EXPECT_FALSE(selection.shownArea(1, Tool::Select, TDEditState::None, nullptr));
}
