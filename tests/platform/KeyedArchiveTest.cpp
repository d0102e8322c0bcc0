#include "ArchiveTestSupport.h"

#include "platform/ArchivedColor.h"
#include "platform/ArchivedPoint.h"
#include "platform/ArchivedTransform.h"
#include "platform/EncodedDictionary.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/PlistBridge.h"
#include "platform/StoredValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include "HandBuiltPlist.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <utility>

using namespace scrivane;
using scrivane::test::archive;
using scrivane::test::runPython;
using scrivane::test::StoredGraphic;

namespace {

// Keyed values of every inline kind plus references, as a class that no
// reader knows.
class UnknownThing : public Archivable {
public:
    QString archiveClassName() const override { return QStringLiteral("TDFutureGraphic"); }
    QStringList archiveClassHierarchy() const override
    {
        return {QStringLiteral("TDFutureGraphic"), QStringLiteral("TDGraphic"), QStringLiteral("NSObject")};
    }
    void encode(KeyedArchiver &archiver) const override
    {
        archiver.encodeObject(PropertyList::Dictionary{{"Name", "Star 1"}, {"Points", 5}});
        archiver.encodeBool(true, QStringLiteral("enabled"));
        archiver.encodeInteger(-3, QStringLiteral("scale"));
        archiver.encodeDouble(0.25, QStringLiteral("ratio"));
        archiver.encodeBytes(QByteArray("\x00\x01\xff", 3), QStringLiteral("blob"));
        archiver.encodePoint(Point(1.5f, -2.0f), QStringLiteral("centre"));
        archiver.encodeObject(PropertyList::Array{"a", 2.5}, QStringLiteral("list"));
    }
};

// Reads one keyed boolean, to check kind mismatches.
class KeyedFlag : public Archivable {
public:
    QString archiveClassName() const override { return QStringLiteral("TestKeyedFlag"); }
    void encode(KeyedArchiver &) const override {}
};

class KeyedArchive : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        StoredGraphic::registerClass();
        KeyedUnarchiver::registerClass(QStringLiteral("TestKeyedFlag"),
                                       [](KeyedUnarchiver &u) -> std::shared_ptr<Archivable> {
                                           u.decodeBool(QStringLiteral("flag"));
                                           return std::make_shared<KeyedFlag>();
                                       });
    }
    void SetUp() override { EncodedDictionary::setFiltersLost(false); }
};

PropertyList everyKind()
{
    auto graphic = std::make_shared<StoredGraphic>(PropertyList::Dictionary{
        {"Name", "Rect 1"},
        {"Visible", true},
        {"alphaValue", 0.5},
        {"Pressure",
         PropertyList::Array{ArchivedPoint::value(Point(0, 1)), ArchivedPoint::value(Point(1, 0.25f))}},
    });
    return PropertyList::Dictionary{
        {"string", "text"},
        {"unicode", QStringLiteral("gr\u00fc\u00df \u20ac \U0001F600")},
        {"empty string", ""},
        {"with NUL", QString::fromUtf16(u"a\0b", 3)},
        {"zero", 0},
        {"negative", -1},
        {"largest", std::numeric_limits<qint64>::max()},
        {"smallest", std::numeric_limits<qint64>::min()},
        {"real", 1.5},
        {"tiny real", 1e-300},
        {"float", double(0.1f)},
        {"yes", true},
        {"no", false},
        {"data", QByteArray("\x00\x01\x02\xfe\xff", 5)},
        {"empty data", QByteArray()},
        {"date", QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 678), Qt::UTC)},
        {"old date", QDateTime(QDate(1850, 1, 1), QTime(0, 0), Qt::UTC)},
        {"array", PropertyList::Array{1, "two", PropertyList(), PropertyList::Array{}}},
        {"dictionary", PropertyList::Dictionary{{"inner", PropertyList::Dictionary{{"deeper", 3}}}}},
        {"empty dictionary", PropertyList::Dictionary{}},
        {"graphic", graphic},
        {"point", ArchivedPoint::value(Point(-0.5f, 3e7f))},
        {"colour", ArchivedColor::value(Color::deviceCMYK(0.1f, 0.2f, 0.3f, 0.4f, 0.5f))},
        {"transform", ArchivedTransform::value(AffineTransform(2, 0.5f, -0.25f, 1, 10.5f, -3))},
    };
}

} // namespace

TEST_F(KeyedArchive, RoundTripsEveryValueKindInBothFormats)
{
    const PropertyList root = everyKind();
    for (const auto format : {PropertyList::Format::Binary, PropertyList::Format::Xml}) {
        QString error;
        const auto data = KeyedArchiver::archivedData(root, format, &error);
        ASSERT_TRUE(data) << error.toStdString();
        const auto decoded = KeyedUnarchiver::unarchive(*data);
        ASSERT_TRUE(decoded) << decoded.message().toStdString();
        EXPECT_EQ(*decoded, root);
        EXPECT_EQ(decoded->value("date").toDate(), root.value("date").toDate());
        EXPECT_EQ(decoded->value("with NUL").toString().size(), 3);
        EXPECT_TRUE(decoded->value("graphic").objectAs<StoredGraphic>());
    }
}

// The reader works on the binary layout itself, so it must take any
// writer's choices: libplist's own writer uses other integer and reference
// widths, UTF-16 for text beyond ASCII and its own object order.  Enough
// objects that references need more than one byte; one value shared by
// many objects.
TEST_F(KeyedArchive, ReadsTheSameArchiveInAnotherWritersLayout)
{
    PropertyList::Array graphics;
    const PropertyList shared = ArchivedColor::value(Color::calibratedRGB(0.25f, 0.5f, 1));
    for (int i = 0; i < 400; ++i)
        graphics.emplace_back(std::make_shared<StoredGraphic>(PropertyList::Dictionary{
            {"Name", QStringLiteral("\u00c9toile %1").arg(i)}, {"Index", i}, {"Colour", shared}}));
    PropertyList root = everyKind();
    root.insert(QStringLiteral("graphics"), PropertyList(std::move(graphics)));

    const QByteArray ours = archive(root);
    plist_t tree = nullptr;
    plist_from_bin(ours.constData(), uint32_t(ours.size()), &tree);
    ASSERT_TRUE(tree);
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(tree, &bytes, &length);
    plist_free(tree);
    ASSERT_TRUE(bytes);
    const QByteArray theirs(bytes, qsizetype(length));
    free(bytes);
    ASSERT_NE(theirs, ours);

    for (const QByteArray &data : {ours, theirs}) {
        const auto decoded = KeyedUnarchiver::unarchive(data);
        ASSERT_TRUE(decoded) << decoded.message().toStdString();
        EXPECT_EQ(*decoded, root);
        const PropertyList &read = decoded->value("graphics").toArray().at(399);
        const PropertyList &first = decoded->value("graphics").toArray().at(0);
        EXPECT_EQ(read.objectAs<StoredGraphic>()->dictionary.value("Name").toString(),
                  QStringLiteral("\u00c9toile 399"));
        // A value referred to from many objects is still one object.
        EXPECT_EQ(first.objectAs<StoredGraphic>()->dictionary.value("Colour").toObject(),
                  read.objectAs<StoredGraphic>()->dictionary.value("Colour").toObject());
    }
}

TEST_F(KeyedArchive, NullAndScalarRootsRoundTrip)
{
    for (const PropertyList &root :
         {PropertyList(), PropertyList("only"), PropertyList(7), PropertyList(false)})
        EXPECT_EQ(*KeyedUnarchiver::unarchive(archive(root)), root);
}

TEST_F(KeyedArchive, AnObjectMetTwiceIsStoredOnceAndDecodedOnce)
{
    auto shared = std::make_shared<StoredGraphic>(PropertyList::Dictionary{{"Name", "Shared"}});
    const PropertyList root = PropertyList::Array{shared, shared, std::make_shared<StoredGraphic>()};
    const auto decoded = KeyedUnarchiver::unarchive(archive(root));
    ASSERT_TRUE(decoded);
    const auto first = decoded->at(0).objectAs<StoredGraphic>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, decoded->at(1).objectAs<StoredGraphic>());
    EXPECT_NE(first, decoded->at(2).objectAs<StoredGraphic>());
}

// Where a shared object is kept is counted per run of 64 objects: objects
// shared on either side of such boundaries stay one object each.
TEST_F(KeyedArchive, ObjectsSharedFarApartStayOneObjectEach)
{
    PropertyList::Array items;
    std::vector<std::shared_ptr<StoredGraphic>> shared;
    for (int i = 0; i < 300; ++i) {
        if (i % 37 == 0) {
            shared.push_back(std::make_shared<StoredGraphic>(
                PropertyList::Dictionary{{"Name", QStringLiteral("Shared %1").arg(i)}}));
            items.emplace_back(shared.back());
        } else {
            items.emplace_back(std::make_shared<StoredGraphic>(
                PropertyList::Dictionary{{"Name", QStringLiteral("Own %1").arg(i)}}));
        }
    }
    // Each shared one again, latest first.
    for (auto it = shared.rbegin(); it != shared.rend(); ++it)
        items.emplace_back(*it);
    const auto decoded = KeyedUnarchiver::unarchive(archive(PropertyList(items)));
    ASSERT_TRUE(decoded);
    const size_t n = shared.size();
    for (size_t k = 0; k < n; ++k) {
        const auto first = decoded->at(37 * k).objectAs<StoredGraphic>();
        ASSERT_TRUE(first) << k;
        EXPECT_EQ(first, decoded->at(300 + n - 1 - k).objectAs<StoredGraphic>()) << k;
        EXPECT_EQ(first->dictionary.value(QStringLiteral("Name")).toString(),
                  QStringLiteral("Shared %1").arg(37 * k));
    }
    EXPECT_NE(decoded->at(1).objectAs<StoredGraphic>(), decoded->at(2).objectAs<StoredGraphic>());
}

