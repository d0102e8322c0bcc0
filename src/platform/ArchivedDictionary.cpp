/*
 * Reads one archived dictionary through a KeyedUnarchiver and answers lookups by key. The entries
 * are kept in one of two forms. The first is in place, as the range [m_begin, m_end) of the
 * unarchiver's shared m_stored stack, filled either by typed reading with the given key lists
 * (which also records a slot and an m_present bit per key) or by decodeUnkeyed. The second, used
 * otherwise, is the whole decoded value in m_whole. The destructor pops the in-place range again.
 */
#include "platform/ArchivedDictionary.h"

#include "platform/KeyedUnarchiver.h"

#include <algorithm>
#include <array>
#include <bit>

namespace scrivane {

namespace {

// The value of an entry as readers find it.
template <class Entry> ArchivedValue foundIn(const Entry &entry)
{
    // Typed reading may leave a decoded colour or transformation in the entry, and these are
    // handed out ahead of the raw property-list value.
    if (const Color *color = std::get_if<Color>(&entry.typed))
        return ArchivedValue(color);
    if (const AffineTransform *transform = std::get_if<AffineTransform>(&entry.typed))
        return ArchivedValue(transform);
    return ArchivedValue(&entry.value);
}

// Whether an entry's key is `key`: as read into text, or where typed
// reading found it stored.
template <class Entry, class Key> bool hasKey(const Entry &entry, Key key)
{
    // A non-null text view means the key was read into text. The length test skips the full
    // comparison for most mismatches.
    if (entry.text.data())
        return entry.text.size() == key.size() && QAnyStringView::equal(entry.text, key);
    return entry.key.size() == key.size() && QAnyStringView::equal(entry.key, key);
}

} // namespace

ArchivedDictionary::ArchivedDictionary(KeyedUnarchiver &unarchiver) : m_unarchiver(unarchiver)
{
    readInPlace();
}

ArchivedDictionary::ArchivedDictionary(KeyedUnarchiver &unarchiver,
                                       std::initializer_list<const Keys *> readers,
                                       std::span<Archivable *const> destinations)
    : m_unarchiver(unarchiver)
{
    // Slots are laid out reader after reader, so a key's slot is the total size of the earlier
    // readers plus its index in its own reader.
    size_t keys = 0;
    for (const Keys *reader : readers) {
        Q_ASSERT(m_readerCount < MostReaders);
        m_readers[m_readerCount++] = reader;
        keys += reader->size();
    }
    Q_ASSERT(keys <= MostKeys);
    const size_t begin = unarchiver.m_stored.size();
    switch (unarchiver.readDictionaryTyped(std::span(m_readers).first(m_readerCount),
                                           std::span(m_slots).first(std::min(keys, MostKeys)), m_present,
                                           destinations)) {
    case KeyedUnarchiver::TypedReading::Read:
        m_inPlace = true;
        m_begin = begin;
        m_end = unarchiver.m_stored.size();
        return;
    // With no readers and m_inPlace false, lookups go to m_whole, which this path leaves as
    // constructed.
    case KeyedUnarchiver::TypedReading::Failed:
        m_readerCount = 0;
        return;
    case KeyedUnarchiver::TypedReading::NotTaken:
        m_readerCount = 0;
        readInPlace();
        return;
    }
}

void ArchivedDictionary::readInPlace()
{
    KeyedUnarchiver &unarchiver = m_unarchiver;
    if (unarchiver.m_frames.empty())
        return;
    const size_t begin = unarchiver.m_stored.size();
    bool inPlace = true;
    m_whole = unarchiver.decodeUnkeyed(&inPlace);
    // A failed or not-in-place decode keeps m_inPlace false, so lookups use m_whole.
    if (inPlace && !unarchiver.failed()) {
        m_inPlace = true;
        m_begin = begin;
        m_end = unarchiver.m_stored.size();
    }
}

ArchivedDictionary::~ArchivedDictionary()
{
    auto &stored = m_unarchiver.m_stored;
    // The range is erased only when nothing was pushed after it, so dictionaries read inside this
    // one must be destroyed first. Otherwise its entries stay on the stack.
    if (m_inPlace && stored.size() == m_end)
        stored.erase(stored.begin() + qsizetype(m_begin), stored.end());
}

ArchivedValue ArchivedDictionary::entryValue(size_t entry) const
{
    return foundIn(m_unarchiver.m_stored[m_begin + entry]);
}

ArchivedValue ArchivedDictionary::find(const QString &key) const
{
    if (!m_inPlace) {
        const PropertyList::Dictionary &entries = m_whole.toDictionary();
        const auto it = entries.find(key);
        return it == entries.end() ? ArchivedValue() : ArchivedValue(&it->second);
    }
    // Typed reading found the entries of the readers' keys.
    size_t first = 0;
    for (size_t r = 0; r < m_readerCount; ++r) {
        // A key that a reader lists is answered from its bit alone, without scanning. With readers
        // of sizes 3 and 4, index 1 of the second is slot 4, and a clear bit 4 means the key is
        // absent.
        if (const int k = m_readers[r]->indexOf(QStringView(key)); k >= 0) {
            const size_t slot = first + size_t(k);
            return m_present & (quint64(1) << slot) ? entryValue(size_t(m_slots[slot])) : ArchivedValue();
        }
        first += m_readers[r]->size();
    }
    // Other keys are searched from the last entry back, so the later of two duplicates wins.
    const auto &stored = m_unarchiver.m_stored;
    for (size_t i = m_end; i > m_begin; --i)
        if (hasKey(stored[i - 1], key))
            return foundIn(stored[i - 1]);
    return ArchivedValue();
}

void ArchivedDictionary::findAll(const Keys &keys, std::span<ArchivedValue> found) const
{
    size_t first = 0;
    for (size_t r = 0; m_inPlace && r < m_readerCount; ++r) {
        // Readers are matched by address, so only the same Keys object given to the constructor
        // takes this path.
        if (m_readers[r] == &keys) {
            // Every reader of every object read asks this: the entries are
            // taken in place.  Most of a reader's keys are not stored: all
            // are found empty at once, then the stored ones set.
            const auto entries = m_unarchiver.m_stored.begin() + qsizetype(m_begin);
            const size_t n = std::min(keys.size(), found.size());
            std::fill_n(found.begin(), n, ArchivedValue());
            // reader holds the low n bits, and the first < 64 test avoids an oversized shift. With
            // first 3, n 4 and m_present 0b1011000, the result is 0b1011, which gives keys 0, 1
            // and 3.
            const quint64 reader = n >= 64 ? ~quint64(0) : (quint64(1) << n) - 1;
            for (quint64 present = (first < 64 ? m_present >> first : 0) & reader; present != 0;
                 present &= present - 1) {
                const size_t k = size_t(std::countr_zero(present));
                found[k] = foundIn(entries[m_slots[first + k]]);
            }
            return;
        }
        first += m_readers[r]->size();
    }
    findAll(keys.names(), found);
}

void ArchivedDictionary::findAll(std::span<const QLatin1StringView> keys,
                                 std::span<ArchivedValue> found) const
{
    const size_t n = std::min(keys.size(), found.size());
    Q_ASSERT(n <= 64);
    for (size_t k = 0; k < n; ++k)
        found[k] = ArchivedValue();
    if (!m_inPlace) {
        const PropertyList::Dictionary &entries = m_whole.toDictionary();
        for (size_t k = 0; k < n; ++k) {
            const auto it = entries.find(QString(keys[k]));
            if (it != entries.end())
                found[k] = ArchivedValue(&it->second);
        }
        return;
    }
    // The keys by length: a stored key is compared only with the keys
    // still missing that are as long.  Of a key stored twice the last one
    // counts, as for find(): the entries are read from the last.
    constexpr size_t longest = 31;
    // Keys of 31 or more characters share the last bucket, which is why the exact length is
    // checked again below. For keys "x", "red" and "blue", bucket 3 holds only bit 1.
    std::array<quint64, longest + 1> byLength{};
    for (size_t k = 0; k < n; ++k)
        byLength[std::min<size_t>(size_t(keys[k].size()), longest)] |= quint64(1) << k;
    quint64 missing = n == 64 ? ~quint64(0) : (quint64(1) << n) - 1;
    const auto &stored = m_unarchiver.m_stored;
    // The scan stops once nothing is missing. A found key leaves missing, so an earlier duplicate
    // cannot replace it.
    for (size_t i = m_end; i > m_begin && missing; --i) {
        const auto &entry = stored[i - 1];
        const qsizetype size = entry.text.data() ? entry.text.size() : entry.key.size();
        quint64 same = byLength[std::min<size_t>(size_t(size), longest)] & missing;
        while (same) {
            const int k = std::countr_zero(same);
            same &= same - 1;
            if (keys[size_t(k)].size() == size && hasKey(entry, keys[size_t(k)])) {
                found[size_t(k)] = foundIn(entry);
                missing &= ~(quint64(1) << k);
            }
        }
    }
}

} // namespace scrivane
