#include "document/TDPackageFileSystem.h"

#include "platform/FileFlusher.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace scrivane {

namespace {
bool failWith(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Most of what fails here is the file system refusing a change; reading a
// copy's source says Unreadable.
Failure failed(const QString &message, FailureCode code = FailureCode::Unwritable)
{
    return Failure{code, message};
}

QString systemError(int code = errno)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Closes a descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    // Closes now, answering whether the close succeeded.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const char *bytes, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, bytes, size, offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        size -= size_t(written);
        offset += written;
    }
    return true;
}

// Copies [begin, end) of `in` to the same place in `out`.
bool copyRange(int in, int out, off_t begin, off_t end, QString *reason)
{
    constexpr size_t Chunk = 1 << 20;
    std::vector<char> buffer(Chunk);
    for (off_t at = begin; at < end;) {
        const size_t wanted = size_t(std::min<off_t>(off_t(Chunk), end - at));
        const ssize_t got = ::pread(in, buffer.data(), wanted, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // A file cut short while it is copied ends the copy there.
            if (got < 0)
                *reason = systemError();
            return got == 0;
        }
        if (!writeAll(out, buffer.data(), size_t(got), at)) {
            *reason = systemError();
            return false;
        }
        at += got;
    }
    return true;
}

// Removes `path` and, for a folder, what it holds; links are removed, not
// followed.
bool removeTree(const QByteArray &path, QString *error)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT || failWith(error, QStringLiteral("Cannot remove “%1”: %2")
                                                      .arg(QFile::decodeName(path), systemError()));
    if (!S_ISDIR(info.st_mode)) {
        if (::unlink(path.constData()) != 0 && errno != ENOENT)
            return failWith(error,
                            QStringLiteral("Cannot remove “%1”: %2").arg(QFile::decodeName(path), systemError()));
        return true;
    }
    // A folder of the user's own that is read-only (a package marked so, or
    // copied from a read-only medium) is opened up to be emptied.
    const mode_t needed = S_IRUSR | S_IWUSR | S_IXUSR;
    if ((info.st_mode & needed) != needed && info.st_uid == ::geteuid())
        ::chmod(path.constData(), (info.st_mode & 07777) | needed);
    DIR *folder = ::opendir(path.constData());
    if (!folder)
        return failWith(error, QStringLiteral("Cannot remove the folder “%1”: %2")
                                   .arg(QFile::decodeName(path), systemError()));
    std::vector<QByteArray> names;
    while (const dirent *entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    for (const QByteArray &name : names) {
        if (!removeTree(path + '/' + name, error))
            return false;
    }
    if (::rmdir(path.constData()) != 0 && errno != ENOENT)
        return failWith(error, QStringLiteral("Cannot remove the folder “%1”: %2")
                                   .arg(QFile::decodeName(path), systemError()));
    return true;
}
} // namespace

class TDPackageFileSystem::PendingFlushes {
public:
    ~PendingFlushes()
    {
        // Each job waits for its flush as it goes.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_flushes.clear();
    }

    // The flush of `path` under way, answered by syncFile.
    void add(const QString &path, Job<int> done)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_flushes.emplace_back(path, std::move(done));
    }

    // How the flush started for `path` went (an errno, 0 when it
    // succeeded), once it has; nothing when none was started.
    std::optional<int> finish(const QString &path)
    {
        Job<int> done;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            const auto found = std::find_if(m_flushes.begin(), m_flushes.end(),
                                            [&](const auto &flush) { return flush.first == path; });
            if (found == m_flushes.end())
                return std::nullopt;
            done = std::move(found->second);
            m_flushes.erase(found);
        }
        // Waited for outside the lock: other saves go on meanwhile.
        return done.get();
    }

    // Forgets the flushes of `path` and of what lies inside it, once they
    // are over: a save that gives up removes its files unsynced.
    void forget(const QString &path)
    {
        std::vector<std::pair<QString, Job<int>>> forgotten;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            const QString inside = path + QLatin1Char('/');
            const auto kept =
                std::stable_partition(m_flushes.begin(), m_flushes.end(), [&](const auto &flush) {
                    return flush.first != path && !flush.first.startsWith(inside);
                });
            std::move(kept, m_flushes.end(), std::back_inserter(forgotten));
            m_flushes.erase(kept, m_flushes.end());
        }
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<QString, Job<int>>> m_flushes;
};

