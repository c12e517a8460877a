#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace velmar::gamedev::engine {
struct project;
}

namespace velmar::gamedev::engine::demo_export {

// The demo export dialog's settings, passed by value.
struct options {
    std::int32_t audio_format = 0;  // 0 MP3, 1 FLAC, 2 WAV
    std::int32_t mp3_bitrate_kbps = 320;
    std::int32_t flac_compression_level = 8;
    std::int32_t sample_rate = 48000;
    std::int32_t channels = 2;
    std::int32_t render_width_override = 0;  // copied into the runner configuration
    std::int32_t render_height_override = 0;
    bool log_to_file = false;
};

// What the packager handled, for its summary line.
struct export_resource_counts {
    std::int32_t copied = 0;
    std::int32_t skipped_empty = 0;
    std::int32_t textures = 0;
    std::int32_t audio = 0;
    std::int32_t mixes = 0;
    std::string mix_format;  // "MP3", "FLAC", "WAV"; empty without a mix
    std::int32_t splash = 0;
    std::int32_t icons = 0;
    std::int32_t cursors = 0;  // nothing counts cursors
    std::int32_t archives = 0;

    friend bool operator==(const export_resource_counts&, const export_resource_counts&) = default;
};

// What the packager reads from its caller.
struct demo_export_callbacks {
    const engine::project* project = nullptr;                       // required
    const std::filesystem::path* project_path = nullptr;     // resolves relative file references
    std::function<void()> before_export;                     // required; called once before the copy
    std::function<std::pair<int, int>()> render_size;        // optional
    std::function<void(float, const std::string&)> progress; // optional
    std::function<bool()> cancelled;                         // optional: absent is never cancelled
};

}  // namespace velmar::gamedev::engine::demo_export
