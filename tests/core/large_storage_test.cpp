#include "core/large_storage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace velmar::gamedev::core {
namespace {

// Large storage starts on a 2 MiB boundary and holds what is written to every byte of it; small
// storage is ordinary. Both free cleanly (the sanitizer build checks the pairs).
TEST(LargeStorage, LargeBuffersAreAlignedAndHoldTheirBytes) {
    for (const std::size_t bytes : {std::size_t{100}, std::size_t{64} << 10, large_storage_bytes - 1,
                                    large_storage_bytes, std::size_t{3686400}, std::size_t{8294400}}) {
        void* raw = allocate_large(bytes);
        ASSERT_NE(raw, nullptr) << bytes;
        std::memset(raw, 0x5A, bytes);
        EXPECT_EQ(static_cast<std::uint8_t*>(raw)[bytes - 1], 0x5A);
        if (bytes >= large_storage_bytes) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(raw) % large_storage_bytes, 0u);
        }
        std::free(raw);

        large_bytes buffer(bytes, 7);
        if (bytes >= large_storage_bytes) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % large_storage_bytes, 0u) << bytes;
        }
        buffer[bytes - 1] = 9;
        large_bytes copy = buffer;
        EXPECT_EQ(copy, buffer);
        buffer.assign(bytes * 2, 1);  // new storage, the old freed
        EXPECT_EQ(buffer[bytes * 2 - 1], 1);
    }
}

// Storage that fits keeps its values; storage that is too small is replaced, emptied, for a caller
// that writes it whole.
TEST(LargeStorage, ReservingFloatsDropsOldValuesOnlyWhenItGrows) {
    std::vector<float> values(1000, 2.0f);
    const float* kept = values.data();
    reserve_large(values, 1000);
    EXPECT_EQ(values.data(), kept);
    EXPECT_EQ(values, std::vector<float>(1000, 2.0f));
    reserve_large(values, 1u << 20);
    EXPECT_TRUE(values.empty());
    EXPECT_GE(values.capacity(), 1u << 20);
    values.assign(1u << 20, 1.5f);
    EXPECT_EQ(values.back(), 1.5f);
}

}  // namespace
}  // namespace velmar::gamedev::core
