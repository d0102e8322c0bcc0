/*
 * Checks the stroke style's defaults, its width threshold, the scaling of dash patterns between
 * stroke widths and points, and the undo step of every setter. It also covers stroke bounds and
 * their cache, hit tests, dictionary and keyed-archive round trips, and the pixels each kind of
 * stroke paints. Tests that need an undo stack or invalidation use GraphicInDocument, whose
 * document records both; the others build a bare TDStrokeStyle or a PathGraphic with no document.
 * Pixels are read back with pixelAt, either from paintedImage or from a GraphicsContext drawing
 * into a QImage.
 */
#include "model/TDStrokeStyle.h"

#include "StyleTestDoubles.h"
#include "model/TDModelArchiving.h"
#include "platform/ArchivedColor.h"
#include "platform/ArchivedPoint.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace scrivane;
using namespace scrivane::styletest;

namespace {

// Paints only the graphic's stroke style, not its fill, and returns the image paintedImage makes;
// view is null unless a test passes an outline DrawTarget.
QImage render(TDGraphic &graphic, TDDrawProtocol *view = nullptr)
{
    return paintedImage(
        [&](GraphicsContext &context) { graphic.strokeStyle()->drawInGraphic(graphic, view, context); });
}

// A 40-point line at y = 20 from x = 10 to x = 50; later checks rest on these numbers, such as the
// flat path bounds Rect(10, 20, 40, 0) and pixel probes at x = 30.
PathBase horizontalLine()
{
    PathBase line;
    line.moveTo(Point(10, 20));
    line.lineTo(Point(50, 20));
    return line;
}

} // namespace

// Cap 0 draws butt ends and join 0 mitres, as the drawing and bounds tests below use them; arrow
// sizes are per cent, so 100 is the natural size.
TEST(TDStrokeStyle, NewStyleDefaults)
{
    TDStrokeStyle stroke;
    EXPECT_EQ(stroke.style(), TDStrokeLine);
    EXPECT_EQ(stroke.color(), Color::black());
    EXPECT_FLOAT_EQ(stroke.strokeWidth(), 1);
    EXPECT_EQ(stroke.capStyle(), 0);
    EXPECT_EQ(stroke.joinStyle(), 0);
    EXPECT_TRUE(stroke.dashPattern().dashes().empty());
    EXPECT_FLOAT_EQ(stroke.startArrowSize(), 100);
    EXPECT_FLOAT_EQ(stroke.endArrowSize(), 100);
    EXPECT_EQ(stroke.startArrowStyle(), 0);
    EXPECT_EQ(stroke.endArrowStyle(), 0);
    EXPECT_EQ(stroke.brush(), 0);
}

// The threshold lies between 0.002 and 0.01: a change of 0.002 is dropped without an undo step, a
// change of 0.01 is kept, and NaN is refused, leaving 1.01.
TEST(TDStrokeStyle, WidthChangesBelowTheThresholdAreIgnored)
{
    GraphicInDocument f;
    f.stroke().setStrokeWidth(1.002f);
    EXPECT_FLOAT_EQ(f.stroke().strokeWidth(), 1);
    EXPECT_FALSE(f.document.undo().canUndo());
    f.stroke().setStrokeWidth(1.01f);
    EXPECT_FLOAT_EQ(f.stroke().strokeWidth(), 1.01f);
    f.stroke().setStrokeWidth(NAN);
    EXPECT_FLOAT_EQ(f.stroke().strokeWidth(), 1.01f);
}

