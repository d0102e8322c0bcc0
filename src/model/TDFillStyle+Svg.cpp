#include "model/TDFillStyle.h"

#include "model/TDBezierPath.h"
#include "model/TDGradient.h"
#include "model/TDGraphic.h"
#include "model/TDGraphicSvgWriter.h"
#include "model/TDSvgContext.h"
#include "platform/SvgTransform.h"
#include "platform/SvgValues.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace scrivane {

namespace {

// Moves the stops of a gradient definition from [0, 1] into [from, to] of
// its (longer) vector, with no colour before `from` (after `to`) where
// `clearBefore` (`clearAfter`): SVG pads a gradient with its end colours
// and has no gradient that stops, so one that does not go on is drawn as a
// longer one that turns clear where it ends.
void stopAt(XmlElement &definition, double from, double to, bool clearBefore, bool clearAfter)
{
    std::vector<XmlElement> &stops = definition.children();
    for (XmlElement &stop : stops) {
        double offset = 0;
        if (const auto text = stop.attribute("offset"))
            offset = std::strtod(std::string(*text).c_str(), nullptr);
        stop.setNumber("offset", float(from + offset * (to - from)));
    }
    const auto clear = [](double at) {
        XmlElement stop("stop");
        stop.setNumber("offset", float(at));
        stop.setAttribute("stop-color", "#000000");
        stop.setAttribute("stop-opacity", "0");
        return stop;
    };
    // A clear stop at the very end of the vector paints its pad clear.
    if (clearBefore) {
        if (from > 0)
            stops.insert(stops.begin(), clear(from));
        stops.insert(stops.begin(), clear(0));
    }
    if (clearAfter) {
        if (to < 1)
            stops.push_back(clear(to));
        stops.push_back(clear(1));
    }
}

} // namespace

void TDFillStyle::addToSVGElement(XmlElement &element, TDGraphic &graphic, TDSvgContext &context) const
{
    if (m_windingRule == 0)
        element.setAttribute("fill-rule", "nonzero");
    switch (m_style) {
    case None:
        element.setAttribute("fill", "none");
        break;
    case ColorFill:
        element.setAttribute("fill", SvgValues::svgColor(m_color));
        if (m_color.alpha() < 1)
            element.setNumber("fill-opacity", m_color.alpha());
        break;
    case GradientFill: {
        // What the canvas paints for a fill without a gradient: the colours
        // of a gradient without stops.
        XmlElement definition = m_gradient ? m_gradient->svg() : TDGradient().svg();
        // Where the gradient ends short of the shape, its vector is drawn
        // long enough to cover the shape's bounds (in fill space).
        std::vector<Point> corners;
        if (!m_extendStart || !m_extendEnd) {
            const auto path = graphic.cachedBezierPath();
            const auto toFill = graphic.fillTransformation().inverse();
            if (path && toFill) {
                const Rect b = path->bounds();
                for (const Point p : {b.origin, Point(b.maxX(), b.minY()), Point(b.maxX(), b.maxY()),
                                      Point(b.minX(), b.maxY())})
                    corners.push_back(toFill->transformPoint(p));
            }
        }
        if (m_gradientStyle == Axial) {
            const double dx = double(m_endPoint.x) - m_startPoint.x,
                         dy = double(m_endPoint.y) - m_startPoint.y;
            const double length2 = dx * dx + dy * dy;
            double before = 0, after = 0;
            for (const Point q : corners) {
                if (!(length2 > 0))
                    break;
                const double t = ((q.x - m_startPoint.x) * dx + (q.y - m_startPoint.y) * dy) / length2;
                before = std::max(before, m_extendStart ? 0.0 : -t);
                after = std::max(after, m_extendEnd ? 0.0 : t - 1);
            }
            definition.setNumber("x1", float(m_startPoint.x - before * dx));
            definition.setNumber("y1", float(m_startPoint.y - before * dy));
            definition.setNumber("x2", float(m_endPoint.x + after * dx));
            definition.setNumber("y2", float(m_endPoint.y + after * dy));
            const double span = 1 + before + after;
            if (before > 0 || after > 0)
                stopAt(definition, before / span, (1 + before) / span, !m_extendStart, !m_extendEnd);
        } else {
            definition.setName("radialGradient");
            const Point focus = gradientFocus();
            const double radius =
                std::hypot(double(m_endPoint.x) - m_startPoint.x, double(m_endPoint.y) - m_startPoint.y);
            // The circles between focus and outer circle grow on beyond it:
            // the one at `reach` covers every corner.
            const double centres =
                std::hypot(double(m_startPoint.x) - focus.x, double(m_startPoint.y) - focus.y);
            const double growth = radius - m_focusRadius - centres;
            double reach = 1;
            if (!m_extendEnd && growth > 0)
                for (const Point q : corners)
                    reach = std::max(
                        reach,
                        (std::hypot(double(q.x) - focus.x, double(q.y) - focus.y) - m_focusRadius) / growth +
                            1e-3);
            definition.setNumber("cx", float(focus.x + reach * (m_startPoint.x - focus.x)));
            definition.setNumber("cy", float(focus.y + reach * (m_startPoint.y - focus.y)));
            definition.setNumber("r", float(m_focusRadius + reach * (radius - m_focusRadius)));
            if (m_focus) {
                definition.setNumber("fx", focus.x);
                definition.setNumber("fy", focus.y);
            }
            if (m_focusRadius > 0)
                definition.setNumber("fr", m_focusRadius);
            if (reach > 1 || !m_extendStart)
                stopAt(definition, 0, 1 / reach, !m_extendStart, !m_extendEnd && reach > 1);
        }
        definition.setAttribute("gradientUnits", "userSpaceOnUse");
        definition.setAttribute("gradientTransform",
                                SvgTransform::svgDescription(graphic.fillTransformation()));
        element.setAttribute("fill", TDGraphicSvgWriter::url(context.addSVGdef(std::move(definition))));
        break;
    }
    default:
        // Images and text are placed by the graphic itself.
        break;
    }
}

} // namespace scrivane
