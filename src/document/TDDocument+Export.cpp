/*
 * Exports a document's graphics to files. A fixed table lists each export format, its extensions
 * and two flags. exportFormat prepares the export panel through the app delegate and gives the
 * extensions for the chosen format. Raster formats are made whole in memory by exportData and then
 * saved. PDF and EPS are streamed into a save file, and SVG goes to its own writer.
 * exportPanelDidEnd reads the chosen settings from the delegate and runs exportToFile.
 */
#include "document/TDDocument.h"
#include "document/TDImageExport.h"
#include "document/TDRenderingView.h"
#include "model/TDApplicationServices.h"
#include "model/TDGraphic.h"
#include "model/TDGraphicViewInterface.h"

#include <QSaveFile>

#include <algorithm>

namespace scrivane {

const std::vector<TDDocument::ExportFormat> &TDDocument::exportFormats()
{
    // Built once on first use and shared, so that exportFormatFor can hand out pointers into it.
    static const std::vector<ExportFormat> formats = {
        {ExportFileFormat::Bmp, QStringLiteral("BMP"), {QStringLiteral("bmp")}, true, false},
        {ExportFileFormat::Eps, QStringLiteral("EPS"), {QStringLiteral("eps")}, false, false},
        {ExportFileFormat::Jpeg,
         QStringLiteral("JPEG"),
         {QStringLiteral("jpg"), QStringLiteral("jpeg")},
         true,
         false},
        {ExportFileFormat::Pdf, QStringLiteral("PDF"), {QStringLiteral("pdf")}, false, true},
        {ExportFileFormat::Png, QStringLiteral("PNG"), {QStringLiteral("png")}, true, true},
        {ExportFileFormat::Tiff,
         QStringLiteral("TIFF"),
         {QStringLiteral("tiff"), QStringLiteral("tif")},
         true,
         true},
        // The resolution of the pictures an SVG holds (graphics with effects).
        {ExportFileFormat::Svg, QStringLiteral("SVG"), {QStringLiteral("svg")}, true, true},
        {ExportFileFormat::Gif, QStringLiteral("GIF"), {QStringLiteral("gif")}, true, false},
    };
    return formats;
}

const TDDocument::ExportFormat *TDDocument::exportFormatFor(ExportFileFormat format)
{
    const auto &formats = exportFormats();
    const auto it = std::find_if(formats.begin(), formats.end(),
                                 [format](const ExportFormat &f) { return f.format == format; });
    // A format missing from the table gives nullptr, which every caller checks.
    return it == formats.end() ? nullptr : &*it;
}

TDGraphicArray TDDocument::exportGraphics(bool documentScope) const
{
    // The document scope takes the visible graphics. Otherwise it takes the sorted selection,
    // which may be empty.
    return documentScope ? visibleGraphics() : sortedSelectedGraphics();
}

QStringList TDDocument::exportFormat()
{
    TDAppDelegateInterface *delegate = services().appDelegate;
    // Without a delegate there is no panel to prepare, so no extensions are returned.
    if (!delegate)
        return {};
    const ExportFormat *format = exportFormatFor(delegate->exportFormat());
    if (!format)
        return {};
    delegate->enableResolution(format->resolution);
    delegate->enableTransparent(format->transparency);
    // Document scope is chosen by any nonzero delegate value.
    const TDGraphicArray graphics = exportGraphics(delegate->exportDocumentBounds() != 0);
    // The SVG entry's title changes with whether the exported graphics hold an image, even when
    // another format is chosen.
    const bool containsImage =
        std::any_of(graphics.begin(), graphics.end(), [](const TDGraphicPtr &g) { return g->containsImage(); });
    delegate->setExportFormatTitle(ExportFileFormat::Svg,
                                   containsImage ? QStringLiteral("SVG Folder") : QStringLiteral("SVG"));
    // An SVG with images is a folder: any name.
    if (format->format == ExportFileFormat::Svg && containsImage)
        return {};
    return format->extensions;
}

Outcome<QByteArray> TDDocument::exportData(ExportFileFormat kind, int dpi, bool transparent,
                                           bool documentScope) const
{
    const ExportFormat *format = exportFormatFor(kind);
    // SVG is never made as data here; exportToFile writes it through its own path.
    if (!format || kind == ExportFileFormat::Svg)
        return Failure{FailureCode::Unsupported,
                       QStringLiteral("There is nothing to export in this format.")};
    // A DPI below 1 falls back to 72, giving a scale of 1.
    if (dpi < 1)
        dpi = 72;
    const TDGraphicArray graphics = exportGraphics(documentScope);
    QByteArray data;
    if (format->resolution) {
        // At 144 dpi the image is drawn at twice the point size, and the writers get a factor of
        // 72/144 = 0.5.
        const float scale = float(dpi) / 72.0f;
        // For document scope the image covers the paper bounds; otherwise it covers the graphics
        // alone.
        const QImage image = documentScope ? imageForGraphics(graphics, scale, !transparent, paperBounds())
                                           : imageForGraphics(graphics, scale, !transparent);
        const double factor = 72.0 / double(dpi);
        switch (kind) {
        case ExportFileFormat::Bmp:
            data = TDImageExport::BMPData(image, factor);
            break;
        case ExportFileFormat::Jpeg:
            data = TDImageExport::JPEGData(image, factor);
            break;
        case ExportFileFormat::Png:
            data = TDImageExport::PNGData(image, factor);
            break;
        case ExportFileFormat::Tiff:
            data = TDImageExport::TIFFData(image, factor);
            break;
        case ExportFileFormat::Gif:
            data = TDImageExport::GIFData(image, factor);
            break;
        default:
            break;
        }
    } else {
        const Rect bounds = documentScope ? paperBounds() : drawingBoundsForGraphics(graphics);
        // Only EPS and PDF reach this branch; anything other than EPS is made as PDF.
        data = kind == ExportFileFormat::Eps ? EPSRepresentationForGraphics(graphics, !transparent, bounds)
                                             : PDFRepresentationForGraphics(graphics, !transparent, bounds);
    }
    // Empty output, such as an image writer with nothing to write, is reported as Refused.
    if (data.isEmpty())
        return Failure{FailureCode::Refused, QStringLiteral("There is nothing to export in this format.")};
    return data;
}

Outcome<void> TDDocument::exportToFile(const QString &path, ExportFileFormat format, int dpi, bool transparent,
                                       bool documentScope)
{
    if (format == ExportFileFormat::Svg)
        return writeSVGRepresentationToFile(path, !documentScope, !transparent, dpi);
    if (format == ExportFileFormat::Eps || format == ExportFileFormat::Pdf) {
        // PDF and EPS go into the file as they are made: a large drawing's
        // file is never held whole beside the drawing.
        const TDGraphicArray graphics = exportGraphics(documentScope);
        const Rect bounds = documentScope ? paperBounds() : drawingBoundsForGraphics(graphics);
        // Empty bounds are refused before any file is created.
        if (bounds.isEmpty())
            return Failure{FailureCode::Refused,
                           QStringLiteral("There is nothing to export in this format.")};
        TDRenderingView view(bounds, graphics, this);
        view.setTransparent(transparent);
        // QSaveFile writes to a temporary file and replaces the target only on commit. A failed
        // open, write or commit therefore leaves any existing file at the path as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            !view.writeVectorRepresentation(&file, format == ExportFileFormat::Pdf) || !file.commit())
            return Failure{FailureCode::Unwritable,
                           QStringLiteral("The export could not be written to “%1”: %2")
                               .arg(path, file.error() != QFileDevice::NoError
                                              ? file.errorString()
                                              : QStringLiteral("it could not be made"))};
        return {};
    }
    // The remaining formats (BMP, JPEG, PNG, TIFF and GIF) are made whole in memory, then saved.
    const Outcome<QByteArray> data = exportData(format, dpi, transparent, documentScope);
    if (!data)
        return data.failure();
    QSaveFile file(path);
    // A short write counts as a failure, as does a failed commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(*data) != data->size() || !file.commit())
        return Failure{
            FailureCode::Unwritable,
            QStringLiteral("The export could not be written to “%1”: %2").arg(path, file.errorString())};
    return {};
}

Outcome<void> TDDocument::exportPanelDidEnd(const QString &path, bool accepted)
{
    if (!accepted)
        return Failure{FailureCode::Cancelled, QString()};
    TDAppDelegateInterface *delegate = services().appDelegate;
    if (!delegate)
        return Failure{FailureCode::Failed, QStringLiteral("The export settings could not be read.")};
    // The settings are read from the delegate as they stand when the panel closes.
    return exportToFile(path, delegate->exportFormat(), delegate->exportDPI(), delegate->exportTransparent(),
                        delegate->exportDocumentBounds() != 0);
}

} // namespace scrivane
