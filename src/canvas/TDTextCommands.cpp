/*
 * Carries out the canvas's text commands: making text bigger or smaller, centring it, copying and
 * pasting a text style, and finding a string. Each command works on the open text editor when
 * there is one and then redraws the editor's area. Otherwise it works on the selected graphics
 * whose fill is text, inside one undo group or one TDCommandStep named after the command. The
 * copied style and the find string are function-local statics, so every TDTextCommands object
 * shares them. findNext without an editor searches the document's editable graphics and opens an
 * editor on the first match.
 */
#include "canvas/TDTextCommands.h"

#include "canvas/TDCommandStep.h"
#include "canvas/TDCommandTarget.h"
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

struct CopiedStyle {
    QTextCharFormat characters;
    QTextBlockFormat paragraph;
};

std::optional<CopiedStyle> &copiedStyle()
{
    static std::optional<CopiedStyle> style;
    return style;
}

QString &sharedFindString()
{
    static QString text;
    return text;
}

bool isTextBox(const TDGraphicPtr &graphic)
{
    return graphic && graphic->fillStyle()->style() == TDFillText && graphic->fillStyle()->hasText();
}

// A font with no point size (pointSizeF of zero or less) is taken as 12 points, and the result
// never goes below 1: 12 by +1 gives 13, and 1 by -1 gives 1.
QFont resized(const QFont &font, double by)
{
    QFont changed = font;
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
    // Searching from `from` comes first; the wrap-around search covers only the case where nothing
    // lies between `from` and the end (or the start, going back). Example: in "abab", looking
    // forward for "ab" from 3 fails, so the search starts again at the start and finds 0 to 2.
    QTextCursor found = text.find(what, from, flags);
    if (found.isNull()) {
        QTextCursor end(&text);
        end.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
        found = text.find(what, end, flags);
    }
    return found;
}

} // namespace

void TDTextCommands::changeFont(const std::function<QFont(const QFont &)> &convert)
{
    if (!convert)
        return;
    // With an open editor, only its text changes and no undo group is opened here.
    if (TDTextView *editor = m_target.textEditor()) {
        editor->changeFont(convert);
        m_target.setNeedsDisplayInRect(editor->area());
        return;
    }
    TDDocument *document = m_target.tdDocument();
    TDUndoManager *undo = document ? document->undoManager() : nullptr;
    // The whole selection's font changes are grouped, so one undo reverts them all.
    if (undo)
        undo->beginUndoGrouping();
    for (const TDGraphicPtr &graphic : TDGraphicArray(m_target.selection()))
        graphic->fillStyle()->changeFont(convert);
    if (undo)
        undo->endUndoGrouping();
}

// True when an editor is open or any selected graphic is a text box; pasteStyle needs this before
// it does anything.
bool TDTextCommands::hasTextTarget() const
{
    return m_target.textEditor() ||
           std::any_of(m_target.selection().begin(), m_target.selection().end(), isTextBox);
}

void TDTextCommands::biggerText()
{
    changeFont([](const QFont &font) { return resized(font, 1); });
}

void TDTextCommands::smallerText()
{
    changeFont([](const QFont &font) { return resized(font, -1); });
}