TDPackageFileSystem::TDPackageFileSystem() : m_pendingFlushes(std::make_unique<PendingFlushes>()) {}

TDPackageFileSystem::~TDPackageFileSystem() = default;

TDPackageFileSystem &TDPackageFileSystem::standard()
{
    static TDPackageFileSystem fileSystem;
    return fileSystem;
}

Outcome<void> TDPackageFileSystem::makeDirectory(const QString &path, int mode)
{
    if (::mkdir(native(path).constData(), mode_t(mode & 0777)) != 0)
        return failed(QStringLiteral("Cannot create the folder “%1”: %2").arg(path, systemError()));
    return {};
}

namespace {
int createFile(const QString &path, int mode)
{
    return ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                  mode_t(mode & 0666));
}

// A flusher of the file open at `fd`, through a descriptor of its own, so
// that closing `fd` is checked by its writer as for any file; nothing
// without a descriptor or a thread to spare.
std::unique_ptr<FileFlusher> flusherFor(int fd)
{
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return nullptr;
    std::unique_ptr<FileFlusher> flusher = FileFlusher::start(copy);
    if (!flusher)
        ::close(copy);
    return flusher;
}
} // namespace

Outcome<void> TDPackageFileSystem::writeFile(const QString &path, const QByteArray &data, int mode,
                                             Flush flush)
{
    Descriptor fd(createFile(path, mode));
    if (fd.get() < 0)
        return failed(QStringLiteral("Cannot create “%1”: %2").arg(path, systemError()));
    // A large file is handed to the disk a part at a time as it is
    // written: the flush then waits for little more than the last part,
    // instead of starting on all of it.  A file flushed later is handed
    // over whole at once, so that the first flush of the save, whichever
    // file it is for, finds it already on its way.
    constexpr size_t Part = size_t(1) << 20;
    const size_t size = size_t(data.size());
    for (size_t at = 0; at < size; at += Part) {
        const size_t length = std::min(Part, size - at);
        if (!writeAll(fd.get(), data.constData() + at, length, off_t(at)))
            return failed(QStringLiteral("Cannot write “%1”: %2").arg(path, systemError()));
        if (size > Part || flush != Flush::Now)
            ::sync_file_range(fd.get(), off_t(at), off_t(length), SYNC_FILE_RANGE_WRITE);
    }
    if (Outcome<void> finished = finishWriting(fd.get(), path, flush); !finished)
        return finished;
    if (!fd.close())
        return failed(QStringLiteral("Cannot close “%1”: %2").arg(path, systemError()));
    return {};
}

Outcome<void> TDPackageFileSystem::writeFileInParts(const QString &path,
                                                    const std::function<bool(const PartWriter &)> &fill,
                                                    int mode, Flush flush)
{
    Descriptor fd(createFile(path, mode));
    if (fd.get() < 0)
        return failed(QStringLiteral("Cannot create “%1”: %2").arg(path, systemError()));
    // The first failure's reason, whichever thread wrote the part.
    std::atomic<int> failure = 0;
    const int descriptor = fd.get();
    // A file flushed soon is flushed a stretch at a time while it is
    // written: its last flush then waits for the last stretch alone.
    std::unique_ptr<FileFlusher> flusher = flush == Flush::Soon ? flusherFor(descriptor) : nullptr;
    const PartWriter write = [descriptor, &failure, flushing = flusher.get()](uint64_t offset, const char *bytes,
                                                                             size_t size) {
        if (!writeAll(descriptor, bytes, size, off_t(offset))) {
            int expected = 0;
            failure.compare_exchange_strong(expected, errno == 0 ? EIO : errno);
            return false;
        }
        // Handed to the disk as it comes, so that the flush finds it on
        // its way.
        ::sync_file_range(descriptor, off_t(offset), off_t(size), SYNC_FILE_RANGE_WRITE);
        if (flushing)
            flushing->written(size);
        return true;
    };
    if (!fill(write)) {
        const int code = failure.load();
        return failed(code != 0
                          ? QStringLiteral("Cannot write “%1”: %2").arg(path, systemError(code))
                          : QStringLiteral("Cannot write “%1”: its contents could not be made").arg(path));
    }
    if (Outcome<void> finished = finishWriting(fd.get(), path, flush, std::move(flusher)); !finished)
        return finished;
    if (!fd.close())
        return failed(QStringLiteral("Cannot close “%1”: %2").arg(path, systemError()));
    return {};
}

