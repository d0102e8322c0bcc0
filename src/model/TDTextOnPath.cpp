/*
 * Keeps the text a stroke style sets along its graphic's path and turns it into drawing. Edits go
 * through setText, replaceText, setBaseline and setTextAndLine, each bracketed by the owning
 * style's willChange and didChange. Each text change drops the kept stored text, invalidates the
 * cached one-line layout and resets the style's cached stroke bounds. Output starts from
 * textLayout, which lays the document out lazily. placeGlyphs maps that layout's glyphs onto the
 * path through mapsOnPath, and textRect, convertTextToBezier and drawText use those placed glyphs
 * in stroke space before taking them to document coordinates with the graphic's stroke
 * transformation.
 */
#include "model/TDTextOnPath.h"

#include "model/TDAttributedText.h"
#include "model/TDBezierPath.h"
#include "model/TDDrawProtocol.h"
#include "model/TDGraphic.h"
#include "model/TDStrokeStyle.h"
#include "model/TDTextLayout.h"
#include "platform/GlyphPainter.h"

#include <QTextCursor>

#include <cmath>

namespace scrivane {

// One glyph set on the path: the map from text space (y down, the glyph at
// its place in the line) to stroke space, and its box there.
struct TDTextOnPath::PlacedGlyph {
    TDTextLayout::PlacedGlyph glyph;
    AffineTransform map;
    Rect box;
};

// Only a reference to the owning style is held, so the style must outlive this object; every edit
// is registered and announced through it.
TDTextOnPath::TDTextOnPath(TDStrokeStyle &style) : m_owner(style) {}

TDTextOnPath::~TDTextOnPath() = default;

void TDTextOnPath::initText()
{
    // A second call keeps the existing document, layout and baseline.
    if (m_textStorage)
        return;
    m_textStorage = std::make_unique<QTextDocument>();
    TDAttributedText::prepare(*m_textStorage);
    m_textLayout = std::make_unique<TDTextLayout>();
    m_baseline = 0;
    // The document itself is the connection's context, so the handler goes away with the document.
    // Edits made directly in the document, such as typing, are bracketed here as a change of the
    // style; replaceText sets m_settingText so that its own copy is not bracketed twice.
    QObject::connect(m_textStorage.get(), &QTextDocument::contentsChanged, m_textStorage.get(), [this] {
        if (!m_settingText) {
            m_owner.willChange();
            textDidChange();
            m_owner.didChange();
        }
    });
}

void TDTextOnPath::textDidChange()
{
    // Replaced text makes the kept stored text stale, so it is dropped. The next textLayout call
    // lays the document out again, and the stroke bounds are recomputed because the glyphs moved.
    m_keptText = PropertyList();
    m_textLayoutValid = false;
    m_owner.m_cachedStrokeBounds.reset();
}

void TDTextOnPath::setText(const QTextDocument &text)
{
    if (!m_textStorage)
        initText();
    // Setting the document to itself would copy it onto itself and register a useless undo step.
    if (&text == m_textStorage.get())
        return;
    // The old text is copied before it is replaced, so that the undo action can restore it; the
    // copy lives as long as the action holds the shared pointer.
    auto old = std::make_shared<QTextDocument>();
    TDAttributedText::copy(*m_textStorage, *old);
    m_owner.registerUndo(true, QStringLiteral("setText"),
                         [old](TDStrokeStyle &s) { s.text().setText(*old); });
    replaceText(text);
}

void TDTextOnPath::replaceText(const QTextDocument &text)
{
    if (!m_textStorage)
        initText();
    if (&text == m_textStorage.get())
        return;
    m_owner.willChange();
    // Keeps the contentsChanged handler from opening a second willChange/didChange bracket inside
    // this one.
    m_settingText = true;
    TDAttributedText::copy(text, *m_textStorage);
    m_settingText = false;
    textDidChange();
    m_owner.didChange();
}

void TDTextOnPath::setText(const QString &plainText)
{
    QTextDocument text;
    TDAttributedText::prepare(text);
    // The plain text gets the attributed text's default character format and then goes through the
    // undoable setText.
    QTextCursor(&text).insertText(plainText, TDAttributedText::defaultCharFormat());
    setText(text);
}

void TDTextOnPath::setBaseline(float baseline)
{
    // A non-finite offset is ignored, with no undo step and no change notice.
    if (!std::isfinite(baseline))
        return;
    m_owner.registerUndo(true, QStringLiteral("setBaseline_n"),
                         [old = m_baseline](TDStrokeStyle &s) { s.text().setBaseline(old); });
    m_owner.willChange();
    m_baseline = baseline;
    // The baseline offset moves every glyph along the path's normal, so the cached stroke bounds
    // are stale.
    m_owner.m_cachedStrokeBounds.reset();
    m_owner.didChange();
}

void TDTextOnPath::setTextAndLine(bool on)
{
    m_owner.registerUndo(true, QStringLiteral("setTextAndLine_n"),
                         [old = m_textAndLine](TDStrokeStyle &s) { s.text().setTextAndLine(old); });
    m_owner.willChange();
    // Unlike the baseline, this leaves the cached stroke bounds alone.
    m_textAndLine = on;
    m_owner.didChange();
}

void TDTextOnPath::keepText(const PropertyList &stored)
{
    if (!m_textStorage)
        initText();
    // The text model is built first. Any later text change clears the kept data again through
    // textDidChange.
    m_keptText = stored;
}

void TDTextOnPath::copyFrom(const TDTextOnPath &other)
{
    // setText clears m_keptText through textDidChange, so the other object's kept text must be
    // taken only afterwards. Each setter registers its own undo step.
    if (other.m_textStorage)
        setText(*other.m_textStorage);
    m_keptText = other.m_keptText;
    setBaseline(other.m_baseline);
    setTextAndLine(other.m_textAndLine);
}

const TDTextLayout &TDTextOnPath::textLayout()
{
    if (!m_textLayout)
        m_textLayout = std::make_unique<TDTextLayout>();
    if (!m_textStorage) {
        // Without a text model the layout is emptied, so callers always get a layout, possibly an
        // empty one.
        m_textLayout->clear();
        return *m_textLayout;
    }
    if (!m_textLayoutValid) {
        // One long line: no line is ever wider than Qt measures.
        TDTextLayout::Container container;
        // Both sides are MaxLineWidth, there is no padding and hyphenation stays 0, so each
        // paragraph stays on one line whose x positions are what mapsOnPath measures along the
        // path.
        container.size = Size(TDTextLayout::MaxLineWidth, TDTextLayout::MaxLineWidth);
        container.padding = 0;
        m_textLayout->layout(*m_textStorage, container);
        m_textLayoutValid = true;
    }
    return *m_textLayout;
}

std::vector<std::optional<AffineTransform>> TDTextOnPath::mapsOnPath(TDGraphic &graphic,
                                                                     const std::vector<TextBox> &boxes)
{
    // Every entry starts empty and is filled only for a glyph that is set on the path.
    std::vector<std::optional<AffineTransform>> maps(boxes.size());
    const std::shared_ptr<TDBezierPath> cached = graphic.cachedBezierPath();
    const std::optional<AffineTransform> inverse = graphic.strokeTransformation().inverse();
    if (!cached || !inverse)
        return maps;
    // The path is taken from document coordinates into stroke space, where glyphs are placed. A
    // missing path or a non-invertible transformation leaves every box unplaced.
    TDBezierPath q(*cached);
    q.transform(*inverse);
    const float length = q.length();
    const float w = m_owner.strokeWidth();
    // A path of no length has no direction anywhere: nothing to set text on.
    if (!(length > 0) || !std::isfinite(length) || !std::isfinite(w) || !(w > 0))
        return maps;
    // Boxes are taken in order, so once one runs past the path's end the loop stops and every
    // later box stays empty.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const TextBox &box = boxes[i];
        // A glyph is placed by its middle on the baseline. A box at x 10 with advance 6, stroke
        // width 2 and path length 100 has cx 13 and d 26, and its end at 32 fits, so t is 0.26.
        const float cx = box.x + box.advance / 2;
        const float cy = box.baseline;
        const float d = cx * w;
        // The whole glyph, scaled like the text, must lie on the path.
        if ((box.x + box.advance) * w > length)
            break;
        const float t = d / length;
        const Point p = q.pointAt(t);
        const Point tangent = q.gradientAt(t);
        const float norm = std::hypot(tangent.x, tangent.y);
        // Where the path has no usable direction, only this glyph is dropped; later glyphs are
        // still tried.
        if (!(norm > 0) || !std::isfinite(norm) || !std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        const Point u(tangent.x / norm, tangent.y / norm);
        // The map moves the glyph's middle on the baseline to the origin and scales by the stroke
        // width. It then turns text x to the unit tangent u and text y to (-u.y, u.x), and puts
        // the origin at p moved m_baseline along that normal.
        AffineTransform map = AffineTransform::makeTranslation(-cx, -cy);
        map.append(AffineTransform::makeScale(w, w));
        map.append(AffineTransform(u.x, u.y, -u.y, u.x, p.x - u.y * m_baseline, p.y + u.x * m_baseline));
        maps[i] = map;
    }
    return maps;
}

std::vector<TDTextOnPath::PlacedGlyph> TDTextOnPath::placeGlyphs(TDGraphic &graphic)
{
    std::vector<PlacedGlyph> placed;
    if (!m_textStorage)
        return placed;
    // Glyphs, boxes and maps share indices, so maps[i] belongs to glyphs[i].
    const std::vector<TDTextLayout::PlacedGlyph> glyphs = textLayout().placedGlyphs();
    std::vector<TextBox> boxes;
    boxes.reserve(glyphs.size());
    for (const TDTextLayout::PlacedGlyph &g : glyphs)
        boxes.push_back({g.origin.x, g.advance, g.origin.y});
    const std::vector<std::optional<AffineTransform>> maps = mapsOnPath(graphic, boxes);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (!maps[i])
            continue;
        const TDTextLayout::PlacedGlyph &g = glyphs[i];
        // The box spans the glyph's advance across the full height of its line's fragment rather
        // than the glyph's ink, and is then mapped into stroke space.
        const Rect box(g.origin.x, g.fragment.minY(), g.advance, g.fragment.height());
        placed.push_back({g, *maps[i], maps[i]->transformRect(box)});
    }
    return placed;
}

