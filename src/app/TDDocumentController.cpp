/*
 * Keeps the open document windows and, through a prompter, opens, saves, reverts, imports, exports
 * and closes their documents, keeps the recent-documents list in the user defaults, and autosaves
 * each document on a timer. One controller is reached through shared(); windows are held by
 * guarded pointers, so windows() skips any already gone. addWindow hands each document the shared
 * services object and an autosaved copy of its own: saving or reverting empties the copy, a clean
 * close discards it, and recoverAutosavedDocuments offers the copies of earlier runs back.
 * windowDidBecomeActive and windowDidClose keep the front window, the palette group's owner and
 * the inspector's canvas in step, while the dispatcher's aboutToBlock signal and each autosave
 * tick close the undo steps that handled events left open.
 */
#include "app/TDDocumentController.h"
#include "document/TDDocumentExport.h"
#include "model/TDApplicationServices.h"

#include "app/TDAppDelegate.h"
#include "app/TDAutosavedCopy.h"
#include "app/TDDialogPrompter.h"
#include "app/TDDocumentWindow.h"
#include "app/TDExportPane.h"
#include "app/TDInspectorController.h"
#include "app/TDPaletteGroup.h"
#include "canvas/TDCanvasCommands.h"
#include "canvas/TDGraphicView.h"
#include "document/TDDocument.h"
#include "platform/UserDefaults.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <set>

namespace scrivane {

// The suffix of the current format: suggestedSavePath appends it, and saveDocumentAs always writes
// ScrivaneType.
const QString TDDocumentController::PackageExtension = QStringLiteral("scrivane");
// typeForPath reads files with this suffix as VerdaneType.
const QString TDDocumentController::OlderPackageExtension = QStringLiteral("verdane");
// The defaults key of the recent list: absolute paths, newest first, at most
// MaximumRecentDocuments.
const QString TDDocumentController::RecentDocumentsKey = QStringLiteral("RecentDocuments");

namespace {
// Set by each constructor; a destructor clears it only while it still names that controller, so an
// older one going away cannot unset a newer one.
TDDocumentController *g_shared = nullptr;

// Two spellings of one file (a symbolic link, "..") compare equal once resolved; canonicalFilePath
// is empty for a file that does not exist yet, such as a save target, so the absolute path stands
// in.
QString canonical(const QString &path)
{
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? info.absoluteFilePath() : resolved;
}
} // namespace

// A null prompter is replaced by the dialog prompter, and setPrompter ignores null, so m_prompter
// is never null.
TDDocumentController::TDDocumentController(std::unique_ptr<TDPrompter> prompter, QObject *parent)
    : QObject(parent), m_prompter(prompter ? std::move(prompter) : std::make_unique<TDDialogPrompter>())
{
    g_shared = this;
    // Each tick autosaves; setAutosavingDelay starts, restarts or stops the timer.
    connect(&m_autosaveTimer, &QTimer::timeout, this, &TDDocumentController::autosaveDocuments);
    // Whatever part of the program handled an event, the changes it made
    // are one step once it is handled: counted, shown in the title and
    // asked about before the window closes.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &TDDocumentController::closeHandledEventSteps);
}

// The timer stops first, so no tick runs over windows being deleted; entries already gone give a
// null data(), and deleting null does nothing.
TDDocumentController::~TDDocumentController()
{
    m_autosaveTimer.stop();
    // Windows own their documents; whatever is left goes now.
    for (const auto &window : m_windows)
        delete window.data();
    m_windows.clear();
    if (g_shared == this)
        g_shared = nullptr;
}

// Built on the first call, the static lives until the program exits, past this controller and
// every window.
TDApplicationServices &TDDocumentController::services()
{
    // The program has one set of panels, and they outlive every document
    // (the delegate and the inspector end after the windows): one object,
    // made on first use, that each panel enters itself in and every
    // document is handed.
    static TDApplicationServices panels;
    return panels;
}

// Null before any controller is made and after the shared one is destroyed.
TDDocumentController *TDDocumentController::shared()
{
    return g_shared;
}

// The current suffix first, then the older one.
QStringList TDDocumentController::packageExtensions()
{
    return {PackageExtension, OlderPackageExtension};
}

void TDDocumentController::setPrompter(std::unique_ptr<TDPrompter> prompter)
{
    if (prompter)
        m_prompter = std::move(prompter);
}

// --- Documents -----------------------------------------------------------------------

std::vector<TDDocumentWindow *> TDDocumentController::windows() const
{
    // In opening order, since addWindow appends; windows already deleted are left out.
    std::vector<TDDocumentWindow *> result;
    for (const auto &window : m_windows)
        if (window)
            result.push_back(window.data());
    return result;
}

std::vector<TDDocument *> TDDocumentController::documents() const
{
    std::vector<TDDocument *> result;
    for (TDDocumentWindow *window : windows())
        result.push_back(window->document());
    return result;
}

TDDocumentWindow *TDDocumentController::windowForDocument(const TDDocument *document) const
{
    for (TDDocumentWindow *window : windows())
        if (window->document() == document)
            return window;
    return nullptr;
}

// The active window when it is a document window; when a palette or dialog is active, the last
// active document window; else the most recently opened one; null with no windows.
TDDocument *TDDocumentController::currentDocument() const
{
    if (auto *active = qobject_cast<TDDocumentWindow *>(QApplication::activeWindow()))
        return active->document();
    if (m_lastActive)
        return m_lastActive->document();
    const auto all = windows();
    return all.empty() ? nullptr : all.back()->document();
}

// Untitled documents have no file name and never match.
TDDocument *TDDocumentController::documentForPath(const QString &path) const
{
    const QString wanted = canonical(path);
    for (TDDocument *document : documents())
        if (!document->fileName().isEmpty() && canonical(document->fileName()) == wanted)
            return document;
    return nullptr;
}

// The suffix is lower-cased, so "Plan.DXF" reads as DxfType; any other suffix, or none, reads as
// ScrivaneType.
QString TDDocumentController::typeForPath(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == OlderPackageExtension)
        return TDDocument::VerdaneType;
    if (suffix == QStringLiteral("dxf"))
        return TDDocument::DxfType;
    return TDDocument::ScrivaneType;
}

