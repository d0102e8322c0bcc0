#include "KeyedUnarchiver.h"

#include "platform/ArchivedColor.h"
#include "platform/ArchivedPoint.h"
#include "platform/ArchivedTransform.h"
#include "platform/EncodedDictionary.h"
#include "platform/PlistBridge.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <type_traits>

namespace scrivane {

namespace {

constexpr qint64 referenceDateMs = 978307200000LL; // 2001-01-01 00:00 UTC

struct Registry {
    QMutex mutex;
    QHash<QString, KeyedUnarchiver::DecodeFunction> classes;
    QHash<QString, KeyedUnarchiver::DecodeFunction> substitutions;
};

Registry &registry()
{
    static Registry *shared = [] {
        auto *r = new Registry;
        // The value classes of the platform layer.
        r->classes.insert(ArchivedPoint::className(), &ArchivedPoint::decode);
        r->classes.insert(ArchivedColor::className(), &ArchivedColor::decode);
        r->classes.insert(ArchivedTransform::className(), &ArchivedTransform::decode);
        return r;
    }();
    return *shared;
}

// The entries every object is read by, found in one pass.
enum : size_t { ClassEntry, FirstEntry, KeysEntry, ValuesEntry, ObjectKeyCount };
constexpr BinaryPlistReader::ShortKeys objectKeys = {QLatin1StringView("$class"), QLatin1StringView("$0"),
                                                     QLatin1StringView("NS.keys"),
                                                     QLatin1StringView("NS.objects")};

// What typed reading looks for in an archived object, in one pass: the
// entries every object is read by, then the keys of the value classes that
// it reads as such (colours, transformations), their values found with the
// class.
struct TypedObjectKeys {
    BinaryPlistReader::ShortKeys keys;
    size_t colour;    // where the colour's keys begin
    size_t transform; // where the transformation's keys begin
    // Their readers' keys, told by address by every colour and
    // transformation read.
    const BinaryPlistReader::ShortKeys *colourKeys;
    const BinaryPlistReader::ShortKeys *transformKeys;
};
const TypedObjectKeys &typedObjectKeys()
{
    static const TypedObjectKeys typed = [] {
        std::vector<QLatin1StringView> names(objectKeys.names().begin(), objectKeys.names().end());
        const size_t colour = names.size();
        names.insert(names.end(), ArchivedColor::storedKeys().names().begin(),
                     ArchivedColor::storedKeys().names().end());
        const size_t transform = names.size();
        names.insert(names.end(), ArchivedTransform::storedKeys().names().begin(),
                     ArchivedTransform::storedKeys().names().end());
        return TypedObjectKeys{BinaryPlistReader::ShortKeys(std::span<const QLatin1StringView>(names)),
                               colour, transform, &ArchivedColor::storedKeys(),
                               &ArchivedTransform::storedKeys()};
    }();
    return typed;
}

bool isContainerClass(const QString &name)
{
    static const QStringList names = {QStringLiteral("NSArray"),        QStringLiteral("NSMutableArray"),
                                      QStringLiteral("NSDictionary"),   QStringLiteral("NSMutableDictionary"),
                                      QStringLiteral("NSDate"),         QStringLiteral("NSString"),
                                      QStringLiteral("NSMutableString")};
    return names.contains(name);
}

} // namespace

KeyedUnarchiver::KeyedUnarchiver(const QByteArray &data, const PropertyListLimits &limits)
    : m_data(data), m_limits(limits)
{
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

Outcome<PropertyList> KeyedUnarchiver::unarchive(const QByteArray &data)
{
    KeyedUnarchiver unarchiver(data);
    return unarchiver.decodeRoot();
}

void KeyedUnarchiver::registerClass(const QString &name, DecodeFunction decode)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    if (decode)
        r.classes.insert(name, std::move(decode));
    else
        r.classes.remove(name);
}

void KeyedUnarchiver::setGlobalClass(DecodeFunction decode, const QString &name)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    if (decode)
        r.substitutions.insert(name, std::move(decode));
    else
        r.substitutions.remove(name);
}

void KeyedUnarchiver::setClass(DecodeFunction decode, const QString &name)
{
    if (decode)
        m_substitutions.insert(name, std::move(decode));
    else
        m_substitutions.remove(name);
}

void KeyedUnarchiver::setUnknownClass(DecodeFunction decode)
{
    m_unknownClass = std::move(decode);
}

KeyedUnarchiver::DecodeFunction KeyedUnarchiver::decoderFor(const QString &name) const
{
    const auto own = m_substitutions.constFind(name);
    if (own != m_substitutions.constEnd())
        return *own;
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const auto substituted = r.substitutions.constFind(name);
    if (substituted != r.substitutions.constEnd())
        return *substituted;
    const auto registered = r.classes.constFind(name);
    if (registered != r.classes.constEnd())
        return *registered;
    if (m_unknownClass)
        return m_unknownClass;
    return &EncodedDictionary::decode;
}

void KeyedUnarchiver::findDecoder(ClassInfo &info) const
{
    if (info.decode)
        return;
    info.decode = decoderFor(info.name);
    if (const DecodePointer *plain = info.decode.target<DecodePointer>())
        info.plain = *plain;
}

void KeyedUnarchiver::failWithError(const QString &message)
{
    if (m_error.isEmpty())
        m_error = message.isEmpty() ? QStringLiteral("the archive could not be read") : message;
}

// A reference: a UID, or in the XML form the dictionary {"CF$UID": n}
// (kept as a dictionary when the XML form is turned into the binary one).
bool KeyedUnarchiver::uidInDictionary(Index node, quint64 &reference) const
{
    switch (m_reader.kind(node)) {
    case BinaryPlistReader::Kind::Dictionary: {
        if (m_reader.count(node) != 1 ||
            !m_reader.stringEquals(m_reader.key(node, 0), QLatin1StringView("CF$UID")))
            return false;
        const Index number = m_reader.value(node, 0);
        if (m_reader.kind(number) != BinaryPlistReader::Kind::Integer)
            return false;
        reference = m_reader.integer(number);
        return true;
    }
    default:
        return false;
    }
}

Outcome<PropertyList> KeyedUnarchiver::decodeRoot()
{
    if (m_decoded) {
        if (!m_result)
            return failure();
        return *m_result;
    }
    m_decoded = true;
    quint64 rootReference = 0;
    if (!openArchive(rootReference))
        return failure();
    m_counts.push_back(0);
    countUses();
    PropertyList root = decodeValue(rootReference);
    if (failed())
        return failure();
    m_result = std::move(root);
    return *m_result;
}

Failure KeyedUnarchiver::failure() const
{
    return Failure{FailureCode::Unreadable, m_error};
}

