// The inspector as a person uses it: each control changes the selection as
// one named undo step, nothing selected edits the style of new graphics,
// the panes follow the active window and the units, and input that would
// harm the drawing is refused.

#include "AppTestSupport.h"

#include "app/JoystickView.h"
#include "app/TDColorWell.h"
#include "app/TDFillPane.h"
#include "app/TDGradientView.h"
#include "app/TDGridPane.h"
#include "app/TDImageWell.h"
#include "app/TDInspectorController.h"
#include "app/TDLayoutPane.h"
#include "app/TDPageInspector.h"
#include "app/TDShadowPane.h"
#include "app/TDSnapPanel.h"
#include "app/TDStrokeInspector.h"
#include "app/TDStrokePane.h"
#include "app/TDTransformCentreView.h"
#include "app/TDTransformPane.h"
#include "app/UnitsTransformer.h"
#include "canvas/TDDocumentToolbar.h"
#include "canvas/TDGraphicView.h"
#include "canvas/TDToolStrip.h"
#include "document/TDPageSetup.h"
#include "document/TDPrintInfo.h"
#include "model/TDArrowhead.h"
#include "model/TDFillStyle.h"
#include "model/TDGradient.h"
#include "model/TDLayer.h"
#include "model/TDStrokeStyle.h"
#include "model/TDUndoManager.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>
#include <functional>

using namespace scrivane;
using namespace scrivane::apptest;

namespace {

// Each test starts with a new document in its own window, an inspector attached to that window,
// and two colour-filled rectangles that are both selected, so every control acts on a two-graphic
// selection unless a test selects otherwise.
class InspectorTest : public AppFixture {
public:
    void SetUp() override
    {
        // The controller creates the document and its window, and the inspector below is told that
        // window, so the panes inspect this document's canvas.
        document = controller->newDocument();
        window = controller->windowForDocument(document);
        inspector = std::make_unique<TDInspectorController>();
        // Every message the inspector would show a person is appended here; the image test counts
        // them to prove one message per refusal.
        inspector->setMessageSink([this](const QString &message) { messages.append(message); });
        inspector->setMainWindow(window);
        // a is 100 wide and 50 high, b is 40 by 40; the transform tests rely on a's size, for
        // example a quarter turn that makes it 50 by 100.
        a = addRectangle(document, Rect(10, 10, 100, 50));
        b = addRectangle(document, Rect(200, 10, 40, 40));
        // Both start with the same colour fill, so the first fill row begins from a known kind and
        // a refresh shows one fill kind rather than a mixed one.
        for (const TDGraphicPtr &g : {a, b})
            g->fillStyle()->setStyle(TDFillStyle::ColorFill);
        // Closes the setup edits as an event of their own, so the first undo in a test takes back
        // only what the test did and leaves the rectangles as created.
        undo()->eventHandled();
        select({a, b});
    }
    // Destroys the inspector at the end of each test, so no controller from one test is still
    // observing windows in the next.
    void TearDown() override { inspector.reset(); }

    TDGraphicView *view() const { return window->graphicView(); }
    TDUndoManager *undo() const { return document->undoManager(); }
    // Behaves as a person's click: the selection changes, its event is closed so the change does
    // not merge with what follows, and the panes are reloaded at once.
    void select(const TDGraphicArray &graphics)
    {
        view()->selectGraphics(graphics);
        undo()->eventHandled();
        refresh();
    }
    // Marks the panes stale and then lets them update now, rather than waiting for the event loop
    // as in ChangesOnlyMarkThePanesStale; tests call this after changing the model directly.
    void refresh()
    {
        inspector->graphicChanged(nullptr);
        inspector->windowDidUpdate();
    }
    // Typed into the field and confirmed, as a person does.
    static void type(QLineEdit *field, const QString &text)
    {
        // QLineEdit::setText clears the modified flag, so it is set again by hand; a pane that
        // ignores unmodified fields would otherwise take no notice of the typed text.
        field->setText(text);
        field->setModified(true);
        Q_EMIT field->editingFinished();
    }
    static void choose(QComboBox *popup, int index)
    {
        // setCurrentIndex alone does not emit activated, which Qt emits only for a person's
        // choice, so the signal is emitted by hand to reach the pane's handler.
        popup->setCurrentIndex(index);
        Q_EMIT popup->activated(index);
    }

    TDFillPane &fill() const { return *inspector->fillPane(); }
    TDStrokePane &stroke() const { return *inspector->strokePane(); }
    TDShadowPane &shadow() const { return *inspector->shadowPane(); }

    TDDocument *document = nullptr;
    TDDocumentWindow *window = nullptr;
    std::unique_ptr<TDInspectorController> inspector;
    TDGraphicPtr a, b;
    QStringList messages;
};

// One row of the table below: a label for the trace, the action on a control, a check of the
// model, and the undo name that action must record.
struct ControlRow {
    const char *name;
    std::function<void(InspectorTest &)> change;
    // Whether the graphic shows the change.
    std::function<bool(const TDGraphic &)> changed;
    const char *undoName;
};

} // namespace

