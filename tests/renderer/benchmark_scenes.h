#pragma once

// The scenes the renderer benchmarks draw, shared with the test that pins their pixels:
// - the reference scene: a G x G grid of lit spheres on a grey floor, the scene other
//   software renderers (llvmpipe) are timed on, built with our own meshes and lights;
// - the frame scene: a floor and 16 spheres, with shadows off, mapped or traced.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/render_target.h"
#include "core/worker_pool.h"
#include "renderer/camera.h"
#include "renderer/geometry/mesh_primitives.h"
#include "renderer/scene.h"
#include "renderer/single_thread_tile_render_backend.h"

namespace velmar::gamedev::renderer::bench_scenes {

enum shadow_mode { shadows_off = 0, shadow_maps = 1, traced_shadows = 2 };

// ---------------------------------------------------------------- reference scene

struct reference_params {
    int grid = 10;      // spheres per side
    int rings = 21;     // latitude bands per sphere, >= 2
    int segments = 25;  // longitude slices per sphere, >= 3
    int lights = 1;     // 1..8
};

// Triangles of the built scene: grid^2 * 2 * segments * (rings - 1) + 2.
inline std::uint64_t reference_triangle_count(const reference_params& p) {
    return std::uint64_t(p.grid) * std::uint64_t(p.grid) * 2u * std::uint64_t(p.segments) *
               std::uint64_t(p.rings - 1) +
           2u;
}

// (rings, segments) of the 10k, 100k and 1M triangle versions on a 10 x 10 grid.
inline reference_params reference_size(int triangles, int lights) {
    reference_params p;
    p.lights = lights;
    if (triangles <= 10002) {
        p.rings = 6;
        p.segments = 10;
    } else if (triangles <= 100002) {
        p.rings = 21;
        p.segments = 25;
    } else {
        p.rings = 51;
        p.segments = 100;
    }
    return p;
}

inline color_u8 unit_colour(float r, float g, float b) {
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {byte(r), byte(g), byte(b), 255};
}

// Our camera looks down +z with x to the right of a left-handed frame; the reference scene is
// right-handed. Mirroring x makes the picture the same way round as the reference's.
inline core::vec3 mirrored(float x, float y, float z) { return {-x, y, z}; }

// A unit UV sphere about the origin: (rings + 1) * (segments + 1) vertices with seam and pole
// copies, one triangle per segment at the poles, so 2 * segments * (rings - 1) triangles.
inline mesh reference_sphere(int rings, int segments, color_u8 colour) {
    constexpr float pi = 3.14159265358979323846f;
    mesh m;
    for (int r = 0; r <= rings; ++r) {
        const float theta = pi * float(r) / float(rings);
        for (int k = 0; k <= segments; ++k) {
            const float phi = 2.0f * pi * float(k) / float(segments);
            const float nx = std::sin(theta) * std::cos(phi);
            const float ny = std::cos(theta);
            const float nz = -std::sin(theta) * std::sin(phi);
            vertex_pcu v;
            v.position = mirrored(nx, ny, nz);
            v.normal = v.position;
            v.base_normal = v.position;
            v.color = colour;
            m.vertices.push_back(v);
        }
    }
    const auto row = static_cast<std::uint32_t>(segments + 1);
    auto add = [&m](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        triangle t;
        // Counter-clockwise from outside in the reference's frame is our front face once mirrored.
        t.indices[0] = a;
        t.indices[1] = b;
        t.indices[2] = c;
        m.triangles.push_back(t);
    };
    for (int r = 0; r < rings; ++r) {
        for (int k = 0; k < segments; ++k) {
            const std::uint32_t a = std::uint32_t(r) * row + std::uint32_t(k);
            const std::uint32_t b = a + row, c = b + 1, d = a + 1;
            if (r != rings - 1) add(a, b, c);
            if (r != 0) add(a, c, d);
        }
    }
    m.update_bounds();
    return m;
}

inline std::unique_ptr<scene> build_reference_scene(const reference_params& p) {
    static constexpr float palette[8][3] = {
        {0.90f, 0.20f, 0.20f}, {0.95f, 0.55f, 0.15f}, {0.95f, 0.85f, 0.20f}, {0.30f, 0.80f, 0.30f},
        {0.20f, 0.75f, 0.75f}, {0.25f, 0.40f, 0.90f}, {0.60f, 0.30f, 0.85f}, {0.85f, 0.85f, 0.85f},
    };
    struct light_seed {
        float x, y, z, r, g, b;
    };
    static constexpr light_seed seeds[8] = {
        {-0.6f, 0.5f, 0.6f, 1.00f, 0.95f, 0.90f}, {0.6f, 0.6f, -0.3f, 1.00f, 0.55f, 0.25f},
        {-0.5f, 0.7f, -0.6f, 0.30f, 0.50f, 1.00f}, {0.5f, 0.4f, 0.7f, 0.40f, 1.00f, 0.50f},
        {0.0f, 0.8f, 0.0f, 0.80f, 0.80f, 0.80f},   {-0.9f, 0.3f, 0.0f, 1.00f, 0.30f, 0.80f},
        {0.9f, 0.3f, 0.2f, 0.30f, 0.90f, 1.00f},   {0.0f, 0.5f, -0.9f, 1.00f, 0.90f, 0.30f},
    };
    constexpr float spacing = 2.5f;

    auto s = std::make_unique<scene>();
    s->active_lighting = true;
    s->ambient = {0.1f, 0.1f, 0.1f};
    s->default_shading_model = 4;
    s->shadows = false;
    for (const auto& c : palette) s->meshes.push_back(reference_sphere(p.rings, p.segments, unit_colour(c[0], c[1], c[2])));

    const float half = 0.5f * spacing * float(p.grid);
    // Rows run from the camera side to the back, as the reference draws them.
    for (int j = 0; j < p.grid; ++j) {
        for (int i = 0; i < p.grid; ++i) {
            mesh_instance ball;
            ball.mesh_index = static_cast<std::uint64_t>((j * p.grid + i) % 8);
            ball.transform.position = mirrored((float(i) - 0.5f * float(p.grid - 1)) * spacing, 1.0f,
                                               (0.5f * float(p.grid - 1) - float(j)) * spacing);
            ball.update_world_bounds(s->meshes[ball.mesh_index]);
            s->instances.push_back(ball);
        }
    }

    mesh ground;
    const float g = half + spacing;
    const float corners[4][2] = {{-g, -g}, {-g, g}, {g, g}, {g, -g}};
    for (const auto& c : corners) {
        vertex_pcu v;
        v.position = mirrored(c[0], 0.0f, c[1]);
        v.normal = {0.0f, 1.0f, 0.0f};
        v.base_normal = v.normal;
        v.color = unit_colour(0.45f, 0.45f, 0.45f);
        ground.vertices.push_back(v);
    }
    for (const auto& idx : {std::array<std::uint32_t, 3>{0, 1, 2}, std::array<std::uint32_t, 3>{0, 2, 3}}) {
        triangle t;
        t.indices[0] = idx[0];
        t.indices[1] = idx[1];
        t.indices[2] = idx[2];
        ground.triangles.push_back(t);
    }
    ground.update_bounds();
    s->meshes.push_back(std::move(ground));
    mesh_instance floor;
    floor.mesh_index = s->meshes.size() - 1;
    floor.update_world_bounds(s->meshes.back());
    s->instances.push_back(floor);

    // Point lights fading to nothing at `reach`: full strength at the light, linear fall-off.
    const float reach = 2.5f * half + 4.0f;
    for (int l = 0; l < std::clamp(p.lights, 1, 8); ++l) {
        const light_seed& seed = seeds[l];
        scene_light light;
        light.type = 0;
        light.position = mirrored(seed.x * half, 2.0f + seed.y * half, seed.z * half);
        light.color = unit_colour(seed.r, seed.g, seed.b);
        light.intensity = 1.0f;
        light.radius = 0.0f;
        light.decay = reach;
        light.shininess = 32.0f;
        s->lights.push_back(light);
    }
    return s;
}

inline camera reference_camera(const reference_params& p) {
    const float half = 0.5f * 2.5f * float(p.grid);
    camera c;
    c.position = mirrored(0.0f, 1.1f * half + 2.0f, 1.2f * half + 3.0f);
    c.target = {0.0f, 0.0f, 0.0f};
    c.fov = 60.0f;
    c.near = 0.1f;
    return c;
}

// The reference clears to this colour before every frame.
inline constexpr std::uint8_t reference_clear[4] = {13, 13, 20, 255};

// ---------------------------------------------------------------- frame scene

inline mesh frame_floor(float h) {
    mesh m;
    auto vertex = [](float x, float z) {
        vertex_pcu v;
        v.position = {x, 0.0f, z};
        v.normal = {0.0f, 1.0f, 0.0f};
        v.color = {190, 190, 180, 255};
        return v;
    };
    m.vertices = {vertex(-h, -h), vertex(h, -h), vertex(h, h), vertex(-h, h)};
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

// 16 spheres on a 4 x 4 grid sharing about `triangles` triangles, over a floor.
inline std::unique_ptr<scene> build_frame_scene(int triangles, int lights, int shadows) {
    auto s = std::make_unique<scene>();
    s->active_lighting = true;
    s->ambient = {0.15f, 0.15f, 0.15f};
    s->default_shading_model = 3;
    s->shadows = shadows != shadows_off;
    s->shadow_type = 1;
    s->shadow_map_resolution = 1024;

    const int per_sphere = std::max(triangles / 16, 8);
    const int segments = std::max(4, static_cast<int>(std::sqrt(static_cast<double>(per_sphere))));
    const int rings = std::max(2, per_sphere / (2 * segments));
    s->meshes.push_back(frame_floor(12.0f));
    mesh sphere = create_sphere_mesh(nullptr, 1.0f, segments, rings);
    for (vertex_pcu& v : sphere.vertices) v.color = {220, 120, 90, 255};
    s->meshes.push_back(std::move(sphere));

    mesh_instance ground;
    ground.mesh_index = 0;
    ground.update_world_bounds(s->meshes[0]);
    s->instances.push_back(ground);
    for (int i = 0; i < 16; ++i) {
        mesh_instance ball;
        ball.mesh_index = 1;
        ball.transform.position = {-6.0f + 4.0f * static_cast<float>(i % 4), 1.2f,
                                   -6.0f + 4.0f * static_cast<float>(i / 4)};
        ball.update_world_bounds(s->meshes[1]);
        s->instances.push_back(ball);
    }

    for (int i = 0; i < lights; ++i) {
        scene_light l;
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(lights);
        l.color = {static_cast<std::uint8_t>(150 + 100 * (i % 2)), 200, static_cast<std::uint8_t>(255 - 20 * i), 255};
        l.intensity = 1.5f / static_cast<float>(lights);
        l.shininess = 24.0f;
        l.casts_shadows = shadows != shadows_off;
        l.position = {8.0f * std::cos(a), 9.0f, 8.0f * std::sin(a)};
        if (shadows == traced_shadows) {
            l.type = 0;
        } else if (i % 2 == 0) {
            l.type = 1;
            l.direction = {-std::cos(a), -1.5f, -std::sin(a)};
        } else {
            l.type = 2;
            l.direction = {-l.position.x, -l.position.y, -l.position.z};
            l.inner_angle = 0.5f;
            l.outer_angle = 0.8f;
        }
        s->lights.push_back(l);
    }
    return s;
}

inline camera frame_camera() {
    camera cam;
    cam.position = {0.0f, 11.0f, -16.0f};
    cam.target = {0.0f, 0.0f, 0.0f};
    cam.fov = 60.0f;
    cam.near = 0.1f;
    return cam;
}

// ---------------------------------------------------------------- target

// Colour and depth of one frame; clear() resets both as a frame starts.
struct frame_target {
    static constexpr float far_depth = 1000000000.0f;
    std::vector<std::uint8_t> bytes;
    core::pixel_data color{};
    core::float_data depth{};

    frame_target(int w, int h) : bytes(static_cast<std::size_t>(w) * h * 4) {
        color = {bytes.data(), w, h};
        depth.width = w;
        depth.height = h;
        depth.values.assign(static_cast<std::size_t>(w) * h, far_depth);
    }
    frame_target(const frame_target&) = delete;
    frame_target& operator=(const frame_target&) = delete;

    // In bands of rows on the pool threads the tiles use, as other renderers clear: one thread
    // alone spends about a tenth of a 1080p frame here while the others wait.
    void clear(const std::uint8_t rgba[4]) {
        std::uint32_t pattern = 0;
        std::memcpy(&pattern, rgba, 4);
        const int w = color.width;
        const int h = color.height;
        constexpr int band_rows = 16;
        const int bands = (h + band_rows - 1) / band_rows;
        core::worker_pool& pool = core::worker_pool::instance();
        pool.ensure_threads(tile_pool_threads(0));
        auto clear_band = [&](int band) {
            const std::size_t first = static_cast<std::size_t>(band) * band_rows * w;
            const std::size_t end = std::min<std::size_t>(first + static_cast<std::size_t>(band_rows) * w,
                                                          static_cast<std::size_t>(w) * h);
            for (std::size_t i = first; i < end; ++i) std::memcpy(&bytes[i * 4], &pattern, 4);
            std::fill(depth.values.begin() + static_cast<std::ptrdiff_t>(first),
                      depth.values.begin() + static_cast<std::ptrdiff_t>(end), far_depth);
        };
        // One reference captured: the job fits std::function's own storage, no allocation.
        pool.parallel_for(bands, [&clear_band](int band) { clear_band(band); });
    }
    core::render_target target() { return {&color, &depth, {0, 0, color.width, color.height}}; }
};

}  // namespace velmar::gamedev::renderer::bench_scenes