Rect TDTextOnPath::textRect()
{
    TDGraphic *g = m_owner.graphic();
    // Only a style set to TextStroke has text on its path to measure; any other style gives the
    // zero rectangle.
    if (!g || m_owner.style() != TDStrokeStyle::TextStroke)
        return Rect();
    Rect rect;
    for (const PlacedGlyph &p : placeGlyphs(*g))
        rect = rect.isEmpty() ? p.box : rect.united(p.box);
    return rect.isEmpty() ? Rect() : g->strokeTransformation().transformRect(rect);
}

TDBezierPath TDTextOnPath::convertTextToBezier()
{
    TDBezierPath path;
    TDGraphic *g = m_owner.graphic();
    if (!g)
        return path;
    for (const PlacedGlyph &p : placeGlyphs(*g)) {
        // Glyph outlines are relative to their origin, so each one is first moved to its origin in
        // text space and then set on the path by its map.
        AffineTransform at = AffineTransform::makeTranslation(p.glyph.origin.x, p.glyph.origin.y);
        at.append(p.map);
        GlyphPainter::appendGlyph(path, p.glyph.font, p.glyph.index, at);
    }
    // Takes the outlines from stroke space to document coordinates and gives them non-zero
    // winding.
    path.transform(g->strokeTransformation());
    path.setWindingRule(WindingRule::NonZero);
    return path;
}

