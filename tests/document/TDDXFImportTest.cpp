// DXF drawings: LINE and ARC entities to stroked paths on named layers,
// millimetres to points, drawings upright; files that are no drawings,
// hostile numbers and other encodings.

#include "document/TDDXFImport.h"
#include "OutcomeAssertions.h"
#include "document/TDDocument.h"
#include "document/TDGraphicsRendering.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"
#include "model/TDLayer.h"
#include "model/TDStrokeStyle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace scrivane;

namespace {

// A DXF text of the given entity pairs inside an ENTITIES section.
QByteArray drawing(const QByteArray &entities)
{
    // Every DXF pair is a group-code line followed by a value line. This wraps the pairs in one
    // ENTITIES section and ends the file with EOF.
    return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// extra comes right after the entity name and defaults to layer "0" (group 8). Groups 10/20/30
// hold the start, 11/21/31 the end, and z is always 0.0. An empty extra leaves the entity with no
// layer.
QByteArray line(double x1, double y1, double x2, double y2, const QByteArray &extra = "8\n0\n")
{
    return "0\nLINE\n" + extra + "10\n" + QByteArray::number(x1) + "\n20\n" + QByteArray::number(y1) +
           "\n30\n0.0\n11\n" + QByteArray::number(x2) + "\n21\n" + QByteArray::number(y2) + "\n31\n0.0\n";
}

// A read failure fails the test and yields an empty list, so a later ASSERT on the size stops the
// test before entities are indexed.
std::vector<TDDXFImport::Entity> entitiesOf(const QByteArray &data)
{
    auto entities = TDDXFImport::readEntities(data);
    EXPECT_TRUE(entities) << entities.message().toStdString();
    return entities ? std::move(entities).value() : std::vector<TDDXFImport::Entity>();
}

// A curve element ends at its third point; move and line elements hold their point first.
Point pointOf(const PathBase &path, int element)
{
    Point points[3];
    const PathElementType type = path.elementAtIndex(element, points);
    return type == PathElementType::CurveTo ? points[2] : points[0];
}

// Both coordinates must match within 1e-3 points.
void expectNear(Point actual, Point expected, const char *what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
}

} // namespace

TEST(TDDXFImport, LineInMillimetresBecomesPointsWithItsThicknessAsWidth)
{
    // 25.4 mm is one inch, 72 points, so the end lands at x 72. The thickness 0.254 mm in group 39
    // becomes a 0.72 point width. One line gives two elements, a move and a line.
    const auto entities = entitiesOf(drawing(line(0, 0, 25.4, 0, "8\n0\n39\n0.254\n")));
    ASSERT_EQ(entities.size(), 1u);
    const PathBase &path = entities[0].path;
    ASSERT_EQ(path.elementCount(), 2);
    expectNear(pointOf(path, 0), Point(0, 0), "start");
    expectNear(pointOf(path, 1), Point(72, 0), "end");
    EXPECT_NEAR(entities[0].width, 0.72f, 1e-5);
    EXPECT_EQ(entities[0].layer, "0");
}

TEST(TDDXFImport, ArcIsAQuarterCircleDrawnUpright)
{
    // Group 40 is the radius, 25.4 mm or 72 points, and groups 50 and 51 are the start and end
    // angles in degrees.
    const auto entities =
        entitiesOf(drawing("0\nARC\n8\n0\n10\n0\n20\n0\n30\n0\n40\n25.4\n50\n0\n51\n90\n"));
    ASSERT_EQ(entities.size(), 1u);
    const PathBase &path = entities[0].path;
    // DXF's y points up: the arc from 0 to 90 degrees turns from the right
    // of its centre to above it, and the centre lies at the drawing's
    // bottom, 72 points below its top.
    const Point centre(0, 72);
    expectNear(pointOf(path, 0), Point(72, 72), "start");
    expectNear(pointOf(path, path.elementCount() - 1), Point(0, 0), "end");
    // Checking every node's distance from the centre shows the curve pieces stay on the circle.
    // The 72 by 72 bounds show the quarter circle is neither short nor overshooting.
    for (int i = 0; i < path.elementCount(); ++i) {
        const Point p = pointOf(path, i);
        EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), 72.0, 1e-3) << "node " << i;
    }
    const Rect bounds = path.bounds();
    EXPECT_NEAR(bounds.width(), 72, 1e-3);
    EXPECT_NEAR(bounds.height(), 72, 1e-3);
}

