/*
 * Gives the oval tool a fresh oval for each drag, and a status hint that names the shape and
 * origin for the modifiers held, listing the keys only when neither is held.
 */
#include "canvas/TDOvalTool.h"

#include "model/TDOval.h"

namespace scrivane {

TDGraphicPtr TDOvalTool::newGraphic() const
{
    return std::make_shared<TDOval>();
}

QString TDOvalTool::statusHint(unsigned modifiers) const
{
    const bool S = modifiers & TDEvent::Shift;
    const bool A = modifiers & TDEvent::Alternate;
    if (S && A)
        return hint("Drag to create a circle from the center.");
    if (S)
        return hint("Drag to create a circle.");
    if (A)
        return hint("Drag to create an oval from the center.");
    return hint("Drag to create an oval.  *S circle  *A from center");
}

} // namespace scrivane
