/*
 * Gives a fill style its text: a rich text document held by the style, laid out inside the
 * graphic's shape or in a box of fixed size, then drawn, used as a clip or turned into outlines.
 * initText creates the document, the layout and the shape walker once. Edits go through
 * setContents or editContents, which keep a copy of the text for undo and then call textDidChange
 * to mark the layout stale and announce the change. Before each layout, draw or outline request,
 * changedGeometry rebuilds the text space from the graphic's path, and textLayout lays the text
 * out again only after m_layoutValid has been cleared.
 */
#include "model/TDFillStyle.h"

#include "model/TDAttributedText.h"
#include "model/TDBezierPath.h"
#include "model/TDDrawProtocol.h"
#include "model/TDGraphic.h"
#include "model/TDShapeWalk.h"
#include "model/TDTextLayout.h"
#include "platform/GraphicsContext.h"

#include <QTextBlock>
#include <QTextCursor>

#include <cmath>
#include <vector>

namespace scrivane {

namespace {

// Two paths count as the same only when their elements and their winding rules both match;
// changedGeometry uses this to keep the current shape and layout.
bool sameElements(const PathBase &a, const PathBase &b)
{
    return a.windingRule() == b.windingRule() && a.sameElements(b);
}

// Tests only the 2x2 linear part; a determinant within 1e-12 of zero counts as collapsed. For
// example, scaling both axes by 1e-7 gives 1e-14, so the text space stays empty instead of being
// blown up by a huge inverse.
bool invertibleLinear(const AffineTransform &t)
{
    const double det = double(t.m11) * t.m22 - double(t.m12) * t.m21;
    return std::isfinite(det) && std::abs(det) > 1e-12;
}

// Where the text is laid out: in the shape when it follows one, else in a
// rectangle of the container size.
TDTextLayout::Container layoutContainer(const TDShapeWalk *shape, const PathBase &space, Size containerSize,
                                        float padding, float hyphenation)
{
    TDTextLayout::Container container;
    container.shape = shape;
    // In shape mode the box is the bounds of the text space; the stored container size is used
    // only without a shape.
    container.size = shape ? space.bounds().size : containerSize;
    container.padding = padding;
    container.hyphenation = hyphenation;
    return container;
}

} // namespace

void TDFillStyle::initText()
{
    // Runs once: a style that already has text keeps its document, layout and settings.
    if (m_contents)
        return;
    m_contents = std::make_unique<QTextDocument>();
    TDAttributedText::prepare(*m_contents);
    m_layout = std::make_unique<TDTextLayout>();
    m_shape = std::make_unique<TDShapeWalk>();
    // New text follows the shape, has a 200 by 200 box for when it does not, and has no
    // background.
    m_bezierMode = true;
    m_containerSize = Size(200, 200);
    m_textBackground = false;
    // The document's own change signal also leads to textDidChange, but not while setContents or
    // editContents write into it, because those call textDidChange themselves; each edit is
    // therefore reported once.
    QObject::connect(m_contents.get(), &QTextDocument::contentsChanged, m_contents.get(), [this] {
        if (!m_settingContents)
            textDidChange();
    });
}

void TDFillStyle::textDidChange()
{
    // Text written anew is text this system can read.
    m_textValues.remove(QStringLiteral("FillTextKey"));
    // Clearing the stored key above means storeValues archives the live document from now on
    // instead of the kept bytes.
    invalidateTextLayout();
    didChange();
}

void TDFillStyle::invalidateTextLayout()
{
    m_layoutValid = false;
}

void TDFillStyle::setContents(const QTextDocument &text)
{
    // Does nothing before initText, and nothing when given the style's own document, which would
    // otherwise be copied onto itself.
    if (!m_contents || &text == m_contents.get())
        return;
    willChange();
    // The undo entry owns a copy of the text as it was; undoing calls setContents with that copy,
    // which registers the redo the same way.
    auto old = std::make_shared<QTextDocument>();
    TDAttributedText::copy(*m_contents, *old);
    registerUndo(false, QStringLiteral("setContents"), [old](TDFillStyle &s) { s.setContents(*old); });
    m_settingContents = true;
    TDAttributedText::copy(text, *m_contents);
    m_settingContents = false;
    textDidChange();
}

// For callers that edited the document themselves and copied it beforehand; a null copy registers
// nothing.
void TDFillStyle::registerContentsUndo(std::shared_ptr<QTextDocument> old)
{
    if (!old)
        return;
    registerUndo(false, QStringLiteral("setContents"), [old](TDFillStyle &s) { s.setContents(*old); });
}

void TDFillStyle::setContents(const QString &plainText)
{
    if (!m_contents)
        return;
    QTextDocument text;
    TDAttributedText::prepare(text);
    // The plain text gets the default character format, so it looks like newly typed text.
    QTextCursor(&text).insertText(plainText, TDAttributedText::defaultCharFormat());
    setContents(text);
}

void TDFillStyle::setHyphenation(float factor)
{
    // A non-finite factor is ignored just like an unchanged one, so it never registers an undo
    // step.
    if (factor == m_hyphenation || !std::isfinite(factor))
        return;
    registerUndo(true, QStringLiteral("setHyphenation"), [old = m_hyphenation](TDFillStyle &s) {
        s.setHyphenation(old);
    });
    m_hyphenation = factor;
    invalidateTextLayout();
    didChange();
}

void TDFillStyle::setLineFragmentPadding(float padding)
{
    if (padding == m_padding || !std::isfinite(padding))
        return;
    registerUndo(true, QStringLiteral("setLineFragmentPadding"), [old = m_padding](TDFillStyle &s) {
        s.setLineFragmentPadding(old);
    });
    m_padding = padding;
    invalidateTextLayout();
    didChange();
}

void TDFillStyle::setTextBackground(bool on)
{
    if (on == m_textBackground)
        return;
    registerUndo(true, QStringLiteral("setTextBackground"), [old = m_textBackground](TDFillStyle &s) {
        s.setTextBackground(old);
    });
    m_textBackground = on;
    // The background only fills the path behind the text, so the layout stays valid.
    didChange();
}

void TDFillStyle::changeFont(const std::function<QFont(const QFont &)> &convert)
{
    if (!convert)
        return;
    // Each run's font is resolved against the document default before the converter sees it, so
    // the converter always gets a complete font. Every change happens in one edit block, and
    // editContents turns the whole change into one undoable step.
    editContents([&convert](QTextDocument &contents) {
        const QFont base = contents.defaultFont();
        // The runs are taken first: changing a format splits and joins the
        // fragments a walk over them would still be using.
        struct Run {
            int from;
            int to;
            QFont font;
        };
        std::vector<Run> runs;
        for (QTextBlock block = contents.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.isValid())
                    runs.push_back({fragment.position(), fragment.position() + fragment.length(),
                                    fragment.charFormat().font().resolve(base)});
            }
        }
        QTextCursor cursor(&contents);
        cursor.beginEditBlock();
        for (const Run &run : runs) {
            QTextCharFormat format;
            // FontPropertiesAll makes every property of the converted font explicit on the run
            // rather than inherited.
            format.setFont(convert(run.font), QTextCharFormat::FontPropertiesAll);
            cursor.setPosition(run.from);
            cursor.setPosition(run.to, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(format);
        }
        cursor.endEditBlock();
    });
}

