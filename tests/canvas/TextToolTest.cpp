// The text tool and in-place text editing on the canvas, through simulated
// pointer and key events.

#include "CanvasTestSupport.h"

#include "canvas/TDCanvasCommands.h"
#include "canvas/TDTextView.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphicTextEditing.h"
#include "model/TDStrokeStyle.h"
#include "model/TDTextLayout.h"
#include "model/TDUndoManager.h"
#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QTest>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

using namespace scrivane;
using namespace scrivane::canvastest;

namespace {

TDGraphicPtr onlyGraphic(const TDGraphicArray &graphics)
{
    // Null for zero or several graphics, so the ASSERT_TRUE that follows also fails when an action
    // made more than one graphic.
    return graphics.size() == 1 ? graphics.front() : nullptr;
}

} // namespace

TEST_F(CanvasTest, TextToolClickOpensAGrowingBoxThatFitsItsTextWhenEditingEnds)
{
    chooseTool(Tool::Text);
    click(at(Point(100, 100)));
    const TDGraphicPtr text = onlyGraphic(layerGraphics());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->fillStyle()->style(), TDFillText);
    EXPECT_EQ(text->strokeStyle()->style(), TDStrokeNone);
    ASSERT_TRUE(view->textEditor());
    EXPECT_EQ(view->editingGraphic(), text.get());
    EXPECT_TRUE(text->editingText());
    const Rect startFrame = view->textEditor()->frame();
    // A click gives no size, so the box opens narrow, 10 wide, and grows with the text.
    EXPECT_NEAR(startFrame.width(), 10, 0.01);

    QTest::keyClicks(view, QStringLiteral("Hello world"));
    EXPECT_EQ(text->fillStyle()->contents()->toPlainText(), QStringLiteral("Hello world"));
    EXPECT_GT(view->textEditor()->frame().width(), 50) << "the box grows with the text";

    // A press elsewhere ends the editing; the box takes the text's size.
    click(at(Point(400, 400)));
    EXPECT_FALSE(view->textEditor());
    EXPECT_FALSE(text->editingText());
    // A width of 1e6 keeps the text from wrapping, which matches the single line of a box that
    // grows to fit.
    const Size needed = TDGraphicTextEditing(*text).requiredSize(1e6f);
    EXPECT_NEAR(text->bounds().width(), needed.width, 0.5);
    EXPECT_NEAR(text->bounds().height(), needed.height, 0.5);
    EXPECT_NEAR(needed.height, 17, 0.5); // one 12-point line and 3 points
}

TEST_F(CanvasTest, TextBoxDraggedToASizeKeepsItAndWrapsInside)
{
    chooseTool(Tool::Text);
    drag(at(Point(100, 100)), at(Point(300, 200)));
    const TDGraphicPtr text = onlyGraphic(layerGraphics());
    ASSERT_TRUE(text);
    ASSERT_TRUE(view->textEditor());
    const Rect box = text->bounds();
    QTest::keyClicks(view, QStringLiteral("one two three four five six seven eight nine ten eleven twelve"));
    // Alt+Return ends the editing without putting a paragraph break into the text.
    key(Qt::Key_Return, Qt::AltModifier);
    EXPECT_FALSE(view->textEditor()) << "Alt+Return ends the editing";
    EXPECT_EQ(text->bounds(), box);
    EXPECT_GT(text->fillStyle()->textLayout().lineCount(), 1);
    // The typing is one step, the creation the one before it.
    TDUndoManager *undo = document->undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Typing"));
    undo->undo();
    // Undoing the typing leaves the box in place but empties its contents.
    EXPECT_TRUE(text->fillStyle()->contents()->isEmpty());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Create Text"));
}

TEST_F(CanvasTest, ReturnStartsAParagraphAndBackspaceDeletes)
{
    chooseTool(Tool::Text);
    click(at(Point(100, 100)));
    ASSERT_TRUE(view->textEditor());
    QTest::keyClicks(view, QStringLiteral("ab"));
    key(Qt::Key_Return);
    QTest::keyClicks(view, QStringLiteral("cd"));
    key(Qt::Key_Backspace);
    key(Qt::Key_Left);
    QTest::keyClicks(view, QStringLiteral("x"));
    const TDGraphicPtr text = onlyGraphic(layerGraphics());
    ASSERT_TRUE(text);
    // Traced: "ab", a break, and "cd"; Backspace removes d; Left moves the cursor before c; and
    // "x" lands there, giving "ab\nxc".
    EXPECT_EQ(text->fillStyle()->contents()->toPlainText(), QStringLiteral("ab\nxc"));
    // Ctrl+Z undoes typing inside the editor.
    key(Qt::Key_Z, Qt::ControlModifier);
    // Only the last typing, the "x", is undone.
    EXPECT_EQ(text->fillStyle()->contents()->toPlainText(), QStringLiteral("ab\nc"));
}

