#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace scrivane {

// A list of plain values by index, in blocks that never move.
template <class T> class BlockList {
    static_assert(std::is_trivially_copyable_v<T>);
    static constexpr size_t Shift = 12;
    static constexpr size_t Mask = (size_t(1) << Shift) - 1;

public:
    // Block n holds values [n * BlockValues, (n + 1) * BlockValues): the
    // addresses of full blocks can be handed to a reader on another thread,
    // which must not read the list's own directory while values are added.
    static constexpr size_t BlockValues = Mask + 1;
    const T *block(size_t n) const { return m_blocks[n].get(); }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T &operator[](size_t i) { return m_blocks[i >> Shift][i & Mask]; }
    const T &operator[](size_t i) const { return m_blocks[i >> Shift][i & Mask]; }
    void push_back(const T &value)
    {
        if ((m_size >> Shift) == m_blocks.size()) [[unlikely]]
            addBlock();
        (*this)[m_size++] = value;
    }

private:
    // Apart from push_back(), which is inlined where values are added.
    [[gnu::noinline]] void addBlock() { m_blocks.emplace_back(new T[Mask + 1]); }

    std::vector<std::unique_ptr<T[]>> m_blocks;
    size_t m_size = 0;
};

} // namespace scrivane
