#pragma once

#include "platform/Archivable.h"
#include "platform/BinaryPlistWriter.h"
#include "platform/Geometry.h"
#include "platform/GrowingArray.h"
#include "platform/Outcome.h"
#include "platform/PropertyList.h"
#include "platform/RefTable.h"
#include "platform/StoredValues.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <bit>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace scrivane {

// Writes a value tree as a keyed archive (the layout is described in
// docs/file-format.md): a binary property list whose "$objects" array holds
// every archived value once, the values referring to each other by index.
// Archivable objects write themselves through the encode functions below,
// which act on the object being written; the same object met twice is
// stored once and both places refer to it.  So is an array or dictionary
// whose storage several values share: a tree read with its sharing kept
// is written with it kept, instead of unfolding into a far larger archive.
class KeyedArchiver {
public:
    KeyedArchiver();
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver &) = delete;
    KeyedArchiver &operator=(const KeyedArchiver &) = delete;

    // The archive of `root`, or nothing (with a message in `error`) when an
    // object contains itself through its own values.
    static std::optional<QByteArray> archivedData(const PropertyList &root,
                                                  PropertyList::Format format = PropertyList::Format::Binary,
                                                  QString *error = nullptr);

    // How much an archive holds (see BinaryPlistWriter::Sizes), and room
    // for as much, asked for before archive(): an archiver told what the
    // last archive of a drawing held starts its tables at their final size.
    struct Sizes {
        BinaryPlistWriter::Sizes list;
        size_t objects = 0;
        size_t strings = 0;
        size_t archived = 0;
    };
    Sizes sizes() const;
    void reserve(const Sizes &sizes);

    // The same in the binary form, once per archiver; checkLimits then
    // judges what was written.
    std::optional<QByteArray> archive(const PropertyList &root, QString *error = nullptr);
    // What KeyedUnarchiver::checkLimits answers for `data`, the archive this
    // archiver wrote: the archiver counts, as it writes, what the reader's
    // check counts (the values each object unfolds into and the height of
    // its tree, in the property list and among the archived objects), so
    // the archive is read back only when that count cannot settle it (it
    // comes near a limit, or holds values whose reading only the reader
    // can judge).
    Outcome<void> checkLimits(const QByteArray &data, const PropertyListLimits &limits) const;
    // archive() in steps, for a caller that hands the bytes on as they are
    // written instead of holding them whole: everything but the bytes
    // (false, with a message, where archive() answers nothing), then the
    // bytes, whole or handed to a sink.
    bool prepare(const PropertyList &root, QString *error = nullptr);
    QByteArray finish();
    bool finish(const BinaryPlistWriter::Sink &sink) const;
    // Before prepare(): the archive's bytes handed to `sink` while
    // prepare() writes them, from a thread of the writer's own, laid out
    // as the sizes given to reserve() foretell (see
    // BinaryPlistWriter::startStreaming).  False, nothing started, when no
    // thread can be had or the archive foretold is too small to gain.
    bool startStreaming(const BinaryPlistWriter::Sink &sink);
    // Whether the sizes given to reserve() foretell an archive large
    // enough for startStreaming() to start a stream.
    bool streamForetold() const { return m_writer->streamForetold(); }
    using Streamed = BinaryPlistWriter::Streamed;
    // After prepare() answered true, with a stream started: the rest of
    // the bytes handed over.  Whole: every byte handed over once, the
    // bytes finish() writes.  LaidOutOtherwise: what was handed over is
    // not the archive; finish(sink) writes it anew.  Refused: a call of
    // the sink answered false.  The stream is over whatever the answer.
    Streamed finishStreaming();
    // Ends a stream without finishing it (prepare() failed, or the archive
    // is not to be written), once its thread has stopped.  finish() and
    // finish(sink) are for an archiver without a stream going.
    void stopStreaming();
    // True when the archiver's count alone shows the archive prepared
    // within `limits` (see checkLimits), before any of its bytes are
    // written; false when only the reader's check of the bytes can tell.
    bool withinLimitsByCount(const PropertyListLimits &limits) const;

    // For Archivable::encode: each call stores one value of the object being
    // written.  An unkeyed value takes the next of the keys "$0", "$1", ...
    void encodeObject(const PropertyList &value);
    void encodeObject(const PropertyList &value, const QString &key);
    // The values that `store` hands over, as the next unkeyed value: a
    // dictionary written exactly as encodeObject writes the one they make
    // (StoredDictionary), without making it.
    void encodeStoredValues(const std::function<void(StoredValues &)> &store);
    void encodeBool(bool value, const QString &key);
    void encodeInteger(qint64 value, const QString &key);
    void encodeDouble(double value, const QString &key);
    void encodeFloat(float value, const QString &key);
    void encodeBytes(const QByteArray &value, const QString &key);
    // Points are stored as the text "{x, y}" (shortest exact float form).
    void encodePoint(Point value);
    void encodePoint(Point value, const QString &key);
    // Writes back an entry exactly as it was read (placeholders).
    void encodeEntry(const ArchivedEntry &entry);

    // The text form of a point, "{x, y}"; KeyedUnarchiver reads it back.
    static QString stringFromPoint(Point point);

