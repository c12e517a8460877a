#include "core/large_storage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace velmar::gamedev::core {
namespace {

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Large storage starts on a 2 MiB boundary, smaller storage on a pair of cache lines, and each
// holds what is written to every byte of it. All of it frees cleanly (the sanitizer build checks
// the pairs).
TEST(LargeStorage, BuffersAreAlignedAndHoldTheirBytes) {
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{100}, std::size_t{64} << 10, large_storage_bytes - 1,
                                    large_storage_bytes, std::size_t{3686400}, std::size_t{8294400}}) {
        const std::size_t alignment = bytes >= large_storage_bytes ? large_storage_bytes : line_pair_bytes;
        void* raw = allocate_large(bytes);
        ASSERT_NE(raw, nullptr) << bytes;
        std::memset(raw, 0x5A, bytes);
        EXPECT_EQ(static_cast<std::uint8_t*>(raw)[bytes - 1], 0x5A);
        EXPECT_EQ(address(raw) % alignment, 0u) << bytes;
        std::free(raw);

        large_bytes buffer(bytes, 7);
        EXPECT_EQ(address(buffer.data()) % alignment, 0u) << bytes;
        buffer[bytes - 1] = 9;
        large_bytes copy = buffer;
        EXPECT_EQ(copy, buffer);
        buffer.assign(bytes * 2, 1);  // new storage, the old freed
        EXPECT_EQ(buffer[bytes * 2 - 1], 1);
    }
}

// Float buffers (depth, maps) start zeroed where they are grown without a value, as std::vector's
// do, and on a pair of cache lines whatever their size, so tiles side by side share no line.
TEST(LargeStorage, FloatValuesStartZeroedAndAligned) {
    for (const std::size_t count : {std::size_t{1}, std::size_t{33}, std::size_t{1000}, std::size_t{1920 * 1080}}) {
        float_values values(count, 3.0f);
        values.clear();
        values.resize(count);
        EXPECT_EQ(address(values.data()) % line_pair_bytes, 0u) << count;
        EXPECT_EQ(values.front(), 0.0f) << count;
        EXPECT_EQ(values.back(), 0.0f) << count;
        float_values copy = values;
        EXPECT_EQ(address(copy.data()) % line_pair_bytes, 0u) << count;
        EXPECT_EQ(copy, values);
    }
}

// Storage that fits keeps its values; storage that is too small is replaced, emptied, for a caller
// that writes it whole.
TEST(LargeStorage, ReservingFloatsDropsOldValuesOnlyWhenItGrows) {
    float_values values(1000, 2.0f);
    const float* kept = values.data();
    reserve_large(values, 1000);
    EXPECT_EQ(values.data(), kept);
    EXPECT_EQ(values, float_values(1000, 2.0f));
    reserve_large(values, 1u << 20);
    EXPECT_TRUE(values.empty());
    EXPECT_GE(values.capacity(), 1u << 20);
    values.assign(1u << 20, 1.5f);
    EXPECT_EQ(values.back(), 1.5f);
}

}  // namespace
}  // namespace velmar::gamedev::core
