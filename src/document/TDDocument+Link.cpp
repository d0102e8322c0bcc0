/*
 * Makes a document from an incoming link: the link's archived data becomes graphics on the current
 * layer, then undo actions and the change count are cleared so the document opens unchanged. While
 * a link is set, displayName names its source.
 */
#include "document/TDDocument.h"

#include "document/TDGraphicsPasteboard.h"
#include "model/TDGroup.h"
#include "platform/LinkService.h"

namespace scrivane {

std::unique_ptr<TDDocument> TDDocument::withLink(const std::shared_ptr<Link> &link)
{
    auto document = std::make_unique<TDDocument>();
    // A null link gives a plain empty document.
    if (!link)
        return document;
    document->m_linkedEditing.m_link = link;
    link->setRepresentedObject(document.get());
    // Another program sent these bytes: they go through the reader that
    // checks every value of an archive.
    const QByteArray archive = LinkService::appData(link->linkData());
    const TDGraphicArray graphics = TDGraphicsPasteboard::graphicsWithArchivedData(archive);
    if (!graphics.empty() && document->currentLayer())
        document->currentLayer()->addGraphics(graphics);
    // Done after adding, so the load cannot be undone.
    document->undoManager()->removeAllActions();
    document->TDDocumentBase::updateChangeCount(ChangeKind::Cleared);
    return document;
}

QString TDDocument::displayName() const
{
    if (const std::shared_ptr<Link> &link = m_linkedEditing.link())
        return QStringLiteral("Graphics from %1 (%2)").arg(link->sourceName(), link->sourceApplicationName());
    return TDDocumentBase::displayName();
}

} // namespace scrivane
