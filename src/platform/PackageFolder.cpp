/*
 * Lists a document package and reads its entries with POSIX calls. open() stats the path: a
 * regular file becomes one entry under its own file name, while a folder is scanned for regular,
 * non-hidden files without following links; only names and sizes are kept. read() opens one entry
 * and checks on the descriptor that it is still a regular file within the size limit. It then
 * charges the budget, reads the bytes and caches them in the entry, so copies of the package share
 * what was read.
 */
#include "PackageFolder.h"

#include "platform/WorkBudget.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scrivane {

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Reads up to `size` bytes; a file cut short meanwhile gives what it has.
bool readExactly(int fd, QByteArray &into, qint64 size)
{
    // The buffer is sized to the expected length up front and cut back to what arrived: a file
    // listed at 100 bytes and truncated to 60 meanwhile yields 60 bytes and true.
    into.resize(qsizetype(size));
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, into.data() + done, size_t(size - done));
        // A read interrupted by a signal is retried rather than treated as an error.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        done += got;
    }
    into.resize(qsizetype(done));
    return true;
}
} // namespace

Outcome<PackageFolder> PackageFolder::open(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (path.isEmpty() || ::stat(native.constData(), &info) != 0)
        return Failure{FailureCode::NotFound, QStringLiteral("There is no document at “%1”.").arg(path)};
    PackageFolder package;
    package.m_path = QFileInfo(path).absoluteFilePath();
    // A plain file keeps m_isFolder false, which makes fileOf() answer the path itself for its one
    // entry.
    if (S_ISREG(info.st_mode)) {
        package.m_isFolder = false;
        package.m_entries[QFileInfo(path).fileName()].size = qint64(info.st_size);
        return package;
    }
    if (!S_ISDIR(info.st_mode))
        return Failure{FailureCode::Unsupported,
                       QStringLiteral("“%1” is neither a document package nor a file.").arg(path)};
    DIR *folder = ::opendir(native.constData());
    if (!folder)
        return Failure{
            FailureCode::Unreadable,
            QStringLiteral("The document package “%1” cannot be read: %2").arg(path, systemError())};
    while (const dirent *entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat entryInfo;
        // AT_SYMLINK_NOFOLLOW makes a link report on itself, so it fails S_ISREG and is never
        // listed, even when it points at a regular file.
        if (::fstatat(::dirfd(folder), entry->d_name, &entryInfo, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(entryInfo.st_mode))
            continue;
        package.m_entries[QFile::decodeName(entry->d_name)].size = qint64(entryInfo.st_size);
    }
    ::closedir(folder);
    return package;
}

QStringList PackageFolder::entryNames() const
{
    QStringList names;
    for (const auto &[name, entry] : m_entries)
        names.append(name);
    return names;
}

qint64 PackageFolder::entrySize(const QString &name) const
{
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? -1 : it->second.size;
}

QString PackageFolder::fileOf(const QString &name) const
{
    return m_isFolder ? m_path + QLatin1Char('/') + name : m_path;
}

Outcome<QByteArray> PackageFolder::read(const QString &name, qint64 maxSize, WorkBudget *budget) const
{
    const auto it = m_entries.find(name);
    if (it == m_entries.end())
        return Failure{FailureCode::NotFound, QStringLiteral("the package has no “%1”").arg(name)};
    // A cached read, or contents given through addEntry(), is returned without touching the disk
    // or the budget again.
    if (*it->second.contents)
        return **it->second.contents;
    if (m_path.isEmpty())
        return Failure{FailureCode::Unreadable, QStringLiteral("“%1” cannot be read").arg(name)};

    // Never through a link, and never waiting on a pipe: what is opened is
    // checked before anything is read from it.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (m_isFolder ? O_NOFOLLOW : 0);
    // O_NOFOLLOW is added only inside a folder, because a plain file's own path was named by the
    // user and may be a link.
    const int fd = ::open(QFile::encodeName(fileOf(name)).constData(), flags);
    if (fd < 0)
        return Failure{FailureCode::Unreadable,
                       QStringLiteral("“%1” cannot be read: %2").arg(name, systemError())};
    struct stat info;
    // Type and size come from fstat on the open descriptor, not from the listing, so a file
    // replaced or grown since open() is judged as it now is.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    QByteArray contents;
    std::optional<Failure> problem;
    // The checks stop at the first problem, so an oversized entry is refused before anything is
    // charged to the budget.
    if (!regular)
        problem = Failure{FailureCode::Unreadable, QStringLiteral("“%1” is not a regular file").arg(name)};
    else if (qint64(info.st_size) > maxSize)
        problem = Failure{FailureCode::Refused,
                          QStringLiteral("“%1” is larger than %2 bytes").arg(name).arg(maxSize)};
    else if (budget && !budget->chargeBytes(qint64(info.st_size)))
        problem = Failure{FailureCode::Refused, budget->failure()};
    else if (!readExactly(fd, contents, qint64(info.st_size)))
        problem = Failure{FailureCode::Unreadable,
                          QStringLiteral("“%1” cannot be read: %2").arg(name, systemError())};
    ::close(fd);
    // Only a successful read is cached, so an entry that was refused or failed is tried again on
    // the next call.
    if (problem)
        return *problem;
    *it->second.contents = contents;
    return contents;
}

void PackageFolder::addEntry(const QString &name, const QByteArray &contents)
{
    Entry entry;
    entry.size = contents.size();
    *entry.contents = contents;
    // A name that is already present is replaced, size and contents alike.
    m_entries[name] = std::move(entry);
}

} // namespace scrivane
