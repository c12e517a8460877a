/*
 * Pins the default values of the tuning and result records, and the strings that the two
 * code-to-name functions return for chosen integer codes.
 */
#include "renderer/geometry/csg_records.h"

#include <gtest/gtest.h>

#include "renderer/csg/csg_result.h"

namespace velmar::gamedev::renderer::csg {
namespace {

TEST(CsgRecords, DefaultsOfTuningAndAFreshResult) {
    const tuning_parameters t;
    EXPECT_FLOAT_EQ(t.eps, 1e-5f);
    EXPECT_FLOAT_EQ(t.min_area, 1e-5f);
    EXPECT_EQ(t.max_depth, 4);
    EXPECT_FLOAT_EQ(t.cut_eps, 1e-5f);

    const operation_result r;
    EXPECT_TRUE(r.mesh.vertices.empty());
    EXPECT_EQ(r.mesh.shading_model, 0);
    EXPECT_FLOAT_EQ(r.mesh.fake_phong_intensity, 1.0f);
    EXPECT_TRUE(r.mesh.fake_phong_per_pixel);
    EXPECT_TRUE(r.warnings.empty());
    const diagnostics& d = r.diagnostics;
    EXPECT_TRUE(d.cut_segments.empty() && d.debug_triangles.empty() && d.log_lines.empty());
    // The seven counters are checked through one sum, so a failure prints the total and not the
    // counter that was set.
    EXPECT_EQ(d.splits + d.kept_primary + d.kept_operand + d.ambiguous_skipped + d.degenerate_removed +
                  d.duplicate_faces_removed + d.vertices_welded,
              0);
}

// The two functions treat out-of-range codes differently: kind -3 gives the same name as kind 2,
// while classification 4 gets a separate "unknown".
TEST(CsgRecords, CodeNames) {
    EXPECT_STREQ(boolean_kind_name(0), "union");
    EXPECT_STREQ(boolean_kind_name(1), "subtract");
    EXPECT_STREQ(boolean_kind_name(2), "intersect");
    EXPECT_STREQ(boolean_kind_name(-3), "intersect");
    EXPECT_STREQ(classification_name(2), "boundary");
    EXPECT_STREQ(classification_name(3), "ambiguous");
    EXPECT_STREQ(classification_name(4), "unknown");
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg
