#include <gtest/gtest.h>
#include <immintrin.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>

#include "lit_span_lanes_avx2.h"
#include "renderer/vector_path.h"
#include "renderer/vector_pow_avx512.h"

// The AVX-512 lanes are built here under their target, as the renderer's own files build them;
// the tests call them only where the processor has AVX-512.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx2,fma")
#endif
#include "renderer/simd16.h"
#include "renderer/gather_lanes.h"

namespace velmar::gamedev::renderer {
namespace {

using ops = simd16::ops;

// words_near of the indices a and b (live lanes first) into out: both words a lane.
void near_words(const std::uint8_t* base, const int* a, const int* b, int live, int* out_a, int* out_b) {
    ops::i va, vb, ra, rb;
    std::memcpy(&va, a, sizeof va);
    std::memcpy(&vb, b, sizeof vb);
    gather_lanes::words_near<ops>(base, va, vb, live, ra, rb);
    std::memcpy(out_a, &ra, sizeof ra);
    std::memcpy(out_b, &rb, sizeof rb);
}

// word_pairs of sixteen indices into lo and hi.
void word_pairs_avx512(const std::uint8_t* base, const int* index, int* lo, int* hi) {
    ops::i at, rl, rh;
    std::memcpy(&at, index, sizeof at);
    gather_lanes::word_pairs<ops>(base, at, rl, rh);
    std::memcpy(lo, &rl, sizeof rl);
    std::memcpy(hi, &rh, sizeof rh);
}

}  // namespace
}  // namespace velmar::gamedev::renderer
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace velmar::gamedev::renderer {
namespace {

// Words that tell their own index, at the very end of a page whose next page may not be read:
// a load past the last word faults.
class guarded_words {
public:
    explicit guarded_words(int count) {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t bytes = static_cast<std::size_t>(count) * 4;
        span_ = (bytes + page_ - 1) / page_ * page_;
        void* p = mmap(nullptr, span_ + page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(p, MAP_FAILED) << "no memory for the guarded words";
        region_ = static_cast<std::uint8_t*>(p);
        EXPECT_EQ(mprotect(region_ + span_, page_, PROT_NONE), 0) << "the guard page could not be set";
        words_ = region_ + span_ - bytes;
        for (int k = 0; k < count; ++k) {
            const std::uint32_t word = static_cast<std::uint32_t>(k) * 2654435761u + 7u;
            std::memcpy(words_ + 4 * static_cast<std::size_t>(k), &word, 4);
        }
    }
    ~guarded_words() { munmap(region_, span_ + page_); }
    guarded_words(const guarded_words&) = delete;
    guarded_words& operator=(const guarded_words&) = delete;

    const std::uint8_t* data() const { return words_; }
    static int word_at(int k) { return static_cast<int>(static_cast<std::uint32_t>(k) * 2654435761u + 7u); }

private:
    std::size_t page_ = 0, span_ = 0;
    std::uint8_t* region_ = nullptr;
    std::uint8_t* words_ = nullptr;
};

// Runs from one word to well past 32 (the gathered case), at the list's start and end and with
// every count of live lanes: each live lane gets the word at its own index, and no read leaves
// the list.
TEST(GatherLanes, NearWordsAreTheWordsAtEachLanesIndexForEveryRunAndLiveCount) {
    if (!vector_path_supported(vector_path::avx512)) GTEST_SKIP() << "no AVX-512 on this processor";
    constexpr int count = 4096;
    const guarded_words words(count);
    std::mt19937 rng(48);
    for (const int spread : {0, 1, 15, 16, 17, 30, 31, 32, 33, 200}) {
        for (const int first : {0, 1, 1000, count - 1 - spread}) {
            for (int live = 1; live <= 16; ++live) {
                std::uniform_int_distribution<int> offset(0, spread);
                alignas(64) int a[16], b[16], got_a[16], got_b[16];
                for (int k = 0; k < 16; ++k) {
                    a[k] = first + offset(rng);
                    b[k] = first + offset(rng);
                }
                // The run's ends are met by some live lane.
                a[0] = first;
                b[live - 1] = first + spread;
                near_words(words.data(), a, b, live, got_a, got_b);
                for (int k = 0; k < live; ++k) {
                    ASSERT_EQ(got_a[k], guarded_words::word_at(a[k])) << "spread " << spread << ", first " << first
                                                                       << ", live " << live << ", lane " << k;
                    ASSERT_EQ(got_b[k], guarded_words::word_at(b[k])) << "spread " << spread << ", first " << first
                                                                       << ", live " << live << ", lane " << k;
                }
            }
        }
    }
}

// Pairs of words (a bilinear sample's two texels along a row) on eight AVX2 lanes and sixteen
// AVX-512 ones: each lane gets the word at its own index and the next, in its own lane, up to the
// list's last pair and with no read past it.
TEST(GatherLanes, WordPairsAreTheWordsAtEachLanesIndexAndTheNext) {
    if (!vector_path_supported(vector_path::avx2)) GTEST_SKIP() << "no AVX2 on this processor";
    const bool avx512 = vector_path_supported(vector_path::avx512);
    constexpr int count = 4096;
    const guarded_words words(count);
    struct index_case {
        const char* name;
        int index[16];
    };
    const index_case cases[] = {
        {"in order", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"backwards to the last pair",
         {count - 2, count - 3, count - 4, count - 5, 9, 8, 7, 6, 40, count - 2, 3, 2, 1, 0, 77, count - 9}},
        {"one index throughout", {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}},
        {"far apart", {3000, 5, count - 2, 17, 1024, 2048, 0, 333, 1, 2999, 64, count - 3, 511, 4000, 12, 2}},
        {"neighbours in reverse", {7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8}},
    };
    for (const index_case& c : cases) {
        for (const int width : {8, 16}) {
            if (width == 16 && !avx512) continue;
            int lo[16], hi[16];
            if (width == 8) {
                testing::word_pairs_avx2(words.data(), c.index, lo, hi);
            } else {
                word_pairs_avx512(words.data(), c.index, lo, hi);
            }
            for (int k = 0; k < width; ++k) {
                EXPECT_EQ(lo[k], guarded_words::word_at(c.index[k])) << c.name << ", " << width << " lanes, lane " << k;
                EXPECT_EQ(hi[k], guarded_words::word_at(c.index[k] + 1)) << c.name << ", " << width << " lanes, lane " << k;
            }
        }
    }
}

}  // namespace
}  // namespace velmar::gamedev::renderer
