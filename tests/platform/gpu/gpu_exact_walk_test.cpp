// Off the near plane and away from edges, the GPU walks a triangle's pixels with the software's
// float operations: the interpolated corner bytes and texture coordinates, and so every byte
// that follows from them, are the same as the software renderer's.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/owned_pixels.h"
#include "gpu_test_device.h"
#include "gpu_test_image.h"
#include "platform/gpu/dx11_render_driver.h"
#include "renderer/geometry/mesh_primitives.h"
#include "renderer/render_driver_software.h"

namespace velmar::gamedev::testing_gpu {
namespace {

namespace r = renderer;
constexpr int width = test_width;
constexpr int height = test_height;

// Interior pixels: drawn in both images with all eight neighbours drawn in both.
struct walk_match {
    int interior = 0;
    int differing = 0;
    int first_x = -1, first_y = -1;
};

constexpr std::uint8_t background[3] = {30, 40, 60};  // test_image's

// Drawn on: depth written, or (blended, no depth) the colour is off the background.
bool drawn(const test_image& im, int x, int y) {
    const std::uint8_t* p = im.px(x, y);
    return im.covered(x, y) || p[0] != background[0] || p[1] != background[1] || p[2] != background[2];
}

walk_match match_interior(const test_image& cpu, const test_image& gpu) {
    walk_match m;
    for (int y = 1; y + 1 < height; ++y) {
        for (int x = 1; x + 1 < width; ++x) {
            bool inside = true;
            for (int dy = -1; dy <= 1 && inside; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) inside = inside && drawn(cpu, x + dx, y + dy) && drawn(gpu, x + dx, y + dy);
            }
            if (!inside) continue;
            ++m.interior;
            bool same = true;
            for (int k = 0; k < 4; ++k) same = same && cpu.px(x, y)[k] == gpu.px(x, y)[k];
            if (!same && m.differing++ == 0) {
                m.first_x = x;
                m.first_y = y;
            }
        }
    }
    return m;
}

std::string describe(const walk_match& m, const test_image& cpu, const test_image& gpu) {
    if (m.first_x < 0) return "interior " + std::to_string(m.interior) + ", all equal";
    const std::uint8_t* a = cpu.px(m.first_x, m.first_y);
    const std::uint8_t* b = gpu.px(m.first_x, m.first_y);
    char text[200];
    std::snprintf(text, sizeof(text), "interior %d, differing %d, first at (%d, %d): cpu %d %d %d %d gpu %d %d %d %d",
                  m.interior, m.differing, m.first_x, m.first_y, a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]);
    return text;
}

// A 16 x 8 image of distinct texels: any texel or weight off by one shows.
std::shared_ptr<core::pixel_data> ramp_texture() {
    std::shared_ptr<core::pixel_data> im = core::make_shared_pixels(16, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* p = im->pixels + (static_cast<std::size_t>(y) * 16 + x) * 4;
            p[0] = static_cast<std::uint8_t>(x * 16 + 7);
            p[1] = static_cast<std::uint8_t>(y * 32 + 5);
            p[2] = static_cast<std::uint8_t>((x * 7 + y * 13) % 256);
            p[3] = 255;
        }
    }
    return im;
}

class GpuExactWalk : public ::testing::Test {
protected:
    void SetUp() override {
        TINDREL_CREATE_GPU_DEVICE(device_);
        driver_ = r::make_dx11_render_driver(&device_);
    }
    void TearDown() override { driver_.reset(); }

    runtime::dx11_device device_;
    std::unique_ptr<r::render_driver> driver_;
    std::shared_ptr<core::pixel_data> texture_ = ramp_texture();
};

