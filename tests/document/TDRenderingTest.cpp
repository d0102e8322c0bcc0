// Off-screen rendering and export: images of graphics, bitmap files with
// their resolution, PDF and EPS read back through Ghostscript.

#include "DocumentTestSupport.h"

#include "document/TDDocument.h"
#include "document/TDDocumentExport.h"
#include "document/TDGraphicsRendering.h"
#include "document/TDImageExport.h"
#include "document/TDPageSetup.h"
#include "document/TDRenderingView.h"
#include "model/TDApplicationServices.h"
#include "model/TDFillStyle.h"
#include "model/TDLayer.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "platform/Profile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cmath>

using namespace scrivane;
using namespace scrivane::doctest;

namespace {

// Reference colours for the `near` comparisons in the tests below.
const QColor Red(255, 0, 0);
const QColor White(255, 255, 255);

// Records the zoom of the target it is drawn for.
class ZoomRecordingShape : public TestShape {
public:
    using TestShape::TestShape;
    // Records 0 when no view is passed, so a zero reading means the shape was drawn without a
    // target.
    void drawInView(TDDrawProtocol *view, GraphicsContext &context) override
    {
        seenZoom = view ? view->zoom() : 0;
        TestShape::drawInView(view, context);
    }
    float seenZoom = 0;
};

// QBuffer takes a non-const array; it is opened read-only here, and QImageReader works out the
// format from the bytes themselves.
QImage decode(const QByteArray &data)
{
    QBuffer buffer(const_cast<QByteArray *>(&data));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.read();
}

double dpiOf(const QImage &image)
{
    // Converts dots per metre to dots per inch with 0.0254 metres an inch: 144 dpi is stored as
    // about 5,669 dots per metre, which reads back as about 143.99.
    return image.dotsPerMeterX() * 0.0254;
}

// A 100 × 50 point page with a red square at (10, 10, 20, 20) and one
// sticking out beyond the right edge.
struct PageFixture : ::testing::Test {
    // Page size is set with sizeInPages off, so the width and height are taken as 100 × 50 points.
    // The blue square covers x 90 to 120 and y 30 to 60, so part of it lies beyond the paper.
    PageFixture()
    {
        document.undoManager()->setGroupsByEvent(false);
        document.setGraphicView(&canvas);
        TDPageSetup(document).setSizeInPages(false);
        TDPageSetup(document).setWidth(100);
        TDPageSetup(document).setHeight(50);
        square = TestShape::make(Rect(10, 10, 20, 20), Color::calibratedRGB(1, 0, 0));
        outside = TestShape::make(Rect(90, 30, 30, 30), Color::calibratedRGB(0, 0, 1));
        document.addGraphic(square);
        document.addGraphic(outside);
    }
    // Clears the document's view pointer before the members, canvas included, are destroyed.
    ~PageFixture() override { document.setGraphicView(nullptr); }

    TDDocument document;
    TestCanvas canvas{&document};
    std::shared_ptr<TestShape> square;
    std::shared_ptr<TestShape> outside;
};

// Answers the export code's questions from its public fields and records which panel controls the
// export switched on or off.
class ExportDelegate : public TDAppDelegateInterface {
public:
    void setEditingText(bool) override {}
    void setMenuStates(bool, bool, bool) override {}
    ExportFileFormat exportFormat() const override { return format; }
    int exportDocumentBounds() const override { return documentScope; }
    void enableSelectionBounds(bool) override {}
    void enableResolution(bool on) override { resolution = on; }
    void enableTransparent(bool on) override { transparency = on; }
    int exportDPI() const override { return dpi; }
    bool exportTransparent() const override { return transparent; }

    ExportFileFormat format = ExportFileFormat::Png;
    int documentScope = 1;
    int dpi = 72;
    bool transparent = false;
    bool resolution = false;
    bool transparency = false;
};

} // namespace

// An empty list of graphics gives an empty rectangle, a null image and empty PDF data, rather than
// a blank picture.
TEST(TDRendering, NothingToRenderGivesNothing)
{
    EXPECT_EQ(TDGraphicsRendering::drawingBoundsForGraphics({}), Rect());
    EXPECT_TRUE(TDGraphicsRendering::imageForGraphics({}).isNull());
    EXPECT_TRUE(TDGraphicsRendering::PDFRepresentationForGraphics({}).isEmpty());
}

