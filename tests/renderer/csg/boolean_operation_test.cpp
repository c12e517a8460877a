#include "renderer/csg/boolean_operation.h"

#include <gtest/gtest.h>

#include "renderer/csg/csg_test_meshes.h"

namespace velmar::gamedev::renderer::csg {
namespace {

using testing::make_box;
using testing::open_edges;
using testing::volume;

struct volume_case {
    const char* name;
    boolean_kind kind;
    double expected;
};

class OverlappingCubes : public ::testing::TestWithParam<volume_case> {};

TEST_P(OverlappingCubes, ResultIsClosedWithTheExpectedVolume) {
    const renderer::mesh a = make_box({0, 0, 0}, {1, 1, 1});
    const renderer::mesh b = make_box({0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f});
    const operation_result r = boolean_operation(a, b, GetParam().kind, tuning_parameters{});
    EXPECT_NEAR(volume(r.mesh), GetParam().expected, 1e-4);
    EXPECT_EQ(open_edges(r.mesh), "");
    EXPECT_TRUE(r.warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, OverlappingCubes,
                         ::testing::Values(volume_case{"union", boolean_kind::union_, 1.875},
                                           volume_case{"subtract", boolean_kind::subtract, 0.875},
                                           volume_case{"intersect", boolean_kind::intersect, 0.125}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmar::gamedev::renderer::csg