void TDFillStyle::editContents(const std::function<void(QTextDocument &)> &edit)
{
    // Only a style that currently shows text is edited, so a style that has switched away leaves
    // its document untouched.
    if (m_style != TextFill || !m_contents || !edit)
        return;
    willChange();
    // Without an undo manager (a graphic being built) the text before is
    // not kept.
    if (undoManager()) {
        auto old = std::make_shared<QTextDocument>();
        TDAttributedText::copy(*m_contents, *old);
        registerUndo(false, QStringLiteral("setContents"), [old](TDFillStyle &s) { s.setContents(*old); });
    }
    m_settingContents = true;
    edit(*m_contents);
    m_settingContents = false;
    textDidChange();
}

void TDFillStyle::setBezierMode(bool on)
{
    if (on == m_bezierMode)
        return;
    // The mode and the container size register no undo and announce no change; they only mark the
    // layout stale.
    m_bezierMode = on;
    invalidateTextLayout();
}

void TDFillStyle::setContainerSize(Size size)
{
    if (size == m_containerSize)
        return;
    m_containerSize = size;
    invalidateTextLayout();
}

const PathBase &TDFillStyle::textSpacePath() const
{
    // A style without a text space answers a shared empty path, so callers always get a reference
    // they can use.
    static const PathBase none;
    return m_textSpacePath ? *m_textSpacePath : none;
}

void TDFillStyle::changedGeometry()
{
    TDGraphic *g = graphic();
    if (!m_contents || m_style != TextFill || !g)
        return;
    const std::shared_ptr<TDBezierPath> cached = g->cachedBezierPath();
    const AffineTransform linear = g->textTransformation().untranslatedTransformation();
    PathBase space;
    const std::optional<AffineTransform> inverse = linear.inverse();
    // The path is carried into the text's own space by the inverse of the linear part of the text
    // transformation; with no path, or with a collapsing transformation, the space stays empty.
    if (cached && inverse && invertibleLinear(linear)) {
        space.appendPath(*cached);
        space.setWindingRule(cached->windingRule());
        space.transform(*inverse);
    }
    const Rect bounds = space.bounds();
    // The origin of the bounds is kept so that drawing and outlines can move the text back, while
    // the space itself is shifted to start at 0,0. For example, bounds at (40, 10) of size 100 x
    // 50 give m_textDrawAt (40, 10) and a space spanning (0, 0) to (100, 50).
    m_textDrawAt = bounds.origin;
    space.transform(AffineTransform::makeTranslation(-bounds.minX(), -bounds.minY()));
    // An unchanged shape keeps the layout, so calling this before every draw costs only the
    // comparison.
    if (sameElements(space, textSpacePath()))
        return;
    if (m_textSpacePath)
        *m_textSpacePath = space;
    else
        m_textSpacePath = std::make_unique<PathBase>(space);
    *m_shape = TDShapeWalk(*m_textSpacePath);
    // In shape mode the box follows the size of the shape.
    if (m_bezierMode)
        m_containerSize = bounds.size;
    invalidateTextLayout();
}

