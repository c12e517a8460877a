/*
 * Checks which mesh elements end up in a preview's selection after mouse clicks and after box
 * selections. The click tests project a model point to its pixel, send move, press and release
 * there, then read the public fields the preview has updated. The box tests skip the input path
 * and call box_select with a view, a rectangle and an operation. The last test recomputes the
 * expected lists by brute force and compares them with what box_select returns. The selection
 * carries over between calls on one preview, so a step that needs a known start sets or clears it
 * first.
 */
#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

#include "engine/gui/mesh_editor/preview_geometry.h"
#include "preview_fixture.h"

namespace preview_test {
namespace {

using entry = preview::selection_entry;

// Runs a frame after each input change, so the preview meets hover, button down and button up as
// three separate states. Press and release share one point, which keeps this a click rather than a
// drag.
void click(ui_driver& ui, preview& p, float x, float y) {
    ui.move(x, y);
    ui.frame_of(p);
    ui.press(x, y);
    ui.frame_of(p);
    ui.release(x, y);
    ui.frame_of(p);
}

// Keeps the order of the selection, so comparing the result with a list also checks the order in
// which elements were added. Kind and id are dropped; tests that care about them read the entries
// directly.
std::vector<std::uint64_t> indices(const preview& p) {
    std::vector<std::uint64_t> out;
    for (const entry& e : p.selection) out.push_back(e.index);
    return out;
}

// FRONT view alone, 200 x 200: a model unit is 40 px around the mesh's centre.
struct front_rig {
    ui_driver ui{200, 200};
    preview p;
    renderer::mesh mesh;
    explicit front_rig(renderer::mesh m) : mesh(std::move(m)) {
        place(p, 200.0f, 200.0f, &mesh);
        // The view number and the 200 x 200 rectangle must match the ones that at() projects with,
        // or clicks would land elsewhere than the model points they are meant for.
        p.maximized_view = 2;
    }
    preview::projected_vertex at(core::vec3 q) const { return p.project_ortho(q, 2, {0, 0, 200, 200}); }
};

TEST(MeshPreviewPicking, ClickPicksPerModeWithModifiers) {
    // Two separate triangles side by side, seen from the front.
    front_rig rig(triangles({{-2, -1, 0}, {-0.5f, -1, 0}, {-1.25f, 1, 0}, {0.5f, -1, 0}, {2, -1, 0}, {1.25f, 1, 0}}));
    // The lists are vertex, corner, face and edge ids in that order. The edge list is left empty
    // on purpose, so that one case below can show an entry with id 0.
    rig.p.set_element_ids({11, 12, 13, 14, 15, 16}, {21, 22, 23, 24, 25, 26}, {31, 32}, {});
    struct modifier {
        std::uint16_t key;  // 0xffff: none
        op expected;
    };
    const modifier modifiers[] = {{0xffff, op::replace}, {56, op::add},    {60, op::add},    {55, op::toggle}, {54, op::toggle},
                                  {59, op::toggle},      {62, op::toggle}, {58, op::remove}, {61, op::remove}};
    const auto right = rig.at({1.25f, -0.3f, 0});
    for (const modifier& m : modifiers) {
        rig.p.element_mode = kind::face;
        // Triangle 0 is selected and triangle 1 gets the click. Replace leaves {1}, add and toggle
        // both give {0, 1} because triangle 1 was absent, and remove leaves {0} because there was
        // nothing to take out. Add and toggle look alike here, so pending_op is what tells them
        // apart.
        rig.p.selection = {{kind::face, 31, 0}};
        if (m.key != 0xffff) runtime::key_down(rig.ui.keys, m.key, 0);
        click(rig.ui, rig.p, right.x, right.y);
        if (m.key != 0xffff) runtime::key_up(rig.ui.keys, m.key, 0);
        EXPECT_EQ(rig.p.pending_op, m.expected) << m.key;
        switch (m.expected) {
            case op::replace: EXPECT_EQ(indices(rig.p), (std::vector<std::uint64_t>{1})); break;
            case op::add:
            case op::toggle: EXPECT_EQ(indices(rig.p), (std::vector<std::uint64_t>{0, 1})); break;
            case op::remove: EXPECT_EQ(indices(rig.p), (std::vector<std::uint64_t>{0})); break;
        }
        // The picked face follows the click even for remove, where triangle 1 does not enter the
        // selection.
        EXPECT_EQ(rig.p.picked_face, 1);
    }

    struct mode_case {
        kind mode;
        core::vec3 where;
        entry expected;
        int picked_face;
    };
    // At 40 px per unit the vertex and corner points lie 0.05 units, or 2 px, off their target on
    // each axis, and the edge point lies 0.8 px outside edge 0. These modes therefore accept a
    // near miss. The corner index is triangle * 3 + corner, so corner 1 of triangle 0 is 1.
    const mode_case cases[] = {
        {kind::object, {-1.25f, -0.3f, 0}, {kind::object, 0, 0}, -1},
        {kind::face, {-1.25f, -0.3f, 0}, {kind::face, 31, 0}, 0},
        {kind::vertex, {0.45f, -0.95f, 0}, {kind::vertex, 14, 3}, -1},
        {kind::corner, {-0.45f, -0.95f, 0}, {kind::corner, 22, 1}, -1},
        {kind::edge, {-1.25f, -1.02f, 0}, {kind::edge, 0, 0}, -1},  // no edge ids given
    };
    for (const mode_case& c : cases) {
        rig.p.element_mode = c.mode;
        rig.p.selection.clear();
        // A leftover value that no case expects: modes other than face must reset it to -1, not
        // just leave it alone.
        rig.p.picked_face = 5;
        const auto q = rig.at(c.where);
        click(rig.ui, rig.p, q.x, q.y);
        ASSERT_EQ(rig.p.selection.size(), 1u) << static_cast<int>(c.mode);
        EXPECT_EQ(rig.p.selection[0].kind, c.expected.kind);
        EXPECT_EQ(rig.p.selection[0].element_id, c.expected.element_id) << static_cast<int>(c.mode);
        EXPECT_EQ(rig.p.selection[0].index, c.expected.index) << static_cast<int>(c.mode);
        EXPECT_EQ(rig.p.picked_face, c.picked_face);
    }
    // Empty space: nothing picked, the selection stays.
    rig.p.element_mode = kind::face;
    rig.p.selection = {{kind::face, 31, 0}};
    // 90 px from the centre is 2.25 units, while the mesh reaches only 1 unit up or down. The
    // operation is replace, yet a click that hits nothing does not empty the selection.
    click(rig.ui, rig.p, 100.0f, 190.0f);
    EXPECT_EQ(indices(rig.p), (std::vector<std::uint64_t>{0}));
}

TEST(MeshPreviewPicking, TieBreaksAndCanonicalVertices) {
    // Vertices 0 and 3 coincide (a seam without ids); vertex 6 lies exactly behind vertex 7 in the front view.
    front_rig rig(triangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {-1, 0, 0}, {0, -1, 0},
                             {1, 1, -1}, {1, 1, 1}, {1.5f, 1.5f, 0}}));
    EXPECT_EQ(rig.p.canonical_vertex(3), 0u);
    EXPECT_EQ(rig.p.canonical_vertex(0), 0u);
    // The mesh has 9 vertices, so 99 is out of range and gives the all-ones value instead of an
    // index.
    EXPECT_EQ(rig.p.canonical_vertex(99), ~std::uint64_t{0});
    rig.p.element_mode = kind::vertex;
    auto q = rig.at({0, 0, 0});
    // Vertices 0 and 3 are both 2 px away. One entry with index 0 must come out, not the seam copy
    // and not both.
    click(rig.ui, rig.p, q.x + 2.0f, q.y);
    ASSERT_EQ(rig.p.selection.size(), 1u);
    EXPECT_EQ(rig.p.selection[0].index, 0u);
    // Equal distances: the nearer depth (z = 1 gives depth -1) wins.
    rig.p.selection.clear();
    q = rig.at({1, 1, 0});
    // Vertices 6 and 7 project to the same pixel, 1 px from the click. The winner has the higher
    // index, so depth decides here and not the order in the mesh.
    click(rig.ui, rig.p, q.x, q.y + 1.0f);
    ASSERT_EQ(rig.p.selection.size(), 1u);
    EXPECT_EQ(rig.p.selection[0].index, 7u);
    // 10 px away from every vertex: nothing.
    rig.p.selection.clear();
    // The point is the middle of a square of four vertex positions, each 20 px away on both axes.
    // After the shift the nearest is still 18 px and 17 px off, about 25 px in all.
    q = rig.at({0.5f, 0.5f, 0});
    click(rig.ui, rig.p, q.x + 2.0f, q.y - 3.0f);
    EXPECT_TRUE(rig.p.selection.empty());

