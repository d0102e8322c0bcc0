/*
 * Builds the shapes and text the SVG export tests draw, checks written SVG with xmllint, and
 * renders SVG files with rsvg-convert or Inkscape. Shapes get one bounds transform for both the
 * shape and its fill, a colour fill and no stroke. Text runs become a QTextDocument, set either as
 * a graphic's fill or as text along its stroke. The outside programs run through QProcess with
 * timeouts. A missing renderer yields a null image, while a missing xmllint records a failure and
 * still returns true.
 */
#include "SvgTestSupport.h"

#include "model/TDAttributedText.h"
#include "model/TDFillStyle.h"
#include "model/TDStrokeStyle.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace scrivane::svgtest {

namespace {

// T must offer the TDGraphic style and transform setters used here. Shape and fill take the same
// bounds, so fill space lines up with the shape.
template <class T> std::shared_ptr<T> shape(const Rect &bounds, const Color &fill)
{
    auto graphic = std::make_shared<T>();
    graphic->setTransformation(TDGraphic::transformForBounds(bounds));
    // Fill space on the shape's unit square, as after drawing the shape.
    graphic->setFillTransformation(TDGraphic::transformForBounds(bounds));
    graphic->fillStyle()->setStyle(TDFillColor);
    graphic->fillStyle()->setColor(fill);
    graphic->strokeStyle()->setStyle(TDStrokeNone);
    return graphic;
}

} // namespace

std::shared_ptr<TDRectangle> rectangle(const Rect &bounds, const Color &fill)
{
    return shape<TDRectangle>(bounds, fill);
}

std::shared_ptr<TDOval> oval(const Rect &bounds, const Color &fill)
{
    return shape<TDOval>(bounds, fill);
}

// The attributed-text setup runs first. Each run then starts from the default character format
// with the test font, and the runs are inserted in order at one cursor. insertText turns a "\n" in
// a run into a new block. The alignment loop runs after all insertion so that every block,
// including these, gets the same alignment.
void buildText(QTextDocument &document, const std::vector<Run> &runs, Qt::Alignment alignment)
{
    TDAttributedText::prepare(document);
    QTextCursor cursor(&document);
    for (const Run &run : runs) {
        QTextCharFormat format = TDAttributedText::defaultCharFormat();
        format.setFontFamilies({QStringLiteral("DejaVu Sans")});
        format.setFontPointSize(run.size);
        format.setForeground(run.color);
        format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(run.italic);
        // Zero keeps the default spacing type rather than setting an absolute spacing of zero.
        if (run.letterSpacing != 0) {
            format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            format.setFontLetterSpacing(run.letterSpacing);
        }
        cursor.insertText(run.text, format);
    }
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextCursor paragraph(block);
        QTextBlockFormat format = block.blockFormat();
        format.setAlignment(alignment);
        paragraph.setBlockFormat(format);
    }
}

// The fill becomes text with line fragment padding 0, so no inset is added around the text. The
// stroke is removed so only the text shows.
void fillWithText(TDGraphic &graphic, const std::vector<Run> &runs, Qt::Alignment alignment)
{
    graphic.strokeStyle()->setStyle(TDStrokeNone);
    graphic.fillStyle()->setStyle(TDFillText);
    graphic.fillStyle()->setLineFragmentPadding(0);
    QTextDocument document;
    buildText(document, runs, alignment);
    graphic.fillStyle()->setContents(document);
}

// The stroke style becomes text along the path, with width as its stroke width. The runs take
// buildText's default left alignment.
void setTextOnPath(TDGraphic &graphic, const std::vector<Run> &runs, float width)
{
    graphic.strokeStyle()->setStyle(TDStrokeText);
    graphic.strokeStyle()->setStrokeWidth(width);
    QTextDocument document;
    buildText(document, runs);
    graphic.strokeStyle()->text().setText(document);
}

// The text is sent on stdin (the "-" argument) with --noout, so xmllint prints only errors. A
// missing xmllint adds a failure but returns true, so a caller's EXPECT does not fail a second
// time. A run past 30 seconds returns false with no note. A nonzero exit records xmllint's error
// output.
bool xmllintAccepts(const QByteArray &text)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty()) {
        ADD_FAILURE() << "xmllint is not installed (scripts/install-deps installs libxml2-utils)";
        return true;
    }
    QProcess process;
    process.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("-")});
    process.write(text);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        return false;
    if (process.exitCode() != 0)
        ADD_FAILURE() << process.readAllStandardError().toStdString();
    // A crash counts as a rejection even when its exit code reads 0.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

namespace {

// Runs a renderer that writes `png`, and reads what it wrote.
QImage renderWith(const QString &program, const QStringList &arguments, const QString &png)
{
    // Waits up to two minutes. A timeout, crash or nonzero exit records the program's error output
    // as a failure and returns a null image. Otherwise the PNG is loaded and converted to
    // premultiplied ARGB32; a PNG that was never written stays null.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return QImage();
    }
    return QImage(png).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

namespace {

// rsvg-convert's picture of the file with the given size options; empty when
// the program is not installed.
QImage renderWithRsvgOptions(const QString &svgPath, QStringList options)
{
    // Output options follow the size options, and the SVG path comes last as the input. The
    // temporary folder is removed on return, which is safe because renderWith has already loaded
    // the PNG into memory.
    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (rsvg.isEmpty())
        return QImage();
    QTemporaryDir out;
    const QString png = out.filePath(QStringLiteral("rendered.png"));
    options << QStringLiteral("-f") << QStringLiteral("png") << QStringLiteral("-o") << png << svgPath;
    return renderWith(rsvg, options, png);
}

} // namespace

QImage renderWithRsvg(const QString &svgPath, int width, int height)
{
    // -w and -h fix the output size in pixels.
    return renderWithRsvgOptions(svgPath, {QStringLiteral("-w"), QString::number(width), QStringLiteral("-h"),
                                           QString::number(height)});
}

QImage renderWithRsvgAtItsSize(const QString &svgPath, double zoom)
{
    // Ten significant digits pass a zoom such as 1.2345678 whole, where QString::number's default
    // of six would round it.
    return renderWithRsvgOptions(svgPath, {QStringLiteral("-z"), QString::number(zoom, 'g', 10)});
}

QImage renderWithInkscape(const QString &svgPath, int width, int height)
{
    // Inkscape takes the SVG first and its export options after it. Background opacity 0 keeps the
    // background transparent. As with rsvg-convert, the folder is removed only after the image is
    // loaded.
    const QString inkscape = QStandardPaths::findExecutable(QStringLiteral("inkscape"));
    if (inkscape.isEmpty())
        return QImage();
    QTemporaryDir out;
    const QString png = out.filePath(QStringLiteral("rendered.png"));
    return renderWith(inkscape,
                      {svgPath, QStringLiteral("--export-type=png"), QStringLiteral("--export-filename=") + png,
                       QStringLiteral("--export-width=") + QString::number(width),
                       QStringLiteral("--export-height=") + QString::number(height),
                       QStringLiteral("--export-background-opacity=0")},
                      png);
}

} // namespace scrivane::svgtest
