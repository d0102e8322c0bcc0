/*
 * Draws graphics into bitmaps, and into PDF and EPS through a rendering view. The four-argument
 * imageForGraphics does the drawing: it sizes an image from the scale and bounds and fills it
 * white or clear. It maps the bounds onto the pixels, then draws each graphic with its document
 * wrapped in a ScaledTarget, so the zoom they see is the render scale. The shorter overloads fill
 * in the union of drawing bounds, scale 1 and a clear background. The TIFF, PNG, JPEG and BMP
 * forms encode that image through TDImageExport.
 */
#include "document/TDGraphicsRendering.h"

#include "document/TDDocument.h"
#include "document/TDImageExport.h"
#include "document/TDRenderingView.h"
#include "model/TDDocumentInterface.h"
#include "model/TDGraphic.h"
#include "platform/GraphicsContext.h"

#include <QBuffer>
#include <QImageWriter>

#include <cmath>
#include <limits>

namespace scrivane {

namespace {
// Images larger than this many pixels on a side are not rendered (the
// allocation alone would fail).
constexpr double LargestImageSide = 32767;

// The graphic's document as a drawing target at the scale of the image
// being rendered, so that shadows, hairlines and effects are drawn for the
// pixels they land on.
class ScaledTarget : public TDDrawProtocol {
public:
    // Holds the document by reference, so it must not outlive it; each one below lives only for a
    // single graphic's draw.
    ScaledTarget(TDDrawProtocol &target, float scale) : m_target(target), m_scale(scale) {}

