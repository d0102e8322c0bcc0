// The structure check of binary property lists, on lists made byte by byte:
// the faults a walk over shared objects can get wrong, each at the edge
// where it starts to be one, and what the check tells readers of a list it
// takes (which objects it reached, how often each reference is met,
// whether references may be stored as {"CF$UID": n}).  Each list is checked
// as made (the top first, as most rows are written) and again with its
// objects in reverse order (the top last, each container after what it
// holds, as the writer lays archives out), which the check takes in one
// pass: both must give the same verdict, message and findings.

#include "platform/BinaryPlistReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

using namespace scrivane;

namespace {

// Writes the low `width` bytes of value, most significant first; for example, 0x0102 at width 3
// gives 00 01 02.
QByteArray bigEndian(quint64 value, unsigned width)
{
    QByteArray bytes;
    for (unsigned b = width; b-- > 0;)
        bytes.append(char((value >> (8 * b)) & 0xFF));
    return bytes;
}

// The trailer of a list: widths of offsets and references, the top, and
// an object count to tell when it is not the real one.
struct Trailer {
    unsigned offsetSize = 1;
    unsigned refSize = 1;
    quint64 top = 0;
    std::optional<quint64> objectCount = std::nullopt;
};

// A list of encoded objects (which encode their own references).
QByteArray binaryList(const std::vector<QByteArray> &objects, const Trailer &trailer = Trailer())
{
    // Lays out the header, then the objects in the given order, then the offset table, then the
    // 32-byte trailer. The trailer holds six zero bytes, the offset width, the reference width,
    // then the object count, top index and table offset as 8-byte values. Offsets are written at
    // trailer.offsetSize whether they fit or not.
    QByteArray data("bplist00");
    QByteArray table;
    for (const QByteArray &object : objects) {
        table.append(bigEndian(quint64(data.size()), trailer.offsetSize));
        data.append(object);
    }
    const quint64 tableOffset = quint64(data.size());
    data.append(table);
    data.append(QByteArray(6, '\0'));
    data.append(char(trailer.offsetSize));
    data.append(char(trailer.refSize));
    // A given objectCount replaces the real count, which lets a row claim a table that the data
    // does not hold.
    data.append(bigEndian(trailer.objectCount.value_or(objects.size()), 8));
    data.append(bigEndian(trailer.top, 8));
    data.append(bigEndian(tableOffset, 8));
    return data;
}

QByteArray ref(quint64 index, unsigned width = 1)
{
    return bigEndian(index, width);
}

QByteArray array(std::initializer_list<quint64> elements, unsigned width = 1)
{
    // The count sits in the marker's low nibble, so this form holds at most 14 elements. Larger
    // arrays are written by hand with the 0xF length form.
    QByteArray bytes(1, char(0xA0 | elements.size()));
    for (quint64 e : elements)
        bytes.append(ref(e, width));
    return bytes;
}

// Keys and values as references.
QByteArray dictionary(std::initializer_list<std::pair<quint64, quint64>> entries)
{
    // All key references come first, then all value references, in the same order.
    QByteArray bytes(1, char(0xD0 | entries.size()));
    for (const auto &entry : entries)
        bytes.append(ref(entry.first));
    for (const auto &entry : entries)
        bytes.append(ref(entry.second));
    return bytes;
}

QByteArray ascii(const char *text)
{
    // ASCII text with its length in the low nibble; no terminating NUL is written.
    return QByteArray(1, char(0x50 | std::strlen(text))) + text;
}

QByteArray uid(quint64 value, unsigned width = 1)
{
    // The marker's low nibble holds width - 1; for example, a 4-byte value takes marker 0x83.
    return QByteArray(1, char(0x80 | (width - 1))) + bigEndian(value, width);
}

const QByteArray yes("\x09", 1);

// A chain of `length` arrays, from object `first` on, each holding the
// next; the last holds object `end`.
void appendChain(std::vector<QByteArray> &objects, quint64 first, int length, quint64 end, unsigned width)
{
    // Object first + i holds first + i + 1, and the last holds end. For example, first = 1, length
    // = 3, end = 9 gives 1 → [2], 2 → [3], 3 → [9].
    for (int i = 0; i < length; ++i)
        objects.push_back(array({i + 1 < length ? first + quint64(i) + 1 : end}, width));
}

// One row of the structure check. It gives the data and limits, the exact message if the list is
// refused, the object indices the check must reach, each reference value with how many times it is
// met, and whether the dictionary form of references was seen.
struct Case {
    std::string name;
    QByteArray data;
    PropertyListLimits limits;
    std::string error; // empty: taken
    std::set<quint64> reached;
    std::map<quint64, quint8> uses; // reference value, uses counted
    bool sharesContainers = false;
};

Case refused(std::string name, QByteArray data, PropertyListLimits limits, std::string error)
{
    return Case{std::move(name), std::move(data), limits, std::move(error), {}, {}, false};
}

// Taken, with the objects reached (none given: not compared).
Case taken(std::string name, QByteArray data, PropertyListLimits limits, std::set<quint64> reached = {},
           std::map<quint64, quint8> uses = {}, bool sharesContainers = false)
{
    return Case{std::move(name),    std::move(data), limits,          {},
                std::move(reached), std::move(uses), sharesContainers};
}

PropertyListLimits depthAtMost(int depth)
{
    PropertyListLimits limits;
    limits.maxDepth = depth;
    return limits;
}

PropertyListLimits valuesAtMost(quint64 values)
{
    PropertyListLimits limits;
    limits.maxNodes = values;
    return limits;
}

std::vector<Case> cases()
{
    std::vector<Case> rows;
    const PropertyListLimits plain;

    // The trailer.
    rows.push_back(refused("a header without trailer", QByteArray("bplist00") + QByteArray(32, '\0'), plain,
                           "binary property list: the data is too short"));
    rows.push_back(refused("the shortest list, widths zero",
                           QByteArray("bplist00") + yes + QByteArray(32, '\0'), plain,
                           "binary property list: the trailer is malformed"));
    // uid(0x01020304, 4) needs all four bytes. Each width must read the same array, and must count
    // each reference value once.
    for (const unsigned width : {1u, 2u, 3u, 4u, 8u})
        rows.push_back(taken("offsets and references " + std::to_string(width) + " bytes wide",
                             binaryList({array({1, 2}, width), uid(7), uid(0x01020304, 4)},
                                        {.offsetSize = width, .refSize = width}),
                             plain, {0, 1, 2}, {{7, 1}, {0x01020304, 1}}));
    // Reference widths of 1, 2, 4 and 8 pass above, but 5 is refused in the trailer itself.
    rows.push_back(refused("references 5 bytes wide", binaryList({array({1}), yes}, {.refSize = 5}), plain,
                           "binary property list: the trailer is malformed"));
    {
        // One-byte references reach 256 objects, not one more.
        std::vector<QByteArray> objects(256, yes);
        objects[0] = array({255});
        rows.push_back(taken("256 objects, one-byte references", binaryList(objects, {.offsetSize = 2}),
                             plain, {0, 255}));
        objects.push_back(yes);
        rows.push_back(refused("257 objects, one-byte references", binaryList(objects, {.offsetSize = 2}),
                               plain, "binary property list: the trailer is malformed"));
    }
    // 40 offsets starting at the real table offset run past the trailer's start.
    rows.push_back(refused("a table longer than the data", binaryList({array({1}), yes}, {.objectCount = 40}),
                           plain, "binary property list: the object table lies outside the data"));
    // Top index 2 in a list of two objects.
    rows.push_back(refused("the top past the objects", binaryList({array({1}), yes}, {.top = 2}), plain,
                           "binary property list: the object table lies outside the data"));

    // Objects and references.
    {
        QByteArray data = binaryList({array({1}), yes});
        // The one-byte table ends right before the 32-byte trailer, so size - 34 is object 0's
        // entry. The value 3 points into "bplist00".
        data[data.size() - 32 - 2] = 3; // the offset of object 0: inside the header
        rows.push_back(refused("an object inside the header", data, plain,
                               "binary property list: object 0 lies outside the data"));
    }
    rows.push_back(refused("a reference to a missing object", binaryList({array({1, 9}), yes}), plain,
                           "binary property list: object 0 refers to a missing object"));
    // A reference value that fits 32 bits is taken even when it is stored in 8 bytes; the next
    // value up is refused.
    rows.push_back(taken("the largest reference value", binaryList({array({1}), uid(0xFFFFFFFF, 8)}), plain,
                         {0, 1}, {{0xFFFFFFFF, 1}}));
    rows.push_back(refused("a reference value past 32 bits", binaryList({array({1}), uid(0x100000000, 8)}),
                           plain, "binary property list: reference 1 is out of range"));
    // Marker 0x84 says five bytes, a width that reference values may not have.
    rows.push_back(refused("a reference of five bytes", binaryList({array({1}), uid(1, 5)}), plain,
                           "binary property list: reference 1 is malformed"));
    // Object 2 is malformed, but nothing refers to it. The check walks only what the top reaches,
    // so the list is taken.
    rows.push_back(taken("a malformed object nothing refers to",
                         binaryList({array({1}), yes, QByteArray("\x17")}), plain, {0, 1}));
    // The reference value 5 in unreached object 2 is not counted among the uses.
    rows.push_back(taken("an object nothing refers to", binaryList({array({1}), uid(4), uid(5)}), plain,
                         {0, 1}, {{4, 1}}));
    // Object 2 is unreached, so object 3, held only by it, is unreached too.
    rows.push_back(taken("an object referred to only by one nothing refers to",
                         binaryList({array({1}), yes, array({3}), uid(5)}), plain, {0, 1}));
    // Both held objects are faulty. The message names object 1, the first one met in the array's
    // order.
    rows.push_back(refused("the first fault met is told",
                           binaryList({array({1, 2}), QByteArray("\x17"), QByteArray("\x70")}), plain,
                           "binary property list: integer 1 is malformed"));

    // Lengths.
    rows.push_back(refused("text running past the data", binaryList({array({1}), QByteArray("\x5F\x10\x7F")}),
                           plain, "binary property list: object 1 runs past the end of the data"));
    // After 0x5F comes a marker of the real kind rather than an integer, so there is no length to
    // read.
    rows.push_back(refused("a length that is not an integer",
                           binaryList({array({1}), QByteArray("\x5F\x20\x01x")}), plain,
                           "binary property list: an object's length is not a valid integer"));
    // The length's own eight bytes run into the table.
    rows.push_back(refused("a length past the data", binaryList({array({1}), QByteArray("\x5F\x13")}), plain,
                           "binary property list: an object's length lies outside the data"));
    // One UTF-16 unit, 0xDC00, is a low surrogate with no high one before it.
    rows.push_back(refused("a lone surrogate", binaryList({array({1}), QByteArray("\x61\xDC\x00", 3)}), plain,
                           "binary property list: string 1 is not valid UTF-16"));

    // Keys.
    rows.push_back(refused("keys are checked before values",
                           binaryList({dictionary({{1, 9}}), QByteArray("\x10\x01")}), plain,
                           "binary property list: a dictionary key is not a string"));
    rows.push_back(refused("NUL in a key", binaryList({dictionary({{1, 2}}), QByteArray("\x52k\0", 3), yes}),
                           plain, "binary property list: a dictionary key holds a NUL character"));
    rows.push_back(refused("NUL in a UTF-16 key",
                           binaryList({dictionary({{1, 2}}), QByteArray("\x62\0k\0\0", 5), yes}), plain,
                           "binary property list: a dictionary key holds a NUL character"));
    // Object 1 is met first as an array value, where NUL is allowed, and then as a key. Having
    // checked it already must not spare it the key check.
    rows.push_back(refused("text with NUL met as a value, then as a key",
                           binaryList({array({1, 2}), QByteArray("\x52k\0", 3), dictionary({{1, 3}}), yes}),
                           plain, "binary property list: a dictionary key holds a NUL character"));
    // Dictionaries of one count with three different sets of keys, the
    // keys of the last checked too.
    rows.push_back(
        refused("NUL in the keys of a third dictionary of one count",
                binaryList({array({1, 3, 5}), dictionary({{2, 7}}), ascii("a"), dictionary({{4, 7}}),
                            ascii("b"), dictionary({{6, 7}}), QByteArray("\x52x\0", 3), yes}),
                plain, "binary property list: a dictionary key holds a NUL character"));
    // An object used both as a key and as a value is taken.
    rows.push_back(taken("a key met again as a value",
                         binaryList({array({1, 2}), dictionary({{2, 3}}), ascii("k"), yes}), plain,
                         {0, 1, 2, 3}));

    // Containers met more than once.
    rows.push_back(refused("an array that holds itself through a shared dictionary",
                           binaryList({array({1, 1}), dictionary({{2, 3}}), ascii("k"), array({1})}), plain,
                           "binary property list: object 1 contains itself"));
    // Array 1 is met twice, so reference value 5 inside it counts 2. Object 3 is held by nothing
    // and is not reached.
    rows.push_back(taken("references in a shared array are met at each use",
                         binaryList({array({1, 1, 4}), array({2}), uid(5), yes, uid(6)}), plain, {0, 1, 2, 4},
                         {{5, 2}, {6, 1}}));
    // Array 2 is held once, but only through array 1, which is met twice, so reference value 5
    // inside array 2 still counts 2.
    rows.push_back(taken("and in an array shared only through one",
                         binaryList({array({1, 1}), array({2}), array({3}), uid(5)}), plain, {0, 1, 2, 3},
                         {{5, 2}}));
    rows.push_back(taken("a reference met twice in one array", binaryList({array({1, 1}), uid(5)}), plain,
                         {0, 1}, {{5, 2}}));
    rows.push_back(taken("a reference as a dictionary value",
                         binaryList({dictionary({{1, 2}}), ascii("k"), uid(3)}), plain, {0, 1, 2}, {{3, 1}}));

    // Depth: [leaf, [[leaf]]] nests three deep where the leaf is met again.
    {
        // Through 1 and 2, the leaf 3 sits at level 4 (top 1, array 1 at 2, array 2 at 3, leaf at
        // 4), so a limit of 4 is taken and 3 is refused.
        const QByteArray list = binaryList({array({3, 1}), array({2}), array({3}), yes});
        rows.push_back(
            taken("a leaf met again deeper, at the depth allowed", list, depthAtMost(4), {0, 1, 2, 3}));
        rows.push_back(refused("a leaf met again deeper, one level over", list, depthAtMost(3),
                               "property list nests deeper than 3 levels"));
        // Even the top array is one level, so no depth at all refuses any list.
        rows.push_back(
            refused("no depth at all", list, depthAtMost(0), "property list nests deeper than 0 levels"));
    }
    {
        // A chain of 300 arrays met again one level down: its height, kept
        // aside, reaches past the depth allowed.
        std::vector<QByteArray> objects{array({1, 302}, 2)};
        // Objects 1 to 300 form the chain, ending in leaf 301, and array 302 holds object 1 again.
        // Through 0 → 1 the leaf sits at 1 + 300 + 1 = 302; through 0 → 302 → 1 at 303. Indices
        // past 255 need two-byte widths.
        appendChain(objects, 1, 300, 301, 2);
        objects.push_back(yes);
        objects.push_back(array({1}, 2));
        const QByteArray list = binaryList(objects, {.offsetSize = 2, .refSize = 2});
        rows.push_back(taken("a shared chain 301 high met again within the depth", list, depthAtMost(303)));
        rows.push_back(refused("a shared chain 301 high met again over the depth", list, depthAtMost(302),
                               "property list nests deeper than 302 levels"));
    }

    // Values unfolded: [[x, x], [x, x]] with the inner array shared is 7.
    {
        // Unfolded, the count is the top (1) plus two copies of array 1, each of them plus two
        // leaves (3 each), making 7.
        const QByteArray list = binaryList({array({1, 1}), array({2, 2}), yes});
        rows.push_back(taken("unfolded values at the limit", list, valuesAtMost(7), {0, 1, 2}));
        rows.push_back(refused("unfolded values one over", list, valuesAtMost(6),
                               "property list holds more than 6 values"));
        // Three objects alone already pass a limit of 2.
        rows.push_back(refused("more objects than values allowed", list, valuesAtMost(2),
                               "property list holds more than 2 values"));
    }
    {
        // A dictionary's keys count as values: {k: x, l: x} is 5.
        const QByteArray list = binaryList({dictionary({{1, 3}, {2, 3}}), ascii("k"), ascii("l"), yes});
        rows.push_back(
            taken("a dictionary's keys and values at the limit", list, valuesAtMost(5), {0, 1, 2, 3}));
        rows.push_back(refused("a dictionary's keys and values one over", list, valuesAtMost(4),
                               "property list holds more than 4 values"));
    }
    {
        // Each array holds the one below twice: 2^35 - 1 values, sizes
        // kept aside from 2^24 on.
        std::vector<QByteArray> objects;
        for (quint64 i = 0; i < 34; ++i)
            objects.push_back(array({i + 1, i + 1}));
        objects.push_back(yes);
        const quint64 unfolded = (quint64(1) << 35) - 1;
        rows.push_back(taken("sizes past 32 bits at the limit", binaryList(objects), valuesAtMost(unfolded)));
        rows.push_back(refused("sizes past 32 bits one over", binaryList(objects), valuesAtMost(unfolded - 1),
                               "property list holds more than 34359738366 values"));
    }

    // References stored as {"CF$UID": n}: told by a dictionary of one entry
    // whose key has six characters.
    rows.push_back(
        taken("the dictionary form of a reference",
              binaryList({array({1}), dictionary({{2, 3}}), ascii("CF$UID"), QByteArray("\x10\x05")}), plain,
              {0, 1, 2, 3}, {}, true));
    // The flag goes by the shape alone: any one-entry dictionary whose key has six characters sets
    // it, even in UTF-16. A five-character key, or a six-character key among two entries, does not
    // set it.
    rows.push_back(taken("a six-character UTF-16 key",
                         binaryList({dictionary({{1, 2}}), QByteArray("\x66\0a\0b\0c\0d\0e\0f", 13), yes}),
                         plain, {0, 1, 2}, {}, true));
    rows.push_back(taken("a five-character key", binaryList({dictionary({{1, 2}}), ascii("CFUID"), yes}),
                         plain, {0, 1, 2}));
    rows.push_back(taken("a six-character key among two",
                         binaryList({dictionary({{1, 2}, {3, 2}}), ascii("CF$UID"), yes, ascii("x")}), plain,
                         {0, 1, 2, 3}));
    return rows;
}

// A list with its objects in reverse order and every reference turned to
// match (those to missing objects kept), and how many objects it holds.
struct Reversed {
    QByteArray data;
    quint64 count = 0;
};

// Nothing for a list that cannot be read so far: a faulty trailer, objects
// not one after the other.
std::optional<Reversed> reversed(const QByteArray &list)
{
    // Reads `width` bytes big-endian at `at`.
    const auto read = [&](qsizetype at, unsigned width) {
        quint64 value = 0;
        for (unsigned b = 0; b < width; ++b)
            value = value << 8 | quint8(list[at + b]);
        return value;
    };
    if (list.size() < 8 + 32)
        return std::nullopt;
    const qsizetype trailer = list.size() - 32;
    Trailer shape{.offsetSize = unsigned(quint8(list[trailer + 6])),
                  .refSize = unsigned(quint8(list[trailer + 7]))};
    const quint64 count = read(trailer + 8, 8);
    const quint64 tableOffset = read(trailer + 24, 8);
    shape.top = read(trailer + 16, 8);
    // As unsigned numbers, width - 1 > 7 refuses both 0, which wraps around, and anything over 8
    // in one test. The offset table must end exactly where the trailer begins.
    if (shape.offsetSize - 1 > 7 || shape.refSize - 1 > 7 || count == 0 || shape.top >= count ||
        tableOffset + count * shape.offsetSize != quint64(trailer))
        return std::nullopt;
    // Index i becomes count - 1 - i; for example, with 4 objects 0 becomes 3 and 1 becomes 2.
    // Indices of missing objects, such as 9, stay as they are so that they stay missing.
    const auto turned = [count](quint64 index) { return index < count ? count - 1 - index : index; };
    std::vector<QByteArray> objects;
    for (quint64 i = 0; i < count; ++i) {
        const quint64 at = read(qsizetype(tableOffset + i * shape.offsetSize), shape.offsetSize);
        const quint64 end = i + 1 < count
                                ? read(qsizetype(tableOffset + (i + 1) * shape.offsetSize), shape.offsetSize)
                                : tableOffset;
        // Objects must start at byte 8 and follow one another, each ending where the next begins.
        // Lists made otherwise cannot be cut into objects this way.
        if ((i == 0 && at != 8) || end <= at || end > tableOffset)
            return std::nullopt;
        QByteArray object = list.mid(qsizetype(at), qsizetype(end - at));
        const quint8 marker = quint8(object[0]);
        const unsigned entries = marker & 0x0F;
        // Only arrays and dictionaries whose count sits in the nibble have their references
        // rewritten; every other object is copied byte for byte. A dictionary has twice as many
        // references as entries.
        if (((marker >> 4) == 0xA || (marker >> 4) == 0xD) && entries != 0x0F) {
            const unsigned refs = (marker >> 4) == 0xD ? 2 * entries : entries;
            // Any byte more or fewer than the references would mean the object is not the plain
            // container read here.
            if (1 + refs * shape.refSize != unsigned(object.size()))
                return std::nullopt;
            QByteArray turnedObject(1, char(marker));
            for (unsigned r = 0; r < refs; ++r)
                turnedObject.append(
                    ref(turned(read(qsizetype(at + 1 + r * shape.refSize), shape.refSize)), shape.refSize));
            object = turnedObject;
        }
        // Putting each object at the front reverses their order.
        objects.insert(objects.begin(), object);
    }
    shape.top = turned(shape.top);
    return Reversed{binaryList(objects, shape), count};
}

// A message of the check about the list made with its objects in reverse
// order: the indices it names turned.
std::string turnedMessage(const std::string &message, quint64 count)
{
    // A number is turned only right after one of these words. For example, with 2 objects, "object
    // 0 refers to a missing object" becomes "object 1 refers to a missing object", while the
    // limits in "nests deeper than 3 levels" are left alone.
    static const std::set<std::string> naming = {"object", "integer", "real", "date", "string", "reference"};
    std::istringstream words(message);
    std::string turned;
    std::string previous;
    for (std::string word; words >> word; previous = word) {
        const bool number = !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
        if (number && naming.contains(previous)) {
            const quint64 index = std::stoull(word);
            turned += (turned.empty() ? "" : " ") + std::to_string(index < count ? count - 1 - index : index);
        } else {
            turned += (turned.empty() ? "" : " ") + word;
        }
    }
    return turned;
}

void expectFound(const Case &c, const QByteArray &data, const std::string &expectedError,
                 const std::set<quint64> &expectedReached)
{
    BinaryPlistReader reader;
    const Outcome<void> opened = reader.open(data, c.limits);
    if (!expectedError.empty()) {
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.code(), FailureCode::Unreadable);
        EXPECT_EQ(opened.message().toStdString(), expectedError);
        return;
    }
    ASSERT_TRUE(opened) << opened.message().toStdString();
    if (!expectedReached.empty()) {
        std::set<quint64> reached;
        // Probes every index up to 511, past the highest object of any row (302 in the chain
        // rows). An unreached object reads as Invalid.
        for (quint64 i = 0; i < 512; ++i)
            if (reader.kind(i) != BinaryPlistReader::Kind::Invalid)
                reached.insert(i);
        EXPECT_EQ(reached, expectedReached);
    }
    std::map<quint64, quint8> uses;
    // Each reference value the check met, with the number of times it met it; both orders must
    // give the same map.
    reader.forEachUid([&](quint64 value, quint8 found) { uses[value] = found; });
    EXPECT_EQ(uses, c.uses);
    EXPECT_EQ(reader.sharesContainers(), c.sharesContainers);
}

} // namespace

