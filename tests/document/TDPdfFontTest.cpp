// PDF fonts: ToUnicode maps read by a tokenizer, encodings, subset names.

#include "document/TDPdfFont.h"

#include "document/TDQpdf.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace scrivane;

TEST(TDPdfFont, UnicodeMapReadsCharactersAndRanges)
{
    const QByteArray cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                            "/CMapName /Adobe-Identity-UCS def\n"
                            "1 begincodespacerange <00> <FF> endcodespacerange\n"
                            "% a comment with <41> <42> in it\n"
                            "3 beginbfchar\n<01> <0048>\n<02><0069>\n<03> <D83DDE00>\nendbfchar\n"
                            "2 beginbfrange\n<10> <12> <0061>\n<20> <21> [<0058> <00590059>]\nendbfrange\n"
                            "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    const TDPdfFont::UnicodeMap map = TDPdfFont::readUnicodeMap(cmap);
    struct Case {
        uint32_t code;
        QString text;
    };
    const Case cases[] = {
        {0x01, QStringLiteral("H")},  {0x02, QStringLiteral("i")},  {0x03, QStringLiteral("😀")},
        {0x10, QStringLiteral("a")},  {0x11, QStringLiteral("b")},  {0x12, QStringLiteral("c")},
        {0x20, QStringLiteral("X")},  {0x21, QStringLiteral("YY")},
    };
    for (const Case &c : cases) {
        const auto found = map.find(c.code);
        ASSERT_NE(found, map.end()) << std::hex << c.code;
        EXPECT_EQ(found->second, c.text) << std::hex << c.code;
    }
    EXPECT_EQ(map.size(), std::size(cases)) << "the comment's codes are no mappings";
}

