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

} // namespace scrivane
