// Text inside a shape: its stored form, its layout in the shape, its pixels
// and its PDF text, with the pinned test font.

#include "ModelTestDoubles.h"
#include "ShapeTestDoubles.h"

#include "model/TDAttributedText.h"
#include "model/TDBezierPath.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphicTextEditing.h"
#include "model/TDShapeWalk.h"
#include "model/TDStrokeStyle.h"
#include "model/TDTextLayout.h"
#include "platform/ArchivedColor.h"
#include "platform/EncodedDictionary.h"
#include "platform/GraphicsContext.h"
#include "platform/Hyphenator.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QFontInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace scrivane;
using namespace scrivane::test;

namespace {

// A text long enough to wrap in narrow boxes; tests compare the laid-out character count with
// Words.size().
const QString Words = QStringLiteral(
    "The quick brown fox jumps over the lazy dog while the cat sleeps by the warm fire and the birds sing "
    "their morning songs in the tall old trees beside the quiet river that winds through the valley.");

// A shape whose fill is text in DejaVu Sans of `size` points, black, no
// stroke, no padding.
std::shared_ptr<TestShape> textShape(const PathBase &path, const QString &text, double size = 12,
                                     const QColor &color = Qt::black)
{
    auto shape = TestShape::withPath(path);
    shape->strokeStyle()->setStyle(TDStrokeNone);
    shape->fillStyle()->setStyle(TDFillText);
    // With no padding the lines may use the shape's full width, which the width checks below rely
    // on.
    shape->fillStyle()->setLineFragmentPadding(0);
    QTextDocument document;
    TDAttributedText::prepare(document);
    QTextCharFormat format = TDAttributedText::defaultCharFormat();
    format.setFontPointSize(size);
    format.setForeground(color);
    QTextCursor(&document).insertText(text, format);
    shape->fillStyle()->setContents(document);
    return shape;
}

PathBase rectPath(const Rect &r)
{
    PathBase p;
    p.appendRect(r);
    return p;
}

PathBase ovalPath(const Rect &r)
{
    PathBase p;
    p.appendOvalInRect(r);
    return p;
}

// Any alpha above zero counts, so antialiased glyph edges count as painted.
bool painted(const QImage &image, int x, int y)
{
    return pixelAt(image, x, y).a > 0;
}

int paintedCount(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += painted(image, x, y) ? 1 : 0;
    return n;
}

// Draws the whole graphic, fill and stroke, with no view into a width by height image.
QImage drawn(TDGraphic &graphic, int width, int height)
{
    return renderImage(width, height, [&](GraphicsContext &context) { graphic.drawInView(nullptr, context); });
}

} // namespace

// The line heights and widths used below assume DejaVu Sans; this test fails first when another
// family stands in.
TEST(TDTextFill, TheTestFontIsDejaVu)
{
    EXPECT_EQ(QFontInfo(TDAttributedText::defaultFont()).family(), QStringLiteral("DejaVu Sans"));
}

