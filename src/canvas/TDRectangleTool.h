#pragma once

#include "canvas/TDCreatingTool.h"

namespace scrivane {

// Drags out a rectangle (Shift: a square, Option: from the centre).
class TDRectangleTool : public TDCreatingTool {
public:
    using TDCreatingTool::TDCreatingTool;

    Tool kind() const override { return Tool::Rectangle; }
    QString statusHint(unsigned modifiers) const override;

protected:
    TDGraphicPtr newGraphic() const override;
    QString graphicName() const override { return QStringLiteral("Rectangle"); }
};

} // namespace scrivane
