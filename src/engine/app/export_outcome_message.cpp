/*
 * Builds the title and text shown when a video or demo export ends. Both entry points switch on
 * the job's state and treat whatever is neither complete nor cancelled as failed, so a job that is
 * still running would be reported as a failure. The demo's success text is assembled from the
 * packager's counts by the helpers between them.
 */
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
        // An empty error gets a generic sentence, so the dialog does not open without text.
        return {"EXPORT FAILED", status.error.empty() ? std::string("Unknown native video export error.") : status.error};
    }
}

namespace {

std::string count_of(std::int32_t n, const char* one, const char* many) {
    // Zero and negative counts both read as "no texture files"; 1 gives "1 texture file" and 3
    // gives "3 texture files".
    if (n <= 0) return fmt::format("no {}", many);
    return n == 1 ? fmt::format("1 {}", one) : fmt::format("{} {}", n, many);
}

// What the packager wrote, in words. Procedural textures need no file: they are told apart, so a project
// of only procedural textures does not read as one without textures.
std::string demo_contents(const demo_export::export_resource_counts& c, std::int32_t project_textures) {
    const std::string mix = c.mixes > 0 ? fmt::format("the soundtrack mixed to {}", c.mix_format.empty() ? "audio" : c.mix_format)
                                        : std::string("no soundtrack mix");
    // A project with 5 textures of which 2 were written as files leaves 3, giving "2 texture
    // files, 3 procedural textures". The phrase carries its own leading comma, so a difference of
    // zero or less drops it without disturbing the sentence.
    const std::int32_t procedural = project_textures - c.textures;
    const std::string generated =
        procedural > 0 ? ", " + count_of(procedural, "procedural texture", "procedural textures") : std::string();
    std::string text = fmt::format("The folder holds the runner and its demo.dat, with {}{}, {} and {}.",
                                   count_of(c.textures, "texture file", "texture files"), generated,
                                   count_of(c.audio, "audio file", "audio files"), mix);
    // The verb follows the count as the noun does: "1 entry named no file and was left out", but
    // "2 entries named no file and were left out".
    if (c.skipped_empty > 0)
        text += fmt::format(" {} named no file and {} left out.", count_of(c.skipped_empty, "entry", "entries"),
                            c.skipped_empty == 1 ? "was" : "were");
    return text;
}

}  // namespace

// project_textures matters only for the success text; the other outcomes ignore it.
export_outcome_message demo_export_outcome(const demo_export::demo_export_status& status,
                                           std::int32_t project_textures) {
    switch (status.state) {
    case demo_export::complete:
        return {"EXPORT COMPLETE",
                fmt::format("Demo export completed successfully.\n\nWritten to the folder:\n{}\n\n{}",
                            status.bundle_path.string(), demo_contents(status.resource_counts, project_textures))};
    case demo_export::cancelled:
        return {"EXPORT CANCELLED", "Demo export was cancelled and the incomplete output was removed."};
    default:
        return {"EXPORT FAILED",
                fmt::format("Demo export failed.\n\n{}\n\nSee ~/.quendry/zudadedudo.log for details.", status.error)};
    }
}

}  // namespace velmar::gamedev::engine
