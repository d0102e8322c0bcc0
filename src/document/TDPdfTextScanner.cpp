#include "document/TDPdfTextScanner.h"

#include "document/TDPdfObjects.h"
#include "model/TDAttributedText.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"
#include "model/TDFillStyle.h"
#include "model/TDGroup.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "model/TDTextLayout.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// The characters of a text box are laid out again by the text system in an
// installed font, so each one carries the letter spacing that makes its
// advance the PDF's: the next glyph then stands where the PDF says, words
// shown one by one join their line, and a gap the width of a space between
// them becomes one.

namespace scrivane {

namespace {

// Glyphs nearer their line's baseline than this many ems continue it (as a
// raised or lowered run).
constexpr double BaselineReach = 0.5;
// Gaps wider than this many ems start a new box; narrower ones wider than
// the second hold a space.
constexpr double ColumnGap = 3;
constexpr double WordGap = 0.15;
// Two box directions are one when they differ by less than this.
constexpr double SameDirection = 1e-3;

using Matrix = TDPdfPageScanner::Matrix;

bool sameLinear(const Matrix &a, const Matrix &b)
{
    return std::fabs(a.a - b.a) < SameDirection && std::fabs(a.b - b.b) < SameDirection &&
           std::fabs(a.c - b.c) < SameDirection && std::fabs(a.d - b.d) < SameDirection;
}

// (A character of PendingText, shown with the letter spacing `kern`.)
// `plain` is the text system's default format, made once for a box.
template <typename Character>
QTextCharFormat formatOf(const QTextCharFormat &plain, const Character &c, double kern)
{
    QTextCharFormat format = plain;
    format.setFontFamilies(QStringList{c.face.family});
    format.setFontWeight(std::clamp(c.face.weight, 1, 1000));
    format.setFontItalic(c.face.italic);
    format.setFontPointSize(std::clamp(c.size, 0.01, TDAttributedText::MaxFontSize));
    format.setForeground(TDAttributedText::qColorOf(c.color));
    if (kern != 0) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(
            std::clamp(kern, -TDAttributedText::MaxFontSize, TDAttributedText::MaxFontSize));
    }
    if (c.rise != 0)
        format.setProperty(TDAttributedText::BaselineOffset, c.rise);
    return format;
}

// Everything of the format but the letter spacing.
template <typename Character> bool sameStyle(const Character &a, const Character &b)
{
    return a.face == b.face && a.size == b.size && a.color == b.color && a.rise == b.rise;
}

// The letter spacing each character is shown with.  The layout keeps
// letter spacing with the font, in 64ths of a point (or finer, for sizes
// that are not whole) cut toward zero, and
// shapes neighbours of equal fonts together, kerning them and joining
// ligatures.  Spacing finer than its step moves nothing: it is dropped,
// so that characters join runs of one format, which cost far less to lay
// out than a run each.  A pair the face would kern or join keeps fonts
// that differ, so that each of its characters stands where the PDF puts it.
template <typename Character> std::vector<double> shownSpacing(const std::vector<Character> &characters)
{
    constexpr double Step = 1.0 / 64;
    // Any spacing at all makes another font, even one of no steps.
    constexpr double Trace = Step / 4;
    const auto kept = [](double kern) { return std::pair(kern != 0, std::trunc(kern / Step)); };
    std::vector<double> kerns(characters.size());
    for (size_t i = 0; i < characters.size(); ++i)
        kerns[i] = std::trunc(characters[i].kern / Step) == 0 ? 0 : characters[i].kern;
    for (size_t i = 0; i + 1 < characters.size(); ++i) {
        const Character &a = characters[i];
        const Character &b = characters[i + 1];
        // Colours and baseline offsets part no fonts.
        if (a.face != b.face || a.size != b.size || kept(kerns[i]) != kept(kerns[i + 1]) ||
            TDPdfFont::shapesApart(a.face, a.c, b.c))
            continue;
        if (kerns[i + 1] == 0) {
            kerns[i + 1] = Trace;
        } else {
            // A step less after the second, given back after the third.
            kerns[i + 1] -= Step;
            if (i + 2 < characters.size())
                kerns[i + 2] += Step;
        }
    }
    return kerns;
}

} // namespace

