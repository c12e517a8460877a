#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "core/channel_byte.h"
#include "core/fragment_rasterizer.h"
#include "core/owned_pixels.h"
#include "effect_render_util.h"
#include "engine/effects/effect_mesh_primitives.h"

namespace velmar::gamedev::engine::playback {
namespace {

using test::pixel;

constexpr float far_depth = 1000000000.0f;

struct depth_canvas {
    core::owned_pixels image;
    core::float_values depth;
    procedural_effect_context context;
    depth_canvas(int width, int height)
        : image(width, height), depth(static_cast<std::size_t>(width * height), far_depth) {
        context.target = image.get();
    }
    const std::uint8_t* at(int x, int y) { return pixel(*image, x, y); }
    float depth_at(int x, int y) { return depth[static_cast<std::size_t>(y * image.get()->width + x)]; }
};

renderer::vertex_pcu vertex(float u, float v, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                            core::vec3 position = {0, 0, 0}) {
    renderer::vertex_pcu out;
    out.position = position;
    out.uv = {u, v};
    out.color = {r, g, b, 77};
    return out;
}

// A w x h texture whose texel (x, y) is (40 x + 10, 40 y + 20, 200, 255 - 60 x).
std::shared_ptr<core::pixel_data> ramp_texture(int w, int h) {
    std::shared_ptr<core::pixel_data> t = core::make_shared_pixels(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = pixel(*t, x, y);
            p[0] = static_cast<std::uint8_t>(40 * x + 10);
            p[1] = static_cast<std::uint8_t>(40 * y + 20);
            p[2] = 200;
            p[3] = static_cast<std::uint8_t>(255 - 60 * x);
        }
    }
    return t;
}

// The textured triangle as the foundation's general fragment rasterizer draws
// it, with the fragment function spelled out through a std::function.
void reference_fill(core::pixel_data& target, core::float_values& depth, core::vec3 s0, core::vec3 s1,
                    core::vec3 s2, const renderer::vertex_pcu (&m)[3], const core::pixel_data* texture,
                    float brightness, float alpha) {
    core::fragment_input corners[3];
    for (int k = 0; k < 3; ++k) {
        corners[k].u = m[k].uv.u;
        corners[k].v = m[k].uv.v;
        corners[k].r = m[k].color.r;
        corners[k].g = m[k].color.g;
        corners[k].b = m[k].color.b;
        corners[k].a = m[k].color.a;
    }
    core::float_data view;
    view.width = target.width;
    view.height = target.height;
    view.values = depth;
    const core::fragment_shader shade = [&](const core::fragment_input& f, std::uint8_t& r, std::uint8_t& g,
                                            std::uint8_t& b, std::uint8_t& a) {
        const std::uint32_t texel = sample_nearest_wrap(texture, f.u, f.v);
        auto channel = [](float v) { return core::channel_byte(v); };
        r = channel(static_cast<float>(texel & 255u) * (static_cast<float>(f.r) / 255.0f) * brightness);
        g = channel(static_cast<float>(texel >> 8 & 255u) * (static_cast<float>(f.g) / 255.0f) * brightness);
        b = channel(static_cast<float>(texel >> 16 & 255u) * (static_cast<float>(f.b) / 255.0f) * brightness);
        a = channel(static_cast<float>(texel >> 24) * alpha);
    };
    core::rasterize_triangle_fragments(&target, &view, s0, s1, s2, corners, shade);
    depth = view.values;
}

// 1. The inline triangle gives the general rasterizer's bytes and depths: perspective,
// tilted and flat triangles, both windings, partly outside, translucent, alpha 0, bright.
TEST(TexturedTriangleDepth, MatchesTheGeneralFragmentRasterizer) {
    struct triangle_case {
        core::vec3 s[3];
        float brightness;
        float alpha;
    };
    const triangle_case cases[] = {
        {{{1.2f, 0.7f, 1.0f}, {14.6f, 3.1f, 4.0f}, {5.3f, 11.8f, 2.0f}}, 1.0f, 1.0f},
        {{{5.3f, 11.8f, 2.0f}, {14.6f, 3.1f, 4.0f}, {1.2f, 0.7f, 1.0f}}, 1.7f, 0.6f},
        {{{-6.0f, -3.0f, 0.5f}, {20.0f, 2.0f, 9.0f}, {3.0f, 17.0f, 0.05f}}, 0.8f, 0.3f},
        {{{0.0f, 0.0f, 3.0f}, {16.0f, 0.0f, 3.0f}, {16.0f, 12.0f, 3.0f}}, 1.0f, 0.0f},
        {{{0.0f, 0.0f, 3.0f}, {16.0f, 12.0f, 3.0f}, {0.0f, 12.0f, 3.0f}}, 2.0f, 1.0f},
        {{{2.0f, 2.0f, 1.0f}, {9.0f, 2.0f, 1.0f}, {2.0f, 2.0f, 1.0f}}, 1.0f, 1.0f},  // no area
    };
    const renderer::vertex_pcu m[3] = {vertex(-0.3f, 0.1f, 255, 128, 30), vertex(1.7f, 0.4f, 90, 255, 200),
                                       vertex(0.6f, 2.2f, 10, 60, 255)};
    const std::shared_ptr<core::pixel_data> texture = ramp_texture(4, 3);
    depth_canvas fast(16, 12);
    depth_canvas slow(16, 12);
    test::fill_pattern(*fast.image, 3);
    test::fill_pattern(*slow.image, 3);
    for (const triangle_case& c : cases) {
        fill_textured_triangle_depth(fast.context, fast.depth, c.s[0], c.s[1], c.s[2], m[0], m[1], m[2], texture,
                                     c.brightness, c.alpha);
        reference_fill(*slow.image, slow.depth, c.s[0], c.s[1], c.s[2], m, texture.get(), c.brightness, c.alpha);
        EXPECT_EQ(test::bytes_of(*fast.image), test::bytes_of(*slow.image));
        EXPECT_EQ(fast.depth, slow.depth);
    }
}

// 2. At one depth the texture is mapped affinely: a quad with uv 0..1 shows each texel of
// a 4x3 texture over a 4x4 block, times the vertex colour (128/255) and brightness 1.5.
TEST(TexturedTriangleDepth, FlatQuadMapsTexelsTimesColourAndBrightness) {
    depth_canvas canvas(16, 12);
    const std::shared_ptr<core::pixel_data> texture = ramp_texture(4, 3);
    const renderer::vertex_pcu a = vertex(0, 0, 128, 255, 255), b = vertex(1, 0, 128, 255, 255),
                               c = vertex(1, 1, 128, 255, 255), d = vertex(0, 1, 128, 255, 255);
    fill_textured_triangle_depth(canvas.context, canvas.depth, {0, 0, 2}, {16, 0, 2}, {16, 12, 2}, a, b, c, texture,
                                 1.5f, 1.0f);
    fill_textured_triangle_depth(canvas.context, canvas.depth, {0, 0, 2}, {16, 12, 2}, {0, 12, 2}, a, c, d, texture,
                                 1.5f, 1.0f);
    for (int ty = 0; ty < 3; ++ty) {
        for (int tx = 0; tx < 4; ++tx) {
            const std::uint8_t* p = canvas.at(tx * 4 + 1, ty * 4 + 2);
            // red: texel * (128 / 255) * 1.5, green and blue: texel * 1.5, saturating; then
            // mixed over black by the texel's alpha, the pixel turning opaque.
            const int r = static_cast<int>(static_cast<float>(40 * tx + 10) * (128.0f / 255.0f) * 1.5f);
            const int g = std::min(static_cast<int>(static_cast<float>(40 * ty + 20) * 1.5f), 255);
            const float a = static_cast<float>(255 - 60 * tx) / 255.0f;
            EXPECT_EQ(p[0], tx == 0 ? r : static_cast<int>(static_cast<float>(r) * a)) << tx << ty;
            EXPECT_EQ(p[1], tx == 0 ? g : static_cast<int>(static_cast<float>(g) * a)) << tx << ty;
            EXPECT_EQ(p[2], tx == 0 ? 255 : static_cast<int>(255.0f * a)) << tx << ty;
            EXPECT_EQ(p[3], 255);
        }
    }
    EXPECT_FLOAT_EQ(canvas.depth_at(7, 5), 2.0f);
}

// 3. Alpha 0 keeps the colour but makes the pixel opaque and still writes depth, so a
// farther triangle drawn later is hidden there; alpha 0.5 mixes half over the destination.
TEST(TexturedTriangleDepth, TranslucentAndInvisibleFragmentsStillWriteDepth) {
    depth_canvas canvas(4, 4);
    test::fill(*canvas.image, 40, 80, 120, 0);
    const renderer::vertex_pcu w = vertex(0, 0, 255, 255, 255);
    const core::vec3 tl{0, 0, 1}, tr{4, 0, 1}, br{4, 4, 1}, bl{0, 4, 1};
    fill_textured_triangle_depth(canvas.context, canvas.depth, tl, tr, br, w, w, w, nullptr, 1.0f, 0.0f);
    const std::uint8_t* p = canvas.at(3, 0);
    EXPECT_EQ(p[0], 40);
    EXPECT_EQ(p[1], 80);
    EXPECT_EQ(p[2], 120);
    EXPECT_EQ(p[3], 255);
    EXPECT_FLOAT_EQ(canvas.depth_at(3, 0), 1.0f);
    fill_textured_triangle_depth(canvas.context, canvas.depth, {0, 0, 5}, {4, 0, 5}, {4, 4, 5}, w, w, w, nullptr,
                                 1.0f, 1.0f);
    EXPECT_EQ(canvas.at(3, 0)[0], 40);  // hidden behind the invisible one
    // Alpha 0.5 (output alpha 127) of white over (40, 80, 120).
    fill_textured_triangle_depth(canvas.context, canvas.depth, tl, br, bl, w, w, w, nullptr, 1.0f, 0.5f);
    p = canvas.at(0, 3);
    EXPECT_EQ(p[0], static_cast<int>(40.0f * (1.0f - 127.0f / 255.0f) + 255.0f * (127.0f / 255.0f)));
    EXPECT_EQ(p[3], 255);
}

// 4. Nothing is drawn from vertices that are not finite or lie beyond 2^24 pixels, nor
// into a target whose depth buffer is short; no fault either way.
TEST(TexturedTriangleDepth, HostileVerticesAndShortDepthDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const core::vec3 bad[] = {{nan, 1, 1}, {1, inf, 1}, {1, 1, nan}, {-inf, 1, 1}, {3.3554432e7f, 1, 1},
                              {1, -3.3554432e7f, 1}, {3.0e38f, -3.0e38f, 1}};
    const renderer::vertex_pcu w = vertex(0, 0, 255, 255, 255);
    depth_canvas canvas(6, 6);
    for (const core::vec3& v : bad) {
        fill_textured_triangle_depth(canvas.context, canvas.depth, {0, 0, 1}, v, {5, 5, 1}, w, w, w, nullptr, 1, 1);
        fill_textured_triangle_depth(canvas.context, canvas.depth, v, {6, 0, 1}, {0, 6, 1}, w, w, w, nullptr, 1, 1);
    }
    canvas.depth.resize(35);
    fill_textured_triangle_depth(canvas.context, canvas.depth, {0, 0, 1}, {6, 0, 1}, {0, 6, 1}, w, w, w, nullptr, 1, 1);
    EXPECT_EQ(test::bytes_of(*canvas.image), std::vector<std::uint8_t>(6 * 6 * 4, 0));
    // A huge but representable triangle is cut to the target and fills it.
    canvas.depth.assign(36, far_depth);
    fill_textured_triangle_depth(canvas.context, canvas.depth, {-1.6e7f, -1.6e7f, 1}, {1.6e7f, -1.6e7f, 1},
                                 {0, 1.6e7f, 1}, w, w, w, nullptr, 1, 1);
    EXPECT_EQ(canvas.at(0, 0)[3], 255);
    EXPECT_EQ(canvas.at(5, 5)[3], 255);
}

// A quad in the x-y plane from (x0, y0) to (x1, y1), white, wound so its cross
// products point along +z (away from the viewer).
renderer::mesh quad_mesh(float x0, float y0, float x1, float y1, bool reversed = false) {
    renderer::mesh m;
    m.vertices = {vertex(0, 0, 255, 255, 255, {x0, y0, 0}), vertex(1, 0, 255, 255, 255, {x1, y0, 0}),
                  vertex(1, 1, 255, 255, 255, {x1, y1, 0}), vertex(0, 1, 255, 255, 255, {x0, y1, 0})};
    renderer::triangle a, b;
    a.indices[0] = 0, a.indices[1] = 1, a.indices[2] = 2;
    b.indices[0] = 0, b.indices[1] = 2, b.indices[2] = 3;
    if (reversed) std::swap(a.indices[1], a.indices[2]), std::swap(b.indices[1], b.indices[2]);
    m.triangles = {a, b};
    return m;
}

std::vector<std::uint8_t> alpha_mask(core::pixel_data& image) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) out.push_back(pixel(image, x, y)[3] != 0 ? 1 : 0);
    }
    return out;
}

