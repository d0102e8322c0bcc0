/*
 * Checks the node edits of TDBezierGraphic against paths written as short text. Each EditCase is
 * parsed with pathOf, wrapped in a graphic placed in a ShapeScene, and edited through its lambda.
 * The result is printed back with textOf and compared as a string, so every case reads as a before
 * and an after drawing. Node numbers are the element indices of the path, and a close element is
 * not a node. The plain tests that follow wrap edits in an undo group and check three things: one
 * undo restores both the path and its cached copy, edits that change nothing register nothing, and
 * deleting every node takes the graphic out of its layer and selection.
 */
#include "ShapeTestDoubles.h"

#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

using namespace scrivane;
using namespace scrivane::test;

namespace {

// Paths written the short way: "M x y", "L x y", "C x1 y1 x2 y2 x y", "Z".
PathBase pathOf(const QString &text)
{
    PathBase path;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // value() is used rather than [] so that a command cut short at the end of the text reads past
    // the last word without indexing out of range.
    const auto number = [&words](int i) { return words.value(i).toFloat(); };
    // i advances by each command's full word count, so the loop ends once every word is consumed,
    // even when a command lacks some of its numbers.
    for (int i = 0; i < words.size();) {
        const QString op = words[i];
        if (op == QLatin1String("M")) {
            path.moveTo(Point(number(i + 1), number(i + 2)));
            i += 3;
        } else if (op == QLatin1String("L")) {
            path.lineTo(Point(number(i + 1), number(i + 2)));
            i += 3;
        } else if (op == QLatin1String("C")) {
            // The text gives control 1, control 2, end, but curveTo takes the end first: for C 10
            // 0 20 0 30 0 this calls curveTo((30, 0), (10, 0), (20, 0)).
            path.curveTo(Point(number(i + 5), number(i + 6)), Point(number(i + 1), number(i + 2)),
                         Point(number(i + 3), number(i + 4)));
            i += 7;
        } else {
            // Any word other than M, L or C closes the subpath, not only Z, and it takes up one
            // word.
            path.close();
            i += 1;
        }
    }
    return path;
}

QString textOf(const PathBase &path)
{
    QStringList words;
    // Five significant digits print 10.0 as 10 and round away float noise, so computed results
    // such as 3 or 4 compare exactly with the expected text.
    const auto add = [&words](Point p) {
        words << QString::number(double(p.x), 'g', 5) << QString::number(double(p.y), 'g', 5);
    };
    for (const PathBase::Element &e : path.elements()) {
        switch (e.type) {
        case PathElementType::MoveTo:
            words << QStringLiteral("M");
            add(e.points[0]);
            break;
        case PathElementType::LineTo:
            words << QStringLiteral("L");
            add(e.points[0]);
            break;
        case PathElementType::CurveTo:
            words << QStringLiteral("C");
            // A curve element stores control 1, control 2 and end in that order, the same order as
            // the text, so pathOf and textOf round-trip.
            for (const Point &p : e.points)
                add(p);
            break;
        case PathElementType::ClosePath:
            words << QStringLiteral("Z");
            break;
        }
    }
    return words.join(QLatin1Char(' '));
}

// Four nodes, 0 to 3, then the close element, which draws the last side from (0, 10) back to (0,
// 0).
const char *const square = "M 0 0 L 10 0 L 10 10 L 0 10 Z";
// An oval made a path: four curves, the last back to the start.
const char *const roundel = "M 10 0 C 15 0 20 5 20 10 C 20 15 15 20 10 20 C 5 20 0 15 0 10 C 0 5 5 0 10 0 Z";

// One row of the parameterized table. name becomes the test's name, before and after are path text
// for pathOf and textOf, and edit runs on the graphic in between.
struct EditCase {
    const char *name;
    const char *before;
    std::function<void(TDBezierGraphic &)> edit;
    const char *after;
};

// Lets gtest print a failing parameter by its name rather than its raw bytes.
void PrintTo(const EditCase &c, std::ostream *out)
{
    *out << c.name;
}

class PathEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(PathEdits, GiveThePath)
{
    const EditCase &c = GetParam();
    ShapeScene scene;
    // Adding through the scene puts the graphic in scene.layer; the final check confirms the edit
    // leaves it there.
    auto g = scene.add(TDBezierGraphic::graphicWithBezierPath(pathOf(QString::fromLatin1(c.before))));
    c.edit(*g);
    EXPECT_EQ(textOf(*g->bezierPath()), QString::fromLatin1(c.after));
    EXPECT_EQ(g->layer(), scene.layer);
}

using G = TDBezierGraphic;

// Worked numbers behind some rows. A line from 0 to 30 curves with controls at its thirds, 10 and
// 20. Splitting a line of length 10 at 0.3 puts the new node at 3. Halving (0,0) (0,8) (8,8) (8,0)
// takes midpoints (0,4) (4,8) (8,4), then (2,6) (6,6), then the new node (4,6). The nearest other
// end to node 1 at (10,0) is node 4 at (14,0), 4 away, not node 3 at (90,0). splitPath returns the
// new node's number.
INSTANTIATE_TEST_SUITE_P(
    TDBezierGraphic, PathEdits,
    ::testing::Values(
        EditCase{"curve_a_line_at_its_thirds", "M 0 0 L 30 0", [](G &g) { g.curveNodes({1}); },
                 "M 0 0 C 10 0 20 0 30 0"},
        EditCase{"curve_after_a_close_starts_from_the_last_node", "M 0 0 L 30 0 Z M 60 0 L 90 30",
                 [](G &g) { g.curveNodes({4}); }, "M 0 0 L 30 0 Z M 60 0 C 70 10 80 20 90 30"},
        EditCase{"flat_then_curve_puts_the_controls_at_the_thirds", "M 0 0 C 0 30 30 30 30 0",
                 [](G &g) {
                     // Flattening drops the controls (0, 30) and (30, 30), so the curve that
                     // follows sets fresh controls at the thirds of the line from (0, 0) to (30,
                     // 0).
                     g.flatNodes({1});
                     g.curveNodes({1});
                 },
                 "M 0 0 C 10 0 20 0 30 0"},
        EditCase{"split_doubles_the_node", "M 0 0 L 10 0 L 20 0", [](G &g) { g.splitNodes({1}); },
                 "M 0 0 L 10 0 L 10 0 L 20 0"},
        EditCase{"delete_the_start", "M 0 0 L 10 0 L 20 0", [](G &g) { g.deleteNodes({0}); }, "M 10 0 L 20 0"},
        EditCase{"delete_an_inner_node", "M 0 0 L 10 0 L 20 0", [](G &g) { g.deleteNodes({1}); },
                 "M 0 0 L 20 0"},
        EditCase{"delete_a_whole_subpath", "M 0 0 L 10 0 M 20 0 L 30 0", [](G &g) { g.deleteNodes({0, 1}); },
                 "M 20 0 L 30 0"},
        EditCase{"delete_leaves_no_lonely_move", "M 0 0 L 10 0 M 20 0 L 30 0", [](G &g) { g.deleteNodes({1}); },
                 "M 20 0 L 30 0"},
        EditCase{"delete_the_start_of_a_closed_path", square, [](G &g) { g.deleteNodes({0}); },
                 "M 10 0 L 10 10 L 0 10 Z"},
        // The curves on either side of a removed node become one, leaving
        // and entering as they did: their outer control points stay.
        EditCase{"delete_the_start_of_a_closed_curve", roundel, [](G &g) { g.deleteNodes({0}); },
                 "M 20 10 C 20 15 15 20 10 20 C 5 20 0 15 0 10 C 0 5 20 5 20 10 Z"},
        EditCase{"delete_the_node_that_closes_a_curve", roundel, [](G &g) { g.deleteNodes({4}); },
                 "M 20 10 C 20 15 15 20 10 20 C 5 20 0 15 0 10 C 0 5 20 5 20 10 Z"},
        EditCase{"delete_an_inner_node_of_a_closed_curve", roundel, [](G &g) { g.deleteNodes({2}); },
                 "M 10 0 C 15 0 20 5 20 10 C 20 15 0 15 0 10 C 0 5 5 0 10 0 Z"},
        EditCase{"delete_two_neighbours_of_a_closed_curve", roundel, [](G &g) { g.deleteNodes({1, 2}); },
                 "M 10 0 C 15 0 0 15 0 10 C 0 5 5 0 10 0 Z"},
        EditCase{"delete_an_inner_node_between_curves", "M 0 0 C 0 10 10 10 10 0 C 10 -10 20 -10 20 0",
                 [](G &g) { g.deleteNodes({1}); }, "M 0 0 C 0 10 20 -10 20 0"},
        EditCase{"delete_a_node_between_a_line_and_a_curve", "M 0 0 L 10 0 C 10 10 20 10 20 0",
                 [](G &g) { g.deleteNodes({1}); }, "M 0 0 C 0 0 20 10 20 0"},
        EditCase{"delete_the_end_of_an_open_curve", "M 0 0 C 0 10 10 10 10 0 C 10 -10 20 -10 20 0",
                 [](G &g) { g.deleteNodes({2}); }, "M 0 0 C 0 10 10 10 10 0"},
        EditCase{"delete_a_node_before_the_closing_line", square, [](G &g) { g.deleteNodes({3}); },
                 "M 0 0 L 10 0 L 10 10 Z"},
        EditCase{"delete_in_one_subpath_keeps_the_others", "M 0 0 L 10 0 L 20 0 M 40 0 L 50 0 L 50 10 Z",
                 [](G &g) { g.deleteNodes({4}); }, "M 0 0 L 10 0 L 20 0 M 40 0 L 50 10 Z"},
        EditCase{"connect_both_ends_of_one_subpath_closes_it", "M 0 0 L 10 0 L 10 10",
                 [](G &g) { g.connectNodes({0, 2}); }, "M 0 0 L 10 0 L 10 10 Z"},
        EditCase{"connect_an_end_to_a_later_start", "M 0 0 L 10 0 M 20 0 L 30 0",
                 [](G &g) { g.connectNodes({1, 2}); }, "M 0 0 L 10 0 L 20 0 L 30 0"},
        EditCase{"connect_an_end_to_an_earlier_start", "M 0 0 L 10 0 M 20 0 L 30 0",
                 [](G &g) { g.connectNodes({0, 3}); }, "M 20 0 L 30 0 L 0 0 L 10 0"},
        EditCase{"connect_two_ends_turns_the_second_round", "M 0 0 L 10 0 M 30 0 L 20 0",
                 [](G &g) { g.connectNodes({1, 3}); }, "M 0 0 L 10 0 L 20 0 L 30 0"},
        EditCase{"connect_two_starts_turns_the_second_round", "M 10 0 L 0 0 M 20 0 L 30 0",
                 [](G &g) { g.connectNodes({0, 2}); }, "M 30 0 L 20 0 L 10 0 L 0 0"},
        EditCase{"connect_picks_the_nearest_of_the_others", "M 0 0 L 10 0 M 50 0 L 90 0 M 14 0 L 14 9",
                 [](G &g) { g.connectNodes({1, 3, 4}); }, "M 0 0 L 10 0 L 14 0 L 14 9 M 50 0 L 90 0"},
        EditCase{"connect_refuses_an_inner_node", "M 0 0 L 10 0 L 20 0 M 30 0 L 40 0",
                 [](G &g) { g.connectNodes({1, 3}); }, "M 0 0 L 10 0 L 20 0 M 30 0 L 40 0"},
        EditCase{"connect_refuses_a_closed_subpath", "M 0 0 L 10 0 L 10 10 Z M 30 0 L 40 0",
                 [](G &g) { g.connectNodes({0, 5}); }, "M 0 0 L 10 0 L 10 10 Z M 30 0 L 40 0"},
        EditCase{"cut_an_open_path", "M 0 0 L 10 0 L 20 0", [](G &g) { g.cutNodes({1}); },
                 "M 0 0 L 10 0 M 10 0 L 20 0"},
        EditCase{"cut_a_closed_square_once", square, [](G &g) { g.cutNodes({1}); },
                 "M 10 0 L 10 10 L 0 10 L 0 0 L 10 0"},
        EditCase{"cut_a_closed_square_at_its_start", square, [](G &g) { g.cutNodes({0}); },
                 "M 0 0 L 10 0 L 10 10 L 0 10 L 0 0"},
        EditCase{"cut_a_closed_square_twice", square, [](G &g) { g.cutNodes({1, 3}); },
                 "M 10 0 L 10 10 L 0 10 M 0 10 L 0 0 L 10 0"},
        EditCase{"cut_a_square_that_returns_to_its_start", "M 0 0 L 10 0 L 10 10 L 0 0 Z",
                 [](G &g) { g.cutNodes({3}); }, "M 0 0 L 10 0 L 10 10 L 0 0"},
        // Each closed subpath opens at its own cut node, whatever the order
        // of the subpaths.
        EditCase{"cut_several_closed_subpaths", "M 0 0 L 10 0 L 10 10 Z M 20 0 L 30 0 L 30 10 Z M 40 0 L 50 0 Z",
                 [](G &g) { g.cutNodes({2, 5}); },
                 "M 10 10 L 0 0 L 10 0 L 10 10 M 30 0 L 30 10 L 20 0 L 30 0 M 40 0 L 50 0 Z"},
        EditCase{"split_a_line", "M 0 0 L 10 0", [](G &g) { EXPECT_EQ(g.splitPath(1, 0.3f), 1); },
                 "M 0 0 L 3 0 L 10 0"},
        EditCase{"split_a_closing_line", "M 0 0 L 10 0 Z", [](G &g) { EXPECT_EQ(g.splitPath(2, 0.5f), 2); },
                 "M 0 0 L 10 0 L 5 0 Z"},
        EditCase{"split_a_curve_in_half", "M 0 0 C 0 8 8 8 8 0", [](G &g) { EXPECT_EQ(g.splitPath(1, 0.5f), 1); },
                 "M 0 0 C 0 4 2 6 4 6 C 6 6 8 4 8 0"},
        EditCase{"split_refuses_a_move", "M 0 0 L 10 0",
                 [](G &g) { EXPECT_EQ(g.splitPath(0, 0.5f), TDNotFound); }, "M 0 0 L 10 0"},
        EditCase{"split_refuses_no_number", "M 0 0 L 10 0",
                 [](G &g) { EXPECT_EQ(g.splitPath(1, std::nanf("")), TDNotFound); }, "M 0 0 L 10 0"},
        EditCase{"numbers_that_name_no_node_change_nothing", "M 0 0 L 10 0",
                 [](G &g) {
                     // Indices past the end and negative ones are skipped, and a connect left with
                     // a single real node does nothing, so the path comes out as it went in.
                     g.curveNodes({7, -4});
                     g.deleteNodes({9});
                     g.cutNodes({-1});
                     g.connectNodes({1, 40});
                 },
                 "M 0 0 L 10 0"}),
    [](const ::testing::TestParamInfo<EditCase> &info) { return std::string(info.param.name); });

TEST(TDBezierGraphic, EachPathEditIsOneUndoStep)
{
    // One edit per path operation, each run on a fresh scene so the steps do not stack. On the
    // path below, nodes 0 to 3 are the move, two line ends and the curve's end, so
    // connectNodes({0, 3}) joins the two open ends and splitPath(3, 0.25f) cuts the curve.
    const std::vector<std::function<void(G &)>> edits = {
        [](G &g) { g.curveNodes({1, 2}); },   [](G &g) { g.flatNodes({3}); },
        [](G &g) { g.splitNodes({2}); },      [](G &g) { g.deleteNodes({1}); },
        [](G &g) { g.cutNodes({2}); },        [](G &g) { g.connectNodes({0, 3}); },
        [](G &g) { g.splitPath(3, 0.25f); },
    };
    const PathBase before = pathOf(QStringLiteral("M 0 0 L 10 0 L 10 10 C 5 15 0 15 0 10"));
    for (size_t k = 0; k < edits.size(); ++k) {
        SCOPED_TRACE(k);
        ShapeScene scene;
        auto g = scene.add(TDBezierGraphic::graphicWithBezierPath(before));
        TDUndoManager &undo = scene.document.undo();
        undo.beginUndoGrouping();
        edits[k](*g);
        undo.endUndoGrouping();
        const QString edited = textOf(*g->bezierPath());
        // Guards against an edit that changes nothing, which would let the undo and redo checks
        // pass trivially.
        EXPECT_NE(edited, textOf(before));
        undo.undo();
        EXPECT_EQ(textOf(*g->bezierPath()), textOf(before));
        // Undo must bring back the cached path as well, not only the stored one.
        EXPECT_EQ(textOf(*g->cachedBezierPath()), textOf(before));
        undo.redo();
        EXPECT_EQ(textOf(*g->bezierPath()), edited);
    }
}

TEST(TDBezierGraphic, AnEditThatChangesNothingLeavesNoUndoStep)
{
    ShapeScene scene;
    auto g = scene.add(TDBezierGraphic::graphicWithBezierPath(pathOf(QStringLiteral("M 0 0 C 0 8 8 8 8 0"))));
    TDUndoManager &undo = scene.document.undo();
    undo.beginUndoGrouping();
    // Each of these three calls leaves the path as it is, so the group must close with nothing
    // registered.
    g->curveNodes({1}); // already a curve
    g->flatNodes({0});  // a move
    g->cutNodes({1});   // the end of an open path
    undo.endUndoGrouping();
    EXPECT_FALSE(undo.canUndo());
}

TEST(TDBezierGraphic, DeletingEveryNodeTakesTheGraphicOutOfItsDocument)
{
    ShapeScene scene;
    std::weak_ptr<TDBezierGraphic> weak;
    {
        auto g = scene.add(TDBezierGraphic::graphicWithBezierPath(pathOf(QString::fromLatin1(square))));
        scene.canvas.selection = {g};
        // Only a weak reference leaves the scope, so the test itself holds no owner of the
        // graphic.
        weak = g;
    }
    TDUndoManager &undo = scene.document.undo();
    undo.beginUndoGrouping();
    // The layer and the selection hold the graphic; both let go of it
    // inside its own call.
    weak.lock()->deleteNodes({0, 1, 2, 3});
    undo.endUndoGrouping();
    EXPECT_TRUE(scene.layer->graphics().empty());
    EXPECT_TRUE(scene.canvas.selection.empty());
    // Undo puts a graphic back in the layer. The test checks its type and path rather than whether
    // it is the same object that was deleted.
    undo.undo();
    ASSERT_EQ(scene.layer->graphics().size(), 1u);
    const auto back = std::dynamic_pointer_cast<TDBezierGraphic>(scene.layer->graphics().front());
    ASSERT_TRUE(back);
    EXPECT_EQ(textOf(*back->bezierPath()), QString::fromLatin1(square));
}

} // namespace