TEST_F(KeyedArchive, AnObjectThatContainsItselfCannotBeArchived)
{
    auto loop = std::make_shared<StoredGraphic>();
    loop->dictionary = PropertyList::Dictionary{{"Self", loop}};
    QString error;
    EXPECT_FALSE(KeyedArchiver::archivedData(PropertyList(loop), PropertyList::Format::Binary, &error));
    EXPECT_TRUE(error.contains("contains itself")) << error.toStdString();
    loop->dictionary = {}; // break the cycle for the leak checker
}

// python3's plistlib reads the binary output independently and describes
// the layout it finds.
TEST_F(KeyedArchive, PythonReadsTheClassicLayout)
{
    auto graphic =
        std::make_shared<StoredGraphic>(PropertyList::Dictionary{{"Name", "Rect 1"}, {"Locked", false}});
    const PropertyList root = PropertyList::Dictionary{
        {"Layers", PropertyList::Array{graphic, std::make_shared<StoredGraphic>()}},
        {"GridSpacing", 28.35},
        {"Current Layer", -1},
    };
    const char *script = R"(
import plistlib, sys, json
a = plistlib.loads(sys.stdin.buffer.read())
objs = a['$objects']
def get(uid): return objs[uid.data]
def value(uid):
    o = get(uid)
    if isinstance(o, dict):
        cls = get(o['$class'])
        name = cls['$classname']
        if name == 'NSDictionary':
            return {value(k): value(v) for k, v in zip(o['NS.keys'], o['NS.objects'])}
        if name == 'NSArray':
            return [value(v) for v in o['NS.objects']]
        return {'class': name, 'classes': cls['$classes'], 'keys': sorted(k for k in o if k != '$class'),
                'unkeyed': value(o['$0'])}
    return o
names = [o['$classname'] for o in objs if isinstance(o, dict) and '$classname' in o]
print(json.dumps({'archiver': a['$archiver'], 'version': a['$version'], 'null': objs[0],
                  'root': value(a['$top']['root']), 'classes': sorted(names)}))
)";
    int exitCode = 0;
    const auto output = runPython(QString::fromUtf8(script), archive(root), &exitCode);
    if (!output)
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(exitCode, 0) << output->toStdString();
    const QJsonObject found = QJsonDocument::fromJson(*output).object();
    EXPECT_EQ(found["archiver"].toString(), "NSKeyedArchiver");
    EXPECT_EQ(found["version"].toInt(), 100000);
    EXPECT_EQ(found["null"].toString(), "$null");
    // Each class is described once.
    EXPECT_EQ(found["classes"].toVariant().toStringList(),
              QStringList({"NSArray", "NSDictionary", "TestGraphic"}));
    const QJsonObject rootObject = found["root"].toObject();
    EXPECT_DOUBLE_EQ(rootObject["GridSpacing"].toDouble(), 28.35);
    EXPECT_EQ(rootObject["Current Layer"].toInt(), -1);
    const QJsonObject layer = rootObject["Layers"].toArray().at(0).toObject();
    EXPECT_EQ(layer["class"].toString(), "TestGraphic");
    EXPECT_EQ(layer["classes"].toVariant().toStringList(), QStringList({"TestGraphic", "TestBase"}));
    EXPECT_EQ(layer["keys"].toVariant().toStringList(), QStringList({"$0"}));
    EXPECT_EQ(layer["unkeyed"].toObject()["Name"].toString(), "Rect 1");
    EXPECT_FALSE(layer["unkeyed"].toObject()["Locked"].toBool(true));
}

// The other direction: an archive written by python's own binary writer
// (other reference sizes, shared strings) decodes.
TEST_F(KeyedArchive, ReadsAnArchiveWrittenByPython)
{
    const char *script = R"(
import plistlib, sys
U = plistlib.UID
objs = ['$null',
        {'NS.keys': [U(2), U(3)], 'NS.objects': [U(4), U(5)], '$class': U(6)},
        'Name', 'Layers', 'Drawing', {'NS.objects': [U(7), U(0)], '$class': U(8)},
        {'$classname': 'NSMutableDictionary', '$classes': ['NSMutableDictionary', 'NSDictionary', 'NSObject']},
        {'$0': U(9), '$class': U(10)},
        {'$classname': 'NSMutableArray', '$classes': ['NSMutableArray', 'NSArray', 'NSObject']},
        {'NS.keys': [U(2)], 'NS.objects': [U(11)], '$class': U(6)},
        {'$classname': 'TestGraphic', '$classes': ['TestGraphic', 'NSObject']},
        'Rect 1']
sys.stdout.buffer.write(plistlib.dumps({'$archiver': 'NSKeyedArchiver', '$version': 100000,
    '$top': {'root': U(1)}, '$objects': objs}, fmt=plistlib.FMT_BINARY))
)";
    int exitCode = 0;
    const auto output = runPython(QString::fromUtf8(script), {}, &exitCode);
    if (!output)
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(exitCode, 0);
    const auto decoded = KeyedUnarchiver::unarchive(*output);
    ASSERT_TRUE(decoded) << decoded.message().toStdString();
    EXPECT_EQ(decoded->value("Name").toString(), "Drawing");
    const auto graphic = decoded->value("Layers").at(0).objectAs<StoredGraphic>();
    ASSERT_TRUE(graphic);
    EXPECT_EQ(graphic->dictionary.value("Name").toString(), "Rect 1");
    EXPECT_TRUE(decoded->value("Layers").at(1).isNull());
}

// The reader keeps a decoded object only when more than one place refers
// to it; each way of referring twice must still give one object.  The root
// is a list of two lists; the object of the first list is compared with
// that of the second.
TEST_F(KeyedArchive, AnObjectReferredToTwiceInAnyLayoutIsOneObject)
{
    struct Layout {
        const char *name;
        const char *objects; // python: `objs`, with U = UID, A = the array class
    };
    const Layout layouts[] = {
        {"one reference in two lists",
         "objs = ['$null', {'NS.objects': [U(2), U(3)], '$class': A}, {'NS.objects': [U(4)], '$class': A},"
         " {'NS.objects': [U(4)], '$class': A}, G]"},
        {"one list stored once for two arrays",
         "inner = [U(4)]\n"
         "objs = ['$null', {'NS.objects': [U(2), U(3)], '$class': A}, {'NS.objects': inner, '$class': A},"
         " {'NS.objects': inner, '$class': A}, G]"},
        {"one array stored at two places",
         "inner = {'NS.objects': [U(4)], '$class': A}\n"
         "objs = ['$null', {'NS.objects': [U(2), U(3)], '$class': A}, inner, inner, G]"},
        {"references in the dictionary form",
         "objs = ['$null', {'NS.objects': [U(2), U(3)], '$class': A},"
         " {'NS.objects': [{'CF$UID': 4}], '$class': A}, {'NS.objects': [{'CF$UID': 4}], '$class': A}, G]"},
    };
    const QString prologue = QStringLiteral(
        "import plistlib, sys\n"
        "U = plistlib.UID\n"
        "A = U(5)\n"
        "G = {'$0': U(6), '$class': U(7)}\n");
    const QString epilogue = QStringLiteral(
        "\nobjs += [{'$classname': 'NSArray', '$classes': ['NSArray', 'NSObject']}, 'Shared',"
        " {'$classname': 'TestGraphic', '$classes': ['TestGraphic', 'NSObject']}]\n"
        "sys.stdout.buffer.write(plistlib.dumps({'$archiver': 'NSKeyedArchiver', '$version': 100000,"
        " '$top': {'root': U(1)}, '$objects': objs}, fmt=plistlib.FMT_BINARY))\n");
    for (const Layout &layout : layouts) {
        SCOPED_TRACE(layout.name);
        int exitCode = 0;
        const auto output =
            runPython(prologue + QString::fromUtf8(layout.objects) + epilogue, {}, &exitCode);
        if (!output)
            GTEST_SKIP() << "python3 is not installed";
        ASSERT_EQ(exitCode, 0) << output->toStdString();
        const auto decoded = KeyedUnarchiver::unarchive(*output);
        ASSERT_TRUE(decoded) << decoded.message().toStdString();
        const auto first = decoded->at(0).at(0).objectAs<StoredGraphic>();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->dictionary.toString(), "Shared");
        EXPECT_EQ(first, decoded->at(1).at(0).objectAs<StoredGraphic>());
    }
}

TEST_F(KeyedArchive, AnUnknownClassBecomesAPlaceholderThatIsWrittenBackUnchanged)
{
    const PropertyList root =
        PropertyList::Array{std::make_shared<UnknownThing>(), std::make_shared<UnknownThing>()};
    const auto decoded = KeyedUnarchiver::unarchive(archive(root));
    ASSERT_TRUE(decoded);
    const auto placeholder = decoded->at(0).objectAs<EncodedDictionary>();
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->objectForKey("Name").toString(), "Star 1");
    EXPECT_TRUE(placeholder->objectForKey("Missing").isNull());
    EXPECT_TRUE(EncodedDictionary::filtersLost());

    // Written back and read again: same class, same hierarchy, same values
    // in the same forms.
    const auto again = KeyedUnarchiver::unarchive(archive(*decoded));
    ASSERT_TRUE(again);
    const auto copy = again->at(1).objectAs<EncodedDictionary>();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->archiveClassName(), "TDFutureGraphic");
    EXPECT_EQ(copy->archiveClassHierarchy(), QStringList({"TDFutureGraphic", "TDGraphic", "NSObject"}));
    auto sorted = [](std::vector<ArchivedEntry> entries) {
        std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.key < b.key; });
        return entries;
    };
    EXPECT_EQ(sorted(copy->entries()), sorted(placeholder->entries()));
    EXPECT_EQ(copy->entries().size(), 7u);
    EXPECT_EQ(copy->description(), "{Name = \"Star 1\"; Points = 5;}");
}

