#pragma once

#include "model/TDModelTypes.h"
#include "platform/AffineTransform.h"
#include "platform/Geometry.h"
#include "platform/Outcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace scrivane {

class TDDocument;
class TDGraphic;
class TDImportReport;

// Turns the first page of a PDF (or of an EPS picture, through
// Ghostscript) into editable graphics: paths with fill and stroke styles,
// clipping groups, groups of forms, image rectangles, gradient-filled
// shapes and text rectangles.  The data is a stranger's: whatever cannot be
// read is skipped and noted, limits bound the work, and a failure changes
// nothing.
class TDPdfImporter {
public:
    // The first page as it is shown (its crop box, turned by its rotation),
    // in points; nothing for data that is no readable PDF.
    static std::optional<Size> pageSize(const QByteArray &pdf);
    // The graphics of the first page, bottom first, placed by `placement`,
    // which maps the unit square of the shown page (y down, the top left
    // corner at the origin) into the document.  Unreadable, with the
    // reason, when the data is no readable PDF or the page passes a limit.
    // What was skipped as unsupported is added to `notes` (for the log),
    // and what the person should know, counted, to `report`.
    static Outcome<TDGraphicArray> graphicsForFirstPage(const QByteArray &pdf,
                                                        const AffineTransform &placement,
                                                        QStringList *notes = nullptr,
                                                        TDImportReport *report = nullptr);
    // Whether the graphic shows a picture the command below takes: its fill
    // is an image of PDF or EPS data.
    static bool canImport(const TDGraphic &graphic);
    // The command: the graphics of the first page of the graphic's picture
    // join the document's current layer, where the picture lay, and the
    // graphic leaves the document, as one undo step named "Import PDF";
    // the person is told in the document's window what of the page was
    // left out.  Otherwise the failure, with nothing changed: Unsupported
    // for a graphic without such a picture, Unreadable for a picture that
    // cannot be read, Refused when the page draws nothing to import or the
    // document has no layer to take it.
    static Outcome<void> replaceWithPage(TDDocument &document, TDGraphic &graphic);
    // The notice of what an import left out; empty when nothing was.
    static QString notice(const TDImportReport &report);
};

} // namespace scrivane
