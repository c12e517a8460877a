#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/render_backend_settings.h"
#include "core/render_driver_options.h"
#include "engine/project/format_enums.h"

namespace velmar::gamedev::engine {

// Project-wide settings; each field is named after its key in the "settings" block.
struct project_settings {
    std::int32_t default_render_width = 1280;
    std::int32_t default_render_height = 720;
    float default_output_aspect_ratio = 16.0f / 9.0f;
    std::int32_t default_shading_model = shading_model::phong_vertex;
    float shadow_map_scale = 1.0f;  // kept within 0.25..2 when read and written
    bool show_mouse_cursor = false;
    std::int32_t graphics_backend = renderer::software;
    std::int32_t graphics_backend_windows = renderer::automatic;
    std::int32_t graphics_backend_macos = renderer::automatic;
    std::int32_t graphics_backend_fallback = 0;  // 0 fall back to software, 1 fail
    renderer::render_backend_settings render_backend = default_render_backend();
    float bloom_intensity = 0.5f;
    std::int32_t bloom_threshold = 120;
    float post_blur_level = 0.0f;
    float post_zoom_blur_level = 0.0f;
    float post_twirl_level = 0.0f;
    float post_wave_level = 0.0f;
    float post_fade_level = 0.0f;
    std::uint32_t post_fade_color = 0xFF000000u;  // packed RGBA8, red lowest; alpha always 255 after reading
    std::string app_icon_path;
    std::string splash_image_path;
    std::vector<std::string> resource_search_root;
    std::string notes;

    static renderer::render_backend_settings default_render_backend() {
        renderer::render_backend_settings s;
        s.mode = renderer::parallel_tile;
        return s;
    }
};

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

class tokenizer;

// After the word "settings"; the back-end settings come back normalised.
project_settings read_settings(tokenizer& tok);
// The "settings" block at level 1.
std::ostream& write_settings(std::ostream& out, const project_settings& settings);

}  // namespace velmar::gamedev::engine::project_format
