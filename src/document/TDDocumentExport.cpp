/*
 * Exports a document in the formats listed by exportFormats, driven by the application delegate
 * that holds the export panel's settings. exportFormat adjusts the panel to the chosen format.
 * exportPanelDidEnd reads the settings and calls exportToFile. That routes SVG to the SVG writer,
 * streams PDF and EPS through a TDRenderingView into a QSaveFile, and writes the other formats
 * from exportData. exportData renders a bitmap at dpi/72 scale or a vector representation.
 */
#include "document/TDDocumentExport.h"

#include "document/TDDocument.h"
#include "document/TDGraphicsRendering.h"
#include "document/TDImageExport.h"
#include "document/TDRenderingView.h"
#include "model/TDApplicationServices.h"
#include "model/TDGraphic.h"
#include "model/TDGraphicViewInterface.h"

#include <QSaveFile>

#include <algorithm>

namespace scrivane {

const std::vector<TDDocumentExport::ExportFormat> &TDDocumentExport::exportFormats()
{
    // The two flags decide whether the panel enables its resolution and transparency controls;
    // exportFormatFor matches entries by format value, not position.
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

const TDDocumentExport::ExportFormat *TDDocumentExport::exportFormatFor(ExportFileFormat format)
{
    const auto &formats = exportFormats();
    const auto it = std::find_if(formats.begin(), formats.end(),
                                 [format](const ExportFormat &f) { return f.format == format; });
    // Answers nullptr for a format not in the table; callers treat that as nothing to export.
    return it == formats.end() ? nullptr : &*it;
}

TDGraphicArray TDDocumentExport::exportGraphics(bool documentScope) const
{
    return documentScope ? m_document.visibleGraphics() : m_document.sortedSelectedGraphics();
}

QStringList TDDocumentExport::exportFormat() const
{
    TDAppDelegateInterface *delegate = m_document.services().appDelegate;
    // Without a delegate there is no panel to adjust, and the empty list means any name.
    if (!delegate)
        return {};
    const ExportFormat *format = exportFormatFor(delegate->exportFormat());
    if (!format)
        return {};
    delegate->enableResolution(format->resolution);
    delegate->enableTransparent(format->transparency);
    // A non-zero exportDocumentBounds selects the document scope (visible graphics), zero the
    // selection.
    const TDGraphicArray graphics = exportGraphics(delegate->exportDocumentBounds() != 0);
    const bool containsImage = std::any_of(graphics.begin(), graphics.end(),
                                           [](const TDGraphicPtr &g) { return g->containsImage(); });
    // The SVG entry is retitled whichever format is chosen, so it reads "SVG Folder" whenever the
    // current scope holds an image.
    delegate->setExportFormatTitle(ExportFileFormat::Svg,
                                   containsImage ? QStringLiteral("SVG Folder") : QStringLiteral("SVG"));
    // An SVG with images is a folder: any name.
    if (format->format == ExportFileFormat::Svg && containsImage)
        return {};
    return format->extensions;
}

Outcome<QByteArray> TDDocumentExport::exportData(ExportFileFormat kind, int dpi, bool transparent,
                                                 bool documentScope) const
{
    const ExportFormat *format = exportFormatFor(kind);
    // SVG is refused here because its export may be a folder; exportToFile sends it to
    // writeSVGRepresentationToFile instead.
    if (!format || kind == ExportFileFormat::Svg)
        return Failure{FailureCode::Unsupported,
                       QStringLiteral("There is nothing to export in this format.")};
    // A dpi below 1 becomes 72, which makes the scale 1.
    if (dpi < 1)
        dpi = 72;
    const TDGraphicArray graphics = exportGraphics(documentScope);
    QByteArray data;
    if (format->resolution) {
        const float scale = float(dpi) / 72.0f;
        // The document scope renders within the paper bounds, the selection on its own. The
        // negated transparent flag asks for an opaque background.
        const QImage image = documentScope
                                 ? TDGraphicsRendering::imageForGraphics(graphics, scale, !transparent,
                                                                         m_document.paperBounds())
                                 : TDGraphicsRendering::imageForGraphics(graphics, scale, !transparent);
        // The factor is the inverse of the scale: 300 dpi gives a scale of about 4.17 and a factor
        // of 0.24.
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
        // Of the resolution formats, only SVG lacks a case, and it was refused above.
        default:
            break;
        }
    } else {
        const Rect bounds = documentScope ? m_document.paperBounds()
                                          : TDGraphicsRendering::drawingBoundsForGraphics(graphics);
        data = kind == ExportFileFormat::Eps
                   ? TDGraphicsRendering::EPSRepresentationForGraphics(graphics, !transparent, bounds)
                   : TDGraphicsRendering::PDFRepresentationForGraphics(graphics, !transparent, bounds);
    }
    // An empty result from any encoder or renderer becomes a Refused failure.
    if (data.isEmpty())
        return Failure{FailureCode::Refused, QStringLiteral("There is nothing to export in this format.")};
    return data;
}

Outcome<void> TDDocumentExport::exportToFile(const QString &path, ExportFileFormat format, int dpi,
                                             bool transparent, bool documentScope) const
{
    // The SVG writer takes the inverse flags: selection only when not the document scope, and
    // opaque when not transparent.
    if (format == ExportFileFormat::Svg)
        return writeSVGRepresentationToFile(path, !documentScope, !transparent, dpi);
    if (format == ExportFileFormat::Eps || format == ExportFileFormat::Pdf) {
        // PDF and EPS go into the file as they are made: a large drawing's
        // file is never held whole beside the drawing.
        const TDGraphicArray graphics = exportGraphics(documentScope);
        const Rect bounds = documentScope ? m_document.paperBounds()
                                          : TDGraphicsRendering::drawingBoundsForGraphics(graphics);
        // An empty bounds rectangle is refused before any file is opened.
        if (bounds.isEmpty())
            return Failure{FailureCode::Refused,
                           QStringLiteral("There is nothing to export in this format.")};
        TDRenderingView view(bounds, graphics, &m_document);
        view.setTransparent(transparent);
        QSaveFile file(path);
        // QSaveFile replaces the target only on commit, so a failed render leaves what stood at
        // the path. When the render failed without a file error, the message says it could not be
        // made.
        if (!file.open(QIODevice::WriteOnly) ||
            !view.writeVectorRepresentation(&file, format == ExportFileFormat::Pdf) || !file.commit())
            return Failure{FailureCode::Unwritable,
                           QStringLiteral("The export could not be written to “%1”: %2")
                               .arg(path, file.error() != QFileDevice::NoError
                                              ? file.errorString()
                                              : QStringLiteral("it could not be made"))};
        return {};
    }
    const Outcome<QByteArray> data = exportData(format, dpi, transparent, documentScope);
    if (!data)
        return data.failure();
    QSaveFile file(path);
    // A short write counts as a failure. Without commit, the save file is discarded and the target
    // is untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(*data) != data->size() || !file.commit())
        return Failure{
            FailureCode::Unwritable,
            QStringLiteral("The export could not be written to “%1”: %2").arg(path, file.errorString())};
    return {};
}

Outcome<void> TDDocumentExport::exportPanelDidEnd(const QString &path, bool accepted) const
{
    // A cancelled panel fails with no message, so callers can tell it from an error.
    if (!accepted)
        return Failure{FailureCode::Cancelled, QString()};
    TDAppDelegateInterface *delegate = m_document.services().appDelegate;
    if (!delegate)
        return Failure{FailureCode::Failed, QStringLiteral("The export settings could not be read.")};
    // The delegate's settings are read only now, at the end of the panel, so the file gets what
    // was chosen last.
    return exportToFile(path, delegate->exportFormat(), delegate->exportDPI(), delegate->exportTransparent(),
                        delegate->exportDocumentBounds() != 0);
}

} // namespace scrivane
