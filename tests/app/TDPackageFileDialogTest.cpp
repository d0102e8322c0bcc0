// The open and save dialogs treat document packages as documents: choosing
// one picks it instead of entering it, while plain folders are entered.

#include "app/TDDocumentController.h"
#include "app/TDPackageFileDialog.h"
#include "app/TDPackageProxyModel.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace scrivane;

namespace {

using Purpose = TDPackageFileDialog::Purpose;

// Each test gets a folder holding two folders named with package extensions, one plain folder and
// one regular text file, so every test sees the same four kinds of entry.
class PackageDialogTest : public ::testing::Test {
protected:
    // mkpath creates the folders, including any missing parents. The two extensions used here are
    // expected to be among TDDocumentController::packageExtensions, and the first test checks
    // that.
    PackageDialogTest() : folder(QString::fromStdString(test::temporaryFolder()))
    {
        QDir root(folder);
        root.mkpath(QStringLiteral("Drawing.scrivane"));
        root.mkpath(QStringLiteral("Old.verdane"));
        root.mkpath(QStringLiteral("Plain"));
        // note.txt gets one byte, so it is a non-empty regular file that is neither a folder nor a
        // package. QFile closes it when it goes out of scope at the end of the constructor.
        QFile note(root.filePath(QStringLiteral("note.txt")));
        note.open(QIODevice::WriteOnly);
        note.write("x");
    }

    // Joins a name onto the test folder without checking that it exists, so it also builds paths
    // to entries that were never created, such as Missing.scrivane.
    QString path(const QString &name) const { return QDir(folder).filePath(name); }

    QString folder;
};

} // namespace

// A path counts as a package only when it exists, is a folder and has a listed extension. A plain
// folder and a regular file both fail, and so does a missing path with a package extension, so the
// extension alone is not enough.
TEST_F(PackageDialogTest, PackagesAreFoldersWithADocumentExtension)
{
    const QStringList extensions = TDDocumentController::packageExtensions();
    EXPECT_TRUE(TDPackageProxyModel::isPackage(path(QStringLiteral("Drawing.scrivane")), extensions));
    EXPECT_TRUE(TDPackageProxyModel::isPackage(path(QStringLiteral("Old.verdane")), extensions));
    EXPECT_FALSE(TDPackageProxyModel::isPackage(path(QStringLiteral("Plain")), extensions));
    EXPECT_FALSE(TDPackageProxyModel::isPackage(path(QStringLiteral("note.txt")), extensions));
    EXPECT_FALSE(TDPackageProxyModel::isPackage(path(QStringLiteral("Missing.scrivane")), extensions));
}

// Accepting a plain folder enters it: the dialog stays Rejected, its directory moves into Plain
// and nothing is chosen. The directories are compared as QFileInfo rather than as strings, so the
// comparison goes by the entry and not by how the path is spelled.
TEST_F(PackageDialogTest, OpenChoosesAPackageAndEntersAPlainFolder)
{
    TDPackageFileDialog dialog(nullptr, Purpose::OpenDocuments, TDDocumentController::packageExtensions());
    dialog.setDirectory(folder);

    dialog.selectFile(path(QStringLiteral("Plain")));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(QFileInfo(dialog.directory().absolutePath()), QFileInfo(path(QStringLiteral("Plain"))));
    EXPECT_TRUE(dialog.chosenPaths().isEmpty());

    // Goes back to the test folder, which the first accept left for Plain, before selecting the
    // package. This time accept closes the dialog with exactly that one path.
    dialog.setDirectory(folder);
    dialog.selectFile(path(QStringLiteral("Drawing.scrivane")));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenPaths(), QStringList{path(QStringLiteral("Drawing.scrivane"))});
}

