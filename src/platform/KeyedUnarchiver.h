#pragma once

#include "platform/AffineTransform.h"
#include "platform/Archivable.h"
#include "platform/BinaryPlistReader.h"
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/Outcome.h"
#include "platform/PropertyList.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace scrivane {

class ArchivedDictionary;
class WorkBudget;

// Reads a keyed archive written by KeyedArchiver (docs/file-format.md) back
// into a value tree.  The data is untrusted: every value's kind is checked,
// nesting and the number of values are bounded, references must lie inside
// the archive and must not lead back to themselves, and any fault ends the
// reading with a message instead of a crash.
//
// Archived objects are built by decode functions found by their stored
// class name: first among the substitutions of this unarchiver, then among
// the process-wide substitutions, then among the registered classes.  A
// class found nowhere becomes an EncodedDictionary placeholder that keeps
// the stored values and writes them back unchanged (or what the
// unarchiver was told to build instead, setUnknownClass).
class KeyedUnarchiver {
public:
    using DecodeFunction = std::function<std::shared_ptr<Archivable>(KeyedUnarchiver &)>;

    explicit KeyedUnarchiver(const QByteArray &data, const PropertyListLimits &limits = PropertyListLimits());
    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver &) = delete;
    KeyedUnarchiver &operator=(const KeyedUnarchiver &) = delete;

private:
    // Room for what BinaryPlistReader::findAll() finds of up to N keys,
    // left unset: findAll() sets the place of every key it is given.
    // Cleared as an array of optional values, the room was written twice
    // for every object read, with a string store whose start alone costs
    // more than the rest.  (The places are of a type that bytes can hold
    // without a constructor run.)
    template <size_t N> class FoundRoom {
    public:
        using Place = std::optional<BinaryPlistReader::Index>;
        static_assert(std::is_trivially_copyable_v<Place> && std::is_trivially_destructible_v<Place>);
        Place *data() { return std::launder(reinterpret_cast<Place *>(m_bytes)); }
        const Place *data() const { return std::launder(reinterpret_cast<const Place *>(m_bytes)); }
        std::span<Place> first(size_t count)
        {
            Q_ASSERT(count <= N);
            return std::span<Place>(data(), count);
        }

    private:
        alignas(Place) std::byte m_bytes[N * sizeof(Place)];
    };

