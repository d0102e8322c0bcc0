#pragma once

#include "model/TDModelTypes.h"
#include "platform/Outcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace scrivane {

class TDDocument;

// The export of a document: the formats the export panel offers, the
// graphics an export covers (the visible drawing or the selection), and
// the file data or file it writes.  Works on the document it is handed,
// which must outlive it; it keeps nothing of its own between calls.
class TDDocumentExport {
public:
    struct ExportFormat {
        ExportFileFormat format;
        QString name;
        QStringList extensions;
        bool resolution;
        bool transparency;
    };

    explicit TDDocumentExport(TDDocument &document) : m_document(document) {}

    static const std::vector<ExportFormat> &exportFormats();
    static const ExportFormat *exportFormatFor(ExportFileFormat format);
    // The graphics an export covers: visible graphics for the document
    // scope, else the sorted selection.
    TDGraphicArray exportGraphics(bool documentScope) const;
    // Follows the export accessory's format: enables its resolution and
    // transparency controls and answers the allowed extensions (empty:
    // any name).
    QStringList exportFormat() const;
    // The file data of an export; fails for SVG (a file or a folder, see
    // writeSVGRepresentationToFile) (Unsupported) and for empty output
    // (Refused).
    Outcome<QByteArray> exportData(ExportFileFormat format, int dpi, bool transparent,
                                   bool documentScope) const;
    // Writes the export atomically.
    Outcome<void> exportToFile(const QString &path, ExportFileFormat format, int dpi, bool transparent,
                               bool documentScope) const;
    // The SVG document of the drawing (every layer, hidden ones present but
    // not shown, over the paper) or of the selected graphics (over their
    // drawing bounds), white underneath when `opaque`.
    QByteArray SVGRepresentationFromSelection(bool selectionOnly, bool opaque = false) const;
    // Writes it at `path`: one file, or a folder with the SVG file and the
    // images it refers to.  Graphics whose effects are written as pictures
    // are drawn at `dpi`, or at twice their effect resolution when that is
    // more.  What stood at the path is replaced only by a complete export.
    Outcome<void> writeSVGRepresentationToFile(const QString &path, bool selectionOnly, bool opaque = false,
                                               int dpi = 72) const;
    // The end of the export panel: with `accepted`, the accessory's
    // settings are read from the application delegate and the file
    // written; without, it fails as Cancelled.
    Outcome<void> exportPanelDidEnd(const QString &path, bool accepted) const;

private:
    TDDocument &m_document;
};

} // namespace scrivane