TEST_F(CanvasTest, EditingEndsWhenUndoRemovesTheGraphic)
{
    chooseTool(Tool::Text);
    click(at(Point(100, 100)));
    QTest::keyClicks(view, QStringLiteral("gone"));
    ASSERT_TRUE(view->textEditor());
    const TDGraphicPtr text = onlyGraphic(layerGraphics());
    // One undo, made while the editor is open, takes the new graphic off the layer.
    document->undoManager()->undo();
    EXPECT_TRUE(layerGraphics().empty());
    EXPECT_FALSE(view->textEditor());
    EXPECT_EQ(view->editingGraphic(), nullptr);
    EXPECT_FALSE(text->editingText());
    // Keys no longer reach a text.
    QTest::keyClicks(view, QStringLiteral("more"));
    // The contents stay "gone": after the editor closed, typing "more" reached no text.
    EXPECT_EQ(text->fillStyle()->contents()->toPlainText(), QStringLiteral("gone"));
}

TEST_F(CanvasTest, EditingEndsWhenTheWindowCloses)
{
    chooseTool(Tool::Text);
    click(at(Point(100, 100)));
    const TDGraphicPtr text = onlyGraphic(layerGraphics());
    ASSERT_TRUE(text && text->editingText());
    // Destroying the window has to end the editing, so the graphic is no longer marked as being
    // edited.
    window.reset();
    EXPECT_FALSE(text->editingText());
}

