#include "platform/ShadowMask.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace scrivane {

namespace {

// How far from a whole number a matrix entry may be and still sample the
// same pixels: cairo hands pixman the matrix in 16.16 fixed point, where
// anything this close rounds to the whole number itself.
constexpr double Tolerance = 1e-9;

bool near(double value, double whole)
{
    return std::abs(value - whole) < Tolerance;
}

// Where a layer's pixels land in an A8 buffer that a matrix puts them on
// one to one: buffer pixel (u, v) is layer pixel (u + dx, v + dy).
struct LayerShift {
    cairo_surface_t *source;
    long dx, dy;
};

// The layer as copyLayerAlpha reads it into a buffer of scale 1 without
// offset, under `toBuffer`; nothing where it would not copy.
std::optional<LayerShift> layerShift(const cairo_matrix_t &toBuffer, cairo_pattern_t *layer)
{
    cairo_surface_t *source = nullptr;
    if (cairo_pattern_get_surface(layer, &source) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(source) != CAIRO_FORMAT_ARGB32)
        return std::nullopt;
    // Filters that weigh more than the nearest pixel could blend
    // neighbours even at whole-pixel positions.
    const cairo_filter_t filter = cairo_pattern_get_filter(layer);
    if (filter != CAIRO_FILTER_FAST && filter != CAIRO_FILTER_GOOD && filter != CAIRO_FILTER_NEAREST &&
        filter != CAIRO_FILTER_BILINEAR)
        return std::nullopt;
    // Buffer pixels to layer pixels: back to the user space the source is
    // set in, through the pattern's matrix, then the layer's own device
    // scale and offset.
    cairo_matrix_t toLayer = toBuffer;
    if (cairo_matrix_invert(&toLayer) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    cairo_matrix_t pattern;
    cairo_pattern_get_matrix(layer, &pattern);
    cairo_matrix_multiply(&toLayer, &toLayer, &pattern);
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(source, &scaleX, &scaleY);
    cairo_surface_get_device_offset(source, &offsetX, &offsetY);
    const cairo_matrix_t device = {scaleX, 0, 0, scaleY, offsetX, offsetY};
    cairo_matrix_multiply(&toLayer, &toLayer, &device);
    const double shiftX = std::round(toLayer.x0), shiftY = std::round(toLayer.y0);
    if (!near(toLayer.xx, 1) || !near(toLayer.yy, 1) || !near(toLayer.xy, 0) || !near(toLayer.yx, 0) ||
        !near(toLayer.x0, shiftX) || !near(toLayer.y0, shiftY) || std::abs(shiftX) > 1 << 30 ||
        std::abs(shiftY) > 1 << 30)
        return std::nullopt;
    return LayerShift{source, static_cast<long>(shiftX), static_cast<long>(shiftY)};
}

// How maskBetweenPixels lays a mask at (x, y) on `cr`'s target: mask pixel
// (u, v) goes into placed pixel (u + 1, v + 1) and the one after across
// and down with the weights, and placed pixel (0, 0) lies on the user
// space's (origin, origin).  Nothing where it would answer false before
// looking at the mask.
struct Placement {
    unsigned weightX, weightY;
    double originX, originY;
};

std::optional<Placement> placementBetweenPixels(cairo_t *cr, double x, double y)
{
    cairo_surface_t *target = cairo_get_target(cr);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_get_operator(cr) != CAIRO_OPERATOR_OVER)
        return std::nullopt;
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (matrix.xx != 1 || matrix.yy != 1 || matrix.xy != 0 || matrix.yx != 0 || matrix.x0 != 0 ||
        matrix.y0 != 0 || scaleX != 1 || scaleY != 1 || offsetX != std::floor(offsetX) ||
        offsetY != std::floor(offsetY))
        return std::nullopt;
    // Where cairo puts the mask: its pattern's translation from device to
    // mask pixels, summed in the same order, in pixman's 16.16 fixed point.
    const double toMaskX = -offsetX - x, toMaskY = -offsetY - y;
    if (!(std::abs(toMaskX) < 1 << 14) || !(std::abs(toMaskY) < 1 << 14))
        return std::nullopt;
    // cairo takes a mask within its own precision (24.8 fixed point) of
    // whole pixels in both directions as lying on them, and copies it
    // through the fast path itself.
    const auto fixed = [](double v, double one) {
        return static_cast<std::int64_t>(std::nearbyint(v * one));
    };
    if (fixed(toMaskX, 256) % 256 == 0 && fixed(toMaskY, 256) % 256 == 0)
        return std::nullopt;
    const std::int64_t fixedX = fixed(toMaskX, 65536), fixedY = fixed(toMaskY, 65536);
    // Device pixel X samples mask columns X + first and the one after, from
    // its centre less half a pixel; the weight of the second is the top 7
    // bits of that position's fraction, widened to 8.
    const std::int64_t firstX = fixedX >> 16, firstY = fixedY >> 16;
    Placement placement;
    placement.weightX = static_cast<unsigned>((fixedX >> 9) & 0x7f) << 1;
    placement.weightY = static_cast<unsigned>((fixedY >> 9) & 0x7f) << 1;
    placement.originX = static_cast<double>(-firstX - 1) - offsetX;
    placement.originY = static_cast<double>(-firstY - 1) - offsetY;
    return placement;
}

// Masks `cr`'s source with the mask `padded` (`width` + 2 by `height` + 2
// bytes: the mask with a border of zeros around it) laid between pixels as
// `placement` says, its placed pixel (0, 0) moved by (`shiftX`, `shiftY`)
// whole pixels.  False, having drawn nothing, where the placed mask cannot
// be made.
bool maskPadded(cairo_t *cr, const std::vector<unsigned char> &padded, int width, int height,
                const Placement &placement, long shiftX, long shiftY)
{
    cairo_surface_t *placed = cairo_image_surface_create(CAIRO_FORMAT_A8, width + 1, height + 1);
    if (cairo_surface_status(placed) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(placed);
        return false;
    }
    cairo_surface_flush(placed);
    unsigned char *to = cairo_image_surface_get_data(placed);
    const int toStride = cairo_image_surface_get_stride(placed);
    if (!to) {
        cairo_surface_destroy(placed);
        return false;
    }
    const unsigned weightX = placement.weightX, weightY = placement.weightY;
    const unsigned topLeft = (256 - weightX) * (256 - weightY), topRight = weightX * (256 - weightY);
    const unsigned bottomLeft = (256 - weightX) * weightY, bottomRight = weightX * weightY;
    const int paddedStride = width + 2;
    for (int j = 0; j <= height; ++j) {
        const unsigned char *upper = padded.data() + j * paddedStride;
        const unsigned char *lower = upper + paddedStride;
        unsigned char *row = to + j * toStride;
        for (int i = 0; i <= width; ++i) {
            const unsigned sum = upper[i] * topLeft + upper[i + 1] * topRight + lower[i] * bottomLeft +
                                 lower[i + 1] * bottomRight;
            row[i] = static_cast<unsigned char>(sum >> 16);
        }
    }
    cairo_surface_mark_dirty(placed);
    cairo_mask_surface(cr, placed, placement.originX + static_cast<double>(shiftX),
                       placement.originY + static_cast<double>(shiftY));
    cairo_surface_destroy(placed);
    return true;
}

} // namespace

