#pragma once

#include "platform/AffineTransform.h"
#include "platform/Geometry.h"
#include "platform/XmlElement.h"

#include <optional>
#include <string>

namespace scrivane {

class PathBase;
class TDGraphic;
class TDSvgContext;

// The building blocks of a graphic's SVG elements, which TDGraphic::svg()
// and the subclasses' own svg() are made of: the effects as attributes and
// filters, the picture that stands for effects SVG cannot express, the text
// of the fill and along the path, and the small element and attribute
// forms they share.  Made for one graphic while it is written; it keeps
// nothing between writes.
class TDGraphicSvgWriter {
public:
    explicit TDGraphicSvgWriter(TDGraphic &graphic) : m_graphic(graphic) {}

    // What TDGraphic::svg() writes: the fill and stroke (one element when
    // one carries both, else a group), the text, and the effects.
    XmlElement element(TDSvgContext &context);

    // Adds display, opacity, blend mode and the shadow and blur filter.  A
    // hidden graphic is written with display="none".
    void addEffects(XmlElement &element, TDSvgContext &context);
    // A picture of the graphic when its effects are beyond what SVG filters
    // express (an empty group when none can be made); nothing when the
    // vector elements show it.
    std::optional<XmlElement> picture(TDSvgContext &context);
    // "clip" and the graphic's serial number: unique within the process.
    std::string clipId() const;
    // Text inside the shape and text along the path as the canvas places
    // them (TDGraphicSvgWriter+Text.cpp); nothing when no character shows.
    std::optional<XmlElement> textFill();
    std::optional<XmlElement> textOnPath();

    // A "path" element of `path` (an empty description for none).
    static XmlElement pathElement(const PathBase *path);
    // The box the unit square is mapped onto when `t` only scales (mirrored
    // or not) and moves; nothing otherwise.
    static std::optional<Rect> axisAlignedBox(const AffineTransform &t);
    // "x", "y", "width" and "height" of the rectangle.
    static void setRect(XmlElement &element, const Rect &rect);
    // "url(#id)".
    static std::string url(const std::string &id);

private:
    TDGraphic &m_graphic;
};

} // namespace scrivane
