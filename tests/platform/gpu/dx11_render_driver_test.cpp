/*
 * Checks the DX11 scene driver by rendering small scenes into a 16 by 12 target and reading back
 * colour and depth, with the software driver as the reference for culling. The helpers build a
 * mesh, add_instance puts it in a scene, and render_scene draws it and reports through ok and a
 * message. Other cases cover what the driver refuses and what its caches hold, read through
 * probe_dx11_render_driver.
 */
#include "platform/gpu/dx11_render_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/owned_pixels.h"
#include "gpu_test_device.h"
#include "platform/gpu/dx11_device.h"
#include "platform/gpu/dx11_scene_shading.h"
#include "renderer/render_driver_software.h"
#include "renderer/render_perf_breakdown.h"
#include "renderer/render_test_target.h"

namespace velmar::gamedev::renderer {
namespace {

using render_test::target;

constexpr int W = 16;
constexpr int H = 12;

// The eye is at z = -5 looking along +z, so the z = 0 plane lies at view depth 5, z = -1 at 4 and
// z = 1 at 6. The ordering and depth tests rely on these distances.
camera front_camera() {
    camera cam;
    cam.position = {0.0f, 0.0f, -5.0f};
    cam.target = {0.0f, 0.0f, 0.0f};
    cam.fov = 60.0f;
    cam.near = 0.1f;
    return cam;
}

vertex_pcu vtx(float x, float y, float z, color_u8 c) {
    vertex_pcu v;
    v.position = {x, y, z};
    v.base_position = v.position;
    v.normal = {0.0f, 0.0f, -1.0f};
    v.base_normal = v.normal;
    v.color = c;
    return v;
}

// One triangle a -> b -> c in the z = 0 plane.
mesh triangle_mesh(core::vec3 a, core::vec3 b, core::vec3 c, color_u8 colour) {
    mesh m;
    m.vertices = {vtx(a.x, a.y, a.z, colour), vtx(b.x, b.y, b.z, colour), vtx(c.x, c.y, c.z, colour)};
    triangle t;
    t.indices[0] = 0;
    t.indices[1] = 1;
    t.indices[2] = 2;
    m.triangles = {t};
    m.update_bounds();
    return m;
}

// A square of side 2s around (cx, cy) at depth z, facing the camera from both sides.
mesh quad_mesh(float cx, float cy, float s, float z, color_u8 colour) {
    mesh m;
    // Corners run top left, top right, bottom right, bottom left. The triangles 0-1-2 and 0-2-3
    // share the diagonal from 0 to 2 and have the same winding.
    m.vertices = {vtx(cx - s, cy + s, z, colour), vtx(cx + s, cy + s, z, colour), vtx(cx + s, cy - s, z, colour),
                  vtx(cx - s, cy - s, z, colour)};
    triangle a;
    a.indices[0] = 0;
    a.indices[1] = 1;
    a.indices[2] = 2;
    triangle b;
    b.indices[0] = 0;
    b.indices[1] = 2;
    b.indices[2] = 3;
    m.triangles = {a, b};
    m.update_bounds();
    return m;
}

void add_instance(scene& sc, mesh m, std::uint8_t alpha = 255, bool double_sided = true) {
    sc.meshes.push_back(std::move(m));
    mesh_instance inst;
    inst.mesh_index = sc.meshes.size() - 1;
    inst.alpha = alpha;
    inst.double_sided = double_sided;
    inst.update_world_bounds(sc.meshes.back());
    sc.instances.push_back(inst);
}

// Members are destroyed in reverse order, so the driver goes before the device it was made with.
// Swapping the two fields would break that.
struct gpu_fixture {
    runtime::dx11_device device;
    std::unique_ptr<render_driver> driver;
};

// Has to be a macro: ASSERT_TRUE returns from the function it stands in, which must be the test
// itself. A driver that is not ready ends the test here and shows its stored error.
#define MAKE_GPU_DRIVER(f)                                  \
    gpu_fixture f;                                          \
    TINDREL_CREATE_GPU_DEVICE(f.device);                    \
    f.driver = make_dx11_render_driver(&f.device);          \
    ASSERT_TRUE(probe_dx11_render_driver(*f.driver).ready) << probe_dx11_render_driver(*f.driver).error

TEST(Dx11RenderDriver, KindCapabilitiesAndFrameRequests) {
    MAKE_GPU_DRIVER(f);
    EXPECT_EQ(f.driver->kind(), 2);
    const render_driver_capabilities& c = f.driver->capabilities();
    EXPECT_TRUE(c.gpu_accelerated && c.renders_frames && c.renders_scenes && c.renders_effects && c.blends_layers &&
                c.post_processes);
    target surface(2, 2);
    int calls = 0;
    render_frame_request request{surface.color.get(), nullptr, 2, 2, [&](core::pixel_data*) { return ++calls == 1; }};
    render_frame_result r = f.driver->render_frame(request);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.handled) << "the GPU driver leaves frames to the caller";
    EXPECT_EQ(r.message, "DX11 frame rendered");
    r = f.driver->render_frame(request);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "DX11 frame rejected");
}