TEST(BinaryPlistReader, TheCheckRefusesEachFaultAtItsEdgeAndTellsWhatItFound)
{
    int turnedRows = 0;
    for (const Case &c : cases()) {
        {
            SCOPED_TRACE(c.name);
            expectFound(c, c.data, c.error, c.reached);
        }
        const auto turned = reversed(c.data);
        if (!turned)
            continue;
        SCOPED_TRACE(c.name + ", the top last");
        ++turnedRows;
        std::set<quint64> reached;
        // Reached objects are turned the same way the list was.
        for (const quint64 index : c.reached)
            reached.insert(turned->count - 1 - index);
        // An empty error, meaning taken, stays empty; otherwise the indices in the message are
        // turned.
        expectFound(c, turned->data, c.error.empty() ? c.error : turnedMessage(c.error, turned->count),
                    reached);
    }
    // Every row but those whose data is not made of objects one after the other.
    EXPECT_GE(turnedRows, int(cases().size()) - 6);
}

// Numbers are read without a whole header in the stored forms nearly
// every number takes; each form, and each value that is no such form,
// must read as the general reading does, to the bit.
TEST(BinaryPlistReader, NumbersReadInTheShortWayAsInTheGeneralWay)
{
    const double third = 1.0 / 3.0;
    const float tenth = 0.1f;
    const struct Row {
        const char *name;
        QByteArray object;
    } rows[] = {
        {"real of 8 bytes", QByteArray(1, char(0x23)) + bigEndian(std::bit_cast<quint64>(third), 8)},
        {"negative real of 8 bytes",
         QByteArray(1, char(0x23)) + bigEndian(std::bit_cast<quint64>(-2.5e300), 8)},
        {"real of 4 bytes", QByteArray(1, char(0x22)) + bigEndian(std::bit_cast<quint32>(tenth), 4)},
        {"integer of 1 byte", QByteArray(1, char(0x10)) + bigEndian(0xFE, 1)},
        {"integer of 2 bytes", QByteArray(1, char(0x11)) + bigEndian(0xFEDC, 2)},
        {"integer of 4 bytes", QByteArray(1, char(0x12)) + bigEndian(0xFEDCBA98, 4)},
        {"negative integer of 8 bytes", QByteArray(1, char(0x13)) + bigEndian(quint64(-7), 8)},
        {"integer of 16 bytes", QByteArray(1, char(0x14)) + bigEndian(1, 8) + bigEndian(quint64(-3), 8)},
        {"true", yes},
        {"false", QByteArray("\x08", 1)},
        {"text", ascii("1.5")},
        {"reference", uid(3)},
    };
    std::vector<QByteArray> objects;
    // Twelve rows fit in the marker's nibble; row i is object i + 1.
    QByteArray top(1, char(0xA0 | std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i)
        top.append(ref(i + 1));
    objects.push_back(top);
    for (const Row &row : rows)
        objects.push_back(row.object);
    // An object no container holds: the check does not reach it.
    objects.push_back(QByteArray(1, char(0x23)) + bigEndian(std::bit_cast<quint64>(2.0), 8));
    BinaryPlistReader reader;
    const Outcome<void> opened = reader.open(binaryList(objects), PropertyListLimits());
    ASSERT_TRUE(opened) << opened.message().toStdString();
    for (size_t i = 0; i <= std::size(rows) + 1; ++i) {
        SCOPED_TRACE(i < std::size(rows)    ? rows[i].name
                     : i == std::size(rows) ? "not reached"
                                            : "past the end");
        const BinaryPlistReader::Index index = i + 1;
        const BinaryPlistReader::Number general = reader.number(index);
        const BinaryPlistReader::Number shortWay = reader.numberOf(index);
        // Kind, integer and the real's exact bits must match for every index, including unreached
        // ones and those past the end.
        EXPECT_EQ(int(shortWay.kind), int(general.kind));
        EXPECT_EQ(shortWay.integer, general.integer);
        EXPECT_EQ(std::bit_cast<quint64>(shortWay.real), std::bit_cast<quint64>(general.real));
    }
    // Index 1 is the 8-byte third. Index 3 is the 4-byte tenth, which compares equal only as the
    // float widened, not as the double 0.1. Index 7 is the 8-byte -7.
    EXPECT_EQ(reader.numberOf(1).real, third);
    EXPECT_EQ(reader.numberOf(3).real, double(tenth));
    EXPECT_EQ(qint64(reader.numberOf(7).integer), -7);
}

// findAll() answers as find() does for each of its keys, whatever
// dictionaries it met before: what it remembers of a dictionary's key
// references must hold only for the same references, read from the same
// list.
namespace {

constexpr BinaryPlistReader::ShortKeys shapeKeys = {
    QLatin1StringView("$class"),           QLatin1StringView("width"), QLatin1StringView("height"),
    QLatin1StringView("strokeMiterLimit"), QLatin1StringView("k00"),   QLatin1StringView("k09")};
constexpr BinaryPlistReader::ShortKeys manyKeys = {
    QLatin1StringView("k00"), QLatin1StringView("k01"),  QLatin1StringView("k02"), QLatin1StringView("k03"),
    QLatin1StringView("k04"), QLatin1StringView("k05"),  QLatin1StringView("k06"), QLatin1StringView("k07"),
    QLatin1StringView("k08"), QLatin1StringView("k09"),  QLatin1StringView("k10"), QLatin1StringView("k11"),
    QLatin1StringView("k12"), QLatin1StringView("k13"),  QLatin1StringView("k14"), QLatin1StringView("k15"),
    QLatin1StringView("k16"), QLatin1StringView("width")};

// A list of dictionaries whose values are integers counted from 1000,
// under keys stored once each, all held by the top array; references and
// offsets of two bytes.
class DictionaryList {
public:
    // Short puts the length in the marker's nibble. Long uses 0x5F with a one-byte integer length
    // even when the text is short. Utf16 writes each ASCII character as two bytes, the high byte
    // first and zero.
    enum class Form { Short, Long, Utf16 };
    // The key object for `text`, made at its first use in the form given.
    quint64 key(const std::string &text, Form form = Form::Short)
    {
        // The form of the first call decides: later calls for the same text return that object
        // whatever form they ask for.
        if (const auto found = m_keys.find(text); found != m_keys.end())
            return found->second;
        QByteArray bytes;
        const qsizetype length = qsizetype(text.size());
        if (form == Form::Utf16) {
            bytes.append(char(0x60 | length));
            for (const char c : text)
                bytes.append('\0').append(c);
        } else if (form == Form::Long || length >= 15) {
            bytes.append(char(0x5F)).append(char(0x10)).append(char(length)).append(text.c_str());
        } else {
            bytes.append(char(0x50 | length)).append(text.c_str());
        }
        m_objects.push_back(bytes);
        // The new key's index is the last object's.
        return m_keys[text] = m_objects.size() - 1;
    }
    // A dictionary of these keys (in this order); its index.
    quint64 dictionary(const std::vector<quint64> &keys)
    {
        QByteArray bytes;
        // Under 15 entries the count fits the nibble; otherwise 0xDF is followed by a two-byte
        // integer count.
        if (keys.size() < 15)
            bytes.append(char(0xD0 | keys.size()));
        else
            bytes.append(char(0xDF)).append(char(0x11)).append(ref(keys.size(), 2));
        for (const quint64 k : keys)
            bytes.append(ref(k, 2));
        // The values are placed right after the dictionary, so the first value's index is the
        // dictionary's index plus one. Each value is a distinct two-byte integer counted on from
        // 1000.
        const quint64 first = m_objects.size() + 1;
        for (size_t i = 0; i < keys.size(); ++i)
            bytes.append(ref(first + i, 2));
        m_objects.push_back(bytes);
        for (size_t i = 0; i < keys.size(); ++i)
            m_objects.push_back(QByteArray(1, char(0x11)) + bigEndian(m_next++, 2));
        m_dictionaries.push_back(first - 1);
        return first - 1;
    }
    QByteArray data() const
    {
        std::vector<QByteArray> objects = m_objects;
        // The top array always takes the 0xF length form with a two-byte count, and it is placed
        // last, so the top index is the last object's.
        QByteArray top(1, char(0xAF));
        top.append(char(0x11)).append(ref(m_dictionaries.size(), 2));
        for (const quint64 d : m_dictionaries)
            top.append(ref(d, 2));
        objects.push_back(top);
        return binaryList(objects, Trailer{.offsetSize = 2, .refSize = 2, .top = objects.size() - 1});
    }

private:
    std::vector<QByteArray> m_objects;
    std::map<std::string, quint64> m_keys;
    std::vector<quint64> m_dictionaries;
    quint64 m_next = 1000;
};

struct Look {
    size_t list; // which of the row's lists is open
    quint64 dictionary;
    const BinaryPlistReader::ShortKeys *keys;
    // How much of the output span findAll is given; slots past it must not be written.
    size_t room = BinaryPlistReader::ShortKeys::Capacity; // the span findAll() fills
};

struct LookRow {
    std::string name;
    std::vector<QByteArray> lists;
    std::vector<Look> looks;
};

std::vector<LookRow> lookRows()
{
    std::vector<LookRow> rows;
    using Form = DictionaryList::Form;
    const auto keysOf = [](DictionaryList &list, std::initializer_list<const char *> texts) {
        std::vector<quint64> keys;
        for (const char *text : texts)
            keys.push_back(list.key(text));
        return keys;
    };
    {
        DictionaryList list;
        const quint64 a = list.dictionary(keysOf(list, {"$class", "width", "height"}));
        // Both dictionaries use the same key objects in the same order, so their key reference
        // bytes are identical.
        const quint64 b = list.dictionary(keysOf(list, {"$class", "width", "height"}));
        rows.push_back({"the same keys in the same order, met again",
                        {list.data()},
                        {{0, a, &shapeKeys}, {0, b, &shapeKeys}, {0, a, &shapeKeys}}});
    }
    {
        DictionaryList list;
        const auto first =
            keysOf(list, {"k00", "k01", "k02", "k03", "k04", "k05", "k06", "k07", "k08", "k09"});
        // The first nine key references agree, and only the tenth differs.
        auto last = first;
        last.back() = list.key("k10");
        const quint64 a = list.dictionary(first);
        const quint64 b = list.dictionary(last);
        rows.push_back({"the same first keys and another last one",
                        {list.data()},
                        {{0, a, &manyKeys}, {0, b, &manyKeys}, {0, a, &shapeKeys}, {0, b, &shapeKeys}}});
    }
    {
        DictionaryList list;
        const quint64 a = list.dictionary(keysOf(list, {"$class", "width", "height"}));
        const quint64 b = list.dictionary(keysOf(list, {"height", "$class", "width"}));
        rows.push_back({"the same keys in another order",
                        {list.data()},
                        {{0, a, &shapeKeys}, {0, b, &shapeKeys}, {0, a, &shapeKeys}}});
    }
    {
        DictionaryList list;
        // Each key appears twice in one dictionary. findAll must pick the same entry as find.
        const quint64 a = list.dictionary(keysOf(list, {"width", "height", "width", "height"}));
        const quint64 b = list.dictionary(keysOf(list, {"width", "height", "width", "height"}));
        rows.push_back(
            {"a key stored twice: the first entry", {list.data()}, {{0, a, &shapeKeys}, {0, b, &shapeKeys}}});
    }
    {
        DictionaryList list;
        // width is stored as UTF-16, height in the forced long form, and strokeMiterLimit, at 16
        // characters, in the long form anyway.
        const std::vector<quint64> keys = {list.key("width", Form::Utf16), list.key("height", Form::Long),
                                           list.key("strokeMiterLimit"), list.key("$class")};
        const quint64 a = list.dictionary(keys);
        const quint64 b = list.dictionary(keys);
        rows.push_back({"keys stored as UTF-16 and in the long form",
                        {list.data()},
                        {{0, a, &shapeKeys}, {0, b, &shapeKeys}}});
    }
    {
        DictionaryList list;
        const auto keys = keysOf(list, {"k00", "k01", "k02", "k03", "k04", "k05", "k06", "k07", "k08", "k09",
                                        "k10", "k11", "k12", "k13", "k14", "k15", "k16", "width"});
        const quint64 a = list.dictionary(keys);
        const quint64 b = list.dictionary(keys);
        rows.push_back({"more keys found than are remembered",
                        {list.data()},
                        {{0, a, &manyKeys}, {0, b, &manyKeys}, {0, a, &manyKeys}}});
    }
    {
        DictionaryList list;
        std::vector<quint64> keys;
        // 300 entries take the 0xF count form. width sits at entry 280 and k09 at entry 3, among
        // keys that no looked-up key matches.
        for (int i = 0; i < 300; ++i)
            keys.push_back(list.key("f" + std::to_string(i)));
        keys[280] = list.key("width");
        keys[3] = list.key("k09");
        const quint64 a = list.dictionary(keys);
        const quint64 b = list.dictionary(keys);
        rows.push_back({"a key past the 256th entry",
                        {list.data()},
                        {{0, a, &shapeKeys}, {0, b, &shapeKeys}, {0, a, &manyKeys}}});
    }
    {
        DictionaryList list;
        const quint64 a = list.dictionary(keysOf(list, {"k09", "height", "width", "$class"}));
        const quint64 b = list.dictionary(keysOf(list, {"k09", "height", "width", "$class"}));
        // Room for only 2 and then 1 of the results, around a look with full room at a dictionary
        // with the same keys.
        rows.push_back({"a shorter span first, then a whole one",
                        {list.data()},
                        {{0, a, &shapeKeys, 2}, {0, b, &shapeKeys}, {0, a, &shapeKeys, 1}}});
    }
    {
        DictionaryList list;
        // The same dictionary is looked up alternately with two different key sets.
        const quint64 a = list.dictionary(keysOf(list, {"$class", "width", "k00", "k09"}));
        rows.push_back({"two readers' keys over the same dictionary",
                        {list.data()},
                        {{0, a, &shapeKeys}, {0, a, &manyKeys}, {0, a, &shapeKeys}, {0, a, &manyKeys}}});
    }
    {
        // The second list's dictionary holds the same bytes where the
        // first's key references were: other keys.
        DictionaryList first;
        const quint64 a = first.dictionary(keysOf(first, {"$class", "width", "height"}));
        DictionaryList second;
        const quint64 b = second.dictionary(keysOf(second, {"k00", "k09", "height"}));
        rows.push_back({"another list opened meanwhile",
                        {first.data(), second.data()},
                        {{0, a, &shapeKeys}, {1, b, &shapeKeys}, {0, a, &shapeKeys}}});
    }
    return rows;
}

} // namespace

TEST(BinaryPlistReader, FindAllAnswersAsFindWhateverItMetBefore)
{
    // Sentinel for slots that findAll must leave alone.
    const std::optional<BinaryPlistReader::Index> untouched = 0xDEAD;
    for (const LookRow &row : lookRows()) {
        SCOPED_TRACE(row.name);
        BinaryPlistReader reader;
        // No list index equals the list count, so the first look always opens its list, and the
        // reader reopens whenever a look names another list.
        size_t open = row.lists.size();
        for (const Look &look : row.looks) {
            if (look.list != open) {
                const Outcome<void> opened = reader.open(row.lists[look.list], PropertyListLimits());
                ASSERT_TRUE(opened) << opened.message().toStdString();
                open = look.list;
            }
            std::array<std::optional<BinaryPlistReader::Index>, BinaryPlistReader::ShortKeys::Capacity> found;
            found.fill(untouched);
            reader.findAll(look.dictionary, *look.keys, std::span(found).first(look.room));
            for (size_t k = 0; k < found.size(); ++k) {
                // Names the key in the trace; slots past the last key are traced under the last
                // key.
                SCOPED_TRACE((*look.keys)[std::min(k, look.keys->size() - 1)].toString().toStdString());
                // Within both the room and the key count, findAll must agree with find. Every
                // other slot must keep the sentinel, so findAll writes neither past its span nor
                // past its keys.
                if (k < look.room && k < look.keys->size())
                    EXPECT_EQ(found[k], reader.find(look.dictionary, (*look.keys)[k]));
                else
                    EXPECT_EQ(found[k], untouched);
            }
        }
    }
}
