// The package on disk: the document dictionary, save and open round trips,
// saves that fail at any step, untrusted packages, revert, images shared
// between packages.

#include "DocumentTestSupport.h"
#include "OutcomeAssertions.h"

#include "document/TDDocument.h"
#include "document/TDFolderIcon.h"
#include "document/TDGlobalImageStore.h"
#include "document/TDGraphicsRendering.h"
#include "document/TDPackageWrapper.h"
#include "document/TDPageSetup.h"
#include "model/TDAttributedText.h"
#include "model/TDBezierGraphic.h"
#include "model/TDFillStyle.h"
#include "model/TDFilter.h"
#include "model/TDGradient.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "model/TDOval.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "platform/ArchivedColor.h"
#include "platform/KeyedArchiver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace scrivane;
using namespace scrivane::doctest;

TEST_F(PackageFixture, EveryKindOfGraphicAndTheSettingsRoundTrip)
{
    add(document, "plain");
    auto gradient = add(document, "gradient", Rect(40, 10, 30, 30));
    gradient->fillStyle()->setStyle(TDFillGradient);
    gradient->fillStyle()->setGradient(TDGradient::withColors(Color::black(), Color::calibratedRGB(0, 1, 0)));
    gradient->strokeStyle()->setStyle(TDStrokeLine);
    gradient->strokeStyle()->setStrokeWidth(3);
    gradient->compositing().setHasShadow(true);
    gradient->compositing().setAlphaValue(0.5f);
    gradient->compositing().setBlendMode(2);
    auto picture = addImageShape(document, solidPng(6, 6, Qt::blue));
    auto clipped = TDGroup::groupWithGraphics({TestShape::make(Rect(0, 0, 50, 50), Color::black()),
                                               TestShape::make(Rect(5, 5, 10, 10), Color::white())});
    clipped->setClip(true);
    document.addGraphic(clipped);
    auto upper = TDLayer::layerWithName("Upper", &document);
    upper->setVisibleQuiet(false);
    upper->addGraphic(TDGroup::groupWithGraphics({TestShape::make(Rect(1, 2, 3, 4), Color::white())}));
    document.setLayers({document.layers()[0], upper});
    document.setCurrentLayerIndex(1);
    TDPageSetup(document).setGridSpacing(12);
    TDPageSetup(document).setNumberOfSubGrids(4);
    TDPageSetup(document).setDrawsGrid(true);
    TDPageSetup(document).setGridSnap(true);
    TDPageSetup(document).setGridColor(Color::calibratedRGB(0.2f, 0.4f, 0.6f, 0.5f));
    TDPageSetup(document).setPagesWide(2);
    document.setInfoValue("title", QString("Harbour"));
    TDPrintInfo letter;
    letter.setPaperSize(Size(612, 792));
    letter.setMargins(18, 18, 36, 36);
    TDPageSetup(document).setPrintInfo(letter);

    const QString path = folder + "/drawing.scrivane";
    ASSERT_TRUE(succeeded(document.saveDocumentAs(path, Type)));
    EXPECT_FALSE(document.isDocumentEdited());
    EXPECT_EQ(document.fileName(), path);
    const QString imageKey = picture->fillStyle()->imageKey();
    EXPECT_EQ(folderEntries(path), (QStringList{".directory", ".scrivane-icon.png", imageKey + ".png", "data"}));
    EXPECT_TRUE(leftovers(folder).isEmpty());

    TDDocument opened;
    ASSERT_TRUE(succeeded(opened.readFromFile(path, Type)));
    EXPECT_FALSE(opened.isDocumentEdited());
    EXPECT_FALSE(opened.undoManager()->canUndo());
    EXPECT_EQ(opened.currentLayer(), opened.layers()[1].get());
    EXPECT_EQ(opened.grid().gridSpacing(), 12);
    EXPECT_EQ(opened.page().printInfo(), letter);
    // Everything that was written reads back into the same document.
    EXPECT_EQ(archive(opened.drawDocumentDictionaryForGraphics({})),
              archive(document.drawDocumentDictionaryForGraphics({})));
    // The image is there and drawn.
    const auto &openedPicture = opened.layers()[0]->graphics()[2];
    EXPECT_EQ(openedPicture->fillStyle()->imageKey(), imageKey);
    const QImage image = TDGraphicsRendering::imageForGraphics({openedPicture}, 1, false, Rect(0, 0, 8, 8));
    EXPECT_TRUE(near(pixel(image, 4, 4), QColor(0, 0, 255)));
    EXPECT_EQ(TDGlobalImageStore::instance().entry(imageKey)->documents.size(), 2u);
}

TEST_F(PackageFixture, SavingInPlaceKeepsHiddenFilesAndDropsUnusedImages)
{
    auto picture = addImageShape(document, solidPng(3, 3, Qt::green));
    const QString path = folder + "/in-place.scrivane";
    ASSERT_TRUE(document.saveDocumentAs(path, Type));
    const QString key = picture->fillStyle()->imageKey();
    writeFile(path + "/.directory", "[Desktop Entry]\n");
    QDir(path).mkdir(".thumbnails");
    writeFile(path + "/.thumbnails/icon.png", "icon");

    document.removeGraphic(picture.get());
    ASSERT_TRUE(succeeded(document.saveDocument()));
    ASSERT_TRUE(document.saveDocument());
    EXPECT_EQ(folderEntries(path), (QStringList{".directory", ".scrivane-icon.png", ".thumbnails", "data"}));
    EXPECT_EQ(readFile(path + "/.thumbnails/icon.png"), "icon");
    EXPECT_TRUE(leftovers(folder).isEmpty());
    EXPECT_FALSE(QFile::exists(path + "/" + key + ".png"));
}

TEST_F(PackageFixture, SaveAsOverAnExistingPackageReplacesIt)
{
    TDDocument other;
    add(other, "other's");
    const QString path = folder + "/taken.scrivane";
    ASSERT_TRUE(other.saveDocumentAs(path, Type));
    writeFile(path + "/.hidden", "of the other package");

    add(document, "mine");
    ASSERT_TRUE(succeeded(document.saveDocumentAs(path, Type)));
    EXPECT_EQ(contentsOfPackage(path), (QStringList{"Layer 1", "  mine"}));
    EXPECT_FALSE(QFile::exists(path + "/.hidden"));
    EXPECT_TRUE(leftovers(folder).isEmpty());

    // Over a plain file too.
    writeFile(folder + "/file.scrivane", "a file");
    ASSERT_TRUE(document.saveDocumentTo(folder + "/file.scrivane", Type));
    EXPECT_EQ(contentsOfPackage(folder + "/file.scrivane"), (QStringList{"Layer 1", "  mine"}));
    EXPECT_EQ(document.fileName(), path); // save to keeps the name
}

namespace {
// The ways a save replaces what stands at its path; each is run against a
// file system that fails, or stops as in a crash, at every step in turn.
struct SaveSequence {
    const char *name;
    bool inPlace; // a plain save over the document's own package
    bool existing;
    bool canExchange; // the file system swaps two entries in one step
};
const SaveSequence saveSequences[] = {
    {"save", true, true, true},
    {"save as over a package", false, true, true},
    {"first save", false, false, true},
    {"save where packages cannot be swapped", true, true, false},
    {"save as over a package where packages cannot be swapped", false, true, false},
};
const QStringList savedAfter{"Layer 1", "  old", "  picture", "  new", "  picture"};

// A document drawn and, as the sequence has it, saved at `path` (or another
// one saved there), then drawn on: what a save starts from.  Answers what
// the path holds before the save.
QStringList prepareSave(PackageFixture &fixture, const SaveSequence &sequence, TDDocument &doc,
                        const QString &path, int step)
{
    doc.undoManager()->setGroupsByEvent(false);
    fixture.add(doc, "old");
    fixture.addImageShape(doc, solidPng(5, 5, Qt::magenta));
    if (sequence.existing) {
        if (sequence.inPlace) {
            EXPECT_TRUE(doc.saveDocumentAs(path, Type));
        } else {
            TDDocument previous;
            fixture.add(previous, "old");
            fixture.addImageShape(previous, solidPng(5, 5, Qt::magenta));
            EXPECT_TRUE(previous.saveDocumentAs(path, Type));
        }
        writeFile(path + "/.kept", "hidden");
        QDir().mkpath(path + "/.kept-folder");
        writeFile(path + "/.kept-folder/inner", "hidden too");
    }
    const QStringList before = sequence.existing ? contentsOfPackage(path) : QStringList();
    fixture.add(doc, "new");
    fixture.addImageShape(doc, solidPng(5, 5, QColor(step % 200, 10, 10)));
    return before;
}

Outcome<void> runSave(const SaveSequence &sequence, TDDocument &doc, const QString &path,
                      FailingFileSystem &fs)
{
    fs.canExchange = sequence.canExchange;
    FileSystemScope scope(doc, &fs);
    return sequence.inPlace ? doc.saveDocument() : doc.saveDocumentAs(path, Type);
}
} // namespace

