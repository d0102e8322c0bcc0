// The plug-in glue of ScrivanePreview: the factory, the instance with its
// interface table and reference count, and the drawing entry points that
// a program calls through that table (see platform/PluginInterface.h).

#include "PreviewGeneration.h"

#include "platform/PluginInstanceRecord.h"
#include "platform/PluginInterface.h"
#include "platform/PluginUUID.h"

#include <QString>

#include <cstdlib>
#include <exception>

namespace {

// The generator's own factory; programs that keep a list of preview
// plug-ins record it beside the document types it draws.
constexpr const char *PreviewFactoryID = "A6C3F0D2-5B7E-4E19-9D84-2F1A6B3C7E50";

// The interface table is this instance's own copy.
using PreviewPluginInstance = scrivane::PluginInstanceRecord<PreviewGeneratorInterface *>;

// Turns a C string from the caller into a QString; a null pointer becomes an empty QString instead
// of being read, so a request without a URL or a type reaches the generator as empty text.
QString text(const char *utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// Nothing may unwind into the program that called.
template <class Generate>
void guarded(PreviewRequest *request, Generate generate)
{
    // Any exception from generate() becomes a reportFailure call on the request, with the
    // exception's text or a fixed message; when the table has no reportFailure slot the failure is
    // dropped without a word, and the entry points still return PluginOK.
    try {
        generate();
    } catch (const std::exception &e) {
        if (request->functions->reportFailure)
            request->functions->reportFailure(request, e.what());
    } catch (...) {
        if (request->functions->reportFailure)
            request->functions->reportFailure(request, "The drawing failed.");
    }
}

} // namespace

extern "C" {
// Declared ahead of their definitions so that the constant table below can name them.
PluginResult QuickLookGeneratorQueryInterface(void *thisInstance, PluginUUIDBytes interfaceID, void **result);
PluginRefCount QuickLookGeneratorPluginAddRef(void *thisInstance);
PluginRefCount QuickLookGeneratorPluginRelease(void *thisInstance);
}

namespace {
// The generator slots stay empty until the callbacks interface is asked for.
const PreviewGeneratorInterface staticInterfaceTable = {
    nullptr,
    QuickLookGeneratorQueryInterface,
    QuickLookGeneratorPluginAddRef,
    QuickLookGeneratorPluginRelease,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};
} // namespace

// Thumbnail entry point: the options pointer and the two size arguments are ignored here, a null
// request or function table draws nothing, and PluginOK is returned either way, because failures
// travel through reportFailure rather than the result.
SCRIVANE_PLUGIN_EXPORT PluginResult GenerateThumbnailForURL(void *, PreviewRequest *request, const char *url,
                                                            const char *contentType, const void *, double,
                                                            double)
{
    if (request && request->functions)
        guarded(request, [&] {
            scrivane::PreviewGeneration::generateThumbnail(request, text(url), text(contentType));
        });
    return scrivane::PluginOK;
}

// Does nothing: a generation already under way is not stopped by a cancel.
SCRIVANE_PLUGIN_EXPORT void CancelThumbnailGeneration(void *, PreviewRequest *) {}

SCRIVANE_PLUGIN_EXPORT PluginResult GeneratePreviewForURL(void *, PreviewRequest *request, const char *url,
                                                          const char *contentType, const void *)
{
    if (request && request->functions)
        guarded(request,
                [&] { scrivane::PreviewGeneration::generatePreview(request, text(url), text(contentType)); });
    return scrivane::PluginOK;
}

SCRIVANE_PLUGIN_EXPORT void CancelPreviewGeneration(void *, PreviewRequest *) {}

// Both the instance record and its table are allocated with malloc, so that QueryInterface can
// fill this instance's copy without touching the shared constant; when either allocation fails
// both are freed (free of null does nothing) and null is returned.
SCRIVANE_PLUGIN_EXPORT void *AllocQuickLookGeneratorPluginType(const PluginUUIDBytes *factoryID)
{
    auto *instance = static_cast<PreviewPluginInstance *>(std::malloc(sizeof(PreviewPluginInstance)));
    auto *table = static_cast<PreviewGeneratorInterface *>(std::malloc(sizeof(PreviewGeneratorInterface)));
    if (!instance || !table) {
        std::free(instance);
        std::free(table);
        return nullptr;
    }
    *table = staticInterfaceTable;
    instance->start(table, factoryID);
    return instance;
}

// The table is freed first, read through the instance, and only then is the instance destroyed;
// the other order would read freed memory.
SCRIVANE_PLUGIN_EXPORT void DeallocQuickLookGeneratorPluginType(void *thisInstance)
{
    std::free(PreviewPluginInstance::of(thisInstance)->interface);
    PreviewPluginInstance::destroy(thisInstance);
}

// Only the callbacks interface is answered: a match fills the four generator slots of this
// instance's table and adds a reference, so each successful query must be balanced by a Release;
// any other ID sets the result to null and returns PluginNoInterface.
SCRIVANE_PLUGIN_EXPORT PluginResult QuickLookGeneratorQueryInterface(void *thisInstance, PluginUUIDBytes interfaceID,
                                                                     void **result)
{
    PreviewPluginInstance *instance = PreviewPluginInstance::of(thisInstance);
    if (scrivane::PluginUUID::fromBytes(interfaceID) ==
        scrivane::PluginUUID::fromString(scrivane::PreviewGeneratorCallbacksInterfaceID)) {
        instance->interface->GenerateThumbnailForURL = GenerateThumbnailForURL;
        instance->interface->CancelThumbnailGeneration = CancelThumbnailGeneration;
        instance->interface->GeneratePreviewForURL = GeneratePreviewForURL;
        instance->interface->CancelPreviewGeneration = CancelPreviewGeneration;
        instance->interface->AddRef(thisInstance);
        *result = thisInstance;
        return scrivane::PluginOK;
    }
    *result = nullptr;
    return scrivane::PluginNoInterface;
}

SCRIVANE_PLUGIN_EXPORT PluginRefCount QuickLookGeneratorPluginAddRef(void *thisInstance)
{
    return PreviewPluginInstance::addRef(thisInstance);
}

SCRIVANE_PLUGIN_EXPORT PluginRefCount QuickLookGeneratorPluginRelease(void *thisInstance)
{
    // DeallocQuickLookGeneratorPluginType is the function handed to the record's release, and it
    // is the path by which the table and the instance are freed.
    return PreviewPluginInstance::release(thisInstance, DeallocQuickLookGeneratorPluginType);
}

SCRIVANE_PLUGIN_EXPORT void *QuickLookGeneratorPluginFactory(void *, const PluginUUIDBytes *typeID)
{
    // Only the preview generator type is made; a null or different type ID gives null.
    if (!typeID ||
        scrivane::PluginUUID::fromBytes(*typeID) != scrivane::PluginUUID::fromString(scrivane::PreviewGeneratorTypeID))
        return nullptr;
    // The new instance is stamped with this plug-in's own factory ID, rebuilt from its string form
    // on each call.
    const PluginUUIDBytes factoryID = scrivane::PluginUUID::bytes(scrivane::PluginUUID::fromString(PreviewFactoryID));
    return AllocQuickLookGeneratorPluginType(&factoryID);
}
