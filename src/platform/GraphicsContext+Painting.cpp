#include "platform/GraphicsContext.h"

#include "platform/CairoLine.h"
#include "platform/PixelBoxes.h"
#include "platform/RasterBlur.h"
#include "platform/ShadowMask.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <span>
#include <tuple>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace scrivane {

namespace {

// Shadow buffers and rasterised shadings never take more pixels than this;
// past it their resolution drops instead.
constexpr double MaxRasterPixels = 4096.0 * 4096.0;

cairo_operator_t operatorFor(BlendMode mode)
{
    switch (mode) {
    case BlendMode::Normal:
        return CAIRO_OPERATOR_OVER;
    case BlendMode::Multiply:
        return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen:
        return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Overlay:
        return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Darken:
        return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Lighten:
        return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::ColorDodge:
        return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::ColorBurn:
        return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::SoftLight:
        return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::HardLight:
        return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::Difference:
        return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Exclusion:
        return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::Hue:
        return CAIRO_OPERATOR_HSL_HUE;
    case BlendMode::Saturation:
        return CAIRO_OPERATOR_HSL_SATURATION;
    case BlendMode::Color:
        return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::Luminosity:
        return CAIRO_OPERATOR_HSL_LUMINOSITY;
    }
    return CAIRO_OPERATOR_OVER;
}

// Calibrated RGB and alpha, as cairo is given them.
std::array<double, 4> rgbaOf(const scrivane::Color &color)
{
    const scrivane::Color rgb = color.toCalibratedRGB();
    const auto &c = rgb.components();
    return {c[0], c[1], c[2], rgb.alpha()};
}

void setSource(cairo_t *cr, const std::array<double, 4> &rgba, double alpha)
{
    cairo_set_source_rgba(cr, rgba[0], rgba[1], rgba[2], rgba[3] * alpha);
}

void setSource(cairo_t *cr, const scrivane::Color &color, double alpha)
{
    setSource(cr, rgbaOf(color), alpha);
}

bool isFiniteRect(const Rect &r)
{
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

double miterLimitOf(float limit)
{
    return std::isfinite(limit) && limit >= 1 ? limit : 10.0;
}

void applyLineStyle(cairo_t *cr, const LineStyle &style, double width)
{
    setCairoLineSettings(cr, width, style.cap, style.join, miterLimitOf(style.miterLimit), style.dash,
                         style.dashPhase);
}

// A fill of the path cairo holds and a line over it: what fillAndStrokePath
// and fillAndStrokePrepared both paint, so that they paint the same pixels.
struct FillThenLine {
    WindingRule rule;
    std::array<double, 4> fill;
    std::array<double, 4> stroke;
    double width;
    LineCapStyle cap;
    LineJoinStyle join;
    float miterLimit;
    std::span<const float> dash;
    float dashPhase;

    void draw(cairo_t *cr, double alpha) const
    {
        cairo_set_fill_rule(cr, rule == WindingRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        setSource(cr, fill, alpha);
        cairo_fill_preserve(cr);
        setCairoLineSettings(cr, width, cap, join, miterLimitOf(miterLimit), dash, dashPhase);
        setSource(cr, stroke, alpha);
        cairo_stroke(cr);
    }
};

// A rectangle's path: a move, three lines along the axes and a close.  The
// first and third points are opposite corners, in user space.
struct PlainRect {
    double x1, y1, x2, y2;
};

std::optional<PlainRect> plainRectOf(const Point &a, const Point &b, const Point &c, const Point &d)
{
    if ((a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x) ||
        (a.x == b.x && b.y == c.y && c.x == d.x && d.y == a.y))
        return PlainRect{a.x, a.y, c.x, c.y};
    return std::nullopt;
}

std::optional<PlainRect> plainRectOf(std::span<const PathBase::Element> e)
{
    if (e.size() != 5 || e[0].type != PathElementType::MoveTo || e[1].type != PathElementType::LineTo ||
        e[2].type != PathElementType::LineTo || e[3].type != PathElementType::LineTo ||
        e[4].type != PathElementType::ClosePath)
        return std::nullopt;
    return plainRectOf(e[0].points[0], e[1].points[0], e[2].points[0], e[3].points[0]);
}

std::optional<PlainRect> plainRectOf(std::span<const cairo_path_data_t> d)
{
    if (d.size() != 9 || d[0].header.type != CAIRO_PATH_MOVE_TO || d[2].header.type != CAIRO_PATH_LINE_TO ||
        d[4].header.type != CAIRO_PATH_LINE_TO || d[6].header.type != CAIRO_PATH_LINE_TO ||
        d[8].header.type != CAIRO_PATH_CLOSE_PATH)
        return std::nullopt;
    const auto point = [&d](int i) { return Point(d[i].point.x, d[i].point.y); };
    return plainRectOf(point(1), point(3), point(5), point(7));
}

// Pixels past which cairo's own compositing, whose cost hardly grows with
// the area, is cheaper than painting each pixel here.
constexpr std::int64_t MaxDirectPixels = 1024;

// Paints a plain rectangle's fill and line straight into the pixels of the
// image cairo draws on, where they are the same as cairo's to the byte:
// cairo fills the rectangle as one box and, with mitred corners, strokes it
// as the box grown by half the line less the box shrunk by it (each side
// rounded to its fixed point), and draws no line at all whose pen its
// tolerance reduces to a point.  Anything else, or near either rule's edge,
// is left to cairo (false).  `clip` is the pixel box the clip leaves, in
// cairo's identity space.
bool paintPlainRectDirectly(cairo_t *cr, const std::array<double, 4> &clip, bool targetClear,
                            const PlainRect &rect, const FillThenLine &paint, double alpha)
{
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER || cairo_get_antialias(cr) != CAIRO_ANTIALIAS_DEFAULT)
        return false;
    if (paint.join != LineJoinStyle::Miter || miterLimitOf(paint.miterLimit) < std::numbers::sqrt2 ||
        !paint.dash.empty() || !(paint.width > 0) || !std::isfinite(paint.width))
        return false;
    cairo_surface_t *target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
        return false;
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (scaleX != 1 || scaleY != 1 || offsetX != std::floor(offsetX) || offsetY != std::floor(offsetY))
        return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0)
        return false;

    // A matrix that keeps areas (within 1/256) cairo strokes by other
    // rules.
    const double det = m.xx * m.yy;
    if (std::abs(det * det - 1) * 256 < 1 + 1e-6)
        return false;
    // Whether cairo draws the line: not when the tolerance is at least four
    // times the largest radius the matrix makes of half the line.
    const double half = paint.width / 2;
    const double radius = half * std::max(std::abs(m.xx), std::abs(m.yy));
    const double tolerance = cairo_get_tolerance(cr);
    if (std::abs(tolerance - 4 * radius) <= 1e-6 * tolerance)
        return false;
    const bool line = tolerance < 4 * radius;

    // The points as cairo stores them: in device space, then to fixed
    // point.
    double ax = rect.x1, ay = rect.y1, cx = rect.x2, cy = rect.y2;
    cairo_matrix_transform_point(&m, &ax, &ay);
    cairo_matrix_transform_point(&m, &cx, &cy);
    ax += offsetX;
    ay += offsetY;
    cx += offsetX;
    cy += offsetY;
    const double limit = 1 << 20;
    if (!(std::abs(ax) < limit && std::abs(ay) < limit && std::abs(cx) < limit && std::abs(cy) < limit))
        return false;
    const std::int32_t fx1 = cairoFixedFrom(ax), fy1 = cairoFixedFrom(ay);
    const std::int32_t fx2 = cairoFixedFrom(cx), fy2 = cairoFixedFrom(cy);
    const FixedBox fill{std::min(fx1, fx2), std::min(fy1, fy2), std::max(fx1, fx2), std::max(fy1, fy2)};
    if (!(fill.x1 < fill.x2 && fill.y1 < fill.y2))
        return false;
    FixedBox outer = fill, inner = fill;
    if (line) {
        if (!(std::abs(m.xx) * half < limit && std::abs(m.yy) * half < limit))
            return false;
        const std::int32_t hx = cairoFixedFrom(std::abs(m.xx) * half);
        const std::int32_t hy = cairoFixedFrom(std::abs(m.yy) * half);
        outer = {fill.x1 - hx, fill.y1 - hy, fill.x2 + hx, fill.y2 + hy};
        inner = {fill.x1 + hx, fill.y1 + hy, fill.x2 - hx, fill.y2 - hy};
        // A line as wide as the rectangle strokes otherwise.
        if (!(inner.x1 < inner.x2 && inner.y1 < inner.y2))
            return false;
    }
    // Every pixel touched lies inside the clip's box and the image.
    const std::int64_t px1 = outer.x1 >> 8, py1 = outer.y1 >> 8;
    const std::int64_t px2 = (std::int64_t(outer.x2) + 255) >> 8, py2 = (std::int64_t(outer.y2) + 255) >> 8;
    if ((px2 - px1) * (py2 - py1) > MaxDirectPixels)
        return false;
    if (px1 < std::max(0.0, clip[0] + offsetX) || py1 < std::max(0.0, clip[1] + offsetY) ||
        px2 > std::min(double(cairo_image_surface_get_width(target)), clip[2] + offsetX) ||
        py2 > std::min(double(cairo_image_surface_get_height(target)), clip[3] + offsetY))
        return false;

    const auto pixelOf = [alpha](const std::array<double, 4> &rgba) {
        return cairoSolidPixel(rgba[0], rgba[1], rgba[2], rgba[3] * alpha);
    };
    // cairo skips a clear colour and leaves a clear target as it was: the
    // line would then be the first thing painted over it.
    const std::uint32_t fillPixel = pixelOf(paint.fill);
    if (targetClear && fillPixel >> 24 == 0)
        return false;

    cairo_surface_flush(target);
    unsigned char *data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    paintBoxOver(data, stride, fill, nullptr, fillPixel, targetClear);
    if (line)
        paintBoxOver(data, stride, outer, &inner, pixelOf(paint.stroke));
    cairo_surface_mark_dirty_rectangle(target, int(px1), int(py1), int(px2 - px1), int(py2 - py1));
    return true;
}

// Routines outside this program that use 256-bit vector registers may
// return with the upper halves of those registers still marked in use (Qt's
// AVX2 image fill does: a redraw that starts with QImage::fill meets it).
// Until the halves are cleared, every SSE instruction cairo, pixman and the
// maths library run afterwards waits on them (cairo's set-up of each line
// took five times as long).  Clearing them costs one instruction on
// processors that have them and is done before each painting operation.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx"))) void zeroUpperHalves()
{
    _mm256_zeroupper();
}

const bool hasUpperHalves = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();

void clearUpperVectorHalves()
{
    if (hasUpperHalves)
        zeroUpperHalves();
}
#else
void clearUpperVectorHalves() {}
#endif

// The box in base space around a user-space rectangle's four corners, in
// double precision: layers and clips round it to pixels, so each place that
// needs it must work it out the same way.
struct BaseBox {
    double x1, y1, x2, y2;
};

BaseBox baseBoxAround(const cairo_matrix_t &m, double x1, double y1, double x2, double y2)
{
    double xs[4] = {x1, x2, x2, x1};
    double ys[4] = {y1, y1, y2, y2};
    BaseBox box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (int i = 0; i < 4; ++i) {
        cairo_matrix_transform_point(&m, &xs[i], &ys[i]);
        box.x1 = std::min(box.x1, xs[i]);
        box.x2 = std::max(box.x2, xs[i]);
        box.y1 = std::min(box.y1, ys[i]);
        box.y2 = std::max(box.y2, ys[i]);
    }
    return box;
}

} // namespace

