#include "document/TDLinkedEditing.h"

#include "document/TDDocument.h"
#include "document/TDGraphicsPasteboard.h"
#include "document/TDGraphicsRendering.h"
#include "document/TDImageExport.h"
#include "model/TDLayer.h"
#include "platform/LinkService.h"

namespace scrivane {

bool TDLinkedEditing::saveLink()
{
    if (!m_link)
        return false;
    // The graphics inside the layers go back, not the layers: the other
    // side puts them into a layer of its own, and sending layers would
    // nest one more layer with every round trip.
    TDGraphicArray graphics;
    for (const auto &layer : m_document.layers())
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
    m_document.undoManager()->removeAllActions();
    // Past the document's gate: a send leaves it clean whatever the undo
    // manager is doing.
    m_document.TDDocumentBase::updateChangeCount(TDDocumentBase::ChangeKind::Cleared);
    return true;
}

void TDLinkedEditing::closeLinkIfNeeded()
{
    if (!m_link)
        return;
    const std::shared_ptr<Link> link = std::move(m_link);
    m_link.reset();
    link->setRepresentedObject(nullptr);
    link->closeLink();
    m_document.TDDocumentBase::updateChangeCount(TDDocumentBase::ChangeKind::Cleared);
}

} // namespace scrivane
