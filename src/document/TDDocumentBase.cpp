/*
 * Implements the save, read, revert and autosave paths on top of the two subclass hooks,
 * writeToFile and readFromPath. Every save goes through the private save. It checks for a path and
 * for a change on disk, then writes. Only after that does it update the name, type, file identity
 * and change count, as the operation requires. Reads go through readFromFile;
 * readFromAutosavedFile builds on it and then replaces what it set. The change count and the
 * unautosaved flag move only in updateChangeCount.
 */
#include "document/TDDocumentBase.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace scrivane {

QString TDDocumentBase::displayName() const
{
    // An unsaved document shows its number only from 2 up: untitledNumber 1 gives "Untitled", 3
    // gives "Untitled 3".
    if (m_fileName.isEmpty())
        return m_untitledNumber > 1 ? QStringLiteral("Untitled %1").arg(m_untitledNumber)
                                    : QStringLiteral("Untitled");
    // completeBaseName drops only the last suffix and the folder, so "dir/Notes.v2.ext" shows as
    // "Notes.v2".
    return QFileInfo(m_fileName).completeBaseName();
}

void TDDocumentBase::updateChangeCount(ChangeKind kind)
{
    // Undone decrements instead of resetting, so undoing past a save gives a negative count and
    // the document stays edited (isDocumentEdited tests != 0): save, then undo once, gives -1.
    switch (kind) {
    case ChangeKind::Done:
    case ChangeKind::Redone:
        ++m_changeCount;
        m_unautosaved = true;
        break;
    case ChangeKind::Undone:
        --m_changeCount;
        m_unautosaved = true;
        break;
    // Cleared and Autosaved both tell the subclass through autosaveMarkReached that what it holds
    // is on disk; only Cleared zeroes the count.
    case ChangeKind::Cleared:
        m_changeCount = 0;
        m_unautosaved = false;
        autosaveMarkReached();
        break;
    case ChangeKind::Autosaved:
        m_unautosaved = false;
        autosaveMarkReached();
        break;
    }
}

bool TDDocumentBase::fileChangedOnDisk() const
{
    // Without a recorded identity (never read or saved) the file counts as unchanged; otherwise
    // the identity of what stands at m_fileName now is compared with the one recorded at the last
    // read or save.
    return m_identity && TDFileIdentity::of(m_fileName) != m_identity;
}

Outcome<void> TDDocumentBase::save(const QString &path, const QString &type, SaveOperation operation,
                                   ChangedFile changed)
{
    if (path.isEmpty())
        return Failure{FailureCode::Refused, QStringLiteral("The document has no file name to save to.")};
    // The on-disk check runs only for a plain save to the current file with Refuse; SaveAs,
    // SaveTo, Autosave and Overwrite skip it.
    if (operation == SaveOperation::Save && changed == ChangedFile::Refuse && path == m_fileName &&
        fileChangedOnDisk())
        return Failure{FailureCode::ChangedOnDisk,
                       QStringLiteral("“%1” was changed, replaced or removed by another program since it was "
                                      "opened or last saved.")
                           .arg(QFileInfo(path).fileName())};
    // Only a plain save over an existing path hands writeToFile its absolute path as the original;
    // otherwise it gets an empty string.
    const QString original = operation == SaveOperation::Save && QFileInfo::exists(path)
                                 ? QFileInfo(path).absoluteFilePath()
                                 : QString();
    // A writer failure without words gets a message naming the path; one with a message is passed
    // up unchanged.
    if (auto written = writeToFile(path, type, original, operation); !written) {
        if (written.message().isEmpty())
            return Failure{written.code(),
                           QStringLiteral("The document could not be saved to “%1”.").arg(path)};
        return written;
    }
    // Nothing moves unless the write succeeded. Save and SaveAs adopt the path, type and new
    // identity and become clean, SaveTo changes nothing, and Autosave clears only the unautosaved
    // state.
    switch (operation) {
    case SaveOperation::Save:
    case SaveOperation::SaveAs:
        m_fileName = path;
        m_fileType = type;
        m_identity = TDFileIdentity::of(path);
        // The qualified call bypasses a subclass override that may refuse updates, so a successful
        // save clears the count.
        TDDocumentBase::updateChangeCount(ChangeKind::Cleared);
        break;
    case SaveOperation::SaveTo:
        break;
    case SaveOperation::Autosave:
        TDDocumentBase::updateChangeCount(ChangeKind::Autosaved);
        break;
    }
    return {};
}

