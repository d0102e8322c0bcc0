#pragma once

#include "document/TDPdfLimits.h"
#include "platform/Color.h"
#include "platform/Outcome.h"

#include "document/TDQpdf.h"

#include <QImage>

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

typedef struct _cairo_surface cairo_surface_t;

namespace scrivane {

// The first page of a PDF as a picture that an image fill can show: the
// page drawn by poppler into a cairo recording surface whose extents are
// the page as it is shown (its crop box, turned by its rotation), so that
// it draws as sharp vectors at any zoom and into PDF output.
//
// poppler runs in our process on a stranger's data, so the page is first
// measured against the importer's limits: the data's size, the page's
// size, the pixels of every image it reaches (inline ones too), the
// decoded size of its streams, and the operators its content runs with
// every form counted each time it is drawn.
class TDPdfPicture {
public:
    // The picture (never null); Refused when the data passes a limit,
    // Unsupported without poppler, Unreadable when poppler cannot read it
    // or it has no page.
    static Outcome<std::shared_ptr<cairo_surface_t>> firstPage(const QByteArray &pdf,
                                                               const TDPdfLimits &limits = TDPdfLimits());
    // Whether the first page stays within the limits: Refused, with the
    // reason, when it passes one, Unreadable when qpdf cannot read the
    // data or find its first page.
    static Outcome<void> withinLimits(const QByteArray &pdf, const TDPdfLimits &limits);

    // An image XObject of a page drawn by poppler, one pixel per sample,
    // top row first: for the encodings qpdf does not undo (CCITT fax,
    // JBIG2, JPEG 2000).  `colorSpaces` is the page's ColorSpace resources
    // (where the image may name its space); a stencil mask paints
    // `stencil`.  Nothing, with the reason, when poppler cannot draw it.
    static std::optional<QImage> imageOf(QPDFObjectHandle image, QPDFObjectHandle colorSpaces,
                                         const Color &stencil, qint64 maximumPixels, QString *why);
};

} // namespace scrivane
