// Marks painted straight into an image's pixels must land where cairo's
// hairline of the same path lands: a rectangle along the axes to the byte,
// anything else within a pixel of it and with about as much ink.

#include "platform/HairlineWriter.h"
#include "platform/GraphicsContext.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

using namespace scrivane;

namespace {

constexpr int Width = 96, Height = 72;

// How much of a pixel the mark covers, from 0 to 1: the marks are green or
// blue over white, so red falls from 255 as they cover it.
double coverage(const QImage &image, int x, int y)
{
    return (255 - qRed(image.pixel(x, y))) / 255.0;
}

struct Scene {
    AffineTransform transform;
    std::optional<Rect> clip; // in user space
};

// The path stroked as a one-pixel hairline on white, by cairo or by the
// writer.  The writer must accept the context.
QImage render(const Scene &scene, const PathBase &path, bool direct)
{
    // The premultiplied ARGB image starts white, so every pixel that no mark touches has red 255
    // and coverage 0.
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    auto context = GraphicsContext::forImage(image, true);
    // The transform goes on before the clip, so the clip rectangle is read in the scene's user
    // space and is transformed with the path.
    context->concatCTM(scene.transform);
    if (scene.clip)
        context->addClipRect(*scene.clip);
    if (direct) {
        // An empty writer fails the expectation without stopping the test, so the untouched white
        // image is still returned and compared.
        std::optional<HairlineWriter> writer = HairlineWriter::forContext(*context);
        EXPECT_TRUE(writer.has_value());
        if (writer)
            EXPECT_TRUE(writer->stroke(path, Color::green()));
    } else {
        context->setStrokeColor(Color::green());
        LineStyle hairline;
        // A zero line width gives cairo's hairline, the reference that every direct mark is held
        // to.
        hairline.width = 0;
        context->setLineStyle(hairline);
        context->strokePath(path, GraphicsContext::LineSource::Context);
    }
    // The flush comes before the image is returned, so its pixels are complete before the callers
    // read them.
    context->flush();
    return image;
}

// The most coverage within `reach` pixels of (x, y).
double nearby(const QImage &image, int x, int y, int reach)
{
    // The window is clamped to the image, so a reach of 1 scans 3×3 pixels inside and only 2×2 at
    // a corner such as (0, 0).
    double most = 0;
    for (int v = std::max(0, y - reach); v <= std::min(Height - 1, y + reach); ++v)
        for (int u = std::max(0, x - reach); u <= std::min(Width - 1, x + reach); ++u)
            most = std::max(most, coverage(image, u, v));
    return most;
}

// Total coverage over the whole image; for example, forty fully covered pixels and two half
// covered ones sum to 41.
double ink(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            sum += coverage(image, x, y);
    return sum;
}

PathBase curve()
{
    PathBase path;
    path.moveTo(Point(8, 60));
    path.curveTo(Point(80, 58), Point(20, 3), Point(60, 6));
    path.lineTo(Point(44.5f, 33.25f));
    path.close();
    return path;
}

PathBase diagonal()
{
    PathBase path;
    path.moveTo(Point(4.2f, 3.7f));
    path.lineTo(Point(90.1f, 66.4f));
    return path;
}

// One case of the comparison: a scene, a path made fresh for each run, and whether the two images
// must match exactly.
struct Row {
    const char *name;
    Scene scene;
    std::function<PathBase()> path;
    bool exact; // painted to the byte as cairo paints it
};

// Rectangles along the axes are held to byte equality, including zoomed, thinner than a pixel and
// clipped ones. Ovals, curves and the diagonal are held only to nearness and ink.
const Row rows[] = {
    {"rectangle at fractions of pixels",
     {},
     [] { return PathBase::withRect(Rect(10.3f, 7.6f, 40.2f, 30.7f)); },
     true},
    {"rectangle on pixel centres", {}, [] { return PathBase::withRect(Rect(10.5f, 10.5f, 20, 20)); }, true},
    {"rectangle zoomed out and shifted",
     {AffineTransform(0.25f, 0, 0, 0.25f, 3.3f, 1.9f), std::nullopt},
     [] { return PathBase::withRect(Rect(40.1f, 30.2f, 200.5f, 170.3f)); },
     true},
    {"rectangle thinner than a pixel",
     {},
     [] { return PathBase::withRect(Rect(20.2f, 30.1f, 40, 0.6f)); },
     true},
    {"rectangle cut by the clip",
     {AffineTransform(), Rect(20, 15, 30, 30)},
     [] { return PathBase::withRect(Rect(10.3f, 7.6f, 40.2f, 30.7f)); },
     true},
    {"oval", {}, [] { return PathBase::withOvalInRect(Rect(12.3f, 8.7f, 60, 45)); }, false},
    {"oval zoomed in, y upwards",
     {AffineTransform(3, 0, 0, -3, 10, 70), std::nullopt},
     [] { return PathBase::withOvalInRect(Rect(1.1f, 2.2f, 20, 17)); },
     false},
    {"curve and slanted close", {}, curve, false},
    {"open diagonal line", {}, diagonal, false},
    {"curve cut by the clip", {AffineTransform(), Rect(25, 20, 40, 30)}, curve, false},
    {"oval smaller than a pixel",
     {},
     [] { return PathBase::withOvalInRect(Rect(30.2f, 40.6f, 0.7f, 0.5f)); },
     false},
};

class HairlineWriterRows : public testing::TestWithParam<Row> {};

TEST_P(HairlineWriterRows, LandsWhereCairosHairlineLands)
{
    const Row &row = GetParam();
    const PathBase path = row.path();
    const QImage cairo = render(row.scene, path, false);
    const QImage direct = render(row.scene, path, true);
    // The first differing pixel stops the test with its coordinates, and the looser checks below
    // are skipped.
    if (row.exact) {
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                ASSERT_EQ(direct.pixel(x, y), cairo.pixel(x, y)) << "at " << x << ", " << y;
        return;
    }
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            // Nothing where cairo paints nothing near, and something near
            // wherever cairo paints the line's middle.
            if (coverage(direct, x, y) > 0.1)
                ASSERT_GT(nearby(cairo, x, y, 1), 0) << "stray ink at " << x << ", " << y;
            if (coverage(cairo, x, y) >= 0.5)
                ASSERT_GT(nearby(direct, x, y, 1), 0.25) << "no ink near " << x << ", " << y;
        }
    }
    const double expected = ink(cairo);
    // The tolerance is a fifth of cairo's ink plus one pixel. For example, an expected 100 accepts
    // 79 to 121, and the extra pixel keeps near-empty images, such as the oval smaller than a
    // pixel, from failing on a tiny absolute difference.
    EXPECT_NEAR(ink(direct), expected, 0.2 * expected + 1);
}