TEST_F(PackageFixture, AFailureAtAnyStepLeavesThePreviousPackageWhole)
{
    for (const SaveSequence &sequence : saveSequences) {
        int failures = 0;
        for (int step = 0;; ++step) {
            SCOPED_TRACE(testing::Message() << sequence.name << ", failing operation " << step);
            const QString base = freshFolder();
            const QString path = base + "/target.scrivane";
            TDDocument doc;
            const QStringList before = prepareSave(*this, sequence, doc, path, step);
            FailingFileSystem fs;
            fs.failAt = step;
            const auto saved = runSave(sequence, doc, path, fs);
            if (fs.failedOperation.isEmpty()) {
                ASSERT_TRUE(succeeded(saved));
                EXPECT_GT(failures, 3);
                break;
            }
            ++failures;
            if (saved) {
                // Only the package's picture and what follows the move into
                // place may fail without failing the save: flushing the
                // folder, removing the backup.
                const bool icon = (fs.failedOperation == "writeFile" || fs.failedOperation == "syncFile") &&
                                  TDFolderIcon::entryNames().contains(QFileInfo(fs.failedPath).fileName());
                EXPECT_TRUE(icon || fs.failedOperation == "syncDirectory" ||
                            fs.failedOperation == "removeRecursively")
                    << fs.failedOperation.toStdString();
                EXPECT_EQ(contentsOfPackage(path), savedAfter);
                continue;
            }
            EXPECT_FALSE(saved.message().isEmpty());
            EXPECT_TRUE(doc.isDocumentEdited());
            if (sequence.existing) {
                EXPECT_EQ(contentsOfPackage(path), before);
                EXPECT_EQ(readFile(path + "/.kept"), "hidden");
            } else {
                EXPECT_FALSE(QFile::exists(path));
            }
            EXPECT_TRUE(leftovers(base).isEmpty()) << leftovers(base).join(", ").toStdString();
        }
    }
}

// The drawing goes to its file part by part as it is written: a part that
// cannot be written fails the save like a file that cannot be, whichever
// part it is.
TEST_F(PackageFixture, APartOfTheDrawingThatCannotBeWrittenFailsTheSaveAndKeepsThePreviousPackage)
{
    for (const SaveSequence &sequence : saveSequences) {
        int failures = 0;
        for (int part = 0;; ++part) {
            SCOPED_TRACE(testing::Message() << sequence.name << ", failing part " << part);
            const QString base = freshFolder();
            const QString path = base + "/target.scrivane";
            TDDocument doc;
            const QStringList before = prepareSave(*this, sequence, doc, path, part);
            FailingFileSystem fs;
            fs.failPartAt = part;
            const auto saved = runSave(sequence, doc, path, fs);
            if (fs.failedOperation.isEmpty()) {
                ASSERT_TRUE(succeeded(saved));
                EXPECT_EQ(contentsOfPackage(path), savedAfter);
                // The header with the objects, their offsets, the trailer.
                EXPECT_GE(failures, 3);
                break;
            }
            ++failures;
            EXPECT_EQ(QFileInfo(fs.failedPath).fileName(), "data");
            EXPECT_TRUE(failedSaying(saved, "The drawing could not be written"));
            EXPECT_TRUE(doc.isDocumentEdited());
            if (sequence.existing) {
                EXPECT_EQ(contentsOfPackage(path), before);
            } else {
                EXPECT_FALSE(QFile::exists(path));
            }
            EXPECT_TRUE(leftovers(base).isEmpty()) << leftovers(base).join(", ").toStdString();
        }
    }
}

namespace {
// The widths of the references and offsets a list's trailer gives.
std::pair<int, int> widthsOf(const QByteArray &list)
{
    return {int(list.at(list.size() - 26)), int(list.at(list.size() - 25))};
}
} // namespace

