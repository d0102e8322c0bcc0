#pragma once

// Lines one device pixel wide (the marks a canvas draws around selected
// graphics) painted straight into the pixels of the image a context draws
// on.  cairo takes each such line through its general stroker and
// compositor, some twenty microseconds for a mark of a few dozen pixels: a
// window full of selected graphics spent more on its marks than on the
// graphics under them.  Here the path is flattened in device space and each
// piece painted as an antialiased line one pixel across; a rectangle along
// the axes is painted as cairo strokes it (the box grown by half a pixel
// less the box shrunk by it), and a mark smaller than a pixel as the pixel
// box its line covers.  Elsewhere a pixel's coverage is taken from where
// the line's centre crosses its column (or row) rather than measured, and
// corners are not mitred: within a few levels of cairo's pixels, and the
// same to the eye at one pixel.

#include "platform/Color.h"
#include "platform/PathBase.h"

#include <array>
#include <cstdint>
#include <optional>

namespace scrivane {

class GraphicsContext;

class HairlineWriter {
public:
    // A writer for what `context` draws on now (its transformation and
    // clip as they are), or nothing where it cannot paint what the context
    // would: a target other than 32-bit premultiplied pixels, a
    // transformation that turns or skews, a clip other than a few
    // rectangles of whole pixels, another blend mode than normal, a
    // shadow, or an open transparency layer.
    static std::optional<HairlineWriter> forContext(GraphicsContext &context);

    // Strokes the path with a line one device pixel wide in `color` (times
    // the context's alpha).  False, with nothing painted, for a path whose
    // points are not all finite: the caller leaves it to the context, which
    // refuses it aloud.
    bool stroke(const PathBase &path, const Color &color);

private:
    // A rectangle of whole device pixels, [x1, x2) × [y1, y2).
    struct PixelBox {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    };
    struct DevicePoint {
        double x = 0, y = 0;
    };

    HairlineWriter() = default;

    DevicePoint toDevice(const Point &p) const;
    bool strokeRectangle(const DevicePoint &a, const DevicePoint &c, std::uint32_t pixel);
    void strokeSegment(DevicePoint a, DevicePoint b, std::uint32_t pixel, const PixelBox &clip);
    static void blend(std::uint32_t &destination, double coverage, std::uint32_t pixel);
    void touched(int x1, int y1, int x2, int y2);

    void *m_surface = nullptr; // the cairo image surface, kept by the context
    unsigned char *m_data = nullptr;
    int m_stride = 0;
    // User space to device pixels: x' = xx·x + x0, y' = yy·y + y0.
    double m_xx = 1, m_yy = 1, m_x0 = 0, m_y0 = 0;
    double m_tolerance = 0.1;
    float m_alpha = 1;
    // The clip's rectangles, inside the image; a region of more is left
    // to cairo.
    static constexpr int MaxClipBoxes = 8;
    std::array<PixelBox, MaxClipBoxes> m_clip{};
    int m_clipCount = 0;
    // The pixels painted so far, told to cairo after each stroke.
    PixelBox m_touched;
    bool m_touchedAny = false;
};

} // namespace scrivane
