/*
 * Converts between libplist node trees, the program's own binary property-list writer and its
 * PropertyList values. libplist is resolved lazily through Plist::shared. Every entry point that
 * creates a tree (parse, parseWritten, fromPropertyList, newScalar) checks that it loaded first;
 * the helpers handed an existing node call plist() without checking. parse refuses oversized
 * input, runs a format-specific limit check (BinaryPlistReader for binary data, a tag-depth scan
 * for XML), and only then hands the bytes to libplist. toBinary, toXml and toPropertyList walk a
 * tree recursively, and a single unsupported node fails the whole conversion.
 */
#include "PlistBridge.h"

#include "platform/BinaryPlistReader.h"
#include "platform/BinaryPlistWriter.h"
#include "platform/LoadedLibrary.h"

#include <plist/plist.h>

#include <QDateTime>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace scrivane {

namespace {

// Stores the message only when the caller asked for one, and always answers false so callers can
// write `return fail(...)`.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// libplist, loaded the first time a list is read from or written as XML,
// or a node is made: the packages' binary archives are read and written by
// Scrivane's own code, and most processes never need it.
struct Plist {
    // Each member points to the libplist function whose type it copies. The resolver below fills
    // them in name order.
    decltype(&plist_array_append_item) arrayAppendItem = nullptr;
    decltype(&plist_array_get_size) arrayGetSize = nullptr;
    decltype(&plist_array_new_iter) arrayNewIter = nullptr;
    decltype(&plist_array_next_item) arrayNextItem = nullptr;
    decltype(&plist_dict_get_size) dictGetSize = nullptr;
    decltype(&plist_dict_new_iter) dictNewIter = nullptr;
    decltype(&plist_dict_next_item) dictNextItem = nullptr;
    decltype(&plist_dict_set_item) dictSetItem = nullptr;
    decltype(&plist_free) free = nullptr;
    decltype(&plist_from_bin) fromBin = nullptr;
    decltype(&plist_from_xml) fromXml = nullptr;
    decltype(&plist_get_bool_val) getBoolVal = nullptr;
    decltype(&plist_get_data_ptr) getDataPtr = nullptr;
    decltype(&plist_get_date_val) getDateVal = nullptr;
    decltype(&plist_get_node_type) getNodeType = nullptr;
    decltype(&plist_get_real_val) getRealVal = nullptr;
    decltype(&plist_get_string_ptr) getStringPtr = nullptr;
    decltype(&plist_get_uid_val) getUidVal = nullptr;
    decltype(&plist_get_uint_val) getUintVal = nullptr;
    decltype(&plist_new_array) newArray = nullptr;
    decltype(&plist_new_bool) newBool = nullptr;
    decltype(&plist_new_data) newData = nullptr;
    decltype(&plist_new_date) newDate = nullptr;
    decltype(&plist_new_dict) newDict = nullptr;
    decltype(&plist_new_real) newReal = nullptr;
    decltype(&plist_new_string) newString = nullptr;
    decltype(&plist_new_uint) newUint = nullptr;
    decltype(&plist_to_xml) toXml = nullptr;
    decltype(&plist_to_xml_free) toXmlFree = nullptr;

