#include "BinaryPlistReader.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace scrivane {

namespace {

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// What the check can find wrong with a list, each said in one place.
enum class Fault : quint8 {
    Missing,
    Outside,
    UnknownKind,
    BadInteger,
    BadReal,
    BadDate,
    BadUtf16,
    BadReference,
    ReferenceOutOfRange,
    RunsPast,
    LengthOutside,
    LengthNotInteger,
    RefersToMissing,
    KeyNotString,
    KeyHoldsNul,
    ContainsItself,
};

// `index` is the object at fault (for RefersToMissing the container).
Q_DECL_COLD_FUNCTION Q_NEVER_INLINE bool refuse(QString *error, Fault fault, quint64 index)
{
    if (!error)
        return false;
    switch (fault) {
    case Fault::Missing:
        *error = QStringLiteral("binary property list: object %1 does not exist").arg(index);
        break;
    case Fault::Outside:
        *error = QStringLiteral("binary property list: object %1 lies outside the data").arg(index);
        break;
    case Fault::UnknownKind:
        *error = QStringLiteral("binary property list: object %1 has an unknown kind").arg(index);
        break;
    case Fault::BadInteger:
        *error = QStringLiteral("binary property list: integer %1 is malformed").arg(index);
        break;
    case Fault::BadReal:
        *error = QStringLiteral("binary property list: real %1 is malformed").arg(index);
        break;
    case Fault::BadDate:
        *error = QStringLiteral("binary property list: date %1 is malformed").arg(index);
        break;
    case Fault::BadUtf16:
        *error = QStringLiteral("binary property list: string %1 is not valid UTF-16").arg(index);
        break;
    case Fault::BadReference:
        *error = QStringLiteral("binary property list: reference %1 is malformed").arg(index);
        break;
    case Fault::ReferenceOutOfRange:
        *error = QStringLiteral("binary property list: reference %1 is out of range").arg(index);
        break;
    case Fault::RunsPast:
        *error = QStringLiteral("binary property list: object %1 runs past the end of the data").arg(index);
        break;
    case Fault::LengthOutside:
        *error = QStringLiteral("binary property list: an object's length lies outside the data");
        break;
    case Fault::LengthNotInteger:
        *error = QStringLiteral("binary property list: an object's length is not a valid integer");
        break;
    case Fault::RefersToMissing:
        *error = QStringLiteral("binary property list: object %1 refers to a missing object").arg(index);
        break;
    case Fault::KeyNotString:
        *error = QStringLiteral("binary property list: a dictionary key is not a string");
        break;
    case Fault::KeyHoldsNul:
        *error = QStringLiteral("binary property list: a dictionary key holds a NUL character");
        break;
    case Fault::ContainsItself:
        *error = QStringLiteral("binary property list: object %1 contains itself").arg(index);
        break;
    }
    return false;
}

Q_DECL_COLD_FUNCTION Q_NEVER_INLINE bool tooDeep(QString *error, int maxDepth)
{
    return fail(error, QStringLiteral("property list nests deeper than %1 levels").arg(maxDepth));
}

Q_DECL_COLD_FUNCTION Q_NEVER_INLINE bool tooMany(QString *error, quint64 maxNodes)
{
    return fail(error, QStringLiteral("property list holds more than %1 values").arg(maxNodes));
}

// Property-list dates count seconds from 2001-01-01 00:00 UTC.
constexpr qint64 referenceDateMs = 978307200000LL;

// The format: a header, the objects, a table of object offsets and a
// 32-byte trailer giving the sizes of offsets and object references, the
// object count, the top object and where the table starts.  Each object
// begins with a marker byte, type in the high nibble and a small count in
// the low one (15 = the count follows as an integer object).

// How a marker lays out the payload after it, and the fault of an object
// whose marker is no kind or whose payload does not fit: one rule for each
// of the 256 markers, which describe() follows.
enum class Shape : quint8 { Fixed, WideUid, Bytes, Utf16, Invalid, Array, Dictionary }; // containers last
struct alignas(4) MarkerRule {
    Shape shape = Shape::Invalid;
    quint8 length = 0; // of a fixed payload
    Fault fault = Fault::UnknownKind;
    bool isUid = false;
};

constexpr MarkerRule markerRule(quint8 marker)
{
    const unsigned low = marker & 0x0Fu;
    const auto fixed = [](unsigned length, Fault fault) {
        return MarkerRule{Shape::Fixed, quint8(length), fault};
    };
    const auto invalid = [](Fault fault) { return MarkerRule{Shape::Invalid, 0, fault}; };
    switch (marker >> 4) {
    case 0x0: // false and true; nothing else
        return marker == 0x08 || marker == 0x09 ? fixed(0, Fault::UnknownKind) : invalid(Fault::UnknownKind);
    case 0x1:
        return low <= 4 ? fixed(1u << low, Fault::BadInteger) : invalid(Fault::BadInteger);
    case 0x2:
        return low == 2 || low == 3 ? fixed(1u << low, Fault::BadReal) : invalid(Fault::BadReal);
    case 0x3:
        return marker == 0x33 ? fixed(8, Fault::BadDate) : invalid(Fault::BadDate);
    case 0x4: // data
    case 0x5: // ASCII or UTF-8 text
        return {Shape::Bytes, 0, Fault::RunsPast};
    case 0x6:
        return {Shape::Utf16, 0, Fault::RunsPast};
    case 0x8:
        if (low <= 3)
            return MarkerRule{Shape::Fixed, quint8(low + 1), Fault::BadReference, true};
        return low == 7 ? MarkerRule{Shape::WideUid, 8, Fault::BadReference, true}
                        : invalid(Fault::BadReference);
    case 0xA:
        return {Shape::Array, 0, Fault::RunsPast};
    case 0xD:
        return {Shape::Dictionary, 0, Fault::RunsPast};
    default:
        return invalid(Fault::UnknownKind);
    }
}

constexpr std::array<MarkerRule, 256> markerRules = [] {
    std::array<MarkerRule, 256> rules{};
    for (unsigned marker = 0; marker < 256; ++marker)
        rules[marker] = markerRule(quint8(marker));
    return rules;
}();

// What the check finds of an object's header.
struct Header {
    quint8 marker = 0;
    Shape shape = Shape::Invalid;
    quint64 count = 0; // bytes, UTF-16 units, elements or entries
    size_t at = 0;     // where the payload (or the references) starts

