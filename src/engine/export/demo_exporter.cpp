/*
 * Builds a playable demo folder from a project and takes it away again if a step fails. A call to
 * export_demo clears the last results and hands over to run, which works in a fixed order: claim
 * the folder, copy runner, templates and textures, render the audio mix, copy splash and icon,
 * save the project copy, write the runner configuration, pack the Resources folder into the
 * archive. Paths in the project copy are rewritten as assets are copied, so saving has to come
 * after them. The asset copies share counts, error text and error code with run through a context
 * of pointers.
 */
#include "engine/export/demo_exporter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "core/logger.h"
#include "core/render_backend_settings.h"
#include "core/resource_directory.h"
#include "core/runner_config.h"
#include "engine/export/archive_writer.h"
#include "engine/export/copy_regular_file.h"
#include "engine/export/exported_audio_mix.h"
#include "engine/export/scoped_path_remover.h"
#include "engine/project/app_paths.h"
#include "engine/project/project.h"
#include "engine/project/project_file.h"

namespace velmar::gamedev::engine::demo_export {

namespace fs = std::filesystem;

namespace {

const fs::path runner_template_relative = fs::path("RunnerTemplate") / "RovoRozuda";
const fs::path asset_templates_relative = fs::path("config") / "asset_templates.qdy.txt";
const fs::path runner_config_relative = fs::path("config") / "runner_config.qdy.txt";
const fs::path exported_project_relative = fs::path("projects") / "demo_scene.qdy.txt";

void log_line(core::log_level level, const std::string& text) { core::logger::instance().log(level, text, false); }

// The texture's template is "texture.file" (as text).
bool is_file_texture(const texture_asset& texture) {
    // The value is a variant, so a "template_id" held as something other than text gives a null
    // pointer here and the texture counts as not file based.
    const parameter* id = find_parameter(texture.params, "template_id");
    const std::string* text = id ? std::get_if<std::string>(&id->value) : nullptr;
    return text != nullptr && *text == "texture.file";
}

// An absent parameter and one holding another type both read as empty text, which the texture loop
// then treats as a skipped asset.
std::string text_parameter(const parameter_list& params, const char* name) {
    const parameter* found = find_parameter(params, name);
    const std::string* text = found ? std::get_if<std::string>(&found->value) : nullptr;
    return text ? *text : std::string();
}

// The file a reference names, for telling two textures' files apart.
fs::path file_identity(const fs::path& project_path, const std::string& source) {
    const fs::path resolved = core::resolve_project_resource_path(project_path, source);
    // canonical follows symlinks and removes "." and "..", so two spellings of one file give one
    // key. It fails for a file that does not exist; the plain normalized path then serves as the
    // key, and the copy that follows reports the missing file.
    std::error_code ec;
    fs::path canonical = fs::canonical(resolved, ec);
    return ec ? resolved.lexically_normal() : canonical;
}

// "name.png", then "name_2.png", "name_3.png", ... the first not in `taken`.
fs::path free_asset_name(const fs::path& wanted, const std::set<fs::path>& taken) {
    if (!taken.count(wanted)) return wanted;
    const std::string stem = wanted.stem().string();
    const std::string extension = wanted.extension().string();
    // With "a.png" and "a_2.png" taken, "a.png" becomes "a_3.png". The loop ends because the set
    // is finite; the caller must add the result to the set itself.
    for (unsigned n = 2;; ++n) {
        fs::path candidate = wanted.parent_path() / (stem + "_" + std::to_string(n) + extension);
        if (!taken.count(candidate)) return candidate;
    }
}

// Changes each entry of that name rather than just the one find_parameter returns, so a list with
// duplicates keeps no old path.
void set_every_parameter(parameter_list& params, const char* name, const std::string& value) {
    for (parameter& p : params) {
        if (p.name == name) p.value = value;
    }
}

// Makes the export folder itself exclusively: its parents may exist, it may not.
enum class made { yes, existed, failed };

made make_export_folder(const fs::path& folder, std::string* why) {
    // A bare name such as "demo" has no parent to create, and the parent of "/" is "/" itself, so
    // both skip this step.
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        std::error_code ec;
        fs::create_directories(folder.parent_path(), ec);
        if (ec) {
            *why = ec.message();
            return made::failed;
        }
    }
    // mkdir checks and creates in one step and fails with EEXIST if anything is there already.
    // Success therefore proves that this export made the folder, which is what permits removing it
    // later; create_directories would accept an existing one without an error.
    if (::mkdir(folder.c_str(), 0777) == 0) return made::yes;
    // Saved at once, since later library calls may overwrite errno.
    const int error = errno;
    if (error == EEXIST) return made::existed;
    *why = std::strerror(error);
    return made::failed;
}

}  // namespace