    // Null when the library cannot be had.
    static const Plist *shared()
    {
        // The && chain stops at the first symbol that cannot be resolved and answers false for the
        // whole table.
        return LoadedLibrary::functions<Plist>(
            SCRIVANE_PLIST_LIBRARY, "Property lists other than archives cannot be read or written",
            [](LoadedLibrary &library, Plist &f) {
                return library.resolve(f.arrayAppendItem, "plist_array_append_item") &&
                       library.resolve(f.arrayGetSize, "plist_array_get_size") &&
                       library.resolve(f.arrayNewIter, "plist_array_new_iter") &&
                       library.resolve(f.arrayNextItem, "plist_array_next_item") &&
                       library.resolve(f.dictGetSize, "plist_dict_get_size") &&
                       library.resolve(f.dictNewIter, "plist_dict_new_iter") &&
                       library.resolve(f.dictNextItem, "plist_dict_next_item") &&
                       library.resolve(f.dictSetItem, "plist_dict_set_item") &&
                       library.resolve(f.free, "plist_free") &&
                       library.resolve(f.fromBin, "plist_from_bin") &&
                       library.resolve(f.fromXml, "plist_from_xml") &&
                       library.resolve(f.getBoolVal, "plist_get_bool_val") &&
                       library.resolve(f.getDataPtr, "plist_get_data_ptr") &&
                       library.resolve(f.getDateVal, "plist_get_date_val") &&
                       library.resolve(f.getNodeType, "plist_get_node_type") &&
                       library.resolve(f.getRealVal, "plist_get_real_val") &&
                       library.resolve(f.getStringPtr, "plist_get_string_ptr") &&
                       library.resolve(f.getUidVal, "plist_get_uid_val") &&
                       library.resolve(f.getUintVal, "plist_get_uint_val") &&
                       library.resolve(f.newArray, "plist_new_array") &&
                       library.resolve(f.newBool, "plist_new_bool") &&
                       library.resolve(f.newData, "plist_new_data") &&
                       library.resolve(f.newDate, "plist_new_date") &&
                       library.resolve(f.newDict, "plist_new_dict") &&
                       library.resolve(f.newReal, "plist_new_real") &&
                       library.resolve(f.newString, "plist_new_string") &&
                       library.resolve(f.newUint, "plist_new_uint") &&
                       library.resolve(f.toXml, "plist_to_xml") &&
                       library.resolve(f.toXmlFree, "plist_to_xml_free");
            });
    }
};

// For code handed a node: the library made it, so it is loaded.
const Plist &plist()
{
    // Dereferences without a check, so it may only be reached once shared() has answered non-null,
    // which is true whenever a node exists.
    return *Plist::shared();
}

// The out-parameter form, used by newScalar; it answers false after filling `error`.
bool unavailable(QString *error)
{
    return fail(error, QStringLiteral("libplist cannot be loaded: property lists cannot be read or written"));
}

// The Outcome form, for entry points that return a Failure; it reports Unsupported.
Failure unavailable()
{
    return Failure{FailureCode::Unsupported,
                   QStringLiteral("libplist cannot be loaded: property lists cannot be read or written")};
}

Failure unreadable(const QString &message)
{
    return Failure{FailureCode::Unreadable, message};
}

// One node of a parsed tree into the writer; nesting was bounded by the
// check before parsing.
bool writeNode(plist_t node, BinaryPlistWriter &writer, BinaryPlistWriter::Ref &ref)
{
    // Scalars copy their value into the writer and set `ref`. Containers first write their
    // children and then the container that refers to them.
    switch (plist().getNodeType(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist().getBoolVal(node, &b);
        ref = writer.boolean(b != 0);
        return true;
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist().getUintVal(node, &u);
        // libplist keeps integers unsigned, so the bits are read back as signed:
        // 0xFFFFFFFFFFFFFFFF becomes -1.
        ref = writer.integer(static_cast<qint64>(u));
        return true;
    }
    case PLIST_REAL: {
        double d = 0;
        plist().getRealVal(node, &d);
        ref = writer.real(d);
        return true;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t length = 0;
        const char *text = plist().getStringPtr(node, &length);
        // A null pointer gives an empty string; the length is trusted only alongside a non-null
        // pointer.
        ref = writer.utf8String(std::string_view(text ? text : "", text ? size_t(length) : 0));
        return true;
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *bytes = plist().getDataPtr(node, &length);
        ref = writer.data(QByteArray(bytes, bytes ? qsizetype(length) : 0));
        return true;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist().getDateVal(node, &sec, &usec);
        // Seconds and microseconds are joined into one double; sec 10 with usec 500000 gives 10.5.
        ref = writer.date(double(sec) + double(usec) / 1e6);
        return true;
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist().getUidVal(node, &value);
        ref = writer.uid(value);
        return true;
    }
    case PLIST_ARRAY: {
        std::vector<BinaryPlistWriter::Ref> elements;
        // One child that cannot be written abandons the whole array, and the false travels up to
        // toBinary.
        for (void *item : PlistBridge::arrayItems(node)) {
            BinaryPlistWriter::Ref element = 0;
            if (!writeNode(static_cast<plist_t>(item), writer, element))
                return false;
            elements.push_back(element);
        }
        ref = writer.array(std::move(elements));
        return true;
    }
    case PLIST_DICT: {
        std::vector<std::pair<BinaryPlistWriter::Ref, BinaryPlistWriter::Ref>> entries;
        for (const auto &[key, item] : PlistBridge::dictionaryItems(node)) {
            BinaryPlistWriter::Ref value = 0;
            if (!writeNode(static_cast<plist_t>(item), writer, value))
                return false;
            // Each entry pairs the key's string reference with the value's reference, in the order
            // libplist iterates the dictionary.
            entries.emplace_back(writer.string(key), value);
        }
        ref = writer.dictionary(entries);
        return true;
    }
    default:
        // Kinds not listed above make the conversion fail, so toBinary answers an empty array.
        return false;
    }
}

} // namespace