Outcome<void> TDDocumentBase::saveDocument(ChangedFile changed)
{
    return save(m_fileName, m_fileType, SaveOperation::Save, changed);
}

Outcome<void> TDDocumentBase::saveDocumentAs(const QString &path, const QString &type)
{
    // Saving as the package the document already is, is a plain save.
    if (!m_fileName.isEmpty() &&
        QFileInfo(path).absoluteFilePath() == QFileInfo(m_fileName).absoluteFilePath())
        return save(path, type, SaveOperation::Save);
    return save(path, type, SaveOperation::SaveAs);
}

Outcome<void> TDDocumentBase::saveDocumentTo(const QString &path, const QString &type)
{
    return save(path, type, SaveOperation::SaveTo);
}

Outcome<void> TDDocumentBase::readFromFile(const QString &path, const QString &type)
{
    if (auto read = readFromPath(path, type); !read) {
        if (read.message().isEmpty())
            return Failure{read.code(), QStringLiteral("The document “%1” could not be opened.").arg(path)};
        return read;
    }
    // Name, type and identity are taken only after the reader succeeded, so a failed read leaves
    // them as they were.
    m_fileName = path;
    m_fileType = type;
    m_identity = TDFileIdentity::of(path);
    TDDocumentBase::updateChangeCount(ChangeKind::Cleared);
    return {};
}

Outcome<void> TDDocumentBase::readFromAutosavedFile(const QString &autosavedPath, const QString &readType,
                                                    const QString &fileName, const QString &fileType,
                                                    const std::optional<TDFileIdentity> &original)
{
    // readFromFile sets the name, type and identity to the autosaved copy's; the lines after
    // replace them with those of the document the copy came from.
    if (auto read = readFromFile(autosavedPath, readType); !read)
        return read;
    m_fileName = fileName;
    m_fileType = fileType;
    // Compared with the file the copy came from, never with the copy.
    m_identity = original && !fileName.isEmpty() ? original : TDFileIdentity::of(fileName);
    m_autosavePath = autosavedPath;
    // A count of 1 makes the restored document edited, since its changes exist only in the copy. A
    // false unautosaved flag keeps it from being autosaved again until it changes.
    m_changeCount = 1;
    m_unautosaved = false;
    return {};
}

Outcome<void> TDDocumentBase::revertDocumentToSaved()
{
    if (m_fileName.isEmpty())
        return Failure{FailureCode::Refused, QStringLiteral("The document has never been saved.")};
    // Reads as savedFileType() rather than m_fileType, since the document's type may only describe
    // how the next save goes.
    return readFromFile(m_fileName, savedFileType());
}

QString TDDocumentBase::autosavedContentsFileName() const
{
    // A path set through setAutosavedContentsFileName or restored by readFromAutosavedFile wins
    // over the default.
    if (!m_autosavePath.isEmpty())
        return m_autosavePath;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // A file name without a suffix yields ".", which is dropped below: "Doc" gives "Doc
    // (Autosaved)", "Doc.ext" gives "Doc (Autosaved).ext".
    const QString suffix =
        m_fileName.isEmpty() ? QString() : QStringLiteral(".") + QFileInfo(m_fileName).suffix();
    return QDir(folder).filePath(QStringLiteral("Autosave Information/%1 (Autosaved)%2")
                                     .arg(displayName(), suffix == QStringLiteral(".") ? QString() : suffix));
}

Outcome<void> TDDocumentBase::autosaveDocument()
{
    // With nothing unautosaved this succeeds without touching the disk.
    if (!hasUnautosavedChanges())
        return {};
    const QString path = autosavedContentsFileName();
    // The folder may not exist yet. mkpath's result is not checked, so a failure there surfaces as
    // a failed write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return save(path, m_fileType, SaveOperation::Autosave);
}

} // namespace scrivane
