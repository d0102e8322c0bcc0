#pragma once

#include "model/TDGraphic.h"
#include "model/TDNodeEditing.h"

namespace scrivane {

// A shape in the unit square edited on the canvas by a few handles of its
// own, numbered -1, -2, … down to minus their count (the oval's angles and
// sizes, the rectangle's roundness and sizes).  A drag of a handle is a
// transformControl with the modifier keys held.
class TDHandledShape : public TDGraphic, public TDNodeEditing {
public:
    TDNodeEditing *nodeEditing() override { return this; }
    // Handle points in document coordinates; `original` reads the state at
    // the start of the manipulation.  The zero point for any other number.
    Point node(int n) const override { return node(n, false); }
    virtual Point node(int n, bool original) const = 0;
    // The first handle, from -1 down, that holds the point; else TDNotFound.
    using TDNodeEditing::nodeUnderPoint;
    int nodeUnderPoint(Point point, TDGraphicViewInterface *view) override;

    // A drag with no modifier keys held.
    void transformControl(int control, const AffineTransform &transform) override
    {
        transformControl(control, transform, 0);
    }
    using TDNodeEditing::transformControl;

    // What every graphic draws while edited, then drawHandlesInView.
    void drawEditingInView(TDDrawProtocol *view, GraphicsContext &context) override;
    // The shape's outline and guides, and its handles (the handles only
    // when drawn for a canvas, `view` not null).
    virtual void drawHandlesInView(TDGraphicViewInterface *view, GraphicsContext &context) = 0;

protected:
    explicit TDHandledShape(int handleCount) : m_handleCount(handleCount) {}

private:
    int m_handleCount;
};

} // namespace scrivane
