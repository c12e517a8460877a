/*
 * Colours the pixels of one prepared triangle inside a clip rectangle, by one of three routes:
 * lighting worked out per pixel, interpolated vertex colours with texture and surface shading, or
 * a plain Gouraud fill. The first two gather the corners into arrays and interpolate them with
 * perspective weights at pixels that pass the depth test. Lit triangles normally go to the span
 * code, which gets a filled setup and, where needed, a callback for the remaining shading; a
 * pixel-at-a-time version runs the same stages in sequence. The public entry points check the
 * target first, and the helpers behind them rely on that.
 */
#include "renderer/triangle_shading.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/pixel_blend.h"
#include "core/triangle_fill.h"
#include "core/sample_bilinear_wrap.h"
#include "renderer/drawable_target.h"
#include "renderer/float_clamp.h"
#include "renderer/lighting_evaluate.h"
#include "renderer/lit_span.h"
#include "renderer/material_shading.h"
#include "renderer/normalize_or.h"
#include "renderer/pixel_put.h"
#include "renderer/pixel_walk.h"
#include "renderer/scene.h"
#include "renderer/simd4.h"

namespace velmar::gamedev::renderer {

namespace {

// The kept-alive texture when there is one, else the plain pointer.
const core::pixel_data* command_texture(const prepared_triangle_work& cmd) {
    return cmd.texture_owner ? cmd.texture_owner.get() : cmd.texture;
}

// Per-corner attributes read by the per-pixel walk, gathered once per triangle.
struct corner_set {
    // Screen position of each corner and q, the reciprocal of its view depth, which makes the
    // interpolation perspective-correct.
    float x[3], y[3], q[3];
    float wx[3], wy[3], wz[3];  // world position
    float nx[3], ny[3], nz[3];  // world normal
    float r[3], g[3], b[3], a[3];
    float u[3], v[3];
};

// Splits the three vertices into one array per attribute, so that pixel_weights can interpolate
// any of them from a single pointer. World position and normal come from the base_ fields, because
// position already holds projected screen coordinates.
corner_set gather_corners(const prepared_triangle_work& cmd) {
    corner_set c;
    for (int k = 0; k < 3; ++k) {
        const vertex_pcu& v = cmd.vertices[k];
        c.x[k] = v.position.x;
        c.y[k] = v.position.y;
        // The floor keeps the reciprocal finite: z = 4 gives 0.25, while zero or a negative z
        // gives about 10000 instead of infinity or a negative weight.
        c.q[k] = 1.0f / std::max(1e-4f, v.position.z);
        c.wx[k] = v.base_position.x;
        c.wy[k] = v.base_position.y;
        c.wz[k] = v.base_position.z;
        c.nx[k] = v.base_normal.x;
        c.ny[k] = v.base_normal.y;
        c.nz[k] = v.base_normal.z;
        c.r[k] = v.color.r;
        c.g[k] = v.color.g;
        c.b[k] = v.color.b;
        c.a[k] = v.color.a;
        c.u[k] = v.uv.u;
        c.v[k] = v.uv.v;
    }
    return c;
}

// Perspective weights of one pixel: attribute = (p0 A0 + p1 A1 + p2 A2) * d.
struct pixel_weights {
    // d has two uses: it scales the weighted sum back to an attribute value, and it is the pixel's
    // depth for the depth write, the fragment input and the fog.
    float p0, p1, p2, d;
    // With p = (0.25, 0.25, 0) and d = 2, corner values 100 and 200 give (25 + 50) * 2 = 150. The
    // pointer must lead to three floats in corner order.
    float operator()(const float* a) const { return (p0 * a[0] + p1 * a[1] + p2 * a[2]) * d; }
};

// The pixel walk shared by the per-pixel paths that do not go through spans: `visit(x, y, px, py,
// weights, stored depth)` gets each covered pixel whose depth passes, row by row, left to right.
template <class Visit>
void walk_covered(const core::render_target& target, const core::viewport_rect& clip, const corner_set& c,
                  Visit&& visit) {
    pixel_walk::corner_xyq corners;
    for (int k = 0; k < 3; ++k) {
        corners.x[k] = c.x[k];
        corners.y[k] = c.y[k];
        corners.q[k] = c.q[k];
    }
    pixel_walk::walk_groups<simd4::ops>(target, clip, corners, [&](const pixel_walk::pixel_group<simd4::ops>& g) {
        // Takes the lowest set bit and then clears it, so pixels come out left to right and failed
        // lanes cost nothing: passed = 1010 in binary visits lane 1, then lane 3.
        for (unsigned bits = g.passed; bits != 0; bits &= bits - 1) {
            const int i = __builtin_ctz(bits);
            const int x = g.x + i;
            const pixel_weights w{g.w0[i], g.w1[i], g.w2[i], g.d[i]};
            // The stored depth is handed over as a reference into the target's depth row, so the
            // visitor can update it in place.
            visit(x, g.y, g.px[i], g.py, w, g.depth_row[x]);
        }
    });
}

// `shade` turns a covered, depth-passing pixel into four bytes; blending, depth and the
// write follow.
template <class Shade>
void walk_triangle(const core::render_target& target, const prepared_triangle_work& cmd,
                   const core::viewport_rect& clip, const corner_set& c, Shade&& shade) {
    core::pixel_data* color = target.color;
    // Blended triangles are tested against depth but leave it unchanged, so that they do not hide
    // what is drawn behind them later.
    const bool write_depth = !cmd.blended;
    walk_covered(
        target, clip, c,
        [&](int x, int y, float px, float py, const pixel_weights& w, float& stored) {
            std::uint8_t r, g, b, a;
            // shade has to set all four bytes, since they start uninitialised and put_pixel reads
            // them straight afterwards.
            shade(w, px, py, r, g, b, a);
            put_pixel(color, x, y, stored, w.d, write_depth, r, g, b, a);
        });
}

// Texture modulation in integer arithmetic: c * texel / 255.
void modulate(const core::pixel_data* texture, float u, float v, std::uint8_t& r, std::uint8_t& g,
              std::uint8_t& b) {
    const auto t = engine::playback::sample_bilinear_wrap(texture, u, v);
    // The product is formed in int, at most 255 * 255, so it cannot overflow, and the division
    // truncates: 200 * 128 / 255 gives 100. A texel of 255 leaves the channel unchanged.
    r = static_cast<std::uint8_t>(r * t.r / 255);
    g = static_cast<std::uint8_t>(g * t.g / 255);
    b = static_cast<std::uint8_t>(b * t.b / 255);
}

// A zero-length vector comes back as zero instead of being divided by zero. The lit path uses
// normalize_or with +z as its fallback instead, so degenerate normals reach the surface shading
// differently in the two paths.
core::vec3 unit_or_zero(const core::vec3& v) {
    const float len = core::length(v);
    return len > 0.0f ? v / len : core::vec3{0.0f, 0.0f, 0.0f};
}

core::fragment_input make_fragment(float px, float py, float depth, const core::vec3& position,
                                   const core::vec3& normal, const core::vec3& direction, float factor, float u,
                                   float v, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    core::fragment_input f;
    f.x = px;
    f.y = py;
    f.depth = depth;
    f.position = position;
    f.normal = normal;
    f.direction = direction;
    f.factor = factor;
    f.u = u;
    f.v = v;
    f.r = r;
    f.g = g;
    f.b = b;
    f.a = a;
    return f;
}

// The material when it applies, else the object's callback (`shader` null with a material).
void shade_surface(const prepared_triangle_work& cmd, const fragment_shader* shader, const core::fragment_input& f,
                   std::uint8_t& r, std::uint8_t& g, std::uint8_t& b, std::uint8_t& a) {
    // A null shader selects the material, so callers may come here without a callback only when
    // the material applies. The colour bytes go in through the fragment and are overwritten with
    // the result.
    if (shader == nullptr) {
        execute_shader_descriptor(*cmd.material, f, r, g, b, a);
    } else {
        (*shader)(f, r, g, b, a);
    }
}

// Needs a non-null cmd.material even when no material effect is wanted, because applies() is asked
// before anything is drawn. A material that applies takes precedence over the command's callback.
void draw_shaded(const core::render_target& target, const camera& cam, const prepared_triangle_work& cmd,
                 const core::viewport_rect& clip) {
    const corner_set c = gather_corners(cmd);
    const core::pixel_data* texture = command_texture(cmd);
    const bool material = cmd.material->applies();
    const fragment_shader* shader = material ? nullptr : cmd.shader;
    const bool textured = has_pixels(texture);
    walk_triangle(target, cmd, clip, c,
                  [&](const pixel_weights& w, float px, float py, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b,
                      std::uint8_t& a) {
                      r = to_channel(w(c.r));
                      g = to_channel(w(c.g));
                      b = to_channel(w(c.b));
                      a = to_channel(w(c.a));
                      const float u = w(c.u), v = w(c.v);
                      if (textured) modulate(texture, u, v, r, g, b);
                      // With no material and no callable shader the textured vertex colour is
                      // final, so the world position, normal and view direction are not
                      // interpolated. A callback object that exists but is empty counts as none.
                      if (!material && (shader == nullptr || !*shader)) return;
                      const core::vec3 position{w(c.wx), w(c.wy), w(c.wz)};
                      const core::vec3 normal = unit_or_zero({w(c.nx), w(c.ny), w(c.nz)});
                      const core::vec3 direction = unit_or_zero(cam.position - position);
                      // The light factor is fixed at 1 because any lighting is already in the
                      // vertex colours; the per-pixel lit path passes its computed level here
                      // instead.
                      const core::fragment_input f =
                          make_fragment(px, py, w.d, position, normal, direction, 1.0f, u, v, r, g, b, a);
                      shade_surface(cmd, material ? nullptr : shader, f, r, g, b, a);
                  });
}

// Adapts the command's shadow lookup to the lighting system's visibility shape.
struct shadow_lookup {
    // perf travels with the callback and its context because the light_visibility_fn shape has no
    // parameter for it.
    shadow_visibility_fn fn;
    const void* context;
    render_perf_breakdown* perf;