// --- Pipeline ------------------------------------------------------------------------

std::array<double, 4> GraphicsContext::clipExtentsInBase() const
{
    const State &s = state();
    if (s.baseClipExtents)
        return *s.baseClipExtents;
    // Only the matrix changes for the question: a cairo save would copy
    // the clip too.
    cairo_matrix_t current;
    cairo_get_matrix(m_cr, &current);
    cairo_identity_matrix(m_cr);
    std::array<double, 4> extents{0, 0, 0, 0};
    cairo_clip_extents(m_cr, &extents[0], &extents[1], &extents[2], &extents[3]);
    cairo_set_matrix(m_cr, &current);
    // For the levels below too, which ask again once this one is gone.
    for (auto level = m_states.rbegin(); level != m_states.rend() && level->clipId == s.clipId; ++level)
        level->baseClipExtents = extents;
    return extents;
}

Rect GraphicsContext::clipBoxInBase() const
{
    const auto [x1, y1, x2, y2] = clipExtentsInBase();
    return Rect(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2 - x1),
                static_cast<float>(y2 - y1));
}

void GraphicsContext::clipChanged()
{
    state().clipBox.reset();
    state().baseClipExtents.reset();
    state().clipId = ++m_lastClipId;
}

Rect GraphicsContext::userRectToBase(double x1, double y1, double x2, double y2) const
{
    if (!(x2 > x1) || !(y2 > y1))
        return Rect();
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    const BaseBox box = baseBoxAround(m, x1, y1, x2, y2);
    return Rect(static_cast<float>(box.x1), static_cast<float>(box.y1), static_cast<float>(box.x2 - box.x1),
                static_cast<float>(box.y2 - box.y1));
}

double GraphicsContext::hairlineWidth() const
{
    // One device pixel, measured along the user space's x axis.
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS)
        return 1;
    double dx = 1 / pixelsPerBaseUnit(), dy = 0;
    cairo_matrix_transform_distance(&m, &dx, &dy);
    const double width = std::hypot(dx, dy);
    return width > 0 && std::isfinite(width) ? width : 1;
}

