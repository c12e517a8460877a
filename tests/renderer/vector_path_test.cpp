#include "renderer/vector_path.h"

#include <gtest/gtest.h>

#include "core/row_blend.h"

namespace velmar::gamedev::renderer {
namespace {

TEST(VectorPath, ForcingAPathPutsTheCoreRowKernelsOnTheSameWidth) {
    // The pixel tests force the renderer's path alone: the post chain must follow it, so each of
    // them meets every width of the row kernels too.
    const vector_path before = active_vector_path();
    ASSERT_TRUE(force_vector_path(vector_path::sse));
    EXPECT_EQ(core::active_blend_path(), core::blend_path::sse2);
    if (force_vector_path(vector_path::avx2)) {
        EXPECT_EQ(core::active_blend_path(), core::blend_path::avx2);
    }
    if (force_vector_path(vector_path::avx512)) {
        EXPECT_EQ(core::active_blend_path(), core::blend_path_supported(core::blend_path::avx512)
                                                 ? core::blend_path::avx512
                                                 : core::blend_path::avx2);
    }
    force_vector_path(before);
}

}  // namespace
}  // namespace velmar::gamedev::renderer