// Each control changes every selected graphic as one undo step with its own
// name, which one undo takes back for all of them.
TEST_F(InspectorTest, EachControlIsOneNamedStepForTheWholeSelection)
{
    // Captured by reference in the colour rows, like dashes below, so the table is valid only
    // while this test runs.
    const Color red = Color::calibratedRGB(1, 0, 0);
    const auto &dashes = TDStrokeDashes::builtinDashes();
    // The dash and arrow rows pick item 1, so at least two of each must exist or the rows would
    // test nothing.
    ASSERT_GE(dashes.size(), 2u);
    ASSERT_GE(TDArrowhead::arrows().size(), 2u);
    // Slider and field values map to model units: stroke width slider 45 gives 4.5, hyphenation
    // and opacity sliders 50 give 0.5, the arrow size field 150 gives 150; float results that come
    // from a division are compared with a tolerance.
    const std::vector<ControlRow> rows = {
        {"fill kind", [](InspectorTest &t) { choose(t.fill().fillOption, TDFillStyle::GradientFill); },
         [](const TDGraphic &g) { return g.fillStyle()->style() == TDFillStyle::GradientFill; },
         "Set Fill Style"},
        {"fill colour", [&](InspectorTest &t) { t.fill().fillColorWell->takeColor(red); },
         [&](const TDGraphic &g) { return g.fillStyle()->color() == red; }, "Set Fill Colour"},
        {"winding", [](InspectorTest &t) { t.fill().fillNonZero->click(); },
         [](const TDGraphic &g) { return g.fillStyle()->windingRule() == 0; }, "Set Winding Rule"},
        {"text padding", [](InspectorTest &t) { t.fill().textPaddingSlider->setValue(12); },
         [](const TDGraphic &g) { return g.fillStyle()->lineFragmentPadding() == 12; }, "Set Padding"},
        {"hyphenation", [](InspectorTest &t) { t.fill().textHyphenationSlider->setValue(50); },
         [](const TDGraphic &g) { return g.fillStyle()->hyphenation() == 0.5f; }, "Set Hyphenation"},
        {"text background", [](InspectorTest &t) { t.fill().textBackgroundCheck->click(); },
         [](const TDGraphic &g) { return g.fillStyle()->textBackground(); }, "Set Text Background"},
        {"stroke kind", [](InspectorTest &t) { choose(t.stroke().strokeOption, 0); },
         [](const TDGraphic &g) { return g.strokeStyle()->style() == TDStrokeStyle::None; },
         "Set Stroke Style"},
        {"stroke colour", [&](InspectorTest &t) { t.stroke().strokeColorWell->takeColor(red); },
         [&](const TDGraphic &g) { return g.strokeStyle()->color() == red; }, "Set Stroke Colour"},
        {"stroke width typed",
         [](InspectorTest &t) { type(t.stroke().strokeWidthField, QStringLiteral("12")); },
         [](const TDGraphic &g) { return g.strokeStyle()->strokeWidth() == 12; }, "Set Stroke Width"},
        {"stroke width slider", [](InspectorTest &t) { t.stroke().strokeWidthSlider->setValue(45); },
         [](const TDGraphic &g) { return std::abs(g.strokeStyle()->strokeWidth() - 4.5f) < 1e-5f; },
         "Set Stroke Width"},
        {"cap", [](InspectorTest &t) { choose(t.stroke().strokeCapMenu, 1); },
         [](const TDGraphic &g) { return g.strokeStyle()->capStyle() == 1; }, "Set Stroke Cap"},
        {"join", [](InspectorTest &t) { choose(t.stroke().strokeJoinMenu, 2); },
         [](const TDGraphic &g) { return g.strokeStyle()->joinStyle() == 2; }, "Set Stroke Join"},
        {"dash", [](InspectorTest &t) { choose(t.stroke().strokeDashMenu, 1); },
         [&](const TDGraphic &g) { return g.strokeStyle()->dashPattern().dashes() == dashes[1].dash; },
         "Set Dashes"},
        {"dash of one's own",
         [](InspectorTest &t) { type(t.stroke().customDashField, QStringLiteral("3 1.5")); },
         [](const TDGraphic &g) {
             // An exact comparison works here because 3 and 1.5 are exact in binary floating
             // point.
             return g.strokeStyle()->dashPattern().dashes() == std::vector<float>{3, 1.5f};
         },
         "Set Dashes"},
        {"start arrow", [](InspectorTest &t) { choose(t.stroke().arrowStartStyle, 1); },
         [](const TDGraphic &g) { return g.strokeStyle()->startArrowStyle() == 1; }, "Set Start Arrow"},
        {"end arrow size",
         [](InspectorTest &t) { type(t.stroke().arrowEndSizeField, QStringLiteral("150")); },
         [](const TDGraphic &g) { return std::abs(g.strokeStyle()->endArrowSize() - 150) < 1e-3f; },
         "Set End Arrow Size"},
        {"bend start arrow", [](InspectorTest &t) { t.stroke().arrowStartMorphCheck->click(); },
         [](const TDGraphic &g) { return g.strokeStyle()->morphStartArrow(); }, "Set Morph Start Arrow"},
        {"baseline of text along the path",
         [](InspectorTest &t) { t.stroke().strokeTextBaseline->setValue(-8); },
         [](const TDGraphic &g) { return g.strokeStyle()->text().baseline() == -8; }, "Set Stroke Baseline"},
        {"line under text along the path", [](InspectorTest &t) { t.stroke().strokeTextLine->click(); },
         [](const TDGraphic &g) { return g.strokeStyle()->text().textAndLine(); }, "Set Stroke Text Line"},
        {"blend mode", [](InspectorTest &t) { choose(t.shadow().blendMode, 1); },
         [](const TDGraphic &g) { return g.compositing().blendMode() == 1; }, "Set Blend Mode"},
        {"opacity slider", [](InspectorTest &t) { t.shadow().effectAlpha->setValue(50); },
         [](const TDGraphic &g) { return g.compositing().alphaValue() == 0.5f; }, "Set Alpha Value"},
        {"opacity typed", [](InspectorTest &t) { type(t.shadow().effectAlphaField, QStringLiteral("0.25")); },
         [](const TDGraphic &g) { return g.compositing().alphaValue() == 0.25f; }, "Set Alpha Value"},
        {"shadow", [](InspectorTest &t) { t.shadow().shadowCheck->click(); },
         [](const TDGraphic &g) { return g.compositing().hasShadow(); }, "Set Shadow"},
        {"shadow radius", [](InspectorTest &t) { t.shadow().shadowRadiusSlider->setValue(7); },
         [](const TDGraphic &g) { return g.compositing().shadowRadius() == 7; }, "Set Shadow Radius"},
        {"shadow colour", [&](InspectorTest &t) { t.shadow().shadowColorWell->takeColor(red); },
         [&](const TDGraphic &g) { return g.compositing().shadowColor() == red; }, "Set Shadow Colour"},
        {"shadow distance", [](InspectorTest &t) { t.shadow().shadowView->setOffset(6); },
         [](const TDGraphic &g) { return g.compositing().shadowDistance() == 6; }, "Set Shadow Position"},
    };
    // Each row must find a unchanged; as every row ends with an undo, the ASSERT also proves the
    // previous row's undo took everything back, and it stops the loop at the first leftover.
    for (const ControlRow &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.changed(*a));
        row.change(*this);
        EXPECT_TRUE(row.changed(*a));
        EXPECT_TRUE(row.changed(*b));
        // Read before the undo, as undoing moves the name to the earlier step.
        EXPECT_EQ(undo()->undoActionName(), QString::fromLatin1(row.undoName));
        // One undo must restore both graphics, which holds only if the change to a and b was
        // recorded as a single step.
        undo()->undo();
        EXPECT_FALSE(row.changed(*a));
        EXPECT_FALSE(row.changed(*b));
        // Reloads the panes with the restored values; without it the widgets would still show the
        // undone change when the next row starts.
        refresh();
    }
}