// The document moves into the new window, which this controller owns until windowDidClose or the
// destructor; its autosaved copy is keyed by the document's address.
TDDocumentWindow *TDDocumentController::addWindow(std::unique_ptr<TDDocument> document,
                                                  std::unique_ptr<TDAutosavedCopy> copy)
{
    // Set here as well, since callers such as openLinkedDocument build documents without it.
    document->setServices(&services());
    // Every document autosaves to a copy of its own.
    if (!copy) {
        QString error;
        copy = TDAutosavedCopy::create(autosaveFolder(), &error);
        // The document still opens, but without an entry in m_autosavedCopies, so
        // autosaveDocuments skips it.
        if (!copy)
            qWarning().noquote() << QStringLiteral("The document “%1” will not be autosaved: %2")
                                        .arg(document->displayName(), error);
    }
    if (copy) {
        document->setAutosavedContentsFileName(copy->packagePath());
        m_autosavedCopies[document.get()] = std::move(copy);
    }
    auto *window = new TDDocumentWindow(std::move(document), this);
    m_windows.push_back(window);
    // The window finishes its setup before it is shown.
    window->windowControllerDidLoadNib();
    window->show();
    Q_EMIT documentsChanged();
    return window;
}

// With untitled documents numbered 1 and 3 open, taken is {1, 3} and the loop stops at 2;
// documents that have a file name do not count.
TDDocument *TDDocumentController::newDocument()
{
    // Numbered as the desktop's other programs number them: the lowest
    // number no open untitled window has.
    auto document = std::make_unique<TDDocument>();
    document->setServices(&services());
    std::set<int> taken;
    for (const TDDocument *open : documents())
        if (open->fileName().isEmpty())
            taken.insert(open->untitledNumber());
    int number = 1;
    while (taken.count(number))
        ++number;
    document->setUntitledNumber(number);
    return addWindow(std::move(document))->document();
}

