/*
 * Opens a package folder as a TDPackageWrapper and reads single entries from it, turning a failed
 * read into an empty answer with a logged warning rather than passing the failure on.
 */
#include "document/TDPackageWrapper.h"

#include <QDebug>

namespace scrivane {

Outcome<TDPackageWrapper> TDPackageWrapper::read(const QString &path)
{
    auto folder = PackageFolder::open(path);
    if (!folder)
        return folder.failure();
    return TDPackageWrapper(std::move(*folder));
}

std::optional<QByteArray> TDPackageWrapper::contentsOfEntry(const QString &name) const
{
    if (!m_folder.contains(name))
        return std::nullopt;
    // Passes the budget as a raw pointer, null when none was set.
    auto contents = m_folder.read(name, MaximumImageFileSize, m_budget.get());
    if (!contents) {
        // Whoever asked goes on without the entry; only the log can tell.
        qWarning().noquote()
            << QStringLiteral("An entry of the document package was not read: %1").arg(contents.message());
        return std::nullopt;
    }
    return std::move(*contents);
}

} // namespace scrivane