bool GraphicsContext::perform(const Operation &operation)
{
    if (!canDraw())
        return false;
    clearUpperVectorHalves();
    const State &s = state();
    const cairo_operator_t op = operation.copy ? CAIRO_OPERATOR_SOURCE : operatorFor(s.blend);
    const double alpha = s.alpha;
    m_pathInCairo.path = nullptr;
    if (alpha <= 0 && !operation.copy)
        return true; // nothing would show
    bool shadowed = false;
    if (s.shadow && s.shadow->color.alpha() > 0 && alpha > 0) {
        drawShadow(operation, operation.copy ? CAIRO_OPERATOR_OVER : op, alpha);
        shadowed = true;
        if (m_targetClear == TargetClear::Yes)
            m_targetClear = TargetClear::Unknown;
    }
    // No cairo save around the paint (it would copy the clip for every
    // operation): a paint leaves cairo's matrix and clip as it found them,
    // sets the source, fill rule and line it uses, and the operator goes
    // back to the one everything else expects.
    if (shadowed && !operation.copy && op != CAIRO_OPERATOR_OVER && isVectorTarget()) {
        // A paint that clips (an image to its place) right after the shadow
        // would lose the blend mode in a PDF: cairo restores the graphics
        // state to change the clip, which drops the blend mode it set for
        // the shadow, and does not set it again for the same operator.  The
        // paint is made apart and then painted whole, under the clip the
        // shadow had.
        cairo_push_group(m_cr);
        operation.paint(m_cr, alpha);
        cairo_pop_group_to_source(m_cr);
        cairo_set_operator(m_cr, op);
        cairo_paint(m_cr);
    } else {
        if (op != CAIRO_OPERATOR_OVER)
            cairo_set_operator(m_cr, op);
        operation.paint(m_cr, alpha);
    }
    // What cairo drew may or may not have marked a clear target drawn on;
    // a copy may mark it clear.
    if (m_targetClear == TargetClear::Yes || operation.copy)
        m_targetClear = TargetClear::Unknown;
    if (op != CAIRO_OPERATOR_OVER)
        cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
    // A group or an image is not kept alive by the source it was drawn
    // from.
    if (cairo_pattern_get_type(cairo_get_source(m_cr)) != CAIRO_PATTERN_TYPE_SOLID)
        cairo_set_source_rgb(m_cr, 0, 0, 0);
    if (!operation.keepsPath)
        cairo_new_path(m_cr);
    checkStatus();
    return true;
}

void GraphicsContext::drawShadow(const Operation &operation, cairo_operator_t cairoOperator, double alpha)
{
    const ContextShadow &shadow = *state().shadow;
    const double sigma = shadow.blur / 2.0;
    const double offsetX = shadow.offset.width;
    const double offsetY = -static_cast<double>(shadow.offset.height); // base space runs y-down in cairo
    double k = pixelsPerBaseUnit();

    // Only content whose shadow can land inside the clip is rendered: the
    // clip moved back by the offset, grown by the reach of the blur.
    const Rect clip = clipBoxInBase();
    if (clip.isEmpty())
        return;
    // The blur reaches 3 · sigma + 3 pixels; one pixel more for rounding.
    const double margin = 3 * sigma + 4 / k;
    double x1 = clip.minX() - offsetX - margin;
    double y1 = clip.minY() - offsetY - margin;
    double x2 = clip.maxX() - offsetX + margin;
    double y2 = clip.maxY() - offsetY + margin;
    if (operation.bounds) {
        const std::optional<Rect> bounds = operation.bounds();
        if (bounds) {
            if (bounds->isEmpty())
                return;
            x1 = std::max(x1, static_cast<double>(bounds->minX()) - margin);
            y1 = std::max(y1, static_cast<double>(bounds->minY()) - margin);
            x2 = std::min(x2, static_cast<double>(bounds->maxX()) + margin);
            y2 = std::min(y2, static_cast<double>(bounds->maxY()) + margin);
        }
    }
    if (!(x2 > x1) || !(y2 > y1))
        return;
    if ((x2 - x1) * (y2 - y1) * k * k > MaxRasterPixels)
        k = std::sqrt(MaxRasterPixels / ((x2 - x1) * (y2 - y1))) * 0.999;
    const double px0 = std::floor(x1 * k);
    const double py0 = std::floor(y1 * k);
    const int width = static_cast<int>(std::ceil(x2 * k) - px0);
    const int height = static_cast<int>(std::ceil(y2 * k) - py0);
    if (width <= 0 || height <= 0)
        return;
    cairo_matrix_t ctm;
    cairo_get_matrix(m_cr, &ctm);
    const double x = px0 / k + offsetX, y = py0 / k + offsetY;
    // A layer's shadow that the blur leaves as it is (RasterBlur blurs
    // from half a pixel up) is cast from the layer's own pixels, without
    // the buffer, where those land on the buffer's one to one.
    const bool blurred = sigma * k >= 0.5 && std::isfinite(sigma * k);
    if (!blurred && k == 1 && operation.layer && !operation.fillsClip) {
        // The buffer's matrix as cairo would build it below.
        cairo_matrix_t toBuffer, step;
        cairo_matrix_init_identity(&toBuffer);
        cairo_matrix_init_translate(&step, -px0, -py0);
        cairo_matrix_multiply(&toBuffer, &step, &toBuffer);
        cairo_matrix_init_scale(&step, k, k);
        cairo_matrix_multiply(&toBuffer, &step, &toBuffer);
        cairo_matrix_multiply(&toBuffer, &ctm, &toBuffer);
        cairo_save(m_cr);
        cairo_identity_matrix(m_cr);
        cairo_set_operator(m_cr, cairoOperator);
        setSource(m_cr, shadow.color, alpha);
        const bool cast = maskLayerBetweenPixels(m_cr, operation.layer, toBuffer, width, height, x, y);
        cairo_restore(m_cr);
        if (cast)
            return;
    }

    cairo_surface_t *buffer = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (cairo_surface_status(buffer) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(buffer);
        return;
    }
    cairo_t *bc = cairo_create(buffer);
    cairo_translate(bc, -px0, -py0);
    cairo_scale(bc, k, k);
    if (operation.fillsClip) {
        cairo_rectangle_list_t *list = nullptr;
        cairo_save(m_cr);
        cairo_identity_matrix(m_cr);
        list = cairo_copy_clip_rectangle_list(m_cr);
        cairo_restore(m_cr);
        if (list->status == CAIRO_STATUS_SUCCESS) {
            for (int i = 0; i < list->num_rectangles; ++i) {
                const cairo_rectangle_t &r = list->rectangles[i];
                cairo_rectangle(bc, r.x, r.y, r.width, r.height);
            }
        } else {
            cairo_rectangle(bc, clip.minX(), clip.minY(), clip.width(), clip.height());
        }
        cairo_rectangle_list_destroy(list);
        cairo_clip(bc);
    }
    cairo_transform(bc, &ctm);
    if (operation.fillsClip || !operation.layer || !copyLayerAlpha(bc, operation.layer))
        operation.paint(bc, 1.0);
    cairo_destroy(bc);
    cairo_surface_flush(buffer);
    RasterBlur::gaussianAlpha(cairo_image_surface_get_data(buffer), width, height,
                              cairo_image_surface_get_stride(buffer), sigma * k);
    cairo_surface_mark_dirty(buffer);

    cairo_save(m_cr);
    cairo_identity_matrix(m_cr);
    cairo_set_operator(m_cr, cairoOperator);
    setSource(m_cr, shadow.color, alpha);
    if (k != 1 || !maskBetweenPixels(m_cr, buffer, x, y)) {
        cairo_translate(m_cr, x, y);
        cairo_scale(m_cr, 1 / k, 1 / k);
        cairo_mask_surface(m_cr, buffer, 0, 0);
    }
    cairo_restore(m_cr);
    cairo_surface_destroy(buffer);
}

