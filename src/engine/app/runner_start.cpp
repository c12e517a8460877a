/*
 * Prepares a runner's start from its base folder: reads the config, applies the render settings,
 * selects a graphics driver, opens the session log if wanted and settles which project file to
 * play. A config that cannot be read or a driver that cannot be selected ends the preparation
 * early with a failed outcome; a missing project file does not. The splash is read separately from
 * a project file, and its problems never count as a start failure.
 */
#include "engine/app/runner_start.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/logger.h"
#include "core/render_backend_settings.h"
#include "engine/project/app_paths.h"
#include "engine/project/project.h"
#include "engine/project_validation/validated_project_file.h"
#include "platform/image_decoding.h"
#include "renderer/render_driver_selection.h"

namespace velmar::gamedev::engine {

namespace fs = std::filesystem;

namespace {

void log_line(core::log_level level, const std::string& text) { core::logger::instance().log(level, text, true); }

// A failed test counts as "not there": the runner then reports the missing file.
bool exists_quietly(const fs::path& path) {
    // The error_code overload reports trouble through ec instead of throwing, and returns false
    // then.
    std::error_code ec;
    return fs::exists(path, ec);
}

}  // namespace

// An empty path means that the folder could not be opened or holds no matching file. The extension
// test is case-sensitive, so "DEMO.TXT" is passed over.
fs::path first_project_text_file(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return {};
    for (const fs::directory_entry& entry : it) {
        std::error_code type_ec;
        if (entry.is_regular_file(type_ec) && entry.path().extension().string() == ".txt") {
            found.push_back(entry.path());
        }
    }
    if (found.empty()) return {};
    // Directory iteration has no specified order; taking the smallest path makes the choice
    // repeatable, so "b.txt" and "a.txt" give "a.txt" whichever is listed first.
    return *std::min_element(found.begin(), found.end());
}

// On failure, out.error holds the short reason and out.report a fuller line with its context, such
// as the paths looked at. The config is filled through the pointer, and the later steps read it
// from there.
runner_config_outcome load_runner_config(const fs::path& base, core::runner_config* config,
                                         const std::array<bool, 3>& available) {
    runner_config_outcome out;
    std::string error;
    const fs::path config_file = base / runner_config_relative_path();
    if (!core::read_runner_config(config_file, config, &error)) {
        out.failed = true;
        std::error_code ec;
        // Tells a missing base folder apart from a config that is absent or unreadable inside an
        // existing one.
        if (!fs::is_directory(base, ec)) {
            // A runner copied away from its demo: the config file's name would not tell the user why.
            out.error = "neither demo.dat nor Resources was found";
            out.report = fmt::format("Runner found neither demo.dat nor Resources: looked for {} and {}",
                                     (base.parent_path() / "demo.dat").string(), base.string());
            log_line(core::log_level::error, out.report);
            return out;
        }
        log_line(core::log_level::error, fmt::format("Runner config load failed: {}", error));
        out.error = error;
        out.report = fmt::format("Runner config load failed: {}: {}", error, config_file.string());
        return out;
    }

    renderer::set_render_backend_settings(config->render_settings);
    // Read back after setting, so the log shows the values the renderer reports as effective and
    // not the config's raw ones.
    const renderer::render_backend_settings effective = renderer::effective_render_backend_settings();
    log_line(core::log_level::info,
             fmt::format("Runner render backend: {} tile={}x{} workers={} min_parallel={}",
                         renderer::render_backend_mode_name(effective.mode), effective.tile_width,
                         effective.tile_height, effective.worker_count, effective.min_parallel_commands));

    const renderer::render_driver_selection selection =
        renderer::select_render_driver(config->graphics, renderer::render_platform_windows, available);
    const core::log_level level = !selection.ok         ? core::log_level::error
                                  : selection.fallback ? core::log_level::warning
                                                       : core::log_level::info;
    log_line(level, fmt::format("Runner graphics backend: {}", selection.message));
    // Automatic falls back to software without a word; only a GPU asked for by name is missed.
    out.gpu_missing = selection.requested == renderer::dx11 && !available[1];
    // gpu_missing is already set at this point, so the caller learns of it from a failed outcome
    // too.
    if (!selection.ok) {
        out.failed = true;
        out.error = selection.message;
        out.report = fmt::format("Runner graphics backend: {}", selection.message);
        return out;
    }

    if (config->log_to_file) {
        fs::path log_file;
        // A log file that cannot be opened is no reason to stop: session_log just stays unset.
        if (core::open_session_log(log_file)) out.session_log = log_file;
    }

    // Joining replaces base altogether when the configured project is an absolute path.
    out.project = base / config->project;
    if (!exists_quietly(out.project)) {
        const fs::path folder = base / "projects";
        std::error_code ec;
        if (fs::is_directory(folder, ec)) {
            const fs::path fallback = first_project_text_file(folder);
            // With no candidate, out.project keeps the configured path and failed stays false, so
            // the missing file comes to light under its configured name when it is loaded.
            if (!fallback.empty()) {
                log_line(core::log_level::warning,
                         fmt::format("Runner config project missing, falling back to {}", fallback.string()));
                out.project = fallback;
            }
        }
    }
    return out;
}

// An empty path or a project that does not load gives a default splash, the latter with a warning
// only.
runner_splash load_runner_splash(const fs::path& project_file) {
    runner_splash splash;
    if (project_file.empty()) return splash;
    project document;
    std::string error;
    if (!load_project_file(project_file, &document, &error)) {
        log_line(core::log_level::warning, fmt::format("Runner splash project preview failed: {}", error));
        return splash;
    }
    // Taken before the image is considered, so a project that names no image, or one that is not a
    // regular file, still shows its title.
    splash.title = document.name;
    const std::string& image = document.settings.splash_image_path;
    if (!image.empty()) {
        const fs::path resolved = core::resolve_project_resource_path(project_file, image);
        std::error_code ec;
        if (fs::is_regular_file(resolved, ec)) {
            *splash.image = runtime::load_image_rgba(resolved.string().c_str());
        }
    }
    return splash;
}

}  // namespace velmar::gamedev::engine
