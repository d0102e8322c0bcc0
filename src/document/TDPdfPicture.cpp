#include "document/TDPdfPicture.h"

#include "platform/LoadedLibrary.h"

#include <poppler.h>

#include <cairo.h>

#include <cmath>

namespace scrivane {

namespace {

// The same bound on a page's sides as the importer's.
constexpr double MaximumSide = 1e7;

// poppler and the ~30 libraries it pulls in are loaded the first time a PDF
// picture is drawn, not when the program or a plug-in starts: most drawings
// have none, and linking them costs a thumbnail process most of its time.
struct Poppler {
    decltype(&g_bytes_new) bytesNew = nullptr;
    decltype(&g_bytes_unref) bytesUnref = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&poppler_document_new_from_bytes) documentNewFromBytes = nullptr;
    decltype(&poppler_document_get_n_pages) documentGetNPages = nullptr;
    decltype(&poppler_document_get_page) documentGetPage = nullptr;
    decltype(&poppler_page_get_size) pageGetSize = nullptr;
    decltype(&poppler_page_render_for_printing) pageRenderForPrinting = nullptr;
    QString failure;

    Poppler()
    {
        LoadedLibrary library(SCRIVANE_POPPLER_GLIB_LIBRARY);
        const bool found =
            library.resolve(bytesNew, "g_bytes_new") && library.resolve(bytesUnref, "g_bytes_unref") &&
            library.resolve(errorFree, "g_error_free") && library.resolve(objectUnref, "g_object_unref") &&
            library.resolve(documentNewFromBytes, "poppler_document_new_from_bytes") &&
            library.resolve(documentGetNPages, "poppler_document_get_n_pages") &&
            library.resolve(documentGetPage, "poppler_document_get_page") &&
            library.resolve(pageGetSize, "poppler_page_get_size") &&
            library.resolve(pageRenderForPrinting, "poppler_page_render_for_printing");
        if (!found)
            failure = library.failure() + QLatin1Char('.');
    }

    static const Poppler &shared()
    {
        static const Poppler poppler;
        return poppler;
    }
};

} // namespace

Outcome<std::shared_ptr<cairo_surface_t>> TDPdfPicture::firstPage(const QByteArray &pdf,
                                                                  const TDPdfLimits &limits)
{
    const auto fail = [](const QString &reason, FailureCode code = FailureCode::Unreadable) {
        return Failure{code, QStringLiteral("The PDF picture is not drawn: %1").arg(reason)};
    };
    if (pdf.isEmpty())
        return fail(QStringLiteral("it holds no data."));
    if (const Outcome<void> within = withinLimits(pdf, limits); !within)
        return fail(within.message(), within.code());
    QString why;

    const Poppler &poppler = Poppler::shared();
    if (!poppler.failure.isEmpty())
        return fail(poppler.failure, FailureCode::Unsupported);
    GBytes *bytes = poppler.bytesNew(pdf.constData(), size_t(pdf.size()));
    GError *failure = nullptr;
    PopplerDocument *document = poppler.documentNewFromBytes(bytes, nullptr, &failure);
    poppler.bytesUnref(bytes);
    if (!document) {
        why = QStringLiteral("poppler cannot read it (%1).")
                  .arg(QString::fromUtf8(failure ? failure->message : "no reason given"));
        if (failure)
            poppler.errorFree(failure);
        return fail(why);
    }
    PopplerPage *page =
        poppler.documentGetNPages(document) > 0 ? poppler.documentGetPage(document, 0) : nullptr;
    std::shared_ptr<cairo_surface_t> picture;
    if (!page) {
        why = QStringLiteral("it has no page.");
    } else {
        double width = 0, height = 0;
        poppler.pageGetSize(page, &width, &height);
        if (!(width > 0 && height > 0 && width <= MaximumSide && height <= MaximumSide)) {
            why = QStringLiteral("its first page has no usable size.");
        } else {
            const cairo_rectangle_t extents{0, 0, width, height};
            cairo_surface_t *surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
            cairo_t *cr = cairo_create(surface);
            // Drawn as for print: images keep their own pixels instead of
            // being cut down to one pixel a point, which would blur them
            // as soon as the picture is zoomed or scaled up.
            poppler.pageRenderForPrinting(page, cr);
            cairo_destroy(cr);
            if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
                picture.reset(surface, &cairo_surface_destroy);
            } else {
                why = QStringLiteral("cairo could not record it (%1).")
                          .arg(QString::fromUtf8(cairo_status_to_string(cairo_surface_status(surface))));
                cairo_surface_destroy(surface);
            }
        }
        poppler.objectUnref(page);
    }
    poppler.objectUnref(document);
    if (!picture)
        return fail(why);
    return picture;
}

} // namespace scrivane
