// A graphic's stored dictionary is read in place from the archive the first
// time it is met, and as a built dictionary value otherwise (when the
// archive refers to it again, or through objectWithYAML).  Both ways must
// read the same values with the same warnings.

#include "model/TDFillStyle.h"
#include "model/TDModelArchiving.h"
#include "model/TDOval.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QtGlobal>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include "HandBuiltPlist.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace scrivane;

namespace {

using namespace scrivane::handbuilt;

// Object 1 is a rectangle whose stored dictionary (object 3) names "Name"
// twice, holds an "alphaValue" of the wrong kind and styles with faults of
// their own; object 36 is a list of `listed`.  `fill` is what the
// dictionary's "Fill" refers to; `values` how many of its values are there;
// `edit` changes the objects before they are written.
using ObjectEdit = std::function<void(std::vector<plist_t> &)>;
QByteArray storedRectangle(uint64_t root, std::vector<uint64_t> listed, uint64_t fill = 17, int values = 9,
                           const ObjectEdit &edit = {})
{
    plist_t list = plist_new_array();
    for (uint64_t reference : listed)
        plist_array_append_item(list, uid(reference));
    const uint64_t references[] = {6, 7, 9, 11, 13, 15, fill, 26, 34};
    plist_t stored = plist_new_array();
    for (int i = 0; i < values; ++i)
        plist_array_append_item(stored, uid(references[i]));
    std::vector<plist_t> objects = {
        str("$null"),
        dict({{"$0", uid(3)}, {"$class", uid(2)}}),
        description("TDRectangle"),
        dict({{"NS.keys",
               array({uid(5), uid(5), uid(8), uid(10), uid(12), uid(14), uid(16), uid(25), uid(33)})},
              {"NS.objects", stored},
              {"$class", uid(4)}}),
        description("NSDictionary"),
        str("Name"), // 5
        str("first"),
        str("second"),
        str("alphaValue"),
        str("half"),
        str("blendMode"), // 10
        plist_new_uint(3),
        str("Visible"),
        plist_new_bool(0),
        str("Roundness"),
        plist_new_real(0.3), // 15
        str("Fill"),
        dict({{"$0", uid(19)}, {"$class", uid(18)}}),
        description("TDFillStyle"),
        dict({{"NS.keys", array({uid(20), uid(21)})},
              {"NS.objects", array({uid(22), uid(23)})},
              {"$class", uid(4)}}),
        str("FillStyle"), // 20
        str("FillColor"),
        plist_new_uint(1),
        dict({{"space", plist_new_uint(1)},
              {"red", plist_new_real(0.25)},
              {"green", plist_new_real(0.5)},
              {"blue", plist_new_real(0.75)},
              {"alpha", plist_new_real(1)},
              {"$class", uid(24)}}),
        description("TDColor"),
        str("Stroke"), // 25
        dict({{"$0", uid(28)}, {"$class", uid(27)}}),
        description("TDStrokeStyle"),
        dict({{"NS.keys", array({uid(29), uid(30)})},
              {"NS.objects", array({uid(31), uid(32)})},
              {"$class", uid(4)}}),
        str("StrokeStyle"),
        str("StrokeWidth"), // 30
        str("wide"),
        plist_new_real(3),
        str("Transformation"),
        dict({{"m11", plist_new_real(2)},
              {"m12", plist_new_real(0)},
              {"m21", plist_new_real(0)},
              {"m22", plist_new_real(3)},
              {"tX", plist_new_real(10)},
              {"tY", plist_new_real(20)},
              {"$class", uid(35)}}),
        description("TDAffineTransform"), // 35
        dict({{"NS.objects", list}, {"$class", uid(37)}}),
        description("NSArray"),
    };
    if (edit)
        edit(objects);
    plist_t all = plist_new_array();
    for (plist_t object : objects)
        plist_array_append_item(all, object);
    plist_t top = dict({{"$archiver", str("NSKeyedArchiver")},
                        {"$version", plist_new_uint(100000)},
                        {"$objects", all},
                        {"$top", dict({{"root", uid(root)}})}});
    return binaryList(top);
}

// The warnings logged while it lives.
class WarningLog {
public:
    WarningLog() { s_previous = qInstallMessageHandler(&WarningLog::record), s_lines.clear(); }
    ~WarningLog() { qInstallMessageHandler(s_previous); }
    const std::vector<QString> &lines() const { return s_lines; }

private:
    static void record(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg)
            s_lines.push_back(message);
    }
    static inline std::vector<QString> s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

struct Reading {
    PropertyList yaml;
    std::vector<QString> warnings;
    QString error;
};

std::vector<std::string> sorted(const std::vector<QString> &lines)
{
    std::vector<std::string> texts;
    for (const QString &line : lines)
        texts.push_back(line.toStdString());
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The rectangle of storedRectangle(`root`, `listed`) as read.
Reading readRectangle(uint64_t root, std::vector<uint64_t> listed, const ObjectEdit &edit)
{
    WarningLog log;
    Reading reading;
    const auto read = KeyedUnarchiver::unarchive(storedRectangle(root, std::move(listed), 17, 9, edit));
    reading.error = read.message();
    const auto rectangle = !read             ? nullptr
                           : read->isArray() ? read->at(1).objectAs<TDRectangle>()
                                             : read->objectAs<TDRectangle>();
    if (rectangle)
        reading.yaml = rectangle->toYAML();
    reading.warnings = log.lines();
    return reading;
}

} // namespace

TEST(TDArchivedDictionary, AGraphicReadInPlaceReadsAsOneReadFromItsDictionary)
{
    TDModelArchiving::registerClasses();
    std::vector<Reading> readings;
    // In place: the rectangle is the root.
    {
        WarningLog log;
        const auto root = KeyedUnarchiver::unarchive(storedRectangle(1, {}));
        ASSERT_TRUE(root);
        const auto rectangle = root->objectAs<TDRectangle>();
        ASSERT_TRUE(rectangle);
        readings.push_back({rectangle->toYAML(), log.lines(), QString()});

        EXPECT_EQ(rectangle->name(), QStringLiteral("second")); // as a dictionary value keeps it
        EXPECT_EQ(rectangle->compositing().alphaValue(), 1.0f);
        EXPECT_EQ(rectangle->compositing().blendMode(), 3);
        EXPECT_FALSE(rectangle->visible());
        EXPECT_FLOAT_EQ(rectangle->roundness(), 0.3f);
        EXPECT_EQ(rectangle->fillStyle()->style(), TDFillColor);
        EXPECT_EQ(rectangle->fillStyle()->color(), Color::calibratedRGB(0.25f, 0.5f, 0.75f));
        EXPECT_EQ(rectangle->strokeStyle()->strokeWidth(), 3.0f);
        EXPECT_EQ(rectangle->transformation(), AffineTransform(2, 0, 0, 3, 10, 20));
        EXPECT_EQ(log.lines().size(), 2u); // the alpha and the stroke style
    }
    // Built: the dictionary is read as a value before the rectangle meets it.
    {
        WarningLog log;
        const auto root = KeyedUnarchiver::unarchive(storedRectangle(36, {3, 1}));
        ASSERT_TRUE(root);
        const auto rectangle = root->at(1).objectAs<TDRectangle>();
        ASSERT_TRUE(rectangle);
        readings.push_back({rectangle->toYAML(), log.lines(), QString()});
    }
    // Through objectWithYAML.
    PropertyList stored;
    {
        WarningLog log;
        const auto root = KeyedUnarchiver::unarchive(storedRectangle(3, {}));
        ASSERT_TRUE(root && root->isDictionary());
        stored = *root;
        readings.push_back({TDRectangle::objectWithYAML(stored)->toYAML(), log.lines(), QString()});
    }
    for (size_t i = 1; i < readings.size(); ++i) {
        EXPECT_EQ(readings[i].yaml, readings[0].yaml) << i;
        EXPECT_EQ(readings[i].warnings, readings[0].warnings) << i;
    }

    // A dictionary read in place and met again is built then, the same.
    const auto root = KeyedUnarchiver::unarchive(storedRectangle(36, {1, 3}));
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->at(0).objectAs<TDRectangle>());
    EXPECT_EQ(root->at(1), stored);
}