TEST(TDStrokeStyle, DashDataAndTexts)
{
    struct Case {
        float width;
        std::vector<float> dashes;
        std::vector<float> data;
        const char *scaled;
        const char *unscaled;
    };
    // Dashes are stored in stroke widths and dashData holds points, using a width of at least 1,
    // while the unscaled text divides those points by the real width when it is not 0. For 0.5: 3
    // × 1 = 3 points, shown "3.0", and 3 / 0.5 = 6, shown "6". The scaled text keeps one decimal,
    // so 3.75 shows as "3.8"; the unscaled text drops trailing zeros and separates with spaces.
    const Case cases[] = {
        {4, {3, 1}, {12, 4}, "12.0, 4.0", "3 1"},
        {0.5f, {3, 1}, {3, 1}, "3.0, 1.0", "6 2"},
        {3, {0.5f, 1.25f}, {1.5f, 3.75f}, "1.5, 3.8", "0.5 1.25"},
        // A stroke of no width: the dashes are a point per unit, and the
        // texts divide by 1, not by nothing.
        {0, {3, 1}, {3, 1}, "3.0, 1.0", "3 1"},
        {2, {}, {}, "", ""},
    };
    // A fresh stroke for each case keeps one case's width or dashes from leaking into the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        TDStrokeStyle stroke;
        stroke.setStrokeWidth(c.width);
        stroke.dashPattern().setDashes(c.dashes);
        EXPECT_EQ(stroke.dashPattern().dashData(), c.data);
        EXPECT_EQ(stroke.dashPattern().dashString(), c.scaled);
        EXPECT_EQ(stroke.dashPattern().dashStringUnscaled(), c.unscaled);
    }
}

// setDashStringScaled takes points and divides them by the width, so "6, 2" at width 2 stores {3,
// 1}. Commas, semicolons, spaces and newlines all separate numbers, and text that starts with no
// number gives no dashes at all.
TEST(TDStrokeStyle, DashTextsAreScanned)
{
    TDStrokeStyle stroke;
    stroke.setStrokeWidth(2);
    stroke.dashPattern().setDashStringScaled("6, 2");
    EXPECT_EQ(stroke.dashPattern().dashes(), (std::vector<float>{3, 1}));
    stroke.dashPattern().setDashString("4\n1;  2.5");
    EXPECT_EQ(stroke.dashPattern().dashes(), (std::vector<float>{4, 1, 2.5f}));
    stroke.dashPattern().setDashString("3 x 1"); // a letter ends the numbers
    EXPECT_EQ(stroke.dashPattern().dashes(), (std::vector<float>{3}));
    stroke.dashPattern().setDashString("none");
    EXPECT_TRUE(stroke.dashPattern().dashes().empty());
    // At width 0 the scaled text is divided by 1, so {6, 2} is stored as given, and
    // setDashesUnscaled also keeps {8, 4} unchanged.
    stroke.setStrokeWidth(0);
    stroke.dashPattern().setDashStringScaled("6 2");
    EXPECT_EQ(stroke.dashPattern().dashes(), (std::vector<float>{6, 2}));
    stroke.dashPattern().setDashesUnscaled({8, 4});
    EXPECT_EQ(stroke.dashPattern().dashes(), (std::vector<float>{8, 4}));
}

// The silent setter records no undo step, yet the dash data is still rescaled: {2, 1} at width 5
// gives {10, 5} points, and lineStyle(false) carries those points while lineStyle(true) has width
// 0.
TEST(TDStrokeStyle, SilentWidthStillGetsMatchingDashes)
{
    TDStrokeStyle stroke;
    stroke.dashPattern().setDashes({2, 1});
    stroke.setStrokeWidthSilent(5);
    EXPECT_EQ(stroke.dashPattern().dashData(), (std::vector<float>{10, 5}));
    EXPECT_EQ(stroke.lineStyle(false).dash, (std::vector<float>{10, 5}));
    EXPECT_FLOAT_EQ(stroke.lineStyle(true).width, 0);
}

