// The shadow passes on the GPU: which maps are drawn and at what size, that each cube face
// looks along its own axis, the light list's growth, and a directional shadow that falls
// where the software renderer's does.

#include "platform/gpu/gpu_shadow_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "core/owned_pixels.h"
#include "gpu_test_device.h"
#include "gpu_test_image.h"
#include "platform/gpu/dx11_device.h"
#include "platform/gpu/gl_api.h"
#include "platform/gpu/gpu_test_scene_renderer.h"
#include "renderer/geometry/mesh_primitives.h"
#include "renderer/render_driver_software.h"

namespace velmar::gamedev::testing_gpu {
namespace {

namespace r = renderer;
constexpr int width = test_width;
constexpr int height = test_height;

// White background: shadows are judged by brightness.
struct image : test_image {
    image() : test_image(255, 255, 255) {}
};

// Type 1 serves as the directional light and type 0 as the point light, and callers pass {} for
// the vector their kind does without. The radius of 20 is also the distance by which the cube face
// test divides its expected depth.
r::scene_light shadow_light(int type, core::vec3 position, core::vec3 direction) {
    r::scene_light l;
    l.type = type;
    l.position = position;
    l.direction = direction;
    l.color = {255, 255, 255, 255};
    l.intensity = 1.0f;
    l.radius = 20.0f;
    l.casts_shadows = true;
    return l;
}

// Lighting, shadows and shadow type 1 must all be on for maps to be drawn. The unit cube is mesh
// 0, which place() takes for granted.
r::scene shadow_scene() {
    r::scene s;
    s.active_lighting = true;
    s.shadows = true;
    s.shadow_type = 1;
    s.ambient = {0.2f, 0.2f, 0.2f};
    s.meshes.push_back(r::create_cube_mesh(nullptr, 1.0f, {1.0f, 1.0f, 1.0f}, 1, 1, 1));
    return s;
}

// The scene needs its mesh before this is called. Position and scale are set ahead of
// update_world_bounds so that the bounds describe the final placement.
void place(r::scene& s, core::vec3 at, core::vec3 scale) {
    r::mesh_instance inst;
    inst.transform.position = at;
    inst.transform.scale = scale;
    inst.update_world_bounds(s.meshes[0]);
    s.instances.push_back(inst);
}

class GpuShadowMaps : public ::testing::Test {
protected:
    // A skip or fatal failure inside the macro returns from SetUp with gpu_ still null, and
    // GoogleTest then leaves out the test body.
    void SetUp() override {
        TINDREL_CREATE_GPU_DEVICE(device_);
        gpu_ = std::make_unique<gpu_test_scene_renderer>(device_);
        ASSERT_TRUE(gpu_->ready()) << gpu_->error();
    }
    // The renderer deletes its GL objects through device_, so it has to go while the device is
    // still alive.
    void TearDown() override { gpu_.reset(); }

    bool draw(image& im, const r::camera& cam, const r::scene& s) { return gpu_->render(im.target, cam, s); }