// A large drawing goes to its file while it is archived, laid out as the
// previous save foretells: the file is the drawing's list all the same,
// and where the foretelling was wrong, it is written anew.
TEST_F(PackageFixture, ALargeDrawingWrittenWhileItIsArchivedIsItsWholeList)
{
    // References of 3 bytes from 65,536 objects on.
    TDDocument larger;
    addMany(larger, LargeCount, true);
    ASSERT_TRUE(succeeded(larger.saveDocumentAs(freshFolder() + "/larger.scrivane", Type)));
    ASSERT_EQ(widthsOf(readFile(larger.fileName() + "/data")).second, 3);

    // Each save foretells the next, in this order.
    const struct {
        const char *name;
        bool more;
    } cases[] = {
        {"foretold as laid out", true},
        // After a drawing of as many graphics with more to each: its size
        // foretells references of 3 bytes, where 2 do.
        {"foretold otherwise", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TDDocument doc;
        addMany(doc, LargeCount, c.more);
        const QString path = freshFolder() + "/large.scrivane";
        ASSERT_TRUE(succeeded(doc.saveDocumentAs(path, Type)));
        const QByteArray data = readFile(path + "/data");
        EXPECT_EQ(widthsOf(data).second, c.more ? 3 : 2);
        EXPECT_TRUE(data == archive(doc.drawDocumentDictionaryForGraphics(doc.graphics())));
        TDDocument opened;
        ASSERT_TRUE(succeeded(opened.readFromFile(path, Type)));
        EXPECT_EQ(contents(opened), contents(doc));
        // Its picture goes in with it, whether drawn before the drawing's
        // file was closed or after.
        EXPECT_FALSE(QImage(path + "/" + TDFolderIcon::ImageName).isNull());
        EXPECT_TRUE(QFile::exists(path + "/" + TDFolderIcon::DirectoryEntryName));
        EXPECT_TRUE(leftovers(QFileInfo(path).absolutePath()).isEmpty());
    }
}

// A part of a large drawing's list that cannot be written while the
// drawing is archived fails the save as any part does.
TEST_F(PackageFixture, APartOfALargeDrawingThatCannotBeWrittenWhileItIsArchivedFailsTheSave)
{
    TDDocument doc;
    addMany(doc, LargeCount, true);
    const QString path = freshFolder() + "/large.scrivane";
    ASSERT_TRUE(succeeded(doc.saveDocumentAs(path, Type)));
    const QStringList before = contentsOfPackage(path);
    add(doc, "new");
    int failures = 0;
    for (int part = 0;; ++part) {
        SCOPED_TRACE(testing::Message() << "failing part " << part);
        FailingFileSystem fs;
        fs.failPartAt = part;
        Outcome<void> saved;
        {
            FileSystemScope scope(doc, &fs);
            saved = doc.saveDocument();
        }
        if (fs.failedOperation.isEmpty()) {
            ASSERT_TRUE(succeeded(saved));
            EXPECT_EQ(contentsOfPackage(path).size(), before.size() + 1);
            EXPECT_GE(failures, 3);
            break;
        }
        ++failures;
        EXPECT_TRUE(failedSaying(saved, "The drawing could not be written"));
        EXPECT_EQ(contentsOfPackage(path), before);
        EXPECT_TRUE(leftovers(QFileInfo(path).absolutePath()).isEmpty());
    }
}

// The save swapped packages with two renames, and a crash between them
// left nothing at the path.  Now it swaps them in one step where the file
// system can, and opening a path that an interrupted save left empty puts
// back what the save left beside it.
TEST_F(PackageFixture, ACrashAtAnyStepOfASaveLeavesAWholeDrawingAtThePath)
{
    for (const SaveSequence &sequence : saveSequences) {
        int restored = 0;
        for (int step = 0;; ++step) {
            SCOPED_TRACE(testing::Message() << sequence.name << ", crash at operation " << step);
            const QString base = freshFolder();
            const QString path = base + "/target.scrivane";
            TDDocument doc;
            const QStringList before = prepareSave(*this, sequence, doc, path, step);
            FailingFileSystem fs;
            fs.failAt = step;
            fs.crashes = true;
            runSave(sequence, doc, path, fs);
            if (fs.failedOperation.isEmpty()) {
                EXPECT_EQ(contentsOfPackage(path), savedAfter);
                break;
            }
            const bool empty = !QFileInfo::exists(path);
            TDDocument reader;
            const auto opened = reader.readFromFile(path, Type);
            restored += empty && opened.ok();
            if (sequence.existing) {
                ASSERT_TRUE(succeeded(opened));
                EXPECT_TRUE(contents(reader) == before || contents(reader) == savedAfter)
                    << contents(reader).join('|').toStdString();
            } else if (opened) {
                EXPECT_EQ(contents(reader), savedAfter);
            } else {
                EXPECT_FALSE(QFileInfo::exists(path));
            }
        }
        // Only where the path was ever left empty is anything put back.
        EXPECT_EQ(restored > 0, !sequence.canExchange || !sequence.existing) << sequence.name;
    }
}

namespace {
// The machine's file system, noting in order the steps of a save that make
// the new package and put it in place.
class RecordingFileSystem : public FailingFileSystem {
public:
    struct Step {
        QString operation;
        QString path;
        QString to;
        Flush flush = Flush::Now;
    };

    Outcome<void> makeDirectory(const QString &path, int mode) override
    {
        note("makeDirectory", path);
        return FailingFileSystem::makeDirectory(path, mode);
    }
    Outcome<void> writeFile(const QString &path, const QByteArray &data, int mode, Flush flush) override
    {
        note("writeFile", path, QString(), flush);
        return FailingFileSystem::writeFile(path, data, mode, flush);
    }
    Outcome<void> writeFileInParts(const QString &path, const std::function<bool(const PartWriter &)> &fill,
                                   int mode, Flush flush) override
    {
        note("writeFile", path, QString(), flush);
        return FailingFileSystem::writeFileInParts(path, fill, mode, flush);
    }
    Outcome<void> syncFile(const QString &path) override
    {
        note("syncFile", path);
        return FailingFileSystem::syncFile(path);
    }
    Outcome<void> copyFile(const QString &from, const QString &to) override
    {
        note("copyFile", to);
        return FailingFileSystem::copyFile(from, to);
    }
    // Moves are noted once done: a swap the file system cannot do is
    // followed by renames.
    Outcome<void> rename(const QString &from, const QString &to) override
    {
        Outcome<void> moved = FailingFileSystem::rename(from, to);
        if (moved)
            note("rename", from, to);
        return moved;
    }
    Outcome<void> exchange(const QString &first, const QString &second) override
    {
        Outcome<void> swapped = FailingFileSystem::exchange(first, second);
        if (swapped)
            note("exchange", first, second);
        return swapped;
    }
    Outcome<void> syncDirectory(const QString &path) override
    {
        note("syncDirectory", path);
        return FailingFileSystem::syncDirectory(path);
    }
    std::vector<Step> steps() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_steps;
    }

private:
    void note(const char *operation, const QString &path, const QString &to = QString(),
              Flush flush = Flush::Now)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_steps.push_back(Step{QLatin1String(operation), path, to, flush});
    }
    mutable std::mutex m_mutex;
    std::vector<Step> m_steps;
};
} // namespace

// A file whose flush is left for later, or runs on a thread of its own,
// is on the disk before the package that holds it takes the path; the
// package's folder too, and the path's change before the save answers.
TEST_F(PackageFixture, EveryFileOfASavedPackageIsOnTheDiskBeforeItTakesThePath)
{
    for (const SaveSequence &sequence : saveSequences) {
        SCOPED_TRACE(sequence.name);
        const QString base = freshFolder();
        const QString path = QFileInfo(base + "/target.scrivane").absoluteFilePath();
        TDDocument doc;
        prepareSave(*this, sequence, doc, path, 0);
        RecordingFileSystem fs;
        ASSERT_TRUE(succeeded(runSave(sequence, doc, path, fs)));

        const std::vector<RecordingFileSystem::Step> steps = fs.steps();
        // The first step from `from` on that `matches`.
        const auto at = [&](size_t from, auto matches) {
            return size_t(std::find_if(steps.begin() + std::ptrdiff_t(from), steps.end(), matches) -
                          steps.begin());
        };
        const auto is = [](const char *operation, const QString &stepPath) {
            return [=](const RecordingFileSystem::Step &step) {
                return step.operation == operation && step.path == stepPath;
            };
        };
        const size_t made = at(0, [](const auto &step) { return step.operation == "makeDirectory"; });
        ASSERT_LT(made, steps.size());
        const QString temporary = steps[made].path;
        const size_t placed = at(made, [&](const auto &step) {
            return (step.operation == "exchange" || step.operation == "rename") && step.path == temporary &&
                   step.to == path;
        });
        ASSERT_LT(placed, steps.size());
        size_t lastFile = made;
        int flushedLater = 0;
        int foldersInside = 0;
        for (size_t i = made; i < placed; ++i) {
            const auto &step = steps[i];
            if (!step.path.startsWith(temporary + "/"))
                continue;
            lastFile = i;
            if (step.operation == "writeFile" && step.flush != TDPackageFileSystem::Flush::Now) {
                ++flushedLater;
                EXPECT_LT(at(i, is("syncFile", step.path)), placed) << step.path.toStdString();
            }
            // A folder kept from the previous package holds its files' names.
            if (step.operation == "makeDirectory") {
                ++foldersInside;
                EXPECT_LT(at(i, is("syncDirectory", step.path)), placed) << step.path.toStdString();
            }
        }
        // The drawing, its image and the package's picture.
        EXPECT_GE(flushedLater, 3);
        // Only a save over its own package keeps what is hidden in it.
        EXPECT_EQ(foldersInside, sequence.existing && sequence.inPlace ? 1 : 0);
        EXPECT_LT(at(lastFile, is("syncDirectory", temporary)), placed);
        EXPECT_LT(at(placed, is("syncDirectory", QFileInfo(path).absolutePath())), steps.size());
    }
}

// A flush that writeFile starts is answered by the file's sync; one whose
// folder is removed first is forgotten with it, never answered for a file
// that later stands at the path.
TEST(PackageFileSystem, AFlushStartedWithItsFileIsAnsweredByItsSyncOrForgottenWithItsFolder)
{
    using Flush = TDPackageFileSystem::Flush;
    TDPackageFileSystem fs;
    const QString base = freshFolder();
    const QByteArray large(3 << 20, 'x');

    const QString kept = base + "/kept";
    const Outcome<void> written = fs.writeFile(kept, large, TDPackageFileSystem::UsualFileMode, Flush::Soon);
    ASSERT_TRUE(written) << written.message().toStdString();
    const Outcome<void> synced = fs.syncFile(kept);
    EXPECT_TRUE(synced) << synced.message().toStdString();
    EXPECT_EQ(readFile(kept), large);
    // Nothing left to wait for: the file is flushed anew.
    const Outcome<void> syncedAgain = fs.syncFile(kept);
    EXPECT_TRUE(syncedAgain) << syncedAgain.message().toStdString();

    const QString folder = base + "/given-up";
    const QString inside = folder + "/data";
    ASSERT_TRUE(fs.makeDirectory(folder, TDPackageFileSystem::UsualFolderMode));
    ASSERT_TRUE(fs.writeFile(inside, large, TDPackageFileSystem::UsualFileMode, Flush::Soon));
    const Outcome<void> removed = fs.removeRecursively(folder);
    ASSERT_TRUE(removed) << removed.message().toStdString();
    const Outcome<void> givenUp = fs.syncFile(inside);
    ASSERT_FALSE(givenUp);
    EXPECT_TRUE(givenUp.message().startsWith("Cannot open")) << givenUp.message().toStdString();
}

