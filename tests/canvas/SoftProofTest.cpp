// The canvas's other ways of drawing: the soft proof through a profile,
// the dimmed backdrop behind an isolated group, and the start-up splash.

#include "CanvasTestSupport.h"

#include "canvas/TDCanvasSplash.h"
#include "canvas/TDProofRenderer.h"

#include "model/TDFillStyle.h"
#include "model/TDGroup.h"
#include "platform/Profile.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTimer>

namespace scrivane::canvastest {
namespace {

const QString cmykProfilePath = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");

class SoftProofTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        // The source captures this and returns whatever profile holds when it is called, so a test
        // may set or clear profile after SetUp, as the second proof test does.
        TDProofRenderer::setProfileSource([this] { return profile; });
    }
    void TearDown() override
    {
        // An empty source is installed in TearDown so the lambda, which holds this, is not left
        // behind once the fixture is gone.
        TDProofRenderer::setProfileSource({});
        CanvasTest::TearDown();
    }
    ProfilePtr profile;
};

TEST_F(SoftProofTest, ACMYKProofChangesSaturatedBlueAndKeepsWhitePaper)
{
    if (!QFile::exists(cmykProfilePath))
        GTEST_SKIP() << "no CMYK profile installed";
    profile = Profile::profileWithPath(cmykProfilePath);
    ASSERT_NE(profile, nullptr);
    addQuietly(filledRectangle(Rect(100, 100, 80, 60), Color::deviceRGB(0, 0, 1)));
    // Before any proof the rectangle shows as the pure blue of deviceRGB(0, 0, 1).
    EXPECT_EQ(pixelAt(Point(140, 130)), QColor(0, 0, 255));

    QAction item;
    // Passing the action toggles the preview and sets the action's check mark to match; the second
    // call below turns it off and unchecks it again.
    view->cmykPreview(&item);
    EXPECT_TRUE(item.isChecked());
    EXPECT_TRUE(view->cmykPreview());
    const QColor proofed = pixelAt(Point(140, 130));
    EXPECT_NE(proofed, QColor(0, 0, 255));
    // The proof may shift the colour, but blue must stay stronger than red.
    EXPECT_GT(proofed.blue(), proofed.red());
    const QColor paper = pixelAt(Point(300, 300));
    // Unpainted paper may drift by at most two levels from 255 in each channel.
    EXPECT_GE(paper.red(), 253);
    EXPECT_GE(paper.green(), 253);
    EXPECT_GE(paper.blue(), 253);

    view->cmykPreview(&item);
    EXPECT_FALSE(item.isChecked());
    EXPECT_EQ(pixelAt(Point(140, 130)), QColor(0, 0, 255));
}

TEST_F(SoftProofTest, AProfileThatCannotProofShowsNoGraphics)
{
    // With a profile made from an empty path, the proofed canvas is expected to show white where
    // the blue rectangle lies.
    profile = Profile::profileWithPath(QString());
    addQuietly(filledRectangle(Rect(100, 100, 80, 60), Color::deviceRGB(0, 0, 1)));
    view->setCmykPreview(true);
    EXPECT_EQ(pixelAt(Point(140, 130)), QColor(255, 255, 255));
    // With no profile at all, the graphics still do not show.
    profile = nullptr;
    EXPECT_EQ(pixelAt(Point(140, 130)), QColor(255, 255, 255));
}

class IsolationTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        outside = filledRectangle(Rect(50, 50, 60, 60), Color::deviceRGB(0, 0, 0));
        inside = filledRectangle(Rect(200, 50, 60, 60), Color::deviceRGB(1, 0, 0));
        addQuietly(outside);
        group = TDGroup::groupWithGraphics({inside});
        addQuietly(group);
        // Making the group the current layer enters isolation, so the black rectangle outside
        // becomes the dimmed backdrop and the red one inside draws normally.
        document->setCurrentLayer(group.get());
        ASSERT_TRUE(view->isolationState());
    }
    std::shared_ptr<TDRectangle> outside;
    std::shared_ptr<TDRectangle> inside;
    std::shared_ptr<TDGroup> group;
};