// The render origin is truncated to whole points before scaling. Bounds (10.7, 20.2, 100, 50) at
// scale 1.5 start drawing at (10, 20) and give a 150 × 75 image; the 4-point shape at (10, 20)
// then covers 6 pixels, 0 to 5.
TEST(TDRendering, ScaledRenderTruncatesSizeAndOrigin)
{
    TDDocument document;
    auto shape = std::make_shared<ZoomRecordingShape>(Rect(10, 20, 4, 4));
    shape->recalculatePath();
    shape->fillStyle()->setStyle(TDFillColor);
    shape->fillStyle()->setColor(Color::calibratedRGB(1, 0, 0));
    shape->strokeStyle()->setStyle(TDStrokeNone);
    document.addGraphic(shape);
    const QImage image =
        TDGraphicsRendering::imageForGraphics({shape}, 1.5f, false, Rect(10.7f, 20.2f, 100, 50));
    ASSERT_EQ(image.size(), QSize(150, 75));
    // Drawing starts at (10, 20): the shape covers pixels 0 to 5.
    EXPECT_TRUE(near(pixel(image, 0, 0), Red));
    EXPECT_TRUE(near(pixel(image, 5, 5), Red));
    EXPECT_EQ(pixel(image, 7, 7).alpha(), 0);
    // The graphic was drawn for the image's pixels; the document itself
    // keeps drawing at zoom 1 once the render is over.
    EXPECT_EQ(shape->seenZoom, 1.5f);
    EXPECT_EQ(document.zoom(), 1.0f);

    // Opaque at scale 1 from the origin: the background reads white and the shape sits at its own
    // coordinates, 10 to 14 by 20 to 24, so (12, 22) is red.
    const QImage opaque = TDGraphicsRendering::imageForGraphics({shape}, 1, true, Rect(0, 0, 40, 40));
    EXPECT_TRUE(near(pixel(opaque, 35, 35), White));
    EXPECT_TRUE(near(pixel(opaque, 12, 22), Red));
}

// Each bitmap format is rendered at 144 dpi, two pixels a point: the 100 × 50 page gives 200 × 100
// pixels, pixel (40, 40) is the red square's point (20, 20), and pixel (100, 20) is the empty
// point (50, 10).
TEST_F(PageFixture, BitmapExportsRecordTheResolutionTheyWereRenderedAt)
{
    struct Case {
        const char *name;
        ExportFileFormat format;
        bool alpha;
    };
    for (const Case c :
         {Case{"png", ExportFileFormat::Png, true}, Case{"tiff", ExportFileFormat::Tiff, true},
          Case{"jpeg", ExportFileFormat::Jpeg, false}, Case{"bmp", ExportFileFormat::Bmp, false}}) {
        SCOPED_TRACE(c.name);
        const auto data = TDDocumentExport(document).exportData(c.format, 144, false, true);
        ASSERT_TRUE(data);
        const QImage image = decode(*data);
        ASSERT_EQ(image.size(), QSize(200, 100));
        EXPECT_NEAR(dpiOf(image), 144, 0.5);
        // JPEG is lossy, so its colours are allowed a wider tolerance than the lossless formats.
        const int tolerance = c.format == ExportFileFormat::Jpeg ? 12 : 3;
        EXPECT_TRUE(near(pixel(image, 40, 40), Red, tolerance));
        EXPECT_TRUE(near(pixel(image, 100, 20), White, tolerance));
    }
    // With "transparent" on, PNG and TIFF have no white underneath.
    for (const ExportFileFormat format : {ExportFileFormat::Png, ExportFileFormat::Tiff}) {
        // At 72 dpi, pixel (80, 5) lies on the page with no graphic under it, so only the
        // transparency setting decides its alpha.
        const QImage image = decode(*TDDocumentExport(document).exportData(format, 72, true, true));
        EXPECT_EQ(pixel(image, 80, 5).alpha(), 0) << static_cast<int>(format);
        EXPECT_TRUE(near(pixel(image, 20, 20), Red)) << static_cast<int>(format);
    }
}

