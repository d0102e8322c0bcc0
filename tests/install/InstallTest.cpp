// What `cmake --install` puts into a prefix: the program, its plug-ins,
// both command-line hosts, the desktop entry, the MIME type, the
// thumbnailer entry and the manual; and the installed thumbnailer works on
// a package, an older one kept as YAML too.

#include "OutcomeAssertions.h"
#include "TestEnvironment.h"

#include "app/TDAppDelegate.h"
#include "app/TDDocumentController.h"
#include "document/TDDocument.h"
#include "model/TDFillStyle.h"
#include "model/TDRectangle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

using namespace scrivane;

namespace {

// The outcome of the single install run: the prefix, the merged console output for failure
// messages, and whether cmake exited normally with code 0.
struct Installed {
    QString prefix;
    QString output;
    bool ok = false;
};

// One installation for all the tests of the process.
const Installed &installed()
{
    // A function-local static is initialised once, on first use, so the install runs once. Every
    // later test gets the same result and checks ok itself.
    static const Installed result = [] {
        Installed r;
        r.prefix = QDir(QString::fromStdString(test::temporaryFolder())).filePath(QStringLiteral("prefix"));
        QProcess install;
        // Merged channels put cmake's errors into output as well.
        install.setProcessChannelMode(QProcess::MergedChannels);
        // CMAKE_COMMAND and SCRIVANE_BINARY_DIR are string macros the build defines for this test.
        install.start(QStringLiteral(CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(SCRIVANE_BINARY_DIR), QStringLiteral("--prefix"),
                       r.prefix});
        // A wait past 120 seconds returns false, and the && chain then leaves ok false.
        r.ok = install.waitForFinished(120000) && install.exitStatus() == QProcess::NormalExit &&
               install.exitCode() == 0;
        r.output = QString::fromLocal8Bit(install.readAll());
        return r;
    }();
    return result;
}

QString libraryDir()
{
    // The library directory relative to the prefix, from a build-time macro. The plug-in and YAML
    // paths below are built on it.
    return QStringLiteral(SCRIVANE_INSTALL_LIBDIR);
}

} // namespace

TEST(Install, PutsEveryProgramPlugInAndDesktopFileIntoThePrefix)
{
    const Installed &in = installed();
    ASSERT_TRUE(in.ok) << in.output.toStdString();
    const QDir prefix(in.prefix);
    struct Entry {
        QString path;
        bool executable;
    };
    const QString plugins = libraryDir() + QStringLiteral("/scrivane/plugins/");
    const Entry entries[] = {
        {QStringLiteral("bin/scrivane"), true},
        {QStringLiteral("bin/scrivane-thumbnailer"), true},
        {QStringLiteral("bin/scrivane-extract"), true},
        {plugins + QStringLiteral("Lumenfold.so"), false},
        {plugins + QStringLiteral("ScrivanePreview.so"), false},
        {plugins + QStringLiteral("ScrivanePdfPictures.so"), false},
        {plugins + QStringLiteral("ScrivaneImporter.so"), false},
        {plugins + QStringLiteral("ScrivaneYaml.so"), false},
        {QStringLiteral("share/applications/scrivane.desktop"), false},
        {QStringLiteral("share/mime/packages/scrivane.xml"), false},
        {QStringLiteral("share/thumbnailers/scrivane.thumbnailer"), false},
        {QStringLiteral("share/doc/scrivane/") + TDAppDelegate::ManualFileName, false},
    };
    for (const Entry &entry : entries) {
        // SCOPED_TRACE adds the entry's path to any failure inside this iteration.
        SCOPED_TRACE(entry.path.toStdString());
        const QFileInfo info(prefix.filePath(entry.path));
        EXPECT_TRUE(info.isFile());
        // Only the programs are checked for the executable bit.
        if (entry.executable) {
            EXPECT_TRUE(info.isExecutable());
        }
    }
    // The desktop files name what was installed.
    QFile desktop(prefix.filePath(QStringLiteral("share/applications/scrivane.desktop")));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    // The trailing space means the line names the program itself, since
    // "Exec=scrivane-thumbnailer" would not match.
    EXPECT_TRUE(desktop.readAll().contains("Exec=scrivane "));
    QFile thumbnailer(prefix.filePath(QStringLiteral("share/thumbnailers/scrivane.thumbnailer")));
    ASSERT_TRUE(thumbnailer.open(QIODevice::ReadOnly));
    EXPECT_TRUE(thumbnailer.readAll().contains("Exec=scrivane-thumbnailer "));

    // Every package the program opens has its type, by a glob of its
    // extension, and the desktop entry says the program opens it.
    QFile types(prefix.filePath(QStringLiteral("share/mime/packages/scrivane.xml")));
    ASSERT_TRUE(types.open(QIODevice::ReadOnly));
    const QByteArray typeText = types.readAll();
    // The desktop file was read to its end above, so it is rewound before being read again.
    desktop.seek(0);
    const QByteArray desktopText = desktop.readAll();
    for (const QString &extension : TDDocumentController::packageExtensions()) {
        SCOPED_TRACE(extension.toStdString());
        // For an extension ext, the MIME file must hold the glob for *.ext and the type
        // application/x-ext. The desktop entry must list the type with its semicolon separator.
        const QByteArray glob = QStringLiteral("<glob pattern=\"*.%1\"/>").arg(extension).toUtf8();
        EXPECT_TRUE(typeText.contains(glob));
        const QByteArray type = QStringLiteral("application/x-%1;").arg(extension).toUtf8();
        // chopped(1) drops the semicolon, which only the desktop entry's list has.
        EXPECT_TRUE(typeText.contains(type.chopped(1)));
        EXPECT_TRUE(desktopText.contains(type));
    }

    // The installed program finds its filter plug-in from where it lies.
    bool found = false;
    // plugInFolders gets the installed bin folder. Any folder it returns that holds the Lumenfold
    // plug-in is enough.
    for (const QString &folder : TDAppDelegate::plugInFolders(prefix.filePath(QStringLiteral("bin"))))
        found = found || QFileInfo::exists(QDir(folder).filePath(TDAppDelegate::LumenfoldFileName));
    EXPECT_TRUE(found);
    // And Help finds the manual from there.
    EXPECT_EQ(TDAppDelegate::manualPath(prefix.filePath(QStringLiteral("bin"))),
              prefix.filePath(QStringLiteral("share/doc/scrivane/") + TDAppDelegate::ManualFileName));
}

