// The PDF page importer: the operator table, the graphics state stack,
// clips and the folding of a shading inside one, colours and colour
// spaces, the placement of the page, and hostile pages.

#include "DocumentTestSupport.h"
#include "PdfTestSupport.h"

#include "document/TDDocument.h"
#include "document/TDGlobalImageStore.h"
#include "document/TDPdfImporter.h"
#include "document/TDPdfPageScanner.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"
#include "model/TDFillStyle.h"
#include "model/TDGradient.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"

#include <lcms2.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace scrivane;
using namespace scrivane::pdftest;

namespace {

// Compares origin and size, each to within 0.01, so the small rounding from flipping and placing
// the page does not fail a case. The `what` text names the case in any failure.
void expectRect(const Rect &actual, const Rect &expected, const char *what)
{
    EXPECT_NEAR(actual.minX(), expected.minX(), 0.01) << what;
    EXPECT_NEAR(actual.minY(), expected.minY(), 0.01) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 0.01) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 0.01) << what;
}

// Gives null when the graphic is not a group. Tests can then `ASSERT_TRUE` the result, which
// checks the kind and guards the dereferences that follow.
std::shared_ptr<TDGroup> asGroup(const TDGraphicPtr &graphic)
{
    return std::dynamic_pointer_cast<TDGroup>(graphic);
}

// A type 2 (axial) shading along page x from 0 to 100. Its function runs linearly (N 1) from red
// at 0 to blue at 1, and the clip test reads these two colours back as the gradient's two markers.
QPDFObjectHandle axialShading(QPDF &pdf)
{
    return QPDFObjectHandle::parse(&pdf, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] "
                                         "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>");
}

} // namespace

// Each of the nine painting operators is tried on the same open triangle. Winding is 1 for the
// starred even-odd forms and 0 otherwise. Only s, b and b* close the path before painting. Bounds
// example: the triangle spans page y 0 to 10, and on the 200-high default page it lands at drawing
// y 190, because the PDF's y runs up and the drawing's runs down.
TEST(TDPdfImporter, PaintingOperatorsSetFillStrokeAndWinding)
{
    struct Case {
        const char *name;
        const char *content;
        int fill;
        int stroke;
        int winding;
        bool closed;
    };
    // A zero in the fill or stroke column is what `style()` is expected to return for the side
    // that is not painted.
    const int colour = TDFillStyle::ColorFill;
    const int line = TDStrokeStyle::Line;
    const Case cases[] = {
        {"f", "0 0 m 10 0 l 10 10 l f", colour, 0, 0, false},
        {"F", "0 0 m 10 0 l 10 10 l F", colour, 0, 0, false},
        {"f*", "0 0 m 10 0 l 10 10 l f*", colour, 0, 1, false},
        {"S", "0 0 m 10 0 l 10 10 l S", 0, line, 0, false},
        {"s", "0 0 m 10 0 l 10 10 l s", 0, line, 0, true},
        {"B", "0 0 m 10 0 l 10 10 l B", colour, line, 0, false},
        {"B*", "0 0 m 10 0 l 10 10 l B*", colour, line, 1, false},
        {"b", "0 0 m 10 0 l 10 10 l b", colour, line, 0, true},
        {"b*", "0 0 m 10 0 l 10 10 l b*", colour, line, 1, true},
    };
    for (const Case &c : cases) {
        const TDGraphicArray graphics = importContent(c.content);
        ASSERT_EQ(graphics.size(), 1u) << c.name;
        const auto path = std::dynamic_pointer_cast<TDBezierGraphic>(graphics[0]);
        ASSERT_TRUE(path) << c.name;
        EXPECT_EQ(path->fillStyle()->style(), c.fill) << c.name;
        EXPECT_EQ(path->strokeStyle()->style(), c.stroke) << c.name;
        EXPECT_EQ(path->fillStyle()->windingRule(), c.winding) << c.name;
        const auto &elements = path->bezierPath()->elements();
        // Only the last element is checked. Closing operators end the path with `ClosePath`; the
        // others end it on the last line segment.
        EXPECT_EQ(elements.back().type == PathElementType::ClosePath, c.closed) << c.name;
        expectRect(path->bounds(), Rect(0, 190, 10, 10), c.name);
    }
    // `n` ends a path without painting it, and a lone moveto has no segment to fill, so neither
    // adds a graphic.
    EXPECT_TRUE(importContent("0 0 m 10 0 l 10 10 l n").empty());
    EXPECT_TRUE(importContent("0 0 m f").empty()) << "a path of one point paints nothing";
}