    quint8 type() const { return marker >> 4; }
    bool isContainer() const { return shape >= Shape::Array; }
    bool isUid() const { return type() == 0x8; }
};

// The list as open() found its trailer, for the check.  A local value
// rather than the reader's members: the check writes flags (bytes, which
// the compiler must assume may alias anything) between its reads, and would
// read members again after each write.
struct Layout {
    Layout(const quint8 *bytes, size_t tableOffset, quint64 objectCount, unsigned offsetSize,
           unsigned refSize)
        : bytes(bytes), tableOffset(tableOffset), objectCount(objectCount), offsetSize(offsetSize),
          offsetShift(64u - 8u * offsetSize), refShift(64u - 8u * refSize), refSize(refSize)
    {
    }

    const quint8 *bytes;
    size_t tableOffset;
    quint64 objectCount;
    unsigned offsetSize;
    unsigned offsetShift;
    unsigned refShift;
    unsigned refSize;

    // As BinaryPlistReader::readUInt(), for widths of 1 to 8 bytes.
    Q_ALWAYS_INLINE quint64 readUInt(size_t at, unsigned width) const
    {
        return bigEndian64(bytes + at) >> (64u - 8u * width);
    }
    Q_ALWAYS_INLINE quint64 reference(size_t at) const { return bigEndian64(bytes + at) >> refShift; }
    Q_ALWAYS_INLINE quint64 offsetOf(quint64 index) const
    {
        return bigEndian64(bytes + tableOffset + index * offsetSize) >> offsetShift;
    }
    // Whether `length` bytes from `at` lie before the table; `at` itself
    // never lies past its start.
    Q_ALWAYS_INLINE bool fits(size_t at, quint64 length) const { return length <= tableOffset - at; }
    // fits() for `units` of `unitSize` bytes, without a product that
    // overflows: the data is less than 4 GiB.
    Q_ALWAYS_INLINE bool unitsFit(size_t at, quint64 units, quint64 unitSize) const
    {
        return units <= tableOffset && units * unitSize <= tableOffset - at;
    }

    Q_ALWAYS_INLINE bool lengthAfterMarker(size_t &at, quint8 low, quint64 &length, QString *error) const
    {
        if (low != 0x0F) {
            length = low;
            return true;
        }
        if (!fits(at, 1)) [[unlikely]]
            return refuse(error, Fault::LengthOutside, 0);
        const quint8 marker = bytes[at];
        if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3) [[unlikely]]
            return refuse(error, Fault::LengthNotInteger, 0);
        const unsigned width = 1u << (marker & 0x0F);
        if (!fits(at + 1, width)) [[unlikely]]
            return refuse(error, Fault::LengthOutside, 0);
        length = readUInt(at + 1, width);
        at += 1 + width;
        return true;
    }

    bool checkUtf16(size_t at, quint64 units) const
    {
        bool expectLow = false;
        for (quint64 i = 0; i < units; ++i) {
            const quint16 unit = quint16(readUInt(at + 2 * i, 2));
            const bool high = unit >= 0xD800 && unit <= 0xDBFF;
            const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
            if (expectLow != low)
                return false;
            expectLow = high;
        }
        return !expectLow;
    }

    // Whether text that describe() found sound holds a NUL character (only
    // keys are asked: other text reads up to its first NUL).
    bool holdsNul(const Header &text) const
    {
        if (text.type() == 0x5)
            return std::memchr(bytes + text.at, 0, size_t(text.count)) != nullptr;
        for (quint64 i = 0; i < text.count; ++i)
            if (readUInt(text.at + 2 * i, 2) == 0)
                return true;
        return false;
    }

    // The length of text that describe() found sound.
    quint64 textLength(quint64 index) const
    {
        Header text;
        describe(index, text, nullptr);
        return text.count;
    }

    // The header of object `index`, or false with a message in `error`
    // (when given) if it is malformed.
    Q_ALWAYS_INLINE bool describe(quint64 index, Header &object, QString *error) const
    {
        if (index >= objectCount) [[unlikely]]
            return refuse(error, Fault::Missing, index);
        const quint64 offset = offsetOf(index);
        if (!isInside(offset)) [[unlikely]]
            return refuse(error, Fault::Outside, index);
        return describeAt(index, size_t(offset), object, error);
    }

    // Whether `length` bytes at `a` and at `b` are the same, both runs lying
    // before the table: whatever they are compared by, 8 bytes at a time,
    // lies inside the data (the trailer alone is 32 bytes).
    Q_ALWAYS_INLINE static bool sameBytes(const quint8 *a, const quint8 *b, size_t length)
    {
        for (size_t i = 0; i < length; i += 8) {
            quint64 x;
            quint64 y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            quint64 differ = qFromLittleEndian(x ^ y);
            if (length - i < 8)
                differ &= (quint64(1) << (8 * (length - i))) - 1;
            if (differ)
                return false;
        }
        return true;
    }

    // Whether an object's offset lies after the header and before the table.
    Q_ALWAYS_INLINE bool isInside(quint64 offset) const { return offset - 8 < tableOffset - 8; }

    // describe() of an object whose offset lies inside.
    Q_ALWAYS_INLINE bool describeAt(quint64 index, size_t at, Header &object, QString *error) const
    {
        const quint8 marker = bytes[at++];
        const MarkerRule rule = markerRules[marker];
        object.marker = marker;
        object.shape = rule.shape;
        object.count = rule.length;
        object.at = at;
        if (rule.shape == Shape::Fixed) [[likely]]
            return fits(at, rule.length) || refuse(error, rule.fault, index);
        quint64 length = 0;
        switch (rule.shape) {
        case Shape::Fixed:
        case Shape::Invalid:
            break;
        case Shape::WideUid:
            if (!fits(at, 8)) [[unlikely]]
                break;
            // Only eight bytes can hold more than 32 bits.
            if (readUInt(at, 8) > std::numeric_limits<quint32>::max()) [[unlikely]]
                return refuse(error, Fault::ReferenceOutOfRange, index);
            return true;
        case Shape::Bytes:
            if (!lengthAfterMarker(at, marker & 0x0F, length, error))
                return false;
            if (!fits(at, length)) [[unlikely]]
                break;
            object.count = length;
            object.at = at;
            return true;
        case Shape::Utf16:
            if (!lengthAfterMarker(at, marker & 0x0F, length, error))
                return false;
            if (!unitsFit(at, length, 2)) [[unlikely]]
                break;
            if (!checkUtf16(at, length)) [[unlikely]]
                return refuse(error, Fault::BadUtf16, index);
            object.count = length;
            object.at = at;
            return true;
        case Shape::Array:
        case Shape::Dictionary:
            if (!lengthAfterMarker(at, marker & 0x0F, length, error))
                return false;
            if (!unitsFit(at, length, (rule.shape == Shape::Dictionary ? 2u : 1u) * refSize)) [[unlikely]]
                break;
            object.count = length;
            object.at = at;
            return true;
        }
        return refuse(error, rule.fault, index);
    }
};

} // namespace