// A file written in parts, from two threads at once, holds each part where
// it was put; a part that cannot be written fails the file, with the
// reason.
TEST(PackageFileSystem, AFileWrittenInPartsHoldsEachPartWhereItWasPut)
{
    using Flush = TDPackageFileSystem::Flush;
    using PartWriter = TDPackageFileSystem::PartWriter;
    TDPackageFileSystem fs;
    const QString base = freshFolder();
    QByteArray whole(3 << 20, '\0');
    for (qsizetype i = 0; i < whole.size(); ++i)
        whole[i] = char(i * 7 / 5);
    const qsizetype half = whole.size() / 2 + 3;
    // The second half first, the first on another thread meanwhile.
    const auto inHalves = [&](const PartWriter &write) {
        bool first = false;
        std::thread other([&] { first = write(0, whole.constData(), size_t(half)); });
        const bool second = write(uint64_t(half), whole.constData() + half, size_t(whole.size() - half));
        other.join();
        return first && second;
    };
    for (const Flush flush : {Flush::Now, Flush::Soon, Flush::Later}) {
        const QString file = base + "/parts" + QString::number(int(flush));
        const Outcome<void> written =
            fs.writeFileInParts(file, inHalves, TDPackageFileSystem::UsualFileMode, flush);
        ASSERT_TRUE(written) << written.message().toStdString();
        if (flush != Flush::Now) {
            const Outcome<void> synced = fs.syncFile(file);
            EXPECT_TRUE(synced) << synced.message().toStdString();
        }
        EXPECT_EQ(readFile(file), whole);
    }

    // A part past what a file may hold cannot be written.
    const QString refused = base + "/refused";
    const auto tooFar = [](const PartWriter &write) {
        return write(uint64_t(std::numeric_limits<off_t>::max()) - 1, "xy", 2);
    };
    const Outcome<void> refusal =
        fs.writeFileInParts(refused, tooFar, TDPackageFileSystem::UsualFileMode, Flush::Later);
    ASSERT_FALSE(refusal);
    EXPECT_EQ(refusal.code(), FailureCode::Unwritable);
    EXPECT_TRUE(refusal.message().startsWith("Cannot write")) << refusal.message().toStdString();
}

namespace {
// Removes slowly, so that what a save leaves to remove is still there
// while the test goes on, and records in order the saves' temporary
// folders made and the removals ended (on whichever thread).
class SlowRemovalFileSystem : public TDPackageFileSystem {
public:
    bool failsRemoval = false;
    bool canExchange = true;

    Outcome<void> exchange(const QString &first, const QString &second) override
    {
        if (canExchange)
            return TDPackageFileSystem::exchange(first, second);
        return Failure{FailureCode::Unsupported, QStringLiteral("this file system cannot swap entries")};
    }

    Outcome<void> makeDirectory(const QString &path, int mode) override
    {
        note(QStringLiteral("made"));
        return TDPackageFileSystem::makeDirectory(path, mode);
    }
    Outcome<void> removeRecursively(const QString &path) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Outcome<void> removed =
            failsRemoval ? Outcome<void>(Failure{FailureCode::Unwritable, QStringLiteral("injected failure")})
                         : TDPackageFileSystem::removeRecursively(path);
        note(QStringLiteral("removed"));
        return removed;
    }
    QStringList events() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

private:
    void note(const QString &event)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_events.append(event);
    }
    mutable std::mutex m_mutex;
    QStringList m_events;
};

// Warnings, from any thread, while it lives.
class WarningLog {
public:
    WarningLog() { s_previous = qInstallMessageHandler(&WarningLog::record); }
    ~WarningLog() { qInstallMessageHandler(s_previous); }
    static QStringList lines()
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        return s_lines;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        if (type == QtWarningMsg)
            s_lines.append(message);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
};

QStringList hiddenCopies(const QString &folder)
{
    QStringList found;
    for (const QString &name : folderEntries(folder))
        if (name.startsWith(QLatin1Char('.')))
            found.append(name);
    return found;
}
} // namespace

// A save removes the package it replaced after it has reported success, on
// another thread.  What could meet that copy waits for its removal.
TEST_F(PackageFixture, APreviousCopyBeingRemovedIsGoneBeforeAnythingCouldMeetIt)
{
    struct Row {
        const char *name;
        bool canExchange;
        // Acts after a save to `path` that left a removal running, and checks.
        std::function<void(std::unique_ptr<TDDocument> &doc, const QString &path, SlowRemovalFileSystem &fs)>
            act;
    };
    const auto savedAgain = [](std::unique_ptr<TDDocument> &doc, const QString &, SlowRemovalFileSystem &fs) {
        ASSERT_TRUE(succeeded(doc->saveDocument()));
        // The next save makes its folder only once the removal has ended.
        EXPECT_EQ(fs.events().mid(0, 3), (QStringList{"made", "removed", "made"}));
    };
    const auto destroyed = [](std::unique_ptr<TDDocument> &doc, const QString &path,
                              SlowRemovalFileSystem &) {
        doc.reset();
        EXPECT_EQ(hiddenCopies(QFileInfo(path).absolutePath()), QStringList());
    };
    const auto openedEmptied = [](std::unique_ptr<TDDocument> &, const QString &path,
                                  SlowRemovalFileSystem &) {
        ASSERT_TRUE(QDir(path).removeRecursively());
        // The copy being removed is older than what was removed: it is
        // not put back.
        TDDocument reader;
        EXPECT_FALSE(reader.readFromFile(path, Type));
        EXPECT_EQ(hiddenCopies(QFileInfo(path).absolutePath()), QStringList());
    };
    const Row rows[] = {
        {"a later save of the document", true, savedAgain},
        {"the document's destruction", true, destroyed},
        {"opening the path, emptied meanwhile", true, openedEmptied},
        {"a later save where packages cannot be swapped", false, savedAgain},
        {"the document's destruction where packages cannot be swapped", false, destroyed},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString base = freshFolder();
        const QString path = base + "/removed.scrivane";
        // Made first, so that it outlives the document's removals.
        SlowRemovalFileSystem fs;
        fs.canExchange = row.canExchange;
        auto doc = std::make_unique<TDDocument>();
        add(*doc, "first");
        ASSERT_TRUE(doc->saveDocumentAs(path, Type));
        doc->setFileSystem(&fs);
        add(*doc, "second");
        ASSERT_TRUE(succeeded(doc->saveDocument()));
        row.act(doc, path, fs);
    }
}

TEST_F(PackageFixture, APreviousCopyThatCannotBeRemovedOnlyWarns)
{
    const QString path = folder + "/kept.scrivane";
    add(document, "first");
    ASSERT_TRUE(document.saveDocumentAs(path, Type));
    SlowRemovalFileSystem fs;
    fs.failsRemoval = true;
    WarningLog log;
    {
        FileSystemScope scope(document, &fs);
        add(document, "second");
        ASSERT_TRUE(succeeded(document.saveDocument()));
        TDDocument::finishRemovingPreviousCopies();
    }
    EXPECT_EQ(contentsOfPackage(path), (QStringList{"Layer 1", "  first", "  second"}));
    EXPECT_FALSE(document.isDocumentEdited());
    EXPECT_EQ(WarningLog::lines().filter("The previous copy could not be removed").size(), 1)
        << WarningLog::lines().join('\n').toStdString();
    // The copy stays beside the package.
    EXPECT_EQ(leftovers(folder).size(), 1);
}

