/*
 * Edits in place the text of a graphic whose fill is text. It keeps a cursor into the fill's
 * document, turns keys and canvas points into cursor moves and edits, draws the text with its
 * selection or caret over the graphic's frame, and changes the character and paragraph attributes
 * of the selection. The graphic is held weakly, so the editing methods first look up the text fill
 * and do nothing once it is gone. Methods that may move the cursor or change the attributes at it
 * create a Watch, whose destructor posts the selection and typing-attribute notifications
 * afterwards. Edits of the document call changed() so the graphic hears of them.
 */
#include "canvas/TDTextView.h"

#include "model/TDAttributedText.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphic.h"
#include "model/TDGraphicTextEditing.h"
#include "model/TDTextLayout.h"
#include "platform/GraphicsContext.h"
#include "platform/NotificationCenter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>
#include <vector>

namespace scrivane {

const QString TDTextView::selectionDidChangeNotification = QStringLiteral("TDTextViewDidChangeSelection");
const QString TDTextView::typingAttributesDidChangeNotification =
    QStringLiteral("TDTextViewDidChangeTypingAttributes");

// Snapshot of the cursor's position, anchor and typing attributes taken at construction; on
// destruction it posts one notification for each that differs, with the earlier selection start as
// OldSelectedLocation.
class TDTextView::Watch {
public:
    explicit Watch(TDTextView &view)
        : m_view(view), m_position(view.m_cursor.position()), m_anchor(view.m_cursor.anchor()),
          m_attributes(view.typingAttributes())
    {
    }
    ~Watch()
    {
        // If an observer of the selection notification destroys the view, the QPointer turns null
        // and the typing-attribute comparison, which reads the view, is skipped.
        const QPointer<TDTextView> alive(&m_view);
        if (m_view.m_cursor.position() != m_position || m_view.m_cursor.anchor() != m_anchor)
            m_view.post(selectionDidChangeNotification, std::min(m_position, m_anchor));
        if (alive && m_view.typingAttributes() != m_attributes)
            m_view.post(typingAttributesDidChangeNotification, std::min(m_position, m_anchor));
    }
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

private:
    TDTextView &m_view;
    int m_position;
    int m_anchor;
    QTextCharFormat m_attributes;
};

void TDTextView::post(const QString &name, int oldLocation)
{
    // Observers get the view both as sender and under "TextView", plus the selection start from
    // before the change.
    QVariantMap info;
    info.insert(QStringLiteral("TextView"), QVariant::fromValue(static_cast<QObject *>(this)));
    info.insert(QStringLiteral("OldSelectedLocation"), oldLocation);
    NotificationCenter::defaultCenter().post(name, this, info);
}

TDTextView::TDTextView(const std::shared_ptr<TDGraphic> &graphic, const TDGraphicViewInterface::TextEditorSetup &setup)
    : m_graphic(graphic), m_frame(setup.frame), m_boundsSize(setup.boundsSize), m_outline(setup.outline),
      m_background(setup.background)
{
    // Without a text fill the cursor stays null, and the editing methods below then return at
    // once.
    if (TDFillStyle *f = fill(); f && f->contents()) {
        m_cursor = QTextCursor(f->contents());
        // Editing starts with the caret after the last character.
        m_cursor.movePosition(QTextCursor::End);
    }
    // Posted directly rather than through a Watch, since there is no earlier state to compare
    // with.
    post(selectionDidChangeNotification, m_cursor.position());
    post(typingAttributesDidChangeNotification, m_cursor.position());
}

TDTextView::~TDTextView() = default;

bool TDTextView::edits(const TDGraphic *graphic) const
{
    const auto g = m_graphic.lock();
    return g && g.get() == graphic;
}

TDFillStyle *TDTextView::fill() const
{
    const auto g = m_graphic.lock();
    // Null when the graphic is gone, its fill is no longer a text fill, or the fill has no
    // document; callers treat null as nothing to edit.
    if (!g || g->fillStyle()->style() != TDFillStyle::TextFill || !g->fillStyle()->contents())
        return nullptr;
    return g->fillStyle().get();
}

void TDTextView::setFrame(const Rect &frame, Size boundsSize)
{
    m_frame = frame;
    m_boundsSize = boundsSize;
}

void TDTextView::setOutline(const PathBase &outline)
{
    if (outline.sameElements(m_outline))
        return;
    m_outline = outline;
}

Rect TDTextView::area() const
{
    // Three units beyond the frame on every side; the selection tracker redraws this rect after
    // each drag.
    return m_frame.insetBy(-3, -3);
}

AffineTransform TDTextView::textToCanvas() const
{
    // Text coordinates span m_boundsSize and are scaled onto the frame, then moved to its origin;
    // a zero or negative size on either side gives scale 1. Example: bounds 100 × 50 in a frame at
    // (20, 30) sized 200 × 50 give sx 2 and sy 1, so text point (10, 10) lands at (40, 40).
    const float sx = m_boundsSize.width > 0 ? m_frame.width() / m_boundsSize.width : 1;
    const float sy = m_boundsSize.height > 0 ? m_frame.height() / m_boundsSize.height : 1;
    AffineTransform t = AffineTransform::makeScale(sx > 0 ? sx : 1, sy > 0 ? sy : 1);
    t.append(AffineTransform::makeTranslation(m_frame.minX(), m_frame.minY()));
    return t;
}

Point TDTextView::textPoint(Point canvasPoint) const
{
    const std::optional<AffineTransform> back = textToCanvas().inverse();
    // When the transform has no inverse, the canvas point is used unchanged.
    return back ? back->transformPoint(canvasPoint) : canvasPoint;
}

void TDTextView::changed()
{
    if (const auto g = m_graphic.lock())
        TDGraphicTextEditing(*g).textDidChange();
}

void TDTextView::setCursor(const QTextCursor &cursor)
{
    // The watch posts a selection notification only if the new cursor's position or anchor
    // differs.
    Watch watch(*this);
    m_cursor = cursor;
}

void TDTextView::insertText(const QString &text)
{
    // Ignored without a text fill or cursor; the text replaces any selection.
    if (!fill() || m_cursor.isNull())
        return;
    Watch watch(*this);
    m_cursor.insertText(text);
    changed();
}

// Tells the caller which key presses are editing keys: Ctrl with the listed letters and cursor
// keys, and without Ctrl any key that yields text, deletes, or moves the cursor. The keypad
// modifier is dropped, so keypad keys count like the main ones.
bool TDTextView::takesShortcut(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier);
    // Ctrl+Alt+V is Paste Style, not the editor's paste.
    if ((mods & Qt::ControlModifier) && (mods & Qt::AltModifier))
        return false;
    if (mods & Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_Z:
        case Qt::Key_Y:
        case Qt::Key_A:
        case Qt::Key_C:
        case Qt::Key_X:
        case Qt::Key_V:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        default:
            return false;
        }
    }
    // Keys that type or move the cursor.
    return !event->text().isEmpty() || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ||
           (event->key() >= Qt::Key_Home && event->key() <= Qt::Key_PageDown);
}

