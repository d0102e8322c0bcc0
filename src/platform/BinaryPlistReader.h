#pragma once

#include "platform/Outcome.h"
#include "platform/PropertyList.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace scrivane {

// Eight bytes read as a big-endian number.  Qt's byte swap is written as
// shifts that large functions do not inline: the typed readers called it
// out of line for every reference they read.
Q_ALWAYS_INLINE quint64 bigEndian64(const void *bytes)
{
    quint64 value;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap64(value);
    else
        return value;
}

// Reads a binary property list ("bplist00") in place: `open` checks the
// whole structure once, then values are read straight from the data by
// object index, without building a tree.  The check is what makes the data
// safe to walk: every offset, length and reference lies inside the data,
// widths are 1, 2, 3, 4 or 8 bytes, dictionary keys are strings without NUL
// characters, UTF-16 text is well formed, no container contains itself,
// nesting and the unfolded size stay within the limits.
//
// The accessors expect indices met while walking from `top()` (a reference
// found in a container); an index that cannot be read reads as Invalid or
// as an empty value, never outside the data.
class BinaryPlistReader {
public:
    using Index = quint64;
    enum class Kind : quint8 { Invalid, Boolean, Integer, Real, Date, Data, String, Uid, Array, Dictionary };

    // Unreadable, with the reason, when the data is not a well-formed
    // binary list or passes the limits.
    Outcome<void> open(const QByteArray &data, const PropertyListLimits &limits);

    Index top() const { return m_top; }
    Q_ALWAYS_INLINE Kind kind(Index index) const
    {
        // The check reaches no object of a marker that is no kind: each
        // is told by its high nibble (0 only for the booleans).
        static constexpr Kind kinds[16] = {Kind::Boolean, Kind::Integer,    Kind::Real,    Kind::Date,
                                           Kind::Data,    Kind::String,     Kind::String,  Kind::Invalid,
                                           Kind::Uid,     Kind::Invalid,    Kind::Array,   Kind::Invalid,
                                           Kind::Invalid, Kind::Dictionary, Kind::Invalid, Kind::Invalid};
        return reached(index) ? kinds[m_bytes[offsetOf(index)] >> 4] : Kind::Invalid;
    }

    bool boolean(Index index) const;
    // Integers as stored (negative numbers are 64-bit two's complement).
    quint64 integer(Index index) const;
    double real(Index index) const;
    // A number (boolean, integer or real) with its header read once: its
    // kind (Invalid for any other value), a boolean as 0 or 1 and an
    // integer as integer() reads them, a real as real() reads it.
    struct Number {
        Kind kind = Kind::Invalid;
        quint64 integer = 0;
        double real = 0;
    };
    Number number(Index index) const;
    // Seconds from 2001-01-01 00:00 UTC.
    double date(Index index) const;
    quint64 uid(Index index) const
    {
        if (!reached(index))
            return 0;
        const size_t at = offsetOf(index);
        const quint8 marker = m_bytes[at];
        return (marker >> 4) == 0x8 ? readUInt(at + 1, (marker & 0x0F) + 1u) : 0;
    }
    QString string(Index index) const;
    QByteArray data(Index index) const;
    // The value of a reference object, in one step; false for any other.
    Q_ALWAYS_INLINE bool uidIf(Index index, quint64 &value) const
    {
        if (index >= m_flags.size() || !(m_flags[size_t(index)] & IsUid))
            return false;
        value = checkedUid(index);
        return true;
    }

    // The elements of an array, found once for reading many: element(run,
    // i) answers as element(array, i) does.
    struct Run {
        size_t at = 0;
        quint64 count = 0;
    };
    Run elements(Index array) const
    {
        Run run;
        elementsIf(array, run);
        return run;
    }
    // elements(), false (leaving `run` as it is) for anything but an array:
    // the kind and the run told in one reading of the header.
    Q_ALWAYS_INLINE bool elementsIf(Index array, Run &run) const
    {
        if (!reached(array))
            return false;
        size_t at = offsetOf(array);
        const quint8 marker = m_bytes[at++];
        if ((marker >> 4) != 0xA)
            return false;
        const quint64 count = countAfter(marker, at);
        run = Run{at, count};
        return true;
    }
    Q_ALWAYS_INLINE Index element(const Run &run, quint64 i) const
    {
        return i < run.count ? readUInt(run.at + i * m_refSize, m_refSize) : m_objectCount;
    }