// 5. The bounds grow from the origin: a quad from x 2 to 4 is centred at x 2 with extent
// 4, so it lands right of the centre (columns 8..15, rows 4..11 of 16x16), not across it.
TEST(MeshParticles, BoundsIncludeTheOrigin) {
    depth_canvas canvas(16, 16);
    const renderer::mesh m = quad_mesh(2, -1, 4, 1);
    draw_mesh_particles(canvas.context, canvas.depth, m, {0, 0, 1}, 1.0f, {0, 0, 0}, 16.0f, {0, 0, -1}, 1.0f, 0, 0,
                        1.0f);
    std::vector<std::uint8_t> expected;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) expected.push_back(x >= 8 && y >= 4 && y < 12 ? 1 : 0);
    }
    EXPECT_EQ(alpha_mask(*canvas.image), expected);
    EXPECT_EQ(canvas.at(10, 6)[0], 255);  // ambient 1: the vertex colour
    EXPECT_FLOAT_EQ(canvas.depth_at(10, 6), 1.0f);
}

// 6. Flat lighting, both sides drawn: the quad's normals point away from a light behind the
// viewer, so it is lit (ambient 0.25 + diffuse 0.5); wound the other way it gets ambient only.
// The projection keeps +y pointing down the image; rotation turns it over.
TEST(MeshParticles, LitSideUnlitSideAndOrientation) {
    struct lit_case {
        bool reversed;
        core::vec3 rotation;
        int value;
    };
    const lit_case cases[] = {{false, {0, 0, 0}, 191}, {true, {0, 0, 0}, 63}};
    for (const lit_case& c : cases) {
        depth_canvas canvas(8, 8);
        const renderer::mesh m = quad_mesh(-1, -1, 1, 1, c.reversed);
        draw_mesh_particles(canvas.context, canvas.depth, m, {0, 0, 2}, 1.0f, c.rotation, 8.0f, {0, 0, -1.0e6f}, 0.25f,
                            0.5f, 0.0f, 1.0f);
        EXPECT_EQ(canvas.at(4, 4)[0], c.value) << c.reversed;
        EXPECT_EQ(canvas.at(4, 4)[3], 255);
    }
    // A triangle, wide at y -1 and pointed at y +1: unrotated its point is at the bottom of
    // the image; half a turn about x puts it at the top.
    renderer::mesh arrow;
    arrow.vertices = {vertex(0, 0, 255, 255, 255, {-1, -1, 0}), vertex(0, 0, 255, 255, 255, {1, -1, 0}),
                      vertex(0, 0, 255, 255, 255, {0, 1, 0})};
    arrow.triangles.resize(1);
    arrow.triangles[0].indices[1] = 1, arrow.triangles[0].indices[2] = 2;
    auto row_count = [](core::pixel_data& image, int y) {
        int n = 0;
        for (int x = 0; x < image.width; ++x) n += pixel(image, x, y)[3] != 0 ? 1 : 0;
        return n;
    };
    depth_canvas upright(8, 8);
    draw_mesh_particles(upright.context, upright.depth, arrow, {0, 0, 2}, 1.0f, {0, 0, 0}, 8.0f, {0, 0, -1}, 1, 0, 0,
                        1);
    EXPECT_GT(row_count(*upright.image, 2), row_count(*upright.image, 5) + 1);
    depth_canvas turned(8, 8);
    draw_mesh_particles(turned.context, turned.depth, arrow, {0, 0, 2}, 1.0f, {3.14159265f, 0, 0}, 8.0f, {0, 0, -1}, 1,
                        0, 0, 1);
    EXPECT_GT(row_count(*turned.image, 5), row_count(*turned.image, 2) + 1);
}