public:
    // The root value of an archive; Unreadable, with the reason, when the
    // archive is faulty or passes the usual limits.
    static Outcome<PropertyList> unarchive(const QByteArray &data);

    // Whether a reader would take the archive as far as its size goes: the
    // property list is well formed and within the limits, and its objects
    // nest and unfold within them, each reference counted at every use as
    // a reader counts it.  Nothing is decoded, so this is cheap; a writer
    // runs it on what it wrote before that replaces anything.
    static Outcome<void> checkLimits(const QByteArray &data, const PropertyListLimits &limits);

    // The root value, or Unreadable with the reason when the archive is
    // faulty.  Decodes once; later calls answer the same.
    Outcome<PropertyList> decodeRoot();

    // Process-wide: the decode function of a class name (a model class
    // registers itself once).  Registering a name again replaces it.
    static void registerClass(const QString &name, DecodeFunction decode);
    // Process-wide substitution: objects stored under `name` are built by
    // `decode` instead of the registered class, in every unarchiver; an
    // empty function removes the substitution.
    static void setGlobalClass(DecodeFunction decode, const QString &name);
    // The same for this unarchiver only; it takes precedence.
    void setClass(DecodeFunction decode, const QString &name);
    // What builds, in this unarchiver, an object of a class found nowhere
    // (EncodedDictionary::decode when none is set).
    void setUnknownClass(DecodeFunction decode);

    // For decode functions, acting on the object being read.
    QString className() const;
    QStringList classHierarchy() const;
    bool containsValue(const QString &key) const;
    // The next unkeyed value ("$0", "$1", ...), or the value under a key.
    // A missing value reads as null, 0, false, empty data or (0, 0).
    PropertyList decodeObject();
    PropertyList decodeObject(const QString &key);
    bool decodeBool(const QString &key);
    qint64 decodeInteger(const QString &key);
    double decodeDouble(const QString &key);
    float decodeFloat(const QString &key);
    // As decodeFloat(), in one look-up; false, leaving `value` as it is,
    // when nothing is stored under `key`.
    bool decodeFloatIfPresent(QAnyStringView key, float &value);
    // The values of the object being read under a few keys known in
    // advance, found in one pass over its entries: for value classes read
    // by the thousand.  Each read answers as the read by key of the same
    // name would at that moment.  Lives inside the decode function; takes
    // at most MostKeys keys.
    class KeyedValues {
    public:
        using Keys = BinaryPlistReader::ShortKeys;
        // A colour's ten, with room: the found places are set up for
        // every value read, so they are not made for a reader's capacity.
        static constexpr size_t MostKeys = 16;
        KeyedValues(KeyedUnarchiver &unarchiver, const Keys &keys);
        // decodeInteger(keys[k])
        qint64 integer(size_t k);
        // decodeFloatIfPresent(keys[k], value)
        bool floatIfPresent(size_t k, float &value);

    private:
        std::optional<BinaryPlistReader::Index> value(size_t k) const
        {
            // As valueInCurrent(): nothing once the archive failed.
            if (k >= m_keys.size() || k >= MostKeys || m_unarchiver.failed())
                return std::nullopt;
            return m_found.data()[k];
        }
        // floatIfPresent() of a value stored as anything but a real.
        Q_NEVER_INLINE bool floatOfOther(size_t k, BinaryPlistReader::Index node, float &value);

        KeyedUnarchiver &m_unarchiver;
        const Keys &m_keys;
        // Set for each of the keys (up to MostKeys) by the constructor.
        FoundRoom<MostKeys> m_found;
    };
    QByteArray decodeBytes(const QString &key);
    Point decodePoint();
    Point decodePoint(const QString &key);
    // Every stored value of the object but its class, as stored.
    std::vector<ArchivedEntry> decodeEntries();
    // Ends the reading with a message (the first one wins); the decode
    // functions called afterwards read only empty values.
    void failWithError(const QString &message);
    // The failure of a faulty archive, with the first reason found.
    Failure failure() const;
    bool failed() const { return !m_error.isEmpty(); }
    // What decoding may cost beyond the limits, when a budget was given:
    // decode functions that build much from little (a path's elements from
    // a few bytes each) charge it as they go.
    void setBudget(WorkBudget *budget) { m_budget = budget; }
    WorkBudget *budget() const { return m_budget; }

    // The text "{x, y}" read as a point.
    static std::optional<Point> pointFromString(const QString &text);

    // For a decode function: an object its caller offered to have this
    // object decoded into, instead of a new one, or null.  Offered (see
    // ArchivedDictionary) only for an object that nothing else in the
    // archive refers to, read typed under a key whose entry its reader
    // finds; handed out once, to the decode function of that object only,
    // which may take it when it is of its class.
    Archivable *takeDestination()
    {
        if (!m_destination || m_destinationFrame != m_frames.size())
            return nullptr;
        return std::exchange(m_destination, nullptr);
    }
    // takeDestination() when it is exactly a T (what an owner makes for
    // itself, not a subclass), sharing the owner's ownership; else null.
    template <class T> std::shared_ptr<T> takeDestinationAs()
    {
        Archivable *into = takeDestination();
        if (!into || typeid(*into) != typeid(T))
            return nullptr;
        return static_cast<T *>(into)->shared_from_this();
    }

