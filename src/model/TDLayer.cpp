/*
 * Creates layers in four ways: empty, with a name in a document, from a dictionary, or from a
 * keyed archive. Each way starts from a visible, unlocked layer, and the layer reports its own
 * class name above the group's.
 */
#include "model/TDLayer.h"

#include "model/TDDictionaryReader.h"
#include "model/TDGraphicArchive.h"
#include "platform/KeyedUnarchiver.h"

#include <QDebug>

namespace scrivane {

TDLayer::TDLayer()
{
    // The quiet setters give every new layer its initial flags, including layers about to be read
    // from a file.
    setVisibleQuiet(true);
    setLockedQuiet(false);
}

std::shared_ptr<TDLayer> TDLayer::layerWithName(const QString &name, TDDocumentInterface *document)
{
    auto layer = std::make_shared<TDLayer>();
    layer->initWithName(name, document);
    return layer;
}

void TDLayer::initWithName(const QString &name, TDDocumentInterface *document)
{
    setName(name);
    // Only the name and document reference are set, so no child is touched and no counter name
    // replaces the given one.
    setDocumentReference(document);
}

QString TDLayer::defaultNameFormat() const
{
    return QStringLiteral("Layer");
}

std::shared_ptr<TDLayer> TDLayer::objectWithYAML(const PropertyList &dictionary)
{
    auto layer = std::make_shared<TDLayer>();
    layer->initWithDictionary(dictionary);
    return layer;
}

QStringList TDLayer::archiveClassHierarchy() const
{
    return {QStringLiteral("TDLayer"), QStringLiteral("TDGroup"), QStringLiteral("TDGraphic"),
            QStringLiteral("NSObject")};
}

std::shared_ptr<Archivable> TDLayer::decode(KeyedUnarchiver &unarchiver)
{
    // The group's key set is passed so a layer reads the same keys a group does.
    return TDGraphicArchive::decodeStored(unarchiver, "TDLayer", std::make_shared<TDLayer>(),
                                          TDGraphicArchive::StoredReader(), &groupKeys());
}

} // namespace scrivane