    // Elements of an array, entries of a dictionary; 0 for other kinds.
    quint64 count(Index index) const
    {
        const Object o = object(index);
        const Kind k = kindOf(o.marker);
        return k == Kind::Array || k == Kind::Dictionary ? o.count : 0;
    }
    Index element(Index array, quint64 i) const { return slot(array, Kind::Array, i, 0); }
    Index key(Index dictionary, quint64 i) const { return slot(dictionary, Kind::Dictionary, i, 0); }
    Index value(Index dictionary, quint64 i) const { return slot(dictionary, Kind::Dictionary, i, 1); }
    // The value of the first entry stored under `key`.
    std::optional<Index> find(Index dictionary, QAnyStringView key) const;
    bool stringEquals(Index index, QAnyStringView text) const;
    // Text stored as fewer than 15 ASCII characters without NUL (as keys
    // are stored): its characters, and packed as ShortKeys packs keys.
    struct ShortText {
        QLatin1StringView text;
        quint64 low = 0;  // characters 0 to 7, the first in the lowest byte
        quint64 high = 0; // characters 8 to 14
    };
    // Whether the value is such text (which string() reads as the same
    // characters, byte for byte).
    bool shortText(Index index, ShortText &found) const
    {
        if (!reached(index))
            return false;
        const size_t at = offsetOf(index);
        const quint8 marker = m_bytes[at];
        const unsigned length = marker & 0x0Fu;
        if ((marker >> 4) != 0x5 || length == 0x0F)
            return false;
        // The offset table and the trailer follow every object: the 16
        // bytes after the marker can be read, those past the text masked.
        const quint64 lowMask = length >= 8 ? ~quint64(0) : (quint64(1) << (8 * length)) - 1;
        const quint64 highMask = length <= 8 ? 0 : (quint64(1) << (8 * (length - 8))) - 1;
        const quint64 low = qFromLittleEndian<quint64>(m_bytes + at + 1) & lowMask;
        const quint64 high = qFromLittleEndian<quint64>(m_bytes + at + 9) & highMask;
        // No byte of 0x80 or above, then none zero among the text's bytes:
        // a byte below 0x80 stays below it after adding 0x7F only when 0.
        constexpr quint64 highBits = 0x8080808080808080ULL;
        constexpr quint64 sevenF = 0x7F7F7F7F7F7F7F7FULL;
        if (((low | high) & highBits) != 0 || (~(low + sevenF) & highBits & lowMask) != 0 ||
            (~(high + sevenF) & highBits & highMask) != 0)
            return false;
        found.text = QLatin1StringView(reinterpret_cast<const char *>(m_bytes + at + 1), qsizetype(length));
        found.low = low;
        found.high = high;
        return true;
    }
    // Up to 32 keys of fewer than 32 ASCII characters each, made once (at
    // compile time) for findAll() and for matching ShortText: the first 16
    // characters of each key zero-padded to 16 bytes, compared with stored
    // text of the same length at once.  Keys of 15 characters or more are
    // stored in another form and compared character by character.
    class ShortKeys {
    public:
        static constexpr size_t Capacity = 32;
        static constexpr size_t Longest = 31;
        constexpr ShortKeys(std::initializer_list<QLatin1StringView> keys)
            : ShortKeys(std::span<const QLatin1StringView>(keys.begin(), keys.size()))
        {
        }
        constexpr explicit ShortKeys(std::span<const QLatin1StringView> keys)
        {
            Q_ASSERT(keys.size() <= Capacity);
            for (const QLatin1StringView key : keys) {
                Q_ASSERT(key.size() <= qsizetype(Longest));
                m_keys[m_count] = key;
                for (qsizetype c = 0; c < key.size() && c < 16; ++c) {
                    const quint64 byte = quint64(quint8(key[c].toLatin1()));
                    Q_ASSERT(byte < 0x80);
                    if (c < 8)
                        m_low[m_count] |= byte << (8 * c);
                    else
                        m_high[m_count] |= byte << (8 * (c - 8));
                }
                m_byLength[size_t(key.size())] |= quint32(1u) << m_count;
                ++m_count;
            }
        }
        size_t size() const { return m_count; }
        QLatin1StringView operator[](size_t k) const { return m_keys[k]; }
        std::span<const QLatin1StringView> names() const { return std::span(m_keys).first(m_count); }
        // Which key `text` is, or -1.
        int indexOf(const ShortText &text) const
        {
            for (quint32 same = m_byLength[size_t(text.text.size())]; same; same &= same - 1) {
                const int k = std::countr_zero(same);
                if (m_low[size_t(k)] == text.low && m_high[size_t(k)] == text.high)
                    return k;
            }
            return -1;
        }
        // Which key `text` is, compared character by character, or -1.
        int indexOf(QStringView text) const
        {
            if (text.size() > qsizetype(Longest))
                return -1;
            for (quint32 same = m_byLength[size_t(text.size())]; same; same &= same - 1) {
                const int k = std::countr_zero(same);
                if (text == m_keys[size_t(k)])
                    return k;
            }
            return -1;
        }

