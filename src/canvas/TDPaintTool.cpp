/*
 * Gives the paint tool a new Bezier graphic for each stroke, the paintbrush cursor whatever the
 * modifiers, and one fixed hint.
 */
#include "canvas/TDPaintTool.h"

#include "canvas/TDCursors.h"
#include "model/TDBezierGraphic.h"

namespace scrivane {

TDGraphicPtr TDPaintTool::newGraphic() const
{
    return std::make_shared<TDBezierGraphic>();
}

QCursor TDPaintTool::cursor(unsigned) const
{
    return TDCursors::shared().cursor(TDCursors::Kind::Paintbrush);
}

QString TDPaintTool::statusHint(unsigned) const
{
    return hint(
        "Drag to create a smooth Bezier path. Click on nodes to join to other paths.  *A no smoothing");
}

} // namespace scrivane
