#include "document/TDGlobalImageStore.h"

#include "document/TDPdfImporter.h"
#include "document/TDPdfPicture.h"

namespace scrivane {

std::shared_ptr<cairo_surface_t> TDGlobalImageStore::readPdfPicture(const QByteArray &pdf, QString *error)
{
    return TDPdfPicture::firstPage(pdf, error);
}

std::optional<Size> TDGlobalImageStore::readPdfPageSize(const QByteArray &pdf)
{
    return TDPdfImporter::pageSize(pdf);
}

} // namespace scrivane