TDDocument *TDDocumentController::openLinkedDocument(const std::shared_ptr<Link> &link)
{
    // A null link opens no window.
    if (!link)
        return nullptr;
    return addWindow(TDDocument::withLink(link))->document();
}

TDDocument *TDDocumentController::documentForLink(const Link *link) const
{
    // A null link matches no document.
    for (TDDocument *document : documents())
        if (link && document->linkedEditing().link().get() == link)
            return document;
    return nullptr;
}

// A file already open is brought forward and moved to the front of the recent list, not read
// again.
TDDocument *TDDocumentController::openDocument(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (TDDocument *open = documentForPath(absolute)) {
        TDDocumentWindow *window = windowForDocument(open);
        window->raise();
        window->activateWindow();
        noteNewRecentDocument(absolute);
        return open;
    }
    auto document = std::make_unique<TDDocument>();
    document->setServices(&services());
    // On failure the error appears over the current document's window and the path leaves the
    // recent list, so the menu stops offering it; no window opens.
    if (const auto read = document->readFromFile(absolute, typeForPath(absolute)); !read) {
        m_prompter->showError(
            windowWidget(currentDocument()),
            QStringLiteral("The document “%1” could not be opened.").arg(QFileInfo(absolute).fileName()),
            read.message());
        removeRecentDocument(absolute);
        return nullptr;
    }
    // The last folder is remembered only when the read succeeds.
    m_lastDirectory = QFileInfo(absolute).absolutePath();
    noteNewRecentDocument(absolute);
    TDDocument *opened = addWindow(std::move(document))->document();
    // Objects this program cannot build are not shown, and a save over the
    // original could lose them: the user hears of it once per document,
    // and the next save asks for a new name.
    if (opened->docHasWarnedAboutCI())
        m_prompter->showError(windowWidget(opened),
                              QStringLiteral("Parts of “%1” cannot be shown.").arg(opened->displayName()),
                              QStringLiteral("The document contains effects or objects that this version of "
                                             "Scrivane cannot read. It is shown without them; saving asks for a "
                                             "new name, so that the original file keeps them."));
    return opened;
}

// Starts in the last folder used, else the Documents folder; each chosen path opens in turn, and
// each failure is reported on its own.
void TDDocumentController::openDocumentWithDialog()
{
    QString directory = m_lastDirectory;
    if (directory.isEmpty())
        directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    for (const QString &path : m_prompter->chooseDocumentsToOpen(windowWidget(currentDocument()), directory))
        openDocument(path);
}

// Null for a null document or one without a window, so its dialogs have no parent.
QWidget *TDDocumentController::windowWidget(TDDocument *document) const
{
    return document ? windowForDocument(document) : nullptr;
}

void TDDocumentController::showError(TDDocument *document, const QString &message, const QString &details)
{
    m_prompter->showError(windowWidget(document), message, details);
}

// --- Saving ------------------------------------------------------------------------------

QString TDDocumentController::suggestedSavePath(TDDocument *document) const
{
    // A document that needs no name keeps its path; otherwise the folder is its own, else the last
    // one used, else Documents: "Plan" with the last folder /tmp gives /tmp/Plan.scrivane.
    if (!document->needsSaveName())
        return document->fileName();
    QString folder = !document->fileName().isEmpty() ? QFileInfo(document->fileName()).absolutePath()
                                                      : m_lastDirectory;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder).filePath(document->displayName() + QLatin1Char('.') + PackageExtension);
}

