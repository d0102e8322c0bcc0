#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace scrivane {

// Blocks of plain values that never move once written, for the arenas of
// a writer: values handed out stay where they are, growing copies nothing,
// and the blocks are small enough for the heap to reuse them from one writer
// to the next instead of mapping them afresh.
// `Slack` more values after the end of each block may be read (never
// written) by code that copies a few values more than it needs in one go.
template <class T, size_t BlockSize, size_t Slack = 0> class BlockArena {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    // Room for `count` values, after the last ones taken where they fit.
    T *take(size_t count)
    {
        if (count > m_left) [[unlikely]]
            addBlock(count);
        T *at = m_next;
        m_next += count;
        m_left -= count;
        return at;
    }
    // Gives back the values of the last take, not needed after all.
    void giveBack(size_t count)
    {
        m_next -= count;
        m_left += count;
    }

private:
    // Apart from take(), which is inlined where values are written: their
    // code keeps its registers for the usual case.
    [[gnu::noinline]] void addBlock(size_t count)
    {
        const size_t size = count > BlockSize ? count : BlockSize;
        m_blocks.emplace_back(new T[size + Slack]);
        m_next = m_blocks.back().get();
        m_left = size;
    }

    std::vector<std::unique_ptr<T[]>> m_blocks;
    T *m_next = nullptr;
    size_t m_left = 0;
};

} // namespace scrivane
