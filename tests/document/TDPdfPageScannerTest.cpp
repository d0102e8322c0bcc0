// What a PDF page draws besides paths: text as text-filled rectangles,
// forms as groups, images with their masks, and the limits that keep
// hostile pages in check.

#include "PdfTestSupport.h"

#include "document/TDGlobalImageStore.h"
#include "document/TDPdfFont.h"
#include "model/TDAttributedText.h"
#include "model/TDBezierGraphic.h"
#include "model/TDFillStyle.h"
#include "model/TDGroup.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "model/TDTextLayout.h"

#include <QGlyphRun>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace scrivane;
using namespace scrivane::pdftest;

namespace {

// Registers a Type1 Helvetica as /F1 with WinAnsi encoding. Its BaseFont carries a six-letter
// subset prefix, and TextArraysConcatenateAndKeepTheFontAndColour expects the same installed
// family as a plain "Helvetica", so the lookup has to see past the prefix.
void addHelvetica(QPDF &pdf, QPDFObjectHandle r)
{
    addResource(r, "/Font", "/F1",
                QPDFObjectHandle::parse(&pdf, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica "
                                              "/Encoding /WinAnsiEncoding >>"));
}

// Reads the plain text stored in the fill under FillTextKey and decodes it with archivedText.
// Tests compare the whole text, so text of one line must end up in a single box to match.
QString textOf(const TDGraphic &graphic)
{
    return archivedText(graphic.fillStyle()->toYAML().value(QStringLiteral("FillTextKey")).toData());
}

// The image a graphic's fill shows, as stored.
QImage fillImage(const TDGraphic &graphic)
{
    // An image key with no store entry gives a null QImage, which callers check with isNull or by
    // size. Converting to ARGB32 lets pixel() be compared directly with qRgb and qRgba values.
    const auto *entry = TDGlobalImageStore::instance().entry(graphic.fillStyle()->imageKey());
    return entry ? entry->image.convertToFormat(QImage::Format_ARGB32) : QImage();
}

// Checks each edge and size to a hundredth of a point, tagging any failure with the case name.
void expectNear(const Rect &actual, const Rect &expected, const char *what)
{
    EXPECT_NEAR(actual.minX(), expected.minX(), 0.01) << what;
    EXPECT_NEAR(actual.minY(), expected.minY(), 0.01) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 0.01) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 0.01) << what;
}

// An image XObject named /Im0, drawn over the unit square scaled to 20.
TDGraphicArray imageOf(const std::string &dictionary, const std::string &data, QStringList *notes = nullptr,
                       const std::function<void(QPDF &, QPDFObjectHandle, QPDFObjectHandle)> &extra = {})
{
    // The extra callback runs before the image is registered, so it can attach an /SMask or other
    // keys to the image's dictionary.
    const auto resources = [&](QPDF &pdf, QPDFObjectHandle r) {
        QPDFObjectHandle image = stream(pdf, "<< /Type /XObject /Subtype /Image " + dictionary + " >>", data);
        if (extra)
            extra(pdf, r, image);
        addResource(r, "/XObject", "/Im0", image);
    };
    // The q … Q pair keeps the 20× cm local to the image. The unit square then covers page x 0–20
    // and y 0–20, which is document y 180–200 on the 200-high page.
    return importContent("q 20 0 0 20 0 0 cm /Im0 Do Q", resources, notes);
}

} // namespace

// --- Text ---------------------------------------------------------------------------------------------

TEST(TDPdfText, TextRunBecomesATextRectangleAtItsOrigin)
{
    // Helvetica 12 at Td 100 150 gives one text run, "Hello", with no colour set.
    const TDGraphicArray graphics = importContent("BT /F1 12 Tf 100 150 Td (Hello) Tj ET", addHelvetica);
    ASSERT_EQ(graphics.size(), 1u);
    const auto box = std::dynamic_pointer_cast<TDRectangle>(graphics[0]);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->fillStyle()->style(), TDFillStyle::TextFill);
    EXPECT_EQ(box->strokeStyle()->style(), TDStrokeStyle::None);
    const PropertyList fill = box->fillStyle()->toYAML();
    EXPECT_EQ(textOf(*box), "Hello");
    // Zero padding puts the first glyph at the box's left edge, which the x checks of 100 below
    // rely on.
    EXPECT_DOUBLE_EQ(fill.value(QStringLiteral("lineFragmentPadding")).toReal(), 0);
    // The box's left edge stands at x 100, and the baseline, page y 150
    // (document y 50), lies inside it.
    const AffineTransform t = box->transformation();
    // Points (0,0) and (0,1) are the top and bottom of the unit box under its transformation, so
    // both must lie at x 100.
    EXPECT_NEAR(t.transformPoint(Point(0, 0)).x, 100, 0.01);
    EXPECT_NEAR(t.transformPoint(Point(0, 1)).x, 100, 0.01);
    EXPECT_LT(t.transformPoint(Point(0, 0)).y, 50);
    EXPECT_GT(t.transformPoint(Point(0, 1)).y, 50);
    // Text is laid out downwards in the box, its first baseline on the
    // page's.
    EXPECT_GT(box->textTransformation().m22, 0);
    const TDTextLayout &layout = box->fillStyle()->textLayout();
    ASSERT_FALSE(layout.runs().empty());
    const Rect bounds = box->bounds();
    // The first run's baseline, offset from the box's top, must land on document y 50 to within
    // 0.05.
    EXPECT_NEAR(bounds.minY() + layout.runs().front().baseline, 50, 0.05);
}

