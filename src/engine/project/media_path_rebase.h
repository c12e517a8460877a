#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace velmar::gamedev::engine {

struct project;

// One media path that moving the project file rewrote.
struct media_path_change {
    std::size_t field = 0;  // its place among the project's media paths, in the order they are visited
    std::string name;       // what holds it, for the log: "texture logo", "settings app_icon_path"
    std::string old_text;
    std::string new_text;
};

// The project file moves from `old_file` to `new_file`. Every media path (file textures, project
// audio, scene audio clips, splash image, app icon) that reaches a file from `old_file` but would
// not reach that same file from `new_file` is rewritten so that it does: relative to the new file's
// folder when the file lies in or below it, else absolute. Paths that still reach their file and
// paths that reach nothing stay as written, so the same name on both sides changes nothing.
std::vector<media_path_change> rebase_media_paths(project& document, const std::filesystem::path& old_file,
                                                  const std::filesystem::path& new_file);

// Puts back the old texts of what rebase_media_paths changed in this project.
void restore_media_paths(project& document, const std::vector<media_path_change>& changes);

}  // namespace velmar::gamedev::engine
