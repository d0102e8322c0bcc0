#include "document/TDFolderIcon.h"

#include "document/TDPackageFileSystem.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace scrivane {

const QString TDFolderIcon::ImageName = QStringLiteral(".scrivane-icon.png");
const QString TDFolderIcon::DirectoryEntryName = QStringLiteral(".directory");

QByteArray TDFolderIcon::directoryEntry()
{
    // A path relative to the folder keeps naming the picture when the
    // package is moved or copied.
    return QByteArrayLiteral("[Desktop Entry]\nIcon=./") + ImageName.toUtf8() + '\n';
}

QByteArray TDFolderIcon::encoded(const QImage &icon, QString *error)
{
    if (icon.isNull()) {
        if (error)
            *error = QStringLiteral("there is no picture to show");
        return QByteArray();
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Light compression (zlib's level 1): the picture is the same, and it
    // is written with every save of a document of any size.
    constexpr int quality = 80;
    if (!icon.save(&buffer, "PNG", quality)) {
        if (error)
            *error = QStringLiteral("the picture could not be encoded");
        return QByteArray();
    }
    return png;
}

bool TDFolderIcon::write(TDPackageFileSystem &fs, const QString &folder, const QByteArray &png, int fileMode,
                         TDPackageFileSystem::Flush flush, QString *error)
{
    if (png.isEmpty()) {
        if (error && error->isEmpty())
            *error = QStringLiteral("there is no picture to show");
        return false;
    }
    const QDir dir(folder);
    return fs.writeFile(dir.filePath(ImageName), png, fileMode, flush, error) &&
           fs.writeFile(dir.filePath(DirectoryEntryName), directoryEntry(), fileMode, flush, error);
}

QStringList TDFolderIcon::metadataCommand(const QString &folder)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        return {};
    const QString image = QDir(folder).absoluteFilePath(ImageName);
    return {gio, QStringLiteral("set"), QDir(folder).absolutePath(), QStringLiteral("metadata::custom-icon"),
            QUrl::fromLocalFile(image).toString(QUrl::FullyEncoded)};
}

bool TDFolderIcon::publishMetadata(const QString &folder)
{
    QStringList command = metadataCommand(folder);
    if (command.isEmpty())
        return false;
    const QString program = command.takeFirst();
    // Where the desktop keeps no file metadata the program fails, which
    // changes nothing: the ".directory" entry still names the picture.
    return QProcess::startDetached(program, command);
}

} // namespace scrivane
