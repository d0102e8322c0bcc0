#include "platform/GraphicsContext.h"

#include "platform/ShadingRamp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace scrivane {

namespace {

bool isFinitePoint(Point p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The ends of an axis in the space `toAxisSpace` maps from, along which the
// parameter is what it is along `start`-`end` in the axis's own space: an
// affine map keeps a linear gradient linear, so the gradient can be given
// where it is drawn and needs no matrix there.  Nothing when the map or the
// axis is degenerate.
std::optional<std::array<double, 4>> axisMappedBy(const cairo_matrix_t &toAxisSpace, Point start, Point end)
{
    const double dx = static_cast<double>(end.x) - start.x;
    const double dy = static_cast<double>(end.y) - start.y;
    const double length2 = dx * dx + dy * dy;
    const cairo_matrix_t &m = toAxisSpace;
    const double det = m.xx * m.yy - m.xy * m.yx;
    if (!(length2 > 0) || !(det != 0))
        return std::nullopt;
    // The parameter is (q - start) · d / |d|² at the axis-space point q;
    // with q = L⁻¹ (p - o) it is (p - start') · g, g = L⁻ᵀ d / |d|².
    const double gx = (m.yy * dx - m.yx * dy) / det / length2;
    const double gy = (-m.xy * dx + m.xx * dy) / det / length2;
    const double g2 = gx * gx + gy * gy;
    double x0 = start.x, y0 = start.y;
    cairo_matrix_transform_point(&m, &x0, &y0);
    const std::array<double, 4> axis{x0, y0, x0 + gx / g2, y0 + gy / g2};
    if (!(g2 > 0) || !std::all_of(axis.begin(), axis.end(), [](double v) { return std::isfinite(v); }))
        return std::nullopt;
    return axis;
}

// Whether the gradient along an axis placed by axisMappedBy draws what the
// same gradient from `start` to `end` under a matrix draws, to within a
// level of rounding, over a fill whose pixel bounds are `drawn`.  Under a
// matrix, pixman maps each pixel back in 16.16 fixed point, its matrix
// measured from the middle of what is filled: the parameter it finds is off
// by up to 2⁻¹⁶ · (half the fill's width and height, and a step of its own)
// along the axis in the axis's own units.  Where that moves no colour by
// half a level the two agree but for rounding; a hard edge, a short axis or
// a large fill keep the matrix.
template <typename Samples>
bool axisInDeviceMatchesMatrix(Point start, Point end, const Samples &samples, const Rect &drawn)
{
    // Levels per unit of the parameter, straight or premultiplied.
    double slope = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const auto &a = samples[i - 1].rgba;
        const auto &b = samples[i].rgba;
        const double span = samples[i].t - samples[i - 1].t;
        double colour = 0;
        for (std::size_t k = 0; k < 3; ++k)
            colour = std::max(colour, static_cast<double>(std::fabs(a[k] - b[k])));
        const double change = colour + std::fabs(a[3] - b[3]);
        if (change == 0)
            continue;
        if (!(span > 0))
            return false;
        slope = std::max(slope, 255 * change / span);
    }
    const double dx = static_cast<double>(end.x) - start.x;
    const double dy = static_cast<double>(end.y) - start.y;
    const double length2 = dx * dx + dy * dy;
    if (!(length2 > 0))
        return false;
    const double reach = (static_cast<double>(drawn.width()) + drawn.height()) / 2 + 2;
    const double drift = std::ldexp(reach, -16) * (std::fabs(dx) + std::fabs(dy)) / length2;
    return drift * slope <= 0.45;
}

} // namespace

