#pragma once

// A box, or a box with a box-shaped hole, composited over an image's pixels
// exactly as cairo's image backend composites it.  A small graphic's fill or
// line costs cairo several thousand instructions before its few pixels are
// touched; painting those pixels here costs a few dozen each.  Only what
// cairo does for boxes under its default antialiasing, with a solid colour
// and the OVER operator, on 32-bit premultiplied pixels, is done here.

#include <cstdint>

namespace scrivane {

// A box in cairo's 24.8 fixed-point device coordinates, x1 < x2, y1 < y2.
struct FixedBox {
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The device coordinate as cairo stores a path's point.
std::int32_t cairoFixedFrom(double v);

// The premultiplied pixel cairo composites for a colour given to
// cairo_set_source_rgba.
std::uint32_t cairoSolidPixel(double red, double green, double blue, double alpha);

// Composites `pixel` over the pixels that `box` less `hole` (which lies
// inside it, or is null) covers, by the coverage cairo gives each pixel.
// Every pixel the box touches must lie inside the image.  `clear` tells
// that cairo takes the image as still clear, and so copies the colour in
// (which rounds as over an opaque colour does).
void paintBoxOver(unsigned char *data, int stride, const FixedBox &box, const FixedBox *hole,
                  std::uint32_t pixel, bool clear = false);

} // namespace scrivane
