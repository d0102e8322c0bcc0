#include "platform/ShadowMask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace scrivane;

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Pattern = std::unique_ptr<cairo_pattern_t, decltype(&cairo_pattern_destroy)>;

// A layer as a context makes one: a group bounded by a clip of whole
// pixels, with antialiased and translucent paint on it (its alpha takes
// every value from 0 to 255 somewhere).
Pattern makeLayer(cairo_surface_t *parent)
{
    cairo_t *cr = cairo_create(parent);
    cairo_rectangle(cr, 20, 15, 60, 50);
    cairo_clip(cr);
    cairo_push_group(cr);
    cairo_set_source_rgba(cr, 0.2, 0.4, 0.9, 1);
    cairo_arc(cr, 48.3, 40.6, 26.7, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.8, 0.1, 0.1, 0.45);
    cairo_rectangle(cr, 10.5, 30.25, 80, 12.5);
    cairo_fill(cr);
    Pattern layer(cairo_pop_group(cr), &cairo_pattern_destroy);
    cairo_destroy(cr);
    return layer;
}

struct Placement {
    const char *name;
    double parentScale; // the device scale of the surface the layer was made on
    // The shadow buffer's matrix: translation, then scale.
    double translateX, translateY, scale;
    int width, height;
    bool copied;
};

// Rows named after where the buffer lies against the layer (60 × 50 at
// 20, 15 in the parent's pixels).
const Placement placements[] = {
    {"buffer around the layer", 1, 10, 5, 1, 100, 80, true},
    {"layer across the buffer's left and top edges", 1, -45, -40, 1, 60, 50, true},
    {"layer across the buffer's right and bottom edges", 1, 0, 0, 1, 50, 40, true},
    {"buffer inside the layer", 1, -30, -25, 1, 20, 10, true},
    {"buffer apart from the layer", 1, -200, -150, 1, 30, 30, true},
    {"layer on twice as many device pixels", 2, 3, -7, 2, 200, 160, true},
    {"half a pixel across", 1, 10.5, 5, 1, 100, 80, false},
    {"another scale", 1, 10, 5, 0.75, 100, 80, false},
};

std::vector<unsigned char> planeOf(cairo_surface_t *surface)
{
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = cairo_image_surface_get_width(surface);
    std::vector<unsigned char> plane;
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
        const unsigned char *row = cairo_image_surface_get_data(surface) + y * stride;
        plane.insert(plane.end(), row, row + width);
    }
    return plane;
}

TEST(ShadowMask, LayerAlphaIsWhatPaintingTheLayerWouldPaint)
{
    for (const Placement &row : placements) {
        SCOPED_TRACE(row.name);
        const int side = static_cast<int>(100 * row.parentScale);
        Surface parent(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side), &cairo_surface_destroy);
        cairo_surface_set_device_scale(parent.get(), row.parentScale, row.parentScale);
        const Pattern layer = makeLayer(parent.get());

        std::vector<unsigned char> planes[2];
        bool copied = false;
        for (int painted = 0; painted < 2; ++painted) {
            Surface buffer(cairo_image_surface_create(CAIRO_FORMAT_A8, row.width, row.height),
                           &cairo_surface_destroy);
            cairo_t *into = cairo_create(buffer.get());
            cairo_translate(into, row.translateX, row.translateY);
            cairo_scale(into, row.scale, row.scale);
            if (painted) {
                cairo_set_source(into, layer.get());
                cairo_paint(into);
            } else {
                copied = copyLayerAlpha(into, layer.get());
            }
            cairo_destroy(into);
            planes[painted] = planeOf(buffer.get());
        }
        EXPECT_EQ(copied, row.copied);
        if (copied) {
            EXPECT_EQ(planes[0], planes[1]);
        } else {
            EXPECT_EQ(planes[0], std::vector<unsigned char>(planes[0].size(), 0)) << "left as it was";
        }
    }
}

struct Offset {
    const char *name;
    double x, y;
    double deviceOffset; // of the target, in whole pixels
    bool sampled;        // false: left to cairo
};

