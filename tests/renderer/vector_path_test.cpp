/*
 * Checks that the core row kernels follow the renderer's vector path, and that paths and power
 * kernels respect the instruction-set cap. Both tests work on shared selections: the first forces
 * each path in turn, reads back the core's choice and restores the starting path, which the second
 * reads as the one chosen at start.
 */
#include "renderer/vector_path.h"

#include <gtest/gtest.h>

#include "core/isa_cap.h"
#include "core/row_blend.h"
#include "renderer/vector_pow.h"

namespace velmar::gamedev::renderer {
namespace {

TEST(VectorPath, ForcingAPathPutsTheCoreRowKernelsOnTheSameWidth) {
    // The pixel tests force the renderer's path alone: the post chain must follow it, so each of
    // them meets every width of the row kernels too.
    const vector_path before = active_vector_path();
    // SSE must be accepted on every run; the wider paths below may be refused, and their checks
    // are then skipped.
    ASSERT_TRUE(force_vector_path(vector_path::sse));
    EXPECT_EQ(core::active_blend_path(), core::blend_path::sse2);
    if (force_vector_path(vector_path::avx2)) {
        EXPECT_EQ(core::active_blend_path(), core::blend_path::avx2);
    }
    if (force_vector_path(vector_path::avx512)) {
        // The renderer can take its AVX-512 path where the core's AVX-512 blend is unsupported;
        // the row kernels then use AVX2.
        EXPECT_EQ(core::active_blend_path(), core::blend_path_supported(core::blend_path::avx512)
                                                 ? core::blend_path::avx512
                                                 : core::blend_path::avx2);
    }
    force_vector_path(before);
}

TEST(VectorPath, PathsAndPowerKernelsStayUnderTheCapTheProgramStartedWith) {
    // The test programs also run under TINDREL_MAX_ISA=avx2 and =sse2 (CTest).
    const vector_path before = active_vector_path();
    const core::isa_level cap = core::max_isa_level();
    __builtin_cpu_init();
    if (cap < core::isa_level::avx2) {
        EXPECT_EQ(before, vector_path::sse);
        EXPECT_EQ(active_pow_kernel(), pow_kernel::library);
        EXPECT_FALSE(force_vector_path(vector_path::avx2));
        EXPECT_FALSE(pow_kernel_usable(pow_kernel::avx2));
    } else if (__builtin_cpu_supports("avx2") != 0) {
        EXPECT_NE(before, vector_path::sse) << "the cap allows AVX2 and the processor has it";
    }
    // A cap below AVX2 enters this block as well as the first; a cap of AVX2 enters only this one.
    if (cap < core::isa_level::avx512) {
        EXPECT_NE(before, vector_path::avx512);
        EXPECT_NE(active_pow_kernel(), pow_kernel::avx512);
        EXPECT_FALSE(vector_pow_usable());
        EXPECT_FALSE(force_vector_path(vector_path::avx512));
        EXPECT_FALSE(set_pow_kernel(pow_kernel::avx512));
    }
    EXPECT_EQ(active_vector_path(), before) << "a refused path changed the active one";
}

}  // namespace
}  // namespace velmar::gamedev::renderer