demo_exporter::demo_exporter(demo_export_callbacks callbacks) : callbacks_(std::move(callbacks)) {}

// The returned reference points at the caller's path, which must outlive the exporter, or at a
// static empty path when none was given.
const fs::path& demo_exporter::project_path() const {
    static const fs::path none;
    return callbacks_.project_path ? *callbacks_.project_path : none;
}

void demo_exporter::report_progress(float fraction, const std::string& text) const {
    if (callbacks_.progress) callbacks_.progress(fraction, text);
}

bool demo_exporter::check_cancelled(std::string* error) const {
    if (!callbacks_.cancelled || !callbacks_.cancelled()) return false;
    if (error) *error = "Export cancelled.";
    return true;
}

// Text results and the bundle path are cleared first, so a failed run shows none from an earlier
// one. The counts are left alone and change only on success. Exceptions from run are not caught
// here and reach the caller.
bool demo_exporter::export_demo(const fs::path& export_path, const options& o) {
    last_error.clear();
    resource_summary.clear();
    bundle_path.clear();
    std::string error;
    if (run(export_path, o, error)) return true;
    last_error = error.empty() ? "Unknown export error." : error;
    return false;
}

bool demo_exporter::run(const fs::path& export_path, const options& o, std::string& error) {
    // Takes its text by value, so fail(error) works on a copy before assigning back to the same
    // string. It returns false so that callers can log, set the error and leave in one statement.
    const auto fail = [&](std::string text) {
        log_line(core::log_level::error, fmt::format("Demo export failed: {}", text));
        error = std::move(text);
        return false;
    };
    if (callbacks_.project == nullptr) throw std::invalid_argument("demo export without a project");

    report_progress(0.02f, "Preparing demo export");
    // A cancel returns directly instead of going through fail, so it is not logged as an error.
    if (check_cancelled(&error)) return false;

    const std::string resource_text = runtime::resource_directory();
    if (resource_text.empty()) return fail("could not resolve bundle resources path");
    const fs::path resources_dir(resource_text);

    const fs::path folder = export_folder_for(export_path);
    if (folder.empty()) return fail("empty export path");

    const fs::path runner_template = resources_dir / runner_template_relative;
    if (!fs::is_regular_file(runner_template)) {
        return fail(fmt::format("embedded runner template not found: {}", runner_template.string()));
    }
    // symlink_status does not follow links, so even a dangling link counts as an existing
    // destination. Checking here also fails before any parent folders are made; the mkdir below
    // still covers a folder that appears in between.
    if (fs::exists(fs::symlink_status(folder))) {
        return fail(fmt::format("destination already exists: {}", folder.string()));
    }
    std::string why;
    switch (make_export_folder(folder, &why)) {
        case made::yes: break;
        case made::existed: return fail(fmt::format("destination already exists: {}", folder.string()));
        case made::failed: return fail(fmt::format("could not create export directory: {}", why));
    }
    // Only a folder this export made is ever removed.
    scoped_path_remover remove_folder(folder);

    report_progress(0.12f, "Preparing exported runner");
    callbacks_.before_export();  // an empty one throws std::bad_function_call

    // Copied after before_export has run, so changes that callback makes to the project are
    // included. From here on only the copy is altered.
    project exported = *callbacks_.project;
    if (callbacks_.render_size) {
        const auto [width, height] = callbacks_.render_size();
        // A size with a zero or negative side is ignored, which also keeps the division below from
        // a zero height. For example, 1920 by 1080 gives a ratio of about 1.778.
        if (width > 0 && height > 0) {
            exported.settings.default_render_width = width;
            exported.settings.default_render_height = height;
            exported.settings.default_output_aspect_ratio = static_cast<float>(width) / static_cast<float>(height);
        }
    }
    // Taken before texture paths are rewritten, so the mix is rendered from the project's original
    // references, yet with the render size already applied.
    const project for_mix = exported;
    export_resource_counts counts;
    const fs::path resources = folder / "Resources";
    const fs::path project_file = resources / exported_project_relative;

    std::error_code ec;
    const fs::path runner = folder / exported_runner_name(exported.name);
    if (!copy_regular_file(runner_template, runner, ec))
        return fail(fmt::format("could not copy runner executable to {}: {}", runner.string(), ec.message()));
    // Returning from here on destroys remove_folder while it is still armed, so the partly filled
    // folder goes too.
    if (check_cancelled(&error)) return false;

    fs::create_directories(resources / "config", ec);
    // The error code is tested and not the return value, because create_directories also returns
    // false when the directory already exists.
    if (ec) return fail(fmt::format("could not prepare exported config directory: {}", ec.message()));
    const fs::path templates = resources / asset_templates_relative;
    if (!copy_regular_file(resources_dir / asset_templates_relative, templates, ec))
        return fail(fmt::format("could not copy asset templates to {}: {}", templates.string(), ec.message()));

    // The context only points at locals of run, so it must not be kept beyond this call.
    asset_copy_context context{&counts, this, &error, &resources, &ec};
    // Textures naming the same file share its copy; different files with the
    // same name each get a name of their own.
    std::map<fs::path, fs::path> destination_of_file;
    // Say three textures name a/logo.png, b/logo.png and a/logo.png again. The first is copied to
    // assets/textures/logo.png, the second to assets/textures/logo_2.png, and the third reuses the
    // first copy, so copied rises by two and textures by three.
    std::set<fs::path> taken;
    for (texture_asset& texture : exported.resources.textures) {
        if (!is_file_texture(texture)) continue;
        const std::string source = text_parameter(texture.params, "path");
        fs::path destination = exported_asset_path(source, "textures");
        if (!destination.empty()) {
            const fs::path file = file_identity(project_path(), source);
            const auto known = destination_of_file.find(file);
            if (known != destination_of_file.end()) {
                destination = known->second;
            } else {
                destination = free_asset_name(destination, taken);
                if (!copy_exported_asset(context, source, destination)) return fail(error);
                // Recorded only after the copy succeeded, so later textures never point at a file
                // that was not written.
                destination_of_file.emplace(file, destination);
                taken.insert(destination);
            }
            // The generic form uses forward slashes, so the saved path reads the same on each
            // platform.
            set_every_parameter(texture.params, "path", destination.generic_string());
        } else if (!copy_exported_asset(context, source, destination)) {
            return fail(error);
        }
        counts.textures += 1;
    }

    report_progress(0.38f, "Copied project textures");
    if (check_cancelled(&error)) return false;

    fs::path mix_path;
    if (!render_exported_audio_mix(for_mix, project_path(), resources, o, &mix_path, &counts, &error)) {
        return fail(error);
    }
    report_progress(0.68f, "Prepared exported audio");
    if (check_cancelled(&error)) return false;
    // An empty path after a successful render means there is no mix to use; the project's audio
    // entries are then left as they are.
    if (!mix_path.empty()) {
        use_exported_mix_in_project(exported, mix_path);
        counts.audio = 1;
    }

    // Unlike the icon, a splash image that cannot be copied ends the export. Its own category
    // folder keeps it from clashing with a texture of the same name.
    if (!exported.settings.splash_image_path.empty()) {
        const fs::path destination = exported_asset_path(exported.settings.splash_image_path, "splash");
        if (!copy_exported_asset(context, exported.settings.splash_image_path, destination)) return fail(error);
        counts.splash += 1;
        exported.settings.splash_image_path = destination.generic_string();
    }
    if (!exported.settings.app_icon_path.empty()) {
        // A missing icon is no reason to stop: the demo runs without it.
        std::string icon_error;
        // Same counts and error code as the main context but a separate error text, so a failed
        // icon leaves the export's own error empty. The icon path is then not rewritten.
        asset_copy_context icon_context{&counts, this, &icon_error, &resources, &ec};
        const fs::path destination = exported_asset_path(exported.settings.app_icon_path, "icons");
        if (copy_exported_asset(icon_context, exported.settings.app_icon_path, destination)) {
            counts.icons += 1;
            exported.settings.app_icon_path = destination.generic_string();
        }
    }

    // create_directories clears the code on success, so an error left behind by the icon copy does
    // not stop the export here.
    fs::create_directories(project_file.parent_path(), ec);
    if (ec) return fail(fmt::format("could not prepare exported project directory: {}", ec.message()));
    std::string save_error;
    if (!save_project_file(exported, project_file, &save_error)) {
        // The log names the target file, while the caller gets only the saver's own text; fail
        // would put the same text in both.
        log_line(core::log_level::error,
                 fmt::format("Demo export failed: could not save project to {} ({})", project_file.string(), save_error));
        error = save_error;
        return false;
    }
    report_progress(0.82f, "Saved exported project");

    core::runner_config config;
    // Must name the same file as exported_project_relative, under which the project was just
    // saved. It is relative to the Resources folder.
    config.project = fs::path("projects") / "demo_scene.qdy.txt";
    if (counts.mixes > 0) config.exported_audio_mix = mix_path;
    config.render_settings = renderer::normalize_render_backend_settings(exported.settings.render_backend);
    config.graphics.backend = exported.settings.graphics_backend;
    config.graphics.backend_windows = exported.settings.graphics_backend_windows;
    config.graphics.backend_macos = exported.settings.graphics_backend_macos;
    config.graphics.fallback = exported.settings.graphics_backend_fallback;
    config.render_width_override = o.render_width_override;
    config.render_height_override = o.render_height_override;
    config.log_to_file = o.log_to_file;
    std::string config_error;
    if (!core::write_runner_config(resources / runner_config_relative, config, &config_error)) {
        return fail(config_error);
    }

    std::string archive_error;
    // Runs after the configuration is written so that it is packed as well. The archive lies
    // beside Resources, not inside it, and so cannot become part of its own input.
    if (!resource_archive::write_archive(resources, folder / "demo.dat", {}, &archive_error)) {
        return fail(archive_error);
    }
    counts.archives += 1;
    resource_summary = format_resource_summary(counts);
    resource_counts = counts;
    log_line(core::log_level::info, resource_summary);
    log_line(core::log_level::info, fmt::format("Demo exported to {}", folder.string()));
    bundle_path = folder;
    // Any return or exception before this line removes the folder. After it the folder stays, even
    // if the final progress callback throws.
    remove_folder.release();
    report_progress(1.0f, "Demo export complete");
    return true;
}

