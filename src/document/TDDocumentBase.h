#pragma once

#include "document/TDFileIdentity.h"
#include "platform/Outcome.h"

#include <QString>

#include <optional>

namespace scrivane {

// What a document needs of a document framework, kept small: where it lives
// on disk and as what type, whether it has unsaved changes, and the save,
// save as, save to, revert and autosave operations, each of which ends in
// the two hooks a subclass writes (writeToFile, readFromFile).  Windows,
// panels and alerts belong to the application: every operation here answers
// an Outcome whose failure says why, in words for the person.
class TDDocumentBase {
public:
    enum class SaveOperation { Save, SaveAs, SaveTo, Autosave };
    // How the change count moves: an edit done, undone or redone, the
    // document saved or read (cleared), or autosaved.
    enum class ChangeKind { Done, Undone, Redone, Cleared, Autosaved };

    // The autosave period in seconds of the application's timer.
    static constexpr int autosaveDelay = 300;

    TDDocumentBase() = default;
    virtual ~TDDocumentBase() = default;
    TDDocumentBase(const TDDocumentBase &) = delete;
    TDDocumentBase &operator=(const TDDocumentBase &) = delete;

    // The package path; empty for a document never saved.
    const QString &fileName() const { return m_fileName; }
    const QString &fileType() const { return m_fileType; }
    void setFileType(const QString &type) { m_fileType = type; }
    // The file name without folder and extension; for a document never
    // saved, "Untitled", or "Untitled N" for the Nth one open at once.
    virtual QString displayName() const;
    int untitledNumber() const { return m_untitledNumber; }
    void setUntitledNumber(int number) { m_untitledNumber = number; }

    // Unsaved changes: edits since the last save or read, counting undos
    // back.  updateChangeCount is the one door through which the count
    // moves; a subclass may refuse calls (and then calls
    // TDDocumentBase::updateChangeCount itself where it must).
    bool isDocumentEdited() const { return m_changeCount != 0; }
    int changeCount() const { return m_changeCount; }
    virtual void updateChangeCount(ChangeKind kind);
    // Changes made since the document was last autosaved, saved or read:
    // those the change count saw, and those of steps it has not seen yet
    // (changedSinceAutosaveMark).
    bool hasUnautosavedChanges() const { return m_unautosaved || changedSinceAutosaveMark(); }

    // What a plain save does when what stands at fileName() is no longer
    // what the document read or last saved there: another program changed,
    // replaced or removed it.
    enum class ChangedFile { Refuse, Overwrite };

    // Saves to fileName() as fileType(); fails without a file name.  With
    // ChangedFile::Refuse it fails as ChangedOnDisk when the file changed
    // behind the document's back, so that the user can be asked whether
    // to save anyway, elsewhere or not at all.
    Outcome<void> saveDocument(ChangedFile changed = ChangedFile::Refuse);
    // Whether what stands at fileName() differs from what the document read
    // or last saved there (false for a document that never was on disk).
    bool fileChangedOnDisk() const;
    // What stood at fileName() when the document read or last saved it.
    const std::optional<TDFileIdentity> &fileIdentity() const { return m_identity; }
    // Saves under a new name and type, which the document takes on success.
    Outcome<void> saveDocumentAs(const QString &path, const QString &type);
    // Writes a copy; the document keeps its name and its changes.
    Outcome<void> saveDocumentTo(const QString &path, const QString &type);
    // Reads the document back from the copy autosaved before a session
    // ended without closing it: it takes the name and type of the document
    // it is a copy of (empty for one never saved), keeps autosaving to the
    // copy, and has unsaved changes (the copy's are not in its file).
    // `original` is what stood at `fileName` when the copy was made: a save
    // notices what another program did to the file since, even while the
    // session was gone.  Without it, what stands there now is taken.
    Outcome<void> readFromAutosavedFile(const QString &autosavedPath, const QString &readType,
                                        const QString &fileName, const QString &fileType,
                                        const std::optional<TDFileIdentity> &original = std::nullopt);
    // Reads the document from a file; on success it takes the file's name
    // and type and is clean.
    Outcome<void> readFromFile(const QString &path, const QString &type);
    // Reads fileName() again, as the type of what stands there
    // (savedFileType()).  A revert that fails leaves the document as it
    // was (the subclass's reader promises that).
    Outcome<void> revertDocumentToSaved();

    // Autosave: the copy written by autosaveDocument, by default in the
    // user's data folder ("Autosave Information"), named after the
    // document.  Nothing is written while there are no unautosaved changes.
    QString autosavedContentsFileName() const;
    void setAutosavedContentsFileName(const QString &path) { m_autosavePath = path; }
    Outcome<void> autosaveDocument();

protected:
    // Writes the document to `path`.  `originalFile` is the package being
    // replaced by a plain save (else empty).
    virtual Outcome<void> writeToFile(const QString &path, const QString &type, const QString &originalFile,
                                      SaveOperation operation) = 0;
    // Reads the document from `path` (a package folder or a file).
    virtual Outcome<void> readFromPath(const QString &path, const QString &type) = 0;
    // The type of the file at fileName(), which a revert reads: the
    // document's own type, unless that only marks how the next save goes.
    virtual QString savedFileType() const { return m_fileType; }
    // Whether the document changed since the last autosaveMarkReached()
    // in ways the change count has not taken in yet (a step still being
    // built, a change made where no step could record it).
    virtual bool changedSinceAutosaveMark() const { return false; }
    // The document was just autosaved, saved or read: what it holds now is
    // on disk.
    virtual void autosaveMarkReached() {}

private:
    Outcome<void> save(const QString &path, const QString &type, SaveOperation operation,
                       ChangedFile changed = ChangedFile::Overwrite);

    int m_untitledNumber = 1;
    QString m_fileName;
    QString m_fileType;
    QString m_autosavePath;
    int m_changeCount = 0;
    bool m_unautosaved = false;
    // What stood at m_fileName when the document read or saved it.
    std::optional<TDFileIdentity> m_identity;
};

} // namespace scrivane