TEST_F(IsolationTest, TheRestOfTheDrawingShowsAtThirtyPerCent)
{
    // Black at 30 % over white: 255 × 0.7.
    const QColor dimmed = pixelAt(Point(80, 80));
    // 255 × 0.7 = 178.5, so a tolerance of two covers rounding either way.
    EXPECT_NEAR(dimmed.red(), 178, 2);
    EXPECT_EQ(pixelAt(Point(230, 80)), QColor(255, 0, 0));
    // Drawing the backdrop left the document alone.
    EXPECT_TRUE(group->visible());
    EXPECT_TRUE(outside->visible());
    // No undo step means drawing the backdrop registered no change in the document.
    EXPECT_FALSE(document->undoManager()->canUndo());
}

TEST_F(IsolationTest, TheBackdropIsDrawnOnceAndAgainAfterAChangeOutsideTheGroup)
{
    // The first read builds the backdrop; an unchanged count after the second read shows the built
    // backdrop was reused.
    pixelAt(Point(80, 80));
    const int builds = view->proofRenderer().isolationBuilds();
    pixelAt(Point(80, 80));
    EXPECT_EQ(view->proofRenderer().isolationBuilds(), builds);

    // A change inside the group keeps the backdrop.
    inside->fillStyle()->setColor(Color::deviceRGB(0, 1, 0));
    // Dropping the inside change's undo step means the canUndo check below can only refer to the
    // outside change.
    document->undoManager()->removeAllActions();
    pixelAt(Point(80, 80));
    EXPECT_EQ(view->proofRenderer().isolationBuilds(), builds);

    // Outside it, the backdrop is made again; so it is after undoing it.
    outside->fillStyle()->setColor(Color::deviceRGB(0, 0, 1));
    QApplication::processEvents();
    // processEvents lets queued work run, and eventHandled ends the current undo step, so the undo
    // below reverses only this colour change.
    document->undoManager()->eventHandled();
    // Blue dimmed over white keeps blue at 255, while red falls to about 178.
    EXPECT_NEAR(pixelAt(Point(80, 80)).blue(), 255, 2);
    EXPECT_NEAR(pixelAt(Point(80, 80)).red(), 178, 2);
    ASSERT_TRUE(document->undoManager()->canUndo());
    document->undoManager()->undo();
    const QColor back = pixelAt(Point(80, 80));
    // After the undo the square is black again, so red and blue both read about 178.
    EXPECT_NEAR(back.red(), 178, 2);
    EXPECT_NEAR(back.blue(), 178, 2);
}

TEST_F(IsolationTest, AScrollRedrawsOnlyWhatCameIntoView)
{
    scroll->setScaleFactor(4, true);
    QApplication::processEvents();
    view->scrollPoint(Point(40, 40));
    pixelAt(Point(80, 80));
    // The count is taken after the first render at the new position, so the scroll alone must add
    // exactly one build.
    const int builds = view->proofRenderer().isolationBuilds();
    view->scrollPoint(Point(50, 45));
    QApplication::processEvents();
    const QColor dimmed = pixelAt(Point(80, 80));
    EXPECT_EQ(view->proofRenderer().isolationBuilds(), builds + 1);
    // Still aligned with the drawing: the black square's edge at x = 50.
    EXPECT_NEAR(dimmed.red(), 178, 2);
    // At scale 4 half a document unit is two pixels, so 49.5 lies on white paper and 50.5 on the
    // dimmed black square.
    EXPECT_GE(pixelAt(Point(49.5f, 80)).red(), 250);
    EXPECT_NEAR(pixelAt(Point(50.5f, 80)).red(), 178, 2);
}

class SplashTest : public CanvasTest {
protected:
    void SetUp() override
    {
        // The splash is reset before the base SetUp, with the fixture's clock, so it is armed
        // before the canvas is prepared; TearDown disarms it only after the base teardown.
        TDCanvasSplash::reset(true, [this] { return now; });
        CanvasTest::SetUp();
    }
    void TearDown() override
    {
        CanvasTest::TearDown();
        TDCanvasSplash::reset(false);
    }
    // The clock starts at 100 seconds and the tests move it forward by hand.
    double now = 100.0;
};