// --- Paths ---------------------------------------------------------------------------------

bool GraphicsContext::paintsDirectly(cairo_t *cr) const
{
    // Only into this context's own raster, under a clip of whole pixels.
    return cr == m_cr && m_kind == SurfaceKind::Raster && state().clipIsPixelBox &&
           m_targetClear != TargetClear::Unknown && cairo_get_group_target(cr) == m_targetClearOf;
}

template <class Path, class Line>
bool GraphicsContext::paintedDirectly(cairo_t *cr, const Path &path, const Line &line, double alpha)
{
    // The path is looked at only where its pixels could be painted here.
    if (!paintsDirectly(cr))
        return false;
    const std::optional<PlainRect> plain = plainRectOf(path);
    if (!plain ||
        !paintPlainRectDirectly(cr, clipExtentsInBase(), m_targetClear == TargetClear::Yes, *plain, line, alpha))
        return false;
    // cairo_surface_mark_dirty took the target as drawn on.
    m_targetClear = TargetClear::No;
    return true;
}

bool GraphicsContext::isPathInCairo(const PathBase &path) const
{
    if (m_pathInCairo.path != &path || m_pathInCairo.stamp != path.stamp())
        return false;
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    const cairo_matrix_t &t = m_pathInCairo.ctm;
    return m.xx == t.xx && m.yx == t.yx && m.xy == t.xy && m.yy == t.yy && m.x0 == t.x0 && m.y0 == t.y0;
}

void GraphicsContext::fillKeepingPath(cairo_t *cr, const PathBase &path)
{
    // Only a path left in the context's own cairo serves a later operation.
    if (cr != m_cr) {
        cairo_fill(cr);
        return;
    }
    cairo_fill_preserve(cr);
    m_pathInCairo.path = &path;
    m_pathInCairo.stamp = path.stamp();
    cairo_get_matrix(cr, &m_pathInCairo.ctm);
}

bool GraphicsContext::fillPath(const PathBase &path)
{
    return fillPathWith(path, state().fill);
}

bool GraphicsContext::fillPathWith(const PathBase &path, const scrivane::Color &color)
{
    if (!canDraw())
        return false;
    if (!path.hasFinitePoints()) {
        warnOnce(WarnPath, "a path with coordinates that are not finite was refused");
        return false;
    }
    struct Fill {
        const PathBase &path;
        const scrivane::Color &color;
        GraphicsContext &context;
    };
    // One reference in the paint: it fits in the function object, no
    // allocation per fill.
    const Fill fill{path, color, *this};
    Operation operation;
    operation.keepsPath = true;
    operation.paint = [&fill](cairo_t *cr, double alpha) {
        cairo_new_path(cr);
        fill.path.addToCairo(cr);
        fill.path.applyFillRule(cr);
        setSource(cr, fill.color, alpha);
        fill.context.fillKeepingPath(cr, fill.path);
    };
    operation.bounds = [this, &path]() -> std::optional<Rect> {
        cairo_new_path(m_cr);
        path.addToCairo(m_cr);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_path_extents(m_cr, &x1, &y1, &x2, &y2);
        cairo_new_path(m_cr);
        return userRectToBase(x1, y1, x2, y2);
    };
    return perform(operation);
}

bool GraphicsContext::showGlyphs(cairo_font_face_t *face, double size, std::span<const cairo_glyph_t> glyphs)
{
    if (!canDraw() || !face || glyphs.empty())
        return false;
    if (!std::isfinite(size) || size <= 0) {
        warnOnce(WarnNumber, "glyphs of a size that is not a positive number were refused");
        return false;
    }
    for (const cairo_glyph_t &g : glyphs) {
        if (!std::isfinite(g.x) || !std::isfinite(g.y)) {
            warnOnce(WarnPath, "glyphs at coordinates that are not finite were refused");
            return false;
        }
    }
    const scrivane::Color color = state().fill;
    const bool flipped = m_flipped;
    auto setFont = [face, size, flipped](cairo_t *cr) {
        cairo_set_font_face(cr, face);
        // Glyphs stand upright whichever way the user space runs.
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, size, flipped ? size : -size);
        cairo_set_font_matrix(cr, &m);
        cairo_font_options_t *options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
    };
    Operation operation;
    operation.paint = [glyphs, color, setFont](cairo_t *cr, double alpha) {
        cairo_new_path(cr);
        setFont(cr);
        setSource(cr, color, alpha);
        cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    };
    operation.bounds = [this, glyphs, setFont]() -> std::optional<Rect> {
        cairo_save(m_cr);
        setFont(m_cr);
        cairo_text_extents_t e;
        cairo_glyph_extents(m_cr, glyphs.data(), int(glyphs.size()), &e);
        cairo_restore(m_cr);
        // A margin for antialiasing at the ink's edges.
        return userRectToBase(e.x_bearing - 1, e.y_bearing - 1, e.x_bearing + e.width + 1,
                              e.y_bearing + e.height + 1);
    };
    return perform(operation);
}

bool GraphicsContext::strokePath(const PathBase &path, LineSource source)
{
    return strokeWithStyle(path, source == LineSource::Path ? LineStyle::of(path) : state().line,
                           state().stroke);
}

double GraphicsContext::drawnLineWidth(const LineStyle &style) const
{
    return style.width > 0 && std::isfinite(style.width) ? style.width : hairlineWidth();
}

bool GraphicsContext::canStroke(const PathBase &path, const LineStyle &style)
{
    if (!canDraw())
        return false;
    if (!path.hasFinitePoints()) {
        warnOnce(WarnPath, "a path with coordinates that are not finite was refused");
        return false;
    }
    if (!LineStyle::isValidDash(style.dash, style.dashPhase))
        warnOnce(WarnDash, "a bad dash pattern was drawn as a solid line");
    return true;
}