// Each edit, whether a plain setter or an _n setter taking a PropertyList, must change the
// settings, invalidate part of the document, and leave exactly one undo step that undo reverts and
// redo reapplies.
TEST(TDStrokeStyle, EverySetterUndoesAndRedoes)
{
    struct Case {
        const char *name;
        std::function<void(TDStrokeStyle &)> edit;
    };
    const Case cases[] = {
        {"setColor", [](TDStrokeStyle &s) { s.setColor(Color::red()); }},
        {"setStyle", [](TDStrokeStyle &s) { s.setStyle_n(PropertyList(0)); }},
        {"setStrokeWidth", [](TDStrokeStyle &s) { s.setStrokeWidth_n(PropertyList(3.5)); }},
        {"setCapStyle", [](TDStrokeStyle &s) { s.setCapStyle_n(PropertyList(1)); }},
        {"setJoinStyle", [](TDStrokeStyle &s) { s.setJoinStyle_n(PropertyList(2)); }},
        {"setDashes",
         [](TDStrokeStyle &s) {
             s.dashPattern().setDashes({3, 1});
         }},
        {"setDashesUnscaled",
         [](TDStrokeStyle &s) {
             s.dashPattern().setDashesUnscaled({3, 1});
         }},
        {"setBrush", [](TDStrokeStyle &s) { s.setBrush_n(PropertyList(4)); }},
        {"setStartArrowStyle", [](TDStrokeStyle &s) { s.setStartArrowStyle_n(PropertyList(2)); }},
        {"setEndArrowStyle", [](TDStrokeStyle &s) { s.setEndArrowStyle(3); }},
        {"setStartArrowSize", [](TDStrokeStyle &s) { s.setStartArrowSize_n(PropertyList(150)); }},
        {"setEndArrowSize", [](TDStrokeStyle &s) { s.setEndArrowSize(75); }},
        {"setMorphStartArrow", [](TDStrokeStyle &s) { s.setMorphStartArrow_n(PropertyList(true)); }},
        {"setMorphEndArrow", [](TDStrokeStyle &s) { s.setMorphEndArrow(true); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document per case, so the single undo checked at the end belongs to this edit
        // alone.
        GraphicInDocument f;
        // The dictionary of a brush holds what a line's does not: compare
        // the settings through a line's.
        auto settings = [&] {
            // The copy is detached from any graphic, so forcing it to a line style records no undo
            // step in f's document.
            auto copy = std::make_shared<TDStrokeStyle>();
            copy->copyStyleFrom(f.stroke());
            copy->setStyle(TDStrokeLine);
            PropertyList d = copy->toYAML();
            d.insert("style", int(f.stroke().style()));
            d.insert("brush", f.stroke().brush());
            return d;
        };
        const PropertyList before = settings();
        c.edit(f.stroke());
        const PropertyList after = settings();
        // Stops the case if the edit left the settings unchanged, since the undo and redo checks
        // would then prove nothing.
        ASSERT_NE(before, after);
        EXPECT_FALSE(f.document.invalidated.empty());
        ASSERT_TRUE(f.document.undo().canUndo());
        f.document.undo().undo();
        EXPECT_EQ(settings(), before);
        EXPECT_FALSE(f.document.undo().canUndo());
        f.document.undo().redo();
        EXPECT_EQ(settings(), after);
    }
}

// `other` has no document, so its setters record nothing; copyStyleFrom must then bring every
// setting across as one step named "Change stroke" that a single undo reverts.
TEST(TDStrokeStyle, CopyStyleFromIsOneNamedUndoStep)
{
    GraphicInDocument f;
    TDStrokeStyle other;
    other.setColor(Color::blue());
    other.setStrokeWidth(6);
    other.setCapStyle(2);
    other.setJoinStyle(1);
    other.dashPattern().setDashes({1, 2});
    other.setEndArrowStyle(2);
    other.setEndArrowSize(200);
    const PropertyList before = f.stroke().toYAML();
    f.stroke().copyStyleFrom(other);
    EXPECT_EQ(f.stroke().toYAML(), other.toYAML());
    EXPECT_EQ(f.document.undo().undoActionName(), "Change stroke");
    f.document.undo().undo();
    EXPECT_EQ(f.stroke().toYAML(), before);
    EXPECT_FALSE(f.document.undo().canUndo());
}

TEST(TDStrokeStyle, StrokeBoundsUseAWholeWidthOfAtLeastOne)
{
    struct Case {
        float width;
        float grow; // half the width used
    };
    // Width 0 is the thinnest line the device shows: never flat bounds.
    for (Case c : {Case{0.3f, 0.5f}, Case{2.5f, 1.5f}, Case{4, 2}, Case{0, 1}}) {
        SCOPED_TRACE(c.width);
        GraphicInDocument f(horizontalLine());
        f.stroke().setStrokeWidth(c.width);
        const Rect bounds = f.stroke().strokeBounds();
        EXPECT_FLOAT_EQ(bounds.minY(), 20 - c.grow);
        EXPECT_FLOAT_EQ(bounds.maxY(), 20 + c.grow);
    }
    // No stroke: the path's own bounds.
    GraphicInDocument f(horizontalLine());
    f.stroke().setStyle(TDStrokeNone);
    // Rect is origin then size: x 10, y 20, 40 wide, 0 high, the line's own extent with nothing
    // added for width.
    EXPECT_EQ(f.stroke().strokeBounds(), Rect(10, 20, 40, 0));
}

// A path of only a moveTo has no stroke bounds: the result is the empty Rect, not a box of the
// stroke's width around the point.
TEST(TDStrokeStyle, OneElementPathHasNoStrokeBounds)
{
    PathBase point;
    point.moveTo(Point(5, 5));
    GraphicInDocument f(point);
    EXPECT_EQ(f.stroke().strokeBounds(), Rect());
}

// strokeBounds keeps its result, and the silent width setter does not drop it.
// strokeBoundsUncached computes afresh without storing, so the cached value is still returned
// afterwards; changedGeometry drops it.
TEST(TDStrokeStyle, StrokeBoundsAreCachedUntilTheGeometryChanges)
{
    GraphicInDocument f(horizontalLine());
    const Rect first = f.stroke().strokeBounds();
    f.stroke().setStrokeWidthSilent(10);
    EXPECT_EQ(f.stroke().strokeBounds(), first); // still cached
    EXPECT_EQ(f.stroke().strokeBoundsUncached().height(), 10);
    EXPECT_EQ(f.stroke().strokeBounds(), first);
    f.stroke().changedGeometry();
    EXPECT_EQ(f.stroke().strokeBounds().height(), 10);

    // While the graphic is manipulated the bounds follow every change.
    f.graphic->startManipulation();
    f.stroke().setStrokeWidthSilent(20);
    EXPECT_EQ(f.stroke().strokeBounds().height(), 20);
    f.graphic->cancelManipulation();

    // Caps and joins drop the cache too.
    f.stroke().setStrokeWidth(4);
    EXPECT_EQ(f.stroke().strokeBounds().height(), 4);
    // The silent width alone would leave the height-4 result cached, so getting 8 shows
    // setCapStyle dropped it; the same holds for setJoinStyle and 6.
    f.stroke().setStrokeWidthSilent(8);
    f.stroke().setCapStyle(2);
    EXPECT_EQ(f.stroke().strokeBounds().height(), 8);
    f.stroke().setStrokeWidthSilent(6);
    f.stroke().setJoinStyle(1);
    EXPECT_EQ(f.stroke().strokeBounds().height(), 6);
}

// Every pixel the line paints lies inside its stroke bounds (rounded out to
// whole pixels), whatever the caps, joins and end directions; where the
// extremes are tips, caps or round ends the bounds stay close to the paint.
TEST(TDStrokeStyle, StrokeBoundsHoldEveryPaintedPixel)
{
    // A diagonal line, so square and round caps push the bounds out in both x and y.
    PathBase slanted;
    slanted.moveTo(Point(20, 30));
    slanted.lineTo(Point(90, 70));

    // Sharp tips under a mitred stroke, though the path itself joins round.
    PathBase zigzag;
    zigzag.moveTo(Point(20, 80));
    zigzag.lineTo(Point(40, 20));
    zigzag.lineTo(Point(60, 80));
    zigzag.lineTo(Point(80, 20));
    zigzag.lineTo(Point(100, 80));
    // The path's own round join is overridden by the stroke's join, which the cases below set to
    // mitre (0).
    zigzag.setLineJoinStyle(LineJoinStyle::Round);

    PathBase curve;
    curve.moveTo(Point(20, 60));
    // Its control points stand well away from the drawn curve, so bounds taken from the control
    // hull would fail the slack check.
    curve.curveTo(Point(100, 60), Point(40, 0), Point(80, 120));

    // Closed back onto its start by a line, so the close itself has no
    // length and the tip at the start joins the last line to the first.
    PathBase triangle;
    triangle.moveTo(Point(20, 95));
    triangle.lineTo(Point(60, 25));
    triangle.lineTo(Point(100, 95));
    triangle.lineTo(Point(20, 95));
    triangle.close();
    // The path's bevel join gives way to the stroke's mitre, so the tip at the start must still be
    // in the bounds.
    triangle.setLineJoinStyle(LineJoinStyle::Bevel);

    struct Case {
        const char *name;
        const PathBase &path;
        float width;
        int cap;
        int join;
        std::vector<float> dashes;
        // The dashed case checks only that the paint stays within the bounds, not how close it
        // comes.
        float slack; // how far the bounds may stand beyond the paint; < 0: not checked
    };
    const Case cases[] = {
        {"slanted line, square caps", slanted, 10, 2, 0, {}, 1.5f},
        {"slanted line, round caps", slanted, 10, 1, 0, {}, 1.5f},
        {"slanted dashed line, square caps", slanted, 10, 2, 0, {1, 1}, -1},
        {"zigzag, stroke mitres", zigzag, 6, 0, 0, {}, 1.5f},
        {"zigzag, square caps and mitres", zigzag, 6, 2, 0, {}, 1.5f},
        {"curve, round caps", curve, 8, 1, 1, {}, 1.5f},
        {"curve, square caps", curve, 8, 2, 2, {}, 1.5f},
        {"closed triangle, stroke mitres", triangle, 8, 0, 0, {}, 1.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto graphic = PathGraphic::make(c.path);
        // A graphic with no document, so these setters record no undo steps.
        TDStrokeStyle &stroke = *graphic->strokeStyle();
        stroke.setStrokeWidth(c.width);
        stroke.setCapStyle(c.cap);
        stroke.setJoinStyle(c.join);
        stroke.dashPattern().setDashes(c.dashes);
        const Rect bounds = stroke.strokeBounds();

        // A 130 by 130 transparent image, large enough to hold every case, as the check below the
        // scan makes sure.
        QImage image(130, 130, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The context lives in its own scope so finish and its destruction complete the
            // painting before the pixels are scanned.
            const auto context = GraphicsContext::forImage(image, true);
            stroke.drawInGraphic(*graphic, nullptr, *context);
            context->finish();
        }
        // Bounds are rounded out to whole pixels: a minimum of 14.3 allows pixel 14, and a maximum
        // of 85.2 allows pixels up to 85.
        const int left = int(std::floor(bounds.minX())), top = int(std::floor(bounds.minY()));
        const int right = int(std::ceil(bounds.maxX())), bottom = int(std::ceil(bounds.maxY()));
        // The painted box starts inverted, left at the image width and right at 0, so a blank
        // image fails the check that left is below right.
        int paintedLeft = image.width(), paintedTop = image.height(), paintedRight = 0, paintedBottom = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).alpha() == 0)
                    continue;
                paintedLeft = std::min(paintedLeft, x);
                paintedTop = std::min(paintedTop, y);
                // Right and bottom are exclusive edges, one past the last painted pixel, so they
                // compare directly with the rounded-up maxima.
                paintedRight = std::max(paintedRight, x + 1);
                paintedBottom = std::max(paintedBottom, y + 1);
            }
        }
        ASSERT_LT(paintedLeft, paintedRight) << "nothing painted";
        // A line touching an image edge would be clipped there, and its painted box would
        // understate what it paints.
        ASSERT_TRUE(paintedLeft > 0 && paintedTop > 0 && paintedRight < image.width() &&
                    paintedBottom < image.height())
            << "the line must lie wholly in the image";
        EXPECT_GE(paintedLeft, left);
        EXPECT_GE(paintedTop, top);
        EXPECT_LE(paintedRight, right);
        EXPECT_LE(paintedBottom, bottom);
        // Bounds may stand at most `slack` points beyond the painted box on each side.
        if (c.slack >= 0) {
            EXPECT_GE(bounds.minX(), paintedLeft - c.slack);
            EXPECT_GE(bounds.minY(), paintedTop - c.slack);
            EXPECT_LE(bounds.maxX(), paintedRight + c.slack);
            EXPECT_LE(bounds.maxY(), paintedBottom + c.slack);
        }
    }
}