TEST_F(InspectorTest, ARefreshShowsTheFirstSelectedGraphicAndMixedValues)
{
    // Each graphic is given a value the other lacks: the fill kind and opacity differ through a,
    // the stroke width through b.
    a->fillStyle()->setStyle(TDFillStyle::GradientFill);
    a->compositing().setAlphaValue(0.5f);
    b->strokeStyle()->setStrokeWidth(3);
    refresh();
    // An index of -1 shows no kind because the two fills differ.
    EXPECT_EQ(fill().fillOption->currentIndex(), -1) << "gradient and colour";
    // The options below the menu still follow the first selected graphic, a, whose fill is a
    // gradient.
    EXPECT_EQ(fill().fillView->currentWidget(), fill().gradientFillView) << "the first one's options";
    // Differing values leave the field empty instead of picking one graphic's value.
    EXPECT_TRUE(shadow().effectAlphaField->text().isEmpty());
    EXPECT_TRUE(stroke().strokeWidthField->text().isEmpty());
    EXPECT_EQ(shadow().blendMode->currentIndex(), 0) << "the same blend mode everywhere";

    select({b});
    EXPECT_EQ(fill().fillOption->currentData().toInt(), TDFillStyle::ColorFill);
    // With b alone the width is shown in points through UnitsTransformer, and opacity with two
    // decimals in the current locale, for example "1.00" for 1.0 in English.
    EXPECT_EQ(stroke().strokeWidthField->text(), UnitsTransformer::transformedValue(3, UnitsTransformer::Points));
    EXPECT_EQ(shadow().effectAlphaField->text(), QLocale().toString(1.0, 'f', 2));
}

// With nothing selected the panes edit the style graphic, without undo,
// and a new rectangle drawn on the canvas takes its style.
TEST_F(InspectorTest, NothingSelectedEditsTheStyleOfNewGraphics)
{
    // An empty selection makes the style graphic the one inspected.
    select({});
    EXPECT_EQ(inspector->visibleGraphic(), inspector->styleGraphic());
    // The current undo name is kept to show that the edits below add no step.
    const QString before = undo()->undoActionName();
    type(stroke().strokeWidthField, QStringLiteral("7"));
    fill().fillColorWell->takeColor(Color::calibratedRGB(0, 0, 1));
    choose(fill().fillOption, TDFillStyle::ColorFill);
    EXPECT_EQ(inspector->styleGraphic()->strokeStyle()->strokeWidth(), 7);
    // a keeps the width it was created with, so the typed 7 went to the style graphic alone.
    EXPECT_EQ(a->strokeStyle()->strokeWidth(), 1);
    EXPECT_EQ(undo()->undoActionName(), before) << "the style graphic records no undo";

    // The rectangle tool is chosen on the window's tool strip, as a person would before drawing.
    window->documentToolbar()->toolStrip()->select(Tool::Rectangle);
    // Each event is built at a document point mapped to widget coordinates, sent straight to the
    // canvas, and then closed as an input event as the application's loop would close it.
    const auto send = [&](QEvent::Type type, Point at, Qt::MouseButtons buttons) {
        const QPointF local = view()->widgetPointFromDocument(at);
        QMouseEvent event(type, local, view()->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view(), &event);
        controller->inputEventHandled();
    };
    // Pressed at (300, 300) and released at (360, 350): a rectangle of 60 by 50 is drawn, so the
    // document holds three graphics.
    send(QEvent::MouseButtonPress, Point(300, 300), Qt::LeftButton);
    send(QEvent::MouseMove, Point(340, 330), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Point(360, 350), Qt::NoButton);
    ASSERT_EQ(graphicCount(document), 3u);
    // The new rectangle is the last graphic of the front layer, and it must carry the style set
    // above: width 7 and a blue colour fill.
    const TDGraphicPtr created = document->layers().front()->graphics().back();
    EXPECT_EQ(created->strokeStyle()->strokeWidth(), 7);
    EXPECT_EQ(created->fillStyle()->style(), TDFillStyle::ColorFill);
    EXPECT_EQ(created->fillStyle()->color(), Color::calibratedRGB(0, 0, 1));
}

// A slider dragged across many values is one step back to where it began.
TEST_F(InspectorTest, ADragOfASliderIsOneUndoStep)
{
    // sliderPressed opens a gesture; the setValue calls change the graphics as they go, and
    // sliderReleased records the whole drag.
    Q_EMIT shadow().effectAlpha->sliderPressed();
    for (int value : {90, 70, 40, 20})
        shadow().effectAlpha->setValue(value);
    Q_EMIT shadow().effectAlpha->sliderReleased();
    // The last value, 20, is read as 20 / 100 = 0.2.
    EXPECT_EQ(a->compositing().alphaValue(), 0.2f);
    EXPECT_EQ(undo()->undoActionName(), "Set Alpha Value");
    undo()->undo();
    // The undo returns to 1.0, the value before the press, not to 0.9, the first value of the
    // drag.
    EXPECT_EQ(a->compositing().alphaValue(), 1.0f);
    EXPECT_EQ(b->compositing().alphaValue(), 1.0f);
    // A second step of the same name would remain after one undo; this shows the drag recorded
    // only one.
    EXPECT_NE(undo()->undoActionName(), "Set Alpha Value");
}

// Changes of many graphics are refreshed once, when the event loop runs.
TEST_F(InspectorTest, ChangesOnlyMarkThePanesStale)
{
    // Starts with the panes up to date so that the flag below can only come from the model
    // changes.
    refresh();
    ASSERT_FALSE(inspector->needsUpdate());
    // Changed in the model and not through the inspector, as another part of the program would.
    a->compositing().setAlphaValue(0.3f);
    b->compositing().setAlphaValue(0.3f);
    EXPECT_TRUE(inspector->needsUpdate());
    // The field still shows the old value: the changes only set the flag.
    EXPECT_NE(shadow().effectAlphaField->text(), QLocale().toString(0.3, 'f', 2)) << "not yet";
    // Running the event loop once performs the pending update and clears the flag.
    QCoreApplication::processEvents();
    EXPECT_FALSE(inspector->needsUpdate());
    EXPECT_EQ(shadow().effectAlphaField->text(), QLocale().toString(0.3, 'f', 2));
}

