// The importer against poppler: pages written by cairo and by Qt's PDF
// writer are imported, the graphics drawn, and the pixels compared with
// the page as pdftoppm renders it.  EPS pictures go through Ghostscript.

#include "PdfTestSupport.h"

#include "document/TDGhostscript.h"
#include "document/TDGlobalImageStore.h"
#include "document/TDPdfImporter.h"
#include "model/TDFillStyle.h"
#include "model/TDGroup.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "document/TDDocument.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>
#include <QLinearGradient>

#include <cairo.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace scrivane;
using namespace scrivane::pdftest;

namespace {

constexpr double Width = 200;
constexpr double Height = 160;

void shapes(cairo_t *cr)
{
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 10, 10, 60, 40);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0.5, 0);
    cairo_set_line_width(cr, 6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 90, 20);
    cairo_line_to(cr, 150, 60);
    cairo_line_to(cr, 180, 20);
    cairo_stroke(cr);
    // An 8-on, 4-off dash pattern with offset 0; it stays in the cairo state until cleared, so the
    // 180-point line below shows 15 periods of 12 points each.
    const double dash[] = {8, 4};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 3);
    // Butt caps keep each dash at exactly 8 points; the round caps set earlier would add half the
    // line width at each end, lengthening every dash by 3.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, 10, 75);
    cairo_line_to(cr, 190, 75);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_source_rgb(cr, 0.1, 0.2, 0.8);
    cairo_move_to(cr, 20, 140);
    // Closing adds a straight edge from (140, 100) back to (20, 140) before the fill.
    cairo_curve_to(cr, 60, 90, 100, 190, 140, 100);
    cairo_close_path(cr);
    cairo_fill(cr);
    // An even-odd star: its middle stays empty.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source_rgb(cr, 0.9, 0.6, 0);
    for (int i = 0; i < 5; ++i) {
        // Stepping by 4π/5 (144°) visits every second corner of a pentagon, so the five edges
        // cross: i = 0 gives (165, 92), the top point, and i = 1 gives about (181.5, 142.7), the
        // lower right point.
        const double angle = -M_PI / 2 + i * 4 * M_PI / 5;
        const double x = 165 + 28 * std::cos(angle);
        const double y = 120 + 28 * std::sin(angle);
        // The first point starts the subpath; the other four extend it, and closing adds the fifth
        // edge.
        i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
}

void gradients(cairo_t *cr)
{
    // The axis runs red to blue along x from 10 to 110, the same span as the 100-point rectangle
    // it fills, so no part of the fill depends on how the ends extend.
    cairo_pattern_t *linear = cairo_pattern_create_linear(10, 0, 110, 0);
    cairo_pattern_add_color_stop_rgb(linear, 0, 1, 0, 0);
    cairo_pattern_add_color_stop_rgb(linear, 1, 0, 0, 1);
    cairo_set_source(cr, linear);
    cairo_rectangle(cr, 10, 10, 100, 60);
    cairo_fill(cr);
    cairo_pattern_destroy(linear);
    // Both circles share the centre (140, 110) with radii 0 and 40, and the arc filled has the
    // outer radius, so yellow at the centre shades to green at the rim.
    cairo_pattern_t *radial = cairo_pattern_create_radial(140, 110, 0, 140, 110, 40);
    cairo_pattern_add_color_stop_rgb(radial, 0, 1, 1, 0);
    cairo_pattern_add_color_stop_rgb(radial, 1, 0, 0.5, 0);
    cairo_set_source(cr, radial);
    cairo_arc(cr, 140, 110, 40, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(radial);
}

void clipped(cairo_t *cr)
{
    // A circle of radius 60 about the page centre (100, 80); every fill after the clip is cut to
    // it.
    cairo_arc(cr, 100, 80, 60, 0, 2 * M_PI);
    cairo_clip(cr);
    for (int i = 0; i < 10; ++i) {
        // i % 2 swaps the red and blue channels: even stripes are (0, 0.3, 1) and odd ones (1,
        // 0.3, 0); ten 20-point stripes cover x from 0 to 200, the full width.
        cairo_set_source_rgb(cr, i % 2, 0.3, 1 - i % 2);
        cairo_rectangle(cr, i * 20, 0, 20, Height);
        cairo_fill(cr);
    }
}

void transparent(cairo_t *cr)
{
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 20, 20, 100, 100);
    cairo_fill(cr);
    // Half-transparent red over the opaque blue square; their overlap, from (70, 50) to (120,
    // 120), shows how alpha is blended.
    cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
    cairo_rectangle(cr, 70, 50, 100, 80);
    cairo_fill(cr);
    // A group painted at half opacity.
    cairo_push_group(cr);
    cairo_set_source_rgb(cr, 0, 0.6, 0);
    cairo_rectangle(cr, 10, 100, 60, 40);
    cairo_fill(cr);
    // Popping makes the group the source, and painting it with alpha 0.5 applies the opacity to
    // the group as a whole rather than to each shape in it.
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, 0.5);
}

