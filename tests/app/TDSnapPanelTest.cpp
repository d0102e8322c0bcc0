// Palettes as the person handles them: dragged by the title strip into
// chains that move together, rolled up and down, resized with the grip,
// closed, and brought back where they were at the next launch.

#include "app/TDPaletteGroup.h"
#include "app/TDSnapPanel.h"
#include "app/TDSnapTitleBar.h"
#include "platform/UserDefaults.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace scrivane;

namespace {

// Each test starts with the stored defaults for alpha, beta and gamma wiped and all three marked
// visible. It also reads the primary screen's available area for the on-screen checks.
class SnapPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        forget();
        for (const char *name : {"alpha", "beta", "gamma"})
            UserDefaults::standard().setBool(QString::fromLatin1(name) + QStringLiteral(" visible"), true);
        area = QGuiApplication::primaryScreen()->availableGeometry();
    }
    // The palettes are destroyed first, while the group declared before them still exists. Only
    // after that are the stored keys wiped.
    void TearDown() override
    {
        palettes.clear();
        forget();
    }
    // Removes each name's visibility, roll and size keys, as well as its stored window frame.
    static void forget()
    {
        UserDefaults &d = UserDefaults::standard();
        for (const char *name : {"alpha", "beta", "gamma"}) {
            const QString n = QString::fromLatin1(name);
            for (const char *suffix : {" visible", " toggle", " size"})
                d.removeObject(n + QLatin1String(suffix));
            d.removeObject(QStringLiteral("NSWindow Frame ") + n);
        }
        // Stored empty, so that no registered links answer instead.
        d.setObject(QStringLiteral("inspector links"), QVariantMap());
    }
    // Each palette gets a label as content, at least 20 high, and is owned by the fixture. It is
    // placed at `at`, made 200 wide and `height` high, and shown. The returned pointer lives until
    // palettes is cleared.
    TDSnapPanel *make(const char *name, QPoint at, int height = 150)
    {
        auto *content = new QLabel(QString::fromLatin1(name));
        content->setMinimumHeight(20);
        palettes.push_back(std::make_unique<TDSnapPanel>(group, QString::fromLatin1(name), QString::fromLatin1(name), content));
        TDSnapPanel *palette = palettes.back().get();
        palette->resize(200, height);
        palette->move(at);
        palette->show();
        return palette;
    }
    // Drags the palette by its title strip so that its top-left corner
    // lands at `to`.
    static void drag(TDSnapPanel *palette, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The grab point lies 60 right and 8 down from the corner, inside the title strip. Moving
        // the pointer to the same offset from `to` puts the corner there.
        const QPoint grab = palette->pos() + QPoint(60, 8);
        palette->beginDrag(grab);
        palette->dragTo(to + QPoint(60, 8), modifiers);
        palette->endDrag();
    }
    static QVariantMap links() { return UserDefaults::standard().dictionary(QStringLiteral("inspector links")); }

    // The primary screen's available geometry, used as the bounds a chain must stay within.
    QRect area;
    // Outlives the palettes, declared after it.
    TDPaletteGroup group;
    std::vector<std::unique_ptr<TDSnapPanel>> palettes;
};

TEST_F(SnapPanelTest, DroppedUnderAnotherItHangsThereAndFollowsIt)
{
    TDSnapPanel *a = make("alpha", QPoint(100, 50));
    TDSnapPanel *b = make("beta", QPoint(450, 300), 100);
    // alpha spans y 50 to 200. beta, dropped 29 right and 9 below alpha's bottom, is inside both
    // tolerances, so it snaps to (100, 200).
    drag(b, QPoint(a->x() + 29, a->y() + a->height() + 9));
    ASSERT_EQ(a->childPalette(), b);
    EXPECT_EQ(b->parentPalette(), a);
    EXPECT_EQ(b->pos(), QPoint(100, 200));
    // The link is stored under the child's name, with the parent's name as its value.
    EXPECT_EQ(links().value(QStringLiteral("beta")).toString(), QStringLiteral("alpha"));

    drag(a, QPoint(160, 80));
    EXPECT_EQ(a->pos(), QPoint(160, 80));
    // Moving alpha by (60, 30) carries beta along, so beta's top stays at alpha's bottom: 80 + 150
    // = 230.
    EXPECT_EQ(b->pos(), QPoint(160, 230));

    // Dragged away, it leaves the chain, and the link goes.
    drag(b, QPoint(480, 300));
    EXPECT_EQ(a->childPalette(), nullptr);
    EXPECT_EQ(b->parentPalette(), nullptr);
    EXPECT_FALSE(links().contains(QStringLiteral("beta")));
}

