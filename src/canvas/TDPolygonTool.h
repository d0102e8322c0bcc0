#pragma once

#include "canvas/TDCreatingTool.h"

namespace scrivane {

// Places the nodes of a path one click at a time.
class TDPolygonTool : public TDCreatingTool {
public:
    using TDCreatingTool::TDCreatingTool;

    Tool kind() const override { return Tool::Polygon; }
    QString statusHint(unsigned modifiers) const override;

protected:
    TDGraphicPtr newGraphic() const override;
    QString graphicName() const override { return QStringLiteral("Polygon"); }
    CreationMode creationMode() const override { return CreationMode::Polygon; }
};

} // namespace scrivane
