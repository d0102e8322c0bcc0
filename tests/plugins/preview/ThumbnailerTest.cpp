// scrivane-thumbnailer run as a file manager runs it, on packages the
// document code saved: the PNG it writes, and a non-zero status with one
// line of error, and no output, whenever it cannot write one.

#include "PreviewTestSupport.h"

#include "TestEnvironment.h"

#include "document/TDPageSetup.h"
#include "model/TDAttributedText.h"
#include "model/TDBezierGraphic.h"
#include "model/TDFillStyle.h"
#include "model/TDFilter.h"
#include "model/TDLayer.h"
#include "model/TDOval.h"
#include "model/TDStrokeStyle.h"
#include "platform/effects/EffectRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <functional>
#include <random>

using namespace scrivane;
using namespace scrivane::previewtest;

namespace {

// The status stays -1 when the run timed out or crashed, so it cannot match any exit code a test
// expects.
struct HostRun {
    int status = -1;
    QString errors;
};

HostRun thumbnailer(const QStringList &arguments,
                    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    // The environment is set per run, so tests can add loader tracing or remove display variables.
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(THUMBNAILER), arguments);
    HostRun run;
    // The five-minute limit leaves room for the 100,000-graphic drawing.
    if (!process.waitForFinished(300000)) {
        ADD_FAILURE() << "scrivane-thumbnailer did not finish";
        return run;
    }
    // A crash is mapped to -1 rather than its meaningless exit code.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Standard error is kept for the error-line checks and for the loader's LD_DEBUG output.
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QString outputPath(const QString &name)
{
    return QDir(QString::fromStdString(test::temporaryFolder())).filePath(name);
}

const QColor Red(255, 0, 0), White(255, 255, 255);

// One page of `width` × `height` points painted green, as cairo writes PDF.
QByteArray greenPdfPage(double width, double height)
{
    // Cairo hands the PDF to the stream callback in pieces, and the callback appends each piece to
    // this array.
    QByteArray pdf;
    cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(
        [](void *closure, const unsigned char *data, unsigned int length) {
            // The closure is the QByteArray passed below. A captureless lambda converts to the
            // plain function pointer cairo wants.
            static_cast<QByteArray *>(closure)->append(reinterpret_cast<const char *>(data), qsizetype(length));
            return CAIRO_STATUS_SUCCESS;
        },
        &pdf, width, height);
    cairo_t *cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Finishing the surface writes out the rest of the PDF before the array is returned;
    // destroying the surface only releases it.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return pdf;
}

} // namespace

TEST(Thumbnailer, WritesThumbnailsFittingTheSizeAndPreviewsOfTheWholePaper)
{
    // Thumbnails frame every graphic, hidden ones too: the drawing for
    // thumbnails has no hidden layer, the one for previews has.
    const QString drawing = save(*cornerDocument(false));
    const QString withHiddenLayer = save(*cornerDocument(), QStringLiteral("hidden.scrivane"));
    const struct {
        QStringList options;
        QSize size;
    } cases[] = {
        {{}, QSize(256, 128)},                       // the default size
        {{QStringLiteral("-s"), QStringLiteral("64")}, QSize(64, 32)},
        {{QStringLiteral("--preview")}, QSize(595, 842)}, // one pixel a point
        {{QStringLiteral("--preview"), QStringLiteral("-s"), QStringLiteral("421")}, QSize(298, 421)},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString output = outputPath(QStringLiteral("out%1.png").arg(n++));
        const bool isPreview = c.options.contains(QStringLiteral("--preview"));
        // Previews get the document with the hidden layer, to prove that layer is left out.
        // Thumbnails get the one without it.
        const HostRun run = thumbnailer(c.options + QStringList{isPreview ? withHiddenLayer : drawing, output});
        ASSERT_EQ(run.status, 0) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
        const QImage image(output, "PNG");
        ASSERT_FALSE(image.isNull()) << c.options.join(' ').toStdString();
        EXPECT_EQ(image.size(), c.size) << c.options.join(' ').toStdString();
        // Maps document points to image pixels. With "-s 421" the scale is 0.5, so the point (70,
        // 55) is sampled at (35, 27). For a thumbnail, the 50-point-high graphics area fills the
        // image height.
        const double scale = double(image.height()) / (isPreview ? 842 : 50);
        if (isPreview) {
            // Red rectangle in the top-left corner on white paper; the hidden
            // layer's rectangle is not drawn.
            EXPECT_TRUE(near(pixel(image, int(70 * scale), int(55 * scale)), Red));
            EXPECT_TRUE(near(pixel(image, int(10 * scale), int(10 * scale)), White));
            EXPECT_TRUE(near(pixel(image, int(350 * scale), int(450 * scale)), White));
        } else {
            // The thumbnail holds only the rectangle, so both its middle and a pixel next to the
            // corner are red.
            EXPECT_TRUE(near(pixel(image, image.width() / 2, image.height() / 2), Red));
            EXPECT_TRUE(near(pixel(image, 1, 1), Red));
        }
    }
}

