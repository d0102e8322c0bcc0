#include "KeyedArchiver.h"

#include "platform/ArchivedColor.h"
#include "platform/ArchivedTransform.h"
#include "platform/EncodedDictionary.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/PlistBridge.h"

#include <QDebug>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <type_traits>
#include <typeinfo>

namespace scrivane {

namespace {

// Seconds from 2001-01-01 00:00 UTC, the reference date of archived dates.
constexpr qint64 referenceDateMs = 978307200000LL;

QString floatText(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// Keys are short: compared in place, four code units at a time, rather
// than through memcmp.
bool sameUnits(const QChar *a, const QChar *b, size_t count)
{
    const char *x = reinterpret_cast<const char *>(a);
    const char *y = reinterpret_cast<const char *>(b);
    size_t bytes = count * sizeof(QChar);
    for (; bytes >= 8; bytes -= 8, x += 8, y += 8) {
        uint64_t u = 0, v = 0;
        std::memcpy(&u, x, 8);
        std::memcpy(&v, y, 8);
        if (u != v)
            return false;
    }
    for (; bytes >= 2; bytes -= 2, x += 2, y += 2) {
        uint16_t u = 0, v = 0;
        std::memcpy(&u, x, 2);
        std::memcpy(&v, y, 2);
        if (u != v)
            return false;
    }
    return true;
}

// How far ahead of the one being written the objects of a list are fetched,
// and then, once they are in the cache, the objects they hold.
constexpr size_t ArrayLookAhead = 4;
constexpr size_t PartsLookAhead = 2;

// Tables by object of the list grow a stretch ahead of the newest one, as
// the writer's do (see there): one zero-fill per stretch, not per object.
constexpr size_t ZeroedAhead = 128;

void prefetchObject(const Archivable *object)
{
    prefetchArchivable(object, 8 * 64);
}

uint64_t textHash(const QString &text)
{
    return RefTable::hashBytes(text.constData(), size_t(text.size()) * sizeof(QChar));
}

// Whether `kept`, a copy taken earlier, and `key` are one text in one
// storage: a literal's characters are never freed, and storage that a kept
// copy shares is neither freed nor changed in place.
bool sameStorage(const QString &kept, const QString &key)
{
    if (kept.constData() != key.constData() || kept.size() != key.size())
        return false;
    return kept.data_ptr().isMutable() ? kept.isSharedWith(key) : !key.data_ptr().isMutable();
}

} // namespace

template <class Value>
const Value *KeyedArchiver::TextTable<Value>::find(const QString &text, uint64_t &hash)
{
    const Recent *set = &recent[recentSlot(text.constData())];
    for (size_t way = 0; way < RecentWays; ++way) {
        const Recent &known = set[way];
        if (known.data == text.constData() && known.size == text.size() &&
            (known.shared
                 ? texts[known.index].first.isSharedWith(text)
                 : sameUnits(texts[known.index].first.constData(), text.constData(), size_t(known.size))))
            return &texts[known.index].second;
    }
    hash = textHash(text);
    const uint64_t at = table.find(hash, [&](uint64_t i) { return texts[size_t(i)].first == text; });
    if (at == RefTable::None)
        return nullptr;
    remember(text, size_t(at));
    return &texts[size_t(at)].second;
}

template <class Value>
template <class Text>
void KeyedArchiver::TextTable<Value>::insert(Text &&text, uint64_t hash, Value value)
{
    table.insert(hash, texts.size());
    // A literal's characters are not the table's to keep: it keeps a copy.
    // Other texts are remembered once met again.
    const bool literal = !text.data_ptr().isMutable();
    if (literal)
        texts.emplace_back(QString(text.constData(), text.size()), value);
    else
        texts.emplace_back(std::forward<Text>(text), value);
    if (literal)
        remember(text, texts.size() - 1);
}

template <class Value>
void KeyedArchiver::TextTable<Value>::insertHeld(QString &&text, uint64_t hash, Value value)
{
    table.insert(hash, texts.size());
    texts.emplace_back(std::move(text), value);
}

template <class Value> void KeyedArchiver::TextTable<Value>::remember(const QString &text, size_t index)
{
    // Storage the table does not share could be freed, and its address
    // reused by another text.
    const bool shared = text.data_ptr().isMutable();
    if (shared && !texts[index].first.isSharedWith(text))
        return;
    // The one remembered before in the set stays, a way further.
    Recent *set = &recent[recentSlot(text.constData())];
    if (set[0].data != text.constData())
        set[1] = set[0];
    set[0] = Recent{text.constData(), text.size(), index, shared};
}

KeyedArchiver::KeyedArchiver() : m_writer(std::make_unique<BinaryPlistWriter>()) {}

KeyedArchiver::~KeyedArchiver()
{
    // The stream's thread reads the list, which outlives what follows,
    // but need not go on writing a file no one will keep.
    m_writer->stopStreaming();
    // The objects and texts kept alive are released some way behind their
    // counts being asked into the cache: most were last met long ago, and
    // each release would otherwise wait for its own.
    constexpr size_t ahead = 32;
    const size_t objects = m_retained.size();
    for (size_t i = 0; i < objects; ++i) {
        if (i + ahead < objects)
            prefetchArchivable(m_retained[i + ahead].get(), 0);
        m_retained[i].reset();
    }
    auto &texts = m_strings.texts;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i + ahead < texts.size())
            __builtin_prefetch(texts[i + ahead].first.data_ptr().d);
        texts[i].first = QString();
    }
}

KeyedArchiver::Sizes KeyedArchiver::sizes() const
{
    return Sizes{m_writer->sizes(), m_objects.size(), m_strings.table.size(), m_archived.size()};
}

void KeyedArchiver::reserve(const Sizes &sizes)
{
    m_writer->reserve(sizes.list);
    m_objects.reserve(sizes.objects);
    m_extents.reserve(sizes.objects);
    m_strings.table.reserve(sizes.strings);
    m_strings.texts.reserve(sizes.strings);
    m_archived.reserve(sizes.archived);
    m_shared.reserve(sizes.list.objects);
    m_valueObjects.reserve(sizes.list.objects);
}

std::optional<QByteArray> KeyedArchiver::archivedData(const PropertyList &root, PropertyList::Format format,
                                                      QString *error)
{
    KeyedArchiver archiver;
    std::optional<QByteArray> bytes = archiver.archive(root, error);
    if (!bytes || format == PropertyList::Format::Binary)
        return bytes;
    const Outcome<PlistBridge::Node> parsed = PlistBridge::parseWritten(*bytes);
    if (!parsed) {
        if (error)
            *error = parsed.message();
        return std::nullopt;
    }
    QByteArray xml = PlistBridge::toXml(parsed->get());
    if (xml.isEmpty()) {
        if (error)
            *error = QStringLiteral("the archive could not be written");
        return std::nullopt;
    }
    return xml;
}

