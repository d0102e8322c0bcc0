#pragma once

#include "platform/Color.h"

namespace scrivane {

// A document's grid as the canvas draws it and snaps to it: its spacing
// in points, divided into sub-grids, its colour, whether it is drawn (in
// front of the drawing or behind it), snapped to, and kept on whole
// pixels.  The document owns it and answers it by grid(); changes go
// through TDPageSetup, which clamps what it takes and redraws the canvas.
class TDDocumentGrid {
public:
    bool drawsGrid() const { return m_drawsGrid; }
    bool snapToGrid() const { return m_snapToGrid; }
    bool drawsGridInFront() const { return m_drawsGridInFront; }
    bool gridPixelAligned() const { return m_gridPixelAligned; }
    // At least 1: the canvas divides by it.
    int numberOfSubGrids() const { return m_numberOfSubGrids; }
    // At least 1 point.
    float gridSpacing() const { return m_gridSpacing; }
    const Color &gridColor() const { return m_gridColor; }

private:
    friend class TDPageSetup;
    float m_gridSpacing = 28.35f;
    int m_numberOfSubGrids = 5;
    bool m_drawsGrid = false;
    bool m_snapToGrid = false;
    bool m_gridPixelAligned = false;
    bool m_drawsGridInFront = false;
    Color m_gridColor = Color::calibratedWhite(0, 0.3f);
};

} // namespace scrivane