TEST(Dx11RenderDriver, RefusesTargetsAndDevicesItCannotUse) {
    MAKE_GPU_DRIVER(f);
    scene sc;
    add_instance(sc, quad_mesh(0, 0, 1, 0, {255, 0, 0, 255}));
    target good(W, H);

    core::float_data no_storage;
    core::render_target missing_depth{good.color.get(), nullptr, {0, 0, W, H}};
    core::render_target empty_depth{good.color.get(), &no_storage, {0, 0, W, H}};
    core::pixel_data no_pixels{nullptr, W, H};
    core::render_target missing_colour{&no_pixels, &good.depth, {0, 0, W, H}};
    for (const core::render_target* t : {&missing_depth, &empty_depth, &missing_colour}) {
        const render_scene_result r = f.driver->render_scene(*t, front_camera(), sc, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "invalid DX11 scene target");
    }

    // No device: every scene and frame answers with the construction error.
    const std::unique_ptr<render_driver> orphan = make_dx11_render_driver(nullptr);
    render_scene_result r = orphan->render_scene(good.rt, front_camera(), sc, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "DX11 device unavailable");
    render_frame_request request{good.color.get(), nullptr, W, H, [](core::pixel_data*) { return true; }};
    EXPECT_EQ(orphan->render_frame(request).message, "DX11 device unavailable");

    // A lost device: ok false from then on, the target's pixels left for the software path.
    f.device.mark_lost();
    std::memset(good.color->pixels, 7, static_cast<std::size_t>(W) * H * 4);
    r = f.driver->render_scene(good.rt, front_camera(), sc, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(good.px(W / 2, H / 2)[0], 7);
}

TEST(Dx11RenderDriver, ScenesOnlyTheSoftwareRendererDrawsAreHandedBack) {
    MAKE_GPU_DRIVER(f);
    core::owned_pixels phong(2, 2);
    struct case_row {
        const char* what;
        bool procedural;
        bool fake_phong_model_4;
    };
    // Each row switches on one feature in a freshly built scene, so a refusal has a single cause.
    // The pixels set to 7 must survive, which leaves the target fit for drawing in software.
    for (const case_row& row : {case_row{"procedural fragment shader", true, false},
                                case_row{"fake-phong image on shading model 4", false, true}}) {
        SCOPED_TRACE(row.what);
        scene sc;
        add_instance(sc, quad_mesh(0, 0, 1, 0, {255, 0, 0, 255}));
        if (row.procedural) {
            sc.instances.back().shader = [](const core::fragment_input&, std::uint8_t& r, std::uint8_t&, std::uint8_t&,
                                            std::uint8_t&) { r = 1; };
        }
        if (row.fake_phong_model_4) {
            sc.active_lighting = true;
            sc.fake_phong_texture = phong.get();
            sc.meshes.back().shading_model = 4;
        }
        target t(W, H);
        std::memset(t.color->pixels, 7, static_cast<std::size_t>(W) * H * 4);
        const render_scene_result r = f.driver->render_scene(t.rt, front_camera(), sc, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "DX11 scene needs the software renderer");
        EXPECT_EQ(t.px(W / 2, H / 2)[0], 7);
    }
}

TEST(Dx11RenderDriver, AShaderThatFailsToCompileRefusesEveryScene) {
    runtime::dx11_device device;
    TINDREL_CREATE_GPU_DEVICE(device);
    // Only the pixel shader is broken. The factory still returns a driver, which keeps the
    // compiler text and gives it as the answer to scenes and frames alike.
    const std::unique_ptr<render_driver> driver =
        make_dx11_render_driver(&device, gpu::scene_vertex_source(), "#version 450 core\nvoid main() { oops }\n");
    const dx11_driver_probe p = probe_dx11_render_driver(*driver);
    EXPECT_FALSE(p.ready);
    EXPECT_FALSE(p.error.empty());
    EXPECT_NE(p.error, "D3DCompile failed") << "the compiler's own text";
    scene sc;
    target t(W, H);
    const render_scene_result r = driver->render_scene(t.rt, front_camera(), sc, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, p.error);
    render_frame_request request{t.color.get(), nullptr, W, H, [](core::pixel_data*) { return true; }};
    const render_frame_result fr = driver->render_frame(request);
    EXPECT_FALSE(fr.ok);
    EXPECT_EQ(fr.message, p.error);
}

// A triangle in the upper left of the view: its red lands at row 0, column 0 on both drivers,
// and each winding is culled on the GPU exactly when the software renderer culls it.
TEST(Dx11RenderDriver, OrientationAndCullingMatchTheSoftwareRenderer) {
    MAKE_GPU_DRIVER(f);
    const std::unique_ptr<render_driver> software = make_software_render_driver();
    // Points with x - y below -1.5 lie inside. The view centre gives 0 and is outside; of the four
    // corners only the upper left is inside, so a mirrored image would turn another corner red.
    const core::vec3 a{-10.0f, 10.0f, 0.0f};
    const core::vec3 b{8.5f, 10.0f, 0.0f};
    const core::vec3 c{-10.0f, -8.5f, 0.0f};  // the edge b-c is the line x - y = -1.5
    struct row {
        const char* what;
        core::vec3 p0, p1, p2;
        bool double_sided;
    };
    // Swapping the last two corners reverses the winding without moving the triangle. One of the
    // first two rows should be culled, whichever winding counts as front, and the third repeats
    // the second with culling off, so the count ends at 1.
    const row rows[] = {{"one winding", a, b, c, false}, {"the other winding", a, c, b, false},
                        {"double-sided", a, c, b, true}};
    int software_culled = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        scene sc;
        add_instance(sc, triangle_mesh(r.p0, r.p1, r.p2, {255, 0, 0, 255}), 255, r.double_sided);
        // New targets for every row: the driver keeps what a target already holds, so red left
        // from an earlier row would pass for a drawn triangle.
        target gpu(W, H);
        target cpu(W, H);
        const render_scene_result gr = f.driver->render_scene(gpu.rt, front_camera(), sc, nullptr);
        ASSERT_TRUE(gr.ok) << gr.message;
        EXPECT_EQ(gr.message, "DX11 3D scene rendered");
        EXPECT_EQ(gr.gpu_upload, 1);
        EXPECT_EQ(gr.gpu_readback, 1);
        ASSERT_TRUE(software->render_scene(cpu.rt, front_camera(), sc, nullptr).ok);
        const bool cpu_drawn = cpu.px(0, 0)[0] == 255;
        const bool gpu_drawn = gpu.px(0, 0)[0] == 255;
        EXPECT_EQ(gpu_drawn, cpu_drawn);
        if (!cpu_drawn) ++software_culled;
        if (gpu_drawn) {
            EXPECT_EQ(gpu.px(0, 0)[1], 0);
            EXPECT_EQ(gpu.px(0, 0)[2], 0);
            EXPECT_EQ(gpu.px(W - 1, H - 1)[0], 0) << "the far corner stays empty";
            EXPECT_EQ(gpu.px(W - 1, 0)[0], 0) << "not mirrored left to right";
            EXPECT_EQ(gpu.px(0, H - 1)[0], 0) << "not mirrored top to bottom";
        }
    }
    // Without this count, two drivers that both culled everything or nothing would still agree and
    // pass.
    EXPECT_EQ(software_culled, 1) << "exactly one single-sided winding is culled";
}