TEST(TDArchivedDictionary, FaultsInADictionaryReadInPlaceEndTheReading)
{
    TDModelArchiving::registerClasses();
    const struct {
        const char *name;
        QByteArray data;
        const char *message;
    } cases[] = {
        {"holds its graphic", storedRectangle(1, {}, 1), "archived object 1 contains itself"},
        {"refers outside", storedRectangle(1, {}, 99), "object 99, which does not exist"},
        {"a value short", storedRectangle(1, {}, 17, 8), "archived NSDictionary 3 has 9 keys but 8 values"},
    };
    for (const auto &c : cases) {
        const auto unarchived = KeyedUnarchiver::unarchive(c.data);
        EXPECT_FALSE(unarchived) << c.name;
        EXPECT_TRUE(unarchived.message().contains(QLatin1String(c.message)))
            << c.name << ": " << unarchived.message().toStdString();
    }
}

// The objects of the rectangle read in place (graphic, styles, colour,
// transformation) are read straight from the archive when only one place
// refers to them, and as values otherwise: a value of any kind under any
// key reads the same both ways, with the same warnings, or ends the reading
// with the same message.
TEST(TDArchivedDictionary, ValuesOfAnyKindReadTheSameWhetherReferredToOnceOrTwice)
{
    TDModelArchiving::registerClasses();
    const struct {
        const char *name;
        std::function<plist_t()> make;
    } kinds[] = {
        {"an integer", [] { return plist_new_uint(7); }},
        {"a real", [] { return plist_new_real(0.5); }},
        {"a real out of a float's range", [] { return plist_new_real(1e300); }},
        {"not a number", [] { return plist_new_real(std::nan("")); }},
        {"a boolean", [] { return plist_new_bool(1); }},
        {"text", [] { return str("x"); }},
        {"data", [] { return plist_new_data("\0\1", 2); }},
        {"a colour",
         [] {
             return dict({{"space", plist_new_uint(0)}, {"white", plist_new_real(0.5)}, {"$class", uid(24)}});
         }},
        {"a colour of no known space",
         [] {
             return dict({{"space", plist_new_uint(9)}, {"$class", uid(24)}});
         }},
        {"a colour with a component of text",
         [] {
             return dict({{"space", plist_new_uint(1)}, {"red", str("x")}, {"$class", uid(24)}});
         }},
        {"a transformation",
         [] {
             return dict({{"m11", plist_new_real(2)}, {"tY", plist_new_uint(4)}, {"$class", uid(35)}});
         }},
        {"a transformation not finite",
         [] {
             return dict({{"m22", plist_new_real(std::nan(""))}, {"$class", uid(35)}});
         }},
        {"a list",
         [] {
             return dict({{"NS.objects", array({uid(11)})}, {"$class", uid(37)}});
         }},
        {"a dictionary",
         [] {
             return dict({{"NS.keys", array({uid(5)})}, {"NS.objects", array({uid(6)})}, {"$class", uid(4)}});
         }},
        {"a rectangle storing nothing",
         [] {
             return dict({{"$class", uid(2)}, {"$0", uid(0)}});
         }},
        {"an object naming no class",
         [] {
             return dict({{"space", plist_new_uint(0)}});
         }},
    };
    const struct {
        const char *name;
        size_t object;
    } places[] = {
        {"the name", 7},       {"the alpha", 9},         {"the blend mode", 11},     {"visible", 13},
        {"the roundness", 15}, {"the fill", 17},         {"the fill's kind", 22},    {"the fill colour", 23},
        {"the stroke", 26},    {"the stroke width", 32}, {"the transformation", 34}, {"a key", 12},
    };
    // Referred to twice: the rectangle's dictionary, its styles (then
    // copied, not read into the rectangle's own), their dictionaries and
    // values are read as values first.
    const uint64_t twice[] = {3, 17, 26, 19, 28, 23, 34};
    for (const auto &place : places) {
        for (const auto &kind : kinds) {
            const ObjectEdit edit = [&](std::vector<plist_t> &objects) {
                plist_free(objects[place.object]);
                objects[place.object] = kind.make();
            };
            const Reading once = readRectangle(1, {}, edit);
            for (const uint64_t listed : twice) {
                const Reading other = readRectangle(36, {listed, 1}, edit);
                const std::string row =
                    std::string(kind.name) + " as " + place.name + ", " + std::to_string(listed) + " listed";
                EXPECT_EQ(other.error.toStdString(), once.error.toStdString()) << row;
                // Before a fault, and for values that warn of their own
                // when read first, the order of reading shows.
                if (!once.error.isEmpty())
                    continue;
                EXPECT_EQ(other.yaml, once.yaml) << row;
                EXPECT_EQ(sorted(other.warnings), sorted(once.warnings)) << row;
            }
        }
    }
}

