#include "renderer/csg/seam_closing.h"

#include <gtest/gtest.h>

#include "renderer/csg/csg_test_meshes.h"

namespace velmar::gamedev::renderer::csg {
namespace {

using testing::soup;

TEST(CsgSeamClosing, OpenEndsMoveOntoTheFirstNearbyOpenEnd) {
    // Two faces meant to share the edge (1,0,0)-(0,1,0); the second one's copy of
    // (1,0,0) is off by a rounding error of the other side's cut.
    renderer::mesh m = soup({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1.00003f, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    EXPECT_EQ(close_open_seams(m, 1e-4f), 1u);
    EXPECT_EQ(m.vertices[3].position, (core::vec3{1, 0, 0}));
    EXPECT_EQ(m.vertices[3].base_position, (core::vec3{1, 0, 0}));
    // Farther apart than the tolerance: nothing moves.
    renderer::mesh far = soup({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1.001f, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    EXPECT_EQ(close_open_seams(far, 1e-4f), 0u);
    EXPECT_EQ(far.vertices[3].position, (core::vec3{1.001f, 0, 0}));
}

TEST(CsgSeamClosing, ClosedMeshesAreLeftAlone) {
    // Corners closer than the tolerance, but on closed edges only.
    renderer::mesh box = testing::make_box({0, 0, 0}, {1e-5f, 1e-5f, 1e-5f});
    const renderer::mesh before = box;
    EXPECT_EQ(close_open_seams(box, 1e-4f), 0u);
    for (std::size_t i = 0; i < box.vertices.size(); ++i)
        EXPECT_EQ(box.vertices[i].position, before.vertices[i].position);
    EXPECT_FLOAT_EQ(seam_tolerance(testing::make_box({0, 0, 0}, {3, 4, 0})), 5e-5f * 5.0f);
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg
