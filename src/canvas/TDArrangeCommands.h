#pragma once

#include "canvas/TDArrangeTypes.h"

namespace scrivane {

class TDCommandTarget;
class TDGraphic;

// The arrangement commands of a canvas: where the selected graphics stand,
// how they are stacked and grouped.  Each works on the target's selection
// as one undo step named after it, and does nothing (no step, no name)
// when the selection is too small.
class TDArrangeCommands {
public:
    explicit TDArrangeCommands(TDCommandTarget &target) : m_target(target) {}

    // Two or more graphics into a new group above the first selected one.
    void group();
    // Every selected group's children take its place; they join the selection.
    void ungroup();
    // The other selected graphics onto the first one's edge or centre
    // line.  In the edit tool, the selected nodes of every graphic onto one
    // line at their mean (HorizontalCentre: a horizontal line, any other
    // edge a vertical one).
    void align(AlignEdge edge);
    // Mirrors the selection about its centre: left to right about a
    // vertical line (Horizontal), or top to bottom.
    void flip(Axis axis);
    // Spaces the graphics evenly from left to right (Horizontal) or from
    // top to bottom; the outermost two stay.
    void distribute(Axis axis);
    // The selection moves so that the centre of its bounds is the centre
    // of the paper.
    void centerObjects();

    // The stacking order of the selection, keeping its relative order, each
    // one step when something moved.  To back and to front also gather
    // graphics of other layers into the layer of the topmost one, except
    // while a group is edited.
    void sendToBack();
    void sendBackward();
    void bringToFront();
    void bringForward();

    // The fill (or stroke) of every selected graphic follows its shape again.
    void resetFillTransform();
    void resetStrokeTransform();

    // Translates the graphic by (dx, dy) as one manipulation; nothing for
    // no move.
    static void translateGraphic(TDGraphic &graphic, float dx, float dy);

private:
    bool gathersAcrossContainers() const;

    TDCommandTarget &m_target;
};

} // namespace scrivane