// A key object shared by dictionaries of different classes: a rectangle's
// "Roundness", met again in an oval, is no key of the oval's and must not
// stand for the oval's key at the same place among its keys.
TEST(TDArchivedDictionary, AKeySharedByClassesIsFoundAmongEachClassesOwnKeys)
{
    TDModelArchiving::registerClasses();
    const auto ovalAngle = [](uint64_t roundnessKey) {
        const auto withOval = [roundnessKey](std::vector<plist_t> &objects) {
            objects.push_back(dict({{"$0", uid(40)}, {"$class", uid(39)}})); // 38
            objects.push_back(description("TDOval"));
            objects.push_back(dict({{"NS.keys", array({uid(roundnessKey)})},
                                    {"NS.objects", array({uid(15)})},
                                    {"$class", uid(4)}})); // 40
            objects.push_back(str("Roundness"));
        };
        const auto read = KeyedUnarchiver::unarchive(storedRectangle(36, {1, 38}, 17, 9, withOval));
        EXPECT_TRUE(read && read->isArray()) << read.message().toStdString();
        const auto oval = read && read->isArray() ? read->at(1).objectAs<TDOval>() : nullptr;
        EXPECT_TRUE(oval);
        return oval ? oval->toYAML() : PropertyList();
    };
    // Object 14 is the rectangle's own key, 41 a key of the oval's alone.
    EXPECT_EQ(ovalAngle(14), ovalAngle(41));
}

