/*
 * Renders a graphic as SVG: its cached path as a path element, or its whole element through
 * TDGraphicSvgWriter.
 */
#include "model/TDGraphic.h"

#include "model/TDBezierPath.h"
#include "model/TDGraphicSvgWriter.h"

namespace scrivane {

XmlElement TDGraphic::svgShape()
{
    return TDGraphicSvgWriter::pathElement(cachedBezierPath().get());
}

XmlElement TDGraphic::svg(TDSvgContext &context)
{
    return TDGraphicSvgWriter(*this).element(context);
}

} // namespace scrivane
