/*
 * A creating tool that starts polygon paths as empty TDBezierGraphic objects and supplies their
 * status-line hint.
 */
#include "canvas/TDPolygonTool.h"

#include "model/TDBezierGraphic.h"

namespace scrivane {

TDGraphicPtr TDPolygonTool::newGraphic() const
{
    return std::make_shared<TDBezierGraphic>();
}

QString TDPolygonTool::statusHint(unsigned) const
{
    return hint("Click to start a polygon. Click on nodes to join to other paths.");
}

} // namespace scrivane
