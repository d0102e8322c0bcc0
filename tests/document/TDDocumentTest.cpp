// The document core: layers, lists of graphics, grid and page settings,
// the change count and its gate, the info dictionary, the status line.

#include "DocumentTestSupport.h"

#include "document/TDDocument.h"
#include "document/TDPageSetup.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

using namespace scrivane;
using namespace scrivane::doctest;

namespace {

// Turns off grouping by event, so tests decide the undo steps themselves.
struct Fixture : ::testing::Test {
    Fixture()
    {
        document.undoManager()->setGroupsByEvent(false);
        // Attaches the test canvas so the document reads selection and isolation from it.
        document.setGraphicView(&canvas);
    }
    // Detaches the canvas while the document can still be told. The canvas member is destroyed
    // before the document, so the document would otherwise point at a dead view.
    ~Fixture() override { document.setGraphicView(nullptr); }

    // Adds through the document, which puts the shape in the current layer, as the removal test
    // below shows. Red is the default colour.
    std::shared_ptr<TestShape> add(const Rect &rect, const Color &color = Color::calibratedRGB(1, 0, 0))
    {
        auto shape = TestShape::make(rect, color);
        document.addGraphic(shape);
        return shape;
    }

    TDDocument document;
    // Declared after document, so it is built with a pointer to a fully built document.
    TestCanvas canvas{&document};
};

} // namespace

TEST(TDDocumentCore, NewDocumentHasOneCurrentLayerAndCountsNames)
{
    TDDocument document;
    ASSERT_EQ(document.layers().size(), 1u);
    EXPECT_EQ(document.layers()[0]->name(), "Layer 1");
    EXPECT_EQ(document.currentLayer(), document.layers()[0].get());
    // At the top level the document's graphics are its layers, hence one.
    EXPECT_EQ(document.graphics().size(), 1u);
    EXPECT_EQ(document.graphicNumber(), 1);
    // Each call hands out the next number, starting from 1.
    EXPECT_EQ(document.graphicNumber(), 2);
    EXPECT_FALSE(document.isDocumentEdited());
    EXPECT_EQ(document.layerNamed("Layer 1"), document.layers()[0]);
    // An unknown layer name gives nullptr.
    EXPECT_EQ(document.layerNamed("Layer 2"), nullptr);
}

TEST(TDDocumentCore, SettersClampWhatWouldBreakTheCanvas)
{
    TDDocument document;
    struct Case {
        float spacing;
        float expected;
    };
    // Values below 1, negative values and NaN all become 1, while 12 is kept as set.
    for (const Case c : {Case{0.5f, 1}, Case{-3, 1}, Case{std::nanf(""), 1}, Case{12, 12}}) {
        TDPageSetup(document).setGridSpacing(c.spacing);
        EXPECT_EQ(document.grid().gridSpacing(), c.expected) << c.spacing;
    }
    // Zero and negative page counts are raised to 1 in both directions.
    for (int pages : {0, -3}) {
        TDPageSetup(document).setPagesWide(pages);
        TDPageSetup(document).setPagesHigh(pages);
        EXPECT_EQ(document.page().pagesWide(), 1);
        EXPECT_EQ(document.page().pagesHigh(), 1);
    }
    // The canvas divides the grid spacing by the sub-grids.
    TDPageSetup(document).setNumberOfSubGrids(0);
    // A count of 0 would make that division fail, so it is raised to 1.
    EXPECT_EQ(document.grid().numberOfSubGrids(), 1);
    TDPageSetup(document).setWidth(-5);
    // A negative custom width is raised to at least 1.
    EXPECT_GE(document.page().customSize().width, 1);
}

TEST(TDDocumentCore, PaperBoundsInPagesOrCustom)
{
    TDDocument document;
    TDPrintInfo info;
    info.setPaperSize(Size(612, 792));
    info.setMargins(18, 18, 36, 36);
    TDPageSetup(document).setPrintInfo(info);
    // The page is the paper less its margins: 612 − 18 − 18 = 576 wide and 792 − 36 − 36 = 720
    // high.
    EXPECT_EQ(document.page().pageBounds(), Rect(0, 0, 576, 720));
    TDPageSetup(document).setPagesWide(2);
    TDPageSetup(document).setPagesHigh(3);
    // The paper spans the pages: 2 × 576 = 1152 wide and 3 × 720 = 2160 high.
    EXPECT_EQ(document.paperBounds(), Rect(0, 0, 1152, 2160));
    TDPageSetup(document).setSizeInPages(false);
    TDPageSetup(document).setWidth(300);
    TDPageSetup(document).setHeight(200);
    // With custom sizing the page counts no longer matter; width and height are used as set.
    EXPECT_EQ(document.paperBounds(), Rect(0, 0, 300, 200));
}

