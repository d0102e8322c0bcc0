#include "model/TDGraphic.h"

#include "model/TDBezierPath.h"
#include "model/TDDrawProtocol.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDOval.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "platform/GraphicsContext.h"
#include "platform/HairlineWriter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <typeinfo>

namespace scrivane {

namespace {
float zoomOf(const TDDrawProtocol *view)
{
    return usableZoom(view ? view->zoom() : 1.0f);
}
} // namespace

void TDGraphic::initDrawing()
{
    // The effect buffer starts empty; effects keep nothing else per graphic
    // until they draw.
    m_effects.deleteFilterBuffer();
    m_effects.clearFilterExtent();
}

void TDGraphic::drawInView(TDDrawProtocol *view, GraphicsContext &context)
{
    if (!m_visible)
        return;
    // Outside the area being redrawn: nothing is allocated.
    if (!context.clipBoundingBox().intersects(drawingBounds()))
        return;
    const std::shared_ptr<TDBezierPath> path = cachedBezierPath();
    const bool outline = view && view->outlineView();
    if (!path)
        return;

    // A plain fill and line with nothing around them (the most common
    // graphic by far) change nothing in the context's state: the state is
    // not saved for them.
    if (!outline && !m_compositing.hasShadow() && !(m_compositing.alphaValue() < 1) &&
        m_compositing.blendMode() == 0 && context.blendMode() == BlendMode::Normal &&
        !m_effects.useFiltersDrawing() && drawsPlainPaint(outline)) {
        m_effects.deleteFilterBuffer();
        paintPlain(*path, outline, context);
        return;
    }

    context.save();
    if (!outline)
        context.setBlendModeNumber(m_compositing.blendMode());
    if (!outline && m_compositing.hasShadow())
        context.setShadow(context.shadowForGraphic(m_compositing.shadowAngle(), m_compositing.shadowOffset(),
                                                   m_compositing.shadowRadius(), m_compositing.shadowColor(),
                                                   zoomOf(view)));

    // With effects, the fill and stroke are painted through the effect
    // chain (or the chain runs on the image fill's own pixels); the vector
    // paint is drawn again over it when the chain asks for that.
    const bool filtering = !outline && m_effects.useFiltersDrawing();
    const bool optimised = filtering && m_effects.canOptimiseImageFilters();
    // The transparency layer (an off-screen composite) is only paid for when
    // a shadow, opacity, blend mode or image needs the paint as one piece;
    // the effect output alone is one piece already.
    const bool layered = !outline && (!filtering || m_effects.needsVectorComposite()) &&
                         (m_compositing.hasShadow() || m_compositing.alphaValue() < 1 ||
                          m_compositing.blendMode() != 0 || m_fillStyle->style() == TDFillImage);
    float alpha = m_compositing.alphaValue();
    if (optimised)
        alpha *= m_fillStyle->imageAlpha();
    if (alpha < 1)
        context.setAlpha(alpha);
    if (layered) {
        // Without effects (whose extent is only known once they have run)
        // everything painted here stays inside the layer bounds, so the
        // layer need not cover the whole area being redrawn.
        if (filtering)
            context.beginTransparencyLayer();
        else
            context.beginTransparencyLayer(layerBounds());
    }
    if (optimised) {
        m_effects.filterImageInView(view, context);
    } else {
        const auto paint = [this](TDDrawProtocol *target, GraphicsContext &into) {
            const bool outline = target && target->outlineView();
            const std::shared_ptr<TDBezierPath> path = cachedBezierPath();
            if (path && drawsPlainPaint(outline)) {
                paintPlain(*path, outline, into);
                return;
            }
            m_fillStyle->drawInGraphic(*this, target, into);
            m_strokeStyle->drawInGraphic(*this, target, into);
        };
        if (filtering) {
            m_effects.startFilters(view, paint);
            m_effects.endFiltersInView(view, context);
            if (m_effects.needsVectorComposite())
                paint(view, context);
        } else {
            m_effects.deleteFilterBuffer();
            paint(view, context);
        }
    }
    if (layered)
        context.endTransparencyLayer();
    context.restore();
}

bool TDGraphic::drawsPlainPaint(bool outline) const
{
    return m_fillStyle->drawsPlainColor(outline) && m_strokeStyle->drawsPlainLine();
}

void TDGraphic::paintPlain(TDBezierPath &path, bool outline, GraphicsContext &context)
{
    // What the two styles draw one after the other, the path handed over
    // once.
    path.setWindingRule(m_fillStyle->pathWindingRule());
    const auto [color, style] = m_strokeStyle->lineForPath(path, outline);
    context.fillAndStrokePath(path, m_fillStyle->color(), color, style);
}

std::optional<TDGraphic::PlainPaint> TDGraphic::preparePlainPaint(PreparedFillAndLine &paint,
                                                                  std::vector<cairo_path_data_t> &pathData)
{
    // Only the kinds that draw through drawInView above as it is; a kind
    // made later may paint more, and draws itself until it is named here.
    const std::type_info &kind = typeid(*this);
    if (kind != typeid(TDRectangle) && kind != typeid(TDOval))
        return std::nullopt;
    // Without layer, shadow, blend mode and effects; an opacity below one is
    // the only layer.  Styles shared with another graphic would change
    // without this one hearing of it.
    if (!m_visible || m_compositing.hasShadow() || m_compositing.blendMode() != 0 ||
        std::isnan(m_compositing.alphaValue()) || m_effects.useFiltersDrawing() ||
        m_overriddenDrawingBounds || m_manipulating || m_creating || m_fillStyle->graphic() != this ||
        m_strokeStyle->graphic() != this || !m_fillStyle->drawsPlainColor(false) ||
        !m_strokeStyle->drawsPlainLine())
        return std::nullopt;
    const std::shared_ptr<TDBezierPath> path = cachedBezierPath();
    if (!path)
        return std::nullopt;
    path->setWindingRule(m_fillStyle->pathWindingRule());
    const auto [color, style] = m_strokeStyle->lineForPath(*path, false);
    const std::optional<PreparedFillAndLine> prepared =
        GraphicsContext::prepareFillAndLine(*path, m_fillStyle->color(), color, style, pathData);
    if (!prepared)
        return std::nullopt;
    paint = *prepared;
    // What the drawing would drop on its way.
    m_effects.deleteFilterBuffer();
    PlainPaint around;
    around.drawingBounds = drawingBounds();
    around.alpha = m_compositing.alphaValue();
    if (m_compositing.alphaValue() < 1)
        around.layerBounds = layerBounds();
    return around;
}

Rect TDGraphic::layerBounds()
{
    // The drawing bounds hold the stroke at its width and the miter tips
    // the path's own join allows; the stroke is drawn with the style's caps
    // and joins, so leave room for any of them (a square cap reaches w/2·√2
    // past a slanted end, a miter up to w/2 times the limit).
    const Rect bounds = drawingBounds();
    const float width = m_strokeStyle->strokeWidth();
    if (!std::isfinite(width) || width <= 0)
        return bounds.insetBy(-1, -1);
    float reach = 1;
    const int join = m_strokeStyle->joinStyle();
    if (join != static_cast<int>(LineJoinStyle::Round) && join != static_cast<int>(LineJoinStyle::Bevel)) {
        const std::shared_ptr<TDBezierPath> path = cachedBezierPath();
        const float limit = path ? path->miterLimit() : 10.0f;
        reach = std::max(reach, std::isfinite(limit) && limit >= 1 ? limit / 2 : 5.0f);
    }
    const float margin = width * reach + 1;
    return bounds.insetBy(-margin, -margin);
}

void TDGraphic::drawSelectionInView(TDGraphicViewInterface *view, GraphicsContext &context)
{
    if (!context.clipBoundingBox().intersects(drawingBounds()))
        return;
    const std::shared_ptr<TDBezierPath> path = cachedBezierPath();
    if (!path)
        return;
    const bool first = view && view->graphicIsFirstSelected(this);
    const Color color = first ? Color::green() : Color::blue();
    // A window of selected graphics draws as many marks as graphics: into
    // the window's pixels directly where it can, through cairo elsewhere.
    if (std::optional<HairlineWriter> marks = HairlineWriter::forContext(context))
        if (marks->stroke(*path, color))
            return;
    context.save();
    context.setStrokeColor(color);
    LineStyle hairline;
    hairline.width = 0;
    context.setLineStyle(hairline);
    context.strokePath(*path, GraphicsContext::LineSource::Context);
    context.restore();
}

void TDGraphic::drawEditingInView(TDDrawProtocol *, GraphicsContext &) {}

} // namespace scrivane
