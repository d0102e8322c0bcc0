/*
 * Paints strokes one device pixel wide straight into the bytes of a cairo ARGB32 image surface,
 * without cairo's stroker. forContext turns down any context state it cannot match and copies what
 * it needs: the user-to-device scale and offset, the tolerance, the alpha, the clip as whole-pixel
 * boxes, and the image's data pointer and stride. stroke maps the path to device space and skips
 * paths outside the clip. It sends marks smaller than a pixel and axis-aligned rectangles to
 * strokeRectangle, and flattens the rest into segments that strokeSegment paints once per clip
 * box. Each painting step widens the touched box, and stroke marks that box dirty once the path is
 * done.
 */
#include "platform/HairlineWriter.h"

#include "platform/GraphicsContext.h"
#include "platform/PixelBoxes.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <span>

namespace scrivane {

namespace {

// Device coordinates past which a mark is left to cairo: they would not
// fit its fixed point, nor a pixel index.
constexpr double Limit = 1 << 22;

// Two 8-bit channels (bits 0-7 and 16-23) times an 8-bit factor over 255.
std::uint32_t mulPair(std::uint32_t pair, std::uint32_t factor)
{
    // Both channels are scaled in one multiply. Adding 0x80 and then (t + (t >> 8)) >> 8 rounds
    // the division by 255: 255·255 gives 255, and 128·128 gives 64. A product of at most 65153
    // fits in 16 bits, so the lower lane never carries into the upper one.
    const std::uint32_t t = (pair & 0xff00ff) * factor + 0x800080;
    return ((t + ((t >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
}

std::uint32_t mulPixel(std::uint32_t pixel, std::uint32_t factor)
{
    // The shifted call covers bits 8-15 and 24-31, so all four bytes are scaled alike, alpha
    // included, as premultiplied pixels need.
    return mulPair(pixel, factor) | mulPair(pixel >> 8, factor) << 8;
}

// The corners of a rectangle drawn as a move, three lines along the axes
// and a close (a fourth line back to the start may stand before it): the
// first and the third point.
bool plainRectangle(std::span<const PathBase::Element> e, Point &a, Point &c)
{
    // Six elements whose fifth is a line back to the first point are read as the five-element
    // form. The close is still checked at the last element.
    std::size_t n = e.size();
    if (n == 6 && e[4].type == PathElementType::LineTo && e[4].points[0] == e[0].points[0])
        n = 5;
    else if (n != 5)
        return false;
    if (e[0].type != PathElementType::MoveTo || e[1].type != PathElementType::LineTo ||
        e[2].type != PathElementType::LineTo || e[3].type != PathElementType::LineTo ||
        e[e.size() - 1].type != PathElementType::ClosePath)
        return false;
    // Either order of sides is accepted: (0,0),(10,0),(10,5),(0,5) passes the first test, and the
    // corners given back are (0,0) and (10,5).
    const Point p0 = e[0].points[0], p1 = e[1].points[0], p2 = e[2].points[0], p3 = e[3].points[0];
    if (!((p0.y == p1.y && p1.x == p2.x && p2.y == p3.y && p3.x == p0.x) ||
          (p0.x == p1.x && p1.y == p2.y && p2.x == p3.x && p3.y == p0.y)))
        return false;
    a = p0;
    c = p2;
    return true;
}

} // namespace

std::optional<HairlineWriter> HairlineWriter::forContext(GraphicsContext &context)
{
    // Any state this code cannot reproduce yields nothing, so the caller draws through the context
    // instead.
    if (context.surfaceKind() != SurfaceKind::Raster || context.transparencyLayerDepth() > 0 ||
        context.blendMode() != BlendMode::Normal || context.shadow() || context.hasError())
        return std::nullopt;
    cairo_t *cr = context.cairo();
    if (cairo_get_antialias(cr) != CAIRO_ANTIALIAS_DEFAULT)
        return std::nullopt;
    // The group target is the surface drawn on now, a pushed group included.
    cairo_surface_t *target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
        return std::nullopt;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Only x' = xx·x + x0, y' = yy·y + y0 with both scales non-zero can be kept in the writer's
    // four numbers.
    if (m.xy != 0 || m.yx != 0 || m.xx == 0 || m.yy == 0)
        return std::nullopt;
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);

    HairlineWriter writer;
    // The surface's device scale and offset are folded in: m.xx 1, m.x0 3 and scale 2 give m_xx 2
    // and m_x0 6.
    writer.m_xx = m.xx * scaleX;
    writer.m_yy = m.yy * scaleY;
    writer.m_x0 = m.x0 * scaleX + offsetX;
    writer.m_y0 = m.y0 * scaleY + offsetY;
    if (!(std::isfinite(writer.m_xx) && std::isfinite(writer.m_yy) && std::isfinite(writer.m_x0) &&
          std::isfinite(writer.m_y0)))
        return std::nullopt;
    // The floor keeps the division by the tolerance in the curve piece count away from zero.
    writer.m_tolerance = std::max(cairo_get_tolerance(cr), 0.01);
    writer.m_alpha = context.alpha();

    // The clip as cairo gives it back: rectangles in user space, which
    // must come back to whole device pixels.
    cairo_rectangle_list_t *list = cairo_copy_clip_rectangle_list(cr);
    // A failed list or more boxes than m_clip holds sets whole to false, which leads to nothing
    // being returned.
    const bool listed = list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles <= MaxClipBoxes;
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    bool whole = listed;
    for (int i = 0; whole && i < list->num_rectangles; ++i) {
        const cairo_rectangle_t &r = list->rectangles[i];
        const DevicePoint a{writer.m_xx * r.x + writer.m_x0, writer.m_yy * r.y + writer.m_y0};
        const DevicePoint b{writer.m_xx * (r.x + r.width) + writer.m_x0,
                            writer.m_yy * (r.y + r.height) + writer.m_y0};
        double x1 = std::min(a.x, b.x), x2 = std::max(a.x, b.x);
        double y1 = std::min(a.y, b.y), y2 = std::max(a.y, b.y);
        // Rounds to the nearest pixel edge and accepts only values within 1/512 of it: 10.001
        // gives 10, but 10.25 is refused.
        const auto pixelEdge = [](double v, double &to) {
            to = std::nearbyint(v);
            return std::abs(v - to) < 1.0 / 512 && std::abs(to) < Limit;
        };
        if (!(pixelEdge(x1, x1) && pixelEdge(x2, x2) && pixelEdge(y1, y1) && pixelEdge(y2, y2))) {
            whole = false;
            break;
        }
        // Boxes are cut to the image, and any box left empty is dropped, so m_clipCount may be
        // zero.
        PixelBox box{std::max(0, int(x1)), std::max(0, int(y1)), std::min(width, int(x2)),
                     std::min(height, int(y2))};
        if (box.x1 < box.x2 && box.y1 < box.y2)
            writer.m_clip[writer.m_clipCount++] = box;
    }
    // Every way out of the loop reaches this line, so the list is freed before either return.
    cairo_rectangle_list_destroy(list);
    if (!whole)
        return std::nullopt;

    // The flush lets cairo finish pending work on the pixels before they are written directly.
    // mark_dirty in stroke tells it they changed.
    cairo_surface_flush(target);
    writer.m_surface = target;
    writer.m_data = cairo_image_surface_get_data(target);
    writer.m_stride = cairo_image_surface_get_stride(target);
    if (!writer.m_data)
        return std::nullopt;
    return writer;
}

HairlineWriter::DevicePoint HairlineWriter::toDevice(const Point &p) const
{
    return {m_xx * p.x + m_x0, m_yy * p.y + m_y0};
}

bool HairlineWriter::stroke(const PathBase &path, const Color &color)
{
    if (!path.hasFinitePoints())
        return false;
    const Color rgb = color.toCalibratedRGB();
    const auto &c = rgb.components();
    // The colour's own alpha is multiplied by the context's alpha.
    const std::uint32_t pixel = cairoSolidPixel(c[0], c[1], c[2], double(rgb.alpha()) * m_alpha);
    const std::span<const PathBase::Element> elements = path.elements();
    // A fully transparent colour, an empty path or an empty clip counts as done with nothing
    // painted.
    if (pixel >> 24 == 0 || elements.empty() || m_clipCount == 0)
        return true;

    // The device box the path lies in (its control points hold its curves).
    double x1 = HUGE_VAL, y1 = HUGE_VAL, x2 = -HUGE_VAL, y2 = -HUGE_VAL;
    for (const PathBase::Element &e : elements) {
        for (int i = 0, n = PathBase::pointCount(e.type); i < n; ++i) {
            const DevicePoint p = toDevice(e.points[std::size_t(i)]);
            x1 = std::min(x1, p.x);
            x2 = std::max(x2, p.x);
            y1 = std::min(y1, p.y);
            y2 = std::max(y2, p.y);
        }
    }
    // A path with no points, only closes for instance, leaves the bounds inverted and paints
    // nothing.
    if (!(x1 <= x2 && y1 <= y2))
        return true;
    // Bounds past Limit return false, leaving the path to cairo.
    if (!(std::abs(x1) < Limit && std::abs(x2) < Limit && std::abs(y1) < Limit && std::abs(y2) < Limit))
        return false;
    // Nothing of it within half a pixel of the clip.
    bool near = false;
    // Each clip box is tested against the path's bounds grown by one pixel on every side.
    for (int k = 0; k < m_clipCount && !near; ++k) {
        const PixelBox &clip = m_clip[std::size_t(k)];
        near = x2 + 1 > clip.x1 && x1 - 1 < clip.x2 && y2 + 1 > clip.y1 && y1 - 1 < clip.y2;
    }
    if (!near)
        return true;

    // The touched box is reset per stroke, so each stroke marks only what it painted.
    m_touchedAny = false;
    Point a, c2;
    // If all points coincide, nothing is painted. Otherwise the bounds are painted as a rectangle,
    // which strokeRectangle grows by half a pixel.
    if (x2 - x1 <= 1 && y2 - y1 <= 1) {
        // Smaller than a pixel: the line covers the box around it, grown
        // by half the line.
        if (x2 == x1 && y2 == y1)
            return true;
        const DevicePoint from{x1, y1}, to{x2, y2};
        strokeRectangle(from, to, pixel);
    } else if (plainRectangle(elements, a, c2)) {
        strokeRectangle(toDevice(a), toDevice(c2), pixel);
    } else {
        DevicePoint current, start;
        bool open = false;
        // Each segment is painted once per clip box, and each call keeps to its own box.
        const auto line = [&](const DevicePoint &to) {
            for (int k = 0; k < m_clipCount; ++k)
                strokeSegment(current, to, pixel, m_clip[std::size_t(k)]);
            current = to;
        };
        for (const PathBase::Element &e : elements) {
            switch (e.type) {
            case PathElementType::MoveTo:
                current = start = toDevice(e.points[0]);
                open = true;
                break;
            case PathElementType::LineTo:
                // A line with no open subpath only starts one at its point.
                if (!open) {
                    current = start = toDevice(e.points[0]);
                    open = true;
                    break;
                }
                line(toDevice(e.points[0]));
                break;
            case PathElementType::CurveTo: {
                // A curve with no open subpath starts from its first control point.
                if (!open) {
                    current = start = toDevice(e.points[0]);
                    open = true;
                }
                const DevicePoint p0 = current, p1 = toDevice(e.points[0]), p2 = toDevice(e.points[1]),
                                  p3 = toDevice(e.points[2]);
                // A cubic is within d of its chord polygon of n pieces when
                // n² ≥ 3/4 · max |second difference| / d.
                const double ddx =
                    std::max(std::abs(p0.x - 2 * p1.x + p2.x), std::abs(p1.x - 2 * p2.x + p3.x));
                const double ddy =
                    std::max(std::abs(p0.y - 2 * p1.y + p2.y), std::abs(p1.y - 2 * p2.y + p3.y));
                // With ddx 8 and ddy 6 the hypotenuse is 10. At tolerance 0.1 that gives sqrt(75)
                // ≈ 8.66, so 9 pieces, clamped to 1..4096.
                const double pieces = std::ceil(std::sqrt(0.75 * std::hypot(ddx, ddy) / m_tolerance));
                const int n = int(std::clamp(pieces, 1.0, 4096.0));
                // The inner points at t = i/n come from the Bernstein form. The end point is drawn
                // exactly by line(p3).
                for (int i = 1; i < n; ++i) {
                    const double t = double(i) / n, u = 1 - t;
                    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
                    line({b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x,
                          b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y});
                }
                line(p3);
                break;
            }
            // A close draws back to the subpath's start and ends the subpath, so a later line
            // starts a new one.
            case PathElementType::ClosePath:
                if (open)
                    line(start);
                open = false;
                break;
            }
        }
    }
    // cairo is told once, for the union of every box painted.
    if (m_touchedAny)
        cairo_surface_mark_dirty_rectangle(static_cast<cairo_surface_t *>(m_surface), m_touched.x1,
                                           m_touched.y1, m_touched.x2 - m_touched.x1,
                                           m_touched.y2 - m_touched.y1);
    return true;
}

// With corners (10,10) and (20,15), middle is 2560..5120 × 2560..3840 in 1/256 pixels. outer is
// 2432..5248 × 2432..3968, and inner is 2688..4992 × 2688..3712.
bool HairlineWriter::strokeRectangle(const DevicePoint &a, const DevicePoint &c, std::uint32_t pixel)
{
    // As cairo keeps the corners, in 1/256 of a pixel; the line reaches
    // half a pixel each way.
    const std::int32_t ax = cairoFixedFrom(a.x), ay = cairoFixedFrom(a.y);
    const std::int32_t cx = cairoFixedFrom(c.x), cy = cairoFixedFrom(c.y);
    const FixedBox middle{std::min(ax, cx), std::min(ay, cy), std::max(ax, cx), std::max(ay, cy)};
    constexpr std::int32_t half = 128;
    const FixedBox outer{middle.x1 - half, middle.y1 - half, middle.x2 + half, middle.y2 + half};
    const FixedBox inner{middle.x1 + half, middle.y1 + half, middle.x2 - half, middle.y2 - half};
    // Under a pixel across in either direction, inner is empty and the whole outer box is filled.
    const bool hollow = inner.x1 < inner.x2 && inner.y1 < inner.y2;
    for (int k = 0; k < m_clipCount; ++k) {
        const PixelBox &clip = m_clip[std::size_t(k)];
        // The clip is in whole pixels, so its edges are multiplied by 256 to compare with the
        // fixed-point box.
        const FixedBox box{std::max(outer.x1, clip.x1 * 256), std::max(outer.y1, clip.y1 * 256),
                           std::min(outer.x2, clip.x2 * 256), std::min(outer.y2, clip.y2 * 256)};
        if (!(box.x1 < box.x2 && box.y1 < box.y2))
            continue;
        const FixedBox hole{std::max(inner.x1, box.x1), std::max(inner.y1, box.y1),
                            std::min(inner.x2, box.x2), std::min(inner.y2, box.y2)};
        const bool holed = hollow && hole.x1 < hole.x2 && hole.y1 < hole.y2;
        paintBoxOver(m_data, m_stride, box, holed ? &hole : nullptr, pixel);
        // The reported pixels are rounded outward: 2432 >> 8 is 9, and (5248 + 255) >> 8 is 21.
        touched(box.x1 >> 8, box.y1 >> 8, (box.x2 + 255) >> 8, (box.y2 + 255) >> 8);
    }
    return true;
}

void HairlineWriter::strokeSegment(DevicePoint a, DevicePoint b, std::uint32_t pixel, const PixelBox &clip)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0 && dy == 0)
        return;
    // Segments farther than one pixel from the clip box are skipped.
    if (std::max(a.x, b.x) + 1 <= clip.x1 || std::min(a.x, b.x) - 1 >= clip.x2 ||
        std::max(a.y, b.y) + 1 <= clip.y1 || std::min(a.y, b.y) - 1 >= clip.y2)
        return;
    // Along the longer axis pixel by pixel; across it, the line covers one
    // over the cosine of its slope around its centre.
    const bool alongX = std::abs(dx) >= std::abs(dy);
    const double length = std::hypot(dx, dy);
    // Major and minor coordinates, from the lesser major end.
    double m1 = alongX ? a.x : a.y, n1 = alongX ? a.y : a.x;
    double m2 = alongX ? b.x : b.y, n2 = alongX ? b.y : b.x;
    // Swapped so that m1 ≤ m2 and the walk runs upward.
    if (m2 < m1) {
        std::swap(m1, m2);
        std::swap(n1, n2);
    }
    const double slope = (n2 - n1) / (m2 - m1);
    // Half the line's extent across one major-axis pixel: 0.5 for a level line, and about 0.707 at
    // 45° (length 14.14 over 10, halved).
    const double half = length / (m2 - m1) / 2;
    const int minorLow = alongX ? clip.y1 : clip.x1, minorHigh = alongX ? clip.y2 : clip.x2;
    const int from = std::max(alongX ? clip.x1 : clip.y1, int(std::floor(m1)));
    const int to = std::min(alongX ? clip.x2 : clip.y2, int(std::ceil(m2)));
    if (from >= to)
        return;
    // The pixels the segment may touch, for cairo.
    const int across1 = std::max(minorLow, int(std::floor(std::min(n1, n2) - half)));
    const int across2 = std::min(minorHigh, int(std::ceil(std::max(n1, n2) + half)));
    if (across1 >= across2)
        return;
    if (alongX)
        touched(from, across1, to, across2);
    else
        touched(across1, from, across2, to);
    // A pixel at (p, q) along and across, as the image lays them out.
    const std::ptrdiff_t stepAlong = alongX ? 4 : m_stride, stepAcross = alongX ? m_stride : 4;
    unsigned char *const origin = m_data;
    for (int p = from; p < to; ++p) {
        // part is the share of this pixel column the segment spans; it is less than one only at
        // the ends.
        const double s1 = std::max(m1, double(p)), s2 = std::min(m2, double(p + 1));
        const double part = s2 - s1;
        if (part <= 0)
            continue;
        // The line's centre across, at the middle of that share.
        const double centre = n1 + ((s1 + s2) / 2 - m1) * slope;
        const double low = centre - half, high = centre + half;
        const int q1 = std::max(minorLow, int(std::floor(low)));
        const int q2 = std::min(minorHigh, int(std::ceil(high)));
        unsigned char *at = origin + p * stepAlong + q1 * stepAcross;
        for (int q = q1; q < q2; ++q, at += stepAcross) {
            // The overlap of [low, high] with [q, q+1], times part. A level line at 10.5 gives
            // pixel 10 full cover; at 10.0 it gives pixels 9 and 10 half each.
            const double cover = (std::min(high, double(q + 1)) - std::max(low, double(q))) * part;
            blend(*reinterpret_cast<std::uint32_t *>(at), cover, pixel);
        }
    }
}

void HairlineWriter::blend(std::uint32_t &destination, double coverage, std::uint32_t pixel)
{
    // Coverage 0.5 gives m = 128. At 255 the pixel is used unscaled.
    const auto m = static_cast<std::uint32_t>(std::clamp(coverage * 255 + 0.5, 0.0, 255.0));
    if (m == 0)
        return;
    const std::uint32_t s = m == 255 ? pixel : mulPixel(pixel, m);
    const std::uint32_t rest = 255 - (s >> 24);
    // Source over a premultiplied destination: the source plus the destination scaled by 255 minus
    // the source alpha. An opaque source replaces it.
    destination = s + (rest ? mulPixel(destination, rest) : 0);
}

void HairlineWriter::touched(int x1, int y1, int x2, int y2)
{
    // The first box of a stroke sets the union, and later boxes widen it.
    if (!m_touchedAny) {
        m_touched = {x1, y1, x2, y2};
        m_touchedAny = true;
        return;
    }
    m_touched = {std::min(m_touched.x1, x1), std::min(m_touched.y1, y1), std::max(m_touched.x2, x2),
                 std::max(m_touched.y2, y2)};
}

} // namespace scrivane