Outcome<void> BinaryPlistReader::open(const QByteArray &data, const PropertyListLimits &limits)
{
    QString error;
    if (!check(data, limits, &error))
        return Failure{FailureCode::Unreadable, error};
    return {};
}

bool BinaryPlistReader::check(const QByteArray &data, const PropertyListLimits &limits, QString *error)
{
    m_data = QByteArray();
    m_bytes = nullptr;
    m_objectCount = 0;
    m_flags.clear();
    m_knownKeys.fill({}); // they name objects of the previous data
    m_knownRuns.fill({});
    const qsizetype largest = std::min<qsizetype>(limits.maxInputSize, std::numeric_limits<uint32_t>::max());
    if (data.size() > largest)
        return fail(error, QStringLiteral("the property list is larger than %1 bytes").arg(largest));
    constexpr size_t trailerSize = 32;
    const size_t size = size_t(data.size());
    const auto *bytes = reinterpret_cast<const quint8 *>(data.constData());
    if (size < 8 + 1 + trailerSize || std::memcmp(bytes, "bplist00", 8) != 0)
        return fail(error, QStringLiteral("binary property list: the data is too short"));
    m_bytes = bytes;
    const size_t trailer = size - trailerSize;
    m_offsetSize = bytes[trailer + 6];
    m_refSize = bytes[trailer + 7];
    const quint64 objectCount = readUInt(trailer + 8, 8);
    const quint64 top = readUInt(trailer + 16, 8);
    const quint64 tableOffset = readUInt(trailer + 24, 8);
    const auto validSize = [](unsigned s) { return s == 1 || s == 2 || s == 3 || s == 4 || s == 8; };
    const auto refuse = [&](const QString &message) {
        m_bytes = nullptr;
        m_objectCount = 0;
        return fail(error, message);
    };
    if (!validSize(m_offsetSize) || !validSize(m_refSize))
        return refuse(QStringLiteral("binary property list: the trailer is malformed"));
    if (objectCount == 0 || top >= objectCount || tableOffset < 9 || tableOffset > trailer ||
        objectCount > (trailer - tableOffset) / m_offsetSize)
        return refuse(QStringLiteral("binary property list: the object table lies outside the data"));
    if (m_refSize < 8 && objectCount > (quint64(1) << (8 * m_refSize)))
        return refuse(QStringLiteral("binary property list: the trailer is malformed"));
    // Every object costs memory while reading; a list of more objects than
    // values it may hold is refused before anything is allocated.
    if (objectCount > limits.maxNodes) {
        m_bytes = nullptr;
        m_objectCount = 0;
        return tooMany(error, limits.maxNodes);
    }
    m_objectCount = objectCount;
    m_top = top;
    m_tableOffset = size_t(tableOffset);
    if (!checkGraph(limits, error)) {
        m_bytes = nullptr;
        m_objectCount = 0;
        m_flags.clear(); // nothing is read from a list that failed its check
        return false;
    }
    m_data = data;
    return true;
}

// Most lists are taken by one pass over the objects in order; the walk
// from the top is what tells why a list is refused (and takes lists laid
// out otherwise).
bool BinaryPlistReader::checkGraph(const PropertyListLimits &limits, QString *error)
{
    m_sharesContainers = false;
    return checkChildrenFirst(limits) || walkFromTop(limits, error);
}