TEST(Dx11RenderDriver, DepthComesBackAsLinearViewDepth) {
    MAKE_GPU_DRIVER(f);
    scene sc;
    add_instance(sc, quad_mesh(-10.0f, 0.0f, 9.0f, 0.0f, {0, 255, 0, 255}));  // covers the left half
    target t(W, H);
    const render_scene_result r = f.driver->render_scene(t.rt, front_camera(), sc, nullptr);
    ASSERT_TRUE(r.ok) << r.message;
    // The quad lies in the z = 0 plane, 5 in front of the eye. Column 1 is off the axis, where the
    // distance along the ray would be longer, so 5 within 0.005 shows that depth is measured along
    // the view direction.
    EXPECT_NEAR(t.depth_at(1, H / 2), 5.0f, 5.0f * 0.001f);
    EXPECT_EQ(t.depth_at(W - 1, H / 2), std::numeric_limits<float>::infinity());
    EXPECT_EQ(r.stats.triangles_total, 2u);
    EXPECT_EQ(r.stats.triangles_rendered, 2u);
    EXPECT_EQ(r.stats.meshes_total, 1u);
    EXPECT_EQ(r.stats.meshes_rendered, 1u);
}

std::array<std::uint8_t, 3> centre(const target& t) {
    const std::uint8_t* p = t.px(W / 2, H / 2);
    return {p[0], p[1], p[2]};
}