std::optional<QByteArray> KeyedArchiver::archive(const PropertyList &root, QString *error)
{
    if (!prepare(root, error))
        return std::nullopt;
    QByteArray bytes = finish();
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("the archive could not be written");
        return std::nullopt;
    }
    return bytes;
}

bool KeyedArchiver::prepare(const PropertyList &root, QString *error)
{
    BinaryPlistWriter &writer = *m_writer;
    m_objects.push_back(writer.utf8String("$null"));
    m_extents.push_back(Extent{1, 1});
    const quint64 rootReference = encodeValue(root);
    if (!m_error.isEmpty()) {
        if (error)
            *error = m_error;
        return false;
    }
    const auto top = writer.dictionary({
        {writer.utf8String("$archiver"), writer.utf8String("NSKeyedArchiver")},
        {writer.utf8String("$objects"), writer.array(m_objects.data(), m_objects.size())},
        {writer.utf8String("$top"),
         writer.dictionary({{writer.utf8String("root"), writer.uid(rootReference)}})},
        {writer.utf8String("$version"), writer.integer(100000)},
    });
    m_root = rootReference;
    m_top = top;
    m_prepared = true;
    return true;
}

QByteArray KeyedArchiver::finish()
{
    Q_ASSERT(m_prepared && !m_writer->streaming());
    m_written = m_writer->finish(m_top);
    return m_written;
}

bool KeyedArchiver::finish(const BinaryPlistWriter::Sink &sink) const
{
    Q_ASSERT(m_prepared && !m_writer->streaming());
    return m_writer->finish(m_top, sink);
}

bool KeyedArchiver::startStreaming(const BinaryPlistWriter::Sink &sink)
{
    Q_ASSERT(!m_prepared);
    return m_writer->startStreaming(sink);
}

KeyedArchiver::Streamed KeyedArchiver::finishStreaming()
{
    Q_ASSERT(m_prepared);
    return m_writer->finishStreaming(m_top);
}

void KeyedArchiver::stopStreaming()
{
    m_writer->stopStreaming();
}

bool KeyedArchiver::withinLimitsByCount(const PropertyListLimits &limits) const
{
    return m_prepared && countedWithin(m_writer->finishedSize(), limits);
}

bool KeyedArchiver::countedWithin(quint64 size, const PropertyListLimits &limits) const
{
    const BinaryPlistWriter &writer = *m_writer;
    // The reader keeps heights in 16 bits and offsets in 32.
    const quint64 largest =
        quint64(std::min<qsizetype>(limits.maxInputSize, std::numeric_limits<uint32_t>::max()));
    return m_countable && writer.wellFormed() && limits.maxDepth < int(std::numeric_limits<quint16>::max()) &&
           size <= largest && m_objects.size() <= limits.maxNodes &&
           writer.unfolded(m_top) <= limits.maxNodes &&
           writer.height(m_top) <= quint32(std::max(limits.maxDepth, 0)) &&
           (m_root == 0 || (m_extents[m_root].unfolded <= limits.maxNodes &&
                            m_extents[m_root].height <= quint32(std::max(limits.maxDepth, 0))));
}

Outcome<void> KeyedArchiver::checkLimits(const QByteArray &data, const PropertyListLimits &limits) const
{
    const bool counted = !m_written.isEmpty() && data.constData() == m_written.constData() &&
                         data.size() == m_written.size() && countedWithin(quint64(data.size()), limits);
    // Within every limit by the count, the reader's check would pass too;
    // anything else is left to it, for its verdict and its message.
    if (counted)
        return {};
    return KeyedUnarchiver::checkLimits(data, limits);
}

quint64 KeyedArchiver::reserve()
{
    m_objects.push_back(0);
    m_extents.push_back(Extent{0, 0});
    return m_objects.size() - 1;
}

quint64 KeyedArchiver::store(Ref object)
{
    const quint64 index = reserve();
    m_objects[index] = object;
    // A plain value refers to nothing.
    m_extents[index] = Extent{1, 1};
    return index;
}

quint64 KeyedArchiver::storeShared(Ref object)
{
    // The writer answers the same object for equal values: one archive
    // number serves every place that holds the value.
    if (object >= m_shared.size())
        m_shared.resize(size_t(object) + 1 + ZeroedAhead, 0);
    quint64 &known = m_shared[size_t(object)];
    if (!known)
        known = store(object) + 1;
    return known - 1;
}

void KeyedArchiver::addExtent(Extent &extent, const Extent &more)
{
    extent.unfolded = saturatingAdd(extent.unfolded, more.unfolded);
    extent.height = std::max(extent.height, more.height);
}

quint64 KeyedArchiver::shapeKey(size_t shape, size_t i) const
{
    const StoredShape &known = m_shapes[shape];
    return m_shapeKeys[known.keys + m_shapeOrder[known.order + i]];
}

void KeyedArchiver::countReference(Extent &extent, quint64 child)
{
    if (child == 0) {
        extent.unfolded = saturatingAdd(extent.unfolded, 1);
        return;
    }
    // Not written yet: a reference that leads back to an object being
    // written, or to none.
    if (child >= m_extents.size() || m_extents[size_t(child)].unfolded == 0) {
        m_countable = false;
        return;
    }
    const Extent &known = m_extents[size_t(child)];
    extent.unfolded = saturatingAdd(extent.unfolded, known.unfolded);
    extent.height = std::max(extent.height, known.height + 1);
}

void KeyedArchiver::storeObject(quint64 index, const std::pair<Ref, Ref> *entries, size_t count,
                                const Extent *extent)
{
    // What the reader's check follows from an archived object: the
    // references among its values and in arrays among them, its class
    // aside; a null reference counts as one value.
    Extent found;
    if (!extent) {
        const BinaryPlistWriter &writer = *m_writer;
        const auto follow = [&](Ref ref) {
            const qint64 child = writer.uidValue(ref);
            if (child >= 0)
                countReference(found, quint64(child));
            else if (writer.isDictionary(ref))
                m_countable = false; // a dictionary {"CF$UID": n} reads as a reference too
        };
        const Ref classKey = m_classKey;
        for (size_t i = 0; i < count; ++i) {
            const auto &[keyRef, value] = entries[i];
            if (keyRef == classKey)
                continue;
            if (writer.isArray(value)) {
                const auto [elements, size] = writer.elements(value);
                for (size_t j = 0; j < size; ++j)
                    follow(elements[j]);
            } else {
                follow(value);
            }
        }
        extent = &found;
    }
    m_extents[index] = *extent;
    m_objects[index] = m_writer->dictionary(entries, count);
}