// Round-trips weight, italic, a fractional size, both colours, absolute letter spacing, a baseline
// offset, block alignment and a line-height multiple.
TEST(TDTextFill, StyledTextSurvivesItsArchive)
{
    QTextDocument document;
    TDAttributedText::prepare(document);
    QTextCursor cursor(&document);
    QTextCharFormat plain = TDAttributedText::defaultCharFormat();
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    bold.setFontItalic(true);
    bold.setFontPointSize(20.5);
    bold.setForeground(QColor(255, 0, 0));
    bold.setBackground(QColor(0, 0, 255));
    bold.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    bold.setFontLetterSpacing(1.5);
    bold.setProperty(TDAttributedText::BaselineOffset, 3.0);
    cursor.insertText(QStringLiteral("plain "), plain);
    cursor.insertText(QStringLiteral("bold"), bold);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setProperty(TDAttributedText::LineHeightMultiple, 1.5);
    cursor.insertBlock(centred, plain);
    cursor.insertText(QStringLiteral("second"), plain);

    const auto data = TDAttributedText::archive(document);
    ASSERT_TRUE(data);
    QTextDocument read;
    QString error;
    ASSERT_TRUE(TDAttributedText::unarchive(*data, read, &error)) << error.toStdString();
    EXPECT_EQ(read.toPlainText(), QStringLiteral("plain bold\nsecond"));
    QTextCursor at(&read);
    // The char format at a cursor is that of the character before it: position 8 reads index 7,
    // inside "bold" (6 to 9), and position 3 reads index 2, inside "plain ".
    at.setPosition(8);
    const QTextCharFormat f = at.charFormat();
    EXPECT_EQ(f.fontWeight(), QFont::Bold);
    EXPECT_TRUE(f.fontItalic());
    EXPECT_DOUBLE_EQ(f.fontPointSize(), 20.5);
    EXPECT_EQ(f.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(f.background().color(), QColor(0, 0, 255));
    EXPECT_DOUBLE_EQ(f.fontLetterSpacing(), 1.5);
    EXPECT_DOUBLE_EQ(f.doubleProperty(TDAttributedText::BaselineOffset), 3.0);
    at.setPosition(3);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Normal);
    // The second block holds "second", with the centred format that insertBlock gave it.
    const QTextBlock second = read.begin().next();
    EXPECT_EQ(second.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(TDAttributedText::lineHeightMultiple(second.blockFormat()), 1.5);
    // And written again it is the same archive.
    EXPECT_EQ(TDAttributedText::archive(read), data);
}

// The form older documents and the PDF importer hold: one run of
// attributes with a font object.
class OldFont : public Archivable {
public:
    QString archiveClassName() const override { return QStringLiteral("NSFont"); }
    void encode(KeyedArchiver &archiver) const override
    {
        archiver.encodeObject(PropertyList(QStringLiteral("DejaVuSans-Bold")), QStringLiteral("NSName"));
        archiver.encodeDouble(18, QStringLiteral("NSSize"));
        archiver.encodeObject(PropertyList(QStringLiteral("DejaVu Sans")), QStringLiteral("NSFamily"));
    }
};

// One string with one attributes dictionary: the font, a colour, and NSLigature, which has no char
// format of its own here.
class OldText : public Archivable {
public:
    QString archiveClassName() const override { return QStringLiteral("NSAttributedString"); }
    void encode(KeyedArchiver &archiver) const override
    {
        archiver.encodeObject(PropertyList(QStringLiteral("old text")), QStringLiteral("NSString"));
        PropertyList attributes{PropertyList::Dictionary()};
        attributes.insert(QStringLiteral("NSFont"), PropertyList(std::make_shared<OldFont>()));
        attributes.insert(QStringLiteral("NSColor"), ArchivedColor::value(Color::calibratedRGB(0, 1, 0)));
        attributes.insert(QStringLiteral("NSLigature"), 2);
        archiver.encodeObject(attributes, QStringLiteral("NSAttributes"));
    }
};

TEST(TDTextFill, OlderTextIsReadAndItsUnknownAttributesAreKept)
{
    // The older form is produced by archiving an OldText, then read back as text.
    const auto data = KeyedArchiver::archivedData(PropertyList(std::make_shared<OldText>()));
    ASSERT_TRUE(data);
    QTextDocument read;
    ASSERT_TRUE(TDAttributedText::unarchive(*data, read));
    EXPECT_EQ(read.toPlainText(), QStringLiteral("old text"));
    QTextCursor at(&read);
    at.setPosition(2);
    EXPECT_EQ(at.charFormat().fontFamilies().toStringList(), QStringList{QStringLiteral("DejaVu Sans")});
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(at.charFormat().fontPointSize(), 18);
    EXPECT_EQ(at.charFormat().foreground().color(), QColor(0, 255, 0));

    // Written in this system's form, the ligature setting is still there.
    const auto again = TDAttributedText::archive(read);
    ASSERT_TRUE(again);
    const auto root = KeyedUnarchiver::unarchive(*again);
    ASSERT_TRUE(root);
    const auto placeholder = root->objectAs<EncodedDictionary>();
    ASSERT_TRUE(placeholder);
    PropertyList runs;
    for (const ArchivedEntry &e : placeholder->entries())
        if (e.key == QLatin1String("TDRuns"))
            runs = e.value;
    ASSERT_TRUE(runs.isArray());
    ASSERT_EQ(runs.toArray().size(), 1u);
    EXPECT_EQ(runs.toArray()[0].value(QStringLiteral("NSLigature")).toInteger(), 2);
}

// Unreadable data makes unarchive return false with a message, and the document keeps its old
// text.
TEST(TDTextFill, JunkIsNoTextAndLeavesTheDocumentAlone)
{
    QTextDocument read;
    read.setPlainText(QStringLiteral("kept"));
    QString error;
    EXPECT_FALSE(TDAttributedText::unarchive(QByteArray("junk"), read, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(read.toPlainText(), QStringLiteral("kept"));
}

// The fill dictionary carries the text and the padding, hyphenation factor and text-background
// setting, and reading it then writing it gives the same dictionary.
TEST(TDTextFill, TheFillDictionaryKeepsTextAndSettings)
{
    auto shape = textShape(rectPath(Rect(0, 0, 100, 50)), QStringLiteral("hello"));
    shape->fillStyle()->setLineFragmentPadding(3);
    shape->fillStyle()->setHyphenation(0.5f);
    shape->fillStyle()->setTextBackground(true);
    const PropertyList dictionary = shape->fillStyle()->toYAML();
    const auto read = TDFillStyle::objectWithYAML(dictionary);
    ASSERT_TRUE(read->hasText());
    EXPECT_EQ(read->contents()->toPlainText(), QStringLiteral("hello"));
    EXPECT_FLOAT_EQ(read->lineFragmentPadding(), 3);
    EXPECT_FLOAT_EQ(read->hyphenation(), 0.5f);
    EXPECT_TRUE(read->textBackground());
    EXPECT_EQ(read->toYAML(), dictionary);
}

// Stored text that cannot be read is written back byte for byte under both keys, so saving such a
// fill loses neither form.
TEST(TDTextFill, UnreadableStoredTextIsWrittenBackUnchanged)
{
    PropertyList fill{PropertyList::Dictionary()};
    fill.insert(QStringLiteral("FillStyle"), int(TDFillStyle::TextFill));
    fill.insert(QStringLiteral("FillTextKey"), PropertyList(QByteArray("not an archive")));
    fill.insert(QStringLiteral("FillText"), PropertyList(QByteArray("typedstream")));
    const auto style = TDFillStyle::objectWithYAML(fill);
    const PropertyList written = style->toYAML();
    EXPECT_EQ(written.value(QStringLiteral("FillTextKey")).toData(), QByteArray("not an archive"));
    EXPECT_EQ(written.value(QStringLiteral("FillText")).toData(), QByteArray("typedstream"));
}

// Lines start one point below the shape's top and stay within its 120-point width (0.01 allows for
// rounding); at 200 high every character fits.
TEST(TDTextFill, TextInARectangleStartsOnePointBelowTheTopAndWraps)
{
    auto shape = textShape(rectPath(Rect(0, 0, 120, 200)), Words);
    const TDTextLayout &layout = shape->fillStyle()->textLayout();
    ASSERT_GT(layout.lineCount(), 3);
    EXPECT_NEAR(layout.usedRect().minY(), 1, 0.01);
    EXPECT_LE(layout.usedRect().maxX(), 120.01);
    EXPECT_EQ(layout.laidOutCharacters(), Words.size());
}

TEST(TDTextFill, TextThatDoesNotFitIsNotShown)
{
    auto shape = textShape(rectPath(Rect(0, 0, 120, 40)), Words);
    const TDTextLayout &layout = shape->fillStyle()->textLayout();
    // A third line would end at 1 + 3 × 14 = 43, beyond the 40-point height, so the layout stops
    // after two and leaves the rest out.
    EXPECT_EQ(layout.lineCount(), 2); // 12-point DejaVu lines are 14 high
    EXPECT_LT(layout.laidOutCharacters(), Words.size());
}

// Twice the words at 11 points fill the oval; at least 500 painted pixels shows text was drawn at
// all.
TEST(TDTextFill, NoGlyphPixelsOutsideAnOval)
{
    const Rect box(10, 10, 180, 120);
    auto shape = textShape(ovalPath(box), Words + Words, 11);
    const QImage image = drawn(*shape, 200, 140);
    ASSERT_GT(paintedCount(image), 500);
    const PathBase oval = ovalPath(box);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!painted(image, x, y))
                continue;
            // A pixel touched by a glyph has at least one corner inside.
            const bool inside = oval.containsPoint(Point(x, y)) || oval.containsPoint(Point(x + 1, y)) ||
                                oval.containsPoint(Point(x, y + 1)) || oval.containsPoint(Point(x + 1, y + 1));
            ASSERT_TRUE(inside) << x << ", " << y;
        }
    }
}