TEST(TDPdfImporter, SavedStatesComeBackAndBothPaintsStartBlack)
{
    // `q` saves the state before red is set, and `Q` brings back the starting state, so the second
    // square is black again. The stroke was never set, so it shows the starting black at width 1.
    const TDGraphicArray graphics = importContent("q 1 0 0 rg 0 0 10 10 re f Q 20 20 10 10 re f 0 0 m 50 50 l S");
    ASSERT_EQ(graphics.size(), 3u);
    EXPECT_EQ(graphics[0]->fillStyle()->color(), Color::deviceRGB(1, 0, 0));
    EXPECT_EQ(graphics[1]->fillStyle()->color(), Color::black());
    EXPECT_EQ(graphics[2]->strokeStyle()->color(), Color::black());
    EXPECT_FLOAT_EQ(graphics[2]->strokeStyle()->strokeWidth(), 1);
}

TEST(TDPdfImporter, LineStateFollowsOperatorsAndGraphicsStates)
{
    // GS0 carries width, cap, join, stroke alpha CA, fill alpha ca and a blend mode. It is applied
    // by `gs` after the first rectangle, so only the second graphic shows its values.
    const auto resources = [](QPDF &pdf, QPDFObjectHandle r) {
        addResource(r, "/ExtGState", "/GS0",
                    QPDFObjectHandle::parse(&pdf, "<< /LW 5 /LC 1 /LJ 2 /CA 0.5 /ca 0.25 /BM /Multiply >>"));
    };
    const TDGraphicArray graphics =
        importContent("2 w 2 J 1 j [4 2] 0 d 0 0 10 10 re S /GS0 gs 0 0 10 10 re B", resources);
    ASSERT_EQ(graphics.size(), 2u);
    const TDStrokeStyle &first = *graphics[0]->strokeStyle();
    EXPECT_FLOAT_EQ(first.strokeWidth(), 2);
    EXPECT_EQ(first.capStyle(), 2);
    EXPECT_EQ(first.joinStyle(), 1);
    ASSERT_EQ(first.dashPattern().dashes().size(), 2u);
    // Dashes are held relative to the line width. A 4-unit dash at width 2 is stored as 2, and
    // multiplying by the width gives back 4.
    EXPECT_FLOAT_EQ(first.dashPattern().dashes()[0] * first.strokeWidth(), 4);
    const TDGraphic &second = *graphics[1];
    EXPECT_FLOAT_EQ(second.strokeStyle()->strokeWidth(), 5);
    EXPECT_EQ(second.strokeStyle()->capStyle(), 1);
    EXPECT_EQ(second.strokeStyle()->joinStyle(), 2);
    EXPECT_FLOAT_EQ(second.strokeStyle()->color().alpha(), 0.5f);
    EXPECT_FLOAT_EQ(second.fillStyle()->color().alpha(), 0.25f);
    // Multiply is number 1 in the drawing's blend numbering.
    EXPECT_EQ(second.compositing().blendMode(), 1);
}

TEST(TDPdfImporter, BlendModeNamesFollowTheDrawingsNumbering)
{
    struct Case {
        const char *name;
        int mode;
    };
    // Compatible maps to 0 like Normal. The other names map to the drawing's own numbers for them.
    const Case cases[] = {{"Normal", 0},   {"Compatible", 0}, {"Screen", 2},       {"ColorDodge", 6},
                          {"SoftLight", 8}, {"HardLight", 9},  {"Exclusion", 11},   {"Luminosity", 15}};
    for (const Case &c : cases) {
        // Each name gets its own page whose GS0 holds only that blend mode, so one case cannot
        // leak into the next.
        const auto resources = [&c](QPDF &pdf, QPDFObjectHandle r) {
            addResource(r, "/ExtGState", "/GS0",
                        QPDFObjectHandle::parse(&pdf, std::string("<< /BM /") + c.name + " >>"));
        };
        const TDGraphicArray graphics = importContent("/GS0 gs 0 0 10 10 re f", resources);
        ASSERT_EQ(graphics.size(), 1u) << c.name;
        EXPECT_EQ(graphics[0]->compositing().blendMode(), c.mode) << c.name;
    }
    // An unknown name leaves the mode alone; in a list the first known wins.
    const auto resources = [](QPDF &pdf, QPDFObjectHandle r) {
        addResource(r, "/ExtGState", "/Odd", QPDFObjectHandle::parse(&pdf, "<< /BM /Sparkle >>"));
        addResource(r, "/ExtGState", "/List", QPDFObjectHandle::parse(&pdf, "<< /BM [/Sparkle /Darken /Screen] >>"));
    };
    // The unknown Sparkle leaves the starting mode 0. In the list, Sparkle is passed over and
    // Darken (4) is taken before Screen is reached.
    const TDGraphicArray graphics = importContent("/Odd gs 0 0 10 10 re f /List gs 0 0 10 10 re f", resources);
    ASSERT_EQ(graphics.size(), 2u);
    EXPECT_EQ(graphics[0]->compositing().blendMode(), 0);
    EXPECT_EQ(graphics[1]->compositing().blendMode(), 4);
}