TEST_F(Fixture, EditableGraphicsLeaveOutLockedHiddenAndTheCurrentChain)
{
    auto a = add(Rect(0, 0, 10, 10));
    auto locked = add(Rect(0, 0, 10, 10));
    locked->setLockedQuiet(true);
    auto group = TDGroup::groupWithGraphics({TestShape::make(Rect(5, 5, 5, 5), Color::black())});
    document.addGraphic(group);

    auto second = TDLayer::layerWithName("Layer 2", &document);
    auto hidden = TDLayer::layerWithName("Layer 3", &document);
    hidden->setVisibleQuiet(false);
    document.setLayers({document.layers()[0], second, hidden});
    auto b = TestShape::make(Rect(0, 0, 1, 1), Color::black());
    second->addGraphic(b);
    hidden->addGraphic(TestShape::make(Rect(0, 0, 1, 1), Color::black()));

    // The locked shape and the hidden layer's shape are left out. The group counts as one graphic,
    // not through its child.
    EXPECT_EQ(document.editableGraphics(), (TDGraphicArray{a, group, b}));
    // a, locked, group and b are visible; only the hidden layer's shape is not.
    EXPECT_EQ(document.visibleGraphics().size(), 4u);

    // A locked or hidden current layer gives nothing of its own.
    for (const bool locked : {true, false}) {
        document.layers()[0]->setLockedQuiet(locked);
        document.layers()[0]->setVisibleQuiet(locked);
        EXPECT_FALSE(document.currentLayerIsEditable());
        EXPECT_EQ(document.editableGraphics(), (TDGraphicArray{b}));
    }
    // The last pass left the layer unlocked, so making it visible restores it fully.
    document.layers()[0]->setVisibleQuiet(true);
    EXPECT_TRUE(document.currentLayerIsEditable());

    // In isolation only the isolated group's children count, and the group
    // itself never does.
    document.setCurrentLayer(group.get());
    // Making the group current tells the canvas to isolate it.
    EXPECT_TRUE(canvas.isolated);
    EXPECT_EQ(document.editableGraphics(), group->graphics());
    EXPECT_EQ(document.visibleGraphics(), group->graphics());
    // The graphics outside the group are still reported here, the same four as visibleGraphics
    // reported before.
    EXPECT_EQ(document.semiVisibleGraphics().size(), 4u);
    // Isolation is switched off on the canvas only; the group is still the current layer.
    canvas.isolated = false;
    const TDGraphicArray editable = document.editableGraphics();
    // Because the group is still current, it stays out of the editable list even without
    // isolation.
    EXPECT_EQ(std::count(editable.begin(), editable.end(), group), 0);
}

TEST_F(Fixture, SortedSelectionFollowsTheStackingOrder)
{
    auto bottom = add(Rect(0, 0, 10, 10));
    auto middle = add(Rect(0, 0, 10, 10));
    auto top = add(Rect(0, 0, 10, 10));
    auto upper = TDLayer::layerWithName("Layer 2", &document);
    document.setLayers({document.layers()[0], upper});
    auto above = TestShape::make(Rect(0, 0, 1, 1), Color::black());
    upper->addGraphic(above);
    auto stray = TestShape::make(Rect(0, 0, 1, 1), Color::black());

    // The selection is in no order and includes stray, which is in no layer.
    canvas.selection = {above, top, stray, bottom, middle};
    // Graphics in the document come out bottom to top across layers, and the stray one goes last.
    EXPECT_EQ(document.sortedSelectedGraphics(), (TDGraphicArray{bottom, middle, top, above, stray}));
}

TEST_F(Fixture, RemovingAndReplacingDeselectFirst)
{
    auto a = add(Rect(0, 0, 10, 10));
    auto b = add(Rect(0, 0, 10, 10));
    canvas.selection = {a, b};
    // Only the removed graphic leaves the selection.
    document.removeGraphic(a.get());
    EXPECT_EQ(canvas.selection, TDGraphicArray{b});
    EXPECT_EQ(document.currentLayer()->graphics(), TDGraphicArray{b});
    auto c = TestShape::make(Rect(1, 1, 2, 2), Color::black());
    // Replacing deselects b, and the replacement c is not selected in its place.
    document.replaceGraphic(b.get(), c);
    EXPECT_TRUE(canvas.selection.empty());
    EXPECT_EQ(document.currentLayer()->graphics(), TDGraphicArray{c});
}

