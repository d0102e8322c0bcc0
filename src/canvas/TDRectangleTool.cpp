/*
 * Makes the rectangle tool's new graphic and picks its status hint from the Shift and Alternate
 * modifier bits.
 */
#include "canvas/TDRectangleTool.h"

#include "model/TDRectangle.h"

namespace scrivane {

TDGraphicPtr TDRectangleTool::newGraphic() const
{
    return std::make_shared<TDRectangle>();
}

QString TDRectangleTool::statusHint(unsigned modifiers) const
{
    const bool S = modifiers & TDEvent::Shift;
    const bool A = modifiers & TDEvent::Alternate;
    // Both modifiers together are checked first; with no modifier the hint lists the two keys
    // instead.
    if (S && A)
        return hint("Drag to create a square from the center.");
    if (S)
        return hint("Drag to create a square.");
    if (A)
        return hint("Drag to create a rectangle from the center.");
    return hint("Drag to create a rectangle.  *S square  *A from center");
}

} // namespace scrivane