KeyedArchiver::Ref KeyedArchiver::key(const QString &key)
{
    uint64_t hash = 0;
    if (const Ref *known = m_keys.find(key, hash))
        return *known;
    const Ref ref = m_writer->string(key);
    m_keys.insert(key, hash, ref);
    if (m_classKey == NoRef && key == QLatin1String("$class"))
        m_classKey = ref;
    return ref;
}

KeyedArchiver::Ref KeyedArchiver::unkeyedKey(int number)
{
    const size_t n = size_t(number);
    if (n < m_unkeyedKeys.size() && m_unkeyedKeys[n] != NoRef)
        return m_unkeyedKeys[n];
    const Ref ref = key(QStringLiteral("$%1").arg(n));
    if (n < 64) {
        if (n >= m_unkeyedKeys.size())
            m_unkeyedKeys.resize(n + 1, NoRef);
        m_unkeyedKeys[n] = ref;
    }
    return ref;
}

KeyedArchiver::Frame *KeyedArchiver::currentFrame()
{
    if (m_depth == 0) {
        qWarning("KeyedArchiver: a value was encoded outside an object's encode function");
        return nullptr;
    }
    return &m_frames[m_depth - 1];
}

quint64 KeyedArchiver::encodeString(const QString &string)
{
    return encodeStringAs(string);
}

quint64 KeyedArchiver::encodeString(QString &&string)
{
    return encodeStringAs(std::move(string));
}

quint64 KeyedArchiver::encodeHeldString(QString &&string)
{
    return encodeStringAs(std::move(string), true);
}

template <class Text> quint64 KeyedArchiver::encodeStringAs(Text &&string, bool held)
{
    // The writer answers the same object of the list for equal texts, and
    // storeShared the same archive number for it: a text met once (most
    // held ones, the names of graphics) is looked for once, there, instead
    // of in the table of texts too.  The table finds, without hashing, the
    // texts met again in the same storage (literals, texts made once).
    uint64_t hash = 0;
    if (!held) {
        if (const quint64 *known = m_strings.find(string, hash))
            return *known;
    }
    const Ref text = m_writer->stringWithoutNul(string);
    if (text != BinaryPlistWriter::NoText) {
        const quint64 index = storeShared(text);
        if (!held)
            m_strings.insert(std::forward<Text>(string), hash, index);
        return index;
    }
    // libplist keeps strings as C strings: text with NUL characters
    // travels as UTF-8 data inside a string object instead, one for equal
    // texts, found in the table alone.
    if (held) {
        if (const quint64 *known = m_strings.find(string, hash))
            return *known;
    }
    const quint64 index = reserve();
    encodeContainer(QStringLiteral("NSString"), {{key(QStringLiteral("NS.bytes")), m_writer->data(string.toUtf8())}},
                    index, Extent());
    if constexpr (std::is_same_v<Text, QString>) {
        if (held) {
            m_strings.insertHeld(std::move(string), hash, index);
            return index;
        }
    }
    m_strings.insert(std::forward<Text>(string), hash, index);
    return index;
}

quint64 KeyedArchiver::classReference(const QString &name, const QStringList &hierarchy)
{
    const QString id = hierarchy.join(QChar(0)) + QChar(1) + name;
    const auto known = m_classes.constFind(id);
    if (known != m_classes.constEnd())
        return *known;
    std::vector<Ref> classes;
    for (const QString &entry : hierarchy)
        classes.push_back(m_writer->string(entry));
    const quint64 index =
        store(m_writer->dictionary({{key(QStringLiteral("$classes")), m_writer->array(std::move(classes))},
                                    {key(QStringLiteral("$classname")), m_writer->string(name)}}));
    m_classes.insert(id, index);
    return index;
}

quint64 KeyedArchiver::containerClass(const QString &name)
{
    for (const auto &[known, index] : m_containerClasses)
        if (known == name)
            return index;
    const quint64 index = classReference(name, {name, QStringLiteral("NSObject")});
    m_containerClasses.emplace_back(name, index);
    return index;
}

quint64 KeyedArchiver::encodeContainer(const QString &className,
                                       std::initializer_list<std::pair<Ref, Ref>> entries, quint64 index,
                                       const Extent &extent)
{
    const quint64 classIndex = containerClass(className);
    std::array<std::pair<Ref, Ref>, 4> all;
    Q_ASSERT(entries.size() < all.size());
    size_t count = 0;
    for (const auto &entry : entries)
        all[count++] = entry;
    all[count++] = std::pair<Ref, Ref>(key(QStringLiteral("$class")), m_writer->uid(classIndex));
    storeObject(index, all.data(), count, &extent);
    return index;
}

