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

// The last block given back on this thread, kept for the next one: a
// large result is usually followed by another (a pipeline's next step,
// the same operation again), and a fresh mapping has every page zeroed by
// the system once more.  Its pages are lent back to the system until then
// (MADV_FREE): under memory pressure the system takes them without a
// write, and a block it took reads as zeros, which a vector's spare room
// may hold as well as anything else.
struct SpareBlock {
    void *block = nullptr;
    std::size_t size = 0;
    ~SpareBlock()
    {
        if (block)
            munmap(block, size);
    }
};
thread_local SpareBlock tSpare;

void *mapFresh(std::size_t size) noexcept
{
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

} // namespace

void *mapLargeBlock(std::size_t bytes) noexcept
{
    const std::size_t size = mappedSize(bytes);
    if (size < bytes)
        return nullptr;
    SpareBlock &spare = tSpare;
    if (spare.block && spare.size >= size) {
        // The spare's end beyond the block asked for goes back, so that
        // the block is unmapped by its own size.
        void *block = spare.block;
        if (spare.size > size)
            munmap(static_cast<char *>(block) + size, spare.size - size);
        spare.block = nullptr;
        spare.size = 0;
        return block;
    }
    return mapFresh(size);
}

void unmapLargeBlock(void *block, std::size_t bytes) noexcept
{
    if (!block)
        return;
    const std::size_t size = mappedSize(bytes);
    SpareBlock &spare = tSpare;
    if (spare.block && spare.size >= size) {
        munmap(block, size);
        return;
    }
    if (spare.block)
        munmap(spare.block, spare.size);
    madvise(block, size, MADV_FREE);
    spare.block = block;
    spare.size = size;
}

} // namespace scrivane::engine
