/*
 * Turns one image XObject into a QImage of its own pixel size. qpdf copies the image into a new
 * one-page document whose page is the image's width and height in points, and writes that document
 * to memory. firstPage renders it, and cairo paints the result onto the QImage. The stencil colour
 * is set as the fill colour before the image is drawn, and the given colour space dictionary is
 * copied along with it.
 */
#include "document/TDPdfPicture.h"

#include "document/TDPdfObjects.h"

#include "document/TDQpdf.h"

#include <cairo.h>

#include <cstdio>

namespace scrivane {

// Returns nothing, with the reason in `why` when one is given, in these cases: the image is not an
// indirect stream, it lacks a positive size, it has more than `maximumPixels` samples, it cannot
// be copied or rendered, or it comes out wholly transparent.
std::optional<QImage> TDPdfPicture::imageOf(QPDFObjectHandle image, QPDFObjectHandle colorSpaces,
                                            const Color &stencil, qint64 maximumPixels, QString *why)
{
    const auto fail = [why](const QString &reason) -> std::optional<QImage> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (!image.isStream() || !image.isIndirect())
        return fail(QStringLiteral("it is no image stream"));
    QPDFObjectHandle dictionary = image.getDict();
    const auto width = TDPdfObjects::integer(dictionary.getKey("/Width"));
    const auto height = TDPdfObjects::integer(dictionary.getKey("/Height"));
    if (!width || !height || *width < 1 || *height < 1)
        return fail(QStringLiteral("it has no width and height"));
    // The product is taken in 64 bits, so 70000 × 70000 (4.9e9, past the range of int) still
    // compares correctly.
    if (qint64(*width) * qint64(*height) > maximumPixels)
        return fail(QStringLiteral("it has more than %1 pixels").arg(maximumPixels));

    // A page of the image's size that draws it alone, one point a sample.
    QByteArray pdf;
    try {
        QPDF page;
        page.emptyPDF();
        page.setSuppressWarnings(true);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Im0", page.copyForeignObject(image));
        resources.replaceKey("/XObject", xobjects);
        if (colorSpaces.isDictionary()) {
            QPDF *owner = image.getOwningQPDF();
            // Only indirect objects are handed to copyForeignObject here, so a direct dictionary
            // is first made indirect in the image's own document; one with no owning document is
            // left out.
            QPDFObjectHandle spaces =
                colorSpaces.isIndirect() || !owner ? colorSpaces : owner->makeIndirectObject(colorSpaces);
            if (spaces.isIndirect())
                resources.replaceKey("/ColorSpace", page.copyForeignObject(spaces));
        }
        const Color ink = stencil.toCalibratedRGB();
        char content[160];
        // For a 3 × 2 image the content reads "r g b rg q 3 0 0 2 0 0 cm /Im0 Do Q" on a [0 0 3 2]
        // page, which stretches the image's unit square to 3 by 2 points.
        std::snprintf(content, sizeof content, "%.4f %.4f %.4f rg q %d 0 0 %d 0 0 cm /Im0 Do Q",
                      ink.redComponent(), ink.greenComponent(), ink.blueComponent(), *width, *height);
        QPDFObjectHandle pageObject = page.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + std::to_string(*width) + " " +
                                    std::to_string(*height) + "] >>"));
        pageObject.replaceKey("/Resources", resources);
        pageObject.replaceKey("/Contents", page.newStream(content));
        page.addPage(pageObject, false);
        QPDFWriter writer(page);
        writer.setOutputMemory();
        writer.write();
        const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
        pdf = QByteArray(reinterpret_cast<const char *>(written->getBuffer()), qsizetype(written->getSize()));
    } catch (const std::exception &e) {
        return fail(QStringLiteral("it cannot be copied (%1)").arg(QString::fromUtf8(e.what())));
    }

    const Outcome<std::shared_ptr<cairo_surface_t>> picture = firstPage(pdf);
    if (!picture)
        return fail(picture.message());
    // Qt's premultiplied ARGB32 has the same layout as cairo's ARGB32, so cairo draws straight
    // into the QImage's bits.
    QImage pixels(*width, *height, QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull())
        return fail(QStringLiteral("there is no memory for its pixels"));
    pixels.fill(Qt::transparent);
    cairo_surface_t *target = cairo_image_surface_create_for_data(
        pixels.bits(), CAIRO_FORMAT_ARGB32, pixels.width(), pixels.height(), int(pixels.bytesPerLine()));
    cairo_t *cr = cairo_create(target);
    cairo_set_source_surface(cr, picture->get(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    const bool drawn = cairo_surface_status(target) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(target);
    if (!drawn)
        return fail(QStringLiteral("cairo could not draw it"));
    // poppler draws nothing, and says so only on its error stream, where it
    // cannot decode an image.
    bool painted = false;
    // Stops at the first pixel with any alpha; an image whose every sample renders transparent is
    // refused the same way.
    for (int y = 0; y < pixels.height() && !painted; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width() && !painted; ++x)
            painted = qAlpha(line[x]) != 0;
    }
    if (!painted)
        return fail(QStringLiteral("poppler could not decode it"));
    // Converted from premultiplied to plain alpha for the caller.
    return pixels.convertToFormat(QImage::Format_ARGB32);
}

} // namespace scrivane
