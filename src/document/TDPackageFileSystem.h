#pragma once

#include "platform/Outcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace scrivane {

class FileFlusher;

// The file operations a package save is made of, behind one interface so
// that tests can make any of them fail (or stop, as a crash would).  Each
// answers the Failure that stopped it: Unwritable for most, Unreadable for
// a copy's source that could not be read, Unsupported where the file
// system cannot do what was asked.
//
// None of them follows a symbolic link at the path it is given, apart from
// the folders that lead to it: a package received from someone else may
// hold links to anything on the machine, and a save must neither read
// through them nor replace what they point to.  Modes are given before the
// user's umask applies, so what is made is never wider than the user's
// usual permissions.
class TDPackageFileSystem {
public:
    enum class EntryKind { Missing, File, Directory, Link, Other };
    static constexpr int UsualFileMode = 0666;
    static constexpr int UsualFolderMode = 0777;

    TDPackageFileSystem();
    virtual ~TDPackageFileSystem();
    TDPackageFileSystem(const TDPackageFileSystem &) = delete;
    TDPackageFileSystem &operator=(const TDPackageFileSystem &) = delete;

    // The operations of the machine's file system.
    static TDPackageFileSystem &standard();

    // Creates one folder with `mode`; fails when something stands at the
    // path.
    virtual Outcome<void> makeDirectory(const QString &path, int mode);
    // When a file written is on the disk: once writeFile answers, or once
    // syncFile answers for it.  A save writes its small files with Later
    // and syncs them once all are written, where flushing each as it is
    // written would commit the file system's journal once per file.  A
    // file written with Soon starts on its flush on a thread of its own as
    // soon as it is written, and syncFile waits for that flush: the flush
    // of a large file, most of which is the disk's own, then overlaps
    // whatever the save does until it syncs.  One written in parts with
    // Soon is flushed a stretch at a time while its parts come, on that
    // same thread (see FileFlusher).
    enum class Flush { Now, Soon, Later };
    // Writes a new file with `mode`, flushed to the disk as `flush` says.
    virtual Outcome<void> writeFile(const QString &path, const QByteArray &data, int mode, Flush flush);
    // What a file's bytes are handed to as they are made: each call places
    // `size` bytes at `offset` of the file, and calls may come from several
    // threads at once for parts that do not overlap.  False when the part
    // could not be written.
    using PartWriter = std::function<bool(uint64_t offset, const char *bytes, size_t size)>;
    // The same as writeFile for a file whose bytes `fill` hands to the
    // writer it is given, part by part, so that none of it need be held
    // whole; fails when `fill` answers false.  Each part is handed to the
    // disk as it is written.
    virtual Outcome<void> writeFileInParts(const QString &path,
                                           const std::function<bool(const PartWriter &)> &fill, int mode,
                                           Flush flush);
    // Flushes a file written with Flush::Later to the disk, or waits for
    // the flush of one written with Flush::Soon and answers how it went.
    virtual Outcome<void> syncFile(const QString &path);
    // Copies a regular file, flushed to the disk, with at most the source's
    // permissions.  A link, a folder, a pipe or a device at `from` is
    // refused, never read.  The copy is streamed: holes of a sparse file
    // stay holes and nothing is held in memory whole.
    virtual Outcome<void> copyFile(const QString &from, const QString &to);
    // Renames a file or folder within one file system; fails when something
    // stands at the target.
    virtual Outcome<void> rename(const QString &from, const QString &to);
    // Swaps two entries of one file system in one step: after it, each
    // stands where the other stood, and no moment passes with either path
    // empty.  Fails as Unsupported when the file system cannot do this (the
    // caller then has to do with two renames).
    virtual Outcome<void> exchange(const QString &first, const QString &second);
    // Sets the permission bits of a file or folder (never of a link),
    // narrowed by the umask like those of what is made.
    virtual Outcome<void> setPermissions(const QString &path, int mode);
    // Removes a file, a link (not what it points to) or a folder with
    // everything inside.  Folders of the user's own that were made
    // read-only are made writable to be emptied.
    virtual Outcome<void> removeRecursively(const QString &path);
    // Flushes a folder's entries to the disk.
    virtual Outcome<void> syncDirectory(const QString &path);

    // Not failure points: questions about what exists, without following a
    // link at the path.
    virtual EntryKind kind(const QString &path) const;
    bool exists(const QString &path) const { return kind(path) != EntryKind::Missing; }
    bool isDirectory(const QString &path) const { return kind(path) == EntryKind::Directory; }
    // The permission bits of what stands at the path.
    virtual std::optional<int> mode(const QString &path) const;
    // Whether the user may change the folder's entries.
    virtual bool isWritable(const QString &path) const;
    // The names inside a folder (hidden ones too).
    virtual QStringList entries(const QString &path) const;

private:
    // What writeFile and writeFileInParts do once the bytes are written:
    // the flush `flush` asks for, done or started (by `flusher`, when one
    // was flushing the file already).
    Outcome<void> finishWriting(int fd, const QString &path, Flush flush,
                                std::unique_ptr<FileFlusher> flusher = nullptr);
    // The flushes of files written with Flush::Soon that no syncFile has
    // waited for yet.
    class PendingFlushes;
    std::unique_ptr<PendingFlushes> m_pendingFlushes;
};

} // namespace scrivane