void picture(cairo_t *cr)
{
    // A 40 × 30 bitmap of 4 × 3 cells, each ten pixels square.
    cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 30);
    cairo_t *ic = cairo_create(image);
    for (int y = 0; y < 30; y += 10) {
        for (int x = 0; x < 40; x += 10) {
            // Alpha is 1 where x + y is a multiple of 20 and 0.6 elsewhere, a checkerboard: the
            // cells at (0, 0) and (10, 10) are opaque, the one at (10, 0) translucent.
            cairo_set_source_rgba(ic, x / 40.0, y / 30.0, 0.5, (x + y) % 20 == 0 ? 1.0 : 0.6);
            cairo_rectangle(ic, x, y, 10, 10);
            cairo_fill(ic);
        }
    }
    cairo_destroy(ic);
    // The grey ground makes the translucent cells show as a blend rather than as white.
    cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
    cairo_rectangle(cr, 0, 0, Width, Height);
    cairo_fill(cr);
    // The bitmap's origin lands at (30, 40) in page units, one pixel to a point.
    cairo_set_source_surface(cr, image, 30, 40);
    cairo_paint(cr);
    cairo_surface_destroy(image);
}

// A page written by Qt's PDF writer.
QByteArray qtPdf()
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        // Writer and painter live in an inner scope so both are destroyed, and the page is
        // finished in data, before data is returned.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QSizeF(Width, Height), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 72 dots per inch one painter unit is one point, so the coordinates below match the
        // units of the cairo scenes.
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRectF(10, 10, 80, 50), QColor(200, 30, 30));
        painter.setPen(QPen(QColor(20, 20, 160), 4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(110, 20, 70, 50));
        // The gradient spans x from 10 to 190, the width of the rectangle it fills below.
        QLinearGradient gradient(QPointF(10, 0), QPointF(190, 0));
        gradient.setColorAt(0, Qt::yellow);
        gradient.setColorAt(1, Qt::darkGreen);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRect(QRectF(10, 90, 180, 50));
    }
    return data;
}

// One page to import: name labels failures, pdf holds the whole file, and allowed is the share of
// differing pixels it must stay under.
struct Scene {
    const char *name;
    QByteArray pdf;
    double allowed;
};

} // namespace

TEST(TDPdfOracle, ImportedPagesDrawAsPopplerRendersThem)
{
    // A null image for an empty 10 × 10 page is taken to mean pdftoppm cannot be run here, and the
    // test is skipped rather than failed.
    if (pdftoppm(cairoPdf(10, 10, [](cairo_t *) {})).isNull())
        GTEST_SKIP() << "pdftoppm is not installed";
    const Scene scenes[] = {
        {"shapes", cairoPdf(Width, Height, shapes), 0.02},
        {"gradients", cairoPdf(Width, Height, gradients), 0.02},
        {"clip", cairoPdf(Width, Height, clipped), 0.02},
        {"transparency", cairoPdf(Width, Height, transparent), 0.02},
        {"picture", cairoPdf(Width, Height, picture), 0.02},
        {"Qt's writer", qtPdf(), 0.02},
    };
    for (const Scene &scene : scenes) {
        const QImage expected = pdftoppm(scene.pdf);
        ASSERT_FALSE(expected.isNull()) << scene.name;
        const TDGraphicArray graphics = import(scene.pdf);
        ASSERT_FALSE(graphics.empty()) << scene.name;
        // The render rectangle is the page in points; the size assertion then requires both
        // rasters to have the same extent before pixels are compared.
        const QImage actual = render(graphics, Rect(0, 0, float(Width), float(Height)));
        ASSERT_EQ(actual.size(), expected.size()) << scene.name;
        // The third argument is 48 for these scenes; the share is checked against the scene's own
        // limit.
        const double share = differingShare(actual, expected, 48);
        EXPECT_LT(share, scene.allowed) << scene.name;
        // Both rasters are written to /tmp, named after the scene, only when the limit is reached,
        // for inspection.
        if (share >= scene.allowed) {
            expected.save(QStringLiteral("/tmp/oracle-%1-poppler.png").arg(QLatin1String(scene.name)));
            actual.save(QStringLiteral("/tmp/oracle-%1-imported.png").arg(QLatin1String(scene.name)));
        }
    }
}

