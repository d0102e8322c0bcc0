/*
 * Exercises TDFillStyle end to end: its defaults, its property-list dictionary and keyed-archive
 * round trips, legacy and malformed stored values, image bytes kept through an image store, undo
 * and redo of every setter, interactive gradient editing, and the pixels and PDF content its
 * drawing produces. Most tests either use a GraphicInDocument, so edits reach a document's undo
 * manager and invalidation list, or a bare PathGraphic whose fill transformation maps the unit
 * square onto its bounds. Drawing goes through render, which hands drawInGraphic to paintedImage,
 * and single pixels are read with expectColor. A final randomized test mixes fill and stroke edits
 * and replays undo and redo against recorded snapshots.
 */
#include "model/TDFillStyle.h"

#include "StyleTestDoubles.h"
#include "model/TDGradient.h"
#include "model/TDModelArchiving.h"
#include "model/TDStrokeStyle.h"
#include "platform/ArchivedColor.h"
#include "platform/ArchivedPoint.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include "TestEnvironment.h"

#include <QBuffer>
#include <QFile>

#include <cairo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

using namespace scrivane;
using namespace scrivane::styletest;

namespace {

// Paints only the graphic's fill style, not its stroke, so every tested pixel comes from the fill
// alone. The view is null unless a test passes an outline view.
QImage render(TDGraphic &graphic, TDDrawProtocol *view = nullptr)
{
    return paintedImage(
        [&](GraphicsContext &context) { graphic.fillStyle()->drawInGraphic(graphic, view, context); });
}

// Compares each channel, alpha included, within a tolerance (3 by default), so small rounding in
// drawn colours does not fail the test.
void expectColor(const QColor &actual, int r, int g, int b, int a, int tolerance = 3)
{
    EXPECT_NEAR(actual.red(), r, tolerance);
    EXPECT_NEAR(actual.green(), g, tolerance);
    EXPECT_NEAR(actual.blue(), b, tolerance);
    EXPECT_NEAR(actual.alpha(), a, tolerance);
}

// A two-marker gradient from red to blue, used by most gradient tests. The interpolation fraction
// can be read from the red and blue channels alone.
std::shared_ptr<TDGradient> redToBlue()
{
    return TDGradient::withColors(Color::red(), Color::blue());
}

} // namespace

TEST(TDFillStyle, NewStyleDefaultsAndItsDictionary)
{
    // A standalone style with no graphic or document, so none of the setters below can register
    // undo.
    TDFillStyle fill;
    EXPECT_EQ(fill.style(), TDFillNone);
    EXPECT_EQ(fill.color(), Color::white());
    EXPECT_EQ(fill.windingRule(), 1);
    EXPECT_FLOAT_EQ(fill.imageAlpha(), 1);
    EXPECT_EQ(fill.gradientStart(), Point(0.2f, 0.2f));
    EXPECT_EQ(fill.gradientEnd(), Point(0.8f, 0.2f));
    EXPECT_EQ(fill.gradientStyle(), 0);
    EXPECT_FALSE(fill.gradient());
    // Every default value is left out of the dictionary, so only the FillStyle key with 0 remains.
    const PropertyList dictionary = fill.toYAML();
    EXPECT_EQ(dictionary.size(), 1u);
    EXPECT_EQ(dictionary.value("FillStyle").toInteger(), 0);
}

TEST(TDFillStyle, GradientStyleBringsADefaultGradientOnce)
{
    TDFillStyle fill;
    // Switching to the gradient style while there is no gradient creates a two-marker gradient
    // from dark grey to light grey.
    fill.setStyle(TDFillStyle::GradientFill);
    ASSERT_TRUE(fill.gradient());
    EXPECT_EQ(fill.gradient()->numberOfmarkers(), 2);
    EXPECT_EQ(fill.gradient()->markerColor(0), Color::darkGray());
    EXPECT_EQ(fill.gradient()->markerColor(1), Color::lightGray());
    // Once a gradient exists, leaving the gradient style and entering it again keeps that gradient
    // rather than making a new default one. The red first marker shows this.
    fill.setGradient(redToBlue());
    fill.setStyle(TDFillStyle::ColorFill);
    fill.setStyle(TDFillStyle::GradientFill);
    EXPECT_EQ(fill.gradient()->markerColor(0), Color::red());
}

TEST(TDFillStyle, WindingIsWrittenOnlyWhenNotEvenOdd)
{
    TDFillStyle fill;
    // Winding 0 is written explicitly. Winding 1 is the default and the even-odd rule in the fill
    // test below, and it is omitted.
    fill.setWinding(0);
    EXPECT_EQ(fill.toYAML().value("winding").toInteger(), 0);
    fill.setWinding(1);
    EXPECT_FALSE(fill.toYAML().contains("winding"));
}

