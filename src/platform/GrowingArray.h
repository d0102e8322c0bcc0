#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace scrivane {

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
    void reserve(size_t capacity)
    {
        if (capacity > m_capacity)
            grow(capacity);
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
    // Apart from the functions that add values, which are inlined.
    [[gnu::noinline]] void grow(size_t needed)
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