TEST_F(SplashTest, AnEmptyFirstWindowShowsTheSplashAndAPressLeavesOneSecond)
{
    view->renderImage(QRect());
    EXPECT_TRUE(view->splash().ownsSplash());
    EXPECT_DOUBLE_EQ(TDCanvasSplash::remaining(), 5.0);
    EXPECT_NE(pixelAt(Point(240, 100)), QColor(255, 255, 255));
    // The fade is paced by a timer that belongs to the canvas.
    EXPECT_NE(view->findChild<QTimer *>(), nullptr);

    now += 1.5;
    click(at(Point(600, 600)));
    // A press 1.5 seconds in leaves exactly one second, although 3.5 seconds of the five remained.
    EXPECT_DOUBLE_EQ(TDCanvasSplash::remaining(), 1.0);
    now += 1.0;
    // One second later the splash has gone and the spot is plain white.
    EXPECT_EQ(pixelAt(Point(240, 100)), QColor(255, 255, 255));
}

TEST_F(SplashTest, ThePictureIsTheResourceWithTheVersionLine)
{
    const QImage picture(QStringLiteral(":/canvas/splash_scrivane.png"));
    ASSERT_FALSE(picture.isNull());
    const QImage shown = TDCanvasSplash::image();
    ASSERT_EQ(shown.size(), picture.size());
    EXPECT_EQ(shown.size(), QSize(480, 340));
    const auto same = [&](int x, int y) {
        // The resource is converted to the shown image's format, so each pixel comparison is made
        // between colours of the same kind.
        return shown.pixelColor(x, y) == picture.convertToFormat(shown.format()).pixelColor(x, y);
    };
    EXPECT_TRUE(same(240, 100)) << "the picture itself";
    // The version line is written into the band at the bottom, on the right.
    bool written = false;
    // This searches the band from x 380 to 471 and y 322 to 337, and stops at the first pixel that
    // differs from the picture.
    for (int x = 380; x < 472 && !written; ++x)
        for (int y = 322; y < 338 && !written; ++y)
            written = !same(x, y);
    EXPECT_TRUE(written);
}

TEST_F(SplashTest, ASecondWindowNeverShowsIt)
{
    view->renderImage(QRect());
    ASSERT_TRUE(view->splash().ownsSplash());
    TDDocument second;
    TDGraphicView other;
    other.resize(600, 400);
    other.setDocument(&second);
    const QPointF p = other.widgetPointFromDocument(Point(240, 100));
    // A one-pixel render at the spot where the first window shows the splash.
    const QImage image = other.renderImage(QRect(int(p.x()), int(p.y()), 1, 1));
    EXPECT_FALSE(other.splash().ownsSplash());
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 255, 255));
}

TEST_F(SplashTest, AFirstWindowWithGraphicsNeverShowsIt)
{
    // The splash is armed again inside the test, before the graphic is added.
    TDCanvasSplash::reset(true, [this] { return now; });
    addQuietly(filledRectangle(Rect(500, 500, 10, 10), Color::deviceRGB(0, 0, 0)));
    view->renderImage(QRect());
    EXPECT_TRUE(view->splash().ownsSplash());
    // The view still owns the splash, but a negative remaining time means it never started.
    EXPECT_LT(TDCanvasSplash::remaining(), 0);
    // Emptied later, it still does not start.
    layer().removeGraphic(layerGraphics().front().get());
    view->renderImage(QRect());
    EXPECT_LT(TDCanvasSplash::remaining(), 0);
}

TEST_F(SplashTest, GraphicsInAnyLayerKeepItAway)
{
    // The first layer is empty; the drawing lies in the second one.
    TDCanvasSplash::reset(true, [this] { return now; });
    auto second = std::make_shared<TDLayer>();
    document->setLayers({document->layers().front(), second});
    const auto graphic = filledRectangle(Rect(500, 500, 10, 10), Color::deviceRGB(0, 0, 0));
    // The graphic is tied to the document before it joins the second layer.
    graphic->setDocument(document.get());
    second->addGraphic(graphic);
    // The layer the helpers read is empty; only the second layer holds a graphic.
    ASSERT_TRUE(layerGraphics().empty());
    view->renderImage(QRect());
    EXPECT_TRUE(view->splash().ownsSplash());
    EXPECT_LT(TDCanvasSplash::remaining(), 0);
}

} // namespace
} // namespace scrivane::canvastest
