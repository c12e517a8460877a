#include "engine/app/preview_postprocess.h"

#include <cassert>

#include "engine/playback/runtime_context.h"

namespace velmar::gamedev::engine {

playback::final_postprocess_values preview_postprocess_values(const preview_postprocess_sources& sources) {
    assert(sources.settings && "preview post-processing needs the project settings");
    const project_settings& s = *sources.settings;
    playback::final_postprocess_values v;
    v.bloom_threshold = sources.bloom_threshold;
    std::uint32_t fade_colour = 0;
    if (const playback::runtime_context* rt = sources.runtime) {
        const postprocess_values& e = rt->post_levels;
        v.bloom_intensity = e.bloom_intensity;
        v.blur_level = e.blur_level;
        v.zoom_blur_level = e.zoom_blur_level;
        v.twirl_level = e.twirl_level;
        v.wave_level = e.wave_level;
        v.image_displacement_level = e.image_displacement_level;
        v.vhs_glitch_level = e.vhs_glitch_level;
        v.time = rt->wall_seconds;
        v.fade_level = e.fade_level;
        fade_colour = e.fade_color;
    } else {
        // The glitches and their clock belong to a playing timeline.
        v.bloom_intensity = sources.bloom_intensity;
        v.blur_level = s.post_blur_level;
        v.zoom_blur_level = s.post_zoom_blur_level;
        v.twirl_level = s.post_twirl_level;
        v.wave_level = s.post_wave_level;
        v.fade_level = s.post_fade_level;
        fade_colour = s.post_fade_color;
    }
    // Packed RGBA8, red in the lowest byte.
    v.fade_r = static_cast<std::uint8_t>(fade_colour & 0xFFu);
    v.fade_g = static_cast<std::uint8_t>((fade_colour >> 8) & 0xFFu);
    v.fade_b = static_cast<std::uint8_t>((fade_colour >> 16) & 0xFFu);
    return v;
}

void apply_preview_postprocess(core::pixel_data* pixels, const preview_postprocess_sources& sources,
                               playback::bloom_postprocess_buffers& buffers) {
    playback::apply_frame_postprocess(pixels, buffers, preview_postprocess_values(sources));
}

}  // namespace velmar::gamedev::engine
