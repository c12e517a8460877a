/*
 * Supplies the sky in two forms. make_sky_snapshot gives an equirectangular image for reflections
 * and ambient light, rendered again only when a string key of its inputs changes. For the
 * background behind a frame, begin_scene_sky either sets up the procedural sky for the renderer's
 * tiles or has draw_scene_sky paint it at once, by way of the picture cache when there is one.
 * Textures are looked up anew on each call, and shared pointers hold them while raw pointers to
 * them are in use.
 */
#include "engine/playback/scene_sky.h"

#include <array>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "core/channel_byte.h"
#include "engine/assets/celestial_shading.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/playback/owned_sky_snapshot.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_host.h"
#include "engine/playback/sky_picture_cache.h"

namespace velmar::gamedev::engine::playback {

namespace {

constexpr float pi = 3.14159265f;

// The first object's time (0 without objects, negative or not a number)
// floored to sixths of a second.
double procedural_sky_snapshot_time(const evaluated_scene_state& state) {
    const double h = state.objects.empty() ? 0.0 : state.objects.front().time;
    // Also sends a NaN to 0; the bound keeps the time a float when the sky is rendered.
    const double clamped = h > 0.0 ? (h < 1e30 ? h : 1e30) : 0.0;
    // Coarse steps limit how often the snapshot is rendered: 1.3 times 6 is 7.8, floored to 7,
    // giving 1.1667, and the key stays the same until the time reaches 8 sixths.
    return std::floor(clamped * 6.0) / 6.0;
}

// A setting that shapes the procedural sky has to appear here, or changing it would go on
// returning the old snapshot.
std::string procedural_sky_snapshot_key(const scene_settings& s, double quantised_time) {
    return fmt::format("{}:{}:{}:{}:{}:{}:{}:{}:{}:{}:{}:{}:{}:{}", s.sky_rotation_degrees, s.sky_exposure,
                       s.sky_intensity, s.sky_time_of_day, s.sky_haze, s.sky_style_mode, s.sky_seed,
                       s.sky_star_density, s.sky_galactic_intensity, s.sky_cloud_coverage, s.sky_cloud_scale,
                       s.sky_cloud_detail, s.sky_cloud_variance, quantised_time);
}

// Six faces turned about the vertical axis, each channel times max(gain, 0).
void render_cubemap_sky_snapshot(core::pixel_data* image, const native_sky_cubemap& faces, float rotation_degrees,
                                 float gain) {
    // Nothing is allocated here: the snapshot must arrive with its size and pixels set, otherwise
    // it is left as it is.
    if (!core::has_pixels(image)) return;
    const float g = gain > 0.0f ? gain : 0.0f;
    const float r = rotation_degrees * pi / 180.0f;
    const float sin_r = std::sin(r);
    const float cos_r = std::cos(r);
    const float w = static_cast<float>(image->width);
    const float h = static_cast<float>(image->height);
    std::uint8_t* p = image->pixels;
    for (int j = 0; j < image->height; ++j) {
        const float v = (static_cast<float>(j) + 0.5f) / h;
        // The top row looks up and the bottom row down. With 4 rows, row 0 has v = 0.125 and a
        // latitude of 0.375 pi, or 67.5 degrees.
        const float latitude = (0.5f - celestial::clamp01(v)) * pi;
        for (int k = 0; k < image->width; ++k, p += 4) {
            const float u = (static_cast<float>(k) + 0.5f) / w;
            // The middle of the image is longitude 0, looking along +z, and the left edge is -pi.
            // With 4 columns, column 0 has u = 0.125 and looks to -135 degrees.
            const float longitude = (u - std::floor(u) - 0.5f) * 2.0f * pi;
            const core::vec3 d = celestial::normalize_direction(
                {std::sin(longitude) * std::cos(latitude), std::sin(latitude), std::cos(longitude) * std::cos(latitude)});
            // Turns the lookup direction, not the faces: at 90 degrees the image's centre, (0, 0,
            // 1), reads the cube map at (1, 0, 0).
            const core::vec3 turned{d.z * sin_r + d.x * cos_r, d.y, d.z * cos_r - d.x * sin_r};
            const rgb_bytes c = sample_cubemap(faces, turned);
            p[0] = core::channel_byte(static_cast<float>(c.r) * g);
            p[1] = core::channel_byte(static_cast<float>(c.g) * g);
            p[2] = core::channel_byte(static_cast<float>(c.b) * g);
            p[3] = 255;
        }
    }
}

}  // namespace

std::shared_ptr<const core::pixel_data> make_sky_snapshot(const evaluated_scene_state& state,
                                                          const assets::resource_manager& resources,
                                                          std::shared_ptr<owned_sky_snapshot>& cache) {
    const scene_settings& s = state.settings;
    if (!s.sky_enabled || !(s.sky_affects_environment || s.sky_affects_ambient)) return {};
    // The pointer refers to the pixels but owns the whole snapshot, so the image stays valid for
    // its holders after the cache moves on.
    const auto view = [](const std::shared_ptr<owned_sky_snapshot>& snapshot) {
        return std::shared_ptr<const core::pixel_data>(snapshot, &snapshot->pixels);
    };
    if (s.sky_source == "equirectangular") return resources.find_texture_with_revision(s.sky_texture_id).texture;
    if (s.sky_source == "cubemap") {
        std::string key = "cubemap";
        std::array<std::shared_ptr<core::pixel_data>, 6> held;
        native_sky_cubemap faces;
        bool complete = true;
        for (std::size_t i = 0; i < held.size(); ++i) {
            const std::string& id = s.sky_cubemap_ids[i];
            assets::texture_with_revision face = resources.find_texture_with_revision(id);
            // The revision makes a rebuilt face change the key even though its id stays the same.
            key += fmt::format(":{}:{}", id, face.revision);
            if (!core::has_pixels(face.texture.get())) complete = false;
            // held owns the face for the rest of this block; faces carries only raw pointers,
            // which the rendering below reads.
            held[i] = std::move(face.texture);
            faces.faces[i] = held[i].get();
        }
        // Only the product matters to the picture, so an intensity of 0.5 with an exposure of 2
        // shares its key with 1 and 1.
        key += fmt::format(":{}:{}", s.sky_rotation_degrees, s.sky_intensity * s.sky_exposure);
        if (!complete) return {};
        if (cache && cache->key == key) return view(cache);
        // A new snapshot rather than the old one painted over, since earlier callers may still
        // hold a view of that one.
        auto snapshot = std::make_shared<owned_sky_snapshot>();
        snapshot->key = std::move(key);
        render_cubemap_sky_snapshot(&snapshot->pixels, faces, s.sky_rotation_degrees, s.sky_intensity * s.sky_exposure);
        cache = std::move(snapshot);
        return view(cache);
    }
    if (s.sky_source == "procedural") {
        // The same floored time goes into the key and the rendering, so a key stands for one
        // picture.
        const double q = procedural_sky_snapshot_time(state);
        std::string key = procedural_sky_snapshot_key(s, q);
        if (cache && cache->key == key) return view(cache);
        auto snapshot = std::make_shared<owned_sky_snapshot>();
        snapshot->key = std::move(key);
        render_procedural_sky_equirect(&snapshot->pixels, s, q);
        cache = std::move(snapshot);
        return view(cache);
    }
    return {};
}

std::shared_ptr<const core::pixel_data> RuntimeHost::sky_snapshot(const evaluated_scene_state& state) {
    // Each scene index has its own cache slot, so two scenes prepared in turn do not throw out
    // each other's snapshot.
    return make_sky_snapshot(state, deps.context->resource_manager, sky_caches[state.scene_index]);
}

bool scene_sky_in_tiles(const core::pixel_data* target, const evaluated_scene_state& state,
                        const runtime_context& context) {
    const scene_settings& s = state.settings;
    // Where draw_native_sky would shade the procedural sky itself: a source without its images
    // (an empty panorama id or image, a cube map missing a face) falls back to it too.
    bool procedural = s.sky_enabled && core::has_pixels(target);
    if (procedural && s.sky_source == "equirectangular" && !s.sky_texture_id.empty()) {
        procedural = context.resource_manager.find_texture_with_revision(s.sky_texture_id).texture == nullptr;
    }
    if (procedural && s.sky_source == "cubemap") {
        bool complete = true;
        for (const std::string& id : s.sky_cubemap_ids) {
            // After the first face without pixels the remaining ones are not looked up.
            complete = complete && core::has_pixels(context.resource_manager.find_texture_with_revision(id).texture.get());
        }
        procedural = !complete;
    }
    // An active accelerator takes a sky whose source is procedural away from the tiles. A texture
    // source that fell back to the procedural sky is not affected and stays with them.
    if (procedural && s.sky_source == "procedural" && current_procedural_effect_accelerator()) procedural = false;
    return procedural;
}

const renderer::frame_background* begin_scene_sky(core::pixel_data* target, const evaluated_scene_state& state,
                                                  const runtime_context& context, double t, sky_picture_cache* cache,
                                                  std::optional<procedural_sky_background>& tiles) {
    // Clears the background of an earlier frame, so tiles holds a value only when a pointer to it
    // is returned.
    tiles.reset();
    if (!scene_sky_in_tiles(target, state, context)) {
        draw_scene_sky(target, state, context, t, cache);
        return nullptr;
    }
    tiles.emplace(make_procedural_sky_frame(target, context.camera, state.settings, t));
    // Points into the caller's optional, which must stay in place and unchanged until the renderer
    // has painted the tiles.
    return &*tiles;
}

void draw_scene_sky(core::pixel_data* target, const evaluated_scene_state& state, const runtime_context& context,
                    double t, sky_picture_cache* cache) {
    const scene_settings& s = state.settings;
    // The shared pointers keep the images alive while the sky reads them.
    sky_picture_images held;
    native_sky_cubemap faces;
    bool texture_sky = false;
    if (s.sky_source == "equirectangular" && !s.sky_texture_id.empty()) {
        assets::texture_with_revision panorama = context.resource_manager.find_texture_with_revision(s.sky_texture_id);
        held.revisions[0] = panorama.revision;
        held.images[0] = std::move(panorama.texture);
        texture_sky = held.images[0] != nullptr;
    }
    if (s.sky_source == "cubemap") {
        // Starts as true and is turned off by any face without pixels. The loop still visits the
        // rest, since all six go to the native sky.
        texture_sky = true;
        for (std::size_t i = 0; i < held.images.size(); ++i) {
            assets::texture_with_revision face = context.resource_manager.find_texture_with_revision(s.sky_cubemap_ids[i]);
            held.revisions[i] = face.revision;
            held.images[i] = std::move(face.texture);
            faces.faces[i] = held.images[i].get();
            texture_sky = texture_sky && core::has_pixels(faces.faces[i]);
        }
    }
    // Slot 0 also holds the first cube face, so the source is tested again to keep that face from
    // being passed as a panorama.
    const core::pixel_data* panorama = s.sky_source == "equirectangular" ? held.images[0].get() : nullptr;
    // Only a texture sky (an incomplete cube map falls back to the procedural one) stays the same over time.
    if (cache == nullptr || !s.sky_enabled || !texture_sky || !core::has_pixels(target)) {
        draw_native_sky(target, context.camera, s, t, panorama, &faces);
        return;
    }
    const texture_sky_view_key view = texture_sky_view_key_of(context.camera, s, target->width, target->height);
    // On a hit the target is already filled and nothing is drawn.
    if (cache->copy_to(target, view, held)) return;
    draw_native_sky(target, context.camera, s, t, panorama, &faces);
    // Must follow the drawing, because the cache may copy the target's pixels at this point.
    cache->drawn(*target, view, held);
}

}  // namespace velmar::gamedev::engine::playback