TEST(TDPdfOracle, EpsPictureIsImportedThroughGhostscript)
{
    // An empty program path means no Ghostscript executable was found, so EPS cannot be converted
    // and the test skips.
    if (TDGhostscript::program().isEmpty())
        GTEST_SKIP() << "Ghostscript is not installed";
    const QByteArray eps = cairoEps(120, 80, [](cairo_t *cr) {
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 10, 10, 50, 30);
        cairo_fill(cr);
    });
    // The size comes from the EPS bounding box of the 120 × 80 page cairo wrote.
    const auto size = TDGhostscript::boundingBoxSize(eps);
    ASSERT_TRUE(size);
    TDGlobalImageStore &store = TDGlobalImageStore::instance();
    const QString key = store.addGlobalImage(eps, QString(), QStringLiteral("eps"), nullptr);
    // The assertion treats "!" as the key the store returns when it refuses the data.
    ASSERT_NE(key, "!");
    // The stored entry must report the same width as the bounding box.
    EXPECT_FLOAT_EQ(store.entry(key)->size.width, size->width);
    QString error;
    // pdfData converts the EPS to PDF bytes, filling error when it cannot.
    const auto pdf = store.pdfData(key, &error);
    ASSERT_TRUE(pdf) << error.toStdString();
    // The first page is imported into a box of the bounding box's size at the origin, so a shape
    // keeps its size in points and the check below can expect 50 × 30.
    const auto graphics = TDPdfImporter::graphicsForFirstPage(
        *pdf, TDGraphic::transformForBounds(Rect(0, 0, size->width, size->height)));
    ASSERT_TRUE(graphics) << graphics.message().toStdString();
    // The red rectangle, where cairo drew it within the bounding box.
    bool found = false;
    // A std::function so the lambda can call itself on groups; leaves are checked for a nearly
    // pure red colour fill whose bounds are within one point of 50 × 30.
    std::function<void(const TDGraphicArray &)> look = [&](const TDGraphicArray &list) {
        for (const TDGraphicPtr &g : list) {
            if (auto group = std::dynamic_pointer_cast<TDGroup>(g))
                look(group->graphics());
            else if (g->fillStyle()->style() == TDFillStyle::ColorFill &&
                     g->fillStyle()->color().redComponent() > 0.9 && g->fillStyle()->color().greenComponent() < 0.1)
                found = std::fabs(g->bounds().width() - 50) < 1 && std::fabs(g->bounds().height() - 30) < 1;
        }
    };
    look(*graphics);
    EXPECT_TRUE(found);

    // PostScript that is no picture fails with Ghostscript's reason.
    const QString bad = store.addGlobalImage("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nthis is not postscript\n",
                                             QString(), QStringLiteral("eps"), nullptr);
    // The header and bounding box are valid but the body is not runnable PostScript, so conversion
    // fails and error must carry a message.
    EXPECT_FALSE(store.pdfData(bad, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TDPdfOracle, PdfAndEpsPicturesDrawTheirFirstPageWhereTheyArePlaced)
{
    // The same drawing serves as both the PDF and the EPS picture.
    const auto squares = [](cairo_t *cr) {
        // The whole page is inked, so that the EPS bounding box is the page.
        cairo_set_source_rgb(cr, 0.9, 0.9, 0.8);
        cairo_paint(cr);
        // Red square at the top left and blue square diagonally below it, both 60 × 40; with
        // cairo's y running down, red near the top after placement shows the picture is not
        // flipped.
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 0, 0, 60, 40);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_rectangle(cr, 60, 40, 60, 40);
        cairo_fill(cr);
        shapes(cr);
    };
    const QByteArray pdf = cairoPdf(Width, Height, squares);
    struct Case {
        const char *name;
        QByteArray data;
        QString extension;
    };
    // The PDF case always runs; the EPS case is added only when Ghostscript can be found.
    std::vector<Case> cases{{"pdf", pdf, QStringLiteral("pdf")}};
    if (!TDGhostscript::program().isEmpty())
        cases.push_back({"eps", cairoEps(Width, Height, squares), QStringLiteral("eps")});
    // When pdftoppm is missing this is null; only the own-size comparison is then skipped, and the
    // placement checks still run.
    const QImage expected = pdftoppm(pdf);
    for (const Case &c : cases) {
        TDDocument document;
        // A rectangle with an image fill holds the picture, its stroke turned off so only the
        // fill's pixels are measured.
        const auto picture = std::make_shared<TDRectangle>();
        document.addGraphic(picture);
        picture->fillStyle()->setStyle(TDFillStyle::ImageFill);
        // The fill refers to the picture by the key the document returns for the stored bytes.
        picture->fillStyle()->setImageKey(document.addImage(c.data, c.extension));
        picture->strokeStyle()->setStyle(TDStrokeStyle::None);
        // Shape and fill get the same transform, so the image scales and moves with the rectangle.
        const auto place = [&picture](const Rect &where) {
            const AffineTransform placed = TDGraphic::transformForBounds(where);
            picture->setTransformation(placed);
            picture->setFillTransformation(placed);
        };

        // At its own size it is the page as poppler renders it.
        if (!expected.isNull()) {
            place(Rect(0, 0, float(Width), float(Height)));
            const QImage actual = render({picture}, Rect(0, 0, float(Width), float(Height)));
            const double share = differingShare(actual, expected, 48);
            // A tighter limit of 0.01, for one picture on its own page.
            EXPECT_LT(share, 0.01) << c.name;
            if (share >= 0.01)
                actual.save(QStringLiteral("/tmp/oracle-picture-%1.png").arg(QLatin1String(c.name)));
        }

        // Twice the size, moved by (10, 20).
        place(Rect(10, 20, float(2 * Width), float(2 * Height)));
        // The picture covers x from 10 to 410 and y from 20 to 340 on a 420 × 350 canvas, leaving
        // a ten-pixel margin all round.
        const QImage image = render({picture}, Rect(0, 0, float(2 * Width + 20), float(2 * Height + 30)));
        // Page point (25, 20) lands at (10 + 2 × 25, 20 + 2 × 20) = (60, 60), inside the red
        // squares at the top left.
        EXPECT_EQ(image.pixel(60, 60), qRgb(255, 0, 0)) << c.name << ": the red square, upright";
        // (200, 150) maps back to page point (95, 65), inside the blue square from (60, 40) to
        // (120, 80).
        EXPECT_EQ(image.pixel(200, 150), qRgb(0, 0, 255)) << c.name << ": the blue square";
        // (5, 5) lies left of and above the placed origin (10, 20), so it must be white.
        EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255)) << c.name << ": outside the picture";
    }
}