// --- Text state -----------------------------------------------------------------------------------------

void TDPdfTextScanner::opBeginText(Operands &)
{
    state().textMatrix = Matrix();
    state().textLineMatrix = Matrix();
}

void TDPdfTextScanner::opEndText(Operands &)
{
    clipByText();
}

void TDPdfTextScanner::opLeading(Operands &o)
{
    state().leading = float(o[0].number().value_or(0));
}

void TDPdfTextScanner::opCharSpacing(Operands &o)
{
    state().charSpacing = std::clamp(o[0].number().value_or(0), -1e6, 1e6);
}

void TDPdfTextScanner::opWordSpacing(Operands &o)
{
    state().wordSpacing = std::clamp(o[0].number().value_or(0), -1e6, 1e6);
}

void TDPdfTextScanner::opHorizontalScale(Operands &o)
{
    state().horizontalScale = std::clamp(o[0].number().value_or(100), -1e6, 1e6) / 100;
}

void TDPdfTextScanner::opRise(Operands &o)
{
    state().rise = std::clamp(o[0].number().value_or(0), -1e6, 1e6);
}

void TDPdfTextScanner::opRenderMode(Operands &o)
{
    const int mode = int(o[0].number().value_or(0));
    state().renderMode = mode >= 0 && mode <= 7 ? mode : 0;
}

void TDPdfTextScanner::moveLine(double tx, double ty)
{
    const Matrix moved = Matrix{1, 0, 0, 1, tx, ty}.then(state().textLineMatrix);
    if (!moved.isFinite())
        return;
    state().textLineMatrix = moved;
    state().textMatrix = moved;
}

void TDPdfTextScanner::opMoveText(Operands &o)
{
    moveLine(o[0].number().value_or(0), o[1].number().value_or(0));
}

void TDPdfTextScanner::opMoveTextLeading(Operands &o)
{
    const double ty = o[1].number().value_or(0);
    state().leading = float(-ty);
    moveLine(o[0].number().value_or(0), ty);
}

void TDPdfTextScanner::opNextLine(Operands &)
{
    moveLine(0, -double(state().leading));
}

void TDPdfTextScanner::opTextMatrix(Operands &o)
{
    const Matrix m{o[0].number().value_or(0), o[1].number().value_or(0), o[2].number().value_or(0),
                   o[3].number().value_or(0), o[4].number().value_or(0), o[5].number().value_or(0)};
    if (!m.isFinite())
        return;
    state().textMatrix = m;
    state().textLineMatrix = m;
}

void TDPdfTextScanner::opFont(Operands &o)
{
    QPDFObjectHandle font = m_scanner.resource("/Font", o[0].name());
    if (!font.isDictionary()) {
        m_scanner.note(QStringLiteral("A font that is not among the resources was skipped."));
        return;
    }
    const QPDFObjGen id = font.getObjGen();
    std::shared_ptr<const TDPdfFont> known;
    if (id.getObj() != 0) {
        if (const auto found = m_fonts.find(id); found != m_fonts.end())
            known = found->second;
    }
    if (!known) {
        known = std::make_shared<const TDPdfFont>(TDPdfFont::fromDictionary(font));
        if (id.getObj() != 0)
            m_fonts.emplace(id, known);
        if (known->isType3())
            m_scanner.leftOut(
                QStringLiteral("%1 font that draws its letters itself was replaced by an installed font."),
                QStringLiteral(
                    "%1 fonts that draw their letters themselves were replaced by installed fonts."));
    }
    state().font = known;
    state().fontSize = o[1].number().value_or(0);
}

// --- Showing text ---------------------------------------------------------------------------------------

void TDPdfTextScanner::opShowText(Operands &o)
{
    showText(o[0].bytes);
}

void TDPdfTextScanner::opNextLineShowText(Operands &o)
{
    opNextLine(o);
    showText(o[0].bytes);
}

void TDPdfTextScanner::opSpacingShowText(Operands &o)
{
    state().wordSpacing = std::clamp(o[0].number().value_or(0), -1e6, 1e6);
    state().charSpacing = std::clamp(o[1].number().value_or(0), -1e6, 1e6);
    opNextLine(o);
    showText(o[2].bytes);
}