bool TDDocumentController::saveDocument(TDDocument *document)
{
    if (!document)
        return false;
    // A linked document saves back through its link, not to a file; it also counts as saved when
    // the link save fails but nothing is edited.
    if (document->linkedEditing().link())
        return document->linkedEditing().saveLink() || !document->isDocumentEdited();
    if (document->needsSaveName())
        return saveDocumentAs(document);
    if (TDDocumentWindow *window = windowForDocument(document))
        window->saveWindowState();
    Outcome<void> saved = document->saveDocument();
    // Only a file changed on disk is asked about: SaveAnyway writes again with Overwrite, and a
    // failure of that retry reaches the error below.
    if (!saved && saved.code() == FailureCode::ChangedOnDisk) {
        // Someone else's file stands where the drawing was: the user says
        // whether it may be replaced.
        switch (m_prompter->askAboutChangedFile(windowWidget(document), document->displayName())) {
        case TDPrompter::ChangedFileAnswer::SaveAnyway:
            saved = document->saveDocument(TDDocumentBase::ChangedFile::Overwrite);
            break;
        case TDPrompter::ChangedFileAnswer::SaveAs:
            return saveDocumentAs(document);
        case TDPrompter::ChangedFileAnswer::Cancel:
            return false;
        }
    }
    if (!saved) {
        showError(document,
                  QStringLiteral("The document “%1” could not be saved.").arg(document->displayName()),
                  saved.message());
        return false;
    }
    // Reached only when a save succeeded.
    documentWasSaved(document);
    return true;
}

bool TDDocumentController::saveDocumentAs(TDDocument *document)
{
    if (!document)
        return false;
    // An empty path means the user cancelled: false, with no message.
    const QString path = m_prompter->chooseSavePath(windowWidget(document), suggestedSavePath(document));
    if (path.isEmpty())
        return false;
    // Another open document is kept at that path: it would be replaced
    // behind its window's back.
    if (TDDocument *other = documentForPath(path); other && other != document) {
        showError(document, QStringLiteral("The document “%1” could not be saved.").arg(document->displayName()),
                  QStringLiteral("“%1” is open in another window.").arg(QFileInfo(path).fileName()));
        return false;
    }
    if (TDDocumentWindow *window = windowForDocument(document))
        window->saveWindowState();
    // Always the current type, so a Verdane or DXF document is written in the current format at
    // the new path.
    if (const auto saved = document->saveDocumentAs(path, TDDocument::ScrivaneType); !saved) {
        showError(document,
                  QStringLiteral("The document “%1” could not be saved as “%2”.")
                      .arg(document->displayName(), QFileInfo(path).fileName()),
                  saved.message());
        return false;
    }
    m_lastDirectory = QFileInfo(path).absolutePath();
    documentWasSaved(document);
    return true;
}

// The path goes to the front of the recent list and the autosaved copy is emptied but kept, so
// later changes autosave into the same copy; the window then shows the saved state.
void TDDocumentController::documentWasSaved(TDDocument *document)
{
    noteNewRecentDocument(document->fileName());
    removeAutosavedCopy(document);
    if (TDDocumentWindow *window = windowForDocument(document))
        window->documentStateChanged();
}

// An untitled document has nothing to revert to; the user must confirm, and after a revert the
// copy is emptied and the window reloads.
bool TDDocumentController::revertDocument(TDDocument *document)
{
    if (!document || document->fileName().isEmpty())
        return false;
    if (!m_prompter->askToRevert(windowWidget(document), document->displayName()))
        return false;
    if (const auto reverted = document->revertDocumentToSaved(); !reverted) {
        showError(document,
                  QStringLiteral("The document “%1” could not be reverted.").arg(document->displayName()),
                  reverted.message());
        return false;
    }
    removeAutosavedCopy(document);
    if (TDDocumentWindow *window = windowForDocument(document))
        window->documentReloaded();
    return true;
}

