// The text pane: it follows the text edited in place, shows its spacing
// relative to the font size on non-linear sliders and changes the edited
// selection; the font panel and the toolbar's Fonts item.

#include "AppTestSupport.h"
#include "app/TDFontManager.h"
#include "app/TDInspectorController.h"
#include "app/TDTextController.h"
#include "app/TDTextPane.h"
#include "canvas/TDDocumentToolbar.h"
#include "canvas/TDGraphicView.h"
#include "canvas/TDTextView.h"
#include "model/TDAttributedText.h"
#include "model/TDFillStyle.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

using namespace scrivane;
using namespace scrivane::apptest;

namespace {

// Each test gets a new document's window, an inspector attached to that window, and a 300 by 200
// rectangle whose fill shows text.
class TextPaneTest : public AppFixture {
public:
    void SetUp() override
    {
        document = controller->newDocument();
        window = controller->windowForDocument(document);
        inspector = std::make_unique<TDInspectorController>();
        inspector->setMainWindow(window);
        // The shared font manager finds its target through this lambda, which captures the
        // fixture. TearDown clears it before the fixture goes.
        TDFontManager::shared().setTargetFinder([this] { return window ? window->graphicView() : nullptr; });
        box = addRectangle(document, Rect(10, 10, 300, 200));
        box->fillStyle()->setStyle(TDFillStyle::TextFill);
    }
    void TearDown() override
    {
        TDFontManager::shared().setTargetFinder(nullptr);
        inspector.reset();
    }

    // The box's text: runs of the given sizes, each "word " long.
    void setRuns(const std::vector<double> &sizes)
    {
        // Each run is five characters long, so run k covers positions 5k to 5k + 4.
        QTextDocument text;
        TDAttributedText::prepare(text);
        QTextCursor cursor(&text);
        for (const double size : sizes) {
            QTextCharFormat format = TDAttributedText::defaultCharFormat();
            format.setFontPointSize(size);
            cursor.insertText(QStringLiteral("word "), format);
        }
        box->fillStyle()->setContents(text);
    }
    // Starts editing the box with no event and returns the view's text editor, which the tests
    // check for null.
    TDTextView *edit()
    {
        box->startEditingWithEvent(nullptr, window->graphicView());
        return window->graphicView()->textEditor();
    }
    void selectAll(TDTextView *editor)
    {
        QTextCursor all = editor->cursor();
        all.select(QTextCursor::Document);
        editor->setCursor(all);
    }
    QTextCharFormat formatAt(int position) const
    {
        QTextCursor c(box->fillStyle()->contents());
        // The cursor goes one past the position because a cursor's char format is that of the
        // character before it. So formatAt(6) reads the second run.
        c.setPosition(position + 1);
        return c.charFormat();
    }
    static void type(QLineEdit *field, const QString &text)
    {
        // setText alone does not emit editingFinished, so the signal is emitted by hand for the
        // pane to apply the text.
        field->setText(text);
        Q_EMIT field->editingFinished();
    }

    TDTextController &text() const { return *inspector->textController(); }
    TDTextPane &pane() const { return *inspector->textPane(); }

    TDDocument *document = nullptr;
    TDDocumentWindow *window = nullptr;
    std::unique_ptr<TDInspectorController> inspector;
    TDGraphicPtr box;
};

} // namespace

TEST(TDTextController, SlidersAreNotLinear)
{
    // Each row maps a slider position between -1 and 1 to the value it gives.
    const struct {
        const char *name;
        double (*toValue)(double);
        double slider;
        double value;
    } rows[] = {
        {"kerning at half", TDTextController::kerningForSlider, 0.5, 1.0},
        {"kerning at minus half", TDTextController::kerningForSlider, -0.5, -0.1},
        {"kerning near the middle", TDTextController::kerningForSlider, 0.04, 0},
        {"line near the middle", TDTextController::lineForSlider, 0.02, 1.0},
        {"line at the top", TDTextController::lineForSlider, 1, 10},
        {"line at the bottom", TDTextController::lineForSlider, -1, 0.1},
        {"baseline near the middle", TDTextController::baselineForSlider, -0.03, 0},
        {"baseline", TDTextController::baselineForSlider, 0.4, 0.4},
    };
    // Line multiples run from 0.1 at -1, through 1 near the middle, to 10 at 1. Positions close to
    // the middle give exactly 0 for kerning and baseline, or exactly 1 for the line multiple.
    for (const auto &row : rows)
        EXPECT_NEAR(row.toValue(row.slider), row.value, 1e-6) << row.name;
    // Showing a value puts the slider where that value comes from.
    for (const double k : {2.0, -0.3})
        EXPECT_NEAR(TDTextController::kerningForSlider(TDTextController::sliderForKerning(k)), k, 1e-6);
    // The same round trip holds for line multiples above and below 1.
    for (const double m : {3.5, 0.4})
        EXPECT_NEAR(TDTextController::lineForSlider(TDTextController::sliderForLine(m)), m, 1e-6);
}

