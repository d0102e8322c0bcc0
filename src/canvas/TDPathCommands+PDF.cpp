/*
 * Reads the picture of one selected PDF or EPS graphic into separate graphics through
 * TDPdfImporter. parsePDF checks canParsePDF first, so the importer is only reached with an open
 * document and exactly one importable graphic.
 */
#include "canvas/TDPathCommands.h"

#include "canvas/TDCommandTarget.h"
#include "document/TDDocument.h"
#include "document/TDPdfImporter.h"

#include <QDebug>

namespace scrivane {

bool TDPathCommands::canParsePDF() const
{
    return m_target.tdDocument() && m_target.selection().size() == 1 &&
           TDPdfImporter::canImport(*m_target.selection().front());
}

bool TDPathCommands::parsePDF(QString *error)
{
    if (!canParsePDF()) {
        if (error)
            *error = QStringLiteral("Select one graphic that shows a PDF or EPS picture.");
        return false;
    }
    // The selection changes under the import: the graphic is held here.
    const TDGraphicPtr graphic = m_target.selection().front();
    // A failed import is logged and its message is also passed back through error, which may be
    // null.
    if (const Outcome<void> parsed = TDPdfImporter::replaceWithPage(*m_target.tdDocument(), *graphic);
        !parsed) {
        qWarning().noquote() << QStringLiteral("Parse PDF:") << parsed.message();
        if (error)
            *error = parsed.message();
        return false;
    }
    return true;
}

} // namespace scrivane