bool copyLayerAlpha(cairo_t *into, cairo_pattern_t *layer)
{
    cairo_surface_t *target = cairo_get_target(into);
    if (cairo_status(into) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_A8)
        return false;
    double targetScaleX = 1, targetScaleY = 1, targetOffsetX = 0, targetOffsetY = 0;
    cairo_surface_get_device_scale(target, &targetScaleX, &targetScaleY);
    cairo_surface_get_device_offset(target, &targetOffsetX, &targetOffsetY);
    if (targetScaleX != 1 || targetScaleY != 1 || targetOffsetX != 0 || targetOffsetY != 0)
        return false;
    cairo_matrix_t toBuffer;
    cairo_get_matrix(into, &toBuffer);
    const std::optional<LayerShift> shift = layerShift(toBuffer, layer);
    if (!shift)
        return false;
    cairo_surface_t *source = shift->source;
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);

    cairo_surface_flush(target);
    cairo_surface_flush(source);
    unsigned char *to = cairo_image_surface_get_data(target);
    const unsigned char *from = cairo_image_surface_get_data(source);
    if (!to || !from)
        return false;
    const int toStride = cairo_image_surface_get_stride(target);
    const int fromStride = cairo_image_surface_get_stride(source);
    const long layerWidth = cairo_image_surface_get_width(source);
    const long layerHeight = cairo_image_surface_get_height(source);
    const long dx = shift->dx, dy = shift->dy;
    // Target pixel x lands on layer pixel x + dx; only the rows and columns
    // that meet the layer change (the rest stays transparent, as outside a
    // pattern that does not extend).
    const long x1 = std::max(0L, -dx), x2 = std::min(static_cast<long>(width), layerWidth - dx);
    const long y1 = std::max(0L, -dy), y2 = std::min(static_cast<long>(height), layerHeight - dy);
    for (long y = y1; y < y2; ++y) {
        unsigned char *row = to + y * toStride;
        const unsigned char *pixels = from + (y + dy) * fromStride;
        for (long x = x1; x < x2; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, pixels + (x + dx) * 4, 4);
            row[x] = static_cast<unsigned char>(pixel >> 24);
        }
    }
    cairo_surface_mark_dirty(target);
    return true;
}

