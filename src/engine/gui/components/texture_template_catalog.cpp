/*
 * Holds the texture editor's template list and the parameter rows behind each template, with their
 * ranges and defaults. build_texture_parameter_rows looks an id up in a table of builder
 * functions, runs the matching one and appends the shared post-warp rows. The builders compose
 * small row helpers, so templates with the same parameter mostly differ in its default. Rows are
 * returned by value, so a caller may edit them without affecting later calls; the catalog itself
 * is one shared constant list.
 */
#include "engine/gui/components/texture_template_catalog.h"

#include <utility>

namespace velmar::gamedev::engine::gui {

namespace {

using rows_t = std::vector<texture_parameter_row>;

// The colour and choice fields keep their defaults, which leaves both flags false and marks this
// as a plain float row.
texture_parameter_row float_row(const char* name, float lo, float hi, float value) {
    texture_parameter_row r;
    r.name = name;
    r.min_value = lo;
    r.max_value = hi;
    r.value = value;
    return r;
}

// Bounds and value remain floats and only the flag says integer; the largest bound used here,
// 65535, is held exactly by a float.
texture_parameter_row int_row(const char* name, float lo, float hi, float value) {
    texture_parameter_row r = float_row(name, lo, hi, value);
    r.integer = true;
    return r;
}

// `value` is a stored number from the options, not a caption. The range keeps its default of 0 to
// 1 and says nothing about the choices, so valid values must be taken from option_values.
texture_parameter_row choice_row(const char* name, std::vector<std::pair<const char*, int>> options,
                                 float value) {
    texture_parameter_row r;
    r.name = name;
    r.integer = true;
    r.is_choice = true;
    r.value = value;
    // Fills two parallel lists: options[i] is the caption for option_values[i], so both must grow
    // together.
    for (const auto& [caption, stored] : options) {
        r.options.emplace_back(caption);
        r.option_values.push_back(stored);
    }
    return r;
}

// Seeds and shared star, galaxy and cloud rows differ only in their defaults between templates.
texture_parameter_row seed_row(const char* name, float value) { return int_row(name, 0.0f, 65535.0f, value); }
texture_parameter_row preview_time_row() { return float_row("preview_time", 0.0f, 3600.0f, 0.0f); }

// Appends seven rows in the order of its arguments. All of them are plain floats, so swapped
// arguments still compile and only show up as wrong defaults.
void add_cloud_rows(rows_t& r, float seed, float coverage, float scale, float softness, float speed, float detail,
                    float variance) {
    r.push_back(seed_row("cloud_seed", seed));
    r.push_back(float_row("cloud_coverage", 0.0f, 1.0f, coverage));
    r.push_back(float_row("cloud_scale", 0.25f, 32.0f, scale));
    r.push_back(float_row("cloud_softness", 0.01f, 1.0f, softness));
    r.push_back(float_row("cloud_speed", -4.0f, 4.0f, speed));
    r.push_back(float_row("cloud_detail", 1.0f, 8.0f, detail));
    r.push_back(float_row("cloud_variance", 0.0f, 2.0f, variance));
}

// Both colours have zero saturation, so hue has no effect and value alone gives black for A and
// white for B.
rows_t checkerboard_rows() {
    return {int_row("grid_cells", 1.0f, 64.0f, 8.0f), make_texture_color_row("Color A", "color_a", 0.0f, 0.0f, 0.0f),
            make_texture_color_row("Color B", "color_b", 0.0f, 0.0f, 1.0f)};
}

// The key, not the caption, decides which parameters a colour row stands for: "Vein Color" here
// and "Dark Grain" in the wood rows both use color_b.
rows_t marble_rows() {
    return {float_row("base_scale", 0.001f, 0.05f, 0.008f),
            float_row("detail_scale", 0.001f, 0.1f, 0.03f),
            float_row("vein_frequency", 1.0f, 40.0f, 12.0f),
            float_row("tint_strength", 0.0f, 1.0f, 0.1f),
            make_texture_color_row("Base Color", "color_a", 0.1f, 0.05f, 0.82f),
            make_texture_color_row("Vein Color", "color_b", 0.62f, 0.18f, 0.22f),
            make_texture_color_row("Accent Color", "color_c", 0.08f, 0.25f, 0.35f)};
}

// Three colours of nearly the same hue, 0.07 to 0.1, are told apart mainly by value: 0.86 for the
// base, 0.28 for the grain and 1 for the highlight.
rows_t wood_grain_rows() {
    return {float_row("grain_scale", 0.005f, 1.5f, 0.15f),
            float_row("flow_scale", 0.0001f, 0.08f, 0.005f),
            float_row("knot_strength", 0.0f, 2.0f, 0.3f),
            float_row("color_variation", 0.0f, 2.0f, 0.15f),
            make_texture_color_row("Wood Base", "color_a", 0.08f, 0.75f, 0.86f),
            make_texture_color_row("Dark Grain", "color_b", 0.07f, 0.82f, 0.28f),
            make_texture_color_row("Highlight", "color_c", 0.1f, 0.45f, 1.0f)};
}

// The cell size is an integer row while the line width may be fractional.
rows_t hex_grid_rows() {
    return {int_row("hex_size", 8.0f, 128.0f, 20.0f), float_row("line_width", 1.0f, 12.0f, 2.0f),
            make_texture_color_row("Background", "color_a", 0.0f, 0.0f, 0.8f),
            make_texture_color_row("Line Color", "color_b", 0.0f, 0.0f, 0.18f)};
}

// plasma_mode is a plain integer row from 0 to 2 and so carries no captions, unlike the mode rows
// built by choice_row.
rows_t plasma_rows() {
    return {int_row("plasma_mode", 0.0f, 2.0f, 0.0f),
            float_row("color_shift", 0.0f, 1.0f, 0.0f),
            float_row("scale_x", 0.005f, 0.15f, 0.04f),
            float_row("scale_y", 0.005f, 0.15f, 0.03f),
            float_row("diagonal_scale", 0.005f, 0.15f, 0.02f),
            float_row("radial_scale", 0.001f, 0.08f, 0.01f),
            make_texture_color_row("Color A", "color_a", 0.92f, 1.0f, 1.0f),
            make_texture_color_row("Color B", "color_b", 0.5f, 1.0f, 1.0f),
            make_texture_color_row("Color C", "color_c", 0.2f, 1.0f, 1.0f)};
}

// grain_scale also appears in the wood and granite rows with other ranges, so limits belong to the
// template and not to the parameter name.
rows_t sandstone_rows() {
    return {float_row("layer_scale", 0.005f, 0.2f, 0.05f),
            float_row("grain_scale", 0.05f, 0.5f, 0.15f),
            float_row("rust_strength", 0.0f, 4.0f, 1.0f),
            make_texture_color_row("Sand Base", "color_a", 0.1f, 0.5f, 0.82f),
            make_texture_color_row("Grain Color", "color_b", 0.12f, 0.28f, 0.45f),
            make_texture_color_row("Rust Color", "color_c", 0.05f, 0.82f, 0.78f)};
}

rows_t granite_rows() {
    return {float_row("grain_scale", 0.005f, 0.08f, 0.01f),
            float_row("crystal_scale", 0.005f, 0.1f, 0.02f),
            float_row("speckle_strength", 0.0f, 1.0f, 1.0f),
            make_texture_color_row("Quartz", "color_a", 0.08f, 0.04f, 0.92f),
            make_texture_color_row("Feldspar", "color_b", 0.04f, 0.36f, 0.86f),
            make_texture_color_row("Mica", "color_c", 0.6f, 0.08f, 0.32f)};
}

// The one builder without a colour row; the centre defaults to the middle of its 0 to 1 range on
// both axes.
rows_t phong_lut_rows() {
    return {float_row("falloff", 0.5f, 64.0f, 8.0f), float_row("center_x", 0.0f, 1.0f, 0.5f),
            float_row("center_y", 0.0f, 1.0f, 0.5f)};
}

rows_t caustics_rows() {
    return {float_row("scale", 0.25f, 64.0f, 6.0f),
            float_row("speed", -8.0f, 8.0f, 0.35f),
            float_row("intensity", 0.0f, 4.0f, 1.0f),
            float_row("contrast", 0.1f, 8.0f, 2.0f),
            float_row("turbulence", 0.0f, 2.0f, 0.65f),
            float_row("distortion", 0.0f, 2.0f, 0.4f),
            seed_row("seed", 0.0f),
            make_texture_color_row("Color Tint", "color_tint", 0.53f, 0.28f, 1.0f),
            float_row("time_offset", -10000.0f, 10000.0f, 0.0f),
            preview_time_row(),
            choice_row("mode", {{"Pool", 0}, {"Deep Water", 1}, {"Liquid Glass", 2}, {"Stylized Energy", 3}}, 0.0f),
            choice_row("output_mode", {{"RGB", 0}, {"Luminance", 1}}, 0.0f)};
}

// Nineteen rows of its own, then seven cloud rows and four shared ones make 30; the post-warp rows
// bring the full schema to 40. A named vector is needed because add_cloud_rows appends to it.
rows_t sky_rows() {
    rows_t r{float_row("time_of_day", 0.0f, 24.0f, 12.0f),
             float_row("exposure", 0.0f, 8.0f, 1.0f),
             float_row("haze", 0.0f, 1.0f, 0.2f),
             make_texture_color_row("Horizon Color", "horizon_color", 0.56f, 0.42f, 1.0f),
             make_texture_color_row("Zenith Color", "zenith_color", 0.61f, 0.9f, 0.78f),
             float_row("sun_azimuth", -180.0f, 180.0f, 0.0f),
             float_row("sun_elevation", -90.0f, 90.0f, 45.0f),
             float_row("sun_size", 0.05f, 20.0f, 1.2f),
             float_row("sun_intensity", 0.0f, 16.0f, 2.0f),
             float_row("moon_azimuth", -180.0f, 180.0f, 180.0f),
             float_row("moon_elevation", -90.0f, 90.0f, 35.0f),
             float_row("moon_size", 0.05f, 20.0f, 1.0f),
             float_row("moon_intensity", 0.0f, 8.0f, 0.8f),
             seed_row("star_seed", 0.0f),
             float_row("star_density", 0.0f, 1.0f, 0.35f),
             float_row("star_intensity", 0.0f, 8.0f, 1.0f),
             float_row("star_twinkle", 0.0f, 1.0f, 0.08f),
             float_row("galactic_intensity", 0.0f, 8.0f, 0.0f),
             float_row("galactic_width", 0.01f, 1.0f, 0.18f)};
    // Coverage starts at 0, the bottom of its range, while the other cloud settings already hold
    // usable values. galactic_intensity above starts at 0 as well.
    add_cloud_rows(r, 0.0f, 0.0f, 3.0f, 0.25f, 0.02f, 5.0f, 0.65f);
    r.push_back(preview_time_row());
    r.push_back(make_sky_mode_row(0.0f));
    r.push_back(make_projection_row());
    r.push_back(make_output_mode_row(0.0f));
    return r;
}

// Repeats the sky's star and galaxy parameters with the same names and ranges but higher defaults,
// such as density 0.55 against 0.35 and galactic intensity 0.35 against 0.
rows_t starfield_rows() {
    return {seed_row("star_seed", 0.0f),
            float_row("star_density", 0.0f, 1.0f, 0.55f),
            float_row("star_intensity", 0.0f, 8.0f, 1.4f),
            float_row("star_twinkle", 0.0f, 1.0f, 0.08f),
            float_row("galactic_intensity", 0.0f, 8.0f, 0.35f),
            float_row("galactic_width", 0.01f, 1.0f, 0.18f),
            make_texture_color_row("Galactic Color", "galactic_color", 0.62f, 0.46f, 1.0f),
            preview_time_row(),
            make_projection_row(),
            make_output_mode_row(0.0f)};
}

// Shares the key galactic_color with the starfield under another caption, and has no star_twinkle
// row. Stars and clouds get separate seeds, 17 and 29, so each can be varied alone.
rows_t nebula_rows() {
    rows_t r{seed_row("star_seed", 17.0f),
             float_row("star_density", 0.0f, 1.0f, 0.25f),
             float_row("star_intensity", 0.0f, 8.0f, 1.0f),
             float_row("galactic_intensity", 0.0f, 8.0f, 1.2f),
             float_row("galactic_width", 0.01f, 1.0f, 0.35f),
             make_texture_color_row("Nebula Color", "galactic_color", 0.78f, 0.68f, 1.0f)};
    add_cloud_rows(r, 29.0f, 0.62f, 2.5f, 0.35f, 0.04f, 6.0f, 1.1f);
    r.push_back(preview_time_row());
    r.push_back(make_projection_row());
    r.push_back(make_output_mode_row(0.0f));
    return r;
}

rows_t cloud_layer_rows() {
    rows_t r;
    add_cloud_rows(r, 0.0f, 0.5f, 3.0f, 0.25f, 0.02f, 5.0f, 0.65f);
    r.push_back(make_texture_color_row("Cloud Color", "cloud_color", 0.0f, 0.0f, 1.0f));
    r.push_back(preview_time_row());
    r.push_back(make_projection_row());
    // Starts at 2, "Alpha Mask", where the sky, starfield and nebula start at 0, "RGB".
    r.push_back(make_output_mode_row(2.0f));
    return r;
}

}  // namespace

// Each id has to match the builder table in build_texture_parameter_rows character for character;
// an entry added here alone still appears in the list but gets only the post-warp rows. The order
// here is what the user sees, while the order of that table has no effect.
const std::vector<texture_template_entry>& texture_template_catalog() {
    static const std::vector<texture_template_entry> catalog{
        {"texture.file", "File"},
        {"texture.procedural.checkerboard", "Checkerboard"},
        {"texture.procedural.marble_tileable", "Marble"},
        {"texture.procedural.wood_grain", "Wood Grain"},
        {"texture.procedural.hex_grid", "Hex Grid"},
        {"texture.procedural.plasma", "Plasma"},
        {"texture.procedural.sandstone", "Sandstone"},
        {"texture.procedural.granite", "Granite"},
        {"texture.procedural.caustics", "Caustics"},
        {"texture.procedural.sky", "Procedural Sky"},
        {"texture.procedural.starfield", "Starfield"},
        {"texture.procedural.nebula", "Nebula"},
        {"texture.procedural.cloud_layer", "Cloud Layer"},
        {"texture.procedural.phong_lut", "Phong LUT"},
    };
    return catalog;
}

// The default is carried by hue, saturation and brightness; value and the range stay at their
// initial settings and mean nothing for a colour row.
texture_parameter_row make_texture_color_row(const std::string& name, const std::string& color_key, float hue,
                                             float saturation, float brightness) {
    texture_parameter_row r;
    r.name = name;
    r.is_color = true;
    r.color_key = color_key;
    r.hue = hue;
    r.saturation = saturation;
    r.brightness = brightness;
    return r;
}

// default_value must be one of the stored numbers 0 to 5, since nothing here checks it.
texture_parameter_row make_sky_mode_row(float default_value) {
    return choice_row("mode",
                      {{"Clear Day", 0}, {"Golden Hour", 1}, {"Twilight", 2}, {"Moonlit Night", 3},
                       {"Deep Space", 4}, {"Stylized", 5}},
                      default_value);
}

texture_parameter_row make_output_mode_row(float default_value) {
    return choice_row("output_mode", {{"RGB", 0}, {"Luminance", 1}, {"Alpha Mask", 2}}, default_value);
}

// Takes no default because it starts at 0, the full equirectangular picture; 1 to 6 select the
// signed axes in the order +X, -X, +Y, -Y, +Z, -Z.
texture_parameter_row make_projection_row() {
    return choice_row("projection",
                      {{"Equirectangular", 0}, {"+X", 1}, {"-X", 2}, {"+Y", 3}, {"-Y", 4}, {"+Z", 5}, {"-Z", 6}},
                      0.0f);
}

// Strengths and angles start at 0 and the bump position at the middle. The warp mode starts at 1,
// "Tile Safe", not at the first choice.
std::vector<texture_parameter_row> build_post_warp_rows() {
    return {float_row("post_bump_strength", 0.0f, 4.0f, 0.0f),
            float_row("post_bump_x", 0.0f, 1.0f, 0.5f),
            float_row("post_bump_y", 0.0f, 1.0f, 0.5f),
            float_row("post_blur_strength", 0.0f, 12.0f, 0.0f),
            float_row("post_bloom_strength", 0.0f, 4.0f, 0.0f),
            float_row("post_rotate_angle", -180.0f, 180.0f, 0.0f),
            float_row("post_twirl_angle", -360.0f, 360.0f, 0.0f),
            float_row("post_wave_angle", -64.0f, 64.0f, 0.0f),
            float_row("post_pinch_strength", -0.9f, 3.0f, 0.0f),
            choice_row("post_warp_mode", {{"Free Warp", 0}, {"Tile Safe", 1}, {"Mirror Safe", 2}}, 1.0f)};
}

// The rows can be moved out because the built vector is a temporary that lives until the loop
// ends. Nothing looks for rows already present, so a second call on the same list adds all ten
// again.
void append_post_warp_rows(std::vector<texture_parameter_row>& rows) {
    for (texture_parameter_row& r : build_post_warp_rows()) rows.push_back(std::move(r));
}

std::vector<texture_parameter_row> build_texture_parameter_rows(const std::string& template_id) {
    using builder = rows_t (*)();
    // Maps an id to a plain function pointer, so only the chosen builder runs. "texture.file" is
    // left out on purpose of the lookup: it has no rows of its own.
    static const std::pair<const char*, builder> templates[] = {
        {"texture.procedural.checkerboard", checkerboard_rows},
        {"texture.procedural.marble_tileable", marble_rows},
        {"texture.procedural.wood_grain", wood_grain_rows},
        {"texture.procedural.hex_grid", hex_grid_rows},
        {"texture.procedural.plasma", plasma_rows},
        {"texture.procedural.sandstone", sandstone_rows},
        {"texture.procedural.granite", granite_rows},
        {"texture.procedural.phong_lut", phong_lut_rows},
        {"texture.procedural.caustics", caustics_rows},
        {"texture.procedural.sky", sky_rows},
        {"texture.procedural.starfield", starfield_rows},
        {"texture.procedural.nebula", nebula_rows},
        {"texture.procedural.cloud_layer", cloud_layer_rows},
    };
    rows_t rows;
    for (const auto& [id, make] : templates)
        if (template_id == id) {
            rows = make();
            break;
        }
    // Runs whether or not a builder matched, so the result is never empty: the checkerboard gives
    // 3 + 10 = 13 rows, an unknown id 10. The post-warp rows are always the last ten.
    append_post_warp_rows(rows);
    return rows;
}

}  // namespace velmar::gamedev::engine::gui