TEST_F(TextPaneTest, FollowsTheEditorAndShowsItsSpacingRelativeToTheFontSize)
{
    // A 20-point run gets 10 points of letter spacing and a baseline 4 points down.
    setRuns({20});
    QTextCursor all(box->fillStyle()->contents());
    all.select(QTextCursor::Document);
    QTextCharFormat spaced;
    spaced.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    spaced.setFontLetterSpacing(10);
    spaced.setProperty(TDAttributedText::BaselineOffset, -4.0);
    all.mergeCharFormat(spaced);
    EXPECT_EQ(text().currentTextView(), nullptr);
    TDTextView *editor = edit();
    ASSERT_TRUE(editor);
    EXPECT_EQ(text().currentTextView(), editor);
    // Spacing is shown relative to the run's size: 10 / 20 gives 50%, and -4 / 20 gives -20%.
    EXPECT_EQ(pane().characterField->text(), QStringLiteral("50%"));
    EXPECT_EQ(pane().baselineField->text(), QStringLiteral("-20%"));
    EXPECT_EQ(pane().lineField->text(), QLocale().toString(1.0, 'f', 1));
    // For a ratio of 0.5, the slider sits at sqrt(0.5) / 2 of SliderScale, rounded.
    EXPECT_EQ(pane().characterSlider->value(), int(std::lround(std::sqrt(0.5) / 2 * TDTextPane::SliderScale)));
}

