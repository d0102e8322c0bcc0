/*
 * A whole oval placed on an axis-aligned box becomes an SVG ellipse centred there, radii half the
 * sides; other ovals take the graphic's general shape.
 */
#include "model/TDOval.h"

#include "model/TDGraphicSvgWriter.h"

namespace scrivane {

XmlElement TDOval::svgShape()
{
    const auto box = TDGraphicSvgWriter::axisAlignedBox(transformation());
    if (!box || angleA() != angleB())
        return TDGraphic::svgShape();
    XmlElement ellipse("ellipse");
    ellipse.setNumber("cx", box->midX());
    ellipse.setNumber("cy", box->midY());
    ellipse.setNumber("rx", box->width() / 2);
    ellipse.setNumber("ry", box->height() / 2);
    return ellipse;
}

} // namespace scrivane