bool KeyedUnarchiver::openArchive(quint64 &rootReference)
{
    if (m_data.isEmpty()) {
        failWithError(QStringLiteral("the property list is empty"));
        return false;
    }
    bool opened = false;
    if (PlistBridge::isBinary(m_data)) {
        const Outcome<void> checked = m_reader.open(m_data, m_limits);
        opened = checked.ok();
        if (!opened)
            m_error = checked.message();
    } else {
        // The XML form is rare (older clipboards, hand-made files): parsed
        // by libplist and read through its binary form.
        const Outcome<PlistBridge::Node> parsed = PlistBridge::parse(m_data, m_limits);
        if (parsed) {
            const QByteArray binary = PlistBridge::toBinary(parsed->get());
            if (!binary.isEmpty()) {
                const Outcome<void> checked = m_reader.open(binary, m_limits);
                opened = checked.ok();
                if (!opened)
                    m_error = checked.message();
            }
            if (!opened && m_error.isEmpty())
                m_error = QStringLiteral("the data is not a valid property list");
        } else {
            m_error = parsed.message();
        }
    }
    if (!opened) {
        failWithError(QString());
        return false;
    }
    using Kind = BinaryPlistReader::Kind;
    const Index top = m_reader.top();
    if (m_reader.kind(top) != Kind::Dictionary) {
        failWithError(QStringLiteral("the data is a property list but not a keyed archive"));
        return false;
    }
    const auto version = m_reader.find(top, QLatin1StringView("$version"));
    const auto archiver = m_reader.find(top, QLatin1StringView("$archiver"));
    const auto objects = m_reader.find(top, QLatin1StringView("$objects"));
    const auto topEntries = m_reader.find(top, QLatin1StringView("$top"));
    if (!archiver || m_reader.kind(*archiver) != Kind::String || !objects ||
        m_reader.kind(*objects) != Kind::Array || !topEntries ||
        m_reader.kind(*topEntries) != Kind::Dictionary || !version ||
        m_reader.kind(*version) != Kind::Integer) {
        failWithError(QStringLiteral("the data is a property list but not a keyed archive"));
        return false;
    }
    const quint64 versionNumber = m_reader.integer(*version);
    if (versionNumber != 100000) {
        failWithError(QStringLiteral("the keyed archive has the unknown version %1").arg(versionNumber));
        return false;
    }
    m_objects = *objects;
    m_objectRun = m_reader.elements(m_objects);
    m_objectCount = m_reader.count(m_objects);
    if (m_objectCount == 0) {
        failWithError(QStringLiteral("the keyed archive holds no objects"));
        return false;
    }
    const auto rootEntry = m_reader.find(*topEntries, QLatin1StringView("root"));
    if (!rootEntry || !uidValue(*rootEntry, rootReference)) {
        failWithError(QStringLiteral("the keyed archive has no root object"));
        return false;
    }
    return true;
}

// The references to each archived object, from what the property list's
// check counted: each reference object with the number of places that
// refer to it.  Every place is read at most once when no container is
// shared; otherwise every object counts as referred to more than once.
void KeyedUnarchiver::countUses()
{
    if (m_reader.sharesContainers()) {
        m_objectStates.assign(size_t(m_objectCount), quint8(2 << UsesShift));
        placeShared();
        return;
    }
    m_objectStates.assign(size_t(m_objectCount), 0);
    // Locals, not members: the states are bytes, which the compiler must
    // assume may alias the members it would read again after each write.
    quint8 *const states = m_objectStates.data();
    const quint64 objectCount = m_objectCount;
    m_reader.forEachUid([states, objectCount](quint64 reference, quint8 found) {
        if (reference < objectCount) {
            // Uses up to two: 0, 1 or 2 more, each a state of its own.
            quint8 &state = states[size_t(reference)];
            state = quint8(std::min<unsigned>(2u << UsesShift, state + (unsigned(found) << UsesShift)));
        }
    });
    placeShared();
}

// A place of its own for each value referred to more than once, found for
// eight objects at a time: whether each is used twice is one bit of its
// state, gathered from eight bytes into one by a multiplication.
void KeyedUnarchiver::placeShared()
{
    const size_t count = m_objectStates.size();
    const size_t runs = size_t(m_objectCount / 64 + 1);
    m_sharedBits.assign(runs, 0);
    m_sharedBefore.assign(runs, 0);
    const quint8 *const states = m_objectStates.data();
    constexpr quint64 twiceBits = 0x0101010101010101ULL * quint64(2 << UsesShift);
    constexpr unsigned twiceShift = std::countr_zero(unsigned(2 << UsesShift));
    // Fewer objects than 2^32 - 1 (each takes a reference of the list),
    // so the count always fits.
    quint32 next = 0;
    for (size_t run = 0; run < runs; ++run) {
        quint64 bits = 0;
        for (size_t part = 0; part < 8; ++part) {
            const size_t first = run * 64 + part * 8;
            if (first >= count)
                break;
            quint64 eight = 0;
            std::memcpy(&eight, states + first, std::min<size_t>(8, count - first));
            eight = (qFromLittleEndian(eight) & twiceBits) >> twiceShift; // a 0 or 1 byte for each object
            bits |= ((eight * 0x0102040810204080ULL) >> 56) << (8 * part);
        }
        m_sharedBits[run] = bits;
        if (run * 64 < count)
            m_sharedBefore[run] = next;
        next += quint32(ones(bits));
    }
    m_shared.resize(next);
}

Outcome<void> KeyedUnarchiver::checkLimits(const QByteArray &data, const PropertyListLimits &limits)
{
    KeyedUnarchiver archive(data, limits);
    quint64 root = 0;
    if (!archive.openArchive(root) || !archive.checkObjectLimits(root))
        return archive.failure();
    return {};
}

