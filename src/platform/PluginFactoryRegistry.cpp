/*
 * A process-wide tally of live instances per factory UUID, kept in one hash behind one mutex; each
 * add raises a count and each remove lowers it.
 */
#include "PluginFactoryRegistry.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace scrivane {

namespace {
struct Registry {
    QMutex mutex;
    QHash<QUuid, int> counts;
};

Registry &registry()
{
    static Registry shared;
    return shared;
}
} // namespace

void PluginFactoryRegistry::addInstanceForFactory(const QUuid &factoryID)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    ++r.counts[factoryID];
}

void PluginFactoryRegistry::removeInstanceForFactory(const QUuid &factoryID)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const auto it = r.counts.find(factoryID);
    if (it == r.counts.end())
        return;
    // A count reaching zero drops its key, so the hash holds only factories that still have
    // instances.
    if (--*it <= 0)
        r.counts.erase(it);
}

} // namespace scrivane