    private:
        friend class BinaryPlistReader;
        std::array<QLatin1StringView, Capacity> m_keys{};
        std::array<quint64, Capacity> m_low{};
        std::array<quint64, Capacity> m_high{};
        std::array<quint32, Longest + 1> m_byLength{}; // the keys of each length, a bit each
        size_t m_count = 0;
    };
    // find() for each of `keys` (into `found`), in one pass over the
    // dictionary's entries.  Which of `keys` a key object is, once found,
    // is remembered for the next dictionary (a writer stores each key once
    // and every object of a class refers to the same ones): `keys` must
    // live as long as the reader (made once, as constants are).
    void findAll(Index dictionary, const ShortKeys &keys, std::span<std::optional<Index>> found) const;

    // How often a reader walking down from the top meets each reference
    // object (2 standing for "more than one"), for each one reached:
    // f(uid value, uses).  What a container holds is met as often as the
    // container.  Not to be relied on when sharesContainers() says that a
    // reference may be stored in the dictionary form {"CF$UID": n}.
    template <class F> void forEachUid(const F &f) const
    {
        // Eight objects' flags at a time, and all that is read of the data
        // in locals (`f` may write bytes, which the compiler must assume
        // may alias the members): a third of an archive's objects are
        // references.
        const quint8 *const flags = m_flags.data();
        const size_t count = m_flags.size();
        const quint8 *const bytes = m_bytes;
        const quint8 *const table = m_bytes + m_tableOffset;
        const size_t offsetSize = m_offsetSize;
        const unsigned offsetShift = 64u - 8u * m_offsetSize;
        constexpr quint64 uidBits = 0x0101010101010101ULL * IsUid;
        for (size_t first = 0; first < count; first += 8) {
            quint64 eight = 0;
            if (count - first >= 8) [[likely]]
                std::memcpy(&eight, flags + first, 8);
            else
                std::memcpy(&eight, flags + first, count - first);
            eight = qFromLittleEndian(eight);
            for (quint64 uids = eight & uidBits; uids != 0; uids &= uids - 1) {
                const unsigned bit = unsigned(std::countr_zero(uids));
                const quint8 objectFlags = quint8(eight >> (bit & ~7u));
                const size_t at = size_t(bigEndian64(table + (first + bit / 8) * offsetSize) >> offsetShift);
                f(uidAt(bytes, at), quint8((objectFlags & UsesMask) / UsesOne));
            }
        }
    }
    bool sharesContainers() const { return m_sharesContainers; }

    // Scalars as values; false for containers and references.
    bool toValue(Index index, PropertyList &value) const;
    // A whole tree without references (the first of duplicate keys wins);
    // Unreadable for one that holds a reference or a value of no kind.
    Outcome<PropertyList> toPropertyList(Index index) const;

    // real() of a real (of 4 or 8 bytes), in one step; false, leaving
    // `value` as it is, for any other value.
    Q_ALWAYS_INLINE bool realIf(Index index, double &value) const
    {
        return reached(index) && realAt(offsetOf(index), value);
    }

    // number(), with the reals and the integers of up to 8 bytes that
    // nearly every stored number is read here without a whole header (the
    // check found them sound); any other value answers through number().
    Q_ALWAYS_INLINE Number numberOf(Index index) const
    {
        if (reached(index)) {
            const size_t at = offsetOf(index);
            if (double real = 0; realAt(at, real))
                return Number{Kind::Real, 0, real};
            const quint8 marker = m_bytes[at];
            if ((marker >> 4) == 0x1 && (marker & 0x0F) <= 3)
                return Number{Kind::Integer, readUInt(at + 1, 1u << (marker & 0x0F)), 0};
        }
        return number(index);
    }

private:
    struct Object {
        quint8 marker = 0;
        quint64 count = 0; // bytes, UTF-16 units, elements or entries
        size_t at = 0;     // where the payload (or the references) starts
    };

