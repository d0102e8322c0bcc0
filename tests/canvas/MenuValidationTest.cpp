// Menu and toolbar items enabled by their tags, from the selection and the
// tool; the contextual menu of each tool.

#include "CanvasTestSupport.h"

#include "canvas/TDCanvasCommands.h"
#include "model/TDBezierGraphic.h"
#include "model/TDGroup.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

using namespace scrivane;
using namespace scrivane::canvastest;

namespace {

using Tag = TDCommandValidator::MenuTag;

// The selections the table below is checked against.
enum class Selected { Nothing, OneRectangle, TwoRectangles, OneGroup, PathWithNodes };

// One case of the table: the tag to validate, the tool chosen first, the selection then made, and
// whether validateMenuItem is expected to return true; the name only labels the trace.
struct ValidationRow {
    const char *name;
    Tag tag;
    Tool tool;
    Selected selected;
    bool enabled;
};

// Each row picks its tool and rebuilds its selection from nothing, so rows do not depend on one
// another. Two rows share a name, which is why the trace also prints the tag as a number. In the
// edit tool, the centre-alignment tags are expected enabled even with nothing selected. AlignLeft
// and distribution are expected disabled there even with two rectangles. Tags made from plain
// integers are expected enabled.
const ValidationRow validationRows[] = {
    {"selection tag without a selection", Tag::Selection, Tool::Select, Selected::Nothing, false},
    {"selection tag with one graphic", Tag::Selection, Tool::Select, Selected::OneRectangle, true},
    {"two-graphics tag with one graphic", Tag::TwoGraphics, Tool::Select, Selected::OneRectangle, false},
    {"two-graphics tag with two", Tag::TwoGraphics, Tool::Select, Selected::TwoRectangles, true},
    {"node tag in the select tool", Tag::SelectedNodes, Tool::Select, Selected::PathWithNodes, false},
    {"node tag without selected nodes", Tag::SelectedNodes, Tool::Edit, Selected::OneRectangle, false},
    {"node tag with selected nodes", Tag::SelectedNodes, Tool::Edit, Selected::PathWithNodes, true},
    {"group tag without a group", Tag::Group, Tool::Select, Selected::TwoRectangles, false},
    {"group tag with a group", Tag::Group, Tool::Select, Selected::OneGroup, true},
    {"platform tag", Tag::Effects, Tool::Select, Selected::Nothing, true},
    {"alignment with one graphic", Tag::AlignLeft, Tool::Select, Selected::OneRectangle, false},
    {"alignment with two", Tag::AlignBottom, Tool::Select, Selected::TwoRectangles, true},
    {"edge alignment in the edit tool", Tag::AlignLeft, Tool::Edit, Selected::TwoRectangles, false},
    {"node alignment in the edit tool", Tag::AlignHorizontalCentres, Tool::Edit, Selected::Nothing, true},
    {"node alignment in the edit tool", Tag::AlignVerticalCentres, Tool::Edit, Selected::OneRectangle, true},
    {"arrange without a selection", Tag::Arrange, Tool::Select, Selected::Nothing, false},
    {"arrange with a selection", Tag::FlipVertically, Tool::Select, Selected::OneRectangle, true},
    {"distribution with one graphic", Tag::DistributeHorizontally, Tool::Select, Selected::OneRectangle, false},
    {"distribution with two", Tag::DistributeVertically, Tool::Select, Selected::TwoRectangles, true},
    {"distribution in the edit tool", Tag::DistributeHorizontally, Tool::Edit, Selected::TwoRectangles, false},
    {"plain item", Tag::Always, Tool::Select, Selected::Nothing, true},
    {"tag that names nothing", Tag(4), Tool::Select, Selected::Nothing, true},
    {"negative tag", Tag(-2), Tool::Edit, Selected::Nothing, true},
};

// Fixture with four graphics to select from: two rectangles, a group and a two-point path.
class MenuValidationTest : public CanvasTest {
protected:
    // Clears both the graphic selection and every graphic's node set before selecting, so a row
    // that follows PathWithNodes starts with no selected nodes.
    void select(Selected selected)
    {
        view->clearSelection();
        view->selectionController().setGraphicNodes({});
        switch (selected) {
        case Selected::Nothing:
            break;
        case Selected::OneRectangle:
            view->selectGraphics({rectangles[0]});
            break;
        case Selected::TwoRectangles:
            view->selectGraphics({rectangles[0], rectangles[1]});
            break;
        case Selected::OneGroup:
            view->selectGraphics({group});
            break;
        case Selected::PathWithNodes:
            view->selectGraphics({path});
            // Node 1 is the end point (200, 300) of the line built in SetUp; setNodes takes the
            // node list together with the graphic it belongs to.
            view->selectionController().setNodes({1}, path.get());
            break;
        }
    }

    void SetUp() override
    {
        CanvasTest::SetUp();
        for (int i = 0; i < 2; ++i) {
            // i = 0 gives Rect(50, 50, 60, 60) and i = 1 gives Rect(150, 50, 60, 60), leaving a
            // 40-pixel gap between them.
            rectangles.push_back(filledRectangle(Rect(50 + 100 * i, 50, 60, 60), Color::black()));
            addQuietly(rectangles.back());
        }
        // The group's only child is a 40 by 40 rectangle at (300, 50), clear of both loose
        // rectangles.
        group = TDGroup::groupWithGraphics({filledRectangle(Rect(300, 50, 40, 40), Color::black())});
        addQuietly(group);
        PathBase line;
        line.moveTo(Point(50, 300));
        line.lineTo(Point(200, 300));
        path = TDBezierGraphic::graphicWithBezierPath(line);
        addQuietly(path);
    }

