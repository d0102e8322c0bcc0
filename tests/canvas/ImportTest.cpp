// The Import command on the canvas: pictures and drawings placed one after
// another in one undo step, PDF pictures sized by their page, and the
// Parse PDF command that turns a placed PDF into graphics.

#include "CanvasTestSupport.h"
#include "PdfFixtures.h"

#include "canvas/TDCanvasCommands.h"
#include "document/TDGlobalImageStore.h"
#include "model/TDFillStyle.h"
#include "model/TDGroup.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cairo.h>

#include <functional>

using namespace scrivane;
using namespace scrivane::canvastest;

namespace {

// A 120 × 80 point page with two squares.
QByteArray twoSquares()
{
    // Draws a 120 by 80 point PDF page through cairo with a red 40-point square at (0, 0) and a
    // blue one at (80, 40), which reaches the page's far corner; the parse test expects exactly
    // these two rectangles back, in this order.
    return pdftest::cairoPdf(120, 80, [](cairo_t *cr) {
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 0, 0, 40, 40);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_rectangle(cr, 80, 40, 40, 40);
        cairo_fill(cr);
    });
}

// Each test writes its input files into a temporary folder owned by the fixture, so the files are
// removed together with it.
class ImportTest : public CanvasTest {
protected:
    // A failed open is recorded as a test failure, but the path is still returned, so the import
    // that follows then meets a missing or empty file.
    QString file(const QString &name, const QByteArray &data)
    {
        const QString path = folder.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
        return path;
    }
    // Encodes a solid-colour PNG in memory; its width in pixels is the width the import test
    // expects in points, as 20 gives 20.
    QByteArray png(int width, int height)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(QColor(0, 128, 255));
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return data;
    }
    QString undoName() const { return document->undoManager()->undoActionName(); }
    // Closes the current event's undo group and then clears the history, so the next named step is
    // the only one on the stack.
    void settle()
    {
        document->undoManager()->eventHandled();
        document->undoManager()->removeAllActions();
    }

    QTemporaryDir folder;
};

} // namespace

// Three files give offsets 0, 25 and 50 on both axes; "b.PNG" shows that the extension is matched
// whatever its case. The undo name is read only after eventHandled, and one undo empties the
// layer.
TEST_F(ImportTest, FilesArePlacedEachTwentyFivePointsFurtherInOneStep)
{
    const QStringList paths{file("a.png", png(10, 10)), file("b.PNG", png(20, 10)), file("c.png", png(5, 5))};
    EXPECT_EQ(view->commands().clipboard().importFiles(paths), 3);
    ASSERT_EQ(layerGraphics().size(), 3u);
    const Point expected[] = {Point(0, 0), Point(25, 25), Point(50, 50)};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(layerGraphics()[i]->bounds().minX(), expected[i].x) << i;
        EXPECT_FLOAT_EQ(layerGraphics()[i]->bounds().minY(), expected[i].y) << i;
    }
    EXPECT_FLOAT_EQ(layerGraphics()[1]->bounds().width(), 20);
    document->undoManager()->eventHandled();
    EXPECT_EQ(undoName(), QStringLiteral("Import"));
    document->undoManager()->undo();
    EXPECT_TRUE(layerGraphics().empty()) << "one step";
}

TEST_F(ImportTest, SvgFilesGoToTheSvgReaderWhateverTheirCase)
{
    QByteArray read;
    // The SVG reader is swapped for one that records the bytes and returns a 10-point square; it
    // is reset to nullptr before any check can end the test, so other tests never see it. The
    // square is the second file placed, so it sits at (25, 25).
    TDClipboardCommands::setSVGImporter([&read](const QByteArray &data) {
        read = data;
        return TDGraphicArray{filledRectangle(Rect(0, 0, 10, 10), Color::calibratedRGB(0, 0, 1))};
    });
    const QStringList paths{file("first.png", png(4, 4)), file("drawing.SVG", "<svg/>")};
    EXPECT_EQ(view->commands().clipboard().importFiles(paths), 2);
    TDClipboardCommands::setSVGImporter(nullptr);
    EXPECT_EQ(read, QByteArray("<svg/>"));
    ASSERT_EQ(layerGraphics().size(), 2u);
    EXPECT_EQ(layerGraphics()[1]->bounds(), Rect(25, 25, 10, 10));
}

