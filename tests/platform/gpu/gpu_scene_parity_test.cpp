// The same scene and camera through the software renderer and the GPU programs at 320 x 180:
// per pixel the largest channel difference, edge pixels (next to a silhouette or a depth
// jump in either image) apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "core/owned_pixels.h"
#include "gpu_test_device.h"
#include "gpu_test_image.h"
#include "platform/gpu/gpu_test_scene_renderer.h"
#include "renderer/geometry/mesh_primitives.h"
#include "platform/gpu/dx11_render_driver.h"
#include "renderer/render_driver_software.h"

namespace velmar::gamedev::testing_gpu {
namespace {

namespace r = renderer;
constexpr int width = test_width;
constexpr int height = test_height;

using image = test_image;

// Tally of one image pair. Pixels whose coverage disagrees are counted apart and take no part in
// the colour and depth figures.
struct parity {
    int coverage_differs = 0;
    int coverage_differs_off_edge = 0;
    // Pixels off edges whose coverage agrees, including background that neither renderer drew on.
    int compared = 0;
    int max_difference = 0;
    int above_two = 0;
    double mean = 0.0;
    float worst_depth = 0.0f;  // relative
    // Stays -1 when no compared pixel differs, which describe() uses to avoid reading a pixel that
    // was never chosen.
    int worst_x = -1, worst_y = -1;
};

// Largest red, green or blue step between two pixels of one image; alpha is left out. The bytes
// promote to int, so the subtraction may go negative before abs.
int channel_step(const image& im, int x, int y, int nx, int ny) {
    int step = 0;
    for (int k = 0; k < 3; ++k) step = std::max(step, std::abs(im.px(x, y)[k] - im.px(nx, ny)[k]));
    return step;
}

// Next to a silhouette or a depth jump of more than 2 % in this image. With `creases`, also
// next to a step of more than 8 between neighbours: on flat-shaded, untextured surfaces
// that is a facet crease, where the two rasterisers may give a pixel on the shared edge to
// either face.
bool edge_in(const image& im, int x, int y, bool creases) {
    const bool c = im.covered(x, y);
    const float d = im.depth_at(x, y);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            // Neighbours outside the image are skipped, so lying on the image border does not by
            // itself make a pixel an edge.
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            if (im.covered(nx, ny) != c) return true;
            // Both pixels are covered by now, since a mismatch has returned above. Measuring
            // against the nearer depth makes the test the same from either side: depths 5.0 and
            // 5.2 differ by 0.2, over the limit of 0.02 * 5.0 = 0.1, so both pixels are edges.
            if (c && std::fabs(im.depth_at(nx, ny) - d) > 0.02f * std::min(d, im.depth_at(nx, ny))) return true;
            // Exactly one of dx and dy is zero for the four direct neighbours, so diagonals and
            // the pixel itself are not tested for creases.
            if (creases && (dx == 0) != (dy == 0) && channel_step(im, x, y, nx, ny) > 8) return true;
        }
    }
    return false;
}

// Walks both images once and fills the tally. A pixel is left out of the colour and depth figures
// if either image has an edge there, because the rasterisers may settle such pixels differently
// without the shading being wrong.
parity compare(const image& cpu, const image& gpu, bool creases = false) {
    parity p;
    double sum = 0.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool edge = edge_in(cpu, x, y, creases) || edge_in(gpu, x, y, creases);
            // With coverage differing, one side shows background and the other a surface, so a
            // colour difference would say nothing about shading. Off an edge this counts
            // separately, as expect_parity allows none of those.
            if (cpu.covered(x, y) != gpu.covered(x, y)) {
                ++p.coverage_differs;
                if (!edge) ++p.coverage_differs_off_edge;
                continue;
            }
            if (edge) continue;
            int diff = 0;
            // Alpha is compared here too, unlike in the crease test.
            for (int k = 0; k < 4; ++k) diff = std::max(diff, std::abs(cpu.px(x, y)[k] - gpu.px(x, y)[k]));
            ++p.compared;
            sum += diff;
            if (diff > 2) ++p.above_two;
            // The strict comparison keeps the first of several equally bad pixels, in row order.
            if (diff > p.max_difference) {
                p.max_difference = diff;
                p.worst_x = x;
                p.worst_y = y;
            }
            // Coverage agrees at this point, so both depths were written. The error is relative to
            // the software depth: 6.003 against 6.0 gives 0.0005.
            if (cpu.covered(x, y)) {
                const float a = cpu.depth_at(x, y), b = gpu.depth_at(x, y);
                p.worst_depth = std::max(p.worst_depth, std::fabs(a - b) / a);
            }
        }
    }
    // Divides by all 320 * 180 = 57600 pixels, not by the compared ones, so skipped pixels weigh
    // in as zero difference.
    p.mean = sum / (static_cast<double>(width) * height);
    return p;
}