// Walks the references as a reader follows them, without decoding: every
// object's unfolded size once (a shared object counts its size at each
// use) and the longest chain of references.
bool KeyedUnarchiver::checkObjectLimits(quint64 root)
{
    using Kind = BinaryPlistReader::Kind;
    enum : quint8 { Unseen, Open, Done };
    std::vector<quint8> state(size_t(m_objectCount), Unseen);
    std::vector<quint64> size(size_t(m_objectCount), 0);
    std::vector<quint16> height(size_t(m_objectCount), 0);
    const auto tooMany = [this] {
        failWithError(QStringLiteral("the archive unfolds into more than %1 values").arg(m_limits.maxNodes));
        return false;
    };
    // The references an object holds: its entries' references and the
    // references in arrays among its entries (its class aside).
    const auto referencesOf = [this](Index object, std::vector<quint64> &out) {
        out.clear();
        if (m_reader.kind(object) != Kind::Dictionary)
            return;
        const quint64 n = m_reader.count(object);
        for (quint64 i = 0; i < n; ++i) {
            if (m_reader.stringEquals(m_reader.key(object, i), QLatin1StringView("$class")))
                continue;
            const Index item = m_reader.value(object, i);
            quint64 reference = 0;
            if (uidValue(item, reference)) {
                out.push_back(reference);
            } else if (m_reader.kind(item) == Kind::Array) {
                const quint64 count = m_reader.count(item);
                for (quint64 j = 0; j < count; ++j)
                    if (uidValue(m_reader.element(item, j), reference))
                        out.push_back(reference);
            }
        }
    };
    struct Step {
        quint64 reference;
        std::vector<quint64> children;
        size_t next = 0;
        quint64 size = 1;
        quint16 height = 1;
    };
    std::vector<Step> stack;
    if (root >= m_objectCount) {
        failWithError(QStringLiteral("the archive refers to object %1, which does not exist").arg(root));
        return false;
    }
    const auto enter = [&](quint64 reference) {
        if (int(stack.size()) >= m_limits.maxDepth) {
            failWithError(QStringLiteral("the archive nests deeper than %1 levels").arg(m_limits.maxDepth));
            return false;
        }
        state[size_t(reference)] = Open;
        Step step{reference, {}};
        referencesOf(m_reader.element(m_objectRun, reference), step.children);
        stack.push_back(std::move(step));
        return true;
    };
    if (root != 0 && !enter(root))
        return false;
    while (!stack.empty()) {
        Step &step = stack.back();
        if (step.next == step.children.size()) {
            state[size_t(step.reference)] = Done;
            size[size_t(step.reference)] = step.size;
            height[size_t(step.reference)] = step.height;
            const Step done = std::move(stack.back());
            stack.pop_back();
            if (!stack.empty()) {
                Step &parent = stack.back();
                parent.size = saturatingAdd(parent.size, done.size);
                parent.height = std::max<quint16>(parent.height, quint16(done.height + 1));
                if (parent.size > m_limits.maxNodes)
                    return tooMany();
            }
            continue;
        }
        const quint64 child = step.children[step.next++];
        if (child == 0) {
            step.size = saturatingAdd(step.size, 1);
            continue;
        }
        if (child >= m_objectCount) {
            failWithError(QStringLiteral("the archive refers to object %1, which does not exist").arg(child));
            return false;
        }
        switch (state[size_t(child)]) {
        case Open:
            failWithError(QStringLiteral("archived object %1 contains itself").arg(child));
            return false;
        case Done:
            if (int(stack.size()) + height[size_t(child)] > m_limits.maxDepth) {
                failWithError(
                    QStringLiteral("the archive nests deeper than %1 levels").arg(m_limits.maxDepth));
                return false;
            }
            step.size = saturatingAdd(step.size, size[size_t(child)]);
            step.height = std::max<quint16>(step.height, quint16(height[size_t(child)] + 1));
            if (step.size > m_limits.maxNodes)
                return tooMany();
            break;
        default:
            if (!enter(child))
                return false;
        }
    }
    return true;
}

Q_ALWAYS_INLINE KeyedUnarchiver::ClassInfo *KeyedUnarchiver::findClass(std::optional<Index> classEntry,
                                                                       ClassFault &fault)
{
    quint64 classReference = 0;
    if (classEntry && m_reader.uidIf(*classEntry, classReference) && classReference < m_objectStates.size()) {
        if (const unsigned number = m_objectStates[size_t(classReference)] >> ClassShift; number != 0) {
            fault = ClassFault::None;
            return m_numberedClasses[number];
        }
    }
    return findClassAnew(classEntry, fault);
}

KeyedUnarchiver::ClassInfo *KeyedUnarchiver::findClassAnew(std::optional<Index> classEntry, ClassFault &fault)
{
    using Kind = BinaryPlistReader::Kind;
    fault = ClassFault::None;
    quint64 classReference = 0;
    if (!classEntry || !uidValue(*classEntry, classReference)) {
        fault = ClassFault::NoClass;
        return nullptr;
    }
    const auto remember = [this](quint64 classReference, ClassInfo *info) {
        // A reference stored in another form than a reference object is
        // looked up here each time: numbered once.
        if (classReference < m_objectStates.size() && m_classNumbers + 1 < m_numberedClasses.size() &&
            (m_objectStates[size_t(classReference)] >> ClassShift) == 0) {
            m_numberedClasses[++m_classNumbers] = info;
            quint8 &state = m_objectStates[size_t(classReference)];
            state = quint8(state | m_classNumbers << ClassShift);
        }
        return info;
    };
    const auto known = m_classInfos.find(classReference);
    if (known != m_classInfos.end())
        return remember(classReference, &known->second);
    if (classReference == 0 || classReference >= m_objectCount) {
        fault = ClassFault::Missing;
        return nullptr;
    }
    const Index description = m_reader.element(m_objectRun, classReference);
    const auto name = m_reader.kind(description) == Kind::Dictionary
                          ? m_reader.find(description, QLatin1StringView("$classname"))
                          : std::nullopt;
    if (!name || m_reader.kind(*name) != Kind::String) {
        fault = ClassFault::Malformed;
        return nullptr;
    }
    ClassInfo info;
    info.name = m_reader.string(*name);
    if (const auto classes = m_reader.find(description, QLatin1StringView("$classes"))) {
        if (m_reader.kind(*classes) != Kind::Array) {
            fault = ClassFault::Malformed;
            return nullptr;
        }
        const quint64 n = m_reader.count(*classes);
        for (quint64 i = 0; i < n; ++i) {
            const Index entry = m_reader.element(*classes, i);
            if (m_reader.kind(entry) != Kind::String) {
                fault = ClassFault::Malformed;
                return nullptr;
            }
            info.hierarchy.append(m_reader.string(entry));
        }
    }
    if (info.hierarchy.isEmpty())
        info.hierarchy.append(info.name);
    if (isContainerClass(info.name)) {
        if (info.name.endsWith(QLatin1String("Array")))
            info.container = Container::Array;
        else if (info.name.endsWith(QLatin1String("Dictionary")))
            info.container = Container::Dictionary;
        else if (info.name == QLatin1String("NSDate"))
            info.container = Container::Date;
        else
            info.container = Container::String;
    }
    return remember(classReference, &m_classInfos.emplace(classReference, std::move(info)).first->second);
}

KeyedUnarchiver::ClassInfo *KeyedUnarchiver::classInfo(std::optional<Index> classEntry, quint64 reference)
{
    ClassFault fault = ClassFault::None;
    ClassInfo *info = findClass(classEntry, fault);
    switch (fault) {
    case ClassFault::None:
        break;
    case ClassFault::NoClass:
        failWithError(QStringLiteral("archived object %1 names no class").arg(reference));
        break;
    case ClassFault::Missing:
        failWithError(
            QStringLiteral("archived object %1 refers to a missing class description").arg(reference));
        break;
    case ClassFault::Malformed:
        failWithError(QStringLiteral("archived object %1 has a malformed class description").arg(reference));
        break;
    }
    return info;
}

void KeyedUnarchiver::failOverNodeLimit()
{
    failWithError(QStringLiteral("the archive unfolds into more than %1 values").arg(m_limits.maxNodes));
}

