/*
 * Finds the files a project names on the local machine by trying places in a fixed order and
 * taking the first that exists. Backslashes become forward slashes first, so paths written on
 * Windows go through the same steps, and absolute ones may be moved onto the local resource
 * folders. When nothing exists the resolver still returns a path for a non-empty reference, so a
 * caller has to test the result, as project_file_exists() does. The remaining code opens the
 * session log and warns about a project's textures and audio that cannot be found.
 */
#include "engine/project/app_paths.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/current_directory.h"
#include "core/logger.h"
#include "core/resource_directory.h"
#include "core/user_paths.h"
#include "engine/project/project.h"

namespace velmar::gamedev::core {

namespace fs = std::filesystem;

namespace {

// The error_code overload makes a failed check, such as a folder without access, read as false
// instead of throwing.
bool exists_quietly(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Joins like path operator/, but a Windows absolute path also replaces the folder.
fs::path join(const fs::path& folder, const std::string& generic) {
    // On POSIX fs::path takes "D:/a.png" as relative, and a plain join would give
    // "folder/D:/a.png".
    if (is_absolute_project_path(generic)) return fs::path(generic);
    return folder / generic;
}

// Works on the text alone: "a/b/../c" becomes "a/c" even where b is a link that leads elsewhere.
fs::path normalised(const fs::path& p) { return p.lexically_normal(); }

}  // namespace

std::string to_generic_separators(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

bool is_absolute_project_path(std::string_view path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
    // The separator is required, so "D:" and "D:a.png" count as relative.
    return path.size() >= 3 && is_ascii_letter(path[0]) && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

fs::path find_resource_folder(std::string_view word) {
    if (word == "ResBase") return resources_folder;
    if (word == "Resources") {
        // Without a resource directory the search goes on from the working directory, whereas
        // "ResBase" returns its folder even when that is empty.
        const std::string directory = runtime::resource_directory();
        if (!directory.empty()) return fs::path(directory);
    }
    const fs::path cwd = current_directory_or_empty();
    if (cwd.empty()) return {};
    if (exists_quietly(cwd / word)) return cwd / word;
    if (exists_quietly(cwd.parent_path() / word)) return cwd.parent_path() / word;
    return {};
}

fs::path reroot_resource_path(std::string_view path) {
    if (!is_absolute_project_path(path)) return {};
    const std::string generic = to_generic_separators(path);
    for (std::string_view word : {"Resources", "ResBase"}) {
        // The slashes on both sides match whole folder names only: "/MyResources/a.png" does not
        // contain "/Resources/".
        const std::string marker = fmt::format("/{}/", word);
        const std::size_t at = generic.find(marker);
        if (at == std::string::npos) continue;
        // "D:/game/Resources/img/a.png" leaves "img/a.png". The first match counts, so a second
        // folder of that name further down stays in the tail.
        const std::string tail = generic.substr(at + marker.size());
        const fs::path folder = find_resource_folder(word);
        if (folder.empty()) continue;
        const fs::path candidate = normalised(folder / tail);
        if (exists_quietly(candidate)) return candidate;
    }
    return {};
}

// A std::string converts to both parameter types, so the explicit string_view is needed to choose
// the other overload. The temporary string lives until the call returns.
fs::path reroot_resource_path(const fs::path& path) { return reroot_resource_path(std::string_view(path.string())); }

fs::path resolve_project_resource_path(const fs::path& project_file, std::string_view referenced) {
    if (referenced.empty()) return {};
    const std::string generic = to_generic_separators(referenced);
    const fs::path p(generic);
    if (is_absolute_project_path(referenced)) {
        // A drive-letter path never exists here as written; only its re-rooted form can.
        if (p.is_absolute() && exists_quietly(p)) return p;
        fs::path rerooted = reroot_resource_path(referenced);
        if (!rerooted.empty()) return rerooted;
    }
    if (!project_file.empty()) {
        // An absolute path that gets this far comes out of join() without the folder, here and in
        // the steps below.
        const fs::path candidate = normalised(join(project_file.parent_path(), generic));
        if (exists_quietly(candidate)) return candidate;
    }
    const std::string directory = runtime::resource_directory();
    if (!directory.empty()) {
        const fs::path candidate = normalised(join(fs::path(directory), generic));
        if (exists_quietly(candidate)) return candidate;
    }
    if (!resources_folder.empty()) {
        fs::path candidate = normalised(join(resources_folder, generic));
        if (exists_quietly(candidate)) return candidate;
        // Tries the bare file name as well, so "D:/art/hero.png" is found when "hero.png" lies
        // directly in the resources folder.
        candidate = normalised(resources_folder / p.filename());
        // A path ending in a slash has no file name; without this test the resources folder itself
        // would match.
        if (!p.filename().empty() && exists_quietly(candidate)) return candidate;
    }
    if (!project_file.empty()) {
        // As the system opens it: through a linked project folder ".." leads out of the link's target,
        // which the textual form above does not see.
        const fs::path as_opened = join(project_file.parent_path(), generic);
        if (exists_quietly(as_opened)) return as_opened;
        // Found nowhere: where the project's paths lead, never the working directory, so a file that only
        // the folder the program was started from holds is not read in its place.
        return normalised(join(project_file.parent_path(), generic));
    }
    return normalised(join(current_directory_or_empty(), generic));
}

fs::path default_project_path() { return projects_folder / "untitled.qdy.txt"; }

fs::path asset_templates_path() {
    const std::string directory = runtime::resource_directory();
    if (directory.empty()) return current_directory_or_empty() / "Resources/config/asset_templates.qdy.txt";
    return fs::path(directory) / "config/asset_templates.qdy.txt";
}

bool open_session_log(fs::path& log_file) {
    // Without HOME the log folder is made under the working directory.
    const char* home = std::getenv("HOME");
    const fs::path folder = fs::path(home ? home : ".") / ".quendry";
    // A folder that cannot be created is not reported here; the result depends on opening the file
    // below.
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    // Set before the open, so the caller has the path even when this returns false.
    log_file = folder / "zudadedudo.log";
    logger& log = logger::instance();
    if (!log.open_file_if_closed(log_file)) return false;
    log.log(log_level::info,
            fmt::format("[session] ZudaDedudo start pid={} cwd={} log={} ", static_cast<long long>(::getpid()),
                        current_directory_or_empty().string(), log_file.string()),
            false);
    return true;
}

}  // namespace velmar::gamedev::core

namespace velmar::gamedev::engine {

const std::string* file_texture_path(const texture_asset& texture) {
    const parameter* template_id = find_parameter(texture.params, "template_id");
    // get_if gives null for a value that is not text, so such a template_id ends like a missing
    // one.
    const std::string* id_text = template_id ? std::get_if<std::string>(&template_id->value) : nullptr;
    if (id_text == nullptr || *id_text != "texture.file") return nullptr;
    const parameter* path = find_parameter(texture.params, "path");
    return path ? std::get_if<std::string>(&path->value) : nullptr;
}

std::string* file_texture_path(texture_asset& texture) {
    // as_const selects the const overload; without it this function would call itself without end.
    // Casting const away is valid because the caller's texture is not const.
    return const_cast<std::string*>(file_texture_path(std::as_const(texture)));
}

bool project_file_exists(const std::filesystem::path& project_file, std::string_view referenced) {
    const std::filesystem::path resolved = core::resolve_project_resource_path(project_file, referenced);
    std::error_code ec;
    // Turns down folders, and also the empty path that an empty reference resolves to.
    return std::filesystem::is_regular_file(resolved, ec);
}

namespace {

void check_optional_file(std::string_view kind, const std::string& path, const std::filesystem::path& project_file) {
    if (path.empty() || project_file_exists(project_file, path)) return;
    // Resolved again only for the message, to show where the search ended.
    const std::filesystem::path searched = core::resolve_project_resource_path(project_file, path);
    core::logger::instance().log(core::log_level::warning,
                                 fmt::format("Optional project {} missing: '{}' -> '{}'", kind, path,
                                             searched.string()),
                                 true);
}

}  // namespace

void log_missing_optional_project_files(const project& document, const std::filesystem::path& project_file) {
    for (const texture_asset& texture : document.resources.textures) {
        if (const std::string* path = file_texture_path(texture)) check_optional_file("texture", *path, project_file);
    }
    for (const audio_track& audio : document.resources.audio_tracks) check_optional_file("audio", audio.path, project_file);
}

}  // namespace velmar::gamedev::engine
