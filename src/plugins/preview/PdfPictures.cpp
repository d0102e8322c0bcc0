// The preview plug-in's own PDF reader for image fills: the reader and the
// libraries it needs (qpdf and what qpdf loads) cost a thumbnailer that
// draws one drawing and exits more than the drawing itself, and most
// drawings have no PDF picture.  So they live in a module beside this
// plug-in, ScrivanePdfPictures.so, loaded the first time a drawing needs a
// PDF picture.  These definitions take the place of the document library's
// own (TDGlobalImageStore+Pdf.cpp), which is then never linked in here.

#include "document/TDGlobalImageStore.h"
#include "pdf/PdfPicturesModule.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cairo.h>
#include <dlfcn.h>

namespace scrivane {

namespace {

struct PdfReader {
    decltype(&scrivane_pdf_first_page) firstPage = nullptr;
    decltype(&scrivane_pdf_page_size) pageSize = nullptr;
    QString error;
};

const PdfReader &reader()
{
    static const PdfReader loaded = [] {
        PdfReader r;
        // Beside this plug-in, wherever it was installed or built.
        Dl_info self{};
        if (!dladdr(reinterpret_cast<const void *>(&reader), &self) || !self.dli_fname) {
            r.error = QStringLiteral("the preview plug-in cannot find its own folder");
            return r;
        }
        const QString path = QFileInfo(QFile::decodeName(self.dli_fname)).absolutePath() +
                             QStringLiteral("/") + QStringLiteral(SCRIVANE_PDF_PICTURES_MODULE);
        // Kept loaded: the pictures it made are drawn with its code.
        void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            r.error = QString::fromLocal8Bit(dlerror());
            return r;
        }
        r.firstPage = reinterpret_cast<decltype(r.firstPage)>(dlsym(handle, "scrivane_pdf_first_page"));
        r.pageSize = reinterpret_cast<decltype(r.pageSize)>(dlsym(handle, "scrivane_pdf_page_size"));
        if (!r.firstPage || !r.pageSize)
            r.error = QStringLiteral("%1 is not the PDF reader of this version").arg(path);
        return r;
    }();
    return loaded;
}

} // namespace

std::shared_ptr<cairo_surface_t> TDGlobalImageStore::readPdfPicture(const QByteArray &pdf, QString *error)
{
    const PdfReader &r = reader();
    if (!r.firstPage) {
        if (error)
            *error = QStringLiteral("PDF pictures cannot be drawn: %1").arg(r.error);
        return nullptr;
    }
    char message[512] = {};
    cairo_surface_t *picture = r.firstPage(pdf.constData(), size_t(pdf.size()), message, sizeof message);
    if (!picture) {
        if (error)
            *error = QString::fromUtf8(message);
        return nullptr;
    }
    return std::shared_ptr<cairo_surface_t>(picture, cairo_surface_destroy);
}

std::optional<Size> TDGlobalImageStore::readPdfPageSize(const QByteArray &pdf)
{
    const PdfReader &r = reader();
    double width = 0, height = 0;
    if (!r.pageSize || !r.pageSize(pdf.constData(), size_t(pdf.size()), &width, &height))
        return std::nullopt;
    return Size(float(width), float(height));
}

} // namespace scrivane
