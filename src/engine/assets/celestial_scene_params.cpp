/*
 * Builds the sky model's parameter record from a scene's settings, copying the sky fields over a
 * default record and passing the result through sanitize_params last.
 */
#include "engine/assets/celestial_scene_params.h"

namespace velmar::gamedev::engine::playback {

celestial::params celestial_params_from_scene_settings(const scene_settings& settings) {
    celestial::params p;
    p.time_of_day = settings.sky_time_of_day;
    p.exposure = settings.sky_intensity * settings.sky_exposure;
    p.haze = settings.sky_haze;
    p.mode = settings.sky_style_mode;
    // Seeds below 1 all become 0, so -5 and 0 draw the same pattern; stars and clouds share the
    // seed.
    const std::int32_t seed = settings.sky_seed < 1 ? 0 : settings.sky_seed;
    p.star_seed = seed;
    p.cloud_seed = seed;
    p.star_density = settings.sky_star_density;
    p.galactic_intensity = settings.sky_galactic_intensity;
    p.cloud_coverage = settings.sky_cloud_coverage;
    p.cloud_scale = settings.sky_cloud_scale;
    p.cloud_detail = settings.sky_cloud_detail;
    p.cloud_variance = settings.sky_cloud_variance;
    return celestial::sanitize_params(p);
}

}  // namespace velmar::gamedev::engine::playback