TEST(TDDXFImport, DrawingIsTurnedUprightWithItsTopAtZero)
{
    // A line 10 mm above another: above it still, and the upper one at y 0.
    const auto entities = entitiesOf(drawing(line(0, 0, 10, 0) + line(0, 10, 10, 10)));
    ASSERT_EQ(entities.size(), 2u);
    // The lower line at y 0 mm lies 10 mm below the top, 10 × 72 / 25.4 ≈ 28.35 points.
    EXPECT_NEAR(pointOf(entities[0].path, 0).y, 10 * 72 / 25.4, 1e-3);
    EXPECT_NEAR(pointOf(entities[1].path, 0).y, 0, 1e-3);
}

TEST(TDDXFImport, EntitiesGoToTheirLayersAndEntitiesWithoutOneToQuestionMark)
{
    // The document's own "Layer 1" stays first and stays empty. New layers follow in the order
    // their names first occur, and the line with no group 8 goes to "?". Each graphic is a stroked
    // Bezier graphic owned by the document, and the import leaves nothing to undo.
    const QByteArray data =
        drawing(line(0, 0, 1, 1, "8\nwalls\n") + line(1, 1, 2, 2, "8\nwalls\n") + line(2, 2, 3, 3, ""));
    TDDocument document;
    const auto opened = TDDXFImport::importData(data, document);
    ASSERT_TRUE(opened) << opened.message().toStdString();
    ASSERT_EQ(document.layers().size(), 3u);
    EXPECT_EQ(document.layers()[0]->name(), "Layer 1");
    EXPECT_TRUE(document.layers()[0]->graphics().empty());
    EXPECT_EQ(document.layers()[1]->name(), "walls");
    EXPECT_EQ(document.layers()[1]->graphics().size(), 2u);
    EXPECT_EQ(document.layers()[2]->name(), "?");
    ASSERT_EQ(document.layers()[2]->graphics().size(), 1u);
    const auto graphic = std::dynamic_pointer_cast<TDBezierGraphic>(document.layers()[2]->graphics()[0]);
    ASSERT_TRUE(graphic);
    EXPECT_EQ(graphic->strokeStyle()->style(), TDStrokeStyle::Line);
    EXPECT_EQ(graphic->document(), &document);
    EXPECT_FALSE(document.undoManager()->canUndo());
}

TEST(TDDXFImport, OnlyTheEntitiesSectionIsRead)
{
    const QByteArray blocks = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n" + line(0, 0, 5, 5) + "0\nENDBLK\n0\nENDSEC\n";
    // The line inside BLOCKS and the CIRCLE in ENTITIES are both passed over. The one entity is
    // the 1 mm line, whose end is at x 72/25.4 points.
    const auto entities = entitiesOf(blocks + drawing("0\nCIRCLE\n10\n0\n20\n0\n40\n3\n" + line(0, 0, 1, 0)));
    ASSERT_EQ(entities.size(), 1u);
    expectNear(pointOf(entities[0].path, 1), Point(72 / 25.4f, 0), "the line of ENTITIES");
}

TEST(TDDXFImport, LineEndsAndSpacesDoNotMatter)
{
    // LF, CRLF and lone CR line ends, and spaces around the layer code and name, must all give the
    // same entity. The start sits at y 72 because the end at 25.4 mm is the drawing's top.
    const QByteArray lf = drawing(line(0, 0, 25.4, 25.4, "  8\nroof  \n"));
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    QByteArray cr = lf;
    cr.replace("\n", "\r");
    for (const QByteArray &data : {lf, crlf, cr}) {
        const auto entities = entitiesOf(data);
        ASSERT_EQ(entities.size(), 1u);
        EXPECT_EQ(entities[0].layer, "roof");
        expectNear(pointOf(entities[0].path, 0), Point(0, 72), "start");
    }
}

TEST(TDDXFImport, EntityCutShortAtTheEndOfTheFileIsStillAdded)
{
    // Neither ENDSEC nor EOF follows the line, yet the entity is kept.
    const auto entities = entitiesOf("0\nSECTION\n2\nENTITIES\n" + line(0, 0, 1, 0));
    EXPECT_EQ(entities.size(), 1u);
}

TEST(TDDXFImport, ByteOrderMarkBeforeUtf8TextIsPassedOver)
{
    // The three-byte UTF-8 byte order mark is skipped before the first group code, and the layer
    // name is read as UTF-8.
    const auto entities = entitiesOf("\xEF\xBB\xBF" + drawing(line(0, 0, 1, 0, "8\nCaf\xC3\xA9\n")));
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(entities[0].layer, QStringLiteral("Café"));
}