TEST(TDPdfText, TextBeforeAnyColourOperatorIsBlack)
{
    const TDGraphicArray graphics =
        importContent("BT /F1 36 Tf 20 60 Td (Default black) Tj ET", addHelvetica);
    ASSERT_EQ(graphics.size(), 1u);
    // The colour is read from the stored document's first character format, not from the fill's
    // own colour.
    const QTextDocument *text = graphics[0]->fillStyle()->contents();
    ASSERT_TRUE(text);
    EXPECT_EQ(TDAttributedText::firstCharFormat(*text).foreground().color(), QColor(Qt::black));
    // Drawn, the words are ink on the page.
    const QImage page = render(graphics, Rect(0, 0, 200, 200));
    // Counts pixels darker than grey 64 in the 200×200 render. Black 36-point text easily passes
    // 100 of them, while a blank or white render gives none.
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 64;
    EXPECT_GT(dark, 100);
}

// Shows advance the text position by the widths of what they showed: the
// shows of one line, however they are split, are one text box; the next
// line is another, where the leading puts it.
TEST(TDPdfText, ShowsOfOneLineAreOneBoxAndLinesFollowTheLeading)
{
    // Each case names the two boxes' texts and the expected drop dy in document units between
    // their top edges.
    struct Case {
        const char *name;
        const char *content;
        QString first;
        QString second;
        double dy;
    };
    // In "TD sets the leading", 0 -20 TD moves down 20 and sets the leading to 20, so T* drops 20
    // more: 40 in all. The first TD's leading is overwritten. In "double quote", 1 and 2 set word
    // and character spacing, then the leading of 10 moves the line. In the last case, 120 0 Td
    // leaves a gap too wide to join the words, so they become two boxes with a dy of 0.
    const Case cases[] = {
        {"shows without a move", "BT /F1 12 Tf 100 150 Td (A) Tj (B) Tj 0 -14 Td (C) Tj ET",
         QStringLiteral("AB"), QStringLiteral("C"), 14},
        {"quote after TL", "BT /F1 12 Tf 14 TL 100 150 Td (A) Tj (B) ' ET", QStringLiteral("A"),
         QStringLiteral("B"), 14},
        {"T*", "BT /F1 12 Tf 14 TL 100 150 Td (A) Tj T* (B) Tj ET", QStringLiteral("A"), QStringLiteral("B"),
         14},
        {"TD sets the leading", "BT /F1 12 Tf 100 150 TD (A) Tj 0 -20 TD T* (B) Tj ET", QStringLiteral("A"),
         QStringLiteral("B"), 40},
        {"double quote", "BT /F1 12 Tf 10 TL 100 150 Td (A) Tj 1 2 (B) \" ET", QStringLiteral("A"),
         QStringLiteral("B"), 10},
        {"words placed one by one",
         "BT /F1 12 Tf 20 150 Td (Hello) Tj 35 0 Td (world) Tj 0 -20 Td (next) Tj ET",
         QStringLiteral("Hello world"), QStringLiteral("next"), 20},
        {"text objects of one line",
         "BT /F1 12 Tf 20 150 Td (one) Tj ET BT /F1 12 Tf 46 150 Td (line) Tj ET "
         "BT /F1 12 Tf 20 130 Td (two) Tj ET",
         QStringLiteral("one line"), QStringLiteral("two"), 20},
        {"a column far to the right", "BT /F1 12 Tf 20 150 Td (left) Tj 120 0 Td (right) Tj ET",
         QStringLiteral("left"), QStringLiteral("right"), 0},
    };
    for (const Case &c : cases) {
        const TDGraphicArray lines = importContent(c.content, addHelvetica);
        ASSERT_EQ(lines.size(), 2u) << c.name;
        EXPECT_EQ(textOf(*lines[0]), c.first) << c.name;
        EXPECT_EQ(textOf(*lines[1]), c.second) << c.name;
        // A 0.5 tolerance absorbs differences in each box's ascent above its baseline.
        EXPECT_NEAR(lines[1]->bounds().minY() - lines[0]->bounds().minY(), c.dy, 0.5) << c.name;
    }
}