TEST_F(InspectorTest, PanesFollowTheActiveWindowAndLetGoOfAClosedOne)
{
    TDDocument *second = controller->newDocument();
    TDDocumentWindow *secondWindow = controller->windowForDocument(second);
    // Activating the second window moves the inspector to its document; that document has nothing
    // selected, so the style graphic is shown.
    controller->windowDidBecomeActive(secondWindow);
    EXPECT_EQ(inspector->inspectingDocument(), second);
    EXPECT_EQ(inspector->visibleGraphic(), inspector->styleGraphic());
    // The grid is turned on in the model, and the grid pane shows it after a refresh.
    TDPageSetup(*second).setDrawsGrid(true);
    refresh();
    EXPECT_TRUE(inspector->gridPane()->documentGridDraw->isChecked());

    // Closing the inspected document leaves the inspector without a canvas, and the panes that
    // need one are disabled.
    ASSERT_TRUE(controller->closeDocument(second));
    EXPECT_EQ(inspector->inspectingView(), nullptr);
    refresh();
    EXPECT_FALSE(inspector->layoutPane()->documentWidth->isEnabled());
    EXPECT_FALSE(shadow().effectAlpha->isEnabled());
    // Every action without a canvas or document changes nothing but the
    // style graphic.
    EXPECT_FALSE(inspector->pageInspector().documentWidth(QStringLiteral("100")));
    EXPECT_FALSE(inspector->pageInspector().documentMargin(TDInspectorController::Edge::Left, QStringLiteral("5")));
    EXPECT_FALSE(inspector->pageInspector().documentGridSteps(3));
    EXPECT_FALSE(inspector->transformRotate(QStringLiteral("45")));
    // Style actions still work without a canvas, but only on the style graphic; a in the first
    // document keeps opacity 1.0.
    inspector->effectAlpha(0.4f);
    inspector->transformGraphics(AffineTransform::makeTranslation(5, 5));
    EXPECT_EQ(inspector->styleGraphic()->compositing().alphaValue(), 0.4f);
    EXPECT_EQ(a->compositing().alphaValue(), 1.0f);

    // Activating the first window again makes its document the inspected one.
    controller->windowDidBecomeActive(window);
    EXPECT_EQ(inspector->inspectingDocument(), document);
}

// The canvas is held weakly: a canvas that goes without telling anyone
// leaves an inspector that inspects nothing.
TEST_F(InspectorTest, ACanvasDeletedBehindItsBackIsNotUsed)
{
    // A document and canvas of the test's own, not created through the controller.
    TDDocument loose;
    auto *canvas = new TDGraphicView;
    canvas->setDocument(&loose);
    // The inspector takes the canvas and reaches the document through it.
    inspector->inspect(canvas);
    EXPECT_EQ(inspector->inspectingDocument(), &loose);
    // The canvas is deleted without telling the inspector; the inspector then reports no canvas
    // and no document.
    delete canvas;
    EXPECT_EQ(inspector->inspectingView(), nullptr);
    EXPECT_EQ(inspector->inspectingDocument(), nullptr);
    // A grid change without a document is refused, and the field is disabled after a refresh.
    EXPECT_FALSE(inspector->pageInspector().documentGridSize(QStringLiteral("10")));
    refresh();
    EXPECT_FALSE(inspector->gridPane()->documentGridSize->isEnabled());
}

TEST_F(InspectorTest, LengthsFollowTheUnitsMenu)
{
    // The units are a setting that outlives this test, so they are saved here and put back at the
    // end.
    const int before = UnitsTransformer::currentUnits();
    // With sizing in pages off, the width field shows a length with its unit rather than a page
    // count.
    TDPageSetup(*document).setSizeInPages(false);
    delegate->setMeasurementUnits(UnitsTransformer::Millimetres);
    // The units change reaches the panes only when the event loop runs.
    QCoreApplication::processEvents();
    EXPECT_TRUE(inspector->layoutPane()->documentWidth->text().endsWith(QStringLiteral("mm")));
    EXPECT_TRUE(inspector->transformPane()->transformXField->text().endsWith(QStringLiteral("mm")));
    delegate->setMeasurementUnits(UnitsTransformer::Points);
    QCoreApplication::processEvents();
    EXPECT_TRUE(inspector->layoutPane()->documentWidth->text().endsWith(QStringLiteral("pt")));
    // Restores the saved units so later tests read lengths as before.
    delegate->setMeasurementUnits(before);
}

TEST_F(InspectorTest, PageSizeInPagesAndInPaper)
{
    TDLayoutPane &layout = *inspector->layoutPane();
    ASSERT_TRUE(document->page().sizeInPages());
    // One page is written in the singular; three below in the plural.
    EXPECT_EQ(layout.documentWidth->text(), QStringLiteral("1 page"));
    // With sizing in pages on, a bare number is taken as a count of pages.
    type(layout.documentWidth, QStringLiteral("3"));
    EXPECT_EQ(document->page().pagesWide(), 3);
    EXPECT_EQ(layout.documentWidth->text(), QStringLiteral("3 pages"));

    // The check box turns sizing in pages off again.
    layout.documentSizeInPages->click();
    // The click turns sizing in pages off; a height typed as pages then becomes a length of two
    // page heights, and the field shows it in the current units.
    EXPECT_FALSE(document->page().sizeInPages());
    type(layout.documentHeight, QStringLiteral("2 pages"));
    EXPECT_FLOAT_EQ(document->page().customSize().height, 2 * document->page().pageBounds().height());
    EXPECT_EQ(layout.documentHeight->text(), UnitsTransformer::transformedValue(document->paperBounds().height()));
}