// Formats the tally for the log and for failure messages. With no differing pixel both pointers
// are null and the colours print as zeros.
std::string describe(const parity& p, const image& cpu, const image& gpu) {
    char text[400];
    const std::uint8_t* a = p.worst_x >= 0 ? cpu.px(p.worst_x, p.worst_y) : nullptr;
    const std::uint8_t* b = p.worst_x >= 0 ? gpu.px(p.worst_x, p.worst_y) : nullptr;
    std::snprintf(text, sizeof(text),
                  "coverage differs %d (off edges %d), compared %d, max %d at (%d, %d) cpu %d %d %d %d gpu %d %d %d %d, "
                  "above 2: %d, mean %.3f, depth %.5f",
                  p.coverage_differs, p.coverage_differs_off_edge, p.compared, p.max_difference, p.worst_x, p.worst_y,
                  a ? a[0] : 0, a ? a[1] : 0, a ? a[2] : 0, a ? a[3] : 0, b ? b[0] : 0, b ? b[1] : 0, b ? b[2] : 0,
                  b ? b[3] : 0, p.above_two, p.mean, static_cast<double>(p.worst_depth));
    return text;
}

// Writes a binary PPM: a text header, then three bytes per pixel, dropping the fourth. Binary mode
// keeps newline bytes in the pixel data from being translated, and a path that cannot be opened is
// silently skipped.
void dump(const image& im, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fprintf(f, "P6 %d %d 255\n", width, height);
    for (int i = 0; i < width * height; ++i) std::fwrite(im.color->pixels + static_cast<std::size_t>(i) * 4, 1, 3, f);
    std::fclose(f);
}

// Prints the tally for passing scenes as well and checks the limits with non-fatal expectations,
// so one run reports each limit that is broken. Setting the environment variable to an existing
// directory also saves both images, named after the scene.
void expect_parity(const parity& p, const image& cpu, const image& gpu, const std::string& name) {
    if (const char* dir = std::getenv("TINDREL_PARITY_DUMP")) {
        dump(cpu, std::string(dir) + "/" + name + "-cpu.ppm");
        dump(gpu, std::string(dir) + "/" + name + "-gpu.ppm");
        std::printf("depth at centre: cpu %f gpu %f\n", static_cast<double>(cpu.depth_at(160, 120)),
                    static_cast<double>(gpu.depth_at(160, 120)));
    }
    const std::string text = name + ": " + describe(p, cpu, gpu);
    std::printf("%s\n", text.c_str());
    // Silhouettes may differ in at most 57600 / 200 = 288 pixels.
    EXPECT_LE(p.coverage_differs, width * height / 200) << text;
    EXPECT_EQ(p.coverage_differs_off_edge, 0) << text;
    EXPECT_LE(p.max_difference, 4) << text;
    // One compared pixel in a thousand may be off by 3 or 4. The division is integral: 45,500
    // compared pixels allow 45, and fewer than 1000 allow none.
    EXPECT_LE(p.above_two, p.compared / 1000) << text;
    EXPECT_LE(p.mean, 0.5) << text;
    EXPECT_LE(p.worst_depth, 0.001f) << text;
}

// Squares of 4 x 4 texels: odd ones have a flat colour and alpha a1, even ones a gradient and
// alpha a0. Texel (5, 2) has 1 + 0 = 1 and is odd; (5, 6) has 1 + 1 = 2 and is even, giving 55,
// 102, 180. At the widths used here, up to 64, the red gradient peaks at 40 + 63 * 3 = 229 and
// does not wrap.
std::shared_ptr<core::pixel_data> checker(int w, int h, std::uint8_t a0, std::uint8_t a1) {
    std::shared_ptr<core::pixel_data> im = core::make_shared_pixels(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = im->pixels + (static_cast<std::size_t>(y) * w + x) * 4;
            const bool odd = ((x / 4) + (y / 4)) % 2 != 0;
            p[0] = static_cast<std::uint8_t>(odd ? 230 : 40 + x * 3);
            p[1] = static_cast<std::uint8_t>(odd ? 200 : 90 + y * 2);
            p[2] = static_cast<std::uint8_t>(odd ? 60 : 180);
            p[3] = odd ? a1 : a0;
        }
    }
    return im;
}