bool GraphicsContext::strokeWithStyle(const PathBase &path, const LineStyle &style,
                                      const scrivane::Color &color)
{
    if (!canStroke(path, style))
        return false;
    struct Stroke {
        const PathBase &path;
        const LineStyle &style;
        double width;
        const scrivane::Color &color;
        // The cairo context that holds the path already, or null.
        cairo_t *built;
    };
    // A shadow's measure would clear the path the fill left.
    const bool built = !state().shadow && isPathInCairo(path);
    // One reference in the paint: it fits in the function object.
    const Stroke stroke{path, style, drawnLineWidth(style), color, built ? m_cr : nullptr};
    Operation operation;
    operation.paint = [&stroke](cairo_t *cr, double alpha) {
        if (cr != stroke.built) {
            cairo_new_path(cr);
            stroke.path.addToCairo(cr);
        }
        applyLineStyle(cr, stroke.style, stroke.width);
        setSource(cr, stroke.color, alpha);
        cairo_stroke(cr);
    };
    operation.bounds = [this, &stroke]() -> std::optional<Rect> {
        cairo_save(m_cr);
        cairo_new_path(m_cr);
        stroke.path.addToCairo(m_cr);
        applyLineStyle(m_cr, stroke.style, stroke.width);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_stroke_extents(m_cr, &x1, &y1, &x2, &y2);
        cairo_new_path(m_cr);
        cairo_restore(m_cr);
        return userRectToBase(x1, y1, x2, y2);
    };
    return perform(operation);
}

bool GraphicsContext::fillAndStrokePath(const PathBase &path, LineSource source)
{
    if (source == LineSource::Context)
        return fillAndStrokeWith(path, state().fill, state().stroke, state().line);
    return fillAndStrokeWith(path, state().fill, state().stroke, LineStyle::of(path));
}

bool GraphicsContext::fillAndStrokePath(const PathBase &path, const scrivane::Color &fill,
                                        const scrivane::Color &stroke, const LineStyle &style)
{
    // What setLineStyle would refuse leaves the context's line, which this
    // draw does not use: the path is filled alone, as after a refused set.
    if (!acceptsLineStyle(style))
        return fillPathWith(path, fill);
    return fillAndStrokeWith(path, fill, stroke, style);
}

bool GraphicsContext::fillAndStrokeWith(const PathBase &path, const scrivane::Color &fill,
                                        const scrivane::Color &stroke, const LineStyle &style)
{
    if (state().shadow) {
        const bool filled = fillPathWith(path, fill);
        const bool stroked = strokeWithStyle(path, style, stroke);
        return filled || stroked;
    }
    if (!canStroke(path, style))
        return false;
    struct FillAndStroke {
        const PathBase &path;
        FillThenLine fillThenLine;
        GraphicsContext &context;
    };
    // The same cairo calls as a fill followed by a stroke that finds the
    // fill's path still there, under the same operator: the same pixels.
    const FillAndStroke paint{path,
                              {path.windingRule(), rgbaOf(fill), rgbaOf(stroke), drawnLineWidth(style),
                               style.cap, style.join, style.miterLimit, style.dash, style.dashPhase},
                              *this};
    Operation operation;
    operation.paint = [&paint](cairo_t *cr, double alpha) {
        if (paint.context.paintedDirectly(cr, paint.path.elements(), paint.fillThenLine, alpha))
            return;
        cairo_new_path(cr);
        paint.path.addToCairo(cr);
        paint.fillThenLine.draw(cr, alpha);
    };
    return perform(operation);
}

std::optional<PreparedFillAndLine> GraphicsContext::prepareFillAndLine(const PathBase &path,
                                                                       const scrivane::Color &fill,
                                                                       const scrivane::Color &stroke,
                                                                       const LineStyle &style,
                                                                       std::vector<cairo_path_data_t> &pathData)
{
    // What setLineStyle and canStroke let through, without a dash.
    if (std::isnan(style.width) || !std::isfinite(style.miterLimit) || !style.dash.empty() ||
        !path.hasFinitePoints())
        return std::nullopt;
    PreparedFillAndLine prepared;
    prepared.fill = rgbaOf(fill);
    prepared.stroke = rgbaOf(stroke);
    prepared.width = style.width;
    prepared.miterLimit = style.miterLimit;
    prepared.cap = style.cap;
    prepared.join = style.join;
    prepared.windingRule = path.windingRule();
    const auto point = [&pathData](Point p) {
        cairo_path_data_t data;
        data.point.x = p.x;
        data.point.y = p.y;
        pathData.push_back(data);
    };
    const auto header = [&pathData](cairo_path_data_type_t type, int length) {
        cairo_path_data_t data;
        data.header.type = type;
        data.header.length = length;
        pathData.push_back(data);
    };
    // The calls addToCairo makes, one by one.
    for (const PathBase::Element &e : path.elements()) {
        switch (e.type) {
        case PathElementType::MoveTo:
            header(CAIRO_PATH_MOVE_TO, 2);
            point(e.points[0]);
            break;
        case PathElementType::LineTo:
            header(CAIRO_PATH_LINE_TO, 2);
            point(e.points[0]);
            break;
        case PathElementType::CurveTo:
            header(CAIRO_PATH_CURVE_TO, 4);
            point(e.points[0]);
            point(e.points[1]);
            point(e.points[2]);
            break;
        case PathElementType::ClosePath:
            header(CAIRO_PATH_CLOSE_PATH, 1);
            break;
        }
    }
    return prepared;
}

bool GraphicsContext::fillAndStrokePrepared(std::span<const cairo_path_data_t> pathData,
                                            const PreparedFillAndLine &prepared)
{
    if (!canDraw() || state().shadow)
        return false;
    struct Paint {
        std::span<const cairo_path_data_t> path;
        FillThenLine fillThenLine;
        GraphicsContext &context;
    };
    const double width = prepared.width > 0 && std::isfinite(prepared.width) ? double(prepared.width)
                                                                             : hairlineWidth();
    const Paint paint{pathData,
                      {prepared.windingRule,
                       prepared.fill,
                       prepared.stroke,
                       width,
                       prepared.cap,
                       prepared.join,
                       prepared.miterLimit,
                       {},
                       0},
                      *this};
    Operation operation;
    operation.paint = [&paint](cairo_t *cr, double alpha) {
        if (paint.context.paintedDirectly(cr, paint.path, paint.fillThenLine, alpha))
            return;
        cairo_new_path(cr);
        // The elements go in through the calls addToCairo makes.
        const cairo_path_t path{CAIRO_STATUS_SUCCESS, const_cast<cairo_path_data_t *>(paint.path.data()),
                                static_cast<int>(paint.path.size())};
        cairo_append_path(cr, &path);
        paint.fillThenLine.draw(cr, alpha);
    };
    return perform(operation);
}

