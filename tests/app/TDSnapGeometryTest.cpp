// Where palettes go: snapping under and onto each other, keeping inside the
// screen, rolling up, and the chains restored at launch from the links.

#include "app/TDSnapGeometry.h"

#include <gtest/gtest.h>

using namespace scrivane;
using Palette = TDSnapGeometry::Palette;

namespace {

// The screen every case is kept inside, 1280 by 800 from the origin. A palette 200 wide can have
// its left edge at most at 1080, and one 100 high can have its top at most at 700.
const QRect Screen(0, 0, 1280, 800);

// One row of the snap table. Its name becomes the test's name through the lambda at the end of the
// instantiation, so it may hold only letters, digits and underscores.
struct SnapCase {
    const char *name;
    QRect dropped;       // where palette 1 was dropped
    int hangUnder;       // the palette it hangs under, -1 none
    int restOn;          // the palette its chain rests on, -1 none
    QPoint origin;       // where it ends
};

class SnapTable : public ::testing::TestWithParam<SnapCase> {};

// Palette 0 stands at (100, 100) 200 x 150: its bottom edge is at 250.
TEST_P(SnapTable, DroppedPaletteSnapsOnlyWithinTheTolerances)
{
    const SnapCase &c = GetParam();
    // Palette 1 is the one dropped, so each row's rectangle is where it lands. Palette 0 is the
    // only other palette it can snap to.
    std::vector<Palette> palettes = {{QRect(100, 100, 200, 150)}, {QRect(600, 600, 200, 100)}};
    const TDSnapGeometry::Snap snap = TDSnapGeometry::snap(palettes, 1, c.dropped, Screen);
    EXPECT_EQ(snap.hangUnder, c.hangUnder);
    EXPECT_EQ(snap.restOn, c.restOn);
    EXPECT_EQ(snap.origin, c.origin);
}

// Traced against palette 0, which runs from x 100 to 300 with its bottom at 250 and its centre x
// at 200. A top at 259 is 9 below that bottom and a centre at 229 is 29 off, so the palette snaps
// to (100, 250). A top at 260 or a centre at 230 is one past a tolerance, so the palette stays
// put. A bottom at 109 is 9 from palette 0's top of 100, so the palette rests on it at (100, 0).
// Dropped at (1200, -30), it is pulled in to (1080, 0).
INSTANTIATE_TEST_SUITE_P(
    Palettes, SnapTable,
    ::testing::Values(
        SnapCase{"nineBelowCentresTwentyNineApart", QRect(129, 259, 200, 100), 0, -1, QPoint(100, 250)},
        SnapCase{"nineAboveTheBottomEdge", QRect(90, 241, 200, 100), 0, -1, QPoint(100, 250)},
        SnapCase{"tenBelowStaysFree", QRect(100, 260, 200, 100), -1, -1, QPoint(100, 260)},
        SnapCase{"centresThirtyApartStaysFree", QRect(130, 255, 200, 100), -1, -1, QPoint(130, 255)},
        SnapCase{"bottomNineAboveTheTopRestsOnIt", QRect(120, 9, 200, 100), -1, 0,
                 QPoint(100, 0)},
        SnapCase{"farAwayStaysWhereDropped", QRect(700, 400, 200, 100), -1, -1, QPoint(700, 400)},
        SnapCase{"keptInsideTheScreen", QRect(1200, -30, 200, 100), -1, -1, QPoint(1080, 0)}),
    [](const ::testing::TestParamInfo<SnapCase> &info) { return std::string(info.param.name); });

TEST(SnapGeometry, APaletteWithAChildAlreadyTakesNoOther)
{
    // The fourth field names a palette's child and the third its parent. Palette 0 holds 2, which
    // already hangs at 0's bottom edge, and palette 1 is free.
    std::vector<Palette> palettes = {{QRect(100, 100, 200, 150), true, -1, 2},
                                     {QRect(600, 600, 200, 100)},
                                     {QRect(100, 250, 200, 100), true, 0, -1}};
    // Palette 1 lies 2 below palette 0's bottom with its centre aligned, so it would snap, but the
    // place under 0 is taken.
    const auto snap = TDSnapGeometry::snap(palettes, 1, QRect(100, 252, 200, 100), Screen);
    EXPECT_EQ(snap.hangUnder, -1);
    // Its own child may come back.
    const auto again = TDSnapGeometry::snap(palettes, 2, QRect(105, 255, 200, 100), Screen);
    EXPECT_EQ(again.hangUnder, 0);
    EXPECT_FALSE(again.leaveParent);
    EXPECT_EQ(again.origin, QPoint(100, 250));
}

TEST(SnapGeometry, MovedAwayFromItsParentLeavesIt)
{
    std::vector<Palette> palettes = {{QRect(100, 100, 200, 150), true, -1, 1},
                                     {QRect(100, 250, 200, 100), true, 0, -1}};
    // Dropped far from 0's bottom edge, palette 1 snaps nowhere and is told to leave the parent it
    // had.
    const auto snap = TDSnapGeometry::snap(palettes, 1, QRect(500, 400, 200, 100), Screen);
    EXPECT_TRUE(snap.leaveParent);
    EXPECT_EQ(snap.hangUnder, -1);
}

TEST(SnapGeometry, AChainNeverClosesIntoARing)
{
    // 0 holds 1 holds 2; 0 dropped with its top on 2's bottom edge.
    std::vector<Palette> palettes = {{QRect(100, 100, 200, 100), true, -1, 1},
                                     {QRect(100, 200, 200, 100), true, 0, 2},
                                     {QRect(100, 300, 200, 100), true, 1, -1}};
    // Hanging 0 under 2, whose bottom is at 400, would close 0, 1 and 2 into a loop. So the drop 2
    // below is refused both as a hang and as a rest.
    const auto snap = TDSnapGeometry::snap(palettes, 0, QRect(100, 402, 200, 100), Screen);
    EXPECT_EQ(snap.hangUnder, -1);
    EXPECT_EQ(snap.restOn, -1);
}

TEST(SnapGeometry, AChainTallerThanTheScreenStaysTogether)
{
    // 0 at the top holds 1, which holds 2; together they pass the bottom.
    std::vector<Palette> palettes = {{QRect(100, 0, 200, 300), true, -1, 1},
                                     {QRect(100, 300, 200, 400), true, 0, 2},
                                     {QRect(100, 700, 200, 300), true, 1, -1}};
    // The three heights add up to 1000 against a screen 800 high. Dropping each palette at its own
    // frame must not pull the chain up or split it.
    const auto top = TDSnapGeometry::snap(palettes, 0, palettes[0].frame, Screen);
    EXPECT_EQ(top.origin, QPoint(100, 0));
    const auto middle = TDSnapGeometry::snap(palettes, 1, palettes[1].frame, Screen);
    EXPECT_EQ(middle.hangUnder, 0);
    EXPECT_FALSE(middle.leaveParent);
    const auto bottom = TDSnapGeometry::snap(palettes, 2, palettes[2].frame, Screen);
    EXPECT_EQ(bottom.hangUnder, 1);
    // The last palette reaches 1000, past the screen's bottom, yet it stays at y 700 under its
    // parent instead of being moved inside.
    EXPECT_EQ(bottom.origin, QPoint(100, 700));
}

TEST(SnapGeometry, AltPlacesFreelyEvenOffTheScreen)
{
    std::vector<Palette> palettes = {{QRect(100, 100, 200, 150)}, {QRect(600, 600, 200, 100)}};
    // The final true asks for a free placement. There is no snap although the palette is 2 below
    // palette 0, and no clamping either, as the off-screen (-50, 900) shows.
    const auto snap = TDSnapGeometry::snap(palettes, 1, QRect(100, 252, 200, 100), Screen, true);
    EXPECT_EQ(snap.hangUnder, -1);
    EXPECT_EQ(snap.origin, QPoint(100, 252));
    EXPECT_EQ(TDSnapGeometry::snap(palettes, 1, QRect(-50, 900, 200, 100), Screen, true).origin, QPoint(-50, 900));
}

TEST(SnapGeometry, KeepingInsideCountsTheChainBelow)
{
    // The third argument is the height of the chain hanging below. Here 600 + 100 + 150 = 850
    // passes 800 by 50, so the frame rises to 550. With 900 below, the top would have to be at 800
    // - 100 - 900 = -200.
    EXPECT_EQ(TDSnapGeometry::keepInside(QRect(10, 600, 200, 100), Screen, 150), QRect(10, 550, 200, 100));
    // The top edge wins when the chain is taller than the screen.
    EXPECT_EQ(TDSnapGeometry::keepInside(QRect(10, 600, 200, 100), Screen, 900), QRect(10, 0, 200, 100));
    // A left edge at -20 is moved to 0, with nothing hanging below.
    EXPECT_EQ(TDSnapGeometry::keepInside(QRect(-20, 10, 200, 100), Screen, 0), QRect(0, 10, 200, 100));
}

TEST(SnapGeometry, ChainFrameFollowsChildrenAndSurvivesABrokenRing)
{
    // Palette 2's child is 0, so the child links form a loop, and chainFrame must still return.
    std::vector<Palette> palettes = {{QRect(0, 0, 100, 50), true, -1, 1},
                                     {QRect(0, 50, 100, 30), true, 0, 2},
                                     {QRect(0, 80, 120, 20), true, 1, 0}};
    // Starting from 1 gives the union of all three frames: widest at 120, and running from y 0 to
    // 80 + 20 = 100.
    EXPECT_EQ(TDSnapGeometry::chainFrame(palettes, 1), QRect(0, 0, 120, 100));
    // Starting from 2 gives the same height of 100.
    EXPECT_EQ(TDSnapGeometry::chainFrame(palettes, 2).height(), 100);
}

// A chain taller than its room rolls palettes up from its bottom, keeping
// those the person rolled up as they are and the one just opened open.
TEST(SnapGeometry, AChainThatDoesNotFitRollsUpFromTheBottom)
{
    // Each row gives the chain's heights from the top down, which palettes the person rolled up,
    // the room, the index to keep open or -1, and the expected rolled flags.
    struct Row {
        const char *name;
        std::vector<int> heights;
        std::vector<bool> byPerson;
        int room;
        int keepOpen;
        std::vector<bool> rolled;
    };
    // Three palettes of 100 need 300, so room of 250 rolls only the bottom one, and 600 against
    // 240 rolls the bottom two. With the middle one already rolled by the person, 220 is enough
    // and nothing else rolls. Keeping index 2 open moves the roll to index 1. With no room at all,
    // only the kept index 0 stays open, and an empty chain gives an empty result.
    const Row rows[] = {
        {"fits: nothing rolls", {100, 100, 100}, {false, false, false}, 300, -1, {false, false, false}},
        {"one too many: the last rolls",
         {100, 100, 100},
         {false, false, false},
         250,
         -1,
         {false, false, true}},
        {"far too tall: from the bottom up",
         {200, 200, 200},
         {false, false, false},
         240,
         -1,
         {false, true, true}},
        {"the person's roll counts", {100, 100, 100}, {false, true, false}, 220, -1, {false, true, false}},
        {"the one just opened stays open",
         {100, 100, 100},
         {false, false, false},
         250,
         2,
         {false, true, false}},
        {"no room at all: all but the kept one", {300, 300}, {false, false}, 100, 0, {false, true}},
        {"an empty chain", {}, {}, 10, -1, {}},
    };
    // SCOPED_TRACE adds each row's name to any failure raised inside the loop.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TDSnapGeometry::fitChain(row.heights, row.byPerson, row.room, row.keepOpen), row.rolled);
    }
}