bool GraphicsContext::fillPathWithShading(const PathBase &path, const Shading &shading,
                                          const AffineTransform &space)
{
    const bool radial = shading.kind == Shading::Kind::Radial;
    const State &s = state();
    if (!canDraw() || m_kind != SurfaceKind::Raster || s.shadow || s.alpha < 1 ||
        shading.extendStart != shading.extendEnd || !shading.function || !isFinitePoint(shading.start) ||
        !isFinitePoint(shading.end) ||
        (radial && (!(shading.startRadius >= 0) || !(shading.endRadius >= 0) ||
                    !std::isfinite(shading.startRadius) || !std::isfinite(shading.endRadius))) ||
        !path.hasFinitePoints())
        return false;
    const std::optional<cairo_matrix_t> toUser = concatenable(space);
    if (!toUser)
        return false;
    // A shading without extent paints nothing.
    if (shading.start == shading.end && (!radial || shading.startRadius == shading.endRadius))
        return true;
    // An axial gradient is handed to cairo with its axis already where the
    // pixels are: with any other matrix, pixman maps every span it fills
    // back into the gradient's space.
    const ShadingRamp ramp(shading);
    std::optional<std::array<double, 4>> deviceAxis;
    double pixelsX = 0, pixelsY = 0;
    cairo_surface_get_device_scale(cairo_get_group_target(m_cr), &pixelsX, &pixelsY);
    // Pixels scaled from the device keep a matrix whatever the axis.
    if (!radial && pixelsX == 1 && pixelsY == 1) {
        cairo_matrix_t ctm;
        cairo_get_matrix(m_cr, &ctm);
        cairo_matrix_t toDevice;
        cairo_matrix_multiply(&toDevice, &*toUser, &ctm);
        const Rect c = path.controlPointBounds();
        const Rect drawn = userRectToBase(c.minX(), c.minY(), c.maxX(), c.maxY());
        if (axisInDeviceMatchesMatrix(shading.start, shading.end, ramp.samples(), drawn))
            deviceAxis = axisMappedBy(toDevice, shading.start, shading.end);
    }
    cairo_pattern_t *pattern = ramp.nativePattern(false, deviceAxis ? &*deviceAxis : nullptr);
    if (!deviceAxis) {
        cairo_matrix_t toSpace = *toUser;
        cairo_matrix_invert(&toSpace);
        cairo_pattern_set_matrix(pattern, &toSpace);
    }
    struct Fill {
        const PathBase &path;
        cairo_pattern_t *pattern;
        bool inDevice;
        GraphicsContext &context;
    };
    // One reference in the paint: it fits in the function object, no
    // allocation per fill.
    const Fill fill{path, pattern, deviceAxis.has_value(), *this};
    Operation operation;
    operation.keepsPath = true;
    operation.paint = [&fill](cairo_t *cr, double) {
        cairo_new_path(cr);
        fill.path.addToCairo(cr);
        fill.path.applyFillRule(cr);
        if (fill.inDevice) {
            // A source takes the user space it is set in; the fill itself
            // does not depend on it.
            cairo_matrix_t user;
            cairo_get_matrix(cr, &user);
            cairo_identity_matrix(cr);
            cairo_set_source(cr, fill.pattern);
            cairo_set_matrix(cr, &user);
        } else {
            cairo_set_source(cr, fill.pattern);
        }
        // The path stays for a line over the fill, as after fillPath.
        fill.context.fillKeepingPath(cr, fill.path);
    };
    const bool drawn = perform(operation);
    cairo_pattern_destroy(pattern);
    return drawn;
}

bool GraphicsContext::drawShading(const Shading &shading)
{
    if (!canDraw())
        return false;
    const bool radial = shading.kind == Shading::Kind::Radial;
    if (!shading.function || !isFinitePoint(shading.start) || !isFinitePoint(shading.end) ||
        (radial && (!(shading.startRadius >= 0) || !(shading.endRadius >= 0) ||
                    !std::isfinite(shading.startRadius) || !std::isfinite(shading.endRadius)))) {
        warnOnce(WarnShading, "a shading without a colour function or with bad geometry was refused");
        return false;
    }
    // A shading without extent paints nothing.
    if (shading.start == shading.end && (!radial || shading.startRadius == shading.endRadius))
        return true;

    const ShadingRamp ramp(shading);
    const bool opaque = ramp.isOpaque();
    const bool oneSided = shading.extendStart != shading.extendEnd;
    const bool rasterise = (radial && oneSided) || (isVectorTarget() && !opaque);

    Operation operation;
    operation.fillsClip = true;
    if (!rasterise) {
        cairo_pattern_t *pattern = ramp.nativePattern(isVectorTarget());
        const bool cut = !radial && oneSided;
        operation.paint = [&ramp, pattern, cut, &shading](cairo_t *cr, double alpha) {
            cairo_save(cr);
            if (cut)
                ramp.clipToAxialHalfPlane(cr, shading.extendStart);
            cairo_set_source(cr, pattern);
            cairo_paint_with_alpha(cr, alpha);
            cairo_restore(cr);
        };
        const bool drawn = perform(operation);
        cairo_pattern_destroy(pattern);
        return drawn;
    }

    Rect baseRect;
    double scale = 1;
    cairo_matrix_t toUser;
    cairo_get_matrix(m_cr, &toUser);
    cairo_matrix_invert(&toUser);
    cairo_surface_t *image = ramp.rasterise(toUser, clipBoxInBase(), pixelsPerBaseUnit(), baseRect, scale);
    if (!image)
        return true;
    // User space to the image's pixels: through base space, then the
    // image's own offset and scale.
    cairo_matrix_t toImage;
    cairo_get_matrix(m_cr, &toImage);
    cairo_matrix_t place;
    cairo_matrix_init(&place, scale, 0, 0, scale, -baseRect.minX() * scale, -baseRect.minY() * scale);
    cairo_matrix_multiply(&toImage, &toImage, &place);
    operation.paint = [image, toImage](cairo_t *cr, double alpha) {
        cairo_pattern_t *pattern = cairo_pattern_create_for_surface(image);
        cairo_pattern_set_matrix(pattern, &toImage);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, pattern);
        cairo_paint_with_alpha(cr, alpha);
        cairo_pattern_destroy(pattern);
    };
    operation.bounds = [baseRect]() -> std::optional<Rect> { return baseRect; };
    const bool drawn = perform(operation);
    cairo_surface_destroy(image);
    return drawn;
}

} // namespace scrivane
