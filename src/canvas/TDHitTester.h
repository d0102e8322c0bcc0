#pragma once

#include "canvas/TDSelection.h"
#include "model/TDModelTypes.h"
#include "platform/Geometry.h"

namespace scrivane {

class TDGraphicView;
class TDSpatialIndex;

// The hit tests of a canvas: the editable graphics of its document under a
// point or a rectangle, found through the canvas's spatial index when it
// may be asked (TDHitList's plain searches over every editable graphic
// otherwise).  The canvas owns one and hands it out (TDGraphicView::hits).
class TDHitTester {
public:
    TDHitTester(TDGraphicView &view, TDSpatialIndex &index);
    TDHitTester(const TDHitTester &) = delete;
    TDHitTester &operator=(const TDHitTester &) = delete;

    // The topmost editable graphic hit at the point, or null; with
    // `beneath`, the one under the topmost selected graphic.
    TDGraphicPtr graphicUnderPoint(Point point, bool beneath = false) const;
    // Hit lists over the editable graphics: under a point (top first),
    // touched by a rectangle or lying wholly inside it (bottom first, with
    // `first` leading when it is found).
    TDGraphicArray graphicsUnderPoint(Point point) const;
    TDGraphicArray graphicsIntersectingRect(const Rect &rect, const TDGraphic *first = nullptr) const;
    TDGraphicArray graphicsUnderRect(const Rect &rect, const TDGraphic *first = nullptr) const;
    // The nodes whose handles the rectangle touches, by graphic, for every
    // editable graphic the rectangle touches.
    TDSelection::NodeMap nodesIntersectingRect(const Rect &rect) const;

    // The index when hit tests may ask it: there is one, the document is
    // the canvas's, and the outline view (whose clip outlines are hit
    // beyond their areas) is off.
    TDSpatialIndex *index() const;
    // The editable graphics (TDDocument::editableGraphics, bottom first)
    // whose areas meet `rect`: those the index finds there, or all of them
    // when it cannot tell.
    TDGraphicArray editableGraphicsNear(const Rect &rect) const;

private:
    // The editable graphics near `rect` that `keep` keeps, appended to
    // `result` bottom first; false, with nothing appended, when the index
    // is not to be asked.
    template <class Keep> bool editableNear(const Rect &rect, TDGraphicArray &result, Keep keep) const;

    TDGraphicView &m_view;
    TDSpatialIndex &m_index;
};

} // namespace scrivane