TEST(Thumbnailer, TakesFileURIsAsFileManagersPassThem)
{
    const QString package = save(*cornerDocument(false), QStringLiteral("with space é.scrivane"));
    const QString output = outputPath(QStringLiteral("uri.png"));
    // The space and the é are percent-encoded in the URI, and the thumbnailer must decode them
    // back to the package path.
    const HostRun run = thumbnailer({QStringLiteral("-s"), QStringLiteral("32"),
                                 QUrl::fromLocalFile(package).toString(QUrl::FullyEncoded), output});
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    EXPECT_EQ(QImage(output, "PNG").size(), QSize(32, 16));
}

TEST(Thumbnailer, ReplacesTheOutputWholeReadableByAllAndLeavesNothingBeside)
{
    const QString drawing = save(*cornerDocument(false));
    QDir folder(outputPath(QStringLiteral("replaced")));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    const QString output = folder.filePath(QStringLiteral("thumbnail.png"));
    QFile old(output);
    // An existing file with non-PNG contents, which must be replaced whole.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("an older thumbnail") > 0);
    old.close();
    // Owner-only permissions on the old file show that the new one does not inherit its mode.
    ASSERT_TRUE(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    const HostRun run = thumbnailer({QStringLiteral("-s"), QStringLiteral("32"), drawing, output});
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    EXPECT_EQ(QImage(output, "PNG").size(), QSize(32, 16));
    // Owner, group and others, the bits a mode holds.
    const QFileDevice::Permissions mode = QFile::permissions(output) & QFileDevice::Permissions(0x7077);
    EXPECT_EQ(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    // No temporary file may be left next to the output after success.
    EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("thumbnail.png")});

    // An output that is a folder cannot be replaced: the file written
    // beside it goes again.
    const QString taken = folder.filePath(QStringLiteral("taken.png"));
    // A directory named like the output makes the final replacement fail.
    ASSERT_TRUE(folder.mkdir(QStringLiteral("taken.png")));
    const HostRun refused = thumbnailer({drawing, taken});
    // Status 1 marks a failure to read or write, as opposed to 2 for usage errors.
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.errors.startsWith(QStringLiteral("scrivane-thumbnailer: cannot write")))
        << refused.errors.toStdString();
    // Only the two earlier entries remain, so the temporary file was removed after the failure.
    EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("taken.png"), QStringLiteral("thumbnail.png")}));
}

