// A PDF export shows what the canvas shows: every combination of blend
// mode, opacity, shadow and effects, and text of the same weight.  The
// PDF is rasterised by poppler and compared with the bitmap export, which
// the canvas's own drawing code paints.

#include "DocumentTestSupport.h"
#include "PdfTestSupport.h"

#include "document/TDDocument.h"
#include "document/TDDocumentExport.h"
#include "document/TDPageSetup.h"
#include "model/TDFillStyle.h"
#include "model/TDFilter.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "platform/Color.h"

#include <QBuffer>
#include <QImageReader>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>

using namespace scrivane;
using namespace scrivane::doctest;
using scrivane::pdftest::pdftoppm;

namespace {

QImage decodePng(const QByteArray &data)
{
    QBuffer buffer(const_cast<QByteArray *>(&data));
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).read().convertToFormat(QImage::Format_RGB32);
}

std::shared_ptr<TDRectangle> rectangle(const Rect &rect, const Color &color)
{
    auto shape = std::make_shared<TDRectangle>();
    shape->setInitialTransformation(TDGraphic::transformForBounds(rect));
    shape->fillStyle()->setStyle(TDFillColor);
    shape->fillStyle()->setColor(color);
    shape->strokeStyle()->setStyle(TDStrokeNone);
    return shape;
}

struct Page {
    Page()
    {
        document.undoManager()->setGroupsByEvent(false);
        document.setGraphicView(&canvas);
        TDPageSetup(document).setSizeInPages(false);
        TDPageSetup(document).setWidth(200);
        TDPageSetup(document).setHeight(140);
    }
    ~Page() { document.setGraphicView(nullptr); }

    // The page as the bitmap export shows it, and the PDF export as poppler
    // and as Ghostscript show it (null where they are missing).
    struct Views {
        QImage canvas;
        QImage poppler;
        QImage ghostscript;
    };
    Views allWays()
    {
        const auto png = TDDocumentExport(document).exportData(ExportFileFormat::Png, 72, false, true);
        const auto pdf = TDDocumentExport(document).exportData(ExportFileFormat::Pdf, 72, false, true);
        if (!png || !pdf)
            return {};
        return {decodePng(*png), pdftoppm(*pdf).convertToFormat(QImage::Format_RGB32),
                rasterise(*pdf, false, 72).convertToFormat(QImage::Format_RGB32)};
    }

    TDDocument document;
    TestCanvas canvas{&document};
};

int channelGap(QRgb a, QRgb b)
{
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

// Two overlapping blue rectangles, the upper one with the row's blend mode,
// opacity, shadow and blur; the points sampled are inside both, inside the
// upper only, inside the lower only, and where the shadow falls alone.
TEST(ExportFidelity, EveryBlendOpacityShadowAndEffectExportsAsTheCanvasDrawsIt)
{
    struct Row {
        const char *name;
        int blend;
        float alpha;
        bool shadow;
        bool blur;
    };
    const Row rows[] = {
        {"plain", 0, 1.0f, false, false},
        {"difference", 10, 1.0f, false, false},
        {"difference, half opaque", 10, 0.5f, false, false},
        {"difference, half opaque, blurred", 10, 0.5f, false, true},
        {"difference, half opaque, blurred, shadow", 10, 0.5f, true, true},
        {"difference, shadow", 10, 1.0f, true, false},
        {"difference, half opaque, shadow", 10, 0.5f, true, false},
        {"multiply, shadow", 1, 1.0f, true, false},
        {"screen, half opaque, shadow, blurred", 2, 0.5f, true, true},
        {"normal, half opaque, shadow", 0, 0.5f, true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Page page;
        page.document.addGraphic(rectangle(Rect(20, 20, 100, 60), Color::calibratedRGB(0, 0, 1)));
        auto upper = rectangle(Rect(70, 50, 100, 60), Color::calibratedRGB(0.2f, 0.4f, 1));
        upper->compositing().setBlendMode(row.blend);
        upper->compositing().setAlphaValue(row.alpha);
        if (row.shadow) {
            upper->compositing().setHasShadow(true);
            upper->compositing().setShadowColor(Color::calibratedRGB(1, 0, 0, 1));
            upper->compositing().setShadowRadius(0);
            upper->compositing().setShadowDistance(15);
            upper->compositing().setShadowAngle(float(M_PI / 4));
        }
        if (row.blur) {
            upper->effects().setFilterArray({TDFilter::filterWithName(QStringLiteral("CIGaussianBlur"))});
            upper->effects().setUsesFilters(true);
            upper->effects().calculateFilterExtent();
        }
        page.document.addGraphic(upper);
        const Page::Views views = page.allWays();
        if (views.poppler.isNull())
            GTEST_SKIP() << "pdftoppm is not installed";
        const std::pair<const char *, QImage> oracles[] = {{"poppler", views.poppler},
                                                           {"Ghostscript", views.ghostscript}};
        for (const auto &[oracle, pdf] : oracles) {
            if (pdf.isNull())
                continue;
            SCOPED_TRACE(oracle);
            ASSERT_EQ(views.canvas.size(), pdf.size());
            // Away from the edges, which the blur and the shadow soften.
            const QPoint samples[] = {{95, 65}, {150, 95}, {40, 35}, {180, 125}, {100, 100}, {10, 130}};
            for (const QPoint &at : samples) {
                const QRgb a = views.canvas.pixel(at), b = pdf.pixel(at);
                EXPECT_LE(channelGap(a, b), 12)
                    << "at " << at.x() << ", " << at.y() << ": canvas (" << qRed(a) << ", " << qGreen(a)
                    << ", " << qBlue(a) << "), PDF (" << qRed(b) << ", " << qGreen(b) << ", " << qBlue(b)
                    << ")";
            }
        }
    }
}

// Text has one weight: the ink of a line of text in the bitmap export is
// the ink poppler paints for the PDF export, within a few per cent.
TEST(ExportFidelity, TextHasTheSameWeightInEveryOutput)
{
    Page page;
    auto box = rectangle(Rect(10, 10, 180, 60), Color::calibratedRGB(1, 1, 1, 0));
    box->fillStyle()->setStyle(TDFillText);
    box->fillStyle()->setLineFragmentPadding(0);
    QTextDocument text;
    QTextCursor cursor(&text);
    QTextCharFormat format;
    format.setFontFamilies(QStringList{QStringLiteral("DejaVu Sans")});
    format.setFontPointSize(12);
    format.setForeground(QColor(0, 0, 0));
    cursor.insertText(QStringLiteral("Hamburgefonstiv 0123456789"), format);
    box->fillStyle()->setContents(text);
    page.document.addGraphic(box);
    const Page::Views views = page.allWays();
    const QImage &canvas = views.canvas, &pdf = views.poppler;
    if (pdf.isNull())
        GTEST_SKIP() << "pdftoppm is not installed";
    const auto ink = [](const QImage &image) {
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += 255 - qGray(image.pixel(x, y));
        return sum;
    };
    const double canvasInk = ink(canvas), pdfInk = ink(pdf);
    ASSERT_GT(pdfInk, 0);
    EXPECT_NEAR(canvasInk / pdfInk, 1.0, 0.06) << "canvas " << canvasInk << ", PDF " << pdfInk;
}