    // self must point to a shadow_lookup whose fn is not null; the function calls it without
    // checking, so the caller passes this adapter only when the command has a shadow callback.
    static float call(const void* self, int index, const core::vec3& position) {
        const auto* s = static_cast<const shadow_lookup*>(self);
        return s->fn(s->context, index, position, s->perf);
    }
};

// What a lit pixel gets after its lighting: the look-up image, the texture and the surface
// shading, as the command asks for them.
struct lit_surface {
    // The pointers are borrowed from the command, the camera and the caller's corner_set, so all
    // three must outlive every use of this struct.
    const prepared_triangle_work* cmd = nullptr;
    const camera* cam = nullptr;
    const corner_set* c = nullptr;
    const core::pixel_data* texture = nullptr;
    const core::pixel_data* env = nullptr;
    const fragment_shader* shader = nullptr;  // null with a material
    bool fake_phong = false;
    bool env_usable = false;
    bool material = false;
    bool run_shading = false;
    bool textured = false;
    bool tinted_in_lanes = false;  // the spans did the look-up image and the texture already
};

// Settles once per triangle which stages will run, so the pixel code tests flags instead of
// inspecting images, owners and callbacks again.
lit_surface make_lit_surface(const prepared_triangle_work& cmd, const camera& cam, const corner_set& c) {
    lit_surface f;
    f.cmd = &cmd;
    f.cam = &cam;
    f.c = &c;
    f.texture = command_texture(cmd);
    f.env = cmd.fake_phong_texture_owner ? cmd.fake_phong_texture_owner.get() : cmd.fake_phong_texture;
    // Only the pointer decides whether the stage runs; whether the image has pixels is kept apart
    // in env_usable. An image without pixels therefore still scales the colour by the intensity,
    // using white as the looked-up value.
    f.fake_phong = cmd.fake_phong && f.env != nullptr;
    f.env_usable = has_pixels(f.env);
    f.material = cmd.material->applies();
    f.shader = f.material ? nullptr : cmd.shader;
    // True exactly when shade_surface has something to run, which lets it call the shader without
    // checking for an empty callback.
    f.run_shading = f.material || (f.shader != nullptr && *f.shader);
    f.textured = has_pixels(f.texture);
    return f;
}

// The look-up image, the texture and the surface shading on a lit pixel's bytes; `level` is
// the brightest channel of its ambient plus diffuse light.
void finish_lit_pixel(const lit_surface& f, const pixel_weights& w, float px, float py, float level,
                      std::uint8_t& r, std::uint8_t& g, std::uint8_t& b, std::uint8_t& a) {
    const corner_set& c = *f.c;
    const core::vec3 up{0.0f, 0.0f, 1.0f};
    if (f.fake_phong && !f.tinted_in_lanes) {
        float er = 1.0f, eg = 1.0f, eb = 1.0f;
        if (f.env_usable) {
            const core::vec3 normal = normalize_or({w(c.nx), w(c.ny), w(c.nz)}, up);
            const core::vec3 dir = normalize_or(normal, up);
            // Turns the normal's heading around the y axis into 0..1: +x gives 0.5 and +z gives
            // 0.75. The -x heading can reach 1.0, which the next step wraps to 0.
            float u = std::atan2(dir.z, dir.x) / 6.2831855f + 0.5f;
            u = u - std::floor(u);
            // Height maps to v from top to bottom: y = 1 gives 0, y = 0 gives 0.5 and y = -1 gives
            // 1. The inner clamp keeps a component rounded slightly past 1 from making asin return
            // NaN.
            const float v =
                std::clamp(0.5f - std::asin(std::clamp(dir.y, -1.0f, 1.0f)) / 3.1415927f, 0.0f, 1.0f);
            const auto e = engine::playback::sample_bilinear_wrap(f.env, u, v);
            er = e.r / 255.0f;
            eg = e.g / 255.0f;
            eb = e.b / 255.0f;
        }
        const float k = f.cmd->fake_phong_intensity;
        // The image channel is a 0..1 factor on the lit byte: a texel of 51 with intensity 2 turns
        // 100 into about 40.
        r = to_channel(er * k * r);
        g = to_channel(eg * k * g);
        b = to_channel(eb * k * b);
    }

    // Without an image the modulation is white: skip the lookup and its weights.
    float u = 0.0f, v = 0.0f;
    if (f.textured || f.run_shading) {
        u = w(c.u);
        v = w(c.v);
    }
    if (f.textured && !f.tinted_in_lanes) modulate(f.texture, u, v, r, g, b);

    // Surface shading runs after both tints, so the material or callback receives the lit,
    // textured colour and has the last word on it.
    if (f.run_shading) {
        const core::vec3 position{w(c.wx), w(c.wy), w(c.wz)};
        const core::vec3 normal = normalize_or({w(c.nx), w(c.ny), w(c.nz)}, up);
        // level is clamped to 0..1 for the fragment's factor, since the sum of ambient and diffuse
        // light can exceed 1.
        const core::fragment_input frag =
            make_fragment(px, py, w.d, position, normal, normalize_or(f.cam->position - position, up),
                          clamp_nan_low(level, 0.0f, 1.0f), u, v, r, g, b, a);
        shade_surface(*f.cmd, f.material ? nullptr : f.shader, frag, r, g, b, a);
    }
}

// finish_lit_pixel over a lit span's pixels.
void finish_lit_span(const void* context, lit_span& span) {
    // The span code carries the context as an untyped pointer, so it must be the lit_surface that
    // was stored together with this function.
    const lit_surface& f = *static_cast<const lit_surface*>(context);
    for (int i = 0; i < span.count; ++i) {
        const pixel_weights w{span.p0[i], span.p1[i], span.p2[i], span.d[i]};
        // The half offsets give the pixel centre, so column 10 becomes 10.5. Colours are changed
        // in place in the span's arrays.
        finish_lit_pixel(f, w, static_cast<float>(span.x[i]) + 0.5f, static_cast<float>(span.y[i]) + 0.5f,
                         span.level[i], span.r[i], span.g[i], span.b[i], span.a[i]);
    }
}

// A command missing its scene, light list or lighting is skipped without drawing. An empty light
// list is still complete, because only the pointer is tested.
bool lit_command_complete(const prepared_triangle_work& cmd) {
    return cmd.scene != nullptr && cmd.lights != nullptr && cmd.lighting != nullptr;
}

// The per-pixel lit walk in spans of pixels: lighting and shadows in vector lanes, then what
// follows the lighting pixel by pixel; the same bytes as draw_prepared_triangle_lit_by_pixel.
void draw_prepared_triangle_per_pixel_lit(const core::render_target& target, const camera& cam,
                                          const prepared_triangle_work& cmd, const core::viewport_rect& clip,
                                          render_perf_breakdown* perf) {
    if (!lit_command_complete(cmd)) return;
    const corner_set c = gather_corners(cmd);
    lit_surface surface = make_lit_surface(cmd, cam, c);
    // Tells finish_lit_pixel to skip the look-up image and the texture, which would otherwise be
    // applied a second time after the lanes had done so.
    surface.tinted_in_lanes = true;
    lit_span_triangle t;
    t.target = &target;
    t.clip = clip;
    t.write_depth = !cmd.blended;
    // Bump relief alone is shaded in the lanes; one without a usable height source or mix leaves
    // the bytes as they are.
    const material_state& m = *cmd.material;
    // The lanes take over a material only when it is the sole surface effect; with caustics added,
    // the whole material goes through the per-pixel callback instead.
    const bool relief_only = surface.material && m.shader_kind == 3 && !m.has_caustics();
    const bool reflection_only = surface.material && m.shader_kind == 2 && !m.has_caustics();
    if (surface.run_shading && !relief_only && !reflection_only) {
        t.finish = &finish_lit_span;
        // surface is a local, so its address is valid only until this function returns; the draw
        // call at the end uses it within that time.
        t.finish_context = &surface;
    }
    lit_span_setup& setup = t.setup;
    setup.sc = cmd.scene;
    setup.lights = cmd.lights->data();
    setup.light_count = cmd.lights->size();
    setup.shadow = cmd.shadow_visibility;
    setup.shadow_context = cmd.shadow_context;
    setup.perf = perf;
    setup.eye = cam.position;
    setup.specular_mode = cmd.specular_mode;
    // look_up can be on while the image is null, which keeps the case of a look-up with intensity
    // but no usable pixels.
    setup.look_up = surface.fake_phong;
    setup.look_up_image = surface.env_usable ? surface.env : nullptr;
    setup.look_up_intensity = cmd.fake_phong_intensity;
    setup.texture = surface.textured ? surface.texture : nullptr;
    if (relief_only && clamp_nan_low(m.mix, 0.0f, 1.0f) > 0.0f) {
        const core::pixel_data* image = m.env_texture.get();
        const bool cached = m.bump_heights && m.bump_heights->is_valid();
        // Cached heights are enough by themselves. Otherwise the image must be at least 2 pixels
        // wide and high, so a 1 x 8 image leaves bump null and the relief has no effect.
        if (cached || (has_pixels(image) && image->width > 1 && image->height > 1)) setup.bump = &m;
    }
    // Reflection alone is mixed in the lanes; without an image or a mix it leaves the bytes.
    if (reflection_only && has_pixels(m.env_texture.get()) && clamp_nan_low(m.mix, 0.0f, 1.0f) > 0.0f) {
        setup.reflection = &m;
    }
    // Copies the corners by value into the triangle and its setup; k must mean the same corner in
    // every array, or attributes would be interpolated from the wrong vertices.
    for (int k = 0; k < 3; ++k) {
        setup.u[k] = c.u[k];
        setup.v[k] = c.v[k];
        t.x[k] = c.x[k];
        t.y[k] = c.y[k];
        t.q[k] = c.q[k];
        setup.wx[k] = c.wx[k];
        setup.wy[k] = c.wy[k];
        setup.wz[k] = c.wz[k];
        setup.nx[k] = c.nx[k];
        setup.ny[k] = c.ny[k];
        setup.nz[k] = c.nz[k];
        setup.r[k] = c.r[k];
        setup.g[k] = c.g[k];
        setup.b[k] = c.b[k];
        setup.a[k] = c.a[k];
    }
    draw_lit_span_triangle(t);
}

// One alpha for the whole plain triangle: the integer mean of its corners.
int plain_alpha(const prepared_triangle_work& cmd) {
    // The division truncates, so alphas of 255, 255 and 254 give 254. The check for full opacity
    // in draw_prepared_triangle depends on this value.
    return (cmd.vertices[0].color.a + cmd.vertices[1].color.a + cmd.vertices[2].color.a) / 3;
}

// Hands the whole triangle to the core fill with per-corner colours and a single alpha, so
// differing corner alphas are averaged here, whereas the per-pixel paths interpolate them.
void draw_plain(const core::render_target& target, const prepared_triangle_work& cmd,
                const core::viewport_rect& clip) {
    const vertex_pcu* v = cmd.vertices;
    const int alpha = plain_alpha(cmd);
    core::fill_triangle_gouraud_depth(target.color, target.depth, v[0].position, v[1].position, v[2].position,
                                      v[0].color.r, v[0].color.g, v[0].color.b, v[1].color.r, v[1].color.g,
                                      v[1].color.b, v[2].color.r, v[2].color.g, v[2].color.b, v[0].uv.u, v[0].uv.v,
                                      v[1].uv.u, v[1].uv.v, v[2].uv.u, v[2].uv.v, command_texture(cmd),
                                      static_cast<std::uint8_t>(alpha), &clip);
}

}  // namespace

void draw_prepared_triangle_lit_by_pixel(const core::render_target& target, const camera& cam,
                                         const prepared_triangle_work& cmd, const core::viewport_rect& clip,
                                         render_perf_breakdown* perf) {
    if (!drawable_target(target) || !lit_command_complete(cmd)) return;
    const scene& s = *cmd.scene;
    const PreparedLight* light_list = cmd.lights->data();
    const std::size_t light_count = cmd.lights->size();
    const corner_set c = gather_corners(cmd);
    const lit_surface surface = make_lit_surface(cmd, cam, c);
    const shadow_lookup lookup{cmd.shadow_visibility, cmd.shadow_context, perf};
    // Without a shadow callback the lighting gets a null visibility function, so
    // shadow_lookup::call is not reached with a null fn.
    const light_visibility_fn visibility = cmd.shadow_visibility != nullptr ? &shadow_lookup::call : nullptr;
    const core::vec3 up{0.0f, 0.0f, 1.0f};
    walk_triangle(target, cmd, clip, c,
                  [&](const pixel_weights& w, float px, float py, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b,
                      std::uint8_t& a) {
                      const core::vec3 position{w(c.wx), w(c.wy), w(c.wz)};
                      const core::vec3 normal = normalize_or({w(c.nx), w(c.ny), w(c.nz)}, up);
                      // The interpolated vertex colour is the surface colour that the light is
                      // then applied to.
                      color_u8 lit{to_channel(w(c.r)), to_channel(w(c.g)), to_channel(w(c.b)), to_channel(w(c.a))};
                      const lighting_result light = evaluate_lighting(s, light_list, light_count, normal, position,
                                                                      cam.position, visibility, &lookup);
                      apply_lighting_to(lit, light, cmd.specular_mode);
                      r = lit.r;
                      g = lit.g;
                      b = lit.b;
                      a = lit.a;
                      // Takes the brightest channel and leaves specular out: ambient plus diffuse
                      // of 0.3, 0.7 and 0.5 gives 0.7.
                      const float level =
                          std::max({light.ambient.x + light.diffuse.x, light.ambient.y + light.diffuse.y,
                                    light.ambient.z + light.diffuse.z});
                      finish_lit_pixel(surface, w, px, py, level, r, g, b, a);
                      // Fog goes on last, by the pixel's depth, so it also covers what the texture
                      // and the material or callback produced.
                      if (s.fog_enabled) s.apply_fog(w.d, r, g, b);
                  });
}

void draw_prepared_triangle_shaded(const core::render_target& target, const camera& cam,
                                   const prepared_triangle_work& cmd, const core::viewport_rect& clip) {
    if (!drawable_target(target)) return;
    draw_shaded(target, cam, cmd, clip);
}

void draw_prepared_triangle(const core::render_target& target, const camera& cam, const prepared_triangle_work& cmd,
                            const core::viewport_rect& clip, render_perf_breakdown* perf) {
    if (!drawable_target(target)) return;
    // Tested first because the lit path runs the material or callback itself once the lighting is
    // done; the shaded path would leave the lighting out.
    if (cmd.per_pixel_lighting) {
        draw_prepared_triangle_per_pixel_lit(target, cam, cmd, clip, perf);
    } else if (cmd.shader != nullptr || cmd.material->applies()) {
        draw_shaded(target, cam, cmd, clip);
    } else if (cmd.blended && plain_alpha(cmd) == 255) {
        // The Gouraud fill writes depth at full alpha; a blended command (an unlit
        // glow at alpha 255) must not, so it takes the per-pixel walk instead.
        draw_shaded(target, cam, cmd, clip);
    } else {
        draw_plain(target, cmd, clip);
    }
}

}  // namespace velmar::gamedev::renderer