// A drawing is found whatever the case of its extension, as people and
// other systems write them.
TEST_F(PackageDialogTest, FileNameFiltersIgnoreCase)
{
    QDir root(folder);
    // Three files whose extension is written in three different cases. Each is written with a few
    // bytes, and the test stops if any of them cannot be created.
    for (const char *name : {"lower.dxf", "Upper.DXF", "Mixed.Dxf"}) {
        QFile file(root.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0\nEOF\n");
    }
    TDPackageFileDialog dialog(nullptr, Purpose::OpenDocuments, TDDocumentController::packageExtensions());
    // Only lowercase "dxf" is given, so the filter has to match the other spellings without regard
    // to case.
    dialog.setDocumentFileExtensions({QStringLiteral("dxf")});
    dialog.setDirectory(folder);
    // Reads the dialog's own widget-based list, found by its object name. The test stops if there
    // is no such view.
    auto *list = dialog.findChild<QListView *>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    // Collects the names the list shows under its root index, which are the entries of the current
    // directory after the dialog's filtering.
    const auto shown = [list] {
        QStringList names;
        const QAbstractItemModel *model = list->model();
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
            names << model->index(row, 0, list->rootIndex()).data().toString();
        return names;
    };
    // The directory listing fills in asynchronously. The test waits up to five seconds for the
    // lowercase name to appear before it checks the other names.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown().contains(QStringLiteral("lower.dxf")); }, 5000));
    // On failure, the message prints every name shown, so a missing spelling can be seen.
    EXPECT_TRUE(shown().contains(QStringLiteral("Upper.DXF")))
        << shown().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(shown().contains(QStringLiteral("Mixed.Dxf")));
    // The text file does not match the dxf filter and stays hidden.
    EXPECT_FALSE(shown().contains(QStringLiteral("note.txt")));
}

TEST_F(PackageDialogTest, EnteringAPackageChoosesItInstead)
{
    // The signal is emitted by hand to stand for the double click. The dialog answers by accepting
    // with the package as the chosen path. Its directory is then still the test folder, so
    // entering the package did not leave it inside the package.
    TDPackageFileDialog dialog(nullptr, Purpose::OpenDocuments, TDDocumentController::packageExtensions());
    dialog.setDirectory(folder);
    // What a double click on the package does in the list.
    Q_EMIT dialog.directoryEntered(path(QStringLiteral("Old.verdane")));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenPaths(), QStringList{path(QStringLiteral("Old.verdane"))});
    EXPECT_EQ(QFileInfo(dialog.directory().absolutePath()), QFileInfo(folder));
}

// Saving over a package replaces it: the button says what it does, not
// the "Open" a highlighted folder gets.
TEST_F(PackageDialogTest, TheSaveButtonKeepsItsNameOnAPackage)
{
    // The check runs in both directions: a package keeps the save wording, a plain folder turns
    // the button to "Open", and the other package extension turns it back. This shows the label
    // follows each selection rather than sticking after the first one.
    TDPackageFileDialog dialog(nullptr, Purpose::SaveDocument, TDDocumentController::packageExtensions());
    dialog.setDirectory(folder);
    // The button is read again after every selection, so the test stops early if the dialog has no
    // accept button at all.
    ASSERT_NE(dialog.acceptButton(), nullptr);
    dialog.selectFile(path(QStringLiteral("Drawing.scrivane")));
    EXPECT_FALSE(dialog.acceptButton()->text().contains(QStringLiteral("Open")))
        << dialog.acceptButton()->text().toStdString();
    dialog.selectFile(path(QStringLiteral("Plain")));
    EXPECT_TRUE(dialog.acceptButton()->text().contains(QStringLiteral("Open")));
    dialog.selectFile(path(QStringLiteral("Old.verdane")));
    EXPECT_FALSE(dialog.acceptButton()->text().contains(QStringLiteral("Open")));
}