TEST(TDFillStyle, DictionaryRoundTripOfEveryStyle)
{
    // Registers the model classes before the keyed-archiver round trip at the end of each pass.
    TDModelArchiving::registerClasses();
    // The image setup needs an image store. It is held for the whole loop, so its entries outlive
    // each pass.
    MemoryImageStore store;
    const QByteArray png = twoToneImage(4, 4, Qt::red, Qt::blue);
    // There is one setup per kind of fill: colour with winding 0; image with reduced alpha;
    // gradient points with gradientStyle 1; a gradient with a focus that extends only at its end;
    // and a dictionary read through initWithDictionary, whose extra keys must survive the round
    // trip.
    std::vector<std::function<void(TDFillStyle &)>> setups = {
        [](TDFillStyle &f) {
            f.setStyle(TDFillColor);
            f.setColor(Color::calibratedRGB(0.2f, 0.4f, 0.6f, 0.5f));
            f.setWinding(0);
        },
        [&](TDFillStyle &f) {
            f.setStyle(TDFillImage);
            f.setImageData(png, "png");
            f.setImageAlpha(0.25f);
        },
        [](TDFillStyle &f) {
            f.setStyle(TDFillGradient);
            f.setGradient(redToBlue());
            f.setGradientStyle(1);
            f.setGradientFromPoint(Point(0.1f, 0.3f), Point(0.9f, 0.7f));
        },
        [](TDFillStyle &f) {
            f.setStyle(TDFillGradient);
            f.setGradient(redToBlue());
            f.setGradientStyle(1);
            f.setGradientFromPoint(Point(0.5f, 0.5f), Point(0.9f, 0.5f));
            f.setGradientFocus(Point(0.3f, 0.4f), 0.1f);
            f.setGradientExtends(false, true);
        },
        [](TDFillStyle &f) {
            f.initWithDictionary(
                PropertyList(PropertyList::Dictionary{{"FillStyle", 4},
                                                      {"FillTextKey", QByteArray("text data")},
                                                      {"hyphenation", 0.5},
                                                      {"textBackground", true}}));
        },
    };
    for (size_t i = 0; i < setups.size(); ++i) {
        SCOPED_TRACE(i);
        TDFillStyle fill;
        setups[i](fill);
        // The check has two parts. First, reading the dictionary back gives the same dictionary
        // and an equal style. Second, archiving and unarchiving that read copy still writes the
        // same dictionary.
        const PropertyList dictionary = fill.toYAML();
        const auto read = TDFillStyle::objectWithYAML(dictionary);
        EXPECT_EQ(read->toYAML(), dictionary);
        EXPECT_TRUE(read->isEqualTo(fill));

        // The style is wrapped in a PropertyList so the keyed archiver can encode it as an object.
        // The assertions end the pass if archiving, unarchiving or the cast to TDFillStyle gives
        // nothing.
        const auto data = KeyedArchiver::archivedData(PropertyList(read));
        ASSERT_TRUE(data);
        const auto root = KeyedUnarchiver::unarchive(*data);
        ASSERT_TRUE(root);
        const auto decoded = root->objectAs<TDFillStyle>();
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->toYAML(), dictionary);
    }
}

TEST(TDFillStyle, LegacyGradientPointsWinOverTheNewerPair)
{
    // Both pairs of gradient points are present, one value stored as an archived point and the
    // rest as brace strings. GradientStart and GradientEnd take precedence over GradientStartP and
    // GradientEndP.
    PropertyList dictionary{PropertyList::Dictionary()};
    dictionary.insert("FillStyle", 3);
    dictionary.insert("GradientStartP", "{0.1, 0.1}");
    dictionary.insert("GradientEndP", "{0.9, 0.1}");
    dictionary.insert("GradientStart", ArchivedPoint::value(Point(0.3f, 0.4f)));
    dictionary.insert("GradientEnd", "{0.5, 0.6}");
    const auto fill = TDFillStyle::objectWithYAML(dictionary);
    EXPECT_EQ(fill->gradientStart(), Point(0.3f, 0.4f));
    EXPECT_EQ(fill->gradientEnd(), Point(0.5f, 0.6f));
    // One of a pair alone changes nothing.
    dictionary.remove("GradientEnd");
    dictionary.remove("GradientEndP");
    // With each pair missing its end, neither pair is complete, so the start stays at the default
    // (0.2, 0.2).
    EXPECT_EQ(TDFillStyle::objectWithYAML(dictionary)->gradientStart(), Point(0.2f, 0.2f));
}

TEST(TDFillStyle, StoredValuesOfTheWrongKindAreSkipped)
{
    // Every key holds a value of the wrong kind or out of range: a string style, a number colour,
    // an array alpha, a string gradient, a NaN point, a style of 1e300 far beyond int, and a
    // string in place of image data. Each one is skipped, leaving the defaults checked below.
    PropertyList dictionary{PropertyList::Dictionary()};
    dictionary.insert("FillStyle", "three");
    dictionary.insert("FillColor", 7);
    dictionary.insert("ImageAlpha", PropertyList(PropertyList::Array()));
    dictionary.insert("FillGradient", "grey");
    // The NaN start makes the P pair unusable, even though its end is valid.
    dictionary.insert("GradientStartP", "{nan, 1}");
    dictionary.insert("GradientEndP", "{1, 1}");
    dictionary.insert("GradientStyle", 1e300);
    dictionary.insert("Image", "not data");
    const auto fill = TDFillStyle::objectWithYAML(dictionary);
    EXPECT_EQ(fill->style(), TDFillNone);
    EXPECT_EQ(fill->color(), Color::white());
    EXPECT_FLOAT_EQ(fill->imageAlpha(), 1);
    EXPECT_FALSE(fill->gradient());
    EXPECT_EQ(fill->gradientStart(), Point(0.2f, 0.2f));
    EXPECT_EQ(fill->gradientStyle(), 0);
    EXPECT_TRUE(fill->imageKey().isEmpty());
}

TEST(TDFillStyle, ImageDataTravelsInTheDictionaryWhileSavingImageData)
{
    MemoryImageStore store;
    const QByteArray png = twoToneImage(4, 2, Qt::red, Qt::blue);
    TDFillStyle fill;
    fill.setStyle(TDFillStyle::ImageFill);
    fill.setImageData(png, "png");
    // setImageData puts the bytes in the image store and keeps only the key. Outside any save
    // scope, the dictionary carries that key and not the bytes.
    ASSERT_FALSE(fill.imageKey().isEmpty());
    EXPECT_EQ(fill.toYAML().value("ImageKey").toString(), fill.imageKey());
    EXPECT_FALSE(fill.toYAML().contains("Image"));

    PropertyList dictionary;
    {
        // Inside a SaveImageDataScope, toYAML writes the raw bytes under Image and drops ImageKey.
        // The scope ends at the closing brace, so later toYAML calls write keys again.
        TDImageStore::SaveImageDataScope saving;
        dictionary = fill.toYAML();
    }
    EXPECT_FALSE(dictionary.contains("ImageKey"));
    EXPECT_EQ(dictionary.value("Image").toData(), png);
    // Reading those bytes enters them in the store again. Identical data maps to the existing
    // entry, so the key is the same, and the extension and the 4 by 2 pixel size are recovered.
    const auto read = TDFillStyle::objectWithYAML(dictionary);
    EXPECT_EQ(read->imageKey(), fill.imageKey()); // the same data, the same entry
    ASSERT_TRUE(read->image());
    EXPECT_EQ(read->image()->extension, "png");
    EXPECT_EQ(read->image()->size, Size(4, 2));

    // Data that is no image gives the key that names nothing.
    TDFillStyle bad;
    // Bytes that do not decode still set a key, "!", and image() then yields nothing.
    bad.setImageData(QByteArray("not an image"), "png");
    EXPECT_EQ(bad.imageKey(), "!");
    EXPECT_FALSE(bad.image());
}