void TDTextCommands::centerText()
{
    const auto centre = [](QTextBlockFormat &format) { format.setAlignment(Qt::AlignHCenter); };
    if (m_target.textEditor()) {
        m_target.textEditor()->changeParagraphs(centre);
        m_target.setNeedsDisplayInRect(m_target.textEditor()->area());
        return;
    }
    // The step collects every box's edit under the name set at the end of this method.
    TDCommandStep step(m_target.tdDocument() ? m_target.tdDocument()->undoManager() : nullptr);
    for (const TDGraphicPtr &graphic : TDGraphicArray(m_target.selection()))
        if (isTextBox(graphic))
            graphic->fillStyle()->editContents([&centre](QTextDocument &text) {
                // Each box's paragraph changes are bracketed in one edit block on its own
                // document.
                QTextCursor cursor(&text);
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

// Only the first text box in the selection is read; false when there is no editor and no text box
// is selected.
bool TDTextCommands::copyStyle()
{
    if (m_target.textEditor()) {
        copiedStyle() = CopiedStyle{m_target.textEditor()->typingAttributes(),
                                    m_target.textEditor()->paragraphAttributes()};
        return true;
    }
    for (const TDGraphicPtr &graphic : m_target.selection()) {
        if (!isTextBox(graphic))
            continue;
        QTextCursor first(graphic->fillStyle()->contents());
        // Selecting the first character makes charFormat give that character's format, not the
        // format of the cursor's position.
        first.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        QTextCharFormat characters = first.charFormat();
        // The document's default font fills in whatever the character's format leaves unset, so
        // pasting gives a complete font.
        characters.setFont(characters.font().resolve(graphic->fillStyle()->contents()->defaultFont()),
                           QTextCharFormat::FontPropertiesAll);
        copiedStyle() = CopiedStyle{characters, first.blockFormat()};
        return true;
    }
    return false;
}

bool TDTextCommands::hasCopiedStyle()
{
    return copiedStyle().has_value();
}

bool TDTextCommands::pasteStyle()
{
    // Kept in a local copy so the lambdas below read a fixed style while the edits run.
    const std::optional<CopiedStyle> style = copiedStyle();
    if (!style || !hasTextTarget())
        return false;
    // Only alignment and line height are carried over; the other paragraph properties of each
    // block stay as they were.
    const auto paragraph = [&style](QTextBlockFormat &format) {
        format.setAlignment(style->paragraph.alignment());
        format.setLineHeight(style->paragraph.lineHeight(), style->paragraph.lineHeightType());
    };
    if (m_target.textEditor()) {
        // Every character's format is replaced by the copied one, whatever it was before.
        m_target.textEditor()->changeAttributes(
            [&style](const QTextCharFormat &) { return style->characters; });
        m_target.textEditor()->changeParagraphs(paragraph);
        m_target.setNeedsDisplayInRect(m_target.textEditor()->area());
        return true;
    }
    TDCommandStep step(m_target.tdDocument() ? m_target.tdDocument()->undoManager() : nullptr);
    for (const TDGraphicPtr &graphic : TDGraphicArray(m_target.selection()))
        if (isTextBox(graphic))
            graphic->fillStyle()->editContents([&style, &paragraph](QTextDocument &text) {
                QTextCursor all(&text);
                all.beginEditBlock();
                // The whole document is selected so the copied character format covers every
                // character of the box.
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

QString TDTextCommands::findString()
{
    return sharedFindString();
}

void TDTextCommands::setFindString(const QString &text)
{
    sharedFindString() = text;
}

bool TDTextCommands::findNext()
{
    // An empty string finds nothing, so both searches give up at once.
    const QString what = sharedFindString();
    if (what.isEmpty())
        return false;
    if (m_target.textEditor()) {
        QTextDocument *text = m_target.textEditor()->document();
        if (!text)
            return false;
        // Starting at the selection's end keeps the current match from being found again.
        const QTextCursor found = findIn(*text, what, m_target.textEditor()->cursor().selectionEnd(), false);
        if (found.isNull())
            return false;
        m_target.textEditor()->setCursor(found);
        m_target.setNeedsDisplayInRect(m_target.textEditor()->area());
        return true;
    }
    // The text boxes from the first selected graphic on, then the ones
    // before it.
    TDGraphicArray graphics =
        m_target.tdDocument() ? m_target.tdDocument()->editableGraphics() : TDGraphicArray();
    // The rotation makes the search start at the first selected graphic and go round the
    // document's list; if that graphic is not in the list, the order is left unchanged.
    if (!m_target.selection().empty()) {
        const auto first = std::find(graphics.begin(), graphics.end(), m_target.selection().front());
        if (first != graphics.end())
            std::rotate(graphics.begin(), first, graphics.end());
    }
    for (const TDGraphicPtr &graphic : graphics) {
        if (!isTextBox(graphic))
            continue;
        // Each box is searched from its start; only the first match in a box is used.
        const QTextCursor found = graphic->fillStyle()->contents()->find(what, 0);
        if (found.isNull())
            continue;
        // The match is kept as offsets and applied to the editor's cursor once editText has opened
        // the box.
        const int start = found.selectionStart(), end = found.selectionEnd();
        m_target.selectGraphics({graphic});
        m_target.editText(*graphic);
        // When no editor opened, the box stays selected but false is returned.
        if (!m_target.textEditor())
            return false;
        QTextCursor selection = m_target.textEditor()->cursor();
        selection.setPosition(start);
        selection.setPosition(end, QTextCursor::KeepAnchor);
        m_target.textEditor()->setCursor(selection);
        m_target.setNeedsDisplayInRect(m_target.textEditor()->area());
        return true;
    }
    return false;
}

bool TDTextCommands::findPrevious()
{
    const QString what = sharedFindString();
    if (what.isEmpty())
        return false;
    // Without an editor there is no backward search across boxes; the forward one answers instead.
    if (!m_target.textEditor())
        return findNext();
    QTextDocument *text = m_target.textEditor()->document();
    if (!text)
        return false;
    // Starting at the selection's start lets the backward search skip the current match.
    const QTextCursor found = findIn(*text, what, m_target.textEditor()->cursor().selectionStart(), true);
    if (found.isNull())
        return false;
    m_target.textEditor()->setCursor(found);
    m_target.setNeedsDisplayInRect(m_target.textEditor()->area());
    return true;
}

} // namespace scrivane
