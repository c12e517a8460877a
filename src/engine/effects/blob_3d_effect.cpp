#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <variant>

#include "core/channel_byte.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/blob_3d_scene.h"
#include "engine/effects/blob_animation.h"
#include "engine/effects/blob_distance_grid.h"
#include "engine/effects/blob_ray_lanes.h"
#include "engine/effects/blob_row_threads.h"
#include "core/sample_bilinear_wrap.h"
#include "renderer/vector_pow.h"

namespace velmar::gamedev::engine::playback {

namespace {

using core::vec3;

inline vec3 normalized_at_least(const vec3& v, float floor_length) {
    const float len = core::length(v);
    return v / (len > floor_length ? len : floor_length);
}

std::shared_ptr<core::pixel_data> find_texture(const procedural_effect_context& context, const std::string& id) {
    if (id.empty()) return nullptr;
    return context.resources->find_texture_with_revision(id).texture;
}

// The blobs as raymarched 3D metaballs over a distance grid: textured or
// coloured per path, lit by a point light with soft shadows, a specular
// highlight and an optional environment reflection.
class blob_3d_effect_renderer final : public procedural_effect_renderer {
public:
    bool starts_row_threads(int rows) const override { return blob_rows_start_threads(rows); }
    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        if (!core::has_pixels(target) || context.layer == nullptr) return;
        // Kept on the rendering thread, so its list of blobs is not allocated again each picture.
        // The row threads read the caller's through `blobs` and the copies below.
        thread_local blob_3d_scene scene_room;
        blob_3d_scene& scene = scene_room;
        prepare_blob_3d_scene(context, scene);
        const std::vector<blob>& blobs = scene.blobs;

        // Looked up once; the held pointers keep the pixels alive for the row threads.
        std::shared_ptr<core::pixel_data> path_texture[3];
        std::shared_ptr<core::pixel_data> environment;
        if (context.resources != nullptr) {
            for (int n = 0; n < 3; ++n) {
                if (const std::string* id = blob_3d_texture_id(*context.layer, n)) {
                    path_texture[n] = find_texture(context, *id);
                }
            }
            if (const std::string* id = blob_3d_texture_id(*context.layer, 3)) environment = find_texture(context, *id);
        }

        const int width = target->width;
        const int height = target->height;
        const float fw = static_cast<float>(width);
        const float fh = static_cast<float>(height);
        const float aspect = fw / fh;
        const float fusion = scene.fusion;
        const float shininess = scene.shininess;
        const float ambient = scene.ambient;
        const float diffuse = scene.diffuse;
        const float shadow_strength = scene.shadow_strength;
        const float environment_mix = scene.environment_mix;
        const float texture_angle = scene.texture_angle;
        const vec3 light = scene.light;
        const auto& path_colour = scene.path_colour;

        const vec3 camera{0.0f, 0.0f, 0.0f};
        const blob_scene_bound bound = scene.bound;
        // A blob that is not finite turns every blended distance into NaN (or
        // the bound into infinity), so no ray could hit: skip the grid's work.
        if (!scene.finite) return;
        // One grid per rendering thread, kept between frames: no 442 KB allocation a frame.
        thread_local blob_distance_grid grid;
        build_blob_distance_grid(bound, blobs, fusion, grid);

        const vec3 to_camera = camera - bound.centre;
        const float camera_term = core::dot(to_camera, to_camera) - bound.half_extent * bound.half_extent;
        const float epsilon = grid.cell * 0.08f > 0.0025f ? grid.cell * 0.08f : 0.0025f;
        const float e = grid.cell * 0.55f;
        const float exponent = shininess * 32.0f + 8.0f;
        const bool reflect = static_cast<bool>(environment);
        const core::pixel_data* environment_image = environment.get();
        const core::pixel_data* path_image[3] = {path_texture[0].get(), path_texture[1].get(),
                                                 path_texture[2].get()};
        // The row threads read the caller's grid through this reference: the
        // name `grid` would mean each thread's own (empty) grid.
        const blob_distance_grid& field = grid;

        // Each hit's colour is worked out in lanes (blob_shade) from the paths, environment and light.
        const float white[3] = {255.0f, 255.0f, 255.0f};
        blob_shade_scene shade_scene{};
        for (int n = 0; n < 3; ++n) shade_scene.path[n] = blob_shade_source_of(path_image[n], path_colour[n]);
        shade_scene.environment = blob_shade_source_of(environment_image, white);
        shade_scene.reflect = reflect;
        shade_scene.diffuse = diffuse;
        shade_scene.ambient = ambient;
        shade_scene.shininess = shininess;