TEST(TDFillStyle, LegacyImageLocationLoadsFromFileOrPackage)
{
    MemoryImageStore store;
    // A solid green 2 by 2 PNG, written into the test's temporary folder to serve as a legacy
    // image location.
    const QByteArray png = twoToneImage(2, 2, Qt::green, Qt::green);
    const QString folder = QString::fromStdString(test::temporaryFolder());
    QFile file(folder + "/picture.png");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
    file.close();

    TDFillStyle fromFile;
    // setImageLocation reads the file itself, keeps the path and puts the file's bytes into the
    // store.
    fromFile.setImageLocation(file.fileName());
    EXPECT_EQ(fromFile.imageLocation(), file.fileName());
    ASSERT_TRUE(fromFile.image());
    EXPECT_EQ(fromFile.image()->data, png);

    TDFillStyle fromPackage;
    // Here the location is only recorded by name and resolved later. fromFileWrapper asks the
    // lookup, which returns the PNG bytes for inside.png and nothing for any other name.
    fromPackage.setStyleQ(TDFillStyle::ImageFill);
    fromPackage.saveImageLocation("inside.png");
    int document = 0;
    fromPackage.fromFileWrapper(
        [&](const QString &name) -> std::optional<QByteArray> {
            if (name == "inside.png")
                return png;
            return std::nullopt;
        },
        &document);
    // The same bytes, from file and from package, end up in one store entry. The document pointer
    // given to fromFileWrapper is recorded as the latest user of that entry.
    EXPECT_EQ(fromPackage.imageKey(), fromFile.imageKey());
    EXPECT_EQ(store.users[fromPackage.imageKey()].back(), &document);

    TDFillStyle missing;
    // A path to a file that does not exist leaves no key but keeps the location.
    missing.setImageLocation(folder + "/nothing.png");
    EXPECT_TRUE(missing.imageKey().isEmpty());
    EXPECT_EQ(missing.imageLocation(), folder + "/nothing.png");
}

// A document from elsewhere named a file of this machine as the location
// of a legacy image fill, and reading it pulled the file into the drawing
// (and into the package at the next save).
TEST(TDFillStyle, AStoredLocationIsLookedUpInThePackageOnly)
{
    MemoryImageStore store;
    const QString folder = QString::fromStdString(test::temporaryFolder());
    QFile file(folder + "/private.png");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(twoToneImage(2, 2, Qt::red, Qt::red));
    file.close();

    // The stored dictionary names a real, readable file under FillImage, with style 2. Reading it
    // keeps the location as text but loads no bytes from disk.
    PropertyList stored{PropertyList::Dictionary()};
    stored.insert("FillStyle", 2);
    stored.insert("FillImage", file.fileName());
    const auto fill = TDFillStyle::objectWithYAML(stored);
    EXPECT_EQ(fill->imageLocation(), file.fileName());
    EXPECT_TRUE(fill->imageKey().isEmpty());
    int document = 0;
    // Resolution consults only the package lookup, which finds nothing here. So no key is set and
    // no document is registered as a user of any entry.
    fill->fromFileWrapper([](const QString &) -> std::optional<QByteArray> { return std::nullopt; }, &document);
    EXPECT_TRUE(fill->imageKey().isEmpty());
    EXPECT_TRUE(store.users.empty());
}

TEST(TDFillStyle, EverySetterUndoesAndRedoes)
{
    // Each case pairs an edit with a reader that turns the affected state into a PropertyList, so
    // the before, after, undone and redone states all compare the same way.
    struct Case {
        const char *name;
        std::function<void(TDFillStyle &)> edit;
        std::function<PropertyList(const TDFillStyle &)> read;
    };
    // Wraps numeric getters so every reader returns a comparable PropertyList.
    auto number = [](double v) { return PropertyList(v); };
    const Case cases[] = {
        {"setColor", [](TDFillStyle &f) { f.setColor(Color::red()); },
         [](const TDFillStyle &f) { return ArchivedColor::value(f.color()); }},
        {"setStyle", [](TDFillStyle &f) { f.setStyle(TDFillColor); },
         [&](const TDFillStyle &f) { return number(f.style()); }},
        {"setStyle_n", [](TDFillStyle &f) { f.setStyle_n(PropertyList(3)); },
         [&](const TDFillStyle &f) { return number(f.style()); }},
        {"setWinding", [](TDFillStyle &f) { f.setWinding_n(PropertyList(0)); },
         [&](const TDFillStyle &f) { return number(f.windingRule()); }},
        {"setImageKey", [](TDFillStyle &f) { f.setImageKey("key"); },
         [](const TDFillStyle &f) { return PropertyList(f.imageKey()); }},
        {"setImageAlpha", [](TDFillStyle &f) { f.setImageAlpha_n(PropertyList(0.5)); },
         [&](const TDFillStyle &f) { return number(f.imageAlpha()); }},
        {"setGradientUndoable", [](TDFillStyle &f) { f.setGradientUndoable(redToBlue()); },
         [](const TDFillStyle &f) { return f.gradient() ? f.gradient()->toYAML() : PropertyList(); }},
        {"setGradientStyle", [](TDFillStyle &f) { f.setGradientStyle_n(PropertyList(1)); },
         [&](const TDFillStyle &f) { return number(f.gradientStyle()); }},
        {"setGradientFromPointUndo",
         [](TDFillStyle &f) { f.setGradientFromPointUndo(Point(1, 2), Point(3, 4)); },
         [](const TDFillStyle &f) {
             // Both points are joined into one string, so a change to either one shows.
             return PropertyList(f.gradientStart().toString() + f.gradientEnd().toString());
         }},
        {"setGradientFocus", [](TDFillStyle &f) { f.setGradientFocus(Point(0.1f, 0.2f), 0.3f); },
         [](const TDFillStyle &f) {
             return PropertyList(f.gradientFocus().toString() + QString::number(f.gradientFocusRadius()));
         }},
        {"setGradientExtends", [](TDFillStyle &f) { f.setGradientExtends(true, false); },
         [](const TDFillStyle &f) {
             // After the edit this conjunction is false. The assertion that the edit changed
             // something therefore requires both ends to extend by default.
             return PropertyList(f.gradientExtendsStart() && f.gradientExtendsEnd());
         }},
    };
    // Each case gets a fresh graphic, so the undo stack holds only that edit: one undo empties it,
    // and one redo brings back the edited value.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GraphicInDocument f;
        const PropertyList before = c.read(f.fill());
        c.edit(f.fill());
        const PropertyList after = c.read(f.fill());
        ASSERT_NE(before, after);
        EXPECT_FALSE(f.document.invalidated.empty()); // the change repaints
        ASSERT_TRUE(f.document.undo().canUndo());
        f.document.undo().undo();
        EXPECT_EQ(c.read(f.fill()), before);
        EXPECT_FALSE(f.document.undo().canUndo());
        f.document.undo().redo();
        EXPECT_EQ(c.read(f.fill()), after);
    }
}