    // With ids the first vertex carrying the id is canonical, even when positions differ.
    rig.p.set_element_ids({0, 0, 5, 0, 0, 5, 0, 0, 0}, {}, {}, {});
    // Vertices 2 and 5 share id 5 but lie at different places, so the id wins over position.
    // Vertex 3 has id 0, which counts as no id, and still falls back to the matching position of
    // vertex 0.
    EXPECT_EQ(rig.p.canonical_vertex(5), 2u);
    EXPECT_EQ(rig.p.canonical_vertex(3), 0u);
}

TEST(MeshPreviewPicking, BoxSelectionCandidatesAndVisibility) {
    // A near square (z = 1) hiding a far triangle (z = -1) at the centre; a seam copy of vertex 0.
    front_rig rig(triangles({{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
                             {-0.5f, -0.5f, -1}, {0.5f, -0.5f, -1}, {0, 0.5f, -1}}));
    auto select_all = [&](kind mode, op o, int scope) {
        rig.p.element_mode = mode;
        rig.p.selection_scope = scope;
        // The rectangle covers the whole view, so only the mode and the scope decide the result.
        // Scope 0 keeps what is visible; scope 1 also takes what is hidden behind other triangles.
        rig.p.box_select(2, 0.0f, 0.0f, 199.0f, 199.0f, o);
        return indices(rig.p);
    };
    // Vertex 3 repeats vertex 0, vertex 4 repeats vertex 2: only canonical vertices; the far ones hidden.
    EXPECT_EQ(select_all(kind::vertex, op::replace, 0), (std::vector<std::uint64_t>{0, 1, 2, 5}));
    EXPECT_EQ(select_all(kind::vertex, op::replace, 1), (std::vector<std::uint64_t>{0, 1, 2, 5, 6, 7, 8}));
    EXPECT_EQ(select_all(kind::face, op::replace, 0), (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(select_all(kind::face, op::replace, 1), (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(select_all(kind::corner, op::replace, 0), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5}));
    // Edges are index pairs: the square's split diagonal is two edges; the far edges' midpoints are hidden.
    EXPECT_EQ(select_all(kind::edge, op::replace, 0), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5}));
    // Three triangles with no shared indices give 3 * 3 = 9 edges, the 3 hidden ones included.
    EXPECT_EQ(select_all(kind::edge, op::replace, 1).size(), 9u);
    EXPECT_EQ(select_all(kind::object, op::replace, 0), (std::vector<std::uint64_t>{0}));

    // Over empty space: replace empties, add keeps.
    rig.p.element_mode = kind::object;
    // The square spans pixels 60 to 140 on both axes, so a rectangle ending at 20 holds no
    // candidate. The object selected by the last call above is what add has to keep.
    rig.p.box_select(2, 0.0f, 0.0f, 20.0f, 20.0f, op::add);
    EXPECT_EQ(rig.p.selection.size(), 1u);
    rig.p.box_select(2, 0.0f, 0.0f, 20.0f, 20.0f, op::replace);
    EXPECT_TRUE(rig.p.selection.empty());
    // A rectangle off the view or a bad view: nothing at all.
    int fired = 0;
    rig.p.on_selection_changed = [&] { ++fired; };
    rig.p.box_select(2, 300.0f, 300.0f, 400.0f, 400.0f, op::replace);
    rig.p.box_select(7, 0.0f, 0.0f, 100.0f, 100.0f, op::replace);
    EXPECT_EQ(fired, 0);
}

TEST(MeshPreviewPicking, VertexOnTheSurfaceThatOccludesItIsVisible) {
    // The square's own corner vertices sit exactly on it: the 0.001 tolerance keeps them.
    front_rig rig(triangles({{-1, -1, 0.3f}, {1, -1, 0.3f}, {1, 1, 0.3f}}));
    rig.p.element_mode = kind::vertex;
    // Each vertex is tested against the triangle it belongs to. Interpolated depth can differ from
    // the vertex's own depth by rounding, and without the tolerance such a vertex could hide
    // itself.
    rig.p.box_select(2, 0.0f, 0.0f, 199.0f, 199.0f, op::replace);
    EXPECT_EQ(rig.p.selection.size(), 3u);
}

// The visibility test as written: every projected triangle for every candidate.
bool literal_visible(const std::vector<engine::gui::screen_point>& pts, const renderer::mesh& m, float x, float y, float d) {
    // Stays infinite when no triangle covers the point, and the point then counts as visible.
    float nearest = std::numeric_limits<float>::infinity();
    for (const renderer::triangle& t : m.triangles) {
        if (t.indices[0] >= pts.size() || t.indices[1] >= pts.size() || t.indices[2] >= pts.size()) continue;
        const auto &a = pts[t.indices[0]], &b = pts[t.indices[1]], &c = pts[t.indices[2]];
        if (!engine::gui::triangle_contains(x, y, a, b, c)) continue;
        const float z = engine::gui::interpolate_triangle_depth(x, y, a, b, c);
        if (z < nearest) nearest = z;
    }
    // Smaller depth is nearer. With the square at depth -1 and a candidate at 1, 1 > -0.999 holds
    // and the candidate is hidden; a candidate at exactly -1 stays visible.
    return !(std::isfinite(nearest) && d > nearest + 0.001f);
}

TEST(MeshPreviewPicking, GridVisibilityAndCachedTwinsMatchTheLiteralForm) {
    for (std::uint32_t seed : {3u, 17u}) {
        const renderer::mesh m = seeded_mesh(seed, 600);
        for (int view : {0, 3}) {
            preview p;
            place(p, 300.0f, 240.0f, &m);
            p.maximized_view = view;
            const preview::view_rect r{0, 0, 300, 240};
            std::vector<engine::gui::screen_point> pts;
            for (const auto& v : m.vertices) {
                // View 3 is the perspective view and the others are orthographic. The points must
                // come from the preview's own projection, so that a mismatch below points to the
                // selection and not to the projection.
                const auto q = view == 3 ? p.project_perspective(v.position, r) : p.project_ortho(v.position, view, r);
                pts.push_back({q.x, q.y, q.depth});
            }
            const float bx0 = 40.0f, by0 = 30.0f, bx1 = 250.0f, by1 = 200.0f;
            // All four borders are inclusive.
            auto in = [&](float x, float y) { return x >= bx0 && x <= bx1 && y >= by0 && y <= by1; };
            // Literal candidates per mode.
            std::vector<std::uint64_t> faces, vertices, corners;
            for (std::size_t t = 0; t < m.triangles.size(); ++t) {
                const auto& idx = m.triangles[t].indices;
                const auto &a = pts[idx[0]], &b = pts[idx[1]], &c = pts[idx[2]];
                const float cx = (a.x + b.x + c.x) / 3.0f, cy = (a.y + b.y + c.y) / 3.0f;
                // A face is judged by one point, the average of its projected corners, with the
                // average of their depths. A face whose centre is covered is left out even if a
                // corner shows.
                if (in(cx, cy) && literal_visible(pts, m, cx, cy, (a.depth + b.depth + c.depth) / 3.0f)) faces.push_back(t);
                for (int k = 0; k < 3; ++k)
                    if (in(pts[idx[k]].x, pts[idx[k]].y) && literal_visible(pts, m, pts[idx[k]].x, pts[idx[k]].y, pts[idx[k]].depth))
                        corners.push_back(t * 3 + static_cast<std::size_t>(k));
            }
            for (std::size_t i = 0; i < m.vertices.size(); ++i) {
                // The canonical vertex is the lowest index within 1e-5 units, written here as a
                // squared distance of 1e-10. No ids are set, so position alone counts. Scanning j
                // upwards and stopping at the first match gives the lowest.
                std::size_t canonical = i;
                for (std::size_t j = 0; j < i; ++j) {
                    const core::vec3 d = m.vertices[j].position - m.vertices[i].position;
                    if (d.x * d.x + d.y * d.y + d.z * d.z <= 1e-10f) {
                        canonical = j;
                        break;
                    }
                }
                EXPECT_EQ(p.canonical_vertex(i), canonical);
                if (canonical == i && in(pts[i].x, pts[i].y) && literal_visible(pts, m, pts[i].x, pts[i].y, pts[i].depth))
                    vertices.push_back(i);
            }
            const struct {
                kind mode;
                const std::vector<std::uint64_t>& expected;
            } modes[] = {{kind::face, faces}, {kind::vertex, vertices}, {kind::corner, corners}};
            // The expected lists were filled in ascending index order, and box_select must return
            // that same order.
            for (const auto& c : modes) {
                p.element_mode = c.mode;
                p.box_select(view, bx0, by0, bx1, by1, op::replace);
                EXPECT_EQ(indices(p), c.expected) << "seed " << seed << " view " << view << " mode " << static_cast<int>(c.mode);
                // Guards against two empty lists agreeing, which would prove nothing.
                EXPECT_FALSE(c.expected.empty());
            }
        }
    }
}

}  // namespace
}  // namespace preview_test