PropertyList KeyedUnarchiver::decodeValue(quint64 reference, bool *inPlace)
{
    // A dictionary met again is rebuilt from its entries' kept values:
    // one that is referred to twice is built at once, so its entries
    // need no keeping.
    bool place = inPlace && *inPlace && reference < m_objectStates.size() && uses(reference) < 2;
    if (inPlace)
        *inPlace = false;
    if (failed())
        return PropertyList();
    if (reference == 0) {
        m_counts.back() = saturatingAdd(m_counts.back(), 1);
        return PropertyList();
    }
    if (reference >= m_objectCount) {
        failWithError(QStringLiteral("the archive refers to object %1, which does not exist").arg(reference));
        return PropertyList();
    }
    if (readState(reference) >= 2) {
        const Kept *found = kept(reference);
        if (!found) { // every value read is kept while it may be met again
            failWithError(QStringLiteral("archived object %1 could not be read again").arg(reference));
            return PropertyList();
        }
        countInHolder(found->size);
        if (readState(reference) == 3) {
            // A dictionary read in place is met again (an archive may refer
            // to one dictionary twice): built now from its keys and values,
            // all read already, so nothing is counted twice.
            m_counts.push_back(0);
            const Index node = m_reader.element(m_objectRun, reference);
            PropertyList value = decodeDictionaryObject(reference, node, nullptr);
            m_counts.pop_back();
            if (failed())
                return PropertyList();
            setReadState(reference, 2);
            // Looked up again: reading may have moved the kept values.
            Kept *again = kept(reference);
            again->value = std::move(value);
            return again->value;
        }
        return found->value;
    }
    if (readState(reference) == 1) {
        failWithError(QStringLiteral("archived object %1 contains itself").arg(reference));
        return PropertyList();
    }
    if (m_depth >= m_limits.maxDepth) {
        failWithError(QStringLiteral("the archive nests deeper than %1 levels").arg(m_limits.maxDepth));
        return PropertyList();
    }

    beginValue(reference);
    const Index node = m_reader.element(m_objectRun, reference);
    PropertyList value;
    if (m_reader.kind(node) == BinaryPlistReader::Kind::Dictionary)
        value = decodeDictionaryObject(reference, node, place ? &place : nullptr);
    else if (!m_reader.toValue(node, value))
        failWithError(
            QStringLiteral("archived object %1 is of a kind that an archive cannot hold").arg(reference));
    quint64 size = 0;
    if (!endValue(size))
        return PropertyList();

    if (place) {
        setReadState(reference, 3);
        *inPlace = true;
        keep(reference, PropertyList(), size);
    } else {
        setReadState(reference, 2);
        keep(reference, value, size);
    }
    countInHolder(size);
    return value;
}

KeyedUnarchiver::Kept &KeyedUnarchiver::keep(quint64 reference, PropertyList value, quint64 size)
{
    if (const auto slot = sharedSlot(reference))
        return m_shared[*slot] = Kept{reference, std::move(value), size};
    if (uses(reference) < 2 && !m_frames.empty())
        return m_transient.emplace_back(Kept{reference, std::move(value), size});
    return m_kept.insert_or_assign(reference, Kept{reference, std::move(value), size}).first->second;
}

KeyedUnarchiver::Kept *KeyedUnarchiver::kept(quint64 reference)
{
    if (const auto slot = sharedSlot(reference))
        return &m_shared[*slot];
    if (uses(reference) < 2) {
        for (auto it = m_transient.rbegin(); it != m_transient.rend(); ++it)
            if (it->reference == reference)
                return &*it;
    }
    const auto found = m_kept.find(reference);
    return found == m_kept.end() ? nullptr : &found->second;
}

// `what` names the list in a message; it is only called on a fault.  Each
// value read goes to `put(i, value)`; false when the reading failed.
template <class What, class Put>
bool KeyedUnarchiver::decodeReferences(std::optional<Index> array, const What &what, const Put &put)
{
    if (!array || m_reader.kind(*array) != BinaryPlistReader::Kind::Array) {
        failWithError(QStringLiteral("%1 is not a list of references").arg(what()));
        return false;
    }
    const BinaryPlistReader::Run run = m_reader.elements(*array);
    for (quint64 i = 0; i < run.count; ++i) {
        if (failed())
            break;
        quint64 reference = 0;
        if (!uidValue(m_reader.element(run, i), reference)) {
            failWithError(QStringLiteral("%1 is not a list of references").arg(what()));
            return false;
        }
        put(i, decodeValue(reference));
    }
    return !failed();
}

template <class What>
PropertyList KeyedUnarchiver::decodeReferenceArray(std::optional<Index> array, const What &what)
{
    PropertyList::Array elements;
    if (array && m_reader.kind(*array) == BinaryPlistReader::Kind::Array)
        elements.reserve(size_t(m_reader.count(*array)));
    if (!decodeReferences(array, what,
                          [&](quint64, PropertyList &&value) { elements.push_back(std::move(value)); }))
        return PropertyList();
    return PropertyList(std::move(elements));
}

// The entries of an archived dictionary, appended to m_stored in the order
// stored; false, with nothing appended, when they cannot be read.
template <class What>
bool KeyedUnarchiver::decodeDictionaryEntries(std::optional<Index> keys, std::optional<Index> values,
                                              const What &what)
{
    const size_t begin = m_stored.size();
    // Values met while reading may be dictionaries read in place too: they
    // append above these entries and are gone again when reading returns.
    quint64 keyCount = 0;
    quint64 valueCount = 0;
    bool allText = true;
    decodeReferences(keys, what, [&](quint64, PropertyList &&key) {
        allText = allText && key.isString();
        m_stored.emplace_back().key = key.toString();
        ++keyCount;
    });
    decodeReferences(values, what, [&](quint64 i, PropertyList &&value) {
        if (i < keyCount)
            m_stored[begin + size_t(i)].value = std::move(value);
        ++valueCount;
    });
    const auto drop = [&] {
        m_stored.erase(m_stored.begin() + qsizetype(begin), m_stored.end());
        return false;
    };
    if (failed())
        return drop();
    if (keyCount != valueCount) {
        failWithError(
            QStringLiteral("%1 has %2 keys but %3 values").arg(what()).arg(keyCount).arg(valueCount));
        return drop();
    }
    if (!allText) {
        failWithError(QStringLiteral("%1 has a key that is not text").arg(what()));
        return drop();
    }
    return true;
}