INSTANTIATE_TEST_SUITE_P(Marks, HairlineWriterRows, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row> &info) {
                             std::string name;
                             for (const char *c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(HairlineWriter, PaintsOnlyInsideTheClip)
{
    // Across the top of the oval.
    const Scene scene{AffineTransform(), Rect(30, 3, 40, 30)};
    // The clip spans x 30 to 70 and y 3 to 33. The ink check guards against a writer that paints
    // nothing, and the loop demands pure white everywhere outside that span.
    const QImage image = render(scene, PathBase::withOvalInRect(Rect(5, 5, 85, 60)), true);
    EXPECT_GT(ink(image), 10);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (x < 30 || x >= 70 || y < 3 || y >= 33)
                ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << "at " << x << ", " << y;
}

TEST(HairlineWriter, LeavesToCairoWhatItCannotPaintAsCairoWould)
{
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Each of these states makes forContext return no writer.
    const struct {
        const char *name;
        std::function<void(GraphicsContext &)> set;
    } refused[] = {
        {"a turned space",
         [](GraphicsContext &c) { c.concatCTM(AffineTransform::makeRotationByDegrees(17)); }},
        {"a clip across pixels", [](GraphicsContext &c) { c.addClipRect(Rect(10.5f, 10, 20, 20)); }},
        {"a round clip",
         [](GraphicsContext &c) { c.addClip(PathBase::withOvalInRect(Rect(10, 10, 20, 20))); }},
        {"a blend mode", [](GraphicsContext &c) { c.setBlendMode(BlendMode::Multiply); }},
        {"a shadow",
         [](GraphicsContext &c) {
             c.setShadow(ContextShadow{Size(2, 2), 3});
         }},
        {"a transparency layer", [](GraphicsContext &c) { c.beginTransparencyLayer(); }},
    };
    for (const auto &row : refused) {
        // Every state gets a fresh context on the same image, so no earlier row's transform, clip
        // or layer carries over into the next.
        auto context = GraphicsContext::forImage(image, true);
        row.set(*context);
        EXPECT_FALSE(HairlineWriter::forContext(*context).has_value()) << row.name;
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A PDF context is also refused. finish() closes the page written to the buffer.
    auto pdf = GraphicsContext::forPdf(&buffer, Size(100, 100), true);
    ASSERT_TRUE(pdf);
    EXPECT_FALSE(HairlineWriter::forContext(*pdf).has_value()) << "a PDF page";
    pdf->finish();
}

TEST(HairlineWriter, RefusesAPathThatIsNotFinite)
{
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    auto context = GraphicsContext::forImage(image, true);
    std::optional<HairlineWriter> writer = HairlineWriter::forContext(*context);
    ASSERT_TRUE(writer);
    PathBase path;
    path.moveTo(Point(1, 1));
    // A NaN coordinate makes stroke return false. The writer is still given, because the context
    // itself is accepted.
    path.lineTo(Point(std::nanf(""), 4));
    EXPECT_FALSE(writer->stroke(path, Color::blue()));
}

} // namespace