TEST(TDFillStyle, SettersWithoutChangeRegisterNothing)
{
    GraphicInDocument f;
    // Each setter is given the value already held: white colour, no fill, winding 1, alpha 1 and
    // gradient style 0. None of them may register an undo step or invalidate.
    f.fill().setColor(f.fill().color());
    f.fill().setStyle(TDFillNone);
    f.fill().setWinding(1);
    f.fill().setImageAlpha(1);
    f.fill().setGradientStyle(0);
    EXPECT_FALSE(f.document.undo().canUndo());
    EXPECT_TRUE(f.document.invalidated.empty());
}

TEST(TDFillStyle, ColourDragIsOneUndoStepBackToTheFirstColour)
{
    GraphicInDocument f;
    // Grouping the three setColor calls makes them one step. Undoing it returns to the white held
    // before the first call.
    f.document.undo().beginUndoGrouping();
    f.fill().setColor(Color::red());
    f.fill().setColor(Color::green());
    f.fill().setColor(Color::blue());
    f.document.undo().endUndoGrouping();
    f.document.undo().undo();
    EXPECT_EQ(f.fill().color(), Color::white());
    EXPECT_FALSE(f.document.undo().canUndo());
}

TEST(TDFillStyle, UndoOutlivingTheStyleDoesNothing)
{
    StyleDocument document;
    {
        // The graphic is attached only long enough to register the colour change. It is then
        // detached and destroyed at the closing brace, while its undo action stays on the stack.
        auto graphic = PathGraphic::make();
        graphic->setDocument(&document);
        graphic->fillStyle()->setColor(Color::red());
        graphic->setDocument(nullptr);
    }
    // The test passes if this undo runs without touching the destroyed style; there is no other
    // assertion.
    ASSERT_TRUE(document.undo().canUndo());
    document.undo().undo(); // the graphic and its style are gone
}

TEST(TDFillStyle, ThreePointGradientSetsTheFillTransformation)
{
    GraphicInDocument f;
    f.fill().setStyle(TDFillStyle::GradientFill);
    // The three points define the fill space. The origin is the first point, the x axis runs to
    // the second (10, 0) and the y axis to the third (0, 20), which gives the transform (10, 0, 0,
    // 20, 10, 10). The gradient then runs from (0, 0) to (1, 0) in that space.
    f.fill().setGradientFromGlobalPoint(Point(10, 10), Point(20, 10), Point(10, 30));
    EXPECT_EQ(f.graphic->fillTransformation(), AffineTransform(10, 0, 0, 20, 10, 10));
    EXPECT_EQ(f.fill().gradientStart(), Point(0, 0));
    EXPECT_EQ(f.fill().gradientEnd(), Point(1, 0));
    // Coinciding or collinear points leave everything as it was.
    f.fill().setGradientFromGlobalPoint(Point(10, 10), Point(10, 10), Point(10, 30));
    f.fill().setGradientFromGlobalPoint(Point(0, 0), Point(10, 10), Point(20, 20));
    // After the coinciding pair and the collinear triple, whose axes have a zero cross product,
    // the transform is unchanged.
    EXPECT_EQ(f.graphic->fillTransformation(), AffineTransform(10, 0, 0, 20, 10, 10));

    f.fill().setGradientStyle(TDFillStyle::Radial);
    // In fill space the handles are (0, 1), (0, 0) and (1, 0). They map to (10, 10 + 20) = (10,
    // 30), to (10, 10) and to (20, 10).
    const std::vector<Point> handles = f.fill().gradientHandlePoints();
    ASSERT_EQ(handles.size(), 3u);
    EXPECT_EQ(handles[0], Point(10, 30)); // the quarter-turned end, through the axes
    EXPECT_EQ(handles[1], Point(10, 10));
    EXPECT_EQ(handles[2], Point(20, 10));
}