PropertyList KeyedUnarchiver::decodeDictionaryObject(quint64 reference, Index object, bool *inPlace)
{
    const bool place = inPlace && *inPlace;
    if (inPlace)
        *inPlace = false;
    FoundRoom<ObjectKeyCount> room;
    const std::span<std::optional<Index>> entries = room.first(ObjectKeyCount);
    m_reader.findAll(object, objectKeys, entries);
    ClassInfo *info = classInfo(entries[ClassEntry], reference);
    if (!info)
        return PropertyList();
    const QString &name = info->name;
    const auto what = [&] { return QStringLiteral("archived %1 %2").arg(name).arg(reference); };

    if (info->container != Container::None) {
        using Kind = BinaryPlistReader::Kind;
        if (info->container == Container::Array)
            return decodeReferenceArray(entries[ValuesEntry], what);
        if (info->container == Container::Dictionary) {
            const size_t begin = m_stored.size();
            if (!decodeDictionaryEntries(entries[KeysEntry], entries[ValuesEntry], what))
                return PropertyList();
            if (place) {
                *inPlace = true;
                return PropertyList();
            }
            // A key stored twice holds its last value.
            PropertyList::Dictionary entries;
            for (size_t i = begin; i < m_stored.size(); ++i)
                entries.insert_or_assign(std::move(m_stored[i].key), std::move(m_stored[i].value));
            m_stored.erase(m_stored.begin() + qsizetype(begin), m_stored.end());
            return PropertyList(std::move(entries));
        }
        if (info->container == Container::Date) {
            const auto time = m_reader.find(object, QLatin1StringView("NS.time"));
            const Kind kind = time ? m_reader.kind(*time) : Kind::Invalid;
            if (kind != Kind::Real && kind != Kind::Integer) {
                failWithError(QStringLiteral("%1 holds no time").arg(what()));
                return PropertyList();
            }
            PropertyList seconds;
            m_reader.toValue(*time, seconds);
            const double ms = seconds.toReal() * 1000.0;
            if (!(ms > -8.0e15 && ms < 8.0e15)) {
                failWithError(QStringLiteral("%1 lies outside the range of dates").arg(what()));
                return PropertyList();
            }
            return PropertyList(
                QDateTime::fromMSecsSinceEpoch(referenceDateMs + qint64(std::llround(ms)), Qt::UTC));
        }
        // Strings stored as objects: text with NUL characters, or written by
        // other archivers.
        const auto text = m_reader.find(object, QLatin1StringView("NS.string"));
        if (text && m_reader.kind(*text) == Kind::String)
            return PropertyList(m_reader.string(*text));
        const auto bytes = m_reader.find(object, QLatin1StringView("NS.bytes"));
        if (bytes && m_reader.kind(*bytes) == Kind::Data)
            return PropertyList(QString::fromUtf8(m_reader.data(*bytes)));
        failWithError(QStringLiteral("%1 holds no text").arg(what()));
        return PropertyList();
    }

    findDecoder(*info);
    m_frames.push_back(Frame{object, info, 0, m_transient.size(), entries[FirstEntry]});
    std::shared_ptr<Archivable> built = info->decode(*this);
    m_transient.erase(m_transient.begin() + qsizetype(m_frames.back().transient), m_transient.end());
    m_frames.pop_back();
    if (failed() || !built)
        return PropertyList();
    return PropertyList(std::move(built));
}

// --- Typed reading ---------------------------------------------------------------
//
// ArchivedDictionary may ask for the dictionary that the object being read
// stores under "$0" to be read typed: what decodeUnkeyed() reads in place,
// step for step.  The same objects are marked as read, counted, limited and
// nested in the same order, and the same faults end the reading with the
// same messages.  What differs is what is made and kept:
// - a key that is short ASCII text is compared where it is stored;
// - plain values are not kept, colours and transformations are held as
//   such, other objects are built by their decode function and not kept;
// - what only that dictionary refers to is not kept for later: the decode
//   function asking for typed reading reads the dictionary once and nothing
//   else of its object, so nothing asks for it again.
// The dictionary is read typed only when it and the references it holds
// are of the form a writer writes (else nothing is done and it is read as
// before), and each key and value that is anything but the plain case is
// read by decodeValue() itself.

KeyedUnarchiver::TypedReading KeyedUnarchiver::readDictionaryTyped(ReaderKeys readers,
                                                                   std::span<qint16> slots, quint64 &stored,
                                                                   std::span<Archivable *const> destinations)
{
    stored = 0;
    using Kind = BinaryPlistReader::Kind;
    // What decodeUnkeyed(&inPlace) checks on its way to the entries, with
    // nothing changed yet.
    if (m_frames.empty() || failed())
        return TypedReading::NotTaken;
    Frame &frame = m_frames.back();
    quint64 reference = 0;
    if (frame.unkeyed != 0 || !frame.first || !m_reader.uidIf(*frame.first, reference) ||
        !readsFresh(reference) || uses(reference) >= 2)
        return TypedReading::NotTaken;
    const Index node = m_reader.element(m_objectRun, reference);
    if (m_reader.kind(node) != Kind::Dictionary)
        return TypedReading::NotTaken;
    FoundRoom<ObjectKeyCount> room;
    const std::span<std::optional<Index>> entries = room.first(ObjectKeyCount);
    m_reader.findAll(node, objectKeys, entries);
    ClassFault fault = ClassFault::None;
    const ClassInfo *info = findClass(entries[ClassEntry], fault);
    BinaryPlistReader::Run keys;
    BinaryPlistReader::Run values;
    if (!info || info->container != Container::Dictionary || !entries[KeysEntry] || !entries[ValuesEntry] ||
        !m_reader.elementsIf(*entries[KeysEntry], keys) ||
        !m_reader.elementsIf(*entries[ValuesEntry], values))
        return TypedReading::NotTaken;
    // The references of the entries, each of the plain form.
    constexpr quint64 most = 64;
    struct References {
        quint64 key;
        quint64 value;
    };
    References references[most];
    if (keys.count != values.count || keys.count > most)
        return TypedReading::NotTaken;
    // The same array of keys as a dictionary read before: its references
    // were found to be of the plain form then.
    KnownKeyRun &knownRun = knownKeyRun(*entries[KeysEntry]);
    const bool knownKeys = knownRun.isFor(*entries[KeysEntry], keys.count, readers);
    for (quint64 i = 0; i < keys.count; ++i)
        if ((!knownKeys && !m_reader.uidIf(m_reader.element(keys, i), references[i].key)) ||
            !m_reader.uidIf(m_reader.element(values, i), references[i].value))
            return TypedReading::NotTaken;

    ++frame.unkeyed; // "$0" is read
    beginValue(reference);
    const size_t begin = m_stored.size();
    // The entries made at once: what reading a key or value appends above
    // them is gone again when that reading returns.
    m_stored.resize(begin + size_t(keys.count));
    // Slots are asked for by the dozen and most are not stored: they are
    // told by a bit each rather than set to none one by one.
    Q_ASSERT(slots.size() <= 64);
    const auto place = [&slots, &stored](int slot, quint64 i) {
        if (slot >= 0 && size_t(slot) < slots.size()) {
            slots[size_t(slot)] = qint16(i);
            stored |= quint64(1) << slot;
        }
    };
    bool allText = true;
    if (knownKeys) {
        // Each key read again as readKnownKey() reads it; what they unfold
        // into is counted at once (the count only grows, so it passes the
        // limit exactly when one of the keys would have).
        countInHolder(knownRun.size);
        for (quint64 i = 0; i < keys.count; ++i) {
            m_stored[begin + size_t(i)].text = knownRun.texts[i];
            place(knownRun.slots[i], i);
        }
    } else {
        std::array<qint8, KnownKeyRun::MostEntries> keySlots;
        for (quint64 i = 0; i < keys.count && !failed(); ++i) {
            int slot = -1;
            if (!readKnownKey(references[i].key, begin + size_t(i), readers, slot))
                slot = readKeyTyped(references[i].key, begin + size_t(i), allText, readers);
            place(slot, i);
            if (i < keySlots.size())
                keySlots[i] = qint8(slot);
        }
        // Remembered for the next dictionary of the class when every key
        // is text kept for good, which reads the same each time it is met.
        if (!failed() && keys.count <= KnownKeyRun::MostEntries && readers.size() <= RecentKey::MostReaders) {
            KnownKeyRun made;
            made.keys = *entries[KeysEntry];
            std::copy(readers.begin(), readers.end(), made.readers.begin());
            made.readerCount = readers.size();
            made.count = keys.count;
            bool keptForGood = true;
            for (quint64 i = 0; i < keys.count && keptForGood; ++i) {
                const quint64 key = references[i].key;
                const QLatin1StringView text = m_stored[begin + size_t(i)].text;
                const Kept *found =
                    text.data() && key != 0 && key < m_objectCount && uses(key) >= 2 && readState(key) == 2
                        ? kept(key)
                        : nullptr;
                keptForGood = found != nullptr;
                if (found) {
                    made.size = saturatingAdd(made.size, found->size);
                    made.texts[i] = text;
                    made.slots[i] = keySlots[i];
                }
            }
            if (keptForGood)
                knownRun = made;
        }
    }
    // A destination goes to the entry its reader finds: of a key stored
    // twice, the last one.  Placed once, not looked for with every value;
    // most dictionaries are offered none.
    Archivable *destinationOf[most];
    const size_t offered = std::min(destinations.size(), slots.size());
    if (offered != 0) {
        std::fill_n(destinationOf, values.count, nullptr);
        for (size_t s = 0; s < offered; ++s)
            if (stored & (quint64(1) << s))
                destinationOf[slots[s]] = destinations[s];
    }
    for (quint64 i = 0; i < values.count && !failed(); ++i)
        readValueTyped(references[i].value, begin + size_t(i), offered != 0 ? destinationOf[i] : nullptr);
    if (!failed() && !allText)
        failWithError(
            QStringLiteral("archived %1 %2 has a key that is not text").arg(info->name).arg(reference));
    quint64 size = 0;
    if (endValue(size)) {
        // Not kept: only the object being read refers to it.
        setReadState(reference, 3);
        countInHolder(size);
    }
    if (failed()) {
        m_stored.erase(m_stored.begin() + qsizetype(begin), m_stored.end());
        stored = 0;
        return TypedReading::Failed;
    }
    return TypedReading::Read;
}

