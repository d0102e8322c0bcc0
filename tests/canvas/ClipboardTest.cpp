// Cut, copy, paste, duplicate and drops on the canvas, and the Alt-drag
// copy of the selection, in a window with its scroll view.

#include "CanvasTestSupport.h"

#include "canvas/TDCanvasCommands.h"
#include "canvas/TDZoomController.h"
#include "document/TDGraphicsPasteboard.h"
#include "model/TDFillStyle.h"
#include "platform/DragService.h"
#include "platform/KeyedArchiver.h"
#include "platform/Pasteboard.h"

#include <QApplication>
#include <QBuffer>
#include <functional>
#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>

#include <cmath>

using namespace scrivane;
using namespace scrivane::canvastest;

namespace {

// One-colour image of the size, encoded in the format, used both as pasteboard data and as file
// contents.
QByteArray imageData(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(0, 128, 255));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

void expectOrigin(const TDGraphicPtr &graphic, Point origin, const char *label)
{
    // A failed assertion here returns only from this helper, so the bound checks after it are
    // skipped but the test goes on.
    ASSERT_TRUE(graphic) << label;
    EXPECT_NEAR(graphic->bounds().minX(), origin.x, 1e-3) << label;
    EXPECT_NEAR(graphic->bounds().minY(), origin.y, 1e-3) << label;
}

// Each test starts with one red 60 by 40 rectangle at (100, 100), selected, and an empty undo
// history.
class ClipboardTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        original = filledRectangle(Rect(100, 100, 60, 40), Color::calibratedRGB(1, 0, 0));
        addQuietly(original);
        view->selectionController().selectGraphic(original);
        // Clears the selection step so that the first undo name a test reads is that of its own
        // action.
        settle();
    }
    void TearDown() override
    {
        // The drag starter is static; resetting it keeps a test's capturing lambda from being
        // called after the test.
        DragService::setStarter(nullptr);
        CanvasTest::TearDown();
    }

    // Ends the step under way and forgets every step.
    void settle()
    {
        // The open undo group is closed first, so that removing all actions also drops the step
        // under way.
        document->undoManager()->eventHandled();
        document->undoManager()->removeAllActions();
    }
    QString undoName() const { return document->undoManager()->undoActionName(); }
    // 4000 pixels up and left of the view puts the pointer well off the canvas, so a paste falls
    // back to the visible centre.
    void pointerOutside() { QCursor::setPos(view->mapToGlobal(QPoint(-4000, -4000))); }

    // The drag's enter, a move and the drop, at a document point; whether
    // the move was accepted.
    bool drop(const QMimeData &data, Point point)
    {
        const QPoint where = at(point).toPoint();
        QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        QDragMoveEvent move(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        // Acceptance is read before the drop, and the drop is sent even when refused, so tests
        // also check that a refused drop changes nothing.
        const bool accepted = enter.isAccepted() && move.isAccepted();
        QDropEvent dropped(QPointF(where), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &dropped);
        return accepted;
    }
    QPointF at(Point point) const { return CanvasTest::at(point); }

    std::shared_ptr<TDRectangle> original;
};

} // namespace

TEST_F(ClipboardTest, PastesWithThePointerOutsideAreCentredInTheVisibleArea)
{
    // One copy, three pastes: the cascade count reaches 1, 2 and 3, yet with the pointer outside
    // each paste is still centred.
    view->commands().clipboard().copy();
    pointerOutside();
    for (int i = 1; i <= 3; ++i) {
        view->commands().clipboard().paste();
        const Rect visible = view->visibleRect();
        ASSERT_EQ(layerGraphics().size(), size_t(1 + i));
        const TDGraphicPtr pasted = layerGraphics().back();
        EXPECT_NEAR(pasted->bounds().midX(), visible.midX(), 1.0) << i;
        EXPECT_NEAR(pasted->bounds().midY(), visible.midY(), 1.0) << i;
        // Whole points.
        EXPECT_EQ(pasted->bounds().minX(), std::trunc(pasted->bounds().minX()));
        // The paste count rises with each paste even though the position does not cascade.
        EXPECT_EQ(view->commands().clipboard().pasteCascadeNumber(), i);
        EXPECT_EQ(view->selection(), TDGraphicArray{pasted});
        EXPECT_EQ(undoName(), QStringLiteral("Paste"));
    }
    // The pointer in the visible area takes the pasted graphics.
    QCursor::setPos(view->mapToGlobal(at(Point(300, 250)).toPoint()));
    // Paste reads the cursor's position, so moving it to document point (300, 250) centres the
    // graphic there.
    view->commands().clipboard().paste();
    EXPECT_NEAR(layerGraphics().back()->bounds().midX(), 300, 1.0);
    EXPECT_NEAR(layerGraphics().back()->bounds().midY(), 250, 1.0);
}