// A save killed or crashed before it finished leaves a whole hidden copy
// beside the package; the next save of the package removes it, but not the
// folder another save is still building (it holds a lock on it), nor what
// belongs to another package.
TEST_F(PackageFixture, ASaveRemovesWhatEarlierKilledSavesLeftBesideThePackage)
{
    const QString path = folder + "/kept.scrivane";
    add(document, "first");
    ASSERT_TRUE(succeeded(document.saveDocumentAs(path, Type)));
    // What killed saves leave: the new package being built, or the previous
    // one being set aside or removed.
    const QStringList killed{".kept.scrivane.scrivanetmp-dead1", ".kept.scrivane.scrivanebak-dead2"};
    const QStringList kept{".kept.scrivane.scrivanetmp-busy", ".other.scrivane.scrivanetmp-dead3"};
    for (const QString &name : killed + kept) {
        ASSERT_TRUE(QDir(folder).mkpath(name + "/Images"));
        QFile data(folder + "/" + name + "/data");
        ASSERT_TRUE(data.open(QIODevice::WriteOnly) && data.write(QByteArray(4096, 'x')) == 4096);
    }
    const int busy = ::open(QFile::encodeName(folder + "/" + kept[0]).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX | LOCK_NB), 0);

    add(document, "second");
    ASSERT_TRUE(succeeded(document.saveDocument()));
    ::close(busy);
    QStringList left = leftovers(folder);
    left.sort();
    EXPECT_EQ(left, kept);
    EXPECT_EQ(contentsOfPackage(path), (QStringList{"Layer 1", "  first", "  second"}));
}

TEST_F(PackageFixture, OpeningPicksYamlOverDataAndAppliesSettingsThroughTheClamps)
{
    PropertyList d = minimalDictionary("From data");
    d.insert("pages wide", 0);
    d.insert("pages high", -4);
    d.insert("SubGrids", 0);
    d.insert("Graphic Number", -5);
    d.insert("custom width", -10.0);
    d.insert("GridColor", QString("not a colour"));
    d.insert("Current Layer", 99);
    PropertyList print{PropertyList::Dictionary()};
    print.insert("NSPaperSize", QString("{612, 792}"));
    d.insert("PrintInfo", print);
    const QString plain = makePackage(folder + "/plain.scrivane", {{"data", archive(d)}});
    TDDocument opened;
    ASSERT_TRUE(succeeded(opened.readFromFile(plain, Type)));
    EXPECT_EQ(opened.grid().gridSpacing(), 28.35f); // absent: the new document's
    EXPECT_EQ(opened.page().pagesWide(), 1);
    EXPECT_EQ(opened.page().pagesHigh(), 1);
    EXPECT_EQ(opened.grid().numberOfSubGrids(), 1);
    EXPECT_EQ(opened.peekGraphicNumber(), 1);
    EXPECT_GE(opened.page().customSize().width, 1);
    EXPECT_EQ(opened.grid().gridColor(), Color::calibratedWhite(0, 0.3f));
    EXPECT_EQ(opened.currentLayer(), opened.layers()[0].get());
    EXPECT_EQ(opened.page().printInfo().paperSize(), Size(612, 792));

    const QString both =
        makePackage(folder + "/both.scrivane",
                    {{"data", archive(d)}, {"data.yaml", "Layers:\n  - Name: From yaml\nGridSpacing: 7\n"}});
    ASSERT_TRUE(succeeded(opened.readFromFile(both, Type)));
    EXPECT_EQ(contents(opened), QStringList{"From yaml"});
    EXPECT_EQ(opened.grid().gridSpacing(), 7);
}

TEST_F(PackageFixture, AnIsolatedGroupSavedAsCurrentOpensOnTheBottomLayer)
{
    auto group = TDGroup::groupWithGraphics({TestShape::make(Rect(0, 0, 5, 5), Color::black())});
    document.addGraphic(group);
    document.setLayers({document.layers()[0], TDLayer::layerWithName("Top", &document)});
    document.setCurrentLayer(group.get());
    EXPECT_EQ(document.drawDocumentDictionaryForGraphics({}).value("Current Layer").toInteger(), TDNotFound);
    const QString path = folder + "/isolated.scrivane";
    ASSERT_TRUE(document.saveDocumentAs(path, Type));
    TDDocument opened;
    ASSERT_TRUE(opened.readFromFile(path, Type));
    EXPECT_EQ(opened.currentLayer(), opened.layers()[0].get());
}

TEST_F(PackageFixture, BadPackagesAreRefusedWithAClearErrorAndChangeNothing)
{
    add(document, "kept");
    struct Case {
        const char *name;
        std::map<QString, QByteArray> files;
        const char *message;
    };
    PropertyList noLayers{PropertyList::Dictionary()};
    noLayers.insert("GridSpacing", 3.0);
    const Case cases[] = {
        {"no data", {{"image.png", solidPng(1, 1, Qt::red)}}, "no “data” file"},
        {"junk data", {{"data", "this is not an archive"}}, "“data” file cannot be read"},
        {"a root that is not a dictionary",
         {{"data", archive(PropertyList(QString("text")))}},
         "holds no drawing"},
        {"no layers", {{"data", archive(noLayers)}}, "no list of layers"},
        {"bad yaml", {{"data.yaml", "Layers: [unclosed"}}, "“data.yaml” cannot be read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = makePackage(folder + "/" + c.name, c.files);
        EXPECT_TRUE(failedSaying(document.readFromFile(path, Type), QString::fromUtf8(c.message)));
        EXPECT_EQ(contents(document), (QStringList{"Layer 1", "  kept"}));
        EXPECT_FALSE(TDUndoManager::createsGraphics());
    }
    const QString good = makePackage(folder + "/good.scrivane", {{"data", archive(minimalDictionary())}});
    for (const QString &type : {QString("dxf"), QString("Some Other Document")}) {
        EXPECT_FALSE(document.readFromFile(good, type));
        EXPECT_EQ(contents(document), (QStringList{"Layer 1", "  kept"}));
    }
    EXPECT_FALSE(document.readFromFile(folder + "/missing.scrivane", Type));
    EXPECT_TRUE(document.readFromFile(good, TDDocument::VerdaneType));
    EXPECT_FALSE(TDUndoManager::createsGraphics());
}

TEST_F(PackageFixture, ARevertThatFailsLeavesTheDocumentAsItWas)
{
    auto picture = addImageShape(document, solidPng(2, 2, Qt::cyan));
    const QString path = folder + "/revert.scrivane";
    ASSERT_TRUE(document.saveDocumentAs(path, Type));
    ASSERT_TRUE(document.revertDocumentToSaved());
    add(document, "unsaved");
    const QStringList before = contents(document);
    const QString key = document.layers()[0]->graphics()[0]->fillStyle()->imageKey();

    writeFile(path + "/data", "damaged");
    EXPECT_FALSE(document.revertDocumentToSaved());
    EXPECT_EQ(contents(document), before);
    EXPECT_TRUE(document.isDocumentEdited());
    ASSERT_NE(TDGlobalImageStore::instance().entry(key), nullptr);
    EXPECT_NE(document.fileWrapper(), nullptr);
    EXPECT_FALSE(TDUndoManager::createsGraphics());
}

TEST_F(PackageFixture, TheSamePictureFromTwoPackagesUnderTwoKeysStaysWithBoth)
{
    const QByteArray png = solidPng(4, 4, QColor(10, 200, 30));
    auto packageWithImage = [&](const QString &name, const QString &key) {
        return packageUsingImage(folder + "/" + name, key, png);
    };
    const QString keyA = QString(56, QLatin1Char('A'));
    const QString keyB = QString(56, QLatin1Char('B'));
    // A name that is no safe key: the fill must follow the key made for it.
    const QString keyC = "c.." + QString(56, QLatin1Char('C'));
    auto a = std::make_unique<TDDocument>();
    TDDocument b;
    TDDocument c;
    ASSERT_TRUE(a->readFromFile(packageWithImage("a.scrivane", keyA), Type));
    ASSERT_TRUE(b.readFromFile(packageWithImage("b.scrivane", keyB), Type));
    const QString usedByB = b.layers()[0]->graphics()[0]->fillStyle()->imageKey();
    EXPECT_EQ(usedByB, keyA);
    a.reset();
    const auto image = TDGlobalImageStore::instance().image(usedByB);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->data, png);

    // Saved again, B's package holds the picture under the key it uses.
    ASSERT_TRUE(succeeded(b.saveDocument()));
    EXPECT_TRUE(QFile::exists(folder + "/b.scrivane/" + keyA + ".png"));

    const QByteArray other = solidPng(4, 4, QColor(1, 2, 3));
    const QString pathC = packageUsingImage(folder + "/c.scrivane", keyC, other);
    ASSERT_TRUE(c.readFromFile(pathC, Type));
    const QString usedByC = c.layers()[0]->graphics()[0]->fillStyle()->imageKey();
    EXPECT_NE(usedByC, keyC);
    EXPECT_TRUE(TDGlobalImageStore::isSafeKey(usedByC));
    EXPECT_EQ(TDGlobalImageStore::instance().image(usedByC)->data, other);
}

