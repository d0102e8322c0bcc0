#pragma once

#include "canvas/TDCreatingTool.h"

namespace scrivane {

// Paints a smooth path with the pointer; a stroke that starts on the end
// of a selected path extends it.
class TDPaintTool : public TDCreatingTool {
public:
    using TDCreatingTool::TDCreatingTool;

    Tool kind() const override { return Tool::Paint; }
    QString statusHint(unsigned modifiers) const override;
    QCursor cursor(unsigned modifiers) const override;

protected:
    TDGraphicPtr newGraphic() const override;
    QString graphicName() const override { return QStringLiteral("Paint"); }
    StyleTaking styleTaking() const override { return StyleTaking::Painted; }
};

} // namespace scrivane