TEST_F(PageFixture, FormatsThatCarryAProfileCarryTheGenericRGBOne)
{
    // Every format that embeds a profile is expected to embed exactly this one, byte for byte.
    const ProfilePtr generic = Profile::profileWithGenericRGB();
    ASSERT_TRUE(generic);
    struct Row {
        const char *name;
        ExportFileFormat format;
        bool carries;
    };
    for (const Row row : {Row{"png", ExportFileFormat::Png, true}, Row{"jpeg", ExportFileFormat::Jpeg, true},
                          Row{"tiff", ExportFileFormat::Tiff, true}, Row{"bmp", ExportFileFormat::Bmp, false},
                          Row{"gif", ExportFileFormat::Gif, false}}) {
        SCOPED_TRACE(row.name);
        const auto data = TDDocumentExport(document).exportData(row.format, 72, false, true);
        ASSERT_TRUE(data);
        const QImage image = decode(*data);
        ASSERT_FALSE(image.isNull());
        const QByteArray icc = image.colorSpace().iccProfile();
        // BMP and GIF exports carry no profile, so Qt reads no ICC data from them.
        if (!row.carries) {
            EXPECT_TRUE(icc.isEmpty());
            continue;
        }
        // Read back by lcms2 as well as by Qt: the very profile, an RGB one.
        EXPECT_EQ(icc, generic->iccData());
        const ProfilePtr read = Profile::profileWithData(icc);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->spaceType(), Profile::rgbSpace);
        EXPECT_FALSE(read->description().isEmpty());
        // The pixels are as drawn: the tag converts nothing.
        EXPECT_TRUE(near(pixel(image, 20, 20), Red, row.format == ExportFileFormat::Jpeg ? 12 : 3));
    }
}

// Transparency in GIF needs the 89a header; at 72 dpi the page is 100 × 50 pixels. Pixel (95, 45)
// lies inside the part of the blue square still on the paper, and (50, 5) has no graphic.
TEST_F(PageFixture, GifKeepsColoursAndTransparency)
{
    const auto data = TDDocumentExport(document).exportData(ExportFileFormat::Gif, 72, true, true);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->startsWith("GIF89a"));
    const QImage image = decode(*data);
    ASSERT_EQ(image.size(), QSize(100, 50));
    EXPECT_TRUE(near(pixel(image, 20, 20), Red));
    EXPECT_TRUE(near(pixel(image, 95, 45), QColor(0, 0, 255)));
    EXPECT_EQ(pixel(image, 50, 5).alpha(), 0);

    // More than 256 colours: a palette that still holds the picture.
    QImage ramp(300, 20, QImage::Format_ARGB32);
    // The red and blue channels take 300 distinct values along x, more than a 256-entry palette
    // can hold exactly, so the encoder has to reduce the colours. Both ends of the ramp must
    // survive within a tolerance of 60.
    for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 20; ++y)
            ramp.setPixelColor(x, y, QColor(x * 255 / 299, 128, 255 - x * 255 / 299));
    const QImage back = decode(TDImageExport::GIFData(ramp));
    ASSERT_EQ(back.size(), ramp.size());
    EXPECT_TRUE(near(pixel(back, 0, 10), pixel(ramp, 0, 10), 60));
    EXPECT_TRUE(near(pixel(back, 299, 10), pixel(ramp, 299, 10), 60));
}

