#pragma once

#include <cstdint>
#include <string>

#include "engine/export/demo_export_job.h"
#include "engine/export/video_export_status.h"
#include "platform/video_export_options.h"

namespace velmar::gamedev::engine {

// What the message dialog shows when an export ends.
struct export_outcome_message {
    std::string title;
    std::string text;

    friend bool operator==(const export_outcome_message&, const export_outcome_message&) = default;
};

// The message for a video export in a final state (5 complete, 6 cancelled, anything else
// failed); the path, rate and size come from the options the export was started with.
export_outcome_message video_export_outcome(const video_export::video_export_status& status,
                                            const video_export::options& started);

// The message for a demo export in a final state (2 complete, 3 cancelled, anything else failed).
// project_textures: the textures of the project exported; those the packager did not count as files
// are built from their settings and named as procedural.
export_outcome_message demo_export_outcome(const demo_export::demo_export_status& status,
                                           std::int32_t project_textures);

}  // namespace velmar::gamedev::engine
