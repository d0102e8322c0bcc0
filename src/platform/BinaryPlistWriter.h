#pragma once

#include "platform/Archivable.h"
#include "platform/BlockArena.h"
#include "platform/BlockList.h"
#include "platform/GrowingArray.h"
#include "platform/PropertyList.h"
#include "platform/RefTable.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scrivane {

// Builds a binary property list ("bplist00") object by object: each call
// adds one object and answers its index, by which containers refer to it;
// equal scalars, and containers holding the same references, are stored
// once.  Linear in the size of the list (libplist
// 2.2's own writer shares values through a hash table of fixed size, which
// makes large archives take quadratic time).
class BinaryPlistWriter {
public:
    using Ref = uint64_t;

    BinaryPlistWriter();
    // Stops a stream still going (see startStreaming).
    ~BinaryPlistWriter();
    BinaryPlistWriter(const BinaryPlistWriter &) = delete;
    BinaryPlistWriter &operator=(const BinaryPlistWriter &) = delete;

    Ref string(const QString &text);
    // The same, or NoText (nothing added) for text holding a NUL character,
    // which a writer of archives stores otherwise: one pass over the text
    // finds out.
    static constexpr Ref NoText = ~Ref(0);
    Ref stringWithoutNul(const QString &text);
    Ref utf8String(std::string_view utf8);
    Ref integer(qint64 value);
    Ref real(double value);
    Ref boolean(bool value);
    Ref data(const QByteArray &bytes);
    // Seconds from 2001-01-01 00:00 UTC.
    Ref date(double seconds);
    Ref uid(quint64 value)
    {
        // Archive references count up from 0 without gaps: a table beats
        // hashing, and most references are to objects referred to before.
        if (value < m_uids.size() && m_uids[size_t(value)])
            return Ref(m_uids[size_t(value)] - 1);
        return newUid(value);
    }
    Ref array(std::vector<Ref> elements);
    Ref array(const Ref *elements, size_t count);
    // Keys and values in pairs.
    Ref dictionary(const std::vector<std::pair<Ref, Ref>> &entries);
    Ref dictionary(const std::pair<Ref, Ref> *entries, size_t count);
    // The same for as many entries as an archived object mostly holds (two:
    // its values and its class), with the loops over them laid out in full.
    template <size_t Count> Ref dictionary(const std::array<std::pair<Ref, Ref>, Count> &entries);
    // What dictionary() makes of {keys.first: keys.second, objectsKey:
    // array(values), classRef.first: classRef.second}, an archived
    // dictionary, made in one call with its list of values, and its three
    // entries laid out as dictionary<2> lays out two.
    Ref keyedDictionary(std::pair<Ref, Ref> keys, Ref objectsKey, const Ref *values, size_t count,
                        std::pair<Ref, Ref> classRef);
    // What dictionary() makes of `count` numbers under `keys`, each made by
    // integer() or real() in turn, and `last` after them (an object's
    // class): an object of numbers alone, without a call for each number.
    Ref numberDictionary(const Ref *keys, const ArchivedNumber *numbers, size_t count,
                         std::pair<Ref, Ref> last);
    // A whole plain value; refuses what PropertyList::toData refuses.
    bool value(const PropertyList &value, Ref &ref, QString *error);

    // How many objects of each kind a list holds; given to reserve() from
    // a list like the one about to be written, the writer's tables start
    // at about the size they end at.
    struct Sizes {
        size_t objects = 0;
        size_t texts = 0;
        size_t integers = 0;
        size_t reals = 0;
        size_t singles = 0;
        size_t containers = 0;
        size_t uids = 0;
    };
    Sizes sizes() const;
    void reserve(const Sizes &sizes);