namespace {

// `entries` added (after what it holds) to the stored dictionary at
// `dictionary` of storedRectangle(), with `keys` and `values` as it holds.
using Entry = std::pair<const char *, std::function<plist_t()>>;
ObjectEdit withEntries(size_t dictionary, std::vector<uint64_t> keys, std::vector<uint64_t> values,
                       std::vector<Entry> entries)
{
    return [=](std::vector<plist_t> &objects) {
        std::vector<uint64_t> allKeys = keys;
        std::vector<uint64_t> allValues = values;
        for (const auto &[key, make] : entries) {
            allKeys.push_back(objects.size());
            objects.push_back(str(key));
            allValues.push_back(objects.size());
            objects.push_back(make());
        }
        plist_t keyList = plist_new_array();
        plist_t valueList = plist_new_array();
        for (uint64_t k : allKeys)
            plist_array_append_item(keyList, uid(k));
        for (uint64_t v : allValues)
            plist_array_append_item(valueList, uid(v));
        plist_free(objects[dictionary]);
        objects[dictionary] = dict({{"NS.keys", keyList}, {"NS.objects", valueList}, {"$class", uid(4)}});
    };
}
ObjectEdit fillWith(std::vector<Entry> entries)
{
    return withEntries(19, {20, 21}, {22, 23}, std::move(entries));
}
ObjectEdit strokeWith(std::vector<Entry> entries)
{
    return withEntries(28, {29, 30}, {22, 32}, std::move(entries));
}

plist_t colour(double white)
{
    return dict({{"space", plist_new_uint(0)}, {"white", plist_new_real(white)}, {"$class", uid(24)}});
}

// What a save leaves out of the rectangle's styles, bit for bit: values a
// copy may round or keep as they were.
std::string styleBits(const TDRectangle &rectangle)
{
    std::string bits;
    const auto add = [&bits](float value) { bits += std::to_string(std::bit_cast<quint32>(value)) + " "; };
    for (const auto &style : {rectangle.fillStyle()->color(), rectangle.strokeStyle()->color()}) {
        for (float c : style.components())
            add(c);
        add(style.alpha());
    }
    const TDFillStyle &fill = *rectangle.fillStyle();
    add(fill.imageAlpha());
    add(fill.hyphenation());
    add(fill.lineFragmentPadding());
    const TDStrokeStyle &stroke = *rectangle.strokeStyle();
    add(stroke.strokeWidth());
    add(stroke.startArrowSize());
    add(stroke.endArrowSize());
    add(stroke.pressure().myPressureAt(0.5f));
    return bits;
}

} // namespace