TEST(SnapGeometry, RollingGoesInThreeStepsTheLastExact)
{
    // From 166 to 16, the difference of 150 goes in three even steps of 50. From 16 to 117, the
    // difference of 101 gives 49.67 and 83.33, which round to 50 and 83, and the last step lands
    // exactly on 117. Equal heights need a single step.
    EXPECT_EQ(TDSnapGeometry::rollSteps(166, 16), (std::vector<int>{116, 66, 16}));
    EXPECT_EQ(TDSnapGeometry::rollSteps(16, 117), (std::vector<int>{50, 83, 117}));
    EXPECT_EQ(TDSnapGeometry::rollSteps(40, 40), (std::vector<int>{40}));
    // resizedHeight adds the drag to the start height and clamps the result. 200 + 500 = 700 is
    // cut to the maximum of 600, 200 - 500 is raised to the minimum of 40, and 200 + 30 = 230
    // passes through unchanged.
    EXPECT_EQ(TDSnapGeometry::resizedHeight(200, 500, 40, 600), 600);
    EXPECT_EQ(TDSnapGeometry::resizedHeight(200, -500, 40, 600), 40);
    EXPECT_EQ(TDSnapGeometry::resizedHeight(200, 30, 40, 600), 230);
}

struct RestoreCase {
    const char *name;
    // links maps each child name to its parent name, as stored. parents holds the expected index
    // of each palette's parent, or -1 for none.
    QMap<QString, QString> links;
    std::vector<int> parents;
};

