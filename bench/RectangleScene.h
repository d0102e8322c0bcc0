#pragma once

#include "platform/Geometry.h"

#include <memory>
#include <vector>

namespace scrivane {
class TDDocument;
}

namespace scrivane::bench {

// Rectangles of 5 to 80 points scattered over and around a page, the same
// ones for the same seed.
std::vector<Rect> scatteredRects(long count, unsigned seed);

// A document of two layers sharing the rectangles (filled, with a 2-point
// line) in turn, each layer taking its graphics in one go; undo is empty
// and grouped by event, as the application has it.
std::unique_ptr<TDDocument> twoLayerRectangleDocument(const std::vector<Rect> &rects);

} // namespace scrivane::bench
