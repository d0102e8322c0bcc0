/*
 * Moves a document's page settings between its print info and a QPrinter, and prints the document
 * through a single TDRenderingView. print reads the printer's paper back into a copy of the
 * document's print info with automatic pagination. It then either has the view write PDF pages
 * into the printer's output file, or draws each page into an image scaled to the printer's pixels
 * and paints that image. printShowingPrintPanel and runPageLayout both set the printer up from the
 * document's print info before they show a dialog. runPageLayout passes an accepted layout to
 * takePageLayout, which changes the document's page settings inside a named undo group.
 */
#include "app/TDPrintOperation.h"

#include "document/TDDocument.h"
#include "document/TDPageSetup.h"
#include "document/TDPrintInfo.h"
#include "document/TDRenderingView.h"
#include "model/TDUndoManager.h"
#include "platform/GraphicsContext.h"
#include "platform/StringTable.h"

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>

namespace scrivane {

void TDPrintOperation::applyPrintInfo(const TDPrintInfo &info, QPrinter &printer)
{
    const Size paper = info.paperSize();
    // The print info's paper is the sheet as it lies; its orientation
    // says how the printer turns it.
    const bool landscape = info.orientation() == 1;
    // QPageSize takes the upright sheet, and the layout's orientation turns it back. Example: a
    // paper of 842 × 595 with orientation 1 gives a 595 × 842 page laid out landscape.
    const QSizeF portrait = landscape ? QSizeF(paper.height, paper.width) : QSizeF(paper.width, paper.height);
    const QPageSize size(portrait, QPageSize::Point, QString(), QPageSize::ExactMatch);
    const QMarginsF margins(info.leftMargin(), info.topMargin(), info.rightMargin(), info.bottomMargin());
    QPageLayout layout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Point);
    // Full-page mode is set before the margins so they are kept as given rather than checked
    // against the printer's minimum margins.
    layout.setMode(QPageLayout::FullPageMode);
    layout.setMargins(margins);
    printer.setPageLayout(layout);
}

TDPrintInfo TDPrintOperation::printInfoFromPrinter(const QPrinter &printer, const TDPrintInfo &base)
{
    TDPrintInfo info = base;
    const QPageLayout layout = printer.pageLayout();
    // The full rect in points follows the layout's orientation, so a landscape page reads back
    // wide; this is the sheet as it lies, the form that applyPrintInfo turns upright.
    const QRectF full = layout.fullRect(QPageLayout::Point);
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    info.setPaperSize(Size(float(full.width()), float(full.height())));
    info.setOrientation(layout.orientation() == QPageLayout::Landscape ? 1 : 0);
    // setMargins takes left, right, top, bottom, which is not QMarginsF's order of left, top,
    // right, bottom.
    info.setMargins(float(margins.left()), float(margins.right()), float(margins.top()), float(margins.bottom()));
    return info;
}

bool TDPrintOperation::print(TDDocument &document, QPrinter &printer, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Automatic pagination: the paper is cut into the printer's pages.
    TDPrintInfo info = printInfoFromPrinter(printer, document.page().printInfo());
    info.setHorizontalPagination(TDPrintInfo::AutoPagination);
    info.setVerticalPagination(TDPrintInfo::AutoPagination);
    TDRenderingView view(document.paperBounds(), document.visibleGraphics(), &document);
    view.setTransparent(false);
    view.setPrintInfo(&info);
    // The page count is taken once and serves both the PDF path and the image path.
    const int pages = view.pageCount();

    // A PDF file keeps the drawing as vectors: cairo writes it itself.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        QFile file(printer.outputFileName());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(file.errorString());
        if (!view.writePages(&file))
            return fail(QStringLiteral("The pages could not be written."));
        if (!file.flush())
            return fail(file.errorString());
        return true;
    }

    // Any other printer takes page images at its resolution.
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(QStringLiteral("The printer could not be started."));
    const Size sheet = view.sheetSize();
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    // Sheet points become device pixels at the smaller of the two ratios, so the whole sheet fits
    // both ways. Example: a 612 pt sheet on 10200 px of paper gives about 16.67.
    const double scale = std::min(paper.width() / double(sheet.width), paper.height() / double(sheet.height));
    // The negated test also refuses NaN, which fails every comparison.
    if (!(scale > 0) || !std::isfinite(scale))
        return fail(QStringLiteral("The printer has no paper size."));
    // Rounding up keeps the last fraction of a pixel of the sheet in the image.
    const QSize pixels(int(std::ceil(sheet.width * scale)), int(std::ceil(sheet.height * scale)));
    // The painter's origin is the printable area's corner; the sheet's is
    // the paper's.
    const QRectF printable = printer.pageRect(QPrinter::DevicePixel);
    // Shifting back by the printable area's offset puts the image's corner on the paper's corner.
    const QPointF origin(-printable.left(), -printable.top());
    for (int page = 0; page < pages; ++page) {
        // A page after the first needs a new printer page before it is drawn.
        if (page > 0 && !printer.newPage())
            return fail(QStringLiteral("The printer refused a new page."));
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        // A page whose context cannot be made is still sent, as a white image.
        if (auto context = GraphicsContext::forImage(image, true)) {
            context->concatCTM(AffineTransform::makeScale(float(scale), float(scale)));
            view.drawPage(page, *context);
            context->flush();
        }
        painter.drawImage(QRectF(origin, QSizeF(pixels)), image);
    }
    // The result of ending the painter is returned, so a failure to finish the job reports false.
    return painter.end();
}

bool TDPrintOperation::printShowingPrintPanel(TDDocument &document, bool showPanels, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    applyPrintInfo(document.page().printInfo(), printer);
    printer.setDocName(document.displayName());
    if (showPanels) {
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    // The printer is used as the dialog left it; printing does not write the dialog's choices back
    // into the document.
    return print(document, printer);
}

bool TDPrintOperation::runPageLayout(TDDocument &document, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    applyPrintInfo(document.page().printInfo(), printer);
    QPageSetupDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    takePageLayout(document, printer);
    return true;
}

void TDPrintOperation::takePageLayout(TDDocument &document, const QPrinter &printer)
{
    // All of the page settings are read, and only their print info is replaced, so the other
    // settings pass back unchanged.
    TDDocument::PageSettings settings = TDPageSetup(document).pageSettings();
    settings.printInfo = printInfoFromPrinter(printer, settings.printInfo);
    TDUndoManager *undo = document.undoManager();
    undo->beginUndoGrouping();
    TDPageSetup(document).changePageSettings(settings);
    // The action name is set inside the group, so the undo menu names the whole change.
    undo->setActionName(StringTable::lookup(QStringLiteral("UndoStrings"), QStringLiteral("Page Setup")));
    undo->endUndoGrouping();
}

} // namespace scrivane