bool GraphicsContext::fillRect(const Rect &rect, CompositeOperation compositeOperation)
{
    if (!canDraw())
        return false;
    if (!isFiniteRect(rect)) {
        warnOnce(WarnPath, "a rectangle with numbers that are not finite was refused");
        return false;
    }
    if (rect.isEmpty())
        return true;
    const scrivane::Color color = state().fill;
    const bool copy = compositeOperation == CompositeOperation::Copy;
    Operation operation;
    operation.copy = copy;
    operation.paint = [rect, color, copy](cairo_t *cr, double alpha) {
        cairo_new_path(cr);
        cairo_rectangle(cr, rect.minX(), rect.minY(), rect.width(), rect.height());
        setSource(cr, color, alpha);
        if (copy) {
            cairo_save(cr);
            cairo_clip(cr);
            cairo_paint(cr);
            cairo_restore(cr);
        } else {
            cairo_fill(cr);
        }
    };
    operation.bounds = [this, rect]() -> std::optional<Rect> {
        return userRectToBase(rect.minX(), rect.minY(), rect.maxX(), rect.maxY());
    };
    return perform(operation);
}

// --- Images ----------------------------------------------------------------------------------

namespace {

const cairo_user_data_key_t HeldImageKey{};

// An image surface over the pixels of a QImage, which it keeps alive (an
// implicitly shared copy, so later changes to the caller's image do not
// reach it).
cairo_surface_t *surfaceForImage(const QImage &image)
{
    QImage held = image;
    cairo_format_t format = CAIRO_FORMAT_ARGB32;
    if (held.format() == QImage::Format_RGB32)
        format = CAIRO_FORMAT_RGB24;
    else if (held.format() != QImage::Format_ARGB32_Premultiplied)
        held = held.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto *owner = new QImage(held);
    cairo_surface_t *surface =
        cairo_image_surface_create_for_data(const_cast<uchar *>(owner->constBits()), format, owner->width(),
                                            owner->height(), static_cast<int>(owner->bytesPerLine()));
    if (cairo_surface_set_user_data(surface, &HeldImageKey, owner, [](void *data) {
            delete static_cast<QImage *>(data);
        }) != CAIRO_STATUS_SUCCESS)
        delete owner;
    return surface;
}

} // namespace

bool GraphicsContext::drawImage(const QImage &image, const Rect &destination, const Rect &source,
                                CompositeOperation operation, float fraction, ImageOrigin origin)
{
    if (!canDraw())
        return false;
    if (image.isNull()) {
        warnOnce(WarnImage, "an empty image was not drawn");
        return false;
    }
    cairo_surface_t *surface = surfaceForImage(image);
    const bool drawn = drawImage(surface, destination, source, operation, fraction, origin);
    cairo_surface_destroy(surface);
    return drawn;
}

bool GraphicsContext::drawImage(cairo_surface_t *image, const Rect &destination, const Rect &source,
                                CompositeOperation operation, float fraction, ImageOrigin origin)
{
    if (!canDraw())
        return false;
    if (!image || cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        warnOnce(WarnImage, "an image that cairo cannot read was not drawn");
        return false;
    }
    double width = 0, height = 0;
    if (cairo_surface_get_type(image) == CAIRO_SURFACE_TYPE_IMAGE) {
        width = cairo_image_surface_get_width(image);
        height = cairo_image_surface_get_height(image);
    } else if (cairo_surface_get_type(image) == CAIRO_SURFACE_TYPE_RECORDING) {
        cairo_rectangle_t extents;
        if (cairo_recording_surface_get_extents(image, &extents) && extents.x == 0 && extents.y == 0) {
            width = extents.width;
            height = extents.height;
        }
    }
    if (!(width > 0) || !(height > 0)) {
        warnOnce(WarnImage, "an image without bounded extents was not drawn");
        return false;
    }
    return drawSurface(image, width, height, destination, source, operation, fraction, origin);
}

bool GraphicsContext::drawSurface(cairo_surface_t *image, double width, double height,
                                  const Rect &destination, const Rect &source,
                                  CompositeOperation compositeOperation, float fraction, ImageOrigin origin)
{
    if (!isFiniteRect(destination) || !isFiniteRect(source) || std::isnan(fraction)) {
        warnOnce(WarnImage, "an image placement with numbers that are not finite was refused");
        return false;
    }
    if (destination.isEmpty())
        return true;
    Rect src = source.isEmpty() ? Rect(0, 0, static_cast<float>(width), static_cast<float>(height)) : source;
    const double f = std::clamp(static_cast<double>(fraction), 0.0, 1.0);

    // A source of whole pixels inside an image is cut out of it, so that
    // smoothing at its border does not take in the pixels around it.
    cairo_surface_t *part = nullptr;
    const bool inside = src.minX() >= 0 && src.minY() >= 0 && src.maxX() <= width && src.maxY() <= height;
    const bool whole = src == Rect(0, 0, static_cast<float>(width), static_cast<float>(height));
    auto integral = [](float v) { return v == std::floor(v); };
    if (inside && !whole && cairo_surface_get_type(image) == CAIRO_SURFACE_TYPE_IMAGE &&
        integral(src.minX()) && integral(src.minY()) && integral(src.width()) && integral(src.height())) {
        const double top = origin == ImageOrigin::TopLeft ? src.minY() : height - src.maxY();
        part = cairo_surface_create_for_rectangle(image, src.minX(), top, src.width(), src.height());
        image = part;
        width = src.width();
        height = src.height();
        src = Rect(0, 0, src.width(), src.height());
    }

    // User space to image pixels.
    const double a = src.width() / destination.width();
    const double d = src.height() / destination.height();
    cairo_matrix_t toImage;
    if (origin == ImageOrigin::TopLeft)
        cairo_matrix_init(&toImage, a, 0, 0, d, src.minX() - destination.minX() * a,
                          src.minY() - destination.minY() * d);
    else
        cairo_matrix_init(&toImage, a, 0, 0, -d, src.minX() - destination.minX() * a,
                          (height - src.minY()) + destination.minY() * d);
    // Inside the image the edge pixels go on to the border of the
    // destination instead of fading into transparency.
    const bool pad = inside && (part || cairo_surface_get_type(image) == CAIRO_SURFACE_TYPE_IMAGE);
    const bool copy = compositeOperation == CompositeOperation::Copy;

    Operation operation;
    operation.copy = copy;
    operation.paint = [image, toImage, pad, copy, f, destination](cairo_t *cr, double alpha) {
        cairo_pattern_t *pattern = cairo_pattern_create_for_surface(image);
        cairo_pattern_set_matrix(pattern, &toImage);
        cairo_pattern_set_extend(pattern, pad ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, destination.minX(), destination.minY(), destination.width(),
                        destination.height());
        cairo_clip(cr);
        const double total = alpha * f;
        if (copy) {
            // Replacing by the image times the alpha: cairo's own copy with
            // an alpha would mix with what was there instead.
            if (total < 1) {
                cairo_push_group(cr);
                cairo_set_source(cr, pattern);
                cairo_paint_with_alpha(cr, total);
                cairo_pop_group_to_source(cr);
            } else {
                cairo_set_source(cr, pattern);
            }
            cairo_paint(cr);
        } else {
            cairo_set_source(cr, pattern);
            cairo_paint_with_alpha(cr, total);
        }
        cairo_restore(cr);
        cairo_pattern_destroy(pattern);
    };
    operation.bounds = [this, destination]() -> std::optional<Rect> {
        return userRectToBase(destination.minX(), destination.minY(), destination.maxX(), destination.maxY());
    };
    const bool drawn = perform(operation);
    if (part)
        cairo_surface_destroy(part);
    return drawn;
}

