/*
 * Exports a group as SVG. A picture from the writer takes precedence; otherwise the children
 * become a g element. A clipping group leaves its last child out of the content and turns that
 * child's outline into a clipPath, which the content references. An outer g then wraps both and
 * takes the group's effects, so the effects apply to the clipped result.
 */
#include "model/TDGroup.h"

#include "model/TDBezierPath.h"
#include "model/TDGraphicSvgWriter.h"

namespace scrivane {

XmlElement TDGroup::svg(TDSvgContext &context)
{
    TDGraphicSvgWriter writer(*this);
    if (auto picture = writer.picture(context))
        return *picture;

    XmlElement children("g");
    const TDGraphicArray &graphics = this->graphics();
    const size_t count = clips() ? graphics.size() - 1 : graphics.size();
    children.reserveChildren(count);
    for (size_t i = 0; i < count; ++i)
        children.appendChild(graphics[i]->svg(context));

    std::shared_ptr<TDBezierPath> clipPath;
    if (clips())
        clipPath = graphics.back()->clipPath();
    // A clipping group whose last child yields no path is exported unclipped, with the effects on
    // the content group itself.
    if (!clipPath) {
        writer.addEffects(children, context);
        return children;
    }
    // The clip graphic clips by its outline alone, as on the canvas: its
    // paint, effects and visibility play no part.
    XmlElement clipShape = TDGraphicSvgWriter::pathElement(clipPath.get());
    if (clipPath->windingRule() == WindingRule::NonZero)
        clipShape.setAttribute("clip-rule", "nonzero");
    XmlElement clip("clipPath");
    clip.setAttribute("id", writer.clipId());
    clip.appendChild(std::move(clipShape));
    children.setAttribute("clip-path", TDGraphicSvgWriter::url(writer.clipId()));
    XmlElement outer("g");
    outer.appendChild(std::move(clip));
    outer.appendChild(std::move(children));
    writer.addEffects(outer, context);
    return outer;
}

} // namespace scrivane