// Keys made while encoding, one of them changed in place once written:
// a key must never be known again by where its characters lie alone.
class KeysMadeOnTheFly : public Archivable {
public:
    explicit KeysMadeOnTheFly(int n) : n(n) {}
    static QString key(int n) { return QStringLiteral("key %1").arg(n % 7); }
    static QString other(int n) { return QStringLiteral("kex %1").arg(n % 7); }
    QString archiveClassName() const override { return QStringLiteral("TestKeysMadeOnTheFly"); }
    void encode(KeyedArchiver &archiver) const override
    {
        QString text = key(n);
        archiver.encodeInteger(n, text);
        text[2] = QLatin1Char('x'); // where it lies, unless the archiver shares it
        archiver.encodeInteger(-n, text);
    }
    const int n;
};

TEST_F(KeyedArchive, KeysMadeWhileEncodingKeepTheirOwnCharacters)
{
    PropertyList::Array objects;
    for (int n = 0; n < 40; ++n)
        objects.emplace_back(std::make_shared<KeysMadeOnTheFly>(n));
    const auto decoded = KeyedUnarchiver::unarchive(archive(PropertyList(objects)));
    ASSERT_TRUE(decoded);
    for (int n = 0; n < 40; ++n) {
        const auto placeholder = decoded->at(n).objectAs<EncodedDictionary>();
        ASSERT_TRUE(placeholder) << n;
        std::map<QString, qint64> read;
        for (const ArchivedEntry &entry : placeholder->entries())
            if (!entry.key.startsWith(QLatin1Char('$')))
                read[entry.key] = entry.value.toInteger();
        EXPECT_EQ(read, (std::map<QString, qint64>{{KeysMadeOnTheFly::key(n), n},
                                                   {KeysMadeOnTheFly::other(n), -n}}))
            << n;
    }
}

TEST_F(KeyedArchive, ClassesCanBeSubstitutedPerUnarchiverOrForTheProcess)
{
    const QByteArray data =
        archive(PropertyList(std::make_shared<StoredGraphic>(PropertyList::Dictionary{{"Name", "x"}})));
    {
        KeyedUnarchiver unarchiver(data);
        unarchiver.setClass(&EncodedDictionary::decode, StoredGraphic::name());
        const auto root = unarchiver.decodeRoot();
        ASSERT_TRUE(root);
        EXPECT_TRUE(root->objectAs<EncodedDictionary>());
    }
    EXPECT_TRUE(KeyedUnarchiver::unarchive(data)->objectAs<StoredGraphic>());
    KeyedUnarchiver::setGlobalClass(&EncodedDictionary::decode, StoredGraphic::name());
    const auto placeholder = KeyedUnarchiver::unarchive(data)->objectAs<EncodedDictionary>();
    KeyedUnarchiver::setGlobalClass({}, StoredGraphic::name());
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->objectForKey("Name").toString(), "x");
    EXPECT_TRUE(KeyedUnarchiver::unarchive(data)->objectAs<StoredGraphic>());
}

TEST_F(KeyedArchive, ColoursKeepTheirSpaceAndTransformsTheirCoefficients)
{
    const Color colours[] = {Color::calibratedWhite(0.3f, 0.33f), Color::calibratedRGB(0.1f, 0.2f, 0.3f),
                             Color::deviceWhite(1), Color::deviceRGB(1, 0.5f, 0, 0.25f),
                             Color::deviceCMYK(0.9f, 0.1f, 0.0f, 1.0f, 0.7f)};
    PropertyList::Array values;
    for (const Color &colour : colours)
        values.push_back(ArchivedColor::value(colour));
    const AffineTransform transforms[] = {AffineTransform(),
                                          AffineTransform(0.1f, 0.2f, 0.3f, 0.4f, 1e6f, -1e-6f)};
    for (const AffineTransform &transform : transforms)
        values.push_back(ArchivedTransform::value(transform));
    const auto decoded = KeyedUnarchiver::unarchive(archive(values));
    ASSERT_TRUE(decoded);
    for (size_t i = 0; i < std::size(colours); ++i)
        EXPECT_EQ(ArchivedColor::fromValue(decoded->at(i)), colours[i]) << i;
    for (size_t i = 0; i < std::size(transforms); ++i)
        EXPECT_EQ(ArchivedTransform::fromValue(decoded->at(std::size(colours) + i)), transforms[i]) << i;
    EXPECT_FALSE(ArchivedColor::fromValue(decoded->at(std::size(colours))));
}

TEST_F(KeyedArchive, PointsAreStoredAsBraceText)
{
    EXPECT_EQ(KeyedArchiver::stringFromPoint(Point(1.5f, -2)), "{1.5, -2}");
    EXPECT_EQ(KeyedArchiver::stringFromPoint(Point(0.1f, 3e7f)), "{0.1, 3e+07}");
    EXPECT_EQ(KeyedUnarchiver::pointFromString(" {0.1 ,3e+07} ").value(), Point(0.1f, 3e7f));
    for (const char *bad : {"", "{1}", "{1, 2", "1, 2}", "{a, b}", "{1, 2} x"})
        EXPECT_FALSE(KeyedUnarchiver::pointFromString(bad)) << bad;
}

TEST_F(KeyedArchive, EveryTruncationIsAnErrorAndNoByteFlipCrashes)
{
    const QByteArray data = archive(everyKind());
    for (qsizetype length = 0; length < data.size(); ++length) {
        const auto unarchived = KeyedUnarchiver::unarchive(data.left(length));
        EXPECT_FALSE(unarchived) << length;
        EXPECT_FALSE(unarchived.message().isEmpty()) << length;
    }
    for (qsizetype i = 0; i < data.size(); ++i) {
        for (const char flip : {char(0x01), char(0x80), char(0xff)}) {
            QByteArray corrupt = data;
            corrupt[i] = char(corrupt[i] ^ flip);
            const auto result = KeyedUnarchiver::unarchive(corrupt);
            EXPECT_TRUE(result || !result.message().isEmpty());
        }
    }
}

namespace {

// Hand-built archives, for structures no writer of ours produces.
using namespace scrivane::handbuilt;

QByteArray rawArchive(std::vector<plist_t> objects, plist_t rootEntry,
                      plist_t version = plist_new_uint(100000))
{
    plist_t all = plist_new_array();
    plist_array_append_item(all, str("$null"));
    for (plist_t object : objects)
        plist_array_append_item(all, object);
    plist_t top = dict({{"$archiver", str("NSKeyedArchiver")},
                        {"$version", version},
                        {"$objects", all},
                        {"$top", rootEntry ? dict({{"root", rootEntry}}) : plist_new_dict()}});
    return binaryList(top);
}

struct HostileCase {
    const char *name;
    QByteArray data;
    const char *message;
};

} // namespace

