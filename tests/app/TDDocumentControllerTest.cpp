// The document machinery: new, save, save as, open, revert, close with the
// question about unsaved changes, quit, recent documents, autosave and
// export, each answered by a scripted prompter.

#include "AppTestSupport.h"
#include "ChangedFile.h"
#include "OutcomeAssertions.h"

#include "app/TDExportPane.h"
#include "canvas/ScalingScrollView.h"
#include "canvas/TDGraphicView.h"
#include "document/TDDocumentScripting.h"
#include "document/TDPackageFileSystem.h"
#include "model/TDFillStyle.h"
#include "model/TDLayer.h"
#include "model/TDUndoManager.h"
#include "platform/KeyedArchiver.h"
#include "platform/UserDefaults.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>

#include <cairo-pdf.h>
#include <cairo.h>

#include <functional>
#include <ostream>

using namespace scrivane;
using namespace scrivane::apptest;

namespace {

using Answer = TDPrompter::SaveChangesAnswer;

class MachineryTest : public AppFixture {
protected:
    // A document with one rectangle saved at `name`.
    TDDocument *savedDocument(const QString &name)
    {
        // One rectangle at (20, 30), 100 by 60; the save path is queued first, because saving a
        // new document asks for one.
        TDDocument *document = controller->newDocument();
        addRectangle(document, Rect(20, 30, 100, 60));
        prompter->savePathAnswers.push_back(pathIn(name));
        // EXPECT rather than ASSERT: a gtest ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(controller->saveDocument(document));
        return document;
    }
};

} // namespace

TEST_F(MachineryTest, NewDocumentGetsAWindowWithItsCanvas)
{
    TDDocument *document = controller->newDocument();
    ASSERT_NE(document, nullptr);
    TDDocumentWindow *window = controller->windowForDocument(document);
    ASSERT_NE(window, nullptr);
    // Document and window share one graphic view, and that view points back to the document.
    EXPECT_EQ(document->graphicView(), window->graphicView());
    EXPECT_EQ(window->graphicView()->tdDocument(), document);
    EXPECT_TRUE(document->fileName().isEmpty());
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(document->undoManager()->canUndo());
    // The title only has to start with the display name; more may follow it.
    EXPECT_TRUE(window->windowTitle().startsWith(document->displayName()));

    // Status hints of the canvas reach the window's status line.
    document->setStatusText(QStringLiteral("Drag to draw"));
    EXPECT_TRUE(window->statusField()->text().contains(QStringLiteral("Drag to draw")));

    // One added rectangle marks the document edited, marks the window modified and enables undo.
    addRectangle(document, Rect(0, 0, 10, 10));
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_TRUE(window->action(QStringLiteral("undo"))->isEnabled());
}

// New windows are numbered as the desktop's other programs number them:
// "Untitled", "Untitled 2", ..., a number freed by a closed window taken
// again by the next one.
TEST_F(MachineryTest, NewWindowsAreNumbered)
{
    TDDocument *first = controller->newDocument();
    TDDocument *second = controller->newDocument();
    TDDocument *third = controller->newDocument();
    // The first gets no number, the next ones get 2 and 3.
    EXPECT_EQ(first->displayName(), QStringLiteral("Untitled"));
    EXPECT_EQ(second->displayName(), QStringLiteral("Untitled 2"));
    EXPECT_EQ(third->displayName(), QStringLiteral("Untitled 3"));
    EXPECT_TRUE(
        controller->windowForDocument(second)->windowTitle().startsWith(QStringLiteral("Untitled 2")));
    // Closing "Untitled 2" frees the number 2.
    ASSERT_TRUE(controller->closeDocument(second));
    // Runs the events the close left queued before the next document is made.
    QCoreApplication::processEvents();
    // The lowest free number is taken again, 2 rather than 4.
    EXPECT_EQ(controller->newDocument()->displayName(), QStringLiteral("Untitled 2"));
}