// The glyphs stand where the PDF's widths, spacing and adjustments put
// them, whatever the installed font's own widths.
TEST(TDPdfText, GlyphsStandWhereThePdfPlacesThem)
{
    // A Widths array of 1000 for codes 32–126 makes every glyph exactly one em. At size 10 each
    // advance is 10 points, whatever the installed face says.
    const auto wide = [](QPDF &pdf, QPDFObjectHandle r) {
        // Every glyph a full em wide, as no installed font has it.
        std::string widths = "[";
        for (int i = 32; i < 127; ++i)
            widths += "1000 ";
        addResource(
            r, "/Font", "/F1",
            QPDFObjectHandle::parse(&pdf, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 "
                                          "/Widths " +
                                              widths + "] /Encoding /WinAnsiEncoding >>"));
    };
    struct Case {
        const char *name;
        const char *content;
        // Where the glyph of the last character starts, page x.
        double x;
    };
    // Traces from x 20: widths give 20+3×10 = 50. Tc 2 adds 2 to each of three advances, giving
    // 56. In "a b d", each of the four advances is 10 and the two spaces add Tw 5, giving 20+40+10
    // = 70. Tz 50 halves 30 to 15, giving 35. In the TJ, (ab) reaches 40, -500 adds 5, (c) adds 10
    // and 300 takes 3, giving 52. Tm scale 10 with size 1 gives the same 50 as the first case.
    const Case cases[] = {
        {"widths", "BT /F1 10 Tf 20 100 Td (abcd) Tj ET", 50},
        {"character spacing", "BT /F1 10 Tf 2 Tc 20 100 Td (abcd) Tj ET", 56},
        {"word spacing", "BT /F1 10 Tf 5 Tw 20 100 Td (a b d) Tj ET", 70},
        {"horizontal scale", "BT /F1 10 Tf 50 Tz 20 100 Td (abcd) Tj ET", 35},
        {"adjustments", "BT /F1 10 Tf 20 100 Td [(ab) -500 (c) 300 (d)] TJ ET", 52},
        {"a matrix", "BT /F1 1 Tf 10 0 0 10 20 100 Tm (abcd) Tj ET", 50},
    };
    for (const Case &c : cases) {
        const TDGraphicArray graphics = importContent(c.content, wide);
        ASSERT_EQ(graphics.size(), 1u) << c.name;
        TDFillStyle &fill = *graphics[0]->fillStyle();
        const TDTextLayout &layout = fill.textLayout();
        // Takes the largest glyph x over every run, which is the last character's origin in text
        // space.
        double last = -1;
        for (const TDTextLayout::Run &run : layout.runs())
            for (const QPointF p : run.glyphs.positions())
                last = std::max(last, p.x());
        // Text space starts at the box's left edge, under the text
        // transformation (which narrows it where the PDF does).
        const double x = graphics[0]->bounds().minX() + graphics[0]->textTransformation().m11 * last;
        // Within what the text layout's fixed point keeps.
        EXPECT_NEAR(x, c.x, 0.1) << c.name;
    }
}

