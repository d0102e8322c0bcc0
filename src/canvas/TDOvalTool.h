#pragma once

#include "canvas/TDCreatingTool.h"

namespace scrivane {

// Drags out an oval (Shift: a circle, Option: from the centre).
class TDOvalTool : public TDCreatingTool {
public:
    using TDCreatingTool::TDCreatingTool;

    Tool kind() const override { return Tool::Oval; }
    QString statusHint(unsigned modifiers) const override;

protected:
    TDGraphicPtr newGraphic() const override;
    QString graphicName() const override { return QStringLiteral("Oval"); }
};

} // namespace scrivane