    // The list with `top` as its top object.
    QByteArray finish(Ref top) const;
    // Where finish() can hand the list over as it writes it, instead of
    // making it whole: each call places `size` bytes at `offset` of the
    // list.  Calls may come from a thread of finish()'s own, two at once
    // for stretches that do not overlap.  False stops the writing.
    using Sink = std::function<bool(uint64_t offset, const char *bytes, size_t size)>;
    // The same list, every byte of it handed to `sink`; false once a call
    // of `sink` answered false.
    bool finish(Ref top, const Sink &sink) const;
    // The bytes of the list finish() writes.
    uint64_t finishedSize() const;

    // The list handed to `sink` while it is being added to, so that the
    // disk need not wait for the whole: before the first object is added,
    // a thread of the writer's own is started that hands over each stretch
    // of objects once objects after it are being added, laid out for the
    // number of objects given to reserve() (which sets the width of
    // references).  The offsets of the table wait in memory, their width
    // being known only at the end.  False, nothing started, when no thread
    // can be had, objects were added already, or the list foretold is too
    // small to gain from it (below four stretches, where finish() too
    // writes it in one part).  Objects are added as before, from one thread.
    bool startStreaming(const Sink &sink);
    // Whether the list foretold is large enough for startStreaming() to
    // start a stream (it may still find no thread to spare).
    bool streamForetold() const { return m_foretoldObjects >= 4 * PartObjects; }
    bool streaming() const { return m_stream != nullptr; }
    enum class Streamed {
        Whole,            // every byte of the list handed over once, as finish() writes it
        LaidOutOtherwise, // what was handed over is not the list: write it anew (finish(top, sink))
        Refused,          // a call of the sink answered false; nothing was handed over after it
                          // but by a call made beside it
    };
    // With `top` as the top object, the rest of the list handed over, from
    // this thread and, for the table's offsets of the objects handed over
    // already, from a thread beside it while the last objects are written;
    // the stream is over whatever the answer.  A list whose
    // width of references turned out other than foretold is found at once,
    // and so is one that passed that width's count of objects on the way
    // (nothing more was handed over from then on).
    Streamed finishStreaming(Ref top);
    // Ends a stream without finishing it, once its thread has stopped:
    // nothing more is handed over.  Nothing to do without a stream.
    void stopStreaming();

    // What a reader's check of the list (BinaryPlistReader::open) finds of
    // an object, worked out as the objects are added: the values it unfolds
    // into, a shared object counted at each use, and the height of its tree
    // (1 for a scalar).
    quint64 unfolded(Ref ref) const { return isContainer(ref) ? counts(ref).unfolded : 1; }
    quint32 height(Ref ref) const { return isContainer(ref) ? counts(ref).height : 1; }
    // False once something was added that only the reader's own check can
    // judge (text that is not well-formed UTF-16, a key that is not text or
    // holds a NUL character, an out-of-range reference).
    bool wellFormed() const { return m_wellFormed; }

    // For a writer of archives: the value of a reference object, or -1 for
    // any other object; the elements of an array (nothing for others).
    qint64 uidValue(Ref ref) const;
    bool isArray(Ref ref) const { return isContainer(ref) && m_objects[size_t(ref)].marker == 0xA0; }
    bool isDictionary(Ref ref) const { return isContainer(ref) && m_objects[size_t(ref)].marker == 0xD0; }
    std::pair<const Ref *, size_t> elements(Ref array) const
    {
        const Object &object = m_objects[size_t(array)];
        return {static_cast<const Ref *>(object.data), size_t(object.size)};
    }

private:
    // Scalars keep their whole encoding in `m_bytes`, containers their
    // references in `m_refs`: two arenas instead of an allocation each.
    // Sixteen bytes: the list of a large archive is written a few hundred
    // thousand objects at a time and read back whole by finish(), and its
    // size in the cache is what those passes cost.  (Nothing of 2^56 bytes
    // or references fits in memory.)
    struct Object {
        const void *data;    // the encoding, or the references
        uint64_t size : 56;  // bytes of a scalar, references of a container
        uint64_t marker : 8; // 0xA0 or 0xD0 for containers; 0 for scalars
    };
    static_assert(sizeof(Object) == 16 && sizeof(void *) == 8);
    // pushObject() builds the second word so; a pointer cannot be cast at
    // compile time, hence the twin.  (Clang cannot cast bit-fields at
    // compile time; both compilers lay them out by the same ABI, and the
    // writer's tests read back every object either way.)
    struct ObjectWords {
        uint64_t data;
        uint64_t size : 56;
        uint64_t marker : 8;
    };
#ifndef __clang__
    static_assert(std::bit_cast<std::array<uint64_t, 2>>(ObjectWords{0, 3, 0xD0})[1] ==
                  (3 | uint64_t(0xD0) << 56));
#endif
    // What unfolded() and height() answer of a container (of a scalar: 1),
    // apart from the objects: a container's count reads its values' counts,
    // which are close together here where their objects are not.
    struct Counts {
        uint64_t unfolded;
        uint32_t height;
    };

