#pragma once

#include "canvas/TDTool.h"

namespace scrivane {

// Selects graphics and drags them: a press on a graphic selects it (Shift
// toggles it, Ctrl reaches the one beneath) and drags the selection, a
// press on a knob drags that knob of the whole selection (one undo step
// named "Transform"), a press on nothing (or with Option on an unselected
// graphic) starts the rubber band, Option on the selection drags a copy
// out.  A double click opens a group or a text box for editing, or takes
// the edit tool.
class TDSelectTool : public TDTool {
public:
    using TDTool::TDTool;

    Tool kind() const override { return Tool::Select; }
    void mouseDown(const TDEvent &event) override;
    QCursor cursor(unsigned modifiers) const override;
    QString statusHint(unsigned modifiers) const override;

    // The single press of the select tool; the edit tool's double click
    // selects with it too.
    void selectAndTrack(const TDEvent &event);

private:
    void trackKnob(Knob knob, const TDEvent &event);
};

} // namespace scrivane
