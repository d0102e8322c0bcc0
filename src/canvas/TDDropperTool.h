#pragma once

#include "canvas/TDTool.h"

namespace scrivane {

// Picks up the style of the graphic under the point for the selected
// graphics (or, with none selected, for the inspector's style): Shift the
// fill, Option the stroke, Ctrl the effects; none held, the whole style.
class TDDropperTool : public TDTool {
public:
    using TDTool::TDTool;

    Tool kind() const override { return Tool::Dropper; }
    void mouseDown(const TDEvent &event) override;
    QCursor cursor(unsigned modifiers) const override;
    QString statusHint(unsigned modifiers) const override;
};

} // namespace scrivane
