// The text commands of the menus (Bigger, Smaller, Center, Copy and Paste
// Style, Find, Center Objects) on the text edited in place and on selected
// text boxes, and the keys that go to them while text is edited and to the
// drawing's commands otherwise.

#include "AppTestSupport.h"

#include "canvas/TDCanvasCommands.h"
#include "canvas/TDGraphicView.h"
#include "canvas/TDTextView.h"
#include "model/TDAttributedText.h"
#include "model/TDFillStyle.h"
#include "model/TDUndoManager.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

using namespace scrivane;
using namespace scrivane::apptest;

namespace {

class TextCommandsTest : public AppFixture {
public:
    // Waits until the new window is really active before focusing the graphic view, so the key
    // clicks that key() sends reach the view and its text editor.
    void SetUp() override
    {
        document = controller->newDocument();
        window = controller->windowForDocument(document);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        view()->setFocus();
    }

    TDGraphicView *view() const { return window->graphicView(); }

    // A text box holding the text at 12 points, left aligned.
    TDGraphicPtr textBox(const Rect &rect, const QString &text)
    {
        auto box = addRectangle(document, rect);
        box->fillStyle()->setStyle(TDFillStyle::TextFill);
        box->fillStyle()->setContents(text);
        // Clearing the undo history here keeps the box's creation and contents out of it, so a
        // test that undoes once and then checks canUndo() sees only the command's own step.
        document->undoManager()->removeAllActions();
        return box;
    }
    // A cursor's charFormat is the format of the character before its position, so position + 1
    // reads the character at index position; resolve fills any size the character leaves unset
    // from the document's default font, e.g. 12 for untouched text.
    static double sizeAt(const TDGraphicPtr &box, int position)
    {
        QTextCursor c(box->fillStyle()->contents());
        c.setPosition(position + 1);
        return c.charFormat().font().resolve(box->fillStyle()->contents()->defaultFont()).pointSizeF();
    }
    // Only the first paragraph's alignment is read; every box in these tests holds a single
    // paragraph.
    static Qt::Alignment alignmentOf(const TDGraphicPtr &box)
    {
        return box->fillStyle()->contents()->begin().blockFormat().alignment();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(view(), k, modifiers);
        controller->inputEventHandled();
    }
    // Selecting only the box and pressing Return opens it for editing; the result is null if no
    // editor opened, which callers assert against.
    TDTextView *edit(const TDGraphicPtr &box)
    {
        view()->selectGraphics({box});
        key(Qt::Key_Return);
        return view()->textEditor();
    }
    QAction *item(const char *name) const { return window->action(QString::fromLatin1(name)); }

    TDDocument *document = nullptr;
    TDDocumentWindow *window = nullptr;
};

} // namespace

