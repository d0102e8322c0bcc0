/*
 * Replaces the single selected graphic that shows a PDF or EPS picture with its page through
 * TDPdfImporter. canParsePDF decides whether the action applies. parsePDF reports a refusal or the
 * importer's reason through the optional error string and logs the importer's failures.
 */
#include "canvas/TDGraphicView.h"

#include "document/TDDocument.h"
#include "document/TDPdfImporter.h"

#include <QDebug>

namespace scrivane {

bool TDGraphicView::canParsePDF() const
{
    // Needs a document and exactly one selected graphic that the importer accepts.
    return m_document && m_selection.graphics().size() == 1 && TDPdfImporter::canImport(*m_selection.graphics().front());
}

bool TDGraphicView::parsePDF(QString *error)
{
    if (!canParsePDF()) {
        if (error)
            *error = QStringLiteral("Select one graphic that shows a PDF or EPS picture.");
        return false;
    }
    // The selection changes under the import: the graphic is held here.
    const TDGraphicPtr graphic = m_selection.graphics().front();
    QString why;
    if (!TDPdfImporter::replaceWithPage(*m_document, *graphic, &why)) {
        qWarning().noquote() << QStringLiteral("Parse PDF:") << why;
        if (error)
            *error = why;
        return false;
    }
    return true;
}

} // namespace scrivane
