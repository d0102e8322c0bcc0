// Zoom steps and the zoom popup of the scroll view, and the zoom, hand and
// dropper tools.

#include "CanvasTestSupport.h"

#include "canvas/TDZoomController.h"

#include "model/TDFillStyle.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

using namespace scrivane;
using namespace scrivane::canvastest;

namespace {

// Collects the item texts in popup order, so the tests can check where a custom entry was placed
// and how many custom entries are present.
QStringList titles(const QComboBox *popup)
{
    QStringList result;
    for (int i = 0; i < popup->count(); ++i)
        result.append(popup->itemText(i));
    return result;
}

} // namespace

// Listed entries show as whole percentages ("400%"), while a zoom with no listed match shows as a
// custom entry with one decimal ("300.0%"). For example, 1.5 × 2 = 3 matches no entry, so "300.0%"
// appears. The last two cases show that zoomBy does not go above 256 or below 0.05, and that both
// limits appear as custom entries.
TEST_F(CanvasTest, ZoomStepsSelectTheMatchingEntryOrInsertOneCustomEntry)
{
    QComboBox *popup = scroll->scalePopUpButton();
    ASSERT_NE(popup, nullptr);
    // The fixture starts every test at actual size.
    EXPECT_EQ(popup->currentText(), QStringLiteral("100%"));

    struct Case {
        const char *name;
        float from;
        float factor;
        float expected;
        const char *shown;
    };
    const Case cases[] = {
        {"200% in", 2, 2, 4, "400%"},
        {"150% in", 1.5f, 2, 3, "300.0%"},
        {"out to a listed value", 1, 0.5f, 0.5f, "50%"},
        {"above the largest", 256, 2, 256, "25600.0%"},
        {"below the smallest", 0.05f, 0.5f, 0.05f, "5.0%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets its own starting scale, so the result of the previous case does not carry
        // over.
        scroll->setScaleFactor(c.from, true);
        view->zoomController().zoomBy(c.factor);
        EXPECT_FLOAT_EQ(view->zoom(), c.expected);
        EXPECT_EQ(popup->currentText(), QString::fromLatin1(c.shown));
    }

    // 300% goes between 200% and 400%; a second custom zoom replaces it.
    scroll->setScaleFactor(3, true);
    // The popup stays in ascending order, so the custom 300% entry sits directly after "200%".
    EXPECT_EQ(titles(popup).indexOf(QStringLiteral("300.0%")), titles(popup).indexOf(QStringLiteral("200%")) + 1);
    scroll->setScaleFactor(1.375f, true);
    EXPECT_EQ(popup->currentText(), QStringLiteral("137.5%"));
    // Only the one-decimal custom form matches digit, dot, digit, percent. A count of 1 shows that
    // "137.5%" replaced "300.0%" instead of being added beside it. On failure, the streamed
    // message prints every title.
    EXPECT_EQ(titles(popup).filter(QRegularExpression(QStringLiteral("[0-9]\\.[0-9]%"))).size(), 1) << titles(popup).join(u' ').toStdString();
    // Exactly 25% counts as no match: a custom entry before "25%".
    scroll->setScaleFactor(0.25f, true);
    // The custom entry goes at index 0, ahead of the smallest listed entry, and becomes the
    // current one.
    EXPECT_EQ(popup->itemText(0), QStringLiteral("25.0%"));
    EXPECT_EQ(popup->currentIndex(), 0);
}

// zoomIn makes the view widget wider and keeps the middle of the visible rectangle within 2 units
// of where it was. actualSize then returns the zoom to exactly 1.
TEST_F(CanvasTest, ZoomChangesTheCanvasSizeAndKeepsTheCentre)
{
    const int before = view->width();
    const Rect visible = view->visibleRect();
    view->zoomController().zoomIn();
    EXPECT_GT(view->width(), before);
    const Rect after = view->visibleRect();
    EXPECT_NEAR(after.midX(), visible.midX(), 2);
    EXPECT_NEAR(after.midY(), visible.midY(), 2);
    view->zoomController().actualSize();
    EXPECT_FLOAT_EQ(view->zoom(), 1);
}

// Index 5 of this popup is the 200% entry, and the last index opens the custom field. "0", "abc%"
// and "-20" are rejected and leave 1.5 from the case before. "37.5" with no percent sign is still
// read as a percentage (0.375). The field is closed after every customAction, whether or not its
// text is accepted.
TEST_F(CanvasTest, PopupChoiceAndCustomField)
{
    QComboBox *popup = scroll->scalePopUpButton();
    scroll->scalePopUpAction(5);
    EXPECT_FLOAT_EQ(scroll->scaleFactor(), 2);

    struct Case {
        const char *typed;
        float expected;
    };
    const Case cases[] = {{"150%", 1.5f}, {"0", 1.5f}, {"abc%", 1.5f}, {"-20", 1.5f}, {"37.5", 0.375f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        scroll->scalePopUpAction(popup->count() - 1);
        ASSERT_NE(scroll->customField(), nullptr);
        scroll->customField()->setText(QString::fromLatin1(c.typed));
        scroll->customAction();
        EXPECT_FLOAT_EQ(scroll->scaleFactor(), c.expected);
        EXPECT_EQ(scroll->customField(), nullptr);
    }
}

// Removing the horizontal scroller puts the scale back to 1 and takes the popup away with it.
TEST_F(CanvasTest, TurningOffTheHorizontalScrollerResetsTheZoomOnly)
{
    scroll->setScaleFactor(2, true);
    scroll->setHasHorizontalScroller(false);
    EXPECT_FLOAT_EQ(scroll->scaleFactor(), 1);
    EXPECT_EQ(scroll->scalePopUpButton(), nullptr);
}

// A plain click doubles the zoom and an Alt click halves it. Either way, the tool falls back to
// Select after one use. When zooming in, the clicked point becomes the centre of the visible
// rectangle.
TEST_F(CanvasTest, ZoomToolClicksAndBands)
{
    struct Case {
        const char *name;
        Qt::KeyboardModifiers modifiers;
        float expected;
    };
    for (const Case &c : {Case{"click", Qt::NoModifier, 2}, Case{"option click", Qt::AltModifier, 0.5f}}) {
        SCOPED_TRACE(c.name);
        scroll->setScaleFactor(1, true);
        toolbar->toolStrip()->select(Tool::Zoom);
        const Point target(300, 400);
        click(at(target), c.modifiers);
        EXPECT_FLOAT_EQ(view->zoom(), c.expected);
        EXPECT_EQ(view->drawMode(), Tool::Select) << "an unlocked zoom tool is used once";
        if (c.expected > 1) {
            const Rect visible = view->visibleRect();
            EXPECT_NEAR(visible.midX(), target.x, 2);
            EXPECT_NEAR(visible.midY(), target.y, 2);
        }
    }

    scroll->setScaleFactor(1, true);
    toolbar->toolStrip()->select(Tool::Zoom);
    drag(at(Point(100, 100)), at(Point(200, 150)));
    const QSize content = scroll->contentSize();
    // The band from (100,100) to (200,150) is 101 × 51 units, counting both ends. The zoom fits it
    // into the content area on its tighter axis. For example, a 700 × 500 area gives min(6.93,
    // 9.80) ≈ 6.93.
    EXPECT_NEAR(view->zoom(), std::min(content.width() / 101.0, content.height() / 51.0), 0.02);
    // After the drag, the rubber band is cleared.
    EXPECT_EQ(view->rubberbandRect(), Rect());
}

TEST_F(CanvasTest, HandToolScrollsWithThePointer)
{
    // At 4× there is room to scroll both ways. processEvents lets the scroll bars take the larger
    // ranges before they are set to the middle of them.
    scroll->setScaleFactor(4, true);
    QApplication::processEvents();
    QScrollBar *h = scroll->horizontalScrollBar();
    QScrollBar *v = scroll->verticalScrollBar();
    h->setValue(h->maximum() / 2);
    v->setValue(v->maximum() / 2);
    const int h0 = h->value(), v0 = v->value();
    toolbar->toolStrip()->select(Tool::Hand);
    // In window coordinates the pointer moves 40 left and 30 up; the
    // canvas moves with it (the press point stays under the pointer).
    // The pointer is where it is in the window, while the canvas moves under it.
    const auto inView = [this](QPointF inWindow) { return view->mapFrom(window.get(), inWindow); };
    const QPointF start(400, 300);
    press(inView(start));
    move(inView(start + QPointF(-20, -15)));
    move(inView(start + QPointF(-40, -30)));
    release(inView(start + QPointF(-40, -30)));
    // Moving the pointer 40 left and 30 up advances the scroll bars by the same number of widget
    // pixels, whatever the zoom.
    EXPECT_NEAR(h->value() - h0, 40, 2);
    EXPECT_NEAR(v->value() - v0, 30, 2);
}

// Both rectangles are 50 × 50, so (125,125) lies inside the red source and (500,500) lies on empty
// canvas.
TEST_F(CanvasTest, DropperCopiesTheStyleOfTheGraphicUnderThePress)
{
    const auto source = filledRectangle(Rect(100, 100, 50, 50), Color::calibratedRGB(1, 0, 0));
    const auto target = filledRectangle(Rect(300, 100, 50, 50), Color::calibratedRGB(0, 0, 1));
    addQuietly(source);
    addQuietly(target);

    // With a selection the selected graphics take the style.
    view->selectGraphics({target});
    toolbar->toolStrip()->select(Tool::Dropper);
    click(at(Point(125, 125)));
    // The selected blue target took the red fill of the graphic under the click.
    EXPECT_FLOAT_EQ(target->fillStyle()->color().redComponent(), 1);

    // Without one, the inspector's style graphic does; empty canvas does nothing.
    view->clearSelection();
    inspector.style = filledRectangle(Rect(0, 0, 1, 1), Color::calibratedRGB(0, 1, 0));
    toolbar->toolStrip()->select(Tool::Dropper);
    click(at(Point(500, 500)));
    // A click on empty canvas leaves the inspector's style graphic green.
    EXPECT_FLOAT_EQ(inspector.style->fillStyle()->color().greenComponent(), 1);
    toolbar->toolStrip()->select(Tool::Dropper);
    click(at(Point(125, 125)), Qt::ShiftModifier);
    // A Shift-click on the red source copies red into the inspector's style graphic, which
    // replaces its green completely.
    EXPECT_FLOAT_EQ(inspector.style->fillStyle()->color().redComponent(), 1);
    EXPECT_FLOAT_EQ(inspector.style->fillStyle()->color().greenComponent(), 0);
}

// zoomToFit widens the visible rectangle to take in both a graphic placed off the paper at
// (-200,-100) and the paper's far corner.
TEST_F(CanvasTest, ZoomToFitShowsPaperAndGraphics)
{
    addQuietly(filledRectangle(Rect(-200, -100, 50, 50), Color::black()));
    view->zoomController().zoomToFit();
    const Rect visible = view->visibleRect();
    const Rect paper = document->paperBounds();
    EXPECT_LE(visible.minX(), -200);
    EXPECT_LE(visible.minY(), -100);
    EXPECT_GE(visible.maxX(), paper.maxX());
    EXPECT_GE(visible.maxY(), paper.maxY());
}

// Return accepts "250" (2.5). Moving focus away with only "%" typed closes the field and keeps
// 2.5. In both cases the popup still shows "250.0%", so the rejected edit leaves the earlier
// custom entry alone.
TEST_F(CanvasTest, CustomFieldEndsWithReturnOrWhenLeft)
{
    QComboBox *popup = scroll->scalePopUpButton();
    struct Case {
        const char *name;
        const char *typed;
        bool leave;
        float expected;
    };
    const Case cases[] = {{"return", "250", false, 2.5f}, {"left empty", "%", true, 2.5f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scroll->scalePopUpAction(popup->count() - 1);
        QLineEdit *field = scroll->customField();
        ASSERT_NE(field, nullptr);
        field->setText(QString::fromLatin1(c.typed));
        if (c.leave)
            view->setFocus();
        else
            QTest::keyClick(field, Qt::Key_Return);
        // Lets queued events run, so the focus change or key press and the closing of the field
        // are handled before the checks.
        QApplication::processEvents();
        EXPECT_EQ(scroll->customField(), nullptr);
        EXPECT_FLOAT_EQ(scroll->scaleFactor(), c.expected);
        EXPECT_EQ(popup->currentText(), QStringLiteral("250.0%"));
    }
}