// --- Transparency layers --------------------------------------------------------------

namespace {

// Where a layer's surface was painted on, in base space; nothing when that
// cannot be told.
std::optional<Rect> inkBounds(cairo_surface_t *surface)
{
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(surface, &scaleX, &scaleY);
    cairo_surface_get_device_offset(surface, &offsetX, &offsetY);
    auto toBase = [&](double x1, double y1, double x2, double y2) {
        if (!(x2 > x1) || !(y2 > y1))
            return Rect();
        return Rect(static_cast<float>((x1 - offsetX) / scaleX), static_cast<float>((y1 - offsetY) / scaleY),
                    static_cast<float>((x2 - x1) / scaleX), static_cast<float>((y2 - y1) / scaleY));
    };
    if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_RECORDING) {
        double x = 0, y = 0, w = 0, h = 0;
        cairo_recording_surface_ink_extents(surface, &x, &y, &w, &h);
        return toBase(x, y, x + w, y + h);
    }
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return std::nullopt;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_A8)
        return std::nullopt;
    cairo_surface_flush(surface);
    const unsigned char *data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (!data)
        return std::nullopt;
    int minX = width, minY = height, maxX = -1, maxY = -1;
    for (int y = 0; y < height; ++y) {
        const unsigned char *row = data + static_cast<std::ptrdiff_t>(y) * stride;
        int first = -1, last = -1;
        if (format == CAIRO_FORMAT_ARGB32) {
            const auto *pixels = reinterpret_cast<const std::uint32_t *>(row);
            for (int x = 0; x < width; ++x) {
                if (pixels[x] != 0) {
                    first = first < 0 ? x : first;
                    last = x;
                }
            }
        } else {
            for (int x = 0; x < width; ++x) {
                if (row[x] != 0) {
                    first = first < 0 ? x : first;
                    last = x;
                }
            }
        }
        if (first < 0)
            continue;
        minX = std::min(minX, first);
        maxX = std::max(maxX, last);
        minY = std::min(minY, y);
        maxY = y;
    }
    if (maxY < 0)
        return Rect();
    return toBase(minX, minY, maxX + 1.0, maxY + 1.0);
}

} // namespace

void GraphicsContext::beginTransparencyLayer()
{
    beginLayer(std::nullopt);
}

void GraphicsContext::beginTransparencyLayer(const Rect &bounds)
{
    beginLayer(bounds);
}

void GraphicsContext::beginLayer(const std::optional<Rect> &bounds)
{
    m_pathInCairo.path = nullptr;
    save();
    m_layerDepths.push_back(stateDepth());
    m_layerTargetClear.emplace_back(m_targetClear, m_targetClearOf);
    State &s = state();
    s.alpha = 1;
    s.blend = BlendMode::Normal;
    s.shadow.reset();
    // cairo sizes the group's surface from the clip; the clip is undone by
    // the restore at the layer's end, before the layer is composited.
    // Vector targets record the group instead of clearing pixels, so they
    // keep their output as it was.
    clearUpperVectorHalves();
    const bool bounded = bounds && m_kind == SurfaceKind::Raster && canDraw() && isFiniteRect(*bounds) &&
                         bounds->size.width >= 0 && bounds->size.height >= 0;
    const std::optional<Rect> within = bounded ? bounds : std::nullopt;
    if (m_kind == SurfaceKind::Raster && state().clipIsPixelBox && canDraw() && beginOwnLayer(within)) {
        m_layerSavedBeforeGroup.push_back(false);
        layerBegun();
        return;
    }
    m_layerParents.push_back(nullptr);
    if (within)
        clipToPixelsAround(*within);
    m_layerSavedBeforeGroup.push_back(state().cairoSaved);
    cairo_push_group(m_cr);
    layerBegun();
}

void GraphicsContext::layerBegun()
{
    // Either way the layer is a surface cairo has just made, clear.
    m_targetClear = TargetClear::Yes;
    m_targetClearOf = cairo_get_group_target(m_cr);
}

