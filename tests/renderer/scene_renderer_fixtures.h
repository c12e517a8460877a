#pragma once

// Small scenes and targets shared by the shadow, instance and scene renderer tests.

#include <cstdint>
#include <limits>
#include <vector>

#include "core/hardware_threads.h"
#include "core/render_target.h"
#include "renderer/camera.h"
#include "renderer/scene.h"

namespace velmar::gamedev::renderer::testing {

// Colour and depth buffers of one small frame, depth cleared to far.
struct frame_buffers {
    std::vector<std::uint8_t> bytes;
    core::pixel_data color{};
    core::float_data depth{};

    frame_buffers(int width, int height) : bytes(static_cast<std::size_t>(width) * height * 4, 0) {
        color.pixels = bytes.data();
        color.width = width;
        color.height = height;
        depth.width = width;
        depth.height = height;
        depth.values.assign(static_cast<std::size_t>(width) * height, 1000000000.0f);
    }
    frame_buffers(const frame_buffers&) = delete;
    frame_buffers& operator=(const frame_buffers&) = delete;

    core::render_target target() { return core::render_target{&color, &depth, {0, 0, color.width, color.height}}; }

    const std::uint8_t* pixel(int x, int y) const {
        return bytes.data() + (static_cast<std::size_t>(y) * color.width + x) * 4;
    }
    int brightness(int x, int y) const {
        const std::uint8_t* p = pixel(x, y);
        return p[0] + p[1] + p[2];
    }
};

inline vertex_pcu make_vertex(core::vec3 p, core::vec3 n, color_u8 c) {
    vertex_pcu v;
    v.position = p;
    v.normal = n;
    v.base_normal = n;
    v.color = c;
    return v;
}

// A triangle over the given vertex indices, which need not exist.
inline triangle indexed_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    triangle t;
    t.indices[0] = a;
    t.indices[1] = b;
    t.indices[2] = c;
    return t;
}

// Appends the triangle a, b, c with one flat normal.
inline void add_triangle(mesh& m, core::vec3 a, core::vec3 b, core::vec3 c, color_u8 col, core::vec3 n) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.push_back(make_vertex(a, n, col));
    m.vertices.push_back(make_vertex(b, n, col));
    m.vertices.push_back(make_vertex(c, n, col));
    m.triangles.push_back(indexed_triangle(base, base + 1, base + 2));
}

// Front faces wind so that cross(b - a, c - a) points away from the viewer.

// Horizontal square of half-size h at height y, seen from above, centred on (cx, cz).
inline mesh floor_quad(float h, float y, color_u8 col, float cx = 0.0f, float cz = 0.0f) {
    mesh m;
    const core::vec3 up{0.0f, 1.0f, 0.0f};
    const core::vec3 p0{cx - h, y, cz - h}, p1{cx + h, y, cz - h}, p2{cx + h, y, cz + h}, p3{cx - h, y, cz + h};
    add_triangle(m, p0, p1, p2, col, up);
    add_triangle(m, p0, p2, p3, col, up);
    m.update_bounds();
    return m;
}

// Upright square of half-size h in the plane z = z0, seen from -z, centred on (cx, cy).
inline mesh wall_quad(float h, float z0, color_u8 col, float cx = 0.0f, float cy = 0.0f) {
    mesh m;
    const core::vec3 n{0.0f, 0.0f, -1.0f};
    const core::vec3 p0{cx - h, cy - h, z0}, p1{cx + h, cy - h, z0}, p2{cx + h, cy + h, z0}, p3{cx - h, cy + h, z0};
    add_triangle(m, p0, p1, p2, col, n);
    add_triangle(m, p0, p2, p3, col, n);
    m.update_bounds();
    return m;
}

// Flat n x n grid of quads over [-h, h] in x and z at height y, seen from above, vertices shared:
// (n + 1)^2 vertices and 2 n^2 triangles.
inline mesh grid_mesh(int n, float h, float y, color_u8 col) {
    mesh m;
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            const float x = -h + 2.0f * h * static_cast<float>(i) / static_cast<float>(n);
            const float z = -h + 2.0f * h * static_cast<float>(j) / static_cast<float>(n);
            m.vertices.push_back(make_vertex({x, y, z}, {0.0f, 1.0f, 0.0f}, col));
        }
    }
    const auto row = static_cast<std::uint32_t>(n + 1);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const std::uint32_t v0 = static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
            triangle a;
            a.indices[0] = v0;
            a.indices[1] = v0 + 1;
            a.indices[2] = v0 + row + 1;
            triangle b;
            b.indices[0] = v0;
            b.indices[1] = v0 + row + 1;
            b.indices[2] = v0 + row;
            m.triangles.push_back(a);
            m.triangles.push_back(b);
        }
    }
    m.update_bounds();
    return m;
}

// Adds the mesh and one instance of it at the origin with its world box refreshed.
inline mesh_instance& add_object(scene& s, mesh m, transform t = {}) {
    s.meshes.push_back(std::move(m));
    mesh_instance inst;
    inst.mesh_index = s.meshes.size() - 1;
    inst.transform = t;
    inst.update_world_bounds(s.meshes.back());
    s.instances.push_back(std::move(inst));
    return s.instances.back();
}

inline scene_light directional_light(core::vec3 direction, bool shadows) {
    scene_light l;
    l.type = 1;
    l.direction = direction;
    l.casts_shadows = shadows;
    return l;
}

inline scene_light point_light(core::vec3 position, bool shadows) {
    scene_light l;
    l.type = 0;
    l.position = position;
    l.casts_shadows = shadows;
    return l;
}

inline scene_light spot_light(core::vec3 position, core::vec3 direction, float outer, bool shadows) {
    scene_light l;
    l.type = 2;
    l.position = position;
    l.direction = direction;
    l.inner_angle = outer * 0.5f;
    l.outer_angle = outer;
    l.casts_shadows = shadows;
    return l;
}

inline camera look_at(core::vec3 eye, core::vec3 target) {
    camera c;
    c.position = eye;
    c.target = target;
    c.fov = 60.0f;
    c.near = 0.1f;
    return c;
}

// Pretends the machine has n hardware threads for the lifetime of the guard.
struct hardware_threads_guard {
    explicit hardware_threads_guard(int n) { core::set_hardware_thread_count_override(n); }
    ~hardware_threads_guard() { core::set_hardware_thread_count_override(0); }
    hardware_threads_guard(const hardware_threads_guard&) = delete;
    hardware_threads_guard& operator=(const hardware_threads_guard&) = delete;
};

}  // namespace velmar::gamedev::renderer::testing