// Rows named after where the mask falls between pixels; pixman's weights
// change every 1/128 of a pixel, so some rows sit right beside a step.
const Offset offsets[] = {
    {"a third across", 20.333, 12.667, 0, true},
    {"half a pixel across", 20.5, 12.5, 0, true},
    {"across in x only", 20.25, 12, 0, true},
    {"left of and above the target's edge", -7.71, -5.29, 0, true},
    {"partly beyond the right and bottom", 81.6, 52.45, 0, true},
    {"just before a weight step", 20 + 3.0 / 128 - 1e-7, 12 + 77.0 / 128 - 1e-7, 0, true},
    {"just past a weight step", 20 + 3.0 / 128 + 1e-7, 12 + 77.0 / 128 + 1e-7, 0, true},
    {"less than a weight step across in x", 20.004, 12.5, 0, true},
    {"within cairo's precision of whole pixels", 20.001, 12.0004, 0, false},
    {"target with a device offset", 20.38, 12.91, -13, true},
    {"on whole pixels", 20, 12, 0, false},
};

// A shadow's mask: every alpha value, in a blur-like ramp.
Surface makeMask()
{
    Surface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, 37, 29), &cairo_surface_destroy);
    cairo_surface_flush(mask.get());
    unsigned char *data = cairo_image_surface_get_data(mask.get());
    const int stride = cairo_image_surface_get_stride(mask.get());
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 37; ++x)
            data[y * stride + x] = static_cast<unsigned char>((x * 29 + y * 53 + x * y * 7) % 256);
    cairo_surface_mark_dirty(mask.get());
    return mask;
}

std::vector<unsigned char> bytesOf(cairo_surface_t *surface)
{
    cairo_surface_flush(surface);
    const unsigned char *data = cairo_image_surface_get_data(surface);
    return {data, data + cairo_image_surface_get_stride(surface) * cairo_image_surface_get_height(surface)};
}

TEST(ShadowMask, SampledBetweenPixelsAsCairoSamplesIt)
{
    const Surface mask = makeMask();
    for (const Offset &row : offsets) {
        SCOPED_TRACE(row.name);
        std::vector<unsigned char> pictures[2];
        bool sampled = false;
        for (int byCairo = 0; byCairo < 2; ++byCairo) {
            Surface target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 80), &cairo_surface_destroy);
            cairo_surface_set_device_offset(target.get(), row.deviceOffset, row.deviceOffset);
            cairo_t *cr = cairo_create(target.get());
            // Something under the shadow for it to darken.
            cairo_set_source_rgba(cr, 0.9, 0.7, 0.2, 0.8);
            cairo_paint(cr);
            cairo_set_source_rgba(cr, 0.1, 0.1, 0.3, 0.6);
            if (byCairo)
                cairo_mask_surface(cr, mask.get(), row.x, row.y);
            else
                sampled = maskBetweenPixels(cr, mask.get(), row.x, row.y);
            cairo_destroy(cr);
            pictures[byCairo] = bytesOf(target.get());
        }
        EXPECT_EQ(sampled, row.sampled);
        if (sampled) {
            EXPECT_EQ(pictures[0], pictures[1]);
        }
    }
}

// A layer painted on a few of its pixels only, as a small graphic's is,
// with room around them for its line's reach.
Pattern makeSmallLayer(cairo_surface_t *parent)
{
    cairo_t *cr = cairo_create(parent);
    cairo_rectangle(cr, 20, 15, 60, 50);
    cairo_clip(cr);
    cairo_push_group(cr);
    cairo_set_source_rgba(cr, 0.3, 0.6, 0.1, 0.7);
    cairo_arc(cr, 41.7, 37.2, 2.3, 0, 2 * M_PI);
    cairo_fill(cr);
    Pattern layer(cairo_pop_group(cr), &cairo_pattern_destroy);
    cairo_destroy(cr);
    return layer;
}

