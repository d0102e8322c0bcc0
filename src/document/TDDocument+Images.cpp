/*
 * Forwards a document's image work to the single TDGlobalImageStore instance, always passing this
 * document's imageStoreRef so the store ties each image to it.
 */
#include "document/TDDocument.h"
#include "document/TDGlobalImageStore.h"

namespace scrivane {

void TDDocument::releaseDocumentImages(const TDDocument *document)
{
    // A null document is ignored.
    if (document)
        TDGlobalImageStore::instance().releaseDocumentImages(document->imageStoreRef());
}

QString TDDocument::addImage(const QByteArray &data, const QString &name, const QString &extension)
{
    return TDGlobalImageStore::instance().addGlobalImage(data, name, extension, imageStoreRef());
}

QString TDDocument::addImage(const QByteArray &data, const QString &extension)
{
    // Same as the named form, with an empty name.
    return TDGlobalImageStore::instance().addGlobalImage(data, QString(), extension, imageStoreRef());
}

void TDDocument::addImage(const QString &key)
{
    TDGlobalImageStore::instance().addImage(key, imageStoreRef());
}

} // namespace scrivane
