/*
 * Holds two configurable folder paths in globals, loads them from a small key/value file under the
 * home directory and derives from them the folders to use. The loader replaces both globals
 * together; the folder functions read them on each call and fall back to the per-user data folder
 * when a value is empty, still the default or inside the program's resources. Reading a missing
 * configuration file creates it with the defaults. The globals have no lock, so they may be
 * replaced only while no other thread reads them.
 */
#include "core/user_paths.h"

#include <cstdlib>
#include <system_error>

#include "core/current_directory.h"
#include "core/key_value_text.h"
#include "core/resource_directory.h"
#include "core/safe_file_write.h"
#include "core/text_file.h"

namespace velmar::gamedev::core {

// Keep both initial values equal to default_user_paths: chosen_by_user compares against that, so a
// different value here could pass for a user's choice before anything is loaded.
std::filesystem::path projects_folder = "Resources/projects";
std::filesystem::path resources_folder = "ResBase";

namespace {

void set_error(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

}  // namespace

user_paths default_user_paths() { return {"Resources/projects", "ResBase"}; }

namespace {

// Works on the text of the path alone, so symbolic links are not resolved. An empty path stays
// empty instead of becoming the current directory.
std::filesystem::path absolute_normal(const std::filesystem::path& p) {
    if (p.empty()) return p;
    std::filesystem::path out = p.is_absolute() ? p : current_directory_or_empty() / p;
    out = out.lexically_normal();
    // Normalizing keeps a trailing slash as an empty last component, which would upset the
    // component comparison: "/data/x/../res/" becomes "/data/res/" and then "/data/res". A bare
    // root has no relative part and is left alone.
    if (!out.has_filename() && out.has_relative_path()) out = out.parent_path();
    return out;
}

}  // namespace

bool inside_program_resources(const std::filesystem::path& path) {
    const std::filesystem::path resources = absolute_normal(runtime::default_resource_directory());
    const std::filesystem::path p = absolute_normal(path);
    // Without this check an empty resource directory would run the loop below zero times and make
    // every path count as inside.
    if (resources.empty() || p.empty()) return false;
    auto r = resources.begin();
    auto i = p.begin();
    // Compares whole components, not characters: "/opt/res/a" is inside "/opt/res" but "/opt/res2"
    // is not. The directory itself counts as inside.
    for (; r != resources.end(); ++r, ++i)
        if (i == p.end() || *i != *r) return false;
    return true;
}

namespace {

// The defaults name the program's own folders: only a folder the user chose counts.
bool chosen_by_user(const std::filesystem::path& configured, const std::filesystem::path& default_value) {
    // The default is compared as written, before the path is made absolute.
    return !configured.empty() && configured != default_value && !inside_program_resources(configured);
}

}  // namespace

std::filesystem::path user_projects_folder() {
    if (chosen_by_user(projects_folder, default_user_paths().projects_folder)) return absolute_normal(projects_folder);
    return user_data_folder() / "projects";
}

std::filesystem::path user_resources_folder() {
    if (chosen_by_user(resources_folder, default_user_paths().resources_folder))
        return absolute_normal(resources_folder);
    return user_data_folder();
}

std::filesystem::path user_data_folder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    // An empty or relative XDG_DATA_HOME is not absolute, so both fall through to HOME.
    if (data != nullptr && std::filesystem::path(data).is_absolute()) {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = (home != nullptr && *home != '\0' ? std::filesystem::path(home) : current_directory_or_empty()) /
               ".local/share";
    }
    // Also anchors a relative HOME at the current directory.
    return absolute_normal(base / "tindrel");
}

std::filesystem::path user_path_configuration_file() {
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".tindrel";
    return ".tindrel";
}

bool load_user_path_configuration(std::string* error) {
    user_paths paths;
    const user_paths defaults = default_user_paths();
    // Reads into a local pair, so a failure never leaves one folder from the file beside one
    // default.
    if (!read_user_path_configuration(user_path_configuration_file(), defaults, &paths, error)) {
        projects_folder = defaults.projects_folder;
        resources_folder = defaults.resources_folder;
        return false;
    }
    projects_folder = paths.projects_folder;
    resources_folder = paths.resources_folder;
    return true;
}

bool read_user_path_configuration(const std::filesystem::path& file, const user_paths& defaults, user_paths* out,
                                  std::string* error) {
    namespace fs = std::filesystem;
    if (!out) {
        set_error(error, "user path configuration output is null");
        return false;
    }
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as present and goes on to
    // the read instead of being replaced by a default file. Other status errors also end up there
    // and are reported by the read.
    if (fs::symlink_status(file, ec).type() == fs::file_type::not_found) {
        // A bare file name, as used when HOME is unset, has no folder to create.
        if (file.has_parent_path()) {
            fs::create_directories(file.parent_path(), ec);
            if (ec) {
                set_error(error, "could not create configuration folder: " + ec.message());
                return false;
            }
        }
        if (!write_user_path_configuration(file, defaults, error)) return false;
        *out = defaults;
        return true;
    }
    std::string text;
    std::string reason;
    if (!read_text_file(file, max_user_path_configuration_bytes, text, reason)) {
        set_error(error, "could not open " + file.string() + ": " + reason);
        return false;
    }
    // Starting from the defaults lets a file name just one of the folders. A repeated key keeps
    // its last value; an unknown key is ignored, but its value is still consumed so that the pairs
    // stay in step.
    user_paths values = defaults;
    key_value_reader tokens(text);
    std::string key, value;
    while (tokens.word(key)) {
        if (!tokens.value(value)) {
            set_error(error, "invalid value for " + key + " in " + file.string());
            return false;
        }
        if (key == "projects_folder")
            values.projects_folder = value;
        else if (key == "resources_folder")
            values.resources_folder = value;
    }
    // Catches a value written as an empty string; a key that is absent keeps its default.
    if (values.projects_folder.empty() || values.resources_folder.empty()) {
        set_error(error, "projects_folder and resources_folder must not be empty");
        return false;
    }
    *out = std::move(values);
    return true;
}

// The key names must match those compared in read_user_path_configuration. The paths are quoted
// because an unquoted value is a single word, which a path with blanks is not.
bool write_user_path_configuration(const std::filesystem::path& file, const user_paths& paths, std::string* error) {
    const std::string text = "projects_folder " + quoted_value(paths.projects_folder.string()) +
                             "\nresources_folder " + quoted_value(paths.resources_folder.string()) + "\n";
    switch (write_file_replacing(file, text)) {
        case safe_write_result::open_failed: set_error(error, "could not create " + file.string()); return false;
        case safe_write_result::write_failed: set_error(error, "could not write " + file.string()); return false;
        case safe_write_result::ok: break;
    }
    return true;
}

}  // namespace velmar::gamedev::core
