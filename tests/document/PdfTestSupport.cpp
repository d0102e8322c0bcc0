/*
 * Runs the PDF importer on fixture files and compares its work with an outside renderer. A page's
 * size is read first, then its graphics are imported into a rectangle of that size. pdftoppm draws
 * the file and TDGraphicsRendering draws the graphics, both as ARGB32, and differingShare measures
 * how far the two pictures disagree. Failures are reported as gtest expectations while the helpers
 * return empty values, so a test carries on to its own checks. archivedText reads the string held
 * by a keyed archive.
 */
#include "PdfTestSupport.h"

#include "document/TDDocument.h"
#include "document/TDGraphicsRendering.h"
#include "document/TDPdfImporter.h"
#include "model/TDGraphic.h"
#include "platform/EncodedDictionary.h"
#include "platform/KeyedUnarchiver.h"

#include "document/TDQpdf.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cairo.h>

#include <gtest/gtest.h>

#include <cmath>

namespace scrivane::pdftest {

// The one-page PDF uses the default 200 by 200 media box. No error slot is passed, so a failed
// import fails the test.
TDGraphicArray importContent(const std::string &content, const ResourceBuilder &resources, QStringList *notes)
{
    return import(onePage(content, resources), nullptr, notes);
}

// A missing page size fails the test and returns an empty array. When error is given, the
// importer's message is handed back and nothing is expected, so tests can check refusals. Without
// it, a failed import fails the test. Either way a failure returns an empty array.
TDGraphicArray import(const QByteArray &pdf, QString *error, QStringList *notes)
{
    const std::optional<Size> size = TDPdfImporter::pageSize(pdf);
    EXPECT_TRUE(size.has_value()) << "the fixture is no PDF";
    if (!size)
        return {};
    // The graphics are placed in a rectangle at the origin with the page's own width and height.
    const auto graphics = TDPdfImporter::graphicsForFirstPage(
        pdf, TDGraphic::transformForBounds(Rect(0, 0, size->width, size->height)), notes);
    if (error)
        *error = graphics.message();
    else
        EXPECT_TRUE(graphics) << graphics.message().toStdString();
    return graphics ? *graphics : TDGraphicArray();
}

// Returns a null image when pdftoppm is absent, the folder or input file cannot be made, or the
// program runs past 60 seconds or exits nonzero. At -r 72 one pixel is one point. With -singlefile
// the output is out.png, with no page number added.
QImage pdftoppm(const QByteArray &pdf)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    QTemporaryDir folder;
    if (program.isEmpty() || !folder.isValid())
        return QImage();
    QFile input(folder.filePath(QStringLiteral("page.pdf")));
    if (!input.open(QIODevice::WriteOnly))
        return QImage();
    input.write(pdf);
    input.close();
    QProcess process;
    process.start(program, {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                            QStringLiteral("-singlefile"), input.fileName(), folder.filePath(QStringLiteral("out"))});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QImage();
    return QImage(folder.filePath(QStringLiteral("out.png"))).convertToFormat(QImage::Format_ARGB32);
}

QImage render(const TDGraphicArray &graphics, const Rect &area)
{
    // Scale 1 matches pdftoppm's 72 pixels per inch, and the conversion gives differingShare
    // 32-bit pixels to read.
    return TDGraphicsRendering::imageForGraphics(graphics, 1, true, area)
        .convertToFormat(QImage::Format_ARGB32);
}

// Counts pixels where red, green or blue differs by more than tolerance, ignoring alpha, and
// divides by the pixel count. For example, 50 such pixels in a 100×100 image give 0.005. Images of
// different sizes, or a null image, count as wholly different and give 1. Both images must hold
// 32-bit pixels for the QRgb reads.
double differingShare(const QImage &a, const QImage &b, int tolerance)
{
    if (a.size() != b.size() || a.isNull())
        return 1;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (std::abs(qRed(p[x]) - qRed(q[x])) > tolerance || std::abs(qGreen(p[x]) - qGreen(q[x])) > tolerance ||
                std::abs(qBlue(p[x]) - qBlue(q[x])) > tolerance)
                ++differing;
        }
    }
    return double(differing) / (double(a.width()) * a.height());
}

// Returns the first string-valued NSString entry of the archive's root when that root is an
// EncodedDictionary. Otherwise, including when unarchiving fails, it returns an empty string.
QString archivedText(const QByteArray &archive)
{
    const auto root = KeyedUnarchiver::unarchive(archive);
    if (!root)
        return QString();
    if (const auto text = root->objectAs<EncodedDictionary>()) {
        for (const ArchivedEntry &entry : text->entries())
            if (entry.key == QLatin1String("NSString") && entry.value.isString())
                return entry.value.toString();
    }
    return QString();
}

} // namespace scrivane::pdftest