quint64 KeyedArchiver::encodeValue(const PropertyList &value)
{
    using Kind = PropertyList::Kind;
    if (!m_error.isEmpty())
        return 0;
    switch (value.kind()) {
    case Kind::Null:
        return 0;
    case Kind::String:
        return encodeString(value.toString());
    case Kind::Integer:
        return storeShared(m_writer->integer(value.toInteger()));
    case Kind::Real:
        return storeShared(m_writer->real(value.toReal()));
    case Kind::Boolean:
        return storeShared(m_writer->boolean(value.toBool()));
    case Kind::Data:
        return storeShared(m_writer->data(value.toData()));
    case Kind::Date: {
        const quint64 index = reserve();
        const QDateTime date = value.toDate();
        const double seconds =
            date.isValid() ? double(date.toMSecsSinceEpoch() - referenceDateMs) / 1000.0 : 0.0;
        return encodeContainer(QStringLiteral("NSDate"),
                               {{key(QStringLiteral("NS.time")), m_writer->real(seconds)}}, index, Extent());
    }
    case Kind::Array: {
        if (const quint64 known = knownContainer(value))
            return known;
        // Empty lists are alike wherever they stand (a line's dashes).
        if (value.size() == 0 && m_emptyArray)
            return m_emptyArray;
        const quint64 index = reserve();
        rememberContainer(value, index);
        std::vector<Ref> elements;
        elements.reserve(value.size());
        Extent extent;
        const PropertyList::Array &array = value.toArray();
        for (size_t i = 0; i < array.size(); ++i) {
            // The objects of a long list (a layer's graphics) lie all over
            // the heap: fetched a few ahead, their misses overlap.
            if (i + ArrayLookAhead < array.size())
                if (const auto *ahead = array[i + ArrayLookAhead].objectIfAny())
                    prefetchObject(ahead->get());
            if (i + PartsLookAhead < array.size())
                if (const auto *ahead = array[i + PartsLookAhead].objectIfAny())
                    (*ahead)->prefetchParts();
            const PropertyList &element = array[i];
            const quint64 reference = encodeValue(element);
            countReference(extent, reference);
            elements.push_back(m_writer->uid(reference));
        }
        encodeContainer(QStringLiteral("NSArray"),
                        {{key(QStringLiteral("NS.objects")), m_writer->array(std::move(elements))}}, index, extent);
        if (value.size() == 0)
            m_emptyArray = index;
        return index;
    }
    case Kind::Dictionary: {
        if (const quint64 known = knownContainer(value))
            return known;
        const quint64 index = reserve();
        rememberContainer(value, index);
        std::vector<Ref> keys, elements;
        keys.reserve(value.size());
        elements.reserve(value.size());
        Extent extent;
        for (const auto &[name, element] : value.toDictionary()) {
            const quint64 keyReference = encodeString(name);
            countReference(extent, keyReference);
            keys.push_back(m_writer->uid(keyReference));
            const quint64 reference = encodeValue(element);
            countReference(extent, reference);
            elements.push_back(m_writer->uid(reference));
        }
        return encodeContainer(QStringLiteral("NSDictionary"),
                               {{key(QStringLiteral("NS.keys")), m_writer->array(std::move(keys))},
                                {key(QStringLiteral("NS.objects")), m_writer->array(std::move(elements))}},
                               index, extent);
    }
    case Kind::Object:
        return encodeArchivable(*value.objectIfAny());
    }
    return 0;
}

quint64 KeyedArchiver::knownContainer(const PropertyList &value) const
{
    const void *storage = value.sharedContainer();
    if (!storage)
        return 0;
    const uint64_t known = m_containers.find(uint64_t(reinterpret_cast<uintptr_t>(storage)));
    return known == RefTable::None ? 0 : known;
}

void KeyedArchiver::rememberContainer(const PropertyList &value, quint64 index)
{
    // Only storage shared with other values can be met again.  It is kept
    // alive until the archive is done, so that its address cannot pass to
    // another container made on the fly.
    if (const void *storage = value.sharedContainer()) {
        const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(storage));
        if (m_containers.find(address) == RefTable::None)
            m_containers.insert(address, index);
        m_retainedContainers.push_back(value);
    }
}

quint64 KeyedArchiver::encodeArchivable(const std::shared_ptr<Archivable> &object)
{
    return encodeArchivableAs(object);
}

quint64 KeyedArchiver::encodeArchivable(std::shared_ptr<Archivable> &&object)
{
    return encodeArchivableAs(std::move(object));
}

quint64 KeyedArchiver::encodeArchivable(Held held)
{
    return encodeArchivableAs(held);
}

template <class Object> quint64 KeyedArchiver::encodeArchivableAs(Object &&object)
{
    const Archivable &target = targetOf(object);
    const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(&target));
    const uint64_t known = m_archived.find(address);
    if (known != RefTable::None) {
        if (std::find(m_inProgress.begin(), m_inProgress.end(), known) != m_inProgress.end()) {
            m_error = QStringLiteral("an object of class %1 contains itself").arg(target.archiveClassName());
            return 0;
        }
        return known;
    }
    if (target.archivedOncePerValue())
        return encodeOncePerValue(std::forward<Object>(object));
    const quint64 index = reserve();
    m_archived.insert(address, index);
    // Objects are known by address: one freed during the archive (a value
    // made on the fly by an encode function) could leave its address to
    // another object, which would then be written as a reference to it.
    // The values of the root itself, met outside every encode function,
    // live as long as the archive.
    if (m_depth > 0)
        retain(std::forward<Object>(object));
    m_inProgress.push_back(index);
    encodeFields(target, index, true);
    m_inProgress.pop_back();
    return index;
}

template <class Object> quint64 KeyedArchiver::encodeOncePerValue(Object &&object)
{
    const Archivable &target = targetOf(object);
    // Its number is known only once its values are written: the object is
    // found among those in progress by its address.
    if (std::find(m_valuesInProgress.begin(), m_valuesInProgress.end(), &target) !=
        m_valuesInProgress.end()) {
        m_error = QStringLiteral("an object of class %1 contains itself").arg(target.archiveClassName());
        return 0;
    }
    if (m_depth > 0)
        retain(std::forward<Object>(object));
    m_valuesInProgress.push_back(&target);
    const quint64 index = reserve();
    m_inProgress.push_back(index);
    encodeFields(target, index, true, true);
    m_inProgress.pop_back();
    m_valuesInProgress.pop_back();
    const quint64 kept = keepOnce(index);
    m_archived.insert(uint64_t(reinterpret_cast<uintptr_t>(&target)), kept);
    return kept;
}

quint64 KeyedArchiver::encodeOwnObject(const Archivable &object)
{
    if (!m_error.isEmpty())
        return 0;
    // Made for this place alone, it is a value: equal ones are one object.
    const quint64 index = reserve();
    encodeFields(object, index, false, true);
    return keepOnce(index);
}

quint64 KeyedArchiver::keepOnce(quint64 index)
{
    // The writer answers the same list object for equal values; an object
    // whose values were all written before refers only to objects numbered
    // below it, so a repeated one is the last number taken and is given
    // back whole.
    if (!m_error.isEmpty())
        return index;
    const Ref object = m_objects[size_t(index)];
    if (object >= m_valueObjects.size())
        m_valueObjects.resize(size_t(object) + 1 + ZeroedAhead, 0);
    quint64 &known = m_valueObjects[size_t(object)];
    if (!known) {
        known = index + 1;
        return index;
    }
    if (index + 1 != m_objects.size())
        return index;
    m_objects.resize(size_t(index));
    m_extents.resize(size_t(index));
    return known - 1;
}