// --- Text -------------------------------------------------------------------------------------------------

namespace {

// Each corner coordinate and extent may be half a point off.
void expectRect(const Rect &actual, const Rect &expected, const char *what)
{
    EXPECT_NEAR(actual.minX(), expected.minX(), 0.5) << what;
    EXPECT_NEAR(actual.minY(), expected.minY(), 0.5) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 0.5) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 0.5) << what;
}

// A Type1 dictionary naming a standard font with no font program, so the renderer supplies the
// glyphs; extra is pasted inside the dictionary, such as an /Encoding entry.
void addStandardFont(QPDF &pdf, QPDFObjectHandle resources, const std::string &name,
                     const std::string &baseFont, const std::string &extra = "")
{
    addResource(resources, "/Font", name,
                QPDFObjectHandle::parse(&pdf, "<< /Type /Font /Subtype /Type1 /BaseFont /" + baseFont + " " +
                                                  extra + " >>"));
}

// Each pixel the mean of its 3 × 3 neighbourhood.
QImage softened(const QImage &image)
{
    // The result is opaque: alpha is dropped.
    QImage out(image.size(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            int r = 0, g = 0, b = 0, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    // Pixels beyond the edge are skipped, so n is 9 inside, 6 along an edge and 4
                    // in a corner; the centre pixel always counts, so n is never zero.
                    const int u = x + dx, v = y + dy;
                    if (u < 0 || v < 0 || u >= image.width() || v >= image.height())
                        continue;
                    const QRgb p = image.pixel(u, v);
                    r += qRed(p), g += qGreen(p), b += qBlue(p), ++n;
                }
            // Integer division rounds down: a red sum of 1000 over 9 pixels gives 111.
            out.setPixel(x, y, qRgb(r / n, g / n, b / n));
        }
    return out;
}

// A PDF string of one byte.
std::string literal(int code)
{
    char octal[8];
    // An octal escape keeps any byte, parentheses and backslash included, from breaking the
    // string: 65 gives (\101) and 255 gives (\377), 7 characters plus the terminator in the 8-byte
    // buffer.
    std::snprintf(octal, sizeof octal, "(\\%03o)", code);
    return octal;
}

