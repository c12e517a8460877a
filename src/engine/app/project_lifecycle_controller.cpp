/*
 * Carries out saving, resetting and starting a project on objects the application owns, reached
 * through the dependency pointers, and hands application work to callbacks. A save rebases media
 * paths in the live project first, then validates, scans and writes it, and takes the rebase back
 * if the file is not written. A new project goes through the runtime reset before the document is
 * replaced, and the rebuild and refresh requests come last.
 */
#include "engine/app/project_lifecycle_controller.h"

#include <utility>

#include <fmt/format.h>

#include "core/logger.h"
#include "engine/app/missing_media_report.h"
#include "engine/editing/edit_history.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/format_enums.h"
#include "engine/project/media_path_rebase.h"
#include "engine/project/project.h"
#include "engine/project/project_file.h"
#include "engine/project_validation/validate_project.h"

namespace velmar::gamedev::engine {

namespace {

void log_coloured(core::log_level level, const std::string& text) { core::logger::instance().log(level, text, true); }

}  // namespace

project_lifecycle_controller::project_lifecycle_controller(const project_lifecycle_dependencies& dependencies,
                                                           project_lifecycle_callbacks callbacks)
    : deps_(dependencies), callbacks_(std::move(callbacks)) {}

bool project_lifecycle_controller::save_project(const std::filesystem::path& path, std::string* write_error,
                                                std::size_t* rewritten_paths) {
    project& document = *deps_.project;
    // Runs before anything reads the document, so that validation and the written file both
    // include the modeler's current scene.
    callbacks_.sync_modeler_scene();

    // Validation and the missing-media scan look at the paths as they will be written.
    const std::filesystem::path old_file = deps_.project_path != nullptr ? *deps_.project_path : path;
    // The comparison is purely textual: "a/./demo.txt" and "a/demo.txt" count as the same place,
    // and no disk access is made. Without a stored project path old_file equals path, so nothing
    // is rebased.
    const bool moves = old_file.lexically_normal() != path.lexically_normal();
    std::vector<media_path_change> moved;
    // Edits the live document in place; the returned list is what lets either failure branch put
    // the old texts back.
    if (moves) moved = rebase_media_paths(document, old_file, path);

    project_validation::validation_context context;
    context.registry = deps_.templates;
    context.project_path = path;
    const std::vector<project_validation::issue> issues = project_validation::validate_project(document, context);
    if (!issues.empty()) {
        // The refused save must leave the project as it was, still pointing at its media from the
        // old location.
        restore_media_paths(document, moved);
        log_coloured(core::log_level::error,
                     fmt::format("Project save refused: {} validation error(s); {} was not written", issues.size(),
                                 path.string()));
        if (callbacks_.save_refused) callbacks_.save_refused(issues);
        // A refusal leaves *rewritten_paths untouched, whereas a failed write sets it to 0.
        return false;
    }
    const missing_media_report missing = scan_missing_media(document, path);
    if (missing.any()) log_coloured(core::log_level::warning, missing_media_message(missing, path));

    std::string error;
    const bool ok = save_project_file(document, path, &error);
    if (ok) {
        // old_file is a copy taken earlier, so the snapshot rebase below still knows the former
        // location after this assignment.
        if (deps_.project_path != nullptr) *deps_.project_path = path;
        if (moves) {
            // Undo and redo must give paths that reach their files from here too.
            if (deps_.history != nullptr)
                deps_.history->rewrite_snapshots([&](project& p) { rebase_media_paths(p, old_file, path); });
            // The timeline audio resolves the project's paths from the runtime's project file.
            if (deps_.runtime != nullptr) {
                // u8string() gives UTF-8 on every platform, where string() would use the native
                // narrow encoding; the iterator pair turns its char8_t units into the target's
                // characters.
                const std::u8string text = path.u8string();
                deps_.runtime->project_path.assign(text.begin(), text.end());
            }
        }
        if (deps_.history != nullptr) deps_.history->mark_saved();
        for (const media_path_change& c : moved)
            log_coloured(core::log_level::info,
                         fmt::format("Media path of {} rewritten for the new folder: '{}' -> '{}'", c.name,
                                     c.old_text, c.new_text));
        log_coloured(core::log_level::info, fmt::format("Project saved to {}", path.string()));
    } else {
        // The write failed, so the project path, the history and the runtime's path were not
        // touched; only the rebased media paths need undoing.
        restore_media_paths(document, moved);
        log_coloured(core::log_level::error, fmt::format("Project save failed: {}", error));
        if (write_error != nullptr) *write_error = error;
    }
    if (rewritten_paths != nullptr) *rewritten_paths = ok ? moved.size() : 0;
    return ok;
}

// Unlike save_project(), which tolerates a missing runtime or history, this dereferences the
// runtime, the label lists and the origin maps unchecked, so all of them must be set.
void project_lifecycle_controller::reset_runtime() {
    playback::runtime_context& ctx = *deps_.runtime;
    callbacks_.set_playback_state(playback_state::stopped, true);

    // The device is closed while its player still exists; with no player there is nothing to
    // close.
    if (ctx.main_player) {
        ctx.main_player->device.close();
        ctx.main_player.reset();
    }
    ctx.main_audio = runtime::decoded_audio{};
    ctx.now_playing_path.clear();

    ctx.scene = renderer::scene{};
    ctx.ready = false;
    ctx.scene_outside_project = false;
    ctx.camera = renderer::camera{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 60.0f, 0.1f};
    ctx.primary_instance = playback::no_index;
    ctx.secondary_instance = playback::no_index;
    ctx.reflection_instance = playback::no_index;

    deps_.instance_labels->clear();
    deps_.light_names->clear();
    // The texture maps are keyed by pixel_data address: an entry left behind could match an
    // unrelated picture allocated later at the same address.
    deps_.texture_ids->clear();
    deps_.texture_origins->clear();
    deps_.mesh_origins->clear();
    ctx.resource_manager.clear();

    callbacks_.install_timeline_callback();
    if (callbacks_.reset_editor_state) callbacks_.reset_editor_state();

    ctx.audio_running = false;
    ctx.players_paused = false;
    ctx.position = 0.0f;
    ctx.previous_wall_seconds = 0.0f;
    ctx.last_frame_time = 0.0f;
    ctx.last_scene_stats = renderer::scene_stats{};
    ctx.perf = playback::runtime_context::reset_perf();
    ctx.layer_stats = decltype(ctx.layer_stats){};
}

// Leaves the project path and the edit history as they are; a caller that wants those cleared has
// to do it separately.
void project_lifecycle_controller::new_project() {
    reset_runtime();

    project& p = *deps_.project;
    // Assigning a fresh value clears every scene and setting of the old document, so only values
    // that differ from the defaults or matter to a new demo are set below.
    p = project{};
    p.version = 3;
    p.generator = "zuda_dedudo";
    p.created_with = "ZudaDedudo";
    p.name = "Untitled Demo";
    p.settings.default_render_width = 1280;
    p.settings.default_render_height = 720;
    // Matches the default render size: 1280 / 720 is 16 / 9, about 1.78.
    p.settings.default_output_aspect_ratio = 16.0f / 9.0f;
    p.settings.default_shading_model = shading_model::phong_vertex;
    p.settings.app_icon_path = callbacks_.icon_path ? callbacks_.icon_path() : std::string();

    scene_record scene;
    scene.id = "scene_1";
    scene.name = "Scene 1";
    scene.start_time = 0.0;
    scene.end_time = 10.0;
    // Copied from the project default set above, so that assignment has to come first.
    scene.settings.shading_model = p.settings.default_shading_model;
    p.scenes.push_back(std::move(scene));

    // These run once the default project is complete, so whatever they read from it is the new
    // document and not the old one.
    callbacks_.apply_graphics_backend();
    callbacks_.request_timeline_rebuild();
    callbacks_.request_editor_refresh();
    callbacks_.request_stats_refresh();
    log_coloured(core::log_level::info, "New project created");
}

}  // namespace velmar::gamedev::engine