void TDPdfTextScanner::opShowTextArray(Operands &o)
{
    for (const Operand &item : o[0].items) {
        if (item.isString()) {
            showText(item.bytes);
        } else if (const auto adjustment = item.number()) {
            // Thousandths of the font size, to the left.
            const State &s = state();
            advanceText(-*adjustment / 1000 * s.fontSize * s.horizontalScale);
        }
        if (m_scanner.m_stopped)
            return;
    }
}

void TDPdfTextScanner::advanceText(double tx)
{
    const Matrix moved = Matrix{1, 0, 0, 1, tx, 0}.then(state().textMatrix);
    if (moved.isFinite())
        state().textMatrix = moved;
}

void TDPdfTextScanner::showText(const std::string &codes)
{
    const State &s = state();
    static const TDPdfFont none = TDPdfFont::fromDictionary(QPDFObjectHandle::newNull());
    const TDPdfFont &font = s.font ? *s.font : none;
    const double size = s.fontSize != 0 ? s.fontSize : 12;
    using Paint = PendingText::Paint;
    // Render modes: 0 fill, 1 stroke, 2 both, 3 nothing, and each of the
    // first three with a clip (4 to 6); 7 clips only.
    const int mode = s.renderMode;
    const bool visible = mode != 3 && mode != 7;
    const Paint paint = (mode % 4 == 1)   ? Paint::Stroke
                        : (mode % 4 == 2) ? Paint::FillAndStroke
                                          : Paint::Fill;
    const bool clips = mode >= 4;
    for (const TDPdfFont::Glyph &g : font.glyphs(codes)) {
        const State &now = state();
        const Matrix toPage = now.textMatrix.then(now.ctm);
        const Matrix glyph = Matrix{size * now.horizontalScale, 0, 0, size, 0, now.rise}.then(toPage);
        const double tx =
            (g.width * size + now.charSpacing + (g.wordSpace ? now.wordSpacing : 0)) * now.horizontalScale;
        const Point origin = toPage.map(0, 0);
        const Point risen = toPage.map(0, now.rise);
        const Point next = toPage.map(tx, 0);
        if (!g.text.isEmpty()) {
            if (visible)
                addGlyph(TextTarget::Visible, paint, font, g, glyph, origin, risen, next);
            if (clips)
                addGlyph(TextTarget::Clip, Paint::Clip, font, g, glyph, origin, risen, next);
        }
        advanceText(tx);
        if (m_scanner.m_stopped)
            return;
    }
}