// A class is found again in one look for the first few classes met, and
// by its description's place for the others: an archive of more classes,
// met in turn and named in either form of reference, reads every object as
// its own class.
TEST_F(KeyedArchive, EveryObjectReadsAsItsOwnClassWhateverTheNumberOfClasses)
{
    struct Row {
        const char *name;
        int classes;
        bool dictionaryForm; // the class named as {"CF$UID": n}
    };
    const Row rows[] = {
        {"a few classes", 3, false},
        {"more classes than are numbered", 40, false},
        {"classes named in the dictionary form", 40, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Object 1 is the root list, objects from 2 the things, one of
        // each class in turn three times over, then their classes.
        const int things = 3 * row.classes;
        const uint64_t firstClass = 2 + uint64_t(things);
        plist_t elements = plist_new_array();
        for (int i = 0; i < things; ++i)
            plist_array_append_item(elements, uid(2 + uint64_t(i)));
        std::vector<plist_t> objects = {
            dict({{"NS.objects", elements}, {"$class", uid(firstClass + uint64_t(row.classes))}})};
        for (int i = 0; i < things; ++i) {
            const uint64_t described = firstClass + uint64_t(i % row.classes);
            objects.push_back(
                dict({{"n", plist_new_uint(uint64_t(i))},
                      {"$class", row.dictionaryForm ? dict({{"CF$UID", plist_new_uint(described)}})
                                                    : uid(described)}}));
        }
        for (int c = 0; c < row.classes; ++c)
            objects.push_back(description(("TestThing" + std::to_string(c)).c_str()));
        objects.push_back(description("NSArray"));

        const auto decoded = KeyedUnarchiver::unarchive(rawArchive(objects, uid(1)));
        ASSERT_TRUE(decoded) << decoded.message().toStdString();
        ASSERT_EQ(decoded->size(), size_t(things));
        for (int i = 0; i < things; ++i) {
            const auto thing = decoded->at(size_t(i)).objectAs<EncodedDictionary>();
            ASSERT_TRUE(thing) << i;
            EXPECT_EQ(thing->archiveClassName(), QStringLiteral("TestThing%1").arg(i % row.classes)) << i;
            const std::vector<ArchivedEntry> entries = thing->entries();
            ASSERT_EQ(entries.size(), 1u) << i;
            EXPECT_EQ(entries[0].key, QStringLiteral("n"));
            EXPECT_EQ(entries[0].value.toInteger(), i);
        }
    }
}

// A number read in one look-up answers as the look-up and the read it
// replaces: absent leaves the value as it was, any stored number converts
// as decodeFloat converts it, and a value of another kind ends the reading.
TEST_F(KeyedArchive, AFloatReadIfPresentReadsAsDecodeFloat)
{
    const struct {
        const char *name;
        plist_t stored; // nullptr: nothing stored under the key
        bool present;
        float value;
        bool fails;
    } cases[] = {
        {"missing", nullptr, false, 7.0f, false},
        {"real", plist_new_real(2.5), true, 2.5f, false},
        {"integer", plist_new_uint(3), true, 3.0f, false},
        {"boolean", plist_new_bool(1), true, 1.0f, false},
        {"text", str("2"), true, 0.0f, true},
        {"reference", uid(0), true, 0.0f, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        plist_t object = c.stored ? dict({{"v", c.stored}, {"$class", uid(2)}}) : dict({{"$class", uid(2)}});
        KeyedUnarchiver unarchiver(rawArchive({object, description("FloatProbe")}, uid(1)));
        bool present = false;
        float value = 7.0f;
        float decoded = 7.0f;
        unarchiver.setClass(
            [&](KeyedUnarchiver &u) -> std::shared_ptr<Archivable> {
                present = u.decodeFloatIfPresent(QLatin1StringView("v"), value);
                decoded = u.decodeFloat(QStringLiteral("v"));
                return std::make_shared<StoredGraphic>();
            },
            QStringLiteral("FloatProbe"));
        const auto root = unarchiver.decodeRoot();
        EXPECT_EQ(present, c.present);
        EXPECT_EQ(value, c.value);
        if (c.present && !c.fails) {
            EXPECT_EQ(value, decoded);
        }
        EXPECT_EQ(unarchiver.failed(), c.fails);
        EXPECT_EQ(root.ok(), !c.fails);
    }
}

// Colours and transformations read all their numbers in one pass over the
// stored values, as reading them one by one would: missing components are
// 0, a missing alpha is opaque, the first fault is the one reported.
TEST_F(KeyedArchive, ColoursAndTransformsReadTheirNumbersAsOneByOne)
{
    const auto colour = [](std::initializer_list<std::pair<const char *, plist_t>> values) {
        std::vector<std::pair<const char *, plist_t>> entries(values);
        entries.emplace_back("$class", uid(2));
        plist_t object = plist_new_dict();
        for (const auto &[key, value] : entries)
            plist_dict_set_item(object, key, value);
        return object;
    };
    const struct {
        const char *name;
        const char *className;
        plist_t object;
        std::optional<Color> colour;
        std::optional<AffineTransform> transform;
        const char *message; // the fault reported, if any
    } cases[] = {
        {"a missing component is 0 and no alpha opaque", "TDColor",
         colour({{"space", plist_new_uint(1)}, {"red", plist_new_real(0.5)}, {"blue", plist_new_uint(1)}}),
         Color::calibratedRGB(0.5f, 0, 1, 1), std::nullopt, nullptr},
        {"alpha stored first", "TDColor",
         colour({{"alpha", plist_new_real(0.25)}, {"white", plist_new_real(0.75)}, {"space", plist_new_uint(0)}}),
         Color::calibratedWhite(0.75f, 0.25f), std::nullopt, nullptr},
        {"the first of two faulty components", "TDColor",
         colour({{"space", plist_new_uint(4)}, {"yellow", str("y")}, {"magenta", str("m")}}), std::nullopt,
         std::nullopt, "\"magenta\""},
        {"unknown keys around the coefficients", "TDAffineTransform",
         colour({{"x", plist_new_real(9)}, {"tY", plist_new_real(-2)}, {"m12", plist_new_real(0.5)}}),
         std::nullopt, AffineTransform(1, 0.5f, 0, 1, 0, -2), nullptr},
        {"a coefficient that is not finite before one that is no number", "TDAffineTransform",
         colour({{"tY", str("t")}, {"m11", plist_new_real(std::numeric_limits<double>::infinity())}}),
         std::nullopt, std::nullopt, "coefficient (m11)"},
        {"a coefficient that is no number before one that is not finite", "TDAffineTransform",
         colour({{"m21", plist_new_real(std::numeric_limits<double>::quiet_NaN())}, {"m12", str("t")}}),
         std::nullopt, std::nullopt, "\"m12\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        KeyedUnarchiver unarchiver(rawArchive({c.object, description(c.className)}, uid(1)));
        const auto root = unarchiver.decodeRoot();
        if (c.message) {
            EXPECT_FALSE(root);
            EXPECT_TRUE(root.message().contains(QLatin1String(c.message))) << root.message().toStdString();
            continue;
        }
        ASSERT_TRUE(root) << root.message().toStdString();
        if (c.colour) {
            EXPECT_EQ(ArchivedColor::fromValue(*root), c.colour);
        }
        if (c.transform) {
            EXPECT_EQ(ArchivedTransform::fromValue(*root), c.transform);
        }
    }
}

// The keys every object is read by ("$class", "$0", "NS.keys",
// "NS.objects") and a colour's or a transformation's keys are found in one
// pass over the entries; they must be found as a look-up by key finds
// them: of a key stored twice the first, text stored as UTF-16 as text of
// one byte a character.  libplist writes neither, so the archives are
// written with stand-in keys whose text is changed in the bytes after.
TEST_F(KeyedArchive, KeysFoundInOnePassAreFoundAsByLookUp)
{
    // `data` with the one place that holds `from` changed to `to`.
    const auto patched = [](QByteArray data, const QByteArray &from, const QByteArray &to) {
        const qsizetype at = data.indexOf(from);
        EXPECT_GE(at, 0);
        EXPECT_EQ(data.indexOf(from, at + 1), -1);
        return data.replace(at, from.size(), to);
    };
    // The UTF-16 form of an ASCII character, the stand-in being a
    // character beyond Latin-1's ASCII half (which libplist writes as
    // UTF-16) in its place.
    const auto utf16 = [](char16_t unit) {
        QByteArray bytes(2, '\0');
        bytes[0] = char(unit >> 8);
        bytes[1] = char(unit & 0xFF);
        return bytes;
    };
    const auto object = [](std::initializer_list<std::pair<const char *, plist_t>> entries) {
        plist_t dictionary = plist_new_dict();
        for (const auto &[key, value] : entries)
            plist_dict_set_item(dictionary, key, value);
        return dictionary;
    };
    const struct {
        const char *name;
        QByteArray data;
        PropertyList expected;
    } cases[] = {
        {"a component stored twice",
         patched(rawArchive({object({{"space", plist_new_uint(1)},
                                     {"red", plist_new_real(0.25)},
                                     {"rex", plist_new_real(0.75)},
                                     {"$class", uid(2)}}),
                             description("TDColor")},
                            uid(1)),
                 "rex", "red"),
         ArchivedColor::value(Color::calibratedRGB(0.25f, 0, 0, 1))},
        {"a component and the space as UTF-16 text",
         patched(patched(rawArchive({object({{"sp\u00e1ce", plist_new_uint(3)},
                                             {"gr\u00e9en", plist_new_real(0.5)},
                                             {"$class", uid(2)}}),
                                     description("TDColor")},
                                    uid(1)),
                         utf16(u'\u00e1'), utf16(u'a')),
                 utf16(u'\u00e9'), utf16(u'e')),
         ArchivedColor::value(Color::deviceRGB(0, 0.5f, 0, 1))},
        {"a coefficient stored twice",
         patched(
             rawArchive({object({{"tX", plist_new_real(4)}, {"tZ", plist_new_real(8)}, {"$class", uid(2)}}),
                         description("TDAffineTransform")},
                        uid(1)),
             "tZ", "tX"),
         ArchivedTransform::value(AffineTransform(1, 0, 0, 1, 4, 0))},
        {"the unkeyed value stored twice",
         patched(rawArchive({object({{"$0", uid(3)}, {"$9", uid(4)}, {"$class", uid(2)}}),
                             description("TestGraphic"), str("first"), str("second")},
                            uid(1)),
                 "$9", "$0"),
         PropertyList(std::make_shared<StoredGraphic>(PropertyList(QStringLiteral("first"))))},
        {"the class as UTF-16 text",
         patched(rawArchive({object({{"$0", uid(3)}, {"$cl\u00e1ss", uid(2)}}), description("TestGraphic"),
                             str("text")},
                            uid(1)),
                 utf16(u'\u00e1'), utf16(u'a')),
         PropertyList(std::make_shared<StoredGraphic>(PropertyList(QStringLiteral("text"))))},
        {"a dictionary's keys as UTF-16 text",
         patched(rawArchive({object({{"NS.k\u00e9ys", array({uid(3)})},
                                     {"NS.objects", array({uid(4)})},
                                     {"$class", uid(2)}}),
                             description("NSDictionary"), str("key"), plist_new_uint(5)},
                            uid(1)),
                 utf16(u'\u00e9'), utf16(u'e')),
         PropertyList(PropertyList::Dictionary{{"key", 5}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto root = KeyedUnarchiver::unarchive(c.data);
        ASSERT_TRUE(root) << root.message().toStdString();
        EXPECT_EQ(*root, c.expected);
    }
}

TEST_F(KeyedArchive, HostileStructuresGiveClearErrors)
{
    std::vector<HostileCase> cases;
    cases.push_back({"root out of range", rawArchive({str("x")}, uid(9)), "does not exist"});
    cases.push_back({"no root", rawArchive({str("x")}, nullptr), "no root object"});
    cases.push_back({"root not a reference", rawArchive({str("x")}, str("1")), "no root object"});
    cases.push_back({"wrong version", rawArchive({str("x")}, uid(1), plist_new_uint(7)), "unknown version"});
    cases.push_back(
        {"array contains itself",
         rawArchive({dict({{"NS.objects", array({uid(1)})}, {"$class", uid(2)}}), description("NSArray")},
                    uid(1)),
         "contains itself"});
    cases.push_back(
        {"element out of range",
         rawArchive({dict({{"NS.objects", array({uid(77)})}, {"$class", uid(2)}}), description("NSArray")},
                    uid(1)),
         "does not exist"});
    cases.push_back({"object without class", rawArchive({dict({{"$0", uid(0)}})}, uid(1)), "names no class"});
    cases.push_back(
        {"class name not text",
         rawArchive({dict({{"$class", uid(2)}}), dict({{"$classname", plist_new_uint(3)}})}, uid(1)),
         "malformed class description"});
    cases.push_back({"class reference out of range", rawArchive({dict({{"$class", uid(40)}})}, uid(1)),
                     "missing class description"});
    cases.push_back(
        {"key not text",
         rawArchive(
             {dict({{"NS.keys", array({uid(3)})}, {"NS.objects", array({uid(3)})}, {"$class", uid(2)}}),
              description("NSDictionary"), plist_new_uint(5)},
             uid(1)),
         "key that is not text"});
    cases.push_back(
        {"keys and values differ in number",
         rawArchive({dict({{"NS.keys", array({uid(3)})}, {"NS.objects", array({})}, {"$class", uid(2)}}),
                     description("NSDictionary"), str("k")},
                    uid(1)),
         "1 keys but 0 values"});
    cases.push_back({"elements not references",
                     rawArchive({dict({{"NS.objects", array({str("inline")})}, {"$class", uid(2)}}),
                                 description("NSArray")},
                                uid(1)),
                     "not a list of references"});
    cases.push_back({"a list where a value belongs", rawArchive({array({uid(0)})}, uid(1)), "cannot hold"});
    cases.push_back(
        {"keyed flag is text",
         rawArchive({dict({{"flag", str("YES")}, {"$class", uid(2)}}), description("TestKeyedFlag")}, uid(1)),
         "\"flag\" of archived TestKeyedFlag is not a number"});
    cases.push_back(
        {"unkeyed value not a reference",
         rawArchive({dict({{"$0", str("inline")}, {"$class", uid(2)}}), description("TestGraphic")}, uid(1)),
         "\"$0\" of archived TestGraphic is not a reference"});
    cases.push_back(
        {"date without time",
         rawArchive({dict({{"NS.time", str("now")}, {"$class", uid(2)}}), description("NSDate")}, uid(1)),
         "holds no time"});
    cases.push_back(
        {"unknown colour space",
         rawArchive({dict({{"space", plist_new_uint(9)}, {"$class", uid(2)}}), description("TDColor")},
                    uid(1)),
         "unknown colour space 9"});
    cases.push_back({"transform with NaN",
                     rawArchive({dict({{"m11", plist_new_real(std::nan(""))}, {"$class", uid(2)}}),
                                 description("TDAffineTransform")},
                                uid(1)),
                     "(m11) that is not a finite number"});
    cases.push_back({"not an archive", QByteArray("<plist><dict/></plist>"), "not a keyed archive"});
    cases.push_back({"junk", QByteArray("\x01\x02junk"), "not a valid property list"});
    cases.push_back({"empty", QByteArray(), "empty"});

    // Deep nesting of objects: each array holds the next.
    {
        std::vector<plist_t> chain{description("NSArray")};
        const int depth = 3000;
        for (int i = 0; i < depth; ++i)
            chain.push_back(
                dict({{"NS.objects", array({uid(i + 3 < depth + 2 ? i + 3 : 0)})}, {"$class", uid(1)}}));
        cases.push_back({"deep nesting", rawArchive(chain, uid(2)), "nests deeper than"});
    }
    // Sharing that unfolds into 2^60 values: each array holds the previous
    // one twice.
    {
        std::vector<plist_t> levels{description("NSArray"),
                                    dict({{"NS.objects", array({})}, {"$class", uid(1)}})};
        for (int i = 0; i < 60; ++i)
            levels.push_back(dict({{"NS.objects", array({uid(i + 2), uid(i + 2)})}, {"$class", uid(1)}}));
        cases.push_back({"exponential sharing", rawArchive(levels, uid(61)), "unfolds into more than"});
    }

    for (const HostileCase &c : cases) {
        const auto unarchived = KeyedUnarchiver::unarchive(c.data);
        EXPECT_FALSE(unarchived) << c.name;
        EXPECT_TRUE(unarchived.message().contains(QString::fromUtf8(c.message)))
            << c.name << ": " << unarchived.message().toStdString();
    }
}

namespace {
// A dictionary whose array at each level holds the array of the level
// below twice, `levels` deep: small as shared storage, 2^levels values
// once unfolded.
PropertyList doublingArrays(int levels)
{
    PropertyList level{PropertyList::Array{PropertyList(QStringLiteral("leaf"))}};
    for (int i = 0; i < levels; ++i)
        level = PropertyList(PropertyList::Array{level, level});
    return PropertyList(PropertyList::Dictionary{{"Shared", level}});
}
} // namespace

TEST_F(KeyedArchive, SharedArraysAreWrittenOnceAndReadBackShared)
{
    const PropertyList tree = doublingArrays(22);
    QString error;
    const auto data = KeyedArchiver::archivedData(tree, PropertyList::Format::Binary, &error);
    ASSERT_TRUE(data) << error.toStdString();
    // Unfolded, the archive would hold four million arrays.
    EXPECT_LT(data->size(), 4096);
    const auto within = KeyedUnarchiver::checkLimits(*data, PropertyListLimits());
    ASSERT_TRUE(within) << within.message().toStdString();
    const auto read = KeyedUnarchiver::unarchive(*data);
    ASSERT_TRUE(read) << read.message().toStdString();
    PropertyList deepest = read->value("Shared");
    for (int i = 0; i < 22; ++i) {
        ASSERT_EQ(deepest.size(), 2u) << i;
        EXPECT_NE(deepest.at(0).sharedContainer(), nullptr);
        deepest = deepest.at(1);
    }
    EXPECT_EQ(deepest, PropertyList(PropertyList::Array{PropertyList(QStringLiteral("leaf"))}));
    // Written again, it stays as small.
    const auto again = KeyedArchiver::archivedData(*read);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), data->size());
}

namespace {
// A dictionary of `count` texts and as many numbers, each its own value.
PropertyList numberedTree(int count)
{
    PropertyList::Array values;
    for (int i = 0; i < count; ++i) {
        values.push_back(PropertyList(QStringLiteral("text %1").arg(i)));
        values.push_back(PropertyList(i + 0.25));
    }
    return PropertyList(PropertyList::Dictionary{{"Values", PropertyList(values)}});
}
} // namespace

// An archiver may be told ahead how much its archive will hold; the guess
// sizes its tables only, right or wrong.  The large tree takes more than
// 65,536 objects (references and offsets of three bytes).
TEST_F(KeyedArchive, RoomAskedForAheadNeverChangesTheBytes)
{
    for (const int count : {3, 40000}) {
        const PropertyList root = numberedTree(count);
        KeyedArchiver plain;
        const auto expected = plain.archive(root);
        ASSERT_TRUE(expected) << count;
        const KeyedArchiver::Sizes exact = plain.sizes();
        KeyedArchiver::Sizes huge = exact;
        for (size_t *n : {&huge.list.objects, &huge.list.texts, &huge.list.reals, &huge.list.containers,
                          &huge.list.uids, &huge.objects, &huge.strings, &huge.archived})
            *n = 4 * *n + 1000;
        KeyedArchiver::Sizes tiny;
        tiny.list.objects = tiny.list.texts = tiny.objects = 1;
        for (const auto &[name, sizes] : {std::pair{"exact", exact}, std::pair{"too large", huge},
                                          std::pair{"too small", tiny}}) {
            KeyedArchiver told;
            told.reserve(sizes);
            const auto data = told.archive(root);
            ASSERT_TRUE(data) << count << " " << name;
            EXPECT_EQ(*data, *expected) << count << " " << name;
        }
        const auto read = KeyedUnarchiver::unarchive(*expected);
        ASSERT_TRUE(read) << read.message().toStdString();
        EXPECT_EQ(*read, root) << count;
    }
}

// An archive handed over while it is written, laid out for the sizes of an
// earlier archive of a like tree (as a document saves over its last save),
// is the archive finish() writes, each byte handed over once.
TEST_F(KeyedArchive, AnArchiveHandedOverWhileItIsWrittenIsTheArchiveWrittenWhole)
{
    const PropertyList root = numberedTree(40000);
    KeyedArchiver plain;
    const auto expected = plain.archive(root);
    ASSERT_TRUE(expected);
    KeyedArchiver earlier;
    ASSERT_TRUE(earlier.archive(numberedTree(36000)));
    for (const auto &[name, sizes] :
         {std::pair{"the same tree", plain.sizes()}, std::pair{"a smaller tree", earlier.sizes()}}) {
        SCOPED_TRACE(name);
        test::Recorded recorded;
        KeyedArchiver streamed;
        streamed.reserve(sizes);
        ASSERT_TRUE(streamed.startStreaming(recorded.sink()));
        ASSERT_TRUE(streamed.prepare(root));
        ASSERT_EQ(streamed.finishStreaming(), KeyedArchiver::Streamed::Whole);
        recorded.expectPartOf(*expected, true);
    }
}

TEST_F(KeyedArchive, TheLimitCheckRefusesWhatTheReaderRefuses)
{
    struct Case {
        const char *name;
        QByteArray data;
        PropertyListLimits limits;
        const char *message; // empty: both accept
    };
    const QByteArray doubling = KeyedArchiver::archivedData(doublingArrays(12)).value_or(QByteArray());
    PropertyListLimits few;
    few.maxNodes = 8000; // the archive unfolds into 2^13 arrays and more
    PropertyListLimits shallow;
    shallow.maxDepth = 10;
    std::vector<plist_t> cycle{dict({{"NS.objects", array({uid(1)})}, {"$class", uid(2)}}), description("NSArray")};
    const Case cases[] = {
        {"within every limit", doubling, PropertyListLimits(), ""},
        {"too many values", doubling, few, "unfolds into more than 8000"},
        {"too deep", doubling, shallow, "nests deeper than 10"},
        {"contains itself", rawArchive(cycle, uid(1)), PropertyListLimits(), "contains itself"},
        {"not an archive", QByteArray("\x01\x02junk"), PropertyListLimits(), "not a valid property list"},
    };
    for (const Case &c : cases) {
        const Outcome<void> checked = KeyedUnarchiver::checkLimits(c.data, c.limits);
        KeyedUnarchiver unarchiver(c.data, c.limits);
        const Outcome<PropertyList> read = unarchiver.decodeRoot();
        EXPECT_EQ(checked.ok(), read.ok())
            << c.name << ": " << checked.message().toStdString() << " / " << read.message().toStdString();
        EXPECT_EQ(checked.ok(), *c.message == 0) << c.name;
        EXPECT_TRUE(checked.message().contains(QString::fromUtf8(c.message)))
            << c.name << ": " << checked.message().toStdString();
    }
}

namespace {
// Writes entries back as a placeholder would, including one stored in
// place that a reader takes for a reference ({"CF$UID": n}).
class InlineEntries : public Archivable {
public:
    QString archiveClassName() const override { return QStringLiteral("TestInlineEntries"); }
    void encode(KeyedArchiver &archiver) const override
    {
        archiver.encodeEntry(ArchivedEntry{QStringLiteral("ref"),
                                           PropertyList::Dictionary{{"CF$UID", 0}}, ArchivedEntry::Form::Inline});
        archiver.encodeEntry(ArchivedEntry{QStringLiteral("refs"), PropertyList::Array{"a", "b"},
                                           ArchivedEntry::Form::ReferenceArray});
    }
};

PropertyList nestedDictionaries(int depth)
{
    PropertyList level = PropertyList::Dictionary{{"leaf", 1}};
    for (int i = 0; i < depth; ++i)
        level = PropertyList::Dictionary{{"down", level}, {"side", i}};
    return level;
}

// An array that holds an object whose dictionary holds the array itself
// (its storage shared): written, it refers back to itself.
PropertyList arrayWithinItself()
{
    auto holder = std::make_shared<StoredGraphic>();
    PropertyList array = PropertyList::Array{PropertyList(holder)};
    holder->dictionary = PropertyList::Dictionary{{"Again", array}};
    return array;
}
// Objects of one class that hand their values over, some holding another
// (below).
PropertyList storedObjectsOfOneShape();
PropertyList objectsOncePerValueOfOneShape();
} // namespace

// The archiver judges the archive it wrote from what it counted while
// writing; its verdict must be the reader's for every limit, right at the
// edges too, and its refusals must say what the reader says.
TEST_F(KeyedArchive, TheArchiversOwnLimitCheckAnswersAsTheReadersCheck)
{
    struct Row {
        const char *name;
        PropertyList root;
        std::function<void()> cleanUp;
    };
    const PropertyList cycle = arrayWithinItself();
    const Row rows[] = {
        {"every kind", everyKind(), {}},
        {"null root", PropertyList(), {}},
        {"shared arrays", doublingArrays(6), {}},
        {"nested dictionaries", nestedDictionaries(12), {}},
        {"text that is not UTF-16", PropertyList::Array{QString(QChar(0xD800)) + QStringLiteral("x")}, {}},
        {"inline entries", PropertyList::Array{PropertyList(std::make_shared<InlineEntries>())}, {}},
        {"stored objects of one shape", storedObjectsOfOneShape(), {}},
        {"objects once per value of one shape", objectsOncePerValueOfOneShape(), {}},
        {"array within itself", cycle,
         [&cycle] {
             // Breaks the loop of shared pointers for the leak checker.
             cycle.toArray().front().objectAs<StoredGraphic>()->dictionary = PropertyList();
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        KeyedArchiver archiver;
        QString error;
        const auto data = archiver.archive(row.root, &error);
        ASSERT_TRUE(data) << error.toStdString();
        std::vector<PropertyListLimits> limits;
        for (quint64 nodes = 0; nodes <= 1200; ++nodes) {
            limits.emplace_back();
            limits.back().maxNodes = nodes;
        }
        for (int depth = 0; depth <= 48; ++depth) {
            limits.emplace_back();
            limits.back().maxDepth = depth;
        }
        for (qsizetype size = data->size() - 2; size <= data->size() + 2; ++size) {
            limits.emplace_back();
            limits.back().maxInputSize = size;
        }
        int accepted = 0;
        for (const PropertyListLimits &limit : limits) {
            const Outcome<void> own = archiver.checkLimits(*data, limit);
            const Outcome<void> reader = KeyedUnarchiver::checkLimits(*data, limit);
            ASSERT_EQ(own.ok(), reader.ok())
                << "nodes " << limit.maxNodes << ", depth " << limit.maxDepth << ", size "
                << limit.maxInputSize << ": " << reader.message().toStdString();
            EXPECT_EQ(own.message(), reader.message());
            accepted += own ? 1 : 0;
        }
        // Each archive meets both verdicts, but the faulty one.  (Text that
        // is not UTF-16 is written with U+FFFD for its lone surrogate, and
        // so reads.)
        const bool faulty = std::string(row.name) == "array within itself";
        EXPECT_EQ(accepted > 0, !faulty);
        EXPECT_LT(accepted, int(limits.size()));
        if (row.cleanUp)
            row.cleanUp();
    }
}

namespace {
// Hands values over straight to the archive, or as the dictionary they
// make: the two roads must write the same archive.
template <class Store> void handOver(KeyedArchiver &archiver, bool asDictionary, const Store &store)
{
    if (asDictionary) {
        StoredDictionary dictionary;
        store(dictionary);
        archiver.encodeObject(dictionary.take());
    } else {
        archiver.encodeStoredValues(store);
    }
}

// Hands over its values out of key order, one key twice, with colours,
// transformations, nested objects and shared values among them; either
// straight to the archive or as the dictionary they make.
class HandsOverValues : public Archivable {
public:
    explicit HandsOverValues(bool asDictionary, std::shared_ptr<Archivable> inner = nullptr)
        : m_asDictionary(asDictionary), m_inner(std::move(inner))
    {
    }
    QString archiveClassName() const override { return QStringLiteral("TestHandsOver"); }
    void encode(KeyedArchiver &archiver) const override
    {
        const auto store = [this](StoredValues &values) {
            values.put(QStringLiteral("zeta"), 1);
            values.putColor(QStringLiteral("Colour"), Color::deviceRGB(0.25f, 0.5f, 0.75f, 0.5f));
            values.put(QStringLiteral("alpha"), QStringLiteral("first"));
            values.putTransform(QStringLiteral("Placing"), AffineTransform(2, 0, 0, 3, 10, 20));
            values.put(QStringLiteral("Shared"), sharedList());
            values.put(QStringLiteral("alpha"), QStringLiteral("last")); // the one kept
            values.put(QStringLiteral("\u00e9t\u00e9"), true);
            values.putString(QStringLiteral("Label"), QStringLiteral("a label"));
            values.putBoolean(QStringLiteral("Switch"), false);
            values.putReal(QStringLiteral("Size"), 0.5);
            if (m_inner)
                values.put(QStringLiteral("Inner"), PropertyList(m_inner));
            values.put(QStringLiteral("Empty"), PropertyList::Array{});
        };
        handOver(archiver, m_asDictionary, store);
    }

private:
    static const PropertyList &sharedList()
    {
        static const PropertyList list = PropertyList::Array{1.5, QStringLiteral("two")};
        return list;
    }
    bool m_asDictionary;
    std::shared_ptr<Archivable> m_inner;
};
} // namespace

namespace {
PropertyList storedObjectsOfOneShape()
{
    // Objects of two sets of keys, each set met again; a chain of them,
    // each holding the next, stands at several places: the reader's check
    // counts it at each, so that what the archiver counted of their
    // entries decides its verdict.
    PropertyList::Array objects{
        PropertyList(std::make_shared<HandsOverValues>(false, std::make_shared<HandsOverValues>(false)))};
    std::shared_ptr<Archivable> chain;
    for (int i = 0; i < 3; ++i)
        chain = std::make_shared<HandsOverValues>(false, chain);
    objects.insert(objects.end(), 8, PropertyList(chain));
    return PropertyList(std::move(objects));
}

// Written once per value (as a style is): equal ones, made apart, are one
// archived object.  Each hands over a number, a colour and the next one.
class OncePerValue : public Archivable {
public:
    OncePerValue(int number, std::shared_ptr<Archivable> next) : m_number(number), m_next(std::move(next)) {}
    QString archiveClassName() const override { return QStringLiteral("TestOncePerValue"); }
    bool archivedOncePerValue() const override { return true; }
    void encode(KeyedArchiver &archiver) const override
    {
        archiver.encodeStoredValues([this](StoredValues &values) {
            values.putInteger(QStringLiteral("Number"), m_number);
            values.putColor(QStringLiteral("Colour"),
                            Color::deviceRGB(0.25f * float(m_number), 0.5f, 0.75f, 1));
            if (m_next)
                values.putObject(QStringLiteral("Next"), m_next);
        });
    }

private:
    int m_number;
    std::shared_ptr<Archivable> m_next;
};

PropertyList objectsOncePerValueOfOneShape()
{
    // Chains of them, made anew for each place: the equal ones collapse
    // into the one written first, whose count the reader takes at every
    // place, and the keys of each length of chain are a shape met again.
    PropertyList::Array objects;
    for (int place = 0; place < 6; ++place) {
        std::shared_ptr<Archivable> chain;
        for (int link = 0; link < 3 + place % 2; ++link)
            chain = std::make_shared<OncePerValue>(link, chain);
        objects.emplace_back(chain);
    }
    return PropertyList(std::move(objects));
}
} // namespace

TEST_F(KeyedArchive, StoredValuesAreArchivedAsTheDictionaryTheyMake)
{
    const auto tree = [](bool asDictionary) {
        const auto inner = std::make_shared<HandsOverValues>(asDictionary);
        return PropertyList(PropertyList::Array{PropertyList(std::make_shared<HandsOverValues>(asDictionary, inner)),
                                                PropertyList(inner), PropertyList(PropertyList::Array{})});
    };
    EXPECT_EQ(archive(tree(false)), archive(tree(true)));
}

namespace {
// Hands over keys made as it writes, freed once it is written: the next
// object's keys, of other texts, may be made in the very same storage.
class HandsOverMadeKeys : public Archivable {
public:
    HandsOverMadeKeys(bool asDictionary, int number) : m_asDictionary(asDictionary), m_number(number) {}
    QString archiveClassName() const override { return QStringLiteral("TestHandsOverMadeKeys"); }
    void encode(KeyedArchiver &archiver) const override
    {
        const auto store = [this](StoredValues &values) {
            const char *const names[] = {"Left", "Rite", "Down"};
            values.putInteger(QString::fromLatin1(names[m_number % 3]), m_number);
            values.putString(QStringLiteral("Same"), QString::number(m_number));
        };
        handOver(archiver, m_asDictionary, store);
    }

private:
    bool m_asDictionary;
    int m_number;
};
} // namespace

TEST_F(KeyedArchive, KeysMadeAsTheyAreHandedOverAreWrittenAsTheirTexts)
{
    const auto tree = [](bool asDictionary) {
        PropertyList::Array objects;
        for (int i = 0; i < 12; ++i)
            objects.push_back(PropertyList(std::make_shared<HandsOverMadeKeys>(asDictionary, i)));
        return PropertyList(std::move(objects));
    };
    EXPECT_EQ(archive(tree(false)), archive(tree(true)));
}

namespace {
// Hands over an object and a text made as it writes, which nothing else
// holds: once written they may be freed, and the next object's made in
// the very same storage.
class HandsOverMadeObjects : public Archivable {
public:
    HandsOverMadeObjects(bool asDictionary, bool oncePerValue, int number)
        : m_asDictionary(asDictionary), m_oncePerValue(oncePerValue), m_number(number)
    {
    }
    QString archiveClassName() const override { return QStringLiteral("TestHandsOverMadeObjects"); }
    void encode(KeyedArchiver &archiver) const override
    {
        const auto store = [this](StoredValues &values) {
            if (m_oncePerValue)
                values.putObject(QStringLiteral("Made"),
                                 std::make_shared<OncePerValue>(m_number % 3, nullptr));
            else
                values.putObject(QStringLiteral("Made"), std::make_shared<StoredGraphic>(
                                                             PropertyList::Dictionary{{"Number", m_number}}));
            values.putString(QStringLiteral("Name"), QStringLiteral("Made %1").arg(m_number % 5));
        };
        handOver(archiver, m_asDictionary, store);
    }

private:
    bool m_asDictionary;
    bool m_oncePerValue;
    int m_number;
};
} // namespace

TEST_F(KeyedArchive, ObjectsMadeAsTheyAreHandedOverAreWrittenAsTheirValues)
{
    struct Row {
        const char *name;
        bool oncePerValue;
    };
    const Row rows[] = {{"known by address", false}, {"written once per value", true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto tree = [&](bool asDictionary) {
            PropertyList::Array objects;
            for (int i = 0; i < 12; ++i)
                objects.push_back(
                    PropertyList(std::make_shared<HandsOverMadeObjects>(asDictionary, row.oncePerValue, i)));
            return PropertyList(std::move(objects));
        };
        EXPECT_EQ(archive(tree(false)), archive(tree(true)));
    }
}

namespace {
// Hands over an object it holds (as a graphic its styles), of its own
// class, which may be a base of the one it holds it as, or none.
template <class Object> class HandsOverHeldObject : public Archivable {
public:
    HandsOverHeldObject(bool asDictionary, std::shared_ptr<Object> held)
        : m_asDictionary(asDictionary), m_held(std::move(held))
    {
    }
    QString archiveClassName() const override { return QStringLiteral("TestHandsOverHeldObject"); }
    void encode(KeyedArchiver &archiver) const override
    {
        const auto store = [this](StoredValues &values) {
            values.putInteger(QStringLiteral("Before"), 1);
            values.putHeldObject(QStringLiteral("Held"), m_held);
        };
        handOver(archiver, m_asDictionary, store);
    }

private:
    bool m_asDictionary;
    std::shared_ptr<Object> m_held;
};
} // namespace

TEST_F(KeyedArchive, ObjectsHeldByTheOneHandingThemOverAreWrittenAsTheirValues)
{
    struct Row {
        const char *name;
        // The objects of the archive, each asked whether it hands its
        // values over as a dictionary.
        std::function<PropertyList::Array(bool asDictionary)> objects;
    };
    const auto heldOnce = [](bool asDictionary, int number) {
        return PropertyList(std::make_shared<HandsOverHeldObject<OncePerValue>>(
            asDictionary, std::make_shared<OncePerValue>(number, nullptr)));
    };
    const Row rows[] = {
        {"each its own, once per value",
         [&](bool asDictionary) {
             PropertyList::Array objects;
             for (int i = 0; i < 8; ++i)
                 objects.push_back(heldOnce(asDictionary, i % 3));
             return objects;
         }},
        {"each its own, by address",
         [](bool asDictionary) {
             PropertyList::Array objects;
             for (int i = 0; i < 8; ++i)
                 objects.push_back(PropertyList(std::make_shared<HandsOverHeldObject<StoredGraphic>>(
                     asDictionary, std::make_shared<StoredGraphic>(PropertyList::Dictionary{{"N", i}}))));
             return objects;
         }},
        {"one held by two and met again",
         [](bool asDictionary) {
             const auto shared = std::make_shared<StoredGraphic>(PropertyList::Dictionary{{"N", 7}});
             return PropertyList::Array{
                 PropertyList(std::make_shared<HandsOverHeldObject<StoredGraphic>>(asDictionary, shared)),
                 PropertyList(shared),
                 PropertyList(std::make_shared<HandsOverHeldObject<StoredGraphic>>(asDictionary, shared))};
         }},
        {"none",
         [](bool asDictionary) {
             return PropertyList::Array{
                 PropertyList(std::make_shared<HandsOverHeldObject<StoredGraphic>>(asDictionary, nullptr))};
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(archive(PropertyList(row.objects(false))), archive(PropertyList(row.objects(true))));
    }
    // One that holds the object handing it over contains itself.
    const auto inner = std::make_shared<StoredGraphic>();
    const auto holder = std::make_shared<HandsOverHeldObject<StoredGraphic>>(false, inner);
    inner->dictionary = PropertyList::Dictionary{{"Holder", PropertyList(holder)}};
    QString error;
    EXPECT_FALSE(KeyedArchiver::archivedData(PropertyList(holder), PropertyList::Format::Binary, &error));
    EXPECT_TRUE(error.contains("contains itself")) << error.toStdString();
    inner->dictionary = {}; // break the cycle for the leak checker
}

namespace {
// Hands over a text it holds (as a graphic its name), between other
// values: an archive refers to its characters instead of keeping a copy.
class HandsOverHeldText : public Archivable {
public:
    HandsOverHeldText(bool asDictionary, QString text, QString other)
        : m_asDictionary(asDictionary), m_text(std::move(text)), m_other(std::move(other))
    {
    }
    QString archiveClassName() const override { return QStringLiteral("TestHandsOverHeldText"); }
    void encode(KeyedArchiver &archiver) const override
    {
        const auto store = [this](StoredValues &values) {
            values.putInteger(QStringLiteral("Before"), 1);
            values.putHeldString(QStringLiteral("Text"), m_text);
            values.putString(QStringLiteral("Other"), m_other);
        };
        handOver(archiver, m_asDictionary, store);
    }

private:
    bool m_asDictionary;
    QString m_text;
    QString m_other;
};
} // namespace

TEST_F(KeyedArchive, TextsHeldByTheOneHandingThemOverAreWrittenAsTheirValues)
{
    struct Row {
        const char *name;
        // Each object's held text and other text.
        std::vector<std::pair<QString, QString>> texts;
    };
    const QString shared = QStringLiteral("Shared %1").arg(1);
    const Row rows[] = {
        {"each its own", {{"Rect 1", "a"}, {"Rect 2", "b"}, {"Rect 3", "c"}}},
        {"one storage held by several", {{shared, "a"}, {shared, "b"}, {shared, "c"}}},
        {"equal texts in their own storage", {{"Same", "a"}, {QString("Sa") + "me", "b"}}},
        {"a held text met before and after as another value", {{"x", "Same"}, {"Same", "y"}, {"z", "Same"}}},
        {"a held text equal to a key", {{"Text", "Other"}, {"Before", "Text"}}},
        {"empty and null", {{QString(""), "a"}, {QString(), "b"}}},
        {"with a NUL character",
         {{QString("a") + QChar(0) + "b", "c"}, {QString("a") + QChar(0) + "b", "d"}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto tree = [&](bool asDictionary) {
            PropertyList::Array objects;
            for (const auto &[text, other] : row.texts)
                objects.push_back(
                    PropertyList(std::make_shared<HandsOverHeldText>(asDictionary, text, other)));
            return PropertyList(std::move(objects));
        };
        EXPECT_EQ(archive(tree(false)), archive(tree(true)));
    }
}

namespace {
// Hands over one colour and one placing of a table of them, and every
// third time one more key: the archive meets each colour, placing and set
// of keys both for the first time and again.
class HandsOverNumbers : public Archivable {
public:
    HandsOverNumbers(bool asDictionary, Color color, AffineTransform placing, bool extraKey)
        : m_asDictionary(asDictionary), m_color(color), m_placing(placing), m_extraKey(extraKey)
    {
    }
    QString archiveClassName() const override { return QStringLiteral("TestHandsOverNumbers"); }
    void encode(KeyedArchiver &archiver) const override
    {
        const auto store = [this](StoredValues &values) {
            values.putColor(QStringLiteral("Colour"), m_color);
            values.putTransform(QStringLiteral("Placing"), m_placing);
            if (m_extraKey)
                values.putColor(QStringLiteral("Another"), m_color.withAlpha(0.25f));
        };
        handOver(archiver, m_asDictionary, store);
    }

private:
    bool m_asDictionary;
    Color m_color;
    AffineTransform m_placing;
    bool m_extraKey;
};
} // namespace

// Colours and placings handed over are written from their numbers, and
// one met before is answered from them: the archive must be the one the
// dictionary they make gives, whose colours are written by their own
// encode functions.  Numbers whose bits differ though they compare equal
// (-0) are different values of the file.
TEST_F(KeyedArchive, ColoursAndPlacingsOfStoredValuesAreArchivedAsTheirObjects)
{
    struct Row {
        const char *name;
        Color color;
        AffineTransform placing;
    };
    const Row rows[] = {
        {"opaque RGB", Color::calibratedRGB(0.1f, 0.2f, 0.3f), AffineTransform(1, 0, 0, 1, 5, 6)},
        {"translucent RGB", Color::calibratedRGB(0.1f, 0.2f, 0.3f, 0.5f), AffineTransform(2, 0, 0, 2, 5, 6)},
        {"device white", Color::deviceWhite(0.4f), AffineTransform()},
        {"CMYK", Color::deviceCMYK(0.1f, 0.2f, 0.3f, 0.4f, 0.9f), AffineTransform(0, 1, -1, 0, 0, 0)},
        {"negative zero", Color::calibratedRGB(-0.0f, 0.2f, 0.3f), AffineTransform(1, -0.0f, 0, 1, 5, 6)},
        {"device RGB alike", Color::deviceRGB(0.1f, 0.2f, 0.3f), AffineTransform(1, 0, 0, 1, 5, 6)},
    };
    const auto tree = [&](bool asDictionary) {
        PropertyList::Array objects;
        for (size_t i = 0; i < 3 * std::size(rows); ++i) {
            const Row &row = rows[(i * 5) % std::size(rows)];
            objects.push_back(PropertyList(
                std::make_shared<HandsOverNumbers>(asDictionary, row.color, row.placing, i % 3 == 2)));
        }
        // A colour of the dictionary itself, written as an object of its own.
        return PropertyList(PropertyList::Dictionary{{"Objects", PropertyList(std::move(objects))},
                                                     {"Grid", ArchivedColor::value(rows[1].color)}});
    };
    EXPECT_EQ(archive(tree(false)), archive(tree(true)));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto one = [&](bool asDictionary) {
            return PropertyList(PropertyList::Array{
                PropertyList(std::make_shared<HandsOverNumbers>(asDictionary, row.color, row.placing, false)),
                PropertyList(
                    std::make_shared<HandsOverNumbers>(asDictionary, row.color, row.placing, true))});
        };
        EXPECT_EQ(archive(one(false)), archive(one(true)));
    }
}

// Equal numbers, booleans and data are one archived value wherever they
// stand, equal lists of references one list of the property list, and a
// large archive takes three-byte references; libplist and python's reader
// must read such a file to the same values as the archive's own reader.
TEST_F(KeyedArchive, SharedValuesAndWideListsAreReadByEveryReader)
{
    // 30,000 graphics of alike values: well over 65,536 objects.
    constexpr int count = 30000;
    PropertyList::Array graphics;
    for (int i = 0; i < count; ++i) {
        graphics.push_back(std::make_shared<StoredGraphic>(PropertyList::Dictionary{
            {"Name", QStringLiteral("Rect %1").arg(i)},
            {"Visible", true},
            {"Locked", false},
            {"Roundness", 0.0},
            {"Width", double(float(i) / 7)}, // exactly a float: four bytes
            {"Dashes", PropertyList::Array{}},
            {"Precise", 0.1}, // not a float: eight bytes
            {"Bytes", QByteArray("\x01\x02", 2)},
            {"Index", i % 3},
        }));
    }
    const PropertyList root = PropertyList::Dictionary{{"Layers", PropertyList(std::move(graphics))}};
    const QByteArray data = archive(root);

    const auto decoded = KeyedUnarchiver::unarchive(data);
    ASSERT_TRUE(decoded) << decoded.message().toStdString();
    EXPECT_EQ(*decoded, root);

    // Sharing: per graphic its object, its dictionary, the dictionary's
    // value list, its name and its width; the rest is stored once.
    PlistBridge::Node node;
    {
        plist_t parsed = nullptr;
        plist_from_bin(data.constData(), uint32_t(data.size()), &parsed);
        node.reset(parsed);
    }
    ASSERT_TRUE(node) << "libplist did not read the archive";
    plist_t objects = plist_dict_get_item(node.get(), "$objects");
    ASSERT_TRUE(objects);
    EXPECT_LT(plist_array_get_size(objects), uint32_t(count * 5 + 100));
    // The reference width: the trailer's last-but-25th byte.
    EXPECT_EQ(quint8(data[data.size() - 25]), 3);
    // libplist reads every name and the four-byte widths as they were.
    int names = 0;
    bool lastWidth = false;
    for (plist_t item : PlistBridge::arrayItems(objects)) {
        if (plist_get_node_type(item) == PLIST_STRING) {
            char *text = nullptr;
            plist_get_string_val(item, &text);
            names += QByteArray(text).startsWith("Rect ") ? 1 : 0;
            free(text);
        } else if (plist_get_node_type(item) == PLIST_REAL) {
            double real = 0;
            plist_get_real_val(item, &real);
            lastWidth = lastWidth || real == double(float(count - 1) / 7);
        }
    }
    EXPECT_EQ(names, count);
    EXPECT_TRUE(lastWidth);

    const char *script = R"(
import plistlib, sys, json
a = plistlib.loads(sys.stdin.buffer.read())
objs = a['$objects']
def value(uid):
    o = objs[uid.data]
    if isinstance(o, dict):
        name = objs[o['$class'].data]['$classname']
        if name == 'NSDictionary':
            return {value(k): value(v) for k, v in zip(o['NS.keys'], o['NS.objects'])}
        if name == 'NSArray':
            return [value(v) for v in o['NS.objects']]
        return value(o['$0'])
    if isinstance(o, bytes):
        return list(o)
    return o
layers = value(a['$top']['root'])['Layers']
print(json.dumps({'count': len(layers), 'last': layers[-1], 'first': layers[0]}))
)";
    int exitCode = 0;
    const auto output = runPython(QString::fromUtf8(script), data, &exitCode);
    if (!output)
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(exitCode, 0) << output->toStdString();
    const QJsonObject found = QJsonDocument::fromJson(*output).object();
    EXPECT_EQ(found["count"].toInt(), count);
    const QJsonObject last = found["last"].toObject();
    EXPECT_EQ(last["Name"].toString(), QStringLiteral("Rect %1").arg(count - 1));
    EXPECT_EQ(last["Width"].toDouble(), double(float(count - 1) / 7));
    EXPECT_EQ(last["Precise"].toDouble(), 0.1);
    EXPECT_EQ(last["Index"].toInt(), (count - 1) % 3);
    EXPECT_TRUE(last["Visible"].toBool());
    EXPECT_FALSE(last["Locked"].toBool(true));
    EXPECT_EQ(last["Dashes"].toArray().size(), 0);
    EXPECT_EQ(last["Bytes"].toArray(), (QJsonArray{1, 2}));
    EXPECT_EQ(found["first"].toObject()["Width"].toDouble(), 0.0);
}