// A font drawn in the installed face it names, with that face's own
// widths: what the layout could set together it may, but a pair the face
// would kern or join into a ligature stays as the PDF places it.
TEST(TDPdfText, PairsTheFaceWouldJoinStayWhereThePdfPlacesThem)
{
    // Asks for the installed face the PDF name maps to. The test needs a DejaVu Serif install to
    // mean anything, so it asserts the family first.
    const TDPdfFont::Face face = TDPdfFont::faceFor(QStringLiteral("DejaVuSerif"));
    ASSERT_EQ(face.family, QStringLiteral("DejaVu Serif"));
    std::vector<double> widths;
    for (int i = 32; i < 127; ++i)
        widths.push_back(std::round(TDPdfFont::advanceInEms(face, QString(QChar(i))) * 1000));
    const auto ownWidths = [&](QPDF &pdf, QPDFObjectHandle r) {
        std::string array = "[";
        for (const double w : widths)
            array += std::to_string(int(w)) + " ";
        addResource(r, "/Font", "/F1",
                    QPDFObjectHandle::parse(&pdf, "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSerif "
                                                  "/FirstChar 32 /Widths " +
                                                      array + "] /Encoding /WinAnsiEncoding >>"));
    };
    // "AV", "To" and "fly" are pairs a face may kern, and "fi" is one it may join. The string
    // keeps every character in 32–126.
    const std::string shown = "AVAfind To fly";
    const TDGraphicArray graphics = importContent("BT /F1 20 Tf 20 100 Td (" + shown + ") Tj ET", ownWidths);
    ASSERT_EQ(graphics.size(), 1u);
    const TDTextLayout &layout = graphics[0]->fillStyle()->textLayout();
    std::vector<double> xs;
    for (const TDTextLayout::Run &run : layout.runs())
        for (const QPointF p : run.glyphs.positions())
            xs.push_back(graphics[0]->bounds().minX() + graphics[0]->textTransformation().m11 * p.x());
    // Sorting lets the xs be matched to characters in order even if the runs come out of order.
    std::sort(xs.begin(), xs.end());
    // One glyph per character: no ligature.
    ASSERT_EQ(xs.size(), shown.size());
    double x = 20;
    for (size_t i = 0; i < shown.size(); ++i) {
        // The layout cuts every advance to 64ths of a point; the kerning
        // of these pairs is a point or so.
        EXPECT_NEAR(xs[i], x, 0.25) << "character " << i << " '" << shown[i] << "'";
        // At size 20 an advance is w/1000×20 = w/50 points, so a width of 500 moves x on by 10.
        // The index is offset by 32 because /FirstChar is 32.
        x += widths[size_t(shown[i] - 32)] / 50;
    }
}

TEST(TDPdfText, TextArraysConcatenateAndKeepTheFontAndColour)
{
    const TDGraphicArray graphics =
        importContent("BT /F1 10 Tf 0 0 1 rg 20 20 Td [(W) 80 (orld) -400 (wide) 12 (\\200)] TJ ET", addHelvetica);
    ASSERT_EQ(graphics.size(), 1u);
    EXPECT_EQ(textOf(*graphics[0]), "World wide€");
    // The stored text carries the installed font that stands for the
    // PDF's, and the colour.
    const QTextDocument *text = graphics[0]->fillStyle()->contents();
    ASSERT_TRUE(text);
    const QTextCharFormat format = TDAttributedText::firstCharFormat(*text);
    EXPECT_EQ(format.fontFamilies().toStringList().value(0),
              TDPdfFont::faceFor(QStringLiteral("Helvetica")).family);
    // 0 0 1 rg is full blue in DeviceRGB, so the char format must hold QColor(0, 0, 255).
    EXPECT_EQ(format.foreground().color(), QColor(0, 0, 255));
    // A text scaled by its matrix keeps the scale in its font size.
    const TDGraphicArray scaled = importContent("BT /F1 1 Tf 24 0 0 24 20 20 Tm (Big) Tj ET", addHelvetica);
    ASSERT_EQ(scaled.size(), 1u);
    // With a size-1 font under a 24× Tm, the point size carries the full 24.
    EXPECT_DOUBLE_EQ(TDAttributedText::firstCharFormat(*scaled[0]->fillStyle()->contents()).fontPointSize(),
                     24);
}

TEST(TDPdfText, TextWithoutAFontOrCharactersIsHandled)
{
    // Without Tf a default font is used; a font missing from the resources
    // keeps the one before; blank strings draw nothing.
    EXPECT_EQ(importContent("BT 10 10 Td (Hi) Tj ET").size(), 1u);
    // No resources are given at all, so /F9 names nothing and the default font takes over.
    EXPECT_EQ(importContent("BT /F9 12 Tf 10 10 Td (Hi) Tj ET").size(), 1u);
    // Spaces and an empty string both yield no box, not an empty one.
    EXPECT_TRUE(importContent("BT /F1 12 Tf 10 10 Td (   ) Tj () Tj ET", addHelvetica).empty());
    // A zero Tm collapses the text to nothing, and no graphic is made.
    EXPECT_TRUE(importContent("BT /F1 12 Tf 0 0 0 0 10 10 Tm (Flat) Tj ET", addHelvetica).empty());
}