TEST_F(Fixture, OnlyDocumentChangingRegistrationsMarkTheDocumentEdited)
{
    // A selection change is registered as a non-change.
    document.undoManager()->prepareWithNonChangeInvocationTarget(ObjectId(99), "selectGraphic", [] {});
    // A registration marked as a non-change leaves the document unedited.
    EXPECT_FALSE(document.isDocumentEdited());

    document.undoManager()->beginUndoGrouping();
    add(Rect(0, 0, 10, 10));
    document.undoManager()->endUndoGrouping();
    EXPECT_TRUE(document.isDocumentEdited());
    // Undo returns the document to unedited, and redo marks it edited again.
    document.undoManager()->undo();
    EXPECT_FALSE(document.isDocumentEdited());
    document.undoManager()->redo();
    EXPECT_TRUE(document.isDocumentEdited());

    // Clearing the stack clears the flag: later non-changes do not count.
    document.updateChangeCount(TDDocumentBase::ChangeKind::Cleared);
    // After the Cleared change, the stack is emptied as well, so no recorded change is left to
    // mark the document.
    document.undoManager()->removeAllActions();
    document.undoManager()->prepareWithNonChangeInvocationTarget(ObjectId(99), "selectGraphic", [] {});
    EXPECT_FALSE(document.isDocumentEdited());
}

TEST_F(Fixture, InfoValuesUndo)
{
    // Setting a value is an undoable change, as the checks below show.
    document.setInfoValue("title", QString("Harbour"));
    EXPECT_EQ(document.infoDictionary().value("title").toString(), "Harbour");
    EXPECT_TRUE(document.isDocumentEdited());
    document.undoManager()->undo();
    // Undo brings back the empty title. colorizationMethod defaults to 0, and keyColor holds data
    // by default.
    EXPECT_EQ(document.infoDictionary().value("title").toString(), "");
    EXPECT_EQ(document.infoDictionary().value("colorizationMethod").toInteger(), 0);
    EXPECT_FALSE(document.infoDictionary().value("keyColor").toData().isEmpty());
}

TEST(TDDocumentCore, StatusTextMarksKeysAndBold)
{
    const QString blue = "<span style=\"color:#0000ff\">";
    // *S becomes Shift and *Z becomes the given replacement. Each key is shown blue with a colon,
    // and the <b> tags pass through.
    const QString html = TDDocumentMessages::statusRichText("*S drag to <b>constrain</b> *Z stroke", "Z");
    EXPECT_EQ(html, blue + "Shift:</span> drag to <b>constrain</b> " + blue + "Z:</span> stroke");
    // Keys held together read as one chord, in Linux words.
    EXPECT_EQ(TDDocumentMessages::statusRichText("*A*M add node", ""), blue + "Alt+Ctrl:</span> add node");
    // *C, *E, *D and *R become Meta, Esc, Backspace and Return. The double spaces are kept.
    EXPECT_EQ(TDDocumentMessages::statusRichText("*C rotate  *E end  *D delete  *R finish", ""),
              blue + "Meta:</span> rotate  " + blue + "Esc:</span> end  " + blue +
                  "Backspace:</span> delete  " + blue + "Return:</span> finish");
    // A replacement that holds a code is not expanded again.
    EXPECT_EQ(TDDocumentMessages::statusRichText("*Z", "*Z"), blue + "*Z:</span>");
    // A bare < in plain text is escaped.
    EXPECT_EQ(TDDocumentMessages::statusRichText("a < b", ""), QString("a &lt; b"));
    // Escaped text (a graphic's name) is shown as it stands.
    EXPECT_EQ(TDDocumentMessages::statusRichText("<b>\\*S \\<b>x\\</b> selected.</b> *S", ""),
              "<b>*S &lt;b&gt;x&lt;/b&gt; selected.</b> " + blue + "Shift:</span>");

    TDDocument document;
    QString shown;
    // With no sink set, the text is dropped.
    document.setStatusText("ignored without a sink");
    document.messages().setStatusSink([&shown](const QString &text) { shown = text; });
    // Empty text reaches the sink as empty, with no markup added.
    document.setStatusText(QString());
    EXPECT_TRUE(shown.isEmpty());
    document.setStatusText("*E cancels");
    EXPECT_EQ(shown, blue + "Esc:</span> cancels");
}