// When every reference in a container is to an object before it (as the
// writer lays archives out, the top last), the objects in index order meet
// each container after everything it holds: its unfolded size and height
// are summed from its values', and no container can contain itself.  When
// moreover every object but the top is referred to, every object is
// reached from the top: the last one that were not would be referred to
// only by objects after it, none of them reached either.  Then the walk
// from the top would find what this pass finds, at a fraction of the cost:
// one loop over the objects, reading each header and reference once, with
// no stack.  False (the flags to be set again) at anything else: another
// layout, an object that is not referred to, any fault or limit passed.
bool BinaryPlistReader::checkChildrenFirst(const PropertyListLimits &limits)
{
    if (m_top != m_objectCount - 1 || limits.maxDepth < 1)
        return false;
    const Layout list{m_bytes, m_tableOffset, m_objectCount, m_offsetSize, m_refSize};
    const quint8 *const bytes = m_bytes;
    const size_t objectCount = size_t(m_objectCount);
    const size_t refSize = m_refSize;
    const quint64 maxNodes = limits.maxNodes;
    const quint32 maxDepth = quint32(std::min(limits.maxDepth, int(std::numeric_limits<quint16>::max()) - 1));
    // Every object's flags are written before anything refers to it.
    m_flags.resize(objectCount);
    quint8 *const flags = m_flags.data();

    // Each container's unfolded size and height in one word, 24 bits and
    // 8; height 255 marks the few larger or higher ones, kept aside.
    constexpr quint32 keptHeight = 0xFF;
    const auto shapes = std::make_unique_for_overwrite<quint32[]>(objectCount);
    std::unordered_map<Index, std::pair<quint64, quint16>> largeShapes;
    bool uidForm = false;
    // A use more, up to two, in one look-up.
    static constexpr std::array<quint8, 256> oneUseMore = [] {
        std::array<quint8, 256> more{};
        for (unsigned was = 0; was < 256; ++was)
            more[was] = quint8(was + UsesOne - ((was & 2 * UsesOne) >> 1));
        return more;
    }();
    // The keys last checked of dictionaries of each count below 16, the two
    // used last first: the dictionaries of one class refer to the same keys
    // in the same order, and an archive holds few classes of each count.
    std::array<std::array<const quint8 *, 2>, 16> lastKeys{};

    // Objects that start this far before the table hold any fixed payload
    // (16 bytes at most): one comparison for most objects.
    const size_t roomy = m_tableOffset > 8 + 1 + 16 ? m_tableOffset - (8 + 1 + 16) : 0;
    size_t offsetAt = m_tableOffset;
    for (size_t index = 0; index < objectCount; ++index, offsetAt += list.offsetSize) {
        const quint64 offset = list.readUInt(offsetAt, list.offsetSize);
        const bool nearEnd = offset - 8 >= roomy;
        if (nearEnd && !list.isInside(offset)) [[unlikely]]
            return false;
        const quint8 marker = bytes[offset];
        const MarkerRule rule = markerRules[marker];
        if (rule.shape == Shape::Fixed) [[likely]] {
            // Numbers, references and the like: most objects.
            if (nearEnd && !list.fits(size_t(offset) + 1, rule.length)) [[unlikely]]
                return false;
            flags[index] = rule.isUid ? quint8(IsUid) : quint8(0);
            continue;
        }
        size_t at = size_t(offset) + 1;
        size_t count = marker & 0x0Fu;
        const bool isDictionary = rule.shape == Shape::Dictionary;
        if (rule.shape >= Shape::Array && count != 0x0F) {
            // A container of fewer than 15: its references always lie
            // inside when the table follows them.
            if (!list.fits(at, count * refSize * (isDictionary ? 2 : 1)))
                return false;
        } else {
            Header found;
            if (!list.describeAt(index, size_t(offset), found, nullptr))
                return false;
            if (!found.isContainer()) {
                flags[index] = found.isUid() ? quint8(IsUid) : quint8(0);
                continue;
            }
            at = found.at;
            count = size_t(found.count);
        }
        if (isDictionary) {
            const size_t keysEnd = at + count * refSize;
            const quint8 *const keys = bytes + at;
            auto &last = lastKeys[std::min<size_t>(count, lastKeys.size() - 1)];
            if (count < lastKeys.size() - 1 && last[0] && list.sameBytes(last[0], keys, count * refSize)) {
                // The same keys as last time.
            } else if (count < lastKeys.size() - 1 && last[1] &&
                       list.sameBytes(last[1], keys, count * refSize)) {
                std::swap(last[0], last[1]);
            } else {
                // Keys: text without NUL characters, each checked once.
                for (; at < keysEnd; at += refSize) {
                    const Index key = list.reference(at);
                    if (key >= index)
                        return false;
                    if (flags[key] & SoundKey)
                        continue;
                    Header text;
                    list.describe(key, text, nullptr); // found sound before
                    if ((text.type() != 0x5 && text.type() != 0x6) || list.holdsNul(text))
                        return false;
                    flags[key] |= SoundKey;
                }
                last = {keys, last[0]};
            }
            if (count == 1 && list.textLength(list.reference(keysEnd - refSize)) == 6)
                uidForm = true;
            at = keysEnd;
        }
        // Values (or elements): one more use each, up to two.  A leaf is
        // one value one level high: only containers add more.
        const size_t values = at;
        const size_t end = at + count * refSize;
        quint64 sizes = 0; // of the containers among them, less one each
        quint32 highest = 0;
        size_t containers = 0;
        for (; at < end; at += refSize) {
            const Index child = list.reference(at);
            if (child >= index)
                return false;
            quint8 &childFlags = flags[child];
            const quint8 was = childFlags;
            childFlags = oneUseMore[was];
            if (was & Container) {
                const quint32 shape = shapes[child];
                sizes += (shape & 0xFFFFFF) - 1;
                highest = std::max(highest, shape >> 24);
                ++containers;
            }
        }
        if (containers < count)
            highest = std::max(highest, 1u);
        // A dictionary's keys are values of their own.
        quint64 size = 1 + (isDictionary ? 2 * count : count) + sizes;
        quint32 height = highest + 1;
        if (highest == keptHeight) [[unlikely]] {
            // Summed again, with the values kept aside.
            size = isDictionary ? 1 + count : 1;
            height = 0;
            for (at = values; at < end; at += refSize) {
                const Index child = list.reference(at);
                std::pair<quint64, quint32> shape{1, 1};
                if (flags[child] & Container) {
                    const quint32 word = shapes[child];
                    if ((word >> 24) == keptHeight)
                        shape = largeShapes[child];
                    else
                        shape = {word & 0xFFFFFF, word >> 24};
                }
                size = saturatingAdd(size, shape.first);
                height = std::max(height, shape.second);
            }
            ++height;
        }
        if (size > maxNodes || height > maxDepth)
            return false;
        flags[index] = Container;
        if (size < 0xFFFFFF && height < keptHeight) [[likely]] {
            shapes[index] = quint32(size) | height << 24;
        } else {
            shapes[index] = keptHeight << 24;
            largeShapes[index] = {size, quint16(height)};
        }
    }

    // Every object but the top referred to (as a value or a key), and the
    // containers used more than once, eight objects at a time; the last
    // few padded with objects referred to.
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 referredBits = ones * (UsesMask | SoundKey);
    std::vector<Index> sharedContainers;
    for (size_t first = 0; first < objectCount; first += 8) {
        const size_t n = std::min<size_t>(8, objectCount - first);
        quint64 eight = ones * UsesOne;
        if (n == 8) [[likely]]
            std::memcpy(&eight, flags + first, 8);
        else
            for (size_t k = 0; k < n; ++k)
                reinterpret_cast<quint8 *>(&eight)[k] = flags[first + k];
        eight = qFromLittleEndian(eight);
        // A byte of 0x80 for each object referred to (the bits asked for
        // stay below 0x80 with 0x7F added to them).
        quint64 referred = ((eight & referredBits) + ones * 0x7F) & (ones * 0x80);
        if (m_top - first < 8)
            referred |= quint64(0x80) << (8 * (m_top - first));
        if (referred != ones * 0x80)
            return false;
        const quint64 reached = qToLittleEndian(eight | ones * Reached);
        if (n == 8) [[likely]]
            std::memcpy(flags + first, &reached, 8);
        else
            for (size_t k = 0; k < n; ++k)
                flags[first + k] = reinterpret_cast<const quint8 *>(&reached)[k];
        // Container (0x40) and used twice (0x08) in the same byte.
        static_assert(Container >> 3 == 2 * UsesOne);
        for (quint64 twice = eight & (eight >> 3) & (ones * (2 * UsesOne)); twice; twice &= twice - 1) {
            const Index shared = first + size_t(std::countr_zero(twice)) / 8;
            flags[shared] |= Shared;
            sharedContainers.push_back(shared);
        }
    }
    m_sharesContainers = uidForm;
    finishFlags(sharedContainers);
    return true;
}

