/*
 * Turns a texture's parameter list into a picture of a sky, a star field, a nebula or a cloud
 * layer. The build functions differ only in the kind number they give build_celestial, which reads
 * the settings into one sanitised record and hands it to the factory. There each pixel becomes a
 * view direction, equirectangular or on a cube face, then a sample of that kind, and the output
 * mode picks the part written. One time value serves the whole image.
 */
#include "engine/assets/celestial_texture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets/generator_helpers.h"
#include "engine/assets/generator_params.h"
#include "engine/assets/resource_manager.h"
#include "engine/assets/texture_registry.h"

namespace velmar::gamedev::engine::assets {

namespace {

constexpr float degrees_to_radians = 0.017453292f;

// The defaults are hue, saturation and value, so the red, green and blue values in
// celestial::params cannot be copied here.
celestial::color3 read_color(const parameter_list& params, const char* prefix, hsv_values defaults) {
    const hsv_values hsv = read_hsv(params, prefix, defaults);
    const float_color c = hsv_to_rgb(hsv.h, hsv.s, hsv.v);
    return {c.r, c.g, c.b};
}

// Elevation rises from the horizon and azimuth turns from +z towards +x, both in degrees. The
// result is already unit length: elevation 45 and azimuth 0 give about (0, 0.707, 0.707).
core::vec3 read_direction(const parameter_list& params, const char* elevation_name, float elevation_default,
                          const char* azimuth_name, float azimuth_default) {
    const float el = parameter_float(params, elevation_name, elevation_default) * degrees_to_radians;
    const float az = parameter_float(params, azimuth_name, azimuth_default) * degrees_to_radians;
    return {std::cos(el) * std::sin(az), std::sin(el), std::cos(el) * std::cos(az)};
}

// Cube-face directions are not unit length (a face's corner has length sqrt(3)), so the caller
// must normalise. Projections outside 1 to 6 take the equirectangular mapping.
core::vec3 view_direction(float u, float v, int projection) {
    if (projection >= 1 && projection <= 6) {
        const float s = std::min(std::max(u, 0.0f), 1.0f) * 2.0f - 1.0f;
        const float t = 1.0f - std::min(std::max(v, 0.0f), 1.0f) * 2.0f;
        switch (projection) {
            case 1:
                return {1.0f, t, -s};
            case 2:
                return {-1.0f, t, s};
            case 3:
                return {s, 1.0f, -t};
            case 4:
                return {s, -1.0f, t};
            case 5:
                return {s, t, 1.0f};
            default:
                return {-s, t, -1.0f};
        }
    }
    // Wrapping u gives u = 1 the longitude of u = 0, so the first and last columns match. The
    // middle looks along +z: a sun at elevation 45 and azimuth 0 lands at u = 0.5, v = 0.25.
    const float longitude = (u - std::floor(u) - 0.5f) * two_pi;
    const float latitude = (0.5f - celestial::clamp01(v)) * pi_f;
    return {std::sin(longitude) * std::cos(latitude), std::sin(latitude), std::cos(longitude) * std::cos(latitude)};
}

celestial::sample sample_kind(const core::vec3& d, float time, const celestial::params& p, int kind) {
    switch (kind) {
        case 0:
            return celestial::sample_sky(d, time, p);
        case 1:
            return celestial::sample_star_field(d, time, p);
        case 3: {
            celestial::sample s = celestial::sample_cloud_layer(d, time, p);
            // Weighting by the mask turns clear sky black; luminance and alpha stay as sampled.
            s.r *= s.alpha;
            s.g *= s.alpha;
            s.b *= s.alpha;
            return s;
        }
        default: {
            celestial::params shaped = p;
            // The cloud mask serves as the nebula's gas, so a coverage of 0, the parameter
            // default, is raised to 0.05, in this local copy only.
            shaped.cloud_coverage = std::max(shaped.cloud_coverage, 0.05f);
            const celestial::sample c = celestial::sample_cloud_layer(d, time, shaped);
            const celestial::sample s = celestial::sample_star_field(d, time, shaped);
            const float m = c.alpha;
            celestial::sample out = s;
            // The gas takes galactic_color rather than the cloud sample's own colour, and star
            // light added on top can pass 1, hence the clamp.
            out.r = celestial::clamp01(shaped.galactic_color.r * m + s.r);
            out.g = celestial::clamp01(shaped.galactic_color.g * m + s.g);
            out.b = celestial::clamp01(shaped.galactic_color.b * m + s.b);
            // The weights add up to 1.2: full gas alone gives 0.85, a full star alone 0.35, and
            // both together are clamped to 1.
            out.alpha = celestial::clamp01(s.alpha * 0.35f + m * 0.85f);
            out.luminance = 0.2126f * out.r + 0.7152f * out.g + 0.0722f * out.b;
            return out;
        }
    }
}

bool build_celestial(const TextureBuildContext& context, int kind) {
    const parameter_list& params = *context.params;
    const int projection = parameter_int(params, "projection", 0);
    const int output_mode = parameter_int(params, "output_mode", 0);
    const celestial::params record = read_celestial_params(params);
    const float time = parameter_float(params, "preview_time", 0.0f);
    return context.manager->factory().create_celestial(texture_id_of(context), context.width, context.height, time,
                                                       record, kind, output_mode, projection);
}

}  // namespace

// sun_color, moon_color and galactic_axis are not read from the list, so they enter
// sanitize_params with the record's defaults.
celestial::params read_celestial_params(const parameter_list& params) {
    celestial::params p;
    p.time_of_day = parameter_float(params, "time_of_day", 12.0f);
    p.exposure = parameter_float(params, "exposure", 1.0f);
    p.haze = parameter_float(params, "haze", 0.2f);
    p.horizon_color = read_color(params, "horizon_color", {0.56f, 0.42f, 1.0f});
    p.zenith_color = read_color(params, "zenith_color", {0.61f, 0.9f, 0.78f});
    p.sun_direction = read_direction(params, "sun_elevation", 45.0f, "sun_azimuth", 0.0f);
    p.sun_size = parameter_float(params, "sun_size", 1.2f);
    p.sun_intensity = parameter_float(params, "sun_intensity", 2.0f);
    p.moon_direction = read_direction(params, "moon_elevation", 35.0f, "moon_azimuth", 180.0f);
    p.moon_size = parameter_float(params, "moon_size", 1.0f);
    p.moon_intensity = parameter_float(params, "moon_intensity", 0.8f);
    p.star_seed = std::max(parameter_int(params, "star_seed", 0), 0);
    p.star_density = parameter_float(params, "star_density", 0.35f);
    p.star_intensity = parameter_float(params, "star_intensity", 1.0f);
    p.star_twinkle = parameter_float(params, "star_twinkle", 0.08f);
    p.galactic_intensity = parameter_float(params, "galactic_intensity", 0.0f);
    p.galactic_width = parameter_float(params, "galactic_width", 0.18f);
    p.galactic_color = read_color(params, "galactic_color", {0.62f, 0.46f, 1.0f});
    p.cloud_seed = std::max(parameter_int(params, "cloud_seed", 0), 0);
    p.cloud_coverage = parameter_float(params, "cloud_coverage", 0.0f);
    p.cloud_scale = parameter_float(params, "cloud_scale", 3.0f);
    p.cloud_softness = parameter_float(params, "cloud_softness", 0.25f);
    p.cloud_speed = parameter_float(params, "cloud_speed", 0.02f);
    p.cloud_detail = parameter_float(params, "cloud_detail", 5.0f);
    p.cloud_variance = parameter_float(params, "cloud_variance", 0.65f);
    p.cloud_color = read_color(params, "cloud_color", {0.0f, 0.0f, 1.0f});
    p.mode = parameter_int(params, "mode", 0);
    return celestial::sanitize_params(p);
}

bool texture_factory::create_celestial(const std::string& name, int width, int height, float time,
                                       const celestial::params& params, int kind, int output_mode, int projection) {
    // Without the clamp a stray kind would fall into sample_kind's default branch, the nebula;
    // with it, -1 becomes the sky and 9 the cloud layer.
    const int clamped_kind = std::clamp(kind, 0, 3);
    return generate_rows(name, width, height, [=](core::pixel_data* image, int y0, int y1) {
        if (!core::has_pixels(image)) return;
        // Dividing by the size less one puts the first and last pixels on 0 and 1: with width 5, x
        // = 2 gives u = 0.5. A one-pixel side divides by 1 instead of 0.
        const float sx = static_cast<float>(std::max(image->width - 1, 1));
        const float sy = static_cast<float>(std::max(image->height - 1, 1));
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* p = row_pointer(image, y);
            const float v = static_cast<float>(y) / sy;
            for (int x = 0; x < image->width; ++x, p += 4) {
                const float u = static_cast<float>(x) / sx;
                const core::vec3 d = celestial::normalize_direction(view_direction(u, v, projection));
                const celestial::sample s = sample_kind(d, time, params, clamped_kind);
                if (output_mode == 1)
                    put_rgb(p, {s.luminance, s.luminance, s.luminance});
                else if (output_mode == 2)
                    put_rgb(p, {s.alpha, s.alpha, s.alpha});
                else
                    put_rgb(p, {s.r, s.g, s.b});
            }
        }
    });
}

// The kind numbers must match the cases in sample_kind, where 2 has no case of its own and takes
// the default branch.
bool build_sky_texture(const TextureBuildContext& context) { return build_celestial(context, 0); }
bool build_starfield_texture(const TextureBuildContext& context) { return build_celestial(context, 1); }
bool build_nebula_texture(const TextureBuildContext& context) { return build_celestial(context, 2); }
bool build_cloud_layer_texture(const TextureBuildContext& context) { return build_celestial(context, 3); }

}  // namespace velmar::gamedev::engine::assets
