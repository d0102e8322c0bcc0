#include "BinaryPlistWriter.h"

#include "platform/WorkerThreads.h"

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

namespace scrivane {

namespace {

constexpr qint64 referenceDateMs = 978307200000LL; // 2001-01-01 00:00 UTC

// Tables by object grow a little ahead of the newest object, not twice
// over: the entries zeroed ahead are read soon after, while still in the
// cache, instead of after the whole list has passed through it.  Their
// storage still grows geometrically.  A stretch of at most 1 KiB is zeroed
// by vector stores; a longer one goes to the string instructions, which at
// these sizes cost more than the calls they save.
constexpr size_t ZeroedAhead = 128;

unsigned bytesFor(uint64_t value)
{
    return value <= 0xff ? 1 : value <= 0xffff ? 2 : value <= 0xffffffffu ? 4 : 8;
}

// Widths of references and offsets: any from 1 to 8 bytes is read, and
// a large list saves a byte per reference with three.
unsigned tableBytesFor(uint64_t value)
{
    return value <= 0xffffff && value > 0xffff ? 3 : bytesFor(value);
}

uint8_t sizeCode(unsigned bytes)
{
    return bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : 3;
}

template <class Out> void appendUInt(Out &out, uint64_t value, unsigned bytes)
{
    for (int shift = int(bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xff));
}

// A marker with its count: in the low nibble, or 15 and an integer object.
template <class Out> void appendHeader(Out &out, uint8_t marker, uint64_t count)
{
    if (count < 15) {
        out.push_back(char(marker | count));
        return;
    }
    out.push_back(char(marker | 0x0f));
    const unsigned bytes = bytesFor(count);
    out.push_back(char(0x10 | sizeCode(bytes)));
    appendUInt(out, count, bytes);
}

// `value` in `bytes` bytes, most significant first, at `to`, which moves
// past them.
inline void put(char *&to, uint64_t value, unsigned bytes)
{
    switch (bytes) {
    case 1:
        to[0] = char(value);
        break;
    case 2:
        to[0] = char(value >> 8);
        to[1] = char(value);
        break;
    case 3:
        to[0] = char(value >> 16);
        to[1] = char(value >> 8);
        to[2] = char(value);
        break;
    case 4: {
        const uint32_t word = qToBigEndian(uint32_t(value));
        std::memcpy(to, &word, 4);
        break;
    }
    default:
        for (unsigned i = 0; i < bytes; ++i)
            to[i] = char(value >> (8 * (bytes - 1 - i)));
    }
    to += bytes;
}

// Three bytes of `value` (below 2^24), most significant first, at `to`,
// which moves past them, in one store of four: the fourth byte is left for
// whatever is written next to overwrite.
inline void putThreeOfFour(char *&to, uint64_t value)
{
    if constexpr (std::endian::native == std::endian::little) {
        const uint32_t word = __builtin_bswap32(uint32_t(value) << 8);
        std::memcpy(to, &word, 4);
        to += 3;
    } else {
        put(to, value, 3);
    }
}

// A longer scalar's copy, kept out of the inlined copyFew: a caller that
// builds a number in a 9-byte buffer would otherwise be warned of a copy
// it never makes.
[[gnu::noinline]] void copyMany(char *to, const char *from, size_t size)
{
    std::memcpy(to, from, size);
}

// Most scalars are a few bytes (a number, a reference, a short key): two
// copies of a fixed size that may overlap cost less than a call or a loop.
inline void copyFew(char *to, const char *from, size_t size)
{
    if (size >= 8 && size <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4 && size < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else if (size >= 2 && size < 4) {
        std::memcpy(to, from, 2);
        std::memcpy(to + size - 2, from + size - 2, 2);
    } else if (size == 1) {
        *to = *from;
    } else if (size > 16) {
        copyMany(to, from, size);
    }
}

} // namespace

template <unsigned RefSize, unsigned OffsetSize>
char *BinaryPlistWriter::writeObjects(uint64_t at, char *p, char *end, char *table, const Object *objects,
                                      size_t count, bool endsPart, unsigned refSize, unsigned offsetSize)
{
    const unsigned width = RefSize ? RefSize : refSize;
    if (OffsetSize)
        offsetSize = OffsetSize;
    const char *const origin = p;
    for (size_t n = 0; n < count; ++n) {
        const Object &object = objects[n];
        const uint64_t offset = at + uint64_t(p - origin);
        // The byte after an offset is the next one's to overwrite; the
        // last one's belongs to another part or the trailer.
        if (OffsetSize == 3 && (n + 1 < count || !endsPart))
            putThreeOfFour(table, offset);
        else
            put(table, offset, offsetSize);
        if (object.marker == 0) {
            // Most scalars are a few bytes: copied in one go where the bytes
            // after them are the next object's to overwrite.
            if (object.size <= CopiedTogether && end - p >= ptrdiff_t(CopiedTogether))
                std::memcpy(p, object.data, CopiedTogether);
            else
                std::memcpy(p, object.data, size_t(object.size));
            p += object.size;
            continue;
        }
        const uint64_t count = object.marker == 0xD0 ? object.size / 2 : object.size;
        if (count < 15) {
            *p++ = char(object.marker | count);
        } else {
            *p++ = char(object.marker | 0x0f);
            const unsigned bytes = bytesFor(count);
            *p++ = char(0x10 | sizeCode(bytes));
            put(p, count, bytes);
        }
        const Ref *refs = static_cast<const Ref *>(object.data);
        // Not past the part's end: another part or the offsets are there.
        if (RefSize == 3 && end - p > ptrdiff_t(3 * object.size)) {
            for (uint64_t i = 0; i < object.size; ++i)
                putThreeOfFour(p, refs[i]);
            continue;
        }
        for (uint64_t i = 0; i < object.size; ++i)
            put(p, refs[i], width);
    }
    return p;
}

BinaryPlistWriter::Ref BinaryPlistWriter::scalar(const char *bytes, size_t size, bool soundKey)
{
    char *stored = m_bytes.take(size);
    copyFew(stored, bytes, size);
    pushObject(stored, size, 0);
    m_scalarBytes += size;
    if (soundKey)
        setBit(m_soundKeyBits, m_objects.size() - 1);
    return m_objects.size() - 1;
}

BinaryPlistWriter::Ref BinaryPlistWriter::sharedText(const char *bytes, size_t size, bool soundKey)
{
    const uint64_t hash = RefTable::hashBytes(bytes, size);
    return m_texts.findOrInsert(
        hash,
        [&](uint64_t ref) {
            const Object &object = m_objects[size_t(ref)];
            return object.size == size && std::memcmp(object.data, bytes, size) == 0;
        },
        [&] { return scalar(bytes, size, soundKey); });
}

template <class Fill> BinaryPlistWriter::Ref BinaryPlistWriter::filledScalar(size_t size, const Fill &fill)
{
    // Put in place: bytes built aside a few at a time and copied over in
    // wider loads are read before they can be forwarded, which stalls.
    char *const stored = m_bytes.take(size);
    fill(stored);
    pushObject(stored, size, 0);
    m_scalarBytes += size;
    return m_objects.size() - 1;
}

template <class Table, class Fill>
BinaryPlistWriter::Ref BinaryPlistWriter::sharedNumber(Table &known, uint64_t key, size_t size,
                                                       const Fill &fill)
{
    return known.findOrInsert(
        key, [](uint64_t) { return true; }, [&] { return filledScalar(size, fill); });
}

BinaryPlistWriter::Ref BinaryPlistWriter::container(uint8_t marker, const Ref *refs, size_t count)
{
    Ref *stored = m_refs.take(count);
    for (size_t i = 0; i < count; ++i)
        stored[i] = refs[i];
    return sharedContainer(marker, stored, count);
}

// The references of the new container were the last ones taken from
// m_refs: an equal container written before is answered instead (and they
// are given back), as equal scalars are.
//
// An equal container holds the same newest object.  Most containers are
// the first to hold their newest object (one written just before them):
// they are found by that object alone, in a list by object, and only the
// rare second container of an object goes into the hash table, so that
// the table neither grows with the list nor is fetched from for most.
BinaryPlistWriter::Ref BinaryPlistWriter::sharedContainer(uint8_t marker, Ref *refs, size_t count)
{
    // One pass over the references finds the newest and counts what the
    // reader's check counts: each element (each value and key of a
    // dictionary) at every use; keys are leaves and add no height.  The
    // count is wasted on the few containers met again.
    const size_t keys = marker == 0xD0 ? count / 2 : 0;
    Ref newest = 0;
    bool soundKeys = true;
    for (size_t i = 0; i < keys; ++i) {
        newest = std::max(newest, refs[i]);
        soundKeys &= bit(m_soundKeyBits, refs[i]);
    }
    // Scalars, most values, are counted together after the loop.
    uint64_t unfolded = 1 + keys;
    uint32_t height = 0;
    size_t scalars = 0;
    for (size_t i = keys; i < count; ++i) {
        newest = std::max(newest, refs[i]);
        if (!isContainer(refs[i])) {
            ++scalars;
            continue;
        }
        const Counts &child = counts(refs[i]);
        unfolded = saturatingAdd(unfolded, child.unfolded);
        height = std::max(height, child.height);
    }
    if (scalars != 0) {
        unfolded = saturatingAdd(unfolded, scalars);
        height = std::max(height, 1u);
    }
    return placeContainer(marker, refs, count, Counted{newest, unfolded, height, soundKeys});
}

BinaryPlistWriter::Ref BinaryPlistWriter::placeContainer(uint8_t marker, Ref *refs, size_t count,
                                                         const Counted &counted)
{
    const auto same = [&](uint64_t ref) {
        const Object &object = m_objects[size_t(ref)];
        return object.marker == marker && object.size == count &&
               std::equal(refs, refs + count, static_cast<const Ref *>(object.data));
    };
    const Ref newest = counted.newest;
    // Empty containers, and those holding what is not in the list, go by
    // the table alone.
    const bool byNewest = count > 0 && newest < m_objects.size();
    const uint32_t first = byNewest && newest < m_firstByNewest.size() ? m_firstByNewest[size_t(newest)] : 0;
    if (first != 0 && same(first - 1)) {
        m_refs.giveBack(count);
        return first - 1;
    }
    const auto hashOf = [&] {
        uint64_t hash = 0xcbf29ce484222325ULL ^ marker;
        for (size_t i = 0; i < count; ++i)
            hash = RefTable::combine(hash, refs[i]);
        return hash;
    };
    uint64_t hash = 0;
    const bool inTable = !byNewest || bit(m_moreByNewest, newest);
    if (inTable) {
        hash = hashOf();
        const uint64_t known = m_containers.find(hash, same);
        if (known != RefTable::None) {
            m_refs.giveBack(count);
            return known;
        }
    }
    if (!counted.soundKeys)
        m_wellFormed = false;
    pushObject(refs, count, marker);
    const uint64_t entries = marker == 0xD0 ? count / 2 : count;
    m_headerBytes += entries < 15 ? 1 : 2 + bytesFor(entries);
    m_containerRefs += count;
    const Ref ref = m_objects.size() - 1;
    addContainer(ref, Counts{counted.unfolded, counted.height + 1});
    if (byNewest && first == 0 && ref < std::numeric_limits<uint32_t>::max()) {
        if (newest >= m_firstByNewest.size())
            m_firstByNewest.resize(m_objects.size() + ZeroedAhead, 0);
        m_firstByNewest[size_t(newest)] = uint32_t(ref + 1);
        return ref;
    }
    if (!inTable)
        hash = hashOf();
    if (byNewest)
        setBit(m_moreByNewest, newest);
    m_containers.insert(hash, ref);
    return ref;
}

BinaryPlistWriter::Ref BinaryPlistWriter::utf8String(std::string_view utf8)
{
    for (const char c : utf8) {
        if (uint8_t(c) >= 0x80)
            return string(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    }
    m_scratch.clear();
    appendHeader(m_scratch, 0x50, utf8.size());
    m_scratch.append(utf8);
    const bool nul = utf8.find('\0') != std::string_view::npos;
    return sharedText(m_scratch.data(), m_scratch.size(), !nul);
}

BinaryPlistWriter::Ref BinaryPlistWriter::string(const QString &text)
{
    return text16(text, true);
}

BinaryPlistWriter::Ref BinaryPlistWriter::stringWithoutNul(const QString &text)
{
    return text16(text, false);
}

BinaryPlistWriter::Ref BinaryPlistWriter::text16(const QString &text, bool withNul)
{
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    const size_t count = size_t(text.size());
    char16_t any = 0;
    bool nul = false;
    for (size_t i = 0; i < count; ++i) {
        any |= units[i];
        nul = nul || units[i] == 0;
    }
    if (nul && !withNul)
        return NoText;
    m_scratch.clear();
    if (any < 0x80) {
        appendHeader(m_scratch, 0x50, count);
        const size_t at = m_scratch.size();
        m_scratch.resize(at + count);
        char *out = m_scratch.data() + at;
        for (size_t i = 0; i < count; ++i)
            out[i] = char(units[i]);
    } else {
        appendHeader(m_scratch, 0x60, count);
        const size_t at = m_scratch.size();
        m_scratch.resize(at + 2 * count);
        char *out = m_scratch.data() + at;
        // Readers refuse a lone surrogate, and with it the whole archive:
        // it is written as U+FFFD, the replacement character, so that no
        // text, however it came, makes a drawing that cannot be saved or
        // opened again.
        const auto high = [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
        const auto low = [](char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
        for (size_t i = 0; i < count; ++i) {
            char16_t unit = units[i];
            if (high(unit) && i + 1 < count && low(units[i + 1])) {
                out[2 * i] = char(unit >> 8);
                out[2 * i + 1] = char(unit & 0xff);
                unit = units[++i];
            } else if (high(unit) || low(unit)) {
                unit = 0xFFFD;
            }
            out[2 * i] = char(unit >> 8);
            out[2 * i + 1] = char(unit & 0xff);
        }
    }
    return sharedText(m_scratch.data(), m_scratch.size(), !nul);
}

BinaryPlistWriter::Ref BinaryPlistWriter::integer(qint64 value)
{
    return integerRef(value);
}

BinaryPlistWriter::Ref BinaryPlistWriter::integerRef(qint64 value)
{
    // Negative numbers take 8 bytes, which readers take as signed.
    const uint64_t bits = static_cast<uint64_t>(value);
    const unsigned size = value < 0 ? 8 : bytesFor(bits);
    const auto fill = [bits, size](char *to) {
        to[0] = char(0x10 | sizeCode(size));
        char *digits = to + 1;
        put(digits, bits, size);
    };
    if (bits < SmallIntegers) {
        Ref &known = m_smallIntegers[size_t(bits)];
        if (!known)
            known = filledScalar(1 + size, fill) + 1;
        return known - 1;
    }
    return sharedNumber(m_integers, bits, 1 + size, fill);
}

BinaryPlistWriter::Ref BinaryPlistWriter::sharedDouble(RefTable &known, uint8_t marker, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return sharedNumber(known, bits, 9, [marker, bits](char *to) {
        to[0] = char(marker);
        for (unsigned i = 0; i < 8; ++i)
            to[1 + i] = char((bits >> (8 * (7 - i))) & 0xff);
    });
}

BinaryPlistWriter::Ref BinaryPlistWriter::real(double value)
{
    return realRef(value);
}

BinaryPlistWriter::Ref BinaryPlistWriter::singleRef(float value)
{
    // As realRef(double(value)) writes it, without the round trip.
    if (!std::isfinite(value))
        return sharedDouble(m_reals, 0x23, double(value));
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return sharedNumber(m_singles, bits, 5, [bits](char *to) {
        to[0] = char(0x22);
        to[1] = char(bits >> 24);
        to[2] = char((bits >> 16) & 0xff);
        to[3] = char((bits >> 8) & 0xff);
        to[4] = char(bits & 0xff);
    });
}

BinaryPlistWriter::Ref BinaryPlistWriter::realRef(double value)
{
    // A value that is exactly a single-precision number (the model's
    // geometry and colours are) takes four bytes.
    const float single = float(value);
    if (std::isfinite(value) && double(single) == value)
        return singleRef(single);
    return sharedDouble(m_reals, 0x23, value);
}

BinaryPlistWriter::Ref BinaryPlistWriter::date(double seconds)
{
    return sharedDouble(m_dates, 0x33, seconds);
}

BinaryPlistWriter::Ref BinaryPlistWriter::boolean(bool value)
{
    Ref &known = m_booleans[value ? 1 : 0];
    if (!known) {
        const char marker = char(value ? 0x09 : 0x08);
        known = scalar(&marker, 1) + 1;
    }
    return known - 1;
}

BinaryPlistWriter::Ref BinaryPlistWriter::data(const QByteArray &bytes)
{
    m_scratch.clear();
    appendHeader(m_scratch, 0x40, uint64_t(bytes.size()));
    m_scratch.append(bytes.constData(), size_t(bytes.size()));
    return sharedText(m_scratch.data(), m_scratch.size(), false);
}

BinaryPlistWriter::Ref BinaryPlistWriter::newUid(quint64 value)
{
    const bool indexed = value < (quint64(1) << 32);
    if (indexed) {
        if (value >= m_uids.size())
            m_uids.resize(size_t(value) + 1 + ZeroedAhead, 0);
        else if (m_uids[size_t(value)])
            return Ref(m_uids[size_t(value)] - 1);
    } else {
        // Readers take references of at most 32 bits, in as many bytes as
        // the marker says (the archives of large drawings hold a few
        // hundred thousand objects: three bytes each).
        m_wellFormed = false;
    }
    // Its bytes put in place, as a number's are: one is made for every
    // object of an archive.
    const unsigned size = tableBytesFor(value);
    const Ref ref = filledScalar(1 + size, [value, size](char *to) {
        to[0] = char(0x80 | (size - 1));
        char *digits = to + 1;
        put(digits, value, size);
    });
    setBit(m_uidBits, ref);
    if (indexed)
        m_uids[size_t(value)] = ref < std::numeric_limits<uint32_t>::max() ? uint32_t(ref + 1) : 0;
    return ref;
}

BinaryPlistWriter::Sizes BinaryPlistWriter::sizes() const
{
    return Sizes{m_objects.size(), m_texts.size(),      m_integers.size(), m_reals.size(),
                 m_singles.size(), m_containers.size(), m_uids.size()};
}

void BinaryPlistWriter::reserve(const Sizes &sizes)
{
    m_foretoldObjects = sizes.objects;
    m_texts.reserve(sizes.texts);
    m_integers.reserve(sizes.integers);
    m_reals.reserve(sizes.reals);
    m_singles.reserve(sizes.singles);
    m_containers.reserve(sizes.containers);
    m_firstByNewest.reserve(sizes.objects);
    const size_t words = sizes.objects / 64 + 1;
    m_containerWords.reserve(words);
    m_moreByNewest.reserve(words);
    m_soundKeyBits.reserve(words);
    m_uidBits.reserve(words);
    m_uids.reserve(sizes.uids);
}

qint64 BinaryPlistWriter::uidValue(Ref ref) const
{
    if (!bit(m_uidBits, ref))
        return -1;
    const Object &object = m_objects[size_t(ref)];
    if (object.marker != 0)
        return -1;
    const auto *bytes = static_cast<const uint8_t *>(object.data);
    if ((bytes[0] >> 4) != 0x8)
        return -1;
    uint64_t value = 0;
    for (unsigned i = 0; i < unsigned(bytes[0] & 0x0f) + 1; ++i)
        value = (value << 8) | bytes[1 + i];
    return value > uint64_t(std::numeric_limits<qint64>::max()) ? -1 : qint64(value);
}

BinaryPlistWriter::Ref BinaryPlistWriter::array(std::vector<Ref> elements)
{
    return container(0xA0, elements.data(), elements.size());
}

BinaryPlistWriter::Ref BinaryPlistWriter::array(const Ref *elements, size_t count)
{
    return container(0xA0, elements, count);
}

BinaryPlistWriter::Ref BinaryPlistWriter::dictionary(const std::vector<std::pair<Ref, Ref>> &entries)
{
    return dictionary(entries.data(), entries.size());
}

BinaryPlistWriter::Ref BinaryPlistWriter::dictionary(const std::pair<Ref, Ref> *entries, size_t count)
{
    Ref *refs = m_refs.take(2 * count);
    for (size_t i = 0; i < count; ++i) {
        refs[i] = entries[i].first;
        refs[count + i] = entries[i].second;
    }
    return sharedContainer(0xD0, refs, 2 * count);
}

template <size_t Count>
BinaryPlistWriter::Ref BinaryPlistWriter::dictionary(const std::array<std::pair<Ref, Ref>, Count> &entries)
{
    Ref *refs = m_refs.take(2 * Count);
    for (size_t i = 0; i < Count; ++i) {
        refs[i] = entries[i].first;
        refs[Count + i] = entries[i].second;
    }
    return sharedContainer(0xD0, refs, 2 * Count);
}

template BinaryPlistWriter::Ref BinaryPlistWriter::dictionary(const std::array<std::pair<Ref, Ref>, 2> &);

BinaryPlistWriter::Ref BinaryPlistWriter::keyedDictionary(std::pair<Ref, Ref> keys, Ref objectsKey,
                                                          const Ref *values, size_t count,
                                                          std::pair<Ref, Ref> classRef)
{
    // The values are counted as they are copied (as sharedContainer counts
    // them), and the list of them is counted from that, equal lists being
    // counted alike: the dictionary's count need not look it up.
    Ref *stored = m_refs.take(count);
    Ref newest = 0;
    uint64_t unfolded = 1;
    uint32_t height = 0;
    size_t scalars = 0;
    for (size_t i = 0; i < count; ++i) {
        const Ref value = values[i];
        stored[i] = value;
        newest = std::max(newest, value);
        if (!isContainer(value)) {
            ++scalars;
            continue;
        }
        const Counts &child = counts(value);
        unfolded = saturatingAdd(unfolded, child.unfolded);
        height = std::max(height, child.height);
    }
    if (scalars != 0) {
        unfolded = saturatingAdd(unfolded, scalars);
        height = std::max(height, 1u);
    }
    const Ref objects = placeContainer(0xA0, stored, count, Counted{newest, unfolded, height, true});
    const Counts objectCounts{unfolded, height + 1};
    Ref *refs = m_refs.take(6);
    refs[0] = keys.first;
    refs[1] = objectsKey;
    refs[2] = classRef.first;
    refs[3] = keys.second;
    refs[4] = objects;
    refs[5] = classRef.second;
    // The other two values as sharedContainer counts them.
    uint64_t all = saturatingAdd(1 + 3, objectCounts.unfolded);
    uint32_t tallest = objectCounts.height;
    for (const Ref value : {keys.second, classRef.second}) {
        if (isContainer(value)) {
            const Counts &child = counts(value);
            all = saturatingAdd(all, child.unfolded);
            tallest = std::max(tallest, child.height);
        } else {
            all = saturatingAdd(all, 1);
            tallest = std::max(tallest, 1u);
        }
    }
    const bool soundKeys = bit(m_soundKeyBits, keys.first) && bit(m_soundKeyBits, objectsKey) &&
                           bit(m_soundKeyBits, classRef.first);
    const Ref newestOfAll =
        std::max({keys.first, objectsKey, classRef.first, keys.second, objects, classRef.second});
    return placeContainer(0xD0, refs, 6, Counted{newestOfAll, all, tallest, soundKeys});
}

BinaryPlistWriter::Ref BinaryPlistWriter::numberDictionary(const Ref *keys, const ArchivedNumber *numbers,
                                                           size_t count, std::pair<Ref, Ref> last)
{
    // The numbers are scalars: making them takes nothing from m_refs, so
    // the references are taken first and filled in as they are made.
    const size_t entries = count + 1;
    Ref *refs = m_refs.take(2 * entries);
    // Its values are scalars but the last: counted as they are made,
    // without looking up what each one is.
    Ref newest = 0;
    bool soundKeys = true;
    for (size_t i = 0; i < count; ++i) {
        refs[i] = keys[i];
        soundKeys &= bit(m_soundKeyBits, keys[i]);
        const ArchivedNumber &number = numbers[i];
        const Ref value = number.isInteger ? integerRef(number.integer) : singleRef(number.real);
        refs[entries + i] = value;
        newest = std::max({newest, keys[i], value});
    }
    refs[count] = last.first;
    refs[entries + count] = last.second;
    soundKeys &= bit(m_soundKeyBits, last.first);
    newest = std::max({newest, last.first, last.second});
    uint64_t unfolded = 1 + entries + count;
    uint32_t height = 1;
    if (isContainer(last.second)) {
        const Counts &child = counts(last.second);
        unfolded = saturatingAdd(unfolded, child.unfolded);
        height = std::max(height, child.height);
    } else {
        unfolded = saturatingAdd(unfolded, 1);
    }
    return placeContainer(0xD0, refs, 2 * entries, Counted{newest, unfolded, height, soundKeys});
}

bool BinaryPlistWriter::value(const PropertyList &value, Ref &ref, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    using Kind = PropertyList::Kind;
    switch (value.kind()) {
    case Kind::String:
        if (value.toString().contains(QChar(0)))
            return fail(QStringLiteral("a property list cannot hold text with NUL characters"));
        ref = string(value.toString());
        return true;
    case Kind::Integer:
        ref = integer(value.toInteger());
        return true;
    case Kind::Real:
        ref = real(value.toReal());
        return true;
    case Kind::Boolean:
        ref = boolean(value.toBool());
        return true;
    case Kind::Data:
        ref = data(value.toData());
        return true;
    case Kind::Date: {
        const QDateTime date = value.toDate();
        if (!date.isValid())
            return fail(QStringLiteral("a property list cannot hold an invalid date"));
        const double seconds = double(date.toMSecsSinceEpoch() - referenceDateMs) / 1000.0;
        // The range libplist reads back (its seconds are 32-bit).
        if (seconds < double(std::numeric_limits<int32_t>::min()) ||
            seconds >= double(std::numeric_limits<int32_t>::max()))
            return fail(
                QStringLiteral("a property list cannot hold the date %1").arg(date.toString(Qt::ISODate)));
        ref = this->date(seconds);
        return true;
    }
    case Kind::Array: {
        std::vector<Ref> elements;
        elements.reserve(value.size());
        for (const PropertyList &element : value.toArray()) {
            Ref child = 0;
            if (!this->value(element, child, error))
                return false;
            elements.push_back(child);
        }
        ref = array(std::move(elements));
        return true;
    }
    case Kind::Dictionary: {
        std::vector<std::pair<Ref, Ref>> entries;
        entries.reserve(value.size());
        for (const auto &[key, element] : value.toDictionary()) {
            if (key.contains(QChar(0)))
                return fail(QStringLiteral("a property list cannot hold keys with NUL characters"));
            Ref child = 0;
            if (!this->value(element, child, error))
                return false;
            entries.emplace_back(string(key), child);
        }
        ref = dictionary(entries);
        return true;
    }
    case Kind::Null:
        return fail(QStringLiteral("a property list cannot hold a null value"));
    case Kind::Object:
        return fail(QStringLiteral("a plain property list cannot hold archived objects"));
    }
    return false;
}

char *BinaryPlistWriter::writePart(uint64_t at, char *p, char *end, char *table, const Object *const *blocks,
                                   size_t first, size_t last, unsigned refSize, unsigned offsetSize)
{
    // The references of a large list take three bytes, of a small one one
    // or two: each written by code made for its width.  Offsets of four
    // bytes are a stream's, kept until their width is known.
    const auto write = [&](const Object *objects, size_t count, bool endsPart) {
        switch (refSize) {
        case 1:
            return writeObjects<1, 0>(at, p, end, table, objects, count, endsPart, refSize, offsetSize);
        case 2:
            return writeObjects<2, 0>(at, p, end, table, objects, count, endsPart, refSize, offsetSize);
        case 3:
            return offsetSize == 3
                       ? writeObjects<3, 3>(at, p, end, table, objects, count, endsPart, refSize, offsetSize)
                   : offsetSize == 4
                       ? writeObjects<3, 4>(at, p, end, table, objects, count, endsPart, refSize, offsetSize)
                       : writeObjects<3, 0>(at, p, end, table, objects, count, endsPart, refSize, offsetSize);
        default:
            return writeObjects<0, 0>(at, p, end, table, objects, count, endsPart, refSize, offsetSize);
        }
    };
    constexpr size_t blockValues = BlockList<Object>::BlockValues;
    const size_t firstBlock = first / blockValues;
    for (size_t n = first; n < last;) {
        const size_t next = std::min(last, (n / blockValues + 1) * blockValues);
        char *const from = p;
        p = write(blocks[n / blockValues - firstBlock] + n % blockValues, next - n, next == last);
        at += uint64_t(p - from);
        table += (next - n) * offsetSize;
        n = next;
    }
    return p;
}

std::vector<const BinaryPlistWriter::Object *> BinaryPlistWriter::objectBlocks() const
{
    constexpr size_t blockValues = BlockList<Object>::BlockValues;
    std::vector<const Object *> blocks((m_objects.size() + blockValues - 1) / blockValues);
    for (size_t n = 0; n < blocks.size(); ++n)
        blocks[n] = m_objects.block(n);
    return blocks;
}

BinaryPlistWriter::Layout BinaryPlistWriter::layout() const
{
    Layout layout;
    layout.count = m_objects.size();
    layout.refSize = tableBytesFor(layout.count == 0 ? 0 : layout.count - 1);
    // The size is known from what was added, and so is where each part of
    // a large list begins.
    layout.tableOffset = 8 + m_scalarBytes + m_headerBytes + m_containerRefs * layout.refSize;
    layout.offsetSize = tableBytesFor(layout.tableOffset);
    layout.split = layout.count;
    if (layout.count < 4 * PartObjects)
        return layout;
    // Split where about half the bytes are written, objects and offsets:
    // the objects of a list differ in size, and the largest (an archive's
    // list of all its objects) come last.
    const auto bytesBefore = [&](size_t n) { return objectOffset(layout, n) + n * layout.offsetSize; };
    const uint64_t half = bytesBefore(layout.count) / 2;
    size_t split = PartObjects;
    while (split + PartObjects < layout.count && bytesBefore(split + PartObjects) <= half)
        split += PartObjects;
    layout.split = split;
    return layout;
}

uint64_t BinaryPlistWriter::objectOffset(const Layout &layout, size_t n) const
{
    Q_ASSERT(n == layout.count || n % PartObjects == 0);
    const Totals totals = n == layout.count ? Totals{m_scalarBytes, m_headerBytes, m_containerRefs}
                                            : m_partStarts[n / PartObjects];
    return 8 + totals.scalarBytes + totals.headerBytes + totals.containerRefs * layout.refSize;
}

void BinaryPlistWriter::writeTrailer(char *p, const Layout &layout, Ref top)
{
    std::memset(p, 0, 6);
    p += 6;
    *p++ = char(layout.offsetSize);
    *p++ = char(layout.refSize);
    put(p, layout.count, 8);
    put(p, top, 8);
    put(p, layout.tableOffset, 8);
}

uint64_t BinaryPlistWriter::finishedSize() const
{
    const Layout sizes = layout();
    return sizes.tableOffset + sizes.count * sizes.offsetSize + TrailerBytes;
}

QByteArray BinaryPlistWriter::finish(Ref top) const
{
    const Layout layout = this->layout();
    const size_t count = layout.count;
    const unsigned refSize = layout.refSize;
    const unsigned offsetSize = layout.offsetSize;
    // The bytes go into a buffer of the list's size, each object's offset
    // into the table as it is written.
    QByteArray out(qsizetype(layout.tableOffset + count * offsetSize + TrailerBytes), Qt::Uninitialized);
    char *const start = out.data();
    char *const objectsEnd = start + layout.tableOffset;
    char *table = objectsEnd;
    std::memcpy(start, "bplist00", 8);
    const std::vector<const Object *> blocks = objectBlocks();
    // A large list is written in two parts side by side, the second from
    // where the totals of the objects before it put it.
    size_t split = layout.split;
    if (split != count) {
        const uint64_t at = objectOffset(layout, split);
        char *const from = start + at;
        char *secondEnd = nullptr;
        Job<void> second = Job<void>::start([=, &secondEnd] {
            secondEnd = writePart(at, from, objectsEnd, table + split * offsetSize,
                                  blocks.data() + split / BlockList<Object>::BlockValues, split, count, refSize,
                                  offsetSize);
        });
        if (!second.valid())
            split = count; // no thread to spare: written in one part
        if (split != count) {
            [[maybe_unused]] char *const firstEnd =
                writePart(8, start + 8, from, table, blocks.data(), 0, split, refSize, offsetSize);
            second.wait();
            Q_ASSERT(firstEnd == from && secondEnd == objectsEnd);
        }
    }
    if (split == count) {
        [[maybe_unused]] char *const p =
            writePart(8, start + 8, objectsEnd, table, blocks.data(), 0, count, refSize, offsetSize);
        Q_ASSERT(p == objectsEnd);
    }
    writeTrailer(table + count * offsetSize, layout, top);
    return out;
}

namespace {

// A buffer that bytes of the list are written into and handed over from,
// reused as it is: what is written stays in the cache until it is handed
// over, and no buffer of the whole list's size is made (and its fresh pages
// zeroed) for every list.
struct Spool {
    std::unique_ptr<char[]> bytes;
    size_t capacity = 0;
    size_t used = 0;
    uint64_t at = 0; // where bytes[0] goes
    bool send(const BinaryPlistWriter::Sink &sink)
    {
        const bool sent = used == 0 || sink(at, bytes.get(), used);
        at += used;
        used = 0;
        return sent;
    }
    // Room for `size` more bytes, handing over what is there first when
    // it does not fit.
    bool makeRoom(const BinaryPlistWriter::Sink &sink, size_t size, size_t least)
    {
        if (used + size <= capacity)
            return true;
        if (!send(sink))
            return false;
        if (size > capacity) {
            capacity = std::max(size, least);
            bytes = std::make_unique_for_overwrite<char[]>(capacity);
        }
        return true;
    }
};

} // namespace

bool BinaryPlistWriter::sendPart(const Sink &sink, const Layout &layout, const Object *const *blocks,
                                 size_t first, size_t last, const std::atomic<bool> &stopped) const
{
    // The objects and their offsets are written a stretch of PartObjects
    // objects at a time (where the totals tell their size) into two
    // spools, handed over as they fill.
    Spool objects{nullptr, 0, 0, objectOffset(layout, first)};
    Spool table{nullptr, 0, 0, layout.tableOffset + first * layout.offsetSize};
    if (first == 0) {
        objects.at = 0;
        if (!objects.makeRoom(sink, 8, SpooledBytes))
            return false;
        std::memcpy(objects.bytes.get(), "bplist00", 8);
        objects.used = 8;
    }
    const size_t firstBlock = first / BlockList<Object>::BlockValues;
    for (size_t n = first; n < last;) {
        if (stopped.load(std::memory_order_relaxed))
            return false;
        const size_t next = std::min(last, (n / PartObjects + 1) * PartObjects);
        const uint64_t begin = objectOffset(layout, n);
        const size_t size = size_t(objectOffset(layout, next) - begin);
        const size_t entries = (next - n) * layout.offsetSize;
        if (!objects.makeRoom(sink, size, SpooledBytes) || !table.makeRoom(sink, entries, SpooledBytes))
            return false;
        char *const p = objects.bytes.get() + objects.used;
        // What lies past these objects in the buffer is free to overwrite.
        [[maybe_unused]] char *const end =
            writePart(begin, p, objects.bytes.get() + objects.capacity, table.bytes.get() + table.used,
                      blocks + (n / BlockList<Object>::BlockValues - firstBlock), n, next, layout.refSize,
                      layout.offsetSize);
        Q_ASSERT(end == p + size);
        objects.used += size;
        table.used += entries;
        n = next;
    }
    return objects.send(sink) && table.send(sink);
}

bool BinaryPlistWriter::finish(Ref top, const Sink &sink) const
{
    const Layout layout = this->layout();
    const std::vector<const Object *> blocks = objectBlocks();
    std::atomic<bool> stopped = false;
    size_t split = layout.split;
    Job<void> second;
    bool secondSent = true;
    if (split != layout.count) {
        second = Job<void>::start([&] {
            secondSent = sendPart(sink, layout, blocks.data() + split / BlockList<Object>::BlockValues, split,
                                  layout.count, stopped);
            if (!secondSent)
                stopped = true;
        });
        if (!second.valid())
            split = layout.count; // no thread to spare: written in one part
    }
    bool sent = sendPart(sink, layout, blocks.data(), 0, split, stopped);
    if (!sent)
        stopped = true;
    second.wait();
    if (!sent || !secondSent)
        return false;
    char trailer[TrailerBytes];
    writeTrailer(trailer, layout, top);
    return sink(layout.tableOffset + layout.count * layout.offsetSize, trailer, TrailerBytes);
}

// A stream's thread hands over a stretch as soon as it is complete: the
// objects of a list are final once added (an object refers only to objects
// added before it, and equal objects are shared, never changed), and where
// each stretch goes follows from the totals kept at its start and end,
// given the width of references, which the count foretold fixes.  The
// stretches are handed from the adding thread under a lock, with the
// addresses of their blocks and their totals, once per PartObjects
// objects: the stream's thread reads nothing the adding thread may move.
struct BinaryPlistWriter::Stream {
    static constexpr size_t BlocksPerPart = PartObjects / BlockList<Object>::BlockValues;
    static_assert(PartObjects % BlockList<Object>::BlockValues == 0);
    struct Part {
        std::array<const Object *, BlocksPerPart> blocks;
        Totals end; // of the objects up to the part's end
    };
    enum class State { Going, LaidOutOtherwise, Refused };

    Sink sink;
    unsigned refSize = 0;

    std::mutex mutex;
    std::condition_variable published;
    // Under `mutex`:
    std::vector<Part> parts;
    bool ending = false;   // no more parts will come
    bool stopping = false; // hand over nothing more

    // The thread's own until it is joined:
    size_t sent = 0; // parts handed over
    State state = State::Going;
    Spool objects;
    // Each object's offset, in three bytes while they fit (a list below
    // 16 MiB, whose table holds them so), then in four: the width of the
    // table is known only from the whole list's size, and they are handed
    // over as they are when it is theirs.
    std::unique_ptr<char[]> offsets;
    size_t offsetsCapacity = 0; // in objects, of four bytes
    unsigned offsetWidth = 3;

    Job<void> thread;
};

BinaryPlistWriter::BinaryPlistWriter() = default;

BinaryPlistWriter::~BinaryPlistWriter()
{
    stopStreaming();
}

bool BinaryPlistWriter::startStreaming(const Sink &sink)
{
    if (m_stream || !m_objects.empty() || !streamForetold())
        return false;
    auto stream = std::make_unique<Stream>();
    stream->sink = sink;
    stream->refSize = tableBytesFor(m_foretoldObjects - 1);
    stream->parts.reserve(m_foretoldObjects / PartObjects + 2);
    stream->offsetsCapacity = m_foretoldObjects + m_foretoldObjects / 8;
    stream->offsets = std::make_unique_for_overwrite<char[]>(stream->offsetsCapacity * 4);
    stream->thread = Job<void>::start([this, s = stream.get()] { streamParts(*s); });
    if (!stream->thread.valid())
        return false;
    m_stream = std::move(stream);
    return true;
}

void BinaryPlistWriter::publishPart()
{
    // The encodings of the scalars are read eight bytes at a time (see
    // writeObjects): the last ones of the part would be read together with
    // bytes written after they are handed over.  Skipped, those bytes are
    // never written.
    m_bytes.take(CopiedTogether);
    Stream &stream = *m_stream;
    Stream::Part part{{}, Totals{m_scalarBytes, m_headerBytes, m_containerRefs}};
    const size_t firstBlock = (m_objects.size() - PartObjects) / BlockList<Object>::BlockValues;
    for (size_t i = 0; i < Stream::BlocksPerPart; ++i)
        part.blocks[i] = m_objects.block(firstBlock + i);
    {
        const std::lock_guard<std::mutex> lock(stream.mutex);
        stream.parts.push_back(part);
    }
    stream.published.notify_one();
}

void BinaryPlistWriter::streamParts(Stream &stream) const
{
    std::unique_lock<std::mutex> lock(stream.mutex);
    Totals start{0, 0, 0};
    for (;;) {
        stream.published.wait(
            lock, [&] { return stream.stopping || stream.ending || stream.parts.size() > stream.sent; });
        if (stream.stopping || stream.parts.size() == stream.sent)
            return;
        const Stream::Part part = stream.parts[stream.sent];
        lock.unlock();
        const size_t first = stream.sent * PartObjects;
        const auto offset = [&](const Totals &totals) {
            return 8 + totals.scalarBytes + totals.headerBytes + totals.containerRefs * stream.refSize;
        };
        // Past the count the width foretold holds, or past what offsets
        // of four bytes hold, the list is laid out otherwise: nothing more
        // is handed over.
        const uint64_t end = offset(part.end);
        if (tableBytesFor(first + PartObjects - 1) > stream.refSize ||
            end > std::numeric_limits<uint32_t>::max()) {
            stream.state = Stream::State::LaidOutOtherwise;
            return;
        }
        if (!streamObjects(stream, part.blocks.data(), first, first + PartObjects, offset(start), end)) {
            stream.state = Stream::State::Refused;
            return;
        }
        start = part.end;
        lock.lock();
        ++stream.sent;
    }
}

bool BinaryPlistWriter::streamObjects(Stream &stream, const Object *const *blocks, size_t first, size_t last,
                                      uint64_t begin, uint64_t end) const
{
    if (last > stream.offsetsCapacity) {
        const size_t capacity = std::max(last, 2 * stream.offsetsCapacity);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity * 4);
        std::memcpy(grown.get(), stream.offsets.get(), first * stream.offsetWidth);
        stream.offsets = std::move(grown);
        stream.offsetsCapacity = capacity;
    }
    if (stream.offsetWidth == 3 && end > 0xffffff) {
        // Widened in place from the last, which moves furthest.
        char *const offsets = stream.offsets.get();
        for (size_t n = first; n-- > 0;) {
            const char *from = offsets + 3 * n;
            const uint64_t value =
                uint64_t(uint8_t(from[0])) << 16 | uint64_t(uint8_t(from[1])) << 8 | uint8_t(from[2]);
            char *to = offsets + 4 * n;
            put(to, value, 4);
        }
        stream.offsetWidth = 4;
    }
    Spool &spool = stream.objects;
    const size_t header = first == 0 ? 8 : 0;
    const size_t size = size_t(end - begin);
    // Handed over as soon as written: the spool is empty here.
    if (!spool.makeRoom(stream.sink, header + size, SpooledBytes))
        return false;
    spool.at = begin - header;
    std::memcpy(spool.bytes.get(), "bplist00", header);
    char *const p = spool.bytes.get() + header;
    [[maybe_unused]] char *const written = writePart(begin, p, spool.bytes.get() + spool.capacity,
                                                     stream.offsets.get() + first * stream.offsetWidth,
                                                     blocks, first, last, stream.refSize, stream.offsetWidth);
    Q_ASSERT(written == p + size);
    spool.used = header + size;
    return spool.send(stream.sink);
}

BinaryPlistWriter::Streamed BinaryPlistWriter::finishStreaming(Ref top)
{
    Q_ASSERT(m_stream);
    Stream &stream = *m_stream;
    const Layout layout = this->layout();
    if (layout.refSize != stream.refSize) {
        stopStreaming();
        return Streamed::LaidOutOtherwise;
    }
    {
        const std::lock_guard<std::mutex> lock(stream.mutex);
        stream.ending = true;
    }
    stream.published.notify_one();
    stream.thread.wait();
    // The offsets of the objects handed over go to the table from another
    // thread while the rest of the objects are written from this one.
    Job<bool> sentOffsets;
    const auto ended = [&](Streamed streamed) {
        sentOffsets.wait();
        m_stream.reset();
        return streamed;
    };
    if (stream.state == Stream::State::LaidOutOtherwise)
        return ended(Streamed::LaidOutOtherwise);
    if (stream.state == Stream::State::Refused)
        return ended(Streamed::Refused);
    // The objects after the last part handed over, the offsets, and the
    // trailer.
    const size_t first = stream.sent * PartObjects;
    // Those offsets are final once they are in the table's width, and stay
    // where they are unless the rest needs more room than was foretold.
    size_t offsetsSent = 0;
    if (first > 0 && first < layout.count && layout.count <= stream.offsetsCapacity &&
        stream.offsetWidth == layout.offsetSize && layout.tableOffset <= std::numeric_limits<uint32_t>::max()) {
        sentOffsets = Job<bool>::start(
            [&] { return stream.sink(layout.tableOffset, stream.offsets.get(), first * layout.offsetSize); });
        if (sentOffsets.valid())
            offsetsSent = first;
    }
    if (first < layout.count) {
        const std::vector<const Object *> blocks = objectBlocks();
        if (layout.tableOffset > std::numeric_limits<uint32_t>::max())
            return ended(Streamed::LaidOutOtherwise);
        if (!streamObjects(stream, blocks.data() + first / BlockList<Object>::BlockValues, first,
                           layout.count, objectOffset(layout, first), layout.tableOffset))
            return ended(Streamed::Refused);
    }
    // The offsets were kept in the table's width: a list whose offsets
    // take eight bytes went no further than its first part past 4 GiB.
    if (layout.offsetSize != stream.offsetWidth)
        return ended(Streamed::LaidOutOtherwise);
    if (sentOffsets.valid() && !sentOffsets.get())
        return ended(Streamed::Refused);
    const size_t sentBytes = offsetsSent * layout.offsetSize;
    if (!stream.sink(layout.tableOffset + sentBytes, stream.offsets.get() + sentBytes,
                     layout.count * layout.offsetSize - sentBytes))
        return ended(Streamed::Refused);
    char trailer[TrailerBytes];
    writeTrailer(trailer, layout, top);
    if (!stream.sink(layout.tableOffset + layout.count * layout.offsetSize, trailer, TrailerBytes))
        return ended(Streamed::Refused);
    return ended(Streamed::Whole);
}

void BinaryPlistWriter::stopStreaming()
{
    if (!m_stream)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_stream->mutex);
        m_stream->stopping = true;
    }
    m_stream->published.notify_one();
    m_stream->thread.wait();
    m_stream.reset();
}

} // namespace scrivane