// On selected text boxes each command changes the whole text of every one
// of them, as one undo step.
TEST_F(TextCommandsTest, OnSelectedTextBoxesEachCommandIsOneUndoStep)
{
    const auto a = textBox(Rect(10, 10, 200, 100), QStringLiteral("first box"));
    const auto b = textBox(Rect(10, 200, 200, 100), QStringLiteral("second box"));
    const auto plain = addRectangle(document, Rect(300, 10, 50, 50));
    // The plain rectangle is added outside textBox(), so its creation is cleared from the undo
    // history separately.
    document->undoManager()->removeAllActions();
    // Each row names a menu action and a check that it took effect; from the 12-point default,
    // Bigger gives 13 and Smaller 11, one point each way.
    const struct {
        const char *item;
        std::function<bool(const TDGraphicPtr &)> changed;
    } rows[] = {
        {"biggerText", [](const TDGraphicPtr &g) { return sizeAt(g, 3) == 13; }},
        {"smallerText", [](const TDGraphicPtr &g) { return sizeAt(g, 3) == 11; }},
        {"centerText", [](const TDGraphicPtr &g) { return alignmentOf(g) == Qt::AlignHCenter; }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.item);
        view()->selectGraphics({plain});
        // Menu items are enabled only after validateMenus() has looked at the current selection,
        // so it runs after every change of selection.
        window->validateMenus();
        EXPECT_FALSE(item(row.item)->isEnabled()) << "no text to act on";
        // The plain rectangle sits between the two text boxes, so the command must skip it without
        // stopping at it.
        view()->selectGraphics({a, plain, b});
        window->validateMenus();
        ASSERT_TRUE(item(row.item)->isEnabled());
        item(row.item)->trigger();
        EXPECT_TRUE(row.changed(a));
        EXPECT_TRUE(row.changed(b));
        ASSERT_TRUE(document->undoManager()->canUndo());
        document->undoManager()->undo();
        // After one undo both boxes are back and nothing is left to undo, which shows the two
        // boxes changed in a single step.
        EXPECT_FALSE(row.changed(a));
        EXPECT_FALSE(row.changed(b));
        EXPECT_EQ(a->fillStyle()->contents()->toPlainText(), QStringLiteral("first box"));
        EXPECT_FALSE(document->undoManager()->canUndo()) << "one step";
    }

    // A style copied from one box is pasted over the other's whole text.
    QTextCursor all(a->fillStyle()->contents());
    all.select(QTextCursor::Document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(20);
    all.mergeCharFormat(bold);
    view()->selectGraphics({a});
    item("copyStyle")->trigger();
    view()->selectGraphics({b});
    item("pasteStyle")->trigger();
    // Positions 2 and 8 of "second box" lie near its start and end, so the 20-point size covers
    // the whole text.
    EXPECT_EQ(sizeAt(b, 2), 20);
    EXPECT_EQ(sizeAt(b, 8), 20);
    EXPECT_EQ(b->fillStyle()->contents()->toPlainText(), QStringLiteral("second box"));
    document->undoManager()->undo();
    EXPECT_EQ(sizeAt(b, 2), 12);
}

// While text is edited, the keys of Zoom, Center Objects, Group, Ungroup
// and Paste in Place act on the text; once the editing ends they are the
// drawing's again.
TEST_F(TextCommandsTest, KeysGoToTheEditedTextAndBackToTheDrawing)
{
    const auto box = textBox(Rect(10, 10, 300, 100), QStringLiteral("one word, one more word"));
    // The second box gets a 30-point style that is copied now, so Ctrl+Alt+V has a style to paste
    // later.
    const auto other = textBox(Rect(10, 200, 300, 100), QStringLiteral("styled"));
    QTextCursor all(other->fillStyle()->contents());
    all.select(QTextCursor::Document);
    QTextCharFormat big;
    big.setFontPointSize(30);
    all.mergeCharFormat(big);
    view()->selectGraphics({other});
    item("copyStyle")->trigger();

    TDTextView *editor = edit(box);
    ASSERT_NE(editor, nullptr);
    QTextCursor first = editor->cursor();
    first.setPosition(0);
    // Selects "one", characters 0 to 3, so sizeAt(box, 1) reads a selected character.
    first.setPosition(3, QTextCursor::KeepAnchor);
    editor->setCursor(first);
    // A menu opened and closed hands the keyboard back to the text.
    QFocusEvent toMenu(QEvent::FocusOut, Qt::PopupFocusReason), fromMenu(QEvent::FocusIn, Qt::PopupFocusReason);
    // A focus change with PopupFocusReason is what a menu opening and closing sends the view.
    QApplication::sendEvent(view(), &toMenu);
    QApplication::sendEvent(view(), &fromMenu);

    key(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(sizeAt(box, 1), 13) << "Ctrl+= makes the selection bigger";
    // Two steps down, 13 to 12 to 11, land one point below the start.
    key(Qt::Key_Minus, Qt::ControlModifier);
    key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(sizeAt(box, 1), 11) << "Ctrl+- makes it smaller";
    key(Qt::Key_Bar, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(alignmentOf(box), Qt::AlignHCenter) << "Ctrl+Shift+\\ centres the paragraph";
    key(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(sizeAt(box, 1), 30) << "Ctrl+Alt+V pastes the style";
    // Index 5 is inside "word", outside the selection, so it keeps the default 12.
    EXPECT_EQ(sizeAt(box, 5), 12);

    // In "one word, one more word" the word starts at 4 and 19; searching on from the selection
    // "one" finds 4, then 19, then wraps to 4, and searching back from 4 wraps to 19.
    TDTextCommands::setFindString(QStringLiteral("WORD"));
    key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(editor->cursor().selectionStart(), 4) << "Ctrl+G finds the next word, whatever its capitals";
    key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(editor->cursor().selectionStart(), 19);
    key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(editor->cursor().selectionStart(), 4) << "and goes round";
    key(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->cursor().selectionStart(), 19) << "Ctrl+Shift+G goes back, round the start";
    // The keys changed no text and grouped nothing while the editor had them.
    EXPECT_EQ(box->fillStyle()->contents()->toPlainText(), QStringLiteral("one word, one more word"));
    EXPECT_EQ(graphicCount(document), 2u) << "nothing was grouped";

    key(Qt::Key_Escape);
    ASSERT_EQ(view()->textEditor(), nullptr);
    // The drawing's keys again.
    view()->selectGraphics({box, other});
    // With editing ended, the same keys centre the bounds of the two selected boxes on the paper.
    key(Qt::Key_Bar, Qt::ControlModifier | Qt::ShiftModifier);
    const Rect paper = document->paperBounds();
    const Rect together = view()->selectionController().boundsFor(view()->selection(), false);
    EXPECT_NEAR(together.midX(), paper.midX(), 0.01) << "Ctrl+Shift+\\ centres the objects";
    EXPECT_NEAR(together.midY(), paper.midY(), 0.01);
    key(Qt::Key_G, Qt::ControlModifier);
    // The two boxes become one group, so the document holds one graphic.
    EXPECT_EQ(graphicCount(document), 1u) << "Ctrl+G groups";
}

// Without an edit, Find opens the next text box that holds the text, from
// the first selected graphic on, with the text selected.
TEST_F(TextCommandsTest, FindOpensTheNextTextBoxThatHoldsTheText)
{
    const auto a = textBox(Rect(10, 10, 200, 100), QStringLiteral("apple pie"));
    const auto b = textBox(Rect(10, 200, 200, 100), QStringLiteral("cherry pie"));
    const auto c = textBox(Rect(300, 10, 200, 100), QStringLiteral("plum"));
    TDTextCommands::setFindString(QStringLiteral("pie"));
    view()->selectGraphics({b});
    // The search starts in the selected box itself, and "pie" in "cherry pie" starts at index 7.
    item("findNext")->trigger();
    ASSERT_NE(view()->textEditor(), nullptr);
    EXPECT_TRUE(view()->textEditor()->edits(b.get()));
    EXPECT_EQ(view()->textEditor()->cursor().selectedText(), QStringLiteral("pie"));
    EXPECT_EQ(view()->textEditor()->cursor().selectionStart(), 7);
    key(Qt::Key_Escape);

    view()->selectGraphics({c});
    item("findNext")->trigger();
    ASSERT_NE(view()->textEditor(), nullptr);
    EXPECT_TRUE(view()->textEditor()->edits(a.get())) << "round from the top of the drawing";
    key(Qt::Key_Escape);

    TDTextCommands::setFindString(QStringLiteral("banana"));
    view()->selectGraphics({});
    // With no box holding the text, findNext() reports failure and leaves no editor open.
    EXPECT_FALSE(view()->commands().text().findNext());
    EXPECT_EQ(view()->textEditor(), nullptr);
}