// Each line or arc becomes a graphic and each layer name a layer: a drawing
// with more than a document holds is refused before it takes the memory.
TEST(TDDXFImport, DrawingsBeyondTheBudgetAreRefused)
{
    // lines(count, layers) spreads count lines in turn over layers named "layer 0", "layer 1" and
    // so on. Four lines on two layers sit exactly at the limits. Five lines exceed the entity
    // limit. Three lines on three layers stay under the entity limit but exceed the layer limit.
    TDDXFImport::Limits limits;
    limits.entities = 4;
    limits.layers = 2;
    const auto lines = [](int count, int layers) {
        QByteArray entities;
        for (int i = 0; i < count; ++i)
            entities += line(0, 0, i, 1, "8\nlayer " + QByteArray::number(i % layers) + "\n");
        return drawing(entities);
    };
    struct Case {
        const char *name;
        QByteArray data;
        // Empty when the drawing is read.
        const char *refusal;
    };
    const Case cases[] = {
        {"as many lines and layers as allowed", lines(4, 2), ""},
        {"one line more", lines(5, 2), "more than 4 lines and arcs"},
        {"one layer more", lines(3, 3), "more than 2 layers"},
    };
    for (const Case &c : cases) {
        TDDocument document;
        const auto opened = TDDXFImport::importData(c.data, document, limits);
        // A case expects success exactly when its refusal text has no characters. A refusal must
        // be FailureCode::Refused and must name the limit it crossed.
        EXPECT_EQ(opened.ok(), !*c.refusal) << c.name;
        if (!opened) {
            EXPECT_EQ(opened.code(), FailureCode::Refused) << c.name;
            EXPECT_TRUE(opened.message().contains(QLatin1String(c.refusal)))
                << c.name << ": " << opened.message().toStdString();
        }
    }
}

TEST(TDDXFImport, NamesThatAreNotUtf8AreReadAsWindows1252)
{
    struct Case {
        const char *name;
        QByteArray layer;
        QString expected;
    };
    // A name that is valid UTF-8 is read as UTF-8. Otherwise its bytes are taken as Windows-1252,
    // where 0xE9 is é, 0x80 the euro sign, and 0x93 and 0x94 are curly quotes.
    const Case cases[] = {
        {"utf-8", "Caf\xC3\xA9 \xE2\x82\xAC", QStringLiteral("Café €")},
        {"windows-1252", "Caf\xE9 \x80", QStringLiteral("Café €")},
        {"windows-1252 quotes", "\x93plan\x94", QStringLiteral("“plan”")},
    };
    for (const Case &c : cases) {
        const auto entities = entitiesOf(drawing(line(0, 0, 1, 1, "8\n" + c.layer + "\n")));
        ASSERT_EQ(entities.size(), 1u) << c.name;
        EXPECT_EQ(entities[0].layer, c.expected) << c.name;
    }
}

TEST(TDDXFImport, NumbersOutOfRangeSkipTheEntity)
{
    struct Case {
        const char *name;
        QByteArray value;
        bool kept;
    };
    const Case cases[] = {
        {"plain", "12.5", true},
        {"not a number reads as 0", "twelve", true},
        {"exponent", "1.5E+3", true},
        {"infinite", "inf", false},
        {"not finite", "nan", false},
        {"overflows a double", "1e400", false},
        {"beyond ten kilometres", "2e7", false},
        {"negative beyond", "-2e7", false},
    };
    for (const Case &c : cases) {
        // Only the first LINE takes its start x from the case; the second line is always valid.
        // Two entities mean the value was kept, and one means only the bad entity was dropped.
        // Text that is no number reads as 0 and is kept. Infinity, NaN, overflow and ±2e7 mm,
        // which is 20 km, drop the entity.
        const QByteArray entity = "0\nLINE\n8\n0\n10\n" + c.value + "\n20\n0\n11\n1\n21\n1\n";
        const auto entities = entitiesOf(drawing(entity + line(0, 0, 1, 1)));
        EXPECT_EQ(entities.size(), c.kept ? 2u : 1u) << c.name;
    }
    // A negative radius is no arc.
    const auto arcs = entitiesOf(drawing("0\nARC\n10\n0\n20\n0\n40\n-5\n50\n0\n51\n90\n"));
    EXPECT_TRUE(arcs.empty());
}