void PlistBridge::Free::operator()(void *node) const
{
    // Runs when a Node is destroyed. The node's existence implies the library is loaded.
    plist().free(static_cast<plist_t>(node));
}

Outcome<void> PlistBridge::checkBinary(const QByteArray &data, const PropertyListLimits &limits)
{
    // Only success or failure is used; opening the data under `limits` is what enforces them.
    return BinaryPlistReader().open(data, limits);
}

Outcome<void> PlistBridge::checkXml(const QByteArray &data, const PropertyListLimits &limits)
{
    // XML cannot hold NUL characters, and libplist's parser would stop at
    // one: refuse them outright.
    if (data.contains('\0'))
        return unreadable(QStringLiteral("XML property list: the data holds NUL characters"));
    // Count nesting by tags alone, ignoring comments and character data: an
    // overestimate for odd documents, never an underestimate, whatever
    // libplist makes of such constructs.
    int depth = 0;
    const qsizetype size = data.size();
    const char *text = data.constData();
    // Stops one byte short of the end because each '<' is judged by the character after it.
    for (qsizetype i = 0; i + 1 < size; ++i) {
        if (text[i] != '<')
            continue;
        const char next = text[i + 1];
        if (next == '/') {
            // Clamped at zero, so stray closing tags cannot push the count negative and hide later
            // nesting.
            depth = std::max(0, depth - 1);
            continue;
        }
        // Processing instructions, comments and declarations do not nest.
        if (next == '?' || next == '!')
            continue;
        qsizetype end = i + 1;
        // The scan also stops at the next '<', so an unterminated tag still counts as an opening.
        while (end < size && text[end] != '>' && text[end] != '<')
            ++end;
        // Tags such as "<true/>" open nothing. In "<plist><dict><key>a</key></dict></plist>" the
        // count peaks at 3.
        if (end < size && text[end] == '>' && text[end - 1] == '/')
            continue; // an empty element
        // Every opening tag is counted at once, so the refusal comes as soon as the limit is first
        // exceeded.
        if (++depth > limits.maxDepth)
            return Failure{FailureCode::Refused,
                           QStringLiteral("property list nests deeper than %1 levels").arg(limits.maxDepth)};
    }
    return {};
}

// A null node, or a tree holding a kind writeNode refuses, gives an empty QByteArray rather than a
// partial archive.
QByteArray PlistBridge::toBinary(void *node)
{
    BinaryPlistWriter writer;
    BinaryPlistWriter::Ref top = 0;
    if (!node || !writeNode(static_cast<plist_t>(node), writer, top))
        return QByteArray();
    return writer.finish(top);
}