void KeyedArchiver::encodeFields(const Archivable &object, quint64 index, bool kept, bool oncePerValue)
{
    // The frames of each depth keep their storage from object to object.
    if (m_depth == m_frames.size())
        m_frames.emplace_back();
    {
        Frame &frame = m_frames[m_depth];
        frame.index = index;
        frame.entries.clear();
        // Clearing a map zeroes its buckets even when it holds nothing.
        if (!frame.positions.empty())
            frame.positions.clear();
        frame.unkeyed = 0;
        frame.type = typeid(object).name();
        frame.oncePerValue = oncePerValue;
        frame.kept = kept;
        frame.extent = Extent();
        frame.counted = true;
    }
    ++m_depth;
    object.encode(*this);
    Frame &frame = m_frames[m_depth - 1];
    // The class description goes into the list before the key naming it
    // (as this order has always written them).
    const Ref classRef = m_writer->uid(classOf(object));
    const Ref classKey = m_classKey != NoRef ? m_classKey : key(QStringLiteral("$class"));
    if (frame.counted && frame.entries.size() == 1) {
        // The usual object: its stored values and its class.
        m_extents[index] = frame.extent;
        m_objects[index] = m_writer->dictionary<2>({{frame.entries[0], {classKey, classRef}}});
    } else {
        frame.entries.emplace_back(classKey, classRef);
        storeObject(index, frame.entries.data(), frame.entries.size(),
                    frame.counted ? &frame.extent : nullptr);
    }
    --m_depth;
}

class KeyedArchiver::Collector final : public StoredValues {
public:
    // The entries of the object before are overwritten, not made anew:
    // an archive hands over millions of values.
    Collector(std::vector<StoredEntry> &entries, bool holderKept)
        : StoredValues(true, holderKept), m_entries(entries)
    {
    }
    void put(const QString &key, const PropertyList &value) override
    {
        StoredEntry &entry = next(key);
        entry.value = value;
        entry.kind = StoredEntry::Kind::Value;
    }
    void putInteger(const QString &key, qint64 value) override
    {
        StoredEntry &entry = next(key);
        entry.integer = value;
        entry.kind = StoredEntry::Kind::Integer;
    }
    void putReal(const QString &key, double value) override
    {
        StoredEntry &entry = next(key);
        entry.real = value;
        entry.kind = StoredEntry::Kind::Real;
    }
    void putBoolean(const QString &key, bool value) override
    {
        StoredEntry &entry = next(key);
        entry.integer = value ? 1 : 0;
        entry.kind = StoredEntry::Kind::Boolean;
    }
    void putString(const QString &key, const QString &value) override
    {
        StoredEntry &entry = next(key);
        entry.text = value;
        entry.kind = StoredEntry::Kind::String;
    }
    void putHeldText(const QString &key, const QString &value) override
    {
        StoredEntry &entry = next(key);
        entry.text = QString::fromRawData(value.constData(), value.size());
        entry.kind = StoredEntry::Kind::HeldString;
    }
    void putObject(const QString &key, const std::shared_ptr<Archivable> &object) override
    {
        StoredEntry &entry = next(key);
        entry.object = object;
        entry.kind = StoredEntry::Kind::Object;
    }
    void putHeld(const QString &key, const Archivable *object) override
    {
        StoredEntry &entry = next(key);
        entry.held = object;
        entry.kind = StoredEntry::Kind::Held;
    }
    void putColor(const QString &key, const Color &color) override
    {
        StoredEntry &entry = next(key);
        entry.color = color;
        entry.kind = StoredEntry::Kind::Color;
    }
    void putTransform(const QString &key, const AffineTransform &transform) override
    {
        StoredEntry &entry = next(key);
        entry.transform = transform;
        entry.kind = StoredEntry::Kind::Transform;
    }
    size_t count() const { return m_count; }
    // Whether every key handed over was the one in its entry already.
    bool keysKept() const { return m_keysKept; }

private:
    StoredEntry &next(const QString &key)
    {
        if (m_count == m_entries.size())
            m_entries.emplace_back();
        StoredEntry &entry = m_entries[m_count++];
        // Objects of a class hand over the same keys in the same order:
        // the entry mostly holds this very text already, and copying it
        // again would only count its storage up and down.
        if (!sameStorage(entry.key, key)) {
            entry.key = key;
            m_keysKept = false;
        }
        return entry;
    }

    std::vector<StoredEntry> &m_entries;
    size_t m_count = 0;
    bool m_keysKept = true;
};

namespace {
// The order of a dictionary's keys: QString's, by UTF-16 code units.
bool keyBefore(const QString &a, const QString &b)
{
    const auto *x = reinterpret_cast<const char16_t *>(a.constData());
    const auto *y = reinterpret_cast<const char16_t *>(b.constData());
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (x[i] != y[i])
            return x[i] < y[i];
    return a.size() < b.size();
}
} // namespace

size_t KeyedArchiver::sortStoredEntries(std::vector<StoredEntry> &entries, size_t count)
{
    // As a dictionary holds them: by key, a key repeated keeping its last
    // value.  Objects hand over a few values, mostly in order already: an
    // insertion sort of their positions.
    GrowingArray<StoredEntry *> &order = m_storedOrder;
    const size_t first = order.size();
    for (size_t i = 0; i < count; ++i) {
        StoredEntry *entry = &entries[i];
        size_t j = order.size();
        order.push_back(entry);
        while (j > first && keyBefore(entry->key, order[j - 1]->key)) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = entry;
    }
    size_t kept = first;
    for (size_t i = first; i < order.size(); ++i) {
        // Equal keys stay in the order they came: the last one is kept.
        if (i + 1 < order.size() && !keyBefore(order[i]->key, order[i + 1]->key))
            continue;
        order[kept++] = order[i];
    }
    order.resize(kept);
    return kept - first;
}

size_t KeyedArchiver::storedShape(std::vector<StoredEntry> &entries, size_t count)
{
    // Keys in the very storage of an earlier object's are its shape.
    const auto sameKeys = [&](const KeptShape &known) {
        if (known.count != count)
            return false;
        for (size_t i = 0; i < count; ++i)
            if (!sameStorage(m_keptShapeKeys[known.keys + i], entries[i].key))
                return false;
        return true;
    };
    size_t &last = m_lastKeptShapes[count % m_lastKeptShapes.size()];
    if (last != 0 && sameKeys(m_keptShapes[last - 1]))
        return m_keptShapes[last - 1].shape;
    uint64_t storageHash = 0xcbf29ce484222325ULL ^ count;
    for (size_t i = 0; i < count; ++i)
        storageHash =
            RefTable::combine(storageHash, uint64_t(reinterpret_cast<uintptr_t>(entries[i].key.constData())) ^
                                               uint64_t(entries[i].key.size()) << 48);
    const uint64_t kept =
        m_keptShapeTable.find(storageHash, [&](uint64_t at) { return sameKeys(m_keptShapes[size_t(at)]); });
    if (kept != RefTable::None) {
        last = size_t(kept) + 1;
        return m_keptShapes[size_t(kept)].shape;
    }
    const size_t shape = storedShapeByText(entries, count);
    // Once a shape is known its keys stay in the archive: the same storage
    // always answers it.
    if (shape != NoShape) {
        m_keptShapes.push_back(KeptShape{m_keptShapeKeys.size(), count, shape});
        for (size_t i = 0; i < count; ++i)
            m_keptShapeKeys.push_back(entries[i].key);
        m_keptShapeTable.insert(storageHash, m_keptShapes.size() - 1);
        last = m_keptShapes.size();
    }
    return shape;
}