// Every page and grid setting changed in the layout and grid panes is one
// step of its own name: the document counts it, and one undo puts back
// everything as it was (an earlier step stays where it is).
TEST_F(InspectorTest, EachDocumentSettingIsOneNamedStep)
{
    TDLayoutPane &layout = *inspector->layoutPane();
    TDGridPane &grid = *inspector->gridPane();
    // One row per layout or grid control: a label, the change, a check of the model, and the undo
    // name it must record.
    struct Row {
        const char *name;
        std::function<void()> change;
        std::function<bool()> changed;
        const char *undoName;
    };
    // Rows that set the same setting, such as the grid steps by field and by slider drag, each
    // start from the state the previous row's undo restored.
    const Row rows[] = {
        {"pages wide", [&] { type(layout.documentWidth, QStringLiteral("2 pages")); },
         [&] { return document->page().pagesWide() == 2; }, "Set Page Size"},
        {"pages high", [&] { type(layout.documentHeight, QStringLiteral("3")); },
         [&] { return document->page().pagesHigh() == 3; }, "Set Page Size"},
        {"size in pages", [&] { layout.documentSizeInPages->click(); },
         [&] { return !document->page().sizeInPages(); }, "Set Page Size"},
        {"margin", [&] { type(layout.documentMarginLeft, QStringLiteral("50pt")); },
         [&] { return document->page().printInfo().leftMargin() == 50; }, "Set Margins"},
        {"show grid", [&] { grid.documentGridDraw->click(); }, [&] { return document->grid().drawsGrid(); },
         "Show Grid"},
        {"grid in front", [&] { grid.documentGridFront->click(); },
         [&] { return document->grid().drawsGridInFront(); }, "Set Grid In Front"},
        {"snap to grid", [&] { grid.documentGridSnap->click(); },
         [&] { return document->grid().snapToGrid(); }, "Set Snap To Grid"},
        {"pixel aligned", [&] { grid.documentGridAlign->click(); },
         [&] { return document->grid().gridPixelAligned(); }, "Set Grid Pixel Aligned"},
        {"grid spacing", [&] { type(grid.documentGridSize, QStringLiteral("12pt")); },
         [&] { return document->grid().gridSpacing() == 12; }, "Set Grid Spacing"},
        {"grid steps", [&] { grid.documentGridSteps->setValue(3); },
         [&] { return document->grid().numberOfSubGrids() == 3; }, "Set Grid Steps"},
        {"grid steps dragged",
         [&] {
             Q_EMIT grid.documentGridStepsSlider->sliderPressed();
             for (int steps : {7, 9, 2})
                 grid.documentGridStepsSlider->setValue(steps);
             Q_EMIT grid.documentGridStepsSlider->sliderReleased();
         },
         [&] { return document->grid().numberOfSubGrids() == 2; }, "Set Grid Steps"},
        {"grid colour", [&] { grid.documentGridColor->takeColor(Color::calibratedRGB(1, 0, 0)); },
         [&] { return document->grid().gridColor() == Color::calibratedRGB(1, 0, 0); }, "Set Grid Colour"},
    };
    // A step of the drawing before them, which no undo of theirs touches.
    a->setName(QStringLiteral("first"));
    // The earlier step gets a name of its own, so the loop can tell that an undo stopped at it.
    undo()->setActionName(QStringLiteral("Set name"));
    // Closes that step as an event of its own, so a row's change cannot merge with it.
    undo()->eventHandled();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Reloads the panes, so each row starts from the values the previous undo put back.
        refresh();
        // The change count is cleared so that isDocumentEdited below can only come from this row's
        // change.
        document->TDDocumentBase::updateChangeCount(TDDocumentBase::ChangeKind::Cleared);
        // Every page and grid setting is saved, so unchanged() also fails if a row's undo leaves
        // some other setting changed.
        const TDPrintInfo print = document->page().printInfo();
        const bool inPages = document->page().sizeInPages();
        const int wide = document->page().pagesWide(), high = document->page().pagesHigh(),
                  steps = document->grid().numberOfSubGrids();
        const bool draws = document->grid().drawsGrid(), front = document->grid().drawsGridInFront(),
                   snap = document->grid().snapToGrid(), aligned = document->grid().gridPixelAligned();
        const float spacing = document->grid().gridSpacing();
        const Color colour = document->grid().gridColor();
        const auto unchanged = [&] {
            return document->page().printInfo() == print && document->page().sizeInPages() == inPages &&
                   document->page().pagesWide() == wide && document->page().pagesHigh() == high &&
                   document->grid().numberOfSubGrids() == steps && document->grid().drawsGrid() == draws &&
                   document->grid().drawsGridInFront() == front && document->grid().snapToGrid() == snap &&
                   document->grid().gridPixelAligned() == aligned &&
                   document->grid().gridSpacing() == spacing && document->grid().gridColor() == colour;
        };

        row.change();
        // Closes the change as one input event, as the application would after a person's action.
        controller->inputEventHandled();
        EXPECT_TRUE(row.changed());
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_EQ(undo()->undoActionName(), QString::fromLatin1(row.undoName));
        // One undo must restore every setting and stop at the earlier step, leaving a's name as it
        // was.
        undo()->undo();
        EXPECT_TRUE(unchanged());
        EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Set name"));
        EXPECT_EQ(a->name(), QStringLiteral("first"));
        // Redo must apply the change again, and a second undo must take it back again.
        undo()->redo();
        EXPECT_TRUE(row.changed());
        undo()->undo();
        EXPECT_TRUE(unchanged());
    }
}

// What would leave the drawing without a page, a grid or a visible stroke
// is refused; the field shows the value in force again.
TEST_F(InspectorTest, RefusedDocumentInputKeepsTheOldValue)
{
    // Sizing in pages is turned off, so the width and height fields take lengths; a page count of
    // zero is tried as well.
    TDPageSetup(*document).setSizeInPages(false);
    refresh();
    TDLayoutPane &layout = *inspector->layoutPane();
    TDGridPane &grid = *inspector->gridPane();
    struct Row {
        const char *name;
        QLineEdit *field;
        const char *text;
    };
    // Each text would leave no page, negative or oversized margins, or no grid spacing, or is not
    // a number.
    const Row rows[] = {
        {"zero width", layout.documentWidth, "0"},
        {"negative width", layout.documentWidth, "-20"},
        {"width not a number", layout.documentWidth, "wide"},
        {"zero pages high", layout.documentHeight, "0 pages"},
        {"margins wider than the paper", layout.documentMarginLeft, "700pt"},
        {"negative margin", layout.documentMarginTop, "-3"},
        {"no grid spacing", grid.documentGridSize, "0"},
        {"grid spacing not a number", grid.documentGridSize, "fine"},
    };
    // The settings before any refused input; each row must leave all three exactly as they were.
    const TDPrintInfo print = document->page().printInfo();
    const Size custom = document->page().customSize();
    const float spacing = document->grid().gridSpacing();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The field must show the same text again after the refusal, not what was typed.
        const QString shown = row.field->text();
        type(row.field, QString::fromLatin1(row.text));
        EXPECT_EQ(row.field->text(), shown);
        EXPECT_TRUE(document->page().printInfo() == print);
        EXPECT_EQ(document->page().customSize(), custom);
        EXPECT_EQ(document->grid().gridSpacing(), spacing);
    }
}

