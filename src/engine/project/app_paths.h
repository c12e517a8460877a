#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Finding the files a project refers to, on this machine. Projects are often
// saved elsewhere (also on Windows), so absolute paths through a "Resources" or
// "ResBase" folder are re-rooted onto the local folders.
namespace velmar::gamedev::core {

// "ResBase": the user's resources folder; "Resources": the resource directory;
// otherwise current directory / word, else its parent / word, when it exists.
// Empty when nothing fits.
std::filesystem::path find_resource_folder(std::string_view word);

// An absolute path through "/Resources/" (then "/ResBase/") moved onto the
// local folder of that word, when the result exists; else empty.
std::filesystem::path reroot_resource_path(const std::filesystem::path& path);
std::filesystem::path reroot_resource_path(std::string_view path);

// A path as written in a project, resolved against (in order) itself, its
// re-rooted form, the project's folder, the resource directory and the user's
// resources folder, then the project's folder with ".." left to the system (a
// linked folder). Found nowhere: the project's folder / path, or without a
// project file current directory / path, without testing it.
std::filesystem::path resolve_project_resource_path(const std::filesystem::path& project_file,
                                                    std::string_view referenced);

// Drive-letter ("D:/", "D:\") and "\\" paths count as absolute, and "\" as a
// separator, so paths written on Windows resolve here.
bool is_absolute_project_path(std::string_view path);
std::string to_generic_separators(std::string_view path);

// Projects folder / "untitled.qdy.txt".
std::filesystem::path default_project_path();
// Resource directory / "config/asset_templates.qdy.txt".
std::filesystem::path asset_templates_path();

// Opens (appending) ~/.quendry/zudadedudo.log for the logger and writes the
// session's start line; `log_file` receives the path. False when it cannot be opened.
bool open_session_log(std::filesystem::path& log_file);

}  // namespace velmar::gamedev::core

namespace velmar::gamedev::engine {

struct project;
struct texture_asset;

// The "path" parameter of a texture made from an image file (template "texture.file"); null for
// any other texture or a path that is not text.
const std::string* file_texture_path(const texture_asset& texture);
std::string* file_texture_path(texture_asset& texture);

// A path as written in the project resolves to an existing regular file.
bool project_file_exists(const std::filesystem::path& project_file, std::string_view referenced);

// Warns about every file texture and project audio file that does not resolve
// to an existing regular file; empty paths are skipped.
void log_missing_optional_project_files(const project& document, const std::filesystem::path& project_file);

}  // namespace velmar::gamedev::engine
