// Pixels that graphics and groups paint into cairo image surfaces.

#include "ModelTestDoubles.h"

#include "model/TDFillStyle.h"
#include "model/TDGradient.h"
#include "model/TDGroup.h"
#include "model/TDStrokeStyle.h"
#include "platform/GraphicsContext.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace scrivane;
using namespace scrivane::test;

namespace {

std::shared_ptr<TestShape> filled(const Rect &rect, const Color &color, bool stroked = false)
{
    // With stroked false the line is switched off. Otherwise the stroke keeps its style's defaults
    // apart from whatever the test sets.
    auto shape = TestShape::inRect(rect);
    shape->fillStyle()->setStyle(TDFillColor);
    shape->fillStyle()->setColor(color);
    if (!stroked)
        shape->strokeStyle()->setStyle(TDStrokeNone);
    return shape;
}

QImage draw(const TDGraphicArray &graphics, TDDrawProtocol *view = nullptr, int size = 100)
{
    // Draws each graphic in list order into a size-by-size image. A null view means ordinary
    // drawing, without outline mode or selection.
    return renderImage(size, size, [&](GraphicsContext &context) {
        for (const auto &graphic : graphics)
            graphic->drawInView(view, context);
    });
}

::testing::AssertionResult near(Pixel p, int r, int g, int b, int a, int tolerance = 3)
{
    // Every channel may differ by up to the tolerance, 3 by default, to allow for antialiasing and
    // rounding. The failure message prints both pixels.
    if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance &&
        std::abs(p.a - a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b << ", " << p.a
                                         << ") is not (" << r << ", " << g << ", " << b << ", " << a << ")";
}

// Counts its drawings.
class CountingShape : public TestShape {
public:
    void drawInView(TDDrawProtocol *view, GraphicsContext &context) override
    {
        // Counts the call before drawing as a TestShape, so the group tests can tell whether a
        // child was drawn at all.
        ++draws;
        TestShape::drawInView(view, context);
    }
    int draws = 0;
};

} // namespace

TEST(TDGraphicDrawing, FillThenStrokeOverIt)
{
    auto shape = filled(Rect(20, 20, 60, 60), Color::red(), true);
    shape->strokeStyle()->setColor(Color::blue());
    shape->strokeStyle()->setStrokeWidth(6);
    const QImage image = draw({shape});
    EXPECT_TRUE(near(pixelAt(image, 50, 50), 255, 0, 0, 255));
    // At x = 21 the point is inside the fill but within half of the 6-point line, and it shows
    // blue, so the stroke is drawn after the fill.
    EXPECT_TRUE(near(pixelAt(image, 21, 50), 0, 0, 255, 255)); // inside the fill, under the line
    // At x = 18 the point is 2 points outside the fill, within the line's half-width of 3.
    EXPECT_TRUE(near(pixelAt(image, 18, 50), 0, 0, 255, 255)); // outside the fill
    EXPECT_TRUE(near(pixelAt(image, 10, 10), 0, 0, 0, 0));
}

// A colour fill under a plain line is handed to the context as one fill and
// stroke; the pixels are those of the fill style and then the stroke style
// drawing on their own, under the graphic's opacity, blend mode and shadow.
TEST(TDGraphicDrawing, FillAndLineTogetherPaintWhatTheStylesPaintOneAfterTheOther)
{
    // Because the path crosses itself, the even-odd and non-zero winding rules fill different
    // areas.
    PathBase crossing; // crosses itself: the winding rule shows
    crossing.moveTo(Point(20.3f, 15.6f));
    crossing.lineTo(Point(80.2f, 70.4f));
    crossing.curveTo(Point(60, 95), Point(30, 90), Point(15.5f, 75.25f));
    crossing.lineTo(Point(78.6f, 22.1f));
    crossing.close();
    struct Case {
        const char *name;
        std::function<void(TDGraphic &)> setUp;
    };
    const std::vector<Case> cases = {
        {"plain", [](TDGraphic &) {}},
        {"non-zero winding, round joins, dashed",
         [](TDGraphic &g) {
             g.fillStyle()->setWinding(0);
             g.strokeStyle()->setJoinStyle(1);
             g.strokeStyle()->dashPattern().setDashes({3, 1.5f});
         }},
        {"hairline", [](TDGraphic &g) { g.strokeStyle()->setStrokeWidth(0); }},
        {"translucent", [](TDGraphic &g) { g.compositing().setAlphaValue(0.4f); }},
        {"multiply", [](TDGraphic &g) { g.compositing().setBlendMode(1); }},
        {"shadow and opacity",
         [](TDGraphic &g) {
             g.compositing().setAlphaValue(0.7f);
             g.compositing().setHasShadow(true);
             g.compositing().setShadowRadius(2);
             g.compositing().setShadowDistance(6);
             g.compositing().setShadowColor(Color::calibratedRGB(0, 0, 0.5f, 0.6f));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto below = filled(Rect(0, 0, 100, 100), Color::calibratedRGB(0.9f, 0.8f, 0.2f));
        auto shape = TestShape::withPath(crossing);
        shape->fillStyle()->setStyle(TDFillColor);
        shape->fillStyle()->setColor(Color::calibratedRGB(0.2f, 0.6f, 0.9f, 0.85f));
        shape->strokeStyle()->setStyle(TDStrokeLine);
        shape->strokeStyle()->setColor(Color::calibratedRGB(0.8f, 0.1f, 0.3f));
        shape->strokeStyle()->setStrokeWidth(3.5f);
        c.setUp(*shape);
        const QImage together = draw({below, shape});
        // Draws the same thing step by step: blend mode, shadow and alpha go on the context first.
        // A transparency layer opens only when one of them is active, then the fill style and the
        // stroke style each draw on their own.
        const QImage apart = renderImage(100, 100, [&](GraphicsContext &context) {
            below->drawInView(nullptr, context);
            TDGraphic &g = *shape;
            context.save();
            context.setBlendModeNumber(g.compositing().blendMode());
            if (g.compositing().hasShadow())
                context.setShadow(context.shadowForGraphic(
                    g.compositing().shadowAngle(), g.compositing().shadowDistance(),
                    g.compositing().shadowRadius(), g.compositing().shadowColor(), 1));
            if (g.compositing().alphaValue() < 1)
                context.setAlpha(g.compositing().alphaValue());
            const bool layered = g.compositing().hasShadow() || g.compositing().alphaValue() < 1 ||
                                 g.compositing().blendMode() != 0;
            if (layered)
                context.beginTransparencyLayer();
            g.fillStyle()->drawInGraphic(g, nullptr, context);
            g.strokeStyle()->drawInGraphic(g, nullptr, context);
            if (layered)
                context.endTransparencyLayer();
            context.restore();
        });
        // A sanity check that the shape paints something over the background.
        EXPECT_NE(together, draw({below}));
        // The combined fill-and-stroke path must match the two separate drawings pixel for pixel.
        EXPECT_EQ(together, apart);
    }
}

TEST(TDGraphicDrawing, ShadowFallsUnderTheGraphicWhereTheBoundsSay)
{
    auto shape = filled(Rect(20, 20, 40, 40), Color::red());
    shape->compositing().setHasShadow(true);
    shape->compositing().setShadowRadius(0);
    shape->compositing().setShadowColor(Color::black());
    // The offset is (sin a, -cos a) times the distance. With a = 3π/4 and d = 10√2 that is (√2/2 ·
    // 10√2, √2/2 · 10√2) = (10, 10), so the shadow covers x and y from 30 to 70.
    shape->compositing().setShadowAngle(float(M_PI * 3 / 4)); // towards +x and +y on the canvas
    shape->compositing().setShadowDistance(10 * std::sqrt(2.0f));
    const QImage image = draw({shape});
    EXPECT_TRUE(near(pixelAt(image, 40, 40), 255, 0, 0, 255)); // the fill above its shadow
    EXPECT_TRUE(near(pixelAt(image, 65, 65), 0, 0, 0, 255));   // shadow beyond the bottom right
    EXPECT_TRUE(near(pixelAt(image, 35, 65), 0, 0, 0, 255));   // shadow below the left part
    // At (25,65) the point is left of the shadow, which starts at x = 30, and below the fill,
    // which ends at y = 60.
    EXPECT_TRUE(near(pixelAt(image, 25, 65), 0, 0, 0, 0));
    EXPECT_TRUE(near(pixelAt(image, 15, 15), 0, 0, 0, 0)); // none above the top left
    EXPECT_TRUE(near(pixelAt(image, 72, 72), 0, 0, 0, 0)); // it ends 10 points further
    const Rect bounds = shape->drawingBounds();
    // The drawing bounds include the shadow, reaching 60 + 10 = 70 on both axes.
    EXPECT_NEAR(bounds.maxX(), 70, 0.01);
    EXPECT_NEAR(bounds.maxY(), 70, 0.01);
}

TEST(TDGraphicDrawing, OpacityAppliesToFillAndStrokeAsOne)
{
    auto shape = filled(Rect(20, 20, 60, 60), Color::red(), true);
    shape->strokeStyle()->setColor(Color::blue());
    shape->strokeStyle()->setStrokeWidth(10);
    shape->compositing().setAlphaValue(0.5f);
    const QImage image = draw({shape});
    // Half opacity over transparency gives alpha 128, that is 0.5 × 255 rounded.
    EXPECT_TRUE(near(pixelAt(image, 50, 50), 255, 0, 0, 128));
    // Where the line covers the fill, the line alone shows at half opacity.
    EXPECT_TRUE(near(pixelAt(image, 22, 50), 0, 0, 255, 128));
}

TEST(TDGraphicDrawing, BlendModesMixWithWhatIsBelow)
{
    struct Case {
        int mode;
        Color top;
        int r, g, b;
    } cases[] = {
        {0, Color::cyan(), 0, 255, 255},   {1, Color::cyan(), 0, 255, 0}, // multiply over yellow
        {2, Color::blue(), 255, 255, 255},                                // screen over yellow
        {4, Color::cyan(), 0, 255, 0},                                    // darken
        {5, Color::blue(), 255, 255, 255},                                // lighten
        {10, Color::white(), 0, 0, 255},                                  // difference
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        auto below = filled(Rect(0, 0, 100, 100), Color::yellow());
        auto above = filled(Rect(25, 25, 50, 50), c.top);
        above->compositing().setBlendMode(c.mode);
        const QImage image = draw({below, above});
        EXPECT_TRUE(near(pixelAt(image, 50, 50), c.r, c.g, c.b, 255));
        // Outside the top square the yellow is left as it was.
        EXPECT_TRUE(near(pixelAt(image, 10, 10), 255, 255, 0, 255));
    }
}

// The layer behind opacity, blend modes and shadows covers only where the
// graphic paints: the sharp miter tip and the square caps of slanted ends
// reach past the stroke's plain outline and must come out whole.
TEST(TDGraphicDrawing, LayeredGraphicsLoseNoneOfTheirStroke)
{
    const auto zigzag = [] {
        // An open path with a sharp turn at (50,22), a 9-point line, square caps and a miter join,
        // and no fill.
        PathBase path;
        path.moveTo(Point(12, 88));
        path.lineTo(Point(50, 22));
        path.lineTo(Point(61, 86));
        auto shape = TestShape::withPath(path);
        shape->fillStyle()->setStyle(TDFillNone);
        shape->strokeStyle()->setStyle(TDStrokeLine);
        shape->strokeStyle()->setColor(Color::blue());
        shape->strokeStyle()->setStrokeWidth(9);
        shape->strokeStyle()->setCapStyle(int(LineCapStyle::Square));
        shape->strokeStyle()->setJoinStyle(int(LineJoinStyle::Miter));
        return shape;
    };
    const QImage plain = draw({zigzag()});
    // One flag per pixel, row by row, for whether the pixel has any ink.
    const auto footprint = [](const QImage &image) {
        std::vector<bool> inked;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked.push_back(pixelAt(image, x, y).a > 0);
        return inked;
    };
    // The miter tip reaches y = 12, above the path's top point at y = 22, so a layer sized to the
    // path alone would cut it off.
    ASSERT_GT(pixelAt(plain, 52, 12).a, 0); // the miter tip, far above the path's own bounds

    struct Case {
        const char *name;
        std::function<void(TDGraphic &)> set;
        bool identical; // pixel for pixel, not just the same footprint
    };
    const std::vector<Case> cases = {
        {"translucent", [](TDGraphic &g) { g.compositing().setAlphaValue(0.5f); }, false},
        {"multiply", [](TDGraphic &g) { g.compositing().setBlendMode(int(BlendMode::Multiply)); }, false},
        {"shadow of no colour",
         [](TDGraphic &g) {
             g.compositing().setHasShadow(true);
             g.compositing().setShadowColor(Color::calibratedRGB(0, 0, 0, 0));
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto shape = zigzag();
        c.set(*shape);
        const QImage layered = draw({shape});
        // Opacity and blend mode change colours but must ink the same pixels as plain drawing.
        EXPECT_EQ(footprint(layered), footprint(plain));
        if (c.identical) {
            // A shadow whose colour is fully transparent adds nothing, so the layered drawing must
            // equal the plain one exactly.
            EXPECT_EQ(layered, plain);
        }
    }
}

TEST(TDGraphicDrawing, InvisibleAndOutlineDrawing)
{
    auto shape = filled(Rect(20, 20, 60, 60), Color::red(), true);
    shape->setVisible(false);
    // A hidden graphic paints nothing.
    EXPECT_TRUE(near(pixelAt(draw({shape}), 50, 50), 0, 0, 0, 0));
    shape->setVisible(true);

    // Outline view: no fill, blend mode or shadow; a hairline outline at
    // the opacity.
    RecordingCanvas canvas;
    canvas.outline = true;
    // Edges at half coordinates put the outline on pixel centres: x = 20.5 lies in the middle of
    // pixel column 20.
    auto outlined = filled(Rect(20.5f, 20.5f, 59, 59), Color::red(), true);
    outlined->compositing().setBlendMode(2);
    outlined->compositing().setHasShadow(true);
    outlined->compositing().setShadowRadius(0);
    outlined->compositing().setShadowColor(Color::red());
    outlined->compositing().setShadowAngle(float(M_PI / 2));
    outlined->compositing().setShadowDistance(10);
    outlined->compositing().setAlphaValue(0.5f);
    const QImage image = draw({outlined}, &canvas);
    // In outline view there is no fill inside.
    EXPECT_TRUE(near(pixelAt(image, 50, 50), 0, 0, 0, 0));
    // The outline is black at the graphic's 0.5 opacity, alpha 128, rather than the red stroke
    // colour.
    EXPECT_TRUE(near(pixelAt(image, 20, 50), 0, 0, 0, 128));
    EXPECT_TRUE(near(pixelAt(image, 23, 50), 0, 0, 0, 0));
    // An angle of π/2 and a distance of 10 would put the shadow 10 points along +x, at x = 30;
    // nothing is there.
    EXPECT_TRUE(near(pixelAt(image, 30, 50), 0, 0, 0, 0)); // where the shadow would be
}

TEST(TDGraphicDrawing, GradientFillRunsAcrossTheShape)
{
    auto shape = TestShape::inRect(Rect(0, 0, 100, 100));
    shape->strokeStyle()->setStyle(TDStrokeNone);
    shape->fillStyle()->setStyle(TDFillGradient);
    shape->fillStyle()->setGradient(TDGradient::withColors(Color::black(), Color::white()));
    shape->fillStyle()->setGradientFromPoint(Point(0, 0), Point(1, 0));
    // The fill transformation maps the unit square onto the 100-point rect, so the gradient from
    // (0,0) to (1,0) runs from x = 0 to x = 100.
    shape->setFillTransformation(TDGraphic::transformForBounds(Rect(0, 0, 100, 100)));
    const QImage image = draw({shape});
    int previous = -1;
    // Samples every 10 points along the middle row; red must rise at each step while staying
    // nearly opaque.
    for (int x = 5; x < 100; x += 10) {
        const Pixel p = pixelAt(image, x, 50);
        EXPECT_GE(p.a, 250);
        EXPECT_GT(p.r, previous);
        previous = p.r;
    }
    EXPECT_LT(pixelAt(image, 2, 50).r, 15);
    EXPECT_GT(pixelAt(image, 97, 50).r, 240);
}

TEST(TDGraphicDrawing, SelectionIsGreenForTheFirstAndBlueForOthers)
{
    RecordingCanvas canvas;
    auto first = TestShape::inRect(Rect(10, 10, 30, 30));
    auto second = TestShape::inRect(Rect(50, 50, 30, 30));
    canvas.selection = {first, second};
    const QImage image = renderImage(100, 100, [&](GraphicsContext &context) {
        // Each shape draws its own selection. The view's selection order makes the first green and
        // the second blue, sampled here on their left edges.
        first->drawSelectionInView(&canvas, context);
        second->drawSelectionInView(&canvas, context);
    });
    const Pixel a = pixelAt(image, 10, 25);
    const Pixel b = pixelAt(image, 50, 65);
    EXPECT_GT(a.g, 100);
    EXPECT_EQ(a.b, 0);
    EXPECT_GT(b.b, 100);
    EXPECT_EQ(b.g, 0);
}

// --- Groups --------------------------------------------------------------------------------------

TEST(TDGroupDrawing, ClippingGroupPaintsInsideTheLastChildOnly)
{
    auto big = filled(Rect(0, 0, 100, 100), Color::red());
    auto clipper = filled(Rect(40, 40, 30, 30), Color::blue());
    auto group = TDGroup::groupWithGraphics({big, clipper});
    group->setClip(true);
    const QImage image = draw({group});
    // The last child is the clip: red shows only inside its square, and its own blue is not
    // painted.
    EXPECT_TRUE(near(pixelAt(image, 50, 50), 255, 0, 0, 255)); // clipped child, clip graphic unpainted
    EXPECT_TRUE(near(pixelAt(image, 20, 20), 0, 0, 0, 0));

    // In outline view all children draw, the clip graphic included.
    RecordingCanvas canvas;
    canvas.outline = true;
    auto counted = std::make_shared<CountingShape>();
    counted->setInitialTransformation(TDGraphic::transformForBounds(Rect(40, 40, 30, 30)));
    counted->recalculatePath();
    auto counting = TDGroup::groupWithGraphics({filled(Rect(0, 0, 100, 100), Color::red()), counted});
    counting->setClip(true);
    draw({counting}, &canvas);
    // In outline view the clip child is drawn once. Drawing normally afterwards leaves the count
    // at 1, so there it is not drawn at all.
    EXPECT_EQ(counted->draws, 1);
    draw({counting});
    EXPECT_EQ(counted->draws, 1);

    // One child: no clipping.
    auto alone = TDGroup::groupWithGraphics({filled(Rect(0, 0, 100, 100), Color::red())});
    alone->setClip(true);
    // With only one child there is nothing to clip, so the red shows everywhere.
    EXPECT_TRUE(near(pixelAt(draw({alone}), 20, 20), 255, 0, 0, 255));
}

TEST(TDGroupDrawing, OpacityAndShadowApplyToTheChildrenAsAWhole)
{
    auto red = filled(Rect(10, 10, 50, 50), Color::red());
    auto blue = filled(Rect(30, 30, 50, 50), Color::blue());
    auto group = TDGroup::groupWithGraphics({red, blue});
    group->compositing().setAlphaValue(0.5f);
    const QImage image = draw({group});
    // In the overlap the pixel is pure blue at alpha 128, so the children are composed first and
    // then faded together.
    EXPECT_TRUE(near(pixelAt(image, 40, 40), 0, 0, 255, 128)); // overlap: blue alone
    EXPECT_TRUE(near(pixelAt(image, 20, 20), 255, 0, 0, 128));

    // One shadow of the whole, at (sin a, -cos a) times the distance.
    group->compositing().setAlphaValue(1);
    group->compositing().setHasShadow(true);
    group->compositing().setShadowRadius(0);
    group->compositing().setShadowColor(Color::black());
    group->compositing().setShadowAngle(float(M_PI / 2)); // along +x
    group->compositing().setShadowDistance(10);
    const QImage shadowed = draw({group});
    // The offset is (sin π/2, -cos π/2) × 10 = (10, 0). The blue square's shadow covers x 40 to 90
    // and y 30 to 80, and the red one's covers x 20 to 70 and y 10 to 60.
    EXPECT_TRUE(near(pixelAt(shadowed, 85, 50), 0, 0, 0, 255));
    EXPECT_TRUE(near(pixelAt(shadowed, 65, 20), 0, 0, 0, 255)); // the red's part of it
    // y = 85 is below both shadows.
    EXPECT_TRUE(near(pixelAt(shadowed, 65, 85), 0, 0, 0, 0));
    // The group's own paint covers its shadow.
    EXPECT_TRUE(near(pixelAt(shadowed, 40, 40), 0, 0, 255, 255));
}

TEST(TDGroupDrawing, HiddenGroupsDrawNothingAndTheFirstDrawSettlesBounds)
{
    auto child = filled(Rect(10, 10, 20, 20), Color::red());
    auto group = TDGroup::groupWithGraphics({child});
    group->setVisibleQuiet(false);
    // A group hidden with setVisibleQuiet paints nothing.
    EXPECT_TRUE(near(pixelAt(draw({group}), 20, 20), 0, 0, 0, 0));
    group->setVisibleQuiet(true);
    // The hidden draw did not count; hasDrawn turns true only after a visible draw, which also
    // sets the bounds to the child's rect.
    EXPECT_FALSE(group->hasDrawn());
    draw({group});
    EXPECT_TRUE(group->hasDrawn());
    EXPECT_EQ(group->bounds(), Rect(10, 10, 20, 20));

    // Isolation draws the clip graphic too, without the group's effects.
    auto clipper = filled(Rect(0, 0, 15, 15), Color::blue());
    auto clipping = TDGroup::groupWithGraphics({filled(Rect(0, 0, 100, 100), Color::red()), clipper});
    clipping->setClip(true);
    clipping->compositing().setAlphaValue(0.25f);
    const QImage isolated = renderImage(
        100, 100, [&](GraphicsContext &context) { clipping->drawInViewIsolation(nullptr, context); });
    // Isolation ignores the group's 0.25 opacity and does not clip: red is opaque at (50,50),
    // outside the clip child's square.
    EXPECT_TRUE(near(pixelAt(isolated, 50, 50), 255, 0, 0, 255));
    // The clip child is painted too, its blue covering the red beneath it.
    EXPECT_TRUE(near(pixelAt(isolated, 5, 5), 0, 0, 255, 255));
}