TEST(Thumbnailer, LoadsNoLibraryAPlainDrawingDoesNotUse)
{
    // Start-up is most of a thumbnail's time; the run-time loader reports
    // every library it maps.  A drawing of filled shapes needs no PDF
    // reader, no hyphenation, no colour profile, no GIF writer, no digest,
    // no XML property lists, no YAML.
    const QString output = outputPath(QStringLiteral("plain.png"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LD_DEBUG=files makes the dynamic loader print each file it maps to standard error.
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    const HostRun run = thumbnailer({save(*cornerDocument(false)), output}, environment);
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    // The preview module always loads, so its absence means the loader's trace is missing, not
    // that the check passed.
    ASSERT_TRUE(run.errors.contains(QLatin1String("ScrivanePreview.so"))) << "the loader reported nothing";
    for (const char *library : {"libpoppler", "libqpdf", "ScrivanePdfPictures.so", "libhyphen", "libgif",
                                "liblcms2", "libcrypto", "libplist", "libyaml-cpp"})
        EXPECT_FALSE(run.errors.contains(QLatin1String(library))) << library;
}

TEST(Thumbnailer, DrawsPdfPicturesWithTheReaderItLoadsForThem)
{
    // A rectangle whose image fill is a PDF page painted green all over.
    const QByteArray pdf = greenPdfPage(100, 50);
    ASSERT_FALSE(pdf.isEmpty());
    auto document = cornerDocument(false);
    // The picture fills the area from (200, 300), 100 by 50 points, matching the PDF page's size.
    const Rect area(200, 300, 100, 50);
    auto shape = rectangle(area, Color::calibratedRGB(1, 1, 1));
    // The fill transformation places the image fill over the same area as the shape.
    shape->setFillTransformation(TDGraphic::transformForBounds(area));
    document->layers()[0]->addGraphicVeryQuietly(shape);
    shape->fillStyle()->setStyle(TDFillImage);
    shape->fillStyle()->setImageData(pdf, QStringLiteral("pdf"));
    const QString output = outputPath(QStringLiteral("pdf.png"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    const QString package = save(*document);
    // Loader tracing is on here too, to show that the PDF picture module is mapped when a drawing
    // needs it.
    const HostRun run = thumbnailer({QStringLiteral("--preview"), package, output}, environment);
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QLatin1String("ScrivanePdfPictures.so")));
    const QImage image(output, "PNG");
    ASSERT_EQ(image.size(), QSize(595, 842));
    // (250, 325) is the middle of the area: 200 + 100/2 and 300 + 50/2.
    EXPECT_TRUE(near(pixel(image, 250, 325), QColor(0, 255, 0))) << pixel(image, 250, 325).name().toStdString();
    EXPECT_TRUE(near(pixel(image, 70, 55), Red));
}

TEST(Thumbnailer, ImagesStayWithinTheLargestSide)
{
    // A long strip of paper: at one pixel a point the preview would be
    // 20,000 pixels wide.
    const auto document = cornerDocument(false);
    // Each TDPageSetup is built over the document for a single call and changes the document
    // itself.
    TDPageSetup(*document).setSizeInPages(false);
    TDPageSetup(*document).setWidth(20000);
    TDPageSetup(*document).setHeight(1000);
    const QString package = save(*document);
    const QString output = outputPath(QStringLiteral("strip.png"));
    const HostRun run = thumbnailer({QStringLiteral("--preview"), package, output});
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    // The longer side is capped at 4096, so 1000 × 4096 / 20000 = 204.8 gives a height of 205.
    EXPECT_EQ(QImage(output, "PNG").size(), QSize(4096, 205));
}

TEST(Thumbnailer, FailsWithOneLineAndNoOutput)
{
    const QString folder = QString::fromStdString(test::temporaryFolder());
    const QString good = save(*cornerDocument());
    const QString withoutData = QDir(folder).filePath(QStringLiteral("nodata.scrivane"));
    QDir().mkpath(withoutData);
    const QString junk = QDir(folder).filePath(QStringLiteral("junk.scrivane"));
    QDir().mkpath(junk);
    QFile data(QDir(junk).filePath(QStringLiteral("data")));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    // Starts like a binary property list but is not one, so the archive reader must fail past the
    // header.
    data.write("bplist00 but not really");
    data.close();
    // A new document with no graphics; a thumbnail frames the graphics, so there is nothing to
    // draw.
    auto emptyDocument = std::make_unique<TDDocument>();
    const QString empty = save(*emptyDocument, QStringLiteral("empty.scrivane"));

    const struct {
        const char *what;
        QStringList arguments;
        int status;
    } cases[] = {
        {"missing input", {QDir(folder).filePath(QStringLiteral("missing.scrivane"))}, 1},
        {"package without data", {withoutData}, 1},
        {"data that is no archive", {junk}, 1},
        {"thumbnail of an empty drawing", {empty}, 1},
        {"size zero", {QStringLiteral("-s"), QStringLiteral("0"), good}, 2},
        {"size not a number", {QStringLiteral("-s"), QStringLiteral("big"), good}, 2},
        {"size too large", {QStringLiteral("-s"), QStringLiteral("100000"), good}, 2},
        {"unknown option", {QStringLiteral("--frobnicate"), good}, 2},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString output = outputPath(QStringLiteral("fail%1.png").arg(n++));
        const HostRun run = thumbnailer(c.arguments + QStringList{output});
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.errors.toStdString();
        EXPECT_TRUE(run.errors.startsWith(QStringLiteral("scrivane-thumbnailer: "))) << c.what;
        // Exactly one line of error, ended by a newline.
        EXPECT_EQ(run.errors.count(QLatin1Char('\n')), 1) << c.what << ": " << run.errors.toStdString();
        // No output may exist after any failure, not even a partial one.
        EXPECT_FALSE(QFile::exists(output)) << c.what;
    }

    // An output that cannot be written.
    const HostRun run = thumbnailer({good, QDir(folder).filePath(QStringLiteral("no/such/folder/out.png"))});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors.count(QLatin1Char('\n')), 1) << run.errors.toStdString();

    // A wrong number of operands shows the usage.
    EXPECT_EQ(thumbnailer({good}).status, 2);
}

namespace {
// The share of pixels of an image darker than mid-grey.
double darkShare(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    qint64 dark = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = argb.pixelColor(x, y);
            dark += c.alpha() > 128 && c.lightness() < 128;
        }
    return double(dark) / double(argb.width() * argb.height());
}
} // namespace