    // Inlined where scalars are made (a few hundred thousand in a large
    // archive): a call costs about as much as what it does.
    [[gnu::always_inline]] inline Ref scalar(const char *bytes, size_t size, bool soundKey = false);
    // string() and stringWithoutNul().
    Ref text16(const QString &text, bool withNul);
    // A reference not in m_uids yet.
    Ref newUid(quint64 value);
    // integer() and real(), inlined where a run of numbers is written.
    [[gnu::always_inline]] inline Ref integerRef(qint64 value);
    [[gnu::always_inline]] inline Ref realRef(double value);
    [[gnu::always_inline]] inline Ref singleRef(float value);
    // The `count` objects at `objects` as finish() writes them from `p`
    // up to `end` (where what comes next begins), their offsets from `at`
    // into `table` (nothing past the last one written when they end a
    // part); references and offsets of RefSize and OffsetSize bytes (0: of
    // `refSize` and `offsetSize`).  Parts written so are independent of
    // each other.
    template <unsigned RefSize, unsigned OffsetSize>
    static char *writeObjects(uint64_t at, char *p, char *end, char *table, const Object *objects,
                              size_t count, bool endsPart, unsigned refSize, unsigned offsetSize);
    // The same for any widths, the objects [first, last) read from
    // `blocks`, blocks of m_objects from the one that holds `first` on:
    // a stream's thread reads the blocks it was handed, never the list's
    // own directory, which may move as objects are added.
    static char *writePart(uint64_t at, char *p, char *end, char *table, const Object *const *blocks,
                           size_t first, size_t last, unsigned refSize, unsigned offsetSize);
    // How finish() lays out the list: the widths of references and
    // offsets, where the table starts, and the first object of the part
    // written beside the first (`count` when written in one part).
    struct Layout {
        size_t count;
        unsigned refSize;
        unsigned offsetSize;
        uint64_t tableOffset;
        size_t split;
    };
    Layout layout() const;
    static constexpr size_t TrailerBytes = 32;
    static void writeTrailer(char *p, const Layout &layout, Ref top);
    // Where object `n` (a multiple of PartObjects, or the count) starts.
    uint64_t objectOffset(const Layout &layout, size_t n) const;
    // The objects [first, last) and their offsets handed to `sink`, the
    // list's first eight bytes with them when `first` is 0.
    static constexpr size_t SpooledBytes = size_t(256) << 10;
    bool sendPart(const Sink &sink, const Layout &layout, const Object *const *blocks, size_t first,
                  size_t last, const std::atomic<bool> &stopped) const;
    // The addresses of the blocks of m_objects, for writePart().
    std::vector<const Object *> objectBlocks() const;
    // Called for every object: kept where it is inlined.
    void pushObject(const void *data, uint64_t size, uint8_t marker)
    {
        // The totals so far are of the objects before this one.
        if ((m_objects.size() & (PartObjects - 1)) == 0) [[unlikely]]
            startPart();
        // Made whole from two words: stored field by field, the size and
        // marker would first read the word they share, from memory that is
        // mostly not in the cache yet.
        m_objects.push_back(std::bit_cast<Object>(std::array<uint64_t, 2>{
            uint64_t(reinterpret_cast<uintptr_t>(data)), size | uint64_t(marker) << 56}));
    }
    // Strings and data: equal encodings are one object.
    Ref sharedText(const char *bytes, size_t size, bool soundKey);
    // A number of `size` bytes under `key`; `fill(bytes)` puts a new one's
    // bytes in place.
    template <class Table, class Fill>
    [[gnu::always_inline]] inline Ref sharedNumber(Table &known, uint64_t key, size_t size, const Fill &fill);
    // A new scalar of `size` bytes, which `fill(bytes)` puts in place.
    template <class Fill> [[gnu::always_inline]] inline Ref filledScalar(size_t size, const Fill &fill);
    // A real or a date: the marker, then the eight bytes of the double.
    Ref sharedDouble(RefTable &known, uint8_t marker, double value);
    Ref container(uint8_t marker, const Ref *refs, size_t count);
    // `refs` were just taken from m_refs.
    [[gnu::always_inline]] inline Ref sharedContainer(uint8_t marker, Ref *refs, size_t count);
    // What sharedContainer finds of a container's references before it
    // looks for an equal one: the newest of them, what the reader's check
    // counts, and whether its keys are sound.
    struct Counted {
        Ref newest;
        uint64_t unfolded;
        uint32_t height; // of the tallest value; 0 without values
        bool soundKeys;
    };
    // The container of `refs` so counted, or an equal one written before.
    [[gnu::always_inline]] inline Ref placeContainer(uint8_t marker, Ref *refs, size_t count,
                                                     const Counted &counted);