TEST_F(SnapPanelTest, APaletteOfAnotherGroupIsNoPlaceToHang)
{
    TDSnapPanel *a = make("alpha", QPoint(100, 50));
    TDPaletteGroup other;
    // The stranger belongs to another group and has no content. It is destroyed at the end of the
    // test, before that group, which was declared first.
    TDSnapPanel stranger(other, QStringLiteral("gamma"), QStringLiteral("gamma"));
    stranger.resize(200, 100);
    stranger.move(QPoint(450, 300));
    stranger.show();
    drag(&stranger, QPoint(a->x() + 29, a->y() + a->height() + 9));
    EXPECT_EQ(a->childPalette(), nullptr);
    EXPECT_EQ(stranger.parentPalette(), nullptr);
    // Neither group lists the other group's palette.
    EXPECT_EQ(group.palettes(), std::vector<TDSnapPanel *>{a});
    EXPECT_EQ(other.named(QStringLiteral("gamma")), &stranger);
}

TEST_F(SnapPanelTest, TenUnitsAwayOrAltHeldDoesNotSnap)
{
    TDSnapPanel *a = make("alpha", QPoint(100, 50));
    TDSnapPanel *b = make("beta", QPoint(450, 300), 100);
    // beta's top lands 10 below alpha's bottom at 200, one past the tolerance, so beta stays free
    // where it was dropped.
    drag(b, QPoint(100, 210));
    EXPECT_EQ(b->parentPalette(), nullptr);
    EXPECT_EQ(b->pos(), QPoint(100, 210));

    const QPoint grab = b->pos() + QPoint(60, 8);
    b->beginDrag(grab);
    // With Alt held, a drop 3 below still does not snap. endDrag is not called, so the position
    // checked is the one taken during the drag.
    b->dragTo(QPoint(100, 203) + QPoint(60, 8), Qt::AltModifier);
    EXPECT_EQ(b->pos(), QPoint(100, 203));
    EXPECT_EQ(a->childPalette(), nullptr);
}

TEST_F(SnapPanelTest, RollingUpLeavesTheStripMovesTheChainAndSurvivesARelaunch)
{
    TDSnapPanel *a = make("alpha", QPoint(100, 50), 166);
    TDSnapPanel *b = make("beta", QPoint(450, 300), 100);
    // setChildPalette only links the two; snapChild then lays beta at alpha's bottom.
    a->setChildPalette(b);
    a->snapChild();
    // Clicking the disclosure button rolls alpha from 166 down to its 16-high strip, and beta
    // follows to sit on the strip. The roll is stored as alpha toggle false.
    a->titleBar()->disclosureButton()->click();
    EXPECT_EQ(a->height(), 16);
    EXPECT_TRUE(a->isRolledUp());
    EXPECT_EQ(b->y(), a->y() + 16);
    EXPECT_FALSE(UserDefaults::standard().boolean(QStringLiteral("alpha toggle")));

    // Both palettes are destroyed and alpha is made again. The new palette comes up rolled, with
    // its disclosure button unchecked.
    palettes.clear();
    TDSnapPanel *again = make("alpha", QPoint(100, 50), 16);
    EXPECT_TRUE(again->isRolledUp());
    EXPECT_FALSE(again->titleBar()->disclosureButton()->isChecked());
    // It gets its content after creation. Opening it shows that content and stores the toggle as
    // true.
    again->setContent(new QLabel(QStringLiteral("content")));
    again->toggleSize();
    EXPECT_FALSE(again->isRolledUp());
    EXPECT_TRUE(again->content()->isVisible());
    EXPECT_TRUE(UserDefaults::standard().boolean(QStringLiteral("alpha toggle")));
}