bool GraphicsContext::beginOwnLayer(const std::optional<Rect> &bounds)
{
    // cairo's group for a raster target is an image surface over the part
    // of the target the clip leaves (narrowed to the layer's pixels when
    // its bounds are known), placed on the target's pixels by its device
    // offset, with a copy of the clip inside.  Under a pixel box that copy
    // changes no pixel that reaches the target, so the same surface with
    // nothing around it draws the same; what cairo's group costs besides
    // (the clip set on the target and copied, its state saved twice) is
    // left out, and a small graphic's layer costs little more than its
    // pixels.
    cairo_surface_t *target = cairo_get_group_target(m_cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (!(scaleX > 0) || !(scaleY > 0) || offsetX != std::floor(offsetX) || offsetY != std::floor(offsetY))
        return false;
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    // The clip's box in the target's pixels, which it lies on.
    const auto [clipX1, clipY1, clipX2, clipY2] = clipExtentsInBase();
    const auto pixel = [](double v, double scale, double offset, double &whole) {
        whole = std::round(v * scale + offset);
        return std::abs(v * scale + offset - whole) < 1e-6;
    };
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!pixel(clipX1, scaleX, offsetX, x1) || !pixel(clipY1, scaleY, offsetY, y1) ||
        !pixel(clipX2, scaleX, offsetX, x2) || !pixel(clipY2, scaleY, offsetY, y2))
        return false;
    x1 = std::max(x1, 0.0);
    y1 = std::max(y1, 0.0);
    x2 = std::min(x2, static_cast<double>(cairo_image_surface_get_width(target)));
    y2 = std::min(y2, static_cast<double>(cairo_image_surface_get_height(target)));
    if (bounds) {
        // The pixels clipToPixelsAround would clip the group to, worked
        // out the same way.
        auto [bx1, by1, bx2, by2] =
            baseBoxAround(m, bounds->minX(), bounds->minY(), bounds->maxX(), bounds->maxY());
        // In single precision, as clipBoxInBase gives it there.
        const Rect clip(static_cast<float>(clipX1), static_cast<float>(clipY1),
                        static_cast<float>(clipX2 - clipX1), static_cast<float>(clipY2 - clipY1));
        bx1 = std::max(bx1, static_cast<double>(clip.minX()));
        by1 = std::max(by1, static_cast<double>(clip.minY()));
        bx2 = std::min(bx2, static_cast<double>(clip.maxX()));
        by2 = std::min(by2, static_cast<double>(clip.maxY()));
        double baseScaleX = 1, baseScaleY = 1;
        cairo_surface_get_device_scale(m_surface, &baseScaleX, &baseScaleY);
        if (std::isfinite(bx1) && std::isfinite(by1) && std::isfinite(bx2) && std::isfinite(by2) &&
            baseScaleX > 0 && baseScaleY > 0) {
            const double px1 = std::floor(bx1 * baseScaleX) - 1, py1 = std::floor(by1 * baseScaleY) - 1;
            const double px2 = std::ceil(bx2 * baseScaleX) + 1, py2 = std::ceil(by2 * baseScaleY) + 1;
            // Those pixels are counted from the base space's origin in the
            // target's own scale; a target of another scale (a group inside
            // an image of device scale) is left to cairo.
            if (baseScaleX != scaleX || baseScaleY != scaleY || !(px2 > px1) || !(py2 > py1))
                return false;
            x1 = std::max(x1, px1 + offsetX);
            y1 = std::max(y1, py1 + offsetY);
            x2 = std::min(x2, px2 + offsetX);
            y2 = std::min(y2, py2 + offsetY);
        }
    }
    if (!(x2 > x1) || !(y2 > y1))
        return false;
    cairo_surface_t *layer =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(x2 - x1), static_cast<int>(y2 - y1));
    if (cairo_surface_status(layer) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(layer);
        return false;
    }
    cairo_surface_set_device_offset(layer, offsetX - x1, offsetY - y1);
    cairo_surface_set_device_scale(layer, scaleX, scaleY);
    cairo_t *cr = cairo_create(layer);
    cairo_surface_destroy(layer);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        return false;
    }
    // What a group's state would carry over from the target's.
    cairo_set_matrix(cr, &m);
    cairo_set_tolerance(cr, cairo_get_tolerance(m_cr));
    cairo_set_antialias(cr, cairo_get_antialias(m_cr));
    cairo_set_fill_rule(cr, cairo_get_fill_rule(m_cr));
    cairo_set_operator(cr, cairo_get_operator(m_cr));
    m_layerParents.push_back(m_cr);
    m_cr = cr;
    clipChanged();
    state().clipIsPixelBox = true;
    return true;
}

void GraphicsContext::clipToPixelsAround(const Rect &bounds)
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    auto [x1, y1, x2, y2] = baseBoxAround(m, bounds.minX(), bounds.minY(), bounds.maxX(), bounds.maxY());
    const Rect clip = clipBoxInBase();
    x1 = std::max(x1, static_cast<double>(clip.minX()));
    y1 = std::max(y1, static_cast<double>(clip.minY()));
    x2 = std::min(x2, static_cast<double>(clip.maxX()));
    y2 = std::min(y2, static_cast<double>(clip.maxY()));
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;
    // Whole device pixels, with one more on each side for antialiasing, so
    // that the clip's own edge never softens what is painted inside: the
    // pixels inside it come out exactly as over an unclipped layer.
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(m_surface, &scaleX, &scaleY);
    if (!(scaleX > 0) || !(scaleY > 0))
        return;
    const double px1 = std::floor(x1 * scaleX) - 1, py1 = std::floor(y1 * scaleY) - 1;
    const double px2 = std::ceil(x2 * scaleX) + 1, py2 = std::ceil(y2 * scaleY) + 1;
    // Only the matrix changes while the rectangle is laid down in base
    // space: a cairo save would copy the clip as well.  This context sets
    // every matrix whole, so putting it back leaves cairo's state exactly
    // as a restore would.
    cairo_identity_matrix(m_cr);
    cairo_new_path(m_cr);
    if (px2 > px1 && py2 > py1)
        cairo_rectangle(m_cr, px1 / scaleX, py1 / scaleY, (px2 - px1) / scaleX, (py2 - py1) / scaleY);
    cairo_set_matrix(m_cr, &m); // the path stays
    m_pathInCairo.path = nullptr;
    saveCairoState();
    cairo_clip(m_cr);
    clipChanged();
    // In another scale the rectangle may land off whole pixels.
    if (scaleX != 1 || scaleY != 1)
        state().clipIsPixelBox = false;
}

bool GraphicsContext::endTransparencyLayer()
{
    if (m_layerDepths.empty()) {
        warnOnce(WarnStack, "the end of a transparency layer that was not begun was ignored");
        return false;
    }
    const int depth = m_layerDepths.back();
    if (stateDepth() > depth)
        warnOnce(WarnStack, "states saved inside a transparency layer were restored at its end");
    while (stateDepth() > depth)
        popState();
    if (state().cairoSaved && !m_layerSavedBeforeGroup.back()) {
        cairo_restore(m_cr);
        state().cairoSaved = false;
    }
    m_layerSavedBeforeGroup.pop_back();
    cairo_pattern_t *group = nullptr;
    if (cairo_t *parent = m_layerParents.back()) {
        // What cairo's group gives back: the surface under the matrix the
        // layer began with.
        checkStatus();
        group = cairo_pattern_create_for_surface(cairo_get_target(m_cr));
        cairo_matrix_t matrix;
        cairo_get_matrix(parent, &matrix);
        cairo_pattern_set_matrix(group, &matrix);
        cairo_destroy(m_cr);
        m_cr = parent;
    } else {
        group = cairo_pop_group(m_cr);
    }
    m_layerParents.pop_back();
    m_layerDepths.pop_back();
    std::tie(m_targetClear, m_targetClearOf) = m_layerTargetClear.back();
    m_layerTargetClear.pop_back();
    popState();

    // The layer is one painting operation under the alpha, blend mode and
    // shadow that were in effect when it began.
    Operation operation;
    operation.paint = [group](cairo_t *cr, double alpha) {
        cairo_set_source(cr, group);
        cairo_paint_with_alpha(cr, alpha);
    };
    // A shadow needs only the part of the layer that was painted on, which
    // is usually far smaller than the clip.
    operation.bounds = [group]() -> std::optional<Rect> {
        cairo_surface_t *surface = nullptr;
        if (cairo_pattern_get_surface(group, &surface) != CAIRO_STATUS_SUCCESS)
            return std::nullopt;
        return inkBounds(surface);
    };
    operation.layer = group;
    perform(operation);
    cairo_pattern_destroy(group);
    return true;
}

} // namespace scrivane
