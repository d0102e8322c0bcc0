/*
 * Reads PDF bytes handed over through a plain C interface for the preview plug-in: one function
 * returns the first page as a cairo surface, the other returns only the page size. Both turn bad
 * arguments, read failures and exceptions into a null or zero result instead of letting them cross
 * into the caller.
 */
#include "PdfPicturesModule.h"

#include "document/TDPdfImporter.h"
#include "document/TDPdfPicture.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

using namespace scrivane;

// Nothing may unwind into the plug-in that called.
cairo_surface_t *scrivane_pdf_first_page(const char *data, size_t size, char *error, size_t errorSize)
{
    const auto fail = [&](const QByteArray &message) -> cairo_surface_t * {
        if (error && errorSize) {
            // Truncated to errorSize minus one bytes and terminated: with errorSize 8, "no PDF
            // data" (11 bytes) becomes "no PDF ".
            const size_t n = std::min(size_t(message.size()), errorSize - 1);
            std::memcpy(error, message.constData(), n);
            error[n] = '\0';
        }
        return nullptr;
    };
    // A size beyond qsizetype cannot become a QByteArray.
    if (!data || size > size_t(std::numeric_limits<qsizetype>::max()))
        return fail("no PDF data");
    try {
        const Outcome<std::shared_ptr<cairo_surface_t>> picture =
            TDPdfPicture::firstPage(QByteArray(data, qsizetype(size)));
        if (!picture)
            return fail(picture.message().toUtf8());
        // Takes a reference of its own for the caller, because the shared pointer that holds the
        // surface goes away when this scope ends.
        return cairo_surface_reference(picture->get());
    } catch (const std::exception &e) {
        return fail(QByteArray("the PDF reader failed: ") + e.what());
    } catch (...) {
        return fail("the PDF reader failed");
    }
}

int scrivane_pdf_page_size(const char *data, size_t size, double *width, double *height)
{
    if (!data || !width || !height || size > size_t(std::numeric_limits<qsizetype>::max()))
        return 0;
    try {
        // fromRawData wraps the caller's bytes without copying them, so they only need to live
        // through this call.
        const std::optional<Size> page = TDPdfImporter::pageSize(QByteArray::fromRawData(data, qsizetype(size)));
        if (!page)
            return 0;
        *width = page->width;
        *height = page->height;
        return 1;
    } catch (...) {
        return 0;
    }
}
