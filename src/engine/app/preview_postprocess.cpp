/*
 * Chooses the final post levels for one frame, from the runtime's evaluated state when there is
 * one and otherwise from the project settings, then runs the post chain on the pixels with them.
 */
#include "engine/app/preview_postprocess.h"

#include <cassert>

#include "engine/playback/runtime_context.h"

namespace velmar::gamedev::engine {

playback::final_postprocess_values preview_postprocess_values(const preview_postprocess_sources& sources) {
    assert(sources.settings && "preview post-processing needs the project settings");
    // Bound before the runtime is looked at, so settings must be set even when a runtime supplies
    // the levels.
    const project_settings& s = *sources.settings;
    if (const playback::runtime_context* rt = sources.runtime) {
        return playback::final_postprocess_values_from(rt->post_levels, sources.bloom_threshold, rt->wall_seconds);
    }
    // The glitches and their clock belong to a playing timeline.
    playback::final_postprocess_values v;
    // Whatever is not assigned from here on keeps its default from final_postprocess_values.
    v.bloom_threshold = sources.bloom_threshold;
    v.bloom_intensity = sources.bloom_intensity;
    v.blur_level = s.post_blur_level;
    v.zoom_blur_level = s.post_zoom_blur_level;
    v.twirl_level = s.post_twirl_level;
    v.wave_level = s.post_wave_level;
    v.fade_level = s.post_fade_level;
    playback::set_fade_colour(v, s.post_fade_color);
    return v;
}

void apply_preview_postprocess(core::pixel_data* pixels, const preview_postprocess_sources& sources,
                               playback::bloom_postprocess_buffers& buffers) {
    playback::apply_frame_postprocess(pixels, buffers, preview_postprocess_values(sources));
}

}  // namespace velmar::gamedev::engine