struct Cast {
    const char *name;
    bool small;
    // The buffer's matrix (translation, then scale) and size.
    double translateX, translateY, scale;
    int width, height;
    // Where the buffer is laid, and the target's device offset.
    double x, y;
    double deviceOffset;
    bool cast; // false: left to the buffer
};

// Rows named after where the buffer lies against the layer (60 × 50 at 20,
// 15) and where the mask falls between pixels.
const Cast casts[] = {
    {"buffer around the layer, a third across", false, 10, 5, 1, 100, 80, 20.333, 12.667, 0, true},
    {"layer across the buffer's left and top edges", false, -45, -40, 1, 60, 50, 3.4, 7.81, 0, true},
    {"layer across the buffer's right and bottom edges", false, 0, 0, 1, 50, 40, 20.5, 12.5, 0, true},
    {"buffer inside the layer", false, -30, -25, 1, 20, 10, 40.25, 30, 0, true},
    {"buffer apart from the layer", false, -200, -150, 1, 30, 30, 20.333, 12.667, 0, true},
    {"small paint in a wide buffer", true, 10, 5, 1, 100, 80, 20.38, 12.91, 0, true},
    {"small paint, the buffer cutting it", true, -23, -19, 1, 20, 40, 21.7, 19.2, 0, true},
    {"small paint beyond the target", true, 10, 5, 1, 100, 80, 48.6, -41.45, 0, true},
    {"target with a device offset", true, 10, 5, 1, 100, 80, 20.38, 12.91, -13, true},
    {"layer half a pixel across the buffer", false, 10.5, 5, 1, 100, 80, 20.333, 12.667, 0, false},
    {"buffer in another scale", false, 10, 5, 0.75, 100, 80, 20.333, 12.667, 0, false},
    {"mask on whole pixels", false, 10, 5, 1, 100, 80, 20, 12, 0, false},
};

// The shadow cast from the layer's pixels must be what cairo casts from
// the buffer the layer is painted into, wherever the layer's paint lies in
// the buffer and the buffer on the target.
TEST(ShadowMask, CastFromTheLayerAsFromItsBuffer)
{
    for (const Cast &row : casts) {
        SCOPED_TRACE(row.name);
        Surface parent(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100), &cairo_surface_destroy);
        const Pattern layer = row.small ? makeSmallLayer(parent.get()) : makeLayer(parent.get());
        std::vector<unsigned char> pictures[2];
        bool cast = false;
        for (int byCairo = 0; byCairo < 2; ++byCairo) {
            Surface target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 80), &cairo_surface_destroy);
            cairo_surface_set_device_offset(target.get(), row.deviceOffset, row.deviceOffset);
            cairo_t *cr = cairo_create(target.get());
            cairo_set_source_rgba(cr, 0.9, 0.7, 0.2, 0.8);
            cairo_paint(cr);
            cairo_set_source_rgba(cr, 0.1, 0.1, 0.3, 0.6);
            if (byCairo) {
                Surface buffer(cairo_image_surface_create(CAIRO_FORMAT_A8, row.width, row.height),
                               &cairo_surface_destroy);
                cairo_t *into = cairo_create(buffer.get());
                cairo_translate(into, row.translateX, row.translateY);
                cairo_scale(into, row.scale, row.scale);
                cairo_set_source(into, layer.get());
                cairo_paint(into);
                cairo_destroy(into);
                cairo_mask_surface(cr, buffer.get(), row.x, row.y);
            } else {
                cairo_matrix_t toBuffer;
                cairo_matrix_init_translate(&toBuffer, row.translateX, row.translateY);
                cairo_matrix_scale(&toBuffer, row.scale, row.scale);
                cast = maskLayerBetweenPixels(cr, layer.get(), toBuffer, row.width, row.height, row.x, row.y);
            }
            cairo_destroy(cr);
            pictures[byCairo] = bytesOf(target.get());
        }
        EXPECT_EQ(cast, row.cast);
        if (cast) {
            EXPECT_EQ(pictures[0], pictures[1]);
        }
    }
}

} // namespace
