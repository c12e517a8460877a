/*
 * Turns a runner_config into key=value text and back. Writing normalizes the render settings,
 * builds the whole text in memory and hands it to write_file_replacing in one call; reading loads
 * the text, passes it line by line to apply_line, and checks the result only after the last line.
 * The two directions share nothing but the key names and value words, so a key added to one must
 * be added to the other or its value is lost on a round trip.
 */
#include "core/runner_config.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "core/config_values.h"
#include "core/safe_file_write.h"
#include "core/text_file.h"

namespace velmar::gamedev::core {

namespace {

void set_error(std::string* error, std::string_view message) {
    if (error) *error = message;
}

// An exact, case-sensitive match: True and an empty value both read as false.
bool parse_flag(const std::string& value) {
    return value == "true" || value == "1" || value == "yes" || value == "on";
}

// Comments, lines without an equals sign and unknown keys are skipped without an error. A repeated
// key overwrites the earlier value, so the last line wins.
void apply_line(const std::string& raw, runner_config& c) {
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#') return;
    // Splits at the first equals sign, so a value may hold one itself: project=a=b gives the value
    // a=b.
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    const std::string key = trim(std::string_view(line).substr(0, eq));
    const std::string value = trim(std::string_view(line).substr(eq + 1));
    // The numbers stored in rs pass their current value as the fallback; the size overrides pass
    // 0, which read_runner_config takes as no override.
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
    // fmt, not a stream: numbers never pick up a locale's digit grouping.
    std::string out = fmt::format("project={}\n", config.project.generic_string());
    // An absent line reads back as the default empty path, so nothing is lost by leaving it out.
    if (!config.exported_audio_mix.empty())
        out += fmt::format("exported_audio_mix={}\n", config.exported_audio_mix.generic_string());
    out += fmt::format("render_backend={}\n", renderer::render_backend_mode_name(rs.mode));
    out += fmt::format("graphics_backend={}\n", renderer::render_driver_kind_name(config.graphics.backend));
    out += fmt::format("graphics_backend_windows={}\n", renderer::render_driver_kind_name(config.graphics.backend_windows));
    out += fmt::format("graphics_backend_macos={}\n", renderer::render_driver_kind_name(config.graphics.backend_macos));
    // The reader looks only for the word fail and takes anything else as 0, so software is just a
    // readable label.
    out += fmt::format("graphics_backend_fallback={}\n", config.graphics.fallback == 1 ? "fail" : "software");
    out += fmt::format("render_tile_width={}\n", rs.tile_width);
    out += fmt::format("render_tile_height={}\n", rs.tile_height);
    out += fmt::format("render_worker_count={}\n", rs.worker_count);
    out += fmt::format("render_min_parallel_commands={}\n", rs.min_parallel_commands);
    out += fmt::format("log_to_file={}\n", config.log_to_file ? "true" : "false");
    // Written only as a pair: with 1920 and 0 neither line appears, and both read back as 0.
    if (config.render_width_override > 0 && config.render_height_override > 0) {
        out += fmt::format("render_width_override={}\n", config.render_width_override);
        out += fmt::format("render_height_override={}\n", config.render_height_override);
    }
    // What failed names the file and the system's reason ("No space left on device").
    std::error_code why;
    switch (write_file_replacing(file, out, &why)) {
        case safe_write_result::open_failed:
            set_error(error, fmt::format("could not open config file for writing: {}: {}", file.string(), why.message()));
            return false;
        case safe_write_result::write_failed:
            set_error(error, fmt::format("failed to write config file: {}: {}", file.string(), why.message()));
            return false;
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
    std::string text;
    std::string reason;
    if (!read_text_file(file, max_runner_config_bytes, text, reason)) {
        set_error(error, "could not open config file (" + reason + ")");
        return false;
    }
    runner_config c;  // the defaults, whatever *config holds
    // A last line needs no newline: in the three bytes a, newline, b the lines are [0, 1) and [2,
    // 3), then start becomes 4 and the loop ends.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        apply_line(text.substr(start, end - start), c);
        start = end + 1;
    }
    // The one required key; an empty value fails just like an absent line, with *config still
    // untouched.
    if (c.project.empty()) {
        set_error(error, "runner config is missing project=...");
        return false;
    }
    // Must follow the loop, since the lines may come in any order and each can change a setting.
    c.render_settings = renderer::normalize_render_backend_settings(c.render_settings);
    // One side below 1 drops both, so 1920 x 0 becomes 0 x 0. Otherwise each side is clamped
    // separately: 10 x 9000 becomes 16 x 8192.
    if (c.render_width_override < 1 || c.render_height_override < 1) {
        c.render_width_override = 0;
        c.render_height_override = 0;
    } else {
        c.render_width_override = std::clamp(c.render_width_override, 16, max_render_side);
        c.render_height_override = std::clamp(c.render_height_override, 16, max_render_side);
    }
    *config = std::move(c);
    if (error) error->clear();
    return true;
}

}  // namespace velmar::gamedev::core
