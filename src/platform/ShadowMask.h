#pragma once

#include <cairo.h>

namespace scrivane {

// A shadow is cast by a layer's alpha.  Painting the layer into the shadow's
// A8 buffer through cairo takes pixman's general path (no fast path goes
// from 32-bit colour to 8-bit alpha), which costs as much as the rest of a
// small shadow; where the layer's pixels line up one to one with the
// buffer's, the same bytes can be copied out of the layer instead.
//
// Writes into `into`'s target what
//     cairo_set_source(into, layer); cairo_paint(into);
// would, and returns true, when the target is an A8 image and the layer an
// ARGB32 image that `into`'s matrix puts on whole pixels at the same scale.
// Otherwise leaves the target as it is and returns false, for the caller to
// paint.  The copy stands for a paint over nothing: `into` must be without
// clip and its target wholly transparent (new).
bool copyLayerAlpha(cairo_t *into, cairo_pattern_t *layer);

// The blurred shadow is laid on the picture at the shadow's offset, which
// rarely falls on whole pixels: cairo then samples the A8 mask between
// pixels (bilinear), again on pixman's general path.  The samples can be
// taken here instead, exactly as pixman takes them (every pixel of the
// mask lies the same fraction of a pixel across, so two weights serve the
// whole mask), into a mask one pixel wider and taller that lies on whole
// pixels, which pixman then lays through its fast path.
//
// Masks `cr`'s source with `mask` at (x, y) as
//     cairo_mask_surface(cr, mask, x, y)
// would, and returns true, when `cr` has an identity matrix, the OVER
// operator and an image target without device scale; returns false, having
// drawn nothing, otherwise or where the mask lies on whole pixels already.
bool maskBetweenPixels(cairo_t *cr, cairo_surface_t *mask, double x, double y);

// A shadow that is not blurred (a small one, or one seen from far away) is
// the layer's alpha moved by the offset: the buffer only carries the alpha
// from the layer to the mask, and most of it, kept for a blur's reach, is
// empty.  The mask can be sampled straight from the layer instead, over
// the part of it that was painted on only.
//
// Masks `cr`'s source as
//     copyLayerAlpha(buffer, layer) into a new `width` × `height` A8 image
//     `buffer` under the matrix `toBuffer` (no clip), then
//     maskBetweenPixels(cr, buffer, x, y)
// would, and returns true, where both of those would answer true; returns
// false, having drawn nothing, otherwise.
bool maskLayerBetweenPixels(cairo_t *cr, cairo_pattern_t *layer, const cairo_matrix_t &toBuffer, int width,
                            int height, double x, double y);

} // namespace scrivane