TEST(TDTextFill, NoGlyphPixelsInsideTheHoleOfARing)
{
    PathBase ring = rectPath(Rect(0, 0, 200, 200));
    ring.appendPath(rectPath(Rect(60, 60, 80, 80)));
    // Even-odd makes the inner square a hole from 60 to 140 in both axes.
    ring.setWindingRule(WindingRule::EvenOdd);
    auto shape = textShape(ring, Words + Words + Words, 10);
    const QImage image = drawn(*shape, 200, 200);
    ASSERT_GT(paintedCount(image), 500);
    int inHole = 0, besideHole = 0;
    // Rows and columns 61 to 138 stay one pixel inside the hole's edges so antialiasing on its
    // border is not counted.
    for (int y = 61; y < 139; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (!painted(image, x, y))
                continue;
            if (x >= 61 && x < 139)
                ++inHole;
            else
                ++besideHole;
        }
    }
    EXPECT_EQ(inHole, 0);
    EXPECT_GT(besideHole, 100); // lines go on left and right of the hole
}

// The generation rises each time the layout is redone: two paints keep it, while a new
// transformation or an edit through contents() makes the next paint redo it.
TEST(TDTextFill, TheLayoutIsKeptAcrossPaintsAndRedoneWhenTheShapeChanges)
{
    auto shape = textShape(rectPath(Rect(0, 0, 120, 100)), Words);
    const TDTextLayout *layout = &shape->fillStyle()->textLayout();
    const quint64 first = layout->generation();
    drawn(*shape, 130, 110);
    drawn(*shape, 130, 110);
    EXPECT_EQ(shape->fillStyle()->textLayout().generation(), first);
    shape->setTransformation(AffineTransform::makeScale(2, 1));
    drawn(*shape, 130, 110);
    EXPECT_GT(shape->fillStyle()->textLayout().generation(), first);
    const quint64 second = shape->fillStyle()->textLayout().generation();
    QTextCursor(shape->fillStyle()->contents()).insertText(QStringLiteral("more "));
    drawn(*shape, 130, 110);
    EXPECT_GT(shape->fillStyle()->textLayout().generation(), second);
}

