#include "core/runner_config.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/config_values.h"
#include "core/safe_file_write.h"

namespace velmar::gamedev::core {

namespace {

void set_error(std::string* error, const char* message) {
    if (error) *error = message;
}

bool parse_flag(const std::string& value) {
    return value == "true" || value == "1" || value == "yes" || value == "on";
}

void apply_line(const std::string& raw, runner_config& c) {
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#') return;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    const std::string key = trim(std::string_view(line).substr(0, eq));
    const std::string value = trim(std::string_view(line).substr(eq + 1));
    renderer::render_backend_settings& rs = c.render_settings;
    if (key == "project") c.project = value;
    else if (key == "exported_audio_mix") c.exported_audio_mix = value;
    else if (key == "render_backend") rs.mode = renderer::parse_render_backend_mode(value);
    else if (key == "graphics_backend") c.graphics.backend = renderer::parse_render_driver_kind(value);
    else if (key == "graphics_backend_windows") c.graphics.backend_windows = renderer::parse_render_driver_kind(value);
    else if (key == "graphics_backend_macos") c.graphics.backend_macos = renderer::parse_render_driver_kind(value);
    else if (key == "graphics_backend_fallback") c.graphics.fallback = value == "fail" ? 1 : 0;
    else if (key == "render_tile_width") rs.tile_width = parse_int_or(value, rs.tile_width);
    else if (key == "render_tile_height") rs.tile_height = parse_int_or(value, rs.tile_height);
    else if (key == "render_worker_count") rs.worker_count = parse_int_or(value, rs.worker_count);
    else if (key == "render_min_parallel_commands") rs.min_parallel_commands = parse_int_or(value, rs.min_parallel_commands);
    else if (key == "render_width_override") c.render_width_override = parse_int_or(value, 0);
    else if (key == "render_height_override") c.render_height_override = parse_int_or(value, 0);
    else if (key == "log_to_file") c.log_to_file = parse_flag(value);
}

}  // namespace

bool write_runner_config(const std::filesystem::path& file, const runner_config& config, std::string* error) {
    const renderer::render_backend_settings rs = renderer::normalize_render_backend_settings(config.render_settings);
    std::ostringstream out;
    out << "project=" << config.project.generic_string() << '\n';
    if (!config.exported_audio_mix.empty())
        out << "exported_audio_mix=" << config.exported_audio_mix.generic_string() << '\n';
    out << "render_backend=" << renderer::render_backend_mode_name(rs.mode) << '\n';
    out << "graphics_backend=" << renderer::render_driver_kind_name(config.graphics.backend) << '\n';
    out << "graphics_backend_windows=" << renderer::render_driver_kind_name(config.graphics.backend_windows) << '\n';
    out << "graphics_backend_macos=" << renderer::render_driver_kind_name(config.graphics.backend_macos) << '\n';
    out << "graphics_backend_fallback=" << (config.graphics.fallback == 1 ? "fail" : "software") << '\n';
    out << "render_tile_width=" << rs.tile_width << '\n';
    out << "render_tile_height=" << rs.tile_height << '\n';
    out << "render_worker_count=" << rs.worker_count << '\n';
    out << "render_min_parallel_commands=" << rs.min_parallel_commands << '\n';
    out << "log_to_file=" << (config.log_to_file ? "true" : "false") << '\n';
    if (config.render_width_override > 0 && config.render_height_override > 0) {
        out << "render_width_override=" << config.render_width_override << '\n';
        out << "render_height_override=" << config.render_height_override << '\n';
    }
    switch (write_file_replacing(file, out.str())) {
        case safe_write_result::open_failed: set_error(error, "could not open config file for writing"); return false;
        case safe_write_result::write_failed: set_error(error, "failed to write config file"); return false;
        case safe_write_result::ok: break;
    }
    if (error) error->clear();
    return true;
}

bool read_runner_config(const std::filesystem::path& file, runner_config* config, std::string* error) {
    if (!config) {
        set_error(error, "null config output");
        return false;
    }
    std::error_code ec;
    std::ifstream in;
    // A folder opens as a stream on Linux but is not a config file.
    if (!std::filesystem::is_directory(file, ec)) in.open(file, std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        set_error(error, "could not open config file");
        return false;
    }
    runner_config c;  // the defaults, whatever *config holds
    std::string line;
    while (std::getline(in, line)) apply_line(line, c);
    if (c.project.empty()) {
        set_error(error, "runner config is missing project=...");
        return false;
    }
    c.render_settings = renderer::normalize_render_backend_settings(c.render_settings);
    if (c.render_width_override < 1 || c.render_height_override < 1) {
        c.render_width_override = 0;
        c.render_height_override = 0;
    } else {
        c.render_width_override = std::clamp(c.render_width_override, 16, 8192);
        c.render_height_override = std::clamp(c.render_height_override, 16, 8192);
    }
    *config = std::move(c);
    if (error) error->clear();
    return true;
}

}  // namespace velmar::gamedev::core