TEST_F(PageFixture, PdfOfTheDocumentCoversThePaperAndOfTheSelectionItsBounds)
{
    const auto pdf = TDDocumentExport(document).exportData(ExportFileFormat::Pdf, 72, false, true);
    ASSERT_TRUE(pdf);
    const QImage page = rasterise(*pdf, false, 72);
    // rasterise returns a null image when Ghostscript cannot be run, and the test is skipped
    // instead of failing.
    if (page.isNull())
        GTEST_SKIP() << "Ghostscript is not installed";
    // The paper bounds, even where a graphic sticks out.
    EXPECT_EQ(page.size(), QSize(100, 50));
    EXPECT_TRUE(near(pixel(page, 20, 20), Red, 8));
    EXPECT_TRUE(near(pixel(page, 95, 45), QColor(0, 0, 255), 8));
    EXPECT_TRUE(near(pixel(page, 50, 5), White, 8));

    // With the fourth argument false, the export covers the selection: the red square alone, whose
    // 20 × 20 bounds become the page.
    canvas.selection = {square};
    const auto selection = TDDocumentExport(document).exportData(ExportFileFormat::Pdf, 72, true, false);
    ASSERT_TRUE(selection);
    const QImage cropped = rasterise(*selection, false, 72, true);
    EXPECT_EQ(cropped.size(), QSize(20, 20));
    EXPECT_TRUE(near(pixel(cropped, 10, 10), Red, 8));

    // Transparent: nothing under the graphics.
    const QImage clear = rasterise(
        *TDDocumentExport(document).exportData(ExportFileFormat::Pdf, 72, true, true), false, 72, true);
    // With the transparent export, an empty point keeps alpha 0 while the square stays fully
    // opaque.
    EXPECT_EQ(pixel(clear, 50, 5).alpha(), 0);
    EXPECT_EQ(pixel(clear, 20, 20).alpha(), 255);
}

TEST_F(PageFixture, EpsOfTheDocument)
{
    const auto eps = TDDocumentExport(document).exportData(ExportFileFormat::Eps, 72, false, true);
    ASSERT_TRUE(eps);
    EXPECT_TRUE(eps->startsWith("%!PS-Adobe"));
    // Rendered back at 144 dpi, so the 100 × 50 bounding box gives 200 × 100 pixels; (40, 40) is
    // the square's point (20, 20) and (100, 10) is the empty point (50, 5).
    const QImage page = rasterise(*eps, true, 144);
    if (page.isNull())
        GTEST_SKIP() << "Ghostscript is not installed";
    EXPECT_EQ(page.size(), QSize(200, 100));
    EXPECT_TRUE(near(pixel(page, 40, 40), Red, 8));
    EXPECT_TRUE(near(pixel(page, 100, 10), White, 8));
}

// exportFormat reads the chosen format from the delegate and returns its file extensions,
// switching the resolution and transparency controls to suit. PDF gets transparency but no
// resolution, and JPEG the opposite, with two extensions.
TEST_F(PageFixture, ExportPanelFollowsTheAccessory)
{
    ExportDelegate delegate;
    const ServicesScope panels(document, {.appDelegate = &delegate});
    delegate.format = ExportFileFormat::Pdf;
    EXPECT_EQ(TDDocumentExport(document).exportFormat(), QStringList{"pdf"});
    EXPECT_FALSE(delegate.resolution);
    EXPECT_TRUE(delegate.transparency);
    delegate.format = ExportFileFormat::Jpeg;
    EXPECT_EQ(TDDocumentExport(document).exportFormat(), (QStringList{"jpg", "jpeg"}));
    EXPECT_TRUE(delegate.resolution);
    EXPECT_FALSE(delegate.transparency);
    // A value cast from a tag no format has.
    delegate.format = static_cast<ExportFileFormat>(5);
    // An unknown format yields no extensions.
    EXPECT_TRUE(TDDocumentExport(document).exportFormat().isEmpty());
    // SVG pictures graphics whose effects it cannot express at the chosen
    // resolution.
    delegate.format = ExportFileFormat::Svg;
    // The extensions are not checked here; only the resolution switch the call leaves on is.
    TDDocumentExport(document).exportFormat();
    EXPECT_TRUE(delegate.resolution);

    delegate.format = ExportFileFormat::Png;
    // With a resolution of 0 the export uses 72 dpi, as the 100 × 50 image below shows.
    delegate.dpi = 0; // read as 72
    const QString path = freshFolder() + "/drawing.png";
    // With its second argument false, the call writes nothing and returns false; with true, it
    // writes the file.
    EXPECT_FALSE(TDDocumentExport(document).exportPanelDidEnd(path, false));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(TDDocumentExport(document).exportPanelDidEnd(path, true));
    EXPECT_EQ(QImage(path).size(), QSize(100, 50));
    delegate.format = ExportFileFormat::Svg;
    const QString svg = freshFolder() + "/drawing.svg";
    // The SVG export must leave a plain file at this path.
    EXPECT_TRUE(TDDocumentExport(document).exportPanelDidEnd(svg, true));
    EXPECT_TRUE(QFileInfo(svg).isFile());
}