TEST(Thumbnailer, DrawsTextWithOrWithoutADisplay)
{
    auto document = cornerDocument(false);
    auto box = std::make_shared<TDRectangle>();
    // The text box's area is the same rectangle copied out of the image below.
    const Rect area(200, 300, 300, 80);
    box->setTransformation(TDGraphic::transformForBounds(area));
    box->setFillTransformation(TDGraphic::transformForBounds(area));
    box->strokeStyle()->setStyle(TDStrokeNone);
    box->fillStyle()->setStyle(TDFillText);
    QTextDocument text;
    TDAttributedText::prepare(text);
    QTextCharFormat big = TDAttributedText::defaultCharFormat();
    big.setFontPointSize(48);
    big.setFontWeight(QFont::Bold);
    // Six bold 48-point capitals should darken well over the 15% of the box checked below.
    QTextCursor(&text).insertText(QStringLiteral("MMMMMM"), big);
    box->fillStyle()->setContents(text);
    document->layers()[0]->addGraphicVeryQuietly(box);
    const QString package = save(*document);

    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    struct Row {
        const char *name;
        std::function<void(QProcessEnvironment &)> set;
    };
    const Row rows[] = {
        {"no display and no platform named",
         [](QProcessEnvironment &e) {
             // With every display variable removed, the thumbnailer has to choose a platform
             // itself.
             for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                 e.remove(QLatin1String(name));
         }},
        {"a display that cannot be reached",
         [](QProcessEnvironment &e) {
             // A display number no server answers, with xcb forced, so startup must not fail when
             // the connection is refused.
             e.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4711"));
             e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
         }},
        {"the offscreen platform", [](QProcessEnvironment &) {}},
    };
    int n = 0;
    for (const Row &row : rows) {
        // Failures are tagged with the row's name, since all rows run the same checks.
        SCOPED_TRACE(row.name);
        // A fresh copy for each row, so one row's removals never carry into the next.
        QProcessEnvironment environment = system;
        row.set(environment);
        const QString output = outputPath(QStringLiteral("text%1.png").arg(n++));
        const HostRun run = thumbnailer({QStringLiteral("--preview"), package, output}, environment);
        ASSERT_EQ(run.status, 0) << run.errors.toStdString();
        const QImage image(output, "PNG");
        ASSERT_EQ(image.size(), QSize(595, 842));
        // The glyphs are black inside the box, and only there.
        const QImage inBox = image.copy(200, 300, 300, 80);
        EXPECT_GT(darkShare(inBox), 0.15);
        // From y = 500 to the bottom of the 842-point page, nothing dark may appear outside the
        // box.
        EXPECT_EQ(darkShare(image.copy(0, 500, 595, 342)), 0);
    }
}