private:
    using Ref = BinaryPlistWriter::Ref; // an object of the binary list being written
    using Entries = std::vector<std::pair<Ref, Ref>>;
    static constexpr Ref NoRef = ~Ref(0);
    // What the reader's check counts of an archived object: the values it
    // unfolds into and the height of its tree.
    struct Extent {
        quint64 unfolded = 1;
        quint32 height = 1;
    };
    struct Frame {
        quint64 index; // the object's number in "$objects"
        Entries entries;
        std::unordered_map<Ref, size_t> positions; // of the entries, once there are many
        int unkeyed = 0;
        const char *type = nullptr; // typeid(...).name() of the object's type
        bool oncePerValue = false;  // the object is written once per value (keepOnce)
        // The object lives until the archive is done: so do the objects it
        // holds (StoredValues::putHeldObject).
        bool kept = false;
        // What the reader's check counts of the references among the
        // entries, while every entry is a stored dictionary's (the usual
        // object): storeObject then need not read them back.
        Extent extent;
        bool counted = true;
    };
    // Where a text is stored, found by a hash of its characters.  The keys
    // encode functions write (literals, or texts made once and kept) are
    // first looked for by the address of their characters among the recent
    // ones.  A literal is confirmed against a copy of its own; a text whose
    // storage the table shares needs no confirming: while the table holds
    // it, that storage can neither change nor pass to another text.
    template <class Value> struct TextTable {
        struct Recent {
            const QChar *data = nullptr;
            qsizetype size = -1;
            size_t index = 0;
            bool shared = false; // the table shares its storage (else a literal)
        };
        // Positions in `texts` by a hash of their characters cut to 32 bits
        // (the text confirms a candidate): in slots of half the size, more
        // of the table stays in the cache.
        BasicRefTable<uint32_t, uint32_t> table;
        std::vector<std::pair<QString, Value>> texts;
        // By a multiplicative hash of the address: literals lie close
        // together, and their low address bits alone often fall on the
        // same slot, pushing each other out.  Two ways to a set: keys of
        // one object that still meet in a set do not push each other out.
        static constexpr unsigned RecentBits = 8;
        static constexpr size_t RecentWays = 2;
        std::array<Recent, size_t(1) << RecentBits> recent;
        static size_t recentSlot(const QChar *data)
        {
            return size_t((uint64_t(reinterpret_cast<uintptr_t>(data)) * 0x9e3779b97f4a7c15ULL) >>
                          (64 - RecentBits)) &
                   ~(RecentWays - 1);
        }
        // `hash` is set when the text was not among the recent ones.
        const Value *find(const QString &text, uint64_t &hash);
        template <class Text> void insert(Text &&text, uint64_t hash, Value value);
        // The same for a text that refers to characters it does not own,
        // which live until the archive is done (a held text with NUL
        // characters: other held texts never enter the table): kept as it
        // is, and never among the recent ones (its storage is not the
        // table's to share).
        void insertHeld(QString &&text, uint64_t hash, Value value);
        void remember(const QString &text, size_t index);
    };

    // A value handed over by an object (StoredValues).
    struct StoredEntry {
        // HeldString: `text` refers to the characters of a text held by an
        // object kept until the archive is done (StoredValues::putHeldString).
        enum class Kind : quint8 {
            Value,
            Integer,
            Real,
            Boolean,
            String,
            HeldString,
            Object,
            Held,
            Color,
            Transform
        };
        QString key;
        PropertyList value;
        QString text;
        std::shared_ptr<Archivable> object;
        const Archivable *held = nullptr;
        qint64 integer = 0;
        double real = 0;
        Color color;
        AffineTransform transform;
        Kind kind = Kind::Value;
    };
    class Collector;

    quint64 encodeValue(const PropertyList &value);
    quint64 encodeArchivable(const std::shared_ptr<Archivable> &object);
    // The same for the archiver's own reference to the object (a stored
    // value's), which the archive takes over when it keeps the object:
    // references counted up and down again stall on objects met long ago.
    quint64 encodeArchivable(std::shared_ptr<Archivable> &&object);
    // The same for an object that an object kept until the archive is done
    // holds (StoredValues::putHeldObject): it needs no reference of its own.
    struct Held {
        const Archivable *object;
    };
    // What an object handed over, held or shared, is.
    static const Archivable &targetOf(const Held &held) { return *held.object; }
    static const Archivable &targetOf(const std::shared_ptr<Archivable> &object) { return *object; }
    quint64 encodeArchivable(Held held);
    template <class Object> quint64 encodeArchivableAs(Object &&object);
    // An object of a class archived once per value (see Archivable).
    template <class Object> quint64 encodeOncePerValue(Object &&object);
    // Keeps `object` alive until the archive is done.
    void retain(const std::shared_ptr<Archivable> &object) { m_retained.push_back(object); }
    void retain(std::shared_ptr<Archivable> &&object) { m_retained.push_back(std::move(object)); }
    static void retain(Held) {}
    // Writes the values of `object` as archive number `index`.
    void encodeFields(const Archivable &object, quint64 index, bool kept, bool oncePerValue = false);
    // Archive number `index`, just written, when no object was written
    // with the same values before; else that object's number, `index`
    // being given back.
    [[gnu::always_inline]] inline quint64 keepOnce(quint64 index);
    // An object made for one place of the archive only (a colour of a
    // stored dictionary): nothing else can refer to it.
    quint64 encodeOwnObject(const Archivable &object);
    // Appends to m_storedOrder the first `count` of `entries` sorted by
    // key, each key once (its last value); answers how many.
    size_t sortStoredEntries(std::vector<StoredEntry> &entries, size_t count);
    // The keys handed over by an object, by the numbers of their texts in
    // the archive, and their order in its dictionary.
    struct StoredShape {
        size_t keys = 0; // in m_shapeKeys, as handed over
        size_t count = 0;
        size_t order = 0; // in m_shapeOrder: positions of the entries kept, by key
        size_t kept = 0;
        Ref keyList = NoRef; // the list of their references, once written
        // What the reader's check counts of the keys, once keyList is
        // written: their references need not be looked at again.
        Extent keyExtent{0, 1};
    };
    static constexpr size_t NoShape = ~size_t(0);
    // The entries handed over by the objects of a type at one nesting,
    // overwritten object after object.  Objects of a type hand over the same
    // keys: kept apart from other types' (a graphic's fill and stroke take
    // turns at one nesting), the keys' texts stay in place, and the shape
    // found for the last object's keys is the next one's while they do.
    struct StoredKind {
        const char *type = nullptr;
        std::vector<StoredEntry> entries;
        size_t count = 0;       // handed over by the last object
        size_t shape = NoShape; // of those
    };
    struct StoredNesting {
        std::array<StoredKind, 4> kinds;
        size_t next = 0; // the kind given to a type met anew
    };
    StoredKind &storedKind(StoredNesting &nesting, const char *type);
    // Per nesting; each made apart, so that a nesting's entries stay where
    // they are while deeper ones are added.
    std::vector<std::unique_ptr<StoredNesting>> m_storedEntries;
    // The shape of the first `count` of `entries`, or NoShape while one of
    // their keys is not in the archive yet.
    size_t storedShape(std::vector<StoredEntry> &entries, size_t count);
    // The same, found by the keys' texts.
    size_t storedShapeByText(std::vector<StoredEntry> &entries, size_t count);
    // The dictionary of the entries m_storedOrder[first, first + count)
    // points to (sorted by key, each key once), of shape `shape` when it
    // is not NoShape; one written before with the same entries is
    // answered instead when `oncePerValue`.
    quint64 encodeStoredDictionary(size_t first, size_t count, bool oncePerValue, size_t shape);
    // An object of numbers alone (see ArchivedNumber), written as
    // encodeOwnObject writes `object`; one with the same numbers is
    // answered without writing anything.
    quint64 encodeNumbers(const Archivable &object, const ArchivedNumber *numbers, size_t count);
    // Notes an object of numbers written as `index`, for equal ones to share.
    void rememberNumbers(uint64_t hash, const char *type, const ArchivedNumber *numbers, size_t count,
                         quint64 index);
    // Where an object of numbers with `hash` is remembered.
    [[gnu::always_inline]] inline size_t numberSlot(uint64_t hash);
    // The key of a number, or NoRef while it is not in the list.
    Ref numberKey(const QString &key);
    // The archive number of a shared container already written (0: none).
    quint64 knownContainer(const PropertyList &value) const;
    void rememberContainer(const PropertyList &value, quint64 index);
    quint64 encodeString(const QString &string);
    // The same, the table taking over `string` when it keeps a copy.
    quint64 encodeString(QString &&string);
    // The same for a text of StoredEntry::Kind::HeldString, found by the
    // writer alone unless it holds NUL characters.
    quint64 encodeHeldString(QString &&string);
    template <class Text> quint64 encodeStringAs(Text &&string, bool held = false);
    // Counts a reference of an object to archive number `child` (0: null).
    // (This and the other functions marked to be inlined run for nearly
    // every object of an archive, and do about as much as a call costs.)
    [[gnu::always_inline]] inline void countReference(Extent &extent, quint64 child);
    // Counts, besides, what `more` counted.
    static void addExtent(Extent &extent, const Extent &more);
    // The archive number of the key of entry `i`, in the dictionary's
    // order, of shape `shape`.
    quint64 shapeKey(size_t shape, size_t i) const;
    // `extent` counts the references among `entries`.
    quint64 encodeContainer(const QString &className, std::initializer_list<std::pair<Ref, Ref>> entries,
                            quint64 index, const Extent &extent);
    quint64 classReference(const QString &name, const QStringList &hierarchy);
    // The class description of a container class ("NSArray", ...).
    quint64 containerClass(const QString &name);
    // The class description of an object being written.
    quint64 classOf(const Archivable &object);
    [[gnu::always_inline]] inline quint64 reserve();
    // A new archive number for an object already written to the list.
    quint64 store(Ref object);
    // The archive number of a plain value (number, boolean, data) of the
    // list, the same for every use of an equal value.
    [[gnu::always_inline]] inline quint64 storeShared(Ref object);
    // Finishes the archived object `index` as a dictionary of `entries`;
    // without `extent`, its references are found among the entries.
    [[gnu::always_inline]] inline void storeObject(quint64 index, const std::pair<Ref, Ref> *entries,
                                                   size_t count, const Extent *extent = nullptr);
    void setInCurrent(const QString &key, Ref value);
    void setInCurrent(Ref keyRef, Ref value);
    Ref key(const QString &key);
    // The key "$n" of the unkeyed value number n.
    Ref unkeyedKey(int number);
    Frame *currentFrame();

    std::unique_ptr<BinaryPlistWriter> m_writer;
    GrowingArray<Ref> m_objects; // "$objects": archive number -> object of the list
    // What a reader's check counts of each archived object: the values it
    // unfolds into (0 while it is being written) and its height.
    GrowingArray<Extent> m_extents;
    bool m_countable = true; // false: something only the reader's check can judge
    quint64 m_root = 0;
    Ref m_top = 0;
    QByteArray m_written;
    bool m_prepared = false;
    bool countedWithin(quint64 size, const PropertyListLimits &limits) const;
    TextTable<quint64> m_strings;
    GrowingArray<quint64> m_shared; // object of the list -> archive number + 1
    quint64 m_emptyArray = 0;
    QHash<QString, quint64> m_classes;
    std::vector<std::pair<QString, quint64>> m_containerClasses;
    struct TypeClass {
        const char *type; // typeid(...).name() of the object's type
        QString name;
        quint64 index;
    };
    std::vector<TypeClass> m_classesByType;
    TextTable<Ref> m_keys;
    Ref m_classKey = NoRef; // "$class"
    std::vector<Ref> m_unkeyedKeys;
    RefTable m_archived; // by address
    std::vector<std::shared_ptr<Archivable>> m_retained; // keeps the addresses above unique
    RefTable m_containers; // by the address of their storage
    std::vector<PropertyList> m_retainedContainers; // likewise
    std::vector<quint64> m_inProgress;
    std::vector<const Archivable *> m_valuesInProgress; // objects written once per value
    GrowingArray<quint64> m_valueObjects; // object of the list -> archive number + 1 (keepOnce)
    std::vector<Frame> m_frames; // kept for reuse beyond m_depth
    size_t m_depth = 0;
    size_t m_storedDepth = 0;
    GrowingArray<StoredEntry *> m_storedOrder; // the entries of every nesting, each sorted
    std::vector<Ref> m_storedRefs; // the keys and values written for them, likewise
    size_t m_storedTop = 0;        // up to here in use
    std::vector<quint64> m_shapeKeys;
    std::vector<quint32> m_shapeOrder;
    std::vector<StoredShape> m_shapes;
    RefTable m_shapeTable; // by a hash of their key numbers
    // The shapes again, by the storage of the keys that were handed over:
    // objects of a class hand over the same texts (literals, or texts made
    // once), found without reading their characters.  A copy of each key
    // is kept, so that its storage can neither be freed nor change.
    struct KeptShape {
        size_t keys = 0; // in m_keptShapeKeys
        size_t count = 0;
        size_t shape = 0;
    };
    std::vector<QString> m_keptShapeKeys;
    std::vector<KeptShape> m_keptShapes;
    RefTable m_keptShapeTable; // by a hash of the keys' addresses and sizes
    // The kept shape last found for a number of keys (+ 1, 0: none): the
    // objects of a class come one after another, and are found without
    // hashing their keys' addresses.
    std::array<size_t, 16> m_lastKeptShapes{};
    // What every stored dictionary refers to besides its lists.
    Ref m_keysKey = NoRef;
    Ref m_objectsKey = NoRef;
    Ref m_dictionaryClass = NoRef;
    // Objects of numbers alone written lately, one to a slot by a hash of
    // their numbers.  Most are met once (a graphic's own colours and
    // placing): remembering every one in a table cost more than finding
    // the few met again saved, while the colours a drawing uses over and
    // over stay in their slots.  One no longer remembered is still stored
    // once: equal numbers make the same object of the list, which
    // keepOnce answers with the number it was first written as.
    // Two cache lines, the first telling most look-ups apart: the numbers
    // are kept by what is written of them alone (the table is written for
    // nearly every object, and a copy of whole ArchivedNumbers took twice
    // the room).
    struct alignas(64) NumberObject {
        uint64_t hash = 0;
        const char *type = nullptr; // typeid(...).name() of the object's type; null: none
        quint64 index = 0;
        quint8 count = 0;
        quint8 integers = 0; // bit i: number i is an integer
        std::array<const QString *, 6> keys{};
        std::array<uint64_t, 6> values{}; // see numberBits
    };
    static_assert(sizeof(NumberObject) == 128);
    // What is written of a number: an integer, or a real's bits.
    static uint64_t numberBits(const ArchivedNumber &number)
    {
        return number.isInteger ? uint64_t(number.integer) : uint64_t(std::bit_cast<quint32>(number.real));
    }
    static constexpr unsigned NumberSlotBits = 8;
    std::vector<NumberObject> m_numberObjects; // made on first use
    // Where the numbers of an object and the keys of its entries are put
    // while it is written: arrays made afresh for each would be zeroed each
    // time.  Only writing an object of numbers through encode() may use
    // them again (see encodeNumbers).
    std::array<ArchivedNumber, 6> m_scratchNumbers;
    std::array<Ref, 6> m_scratchKeys;
    // By type: the reference to its class, and the keys of the numbers
    // of its last object (objects of a type name theirs alike, in one
    // order), found again without a look-up.
    struct NumberClass {
        const char *type;
        Ref classRef;
        std::array<std::pair<const QString *, Ref>, 6> keys{};
    };
    std::vector<NumberClass> m_numberClasses;
    static constexpr unsigned NumberKeyBits = 6;
    std::array<std::pair<const QString *, Ref>, size_t(1) << NumberKeyBits> m_numberKeys{};
    QString m_error;
};

} // namespace scrivane