// Tr was not read: invisible text was drawn and text that clips became a
// solid rectangle.
TEST(TDPdfText, RenderModesDrawClipOrHideTheText)
{
    // Adds Helvetica plus an axial red-to-blue shading /Sh0 for sh to paint inside the clip.
    const auto shading = [](QPDF &pdf, QPDFObjectHandle r) {
        addHelvetica(pdf, r);
        addResource(r, "/Shading", "/Sh0",
                    QPDFObjectHandle::parse(&pdf,
                                            "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] "
                                            "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] "
                                            "/C1 [0 0 1] /N 1 >> >>"));
    };
    // Mode 3 draws nothing, and the text must not appear at all.
    EXPECT_TRUE(importContent("BT 3 Tr /F1 12 Tf 10 10 Td (Hidden) Tj ET", addHelvetica).empty());

    // Clip only: a clipping group whose clip is the text, around what is
    // painted after the text object, until the restore.
    const TDGraphicArray clipped =
        importContent("q BT 7 Tr /F1 30 Tf 10 100 Td (Clip) Tj ET /Sh0 sh Q 0 0 10 10 re f", shading);
    // The group holds the shading and the clip. The 0 0 10 10 rectangle after Q falls outside the
    // group as the second top-level graphic.
    ASSERT_EQ(clipped.size(), 2u);
    const auto group = std::dynamic_pointer_cast<TDGroup>(clipped[0]);
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->clips());
    ASSERT_EQ(group->graphics().size(), 2u);
    EXPECT_EQ(group->graphics()[0]->fillStyle()->style(), TDFillStyle::GradientFill);
    // The text box comes last among the group's children, after what it clips.
    EXPECT_EQ(group->graphics()[1]->fillStyle()->style(), TDFillStyle::TextFill);
    EXPECT_EQ(textOf(*group->graphics()[1]), "Clip");

    // Fill and clip: the text, then the group it clips.
    const TDGraphicArray both =
        importContent("q BT 4 Tr /F1 30 Tf 10 100 Td (Both) Tj ET 0 0 200 200 re f Q", shading);
    // The text is emitted filled, and the rectangle painted under the open clip forms the group
    // after it.
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0]->fillStyle()->style(), TDFillStyle::TextFill);
    EXPECT_TRUE(std::dynamic_pointer_cast<TDGroup>(both[1]));

    // Outlines: stroked, and stroked and filled.
    struct Case {
        const char *name;
        int mode;
        int fill;
    };
    // Mode 1 gives an outline with no fill, and mode 2 an outline with a colour fill. Both take
    // the 2 w line width and the 0 0 1 RG stroke colour.
    for (const Case &c :
         {Case{"stroke", 1, TDFillStyle::None}, Case{"fill and stroke", 2, TDFillStyle::ColorFill}}) {
        const TDGraphicArray outlined =
            importContent("BT " + std::to_string(c.mode) + " Tr 2 w 0 0 1 RG /F1 30 Tf 10 100 Td (Out) Tj ET",
                          addHelvetica);
        ASSERT_EQ(outlined.size(), 1u) << c.name;
        const auto path = std::dynamic_pointer_cast<TDBezierGraphic>(outlined[0]);
        ASSERT_TRUE(path) << c.name;
        EXPECT_EQ(path->fillStyle()->style(), c.fill) << c.name;
        EXPECT_EQ(path->strokeStyle()->style(), TDStrokeStyle::Line) << c.name;
        EXPECT_FLOAT_EQ(path->strokeStyle()->strokeWidth(), 2) << c.name;
        EXPECT_EQ(path->strokeStyle()->color(), Color::deviceRGB(0, 0, 1)) << c.name;
        // Width over 30 shows real glyph outlines were made: "Out" at 30 points is wider than
        // that.
        EXPECT_GT(path->bounds().width(), 30) << c.name;
    }
}

// --- Forms ---------------------------------------------------------------------------------------------

TEST(TDPdfForms, FormBecomesAGroupInItsOwnSpaceWithTheAlphaOfItsPlace)
{
    // /Matrix moves the form by 50 50. The ExtGState sets a fill alpha of 0.5 that applies where
    // the form is drawn.
    const auto resources = [](QPDF &pdf, QPDFObjectHandle r) {
        addResource(r, "/XObject", "/Fm0",
                    stream(pdf, "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [1 0 0 1 50 50] >>",
                           "0 0 1 rg 0 0 10 10 re f"));
        addResource(r, "/ExtGState", "/GS0", QPDFObjectHandle::parse(&pdf, "<< /ca 0.5 >>"));
    };
    const TDGraphicArray graphics = importContent("/GS0 gs /Fm0 Do", resources);
    ASSERT_EQ(graphics.size(), 1u);
    const auto group = std::dynamic_pointer_cast<TDGroup>(graphics[0]);
    ASSERT_TRUE(group);
    // The 0.5 alpha lands on the group's compositing. The child's own colour keeps alpha 1, so the
    // alpha is not applied twice.
    EXPECT_FLOAT_EQ(group->compositing().alphaValue(), 0.5f);
    ASSERT_EQ(group->graphics().size(), 1u);
    const TDGraphic &child = *group->graphics()[0];
    EXPECT_FLOAT_EQ(child.fillStyle()->color().alpha(), 1);
    EXPECT_NEAR(child.bounds().minX(), 50, 0.01);
    // The square spans page y 50–60 after the form matrix. Its top at page y 60 becomes document y
    // 200−60 = 140.
    EXPECT_NEAR(child.bounds().minY(), 140, 0.01);
}

