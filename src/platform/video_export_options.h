#pragma once

#include "platform/video_encoder_capability.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmar::gamedev::engine::video_export {

// The settings of one video export, carried from the dialog through the job to the writer.
struct options {
    std::filesystem::path output_path;
    std::int32_t width = 1920;
    std::int32_t height = 1080;
    std::int32_t fps = 60;
    std::int32_t container = 0;  // 0 MPEG-4 (".mp4"), 1 QuickTime (".mov")
    std::int32_t codec = 0;      // 0 H.264, 1 HEVC (H.265), 2 Apple ProRes 422
    std::int32_t encoder = 0;    // 0 automatic, 1 hardware only, 2 software only
    std::int32_t quality = 2;    // 0..3, scales the bit rate; never validated
    bool include_audio = true;
    std::int32_t sample_rate = 48000;
    std::int32_t channels = 2;
};

// The extension of the container the video is written in (".mp4", ".mov").
const char* container_extension(const options& o);

// Every failing rule's message, in rule order; empty means acceptable. An empty capability
// list skips the codec and encoder availability rules.
std::vector<std::string> validate_options(const options& o,
                                          const std::vector<runtime::video_encoder_capability>& capabilities);

// ceil(duration_seconds * fps) for a finite positive duration and fps >= 1, else 0. A product
// too large for 64 bits saturates at UINT64_MAX (never a float-to-int overflow); callers bound
// the count themselves.
std::uint64_t frame_count(double duration_seconds, std::int32_t fps);

}  // namespace velmar::gamedev::engine::video_export
