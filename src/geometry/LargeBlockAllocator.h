#pragma once

// An allocator for the engine's arrays that can grow to tens of megabytes
// (a result's commands).  The C library maps every block beyond its
// largest threshold (32 MB by default) on its own and unmaps it when it is
// freed, so that such an array faults in every page it touches, each time
// it is made.  Blocks that large are mapped here the same way but asked to
// be backed by huge pages, where the system allows them: a five-hundredth
// as many faults; and the last one freed on a thread is kept for the next
// one, as the C library keeps the top of its heap.  Smaller blocks come
// from the C library as usual.

#include <cstddef>
#include <memory>
#include <new>

namespace scrivane::engine {

// Blocks of at least this many bytes are mapped on their own.
inline constexpr std::size_t kLargeBlockBytes = std::size_t(32) << 20;

// A mapping of at least `bytes` advised for huge pages; nullptr when the
// system refuses it.
void *mapLargeBlock(std::size_t bytes) noexcept;
void unmapLargeBlock(void *block, std::size_t bytes) noexcept;

template <typename T> struct LargeBlockAllocator : std::allocator<T> {
    template <typename U> struct rebind {
        using other = LargeBlockAllocator<U>;
    };
    LargeBlockAllocator() = default;
    template <typename U> LargeBlockAllocator(const LargeBlockAllocator<U> &) noexcept {}
    T *allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        if (n * sizeof(T) < kLargeBlockBytes)
            return std::allocator<T>::allocate(n);
        void *block = mapLargeBlock(n * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        return static_cast<T *>(block);
    }
    void deallocate(T *p, std::size_t n) noexcept
    {
        if (n * sizeof(T) < kLargeBlockBytes)
            std::allocator<T>::deallocate(p, n);
        else
            unmapLargeBlock(p, n * sizeof(T));
    }
};

template <typename T, typename U>
bool operator==(const LargeBlockAllocator<T> &, const LargeBlockAllocator<U> &) noexcept
{
    return true;
}

} // namespace scrivane::engine