void TDPdfTextScanner::addGlyph(TextTarget target, PendingText::Paint paint, const TDPdfFont &font,
                                const TDPdfFont::Glyph &g, const Matrix &glyph, Point origin, Point risen,
                                Point next)
{
    PendingText &text = target == TextTarget::Visible ? m_text : m_clipText;
    // The glyph's em upwards is its size; the box's units are the page's
    // seen along the glyph's own axes, so that the font keeps its shape.
    const double size = std::hypot(glyph.c, glyph.d);
    if (!(size > 1e-6) || !std::isfinite(size) || size > 1e6)
        return;
    const Matrix linear{glyph.a / size, glyph.b / size, glyph.c / size, glyph.d / size, 0, 0};
    const State &s = state();
    const auto continues = [&]() -> std::optional<Point> {
        if (!text.active || text.paint != paint || text.layer != s.layer || !sameLinear(linear, text.frame))
            return std::nullopt;
        if (paint != PendingText::Paint::Fill && paint != PendingText::Paint::Clip && text.style &&
            (text.style->strokeColor != s.strokeColor || text.style->strokeWidth != s.strokeWidth ||
             text.style->ctm.a != s.ctm.a || text.style->ctm.d != s.ctm.d))
            return std::nullopt;
        if (text.style && text.style->blendMode != s.blendMode)
            return std::nullopt;
        const Point p = text.inverse.map(origin.x, origin.y);
        const double dx = p.x - text.cursor;
        if (std::fabs(p.y) > BaselineReach * text.size || dx < -BaselineReach * text.size ||
            dx > ColumnGap * text.size)
            return std::nullopt;
        return p;
    };
    std::optional<Point> at = continues();
    if (!at) {
        flushText(target);
        Matrix frame = linear;
        frame.e = origin.x;
        frame.f = origin.y;
        const auto inverse = frame.inverted();
        if (!inverse || !frame.isFinite())
            return;
        text.active = true;
        text.paint = paint;
        text.frame = frame;
        text.inverse = *inverse;
        text.size = size;
        text.cursor = 0;
        text.extent = 0;
        text.characters.clear();
        text.style = s;
        text.layer = s.layer;
        at = Point(0, 0);
    }
    const TDPdfFont::Face &face = font.face();
    const Color color = s.fillAlpha ? s.fillColor.withAlpha(*s.fillAlpha) : s.fillColor;
    const double rise = text.inverse.map(risen.x, risen.y).y;
    const QString &shown = g.shown;
    PendingText::Character c{QChar(), face, size, color, 0, std::fabs(rise) < 1e-3 ? 0 : rise};

    // The gap from the last glyph: a space where it is as wide as one, else
    // spacing after the last character.
    const double gap = at->x - text.cursor;
    if (!text.characters.empty()) {
        const bool spaced =
            text.characters.back().c == QLatin1Char(' ') || shown.startsWith(QLatin1Char(' '));
        if (gap > WordGap * size && !spaced) {
            PendingText::Character space = c;
            space.c = QLatin1Char(' ');
            space.kern = gap - TDPdfFont::advanceInEms(face, QStringLiteral(" ")) * size;
            text.characters.push_back(space);
        } else {
            text.characters.back().kern += gap;
        }
    }
    const Point end = text.inverse.map(next.x, next.y);
    const double advance = end.x - at->x;
    const double natural = g.shownAdvance * size;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        c.c = shown.at(i);
        c.kern = i + 1 == shown.size() ? advance - natural : 0;
        // Spacing below a thousandth of a point is rounding.
        c.kern = std::round(c.kern * 1000) / 1000;
        text.characters.push_back(c);
    }
    text.cursor = at->x + advance;
    text.extent = std::max({text.extent, text.cursor, at->x + natural});
}

void TDPdfTextScanner::flushPendingText()
{
    flushText(TextTarget::Visible);
}

void TDPdfTextScanner::flushText(TextTarget target)
{
    PendingText &text = target == TextTarget::Visible ? m_text : m_clipText;
    if (!text.active)
        return;
    text.active = false;
    const TDGraphicPtr box = textBox(text);
    text.characters.clear();
    if (!box || !m_scanner.countGraphic())
        return;
    if (target == TextTarget::Clip) {
        m_clipBoxes.push_back(box);
        return;
    }
    TDGraphicPtr shown = box;
    if (text.paint != PendingText::Paint::Fill) {
        // Outlined glyphs are drawn as their outlines, stroked (and filled).
        const std::shared_ptr<TDBezierPath> outlines = box->clipPath();
        if (!outlines || outlines->isEmpty())
            return;
        const auto path = TDBezierGraphic::graphicWithBezierPath(*outlines);
        path->fillStyle()->setWinding(int(WindingRule::NonZero));
        path->fillStyle()->setStyle(text.paint == PendingText::Paint::FillAndStroke ? TDFillStyle::ColorFill
                                                                                    : TDFillStyle::None);
        path->strokeStyle()->setStyle(TDStrokeStyle::Line);
        const Matrix toDocument = text.style->ctm.then(m_scanner.m_pageToDocument);
        TDPdfPageScanner::applyStyle(
            *path, *text.style,
            std::sqrt(std::hypot(toDocument.a, toDocument.b) * std::hypot(toDocument.c, toDocument.d)));
        shown = path;
    } else if (text.style && text.style->blendMode) {
        box->compositing().setBlendMode(*text.style->blendMode);
    }
    // Into the layer the text was shown in, which is the current one: the
    // text is made before anything joins a layer or a group ends.
    m_scanner.m_flushing = true;
    text.layer->children.push_back(shown);
    m_scanner.m_flushing = false;
}