// Depth-first walk from the top object with an explicit stack: the height
// and the unfolded size of every object, as a tree built from the list
// would hold them.  A leaf is one value one level high wherever it is met,
// so only containers keep their size and height, written when the walk
// leaves them and read only when they are met again: the table needs no
// clearing.  One loop without calls on the way of a sound list, so that
// what it keeps stays in registers.
bool BinaryPlistReader::walkFromTop(const PropertyListLimits &limits, QString *error)
{
    const Layout list{m_bytes, m_tableOffset, m_objectCount, m_offsetSize, m_refSize};
    const size_t objectCount = size_t(m_objectCount);
    const size_t refSize = m_refSize;
    m_flags.assign(objectCount, 0);
    m_sharesContainers = false;
    quint8 *const flags = m_flags.data();
    const quint64 maxNodes = limits.maxNodes;
    const int maxDepth = std::min(limits.maxDepth, int(std::numeric_limits<quint16>::max()) - 1);

    // A container's size and height in one word, 24 bits and 8: few are
    // larger or higher, and those are kept aside.
    constexpr quint32 kept = std::numeric_limits<quint32>::max(); // aside
    const auto shapes = std::make_unique_for_overwrite<quint32[]>(objectCount);
    std::unordered_map<Index, std::pair<quint64, quint16>> largeShapes;

    struct Walk {
        Index index;
        size_t next; // where the reference to the next value (or element) lies
        size_t end;
        quint64 size;   // so far, itself included
        quint16 height; // of its highest value so far
    };
    std::vector<Walk> stack;
    std::vector<Index> sharedContainers;

    Header found;
    if (!list.describe(m_top, found, error))
        return false;
    if (0 >= maxDepth)
        return tooDeep(error, maxDepth);
    Index entering = m_top;
    if (!found.isContainer()) {
        flags[m_top] |= found.isUid() ? quint8(Reached | IsUid) : quint8(Reached);
        entering = objectCount;
    }
    for (;;) {
        if (entering < objectCount) {
            // `found` is what describe() found of the container `entering`,
            // within the depth allowed.
            flags[entering] |= Reached | Container | Open;
            const size_t references = found.at + found.count * refSize;
            if (found.shape == Shape::Array) {
                stack.push_back(Walk{entering, found.at, references, 1, 0});
            } else {
                // Keys are checked before the values: each is text without
                // NUL characters.  They are shared by many dictionaries:
                // each is checked once.
                for (size_t at = found.at; at < references; at += refSize) {
                    const Index key = list.reference(at);
                    if (key >= objectCount) [[unlikely]]
                        return refuse(error, Fault::RefersToMissing, entering);
                    if (flags[key] & SoundKey)
                        continue;
                    Header text;
                    if (!list.describe(key, text, error))
                        return false;
                    if (text.type() != 0x5 && text.type() != 0x6) [[unlikely]]
                        return refuse(error, Fault::KeyNotString, key);
                    if (list.holdsNul(text)) [[unlikely]]
                        return refuse(error, Fault::KeyHoldsNul, key);
                    flags[key] |= Reached | SoundKey;
                }
                // Perhaps a reference in the dictionary form {"CF$UID": n},
                // told by its one six-character key once its value is
                // found to exist.
                if (found.count == 1 && list.reference(references) < objectCount &&
                    list.textLength(list.reference(found.at)) == 6)
                    m_sharesContainers = true;
                // A value for each key.
                stack.push_back(
                    Walk{entering, references, references + found.count * refSize, 1 + found.count, 0});
            }
            entering = objectCount;
        }
        if (stack.empty())
            break;
        Walk &walk = stack.back();
        const int depth = int(stack.size());
        const size_t end = walk.end;
        size_t at = walk.next;
        quint64 size = walk.size;
        quint16 height = walk.height;
        // Leaves met, each one value one level high: counted, and added
        // once the walk leaves this loop.
        quint64 leaves = 0;
        for (; at < end; at += refSize) {
            const Index child = list.reference(at);
            if (child >= objectCount) [[unlikely]]
                return refuse(error, Fault::RefersToMissing, walk.index);
            quint8 &childFlags = flags[child];
            // One more use, up to two.
            childFlags = quint8(childFlags + UsesOne - ((childFlags & 2 * UsesOne) >> 1));
            if (childFlags & Reached) {
                if (!(childFlags & Container)) {
                    // A leaf met before (or checked as a key): no deeper
                    // nor larger than the first time.
                    if (depth >= maxDepth) [[unlikely]]
                        return tooDeep(error, maxDepth);
                    ++leaves;
                    continue;
                }
                if (childFlags & Open) [[unlikely]]
                    return refuse(error, Fault::ContainsItself, child);
                if (!(childFlags & Shared)) {
                    childFlags |= Shared;
                    sharedContainers.push_back(child);
                }
                // A shared object is unfolded wherever it is referred to:
                // below this one it reaches as deep as its own height.
                const quint32 shape = shapes[child];
                const auto [childSize, childHeight] =
                    shape != kept ? std::pair<quint64, quint16>(shape & 0xFFFFFF, quint16(shape >> 24))
                                  : largeShapes[child];
                if (size_t(depth) + childHeight > size_t(maxDepth)) [[unlikely]]
                    return tooDeep(error, maxDepth);
                size = saturatingAdd(size, childSize);
                height = std::max(height, childHeight);
                continue;
            }
            if (!list.describe(child, found, error))
                return false;
            if (depth >= maxDepth) [[unlikely]]
                return tooDeep(error, maxDepth);
            if (found.isContainer()) {
                entering = child;
                break;
            }
            childFlags |= found.isUid() ? quint8(Reached | IsUid) : quint8(Reached);
            ++leaves;
        }
        size = saturatingAdd(size, leaves);
        if (leaves > 0)
            height = std::max<quint16>(height, 1);
        if (entering < objectCount) {
            walk.next = at + refSize;
            walk.size = size;
            walk.height = height;
            continue;
        }
        const Index index = walk.index;
        stack.pop_back();
        if (size > maxNodes) [[unlikely]]
            return tooMany(error, maxNodes);
        flags[index] &= quint8(~Open);
        if (size < 0xFFFFFF && height + 1 < 0xFF) [[likely]] {
            shapes[index] = quint32(size) | quint32(height + 1) << 24;
        } else {
            shapes[index] = kept;
            largeShapes[index] = {size, quint16(height + 1)};
        }
        if (!stack.empty()) {
            Walk &parent = stack.back();
            parent.size = saturatingAdd(parent.size, size);
            parent.height = std::max<quint16>(parent.height, quint16(height + 1));
        }
    }
    finishFlags(sharedContainers);
    return true;
}

void BinaryPlistReader::finishFlags(std::vector<Index> &sharedContainers)
{
    quint8 *const flags = m_flags.data();
    const size_t objectCount = m_flags.size();
    // What a shared container holds is met once for each of its uses.
    while (!sharedContainers.empty()) {
        const Object container = object(sharedContainers.back());
        sharedContainers.pop_back();
        const bool isDictionary = (container.marker >> 4) == 0xD;
        const quint64 end = isDictionary ? 2 * container.count : container.count;
        for (quint64 slot = isDictionary ? container.count : 0; slot < end; ++slot) {
            const Index inner = reference(container, slot);
            quint8 &innerFlags = flags[inner];
            if (innerFlags & IsUid) {
                innerFlags = quint8((innerFlags & ~UsesMask) | 2 * UsesOne);
            } else if ((innerFlags & Container) && !(innerFlags & Shared)) {
                innerFlags |= Shared;
                sharedContainers.push_back(inner);
            }
        }
    }
    // The check's own marks go, eight at a time.
    constexpr quint64 containerBits = 0x0101010101010101ULL * Container;
    size_t i = 0;
    for (; i + 8 <= objectCount; i += 8) {
        quint64 eight;
        std::memcpy(&eight, flags + i, 8);
        eight &= ~containerBits;
        std::memcpy(flags + i, &eight, 8);
    }
    for (; i < objectCount; ++i)
        flags[i] &= quint8(~Container);
}