    // uid() of an object the check found to be a reference (of 1 to 4 or
    // 8 bytes, each width a sound one).
    Q_ALWAYS_INLINE quint64 checkedUid(Index index) const
    {
        const size_t at =
            size_t(bigEndian64(m_bytes + m_tableOffset + index * m_offsetSize) >> (64u - 8u * m_offsetSize));
        return uidAt(m_bytes, at);
    }
    // The value of such a reference starting at `at`.
    static quint64 uidAt(const quint8 *bytes, size_t at)
    {
        return bigEndian64(bytes + at + 1) >> (56u - 8u * (bytes[at] & 0x0Fu));
    }
    // Big-endian, 1 to 8 bytes (0 for none).  Whatever is read starts
    // before the 32-byte trailer or at 8, 16 or 24 bytes into it, so 8
    // bytes can always be loaded and the ones not wanted shifted out: no
    // branch on the width, read for every reference and offset.
    Q_ALWAYS_INLINE quint64 readUInt(size_t at, unsigned bytes) const
    {
        if (bytes - 1u < 8u)
            return bigEndian64(m_bytes + at) >> (64u - 8u * bytes);
        return 0;
    }
    quint64 reference(const Object &object, quint64 i) const
    {
        return readUInt(object.at + i * m_refSize, m_refSize);
    }
    quint64 integerOf(const Object &o) const;
    double realOf(const Object &o) const;
    QString stringOf(const Object &o) const;
    QByteArray dataOf(const Object &o) const;
    // What open() does, the reason of a failure in `error`.
    bool check(const QByteArray &data, const PropertyListLimits &limits, QString *error);
    // What toPropertyList() does, recursively.
    std::optional<PropertyList> treeOf(Index index, QString *error) const;
    bool checkGraph(const PropertyListLimits &limits, QString *error);
    // The two ways checkGraph() goes: one pass in index order over a list
    // laid out children first (as the writer lays archives out), which
    // tells only whether the list is taken; and the walk from the top,
    // which takes any layout and finds the first fault.
    bool checkChildrenFirst(const PropertyListLimits &limits);
    bool walkFromTop(const PropertyListLimits &limits, QString *error);
    // Marks what shared containers hold as met at each of their uses, then
    // drops the check's own marks.
    void finishFlags(std::vector<Index> &sharedContainers);
    std::optional<Index> findAnyText(const Object &dictionary, QAnyStringView key) const;
    bool isAsciiKey(Index keyIndex, const char *ascii, quint64 length, QAnyStringView key) const;
    // Which of `keys` the text at `keyIndex` (reached) is, or -1.
    int keySlot(Index keyIndex, const ShortKeys &keys) const;
    std::optional<Index> findShort(const Object &o, const char *ascii, quint8 marker) const;
    Q_ALWAYS_INLINE bool reached(Index index) const
    {
        return index < m_flags.size() && (m_flags[size_t(index)] & Reached);
    }
    // Of an object the check reached (so the list is open and its offset
    // width a sound one).
    Q_ALWAYS_INLINE size_t offsetOf(Index index) const
    {
        return size_t(bigEndian64(m_bytes + m_tableOffset + index * m_offsetSize) >>
                      (64u - 8u * m_offsetSize));
    }
    // The real (of 4 or 8 bytes) whose marker is at `at`; false, leaving
    // `value` as it is, for any other object.
    Q_ALWAYS_INLINE bool realAt(size_t at, double &value) const
    {
        const quint8 marker = m_bytes[at];
        if (marker == 0x22)
            value = double(std::bit_cast<float>(quint32(readUInt(at + 1, 4))));
        else if (marker == 0x23)
            value = std::bit_cast<double>(readUInt(at + 1, 8));
        else
            return false;
        return true;
    }
    // The count in a header of a data, a text or a container whose marker
    // is `marker`, `at` just past the marker: past the count afterwards.
    Q_ALWAYS_INLINE quint64 countAfter(quint8 marker, size_t &at) const
    {
        if ((marker & 0x0F) != 0x0F)
            return marker & 0x0Fu;
        const unsigned bytes = 1u << (m_bytes[at] & 0x0F);
        const quint64 count = readUInt(at + 1, bytes);
        at += 1 + bytes;
        return count;
    }
    // The header of an object the check reached (marker 0 for any other),
    // read again from the data: the check found it sound.
    Q_ALWAYS_INLINE Object object(Index index) const
    {
        Object o;
        if (!reached(index))
            return o;
        size_t at = offsetOf(index);
        const quint8 marker = m_bytes[at++];
        const quint8 low = marker & 0x0F;
        o.marker = marker;
        switch (marker >> 4) {
        case 0x1:
        case 0x2:
            o.count = 1u << low;
            break;
        case 0x3:
            o.count = 8;
            break;
        case 0x8:
            o.count = low + 1u;
            break;
        case 0x4:
        case 0x5:
        case 0x6:
        case 0xA:
        case 0xD:
            o.count = countAfter(marker, at);
            break;
        default:
            break;
        }
        o.at = at;
        return o;
    }
    static Kind kindOf(quint8 marker)
    {
        // By the high nibble; markers 0x08 and 0x09 are the booleans.
        static constexpr Kind kinds[16] = {Kind::Invalid, Kind::Integer,    Kind::Real,    Kind::Date,
                                           Kind::Data,    Kind::String,     Kind::String,  Kind::Invalid,
                                           Kind::Uid,     Kind::Invalid,    Kind::Array,   Kind::Invalid,
                                           Kind::Invalid, Kind::Dictionary, Kind::Invalid, Kind::Invalid};
        if ((marker >> 4) == 0)
            return marker == 0x08 || marker == 0x09 ? Kind::Boolean : Kind::Invalid;
        return kinds[marker >> 4];
    }
    // Reference `i` of an array (part 0) or the key (part 0) or value
    // (part 1) `i` of a dictionary; m_objectCount when there is none.
    Q_ALWAYS_INLINE Index slot(Index container, Kind expected, quint64 i, quint64 part) const
    {
        const Object o = object(container);
        if (kindOf(o.marker) != expected || i >= o.count)
            return m_objectCount;
        return readUInt(o.at + (part * o.count + i) * m_refSize, m_refSize);
    }

