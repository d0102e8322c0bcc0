/*
 * Checks the shipped brush list and how a brush stroke lays brush shapes along a path. Each test
 * builds a TDBezierGraphic whose stroke style is switched to BrushStroke with a brush index and a
 * width. It then either renders the graphic into a 220 by 100 image and counts opaque pixels, or
 * asks the stroke style for bounds, mapped strokes and hits. Brushes are found by key rather than
 * by a fixed index. Most tests use a horizontal line at y 50 from x 10 to 210, so a width of 20
 * spans rows 40 to 60.
 */
#include "model/TDBrush.h"

#include "ModelTestDoubles.h"
#include "StyleTestDoubles.h"
#include "model/TDBezierGraphic.h"
#include "model/TDLayer.h"
#include "model/TDStrokeStyle.h"

#include <gtest/gtest.h>

using namespace scrivane;
using scrivane::test::pixelAt;
using scrivane::test::renderImage;

namespace {

// Returns the position of the brush whose key matches. A missing key records a non-fatal failure
// and falls back to index 0, so the calling test still runs, but against the first brush.
int brushNamed(const QString &key)
{
    const auto &list = TDBrush::brushes();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].key() == key)
            return int(i);
    ADD_FAILURE() << "no brush " << key.toStdString();
    return 0;
}

// The brush index is passed through unchecked, which lets tests hand in indices outside the list.
std::shared_ptr<TDBezierGraphic> brushGraphic(const PathBase &path, int brush, float width)
{
    auto graphic = std::make_shared<TDBezierGraphic>();
    graphic->setBezierPath(std::make_shared<TDBezierPath>(path));
    TDStrokeStyle &stroke = *graphic->strokeStyle();
    stroke.setStyle(TDStrokeStyle::BrushStroke);
    stroke.setBrush(brush);
    stroke.setStrokeWidth(width);
    return graphic;
}

PathBase straight(Point a, Point b)
{
    PathBase path;
    path.moveTo(a);
    path.lineTo(b);
    return path;
}

// With no view the graphic draws normally; the outline test passes a DrawTarget here to change how
// it is drawn.
QImage draw(TDGraphic &graphic, TDDrawProtocol *view = nullptr)
{
    return renderImage(220, 100, [&](GraphicsContext &c) { graphic.drawInView(view, c); });
}

// How many pixels of column x are mostly covered.
int coveredInColumn(const QImage &image, int x)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        n += pixelAt(image, x, y).a > 128 ? 1 : 0;
    return n;
}

} // namespace

TEST(TDBrush, TheShippedListHasShapesNamesAndPreviews)
{
    const auto &list = TDBrush::brushes();
    // At least five brushes are expected, and each must have shapes, a display name and a preview
    // image.
    ASSERT_GE(list.size(), 5u);
    for (const TDBrush &brush : list) {
        SCOPED_TRACE(brush.key().toStdString());
        EXPECT_FALSE(brush.paths().empty());
        EXPECT_FALSE(brush.name().isEmpty());
        EXPECT_FALSE(brush.image().isNull());
    }
}

TEST(TDBrush, ABadBoxKeepsItsPlaceAndDrawsNothing)
{
    // This entry's Bounds has three numbers instead of four, so it cannot be read as a box.
    PropertyList entry{PropertyList::Dictionary()};
    entry.insert("Name", QString("Broken"));
    entry.insert("Bounds", QString("0,0,100"));
    PropertyList alpha{PropertyList::Array()};
    alpha.append(2.0);
    // good starts as a copy of entry, so it shares the name; it then gets a four-number box, an
    // opacity of 2 and one rectangle path.
    PropertyList good = entry;
    good.insert("Bounds", QString("0,0,100,20"));
    good.insert("Alpha", alpha);
    PropertyList paths{PropertyList::Array()};
    paths.append(TDBezierPath(PathBase::withRect(Rect(0, 0, 100, 20))).toYAML());
    good.insert("Paths", paths);
    // Both entries come back in order, and the broken one keeps its slot with no shapes, so later
    // brushes keep their indices.
    const std::vector<TDBrush> list = TDBrush::readList({entry, good});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].paths().empty());
    ASSERT_EQ(list[1].paths().size(), 1u);
    EXPECT_EQ(list[1].alpha(), std::vector<float>{1.0f}) << "an opacity is clamped";
    // Shapes are normalised to their box. x is divided by the width 100, so the right edge at 100
    // becomes 1. y is measured from the box middle 10 over the height 20, so the top edge becomes
    // (0 - 10) / 20 = -0.5.
    const Rect unit = list[1].paths()[0].bounds();
    EXPECT_NEAR(unit.minY(), -0.5f, 1e-6);
    EXPECT_NEAR(unit.maxX(), 1, 1e-6);
}

