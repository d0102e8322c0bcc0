#include "platform/RefTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace scrivane {
namespace {

template <class Table> class RefTableOf : public ::testing::Test {
};
// The table of full keys and references, and the one of 32-bit slots.
using Tables = ::testing::Types<RefTable, BasicRefTable<uint32_t, uint32_t>>;
TYPED_TEST_SUITE(RefTableOf, Tables);

// Every reference added is found under its key, wherever it stands (still
// waiting to be placed, placed, or moved by the table's growth), and keys
// never added are not found: references wait in batches of 32, and the
// table grows as it fills unless room was made first.
TYPED_TEST(RefTableOf, FindsWhatWasAddedWaitingPlacedOrMoved)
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
        TypeParam table;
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

// A table of 32-bit slots keeps the low half of a key: keys equal there
// are told apart by `same`, as hashes are.  A reference that does not fit
// is not kept, and is never found, wherever its key stands.
TEST(RefTable, CompactSlotsCutKeysAndKeepOnlyReferencesThatFit)
{
    BasicRefTable<uint32_t, uint32_t> table;
    const uint64_t low = 0x1234;
    const uint64_t high = (uint64_t(7) << 32) | low; // the same low half
    table.insert(low, 1);
    table.insert(high, 2);
    const uint64_t tooLarge = uint64_t(1) << 32;
    table.insert(0x5678, tooLarge);
    const uint64_t made = table.findOrInsert(
        0x9abc, [](uint64_t) { return true; }, [&] { return tooLarge + 1; });
    EXPECT_EQ(made, tooLarge + 1);
    EXPECT_EQ(table.size(), 2u);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "waiting" : "placed");
        EXPECT_EQ(table.find(low, [](uint64_t ref) { return ref == 1; }), 1u);
        EXPECT_EQ(table.find(high, [](uint64_t ref) { return ref == 2; }), 2u);
        EXPECT_EQ(table.find(high, [](uint64_t) { return true; }), 1u) << "the same low half";
        EXPECT_EQ(table.find(0x5678), RefTable::None);
        EXPECT_EQ(table.find(0x9abc), RefTable::None);
        for (uint64_t key = 1 << 20; key < (1 << 20) + 100; ++key)
            table.insert(key, key); // places the waiting ones
    }
}

} // namespace
} // namespace scrivane