fs::path exported_asset_path(const std::string& source, const std::string& category) {
    if (source.empty()) return {};
    // Both separators are recognised on each platform, so "C:\art\logo.png" in category "splash"
    // gives "assets/splash/logo.png".
    const std::size_t cut = source.find_last_of("/\\");
    const std::string name = cut == std::string::npos ? source : source.substr(cut + 1);
    return (fs::path("assets") / category / name).lexically_normal();
}

// True does not prove that a file was written, since an empty source succeeds as well. On false
// the context's error text is set, and a half-finished copy is left for the caller's folder
// cleanup.
bool copy_exported_asset(const asset_copy_context& context, const std::string& source, const fs::path& destination) {
    if (source.empty()) {
        context.counts->skipped_empty += 1;
        return true;
    }
    const fs::path resolved = core::resolve_project_resource_path(context.exporter->project_path(), source);
    if (!fs::is_regular_file(resolved)) {
        *context.error = fmt::format("referenced asset file not found: {}", resolved.string());
        return false;
    }
    const fs::path target = *context.resources_folder / destination;
    std::error_code& ec = *context.system_error;
    // The code is shared between copies, so an earlier failure is wiped before this one starts.
    ec.clear();
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        *context.error = fmt::format("could not prepare asset directory: {}", ec.message());
        return false;
    }
    if (!copy_regular_file(resolved, target, ec)) {
        *context.error = fmt::format("could not copy asset file '{}' to {}: {}", source, target.string(), ec.message());
        return false;
    }
    context.counts->copied += 1;
    return true;
}