TEST(Install, TheInstalledThumbnailerDrawsAPackage)
{
    const Installed &in = installed();
    ASSERT_TRUE(in.ok) << in.output.toStdString();
    const QDir work(QString::fromStdString(test::temporaryFolder()));
    const QString package = work.filePath(QStringLiteral("Red.scrivane"));
    {
        TDDocument document;
        auto rectangle = std::make_shared<TDRectangle>();
        // A 200 by 100 rectangle filled red covers the whole picture, so the thumbnail's centre
        // should be red.
        rectangle->setInitialTransformation(TDGraphic::transformForBounds(Rect(0, 0, 200, 100)));
        rectangle->fillStyle()->setStyle(TDFillColor);
        rectangle->fillStyle()->setColor(Color::calibratedRGB(1, 0, 0));
        document.addGraphic(rectangle);
        ASSERT_TRUE(succeeded(document.saveDocumentAs(package, TDDocument::ScrivaneType)));
    }
    const QString png = work.filePath(QStringLiteral("thumbnail.png"));
    QProcess thumbnailer;
    thumbnailer.setProcessChannelMode(QProcess::MergedChannels);
    // Run from elsewhere: it must find its plug-in from where it is
    // installed, not from the build tree.
    thumbnailer.setWorkingDirectory(work.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With this variable removed, the test's environment cannot point the thumbnailer at plug-ins.
    environment.remove(QStringLiteral("SCRIVANE_PLUGIN_PATH"));
    thumbnailer.setProcessEnvironment(environment);
    thumbnailer.start(QDir(in.prefix).filePath(QStringLiteral("bin/scrivane-thumbnailer")),
                      {QStringLiteral("-s"), QStringLiteral("64"), package, png});
    ASSERT_TRUE(thumbnailer.waitForFinished(60000));
    // With channels merged, readAll shows everything the thumbnailer printed if it failed.
    EXPECT_EQ(thumbnailer.exitCode(), 0) << thumbnailer.readAll().toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(std::max(image.width(), image.height()), 64);
    const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
    // Red well above 200 and green below 60 allow for scaling and colour conversion.
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 60);
}

TEST(Install, TheInstalledThumbnailerReadsOlderPackagesKeptAsYaml)
{
    // The YAML module is found from where the preview plug-in is installed.
    const Installed &in = installed();
    ASSERT_TRUE(in.ok) << in.output.toStdString();
    const QDir work(QString::fromStdString(test::temporaryFolder()));
    const QString package = work.filePath(QStringLiteral("Older.scrivane"));
    // A package is a folder. This one holds only a data.yaml file with a single layer.
    ASSERT_TRUE(QDir().mkpath(package));
    QFile yaml(QDir(package).filePath(QStringLiteral("data.yaml")));
    ASSERT_TRUE(yaml.open(QIODevice::WriteOnly));
    yaml.write("Layers:\n  - Name: From yaml\n");
    yaml.close();
    const QString png = work.filePath(QStringLiteral("older.png"));
    QProcess thumbnailer;
    thumbnailer.setWorkingDirectory(work.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("SCRIVANE_PLUGIN_PATH"));
    // LD_DEBUG=files makes the glibc dynamic loader log each file it opens to standard error.
    // Channels stay separate here, so readAllStandardError holds that log.
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    thumbnailer.setProcessEnvironment(environment);
    thumbnailer.start(QDir(in.prefix).filePath(QStringLiteral("bin/scrivane-thumbnailer")),
                      {QStringLiteral("--preview"), package, png});
    ASSERT_TRUE(thumbnailer.waitForFinished(60000));
    const QString errors = QString::fromLocal8Bit(thumbnailer.readAllStandardError());
    EXPECT_EQ(thumbnailer.exitCode(), 0) << errors.toStdString();
    // The log must show ScrivaneYaml.so loaded from the prefix, not from the build tree.
    EXPECT_TRUE(errors.contains(
        QDir(in.prefix).filePath(libraryDir() + QStringLiteral("/scrivane/plugins/ScrivaneYaml.so"))));
    // With --preview, the picture comes out at exactly 595 by 842 pixels.
    EXPECT_EQ(QImage(png).size(), QSize(595, 842));
}