TEST(Dx11RenderDriver, BlendedInstancesFollowOpaqueOnesInStableOrderWithoutDepthWrites) {
    MAKE_GPU_DRIVER(f);
    const color_u8 red{255, 0, 0, 255};
    const color_u8 green{0, 255, 0, 255};
    const color_u8 blue{0, 0, 255, 255};
    {
        SCOPED_TRACE("alpha 254 nearer and first in the scene is still drawn after the opaque one behind");
        scene sc;
        // Alpha 254 takes the blended path yet covers nearly everything: red ends near 254 and
        // blue near 1, inside the limits of 250 and 5. Drawn in scene order without a depth write,
        // red would be wiped out by the opaque blue.
        add_instance(sc, quad_mesh(0, 0, 20, -1.0f, red), 254);
        add_instance(sc, quad_mesh(0, 0, 20, 1.0f, blue), 255);
        target t(W, H);
        ASSERT_TRUE(f.driver->render_scene(t.rt, front_camera(), sc, nullptr).ok);
        EXPECT_GE(centre(t)[0], 250);
        EXPECT_LE(centre(t)[2], 5);
    }
    {
        SCOPED_TRACE("two blended at the same distance: scene order, and the first writes no depth");
        scene sc;
        // Green is drawn second and ends near 254 with red near 1. Had the first quad written
        // depth, green at an equal distance would fail the depth test and red would stay.
        add_instance(sc, quad_mesh(0, 0, 20, 0.0f, red), 254);
        add_instance(sc, quad_mesh(0, 0, 20, 0.0f, green), 254);
        target t(W, H);
        ASSERT_TRUE(f.driver->render_scene(t.rt, front_camera(), sc, nullptr).ok);
        EXPECT_GE(centre(t)[1], 250);
        EXPECT_LE(centre(t)[0], 5);
    }
    {
        SCOPED_TRACE("two opaque at the same distance: the first in scene order wins the depth test");
        scene sc;
        // An equal depth must not pass the test, so green is rejected and the result is exact red,
        // with no blending to allow for.
        add_instance(sc, quad_mesh(0, 0, 20, 0.0f, red), 255);
        add_instance(sc, quad_mesh(0, 0, 20, 0.0f, green), 255);
        target t(W, H);
        ASSERT_TRUE(f.driver->render_scene(t.rt, front_camera(), sc, nullptr).ok);
        EXPECT_EQ(centre(t), (std::array<std::uint8_t, 3>{255, 0, 0}));
    }
}

TEST(Dx11RenderDriver, WhatTheCallerDrewBeforeStaysBehindTheGeometry) {
    MAKE_GPU_DRIVER(f);
    scene sc;
    add_instance(sc, quad_mesh(-10.0f, 0.0f, 9.0f, 0.0f, {0, 255, 0, 255}));
    target t(W, H, 90);
    ASSERT_TRUE(f.driver->render_scene(t.rt, front_camera(), sc, nullptr).ok);
    EXPECT_EQ(t.px(W - 1, 0)[0], 90);
    EXPECT_EQ(t.px(0, 0)[1], 255);
}