// Palettes never stand on each other, nor off the screen: a chain taller
// than the screen rolls palettes up from its bottom, and they roll down
// again when the chain has room.
TEST_F(SnapPanelTest, AChainTallerThanTheScreenRollsUpFromTheBottomAndComesBack)
{
    // Two fit with a third rolled up; three do not.
    const int tall = area.height() * 2 / 5;
    // tall is two fifths of the area, so three open palettes need six fifths and do not fit. Two
    // open palettes leave a fifth for the third as a strip. alpha starts at the area's top.
    TDSnapPanel *a = make("alpha", area.topLeft() + QPoint(100, 0), tall);
    TDSnapPanel *b = make("beta", QPoint(450, 300), tall);
    TDSnapPanel *c = make("gamma", QPoint(650, 300), tall);
    a->setChildPalette(b);
    b->setChildPalette(c);
    a->snapChild();
    // Checks that every palette's bottom stays within the area and that no two frames overlap.
    const auto expectApartAndOnScreen = [&] {
        const std::vector<TDSnapPanel *> all = {a, b, c};
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_LE(all[i]->geometry().bottom(), area.bottom()) << all[i]->name().toStdString();
            for (size_t j = i + 1; j < all.size(); ++j)
                EXPECT_FALSE(all[i]->geometry().intersects(all[j]->geometry()))
                    << all[i]->name().toStdString() << " " << all[j]->name().toStdString();
        }
    };

    // jogAll lays out the chain. gamma, at the bottom, is rolled to fit rather than by the person,
    // and the links stay.
    group.jogAll();
    expectApartAndOnScreen();
    EXPECT_FALSE(a->isRolledUp());
    EXPECT_FALSE(b->isRolledUp());
    EXPECT_TRUE(c->isRolledToFit());
    EXPECT_EQ(a->childPalette(), b);
    EXPECT_EQ(b->childPalette(), c);
    // Only the person's rolling is remembered.
    EXPECT_TRUE(UserDefaults::standard().object(QStringLiteral("gamma toggle")).isNull());

    // The person opens the last one: it stays open, another makes room.
    c->toggleSize();
    // The person opened gamma, so it is kept open and beta, above it, rolls instead. alpha, at the
    // top, stays open.
    expectApartAndOnScreen();
    EXPECT_FALSE(a->isRolledUp());
    EXPECT_FALSE(c->isRolledUp());
    EXPECT_TRUE(b->isRolledToFit());

    // The person rolls the first one up: the room it leaves brings the
    // rolled one back.
    a->toggleSize();
    // With alpha rolled up by the person, the height it frees lets beta open again at full height.
    expectApartAndOnScreen();
    EXPECT_TRUE(a->isRolledUp());
    EXPECT_FALSE(b->isRolledUp());
    EXPECT_FALSE(c->isRolledUp());
    EXPECT_EQ(b->height(), tall);
}

TEST_F(SnapPanelTest, TheGripKeepsTheHeightWithinLimitsAndStoresIt)
{
    // alpha sits at y 50, 200 high, with beta linked below it.
    TDSnapPanel *a = make("alpha", QPoint(100, 50), 200);
    TDSnapPanel *b = make("beta", QPoint(450, 300), 100);
    a->setChildPalette(b);
    a->setResizable(true);
    // The resize measures from the pointer's y at its start. Moving from 500 to 540 adds 40, so
    // alpha grows to 240 with its top fixed and beta moves to 50 + 240 = 290.
    a->beginResize(500);
    a->resizeTo(540);
    EXPECT_EQ(a->height(), 240);
    EXPECT_EQ(a->y(), 50);
    EXPECT_EQ(b->y(), 290);
    // A huge drag in either direction is clamped: down to the palette's minimum, and up to the
    // area's height or the minimum, whichever is larger.
    a->resizeTo(-5000);
    EXPECT_EQ(a->height(), a->minimumPaletteHeight());
    a->resizeTo(50000);
    EXPECT_LE(a->height(), std::max(area.height(), a->minimumPaletteHeight()));
    // Ending the resize stores the final height as a real value under alpha size.
    a->endResize();
    EXPECT_EQ(UserDefaults::standard().real(QStringLiteral("alpha size")), double(a->height()));
}

