#pragma once

#include "platform/GraphicsContext.h"

#include <cairo.h>

#include <array>
#include <vector>

namespace scrivane {

// The colours of a shading as the context draws them: its function sampled
// once (at its breakpoints, or at 256 even steps), with the cairo pattern
// of those samples, the half plane that cuts an axial shading extended at
// one end only, and the picture of it for targets that cannot draw it
// natively.  The shading must outlive the ramp.
class ShadingRamp {
public:
    struct Sample {
        double t;
        std::array<float, 4> rgba;
    };

    explicit ShadingRamp(const Shading &shading);

    const std::vector<Sample> &samples() const { return m_samples; }
    // Every sample's alpha is at least 0.99 (opaque for PDF and EPS).
    bool isOpaque() const;
    // The colour at t, linear between samples; at a hard edge, the colour
    // after it.
    std::array<float, 4> colorAt(double t) const;
    // A cairo pattern of the samples (the caller destroys it); an axial
    // pattern along `axis` (x0, y0, x1, y1) when given, instead of the
    // shading's own ends.
    cairo_pattern_t *nativePattern(bool roundOpaque, const std::array<double, 4> *axis = nullptr) const;
    // Clips `cr` to the side of the cut an axial shading extended at one
    // end only paints.
    void clipToAxialHalfPlane(cairo_t *cr, bool keepStartSide) const;
    // An image of the shading over `clip` (base space) at `pixelsPerUnit`
    // (less for a clip too large), `toUser` mapping base space to the
    // shading's; `baseRect` and `scale` receive where it lies.  Null when
    // there is nothing to draw or no image could be made.
    cairo_surface_t *rasterise(const cairo_matrix_t &toUser, const Rect &clip, double pixelsPerUnit,
                               Rect &baseRect, double &scale) const;

private:
    const Shading &m_shading;
    std::vector<Sample> m_samples;
};

} // namespace scrivane