TEST_F(InspectorTest, RefusedAndClampedStyleInput)
{
    // a gets a dash pattern of its own; b keeps its pattern.
    a->strokeStyle()->dashPattern().setDashes({2, 1});
    refresh();
    // Opacity, widths and arrow sizes are held to what they can be.
    type(shadow().effectAlphaField, QStringLiteral("1.5"));
    EXPECT_EQ(a->compositing().alphaValue(), 1.0f);
    type(shadow().effectAlphaField, QStringLiteral("-2"));
    EXPECT_EQ(a->compositing().alphaValue(), 0.0f);
    // Text that is not a number changes nothing: opacity stays 0, and the field shows that value
    // with two decimals.
    type(shadow().effectAlphaField, QStringLiteral("opaque"));
    EXPECT_EQ(a->compositing().alphaValue(), 0.0f);
    EXPECT_EQ(shadow().effectAlphaField->text(), QLocale().toString(0.0, 'f', 2));
    // Negative stroke widths and arrow sizes are held at 0.
    type(stroke().strokeWidthField, QStringLiteral("-3"));
    EXPECT_EQ(a->strokeStyle()->strokeWidth(), 0);
    type(stroke().arrowStartSizeField, QStringLiteral("-10"));
    EXPECT_EQ(a->strokeStyle()->startArrowSize(), 0);

    // "Other..." shows the pattern of the graphic inspected and changes
    // nothing until a pattern is entered.
    choose(stroke().strokeDashMenu, stroke().strokeDashMenu->findData(-1));
    // The field shows a's pattern as text, and choosing the item alone leaves the pattern as it
    // was.
    EXPECT_EQ(stroke().customDashField->text(), a->strokeStyle()->dashPattern().dashStringUnscaled());
    EXPECT_EQ(a->strokeStyle()->dashPattern().dashes(), (std::vector<float>{2, 1}));
    // Each text would give no usable pattern: all zero, negative, empty, not numbers, NaN, or
    // 1e39, which is beyond the largest float of about 3.4e38.
    for (const char *text : {"0 0", "-1 2", "", "dotted", "2 nan", "1e39 1"}) {
        SCOPED_TRACE(text);
        type(stroke().customDashField, QString::fromLatin1(text));
        EXPECT_EQ(a->strokeStyle()->dashPattern().dashes(), (std::vector<float>{2, 1}));
        // After each refusal the field shows a's pattern again.
        EXPECT_EQ(stroke().customDashField->text(), QStringLiteral("2 1"));
    }
}

