/*
 * Opens a shared library with dlopen when constructed and looks up its functions by name on
 * request. Whenever the library or a function cannot be had, it keeps in m_failure a sentence for
 * the log. warn() writes that sentence after the caller's label.
 */
#include "platform/LoadedLibrary.h"

#include <QDebug>

#include <dlfcn.h>

namespace scrivane {

LoadedLibrary::LoadedLibrary(const char *soname) : m_soname(soname)
{
    // Local: its symbols stay out of the way of everything else's.
    m_handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char *reason = dlerror();
        m_failure = QStringLiteral("%1 cannot be loaded (%2)")
                        .arg(QLatin1String(soname),
                             reason ? QString::fromLocal8Bit(reason) : QStringLiteral("no reason given"));
    }
}

void *LoadedLibrary::symbol(const char *name)
{
    if (!m_handle)
        return nullptr;
    dlerror();
    void *found = dlsym(m_handle, name);
    // A lookup that fails overwrites m_failure, so failure() names the last function that was
    // missing, while the library itself stays open.
    if (!found)
        m_failure = QStringLiteral("%1 lacks %2").arg(QLatin1String(m_soname), QLatin1String(name));
    return found;
}

void LoadedLibrary::warn(const char *unavailable) const
{
    qWarning().noquote() << QStringLiteral("%1: %2").arg(QLatin1String(unavailable), m_failure);
}

} // namespace scrivane