// The points at y = -30 are control points the curve never reaches, so only the editing bounds
// take them in while the stroke bounds stay above.
TEST(TDStrokeStyle, EditingBoundsHoldTheControlPoints)
{
    PathBase curve;
    curve.moveTo(Point(10, 10));
    curve.curveTo(Point(50, 10), Point(20, -30), Point(40, -30));
    GraphicInDocument f(curve);
    const Rect editing = f.stroke().strokeBoundsEditing();
    EXPECT_LE(editing.minY(), -30);
    EXPECT_GT(f.stroke().strokeBounds().minY(), -30);
}

TEST(TDStrokeStyle, HitTestsFollowTheWidth)
{
    GraphicInDocument f(horizontalLine());
    f.stroke().setStrokeWidth(4);
    EXPECT_TRUE(f.stroke().intersectsPoint(Point(30, 22.9f))); // width / 2 + 1
    EXPECT_FALSE(f.stroke().intersectsPoint(Point(30, 23.5f)));
    f.stroke().setStyle(TDStrokeNone);
    EXPECT_FALSE(f.stroke().intersectsPoint(Point(30, 20)));
    TDStrokeStyle detached;
    EXPECT_FALSE(detached.intersectsPoint(Point(0, 0)));
}

// Stored sizes are truncated, not rounded: 150.7 is stored as 150.
TEST(TDStrokeStyle, ArrowSizesAreStoredAsWholePerCent)
{
    TDStrokeStyle stroke;
    stroke.setStartArrowSize(150.7f);
    stroke.setEndArrowSize(29);
    const PropertyList dictionary = stroke.toYAML();
    EXPECT_EQ(dictionary.value("StartArrowSize").toInteger(), 150);
    // 29 per cent is stored as a fraction that reads back as 28.99999...;
    // it must not lose a per cent on every save.
    EXPECT_EQ(dictionary.value("EndArrowSize").toInteger(), 29);
    // A stroke read from the dictionary writes it back unchanged, so the whole per cent values are
    // stable over repeated saves.
    EXPECT_EQ(TDStrokeStyle::objectWithYAML(dictionary)->toYAML(), dictionary);
}