TEST(TDPdfImporter, OperatorsWithWrongOperandsAreSkipped)
{
    struct Case {
        const char *name;
        const char *content;
        Color fill;
        size_t graphics;
    };
    const Color red = Color::deviceRGB(1, 0, 0);
    // An `rg` with too few operands, or with a string or name among them, is skipped, so the fill
    // stays black. Extra leading operands are dropped and only the last three count, so `5 1 0 0`
    // is red. A `re` with three numbers builds no path, so `f` paints nothing. Trailing operands
    // with no operator, and the unknown `zz` with its operand, are passed over.
    const Case cases[] = {
        {"too few", "1 0 rg 0 0 10 10 re f", Color::black(), 1},
        {"a string for a number", "(a) 0 0 rg 0 0 10 10 re f", Color::black(), 1},
        {"a name for a number", "/X 0 0 rg 0 0 10 10 re f", Color::black(), 1},
        {"extra operands before", "5 1 0 0 rg 0 0 10 10 re f", red, 1},
        {"rectangle of three numbers", "1 0 0 rg 0 0 10 re f", red, 0},
        {"colour of operands only", "1 0 0 rg 0 0 10 10 re f 1 2 3", red, 1},
        {"an unknown operator", "1 0 0 rg 0 0 10 10 re 7 zz f", red, 1},
    };
    for (const Case &c : cases) {
        const TDGraphicArray graphics = importContent(c.content);
        ASSERT_EQ(graphics.size(), c.graphics) << c.name;
        if (c.graphics > 0) {
            EXPECT_EQ(graphics[0]->fillStyle()->color(), c.fill) << c.name;
        }
    }
    // A transformation that is not a number, or too large to draw, is left out.
    for (const char *content : {"1 0 0 1 (x) 0 cm 0 0 10 10 re f", "1e300 0 0 1e300 0 0 cm 0 0 10 10 re f"}) {
        const TDGraphicArray graphics = importContent(content);
        ASSERT_EQ(graphics.size(), 1u) << content;
        expectRect(graphics[0]->bounds(), Rect(0, 190, 10, 10), content);
    }
}

TEST(TDPdfImporter, OperatorTableHoldsThePathPaintTextAndObjectOperators)
{
    // The table of operators the scanner handles is checked both ways: these must be in it, and
    // the marked-content and compatibility operators below must not.
    const QStringList names = TDPdfPageScanner::operatorNames();
    for (const char *op :
         {"cm", "q",  "Q", "w",  "J",  "j",  "M",  "d",   "ri", "i",   "gs", "m",  "l",  "c",  "v",  "y",
          "h",  "re", "S", "s",  "f",  "F",  "f*", "B",   "B*", "b",   "b*", "n",  "W",  "W*", "g",  "G",
          "rg", "RG", "k", "K",  "cs", "CS", "sc", "scn", "SC", "SCN", "BT", "TL", "Td", "TD", "T*", "Tm",
          "Tf", "Tj", "'", "\"", "TJ", "Do", "sh", "ET",  "Tc", "Tw",  "Tz", "Ts", "Tr", "BI", "ID", "EI"})
        EXPECT_TRUE(names.contains(QLatin1String(op))) << op;
    // Skipped by design: marked content and compatibility sections.
    for (const char *op : {"BMC", "BDC", "EMC", "BX", "EX"})
        EXPECT_FALSE(names.contains(QLatin1String(op))) << op;
}