// Text rotated by 10 degrees is drawn, and its outlines are then filled in black; the two images
// must match pixel for pixel.
TEST(TDTextFill, OutlinesCoincideWithTheDrawnText)
{
    auto shape = textShape(rectPath(Rect(5, 5, 190, 90)), Words, 14);
    shape->setTextTransformation(AffineTransform::makeRotationByDegrees(10));
    const QImage text = drawn(*shape, 200, 120);
    const TDBezierPath outlines = TDGraphicTextEditing(*shape).convertTextToBezier();
    const QImage filled = renderImage(200, 120, [&](GraphicsContext &context) {
        context.setFillColor(Color::black());
        context.fillPath(outlines);
    });
    // More than 300 solid pixels guards against both images being blank and so trivially equal.
    ASSERT_GT(solidPixels(text), 300);
    EXPECT_EQ(pixelsApart(text, filled), 0);
}

namespace {

// Long words that, broken only at spaces, leave much unused room on 110-point lines.
const QString LongWords = QStringLiteral(
    "An extraordinary internationalization characteristically demonstrates incomprehensibilities "
    "of administrative responsibilities.");

} // namespace

TEST(TDTextFill, HyphenationFillsEmptyLinesWithoutTouchingTheText)
{
    // Hyphenation needs installed patterns; without them these tests are skipped rather than
    // failed.
    if (!Hyphenator::forLanguage())
        GTEST_SKIP() << "no hyphenation patterns installed (scripts/install-deps installs them)";
    auto shape = textShape(rectPath(Rect(0, 0, 110, 400)), LongWords);
    const int plainLines = shape->fillStyle()->textLayout().lineCount();
    EXPECT_EQ(shape->fillStyle()->textLayout().hyphenCount(), 0);

    shape->fillStyle()->setHyphenation(1);
    // Hyphens exist only in the layout: the document text stays exactly LongWords and every
    // character is still laid out.
    const TDTextLayout &layout = shape->fillStyle()->textLayout();
    EXPECT_GT(layout.hyphenCount(), 0);
    EXPECT_LE(layout.lineCount(), plainLines);
    EXPECT_LE(layout.usedRect().maxX(), 110.01);
    EXPECT_EQ(layout.laidOutCharacters(), LongWords.size());
    EXPECT_EQ(shape->fillStyle()->contents()->toPlainText(), LongWords);

    // A line fuller than the factor asks for is left as it is.
    shape->fillStyle()->setHyphenation(0.05f);
    EXPECT_EQ(shape->fillStyle()->textLayout().hyphenCount(), 0);
}