TEST(TDDXFImport, FilesThatAreNoDrawingsAreRefusedAndLeaveTheDocumentAlone)
{
    struct Case {
        const char *name;
        QByteArray data;
        const char *message;
    };
    const Case cases[] = {
        {"empty", "", "no ENTITIES section"},
        {"prose", "Dear reader,\nthis is a letter.\n", "Line 1 "},
        {"binary", QByteArray("AutoCAD Binary DXF\r\n\x1a\x00", 22), "Line 1 "},
        {"sections without entities", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n", "no ENTITIES section"},
        {"a broken pair inside the entities", drawing(line(0, 0, 1, 1) + "LINE\n"), "Line 21 "},
        {"a code without its value at the end", "0\nSECTION\n2\nENTITIES\n" + line(0, 0, 1, 0) + "0\n",
         "line 21 of the drawing has no value"},
        {"an entity cut short after a code", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n", "cut short"},
    };
    for (const Case &c : cases) {
        TDDocument document;
        const auto layer = document.layers()[0];
        const auto opened = TDDXFImport::importData(c.data, document);
        ASSERT_FALSE(opened) << c.name;
        EXPECT_EQ(opened.code(), FailureCode::Unreadable) << c.name;
        EXPECT_TRUE(opened.message().contains(QLatin1String(c.message)))
            << c.name << ": " << opened.message().toStdString();
        // Comparing the layer pointer, not just the count, shows the failed import replaced
        // nothing in the document.
        ASSERT_EQ(document.layers().size(), 1u) << c.name;
        EXPECT_EQ(document.layers()[0], layer) << c.name;
    }
    // Entities with nothing to import are still a drawing.
    TDDocument document;
    const auto opened = TDDXFImport::importData(drawing(""), document);
    EXPECT_TRUE(opened) << opened.message().toStdString();
}

TEST(TDDXFImport, DocumentReadFromADxfFileIsSavedOnlyUnderANewName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("plan.dxf");
    const QByteArray data = drawing(line(0, 0, 10, 10));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    TDDocument document;
    // Reading a DXF takes the display name from the file's base name. The document then needs a
    // save name and counts as unedited.
    ASSERT_TRUE(succeeded(document.readFromFile(path, TDDocument::DxfType)));
    EXPECT_EQ(document.displayName(), "plan");
    EXPECT_TRUE(document.needsSaveName());
    EXPECT_FALSE(document.isDocumentEdited());
    // A plain save is refused, and the bytes check after it confirms the .dxf file is unchanged.
    // Save As into the app's own format clears the need for a name.
    EXPECT_FALSE(document.saveDocument());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), data) << "the DXF file was written over";

    const QString package = folder.filePath("plan.scrivane");
    ASSERT_TRUE(succeeded(document.saveDocumentAs(package, TDDocument::ScrivaneType)));
    EXPECT_FALSE(document.needsSaveName());

    TDDocument notAFile;
    // Reading a folder as DXF fails with NotFound.
    EXPECT_TRUE(failedWith(notAFile.readFromFile(folder.path(), TDDocument::DxfType), FailureCode::NotFound));
}

TEST(TDDXFImport, FilesThatCannotBeReadSayWhy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString text = folder.filePath("notes.dxf");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n");
    }
    // Missing files and folders fail as NotFound, naming the file or saying it is not a file. A
    // readable file without ENTITIES fails as Unreadable.
    const struct {
        const char *name;
        QString path;
        FailureCode code;
        const char *told;
    } cases[] = {
        {"a missing file", folder.filePath("missing.dxf"), FailureCode::NotFound, "missing.dxf"},
        {"a folder", folder.path(), FailureCode::NotFound, "is not a file"},
        {"no entities", text, FailureCode::Unreadable, "no ENTITIES section"},
    };
    for (const auto &c : cases) {
        TDDocument document;
        const auto opened = TDDXFImport::importFile(c.path, document);
        EXPECT_TRUE(failedWith(opened, c.code)) << c.name;
        EXPECT_TRUE(failedSaying(opened, QLatin1String(c.told))) << c.name;
    }
}

