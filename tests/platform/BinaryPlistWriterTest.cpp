#include "platform/BinaryPlistWriter.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace scrivane {
namespace {

using Ref = BinaryPlistWriter::Ref;

// A container to add: its kind and the scalars it holds, by name.
struct Added {
    char kind; // 'a' array, 'd' dictionary (names in key, value pairs)
    std::vector<std::string> holds;
};

// What a writer made of a list of objects: its bytes, the objects' places,
// how many values each unfolds to and how deep it is, and whether the
// whole is well formed; the ways that must write alike compare all of it.
struct Written {
    QByteArray bytes;
    std::vector<Ref> objects;
    std::vector<std::pair<quint64, quint32>> counts;
    bool sound = false;
};

Written finishWriting(BinaryPlistWriter &writer, const std::vector<Ref> &objects)
{
    Written written{{}, objects, {}, false};
    for (const Ref object : objects)
        written.counts.emplace_back(writer.unfolded(object), writer.height(object));
    const Ref top = writer.array(objects);
    written.bytes = writer.finish(top);
    written.sound = writer.wellFormed();
    return written;
}

void expectWrittenAlike(const Written &other, const Written &general)
{
    EXPECT_EQ(other.objects, general.objects);
    EXPECT_EQ(other.bytes, general.bytes);
    EXPECT_EQ(other.counts, general.counts);
    EXPECT_EQ(other.sound, general.sound);
}

// A list handed to a sink as it is written is the list finish() makes
// whole, each byte of it handed over once, whether it is written in one
// part or in two side by side, and however large its objects.  A sink that
// refuses a part fails the list.
TEST(BinaryPlistWriter, AListHandedOverAsItIsWrittenIsTheListMadeWhole)
{
    struct Case {
        const char *name;
        int texts;
        qsizetype dataBytes; // of one data object amid the texts, if any
    };
    const Case cases[] = {
        {"a few objects", 10, 0},
        {"enough objects to be written in two parts", 5 << 14, 0},
        {"a part holding an object larger than a part's usual size", 5 << 14, qsizetype(3) << 20},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        BinaryPlistWriter writer;
        std::vector<Ref> objects;
        for (int i = 0; i < row.texts; ++i) {
            objects.push_back(writer.string(QString::number(i)));
            if (row.dataBytes > 0 && i == row.texts / 3)
                objects.push_back(writer.data(QByteArray(row.dataBytes, 'd')));
        }
        const Ref top = writer.array(objects);
        const QByteArray whole = writer.finish(top);
        ASSERT_EQ(quint64(whole.size()), writer.finishedSize());

        test::Recorded recorded;
        ASSERT_TRUE(writer.finish(top, recorded.sink()));
        recorded.expectPartOf(whole, true);

        const int calls = int(recorded.callCount());
        for (const int refused : {0, calls / 2, calls - 1}) {
            SCOPED_TRACE(testing::Message() << "refusing call " << refused);
            std::atomic<int> call = 0;
            const auto refusing = [&](uint64_t, const char *, size_t) { return call++ != refused; };
            EXPECT_FALSE(writer.finish(top, refusing));
        }
    }
}

// A list of `objects` objects, the last the array of all the others (as an
// archive's list of objects is), with `dataBytes` of data amid them (after
// text `dataAt`, or a third of them).
struct StreamedList {
    int objects;
    qsizetype dataBytes = 0;
    int dataAt = -1;
    Ref add(BinaryPlistWriter &writer, int upTo = -1) const
    {
        std::vector<Ref> refs;
        const int texts = objects - 1 - (dataBytes > 0 ? 1 : 0);
        for (int i = 0; i < texts && (upTo < 0 || i < upTo); ++i) {
            refs.push_back(writer.string(QString::number(i)));
            if (dataBytes > 0 && i == (dataAt < 0 ? texts / 3 : dataAt))
                refs.push_back(writer.data(QByteArray(dataBytes, 'd')));
        }
        return upTo < 0 ? writer.array(refs) : 0;
    }
};

BinaryPlistWriter::Sizes foretelling(size_t objects)
{
    BinaryPlistWriter::Sizes sizes;
    sizes.objects = objects;
    return sizes;
}

// A list handed over while it is being added to is the list finish() makes,
// each byte handed over once, wherever its end falls among the stretches
// handed over together, whatever the size of its objects, as long as the
// count of objects foretold gives the width of references the list ends
// with.  One that ends with another width is found at finishing, and the
// list is then written whole again.
TEST(BinaryPlistWriter, AListHandedOverWhileItIsAddedToIsTheListFinishWrites)
{
    constexpr int stretch = 1 << 14;
    using Streamed = BinaryPlistWriter::Streamed;
    struct Case {
        const char *name;
        StreamedList list;
        size_t foretold;
        Streamed expected;
    };
    const Case cases[] = {
        {"ending just below a stretch's end", {5 * stretch - 1}, 5 * stretch, Streamed::Whole},
        {"ending at a stretch's end", {5 * stretch}, 5 * stretch, Streamed::Whole},
        {"ending just past a stretch's end", {5 * stretch + 1}, 5 * stretch, Streamed::Whole},
        {"another count of the same width", {5 * stretch + 1}, 200000, Streamed::Whole},
        {"a stretch holding one large object",
         {5 * stretch, qsizetype(3) << 20},
         5 * stretch,
         Streamed::Whole},
        // Offsets past 16 MiB take four bytes.
        {"past 16 MiB while streamed", {5 * stretch, qsizetype(17) << 20}, 5 * stretch, Streamed::Whole},
        {"past 16 MiB in the last objects",
         {5 * stretch, qsizetype(17) << 20, 5 * stretch - 10},
         5 * stretch,
         Streamed::Whole},
        {"references narrower than foretold", {40000}, 5 * stretch, Streamed::LaidOutOtherwise},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        BinaryPlistWriter writer;
        writer.reserve(foretelling(row.foretold));
        test::Recorded recorded;
        ASSERT_TRUE(writer.startStreaming(recorded.sink()));
        const Ref top = row.list.add(writer);
        EXPECT_EQ(writer.finishStreaming(top), row.expected);
        EXPECT_FALSE(writer.streaming());
        const QByteArray whole = writer.finish(top);
        if (row.expected == Streamed::Whole) {
            recorded.expectPartOf(whole, true);
            continue;
        }
        test::Recorded again;
        ASSERT_TRUE(writer.finish(top, again.sink()));
        again.expectPartOf(whole, true);
    }
}

// A stream hands over nothing once its sink refused a call (but what a
// call made beside it hands over), and nothing once it is stopped or its
// writer is gone; what it handed over until then is the list's.  Too small
// a list foretold starts none.
TEST(BinaryPlistWriter, AStreamHandsOverNothingOnceRefusedOrStopped)
{
    const StreamedList list{5 << 14};
    const size_t foretold = size_t(list.objects);
    BinaryPlistWriter plain;
    const QByteArray whole = plain.finish(list.add(plain));

    size_t calls = 0;
    {
        BinaryPlistWriter writer;
        writer.reserve(foretelling(foretold));
        test::Recorded recorded;
        ASSERT_TRUE(writer.startStreaming(recorded.sink()));
        ASSERT_EQ(writer.finishStreaming(list.add(writer)), BinaryPlistWriter::Streamed::Whole);
        calls = recorded.callCount();
    }
    ASSERT_GT(calls, 3u);
    for (const size_t refused : {size_t(0), calls / 2, calls - 1}) {
        SCOPED_TRACE(testing::Message() << "refusing call " << refused);
        BinaryPlistWriter writer;
        writer.reserve(foretelling(foretold));
        test::Recorded recorded;
        recorded.refusing = int(refused);
        ASSERT_TRUE(writer.startStreaming(recorded.sink()));
        EXPECT_EQ(writer.finishStreaming(list.add(writer)), BinaryPlistWriter::Streamed::Refused);
        // The offsets of the objects handed over go to the table beside the
        // last objects: the call made beside a refused one may still come.
        EXPECT_GE(recorded.callCount(), refused + 1);
        EXPECT_LE(recorded.callCount(), refused + 2);
        recorded.expectPartOf(whole, false);
    }

    enum class End { Stopped, WriterGone };
    for (const End end : {End::Stopped, End::WriterGone}) {
        SCOPED_TRACE(end == End::Stopped ? "stopped half-way" : "writer gone half-way");
        test::Recorded recorded;
        {
            BinaryPlistWriter writer;
            writer.reserve(foretelling(foretold));
            ASSERT_TRUE(writer.startStreaming(recorded.sink()));
            list.add(writer, list.objects / 2);
            if (end == End::Stopped) {
                writer.stopStreaming();
                EXPECT_FALSE(writer.streaming());
                const size_t stopped = recorded.callCount();
                const Ref top = list.add(writer);
                EXPECT_EQ(recorded.callCount(), stopped);
                test::Recorded again;
                ASSERT_TRUE(writer.finish(top, again.sink()));
                again.expectPartOf(writer.finish(top), true);
            }
        }
        recorded.expectPartOf(whole, false);
    }

    BinaryPlistWriter small;
    small.reserve(foretelling(4 * (1 << 14) - 1));
    test::Recorded unused;
    EXPECT_FALSE(small.startStreaming(unused.sink()));
    EXPECT_FALSE(small.streaming());
}

// Equal containers are one object, however many containers before them
// hold the same newest object, whatever their kind; any other container is
// an object of its own.
TEST(BinaryPlistWriter, EqualContainersAreOneObjectAndOthersStayApart)
{
    struct Case {
        const char *name;
        std::vector<Added> added;
        std::vector<int> sameAs; // per container: the earlier one it is, or -1
    };
    const std::vector<Case> cases = {
        {"met again at once", {{'a', {"x", "y"}}, {'a', {"x", "y"}}}, {-1, 0}},
        {"same newest, other elements",
         {{'a', {"x", "z"}}, {'a', {"y", "z"}}, {'a', {"y", "z"}}, {'a', {"x", "z"}}},
         {-1, -1, 1, 0}},
        {"third of one newest met again",
         {{'a', {"z"}}, {'a', {"x", "z"}}, {'a', {"y", "z"}}, {'a', {"y", "z"}}, {'a', {"x", "z"}}},
         {-1, -1, -1, 2, 1}},
        {"same references, other order",
         {{'a', {"x", "y"}}, {'a', {"y", "x"}}, {'a', {"y", "x"}}},
         {-1, -1, 1}},
        {"array and dictionary of the same references",
         {{'a', {"k", "v"}}, {'d', {"k", "v"}}, {'d', {"k", "v"}}},
         {-1, -1, 1}},
        {"empty ones", {{'a', {}}, {'d', {}}, {'a', {}}, {'d', {}}}, {-1, -1, 0, 1}},
        {"a container held by others",
         {{'a', {"x"}}, {'a', {"#0", "y"}}, {'a', {"#0", "y"}}, {'a', {"#1"}}, {'a', {"#1"}}},
         {-1, -1, 1, -1, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BinaryPlistWriter writer;
        std::map<std::string, Ref> scalars;
        std::vector<Ref> containers;
        // Scalars are written before the containers that hold them; "#n"
        // names the n-th container added.
        const auto ref = [&](const std::string &name) {
            if (name[0] == '#')
                return containers.at(size_t(std::stoi(name.substr(1))));
            const auto found = scalars.find(name);
            return found != scalars.end() ? found->second
                                          : scalars[name] = writer.string(QString::fromStdString(name));
        };
        for (const Added &added : c.added) {
            std::vector<Ref> refs;
            for (const std::string &name : added.holds)
                refs.push_back(ref(name));
            if (added.kind == 'a') {
                containers.push_back(writer.array(refs.data(), refs.size()));
                continue;
            }
            std::vector<std::pair<Ref, Ref>> entries;
            for (size_t i = 0; i + 1 < refs.size(); i += 2)
                entries.emplace_back(refs[i], refs[i + 1]);
            containers.push_back(writer.dictionary(entries));
        }
        ASSERT_EQ(containers.size(), c.sameAs.size());
        for (size_t i = 0; i < containers.size(); ++i) {
            if (c.sameAs[i] >= 0) {
                EXPECT_EQ(containers[i], containers[size_t(c.sameAs[i])]) << "container " << i;
                continue;
            }
            for (size_t j = 0; j < i; ++j)
                EXPECT_NE(containers[i], containers[j]) << "containers " << j << " and " << i;
        }
    }
}

// An object of numbers written at once is the list that writing each number
// and then the dictionary of them makes, byte for byte, whatever numbers it
// holds and whatever was written before; and it is counted as the reader's
// check counts that dictionary, whatever its last value and keys are.
TEST(BinaryPlistWriter, NumberDictionaryWritesWhatTheGeneralWayWrites)
{
    const auto integer = [](qint64 value) { return ArchivedNumber{nullptr, true, value, 0}; };
    const auto single = [](float value) { return ArchivedNumber{nullptr, false, 0, value}; };
    const float infinity = std::numeric_limits<float>::infinity();
    // What the last entry holds besides the usual reference to a class.
    enum class Last { Reference, Container, KeyWithNul };
    struct Case {
        const char *name;
        std::vector<std::vector<ArchivedNumber>> objects;
        Last last = Last::Reference;
    };
    const std::vector<Case> cases = {
        {"integers small, large and negative",
         {{integer(0), integer(255), integer(256), integer(-1), integer(qint64(1) << 40)}}},
        {"reals of every kind",
         {{single(0.5f), single(-0.0f), single(0.0f), single(infinity), single(-infinity),
           single(std::numeric_limits<float>::quiet_NaN())},
          {single(std::numeric_limits<float>::denorm_min()), single(3.0e38f)}}},
        {"an object met again", {{integer(1), single(0.25f)}, {integer(1), single(0.25f)}}},
        {"numbers met before in a new object", {{integer(1), single(0.25f)}, {single(0.25f), integer(1)}}},
        {"an integer and a real of one value", {{integer(1)}, {single(1.0f)}}},
        {"no numbers", {{}, {}}},
        {"a container as the last value", {{integer(1), single(0.25f)}, {}}, Last::Container},
        {"a last key holding NUL", {{integer(2)}}, Last::KeyWithNul},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto write = [&c](bool atOnce) {
            BinaryPlistWriter writer;
            std::vector<Ref> keys;
            for (const char *key : {"a", "b", "c", "d", "e", "f"})
                keys.push_back(writer.utf8String(key));
            std::pair<Ref, Ref> last{writer.utf8String("$class"), writer.uid(1)};
            if (c.last == Last::Container) {
                const std::vector<Ref> inner{writer.uid(2), writer.integer(3)};
                last.second = writer.array({writer.array(inner), writer.uid(4)});
            } else if (c.last == Last::KeyWithNul) {
                last.first = writer.utf8String(std::string_view("$cl\0ss", 6));
            }
            std::vector<Ref> objects;
            for (const std::vector<ArchivedNumber> &numbers : c.objects) {
                if (atOnce) {
                    objects.push_back(
                        writer.numberDictionary(keys.data(), numbers.data(), numbers.size(), last));
                    continue;
                }
                std::vector<std::pair<Ref, Ref>> entries;
                for (size_t i = 0; i < numbers.size(); ++i)
                    entries.emplace_back(keys[i], numbers[i].isInteger
                                                      ? writer.integer(numbers[i].integer)
                                                      : writer.real(double(numbers[i].real)));
                entries.push_back(last);
                objects.push_back(writer.dictionary(entries));
            }
            return finishWriting(writer, objects);
        };
        const Written general = write(false);
        const Written atOnce = write(true);
        expectWrittenAlike(atOnce, general);
        EXPECT_EQ(atOnce.sound, c.last != Last::KeyWithNul);
    }
}

// The usual archived objects written by the calls made for them (an object
// of two entries; a dictionary and the list of its values at once) are the
// list that the general calls make, byte for byte, and are counted and
// shared alike, whatever their values hold and whatever was written before.
TEST(BinaryPlistWriter, FewEntriesWriteWhatTheGeneralWayWrites)
{
    // An object: a dictionary of the values named (else an object of the
    // first value and its class).  "uN" is a reference to N, "iN" the
    // integer N, "list" an array holding an array, "nul" a key holding NUL
    // (as the dictionary's or object's first key).
    struct Object {
        bool dictionary;
        std::vector<std::string> values;
        bool keyWithNul = false;
    };
    struct Case {
        const char *name;
        std::vector<Object> objects;
    };
    const std::vector<Case> cases = {
        {"references", {{false, {"u5"}}, {true, {"u6", "u7", "u8"}}}},
        {"met again", {{false, {"u5"}}, {false, {"u5"}}, {true, {"u6", "u7"}}, {true, {"u6", "u7"}}}},
        {"a list of values met before in a new dictionary",
         {{true, {"u6", "u7"}}, {true, {"u6", "u7"}, true}}},
        {"values holding containers", {{false, {"list"}}, {true, {"u1", "list", "i3"}}}},
        {"no values", {{true, {}}, {true, {}}}},
        {"keys holding NUL", {{false, {"u5"}, true}, {true, {"u6"}, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto write = [&c](bool fixed) {
            BinaryPlistWriter writer;
            const Ref keysKey = writer.utf8String("NS.keys");
            const Ref objectsKey = writer.utf8String("NS.objects");
            const Ref classKey = writer.utf8String("$class");
            const Ref valuesKey = writer.utf8String("$0");
            const Ref nulKey = writer.utf8String(std::string_view("N\0S", 3));
            const Ref classRef = writer.uid(1);
            const Ref keyList = writer.array({writer.uid(2), writer.uid(3)});
            const Ref list = writer.array({writer.array({writer.uid(4), writer.integer(3)}), writer.uid(4)});
            std::vector<Ref> objects;
            for (const Object &object : c.objects) {
                std::vector<Ref> values;
                for (const std::string &name : object.values)
                    values.push_back(name == "list"   ? list
                                     : name[0] == 'u' ? writer.uid(quint64(std::stoi(name.substr(1))))
                                                      : writer.integer(std::stoi(name.substr(1))));
                if (!object.dictionary) {
                    const std::pair<Ref, Ref> first{object.keyWithNul ? nulKey : valuesKey, values.at(0)};
                    objects.push_back(fixed ? writer.dictionary<2>({{first, {classKey, classRef}}})
                                            : writer.dictionary({first, {classKey, classRef}}));
                    continue;
                }
                const Ref firstKey = object.keyWithNul ? nulKey : keysKey;
                objects.push_back(fixed
                                      ? writer.keyedDictionary({firstKey, keyList}, objectsKey, values.data(),
                                                               values.size(), {classKey, classRef})
                                      : writer.dictionary({{firstKey, keyList},
                                                           {objectsKey, writer.array(values)},
                                                           {classKey, classRef}}));
            }
            return finishWriting(writer, objects);
        };
        expectWrittenAlike(write(true), write(false));
    }
}

} // namespace
} // namespace scrivane
