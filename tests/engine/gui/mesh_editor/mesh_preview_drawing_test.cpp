/*
 * Draws the mesh preview into surfaces in memory and checks the pixels. Whole pictures are
 * compared with goldens, single pixels are read where a projected point must land, and two buffers
 * are compared byte by byte where two ways of drawing must agree. Each case places a mesh into a
 * preview, sets the view, mode and overlay fields directly and then calls draw, so these fields
 * must be set before it. One case has no expectations and only has to run through with non-finite
 * and huge numbers; the last checks the layout, projections and pans without drawing.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/owned_pixels.h"
#include "preview_fixture.h"

namespace preview_test {
namespace {

// Copies the whole surface as tightly packed rows of four bytes a pixel. The width is widened
// first, so the product is not computed in int.
std::vector<std::uint8_t> bytes_of(const core::pixel_data& s) {
    return std::vector<std::uint8_t>(s.pixels, s.pixels + static_cast<std::size_t>(s.width) * s.height * 4);
}

// The pixel starts at (y * width + x) * 4: on a surface 200 wide, (3, 2) is at byte 1612. There is
// no range check, so the point must lie on the surface.
std::array<std::uint8_t, 4> pixel_at(const core::pixel_data& s, int x, int y) {
    const std::uint8_t* p = s.pixels + (static_cast<std::size_t>(y) * s.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A 64 x 8 texture: left half red, right half blue.
core::owned_pixels split_texture() {
    core::owned_pixels t(64, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = t->pixels + (y * 64 + x) * 4;
            p[0] = x < 32 ? 255 : 0;
            p[2] = x < 32 ? 0 : 255;
            p[3] = 255;
        }
    return t;
}

// A 4 x 4 checker texture for the golden cubes.
core::owned_pixels checker() {
    core::owned_pixels t(4, 4);
    for (int i = 0; i < 16; ++i) {
        // Column plus row, even is light: i = 5 is column 1, row 1, sum 2, light; i = 4 is column
        // 0, row 1, dark.
        const bool light = ((i % 4) + (i / 4)) % 2 == 0;
        std::uint8_t* p = t->pixels + i * 4;
        p[0] = light ? 240 : 60;
        p[1] = light ? 220 : 90;
        p[2] = light ? 120 : 200;
        p[3] = 255;
    }
    return t;
}

// A cube in a small preview with a fixed camera, so the goldens repeat. The preview is given the
// address of the rig's own mesh, so a rig must not be moved.
struct golden_rig {
    core::owned_pixels surface{260, 200};
    preview p;
    renderer::mesh mesh = cube();

    golden_rig() {
        place(p, 260.0f, 200.0f, &mesh);
        // Turned on both axes, so the perspective view does not look straight at one face.
        p.yaw = 0.6f;
        p.pitch = 0.45f;
    }
    // Returns the rig's own surface: the reference lives as long as the rig, and another draw
    // changes its pixels.
    const core::pixel_data& draw() {
        p.draw(surface.get());
        return *surface.get();
    }
};

TEST(MeshPreviewDrawing, CubeInFourViewsPerDisplayMode) {
    core::owned_pixels texture = checker();
    const struct {
        preview::mode m;
        const char* name;
    } modes[] = {{preview::mode::wireframe, "cube_wireframe"}, {preview::mode::solid, "cube_solid"},
                 {preview::mode::textured, "cube_textured"}};
    for (const auto& c : modes) {
        // A new rig for each mode, so no state carries over from the picture before.
        golden_rig rig;
        rig.mesh.texture = texture.get();
        // The rig's constructor handed the mesh over before it had a texture, so it is handed over
        // again.
        rig.p.set_mesh(&rig.mesh);
        rig.p.render_mode = c.m;
        rig.p.grid = c.m == preview::mode::wireframe;
        rig.p.selection = {{kind::face, 0, 2}};
        rig.p.highlight_mode = kind::face;
        // Selection goes by index here and the highlight by id: triangle 2 is selected, while id 9
        // sits on triangle 5 alone. rebuild_highlight has to run after both the ids and the wanted
        // list are set.
        rig.p.face_ids.assign(12, 0);
        rig.p.face_ids[5] = 9;
        rig.p.highlight_ids = {9};
        rig.p.rebuild_highlight();
        expect_preview_golden(rig.draw(), c.name);
    }
}

TEST(MeshPreviewDrawing, MaximisedLockedViewAndRubberBand) {
    golden_rig rig;
    rig.p.maximized_view = 3;
    rig.p.view_locked = true;
    rig.p.render_mode = preview::mode::solid;
    rig.p.element_mode = kind::vertex;
    rig.p.selection = {{kind::vertex, 0, 0}, {kind::corner, 0, 7}};
    rig.p.element_mode = kind::corner;
    expect_preview_golden(rig.draw(), "maximised_locked");

    golden_rig band;
    // Stands for a left press still held, which is when the band is drawn. It spans 90.5 by 50.4
    // pixels; the fractional end puts the rounding into the golden too.
    band.p.pending_click = true;
    band.p.box_start[0] = 20.0f;
    band.p.box_start[1] = 30.0f;
    band.p.box_current[0] = 110.5f;
    band.p.box_current[1] = 80.4f;
    band.p.selection = {{kind::edge, 0, 3}, {kind::object, 0, 0}};
    expect_preview_golden(band.draw(), "rubber_band");
}

TEST(MeshPreviewDrawing, CsgOverlayFiltersAndSquashesOutsideTriangles) {
    golden_rig rig;
    engine::object_asset_auxiliary_block debug;
    auto tri = [](core::vec3 a, core::vec3 b, core::vec3 c, std::uint32_t colour, int flags) {
        renderer::csg::debug_triangle d;
        d.a = a;
        d.b = b;
        d.c = c;
        d.color = colour;
        d.category = flags;
        return d;
    };
    debug.debug_triangles = {tri({-1, -1, 1}, {1, -1, 1}, {0, 1, 1}, 0xff2080e0u, 2),
                             tri({-0.5f, 0, -1}, {0.5f, 0, -1}, {0, 0.5f, -1}, 0xff20e080u, 1),  // filtered out
                             tri({40, 0, 0}, {42, 0, 0}, {41, 2, 0}, 0xffe0e020u, 8)};           // squashed to the border
    debug.cut_segments = {{{-1, 1, 1}, {1, -1, -1}, 0xff00ffffu}};
    // The data goes into the preview's own copy and the pointer to that copy, the same state
    // show_result leaves behind.
    rig.p.csg_debug_copy = debug;
    rig.p.csg_debug = &rig.p.csg_debug_copy;
    rig.p.csg_overlay = true;
    rig.p.csg_overlay_filter = 1 | 4 | 16 | 32;
    rig.p.render_mode = preview::mode::solid;
    expect_preview_golden(rig.draw(), "csg_overlay");
}

TEST(MeshPreviewDrawing, PerspectiveGridIsCutAtTheNearDepth) {
    // Zoomed in so far that the camera stands inside the grid: lines passing behind it are cut at depth
    // 0.05 and drawn only in front.
    golden_rig rig;
    rig.p.maximized_view = 3;
    // The largest zoom the wheel can reach.
    rig.p.zoom = 20.0f;
    rig.p.pitch = 0.2f;
    rig.p.grid = true;
    rig.p.selection_scope = 1;  // no depth fill: the whole grid shows
    expect_preview_golden(rig.draw(), "grid_around_a_close_camera");
}

TEST(MeshPreviewDrawing, HiddenLinesDependOnScope) {
    // A big near square (z = 1) in front of a small far triangle (z = -1), seen from the FRONT view.
    renderer::mesh m = triangles({{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
                                  {-0.5f, -0.5f, -1}, {0.5f, -0.5f, -1}, {0, 0.5f, -1}});
    // The same preview draws both surfaces and only the selection scope changes in between, so a
    // difference comes from it.
    core::owned_pixels visible(200, 200), through(200, 200);
    preview p;
    place(p, 200.0f, 200.0f, &m);
    p.maximized_view = 2;
    p.render_mode = preview::mode::wireframe;
    p.draw(visible.get());
    p.selection_scope = 1;
    p.draw(through.get());
    // The far triangle's bottom edge at y = -0.5, x = 0: hidden behind the square unless drawn through.
    const preview::view_rect r{0, 0, 200, 200};
    // The box is 2 wide, so a unit is 0.4 * 200 / 2 = 40 pixels and y points up: the point lands
    // at (100, 120).
    const auto at = p.project_ortho({0.0f, -0.5f, -1.0f}, 2, r);
    const int px = static_cast<int>(std::lround(at.x)), py = static_cast<int>(std::lround(at.y));
    // Compared with a pixel 3 right and 3 down, which is clear of every edge. A step to the right
    // alone would stay on the same horizontal edge and could not tell the two cases apart.
    EXPECT_EQ(pixel_at(*visible.get(), px, py), pixel_at(*visible.get(), px + 3, py + 3)) << "hidden edge drawn";
    EXPECT_NE(pixel_at(*through.get(), px, py), pixel_at(*visible.get(), px, py)) << "edge through geometry missing";
    // The square's own edge (nearest) is drawn in both.
    const auto edge = p.project_ortho({0.0f, -1.0f, 1.0f}, 2, r);
    const auto lit = pixel_at(*visible.get(), static_cast<int>(std::lround(edge.x)), static_cast<int>(std::lround(edge.y)));
    EXPECT_GT(lit[2], 200) << "near edge missing";
}

TEST(MeshPreviewDrawing, TexturedFacesArePerspectiveCorrectAndOrthoViewsTakeNegativeDepths) {
    core::owned_pixels texture = split_texture();
    // A quad receding to the right: the left edge is nearer than the right one.
    renderer::mesh m = triangles({{-1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {-1, -1, -1}, {1, 1, 1}, {-1, 1, -1}});
    const float uv[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 6; ++i) {
        m.vertices[static_cast<std::size_t>(i)].uv = {uv[i][0], uv[i][1]};
        // White vertices here and lighting off below leave the texture's colours unchanged, which
        // the tight red and blue limits need.
        m.vertices[static_cast<std::size_t>(i)].color = {255, 255, 255, 255};
    }
    m.texture = texture.get();
    m.update_bounds();
    core::owned_pixels surface(200, 200);
    preview p;
    place(p, 200.0f, 200.0f, &m);
    p.render_mode = preview::mode::textured;
    p.lighting = false;
    p.maximized_view = 3;
    p.draw(surface.get());
    // The texture's middle lies at the quad's 3D middle (x = 0, screen centre), not at the middle of its
    // screen extent, which is about 5 px further left.
    auto red = [&](int px, int py) {
        const auto c = pixel_at(*surface.get(), px, py);
        return c[0] > 240 && c[1] == 0 && c[2] < 16;
    };
    auto blue = [&](int px, int py) {
        const auto c = pixel_at(*surface.get(), px, py);
        return c[0] < 16 && c[1] == 0 && c[2] > 240;
    };
    // Spreading the texture evenly over the screen would put the colour change near x = 95 and
    // make pixel 96 blue. With the depth taken into account it falls at 100, between the two
    // probes.
    EXPECT_TRUE(red(96, 100));
    EXPECT_TRUE(blue(103, 100));

    // FRONT view: depths are -z, negative over the right half; the whole face is still drawn, the
    // texture spread evenly over the screen.
    p.maximized_view = 2;
    p.draw(surface.get());
    // At 40 pixels a unit the quad covers x = 60 to 140, so 70 and 130 lie near its ends and 97
    // and 103 on either side of the texture's middle.
    EXPECT_TRUE(red(70, 100));
    EXPECT_TRUE(red(97, 100));
    EXPECT_TRUE(blue(103, 100));
    EXPECT_TRUE(blue(130, 100));
}

TEST(MeshPreviewDrawing, TexturesComeFromTheResolverAndAreHeldWhileDrawn) {
    renderer::mesh m = cube();
    m.material_texture_ids = {"brick"};
    std::vector<std::string> asked;
    // Weak, so that watching the texture does not keep it alive.
    std::weak_ptr<const core::pixel_data> last;
    preview p;
    place(p, 120.0f, 120.0f, &m);
    p.render_mode = preview::mode::textured;
    p.set_texture_resolver([&](const std::string& id) {
        asked.push_back(id);
        // The deleter releases the pixels and then the struct, as the shared pointer owns both.
        auto t = std::shared_ptr<core::pixel_data>(new core::pixel_data(core::allocate_pixels(2, 2)), [](core::pixel_data* d) {
            core::free_pixels(*d);
            delete d;
        });
        last = t;
        return std::shared_ptr<const core::pixel_data>(t);
    });
    core::owned_pixels surface(120, 120);
    p.draw(surface.get());
    // Once a view for the one slot; nothing kept after the frame.
    EXPECT_EQ(asked, (std::vector<std::string>(4, "brick")));
    EXPECT_TRUE(last.expired());
}

// One preview draws mesh a and then b, the other only b. Depths left over from a would hide parts
// of b and show up as differing bytes.
TEST(MeshPreviewDrawing, ReusedDepthBufferDrawsWhatAFreshOneDraws) {
    const renderer::mesh a = seeded_mesh(7, 400), b = seeded_mesh(8, 300);
    for (preview::mode mode : {preview::mode::wireframe, preview::mode::solid, preview::mode::textured}) {
        core::owned_pixels reused(240, 180), fresh(240, 180);
        preview first, second;
        place(first, 240.0f, 180.0f, &a);
        first.render_mode = second.render_mode = mode;
        first.grid = second.grid = true;
        first.draw(reused.get());
        first.set_mesh(&b);
        // The surface is wiped by hand, so what remains of the first draw is the preview's
        // internal state.
        std::fill_n(reused->pixels, 240 * 180 * 4, std::uint8_t{0});
        first.draw(reused.get());
        place(second, 240.0f, 180.0f, &b);
        second.draw(fresh.get());
        EXPECT_EQ(bytes_of(*reused.get()), bytes_of(*fresh.get())) << static_cast<int>(mode);
    }
}

TEST(MeshPreviewDrawing, HostileNumbersNeverReachAnIntConversion) {
    // Converting a float that is NaN or out of range to int is undefined in C++, so such values
    // must be caught before they become pixel coordinates. There is nothing to compare; the case
    // passes by running to its end.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    renderer::mesh m = triangles({{nan, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1e30f, -1e30f, 0}, {inf, 0, 1}, {0, 0, 1e38f},
                                  {0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    renderer::triangle bad;
    // Both indices lie far beyond the nine vertices, so the triangle must be skipped before its
    // corners are read.
    bad.indices[0] = 0xffffffffu;
    bad.indices[1] = 70000;
    m.triangles.push_back(bad);
    core::owned_pixels surface(160, 120);
    // Written directly to the field, so these values get past the limits that the wheel and the
    // zoom tool keep.
    for (float zoom : {1.0f, 1e30f, nan, 0.0f, -3.0f}) {
        for (preview::mode mode : {preview::mode::wireframe, preview::mode::solid, preview::mode::textured}) {
            preview p;
            place(p, 160.0f, 120.0f, &m);
            p.zoom = zoom;
            p.ortho_pan = {1e35f, nan, -1e35f};
            p.perspective_pan = {nan, 1e38f, 0.0f};
            p.render_mode = mode;
            p.grid = true;
            // Points at the preview's own member, so it stays valid when the copy is filled below.
            p.csg_debug = &p.csg_debug_copy;
            p.csg_overlay = true;
            p.csg_overlay_filter = 63;
            renderer::csg::debug_triangle d;
            d.a = {nan, inf, 0};
            p.csg_debug_copy.debug_triangles = {d};
            p.selection = {{kind::object, 0, 0}, {kind::vertex, 0, 1}, {kind::edge, 0, 2}, {kind::corner, 0, 3}};
            p.pending_click = true;
            p.box_start[0] = nan;
            p.box_current[1] = 1e30f;
            p.draw(surface.get());
            // Runs for each kind of element: first a box with huge and NaN sides in view 0, then
            // the whole surface in the perspective view, where the mesh's bad points are
            // projected.
            for (kind k : {kind::object, kind::vertex, kind::corner, kind::edge, kind::face}) {
                p.element_mode = k;
                p.box_select(0, -1e30f, nan, 1e30f, 200.0f, op::add);
                p.box_select(3, 0.0f, 0.0f, 160.0f, 120.0f, op::add);
            }
            p.pan_view(3, 1e30f, nan);
        }
    }
}

}  // namespace
}  // namespace preview_test

namespace preview_test {
namespace {

TEST(MeshPreviewViews, ProjectionsLayoutAndPans) {
    // All vertices on one point: a valid box of size 0, the scale's extent floor is 1.
    renderer::mesh point = triangles({{2, 3, 4}, {2, 3, 4}, {2, 3, 4}});
    preview p;
    // The views are separated by a gap of 4: (204 - 4) / 2 = 100 wide and (104 - 4) / 2 = 50 high,
    // so the last one starts at (104, 54).
    place(p, 204.0f, 104.0f, &point);
    preview::view_rect rects[4];
    p.viewport_rects(rects);
    EXPECT_EQ(rects[3].x, 104.0f);
    EXPECT_EQ(rects[3].y, 54.0f);
    EXPECT_EQ(rects[3].w, 100.0f);
    EXPECT_EQ(rects[3].h, 50.0f);
    EXPECT_EQ(p.view_at(102.0f, 10.0f), -1);  // the gap
    // A view's left and top edges belong to it.
    EXPECT_EQ(p.view_at(104.0f, 54.0f), 3);
    // 0.4 times the smaller side, 50, over the floor of 1 gives 20.
    EXPECT_FLOAT_EQ(p.pixels_per_unit(rects[0]), 20.0f);
    // u = 1 moves the point 20 pixels right of the centre, v = 0 keeps it in the middle. The depth
    // is the plain -5, not relative to the mesh centre.
    const auto q = p.project_ortho({3, 5, 4}, 0, rects[0]);  // TOP: u = x - 2, v = z - 4, depth -y
    EXPECT_FLOAT_EQ(q.x, 50.0f + 20.0f);
    EXPECT_FLOAT_EQ(q.y, 25.0f);
    EXPECT_FLOAT_EQ(q.depth, -5.0f);
    // Perspective: the centre at distance 3 straight ahead; a point behind the camera pinned to 0.05.
    const auto c = p.project_perspective({2, 3, 4}, rects[3]);
    EXPECT_FLOAT_EQ(c.x, 154.0f);
    EXPECT_FLOAT_EQ(c.y, 79.0f);
    EXPECT_FLOAT_EQ(c.depth, 3.0f);
    EXPECT_FLOAT_EQ(p.project_perspective({2, 3, -10}, rects[3]).depth, 0.05f);
    // Pans move the content with the pointer, in every view.
    for (int view = 0; view < 4; ++view) {
        preview v;
        renderer::mesh m = cube();
        place(v, 204.0f, 104.0f, &m);
        // With the camera turned, the perspective pan has to follow the camera's axes; moving
        // along world axes would miss the expected 6 and -4.
        v.yaw = 0.3f;
        v.pitch = -0.2f;
        v.viewport_rects(rects);
        // Projects the origin with the pan in force at the time of the call, so calling it before
        // and after gives the shift in pixels.
        auto at = [&] {
            return view == 3 ? v.project_perspective({0, 0, 0}, rects[3]) : v.project_ortho({0, 0, 0}, view, rects[view]);
        };
        const auto before = at();
        v.pan_view(view, 6.0f, -4.0f);
        const auto after = at();
        EXPECT_NEAR(after.x - before.x, 6.0f, 1e-3f) << view;
        EXPECT_NEAR(after.y - before.y, -4.0f, 1e-3f) << view;
    }
}

}  // namespace
}  // namespace preview_test