bool BinaryPlistReader::boolean(Index index) const
{
    return object(index).marker == 0x09;
}

quint64 BinaryPlistReader::integerOf(const Object &o) const
{
    // 16-byte integers: the low 64 bits.
    return o.count == 16 ? readUInt(o.at + 8, 8) : readUInt(o.at, unsigned(o.count));
}

double BinaryPlistReader::realOf(const Object &o) const
{
    if (o.count == 4)
        return double(std::bit_cast<float>(quint32(readUInt(o.at, 4))));
    return std::bit_cast<double>(readUInt(o.at, 8));
}

quint64 BinaryPlistReader::integer(Index index) const
{
    const Object o = object(index);
    return kindOf(o.marker) == Kind::Integer ? integerOf(o) : 0;
}

double BinaryPlistReader::real(Index index) const
{
    const Object o = object(index);
    const Kind kind = kindOf(o.marker);
    return kind == Kind::Real || kind == Kind::Date ? realOf(o) : 0;
}

BinaryPlistReader::Number BinaryPlistReader::number(Index index) const
{
    // As object() and integerOf() or realOf() read it, in fewer steps: the
    // 16 bytes after the marker lie inside the data (the offset table and
    // the 32-byte trailer follow every object), and a reached object's
    // marker is a sound one.
    Number number;
    if (!reached(index))
        return number;
    const quint8 *const at = m_bytes + offsetOf(index);
    const quint8 marker = at[0];
    const unsigned low = marker & 0x0Fu;
    const quint64 payload = bigEndian64(at + 1);
    switch (marker >> 4) {
    case 0x0:
        number.kind = Kind::Boolean;
        number.integer = marker == 0x09 ? 1 : 0;
        break;
    case 0x1:
        number.kind = Kind::Integer;
        // 16-byte integers: the low 64 bits.
        number.integer = low == 4 ? bigEndian64(at + 9) : payload >> (64u - (8u << low));
        break;
    case 0x2:
        number.kind = Kind::Real;
        number.real =
            low == 2 ? double(std::bit_cast<float>(quint32(payload >> 32))) : std::bit_cast<double>(payload);
        break;
    default:
        break;
    }
    return number;
}

double BinaryPlistReader::date(Index index) const
{
    return real(index);
}

// Text ends at its first NUL character, as libplist (which reads the plain
// lists and wrote the archives' reader before) has always read it: text
// with NUL characters cannot be written back as a plain string.
QString BinaryPlistReader::stringOf(const Object &o) const
{
    switch (o.marker >> 4) {
    case 0x5: {
        const char *text = reinterpret_cast<const char *>(m_bytes + o.at);
        const void *nul = std::memchr(text, 0, size_t(o.count));
        const qsizetype length = nul ? static_cast<const char *>(nul) - text : qsizetype(o.count);
        // ASCII, as names nearly always are, reads as Latin-1 without the
        // decoder's setup.  The offset table and the trailer follow every
        // object, so whole words can be read; the bytes past the text are
        // masked off.
        bool ascii = true;
        for (qsizetype i = 0; i < length && ascii; i += 8) {
            quint64 word;
            std::memcpy(&word, text + i, 8);
            word = qFromLittleEndian(word);
            if (length - i < 8)
                word &= (quint64(1) << (8 * (length - i))) - 1;
            ascii = (word & 0x8080808080808080ULL) == 0;
        }
        if (ascii)
            return QString::fromLatin1(text, length);
        return QString::fromUtf8(text, length);
    }
    case 0x6: {
        QString text(qsizetype(o.count), Qt::Uninitialized);
        char16_t *units = reinterpret_cast<char16_t *>(text.data());
        for (quint64 i = 0; i < o.count; ++i) {
            units[i] = char16_t(readUInt(o.at + 2 * i, 2));
            if (units[i] == 0) {
                text.truncate(qsizetype(i));
                break;
            }
        }
        return text;
    }
    default:
        return QString();
    }
}

QString BinaryPlistReader::string(Index index) const
{
    return stringOf(object(index));
}

QByteArray BinaryPlistReader::dataOf(const Object &o) const
{
    if ((o.marker >> 4) != 0x4)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(m_bytes + o.at), qsizetype(o.count));
}

QByteArray BinaryPlistReader::data(Index index) const
{
    return dataOf(object(index));
}

bool BinaryPlistReader::stringEquals(Index index, QAnyStringView text) const
{
    const Object o = object(index);
    switch (o.marker >> 4) {
    case 0x5:
        return QAnyStringView::equal(
            QUtf8StringView(reinterpret_cast<const char *>(m_bytes + o.at), qsizetype(o.count)), text);
    case 0x6:
        return QAnyStringView::equal(string(index), text);
    default:
        return false;
    }
}

// find() for keys of other characters than ASCII.
std::optional<BinaryPlistReader::Index> BinaryPlistReader::findAnyText(const Object &o,
                                                                       QAnyStringView key) const
{
    // Keys are almost always short ASCII strings: their bytes are compared
    // with the key's characters before anything else; 1 same, 0 not the
    // same, -1 to be decided by stringEquals().
    return key.visit([&](auto view) -> std::optional<Index> {
        using View = decltype(view);
        const quint64 keySize = quint64(view.size());
        const auto sameAscii = [&](const quint8 *bytes) -> int {
            if constexpr (std::is_same_v<View, QUtf8StringView>) {
                return std::memcmp(bytes, view.data(), size_t(keySize)) == 0 ? 1 : 0;
            } else if constexpr (std::is_same_v<View, QLatin1StringView>) {
                // Text of the same length is the same only when its bytes
                // are, all ASCII: a UTF-8 sequence spans more bytes than
                // characters, and no Latin-1 character stands for a
                // malformed one.
                if (std::memcmp(bytes, view.data(), size_t(keySize)) != 0)
                    return 0;
                for (quint64 i = 0; i < keySize; ++i)
                    if (bytes[i] >= 0x80)
                        return -1;
                return 1;
            } else {
                for (quint64 i = 0; i < keySize; ++i) {
                    if (bytes[i] >= 0x80)
                        return -1;
                    if (char16_t(bytes[i]) != char16_t(view[qsizetype(i)].unicode()))
                        return 0;
                }
                return 1;
            }
        };
        for (quint64 i = 0; i < o.count; ++i) {
            const Index keyIndex = reference(o, i);
            // Objects the check did not reach read as no text at all.
            if (!reached(keyIndex))
                continue;
            size_t at = offsetOf(keyIndex);
            const quint8 marker = m_bytes[at++];
            if ((marker & 0xF0) == 0x50) {
                quint64 length = marker & 0x0F;
                if (length == 0x0F) {
                    const unsigned bytes = 1u << (m_bytes[at] & 0x0F);
                    length = readUInt(at + 1, bytes);
                    at += 1 + bytes;
                }
                if (length != keySize)
                    continue; // what stringEquals() would answer
                const int same = sameAscii(m_bytes + at);
                if (same == 1)
                    return reference(o, o.count + i);
                if (same == 0)
                    continue;
            } else if ((marker & 0xF0) != 0x60) {
                continue; // not text
            }
            if (stringEquals(keyIndex, key))
                return reference(o, o.count + i);
        }
        return std::nullopt;
    });
}

