/*
 * Implements a stroke style's own state and its life inside a graphic: undoable setters, copying,
 * geometry caches, line drawing, and writing and reading stored values. Most setters return early
 * when nothing changes and register an undo step keyed by the style. Those that change the drawn
 * shape call changedGeometry, which notes the graphic's bounds change and drops the cached bounds,
 * mapped path, subpaths and mapped strokes. strokeMapped and computeStrokeBounds rebuild those
 * caches on demand, and strokeBounds serves the cache except while the graphic is being
 * manipulated or created. storeValues writes only the keys that matter for the current style code,
 * and initWithValues reads them back through the same setters, pressure first and style before
 * brush.
 */
#include "model/TDStrokeStyle.h"

#include "model/TDAttributedText.h"
#include "model/TDBezierPath.h"
#include "model/TDDictionaryReader.h"
#include "model/TDDrawProtocol.h"
#include "model/TDGraphic.h"
#include "model/TDTextLayout.h"
#include "platform/ArchivedColor.h"
#include "platform/ArchivedPoint.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/StoredValues.h"

#include <QDebug>

#include <algorithm>
#include <array>
#include <cmath>

namespace scrivane {

namespace {
// The keys a style stores, found at once when it is read.
enum StoredKey : size_t {
    // Each enumerator indexes both storedKeys and FoundValues, so this order must match the
    // strings below, and StoredKeyCount stays last.
    PressureIndex,
    StrokeColorIndex,
    StrokeStyleIndex,
    StrokeWidthIndex,
    StrokeJoinsIndex,
    StrokeCapsIndex,
    StrokeDashesIndex,
    BrushIndex,
    CustomBrushNameIndex,
    StartArrowStyleIndex,
    EndArrowStyleIndex,
    StartArrowSizeIndex,
    EndArrowSizeIndex,
    MorphStartArrowIndex,
    MorphEndArrowIndex,
    TextIndex,
    BaselineIndex,
    TextAndLineIndex,
    StoredKeyCount
};
// Each string sits at the index of its StoredKey enumerator; moving one without the other reads
// values under the wrong key.
constexpr ArchivedDictionary::Keys storedKeys = {
    QLatin1StringView("Pressure"),          QLatin1StringView("StrokeColor"),
    QLatin1StringView("StrokeStyle"),       QLatin1StringView("StrokeWidth"),
    QLatin1StringView("StrokeJoins"),       QLatin1StringView("StrokeCaps"),
    QLatin1StringView("StrokeDashes"),      QLatin1StringView("Brush"),
    QLatin1StringView("Custom brush name"), QLatin1StringView("StartArrowStyle"),
    QLatin1StringView("EndArrowStyle"),     QLatin1StringView("StartArrowSize"),
    QLatin1StringView("EndArrowSize"),      QLatin1StringView("MorphStartArrow"),
    QLatin1StringView("MorphEndArrow"),     QLatin1StringView("text"),
    QLatin1StringView("baseline"),          QLatin1StringView("text and line"),
};
// The names used by storeValues and readText come from the same table, so the written names and
// the read names cannot drift apart.
const QString StrokeStyleKey(storedKeys[StrokeStyleIndex]);
const QString StrokeWidthKey(storedKeys[StrokeWidthIndex]);
const QString StrokeColorKey(storedKeys[StrokeColorIndex]);
const QString StartArrowStyleKey(storedKeys[StartArrowStyleIndex]);
const QString EndArrowStyleKey(storedKeys[EndArrowStyleIndex]);
const QString StartArrowSizeKey(storedKeys[StartArrowSizeIndex]);
const QString EndArrowSizeKey(storedKeys[EndArrowSizeIndex]);
const QString MorphStartArrowKey(storedKeys[MorphStartArrowIndex]);
const QString MorphEndArrowKey(storedKeys[MorphEndArrowIndex]);
const QString StrokeJoinsKey(storedKeys[StrokeJoinsIndex]);
const QString StrokeCapsKey(storedKeys[StrokeCapsIndex]);
const QString StrokeDashesKey(storedKeys[StrokeDashesIndex]);
const QString BrushKey(storedKeys[BrushIndex]);
const QString CustomBrushNameKey(storedKeys[CustomBrushNameIndex]);
const QString PressureKey(storedKeys[PressureIndex]);
const QString TextKey(storedKeys[TextIndex]);
const QString BaselineKey(storedKeys[BaselineIndex]);
const QString TextAndLineKey(storedKeys[TextAndLineIndex]);

// Per cent as stored: whole numbers, truncated.  The stored fraction is a
// single-precision number, so 29 per cent reads back as 28.99999...; a
// thousandth absorbs that without rounding up a real fraction like 150.7.
int storedPercent(float fraction)
{
    const double percent = double(fraction) * 100;
    if (!std::isfinite(percent))
        return 0;
    // For 0.29f, 28.99999... plus 0.001 truncates to 29. For -0.29f the offset goes the other way,
    // so truncation toward zero gives -29.
    const double truncated = std::trunc(percent + (percent >= 0 ? 1e-3 : -1e-3));
    // The value is clamped to the int range before the cast, since converting an out-of-range
    // double to int is undefined behaviour.
    return static_cast<int>(std::clamp(truncated, -2147483648.0, 2147483647.0));
}

} // namespace

TDStrokeStyle::TDStrokeStyle() : TDStyleOf(Color::black()) {}
TDStrokeStyle::~TDStrokeStyle() = default;

std::shared_ptr<TDStrokeStyle> TDStrokeStyle::strokeStyleForGraphic(TDGraphic *graphic)
{
    auto style = std::make_shared<TDStrokeStyle>();
    style->setGraphic(graphic);
    return style;
}

bool TDStrokeStyle::graphicIsChanging() const
{
    // While this is true, strokeBounds recomputes instead of serving its cache, and strokeMapped
    // does the same for every style except brushes.
    return graphic() && (graphic()->manipulating() || graphic()->creating());
}

// --- Setters -------------------------------------------------------------------

void TDStrokeStyle::setStyle(TDStrokeStyleCode style)
{
    if (style == m_style)
        return;
    // Undo comes back to the brush that was chosen, custom ones included.
    registerUndo(true, QStringLiteral("setStyle_n"), [old = m_style, choice = brushChoice()](TDStrokeStyle &s) {
        s.setStyle(old);
        // The undo step restores the style first, which resets to brush 0 when it returns to
        // BrushStroke, and only then the old choice; in the other order the reset would overwrite
        // the restored brush.
        if (old == BrushStroke)
            s.setBrushChoice(choice);
    });
    // When entering TextStroke, text is created only if none exists, so text from an earlier visit
    // to that style survives.
    willChange();
    // A brush entered from another style starts with brush 0.
    if (style == TextStroke && !m_text.hasText())
        m_text.initText();
    if (style == BrushStroke) {
        // Because of this reset, a custom choice has to be set after the style, as the undo step
        // above, copyStyleFrom and initWithValues all do.
        m_brush = 0;
        m_customBrush.reset();
        m_customBrushName.clear();
    }
    // Leaving BrushStroke drops the bent custom graphics.
    if (m_style == BrushStroke)
        m_brushGraphics.clear();
    m_style = style;
    changedGeometry();
    didChange();
}

void TDStrokeStyle::setStyle_n(const PropertyList &number)
{
    setStyle(static_cast<TDStrokeStyleCode>(number.toInteger()));
}

void TDStrokeStyle::setStrokeWidth(float width)
{
    // NaN and infinite widths are ignored without an undo step.
    if (!std::isfinite(width))
        return;
    const double difference = double(m_strokeWidth) - double(width);
    // A change whose square is under 1e-5, roughly 0.00316, is ignored: 1.0 to 1.003 is no change,
    // while 1.0 to 1.004 is a change. The square is taken in double.
    if (difference * difference < 1e-5)
        return;
    registerUndo(true, QStringLiteral("setStrokeWidth_n"),
                 [old = m_strokeWidth](TDStrokeStyle &s) { s.setStrokeWidth(old); });
    willChange();
    m_strokeWidth = width;
    changedGeometry();
    didChange();
}

void TDStrokeStyle::setStrokeWidth_n(const PropertyList &number)
{
    setStrokeWidth(number.toFloat());
}

void TDStrokeStyle::setCapStyle(int cap)
{
    if (cap == m_capStyle)
        return;
    registerUndo(true, QStringLiteral("setCapStyle_n"),
                 [old = m_capStyle](TDStrokeStyle &s) { s.setCapStyle(old); });
    m_capStyle = cap;
    // Cap and join affect only how the path is stroked, not the mapped path, so only the cached
    // bounds are dropped.
    m_cachedStrokeBounds.reset();
    didChange();
}

void TDStrokeStyle::setCapStyle_n(const PropertyList &number)
{
    setCapStyle(static_cast<int>(number.toInteger()));
}

void TDStrokeStyle::setJoinStyle(int join)
{
    if (join == m_joinStyle)
        return;
    registerUndo(true, QStringLiteral("setJoinStyle_n"),
                 [old = m_joinStyle](TDStrokeStyle &s) { s.setJoinStyle(old); });
    m_joinStyle = join;
    m_cachedStrokeBounds.reset();
    didChange();
}

void TDStrokeStyle::setJoinStyle_n(const PropertyList &number)
{
    setJoinStyle(static_cast<int>(number.toInteger()));
}

void TDStrokeStyle::setStartArrowStyle(int index)
{
    if (index == m_startArrowStyle)
        return;
    registerUndo(true, QStringLiteral("setStartArrowStyle"),
                 [old = m_startArrowStyle](TDStrokeStyle &s) { s.setStartArrowStyle(old); });
    willChange();
    m_startArrowStyle = index;
    didChange();
}

void TDStrokeStyle::setStartArrowStyle_n(const PropertyList &number)
{
    setStartArrowStyle(static_cast<int>(number.toInteger()));
}

void TDStrokeStyle::setEndArrowStyle(int index)
{
    if (index == m_endArrowStyle)
        return;
    registerUndo(true, QStringLiteral("setEndArrowStyle"),
                 [old = m_endArrowStyle](TDStrokeStyle &s) { s.setEndArrowStyle(old); });
    willChange();
    m_endArrowStyle = index;
    didChange();
}

void TDStrokeStyle::setEndArrowStyle_n(const PropertyList &number)
{
    setEndArrowStyle(static_cast<int>(number.toInteger()));
}

void TDStrokeStyle::setStartArrowSize(float percent)
{
    // The setter takes per cent and stores a fraction, so 50 becomes 0.5.
    const float fraction = percent / 100;
    // The comparison happens after dividing, so per cent values that give the same float fraction
    // count as no change, and a per cent that is infinite or NaN is ignored.
    if (fraction == m_startArrowSize || !std::isfinite(fraction))
        return;
    registerUndo(true, QStringLiteral("setStartArrowSize"),
                 [old = m_startArrowSize * 100](TDStrokeStyle &s) { s.setStartArrowSize(old); });
    willChange();
    m_startArrowSize = fraction;
    didChange();
}

void TDStrokeStyle::setStartArrowSize_n(const PropertyList &number)
{
    setStartArrowSize(number.toFloat());
}

void TDStrokeStyle::setEndArrowSize(float percent)
{
    const float fraction = percent / 100;
    if (fraction == m_endArrowSize || !std::isfinite(fraction))
        return;
    // As with the start size, undo passes per cent back to the setter.
    registerUndo(true, QStringLiteral("setEndArrowSize"),
                 [old = m_endArrowSize * 100](TDStrokeStyle &s) { s.setEndArrowSize(old); });
    willChange();
    m_endArrowSize = fraction;
    didChange();
}

void TDStrokeStyle::setEndArrowSize_n(const PropertyList &number)
{
    setEndArrowSize(number.toFloat());
}

void TDStrokeStyle::setMorphStartArrow(bool morph)
{
    if (morph == m_morphStartArrow)
        return;
    registerUndo(true, QStringLiteral("setMorphStartArrow"),
                 [old = m_morphStartArrow](TDStrokeStyle &s) { s.setMorphStartArrow(old); });
    willChange();
    m_morphStartArrow = morph;
    didChange();
}

void TDStrokeStyle::setMorphStartArrow_n(const PropertyList &number)
{
    setMorphStartArrow(number.toBool());
}

void TDStrokeStyle::setMorphEndArrow(bool morph)
{
    if (morph == m_morphEndArrow)
        return;
    registerUndo(true, QStringLiteral("setMorphEndArrow"),
                 [old = m_morphEndArrow](TDStrokeStyle &s) { s.setMorphEndArrow(old); });
    willChange();
    m_morphEndArrow = morph;
    didChange();
}

void TDStrokeStyle::setMorphEndArrow_n(const PropertyList &number)
{
    setMorphEndArrow(number.toBool());
}

// --- Copying -------------------------------------------------------------------------

void TDStrokeStyle::copyStyleFrom(const TDStrokeStyle &other)
{
    if (&other == this)
        return;
    // Every setter call inside lands in a single undo step named "Change stroke", and each setter
    // still skips a value that already matches.
    changeInOneUndoStep(QStringLiteral("Change stroke"), [&] {
        setColor(other.m_color);
        // The style is set before the brush, because setStyle into BrushStroke resets to brush 0
        // and the brush lines below then set the copied brush.
        setStyle(other.m_style);
        setStrokeWidth(other.m_strokeWidth);
        setCapStyle(other.m_capStyle);
        setJoinStyle(other.m_joinStyle);
        // A custom brush or a brush not found here (index -1) is copied as a whole choice, name
        // included; a built-in index goes through setBrush.
        if (other.m_brush < 0)
            setBrushChoice(other.brushChoice());
        else
            setBrush(other.m_brush);
        m_dashPattern.setDashes(other.m_dashPattern.m_dashes);
        setStartArrowStyle(other.m_startArrowStyle);
        setEndArrowStyle(other.m_endArrowStyle);
        setStartArrowSize(other.startArrowSize());
        setEndArrowSize(other.endArrowSize());
        setMorphStartArrow(other.m_morphStartArrow);
        setMorphEndArrow(other.m_morphEndArrow);
        m_text.copyFrom(other.m_text);
        // The flag is set before the points, so setPressureArray rebuilds the table from the
        // copied points. A flat curve passes the shared vector by identity and stays flat.
        m_pressure.setUsesPressure(other.m_pressure.usesPressure());
        m_pressure.setPressureArray(other.m_pressure.pressureArray());
    });
}

bool TDStrokeStyle::settleAsCopied()
{
    // Only a plain style qualifies. Any text or kept text, a brush or text style, a brush index
    // other than 0, a custom brush or name, or pressure returns false before anything is touched.
    if (m_text.hasText() || !m_text.keptText().isNull() || m_style == BrushStroke || m_style == TextStroke ||
        m_brush != 0 || m_customBrush || !m_customBrushName.isEmpty() || m_pressure.usesPressure())
        return false;
    // A style built by default is the reference for each value that copying would leave at the
    // fresh value.
    static const TDStrokeStyle fresh;
    if (m_color == fresh.m_color)
        m_color = fresh.m_color;
    // setStrokeWidth() takes a step below its smallest for no change.
    const double difference = double(fresh.m_strokeWidth) - double(m_strokeWidth);
    // As in setStrokeWidth, a width within about 0.00316 of the fresh width is snapped to it,
    // since a copy onto a fresh style would leave the fresh width in place.
    if (difference * difference < 1e-5)
        m_strokeWidth = fresh.m_strokeWidth;
    // The sizes go through their percentages, as the copy hands them over.
    const auto copiedSize = [](float size, float kept) {
        // The lambda repeats the setter's path: times 100, then divided by 100, which can change
        // the last bit of the float. A result equal to the fresh size, or one that is not finite,
        // keeps the fresh size, as the setter's early return would.
        const float percent = size * 100;
        const float fraction = percent / 100;
        return fraction == kept || !std::isfinite(fraction) ? kept : fraction;
    };
    m_startArrowSize = copiedSize(m_startArrowSize, fresh.m_startArrowSize);
    m_endArrowSize = copiedSize(m_endArrowSize, fresh.m_endArrowSize);
    // The copy sets the pressure curve (the same points) in any case.
    m_pressure.updatePressureCache();
    return true;
}

// --- Geometry --------------------------------------------------------------------------

std::shared_ptr<TDBezierPath> TDStrokeStyle::strokeMapped()
{
    // While the graphic is dragged or drawn a line follows every step; a
    // brush keeps its mapped strokes until the change is done.
    if (m_strokeMapped && (m_style == BrushStroke || !graphicIsChanging()))
        return m_strokeMapped;
    // Without a graphic or a path, the cache is cleared and null is returned.
    const std::shared_ptr<TDBezierPath> path = graphic() ? graphic()->cachedBezierPath() : nullptr;
    if (!path) {
        m_strokeMapped.reset();
        return nullptr;
    }
    // A brush style takes its path from brushPath, which stays in stroke space;
    // computeStrokeBounds moves it into graphic space.
    if (m_style == BrushStroke) {
        m_strokeMapped = brushPath();
        return m_strokeMapped;
    }
    // Without arrowheads, the graphic's own path object is cached and returned, not a copy, and
    // letGoOfPath compares against this pointer.
    if (m_startArrowStyle == 0 && m_endArrowStyle == 0) {
        m_strokeMapped = path;
        return m_strokeMapped;
    }
    // The line is measured whole, with its arrowheads over its ends.
    auto withArrows = std::make_shared<TDBezierPath>(*path);
    // The start head is handled first, then the end head. A code of 0 or below adds nothing, and
    // every head is appended to the copy of the whole path.
    for (const bool atEnd : {false, true}) {
        const int index = atEnd ? m_endArrowStyle : m_startArrowStyle;
        if (index <= 0)
            continue;
        float cut = 0;
        if (const auto head = arrow(index, atEnd ? m_endArrowSize : m_startArrowSize, *path, atEnd,
                                    atEnd ? m_morphEndArrow : m_morphStartArrow, &cut))
            withArrows->appendPath(*head);
    }
    m_strokeMapped = std::move(withArrows);
    return m_strokeMapped;
}

Rect TDStrokeStyle::computeStrokeBounds()
{
    // Custom brush bounds are the union of the bent graphics' drawing bounds in stroke space,
    // moved into graphic space by the stroke transformation.
    if (m_style == BrushStroke && hasCustomBrushGraphics() && graphic()) {
        Rect bounds;
        for (const TDGraphicPtr &g : brushGraphics())
            bounds = bounds.united(g->drawingBounds());
        m_cachedStrokeBounds = graphic()->strokeTransformation().transformRect(bounds);
        return *m_cachedStrokeBounds;
    }
    const std::shared_ptr<TDBezierPath> path = strokeMapped();
    // A null mapped path gives empty bounds and leaves the cache unset.
    if (!path)
        return Rect();
    // This return and the two below do not fill the cache, so strokeBounds computes them again on
    // every call.
    if (m_style == None)
        return path->bounds();
    // Width 0 draws the thinnest line the device shows: its bounds must not
    // be flat, or a straight horizontal or vertical hairline is never drawn.
    if (m_strokeWidth == 0)
        return path->bounds().insetBy(-1, -1);
    // Fewer than two elements leave nothing to stroke.
    if (path->elementCount() < 2)
        return Rect();
    if (m_style == BrushStroke) {
        // A brush's mapped path is in stroke space, so its bounds are transformed into graphic
        // space before they are cached.
        m_cachedStrokeBounds = graphic()->strokeTransformation().transformRect(path->bounds());
        return *m_cachedStrokeBounds;
    }
    // The bounds assume a width of at least 1, rounded up: 2.3 counts as 3 and 0.4 counts as 1,
    // and a non-finite width counts as 1.
    const float width = std::isfinite(m_strokeWidth) ? std::ceil(std::max(m_strokeWidth, 1.0f)) : 1.0f;
    // The line is drawn with the style's own cap and join where it names
    // one, so the bounds allow for those.
    const LineJoinStyle join = m_joinStyle >= 0 && m_joinStyle <= 2 ? static_cast<LineJoinStyle>(m_joinStyle)
                                                                    : path->lineJoinStyle();
    const LineCapStyle cap =
        m_capStyle >= 0 && m_capStyle <= 2 ? static_cast<LineCapStyle>(m_capStyle) : path->lineCapStyle();
    const std::vector<float> dash = m_dashPattern.dashData();
    // A dash pattern counts only when isValidDash accepts it, which matches lineStyle, where an
    // invalid pattern is drawn solid.
    const bool dashed = !dash.empty() && LineStyle::isValidDash(dash, 0);
    m_cachedStrokeBounds = path->strokeBoundsWithWidth(width, join, cap, dashed);
    if (m_style == TextStroke) {
        // Where the glyphs go, from the layout (not from the last drawing).
        const Rect text = m_text.textRect();
        if (!text.isEmpty())
            m_cachedStrokeBounds = m_cachedStrokeBounds->united(text);
    }
    return *m_cachedStrokeBounds;
}

Rect TDStrokeStyle::strokeBounds()
{
    // While the graphic changes, the bounds are recomputed and cached again on every call.
    if (m_cachedStrokeBounds && !graphicIsChanging())
        return *m_cachedStrokeBounds;
    return computeStrokeBounds();
}

Rect TDStrokeStyle::strokeBoundsUncached()
{
    // Measured as if nothing had been built: a distortion asks this while
    // the graphic's path is the bent one.
    const auto bounds = std::exchange(m_cachedStrokeBounds, std::nullopt);
    const auto mapped = std::exchange(m_strokeMapped, nullptr);
    auto subpaths = std::move(m_subpaths);
    auto strokes = std::move(m_mappedStrokes);
    // With every cache set aside, computeStrokeBounds works from the current path and fills fresh
    // caches, which the restoring lines below then replace with the saved ones.
    const Rect result = computeStrokeBounds();
    m_cachedStrokeBounds = bounds;
    m_strokeMapped = mapped;
    m_subpaths = std::move(subpaths);
    m_mappedStrokes = std::move(strokes);
    return result;
}

Rect TDStrokeStyle::strokeBoundsEditing()
{
    const Rect bounds = strokeBounds();
    const std::shared_ptr<TDBezierPath> path = graphic() ? graphic()->cachedBezierPath() : nullptr;
    // Adding the control-point bounds keeps handles that lie off the curve inside the editing
    // area.
    return path ? bounds.united(path->controlPointBounds()) : bounds;
}

bool TDStrokeStyle::intersectsPoint(Point point)
{
    if (m_style == None || !graphic())
        return false;
    // A brush style hit-tests the brush geometry, not the path stroked at its width.
    if (m_style == BrushStroke)
        return brushContainsPoint(point);
    const std::shared_ptr<TDBezierPath> path = graphic()->cachedBezierPath();
    if (!path)
        return false;
    Point nearPoint;
    float t = 0;
    int element = 0;
    return path->intersectsPoint(point, m_strokeWidth, &nearPoint, &t, &element);
}

void TDStrokeStyle::changedGeometry()
{
    // The graphic is told its bounds change before the caches are dropped.
    if (const TDGraphic *owner = graphic())
        owner->noteBoundsChange();
    m_cachedStrokeBounds.reset();
    m_strokeMapped.reset();
    m_subpaths.reset();
    m_mappedStrokes.reset();
    // Brush graphics are kept but marked stale, so brushGraphics bends them again on its next
    // read.
    m_brushGraphicsStale = true;
}

void TDStrokeStyle::letGoOfPath(const TDBezierPath &path)
{
    // The caches are dropped only when the given path is this very cached object; any other path
    // leaves them alone.
    if (m_strokeMapped.get() != &path)
        return;
    m_strokeMapped.reset();
    m_cachedStrokeBounds.reset();
}

// --- Drawing ---------------------------------------------------------------------------

bool TDStrokeStyle::drawsLine() const
{
    // A text style also draws the line only when text-and-line is on.
    return m_style == Line || (m_style == TextStroke && m_text.textAndLine());
}

LineStyle TDStrokeStyle::lineStyle(bool outline) const
{
    LineStyle style;
    // Outline view strokes at width 0.
    style.width = outline ? 0 : m_strokeWidth;
    // Codes outside 0 to 2 leave the LineStyle defaults in place, and lineForPath then replaces
    // them with the path's own cap and join.
    if (m_capStyle >= 0 && m_capStyle <= 2)
        style.cap = static_cast<LineCapStyle>(m_capStyle);
    if (m_joinStyle >= 0 && m_joinStyle <= 2)
        style.join = static_cast<LineJoinStyle>(m_joinStyle);
    std::vector<float> dash = m_dashPattern.dashData();
    // A pattern the context cannot draw (all zero, negative, not finite)
    // strokes solid rather than not at all.
    if (LineStyle::isValidDash(dash, 0))
        style.dash = std::move(dash);
    return style;
}

std::pair<Color, LineStyle> TDStrokeStyle::lineForPath(const TDBezierPath &path, bool outline) const
{
    // A None style reaches drawing only in outline view, and it is drawn in black.
    Color color = m_style == None ? Color::black() : m_color;
    if (outline)
        color = color.blendedWithFraction(0.3f, Color::black());
    // The path's own cap and join stay where the codes name none.
    LineStyle style = lineStyle(outline);
    if (m_capStyle < 0 || m_capStyle > 2)
        style.cap = path.lineCapStyle();
    if (m_joinStyle < 0 || m_joinStyle > 2)
        style.join = path.lineJoinStyle();
    // The miter limit always comes from the path.
    style.miterLimit = path.miterLimit();
    return {color, std::move(style)};
}

void TDStrokeStyle::drawInGraphic(TDGraphic &graphic, TDDrawProtocol *view, GraphicsContext &context)
{
    const std::shared_ptr<TDBezierPath> path = graphic.cachedBezierPath();
    if (!path)
        return;
    const bool outline = view && view->outlineView();
    if (m_style == BrushStroke) {
        drawBrush(graphic, view, context);
        return;
    }
    // Only lines, text-and-line strokes, or a None style in outline view go on to draw the line;
    // plain text draws only its glyphs.
    if (!(drawsLine() || (outline && m_style == None))) {
        if (m_style == TextStroke)
            m_text.drawText(graphic, view, context);
        return;
    }

    auto [color, style] = lineForPath(*path, outline);
    context.save();
    context.setStrokeColor(color);
    context.setFillColor(color);
    // The start arrowhead may shorten the line, the end arrowhead is placed
    // on what is left.  Arrowheads do not bend while the line is drawn out.
    std::shared_ptr<TDBezierPath> line = path;
    const bool morph = !graphic.creating();
    drawArrow(m_startArrowStyle, m_startArrowSize, line, false, morph && m_morphStartArrow, view, context);
    drawArrow(m_endArrowStyle, m_endArrowSize, line, true, morph && m_morphEndArrow, view, context);
    // The line is stroked only when the context accepts the style.
    if (context.setLineStyle(style))
        context.strokePath(*line, GraphicsContext::LineSource::Context);
    context.restore();
    // With "text and line" the text goes over the line.
    if (m_style == TextStroke)
        m_text.drawText(graphic, view, context);
}

// --- Dictionary and archive -------------------------------------------------------------

PropertyList TDStrokeStyle::toYAML() const
{
    StoredDictionary dictionary;
    storeValues(dictionary);
    return dictionary.take();
}

void TDStrokeStyle::storeValues(StoredValues &values) const
{
    // The style code is always written, and the keys below depend on it.
    values.putInteger(StrokeStyleKey, m_style);
    // The width is written for every style except None.
    if (m_style != None)
        values.putReal(StrokeWidthKey, double(m_strokeWidth));
    // The color is written only for lines and brushes, so text strokes and None omit it.
    if (m_style == Line || m_style == BrushStroke)
        values.putColor(StrokeColorKey, m_color);
    if (m_style == Line) {
        // Most lines are plain: an archive leaves out what a new style has
        // and what a reader taking an absent value as zero or false also
        // gets (no arrowheads, not morphed; miter joins, butt caps, solid).
        // The sizes stay: such a reader would make them 0 per cent, and an
        // arrowhead added later would not show.
        values.putIntegerUnlessDefault(StartArrowStyleKey, m_startArrowStyle, m_startArrowStyle == 0);
        values.putIntegerUnlessDefault(EndArrowStyleKey, m_endArrowStyle, m_endArrowStyle == 0);
        values.putInteger(StartArrowSizeKey, storedPercent(m_startArrowSize));
        values.putInteger(EndArrowSizeKey, storedPercent(m_endArrowSize));
        values.putBooleanUnlessDefault(MorphStartArrowKey, m_morphStartArrow, !m_morphStartArrow);
        values.putBooleanUnlessDefault(MorphEndArrowKey, m_morphEndArrow, !m_morphEndArrow);
        values.putIntegerUnlessDefault(StrokeJoinsKey, m_joinStyle, m_joinStyle == 0);
        values.putIntegerUnlessDefault(StrokeCapsKey, m_capStyle, m_capStyle == 0);
        if (m_dashPattern.m_dashes.empty()) {
            // One empty list serves every solid line of a dictionary.
            static const PropertyList solid{PropertyList::Array()};
            values.putUnlessDefault(StrokeDashesKey, solid, true);
        } else {
            PropertyList dashes{PropertyList::Array()};
            // Each dash length is written as a double.
            for (float d : m_dashPattern.m_dashes)
                dashes.append(double(d));
            values.put(StrokeDashesKey, dashes);
        }
    }
    if (m_style == BrushStroke) {
        // The index is written even when it is -1, and a custom name is written only with -1.
        values.put(BrushKey, m_brush);
        if (m_brush < 0 && !m_customBrushName.isEmpty())
            values.put(CustomBrushNameKey, m_customBrushName);
        // Pressure points are written only while pressure is on, and their presence is what turns
        // pressure back on when the values are read.
        if (m_pressure.usesPressure()) {
            PropertyList points{PropertyList::Array()};
            for (Point p : m_pressure.pressureArray())
                points.append(ArchivedPoint::value(p));
            values.put(PressureKey, points);
        }
    }
    if (m_style == TextStroke) {
        std::optional<QByteArray> text;
        // Text that could not be read earlier is written back as the same bytes, ahead of any live
        // text.
        if (m_text.keptText().kind() == PropertyList::Kind::Data)
            text = m_text.keptText().toData();
        else if (m_text.hasText())
            text = TDAttributedText::archive(*m_text.textStorage());
        if (text)
            values.put(TextKey, PropertyList(*text));
        values.put(BaselineKey, double(m_text.baseline()));
        values.put(TextAndLineKey, m_text.textAndLine());
    }
}

void TDStrokeStyle::initWithDictionary(const PropertyList &dictionary)
{
    initWithValues(TDDictionaryReader(dictionary, "TDStrokeStyle"));
}

void TDStrokeStyle::initWithValues(const TDDictionaryReader &values)
{
    FoundValues<StoredKeyCount> v;
    // A single pass finds every key, and each v[...] is then either empty or the stored value.
    values.findAll(storedKeys, v);
    const auto key = [](StoredKey k) { return storedKeys[k]; };
    if (const auto stored = values.array(v[PressureIndex], key(PressureIndex))) {
        // An empty list, whether nothing was stored or every entry was skipped, is replaced by the
        // shared flatPoints vector itself, so the style stays flat without holding points.
        std::vector<Point> points;
        for (const PropertyList &value : stored->toArray()) {
            if (const auto point = ArchivedPoint::fromValue(value))
                points.push_back(*point);
            else
                qWarning("TDStrokeStyle: a stored pressure point is not a point; skipped");
        }
        // A curve without points is the flat one.
        if (points.empty())
            m_pressure.setPressureArray(TDPressureCurve::flatPoints());
        else
            m_pressure.setPressureArray(points);
        // The flag is set directly rather than through setUsesPressure, so it registers no undo
        // step. The table is already stale from setPressureArray.
        m_pressure.m_usesPressure = true;
    }
    if (const auto color = values.color(v[StrokeColorIndex], key(StrokeColorIndex)))
        setColor(*color);
    // A stored code is kept as it is, even one this version does not draw.
    if (const auto style = values.integer(v[StrokeStyleIndex], key(StrokeStyleIndex)))
        setStyle(static_cast<TDStrokeStyleCode>(*style));
    // The width goes through the setter, so a non-finite stored width is ignored.
    if (const auto width = values.number(v[StrokeWidthIndex], key(StrokeWidthIndex)))
        setStrokeWidth(*width);
    if (const auto join = values.integer(v[StrokeJoinsIndex], key(StrokeJoinsIndex)))
        setJoinStyle(*join);
    if (const auto cap = values.integer(v[StrokeCapsIndex], key(StrokeCapsIndex)))
        setCapStyle(*cap);
    if (const auto dashes = values.array(v[StrokeDashesIndex], key(StrokeDashesIndex)))
        m_dashPattern.setDashes(TDStrokeDashes::lengthsOf(*dashes));
    // The brush is read after the style, because setStyle(BrushStroke) resets the brush to 0 and
    // an index read earlier would be lost.
    if (const auto brush = values.integer(v[BrushIndex], key(BrushIndex)))
        setBrush(*brush);
    // The name follows the index: a stored -1 and then a name selects the custom brush from the
    // library, or keeps the name when the brush is not found.
    if (const auto name = values.string(v[CustomBrushNameIndex], key(CustomBrushNameIndex)))
        setBrushName(*name);
    if (const auto index = values.integer(v[StartArrowStyleIndex], key(StartArrowStyleIndex)))
        setStartArrowStyle(*index);
    if (const auto index = values.integer(v[EndArrowStyleIndex], key(EndArrowStyleIndex)))
        setEndArrowStyle(*index);
    // Sizes are stored as whole per cent and the setter divides by 100, so a stored 29 gives 0.29.
    if (const auto size = values.integer(v[StartArrowSizeIndex], key(StartArrowSizeIndex)))
        setStartArrowSize(float(*size));
    if (const auto size = values.integer(v[EndArrowSizeIndex], key(EndArrowSizeIndex)))
        setEndArrowSize(float(*size));
    if (const auto morph = values.boolean(v[MorphStartArrowIndex], key(MorphStartArrowIndex)))
        setMorphStartArrow(*morph);
    if (const auto morph = values.boolean(v[MorphEndArrowIndex], key(MorphEndArrowIndex)))
        setMorphEndArrow(*morph);
    // Nearly every stroke holds no text.
    if (v[TextIndex] || v[BaselineIndex] || v[TextAndLineIndex])
        readText(values, v[TextIndex], v[BaselineIndex], v[TextAndLineIndex]);
}

void TDStrokeStyle::readText(const TDDictionaryReader &values, ArchivedValue stored, ArchivedValue baseline,
                             ArchivedValue textAndLine)
{
    if (const auto text = TDDictionaryReader::present(stored)) {
        // Only data is decoded; stored text of any other kind is handed to skip and not read.
        if (text->kind() == PropertyList::Kind::Data) {
            QTextDocument read;
            QString why;
            if (TDAttributedText::unarchive(text->toData(), read, &why)) {
                m_text.setText(read);
            } else {
                qWarning("TDStrokeStyle: the stored text cannot be read (%s); it is kept as it is",
                         qPrintable(why));
                // The undecodable bytes are kept, so storeValues writes them back unchanged.
                m_text.keepText(*text);
            }
        } else {
            values.skip(TextKey, "text data");
        }
    }
    // The baseline and the text-and-line flag are read even when no text is stored.
    if (const auto value = values.number(baseline, BaselineKey))
        m_text.setBaseline(*value);
    // Any value present for the flag is converted with toBool.
    if (textAndLine)
        m_text.setTextAndLine(textAndLine.toValue().toBool());
}

std::shared_ptr<Archivable> TDStrokeStyle::decode(KeyedUnarchiver &unarchiver)
{
    // Decoding uses the same key table that dictionary reading uses.
    return decodeStored(unarchiver, storedKeys, "TDStrokeStyle");
}

void TDStrokeStyle::registerArchiveClass()
{
    // Registers decode under this class's name, so the unarchiver can build the style.
    KeyedUnarchiver::registerClass(className(), &TDStrokeStyle::decode);
}

} // namespace scrivane
