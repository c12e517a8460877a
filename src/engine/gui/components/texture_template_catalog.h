#pragma once

#include <string>
#include <vector>

namespace velmar::gamedev::engine::gui {

// A template the texture editor offers: the id stored in the asset and the text of its dropdowns.
struct texture_template_entry {
    std::string id;
    std::string display_name;
};

// One parameter row of a template's schema. Float rows stand for one float parameter `name`, integer and
// choice rows for one int parameter `name`; colour rows for the floats `color_key` + "_h", "_s", "_v".
struct texture_parameter_row {
    std::string name;
    bool integer = false;
    float min_value = 0.0f;
    float max_value = 1.0f;
    float value = 0.0f;
    bool is_color = false;
    std::string color_key;
    float hue = 0.0f;
    float saturation = 0.0f;
    float brightness = 1.0f;
    bool is_choice = false;
    std::vector<std::string> options;
    std::vector<int> option_values;
};

// The 14 templates in display order; built once, the same list on every call, from any thread.
const std::vector<texture_template_entry>& texture_template_catalog();

// The template's rows followed by the ten post-warp rows; an id that names no template (compared
// exactly), "texture.file" included, gives the post-warp rows alone.
std::vector<texture_parameter_row> build_texture_parameter_rows(const std::string& template_id);
std::vector<texture_parameter_row> build_post_warp_rows();
void append_post_warp_rows(std::vector<texture_parameter_row>& rows);

texture_parameter_row make_texture_color_row(const std::string& name, const std::string& color_key, float hue,
                                             float saturation, float brightness);
texture_parameter_row make_sky_mode_row(float default_value);
texture_parameter_row make_output_mode_row(float default_value);
texture_parameter_row make_projection_row();

}  // namespace velmar::gamedev::engine::gui