private:
    friend class ArchivedDictionary;
    using Index = BinaryPlistReader::Index;
    // The values that the unarchiver reads itself, by their class names.
    enum class Container : quint8 { None, Array, Dictionary, Date, String };
    using DecodePointer = std::shared_ptr<Archivable> (*)(KeyedUnarchiver &);
    struct ClassInfo {
        QString name;
        QStringList hierarchy;
        Container container = Container::None;
        DecodeFunction decode;         // found on first use
        DecodePointer plain = nullptr; // with decode: its function, when a plain one
    };
    struct Frame {
        Index dictionary;
        ClassInfo *info;
        int unkeyed = 0;
        size_t transient = 0;       // where this object's entries in m_transient begin
        std::optional<Index> first; // the value under "$0"
        // Typed reading found the values of the value classes' keys with
        // the class (see typedObjectKeys()).
        const std::optional<Index> *found = nullptr;
    };

    // An entry of a dictionary read in place (ArchivedDictionary) or
    // being read.  Typed reading leaves `key` empty for a key it read as
    // short ASCII text (`text`, the key's bytes in the list), and holds a
    // colour or transformation it read in `typed` instead of `value`.
    struct StoredEntry {
        // Made by its members alone: a defaulted constructor would have an
        // appended entry zeroed whole first, once for every entry read.
        StoredEntry() {}
        QString key;
        QLatin1StringView text;
        PropertyList value;
        std::variant<std::monostate, Color, AffineTransform> typed;
    };
    // A decoded value and the number of values it unfolds into (a
    // dictionary read in place keeps only the number).
    struct Kept {
        quint64 reference = 0;
        PropertyList value;
        quint64 size = 0;
    };

    // Opens the property list and finds the objects and the root.
    bool openArchive(quint64 &rootReference);
    bool checkObjectLimits(quint64 root);
    void countUses();
    void placeShared();
    // With `inPlace`, an archived dictionary read for the first time is not
    // built: its entries are appended to m_stored (and `inPlace` stays
    // true); anything else is answered as usual (and `inPlace` turns false).
    PropertyList decodeValue(quint64 reference, bool *inPlace = nullptr);
    PropertyList decodeDictionaryObject(quint64 reference, Index dictionary, bool *inPlace);
    template <class What> PropertyList decodeReferenceArray(std::optional<Index> array, const What &what);
    template <class What, class Put>
    bool decodeReferences(std::optional<Index> array, const What &what, const Put &put);
    template <class What>
    bool decodeDictionaryEntries(std::optional<Index> keys, std::optional<Index> values, const What &what);
    PropertyList decodeKeyed(const QString &key, bool *inPlace);
    // The next unkeyed value of the object being read, as decodeKeyed().
    PropertyList decodeUnkeyed(bool *inPlace);
    PropertyList decodeAt(std::optional<Index> node, const QString &key, bool *inPlace);
    // The description of an object's class (from its "$class" entry), or
    // null with the fault that made it unreadable.
    enum class ClassFault : quint8 { None, NoClass, Missing, Malformed };
    // Inline for a class met lately, as nearly every object's is.
    Q_ALWAYS_INLINE ClassInfo *findClass(std::optional<Index> classEntry, ClassFault &fault);
    ClassInfo *findClassAnew(std::optional<Index> classEntry, ClassFault &fault);
    // findClass() ending the reading at a fault, for object `reference`.
    ClassInfo *classInfo(std::optional<Index> classEntry, quint64 reference);
    DecodeFunction decoderFor(const QString &name) const;
    void findDecoder(ClassInfo &info) const;
    // What reading a value of its own (not kept) does around it: the
    // value is being read, and what it unfolds into is counted, then added
    // to what holds it.  Inline, as is the count below: every object read
    // goes through them, and nearly every count stays within the limit.
    Q_ALWAYS_INLINE void beginValue(quint64 reference)
    {
        ++m_depth;
        setReadState(reference, 1);
        m_counts.push_back(1);
    }
    // False when the reading failed meanwhile; else the value's size.
    bool endValue(quint64 &size)
    {
        size = m_counts.back();
        m_counts.pop_back();
        --m_depth;
        return !failed();
    }
    Q_ALWAYS_INLINE void countInHolder(quint64 size)
    {
        m_counts.back() = saturatingAdd(m_counts.back(), size);
        if (m_counts.back() > m_limits.maxNodes) [[unlikely]]
            failOverNodeLimit();
    }
    void failOverNodeLimit();

    // Typed reading (see ArchivedDictionary): the dictionary of the object
    // being read and what its entries refer to, taken straight from the
    // list where that reads exactly as decodeValue() would.
    enum class TypedReading : quint8 { NotTaken, Read, Failed };
    // The keys of `readers`, one after the other, are the slots of the
    // entries: slots[s] is the entry (counted from the first) of the key
    // of slot s stored last, -1 for one not stored.
    using ReaderKeys = std::span<const BinaryPlistReader::ShortKeys *const>;
    // destinations[s], when given and not null, is offered to the object
    // stored under the key of slot s, read typed (see takeDestination()).
    // Bit s of `stored` tells whether the key of slot s is stored (slots
    // of 64 and more are not told); the slots of keys not stored are left
    // unset.
    TypedReading readDictionaryTyped(ReaderKeys readers, std::span<qint16> slots, quint64 &stored,
                                     std::span<Archivable *const> destinations = {});
    // Whether decodeValue() would read `reference` for the first time now,
    // without a fault.
    bool readsFresh(quint64 reference) const
    {
        return !failed() && reference != 0 && reference < m_objectCount && readState(reference) == 0 &&
               m_depth < m_limits.maxDepth;
    }
    // The key's slot among the keys of `readers`, or -1.
    int readKeyTyped(quint64 reference, size_t index, bool &allText, ReaderKeys readers);
    // What readKeyTyped() does for a key met before in a dictionary of the
    // same readers, as nearly every key is, inline where the keys are
    // read; false, with nothing done, for any other key.
    Q_ALWAYS_INLINE bool readKnownKey(quint64 reference, size_t index, ReaderKeys readers, int &slot);
    // Inline in the loop over the values, its one caller.
    Q_ALWAYS_INLINE void readValueTyped(quint64 reference, size_t index, Archivable *destination = nullptr);
    bool readScalarTyped(quint64 reference, Index node, PropertyList *value);
    bool readObjectTyped(quint64 reference, Index node, size_t index, Archivable *destination);
    std::optional<Index> valueInCurrent(QAnyStringView key) const;
    QString describeCurrent(const QString &key) const;
    bool numberInCurrent(const QString &key, double &real, qint64 &integer, bool &isInteger);
    bool numberAt(Index node, QAnyStringView key, double &real, qint64 &integer, bool &isInteger);
    // Inline for the reference object that nearly every archive stores (a
    // class is looked up this way for every object read).
    Q_ALWAYS_INLINE bool uidValue(Index node, quint64 &reference) const
    {
        return m_reader.uidIf(node, reference) || uidInDictionary(node, reference);
    }
    // The form {"CF$UID": n}.
    bool uidInDictionary(Index node, quint64 &reference) const;
    // A stored real as a float, as PropertyList::toFloat() converts it.
    static float floatOf(double real)
    {
        constexpr double largest = std::numeric_limits<float>::max();
        if (real > largest)
            return std::numeric_limits<float>::infinity();
        if (real < -largest)
            return -std::numeric_limits<float>::infinity();
        return float(real);
    }
    QString unkeyedName();
    Kept &keep(quint64 reference, PropertyList value, quint64 size);
    Kept *kept(quint64 reference);

    QByteArray m_data;
    PropertyListLimits m_limits;
    WorkBudget *m_budget = nullptr;
    BinaryPlistReader m_reader;
    Index m_objects = 0; // the array of archived values
    BinaryPlistReader::Run m_objectRun;
    quint64 m_objectCount = 0;
    // Decoded values are kept for good only for objects that more than one
    // place refers to (or read outside any object); the others only while
    // the object referring to them is decoded, as its decode function may
    // read them twice.
    std::vector<Kept> m_shared; // values referred to more than once, in the order of their objects
    // Which objects are kept in m_shared, a bit each, and how many are
    // before each run of 64 objects: where an object is kept is counted
    // rather than stored (an archive holds hundreds of thousands).
    std::vector<quint64> m_sharedBits;
    std::vector<quint32> m_sharedBefore;
    std::unordered_map<quint64, Kept> m_kept; // read outside any object, or too many

    std::vector<Kept> m_transient;
    // Per object, a byte: how far it was read (ReadMask: 0 not read, 1 being
    // read, 2 read, 3 read in place, not built), the references to it
    // (uses(): 2 for "more than one") and, for a class description met
    // before, its place in m_numberedClasses (0 for none).
    std::vector<quint8> m_objectStates;
    enum : quint8 { ReadMask = 0x03, UsesShift = 2, UsesMask = 0x0C, ClassShift = 4 };
    quint8 uses(quint64 reference) const
    {
        return quint8((m_objectStates[size_t(reference)] & UsesMask) >> UsesShift);
    }
    quint8 readState(quint64 reference) const { return m_objectStates[size_t(reference)] & ReadMask; }
    void setReadState(quint64 reference, quint8 state)
    {
        quint8 &byte = m_objectStates[size_t(reference)];
        byte = quint8((byte & ~ReadMask) | state);
    }
    // Where in m_shared the object is kept, if it is.
    std::optional<size_t> sharedSlot(quint64 reference) const
    {
        const size_t run = size_t(reference >> 6);
        const quint64 bit = quint64(1) << (reference & 63);
        const quint64 bits = m_sharedBits[run];
        if (!(bits & bit))
            return std::nullopt;
        return m_sharedBefore[run] + ones(bits & (bit - 1));
    }
    // std::popcount without the instruction (not in the base instruction
    // set) is a library call.
    static size_t ones(quint64 x)
    {
        x = x - ((x >> 1) & 0x5555555555555555ULL);
        x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return size_t((x * 0x0101010101010101ULL) >> 56);
    }
    std::vector<StoredEntry> m_stored;                   // dictionaries read in place, innermost last
    std::unordered_map<quint64, ClassInfo> m_classInfos; // stable addresses for Frame
    // The first classes met, numbered from 1 in their descriptions' states:
    // an archive holds a few classes and many objects of each, met in turn
    // (a drawing's graphic takes six: its own, two styles, a colour, a
    // transformation and a path's or a group's), and a class is then found
    // in one look, wherever its description lies.
    std::array<ClassInfo *, 16> m_numberedClasses{};
    size_t m_classNumbers = 0;
    // Typed reading: the slots of the keys met last among the keys of
    // their readers, by the keys' references (few keys, met in every
    // dictionary of their class).  A slot holds for the same readers only:
    // one key object may be shared by dictionaries of different classes.
    struct RecentKey {
        static constexpr size_t MostReaders = 4;
        quint64 reference = 0;
        std::array<const BinaryPlistReader::ShortKeys *, MostReaders> readers{};
        size_t readerCount = 0;
        int slot = -1;
        QLatin1StringView text;
        // What the kept key unfolds into, when it is kept for good (0: ask
        // kept()): a key is met in every dictionary of its class.
        quint64 keptSize = 0;
        bool isFor(quint64 key, ReaderKeys keys) const
        {
            if (reference != key || readerCount != keys.size())
                return false;
            // One or two readers: compared in place, not through memcmp.
            for (size_t r = 0; r < readerCount; ++r)
                if (readers[r] != keys[r])
                    return false;
            return true;
        }
    };
    std::array<RecentKey, 64> m_recentKeys;
    // Typed reading: the keys of a dictionary read before, by the array of
    // their references (a writer stores that array once for all the
    // dictionaries of a class).  Kept only when every key was text kept for
    // good: such a key reads the same each time it is met again (its text,
    // its slot, and what it unfolds into), so a dictionary with the same
    // array reads its keys from here, without a look at each reference.
    struct KnownKeyRun {
        static constexpr size_t MostEntries = 16;
        Index keys = ~Index(0); // the array (no index of a list is this large)
        std::array<const BinaryPlistReader::ShortKeys *, RecentKey::MostReaders> readers{};
        size_t readerCount = 0;
        quint64 count = 0;
        quint64 size = 0; // what the keys unfold into together
        std::array<QLatin1StringView, MostEntries> texts{};
        std::array<qint8, MostEntries> slots{};
        bool isFor(Index array, quint64 entries, ReaderKeys keys) const
        {
            if (this->keys != array || count != entries || readerCount != keys.size())
                return false;
            for (size_t r = 0; r < readerCount; ++r)
                if (readers[r] != keys[r])
                    return false;
            return true;
        }
    };
    std::array<KnownKeyRun, 16> m_knownKeyRuns;
    KnownKeyRun &knownKeyRun(Index array)
    {
        return m_knownKeyRuns[size_t((array * 0x9E3779B97F4A7C15ULL) >> 60)];
    }
    QHash<QString, DecodeFunction> m_substitutions;
    DecodeFunction m_unknownClass;
    std::vector<Frame> m_frames;
    // What takeDestination() hands out, to the object of the frame counted
    // so (the innermost while its decode function runs).
    Archivable *m_destination = nullptr;
    size_t m_destinationFrame = 0;
    std::vector<quint64> m_counts; // unfolded values of the values being read
    int m_depth = 0;
    std::optional<PropertyList> m_result;
    bool m_decoded = false;
    QString m_error;
};

} // namespace scrivane
