#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace scrivane {

// A hash table of references to values kept elsewhere (the objects of a
// list being written, the strings of an archive): a slot holds a 64-bit
// key and a reference, nothing else, so a look-up allocates nothing and
// mostly reads one cache line.  The key is the value itself where it fits
// in 64 bits (a number's bits) or a hash of it; in the second case the
// caller's `same` confirms a candidate against the value it stands for.
// Open addressing with linear probing; nothing is ever removed.
//
// A writer looks up mostly values met for the first time, in a table far
// larger than the cache: two bits per key in a small filter answer most of
// those look-ups without the table, and new references wait in a short
// list to be placed a few at a time, their slots fetched together.
//
// `Key` and `Stored` narrower than 64 bits make the slots smaller, so that
// more of the table stays in the cache: a key is then cut to its low bits
// (which `same` must tell apart where they can be equal), and a reference
// that does not fit (beyond 2^32 - 2 for 32 bits) is not kept, and never
// found.
template <class Key, class Stored> class BasicRefTable {
    static_assert(std::is_unsigned_v<Key> && std::is_unsigned_v<Stored>);
    static_assert(sizeof(Key) <= sizeof(uint64_t) && sizeof(Stored) <= sizeof(uint64_t));

public:
    static constexpr uint64_t None = ~uint64_t(0);

    // The reference under `key` for which `same(reference)` holds, or None.
    template <class Same> uint64_t find(uint64_t wideKey, const Same &same) const
    {
        const uint64_t key = Key(wideKey);
        const uint64_t hash = mix(key);
        if (m_filter.empty() || (m_filter[filterWord(hash)] & filterBits(hash)) != filterBits(hash))
            return None;
        return findHashed(key, hash, same);
    }
    uint64_t find(uint64_t key) const
    {
        return find(key, [](uint64_t) { return true; });
    }

    // find(), and where nothing is found, insert() of what `make()`
    // answers, which is answered: one hash and one filter look-up for the
    // two, as a writer adding the values it meets asks of every one.
    // `make` must not use the table.
    template <class Same, class Make>
    [[gnu::always_inline]] uint64_t findOrInsert(uint64_t wideKey, const Same &same, const Make &make)
    {
        if (m_filter.empty()) [[unlikely]]
            resize(64);
        const uint64_t key = Key(wideKey);
        const uint64_t hash = mix(key);
        uint64_t &word = m_filter[filterWord(hash)];
        const uint64_t bits = filterBits(hash);
        if ((word & bits) == bits) {
            const uint64_t found = findHashed(key, hash, same);
            if (found != None)
                return found;
        }
        const uint64_t reference = make();
        if (fits(reference)) [[likely]] {
            word |= bits;
            wait(key, reference, hash);
        }
        return reference;
    }

    // Adds `reference` under `key` (which may already hold others).
    // Inlined where references are added (one per new value of a writer):
    // placing them, every so often, is not.
    [[gnu::always_inline]] void insert(uint64_t wideKey, uint64_t reference)
    {
        if (!fits(reference)) [[unlikely]]
            return;
        if (m_filter.empty())
            resize(64);
        const uint64_t key = Key(wideKey);
        const uint64_t hash = mix(key);
        m_filter[filterWord(hash)] |= filterBits(hash);
        wait(key, reference, hash);
    }

    size_t size() const { return m_count + m_waiting; }

    // Room for `count` references without growing: a writer that knows
    // about how many it will hold saves moving them on the way.
    void reserve(size_t count)
    {
        size_t slots = 64;
        while (slots < 2 * count)
            slots *= 2;
        if (slots > m_slots.size())
            resize(slots);
    }

    // Hashes of values that are not numbers.
    static uint64_t hashBytes(const void *data, size_t size)
    {
        const auto *p = static_cast<const unsigned char *>(data);
        uint64_t h = 0x9e3779b97f4a7c15ULL ^ (uint64_t(size) * 0xff51afd7ed558ccdULL);
        while (size >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            h = (h ^ word) * 0xbf58476d1ce4e5b9ULL;
            h ^= h >> 31;
            p += 8;
            size -= 8;
        }
        if (size) {
            uint64_t word = 0;
            std::memcpy(&word, p, size);
            h = (h ^ word) * 0x94d049bb133111ebULL;
            h ^= h >> 29;
        }
        return h;
    }
    static uint64_t combine(uint64_t hash, uint64_t value) { return (hash ^ value) * 0x100000001b3ULL; }

private:
    struct Slot {
        Key key;
        Stored ref; // reference + 1; 0 for a free slot
    };
    static bool fits(uint64_t reference) { return reference < uint64_t(Stored(~Stored(0))); }
    // A reference waiting to be placed keeps the hash its key was given.
    struct Pending {
        uint64_t key;
        uint64_t ref;
        uint64_t hash;
    };

    // find() past the filter, which `hash` passed.
    template <class Same> uint64_t findHashed(uint64_t key, uint64_t hash, const Same &same) const
    {
        if (m_pendingBits[pendingBit(hash) >> 6] & (uint64_t(1) << (pendingBit(hash) & 63))) {
            for (size_t i = 0; i < m_waiting; ++i) {
                const Pending &slot = m_pending[i];
                if (slot.key == key && same(slot.ref - 1))
                    return slot.ref - 1;
            }
        }
        if (m_slots.empty())
            return None;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (slot.ref == 0)
                return None;
            if (slot.key == key && same(slot.ref - 1))
                return slot.ref - 1;
        }
    }
    // A reference waiting to be placed, its key's filter bits set.
    [[gnu::always_inline]] void wait(uint64_t key, uint64_t reference, uint64_t hash)
    {
        m_pendingBits[pendingBit(hash) >> 6] |= uint64_t(1) << (pendingBit(hash) & 63);
        m_pending[m_waiting++] = Pending{key, reference + 1, hash};
        if (m_waiting == m_pending.size())
            placeWaiting();
    }
    static uint64_t mix(uint64_t x)
    {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return x;
    }
    // The filter has four bits per slot of the table (small enough to stay
    // in the cache) and sets two bits of one word per key, from other bits
    // of the hash than the slot: an absent key passes it about once in
    // twenty look-ups, each of which would fetch a slot from far away.
    size_t filterWord(uint64_t hash) const { return size_t(hash >> 32) & (m_filter.size() - 1); }
    static uint64_t filterBits(uint64_t hash)
    {
        return (uint64_t(1) << ((hash >> 20) & 63)) | (uint64_t(1) << ((hash >> 26) & 63));
    }
    // The references waiting to be placed have a filter of their own: most
    // look-ups that pass the table's find none of them there.
    static size_t pendingBit(uint64_t hash) { return size_t(hash >> 12) & 255; }
    void placeHashed(uint64_t key, uint64_t ref, uint64_t hash)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = size_t(hash) & mask;
        while (m_slots[i].ref != 0)
            i = (i + 1) & mask;
        m_slots[i] = Slot{Key(key), Stored(ref)};
    }
    [[gnu::noinline]] void placeWaiting()
    {
        // At most half full: probes stay short.  Growing fourfold moves
        // each reference fewer times.
        if (2 * (m_count + m_waiting) > m_slots.size())
            resize(std::max<size_t>(64, 4 * m_slots.size()));
        const size_t mask = m_slots.size() - 1;
        for (size_t i = 0; i < m_waiting; ++i)
            __builtin_prefetch(&m_slots[size_t(m_pending[i].hash) & mask], 1);
        for (size_t i = 0; i < m_waiting; ++i)
            placeHashed(m_pending[i].key, m_pending[i].ref, m_pending[i].hash);
        m_count += m_waiting;
        m_waiting = 0;
        m_pendingBits = {};
    }
    [[gnu::noinline]] void resize(size_t slots)
    {
        while (2 * (m_count + m_waiting) > slots)
            slots *= 2;
        // Value-initialised: zeroed in one fill.
        std::vector<Slot> old(slots);
        old.swap(m_slots);
        m_filter.assign(slots / 16, 0);
        // Moved a batch at a time, the slots of a batch fetched together.
        const size_t mask = slots - 1;
        std::array<Pending, 32> batch;
        size_t batched = 0;
        const auto moveBatch = [&] {
            for (size_t i = 0; i < batched; ++i)
                __builtin_prefetch(&m_slots[size_t(batch[i].hash) & mask], 1);
            for (size_t i = 0; i < batched; ++i)
                placeHashed(batch[i].key, batch[i].ref, batch[i].hash);
            batched = 0;
        };
        for (const Slot &slot : old) {
            if (slot.ref == 0)
                continue;
            const uint64_t hash = mix(slot.key);
            m_filter[filterWord(hash)] |= filterBits(hash);
            batch[batched++] = Pending{slot.key, slot.ref, hash};
            if (batched == batch.size())
                moveBatch();
        }
        moveBatch();
        for (size_t i = 0; i < m_waiting; ++i)
            m_filter[filterWord(m_pending[i].hash)] |= filterBits(m_pending[i].hash);
    }

    std::vector<Slot> m_slots; // a power of two of them, or none
    std::vector<uint64_t> m_filter;
    std::array<Pending, 32> m_pending;
    std::array<uint64_t, 4> m_pendingBits{};
    size_t m_waiting = 0;
    size_t m_count = 0;
};

using RefTable = BasicRefTable<uint64_t, uint64_t>;

} // namespace scrivane