// Answers how many items were added: 0 without a window or when the user chooses nothing.
int TDDocumentController::importFiles(TDDocument *document)
{
    TDDocumentWindow *window = windowForDocument(document);
    if (!window)
        return 0;
    QString folder = m_lastDirectory;
    // Unlike opening and saving, this starts in the Pictures folder when no folder was used yet.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QStringList paths =
        m_prompter->chooseFilesToImport(window, folder, TDClipboardCommands::importFileTypes());
    if (paths.isEmpty())
        return 0;
    // The first chosen file's folder becomes the last folder.
    m_lastDirectory = QFileInfo(paths.first()).absolutePath();
    const int added = window->graphicView()->commands().clipboard().importFiles(paths);
    window->documentStateChanged();
    return added;
}

bool TDDocumentController::exportDocument(TDDocument *document)
{
    // The delegate owns the export pane, so without it nothing is exported.
    TDAppDelegate *delegate = TDAppDelegate::shared();
    TDDocumentWindow *window = windowForDocument(document);
    if (!document || !delegate || !window)
        return false;
    TDExportPane *pane = delegate->exportPane();
    // The selection-bounds option is offered only while the canvas has a selection.
    delegate->enableSelectionBounds(!window->graphicView()->selection().empty());
    QString folder = document->fileName().isEmpty() ? m_lastDirectory
                                                    : QFileInfo(document->fileName()).absolutePath();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The prompter gets the pane and a function that asks the document's exporter for its current
    // format each time it is called.
    const QString path =
        m_prompter->chooseExportPath(window, QDir(folder).filePath(document->displayName()), pane,
                                     [document] { return TDDocumentExport(*document).exportFormat(); });
    if (path.isEmpty())
        return false;
    if (const auto exported = TDDocumentExport(*document).exportPanelDidEnd(path, true); !exported) {
        showError(document, QStringLiteral("The drawing could not be exported."), exported.message());
        return false;
    }
    return true;
}

// --- Closing --------------------------------------------------------------------------

bool TDDocumentController::canCloseDocument(TDDocument *document)
{
    // An unedited document, or none, may always close.
    if (!document || !document->isDocumentEdited())
        return true;
    // The window comes forward so the user sees which document the question is about.
    if (TDDocumentWindow *window = windowForDocument(document)) {
        window->raise();
        window->activateWindow();
    }
    switch (m_prompter->askToSaveChanges(windowWidget(document), document->displayName())) {
    case TDPrompter::SaveChangesAnswer::Save:
        // The save's outcome decides: a failed or cancelled save keeps the document open.
        return saveDocument(document);
    case TDPrompter::SaveChangesAnswer::DontSave:
        return true;
    case TDPrompter::SaveChangesAnswer::Cancel:
        break;
    }
    return false;
}

bool TDDocumentController::closeDocument(TDDocument *document)
{
    TDDocumentWindow *window = windowForDocument(document);
    // False without a window or when the window refuses to close.
    return window && window->close();
}

bool TDDocumentController::closeAllDocuments()
{
    // The active window first, as the user sees it.
    std::vector<TDDocumentWindow *> all = windows();
    if (auto *active = qobject_cast<TDDocumentWindow *>(QApplication::activeWindow())) {
        const auto it = std::find(all.begin(), all.end(), active);
        if (it != all.end())
            std::rotate(all.begin(), it, it + 1);
    }
    for (TDDocumentWindow *window : all) {
        // The first refused close stops the loop; windows closed before it stay closed.
        if (!window->close())
            return false;
    }
    return true;
}

void TDDocumentController::terminate()
{
    // The program quits only when every window has closed.
    if (!closeAllDocuments())
        return;
    QCoreApplication::quit();
}