size_t KeyedArchiver::storedShapeByText(std::vector<StoredEntry> &entries, size_t count)
{
    // The keys' texts are known by their numbers in the archive, found
    // without writing anything: a key met for the first time is written
    // where the dictionary's own order puts it.
    const size_t numbers = m_shapeKeys.size();
    uint64_t hash = 0xcbf29ce484222325ULL ^ count;
    for (size_t i = 0; i < count; ++i) {
        uint64_t textHash = 0;
        const quint64 *known = m_strings.find(entries[i].key, textHash);
        if (!known) {
            m_shapeKeys.resize(numbers);
            return NoShape;
        }
        m_shapeKeys.push_back(*known);
        hash = RefTable::combine(hash, *known);
    }
    const quint64 *keys = m_shapeKeys.data() + numbers;
    const uint64_t found = m_shapeTable.find(hash, [&](uint64_t shape) {
        const StoredShape &known = m_shapes[size_t(shape)];
        return known.count == count && std::equal(keys, keys + count, m_shapeKeys.data() + known.keys);
    });
    if (found != RefTable::None) {
        m_shapeKeys.resize(numbers);
        return size_t(found);
    }
    // A new shape keeps its key numbers where they were just put, and the
    // positions of its entries in the dictionary's order.
    StoredShape shape;
    shape.keys = numbers;
    shape.count = count;
    shape.order = m_shapeOrder.size();
    const size_t first = m_storedOrder.size();
    shape.kept = sortStoredEntries(entries, count);
    for (size_t i = 0; i < shape.kept; ++i)
        m_shapeOrder.push_back(quint32(m_storedOrder[first + i] - entries.data()));
    m_storedOrder.resize(first);
    m_shapes.push_back(shape);
    m_shapeTable.insert(hash, m_shapes.size() - 1);
    return m_shapes.size() - 1;
}

KeyedArchiver::StoredKind &KeyedArchiver::storedKind(StoredNesting &nesting, const char *type)
{
    for (StoredKind &kind : nesting.kinds)
        if (kind.type == type)
            return kind;
    // In place of the kind met longest ago; its entries keep their storage.
    StoredKind &kind = nesting.kinds[nesting.next];
    nesting.next = (nesting.next + 1) % nesting.kinds.size();
    kind.type = type;
    kind.count = 0;
    kind.shape = NoShape;
    return kind;
}

void KeyedArchiver::encodeStoredValues(const std::function<void(StoredValues &)> &store)
{
    Frame *frame = currentFrame();
    if (!frame)
        return;
    const int number = frame->unkeyed++;
    if (m_storedDepth == m_storedEntries.size())
        m_storedEntries.push_back(std::make_unique<StoredNesting>());
    StoredKind &kind = storedKind(*m_storedEntries[m_storedDepth], frame->type);
    std::vector<StoredEntry> &entries = kind.entries;
    Collector collector(entries, frame->kept);
    store(collector);
    // Objects of a class hand over the same keys in the same order, object
    // after object: their order in the dictionary is worked out once, and
    // keys in the very storage of the last object's have its shape.
    const size_t count = collector.count();
    const size_t first = m_storedOrder.size();
    size_t shape = kind.shape;
    if (shape == NoShape || count != kind.count || !collector.keysKept()) {
        shape = storedShape(entries, count);
        kind.count = count;
        kind.shape = shape;
    }
    size_t kept = 0;
    if (shape != NoShape) {
        const StoredShape &known = m_shapes[shape];
        kept = known.kept;
        m_storedOrder.reserve(first + kept);
        const quint32 *order = m_shapeOrder.data() + known.order;
        for (size_t i = 0; i < kept; ++i)
            m_storedOrder.push_back(&entries[order[i]]);
    } else {
        kept = sortStoredEntries(entries, count);
    }
    // Values written below may hand over values of their own, one level
    // deeper; the entries of this level stay where they are.
    ++m_storedDepth;
    const quint64 index = encodeStoredDictionary(first, kept, frame->oncePerValue, shape);
    --m_storedDepth;
    m_storedOrder.resize(first);
    // A key of its own ("$n"): it replaces no entry, and is counted as
    // storeObject would find it.  The reference goes into the list before
    // the key (as this order has always written them).
    const Ref reference = m_writer->uid(index);
    const Ref keyRef = unkeyedKey(number);
    Frame &current = m_frames[m_depth - 1];
    const bool counted = current.counted;
    setInCurrent(keyRef, reference);
    current.counted = counted && keyRef != m_classKey;
    if (current.counted)
        countReference(current.extent, index);
}