// 7. Texture choice per triangle: a slot inside the material list uses that entry even when
// it is empty (white); a slot beyond it uses the mesh texture. Bad indices skip a triangle.
TEST(MeshParticles, MaterialSlotTexturesAndBadIndices) {
    std::shared_ptr<core::pixel_data> red = core::make_shared_pixels(1, 1);
    pixel(*red, 0, 0)[0] = 200, pixel(*red, 0, 0)[3] = 255;
    renderer::mesh m = quad_mesh(-1, -1, 1, 1);
    m.texture = red.get();
    m.material_textures = {nullptr};
    m.triangles[0].material_slot = 0;  // upper right half: white
    m.triangles[1].material_slot = 3;  // lower left half: the mesh texture
    depth_canvas canvas(8, 8);
    draw_mesh_particles(canvas.context, canvas.depth, m, {0, 0, 2}, 1.0f, {0, 0, 0}, 8.0f, {0, 0, -1}, 1, 0, 0, 1);
    EXPECT_EQ(canvas.at(5, 2)[1], 255);
    EXPECT_EQ(canvas.at(2, 5)[0], 200);
    EXPECT_EQ(canvas.at(2, 5)[1], 0);

    m.triangles[1].indices[2] = 4;  // one past the vertices
    depth_canvas skipped(8, 8);
    draw_mesh_particles(skipped.context, skipped.depth, m, {0, 0, 2}, 1.0f, {0, 0, 0}, 8.0f, {0, 0, -1}, 1, 0, 0, 1);
    EXPECT_EQ(skipped.at(5, 2)[3], 255);
    EXPECT_EQ(skipped.at(2, 5)[3], 0);
}