// Moves one line by hit-testing a point one unit above the caret's top (or below its bottom) at
// the caret's x; only the sign of lines matters. Without a caret rect the cursor jumps to the
// start or end of the text.
void TDTextView::moveVertically(int lines, QTextCursor::MoveMode mode)
{
    TDFillStyle *f = fill();
    if (!f)
        return;
    const TDTextLayout &layout = f->textLayout();
    const std::optional<Rect> caret = layout.caretRect(m_cursor.position());
    if (!caret) {
        m_cursor.movePosition(lines < 0 ? QTextCursor::Start : QTextCursor::End, mode);
        return;
    }
    const float y = lines < 0 ? caret->minY() - 1 : caret->maxY() + 1;
    const int position = layout.positionAt(Point(caret->minX(), y));
    m_cursor.setPosition(position, mode);
}

bool TDTextView::keyPress(QKeyEvent *event)
{
    TDFillStyle *f = fill();
    if (!f || m_cursor.isNull())
        return false;
    QTextDocument *document = f->contents();
    Watch watch(*this);
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier);
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const auto mode = shift ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    const int key = event->key();

    // Alt+Return only sets m_wantsToEnd and leaves the text alone; it is checked before Ctrl+Alt
    // keys are passed on.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (mods & Qt::AltModifier)) {
        // Alt+Return gives the keyboard back to the canvas.
        m_wantsToEnd = true;
        return true;
    }
    // Matches takesShortcut: Ctrl+Alt keys are declined here.
    if (ctrl && (mods & Qt::AltModifier))
        return false;
    if (ctrl) {
        switch (key) {
        case Qt::Key_Z:
            // Shift+Ctrl+Z redoes; the document's undo and redo move m_cursor to the changed text.
            if (shift)
                document->redo(&m_cursor);
            else
                document->undo(&m_cursor);
            changed();
            return true;
        case Qt::Key_Y:
            document->redo(&m_cursor);
            changed();
            return true;
        case Qt::Key_A:
            m_cursor.select(QTextCursor::Document);
            return true;
        case Qt::Key_C:
        case Qt::Key_X:
            // Only plain text goes to the clipboard; with no selection Ctrl+C and Ctrl+X change
            // nothing but still count as handled.
            if (m_cursor.hasSelection()) {
                if (QClipboard *clipboard = QGuiApplication::clipboard())
                    clipboard->setText(m_cursor.selection().toPlainText());
                if (key == Qt::Key_X) {
                    m_cursor.removeSelectedText();
                    changed();
                }
            }
            return true;
        case Qt::Key_V:
            // The clipboard's plain text goes through insertText, so it replaces any selection and
            // calls changed().
            if (QClipboard *clipboard = QGuiApplication::clipboard())
                insertText(clipboard->text());
            return true;
        case Qt::Key_Left:
            m_cursor.movePosition(QTextCursor::PreviousWord, mode);
            return true;
        case Qt::Key_Right:
            m_cursor.movePosition(QTextCursor::NextWord, mode);
            return true;
        case Qt::Key_Home:
            m_cursor.movePosition(QTextCursor::Start, mode);
            return true;
        case Qt::Key_End:
            m_cursor.movePosition(QTextCursor::End, mode);
            return true;
        default:
            return false;
        }
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_cursor.insertBlock();
        changed();
        return true;
    case Qt::Key_Backspace:
        m_cursor.deletePreviousChar();
        changed();
        return true;
    case Qt::Key_Delete:
        m_cursor.deleteChar();
        changed();
        return true;
    case Qt::Key_Left:
        m_cursor.movePosition(QTextCursor::PreviousCharacter, mode);
        return true;
    case Qt::Key_Right:
        m_cursor.movePosition(QTextCursor::NextCharacter, mode);
        return true;
    case Qt::Key_Up:
        moveVertically(-1, mode);
        return true;
    case Qt::Key_Down:
        moveVertically(1, mode);
        return true;
    case Qt::Key_Home:
        m_cursor.movePosition(QTextCursor::StartOfBlock, mode);
        return true;
    case Qt::Key_End:
        m_cursor.movePosition(QTextCursor::EndOfBlock, mode);
        return true;
    case Qt::Key_Tab:
        insertText(QStringLiteral("\t"));
        return true;
    default:
        break;
    }
    // Other keys type their text only when its first character is printable; empty text and
    // control characters are declined, returning false so the caller may use the key.
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
        insertText(text);
        return true;
    }
    return false;
}