// Reads bytes this program's own writer produced back into a libplist tree. No size or depth
// checks are made here, and a null root is reported as Failed rather than Unreadable.
Outcome<PlistBridge::Node> PlistBridge::parseWritten(const QByteArray &binary)
{
    if (!Plist::shared())
        return unavailable();
    plist_t root = nullptr;
    // fromBin leaves `root` null when it rejects the data, which the next check relies on.
    plist().fromBin(binary.constData(), uint32_t(binary.size()), &root);
    if (!root)
        return Failure{FailureCode::Failed, QStringLiteral("the archive could not be written")};
    return Node(root);
}

Outcome<PlistBridge::Node> PlistBridge::parse(const QByteArray &data, const PropertyListLimits &limits)
{
    if (data.isEmpty())
        return unreadable(QStringLiteral("the property list is empty"));
    // libplist takes 32-bit lengths, so the cap is the smaller of the caller's limit and the
    // largest uint32_t.
    const qsizetype largest = std::min<qsizetype>(limits.maxInputSize, std::numeric_limits<uint32_t>::max());
    if (data.size() > largest)
        return Failure{FailureCode::Refused,
                       QStringLiteral("the property list is larger than %1 bytes").arg(largest)};
    // Checked after the cheap size checks, so empty or oversized data is refused without loading
    // the library.
    if (!Plist::shared())
        return unavailable();
    plist_t root = nullptr;
    // The format decides which limit check runs; each check must pass before libplist sees the
    // bytes.
    if (isBinary(data)) {
        if (Outcome<void> checked = checkBinary(data, limits); !checked)
            return checked.failure();
        plist().fromBin(data.constData(), uint32_t(data.size()), &root);
    } else {
        if (Outcome<void> checked = checkXml(data, limits); !checked)
            return checked.failure();
        plist().fromXml(data.constData(), uint32_t(data.size()), &root);
    }
    // A null root is the only failure signal from either parser; the message names the format that
    // was tried.
    if (!root)
        return unreadable(isBinary(data) ? QStringLiteral("the data is not a valid binary property list")
                                         : QStringLiteral("the data is not a valid property list"));
    return Node(root);
}

} // namespace scrivane

