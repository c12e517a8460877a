#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/decoded_audio.h"
#include "core/file_identity.h"
#include "core/float_data.h"
#include "engine/assets/resource_manager.h"
#include "engine/assets/template_registry.h"
#include "engine/effects/framebuffer_layer_render_stats.h"
#include "engine/playback/owned_ptr.h"
#include "engine/playback/playback_state.h"
#include "engine/playback/project_load_controller.h"
#include "engine/playback/runtime_host.h"
#include "engine/playback/timeline_audio_stats.h"
#include "engine/playback/timeline_callback.h"
#include "engine/playback/timeline_clip_player.h"
#include "engine/project/postprocess_values.h"
#include "engine/timeline/evaluated_scene_state.h"
#include "platform/audio_player.h"
#include "renderer/camera.h"
#include "renderer/geometry/primitive_builder.h"
#include "renderer/render_perf_breakdown.h"
#include "renderer/scene.h"
#include "renderer/scene_renderer.h"

namespace velmar::gamedev::renderer {
class render_driver;
}

namespace velmar::gamedev::engine::playback {

class audio_player_backend;
class playback_transport;
class runtime_frame_controller;
struct runtime_callbacks;

// An index that names nothing.
constexpr std::uint64_t no_index = std::numeric_limits<std::uint64_t>::max();

// The playback runtime's state: what playback draws and sounds, the clock,
// the current evaluated state and the counters the statistics show. Main
// thread only; the video export keeps an isolated one on its own thread.
struct runtime_context {
    // Members at their defaults and none of the four owned objects: the form
    // the video export drives with a host of its own.
    runtime_context();
    // The application's form: the members at their defaults, then the host,
    // the transport, the project loader (from the installed hook) and the
    // frame controller, in that order.
    explicit runtime_context(const runtime_callbacks& callbacks);
    ~runtime_context();
    runtime_context(const runtime_context&) = delete;
    runtime_context& operator=(const runtime_context&) = delete;

    // Every clip player is stopped and marked unused; the entries stay.
    void stop_clip_players();
    // Zeroes the audio statistics and empties their strings.
    void reset_audio_stats();
    // The players' operations: audio_output when set (tests put a fake there), else the platform's.
    audio_player_backend& audio_backend() const;

    renderer::render_driver* render_driver = nullptr;  // not owned; set before every frame
    renderer::scene scene;
    renderer::scene_stats last_scene_stats{};
    bool ready = false;  // a rebuilt project with at least one scene
    // The scene was put here by something other than a build of the application's project, so
    // saving writes it back; a rebuild or a reset clears it.
    bool scene_outside_project = false;
    renderer::camera camera{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 60.0f, 0.1f};
    std::uint64_t primary_instance = no_index;
    std::uint64_t secondary_instance = no_index;
    std::uint64_t reflection_instance = no_index;  // the "env_mapped_reflection" instance
    assets::resource_manager resource_manager;
    std::vector<timeline_callback> timeline_callbacks;
    runtime::decoded_audio main_audio;
    std::string now_playing_path;
    std::string project_path;  // UTF-8, as handed to the last rebuild
    std::string now_playing_clip;
    std::string now_playing_file;
    double now_playing_offset = 0.0;
    std::unique_ptr<runtime::audio_player> main_player;
    std::unordered_map<std::string, timeline_clip_player> clip_players;
    audio_player_backend* audio_output = nullptr;  // not owned
    float wall_seconds = 0.0f;
    float position = 0.0f;
    float previous_wall_seconds = 0.0f;
    float last_frame_time = 0.0f;
    renderer::SceneRenderer software_renderer;
    core::float_data depth;
    engine::playback_state playback_state = engine::playback_state::stopped;
    bool audio_running = false;
    bool players_paused = false;
    renderer::render_perf_breakdown perf = reset_perf();
    framebuffer_layer_render_stats layer_stats{};
    evaluated_scene_state state;
    material_binding_stats binding_stats{};
    std::vector<material_binding_diagnostic> binding_diagnostics;
    timeline_audio_stats audio_stats;

    std::int32_t rebuild_revision = 0;
    // One per reset phase of a rebuild.
    std::int32_t texture_resets = 0;
    std::int32_t scene_resets = 0;
    std::int32_t layer_cache_resets = 0;
    std::int32_t material_cache_resets = 0;
    std::int32_t main_audio_resets = 0;
    std::int32_t fast_sync_count = 0;
    // The scoped resets of fast synchronisation.
    std::int32_t fast_sync_frame_resets = 0;
    std::int32_t fast_sync_material_resets = 0;
    std::int32_t fast_sync_layer_resets = 0;
    std::int32_t fast_sync_audio_resets = 0;
    // Of the last rebuild.
    std::int32_t scene_count = 0;
    std::int32_t textures_built = 0;
    std::int32_t meshes_built = 0;
    std::int32_t mesh_evaluations = 0;
    std::int32_t mesh_cache_hits = 0;
    // Of the last load or rebuild: one line per mesh that could not be built ("Mesh 'id': why"); each is
    // shown empty instead of failing the whole build (an undo may bring back a mesh that never built).
    std::vector<std::string> mesh_build_failures;
    // Logs and records a mesh that could not be built.
    void report_mesh_build_failure(const std::string& id, const std::string& reason);
    // Sounds the preview could not load and plays as silence, "<file>: <reason>", not yet shown to the user:
    // the editor shows and empties the list. A file is listed once while it stays as it was (the same
    // identity, or still missing); loaded again, or changed, it is listed anew when it fails.
    std::vector<std::string> audio_load_failures;
    void report_audio_load_failure(const std::string& file, const core::file_identity& identity,
                                   const std::string& reason);
    void audio_file_loaded(const std::string& file) { audio_failures_listed_.erase(file); }
    // A mesh built after all (an edit mended it, in place of a rebuild): its line goes.
    void forget_mesh_build_failure(const std::string& id);
    bool last_rebuild_reset_audio = false;
    std::string rebuild_project_path;
    std::string last_sync_scope;

    // The final post chain's levels, clamped from the state; its
    // fake_phong_intensity is not used (that value lives below).
    postprocess_values post_levels;
    assets::TemplateRegistry templates;
    renderer::primitive_builder primitive_builder;
    float fake_phong_intensity = 5.6f;
    std::vector<std::string> instance_labels;  // one per mesh instance
    std::vector<std::string> light_names;      // one per light

    // Built by the constructor the application uses; destroyed first, in the
    // reverse order: frame controller, loader, transport, host.
    std::unique_ptr<RuntimeHost> host;
    owned_ptr<playback_transport> transport;
    std::unique_ptr<project_load_controller> loader;
    owned_ptr<runtime_frame_controller> frame_controller;

    // The perf record's reset value.
    static renderer::render_perf_breakdown reset_perf() {
        renderer::render_perf_breakdown perf;
        perf.reset();
        return perf;
    }

private:
    std::unordered_map<std::string, core::file_identity> audio_failures_listed_;
};

}  // namespace velmar::gamedev::engine::playback