TEST_F(SnapPanelTest, ClosingLeavesTheChainAndIsRemembered)
{
    TDSnapPanel *a = make("alpha", QPoint(100, 50));
    TDSnapPanel *b = make("beta", QPoint(450, 300), 100);
    TDSnapPanel *c = make("gamma", QPoint(650, 300), 100);
    a->setChildPalette(b);
    b->setChildPalette(c);
    // Closing beta, the middle of alpha, beta and gamma, hides it and breaks both of its links.
    // gamma is not hung under alpha, and no link stays stored.
    b->closePalette();
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(a->childPalette(), nullptr);
    EXPECT_EQ(c->parentPalette(), nullptr);
    EXPECT_FALSE(UserDefaults::standard().boolean(QStringLiteral("beta visible")));
    EXPECT_TRUE(links().isEmpty());
}

TEST_F(SnapPanelTest, ChainsComeBackAtLaunchFromTheLinks)
{
    // Both beta and gamma name alpha as their parent.
    QVariantMap stored;
    stored.insert(QStringLiteral("beta"), QStringLiteral("alpha"));
    stored.insert(QStringLiteral("gamma"), QStringLiteral("alpha"));
    UserDefaults::standard().setObject(QStringLiteral("inspector links"), stored);
    TDSnapPanel *a = make("alpha", QPoint(100, 40));
    TDSnapPanel *b = make("beta", QPoint(400, 300), 100);
    TDSnapPanel *c = make("gamma", QPoint(600, 400), 100);
    // The palettes are hidden before finishLoading, which shows all three again.
    for (TDSnapPanel *p : {a, b, c})
        p->hide();
    group.finishLoading();
    EXPECT_TRUE(a->isVisible() && b->isVisible() && c->isVisible());
    // Two name the same parent: only the upper one is placed under it.
    EXPECT_EQ(a->childPalette(), b);
    // beta, the higher of the two at y 300, hangs at alpha's bottom: 40 + 150 = 190. gamma is left
    // free.
    EXPECT_EQ(b->pos(), QPoint(100, 190));
    EXPECT_EQ(c->parentPalette(), nullptr);
}

TEST_F(SnapPanelTest, RingsInTheStoredLinksAreNotRestored)
{
    // beta and gamma name each other, and alpha names itself.
    QVariantMap stored;
    stored.insert(QStringLiteral("beta"), QStringLiteral("gamma"));
    stored.insert(QStringLiteral("gamma"), QStringLiteral("beta"));
    stored.insert(QStringLiteral("alpha"), QStringLiteral("alpha"));
    UserDefaults::standard().setObject(QStringLiteral("inspector links"), stored);
    TDSnapPanel *a = make("alpha", QPoint(100, 40));
    TDSnapPanel *b = make("beta", QPoint(400, 200), 100);
    TDSnapPanel *c = make("gamma", QPoint(600, 400), 100);
    group.finishLoading();
    for (TDSnapPanel *p : {a, b, c}) {
        // Counts ancestors, stopping at 5 so that a restored loop cannot spin forever. With three
        // palettes, a count below 3 means there is no loop.
        int depth = 0;
        for (TDSnapPanel *up = p->parentPalette(); up && depth < 5; up = up->parentPalette())
            ++depth;
        EXPECT_LT(depth, 3) << p->name().toStdString();
    }
    EXPECT_EQ(a->parentPalette(), nullptr);
}

TEST_F(SnapPanelTest, ARingCannotBeMadeByHand)
{
    TDSnapPanel *a = make("alpha", QPoint(100, 40));
    TDSnapPanel *b = make("beta", QPoint(400, 200), 100);
    a->setChildPalette(b);
    // Linking alpha under beta after beta under alpha would close a loop, so the second call is
    // refused.
    b->setChildPalette(a);
    EXPECT_EQ(b->childPalette(), nullptr);
    EXPECT_EQ(a->parentPalette(), nullptr);
}

} // namespace
