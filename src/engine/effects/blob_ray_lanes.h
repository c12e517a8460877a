#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/channel_byte.h"
#include "core/pixel_data.h"
#include "core/sample_bilinear_wrap.h"
#include "core/vec3.h"
#include "engine/effects/blob_animation.h"
#include "engine/effects/blob_distance_grid.h"

namespace velmar::gamedev::engine::playback {

// Rays of the 3D blobs to march from the camera at the origin: ray k goes along
// (dir_x[k], dir_y[k], dir_z[k]) from distance start[k] while it stays at or below far[k].
struct blob_rays {
    const float* dir_x;
    const float* dir_y;
    const float* dir_z;
    const float* start;
    const float* far;
    int count;
};

// Where each ray first comes within epsilon of the surface: hit[k] 1 and the point in
// (x[k], y[k], z[k]), or hit[k] 0 when the ray leaves its reach or takes 64 steps without it.
struct blob_ray_hits {
    std::uint8_t* hit;
    float* x;
    float* y;
    float* z;
};

// One ray as the renderer marches it, step by step: the reference the lanes must match.
inline bool march_blob_ray(const blob_distance_grid& grid, float epsilon, const core::vec3& dir, float t, float far,
                           core::vec3& hit_point) {
    const core::vec3 camera{0.0f, 0.0f, 0.0f};
    for (int step = 0; step < 64; ++step) {
        if (!(t <= far)) return false;
        const core::vec3 q = camera + dir * t;
        const float d = grid.sample(q);
        if (d < epsilon) {
            hit_point = q;
            return true;
        }
        t += d * 0.72f > epsilon ? d * 0.72f : epsilon;
    }
    return false;
}

// The rays marched in lanes of the active vector path, each with march_blob_ray's floats.
void march_blob_rays(const blob_distance_grid& grid, float epsilon, const blob_rays& rays, const blob_ray_hits& out);
// The same on one instruction set; callers check the processor has it.
void march_blob_rays_sse(const blob_distance_grid& grid, float epsilon, const blob_rays& rays,
                         const blob_ray_hits& out);
void march_blob_rays_avx2(const blob_distance_grid& grid, float epsilon, const blob_rays& rays,
                          const blob_ray_hits& out);
void march_blob_rays_avx512(const blob_distance_grid& grid, float epsilon, const blob_rays& rays,
                            const blob_ray_hits& out);

// The camera's view of one row of the picture: the row's ray height ry, the picture's width
// and aspect, and the bound sphere seen from the camera (the camera less the sphere's centre,
// and that offset's squared length less the squared radius).
struct blob_view_row {
    float ry;
    float width;
    float aspect;
    core::vec3 camera_offset;
    float centre_term;
};

// The rays of columns x0 .. end - 1 of a row that can reach the bound sphere, packed in column
// order into `rays` (arrays of at least end - x0) with their columns; returns their count. Each
// as the renderer's one-pixel code gives it: the direction normalized, the reach from where the
// ray enters the sphere (0 from inside) to where it leaves.
struct blob_row_rays {
    float* dir_x;
    float* dir_y;
    float* dir_z;
    float* start;
    float* far;
    int* column;
};
int blob_view_rays(const blob_view_row& row, int x0, int end, const blob_row_rays& rays);
int blob_view_rays_sse(const blob_view_row& row, int x0, int end, const blob_row_rays& rays);
int blob_view_rays_avx2(const blob_view_row& row, int x0, int end, const blob_row_rays& rays);
int blob_view_rays_avx512(const blob_view_row& row, int x0, int end, const blob_row_rays& rays);

// Rays from the camera (unit directions, reaches as the renderer gives them) that surely miss:
// clear[k] 1 when march_blob_ray could not hit along ray k anywhere, 0 when it may. Each grid
// sample is at least the least of its cell's corners, each corner within a cell diagonal of the
// point; the blended distance grows with each sphere's distance and moves by the same shift as
// all of them, so along the line it is at least the blend (in the grid's order, width `fusion`)
// of the line's distances to the spheres, less that diagonal. A ray whose bound, less a margin
// for rounding, stays above epsilon takes no step that could stop it short.
void blob_rays_clear(const blob_distance_grid& grid, const std::vector<blob>& blobs, float fusion, float epsilon,
                     const blob_rays& rays, std::uint8_t* clear);
// The same on one instruction set with the bound's floor worked out (the least blend of line
// distances that clears a ray).
void blob_rays_clear_sse(const std::vector<blob>& blobs, float k, float floor, const blob_rays& rays,
                         std::uint8_t* clear);
void blob_rays_clear_avx2(const std::vector<blob>& blobs, float k, float floor, const blob_rays& rays,
                          std::uint8_t* clear);
void blob_rays_clear_avx512(const std::vector<blob>& blobs, float k, float floor, const blob_rays& rays,
                            std::uint8_t* clear);

// Central differences of the grid at each point p[k] (x[k], y[k], z[k]) with offset e, as the
// renderer takes them for a normal: the sample at p + e minus the sample at p - e on each axis,
// into gx, gy, gz.
void blob_grid_gradients(const blob_distance_grid& grid, float e, const float* x, const float* y, const float* z,
                         int count, float* gx, float* gy, float* gz);
void blob_grid_gradients_sse(const blob_distance_grid& grid, float e, const float* x, const float* y, const float* z,
                             int count, float* gx, float* gy, float* gz);
void blob_grid_gradients_avx2(const blob_distance_grid& grid, float e, const float* x, const float* y, const float* z,
                              int count, float* gx, float* gy, float* gz);
void blob_grid_gradients_avx512(const blob_distance_grid& grid, float e, const float* x, const float* y,
                                const float* z, int count, float* gx, float* gy, float* gz);

// Shadow rays: ray k from (origin_x[k], origin_y[k], origin_z[k]) along the unit direction
// (dir_x[k], dir_y[k], dir_z[k]) up to distance reach[k].
struct blob_shadow_rays {
    const float* origin_x;
    const float* origin_y;
    const float* origin_z;
    const float* dir_x;
    const float* dir_y;
    const float* dir_z;
    const float* reach;
    int count;
};

// blob_soft_shadow of each ray with `strength` into light[k], in lanes of the active vector path.
void blob_soft_shadows(const blob_distance_grid& grid, float strength, const blob_shadow_rays& rays, float* light);
void blob_soft_shadows_sse(const blob_distance_grid& grid, float strength, const blob_shadow_rays& rays,
                           float* light);
void blob_soft_shadows_avx2(const blob_distance_grid& grid, float strength, const blob_shadow_rays& rays,
                            float* light);
void blob_soft_shadows_avx512(const blob_distance_grid& grid, float strength, const blob_shadow_rays& rays,
                              float* light);

// Hits to shade: point, ray direction, unit normal and unit direction to the light of hit k.
struct blob_surface_hits {
    const float* x;
    const float* y;
    const float* z;
    const float* dir_x;
    const float* dir_y;
    const float* dir_z;
    const float* normal_x;
    const float* normal_y;
    const float* normal_z;
    const float* light_x;
    const float* light_y;
    const float* light_z;
    int count;
};

// What the renderer's shading takes from each hit before its texels: the paths' sixth-power
// nearness weights, the surface coordinates they turn around (texture angle added), the
// highlight's base max(n . half, 0) and, with an environment, the reflection's coordinates and
// mix (environment_mix below 0 skips them).
struct blob_surface_terms {
    float* weight[3];
    float* u;
    float* v;
    float* highlight;
    float* environment_u;
    float* environment_v;
    float* environment_mix;
};

// The renderer's surface terms of each hit, in lanes of the active vector path, each with the
// one-hit code's floats (atan2 and asin to the C library's bits).
void blob_surface(const std::vector<blob>& blobs, float texture_angle, float environment_mix,
                  const blob_surface_hits& hits, const blob_surface_terms& out);
void blob_surface_sse(const std::vector<blob>& blobs, float texture_angle, float environment_mix,
                      const blob_surface_hits& hits, const blob_surface_terms& out);
void blob_surface_avx2(const std::vector<blob>& blobs, float texture_angle, float environment_mix,
                       const blob_surface_hits& hits, const blob_surface_terms& out);
void blob_surface_avx512(const std::vector<blob>& blobs, float texture_angle, float environment_mix,
                         const blob_surface_hits& hits, const blob_surface_terms& out);

// What a hit's colour comes from on one path or the environment: an image's RGBA bytes
// (width x height, both at least 1) sampled bilinearly with wrap-around, or without pixels a flat
// colour (0..255 floats).
struct blob_shade_source {
    const std::uint8_t* pixels;
    int width;
    int height;
    float colour[3];
};

// A path's texture or colour as the renderer shades it: a missing image gives the colour, an
// image without pixels white (sample_bilinear_wrap's answer).
inline blob_shade_source blob_shade_source_of(const core::pixel_data* image, const float* colour) {
    if (image == nullptr) return {nullptr, 0, 0, {colour[0], colour[1], colour[2]}};
    if (!core::has_pixels(image)) return {nullptr, 0, 0, {255.0f, 255.0f, 255.0f}};
    return {image->pixels, image->width, image->height, {0.0f, 0.0f, 0.0f}};
}

// The scene's shading constants: the three paths, the environment (reflect false: none, mix 0)
// and the light's diffuse, ambient and shininess.
struct blob_shade_scene {
    blob_shade_source path[3];
    blob_shade_source environment;
    bool reflect;
    float diffuse;
    float ambient;
    float shininess;
};

// Hits to colour: n . l, shadow, the surface terms (highlight already raised to its power).
struct blob_shade_hits {
    const float* facing;
    const float* shadow;
    const float* weight[3];
    const float* u;
    const float* v;
    const float* highlight;
    const float* environment_u;
    const float* environment_v;
    const float* environment_mix;
    int count;
};

// A source's colour at (u, v): sample_bilinear_wrap's bytes, or the flat colour.
inline void blob_shade_sample(const blob_shade_source& s, float u, float v, float* c) {
    if (s.pixels == nullptr) {
        c[0] = s.colour[0];
        c[1] = s.colour[1];
        c[2] = s.colour[2];
        return;
    }
    const core::pixel_data image{const_cast<std::uint8_t*>(s.pixels), s.width, s.height};
    const rgb_bytes b = sample_bilinear_wrap(&image, u, v);
    c[0] = b.r;
    c[1] = b.g;
    c[2] = b.b;
}

// One hit's colour as the renderer shades it, packed RGBA (red lowest, alpha 255): the reference
// the lanes must match.
inline std::uint32_t shade_blob_hit(const blob_shade_scene& scene, const blob_shade_hits& hits, int k) {
    float sum[3] = {0.0f, 0.0f, 0.0f};
    float weight_sum = 0.0f;
    for (int n = 0; n < 3; ++n) {
        const float w = hits.weight[n][k];
        if (!(w > 0.0001f)) continue;
        float c[3];
        blob_shade_sample(scene.path[n], hits.u[k], hits.v[k], c);
        sum[0] += c[0] * w;
        sum[1] += c[1] * w;
        sum[2] += c[2] * w;
        weight_sum += w;
    }
    const float divisor = weight_sum > 0.001f ? weight_sum : 0.001f;
    float base[3];
    for (int c = 0; c < 3; ++c) base[c] = static_cast<float>(core::channel_byte(sum[c] / divisor));

    const float ndl = hits.facing[k];
    const float shadow = hits.shadow[k];
    const float diffuse_term = (ndl > 0.0f ? ndl : 0.0f) * scene.diffuse * shadow;
    const float specular = hits.highlight[k] * scene.shininess * shadow * 255.0f;
    const float lit = diffuse_term + scene.ambient;
    const float light_factor = lit > 0.0f ? lit : 0.0f;

    float env[3] = {0.0f, 0.0f, 0.0f};
    float mix = 0.0f;
    if (scene.reflect) {
        blob_shade_sample(scene.environment, hits.environment_u[k], hits.environment_v[k], env);
        mix = hits.environment_mix[k];
    }
    std::uint32_t out = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
        const float lit_c = base[c] * light_factor + specular;
        out |= static_cast<std::uint32_t>(core::channel_byte(lit_c + (env[c] - lit_c) * mix)) << (8 * c);
    }
    return out;
}

