// Feeds arbitrary bytes to the keyed-archive reader and the plain
// property-list reader.  Whatever an archive decodes into must archive
// again, read back, and archive into the same bytes.

#include "platform/Archivable.h"
#include "platform/ArchivedDictionary.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/PropertyList.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace scrivane;

namespace {

// A class that reads one value of every keyed kind, as model classes do.
class FuzzShape : public Archivable {
public:
    QString archiveClassName() const override { return QStringLiteral("FuzzShape"); }
    // The registered decoder reads these same keys and also reads the unkeyed object first, so a
    // decoded FuzzShape re-encodes every value it read.
    void encode(KeyedArchiver &archiver) const override
    {
        archiver.encodeObject(dictionary);
        archiver.encodeBool(flag, QStringLiteral("flag"));
        archiver.encodeInteger(count, QStringLiteral("count"));
        archiver.encodeDouble(ratio, QStringLiteral("ratio"));
        archiver.encodePoint(point, QStringLiteral("point"));
        archiver.encodeBytes(bytes, QStringLiteral("bytes"));
    }

    // Holds whatever decodeObject returned, so nested values of any kind go through the round
    // trip.
    PropertyList dictionary;
    bool flag = false;
    qint64 count = 0;
    double ratio = 0;
    Point point;
    QByteArray bytes;
};

void registerFuzzShape()
{
    // The registered name must equal archiveClassName, so that what encode writes decodes back
    // into a FuzzShape and not some other class.
    KeyedUnarchiver::registerClass(QStringLiteral("FuzzShape"),
                                   [](KeyedUnarchiver &u) -> std::shared_ptr<Archivable> {
                                       auto shape = std::make_shared<FuzzShape>();
                                       shape->dictionary = u.decodeObject();
                                       shape->flag = u.decodeBool(QStringLiteral("flag"));
                                       shape->count = u.decodeInteger(QStringLiteral("count"));
                                       shape->ratio = u.decodeDouble(QStringLiteral("ratio"));
                                       shape->point = u.decodePoint(QStringLiteral("point"));
                                       shape->bytes = u.decodeBytes(QStringLiteral("bytes"));
                                       return shape;
                                   });
}

// A class that looks values up in its stored dictionary where the
// unarchiver read them, as the graphic classes do, and keeps what it found.
class FuzzStore : public Archivable {
public:
    QString archiveClassName() const override { return QStringLiteral("FuzzStore"); }
    void encode(KeyedArchiver &archiver) const override { archiver.encodeObject(found); }

    PropertyList found;
};

void registerFuzzStore()
{
    KeyedUnarchiver::registerClass(QStringLiteral("FuzzStore"), [](KeyedUnarchiver &u) -> std::shared_ptr<Archivable> {
        auto store = std::make_shared<FuzzStore>();
        // The decoder reads the unarchiver's stored dictionary directly. When that entry is not a
        // dictionary, found keeps its default value, and encode writes that default back.
        const ArchivedDictionary stored(u);
        if (!stored.isDictionary())
            return store;
        // Found becomes an empty dictionary before the lookups, so a stored dictionary with none
        // of the six keys still archives as an empty dictionary.
        store->found = PropertyList(PropertyList::Dictionary());
        // Only these six keys are copied. Other stored keys drop out at the first decode, so the
        // first archive already lacks them and the second must match it.
        for (const char *key : {"a", "b", "flag", "count", "Name", "Fill"})
            if (const ArchivedValue value = stored.find(QString::fromLatin1(key)))
                store->found.insert(QString::fromLatin1(key), value.toValue());
        return store;
    });
}

// The abort makes the fuzzer record the input as a crash, with the reason printed first.
[[noreturn]] void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "fuzz_keyed_archive: %s: %s\n", what, qPrintable(detail));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The static initializer runs once per process, so both classes are registered before the
    // first input is read.
    static const bool registered = (registerFuzzShape(), registerFuzzStore(), true);
    (void)registered;
    // The input wraps the fuzzer's buffer without copying it, so it is valid only during this
    // call.
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    (void)PropertyList::fromData(input);

    const auto root = KeyedUnarchiver::unarchive(input);
    if (!root) {
        if (root.message().isEmpty())
            fail("an archive was refused without a message", QString());
        return 0;
    }
    QString error;
    // Only the archiver's own output is checked for stability: the second archive is compared with
    // the first, not with the input. The input may use another format or carry entries that
    // decoding drops.
    const auto first = KeyedArchiver::archivedData(*root, PropertyList::Format::Binary, &error);
    if (!first)
        fail("a decoded archive could not be archived again", error);
    const auto again = KeyedUnarchiver::unarchive(*first);
    if (!again)
        fail("an archive written by the archiver could not be read", again.message());
    const auto second = KeyedArchiver::archivedData(*again, PropertyList::Format::Binary, &error);
    // The error string is shared with the first call. If the bytes merely differ, the printed
    // detail may be empty or stale.
    if (!second || *second != *first)
        fail("archiving is not stable across a round trip", error);
    return 0;
}
