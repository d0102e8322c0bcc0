/*
 * Paints the canvas. A Qt paint event is split into dirty areas, and each is drawn through a
 * GraphicsContext into a reusable backing image, then copied to the widget. drawRect lays down the
 * layers in a fixed order: white ground, paper shadow, grid behind, splash, graphics, selection
 * marks, a grey veil outside the paper with page breaks, editing marks, rubber band, the graphic
 * being created, text editor, guides, grid in front, then selection and gradient handles.
 * m_context is set only while drawRect runs, so handle drawing has somewhere to go. The selection
 * handles are laid out and hit-tested by the same flags, document rectangles become widget
 * repaints (optionally gathered into one), and the widget's size and bounds origin are fitted
 * around the paper and drawing.
 */
#include "canvas/TDGraphicView.h"

#include "canvas/TDCanvasSplash.h"
#include "canvas/TDProofRenderer.h"
#include "canvas/TDSpatialIndex.h"
#include "canvas/TDTextView.h"

#include "canvas/ScalingScrollView.h"
#include "document/TDDocument.h"
#include "document/TDGlobalImageStore.h"
#include "document/TDPrintInfo.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphic.h"
#include "model/TDGroup.h"
#include "model/TDHandleImages.h"
#include "model/TDLayer.h"
#include "platform/GraphicsContext.h"
#include "platform/PathBase.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace scrivane {

namespace {

// The five pictures of the paper's shadow, 8 × 8 pixels each, drawn the
// way round they appear on the canvas (top row first).
enum ShadowPiece { RightStrip, LeftStrip, BottomStrip, RightCorner, LeftCorner, ShadowPieceCount };

using ShadowImages = std::array<QImage, ShadowPieceCount>;

// The blurred edge of a black area lying beyond the image: the alpha at a
// distance `d` pixels from the edge, for a shadow of blur radius 7 and
// opacity 0.3 (a Gaussian of standard deviation 3.5).
float edgeAlpha(float d)
{
    // At the edge (d = 0) erfc is 1, so the alpha is 0.15, half the opacity. It falls towards 0
    // with distance and rises towards 0.3 for negative d, inside the black.
    return 0.3f * 0.5f * std::erfc(d / (3.5f * std::sqrt(2.0f)));
}

ShadowImages makeShadows()
{
    ShadowImages shadows;
    // Each pixel is sampled at its centre. The first column lies 0.5 pixel from the edge: alpha
    // about 0.133, stored as 34.
    for (int piece = 0; piece < ShadowPieceCount; ++piece) {
        QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 8; ++col) {
                const float x = col + 0.5f;
                const float y = row + 0.5f;
                float a = 0;
                switch (piece) {
                case RightStrip: // the paper on the left
                    a = edgeAlpha(x);
                    break;
                case LeftStrip: // the paper on the right
                    a = edgeAlpha(8 - x);
                    break;
                case BottomStrip: // the paper above
                    a = edgeAlpha(y);
                    break;
                case RightCorner: // the paper up and to the left
                    // The two falloffs are multiplied as fractions of the opacity, and the opacity
                    // is applied once: (a/0.3)·(b/0.3)·0.3 = a·b/0.3.
                    a = edgeAlpha(x) * edgeAlpha(y) / 0.3f;
                    break;
                case LeftCorner: // the paper up and to the right
                    a = edgeAlpha(8 - x) * edgeAlpha(y) / 0.3f;
                    break;
                default:
                    break;
                }
                // Rounded and clamped to 0–255. Black with any alpha is already a valid
                // premultiplied pixel.
                const int alpha = std::clamp(int(std::lround(a * 255)), 0, 255);
                image.setPixel(col, row, qRgba(0, 0, 0, alpha));
            }
        }
        shadows[piece] = image;
    }
    return shadows;
}

// The pictures never change: every canvas draws the same ones.
const ShadowImages &shadowImages()
{
    // Made once, on first use, then shared.
    static const ShadowImages shadows = makeShadows();
    return shadows;
}

bool isZeroRect(const Rect &r)
{
    // Only a rectangle zero in both directions counts. A horizontal or vertical line does not.
    return r.width() == 0 && r.height() == 0;
}

