// The package's picture as a file: encoded by our own PNG writer, it must
// read back as exactly the pixels Qt's writer stored for the same icon; and
// a saved package names it where file managers look.

#include "DocumentTestSupport.h"
#include "OutcomeAssertions.h"

#include "document/TDFolderIcon.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace scrivane;
using namespace scrivane::doctest;

namespace {

QImage decoded(const QByteArray &png)
{
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
}

QByteArray encodedByQt(const QImage &icon)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(icon.save(&buffer, "PNG"));
    return png;
}

// Where two images of one size first differ, for the failure message.
QString firstDifference(const QImage &a, const QImage &b)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1, %2): %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .arg(b.pixel(x, y), 8, 16, QLatin1Char('0'));
    return QString();
}

QImage premultipliedIcon(int width, int height, const std::function<QRgb(int x, int y)> &pixel)
{
    QImage icon(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(icon.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = pixel(x, y);
    }
    return icon;
}

} // namespace

TEST_F(PackageFixture, ThePictureReadsBackAsQtsWriterStoredIt)
{
    addMany(document, 300, true);
    struct Row {
        const char *name;
        QImage icon;
    };
    const Row rows[] = {
        {"drawing", document.thumbnailIcon()},
        {"transparent", premultipliedIcon(128, 128, [](int, int) { return qRgba(0, 0, 0, 0); })},
        // Every premultiplied value over every alpha in red, and more of
        // them in green and blue.
        {"every alpha", premultipliedIcon(256, 256,
                                          [](int x, int y) {
                                              return qRgba(std::min(x, y), std::min((x * 7) % 256, y),
                                                           std::min(255 - x, y), y);
                                          })},
        {"opaque",
         premultipliedIcon(128, 128, [](int x, int y) { return qRgb(x * 2, y * 2, (x * y) % 256); })},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QString error;
        const QByteArray png = TDFolderIcon::encoded(row.icon, &error);
        ASSERT_FALSE(png.isEmpty()) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        const QByteArray qts = encodedByQt(row.icon);
        // 8-bit RGBA in the header, as Qt's writer makes it.
        EXPECT_EQ(png.mid(24, 2), qts.mid(24, 2));
        const QImage ours = decoded(png);
        const QImage expected = decoded(qts);
        ASSERT_EQ(ours.size(), row.icon.size());
        EXPECT_TRUE(ours == expected) << firstDifference(ours, expected).toStdString();
    }
}

TEST(TDFolderIcon, APictureLibpngRefusesIsReportedNotWritten)
{
    // Wider than libpng lets a writer go by default.
    QImage tooWide(1'000'001, 1, QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(tooWide.isNull());
    tooWide.fill(Qt::transparent);
    QString error;
    EXPECT_TRUE(TDFolderIcon::encoded(tooWide, &error).isEmpty());
    EXPECT_TRUE(error.startsWith(QStringLiteral("the picture could not be encoded: ")))
        << error.toStdString();
    EXPECT_GT(error.size(), QStringLiteral("the picture could not be encoded: ").size());

    EXPECT_TRUE(TDFolderIcon::encoded(QImage(), &error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("there is no picture to show"));
}

// Every icon starts from one blank sheet drawn once: neither a drawing
// painted on an icon nor a caller's change to its icon reaches the next.
TEST_F(PackageFixture, EachIconStartsFromAnUntouchedSheet)
{
    const QImage blank = TDDocument().thumbnailIcon();
    ASSERT_EQ(blank.size(), QSize(128, 128));
    EXPECT_EQ(pixel(blank, 0, 0).alpha(), 0);
    EXPECT_EQ(pixel(blank, 60, 30), QColor(255, 255, 255));

    add(document, "wide", Rect(0, 0, 200, 100));
    const QImage drawn = document.thumbnailIcon();
    EXPECT_TRUE(near(pixel(drawn, 65, 80), QColor(255, 0, 0)));
    // Above the drawing's area the icon is the sheet.
    EXPECT_TRUE(drawn.copy(0, 0, 128, 40) == blank.copy(0, 0, 128, 40));

    QImage changed = TDDocument().thumbnailIcon();
    changed.fill(Qt::blue);
    EXPECT_TRUE(TDDocument().thumbnailIcon() == blank);
}

// A saved package names its picture where file managers look for a
// folder's picture: the ".directory" entry (read by file managers that
// follow the desktop-entry convention) and, where the desktop keeps file
// metadata (gvfs), the custom icon that gio reads back.
TEST_F(PackageFixture, ASavedPackagesPictureIsWhereFileManagersLook)
{
    add(document, "shape");
    const QString path = QDir(folder).filePath(QStringLiteral("Pictured.scrivane"));
    ASSERT_TRUE(succeeded(document.saveDocumentAs(path, Type)));
    QFile entry(QDir(path).filePath(TDFolderIcon::DirectoryEntryName));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nIcon=./" + TDFolderIcon::ImageName.toUtf8() + "\n"));
    const QImage picture(QDir(path).filePath(TDFolderIcon::ImageName));
    EXPECT_EQ(picture.size(), QSize(128, 128));

    QStringList command = TDFolderIcon::metadataCommand(path);
    if (command.isEmpty())
        GTEST_SKIP() << "no gio on this machine";
    QProcess set;
    set.start(command.takeFirst(), command);
    ASSERT_TRUE(set.waitForFinished(20000));
    if (set.exitCode() != 0)
        GTEST_SKIP() << "the desktop keeps no file metadata here (gvfs is not installed): "
                     << set.readAllStandardError().toStdString();
    QProcess info;
    info.start(QStringLiteral("gio"),
               {QStringLiteral("info"), QStringLiteral("-a"), QStringLiteral("metadata::custom-icon"), path});
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString shown = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(shown.contains(QStringLiteral("metadata::custom-icon: ") +
                               QUrl::fromLocalFile(QDir(path).absoluteFilePath(TDFolderIcon::ImageName))
                                   .toString(QUrl::FullyEncoded)))
        << shown.toStdString();
}
