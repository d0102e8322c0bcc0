// Effects on graphics: the chain's rules, effects drawn on a graphic, in a
// group and into PDF, the image road, the area effects cover, and the effect
// list as a stored and undoable property.

#include "ModelTestDoubles.h"
#include "StyleTestDoubles.h"
#include "TestEnvironment.h"

#include "model/TDApplicationServices.h"
#include "model/TDFillStyle.h"
#include "model/TDFilter.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "model/TDModelArchiving.h"
#include "model/TDStrokeStyle.h"
#include "platform/EncodedDictionary.h"
#include "platform/GraphicsContext.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/effects/EffectFilter.h"
#include "platform/effects/EffectRegistry.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace scrivane;
using namespace scrivane::test;

namespace {

// The plug-in with the two vector-composite filters, loaded by path into
// the program's registry as the program loads it at start.
bool lumenfold()
{
    // The static local is set once per test process. If the registry already holds QVDropShadow,
    // nothing is loaded. Otherwise the plug-in at LUMENFOLD_PLUGIN is loaded. A failed load is
    // cached as false and never retried, so every later test that asserts on it fails at once.
    static const bool loaded = EffectRegistry::shared().contains(QStringLiteral("QVDropShadow")) ||
                               EffectRegistry::shared().loadPlugin(QStringLiteral(LUMENFOLD_PLUGIN)).ok();
    return loaded;
}

// Builds a filter by registry name and sets each named input on it. An unknown name or a rejected
// value is reported as a non-fatal failure tagged with that name or key. An unknown name returns
// nullptr rather than a half-made filter.
std::shared_ptr<TDFilter> effect(const char *name,
                                 std::initializer_list<std::pair<const char *, EffectValue>> inputs = {})
{
    auto filter = TDFilter::filterWithName(QString::fromLatin1(name));
    EXPECT_TRUE(filter) << name;
    if (!filter)
        return nullptr;
    for (const auto &[key, value] : inputs)
        EXPECT_EQ(filter->filter()->setValue(QString::fromLatin1(key), value), ValueCheck::Accepted) << key;
    return filter;
}

// Turns the filter off and returns the same object, so a disabled effect can be written inline
// inside a chain literal.
std::shared_ptr<TDFilter> disabled(std::shared_ptr<TDFilter> filter)
{
    filter->setEnabled(false);
    return filter;
}

// A black drop shadow moved by (dx, dy), not blurred.
std::shared_ptr<TDFilter> dropShadow(double dx, double dy)
{
    // A blur of 0 keeps the shadow's edges hard, so single pixels on either side of an edge can be
    // checked exactly.
    return effect("QVDropShadow",
                  {{"offsetX", dx}, {"offsetY", dy}, {"blur", 0.0}, {"color", EffectColor(0, 0, 0, 1)}});
}

// The stroke is switched off so that only the fill paints and the drawn pixels cover exactly the
// given rectangle.
std::shared_ptr<TestShape> filled(const Rect &rect, const Color &color)
{
    auto shape = TestShape::inRect(rect);
    shape->fillStyle()->setStyle(TDFillColor);
    shape->fillStyle()->setColor(color);
    shape->strokeStyle()->setStyle(TDStrokeNone);
    return shape;
}

// The order matters. The list is set, filters are switched on, and then the extent is worked out
// from them. Only after that do drawingBounds and filterExtent reflect the new chain, which the
// extent tests read before anything is drawn.
void withEffects(TDGraphic &graphic, const TDFilterArray &filters)
{
    graphic.effects().setFilterArray(filters);
    graphic.effects().setUsesFilters(true);
    graphic.effects().calculateFilterExtent();
}

// Every graphic draws into one width × height image with no view, in list order, so later graphics
// lie over earlier ones.
QImage draw(const TDGraphicArray &graphics, int width = 100, int height = 100)
{
    return renderImage(width, height, [&](GraphicsContext &context) {
        for (const auto &graphic : graphics)
            graphic->drawInView(nullptr, context);
    });
}

::testing::AssertionResult near(Pixel p, int r, int g, int b, int a, int tolerance = 4)
{
    // Each 0–255 channel may be off by up to the tolerance (default 4). Returning an
    // AssertionResult lets a failing EXPECT print the pixel actually found.
    if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance &&
        std::abs(p.a - a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b << ", " << p.a
                                         << ") is not (" << r << ", " << g << ", " << b << ", " << a << ")";
}

// An opaque red image of 20 × 10 pixels at (0, 0).
ImageRef redImage()
{
    // All 200 pixels get the same value, so any point inside 0 ≤ x < 20, 0 ≤ y < 10 reads the same
    // colour.
    PixelBuffer pixels(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            pixels.setPixel(x, y, 0xffff0000u);
    return EffectImage::fromPixels(std::move(pixels));
}

// Only the single pixel asked for is rendered, at scale 1, rather than the whole image. That keeps
// reads cheap even when an effect's extent is infinite.
Rgba at(const ImageRef &image, int x, int y)
{
    EXPECT_TRUE(image);
    if (!image)
        return {};
    // A null image or raster records a failure and yields a default Rgba, so the caller's
    // comparison fails too instead of crashing.
    const auto raster = image->renderRaster(PixelRect(x, y, 1, 1), 1);
    EXPECT_TRUE(raster);
    return raster ? raster->at(x, y) : Rgba();
}

// Channels are floats in 0–1. A tolerance of 0.02 is about 5 steps of 255.
bool nearRgba(const Rgba &p, float r, float g, float b, float a)
{
    return std::abs(p.r - r) < 0.02f && std::abs(p.g - g) < 0.02f && std::abs(p.b - b) < 0.02f &&
           std::abs(p.a - a) < 0.02f;
}

// A child that records where it was asked to draw.
class WatchedShape : public TestShape {
public:
    // The clip bounding box is read before drawing. For a child inside a group's effect buffer, it
    // shows how much of the child the buffer asked for.
    void drawInView(TDDrawProtocol *view, GraphicsContext &context) override
    {
        clipBoxes.push_back(context.clipBoundingBox());
        TestShape::drawInView(view, context);
    }
    std::vector<Rect> clipBoxes;
};

std::shared_ptr<WatchedShape> watched(const Rect &rect, const Color &color)
{
    auto shape = std::make_shared<WatchedShape>();
    // The transform that maps the rectangle is set first and the path is rebuilt from it, so the
    // fill covers exactly that rectangle.
    shape->setInitialTransformation(TDGraphic::transformForBounds(rect));
    shape->recalculatePath();
    shape->fillStyle()->setStyle(TDFillColor);
    shape->fillStyle()->setColor(color);
    shape->strokeStyle()->setStyle(TDStrokeNone);
    return shape;
}

// A document with one layer, made current, so that graphics added to it report repaints and undo
// actions to the document.
struct Scene {
    RecordingDocument document;
    std::shared_ptr<TDLayer> layer = TDLayer::layerWithName(QStringLiteral("Layer 1"), &document);

    Scene()
    {
        document.layers.push_back(layer);
        document.setCurrentLayer(layer.get());
    }
    // Adding a graphic itself records an undo action and repaint rectangles. Both are cleared here
    // so a test sees only what its own later changes record.
    template <class G> std::shared_ptr<G> add(std::shared_ptr<G> graphic)
    {
        layer->addGraphic(graphic);
        document.undo().removeAllActions();
        document.invalidatedRects.clear();
        return graphic;
    }
};

// Archives to a binary property list. On failure the archiver's error message goes into the test
// failure and empty bytes are returned.
QByteArray archive(const PropertyList &root)
{
    QString error;
    const auto data = KeyedArchiver::archivedData(root, PropertyList::Format::Binary, &error);
    EXPECT_TRUE(data) << error.toStdString();
    return data.value_or(QByteArray());
}

} // namespace

// --- The chain ---------------------------------------------------------------------------------

TEST(TDGraphicEffects, ALoneVectorCompositeEffectAnswersItsEffectAlone)
{
    // QVDropShadow comes from the plug-in, so without it none of these cases can be built.
    ASSERT_TRUE(lumenfold());
    const ImageRef red = redImage();
    struct Case {
        const char *what;
        TDFilterArray chain;
        bool vectorComposite;
        bool inputKept; // the red image itself is in the output
    } cases[] = {
        {"alone", {dropShadow(30, 0)}, true, false},
        {"alone among disabled effects", {disabled(effect("CIColorInvert")), dropShadow(30, 0)}, true, false},
        {"after another effect", {effect("CIColorControls"), dropShadow(30, 0)}, false, true},
        {"before another effect", {dropShadow(30, 0), effect("CIColorControls")}, false, true},
    };
    // Each case uses a fresh graphic, so one chain's extent or state cannot leak into the next.
    for (const Case &c : cases) {
        auto graphic = filled(Rect(0, 0, 20, 10), Color::red());
        withEffects(*graphic, c.chain);
        const ImageRef result = graphic->effects().filterResult(red);
        // Only a chain whose sole enabled effect is the vector-composite shadow reports true.
        // Disabled effects are ignored when the chain is judged.
        EXPECT_EQ(graphic->effects().needsVectorComposite(), c.vectorComposite) << c.what;
        // The shadow lies 30 to the right; the graphic's own place shows the
        // graphic only when the filter composites it.
        EXPECT_TRUE(nearRgba(at(result, 35, 5), 0, 0, 0, 1)) << c.what;
        // With the input kept, (5, 5) reads opaque red (1, 0, 0, 1). Without it, that spot is
        // transparent (0, 0, 0, 0), because the graphic is then painted over the shadow elsewhere.
        EXPECT_TRUE(nearRgba(at(result, 5, 5), c.inputKept ? 1 : 0, 0, 0, c.inputKept ? 1 : 0)) << c.what;
    }
}

TEST(TDGraphicEffects, ChainRules)
{
    // These cases use only built-in effects, so the plug-in is not needed. Each case gives the
    // colour expected at (5, 5) inside the red image. Inverting red gives cyan (0, 1, 1, 1).
    const ImageRef red = redImage();
    struct Case {
        const char *what;
        TDFilterArray chain;
        bool vectorComposite;
        Rgba inside; // at (5, 5), inside the red image
    } cases[] = {
        // A trailing source-over is left out: the graphic goes on top.
        {"trailing source-over",
         {effect("CIColorInvert"), effect("CISourceOverCompositing")},
         true,
         {0, 1, 1, 1}},
        // Elsewhere a composite effect puts the graphic's own image over the
        // chain so far: red difference cyan is white.
        {"composite", {effect("CIColorInvert"), effect("CIDifferenceBlendMode")}, false, {1, 1, 1, 1}},
        {"source-over not last",
         {effect("CISourceOverCompositing"), effect("CIColorInvert")},
         false,
         {0, 1, 1, 1}},
        // Disabled effects neither run nor count.
        {"disabled", {disabled(effect("CIColorInvert"))}, false, {1, 0, 0, 1}},
        {"disabled last",
         {effect("CIColorInvert"), disabled(effect("CISourceOverCompositing"))},
         false,
         {0, 1, 1, 1}},
        // A transition fades into nothing.
        {"transition", {effect("CIDissolveTransition", {{"inputTime", 1.0}})}, false, {0, 0, 0, 0}},
        // A generator covers the chain so far instead of replacing it: an
        // opaque generator hides it.
        {"generator",
         {effect("CIColorInvert"),
          effect("CIConstantColorGenerator", {{"inputColor", EffectColor(0, 0, 1, 1)}})},
         false,
         {0, 0, 1, 1}},
    };
    // Every case is checked for both its vector-composite flag and its colour inside the image,
    // and the actual channels are printed on failure.
    for (const Case &c : cases) {
        auto graphic = filled(Rect(0, 0, 20, 10), Color::red());
        withEffects(*graphic, c.chain);
        const ImageRef result = graphic->effects().filterResult(red);
        EXPECT_EQ(graphic->effects().needsVectorComposite(), c.vectorComposite) << c.what;
        const Rgba p = at(result, 5, 5);
        EXPECT_TRUE(nearRgba(p, c.inside.r, c.inside.g, c.inside.b, c.inside.a))
            << c.what << ": (" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
    }

    // A translucent generator lets the chain so far show through.
    auto graphic = filled(Rect(0, 0, 20, 10), Color::red());
    // A half-transparent blue generator is the only effect. With nothing before it, it covers the
    // red image itself.
    withEffects(*graphic, {effect("CIConstantColorGenerator", {{"inputColor", EffectColor(0, 0, 1, 0.5)}})});
    const ImageRef result = graphic->effects().filterResult(red);
    // A generator has no edges, so the result's extent is infinite. Reading it only works because
    // at() renders a single pixel.
    EXPECT_TRUE(result->extent().isInfinite());
    // Inside the image: half blue over opaque red gives (0.5, 0, 0.5) at full alpha.
    EXPECT_TRUE(nearRgba(at(result, 5, 5), 0.5f, 0, 0.5f, 1));
    // Outside the image only the generator remains. Blue reads 0.5 at alpha 0.5, which shows these
    // channels are premultiplied.
    EXPECT_TRUE(nearRgba(at(result, 50, 5), 0, 0, 0.5f, 0.5f));
}

// After a draw, no filter may still hold the images it was fed. The chain mixes a blur, a blend
// that takes a background, and the plug-in shadow, so every kind of image input is exercised.
TEST(TDGraphicEffects, FiltersHoldNoImagesAfterDrawing)
{
    ASSERT_TRUE(lumenfold());
    auto graphic = filled(Rect(10, 10, 20, 20), Color::red());
    withEffects(*graphic, {effect("CIGaussianBlur", {{"inputRadius", 2.0}}), effect("CIMultiplyBlendMode"),
                           dropShadow(5, 5)});
    draw({graphic});
    // For each filter, each of the three image input keys must come back empty.
    for (const auto &filter : graphic->effects().filterArray())
        for (const char *key : {"inputImage", "inputBackgroundImage", "inputTargetImage"})
            EXPECT_FALSE(filter->filter()->image(QString::fromLatin1(key)))
                << filter->filterName().toStdString();
}

// --- Drawing ----------------------------------------------------------------------------------

TEST(TDGraphicEffects, BlurDrawnOnAGraphicAndItsDrawingBounds)
{
    // Two identical red squares from x 30 to 70. Only one of them gets the blur, so the other
    // serves as a reference.
    auto plain = filled(Rect(30, 30, 40, 40), Color::red());
    auto blurred = filled(Rect(30, 30, 40, 40), Color::red());
    withEffects(*blurred, {effect("CIGaussianBlur", {{"inputRadius", 3.0}})});
    EXPECT_TRUE(blurred->effects().useFiltersDrawing());
    // The blur reaches beyond the shape, and the drawing bounds say so.
    const Rect bounds = blurred->drawingBounds();
    // A radius-3 blur spreads more than 5 points past each edge of the 30–70 square, and the plain
    // square's bounds are narrower.
    EXPECT_LT(bounds.minX(), 25);
    EXPECT_GT(bounds.maxX(), 75);
    EXPECT_LT(bounds.minX(), plain->drawingBounds().minX());

    const QImage withBlur = draw({blurred});
    const QImage without = draw({plain});
    // x 28 lies 2 points left of the square. It is empty without the blur, and only partly covered
    // (alpha 20–160) with it.
    EXPECT_TRUE(near(pixelAt(without, 28, 50), 0, 0, 0, 0));
    const Pixel halo = pixelAt(withBlur, 28, 50);
    EXPECT_GT(halo.a, 20);
    EXPECT_LT(halo.a, 160);
    // The middle stays fully red, and x 10, 20 points out, is beyond the blur's reach.
    EXPECT_TRUE(near(pixelAt(withBlur, 50, 50), 255, 0, 0, 255));
    EXPECT_TRUE(near(pixelAt(withBlur, 10, 50), 0, 0, 0, 0));

    // Switched off, the graphic draws as without effects.
    blurred->effects().setUsesFilters(false);
    // With filters switched off the image must match the plain square's pixel for pixel, so the
    // effect list leaves no trace.
    EXPECT_EQ(draw({blurred}), without);
}

// Raising the filter resolution must not change the look measured in points.
TEST(TDGraphicEffects, EffectsLookTheSameAtAHigherResolution)
{
    auto shape = filled(Rect(30, 30, 40, 40), Color::red());
    withEffects(*shape, {effect("CIGaussianBlur", {{"inputRadius", 3.0}})});
    const QImage atOne = draw({shape});
    // Resolution 2 doubles the stored radius from 3 to 6 and records scale 2. In buffer pixels the
    // blur is twice as wide, so in points it is the same.
    shape->effects().setFilterResolution(2);
    EXPECT_EQ(shape->effects().filterArray().front()->filter()->number(QStringLiteral("inputRadius")), 6.0);
    EXPECT_EQ(shape->effects().filterArray().front()->scale(), 2.0f);
    const QImage atTwo = draw({shape});
    // Alpha is compared along the blur's edge and inside the square, within 16 of 255.
    for (int x : {24, 27, 30, 33, 50}) {
        const Pixel a = pixelAt(atOne, x, 50), b = pixelAt(atTwo, x, 50);
        EXPECT_NEAR(a.a, b.a, 16) << x;
    }
}

TEST(TDGraphicEffects, LoneVectorCompositeEffectPaintsTheGraphicSharplyOverIt)
{
    ASSERT_TRUE(lumenfold());
    // A red square from 20 to 50 with a blurred blue shadow moved 20 right and 20 down.
    auto shape = filled(Rect(20, 20, 30, 30), Color::red());
    withEffects(
        *shape,
        {effect("QVDropShadow",
                {{"offsetX", 20.0}, {"offsetY", 20.0}, {"blur", 4.0}, {"color", EffectColor(0, 0, 1, 1)}})});
    const QImage image = draw({shape});
    EXPECT_TRUE(shape->effects().needsVectorComposite());
    // The graphic's edge is sharp: the vector fill is painted over the
    // effect, not the buffer's copy of it.
    EXPECT_TRUE(near(pixelAt(image, 20, 30), 255, 0, 0, 255, 1));
    EXPECT_TRUE(near(pixelAt(image, 49, 30), 255, 0, 0, 255, 1));
    // The shadow, blurred, below and right of it.
    EXPECT_TRUE(near(pixelAt(image, 60, 60), 0, 0, 255, 255, 8));
    EXPECT_TRUE(near(pixelAt(image, 10, 10), 0, 0, 0, 0));
}

TEST(TDGraphicEffects, EffectsOnAGroupApplyToItsChildrenAsAWhole)
{
    ASSERT_TRUE(lumenfold());
    // Red covers 10–30 and green 25–45, so the children overlap and the shadow is cast from their
    // union.
    auto a = filled(Rect(10, 10, 20, 20), Color::red());
    auto b = filled(Rect(25, 25, 20, 20), Color::green());
    auto group = TDGroup::groupWithGraphics({a, b});
    withEffects(*group, {dropShadow(30, 30)});
    // The shadow reaches 45 + 30 = 75, so the group's drawing bounds end between 74 and 80.
    EXPECT_LT(group->drawingBounds().maxX(), 80);
    EXPECT_GT(group->drawingBounds().maxX(), 74);
    const QImage image = draw({group});
    EXPECT_TRUE(group->effects().needsVectorComposite());
    EXPECT_TRUE(near(pixelAt(image, 15, 15), 255, 0, 0, 255));
    EXPECT_TRUE(near(pixelAt(image, 40, 40), 0, 255, 0, 255));
    // Both children's shadow, as one.
    EXPECT_TRUE(near(pixelAt(image, 45, 45), 0, 0, 0, 255));
    EXPECT_TRUE(near(pixelAt(image, 70, 70), 0, 0, 0, 255));
    EXPECT_TRUE(near(pixelAt(image, 5, 5), 0, 0, 0, 0));

    // With a second effect the children are painted once, through it.
    group->effects().setFilterArray({dropShadow(30, 30), effect("CIColorInvert")});
    const QImage inverted = draw({group});
    EXPECT_FALSE(group->effects().needsVectorComposite());
    EXPECT_TRUE(near(pixelAt(inverted, 15, 15), 0, 255, 255, 255));
    EXPECT_TRUE(near(pixelAt(inverted, 70, 70), 255, 255, 255, 255));

    // A clipping group's effect works on the clipped children.
    auto clipper = filled(Rect(0, 0, 20, 100), Color::blue());
    auto clipping = TDGroup::groupWithGraphics({filled(Rect(0, 0, 100, 100), Color::red()), clipper});
    clipping->setClip(true);
    withEffects(*clipping, {effect("CIColorInvert")});
    const QImage clipped = draw({clipping});
    EXPECT_TRUE(near(pixelAt(clipped, 10, 50), 0, 255, 255, 255));
    EXPECT_TRUE(near(pixelAt(clipped, 30, 50), 0, 0, 0, 0));
}

// The child covers 20–40, so a 10-point shadow to the right covers 30–50. The group's effect
// leaves colours alone but still sends the child through the buffer.
TEST(TDGraphicEffects, ChildrensShadowsKeepTheirPlaceInsideAGroupsEffects)
{
    // A child's shadow falls 10 points to the right, unblurred, at any
    // filter resolution and zoom of its group.
    auto child = filled(Rect(20, 20, 20, 20), Color::red());
    child->compositing().setHasShadow(true);
    // An angle of π/2 with distance 10 and radius 0 gives an unblurred shadow 10 points to the
    // right, as the pixel checks below confirm.
    child->compositing().setShadowAngle(float(std::numbers::pi / 2));
    child->compositing().setShadowDistance(10);
    child->compositing().setShadowRadius(0);
    child->compositing().setShadowColor(Color::black());
    auto group = TDGroup::groupWithGraphics({child});
    // Colour controls at their defaults change nothing.
    withEffects(*group, {effect("CIColorControls")});
    // A draw target that reports zoom 2. Each drawing is also scaled by 2 in the context, so that
    // zoom is real.
    struct Target : styletest::DrawTarget {
        float zoom() const override { return 2; }
    } zoomed;
    // Every filter resolution is tried, both with no view and with the zoomed view. The canvas and
    // sample points scale with z so they stay at the same points.
    for (int resolution : {1, 2, 4}) {
        group->effects().setFilterResolution(resolution);
        for (TDDrawProtocol *view : std::initializer_list<TDDrawProtocol *>{nullptr, &zoomed}) {
            const float z = view ? 2 : 1;
            const QImage image = renderImage(int(60 * z), int(60 * z), [&](GraphicsContext &context) {
                context.concatCTM(AffineTransform::makeScale(z, z));
                group->drawInView(view, context);
            });
            // x 45 is shadow only, x 53 is past it, and x 30 is the red child over its own shadow.
            // Each is sampled at z times its point position.
            EXPECT_TRUE(near(pixelAt(image, int(45 * z), int(30 * z)), 0, 0, 0, 255, 12)) << resolution;
            EXPECT_TRUE(near(pixelAt(image, int(53 * z), int(30 * z)), 0, 0, 0, 0, 12)) << resolution;
            EXPECT_TRUE(near(pixelAt(image, int(30 * z), int(30 * z)), 255, 0, 0, 255, 12)) << resolution;
        }
    }
}

// A blurred red bar from 20–60 across and 20–40 down, written to a PDF page of 100 × 60 points.
TEST(TDGraphicEffects, EffectsExportToPdfAsAnImage)
{
    auto shape = filled(Rect(20, 20, 40, 20), Color::red());
    withEffects(*shape, {effect("CIGaussianBlur", {{"inputRadius", 3.0}})});
    const QString path = QString::fromStdString(temporaryFolder()) + QStringLiteral("/effects.pdf");
    {
        QString error;
        auto context = GraphicsContext::forPdfFile(path, Size(100, 60), true, &error);
        ASSERT_TRUE(context) << error.toStdString();
        shape->drawInView(nullptr, *context);
        ASSERT_TRUE(context->finish());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A PDF image XObject carries "/Subtype /Image", so the blur went in as pixels, not vectors.
    EXPECT_TRUE(file.readAll().contains("/Subtype /Image"));

    // Ghostscript is needed to rasterise the page. Without it the test stops as skipped, after the
    // byte check above.
    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (gs.isEmpty())
        GTEST_SKIP() << "Ghostscript (gs) is not installed; the page was written but not looked at";
    const QString png = path + QStringLiteral(".png");
    QProcess process;
    // Rendering at 72 dpi makes one PNG pixel one PDF point, so the same coordinates can be used.
    process.start(gs, {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                       QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-r72"),
                       QStringLiteral("-sOutputFile=") + png, path});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QImage page(png);
    ASSERT_FALSE(page.isNull());
    // On white: red inside, a pink halo just outside, white further out.
    const QColor inside = page.pixelColor(40, 30);
    EXPECT_GT(inside.red(), 230);
    EXPECT_LT(inside.green(), 30);
    // x 18 is 2 points left of the bar. The halo there mixes red with the white page, so red stays
    // high while green lies between the two extremes.
    const QColor halo = page.pixelColor(18, 30);
    EXPECT_GT(halo.red(), 230);
    EXPECT_GT(halo.green(), 60);
    EXPECT_LT(halo.green(), 235);
    EXPECT_GT(page.pixelColor(5, 30).green(), 245);
}

TEST(TDGraphicEffects, EffectsStayOnThePaper)
{
    // The square runs from 590 to 610, near the paper's right edge.
    Scene scene;
    auto shape = scene.add(filled(Rect(590, 20, 20, 20), Color::red()));
    withEffects(*shape, {effect("CIGaussianBlur", {{"inputRadius", 4.0}})});
    // The blur's reach would pass 612, but the expected bounds show both the extent and the
    // drawing bounds are cut at x 612.
    EXPECT_LE(shape->drawingBounds().maxX(), 612.5f);
    EXPECT_LE(shape->effects().filterExtent().maxX(), 612.0f);
    const QImage image = renderImage(40, 60, [&](GraphicsContext &context) {
        // Shifting by −580 maps page x 580–620 onto image x 0–40, so image x 20, 31 and 33 are
        // page x 600, 611 and 613.
        context.concatCTM(AffineTransform::makeTranslation(-580, 0));
        shape->drawInView(nullptr, context);
    });
    EXPECT_TRUE(near(pixelAt(image, 20, 30), 255, 0, 0, 255)); // x 600: inside
    EXPECT_GT(pixelAt(image, 31, 30).a, 40);                   // x 611: the halo, on the paper
    EXPECT_TRUE(near(pixelAt(image, 33, 30), 0, 0, 0, 0));     // x 613: beyond it
}

// --- The image road ---------------------------------------------------------------------------------

TEST(TDGraphicEffects, ImageFillsRunEffectsOnTheirOwnPixelsAndNeverShowAStaleImage)
{
    styletest::MemoryImageStore store;
    // A square whose fill is an image and which has no stroke.
    auto shape = TestShape::inRect(Rect(10, 10, 40, 40));
    // The fill transform maps the image onto the square's 40-point bounds, so the image's top half
    // falls on y 10–30 and its bottom half on y 30–50.
    shape->setFillTransformation(TDGraphic::transformForBounds(Rect(10, 10, 40, 40)));
    shape->strokeStyle()->setStyle(TDStrokeNone);
    shape->fillStyle()->setImageData(styletest::twoToneImage(8, 8, Qt::red, Qt::blue), QStringLiteral("png"));
    shape->fillStyle()->setStyle(TDFillImage);
    withEffects(*shape, {effect("CIColorInvert")});
    // A lone colour inversion on a stroke-less image fill can run on the image's own pixels.
    EXPECT_TRUE(shape->effects().canOptimiseImageFilters());

    QImage image = draw({shape});
    EXPECT_TRUE(near(pixelAt(image, 30, 15), 0, 255, 255, 255)); // red top, inverted
    EXPECT_TRUE(near(pixelAt(image, 30, 45), 255, 255, 0, 255)); // blue bottom, inverted
    // The effect runs on the image's pixels, not on a buffer around the graphic, so no extra
    // effect area is reserved.
    EXPECT_TRUE(shape->effects().filterExtent().isEmpty());

    // Another image: its own pixels, not the cached ones.
    shape->fillStyle()->setImageData(styletest::twoToneImage(8, 8, Qt::green, Qt::green),
                                     QStringLiteral("png"));
    // A new image must be used at once. Green inverts to magenta, so the old red-and-blue result
    // would fail here.
    image = draw({shape});
    EXPECT_TRUE(near(pixelAt(image, 30, 15), 255, 0, 255, 255));
    // And another size of image.
    shape->fillStyle()->setImageData(styletest::twoToneImage(4, 16, Qt::white, Qt::black),
                                     QStringLiteral("png"));
    // A different size, 4 × 16, must also be reread. White and black invert to black on top and
    // white below.
    image = draw({shape});
    EXPECT_TRUE(near(pixelAt(image, 30, 15), 0, 0, 0, 255));
    EXPECT_TRUE(near(pixelAt(image, 30, 45), 255, 255, 255, 255));

    // The fill's own opacity applies.
    shape->fillStyle()->setImageAlpha(0.5f);
    // With image alpha 0.5, the inverted result comes out near 128 alpha.
    image = draw({shape});
    EXPECT_NEAR(pixelAt(image, 30, 15).a, 128, 4);

    // Effects that depend on pixel geometry, or a stroke, take the vector
    // road.
    shape->effects().setFilterArray({effect("CIGaussianBlur")});
    EXPECT_FALSE(shape->effects().canOptimiseImageFilters());
    shape->effects().setFilterArray({effect("CIColorInvert")});
    shape->strokeStyle()->setStyle(TDStrokeLine);
    EXPECT_FALSE(shape->effects().canOptimiseImageFilters());
}

// --- Extents and repainting (mended faults) ----------------------------------------------------

TEST(TDGraphicEffects, ExtentFollowsBoundsAndResolutionNotThePreviousDraw)
{
    ASSERT_TRUE(lumenfold());
    Scene scene;
    // A square at 10–30 whose unblurred shadow lies 40 to the right.
    auto shape = scene.add(filled(Rect(10, 10, 20, 20), Color::red()));
    withEffects(*shape, {dropShadow(40, 0)});
    // The shadow alone lies 40 to the right; the graphic is drawn over it.
    EXPECT_EQ(shape->effects().filterExtent(), Rect(50, 10, 20, 20));
    EXPECT_EQ(shape->drawingBounds(), Rect(10, 10, 60, 20));
    // This draw leaves a buffer behind, so that the following checks can show the extent does not
    // come from it.
    draw({shape});

    // A higher resolution: the same area, although the last draw's buffer
    // was smaller in pixels.
    shape->effects().setFilterResolution(4);
    EXPECT_EQ(shape->effects().filterExtent(), Rect(50, 10, 20, 20));

    // Moved without drawing: the extent goes with it, and the area the
    // shadow now covers is repainted.
    scene.document.invalidatedRects.clear();
    // After the move the extent follows without any drawing: 100 + 40 = 140 across, 200 down.
    shape->setTransformation(TDGraphic::transformForBounds(Rect(100, 200, 20, 20)));
    EXPECT_EQ(shape->effects().filterExtent(), Rect(140, 200, 20, 20));
    // The repaint rectangles are joined and must cover the shadow's new place.
    Rect repainted;
    for (const Rect &r : scene.document.invalidatedRects)
        repainted = repainted.united(r);
    EXPECT_TRUE(repainted.contains(Rect(140, 200, 20, 20)));
}

TEST(TDGraphicEffects, AGroupsEffectsSeeAChildsChangeInTheGroupsBuffer)
{
    ASSERT_TRUE(lumenfold());
    Scene scene;
    // The corner square at 100 and the child at 150 both sit in the group, so the group's buffer
    // spans both.
    auto corner = filled(Rect(100, 100, 10, 10), Color::red());
    auto child = filled(Rect(150, 150, 10, 10), Color::blue());
    auto group = scene.add(TDGroup::groupWithGraphics({corner, child}));
    // The shadow moves 40 up and left, so the child's shadow covers 110–120.
    withEffects(*group, {dropShadow(-40, -40)});
    // The child's shadow falls 40 up and left of it: that area is repainted
    // when the child changes.
    const Rect area = child->updateBounds();
    EXPECT_TRUE(area.contains(Rect(110, 110, 10, 10)));
    EXPECT_TRUE(area.contains(child->drawingBounds()));
}

TEST(TDGraphicEffects, TheBufferCoversWhatCanBeSeenAndTheChainsReach)
{
    // A graphic far larger than what is drawn: its paint is asked for only
    // around the visible area, by the blur's reach.
    auto huge = watched(Rect(-100000, -100000, 200000, 200000), Color::red());
    auto group = TDGroup::groupWithGraphics({huge});
    // Resolution 8 would make a buffer of the whole child enormous, so only the visible part plus
    // the blur's reach may be asked for.
    group->effects().setFilterResolution(8);
    withEffects(*group, {effect("CIGaussianBlur", {{"inputRadius", 8.0}})});
    const QImage image = draw({group});
    EXPECT_TRUE(near(pixelAt(image, 50, 50), 255, 0, 0, 255));
    ASSERT_FALSE(huge->clipBoxes.empty());
    // Every clip box the child saw stays within 12 points of the 0–100 view on each side.
    for (const Rect &box : huge->clipBoxes) {
        EXPECT_GE(box.minX(), -12);
        EXPECT_LE(box.maxX(), 112);
        EXPECT_GE(box.minY(), -12);
        EXPECT_LE(box.maxY(), 112);
    }

    // A drop shadow reaches as far as it is moved.
    ASSERT_TRUE(lumenfold());
    huge->clipBoxes.clear();
    // The shadow moves paint left, so the buffer must also take in paint from the right of the
    // view that lands inside it.
    group->effects().setFilterArray({dropShadow(-400, 0)});
    draw({group});
    ASSERT_FALSE(huge->clipBoxes.empty());
    Rect asked;
    for (const Rect &box : huge->clipBoxes)
        asked = asked.united(box);
    // The area asked for grows right by the shadow's reach, and no further than 160.
    EXPECT_GE(asked.maxX(), 145); // 100 + 400 / 8: in buffer pixels at resolution 8, 50 points
    EXPECT_LE(asked.maxX(), 160);
}

TEST(TDGraphicEffects, AnAreaLargerThanTheBufferLimitIsDrawnAtALowerResolution)
{
    // 640 × 640 points at resolution 4 would be 6.5 million buffer pixels.
    auto shape = filled(Rect(0, 0, 640, 640), Color::red());
    shape->effects().setFilterResolution(4);
    withEffects(*shape, {effect("CIColorInvert")});
    // The result is still drawn correctly: corner, middle and far corner all read inverted red
    // (cyan).
    const QImage image = draw({shape}, 640, 640);
    for (int x : {1, 320, 638})
        EXPECT_TRUE(near(pixelAt(image, x, x), 0, 255, 255, 255)) << x;
}

// --- The effect list as a property ---------------------------------------------------------------

TEST(TDGraphicEffects, SettingTheListCopiesRescalesAndUndoes)
{
    Scene scene;
    auto shape = scene.add(filled(Rect(0, 0, 10, 10), Color::red()));
    // Resolution 2 is set before the list, so the stored copy is expected to be rescaled.
    shape->effects().setFilterResolution(2);
    TDUndoManager &undo = scene.document.undo();
    // The add() in Scene already cleared the undo stack. Clearing again keeps this check
    // independent of setFilterResolution.
    undo.removeAllActions();
    const auto blur = effect("CIGaussianBlur", {{"inputRadius", 5.0}});
    shape->effects().setFilterArrayUndoable({blur});
    ASSERT_EQ(shape->effects().filterArray().size(), 1u);
    const auto stored = shape->effects().filterArray().front();
    // The list is stored as a copy, not the caller's filter. Radius 5 at scale 2 becomes 10 in the
    // copy, and the caller's filter keeps 5.
    EXPECT_NE(stored, blur);
    EXPECT_EQ(stored->scale(), 2.0f);
    EXPECT_EQ(stored->filter()->number(QStringLiteral("inputRadius")), 10.0);
    EXPECT_EQ(blur->filter()->number(QStringLiteral("inputRadius")), 5.0);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Set filter data"));

    // Undo returns to the empty list, and redo brings back the rescaled copy.
    undo.undo();
    EXPECT_TRUE(shape->effects().filterArray().empty());
    undo.redo();
    ASSERT_EQ(shape->effects().filterArray().size(), 1u);
    EXPECT_EQ(shape->effects().filterArray().front()->filter()->number(QStringLiteral("inputRadius")), 10.0);

    // Both lists empty: nothing happens.
    auto other = scene.add(filled(Rect(0, 0, 10, 10), Color::red()));
    other->effects().setFilterArrayUndoable({});
    EXPECT_FALSE(undo.canUndo());

    // The archived form of a list, as an undo registration may hold it.
    PropertyList::Array list{PropertyList(effect("CIColorInvert"))};
    other->effects().setFilterArrayUndoableDecode(archive(PropertyList(list)));
    ASSERT_EQ(other->effects().filterArray().size(), 1u);
    EXPECT_EQ(other->effects().filterArray().front()->filterName(), QStringLiteral("CIColorInvert"));
    // Bytes that do not decode leave the list as it was, still one filter.
    other->effects().setFilterArrayUndoableDecode(QByteArray("not an archive"));
    EXPECT_EQ(other->effects().filterArray().size(), 1u);
}

TEST(TDGraphicEffects, ContainsImageAndPositionalEffects)
{
    // A plain shape, with no effects, holds no image.
    auto shape = filled(Rect(0, 0, 10, 10), Color::red());
    EXPECT_FALSE(shape->containsImage());
    // The containsImage rules shown here: a lone blur stays vector-like. Any colour effect, or a
    // blur alongside another effect, counts as an image. So does a lone blur with a compositing
    // shadow.
    withEffects(*shape, {effect("CIGaussianBlur")});
    EXPECT_FALSE(shape->containsImage()); // a lone blur stays vector-like
    shape->effects().setFilterArray({effect("CIGaussianBlur"), effect("CIColorInvert")});
    EXPECT_TRUE(shape->containsImage());
    shape->effects().setFilterArray({effect("CIColorInvert")});
    EXPECT_TRUE(shape->containsImage());
    shape->effects().setFilterArray({effect("CIGaussianBlur")});
    shape->compositing().setHasShadow(true);
    EXPECT_TRUE(shape->containsImage());

    // Positional effects: from the filters' inputs, or from the effects
    // pane when there is one.
    shape->effects().setFilterArray({effect("CIZoomBlur")});
    EXPECT_TRUE(shape->effects().boundsAffectsDrawing());
    shape->effects().filterArray().front()->setEnabled(false);
    EXPECT_FALSE(shape->effects().boundsAffectsDrawing());
    // The pane names only the inversion as positional.
    struct Pane : TDEffectsControllerInterface {
        QStringList positionalFilters() const override { return {QStringLiteral("CIColorInvert")}; }
    } pane;
    RecordingDocument document;
    document.panels.effectsController = &pane;
    shape->setDocument(&document);
    shape->effects().setFilterArray({effect("CIZoomBlur"), effect("CIColorInvert")});
    // Once the document has a pane, its list decides, not the filters' inputs. Disabling the
    // inversion gives false even though the zoom blur is still enabled.
    EXPECT_TRUE(shape->effects().boundsAffectsDrawing());
    shape->effects().filterArray().back()->setEnabled(false);
    EXPECT_FALSE(shape->effects().boundsAffectsDrawing());
    // Detached from the document with filters switched off, nothing counts as positional.
    shape->setDocument(nullptr);
    shape->effects().setUsesFilters(false);
    EXPECT_FALSE(shape->effects().boundsAffectsDrawing());
}

TEST(TDGraphicEffects, ArchivedGraphicKeepsItsEffectsAndAnUnknownOne)
{
    // The model classes and TestShape are registered for archiving. The lost-filters flag, shared
    // across the process, is reset first.
    TDModelArchiving::registerClasses();
    TestShape::registerArchiveClass();
    EncodedDictionary::setFiltersLost(false);

    // An effect that only another installation knows, kept from a load.
    auto stranger = std::make_shared<TestShape>();
    {
        // An object archived under the class name TDFilter that names a filter no registry holds,
        // with one input, enabled, at scale 1.
        class Foreign : public Archivable {
        public:
            QString archiveClassName() const override { return QStringLiteral("TDFilter"); }
            void encode(KeyedArchiver &archiver) const override
            {
                PropertyList settings{PropertyList::Dictionary()};
                settings.insert(TDFilter::NameKey, QStringLiteral("XYSwirl"));
                settings.insert(QStringLiteral("inputTurns"), 3);
                archiver.encodeObject(settings, QStringLiteral("filter"));
                archiver.encodeBool(true, QStringLiteral("enabled"));
                archiver.encodeInteger(1, QStringLiteral("scale"));
            }
        };
        const auto read = KeyedUnarchiver::unarchive(archive(PropertyList(std::make_shared<Foreign>())));
        ASSERT_TRUE(read);
        // The unknown effect still loads as a TDFilter, but with no filter object, and the load
        // raises the lost-filters flag.
        const auto foreign = TDFilter::fromStoredValue(*read);
        ASSERT_TRUE(foreign);
        EXPECT_FALSE(foreign->filter());
        EXPECT_TRUE(EncodedDictionary::filtersLost());

        // The unknown effect goes first, then an inversion, then a disabled blur, all at
        // resolution 2.
        auto shape = filled(Rect(10, 10, 20, 20), Color::red());
        shape->effects().setFilterResolution(2);
        withEffects(*shape, {foreign, effect("CIColorInvert"), disabled(effect("CIGaussianBlur"))});
        // Skipped when drawing, like a disabled effect.
        EXPECT_TRUE(near(pixelAt(draw({shape}), 20, 20), 0, 255, 255, 255));

        // A round trip of the whole shape: archiving keeps the unknown effect's settings, and
        // reading them back raises the flag again.
        EncodedDictionary::setFiltersLost(false); // a new load
        const auto back = KeyedUnarchiver::unarchive(archive(PropertyList(shape)));
        ASSERT_TRUE(back);
        stranger = back->objectAs<TestShape>();
        ASSERT_TRUE(stranger);
        EXPECT_TRUE(EncodedDictionary::filtersLost()) << "the new load lost it again";
        // The YAML forms must match, so nothing about the three effects changed.
        EXPECT_EQ(stranger->toYAML(), shape->toYAML());
    }
    // After the scope, the read-back shape alone must still hold all three effects in order: the
    // unknown one without a filter, the inversion, and the disabled blur. It must also keep
    // filters on and resolution 2.
    ASSERT_EQ(stranger->effects().filterArray().size(), 3u);
    EXPECT_EQ(stranger->effects().filterArray()[0]->filterName(), QStringLiteral("XYSwirl"));
    EXPECT_FALSE(stranger->effects().filterArray()[0]->filter());
    EXPECT_EQ(stranger->effects().filterArray()[1]->filterName(), QStringLiteral("CIColorInvert"));
    EXPECT_FALSE(stranger->effects().filterArray()[2]->enabled());
    EXPECT_TRUE(stranger->effects().usesFilters());
    EXPECT_EQ(stranger->effects().filterResolution(), 2);
    EXPECT_TRUE(stranger->effects().useFiltersDrawing());
    // It draws as the original did, skipping the unknown effect.
    EXPECT_TRUE(near(pixelAt(draw({stranger}), 20, 20), 0, 255, 255, 255));

    // The flag is left cleared so later tests start without it.
    EncodedDictionary::setFiltersLost(false);
}
