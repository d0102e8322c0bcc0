/*
 * Tests a cairo-backed GraphicsContext by painting on Qt images and reading the pixels back. The
 * helpers turn premultiplied ARGB32 words into straight components, compare them within a
 * tolerance, and paint through a context that is checked for cairo errors and released before any
 * pixel is read. Many tests paint one drawing two ways and require identical bits: in one call and
 * in two, bounded and unbounded layer, prepared and unprepared, clipped and filled. Others compare
 * single pixels with values worked out here, from reference blend formulas, straight-alpha
 * gradient stops and the Gaussian edge of a blurred shadow.
 */
#include "platform/GraphicsContext.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <span>
#include <vector>
#include <string>

using namespace scrivane;

namespace {

// Straight-alpha components of a pixel, 0..255.
struct Pixel {
    // Compared one component at a time by near; the defaults give a transparent black pixel.
    int r = 0, g = 0, b = 0, a = 0;
};

// Reads the 32-bit word at (x, y), so the image must be a 32-bit format such as the ones blank
// makes; x and y are not checked. Each colour is divided by alpha with rounding to nearest: with
// alpha 128 and a stored red of 64, (64·255 + 64) / 128 = 128.
Pixel at(const QImage &image, int x, int y)
{
    const QRgb p = reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
    const int a = qAlpha(p);
    // A fully transparent pixel has no colour to recover, so it reads as all zero instead of
    // dividing by zero.
    if (a == 0)
        return {0, 0, 0, 0};
    // Adding half of a before the division rounds to nearest rather than down.
    auto un = [a](int v) { return (v * 255 + a / 2) / a; };
    return {un(qRed(p)), un(qGreen(p)), un(qBlue(p)), a};
}

// Used only in failure messages, in the same r, g, b, a order as Pixel.
std::string describe(const Pixel &p)
{
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ", " +
           std::to_string(p.a) + ")";
}

::testing::AssertionResult near(const Pixel &actual, const Pixel &expected, int tolerance)
{
    // Every one of the four components must lie within tolerance; a tolerance of 0 asks for
    // equality after un-premultiplying.
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance)
        return ::testing::AssertionSuccess();
    // Returning an AssertionResult lets EXPECT_TRUE(near(...)) print both pixels when it fails.
    return ::testing::AssertionFailure()
           << "pixel " << describe(actual) << " is not within " << tolerance << " of " << describe(expected);
}

// Premultiplied ARGB32 is the layout that `at` reads and that cairo's ARGB32 image surfaces share,
// so the borrowed-context tests can draw straight into bits().
QImage blank(int width, int height, QColor fill = Qt::white)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// Runs `draw` on a context over `image`, then releases the context so that
// the pixels are complete.
void paint(QImage &image, bool flipped, const std::function<void(GraphicsContext &)> &draw)
{
    // An ASSERT inside a void helper returns from paint only: the calling test goes on, and its
    // pixel checks then fail on the untouched image.
    auto context = GraphicsContext::forImage(image, flipped);
    ASSERT_TRUE(context);
    draw(*context);
    // Checked after the whole drawing, so a cairo error left by any step shows up here together
    // with its message.
    EXPECT_FALSE(context->hasError()) << context->errorString().toStdString();
}

// Paints one drawing two ways on equal images of 64 by 48 points at
// `deviceScale`: `draw` paints the way it is given (0 or 1) on the image.
// Both ways must paint something, and the same bits.
void expectTwoWaysPaintAlike(qreal deviceScale, const std::function<void(QImage &, int way)> &draw)
{
    // A coloured ground rather than white, so that blend modes, translucency and shadows all
    // change it in every channel.
    const QColor ground(200, 180, 60);
    QImage images[2];
    for (int way = 0; way < 2; ++way) {
        // Pixel size is the point size times deviceScale, truncated: 128 by 96 at scale 2, 96 by
        // 72 at scale 1.5.
        images[way] = blank(int(64 * deviceScale), int(48 * deviceScale), ground);
        images[way].setDevicePixelRatio(deviceScale);
        draw(images[way], way);
    }
    // A fresh image of the same ground and ratio. The first way must differ from it, so that two
    // ways which both paint nothing cannot pass.
    QImage untouched = blank(images[0].width(), images[0].height(), ground);
    untouched.setDevicePixelRatio(deviceScale);
    EXPECT_NE(images[0], untouched);
    // QImage equality compares size, format and every pixel, so the two ways must agree bit for
    // bit.
    EXPECT_EQ(images[0], images[1]);
}

// The same, each way painted on a context over the image.
void expectTwoWaysPaintAlike(bool flipped, qreal deviceScale,
                             const std::function<void(GraphicsContext &, int way)> &draw)
{
    // Each way gets a context of its own over its own image, created and released within paint.
    expectTwoWaysPaintAlike(deviceScale, [&](QImage &image, int way) {
        paint(image, flipped, [&](GraphicsContext &gc) { draw(gc, way); });
    });
}

PathBase rectPath(float x, float y, float w, float h)
{
    // Used for fills, clips and strokes alike, so the rectangle is always a closed subpath.
    return PathBase::withRect(Rect(x, y, w, h));
}

// Opaque straight colours as `at` returns them; near with tolerance 0 compares against these
// exactly.
const Pixel White{255, 255, 255, 255};
const Pixel Red{255, 0, 0, 255};
const Pixel Blue{0, 0, 255, 255};

// --- Fill, stroke, flip ------------------------------------------------------------

TEST(GraphicsContext, FillsWithTheFillColourAndStrokesWithTheStrokeColour)
{
    QImage image = blank(60, 60);
    paint(image, true, [](GraphicsContext &gc) {
        gc.setFillColor(Color::red());
        gc.setStrokeColor(Color::blue());
        PathBase path = rectPath(10, 10, 40, 40);
        // The width is set on the path; strokePath with no line source takes it from there
        // (StrokeCanUseTheContextLineStyle shows the other source).
        path.setLineWidth(6);
        // Fill first, so the inner half of the 6-point line paints over the fill, from 10 to 13 on
        // each side.
        EXPECT_TRUE(gc.fillPath(path));
        EXPECT_TRUE(gc.strokePath(path));
    });
    // The middle of the square is far from the line, so it shows only the fill.
    EXPECT_TRUE(near(at(image, 30, 30), Red, 0));
    EXPECT_TRUE(near(at(image, 10, 30), Blue, 0)); // on the outline
    EXPECT_TRUE(near(at(image, 12, 30), Blue, 0)); // inside half of the 6-point line
    // At 14 the pixel lies past the line's inner edge at 13, so the fill shows again.
    EXPECT_TRUE(near(at(image, 14, 30), Red, 0));
    // Outside the square and outside the line's outer edge at 7.
    EXPECT_TRUE(near(at(image, 5, 5), White, 0));
}

TEST(GraphicsContext, WindingRuleOfThePathDecidesTheFill)
{
    // The same path twice, once for each rule.
    for (WindingRule rule : {WindingRule::NonZero, WindingRule::EvenOdd}) {
        QImage image = blank(40, 40);
        paint(image, true, [rule](GraphicsContext &gc) {
            PathBase path = rectPath(5, 5, 30, 30);
            path.appendRect(Rect(15, 15, 10, 10)); // same direction: a hole only for even-odd
            path.setWindingRule(rule);
            gc.setFillColor(Color::red());
            gc.fillPath(path);
        });
        // (20, 20) lies inside both rectangles: the winding count is 2, which non-zero fills and
        // even-odd leaves as a hole.
        EXPECT_TRUE(near(at(image, 20, 20), rule == WindingRule::EvenOdd ? White : Red, 0));
    }
}

