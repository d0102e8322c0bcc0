#pragma once

#include "canvas/TDTool.h"
#include "model/TDModelTypes.h"
#include "platform/Geometry.h"

namespace scrivane {

class TDGraphic;
class TDSelectTool;

// Edits the nodes of the selected graphics: a press on a node selects it
// (Shift toggles it) and drags the selected nodes ("Node alter"), a press
// on a control handle drags that handle ("Control alter"), a press
// elsewhere starts the node band, Ctrl+Option adds a node where the point
// lies on a path.  A double click selects graphics as the select tool does.
class TDEditTool : public TDTool {
public:
    TDEditTool(TDCanvas &canvas, TDSelectTool &selecting) : TDTool(canvas), m_selecting(selecting) {}

    Tool kind() const override { return Tool::Edit; }
    void mouseDown(const TDEvent &event) override;
    QCursor cursor(unsigned modifiers) const override;
    QString statusHint(unsigned modifiers) const override;

    // A node inserted where the point lies on the graphic's path (within 15
    // screen pixels); it becomes the node selection.
    void addNodeAt(Point point, TDGraphic *graphic);

private:
    void selectAndTrackNodes(const TDEvent &event);

    TDSelectTool &m_selecting;
};

} // namespace scrivane