TEST(TDPdfForms, FormsThatDrawThemselvesOrNestDeeplyEnd)
{
    // A form whose resources hold itself.
    const auto self = [](QPDF &pdf, QPDFObjectHandle r) {
        // The form's own resources name it /Fm0, so its content calls itself with Do.
        QPDFObjectHandle form = stream(pdf, "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] >>",
                                       "0 0 10 10 re f /Fm0 Do");
        QPDFObjectHandle formResources = QPDFObjectHandle::newDictionary();
        addResource(formResources, "/XObject", "/Fm0", form);
        form.getDict().replaceKey("/Resources", formResources);
        addResource(r, "/XObject", "/Fm0", form);
    };
    QStringList notes;
    const TDGraphicArray graphics = importContent("/Fm0 Do", self, &notes);
    ASSERT_EQ(graphics.size(), 1u);
    const auto group = std::dynamic_pointer_cast<TDGroup>(graphics[0]);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->graphics().size(), 1u);
    // The group holds just the one rectangle, and the recursive Do adds nothing but this note.
    EXPECT_TRUE(notes.contains(QStringLiteral("A form that draws itself was drawn once.")));

    // A chain of forty forms, each drawing the next.
    const auto chain = [](QPDF &pdf, QPDFObjectHandle r) {
        QPDFObjectHandle next;
        // Built from the innermost outward: the first form made only fills, and each later one
        // draws the one before. The form registered as /Fm0 is therefore the outermost of the
        // forty.
        for (int i = 0; i < 40; ++i) {
            QPDFObjectHandle form = stream(pdf, "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] >>",
                                           next.isInitialized() ? "0 0 1 1 re f /Fn Do" : "0 0 1 1 re f");
            if (next.isInitialized()) {
                QPDFObjectHandle formResources = QPDFObjectHandle::newDictionary();
                addResource(formResources, "/XObject", "/Fn", next);
                form.getDict().replaceKey("/Resources", formResources);
            }
            next = form;
        }
        addResource(r, "/XObject", "/Fm0", next);
    };
    notes.clear();
    const TDGraphicArray deep = importContent("/Fm0 Do", chain, &notes);
    ASSERT_EQ(deep.size(), 1u);
    int depth = 0;
    TDGraphicPtr g = deep[0];
    while (const auto group = std::dynamic_pointer_cast<TDGroup>(g)) {
        ++depth;
        // Each form's nested Do comes after its rectangle, so the next group is the last child.
        g = group->graphics().back();
    }
    // Nesting stops at 16 groups even though forty forms were chained.
    EXPECT_EQ(depth, 16);
    EXPECT_TRUE(notes.join(' ').contains(QStringLiteral("nested more than 16 deep")));
}

TEST(TDPdfForms, RestoresInsideAFormStayInsideIt)
{
    const auto resources = [](QPDF &pdf, QPDFObjectHandle r) {
        // The leading "Q Q" has no matching q inside the form and must not undo the page's state.
        // The trailing q with a W n clip is never closed before the form ends.
        addResource(r, "/XObject", "/Fm0",
                    stream(pdf, "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] >>",
                           "Q Q 0 0 1 rg 0 0 10 10 re f q 0 0 50 50 re W n 0 0 5 5 re f"));
    };
    const TDGraphicArray graphics = importContent("1 0 0 rg /Fm0 Do 20 20 5 5 re f", resources);
    // The red rectangle after the form is the second top-level graphic, so nothing escaped the
    // form's group.
    ASSERT_EQ(graphics.size(), 2u);
    const auto form = std::dynamic_pointer_cast<TDGroup>(graphics[0]);
    ASSERT_TRUE(form);
    ASSERT_EQ(form->graphics().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<TDGroup>(form->graphics()[1])) << "the open clip ends with the form";
    EXPECT_EQ(graphics[1]->fillStyle()->color(), Color::deviceRGB(1, 0, 0)) << "the form's colour stayed inside it";
}

// --- Images --------------------------------------------------------------------------------------------