// A line drawn right after a fill of the same path may take the path the
// fill left behind, but only while it is the same path in the same place.
TEST(GraphicsContext, StrokeAfterAFillFollowsTheStrokesOwnPathAndPlace)
{
    // between runs after the fill and before the stroke; strokeX is where the stroke's left side
    // must be found once it has run.
    struct Case {
        const char *label;
        std::function<void(GraphicsContext &, PathBase &)> between;
        int strokeX; // where the stroke's left edge must be
    };
    // A translation of 30 in either the matrix or the path moves the stroke to x = 40. The clip
    // covers the whole 80 by 40 image, so it must change nothing.
    const Case cases[] = {
        {"nothing between", [](GraphicsContext &, PathBase &) {}, 10},
        {"the matrix moved", [](GraphicsContext &gc, PathBase &) {
             // The matrix changes after the fill, so the path the fill left behind is in the wrong
             // place for the stroke.
             gc.concatCTM(AffineTransform::makeTranslation(30, 0));
         }, 40},
        {"the path moved", [](GraphicsContext &, PathBase &path) {
             // The path itself is moved in place, after the fill drew it at 10.
             path.transform(AffineTransform::makeTranslation(30, 0));
         }, 40},
        {"a clip between", [](GraphicsContext &gc, PathBase &) { gc.addClip(rectPath(0, 0, 80, 40)); }, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QImage image = blank(80, 40);
        // Each case gets a fresh image and context, so nothing carries over between cases.
        paint(image, true, [&](GraphicsContext &gc) {
            PathBase path = rectPath(10, 10, 20, 20);
            gc.setFillColor(Color::red());
            gc.setStrokeColor(Color::blue());
            LineStyle line;
            // The context line is 2 wide; the stroke below takes its line from the context, not
            // from the path.
            line.width = 2;
            gc.setLineStyle(line);
            EXPECT_TRUE(gc.fillPath(path));
            c.between(gc, path);
            EXPECT_TRUE(gc.strokePath(path, GraphicsContext::LineSource::Context));
        });
        // The middle of the left side, at y = 20.
        EXPECT_TRUE(near(at(image, c.strokeX, 20), Blue, 0));
        // The middle of the top side, 10 to the right of the left side, at y = 10.
        EXPECT_TRUE(near(at(image, c.strokeX + 10, 10), Blue, 0));
        // The fill stays where it was drawn, at 10 to 30, in every case.
        EXPECT_TRUE(near(at(image, 20, 20), Red, 0));
    }
}

// A self-crossing star with a curve: even-odd leaves a hole, miters and
// the curve's flattening show in the line.
PathBase selfCrossingStar()
{
    // Five points with one curve, closed; the edges cross one another, so some areas are covered
    // twice.
    PathBase star;
    star.moveTo(Point(30.3f, 4.6f));
    star.lineTo(Point(41.7f, 38.2f));
    // A curve between straight edges, so that its flattening shows in both the fill and the line.
    star.curveTo(Point(30, 20), Point(20, 30), Point(6.2f, 15.9f));
    star.lineTo(Point(53.8f, 15.1f));
    star.lineTo(Point(17.4f, 39.3f));
    star.close();
    // With even-odd the areas covered twice become holes, which a non-zero fill would cover.
    star.setWindingRule(WindingRule::EvenOdd);
    return star;
}

// Filling and stroking a path in one call paints exactly what a fill and
// then a stroke of it paint, whatever the state around them.
TEST(GraphicsContext, FillAndStrokeInOneCallPaintsWhatAFillThenAStrokePaint)
{
    PathBase star = selfCrossingStar();
    // Used by the cases that take the line from the path.
    star.setLineWidth(2.5f);
    struct Case {
        const char *name;
        bool flipped;
        qreal deviceScale;
        GraphicsContext::LineSource source;
        std::function<void(GraphicsContext &)> setUp;
    };
    // Builds a setUp that gives the context a line of this width with round joins; the dash phase
    // of 1.5 applies only when a dash is given.
    const auto line = [](float width, std::vector<float> dash = {}) {
        return [width, dash](GraphicsContext &gc) {
            LineStyle style;
            style.width = width;
            style.join = LineJoinStyle::Round;
            style.dash = dash;
            style.dashPhase = 1.5f;
            gc.setLineStyle(style);
        };
    };
    // Each case pairs a state with a line source; the hairline case also runs unflipped at device
    // scale 2.
    const std::vector<Case> cases = {
        {"the path's own line", true, 1, GraphicsContext::LineSource::Path, [](GraphicsContext &) {}},
        {"context line, dashed", true, 1, GraphicsContext::LineSource::Context, line(3, {4, 2, 1, 2})},
        {"hairline at device scale 2, unflipped", false, 2, GraphicsContext::LineSource::Context, line(0)},
        {"translucent", true, 1, GraphicsContext::LineSource::Path,
         [](GraphicsContext &gc) { gc.setAlpha(0.45f); }},
        {"multiply, rotated", true, 1, GraphicsContext::LineSource::Path,
         [](GraphicsContext &gc) {
             // The translation and the rotation put the star off the pixel grid, so any difference
             // in antialiasing would show.
             gc.setBlendMode(BlendMode::Multiply);
             gc.concatCTM(AffineTransform::makeTranslation(8.5f, -4.25f));
             gc.concatCTM(AffineTransform::makeRotationByDegrees(11));
         }},
        {"shadow and alpha", true, 1, GraphicsContext::LineSource::Path,
         [](GraphicsContext &gc) {
             gc.setAlpha(0.7f);
             // The shadow is made for the graphic from an angle of 2.3 and a distance of 5, with a
             // half-opaque blue colour.
             gc.setShadow(gc.shadowForGraphic(2.3f, 5, 3, Color::calibratedRGB(0, 0, 0.4f, 0.5f), 1));
         }},
        {"difference inside a translucent layer, clipped", true, 1, GraphicsContext::LineSource::Path,
         [](GraphicsContext &gc) {
             // The layer and the save inside it stay open for the whole drawing; the loop at the
             // end of the lambda closes the layer.
             gc.setAlpha(0.6f);
             gc.beginTransparencyLayer();
             gc.save();
             gc.setBlendMode(BlendMode::Difference);
             // An oval clip inside the layer cuts across the star, so the edges of the clip are
             // compared as well.
             gc.addClip(PathBase::withOvalInRect(Rect(10.5f, 6.25f, 44, 30)));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // together is the way: 0 draws a fill and then a stroke, 1 draws both in one call.
        expectTwoWaysPaintAlike(c.flipped, c.deviceScale, [&](GraphicsContext &gc, int together) {
            c.setUp(gc);
            gc.setFillColor(Color::calibratedRGB(0.2f, 0.6f, 0.9f, 0.8f));
            gc.setStrokeColor(Color::calibratedRGB(0.8f, 0.1f, 0.3f));
            if (together) {
                EXPECT_TRUE(gc.fillAndStrokePath(star, c.source));
            } else {
                EXPECT_TRUE(gc.fillPath(star));
                EXPECT_TRUE(gc.strokePath(star, c.source));
            }
            // Closes every layer still open, so that the content is composited before the two
            // images are compared; setUp alone opens layers.
            while (gc.transparencyLayerDepth() > 0)
                gc.endTransparencyLayer();
        });
    }
}

// Colours and line handed to fillAndStrokePath paint what setting them in
// a saved state and drawing from it paints (a line the state would refuse
// leaves the fill alone), and leave the state as it was.
TEST(GraphicsContext, FillAndStrokeWithGivenPaintPaintsWhatTheStateWouldPaint)
{
    // const, because the given-paint call takes its colours and line from its arguments and the
    // path is not changed.
    const PathBase star = selfCrossingStar();
    struct Case {
        const char *name;
        bool flipped;
        qreal deviceScale;
        LineStyle line;
        std::function<void(GraphicsContext &)> setUp;
    };
    // The same round-joined line with a dash phase as in the test above, returned as a value to
    // pass straight to fillAndStrokePath.
    const auto style = [](float width, std::vector<float> dash = {}) {
        LineStyle line;
        line.width = width;
        line.join = LineJoinStyle::Round;
        line.dash = std::move(dash);
        line.dashPhase = 1.5f;
        return line;
    };
    // A negative dash and a width that is not a number are both refused by setLineStyle
    // (RefusedInputDoesNotBlankLaterDrawing shows the dash). The reference way then fills alone,
    // and the given way must do the same.
    const std::vector<Case> cases = {
        {"plain", true, 1, style(2.5f), [](GraphicsContext &) {}},
        {"dashed", true, 1, style(3, {4, 2, 1, 2}), [](GraphicsContext &) {}},
        {"hairline at device scale 2, unflipped", false, 2, style(0), [](GraphicsContext &) {}},
        {"a dash the state refuses: the fill alone", true, 1, style(3, {-1, 2}), [](GraphicsContext &) {}},
        {"a width that is not a number: the fill alone", true, 1, style(std::nanf("")),
         [](GraphicsContext &) {}},
        {"shadow and alpha", true, 1, style(2.5f),
         [](GraphicsContext &gc) {
             gc.setAlpha(0.7f);
             gc.setShadow(gc.shadowForGraphic(2.3f, 5, 3, Color::calibratedRGB(0, 0, 0.4f, 0.5f), 1));
         }},
        {"multiply, rotated", true, 1, style(2.5f),
         [](GraphicsContext &gc) {
             gc.setBlendMode(BlendMode::Multiply);
             gc.concatCTM(AffineTransform::makeTranslation(8.5f, -4.25f));
             gc.concatCTM(AffineTransform::makeRotationByDegrees(11));
         }},
        {"in a translucent layer of bounds, clipped", true, 1, style(2.5f),
         [](GraphicsContext &gc) {
             gc.setAlpha(0.6f);
             gc.beginTransparencyLayer(Rect(4, 2, 58, 44));
             gc.addClip(PathBase::withOvalInRect(Rect(10.5f, 6.25f, 44, 30)));
         }},
    };
    const Color fill = Color::calibratedRGB(0.2f, 0.6f, 0.9f, 0.8f);
    const Color stroke = Color::calibratedRGB(0.8f, 0.1f, 0.3f);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectTwoWaysPaintAlike(c.flipped, c.deviceScale, [&](GraphicsContext &gc, int given) {
            c.setUp(gc);
            if (given) {
                // Taken before the call; afterwards the depth must be the same, so the call has to
                // restore any state it saves.
                const int depth = gc.stateDepth();
                EXPECT_TRUE(gc.fillAndStrokePath(star, fill, stroke, c.line));
                EXPECT_EQ(gc.stateDepth(), depth);
                // setUp never sets colours or a line, so the defaults must still be there: black
                // fill and stroke, width 1 and no dash.
                EXPECT_EQ(gc.fillColor(), Color::black());
                EXPECT_EQ(gc.strokeColor(), Color::black());
                EXPECT_EQ(gc.lineStyle().width, 1);
                EXPECT_TRUE(gc.lineStyle().dash.empty());
            } else {
                // The reference way: set the same paint in a saved state, draw from it, and
                // restore.
                gc.save();
                gc.setFillColor(fill);
                gc.setStrokeColor(stroke);
                // When the state refuses the line, only the fill is drawn, and this is what the
                // given way must match.
                if (gc.setLineStyle(c.line))
                    EXPECT_TRUE(gc.fillAndStrokePath(star, GraphicsContext::LineSource::Context));
                else
                    EXPECT_TRUE(gc.fillPath(star));
                // Keeps both ways at the same depth before the layers are closed.
                gc.restore();
            }
            while (gc.transparencyLayerDepth() > 0)
                gc.endTransparencyLayer();
        });
    }
}

// A fill and line prepared once and drawn from what was kept paint exactly
// what fillAndStrokePath paints with the same colours and line, whatever
// the state around them.
TEST(GraphicsContext, PreparedFillAndLinePaintsWhatFillAndStrokePathPaints)
{
    // With an open stroke past the star, which a fill leaves out.
    PathBase star = selfCrossingStar();
    // A second, open subpath after the closed star; it is stroked but adds nothing to the fill.
    star.moveTo(Point(50, 40));
    star.lineTo(Point(60, 44));
    struct Case {
        const char *name;
        bool flipped;
        qreal deviceScale;
        LineStyle line;
        Color fill;
        std::function<void(GraphicsContext &)> setUp;
    };
    // Sets cap, join and miter limit, with no dash, since a dash is refused for preparing.
    const auto style = [](float width, LineCapStyle cap, LineJoinStyle join, float miterLimit) {
        LineStyle line;
        line.width = width;
        line.cap = cap;
        line.join = join;
        line.miterLimit = miterLimit;
        return line;
    };
    // Butt caps, miter joins and a limit of 10, used by most of the cases.
    const LineStyle plain = style(2.5f, LineCapStyle::Butt, LineJoinStyle::Miter, 10);
    const Color fill = Color::calibratedRGB(0.2f, 0.6f, 0.9f);
    const std::vector<Case> cases = {
        {"plain", true, 1, plain, fill, [](GraphicsContext &) {}},
        {"hairline at device scale 2, unflipped", false, 2, style(0, LineCapStyle::Butt, LineJoinStyle::Miter, 10),
         fill, [](GraphicsContext &) {}},
        {"round caps, bevel joins", true, 1, style(4, LineCapStyle::Round, LineJoinStyle::Bevel, 10), fill,
         [](GraphicsContext &) {}},
        {"square caps, miter limit below one", true, 1, style(5, LineCapStyle::Square, LineJoinStyle::Miter, 0.5f),
         fill, [](GraphicsContext &) {}},
        {"translucent colour in another space", true, 1, plain, Color::calibratedWhite(0.3f, 0.55f),
         [](GraphicsContext &) {}},
        {"translucent context", true, 1, plain, fill, [](GraphicsContext &gc) { gc.setAlpha(0.45f); }},
        {"multiply, rotated", true, 1, plain, fill,
         [](GraphicsContext &gc) {
             gc.setBlendMode(BlendMode::Multiply);
             gc.concatCTM(AffineTransform::makeTranslation(8.5f, -4.25f));
             gc.concatCTM(AffineTransform::makeRotationByDegrees(11));
         }},
        {"in a translucent layer of bounds, clipped", true, 1, plain, fill,
         [](GraphicsContext &gc) {
             gc.setAlpha(0.6f);
             gc.beginTransparencyLayer(Rect(4, 2, 58, 44));
             gc.addClip(PathBase::withOvalInRect(Rect(10.5f, 6.25f, 44, 30)));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A translucent stroke, so the overlap of fill and line shows whether the fill was painted
        // first.
        const Color stroke = Color::calibratedRGB(0.8f, 0.1f, 0.3f, 0.7f);
        // The vector starts with one placeholder element; prepareFillAndLine appends the path
        // after whatever the vector already holds.
        std::vector<cairo_path_data_t> data = {cairo_path_data_t()};
        // Prepared once per case without a context, so nothing in the state can reach the prepared
        // data; only drawing from it meets setUp.
        const std::optional<PreparedFillAndLine> prepared =
            GraphicsContext::prepareFillAndLine(star, c.fill, stroke, c.line, data);
        ASSERT_TRUE(prepared);
        // What was there stays.
        ASSERT_GT(data.size(), 1u);
        // Skips the placeholder, so only the data prepareFillAndLine appended is drawn.
        const std::span<const cairo_path_data_t> path(data.data() + 1, data.size() - 1);
        // kept is the way: 1 draws from the prepared data, 0 sets the same paint in the state and
        // calls fillAndStrokePath.
        expectTwoWaysPaintAlike(c.flipped, c.deviceScale, [&](GraphicsContext &gc, int kept) {
            c.setUp(gc);
            if (kept) {
                EXPECT_TRUE(gc.fillAndStrokePrepared(path, *prepared));
            } else {
                gc.setFillColor(c.fill);
                gc.setStrokeColor(stroke);
                // Every line in these cases is one the state accepts; a refusal would stop the
                // reference way here.
                ASSERT_TRUE(gc.setLineStyle(c.line));
                EXPECT_TRUE(gc.fillAndStrokePath(star, GraphicsContext::LineSource::Context));
            }
            while (gc.transparencyLayerDepth() > 0)
                gc.endTransparencyLayer();
        });
    }
}

// What cannot be drawn as one plain fill and line is not prepared, and a
// shadow (cast by the fill and the line separately) is not drawn from it.
TEST(GraphicsContext, PreparingRefusesWhatIsNotOnePlainFillAndLine)
{
    // An ordinary path with a default line is prepared; each case breaks either the line or the
    // path.
    PathBase square = PathBase::withRect(Rect(4, 4, 20, 20));
    PathBase endless;
    endless.moveTo(Point(0, 0));
    // An x that is not finite is refused for preparing, as in the last case.
    endless.lineTo(Point(INFINITY, 3));
    LineStyle dashed;
    dashed.dash = {3, 1};
    LineStyle unnumbered;
    unnumbered.width = NAN;
    LineStyle unlimited;
    unlimited.miterLimit = INFINITY;
    struct Case {
        const char *name;
        const PathBase &path;
        LineStyle line;
    };
    const Case cases[] = {
        {"a dash", square, dashed},
        {"a width that is not a number", square, unnumbered},
        {"a miter limit that is not finite", square, unlimited},
        {"a point that is not finite", endless, LineStyle()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh, empty vector for each case; a refusal must leave it empty, with no partial path
        // appended.
        std::vector<cairo_path_data_t> data;
        EXPECT_FALSE(GraphicsContext::prepareFillAndLine(c.path, Color::red(), Color::blue(), c.line, data));
        EXPECT_TRUE(data.empty());
    }

    std::vector<cairo_path_data_t> data;
    // The same square with a default line is prepared, and drawing from it then meets a shadow.
    const auto prepared = GraphicsContext::prepareFillAndLine(square, Color::red(), Color::blue(), LineStyle(), data);
    ASSERT_TRUE(prepared);
    QImage image = blank(30, 30);
    paint(image, true, [&](GraphicsContext &gc) {
        gc.setShadow(gc.shadowForGraphic(0, 3, 2, Color::black(), 1));
        // With a shadow set, drawing from the prepared data is refused, and the comparison below
        // shows that nothing was drawn.
        EXPECT_FALSE(gc.fillAndStrokePrepared(data, *prepared));
    });
    EXPECT_EQ(image, blank(30, 30));
}

TEST(GraphicsContext, UnflippedContextRunsUpFromTheBottomLeftCorner)
{
    QImage image = blank(40, 30);
    // false asks for an unflipped context, where y runs up from the bottom of the image.
    paint(image, false, [](GraphicsContext &gc) {
        EXPECT_FALSE(gc.isFlipped());
        gc.setFillColor(Color::red());
        // In a 30-high image the rectangle covers rows 20 to 29, at the bottom, not the top.
        gc.fillRect(Rect(0, 0, 10, 10));
    });
    // Row 27 lies in the bottom ten rows, where an unflipped fill of 0 to 10 lands.
    EXPECT_TRUE(near(at(image, 2, 27), Red, 0));
    EXPECT_TRUE(near(at(image, 2, 2), White, 0));
}

TEST(GraphicsContext, StrokeCanUseTheContextLineStyle)
{
    QImage image = blank(40, 40);
    // The stroke colour is left at black, so green reads 0 where the line is and 255 elsewhere.
    paint(image, true, [](GraphicsContext &gc) {
        LineStyle style;
        style.width = 8;
        EXPECT_TRUE(gc.setLineStyle(style));
        PathBase path;
        // The line runs along y = 20; at width 8 it covers rows 16 to 23.
        path.moveTo(Point(0, 20));
        path.lineTo(Point(40, 20));
        path.setLineWidth(1);
        gc.strokePath(path, GraphicsContext::LineSource::Context);
    });
    // Row 17 lies within 4 of the line; a width-1 line would leave it white.
    EXPECT_EQ(at(image, 20, 17).g, 0); // 8 wide, not 1
    // Row 12 lies past the 8-wide line's edge.
    EXPECT_EQ(at(image, 20, 12).g, 255);
}

// --- Hairlines -----------------------------------------------------------------------

TEST(GraphicsContext, HairlineIsOneDevicePixelAtEveryZoomAndDeviceScale)
{
    struct Case {
        float zoom;
        qreal deviceScale;
    };
    // Zoom and device scale each at 1 and at larger values, so a hairline must stay one pixel
    // whatever scales it.
    for (Case c : {Case{1, 1}, Case{4, 1}, Case{1, 2}, Case{4, 2}}) {
        SCOPED_TRACE("zoom " + std::to_string(c.zoom) + ", device scale " + std::to_string(c.deviceScale));
        QImage image = blank(40, 40);
        // at reads image pixels, so with a ratio of 2 the row numbers below are device rows.
        image.setDevicePixelRatio(c.deviceScale);
        paint(image, true, [&c](GraphicsContext &gc) {
            gc.concatCTM(AffineTransform::makeScale(c.zoom, c.zoom));
            // Through the middle of device row 10.
            const float y = static_cast<float>(10.5 / (c.zoom * c.deviceScale));
            PathBase line;
            line.moveTo(Point(0, y));
            line.lineTo(Point(30, y));
            // Width 0 asks for a hairline, one device pixel wide whatever the scale.
            line.setLineWidth(0);
            EXPECT_TRUE(gc.strokePath(line));
        });
        // The line is black, so red reads 0 on row 10 and 255 on the rows just above and below.
        EXPECT_EQ(at(image, 5, 10).r, 0);
        EXPECT_EQ(at(image, 5, 9).r, 255);
        EXPECT_EQ(at(image, 5, 11).r, 255);
    }
}

// --- Blend modes and alpha ----------------------------------------------------------

using Rgb = std::array<double, 3>;

// The weights add up to 1, so a grey (v, v, v) has a luminosity of v.
double lum(const Rgb &c)
{
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

// Moves each channel towards the luminosity until all of them lie in 0..1 while the luminosity
// stays the same. For (1.2, 0.5, 0.5) the luminosity is 0.71 and red becomes 0.71 + 0.49 · 0.29 /
// 0.49 = 1.
Rgb clipColor(Rgb c)
{
    const double l = lum(c);
    // Taken once before the loop, so each channel is scaled by the same factors.
    const double n = std::min({c[0], c[1], c[2]});
    const double x = std::max({c[0], c[1], c[2]});
    for (double &v : c) {
        if (n < 0)
            v = l + (v - l) * l / (l - n);
        if (x > 1)
            v = l + (v - l) * (1 - l) / (x - l);
    }
    return c;
}

// Shifts every channel by the same amount, then brings them back into range with clipColor.
Rgb setLum(const Rgb &c, double l)
{
    const double d = l - lum(c);
    return clipColor({c[0] + d, c[1] + d, c[2] + d});
}

// The spread between the largest and the smallest channel.
double sat(const Rgb &c)
{
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}

// Rescales the channels so that the smallest is 0, the largest is s and the middle one keeps its
// proportion. (0.2, 0.5, 0.8) with s = 0.3 becomes (0, 0.15, 0.3).
Rgb setSat(Rgb c, double s)
{
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&c](int a, int b) { return c[a] < c[b]; });
    // References into c, so the writes below change c itself, whichever channels are smallest and
    // largest.
    double &mn = c[order[0]], &mid = c[order[1]], &mx = c[order[2]];
    if (mx > mn) {
        // mid must be worked out before mx is overwritten and before mn is set to 0, since it
        // reads both.
        mid = (mid - mn) * s / (mx - mn);
        mx = s;
    } else {
        // All channels equal: there is no hue to keep, so the result is black.
        mid = mx = 0;
    }
    mn = 0;
    return c;
}

// The blend of an opaque source over an opaque backdrop.
Rgb blend(BlendMode mode, const Rgb &cb, const Rgb &cs)
{
    auto each = [&](const std::function<double(double, double)> &f) {
        return Rgb{f(cb[0], cs[0]), f(cb[1], cs[1]), f(cb[2], cs[2])};
    };
    auto multiply = [](double b, double s) { return b * s; };
    auto screen = [](double b, double s) { return b + s - b * s; };
    // Doubles the source and multiplies below one half, screens above it.
    auto hardLight = [&](double b, double s) { return s <= 0.5 ? multiply(b, 2 * s) : screen(b, 2 * s - 1); };
    switch (mode) {
    case BlendMode::Normal:
        return cs;
    case BlendMode::Multiply:
        return each(multiply);
    case BlendMode::Screen:
        return each(screen);
    case BlendMode::Overlay:
        // Overlay is hard light with backdrop and source swapped.
        return each([&](double b, double s) { return hardLight(s, b); });
    case BlendMode::Darken:
        return each([](double b, double s) { return std::min(b, s); });
    case BlendMode::Lighten:
        return each([](double b, double s) { return std::max(b, s); });
    case BlendMode::ColorDodge:
        // A black backdrop stays black even under a white source; the test for b comes first.
        return each([](double b, double s) { return b == 0 ? 0 : s >= 1 ? 1 : std::min(1.0, b / (1 - s)); });
    case BlendMode::ColorBurn:
        return each([](double b, double s) {
            // Mirrors colour dodge: a white backdrop stays white, and a black source makes black.
            return b >= 1 ? 1 : s <= 0 ? 0 : 1 - std::min(1.0, (1 - b) / s);
        });
    case BlendMode::SoftLight:
        return each([](double b, double s) {
            if (s <= 0.5)
                return b - (1 - 2 * s) * b * (1 - b);
            // Below a backdrop of 0.25 a polynomial replaces the square root.
            const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
            return b + (2 * s - 1) * (d - b);
        });
    case BlendMode::HardLight:
        return each(hardLight);
    case BlendMode::Difference:
        return each([](double b, double s) { return std::fabs(b - s); });
    case BlendMode::Exclusion:
        return each([](double b, double s) { return b + s - 2 * b * s; });
    case BlendMode::Hue:
        // The four non-separable modes take hue, saturation and luminosity from one colour or the
        // other and end in setLum, which keeps every channel in range.
        return setLum(setSat(cs, sat(cb)), lum(cb));
    case BlendMode::Saturation:
        return setLum(setSat(cb, sat(cs)), lum(cb));
    case BlendMode::Color:
        return setLum(cs, lum(cb));
    case BlendMode::Luminosity:
        return setLum(cb, lum(cs));
    }
    // Reached only by values outside the enumerators, which the switch does not list.
    return cs;
}

TEST(GraphicsContext, EveryStoredBlendModeNumberBlendsByItsName)
{
    // One below and one above the accepted numbers are refused.
    EXPECT_FALSE(GraphicsContext::blendModeForNumber(-1));
    EXPECT_FALSE(GraphicsContext::blendModeForNumber(16));
    // Colours exact in eight bits, chosen so that every pair of modes differs.
    const Rgb cb{51 / 255.0, 128 / 255.0, 204 / 255.0};
    const Rgb cs{230 / 255.0, 77 / 255.0, 153 / 255.0};
    // Each number from 0 to 15 must give a mode whose value is the number itself, and blend as the
    // formula of that mode says.
    for (int number = 0; number <= 15; ++number) {
        SCOPED_TRACE("blend mode " + std::to_string(number));
        const std::optional<BlendMode> mode = GraphicsContext::blendModeForNumber(number);
        ASSERT_TRUE(mode);
        EXPECT_EQ(static_cast<int>(*mode), number);
        // The ground is the backdrop cb in eight bits, so the formula starts from exactly the
        // stored colour.
        QImage image = blank(10, 10, QColor(51, 128, 204));
        paint(image, true, [&](GraphicsContext &gc) {
            gc.setBlendModeNumber(number);
            gc.setFillColor(Color::calibratedRGB(static_cast<float>(cs[0]), static_cast<float>(cs[1]),
                                                 static_cast<float>(cs[2])));
            gc.fillRect(Rect(0, 0, 10, 10));
        });
        const Rgb expected = blend(*mode, cb, cs);
        // Clamps to 0..1 and rounds to a byte; a tolerance of 3 then covers the rounding of each
        // blend.
        auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
        EXPECT_TRUE(near(at(image, 5, 5), {byte(expected[0]), byte(expected[1]), byte(expected[2]), 255}, 3));
    }
}

TEST(GraphicsContext, GlobalAlphaScalesEveryOperation)
{
    QImage image = blank(30, 10);
    // A plain opaque red image for the drawImage call.
    QImage red(2, 2, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    paint(image, true, [&red](GraphicsContext &gc) {
        gc.setAlpha(0.5f);
        gc.setColor(Color::red());
        gc.fillRect(Rect(0, 0, 10, 10));
        // An empty source rectangle, as elsewhere in these tests, draws the whole image.
        gc.drawImage(red, Rect(10, 0, 10, 10), Rect());
        PathBase line;
        line.moveTo(Point(20, 5));
        line.lineTo(Point(30, 5));
        // A 10-wide line along y = 5 covers all ten rows of the image.
        line.setLineWidth(10);
        gc.strokePath(line);
    });
    // Half-opaque red over white: red stays 255, green and blue become 127.5, so 128 within 1.
    for (int x : {5, 15, 25})
        EXPECT_TRUE(near(at(image, x, 5), {255, 128, 128, 255}, 1)) << "x = " << x;
}

// --- Transparency layers ------------------------------------------------------------

TEST(GraphicsContext, TransparencyLayerCompositesItsContentOnce)
{
    // The same two overlapping fills with and without a layer, at a global alpha of 0.5.
    for (bool layer : {false, true}) {
        SCOPED_TRACE(layer ? "inside a layer" : "without a layer");
        QImage image = blank(40, 20);
        paint(image, true, [layer](GraphicsContext &gc) {
            gc.setAlpha(0.5f);
            gc.setFillColor(Color::red());
            if (layer) {
                gc.beginTransparencyLayer();
                // Inside the layer the fills are opaque, so their overlap is no darker than either
                // one.
                EXPECT_EQ(gc.alpha(), 1.0f); // alpha starts afresh inside
            }
            gc.fillRect(Rect(0, 0, 25, 20));
            gc.fillRect(Rect(15, 0, 25, 20));
            if (layer) {
                EXPECT_TRUE(gc.endTransparencyLayer());
            }
            // After the layer, the alpha set before it holds again.
            EXPECT_EQ(gc.alpha(), 0.5f);
        });
        const Pixel single = at(image, 5, 10);
        const Pixel overlap = at(image, 20, 10);
        // Either way a single fill composites once at 0.5.
        EXPECT_TRUE(near(single, {255, 128, 128, 255}, 1));
        // Inside a layer the overlap composites once, like the single fill; without a layer it
        // composites twice, 255 to 128 to 64.
        if (layer)
            EXPECT_TRUE(near(overlap, single, 0));
        else
            EXPECT_TRUE(near(overlap, {255, 64, 64, 255}, 1));
    }
}

TEST(GraphicsContext, TransparencyLayerAppliesItsBlendModeToTheWhole)
{
    // Mid-grey ground, so that multiplying by red gives (128, 0, 0) and by white leaves 128.
    QImage image = blank(20, 20, QColor(128, 128, 128));
    paint(image, true, [](GraphicsContext &gc) {
        gc.setBlendMode(BlendMode::Multiply);
        gc.beginTransparencyLayer();
        // Inside the layer the mode starts again as Normal, so the white fill replaces the red
        // instead of multiplying it.
        EXPECT_EQ(gc.blendMode(), BlendMode::Normal);
        gc.setFillColor(Color::red());
        gc.fillRect(Rect(0, 0, 20, 20));
        gc.setFillColor(Color::white());
        gc.fillRect(Rect(10, 0, 10, 20)); // white over red inside the layer, then multiplied
        gc.endTransparencyLayer();
    });
    // The left half is red multiplied into grey; the right half is white multiplied into grey,
    // which leaves the grey.
    EXPECT_TRUE(near(at(image, 5, 5), {128, 0, 0, 255}, 1));
    EXPECT_TRUE(near(at(image, 15, 5), {128, 128, 128, 255}, 1));
}

// A layer told where its content lies covers only that part of the clip;
// what it composites must not change by a single bit.
TEST(GraphicsContext, BoundedTransparencyLayerPaintsExactlyLikeAnUnboundedOne)
{
    struct Case {
        const char *name;
        bool flipped;
        qreal deviceScale;
        // setUp may leave a layer and state open; the save and restore around each drawing enclose
        // it.
        std::function<void(GraphicsContext &)> setUp; // alpha, blend, shadow, clip, transformation
        Rect bounds;                                  // around the ink, in the user space of the layer
        std::function<void(GraphicsContext &)> content;
    };
    // Filled and then stroked with miter joins, so the stroke reaches past the triangle's points.
    const auto strokedTriangle = [](GraphicsContext &gc) {
        PathBase path;
        path.moveTo(Point(10.3f, 10.7f));
        path.lineTo(Point(40.2f, 14.1f));
        path.lineTo(Point(22.6f, 35.9f));
        path.close();
        path.setLineWidth(3);
        gc.setFillColor(Color::calibratedRGB(0.2f, 0.6f, 0.9f));
        gc.fillPath(path);
        gc.setStrokeColor(Color::calibratedRGB(0.8f, 0.1f, 0.3f));
        gc.strokePath(path);
    };
    // The triangle and its stroke (the miter tips stay within 6 of it).
    const Rect triangle(4.3f, 4.7f, 41.9f, 37.2f);
    // Cases cover alpha, a blend mode under a transformation, a shadow at device scale 2
    // unflipped, a clip that cuts the ink, and a bounds of zero height in a nested layer.
    const std::vector<Case> cases = {
        {"translucent", true, 1, [](GraphicsContext &gc) { gc.setAlpha(0.5f); }, triangle, strokedTriangle},
        {"multiply over colour, rotated and scaled", true, 1,
         [](GraphicsContext &gc) {
             gc.setBlendMode(BlendMode::Multiply);
             gc.concatCTM(AffineTransform::makeTranslation(30.5f, 3.25f));
             gc.concatCTM(AffineTransform::makeRotationByDegrees(23));
             gc.concatCTM(AffineTransform::makeScale(1.3f, 0.9f));
         },
         triangle, strokedTriangle},
        {"shadow, unflipped, at device scale 2", false, 2,
         [](GraphicsContext &gc) {
             gc.setAlpha(0.8f);
             gc.setShadow(gc.shadowForGraphic(0.7f, 6, 4, Color::calibratedRGB(0, 0, 0.5f, 0.6f), 1));
         },
         triangle, strokedTriangle},
        {"screen inside a clip that cuts the ink", true, 1,
         [](GraphicsContext &gc) {
             gc.setBlendMode(BlendMode::Screen);
             gc.addClip(PathBase::withOvalInRect(Rect(15.5f, 8.25f, 40, 30)));
         },
         triangle, strokedTriangle},
        {"hairline on a bounds of no height, in a nested layer", true, 1,
         [](GraphicsContext &gc) {
             gc.setAlpha(0.6f);
             // Opens an outer layer; the bounded or unbounded layer of each way is then nested
             // inside it.
             gc.beginTransparencyLayer();
         },
         Rect(5.5f, 20.25f, 50, 0),
         [](GraphicsContext &gc) {
             PathBase line;
             line.moveTo(Point(5.5f, 20.25f));
             line.lineTo(Point(55.5f, 20.25f));
             line.setLineWidth(0);
             gc.setStrokeColor(Color::red());
             gc.strokePath(line);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // bounded is the way: 1 tells the layer the bounds of its ink, 0 leaves it unbounded.
        expectTwoWaysPaintAlike(c.flipped, c.deviceScale, [&](GraphicsContext &gc, int bounded) {
            gc.save();
            c.setUp(gc);
            if (bounded)
                gc.beginTransparencyLayer(c.bounds);
            else
                gc.beginTransparencyLayer();
            c.content(gc);
            EXPECT_TRUE(gc.endTransparencyLayer());
            // Closes the layer that setUp may have opened, before the state it was opened in is
            // restored.
            while (gc.transparencyLayerDepth() > 0)
                gc.endTransparencyLayer();
            gc.restore();
        });
    }
}

// Under a clip of whole pixels a layer on an image is drawn on a surface of
// the context's own rather than cairo's group; under any other clip it is
// cairo's group.  A clip just off the pixel grid around the whole image
// (which cuts nothing) takes the second way: both must composite the same
// bits.
TEST(GraphicsContext, LayerUnderAPixelClipPaintsExactlyLikeCairosGroup)
{
    struct Case {
        const char *name;
        bool flipped;
        qreal deviceScale;
        // The caller's cairo context clipped to whole pixels, borrowed.
        bool borrowedWithClip;
        // Draws everything, including its own layers, and must leave no layer open.
        std::function<void(GraphicsContext &)> draw;
    };
    // A filled, dashed and stroked star drawn with given paint, so the state's colours and line
    // play no part.
    const auto star = [](GraphicsContext &gc, const Color &fill) {
        LineStyle line;
        line.width = 2.5f;
        line.dash = {4, 1.5f};
        gc.fillAndStrokePath(selfCrossingStar(), fill, Color::calibratedRGB(0.8f, 0.1f, 0.3f, 0.9f), line);
    };
    const Color blue = Color::calibratedRGB(0.2f, 0.6f, 0.9f, 0.8f);
    // Wide enough to hold the star and its line.
    const Rect starBounds(4, 4, 60, 44);
    const auto shadow = [](GraphicsContext &gc) {
        gc.setShadow(gc.shadowForGraphic(0.7f, 5, 3, Color::calibratedRGB(0, 0, 0.5f, 0.6f), 1));
    };
    // Layers alone, with a shadow, nested, reaching past the image, many far smaller than a pixel,
    // and under a clip on a borrowed cairo context.
    const std::vector<Case> cases = {
        {"translucent, bounded", true, 1, false,
         [&](GraphicsContext &gc) {
             gc.setAlpha(0.55f);
             gc.beginTransparencyLayer(starBounds);
             star(gc, blue);
             gc.endTransparencyLayer();
         }},
        {"shadow and multiply, unbounded, unflipped at device scale 2", false, 2, false,
         [&](GraphicsContext &gc) {
             shadow(gc);
             gc.setBlendMode(BlendMode::Multiply);
             gc.beginTransparencyLayer();
             star(gc, blue);
             gc.endTransparencyLayer();
         }},
        {"nested: a shadowed layer inside a translucent one, at device scale 1.5", true, 1.5, false,
         [&](GraphicsContext &gc) {
             gc.setAlpha(0.6f);
             gc.beginTransparencyLayer();
             star(gc, Color::calibratedRGB(0.9f, 0.8f, 0.1f));
             gc.save();
             shadow(gc);
             gc.setBlendMode(BlendMode::Screen);
             gc.concatCTM(AffineTransform::makeTranslation(9.5f, 3.25f));
             gc.concatCTM(AffineTransform::makeRotationByDegrees(17));
             gc.beginTransparencyLayer(starBounds);
             star(gc, blue);
             gc.endTransparencyLayer();
             gc.restore();
             gc.endTransparencyLayer();
         }},
        {"bounds past the image's edges, a clip and a save left open inside", true, 1, false,
         [&](GraphicsContext &gc) {
             gc.setAlpha(0.7f);
             gc.concatCTM(AffineTransform::makeTranslation(-20.5f, 18.25f));
             // The layer is opened after the translation, so its bounds lie partly off the image.
             gc.beginTransparencyLayer(starBounds);
             gc.addClip(PathBase::withOvalInRect(Rect(10.5f, 6.25f, 44, 30)));
             // This save stays open inside the layer; ending the layer must close it too.
             gc.save();
             gc.concatCTM(AffineTransform::makeScale(1.2f, 1));
             star(gc, blue);
             gc.endTransparencyLayer();
             // Drawn after the layer has ended, to show that drawing still works and is in the
             // right place.
             star(gc, Color::calibratedRGB(0.1f, 0.7f, 0.2f, 0.5f));
         }},
        {"many graphics smaller than a pixel", true, 1, false,
         [&](GraphicsContext &gc) {
             // The star then spans about two pixels, and each of the many layers covers only a few
             // pixels.
             gc.concatCTM(AffineTransform::makeScale(0.037f, 0.037f));
             for (int i = 0; i < 40; ++i) {
                 gc.save();
                 // Spaced on a grid of 8 by 5; every third star has a shadow and every other one
                 // an alpha of 0.5.
                 gc.concatCTM(AffineTransform::makeTranslation(float(i % 8) * 190.3f, float(i / 8) * 230.7f));
                 if (i % 3 == 0)
                     shadow(gc);
                 gc.setAlpha(i % 2 ? 0.5f : 1.0f);
                 gc.beginTransparencyLayer(starBounds);
                 star(gc, Color::calibratedRGB(float(i) / 40, 0.5f, 0.3f));
                 gc.endTransparencyLayer();
                 gc.restore();
             }
         }},
        {"the caller's clip of whole pixels", true, 1, true,
         [&](GraphicsContext &gc) {
             shadow(gc);
             gc.setAlpha(0.8f);
             gc.beginTransparencyLayer(starBounds);
             star(gc, blue);
             gc.endTransparencyLayer();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // general is the way: 1 adds a clip that cuts nothing but lies off the pixel grid, 0
        // leaves the clip as it is.
        expectTwoWaysPaintAlike(c.deviceScale, [&](QImage &image, int general) {
            const auto draw = [&](GraphicsContext &gc) {
                if (general)
                    gc.addClipRect(Rect(-0.5f, -0.5f, 100, 100));
                c.draw(gc);
                // Every case ends its layers, so a context with one still open would show up here.
                EXPECT_EQ(gc.transparencyLayerDepth(), 0);
            };
            // All cases but the last draw through a context made for the image.
            if (!c.borrowedWithClip) {
                paint(image, c.flipped, draw);
                return;
            }
            // A cairo surface over the QImage's own bits, with the same 32-bit premultiplied
            // layout and the same stride, so what cairo draws lands in the image.
            cairo_surface_t *surface = cairo_image_surface_create_for_data(
                image.bits(), CAIRO_FORMAT_ARGB32, image.width(), image.height(), int(image.bytesPerLine()));
            cairo_t *cr = cairo_create(surface);
            // A clip on whole pixels, set before the context is made, so the context takes it over
            // from the caller.
            cairo_rectangle(cr, 3, 2, 50, 40);
            cairo_clip(cr);
            {
                // Made over the caller's cr in its own scope, so it is destroyed before cr is.
                GraphicsContext gc(cr, c.flipped);
                draw(gc);
                EXPECT_FALSE(gc.hasError());
            }
            cairo_destroy(cr);
            // Finished before being destroyed, so every pending drawing is in the image's bits
            // before expectTwoWaysPaintAlike compares them.
            cairo_surface_finish(surface);
            cairo_surface_destroy(surface);
        });
    }
}

// A clip set at a layer's own level, with no save inside the layer, belongs
// to the layer: it ends with it, and cairo must be able to close the group
// (a save left inside it put cairo in its error state, and nothing drew
// after).
TEST(GraphicsContext, AClipAtALayersOwnLevelEndsWithTheLayer)
{
    for (const bool bounded : {false, true}) {
        SCOPED_TRACE(bounded ? "bounded layer" : "unbounded layer");
        QImage image = blank(40, 40);
        paint(image, true, [bounded](GraphicsContext &gc) {
            if (bounded)
                gc.beginTransparencyLayer(Rect(0, 0, 40, 40));
            else
                gc.beginTransparencyLayer();
            // Set at the layer's own level: no save is open inside the layer.
            gc.addClip(rectPath(0, 0, 20, 40));
            gc.setFillColor(Color::red());
            EXPECT_TRUE(gc.fillPath(rectPath(0, 0, 40, 40)));
            // Ending the layer must also drop this clip; the blue fill outside it shows that it
            // has gone.
            EXPECT_TRUE(gc.endTransparencyLayer());
            gc.setFillColor(Color::blue());
            EXPECT_TRUE(gc.fillPath(rectPath(30, 0, 10, 40)));
        });
        // Red only where the fill met the clip, from 0 to 20; at 25 the clip kept it out, and at
        // 35 the blue drawn after the layer shows.
        EXPECT_TRUE(near(at(image, 5, 20), Red, 0));
        EXPECT_TRUE(near(at(image, 25, 20), White, 0));
        EXPECT_TRUE(near(at(image, 35, 20), Blue, 0));
    }
}

TEST(GraphicsContext, StateStackKeepsTransparencyLayersWhole)
{
    QImage image = blank(10, 10);
    paint(image, true, [](GraphicsContext &gc) {
        // At depth 0 there is nothing to restore and no layer to end, so both calls are refused.
        EXPECT_FALSE(gc.restore());
        EXPECT_FALSE(gc.endTransparencyLayer());
        gc.save();
        gc.setAlpha(0.25f);
        gc.beginTransparencyLayer();
        // The only state inside the layer is the layer's own, which restore may not pop.
        EXPECT_FALSE(gc.restore()); // the layer's own state
        gc.save();
        gc.setFillColor(Color::blue());
        // Ends the layer and pops the save left open inside it, so the depth falls back to the one
        // save made outside.
        EXPECT_TRUE(gc.endTransparencyLayer()); // restores the save inside
        EXPECT_EQ(gc.stateDepth(), 1);
        // The alpha set before the layer is back; inside the layer it was 1.
        EXPECT_EQ(gc.alpha(), 0.25f);
        EXPECT_TRUE(gc.restore());
        // Popping the outer save brings back the default alpha of 1.
        EXPECT_EQ(gc.alpha(), 1.0f);
    });
}

// --- Shadows ---------------------------------------------------------------------------

TEST(GraphicsContext, ShadowFallsAtTheSameOffsetInTheGraphicsOwnCoordinatesFlippedOrNot)
{
    // The default angle: (sin a · d, −cos a · d) is (7.07, 7.07) in the
    // graphic's own coordinates, whichever way they run on the device.
    const float angle = 3 * std::numbers::pi_v<float> / 4;
    const float distance = 10;
    struct Case {
        bool flipped;
        float zoom;
        bool layer;
        qreal deviceScale;
    };
    // Flipped and unflipped, at zooms 1 and 2, in and out of a layer, at device scales 1 and 2.
    const Case cases[] = {{true, 1, false, 1},  {false, 1, false, 1}, {true, 2, false, 1},
                          {false, 2, false, 1}, {true, 1, true, 1},   {false, 2, true, 1},
                          {true, 1, true, 2},   {false, 1, false, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.flipped ? "flipped" : "unflipped") + " at zoom " + std::to_string(c.zoom) +
                     (c.layer ? ", in a layer" : "") + ", device scale " + std::to_string(c.deviceScale));
        QImage image = blank(100, 100);
        image.setDevicePixelRatio(c.deviceScale);
        // Maps user points to image pixels, to find where to read each point with `at`.
        AffineTransform userToPixels;
        paint(image, c.flipped, [&](GraphicsContext &gc) {
            gc.concatCTM(AffineTransform::makeScale(c.zoom, c.zoom));
            userToPixels = gc.ctm();
            // gc.ctm() maps user space to points; appending the device scale turns them into
            // pixels of the image.
            userToPixels.append(AffineTransform::makeScale(c.deviceScale, c.deviceScale));
            gc.addClipRect(Rect(2, 2, 45, 45)); // the layer then starts away from the origin
            // The zoom goes to shadowForGraphic too, so the offset is the same in the graphic's
            // own coordinates at any zoom.
            EXPECT_TRUE(gc.setShadow(gc.shadowForGraphic(angle, distance, 0, Color::black(), c.zoom)));
            if (c.layer)
                gc.beginTransparencyLayer();
            gc.setFillColor(Color::red());
            gc.fillRect(Rect(10, 10, 20, 20));
            if (c.layer)
                gc.endTransparencyLayer();
        });
        auto pixelOf = [&](float x, float y) {
            const Point p = userToPixels.transformPoint(Point(x, y));
            // Floor picks the pixel that contains the point.
            return at(image, static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
        };
        // The middle of the red square.
        EXPECT_TRUE(near(pixelOf(20, 20), Red, 0));
        EXPECT_TRUE(near(pixelOf(33, 33), {0, 0, 0, 255}, 0)); // in (17.07, 17.07, 20, 20)
        EXPECT_TRUE(near(pixelOf(18, 36), {0, 0, 0, 255}, 0)); // near its far edges too
        // Right of the square and above the shadow's top at 17.07, so nothing lands there.
        EXPECT_TRUE(near(pixelOf(33, 12), White, 0));
        // Also inside the clip from 2 to 47, so only the direction of the offset keeps this pixel
        // white.
        EXPECT_TRUE(near(pixelOf(5, 5), White, 0)); // where the opposite offset would put it
    }
}

TEST(GraphicsContext, ShadowBlurIsAGaussianOfHalfTheBlurValue)
{
    QImage image = blank(120, 60);
    paint(image, true, [](GraphicsContext &gc) {
        ContextShadow shadow;
        // In the flipped image this puts the shadow 30 pixels below the fill.
        shadow.offset = Size(0, -30); // 30 down (base space runs up)
        shadow.blur = 8;              // sigma 4
        shadow.color = Color::black();
        gc.setShadow(shadow);
        gc.setFillColor(Color::white());
        // From x = −50 to 50 and from y = −100, so at column 20 only the fill's bottom edge is
        // near; the shadow's blur then varies with y alone.
        gc.fillRect(Rect(-50, -100, 100, 110)); // bottom edge at y = 10; the shadow's at 40
    });
    // Red at column 20, below the white fill, where the black shadow over white is all that shows:
    // 0 is white and 1 is black.
    auto darkness = [&image](int y) { return (255 - at(image, 20, y).r) / 255.0; };
    EXPECT_NEAR(darkness(30), 1.0, 0.02);    // well inside the shadow
    EXPECT_NEAR(darkness(39), 0.599, 0.06);  // half a pixel inside the edge: Φ(0.125)
    EXPECT_NEAR(darkness(43), 0.227, 0.05);  // Φ(−0.875)
    EXPECT_NEAR(darkness(48), 0.0228, 0.03); // two sigma out
    EXPECT_GT(darkness(43), darkness(45));   // it falls off smoothly
    // Far past the edge the blur has died out.
    EXPECT_NEAR(darkness(56), 0.0, 0.01);
}

TEST(GraphicsContext, ShadowOutsideALayerFallsPerOperationInsideOnTheWhole)
{
    for (bool layer : {false, true}) {
        SCOPED_TRACE(layer ? "layer" : "no layer");
        QImage image = blank(60, 60);
        paint(image, true, [layer](GraphicsContext &gc) {
            ContextShadow shadow;
            // Down and to the right by 5 in the flipped image.
            shadow.offset = Size(5, -5);
            shadow.color = Color::black();
            gc.setShadow(shadow);
            if (layer) {
                gc.beginTransparencyLayer();
                // A layer starts with no shadow; the shadow set before it falls from the whole
                // layer when it is composited.
                EXPECT_FALSE(gc.shadow()); // reset inside
            }
            gc.setFillColor(Color::red());
            gc.fillRect(Rect(10, 10, 30, 30));
            gc.setFillColor(Color::blue());
            // Drawn after the red square, so without a layer the blue rectangle's own shadow, from
            // y = 5 to 17, darkens the square.
            gc.fillRect(Rect(15, 0, 20, 12)); // its shadow reaches y = 17 over the red square
            if (layer)
                gc.endTransparencyLayer();
        });
        // Without a layer the blue's shadow lies over the red; with a layer the shadow of the
        // whole falls behind the red, which then shows.
        EXPECT_TRUE(near(at(image, 25, 14), layer ? Red : Pixel{0, 0, 0, 255}, 0));
        // x = 42 is right of the square and inside its shadow, from 15 to 45, in both cases.
        EXPECT_TRUE(near(at(image, 42, 30), {0, 0, 0, 255}, 0)); // the red square's own shadow
    }
}

TEST(GraphicsContext, ShadowOfAHugeGraphicStaysWithinTheClip)
{
    QImage image = blank(50, 50);
    paint(image, true, [](GraphicsContext &gc) {
        // A million device pixels wide, and a blur that reaches far: only the
        // part whose shadow can show is rendered.
        gc.concatCTM(AffineTransform::makeScale(100, 100));
        ContextShadow shadow;
        shadow.offset = Size(0, -10);
        shadow.blur = 40;
        shadow.color = Color::black();
        gc.setShadow(shadow);
        gc.setFillColor(Color::red());
        // Its bottom edge at user y 0.2 is device row 20.
        gc.fillRect(Rect(-5000, -5000, 10000, 5000.2f)); // ends at device y = 20
    });
    EXPECT_TRUE(near(at(image, 25, 10), Red, 0));
    // The shadow's edge at y = 30, blurred with sigma 20: half dark there.
    EXPECT_NEAR(at(image, 25, 30).r, 128, 8);
    // The centre of row 45 lies 15.5 past the edge, dark by Φ(−15.5 / 20) ≈ 0.22, so red is about
    // 255 · 0.78 ≈ 199.
    EXPECT_NEAR(at(image, 25, 45).r, 198, 10);
}

// --- Clip ------------------------------------------------------------------------------------

TEST(GraphicsContext, ClipAddsByIntersectionAndCanBeReplaced)
{
    QImage image = blank(60, 20);
    paint(image, true, [](GraphicsContext &gc) {
        gc.setFillColor(Color::red());
        // A base clip set outside every save; replaceClip below stays inside it.
        EXPECT_TRUE(gc.addBaseClip(rectPath(0, 0, 50, 20)));
        gc.save();
        // Two clips intersect: 0 to 30 and 10 to 40 leave 10 to 30.
        gc.addClip(rectPath(0, 0, 30, 20));
        gc.addClip(rectPath(10, 0, 30, 20));
        EXPECT_EQ(gc.clipBoundingBox(), Rect(10, 0, 20, 20));
        gc.fillRect(Rect(0, 0, 60, 10)); // rows 0..9, columns 10..29
        gc.save();
        // The clip is replaced, not intersected, but the base clip still cuts it from 35 to 60
        // back to 35 to 50.
        EXPECT_TRUE(gc.replaceClip(rectPath(35, 0, 25, 20))); // replaced, but within the base clip
        EXPECT_EQ(gc.clipBoundingBox(), Rect(35, 0, 15, 20));
        gc.setFillColor(Color::blue());
        gc.fillRect(Rect(0, 10, 60, 10)); // rows 10..19, columns 35..49
        gc.restore();
        // Restoring brings the intersected clip back.
        EXPECT_EQ(gc.clipBoundingBox(), Rect(10, 0, 20, 20));
        gc.restore();
        EXPECT_FALSE(gc.addBaseClip(rectPath(0, 0, 5, 5)) && gc.stateDepth() > 0);
    });
    EXPECT_TRUE(near(at(image, 5, 5), White, 0));
    EXPECT_TRUE(near(at(image, 15, 5), Red, 0));
    EXPECT_TRUE(near(at(image, 35, 5), White, 0));
    EXPECT_TRUE(near(at(image, 20, 15), White, 0));
    EXPECT_TRUE(near(at(image, 40, 15), Blue, 0));
    // x = 55 is past the base clip's edge at 50, so the blue fill does not reach it.
    EXPECT_TRUE(near(at(image, 55, 15), White, 0)); // outside the base clip
}

// The clip's box is remembered between questions: after every change of
// clip, transformation, state or layer it must still be cairo's own answer.
TEST(GraphicsContext, ClipBoundingBoxFollowsEveryChange)
{
    QImage image = blank(80, 60);
    paint(image, true, [](GraphicsContext &gc) {
        // Compares the context's box with cairo_clip_extents, in user space. It asks twice in a
        // row, so that a remembered answer and one just worked out must both agree with cairo.
        const auto check = [&gc](const char *step) {
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            cairo_clip_extents(gc.cairo(), &x1, &y1, &x2, &y2);
            EXPECT_EQ(gc.clipBoundingBox(), Rect(float(x1), float(y1), float(x2 - x1), float(y2 - y1))) << step;
            EXPECT_EQ(gc.clipBoundingBox(), Rect(float(x1), float(y1), float(x2 - x1), float(y2 - y1))) << step;
        };
        check("at the start");
        gc.addBaseClip(rectPath(2, 2, 70, 50));
        check("base clip");
        gc.save();
        gc.addClip(rectPath(5, 5, 40, 30));
        check("clip");
        // A scale changes the user-space box while the device clip stays the same.
        gc.concatCTM(AffineTransform::makeScale(2, 0.5f));
        check("scaled");
        gc.save();
        gc.concatCTM(AffineTransform::makeTranslation(3, 7));
        check("translated");
        // Replacing the clip is a change the remembered box must follow, inside a nested save.
        gc.replaceClip(rectPath(0, 0, 10, 10));
        check("replaced");
        gc.resetClip();
        check("reset");
        // A bounded layer may clip to its bounds, and the box must follow that too.
        gc.beginTransparencyLayer(Rect(1, 1, 4, 4));
        check("bounded layer");
        gc.addClip(rectPath(2, 2, 1, 1));
        check("clip inside the layer");
        gc.endTransparencyLayer();
        // The layer's clip ends with the layer, so the box must grow back.
        check("layer ended");
        gc.restore();
        check("restored once");
        // Setting and resetting the matrix each change the box in user space.
        gc.setCTM(AffineTransform::makeRotationByDegrees(30));
        check("set");
        gc.resetCTM();
        check("reset transformation");
        gc.restore();
        check("restored twice");
    });
}

TEST(GraphicsContext, BorrowedContextKeepsItsClipAsTheBaseAndIsGivenBackUnchanged)
{
    QImage image = blank(40, 10);
    // A cairo surface over the image's bits, with the caller's own clip and translation set before
    // the context is made.
    cairo_surface_t *surface = cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_ARGB32, 40, 10,
                                                                   static_cast<int>(image.bytesPerLine()));
    cairo_t *cr = cairo_create(surface);
    cairo_rectangle(cr, 0, 0, 20, 10);
    cairo_clip(cr);
    cairo_translate(cr, 1, 0);
    {
        // Made over the borrowed cr in its own scope, so it is destroyed, and cr handed back,
        // before the matrix is read below.
        GraphicsContext gc(cr, true);
        gc.concatCTM(AffineTransform::makeScale(2, 2));
        gc.setFillColor(Color::red());
        // Replaces only the context's clip; the caller's clip of 0 to 20 stays as the base.
        gc.replaceClip(rectPath(0, 0, 100, 100));
        gc.fillRect(Rect(0, 0, 100, 100));
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The caller's translation of 1 and unit scale are back; the context's scale of 2 is gone.
    EXPECT_EQ(m.x0, 1);
    EXPECT_EQ(m.xx, 1);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // Inside the caller's clip at 10, red; at 30, outside it, the fill never reached.
    EXPECT_TRUE(near(at(image, 10, 5), Red, 0));
    EXPECT_TRUE(near(at(image, 30, 5), White, 0));
}

// --- Shadings ----------------------------------------------------------------------------------

// Straight-alpha linear interpolation between stops, the colour function of
// a gradient.
struct Stops {
    // Positions must be in ascending order; equal positions give a step.
    std::vector<std::pair<float, std::array<float, 4>>> stops;

    std::array<float, 4> operator()(float t) const
    {
        // Outside the first and last positions the end colours hold.
        if (t <= stops.front().first)
            return stops.front().second;
        if (t >= stops.back().first)
            return stops.back().second;
        // Finds the first stop past t. The loop ends because t is below the last position, and pb
        // − pa is never 0 since pa ≤ t < pb. For stops at 0, 0.5, 0.5 and 1, t = 0.5 gives k = 3,
        // so the colour comes from the second stop at 0.5.
        std::size_t k = 1;
        while (stops[k].first <= t)
            ++k;
        const auto &[pa, ca] = stops[k - 1];
        const auto &[pb, cb] = stops[k];
        const float f = (t - pa) / (pb - pa);
        std::array<float, 4> c{};
        for (std::size_t i = 0; i < 4; ++i)
            c[i] = (1 - f) * ca[i] + f * cb[i];
        return c;
    }
    // The positions, given as a shading's breakpoints.
    std::vector<float> positions() const
    {
        std::vector<float> p;
        for (const auto &s : stops)
            p.push_back(s.first);
        return p;
    }
};

// The colour over white that straight alpha c composites to.
Pixel overWhite(const std::array<float, 4> &c)
{
    // c[0..2] over white at alpha c[3]. (0, 1, 0, 0.2) gives 0.8 · 255 = 204 for red and blue and
    // 255 for green.
    auto v = [&c](float x) { return static_cast<int>(std::lround((x * c[3] + (1 - c[3])) * 255)); };
    return {v(c[0]), v(c[1]), v(c[2]), 255};
}

TEST(GraphicsContext, AxialShadingMatchesStraightAlphaInterpolationAndHonoursItsExtends)
{
    // A middle stop at alpha 0.2, so interpolating in premultiplied form instead would give
    // different colours.
    const Stops stops{{{0.0f, {1, 0, 0, 1}}, {0.5f, {0, 1, 0, 0.2f}}, {1.0f, {0, 0, 1, 1}}}};
    struct Case {
        bool start, end;
    };
    // Each mix of extends, and each with breakpoints given or only the function to sample.
    for (Case c : {Case{true, true}, Case{false, false}, Case{true, false}, Case{false, true}}) {
        for (bool withStops : {true, false}) {
            SCOPED_TRACE(std::string("extend start ") + (c.start ? "on" : "off") + ", end " +
                         (c.end ? "on" : "off") + (withStops ? ", stops given" : ", sampled"));
            QImage image = blank(140, 10);
            paint(image, true, [&](GraphicsContext &gc) {
                Shading shading;
                // From x = 20 to 120, so t = (x − 20) / 100.
                shading.start = Point(20, 0);
                shading.end = Point(120, 0);
                shading.extendStart = c.start;
                shading.extendEnd = c.end;
                shading.function = stops;
                if (withStops)
                    shading.breakpoints = stops.positions();
                EXPECT_TRUE(gc.drawShading(shading));
            });
            // 69 and 70 lie on either side of the middle stop, at t 0.495 and 0.505.
            for (int x : {30, 45, 60, 69, 70, 95, 110}) {
                // Sampled at the centre of the pixel.
                const float t = (x + 0.5f - 20) / 100;
                EXPECT_TRUE(near(at(image, x, 5), overWhite(stops(t)), 2)) << "x = " << x;
            }
            // 5 is before the start and 130 past the end: the end colour when extended, the white
            // ground when not.
            EXPECT_TRUE(near(at(image, 5, 5), c.start ? Red : White, 1));
            EXPECT_TRUE(near(at(image, 130, 5), c.end ? Blue : White, 1));
        }
    }
}

// A path filled with a shading shows what clipping to the path and painting
// the shading shows; where that cannot be one fill, nothing is drawn and the
// caller is told to clip and paint.
TEST(GraphicsContext, PathFilledWithAShadingMatchesClippingAndPainting)
{
    const Stops stops{{{0.0f, {1, 0, 0, 1}}, {0.4f, {0, 1, 0, 0.5f}}, {1.0f, {0, 0, 1, 1}}}};
    PathBase oval;
    // Off the pixel grid, with even-odd, so the edges of both fill and clip are antialiased.
    oval.appendOvalInRect(Rect(10.3f, 6.7f, 97.5f, 51.2f));
    oval.setWindingRule(WindingRule::EvenOdd);
    // Carries the shading's unit coordinates onto the oval's part of the image, by scaling and
    // moving them.
    AffineTransform space = AffineTransform::makeTranslation(12, 9);
    space.prepend(AffineTransform::makeScale(90, 40));
    for (const Shading::Kind kind : {Shading::Kind::Axial, Shading::Kind::Radial}) {
        SCOPED_TRACE(kind == Shading::Kind::Axial ? "axial" : "radial");
        Shading shading;
        shading.kind = kind;
        shading.start = Point(0.2f, 0.3f);
        shading.end = kind == Shading::Kind::Axial ? Point(0.9f, 0.6f) : shading.start;
        // A radial shading centred at its start, with an end radius of 0.7 in the shading's own
        // units.
        shading.endRadius = kind == Shading::Kind::Axial ? 0 : 0.7f;
        shading.extendStart = shading.extendEnd = true;
        shading.function = stops;
        shading.breakpoints = stops.positions();
        QImage clipped = blank(120, 70);
        // The reference: clip to the oval, enter the shading's space and paint the shading.
        paint(clipped, true, [&](GraphicsContext &gc) {
            gc.save();
            ASSERT_TRUE(gc.addClip(oval));
            ASSERT_TRUE(gc.concatCTM(space));
            EXPECT_TRUE(gc.drawShading(shading));
            gc.restore();
        });
        QImage filled = blank(120, 70);
        paint(filled, true, [&](GraphicsContext &gc) { EXPECT_TRUE(gc.fillPathWithShading(oval, shading, space)); });
        // Every pixel is compared within 1, the edges included.
        for (int y = 0; y < filled.height(); ++y)
            for (int x = 0; x < filled.width(); ++x)
                ASSERT_TRUE(near(at(filled, x, y), at(clipped, x, y), 1)) << "at " << x << ", " << y;
    }

    struct Refusal {
        const char *label;
        std::function<void(GraphicsContext &, Shading &)> set;
    };
    // A shadow, an alpha or an extend at only one end make the shading more than one fill, so the
    // call is refused.
    const Refusal refusals[] = {
        {"a shadow", [](GraphicsContext &gc, Shading &) {
             gc.setShadow(ContextShadow{Size(3, -3), 2, Color::black()});
         }},
        {"an alpha", [](GraphicsContext &gc, Shading &) { gc.setAlpha(0.5f); }},
        {"one end extended", [](GraphicsContext &, Shading &shading) { shading.extendEnd = false; }},
    };
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.label);
        QImage image = blank(120, 70);
        paint(image, true, [&](GraphicsContext &gc) {
            Shading shading;
            shading.start = Point(0, 0);
            shading.end = Point(1, 0);
            shading.extendStart = shading.extendEnd = true;
            shading.function = stops;
            refusal.set(gc, shading);
            EXPECT_FALSE(gc.fillPathWithShading(oval, shading, space));
        });
        // The oval's middle stays white, so a refused fill draws nothing at all.
        EXPECT_TRUE(near(at(image, 60, 32), White, 0));
    }
}

// A small axial fill is handed to cairo along its axis where the pixels are:
// under any fill space and view it shows what clipping and painting shows.
TEST(GraphicsContext, AxialFillAlongItsDeviceAxisMatchesClippingAndPainting)
{
    const Stops stops{{{0.0f, {1, 0, 0, 1}}, {1.0f, {0, 0, 1, 1}}}};
    PathBase oval;
    // Off the pixel grid, like the oval above.
    oval.appendOvalInRect(Rect(20.3f, 14.7f, 31.5f, 21.2f));
    // The unit square onto the oval's box, and turned about its middle.
    const AffineTransform bounds(32, 0, 0, 22, 20, 14);
    // Scales the unit square to the box's size, centres it on the origin, turns it by 35 degrees
    // and moves it to the box's middle.
    AffineTransform rotated = AffineTransform::makeScale(32, 22);
    rotated.append(AffineTransform::makeTranslation(-16, -11));
    rotated.append(AffineTransform::makeRotationByDegrees(35));
    rotated.append(AffineTransform::makeTranslation(36, 25));
    struct Row {
        const char *name;
        AffineTransform space;
        AffineTransform view;
    };
    // The fill space and the view vary; with view left at the identity only the space is tested.
    const Row rows[] = {
        {"bounds", bounds, AffineTransform()},
        {"rotated", rotated, AffineTransform()},
        {"skewed", AffineTransform(32, 9, 14, 22, 18, 12), AffineTransform()},
        {"mirrored", AffineTransform(-32, 0, 0, 22, 52, 14), AffineTransform()},
        {"zoomed view", bounds, AffineTransform(1.75f, 0, 0, 1.75f, -13.5f, -9.25f)},
        {"turned view", bounds, AffineTransform(0.82f, 0.57f, -0.57f, 0.82f, 30, -8)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Shading shading;
        shading.start = Point(0.1f, 0.2f);
        shading.end = Point(0.95f, 0.7f);
        shading.extendStart = shading.extendEnd = true;
        shading.function = stops;
        shading.breakpoints = stops.positions();
        QImage clipped = blank(90, 70);
        paint(clipped, true, [&](GraphicsContext &gc) {
            // The view comes before the clip, so the clip and the fill both move with it.
            ASSERT_TRUE(gc.concatCTM(row.view));
            ASSERT_TRUE(gc.addClip(oval));
            ASSERT_TRUE(gc.concatCTM(row.space));
            EXPECT_TRUE(gc.drawShading(shading));
        });
        QImage filled = blank(90, 70);
        paint(filled, true, [&](GraphicsContext &gc) {
            ASSERT_TRUE(gc.concatCTM(row.view));
            // The space is given relative to the path's user space, as after the clip in the
            // reference.
            EXPECT_TRUE(gc.fillPathWithShading(oval, shading, row.space));
        });
        // Every pixel within 1, so the axis handed to cairo must give the same gradient across the
        // oval.
        for (int y = 0; y < filled.height(); ++y)
            for (int x = 0; x < filled.width(); ++x)
                ASSERT_TRUE(near(at(filled, x, y), at(clipped, x, y), 1)) << "at " << x << ", " << y;
    }
}

TEST(GraphicsContext, ShadingStopsAtOnePlaceMakeAHardEdge)
{
    // Two stops at 0.5: red up to there and blue from there, with nothing between.
    const Stops stops{
        {{0.0f, {1, 0, 0, 1}}, {0.5f, {1, 0, 0, 1}}, {0.5f, {0, 0, 1, 1}}, {1.0f, {0, 0, 1, 1}}}};
    QImage image = blank(100, 4);
    paint(image, true, [&](GraphicsContext &gc) {
        Shading shading;
        shading.start = Point(0, 0);
        shading.end = Point(100, 0);
        shading.function = stops;
        shading.breakpoints = stops.positions();
        gc.drawShading(shading);
    });
    // Pixel 49's centre is at t 0.495, red; pixel 50's is at 0.505, blue.
    EXPECT_TRUE(near(at(image, 49, 2), Red, 0));
    EXPECT_TRUE(near(at(image, 50, 2), Blue, 0));
}

TEST(GraphicsContext, RadialShadingMatchesItsFunctionAndExtends)
{
    const Stops stops{{{0.0f, {1, 1, 0, 1}}, {1.0f, {0, 0, 1, 0.5f}}}};
    struct Case {
        bool start, end;
    };
    for (Case c : {Case{true, true}, Case{false, false}, Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(std::string("extend start ") + (c.start ? "on" : "off") + ", end " +
                     (c.end ? "on" : "off"));
        QImage image = blank(100, 100);
        paint(image, true, [&](GraphicsContext &gc) {
            Shading shading;
            shading.kind = Shading::Kind::Radial;
            // Concentric circles about (50, 50), radius 10 at the start and 40 at the end.
            shading.start = shading.end = Point(50, 50);
            shading.startRadius = 10;
            shading.endRadius = 40;
            shading.extendStart = c.start;
            shading.extendEnd = c.end;
            shading.function = stops;
            shading.breakpoints = stops.positions();
            gc.drawShading(shading);
        });
        for (int x : {62, 70, 80, 88}) {
            // Distance from the centre of the pixel on row 50, whose centre lies 0.5 below the
            // circles' centre.
            const double r = std::hypot(x + 0.5 - 50, 0.5);
            // t = 0 on the start circle and 1 on the end circle; at x = 62, r ≈ 12.51 and t ≈
            // 0.084.
            const float t = static_cast<float>((r - 10) / 30);
            EXPECT_TRUE(near(at(image, x, 50), overWhite(stops(t)), 2)) << "x = " << x;
        }
        // At 52 the radius is about 2.5, inside the start circle: the start colour when extended,
        // white when not.
        EXPECT_TRUE(near(at(image, 52, 50), c.start ? Pixel{255, 255, 0, 255} : White, 1));
        // At 96 the radius is about 46.5, past the end circle: half-opaque blue over white, (128,
        // 128, 255), when extended.
        EXPECT_TRUE(near(at(image, 96, 50), c.end ? overWhite(stops(1)) : White, 1));
    }
}

// --- Images -----------------------------------------------------------------------------------

QImage twoRowImage()
{
    // Top row red, bottom row green.
    QImage image(1, 2, QImage::Format_ARGB32_Premultiplied);
    // Row 0 is red and row 1 green, in QImage's top-down rows.
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(0, 1, qRgba(0, 255, 0, 255));
    return image;
}

TEST(GraphicsContext, ImageRowsFollowTheImageOrigin)
{
    QImage image = blank(20, 40);
    paint(image, true, [](GraphicsContext &gc) {
        // The left half with a bottom-left origin and the right half with a top-left one, in a
        // flipped context.
        gc.drawImage(twoRowImage(), Rect(0, 0, 10, 40), Rect(), CompositeOperation::SourceOver, 1,
                     ImageOrigin::BottomLeft);
        gc.drawImage(twoRowImage(), Rect(10, 0, 10, 40), Rect(), CompositeOperation::SourceOver, 1,
                     ImageOrigin::TopLeft);
    });
    // An ordinary image has its bottom row at the smaller y: in this y-down
    // space it stands on its head.
    EXPECT_TRUE(near(at(image, 5, 2), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(near(at(image, 5, 37), Red, 0));
    // With a top-left origin the image's top row stays at the top.
    EXPECT_TRUE(near(at(image, 15, 2), Red, 0));
    EXPECT_TRUE(near(at(image, 15, 37), {0, 255, 0, 255}, 0));
}

TEST(GraphicsContext, ImageSourceRectanglePicksPartOfTheImage)
{
    QImage image = blank(10, 10);
    paint(image, true, [](GraphicsContext &gc) {
        // Rows counted from the bottom: row 0 is the green one.
        gc.drawImage(twoRowImage(), Rect(0, 0, 10, 10), Rect(0, 0, 1, 1));
    });
    // A 1 by 1 source covers the green row alone, so the whole destination must be green, its
    // corners included.
    EXPECT_TRUE(near(at(image, 5, 5), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(near(at(image, 0, 0), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(near(at(image, 9, 9), {0, 255, 0, 255}, 0));
}

TEST(GraphicsContext, ImageCopyReplacesWhileSourceOverComposites)
{
    // An opaque red image; drawn at alpha 0.5 below.
    QImage red(2, 2, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    QImage image = blank(20, 10, QColor(0, 0, 255));
    paint(image, true, [&red](GraphicsContext &gc) {
        // Copy replaces what is there: the left half becomes half-transparent red with no blue
        // under it.
        gc.drawImage(red, Rect(0, 0, 10, 10), Rect(), CompositeOperation::Copy, 0.5f);
        gc.drawImage(red, Rect(10, 0, 10, 10), Rect(), CompositeOperation::SourceOver, 0.5f);
    });
    // Read as the raw premultiplied word, since a pixel copied in is no longer opaque.
    const QRgb copied = reinterpret_cast<const QRgb *>(image.constScanLine(5))[5];
    EXPECT_EQ(qAlpha(copied), 128);
    EXPECT_EQ(qRed(copied), 128); // premultiplied red at half alpha, the blue gone
    EXPECT_EQ(qBlue(copied), 0);
    // Half red over blue: red 127.5, blue 127.5, within 1 of 128 and 127.
    EXPECT_TRUE(near(at(image, 15, 5), {128, 0, 127, 255}, 1));
}

TEST(GraphicsContext, ImageOfAnotherFormatIsConverted)
{
    // A 24-bit format with no alpha, unlike the premultiplied ARGB32 of the other images.
    QImage indexed(2, 2, QImage::Format_RGB888);
    indexed.fill(QColor(0, 0, 255));
    QImage image = blank(10, 10);
    paint(image, true,
          [&indexed](GraphicsContext &gc) { gc.drawImage(indexed, Rect(0, 0, 10, 10), Rect()); });
    EXPECT_TRUE(near(at(image, 5, 5), Blue, 0));
}

// --- Guards ----------------------------------------------------------------------------------

TEST(GraphicsContext, RefusedInputDoesNotBlankLaterDrawing)
{
    QImage image = blank(20, 20);
    // Used through a pointer to the end and released with reset before the pixels are read.
    auto gc = GraphicsContext::forImage(image, true);
    PathBase bad;
    bad.moveTo(Point(0, 0));
    // A point that is not a number; the fill, stroke and clip below refuse the whole path.
    bad.lineTo(Point(std::nanf(""), 5));
    bad.lineTo(Point(10, 10));
    EXPECT_FALSE(gc->fillPath(bad));
    EXPECT_FALSE(gc->strokePath(bad));
    EXPECT_FALSE(gc->addClip(bad));
    // A scale of 0 cannot be inverted, and a translation that is not finite is refused too.
    EXPECT_FALSE(gc->concatCTM(AffineTransform::makeScale(0, 1)));
    EXPECT_FALSE(gc->setCTM(AffineTransform(1, 0, 0, 1, INFINITY, 0)));
    // Tiny but invertible scales are cairo's to handle; nothing may break.
    EXPECT_TRUE(gc->concatCTM(AffineTransform::makeScale(1e-30f, 1e-30f)));
    // Applied twice, so the product of 10^-60 is below float range; it must still be accepted and
    // the fill drawn.
    EXPECT_TRUE(gc->concatCTM(AffineTransform::makeScale(1e-30f, 1e-30f)));
    EXPECT_TRUE(gc->fillRect(Rect(0, 0, 10, 10)));
    // Back to the identity, so the drawing below lands where the checks expect it.
    gc->resetCTM();
    LineStyle style;
    // A negative length and a dash of only zeros are both refused for the state's line.
    style.dash = {-1, 2};
    EXPECT_FALSE(gc->setLineStyle(style));
    style.dash = {0, 0};
    EXPECT_FALSE(gc->setLineStyle(style));
    // Refused input of every kind: a rectangle that is not a number, an empty image, a shadow
    // offset that is not a number, and a shading whose end is not finite.
    EXPECT_FALSE(gc->fillRect(Rect(0, 0, NAN, 3)));
    EXPECT_FALSE(gc->drawImage(QImage(), Rect(0, 0, 5, 5), Rect()));
    ContextShadow shadow;
    shadow.offset = Size(NAN, 0);
    EXPECT_FALSE(gc->setShadow(shadow));
    Shading shading;
    shading.end = Point(INFINITY, 0);
    shading.function = [](float) { return std::array<float, 4>{0, 0, 0, 1}; };
    EXPECT_FALSE(gc->drawShading(shading));

    // A path's own bad dash is drawn solid rather than handed to cairo.
    PathBase line;
    line.moveTo(Point(0, 15));
    line.lineTo(Point(20, 15));
    line.setLineWidth(2);
    const float dash[] = {-3, 1};
    line.setLineDash(dash, 0);
    // Stroked solid with black at width 2 along y = 15, covering rows 14 and 15.
    EXPECT_TRUE(gc->strokePath(line));

    gc->setFillColor(Color::red());
    EXPECT_TRUE(gc->fillRect(Rect(0, 0, 10, 10)));
    // None of the refusals above left cairo in its error state.
    EXPECT_FALSE(gc->hasError());
    gc.reset();
    // The red fill shows, and so does the solid line, at (5, 15). At (15, 5) nothing was drawn,
    // since the fill at the tiny scale was far below a pixel.
    EXPECT_TRUE(near(at(image, 5, 5), Red, 0));
    EXPECT_TRUE(near(at(image, 5, 15), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(near(at(image, 15, 5), White, 0));
}

TEST(GraphicsContext, ReportsWhenCairoFailsAnyway)
{
    QImage image = blank(10, 10);
    auto gc = GraphicsContext::forImage(image, true);
    EXPECT_FALSE(gc->hasError());
    EXPECT_TRUE(gc->errorString().isEmpty());
    // A zero scale given straight to cairo puts it in its error state, which the context then
    // reports.
    cairo_scale(gc->cairo(), 0, 0); // straight to cairo, past the guards
    EXPECT_TRUE(gc->hasError());
    EXPECT_FALSE(gc->errorString().isEmpty());
    // Once cairo is in its error state, drawing is refused.
    EXPECT_FALSE(gc->fillRect(Rect(0, 0, 10, 10)));
}

} // namespace