// A view made for off-screen drawing reports PDF output, no selection, zoom 1 and a clear
// background, and takes the document's print information and the graphics' drawing bounds as its
// bounds.
TEST(TDRendering, RenderingViewAnswersAsAnOffscreenTarget)
{
    TDDocument document;
    auto shape = TestShape::make(Rect(0, 0, 5, 5), Color::black());
    const auto view = TDRenderingView::renderViewWithGraphics({shape}, &document);
    EXPECT_EQ(view->printBounds(), TDGraphicsRendering::drawingBoundsForGraphics({shape}));
    EXPECT_TRUE(view->renderingToPDF());
    EXPECT_FALSE(view->graphicIsSelected(shape.get()));
    EXPECT_EQ(view->zoom(), 1.0f);
    EXPECT_EQ(view->document(), &document);
    EXPECT_FALSE(view->isOpaque());
    EXPECT_EQ(view->printInfo(), &document.page().printInfo());
}

// A graphic converted to a bitmap becomes a rectangle filled with its
// picture over the whole points round its drawing, where it was drawn.
TEST_F(PageFixture, ConvertingToABitmapKeepsThePictureWhereItWas)
{
    // The shape starts at a fractional position with half opacity, so the test can check both the
    // pixel alignment and the carried-over alpha.
    auto shape = TestShape::make(Rect(40.5f, 10.25f, 10, 6), Color::calibratedRGB(1, 0, 0));
    document.addGraphic(shape);
    shape->compositing().setAlphaValue(0.5f);
    const TDGraphicPtr result = shape->convertToBitmap();
    const auto bitmap = std::dynamic_pointer_cast<TDRectangle>(result);
    ASSERT_TRUE(bitmap);
    // The shape was the last graphic of the first layer, so the bitmap must now sit last in its
    // place.
    EXPECT_EQ(document.layers().front()->graphics().back(), bitmap) << "in the shape's place";
    EXPECT_EQ(bitmap->fillStyle()->style(), int(TDFillImage));
    EXPECT_EQ(bitmap->strokeStyle()->style(), int(TDStrokeNone));
    EXPECT_FLOAT_EQ(bitmap->compositing().alphaValue(), 0.5f);
    const Rect drawn = shape->drawingBounds();
    // The bitmap covers whole points around the drawing bounds. If those were the shape's own 40.5
    // to 50.5 by 10.25 to 16.25, the rectangle would be 40 to 51 by 10 to 17, that is 11 × 7.
    const Rect expected(std::floor(drawn.minX()), std::floor(drawn.minY()),
                        std::ceil(drawn.maxX()) - std::floor(drawn.minX()),
                        std::ceil(drawn.maxY()) - std::floor(drawn.minY()));
    EXPECT_EQ(bitmap->bounds(), expected);
    const auto image = bitmap->fillStyle()->image();
    ASSERT_TRUE(image);
    const QImage pixels = decode(image->data);
    // One pixel a point: the picture has as many pixels as the rectangle has points.
    ASSERT_EQ(pixels.size(), QSize(int(expected.width()), int(expected.height())));
    // The red lies where the shape was drawn: 40.5 is half a pixel into
    // the first column.
    EXPECT_EQ(pixels.pixelColor(5, 3).red(), 255);
    EXPECT_LT(pixels.pixelColor(0, 3).alpha(), 255);
    // Outside a document nothing renders, and nothing changes.
    auto alone = TestShape::make(Rect(0, 0, 5, 5), Color::calibratedRGB(0, 1, 0));
    QString error;
    // A shape that belongs to no document cannot be rendered: the call returns null and fills in
    // the error text.
    EXPECT_EQ(alone->convertToBitmap(&error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}