Outcome<void> TDPackageFileSystem::finishWriting(int fd, const QString &path, Flush flush,
                                                 std::unique_ptr<FileFlusher> flusher)
{
    if (flush == Flush::Now && ::fsync(fd) != 0)
        return failed(QStringLiteral("Cannot write “%1” to the disk: %2").arg(path, systemError()));
    if (flush == Flush::Soon) {
        // Without a flusher, syncFile flushes the file itself.
        if (!flusher)
            flusher = flusherFor(fd);
        if (flusher)
            m_pendingFlushes->add(path, flusher->finish());
    }
    return {};
}

Outcome<void> TDPackageFileSystem::syncFile(const QString &path)
{
    if (const std::optional<int> flushed = m_pendingFlushes->finish(path)) {
        if (*flushed != 0)
            return failed(
                QStringLiteral("Cannot write “%1” to the disk: %2").arg(path, systemError(*flushed)));
        return {};
    }
    // Flushing through a descriptor opened only to read is enough: what is
    // flushed is the file, not what this descriptor wrote.
    Descriptor fd(::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0)
        return failed(QStringLiteral("Cannot open “%1”: %2").arg(path, systemError()));
    if (::fsync(fd.get()) != 0)
        return failed(QStringLiteral("Cannot write “%1” to the disk: %2").arg(path, systemError()));
    return {};
}

