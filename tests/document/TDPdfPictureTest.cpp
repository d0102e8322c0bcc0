// A placed PDF picture is drawn by poppler, in our process, from a
// stranger's data: what passes the importer's limits is drawn, and what
// does not is refused before poppler sees it.

#include "PdfTestSupport.h"

#include "document/TDPdfImporter.h"
#include "document/TDPdfObjects.h"
#include "document/TDPdfPicture.h"

#include <cairo.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace scrivane;
using namespace scrivane::pdftest;

namespace {

// Forms F1 … F`levels`, each drawing the one below it ten times; F0 fills
// a square.
ResourceBuilder nestedForms(int levels)
{
    // Builds the chain bottom-up: F0 fills a square, and each pass wraps the form built so far in
    // a new form whose content calls it ten times. After the loop `below` holds the top form, so
    // the number of fills is 10 to the power `levels`: three levels give 1,000 fills, eight give
    // 10⁸.
    return [levels](QPDF &pdf, QPDFObjectHandle resources) {
        QPDFObjectHandle below = stream(pdf, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>", "0 0 1 1 re f");
        for (int level = 1; level <= levels; ++level) {
            std::string content;
            for (int i = 0; i < 10; ++i)
                content += "/Below Do ";
            QPDFObjectHandle form = stream(pdf, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>", content);
            QPDFObjectHandle own = QPDFObjectHandle::newDictionary();
            // Each form gets a resource dictionary of its own, so /Below in one level names the
            // form directly beneath it and not one shared entry.
            addResource(own, "/XObject", "/Below", below);
            form.getDict().replaceKey("/Resources", own);
            below = form;
        }
        // Only the top form is registered on the page, as /Top; the page content reaches every
        // lower level through the forms' own resources.
        addResource(resources, "/XObject", "/Top", below);
    };
}

// Appends `times` copies of `text`, reserving the full length first. The tests use it to build
// runs of "q " one over the saved-state limit.
std::string repeated(const std::string &text, int times)
{
    std::string out;
    out.reserve(text.size() * size_t(times));
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

} // namespace

TEST(TDPdfPicture, HostilePagesAreRefusedBeforePopplerReadsThem)
{
    // Limits low enough for a few thousand bytes or a few hundred operators to pass them; the
    // other fields keep the values a default-constructed TDPdfLimits has.
    TDPdfLimits small;
    small.streamBytes = 4000;
    small.operators = 300;
    struct Case {
        const char *name;
        QByteArray pdf;
        TDPdfLimits limits;
        // A fragment the refusal message must contain. A case with no reason text expects the data
        // to be unreadable rather than refused.
        const char *reason;
    };
    const Case cases[] = {
        {"an image of 10⁸ pixels",
         onePage("/Im0 Do",
                 [](QPDF &pdf, QPDFObjectHandle r) {
                     // The dictionary declares 10,000 × 10,000 = 10⁸ pixels while the stream holds
                     // four bytes, so the refusal has to come from the declared size and not from
                     // the data.
                     addResource(r, "/XObject", "/Im0",
                                 stream(pdf,
                                        "<< /Type /XObject /Subtype /Image /Width 10000 /Height 10000 "
                                        "/ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                                        "tiny"));
                 }),
         TDPdfLimits(), "pixels"},
        {"an inline image of 10⁸ pixels", onePage("q BI /W 10000 /H 10000 /CS /G /BPC 8 ID \nxyz\nEI Q"),
         TDPdfLimits(), "pixels"},
        {"an image only a form reaches",
         onePage("/Fm0 Do",
                 [](QPDF &pdf, QPDFObjectHandle r) {
                     // The 70,000 × 70,000 image is listed only in the form's resources, not the
                     // page's, so the check has to follow the form's Do into its own resources to
                     // find it.
                     QPDFObjectHandle form =
                         stream(pdf, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>", "/Im0 Do");
                     QPDFObjectHandle own = QPDFObjectHandle::newDictionary();
                     addResource(own, "/XObject", "/Im0",
                                 stream(pdf, "<< /Subtype /Image /Width 70000 /Height 70000 >>", "x"));
                     form.getDict().replaceKey("/Resources", own);
                     addResource(r, "/XObject", "/Fm0", form);
                 }),
         TDPdfLimits(), "pixels"},
        // 10⁸ fills from a page of one operator.
        {"forms drawing forms ten times, eight deep", onePage("/Top Do", nestedForms(8)), TDPdfLimits(),
         "more than"},
        {"content longer than the byte limit", onePage(std::string(5000, ' ') + "0 0 1 1 re f"), small,
         "bytes"},
        {"more operators than the limit", onePage([] {
             // 200 repetitions give 400 operators (each "re" and each "f" counts), over the limit
             // of 300, while the 2,600 bytes of content stay under the 4,000-byte limit, so only
             // the operator count can trip.
             std::string content;
             for (int i = 0; i < 200; ++i)
                 content += "0 0 1 1 re f ";
             return content;
         }()),
         small, "operators"},
        {"no PDF", QByteArray("%PDF-1.4 this is not a PDF"), TDPdfLimits(), ""},
        // Each save keeps a copy of the state: a million took gigabytes.
        {"more saved states than the limit", onePage(repeated("q ", TDPdfLimits().savedStates + 1)),
         TDPdfLimits(), "saves the graphics state"},
        {"saved states nested through a form",
         onePage(repeated("q ", TDPdfLimits().savedStates / 2) + "/Fm0 Do",
                 [](QPDF &pdf, QPDFObjectHandle r) {
                     // Each half of the saves stays under the limit by itself; a refusal therefore
                     // needs the depth reached on the page to carry on into the form's content.
                     addResource(r, "/XObject", "/Fm0",
                                 stream(pdf, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>",
                                        repeated("q ", TDPdfLimits().savedStates / 2)));
                 }),
         TDPdfLimits(), "saves the graphics state"},
    };
    // Each case is checked twice: by withinLimits alone, and by firstPage, which must refuse with
    // the same code and its own prefixed message.
    for (const Case &c : cases) {
        const Outcome<void> within = TDPdfPicture::withinLimits(c.pdf, c.limits);
        ASSERT_FALSE(within) << c.name;
        // A limit passed is a refusal; data that is no PDF is unreadable.
        EXPECT_EQ(within.code(), *c.reason ? FailureCode::Refused : FailureCode::Unreadable) << c.name;
        EXPECT_TRUE(within.message().contains(QLatin1String(c.reason)))
            << c.name << ": " << within.message().toStdString();
        // The same limits are passed, so the drawing path applies exactly the limits the check
        // just applied.
        const auto picture = TDPdfPicture::firstPage(c.pdf, c.limits);
        ASSERT_FALSE(picture) << c.name;
        EXPECT_EQ(picture.code(), within.code()) << c.name;
        EXPECT_TRUE(picture.message().startsWith(QStringLiteral("The PDF picture is not drawn: "))) << c.name;
    }
}

// Every reader of a placed picture finds its first page by a bounded walk:
// the picture's check and drawing, the importer and the size the image
// store reads when a package holding the picture opens.
TEST(TDPdfPicture, PageTreesAreWalkedWithinBounds)
{
    struct Case {
        const char *name;
        QByteArray pdf;
        // Empty when the page is read.
        const char *refusal;
    };
    // Four walks: far deeper than allowed, one level under the maximum depth, many references to
    // one page, and a cycle. In the cycle, object 2's only kid is object 3, whose only kid is
    // object 2 again, so no leaf page is ever reached.
    const Case cases[] = {
        {"a page tree 100,000 levels deep", deepPageTree(100'000), "levels deep"},
        {"a page tree as deep as allowed", deepPageTree(TDPdfObjects::MaximumPageTreeDepth - 1), ""},
        {"a million references to one page", sharedPageTree(1000), ""},
        {"a page tree that loops",
         rawPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"}),
         "no pages"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // `read` is true for cases with no refusal text; every reader below must then succeed, and
        // otherwise every reader must fail.
        const bool read = *c.refusal == '\0';
        const Outcome<void> within = TDPdfPicture::withinLimits(c.pdf, TDPdfLimits());
        EXPECT_EQ(within.ok(), read) << within.message().toStdString();
        EXPECT_TRUE(within.message().contains(QLatin1String(c.refusal))) << within.message().toStdString();
        const auto picture = TDPdfPicture::firstPage(c.pdf);
        EXPECT_EQ(picture.ok(), read) << picture.message().toStdString();
        // The page size, the picture check, the picture's drawing and the importer's graphics must
        // all agree on each tree.
        EXPECT_EQ(bool(TDPdfImporter::pageSize(c.pdf)), read);
        const auto graphics = TDPdfImporter::graphicsForFirstPage(c.pdf, AffineTransform());
        EXPECT_EQ(bool(graphics), read) << graphics.message().toStdString();
        EXPECT_TRUE(graphics.message().contains(QLatin1String(c.refusal)))
            << graphics.message().toStdString();
    }
}

TEST(TDPdfPicture, PagesWithinTheLimitsAreDrawn)
{
    struct Case {
        const char *name;
        QByteArray pdf;
    };
    const Case cases[] = {
        {"forms drawing forms ten times, three deep", onePage("/Top Do", nestedForms(3))},
        {"a form that draws itself",
         onePage("/Fm0 Do",
                 [](QPDF &pdf, QPDFObjectHandle r) {
                     // The form lists itself as /Fm0 in its own resources, so its content calls
                     // itself. It is expected to pass both the check and drawing, so the
                     // self-reference has to end without an unbounded descent.
                     QPDFObjectHandle form =
                         stream(pdf, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>", "/Fm0 Do 0 0 5 5 re f");
                     QPDFObjectHandle own = QPDFObjectHandle::newDictionary();
                     addResource(own, "/XObject", "/Fm0", form);
                     form.getDict().replaceKey("/Resources", own);
                     addResource(r, "/XObject", "/Fm0", form);
                 })},
        {"a small inline image", onePage("q 10 0 0 10 0 0 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \n\x01\x02\x03\x04\nEI Q")},
    };
    for (const Case &c : cases) {
        const Outcome<void> within = TDPdfPicture::withinLimits(c.pdf, TDPdfLimits());
        EXPECT_TRUE(within) << c.name << ": " << within.message().toStdString();
        const auto picture = TDPdfPicture::firstPage(c.pdf);
        EXPECT_TRUE(picture) << c.name << ": " << picture.message().toStdString();
    }
}

TEST(TDPdfPicture, RecordsThePageAsItIsShown)
{
    // A page turned a quarter: 200 × 100 points on paper, 100 × 200 shown.
    const QByteArray pdf = onePage("1 0 0 rg 0 0 50 100 re f", {}, "[0 0 200 100]", 90);
    // The fourth argument turns the 200 × 100 media box by 90 degrees.
    const auto picture = TDPdfPicture::firstPage(pdf);
    ASSERT_TRUE(picture) << picture.message().toStdString();
    cairo_rectangle_t extents;
    // The recording surface's extents are the page as shown: its width and height swapped by the
    // quarter turn.
    ASSERT_TRUE(cairo_recording_surface_get_extents(picture->get(), &extents));
    EXPECT_DOUBLE_EQ(extents.width, 100);
    EXPECT_DOUBLE_EQ(extents.height, 200);

    // The red strip at the page's left edge lies along the top once turned
    // clockwise.
    cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 200);
    cairo_t *cr = cairo_create(image);
    // The image is painted white first so that anything the picture leaves unpainted reads as
    // 0xffffff below.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, picture->get(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Flushed so the pixel data read directly below includes everything cairo drew.
    cairo_surface_flush(image);
    // Reads row `y` by the stride and column `x` as one 32-bit word, masking off the top byte,
    // which RGB24 leaves unused.
    const auto pixel = [image](int x, int y) {
        return reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(image) +
                                                  y * cairo_image_surface_get_stride(image))[x] &
               0xffffff;
    };
    // The strip covers x 0 to 50 over the full 100-point height of the page. Turned clockwise it
    // spans x 0 to 100 and y 0 to 50 of the 100 × 200 image, so (50, 25) is red and (50, 150) is
    // white.
    EXPECT_EQ(pixel(50, 25), 0xff0000u);
    EXPECT_EQ(pixel(50, 150), 0xffffffu);
    cairo_surface_destroy(image);
}