// The same rules as the field's, checked on the model without the inspector.
TEST(StrokeDashes, TheModelRefusesPatternsThatStopDrawing)
{
    TDStrokeStyle stroke;
    // A valid pattern that each refusal below must leave in place.
    ASSERT_TRUE(stroke.dashPattern().setDashes({4, 2}));
    const struct {
        const char *name;
        std::vector<float> dashes;
    } rows[] = {
        {"all zero", {0, 0}},
        {"negative", {3, -1}},
        {"not a number", {3, std::nanf("")}},
        {"infinite", {INFINITY, 1}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(stroke.dashPattern().setDashes(row.dashes));
        EXPECT_EQ(stroke.dashPattern().dashes(), (std::vector<float>{4, 2}));
    }
    // An empty list is accepted as a solid line, and a zero dash with a gap gives dots; only all
    // zeros are refused.
    EXPECT_TRUE(stroke.dashPattern().setDashes({})) << "a solid line";
    EXPECT_TRUE(stroke.dashPattern().setDashes({0, 2})) << "dots";
    // Text that contains a word fails as a whole, while commas, semicolons and spaces all separate
    // numbers.
    EXPECT_FALSE(TDStrokeDashes::dashesFromText(QStringLiteral("2 x")).has_value());
    EXPECT_EQ(TDStrokeDashes::dashesFromText(QStringLiteral("2, 1;0.5")), (std::vector<float>{2, 1, 0.5f}));
}

// --- Transform pane ---------------------------------------------------------------------------------------

TEST_F(InspectorTest, TypedSizesScaleAboutThePickedPoint)
{
    // The bounds of the whole selection, before and after, show what the typed values did.
    TDTransformPane &pane = *inspector->transformPane();
    const Rect before = view()->selectionController().boundsFor(view()->selection(), false);
    // 200% doubles both sides while the centre stays put, so the scaling is about the picked
    // point, here the centre.
    type(pane.transformWidthField, QStringLiteral("200%"));
    Rect after = view()->selectionController().boundsFor(view()->selection(), false);
    EXPECT_NEAR(after.width(), 2 * before.width(), 1e-3);
    EXPECT_NEAR(after.height(), 2 * before.height(), 1e-3);
    EXPECT_NEAR(after.midX(), before.midX(), 1e-3);
    EXPECT_NEAR(after.midY(), before.midY(), 1e-3);
    EXPECT_EQ(undo()->undoActionName(), "Transform");
    // One undo of the "Transform" step gives back the exact bounds.
    undo()->undo();
    EXPECT_EQ(view()->selectionController().boundsFor(view()->selection(), false), before);

    // With the transformScaleLock box checked, the typed width scales only the width.
    pane.transformScaleLock->setChecked(true);
    type(pane.transformWidthField, QStringLiteral("200%"));
    after = view()->selectionController().boundsFor(view()->selection(), false);
    EXPECT_NEAR(after.width(), 2 * before.width(), 1e-3);
    EXPECT_NEAR(after.height(), before.height(), 1e-3) << "one side only";
}

TEST_F(InspectorTest, TypedMovesRotationsAndSkews)
{
    // Only a is selected, so a's bounds show each transform.
    select({a});
    TDTransformPane &pane = *inspector->transformPane();
    // The picker's top left corner goes where X and Y say.
    pane.transformOriginView->setModes(TDTransformCentreView::Column::Left, TDTransformCentreView::Row::Top);
    type(pane.transformXField, QStringLiteral("30pt"));
    type(pane.transformYField, QStringLiteral("40pt"));
    EXPECT_EQ(a->bounds().origin, Point(30, 40));

    // Rotation is relative: the field shows zero again after each turn.
    pane.transformOriginView->setModes(TDTransformCentreView::Column::Centre, TDTransformCentreView::Row::Centre);
    type(pane.transformRotateField, QStringLiteral("45"));
    refresh();
    // After a turn the field shows 0 followed by the degree sign, so a second 45 adds another 45.
    EXPECT_EQ(pane.transformRotateField->text(), QStringLiteral("0") + QChar(0x00B0));
    // Two turns of 45 make 90: the 100 by 50 rectangle becomes 50 by 100 about the centre (80,
    // 65).
    type(pane.transformRotateField, QStringLiteral("45"));
    EXPECT_NEAR(a->bounds().width(), 50, 1e-3);
    EXPECT_NEAR(a->bounds().height(), 100, 1e-3);
    EXPECT_NEAR(a->bounds().midX(), 80, 1e-3);
    EXPECT_NEAR(a->bounds().midY(), 65, 1e-3);
    // Each turn was its own step, so two undos are needed to give back the width of 100.
    undo()->undo();
    undo()->undo();
    EXPECT_NEAR(a->bounds().width(), 100, 1e-3);

    // A skew shears by the tangent of its angle.
    type(pane.transformSkewField, QStringLiteral("45"));
    EXPECT_NEAR(a->bounds().width(), 150, 1e-2);
    EXPECT_NEAR(a->bounds().height(), 50, 1e-3);
}

TEST_F(InspectorTest, TransformsThatCannotBeUndoneByTypingAreRefused)
{
    select({a});
    TDTransformPane &pane = *inspector->transformPane();
    // Each refused row must leave these bounds exactly as they were.
    const Rect before = a->bounds();
    const struct {
        const char *name;
        QLineEdit *field;
        const char *text;
    } rows[] = {
        {"skew of a right angle", pane.transformSkewField, "90"},
        {"skew at the limit", pane.transformSkewField, "89.9"},
        {"skew beyond it", pane.transformSkewField, "-120"},
        {"no width", pane.transformWidthField, "0%"},
        {"width not a number", pane.transformWidthField, "wide"},
        {"no height", pane.transformHeightField, "0"},
        {"rotation not a number", pane.transformRotateField, "right"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        type(row.field, QString::fromLatin1(row.text));
        EXPECT_EQ(a->bounds(), before);
    }
    // A negative factor flips.
    type(pane.transformWidthField, QStringLiteral("-100%"));
    EXPECT_NEAR(a->bounds().width(), before.width(), 1e-3);
    EXPECT_NEAR(a->transformation().m11, -100, 1e-3);
}

// --- Images --------------------------------------------------------------------------------------------

namespace {

// CRC-32 over bytes, one bit at a time in the reflected form PNG uses; 0u - (crc & 1u) is all ones
// when the low bit is set and zero otherwise, so the polynomial is XORed only for a set bit.
quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG file whose header claims an image of `side` by `side` pixels.
QByteArray pngClaiming(int side)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(1, 1, QImage::Format_ARGB32).save(&buffer, "PNG");
    // Width and height stand right after "IHDR"; its checksum follows.
    for (int shift = 0; shift < 4; ++shift) {
        // Written most significant byte first, as PNG stores numbers: 30000 is 0x7530 and becomes
        // the bytes 00 00 75 30.
        png[16 + shift] = char((side >> (24 - 8 * shift)) & 0xFF);
        png[20 + shift] = char((side >> (24 - 8 * shift)) & 0xFF);
    }
    // Bytes 12 to 28 are the chunk type and its 13 data bytes, over which PNG computes the
    // checksum; it is written big-endian at byte 29.
    const quint32 crc = crc32Of(png.mid(12, 17));
    for (int shift = 0; shift < 4; ++shift)
        png[29 + shift] = char((crc >> (24 - 8 * shift)) & 0xFF);
    return png;
}

// A failed open is only recorded as a test failure; the path is returned either way, so a refusal
// could then also come from a missing file.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

// Images come from strangers: what cannot be shown is refused with a
// message and changes nothing.
TEST_F(InspectorTest, ImagesThatCannotBeShownAreRefused)
{
    // The fill kind is set to image first, so an image applied below becomes the fill's image.
    choose(fill().fillOption, TDFillStyle::ImageFill);
    const QString keyBefore = a->fillStyle()->imageKey();
    const QString before = undo()->undoActionName();
    // Nonsense, empty data, a header that claims 30000 pixels a side, and a picture cut off after
    // 40 bytes.
    const struct {
        const char *name;
        QByteArray bytes;
    } rows[] = {
        {"not an image", QByteArray("this is no picture")},
        {"empty", QByteArray()},
        {"declares 30000 pixels a side", pngClaiming(30000)},
        {"a truncated picture", pngClaiming(1).left(40)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        messages.clear();
        // Each bad picture is refused through a file and through the well, each time with one
        // message, no new image key and no undo step.
        EXPECT_FALSE(inspector->applyImageFile(writeFile(pathIn(QStringLiteral("bad.png")), row.bytes)));
        EXPECT_EQ(messages.size(), 1);
        EXPECT_EQ(a->fillStyle()->imageKey(), keyBefore);
        EXPECT_EQ(undo()->undoActionName(), before);
        // Dropped into the well, the same.
        messages.clear();
        EXPECT_FALSE(fill().fillImageWell->takeImageData(row.bytes, QStringLiteral("png")));
        EXPECT_EQ(messages.size(), 1);
        EXPECT_EQ(a->fillStyle()->imageKey(), keyBefore);
    }
    // A file that does not exist is refused as well.
    EXPECT_FALSE(inspector->applyImageFile(pathIn(QStringLiteral("missing.png"))));

    // A picture that can be shown becomes every fill's image.
    EXPECT_TRUE(inspector->applyImageFile(writeFile(pathIn(QStringLiteral("good.png")), pngClaiming(1))));
    EXPECT_FALSE(a->fillStyle()->imageKey().isEmpty());
    // Both selected fills take the same image key in one step.
    EXPECT_EQ(a->fillStyle()->imageKey(), b->fillStyle()->imageKey());
    EXPECT_EQ(undo()->undoActionName(), "Set Fill Image");
    // An emptied well sets the missing image.
    fill().fillImageWell->clear();
    // Clearing the well sets the key "?".
    EXPECT_EQ(a->fillStyle()->imageKey(), QStringLiteral("?"));
}

// --- Gradient ---------------------------------------------------------------------------------------------

// A stop dragged in the editor changes the drawing live without undo; the
// release records one step from where the gesture began.
TEST_F(InspectorTest, AGradientDragIsOneStepAndLiveMeanwhile)
{
    // The fill becomes a gradient, and that step is closed so the drag below starts a step of its
    // own.
    choose(fill().fillOption, TDFillStyle::GradientFill);
    undo()->eventHandled();
    refresh();
    TDGradientView &editor = *fill().fillGradientView;
    // The editor is given a size, so its positions map onto real x coordinates.
    editor.resize(220, 60);
    // The first stop's position before the drag, which the undo must restore.
    const float start = a->fillStyle()->gradient()->markerPosition(0);
    const QString before = undo()->undoActionName();

    // pressed opens the gesture; pressAt at the stop's x picks that stop, and dragTo moves it to
    // the middle.
    Q_EMIT editor.pressed();
    editor.pressAt(QPointF(editor.xForPosition(start), 30));
    editor.dragTo(QPointF(editor.xForPosition(0.5f), 30));
    // Both graphics follow the stop while the drag goes on, with nothing recorded.
    EXPECT_FLOAT_EQ(a->fillStyle()->gradient()->markerPosition(0), 0.5f);
    EXPECT_FLOAT_EQ(b->fillStyle()->gradient()->markerPosition(0), 0.5f);
    EXPECT_EQ(undo()->undoActionName(), before) << "nothing recorded while dragging";
    editor.release();
    Q_EMIT editor.released();

    EXPECT_EQ(undo()->undoActionName(), "Set Gradient");
    // One undo goes back to where the press began, and the name before the drag returns.
    undo()->undo();
    EXPECT_FLOAT_EQ(a->fillStyle()->gradient()->markerPosition(0), start);
    EXPECT_FLOAT_EQ(b->fillStyle()->gradient()->markerPosition(0), start);
    EXPECT_EQ(undo()->undoActionName(), before);
}

namespace {
// The dark pixels a text view paints: what a person sees of its text.
int inkIn(QTextEdit &view)
{
    const QImage shot = view.viewport()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, y)) < 100;
    return dark;
}
} // namespace

// Text along a path typed into the stroke pane: the pane shows the text
// kind's controls, the graphics take the text as it is typed (the text
// view keeps what is typed and where), and the typing becomes one undo step
// when the keyboard leaves the text view; selecting the graphic again
// shows its text.
TEST_F(InspectorTest, TextAlongThePathIsTypedInThePaneAndUndoneAsOneStep)
{
    // Only a is selected, so the stroke text goes to a alone.
    select({a});
    // The stroke kind becomes text; the stacked view then shows the text controls with an empty
    // text view.
    choose(stroke().strokeOption, TDStrokeStyle::TextStroke);
    EXPECT_EQ(stroke().strokeView->currentWidget(), stroke().textStrokeView);
    EXPECT_TRUE(stroke().strokeTextView->document()->isEmpty());
    undo()->eventHandled();
    // The name of the kind change, which must stay the last step while typing goes on.
    const QString kindStep = undo()->undoActionName();

    // The palette is shown so the text view can take the keyboard focus.
    inspector->palette(TDInspectorController::Panel::Stroke)->show();
    stroke().strokeTextView->setFocus();
    // Each part is followed by a closed event and a refresh, as a person's typing would be, to
    // show that neither one resets the text or the cursor.
    for (const QString &part : {QStringLiteral("Along"), QStringLiteral(" the "), QStringLiteral("edge")}) {
        QTest::keyClicks(stroke().strokeTextView, part);
        undo()->eventHandled();
        refresh();
    }
    EXPECT_EQ(a->strokeStyle()->text().textStorage()->toPlainText(), QStringLiteral("Along the edge"));
    // 14 is the length of "Along the edge" (5 + 5 + 4), so the cursor is still at the end of the
    // typing.
    EXPECT_EQ(stroke().strokeTextView->textCursor().position(), 14) << "the refresh leaves the typing alone";
    EXPECT_GT(a->strokeStyle()->text().textRect().width(), 0) << "laid out along the path";
    EXPECT_EQ(undo()->undoActionName(), kindStep) << "no step while typing";

    // Ending the edit, as when the keyboard leaves the text view, records the typing as one step.
    inspector->strokeInspector().endStrokeTextEdit();
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Set Stroke Text"));
    // The undo empties the text while the stroke kind stays text, so the typing and the kind
    // change are separate steps.
    undo()->undo();
    EXPECT_TRUE(a->strokeStyle()->text().textStorage()->toPlainText().isEmpty());
    EXPECT_EQ(a->strokeStyle()->style(), TDStrokeStyle::TextStroke) << "one step: only the typing";
    undo()->redo();
    EXPECT_EQ(a->strokeStyle()->text().textStorage()->toPlainText(), QStringLiteral("Along the edge"));
    // After the redo and a refresh, the text view holds the text again and paints it.
    refresh();
    EXPECT_EQ(stroke().strokeTextView->toPlainText(), QStringLiteral("Along the edge")) << "the pane follows the redo";
    EXPECT_GT(inkIn(*stroke().strokeTextView), 0) << "and shows it";

    // Another graphic, then this one again: the pane shows each one's text.
    select({b});
    select({a});
    EXPECT_EQ(stroke().strokeTextView->toPlainText(), QStringLiteral("Along the edge"));

    // Typing, then selecting another graphic, ends the typing too.
    QTest::keyClicks(stroke().strokeTextView, QStringLiteral("!"));
    select({b});
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Set Stroke Text"));
    undo()->undo();
    EXPECT_EQ(a->strokeStyle()->text().textStorage()->toPlainText(), QStringLiteral("Along the edge"));
}
