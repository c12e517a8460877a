/*
 * Judges the settings of a video export and derives the file extension and the frame count from
 * them. The validator collects its messages instead of stopping at the first, and it compares the
 * path with the same extension function callers use. No state is kept between calls.
 */
#include "platform/video_export_options.h"

#include <cmath>
#include <limits>

#include "core/file_name_extension.h"

namespace velmar::gamedev::engine::video_export {

// Any container value but 1 gives ".mp4"; an unknown one is caught by the codec and container rule
// in validate_options.
const char* container_extension(const options& o) { return o.container == 1 ? ".mov" : ".mp4"; }

std::vector<std::string> validate_options(const options& o,
                                          const std::vector<runtime::video_encoder_capability>& capabilities) {
    std::vector<std::string> messages;
    if (o.output_path.empty()) messages.emplace_back("Select an output file.");
    if (o.width < 16 || o.height < 16) messages.emplace_back("Video dimensions must be at least 16 x 16 pixels.");
    if (o.width > 16384 || o.height > 16384) messages.emplace_back("Video dimensions cannot exceed 16384 pixels.");
    if ((o.width & 1) != 0 || (o.height & 1) != 0) messages.emplace_back("Video dimensions must be even numbers.");
    if (o.fps < 1 || o.fps > 240) messages.emplace_back("Frame rate must be between 1 and 240 FPS.");
    if (o.include_audio && (o.sample_rate < 8000 || o.sample_rate > 192000))
        messages.emplace_back("Audio sample rate must be between 8000 and 192000 Hz.");
    if (o.include_audio && (o.channels < 1 || o.channels > 2))
        messages.emplace_back("Native video export supports mono or stereo audio.");
    // Codec 2 needs container 1 and every other codec needs container 0, so HEVC (1) in QuickTime
    // (1) is refused.
    const bool fits = o.codec == 2 ? o.container == 1 : o.container == 0;
    if (!fits) messages.emplace_back("The selected codec is not compatible with the output container.");
    // An empty path already has its own message, so it gets no second one here.
    if (!o.output_path.empty() && !core::has_extension(o.output_path.filename().native(), container_extension(o)))
        messages.emplace_back("The output file extension does not match the selected container.");
    if (!capabilities.empty()) {
        const runtime::video_encoder_capability* entry = nullptr;
        for (const auto& c : capabilities)
            if (c.codec == o.codec) {
                entry = &c;
                break;
            }
        // A codec missing from the list counts as unavailable. The chain adds at most one message,
        // and encoder 0 accepts either kind.
        if (entry == nullptr || !entry->available) {
            messages.emplace_back("The selected codec is unavailable on this system.");
        } else if (o.encoder == 1 && !entry->hardware) {
            messages.emplace_back("The selected codec has no hardware encoder on this system.");
        } else if (o.encoder == 2 && !entry->software) {
            messages.emplace_back("The selected codec has no software encoder on this system.");
        }
    }
    return messages;
}

std::uint64_t frame_count(double duration_seconds, std::int32_t fps) {
    if (!std::isfinite(duration_seconds) || !(duration_seconds > 0.0) || fps < 1) return 0;
    // A partial last frame counts as a whole one: 1.01 s at 30 fps is 30.3, giving 31.
    const double frames = std::ceil(duration_seconds * static_cast<double>(fps));
    // 2^64 is the first double that no longer fits.
    if (!(frames < 18446744073709551616.0)) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(frames);
}

}  // namespace velmar::gamedev::engine::video_export
