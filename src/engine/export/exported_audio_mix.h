#pragma once

#include <filesystem>
#include <string>

#include "engine/export/demo_export_options.h"

namespace velmar::gamedev::engine::demo_export {

// Mixes everything the project's timeline plays into one file below the
// exported resources folder: "exports/audio/timeline_mix" with ".mp3", ".flac"
// or ".wav" as the options choose, its relative path in *mix_path. True with
// nothing written and *mix_path empty when the timeline has no audio. On
// failure *error says why (the mix path is set once the file's place is known).
bool render_exported_audio_mix(const project& p, const std::filesystem::path& project_path,
                               const std::filesystem::path& resources_folder, const options& o,
                               std::filesystem::path* mix_path, export_resource_counts* counts, std::string* error);

// The exported project plays only the mix: one project audio entry, and in
// every enabled scene with a positive duration one clip playing the stretch of
// the mix that lies under the scene.
void use_exported_mix_in_project(project& p, const std::filesystem::path& mix_path);

}  // namespace velmar::gamedev::engine::demo_export
