/*
 * Draws a graphic view's content in two extra modes. With CMYK preview, the graphics are drawn on
 * white into an off-screen cairo group. That group's pixels are soft-proofed in place through the
 * profile from a process-wide source, then painted over the window. In isolation, every graphic
 * outside the current layer is drawn into a cached image shown at 30 percent opacity. Observers
 * registered on the first draw mark that image stale on graphic changes outside the layer, and on
 * undo and redo.
 */
#include "canvas/TDProofRenderer.h"

#include "canvas/TDGraphicView.h"
#include "document/TDDocument.h"
#include "model/TDGraphic.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "platform/GraphicsContext.h"
#include "platform/NotificationCenter.h"
#include "platform/UndoManager.h"

#include <QPainter>

#include <cairo.h>

#include <cmath>

namespace scrivane {

namespace {

const QString ColorProofDidChange = QStringLiteral("color proof did change");

TDProofRenderer::ProfileSource &profileSource()
{
    // One source is shared by every renderer; setProfileSource replaces it for all of them.
    static TDProofRenderer::ProfileSource source;
    return source;
}

// Whether the graphic lies in the group (or is it).
bool isInside(const TDGraphic *graphic, const TDGraphic *group)
{
    // Walks up through each graphic's layer until layer() gives null. The shared parent pointer
    // keeps each layer alive while its raw pointer is used.
    for (std::shared_ptr<TDGroup> parent; graphic; graphic = parent.get()) {
        if (graphic == group)
            return true;
        parent = graphic->layer();
    }
    return false;
}

} // namespace

TDProofRenderer::TDProofRenderer(TDGraphicView &view, const bool &backdropShown)
    : m_view(view), m_backdropShown(backdropShown)
{
}

TDProofRenderer::~TDProofRenderer()
{
    // Only a renderer that registered its observers removes them.
    if (m_observing)
        NotificationCenter::defaultCenter().removeObserver(this);
}

void TDProofRenderer::setProfileSource(ProfileSource source)
{
    profileSource() = std::move(source);
}

ProfilePtr TDProofRenderer::profile()
{
    // With no source set there is no profile, and the CMYK branch of drawGraphics draws nothing.
    return profileSource() ? profileSource()() : nullptr;
}

void TDProofRenderer::observe()
{
    m_observing = true;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // A proof change makes the view update its proof.
    center.addObserver(this, ColorProofDidChange, nullptr, [this](const Notification &) { m_view.updateProof(); });
    const auto stale = [this](const Notification &note) {
        // Staleness is only tracked while the view is isolating and the backdrop is shown.
        if (!m_view.isolationState() || !m_backdropShown)
            return;
        const TDDocument *document = m_view.tdDocument();
        const TDGroup *group = document ? document->currentLayer() : nullptr;
        // A change to a graphic inside the current layer does not appear in the backdrop, so the
        // buffer stays valid. Undo, redo and other graphic changes invalidate it.
        if (note.name == TDGraphic::didChangeNotification && group &&
            isInside(static_cast<const TDGraphic *>(note.object), group))
            return;
        m_bufferValid = false;
    };
    center.addObserver(this, TDGraphic::didChangeNotification, nullptr, stale);
    for (const QString &name : {UndoManager::didUndoChangeNotification, UndoManager::didRedoChangeNotification})
        center.addObserver(this, name, nullptr, stale);
}

// --- Soft proof -----------------------------------------------------------------------------------------

void TDProofRenderer::drawGraphics(GraphicsContext &context, const Rect &rect)
{
    // Observers are registered on the first draw.
    if (!m_observing)
        observe();
    if (!m_view.cmykPreview()) {
        m_view.drawGraphicsInRectRGB(context, rect);
        return;
    }
    const ProfilePtr proof = profile();
    if (!proof || !proof->canProof())
        return;
    cairo_t *cr = context.cairo();
    // Without a cairo context, or on a vector target, the graphics are drawn unproofed.
    if (!cr || context.isVectorTarget()) {
        m_view.drawGraphicsInRectRGB(context, rect);
        return;
    }
    // The graphics on white paper into an off-screen group of the dirty
    // area's pixels, those pixels through the device's gamut, the result
    // over the window.
    context.save();
    context.addClipRect(rect);
    cairo_push_group_with_content(cr, CAIRO_CONTENT_COLOR_ALPHA);
    context.setFillColor(Color::calibratedWhite(1));
    // Copy lays down opaque white, so translucent graphics are proofed against paper rather than
    // the window behind.
    context.fillRect(rect, CompositeOperation::Copy);
    m_view.drawGraphicsInRectRGB(context, rect);
    cairo_pattern_t *group = cairo_pop_group(cr);
    cairo_surface_t *surface = nullptr;
    // Only a 32-bit ARGB image surface is read. Any other group is painted back unproofed.
    if (cairo_pattern_get_surface(group, &surface) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
        cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) {
        // Flushing makes cairo's pending drawing visible in the pixel data before it is read.
        // Marking the surface dirty afterwards tells cairo its pixels were changed outside it.
        cairo_surface_flush(surface);
        const int w = cairo_image_surface_get_width(surface);
        const int h = cairo_image_surface_get_height(surface);
        if (unsigned char *data = cairo_image_surface_get_data(surface); data && w > 0 && h > 0) {
            // The QImage wraps cairo's pixel buffer and stride without copying, so softProof edits
            // the group's surface directly.
            QImage pixels(data, w, h, cairo_image_surface_get_stride(surface), QImage::Format_ARGB32_Premultiplied);
            proof->softProof(pixels, pixels.rect());
        }
        cairo_surface_mark_dirty(surface);
    }
    // The source is set inside its own save, so the group pattern does not stay as the context's
    // source.
    cairo_save(cr);
    cairo_set_source(cr, group);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(group);
    context.restore();
}

// --- Isolation backdrop ----------------------------------------------------------------------------------

void TDProofRenderer::drawIsolation(GraphicsContext &context)
{
    TDDocument *document = m_view.tdDocument();
    if (!document)
        return;
    const TDGroup *group = document->currentLayer();
    const Rect v = m_view.visibleRect();
    const float z = m_view.zoom();
    const double sx = double(z) * m_view.horizontalDPI();
    const double sy = double(z) * m_view.verticalDPI();
    // Device pixels of the visible rect: with a zoom of 2 and both DPI values 1, an 800 by 600
    // rect needs a 1600 by 1200 image.
    const QSize size(int(std::ceil(double(v.width()) * sx)), int(std::ceil(double(v.height()) * sy)));
    // An empty buffer, or one wider or taller than 16384 pixels, is not built, and no backdrop is
    // drawn.
    if (size.isEmpty() || size.width() > 16384 || size.height() > 16384)
        return;

    // The old buffer is reusable only if it is still valid and was built at this zoom and size.
    const bool sameView = m_backdropShown && m_bufferValid && !m_buffer.isNull() && m_bufferZoom == z &&
                          m_buffer.size() == size;
    // Any change of the visible rect also rebuilds, though a whole-pixel scroll copies most of the
    // old buffer.
    if (!sameView || !(v == m_bufferVisibleRect)) {
        QImage next(size, QImage::Format_ARGB32_Premultiplied);
        next.fill(Qt::transparent);
        std::vector<Rect> areas;
        // A pure scroll by whole pixels keeps what is still in view and
        // draws only the strips that came into it.
        const double dx = double(m_bufferVisibleRect.minX() - v.minX()) * sx;
        const double dy = double(m_bufferVisibleRect.minY() - v.minY()) * sy;
        const bool wholePixels = std::abs(dx - std::round(dx)) < 0.01 && std::abs(dy - std::round(dy)) < 0.01;
        // The shifted old image must still overlap the new one; otherwise the whole rect is
        // redrawn.
        if (sameView && wholePixels && std::abs(dx) < size.width() && std::abs(dy) < size.height()) {
            QPainter shift(&next);
            // Source composition copies the old pixels, transparency included, instead of blending
            // them.
            shift.setCompositionMode(QPainter::CompositionMode_Source);
            shift.drawImage(QPointF(std::round(dx), std::round(dy)), m_buffer);
            shift.end();
            const float ux = float(std::abs(dx) / sx), uy = float(std::abs(dy) / sy);
            if (dx > 0)
                areas.emplace_back(v.minX(), v.minY(), ux, v.height());
            else if (dx < 0)
                areas.emplace_back(v.maxX() - ux, v.minY(), ux, v.height());
            if (dy > 0)
                areas.emplace_back(v.minX(), v.minY(), v.width(), uy);
            else if (dy < 0)
                areas.emplace_back(v.minX(), v.maxY() - uy, v.width(), uy);
        } else {
            areas.push_back(v);
        }
        if (auto gc = GraphicsContext::forImage(next, true)) {
            // Maps document units to buffer pixels, with the visible rect's corner at the origin.
            gc->concatCTM(AffineTransform(float(sx), 0, 0, float(sy), float(-double(v.minX()) * sx),
                                          float(-double(v.minY()) * sy)));
            // The group is left out of this drawing, not hidden: drawing
            // never changes the document.
            for (const Rect &area : areas) {
                gc->save();
                gc->addClipRect(area);
                for (const auto &layer : document->layers()) {
                    gc->save();
                    // A layer holding the isolated group is drawn without that group. Every other
                    // layer is drawn whole.
                    if (isInside(group, layer.get()))
                        drawAllBut(*layer, group, *gc);
                    else
                        layer->drawInView(&m_view, *gc);
                    gc->restore();
                }
                gc->restore();
            }
            gc->flush();
        }
        m_buffer = std::move(next);
        m_bufferZoom = z;
        m_bufferVisibleRect = v;
        ++m_isolationBuilds;
    }
    // Marks the buffer current until an observer clears it.
    m_bufferValid = true;
    // Drawn over the rect it was built for, at 30 percent opacity.
    context.drawImage(m_buffer, m_bufferVisibleRect, Rect(), CompositeOperation::SourceOver, 0.3f,
                      ImageOrigin::TopLeft);
}

void TDProofRenderer::drawAllBut(const TDGroup &container, const TDGraphic *leftOut, GraphicsContext &context)
{
    // A hidden container and everything inside it are left out.
    if (!container.visible())
        return;
    for (const TDGraphicPtr &graphic : container.graphics()) {
        if (graphic.get() == leftOut)
            continue;
        context.save();
        const auto *holder = dynamic_cast<const TDGroup *>(graphic.get());
        // A group that holds the left-out graphic is descended into, so only that graphic is
        // skipped and its siblings are still drawn.
        if (holder && isInside(leftOut, holder))
            drawAllBut(*holder, leftOut, context);
        else
            graphic->drawInView(&m_view, context);
        context.restore();
    }
}

} // namespace scrivane