Outcome<void> TDPackageFileSystem::copyFile(const QString &from, const QString &to)
{
    // Non-blocking, so that opening a pipe never waits for a writer; it is
    // refused right after.
    Descriptor in(::open(native(from).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (in.get() < 0)
        return failed(QStringLiteral("Cannot read “%1”: %2")
                          .arg(from, errno == ELOOP ? QStringLiteral("it is a link") : systemError()),
                      FailureCode::Unreadable);
    struct stat info;
    if (::fstat(in.get(), &info) != 0)
        return failed(QStringLiteral("Cannot read “%1”: %2").arg(from, systemError()),
                      FailureCode::Unreadable);
    if (!S_ISREG(info.st_mode))
        return failed(QStringLiteral("Cannot copy “%1”: it is not a regular file").arg(from),
                      FailureCode::Unsupported);
    Descriptor out(::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          mode_t(info.st_mode & 0666)));
    if (out.get() < 0)
        return failed(QStringLiteral("Cannot create “%1”: %2").arg(to, systemError()));

    // Only the parts that hold data are copied; the size set at the end
    // leaves the rest as holes.
    const off_t size = info.st_size;
    QString reason;
    for (off_t at = 0; at < size;) {
        off_t data = ::lseek(in.get(), at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break; // nothing but a hole up to the end
            data = at; // no holes known to this file system
        }
        off_t hole = ::lseek(in.get(), data, SEEK_HOLE);
        if (hole < 0 || hole > size)
            hole = size;
        if (hole <= data)
            break;
        if (!copyRange(in.get(), out.get(), data, hole, &reason))
            return failed(QStringLiteral("Cannot copy “%1”: %2").arg(from, reason));
        at = hole;
    }
    if (::ftruncate(out.get(), size) != 0 || ::fsync(out.get()) != 0)
        return failed(QStringLiteral("Cannot write “%1” to the disk: %2").arg(to, systemError()));
    if (!out.close())
        return failed(QStringLiteral("Cannot close “%1”: %2").arg(to, systemError()));
    return {};
}

Outcome<void> TDPackageFileSystem::rename(const QString &from, const QString &to)
{
    const QByteArray source = native(from);
    const QByteArray target = native(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return failed(QStringLiteral("Cannot move “%1” to “%2”: %3").arg(from, to, systemError()));
    // A file system that cannot refuse an existing target itself: rename(2)
    // would silently replace a file or an empty folder there.
    if (exists(to))
        return failed(QStringLiteral("Cannot move “%1” to “%2”: something is there").arg(from, to));
    if (::rename(source.constData(), target.constData()) != 0)
        return failed(QStringLiteral("Cannot move “%1” to “%2”: %3").arg(from, to, systemError()));
    return {};
}

Outcome<void> TDPackageFileSystem::exchange(const QString &first, const QString &second)
{
    if (::renameat2(AT_FDCWD, native(first).constData(), AT_FDCWD, native(second).constData(),
                    RENAME_EXCHANGE) == 0)
        return {};
    const int code = errno;
    const bool unsupported = code == EINVAL || code == ENOSYS || code == EOPNOTSUPP;
    return failed(QStringLiteral("Cannot swap “%1” with “%2”: %3").arg(first, second, systemError(code)),
                  unsupported ? FailureCode::Unsupported : FailureCode::Unwritable);
}

Outcome<void> TDPackageFileSystem::setPermissions(const QString &path, int mode)
{
    // As for what is made, the user's umask narrows the mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t bits = mode_t(mode & 0777) & ~mask;
    if (::fchmodat(AT_FDCWD, native(path).constData(), bits, AT_SYMLINK_NOFOLLOW) != 0 &&
        (errno != EOPNOTSUPP || kind(path) == EntryKind::Link || ::chmod(native(path).constData(), bits) != 0))
        return failed(QStringLiteral("Cannot set the permissions of “%1”: %2").arg(path, systemError()));
    return {};
}

Outcome<void> TDPackageFileSystem::removeRecursively(const QString &path)
{
    m_pendingFlushes->forget(path);
    QString error;
    if (!removeTree(native(path), &error))
        return failed(error);
    return {};
}

Outcome<void> TDPackageFileSystem::syncDirectory(const QString &path)
{
    Descriptor fd(::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return failed(QStringLiteral("Cannot open the folder “%1”: %2").arg(path, systemError()));
    if (::fsync(fd.get()) != 0)
        return failed(
            QStringLiteral("Cannot write the folder “%1” to the disk: %2").arg(path, systemError()));
    return {};
}

TDPackageFileSystem::EntryKind TDPackageFileSystem::kind(const QString &path) const
{
    struct stat info;
    if (path.isEmpty() || ::lstat(native(path).constData(), &info) != 0)
        return EntryKind::Missing;
    if (S_ISLNK(info.st_mode))
        return EntryKind::Link;
    if (S_ISDIR(info.st_mode))
        return EntryKind::Directory;
    if (S_ISREG(info.st_mode))
        return EntryKind::File;
    return EntryKind::Other;
}

std::optional<int> TDPackageFileSystem::mode(const QString &path) const
{
    struct stat info;
    if (::lstat(native(path).constData(), &info) != 0)
        return std::nullopt;
    return int(info.st_mode & 07777);
}

bool TDPackageFileSystem::isWritable(const QString &path) const
{
    return ::access(native(path).constData(), W_OK | X_OK) == 0;
}

QStringList TDPackageFileSystem::entries(const QString &path) const
{
    QStringList names;
    DIR *folder = ::opendir(native(path).constData());
    if (!folder)
        return names;
    while (const dirent *entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(folder);
    names.sort();
    return names;
}

} // namespace scrivane
