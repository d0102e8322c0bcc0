/*
 * Checks the PNG that PreviewImageRequest makes from a cairo drawing: the request's function table
 * creates a context of a given size, the test paints into it, and flushing the context fills
 * pngData. Opaque drawings must come out without an alpha channel, translucent ones with straight
 * rather than premultiplied colour, and there is no PNG before any flush.
 */
#include "platform/PreviewImageRequest.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>

using namespace scrivane;

namespace {

// A 40 × 20 point preview drawn by `paint` at one pixel a point, as PNG.
template <class Paint>
QImage drawnPng(Paint paint)
{
    PreviewImageRequest request(PreviewImageRequest::Mode::Preview);
    cairo_t *cr = request.functions->createContext(&request, 40, 20, true);
    // EXPECT rather than ASSERT, because gtest's ASSERT works only in functions returning void;
    // the check below returns an empty image instead.
    EXPECT_NE(cr, nullptr);
    if (!cr)
        return {};
    paint(cr);
    // The PNG exists only after this flush, and the context is destroyed only after it.
    request.functions->flushContext(&request, cr);
    cairo_destroy(cr);
    QImage image;
    EXPECT_TRUE(image.loadFromData(request.pngData(), "PNG"));
    return image;
}

// Unpremultiplying a half-covered pixel may be two levels off either way.
void expectNear(QRgb actual, QRgb expected)
{
    EXPECT_LE(std::abs(qRed(actual) - qRed(expected)), 2) << std::hex << actual << " vs " << expected;
    EXPECT_LE(std::abs(qGreen(actual) - qGreen(expected)), 2) << std::hex << actual << " vs " << expected;
    EXPECT_LE(std::abs(qBlue(actual) - qBlue(expected)), 2) << std::hex << actual << " vs " << expected;
    EXPECT_EQ(qAlpha(actual), qAlpha(expected)) << std::hex << actual << " vs " << expected;
}

} // namespace

TEST(PreviewImageRequest, PngKeepsOpaqueImagesWithoutAlphaAndOthersUnpremultiplied)
{
    // Points are y up: the left half is x < 20.
    const QImage opaque = drawnPng([](cairo_t *cr) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
        cairo_rectangle(cr, 0, 0, 20, 20);
        cairo_fill(cr);
    });
    ASSERT_EQ(opaque.size(), QSize(40, 20));
    EXPECT_FALSE(opaque.hasAlphaChannel());
    // 0.2, 0.4 and 0.6 of 255 give 51, 102 and 153.
    expectNear(opaque.pixel(5, 5), qRgb(51, 102, 153));
    expectNear(opaque.pixel(35, 5), qRgb(255, 255, 255));

    const QImage translucent = drawnPng([](cairo_t *cr) {
        cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 0.5);
        cairo_rectangle(cr, 0, 0, 20, 20);
        cairo_fill(cr);
    });
    ASSERT_EQ(translucent.size(), QSize(40, 20));
    ASSERT_TRUE(translucent.hasAlphaChannel());
    const QImage straight = translucent.convertToFormat(QImage::Format_ARGB32);
    // Alpha 0.5 of 255 is 127.5, expected as 128; the colour is compared unpremultiplied after
    // converting to straight ARGB.
    expectNear(straight.pixel(5, 5), qRgba(51, 102, 153, 128));
    EXPECT_EQ(qAlpha(straight.pixel(35, 5)), 0);
}

TEST(PreviewImageRequest, NoPngBeforeTheDrawingIsFlushed)
{
    PreviewImageRequest request(PreviewImageRequest::Mode::Thumbnail, 64);
    EXPECT_TRUE(request.pngData().isEmpty());
}
