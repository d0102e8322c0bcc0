#pragma once

#include "canvas/TDCreatingTool.h"

namespace scrivane {

// Makes a text box: a click adds text at the point, a drag sizes the box;
// its text is edited in place at once.
class TDTextTool : public TDCreatingTool {
public:
    using TDCreatingTool::TDCreatingTool;

    Tool kind() const override { return Tool::Text; }
    QString statusHint(unsigned modifiers) const override;

protected:
    TDGraphicPtr newGraphic() const override;
    QString graphicName() const override { return QStringLiteral("Text"); }
    CreationMode creationMode() const override { return CreationMode::TextBox; }
};

} // namespace scrivane