TEST_F(ClipboardTest, DuplicatesRepeatTheOffsetOfAMoveAfterTheFirst)
{
    // The first duplicate lies 20 points right of and below its source: (100, 100) becomes (120,
    // 120).
    view->commands().clipboard().duplicate();
    ASSERT_EQ(layerGraphics().size(), 2u);
    const TDGraphicPtr first = layerGraphics().back();
    expectOrigin(first, Point(120, 120), "first duplicate");
    EXPECT_EQ(view->selection(), TDGraphicArray{first});
    EXPECT_EQ(undoName(), QStringLiteral("Duplicate"));
    expectOrigin(original, Point(100, 100), "the original");

    // Moving the duplicate 30 points right puts it at (150, 120), 50 and 20 points from the
    // original.
    drag(at(Point(150, 140)), at(Point(180, 140)));
    expectOrigin(first, Point(150, 120), "moved");
    view->commands().clipboard().duplicate();
    const TDGraphicPtr second = layerGraphics().back();
    // The next duplicate repeats that whole offset of (50, 20) from its source: (150, 120) becomes
    // (200, 140).
    expectOrigin(second, Point(200, 140), "second duplicate");
    view->commands().clipboard().duplicate();
    // The offset holds for later duplicates too: (200, 140) becomes (250, 160).
    expectOrigin(layerGraphics().back(), Point(250, 160), "third duplicate");
    EXPECT_EQ(layerGraphics().size(), 4u);
}

TEST_F(ClipboardTest, DuplicateAfterAPasteStillStandsApart)
{
    view->commands().clipboard().copy();
    pointerOutside();
    view->commands().clipboard().paste();
    const TDGraphicPtr pasted = layerGraphics().back();
    view->commands().clipboard().duplicate();
    const TDGraphicPtr copy = layerGraphics().back();
    ASSERT_NE(copy, pasted);
    // A centred paste is no move, so the duplicate after it falls back to the plain 20-point
    // offset.
    EXPECT_NEAR(copy->bounds().minX() - pasted->bounds().minX(), 20, 1e-3);
    EXPECT_NEAR(copy->bounds().minY() - pasted->bounds().minY(), 20, 1e-3);
}

TEST_F(ClipboardTest, PasteInPlaceKeepsThePlace)
{
    // Fractional bounds show that pasting and duplicating in place do not round to whole points.
    original->setTransformation(TDGraphic::transformForBounds(Rect(33.5f, 47.25f, 60, 40)));
    view->commands().clipboard().copy();
    pointerOutside();
    view->commands().clipboard().paste(true);
    ASSERT_EQ(layerGraphics().size(), 2u);
    EXPECT_EQ(layerGraphics().back()->bounds(), original->bounds());
    view->commands().clipboard().duplicate(true);
    EXPECT_EQ(layerGraphics().back()->bounds(), original->bounds());
}

TEST_F(ClipboardTest, CutIsOneStepAndDeleteAnother)
{
    const auto second = filledRectangle(Rect(300, 100, 20, 20), Color::calibratedRGB(0, 1, 0));
    addQuietly(second);
    // Both graphics are selected and the selection step cleared, so the cut is the only step.
    view->selectGraphics({original, second});
    settle();

    view->commands().clipboard().cut();
    EXPECT_TRUE(layerGraphics().empty());
    EXPECT_TRUE(view->selection().empty());
    EXPECT_EQ(undoName(), QStringLiteral("Cut"));
    document->undoManager()->undo();
    EXPECT_EQ(layerGraphics().size(), 2u);
    // One undo brings both graphics back and leaves nothing to undo: the cut was a single step.
    EXPECT_FALSE(document->undoManager()->canUndo());

    pointerOutside();
    view->commands().clipboard().paste();
    // The clipboard held both graphics, so the paste adds two and the layer holds four.
    EXPECT_EQ(layerGraphics().size(), 4u);
    view->commands().clipboard().deleteSelection();
    // Delete removes only the two pasted graphics, which the paste left selected.
    EXPECT_EQ(layerGraphics().size(), 2u);
    EXPECT_EQ(undoName(), QStringLiteral("Delete"));
}