std::string format_resource_summary(const export_resource_counts& c) {
    return fmt::format(
        "Demo export resource summary: copied={} skipped_empty={} textures={} audio={} mixes={} mix_format={} "
        "splash={} icons={} cursors={} archives={}",
        c.copied, c.skipped_empty, c.textures, c.audio, c.mixes, c.mix_format.empty() ? "none" : c.mix_format,
        c.splash, c.icons, c.cursors, c.archives);
}

// Works on bytes, not characters: "My Demo!" becomes "My_Demo_", and a two-byte UTF-8 letter
// becomes two underscores. The explicit ranges do not depend on the locale.
std::string exported_runner_name(const std::string& project_name) {
    std::string name = project_name;
    for (char& c : name) {
        const unsigned char b = static_cast<unsigned char>(c);
        const bool kept = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '.' ||
                          b == '-' || b == '_';
        if (!kept) c = '_';
    }
    // The folder's own entries, and names that are no file at all.
    static const std::set<std::string> reserved = {"", ".", "..", "demo.dat", "demo.dat.tmp", "Resources"};
    // Tested after the replacement, so the name compared is the one that would be used. A runner
    // called "demo.dat", for one, would share its path with the archive.
    return reserved.count(name) ? std::string("RovoRozuda") : name;
}

fs::path export_folder_for(const fs::path& export_path) {
    // A path ending in a separator names a folder: it has no extension to drop.
    const bool names_a_folder = !export_path.has_filename();
    // The loop below stops at a root such as "/", which is its own parent and would otherwise keep
    // it going forever.
    fs::path folder = export_path;
    while (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
    if (names_a_folder) return folder;
    const std::string extension = folder.extension().string();
    // Only the last extension goes: "v1.2.exe" becomes "v1.2", while "v1.2" stays whole. With a
    // trailing separator, "out/demo.app/" has already returned as "out/demo.app".
    if (extension == ".exe" || extension == ".app") folder.replace_extension();
    return folder;
}

}  // namespace velmar::gamedev::engine::demo_export
