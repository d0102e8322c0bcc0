// Printing a document through Qt's printer to a PDF file: the page grid
// becomes pages of the print info's paper, each showing its part of the
// drawing.  Checked with pdfinfo and pdftoppm.

#include "app/TDPrintOperation.h"
#include "document/TDDocument.h"
#include "document/TDPageSetup.h"
#include "document/TDPrintInfo.h"
#include "model/TDFillStyle.h"
#include "model/TDLayer.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "model/TDUndoManager.h"

#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace scrivane;

namespace {

// The rectangle is placed through the transform for the given bounds and has no stroke, so only
// its solid fill colours the page. The path is recalculated after the transform is set. The
// graphic is added to the document's first layer.
void addFilled(TDDocument &document, const Rect &rect, const Color &color)
{
    auto graphic = std::make_shared<TDRectangle>();
    graphic->setTransformation(TDGraphic::transformForBounds(rect));
    graphic->fillStyle()->setStyle(TDFillColor);
    graphic->fillStyle()->setColor(color);
    graphic->strokeStyle()->setStyle(TDStrokeNone);
    graphic->recalculatePath();
    graphic->setDocument(&document);
    document.layers().front()->addGraphic(graphic);
}

// Waits up to twenty seconds and returns whatever the program wrote to standard output.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(PrintOperationTest, ATwoPageDocumentPrintsTwoPagesToPDF)
{
    // Checking the PDF needs the poppler tools, so the test is skipped when either one is not
    // installed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    TDDocument document;
    TDPrintInfo info;
    // setMargins takes left, right, top and bottom, as the next test shows. 300 points of paper
    // minus 20 + 20 leaves the 260-point page width asserted below, and the height minus 10 + 10
    // leaves 180.
    info.setPaperSize(Size(300, 200));
    info.setMargins(20, 20, 10, 10);
    TDPageSetup(document).setPrintInfo(info);
    // Two pages across, so the drawing is twice the page width. The blue square at x = 260 + 10
    // lies 10 points inside the second page.
    TDPageSetup(document).setPagesWide(2);
    const Rect page = document.page().pageBounds();
    ASSERT_FLOAT_EQ(page.width(), 260);
    // One red square on the first page, a blue one on the second.
    addFilled(document, Rect(10, 10, 50, 50), Color::deviceRGB(1, 0, 0));
    addFilled(document, Rect(page.width() + 10, 10, 50, 50), Color::deviceRGB(0, 0, 1));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = folder.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(path);
    // The printer takes its paper and margins from the document's print info before printing, so
    // the PDF pages come out at 300 by 200 points.
    TDPrintOperation::applyPrintInfo(document.page().printInfo(), printer);
    QString error;
    ASSERT_TRUE(TDPrintOperation::print(document, printer, &error)) << error.toStdString();

    const QString information = run(QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(information.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b")))) << information.toStdString();
    EXPECT_TRUE(information.contains(QRegularExpression(QStringLiteral("Page size:\\s+300 x 200 pts"))))
        << information.toStdString();

    const QString prefix = folder.filePath(QStringLiteral("page"));
    // Rendering at 72 dpi makes one pixel one point, so each page image is 300 by 200 pixels.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), path, prefix});
    const QImage first(prefix + QStringLiteral("-1.png"));
    const QImage second(prefix + QStringLiteral("-2.png"));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(first.size(), QSize(300, 200));
    // The squares' centres, inside the left and top margins.
    EXPECT_EQ(first.pixelColor(20 + 35, 10 + 35), QColor(255, 0, 0));
    EXPECT_EQ(second.pixelColor(20 + 35, 10 + 35), QColor(0, 0, 255));
    // The margins stay blank.
    EXPECT_EQ(first.pixelColor(5, 100), QColor(255, 255, 255));
}

TEST(PrintOperationTest, ThePrinterTakesThePrintInfosPaperAndMargins)
{
    // A round trip: the print info goes into the printer and is read back against an empty
    // TDPrintInfo. Each paper side and margin must come back within half a point.
    TDPrintInfo info;
    info.setPaperSize(Size(612, 792));
    info.setMargins(18, 36, 24, 30);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    TDPrintOperation::applyPrintInfo(info, printer);
    const TDPrintInfo back = TDPrintOperation::printInfoFromPrinter(printer, TDPrintInfo());
    EXPECT_NEAR(back.paperSize().width, 612, 0.5);
    EXPECT_NEAR(back.paperSize().height, 792, 0.5);
    EXPECT_NEAR(back.leftMargin(), 18, 0.5);
    EXPECT_NEAR(back.rightMargin(), 36, 0.5);
    EXPECT_NEAR(back.topMargin(), 24, 0.5);
    EXPECT_NEAR(back.bottomMargin(), 30, 0.5);
}

// Paper and margins chosen in Page Setup are an edit of the document, one
// step that undo takes back whole.
TEST(PrintOperationTest, PageSetupIsOneNamedStep)
{
    TDDocument document;
    TDPrintInfo info;
    info.setPaperSize(Size(612, 792));
    info.setMargins(18, 18, 18, 18);
    TDPageSetup(document).setPrintInfo(info);
    TDPrintInfo chosen = info;
    chosen.setPaperSize(Size(842, 595));
    chosen.setMargins(36, 40, 24, 30);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    TDPrintOperation::applyPrintInfo(chosen, printer);

    // Taking the printer's layout changes the document as a single step named "Page Setup".
    // Undoing it restores the exact earlier print info and clears the edited flag.
    TDPrintOperation::takePageLayout(document, printer);
    EXPECT_NEAR(document.page().printInfo().paperSize().width, 842, 0.5);
    EXPECT_NEAR(document.page().printInfo().leftMargin(), 36, 0.5);
    EXPECT_TRUE(document.isDocumentEdited());
    TDUndoManager *undo = document.undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Page Setup"));
    undo->undo();
    EXPECT_EQ(document.page().printInfo(), info);
    EXPECT_FALSE(document.isDocumentEdited());
    EXPECT_FALSE(undo->canUndo());

    // Taken again as it stands: nothing changes, no step.
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The printer is loaded with the document's current print info, so taking it again finds
    // nothing different and must add no step.
    TDPrintOperation::applyPrintInfo(document.page().printInfo(), printer);
    TDPrintOperation::takePageLayout(document, printer);
    EXPECT_FALSE(document.isDocumentEdited());
    EXPECT_FALSE(undo->canUndo());
}

TEST(PrintOperationTest, AnUnwritableFileIsReported)
{
    TDDocument document;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so writing the PDF fails. print must return false and fill in a
    // message.
    printer.setOutputFileName(QStringLiteral("/nonexistent-folder/printed.pdf"));
    QString error;
    EXPECT_FALSE(TDPrintOperation::print(document, printer, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