namespace scrivane {

namespace {

// Property-list dates count seconds from 2001-01-01 00:00 UTC.
constexpr qint64 referenceDateMs = 978307200000LL;

// Turns reference-date seconds into a UTC QDateTime, or an invalid one when out of range. 0
// seconds gives 978307200000 ms since the Unix epoch, that is 2001-01-01 00:00 UTC.
QDateTime dateFromReference(double seconds)
{
    const double ms = seconds * 1000.0;
    // The negated comparison also rejects NaN, for which both comparisons are false.
    if (!(ms > -8.64e15 && ms < 8.64e15)) // QDateTime's range, NaN excluded
        return {};
    // The cast truncates toward zero, so fractions below a millisecond are dropped.
    return QDateTime::fromMSecsSinceEpoch(referenceDateMs + qint64(ms), Qt::UTC);
}

} // namespace

// Returns the children as pointers still owned by the array, or nothing when the node is not an
// array.
std::vector<void *> PlistBridge::arrayItems(void *array)
{
    std::vector<void *> items;
    const plist_t node = static_cast<plist_t>(array);
    if (plist().getNodeType(node) != PLIST_ARRAY)
        return items;
    items.reserve(plist().arrayGetSize(node));
    plist_array_iter it = nullptr;
    plist().arrayNewIter(node, &it);
    for (;;) {
        plist_t item = nullptr;
        // The iterator reports the end by leaving `item` null.
        plist().arrayNextItem(node, it, &item);
        if (!item)
            break;
        items.push_back(item);
    }
    // The iterator is released with the C library's free.
    free(it);
    return items;
}

// Returns each key copied into a QString with its value node, which stays owned by the dictionary;
// a node that is not a dictionary gives nothing.
std::vector<std::pair<QString, void *>> PlistBridge::dictionaryItems(void *dictionary)
{
    std::vector<std::pair<QString, void *>> items;
    const plist_t node = static_cast<plist_t>(dictionary);
    if (plist().getNodeType(node) != PLIST_DICT)
        return items;
    items.reserve(plist().dictGetSize(node));
    plist_dict_iter it = nullptr;
    plist().dictNewIter(node, &it);
    for (;;) {
        char *key = nullptr;
        plist_t item = nullptr;
        plist().dictNextItem(node, it, &key, &item);
        if (!item) {
            // The key buffer is freed even on the final step, where no item came back.
            free(key);
            break;
        }
        items.emplace_back(QString::fromUtf8(key), item);
        // libplist hands each key over as an allocated copy, so it is freed once copied.
        free(key);
    }
    free(it);
    return items;
}

// Copies libplist's XML buffer into a QByteArray and then releases the buffer with the library's
// own function; a null buffer gives an empty array.
QByteArray PlistBridge::toXml(void *node)
{
    char *bytes = nullptr;
    uint32_t length = 0;
    plist().toXml(static_cast<plist_t>(node), &bytes, &length);
    QByteArray result(bytes, bytes ? qsizetype(length) : 0);
    plist().toXmlFree(bytes);
    return result;
}

// Handles scalars only. Arrays, dictionaries, UIDs and unknown kinds answer false and leave
// `value` untouched.
bool PlistBridge::toValue(void *n, PropertyList &value)
{
    const plist_t node = static_cast<plist_t>(n);
    switch (plist().getNodeType(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist().getBoolVal(node, &b);
        value = PropertyList(b != 0);
        return true;
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist().getUintVal(node, &u);
        value = PropertyList(static_cast<qint64>(u)); // libplist keeps negatives as two's complement
        return true;
    }
    case PLIST_REAL: {
        double d = 0;
        plist().getRealVal(node, &d);
        value = PropertyList(d);
        return true;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t length = 0;
        const char *text = plist().getStringPtr(node, &length);
        value = PropertyList(QString::fromUtf8(text, text ? qsizetype(length) : 0));
        return true;
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *bytes = plist().getDataPtr(node, &length);
        value = PropertyList(QByteArray(bytes, bytes ? qsizetype(length) : 0));
        return true;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist().getDateVal(node, &sec, &usec);
        // A date that QDateTime cannot hold becomes an invalid QDateTime rather than a failure.
        value = PropertyList(dateFromReference(double(sec) + double(usec) / 1e6));
        return true;
    }
    default:
        return false;
    }
}

// Returns a new node the caller owns, or null with `error` filled.
void *PlistBridge::newScalar(const PropertyList &value, QString *error)
{
    if (!Plist::shared())
        return unavailable(error), nullptr;
    using Kind = PropertyList::Kind;
    switch (value.kind()) {
    case Kind::String: {
        const QString text = value.toString();
        // newString takes a C string, which would be cut short at the first NUL.
        if (text.contains(QChar(0))) {
            fail(error, QStringLiteral("a property list cannot hold text with NUL characters"));
            return nullptr;
        }
        return plist().newString(text.toUtf8().constData());
    }
    case Kind::Integer:
        // Negative integers go in as their two's-complement bits, which toValue reads back as
        // signed.
        return plist().newUint(static_cast<uint64_t>(value.toInteger()));
    case Kind::Real:
        return plist().newReal(value.toReal());
    case Kind::Boolean:
        return plist().newBool(value.toBool() ? 1 : 0);
    case Kind::Data: {
        const QByteArray data = value.toData();
        return plist().newData(data.constData(), uint64_t(data.size()));
    }
    case Kind::Date: {
        const QDateTime date = value.toDate();
        if (!date.isValid()) {
            fail(error, QStringLiteral("a property list cannot hold an invalid date"));
            return nullptr;
        }
        const qint64 ms = date.toMSecsSinceEpoch() - referenceDateMs;
        // Floor division: ms -1500 gives sec -2, so the microsecond part is (-1500 + 2000) * 1000
        // = 500000, never negative.
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        // newDate takes 32-bit seconds; dates beyond that range are refused rather than wrapped.
        if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max()) {
            fail(error,
                 QStringLiteral("a property list cannot hold the date %1").arg(date.toString(Qt::ISODate)));
            return nullptr;
        }
        return plist().newDate(int32_t(sec), int32_t((ms - sec * 1000) * 1000));
    }
    case Kind::Null:
        fail(error, QStringLiteral("a property list cannot hold a null value"));
        return nullptr;
    default:
        fail(error, QStringLiteral("a plain property list cannot hold archived objects"));
        return nullptr;
    }
}