// A key met before in a dictionary of the same readers: its text and slot
// are known, and it is read again as decodeValue() reads a value met again.
Q_ALWAYS_INLINE bool KeyedUnarchiver::readKnownKey(quint64 reference, size_t index, ReaderKeys readers,
                                                   int &slot)
{
    if (reference == 0 || reference >= m_objectCount)
        return false;
    const RecentKey &recent = m_recentKeys[size_t(reference % m_recentKeys.size())];
    if (!recent.isFor(reference, readers) || readState(reference) != 2)
        return false;
    quint64 size = recent.keptSize;
    if (size == 0) {
        const Kept *found = kept(reference);
        if (!found)
            return false;
        size = found->size;
    }
    if (failed())
        return false;
    countInHolder(size);
    m_stored[index].text = recent.text;
    slot = recent.slot;
    return true;
}

// The key goes to m_stored[index] once it is read: reading it may append
// to m_stored.
int KeyedUnarchiver::readKeyTyped(quint64 reference, size_t index, bool &allText, ReaderKeys readers)
{
    // The slot of the key: each reader's keys follow the previous ones'.
    const auto slotOf = [&readers](const auto &key) {
        int first = 0;
        for (const BinaryPlistReader::ShortKeys *keys : readers) {
            if (const int k = keys->indexOf(key); k >= 0)
                return first + k;
            first += int(keys->size());
        }
        return -1;
    };
    if (reference != 0 && reference < m_objectCount) {
        RecentKey &recent = m_recentKeys[size_t(reference % m_recentKeys.size())];
        const Index node = m_reader.element(m_objectRun, reference);
        BinaryPlistReader::ShortText text;
        if (m_reader.shortText(node, text) && readScalarTyped(reference, node, nullptr)) {
            m_stored[index].text = text.text;
            const int slot = slotOf(text);
            if (readers.size() <= RecentKey::MostReaders) {
                recent = RecentKey{reference, {}, readers.size(), slot, text.text};
                std::copy(readers.begin(), readers.end(), recent.readers.begin());
                // A value used more than once stays kept once read, and is
                // never read again: its size is known for the next time.
                if (uses(reference) >= 2)
                    if (const Kept *found = kept(reference))
                        recent.keptSize = found->size;
            }
            return slot;
        }
    }
    const PropertyList key = decodeValue(reference);
    allText = allText && key.isString();
    QString &text = m_stored[index].key;
    text = key.toString();
    return slotOf(QStringView(text));
}

// The entry's value goes to m_stored[index] once it is read: reading it
// may append to m_stored.
Q_ALWAYS_INLINE void KeyedUnarchiver::readValueTyped(quint64 reference, size_t index, Archivable *destination)
{
    using Kind = BinaryPlistReader::Kind;
    if (reference != 0 && reference < m_objectCount) {
        const Index node = m_reader.element(m_objectRun, reference);
        switch (m_reader.kind(node)) {
        case Kind::Boolean:
        case Kind::Integer:
        case Kind::Real:
        case Kind::Date:
        case Kind::Data:
        case Kind::String:
            // Read in place: nothing else is written there meanwhile.
            if (readScalarTyped(reference, node, &m_stored[index].value))
                return;
            break;
        case Kind::Dictionary:
            if (readObjectTyped(reference, node, index, destination))
                return;
            break;
        default:
            break;
        }
    }
    PropertyList value = decodeValue(reference);
    m_stored[index].value = std::move(value);
}

// A plain value (text, number, data, date) as decodeValue() reads it, kept
// only when another place refers to it; `value`, when given, receives it.
// False, with nothing done, when decodeValue() would do anything else.
bool KeyedUnarchiver::readScalarTyped(quint64 reference, Index node, PropertyList *value)
{
    if (failed())
        return false;
    switch (readState(reference)) {
    case 0: {
        if (m_depth >= m_limits.maxDepth)
            return false;
        const bool shared = uses(reference) >= 2;
        if (value) {
            m_reader.toValue(node, *value);
            if (shared)
                keep(reference, *value, 1);
        } else if (shared) {
            PropertyList read;
            m_reader.toValue(node, read);
            keep(reference, std::move(read), 1);
        }
        setReadState(reference, 2);
        countInHolder(1);
        return true;
    }
    case 2: {
        // Kept for good, as a value met again nearly always is: found
        // here without the search for one kept a while.
        const auto slot = sharedSlot(reference);
        const Kept *found = slot ? &m_shared[*slot] : kept(reference);
        if (!found)
            return false;
        if (value)
            *value = found->value;
        countInHolder(found->size);
        return true;
    }
    default:
        return false;
    }
}