TEST_F(TextPaneTest, SpacingChangesEveryRunInProportionToItsOwnSize)
{
    setRuns({10, 20});
    TDTextView *editor = edit();
    ASSERT_TRUE(editor);
    selectAll(editor);
    // 50% of each run's own size gives 5 points on the 10-point run and 10 on the 20-point run.
    type(pane().baselineField, QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(formatAt(0).doubleProperty(TDAttributedText::BaselineOffset), 5);
    EXPECT_DOUBLE_EQ(formatAt(6).doubleProperty(TDAttributedText::BaselineOffset), 10);
    pane().characterSlider->setValue(TDTextPane::SliderScale / 2); // a ratio of 1
    // A ratio of 1 gives each run letter spacing equal to its own size.
    EXPECT_DOUBLE_EQ(formatAt(0).fontLetterSpacing(), 10);
    EXPECT_DOUBLE_EQ(formatAt(6).fontLetterSpacing(), 20);
    // The baseline set before stays.
    EXPECT_DOUBLE_EQ(formatAt(6).doubleProperty(TDAttributedText::BaselineOffset), 10);
}

TEST_F(TextPaneTest, LineMultiplesAreBroughtIntoTheStoredRangeAndFillTheParagraph)
{
    setRuns({12, 12});
    TDTextView *editor = edit();
    ASSERT_TRUE(editor);
    // An insertion point, no selection: its whole paragraph changes.
    QTextCursor point = editor->cursor();
    // Position 3 lies in the only paragraph, so the first block's format is what changes.
    point.setPosition(3);
    editor->setCursor(point);
    const auto multiple = [this] {
        return box->fillStyle()->contents()->begin().blockFormat().doubleProperty(TDAttributedText::LineHeightMultiple);
    };
    const struct {
        const char *typed;
        double stored;
    } rows[] = {{"0.5", 0.5}, {"0", 0.1}, {"-3", 0.1}, {"1e9", 10}, {"2", 2}};
    for (const auto &row : rows) {
        type(pane().lineField, QString::fromLatin1(row.typed));
        EXPECT_DOUBLE_EQ(multiple(), row.stored) << row.typed;
        EXPECT_DOUBLE_EQ(text().lineValue(), row.stored) << row.typed;
    }
    // What cannot be read as a number changes nothing.
    type(pane().lineField, QStringLiteral("tall"));
    // The value is still 2, from the last valid row.
    EXPECT_DOUBLE_EQ(multiple(), 2);
}

TEST_F(TextPaneTest, RecentFontsHoldTheLastTwentyOneNewestFirstEachOnce)
{
    std::vector<double> sizes;
    // Sizes 8 to 32 are all distinct, which makes 25 different fonts against the 21 that are kept.
    for (int i = 0; i < 25; ++i)
        sizes.push_back(8 + i);
    setRuns(sizes);
    TDTextView *editor = edit();
    ASSERT_TRUE(editor);
    // Visiting each run records the font where the selection was.
    for (int i = 0; i <= 25; ++i) {
        QTextCursor at = editor->cursor();
        // Each step visits the start of run i. The last step is capped at characterCount() - 1,
        // which is the end of the text, because the count includes the final paragraph separator.
        at.setPosition(std::min(i * 5, box->fillStyle()->contents()->characterCount() - 1));
        editor->setCursor(at);
    }
    // And once more the first, which moves it to the front.
    QTextCursor first = editor->cursor();
    first.setPosition(0);
    editor->setCursor(first);
    const std::vector<QFont> &recent = text().recentFonts();
    // Only 21 of the 25 fonts remain.
    ASSERT_EQ(recent.size(), 21u);
    EXPECT_EQ(recent.front().pointSizeF(), 32); // the last run visited
    // No font appears twice in the list.
    for (size_t i = 0; i < recent.size(); ++i)
        for (size_t j = i + 1; j < recent.size(); ++j)
            EXPECT_FALSE(recent[i] == recent[j]) << i << " " << j;
    // The popup lists them after the panel's font.
    EXPECT_EQ(pane().fontPopup->count(), 22);
    EXPECT_EQ(pane().fontPopup->currentIndex(), 21);
}

TEST_F(TextPaneTest, ARecentFontChosenGoesToTheEditedSelection)
{
    setRuns({12, 30});
    TDTextView *editor = edit();
    ASSERT_TRUE(editor);
    QTextCursor at = editor->cursor();
    // Position 7 lies in the 30-point run, which starts at 5.
    at.setPosition(7);
    editor->setCursor(at); // records nothing yet: the old place is the end
    at.setPosition(2);
    editor->setCursor(at); // records the 30-point font
    ASSERT_FALSE(text().recentFonts().empty());
    EXPECT_EQ(text().recentFonts().front().pointSizeF(), 30);
    selectAll(editor);
    // The entry naming 30 is found by its text. Index 0 holds the panel's font, so a recent match
    // must come after it.
    const int index = pane().fontPopup->findText(QStringLiteral("30"), Qt::MatchContains);
    ASSERT_GT(index, 0);
    pane().fontPopup->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which only a user's choice sends. So the test emits
    // it to apply the font to the whole selection.
    Q_EMIT pane().fontPopup->activated(index);
    EXPECT_EQ(formatAt(0).font().pointSizeF(), 30);
}

TEST_F(TextPaneTest, AClosedEditorIsLetGoAndActionsChangeNothing)
{
    setRuns({12});
    TDTextView *editor = edit();
    ASSERT_TRUE(editor);
    selectAll(editor);
    // Stopping the edit makes the controller let go of the editor, even with all the text
    // selected.
    window->graphicView()->stopTextEditing();
    EXPECT_EQ(text().currentTextView(), nullptr);
    // The archived text is taken before three actions that would each change a selection, and
    // compared after them.
    const QString before = *TDAttributedText::archive(*box->fillStyle()->contents());
    type(pane().baselineField, QStringLiteral("50"));
    pane().lineSlider->setValue(TDTextPane::SliderScale);
    text().colorAction(Color::calibratedRGB(1, 0, 0));
    EXPECT_EQ(*TDAttributedText::archive(*box->fillStyle()->contents()), before);
}

TEST_F(TextPaneTest, TheFontPanelChangesOnlyWhatWasChangedInIt)
{
    setRuns({10, 20});
    // The box is selected, not edited, so the panel's changes go to all of its text.
    window->graphicView()->selectGraphics(TDGraphicArray{box});
    TDFontManager &manager = TDFontManager::shared();
    // The panel starts from the default font, and bigger differs from it only in size.
    manager.setSelectedFont(TDAttributedText::defaultFont(), false);
    QFont bigger = TDAttributedText::defaultFont();
    bigger.setPointSizeF(40);
    manager.panelChangedFont(bigger);
    // Every run of the selected box takes the size, and keeps its family.
    EXPECT_EQ(formatAt(0).font().pointSizeF(), 40);
    EXPECT_EQ(formatAt(6).font().pointSizeF(), 40);
    QFont serif = bigger;
    serif.setFamilies(QStringList{QStringLiteral("DejaVu Serif")});
    // The runs are reset to 10 and 20. serif differs from the last font set, bigger, only in
    // family, so the run sizes stay.
    setRuns({10, 20});
    manager.panelChangedFont(serif);
    EXPECT_EQ(formatAt(0).font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(formatAt(0).font().pointSizeF(), 10);
    EXPECT_EQ(formatAt(6).font().pointSizeF(), 20);
}

TEST_F(TextPaneTest, TheToolbarsFontsItemOpensTheFontPanel)
{
    TDDocumentToolbar *toolbar = window->documentToolbar();
    // Triggering the toolbar's Fonts item creates the panel and shows it.
    QAction *fonts = toolbar->itemWithIdentifier(TDDocumentToolbar::showFontsItemIdentifier);
    ASSERT_TRUE(fonts);
    fonts->trigger();
    ASSERT_TRUE(TDFontManager::shared().hasFontPanel());
    EXPECT_TRUE(TDFontManager::shared().fontPanel()->isVisible());
    // Quitting would close it.
    delete TDFontManager::shared().fontPanel();
}

// Text typed into a box the text tool made with a click, all of it
// selected, then the font panel: it opens on the text's own style (not the
// first the family lists), and a size too large for the box as it was
// grows the box, whose text shows in its own style.
TEST_F(TextPaneTest, TheFontPanelOpensOnTheTextsStyleAndALargerSizeGrowsTheBox)
{
    // The window is shown so the view receives events and can be grabbed.
    TDGraphicView *view = window->graphicView();
    window->show();
    view->selectTool(Tool::Text);
    // Sends a mouse event at a document point, mapped to view and global coordinates. sendEvent
    // delivers it at once.
    const auto press = [view](QEvent::Type type, Point at, Qt::MouseButtons buttons) {
        const QPointF local = view->widgetPointFromDocument(at);
        QMouseEvent event(type, local, view->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    };
    // A click with the text tool at (400, 300) makes a box and starts editing it.
    // inputEventHandled is called after each input.
    press(QEvent::MouseButtonPress, Point(400, 300), Qt::LeftButton);
    press(QEvent::MouseButtonRelease, Point(400, 300), Qt::NoButton);
    controller->inputEventHandled();
    TDTextView *editor = view->textEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(view, QStringLiteral("Upright"));
    controller->inputEventHandled();
    selectAll(editor);
    // The new box is the first selected graphic, and its height is kept for the growth check.
    const TDGraphicPtr typed = view->selection().front();
    const float heightBefore = typed->bounds().height();

    TDFontManager &manager = TDFontManager::shared();
    // The panel opens on the typed text's own font: upright and 12 points.
    manager.orderFrontFontPanel();
    QFontDialog *panel = manager.fontPanel();
    EXPECT_FALSE(panel->currentFont().italic()) << panel->currentFont().styleName().toStdString();
    EXPECT_EQ(panel->currentFont().pointSizeF(), 12);

    // The person picks 20 in the panel's size list.
    QFont twenty = panel->currentFont();
    twenty.setPointSizeF(20);
    // Setting the panel's font is expected to reach the edited text at once. Position 1 reads the
    // first character.
    panel->setCurrentFont(twenty);
    QTextCursor first(editor->document());
    first.setPosition(1);
    const QFont set = first.charFormat().font();
    EXPECT_EQ(set.pointSizeF(), 20);
    EXPECT_FALSE(set.italic());
    // The text pane shows the font actually set.
    EXPECT_TRUE(pane().fontPopup->itemText(0).contains(QStringLiteral("20")))
        << pane().fontPopup->itemText(0).toStdString();

    // The size went from 12 to 20 points, about 1.67 times, and the check asks the box to grow by
    // more than 1.4 times.
    view->stopTextEditing();
    controller->inputEventHandled();
    // The box grew to show the larger text, and the text shows in it.
    EXPECT_GT(typed->bounds().height(), heightBefore * 1.4f);
    // Counts the pixels darker than mid-grey inside the box, clipped to the grabbed image, to show
    // that the text is drawn.
    const QImage seen = view->grab().toImage();
    const QRect box = view->widgetRectFromDocument(typed->bounds()) & seen.rect();
    int ink = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ink += qGray(seen.pixel(x, y)) < 128;
    EXPECT_GT(ink, 40);
    delete manager.fontPanel();
}