TEST(TDTextFill, PositionsOfHyphenatedTextAreTheDocumentsOwn)
{
    if (!Hyphenator::forLanguage())
        GTEST_SKIP() << "no hyphenation patterns installed";
    auto shape = textShape(rectPath(Rect(0, 0, 110, 400)), LongWords);
    shape->fillStyle()->setHyphenation(1);
    const TDTextLayout &layout = shape->fillStyle()->textLayout();
    ASSERT_GT(layout.hyphenCount(), 0);
    // Every position has a caret, and a click on the caret finds the
    // position again; a whole selection covers every line.
    for (int position = 0; position <= LongWords.size(); ++position) {
        const std::optional<Rect> caret = layout.caretRect(position);
        ASSERT_TRUE(caret) << position;
        // A point just right of the caret's left edge and halfway down its height must map back to
        // the same position, hyphenated lines included.
        const Point middle(caret->minX() + 0.01f, caret->minY() + caret->height() / 2);
        EXPECT_EQ(layout.positionAt(middle), position) << position;
    }
    EXPECT_EQ(int(layout.selectionRects(0, int(LongWords.size())).size()), layout.lineCount());
}

TEST(TDTextFill, TextRunsShowHyphensOnlyWhereLinesBreak)
{
    if (!Hyphenator::forLanguage())
        GTEST_SKIP() << "no hyphenation patterns installed";
    auto shape = textShape(rectPath(Rect(0, 0, 110, 400)), LongWords);
    shape->fillStyle()->setHyphenation(1);
    const TDTextLayout &layout = shape->fillStyle()->textLayout();
    ASSERT_GT(layout.hyphenCount(), 0);
    QString shown;
    int hyphenated = 0;
    // Runs never show the soft hyphen (U+00AD), and each run's last stop lies at its text length.
    for (const TDTextLayout::TextRun &run : layout.textRuns()) {
        EXPECT_FALSE(run.text.contains(QChar(0x00AD)));
        ASSERT_FALSE(run.stops.empty());
        EXPECT_EQ(run.stops.back().first, run.text.size());
        QString text = run.text;
        // A run ending a line broken inside a word shows the hyphen.
        if (text.endsWith(QLatin1Char('-')) && !LongWords.contains(text)) {
            ++hyphenated;
            text.chop(1);
        }
        shown += text;
    }
    EXPECT_EQ(hyphenated, layout.hyphenCount());
    EXPECT_EQ(shown, LongWords);
}

TEST(TDTextFill, HyphenatedTextDrawsWithinItsShape)
{
    if (!Hyphenator::forLanguage())
        GTEST_SKIP() << "no hyphenation patterns installed";
    const Rect box(10, 10, 100, 300);
    auto shape = textShape(rectPath(box), LongWords);
    shape->fillStyle()->setHyphenation(1);
    const QImage image = drawn(*shape, 130, 320);
    ASSERT_GT(paintedCount(image), 300);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (painted(image, x, y)) {
                // The box spans x = 10 to 110; one pixel either side is allowed for antialiasing,
                // hyphens included.
                ASSERT_TRUE(x >= 9 && x <= 111) << x << ", " << y;
            }
        }
    }
}