TEST(TDPdfImages, ImageWithSoftMaskKeepsItsAlphaAndLiesInTheUnitSquare)
{
    // Two rows of two RGB pixels: red and green on the first row, then blue and white on the
    // second.
    const std::string pixels("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12);
    const auto mask = [](QPDF &pdf, QPDFObjectHandle, QPDFObjectHandle image) {
        image.getDict().replaceKey(
            "/SMask", stream(pdf,
                             "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                             "/BitsPerComponent 8 >>",
                             std::string("\xff\x80\x40\x00", 4)));
    };
    const TDGraphicArray graphics =
        imageOf("/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8", pixels, nullptr, mask);
    ASSERT_EQ(graphics.size(), 1u);
    EXPECT_EQ(graphics[0]->fillStyle()->style(), TDFillStyle::ImageFill);
    // The unit square scaled by 20 sits at document y 180 and is 20 wide.
    EXPECT_NEAR(graphics[0]->bounds().minY(), 180, 0.01);
    EXPECT_NEAR(graphics[0]->bounds().width(), 20, 0.01);
    const QImage image = fillImage(*graphics[0]);
    ASSERT_EQ(image.size(), QSize(2, 2));
    // Stored bottom row first, as fills show their images.
    EXPECT_EQ(image.pixel(0, 1), qRgba(255, 0, 0, 255));
    // The first PDF row, red and green, is stored as image row 1. Green takes the mask's 0x80 as
    // alpha.
    EXPECT_EQ(image.pixel(1, 1), qRgba(0, 255, 0, 0x80));
    // Blue, from the PDF's second row, is stored in row 0 with alpha 0x40. White's mask sample is
    // 00, so only its alpha is checked.
    EXPECT_EQ(image.pixel(0, 0), qRgba(0, 0, 255, 0x40));
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 0);
}