TEST(TDPdfFont, UnicodeMapSurvivesDamage)
{
    struct Case {
        const char *name;
        QByteArray cmap;
        size_t mapped;
    };
    const Case cases[] = {
        {"no end of the block", "beginbfchar <01> <0041> <02> <0042>", 2},
        {"odd pairs", "beginbfchar <01> <0041> <02> endbfchar", 1},
        {"not hexadecimal", "beginbfchar <0x> <0041> <02> <zz> <03> <0043> endbfchar", 1},
        {"a range too wide", "beginbfrange <0000> <FFFFFF> <0041> endbfrange", 0},
        {"a range backwards", "beginbfrange <20> <10> <0041> endbfrange", 0},
        {"a string with brackets", "beginbfchar (<01> <0041>) <02> <0042> endbfchar", 1},
        {"nothing", "", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDPdfFont::readUnicodeMap(c.cmap).size(), c.mapped) << c.name;
}

TEST(TDPdfFont, CodesBecomeTextByMapOrEncoding)
{
    QPDF pdf;
    pdf.emptyPDF();
    struct Case {
        const char *name;
        std::string font;
        std::string codes;
        QString text;
    };
    const Case cases[] = {
        // A standard font without an encoding uses the standard one:
        // curly quotes at the ASCII quote's codes, ligatures above.
        {"standard", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", "it's \xae\xaf",
         QStringLiteral("it’s \uFB01\uFB02")},
        {"symbol", "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>", "abp\xb9", QStringLiteral("αβπ≠")},
        {"differences over a base",
         "<< /Type /Font /Subtype /Type1 /Encoding << /BaseEncoding /WinAnsiEncoding "
         "/Differences [12 /fi /fl 65 /Aring /uni2030 /f_f_i /a.sc /g0123] >> >>",
         "\x0c\x0d"
         "ABCDEF",
         QStringLiteral("\uFB01\uFB02Å‰ffiaF")},
        {"control codes show nothing", "<< /Type /Font /Subtype /Type1 /Encoding /WinAnsiEncoding >>",
         "a\x01"
         "b",
         QStringLiteral("ab")},
        {"windows ansi", "<< /Type /Font /Subtype /Type1 /Encoding /WinAnsiEncoding >>", "\x80\x93",
         QStringLiteral("€“")},
        {"mac roman", "<< /Type /Font /Subtype /Type1 /Encoding << /BaseEncoding /MacRomanEncoding >> >>",
         "\x8e\x80", QStringLiteral("éÄ")},
        {"two-byte codes", "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H >>",
         std::string("\x00\x41\x00\x42", 4), QStringLiteral("AB")},
        // Text enters the drawing well-formed: half a pair is U+FFFD.
        {"two-byte codes of half a surrogate pair", "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H >>",
         std::string("\xd8\x3d\x00\x41\xdc\x00", 6), QStringLiteral("\uFFFDA\uFFFD")},
    };
    for (const Case &c : cases) {
        const TDPdfFont font = TDPdfFont::fromDictionary(QPDFObjectHandle::parse(&pdf, c.font));
        EXPECT_EQ(font.text(c.codes), c.text) << c.name;
    }
    QPDFObjectHandle mapped = QPDFObjectHandle::parse(&pdf, "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Gentium >>");
    mapped.replaceKey(
        "/ToUnicode",
        QPDFObjectHandle::newStream(&pdf, "beginbfchar <0001> <0048> <0002> <0069> <0003> <D800> endbfchar"));
    const TDPdfFont font = TDPdfFont::fromDictionary(mapped);
    EXPECT_EQ(font.baseFont(), "Gentium");
    EXPECT_EQ(font.text(std::string("\x00\x01\x00\x02", 4)), "Hi");
    EXPECT_EQ(font.text(std::string("\x00\x01\x00\x03\x00\x02", 6)), QStringLiteral("H\uFFFDi"));
}

// TeX's fonts name no encoding: their codes are those of the embedded
// program, whose ligatures and quotes lay at codes of their own ("De nition"
// lost its "fi").  Differences still go over them; a program that uses the
// standard encoding keeps it.
TEST(TDPdfFont, EmbeddedType1ProgramGivesItsOwnEncoding)
{
    QPDF pdf;
    pdf.emptyPDF();
    const auto fontWith = [&pdf](const std::string &program, const std::string &encoding) {
        QPDFObjectHandle font = QPDFObjectHandle::parse(
            &pdf, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMR10 " + encoding + " >>");
        QPDFObjectHandle descriptor = QPDFObjectHandle::parse(&pdf, "<< /Type /FontDescriptor /Flags 4 >>");
        descriptor.replaceKey("/FontFile", QPDFObjectHandle::newStream(&pdf, program));
        font.replaceKey("/FontDescriptor", descriptor);
        return TDPdfFont::fromDictionary(font);
    };
    const std::string own =
        "%!PS-AdobeFont-1.0: CMR10\n/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
        "dup 12 /fi put\ndup 20 /lessequal put\ndup 92 /quotedblleft put\n"
        "dup 65 /A put\ndup 66 /.notdef put\nreadonly def\ncurrentfile eexec\ndup 70 /F put";
    // The ligature, the sign and the quote, then A and a code it leaves
    // undefined.
    const std::string codes = std::string("\x0c\x14\x5c") + "AB";
    EXPECT_EQ(fontWith(own, "").text(codes), QStringLiteral("\uFB01\u2264\u201CAB"));
    EXPECT_EQ(fontWith(own, "/Encoding << /Differences [65 /Z] >>").text(codes),
              QStringLiteral("\uFB01\u2264\u201CZB"));
    EXPECT_EQ(fontWith(own, "/Encoding /WinAnsiEncoding").text(codes), QStringLiteral("\\AB"));
    // Past the clear text nothing is read.
    EXPECT_EQ(fontWith(own, "").text("F"), QStringLiteral("F"));
    EXPECT_EQ(fontWith("/Encoding StandardEncoding def dup 65 /Z put", "").text("A\x27"),
              QStringLiteral("A\u2019"));
}

TEST(TDPdfFont, SubsetPrefixIsLeftOut)
{
    EXPECT_EQ(TDPdfFont::withoutSubsetPrefix("ABCDEF+Times-Bold"), "Times-Bold");
    EXPECT_EQ(TDPdfFont::withoutSubsetPrefix("Times-Bold"), "Times-Bold");
    EXPECT_EQ(TDPdfFont::withoutSubsetPrefix("A+B+C"), "B+C");
}

namespace {

// fontconfig's own answer, as fc-match gives it: the family of the best
// match for a pattern.
QString fcMatchFamily(const QString &pattern)
{
    QProcess fc;
    fc.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{family[0]}"), pattern});
    if (!fc.waitForFinished(10000) || fc.exitCode() != 0)
        return QString();
    return QString::fromUtf8(fc.readAllStandardOutput()).trimmed();
}

} // namespace

// Every font became DejaVu Sans: a PDF's name is a family and style words,
// which fontconfig matches as weight and slant; names it does not know go
// to the family their descriptor's flags point to.
TEST(TDPdfFont, FontsAreFontconfigsMatchForTheirFamilyAndStyleWords)
{
    if (fcMatchFamily(QStringLiteral("Times")).isEmpty())
        GTEST_SKIP() << "fc-match is not installed";
    using Hints = TDPdfFont::Hints;
    struct Case {
        const char *name;
        Hints hints;
        QString pattern;
        int weight;
        bool italic;
    };
    Hints serif;
    serif.serif = true;
    Hints fixed;
    fixed.fixedPitch = true;
    Hints italicBold;
    italicBold.italic = true;
    italicBold.bold = true;
    const Case cases[] = {
        {"Times-Roman", {}, QStringLiteral("Times"), QFont::Normal, false},
        {"Times-BoldItalic", {}, QStringLiteral("Times:bold:italic"), QFont::Bold, true},
        {"Helvetica-Oblique", {}, QStringLiteral("Helvetica:oblique"), QFont::Normal, true},
        {"Courier-Bold", {}, QStringLiteral("Courier:bold"), QFont::Bold, false},
        {"Arial,BoldItalic", {}, QStringLiteral("Arial:bold:italic"), QFont::Bold, true},
        {"TimesNewRomanPS-BoldMT", {}, QStringLiteral("Times New Roman:bold"), QFont::Bold, false},
        {"Symbol", {}, QStringLiteral("Symbol"), QFont::Normal, false},
        // Names of embedded subsets that nothing installed answers to.
        {"NimbusRomNo9L-Regu", serif, QStringLiteral("Times"), QFont::Normal, false},
        {"NimbusRomNo9L-MediItal", serif, QStringLiteral("Times:bold:italic"), QFont::Bold, true},
        // The same as TeX writes them, flagged symbolic: their old foundry
        // names stand for the families fontconfig knows.
        {"NimbusRomNo9L-ReguItal", {}, QStringLiteral("Times:italic"), QFont::Normal, true},
        {"NimbusSanL-Bold", {}, QStringLiteral("Helvetica:bold"), QFont::Bold, false},
        {"NimbusSanL-ReguCond", {}, QStringLiteral("Helvetica Narrow"), QFont::Normal, false},
        {"NimbusMonL-Regu", {}, QStringLiteral("Courier"), QFont::Normal, false},
        {"URWPalladioL-Roma", {}, QStringLiteral("Palatino"), QFont::Normal, false},
        {"GaramondNo8-Ita", {}, QStringLiteral("Times:italic"), QFont::Normal, true},
        {"CMR8", {}, QStringLiteral("Times"), QFont::Normal, false},
        {"CMTT10", {}, QStringLiteral("Courier"), QFont::Normal, false},
        {"CMBX12", {}, QStringLiteral("Times:bold"), QFont::Bold, false},
        {"Unheard-Of", fixed, QStringLiteral("Courier"), QFont::Normal, false},
        {"Unheard-Of", italicBold, QStringLiteral("Helvetica:bold:italic"), QFont::Bold, true},
    };
    for (const Case &c : cases) {
        const TDPdfFont::Face face = TDPdfFont::faceFor(QString::fromLatin1(c.name), c.hints);
        EXPECT_EQ(face.family, fcMatchFamily(c.pattern)) << c.name;
        EXPECT_EQ(face.weight, c.weight) << c.name;
        EXPECT_EQ(face.italic, c.italic) << c.name;
    }
    // A descriptor's flags and weight reach the face of a font dictionary.
    QPDF pdf;
    pdf.emptyPDF();
    const TDPdfFont font = TDPdfFont::fromDictionary(QPDFObjectHandle::parse(
        &pdf, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMR10 /FontDescriptor << /Flags 66 "
              "/FontWeight 700 /ItalicAngle -14 >> >>"));
    EXPECT_EQ(font.face().family, fcMatchFamily(QStringLiteral("Times:bold:italic")));
    EXPECT_EQ(font.face().weight, QFont::Bold);
    EXPECT_TRUE(font.face().italic);
}

// Glyphs are placed by the PDF's widths: Widths from FirstChar, a
// composite font's W and DW; a standard font without widths is measured
// in its installed twin.
TEST(TDPdfFont, WidthsComeFromTheFontDictionary)
{
    QPDF pdf;
    pdf.emptyPDF();
    const auto widths = [&pdf](const std::string &dictionary, const std::string &codes) {
        std::vector<double> result;
        for (const TDPdfFont::Glyph &g :
             TDPdfFont::fromDictionary(QPDFObjectHandle::parse(&pdf, dictionary)).glyphs(codes))
            result.push_back(g.width);
        return result;
    };
    const auto expectWidths = [](const std::vector<double> &actual, const std::vector<double> &expected,
                                 const char *what) {
        ASSERT_EQ(actual.size(), expected.size()) << what;
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-9) << what << " " << i;
    };
    expectWidths(widths("<< /Subtype /TrueType /FirstChar 65 /Widths [600 700] >>", "AB"), {0.6, 0.7},
                 "simple");
    expectWidths(widths("<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< /DW 500 /W [1 [250 "
                        "300] 5 7 900] >>] >>",
                        std::string("\x00\x01\x00\x02\x00\x06\x00\x09", 8)),
                 {0.25, 0.3, 0.9, 0.5}, "composite");
    expectWidths(widths("<< /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 0 /Widths [50] >>",
                        std::string(1, '\0')),
                 {0.5}, "type 3");
    // Courier's advance is half an em and three fifths.
    const std::vector<double> courier = widths("<< /Subtype /Type1 /BaseFont /Courier >>", "iW");
    ASSERT_EQ(courier.size(), 2u);
    EXPECT_NEAR(courier[0], 0.6, 0.002);
    EXPECT_NEAR(courier[1], 0.6, 0.002);
    // Word spacing applies to the single byte 32 only.
    const auto glyphs =
        TDPdfFont::fromDictionary(QPDFObjectHandle::parse(&pdf, "<< /Subtype /Type1 >>")).glyphs("a b");
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_TRUE(glyphs[1].wordSpace);
    EXPECT_FALSE(glyphs[0].wordSpace);
}

TEST(TDPdfFont, InstalledFontIsFoundByItsPostScriptName)
{
    const QFont found = TDPdfFont::systemFont("DejaVuSans-Bold", 14);
    EXPECT_EQ(found.family(), "DejaVu Sans");
    EXPECT_DOUBLE_EQ(found.pointSizeF(), 14);
    const QFont missing = TDPdfFont::systemFont("NoSuchFont-Regular", 9);
    EXPECT_DOUBLE_EQ(missing.pointSizeF(), 9);
}
