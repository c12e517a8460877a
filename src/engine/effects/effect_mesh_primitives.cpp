/*
 * Rasterises textured, lit mesh instances in software into an effect's target picture.
 * draw_mesh_particles takes each vertex once through view space to the screen, then lights the
 * triangles one by one and hands them to the local fill, which shades their fragments. Both
 * drawing paths first go through depth_tested_target, so the fill relies on a target with pixels
 * and a depth buffer that covers it. Drawing never resets the depth values: triangles and
 * particles of one picture hide each other through them, and picture_depth_room supplies a buffer
 * set back to its far value.
 */
#include "engine/effects/effect_mesh_primitives.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/channel_byte.h"
#include "core/triangle_fragment_walk.h"
#include "engine/effects/framebuffer_blend.h"

namespace velmar::gamedev::engine::playback {

namespace {

inline void fill_textured_triangle(core::pixel_data& target, core::float_values& depth, const core::vec3& s0,
                                   const core::vec3& s1, const core::vec3& s2, const renderer::vertex_pcu& m0,
                                   const renderer::vertex_pcu& m1, const renderer::vertex_pcu& m2,
                                   const core::pixel_data* texture, float brightness, float alpha) {
    // One unusable vertex drops the whole triangle; it is not clipped to a usable part.
    if (!usable_screen_vertex(s0) || !usable_screen_vertex(s1) || !usable_screen_vertex(s2)) return;
    const renderer::color_u8& c0 = m0.color;
    const renderer::color_u8& c1 = m1.color;
    const renderer::color_u8& c2 = m2.color;
    core::walk_triangle_fragments(
        target, depth.data(), target.width, target.height, s0, s1, s2,
        [&](int, int, const core::fragment_weights& w, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b,
            std::uint8_t& a) {
            const float u = w.interpolate(m0.uv.u, m1.uv.u, m2.uv.u);
            const float v = w.interpolate(m0.uv.v, m1.uv.v, m2.uv.v);
            // The interpolated vertex colour is reduced to a byte because it indexes the table
            // below. The vertex alpha is not read at all.
            const std::uint8_t vr = core::channel_byte(w.interpolate(c0.r, c1.r, c2.r));
            const std::uint8_t vg = core::channel_byte(w.interpolate(c0.g, c1.g, c2.g));
            const std::uint8_t vb = core::channel_byte(w.interpolate(c0.b, c1.b, c2.b));
            const std::uint32_t texel = sample_nearest_wrap(texture, u, v);
            // The vertex colours' c / 255 from the table: the division's floats without a division.
            const float* unit = unit_bytes.value;
            // Red sits in the texel's lowest byte and alpha in its highest. A texel red of 200
            // with vertex red 255 and brightness 0.5 gives 200 * 1 * 0.5 = 100.
            r = core::channel_byte(static_cast<float>(texel & 255u) * unit[vr] * brightness);
            g = core::channel_byte(static_cast<float>(texel >> 8 & 255u) * unit[vg] * brightness);
            b = core::channel_byte(static_cast<float>(texel >> 16 & 255u) * unit[vb] * brightness);
            // Brightness is left out here, so lighting does not change how transparent a fragment
            // is.
            a = core::channel_byte(static_cast<float>(texel >> 24) * alpha);
        });
}

// The target when it has pixels and `depth` covers every one of them.
inline core::pixel_data* depth_tested_target(const procedural_effect_context& context,
                                             const core::float_values& depth) {
    core::pixel_data* target = context.target;
    if (target == nullptr || target->pixels == nullptr || target->width <= 0 || target->height <= 0) return nullptr;
    // Widened before multiplying, since the product of two large int sizes could overflow an int.
    const std::size_t pixels = static_cast<std::size_t>(target->width) * static_cast<std::size_t>(target->height);
    return depth.size() < pixels ? nullptr : target;
}

}  // namespace

core::float_data& picture_depth_room(int w, int h, float far) {
    thread_local core::float_data room;
    room.width = w;
    room.height = h;
    // Every value is rewritten, so no depth of the previous picture survives. The returned
    // reference is to the same object on each call from a thread, so a second call overwrites the
    // first picture's depths.
    room.values.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), far);
    return room;
}

// The texture is taken by value so that this call shares its ownership until the triangle is
// drawn; the fill itself only borrows the raw pointer.
void fill_textured_triangle_depth(const procedural_effect_context& context, core::float_values& depth,
                                  core::vec3 s0, core::vec3 s1, core::vec3 s2, const renderer::vertex_pcu& m0,
                                  const renderer::vertex_pcu& m1, const renderer::vertex_pcu& m2,
                                  std::shared_ptr<const core::pixel_data> texture, float brightness, float alpha) {
    core::pixel_data* target = depth_tested_target(context, depth);
    if (target == nullptr) return;
    fill_textured_triangle(*target, depth, s0, s1, s2, m0, m1, m2, texture.get(), brightness, alpha);
}

void draw_mesh_particles(const procedural_effect_context& context, core::float_values& depth,
                         const renderer::mesh& mesh, const core::vec3& position, float scale,
                         const core::vec3& rotation, float focal, const core::vec3& light, float ambient,
                         float diffuse, float specular, float alpha) {
    // A fresh scratch allocates on each call; callers drawing many particles pass their own to the
    // other overload.
    mesh_particle_scratch scratch;
    draw_mesh_particles(context, depth, mesh, position, scale, rotation, focal, light, ambient, diffuse, specular,
                        alpha, scratch);
}