quint64 KeyedArchiver::encodeStoredDictionary(size_t first, size_t count, bool oncePerValue, size_t shape)
{
    // What encodeValue does for a dictionary of these entries that no
    // other value shares.
    if (!m_error.isEmpty())
        return 0;
    const quint64 index = reserve();
    // The keys, then the values, above those of the dictionaries being
    // written around this one.
    const size_t keys = m_storedTop;
    const size_t elements = keys + count;
    m_storedTop = elements + count;
    // Only grown: every place used is written before it is read.
    if (m_storedRefs.size() < m_storedTop)
        m_storedRefs.resize(m_storedTop);
    Extent extent;
    // Once the list of a shape's keys is written, their references are
    // in the list and their count is known.
    const bool keysWritten = shape != NoShape && m_shapes[shape].keyList != NoRef;
    if (keysWritten)
        addExtent(extent, m_shapes[shape].keyExtent);
    for (size_t i = 0; i < count; ++i) {
        // The entry is written once: what it holds is taken, not copied.
        StoredEntry &entry = *m_storedOrder[first + i];
        if (!keysWritten) {
            // Entries of a known shape have their keys written already.
            const quint64 keyReference = shape != NoShape ? shapeKey(shape, i) : encodeString(entry.key);
            countReference(extent, keyReference);
            m_storedRefs[keys + i] = m_writer->uid(keyReference);
        }
        quint64 element = 0;
        switch (entry.kind) {
        case StoredEntry::Kind::Value:
            element = encodeValue(entry.value);
            break;
        // As encodeValue writes such values.
        case StoredEntry::Kind::Integer:
            element = m_error.isEmpty() ? storeShared(m_writer->integer(entry.integer)) : 0;
            break;
        case StoredEntry::Kind::Real:
            element = m_error.isEmpty() ? storeShared(m_writer->real(entry.real)) : 0;
            break;
        case StoredEntry::Kind::Boolean:
            element = m_error.isEmpty() ? storeShared(m_writer->boolean(entry.integer != 0)) : 0;
            break;
        case StoredEntry::Kind::String:
            element = m_error.isEmpty() ? encodeString(std::move(entry.text)) : 0;
            break;
        case StoredEntry::Kind::HeldString:
            element = m_error.isEmpty() ? encodeHeldString(std::move(entry.text)) : 0;
            break;
        case StoredEntry::Kind::Object:
            element = m_error.isEmpty() && entry.object ? encodeArchivable(std::move(entry.object)) : 0;
            break;
        case StoredEntry::Kind::Held:
            element = m_error.isEmpty() && entry.held ? encodeArchivable(Held{entry.held}) : 0;
            break;
        case StoredEntry::Kind::Color: {
            std::array<ArchivedNumber, 6> &numbers = m_scratchNumbers;
            const size_t n = ArchivedColor::archivedNumbers(entry.color, numbers);
            element = encodeNumbers(ArchivedColor(entry.color), numbers.data(), n);
            break;
        }
        case StoredEntry::Kind::Transform: {
            std::array<ArchivedNumber, 6> &numbers = m_scratchNumbers;
            const size_t n = ArchivedTransform::archivedNumbers(entry.transform, numbers);
            element = encodeNumbers(ArchivedTransform(entry.transform), numbers.data(), n);
            break;
        }
        }
        countReference(extent, element);
        m_storedRefs[elements + i] = m_writer->uid(element);
    }
    if (m_dictionaryClass == NoRef) {
        // The first one puts what every dictionary refers to besides its
        // lists into the list, where a dictionary of values puts it.
        encodeContainer(
            QStringLiteral("NSDictionary"),
            {{key(QStringLiteral("NS.keys")), m_writer->array(m_storedRefs.data() + keys, count)},
             {key(QStringLiteral("NS.objects")), m_writer->array(m_storedRefs.data() + elements, count)}},
            index, extent);
        m_keysKey = key(QStringLiteral("NS.keys"));
        m_objectsKey = key(QStringLiteral("NS.objects"));
        m_dictionaryClass = m_writer->uid(containerClass(QStringLiteral("NSDictionary")));
    } else {
        // The same keys make the same list, written once already.
        Ref keyList = shape != NoShape ? m_shapes[shape].keyList : NoRef;
        if (keyList == NoRef) {
            keyList = m_writer->array(m_storedRefs.data() + keys, count);
            if (shape != NoShape) {
                Extent keyExtent{0, 1};
                for (size_t i = 0; i < count; ++i)
                    countReference(keyExtent, shapeKey(shape, i));
                m_shapes[shape].keyList = keyList;
                m_shapes[shape].keyExtent = keyExtent;
            }
        }
        m_extents[index] = extent;
        m_objects[index] =
            m_writer->keyedDictionary({m_keysKey, keyList}, m_objectsKey, m_storedRefs.data() + elements,
                                      count, {m_classKey, m_dictionaryClass});
    }
    m_storedTop = keys;
    return oncePerValue ? keepOnce(index) : index;
}

quint64 KeyedArchiver::encodeNumbers(const Archivable &object, const ArchivedNumber *numbers, size_t count)
{
    if (!m_error.isEmpty())
        return 0;
    // Objects of numbers alone are values: one written before with the
    // same numbers is the answer, found without writing anything.
    const char *type = typeid(object).name();
    uint64_t hash =
        RefTable::combine(0xcbf29ce484222325ULL ^ count, uint64_t(reinterpret_cast<uintptr_t>(type)));
    for (size_t i = 0; i < count; ++i) {
        const ArchivedNumber &n = numbers[i];
        hash = RefTable::combine(hash, uint64_t(reinterpret_cast<uintptr_t>(n.key)));
        hash = RefTable::combine(hash, n.isInteger ? uint64_t(n.integer)
                                                   : uint64_t(std::bit_cast<quint32>(n.real)) << 1 | 1);
    }
    const auto same = [&](const NumberObject &known) {
        if (known.hash != hash || known.type != type || known.count != count)
            return false;
        for (size_t i = 0; i < count; ++i)
            if (known.keys[i] != numbers[i].key || bool((known.integers >> i) & 1) != numbers[i].isInteger ||
                known.values[i] != numberBits(numbers[i]))
                return false;
        return true;
    };
    {
        const NumberObject &known = m_numberObjects[numberSlot(hash)];
        if (same(known))
            return known.index;
    }
    // Written from its numbers once its keys and class description are in
    // the list; else as encode() writes it, which puts them there.
    std::array<Ref, 6> &keys = m_scratchKeys;
    NumberClass *numberClass = nullptr;
    for (NumberClass &known : m_numberClasses)
        if (known.type == type)
            numberClass = &known;
    const Ref classRef = numberClass ? numberClass->classRef : NoRef;
    bool ready = classRef != NoRef && m_classKey != NoRef;
    for (size_t i = 0; ready && i < count; ++i) {
        auto &[lastKey, lastRef] = numberClass->keys[i];
        if (lastKey != numbers[i].key) {
            const Ref found = numberKey(*numbers[i].key);
            if (found != NoRef) {
                lastKey = numbers[i].key;
                lastRef = found;
            }
            keys[i] = found;
        } else {
            keys[i] = lastRef;
        }
        ready = keys[i] != NoRef;
    }
    quint64 index = 0;
    if (ready) {
        index = reserve();
        // Numbers are no references: the object counts as one value.
        m_extents[index] = Extent();
        m_objects[index] = m_writer->numberDictionary(keys.data(), numbers, count, {m_classKey, classRef});
        index = keepOnce(index);
    } else {
        // The numbers may lie in the archiver's scratch array, which
        // writing the object as encode() does might use again: kept aside
        // (once per type of object, about).
        std::array<ArchivedNumber, 6> kept;
        std::copy(numbers, numbers + count, kept.begin());
        index = encodeOwnObject(object);
        if (!m_error.isEmpty())
            return index;
        if (classRef == NoRef)
            m_numberClasses.push_back(NumberClass{type, m_writer->uid(classOf(object))});
        rememberNumbers(hash, type, kept.data(), count, index);
        return index;
    }
    rememberNumbers(hash, type, numbers, count, index);
    return index;
}

