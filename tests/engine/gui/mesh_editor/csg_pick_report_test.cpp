/*
 * Checks the text report that explains why a triangle of a CSG result was kept. Most tests fill an
 * auxiliary block with hand-made debug triangles and compare the report built from it, whole or in
 * fragments. One test calls the label and reason functions alone, and the last drives the mouse
 * over a preview and receives the report through a callback. The report tests select the same
 * right triangle, so their differing matches come from the debug triangles.
 */
#include "engine/gui/mesh_editor/csg_pick_report.h"

#include <gtest/gtest.h>

#include "preview_fixture.h"

namespace preview_test {
namespace {

using renderer::csg::debug_triangle;

// The numbers are the raw codes the report turns into words. As the tests below show, side 0, 1, 2
// print as none, primary, operand; operation 0 and 1 as union and subtract; classification 0 to 3
// as inside, outside, boundary, ambiguous.
debug_triangle debug(core::vec3 a, core::vec3 b, core::vec3 c, int flags, int side, int operation, int cls,
                     std::uint32_t s0, std::uint32_t s1, std::uint32_t s2, std::string text = {}) {
    debug_triangle d;
    d.a = a;
    d.b = b;
    d.c = c;
    d.category = flags;
    d.side = side;
    d.operation = operation;
    d.classification = cls;
    d.source.indices[0] = s0;
    d.source.indices[1] = s1;
    d.source.indices[2] = s2;
    d.text = std::move(text);
    return d;
}

// The opening that matched and unmatched reports share for the rig's triangle. The centroid is (0
// + 1 + 0) / 3 = 0.333333 in x and y, and the area is half of a 1 by 1 square.
const char* const header =
    "selected_output_triangle\nindices: 0, 1, 2\na: (0.000000, 0.000000, 0.000000)\nb: (1.000000, 0.000000, 0.000000)\n"
    "c: (0.000000, 1.000000, 0.000000)\ncentroid: (0.333333, 0.333333, 0.000000)\nnormal: (0.000000, 0.000000, 1.000000)\n"
    "area: 0.500000\n";

// The report reads the members through pointers, so a test can change the block and call report()
// again on the same rig.
struct report_rig {
    renderer::mesh mesh = triangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    engine::object_asset_auxiliary_block block;
    std::string report() const { return engine::gui::build_csg_pick_report(&mesh, &block, 0); }
};

// Matching ignores the order of corners, and the matches are ranked: the exact kept triangle comes
// first although it was stored second.
TEST(CsgPickReport, ExactKeptFragmentExplainsTheTriangle) {
    report_rig rig;
    const core::vec3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0}, dx{0.0005f, 0, 0};
    // The third entry moves all corners by 0.0005, so its centroid is 0.0005 away and it still
    // counts. The fourth moves one corner by 0.005, which shifts the centroid by 0.005 / 3, about
    // 0.0017, and it is left out: three candidates of four.
    rig.block.debug_triangles = {
        debug(b, c, a, 1, 0, 1, 3, 1, 2, 3),                                  // exact, corners in another order
        debug(a, b, c, 2, 1, 1, 1, 4, 5, 6, "primary math\n"),                // exact kept primary
        debug(a + dx, b + dx, c + dx, 8, 2, 1, 0, 7, 8, 9),                   // near: centroid 0.0005 away
        debug(a + dx * 10.0f, b, c, 4, 2, 1, 0, 9, 9, 9),                     // neither exact nor near
    };
    // The whole text is compared, so a change of wording, section order or number format fails
    // here. The category list follows the ranking too, with kept_primary before cut_fragment.
    EXPECT_EQ(rig.report(),
              std::string(header) +
                  "\nanalysis\ncandidate_matches: 3\nexact_geometry_matches: 2\nexact_match_categories: kept_primary, "
                  "cut_fragment\nprovenance_status: complete_keep_provenance\n\nmatched_csg_debug\ncategory: "
                  "kept_primary\nside: primary\noperation: subtract\nclassification: outside\nsource_indices: 4, 5, "
                  "6\nmatched_centroid_distance: 0.000000\nmatched_exact_geometry: yes\nreason: Rendered because "
                  "subtract keeps primary fragments classified as outside or boundary against the operand. This "
                  "fragment was classified as outside.\n"
                  "\nall_candidate_matches\n"
                  "[0] category=kept_primary side=primary op=subtract class=outside exact=yes dist=0.000000 "
                  "source_indices=(4, 5, 6)\n"
                  "[1] category=cut_fragment side=none op=subtract class=ambiguous exact=yes dist=0.000000 "
                  "source_indices=(1, 2, 3)\n"
                  "[2] category=classification side=operand op=subtract class=inside exact=no dist=0.000500 "
                  "source_indices=(7, 8, 9)\n"
                  "\nmatched_debug_math\nprimary math\n");
}

// An exact geometric match is not enough for complete provenance: a cut fragment shows where
// clipping happened, so the report stays incomplete without a kept category.
TEST(CsgPickReport, SplitMarkersOnlyNoMatchAndNoTriangle) {
    report_rig rig;
    rig.block.debug_triangles = {debug({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 0, 0, 3, 0, 0, 0)};
    const std::string split = rig.report();
    EXPECT_NE(split.find("provenance_status: incomplete_only_split_or_classification_context\n"), std::string::npos);
    EXPECT_NE(split.find("reason: Nearest matched debug triangle is only a split/cut fragment marker. It explains where "
                         "clipping happened, not why the final output triangle survived.\n"),
              std::string::npos);
    EXPECT_NE(split.find("\nmatched_debug_math\nNo matched debug text.\n"), std::string::npos);

    // Without any candidate the analysis, candidate list and math sections are left out, and one
    // sentence follows the header.
    rig.block.debug_triangles.clear();
    EXPECT_EQ(rig.report(), std::string(header) +
                                "\nmatched_csg_debug\nNo matched debug triangle found. The selected output triangle was "
                                "not associated with stored CSG reasoning.\n");
    // A null mesh and a corner index beyond the vertices (40 in a one-triangle mesh) give the same
    // short message in place of a report.
    EXPECT_EQ(engine::gui::build_csg_pick_report(nullptr, &rig.block, 0), "No triangle information available.");
    renderer::mesh broken = rig.mesh;
    broken.triangles[0].indices[2] = 40;
    EXPECT_EQ(engine::gui::build_csg_pick_report(&broken, &rig.block, 0), "No triangle information available.");
}

// The count covers all 14 matches while the list stops after twelve, [0] to [11].
TEST(CsgPickReport, ManyCandidatesListTwelve) {
    report_rig rig;
    for (int i = 0; i < 14; ++i)
        rig.block.debug_triangles.push_back(debug({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 4, 2, 0, 2, i, i, i));
    const std::string r = rig.report();
    EXPECT_NE(r.find("candidate_matches: 14\n"), std::string::npos);
    EXPECT_NE(r.find("[11] category=kept_operand side=operand op=union class=boundary exact=yes"), std::string::npos);
    EXPECT_EQ(r.find("[12]"), std::string::npos);
    EXPECT_NE(r.find("reason: Rendered because the operand keep rule accepted classification boundary.\n"), std::string::npos);
}

TEST(CsgPickReport, LabelsAndKeepReasons) {
    // The category is a set of bits and one label wins: 2 before 4, 4 before 8, 8 before 1. So 6
    // (2 + 4) is kept_primary, 12 (4 + 8) is kept_operand and 9 (8 + 1) is classification; 16
    // holds none of these bits.
    const struct {
        int flags;
        const char* label;
    } labels[] = {{2, "kept_primary"}, {6, "kept_primary"}, {4, "kept_operand"}, {12, "kept_operand"},
                  {8, "classification"}, {9, "classification"}, {1, "cut_fragment"}, {0, "unknown"}, {16, "unknown"}};
    for (const auto& l : labels) EXPECT_STREQ(engine::gui::csg_category_label(l.flags), l.label) << l.flags;
    // Subtract has its own sentence for a kept operand, while other kept cases here get the
    // general one. A classification outside the known codes, such as 9, reads as unknown, and a
    // category without bits has no reason.
    const struct {
        int flags, operation, cls;
        const char* reason;
    } reasons[] = {
        {4, 1, 0, "Rendered because subtract keeps operand fragments only when they are classified as inside the "
                  "primary mesh. This fragment was classified as inside."},
        {2, 0, 2, "Rendered because the primary keep rule accepted classification boundary."},
        {2, 2, 9, "Rendered because the primary keep rule accepted classification unknown."},
        {8, 1, 3, "Nearest matched debug triangle is classification-only with classification ambiguous. This usually "
                  "means the selected output triangle was not stored as a kept-fragment debug triangle."},
        {0, 1, 0, "No structured keep reason available."},
    };
    for (const auto& r : reasons) {
        debug_triangle d;
        d.category = r.flags;
        d.operation = r.operation;
        d.classification = r.cls;
        EXPECT_EQ(engine::gui::csg_keep_reason(d), r.reason);
    }
}

TEST(CsgPickReport, RightClickInThePerspectiveViewDeliversTheReport) {
    renderer::mesh mesh = triangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    preview p;
    place(p, 200.0f, 160.0f, &mesh);
    std::vector<debug_triangle> got;
    p.on_csg_pick_report = [&](const debug_triangle& d) { got.push_back(d); };
    ui_driver ui(200, 160);
    // Each mouse event gets a frame of its own, so the preview sees the move, the press and the
    // release one after another.
    auto right_click = [&](float x, float y) {
        ui.move(x, y);
        ui.frame_of(p);
        ui.press(x, y, 1);
        ui.frame_of(p);
        ui.release(x, y, 1);
        ui.frame_of(p);
    };
    right_click(150.0f, 120.0f);  // no picked face yet
    EXPECT_TRUE(got.empty());
    // Face 0 is a valid pick, so the check for a picked face must not treat zero as none.
    p.picked_face = 0;
    right_click(50.0f, 40.0f);  // TOP view
    EXPECT_TRUE(got.empty());
    right_click(150.0f, 120.0f);
    ASSERT_EQ(got.size(), 1u);
    const debug_triangle& d = got[0];
    // The preview was given no CSG data, so the text equals a report built with a null block.
    EXPECT_EQ(d.text, engine::gui::build_csg_pick_report(&mesh, nullptr, 0));
    // The report travels in the text of a debug triangle whose other fields are neutral: no
    // category, side or operation, and classification 3, ambiguous. The corner comes from the
    // picked face.
    EXPECT_EQ(d.color, 0xff4040ffu);
    EXPECT_EQ(d.category, 0);
    EXPECT_EQ(d.side, 0);
    EXPECT_EQ(d.operation, 0);
    EXPECT_EQ(d.classification, 3);
    EXPECT_EQ(d.source.indices[0], 0u);
    EXPECT_EQ(d.source.alpha, 255);
    EXPECT_EQ(d.a, (core::vec3{0, 0, 0}));
}

}  // namespace
}  // namespace preview_test
