#include "canvas/TDTextTool.h"

#include "model/TDRectangle.h"

namespace scrivane {

// A text box is a rectangle whose fill is its text.
TDGraphicPtr TDTextTool::newGraphic() const
{
    return std::make_shared<TDRectangle>();
}

QString TDTextTool::statusHint(unsigned modifiers) const
{
    return hint(modifiers & TDEvent::Alternate
                    ? "Drag to create a textbox from the center."
                    : "Click to add text. Drag to create a textbox.  *S square  *A from center");
}

} // namespace scrivane