std::optional<BinaryPlistReader::Index> BinaryPlistReader::find(Index dictionary, QAnyStringView key) const
{
    const Object o = object(dictionary);
    if (kindOf(o.marker) != Kind::Dictionary)
        return std::nullopt;
    // Keys are almost always short ASCII text, looked up by keys that are
    // too: then stored text is the same exactly when its bytes are (a
    // UTF-8 sequence of other characters spans bytes of 0x80 and above),
    // and a short one is told by its marker alone.
    char ascii[64];
    const qsizetype size = key.size();
    bool isAscii = size < qsizetype(sizeof ascii);
    if (isAscii) {
        key.visit([&](auto view) {
            for (qsizetype i = 0; i < size && isAscii; ++i) {
                const auto c = view[i];
                const char32_t unit = char32_t(QChar(c).unicode());
                isAscii = unit < 0x80;
                ascii[i] = char(unit);
            }
        });
    }
    if (!isAscii)
        return findAnyText(o, key);
    if (size < 0x0F)
        return findShort(o, ascii, quint8(0x50 | size));
    for (quint64 i = 0; i < o.count; ++i)
        if (isAsciiKey(reference(o, i), ascii, quint64(size), key))
            return reference(o, o.count + i);
    return std::nullopt;
}

// find() for a key of fewer than 15 ASCII characters, whose text has
// the marker `marker`; text stored in another form (the long form,
// UTF-16) is compared as isAsciiKey() compares it.
std::optional<BinaryPlistReader::Index> BinaryPlistReader::findShort(const Object &o, const char *ascii,
                                                                     quint8 marker) const
{
    const size_t length = marker & 0x0F;
    for (quint64 i = 0; i < o.count; ++i) {
        const Index keyIndex = reference(o, i);
        if (!reached(keyIndex))
            continue; // no text at all
        const size_t at = offsetOf(keyIndex);
        const quint8 stored = m_bytes[at];
        if (stored == marker) {
            if (std::memcmp(m_bytes + at + 1, ascii, length) == 0)
                return reference(o, o.count + i);
        } else if ((stored == 0x5F || (stored >> 4) == 0x6) &&
                   isAsciiKey(keyIndex, ascii, length, QLatin1StringView(ascii, qsizetype(length)))) {
            return reference(o, o.count + i);
        }
    }
    return std::nullopt;
}

// Whether the key object `keyIndex` holds `key`, which is `length`
// characters of ASCII, also given as bytes.
bool BinaryPlistReader::isAsciiKey(Index keyIndex, const char *ascii, quint64 length,
                                   QAnyStringView key) const
{
    // Objects the check did not reach read as no text at all.
    if (!reached(keyIndex))
        return false;
    size_t at = offsetOf(keyIndex);
    const quint8 marker = m_bytes[at++];
    const auto sameBytes = [&] {
        for (quint64 j = 0; j < length; ++j)
            if (m_bytes[at + j] != quint8(ascii[j]))
                return false;
        return true;
    };
    if (length < 0x0F && marker == quint8(0x50 | length))
        return sameBytes();
    switch (marker >> 4) {
    case 0x5: {
        if ((marker & 0x0F) != 0x0F)
            return false; // short text of another length
        const unsigned bytes = 1u << (m_bytes[at] & 0x0F);
        const quint64 stored = readUInt(at + 1, bytes);
        at += 1 + bytes;
        return stored == length && sameBytes();
    }
    case 0x6:
        return stringEquals(keyIndex, key);
    default:
        return false; // not text
    }
}

void BinaryPlistReader::findAll(Index dictionary, const ShortKeys &keys,
                                std::span<std::optional<Index>> found) const
{
    found = found.first(std::min(keys.size(), found.size()));
    // Copied from empty ones rather than reset(): one copy of their bytes
    // instead of a test of each.
    static_assert(std::is_trivially_copyable_v<std::optional<Index>>);
    static constexpr std::array<std::optional<Index>, ShortKeys::Capacity> none{};
    std::copy_n(none.begin(), found.size(), found.begin());
    // The header as object() reads it, for a dictionary only.
    if (!reached(dictionary))
        return;
    const quint8 *const bytes = m_bytes;
    Object o;
    o.at = offsetOf(dictionary);
    o.marker = bytes[o.at++];
    if ((o.marker >> 4) != 0xD)
        return;
    o.count = o.marker & 0x0Fu;
    if (o.count == 0x0F) {
        const unsigned width = 1u << (bytes[o.at] & 0x0F);
        o.count = readUInt(o.at + 1, width);
        o.at += 1 + width;
    }
    // The references lie before the table, which the trailer follows: the
    // first 8 bytes can be read, those past the run masked off.
    const unsigned refSize = m_refSize;
    const size_t runBytes = size_t(o.count) * refSize;
    const quint8 *const run = bytes + o.at;
    const quint64 head =
        qFromLittleEndian<quint64>(run) & (runBytes >= 8 ? ~quint64(0) : (quint64(1) << (8 * runBytes)) - 1);
    // Each part multiplied apart before they are joined: added as they
    // were, the run of one class and the address of another's keys could
    // cancel out, and which classes collided every time depended on where
    // the linker put the keys.
    const quint64 mixed =
        ((head * 0x100000001B3ULL) ^ (quint64(reinterpret_cast<quintptr>(&keys)) * 0xC2B2AE3D27D4EB4FULL) ^
         quint64(o.count)) *
        0x9E3779B97F4A7C15ULL;
    // Two places for each hash: a few classes' runs alternate, and two of
    // them may share a hash.
    KnownRun *const place = &m_knownRuns[2 * size_t(mixed >> 59)];
    const auto same = [&](const KnownRun &known) {
        return known.keys == &keys && known.count == o.count && Layout::sameBytes(known.run, run, runBytes);
    };
    const KnownRun *knownRun = place;
    if (!same(place[0])) {
        if (!same(place[1])) {
            findAnew(o, keys, found, place);
            return;
        }
        knownRun = place + 1;
    }
    const KnownRun &known = *knownRun;
    const quint8 *const values = run + runBytes;
    const unsigned shift = 64u - 8u * refSize;
    for (size_t f = 0; f < known.foundCount; ++f) {
        const size_t slot = known.slots[f];
        if (slot < found.size())
            found[slot] = bigEndian64(values + size_t(known.entries[f]) * refSize) >> shift;
    }
}