// Each dictionary holds only the keys written for its style, so style 0 round-trips with nothing
// but its style key. The dictionaries must come back identical through toYAML and through the
// keyed archive, and the decoded stroke must compare equal to the one read.
TEST(TDStrokeStyle, DictionaryRoundTripOfEveryStyle)
{
    // Registers the model classes so the unarchiver can build a TDStrokeStyle again from the
    // archive.
    TDModelArchiving::registerClasses();
    // An array of archived points, the pressure curve of the brush style in the third dictionary.
    PropertyList pressure{PropertyList::Array()};
    pressure.append(ArchivedPoint::value(Point(0, 1)));
    pressure.append(ArchivedPoint::value(Point(1, 0.5f)));
    const PropertyList dictionaries[] = {
        PropertyList(PropertyList::Dictionary{{"StrokeStyle", 0}}),
        PropertyList(PropertyList::Dictionary{{"StrokeStyle", 1},
                                              {"StrokeWidth", 2.5},
                                              {"StrokeColor", ArchivedColor::value(Color::red())},
                                              {"StartArrowStyle", 1},
                                              {"EndArrowStyle", 2},
                                              {"StartArrowSize", 120},
                                              {"EndArrowSize", 80},
                                              {"MorphStartArrow", true},
                                              {"MorphEndArrow", false},
                                              {"StrokeJoins", 1},
                                              {"StrokeCaps", 2},
                                              {"StrokeDashes", PropertyList(PropertyList::Array{3.0, 1.0})}}),
        PropertyList(PropertyList::Dictionary{{"StrokeStyle", 2},
                                              {"StrokeWidth", 12.0},
                                              {"StrokeColor", ArchivedColor::value(Color::blue())},
                                              {"Brush", -1},
                                              {"Custom brush name", "Ribbon"},
                                              {"Pressure", pressure}}),
        PropertyList(PropertyList::Dictionary{{"StrokeStyle", 3},
                                              {"StrokeWidth", 1.0},
                                              {"text", QByteArray("rtf")},
                                              {"baseline", 0.5},
                                              {"text and line", true}}),
    };
    for (const PropertyList &dictionary : dictionaries) {
        SCOPED_TRACE(dictionary.value("StrokeStyle").toInteger());
        const auto stroke = TDStrokeStyle::objectWithYAML(dictionary);
        EXPECT_EQ(stroke->toYAML(), dictionary);
        // The stroke goes in wrapped in a PropertyList; archiving and unarchiving may each fail,
        // hence the ASSERT_TRUE checks.
        const auto data = KeyedArchiver::archivedData(PropertyList(stroke));
        ASSERT_TRUE(data);
        const auto root = KeyedUnarchiver::unarchive(*data);
        ASSERT_TRUE(root);
        const auto decoded = root->objectAs<TDStrokeStyle>();
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->toYAML(), dictionary);
        EXPECT_TRUE(decoded->isEqualTo(*stroke));
    }
}

