#include "document/TDFolderIcon.h"

#include "document/TDPackageFileSystem.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <png.h>

#include <cstdio>

namespace scrivane {

const QString TDFolderIcon::ImageName = QStringLiteral(".scrivane-icon.png");
const QString TDFolderIcon::DirectoryEntryName = QStringLiteral(".directory");

QByteArray TDFolderIcon::directoryEntry()
{
    // A path relative to the folder keeps naming the picture when the
    // package is moved or copied.
    return QByteArrayLiteral("[Desktop Entry]\nIcon=./") + ImageName.toUtf8() + '\n';
}

namespace {
// What libpng's callbacks share with the encoder.  libpng reports an error
// by calling stopEncoding, which jumps back to the encoder: no C++
// exception may cross libpng's frames, and the message is copied because
// libpng may have formatted it on a stack that the jump discards.
struct PngOutput {
    QByteArray *png;
    char message[160];
};

[[noreturn]] void stopEncoding(png_structp png, png_const_charp message)
{
    auto *output = static_cast<PngOutput *>(png_get_error_ptr(png));
    std::snprintf(output->message, sizeof output->message, "%s", message ? message : "");
    png_longjmp(png, 1);
}

void ignorePngWarning(png_structp, png_const_charp) {}

void appendPng(png_structp png, png_bytep data, size_t length)
{
    auto *output = static_cast<PngOutput *>(png_get_io_ptr(png));
    bool appended = true;
    try {
        output->png->append(reinterpret_cast<const char *>(data), qsizetype(length));
    } catch (...) {
        appended = false;
    }
    if (!appended)
        png_error(png, "out of memory");
}

// libpng's own flush would take the output for a FILE.
void flushNothing(png_structp) {}
} // namespace

QByteArray TDFolderIcon::encoded(const QImage &icon, QString *error)
{
    if (icon.isNull()) {
        if (error)
            *error = QStringLiteral("there is no picture to show");
        return QByteArray();
    }
    // Qt's own conversion unpremultiplies, so the file holds exactly the
    // pixels Qt's PNG writer would store.
    const QImage straight = icon.convertToFormat(QImage::Format_ARGB32);
    QByteArray png;
    // A busy drawing's picture takes 10 to 20 KB.
    png.reserve(32 * 1024);
    PngOutput output{&png, {}};

    // libpng rather than Qt's writer, which tries every row filter on every
    // row: that search cost twice as much as compressing.  The picture is
    // mostly the blank sheet and flat colours, which zlib's fastest level
    // compresses as well unfiltered: the file of a busy drawing came out
    // no larger at a third of the cost, and one filled with gradients an
    // eighth larger.  (Compressing as runs alone cost a little less but
    // made that one nearly twice as large.)
    png_structp writer =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, &stopEncoding, &ignorePngWarning);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    if (!info) {
        png_destroy_write_struct(&writer, nullptr);
        if (error)
            *error = QStringLiteral("the picture could not be encoded: out of memory");
        return QByteArray();
    }
    // Nothing with a destructor is made between here and the last libpng
    // call: an error jumps back over it.
    if (setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        if (error)
            *error =
                QStringLiteral("the picture could not be encoded: %1").arg(QString::fromUtf8(output.message));
        return QByteArray();
    }
    png_set_write_fn(writer, &output, &appendPng, &flushNothing);
    png_set_IHDR(writer, info, png_uint_32(straight.width()), png_uint_32(straight.height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(writer, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(writer, 1);
    png_write_info(writer, info);
    // ARGB32 words are B, G, R, A bytes in memory on little-endian
    // machines and A, R, G, B on big-endian ones.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(writer);
#else
    png_set_swap_alpha(writer);
#endif
    for (int y = 0; y < straight.height(); ++y)
        png_write_row(writer, straight.constScanLine(y));
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    return png;
}

Outcome<void> TDFolderIcon::write(TDPackageFileSystem &fs, const QString &folder, const QByteArray &png,
                                  int fileMode, TDPackageFileSystem::Flush flush)
{
    if (png.isEmpty())
        return Failure{FailureCode::Refused, QStringLiteral("there is no picture to show")};
    const QDir dir(folder);
    if (Outcome<void> written = fs.writeFile(dir.filePath(ImageName), png, fileMode, flush); !written)
        return written;
    return fs.writeFile(dir.filePath(DirectoryEntryName), directoryEntry(), fileMode, flush);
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
