#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/render_backend_settings.h"
#include "core/render_driver_options.h"

namespace velmar::gamedev::core {

// The largest side of a render size, whether a project's own or the runner configuration's override:
// a frame of 8192 x 8192 already takes 256 MiB and its depth as much again.
constexpr int max_render_side = 8192;
// A configuration is a few lines; a larger file is refused before it is read.
constexpr std::uint64_t max_runner_config_bytes = std::uint64_t{1} << 20;

// The exported demo's "config/runner_config.qdy.txt": key=value lines.
struct runner_config {
    std::filesystem::path project;  // relative to the resource directory
    std::filesystem::path exported_audio_mix;
    renderer::render_backend_settings render_settings;
    renderer::render_driver_options graphics;
    int render_width_override = 0;   // both 0, or both 16..max_render_side after reading
    int render_height_override = 0;
    bool log_to_file = false;

    bool operator==(const runner_config&) const = default;
};

// Writes the file (through a temporary file and a rename). On failure the
// error gets "could not open config file for writing" or "failed to write
// config file", then the file and the system's reason; on success it is cleared.
bool write_runner_config(const std::filesystem::path& file, const runner_config& config, std::string* error = nullptr);

// Reads the file into *config, which changes only on success. Bad values
// never fail the read; a missing file, a null record or a file without a
// project line do.
bool read_runner_config(const std::filesystem::path& file, runner_config* config, std::string* error = nullptr);

}  // namespace velmar::gamedev::core