// A value of the wrong kind leaves that setting at its default; in the dash array only the
// non-number is dropped, leaving {2, 1}, and a cap style of 1e12 is refused, keeping 0.
TEST(TDStrokeStyle, StoredValuesOfTheWrongKindAreSkipped)
{
    PropertyList dictionary{PropertyList::Dictionary()};
    dictionary.insert("StrokeStyle", "line");
    dictionary.insert("StrokeWidth", "wide");
    dictionary.insert("StrokeColor", 3);
    dictionary.insert("StrokeDashes", PropertyList(PropertyList::Array{PropertyList(2.0), PropertyList("x"),
                                                                       PropertyList(1.0)}));
    dictionary.insert("StrokeCaps", 1e12);
    dictionary.insert("EndArrowSize", PropertyList(PropertyList::Dictionary()));
    const auto stroke = TDStrokeStyle::objectWithYAML(dictionary);
    EXPECT_EQ(stroke->style(), TDStrokeLine);
    EXPECT_FLOAT_EQ(stroke->strokeWidth(), 1);
    EXPECT_EQ(stroke->color(), Color::black());
    EXPECT_EQ(stroke->dashPattern().dashes(), (std::vector<float>{2, 1}));
    EXPECT_EQ(stroke->capStyle(), 0);
    EXPECT_FLOAT_EQ(stroke->endArrowSize(), 100);
}