// The standard fonts' character tables: every code of the standard
// encoding in a cell of its own, one font after another.
QByteArray characterTables()
{
    const char *fonts[] = {"Times-Roman", "Times-Italic", "Helvetica-Bold", "Courier", "Courier-Oblique"};
    // A grey page with a white inset 5 points in, then black for the text.
    std::string content = "0.6 g 0 0 400 400 re f 1 g 5 5 390 390 re f 0 g\n";
    double y = 380;
    int f = 0;
    for (const char *font : fonts) {
        (void)font;
        int column = 0;
        // Codes 33 to 126 and 161 to 255, 94 + 95 = 189 in all, leaving out the space and the
        // codes between.
        for (int code = 33; code < 256; ++code) {
            if (code > 126 && code < 161)
                continue;
            // 32 cells to a row, 12 points apart from x = 10; the 189 codes fill five rows and 29
            // cells of a sixth.
            if (column == 32) {
                column = 0;
                y -= 13;
            }
            // Each character gets its own BT/ET with a fresh text matrix and an absolute Td, so a
            // glyph's place never depends on the width measured for the one before it.
            content += "BT /F" + std::to_string(f) + " 10 Tf " + std::to_string(10 + column * 12) + " " +
                       std::to_string(y) + " Td " + literal(code) + " Tj ET\n";
            ++column;
        }
        // 18 points between fonts on top of the 13 between rows.
        y -= 18;
        ++f;
    }
    return onePage(
        content,
        [&fonts](QPDF &pdf, QPDFObjectHandle r) {
            for (int i = 0; i < 5; ++i)
                addStandardFont(pdf, r, "/F" + std::to_string(i), fonts[i]);
        },
        "[0 0 400 400]");
}

// Words shown one by one and set with word and character spacing, kerned
// arrays, a narrowed line, a rise, and ligatures named by an encoding's
// differences.
QByteArray setText()
{
    // Each Td is relative to the previous word's start, putting the words at x = 20, 42, 75, 106
    // and 139; Tw, Tc and Tz belong to the graphics state and BT does not reset them, so once set
    // they stay in effect for the later lines.
    const std::string content =
        "BT /F0 11 Tf 20 370 Td (The) Tj 22 0 Td (words) Tj 33 0 Td (stand) Tj 31 0 Td (where) Tj 33 0 Td "
        "(placed.) Tj ET\n"
        "BT /F0 11 Tf 20 350 Td 3 Tw (Word spacing widens this line of text.) Tj ET\n"
        "BT /F0 11 Tf 20 330 Td 0.8 Tc (Character spacing opens it.) Tj ET\n"
        "BT /F1 12 Tf 20 305 Td [(A) 120 (V) 90 (AT) -500 (kerned) -1000 (arrays)] TJ ET\n"
        "BT /F1 12 Tf 70 Tz 20 285 Td (A narrowed line of sans serif) Tj ET\n"
        "BT /F0 12 Tf 20 262 Td (E = mc) Tj 5 Ts /F0 8 Tf (2) Tj 0 Ts /F0 12 Tf ( and H) Tj -3 Ts /F0 8 Tf "
        "(2) Tj "
        "0 Ts /F0 12 Tf (O) Tj ET\n"
        "BT /F2 14 Tf 20 235 Td (\\001nd \\002ow o\\003 \\004ice and e\\005ort) Tj ET\n"
        "BT /F3 12 Tf 1 0 0 1 20 205 Tm (Bold italic, then) Tj /F4 12 Tf ( mono) Tj ET\n"
        "q 0.8 0 0 0.8 100 100 cm 0.7071 0.7071 -0.7071 0.7071 0 0 cm BT /F1 16 Tf 0 0 Td 0.1 0.3 0.8 rg "
        "(Turned text) Tj ET Q\n";
    return onePage(
        content,
        [](QPDF &pdf, QPDFObjectHandle r) {
            // WinAnsiEncoding fixes what each byte means for these fonts, unlike the standard
            // encoding the character tables use.
            addStandardFont(pdf, r, "/F0", "Times-Roman", "/Encoding /WinAnsiEncoding");
            addStandardFont(pdf, r, "/F1", "Helvetica", "/Encoding /WinAnsiEncoding");
            // The differences map codes 1 to 5 to ligature glyphs, so (\001nd) reads find, (o\003)
            // off and (e\005ort) effort.
            addStandardFont(pdf, r, "/F2", "Times-Roman",
                            "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences "
                            "[1 /fi /fl /ff /ffi /ffl] >>");
            addStandardFont(pdf, r, "/F3", "Times-BoldItalic", "/Encoding /WinAnsiEncoding");
            addStandardFont(pdf, r, "/F4", "Courier", "/Encoding /WinAnsiEncoding");
        },
        "[0 0 300 400]");
}

// Text cairo writes: embedded font subsets with their maps to characters.
void cairoText(cairo_t *cr)
{
    cairo_set_source_rgb(cr, 0, 0, 0);
    // Families are looked up among installed fonts, so glyphs vary by machine, but cairo embeds
    // what it used and pdftoppm renders those same subsets.
    cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);
    const char *lines[] = {"A first page of a paper: its text", "runs in lines of the embedded font,",
                           "with figures 0123456789 and marks (;:!?)."};
    for (int i = 0; i < 3; ++i) {
        // Baselines at y = 30, 50 and 70 from the top, 12 points in.
        cairo_move_to(cr, 12, 30 + 20 * i);
        cairo_show_text(cr, lines[i]);
    }
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_OBLIQUE, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 15);
    cairo_set_source_rgb(cr, 0.6, 0, 0);
    cairo_move_to(cr, 12, 110);
    cairo_show_text(cr, "Bold and oblique");
}

} // namespace