void TDTextView::mousePress(Point canvasPoint, int clickCount, bool extend)
{
    TDFillStyle *f = fill();
    if (!f || m_cursor.isNull())
        return;
    Watch watch(*this);
    // The canvas point is mapped back into text coordinates before the layout finds the character
    // position under it.
    const int position = f->textLayout().positionAt(textPoint(canvasPoint));
    m_cursor.setPosition(position, extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    // A double click selects the word and three or more clicks the paragraph; either replaces the
    // selection just placed or extended.
    if (clickCount == 2)
        m_cursor.select(QTextCursor::WordUnderCursor);
    else if (clickCount >= 3)
        m_cursor.select(QTextCursor::BlockUnderCursor);
}

void TDTextView::mouseDrag(Point canvasPoint)
{
    TDFillStyle *f = fill();
    if (!f || m_cursor.isNull())
        return;
    Watch watch(*this);
    // The anchor set by mousePress stays, so the selection spans from the press to the pointer.
    m_cursor.setPosition(f->textLayout().positionAt(textPoint(canvasPoint)), QTextCursor::KeepAnchor);
}

void TDTextView::draw(GraphicsContext &context, float zoom)
{
    TDFillStyle *f = fill();
    if (!f)
        return;
    const TDTextLayout &layout = f->textLayout();
    // A zero, negative or non-finite zoom counts as 1.
    const float z = zoom > 0 && std::isfinite(zoom) ? zoom : 1;
    context.save();
    // When the transform cannot be applied nothing is drawn, and the save is undone first.
    if (!context.concatCTM(textToCanvas())) {
        context.restore();
        return;
    }
    // From here on drawing is in text coordinates; without an outline the bounds rectangle is the
    // shape.
    const PathBase frame = PathBase::withRect(Rect(Point(), m_boundsSize));
    const PathBase &shape = m_outline.isEmpty() ? frame : m_outline;
    context.save();
    // Background, selection, text and caret are all clipped to the shape.
    context.addClip(shape);
    context.setFillColor(m_background);
    context.fillPath(shape);
    if (m_cursor.hasSelection()) {
        context.setFillColor(Color::calibratedRGB(0.7f, 0.8f, 1.0f));
        for (const Rect &r : layout.selectionRects(m_cursor.selectionStart(), m_cursor.selectionEnd()))
            context.fillRect(r);
    }
    layout.draw(context, Point(), TDTextLayout::Paint::Fill);
    if (!m_cursor.hasSelection()) {
        if (const std::optional<Rect> caret = layout.caretRect(m_cursor.position())) {
            // One device pixel wide at any zoom.
            const float width = 1.0f / z;
            context.setFillColor(Color::black());
            context.fillRect(Rect(caret->minX() - width / 2, caret->minY(), width, caret->height()));
        }
    }
    LineStyle line;
    line.width = m_outline.isEmpty() ? 1.0f : 0.0f;
    context.setLineStyle(line);
    context.setStrokeColor(Color::blue());
    if (!m_outline.isEmpty())
        context.strokePath(m_outline, GraphicsContext::LineSource::Context);
    // This restore drops the clip and the line style, so the frame below sets the style again and
    // is stroked unclipped.
    context.restore();
    if (m_outline.isEmpty()) {
        // The frame of a growing box, one point wide.
        context.setLineStyle(line);
        context.setStrokeColor(Color::blue());
        // Inset by half a unit so the one-unit stroke lies inside the bounds.
        context.strokePath(PathBase::withRect(Rect(Point(), m_boundsSize).insetBy(0.5f, 0.5f)),
                           GraphicsContext::LineSource::Context);
    }
    context.restore();
}

// --- Attributes of the selection ---------------------------------------------------------

QTextDocument *TDTextView::document() const
{
    TDFillStyle *f = fill();
    return f ? f->contents() : nullptr;
}

// With a selection, a cursor one past its start reads the format of the selection's first
// character, since a cursor's charFormat is that of the character before it; without one, the
// cursor's own format is used. The font is then resolved against the document's default font so
// every font property is set. No document or cursor gives the default character format.
QTextCharFormat TDTextView::typingAttributes() const
{
    QTextDocument *text = document();
    if (!text || m_cursor.isNull())
        return TDAttributedText::defaultCharFormat();
    QTextCharFormat format;
    if (m_cursor.hasSelection()) {
        QTextCursor first(text);
        first.setPosition(m_cursor.selectionStart() + 1);
        format = first.charFormat();
    } else {
        format = m_cursor.charFormat();
    }
    format.setFont(format.font().resolve(text->defaultFont()), QTextCharFormat::FontPropertiesAll);
    return format;
}

QTextBlockFormat TDTextView::paragraphAttributes() const
{
    // The block format of the paragraph holding the cursor position; an empty format when there is
    // no cursor.
    return m_cursor.isNull() ? QTextBlockFormat() : m_cursor.blockFormat();
}

// Without a selection only the cursor's format, used for what is typed next, changes. With one,
// each fragment overlapping the selection is clipped to it and converted from its own resolved
// format, so runs keep their differences; every change is one undo step, followed by changed().
// Example: a selection 5 to 12 over fragments 0 to 8 and 8 to 20 gives runs 5 to 8 and 8 to 12.
void TDTextView::changeAttributes(const std::function<QTextCharFormat(const QTextCharFormat &)> &convert)
{
    QTextDocument *text = document();
    if (!text || m_cursor.isNull() || !convert)
        return;
    Watch watch(*this);
    if (!m_cursor.hasSelection()) {
        // Only what is typed next takes them.
        m_cursor.setCharFormat(convert(typingAttributes()));
        return;
    }
    const int from = m_cursor.selectionStart(), to = m_cursor.selectionEnd();
    struct Run {
        int from;
        int to;
        QTextCharFormat format;
    };
    // All runs are gathered before any change, because setting formats can merge or split the
    // fragments being walked.
    std::vector<Run> runs;
    for (QTextBlock block = text->findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int a = std::max(from, fragment.position());
            const int b = std::min(to, fragment.position() + fragment.length());
            if (fragment.isValid() && b > a)
                runs.push_back({a, b, fragment.charFormat()});
        }
    }
    // A separate cursor makes the changes, so m_cursor's selection is left as it was.
    QTextCursor edit(text);
    edit.beginEditBlock();
    for (Run &run : runs) {
        // Resolving first gives convert a font with every property set, as typingAttributes does.
        run.format.setFont(run.format.font().resolve(text->defaultFont()), QTextCharFormat::FontPropertiesAll);
        edit.setPosition(run.from);
        edit.setPosition(run.to, QTextCursor::KeepAnchor);
        edit.setCharFormat(convert(run.format));
    }
    edit.endEditBlock();
    changed();
}

// A null convert is refused here, since the wrapping lambda passed on would never be null.
void TDTextView::changeFont(const std::function<QFont(const QFont &)> &convert)
{
    if (!convert)
        return;
    changeAttributes([&convert](const QTextCharFormat &format) {
        QTextCharFormat changed = format;
        changed.setFont(convert(format.font()), QTextCharFormat::FontPropertiesAll);
        return changed;
    });
}

// Applies change to each block from the one holding the selection start through the one holding
// its end (just the cursor's block without a selection), all as one undo step, then calls
// changed().
void TDTextView::changeParagraphs(const std::function<void(QTextBlockFormat &)> &change)
{
    QTextDocument *text = document();
    if (!text || m_cursor.isNull() || !change)
        return;
    Watch watch(*this);
    const QTextBlock first = text->findBlock(m_cursor.selectionStart());
    const QTextBlock last = text->findBlock(m_cursor.selectionEnd());
    QTextCursor edit(text);
    edit.beginEditBlock();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        change(format);
        // The temporary cursor edits the same document, so its change joins the edit block opened
        // above.
        QTextCursor(block).setBlockFormat(format);
        if (block == last)
            break;
    }
    edit.endEditBlock();
    changed();
}

} // namespace scrivane