Rect outsetRect(const Rect &r, float d)
{
    // Negative insets grow the rectangle by d on every side.
    return r.insetBy(-d, -d);
}

} // namespace

// --- The paint ----------------------------------------------------------------------------------------

void TDGraphicView::paintEvent(QPaintEvent *event)
{
    // A change group that nothing ended yet ends before its pixels are
    // drawn (its area is painted next).
    m_selection->settleSelectionChange();
    // A few separate areas are painted one by one; many, as one.
    const QRegion region = event->region().intersected(rect());
    std::vector<QRect> areas;
    if (region.rectCount() <= 8)
        areas.assign(region.begin(), region.end());
    else
        areas.push_back(region.boundingRect());
    // Source composition: the copied image replaces the widget's pixels instead of blending with
    // them. drawRect starts each area with an opaque white fill.
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // A stranger's PDF or EPS picture may take seconds to make: the window
    // does not wait for it.
    const TDGlobalImageStore::DrawLater later;
    const qreal ratio = devicePixelRatioF();
    for (const QRect &dirty : areas) {
        if (dirty.isEmpty())
            continue;
        // Device pixels, rounded up. A 101-point-wide area at ratio 1.5 needs 152 pixels.
        const QSize pixels(int(std::ceil(dirty.width() * ratio)), int(std::ceil(dirty.height() * ratio)));
        // The backing image grows to the largest area painted and is reused.
        if (m_backing.width() < pixels.width() || m_backing.height() < pixels.height())
            m_backing = QImage(pixels.expandedTo(m_backing.size()), QImage::Format_ARGB32_Premultiplied);
        m_backing.setDevicePixelRatio(ratio);
        {
            auto context = GraphicsContext::forImage(m_backing, true);
            // Without a context, the rest of the paint is dropped, including areas not yet drawn.
            if (!context)
                return;
            // A document point goes to widget coordinates and is then shifted by the area's
            // corner, so the area lands at the backing image's origin.
            context->concatCTM(AffineTransform::makeTranslation(-float(dirty.x()), -float(dirty.y())));
            context->concatCTM(documentToWidget());
            drawRect(*context, documentRectFromWidget(QRectF(dirty)));
            context->flush();
        }
        // Only the top-left part that was drawn is copied from the backing image, which may be
        // larger.
        painter.drawImage(QRectF(dirty), m_backing, QRectF(0, 0, pixels.width(), pixels.height()));
    }
}

QImage TDGraphicView::renderImage(const QRect &widgetRect)
{
    // Without an area, the part of the canvas that can be seen.
    const QRect area = widgetRect.isEmpty() ? widgetRectFromDocument(visibleRect()).intersected(rect()) : widgetRect;
    if (area.isEmpty())
        return QImage();
    // Filled white first, so a failed context still returns a blank, opaque image of the right
    // size.
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        auto context = GraphicsContext::forImage(image, true);
        if (!context)
            return image;
        context->concatCTM(AffineTransform::makeTranslation(-float(area.x()), -float(area.y())));
        context->concatCTM(documentToWidget());
        drawRect(*context, documentRectFromWidget(QRectF(area)));
        context->flush();
    }
    return image;
}