// Text came out in one font, without its characters' places: every font
// became DejaVu Sans, characters outside Latin-1 vanished, and words ran
// together.  Pages of text now draw as poppler draws them.
TEST(TDPdfOracle, TextDrawsWherePopplerDrawsIt)
{
    if (pdftoppm(cairoPdf(10, 10, [](cairo_t *) {})).isNull())
        GTEST_SKIP() << "pdftoppm is not installed";
    const Scene scenes[] = {
        {"character tables", characterTables(), 0.02},
        {"set text", setText(), 0.02},
        {"cairo's text", cairoPdf(Width, Height, cairoText), 0.02},
    };
    for (const Scene &scene : scenes) {
        const QImage expected = pdftoppm(scene.pdf);
        ASSERT_FALSE(expected.isNull()) << scene.name;
        const TDGraphicArray graphics = import(scene.pdf);
        ASSERT_FALSE(graphics.empty()) << scene.name;
        // The pages differ in size (400 × 400, 300 × 400 and 200 × 160), so the render rectangle
        // is taken from poppler's raster rather than from Width and Height.
        const QImage actual = render(graphics, Rect(0, 0, float(expected.width()), float(expected.height())));
        // Softened: poppler hints glyphs to the pixels, the program does
        // not, which moves their edges by part of a pixel; a glyph out of
        // its place or of another shape still differs.
        const double share = differingShare(softened(actual), softened(expected), 32);
        EXPECT_LT(share, scene.allowed) << scene.name;
        // Setting SCRIVANE_KEEP_PDF_ORACLE keeps the pair even when a scene passes.
        if (share >= scene.allowed || qEnvironmentVariableIsSet("SCRIVANE_KEEP_PDF_ORACLE")) {
            expected.save(QStringLiteral("/tmp/oracle-%1-poppler.png").arg(QLatin1String(scene.name)));
            actual.save(QStringLiteral("/tmp/oracle-%1-imported.png").arg(QLatin1String(scene.name)));
        }
    }
}

// --- Shadings -------------------------------------------------------------------------------------------

// Extend was ignored (every gradient filled its whole rectangle) and radial
// shadings between two circles that do not share a centre became rings
// around one.
TEST(TDPdfOracle, ShadingsEndWhereTheyEndAndRunBetweenTheirCircles)
{
    if (pdftoppm(cairoPdf(10, 10, [](cairo_t *) {})).isNull())
        GTEST_SKIP() << "pdftoppm is not installed";
    struct Case {
        const char *name;
        const char *type;
        const char *coords;
        const char *extend;
        // Drawn into a clip, or over the whole page.
        bool clipped;
    };
    // Axial coords are x0 y0 x1 y1 and radial ones x0 y0 r0 x1 y1 r1; Extend says whether colour
    // continues past the start and the end, so the first case paints only the band 60 ≤ x ≤ 140
    // and leaves grey on either side.
    const Case cases[] = {
        {"axial, no extension", "2", "[60 0 140 0]", "[false false]", false},
        {"axial, extended at its start", "2", "[60 0 140 0]", "[true false]", true},
        {"axial, extended at its end", "2", "[60 20 140 180]", "[false true]", false},
        {"radial, two circles", "3", "[70 80 10 120 110 70]", "[true true]", false},
        {"radial, two circles, not extended", "3", "[70 80 10 120 110 70]", "[false false]", true},
        {"radial, one inside the other, not extended", "3", "[100 100 20 100 100 80]", "[false false]",
         false},
        {"radial, a cone", "3", "[40 40 5 150 150 30]", "[false true]", false},
    };
    for (const Case &c : cases) {
        // For the two-circle cases the centres lie about 58.3 apart, less than 70 − 10, so the
        // small circle sits inside the large one off centre; the cone's centres are about 155.6
        // apart, more than 30 − 5, so neither holds the other; the type 2 function with N 1 runs
        // linearly from C0 to C1.
        const std::string shading =
            std::string("<< /ShadingType ") + c.type + " /ColorSpace /DeviceRGB /Coords " + c.coords +
            " /Extend " + c.extend +
            " /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0.8 0] /C1 [0 0.2 0.8] "
            "/N 1 >> >>";
        // The clipped form limits the shading to 20..180 by 30..170 and Q restores the clip;
        // unextended shadings leave the grey fill showing around them.
        const QByteArray pdf =
            onePage(c.clipped ? "0.9 g 0 0 200 200 re f q 20 30 160 140 re W n /Sh0 sh Q"
                              : "0.9 g 0 0 200 200 re f /Sh0 sh",
                    [&shading](QPDF &pdf, QPDFObjectHandle r) {
                        // The content's /Sh0 sh finds the shading under this name in the page
                        // resources.
                        addResource(r, "/Shading", "/Sh0", QPDFObjectHandle::parse(&pdf, shading));
                    });
        const QImage expected = pdftoppm(pdf);
        ASSERT_FALSE(expected.isNull()) << c.name;
        const QImage actual = render(import(pdf), Rect(0, 0, 200, 200));
        const double share = differingShare(actual, expected, 24);
        // The same 0.01 limit for every shading case.
        EXPECT_LT(share, 0.01) << c.name;
        if (share >= 0.01) {
            expected.save(QStringLiteral("/tmp/oracle-shading-%1-poppler.png").arg(QLatin1String(c.name)));
            actual.save(QStringLiteral("/tmp/oracle-shading-%1-imported.png").arg(QLatin1String(c.name)));
        }
    }
}