TEST(TDDXFImport, LineOfWidthZeroDrawsAsAHairline)
{
    TDDocument document;
    // The line has no thickness group, so its width stays 0, yet it still renders. It runs at y 10
    // mm, the drawing's top, so after the flip it sits at y 0: the middle row of an 80×10 image
    // spanning y −5 to 5. It covers 72 of the 80 pixels, and more than 60 must be darker than gray
    // 200.
    ASSERT_TRUE(TDDXFImport::importData(drawing(line(0, 10, 25.4, 10)), document));
    const auto graphics = document.layers().back()->graphics();
    ASSERT_EQ(graphics.size(), 1u);
    EXPECT_EQ(graphics[0]->strokeStyle()->strokeWidth(), 0.f);
    const QImage image = TDGraphicsRendering::imageForGraphics(graphics, 1, true, Rect(0, -5, 80, 10));
    ASSERT_FALSE(image.isNull());
    int dark = 0;
    for (int x = 0; x < image.width(); ++x)
        dark += qGray(image.pixel(x, 5)) < 200 ? 1 : 0;
    EXPECT_GT(dark, 60) << "the line is not drawn";
}

// A drawing of kinds the reader does not take opened as an empty document
// without a word; now the person is told what was left out, the most
// frequent kind first, and a unit other than millimetres that the drawing
// names.
TEST(TDDXFImport, WhatWasLeftOutAndTheDrawingsUnitAreTold)
{
    // The LWPOLYLINE, HATCH and DIMENSION entities are kinds the reader skips. header(units)
    // writes $INSUNITS as group 70. In the mixed case the counts 3, 2 and 1 must be listed in that
    // order while the one LINE is still imported. Unit 1 (inches) draws a note, units 4 and 0 draw
    // none, and an unknown 99 is named by its number. The 1e300 end makes one line out of range,
    // and that line is counted in the note.
    const QByteArray lwpolyline = "0\nLWPOLYLINE\n8\n0\n90\n2\n10\n0\n20\n0\n10\n5\n20\n5\n";
    const QByteArray hatch = "0\nHATCH\n8\n0\n";
    const QByteArray dimension = "0\nDIMENSION\n8\n0\n";
    const auto header = [](int units) {
        return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$INSUNITS\n70\n" +
               QByteArray::number(units) + "\n0\nENDSEC\n";
    };
    struct Case {
        const char *name;
        QByteArray data;
        std::vector<QString> told;
        size_t graphics;
    };
    const Case cases[] = {
        {"nothing left out", drawing(line(0, 0, 1, 1)), {}, 1},
        {"only kinds not read",
         drawing(lwpolyline + lwpolyline),
         {QStringLiteral(
             "Scrivane reads the LINE and ARC entities of a DXF drawing; it left out 2 LWPOLYLINE.")},
         0},
        {"most frequent first",
         drawing(hatch + dimension + line(0, 0, 1, 1) + dimension + lwpolyline + dimension + lwpolyline),
         {QStringLiteral("it left out 3 DIMENSION, 2 LWPOLYLINE and 1 HATCH.")},
         1},
        {"inches",
         header(1) + drawing(line(0, 0, 1, 1)),
         {QStringLiteral("The drawing gives its lengths in inches; they were read as millimetres.")},
         1},
        {"millimetres say nothing", header(4) + drawing(line(0, 0, 1, 1)), {}, 1},
        {"unitless says nothing", header(0) + drawing(line(0, 0, 1, 1)), {}, 1},
        {"an unknown unit", header(99) + drawing(line(0, 0, 1, 1)), {QStringLiteral("by the number 99")}, 1},
        {"out of range",
         drawing(line(0, 0, 1e300, 1) + line(0, 0, 1, 1)),
         {QStringLiteral("1 entity with numbers out of range was left out.")},
         1},
    };
    for (const Case &c : cases) {
        TDDocument document;
        const auto opened = TDDXFImport::importData(c.data, document);
        ASSERT_TRUE(opened) << c.name << opened.message().toStdString();
        size_t graphics = 0;
        for (const auto &layer : document.layers())
            graphics += layer->graphics().size();
        EXPECT_EQ(graphics, c.graphics) << c.name;
        // Taking the pending notice reads every message of the import at once. Each expected part
        // must appear, and no notice may come when none is expected.
        const QString notice = document.messages().takePendingNotice();
        if (c.told.empty()) {
            EXPECT_TRUE(notice.isEmpty()) << c.name << ": " << notice.toStdString();
        }
        for (const QString &part : c.told)
            EXPECT_TRUE(notice.contains(part)) << c.name << ": " << notice.toStdString();
    }
}
