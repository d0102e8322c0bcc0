#pragma once

#include "model/TDModelTypes.h"
#include "platform/AffineTransform.h"
#include "platform/Geometry.h"

#include <QList>

namespace scrivane {

class TDGraphicViewInterface;

// The points of a graphic that the edit tool picks and drags one by one: a
// path's nodes and control points, a shape's own handles.  The graphics
// that have such points implement it and answer it from
// TDGraphic::nodeEditing(); each default is what a graphic without them
// does (nothing found, nothing moved).
class TDNodeEditing {
public:
    virtual ~TDNodeEditing() = default;

    // The number of the node or handle under the point; TDNotFound.
    virtual int nodeUnderPoint(Point, TDGraphicViewInterface *) { return TDNotFound; }
    // The same, visiting the elements from the last when `reverse`.
    virtual int nodeUnderPoint(Point point, TDGraphicViewInterface *view, bool /*reverse*/)
    {
        return nodeUnderPoint(point, view);
    }
    // The point of a node or handle (document coordinates).
    virtual Point node(int) const { return Point(); }
    // Valid during a manipulation: the nodes move by the total drag
    // transformation.
    virtual void transformNodes(const QList<int> &, const AffineTransform &) {}
    // Valid during a manipulation: a control point or handle moves by the
    // total drag transformation, with the modifier keys held.
    virtual void transformControl(int, const AffineTransform &) {}
    virtual void transformControl(int, const AffineTransform &, unsigned /*modifierFlags*/) {}

protected:
    TDNodeEditing() = default;
    TDNodeEditing(const TDNodeEditing &) = default;
    TDNodeEditing &operator=(const TDNodeEditing &) = default;
};

} // namespace scrivane