// --- Render modes and inline images ---------------------------------------------------------------------

namespace {

// The hexadecimal samples of a 24 × 16 RGB image of colour bands.
std::string samples()
{
    std::string hex;
    char sample[8];
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            // Six hex digits and a space per sample, 7 characters plus the terminator in the
            // 8-byte buffer: (1, 1) gives "25350b " and x = 7 gives red 259 % 256 = 3.
            std::snprintf(sample, sizeof sample, "%02x%02x%02x ", (x * 37) % 256, (y * 53) % 256,
                          (x * y * 11) % 256);
            hex += sample;
        }
    return hex;
}

} // namespace

// Text that clips became a solid rectangle, invisible text was drawn, and
// inline images and CCITT fax images were dropped.
TEST(TDPdfOracle, TextThatClipsOrOutlinesAndInlineImagesDrawAsPopplerDrawsThem)
{
    if (pdftoppm(cairoPdf(10, 10, [](cairo_t *) {})).isNull())
        GTEST_SKIP() << "pdftoppm is not installed";
    const auto fonts = [](QPDF &pdf, QPDFObjectHandle r) {
        // The bold sans font every scene's text uses.
        addStandardFont(pdf, r, "/F1", "Helvetica-Bold", "/Encoding /WinAnsiEncoding");
        // A red-to-blue axial shading across x from 0 to 200, painted inside the clipping text.
        addResource(r, "/Shading", "/Sh0",
                    QPDFObjectHandle::parse(&pdf,
                                            "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] "
                                            "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] "
                                            "/C1 [0 0 1] /N 1 >> >>"));
    };
    // Render mode 3 draws nothing, so any ink over the grey shows and the limit is 0.005; 7 only
    // adds glyphs to the clip, which takes effect at ET, so sh paints inside the letters and Q
    // restores before the blue line; 4 fills and clips, cutting the red band to the letters; 1
    // strokes, 2 fills and strokes; the inline image's cm maps the unit square to 24 × 16 at (40,
    // 60), and its hex data ends at >.
    const Scene scenes[] = {
        {"invisible text",
         onePage("0.8 g 0 0 200 200 re f BT 3 Tr 0 g /F1 30 Tf 10 100 Td (Hidden) Tj ET", fonts), 0.005},
        {"text that clips a shading",
         onePage("q BT 7 Tr /F1 48 Tf 10 120 Td (CLIP) Tj 0 -60 Td (ME) Tj ET /Sh0 sh Q "
                 "0 0 1 RG 10 20 m 190 20 l S",
                 fonts),
         0.02},
        {"filled, clipping text under a fill",
         onePage("q 0 0.5 0 rg BT 4 Tr /F1 40 Tf 10 100 Td (Fill+) Tj ET 1 0 0 rg 0 110 200 20 re f Q",
                 fonts),
         0.02},
        {"outlined text",
         onePage("BT 1 Tr 1.5 w 0 0 1 RG /F1 40 Tf 10 120 Td (Line) Tj 2 Tr 1 1 0 rg 0 -60 Td (Both) Tj ET",
                 fonts),
         0.03},
        // At one sample a point: image fills are smoothed when enlarged,
        // poppler's are not.
        {"inline image",
         onePage("q 24 0 0 16 40 60 cm BI /W 24 /H 16 /BPC 8 /CS /RGB /F /AHx ID " + samples() + "> EI Q",
                 fonts),
         0.01},
    };
    for (const Scene &scene : scenes) {
        const QImage expected = pdftoppm(scene.pdf);
        ASSERT_FALSE(expected.isNull()) << scene.name;
        // Rendered over 0..200 in both directions, the area each page's content uses.
        const QImage actual = render(import(scene.pdf), Rect(0, 0, 200, 200));
        const double share = differingShare(actual, expected, 48);
        EXPECT_LT(share, scene.allowed) << scene.name;
        if (share >= scene.allowed || qEnvironmentVariableIsSet("SCRIVANE_KEEP_PDF_ORACLE")) {
            expected.save(QStringLiteral("/tmp/oracle-%1-poppler.png").arg(QLatin1String(scene.name)));
            actual.save(QStringLiteral("/tmp/oracle-%1-imported.png").arg(QLatin1String(scene.name)));
        }
    }
}