TEST(TDPdfImporter, RestoreWithoutSaveIsIgnoredAndOpenSavesAreFinished)
{
    QStringList notes;
    // The two leading `Q` and the later third one have no matching save. They change nothing, and
    // the note about them is collected through the third argument. Each square keeps the colour
    // set just before it.
    TDGraphicArray graphics = importContent("Q Q 1 0 0 rg 0 0 10 10 re f Q 0 0 1 rg 20 20 5 5 re f", {}, &notes);
    ASSERT_EQ(graphics.size(), 2u);
    EXPECT_EQ(graphics[0]->fillStyle()->color(), Color::deviceRGB(1, 0, 0));
    EXPECT_EQ(graphics[1]->fillStyle()->color(), Color::deviceRGB(0, 0, 1));
    EXPECT_TRUE(notes.contains(QStringLiteral("A restore without a save was ignored.")));

    // A clip whose save is never restored is finished at the end of the page.
    graphics = importContent("q 0 0 100 100 re W n 1 0 0 rg 0 0 10 10 re f q");
    ASSERT_EQ(graphics.size(), 1u);
    const auto group = asGroup(graphics[0]);
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->clips());
    ASSERT_EQ(group->graphics().size(), 2u);
    expectRect(group->graphics().back()->bounds(), Rect(0, 100, 100, 100), "the clip path comes last");
}

TEST(TDPdfImporter, ClipsBecomeClippingGroupsWithTheClipPathLast)
{
    // `W* n` sets the clip without painting its path. The two squares drawn inside it go into a
    // clipping group whose last child is the clip path. `Q` ends the group, so the third square
    // lands outside it.
    const TDGraphicArray graphics =
        importContent("q 0 0 100 100 re W* n 1 0 0 rg 0 0 10 10 re f 0 0 1 rg 20 20 10 10 re f Q 50 50 5 5 re f");
    ASSERT_EQ(graphics.size(), 2u);
    const auto group = asGroup(graphics[0]);
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->clip());
    ASSERT_EQ(group->graphics().size(), 3u);
    EXPECT_EQ(group->graphics()[0]->fillStyle()->color(), Color::deviceRGB(1, 0, 0));
    const TDGraphicPtr clip = group->graphics().back();
    expectRect(clip->bounds(), Rect(0, 100, 100, 100), "clip path");
    EXPECT_EQ(clip->fillStyle()->windingRule(), 1) << "W* clips even-odd";
    EXPECT_EQ(graphics[1]->layer(), nullptr) << "after the restore graphics are outside the clip";

    // A clip around nothing leaves nothing, not its outline.
    EXPECT_TRUE(importContent("q 0 0 100 100 re W n Q").empty());
    // Nested clips nest groups, finished together by one restore.
    const TDGraphicArray nested = importContent("q 0 0 100 100 re W n 10 10 50 50 re W n 0 0 10 10 re f Q");
    ASSERT_EQ(nested.size(), 1u);
    const auto outer = asGroup(nested[0]);
    ASSERT_TRUE(outer && outer->graphics().size() == 2u);
    EXPECT_TRUE(asGroup(outer->graphics()[0]));
}

TEST(TDPdfImporter, ShadingInsideAClipBecomesOneGradientShape)
{
    const auto resources = [](QPDF &pdf, QPDFObjectHandle r) { addResource(r, "/Shading", "/Sh0", axialShading(pdf)); };
    // A shading that is the only thing inside a clip is folded into one shape instead of a group.
    // The clip rectangle becomes its outline, the shading its gradient fill, and it has no stroke.
    // Bounds: page y 10..60 becomes drawing y 200 − 60 = 140.
    const TDGraphicArray graphics = importContent("q 10 10 100 50 re W n /Sh0 sh Q", resources);
    ASSERT_EQ(graphics.size(), 1u);
    const TDGraphic &shape = *graphics[0];
    EXPECT_FALSE(asGroup(graphics[0]));
    EXPECT_EQ(shape.fillStyle()->style(), TDFillStyle::GradientFill);
    EXPECT_EQ(shape.strokeStyle()->style(), TDStrokeStyle::None);
    expectRect(shape.bounds(), Rect(10, 140, 100, 50), "the clip's outline");
    const auto gradient = shape.fillStyle()->gradient();
    ASSERT_TRUE(gradient);
    ASSERT_EQ(gradient->numberOfmarkers(), 2);
    EXPECT_EQ(gradient->markerColor(0), Color::deviceRGB(1, 0, 0));
    EXPECT_EQ(gradient->markerColor(1), Color::deviceRGB(0, 0, 1));
    // The gradient runs from page x 0 to 100 along the document's x.
    const AffineTransform fill = shape.fillTransformation();
    const Point start = fill.transformPoint(shape.fillStyle()->gradientStart());
    const Point end = fill.transformPoint(shape.fillStyle()->gradientEnd());
    EXPECT_NEAR(start.x, 0, 0.01);
    EXPECT_NEAR(end.x, 100, 0.01);

    // A shading alone covers the page.
    const TDGraphicArray alone = importContent("/Sh0 sh", resources);
    ASSERT_EQ(alone.size(), 1u);
    // The whole 200 by 200 default page, since no clip bounds the shading.
    expectRect(alone[0]->bounds(), Rect(0, 0, 200, 200), "the page");
}

