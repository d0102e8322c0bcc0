#pragma once

#include "platform/PluginFactoryRegistry.h"
#include "platform/PluginInterface.h"
#include "platform/PluginUUID.h"

#include <cstdlib>

namespace scrivane {

// What a plug-in keeps of each instance it makes, in memory from
// std::malloc: first the pointer to its interface table (`Table`), as a
// program that holds the instance expects, then the factory that made it
// and the count of references.  The plug-in's exported reference functions
// call addRef and release.
template <class Table> struct PluginInstanceRecord {
    Table interface;
    PluginUUIDBytes factoryID;
    bool hasFactoryID;
    PluginRefCount refCount;

    static PluginInstanceRecord *of(void *instance) { return static_cast<PluginInstanceRecord *>(instance); }

    // One reference, the table, and the factory (when there is one), with
    // which the instance is registered.
    void start(Table table, const PluginUUIDBytes *factory)
    {
        interface = table;
        hasFactoryID = factory != nullptr;
        factoryID = factory ? *factory : PluginUUIDBytes{};
        if (factory)
            PluginFactoryRegistry::addInstanceForFactory(PluginUUID::fromBytes(*factory));
        refCount = 1;
    }
    // Frees the instance, then drops its registration with its factory.
    static void destroy(void *instance)
    {
        PluginInstanceRecord *record = of(instance);
        const bool hadFactory = record->hasFactoryID;
        const PluginUUIDBytes factory = record->factoryID;
        std::free(record);
        if (hadFactory)
            PluginFactoryRegistry::removeInstanceForFactory(PluginUUID::fromBytes(factory));
    }

    static PluginRefCount addRef(void *instance) { return ++of(instance)->refCount; }
    // Drops a reference; the last one goes through `dealloc`.
    static PluginRefCount release(void *instance, void (*dealloc)(void *))
    {
        PluginInstanceRecord *record = of(instance);
        if (--record->refCount == 0) {
            dealloc(instance);
            return 0;
        }
        return record->refCount;
    }
};

} // namespace scrivane