void TDDocumentController::windowDidClose(TDDocumentWindow *window)
{
    // Closed cleanly: nothing is left to offer back.
    if (const auto found = m_autosavedCopies.find(window->document()); found != m_autosavedCopies.end()) {
        found->second->discard();
        m_autosavedCopies.erase(found);
    }
    m_autosaveFailed.erase(window->document());
    // Entries of windows already deleted go too.
    std::erase_if(m_windows, [window](const QPointer<TDDocumentWindow> &w) { return w.isNull() || w == window; });
    if (m_lastActive == window)
        m_lastActive = nullptr;
    // m_lastActive was cleared above when it was this window, so the new front is the last active
    // window or else the most recently opened one, or null.
    if (m_front == window) {
        const auto others = windows();
        followFrontWindow(m_lastActive ? m_lastActive.data() : others.empty() ? nullptr : others.back());
    }
    // The inspector lets go of the canvas before the window goes.
    if (TDInspectorController *inspector = TDInspectorController::shared();
        inspector && inspector->inspectingView() == window->graphicView())
        inspector->setMainWindow(nullptr);
    // Deferred: the window is deleted once control returns to the event loop, not while its close
    // is still being handled.
    window->deleteLater();
    Q_EMIT documentsChanged();
}

void TDDocumentController::windowDidBecomeActive(TDDocumentWindow *window)
{
    m_lastActive = window;
    followFrontWindow(window);
    if (TDInspectorController *inspector = TDInspectorController::shared())
        inspector->setMainWindow(window);
}

TDDocumentWindow *TDDocumentController::frontWindow() const
{
    return m_front;
}

void TDDocumentController::followFrontWindow(TDDocumentWindow *front)
{
    // The palettes stand above it, and the menu keys act on it from them.
    m_front = front;
    if (TDInspectorController *inspector = TDInspectorController::shared())
        inspector->paletteGroup().setOwnerWindow(front);
    for (TDDocumentWindow *each : windows())
        each->setServesEveryWindow(each == front);
}

// --- Recent documents ---------------------------------------------------------------------------

QStringList TDDocumentController::recentDocuments() const
{
    // Empty when the key was never set.
    return UserDefaults::standard().object(RecentDocumentsKey).toStringList();
}

// Noting b in [a, b, c] gives [b, a, c]; past the maximum, the oldest entries drop. Untitled
// documents have an empty path and are not noted.
void TDDocumentController::noteNewRecentDocument(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList list = recentDocuments();
    list.removeAll(absolute);
    list.prepend(absolute);
    while (list.size() > MaximumRecentDocuments)
        list.removeLast();
    UserDefaults::standard().setObject(RecentDocumentsKey, list);
    Q_EMIT recentDocumentsChanged();
}

void TDDocumentController::removeRecentDocument(const QString &path)
{
    QStringList list = recentDocuments();
    // Nothing stored or signalled when the path was not listed.
    if (list.removeAll(QFileInfo(path).absoluteFilePath()) == 0)
        return;
    UserDefaults::standard().setObject(RecentDocumentsKey, list);
    Q_EMIT recentDocumentsChanged();
}

void TDDocumentController::clearRecentDocuments()
{
    UserDefaults::standard().removeObject(RecentDocumentsKey);
    Q_EMIT recentDocumentsChanged();
}

// --- Autosave ---------------------------------------------------------------------------------

QString TDDocumentController::autosaveFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("Autosave Information"));
}

// Negative values count as 0, which stops autosaving; 300 seconds starts a 300000 ms timer, and
// restarting it begins the count again.
void TDDocumentController::setAutosavingDelay(int seconds)
{
    m_autosaveDelay = std::max(0, seconds);
    if (m_autosaveDelay == 0) {
        m_autosaveTimer.stop();
        return;
    }
    m_autosaveTimer.start(m_autosaveDelay * 1000);
}