TEST(TDPdfImporter, ColourSpacesGiveTheirColoursAndBoundTheirOperands)
{
    const auto resources = [](QPDF &pdf, QPDFObjectHandle r) {
        // The sRGB profile is written out with lcms2 in two calls. The first, with a null buffer,
        // only reports the size; the second fills a buffer of that size.
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsUInt32Number size = 0;
        cmsSaveProfileToMem(srgb, nullptr, &size);
        std::string profile(size, '\0');
        cmsSaveProfileToMem(srgb, profile.data(), &size);
        cmsCloseProfile(srgb);
        addResource(r, "/ColorSpace", "/RGB1",
                    QPDFObjectHandle::newArray(
                        {QPDFObjectHandle::newName("/ICCBased"), stream(pdf, "<< /N 3 >>", profile)}));
        // Junk4 claims four components but its stream is not a profile. Spot is a Separation whose
        // tint runs through a type 2 function into CMYK, from no ink at 0 to 0 0.2 1 0 at 1.
        addResource(r, "/ColorSpace", "/Junk4",
                    QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/ICCBased"),
                                                stream(pdf, "<< /N 4 >>", "not a profile")}));
        addResource(r, "/ColorSpace", "/Spot",
                    QPDFObjectHandle::parse(&pdf, "[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
                                                  "/C0 [0 0 0 0] /C1 [0 0.2 1 0] /N 1 >>]"));
    };
    struct Case {
        const char *name;
        const char *content;
        Color expected;
    };
    // `cs` resets the colour to its space's starting black, which in CMYK is K 1. `sc` and `scn`
    // take the last n operands, n being the space's component count, so 9 9 9 are dropped; with
    // too few operands the colour stays. Before any `cs` the space is grey, and `g` switches to
    // grey too. A separation tint t gives calibrated white 1 − t, so 0.25 gives 0.75. With the bad
    // profile the space falls back to device CMYK and keeps the last four of forty operands.
    const Case cases[] = {
        {"grey", "0.5 g", Color::deviceWhite(0.5f)},
        {"cmyk", "0 1 0 0 k", Color::deviceCMYK(0, 1, 0, 0)},
        {"a new space starts black", "/DeviceRGB cs", Color::deviceRGB(0, 0, 0)},
        {"a new cmyk space starts black", "/DeviceCMYK cs", Color::deviceCMYK(0, 0, 0, 1)},
        {"rgb in its space", "/DeviceRGB cs 0 1 0 sc", Color::deviceRGB(0, 1, 0)},
        {"the last operands count", "/DeviceRGB cs 9 9 9 0 0 1 scn", Color::deviceRGB(0, 0, 1)},
        {"too few for the space", "/DeviceRGB cs 0 1 0 sc 1 sc", Color::deviceRGB(0, 1, 0)},
        {"the first space is grey", "0.3 sc", Color::deviceWhite(0.3f)},
        {"g sets its space", "/DeviceRGB cs 0.2 g 0.6 sc", Color::deviceWhite(0.6f)},
        {"pattern", "/Pattern cs 0.5 sc", Color::white()},
        {"separation tint 1 is black", "/Spot cs 1 sc", Color::calibratedWhite(0)},
        {"separation tint inverted", "/Spot cs 0.25 sc", Color::calibratedWhite(0.75f)},
        {"unusable profile uses device cmyk", "/Junk4 cs 0 0 0 1 sc", Color::deviceCMYK(0, 0, 0, 1)},
        {"forty operands",
         "/Junk4 cs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0 0 1 0 sc",
         Color::deviceCMYK(0, 0, 1, 0)},
    };
    for (const Case &c : cases) {
        // The same square follows each case's content so its fill shows the colour the case left
        // set.
        const TDGraphicArray graphics = importContent(std::string(c.content) + " 0 0 10 10 re f", resources);
        ASSERT_EQ(graphics.size(), 1u) << c.name;
        EXPECT_EQ(graphics[0]->fillStyle()->color(), c.expected) << c.name;
    }
    // An ICC profile goes through lcms2: sRGB red stays red.
    const TDGraphicArray icc = importContent("/RGB1 cs 1 0 0 sc 0 0 10 10 re f", resources);
    ASSERT_EQ(icc.size(), 1u);
    const Color red = icc[0]->fillStyle()->color();
    EXPECT_NEAR(red.redComponent(), 1, 0.01);
    EXPECT_NEAR(red.greenComponent(), 0, 0.01);
    EXPECT_NEAR(red.blueComponent(), 0, 0.01);
}

