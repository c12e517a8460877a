/*
 * Checks the values that belong to the project as a whole and appends a message to the caller's
 * list for each rule that fails. check_project_values runs straight through its rules without
 * returning early, so one call gathers the complaints of independent rules in source order. The
 * helpers before it build issues without a location, bound one render side, and pick out a
 * referenced file whose extension is not accepted. The file system is consulted for the icon and
 * the splash image.
 */
#include "engine/project_validation/project_checks.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "core/render_backend_settings.h"
#include "core/render_driver_options.h"
#include "core/runner_config.h"
#include "engine/assets/texture_asset_builder.h"

namespace velmar::gamedev::engine::project_validation {

namespace fs = std::filesystem;

namespace {

void report(std::vector<issue>& issues, std::string message) { add_issue(issues, std::move(message), {}); }

// The resolved file when `referenced` names an existing regular file whose
// extension (dot included, case-sensitive) is none of `allowed`; else empty.
fs::path file_of_wrong_type(const fs::path& project_path, const std::string& referenced,
                            std::initializer_list<std::string_view> allowed) {
    if (referenced.empty()) return {};
    const fs::path resolved = assets::resolve_project_asset_path(project_path, referenced);
    std::error_code ec;
    // The error_code overload turns a file system failure into a result instead of an exception,
    // so an unreadable path ends as no complaint and the validation goes on.
    if (resolved.empty() || !fs::is_regular_file(resolved, ec) || ec) return {};
    // Only the last suffix counts: "logo.v2.png" yields ".png" and can pass, while "logo.PNG"
    // yields ".PNG", matches no lower-case entry and is returned as wrong.
    const std::string extension = resolved.extension().string();
    for (std::string_view ok : allowed)
        if (extension == ok) return {};
    return resolved;
}

// Every frame the project plays is made at its render size: a side past the bound would ask for more
// memory than a frame may take (and hold up the load while it is filled).
void check_render_side(std::vector<issue>& issues, std::string_view key, std::int32_t side) {
    // The branches exclude each other, so a side gets at most one message. A side equal to the
    // bound passes.
    if (side <= 0) {
        report(issues, fmt::format("Project settings {} must be positive", key));
    } else if (side > core::max_render_side) {
        report(issues, fmt::format("Project settings {} must be at most {}, not {}", key, core::max_render_side, side));
    }
}

}  // namespace

void check_project_values(const project& document, const fs::path& project_path, std::vector<issue>& issues) {
    const project_settings& s = document.settings;
    if (document.version <= 0)
        report(issues, fmt::format("Project '{}' has invalid version {}", document.name, document.version));
    check_render_side(issues, "default_render_width", s.default_render_width);
    check_render_side(issues, "default_render_height", s.default_render_height);
    // A NaN aspect passes: the comparison is false.
    if (s.default_output_aspect_ratio <= 0.0f)
        report(issues, "Project settings default_output_aspect_ratio must be positive");
    // NaN would slip through both comparisons, hence the isfinite test. The limits 0.25 and 2.0
    // themselves are accepted.
    if (!std::isfinite(s.shadow_map_scale) || s.shadow_map_scale < 0.25f || s.shadow_map_scale > 2.0f)
        report(issues, "Project settings shadow_map_scale must be between 0.25 and 2.0");
    if (document.name.empty()) report(issues, "Project name is required");
    if (s.default_shading_model == 0) report(issues, "Project settings default_shading_model must be explicit");

    const renderer::render_backend_settings& backend = s.render_backend;
    const renderer::render_backend_settings normalized = renderer::normalize_render_backend_settings(backend);
    // The normalised copy is only compared and not written back. However many of these four fields
    // differ, one message results.
    if (normalized.tile_width != backend.tile_width || normalized.tile_height != backend.tile_height ||
        normalized.worker_count != backend.worker_count ||
        normalized.min_parallel_commands != backend.min_parallel_commands)
        report(issues, "Project render backend settings must be normalized before save/export");

    if (s.graphics_backend_windows == renderer::metal)
        report(issues, "Project graphics_backend_windows cannot select Metal");
    if (s.graphics_backend_macos == renderer::dx11) report(issues, "Project graphics_backend_macos cannot select DX11");

    // An empty path covers both "nothing set" and "acceptable type", so a non-empty one is the
    // failure signal and also the path to print.
    const fs::path icon = file_of_wrong_type(project_path, s.app_icon_path, {".icns", ".png"});
    if (!icon.empty()) report(issues, fmt::format("Project app icon must be an .icns or .png file: {}", icon.string()));
    const fs::path splash = file_of_wrong_type(project_path, s.splash_image_path, {".png", ".jpg", ".jpeg"});
    if (!splash.empty())
        report(issues,
               fmt::format("Project splash image must be a .png, .jpg or .jpeg file: {}", splash.string()));
}

}  // namespace velmar::gamedev::engine::project_validation