// Ghostscript writes a stencil of one bit a pixel as an inline image in
// CCITT's fax encoding, which qpdf does not decode: poppler does.
TEST(TDPdfOracle, CcittFaxImageIsDecodedByPoppler)
{
    if (TDGhostscript::program().isEmpty())
        GTEST_SKIP() << "Ghostscript is not installed";
    // Each row is 8 hex digits, 32 bits at one bit a pixel; the four patterns repeat over 16 rows,
    // 128 digits in all.
    const char *rows[] = {"F0F0F0F0", "0F0F0F0F", "FFFF0000", "FF00FF00"};
    QByteArray bits;
    for (int i = 0; i < 16; ++i)
        bits += rows[i % 4];
    // imagemask with true paints the 1 bits in the current colour; [32 0 0 -16 0 16] puts the
    // first row at the top of the unit square, which translate and scale stretch over (10, 10) to
    // (110, 70).
    const QByteArray eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 120 80\n"
                           "0.1 0.2 0.7 setrgbcolor gsave 10 10 translate 100 60 scale\n"
                           "32 16 true [32 0 0 -16 0 16]\n{<" +
                           bits + ">} imagemask grestore showpage\n";
    TDGlobalImageStore &store = TDGlobalImageStore::instance();
    const QString key = store.addGlobalImage(eps, QString(), QStringLiteral("eps"), nullptr);
    QString error;
    const auto pdf = store.pdfData(key, &error);
    ASSERT_TRUE(pdf) << error.toStdString();
    // Only a note: with another encoding the checks below still run, though fax decoding is then
    // not exercised.
    if (!QByteArray(*pdf).contains("/CCF") && !QByteArray(*pdf).contains("CCITT"))
        qInfo("Ghostscript did not write the image in CCITT fax encoding here");
    QStringList notes;
    // notes gathers the importer's messages, printed if no image fill is found.
    const TDGraphicArray graphics = import(*pdf, nullptr, &notes);
    // The stencil, sample for sample, in the fill colour.
    TDGraphicPtr image;
    // Recurses into groups; if several image fills exist, the last one visited is kept.
    std::function<void(const TDGraphicArray &)> find = [&](const TDGraphicArray &list) {
        for (const TDGraphicPtr &g : list) {
            if (auto group = std::dynamic_pointer_cast<TDGroup>(g))
                find(group->graphics());
            else if (g->fillStyle()->style() == TDFillStyle::ImageFill)
                image = g;
        }
    };
    find(graphics);
    ASSERT_TRUE(image) << notes.join(QLatin1Char('\n')).toStdString();
    const auto *entry = store.entry(image->fillStyle()->imageKey());
    ASSERT_TRUE(entry);
    // Kept with its rows as the fill shows them, bottom row first.
    const QImage stored = entry->image.convertToFormat(QImage::Format_ARGB32).mirrored(false, true);
    ASSERT_EQ(stored.size(), QSize(32, 16));
    int wrong = 0;
    for (int y = 0; y < 16; ++y) {
        // "F0F0F0F0" parses to 0xF0F0F0F0; the shift reads bits from the most significant down, so
        // x = 0..3 are painted and x = 4..7 are not.
        const uint row = QByteArray(rows[y % 4]).toUInt(nullptr, 16);
        for (int x = 0; x < 32; ++x) {
            const bool painted = row >> (31 - x) & 1;
            const QRgb p = stored.pixel(x, y);
            // A painted sample must be opaque and bluish, 0.7 blue being about 178 and 0.1 red
            // about 25; an unpainted one must be fully transparent.
            wrong += painted ? !(qAlpha(p) == 255 && qBlue(p) > 150 && qRed(p) < 50) : qAlpha(p) != 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    // The EPS translated the stencil to (10, 10) and scaled it to 100 × 60, so its bounds must
    // match within half a point.
    expectRect(image->bounds(), Rect(10, 10, 100, 60), "where the stencil lies");
}