const TDTextLayout &TDFillStyle::textLayout()
{
    if (!m_layout)
        m_layout = std::make_unique<TDTextLayout>();
    if (!m_contents) {
        m_layout->clear();
        return *m_layout;
    }
    // The geometry is checked first, because a moved or reshaped path clears m_layoutValid.
    changedGeometry();
    if (!m_layoutValid) {
        m_layout->layout(*m_contents, layoutContainer(m_bezierMode ? m_shape.get() : nullptr, textSpacePath(),
                                                      m_containerSize, m_padding, m_hyphenation));
        m_layoutValid = true;
    }
    return *m_layout;
}

std::optional<float> TDFillStyle::singleLineBaseline()
{
    if (!m_contents)
        return std::nullopt;
    changedGeometry();
    // A valid layout already knows its first baseline; otherwise the baseline is measured without
    // filling m_layout.
    if (m_layoutValid && m_layout)
        return m_layout->firstBaseline();
    return TDTextLayout::singleLineBaseline(
        *m_contents, layoutContainer(m_bezierMode ? m_shape.get() : nullptr, textSpacePath(), m_containerSize,
                                     m_padding, m_hyphenation));
}

void TDFillStyle::drawTextInGraphic(TDGraphic &graphic, TDDrawProtocol *view, GraphicsContext &context, bool clip)
{
    const bool selected = view && view->graphicIsSelected(&graphic);
    const bool editing = view && view->graphicIsEditing(&graphic);
    // When clipping, the state is not saved, so the clip added below stays in force for whatever
    // the caller draws next.
    if (!clip)
        context.save();
    // A selected or edited graphic shows its path as a gray line one unit wide.
    if ((editing || selected) && !clip) {
        if (const std::shared_ptr<TDBezierPath> path = graphic.cachedBezierPath()) {
            context.setStrokeColor(Color::gray());
            LineStyle line;
            line.width = 1;
            context.setLineStyle(line);
            context.strokePath(*path, GraphicsContext::LineSource::Context);
        }
    }
    // While edited, the canvas's editor shows the text.
    if (editing && !clip) {
        context.restore();
        return;
    }
    changedGeometry();
    const TDTextLayout &layout = textLayout();
    const AffineTransform linear = graphic.textTransformation().untranslatedTransformation();
    // When the context refuses the transformation, no text is drawn.
    if (!layout.isEmpty() && context.concatCTM(linear)) {
        if (clip) {
            PathBase outlines = layout.outlines();
            // The glyph outlines are shifted by m_textDrawAt, matching where draw places the text.
            outlines.transform(AffineTransform::makeTranslation(m_textDrawAt.x, m_textDrawAt.y));
            context.addClip(outlines);
            // Undo the text transformation, keeping the clip.
            AffineTransform back = linear;
            back.invert();
            context.concatCTM(back);
        } else if (view && view->outlineView()) {
            LineStyle line;
            // Dividing by the zoom keeps the stroke at the same width on screen at any zoom; zooms
            // below 0.01 count as 0.01.
            line.width = 1.0f / std::max(view->zoom(), 0.01f);
            context.setLineStyle(line);
            layout.draw(context, m_textDrawAt, TDTextLayout::Paint::Stroke);
        } else {
            // Filled only, on screen as in every export: an outline around
            // the glyphs would make the text heavier there than in print.
            layout.draw(context, m_textDrawAt, TDTextLayout::Paint::Fill);
        }
    }
    if (!clip)
        context.restore();
}

PathBase TDFillStyle::textOutlines()
{
    PathBase path;
    TDGraphic *g = graphic();
    // Gives an empty path when there is no graphic or no text.
    if (!g || !m_contents)
        return path;
    changedGeometry();
    path = textLayout().outlines();
    // The translation by m_textDrawAt is combined with the linear text transformation, so the
    // outlines land in the graphic's space where drawTextInGraphic paints the glyphs.
    AffineTransform t = AffineTransform::makeTranslation(m_textDrawAt.x, m_textDrawAt.y);
    t.append(g->textTransformation().untranslatedTransformation());
    path.transform(t);
    // Glyph outlines are filled with the nonzero rule, whatever the winding rule of the fill.
    path.setWindingRule(WindingRule::NonZero);
    return path;
}

} // namespace scrivane