TEST_F(PackageDialogTest, SaveEndsInThePackageExtensionAndAsksBeforeReplacing)
{
    // Each case gives the name typed, the answer confirmReplace returns, whether the dialog should
    // end accepted, and the name it should choose.
    struct Case {
        const char *typed;
        bool replace;
        bool accepted;
        const char *chosen;
    };
    // Traced cases: "New" gains ".scrivane". "New.scrivane" is left as typed. "Drawing" matches
    // the existing Drawing.scrivane, so the user is asked first: refusing leaves the dialog
    // unaccepted, and agreeing accepts the package path.
    const Case cases[] = {
        {"New", false, true, "New.scrivane"},
        {"New.scrivane", false, true, "New.scrivane"},
        {"Drawing", false, false, ""},
        {"Drawing", true, true, "Drawing.scrivane"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh dialog for each case, so an earlier result or directory cannot carry into the
        // next one.
        TDPackageFileDialog dialog(nullptr, Purpose::SaveDocument, TDDocumentController::packageExtensions());
        QStringList asked;
        // The replace question is a callback that can be swapped out. This one records every path
        // it is asked about and answers from the case, so no window appears.
        dialog.confirmReplace = [&](const QString &p) {
            asked << p;
            return c.replace;
        };
        dialog.setDirectory(folder);
        // A bare name with no folder, like text typed into the name field. The dialog resolves it
        // against the directory set just before.
        dialog.selectFile(QString::fromUtf8(c.typed));
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(dialog.chosenPaths(), QStringList{path(QString::fromUtf8(c.chosen))});
        }
        // Only the names starting with "Drawing" name a package that already exists. Those cases
        // expect exactly one question, and the "New" cases expect none.
        const bool exists = QString::fromUtf8(c.typed).startsWith(QStringLiteral("Drawing"));
        EXPECT_EQ(asked.size(), exists ? 1 : 0);
    }
}

// withExtension keeps a name that already ends in any listed extension, ignoring case, so "b.JPEG"
// stays as it is. Otherwise it appends the first extension, which turns "b" into "b.jpg" and
// "b.png" into "b.png.jpg". An empty list leaves any name unchanged.
TEST(TDPackageFileDialog, ExportNamesEndInAnExtensionOfTheFormat)
{
    const QStringList jpeg = {QStringLiteral("jpg"), QStringLiteral("jpeg")};
    EXPECT_EQ(TDPackageFileDialog::withExtension(QStringLiteral("/a/b"), jpeg), QStringLiteral("/a/b.jpg"));
    EXPECT_EQ(TDPackageFileDialog::withExtension(QStringLiteral("/a/b.JPEG"), jpeg), QStringLiteral("/a/b.JPEG"));
    EXPECT_EQ(TDPackageFileDialog::withExtension(QStringLiteral("/a/b.png"), jpeg), QStringLiteral("/a/b.png.jpg"));
    EXPECT_EQ(TDPackageFileDialog::withExtension(QStringLiteral("/a/b"), {}), QStringLiteral("/a/b"));
}

// The name typed so far follows the format chosen, a folder of SVG
// included, which has no extension of its own.
TEST(TDPackageFileDialog, TheNameFollowsTheChosenFormat)
{
    TDPackageFileDialog dialog(nullptr, TDPackageFileDialog::Purpose::Export,
                               TDDocumentController::packageExtensions());
    // The dialog's own name field, found by its object name. The test stops if it is absent.
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("Drawing"));
    struct Step {
        const char *format;
        QStringList extensions;
        const char *name;
    };
    // Trace from "Drawing": PNG gives "Drawing.png", and switching to SVG Folder, which has no
    // extensions, strips the ".png" back off. PDF then gives "Drawing.pdf". TIFF lists two
    // extensions and takes the first, giving "Drawing.tiff". Each switch replaces the previous
    // format's extension instead of stacking a new one on it.
    const Step steps[] = {
        {"PNG", {QStringLiteral("png")}, "Drawing.png"},
        {"SVG Folder", {}, "Drawing"},
        {"PDF", {QStringLiteral("pdf")}, "Drawing.pdf"},
        {"SVG Folder", {}, "Drawing"},
        {"TIFF", {QStringLiteral("tiff"), QStringLiteral("tif")}, "Drawing.tiff"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.format);
        dialog.setAllowedExtensions(step.extensions, QString::fromLatin1(step.format));
        EXPECT_EQ(edit->text(), QString::fromLatin1(step.name));
    }
    // A name the person gave a dot of its own keeps it.
    edit->setText(QStringLiteral("v1.2"));
    // The ".2" is not taken for a format extension to strip, even though the new format has none
    // of its own.
    dialog.setAllowedExtensions({}, QStringLiteral("SVG Folder"));
    EXPECT_EQ(edit->text(), QStringLiteral("v1.2"));
}