class RestoreTable : public ::testing::TestWithParam<RestoreCase> {};

// Four palettes, top down: a, b, c, d, each 100 wide and 50 high, spread out.
TEST_P(RestoreTable, LinksBecomeChainsLaidOutUnderTheirParents)
{
    const RestoreCase &c = GetParam();
    const QStringList names = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    const std::vector<QRect> frames = {QRect(10, 0, 100, 50), QRect(300, 100, 100, 50), QRect(500, 200, 100, 50),
                                       QRect(700, 300, 100, 50)};
    // restoreChains returns one parent index and one frame per palette, in the order of names.
    const auto restored = TDSnapGeometry::restoreChains(names, frames, c.links);
    EXPECT_EQ(restored.parents, c.parents);
    // A palette without a parent keeps its frame. A hung palette has its top-left corner on its
    // parent's bottom-left corner, wherever it stood before.
    for (size_t k = 0; k < size_t(names.size()); ++k) {
        const int parent = restored.parents[k];
        if (parent < 0) {
            EXPECT_EQ(restored.frames[k], frames[k]) << k;
        } else {
            const QRect &above = restored.frames[size_t(parent)];
            EXPECT_EQ(restored.frames[k].topLeft(), QPoint(above.x(), above.y() + above.height())) << k;
        }
    }
}

