/*
 * Handles brush strokes for a stroke style: choosing a built-in brush by index or a custom brush,
 * building the brush geometry along the graphic's path, and hit testing and drawing that geometry.
 * Every undoable choice goes through setBrushChoice, which registers undo, stores the index,
 * custom brush and name, and rebuilds the distorted brush graphics. Geometry is built lazily in
 * stroke space: strokeSubpaths splits the graphic's path and applies the inverse stroke
 * transformation, allStrokesMapped maps each built-in brush shape onto each subpath, and brushPath
 * joins either those strokes or the custom brush's bent graphics. changedGeometry drops these
 * caches. Hit tests and drawing move between graphic space and stroke space through the stroke
 * transformation.
 */
#include "model/TDStrokeStyle.h"

#include "model/TDBezierPath.h"
#include "model/TDBrush.h"
#include "model/TDBrushLibrary.h"
#include "model/TDDistortion.h"
#include "model/TDDrawProtocol.h"
#include "model/TDGraphic.h"
#include "model/TDGroup.h"

#include <cmath>

namespace scrivane {

// --- Choosing a brush ------------------------------------------------------------------------

void TDStrokeStyle::setBrush(int brush)
{
    // Returns early only when the same index is chosen and no custom brush is in place, so
    // setBrush(-1) with a custom brush set still clears that brush.
    if (brush == m_brush && !m_customBrush)
        return;
    setBrushChoice({brush, nullptr, QString()});
}

void TDStrokeStyle::setBrush_n(const PropertyList &number)
{
    setBrush(static_cast<int>(number.toInteger()));
}

void TDStrokeStyle::setBrushDict(const std::shared_ptr<TDCustomBrush> &brush)
{
    // A null brush, the brush already chosen, or a brush that fails to load leaves the choice
    // untouched and registers no undo step.
    if (!brush || brush == m_customBrush || !brush->load())
        return;
    setBrushChoice({-1, brush, brush->name()});
}

void TDStrokeStyle::setBrushName(const QString &name)
{
    // A name found in the shared library goes through the undoable path. If that brush then fails
    // to load, setBrushDict changes nothing and the name is not stored either.
    if (const auto brush = TDBrushLibrary::shared().customBrushNamed(name)) {
        setBrushDict(brush);
        return;
    }
    // Not on this machine: the name stays, so that the next save writes it
    // back and the brush comes back where it exists.
    m_brush = -1;
    m_customBrush.reset();
    m_customBrushName = name;
    // With no custom brush there are no bent graphics, and drawBrush draws nothing for index -1.
    m_brushGraphics.clear();
    changedGeometry();
}

void TDStrokeStyle::setBrushChoice(const BrushChoice &choice)
{
    // The whole choice comes back with undo, also from one custom brush to
    // another.
    registerUndo(true, QStringLiteral("setBrush_n"), [old = brushChoice()](TDStrokeStyle &s) {
        s.setBrushChoice(old);
    });
    willChange();
    // A custom brush always forces index -1, whatever index the choice carries. The name comes
    // from the brush itself when there is one, and otherwise from the choice, which is how a name
    // kept for a brush that was not found comes back with undo.
    m_brush = choice.custom ? -1 : choice.index;
    m_customBrush = choice.custom;
    m_customBrushName = choice.custom ? choice.custom->name() : choice.customName;
    // The graphics are rebuilt before changedGeometry, which marks them stale, so brushGraphics
    // bends them again on first read.
    makeBrushGraphics();
    changedGeometry();
    didChange();
}

void TDStrokeStyle::makeBrushGraphics()
{
    m_brushGraphics.clear();
    // A custom brush that fails to load leaves an empty list.
    if (!m_customBrush || !m_customBrush->load())
        return;
    // Graphics for which the distortion returns null are left out, so the list can be shorter than
    // the brush's own graphics.
    for (const TDGraphicPtr &g : m_customBrush->graphics())
        if (TDGraphicPtr distorted = TDDistortion::distortionWithGraphic(
                g, this, m_customBrush->keyColor(), m_customBrush->colorizationMethod()))
            m_brushGraphics.push_back(std::move(distorted));
    m_brushGraphicsStale = true;
}

// --- Mapping ----------------------------------------------------------------------------------

std::vector<TDBezierPath> &TDStrokeStyle::strokeSubpaths()
{
    // The subpaths are built once per geometry change, because changedGeometry resets this
    // pointer.
    if (m_subpaths)
        return *m_subpaths;
    m_subpaths = std::make_unique<std::vector<TDBezierPath>>();
    const std::shared_ptr<TDBezierPath> path = graphic() ? graphic()->cachedBezierPath() : nullptr;
    // Without a graphic or a path, the cache holds an empty list until the next changedGeometry.
    if (!path)
        return *m_subpaths;
    // Brush strokes are built in stroke space.
    const std::optional<AffineTransform> inverse = graphic()->strokeTransformation().inverse();
    for (TDBezierPath &subpath : path->split()) {
        // A singular stroke transformation (one with no inverse) leaves the subpaths in graphic
        // space.
        if (inverse && !inverse->isIdentity())
            subpath.transform(*inverse);
        m_subpaths->push_back(std::move(subpath));
    }
    return *m_subpaths;
}

const std::vector<TDBezierPath> &TDStrokeStyle::allStrokesMapped()
{
    if (m_mappedStrokes)
        return *m_mappedStrokes;
    m_mappedStrokes = std::make_unique<std::vector<TDBezierPath>>();
    const std::vector<TDBrush> &brushes = TDBrush::brushes();
    // An index outside the built-in list, such as -1 for a custom brush, or a missing graphic
    // caches an empty list.
    if (m_brush < 0 || m_brush >= int(brushes.size()) || !graphic())
        return *m_mappedStrokes;
    // The mapping sets each target's width and pressure source for its run.
    std::vector<TDBezierPath> &subpaths = strokeSubpaths();
    const std::vector<TDBezierPath> &shapes = brushes[size_t(m_brush)].paths();
    // There is one stroke per shape and subpath, ordered shape by shape: with 2 shapes and 3
    // subpaths, strokes 0 to 2 come from shape 0 and strokes 3 to 5 from shape 1. drawBrush relies
    // on this order when it picks each stroke's opacity.
    m_mappedStrokes->reserve(shapes.size() * subpaths.size());
    for (const TDBezierPath &shape : shapes) {
        for (TDBezierPath &subpath : subpaths) {
            TDBezierPath stroke = shape.mappedToPath(subpath, m_strokeWidth, this);
            // NonZero fills the parts of a mapped stroke that overlap itself, where even-odd would
            // leave holes.
            stroke.setWindingRule(WindingRule::NonZero);
            m_mappedStrokes->push_back(std::move(stroke));
        }
    }
    return *m_mappedStrokes;
}

TDBezierPath TDStrokeStyle::distort(const TDBezierPath &path)
{
    TDBezierPath result;
    // An empty box, which is what a style without a custom brush gets, returns an empty path.
    const Rect box = m_customBrush ? m_customBrush->bounds() : Rect();
    if (box.isEmpty() || !graphic())
        return result;
    TDBezierPath shape = TDBezierPath::bezierPathWithPath(path);
    // The copy is placed by a transform derived from the brush's bounds, then mapped along every
    // subpath, and the results are appended into one path.
    shape.transform(TDBezierPath::unitBoxTransform(box));
    for (TDBezierPath &subpath : strokeSubpaths())
        result.appendPath(shape.mappedToPath(subpath, m_strokeWidth, this));
    return result;
}

const TDGraphicArray &TDStrokeStyle::brushGraphics()
{
    // Bent again whenever the stroke's geometry changed, whether or not the
    // graphic is in a document.
    if (m_brushGraphicsStale) {
        m_brushGraphicsStale = false;
        for (const TDGraphicPtr &g : m_brushGraphics)
            TDDistortion::updateDistortions(*g);
    }
    return m_brushGraphics;
}

std::shared_ptr<TDBezierPath> TDStrokeStyle::brushPath()
{
    auto path = std::make_shared<TDBezierPath>();
    // Custom graphics take precedence over built-in strokes, and a bent graphic without a path
    // adds nothing.
    if (hasCustomBrushGraphics()) {
        for (const TDGraphicPtr &g : brushGraphics())
            if (const std::shared_ptr<TDBezierPath> bent = g->cachedBezierPath())
                path->appendPath(*bent);
        return path;
    }
    for (const TDBezierPath &stroke : allStrokesMapped())
        path->appendPath(stroke);
    return path;
}

// --- Hit testing and drawing ---------------------------------------------------------------------

namespace {
bool anyContains(const TDGraphicArray &graphics, Point point)
{
    for (const TDGraphicPtr &g : graphics) {
        // Distortions are tested by their own containment and groups are searched recursively; any
        // other kind of graphic never counts as hit.
        if (const auto *distortion = dynamic_cast<const TDDistortion *>(g.get())) {
            if (distortion->containsPoint(point))
                return true;
        } else if (const auto *group = dynamic_cast<const TDGroup *>(g.get())) {
            if (anyContains(group->graphics(), point))
                return true;
        }
    }
    return false;
}
} // namespace

bool TDStrokeStyle::brushContainsPoint(Point point)
{
    // intersectsPoint checks for a graphic before it calls this.
    const std::optional<AffineTransform> inverse = graphic()->strokeTransformation().inverse();
    if (!inverse)
        return false;
    // The point is moved into stroke space, where the brush geometry lives.
    const Point p = inverse->transformPoint(point);
    if (hasCustomBrushGraphics())
        return anyContains(brushGraphics(), p);
    for (const TDBezierPath &stroke : allStrokesMapped())
        if (stroke.containsPoint(p))
            return true;
    return false;
}

namespace {
bool anyOutlineIntersects(const TDGraphicArray &graphics, Point point, float width)
{
    for (const TDGraphicPtr &g : graphics) {
        // Groups are searched recursively, and every other graphic is tested by the outline of its
        // path within the given width. anyContains, by contrast, tests the filled area.
        if (const auto *group = dynamic_cast<const TDGroup *>(g.get())) {
            if (anyOutlineIntersects(group->graphics(), point, width))
                return true;
        } else if (const std::shared_ptr<TDBezierPath> path = g->cachedBezierPath()) {
            if (path->intersectsPoint(point, width, nullptr, nullptr, nullptr))
                return true;
        }
    }
    return false;
}
} // namespace

bool TDStrokeStyle::brushOutlineIntersectsPoint(Point point, float width)
{
    // Only a brush-stroke style with a graphic has a brush outline that can be hit.
    if (m_style != BrushStroke || !graphic())
        return false;
    const std::optional<AffineTransform> inverse = graphic()->strokeTransformation().inverse();
    if (!inverse)
        return false;
    const Point p = inverse->transformPoint(point);
    if (hasCustomBrushGraphics())
        return anyOutlineIntersects(brushGraphics(), p, width);
    for (const TDBezierPath &stroke : allStrokesMapped())
        if (stroke.intersectsPoint(p, width, nullptr, nullptr, nullptr))
            return true;
    return false;
}

void TDStrokeStyle::drawBrush(TDGraphic &graphic, TDDrawProtocol *view, GraphicsContext &context)
{
    const bool outline = view && view->outlineView();
    context.save();
    // The brush geometry is in stroke space, so drawing goes through the stroke transformation,
    // and every return restores the context.
    context.concatCTM(graphic.strokeTransformation());
    if (hasCustomBrushGraphics()) {
        for (const TDGraphicPtr &g : brushGraphics())
            g->drawInView(view, context);
        context.restore();
        return;
    }
    // A custom brush not found here, or an index beyond this program's list,
    // draws nothing.
    const std::vector<TDBrush> &brushes = TDBrush::brushes();
    if (m_brush < 0 || m_brush >= int(brushes.size())) {
        context.restore();
        return;
    }
    const std::vector<TDBezierPath> &strokes = allStrokesMapped();
    Color color = m_color;
    // In outline view, 30% black is mixed into the color.
    if (outline)
        color = color.blendedWithFraction(0.3f, Color::black());
    const std::vector<float> &alpha = brushes[size_t(m_brush)].alpha();
    const size_t N = strokes.size();
    const size_t A = alpha.size();
    if (outline) {
        LineStyle hairline;
        // Outline view strokes the mapped outlines as hairlines instead of filling them.
        hairline.width = 0;
        context.setLineStyle(hairline);
    }
    // The alpha index i * A / N spreads the N strokes over the A opacities. With 6 strokes and 2
    // values, strokes 0 to 2 take alpha[0] and strokes 3 to 5 take alpha[1], matching the
    // shape-by-shape order of allStrokesMapped. The brush's alpha scales the color's own alpha,
    // and N is at least 1 inside the loop.
    for (size_t i = 0; i < N; ++i) {
        // Each shape's strokes take that shape's opacity.
        const Color paint = A > 0 ? color.withAlpha(alpha[i * A / N] * color.alpha()) : color;
        if (outline) {
            context.setStrokeColor(paint);
            context.strokePath(strokes[i], GraphicsContext::LineSource::Context);
        } else {
            context.setFillColor(paint);
            context.fillPath(strokes[i]);
        }
    }
    context.restore();
}

} // namespace scrivane
