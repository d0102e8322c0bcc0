// The text commands: bigger and smaller, centred paragraphs, copying and
// pasting a style, finding, on the text edited in place or on the selected
// text boxes; and centring the selection on the paper.

#include "canvas/TDGraphicView.h"

#include "canvas/TDCommandStep.h"
#include "canvas/TDTextView.h"
#include "document/TDDocument.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphic.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <optional>

namespace scrivane {

namespace {

// The paragraph part is kept whole, but pasteStyle uses only its alignment and line height.
struct CopiedStyle {
    QTextCharFormat characters;
    QTextBlockFormat paragraph;
};

// One copied style for the whole process, shared by every view; it stays empty until copyStyle
// first succeeds.
std::optional<CopiedStyle> &copiedStyle()
{
    static std::optional<CopiedStyle> style;
    return style;
}

// One find text for the whole process, so a search set in one window goes on in any other.
QString &sharedFindString()
{
    static QString text;
    return text;
}

// A null graphic, or one filled with text that has no text, is not a text box.
bool isTextBox(const TDGraphicPtr &graphic)
{
    return graphic && graphic->fillStyle()->style() == TDFillText && graphic->fillStyle()->hasText();
}

QFont resized(const QFont &font, double by)
{
    QFont changed = font;
    // A font with no point size (pointSizeF gives -1 for pixel-sized fonts) counts as 12 points.
    // The result never drops below 1: 1.5 made smaller by 1 gives 1, not 0.5.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : 12;
    changed.setPointSizeF(std::max(1.0, size + by));
    return changed;
}

// The next occurrence in the text from `from` on (or before `from` going
// back), going round at the end; a null cursor when there is none.
QTextCursor findIn(QTextDocument &text, const QString &what, int from, bool backwards)
{
    QTextDocument::FindFlags flags;
    if (backwards)
        flags |= QTextDocument::FindBackward;
    QTextCursor found = text.find(what, from, flags);
    // When nothing is found from `from` on, the search starts over from the start (going forward)
    // or from the end (going back), so a match on the other side of `from` is still found.
    if (found.isNull()) {
        QTextCursor end(&text);
        end.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
        found = text.find(what, end, flags);
    }
    return found;
}

} // namespace

bool TDGraphicView::hasTextTarget() const
{
    // The in-place editor alone is enough; otherwise at least one selected graphic must be a text
    // box.
    return m_textEditor || std::any_of(m_selection.graphics().begin(), m_selection.graphics().end(), isTextBox);
}

void TDGraphicView::biggerText()
{
    changeFont([](const QFont &font) { return resized(font, 1); });
}

void TDGraphicView::smallerText()
{
    changeFont([](const QFont &font) { return resized(font, -1); });
}

void TDGraphicView::centerText()
{
    const auto centre = [](QTextBlockFormat &format) { format.setAlignment(Qt::AlignHCenter); };
    // In the in-place editor the change goes through the editor, and only its area is repainted.
    if (m_textEditor) {
        m_textEditor->changeParagraphs(centre);
        setNeedsDisplayInRect(m_textEditor->area());
        return;
    }
    // One undo step covers every box changed; without a document the step gets no undo manager.
    TDCommandStep step(m_document ? m_document->undoManager() : nullptr);
    // The loop runs over a copy of the selection list, not the live list.
    for (const TDGraphicPtr &graphic : TDGraphicArray(m_selection.graphics()))
        if (isTextBox(graphic))
            graphic->fillStyle()->editContents([&centre](QTextDocument &text) {
                QTextCursor cursor(&text);
                // The edit block makes the alignment change of all blocks a single undo entry of
                // the QTextDocument.
                cursor.beginEditBlock();
                for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
                    QTextBlockFormat format = block.blockFormat();
                    centre(format);
                    QTextCursor(block).setBlockFormat(format);
                }
                cursor.endEditBlock();
            });
    step.name(QStringLiteral("Center Text"));
}

bool TDGraphicView::copyStyle()
{
    if (m_textEditor) {
        // From the editor, its current typing and paragraph attributes are taken.
        copiedStyle() = CopiedStyle{m_textEditor->typingAttributes(), m_textEditor->paragraphAttributes()};
        return true;
    }
    // Only the first text box in the selection is used; false comes back when no selected graphic
    // is a text box.
    for (const TDGraphicPtr &graphic : m_selection.graphics()) {
        if (!isTextBox(graphic))
            continue;
        QTextCursor first(graphic->fillStyle()->contents());
        // Selecting the first character makes charFormat report that character's format, not the
        // format before the start of the text.
        first.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        QTextCharFormat characters = first.charFormat();
        // Font properties the character leaves unset are filled from the document's default font,
        // and FontPropertiesAll marks every font property as set, so the paste carries the whole
        // font.
        characters.setFont(characters.font().resolve(graphic->fillStyle()->contents()->defaultFont()),
                           QTextCharFormat::FontPropertiesAll);
        copiedStyle() = CopiedStyle{characters, first.blockFormat()};
        return true;
    }
    return false;
}

bool TDGraphicView::hasCopiedStyle()
{
    return copiedStyle().has_value();
}