TEST(Thumbnailer, DrawsTheEffectsOfTheEffectPlugIn)
{
    // The effect plug-in's filters are known here as the program knows
    // them, so that the drawing can store one.
    static const EffectPluginLoad load =
        EffectRegistry::shared().loadPlugin(QStringLiteral(LUMENFOLD_PLUGIN));
    ASSERT_TRUE(load.ok()) << load.error.toStdString();
    auto document = cornerDocument(false);
    // The corner rectangle, the only graphic in this document.
    const auto shape = document->layers()[0]->graphics().front();
    const auto reflection = TDFilter::filterWithName(QStringLiteral("QVReflection"));
    ASSERT_TRUE(reflection);
    shape->effects().setFilterArray({reflection});
    shape->effects().setUsesFilters(true);
    const QString output = outputPath(QStringLiteral("reflected.png"));
    const HostRun run = thumbnailer({QStringLiteral("--preview"), save(*document), output});
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
    const QImage image(output, "PNG");
    ASSERT_EQ(image.size(), QSize(595, 842));
    EXPECT_TRUE(near(pixel(image, 70, 55), Red));
    // Below the rectangle, its reflection: red fading into the white.
    const QColor below = pixel(image, 70, 85);
    // White has equal channels, so red well above green means the reflection's red tint is there.
    EXPECT_GT(below.red(), below.green() + 20) << below.name().toStdString();
}

// What the program saves, its thumbnailer draws and its text extractor
// reads: a drawing of 100,000 graphics of the usual kinds is within their
// budget (docs/file-format.md).
TEST(Thumbnailer, DrawsADrawingOfAHundredThousandGraphicsThatTheProgramSaved)
{
    constexpr int Count = 100000;
    auto document = cornerDocument(false);
    // A fixed seed makes the same drawing on every run.
    std::mt19937 random(52);
    std::uniform_real_distribution<float> position(0, 2000), side(5, 60), unit(0, 1);
    const auto layer = document->layers()[0];
    for (int i = 0; i < Count; ++i) {
        // In braces and one a declaration: drawn left to right, as a call's
        // arguments are not.
        const Rect area{position(random), position(random), side(random), side(random)};
        TDGraphicPtr graphic;
        // Four kinds in turn: stroked rectangles, gradient ovals, stroked Bézier paths, and
        // translucent rectangles.
        switch (i % 4) {
        case 0: {
            const float r = unit(random), g = unit(random), b = unit(random);
            graphic = rectangle(area, Color::calibratedRGB(r, g, b));
            graphic->strokeStyle()->setStyle(TDStrokeLine);
            break;
        }
        case 1: {
            auto oval = std::make_shared<TDOval>();
            oval->setTransformation(TDGraphic::transformForBounds(area));
            oval->setFillTransformation(TDGraphic::transformForBounds(area));
            oval->fillStyle()->setStyle(TDFillGradient);
            graphic = oval;
            break;
        }
        case 2: {
            PathBase path;
            path.moveTo(area.origin);
            path.curveTo(Point(area.maxX(), area.minY()), Point(area.midX(), area.maxY()),
                         Point(area.maxX(), area.maxY()));
            path.lineTo(Point(area.minX(), area.maxY()));
            graphic = TDBezierGraphic::graphicWithBezierPath(path);
            graphic->strokeStyle()->setStyle(TDStrokeLine);
            graphic->strokeStyle()->setStrokeWidth(2);
            break;
        }
        default:
            graphic = rectangle(area, Color::calibratedRGB(0, 0.5f, unit(random)));
            // Since 100 is a multiple of 4, every i with i % 100 == 3 falls in this branch, giving
            // a shadow to 1 graphic in 100 (i = 3, 103, 203, …).
            graphic->compositing().setHasShadow(i % 100 == 3);
            graphic->compositing().setAlphaValue(0.8f);
            break;
        }
        layer->addGraphicVeryQuietly(graphic);
    }
    const QString package = save(*document, QStringLiteral("large.scrivane"));

    const QString output = outputPath(QStringLiteral("large.png"));
    // The default size applies, so the larger side should be 256 give or take rounding.
    const HostRun run = thumbnailer({package, output});
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    const QImage image(output, "PNG");
    EXPECT_NEAR(std::max(image.width(), image.height()), 256, 1);

    QProcess extract;
    // The text extractor must read the same large package and exit normally with status 0.
    extract.start(QStringLiteral(EXTRACT), {package});
    ASSERT_TRUE(extract.waitForFinished(300000));
    EXPECT_EQ(extract.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(extract.exitCode(), 0) << extract.readAllStandardError().toStdString();
}