// 8. Degenerate and hostile instances draw nothing and never fault: an empty mesh, every
// vertex at the origin (extent 0.0001, a point), and non-finite placement or focal length.
TEST(MeshParticles, DegenerateAndHostileInstancesDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    depth_canvas canvas(6, 6);
    const renderer::mesh empty;
    const renderer::mesh point = quad_mesh(0, 0, 0, 0);
    const renderer::mesh quad = quad_mesh(-1, -1, 1, 1);
    const core::vec3 l{0, 0, -1};
    draw_mesh_particles(canvas.context, canvas.depth, empty, {0, 0, 2}, 1, {0, 0, 0}, 6, l, 1, 0, 0, 1);
    draw_mesh_particles(canvas.context, canvas.depth, point, {0, 0, 2}, 1, {0, 0, 0}, 6, l, 1, 0, 0, 1);
    draw_mesh_particles(canvas.context, canvas.depth, quad, {nan, 0, 2}, 1, {0, 0, 0}, 6, l, 1, 0, 0, 1);
    draw_mesh_particles(canvas.context, canvas.depth, quad, {0, 0, 2}, inf, {0, 0, 0}, 6, l, 1, 0, 0, 1);
    draw_mesh_particles(canvas.context, canvas.depth, quad, {0, 0, 2}, 1, {0, nan, 0}, 6, l, 1, 0, 0, 1);
    draw_mesh_particles(canvas.context, canvas.depth, quad, {0, 0, 2}, 1, {0, 0, 0}, 3.0e38f, l, 1, 0, 0, 1);
    EXPECT_EQ(test::bytes_of(*canvas.image), std::vector<std::uint8_t>(6 * 6 * 4, 0));
    // Hostile light and shading values still draw the quad, with brightness kept in 0..2.
    draw_mesh_particles(canvas.context, canvas.depth, quad, {0, 0, 2}, 1, {0, 0, 0}, 6, {nan, inf, 0}, inf, -inf, nan,
                        nan);
    EXPECT_EQ(canvas.at(3, 3)[3], 255);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