TEST(TDFillStyle, CancelledGradientEditRestoresEverything)
{
    GraphicInDocument f;
    f.fill().setStyle(TDFillStyle::GradientFill);
    const AffineTransform original(2, 0, 0, 2, 5, 5);
    // A non-identity fill transformation is set before editing, and the undo stack is cleared, so
    // only the edit session is under test.
    f.graphic->setFillTransformation(original);
    f.document.undo().removeAllActions();

    // Between startEditingGradient and cancelEditingGradient, two drags change the points and the
    // transform. Cancelling restores the points and the transformation recorded at the start.
    f.fill().startEditingGradient();
    f.fill().setGradientFromGlobalPoint(Point(1, 2), Point(30, 2));
    f.fill().setGradientFromGlobalPoint(Point(1, 2), Point(40, 8));
    f.fill().cancelEditingGradient();
    EXPECT_EQ(f.fill().gradientStart(), Point(0.2f, 0.2f));
    EXPECT_EQ(f.fill().gradientEnd(), Point(0.8f, 0.2f));
    EXPECT_EQ(f.graphic->fillTransformation(), original);
}

TEST(TDFillStyle, EndedGradientEditUndoesToThePointsAtItsStart)
{
    GraphicInDocument f;
    f.fill().setStyle(TDFillStyle::GradientFill);
    f.document.undo().removeAllActions();
    // The session sits inside one undo group. endEditingGradient keeps the last dragged end (40,
    // 8), and the single undo returns to the points and the identity transformation in force when
    // editing started.
    f.document.undo().beginUndoGrouping();
    f.fill().startEditingGradient();
    f.fill().setGradientFromGlobalPoint(Point(1, 2), Point(30, 2));
    f.fill().setGradientFromGlobalPoint(Point(1, 2), Point(40, 8));
    f.fill().endEditingGradient();
    f.document.undo().endUndoGrouping();
    EXPECT_EQ(f.fill().gradientEnd(), Point(40, 8));
    f.document.undo().undo();
    EXPECT_EQ(f.fill().gradientStart(), Point(0.2f, 0.2f));
    EXPECT_EQ(f.fill().gradientEnd(), Point(0.8f, 0.2f));
    EXPECT_TRUE(f.graphic->fillTransformation().isIdentity());
}

TEST(TDFillStyle, CopyStyleFromIsOneUndoStepThatRestoresEverything)
{
    MemoryImageStore store;
    GraphicInDocument f;
    // A standalone source style that differs from the target in style, colour, gradient, points,
    // alpha and winding.
    TDFillStyle other;
    other.setStyle(TDFillStyle::GradientFill);
    other.setColor(Color::red());
    other.setGradient(redToBlue());
    other.setGradientStyle(1);
    other.setGradientFromPoint(Point(0, 0), Point(1, 1));
    other.setImageAlpha(0.5f);
    other.setWinding(0);

    f.fill().setStyle(TDFillStyle::GradientFill);
    // The target already uses the gradient style, so creating its default gradient is not among
    // the recorded actions. The stack is cleared, so the copy's step is the only one.
    f.document.undo().removeAllActions();
    const PropertyList before = f.fill().toYAML();
    // The whole copy is one undo step named Change Fill, and undoing it restores the earlier
    // dictionary.
    f.fill().copyStyleFrom(other);
    EXPECT_EQ(f.fill().toYAML(), other.toYAML());
    EXPECT_FLOAT_EQ(f.fill().imageAlpha(), 0.5f);
    EXPECT_EQ(f.document.undo().undoActionName(), "Change Fill");
    f.document.undo().undo();
    EXPECT_EQ(f.fill().toYAML(), before);
    EXPECT_FALSE(f.document.undo().canUndo());
    f.fill().copyStyleFrom(f.fill()); // itself: nothing
    EXPECT_FALSE(f.document.undo().canUndo());
}

TEST(TDFillStyle, ColourFillPaintsThePathByItsWindingRule)
{
    // An outer 40 by 20 rectangle and an inner 10 by 10 rectangle, wound the same way. The point
    // (25, 20) lies inside both.
    PathBase path = PathBase::withRect(Rect(10, 10, 40, 20));
    path.appendRect(Rect(20, 15, 10, 10));
    auto graphic = PathGraphic::make(path);
    graphic->fillStyle()->setStyle(TDFillStyle::ColorFill);
    graphic->fillStyle()->setColor(Color::red());
    // Under the default winding 1, a ray from (25, 20) crosses the path twice, so the even-odd
    // rule leaves a hole there. With winding 0, the nonzero count of 2 fills it.
    QImage image = render(*graphic);
    expectColor(pixelAt(image, 12, 12), 255, 0, 0, 255);
    expectColor(pixelAt(image, 25, 20), 0, 0, 0, 0); // the hole, even-odd
    expectColor(pixelAt(image, 5, 5), 0, 0, 0, 0);
    graphic->fillStyle()->setWinding(0);
    image = render(*graphic);
    expectColor(pixelAt(image, 25, 20), 255, 0, 0, 255); // same direction: filled
}

TEST(TDFillStyle, OutlineViewAndStylesWithoutPaintDrawNothing)
{
    MemoryImageStore store;
    // An outline view. Passing it makes every painting style draw nothing. TDFillNone and
    // TDFillText get no view and must draw nothing on their own.
    DrawTarget outline(true);
    auto graphic = PathGraphic::make();
    // Maps the unit square onto the default path's bounds, so fill-space fractions become points
    // on the 40 by 20 rectangle at (10, 10).
    graphic->setFillTransformation(TDGraphic::transformForBounds(graphic->bounds()));
    TDFillStyle &fill = *graphic->fillStyle();
    fill.setColor(Color::red());
    // Both colour and image are set, so each painting style has what it needs. Only the view, or
    // the style itself, keeps the pixels empty.
    fill.setImageData(twoToneImage(2, 2, Qt::red, Qt::red), "png");
    for (const TDFillStyleCode style : {TDFillNone, TDFillColor, TDFillImage, TDFillGradient, TDFillText}) {
        fill.setStyle(style);
        const QImage image =
            render(*graphic, style == TDFillNone || style == TDFillText ? nullptr : &outline);
        // (30, 20) is the centre of the default bounds.
        EXPECT_EQ(pixelAt(image, 30, 20).alpha(), 0) << style;
    }
}

