#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "core/owned_pixels.h"
#include "core/runner_config.h"

namespace velmar::gamedev::engine {

// Where an exported demo keeps its runner configuration, under the resource folder.
inline std::filesystem::path runner_config_relative_path() { return "config/runner_config.qdy.txt"; }

// What the runner learns from its configuration before it loads anything.
struct runner_config_outcome {
    std::filesystem::path project;  // empty when the runner cannot play
    bool failed = false;
    std::string error;
    std::string report;  // the failure in a line of its own, as whoever started the runner reads it
    std::filesystem::path session_log;  // set when log_to_file opened the session log
    bool gpu_missing = false;  // the configuration names the GPU driver and there is no usable GPU
};

// Reads base/config/runner_config.qdy.txt into *config, installs its render back-end settings
// process-wide, checks its graphics back end against `available` (software, GPU, Metal) and
// finds the project: the configured one under `base`, else the first ".txt" of base/projects.
// Where `base` is no folder at all, the report names the two places a demo's files were looked for:
// "demo.dat" beside `base`, and `base` itself.
runner_config_outcome load_runner_config(const std::filesystem::path& base, core::runner_config* config,
                                         const std::array<bool, 3>& available);

// The first regular file of `folder` whose extension is exactly ".txt", by name (directory
// order differs between file systems, so the choice would not be reproducible); empty when none.
std::filesystem::path first_project_text_file(const std::filesystem::path& folder);

// The splash shown while the runner loads, read from the project file's settings.
struct runner_splash {
    std::string title;  // the project's name; empty when it has none
    core::owned_pixels image;
};

// Reads the project file for its name and splash image. A project that cannot be read gives an
// empty splash (logged as a warning); a missing or undecodable image gives no image.
runner_splash load_runner_splash(const std::filesystem::path& project_file);

}  // namespace velmar::gamedev::engine