// Four runs of "ab " at 10, 20, 30 and 10 points start at positions 0, 3, 6 and 9.
TEST(TDTextFill, ChangeFontConvertsEveryRunOnceAndUndoesInOneStep)
{
    ShapeScene scene;
    auto shape = scene.add(textShape(rectPath(Rect(0, 0, 300, 100)), QString()));
    QTextDocument text;
    TDAttributedText::prepare(text);
    QTextCursor cursor(&text);
    for (const double size : {10.0, 20.0, 30.0, 10.0}) {
        QTextCharFormat format = TDAttributedText::defaultCharFormat();
        format.setFontPointSize(size);
        cursor.insertText(QStringLiteral("ab "), format);
    }
    shape->fillStyle()->setContents(text);
    // Clears the undo stack so the single undo below is the font change alone.
    scene.document.undo().removeAllActions();
    // Doubling makes neighbouring runs alike, which joins them while the
    // change goes on.
    shape->fillStyle()->changeFont([](const QFont &font) {
        QFont f = font;
        f.setPointSizeF(font.pointSizeF() == 10 ? 20 : font.pointSizeF() * 2);
        return f;
    });
    const auto sizeAt = [&](int position) {
        QTextCursor c(shape->fillStyle()->contents());
        // One past the run's start, since a cursor reports the character before it.
        c.setPosition(position + 1);
        return c.charFormat().font().pointSizeF();
    };
    EXPECT_EQ(sizeAt(0), 20);
    EXPECT_EQ(sizeAt(3), 40);
    EXPECT_EQ(sizeAt(6), 60);
    EXPECT_EQ(sizeAt(9), 20);
    scene.document.undo().undo();
    EXPECT_EQ(sizeAt(0), 10);
    EXPECT_EQ(sizeAt(6), 30);
}

TEST(TDTextFill, ExportedPdfHoldsTheTextAsText)
{
    // Without pdftotext the test is skipped.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("text.pdf"));
    auto shape = textShape(rectPath(Rect(10, 10, 300, 100)), QStringLiteral("Searchable words here"), 14);
    {
        // The context sits in its own scope and must finish without error before pdftotext reads
        // the file.
        auto context = GraphicsContext::forPdfFile(pdf, Size(320, 120), true);
        ASSERT_TRUE(context);
        shape->drawInView(nullptr, *context);
        ASSERT_TRUE(context->finish());
    }
    QProcess process;
    // "-" sends the extracted text to standard output; the wait is at most 10 seconds.
    process.start(pdftotext, {pdf, QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardOutput()).contains(QStringLiteral("Searchable words here")));
}

struct RequiredSizeRow {
    const char *name;
    QString text;
    float widthLimit;
    // An accepted range for the width and a height checked to within 0.5.
    float minWidth, maxWidth, height; // expected
};

class RequiredSizeTable : public ::testing::TestWithParam<RequiredSizeRow> {};