TEST(TDPdfImporter, PageIsPlacedByItsBoxRotationAndTheGivenPlacement)
{
    struct Case {
        const char *name;
        const char *box;
        int rotate;
        const char *content;
        Size shown;
        Rect expected;
    };
    // The box gives the page size and its lower-left corner is the origin. For the plain case, a
    // square at page y 0 on a 100-high page lands at drawing y 100 − 10 = 90. Turned a quarter,
    // the 200 by 100 box shows as 100 by 200 and the square at page 50,0 moves to drawing 0,50.
    const Case cases[] = {
        {"plain", "[0 0 200 100]", 0, "50 0 10 10 re f", Size(200, 100), Rect(50, 90, 10, 10)},
        {"box away from the origin", "[100 100 300 300]", 0, "100 100 10 10 re f", Size(200, 200),
         Rect(0, 190, 10, 10)},
        {"turned a quarter", "[0 0 200 100]", 90, "50 0 10 10 re f", Size(100, 200), Rect(0, 50, 10, 10)},
        {"turned a half", "[0 0 200 100]", 180, "50 0 10 10 re f", Size(200, 100), Rect(140, 0, 10, 10)},
        {"turned three quarters", "[0 0 200 100]", 270, "50 0 10 10 re f", Size(100, 200), Rect(90, 140, 10, 10)},
    };
    for (const Case &c : cases) {
        const QByteArray pdf = onePage(c.content, {}, c.box, c.rotate);
        // The size reported is the shown one, after rotation. It is empty for data that is not a
        // PDF, as the last check shows.
        const auto size = TDPdfImporter::pageSize(pdf);
        ASSERT_TRUE(size) << c.name;
        EXPECT_FLOAT_EQ(size->width, c.shown.width) << c.name;
        EXPECT_FLOAT_EQ(size->height, c.shown.height) << c.name;
        const TDGraphicArray graphics = import(pdf);
        ASSERT_EQ(graphics.size(), 1u) << c.name;
        expectRect(graphics[0]->bounds(), c.expected, c.name);
    }
    // The placement maps the shown page's unit square: twice the size, moved.
    const QByteArray pdf = onePage("0 0 10 10 re f");
    // The bounds scale the 200-point page by 2 and move it to 30,40. The square at page 0..10
    // becomes 20 by 20 at x 30, and at y 40 + (200 − 10) × 2 = 420.
    const auto graphics =
        TDPdfImporter::graphicsForFirstPage(pdf, TDGraphic::transformForBounds(Rect(30, 40, 400, 400)));
    ASSERT_TRUE(graphics && graphics->size() == 1u);
    expectRect((*graphics)[0]->bounds(), Rect(30, 420, 20, 20), "placed");
    EXPECT_FALSE(TDPdfImporter::pageSize("not a pdf"));
}

TEST(TDPdfImporter, DataThatIsNoPdfFailsWithAReason)
{
    // Three inputs: empty data, a header and end marker with no objects, and 4096 bytes of x. Each
    // must fail and carry a message saying why.
    for (const QByteArray &data : {QByteArray(), QByteArray("%PDF-1.4\n%%EOF\n"), QByteArray(4096, 'x')}) {
        const auto imported = TDPdfImporter::graphicsForFirstPage(data, AffineTransform());
        EXPECT_FALSE(imported);
        EXPECT_FALSE(imported.message().isEmpty());
    }
}