TEST_F(MachineryTest, SaveAsksForANameOnceThenSavesInPlace)
{
    TDDocument *document = controller->newDocument();
    addRectangle(document, Rect(20, 30, 100, 60));

    // Cancelling the name leaves everything as it was.
    EXPECT_FALSE(controller->saveDocument(document));
    // The dialog was shown once with a suggested path; the empty answer queue counts as a cancel.
    EXPECT_EQ(prompter->suggestedSavePaths.size(), 1);
    EXPECT_TRUE(prompter->suggestedSavePaths.front().endsWith(QStringLiteral(".scrivane")));
    EXPECT_TRUE(document->isDocumentEdited());

    const QString path = pathIn(QStringLiteral("Drawing.scrivane"));
    prompter->savePathAnswers.push_back(path);
    ASSERT_TRUE(controller->saveDocument(document)) << prompter->errors.join(QLatin1Char('\n')).toStdString();
    // The package is written as a folder, not as a single file.
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(document->fileName(), path);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(controller->windowForDocument(document)->isWindowModified());
    // The new path heads the recent list.
    EXPECT_EQ(controller->recentDocuments().value(0), path);

    // The next save asks nothing.
    addRectangle(document, Rect(0, 0, 5, 5));
    ASSERT_TRUE(controller->saveDocument(document));
    // The count stays at 2: the first two saves showed the dialog, this save in place did not.
    EXPECT_EQ(prompter->suggestedSavePaths.size(), 2);
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(MachineryTest, OpenReadsThePackageOnceAndReportsFailures)
{
    // Saved again after the edit, so the package holds two rectangles.
    TDDocument *saved = savedDocument(QStringLiteral("Kept.scrivane"));
    addRectangle(saved, Rect(0, 0, 5, 5));
    ASSERT_TRUE(controller->saveDocument(saved));
    const QString path = saved->fileName();
    prompter->saveChangesAnswers.push_back(Answer::DontSave);
    ASSERT_TRUE(controller->closeDocument(saved));
    EXPECT_TRUE(controller->documents().empty());

    // Through the open dialog.
    prompter->openAnswers.push_back({path});
    // The path comes from the queued dialog answer.
    controller->openDocumentWithDialog();
    ASSERT_EQ(controller->documents().size(), 1u);
    TDDocument *opened = controller->documents().front();
    // Both rectangles are read back, and the opened document starts clean with nothing to undo.
    EXPECT_EQ(graphicCount(opened), 2u);
    EXPECT_FALSE(opened->isDocumentEdited());
    EXPECT_FALSE(opened->undoManager()->canUndo());

    // Opening it again brings the same window forward.
    EXPECT_EQ(controller->openDocument(path), opened);
    // No second document is made for the same path.
    EXPECT_EQ(controller->documents().size(), 1u);

    // A folder that is no package and a missing one: an error each, no
    // window, and the missing one leaves the recent list.
    QDir().mkpath(pathIn(QStringLiteral("Empty.scrivane")));
    // "Gone" is noted as recent first, so its removal from the list can be seen.
    controller->noteNewRecentDocument(pathIn(QStringLiteral("Gone.scrivane")));
    EXPECT_EQ(controller->openDocument(pathIn(QStringLiteral("Empty.scrivane"))), nullptr);
    EXPECT_EQ(controller->openDocument(pathIn(QStringLiteral("Gone.scrivane"))), nullptr);
    EXPECT_EQ(controller->documents().size(), 1u);
    // Four entries: each failed open gives a message and its details, two for each path.
    ASSERT_EQ(prompter->errors.size(), 4);
    EXPECT_TRUE(prompter->errors[0].contains(QStringLiteral("Empty.scrivane")));
    EXPECT_FALSE(prompter->errors[1].isEmpty());
    EXPECT_FALSE(controller->recentDocuments().contains(pathIn(QStringLiteral("Gone.scrivane"))));
}

TEST_F(MachineryTest, RevertAsksThenReadsTheSavedPackage)
{
    TDDocument *document = savedDocument(QStringLiteral("Revert.scrivane"));
    addRectangle(document, Rect(0, 0, 5, 5));
    addRectangle(document, Rect(5, 5, 5, 5));
    // One saved rectangle plus the two just added.
    ASSERT_EQ(graphicCount(document), 3u);

    // Declining the question leaves all three rectangles.
    prompter->revertAnswers.push_back(false);
    EXPECT_FALSE(controller->revertDocument(document));
    EXPECT_EQ(graphicCount(document), 3u);

    prompter->revertAnswers.push_back(true);
    ASSERT_TRUE(controller->revertDocument(document));
    // Both questions are counted, the declined one and the accepted one.
    EXPECT_EQ(prompter->revertsAsked, 2);
    // Back to the one saved rectangle, with the document clean, undo emptied and nothing selected.
    EXPECT_EQ(graphicCount(document), 1u);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_TRUE(controller->windowForDocument(document)->graphicView()->selection().empty());

    // A document never saved has nothing to revert to.
    TDDocument *untitled = controller->newDocument();
    // An untitled document is refused without a question, so the count stays at 2.
    EXPECT_FALSE(controller->revertDocument(untitled));
    EXPECT_EQ(prompter->revertsAsked, 2);
}

TEST_F(MachineryTest, ClosingAnEditedDocumentAsksFirst)
{
    // The answer given, whether the document then closes, and whether the added rectangle reaches
    // the disk.
    struct Case {
        const char *name;
        Answer answer;
        bool closes;
        bool savesChange;
    };
    const Case cases[] = {
        {"Save", Answer::Save, true, true},
        {"DontSave", Answer::DontSave, true, false},
        {"Cancel", Answer::Cancel, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case saves its own package named after it, e.g. Save.scrivane.
        TDDocument *document = savedDocument(QString::fromUtf8(c.name) + QStringLiteral(".scrivane"));
        const QString path = document->fileName();
        addRectangle(document, Rect(0, 0, 5, 5));
        // Cleared so each case sees only its own question.
        prompter->saveChangesAsked.clear();
        prompter->saveChangesAnswers.push_back(c.answer);

        EXPECT_EQ(controller->closeDocument(document), c.closes);
        // The question names the document by its package name without the extension, e.g. "Save".
        EXPECT_EQ(prompter->saveChangesAsked, QStringList{QString::fromUtf8(c.name)});
        // documentForPath finds the document only while it is still open.
        EXPECT_EQ(controller->documentForPath(path) != nullptr, !c.closes);

        // Read fresh from disk: 2 rectangles if the change was saved, else the 1 saved earlier.
        TDDocument copy;
        ASSERT_TRUE(copy.readFromFile(path, TDDocument::ScrivaneType));
        EXPECT_EQ(graphicCount(&copy), c.savesChange ? 2u : 1u);
    }

    // A clean document closes without a question.
    TDDocument *clean = controller->newDocument();
    prompter->saveChangesAsked.clear();
    EXPECT_TRUE(controller->closeDocument(clean));
    EXPECT_TRUE(prompter->saveChangesAsked.isEmpty());

    // Saving an untitled document whose name is then cancelled keeps it.
    TDDocument *untitled = controller->newDocument();
    addRectangle(untitled, Rect(0, 0, 5, 5));
    // Save on an untitled document opens the save dialog; with no path queued that dialog is
    // cancelled, so the close is called off too.
    prompter->saveChangesAnswers.push_back(Answer::Save);
    EXPECT_FALSE(controller->closeDocument(untitled));
    EXPECT_NE(controller->windowForDocument(untitled), nullptr);
}

TEST_F(MachineryTest, QuitStopsAtTheFirstDocumentKept)
{
    TDDocument *first = controller->newDocument();
    addRectangle(first, Rect(0, 0, 5, 5));
    TDDocument *second = controller->newDocument();
    addRectangle(second, Rect(0, 0, 5, 5));
    // A third document, left clean, is never asked about.
    controller->newDocument();

    // Cancel at the first question stops the whole close: one question asked, both edited
    // documents kept.
    prompter->saveChangesAnswers = {Answer::Cancel};
    EXPECT_FALSE(controller->closeAllDocuments());
    EXPECT_EQ(prompter->saveChangesAsked.size(), 1);
    EXPECT_NE(controller->windowForDocument(first), nullptr);
    EXPECT_NE(controller->windowForDocument(second), nullptr);

    // Two answers for the two edited documents take the questions from 1 to 3; the clean one
    // closes without asking.
    prompter->saveChangesAnswers = {Answer::DontSave, Answer::DontSave};
    EXPECT_TRUE(controller->closeAllDocuments());
    EXPECT_EQ(prompter->saveChangesAsked.size(), 3);
    EXPECT_TRUE(controller->documents().empty());
}

TEST_F(MachineryTest, RecentDocumentsNewestFirstWithoutRepeats)
{
    // Twelve paths, D0 to D11, one more than the list can hold, then D5 again.
    for (int i = 0; i < 12; ++i)
        controller->noteNewRecentDocument(pathIn(QStringLiteral("D%1.scrivane").arg(i)));
    controller->noteNewRecentDocument(pathIn(QStringLiteral("D5.scrivane")));
    const QStringList recent = controller->recentDocuments();
    // The list is capped; the oldest paths fall off the end.
    ASSERT_EQ(recent.size(), TDDocumentController::MaximumRecentDocuments);
    EXPECT_EQ(recent.front(), pathIn(QStringLiteral("D5.scrivane")));
    // D11 comes second: the newest path before D5 was noted again.
    EXPECT_EQ(recent.at(1), pathIn(QStringLiteral("D11.scrivane")));
    // Noting D5 again moved it to the front rather than adding a second entry.
    EXPECT_EQ(recent.count(pathIn(QStringLiteral("D5.scrivane"))), 1);

    // The windows' menus follow.
    TDDocument *document = controller->newDocument();
    // Each window's recent menu is built from the list; each item's data holds its path.
    QMenu *menu = controller->windowForDocument(document)->recentDocumentsMenu();
    EXPECT_EQ(menu->actions().front()->data().toString(), recent.front());
    // Clearing empties the list and leaves the menu with only its fixed items.
    controller->clearRecentDocuments();
    EXPECT_TRUE(controller->recentDocuments().isEmpty());
    EXPECT_EQ(menu->actions().size(), 2); // separator and "Clear Menu"
}

TEST_F(MachineryTest, AutosaveWritesACopyOfEditedDocumentsOnly)
{
    TDDocument *clean = controller->newDocument();
    TDDocument *edited = controller->newDocument();
    addRectangle(edited, Rect(0, 0, 5, 5));
    // One pass writes a copy for the edited document only.
    controller->autosaveDocuments();
    EXPECT_FALSE(QFileInfo::exists(clean->autosavedContentsFileName()));
    const QString copy = edited->autosavedContentsFileName();
    // The copy is a package folder inside the fixture's test folder.
    ASSERT_TRUE(QFileInfo(copy).isDir()) << copy.toStdString();
    EXPECT_TRUE(copy.startsWith(folder));
    // An autosave is not a save: the document stays edited and untitled.
    EXPECT_TRUE(edited->isDocumentEdited());
    EXPECT_TRUE(edited->fileName().isEmpty());

    // Dropped when the document goes.
    prompter->saveChangesAnswers.push_back(Answer::DontSave);
    // Closing the document deletes its autosaved copy.
    ASSERT_TRUE(controller->closeDocument(edited));
    EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST_F(MachineryTest, ExportWritesTheChosenFormat)
{
    TDDocument *document = controller->newDocument();
    addRectangle(document, Rect(20, 30, 100, 60));
    TDExportPane *pane = delegate->exportPane();
    // PNG at 144 dpi, with scope tag 1, the whole document.
    pane->setFormat(ExportFileFormat::Png);
    pane->resolutionField()->setText(QStringLiteral("144"));
    pane->setScopeTag(1);

    const QString path = pathIn(QStringLiteral("Export.png"));
    prompter->exportPathAnswers.push_back(path);
    ASSERT_TRUE(controller->exportDocument(document)) << prompter->errors.join(QLatin1Char('\n')).toStdString();
    // The export dialog was offered only the png extension.
    EXPECT_EQ(prompter->exportExtensions, QStringList{QStringLiteral("png")});
    // Nothing selected: only the whole document can be exported.
    EXPECT_FALSE(pane->selectionCell()->isEnabled());
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    const Rect paper = document->paperBounds();
    // 144 dpi is twice 72, so the image is twice the paper's width: a paper 500 units wide gives
    // 1000 pixels.
    EXPECT_EQ(image.width(), int(paper.size.width * 2));

    // Cancelled: nothing written.
    EXPECT_FALSE(controller->exportDocument(document));
}

TEST_F(MachineryTest, TheWindowStateOfEachUserTravelsWithTheDocument)
{
    TDDocument *document = controller->newDocument();
    addRectangle(document, Rect(20, 30, 100, 60));
    TDDocumentWindow *window = controller->windowForDocument(document);
    // A zoom of 2 on this user's window, which the reopened window must show again.
    window->scrollView()->setScaleFactor(2.0f, true);

    // Other users' states stay; one whose rectangles are not text is
    // dropped when the window loads.
    PropertyList preferences{PropertyList::Dictionary()};
    PropertyList other{PropertyList::Dictionary()};
    // Rectangles are stored as text in the {{x, y}, {w, h}} form.
    other.insert(QStringLiteral("window rect"), QStringLiteral("{{10, 10}, {300, 200}}"));
    other.insert(QStringLiteral("visible rect"), QStringLiteral("{{0, 0}, {100, 100}}"));
    other.insert(QStringLiteral("window zoom"), 0.5);
    PropertyList broken = other;
    // The same entry, but with the window rect a number instead of text.
    broken.insert(QStringLiteral("window rect"), 5);
    preferences.insert(QStringLiteral("someone"), other);
    preferences.insert(QStringLiteral("broken"), broken);
    document->setUserPreferences(preferences);

    const QString path = pathIn(QStringLiteral("State.scrivane"));
    prompter->savePathAnswers.push_back(path);
    ASSERT_TRUE(controller->saveDocument(document));
    // Saved and closed, so the state has to be read back from disk.
    ASSERT_TRUE(controller->closeDocument(document));

    TDDocument *opened = controller->openDocument(path);
    ASSERT_NE(opened, nullptr);
    EXPECT_FLOAT_EQ(controller->windowForDocument(opened)->scrollView()->scaleFactor(), 2.0f);
    const PropertyList kept = opened->userPreferences();
    // The current user's entry is written at save, keyed by userName(), with its rect as text.
    EXPECT_TRUE(kept.value(TDDocumentWindow::userName()).value(QStringLiteral("window rect")).isString());
    EXPECT_TRUE(kept.contains(QStringLiteral("someone")));
    EXPECT_FALSE(kept.contains(QStringLiteral("broken")));
}

// Another program put its own package where the drawing was; a save in
// place replaced it without a word.
TEST_F(MachineryTest, ASaveOverAFileChangedBehindItsBackAsksFirst)
{
    using Changed = TDPrompter::ChangedFileAnswer;
    TDDocument *document = savedDocument(QStringLiteral("Shared.scrivane"));
    const QString path = document->fileName();
    // An unrelated empty package is moved into the saved one's place behind the controller's back.
    TDDocument intruder;
    ASSERT_TRUE(intruder.saveDocumentAs(pathIn(QStringLiteral("Intruder.scrivane")), TDDocument::ScrivaneType));
    ASSERT_TRUE(QDir(path).removeRecursively());
    ASSERT_TRUE(QDir().rename(pathIn(QStringLiteral("Intruder.scrivane")), path));
    addRectangle(document, Rect(0, 0, 5, 5));
    // Reads what is on disk now; 99 marks a failed read so it cannot pass for a count.
    const auto countAtPath = [&] {
        TDDocument reader;
        return reader.readFromFile(path, TDDocument::ScrivaneType) ? graphicCount(&reader) : size_t(99);
    };

    // Cancelled: nothing is written, nothing reported.
    EXPECT_FALSE(controller->saveDocument(document));
    // The question names the document; no answer is queued, which counts as a cancel.
    EXPECT_EQ(prompter->changedFileAsked, QStringList{document->displayName()});
    EXPECT_TRUE(prompter->errors.isEmpty());
    // Zero: the other program's empty package is untouched.
    EXPECT_EQ(countAtPath(), 0u);
    EXPECT_TRUE(document->isDocumentEdited());

    // Saved elsewhere: the other program's package stays.
    prompter->changedFileAnswers.push_back(Changed::SaveAs);
    prompter->savePathAnswers.push_back(pathIn(QStringLiteral("Mine.scrivane")));
    ASSERT_TRUE(controller->saveDocument(document)) << prompter->errors.join('\n').toStdString();
    EXPECT_EQ(document->fileName(), pathIn(QStringLiteral("Mine.scrivane")));
    EXPECT_EQ(countAtPath(), 0u);

    // Saved anyway, over it.
    TDDocument *other = savedDocument(QStringLiteral("Other.scrivane"));
    // The helper rewrites the package, so the next save finds it changed.
    ASSERT_TRUE(test::rewriteBehindTheProgramsBack(other->fileName()));
    addRectangle(other, Rect(0, 0, 5, 5));
    prompter->changedFileAnswers.push_back(Changed::SaveAnyway);
    ASSERT_TRUE(controller->saveDocument(other)) << prompter->errors.join('\n').toStdString();
    // Three questions in all: the cancel, the SaveAs and the SaveAnyway.
    EXPECT_EQ(prompter->changedFileAsked.size(), 3);
    EXPECT_FALSE(other->isDocumentEdited());
    TDDocument reader;
    ASSERT_TRUE(reader.readFromFile(other->fileName(), TDDocument::ScrivaneType));
    // Two: the saved rectangle plus the added one, written over the changed package.
    EXPECT_EQ(graphicCount(&reader), 2u);
}

TEST_F(MachineryTest, ASaveThatFailsIsReportedAndChangesNothing)
{
    TDDocument *first = savedDocument(QStringLiteral("First.scrivane"));
    const QString firstPath = first->fileName();
    TDDocument *second = controller->newDocument();
    addRectangle(second, Rect(0, 0, 5, 5));
    addRectangle(second, Rect(5, 5, 5, 5));

    struct Case {
        const char *name;
        QString path;
    };
    // Save As must refuse both: a path open in another window, and a path in a folder that does
    // not exist.
    const Case cases[] = {
        // Another window's package would be replaced behind its back.
        {"open elsewhere", firstPath},
        {"folder missing", pathIn(QStringLiteral("no/such/folder/Second.scrivane"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so each case sees only its own report.
        prompter->errors.clear();
        prompter->savePathAnswers.push_back(c.path);
        EXPECT_FALSE(controller->saveDocumentAs(second));
        // A message and its details; the message says the document could not be saved.
        ASSERT_EQ(prompter->errors.size(), 2);
        EXPECT_TRUE(prompter->errors[0].contains(QStringLiteral("could not be saved")));
        EXPECT_FALSE(prompter->errors[1].isEmpty());
        // The failed save leaves the document untitled and still edited.
        EXPECT_TRUE(second->fileName().isEmpty());
        EXPECT_TRUE(second->isDocumentEdited());
    }
    TDDocument copy;
    // The first window's package still holds its single rectangle.
    ASSERT_TRUE(copy.readFromFile(firstPath, TDDocument::ScrivaneType));
    EXPECT_EQ(graphicCount(&copy), 1u);
}

TEST_F(MachineryTest, TheWindowsMenuItemsDriveTheMachinery)
{
    TDDocument *document = savedDocument(QStringLiteral("Menus.scrivane"));
    TDDocumentWindow *window = controller->windowForDocument(document);
    // Nothing to revert to on a clean, just-saved document.
    EXPECT_FALSE(window->action(QStringLiteral("revert"))->isEnabled());

    addRectangle(document, Rect(0, 0, 5, 5));
    EXPECT_TRUE(window->action(QStringLiteral("revert"))->isEnabled());
    // Undo brings the document back to its saved state, so the window is no longer marked
    // modified.
    window->action(QStringLiteral("undo"))->trigger();
    EXPECT_EQ(graphicCount(document), 1u);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(window->isWindowModified());
    window->action(QStringLiteral("redo"))->trigger();
    EXPECT_EQ(graphicCount(document), 2u);
    EXPECT_TRUE(window->isWindowModified());

    // The document already has a path, so saving asks nothing.
    window->action(QStringLiteral("save"))->trigger();
    EXPECT_FALSE(document->isDocumentEdited());

    window->action(QStringLiteral("new"))->trigger();
    EXPECT_EQ(controller->documents().size(), 2u);

    // Closing the window itself goes through the same question.
    addRectangle(document, Rect(0, 0, 5, 5));
    // Cancel keeps the window open and the document with it.
    prompter->saveChangesAnswers.push_back(Answer::Cancel);
    window->action(QStringLiteral("close"))->trigger();
    EXPECT_EQ(controller->windowForDocument(document), window);
    prompter->saveChangesAnswers.push_back(Answer::DontSave);
    // Closing the window directly goes through the same question; after DontSave the controller
    // forgets the document.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(controller->windowForDocument(document), nullptr);
}

TEST_F(MachineryTest, DxfDrawingOpensAsANewDocumentThatSavesUnderANewName)
{
    const QString dxf = pathIn(QStringLiteral("plan.dxf"));
    // A minimal drawing: one LINE entity on the layer "walls", written as DXF group-code and value
    // line pairs.
    const QByteArray drawing = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nwalls\n10\n0\n20\n0\n11\n25.4\n21\n0\n"
                               "0\nENDSEC\n0\nEOF\n";
    {
        QFile file(dxf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(drawing);
    }
    // The path is recognised as a DXF drawing before it is opened.
    EXPECT_EQ(TDDocumentController::typeForPath(dxf), TDDocument::DxfType);
    TDDocument *document = controller->openDocument(dxf);
    ASSERT_TRUE(document) << prompter->errors.join(QLatin1Char('\n')).toStdString();
    // The drawing's layer becomes a document layer of the same name, holding the one line.
    ASSERT_TRUE(document->layerNamed(QStringLiteral("walls")));
    EXPECT_EQ(document->layerNamed(QStringLiteral("walls"))->graphics().size(), 1u);

    // Saving asks for a package beside the drawing; the drawing stays.
    const QString package = pathIn(QStringLiteral("plan.scrivane"));
    prompter->savePathAnswers.push_back(package);
    ASSERT_TRUE(controller->saveDocument(document)) << prompter->errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(prompter->suggestedSavePaths.size(), 1);
    // The suggested name keeps the drawing's base name with the package extension.
    EXPECT_EQ(QFileInfo(prompter->suggestedSavePaths.front()).fileName(), QStringLiteral("plan.scrivane"));
    EXPECT_EQ(document->fileName(), package);
    QFile file(dxf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The drawing's bytes are unchanged after the save.
    EXPECT_EQ(file.readAll(), drawing);

    // A file that is no drawing is refused with the reason.
    const QString letter = pathIn(QStringLiteral("letter.dxf"));
    QFile prose(letter);
    ASSERT_TRUE(prose.open(QIODevice::WriteOnly));
    prose.write("Dear reader,\nthis is no drawing.\n");
    prose.close();
    prompter->errors.clear();
    EXPECT_EQ(controller->openDocument(letter), nullptr);
    // Message and details; the details give the reader's reason, which mentions a group code.
    ASSERT_EQ(prompter->errors.size(), 2);
    EXPECT_TRUE(prompter->errors[1].contains(QStringLiteral("group code")));
}

TEST_F(MachineryTest, ImportMenuPlacesTheChosenFiles)
{
    TDDocument *document = controller->newDocument();
    TDDocumentWindow *window = controller->windowForDocument(document);
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(Qt::green);
    const QString png = pathIn(QStringLiteral("leaf.png"));
    ASSERT_TRUE(image.save(png));
    // The same PNG chosen twice gives two graphics.
    prompter->importAnswers.push_back({png, png});
    window->action(QStringLiteral("import"))->trigger();
    // The import dialog offers svg and pdf among its extensions.
    EXPECT_TRUE(prompter->importExtensions.contains(QStringLiteral("svg")));
    EXPECT_TRUE(prompter->importExtensions.contains(QStringLiteral("pdf")));
    ASSERT_EQ(graphicCount(document), 2u);
    EXPECT_TRUE(document->isDocumentEdited());
    // The imported picture is a bitmap, so parsePDF stays off.
    EXPECT_FALSE(window->action(QStringLiteral("parsePDF"))->isEnabled()) << "a bitmap is no PDF";
    // Cancelling adds nothing.
    window->action(QStringLiteral("import"))->trigger();
    // No answer is queued this time, a cancel, so nothing is added.
    EXPECT_EQ(graphicCount(document), 2u);
}

namespace {
// One page painted green, as another program writes PDF.
QByteArray greenPdfPage()
{
    // Cairo writes a one-page PDF, 60 by 40 points, into a QByteArray through a stream callback
    // that appends each chunk it is given.
    QByteArray pdf;
    cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(
        [](void *closure, const unsigned char *data, unsigned int length) {
            // The closure is the array passed with it; returning success lets cairo go on writing.
            static_cast<QByteArray *>(closure)->append(reinterpret_cast<const char *>(data),
                                                       qsizetype(length));
            return CAIRO_STATUS_SUCCESS;
        },
        &pdf, 60, 40);
    cairo_t *cr = cairo_create(surface);
    // A green rectangle at (10, 10), 40 by 20.
    cairo_set_source_rgb(cr, 0, 0.8, 0);
    cairo_rectangle(cr, 10, 10, 40, 20);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Finishing flushes the rest of the output to the stream before the surface is destroyed, so
    // the array is whole when it is returned.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return pdf;
}

// What an autosaved copy holds: its layers as stored, and its page size.
struct Held {
    // The layers as archived bytes, with the page size beside them.
    QByteArray layers;
    Size page;
    // The defaulted equality compares both fields, the bytes and the size.
    friend bool operator==(const Held &, const Held &) = default;
};

// Builds the document dictionary for an empty graphics list and archives its "Layers" entry,
// giving an empty array if archiving fails.
Held heldBy(TDDocument &document)
{
    const PropertyList dictionary = document.drawDocumentDictionaryForGraphics({});
    return {KeyedArchiver::archivedData(dictionary.value(QStringLiteral("Layers"))).value_or(QByteArray()),
            document.page().pageBounds().size};
}

// Printed by gtest when a comparison of two Held values fails: the size of the layer bytes and the
// page size.
std::ostream &operator<<(std::ostream &out, const Held &held)
{
    return out << held.layers.size() << " bytes of layers on " << held.page.width << " × "
               << held.page.height;
}

// A disk that takes nothing.
class FullDisk : public TDPackageFileSystem {
public:
    // Every directory made fails as unwritable, with the message a full disk gives.
    Outcome<void> makeDirectory(const QString &, int) override
    {
        return Failure{FailureCode::Unwritable, QStringLiteral("No space left on device")};
    }
    // Every file written fails in the same way.
    Outcome<void> writeFile(const QString &, const QByteArray &, int, Flush) override
    {
        return Failure{FailureCode::Unwritable, QStringLiteral("No space left on device")};
    }
};
} // namespace

// Every kind of change reaches the next autosave, however it was made and
// however the undo steps around it were grouped.
TEST_F(MachineryTest, EveryKindOfChangeIsAutosavedAtTheNextTick)
{
    const QString png = pathIn(QStringLiteral("leaf.png"));
    {
        QImage image(8, 6, QImage::Format_ARGB32);
        image.fill(Qt::green);
        ASSERT_TRUE(image.save(png));
    }
    // A row's name, the change it makes, and whether that change leaves an undo group open for the
    // loop to close.
    struct Row {
        const char *name;
        std::function<void(TDDocument *, TDDocumentWindow *)> change;
        bool leavesStepOpen = false;
    };
    const Row rows[] = {
        {"a panel's change, handled by no canvas event",
         [](TDDocument *document, TDDocumentWindow *) {
             // The colour is set on the model directly, with no canvas event involved.
             document->currentLayer()->graphics().front()->fillStyle()->setColor(
                 Color::calibratedRGB(0, 0, 1));
         }},
        {"a script's removal after a panel's change left its step open",
         [](TDDocument *document, TDDocumentWindow *) {
             // The alpha change leaves its step open before the script removes graphic 0.
             document->currentLayer()->graphics().front()->compositing().setAlphaValue(0.5f);
             QString error;
             ASSERT_TRUE(
                 TDDocumentScripting(*document).remove(TDDocumentScripting::List::Graphics, 0, &error));
         }},
        {"a script's page size",
         [](TDDocument *document, TDDocumentWindow *) {
             QString error;
             ASSERT_TRUE(TDDocumentScripting(*document).setPageWidth(1000, &error));
         }},
        {"a step still being built (a slider held down)",
         [](TDDocument *document, TDDocumentWindow *) {
             // The group is begun and never ended here, so it stays open through both autosaves
             // until the loop closes it.
             document->undoManager()->beginUndoGrouping();
             document->currentLayer()->graphics().front()->compositing().setAlphaValue(0.25f);
         },
         true},
        {"a script's change while another window drags out a shape",
         [](TDDocument *document, TDDocumentWindow *) {
             // The scope lives for the lambda's body, so the removal of graphic 1 runs while it is
             // in effect.
             const TDUndoManager::CreateGraphicsScope creating;
             QString error;
             ASSERT_TRUE(
                 TDDocumentScripting(*document).remove(TDDocumentScripting::List::Graphics, 1, &error));
         }},
        {"File → Import",
         [this, png](TDDocument *, TDDocumentWindow *window) {
             // The PNG path is queued first, so the import dialog's answer is ready when the
             // action is triggered.
             prompter->importAnswers.push_back({png});
             window->action(QStringLiteral("import"))->trigger();
         }},
        {"Parse PDF",
         [](TDDocument *document, TDDocumentWindow *window) {
             // The last graphic is the rectangle filled with the PDF page; it must be selected for
             // parsePDF to apply.
             const auto picture = document->currentLayer()->graphics().back();
             window->graphicView()->selectionController().selectGraphic(picture);
             QAction *parse = window->action(QStringLiteral("parsePDF"));
             // Refreshes the window's actions, so parsePDF is enabled for the new selection.
             window->documentStateChanged();
             ASSERT_TRUE(parse->isEnabled());
             parse->trigger();
             // Parsing replaces the picture as the last graphic.
             ASSERT_NE(document->currentLayer()->graphics().back(), picture);
         }},
        {"Undo of an autosaved change",
         [](TDDocument *document, TDDocumentWindow *) {
             // Works because the setup's changes were made undoable and already autosaved.
             ASSERT_TRUE(document->undoManager()->canUndo());
             document->undoManager()->undo();
         }},
    };
    // The PDF bytes are built once and reused by every row.
    const QByteArray pdf = greenPdfPage();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TDDocument *document = controller->newDocument();
        TDDocumentWindow *window = controller->windowForDocument(document);
        addRectangle(document, Rect(0, 0, 50, 50));
        addRectangle(document, Rect(60, 0, 50, 50));
        // Two plain rectangles and a third filled with the PDF page as an image.
        const auto picture = addRectangle(document, Rect(0, 60, 60, 40));
        picture->fillStyle()->setImageData(pdf, QStringLiteral("pdf"));
        picture->fillStyle()->setStyle(TDFillImage);
        // The setup is handled as one input event and autosaved, so only the row's own change is
        // left unsaved.
        controller->inputEventHandled();
        controller->autosaveDocuments();
        ASSERT_FALSE(document->hasUnautosavedChanges());
        const QString copy = document->autosavedContentsFileName();
        ASSERT_TRUE(QFileInfo(copy).isDir());

        row.change(document, window);
        // Taken before the autosave; the copy must hold exactly this afterwards.
        const Held now = heldBy(*document);
        controller->autosaveDocuments();
        EXPECT_FALSE(document->hasUnautosavedChanges());
        TDDocument autosaved;
        // The copy is read back as a package and compared by layers and page size.
        ASSERT_TRUE(succeeded(autosaved.readFromFile(copy, TDDocument::ScrivaneType)));
        EXPECT_EQ(heldBy(autosaved), now);
        // Nothing new: the next tick writes nothing.
        const QDateTime written = QFileInfo(QDir(copy).filePath(QStringLiteral("data"))).lastModified();
        controller->autosaveDocuments();
        EXPECT_FALSE(document->hasUnautosavedChanges());
        EXPECT_EQ(QFileInfo(QDir(copy).filePath(QStringLiteral("data"))).lastModified(), written);
        if (row.leavesStepOpen)
            document->undoManager()->endUndoGrouping();
        EXPECT_TRUE(prompter->errors.isEmpty()) << prompter->errors.join(QLatin1Char(' ')).toStdString();
        // DontSave lets the edited document close without a save dialog.
        prompter->saveChangesAnswers.push_back(Answer::DontSave);
        ASSERT_TRUE(controller->closeDocument(document));
    }
}

// Changes that no canvas event handled are one step once the event loop has
// handled them: the window shows the document edited and asks before it
// closes.
TEST_F(MachineryTest, AChangeOutsideTheCanvasMarksTheDocumentOnceHandled)
{
    TDDocument *document = savedDocument(QStringLiteral("Panel.scrivane"));
    ASSERT_FALSE(document->isDocumentEdited());
    // Changed on the model directly, with no canvas event.
    document->currentLayer()->graphics().front()->fillStyle()->setColor(Color::calibratedRGB(0, 0, 1));
    QEventLoop loop;
    // A zero-delay timer ends the loop once, after the events already pending have run.
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(controller->windowForDocument(document)->isWindowModified());
    // The close asks; with no answer queued it is cancelled and the document stays.
    ASSERT_FALSE(controller->closeDocument(document));
    // The question names the document by its package name.
    EXPECT_EQ(prompter->saveChangesAsked, QStringList{QStringLiteral("Panel")});
}

TEST_F(MachineryTest, AFailedAutosaveTellsTheUserOnce)
{
    TDDocument *document = controller->newDocument();
    addRectangle(document, Rect(0, 0, 5, 5));
    FullDisk full;
    // Only this document writes through FullDisk.
    document->setFileSystem(&full);
    controller->autosaveDocuments();
    addRectangle(document, Rect(5, 5, 5, 5));
    // Two failing ticks, the second after another change, yet only one alert is given.
    controller->autosaveDocuments();
    // With FullDisk removed, the next tick below writes the copy.
    document->setFileSystem(nullptr);
    ASSERT_EQ(prompter->errors.size(), 2) << "one alert: its message and its details";
    EXPECT_EQ(prompter->errors.at(0), QStringLiteral("The document “Untitled” could not be autosaved."));
    EXPECT_TRUE(prompter->errors.at(1).contains(QStringLiteral("No space left on device")))
        << prompter->errors.at(1).toStdString();
    // The document still has changes no autosave has written.
    EXPECT_TRUE(document->hasUnautosavedChanges());

    // Written again, and a later failure is told again.
    controller->autosaveDocuments();
    EXPECT_FALSE(document->hasUnautosavedChanges());
    addRectangle(document, Rect(9, 9, 5, 5));
    document->setFileSystem(&full);
    controller->autosaveDocuments();
    document->setFileSystem(nullptr);
    // A failure after a successful write alerts again: four entries, two alerts.
    EXPECT_EQ(prompter->errors.size(), 4);
}