// findAll() of a dictionary whose key references were not met before (or
// not remembered): into `found`, then remembered in the first of the two
// places (the first moved to the second) when every entry found fits a
// byte (nearly all do).
void BinaryPlistReader::findAnew(const Object &o, const ShortKeys &keys,
                                 std::span<std::optional<Index>> found, KnownRun *place) const
{
    const size_t n = keys.size();
    quint32 missing = n >= 32 ? ~quint32(0) : quint32((1u << n) - 1);
    KnownRun known{&keys, m_bytes + o.at, quint32(o.count), 0, {}, {}};
    bool remembered = o.count <= std::numeric_limits<quint8>::max() + 1u;
    for (quint64 i = 0; i < o.count && missing; ++i) {
        const Index keyIndex = reference(o, i);
        // One key object is met with several readers' keys ("$class" with
        // every class's): both pick the place.
        const quint64 mixed = (keyIndex + quint64(reinterpret_cast<quintptr>(&keys))) * 0x9E3779B97F4A7C15ULL;
        KnownKey &knownKey = m_knownKeys[size_t(mixed >> 56)];
        if (knownKey.keys != &keys || knownKey.index != keyIndex) {
            if (!reached(keyIndex))
                continue; // no text at all
            knownKey = KnownKey{&keys, keyIndex, keySlot(keyIndex, keys)};
        }
        // The first entry under a key is the one found.
        const int slot = knownKey.slot;
        if (slot < 0 || !(missing & (quint32(1u) << slot)))
            continue;
        missing &= ~(quint32(1u) << slot);
        if (size_t(slot) < found.size())
            found[size_t(slot)] = reference(o, o.count + i);
        if (known.foundCount == KnownRun::MostFound) {
            remembered = false;
        } else if (remembered) {
            known.slots[known.foundCount] = quint8(slot);
            known.entries[known.foundCount] = quint8(i);
            ++known.foundCount;
        }
    }
    if (remembered) {
        place[1] = place[0];
        place[0] = known;
    }
}

int BinaryPlistReader::keySlot(Index keyIndex, const ShortKeys &keys) const
{
    const size_t at = offsetOf(keyIndex);
    const quint8 marker = m_bytes[at];
    const quint8 length = marker & 0x0F;
    if ((marker >> 4) == 0x5 && length != 0x0F) {
        // Short text: its characters packed as the keys' are.  The offset
        // table and the 32-byte trailer follow every object, so the 16
        // bytes after the marker can be read; those past the text are
        // masked off.
        quint32 same = keys.m_byLength[length];
        if (!same)
            return -1;
        const auto mask = [](unsigned bytes) {
            return bytes >= 8 ? ~quint64(0) : (quint64(1) << (8 * bytes)) - 1;
        };
        const quint64 low = qFromLittleEndian<quint64>(m_bytes + at + 1) & mask(length);
        const quint64 high =
            length > 8 ? qFromLittleEndian<quint64>(m_bytes + at + 9) & mask(length - 8u) : 0;
        for (; same; same &= same - 1) {
            const int k = std::countr_zero(same);
            if (keys.m_low[size_t(k)] == low && keys.m_high[size_t(k)] == high)
                return k;
        }
    } else if (marker == 0x5F || (marker >> 4) == 0x6) {
        // Text in another form: compared as find() compares it.
        for (size_t k = 0; k < keys.size(); ++k) {
            const QLatin1StringView key = keys[k];
            if (isAsciiKey(keyIndex, key.data(), quint64(key.size()), key))
                return int(k);
        }
    }
    return -1;
}

bool BinaryPlistReader::toValue(Index index, PropertyList &value) const
{
    // The header is read once for any kind.
    const Object o = object(index);
    switch (kindOf(o.marker)) {
    case Kind::Boolean:
        value = PropertyList(o.marker == 0x09);
        return true;
    case Kind::Integer:
        value = PropertyList(static_cast<qint64>(integerOf(o)));
        return true;
    case Kind::Real:
        value = PropertyList(realOf(o));
        return true;
    case Kind::String:
        value = PropertyList(stringOf(o));
        return true;
    case Kind::Data:
        value = PropertyList(dataOf(o));
        return true;
    case Kind::Date: {
        const double ms = realOf(o) * 1000.0;
        if (!(ms > -8.64e15 && ms < 8.64e15)) // QDateTime's range, NaN excluded
            value = PropertyList(QDateTime());
        else
            value = PropertyList(QDateTime::fromMSecsSinceEpoch(referenceDateMs + qint64(ms), Qt::UTC));
        return true;
    }
    default:
        return false;
    }
}

Outcome<PropertyList> BinaryPlistReader::toPropertyList(Index index) const
{
    QString error;
    std::optional<PropertyList> tree = treeOf(index, &error);
    if (!tree)
        return Failure{FailureCode::Unreadable, error};
    return std::move(*tree);
}

std::optional<PropertyList> BinaryPlistReader::treeOf(Index index, QString *error) const
{
    switch (kind(index)) {
    case Kind::Array: {
        PropertyList::Array array;
        const quint64 n = count(index);
        array.reserve(size_t(n));
        for (quint64 i = 0; i < n; ++i) {
            auto element = treeOf(this->element(index, i), error);
            if (!element)
                return std::nullopt;
            array.push_back(std::move(*element));
        }
        return PropertyList(std::move(array));
    }
    case Kind::Dictionary: {
        PropertyList::Dictionary dictionary;
        const quint64 n = count(index);
        for (quint64 i = 0; i < n; ++i) {
            auto element = treeOf(value(index, i), error);
            if (!element)
                return std::nullopt;
            dictionary.try_emplace(string(key(index, i)), std::move(*element));
        }
        return PropertyList(std::move(dictionary));
    }
    case Kind::Uid:
        fail(error, QStringLiteral("the property list holds archive references (it is a keyed archive)"));
        return std::nullopt;
    default: {
        PropertyList value;
        if (!toValue(index, value)) {
            fail(error, QStringLiteral("the property list holds a value of unknown kind"));
            return std::nullopt;
        }
        return value;
    }
    }
}

} // namespace scrivane
