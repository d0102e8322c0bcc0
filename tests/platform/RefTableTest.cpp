#include "platform/RefTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace scrivane {
namespace {

// Every reference added is found under its key, wherever it stands (still
// waiting to be placed, placed, or moved by the table's growth), and keys
// never added are not found: references wait in batches of 32, and the
// table grows as it fills unless room was made first.
TEST(RefTable, FindsWhatWasAddedWaitingPlacedOrMoved)
{
    struct Case {
        const char *name;
        size_t count;    // references added
        size_t perKey;   // references under one key, told apart by `same`
        size_t reserved; // room made first (0: none)
        bool spread;     // keys far apart (hashes), else next to each other (numbers)
    };
    const std::vector<Case> cases = {
        {"fewer than a batch, all waiting", 5, 1, 0, true},
        {"one batch placed, one waiting", 40, 1, 0, true},
        {"grown several times", 5000, 1, 0, true},
        {"grown several times, keys next to each other", 5000, 1, 0, false},
        {"grown while a batch waits", 4097, 1, 0, true},
        {"room made first", 5000, 1, 5000, true},
        {"too little room made first", 5000, 1, 100, false},
        {"several references under one key", 3000, 3, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto keyOf = [&](size_t i) {
            return c.spread ? uint64_t(i) * 0x9e3779b97f4a7c15ULL : uint64_t(i);
        };
        RefTable table;
        if (c.reserved)
            table.reserve(c.reserved);
        const auto keyOfRef = [&](uint64_t ref) { return keyOf(size_t(ref / c.perKey)); };
        for (size_t ref = 0; ref < c.count; ++ref)
            table.insert(keyOfRef(ref), ref);
        EXPECT_EQ(table.size(), c.count);
        for (size_t ref = 0; ref < c.count; ++ref) {
            const uint64_t found =
                table.find(keyOfRef(ref), [&](uint64_t candidate) { return candidate == ref; });
            ASSERT_EQ(found, ref) << "reference " << ref;
        }
        for (size_t i = c.count; i < c.count + 200; ++i)
            EXPECT_EQ(table.find(keyOf(i)), RefTable::None) << "key " << i;
    }
}

} // namespace
} // namespace scrivane