TEST_F(ClipboardTest, PastedImagesLandCentredOnThePointerNotAtTheCorner)
{
    // Image data from another program, and an image file copied in a file
    // manager: both are placed as pasted graphics are.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("photo.png"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(imageData(40, 30, "PNG"));
    }
    struct Case {
        const char *name;
        std::function<void(Pasteboard &)> fill;
    };
    // Two pasteboard contents, each tried with the pointer on the canvas, with it outside, and in
    // place: six pastes in all.
    const Case cases[] = {
        {"image data",
         [](Pasteboard &pb) {
             pb.declareTypes({Pasteboard::PNGType});
             pb.setData(imageData(40, 30, "PNG"), Pasteboard::PNGType);
         }},
        {"image file",
         [&file](Pasteboard &pb) {
             pb.declareTypes({Pasteboard::URIListType});
             pb.setURLs({QUrl::fromLocalFile(file)});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A pasteboard of its own for each case, so the system clipboard is not touched.
        const auto pasteboard = Pasteboard::withUniqueName();
        c.fill(*pasteboard);
        struct Where {
            const char *name;
            bool pointerInside;
            bool inPlace;
        };
        for (const Where w : {Where{"pointer on the canvas", true, false}, Where{"pointer outside", false, false},
                              Where{"in place", true, true}}) {
            SCOPED_TRACE(w.name);
            const Point pointer(300, 250);
            if (w.pointerInside)
                QCursor::setPos(view->mapToGlobal(at(pointer).toPoint()));
            else
                pointerOutside();
            // The layer grows through the loop, so the count is taken before each paste.
            const size_t before = layerGraphics().size();
            view->commands().clipboard().paste(*pasteboard, nullptr, w.inPlace, false);
            ASSERT_EQ(layerGraphics().size(), before + 1);
            const Rect bounds = layerGraphics().back()->bounds();
            const Rect visible = view->visibleRect();
            // An image has no place of its own, so a paste in place centres it in the visible area
            // just as a paste with the pointer outside does.
            const Point expected = w.pointerInside && !w.inPlace ? pointer : Point(visible.midX(), visible.midY());
            EXPECT_EQ(bounds.size, Size(40, 30));
            EXPECT_NEAR(bounds.midX(), expected.x, 1.0);
            EXPECT_NEAR(bounds.midY(), expected.y, 1.0);
            // The centre may be fractional, but the origin must be a whole point.
            EXPECT_EQ(bounds.minX(), std::trunc(bounds.minX())) << "whole points";
            EXPECT_TRUE(view->visibleRect().contains(bounds));
            EXPECT_EQ(undoName(), QStringLiteral("Paste"));
        }
    }
}

TEST_F(ClipboardTest, DroppedImageFilesLieTwentyPointsApart)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QList<QUrl> urls;
    for (const char *name : {"a.png", "b.png", "c.png"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(imageData(30, 20, "PNG"));
        urls.append(QUrl::fromLocalFile(file.fileName()));
    }
    QMimeData data;
    data.setUrls(urls);
    // Dropped at (200, 150), the three files take origins (200, 150), (220, 170) and (240, 190).
    EXPECT_TRUE(drop(data, Point(200, 150)));

    ASSERT_EQ(layerGraphics().size(), 4u);
    for (int i = 0; i < 3; ++i) {
        // Index 0 holds the original, so the dropped images start at 1.
        const TDGraphicPtr image = layerGraphics()[size_t(1 + i)];
        expectOrigin(image, Point(200.0f + 20 * i, 150.0f + 20 * i), "file");
        EXPECT_EQ(image->bounds().size, Size(30, 20));
        EXPECT_EQ(image->fillStyle()->style(), TDFillImage);
        ASSERT_TRUE(image->fillStyle()->image());
    }
    // Only the last dropped image stays selected.
    EXPECT_EQ(view->selection(), TDGraphicArray{layerGraphics().back()});
    EXPECT_TRUE(view->visibleRect().contains(layerGraphics().back()->bounds()));
    EXPECT_EQ(undoName(), QStringLiteral("Paste"));
    // The three images came in one step, so one undo removes them all.
    document->undoManager()->undo();
    EXPECT_EQ(layerGraphics().size(), 1u);

    // Files without an extension are known by what they hold: each keeps
    // its own picture.
    QList<QUrl> bare;
    for (const int width : {11, 13}) {
        QFile file(folder.filePath(QStringLiteral("picture%1").arg(width)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(imageData(width, 7, "PNG"));
        bare.append(QUrl::fromLocalFile(file.fileName()));
    }
    QMimeData unnamed;
    unnamed.setUrls(bare);
    drop(unnamed, Point(200, 150));
    ASSERT_EQ(layerGraphics().size(), 3u);
    // The sizes 11 by 7 and 13 by 7 show which file each graphic was read from, and that the order
    // of the URLs is kept.
    EXPECT_EQ(layerGraphics()[1]->bounds().size, Size(11, 7));
    EXPECT_EQ(layerGraphics()[2]->bounds().size, Size(13, 7));
}

TEST_F(ClipboardTest, GraphicsWinOverAPictureOfThem)
{
    const auto copied = Pasteboard::withUniqueName();
    ASSERT_TRUE(TDGraphicsPasteboard::copy({original}, *copied));
    QMimeData data;
    // Both the graphics and the picture of them are offered; the check of the fill below shows
    // which was taken.
    data.setData(Pasteboard::GraphicsType, *copied->dataForType(Pasteboard::GraphicsType));
    data.setData(Pasteboard::TIFFType, *copied->dataForType(Pasteboard::TIFFType));
    EXPECT_TRUE(drop(data, Point(400, 300)));
    ASSERT_EQ(layerGraphics().size(), 2u);
    const TDGraphicPtr pasted = layerGraphics().back();
    // A colour fill means the graphic itself was pasted; an image made from the picture would have
    // an image fill.
    EXPECT_EQ(pasted->fillStyle()->style(), TDFillColor);
    EXPECT_NEAR(pasted->bounds().midX(), 400, 1.0);
    EXPECT_NEAR(pasted->bounds().midY(), 300, 1.0);
    // A drop leaves the paste count alone.
    EXPECT_EQ(view->commands().clipboard().pasteCascadeNumber(), 0);
}

TEST_F(ClipboardTest, WhatIsNoImageMakesNoGraphic)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("text.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is no picture");
    file.close();

    QMimeData garbage;
    garbage.setData(Pasteboard::PNGType, "this is no picture either");
    QMimeData textFile;
    textFile.setUrls({QUrl::fromLocalFile(file.fileName())});
    QMimeData missing;
    missing.setUrls({QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone.png")))});
    // Bytes that are no PNG, a text file named as one, and a file that does not exist: none adds a
    // graphic or an undo step.
    for (const QMimeData *data : {&garbage, &textFile, &missing}) {
        drop(*data, Point(200, 150));
        EXPECT_EQ(layerGraphics().size(), 1u);
        EXPECT_FALSE(document->undoManager()->canUndo());
    }
    EXPECT_FALSE(view->commands().clipboard().makeNewImageFromData(QByteArray("junk"), QStringLiteral("png"),
                                                                   nullptr, Point(0, 0)));

    // A paste that made nothing leaves the last step as it was named.
    view->commands().clipboard().deleteSelection();
    ASSERT_EQ(undoName(), QStringLiteral("Delete"));
    drop(garbage, Point(200, 150));
    view->commands().clipboard().paste(*Pasteboard::withUniqueName(), nullptr, false, false);
    EXPECT_EQ(undoName(), QStringLiteral("Delete"));
    document->undoManager()->undo();
    // The undo still reverts the delete, bringing the original back.
    EXPECT_EQ(layerGraphics().size(), 1u);
}

TEST_F(ClipboardTest, HostileGraphicsDataPastesNothing)
{
    const auto notAnArray = KeyedArchiver::archivedData(PropertyList(std::shared_ptr<TDGraphic>(original)));
    ASSERT_TRUE(notAnArray);
    QByteArray truncated;
    {
        const auto copied = Pasteboard::withUniqueName();
        TDGraphicsPasteboard::copy({original}, *copied);
        truncated = copied->dataForType(Pasteboard::GraphicsType)->left(60);
    }
    // Arbitrary bytes, the first 60 bytes of a real archive, no bytes, and an archive of one
    // graphic where an array is read.
    for (const QByteArray &bytes : {QByteArray("garbage"), truncated, QByteArray(), *notAnArray}) {
        QMimeData data;
        data.setData(Pasteboard::GraphicsType, bytes);
        drop(data, Point(200, 150));
        EXPECT_EQ(layerGraphics().size(), 1u);
    }
    EXPECT_FALSE(document->undoManager()->canUndo());
}

TEST_F(ClipboardTest, AColourDroppedOnAGraphicFillsIt)
{
    QMimeData data;
    data.setColorData(QColor(0, 0, 255));
    // A gradient fill becomes a colour fill.
    original->fillStyle()->setStyle(TDFillGradient);
    settle();
    // Over empty canvas there is nothing to take a colour.
    EXPECT_FALSE(drop(data, Point(400, 400)));
    EXPECT_EQ(original->fillStyle()->style(), TDFillGradient);
    EXPECT_EQ(layerGraphics().size(), 1u);
    EXPECT_FALSE(document->undoManager()->canUndo());

    // (130, 120) lies inside the original, so the drop turns its fill into a blue colour fill
    // without adding a graphic.
    EXPECT_TRUE(drop(data, Point(130, 120)));
    EXPECT_EQ(original->fillStyle()->style(), TDFillColor);
    EXPECT_FLOAT_EQ(original->fillStyle()->color().redComponent(), 0);
    EXPECT_FLOAT_EQ(original->fillStyle()->color().blueComponent(), 1);
    EXPECT_EQ(layerGraphics().size(), 1u);
}

TEST_F(ClipboardTest, AltPressOnTheCentreDragsACopyThatDropsAsOneStep)
{
    view->zoomController().zoomIn();
    QApplication::processEvents();
    // At zoom 2 the 60 by 40 rectangle covers 120 by 80 pixels, the size the drag image must have.
    ASSERT_FLOAT_EQ(view->zoom(), 2.0f);
    view->scrollRectToVisible(Rect(80, 80, 400, 300));
    std::optional<DragService::Request> dragged;
    // The starter records the request and answers IgnoreAction, so no real drag runs and nothing
    // is dropped yet.
    DragService::setStarter([&dragged](const DragService::Request &request) {
        dragged = request;
        return Qt::IgnoreAction;
    });
    // (130, 120) is the centre of the original, so the hot spot is the image's centre, (60, 40).
    press(at(Point(130, 120)), Qt::AltModifier);
    release(at(Point(130, 120)), Qt::AltModifier);
    ASSERT_TRUE(dragged);
    ASSERT_TRUE(dragged->pasteboard);
    EXPECT_EQ(dragged->source, view);
    EXPECT_EQ(dragged->image.size(), QSize(120, 80));
    EXPECT_EQ(dragged->hotSpot, QPoint(60, 40));
    EXPECT_TRUE(dragged->pasteboard->hasType(Pasteboard::GraphicsType));
    // Starting the drag copies nothing into the layer.
    EXPECT_EQ(layerGraphics().size(), 1u);
    settle();

    // The drop uses the data the drag carried, as another window receiving it would.
    std::unique_ptr<QMimeData> data(dragged->pasteboard->makeMimeData());
    EXPECT_TRUE(drop(*data, Point(200, 180)));
    ASSERT_EQ(layerGraphics().size(), 2u);
    const TDGraphicPtr copy = layerGraphics().back();
    // The copy centres on the drop point: (200, 180) less half of 60 by 40 gives (170, 160).
    expectOrigin(copy, Point(170, 160), "the copy");
    expectOrigin(original, Point(100, 100), "the original");
    EXPECT_EQ(undoName(), QStringLiteral("Paste"));
    document->undoManager()->undo();
    // One undo removes the copy alone, and there is nothing further to undo.
    EXPECT_EQ(layerGraphics(), TDGraphicArray{original});
    EXPECT_FALSE(document->undoManager()->canUndo());
}

TEST_F(ClipboardTest, SVGNeedsTheImporter)
{
    const auto svg = Pasteboard::withUniqueName();
    svg->declareTypes({Pasteboard::SVGType, Pasteboard::PNGType});
    svg->setData("<svg/>", Pasteboard::SVGType);
    svg->setData(imageData(10, 10, "PNG"), Pasteboard::PNGType);
    // Without the importer the drawing is not read, nor its picture taken.
    view->commands().clipboard().paste(*svg, nullptr, false, false);
    EXPECT_EQ(layerGraphics().size(), 1u);

    QByteArray read;
    // The importer records the bytes it was given and returns one 10 by 10 rectangle.
    TDClipboardCommands::setSVGImporter([&read](const QByteArray &data) {
        read = data;
        return TDGraphicArray{filledRectangle(Rect(0, 0, 10, 10), Color::calibratedRGB(0, 0, 1))};
    });
    view->commands().clipboard().paste(*svg, nullptr, true, false);
    // The importer is static, so it is cleared at once to keep it out of other tests.
    TDClipboardCommands::setSVGImporter(nullptr);
    EXPECT_EQ(read, QByteArray("<svg/>"));
    ASSERT_EQ(layerGraphics().size(), 2u);
    // Pasted in place, the imported rectangle keeps the bounds the importer gave it.
    EXPECT_EQ(layerGraphics().back()->bounds(), Rect(0, 0, 10, 10));
    EXPECT_EQ(undoName(), QStringLiteral("Paste"));
}