TEST_F(ImportTest, NothingAddedNamesNoStep)
{
    const auto existing = filledRectangle(Rect(0, 0, 10, 10), Color::calibratedRGB(1, 0, 0));
    document->addGraphic(existing);
    document->undoManager()->setActionName(QStringLiteral("Create Rect"));
    document->undoManager()->eventHandled();
    // No SVG reader, a text file, a file that is gone.
    const QStringList paths{file("drawing.svg", "<svg/>"), file("notes.txt", "hello"),
                            folder.filePath("missing.png")};
    // None of the three paths yields a graphic, so the count is 0 and the earlier "Create Rect"
    // stays the step to undo: no empty "Import" step is recorded.
    EXPECT_EQ(view->commands().clipboard().importFiles(paths), 0);
    document->undoManager()->eventHandled();
    EXPECT_EQ(layerGraphics().size(), 1u);
    EXPECT_EQ(undoName(), QStringLiteral("Create Rect"));
}

TEST_F(ImportTest, PdfPictureIsSizedByItsPageAndParsedIntoGraphics)
{
    EXPECT_TRUE(TDClipboardCommands::importFileTypes().contains("pdf"));
    EXPECT_TRUE(TDClipboardCommands::importFileTypes().contains("eps"));
    EXPECT_TRUE(TDClipboardCommands::importFileTypes().contains("svg"));
    ASSERT_EQ(view->commands().clipboard().importFiles({file("squares.pdf", twoSquares())}), 1);
    ASSERT_EQ(layerGraphics().size(), 1u);
    const TDGraphicPtr picture = layerGraphics()[0];
    // The picture takes the page's size in points, 120 by 80.
    EXPECT_EQ(picture->bounds(), Rect(0, 0, 120, 80));
    EXPECT_EQ(picture->fillStyle()->style(), TDFillStyle::ImageFill);
    // Clears the import's step so that the undo after parsing can only take back the parse.
    settle();

    EXPECT_TRUE(view->commands().paths().canParsePDF());
    QString error;
    ASSERT_TRUE(view->commands().paths().parsePDF(&error)) << error.toStdString();
    document->undoManager()->eventHandled();
    EXPECT_EQ(undoName(), QStringLiteral("Import PDF"));
    EXPECT_TRUE(view->selection().empty());
    // The picture gave way to its two squares, where the picture showed them.
    std::vector<Rect> squares;
    // Recurses through groups, since the parsed graphics may come nested, and keeps only
    // colour-filled graphics, which picks the two squares out from anything else the parse
    // produced.
    std::function<void(const TDGraphicArray &)> collect = [&](const TDGraphicArray &graphics) {
        for (const TDGraphicPtr &g : graphics) {
            if (const auto group = std::dynamic_pointer_cast<TDGroup>(g))
                collect(group->graphics());
            else if (g->fillStyle()->style() == TDFillStyle::ColorFill)
                squares.push_back(g->bounds());
        }
    };
    collect(layerGraphics());
    ASSERT_EQ(squares.size(), 2u);
    const Rect expected[] = {Rect(0, 0, 40, 40), Rect(80, 40, 40, 40)};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(squares[i].minX(), expected[i].minX(), 0.01) << i;
        EXPECT_NEAR(squares[i].minY(), expected[i].minY(), 0.01) << i;
        EXPECT_NEAR(squares[i].width(), expected[i].width(), 0.01) << i;
        EXPECT_NEAR(squares[i].height(), expected[i].height(), 0.01) << i;
    }
    EXPECT_FALSE(view->commands().paths().canParsePDF());
    // Undo brings back the very picture object that was placed, not an equal one.
    document->undoManager()->undo();
    ASSERT_EQ(layerGraphics().size(), 1u);
    EXPECT_EQ(layerGraphics()[0], picture);
}