TEST_F(PackageFixture, TheThumbnailShowsTheDrawingOnTheDocumentPicture)
{
    const QImage empty = document.thumbnailIcon();
    ASSERT_EQ(empty.size(), QSize(128, 128));
    EXPECT_TRUE(near(pixel(empty, 64, 80), QColor(255, 255, 255)));
    EXPECT_EQ(pixel(empty, 2, 2).alpha(), 0);

    add(document, "wide", Rect(0, 0, 200, 100));
    const QImage icon = document.thumbnailIcon();
    // 76 × 38 pixels centred in the area at (27, 46) of 76 × 69.
    EXPECT_TRUE(near(pixel(icon, 65, 80), QColor(255, 0, 0)));
    EXPECT_TRUE(near(pixel(icon, 65, 50), QColor(255, 255, 255)));

    QString written;
    TDDocument::setIconWriter([&written](const QString &path, const QImage &image) {
        written = path;
        EXPECT_EQ(image.size(), QSize(128, 128));
    });
    const QString path = folder + "/icon.scrivane";
    ASSERT_TRUE(document.saveDocumentAs(path, Type));
    TDDocument::setIconWriter(nullptr);
    EXPECT_EQ(written, path);
}

// File managers show a package's picture from a hidden PNG that a hidden
// ".directory" entry names; the reader takes neither for an image, and a
// later save draws the picture anew instead of keeping the old one.
TEST_F(PackageFixture, ThePackageCarriesItsPictureWhichTheReaderIgnores)
{
    add(document, "wide", Rect(0, 0, 200, 100));
    const QString path = folder + "/pictured.scrivane";
    ASSERT_TRUE(document.saveDocumentAs(path, Type));

    const QImage picture(path + "/" + TDFolderIcon::ImageName);
    ASSERT_EQ(picture.size(), QSize(128, 128));
    EXPECT_TRUE(near(pixel(picture, 65, 80), QColor(255, 0, 0)));
    EXPECT_EQ(readFile(path + "/" + TDFolderIcon::DirectoryEntryName),
              QByteArray("[Desktop Entry]\nIcon=./.scrivane-icon.png\n"));
    EXPECT_FALSE(QFile::exists(path + "/Icon\r"));

    TDDocument reader;
    ASSERT_TRUE(succeeded(reader.readFromFile(path, Type)));
    EXPECT_EQ(contents(reader), (QStringList{"Layer 1", "  wide"}));
    EXPECT_TRUE(reader.getAllImages().isEmpty());
    ASSERT_TRUE(reader.fileWrapper());

    // Saved again in place with the drawing emptied: the picture follows.
    document.layers()[0]->removeGraphic(document.layers()[0]->graphics()[0].get());
    ASSERT_TRUE(document.saveDocument());
    EXPECT_TRUE(near(pixel(QImage(path + "/" + TDFolderIcon::ImageName), 65, 80), QColor(255, 255, 255)));
}

namespace {
// Refuses to write the files of one name.
class RefusingFileSystem : public TDPackageFileSystem {
public:
    explicit RefusingFileSystem(QString name) : m_name(std::move(name)) {}
    Outcome<void> writeFile(const QString &path, const QByteArray &data, int mode, Flush flush) override
    {
        if (QFileInfo(path).fileName() == m_name)
            return Failure{FailureCode::Unwritable, QStringLiteral("refused")};
        return TDPackageFileSystem::writeFile(path, data, mode, flush);
    }

private:
    QString m_name;
};
} // namespace

TEST_F(PackageFixture, APictureThatCannotBeWrittenNeverFailsTheSave)
{
    add(document, "kept");
    const QString path = folder + "/unpictured.scrivane";
    ASSERT_TRUE(document.saveDocumentAs(path, Type));
    for (const QString &entry : TDFolderIcon::entryNames()) {
        SCOPED_TRACE(entry.toStdString());
        RefusingFileSystem fs(entry);
        FileSystemScope scope(document, &fs);
        ASSERT_TRUE(succeeded(document.saveDocument()));
        EXPECT_EQ(contentsOfPackage(path), (QStringList{"Layer 1", "  kept"}));
        EXPECT_FALSE(QFile::exists(path + "/" + entry));
    }
}

TEST_F(PackageFixture, AutosaveWritesACopyOnlyWhenThereIsSomethingNew)
{
    const QString copy = folder + "/autosaved.scrivane";
    document.setAutosavedContentsFileName(copy);
    EXPECT_TRUE(document.autosaveDocument());
    EXPECT_FALSE(QFile::exists(copy));

    document.undoManager()->beginUndoGrouping();
    add(document, "draft");
    document.undoManager()->endUndoGrouping();
    ASSERT_TRUE(document.hasUnautosavedChanges());
    ASSERT_TRUE(succeeded(document.autosaveDocument()));
    EXPECT_EQ(contentsOfPackage(copy), (QStringList{"Layer 1", "  draft"}));
    EXPECT_FALSE(document.hasUnautosavedChanges());
    // The document itself is still unsaved and keeps its name.
    EXPECT_TRUE(document.isDocumentEdited());
    EXPECT_TRUE(document.fileName().isEmpty());
    EXPECT_FALSE(document.saveDocument());
}

TEST_F(PackageFixture, RectanglesOvalsPathsAndEffectsRoundTrip)
{
    auto rectangle = std::make_shared<TDRectangle>();
    rectangle->setTransformation(TDGraphic::transformForBounds(Rect(10, 10, 60, 30)));
    rectangle->setRoundness(0.2f);
    auto arc = std::make_shared<TDOval>();
    arc->setTransformation(TDGraphic::transformForBounds(Rect(80, 10, 40, 40)));
    arc->setAngleA(30);
    arc->setAngleB(200);
    arc->setJoined(true);
    PathBase path;
    path.moveTo(Point(0, 0));
    path.curveTo(Point(50, 80), Point(10, 20), Point(30, 40));
    path.lineTo(Point(90, 5));
    auto curve = TDBezierGraphic::graphicWithBezierPath(path);
    const auto blur = TDFilter::filterWithName(QStringLiteral("CIGaussianBlur"));
    ASSERT_TRUE(blur);
    rectangle->effects().setFilterArray({blur});
    rectangle->effects().setUsesFilters(true);
    for (const TDGraphicPtr &graphic : TDGraphicArray{rectangle, arc, curve})
        document.addGraphic(graphic);
    document.addGraphic(
        TDGroup::groupWithGraphics({std::make_shared<TDRectangle>(), std::make_shared<TDOval>()}));

    const QString path1 = folder + "/shapes.scrivane";
    ASSERT_TRUE(succeeded(document.saveDocumentAs(path1, Type)));
    TDDocument opened;
    ASSERT_TRUE(succeeded(opened.readFromFile(path1, Type)));
    const TDGraphicArray &children = opened.layers()[0]->graphics();
    ASSERT_EQ(children.size(), 4u);
    const auto openedRectangle = std::dynamic_pointer_cast<TDRectangle>(children[0]);
    const auto openedArc = std::dynamic_pointer_cast<TDOval>(children[1]);
    const auto openedCurve = std::dynamic_pointer_cast<TDBezierGraphic>(children[2]);
    ASSERT_TRUE(openedRectangle && openedArc && openedCurve);
    EXPECT_EQ(openedRectangle->roundness(), 0.2f);
    EXPECT_EQ(openedRectangle->effects().filterArray().size(), 1u);
    EXPECT_EQ(openedArc->angleA(), 30);
    EXPECT_EQ(openedArc->angleB(), 200);
    EXPECT_TRUE(openedArc->joined());
    EXPECT_EQ(openedCurve->bounds(), curve->bounds());
    EXPECT_EQ(archive(opened.drawDocumentDictionaryForGraphics({})),
              archive(document.drawDocumentDictionaryForGraphics({})));
    // And they draw the same.
    const QImage before =
        TDGraphicsRendering::imageForGraphics(document.visibleGraphics(), 1, true, Rect(0, 0, 130, 90));
    const QImage after =
        TDGraphicsRendering::imageForGraphics(opened.visibleGraphics(), 1, true, Rect(0, 0, 130, 90));
    EXPECT_EQ(before, after);
}

