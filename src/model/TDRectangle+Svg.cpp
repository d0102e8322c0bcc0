/*
 * Writes a rectangle as an SVG "rect" when its transformation gives an axis-aligned box; otherwise
 * it falls back to the graphic's generic shape.
 */
#include "model/TDRectangle.h"

#include "model/TDGraphicSvgWriter.h"

#include <algorithm>

namespace scrivane {

XmlElement TDRectangle::svgShape()
{
    const auto box = TDGraphicSvgWriter::axisAlignedBox(transformation());
    if (!box)
        return TDGraphic::svgShape();
    XmlElement rect("rect");
    if (roundness() > 0) {
        // The radius is the roundness times the box's shorter side, as in the path itself.
        const float radius = roundness() * std::min(box->width(), box->height());
        rect.setNumber("rx", radius);
        rect.setNumber("ry", radius);
    }
    TDGraphicSvgWriter::setRect(rect, *box);
    return rect;
}

} // namespace scrivane
