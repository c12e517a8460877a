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

export_outcome_message demo_export_outcome(const demo_export::demo_export_status& status) {
    switch (status.state) {
    case demo_export::complete:
        return {"EXPORT COMPLETE",
                fmt::format("Demo export completed successfully.\n\nBundle:\n{}\n\n{}", status.bundle_path.string(),
                            status.resource_summary.empty() ? std::string("Resource summary unavailable.")
                                                            : status.resource_summary)};
    case demo_export::cancelled:
        return {"EXPORT CANCELLED", "Demo export was cancelled and the incomplete output was removed."};
    default:
        return {"EXPORT FAILED",
                fmt::format("Demo export failed.\n\n{}\n\nSee ~/.quendry/zudadedudo.log for details.", status.error)};
    }
}

}  // namespace velmar::gamedev::engine
