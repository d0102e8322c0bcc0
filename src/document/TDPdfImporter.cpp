/*
 * Opens a PDF held in memory with qpdf, finds its first page through TDPdfObjects, and works out
 * the page's visible box and the matrix that turns page space into the shown page, upright with y
 * pointing down. pageSize returns only that shown size. graphicsForFirstPage chains the matrix
 * with a scale to the unit square and the caller's placement, then hands it to TDPdfPageScanner,
 * which turns the page's content into graphics. replaceWithPage puts those graphics in place of a
 * graphic whose fill shows PDF or EPS data, as one undo step. Exceptions from qpdf are caught at
 * each public entry and become either no result or an Unreadable failure.
 */
#include "document/TDPdfImporter.h"

#include "document/TDDocument.h"
#include "document/TDGlobalImageStore.h"
#include "document/TDImportReport.h"
#include "document/TDPdfObjects.h"
#include "document/TDPdfPageScanner.h"
#include "model/TDFillStyle.h"
#include "model/TDGroup.h"
#include "platform/StringTable.h"

#include "document/TDQpdf.h"

#include <QDebug>

#include <cmath>
#include <memory>

namespace scrivane {

namespace {

using Matrix = TDPdfPageScanner::Matrix;

// The first page of a PDF and how it is shown.
struct FirstPage {
    // Owns the parsed document, and page is a handle into it, so this object must outlive every
    // use of page.
    std::unique_ptr<QPDF> pdf;
    QPDFObjectHandle page;
    // The visible part in page space.
    Rect box;
    // Page space → the shown page, y down, its top left corner at 0.
    Matrix toShown;
    Size shownSize;
};

// Returns nothing for a page it cannot find or measure, and puts the reason in error when error is
// given. qpdf may throw while parsing, and the callers catch that.
std::optional<FirstPage> openFirstPage(const QByteArray &data, QString *error)
{
    const auto fail = [error](const QString &reason) -> std::optional<FirstPage> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    FirstPage first;
    first.pdf = std::make_unique<QPDF>();
    first.pdf->setSuppressWarnings(true);
    // qpdf parses the data here and may throw on data it cannot read. "picture" is only the name
    // qpdf gives this input.
    first.pdf->processMemoryFile("picture", data.constData(), size_t(data.size()));
    const Outcome<QPDFObjectHandle> found = TDPdfObjects::firstPage(*first.pdf);
    if (!found)
        return fail(QStringLiteral("The PDF cannot be read: %1").arg(found.message()));
    QPDFPageObjectHelper page(*found);
    first.page = page.getObjectHandle();
    QPDFObjectHandle box = page.getCropBox(false, false);
    if (!box.isRectangle())
        return fail(QStringLiteral("The PDF's first page has no size."));
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    // A box's corners may be given in either order, and min and max normalise them: [612 792 0 0]
    // gives the same 612 by 792 box as [0 0 612 792].
    const double llx = std::min(r.llx, r.urx);
    const double lly = std::min(r.lly, r.ury);
    const double urx = std::max(r.llx, r.urx);
    const double ury = std::max(r.lly, r.ury);
    const double w = urx - llx;
    const double h = ury - lly;
    // The negated test also rejects NaN, because every comparison with NaN is false. Sides longer
    // than 1e7 points are refused as well.
    if (!(w > 0 && h > 0) || !std::isfinite(w) || !std::isfinite(h) || w > 1e7 || h > 1e7)
        return fail(QStringLiteral("The PDF's first page has no usable size."));
    first.box = Rect(float(llx), float(lly), float(w), float(h));
    int rotation = 0;
    if (QPDFObjectHandle rotate = page.getAttribute("/Rotate", false); rotate.isInteger())
        rotation = int(((rotate.getIntValue() % 360) + 360) % 360);
    // With the six values read in PDF's a b c d e f order, the default case maps (x, y) to (x −
    // llx, ury − y). For the box 0 0 612 792, the corner (0, 792) goes to (0, 0) and the corner
    // (612, 0) goes to (612, 792). The turned cases swap or mirror the axes in the same way, and
    // at 90 and 270 the shown size swaps width and height.
    switch (rotation) {
    case 90:
        first.toShown = Matrix{0, 1, 1, 0, -lly, -llx};
        first.shownSize = Size(float(h), float(w));
        break;
    case 180:
        first.toShown = Matrix{-1, 0, 0, 1, urx, -lly};
        first.shownSize = Size(float(w), float(h));
        break;
    case 270:
        first.toShown = Matrix{0, -1, -1, 0, ury, urx};
        first.shownSize = Size(float(h), float(w));
        break;
    default:
        first.toShown = Matrix{1, 0, 0, -1, -llx, ury};
        first.shownSize = Size(float(w), float(h));
        break;
    }
    return first;
}

QString describe(const std::exception &e)
{
    return QStringLiteral("The PDF cannot be read: %1").arg(QString::fromUtf8(e.what()));
}

} // namespace

// qpdf errors are swallowed here, so data that cannot be opened or measured simply has no size.
std::optional<Size> TDPdfImporter::pageSize(const QByteArray &pdf)
{
    try {
        const std::optional<FirstPage> first = openFirstPage(pdf, nullptr);
        if (!first)
            return std::nullopt;
        return first->shownSize;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

Outcome<TDGraphicArray> TDPdfImporter::graphicsForFirstPage(const QByteArray &pdf,
                                                            const AffineTransform &placement,
                                                            QStringList *notes, TDImportReport *report)
{
    const auto unreadable = [](const QString &reason) { return Failure{FailureCode::Unreadable, reason}; };
    QString error;
    // Images of the page go to the image store, which may not exist yet
    // when no document was ever made.
    TDGlobalImageStore::instance();
    try {
        std::optional<FirstPage> first = openFirstPage(pdf, &error);
        if (!first)
            return unreadable(error);
        // Scales the shown page to the unit square. On a 612 by 792 page, the shown corner (612,
        // 792) becomes (1, 1), and place then maps that square into the document.
        const Matrix unit{1.0 / first->shownSize.width, 0, 0, 1.0 / first->shownSize.height, 0, 0};
        const Matrix place{placement.m11, placement.m12, placement.m21, placement.m22, placement.tX, placement.tY};
        // The chain applies toShown first, then unit, then place, the order in which then() joins
        // matrices elsewhere in the scanner. The visible box is passed along with the chain.
        TDPdfPageScanner scanner(*first->pdf, first->toShown.then(unit).then(place), first->box,
                                 TDPdfPageScanner::Limits());
        const bool scanned = scanner.scanPage(first->page, &error);
        // Notes and the report are handed on even when the scan fails, so the caller sees what was
        // read before the failure.
        if (notes)
            *notes += scanner.messages();
        if (report)
            *report = scanner.report();
        if (!scanned)
            return unreadable(error);
        return scanner.takeGraphics();
    } catch (const std::exception &e) {
        return unreadable(describe(e));
    }
}

bool TDPdfImporter::canImport(const TDGraphic &graphic)
{
    const TDFillStyle &fill = *graphic.fillStyle();
    if (fill.style() != TDFillStyle::ImageFill)
        return false;
    // Only a graphic filled with an image whose store entry has a vector extension qualifies. A
    // key missing from the store gives false.
    const TDGlobalImageStore::Entry *entry = TDGlobalImageStore::instance().entry(fill.imageKey());
    return entry && TDGlobalImageStore::isVectorExtension(entry->extension);
}

Outcome<void> TDPdfImporter::replaceWithPage(TDDocument &document, TDGraphic &graphic)
{
    if (!canImport(graphic))
        return Failure{FailureCode::Unsupported, QStringLiteral("The graphic shows no PDF or EPS picture.")};
    QString why;
    const std::optional<QByteArray> pdf = TDGlobalImageStore::instance().pdfData(graphic.fillStyle()->imageKey(), &why);
    if (!pdf)
        return Failure{FailureCode::Unreadable, why};
    TDImportReport report;
    Outcome<TDGraphicArray> graphics =
        graphicsForFirstPage(*pdf, graphic.fillTransformation(), nullptr, &report);
    if (!graphics)
        return graphics.failure();
    // An empty page is refused before anything changes, so the picture is never swapped for
    // nothing.
    if (graphics->empty())
        return Failure{FailureCode::Refused,
                       QStringLiteral("The picture's first page draws nothing that can be imported.")};
    TDGroup *layer = document.currentLayer();
    TDUndoManager *undo = document.undoManager();
    if (!layer || !undo)
        return Failure{FailureCode::Refused, QStringLiteral("The document has no layer to import into.")};
    // The picture is kept alive until the step is made: the removal below
    // may drop the last other owner.
    const TDGraphicPtr source = graphic.shared_from_this();
    // Adding the page's graphics and removing the picture inside one group means a single undo
    // reverses both together. The group is named while it is still open.
    undo->beginUndoGrouping();
    layer->addGraphics(*graphics);
    document.removeGraphic(source.get());
    undo->setActionName(StringTable::lookup(QStringLiteral("UndoStrings"), QStringLiteral("Import PDF")));
    undo->endUndoGrouping();
    // The notice is shown only after the step has been made. Every failure above returns before
    // reaching it.
    document.messages().showNotice(notice(report));
    return {};
}

QString TDPdfImporter::notice(const TDImportReport &report)
{
    return report.summary(QStringLiteral("Parse PDF could not bring in all of the page."));
}

} // namespace scrivane
