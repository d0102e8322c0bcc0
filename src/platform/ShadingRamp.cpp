/*
 * Samples a shading's colour function once, at construction, into an ordered list of (t, colour)
 * samples with every channel in 0..1. colorAt, nativePattern and rasterise all read that one list,
 * so a cairo gradient and a pixel image of the same shading show the same colours. nativePattern
 * turns the samples into cairo colour stops, and clipToAxialHalfPlane narrows a context's clip so
 * that a padded axial pattern paints past one end only. rasterise works out each pixel's parameter
 * from the shading's geometry and colours it through colorAt. The ramp holds a reference to the
 * shading.
 */
#include "platform/ShadingRamp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace scrivane {

namespace {

// Pixel budget for a rasterised image; rasterise lowers its resolution to stay under it.
constexpr double MaxRasterPixels = 4096.0 * 4096.0;

// Distance below which the colour on each side of a stop counts as one.
constexpr float EdgeTolerance = 1.0f / 1024.0f;

// NaN channels become 0 and the rest are clamped, so no out-of-range value reaches a stop or a
// pixel.
std::array<float, 4> clampedColor(const ShadingFunction &function, double t)
{
    std::array<float, 4> c = function(static_cast<float>(t));
    for (float &v : c)
        v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    return c;
}

// Decides whether a breakpoint needs two samples: true when any channel moves by more than
// EdgeTolerance.
bool differ(const std::array<float, 4> &a, const std::array<float, 4> &b)
{
    for (std::size_t i = 0; i < 4; ++i) {
        if (std::fabs(a[i] - b[i]) > EdgeTolerance)
            return true;
    }
    return false;
}

} // namespace

ShadingRamp::ShadingRamp(const Shading &shading) : m_shading(shading)
{
    std::vector<Sample> &samples = m_samples;
    const ShadingFunction &f = shading.function;
    // Without breakpoints, t = i / 255 for i from 0 to 255; for example i = 128 gives t ≈ 0.502.
    if (shading.breakpoints.empty()) {
        constexpr int Count = 256;
        samples.reserve(Count);
        for (int i = 0; i < Count; ++i) {
            const double t = static_cast<double>(i) / (Count - 1);
            samples.push_back({t, clampedColor(f, t)});
        }
        return;
    }
    // Ends 0 and 1 are always present, non-finite breakpoints are dropped and the rest are
    // clamped, then sorted and deduplicated; breakpoints {0.5, 2, NaN, 0.5} give {0, 0.5, 1}. The
    // positions rise strictly, which colorAt's binary search needs.
    std::vector<double> positions{0.0, 1.0};
    for (float b : shading.breakpoints) {
        if (std::isfinite(b))
            positions.push_back(std::clamp(static_cast<double>(b), 0.0, 1.0));
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());

    // Between breakpoints cairo interpolates straight alpha linearly, which is
    // what the function does there.  At a breakpoint the colours just before
    // and just after may differ (two stops at one place): both are kept, at
    // the same offset, which cairo draws as a hard edge.
    constexpr double Step = 1e-6;
    // Each position is probed Step to either side; at 0 only the side after exists, and at 1 only
    // the side before.
    for (double x : positions) {
        const std::array<float, 4> at = clampedColor(f, x);
        const std::array<float, 4> before = x > 0 ? clampedColor(f, x - Step) : at;
        const std::array<float, 4> after = x < 1 ? clampedColor(f, x + Step) : at;
        if (x <= 0) {
            samples.push_back({0.0, at});
            if (differ(at, after))
                samples.push_back({0.0, after});
        } else if (x >= 1) {
            if (differ(before, at))
                samples.push_back({1.0, before});
            samples.push_back({1.0, at});
        } else if (differ(before, after)) {
            samples.push_back({x, before});
            samples.push_back({x, after});
        } else {
            samples.push_back({x, at});
        }
    }
}

// The 0.99 threshold matches the one nativePattern rounds up to 1 under roundOpaque.
bool ShadingRamp::isOpaque() const
{
    return std::all_of(m_samples.begin(), m_samples.end(),
                       [](const Sample &s) { return s.rgba[3] >= 0.99f; });
}

