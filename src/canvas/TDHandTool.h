#pragma once

#include "canvas/TDTool.h"

namespace scrivane {

// Drags the document around in its scroll view.
class TDHandTool : public TDTool {
public:
    using TDTool::TDTool;

    Tool kind() const override { return Tool::Hand; }
    void mouseDown(const TDEvent &event) override;
    QCursor cursor(unsigned modifiers) const override;
    QString statusHint(unsigned modifiers) const override;
};

} // namespace scrivane