TEST_F(PackageFixture, ManyGraphicsKeepTheirOwnTransformations)
{
    // Values made while archiving (each graphic's transformation, colours)
    // live only for a moment; a later one must never be written as a
    // reference to an earlier one that had the same address.
    for (int i = 0; i < 3000; ++i) {
        auto rectangle = std::make_shared<TDRectangle>();
        rectangle->setTransformation(TDGraphic::transformForBounds(Rect(float(i), float(i % 97), 5, 7)));
        document.layers()[0]->addGraphicVeryQuietly(rectangle);
    }
    const QString path = folder + "/many.scrivane";
    ASSERT_TRUE(document.saveDocumentAs(path, Type));
    TDDocument opened;
    ASSERT_TRUE(opened.readFromFile(path, Type));
    const TDGraphicArray &children = opened.layers()[0]->graphics();
    ASSERT_EQ(children.size(), 3000u);
    int wrong = 0;
    for (int i = 0; i < 3000; ++i)
        wrong += children[size_t(i)]->transformation() !=
                 TDGraphic::transformForBounds(Rect(float(i), float(i % 97), 5, 7));
    EXPECT_EQ(wrong, 0);
}

TEST_F(PackageFixture, StyledTextAndItsSettingsRoundTrip)
{
    auto box = add(document, "text", Rect(10, 10, 200, 100));
    TDFillStyle &fill = *box->fillStyle();
    fill.setStyle(TDFillText);
    QTextDocument text;
    TDAttributedText::prepare(text);
    QTextCursor cursor(&text);
    QTextCharFormat plain = TDAttributedText::defaultCharFormat();
    cursor.insertText(QStringLiteral("plain "), plain);
    QTextCharFormat styled = plain;
    styled.setFontFamilies(QStringList{QStringLiteral("DejaVu Serif")});
    styled.setFontWeight(QFont::Bold);
    styled.setFontItalic(true);
    styled.setFontPointSize(21.5);
    styled.setForeground(QColor(200, 10, 30));
    styled.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    styled.setFontLetterSpacing(2.5);
    styled.setProperty(TDAttributedText::BaselineOffset, 4.0);
    cursor.insertText(QStringLiteral("styled"), styled);
    QTextBlockFormat paragraph;
    paragraph.setAlignment(Qt::AlignHCenter);
    paragraph.setProperty(TDAttributedText::LineHeightMultiple, 1.5);
    cursor.insertBlock(paragraph);
    cursor.insertText(QStringLiteral("second"), plain);
    fill.setContents(text);
    fill.setLineFragmentPadding(7);
    fill.setHyphenation(0.6f);
    fill.setTextBackground(true);

    const QString path = folder + "/text.scrivane";
    ASSERT_TRUE(succeeded(document.saveDocumentAs(path, Type)));
    TDDocument opened;
    ASSERT_TRUE(succeeded(opened.readFromFile(path, Type)));
    const TDFillStyle &read = *opened.layers()[0]->graphics().back()->fillStyle();
    ASSERT_EQ(read.style(), TDFillText);
    ASSERT_TRUE(read.contents());
    EXPECT_EQ(read.contents()->toPlainText(), QStringLiteral("plain styled\nsecond"));
    EXPECT_EQ(read.lineFragmentPadding(), 7);
    EXPECT_EQ(read.hyphenation(), 0.6f);
    EXPECT_TRUE(read.textBackground());

    QTextCursor at(read.contents());
    at.setPosition(8);
    const QTextCharFormat back = at.charFormat();
    EXPECT_EQ(back.font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(back.font().bold());
    EXPECT_TRUE(back.font().italic());
    EXPECT_EQ(back.font().pointSizeF(), 21.5);
    EXPECT_EQ(back.foreground().color(), QColor(200, 10, 30));
    EXPECT_EQ(back.fontLetterSpacing(), 2.5);
    EXPECT_EQ(back.doubleProperty(TDAttributedText::BaselineOffset), 4.0);
    at.setPosition(3);
    EXPECT_EQ(at.charFormat().font().resolve(read.contents()->defaultFont()).family(), QStringLiteral("DejaVu Sans"));
    const QTextBlock second = read.contents()->begin().next();
    EXPECT_EQ(second.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(TDAttributedText::lineHeightMultiple(second.blockFormat()), 1.5);
    EXPECT_EQ(TDAttributedText::lineHeightMultiple(read.contents()->begin().blockFormat()), 1.0);
}

// Text a person cannot see never fails a save: half a surrogate pair, in a
// name or in a text, however it came into the drawing, becomes U+FFFD, and
// the drawing saves and opens again.
TEST_F(PackageFixture, TextWithALoneSurrogateSavesAndOpensAgain)
{
    const QString high = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    const QString low = QStringLiteral("c") + QChar(0xDC00);
    const QString pair = QStringLiteral("\U0001F600");
    add(document, high);
    auto box = add(document, "text", Rect(10, 40, 200, 100));
    box->fillStyle()->setStyle(TDFillText);
    QTextDocument text;
    TDAttributedText::prepare(text);
    QTextCursor(&text).insertText(low + pair, TDAttributedText::defaultCharFormat());
    box->fillStyle()->setContents(text);
    document.layers()[0]->initWithName(low, &document);

    const QString path = folder + "/surrogates.scrivane";
    ASSERT_TRUE(succeeded(document.saveDocumentAs(path, Type)));
    TDDocument opened;
    ASSERT_TRUE(succeeded(opened.readFromFile(path, Type)));
    const auto &graphics = opened.layers()[0]->graphics();
    ASSERT_EQ(graphics.size(), 2u);
    EXPECT_EQ(graphics[0]->name(), QStringLiteral("a\uFFFDb"));
    ASSERT_TRUE(graphics[1]->fillStyle()->contents());
    EXPECT_EQ(graphics[1]->fillStyle()->contents()->toPlainText(), QStringLiteral("c\uFFFD") + pair);
    EXPECT_EQ(opened.layers()[0]->name(), QStringLiteral("c\uFFFD"));
}

namespace {
// Shapes whose picture a save draws while it archives them: rectangles and
// ovals in plain colours and lines, some shadowed or translucent, some in
// groups, over two layers; `kinds` colours repeat among them.
void addPlainShapes(TDDocument &document, int count, int kinds)
{
    auto second = TDLayer::layerWithName(QStringLiteral("Layer 2"), &document);
    document.setLayers({document.layers()[0], second});
    TDGraphicArray grouped;
    for (int i = 0; i < count; ++i) {
        TDGraphicPtr graphic =
            i % 3 ? TDGraphicPtr(std::make_shared<TDRectangle>()) : TDGraphicPtr(std::make_shared<TDOval>());
        graphic->setTransformation(TDGraphic::transformForBounds(Rect(float(i * 7 % 190), float(i * 13 % 170), 9, 6)));
        const int kind = i % kinds;
        graphic->fillStyle()->setStyle(TDFillColor);
        graphic->fillStyle()->setColor(Color::calibratedRGB(float(kind) / float(kinds), 0.5f, 0.25f));
        graphic->strokeStyle()->setStyle(TDStrokeLine);
        graphic->strokeStyle()->setColor(Color::calibratedRGB(0, 0, float(kind) / float(kinds)));
        graphic->strokeStyle()->setStrokeWidth(float(1 + kind % 3));
        graphic->compositing().setHasShadow(i % 7 == 0);
        graphic->compositing().setAlphaValue(i % 5 == 0 ? 0.5f : 1.0f);
        graphic->setName(QStringLiteral("Shape %1").arg(i));
        if (i % 10 == 0)
            grouped.push_back(graphic);
        else
            (i % 2 ? second : document.layers()[0])->addGraphicVeryQuietly(graphic);
    }
    document.layers()[0]->addGraphicVeryQuietly(TDGroup::groupWithGraphics(grouped));
}
} // namespace

// The picture of these shapes is drawn on another thread while the save
// archives them: it must be the one the document draws on its own.
TEST_F(PackageFixture, ThePictureDrawnAlongsideTheArchiveIsTheDocumentsOwn)
{
    addPlainShapes(document, 300, 7);
    const QString path = folder + "/alongside.scrivane";
    ASSERT_TRUE(succeeded(document.saveDocumentAs(path, Type)));
    const QImage saved = QImage(path + "/" + TDFolderIcon::ImageName);
    const QImage drawn = document.thumbnailIcon();
    ASSERT_EQ(saved.size(), drawn.size());
    EXPECT_EQ(saved.convertToFormat(QImage::Format_ARGB32), drawn.convertToFormat(QImage::Format_ARGB32));
}

// Graphics with equal styles refer to one stored style; each graphic read
// back has a style of its own, which changes alone.
TEST_F(PackageFixture, EqualStylesAreStoredOnceAndReadBackAsCopies)
{
    const auto dataSize = [this](int kinds) {
        TDDocument drawing;
        addPlainShapes(drawing, 40, kinds);
        const QString path = folder + QStringLiteral("/kinds%1.scrivane").arg(kinds);
        EXPECT_TRUE(drawing.saveDocumentAs(path, Type));
        return readFile(path + "/data").size();
    };
    // Forty graphics in two styles take far less room than in forty (each
    // style costs more than 100 bytes: two style objects, their
    // dictionaries and colours).
    EXPECT_LT(dataSize(2) + 38 * 100, dataSize(40));

    addPlainShapes(document, 40, 2);
    const QString path = folder + "/shared.scrivane";
    ASSERT_TRUE(document.saveDocumentAs(path, Type));
    TDDocument opened;
    ASSERT_TRUE(succeeded(opened.readFromFile(path, Type)));
    const TDGraphicArray &children = opened.layers()[1]->graphics();
    ASSERT_GE(children.size(), 4u);
    // Layer 2 holds the odd shapes: the first and third share their kind.
    const TDGraphicPtr &first = children[0];
    const TDGraphicPtr &third = children[2];
    ASSERT_EQ(first->fillStyle()->color(), third->fillStyle()->color());
    EXPECT_NE(first->fillStyle(), third->fillStyle());
    EXPECT_NE(first->strokeStyle(), third->strokeStyle());
    const Color fill = third->fillStyle()->color();
    const Color line = third->strokeStyle()->color();
    const float width = third->strokeStyle()->strokeWidth();
    first->fillStyle()->setColor(Color::calibratedRGB(0, 1, 0));
    first->strokeStyle()->setColor(Color::calibratedRGB(1, 0, 1));
    first->strokeStyle()->setStrokeWidth(width + 5);
    EXPECT_EQ(third->fillStyle()->color(), fill);
    EXPECT_EQ(third->strokeStyle()->color(), line);
    EXPECT_EQ(third->strokeStyle()->strokeWidth(), width);
    EXPECT_EQ(first->fillStyle()->color(), Color::calibratedRGB(0, 1, 0));
}

// What is read back is written again byte for byte, and reads back the same.
TEST_F(PackageFixture, ASavedDrawingOpenedAndSavedAgainIsTheSameFile)
{
    addPlainShapes(document, 200, 9);
    const QString first = folder + "/first.scrivane";
    ASSERT_TRUE(document.saveDocumentAs(first, Type));
    TDDocument opened;
    ASSERT_TRUE(succeeded(opened.readFromFile(first, Type)));
    const QString second = folder + "/second.scrivane";
    ASSERT_TRUE(opened.saveDocumentAs(second, Type));
    EXPECT_EQ(readFile(first + "/data"), readFile(second + "/data"));
    TDDocument again;
    ASSERT_TRUE(again.readFromFile(second, Type));
    EXPECT_EQ(archive(again.drawDocumentDictionaryForGraphics({})),
              archive(document.drawDocumentDictionaryForGraphics({})));
}

// An archive leaves out the values a reader takes when their key is
// absent (a line's arrowheads, joins, caps and dashes, a graphic's
// visibility and lock, square corners); every property of every graphic
// reads back as it was, defaults and others alike.
TEST_F(PackageFixture, ValuesLeftOutAsDefaultsReadBackAsTheyWere)
{
    struct Row {
        const char *name;
        std::function<void(TDRectangle &)> set;
    };
    const Row rows[] = {
        {"a new rectangle", [](TDRectangle &) {}},
        {"a plain line", [](TDRectangle &r) { r.strokeStyle()->setStyle(TDStrokeLine); }},
        {"every line value set",
         [](TDRectangle &r) {
             TDStrokeStyle &s = *r.strokeStyle();
             s.setStyle(TDStrokeLine);
             s.setStartArrowStyle(2);
             s.setEndArrowStyle(1);
             s.setStartArrowSize(150);
             s.setEndArrowSize(70);
             s.setMorphStartArrow(true);
             s.setMorphEndArrow(true);
             s.setJoinStyle(1);
             s.setCapStyle(2);
             s.dashPattern().setDashes({3, 1});
         }},
        {"one arrowhead, morphed, round caps",
         [](TDRectangle &r) {
             TDStrokeStyle &s = *r.strokeStyle();
             s.setStyle(TDStrokeLine);
             s.setEndArrowStyle(3);
             s.setMorphEndArrow(true);
             s.setCapStyle(1);
         }},
        {"hidden", [](TDRectangle &r) { r.setVisible(false); }},
        {"locked", [](TDRectangle &r) { r.setLocked(true); }},
        {"rounded", [](TDRectangle &r) { r.setRoundness(0.3f); }},
    };
    for (const Row &row : rows) {
        auto rectangle = std::make_shared<TDRectangle>();
        rectangle->setTransformation(TDGraphic::transformForBounds(Rect(10, 10, 30, 20)));
        row.set(*rectangle);
        rectangle->setName(QString::fromUtf8(row.name));
        document.addGraphic(rectangle);
    }
    const QString path = folder + "/defaults.scrivane";
    ASSERT_TRUE(document.saveDocumentAs(path, Type));
    TDDocument opened;
    ASSERT_TRUE(succeeded(opened.readFromFile(path, Type)));
    const TDGraphicArray &written = document.layers()[0]->graphics();
    const TDGraphicArray &read = opened.layers()[0]->graphics();
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        // The dictionary form holds every key, the left-out ones too.
        EXPECT_EQ(read[i]->toYAML(), written[i]->toYAML());
        EXPECT_EQ(read[i]->fillStyle()->toYAML(), written[i]->fillStyle()->toYAML());
        EXPECT_EQ(read[i]->strokeStyle()->toYAML(), written[i]->strokeStyle()->toYAML());
        EXPECT_EQ(read[i]->visible(), written[i]->visible());
        EXPECT_EQ(read[i]->locked(), written[i]->locked());
    }
    // A plain line's values are all defaults: their keys are nowhere.
    TDDocument plain;
    auto line = std::make_shared<TDRectangle>();
    line->strokeStyle()->setStyle(TDStrokeLine);
    plain.addGraphic(line);
    const QString plainPath = folder + "/plain.scrivane";
    ASSERT_TRUE(plain.saveDocumentAs(plainPath, Type));
    const QByteArray data = readFile(plainPath + "/data");
    EXPECT_TRUE(data.contains("StrokeWidth"));
    // A reader taking an absent size for 0 would lose the 100 per cent.
    EXPECT_TRUE(data.contains("StartArrowSize"));
    EXPECT_TRUE(data.contains("EndArrowSize"));
    for (const char *key : {"StartArrowStyle", "MorphEndArrow", "StrokeJoins", "StrokeCaps",
                            "StrokeDashes", "Locked", "Roundness"})
        EXPECT_FALSE(data.contains(key)) << key;
}