    BlockList<Object> m_objects;
    // A bit per object, read where the object itself need not be: whether
    // it is a container (a scalar unfolds into itself alone), text that can
    // be a key, or a reference.
    // (Kept where their size is one load away: they are read a few times
    // for every object.)
    // The containers' bits, each word with the number of containers before
    // it: where a container's Counts are.
    struct ContainerWord {
        uint64_t bits;
        uint64_t before;
    };
    GrowingArray<ContainerWord> m_containerWords;
    BlockList<Counts> m_counts; // never copied as it grows
    bool isContainer(Ref ref) const
    {
        return (ref >> 6) < m_containerWords.size() &&
               (m_containerWords[size_t(ref >> 6)].bits >> (ref & 63)) & 1;
    }
    // Of a container only.
    const Counts &counts(Ref ref) const
    {
        const ContainerWord &word = m_containerWords[size_t(ref >> 6)];
        const uint64_t below = word.bits & ((uint64_t(1) << (ref & 63)) - 1);
        return m_counts[size_t(word.before) + bitCount(below)];
    }
    // std::popcount is a call into the compiler's library where the
    // instruction may not be used (the project's baseline); this is a few
    // instructions in line.
    static size_t bitCount(uint64_t x)
    {
#ifdef __POPCNT__
        return size_t(std::popcount(x));
#else
        x -= (x >> 1) & 0x5555555555555555ULL;
        x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
        x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
        return size_t((x * 0x0101010101010101ULL) >> 56);
#endif
    }
    // Adds `ref`, the newest object, as a container.
    void addContainer(Ref ref, const Counts &counts)
    {
        if ((ref >> 6) >= m_containerWords.size()) [[unlikely]]
            growContainerWords(ref);
        ContainerWord &word = m_containerWords[size_t(ref >> 6)];
        if (word.bits == 0)
            word.before = m_counts.size();
        word.bits |= uint64_t(1) << (ref & 63);
        m_counts.push_back(counts);
    }
    [[gnu::noinline]] void growContainerWords(Ref ref)
    {
        m_containerWords.resize(std::max<size_t>(size_t(ref >> 6) + 1, 2 * m_containerWords.size()),
                                ContainerWord{0, 0});
    }
    GrowingArray<uint64_t> m_soundKeyBits;
    GrowingArray<uint64_t> m_uidBits;
    void setBit(GrowingArray<uint64_t> &bits, Ref ref)
    {
        if ((ref >> 6) >= bits.size()) [[unlikely]]
            growBits(bits, ref);
        bits[size_t(ref >> 6)] |= uint64_t(1) << (ref & 63);
    }
    // Apart from the functions that add objects, which are inlined where
    // objects are added: their code keeps its registers for the usual case.
    [[gnu::noinline]] static void growBits(GrowingArray<uint64_t> &bits, Ref ref)
    {
        bits.resize(std::max<size_t>(size_t(ref >> 6) + 1, 2 * bits.size()), 0);
    }
    [[gnu::noinline]] void startPart()
    {
        m_partStarts.push_back(Totals{m_scalarBytes, m_headerBytes, m_containerRefs});
        if (m_stream && m_objects.size() != 0)
            publishPart();
    }
    // Hands the stretch of objects just completed to the stream's thread.
    void publishPart();
    struct Stream;
    // The stream's thread: hands over each stretch published.
    void streamParts(Stream &stream) const;
    // The objects [first, last) in `blocks` (see writePart), from `begin`
    // to `end` of the list, handed over as the stream lays them out, their
    // offsets kept in its table; false once the sink refused them.
    bool streamObjects(Stream &stream, const Object *const *blocks, size_t first, size_t last, uint64_t begin,
                       uint64_t end) const;
    std::unique_ptr<Stream> m_stream;
    // The objects reserve() was told of, for which a stream lays out the
    // list.
    size_t m_foretoldObjects = 0;
    static bool bit(const GrowingArray<uint64_t> &bits, Ref ref)
    {
        return (ref >> 6) < bits.size() && (bits[size_t(ref >> 6)] >> (ref & 63)) & 1;
    }
    // What finish() needs to size its output without a pass of its own:
    // the bytes of the scalars, the headers of the containers and the
    // references they hold.
    uint64_t m_scalarBytes = 0;
    uint64_t m_headerBytes = 0;
    uint64_t m_containerRefs = 0;
    // The same at the start of every PartObjects objects: where each part
    // of a large list begins is known without a pass over what is before
    // it, so that finish() writes the parts side by side.
    struct Totals {
        uint64_t scalarBytes;
        uint64_t headerBytes;
        uint64_t containerRefs;
    };
    static constexpr size_t PartObjects = size_t(1) << 14;
    std::vector<Totals> m_partStarts;
    // finish() copies the encodings of scalars eight bytes at a time.
    static constexpr size_t CopiedTogether = 8;
    BlockArena<char, 65536, CopiedTogether> m_bytes;
    BlockArena<Ref, 8192> m_refs;
    std::string m_scratch; // the encoding of a text being looked up
    // Tables of 32-bit references (a list of 2^32 objects would not fit in
    // memory): those whose keys fit in 32 bits, or are hashes confirmed by
    // looking at the object, take half the room.
    using CompactTable = BasicRefTable<uint32_t, uint32_t>;
    CompactTable m_texts;  // strings and data, by a hash of their encoding
    RefTable m_integers;   // numbers by their bits
    RefTable m_reals;
    CompactTable m_singles;
    RefTable m_dates;
    // Containers by the newest object they hold: the first one that holds
    // it (ref + 1, 0: none) and, where there are more (their bit set), the
    // others by a hash of their references.
    GrowingArray<uint32_t> m_firstByNewest;
    GrowingArray<uint64_t> m_moreByNewest;
    CompactTable m_containers;
    // Small integers (a colour's space, a style's kind, a line's arrow
    // sizes) by value, ref + 1: met on every object, found without hashing.
    // They never enter m_integers.
    static constexpr size_t SmallIntegers = 256;
    std::array<Ref, SmallIntegers> m_smallIntegers{};
    // Value -> ref + 1, in 32 bits as m_firstByNewest: a reference to an
    // object past 2^32 - 2 (a list too large for memory) is not kept.
    GrowingArray<uint32_t> m_uids;
    Ref m_booleans[2] = {0, 0}; // ref + 1
    bool m_wellFormed = true;
};

} // namespace scrivane