// Each saved state is a copy of the whole state: saves without end are
// refused before they take the memory, however they are nested.
TEST(TDPdfImporter, SavedStatesBeyondTheBudgetFailWithAReason)
{
    // The limit comes from the default `TDPdfLimits`. One below it is imported and one above it is
    // refused, with the limit named in the message.
    const int limit = TDPdfLimits().savedStates;
    struct Case {
        const char *name;
        int saves;
        bool imported;
    };
    const Case cases[] = {
        {"as many as allowed, never restored", limit - 1, true},
        {"one more", limit + 1, false},
    };
    for (const Case &c : cases) {
        std::string content;
        // Only `q` is written, never `Q`, so the saved-state stack only grows.
        for (int i = 0; i < c.saves; ++i)
            content += "q ";
        const auto graphics = TDPdfImporter::graphicsForFirstPage(pdftest::onePage(content + "0 0 1 1 re f"),
                                                                  AffineTransform());
        EXPECT_EQ(bool(graphics), c.imported) << c.name << ": " << graphics.message().toStdString();
        if (!c.imported) {
            EXPECT_TRUE(graphics.message().contains(QStringLiteral("more than %1 times").arg(limit)))
                << graphics.message().toStdString();
        }
    }
}

// --- The command ---------------------------------------------------------------------------------------

namespace {

// Grouping by event is turned off, so undo groups come only from the commands, and `canUndo` and
// `groupingLevel` can be checked right after a call. The destructor detaches the canvas from the
// document before the members are destroyed.
struct CommandFixture : ::testing::Test {
    CommandFixture()
    {
        document.undoManager()->setGroupsByEvent(false);
        document.setGraphicView(&canvas);
    }
    ~CommandFixture() override { document.setGraphicView(nullptr); }

    // A picture of the data, placed as the canvas places pictures.
    TDGraphicPtr addPicture(const QByteArray &data, const QString &extension, const Rect &where)
    {
        // The picture is a rectangle with an image fill keyed to the stored data. Its shape and
        // its fill are both mapped onto `where`. Undo history is then cleared and the picture
        // selected, so the only undoable action afterwards is the import under test.
        auto picture = std::make_shared<TDRectangle>();
        document.addGraphic(picture);
        picture->fillStyle()->setStyle(TDFillStyle::ImageFill);
        picture->fillStyle()->setImageKey(document.addImage(data, extension));
        picture->strokeStyle()->setStyle(TDStrokeStyle::None);
        picture->setTransformation(TDGraphic::transformForBounds(where));
        picture->setFillTransformation(TDGraphic::transformForBounds(where));
        document.undoManager()->removeAllActions();
        canvas.selection = {picture};
        return picture;
    }

    TDDocument document;
    // Declared after `document`, so the document already exists when the canvas is built from it.
    doctest::TestCanvas canvas{&document};
};

} // namespace

TEST_F(CommandFixture, ImportReplacesThePictureInOneUndoStep)
{
    // Red covers page 0..100 and blue 100..200. On the 400 by 400 picture at 10,20 the scale is 2:
    // red lands at x 10, y 20 + (200 − 100) × 2 = 220, size 200; blue lands at x 210, y 20.
    const QByteArray pdf = onePage("1 0 0 rg 0 0 100 100 re f 0 0 1 rg 100 100 100 100 re f");
    const TDGraphicPtr picture = addPicture(pdf, "pdf", Rect(10, 20, 400, 400));
    ASSERT_TRUE(TDPdfImporter::canImport(*picture));
    const auto replaced = TDPdfImporter::replaceWithPage(document, *picture);
    ASSERT_TRUE(replaced) << replaced.message().toStdString();
    const TDGraphicArray &layer = document.currentLayer()->graphics();
    ASSERT_EQ(layer.size(), 2u);
    expectRect(layer[0]->bounds(), Rect(10, 220, 200, 200), "red square, placed where the picture was");
    expectRect(layer[1]->bounds(), Rect(210, 20, 200, 200), "blue square");
    EXPECT_EQ(layer[0]->document(), &document);
    // The whole replacement is one undo step under this name.
    EXPECT_EQ(document.undoManager()->undoActionName(), "Import PDF");

    // Undo takes the imported graphics away and puts the picture back.
    document.undoManager()->undo();
    // Undo brings back the very same picture object, not a copy, as the only graphic. Redo
    // restores the two imported squares.
    ASSERT_EQ(document.currentLayer()->graphics().size(), 1u);
    EXPECT_EQ(document.currentLayer()->graphics()[0], picture);
    document.undoManager()->redo();
    EXPECT_EQ(document.currentLayer()->graphics().size(), 2u);
}