void TDGraphicView::drawRect(GraphicsContext &context, const Rect &r)
{
    // Set for this call only and cleared at the end, so drawHandleAtPoint draws nothing outside a
    // paint.
    m_context = &context;
    // Whether Meta is held right now picks the secondary handle set for this paint; knobUnderPoint
    // hit-tests by the same flag.
    m_secondaryEditing = QGuiApplication::queryKeyboardModifiers() & Qt::MetaModifier;
    const float z = zoom();

    context.save();
    context.addClipRect(r);
    context.setFillColor(Color::calibratedWhite(1));
    // A Copy fill within the clip gives every area an opaque start.
    context.fillRect(r, CompositeOperation::Copy);

    const Rect paper = m_document ? m_document->paperBounds() : Rect();
    // The shadow is left out in CMYK preview.
    if (m_document && !m_cmykPreview) {
        // s is one screen pixel in document units, so each 8-pixel shadow image stays 8 screen
        // pixels wide at any zoom.
        const float s = 1 / z;
        const float x = paper.minX(), y = paper.minY(), w = paper.width(), h = paper.height();
        const ShadowImages &shadows = shadowImages();
        const auto draw = [&context, &shadows](ShadowPiece piece, const Rect &into) {
            context.drawImage(shadows[piece], into, Rect(), CompositeOperation::SourceOver, 1,
                              ImageOrigin::TopLeft);
        };
        // The side strips start 4 pixels below the paper's top, exactly where the mirrored top
        // corners, drawn from 4 pixels above it, end.
        draw(RightStrip, Rect(x + w, y + 4 * s, 8 * s, h - 4 * s));
        draw(LeftStrip, Rect(x - 8 * s, y + 4 * s, 8 * s, h - 4 * s));
        draw(BottomStrip, Rect(x, y + h, w, 8 * s));
        draw(RightCorner, Rect(x + w, y + h, 8 * s, 8 * s));
        draw(LeftCorner, Rect(x - 8 * s, y + h, 8 * s, 8 * s));
        // The corners across the top edge: the bottom ones upside down.
        const auto drawMirrored = [&context, &shadows](ShadowPiece piece, const Rect &into) {
            context.drawImage(shadows[piece], into, Rect(), CompositeOperation::SourceOver, 1,
                              ImageOrigin::BottomLeft);
        };
        drawMirrored(RightCorner, Rect(x + w, y - 4 * s, 8 * s, 8 * s));
        drawMirrored(LeftCorner, Rect(x - 8 * s, y - 4 * s, 8 * s, 8 * s));
    }

    // The grid behind the graphics; the in-front grid is drawn near the end.
    if (m_document && m_document->grid().drawsGrid() && !m_document->grid().drawsGridInFront())
        drawGrid(context);

    m_splash->draw(context);

    m_proof->drawGraphics(context, r);

    // Marks draw and change nothing of the selection: no copy of it.
    for (const TDGraphicPtr &graphic : m_selection->graphics()) {
        context.save();
        graphic->drawSelectionInView(this, context);
        context.restore();
    }

    if (m_document) {
        // Everything outside the paper is dimmed, over what sticks out.
        PathBase veil;
        // Even-odd over the outset area and the paper fills only what lies outside the paper. The
        // outset puts the veil's outer edge past the clip.
        veil.appendRect(outsetRect(r, 1));
        veil.appendRect(paper);
        veil.setWindingRule(WindingRule::EvenOdd);
        context.save();
        context.setFillColor(Color::calibratedRGB(0.5f, 0.5f, 0.5f, 0.4f));
        context.fillPath(veil);
        context.restore();
        drawPages(context);
    }

    // Editing marks appear only with the edit tool.
    if (drawMode() == Tool::Edit)
        for (const TDGraphicPtr &graphic : TDGraphicArray(m_selection->graphics())) {
            context.save();
            graphic->drawEditingInView(this, context);
            context.restore();
        }

    // The rubber band, when it has any size, in the platform's highlight colour: filled at 20% and
    // outlined with a hairline (width 0).
    if (!isZeroRect(m_rubberbandRect)) {
        const QColor highlight = QApplication::palette().color(QPalette::Highlight);
        const Color band = Color::deviceRGB(float(highlight.redF()), float(highlight.greenF()),
                                            float(highlight.blueF()));
        context.save();
        context.setFillColor(band.withAlpha(0.2f));
        context.fillRect(m_rubberbandRect);
        context.setStrokeColor(band);
        LineStyle hairline;
        hairline.width = 0;
        context.setLineStyle(hairline);
        context.strokePath(PathBase::withRect(m_rubberbandRect), GraphicsContext::LineSource::Context);
        context.restore();
    }

    // The graphic being created is drawn only when its drawing bounds reach the painted area.
    if (m_creatingGraphic && m_creatingGraphic->drawingBounds().intersects(r)) {
        context.save();
        m_creatingGraphic->drawInView(this, context);
        context.restore();
    }

    // The text editor lies over the drawing, at the drawing's zoom.
    if (m_textEditor && m_textEditor->area().intersects(r))
        m_textEditor->draw(context, z);

    m_rulers->drawGuides(context);

    if (m_document && m_document->grid().drawsGrid() && m_document->grid().drawsGridInFront())
        drawGrid(context);

    const Rect selected = m_selection->selectedBounds();
    // Selection handles appear only with the select tool, no rubber band, no graphic being edited,
    // no knob drag under way and a selection with some size.
    if (isZeroRect(m_rubberbandRect) && !editingGraphic() && drawMode() == Tool::Select &&
        !isZeroRect(selected) && !isTrackingKnobs())
        drawHandlesForSelectionRect(selected);

    if (m_gradientGraphic && m_gradientGraphic->fillStyle())
        m_gradientGraphic->fillStyle()->drawGradientHandlesInView(this);

    // Balances the save at the top, which also drops the clip.
    context.restore();
    m_context = nullptr;
}