size_t KeyedArchiver::numberSlot(uint64_t hash)
{
    if (m_numberObjects.empty()) [[unlikely]]
        m_numberObjects.resize(size_t(1) << NumberSlotBits);
    // Each step of the hash multiplies, which carries a number's bits
    // upward only: its high bits, once multiplied again, hang on them all.
    return size_t((hash * 0x9e3779b97f4a7c15ULL) >> (64 - NumberSlotBits));
}

void KeyedArchiver::rememberNumbers(uint64_t hash, const char *type, const ArchivedNumber *numbers,
                                    size_t count, quint64 index)
{
    // In place of the one remembered there before.
    NumberObject &remembered = m_numberObjects[numberSlot(hash)];
    remembered.hash = hash;
    remembered.type = type;
    remembered.count = quint8(count);
    remembered.index = index;
    quint8 integers = 0;
    for (size_t i = 0; i < count; ++i) {
        remembered.keys[i] = numbers[i].key;
        remembered.values[i] = numberBits(numbers[i]);
        integers |= quint8(numbers[i].isInteger ? 1u << i : 0u);
    }
    remembered.integers = integers;
}

KeyedArchiver::Ref KeyedArchiver::numberKey(const QString &key)
{
    // Keys of numbers live as long as the program: known by address once
    // they are in the list.
    auto &slot = m_numberKeys[size_t((uint64_t(reinterpret_cast<uintptr_t>(&key)) * 0x9e3779b97f4a7c15ULL) >>
                                     (64 - NumberKeyBits))];
    if (slot.first == &key)
        return slot.second;
    uint64_t hash = 0;
    const Ref *known = m_keys.find(key, hash);
    if (!known)
        return NoRef;
    slot = {&key, *known};
    return *known;
}

quint64 KeyedArchiver::classOf(const Archivable &object)
{
    const QString name = object.archiveClassName();
    // Objects of one type that name the same class describe it alike, but
    // for placeholders, which keep the class list they were read with (and
    // so never enter the list of types).
    const char *type = typeid(object).name();
    // A class name is mostly a literal, whose kept copy shares its
    // characters: found without comparing them.
    for (const TypeClass &known : m_classesByType)
        if (known.type == type &&
            ((known.name.constData() == name.constData() && known.name.size() == name.size()) ||
             known.name == name))
            return known.index;
    const bool placeholder = dynamic_cast<const EncodedDictionary *>(&object) != nullptr;
    QStringList hierarchy = object.archiveClassHierarchy();
    if (hierarchy.isEmpty() || hierarchy.front() != name)
        hierarchy.prepend(name);
    const quint64 index = classReference(name, hierarchy);
    if (!placeholder) {
        const auto same = std::find_if(m_classesByType.begin(), m_classesByType.end(),
                                       [type](const TypeClass &known) { return known.type == type; });
        if (same != m_classesByType.end())
            *same = TypeClass{type, name, index};
        else
            m_classesByType.push_back(TypeClass{type, name, index});
    }
    return index;
}

void KeyedArchiver::setInCurrent(const QString &name, Ref value)
{
    if (!currentFrame())
        return;
    setInCurrent(key(name), value);
}

void KeyedArchiver::setInCurrent(Ref keyRef, Ref value)
{
    // A key written twice keeps its last value, as in a dictionary.  Small
    // objects are searched; large ones (placeholders of odd archives may
    // have thousands of entries) keep an index.
    Frame &frame = m_frames[m_depth - 1];
    frame.counted = false;
    constexpr size_t searched = 16;
    if (frame.entries.size() < searched) {
        for (auto &entry : frame.entries) {
            if (entry.first == keyRef) {
                entry.second = value;
                return;
            }
        }
    } else {
        if (frame.positions.empty()) {
            for (size_t i = 0; i < frame.entries.size(); ++i)
                frame.positions.emplace(frame.entries[i].first, i);
        }
        const auto [it, inserted] = frame.positions.try_emplace(keyRef, frame.entries.size());
        if (!inserted) {
            frame.entries[it->second].second = value;
            return;
        }
    }
    frame.entries.emplace_back(keyRef, value);
}

void KeyedArchiver::encodeObject(const PropertyList &value)
{
    Frame *frame = currentFrame();
    if (!frame)
        return;
    const int number = frame->unkeyed++;
    const Ref reference = m_writer->uid(encodeValue(value));
    setInCurrent(unkeyedKey(number), reference);
}

void KeyedArchiver::encodeObject(const PropertyList &value, const QString &name)
{
    const quint64 reference = encodeValue(value);
    setInCurrent(name, m_writer->uid(reference));
}

void KeyedArchiver::encodeBool(bool value, const QString &name)
{
    setInCurrent(name, m_writer->boolean(value));
}

void KeyedArchiver::encodeInteger(qint64 value, const QString &name)
{
    setInCurrent(name, m_writer->integer(value));
}

void KeyedArchiver::encodeDouble(double value, const QString &name)
{
    setInCurrent(name, m_writer->real(value));
}

void KeyedArchiver::encodeFloat(float value, const QString &name)
{
    setInCurrent(name, m_writer->real(double(value)));
}

void KeyedArchiver::encodeBytes(const QByteArray &value, const QString &name)
{
    setInCurrent(name, m_writer->data(value));
}

QString KeyedArchiver::stringFromPoint(Point point)
{
    return QStringLiteral("{%1, %2}").arg(floatText(point.x), floatText(point.y));
}

void KeyedArchiver::encodePoint(Point value)
{
    Frame *frame = currentFrame();
    if (!frame)
        return;
    const int number = frame->unkeyed++;
    const Ref text = m_writer->string(stringFromPoint(value));
    setInCurrent(unkeyedKey(number), text);
}

void KeyedArchiver::encodePoint(Point value, const QString &name)
{
    setInCurrent(name, m_writer->string(stringFromPoint(value)));
}

void KeyedArchiver::encodeEntry(const ArchivedEntry &entry)
{
    switch (entry.form) {
    case ArchivedEntry::Form::Reference:
        encodeObject(entry.value, entry.key);
        return;
    case ArchivedEntry::Form::ReferenceArray: {
        std::vector<Ref> references;
        for (const PropertyList &element : entry.value.toArray())
            references.push_back(m_writer->uid(encodeValue(element)));
        setInCurrent(entry.key, m_writer->array(std::move(references)));
        return;
    }
    case ArchivedEntry::Form::Inline: {
        Ref ref = 0;
        if (m_writer->value(entry.value, ref, nullptr))
            setInCurrent(entry.key, ref);
        return;
    }
    }
}

} // namespace scrivane