bool maskBetweenPixels(cairo_t *cr, cairo_surface_t *mask, double x, double y)
{
    if (cairo_surface_get_type(mask) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(mask) != CAIRO_FORMAT_A8)
        return false;
    const std::optional<Placement> placement = placementBetweenPixels(cr, x, y);
    if (!placement)
        return false;
    const int width = cairo_image_surface_get_width(mask);
    const int height = cairo_image_surface_get_height(mask);
    cairo_surface_flush(mask);
    const unsigned char *from = cairo_image_surface_get_data(mask);
    const int fromStride = cairo_image_surface_get_stride(mask);
    if (!from)
        return false;
    // Placed pixel (i, j) is device pixel (i, j) - first - 1, between mask
    // pixels (i - 1, j - 1) and (i, j); outside the mask is transparent,
    // so the mask is read with a border of zeros around it.
    const int paddedStride = width + 2;
    std::vector<unsigned char> padded(static_cast<std::size_t>(paddedStride) * (height + 2), 0);
    for (int j = 0; j < height; ++j)
        std::memcpy(padded.data() + (j + 1) * paddedStride + 1, from + j * fromStride, width);
    return maskPadded(cr, padded, width, height, *placement, 0, 0);
}

bool maskLayerBetweenPixels(cairo_t *cr, cairo_pattern_t *layer, const cairo_matrix_t &toBuffer, int width,
                            int height, double x, double y)
{
    if (width <= 0 || height <= 0)
        return false;
    const std::optional<LayerShift> shift = layerShift(toBuffer, layer);
    if (!shift)
        return false;
    const std::optional<Placement> placement = placementBetweenPixels(cr, x, y);
    if (!placement)
        return false;
    cairo_surface_t *source = shift->source;
    cairo_surface_flush(source);
    const unsigned char *from = cairo_image_surface_get_data(source);
    if (!from)
        return false;
    const int fromStride = cairo_image_surface_get_stride(source);
    const long dx = shift->dx, dy = shift->dy;
    // The buffer's pixels that the layer would be copied into (see
    // copyLayerAlpha), narrowed to those it painted on: the rest of the
    // buffer, and of the mask placed from it, is transparent, which masks
    // nothing.
    const long x1 = std::max(0L, -dx),
               x2 = std::min(static_cast<long>(width), cairo_image_surface_get_width(source) - dx);
    const long y1 = std::max(0L, -dy),
               y2 = std::min(static_cast<long>(height), cairo_image_surface_get_height(source) - dy);
    const auto alphaAt = [&](long u, long v) {
        std::uint32_t pixel;
        std::memcpy(&pixel, from + (v + dy) * fromStride + (u + dx) * 4, 4);
        return static_cast<unsigned char>(pixel >> 24);
    };
    long inkX1 = std::max(x1, x2), inkX2 = x1, inkY1 = std::max(y1, y2), inkY2 = y1;
    for (long v = y1; v < y2; ++v) {
        for (long u = x1; u < x2; ++u) {
            if (alphaAt(u, v) != 0) {
                inkX1 = std::min(inkX1, u);
                inkX2 = std::max(inkX2, u + 1);
                inkY1 = std::min(inkY1, v);
                inkY2 = v + 1;
            }
        }
    }
    if (inkX1 >= inkX2 || inkY1 >= inkY2)
        return true;
    // The buffer's pixel (u, v) with a border of zeros, as maskBetweenPixels
    // reads it, over the painted part alone.
    const int inkWidth = static_cast<int>(inkX2 - inkX1), inkHeight = static_cast<int>(inkY2 - inkY1);
    const int paddedStride = inkWidth + 2;
    std::vector<unsigned char> padded(static_cast<std::size_t>(paddedStride) * (inkHeight + 2), 0);
    for (int j = 0; j < inkHeight; ++j)
        for (int i = 0; i < inkWidth; ++i)
            padded[static_cast<std::size_t>(j + 1) * paddedStride + i + 1] = alphaAt(inkX1 + i, inkY1 + j);
    return maskPadded(cr, padded, inkWidth, inkHeight, *placement, inkX1, inkY1);
}

} // namespace scrivane
