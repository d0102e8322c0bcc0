#pragma once

#include "canvas/TDTool.h"

namespace scrivane {

// Zooms: a click zooms in on the point (Option: out), a drag zooms to the
// dragged area.
class TDZoomTool : public TDTool {
public:
    using TDTool::TDTool;

    Tool kind() const override { return Tool::Zoom; }
    void mouseDown(const TDEvent &event) override;
    QCursor cursor(unsigned modifiers) const override;
    QString statusHint(unsigned modifiers) const override;
};

} // namespace scrivane
