// The commands reach the canvas only through TDCommandTarget: run against a
// plain target over a document, without any widget, they change the
// document and hand the target the selection they leave.

#include "CanvasTestSupport.h"

#include "canvas/TDCanvasCommands.h"
#include "canvas/TDCommandTarget.h"
#include "document/TDGraphicsPasteboard.h"
#include "model/TDGroup.h"
#include "platform/Pasteboard.h"

#include <algorithm>
#include <optional>

using namespace scrivane;
using namespace scrivane::canvastest;

namespace {

// A target that keeps its selection in a list and shows a fixed area.
class PlainTarget final : public TDCommandTarget {
public:
    explicit PlainTarget(TDDocument &document) : m_document(document) {}

    // The target holds only a reference to the document it was built over, so the document must
    // outlive it.
    TDDocument *tdDocument() const override { return &m_document; }
    Tool tool() const override { return Tool::Select; }
    TDEditState editState() const override { return TDEditState::None; }

    const TDGraphicArray &selection() const override { return selected; }
    // Copies the selection and sorts it by each graphic's index in its own layer; stable_sort
    // keeps selection order among equal indices. With {b, a} selected in one layer this yields {a,
    // b}.
    TDGraphicArray orderedSelection() const override
    {
        TDGraphicArray ordered = selected;
        std::stable_sort(ordered.begin(), ordered.end(), [](const TDGraphicPtr &a, const TDGraphicPtr &b) {
            return a->layer()->indexOfGraphic(a.get()) < b->layer()->indexOfGraphic(b.get());
        });
        return ordered;
    }
    // Matches by pointer identity, not by equal contents.
    bool isSelected(const TDGraphic *graphic) const override
    {
        return std::any_of(selected.begin(), selected.end(),
                           [graphic](const TDGraphicPtr &g) { return g.get() == graphic; });
    }
    // No nodes and empty selected bounds: this target only reports whole graphics.
    QList<int> selectedNodes(const TDGraphic *) const override { return {}; }
    Rect selectedBounds() const override { return Rect(); }
    // Appends without looking for an earlier entry, while selectGraphics replaces the whole list.
    void selectGraphic(const TDGraphicPtr &graphic) override { selected.push_back(graphic); }
    void selectGraphics(const TDGraphicArray &graphics) override { selected = graphics; }
    void addToSelection(const TDGraphicArray &graphics) override
    {
        selected.insert(selected.end(), graphics.begin(), graphics.end());
    }
    void clearSelection() override { selected.clear(); }
    void setSelectedNodes(const TDSelection::NodeMap &) override {}
    // No hit testing: every point misses.
    TDGraphicPtr graphicUnderPoint(Point, bool) const override { return nullptr; }

    // Drawing and status requests are accepted and ignored.
    void invalidateSelection() override {}
    void invalidateGraphics(const TDGraphicArray &) override {}
    void setNeedsDisplayInRect(const Rect &) override {}
    void drawingResized() override {}

    void updateStatusText() override {}
    bool refuseNewGraphics() override { return false; }

    // A fixed 600 by 500 area at the origin. Its centre, (300, 250), is where the paste test
    // expects graphics when the pointer cannot be used.
    Rect visibleRect() const override { return Rect(0, 0, 600, 500); }
    // Returns whatever the test stored in pointer, including std::nullopt for an unknown pointer.
    std::optional<Point> pointerLocation() const override { return pointer; }
    void showRect(const Rect &) override {}

    TDTextView *textEditor() const override { return nullptr; }
    void stopTextEditing() override {}
    void editText(TDGraphic &) override {}

    // Public, so tests set the selection and pointer directly and read back what the commands
    // leave.
    TDGraphicArray selected;
    std::optional<Point> pointer;

private:
    TDDocument &m_document;
};

class CommandTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document.setServices(&panels);
        panels.inspector = &inspector;
    }
    // Adds a filled rectangle to the current layer, then empties the undo stack, so the setup is
    // not an undoable step.
    TDGraphicPtr add(const Rect &rect)
    {
        const auto graphic = filledRectangle(rect, Color::calibratedRGB(0.1f, 0.5f, 0.3f));
        graphic->setDocument(&document);
        document.currentLayer()->addGraphic(graphic);
        document.undoManager()->removeAllActions();
        return graphic;
    }
    const TDGraphicArray &layerGraphics() const { return document.currentLayer()->graphics(); }

    // Declaration order is construction order: target takes the document by reference and commands
    // take the target, so each must be declared after what it refers to.
    TestInspector inspector;
    TDApplicationServices panels;
    TDDocument document;
    PlainTarget target{document};
    TDCanvasCommands commands{target};
};

// Selecting b before a checks that the group orders its members by stacking, not by selection. It
// also checks that the target's selection is replaced by the group alone.
TEST_F(CommandTargetTest, GroupingHandsTheTargetTheNewGroup)
{
    const TDGraphicPtr a = add(Rect(0, 0, 10, 10)), b = add(Rect(20, 0, 10, 10));
    target.selected = {b, a};
    commands.arrange().group();
    ASSERT_EQ(layerGraphics().size(), 1u);
    const auto group = std::dynamic_pointer_cast<TDGroup>(layerGraphics().front());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->graphics(), (TDGraphicArray{a, b})) << "members keep their stacking order";
    EXPECT_EQ(target.selected, TDGraphicArray{group});
}

// Each row pastes a copy of one original centred at (420, 410). A pointer at (100, 120) lies
// inside the 600 by 500 view, so the paste is centred there. At (900, 120) the pointer lies past
// the view's right edge, and with no pointer the paste falls back to the view's centre (300, 250).
// The tolerance is one point.
TEST_F(CommandTargetTest, APasteLandsOnThePointerOnlyWhileItIsInTheVisibleArea)
{
    const struct {
        const char *name;
        std::optional<Point> pointer;
        Point centre;
    } rows[] = {
        {"pointer in view", Point(100, 120), Point(100, 120)},
        {"pointer beyond the view", Point(900, 120), Point(300, 250)},
        {"no pointer known", std::nullopt, Point(300, 250)},
    };
    const TDGraphicPtr original = add(Rect(400, 400, 40, 20));
    for (const auto &row : rows) {
        // A fresh, uniquely named pasteboard per row keeps rows from seeing each other's data.
        const std::shared_ptr<Pasteboard> pasteboard = Pasteboard::withUniqueName();
        ASSERT_TRUE(TDGraphicsPasteboard::copy({original}, *pasteboard)) << row.name;
        target.pointer = row.pointer;
        commands.clipboard().paste(*pasteboard, nullptr, false, false);
        // Each paste leaves only the pasted graphic selected, although earlier rows' pastes stay
        // in the layer.
        ASSERT_EQ(target.selected.size(), 1u) << row.name;
        const TDGraphicPtr pasted = target.selected.front();
        // The paste lands on top of the layer's stacking order.
        EXPECT_EQ(pasted, layerGraphics().back()) << row.name;
        EXPECT_NEAR(pasted->bounds().midX(), row.centre.x, 1.0) << row.name;
        EXPECT_NEAR(pasted->bounds().midY(), row.centre.y, 1.0) << row.name;
    }
}

} // namespace