TEST(TDDocumentCore, RemovingTheCurrentLayerNeverLeavesItDangling)
{
    TDDocument document;
    auto first = document.layers()[0];
    auto second = TDLayer::layerWithName("Layer 2", &document);
    document.setLayers({first, second});
    // The second layer is current before it is removed.
    document.setCurrentLayerIndex(1);
    EXPECT_TRUE(document.removeFromGraphics(second.get()));
    // When the current layer is removed, the remaining first layer becomes current.
    EXPECT_EQ(document.currentLayer(), first.get());
    EXPECT_TRUE(document.removeFromGraphics(first.get()));
    // Removing the last layer still leaves one layer, which becomes current.
    ASSERT_EQ(document.layers().size(), 1u);
    EXPECT_EQ(document.currentLayer(), document.layers()[0].get());
    document.setCurrentLayerIndex(7);
    // An out-of-range index leaves the current layer where it was.
    EXPECT_EQ(document.currentLayer(), document.layers()[0].get());
}

// Undo steps and the pasteboard may keep graphics after their document is
// gone: whatever is still held, at any depth, refers to no document, and
// what nothing else holds goes with the document.
TEST(TDDocumentCore, GraphicsKeptAfterTheDocumentReferToNone)
{
    // The drawing: a shape, and a group of a shape and of a group of a
    // shape, in the first layer; a shape in a second layer.
    enum Part { Shape, Group, InGroup, Inner, InInner, Second, InSecond, PartCount };
    struct Row {
        const char *name;
        // Part indices whose strong references are held after the document is reset.
        std::vector<Part> kept; // what outlives the document
        // Counts for the group row: Group, InGroup, Inner and InInner make 4. The layer row gives
        // Second and InSecond, 2.
        long alive;             // parts left then, what they hold included
    };
    const Row rows[] = {
        {"nothing", {}, 0},
        {"a shape of a layer", {Shape}, 1},
        {"a group, with what it holds", {Group}, 4},
        {"a shape in a group", {InGroup}, 1},
        {"a shape in a group in a group", {InInner}, 1},
        {"a layer, with what it holds", {Second}, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto document = std::make_unique<TDDocument>();
        std::vector<TDGraphicPtr> kept;
        std::vector<std::weak_ptr<TDGraphic>> parts;
        {
            // The array lives only in this scope, so after it ends only the document and kept hold
            // the parts.
            std::array<TDGraphicPtr, PartCount> p;
            p[Shape] = TestShape::make(Rect(0, 0, 10, 10), Color::calibratedRGB(1, 0, 0));
            p[InGroup] = TestShape::make(Rect(20, 0, 10, 10), Color::calibratedRGB(0, 1, 0));
            p[InInner] = TestShape::make(Rect(40, 0, 10, 10), Color::calibratedRGB(0, 0, 1));
            p[Inner] = TDGroup::groupWithGraphics({p[InInner]});
            p[Group] = TDGroup::groupWithGraphics({p[InGroup], p[Inner]});
            const auto second = TDLayer::layerWithName(QStringLiteral("Layer 2"), document.get());
            p[Second] = second;
            p[InSecond] = TestShape::make(Rect(60, 0, 10, 10), Color::calibratedRGB(1, 1, 0));
            second->addGraphicVeryQuietly(p[InSecond]);
            document->setLayers({document->layers()[0], second});
            document->layers()[0]->addGraphicVeryQuietly(p[Shape]);
            document->layers()[0]->addGraphicVeryQuietly(p[Group]);
            // Checked before the reset, so the later null document pointers show a change.
            for (const TDGraphicPtr &part : p) {
                ASSERT_EQ(part->document(), document.get());
                parts.push_back(part);
            }
            for (Part k : row.kept)
                kept.push_back(p[k]);
        }
        // Destroys the document while kept may still hold parts.
        document.reset();
        for (size_t k = 0; k < parts.size(); ++k) {
            SCOPED_TRACE(k);
            // Any part still alive must no longer point at the destroyed document.
            if (const TDGraphicPtr part = parts[k].lock()) {
                EXPECT_EQ(part->document(), nullptr);
            }
        }
        // Parts held by no one must be gone, and the count of those still alive matches the row.
        EXPECT_EQ(std::count_if(parts.begin(), parts.end(), [](const auto &part) { return !part.expired(); }),
                  row.alive);
    }
}