// An archived object met for the first time that only this entry refers
// to, as decodeValue() reads it: its class's decode function builds it
// (a colour or transformation is read as such), within a frame of its own,
// and it is not kept.  False, with nothing done, for any other value.
bool KeyedUnarchiver::readObjectTyped(quint64 reference, Index node, size_t index, Archivable *destination)
{
    if (!readsFresh(reference) || uses(reference) >= 2)
        return false;
    const TypedObjectKeys &typed = typedObjectKeys();
    FoundRoom<BinaryPlistReader::ShortKeys::Capacity> room;
    const std::span<std::optional<Index>> entries = room.first(typed.keys.size());
    m_reader.findAll(node, typed.keys, entries);
    ClassFault fault = ClassFault::None;
    ClassInfo *info = findClass(entries[ClassEntry], fault);
    if (!info || info->container != Container::None)
        return false;
    findDecoder(*info);
    beginValue(reference);
    {
        // Filled in where it lies: a frame made aside was read back in
        // wider pieces than it was written in, each read waiting on the
        // writes.
        Frame &frame = m_frames.emplace_back();
        frame.dictionary = node;
        frame.info = info;
        frame.transient = m_transient.size();
        frame.first = entries[FirstEntry];
        frame.found = entries.data();
    }
    std::shared_ptr<Archivable> built;
    std::optional<Color> color;
    std::optional<AffineTransform> transform;
    if (info->plain == &ArchivedColor::decode) {
        color = ArchivedColor::read(*this);
    } else if (info->plain == &ArchivedTransform::decode) {
        transform = ArchivedTransform::read(*this);
    } else {
        // Only this entry refers to the object: it may be decoded into the
        // destination its reader offered (an object read meanwhile leaves
        // the offer of the one around it as it was).
        Archivable *const outer = std::exchange(m_destination, destination);
        const size_t outerFrame = std::exchange(m_destinationFrame, m_frames.size());
        built = info->decode(*this);
        m_destination = outer;
        m_destinationFrame = outerFrame;
    }
    m_transient.erase(m_transient.begin() + qsizetype(m_frames.back().transient), m_transient.end());
    m_frames.pop_back();
    quint64 size = 0;
    if (!endValue(size))
        return true;
    setReadState(reference, 2);
    countInHolder(size);
    // The entry was made empty for this value, and is set once.
    StoredEntry &entry = m_stored[index];
    if (built)
        entry.value = PropertyList(std::move(built));
    else if (color)
        entry.typed.emplace<Color>(*color);
    else if (transform)
        entry.typed.emplace<AffineTransform>(*transform);
    return true;
}

QString KeyedUnarchiver::className() const
{
    return m_frames.empty() ? QString() : m_frames.back().info->name;
}

QStringList KeyedUnarchiver::classHierarchy() const
{
    return m_frames.empty() ? QStringList() : m_frames.back().info->hierarchy;
}

std::optional<KeyedUnarchiver::Index> KeyedUnarchiver::valueInCurrent(QAnyStringView key) const
{
    if (m_frames.empty() || failed())
        return std::nullopt;
    return m_reader.find(m_frames.back().dictionary, key);
}

QString KeyedUnarchiver::describeCurrent(const QString &key) const
{
    return QStringLiteral("the value \"%1\" of archived %2").arg(key, className());
}

bool KeyedUnarchiver::containsValue(const QString &key) const
{
    return valueInCurrent(key).has_value();
}

QString KeyedUnarchiver::unkeyedName()
{
    // Made once: nearly every object reads "$0".
    static const QString first[] = {QStringLiteral("$0"), QStringLiteral("$1"), QStringLiteral("$2"),
                                    QStringLiteral("$3")};
    const int index = m_frames.back().unkeyed++;
    if (index < int(std::size(first)))
        return first[index];
    return QLatin1Char('$') + QString::number(index);
}

PropertyList KeyedUnarchiver::decodeObject()
{
    return decodeUnkeyed(nullptr);
}

PropertyList KeyedUnarchiver::decodeUnkeyed(bool *inPlace)
{
    if (inPlace)
        *inPlace = false;
    if (m_frames.empty())
        return PropertyList();
    Frame &frame = m_frames.back();
    if (frame.unkeyed > 0)
        return decodeKeyed(unkeyedName(), inPlace);
    // "$0", found with the object's class.
    const QString key = unkeyedName();
    return decodeAt(failed() ? std::nullopt : frame.first, key, inPlace);
}

PropertyList KeyedUnarchiver::decodeObject(const QString &key)
{
    return decodeKeyed(key, nullptr);
}

PropertyList KeyedUnarchiver::decodeKeyed(const QString &key, bool *inPlace)
{
    return decodeAt(valueInCurrent(key), key, inPlace);
}

PropertyList KeyedUnarchiver::decodeAt(std::optional<Index> node, const QString &key, bool *inPlace)
{
    if (inPlace)
        *inPlace = false;
    if (!node)
        return PropertyList();
    quint64 reference = 0;
    if (!uidValue(*node, reference)) {
        failWithError(QStringLiteral("%1 is not a reference").arg(describeCurrent(key)));
        return PropertyList();
    }
    if (inPlace)
        *inPlace = true;
    return decodeValue(reference, inPlace);
}

bool KeyedUnarchiver::numberInCurrent(const QString &key, double &real, qint64 &integer, bool &isInteger)
{
    const auto node = valueInCurrent(key);
    if (!node)
        return false;
    return numberAt(*node, key, real, integer, isInteger);
}

bool KeyedUnarchiver::numberAt(Index node, QAnyStringView key, double &real, qint64 &integer, bool &isInteger)
{
    using Kind = BinaryPlistReader::Kind;
    const BinaryPlistReader::Number number = m_reader.number(node);
    switch (number.kind) {
    case Kind::Boolean:
    case Kind::Integer:
        isInteger = true;
        integer = qint64(number.integer);
        real = double(integer);
        return true;
    case Kind::Real: {
        // Converted as a stored real converts.
        const PropertyList value(number.real);
        isInteger = false;
        real = value.toReal();
        integer = value.toInteger();
        return true;
    }
    default:
        failWithError(QStringLiteral("%1 is not a number").arg(describeCurrent(key.toString())));
        return false;
    }
}

bool KeyedUnarchiver::decodeFloatIfPresent(QAnyStringView key, float &value)
{
    const auto node = valueInCurrent(key);
    if (!node)
        return false;
    double real = 0;
    qint64 integer = 0;
    bool isInteger = false;
    numberAt(*node, key, real, integer, isInteger);
    value = floatOf(real);
    return true;
}