// shade_blob_hit of each hit into rgba[k], in lanes of the active vector path.
void blob_shade(const blob_shade_scene& scene, const blob_shade_hits& hits, std::uint32_t* rgba);
void blob_shade_sse(const blob_shade_scene& scene, const blob_shade_hits& hits, std::uint32_t* rgba);
void blob_shade_avx2(const blob_shade_scene& scene, const blob_shade_hits& hits, std::uint32_t* rgba);
void blob_shade_avx512(const blob_shade_scene& scene, const blob_shade_hits& hits, std::uint32_t* rgba);

// The 2D metaball field (sample_blob_field_2d) at count points (x[k], y) of one row with blob
// radius r, into field, gradient x and y and colour red, green, blue; in lanes of the active
// vector path, each with the one-point code's floats.
struct blob_field_row {
    float* field;
    float* gradient_x;
    float* gradient_y;
    float* r;
    float* g;
    float* b;
};
void blob_field_2d_row(const std::vector<blob>& blobs, float radius, const float* x, float y, int count,
                       const blob_field_row& out);
void blob_field_2d_row_sse(const std::vector<blob>& blobs, float radius, const float* x, float y, int count,
                           const blob_field_row& out);
void blob_field_2d_row_avx2(const std::vector<blob>& blobs, float radius, const float* x, float y, int count,
                            const blob_field_row& out);
void blob_field_2d_row_avx512(const std::vector<blob>& blobs, float radius, const float* x, float y, int count,
                              const blob_field_row& out);

// The grid's samples (grid.n, its origin and cell already set, samples sized n^3, n a multiple
// of 16) from at least one blob with fusion width k, in lanes along x: each sample the floats
// blob_signed_distance gives at its point.
void fill_blob_grid(const std::vector<blob>& blobs, float k, blob_distance_grid& grid);
void fill_blob_grid_sse(const std::vector<blob>& blobs, float k, blob_distance_grid& grid);
void fill_blob_grid_avx2(const std::vector<blob>& blobs, float k, blob_distance_grid& grid);
void fill_blob_grid_avx512(const std::vector<blob>& blobs, float k, blob_distance_grid& grid);

}  // namespace velmar::gamedev::engine::playback