// Builds the links map from Latin-1 pairs. A repeated child name keeps only its last parent,
// because QMap::insert replaces the earlier value.
QMap<QString, QString> links(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    QMap<QString, QString> map;
    for (const auto &[child, parent] : pairs)
        map.insert(QString::fromLatin1(child), QString::fromLatin1(parent));
    return map;
}

// b and c both name a, and b stands higher, so only b is hung. An unknown parent leaves b free
// while c still hangs under b. In the loop b, c, d, the link from b is dropped, which leaves d
// under b and c under d. a, the topmost palette, is not hung under d.
INSTANTIATE_TEST_SUITE_P(
    Palettes, RestoreTable,
    ::testing::Values(
        RestoreCase{"oneChain", links({{"b", "a"}, {"c", "b"}, {"d", "c"}}), {-1, 0, 1, 2}},
        RestoreCase{"twoNameOneParentTheUpperWins", links({{"b", "a"}, {"c", "a"}}), {-1, 0, -1, -1}},
        RestoreCase{"unknownParentIgnored", links({{"b", "nowhere"}, {"c", "b"}}), {-1, -1, 1, -1}},
        RestoreCase{"selfLinkIgnored", links({{"c", "c"}}), {-1, -1, -1, -1}},
        RestoreCase{"ringIsCut", links({{"b", "c"}, {"c", "d"}, {"d", "b"}}), {-1, -1, 3, 1}},
        RestoreCase{"topmostHangsUnderNothing", links({{"a", "d"}}), {-1, -1, -1, -1}}),
    [](const ::testing::TestParamInfo<RestoreCase> &info) { return std::string(info.param.name); });

} // namespace