TEST(TDFillStyle, ImageFillIsUprightInTheFillSpaceWithItsAlpha)
{
    MemoryImageStore store;
    auto graphic = PathGraphic::make();
    graphic->setFillTransformation(TDGraphic::transformForBounds(graphic->bounds()));
    TDFillStyle &fill = *graphic->fillStyle();
    fill.setStyle(TDFillStyle::ImageFill);
    // Red over blue in an 8 by 8 image. Red at y = 12, near the top, and blue at y = 27, near the
    // bottom, show the image is not flipped in fill space.
    fill.setImageData(twoToneImage(8, 8, Qt::red, Qt::blue), "png");
    QImage image = render(*graphic);
    expectColor(pixelAt(image, 30, 12), 255, 0, 0, 255);
    expectColor(pixelAt(image, 30, 27), 0, 0, 255, 255);
    expectColor(pixelAt(image, 5, 5), 0, 0, 0, 0);

    // Half alpha gives about 128 of 255 in the alpha channel.
    fill.setImageAlpha(0.5f);
    image = render(*graphic);
    EXPECT_NEAR(pixelAt(image, 30, 12).alpha(), 128, 3);

    // A key the store does not know, and a fill space without area, draw
    // nothing.
    fill.setImageAlpha(1);
    // A zero x axis leaves the fill space without area, so this render must stay empty. So must
    // the later one, with a key the store does not hold.
    graphic->setFillTransformation(AffineTransform(0, 0, 0, 1, 10, 10));
    EXPECT_EQ(pixelAt(render(*graphic), 30, 12).alpha(), 0);
    graphic->setFillTransformation(TDGraphic::transformForBounds(graphic->bounds()));
    fill.setImageKey("unknown");
    EXPECT_EQ(pixelAt(render(*graphic), 30, 12).alpha(), 0);
}

TEST(TDFillStyle, AxialGradientRunsAlongTheFillSpaceAndExtends)
{
    auto graphic = PathGraphic::make();
    graphic->setFillTransformation(TDGraphic::transformForBounds(graphic->bounds()));
    TDFillStyle &fill = *graphic->fillStyle();
    fill.setStyle(TDFillStyle::GradientFill);
    fill.setGradient(redToBlue());
    // The points sit at a quarter and three quarters of the width, so the ramp runs from x = 20 to
    // x = 40 and both ends carry their colours outward.
    fill.setGradientFromPoint(Point(0.25f, 0.5f), Point(0.75f, 0.5f));
    const QImage image = render(*graphic);
    // x = 10 + 40 t: red until t = 0.25 (x = 20), blue from x = 40.
    expectColor(pixelAt(image, 12, 20), 254, 0, 0, 254);
    // Pixel centres: t = ((x + 0.5) - 20) / 20.
    for (int x : {22, 30, 37}) {
        // For x = 22, t = (22.5 - 20) / 20 = 0.125, giving red about 223 and blue about 31, within
        // 4, at alpha 254.
        const float t = (x + 0.5f - 20) / 20;
        expectColor(pixelAt(image, x, 20), int(255 * (1 - t)), 0, int(255 * t), 254, 4);
    }
    expectColor(pixelAt(image, 47, 20), 0, 0, 254, 254);
    expectColor(pixelAt(image, 5, 20), 0, 0, 0, 0); // clipped to the path
}

TEST(TDFillStyle, RadialGradientIsAnEllipseInTheFillSpace)
{
    auto graphic = PathGraphic::make();
    graphic->setFillTransformation(TDGraphic::transformForBounds(graphic->bounds()));
    TDFillStyle &fill = *graphic->fillStyle();
    fill.setStyle(TDFillStyle::GradientFill);
    fill.setGradient(redToBlue());
    fill.setGradientStyle(TDFillStyle::Radial);
    fill.setGradientFromPoint(Point(0.5f, 0.5f), Point(1, 0.5f));
    const QImage image = render(*graphic);
    // The distance from the centre in fill space, over the radius 0.5: along
    // x the ellipse is 40 points wide, along y 20.
    for (auto [x, y] : {std::pair{30, 20}, {40, 20}, {30, 25}, {34, 23}}) {
        // For the pixel (40, 20), t = hypot(10.5 / 40, 0.5 / 20) / 0.5 ≈ 0.527, giving red about
        // 120 and blue about 134.
        const float t = std::hypot((x + 0.5f - 30) / 40, (y + 0.5f - 20) / 20) / 0.5f;
        expectColor(pixelAt(image, x, y), int(255 * (1 - t)), 0, int(255 * t), 254, 4);
    }
    // (11, 11) lies at fill-space distance hypot(19.5 / 40, 8.5 / 20) ≈ 0.65, past the radius 0.5,
    // so the extended end colour paints it blue.
    expectColor(pixelAt(image, 11, 11), 0, 0, 254, 254); // beyond the end: extended

    // A radius of nothing still draws without faults.
    fill.setGradientFromPoint(Point(0.5f, 0.5f), Point(0.5f, 0.5f));
    // Start and end coincide, so the radius is zero; this render need only complete.
    render(*graphic);
}