void TDGraphicView::drawGraphicsInRectRGB(GraphicsContext &context, const Rect &)
{
    if (!m_document)
        return;
    // The rectangle is unused: layers, or the isolated group, are drawn whole and rely on the
    // context's clip.
    TDGroup *current = m_document->currentLayer();
    if (m_useIsolation && current) {
        // The rest of the drawing dimmed behind the group, the group itself
        // at full strength.
        m_proof->drawIsolation(context);
        context.save();
        current->drawInViewIsolation(this, context);
        context.restore();
        // m_inIsolation records which of the two ways the last draw took.
        m_inIsolation = true;
        return;
    }
    for (const auto &layer : m_document->layers()) {
        context.save();
        layer->drawInView(this, context);
        context.restore();
    }
    m_inIsolation = false;
}

void TDGraphicView::drawGrid(GraphicsContext &context)
{
    if (!m_document)
        return;
    const Rect paper = m_document->paperBounds();
    const float W = paper.width();
    const float H = paper.height();
    const int n = std::max(1, m_document->grid().numberOfSubGrids());
    const float g = std::max(1.0f, m_document->grid().gridSpacing());
    const float z = zoom();
    // Example: spacing 10 in 5 parts gives a step of 2. At zoom 0.5, 4/0.5/2 = 4, so lines are 8
    // points (4 pixels) apart.
    const float step = g / float(n);
    // Lines stay at least 4 screen pixels apart.
    const float k = std::max(1.0f, std::ceil(4 / z / step));
    float d = step * k;
    // Float rounding can leave d a hair under 4 screen pixels; one more step then covers it.
    if (d * z < 4)
        d += step;
    // Checked before the loops: a zero, negative or NaN spacing would never reach the paper's
    // edge.
    if (!(W > 0) || !(H > 0) || !std::isfinite(d) || !(d > 0))
        return;

    PathBase mainPath;
    PathBase subPath;
    for (long i = 0;; ++i) {
        const float x = float(i) * d;
        if (x >= W)
            break;
        // Lines are counted from the paper's edge, and every nth one goes to the main path.
        PathBase &into = i % n == 0 ? mainPath : subPath;
        into.moveTo(Point(x, 0));
        into.lineTo(Point(x, H));
    }
    for (long i = 0;; ++i) {
        const float y = float(i) * d;
        if (y >= H)
            break;
        PathBase &into = i % n == 0 ? mainPath : subPath;
        into.moveTo(Point(0, y));
        into.lineTo(Point(W, y));
    }
    const Color c = m_document->grid().gridColor();
    context.save();
    LineStyle hairline;
    hairline.width = 0;
    context.setLineStyle(hairline);
    // Sub-lines are drawn only when more than 5 screen pixels apart, at 30% of the grid colour's
    // alpha. Main lines are always drawn, in full colour, on top.
    if (z * d > 5 && !subPath.isEmpty()) {
        context.setStrokeColor(c.withAlpha(c.alpha() * 0.3f));
        context.strokePath(subPath, GraphicsContext::LineSource::Context);
    }
    context.setStrokeColor(c);
    context.strokePath(mainPath, GraphicsContext::LineSource::Context);
    context.restore();
}

