// A plain rectangle's fill and line painted straight into a raster's pixels
// must come out as cairo paints them, to the byte.  Each case is drawn
// twice on equal images of noise: once as it comes, once under a clip that
// covers the whole image but not in whole pixels, which leaves every paint
// to cairo.

#include "platform/GraphicsContext.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace scrivane;

namespace {

constexpr int Width = 64, Height = 48;

struct Case {
    bool flipped = true;
    float tx = 0, ty = 0, sx = 1, sy = 1;
    Rect rect;
    float lineWidth = 1;
    LineJoinStyle join = LineJoinStyle::Miter;
    float miterLimit = 10;
    Color fill, line;
    float alpha = 1;
    // 0: none; 1: bounded by the rectangle's own box, grown by the line;
    // 2: unbounded.
    int layer = 0;
    float layerAlpha = 1;
    bool multiply = false;
    bool prepared = false;
    // Another rectangle over the first, in the same layer: painted by
    // cairo (round corners) or not.
    int second = 0;

    std::string describe(int index) const
    {
        std::ostringstream s;
        s.precision(9);
        s << "case " << index << ": rect " << rect.minX() << ", " << rect.minY() << " size " << rect.width()
          << " x " << rect.height() << ", line " << lineWidth << " join " << int(join) << " limit "
          << miterLimit << ", translate " << tx << ", " << ty << " scale " << sx << ", " << sy
          << (flipped ? "" : " unflipped") << ", alpha " << alpha << ", fill alpha " << fill.alpha()
          << ", line alpha " << line.alpha() << ", layer " << layer << " at " << layerAlpha
          << (multiply ? ", multiply" : "") << (prepared ? ", prepared" : "")
          << (second ? (second == 1 ? ", a second with round corners" : ", a second") : "");
        return s.str();
    }
};

// A log-uniform draw: sizes and scales spread over their decades.
float logUniform(std::mt19937 &random, float low, float high)
{
    std::uniform_real_distribution<float> u(std::log(low), std::log(high));
    return std::exp(u(random));
}

Case randomCase(std::mt19937 &random)
{
    std::uniform_real_distribution<float> unit(0, 1);
    const auto chance = [&](float p) { return unit(random) < p; };
    Case c;
    c.flipped = !chance(0.2f);
    c.sx = logUniform(random, 0.01f, 8);
    c.sy = chance(0.5f) ? c.sx : logUniform(random, 0.01f, 8);
    if (chance(0.15f))
        c.sy = 1 / c.sx; // a matrix that keeps areas
    if (chance(0.2f))
        c.sy = -c.sy;
    c.tx = unit(random) * 50;
    c.ty = unit(random) * 40;
    if (chance(0.2f)) {
        // On pixel edges and halves, and on ties of the fixed point.
        c.tx = std::round(c.tx * 2) / 2 + (chance(0.5f) ? 1.0f / 512 : 0);
        c.ty = std::round(c.ty * 2) / 2;
    }
    // Sizes in device pixels, so that most cases land on the image.
    const float w = logUniform(random, 0.02f, 40),
                h = chance(0.1f) ? logUniform(random, 0.001f, 0.05f) : logUniform(random, 0.02f, 40);
    float x = (unit(random) - 0.5f) * 30, y = (unit(random) - 0.5f) * 30;
    if (chance(0.2f)) {
        x = std::round(x);
        y = std::round(y) + 0.5f;
    }
    c.rect = Rect(x / c.sx, y / std::abs(c.sy), w / c.sx, h / std::abs(c.sy));
    c.lineWidth = logUniform(random, 0.005f, 15) / c.sx;
    if (chance(0.05f))
        c.join = chance(0.5f) ? LineJoinStyle::Round : LineJoinStyle::Bevel;
    if (chance(0.05f))
        c.miterLimit = 1.2f;
    const auto colour = [&] {
        const float a = chance(0.5f) ? 1 : (chance(0.1f) ? 0 : unit(random));
        // One a declaration: a call's arguments are drawn in the order
        // each compiler chooses.
        const float r = unit(random), g = unit(random), b = unit(random);
        return Color::calibratedRGB(r, g, b, a);
    };
    c.fill = colour();
    c.line = colour();
    c.alpha = chance(0.2f) ? unit(random) : 1;
    c.layer = chance(0.25f) ? (chance(0.7f) ? 1 : 2) : 0;
    c.layerAlpha = chance(0.5f) ? 0.5f : 1;
    c.multiply = chance(0.05f);
    c.prepared = chance(0.3f);
    c.second = chance(0.2f) ? (chance(0.5f) ? 1 : 2) : 0;
    return c;
}

void draw(GraphicsContext &gc, const Case &c)
{
    gc.concatCTM(AffineTransform::makeTranslation(c.tx, c.ty));
    gc.concatCTM(AffineTransform::makeScale(c.sx, c.sy));
    if (c.layer) {
        gc.setAlpha(c.layerAlpha);
        const float grow = c.lineWidth;
        if (c.layer == 1)
            gc.beginTransparencyLayer(Rect(c.rect.minX() - grow, c.rect.minY() - grow,
                                           c.rect.width() + 2 * grow, c.rect.height() + 2 * grow));
        else
            gc.beginTransparencyLayer();
    }
    if (c.alpha < 1)
        gc.setAlpha(c.alpha);
    if (c.multiply)
        gc.setBlendMode(BlendMode::Multiply);
    LineStyle style;
    style.width = c.lineWidth;
    style.join = c.join;
    style.miterLimit = c.miterLimit;
    const PathBase path = PathBase::withRect(c.rect);
    if (c.prepared) {
        std::vector<cairo_path_data_t> data;
        const auto prepared = GraphicsContext::prepareFillAndLine(path, c.fill, c.line, style, data);
        ASSERT_TRUE(prepared);
        gc.fillAndStrokePrepared(data, *prepared);
    } else {
        gc.fillAndStrokePath(path, c.fill, c.line, style);
    }
    if (c.second) {
        style.join = c.second == 1 ? LineJoinStyle::Round : LineJoinStyle::Miter;
        const Rect other(c.rect.minX() + c.rect.width() / 3, c.rect.minY() + c.rect.height() / 4,
                         c.rect.width(), c.rect.height() / 2);
        gc.fillAndStrokePath(PathBase::withRect(other), c.line, c.fill, style);
    }
    if (c.layer)
        gc.endTransparencyLayer();
}

// Premultiplied noise, the same for every image of one case.
QImage noise(unsigned seed)
{
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 random(seed);
    for (int y = 0; y < Height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < Width; ++x) {
            const int a = random() % 4 == 0 ? int(random() % 256) : 255;
            const auto channel = [&] { return int(random() % 256) * a / 255; };
            const int r = channel(), g = channel(), b = channel();
            row[x] = qRgba(r, g, b, a);
        }
    }
    return image;
}

QImage paintCase(const Case &c, unsigned seed, bool leftToCairo)
{
    QImage image = noise(seed);
    auto context = GraphicsContext::forImage(image, c.flipped);
    if (!context)
        return {};
    if (leftToCairo)
        context->addClipRect(Rect(-1e4f + 0.5f, -1e4f + 0.5f, 2e4f, 2e4f));
    draw(*context, c);
    context.reset();
    return image;
}

} // namespace

TEST(PlainRectPaint, EveryPixelIsCairosOwn)
{
    std::mt19937 random(20261213);
    int painted = 0;
    for (int i = 0; i < 4000; ++i) {
        const Case c = randomCase(random);
        const unsigned seed = random();
        const QImage direct = paintCase(c, seed, false);
        const QImage cairo = paintCase(c, seed, true);
        ASSERT_FALSE(direct.isNull());
        ASSERT_EQ(direct, cairo) << c.describe(i);
        if (direct != noise(seed))
            ++painted;
    }
    // The table is worth something only if most cases paint.
    EXPECT_GT(painted, 3000);
}
