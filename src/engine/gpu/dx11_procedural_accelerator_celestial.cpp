/*
 * Renders the procedural sky and the celestial effects with fullscreen shader passes. An effect is
 * drawn into the shared effect target and left there for the caller, while the sky is read back
 * into the caller's pixels. The sky has two paths: a live one that shades the whole view each
 * frame, and a cached one that keeps a panorama texture and draws the view from it. In the cached
 * path, the settings, camera position and time stored with the panorama decide whether it is
 * rendered again. Sky drawing and the two public queries take the mutex; the effect and warm-up
 * methods do not.
 */
#include <cmath>
#include <cstdint>
#include <mutex>

#include "engine/gpu/dx11_procedural_accelerator.h"
#include "engine/gpu/gpu_celestial_shader.h"

namespace velmar::gamedev::runtime {

namespace {

// Any of the sixteen sky settings the panorama depends on differs at all.
bool sky_settings_differ(const engine::scene_settings& a, const engine::scene_settings& b) {
    // The comparison is exact, with no tolerance, because it is consulted only while the time
    // stands still, where even a tiny edit has to show at once.
    return a.sky_rotation_degrees != b.sky_rotation_degrees || a.sky_exposure != b.sky_exposure ||
           a.sky_intensity != b.sky_intensity || a.sky_time_of_day != b.sky_time_of_day || a.sky_haze != b.sky_haze ||
           a.sky_style_mode != b.sky_style_mode || a.sky_seed != b.sky_seed ||
           a.sky_star_density != b.sky_star_density || a.sky_galactic_intensity != b.sky_galactic_intensity ||
           a.sky_cloud_coverage != b.sky_cloud_coverage || a.sky_cloud_scale != b.sky_cloud_scale ||
           a.sky_cloud_detail != b.sky_cloud_detail || a.sky_cloud_variance != b.sky_cloud_variance ||
           a.sky_cloud_dome_enabled != b.sky_cloud_dome_enabled || a.sky_cloud_dome_radius != b.sky_cloud_dome_radius ||
           a.sky_cloud_dome_parallax != b.sky_cloud_dome_parallax;
}

// The limit itself does not count as beyond, and a NaN difference gives false.
bool beyond(float a, float b, float threshold) { return std::fabs(a - b) > threshold; }

// The sky moved far enough from the rendered panorama to be worth rendering again while the
// time runs forward (the rotation is applied when the panorama is looked up, so it is no part of it).
bool sky_settings_drifted(const engine::scene_settings& a, const engine::scene_settings& b) {
    // Style, seed and the dome switch have no meaningful distance, so any change counts. The
    // others need a real step: against a rendered haze of 0.5, a value of 0.6 keeps the panorama
    // and 0.7 replaces it.
    return a.sky_style_mode != b.sky_style_mode || a.sky_seed != b.sky_seed ||
           a.sky_cloud_dome_enabled != b.sky_cloud_dome_enabled || beyond(a.sky_exposure, b.sky_exposure, 0.15f) ||
           beyond(a.sky_intensity, b.sky_intensity, 0.15f) || beyond(a.sky_time_of_day, b.sky_time_of_day, 2.0f) ||
           beyond(a.sky_haze, b.sky_haze, 0.15f) || beyond(a.sky_star_density, b.sky_star_density, 0.2f) ||
           beyond(a.sky_galactic_intensity, b.sky_galactic_intensity, 0.4f) ||
           beyond(a.sky_cloud_coverage, b.sky_cloud_coverage, 0.15f) ||
           beyond(a.sky_cloud_scale, b.sky_cloud_scale, 1.0f) || beyond(a.sky_cloud_detail, b.sky_cloud_detail, 1.0f) ||
           beyond(a.sky_cloud_variance, b.sky_cloud_variance, 0.3f) ||
           beyond(a.sky_cloud_dome_radius, b.sky_cloud_dome_radius, 4.0f) ||
           beyond(a.sky_cloud_dome_parallax, b.sky_cloud_dome_parallax, 0.2f);
}

// Straight-line distance from the current camera position to the one stored as three floats with
// the panorama.
float distance_between(const core::vec3& p, const float (&q)[3]) {
    const float dx = p.x - q[0];
    const float dy = p.y - q[1];
    const float dz = p.z - q[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// Takes no lock, because the layer batch that reaches it through render_effect_unlocked already
// holds the mutex. On success the picture is in effect_target_ and context.target has supplied
// only the size.
bool dx11_procedural_accelerator::render_celestial_effect(const engine::playback::procedural_effect_context& context,
                                                          std::int32_t kind) {
    if (context.target == nullptr) return false;
    const int width = context.target->width;
    const int height = context.target->height;
    if (!ensure_effect_target(width, height) || !ensure_celestial_pass()) return false;
    celestial_constants constants;
    fill_celestial_effect_constants(constants, context, kind);
    // Cleared to zero alpha, unlike the sky's opaque clear, since an effect is composited over a
    // frame afterwards.
    effect_target_.clear(0.0f, 0.0f, 0.0f, 0.0f);
    return celestial_pass_.draw(effect_target_.framebuffer, width, height, {0, 0, 0, 0}, &constants, sizeof constants);
}

// Locks the mutex itself, so it must not be called by code that already holds it. False means some
// step failed, and the read-back into the target is the last step on both paths.
bool dx11_procedural_accelerator::draw_procedural_sky(core::pixel_data* target, const renderer::camera& camera,
                                                      const engine::scene_settings& settings, double time) {
    if (target == nullptr) return false;
    const int width = target->width;
    const int height = target->height;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!ensure_effect_target(width, height) || !ensure_celestial_pass()) return false;
    celestial_constants constants;
    if (settings.sky_render_mode != "procedural_cached") {
        // A live frame drops the panorama, so the first frame after switching back to the cached
        // mode renders a new one instead of comparing against old settings.
        sky_cache_valid_ = false;
        fill_celestial_sky_constants(constants, camera, settings, time, width, height, celestial_sky_live);
        effect_target_.clear(0.0f, 0.0f, 0.0f, 1.0f);
        if (!celestial_pass_.draw(effect_target_.framebuffer, width, height, {0, 0, 0, 0}, &constants,
                                  sizeof constants)) {
            return false;
        }
        return effect_target_.read_back(*target);
    }

    // Guards each comparison below, so the stored time, settings and position are not consulted
    // before a panorama has been rendered.
    const bool valid = sky_cache_valid_;
    // Backward by more than a millisecond counts as a jump: after a frame at 10.0, a request for
    // 9.9995 keeps the panorama and one for 9.9 renders it again.
    const bool went_back = valid && time + 0.001 < sky_cache_time_;
    // With the time unchanged to within a microsecond, any differing setting triggers a render,
    // whereas a running clock leaves that decision to the looser drift test.
    const bool exact_change =
        valid && std::fabs(time - sky_cache_time_) <= 1e-6 && sky_settings_differ(settings, sky_cache_settings_);
    // The stored settings change only when a panorama is rendered, so slow changes add up:
    // exposure rising by 0.04 per frame passes the 0.15 limit on the fourth frame.
    const bool drift = valid && sky_settings_drifted(settings, sky_cache_settings_);
    // The camera position matters only with the cloud dome enabled; without it, moving the camera
    // reuses the panorama.
    const bool moved = valid && settings.sky_cloud_dome_enabled &&
                       distance_between(camera.position, sky_cache_camera_position_) > 0.001f;
    bool render = went_back || exact_change || drift || moved || !valid;
    if (!sky_cache_target_.created() || sky_cache_target_.width != celestial_panorama_width ||
        sky_cache_target_.height != celestial_panorama_height) {
        // Marked invalid before the texture is released, so a failed creation cannot leave the
        // flag vouching for a panorama that is gone.
        sky_cache_valid_ = false;
        sky_cache_target_.release();
        if (!sky_cache_target_.create(*device_, celestial_panorama_width, celestial_panorama_height, false))
            return false;
        // A newly created texture holds no sky yet, so the render is forced whatever the
        // comparisons said.
        render = true;
    }
    if (render) {
        // These constants use the panorama's own size, not the target's, because this draw fills
        // the whole cache texture.
        fill_celestial_sky_constants(constants, camera, settings, time, celestial_panorama_width,
                                     celestial_panorama_height, celestial_sky_panorama);
        if (!celestial_panorama_pass().draw(sky_cache_target_.framebuffer, celestial_panorama_width,
                                            celestial_panorama_height, {0, 0, 0, 0}, &constants, sizeof constants)) {
            return false;
        }
        // Recorded only after the draw succeeded, so the stored settings and position describe a
        // panorama that was really drawn.
        sky_cache_valid_ = true;
        sky_cache_settings_ = settings;
        sky_cache_camera_position_[0] = camera.position.x;
        sky_cache_camera_position_[1] = camera.position.y;
        sky_cache_camera_position_[2] = camera.position.z;
        ++sky_panorama_renders_;
    }
    // The same struct is filled again for the second draw, now with the target's size and the mode
    // that samples the panorama bound in slot 0.
    fill_celestial_sky_constants(constants, camera, settings, time, width, height, celestial_sky_cached_view);
    effect_target_.clear(0.0f, 0.0f, 0.0f, 1.0f);
    if (!celestial_pass_.draw(effect_target_.framebuffer, width, height, {sky_cache_target_.texture, 0, 0, 0},
                              &constants, sizeof constants)) {
        return false;
    }
    // Updated for each cached frame drawn, not only when the panorama is rendered. After frames at
    // 10 and 12, a request for 11 therefore counts as going back even if the panorama dates from
    // 10.
    sky_cache_time_ = time;
    return effect_target_.read_back(*target);
}

bool dx11_procedural_accelerator::ensure_celestial_pass() {
    // A source set in sources_ takes precedence over the built-in shader.
    const char* source = sources_.celestial != nullptr ? sources_.celestial : gpu_celestial_pixel_source();
    // Tried again on each use, reported once.
    const char* message = celestial_failure_reported_ ? nullptr : "[dx11] celestial shader initialization failed: %s\n";
    if (ensure_pass(celestial_pass_, source, gpu_celestial_constants_size, true, true, message)) return true;
    celestial_failure_reported_ = true;
    return false;
}

dx11_fullscreen_pass& dx11_procedural_accelerator::celestial_panorama_pass() {
    // A replaced celestial source (tests) is used as it is.
    if (!celestial_panorama_pass_tried_ && sources_.celestial == nullptr) {
        // Set before the attempt, so a failed compilation is not repeated for each panorama.
        celestial_panorama_pass_tried_ = true;
        ensure_pass(celestial_panorama_pass_, gpu_celestial_panorama_pixel_source(), gpu_celestial_constants_size, true,
                    true, nullptr);
    }
    // Falls back to the general pass when the dedicated one has no program. The caller must
    // therefore have run ensure_celestial_pass first, as draw_procedural_sky does.
    return celestial_panorama_pass_.program != 0 ? celestial_panorama_pass_ : celestial_pass_;
}

void dx11_procedural_accelerator::warm_up_celestial_pass(dx11_render_texture& target,
                                                         const dx11_render_texture& source) {
    // The cached view reads a texture: the one draw that touches every stage of the pass.
    celestial_constants constants;
    // Default camera and settings are enough here, as the draw is made for its side effect on the
    // pass and its result is ignored.
    fill_celestial_sky_constants(constants, renderer::camera{}, engine::scene_settings{}, 0.0, 1, 1,
                                 celestial_sky_cached_view);
    celestial_pass_.draw(target.framebuffer, 1, 1, {source.texture, 0, 0, 0}, &constants, sizeof constants);
}

// Reads the counter under the mutex because draw_procedural_sky increments it while holding the
// same lock.
std::uint64_t dx11_procedural_accelerator::sky_panorama_renders() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sky_panorama_renders_;
}

// Reports whether the texture exists, not whether its content is current: a live frame clears the
// valid flag but keeps the allocation.
bool dx11_procedural_accelerator::sky_panorama_allocated() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sky_cache_target_.created();
}

}  // namespace velmar::gamedev::runtime
