#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace velmar::gamedev::core {

// The user's two folders, kept in "~/.tindrel".
struct user_paths {
    std::filesystem::path projects_folder;   // where a new project gets its file
    std::filesystem::path resources_folder;  // the user's resources ("ResBase" in project paths)

    bool operator==(const user_paths&) const = default;
};

// "Resources/projects" and "ResBase", relative to the current directory.
user_paths default_user_paths();

// The folders in effect; the defaults until load_user_path_configuration
// replaces them. Set once by the editor before any worker thread starts.
extern std::filesystem::path projects_folder;
extern std::filesystem::path resources_folder;

// The folder a new project is saved into: projects_folder when the user set one (not the default) outside
// the program's own resource directory, else "tindrel/projects" in the user's data folder (XDG_DATA_HOME when it is
// absolute, else HOME/.local/share). Absolute; it may not exist yet.
std::filesystem::path user_projects_folder();

// The folder the user's own resources (presets) go into: resources_folder when the user set one (not the
// default) outside the program's own resource directory, else the user's data folder. Absolute; it may
// not exist yet.
std::filesystem::path user_resources_folder();

// "tindrel" in the user's data folder (XDG_DATA_HOME when it is absolute, else HOME/.local/share): the
// projects folder's default parent and where the editor keeps its settings. Absolute; it may not exist yet.
std::filesystem::path user_data_folder();

// The path lies inside the program's own resource directory (lexically, after making both absolute).
bool inside_program_resources(const std::filesystem::path& path);

// HOME (when set and not empty, else the current directory) joined with ".tindrel".
std::filesystem::path user_path_configuration_file();

// Reads the user's file (creating it with the defaults when missing) into
// projects_folder and resources_folder; on failure both get the defaults.
bool load_user_path_configuration(std::string* error = nullptr);

// A few lines; a larger file is refused before it is read.
constexpr std::uint64_t max_user_path_configuration_bytes = std::uint64_t{1} << 20;

// Reads key/value pairs (quoted or single-word values). A missing file is
// created with the defaults. *out changes only on success; *error only on
// failure.
bool read_user_path_configuration(const std::filesystem::path& file, const user_paths& defaults, user_paths* out,
                                  std::string* error = nullptr);

// Writes the two lines, through a temporary file and a rename.
bool write_user_path_configuration(const std::filesystem::path& file, const user_paths& paths,
                                   std::string* error = nullptr);

}  // namespace velmar::gamedev::core
