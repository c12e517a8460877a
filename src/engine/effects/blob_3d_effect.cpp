#include <cmath>
#include <memory>
#include <string>
#include <variant>

#include "core/channel_byte.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/blob_3d_scene.h"
#include "engine/effects/blob_animation.h"
#include "engine/effects/blob_distance_grid.h"
#include "engine/effects/blob_ray_lanes.h"
#include "engine/project/sample_bilinear_wrap.h"

namespace velmar::gamedev::engine::playback {

namespace {

using core::vec3;

constexpr float two_pi = 6.2831855f;
constexpr float pi = 3.14159265f;

inline float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

inline vec3 normalized_at_least(const vec3& v, float floor_length) {
    const float len = core::length(v);
    return v / (len > floor_length ? len : floor_length);
}

// Equirectangular coordinates of a unit direction.
inline float longitude_u(const vec3& d) { return std::atan2(d.z, d.x) / two_pi + 0.5f; }
inline float latitude_v(const vec3& d) {
    const float y = d.y > -1.0f ? (d.y < 1.0f ? d.y : 1.0f) : -1.0f;
    return 0.5f - std::asin(y) / pi;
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
    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        if (!core::has_pixels(target) || context.layer == nullptr) return;
        blob_3d_scene scene;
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

        // Shades the hit at p of the ray along dir into (x, y), its normal, light direction l,
        // n . l and shadow found.
        const auto shade = [&](int x, int y, const vec3& dir, const vec3& p, const vec3& normal, const vec3& l,
                               float ndl, float shadow) {
            // Sixth-power nearness weights pick the paths' colours and the
            // centre the surface coordinates turn around.
            float path_weight[3] = {0.0f, 0.0f, 0.0f};
            float total = 0.0f;
            vec3 centre_sum{0.0f, 0.0f, 0.0f};
            for (const blob& bl : blobs) {
                const vec3 c{bl.x, bl.y, bl.z};
                const float dist = core::length(p - c);
                const float q = bl.size / (dist > 0.001f ? dist : 0.001f);
                const float q2 = q * q;
                const float w = q2 * q2 * q2;
                path_weight[bl.path] += w;
                total += w;
                centre_sum += c * w;
            }
            const vec3 q = normalized_at_least(p - centre_sum / (total > 0.001f ? total : 0.001f), 0.0001f);
            const float u = wrap01(longitude_u(q) + texture_angle);
            const float v = latitude_v(q);

            float sum[3] = {0.0f, 0.0f, 0.0f};
            float weight_sum = 0.0f;
            for (int n = 0; n < 3; ++n) {
                const float w = path_weight[n];
                if (!(w > 0.0001f)) continue;
                float c[3] = {path_colour[n][0], path_colour[n][1], path_colour[n][2]};
                if (path_image[n] != nullptr) {
                    const rgb_bytes s = sample_bilinear_wrap(path_image[n], u, v);
                    c[0] = s.r;
                    c[1] = s.g;
                    c[2] = s.b;
                }
                sum[0] += c[0] * w;
                sum[1] += c[1] * w;
                sum[2] += c[2] * w;
                weight_sum += w;
            }
            const float divisor = weight_sum > 0.001f ? weight_sum : 0.001f;
            float base[3];
            for (int c = 0; c < 3; ++c) base[c] = static_cast<float>(core::channel_byte(sum[c] / divisor));

            const float diffuse_term = (ndl > 0.0f ? ndl : 0.0f) * diffuse * shadow;
            const vec3 half = normalized_at_least(l - dir, 0.0001f);
            const float nh = core::dot(normal, half);
            const float specular = std::pow(nh > 0.0f ? nh : 0.0f, exponent) * shininess * shadow * 255.0f;
            const float lit = diffuse_term + ambient;
            const float light_factor = lit > 0.0f ? lit : 0.0f;

            float env[3] = {0.0f, 0.0f, 0.0f};
            float mix = 0.0f;
            if (reflect) {
                const vec3 r = dir - normal * (2.0f * core::dot(normal, dir));
                const rgb_bytes s = sample_bilinear_wrap(environment_image, longitude_u(r), latitude_v(r));
                env[0] = s.r;
                env[1] = s.g;
                env[2] = s.b;
                const float facing = core::dot(normal, -dir);
                const float f1 = 1.0f - (facing > 0.0f ? facing : 0.0f);
                const float fresnel = f1 * f1 * f1 * f1 * f1;
                mix = clamp01(((fresnel * 0.92f + 0.08f) * 0.75f + 0.25f) * environment_mix);
            }
            std::uint8_t out[3];
            for (int c = 0; c < 3; ++c) {
                const float lit_c = base[c] * light_factor + specular;
                out[c] = core::channel_byte(lit_c + (env[c] - lit_c) * mix);
            }
            context.blend_pixel(x, y, out[0], out[1], out[2], 255);
        };

        run_blob_rows(height, [&](int y) {
            const float ry = (1.0f - (static_cast<float>(y) + 0.5f) * 2.0f / fh) * 0.57735026f;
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
            for (int x0 = 0; x0 < width; x0 += run) {
                const int end = width - x0 < run ? width : x0 + run;
                int count = 0;
                for (int x = x0; x < end; ++x) {
                    const float rx = ((static_cast<float>(x) + 0.5f) * 2.0f / fw - 1.0f) * aspect * 0.57735026f;
                    const vec3 dir = normalized_at_least({rx, ry, 1.0f}, 0.0001f);
                    const float b = core::dot(to_camera, dir);
                    const float disc = b * b - camera_term;
                    const float root = std::sqrt(disc > 0.0f ? disc : 0.0f);
                    const float leave = root - b;
                    if (!(disc >= 0.0f && leave > 0.001f)) continue;
                    dir_x[count] = dir.x;
                    dir_y[count] = dir.y;
                    dir_z[count] = dir.z;
                    start[count] = -b - root > 0.0f ? -b - root : 0.0f;
                    far[count] = leave;
                    column[count] = x;
                    ++count;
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
                for (int k = 0; k < hits; ++k) {
                    shade(column[k], y, {dir_x[k], dir_y[k], dir_z[k]}, {hit_x[k], hit_y[k], hit_z[k]},
                          {normal_x[k], normal_y[k], normal_z[k]}, {light_x[k], light_y[k], light_z[k]}, facing[k],
                          shadow[k]);
                }
            }
        });
    }
};

}  // namespace

std::shared_ptr<procedural_effect_renderer> make_blob_3d_effect_renderer() {
    return std::make_shared<blob_3d_effect_renderer>();
}

}  // namespace velmar::gamedev::engine::playback