bool TDGraphicView::pasteStyle()
{
    // A copy is taken so the lambdas below work on a fixed style.
    const std::optional<CopiedStyle> style = copiedStyle();
    if (!style || !hasTextTarget())
        return false;
    // Only alignment and line height are pasted to paragraphs; their other settings stay as they
    // are.
    const auto paragraph = [&style](QTextBlockFormat &format) {
        format.setAlignment(style->paragraph.alignment());
        format.setLineHeight(style->paragraph.lineHeight(), style->paragraph.lineHeightType());
    };
    if (m_textEditor) {
        // The old format is ignored and the copied character format is returned in its place.
        m_textEditor->changeAttributes([&style](const QTextCharFormat &) { return style->characters; });
        m_textEditor->changeParagraphs(paragraph);
        setNeedsDisplayInRect(m_textEditor->area());
        return true;
    }
    TDCommandStep step(m_document ? m_document->undoManager() : nullptr);
    for (const TDGraphicPtr &graphic : TDGraphicArray(m_selection.graphics()))
        if (isTextBox(graphic))
            graphic->fillStyle()->editContents([&style, &paragraph](QTextDocument &text) {
                QTextCursor all(&text);
                all.beginEditBlock();
                // The whole document gets the copied character format in one edit block.
                all.select(QTextCursor::Document);
                all.setCharFormat(style->characters);
                for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
                    QTextBlockFormat format = block.blockFormat();
                    paragraph(format);
                    QTextCursor(block).setBlockFormat(format);
                }
                all.endEditBlock();
            });
    step.name(QStringLiteral("Paste Style"));
    return true;
}

QString TDGraphicView::findString()
{
    return sharedFindString();
}

void TDGraphicView::setFindString(const QString &text)
{
    sharedFindString() = text;
}

bool TDGraphicView::findNext()
{
    const QString what = sharedFindString();
    // An empty find string never searches.
    if (what.isEmpty())
        return false;
    if (m_textEditor) {
        QTextDocument *text = m_textEditor->document();
        if (!text)
            return false;
        // Searching from the end of the current selection steps past the match just found instead
        // of finding it again.
        const QTextCursor found = findIn(*text, what, m_textEditor->cursor().selectionEnd(), false);
        if (found.isNull())
            return false;
        m_textEditor->setCursor(found);
        setNeedsDisplayInRect(m_textEditor->area());
        return true;
    }
    // The text boxes from the first selected graphic on, then the ones
    // before it.
    TDGraphicArray graphics = m_document ? m_document->editableGraphics() : TDGraphicArray();
    // Rotation puts the first selected graphic at the front and keeps the cyclic order. For
    // example, graphics A, B, C, D with C selected are searched C, D, A, B. When the selected
    // graphic is not editable, document order is kept.
    if (!m_selection.graphics().empty()) {
        const auto first = std::find(graphics.begin(), graphics.end(), m_selection.graphics().front());
        if (first != graphics.end())
            std::rotate(graphics.begin(), first, graphics.end());
    }
    for (const TDGraphicPtr &graphic : graphics) {
        if (!isTextBox(graphic))
            continue;
        // Each box is searched from its start, and the first box with a match wins.
        const QTextCursor found = graphic->fillStyle()->contents()->find(what, 0);
        if (found.isNull())
            continue;
        const int start = found.selectionStart(), end = found.selectionEnd();
        selectGraphics({graphic});
        // The box is made the only selection and opened for editing. If that gives this view no
        // text editor, false is returned.
        graphic->startEditingWithEvent(nullptr, this);
        if (!m_textEditor)
            return false;
        QTextCursor selection = m_textEditor->cursor();
        // The anchor goes to the match's start and the position to its end, so the match is shown
        // selected.
        selection.setPosition(start);
        selection.setPosition(end, QTextCursor::KeepAnchor);
        m_textEditor->setCursor(selection);
        setNeedsDisplayInRect(m_textEditor->area());
        return true;
    }
    return false;
}

bool TDGraphicView::findPrevious()
{
    const QString what = sharedFindString();
    if (what.isEmpty())
        return false;
    // Without an in-place editor, going back searches the boxes just like findNext.
    if (!m_textEditor)
        return findNext();
    QTextDocument *text = m_textEditor->document();
    if (!text)
        return false;
    // Searching back from the selection start skips the match that is selected now.
    const QTextCursor found = findIn(*text, what, m_textEditor->cursor().selectionStart(), true);
    if (found.isNull())
        return false;
    m_textEditor->setCursor(found);
    setNeedsDisplayInRect(m_textEditor->area());
    return true;
}

void TDGraphicView::centerObjects()
{
    if (!m_document || m_selection.graphics().empty())
        return;
    // The selection's bounds move so that their centre lands on the paper's centre. For example, a
    // paper centre of (300, 400) and a bounds centre of (100, 100) give a move of (200, 300).
    const Rect bounds = boundsFor(m_selection.graphics(), false);
    const Rect paper = m_document->paperBounds();
    const float dx = paper.midX() - bounds.midX();
    const float dy = paper.midY() - bounds.midY();
    // When the selection is already centred, no undo step is recorded.
    if (dx == 0 && dy == 0)
        return;
    TDCommandStep step(m_document->undoManager());
    const TDGraphicArray graphics = m_selection.graphics();
    // The old area is repainted before the move and the new area after it.
    invalidateSelection();
    const AffineTransform move = AffineTransform::makeTranslation(dx, dy);
    for (const TDGraphicPtr &g : graphics) {
        g->willChange();
        g->startManipulation();
        g->transformWithTransformation(move, true, true);
        g->stopManipulation();
        g->didChange();
    }
    invalidateSelection();
    // The canvas size is recalculated because the graphics' extent changed.
    calculateSize();
    step.name(QStringLiteral("Center Objects"));
}

} // namespace scrivane