        run_blob_rows(height, [&](int y) {
            const float ry = (1.0f - (static_cast<float>(y) + 0.5f) * 2.0f / fh) * 0.57735026f;
            const blob_view_row view{ry, fw, aspect, to_camera, camera_term};
            // The row's rays that can reach the bound (told without a grid sample) are marched
            // together in lanes, a run of columns at a time, then each hit is shaded.
            constexpr int run = 128;
            float dir_x[run];
            float dir_y[run];
            float dir_z[run];
            float start[run];
            float far[run];
            int column[run];
            std::uint8_t hit[run];
            float hit_x[run];
            float hit_y[run];
            float hit_z[run];
            float normal_x[run];
            float normal_y[run];
            float normal_z[run];
            float light_x[run];
            float light_y[run];
            float light_z[run];
            float facing[run];
            float shadow[run];
            float origin_x[run];
            float origin_y[run];
            float origin_z[run];
            float shadow_dir_x[run];
            float shadow_dir_y[run];
            float shadow_dir_z[run];
            float reach[run];
            float shadow_light[run];
            int shadow_of[run];
            float weight_0[run];
            float weight_1[run];
            float weight_2[run];
            float surface_u[run];
            float surface_v[run];
            float highlight[run];
            float environment_u[run];
            float environment_v[run];
            float environment_weight[run];
            std::uint32_t colour[run];
            float exponents[renderer::pow_lanes_width];
            for (float& power : exponents) power = exponent;
            for (int x0 = 0; x0 < width; x0 += run) {
                const int end = width - x0 < run ? width : x0 + run;
                const int count = blob_view_rays(view, x0, end, blob_row_rays{dir_x, dir_y, dir_z, start, far, column});
                // Rays that surely pass clear of every blob get an empty reach: the march leaves them out.
                blob_rays_clear(field, blobs, fusion, epsilon, blob_rays{dir_x, dir_y, dir_z, start, far, count}, hit);
                for (int k = 0; k < count; ++k) {
                    if (hit[k] != 0) far[k] = -1.0f;
                }
                march_blob_rays(field, epsilon, blob_rays{dir_x, dir_y, dir_z, start, far, count},
                                blob_ray_hits{hit, hit_x, hit_y, hit_z});
                // The hits packed together: their normals, then their shadow rays, in lanes.
                int hits = 0;
                for (int k = 0; k < count; ++k) {
                    if (hit[k] == 0) continue;
                    column[hits] = column[k];
                    dir_x[hits] = dir_x[k];
                    dir_y[hits] = dir_y[k];
                    dir_z[hits] = dir_z[k];
                    hit_x[hits] = hit_x[k];
                    hit_y[hits] = hit_y[k];
                    hit_z[hits] = hit_z[k];
                    ++hits;
                }
                if (hits == 0) continue;
                blob_grid_gradients(field, e, hit_x, hit_y, hit_z, hits, normal_x, normal_y, normal_z);
                int shadowed = 0;
                for (int k = 0; k < hits; ++k) {
                    const vec3 p{hit_x[k], hit_y[k], hit_z[k]};
                    const vec3 normal = normalized_at_least({normal_x[k], normal_y[k], normal_z[k]}, 0.0001f);
                    normal_x[k] = normal.x;
                    normal_y[k] = normal.y;
                    normal_z[k] = normal.z;
                    const vec3 lv = light - p;
                    const float dl = core::length(lv);
                    const vec3 l = lv / (dl > 0.0001f ? dl : 0.0001f);
                    light_x[k] = l.x;
                    light_y[k] = l.y;
                    light_z[k] = l.z;
                    facing[k] = core::dot(normal, l);
                    shadow[k] = 1.0f;
                    if (!(facing[k] > 0.0f)) continue;
                    const vec3 origin = p + normal * 0.008f;
                    origin_x[shadowed] = origin.x;
                    origin_y[shadowed] = origin.y;
                    origin_z[shadowed] = origin.z;
                    reach[shadowed] = dl;
                    shadow_dir_x[shadowed] = l.x;
                    shadow_dir_y[shadowed] = l.y;
                    shadow_dir_z[shadowed] = l.z;
                    shadow_of[shadowed] = k;
                    ++shadowed;
                }
                blob_soft_shadows(field, shadow_strength,
                                  blob_shadow_rays{origin_x, origin_y, origin_z, shadow_dir_x, shadow_dir_y,
                                                   shadow_dir_z, reach, shadowed},
                                  shadow_light);
                for (int k = 0; k < shadowed; ++k) shadow[shadow_of[k]] = shadow_light[k];
                // The surface terms in lanes, the highlights' powers eight at a time, then each pixel.
                blob_surface(blobs, texture_angle, reflect ? environment_mix : -1.0f,
                             blob_surface_hits{hit_x, hit_y, hit_z, dir_x, dir_y, dir_z, normal_x, normal_y, normal_z,
                                               light_x, light_y, light_z, hits},
                             blob_surface_terms{{weight_0, weight_1, weight_2}, surface_u, surface_v, highlight,
                                                environment_u, environment_v, environment_weight});
                for (int k0 = 0; k0 < hits; k0 += renderer::pow_lanes_width) {
                    const int lanes = hits - k0 < renderer::pow_lanes_width ? hits - k0 : renderer::pow_lanes_width;
                    float base[renderer::pow_lanes_width] = {};
                    float power[renderer::pow_lanes_width] = {};
                    for (int k = 0; k < lanes; ++k) base[k] = highlight[k0 + k];
                    renderer::pow_lanes(base, exponents, power, (1u << lanes) - 1u);
                    for (int k = 0; k < lanes; ++k) highlight[k0 + k] = power[k];
                }
                blob_shade(shade_scene,
                           blob_shade_hits{facing, shadow, {weight_0, weight_1, weight_2}, surface_u, surface_v,
                                           highlight, environment_u, environment_v, environment_weight, hits},
                           colour);
                std::uint8_t* row = target->pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4u;
                for (int k = 0; k < hits; ++k) std::memcpy(row + static_cast<std::size_t>(column[k]) * 4u, &colour[k], 4);
            }
        });
    }
};

}  // namespace

std::shared_ptr<procedural_effect_renderer> make_blob_3d_effect_renderer() {
    return std::make_shared<blob_3d_effect_renderer>();
}

}  // namespace velmar::gamedev::engine::playback