// The first entry is the solid line with no dashes, and each entry carries a picture 75 by 5 in
// device-independent units that is drawn at its start.
TEST(TDStrokeStyle, BuiltInDashList)
{
    const auto &list = TDStrokeDashes::builtinDashes();
    ASSERT_GE(list.size(), 5u);
    EXPECT_TRUE(list.front().dash.empty());
    for (const auto &entry : list) {
        EXPECT_EQ(entry.image.deviceIndependentSize().toSize(), QSize(75, 5));
        EXPECT_GT(pixelAt(entry.image, 1, 5).alpha(), 0); // each pattern starts drawn
    }
    // A pattern leaves gaps in its picture.
    const QImage &dotted = list[1].image;
    // Counts transparent pixels along row 5 of the dotted picture; more than 20 shows it has gaps.
    int empty = 0;
    for (int x = 0; x < dotted.width(); ++x)
        empty += pixelAt(dotted, x, 5).alpha() == 0;
    EXPECT_GT(empty, 20);
}

// A width of 6 about y = 20 covers rows 17 to 22, so 22 is opaque and 24 clear. The butt cap stops
// at x = 10, leaving x = 8 clear, while the square cap adds 3, reaching x = 7.
TEST(TDStrokeStyle, LineDrawsWithWidthColourCapsAndDashes)
{
    auto graphic = PathGraphic::make(horizontalLine());
    TDStrokeStyle &stroke = *graphic->strokeStyle();
    stroke.setColor(Color::red());
    stroke.setStrokeWidth(6);
    QImage image = render(*graphic);
    EXPECT_EQ(pixelAt(image, 30, 17).red(), 255);
    EXPECT_EQ(pixelAt(image, 30, 22).alpha(), 255);
    EXPECT_EQ(pixelAt(image, 30, 24).alpha(), 0);
    EXPECT_EQ(pixelAt(image, 8, 20).alpha(), 0); // butt cap

    stroke.setCapStyle(2);
    image = render(*graphic);
    EXPECT_EQ(pixelAt(image, 8, 20).alpha(), 255); // square cap reaches 3 beyond

    // Dashes of 1 and 1 stroke width: 6 on, 6 off from x = 10 (caps butt).
    stroke.setCapStyle(0);
    // Each dash and gap is 6 points, so x = 13 lies in the dash 10 to 16, x = 19 in the gap 16 to
    // 22, and x = 25 in the next dash.
    stroke.dashPattern().setDashes({1, 1});
    image = render(*graphic);
    EXPECT_EQ(pixelAt(image, 13, 20).alpha(), 255);
    EXPECT_EQ(pixelAt(image, 19, 20).alpha(), 0);
    EXPECT_EQ(pixelAt(image, 25, 20).alpha(), 255);

    // A pattern of nothing but zeros is refused: the line keeps its dashes
    // rather than stop drawing.
    EXPECT_FALSE(stroke.dashPattern().setDashes({0, 0}));
    image = render(*graphic);
    EXPECT_EQ(pixelAt(image, 19, 20).alpha(), 0);
    EXPECT_EQ(pixelAt(image, 25, 20).alpha(), 255);
}