// Radial gradients run between two circles (the focus, then the circle
// around the start point), as PDF and cairo draw them, and may stop short
// of their ends instead of going on in their end colours.
TEST(TDFillStyle, GradientsRunBetweenTwoCirclesAndMayStopAtTheirEnds)
{
    auto graphic = PathGraphic::make();
    // The identity fill transformation makes gradient points plain coordinates in points.
    graphic->setFillTransformation(AffineTransform());
    TDFillStyle &fill = *graphic->fillStyle();
    fill.setStyle(TDFillStyle::GradientFill);
    fill.setGradient(redToBlue());
    fill.setGradientStyle(TDFillStyle::Radial);
    // From a circle of radius 2 around (15, 20) to one of 20 around (35, 20).
    fill.setGradientFromPoint(Point(35, 20), Point(55, 20));
    fill.setGradientFocus(Point(15, 20), 2);
    fill.setGradientExtends(false, false);
    // shading() exposes the drawn geometry. The focus circle is the start, and the circle around
    // the start point, with radius |end - start| = 20, is the end.
    const Shading &shading = fill.shading();
    EXPECT_EQ(shading.kind, Shading::Kind::Radial);
    EXPECT_EQ(shading.start, Point(15, 20));
    EXPECT_FLOAT_EQ(shading.startRadius, 2);
    EXPECT_EQ(shading.end, Point(35, 20));
    EXPECT_FLOAT_EQ(shading.endRadius, 20);
    EXPECT_FALSE(shading.extendStart);
    EXPECT_FALSE(shading.extendEnd);

    // What cairo draws of the same two circles.
    QImage expected(60, 40, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        // cairo paints straight into the QImage's pixel buffer. It fills the same rectangle as the
        // default path, with the same two circles and stops and no extension.
        cairo_surface_t *surface = cairo_image_surface_create_for_data(expected.bits(), CAIRO_FORMAT_ARGB32,
                                                                       60, 40, int(expected.bytesPerLine()));
        cairo_t *cr = cairo_create(surface);
        cairo_pattern_t *radial = cairo_pattern_create_radial(15, 20, 2, 35, 20, 20);
        cairo_pattern_add_color_stop_rgb(radial, 0, 1, 0, 0);
        cairo_pattern_add_color_stop_rgb(radial, 1, 0, 0, 1);
        cairo_pattern_set_extend(radial, CAIRO_EXTEND_NONE);
        cairo_rectangle(cr, 10, 10, 40, 20);
        cairo_set_source(cr, radial);
        cairo_fill(cr);
        cairo_pattern_destroy(radial);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    const QImage image = render(*graphic);
    // Counts pixels whose red, blue or alpha differ by more than 8. Fewer than 12 of the 2400 may
    // differ.
    int differing = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const QColor a = pixelAt(image, x, y), b = pixelAt(expected, x, y);
            differing += std::abs(a.red() - b.red()) > 8 || std::abs(a.blue() - b.blue()) > 8 ||
                         std::abs(a.alpha() - b.alpha()) > 8;
        }
    EXPECT_LT(differing, 12);
    // Left of the focus circle nothing is painted; beyond the outer one
    // neither.
    expectColor(pixelAt(image, 11, 20), 0, 0, 0, 0);

    // An axial gradient that stops at both ends paints only between them.
    fill.setGradientStyle(TDFillStyle::Axial);
    // Clearing the focus returns to a plain axial ramp from x = 20 to x = 40. With no extension, x
    // = 15 and x = 45 stay empty.
    fill.setGradientFocus(std::nullopt, 0);
    fill.setGradientFromPoint(Point(20, 0), Point(40, 0));
    const QImage axial = render(*graphic);
    expectColor(pixelAt(axial, 15, 20), 0, 0, 0, 0);
    expectColor(pixelAt(axial, 45, 20), 0, 0, 0, 0);
    EXPECT_GT(pixelAt(axial, 30, 20).alpha(), 250);
}

namespace {
QByteArray pdfOf(TDGraphic &graphic)
{
    // Draws the fill into a 60 by 40 PDF written to a memory buffer. finish must succeed before
    // the context leaves its scope, so the bytes are complete when returned.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        const auto context = GraphicsContext::forPdf(&buffer, Size(60, 40), true);
        graphic.fillStyle()->drawInGraphic(graphic, nullptr, *context);
        EXPECT_TRUE(context->finish());
    }
    return bytes;
}
} // namespace

TEST(TDFillStyle, GradientsReachPdfNativelyOrAsImages)
{
    struct Case {
        std::vector<std::pair<float, float>> stops; // position, alpha
        bool image;
    };
    // Two ascending opaque stops must be written as a native PDF shading. Reversed order, a third
    // stop or a translucent stop must be written as an image instead.
    const Case cases[] = {
        {{{0, 1}, {1, 1}}, false},
        {{{1, 1}, {0, 1}}, true},
        {{{0, 1}, {0.5f, 1}, {1, 1}}, true},
        {{{0, 1}, {1, 0.5f}}, true},
    };
    for (const Case &c : cases) {
        auto graphic = PathGraphic::make();
        graphic->setFillTransformation(TDGraphic::transformForBounds(graphic->bounds()));
        auto gradient = std::make_shared<TDGradient>();
        // Each stop's colour goes from blue to red as its position rises, and its alpha comes from
        // the case.
        for (auto [position, alpha] : c.stops)
            gradient->addColor(Color::calibratedRGB(position, 0, 1 - position, alpha), position);
        TDFillStyle &fill = *graphic->fillStyle();
        fill.setStyle(TDFillStyle::GradientFill);
        fill.setGradient(gradient);
        // setGradient keeps a copy, sorted: give the list order back.
        fill.gradient()->setMarkers(gradient->markers());
        const QByteArray pdf = pdfOf(*graphic);
        // The PDF text is searched for an image subtype and for a shading type; exactly one of
        // them must appear.
        EXPECT_EQ(pdf.contains("/Subtype /Image"), c.image) << c.stops.size();
        EXPECT_EQ(pdf.contains("/ShadingType"), !c.image) << c.stops.size();
    }
}

TEST(TDFillStyle, RasterisedGradientOfASliverDrawsNothing)
{
    // A rectangle 0.4 points high. Its translucent end would need rasterising, yet neither an
    // image nor a shading is written.
    auto graphic = PathGraphic::make(PathBase::withRect(Rect(10, 10, 40, 0.4f)));
    TDFillStyle &fill = *graphic->fillStyle();
    fill.setStyle(TDFillStyle::GradientFill);
    auto gradient = TDGradient::withColors(Color::red(), Color::calibratedRGB(0, 0, 1, 0.5f));
    fill.setGradient(gradient);
    const QByteArray pdf = pdfOf(*graphic);
    EXPECT_FALSE(pdf.contains("/Subtype /Image"));
    EXPECT_FALSE(pdf.contains("/ShadingType"));
}

