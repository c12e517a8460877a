/*
 * Checks the mesh boolean (union, subtract, intersect) against results that can be worked out by
 * hand or measured another way. Most tests build two small meshes, pass them with a kind and
 * tuning to boolean_operation, then look at the returned mesh, its warnings and its diagnostics:
 * counters, log lines, debug records and cut segments. Volume and the open edge check together
 * judge the geometry, since either can miss what the other sees. The vertex tests skip the
 * operation and call interpolation, fragment appending and material list padding directly. The
 * tests share constant inputs alone, so they can run in any order.
 */
#include "renderer/csg/boolean_operation.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "renderer/csg/csg_test_meshes.h"
#include "renderer/csg/fragment_splitting.h"

namespace velmar::gamedev::renderer::csg {
namespace {

using testing::make_box;
using testing::open_edges;
using testing::volume;

// One row of expected results. The name becomes part of a generated test name in the suite below,
// so there it must be unique and made of letters, digits or underscores; CoplanarFaces uses it
// just as a failure label.
struct volume_case {
    const char* name;
    boolean_kind kind;
    double expected;
};

class OverlappingCubes : public ::testing::TestWithParam<volume_case> {};

// The volume shows that the right pieces were kept, and an empty open edge report shows that they
// meet without cracks. A small hole along a cut could pass the volume tolerance alone.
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

namespace velmar::gamedev::renderer::csg {
namespace {

using testing::make_box;
using testing::make_sphere;
using testing::open_edges;
using testing::volume;

// Default limits, which the log tests below pin as eps, min_area and cut_eps of 1e-05 and a
// max_depth of 4.
const tuning_parameters k_default{};

// With a gap from x = 1 to x = 3 nothing meets, so whole triangles are kept or dropped. A box has
// 12 triangles, which makes the kept counts exact.
TEST(CsgBoolean, DisjointCubes) {
    const renderer::mesh a = make_box({0, 0, 0}, {1, 1, 1});
    const renderer::mesh b = make_box({3, 0, 0}, {4, 1, 1});
    const operation_result u = boolean_operation(a, b, boolean_kind::union_, k_default);
    EXPECT_EQ(u.diagnostics.kept_primary, 12);
    EXPECT_EQ(u.diagnostics.kept_operand, 12);
    EXPECT_EQ(u.diagnostics.splits, 0);
    EXPECT_NEAR(volume(u.mesh), 2.0, 1e-5);
    EXPECT_EQ(open_edges(u.mesh), "");
    const operation_result s = boolean_operation(a, b, boolean_kind::subtract, k_default);
    EXPECT_EQ(s.diagnostics.kept_primary, 12);
    // Subtract takes operand pieces from inside the primary, where they become walls of the hole.
    // Here none lie inside.
    EXPECT_EQ(s.diagnostics.kept_operand, 0);
    EXPECT_NEAR(volume(s.mesh), 1.0, 1e-5);
    const operation_result i = boolean_operation(a, b, boolean_kind::intersect, k_default);
    EXPECT_TRUE(i.mesh.triangles.empty());
    // Outside fragments get no classification record; only the kept ones are reported.
    EXPECT_TRUE(i.diagnostics.debug_triangles.empty());
}

// The boxes share the square at x = 1 and no volume. This is the case where faces are neither
// clearly inside nor clearly outside the other mesh.
TEST(CsgBoolean, TouchingCubes) {
    const renderer::mesh a = make_box({0, 0, 0}, {1, 1, 1});
    const renderer::mesh b = make_box({1, 0, 0}, {2, 1, 1});
    // The faces pressed together face opposite ways: union drops both (no inner wall).
    const operation_result u = boolean_operation(a, b, boolean_kind::union_, k_default);
    EXPECT_NEAR(volume(u.mesh), 2.0, 1e-5);
    // Dropping just one of the two pressed faces would leave its border edges unmatched, and the
    // volume check could not be relied on to show it.
    EXPECT_EQ(open_edges(u.mesh), "");
    const operation_result s = boolean_operation(a, b, boolean_kind::subtract, k_default);
    EXPECT_NEAR(volume(s.mesh), 1.0, 1e-5);
    EXPECT_EQ(open_edges(s.mesh), "");
    EXPECT_EQ(s.diagnostics.kept_operand, 0);
    // The shared square has no thickness, so the intersection must be empty and not a flat sheet.
    const operation_result i = boolean_operation(a, b, boolean_kind::intersect, k_default);
    EXPECT_TRUE(i.mesh.triangles.empty());
}

TEST(CsgBoolean, CoplanarFaces) {
    // Shares the planes y = 0, y = 1, z = 0 and z = 1 with the first box.
    const renderer::mesh a = make_box({0, 0, 0}, {1, 1, 1});
    // The overlap is the slab from x = 0.5 to x = 1 with volume 0.5, so union is 1 + 1 - 0.5 =
    // 1.5, and subtract and intersect are 0.5 each.
    const renderer::mesh b = make_box({0.5f, 0, 0}, {1.5f, 1, 1});
    // Faces lying on each other facing the same way: one copy in union and
    // intersection, none in the difference.
    for (const volume_case& c : {volume_case{"union", boolean_kind::union_, 1.5},
                                 volume_case{"subtract", boolean_kind::subtract, 0.5},
                                 volume_case{"intersect", boolean_kind::intersect, 0.5}}) {
        const operation_result r = boolean_operation(a, b, c.kind, k_default);
        EXPECT_NEAR(volume(r.mesh), c.expected, 1e-4) << c.name;
        EXPECT_EQ(open_edges(r.mesh), "") << c.name;
    }
}

// Curved meshes have no simple exact answer here, so each result is compared with an estimate made
// from the two inputs by rays, and then the three results are compared with each other.
TEST(CsgBoolean, OverlappingSpheres) {
    const renderer::mesh a = make_sphere({0, 0, 0}, 1.0f, 16, 10);
    const renderer::mesh b = make_sphere({0.9f, 0.13f, 0.07f}, 0.8f, 16, 10);
    const double va = volume(a), vb = volume(b);
    double v[3];
    for (int k = 0; k < 3; ++k) {
        // The cast ties k to the enum order: 0 is union, 1 subtract and 2 intersect. The array v
        // and the ray estimate use the same numbers, so reordering the enum breaks this test.
        const operation_result r = boolean_operation(a, b, static_cast<boolean_kind>(k), k_default);
        EXPECT_EQ(r.diagnostics.ambiguous_skipped, 0) << k;
        EXPECT_EQ(testing::open_edges(r.mesh), "") << k;
        v[k] = volume(r.mesh);
        const double estimate = testing::volume_by_rays(a, b, k, 500);
        EXPECT_NEAR(v[k], estimate, 1e-3 * estimate) << k;
    }
    // Without a real overlap the two sums below would hold trivially: v[2] = 0, v[1] = va and v[0]
    // = va + vb.
    EXPECT_GT(v[2], 0.05);
    // Subtract and intersect divide the primary between them, so their volumes add up to it.
    EXPECT_NEAR(v[1] + v[2], va, 1e-3 * va);
    // The union counts the overlap once and the two inputs count it twice, so adding the
    // intersection makes both sides equal.
    EXPECT_NEAR(v[0] + v[2], va + vb, 1e-3 * (va + vb));
}

TEST(CsgBoolean, LogLinesAndDebugRecords) {
    const renderer::mesh a = make_box({0, 0, 0}, {1, 1, 1});
    const renderer::mesh b = make_box({0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f});
    tuning_parameters t;
    // A value other than the default proves that the log prints the tuning passed in. The cut_eps
    // in the expected line stays at 1e-05, so it does not follow eps.
    t.eps = 2e-5f;
    const operation_result r = boolean_operation(a, b, boolean_kind::subtract, t);
    const auto& log = r.diagnostics.log_lines;
    // Stops here on a short log, because the next lines index its first four entries.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], fmt::format("primary kept: {}", r.diagnostics.kept_primary));
    EXPECT_EQ(log[1], fmt::format("operand kept: {}", r.diagnostics.kept_operand));
    EXPECT_EQ(log[2], fmt::format("splits: {}", r.diagnostics.splits));
    EXPECT_EQ(log[3], "tuning eps=2e-05 min_area=1e-05 max_depth=4 cut_eps=1e-05");
    // Lines for removed duplicates, removed degenerate triangles and skipped fragments come after
    // the weld line when their counts are above zero. Finding the weld line last therefore also
    // means that none of them was written.
    EXPECT_EQ(log.back(), fmt::format("vertices welded: {}", r.diagnostics.vertices_welded));
    EXPECT_GT(r.diagnostics.splits, 0);
    EXPECT_FALSE(r.diagnostics.cut_segments.empty());

    int kept_primary = 0, kept_operand = 0, classified = 0, cut = 0;
    // Sorts the records by category: 2 is a kept primary fragment, 4 a kept operand fragment, 8 a
    // classified fragment, and the remaining ones must be 1, a cut.
    for (const debug_triangle& d : r.diagnostics.debug_triangles) {
        if (d.category == 2) {
            ++kept_primary;
            EXPECT_EQ(d.color, 0x60FFA060u);
            EXPECT_EQ(d.side, 1);
            EXPECT_EQ(d.operation, 1);
            // Searching backwards from position 0 can match at the start alone, so this pins the
            // first three lines of the text and their order.
            EXPECT_EQ(d.text.rfind("category: kept_primary\nside: primary\noperation: subtract\n", 0), 0u);
            EXPECT_NE(d.text.find("rule: kept because primary rule accepted this classification\n"),
                      std::string::npos);
        } else if (d.category == 4) {
            ++kept_operand;
            EXPECT_EQ(d.color, 0x6C4094FFu);
            EXPECT_EQ(d.side, 2);
        } else if (d.category == 8) {
            ++classified;
            EXPECT_NE(d.classification, 1);  // outside fragments are not recorded
            EXPECT_NE(d.text.find("rule: debug triangle only\n"), std::string::npos);
        } else {
            ++cut;
            EXPECT_EQ(d.category, 1);
        }
    }
    // Each kept fragment leaves one record, so the records and the counters must agree.
    EXPECT_EQ(kept_primary, r.diagnostics.kept_primary);
    EXPECT_EQ(kept_operand, r.diagnostics.kept_operand);
    EXPECT_GT(classified, 0);
    EXPECT_GT(cut, 0);
    // Kept operand pieces of a subtract face into the removed volume: towards the primary's inside.
    for (const triangle& tr : r.mesh.triangles) {
        const core::vec3 c = (r.mesh.vertices[tr.indices[0]].position + r.mesh.vertices[tr.indices[1]].position +
                              r.mesh.vertices[tr.indices[2]].position) / 3.0f;
        if (c.x > 0.5f + 1e-4f && c.y > 0.5f + 1e-4f && c.z > 0.5f + 1e-4f) {
            const core::vec3 n = r.mesh.vertices[tr.indices[0]].normal;
            EXPECT_LT(n.x + n.y + n.z, 0.0f);
        }
    }
}

// An input without triangles returns early, before log lines are written, yet the material lists
// still have to come out as the kind demands.
TEST(CsgBoolean, EmptyOperandsTakeTheShortPath) {
    renderer::mesh a = make_box({0, 0, 0}, {1, 1, 1});
    // No geometry but one material, which makes it visible whether the operand's list was merged.
    // The three parallel lists are given the same length.
    renderer::mesh none;
    none.material_texture_ids = {"x"};
    none.material_textures = {nullptr};
    none.material_texture_owners.resize(1);
    const operation_result u = boolean_operation(a, none, boolean_kind::union_, k_default);
    EXPECT_EQ(u.mesh.triangles.size(), 12u);
    // The box brings no materials of its own, so its list is first padded to one empty entry, and
    // the operand's entry follows it.
    EXPECT_EQ(u.mesh.material_texture_ids, (std::vector<std::string>{"", "x"}));
    EXPECT_TRUE(u.diagnostics.log_lines.empty());
    const operation_result s = boolean_operation(a, none, boolean_kind::subtract, k_default);
    EXPECT_EQ(s.mesh.triangles.size(), 12u);
    // Subtract with an empty operand returns the primary with its own padded list, without taking
    // over the operand's material.
    EXPECT_EQ(s.mesh.material_texture_ids.size(), 1u);
    const operation_result i = boolean_operation(a, none, boolean_kind::intersect, k_default);
    EXPECT_TRUE(i.mesh.triangles.empty());
    // Intersect has no triangles left but still merges both lists, one entry from each side.
    EXPECT_EQ(i.mesh.material_texture_ids.size(), 2u);
    // Bounds of a mesh without vertices must be zero, not a leftover of the primary's box, whose
    // maximum is (1, 1, 1).
    EXPECT_EQ(i.mesh.bounds.max, (core::vec3{0, 0, 0}));

    // Empty primary: the operand's geometry with slots moved behind the primary's one entry.
    const operation_result p = boolean_operation(renderer::mesh{}, a, boolean_kind::union_, k_default);
    ASSERT_EQ(p.mesh.triangles.size(), 12u);
    EXPECT_EQ(p.mesh.vertices.size(), a.vertices.size());
    for (const triangle& t : p.mesh.triangles) EXPECT_EQ(t.material_slot, 1);
    // The primary has no vertices to put in front, so the operand's indices stay as they were.
    // EmptyPrimaryUnionPlacesTheOperandAfterThePrimaryVertices covers the shifted case.
    EXPECT_EQ(p.mesh.triangles[5].indices[2], a.triangles[5].indices[2]);
}

// Operand slots are shifted by the length of the primary's material list: with two primary
// entries, slot 0 of the operand becomes slot 2. An unshifted slot would draw the operand with the
// primary's texture.
TEST(CsgBoolean, OperandSlotsMoveBehindThePrimaryMaterials) {
    renderer::mesh a = make_box({0, 0, 0}, {1, 1, 1});
    a.material_texture_ids = {"p0", "p1"};
    a.material_textures = {nullptr, nullptr};
    a.material_texture_owners.resize(2);
    renderer::mesh b = make_box({0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f});
    b.material_texture_ids = {"o0"};
    b.shading_model = 3;
    const operation_result r = boolean_operation(a, b, boolean_kind::union_, k_default);
    EXPECT_EQ(r.mesh.material_texture_ids, (std::vector<std::string>{"p0", "p1", "o0"}));
    // The operand sets an id but no texture, so its lists differ in length. They must be padded
    // before joining, or later textures would no longer line up with their ids.
    EXPECT_EQ(r.mesh.material_textures.size(), 3u);
    // The shading model comes from the primary; the operand's 3 is not carried over.
    EXPECT_EQ(r.mesh.shading_model, 0);
    int operand_slots = 0;
    for (const triangle& t : r.mesh.triangles) {
        EXPECT_TRUE(t.material_slot == 0 || t.material_slot == 2);
        operand_slots += t.material_slot == 2;
    }
    // The kept counter is taken before duplicate faces are removed, so the triangles left in the
    // mesh are fewer by that number.
    EXPECT_EQ(operand_slots, r.diagnostics.kept_operand - r.diagnostics.duplicate_faces_removed);
}

// One operand triangle points past the vertex array, so the operand gives no usable inside or
// outside answer. The operation must report this through its counters, not fail or guess.
TEST(CsgBoolean, OperandWithBadIndexIsAmbiguous) {
    const renderer::mesh a = make_box({0, 0, 0}, {1, 1, 1});
    renderer::mesh b = make_box({0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f});
    triangle bad;
    bad.indices[0] = 500;
    b.triangles.insert(b.triangles.begin(), bad);
    const operation_result u = boolean_operation(a, b, boolean_kind::union_, k_default);
    EXPECT_GT(u.diagnostics.ambiguous_skipped, 0);
    EXPECT_EQ(u.diagnostics.kept_primary, 0);
    // The warning is given once, however many fragments were skipped; the number itself is in the
    // last log line.
    ASSERT_EQ(u.warnings.size(), 1u);
    EXPECT_EQ(u.warnings[0], "csg classification skipped ambiguous fragments");
    EXPECT_EQ(u.diagnostics.log_lines.back(),
              fmt::format("ambiguous fragments skipped: {}", u.diagnostics.ambiguous_skipped));
    const operation_result s = boolean_operation(a, b, boolean_kind::subtract, k_default);
    EXPECT_EQ(s.diagnostics.kept_primary, 0);
    // Subtract also keeps no primary fragment here, but it drops them without counting them as
    // skipped, unlike union.
    EXPECT_EQ(s.diagnostics.ambiguous_skipped, 0);
}

TEST(CsgBoolean, HugeStoredTuningStillFinishes) {
    const renderer::mesh a = make_box({0, 0, 0}, {1, 1, 1});
    const renderer::mesh b = make_sphere({1, 1, 1}, 0.6f, 8, 6);
    tuning_parameters t;
    // A depth of 2^30 and a minimum area of 0 take away both practical stops for repeated cutting.
    // The test can end only if the operation bounds its own work.
    t.max_depth = 1 << 30;
    t.min_area = 0.0f;
    const operation_result r = boolean_operation(a, b, boolean_kind::subtract, t);
    EXPECT_GT(r.mesh.triangles.size(), 0u);
}

// Covers the vertex helpers without a boolean around them. The red channel is 0, 100 and 200 at
// the corners and u is 0, 1 and 2, so the weights can be read back from the result.
TEST(CsgBooleanVertices, InterpolationAndMaterialLists) {
    fragment f;
    const core::vec3 p[3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    for (int k = 0; k < 3; ++k) {
        f.source_vertices[k].position = p[k];
        f.source_vertices[k].normal = {0, 0, 1};
        f.source_vertices[k].uv = {static_cast<float>(k), 0.0f};
        f.source_vertices[k].color = {static_cast<std::uint8_t>(k * 100), 0, 255, 255};
    }
    // (1, 0, 0) is the middle of the first edge, with weights 0.5, 0.5 and 0. That gives u = 0.5
    // and red = 50. At (6, 0, 0), further down, the weights are -2, 3 and 0, so red would be 300
    // before clamping.
    const vertex_pcu v = interpolate_vertex(f, {1, 0, 0}, false);
    EXPECT_FLOAT_EQ(v.uv.u, 0.5f);
    EXPECT_EQ(v.color.r, 50);
    EXPECT_EQ(v.base_position, (core::vec3{1, 0, 0}));
    EXPECT_EQ(interpolate_vertex(f, {1, 0, 0}, true).normal, (core::vec3{0, 0, -1}));
    // Outside the triangle the weights extrapolate; colours clamp.
    EXPECT_EQ(interpolate_vertex(f, {6, 0, 0}, false).color.r, 255);

    renderer::mesh out;
    // The fragment's own corners are separate from the source vertices. Interpolation above worked
    // before they were set, while appending needs them as the positions to write.
    f.a = p[0];
    f.b = p[1];
    f.c = p[2];
    f.source.material_slot = 4;
    f.source.alpha = 9;
    append_fragment(out, f, true);
    ASSERT_EQ(out.triangles.size(), 1u);
    EXPECT_EQ(out.vertices[1].position, p[2]);  // a, c, b when flipped
    EXPECT_EQ(out.triangles[0].material_slot, 4);
    EXPECT_EQ(out.triangles[0].alpha, 9);

    // One list has three entries and the other two are empty. All must reach the longest length,
    // since a slot indexes them in parallel.
    renderer::mesh m;
    m.material_textures = {nullptr, nullptr, nullptr};
    normalize_material_lists(m);
    EXPECT_EQ(m.material_texture_owners.size(), 3u);
    EXPECT_EQ(m.material_texture_ids.size(), 3u);
    // A mesh without materials still gets one entry, so that slot 0 exists. This is the entry that
    // shifts operand slots by one in the tests with a plain primary.
    renderer::mesh plain;
    normalize_material_lists(plain);
    EXPECT_EQ(plain.material_textures.size(), 1u);
    EXPECT_EQ(plain.material_texture_ids.size(), 1u);
}

// Guards the other tests: if the helper returned an empty string for a mesh with a hole, their
// checks for closed results would mean nothing. Removing one triangle leaves its edges without a
// partner.
TEST(CsgTestHelpers, OpenEdgeCheckSeesHoles) {
    renderer::mesh box = make_box({0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(open_edges(box), "");
    box.triangles.pop_back();
    EXPECT_NE(open_edges(box), "");
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg

namespace velmar::gamedev::renderer::csg {
namespace {

// Each face lies on its own copy and faces the same way, which is the hardest case for keeping
// exactly one. Union and intersect must give the volume once, not twice or zero, and subtract must
// leave nothing.
TEST(CsgBoolean, IdenticalOperandsLieFlushEverywhere) {
    const renderer::mesh a = testing::make_sphere({0, 0, 0}, 1.0f, 10, 6);
    const double va = testing::volume(a);
    const operation_result u = boolean_operation(a, a, boolean_kind::union_, tuning_parameters{});
    EXPECT_NEAR(testing::volume(u.mesh), va, 1e-5);
    EXPECT_EQ(testing::open_edges(u.mesh), "");
    // Of two matching faces the primary's copy survives, so nothing of the operand is counted as
    // kept.
    EXPECT_EQ(u.diagnostics.kept_operand, 0);
    EXPECT_TRUE(boolean_operation(a, a, boolean_kind::subtract, tuning_parameters{}).mesh.triangles.empty());
    const operation_result i = boolean_operation(a, a, boolean_kind::intersect, tuning_parameters{});
    EXPECT_NEAR(testing::volume(i.mesh), va, 1e-5);
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg

namespace velmar::gamedev::renderer::csg {
namespace {

// Open triangle soups: the parity ray (towards +x) from some corners of a
// triangle in the plane x = 0 crosses a far wall at x = 5 and from others does
// not, while nothing touches or cuts: classic ambiguous fragments.
using testing::soup;

// The wall catches rays from points with y > 0 (near z = 0).
const renderer::mesh k_wall = soup({{5, 0.685f, -50}, {5, 0.685f, 50}, {5, 100, 0}}, {1, 0, 0});
// First triangle: one corner outside, centroid inside. Second: one corner inside, centroid outside.
const renderer::mesh k_pair =
    soup({{0, -1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 1, 2}, {0, -1, 2}, {0, -1, 3}}, {1, 0, 0});

// A point of the pair counts as inside when its y is above 0. The first triangle has corners at y
// = -1, 1, 1 and its centroid at 1/3, so inside; the second has 1, -1, -1 and its centroid at
// -1/3, so outside. Neither is cut by the wall, so both reach the rules as mixed fragments.
TEST(CsgBoolean, AmbiguousPrimaryFragmentsFollowTheCentroidRules) {
    // Union and intersect cut straddling fragments down instead of dropping them:
    // every kept piece lies on the side its rule keeps.
    for (boolean_kind kind : {boolean_kind::union_, boolean_kind::intersect}) {
        const operation_result r = boolean_operation(k_pair, k_wall, kind, tuning_parameters{});
        EXPECT_EQ(r.diagnostics.ambiguous_skipped, 0);
        EXPECT_GT(r.diagnostics.kept_primary, 0);
        EXPECT_TRUE(r.warnings.empty());
        for (const debug_triangle& d : r.diagnostics.debug_triangles) {
            if (d.category != 2) continue;
            // Classifies the centroid of each kept piece afresh, independently of what the record
            // says about it.
            const classification c = classify_point(centroid(d.a, d.b, d.c), k_wall, 1e-5f);
            if (kind == boolean_kind::union_) {
                // The check excludes just the wrong side, because a centroid may also be
                // classified as lying on the boundary.
                EXPECT_NE(c, classification::inside);
            } else {
                EXPECT_NE(c, classification::outside);
            }
        }
    }
    // Subtract keeps the one whose centroid is outside, without counting a skip.
    const operation_result s = boolean_operation(k_pair, k_wall, boolean_kind::subtract, tuning_parameters{});
    EXPECT_EQ(s.diagnostics.ambiguous_skipped, 0);
    EXPECT_TRUE(s.warnings.empty());
    // Subtract does not cut these fragments further but decides by centroid: the first, at y =
    // 1/3, is dropped and the second, at y = -1/3, is kept whole.
    EXPECT_EQ(s.diagnostics.kept_primary, 1);
    int ambiguous_records = 0;
    // A mixed fragment first leaves a category 8 record with class 3, ambiguous. If it is kept, a
    // second record of category 2 follows the class of its centroid, so the two records of one
    // triangle differ.
    for (const debug_triangle& d : s.diagnostics.debug_triangles) {
        if (d.category == 8) {
            ++ambiguous_records;
            EXPECT_EQ(d.classification, 3);
            EXPECT_EQ(d.color, 0xB44040FFu);
            EXPECT_EQ(d.side, 1);
        } else if (d.category == 2) {
            EXPECT_EQ(d.a, (core::vec3{0, 1, 2}));
            EXPECT_EQ(d.classification, 1);  // the centroid's
            EXPECT_EQ(d.operation, 1);
            EXPECT_NE(d.text.find("classification: outside\n"), std::string::npos);
        }
    }
    EXPECT_EQ(ambiguous_records, 2);
    ASSERT_EQ(s.mesh.triangles.size(), 1u);
    EXPECT_EQ(s.mesh.vertices[s.mesh.triangles[0].indices[0]].position, (core::vec3{0, 1, 2}));
}

// The same meshes with their roles exchanged. Operand pieces of a subtract are kept when inside
// the primary, so this time the first triangle of the pair survives, and it must be turned round
// to face into the hole.
TEST(CsgBoolean, AmbiguousOperandFragmentsOfASubtractKeepTheirCentroidInsideFlipped) {
    const operation_result s = boolean_operation(k_wall, k_pair, boolean_kind::subtract, tuning_parameters{});
    EXPECT_EQ(s.diagnostics.ambiguous_skipped, 0);
    EXPECT_EQ(s.diagnostics.kept_primary, 1);  // the wall: outside the pair
    EXPECT_EQ(s.diagnostics.kept_operand, 1);
    // Points into the diagnostics of s, which stays alive and unchanged for the rest of the test.
    const debug_triangle* kept = nullptr;
    for (const debug_triangle& d : s.diagnostics.debug_triangles)
        if (d.category == 4) kept = &d;
    ASSERT_NE(kept, nullptr);
    // The record keeps the winding the fragment had before flipping; the reversal shows in the
    // output mesh, checked below.
    EXPECT_EQ(kept->a, (core::vec3{0, -1, 0}));  // the first of the pair: centroid inside
    EXPECT_EQ(kept->classification, 0);
    EXPECT_EQ(kept->side, 2);
    EXPECT_EQ(kept->color, 0x6C4094FFu);
    // Turned inside out: winding a, c, b and the normals negated.
    bool found = false;
    for (const triangle& t : s.mesh.triangles) {
        const vertex_pcu& v0 = s.mesh.vertices[t.indices[0]];
        // The wall lies at x = 5 and the pair at x = 0, so this leaves just the kept operand
        // triangle.
        if (v0.position.x != 0.0f) continue;
        found = true;
        EXPECT_EQ(v0.position, (core::vec3{0, -1, 0}));
        EXPECT_EQ(s.mesh.vertices[t.indices[1]].position, (core::vec3{0, 1, 1}));
        EXPECT_EQ(s.mesh.vertices[t.indices[2]].position, (core::vec3{0, 1, 0}));
        for (std::uint32_t i : t.indices) EXPECT_EQ(s.mesh.vertices[i].normal, (core::vec3{-1, 0, 0}));
    }
    // Without this the loop would pass when no triangle at x = 0 was written at all.
    EXPECT_TRUE(found);
    // Union and intersect resolve both operand fragments instead of skipping them.
    for (boolean_kind kind : {boolean_kind::union_, boolean_kind::intersect}) {
        const operation_result r = boolean_operation(k_wall, k_pair, kind, tuning_parameters{});
        EXPECT_EQ(r.diagnostics.ambiguous_skipped, 0);
        EXPECT_GT(r.diagnostics.kept_operand, 0);
    }
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg

namespace velmar::gamedev::renderer::csg {
namespace {

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Rebuilds the whole log from the counters and compares it in one go, so a missing, extra or
// misplaced line fails even if each line is right by itself.
TEST(CsgBoolean, LogLinesComeInTheirFixedOrderWithZeroCountsLeftOut) {
    // An overlap whose splitting leaves a few mixed fragments to refine.
    const renderer::mesh a = testing::make_sphere({0, 0, 0}, 1.0f, 16, 12);
    const renderer::mesh b = testing::make_sphere({0.9f, 0.13f, 0.07f}, 0.8f, 10, 10);
    struct row {
        boolean_kind kind;
        std::vector<std::string> refined;  // the refinement lines this overlap produces, in order
    };
    const row rows[] = {
        {boolean_kind::union_, {}},
        {boolean_kind::subtract, {"mixed primary boundary fragments rejected: ", "mixed operand fragments refined: "}},
        {boolean_kind::intersect,
         {"intersect primary fragments refined: ", "intersect operand fragments refined: "}},
    };
    for (const row& c : rows) {
        const operation_result r = boolean_operation(a, b, c.kind, tuning_parameters{});
        const diagnostics& d = r.diagnostics;
        const std::vector<std::string>& log = d.log_lines;
        std::vector<std::string> expected{fmt::format("primary kept: {}", d.kept_primary),
                                          fmt::format("operand kept: {}", d.kept_operand),
                                          fmt::format("splits: {}", d.splits),
                                          "tuning eps=1e-05 min_area=1e-05 max_depth=4 cut_eps=1e-05"};
        // The refinement counters are local to the operation: take their values from
        // the log. A line may be missing (zero count), never out of order.
        ASSERT_GE(log.size(), 4u);
        // The four fixed lines come first, so refinement lines can start at index 4.
        std::size_t at = 4;
        for (const std::string& prefix : c.refined) {
            // When a prefix does not match, the position stays and the next prefix is tried on the
            // same line. If two lines were swapped, the second prefix would match first, the other
            // line would never enter the expected list, and the final comparison would fail.
            if (at >= log.size() || !starts_with(log[at], prefix)) continue;
            EXPECT_GT(std::stoi(log[at].substr(prefix.size())), 0) << log[at];
            expected.push_back(log[at++]);
        }
        // Requires at least one refinement line, or the order check would have nothing to look at
        // for this kind.
        if (!c.refined.empty()) {
            EXPECT_GT(at, 4u) << "no refinement line for kind " << static_cast<int>(c.kind);
        }
        // From here the counters are public, so the optional lines are rebuilt from them: welded,
        // duplicates, degenerate, ambiguous, each left out at zero.
        if (d.vertices_welded > 0) expected.push_back(fmt::format("vertices welded: {}", d.vertices_welded));
        if (d.duplicate_faces_removed > 0)
            expected.push_back(fmt::format("duplicate faces removed: {}", d.duplicate_faces_removed));
        if (d.degenerate_removed > 0)
            expected.push_back(fmt::format("degenerate triangles removed: {}", d.degenerate_removed));
        if (d.ambiguous_skipped > 0) {
            expected.push_back(fmt::format("ambiguous fragments skipped: {}", d.ambiguous_skipped));
            EXPECT_EQ(r.warnings, std::vector<std::string>{"csg classification skipped ambiguous fragments"});
        } else {
            EXPECT_TRUE(r.warnings.empty());
        }
        EXPECT_EQ(log, expected) << static_cast<int>(c.kind);
    }
}

// The class number of a record selects both its colour and the name in its text, so the two tables
// below must stay in the same order: inside, outside, boundary, ambiguous.
TEST(CsgBoolean, RecordsCarryTheColoursOfTheirKind) {
    const renderer::mesh a = testing::make_box({0, 0, 0}, {1, 1, 1});
    const renderer::mesh b = testing::make_box({0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f});
    const operation_result r = boolean_operation(a, b, boolean_kind::subtract, tuning_parameters{});
    int by_class[4] = {0, 0, 0, 0};
    for (const debug_triangle& d : r.diagnostics.debug_triangles) {
        if (d.category != 8) continue;
        // These two stop the test before a class outside 0 to 3 is used as an index.
        ASSERT_GE(d.classification, 0);
        ASSERT_LT(d.classification, 4);
        ++by_class[d.classification];
        const std::uint32_t colours[4] = {0x6078D250u, 0, 0x7840DCFFu, 0xB44040FFu};
        EXPECT_EQ(d.color, colours[d.classification]);
        const char* names[4] = {"inside", "outside", "boundary", "ambiguous"};
        EXPECT_NE(d.text.find(fmt::format("classification: {}\n", names[d.classification])), std::string::npos);
        EXPECT_NE(d.text.find(d.side == 1 ? "side: primary\n" : "side: operand\n"), std::string::npos);
    }
    EXPECT_GT(by_class[0], 0);
    EXPECT_GT(by_class[2], 0);
    // Outside fragments leave no record, which is why entry 1 of the colour table is just a zero.
    EXPECT_EQ(by_class[1], 0);
    // Cut segments of the primary pass come first, then the operand's.
    const auto& cuts = r.diagnostics.cut_segments;
    // Taking the front or back of an empty vector is undefined, so the test must stop here if
    // there are no cuts.
    ASSERT_FALSE(cuts.empty());
    EXPECT_EQ(cuts.front().color, 0xFF50AAFFu);
    EXPECT_EQ(cuts.back().color, 0xFFFFDC78u);
    // A latch: once an operand colour has been seen, the following segments must have it too. The
    // order primary, operand, primary would fail at the third segment.
    bool operand_seen = false;
    for (const cut_segment& s : cuts) {
        if (s.color == 0xFFFFDC78u) operand_seen = true;
        EXPECT_EQ(s.color, operand_seen ? 0xFFFFDC78u : 0xFF50AAFFu);
    }
}

// The short path is chosen by the lack of triangles, although the primary does have vertices. The
// operand's indices must then be moved past them, or its triangles would use the loose points.
TEST(CsgBoolean, EmptyPrimaryUnionPlacesTheOperandAfterThePrimaryVertices) {
    // Triangles decide the short path, not vertices: the primary's loose vertices stay first.
    renderer::mesh loose;
    for (int i = 0; i < 3; ++i) {
        vertex_pcu v;
        v.position = {static_cast<float>(i), 7, 7};
        loose.vertices.push_back(v);
    }
    const renderer::mesh b = testing::make_box({0, 0, 0}, {1, 1, 1});
    const operation_result u = boolean_operation(loose, b, boolean_kind::union_, tuning_parameters{});
    // Sizes are settled first because the loops below index both meshes side by side.
    ASSERT_EQ(u.mesh.vertices.size(), 3 + b.vertices.size());
    ASSERT_EQ(u.mesh.triangles.size(), b.triangles.size());
    for (std::size_t i = 0; i < b.triangles.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(u.mesh.triangles[i].indices[k], b.triangles[i].indices[k] + 3);
    // The box reaches 1 on each axis and the last loose vertex is (2, 7, 7). The maximum therefore
    // proves that vertices used by no triangle still count.
    EXPECT_EQ(u.mesh.bounds.max, (core::vec3{2, 7, 7}));  // updated over every vertex
    EXPECT_TRUE(u.diagnostics.log_lines.empty());
    EXPECT_TRUE(u.diagnostics.debug_triangles.empty());
    // Subtract keeps the primary as it is; intersect keeps nothing.
    EXPECT_EQ(boolean_operation(loose, b, boolean_kind::subtract, tuning_parameters{}).mesh.vertices.size(), 3u);
    EXPECT_TRUE(boolean_operation(loose, b, boolean_kind::intersect, tuning_parameters{}).mesh.vertices.empty());
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg

namespace velmar::gamedev::renderer::csg {
namespace {

// Builds a fragment with just its source vertices set, which is what interpolation takes its
// weights from. Red values of 0, 90 and 255 and u values of 0, 1 and 2 make the weights visible in
// the result.
fragment source_fragment(core::vec3 p0, core::vec3 p1, core::vec3 p2, core::vec3 normal) {
    fragment f;
    const core::vec3 p[3] = {p0, p1, p2};
    const std::uint8_t reds[3] = {0, 90, 255};
    for (int k = 0; k < 3; ++k) {
        f.source_vertices[k].position = p[k];
        f.source_vertices[k].normal = normal;
        f.source_vertices[k].color = {reds[k], 0, 0, 255};
        f.source_vertices[k].uv = {static_cast<float>(k), 0.0f};
    }
    return f;
}

// Walks down the fallbacks: corner normals, then the face normal, then +y. In the last check (-3,
// 0, 0) has weights 4, -3 and 0, so red would be 4 * 0 - 3 * 90 = -270, which must become 0 and
// not wrap round in a byte.
TEST(CsgBooleanVertices, InterpolationFallbacks) {
    // Zero normals: the source face's normal, negated when flipped.
    const fragment flat = source_fragment({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0});
    EXPECT_EQ(interpolate_vertex(flat, {0.2f, 0.2f, 0}, false).normal, (core::vec3{0, 0, 1}));
    // The base normal follows the same fallback and the same flip as the normal.
    EXPECT_EQ(interpolate_vertex(flat, {0.2f, 0.2f, 0}, true).base_normal, (core::vec3{0, 0, -1}));
    // A degenerate source weighs its corners equally; with no face normal either, +y.
    const fragment line = source_fragment({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0});
    // The three corners lie on one line, so the area is zero and real weights would need a
    // division by zero. With a third each, u is (0 + 1 + 2) / 3 = 1, while the position stays the
    // one passed in.
    const vertex_pcu v = interpolate_vertex(line, {5, 5, 5}, false);
    EXPECT_EQ(v.normal, (core::vec3{0, 1, 0}));
    EXPECT_EQ(v.color.r, 115);  // (0 + 90 + 255) / 3, truncated
    EXPECT_FLOAT_EQ(v.uv.u, 1.0f);
    EXPECT_EQ(v.position, (core::vec3{5, 5, 5}));
    // Negative extrapolated colours clamp to 0.
    EXPECT_EQ(interpolate_vertex(flat, {-3, 0, 0}, false).color.r, 0);
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg

namespace velmar::gamedev::renderer::csg {
namespace {

// Computes the split count a second way, by cutting each triangle directly, and expects the
// operation's own counter to match for both passes together.
TEST(CsgBoolean, SplitsCountEveryExtraPieceOfBothPasses) {
    const renderer::mesh a = testing::make_box({0, 0, 0}, {1, 1, 1});
    const renderer::mesh b = testing::make_box({0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f});
    // Each cut replaces one fragment by n pieces: n - 1 more fragments, n - 1 more splits.
    auto extra_pieces = [](const renderer::mesh& self, const renderer::mesh& other) {
        // A triangle that is not cut comes back as one piece and adds 0; one cut into four pieces
        // adds 3.
        int extra = 0;
        for (const triangle& t : self.triangles)
            extra += static_cast<int>(split_triangle_by_mesh(self, t, other, nullptr, 0).size()) - 1;
        return extra;
    };
    const int primary_extra = extra_pieces(a, b);
    const int operand_extra = extra_pieces(b, a);
    // Both passes must really cut something, or a counter that missed one of them could still
    // match the sum.
    ASSERT_GT(primary_extra, 0);
    ASSERT_GT(operand_extra, 0);
    const int extra = primary_extra + operand_extra;
    // The total is the same for the three kinds, because the kind decides which pieces are kept,
    // not how these two boxes cut each other.
    for (boolean_kind kind : {boolean_kind::union_, boolean_kind::subtract, boolean_kind::intersect})
        EXPECT_EQ(boolean_operation(a, b, kind, tuning_parameters{}).diagnostics.splits, extra);
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg
