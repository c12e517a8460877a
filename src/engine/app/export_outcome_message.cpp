#include "engine/app/export_outcome_message.h"

#include <fmt/format.h>

namespace velmar::gamedev::engine {

export_outcome_message video_export_outcome(const video_export::video_export_status& status,
                                            const video_export::options& started) {
    switch (status.state) {
    case video_export::complete:
        return {"EXPORT COMPLETE", fmt::format("Video export completed successfully.\n\nFile:\n{}\n\n{} frames at {} FPS, {} x {}.",
                                               started.output_path.string(), status.frame_count, started.fps,
                                               started.width, started.height)};
    case video_export::cancelled:
        return {"EXPORT CANCELLED", "Video export was cancelled and the incomplete output was removed."};
    default:
        return {"EXPORT FAILED", status.error.empty() ? std::string("Unknown native video export error.") : status.error};
    }
}

}  // namespace velmar::gamedev::engine
