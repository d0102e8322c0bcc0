#include "platform/PixelBoxes.h"

#include <algorithm>
#include <cmath>

namespace scrivane {

namespace {

// Two 8-bit channels (bits 0-7 and 16-23) times an 8-bit factor over 255,
// rounded with `half` as pixman (0x80) or cairo's own span code (0x7f)
// rounds.
template <std::uint32_t half> std::uint32_t mulPair(std::uint32_t pair, std::uint32_t factor)
{
    const std::uint32_t t = (pair & 0xff00ff) * factor + (half | half << 16);
    return ((t + ((t >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
}

std::uint32_t addPairSaturated(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t t = a + b;
    t |= 0x1000100 - ((t >> 8) & 0xff00ff);
    return t & 0xff00ff;
}

template <std::uint32_t half> std::uint32_t mulPixel(std::uint32_t pixel, std::uint32_t factor)
{
    return mulPair<half>(pixel, factor) | mulPair<half>(pixel >> 8, factor) << 8;
}

std::uint32_t addPixel(std::uint32_t a, std::uint32_t b)
{
    return addPairSaturated(a & 0xff00ff, b & 0xff00ff) |
           addPairSaturated((a >> 8) & 0xff00ff, (b >> 8) & 0xff00ff) << 8;
}

// The length of [a1, a2) inside pixel p, in 1/256 of a pixel.
std::int32_t overlap(std::int32_t a1, std::int32_t a2, std::int32_t p)
{
    return std::max(0, std::min(a2, (p + 1) * 256) - std::max(a1, p * 256));
}

} // namespace

std::int32_t cairoFixedFrom(double v)
{
    // cairo rounds to the nearest 1/256, halves to even.
    return static_cast<std::int32_t>(std::nearbyint(v * 256.0));
}

std::uint32_t cairoSolidPixel(double red, double green, double blue, double alpha)
{
    // cairo keeps each premultiplied component in 16 bits, and pixman
    // takes their high bytes.
    const auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
    const double a = clamp(alpha);
    const auto byte = [](double v) {
        return static_cast<std::uint32_t>(static_cast<std::uint16_t>(v * 65535.0 + 0.5) >> 8);
    };
    return byte(a) << 24 | byte(clamp(red) * a) << 16 | byte(clamp(green) * a) << 8 | byte(clamp(blue) * a);
}

void paintBoxOver(unsigned char *data, int stride, const FixedBox &box, const FixedBox *hole,
                  std::uint32_t pixel, bool clear)
{
    // A pixel's coverage is the area covered, in 1/65536 of the pixel, over
    // 256, and at most 255.  An opaque colour (or any over a clear image)
    // is blended with the rounding of cairo's own span code, a translucent
    // one goes over as pixman puts it.
    const bool opaque = pixel >> 24 == 0xff || clear;
    // Pixels [from, to) of a row, all of coverage m.
    const auto run = [opaque, pixel](std::uint32_t *row, std::int32_t from, std::int32_t to,
                                     std::uint32_t m) {
        if (m == 0 || from >= to)
            return;
        if (opaque && m == 255) {
            std::fill(row + from, row + to, pixel);
        } else if (opaque) {
            const std::uint32_t s = mulPixel<0x7f>(pixel, m);
            for (std::int32_t x = from; x < to; ++x)
                row[x] = addPixel(s, mulPixel<0x7f>(row[x], 255 - m));
        } else {
            const std::uint32_t s = m == 255 ? pixel : mulPixel<0x80>(pixel, m);
            const std::uint32_t rest = 255 - (s >> 24);
            for (std::int32_t x = from; x < to; ++x)
                row[x] = addPixel(s, mulPixel<0x80>(row[x], rest));
        }
    };
    const std::int32_t px1 = box.x1 >> 8, px2 = (box.x2 + 255) >> 8;
    const std::int32_t py1 = box.y1 >> 8, py2 = (box.y2 + 255) >> 8;
    // Columns the box covers whole, and those the hole does.
    const std::int32_t full1 = (box.x1 + 255) >> 8, full2 = box.x2 >> 8;
    const std::int32_t holeFull1 = hole ? (hole->x1 + 255) >> 8 : 0, holeFull2 = hole ? hole->x2 >> 8 : 0;
    for (std::int32_t py = py1; py < py2; ++py) {
        const std::int32_t cover = overlap(box.y1, box.y2, py);
        const std::int32_t holeCover = hole ? overlap(hole->y1, hole->y2, py) : 0;
        auto *row = reinterpret_cast<std::uint32_t *>(data + static_cast<std::ptrdiff_t>(py) * stride);
        const auto one = [&](std::int32_t px) {
            std::int32_t area = overlap(box.x1, box.x2, px) * cover;
            if (holeCover)
                area -= overlap(hole->x1, hole->x2, px) * holeCover;
            run(row, px, px + 1, static_cast<std::uint32_t>(std::min(255, area >> 8)));
        };
        // Where the row is all alike (the box's whole columns outside the
        // hole, or the hole's whole columns), whole runs; pixel by pixel
        // elsewhere.
        std::int32_t from = full1, to = full2;
        std::int32_t m = std::min(255, cover);
        if (holeCover) {
            from = holeFull1;
            to = holeFull2;
            m = std::min(255, cover - holeCover);
        }
        if (from >= to) {
            for (std::int32_t px = px1; px < px2; ++px)
                one(px);
            continue;
        }
        for (std::int32_t px = px1; px < from; ++px)
            one(px);
        run(row, from, to, static_cast<std::uint32_t>(m));
        for (std::int32_t px = to; px < px2; ++px)
            one(px);
    }
}

} // namespace scrivane