// One big triangle: no shared edges, where the two rasterisers may give a pixel to either
// neighbour (and the neighbour's weights).
r::mesh one_triangle(const core::pixel_data* texture) {
    r::mesh m;
    const float corners[3][4] = {{-1.0f, -0.8f, 0.0f, 0.0f}, {1.1f, -0.6f, 1.0f, 0.1f}, {-0.2f, 1.0f, 0.3f, 1.0f}};
    for (const auto& c : corners) {
        r::vertex_pcu v;
        v.position = {c[0], c[1], 0.0f};
        v.normal = {0.0f, 0.0f, -1.0f};
        v.uv = {c[2] * 1.7f - 0.2f, c[3] * 1.3f + 0.1f};
        v.color = {255, 255, 255, 255};
        m.vertices.push_back(v);
    }
    r::triangle t;
    t.indices[0] = 0;
    t.indices[1] = 2;
    t.indices[2] = 1;
    m.triangles.push_back(t);
    m.texture = texture;
    m.update_bounds();
    return m;
}

// White corners truncate to 254 or 255 in the software walk depending on the weights' last
// bits (and below 255 the pixel is mixed over the one beneath and truncated): white
// triangles under perspective, turned and scaled, glowing (unlit, blended at full alpha) or
// carrying a material, with and without an image, opaque or blended, come out the same byte
// for byte.
TEST_F(GpuExactWalk, WhiteTrianglesUnderPerspectiveMatchTheSoftwareByteForByte) {
    struct walk_case {
        const char* name;
        bool unlit;
        bool textured;
        std::uint8_t alpha;
    };
    const walk_case cases[] = {
        {"unlit white", true, false, 255},
        {"unlit textured", true, true, 255},
        {"caustics on white", false, false, 255},
        {"caustics on a texture", false, true, 255},
        {"caustics on a texture, blended", false, true, 160},
    };
    for (const walk_case& k : cases) {
        r::scene s;
        s.meshes.push_back(one_triangle(k.textured ? texture_.get() : nullptr));
        const float places[3][6] = {{-1.6f, 0.2f, 0.5f, 0.7f, 0.4f, 0.2f},
                                    {0.3f, -0.4f, 0.9f, -0.5f, 0.9f, -0.3f},
                                    {1.7f, 0.5f, 0.2f, 0.2f, -0.6f, 1.1f}};
        for (const auto& at : places) {
            r::mesh_instance inst;
            inst.mesh_index = 0;
            inst.transform.position = {at[0], at[1], at[2]};
            inst.transform.rotation = {at[3], at[4], at[5]};
            inst.transform.scale = {1.3f, 0.9f, 1.1f};
            inst.double_sided = true;
            inst.alpha = k.alpha;
            if (k.unlit) {
                inst.unlit = true;
            } else {
                // A caustic image of one grey: the material path's arithmetic on the walked bytes.
                std::shared_ptr<core::pixel_data> grey = core::make_shared_pixels(4, 4);
                for (int i = 0; i < 16 * 4; ++i) grey->pixels[i] = 128;
                inst.material.caustics_enabled = true;
                inst.material.caustics_texture = grey;
                inst.material.caustics_mix = 1.0f;
                inst.material.caustics_intensity = 0.5f;
            }
            inst.update_world_bounds(s.meshes[0]);
            s.instances.push_back(inst);
        }
        r::camera cam;
        cam.position = {0.6f, 1.1f, -3.2f};
        cam.target = {0.0f, 0.0f, 0.3f};
        cam.fov = 70.0f;

        test_image cpu, gpu;
        ASSERT_TRUE(r::make_software_render_driver()->render_scene(cpu.target, cam, s, nullptr).ok) << k.name;
        const r::render_scene_result result = driver_->render_scene(gpu.target, cam, s, nullptr);
        ASSERT_TRUE(result.ok) << k.name << ": " << result.message;
        const walk_match m = match_interior(cpu, gpu);
        EXPECT_GT(m.interior, 5000) << k.name;
        EXPECT_EQ(m.differing, 0) << k.name << ": " << describe(m, cpu, gpu);
    }
}

}  // namespace
}  // namespace velmar::gamedev::testing_gpu