void TDDocumentController::autosaveDocuments()
{
    // A timer's tick handles no input event: a step an event left open is
    // done.
    closeHandledEventSteps();
    for (TDDocument *document : documents()) {
        const auto found = m_autosavedCopies.find(document);
        // Skipped: documents with nothing new to autosave, and those without a copy.
        if (!document->hasUnautosavedChanges() || found == m_autosavedCopies.end())
            continue;
        // The record first: a copy found after a crash must say whose it is.
        QString error;
        // Should the record fail, the contents are not written and the record's error is reported.
        if (found->second->writeRecord({document->fileName(), document->displayName(), document->fileType(),
                                        QDateTime::currentDateTimeUtc(), document->fileIdentity()},
                                       &error)) {
            const auto autosaved = document->autosaveDocument();
            if (autosaved) {
                // Success clears the flag, so a later failure alerts again.
                m_autosaveFailed.erase(document);
                continue;
            }
            error = autosaved.message();
        }
        qWarning().noquote() << QStringLiteral("The document “%1” could not be autosaved: %2")
                                    .arg(document->displayName(), error);
        // Said once: the next ticks try again without another alert.
        if (m_autosaveFailed.insert(document).second)
            showError(
                document,
                QStringLiteral("The document “%1” could not be autosaved.").arg(document->displayName()),
                QStringLiteral("%1\nIts changes are not kept anywhere until it is saved; autosaving tries "
                               "again in a few minutes.")
                    .arg(error));
    }
}

// Only windows whose undo manager holds an event group still open are told.
void TDDocumentController::closeHandledEventSteps()
{
    for (TDDocumentWindow *window : windows())
        if (window->document()->undoManager()->eventGroupPending())
            window->inputEventHandled();
}

void TDDocumentController::removeAutosavedCopy(TDDocument *document)
{
    if (const auto found = m_autosavedCopies.find(document); found != m_autosavedCopies.end())
        found->second->removeContents();
}

int TDDocumentController::recoverAutosavedDocuments()
{
    int restored = 0;
    for (std::unique_ptr<TDAutosavedCopy> &copy : TDAutosavedCopy::abandoned(autosaveFolder())) {
        // Name: the record's display name, else the file's base name, else "Untitled"; time: the
        // record's if valid, else the copy's modification time.
        const std::optional<TDAutosavedCopy::Record> record = copy->record();
        const QString fileName = record ? record->fileName : QString();
        QString name = record ? record->displayName : QString();
        if (name.isEmpty())
            name = fileName.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(fileName).completeBaseName();
        const QDateTime saved = record && record->saved.isValid() ? record->saved
                                                                  : QFileInfo(copy->packagePath()).lastModified();
        switch (m_prompter->askToRecoverDocument(name, fileName, saved)) {
        case TDPrompter::RecoverAnswer::Restore: {
            // The type from the record, else from the original file's suffix.
            QString type = record ? record->fileType : QString();
            if (type.isEmpty() && !fileName.isEmpty())
                type = typeForPath(fileName);
            auto document = std::make_unique<TDDocument>();
            document->setServices(&services());
            // The copy is in the current format, whatever the document's.
            const auto read =
                document->readFromAutosavedFile(copy->packagePath(), TDDocument::ScrivaneType, fileName, type,
                                                record ? record->original : std::nullopt);
            // A copy that cannot be read is neither discarded nor added, and stays in the folder.
            if (!read) {
                // Kept: it may still be read by other means.
                showError(nullptr,
                          QStringLiteral("The autosaved copy of “%1” could not be restored.").arg(name),
                          read.message());
                break;
            }
            // The copy moves to the new window's document, which goes on autosaving into it.
            addWindow(std::move(document), std::move(copy));
            ++restored;
            break;
        }
        case TDPrompter::RecoverAnswer::Discard:
            copy->discard();
            break;
        // Left as it is.
        case TDPrompter::RecoverAnswer::Later:
            break;
        }
    }
    return restored;
}

// --- Application-wide --------------------------------------------------------------------------

void TDDocumentController::inputEventHandled()
{
    for (TDDocumentWindow *window : windows())
        window->inputEventHandled();
}

// The visible rectangle is taken before the size is recalculated, then scrolled back into view, so
// each canvas keeps showing what it showed.
void TDDocumentController::recenterCanvases()
{
    for (TDDocumentWindow *window : windows()) {
        TDGraphicView *view = window->graphicView();
        const Rect visible = view->visibleRect();
        view->calculateSize();
        view->scrollRectToVisible(visible);
    }
}

} // namespace scrivane