// Only the rectangle refers to its styles: they are read into its own
// styles instead of being read and copied.  Whatever they hold, the
// rectangle ends as when it copies them (as it does when another place
// refers to them too), with styles of its own.
TEST(TDArchivedDictionary, StylesReadIntoTheGraphicsOwnEndAsCopied)
{
    TDModelArchiving::registerClasses();
    const auto real = [](double value) { return [value] { return plist_new_real(value); }; };
    const auto integer = [](uint64_t value) { return [value] { return plist_new_uint(value); }; };
    const auto text = [](const char *value) { return [value] { return str(value); }; };
    const struct {
        const char *name;
        ObjectEdit edit;
    } rows[] = {
        {"as stored", {}},
        {"a fill colour of negative zero, stored twice", fillWith({{"FillColor", [] { return colour(-0.0); }}})},
        {"a fill colour equal to a new one's", fillWith({{"FillColor", [] { return colour(1); }}})},
        {"a gradient fill without its gradient", fillWith({{"FillStyle", integer(3)}})},
        {"a text fill without its text", fillWith({{"FillStyle", integer(4)}})},
        {"an image key", fillWith({{"ImageKey", text("k")}, {"FillStyle", integer(2)}})},
        {"image alpha, padding and hyphenation at a new one's",
         fillWith({{"ImageAlpha", real(1)}, {"lineFragmentPadding", real(5)}, {"hyphenation", real(-0.0)}})},
        {"gradient points at a new one's",
         fillWith({{"GradientStartP", text("{0.2, 0.2}")}, {"GradientEndP", text("{0.8, 0.2}")}})},
        {"gradient points elsewhere", fillWith({{"GradientStartP", text("{0, 1}")}, {"GradientEndP", text("{1, 0}")}})},
        {"a fill of the wrong kind of value", fillWith({{"FillStyle", text("x")}, {"winding", real(0.5)}})},
        {"a width within a step of a new one's", strokeWith({{"StrokeWidth", real(1.001)}})},
        {"a width of negative zero", strokeWith({{"StrokeWidth", real(-0.0)}})},
        {"arrow sizes", strokeWith({{"StartArrowSize", integer(33)}, {"EndArrowSize", integer(7)}})},
        {"arrows, dashes, caps and joins",
         strokeWith({{"StartArrowStyle", integer(2)},
                     {"EndArrowStyle", integer(1)},
                     {"MorphEndArrow", integer(1)},
                     {"StrokeCaps", integer(1)},
                     {"StrokeJoins", integer(2)},
                     {"StrokeDashes",
                      [] { return dict({{"NS.objects", array({uid(11), uid(11)})}, {"$class", uid(37)}}); }}})},
        {"a stroke colour of negative zero", strokeWith({{"StrokeColor", [] { return colour(-0.0); }}})},
        {"no stroke", strokeWith({{"StrokeStyle", integer(0)}})},
        {"a brush", strokeWith({{"Brush", integer(2)}})},
        {"a brush stroke", strokeWith({{"StrokeStyle", integer(2)}})},
        {"a custom brush not here", strokeWith({{"Custom brush name", text("nowhere")}})},
        {"a pressure curve",
         strokeWith({{"Pressure", [] { return dict({{"NS.objects", array({})}, {"$class", uid(37)}}); }}})},
        {"text along the line without its text", strokeWith({{"StrokeStyle", integer(3)}})},
        {"a baseline and text and line", strokeWith({{"baseline", real(2)}, {"text and line", integer(1)}})},
        {"a fill that is a stroke",
         [](std::vector<plist_t> &objects) {
             plist_free(objects[17]);
             objects[17] = dict({{"$0", uid(28)}, {"$class", uid(27)}});
         }},
        {"a stroke that is a fill",
         [](std::vector<plist_t> &objects) {
             plist_free(objects[26]);
             objects[26] = dict({{"$0", uid(19)}, {"$class", uid(18)}});
         }},
        // The rectangle's "Fill" stored twice, each referring to a style
        // of its own: the last one (a colour fill of a new style's colour)
        // is read, into a style nothing else was read into.
        {"the fill stored twice",
         [](std::vector<plist_t> &objects) {
             const uint64_t second = objects.size();
             objects.push_back(dict({{"$0", uid(second + 1)}, {"$class", uid(18)}}));
             objects.push_back(dict({{"NS.keys", array({uid(20)})}, {"NS.objects", array({uid(22)})},
                                     {"$class", uid(4)}}));
             withEntries(3, {5, 5, 8, 10, 12, 14, 16, 25, 33, 16}, {6, 7, 9, 11, 13, 15, 17, 26, 34, second},
                         {})(objects);
         }},
    };
    const auto read = [](uint64_t root, std::vector<uint64_t> listed, const ObjectEdit &edit) {
        WarningLog log;
        struct {
            Reading reading;
            std::string bits;
            bool own = false;
        } result;
        const auto value = KeyedUnarchiver::unarchive(storedRectangle(root, std::move(listed), 17, 9, edit));
        result.reading.error = value.message();
        const auto rectangle = !value             ? nullptr
                               : value->isArray() ? value->at(1).objectAs<TDRectangle>()
                                                  : value->objectAs<TDRectangle>();
        if (rectangle) {
            result.reading.yaml = rectangle->toYAML();
            result.bits = styleBits(*rectangle);
            result.own = rectangle->fillStyle()->graphic() == rectangle.get() &&
                         rectangle->strokeStyle()->graphic() == rectangle.get();
        }
        result.reading.warnings = log.lines();
        return result;
    };
    for (const auto &row : rows) {
        const auto into = read(1, {}, row.edit);
        EXPECT_TRUE(into.reading.error.isEmpty()) << row.name << ": " << into.reading.error.toStdString();
        EXPECT_TRUE(into.own) << row.name;
        // Listed as well, the styles are read as values and copied.
        for (const uint64_t listed : {17, 26}) {
            const auto copied = read(36, {listed, 1}, row.edit);
            const std::string name = std::string(row.name) + ", " + std::to_string(listed) + " listed";
            EXPECT_EQ(copied.reading.yaml, into.reading.yaml) << name;
            EXPECT_EQ(copied.bits, into.bits) << name;
            EXPECT_EQ(sorted(copied.reading.warnings), sorted(into.reading.warnings)) << name;
            EXPECT_TRUE(copied.own) << name;
        }
    }
}

