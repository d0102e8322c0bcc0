#pragma once

#include <cstddef>
#include <cstdint>

namespace scrivane {

// Asks the cache for every line holding the `size` bytes from `start`: a
// hint, which changes nothing.  Inlined where it is used: the compiler
// counts a call to a function that only asks as one that does nothing,
// and drops it.
[[gnu::always_inline]] inline void prefetchBytes(const void *start, size_t size)
{
    const uintptr_t first = reinterpret_cast<uintptr_t>(start);
    for (uintptr_t line = first & ~uintptr_t(63); line < first + size; line += 64)
        __builtin_prefetch(reinterpret_cast<const void *>(line));
}

} // namespace scrivane