void draw_mesh_particles(const procedural_effect_context& context, core::float_values& depth,
                         const renderer::mesh& mesh, const core::vec3& position, float scale,
                         const core::vec3& rotation, float focal, const core::vec3& light, float ambient,
                         float diffuse, float specular, float alpha, mesh_particle_scratch& scratch) {
    if (mesh.vertices.empty() || mesh.triangles.empty()) return;
    core::pixel_data* target = depth_tested_target(context, depth);
    if (target == nullptr) return;  // every triangle would be a no-op

    // Bounds grown from the origin, not from an empty box.
    core::vec3 lo{0.0f, 0.0f, 0.0f};
    core::vec3 hi{0.0f, 0.0f, 0.0f};
    for (const renderer::vertex_pcu& v : mesh.vertices) {
        const core::vec3& p = v.position;
        if (p.x < lo.x) lo.x = p.x;
        if (p.y < lo.y) lo.y = p.y;
        if (p.z < lo.z) lo.z = p.z;
        if (p.x > hi.x) hi.x = p.x;
        if (p.y > hi.y) hi.y = p.y;
        if (p.z > hi.z) hi.z = p.z;
    }
    const core::vec3 size = hi - lo;
    // For a mesh spanning x from 1 to 3 the box runs from 0 to 3, so the centre is 1.5 and the
    // size 3. If x is the longest side, the vertex at 3 lands at (3 - 1.5) / 3 = 0.5 before
    // scaling.
    const core::vec3 centre = lo + size / 2.0f;
    // The longest side divides all three axes, which keeps the proportions; the floor avoids a
    // division by zero when every vertex is at the origin.
    const float extent = std::fmax(std::fmax(std::fmax(size.x, size.y), size.z), 0.0001f);

    const float c1 = std::cos(rotation.x), s1 = std::sin(rotation.x);
    const float c2 = std::cos(rotation.y), s2 = std::sin(rotation.y);
    const float c3 = std::cos(rotation.z), s3 = std::sin(rotation.z);
    const float half_w = static_cast<float>(target->width) / 2.0f;
    const float half_h = static_cast<float>(target->height) / 2.0f;
    const std::size_t count = mesh.vertices.size();
    // Resized to this mesh's vertex count and fully overwritten below, so nothing of an earlier
    // particle's vertices is left in use.
    scratch.view.resize(count);
    scratch.screen.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const core::vec3 p = (mesh.vertices[i].position - centre) / extent * scale;
        const float y1 = c1 * p.y - s1 * p.z;
        const float z1 = s1 * p.y + c1 * p.z;
        const float x2 = c2 * p.x - s2 * z1;
        const float z2 = s2 * p.x + c2 * z1;
        const float x3 = c3 * x2 - s3 * y1;
        const float y3 = s3 * x2 + c3 * y1;
        const core::vec3 view = core::vec3{x3, y3, z2} + position;
        // The clamp keeps the divisor positive for vertices at or behind the eye. Only the screen
        // vertex uses the clamped depth; the lighting works from the unclamped view position.
        const float z = view.z < 0.2f ? 0.2f : view.z;
        const float f = focal / z;
        scratch.view[i] = view;
        // With a target 640 wide, focal 500 and a view position of x = 1, z = 2, the factor is 250
        // and the vertex lands at 320 + 250 = 570.
        scratch.screen[i] = {half_w + view.x * f, half_h + view.y * f, z};
    }

    for (const renderer::triangle& t : mesh.triangles) {
        const std::uint32_t i0 = t.indices[0], i1 = t.indices[1], i2 = t.indices[2];
        // The vertices and both scratch arrays hold count entries, so this one test covers every
        // lookup by these indices below.
        if (i0 >= count || i1 >= count || i2 >= count) continue;
        const core::vec3& p0 = scratch.view[i0];
        const core::vec3& p1 = scratch.view[i1];
        const core::vec3& p2 = scratch.view[i2];
        core::vec3 n = core::cross(p1 - p0, p2 - p0);
        // A triangle without area keeps a zero normal instead of dividing by zero, and so receives
        // ambient light only.
        n = n / std::fmax(core::length(n), 0.0001f);
        const core::vec3 c = (p0 + p1 + p2) / 3.0f;
        core::vec3 l = light - c;
        l = l / std::fmax(core::length(l), 0.0001f);
        const float lambert = std::fmax(0.0f, -core::dot(n, l));
        // The 14th power confines the specular term to faces turned almost straight at the light:
        // a lambert of 0.5 leaves about 0.00006 of it, while 1 leaves all of it.
        const float shade = std::pow(lambert, 14.0f) * specular + lambert * diffuse + ambient;
        // Limits brightness to 0 to 2. The comparisons are ordered so that a NaN shade fails the
        // first one and becomes 0.
        const float brightness = shade > 0.0f ? (shade < 2.0f ? shade : 2.0f) : 0.0f;
        // The mesh texture stands in only for slots past the end of the list; a null entry within
        // the list is passed on as null and draws white.
        const core::pixel_data* texture =
            t.material_slot < mesh.material_textures.size() ? mesh.material_textures[t.material_slot] : mesh.texture;
        fill_textured_triangle(*target, depth, scratch.screen[i0], scratch.screen[i1], scratch.screen[i2],
                               mesh.vertices[i0], mesh.vertices[i1], mesh.vertices[i2], texture, brightness, alpha);
    }
}

}  // namespace velmar::gamedev::engine::playback