KeyedUnarchiver::KeyedValues::KeyedValues(KeyedUnarchiver &unarchiver, const Keys &keys)
    : m_unarchiver(unarchiver), m_keys(keys)
{
    Q_ASSERT(keys.size() <= MostKeys);
    // The object's entries do not change while it is read: what
    // valueInCurrent() answers for each key is found at once, or was
    // found already with the object's class.
    const size_t count = std::min(keys.size(), MostKeys);
    if (unarchiver.m_frames.empty() || unarchiver.failed()) {
        std::fill_n(m_found.data(), count, std::nullopt);
        return;
    }
    const Frame &frame = unarchiver.m_frames.back();
    if (frame.found) {
        const TypedObjectKeys &typed = typedObjectKeys();
        const size_t first = &keys == typed.colourKeys      ? typed.colour
                             : &keys == typed.transformKeys ? typed.transform
                                                            : 0;
        if (first != 0) {
            std::copy_n(frame.found + first, count, m_found.data());
            return;
        }
    }
    unarchiver.m_reader.findAll(frame.dictionary, keys, m_found.first(count));
}

qint64 KeyedUnarchiver::KeyedValues::integer(size_t k)
{
    const auto node = value(k);
    if (!node)
        return 0;
    // numberAt() without the real, which is not asked for, for the stored
    // integer nearly every reader finds.
    using Kind = BinaryPlistReader::Kind;
    if (const BinaryPlistReader::Number number = m_unarchiver.m_reader.number(*node);
        number.kind == Kind::Integer || number.kind == Kind::Boolean)
        return qint64(number.integer);
    double real = 0;
    qint64 integer = 0;
    bool isInteger = false;
    m_unarchiver.numberAt(*node, m_keys[k], real, integer, isInteger);
    return integer;
}

bool KeyedUnarchiver::KeyedValues::floatIfPresent(size_t k, float &value)
{
    // As value() answers, without a copy of what was found: the stored
    // real nearly every reader finds is read without the frame that the
    // other kinds need.
    if (k >= m_keys.size() || k >= MostKeys || m_unarchiver.failed())
        return false;
    const std::optional<BinaryPlistReader::Index> &node = m_found.data()[k];
    if (!node)
        return false;
    double real = 0;
    if (!m_unarchiver.m_reader.realIf(*node, real)) [[unlikely]]
        return floatOfOther(k, *node, value);
    value = floatOf(real);
    return true;
}

bool KeyedUnarchiver::KeyedValues::floatOfOther(size_t k, BinaryPlistReader::Index node, float &value)
{
    using Kind = BinaryPlistReader::Kind;
    // numberAt() without the integer, which is not asked for.
    const BinaryPlistReader::Number number = m_unarchiver.m_reader.numberOf(node);
    double real = 0;
    switch (number.kind) {
    case Kind::Real:
        real = number.real;
        break;
    case Kind::Integer:
    case Kind::Boolean:
        real = double(qint64(number.integer));
        break;
    default: {
        qint64 integer = 0;
        bool isInteger = false;
        m_unarchiver.numberAt(node, m_keys[k], real, integer, isInteger);
    }
    }
    value = floatOf(real);
    return true;
}

bool KeyedUnarchiver::decodeBool(const QString &key)
{
    double real = 0;
    qint64 integer = 0;
    bool isInteger = false;
    if (!numberInCurrent(key, real, integer, isInteger))
        return false;
    return isInteger ? integer != 0 : real != 0.0;
}

qint64 KeyedUnarchiver::decodeInteger(const QString &key)
{
    double real = 0;
    qint64 integer = 0;
    bool isInteger = false;
    numberInCurrent(key, real, integer, isInteger);
    return integer;
}

double KeyedUnarchiver::decodeDouble(const QString &key)
{
    double real = 0;
    qint64 integer = 0;
    bool isInteger = false;
    numberInCurrent(key, real, integer, isInteger);
    return real;
}

float KeyedUnarchiver::decodeFloat(const QString &key)
{
    return PropertyList(decodeDouble(key)).toFloat();
}

QByteArray KeyedUnarchiver::decodeBytes(const QString &key)
{
    const auto node = valueInCurrent(key);
    if (!node)
        return {};
    if (m_reader.kind(*node) != BinaryPlistReader::Kind::Data) {
        failWithError(QStringLiteral("%1 is not data").arg(describeCurrent(key)));
        return {};
    }
    return m_reader.data(*node);
}

std::optional<Point> KeyedUnarchiver::pointFromString(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    const auto skipBlanks = [&] {
        while (p != end && (*p == ' ' || *p == '\t'))
            ++p;
    };
    const auto number = [&](float &value) {
        skipBlanks();
        if (p != end && *p == '+')
            ++p;
        const auto result = std::from_chars(p, end, value);
        if (result.ec != std::errc())
            return false;
        p = result.ptr;
        skipBlanks();
        return true;
    };
    Point point;
    skipBlanks();
    if (p == end || *p++ != '{' || !number(point.x) || p == end || *p++ != ',' || !number(point.y) ||
        p == end || *p++ != '}')
        return std::nullopt;
    skipBlanks();
    if (p != end)
        return std::nullopt;
    return point;
}

Point KeyedUnarchiver::decodePoint()
{
    if (m_frames.empty())
        return Point();
    return decodePoint(unkeyedName());
}

Point KeyedUnarchiver::decodePoint(const QString &key)
{
    const auto node = valueInCurrent(key);
    if (!node)
        return Point();
    std::optional<Point> point;
    if (m_reader.kind(*node) == BinaryPlistReader::Kind::String)
        point = pointFromString(m_reader.string(*node));
    if (!point) {
        failWithError(QStringLiteral("%1 is not a point").arg(describeCurrent(key)));
        return Point();
    }
    return *point;
}

std::vector<ArchivedEntry> KeyedUnarchiver::decodeEntries()
{
    using Kind = BinaryPlistReader::Kind;
    std::vector<ArchivedEntry> entries;
    if (m_frames.empty() || failed())
        return entries;
    const Index object = m_frames.back().dictionary;
    QSet<QString> seen;
    const quint64 n = m_reader.count(object);
    for (quint64 i = 0; i < n; ++i) {
        const Index item = m_reader.value(object, i);
        ArchivedEntry entry;
        entry.key = m_reader.string(m_reader.key(object, i));
        // A key stored twice reads as its first value, as lookups by key do.
        if (entry.key == QLatin1String("$class") || seen.contains(entry.key))
            continue;
        seen.insert(entry.key);
        quint64 reference = 0;
        const auto what = [&] { return describeCurrent(entry.key); };
        if (uidValue(item, reference)) {
            entry.form = ArchivedEntry::Form::Reference;
            entry.value = decodeValue(reference);
        } else if (m_reader.kind(item) == Kind::Array && m_reader.count(item) > 0 &&
                   uidValue(m_reader.element(item, 0), reference)) {
            entry.form = ArchivedEntry::Form::ReferenceArray;
            entry.value = decodeReferenceArray(item, what);
        } else {
            entry.form = ArchivedEntry::Form::Inline;
            Outcome<PropertyList> value = m_reader.toPropertyList(item);
            if (!value)
                failWithError(
                    QStringLiteral("%1 cannot be kept: %2").arg(describeCurrent(entry.key), value.message()));
            else
                entry.value = std::move(*value);
        }
        if (failed())
            break;
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace scrivane