// A floor, a sphere, a box and a torus under a camera looking down at them.
struct scene_fixture {
    r::scene s;
    r::camera cam;
    // The two alpha values make a sampler that handles alpha differently visible. Meshes refer to
    // this image by raw pointer, so the fixture has to outlive the renders that use it.
    std::shared_ptr<core::pixel_data> texture = checker(32, 32, 255, 128);
    std::shared_ptr<core::pixel_data> environment = checker(64, 32, 255, 255);

    // The order matters to tests that pick instances by index: 0 is the floor, 1 the sphere, 2 the
    // box and 3 the torus. Floor and box share mesh 0 and differ in transform alone.
    scene_fixture() {
        s.meshes.push_back(r::create_cube_mesh(nullptr, 1.0f, {1.0f, 1.0f, 1.0f}, 1, 1, 1));
        s.meshes.push_back(r::create_sphere_mesh(nullptr, 1.0f, 24, 16));
        s.meshes.push_back(r::create_torus_mesh(nullptr, 0.8f, 0.3f, 24, 12));
        add(0, {0.0f, -1.3f, 0.0f}, {12.0f, 0.4f, 12.0f});
        add(1, {-1.2f, 0.0f, 0.5f}, {1.0f, 1.0f, 1.0f});
        add(0, {1.6f, -0.3f, 0.2f}, {1.2f, 1.2f, 1.2f}).transform.rotation = {0.3f, 0.6f, 0.0f};
        add(2, {0.3f, 0.3f, -1.8f}, {1.0f, 1.0f, 1.0f}).transform.rotation = {1.1f, 0.2f, 0.0f};
        cam.position = {0.5f, 2.5f, -6.0f};
        cam.target = {0.0f, -0.2f, 0.0f};
        cam.fov = 60.0f;
        cam.near = 0.1f;
        s.active_lighting = true;
        s.ambient = {0.15f, 0.15f, 0.2f};
        s.default_shading_model = 3;
    }
    // The returned reference points into the instance vector and may dangle after the next add, so
    // finish with it before adding another.
    r::mesh_instance& add(std::uint64_t mesh, core::vec3 at, core::vec3 scale) {
        r::mesh_instance inst;
        inst.mesh_index = mesh;
        inst.transform.position = at;
        inst.transform.scale = scale;
        s.instances.push_back(inst);
        return s.instances.back();
    }
    // Derives world bounds from the transforms, so it has to run after the last change to a
    // transform or mesh and before rendering.
    void bounds() {
        for (r::mesh_instance& inst : s.instances) inst.update_world_bounds(s.meshes[inst.mesh_index]);
    }
};

// Fixes falloff, cone and highlight settings so that tests vary just type, placement and colour.
// The inner cone angle stays below the outer one.
r::scene_light light(int type, core::vec3 position, core::vec3 direction, r::color_u8 color) {
    r::scene_light l;
    l.type = type;
    l.position = position;
    l.direction = direction;
    l.color = color;
    l.intensity = 1.0f;
    l.radius = 4.0f;
    l.decay = 6.0f;
    l.shininess = 24.0f;
    l.ambient = 0.1f;
    l.wrap = 0.1f;
    l.inner_angle = 0.35f;
    l.outer_angle = 0.6f;
    return l;
}

class GpuSceneParity : public ::testing::Test {
protected:
    void SetUp() override {
        TINDREL_CREATE_GPU_DEVICE(device_);
        gpu_ = std::make_unique<gpu_test_scene_renderer>(device_);
        driver_ = r::make_dx11_render_driver(&device_);
        ASSERT_TRUE(gpu_->ready()) << gpu_->error();
    }
    // Both were built on device_, so they are released while it still exists.
    void TearDown() override {
        driver_.reset();
        gpu_.reset();
    }