std::array<float, 4> ShadingRamp::colorAt(double t) const
{
    const std::vector<Sample> &samples = m_samples;
    if (samples.empty())
        return {0, 0, 0, 0};
    // The first sample beyond t; at a hard edge t takes the colour after it.
    auto upper = std::upper_bound(samples.begin(), samples.end(), t,
                                  [](double value, const Sample &s) { return value < s.t; });
    if (upper == samples.begin())
        return samples.front().rgba;
    if (upper == samples.end())
        return samples.back().rgba;
    const Sample &a = *(upper - 1);
    const Sample &b = *upper;
    if (!(b.t > a.t))
        return a.rgba;
    // Linear blend between the neighbours; with a at t = 0.2, b at t = 0.6 and t = 0.3, f = 0.25,
    // giving 75% of a and 25% of b.
    const double f = (t - a.t) / (b.t - a.t);
    std::array<float, 4> c{};
    for (std::size_t i = 0; i < 4; ++i)
        c[i] = static_cast<float>((1 - f) * a.rgba[i] + f * b.rgba[i]);
    return c;
}

// The stops carry straight (not premultiplied) alpha. axis replaces the ends only for an axial
// shading, and radial patterns always use the shading's own circles.
cairo_pattern_t *ShadingRamp::nativePattern(bool roundOpaque, const std::array<double, 4> *axis) const
{
    const Shading &shading = m_shading;
    cairo_pattern_t *pattern =
        shading.kind == Shading::Kind::Axial
            ? (axis ? cairo_pattern_create_linear((*axis)[0], (*axis)[1], (*axis)[2], (*axis)[3])
                    : cairo_pattern_create_linear(shading.start.x, shading.start.y, shading.end.x,
                                                  shading.end.y))
            : cairo_pattern_create_radial(shading.start.x, shading.start.y, shading.startRadius,
                                          shading.end.x, shading.end.y, shading.endRadius);
    for (const Sample &s : m_samples) {
        double alpha = s.rgba[3];
        if (roundOpaque && alpha >= 0.99)
            alpha = 1;
        cairo_pattern_add_color_stop_rgba(pattern, s.t, s.rgba[0], s.rgba[1], s.rgba[2], alpha);
    }
    // One extended end still selects PAD, and clipToAxialHalfPlane then cuts away the side that
    // must stay empty.
    cairo_pattern_set_extend(pattern,
                             shading.extendStart || shading.extendEnd ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    return pattern;
}

void ShadingRamp::clipToAxialHalfPlane(cairo_t *cr, bool keepStartSide) const
{
    const Shading &shading = m_shading;
    // An axial shading extended at one end only is the padded shading cut
    // off at the line through the other end, square to the axis.
    const double ax = shading.end.x - shading.start.x;
    const double ay = shading.end.y - shading.start.y;
    const double length = std::hypot(ax, ay);
    const double ux = ax / length, uy = ay / length;
    const double nx = -uy, ny = ux;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    // reach is at least the axis length and at least each clip corner's distance from the start
    // plus that length, so the 2·reach-wide rectangle covers every clipped pixel on the kept side.
    double reach = length;
    const double xs[] = {x1, x2};
    const double ys[] = {y1, y2};
    for (double x : xs) {
        for (double y : ys)
            reach = std::max(reach, std::hypot(x - shading.start.x, y - shading.start.y) + length);
    }
    // From the cut line, a rectangle of that reach towards the kept side.
    const double bx = keepStartSide ? shading.end.x : shading.start.x;
    const double by = keepStartSide ? shading.end.y : shading.start.y;
    const double dir = keepStartSide ? -1 : 1;
    cairo_new_path(cr);
    cairo_move_to(cr, bx + nx * reach, by + ny * reach);
    cairo_line_to(cr, bx - nx * reach, by - ny * reach);
    cairo_line_to(cr, bx - nx * reach + dir * ux * 2 * reach, by - ny * reach + dir * uy * 2 * reach);
    cairo_line_to(cr, bx + nx * reach + dir * ux * 2 * reach, by + ny * reach + dir * uy * 2 * reach);
    cairo_close_path(cr);
    cairo_clip(cr);
}

cairo_surface_t *ShadingRamp::rasterise(const cairo_matrix_t &toUser, const Rect &clip, double pixelsPerUnit,
                                        Rect &baseRect, double &scale) const
{
    const Shading &shading = m_shading;
    if (clip.isEmpty())
        return nullptr;
    double k = pixelsPerUnit;
    const double area = static_cast<double>(clip.width()) * clip.height();
    // For a 10000 × 10000 clip at 1 pixel per unit, the area of 1e8 exceeds the budget, so k =
    // sqrt(16777216 / 1e8) · 0.999 ≈ 0.409; the 0.999 leaves room for the outward rounding below.
    if (area * k * k > MaxRasterPixels)
        k = std::sqrt(MaxRasterPixels / area) * 0.999;
    // The image's origin and size are whole pixels, rounded outwards, so the image covers the
    // whole clip.
    const double px0 = std::floor(clip.minX() * k);
    const double py0 = std::floor(clip.minY() * k);
    const int width = static_cast<int>(std::ceil(clip.maxX() * k) - px0);
    const int height = static_cast<int>(std::ceil(clip.maxY() * k) - py0);
    if (width <= 0 || height <= 0)
        return nullptr;
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // The buffer is flushed before being written directly and marked dirty after, so that cairo
    // sees the new pixels.
    cairo_surface_flush(surface);
    unsigned char *data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);

    const double sx = shading.start.x, sy = shading.start.y;
    const double cdx = shading.end.x - shading.start.x, cdy = shading.end.y - shading.start.y;
    const double r0 = shading.startRadius;
    const double dr = static_cast<double>(shading.endRadius) - shading.startRadius;
    const double axisLength2 = cdx * cdx + cdy * cdy;
    // A radial point p lies on the circle of t when |p − t·cd| = r0 + t·dr, which expands to a·t²
    // − 2b·t + c = 0 with b and c as below. The roots are (b ± √(b² − a·c)) / a, or c / (2b) when
    // a is about zero.
    const double a = cdx * cdx + cdy * cdy - dr * dr;
    const bool axial = shading.kind == Shading::Kind::Axial;

    // The parameter of a point, or NaN where nothing is painted.  Radial
    // shadings take the largest t whose circle passes through the point
    // with a radius that is not negative.
    auto parameter = [&](double x, double y) -> double {
        const double px = x - sx, py = y - sy;
        auto allowed = [&](double t) {
            return (t >= 0 || shading.extendStart) && (t <= 1 || shading.extendEnd);
        };
        if (axial) {
            // Projection onto the axis; a t outside 0..1 is painted only when that end extends,
            // and then with the end's colour.
            const double t = (px * cdx + py * cdy) / axisLength2;
            return allowed(t) ? std::clamp(t, 0.0, 1.0) : NAN;
        }
        const double b = px * cdx + py * cdy + r0 * dr;
        const double c = px * px + py * py - r0 * r0;
        double candidates[2] = {NAN, NAN};
        if (std::fabs(a) < 1e-12 * std::max(1.0, axisLength2)) {
            if (b != 0)
                candidates[0] = c / (2 * b);
        } else {
            const double disc = b * b - a * c;
            if (disc < 0)
                return NAN;
            const double root = std::sqrt(disc);
            const double t1 = (b + root) / a, t2 = (b - root) / a;
            // Larger root first, so the outer circle wins; a root is skipped if its radius would
            // be negative or its end does not extend.
            candidates[0] = std::max(t1, t2);
            candidates[1] = std::min(t1, t2);
        }
        for (double t : candidates) {
            if (std::isnan(t) || r0 + t * dr < 0 || !allowed(t))
                continue;
            return std::clamp(t, 0.0, 1.0);
        }
        return NAN;
    };

    for (int j = 0; j < height; ++j) {
        auto *row = reinterpret_cast<std::uint32_t *>(data + static_cast<std::ptrdiff_t>(j) * stride);
        for (int i = 0; i < width; ++i) {
            // Each pixel's centre is taken in base space and then mapped into the shading's space.
            double x = (px0 + i + 0.5) / k, y = (py0 + j + 0.5) / k;
            cairo_matrix_transform_point(&toUser, &x, &y);
            const double t = parameter(x, y);
            if (std::isnan(t)) {
                row[i] = 0;
                continue;
            }
            const std::array<float, 4> c = colorAt(t);
            const double alpha = c[3];
            auto channel = [alpha](float v) {
                return static_cast<std::uint32_t>(std::lround(std::clamp(v * alpha, 0.0, 1.0) * 255));
            };
            // ARGB32 holds premultiplied colour, so the colour channels are scaled by alpha; alpha
            // 0.5 with red 1 stores A = 128 and R = 128.
            row[i] = (static_cast<std::uint32_t>(std::lround(alpha * 255)) << 24) | (channel(c[0]) << 16) |
                     (channel(c[1]) << 8) | channel(c[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
    // Where the image lies in base units; px0 = 10 at k = 2 starts it at 5.
    baseRect = Rect(static_cast<float>(px0 / k), static_cast<float>(py0 / k), static_cast<float>(width / k),
                    static_cast<float>(height / k));
    scale = k;
    return surface;
}

} // namespace scrivane