// Graphics of one class share the array of their keys, and from the second
// one on their keys are read as the first one's were.  Whatever the limit
// on the values, reading them typed refuses exactly what the check of the
// whole archive refuses, with its message, and what it accepts reads whole.
TEST(TDArchivedDictionary, AValuesLimitEndsTheReadingOfGraphicsOfOneClassWhereTheCheckEndsIt)
{
    TDModelArchiving::registerClasses();
    PropertyList::Array graphics;
    for (int i = 0; i < 6; ++i) {
        auto rectangle = std::make_shared<TDRectangle>();
        rectangle->setTransformation(TDGraphic::transformForBounds(Rect(10.0f * float(i), 5, 20, 30)));
        rectangle->fillStyle()->setStyle(TDFillColor);
        rectangle->fillStyle()->setColor(Color::calibratedRGB(0.1f * float(i), 0.5f, 0.25f));
        rectangle->strokeStyle()->setStyle(TDStrokeLine);
        rectangle->strokeStyle()->setStrokeWidth(1.0f + float(i));
        rectangle->compositing().setHasShadow(i % 2 == 0);
        rectangle->setName(QStringLiteral("Rect %1").arg(i));
        graphics.push_back(PropertyList(std::shared_ptr<Archivable>(rectangle)));
    }
    const auto data = KeyedArchiver::archivedData(PropertyList(graphics));
    ASSERT_TRUE(data);
    const auto within = KeyedUnarchiver::checkLimits(*data, PropertyListLimits());
    ASSERT_TRUE(within) << within.message().toStdString();

    int refused = 0;
    bool acceptedOnce = false;
    for (quint64 values = 0; !acceptedOnce; ++values) {
        PropertyListLimits limits;
        limits.maxNodes = values;
        const Outcome<void> checked = KeyedUnarchiver::checkLimits(*data, limits);
        KeyedUnarchiver unarchiver(*data, limits);
        const auto read = unarchiver.decodeRoot();
        ASSERT_EQ(read.ok(), checked.ok()) << values << " values: " << checked.message().toStdString()
                                           << " / " << read.message().toStdString();
        if (checked) {
            ASSERT_EQ(read->toArray().size(), graphics.size());
            for (size_t i = 0; i < graphics.size(); ++i)
                EXPECT_EQ(read->at(i).objectAs<TDRectangle>()->toYAML(),
                          graphics[i].objectAs<TDRectangle>()->toYAML())
                    << i;
            acceptedOnce = true;
        } else {
            EXPECT_EQ(read.message(), checked.message()) << values;
            ++refused;
        }
    }
    // Every limit below the archive's count was tried, each refused.
    EXPECT_GT(refused, 100);
}