TEST(Dx11RenderDriver, CachesSeeContentChangedInPlaceAndDropUnusedEntries) {
    MAKE_GPU_DRIVER(f);
    scene sc;
    add_instance(sc, quad_mesh(-10.0f, 0.0f, 9.0f, 0.0f, {255, 255, 255, 255}));
    // The image only points at texel, and the mesh only points at the image, so both must outlive
    // the draws. White vertices let the texel's colour through unchanged.
    std::vector<std::uint8_t> texel = {0, 0, 255, 255};
    core::pixel_data image{texel.data(), 1, 1};
    sc.meshes[0].texture = &image;
    target t(W, H);
    ASSERT_TRUE(f.driver->render_scene(t.rt, front_camera(), sc, nullptr).ok);
    EXPECT_EQ(t.px(0, 0)[2], 255);
    ASSERT_TRUE(f.driver->render_scene(t.rt, front_camera(), sc, nullptr).ok);
    dx11_driver_probe p = probe_dx11_render_driver(*f.driver);
    EXPECT_EQ(p.mesh_builds, 1u) << "an unchanged mesh is uploaded once";
    EXPECT_EQ(p.texture_builds, 1u);

    // Same counts, moved to the right half, and the image's one texel turned red in place.
    for (vertex_pcu& v : sc.meshes[0].vertices) v.position.x += 20.0f;
    // The quad now spans x from 1 to 19. Mesh bounds are redone before the instance bounds, which
    // are computed from the mesh; old ones would still describe the left side.
    sc.meshes[0].update_bounds();
    sc.instances[0].update_world_bounds(sc.meshes[0]);
    // Assigning four bytes again reuses the vector's storage, so pointer and size stay the same
    // and only the content can tell the cache that the image changed.
    texel = {255, 0, 0, 255};
    target moved(W, H);
    ASSERT_TRUE(f.driver->render_scene(moved.rt, front_camera(), sc, nullptr).ok);
    EXPECT_EQ(moved.px(0, 0)[2], 0) << "stale geometry drawn";
    EXPECT_EQ(moved.px(W - 1, 0)[0], 255) << "stale texture drawn";
    p = probe_dx11_render_driver(*f.driver);
    EXPECT_EQ(p.mesh_builds, 2u);
    EXPECT_EQ(p.texture_builds, 2u);

    // Unused for 120 frames: kept; for 121: released.
    scene empty;
    for (std::uint64_t i = 0; i < dx11_cache_keep_frames; ++i) {
        ASSERT_TRUE(f.driver->render_scene(t.rt, front_camera(), empty, nullptr).ok);
    }
    // Empty scenes must age the entries as well. After 120 of them the mesh is just inside the
    // limit, and the one draw that follows takes it past.
    EXPECT_EQ(probe_dx11_render_driver(*f.driver).cached_meshes, 1u);
    ASSERT_TRUE(f.driver->render_scene(t.rt, front_camera(), empty, nullptr).ok);
    p = probe_dx11_render_driver(*f.driver);
    EXPECT_EQ(p.cached_meshes, 0u);
    EXPECT_EQ(p.cached_textures, 0u);
}

TEST(Dx11RenderDriver, TrianglesWithIndicesPastTheVerticesAreDropped) {
    MAKE_GPU_DRIVER(f);
    scene sc;
    mesh m = quad_mesh(0, 0, 20, 0.0f, {255, 0, 0, 255});
    // Valid indices of a quad are 0 to 3. The second triangle becomes 0-2-4 and is left out, while
    // the first still counts as rendered and the total still includes both.
    m.triangles[1].indices[2] = 4;  // one past the vertices
    add_instance(sc, std::move(m));
    target t(W, H);
    const render_scene_result r = f.driver->render_scene(t.rt, front_camera(), sc, nullptr);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.stats.triangles_total, 2u);
    EXPECT_EQ(r.stats.triangles_rendered, 1u);
}

TEST(Dx11RenderDriver, ADriverOutlivingItsDeviceFailsSoftly) {
    runtime::dx11_device device;
    TINDREL_CREATE_GPU_DEVICE(device);
    std::unique_ptr<render_driver> driver = make_dx11_render_driver(&device);
    scene sc;
    add_instance(sc, quad_mesh(0, 0, 20, 0.0f, {255, 0, 0, 255}));
    target t(W, H);
    ASSERT_TRUE(driver->render_scene(t.rt, front_camera(), sc, nullptr).ok);
    device.release();
    EXPECT_FALSE(driver->render_scene(t.rt, front_camera(), sc, nullptr).ok);
    // Destroying the driver now, with the device already released, makes its cleanup run without a
    // working device.
    driver.reset();
}

}  // namespace
}  // namespace velmar::gamedev::renderer