TEST_F(CanvasTest, DoubleClickWithTheSelectToolOpensTheEditorAndTypingIsOneUndoStep)
{
    chooseTool(Tool::Text);
    drag(at(Point(100, 100)), at(Point(300, 200)));
    QTest::keyClicks(view, QStringLiteral("first"));
    click(at(Point(500, 500)));
    const TDGraphicPtr text = onlyGraphic(layerGraphics());
    ASSERT_TRUE(text);
    ASSERT_FALSE(view->textEditor());
    // Emptying the undo history leaves the second edit as the only step, so the undo at the end
    // must return exactly to "first".
    document->undoManager()->removeAllActions();

    // The box has a text fill: a double click on it edits it again.
    press(at(Point(120, 105)));
    release(at(Point(120, 105)));
    // This follows Qt's order for a real double click: a press and release, then the second press
    // delivered as a MouseButtonDblClick, then its release.
    QMouseEvent twice(QEvent::MouseButtonDblClick, at(Point(120, 105)), view->mapToGlobal(at(Point(120, 105))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &twice);
    release(at(Point(120, 105)));
    ASSERT_TRUE(view->textEditor());
    // Ctrl+End puts the cursor at the end of the text, so " second" is added after "first".
    key(Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(view, QStringLiteral(" second"));
    click(at(Point(500, 500)));
    EXPECT_EQ(text->fillStyle()->contents()->toPlainText(), QStringLiteral("first second"));
    document->undoManager()->undo();
    EXPECT_EQ(text->fillStyle()->contents()->toPlainText(), QStringLiteral("first"));
}

namespace {

bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    // Only the red, green and blue channels are compared, within a tolerance that allows for
    // rounding when colours are blended.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST_F(CanvasTest, TextBackgroundsShowTheFillColourBehindTheTextAndTheEditor)
{
    chooseTool(Tool::Text);
    drag(at(Point(100, 100)), at(Point(300, 200)));
    QTest::keyClicks(view, QStringLiteral("Hi"));
    click(at(Point(500, 500)));
    const TDGraphicPtr text = onlyGraphic(layerGraphics());
    ASSERT_TRUE(text);
    text->fillStyle()->setColor(Color::calibratedRGB(0, 0, 1, 0.5f));
    // Inside the box, which runs from 100 to 300 across and 100 to 200 down, and away from the
    // short text "Hi".
    const Point empty(280, 180); // inside the box, away from the text
    // Half-opaque blue over white: red and green are 0.5 × 255 ≈ 127, and blue stays 255.
    const QColor halfBlueOnWhite(127, 127, 255);

    // Without the background flag only the text is painted.
    EXPECT_TRUE(near(pixelAt(empty), Qt::white)) << pixelAt(empty).name().toStdString();
    text->fillStyle()->setTextBackground(true);
    EXPECT_TRUE(near(pixelAt(empty), halfBlueOnWhite)) << pixelAt(empty).name().toStdString();

    // The editor shows the colour over white, opaque, whatever the flag.
    text->fillStyle()->setTextBackground(false);
    // Passing a null event opens the editor straight away, without any pointer event.
    text->startEditingWithEvent(nullptr, view);
    ASSERT_TRUE(view->textEditor());
    const Color background = view->textEditor()->background();
    EXPECT_NEAR(background.alpha(), 1, 1e-6);
    // The editor uses the half-opaque blue as if it had already been laid over white: red is 0.5 ×
    // 0 + 0.5 × 1 = 0.5, and blue is 1.
    EXPECT_NEAR(background.redComponent(), 0.5, 1e-3);
    EXPECT_NEAR(background.blueComponent(), 1, 1e-3);
    EXPECT_TRUE(near(pixelAt(empty), halfBlueOnWhite)) << pixelAt(empty).name().toStdString();
    // Outside the box the page shows.
    EXPECT_TRUE(near(pixelAt(Point(320, 180)), Qt::white));
}

TEST_F(CanvasTest, ChangeFontGoesToTheEditedSelectionElseToEverySelectedText)
{
    chooseTool(Tool::Text);
    drag(at(Point(100, 100)), at(Point(300, 200)));
    QTest::keyClicks(view, QStringLiteral("one two"));
    // The editor's selection only: "two" becomes 20 points.
    key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    const auto toTwenty = [](const QFont &font) {
        QFont f = font;
        f.setPointSizeF(20);
        return f;
    };
    view->commands().text().changeFont(toTwenty);
    const TDGraphicPtr text = onlyGraphic(layerGraphics());
    ASSERT_TRUE(text);
    QTextDocument *contents = text->fillStyle()->contents();
    auto sizeAt = [contents](int position) {
        QTextCursor c(contents);
        // A cursor reports the format of the character before it, so position + 1 reads the
        // character at position. In "one two", position 0 is the 'o' of "one" and position 5 is
        // the 'w' of "two".
        c.setPosition(position + 1);
        // resolve fills in any properties a run leaves unset from the document's default font, so
        // unchanged text reads as 12 points.
        return c.charFormat().font().resolve(contents->defaultFont()).pointSizeF();
    };
    EXPECT_EQ(sizeAt(0), 12);
    EXPECT_EQ(sizeAt(5), 20);
    click(at(Point(500, 500)));

    // Not editing: every run of every selected text box, one undo step,
    // each run keeping its family.
    view->selectGraphics(TDGraphicArray{text});
    document->undoManager()->removeAllActions();
    const auto toSerif = [](const QFont &font) {
        QFont f = font;
        f.setFamilies(QStringList{QStringLiteral("DejaVu Serif")});
        return f;
    };
    // Now that the editor is closed, the change goes to every run of each selected text. The
    // family changes, but each run's size stays the same.
    view->commands().text().changeFont(toSerif);
    QTextCursor last(contents);
    last.movePosition(QTextCursor::End);
    EXPECT_EQ(last.charFormat().font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(sizeAt(5), 20);
    EXPECT_EQ(sizeAt(0), 12);
    ASSERT_TRUE(document->undoManager()->canUndo());
    document->undoManager()->undo();
    // The cursor at the end is still valid after the undo, and the last run's family resolves to
    // the default font's family once more.
    EXPECT_EQ(last.charFormat().font().resolve(contents->defaultFont()).family(), QStringLiteral("DejaVu Sans"));
}

TEST_F(CanvasTest, TheEditorAnnouncesSelectionAndAttributeChanges)
{
    std::vector<QString> heard;
    int lastOld = -1;
    NotificationCenter &centre = NotificationCenter::defaultCenter();
    // Both observers are registered with this test as their owner, so removeObserver(this) at the
    // end drops them both before the locals their lambdas capture go out of scope.
    centre.addObserver(this, TDTextView::selectionDidChangeNotification, nullptr, [&](const Notification &n) {
        heard.push_back(n.name);
        lastOld = n.userInfo.value(QStringLiteral("OldSelectedLocation")).toInt();
        EXPECT_EQ(qobject_cast<TDTextView *>(n.userInfo.value(QStringLiteral("TextView")).value<QObject *>()),
                  n.object);
    });
    centre.addObserver(this, TDTextView::typingAttributesDidChangeNotification, nullptr,
                       [&](const Notification &n) { heard.push_back(n.name); });
    chooseTool(Tool::Text);
    drag(at(Point(100, 100)), at(Point(300, 200)));
    EXPECT_GE(std::count(heard.begin(), heard.end(), TDTextView::selectionDidChangeNotification), 1)
        << "an editor announces itself when it opens";
    QTest::keyClicks(view, QStringLiteral("abc"));
    // Typing "c" moves the cursor from 2 to 3, so the last selection change reports 2 as the old
    // location.
    EXPECT_EQ(lastOld, 2);
    heard.clear();
    view->textEditor()->changeAttributes([](const QTextCharFormat &f) {
        QTextCharFormat changed = f;
        changed.setForeground(QColor(Qt::red));
        return changed;
    });
    // A change of attributes sends exactly one notification, with no selection change alongside
    // it.
    EXPECT_EQ(heard, std::vector<QString>{TDTextView::typingAttributesDidChangeNotification});
    centre.removeObserver(this);
}

// Opening a text box names no step but its creation, whether the click lands
// on another graphic or the box is left empty.
TEST_F(CanvasTest, ATextBoxClickedOverAPathIsOneStepNamedAfterItsCreation)
{
    TDBezierPath path;
    // The path runs across y 100 from x 100 to 300, so the click at (200, 100) lands on it.
    path.moveTo(Point(100, 100));
    path.lineTo(Point(300, 100));
    addQuietly(TDBezierGraphic::graphicWithBezierPath(path));
    TDUndoManager *undo = document->undoManager();
    undo->removeAllActions();
    chooseTool(Tool::Text);
    click(at(Point(200, 100)));
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Create Text"));
    click(at(Point(500, 500)));
    EXPECT_FALSE(view->textEditor());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Create Text"));
    undo->undo();
    EXPECT_EQ(layerGraphics().size(), 1u);
    // A single undo removes the new text box and leaves only the path, and no step remains, so
    // opening and leaving the box was one step.
    EXPECT_FALSE(undo->canUndo());
}

// A box edited again keeps its size, but a font size chosen too large for it
// must not leave its text invisible: the box grows, in the same step.
TEST_F(CanvasTest, ATextSizeTooLargeForItsBoxGrowsTheBoxInsteadOfHidingTheText)
{
    chooseTool(Tool::Text);
    click(at(Point(100, 100)));
    QTest::keyClicks(view, QStringLiteral("Hello"));
    click(at(Point(500, 500)));
    const TDGraphicPtr text = onlyGraphic(layerGraphics());
    ASSERT_TRUE(text);
    const Rect before = text->bounds();
    ASSERT_EQ(text->fillStyle()->textLayout().lineCount(), 1);

    // The box was fitted to "Hello", so its centre lies on the text, and the double click there
    // opens the editor again.
    doubleClick(at(Point(before.midX(), before.midY())));
    ASSERT_TRUE(view->textEditor());
    QTextCursor all(view->textEditor()->document());
    all.select(QTextCursor::Document);
    QTextCharFormat larger;
    QFont font = all.charFormat().font();
    font.setPointSizeF(20);
    larger.setFont(font);
    // The format is merged over the whole document, so every character becomes 20 points while
    // keeping the rest of its font.
    all.mergeCharFormat(larger);
    click(at(Point(500, 500)));
    ASSERT_FALSE(view->textEditor());

    EXPECT_EQ(text->fillStyle()->textLayout().lineCount(), 1);
    // The text goes from 12 to 20 points on one line, so the height must grow well past its fitted
    // value. Its origin stays where it was.
    EXPECT_GT(text->bounds().height(), before.height() * 1.4f);
    EXPECT_EQ(text->bounds().origin, before.origin);
    document->undoManager()->undo();
    // One undo brings back both the font size and the old bounds.
    EXPECT_EQ(text->bounds(), before);
    EXPECT_EQ(text->fillStyle()->textLayout().lineCount(), 1);
}
