// The plug-in glue of ScrivaneImporter: the factory, the instance with its
// interface table and reference count, and the metadata entry point that a
// program calls through that table (see platform/PluginInterface.h).

#include "MetadataImport.h"

#include "platform/PluginInstanceRecord.h"
#include "platform/PluginInterface.h"
#include "platform/PluginUUID.h"

#include <QString>

#include <cstdlib>
#include <exception>

namespace {

// The importer's own factory; programs that keep a list of metadata
// plug-ins record it beside the document types it reads.
constexpr const char *ImporterFactoryID = "D4B2E817-3C6A-4F05-A9E1-7B58C0F2D396";

// The interface table is the static one.
using ImporterPluginInstance = scrivane::PluginInstanceRecord<const MetadataImporterInterface *>;

void reportFailure(MetadataAttributes *attributes, const QString &message)
{
    // The callback is optional; the UTF-8 bytes live only until the call returns. Callers have
    // already checked attributes and functions.
    if (attributes->functions->reportFailure)
        attributes->functions->reportFailure(attributes, message.toUtf8().constData());
}

} // namespace

extern "C" {
// Declared with C linkage ahead of their definitions so that interfaceTable can point at them.
PluginResult MetadataImporterQueryInterface(void *thisInstance, PluginUUIDBytes interfaceID, void **result);
PluginRefCount MetadataImporterPluginAddRef(void *thisInstance);
PluginRefCount MetadataImporterPluginRelease(void *thisInstance);
std::uint8_t GetMetadataForFile(void *thisInstance, MetadataAttributes *attributes, const char *contentType,
                                const char *path);
}

namespace {
// One constant table for every instance, its slots in the order of MetadataImporterInterface's
// fields; QueryInterface hands out the instance pointer, whose record refers back to this table.
const MetadataImporterInterface interfaceTable = {
    nullptr,
    MetadataImporterQueryInterface,
    MetadataImporterPluginAddRef,
    MetadataImporterPluginRelease,
    GetMetadataForFile,
};
} // namespace

// Answers true when the package was read, with or without text; the instance and content type are
// ignored.
SCRIVANE_PLUGIN_EXPORT std::uint8_t GetMetadataForFile(void *, MetadataAttributes *attributes, const char *,
                                                       const char *path)
{
    // Without attributes or their functions no failure can be reported, so these cases return
    // false silently.
    if (!attributes || !attributes->functions || !path)
        return false;
    try {
        const auto found = scrivane::MetadataImport::getMetadataForFile(QString::fromUtf8(path));
        // A refused package passes the readers' Failure message to the host.
        if (!found) {
            reportFailure(attributes, found.message());
            return false;
        }
        // An empty optional means the drawing was read but holds no text: still a success, with no
        // attribute set.
        const std::optional<QString> &text = *found;
        // setString is optional; the size is passed explicitly, so the bytes need no terminator.
        if (text && attributes->functions->setString) {
            const QByteArray utf8 = text->toUtf8();
            attributes->functions->setString(attributes, scrivane::TextContentAttribute, utf8.constData(),
                                             std::size_t(utf8.size()));
        }
        return true;
    } catch (const std::exception &e) {
        reportFailure(attributes, QString::fromUtf8(e.what()));
    } catch (...) {
        reportFailure(attributes, QStringLiteral("The file could not be read."));
    }
    return false;
}

SCRIVANE_PLUGIN_EXPORT void *AllocMetadataImporterPluginType(const PluginUUIDBytes *factoryID)
{
    // Raw storage, made usable by start(), which is given the table and the factory ID before the
    // pointer is returned; a failed allocation returns null.
    auto *instance = static_cast<ImporterPluginInstance *>(std::malloc(sizeof(ImporterPluginInstance)));
    if (!instance)
        return nullptr;
    instance->start(&interfaceTable, factoryID);
    return instance;
}

SCRIVANE_PLUGIN_EXPORT void DeallocMetadataImporterPluginType(void *thisInstance)
{
    ImporterPluginInstance::destroy(thisInstance);
}

SCRIVANE_PLUGIN_EXPORT PluginResult MetadataImporterQueryInterface(void *thisInstance, PluginUUIDBytes interfaceID,
                                                                   void **result)
{
    // Both the importer interface and the base interface are served by the same table, so both
    // requests get the instance itself.
    const QUuid asked = scrivane::PluginUUID::fromBytes(interfaceID);
    if (asked == scrivane::PluginUUID::fromString(scrivane::MetadataImporterInterfaceID) ||
        asked == scrivane::PluginUUID::fromString(scrivane::PluginBaseInterfaceID)) {
        // The reference is added before the pointer is handed out, so the caller owns one
        // reference and must Release it.
        ImporterPluginInstance::of(thisInstance)->interface->AddRef(thisInstance);
        *result = thisInstance;
        return scrivane::PluginOK;
    }
    *result = nullptr;
    return scrivane::PluginNoInterface;
}

SCRIVANE_PLUGIN_EXPORT PluginRefCount MetadataImporterPluginAddRef(void *thisInstance)
{
    return ImporterPluginInstance::addRef(thisInstance);
}

SCRIVANE_PLUGIN_EXPORT PluginRefCount MetadataImporterPluginRelease(void *thisInstance)
{
    // The deallocator is handed to the record's release, which uses it to end the instance.
    return ImporterPluginInstance::release(thisInstance, DeallocMetadataImporterPluginType);
}

SCRIVANE_PLUGIN_EXPORT void *MetadataImporterPluginFactory(void *, const PluginUUIDBytes *typeID)
{
    // Only requests for the metadata importer type get an instance; a null or different type gets
    // null.
    if (!typeID || scrivane::PluginUUID::fromBytes(*typeID) !=
                       scrivane::PluginUUID::fromString(scrivane::MetadataImporterTypeID))
        return nullptr;
    // The factory ID recorded in each instance comes from this module's ImporterFactoryID,
    // converted to bytes.
    const PluginUUIDBytes factoryID =
        scrivane::PluginUUID::bytes(scrivane::PluginUUID::fromString(ImporterFactoryID));
    return AllocMetadataImporterPluginType(&factoryID);
}
