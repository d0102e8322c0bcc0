/*
 * Maps identity to graphic and rebuilds lazily. find() first asks current(), which compares the
 * document's address and identity, the layer pointers in order, and each walked group's
 * childrenVersion. On any mismatch, rebuild() walks the layers and their nested groups depth-first
 * again.
 */
#include "app/TDGraphicIdentityIndex.h"

#include "document/TDDocument.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"

namespace scrivane {

TDGraphic *TDGraphicIdentityIndex::find(const TDDocument &document, quint64 identity)
{
    if (!current(document))
        rebuild(document);
    const auto found = m_graphics.find(identity);
    return found == m_graphics.end() ? nullptr : found->second;
}

bool TDGraphicIdentityIndex::current(const TDDocument &document) const
{
    // A document closed and another made at the same address has another
    // identity.
    if (m_document != &document || m_documentIdentity != document.objectId().value)
        return false;
    const auto &layers = document.layers();
    if (layers.size() != m_layers.size())
        return false;
    // Comparing pointers catches a layer that was replaced while the count stayed the same.
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].get() != m_layers[i])
            return false;
    for (const auto &[group, version] : m_groups)
        if (group->childrenVersion() != version)
            return false;
    return true;
}

void TDGraphicIdentityIndex::rebuild(const TDDocument &document)
{
    m_document = &document;
    m_documentIdentity = document.objectId().value;
    m_layers.clear();
    m_groups.clear();
    m_graphics.clear();
    for (const auto &layer : document.layers()) {
        // A null layer is still recorded, so the positional comparison in current() stays aligned.
        m_layers.push_back(layer.get());
        if (!layer)
            continue;
        // Layers themselves can be found by identity too.
        m_graphics.emplace(layer->objectId().value, layer.get());
        add(*layer);
    }
}

void TDGraphicIdentityIndex::add(TDGroup &group)
{
    // The group is recorded before its children, which keeps the parents-first order that
    // current() depends on.
    m_groups.emplace_back(&group, group.childrenVersion());
    for (const auto &graphic : group.graphics()) {
        if (!graphic)
            continue;
        // The first place wins, as the walk this replaces answered it.
        m_graphics.emplace(graphic->objectId().value, graphic.get());
        // The one test per graphic, at rebuild time only.
        if (auto *inner = dynamic_cast<TDGroup *>(graphic.get()))
            add(*inner);
    }
}

} // namespace scrivane