    runtime::dx11_device device_;
    std::unique_ptr<gpu_test_scene_renderer> gpu_;
};

TEST_F(GpuShadowMaps, MapSidesFollowTheSceneSizeWithinTheirBounds) {
    struct size_case {
        int scene, directional, face;
    };
    // 100 is raised to both lower bounds, 8192 is cut to both upper ones, and 512 lies inside both
    // ranges and passes unchanged.
    for (const size_case& k : {size_case{100, 256, 128}, size_case{8192, 4096, 1024}, size_case{512, 512, 512}}) {
        r::scene s = shadow_scene();
        s.shadow_map_resolution = k.scene;
        s.lights = {shadow_light(1, {}, {0.2f, -1.0f, 0.1f}), shadow_light(0, {0, 3, 0}, {})};
        place(s, {0, 0, 0}, {1, 1, 1});
        image im;
        r::camera cam;
        cam.position = {0, 2, -6};
        cam.target = {0, 0, 0};
        ASSERT_TRUE(draw(im, cam, s));
        EXPECT_TRUE(gpu_->last_shadow_frame().directional);
        EXPECT_EQ(gpu_->last_shadow_frame().point_lights, 1);
        EXPECT_EQ(gpu_->shadows().directional_side(), k.directional) << k.scene;
        EXPECT_EQ(gpu_->shadows().point_side(), k.face) << k.scene;
    }
}

TEST_F(GpuShadowMaps, FiveShadowedPointLightsGetFourCubesAndTheLightListGrows) {
    r::scene s = shadow_scene();
    s.shadow_map_resolution = 128;
    place(s, {0, 0, 0}, {1, 1, 1});
    r::camera cam;
    cam.position = {0, 2, -6};
    cam.target = {0, 0, 0};
    // Each pair is a light count and the capacity expected after drawing it. One renderer lives
    // through all steps, so the order matters: three lights need room for 4, five need 8, and
    // going back to two keeps the 8.
    const std::pair<int, std::size_t> steps[] = {{1, 1}, {3, 4}, {5, 8}, {2, 8}};
    for (const auto& [lights, capacity] : steps) {
        s.lights.clear();
        for (int i = 0; i < lights; ++i) s.lights.push_back(shadow_light(0, {static_cast<float>(i) - 2.0f, 3, 0}, {}));
        image im;
        ASSERT_TRUE(draw(im, cam, s));
        EXPECT_EQ(gpu_->last_shadow_frame().point_lights, std::min(lights, 4)) << lights;
        EXPECT_EQ(gpu_->shadows().point_count(), std::min(lights, 4)) << lights;
        EXPECT_EQ(gpu_->shadows().light_capacity(), capacity) << lights;
    }
    // The fifth light has no slot: its entry says so.
    s.lights.clear();
    // The last step left two lights in the buffer, so five are drawn again before it is read back.
    for (int i = 0; i < 5; ++i) s.lights.push_back(shadow_light(0, {static_cast<float>(i) - 2.0f, 3, 0}, {}));
    image im;
    ASSERT_TRUE(draw(im, cam, s));
    std::vector<runtime::gpu_light_data> entries(5);
    // The read needs the GL context, hence device_.run. The bytes land directly in gpu_light_data
    // entries, one per light in scene order.
    ASSERT_TRUE(device_.run([&] {
        glGetNamedBufferSubData(gpu_->shadows().light_buffer(), 0, static_cast<GLsizeiptr>(5 * sizeof(runtime::gpu_light_data)),
                                entries.data());
    }));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(entries[static_cast<std::size_t>(i)].shadow[0], i < 4 ? static_cast<float>(i) : -1.0f) << i;
}

// An occluder beside the light on one axis shows up in that axis's cube face only.
TEST_F(GpuShadowMaps, EachCubeFaceSeesOnlyItsOwnAxis) {
    // This is OpenGL's order of cube map faces, so an axis index is also the face index in the
    // first cube of the array.
    const core::vec3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int axis = 0; axis < 6; ++axis) {
        r::scene s = shadow_scene();
        s.shadow_map_resolution = 128;
        s.lights = {shadow_light(0, {0, 0, 0}, {})};
        // The box is centred 2 units out with a half side of 0.25. Seen from the light it spreads
        // about 8 degrees from the axis, far less than the 45 degrees where a neighbouring face
        // begins.
        place(s, axes[axis] * 2.0f, {0.5f, 0.5f, 0.5f});
        image im;
        r::camera cam;
        cam.position = {5, 4, -7};
        cam.target = {0, 0, 0};
        ASSERT_TRUE(draw(im, cam, s));
        ASSERT_EQ(gpu_->shadows().point_count(), 1);
        // No depth read can be -1, so a face that was never fetched fails either check below.
        std::vector<float> centres(6, -1.0f);
        ASSERT_TRUE(device_.run([&] {
            for (int f = 0; f < 6; ++f) {
                // Texel (64, 64) is at the middle of a 128-texel face, where the face's axis
                // passes. The z offset counts faces, and offsets 0 to 5 belong to cube 0.
                glGetTextureSubImage(gpu_->shadows().point_cube_array(), 0, 64, 64, f, 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT,
                                     sizeof(float), &centres[static_cast<std::size_t>(f)]);
            }
        }));
        for (int f = 0; f < 6; ++f) {
            // The near face of the box is 1.75 from the light; far = radius 20.
            if (f == axis) {
                // Depth is stored as distance over radius: 1.75 / 20 = 0.0875.
                EXPECT_NEAR(centres[static_cast<std::size_t>(f)], 1.75f / 20.0f, 0.01f) << "axis " << axis;
            } else {
                // An exact comparison works because nothing was drawn here and the texel still
                // holds the clear value.
                EXPECT_EQ(centres[static_cast<std::size_t>(f)], 1.0f) << "axis " << axis << " face " << f;
            }
        }
    }
}

// One directional light over a floor with a box on it: the pixels each renderer puts in
// shadow agree on 98 % of the floor, away from a 2-pixel band at shadow edges.
TEST_F(GpuShadowMaps, DirectionalShadowFallsWhereTheSoftwareOnePutsIt) {
    r::scene s = shadow_scene();
    s.shadow_map_resolution = 1024;
    s.lights = {shadow_light(1, {}, {0.8f, -1.0f, 0.4f})};
    // The floor's top is at y = -1 + 0.1 = -0.9, and the box spans y from -1 to 2, so it is sunk
    // slightly into the floor and its shadow starts at its foot. The box must be placed last
    // because the floor-only scene drops the last instance.
    place(s, {0, -1, 0}, {10, 0.2f, 10});
    place(s, {-1, 0.5f, 0}, {1.5f, 3.0f, 1.5f});
    r::camera cam;
    cam.position = {1, 6, -7};
    cam.target = {0, -1, 0};
    cam.fov = 60.0f;

    // Both renderers get the same scene and camera. The flag is written to the shared scene, so
    // shadows stay on after the second call and the floor-only copy has to turn them off itself.
    auto render_both = [&](bool shadows, image& cpu, image& gpu) {
        s.shadows = shadows;
        ASSERT_TRUE(r::make_software_render_driver()->render_scene(cpu.target, cam, s, nullptr).ok);
        ASSERT_TRUE(draw(gpu, cam, s));
    };
    // Each renderer is compared with its own unshadowed picture, so differences in how the two
    // shade a lit floor do not count as shadow.
    image cpu_lit, gpu_lit, cpu_shadow, gpu_shadow;
    render_both(false, cpu_lit, gpu_lit);
    render_both(true, cpu_shadow, gpu_shadow);
    EXPECT_TRUE(gpu_->last_shadow_frame().directional);

    // The receiver is the floor where it shows: the box's own faces shade themselves by
    // each renderer's technique.
    image floor_only;
    r::scene bare = s;
    bare.instances.pop_back();
    bare.shadows = false;
    ASSERT_TRUE(r::make_software_render_driver()->render_scene(floor_only.target, cam, bare, nullptr).ok);

    // A floor pixel is shadowed when shadows take more than a fifth of its light.
    std::vector<int> cpu_in(width * height, -1), gpu_in(width * height, -1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            const float floor_depth = floor_only.depth.values[i];
            if (!std::isfinite(floor_depth)) continue;
            // A depth more than 0.1 % off the floor-only one means that the box covers the pixel;
            // at depth 10 the allowance is 0.01. Either renderer seeing the box is enough to leave
            // the pixel out.
            if (std::fabs(cpu_lit.depth.values[i] - floor_depth) > 0.001f * floor_depth ||
                std::fabs(gpu_lit.depth.values[i] - floor_depth) > 0.001f * floor_depth) {
                continue;
            }
            // Integer form of shadow / lit < 0.8. With a lit sum of 600, 479 counts as shadowed
            // (2395 < 2400) and 480 does not.
            cpu_in[i] = cpu_shadow.brightness(x, y) * 5 < cpu_lit.brightness(x, y) * 4 ? 1 : 0;
            gpu_in[i] = gpu_shadow.brightness(x, y) * 5 < gpu_lit.brightness(x, y) * 4 ? 1 : 0;
        }
    }
    // Looks through the 5 x 5 block around a floor pixel for one in the other state. Neighbours
    // marked -1 are passed over, so the outline of the box alone does not make an edge.
    auto near_edge = [&](const std::vector<int>& in, int x, int y) {
        const int c = in[static_cast<std::size_t>(y) * width + x];
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                const int n = in[static_cast<std::size_t>(ny) * width + nx];
                if (n >= 0 && n != c) return true;
            }
        }
        return false;
    };
    int receiving = 0, agree = 0, shadowed = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            // The -1 test comes first, so near_edge only ever starts from a floor pixel.
            if (cpu_in[i] < 0 || near_edge(cpu_in, x, y) || near_edge(gpu_in, x, y)) continue;
            ++receiving;
            shadowed += cpu_in[i];
            if (cpu_in[i] == gpu_in[i]) ++agree;
        }
    }
    std::printf("directional shadow: %d receiving pixels, %d shadowed in software, %d agree\n", receiving, shadowed, agree);
    // Without this, two pictures with no shadow at all would agree everywhere and pass.
    ASSERT_GT(shadowed, 200) << "the fixture must cast a visible shadow";
    EXPECT_GE(agree * 100, receiving * 98);
}

}  // namespace
}  // namespace velmar::gamedev::testing_gpu