    // Renders the software image once and holds two GPU paths against it: the test renderer, then
    // the render driver. A failed render ends this call through ASSERT, but a caller's loop
    // carries on with its next case.
    void check(scene_fixture& f, const std::string& name, bool creases = false) {
        f.bounds();
        image cpu, gpu;
        const auto software = r::make_software_render_driver();
        ASSERT_TRUE(software->render_scene(cpu.target, f.cam, f.s, nullptr).ok) << name;
        ASSERT_TRUE(gpu_->render(gpu.target, f.cam, f.s)) << name;
        expect_parity(compare(cpu, gpu, creases), cpu, gpu, name);
        // And through the render driver itself.
        image driven;
        const r::render_scene_result result = driver_->render_scene(driven.target, f.cam, f.s, nullptr);
        ASSERT_TRUE(result.ok) << name << ": " << result.message;
        expect_parity(compare(cpu, driven, creases), cpu, driven, name + " (driver)");
    }

    runtime::dx11_device device_;
    std::unique_ptr<gpu_test_scene_renderer> gpu_;
    std::unique_ptr<r::render_driver> driver_;
};

TEST_F(GpuSceneParity, EveryLightTypeLitPerVertexAndPerPixel) {
    // The fixture is rebuilt for each pass, so the same three lights and four instances differ in
    // nothing but where the lighting is evaluated.
    for (int per_pixel = 0; per_pixel < 2; ++per_pixel) {
        scene_fixture f;
        f.s.lights = {light(0, {-2.0f, 2.5f, -2.0f}, {0, -1, 0}, {255, 220, 180, 255}),
                      light(1, {0, 0, 0}, {0.4f, -1.0f, 0.6f}, {90, 110, 160, 255}),
                      light(2, {2.0f, 3.0f, -1.0f}, {-0.4f, -1.0f, 0.3f}, {200, 255, 200, 255})};
        for (r::mesh_instance& inst : f.s.instances) inst.per_pixel_shading = per_pixel != 0;
        check(f, per_pixel ? "pixel lighting" : "vertex lighting");
    }
}

TEST_F(GpuSceneParity, ShadingModelsOneToFour) {
    for (int model = 1; model <= 4; ++model) {
        scene_fixture f;
        for (r::mesh& m : f.s.meshes) m.shading_model = model;
        f.s.lights = {light(0, {-2.0f, 2.5f, -2.0f}, {0, -1, 0}, {255, 230, 200, 255}),
                      light(1, {0, 0, 0}, {0.3f, -1.0f, 0.5f}, {120, 120, 160, 255})};
        // Model 1 lights whole faces, so neighbouring facets step in brightness along their shared
        // edges. Creases are therefore masked for it and left in the comparison for the other
        // models.
        check(f, "shading model " + std::to_string(model), model == 1);
    }
}

TEST_F(GpuSceneParity, TextureEnvironmentBumpAndCaustics) {
    struct material_case {
        const char* name;
        // Runs once per instance on a fresh fixture, so no setting leaks from one case into the
        // next. It may also change the whole scene.
        std::function<void(scene_fixture&, r::mesh_instance&)> set;
    };
    const material_case cases[] = {
        {"texture", [](scene_fixture& f, r::mesh_instance&) {
             // Ignores the instance and sets all meshes; repeating that for each instance stores
             // the same pointer again.
             for (r::mesh& m : f.s.meshes) m.texture = f.texture.get();
         }},
        {"environment", [](scene_fixture& f, r::mesh_instance& i) {
             i.material.shader_kind = 2;
             i.material.env_texture = f.environment;
             i.material.mix = 0.6f;
         }},
        {"bump", [](scene_fixture& f, r::mesh_instance& i) {
             i.material.shader_kind = 3;
             i.material.env_texture = f.environment;
             i.material.mix = 1.0f;
             i.material.bump_strength = 1.0f;
         }},
        {"caustics", [](scene_fixture& f, r::mesh_instance& i) {
             // The opaque checker serves as the caustic image too, its hard squares making a
             // shifted projection show up as colour differences.
             i.material.caustics_enabled = true;
             i.material.caustics_texture = f.environment;
             i.material.caustics_mix = 1.0f;
             i.material.caustics_intensity = 1.0f;
             i.material.caustics_scale = 0.5f;
             i.material.caustics_phase = 0.3f;
             i.material.caustics_projection = 1;
         }},
    };
    for (const material_case& k : cases) {
        for (int per_pixel = 0; per_pixel < 2; ++per_pixel) {
            scene_fixture f;
            f.s.lights = {light(0, {-2.0f, 2.5f, -2.0f}, {0, -1, 0}, {255, 230, 200, 255})};
            for (r::mesh_instance& inst : f.s.instances) {
                inst.per_pixel_shading = per_pixel != 0;
                k.set(f, inst);
            }
            check(f, std::string(k.name) + (per_pixel ? " per pixel" : " per vertex"));
        }
    }
}

