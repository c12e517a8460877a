/*
 * Checks how level names are parsed and how a cap on the instruction set limits the row-blend
 * paths. The second test reads the cap and the path already active, then tries to force paths
 * above the cap and expects each attempt to be refused.
 */
#include "core/isa_cap.h"

#include <gtest/gtest.h>

#include "core/row_blend.h"

namespace velmar::gamedev::core {
namespace {

TEST(IsaCap, NamesEveryLevelInAnyCaseAndNothingElse) {
    struct named {
        const char* text;
        std::optional<isa_level> level;
    };
    const named cases[] = {
        {"avx512", isa_level::avx512}, {"AVX512", isa_level::avx512}, {"avx2", isa_level::avx2},
        {"Avx2", isa_level::avx2},     {"sse4", isa_level::sse2},     {"SSE4", isa_level::sse2},
        {"sse2", isa_level::sse2},     {"", std::nullopt},            {"avx", std::nullopt},
        {"avx2 ", std::nullopt},       {"avx5120", std::nullopt},     {"native", std::nullopt},
    };
    for (const named& c : cases) {
        EXPECT_EQ(parse_isa_level(c.text), c.level) << '"' << c.text << '"';
        // Goes from level back to name, since two spellings can share a level: "sse4" gives sse2,
        // whose own name must parse to sse2 again. Refused texts hold no level to dereference.
        if (c.level) {
            EXPECT_EQ(parse_isa_level(isa_level_name(*c.level)), c.level) << c.text;
        }
    }
}

// The test programs also run under TINDREL_MAX_ISA=avx2 and =sse2 (CTest): the cap they were
// started with must bound every row-blend path, the one chosen at start and the ones forced.
TEST(IsaCap, RowBlendPathsStayUnderTheCapTheProgramStartedWith) {
    const blend_path before = active_blend_path();
    const isa_level cap = max_isa_level();
    __builtin_cpu_init();
    const bool has_avx2 = __builtin_cpu_supports("avx2") != 0;
    if (cap < isa_level::avx2) {
        EXPECT_EQ(before, blend_path::sse2);
        EXPECT_FALSE(force_blend_path(blend_path::avx2));
    } else if (has_avx2) {
        EXPECT_NE(before, blend_path::sse2) << "the cap allows AVX2 and the processor has it";
    }
    // Not an else of the block above: a cap of sse2 is below both levels, so both blocks run.
    if (cap < isa_level::avx512) {
        EXPECT_NE(before, blend_path::avx512);
        EXPECT_FALSE(blend_path_supported(blend_path::avx512));
        EXPECT_FALSE(force_blend_path(blend_path::avx512));
    }
    EXPECT_EQ(active_blend_path(), before) << "a refused path changed the active one";
    EXPECT_TRUE(force_blend_path(blend_path::sse2));
    // The active path is shared by the whole program, so later tests need it put back.
    force_blend_path(before);
}

}  // namespace
}  // namespace velmar::gamedev::core