// Recursive. The first failing element ends the whole conversion, and its failure is returned as
// it came.
Outcome<PropertyList> PlistBridge::toPropertyList(void *n)
{
    const plist_t node = static_cast<plist_t>(n);
    switch (plist().getNodeType(node)) {
    case PLIST_ARRAY: {
        PropertyList::Array array;
        const std::vector<void *> items = arrayItems(node);
        array.reserve(items.size());
        for (void *item : items) {
            Outcome<PropertyList> element = toPropertyList(item);
            if (!element)
                return element.failure();
            array.push_back(std::move(*element));
        }
        return PropertyList(std::move(array));
    }
    case PLIST_DICT: {
        PropertyList::Dictionary dictionary;
        for (const auto &[name, item] : dictionaryItems(node)) {
            Outcome<PropertyList> element = toPropertyList(item);
            if (!element)
                return element.failure();
            dictionary.try_emplace(name, std::move(*element)); // the first of duplicate keys, as lookups find
        }
        return PropertyList(std::move(dictionary));
    }
    // UIDs appear only in keyed archives, which this plain conversion does not resolve.
    case PLIST_UID:
        return Failure{FailureCode::Unsupported,
                       QStringLiteral("the property list holds archive references (it is a keyed archive)")};
    default: {
        PropertyList value;
        if (!toValue(node, value))
            return Failure{FailureCode::Unsupported,
                           QStringLiteral("the property list holds a value of unknown kind")};
        return value;
    }
    }
}

// Builds a libplist tree owned by the returned Node. Children are built first and then handed to
// their container.
Outcome<PlistBridge::Node> PlistBridge::fromPropertyList(const PropertyList &value)
{
    if (!Plist::shared())
        return unavailable();
    if (value.isArray()) {
        Node array(plist().newArray());
        for (const PropertyList &element : value.toArray()) {
            Outcome<Node> item = fromPropertyList(element);
            if (!item)
                return item.failure();
            // release() passes the child's ownership to the array, which now frees it with the
            // rest.
            plist().arrayAppendItem(array.get(), item->release());
        }
        return array;
    }
    if (value.isDictionary()) {
        Node dictionary(plist().newDict());
        for (const auto &[key, element] : value.toDictionary()) {
            // Keys reach libplist as C strings, so a NUL would silently shorten them.
            if (key.contains(QChar(0)))
                return Failure{FailureCode::Unsupported,
                               QStringLiteral("a property list cannot hold keys with NUL characters")};
            Outcome<Node> item = fromPropertyList(element);
            if (!item)
                return item.failure();
            plist().dictSetItem(dictionary.get(), key.toUtf8().constData(), item->release());
        }
        return dictionary;
    }
    QString error;
    // Any scalar newScalar refuses, whether a null, an invalid date or an archived object, becomes
    // an Unsupported failure carrying its message.
    if (void *scalar = newScalar(value, &error))
        return Node(scalar);
    return Failure{FailureCode::Unsupported, error};
}

} // namespace scrivane