TDGraphicPtr TDPdfTextScanner::textBox(const PendingText &text)
{
    if (text.characters.empty())
        return nullptr;
    bool blank = true;
    for (const PendingText::Character &c : text.characters)
        blank = blank && c.c.isSpace();
    if (blank)
        return nullptr;

    const auto box = std::make_shared<TDRectangle>();
    box->strokeStyle()->setStyle(TDStrokeStyle::None);
    TDFillStyle &fill = *box->fillStyle();
    fill.setStyle(TDFillStyle::TextFill);
    fill.setLineFragmentPadding(0);
    double ascent = 0, descent = 0, largest = 0;
    fill.editContents([&](QTextDocument &document) {
        // A new box has no history to keep.
        document.setUndoRedoEnabled(false);
        QTextCursor cursor(&document);
        // One edit: the cursor does not place itself on the document's own
        // layout after every run.
        cursor.beginEditBlock();
        const std::vector<double> kerns = shownSpacing(text.characters);
        const QTextCharFormat plain = TDAttributedText::defaultCharFormat();
        // A line's runs take turns among a few formats: each is made once,
        // and the text system finds one it holds already without reading
        // its properties again.
        struct Made {
            const PendingText::Character *style;
            double kern;
            QTextCharFormat format;
        };
        std::vector<Made> made;
        const auto formatFor = [&](const PendingText::Character &c, double kern) {
            for (const Made &m : made)
                if (m.kern == kern && sameStyle(*m.style, c))
                    return m.format;
            made.push_back({&c, kern, formatOf(plain, c, kern)});
            return made.back().format;
        };
        // Runs of characters of one format.
        for (size_t i = 0; i < text.characters.size();) {
            const PendingText::Character &c = text.characters[i];
            size_t j = i + 1;
            while (j < text.characters.size() && kerns[j] == kerns[i] && sameStyle(c, text.characters[j]))
                ++j;
            QString run(qsizetype(j - i), Qt::Uninitialized);
            for (size_t k = i; k < j; ++k)
                run[qsizetype(k - i)] = text.characters[k].c;
            cursor.insertText(run, formatFor(c, kerns[i]));
            largest = std::max(largest, c.size);
            ascent = std::max(ascent, c.size + std::max(0.0, c.rise));
            descent = std::max(descent, 0.5 * c.size - std::min(0.0, c.rise));
            i = j;
        }
        cursor.endEditBlock();
        document.setUndoRedoEnabled(true);
    });
    // Wide enough that the line never breaks; its first baseline is put at
    // the glyphs' baseline.  The text is laid out when it is first drawn:
    // the baseline comes from its fonts alone.
    const float width = float(text.extent + 2 * largest + 10);
    const float height = float(ascent + descent + largest);
    box->setTransformation(TDGraphic::transformForBounds(Rect(0, 0, width, height)));
    const std::optional<float> baseline = fill.singleLineBaseline();
    if (!baseline)
        return nullptr;
    box->setTransformation(TDGraphic::transformForBounds(Rect(0, -*baseline, width, height)));
    // Box units run down, the page's baseline frame up.
    m_scanner.placeGraphic(box, Matrix{1, 0, 0, -1, 0, 0}.then(text.frame));
    return box;
}

void TDPdfTextScanner::clipByText()
{
    flushText(TextTarget::Clip);
    if (m_clipBoxes.empty())
        return;
    TDGraphicArray boxes = std::move(m_clipBoxes);
    m_clipBoxes.clear();
    TDGraphicPtr clipper = boxes.front();
    if (boxes.size() > 1) {
        const auto group = std::make_shared<TDGroup>();
        group->initWithGraphics(boxes);
        for (const TDGraphicPtr &box : boxes)
            box->setLayer(group);
        group->calculateBounds();
        clipper = group;
    }
    const auto group = std::make_shared<TDGroup>();
    group->setClip(true);
    m_scanner.importGraphic(group);
    state().layer = m_scanner.newNode(group, state().layer, true);
    state().layer->textClip = true;
    m_scanner.m_flushing = true;
    state().layer->children.push_back(clipper);
    m_scanner.m_flushing = false;
}

} // namespace scrivane