void TDGraphicView::drawPages(GraphicsContext &context)
{
    if (!m_document)
        return;
    const Rect page = m_document->page().pageBounds();
    const Rect paper = m_document->paperBounds();
    PathBase breaks;
    for (int i = 1; i < m_document->page().pagesWide(); ++i) {
        // Breaks sit at whole points plus 0.5, so a hairline falls on a pixel centre when points
        // map to whole pixels. Counting starts at 1, so the paper's own edges get no line, and one
        // page across and down gives an empty path.
        const float x = std::trunc(float(i) * page.width()) + 0.5f;
        breaks.moveTo(Point(x, 0.5f));
        breaks.lineTo(Point(x, std::trunc(paper.height()) + 0.5f));
    }
    for (int j = 1; j < m_document->page().pagesHigh(); ++j) {
        const float y = std::trunc(float(j) * page.height()) + 0.5f;
        breaks.moveTo(Point(0.5f, y));
        breaks.lineTo(Point(std::trunc(paper.width()) + 0.5f, y));
    }
    if (breaks.isEmpty())
        return;
    context.save();
    // Cyan hairlines, dashed 5 on and 5 off.
    context.setStrokeColor(Color::calibratedRGB(0, 1, 1));
    LineStyle dashed;
    dashed.width = 0;
    dashed.dash = {5, 5};
    context.setLineStyle(dashed);
    context.strokePath(breaks, GraphicsContext::LineSource::Context);
    context.restore();
}

// --- Handles ----------------------------------------------------------------------------------------

std::array<bool, 4> TDGraphicView::showHandlesForSelectionRect(const Rect &rect) const
{
    // The four flags are, in order: top and bottom middles, left and right middles, centre,
    // corners. drawHandlesForSelectionRect and knobUnderPoint read them that way.
    const float w = rect.width();
    const float h = rect.height();
    const float z = zoom();
    const bool control = m_secondaryEditing;
    if (w != 0 && h != 0)
        return {true, true, z * w > 32 && z * h > 32, true};
    // A horizontal line gets its side middles and centre; with the secondary set, the centre and
    // corners.
    if (w != 0) // a horizontal line
        return control ? std::array<bool, 4>{false, false, true, true} : std::array<bool, 4>{false, true, true, false};
    // A vertical line, or a rect zero both ways, gets its top and bottom middles and centre; with
    // the secondary set, the centre and corners.
    return control ? std::array<bool, 4>{false, false, true, true} : std::array<bool, 4>{true, false, true, false};
}

void TDGraphicView::drawHandlesForSelectionRect(const Rect &rect)
{
    const std::array<bool, 4> show = showHandlesForSelectionRect(rect);
    // Handles sit 10 screen pixels outside the rect; at zoom 2 that margin is 5 points.
    const float m = 10 / zoom();
    const float x = rect.minX() - m, y = rect.minY() - m;
    const float w = rect.width() + 2 * m, h = rect.height() + 2 * m;
    const bool control = m_secondaryEditing;
    // With the secondary set, the same places draw centre, rotate and skew handles.
    const HandleType centre = control ? HandleType::Centre : HandleType::Middle;
    const HandleType corner = control ? HandleType::Rotate : HandleType::Corner;
    const HandleType middle = control ? HandleType::Skew : HandleType::Edge;
    if (show[2])
        drawHandleAtPoint(Point(x + w / 2, y + h / 2), centre);
    if (show[3])
        drawHandleAtPoint(Point(x, y), corner);
    if (show[0])
        drawHandleAtPoint(Point(x + w / 2, y), middle);
    if (show[3])
        drawHandleAtPoint(Point(x + w, y), corner);
    if (show[1]) {
        drawHandleAtPoint(Point(x, y + h / 2), middle);
        drawHandleAtPoint(Point(x + w, y + h / 2), middle);
    }
    if (show[3])
        drawHandleAtPoint(Point(x, y + h), corner);
    if (show[0])
        drawHandleAtPoint(Point(x + w / 2, y + h), middle);
    if (show[3])
        drawHandleAtPoint(Point(x + w, y + h), corner);
}

void TDGraphicView::drawHandleAtPoint(Point point, HandleType type)
{
    // Only during a paint is there a context to draw into.
    if (m_context)
        TDHandleImages::drawHandle(*m_context, point, type, zoom());
}

Rect TDGraphicView::rectForHandleAtPoint(Point point, HandleType type) const
{
    return TDHandleImages::rectForHandleAtPoint(point, type, zoom());
}