TEST(TDBrush, APlainBrushCoversItsWidthAlongThePath)
{
    auto graphic = brushGraphic(straight(Point(10, 50), Point(210, 50)), brushNamed("Plain"), 20);
    const QImage image = draw(*graphic);
    // Column 110 lies mid-path and column 20 near its start. Columns 5 and 215 lie past the ends
    // at x 10 and 210, where nothing may be drawn.
    EXPECT_NEAR(coveredInColumn(image, 110), 20, 1);
    EXPECT_NEAR(coveredInColumn(image, 20), 20, 1);
    EXPECT_EQ(coveredInColumn(image, 5), 0);
    EXPECT_EQ(coveredInColumn(image, 215), 0);
    // Half the width, 10, on either side of y 50 gives the span 40 to 60.
    const Rect bounds = graphic->strokeStyle()->strokeBounds();
    EXPECT_NEAR(bounds.minY(), 40, 0.01);
    EXPECT_NEAR(bounds.maxY(), 60, 0.01);
}

TEST(TDBrush, PressureWidensTheStrokeWhereTheCurveRises)
{
    auto graphic = brushGraphic(straight(Point(10, 50), Point(210, 50)), brushNamed("Plain"), 20);
    TDStrokeStyle &stroke = *graphic->strokeStyle();
    // The curve maps the position along the path, from 0 to 1, linearly onto a factor from 0 to 2.
    // The stroke width is scaled by this factor once pressure is on.
    stroke.pressure().setPressureArray({Point(0, 0), Point(1, 2)});
    // This is measured before pressure is switched on, so it shows that setting a curve alone
    // changes nothing.
    const int before = coveredInColumn(draw(*graphic), 190);
    stroke.pressure().setUsesPressure(true);
    const QImage image = draw(*graphic);
    EXPECT_EQ(before, 20) << "off, the curve changes nothing";
    // Column 30 is (30 - 10) / 200 = 0.1 along the path. That gives a factor of 0.2 and a width of
    // 20 * 0.2 = 4. Column 190 is 0.9 along, which gives 20 * 1.8 = 36.
    EXPECT_NEAR(coveredInColumn(image, 30), 4, 1.5);   // factor 0.2 at a tenth
    EXPECT_NEAR(coveredInColumn(image, 110), 20, 1.5); // 1 in the middle
    EXPECT_NEAR(coveredInColumn(image, 190), 36, 1.5); // 1.8 at nine tenths
}

TEST(TDBrush, EveryShapeIsLaidAlongEverySubpathShapesOutermost)
{
    // Three separate subpaths, at y 20, 50 and 80, each run from x 10 to 210.
    PathBase three;
    for (float y : {20.0f, 50.0f, 80.0f}) {
        three.moveTo(Point(10, y));
        three.lineTo(Point(210, y));
    }
    auto graphic = brushGraphic(three, brushNamed("Double line"), 20);
    // Double line has two shapes, so three subpaths give six mapped strokes, grouped by shape.
    // Entries 0 to 2 are shape 0 on each subpath, and 3 to 5 are shape 1.
    const std::vector<TDBezierPath> &strokes = graphic->strokeStyle()->allStrokesMapped();
    ASSERT_EQ(strokes.size(), 6u);
    const float y[] = {20, 50, 80};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Rect b = strokes[i].bounds();
        // At width 20, shape 0 sits 7.5 above its line and shape 1 sits 7.5 below. For example,
        // entry 4 is shape 1 on y 50, centred at 57.5.
        EXPECT_NEAR(b.midY(), y[i % 3] + (i < 3 ? -7.5f : 7.5f), 0.01) << "shape " << i / 3;
    }
}

TEST(TDBrush, EachShapeTakesItsOwnOpacity)
{
    // Soft edge: three bands of growing opacity, the widest the faintest.
    auto graphic = brushGraphic(straight(Point(10, 50), Point(210, 50)), brushNamed("Soft edge"), 20);
    const QImage image = draw(*graphic);
    // Row 41 is 9 from the centre, in the outermost and faintest band, and is expected at about a
    // quarter of full opacity; the centre row is fully opaque.
    EXPECT_NEAR(pixelAt(image, 110, 41).a, 64, 3);
    EXPECT_EQ(pixelAt(image, 110, 50).a, 255);
}