// Every "left out" went to standard error only; the person is now told,
// once, what of the page was not read and how much of it.
TEST_F(CommandFixture, WhatThePageLeftOutIsToldOnceWithItsCounts)
{
    const auto resources = [](QPDF &pdf, QPDFObjectHandle r) {
        // Two 1-bit image masks with a filter the importer does not decode, and a type 4 mesh
        // shading with no data. The page also draws a red square, so the import succeeds despite
        // what it skips.
        for (const char *name : {"/Im0", "/Im1"})
            addResource(r, "/XObject", name,
                        stream(pdf,
                               "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 1 "
                               "/ImageMask true /Filter /FutureDecode >>",
                               std::string(16, '\x55')));
        addResource(r, "/Shading", "/Mesh",
                    QPDFObjectHandle::parse(&pdf, "<< /ShadingType 4 /ColorSpace /DeviceRGB >>"));
    };
    const QByteArray pdf = onePage(
        "1 0 0 rg 0 0 10 10 re f q 10 0 0 10 20 20 cm /Im0 Do Q q 10 0 0 10 40 40 cm /Im1 Do Q /Mesh sh",
        resources);
    const TDGraphicPtr picture = addPicture(pdf, "pdf", Rect(0, 0, 200, 200));
    const auto replaced = TDPdfImporter::replaceWithPage(document, *picture);
    ASSERT_TRUE(replaced) << replaced.message().toStdString();
    const QString notice = document.messages().takePendingNotice();
    // The notice opens with a heading and then gives counts: the two images together in a plural
    // sentence, the one shading in a singular one.
    EXPECT_TRUE(notice.startsWith(QStringLiteral("Parse PDF could not bring in all of the page.")))
        << notice.toStdString();
    EXPECT_TRUE(
        notice.contains(QStringLiteral("2 images in encodings Scrivane does not read were left out.")))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("1 shading of a kind Scrivane does not draw was left out.")))
        << notice.toStdString();

    // A page read whole says nothing.
    const TDGraphicPtr plain = addPicture(onePage("0 0 1 rg 0 0 10 10 re f"), "pdf", Rect(0, 0, 200, 200));
    const auto replacedWhole = TDPdfImporter::replaceWithPage(document, *plain);
    ASSERT_TRUE(replacedWhole) << replacedWhole.message().toStdString();
    EXPECT_TRUE(document.messages().takePendingNotice().isEmpty());
}

TEST_F(CommandFixture, FailedImportLeavesDocumentAndUndoAlone)
{
    struct Case {
        const char *name;
        QByteArray data;
        QString extension;
    };
    // Each kind fails: a damaged PDF, a page whose only path is ended by `n` and so draws nothing,
    // and a PNG that is not a PDF at all.
    const Case cases[] = {
        {"damaged PDF", QByteArray("%PDF-1.4\n") + QByteArray(300, '#'), "pdf"},
        {"a page that draws nothing", onePage("0 0 10 10 re n"), "pdf"},
        {"a bitmap", doctest::solidPng(4, 4, Qt::red), "png"},
    };
    for (const Case &c : cases) {
        const TDGraphicPtr picture = addPicture(c.data, c.extension, Rect(0, 0, 50, 50));
        const auto replaced = TDPdfImporter::replaceWithPage(document, *picture);
        EXPECT_FALSE(replaced) << c.name;
        EXPECT_FALSE(replaced.message().isEmpty()) << c.name;
        // Pictures pile up across cases, so the last graphic on the layer is this case's picture,
        // still in place.
        EXPECT_EQ(document.currentLayer()->graphics().back(), picture) << c.name;
        // `addPicture` cleared the undo history, so `canUndo` being false shows the failed import
        // recorded nothing. A grouping level of 0 shows it left no undo group open.
        EXPECT_FALSE(document.undoManager()->canUndo()) << c.name;
        EXPECT_EQ(document.undoManager()->groupingLevel(), 0) << c.name;
    }
}