bool TDGraphicView::pointInHandleAtPoint(Point point, Point handle, HandleType type) const
{
    return TDHandleImages::pointInHandleAtPoint(point, handle, type, zoom());
}

bool TDGraphicView::rectOverHandleAtPoint(const Rect &rect, Point handle, HandleType type) const
{
    return TDHandleImages::rectOverHandleAtPoint(rect, handle, type, zoom());
}

Knob TDGraphicView::knobUnderPoint(Point p) const
{
    const Rect bounds = m_selection->selectedBounds();
    if (m_selection->graphics().empty() || isZeroRect(bounds))
        return Knob::None;
    const std::array<bool, 4> show = showHandlesForSelectionRect(bounds);
    const float m = 10 / zoom();
    const float x = bounds.minX() - m, y = bounds.minY() - m;
    const float w = bounds.width() + 2 * m, h = bounds.height() + 2 * m;
    const bool control = m_secondaryEditing;
    // Every place is hit-tested with the Edge handle's shape, whatever type is drawn there.
    const auto hit = [this, p](float hx, float hy) {
        return pointInHandleAtPoint(p, Point(hx, hy), HandleType::Edge);
    };
    // With the secondary handles, corners rotate and middles skew.
    const auto corner = [control](Knob knob) { return control ? Knob::Rotate : knob; };
    const auto vertical = [control](Knob knob) { return control ? Knob::SkewX : knob; };
    const auto horizontal = [control](Knob knob) { return control ? Knob::SkewY : knob; };
    // The centre counts as Body only when both middle pairs are shown. The first handle hit, in
    // this order, wins.
    if (show[0] && show[1] && hit(x + w / 2, y + h / 2))
        return Knob::Body;
    if (show[3] && hit(x, y))
        return corner(Knob::TopLeft);
    if (show[0] && hit(x + w / 2, y))
        return vertical(Knob::TopMiddle);
    if (show[3] && hit(x + w, y))
        return corner(Knob::TopRight);
    if (show[1] && hit(x, y + h / 2))
        return horizontal(Knob::MiddleLeft);
    if (show[1] && hit(x + w, y + h / 2))
        return horizontal(Knob::MiddleRight);
    if (show[3] && hit(x, y + h))
        return corner(Knob::BottomLeft);
    if (show[0] && hit(x + w / 2, y + h))
        return vertical(Knob::BottomMiddle);
    if (show[3] && hit(x + w, y + h))
        return corner(Knob::BottomRight);
    return Knob::None;
}

// --- Invalidation -------------------------------------------------------------------------------------

void TDGraphicView::setNeedsDisplayInRect(const Rect &rect)
{
    // While recording, rects are only gathered into one union, repainted by
    // endRecordingInvalidation.
    if (m_recordInvalidRects) {
        m_recordedRect = MyUnionRect(m_recordedRect, rect);
        return;
    }
    // Zero-sized or non-finite rects cause no repaint.
    if (isZeroRect(rect) || !std::isfinite(rect.minX()) || !std::isfinite(rect.minY()) ||
        !std::isfinite(rect.width()) || !std::isfinite(rect.height()))
        return;
    // A pixel more on each side: hairlines and antialiasing spill over.
    const QRect area = widgetRectFromDocument(rect).adjusted(-1, -1, 1, 1).intersected(this->rect());
    if (!area.isEmpty())
        update(area);
}

void TDGraphicView::setNeedsDisplay()
{
    update();
}

void TDGraphicView::startRecordingInvalidation()
{
    m_recordInvalidRects = true;
    m_recordedRect = Rect();
}

void TDGraphicView::endRecordingInvalidation()
{
    m_recordInvalidRects = false;
    setNeedsDisplayInRect(m_recordedRect);
}

void TDGraphicView::invalidateGraphic(TDGraphic *graphic)
{
    if (!graphic)
        return;
    // A selected graphic goes through selectedGraphicDidChange with its update bounds instead of a
    // plain repaint.
    if (graphicIsSelected(graphic))
        selectedGraphicDidChange(*graphic, graphic->updateBounds());
    else
        setNeedsDisplayInRect(graphic->updateBounds());
}

void TDGraphicView::invalidateSelection()
{
    setNeedsDisplayInRect(selectionRect());
}

