/*
 * Draws a fixed list of graphics over a rectangle of the document into vector output: either one
 * PDF or EPS page the size of that rectangle, or print sheets laid out by the print info. drawRect
 * is the single drawing path. drawPage wraps it with clips and a shift for each sheet, and the
 * page counts come from piecesFor applied to the imageable size. The print info pointer is
 * borrowed, from the document or from setPrintInfo, and must outlive the view.
 */
#include "document/TDRenderingView.h"

#include "document/TDDocument.h"
#include "document/TDGraphicsRendering.h"
#include "document/TDPrintInfo.h"
#include "model/TDGraphic.h"
#include "platform/GraphicsContext.h"

#include <QBuffer>

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace scrivane {

TDRenderingView::TDRenderingView(const Rect &frame, TDGraphicArray graphics, TDDocument *document)
    : m_graphics(std::move(graphics)), m_printBounds(frame), m_document(document)
{
    // With a document, its page's print info governs paging; without one, the view is one page of
    // its own size until setPrintInfo is called.
    if (m_document)
        m_printInfo = &m_document->page().printInfo();
}

std::unique_ptr<TDRenderingView> TDRenderingView::renderViewWithBounds(const Rect &bounds,
                                                                       const TDGraphicArray &graphics,
                                                                       TDDocument *document)
{
    return std::make_unique<TDRenderingView>(bounds, graphics, document);
}

std::unique_ptr<TDRenderingView> TDRenderingView::renderViewWithGraphics(const TDGraphicArray &graphics,
                                                                         TDDocument *document)
{
    return renderViewWithBounds(TDGraphicsRendering::drawingBoundsForGraphics(graphics), graphics, document);
}

TDDocumentInterface *TDRenderingView::document() const
{
    return m_document;
}

void TDRenderingView::drawRect(GraphicsContext &context)
{
    context.save();
    // The white fill comes before the shift below, so it covers exactly the view's rectangle at
    // the context origin.
    if (m_drawBackground) {
        context.setFillColor(Color::calibratedWhite(1));
        context.fillRect(Rect(0, 0, m_printBounds.width(), m_printBounds.height()));
    }
    context.concatCTM(AffineTransform::makeTranslation(-m_printBounds.minX(), -m_printBounds.minY()));
    for (const TDGraphicPtr &graphic : m_graphics) {
        // Each graphic draws between its own save and restore, so state it changes does not carry
        // over to the next one.
        context.save();
        graphic->drawInView(this, context);
        context.restore();
    }
    context.restore();
}

QByteArray TDRenderingView::vectorRepresentation(bool pdf)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!writeVectorRepresentation(&buffer, pdf))
        return QByteArray();
    return data;
}

bool TDRenderingView::writeVectorRepresentation(QIODevice *device, bool pdf)
{
    // An empty rectangle would make a zero-size page, so it is refused before any output starts.
    if (m_printBounds.isEmpty() || !device)
        return false;
    const Size page(m_printBounds.width(), m_printBounds.height());
    auto context =
        pdf ? GraphicsContext::forPdf(device, page, true) : GraphicsContext::forEps(device, page, true);
    if (!context)
        return false;
    drawRect(*context);
    return context->finish();
}

QByteArray TDRenderingView::PDFRepresentation()
{
    return vectorRepresentation(true);
}

QByteArray TDRenderingView::EPSRepresentation()
{
    return vectorRepresentation(false);
}

// --- Printing ---------------------------------------------------------------------------------

namespace {

// Pieces of `piece` needed for `length`; a sliver left by rounding is no
// page of its own.
int piecesFor(float length, float piece)
{
    // Yields 1 for zero, negative, NaN or non-finite ratios, so a bad margin or an empty view
    // still gives one page.
    if (!(length > 0) || !(piece > 0) || !std::isfinite(length / piece))
        return 1;
    // The 1e-3 absorbs rounding: 1190.5 over 595 is 2.0008, less 0.001 is 1.9998, so 2 pieces;
    // 1200 over 595 is 2.0168, so 3. The clamp caps each axis at 10000 pieces.
    return std::clamp(int(std::ceil(double(length) / double(piece) - 1e-3)), 1, 10000);
}

} // namespace

Size TDRenderingView::sheetSize() const
{
    return m_printInfo ? m_printInfo->paperSize() : m_printBounds.size;
}

Rect TDRenderingView::imageableRect() const
{
    // Without print info, the whole view is the imageable area at the origin, which matches
    // sheetSize.
    if (!m_printInfo)
        return Rect(0, 0, m_printBounds.width(), m_printBounds.height());
    const Size paper = m_printInfo->paperSize();
    return Rect(m_printInfo->leftMargin(), m_printInfo->topMargin(),
                paper.width - m_printInfo->leftMargin() - m_printInfo->rightMargin(),
                paper.height - m_printInfo->topMargin() - m_printInfo->bottomMargin());
}

int TDRenderingView::pagesAcross() const
{
    return piecesFor(m_printBounds.width(), imageableRect().width());
}

int TDRenderingView::pagesDown() const
{
    return piecesFor(m_printBounds.height(), imageableRect().height());
}

Rect TDRenderingView::rectForPage(int index) const
{
    const int across = pagesAcross();
    const Rect area = imageableRect();
    // Pages fill a row first: with 2 across, index 3 is column 1, row 1.
    const int column = index % across;
    const int row = index / across;
    return Rect(float(column) * area.width(), float(row) * area.height(), area.width(), area.height());
}

void TDRenderingView::drawPage(int index, GraphicsContext &context)
{
    if (index < 0 || index >= pageCount())
        return;
    const Rect area = imageableRect();
    const Rect piece = rectForPage(index);
    context.save();
    // This first clip is in sheet space and keeps drawing off the margins. The shift then puts the
    // piece's corner on the margin corner: with the area at x 36 and the piece at x 523, the shift
    // is -487, so view x 523 lands on sheet x 36.
    context.addClipRect(area);
    context.concatCTM(AffineTransform::makeTranslation(area.minX() - piece.minX(), area.minY() - piece.minY()));
    // This clip is in view coordinates after the shift, so it cuts the drawing to this page's
    // piece.
    context.addClipRect(piece);
    drawRect(context);
    context.restore();
}

bool TDRenderingView::writePages(QIODevice *device)
{
    const Size sheet = sheetSize();
    if (!device || !(sheet.width > 0) || !(sheet.height > 0))
        return false;
    auto context = GraphicsContext::forPdf(device, sheet, true);
    if (!context)
        return false;
    const int pages = pageCount();
    for (int page = 0; page < pages; ++page) {
        // cairo_show_page ends the sheet drawn so far before the next page is drawn, so each page
        // gets its own sheet.
        if (page > 0)
            cairo_show_page(context->cairo());
        drawPage(page, *context);
    }
    return context->finish();
}

} // namespace scrivane