    // What the check found of each object, a byte each: an archive holds
    // hundreds of thousands of small objects, and the headers are read
    // again from the data in a few steps.
    enum Flag : quint8 {
        Reached = 0x01,  // checked; nothing else is read
        SoundKey = 0x02, // checked as a dictionary key
        UsesOne = 0x04,  // references to it from containers, at most 2
        UsesMask = 0x0C,
        Shared = 0x10, // a container referred to more than once
        IsUid = 0x20,
        // Only while the check runs: an array or dictionary, and one whose
        // contents are being walked.
        Container = 0x40,
        Open = 0x80,
    };
    std::vector<quint8> m_flags;
    // findAll(): the key of `keys` (its position, -1 for none) that the
    // text at `index` is, by a hash of both (256 places: the top byte).  The text does not change, so what
    // was found holds; an entry is only replaced.
    struct KnownKey {
        const ShortKeys *keys = nullptr;
        Index index = 0;
        int slot = -1;
    };
    mutable std::array<KnownKey, 256> m_knownKeys{};
    // findAll(): what was found in a dictionary whose key references are
    // those of `run` (in the data), byte for byte: the dictionaries of one
    // class refer to the same key objects in the same order, so the same
    // entries hold the same keys.  Found by a hash of the keys' place and
    // the run's count and first bytes, two runs for each hash.
    struct KnownRun {
        static constexpr size_t MostFound = 14;
        const ShortKeys *keys = nullptr;
        const quint8 *run = nullptr; // `count` key references
        quint32 count = 0;
        quint8 foundCount = 0;
        std::array<quint8, MostFound> slots{};   // a key of `keys`...
        std::array<quint8, MostFound> entries{}; // ...first stored as this entry
    };
    mutable std::array<KnownRun, 64> m_knownRuns{};
    Q_NEVER_INLINE void findAnew(const Object &dictionary, const ShortKeys &keys,
                                 std::span<std::optional<Index>> found, KnownRun *place) const;
    QByteArray m_data; // keeps the bytes alive
    const quint8 *m_bytes = nullptr;
    unsigned m_offsetSize = 0;
    unsigned m_refSize = 0;
    quint64 m_objectCount = 0;
    Index m_top = 0;
    size_t m_tableOffset = 0;
    bool m_sharesContainers = false;
};

} // namespace scrivane
