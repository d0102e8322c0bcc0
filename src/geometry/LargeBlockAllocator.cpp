#include "geometry/LargeBlockAllocator.h"

#include <cstdint>
#include <sys/mman.h>

namespace scrivane::engine {

namespace {

// The size of a huge page on the machines the program runs on; a mapping
// aligned to it can be backed by huge pages from its first byte.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::size_t mappedSize(std::size_t bytes)
{
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

} // namespace

void *mapLargeBlock(std::size_t bytes) noexcept
{
    const std::size_t size = mappedSize(bytes);
    if (size < bytes)
        return nullptr;
    // One huge page more than needed, so that an aligned start lies
    // within; the rest on either side is given back.
    void *raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const std::size_t tail = (start + size + kHugePage) - (aligned + size);
    if (tail > 0)
        munmap(reinterpret_cast<void *>(aligned + size), tail);
    void *block = reinterpret_cast<void *>(aligned);
    // Only advice: without huge pages the block works all the same.
    madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void unmapLargeBlock(void *block, std::size_t bytes) noexcept
{
    if (block)
        munmap(block, mappedSize(bytes));
}

} // namespace scrivane::engine