TEST_P(RequiredSizeTable, IsTheUsedAreaPlusAMarginNeverBelowTheMinimum)
{
    const RequiredSizeRow &row = GetParam();
    // A 10 by 15 rectangle as a plain box (bezierMode off); empty text must need exactly that
    // size.
    auto shape = textShape(rectPath(Rect(0, 0, 10, 15)), row.text);
    shape->fillStyle()->setBezierMode(false);
    const Size size = TDGraphicTextEditing(*shape).requiredSize(row.widthLimit);
    EXPECT_GE(size.width, row.minWidth);
    EXPECT_LE(size.width, row.maxWidth);
    EXPECT_NEAR(size.height, row.height, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RequiredSizeTable,
    ::testing::Values(
        // DejaVu Sans 12 pt: lines 14 high (+1 top inset is not used in a
        // plain box), so one line needs 14 + 3.
        RequiredSizeRow{"empty_text_is_the_minimum", QString(), 1e6f, 10, 10, 15},
        RequiredSizeRow{"one_letter_is_at_least_the_minimum_width", QStringLiteral("i"), 1e6f, 10, 10, 17},
        RequiredSizeRow{"a_word_is_its_width_plus_one", QStringLiteral("Scrivane"), 1e6f, 50, 70, 17},
        RequiredSizeRow{"two_paragraphs_are_two_lines", QStringLiteral("one\ntwo"), 1e6f, 20, 40, 31},
        RequiredSizeRow{"a_narrow_limit_wraps", QStringLiteral("aaa bbb ccc"), 30, 10, 31, 3 * 14 + 3},
        RequiredSizeRow{"an_unlimited_width_is_clamped", QStringLiteral("wide"), INFINITY, 20, 40, 17}),
    [](const ::testing::TestParamInfo<RequiredSizeRow> &info) { return std::string(info.param.name); });

namespace {

// Words of DejaVu Sans at `size` points laid out on one line.
struct LaidOutLine {
    // Width of the used rect.
    float width = 0;
    // x of the last glyph of the last glyph run.
    float lastGlyphX = 0;
    // Pixel size of the raw font that the last glyph run draws with.
    double glyphSize = 0;
    // Point size of the font of the first text run.
    double runFontSize = 0;
};

// `unlimited`: in a container as wide as a line can be, as text that sizes
// its box to its lines is measured.
LaidOutLine lineAtSize(double size, bool unlimited = false)
{
    QTextDocument document;
    TDAttributedText::prepare(document);
    QTextCharFormat format = TDAttributedText::defaultCharFormat();
    format.setFontPointSize(size);
    QTextCursor(&document).insertText(Words, format);
    TDTextLayout layout;
    TDTextLayout::Container container;
    container.size = unlimited ? Size(TDTextLayout::MaxLineWidth, TDTextLayout::MaxLineWidth)
                               : Size(float(size) * 1000, float(size) * 10);
    layout.layout(document, container);
    LaidOutLine line;
    if (layout.lineCount() != 1 || layout.runs().empty() || layout.textRuns().empty())
        return line;
    line.width = layout.usedRect().width();
    const QGlyphRun &last = layout.runs().back().glyphs;
    line.lastGlyphX = float(last.positions().back().x());
    line.glyphSize = last.rawFont().pixelSize();
    line.runFontSize = layout.textRuns().front().font.pointSizeF();
    return line;
}

struct FractionalSizeRow {
    const char *name;
    double size;
    bool unlimited = false;
};

class FractionalSizeTable : public ::testing::TestWithParam<FractionalSizeRow> {};

// Text of a size that is not a whole number of points sets and draws at
// that size: its advances are the font's at a large size, scaled.
TEST_P(FractionalSizeTable, SetsTextInProportionToItsSize)
{
    const double size = GetParam().size;
    const LaidOutLine reference = lineAtSize(100);
    const LaidOutLine line = lineAtSize(size, GetParam().unlimited);
    ASSERT_GT(reference.width, 0);
    ASSERT_GT(line.width, 0);
    const double expected = reference.width * size / 100;
    EXPECT_NEAR(line.width, expected, expected * 2e-3);
    EXPECT_NEAR(line.lastGlyphX, reference.lastGlyphX * size / 100, expected * 2e-3);
    // Glyphs must be drawn at the fractional size itself (to 0.1 per cent), and the run must keep
    // it exactly.
    EXPECT_NEAR(line.glyphSize, size, size * 1e-3);
    EXPECT_NEAR(line.runFontSize, size, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FractionalSizeTable,
    ::testing::Values(FractionalSizeRow{"nine_and_a_half", 9.5}, FractionalSizeRow{"seven_and_a_quarter", 7.25},
                      FractionalSizeRow{"eleven_point_three", 11.3}, FractionalSizeRow{"below_one_point", 0.6},
                      FractionalSizeRow{"a_large_heading", 37.5},
                      FractionalSizeRow{"nine_point_three_in_an_unlimited_box", 9.3, true}),
    [](const ::testing::TestParamInfo<FractionalSizeRow> &info) { return std::string(info.param.name); });

} // namespace

namespace {

struct BaselineRun {
    // Font family of the run.
    const char *family;
    double size;
    bool italic = false;
    // Up, in points (drawn raised; the line is not moved by it).
    double rise = 0;
    // Absolute letter spacing in points.
    double spacing = 0;
    // The run's text; each row's runs follow one another on a single line.
    const char *text = "Quiet glyphs jump; ";
};

struct SingleLineBaselineRow {
    const char *name;
    std::vector<BaselineRun> runs;
    // Set on the block only when it is not 1.
    double lineHeightMultiple = 1;
    // In a rectangle's shape (text starts a point below its top), else a
    // plain container.
    bool inShape = true;
};

class SingleLineBaselineTable : public ::testing::TestWithParam<SingleLineBaselineRow> {};

// A line's baseline found from its fonts alone, as text boxes made in
// numbers are placed before anything lays them out, is where the layout
// puts it.
TEST_P(SingleLineBaselineTable, IsWhereTheLayoutPutsIt)
{
    const SingleLineBaselineRow &row = GetParam();
    QTextDocument document;
    TDAttributedText::prepare(document);
    QTextCursor cursor(&document);
    if (row.lineHeightMultiple != 1) {
        QTextBlockFormat block;
        block.setProperty(TDAttributedText::LineHeightMultiple, row.lineHeightMultiple);
        cursor.setBlockFormat(block);
    }
    for (const BaselineRun &run : row.runs) {
        QTextCharFormat format = TDAttributedText::defaultCharFormat();
        format.setFontFamilies(QStringList{QString::fromLatin1(run.family)});
        format.setFontPointSize(run.size);
        format.setFontItalic(run.italic);
        // Offset and spacing are set only when non-zero, so other runs keep the default char
        // format.
        if (run.rise != 0)
            format.setProperty(TDAttributedText::BaselineOffset, run.rise);
        if (run.spacing != 0) {
            format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            format.setFontLetterSpacing(run.spacing);
        }
        cursor.insertText(QString::fromUtf8(run.text), format);
    }
    // 2000 points wide so each row fits on one line, as the ASSERT_EQ on the line count checks.
    const Rect box(0, 0, 2000, 200);
    const TDShapeWalk walk(rectPath(box));
    TDTextLayout::Container container;
    // The walk outlives the layout; a null shape gives a plain container of the box's size.
    container.shape = row.inShape ? &walk : nullptr;
    container.size = box.size;
    TDTextLayout layout;
    layout.layout(document, container);
    ASSERT_EQ(layout.lineCount(), 1);
    const std::optional<float> laid = layout.firstBaseline();
    const std::optional<float> found = TDTextLayout::singleLineBaseline(document, container);
    ASSERT_TRUE(laid && found);
    EXPECT_FLOAT_EQ(*found, *laid);
}

// Rows cover whole and fractional sizes, a larger or smaller run after the first, faces of other
// heights, a raised run, letter spacing above and below zero, letters taken from a fallback font,
// and double line height.
INSTANTIATE_TEST_SUITE_P(
    Lines, SingleLineBaselineTable,
    ::testing::Values(
        SingleLineBaselineRow{"a_whole_size", {{"DejaVu Sans", 12}}},
        SingleLineBaselineRow{"a_fractional_size", {{"DejaVu Serif", 9.5}}},
        SingleLineBaselineRow{"in_a_plain_container", {{"DejaVu Serif", 9.5}}, 1, false},
        SingleLineBaselineRow{"a_larger_run_after_the_first", {{"DejaVu Serif", 9.5}, {"DejaVu Serif", 16}}},
        SingleLineBaselineRow{"a_smaller_run_after_the_first", {{"DejaVu Serif", 16}, {"DejaVu Serif", 9.5}}},
        SingleLineBaselineRow{
            "faces_of_other_heights",
            {{"DejaVu Serif", 10.3, true}, {"DejaVu Sans Mono", 11}, {"Nimbus Roman", 10.3}}},
        SingleLineBaselineRow{"a_raised_run", {{"DejaVu Sans", 10}, {"DejaVu Sans", 7, false, 4}}},
        SingleLineBaselineRow{"letter_spaced_runs",
                              {{"DejaVu Serif", 9.5, false, 0, 0.25},
                               {"DejaVu Serif", 9.5, true, 0, -0.1},
                               {"DejaVu Serif", 12, false, 0, 0.0156}}},
        SingleLineBaselineRow{
            "letters_of_a_fallback_font",
            {{"Nimbus Roman", 9.5}, {"Nimbus Roman", 9.5, false, 0, 0, "\u05e9\u05dc\u05d5\u05dd \u4e2d"}}},
        SingleLineBaselineRow{"double_line_height", {{"DejaVu Sans", 9.5}, {"DejaVu Sans", 12}}, 2}),
    [](const ::testing::TestParamInfo<SingleLineBaselineRow> &info) { return std::string(info.param.name); });

} // namespace