void TDTextOnPath::drawText(TDGraphic &graphic, TDDrawProtocol *view, GraphicsContext &context)
{
    const std::vector<PlacedGlyph> placed = placeGlyphs(graphic);
    if (placed.empty())
        return;
    const bool outline = view && view->outlineView();
    context.save();
    // When the stroke transformation cannot be applied nothing is drawn, but restore still
    // balances the save.
    if (context.concatCTM(graphic.strokeTransformation())) {
        if (outline) {
            LineStyle line;
            // In outline view, strokes are one unit wide at the view's zoom: zoom 4 gives a width
            // of 0.25. Zoom is floored at 0.01, so the width never exceeds 100.
            line.width = 1.0f / std::max(view->zoom(), 0.01f);
            context.setLineStyle(line);
        }
        for (const PlacedGlyph &p : placed) {
            const Color color = TDAttributedText::colorOf(p.glyph.color);
            if (outline) {
                PathBase glyph;
                AffineTransform at = AffineTransform::makeTranslation(p.glyph.origin.x, p.glyph.origin.y);
                at.append(p.map);
                GlyphPainter::appendGlyph(glyph, p.glyph.font, p.glyph.index, at);
                context.setStrokeColor(color);
                context.strokePath(glyph, GraphicsContext::LineSource::Context);
                continue;
            }
            // Each glyph is filled as its own one-glyph run, because every glyph has its own map
            // onto the path.
            QGlyphRun one;
            one.setRawFont(p.glyph.font);
            one.setGlyphIndexes({p.glyph.index});
            one.setPositions({QPointF(p.glyph.origin.x, p.glyph.origin.y)});
            context.setFillColor(color);
            GlyphPainter::fill(context, one, p.map);
        }
    }
    context.restore();
}

} // namespace scrivane
