#include "document/TDDocument.h"

#include "document/TDGraphicsPasteboard.h"
#include "document/TDGraphicsRendering.h"
#include "document/TDImageExport.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "platform/KeyedArchiver.h"
#include "platform/LinkService.h"

#include <QDebug>

namespace scrivane {

std::unique_ptr<TDDocument> TDDocument::withLink(const std::shared_ptr<Link> &link)
{
    auto document = std::make_unique<TDDocument>();
    if (!link)
        return document;
    document->m_link = link;
    link->setRepresentedObject(document.get());
    // Another program sent these bytes: they go through the reader that
    // checks every value of an archive.
    const QByteArray archive = LinkService::appData(link->linkData());
    const TDGraphicArray graphics = TDGraphicsPasteboard::graphicsWithArchivedData(archive);
    if (!graphics.empty() && document->currentLayer())
        document->currentLayer()->addGraphics(graphics);
    document->undoManager()->removeAllActions();
    document->TDDocumentBase::updateChangeCount(ChangeKind::Cleared);
    return document;
}

bool TDDocument::saveLink()
{
    if (!m_link)
        return false;
    // The graphics inside the layers go back, not the layers: the other
    // side puts them into a layer of its own, and sending layers would
    // nest one more layer with every round trip.
    TDGraphicArray graphics;
    for (const auto &layer : m_layers)
        graphics.insert(graphics.end(), layer->graphics().begin(), layer->graphics().end());
    if (graphics.empty())
        return false;
    const std::optional<QByteArray> bytes = TDGraphicsPasteboard::linkDataForGraphics(graphics);
    const std::optional<PropertyList> data = bytes ? PropertyList::fromData(*bytes) : std::nullopt;
    if (!data)
        return false;
    m_link->setLinkData(*data);
    m_link->setImage(TDImageExport::PNGData(TDGraphicsRendering::imageForGraphics(graphics, 1, false)),
                     QStringLiteral("png"));
    m_link->sendEdit();
    m_undoManager->removeAllActions();
    TDDocumentBase::updateChangeCount(ChangeKind::Cleared);
    return true;
}

void TDDocument::closeLinkIfNeeded()
{
    if (!m_link)
        return;
    const std::shared_ptr<Link> link = std::move(m_link);
    m_link.reset();
    link->setRepresentedObject(nullptr);
    link->closeLink();
    TDDocumentBase::updateChangeCount(ChangeKind::Cleared);
}

QString TDDocument::displayName() const
{
    if (m_link)
        return QStringLiteral("Graphics from %1 (%2)")
            .arg(m_link->sourceName(), m_link->sourceApplicationName());
    return TDDocumentBase::displayName();
}

} // namespace scrivane
