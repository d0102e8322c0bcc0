#pragma once

#include "platform/ArchivedValue.h"
#include "platform/BinaryPlistReader.h"
#include "platform/PropertyList.h"

#include <QString>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>

namespace scrivane {

class Archivable;
class KeyedUnarchiver;

// The dictionary that an archived object stores as its next unkeyed value,
// for the object's decode function.  Read with the same checks and limits
// as KeyedUnarchiver::decodeObject(), but the first time a dictionary is
// read its entries are looked up where the unarchiver read them instead of
// being built into a dictionary value (which is built only if the archive
// refers to the dictionary again).  Lives inside the decode function that
// made it: views nest like the calls.
//
// Typed reading, for the classes read by the thousand (graphics and their
// styles): a decode function that reads its dictionary once and nothing
// else of its object may ask for it.  The entries are then read straight
// from the property list where they are of the usual form (keys compared
// where they are stored, plain values and archived objects not kept for a
// second reading that cannot come, colours and transformations read as
// such), with the same checks, limits, faults and messages, and everything
// else as above.  Found values read the same either way.
class ArchivedDictionary {
public:
    using Keys = BinaryPlistReader::ShortKeys;

    explicit ArchivedDictionary(KeyedUnarchiver &unarchiver);
    // Typed reading, for a decode function that reads the dictionary once
    // and nothing else of its object, with the keys that its readers look
    // for (at most 64 in all): findAll() with one of them takes no search.
    // destinations[k], when not null, is offered to the object stored under
    // the k-th of those keys to be decoded into (see
    // KeyedUnarchiver::takeDestination()).
    ArchivedDictionary(KeyedUnarchiver &unarchiver, std::initializer_list<const Keys *> readers,
                       std::span<Archivable *const> destinations = {});
    ~ArchivedDictionary();
    ArchivedDictionary(const ArchivedDictionary &) = delete;
    ArchivedDictionary &operator=(const ArchivedDictionary &) = delete;

    // False when the stored value is missing, not a dictionary, or could
    // not be read.
    bool isDictionary() const { return m_inPlace || m_whole.isDictionary(); }
    // The value under `key` (of a key stored twice, the last one, as in a
    // dictionary value), or nothing.  Valid until the unarchiver reads on.
    ArchivedValue find(const QString &key) const;
    // find() for each of `keys` (found[i] for keys[i]), in one pass over
    // the entries: for readers of many keys, most of them absent.  At most
    // 64 keys.
    void findAll(std::span<const QLatin1StringView> keys, std::span<ArchivedValue> found) const;
    void findAll(const Keys &keys, std::span<ArchivedValue> found) const;
    // The stored value when it was not read in place (else null).
    const PropertyList &whole() const { return m_whole; }
    bool isInPlace() const { return m_inPlace; }

private:
    void readInPlace();
    ArchivedValue entryValue(size_t entry) const;

    KeyedUnarchiver &m_unarchiver;
    PropertyList m_whole;
    size_t m_begin = 0;
    size_t m_end = 0;
    bool m_inPlace = false;
    // Typed reading: the keys of the readers, and for each (the readers'
    // keys one after the other) the entry stored last under it, when the
    // key's bit in m_present is set (else the slot is unset).
    static constexpr size_t MostReaders = 4;
    static constexpr size_t MostKeys = 64;
    std::array<const Keys *, MostReaders> m_readers{};
    size_t m_readerCount = 0;
    std::array<qint16, MostKeys> m_slots;
    quint64 m_present = 0;
};

} // namespace scrivane