    Tool drawMode() const override { return m_target.drawMode(); }
    bool graphicIsEditing(const TDGraphic *graphic) const override
    {
        return m_target.graphicIsEditing(graphic);
    }
    bool graphicIsSelected(const TDGraphic *graphic) const override
    {
        return m_target.graphicIsSelected(graphic);
    }
    // The one answer that differs from the wrapped target's; every other query is passed straight
    // through.
    float zoom() const override { return m_scale; }
    bool outlineView() const override { return m_target.outlineView(); }
    bool cmykPreview() const override { return m_target.cmykPreview(); }
    bool renderingToPDF() const override { return m_target.renderingToPDF(); }
    TDDocumentInterface *document() const override { return m_target.document(); }

private:
    TDDrawProtocol &m_target;
    float m_scale;
};

// The last graphic's document is taken for the whole array; null for no graphics or when that
// document is not a TDDocument.
TDDocument *documentOf(const TDGraphicArray &graphics)
{
    if (graphics.empty())
        return nullptr;
    return dynamic_cast<TDDocument *>(graphics.back()->document());
}
} // namespace

// Starts from the first graphic's bounds and unites the rest, so a default Rect comes back only
// for an empty array.
Rect TDGraphicsRendering::drawingBoundsForGraphics(const TDGraphicArray &graphics)
{
    if (graphics.empty())
        return Rect();
    Rect bounds = graphics.front()->drawingBounds();
    for (size_t i = 1; i < graphics.size(); ++i)
        bounds = bounds.united(graphics[i]->drawingBounds());
    return bounds;
}

QImage TDGraphicsRendering::imageForGraphics(const TDGraphicArray &graphics, float scale, bool opaque,
                                             const Rect &bounds)
{
    // Written as !(scale > 0) so that a NaN scale, for which every comparison is false, is refused
    // too.
    if (bounds.isEmpty() || !std::isfinite(scale) || !(scale > 0))
        return QImage();
    // Truncated, not rounded: scale 2 and width 100.7 give 201.4, so 201 pixels. Scale 0.01 and
    // width 50 give 0.5, so 0, and no image.
    const double width = std::trunc(double(scale) * double(bounds.width()));
    const double height = std::trunc(double(scale) * double(bounds.height()));
    // The negated test also fails for a NaN product; the upper limit keeps the allocation within
    // what a QImage can hold.
    if (!(width >= 1 && height >= 1 && width <= LargestImageSide && height <= LargestImageSide))
        return QImage();
    // Truncation is toward zero: a minX of 10.6 becomes 10 and one of −3.4 becomes −3. The
    // leftover fraction shows up as a shift inside the image.
    const double originX = std::trunc(double(bounds.minX()));
    const double originY = std::trunc(double(bounds.minY()));
    if (!std::isfinite(originX) || !std::isfinite(originY))
        return QImage();

    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();
    // Transparent is white with zero alpha rather than black, in premultiplied pixels.
    image.fill(opaque ? QColor(255, 255, 255, 255) : QColor(255, 255, 255, 0));
    {
        // The inner block ends the context's life before the image is returned.
        auto context = GraphicsContext::forImage(image, true);
        // The scale, then the shift to the truncated origin: with scale 2 and origin 10, a point
        // at x = 15 should land on pixel 10.
        context->concatCTM(AffineTransform::makeScale(scale, scale));
        context->concatCTM(AffineTransform::makeTranslation(float(-originX), float(-originY)));
        for (const TDGraphicPtr &graphic : graphics) {
            // Saved and restored per graphic, so state one graphic sets does not carry into the
            // next.
            context->save();
            // A graphic with no document draws with no target at all.
            if (TDDocumentInterface *document = graphic->document()) {
                ScaledTarget target(*document, scale);
                graphic->drawInView(&target, *context);
            } else {
                graphic->drawInView(nullptr, *context);
            }
            context->restore();
        }
        // Flushed while the context is still alive, so that everything drawn has reached the image
        // before it is returned.
        context->flush();
    }
    return image;
}

QImage TDGraphicsRendering::imageForGraphics(const TDGraphicArray &graphics, float scale, bool opaque)
{
    return imageForGraphics(graphics, scale, opaque, drawingBoundsForGraphics(graphics));
}

QImage TDGraphicsRendering::imageForGraphics(const TDGraphicArray &graphics)
{
    return imageForGraphics(graphics, 1, false);
}

QByteArray TDGraphicsRendering::TIFFRepresentationForGraphics(const TDGraphicArray &graphics)
{
    return TDImageExport::TIFFData(imageForGraphics(graphics));
}

QByteArray TDGraphicsRendering::PNGRepresentationForGraphics(const TDGraphicArray &graphics)
{
    return TDImageExport::PNGData(imageForGraphics(graphics));
}

QByteArray TDGraphicsRendering::JPEGRepresentationForGraphics(const TDGraphicArray &graphics)
{
    return TDImageExport::JPEGData(imageForGraphics(graphics));
}

QByteArray TDGraphicsRendering::BMPRepresentationForGraphics(const TDGraphicArray &graphics)
{
    return TDImageExport::BMPData(imageForGraphics(graphics));
}

QByteArray TDGraphicsRendering::PDFRepresentationForGraphics(const TDGraphicArray &graphics, bool opaque,
                                                             const Rect &bounds)
{
    // The view gets the last graphic's document, which may be null.
    const auto view = TDRenderingView::renderViewWithBounds(bounds, graphics, documentOf(graphics));
    view->setTransparent(!opaque);
    return view->PDFRepresentation();
}

QByteArray TDGraphicsRendering::PDFRepresentationForGraphics(const TDGraphicArray &graphics)
{
    // The default PDF and EPS cover the union of drawing bounds over a transparent background.
    return PDFRepresentationForGraphics(graphics, false, drawingBoundsForGraphics(graphics));
}

QByteArray TDGraphicsRendering::EPSRepresentationForGraphics(const TDGraphicArray &graphics, bool opaque,
                                                             const Rect &bounds)
{
    const auto view = TDRenderingView::renderViewWithBounds(bounds, graphics, documentOf(graphics));
    view->setTransparent(!opaque);
    return view->EPSRepresentation();
}

QByteArray TDGraphicsRendering::EPSRepresentationForGraphics(const TDGraphicArray &graphics)
{
    return EPSRepresentationForGraphics(graphics, false, drawingBoundsForGraphics(graphics));
}

// Forwards the arguments unchanged to the four-argument imageForGraphics.
QImage renderGraphicsToImage(const TDGraphicArray &graphics, float scale, bool opaque, const Rect &bounds)
{
    return TDGraphicsRendering::imageForGraphics(graphics, scale, opaque, bounds);
}

} // namespace scrivane