TEST_F(GpuSceneParity, FogBlendedDoubleSidedAndUnlit) {
    scene_fixture f;
    f.s.lights = {light(1, {0, 0, 0}, {0.3f, -1.0f, 0.5f}, {255, 255, 255, 255})};
    f.s.fog_enabled = true;
    // The camera sits about 6.6 units from its target, sqrt(0.5² + 2.7² + 6²), so the objects lie
    // between fog start and end, where a wrong fog amount shows.
    f.s.fog_start = 4.0f;
    f.s.fog_end = 12.0f;
    // Blended and unlit instances are convex here; a self-overlapping one has its own test.
    f.s.instances[2].alpha = 128;
    f.s.instances[3].double_sided = true;
    // Each feature sits on its own instance: the sphere is unlit and glowing, the box blended, the
    // torus double-sided and the floor lit per pixel.
    f.s.instances[1].unlit = true;
    f.s.instances[1].glow_strength = 1.5f;
    f.s.instances[0].per_pixel_shading = true;
    check(f, "fog, blended, double-sided, unlit");
}

// Two overlapping quads in one mesh, the near one listed first: a blended instance must draw
// its far quad first, as the software does, also when the quads sit in different material slots.
r::mesh overlapping_quads(std::uint16_t near_slot, std::uint16_t far_slot) {
    r::mesh m;
    auto quad = [&m](float x, float z, r::color_u8 c, std::uint16_t slot) {
        // Taken before the corners are pushed, so it is the index of this quad's first vertex.
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
        for (const auto& k : corners) {
            r::vertex_pcu v;
            v.position = {x + k[0], k[1], z};
            v.normal = {0.0f, 0.0f, -1.0f};
            v.color = c;
            m.vertices.push_back(v);
        }
        // Splits the quad into a fan around its first corner: t = 0 gives corners 0, 1, 2 and t =
        // 2 gives 0, 2, 3.
        for (const std::uint32_t t : {0u, 2u}) {
            r::triangle tri;
            tri.indices[0] = base;
            tri.indices[1] = base + 1 + t / 2;
            tri.indices[2] = base + 2 + t / 2;
            tri.material_slot = slot;
            m.triangles.push_back(tri);
        }
    };
    // The camera looks from z = -6 towards the origin, so the red quad at z = -0.8 is the near one
    // and the blue at 0.8 the far one.
    quad(-0.4f, -0.8f, {230, 40, 40, 255}, near_slot);
    quad(0.4f, 0.8f, {40, 60, 230, 255}, far_slot);
    m.update_bounds();
    return m;
}

TEST_F(GpuSceneParity, SelfOverlappingBlendedMeshDrawsFarTrianglesFirst) {
    struct slot_case {
        const char* name;
        std::uint16_t near_slot;
        std::uint16_t far_slot;
    };
    // Drawing slot by slot would put the near quad first in the second case, so the far-first
    // order has to hold across slots. In the third case slot order and depth order happen to
    // agree.
    const slot_case cases[] = {
        {"one slot", 0, 0},
        {"near quad in the first slot", 0, 1},
        {"near quad in the second slot", 1, 0},
    };
    for (const slot_case& k : cases) {
        scene_fixture f;
        f.s.lights = {light(1, {0, 0, 0}, {0.2f, -0.4f, 1.0f}, {255, 255, 255, 255})};
        f.s.instances.resize(1);  // the floor as a backdrop
        f.s.meshes.push_back(overlapping_quads(k.near_slot, k.far_slot));
        r::mesh_instance& inst = f.add(f.s.meshes.size() - 1, {0.0f, 0.2f, -1.0f}, {1.0f, 1.0f, 1.0f});
        inst.double_sided = true;
        inst.alpha = 128;
        // This test does not go through check(), so it must compute the bounds itself once the
        // transforms are final.
        f.bounds();
        image cpu, driven;
        const auto software = r::make_software_render_driver();
        ASSERT_TRUE(software->render_scene(cpu.target, f.cam, f.s, nullptr).ok) << k.name;
        const r::render_scene_result result = driver_->render_scene(driven.target, f.cam, f.s, nullptr);
        ASSERT_TRUE(result.ok) << k.name << ": " << result.message;
        expect_parity(compare(cpu, driven), cpu, driven, std::string("overlapping quads, ") + k.name);
    }
}

}  // namespace
}  // namespace velmar::gamedev::testing_gpu