TEST(TDFillStyle, RasterisedGradientLooksLikeTheShading)
{
    auto graphic = PathGraphic::make();
    graphic->setFillTransformation(TDGraphic::transformForBounds(graphic->bounds()));
    TDFillStyle &fill = *graphic->fillStyle();
    fill.setStyle(TDFillStyle::GradientFill);
    fill.setGradient(redToBlue());
    fill.setGradientFromPoint(Point(0, 0.5f), Point(1, 0.5f));
    QImage shaded = render(*graphic);
    // drawGradientImage draws the rasterised form directly. It is compared with the shading render
    // at five points across the width, with tolerance 8, and must stay clipped outside the path.
    QImage rasterised =
        paintedImage([&](GraphicsContext &context) { fill.drawGradientImage(*graphic, context); });
    for (int x : {12, 20, 30, 40, 48})
        expectColor(pixelAt(rasterised, x, 20), pixelAt(shaded, x, 20).red(), 0,
                    pixelAt(shaded, x, 20).blue(), 254, 8);
    EXPECT_EQ(pixelAt(rasterised, 5, 20).alpha(), 0);
}

TEST(TDStyles, RandomEditsUndoAndRedoToTheReplayedDictionaries)
{
    // Each edit is one undo step; after any mix of undos and redos the
    // styles must read as they did after the same number of edits.
    std::mt19937 random(20240611);
    for (int round = 0; round < 20; ++round) {
        GraphicInDocument f;
        TDFillStyle &fill = f.fill();
        TDStrokeStyle &stroke = *f.graphic->strokeStyle();
        // Entering the gradient style makes a gradient that its undo keeps:
        // start with one.
        fill.setStyle(TDFillStyle::GradientFill);
        f.document.undo().removeAllActions();
        // The snapshot adds the values the dictionaries omit at their defaults, so any effective
        // edit changes the snapshot.
        auto snapshot = [&] {
            PropertyList both{PropertyList::Dictionary()};
            both.insert("fill", fill.toYAML());
            both.insert("stroke", stroke.toYAML());
            // What the dictionaries leave out for the current styles.
            both.insert("width", double(stroke.strokeWidth()));
            both.insert("alpha", double(fill.imageAlpha()));
            both.insert("gradientStyle", fill.gradientStyle());
            both.insert("points", fill.gradientStart().toString() + fill.gradientEnd().toString());
            both.insert("gradient", fill.gradient() ? fill.gradient()->toYAML() : PropertyList());
            both.insert("cap", stroke.capStyle());
            both.insert("color", ArchivedColor::value(fill.color()));
            both.insert("dashes", stroke.dashPattern().dashString());
            both.insert("arrow", double(stroke.endArrowSize()));
            return both;
        };
        std::vector<PropertyList> states{snapshot()};
        std::string log;
        const int edits = 12;
        for (int i = 0; i < edits; ++i) {
            // Used below: an edit that changed nothing must leave canUndo as it was.
            const bool hadUndo = f.document.undo().canUndo();
            // value runs from 0 to 4 and kind from 0 to 11. Kinds 0 to 6 edit the fill and 7 to 11
            // the stroke, with the default branch taking 11.
            const int value = int(random() % 5);
            const int kind = int(random() % 12);
            log += std::to_string(kind) + ":" + std::to_string(value) + " ";
            switch (kind) {
            case 0:
                // value % 4 keeps to the first four fill style codes.
                fill.setStyle(static_cast<TDFillStyleCode>(value % 4));
                break;
            case 1:
                fill.setColor(Color::calibratedRGB(value / 4.0f, 0.5f, 0));
                break;
            case 2:
                fill.setWinding(value % 2);
                break;
            case 3:
                fill.setGradientStyle(value % 2);
                break;
            case 4:
                // Registers even when the points are the same: keep to changes.
                if (fill.gradientStart() != Point(float(value), 0))
                    fill.setGradientFromPointUndo(Point(float(value), 0), Point(1, float(value)));
                break;
            case 5:
                fill.setImageAlpha(value / 4.0f);
                break;
            case 6: {
                const auto gradient =
                    TDGradient::withColors(Color::red(), Color::calibratedWhite(value / 4.0f));
                // Only a gradient that differs is set, so every registered step is a real change.
                if (!fill.gradient() || !fill.gradient()->isEqualTo(*gradient))
                    fill.setGradientUndoable(gradient);
                break;
            }
            case 7:
                stroke.setStrokeWidth(float(value + 1));
                break;
            case 8:
                stroke.setCapStyle(value % 3);
                break;
            case 9:
                stroke.dashPattern().setDashes(std::vector<float>(size_t(value % 3), float(value)));
                break;
            case 10:
                stroke.setEndArrowSize(float(50 + 25 * value));
                break;
            default:
                stroke.setStyle(static_cast<TDStrokeStyleCode>(value % 2));
                break;
            }
            // An edit that changed nothing made no step.
            if (snapshot() != states.back())
                states.push_back(snapshot());
            else
                EXPECT_EQ(f.document.undo().canUndo(), hadUndo);
        }
        // position indexes states. Each recorded state is one undo step past the previous one, so
        // position moves by one per undo or redo.
        size_t position = states.size() - 1;
        for (int step = 0; step < 30; ++step) {
            // A coin toss picks undo. If it picks redo, or undo is impossible, a redo is tried
            // instead, and if neither is possible, position stays where it is.
            if (random() % 2 && f.document.undo().canUndo()) {
                f.document.undo().undo();
                --position;
            } else if (f.document.undo().canRedo()) {
                f.document.undo().redo();
                ++position;
            }
            // After every step, the styles must match the state recorded after that many edits.
            ASSERT_EQ(snapshot(), states[position])
                << "round " << round << " step " << step << " edits " << log << " states " << states.size();
        }
    }
}
