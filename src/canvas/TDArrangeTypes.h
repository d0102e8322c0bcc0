#pragma once

namespace scrivane {

// The line an alignment brings the graphics onto: an edge or a centre line
// of the reference graphic's bounds.
enum class AlignEdge {
    Left,
    Right,
    Top,
    Bottom,
    HorizontalCentre,
    VerticalCentre,
};

// The direction of a flip (Horizontal mirrors left to right) or of a
// distribution (Horizontal spaces the graphics from left to right).
enum class Axis {
    Horizontal,
    Vertical,
};

} // namespace scrivane