TEST(TDPdfImages, ColourSpacesAndBitDepthsDecode)
{
    struct Case {
        const char *name;
        std::string dictionary;
        std::string data;
        QRgb first;
    };
    // Worked samples: in "grey 1", 0x7f's first bit is 0, which is black. CMYK with full cyan
    // gives (0,255,255). The indexed byte 01 picks the palette's second colour, 00ff00. Decode [1
    // 0] turns ff into black. In "separation inverted", a full tint is expected to show as black.
    const Case cases[] = {
        {"grey 8", "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "\x80", qRgb(128, 128, 128)},
        {"grey 1", "/Width 8 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1", "\x7f", qRgb(0, 0, 0)},
        {"grey 16", "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 16", "\xff\xff", qRgb(255, 255, 255)},
        {"cmyk", "/Width 1 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8", std::string("\xff\x00\x00\x00", 4),
         qRgb(0, 255, 255)},
        {"separation inverted", "/Width 1 /Height 1 /ColorSpace [/Separation /Ink /DeviceGray << /FunctionType 2 "
                                "/Domain [0 1] /N 1 >>] /BitsPerComponent 8",
         "\xff", qRgb(0, 0, 0)},
        {"indexed", "/Width 2 /Height 1 /ColorSpace [/Indexed /DeviceRGB 1 <ff000000ff00>] /BitsPerComponent 8",
         std::string("\x01\x00", 2), qRgb(0, 255, 0)},
        {"decode inverted", "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0]", "\xff",
         qRgb(0, 0, 0)},
    };
    for (const Case &c : cases) {
        const TDGraphicArray graphics = imageOf(c.dictionary, c.data);
        ASSERT_EQ(graphics.size(), 1u) << c.name;
        const QImage image = fillImage(*graphics[0]);
        ASSERT_FALSE(image.isNull()) << c.name;
        // pixel(0, height−1) is the first sample in the PDF's data, since rows are stored bottom
        // first. OR-ing in 0xff000000 compares against an opaque colour.
        EXPECT_EQ(image.pixel(0, image.height() - 1), c.first | 0xff000000u) << c.name;
    }
}

TEST(TDPdfImages, StencilMaskPaintsWithTheFillColour)
{
    const auto resources = [](QPDF &pdf, QPDFObjectHandle r) {
        // 0x40 is bits 0 and 1 for the two pixels. Under the default decode of a stencil mask, a 0
        // sample paints.
        addResource(r, "/XObject", "/Im0",
                    stream(pdf, "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ImageMask true >>", "\x40"));
    };
    const TDGraphicArray graphics = importContent("1 0 0 rg /Im0 Do", resources);
    ASSERT_EQ(graphics.size(), 1u);
    const QImage image = fillImage(*graphics[0]);
    ASSERT_EQ(image.size(), QSize(2, 1));
    // The painted pixel takes the current fill colour, red from 1 0 0 rg, at full alpha.
    EXPECT_EQ(image.pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 0);
}

// Inline images (BI … ID … EI) were skipped.  Their keys and names may be
// abbreviated; their data is read like an image object's.
TEST(TDPdfImages, InlineImagesAreReadLikeImageObjects)
{
    struct Case {
        const char *name;
        std::string content;
        QRgb first;
    };
    // "abbreviated" uses /W, /H, /BPC, /CS /RGB and /F [/AHx]. Its hex data ff0000 0000ff is red
    // then blue, ended by '>'. The grey case's first sample 80 is 128 grey. The stencil's 0x40
    // paints its first pixel in the 0 0 1 rg blue.
    const Case cases[] = {
        {"abbreviated", "q 20 0 0 20 0 0 cm BI /W 2 /H 1 /BPC 8 /CS /RGB /F [/AHx] ID ff0000 0000ff> EI Q",
         qRgba(255, 0, 0, 255)},
        {"hex filter",
         "q 20 0 0 20 0 0 cm BI /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "
         "/F /AHx ID 80 ff> EI Q",
         qRgba(128, 128, 128, 255)},
        {"stencil", "0 0 1 rg q 20 0 0 20 0 0 cm BI /W 2 /H 1 /IM true ID \x40 EI Q", qRgba(0, 0, 255, 255)},
    };
    for (const Case &c : cases) {
        const TDGraphicArray graphics = importContent(c.content);
        ASSERT_EQ(graphics.size(), 1u) << c.name;
        EXPECT_EQ(graphics[0]->fillStyle()->style(), TDFillStyle::ImageFill) << c.name;
        const QImage image = fillImage(*graphics[0]);
        ASSERT_EQ(image.size(), QSize(2, 1)) << c.name;
        EXPECT_EQ(image.pixel(0, 0), c.first) << c.name;
        // Each case draws under the same 20× cm as imageOf, so all land on the unit square scaled
        // to 20.
        expectNear(graphics[0]->bounds(), Rect(0, 180, 20, 20), c.name);
    }
    // An image missing its data is skipped, and what follows still drawn.
    EXPECT_EQ(importContent("BI /W 2 /H 1 /BPC 8 /CS /G EI 0 0 10 10 re f").size(), 1u);
}

TEST(TDPdfImages, HostileImagesAreLeftOut)
{
    struct Case {
        const char *name;
        std::string dictionary;
        std::string data;
        const char *note;
    };
    // Each case is matched by a fragment of its note. "huge" asks for 10^10 pixels. "short stream"
    // needs 100×100×3 = 30000 bytes but has 300. "palette too short" declares hival 9, needing
    // 10×3 = 30 bytes, but gives 3.
    const Case cases[] = {
        {"huge", "/Width 100000 /Height 100000 /ColorSpace /DeviceRGB /BitsPerComponent 8", "xyz", "pixels"},
        {"short stream", "/Width 100 /Height 100 /ColorSpace /DeviceRGB /BitsPerComponent 8",
         std::string(300, 'x'), "bytes where"},
        {"odd bits", "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 3", "x",
         "bits per component"},
        {"no size", "/ColorSpace /DeviceGray /BitsPerComponent 8", "x", "width and height"},
        {"negative size", "/Width -4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", "xxxxxxxx",
         "width and height"},
        {"unknown space", "/Width 1 /Height 1 /ColorSpace /Lab /BitsPerComponent 8", "xxx", "colour space"},
        {"palette too short",
         "/Width 1 /Height 1 /ColorSpace [/Indexed /DeviceRGB 9 <ff0000>] /BitsPerComponent 8", "\x05",
         "palette"},
        // (JPEG 2000 and the fax and JBIG2 encodings go to poppler, which
        // draws what it can of them.)
        {"unknown encoding",
         "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FutureDecode", "xxxx",
         "encoded"},
    };
    for (const Case &c : cases) {
        QStringList notes;
        EXPECT_TRUE(imageOf(c.dictionary, c.data, &notes).empty()) << c.name;
        // On failure the notes are printed, so a reworded message shows what was said instead.
        EXPECT_TRUE(notes.join(' ').contains(QLatin1String(c.note))) << c.name << ": " << notes.join(' ').toStdString();
    }
    // A soft mask of another size is left out; the image stays.
    const auto mask = [](QPDF &pdf, QPDFObjectHandle, QPDFObjectHandle image) {
        // A 3×3 soft mask on a 1×1 image cannot be matched pixel for pixel.
        image.getDict().replaceKey("/SMask",
                                   stream(pdf,
                                          "<< /Type /XObject /Subtype /Image /Width 3 /Height 3 /ColorSpace "
                                          "/DeviceGray /BitsPerComponent 8 >>",
                                          std::string(9, '\0')));
    };
    QStringList notes;
    const TDGraphicArray graphics =
        imageOf("/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "\x80", &notes, mask);
    ASSERT_EQ(graphics.size(), 1u);
    // Without the mask the single grey pixel stays fully opaque.
    EXPECT_EQ(qAlpha(fillImage(*graphics[0]).pixel(0, 0)), 255);
    EXPECT_TRUE(notes.join(' ').contains(QStringLiteral("soft mask")));
}