Rect TDGraphicView::insetRectForHalo(const Rect &rect) const
{
    // Grows by the same 10 screen pixels the handles are drawn outside the selection.
    return outsetRect(rect, 10 / zoom());
}

Rect TDGraphicView::insetRectForEditHandles(const Rect &rect) const
{
    return outsetRect(rect, 10 / zoom());
}

// --- Sizing ------------------------------------------------------------------------------------------------

void TDGraphicView::calculateSize()
{
    const ScalingScrollView *scroll = scrollView();
    const QSize c = scroll ? scroll->contentSize() : QSize(0, 0);
    const float z = zoom();
    // Without a document, a 612 × 792 point sheet is assumed.
    const Rect paper = m_document ? m_document->paperBounds() : Rect(0, 0, 612, 792);

    const double sx = z * m_horizontalDPI;
    const double sy = z * m_verticalDPI;
    // The bounds origin lies on a whole pixel: otherwise every point of the
    // drawing falls at another place within its pixel than the drawing
    // expects, and a one-point line on pixel centres covers two pixels by
    // half.  (Moving left keeps what the origin was to show in the frame.)
    const auto onPixel = [](double origin, double scale) { return std::floor(origin * scale) / scale; };

    // Without auto centring, the canvas is a fixed 16384-point square with the paper in its
    // middle. Paper 612 wide gives ox = 7886, so the origin lies near x = −7886, snapped to a
    // pixel. The side is 16384·z pixels, capped at 16,000,000.
    if (!UserDefaults::standard().boolean(QStringLiteral("auto center"))) {
        const long ox = (16384L - long(paper.width())) / 2;
        const long oy = (16384L - long(paper.height())) / 2;
        const int side = int(std::min(16384.0 * z, 16000000.0));
        setFrameAndBounds(QSize(side, side), Point(float(onPixel(-double(ox), sx)), float(onPixel(-double(oy), sy))));
        return;
    }

    Rect m;
    if (m_document) {
        bool any = false;
        // Graphics' bounds are asked for only when some layer has any; otherwise the paper alone
        // is used.
        for (const auto &layer : m_document->layers())
            any = any || !layer->graphics().empty();
        if (any)
            m = m_selection->maxBoundsFor(m_document->graphics());
    }
    const Rect u = isZeroRect(m) ? paper : m.united(paper);
    double originX = u.minX();
    double originY = u.minY();
    // When the view is wider than the content at this scale, the origin moves left by half the
    // surplus, in whole points. Example: 1000 pixels of view and 500 points of content at scale 1
    // put the origin 250 points further left.
    if (c.width() > u.width() * sx)
        originX -= std::trunc((c.width() - u.width() * sx) / (2 * sx));
    if (c.height() > u.height() * sy)
        originY -= std::trunc((c.height() - u.height() * sy) / (2 * sy));
    originX = onPixel(originX, sx);
    originY = onPixel(originY, sy);
    // The frame is never smaller than the scroll view's content area.
    const double frameW = std::max((double(u.maxX()) - originX) * sx, double(c.width()));
    const double frameH = std::max((double(u.maxY()) - originY) * sy, double(c.height()));
    // QWidget sizes stop at 16,777,215 pixels.
    const auto pixels = [](double v) { return int(std::clamp(std::ceil(v), 1.0, 16000000.0)); };
    setFrameAndBounds(QSize(pixels(frameW), pixels(frameH)), Point(float(originX), float(originY)));
}

void TDGraphicView::setFrameAndBounds(QSize frame, Point boundsOrigin)
{
    const bool resized = frame != size();
    const bool moved = !(boundsOrigin == m_boundsOrigin);
    // An unchanged origin needs only a resize, if any, and fresh rulers.
    if (!moved) {
        if (resized) {
            resize(frame);
            update();
        }
        m_rulers->updateRulers();
        return;
    }
    // The visible part is taken before the resize and the new origin, then scrolled back into
    // view, so the window keeps showing the same part of the drawing.
    const Rect visible = visibleRect();
    resize(frame);
    m_boundsOrigin = boundsOrigin;
    scrollRectToVisible(visible);
    update();
    m_rulers->updateRulers();
}

} // namespace scrivane
