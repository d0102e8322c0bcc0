#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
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
class RefTable {
public:
    static constexpr uint64_t None = ~uint64_t(0);

    // The reference under `key` for which `same(reference)` holds, or None.
    template <class Same> uint64_t find(uint64_t key, const Same &same) const
    {
        if (m_slots.empty())
            return None;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = size_t(mix(key)) & mask;; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (slot.ref == 0)
                return None;
            if (slot.key == key && same(slot.ref - 1))
                return slot.ref - 1;
        }
    }
    uint64_t find(uint64_t key) const
    {
        return find(key, [](uint64_t) { return true; });
    }

    // Adds `reference` under `key` (which may already hold others).
    void insert(uint64_t key, uint64_t reference)
    {
        // At most half full: probes stay short.
        if (2 * (m_count + 1) > m_slots.size())
            grow();
        place(key, reference + 1);
        ++m_count;
    }

    size_t size() const { return m_count; }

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
        uint64_t key;
        uint64_t ref; // reference + 1; 0 for a free slot
    };

    static uint64_t mix(uint64_t x)
    {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return x;
    }
    void place(uint64_t key, uint64_t ref)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = size_t(mix(key)) & mask;
        while (m_slots[i].ref != 0)
            i = (i + 1) & mask;
        m_slots[i] = Slot{key, ref};
    }
    void grow()
    {
        std::vector<Slot> old(m_slots.empty() ? 16 : 2 * m_slots.size(), Slot{0, 0});
        old.swap(m_slots);
        for (const Slot &slot : old)
            if (slot.ref != 0)
                place(slot.key, slot.ref);
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

// A growing array of plain values for the arenas of a writer: it grows in
// place where it can (realloc moves the pages of a large block instead of
// copying them), so a list of millions of objects is never copied whole.
template <class T> class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowingArray() = default;
    GrowingArray(const GrowingArray &) = delete;
    GrowingArray &operator=(const GrowingArray &) = delete;
    ~GrowingArray() { std::free(m_data); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T *data() { return m_data; }
    const T *data() const { return m_data; }
    T &operator[](size_t i) { return m_data[i]; }
    const T &operator[](size_t i) const { return m_data[i]; }
    T &back() { return m_data[m_size - 1]; }
    const T *begin() const { return m_data; }
    const T *end() const { return m_data + m_size; }

    void push_back(const T &value)
    {
        if (m_size == m_capacity)
            grow(m_size + 1);
        m_data[m_size++] = value;
    }
    void append(const T *values, size_t count)
    {
        if (m_size + count > m_capacity)
            grow(m_size + count);
        for (size_t i = 0; i < count; ++i)
            m_data[m_size + i] = values[i];
        m_size += count;
    }
    // New elements are `fill`.
    void resize(size_t size, const T &fill = T())
    {
        if (size > m_capacity)
            grow(size);
        for (size_t i = m_size; i < size; ++i)
            m_data[i] = fill;
        m_size = size;
    }

private:
    void grow(size_t needed)
    {
        size_t capacity = m_capacity ? 2 * m_capacity : 64;
        while (capacity < needed)
            capacity *= 2;
        void *grown = std::realloc(m_data, capacity * sizeof(T));
        if (!grown)
            throw std::bad_alloc();
        m_data = static_cast<T *>(grown);
        m_capacity = capacity;
    }

    T *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

} // namespace scrivane