TEST(TDBrush, AnIndexOutsideTheListDrawsNothing)
{
    // Both -1 and 999 fall outside the list. The stroke then neither draws nor hits anything, yet
    // it keeps the index, so writing it out gives back what was set.
    for (int index : {-1, 999}) {
        SCOPED_TRACE(index);
        auto graphic = brushGraphic(straight(Point(10, 50), Point(210, 50)), index, 20);
        const QImage image = draw(*graphic);
        EXPECT_EQ(coveredInColumn(image, 110), 0);
        EXPECT_FALSE(graphic->strokeStyle()->intersectsPoint(Point(110, 50)));
        EXPECT_EQ(graphic->strokeStyle()->toYAML().value("Brush").toInteger(), index) << "kept as read";
    }
}

TEST(TDBrush, HitsFollowTheShapesNotTheLine)
{
    auto plain = brushGraphic(straight(Point(10, 50), Point(210, 50)), brushNamed("Plain"), 20);
    // Plain covers rows 40 to 60, so 58 is inside and 62 is outside.
    EXPECT_TRUE(plain->strokeStyle()->intersectsPoint(Point(110, 58)));
    EXPECT_FALSE(plain->strokeStyle()->intersectsPoint(Point(110, 62)));
    // The tapered brush is a point at both ends.
    auto tapered = brushGraphic(straight(Point(10, 50), Point(210, 50)), brushNamed("Tapered"), 20);
    EXPECT_TRUE(tapered->strokeStyle()->intersectsPoint(Point(110, 58)));
    // At x 12, just past the start at x 10, the tapered shape is still too thin to reach 8 off the
    // line. hitTest on the whole graphic still finds the middle of the stroke.
    EXPECT_FALSE(tapered->strokeStyle()->intersectsPoint(Point(12, 58)));
    EXPECT_TRUE(tapered->hitTest(Point(110, 55)));
}

TEST(TDBrush, OutlineViewDrawsTheShapesAsHairlines)
{
    auto graphic = brushGraphic(straight(Point(10, 50), Point(210, 50)), brushNamed("Plain"), 20);
    styletest::DrawTarget outline(true);
    const QImage image = draw(*graphic, &outline);
    // The hairline follows the shape's upper edge at y 40 and may land in row 40 or row 39. The
    // centre, which would be filled outside outline view, stays empty.
    EXPECT_GT(pixelAt(image, 110, 40).a + pixelAt(image, 110, 39).a, 0);
    EXPECT_EQ(pixelAt(image, 110, 50).a, 0);
}

// In outline view a brush stroke is picked where its shapes' outlines are
// drawn, not on the path they follow.
TEST(TDBrush, OutlineViewHitsTheShapesOutlines)
{
    // The graphic goes into a layer of a recorded document that the canvas is built on, so
    // flipping canvas.outline changes what hitTest reports.
    scrivane::test::RecordingDocument document;
    scrivane::test::RecordingCanvas canvas{&document};
    auto layer = TDLayer::layerWithName(QStringLiteral("Layer 1"), &document);
    document.layers.push_back(layer);
    document.setCurrentLayer(layer.get());
    auto graphic = brushGraphic(straight(Point(10, 50), Point(210, 50)), brushNamed("Plain"), 20);
    layer->addGraphic(graphic);
    canvas.outline = true;
    // The points sit at x 110 across the band from 40 to 60: near each edge, on the path itself,
    // inside the band and beyond it.
    const struct {
        const char *name;
        Point point;
        bool hit;
    } rows[] = {{"on the shape's upper edge", Point(110, 40.5f), true},
                {"on the shape's lower edge", Point(110, 59.5f), true},
                {"on the path the brush follows", Point(110, 50), false},
                {"inside the shape", Point(110, 45), false},
                {"outside the shape", Point(110, 64), false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(graphic->hitTest(row.point), row.hit);
    }
    // Out of outline view the whole shape is hit.
    canvas.outline = false;
    EXPECT_TRUE(graphic->hitTest(Point(110, 45)));
}

TEST(TDBrush, BrushStrokesFollowTheStrokeTransformation)
{
    auto graphic = brushGraphic(straight(Point(10, 50), Point(210, 50)), brushNamed("Plain"), 10);
    // The brush is laid along the path in stroke space: a stroke space
    // scaled twice across doubles its width on the canvas.
    graphic->setStrokeTransformation(AffineTransform(1, 0, 0, 2, 0, -50)); // y = 50 stays

    // The transform y' = 2y - 50 keeps y 50 in place, and the 10-wide brush in stroke space covers
    // 20 rows on the canvas, so 58 falls inside.
    EXPECT_NEAR(coveredInColumn(draw(*graphic), 110), 20, 1);
    EXPECT_TRUE(graphic->strokeStyle()->intersectsPoint(Point(110, 58)));
}
