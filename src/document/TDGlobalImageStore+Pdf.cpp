/*
 * Gives the image store its two PDF readings: the first page as a cairo surface, or null with the
 * reader's message, and the page size.
 */
#include "document/TDGlobalImageStore.h"

#include "document/TDPdfImporter.h"
#include "document/TDPdfPicture.h"

namespace scrivane {

std::shared_ptr<cairo_surface_t> TDGlobalImageStore::readPdfPicture(const QByteArray &pdf, QString *error)
{
    Outcome<std::shared_ptr<cairo_surface_t>> picture = TDPdfPicture::firstPage(pdf);
    if (!picture) {
        // error may be null; the reason is then dropped.
        if (error)
            *error = picture.message();
        return nullptr;
    }
    return std::move(*picture);
}

std::optional<Size> TDGlobalImageStore::readPdfPageSize(const QByteArray &pdf)
{
    return TDPdfImporter::pageSize(pdf);
}

} // namespace scrivane