    std::vector<TDGraphicPtr> rectangles;
    TDGraphicPtr group;
    TDGraphicPtr path;
};

} // namespace

TEST_F(MenuValidationTest, MenuItemsByTagSelectionAndTool)
{
    for (const ValidationRow &row : validationRows) {
        // The tag is printed as a number, which tells apart rows with equal names and rows whose
        // tag is a cast integer.
        SCOPED_TRACE(std::string(row.name) + " (tag " + std::to_string(int(row.tag)) + ")");
        // The tool is chosen before the selection is made, so the row's selection is the last
        // thing set before validation.
        toolbar->toolStrip()->select(row.tool);
        select(row.selected);
        EXPECT_EQ(view->commands().validator().validateMenuItem(row.tag), row.enabled);
    }
}

// Raw integers cast to Tag, with no tool change. Tag 1 is disabled with nothing selected and
// enabled with one rectangle, so this one row is expected to depend on the selection.
TEST_F(MenuValidationTest, ToolbarItemsByTag)
{
    struct Row {
        int tag;
        Selected selected;
        bool enabled;
    };
    for (const Row row : {Row{0, Selected::Nothing, true}, Row{-1, Selected::Nothing, true},
                          Row{1, Selected::Nothing, false}, Row{1, Selected::OneRectangle, true},
                          Row{2, Selected::OneRectangle, false}, Row{12, Selected::TwoRectangles, true}}) {
        SCOPED_TRACE(row.tag);
        select(row.selected);
        EXPECT_EQ(view->commands().validator().validateToolbarItem(Tag(row.tag)), row.enabled);
    }
}

// Tagged actions follow the canvas, submenus included; untagged ones are
// left alone.  A toolbar item waits for its command, then follows its tag.
TEST_F(MenuValidationTest, TaggedActionsAndToolbarItemsFollowTheSelection)
{
    QMenu menu;
    QAction *needsTwo = menu.addAction(QStringLiteral("Group"));
    TDCommandValidator::setValidationTag(needsTwo, Tag::TwoGraphics);
    QMenu *sub = menu.addMenu(QStringLiteral("Arrange"));
    QAction *arrange = sub->addAction(QStringLiteral("Bring Forward"));
    TDCommandValidator::setValidationTag(arrange, Tag::Arrange);
    QAction *plain = menu.addAction(QStringLiteral("Paste"));
    plain->setEnabled(true);

    select(Selected::Nothing);
    // Only the top-level actions are passed in; the expectation on arrange shows that the
    // submenu's action is reached through its menu.
    view->commands().validator().validateMenuItems(menu.actions());
    EXPECT_FALSE(needsTwo->isEnabled());
    EXPECT_FALSE(arrange->isEnabled());
    EXPECT_TRUE(plain->isEnabled());
    // The untagged action keeps the enabled state set by hand and carries no tag at all.
    EXPECT_FALSE(TDCommandValidator::validationTag(plain).has_value());

    select(Selected::TwoRectangles);
    view->commands().validator().validateMenuItems(menu.actions());
    EXPECT_TRUE(needsTwo->isEnabled());
    EXPECT_TRUE(arrange->isEnabled());

    // The item is looked up by identifier after it is added; until a command is set it is expected
    // disabled even though two rectangles are still selected.
    toolbar->addAction(toolbar->itemForItemIdentifier(QStringLiteral("union")));
    QAction *unionItem = toolbar->itemWithIdentifier(QStringLiteral("union"));
    ASSERT_NE(unionItem, nullptr);
    EXPECT_FALSE(unionItem->isEnabled()) << "no command yet";
    int ran = 0;
    toolbar->setItemCommand(QStringLiteral("union"), [&ran] { ++ran; });
    // Two rectangles are still selected from the call above, so setting the command is enough to
    // enable the item.
    EXPECT_TRUE(unionItem->isEnabled());
    unionItem->trigger();
    EXPECT_EQ(ran, 1);
    // A click on empty canvas clears the selection, which disables it.
    click(at(Point(400, 400)));
    EXPECT_TRUE(view->selection().empty());
    EXPECT_FALSE(unionItem->isEnabled());
}

TEST_F(MenuValidationTest, ContextualMenuByToolAndNoneOverAKnob)
{
    QMenu edit;
    QMenu selectMany;
    view->setContextualMenus(&edit, &selectMany);
    // Builds a MouseDown event without sending it; at(p) gives widget coordinates, which are
    // mapped into window coordinates because locationInWindow is read in that space.
    const auto clickAt = [this](Point p) {
        TDEvent event;
        event.type = TDEvent::Type::MouseDown;
        const QPointF inWindow = view->mapTo(window.get(), at(p));
        event.locationInWindow = Point(float(inWindow.x()), float(inWindow.y()));
        return event;
    };
    select(Selected::OneRectangle);
    EXPECT_EQ(view->menuForEvent(clickAt(Point(400, 400))), &selectMany);
    // The bottom-right knob of (50, 50, 60, 60) lies 10 pixels outside.
    EXPECT_EQ(view->menuForEvent(clickAt(Point(120, 120))), nullptr);
    toolbar->toolStrip()->select(Tool::Edit);
    // In the edit tool, empty canvas gives the edit menu instead of the selection menu.
    EXPECT_EQ(view->menuForEvent(clickAt(Point(400, 400))), &edit);
    // Resets the menus so the view does not keep pointers to the two stack menus once the test
    // returns.
    view->setContextualMenus(nullptr, nullptr);
}