// DrawTarget(true) is the outline view passed to render; without it a stroke of no style paints
// nothing at all.
TEST(TDStrokeStyle, OutlineViewDrawsAHairlineEvenWithoutAStroke)
{
    DrawTarget outline(true);
    auto graphic = PathGraphic::make(horizontalLine());
    TDStrokeStyle &stroke = *graphic->strokeStyle();
    stroke.setStyle(TDStrokeNone);
    EXPECT_EQ(pixelAt(render(*graphic), 30, 20).alpha(), 0);
    QImage image = render(*graphic, &outline);
    // The hairline may fall on row 19 or row 20 of the pixel grid, so whichever is painted is
    // checked; red 0 means it is dark.
    const QColor hairline = pixelAt(image, 30, 19).alpha() ? pixelAt(image, 30, 19) : pixelAt(image, 30, 20);
    EXPECT_GT(hairline.alpha(), 100);
    EXPECT_EQ(hairline.red(), 0);
    EXPECT_EQ(pixelAt(image, 30, 22).alpha(), 0); // one pixel, not the width

    // A coloured stroke is darkened in outline view.
    stroke.setStyle(TDStrokeLine);
    stroke.setColor(Color::calibratedRGB(1, 1, 1));
    stroke.setStrokeWidth(8);
    image = render(*graphic, &outline);
    const QColor line =
        pixelAt(image, 30, 19).alpha() > 200 ? pixelAt(image, 30, 19) : pixelAt(image, 30, 20);
    // A white stroke comes out at about 178 of 255 red, roughly 70 per cent. Pixel 23 lies inside
    // the 8-wide stroke (16 to 24) yet stays clear, so the outline view does not draw the full
    // width.
    EXPECT_NEAR(line.red(), 178, 3);
    EXPECT_EQ(pixelAt(image, 30, 23).alpha(), 0);
}

// A text stroke with no text paints nothing along the path, even at width 6.
TEST(TDStrokeStyle, TextStrokesWithoutTextDrawOnlyTheirLine)
{
    auto graphic = PathGraphic::make(horizontalLine());
    TDStrokeStyle &stroke = *graphic->strokeStyle();
    stroke.setStrokeWidth(6);
    stroke.setStyle(TDStrokeText);
    EXPECT_EQ(pixelAt(render(*graphic), 30, 20).alpha(), 0);
    // Text along the path with "text and line" set draws the line.
    PropertyList dictionary = stroke.toYAML();
    dictionary.insert("text and line", true);
    const auto textAndLine = TDStrokeStyle::objectWithYAML(dictionary);
    // The read style is attached to the graphic before its settings are copied into the graphic's
    // own stroke.
    textAndLine->setGraphic(graphic.get());
    graphic->strokeStyle()->copyStyleFrom(*textAndLine);
    EXPECT_EQ(pixelAt(render(*graphic), 30, 20).alpha(), 255);
}
