/*
 * Rebuilds what the runtime plays from a loaded project, and resets narrower parts of it after a
 * timeline edit. A full rebuild clears derived state first, then makes textures, then meshes, then
 * evaluates the scene at time zero; a failure on the way empties the scene again. The lighter path
 * maps the kind of change to material, layer, audio and frame resets, without building assets.
 * Both work on the shared runtime context and count their resets there. Decoded clip audio and
 * built meshes are held in memos, so that later work can reuse them.
 */
#include <exception>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/texture_asset_builder.h"
#include "engine/meshes/mesh_asset_evaluation.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_host.h"
#include "engine/playback/texture_retention.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Empties a buffer and gives its storage back.
template <class T, class A>
void release(std::vector<T, A>& buffer) {
    // The unnamed vector takes the old storage and frees it at the end of the statement; clear()
    // would leave the capacity allocated.
    std::vector<T, A>().swap(buffer);
}

// Saturates instead of wrapping negative: 12 stays 12, while 3,000,000,000 becomes 2,147,483,647.
std::int32_t clamp_count(std::uint64_t n) {
    return n > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(n);
}

std::string utf8_path(const std::filesystem::path& path) {
    // In C++20 u8string() yields char8_t units, which do not convert to std::string directly, so
    // they are copied one by one with their byte values unchanged.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// An unset callback is skipped, but its arguments are still evaluated at the call site, so they
// must be valid either way.
template <class F, class... Args>
void call_if_set(const F& f, Args&&... args) {
    if (f) f(std::forward<Args>(args)...);
}

}  // namespace

// Returns true when no exception got out of the build steps. A project without scenes also
// succeeds, yet leaves ready false because there is nothing to evaluate. The text written to error
// is empty on success, and error may be null.
bool RuntimeHost::rebuild(const std::filesystem::path& project_file, std::string* error, bool reset_audio,
                          bool keep_textures) {
    runtime_context& ctx = *deps.context;
    project& p = *deps.project;
    // Nothing may draw from a runtime that is only partly rebuilt.
    ctx.ready = false;
    ctx.scene_outside_project = false;
    ctx.project_path = utf8_path(project_file);
    // Raised before any step that may throw inside the try block, so failed rebuilds count as
    // revisions too.
    ++ctx.rebuild_revision;
    ctx.rebuild_project_path = ctx.project_path;
    ctx.last_rebuild_reset_audio = reset_audio;
    ctx.scene_count = clamp_count(p.scenes.size());
    ctx.textures_built = 0;
    ctx.meshes_built = 0;
    ctx.mesh_evaluations = 0;
    ctx.mesh_cache_hits = 0;

    std::string failure;
    try {
        rebuild_resources(reset_audio, keep_textures);
        build_textures(project_file);
        if (!p.scenes.empty()) {
            build_meshes();
            // Set before the first evaluation; if that throws, drop_partial_build takes it back.
            ctx.ready = true;
            evaluate_at(0.0, false, false);
        }
    } catch (const std::exception& e) {
        failure = e.what();
        // An empty string means success below, so an exception without a message needs a text of
        // its own.
        if (failure.empty()) failure = "runtime rebuild failed";
    } catch (...) {
        failure = "runtime rebuild failed";
    }
    if (!failure.empty()) drop_partial_build();
    if (error != nullptr) *error = failure;
    // The timeline, editors and stats are refreshed after a failure as well, so they show the
    // emptied state.
    call_if_set(callbacks.rebuild_timeline_entries);
    call_if_set(callbacks.refresh_editors);
    call_if_set(callbacks.refresh_stats);
    return failure.empty();
}

// Runs after rebuild_resources has settled which textures stay in the manager. Those still current
// are left as they are, but are counted and announced through the callbacks like new ones.
void RuntimeHost::build_textures(const std::filesystem::path& project_file) {
    runtime_context& ctx = *deps.context;
    assets::resource_manager& resources = ctx.resource_manager;
    for (const texture_asset& record : deps.project->resources.textures) {
        // A kept texture made from a file is made again once the file is another.
        if (!assets::built_texture_current(*deps.templates, resources, record, project_file)) {
            assets::build_texture_asset(*deps.templates, resources, record, project_file);
        }
        ++ctx.textures_built;
        // The manager keeps the record alive while the callbacks run.
        const std::shared_ptr<core::pixel_data> built = resources.find_texture_with_revision(record.id).texture;
        // A record without a resulting texture has been counted already, but gets no callbacks.
        if (!built) continue;
        call_if_set(callbacks.texture_built, built.get(), record.id);
        call_if_set(callbacks.texture_origin, built.get(), TextureOrigin{record.params});
    }
}

// Appends one mesh per object asset, in asset order. Textures must be built first, since the
// resource manager is an input both to the memo check and to the mesh builder.
void RuntimeHost::build_meshes() {
    runtime_context& ctx = *deps.context;
    project& p = *deps.project;
    const std::size_t first = ctx.scene.meshes.size();
    // A null result means the memo does not fit and everything is built anew. Otherwise kept mesh
    // i belongs to object asset i, and the evaluation counters stay at the zero set by rebuild.
    if (const std::vector<renderer::mesh>* kept = meshes_memo.reuse(p.resources, ctx.resource_manager)) {
        ctx.mesh_build_failures = meshes_memo.failures();
        for (std::size_t i = 0; i < kept->size(); ++i) {
            const std::uint64_t index = ctx.scene.meshes.size();
            ctx.scene.meshes.push_back((*kept)[i]);
            ++ctx.meshes_built;
            const object_asset& asset = p.resources.object_assets[i];
            call_if_set(callbacks.mesh_origin, index, MeshOrigin{asset.params, asset.shader_id});
        }
        return;
    }
    // Dropped before building, so an exception that escapes the loop cannot leave an outdated memo
    // behind.
    meshes_memo.clear();
    ctx.mesh_build_failures.clear();
    // One cache serves the whole loop, so its totals cover all assets.
    assets::mesh_build_cache cache;
    for (object_asset& asset : p.resources.object_assets) {
        renderer::mesh built;
        try {
            built = assets::build_object_asset_mesh(*deps.templates, *deps.primitive_builder, ctx.resource_manager,
                                                    asset, &p.resources, &cache, {});
        } catch (const std::exception& e) {
            // As at load: the mesh is drawn empty and reported, and the rest of the scene is built as ever.
            ctx.report_mesh_build_failure(asset.id, e.what());
            // Without these resets the asset could still carry the result of an earlier build
            // while the scene holds an empty mesh.
            asset.evaluated_mesh = core::copy_on_write<renderer::mesh>();
            asset.evaluated_topology = core::copy_on_write<editable_mesh_topology>();
        }
        // Taken before the push, so it is the new mesh's own position. Failed assets are pushed
        // too, which keeps later positions in step: starting from an empty scene, the third asset
        // has index 2 even if the second failed.
        const std::uint64_t index = ctx.scene.meshes.size();
        ctx.scene.meshes.push_back(std::move(built));
        ++ctx.meshes_built;
        call_if_set(callbacks.mesh_origin, index, MeshOrigin{asset.params, asset.shader_id});
    }
    ctx.mesh_evaluations = clamp_count(cache.evaluations);
    ctx.mesh_cache_hits = clamp_count(cache.cache_hits);
    // Copies just the meshes added here, from first onwards, so that positions in the memo match
    // object_assets.
    meshes_memo.keep(p.resources, ctx.resource_manager,
                     std::vector<renderer::mesh>(ctx.scene.meshes.begin() + static_cast<std::ptrdiff_t>(first),
                                                 ctx.scene.meshes.end()),
                     ctx.mesh_build_failures);
}

// Must run before clip_players is cleared, as it reads the audio from there. The memo is emptied
// first, so it ends up with the audio of the present players, less those that failed to load.
void RuntimeHost::set_aside_clip_audio() {
    clip_audio_memo.clear();
    for (const auto& [key, e] : deps.context->clip_players)
        if (!e.load_failed) clip_audio_memo.keep(e.file, e.decoded_from, e.audio);
}

// Textures in the resource manager and the build counters are left alone.
void RuntimeHost::drop_partial_build() {
    deps.context->ready = false;
    clear_scene_contents();
    clear_current_state();
    bump_cache.clear();
    transition_bumps.clear();
}

void RuntimeHost::clear_scene_contents() {
    renderer::scene& sc = deps.context->scene;
    release(sc.meshes);
    release(sc.instances);
    release(sc.lights);
    // The owner and the plain pointer go together, so the pointer cannot outlast the texture it
    // refers to.
    sc.fake_phong_texture_owner.reset();
    sc.fake_phong_texture = nullptr;
}

void RuntimeHost::clear_current_state() {
    runtime_context& ctx = *deps.context;
    ctx.state = evaluated_scene_state{};
    transition_from_state = evaluated_scene_state{};
    transition_to_state = evaluated_scene_state{};
    ctx.binding_stats = material_binding_stats{};
    ctx.binding_diagnostics.clear();
    // no_index marks that no instance is chosen; an old index could point past the end of the
    // emptied instance list.
    ctx.primary_instance = no_index;
    ctx.secondary_instance = no_index;
    ctx.reflection_instance = no_index;
    deps.instance_labels->clear();
    deps.light_names->clear();
}

void RuntimeHost::rebuild_resources(bool reset_audio, bool keep_textures) {
    runtime_context& ctx = *deps.context;

    if (keep_textures) {
        std::vector<std::string> ids;
        ids.reserve(deps.project->resources.textures.size());
        for (const texture_asset& t : deps.project->resources.textures) ids.push_back(t.id);
        // Textures are handed over by project id rather than cleared; build_textures then remakes
        // any that are no longer current.
        retain_project_textures(ctx.resource_manager, ids);
    } else {
        ctx.resource_manager.clear();
    }
    ++ctx.texture_resets;

    clear_scene_contents();
    ++ctx.scene_resets;

    release(effect_scratch);
    release(layer_scratch);
    effect_cache.clear();
    sky_picture.clear();
    ++ctx.layer_cache_resets;

    bump_cache.clear();
    transition_bumps.clear();
    ++ctx.material_cache_resets;

    release(transition_from);
    release(transition_to);
    transition_depth = core::float_data{};
    ctx.last_scene_stats = renderer::scene_stats{};
    ctx.perf = runtime_context::reset_perf();
    ctx.layer_stats = framebuffer_layer_render_stats{};
    ctx.reset_audio_stats();
    clear_current_state();

    // Players are stopped first, then their audio is kept or dropped, and last the entries
    // themselves are removed.
    ctx.stop_clip_players();
    // A rebuild that lets the sound go (a project replaced) keeps none of it.
    if (reset_audio)
        clip_audio_memo.clear();
    else
        set_aside_clip_audio();
    ctx.clip_players.clear();

    // Without reset_audio the main player and its samples survive the rebuild.
    if (reset_audio) {
        ctx.main_player.reset();
        ctx.main_audio.reset();
        release(ctx.main_audio.samples);
        ++ctx.main_audio_resets;
    }

    ctx.now_playing_path.clear();
    ctx.now_playing_clip.clear();
    ctx.now_playing_file.clear();
    ctx.now_playing_offset = 0.0;
    ctx.audio_running = false;
    ctx.players_paused = false;
}

void RuntimeHost::fast_sync(timeline_change_kind kind) {
    runtime_context& ctx = *deps.context;
    ctx.last_sync_scope = std::string(timeline_change_kind_name(kind));
    const auto k = static_cast<std::int32_t>(kind);
    // These two values record their scope name and end here, without counting as a sync.
    if (k == 0 || k == 1) return;
    ++ctx.fast_sync_count;
    // Each flag stands for one group of resets. Past the early return, a material change sets
    // material and frame, so layer caches and clip players stay; a value change sets all four. An
    // unlisted kind is counted but resets nothing.
    bool material = false;
    bool layers = false;
    bool audio = false;
    bool frame = false;
    switch (kind) {
        case timeline_change_kind::scene_structure:
        case timeline_change_kind::track_structure:
        case timeline_change_kind::value:
            material = layers = audio = frame = true;
            break;
        case timeline_change_kind::transform:
        case timeline_change_kind::marker:
            frame = true;
            break;
        case timeline_change_kind::material:
            material = frame = true;
            break;
        case timeline_change_kind::audio:
            audio = true;
            break;
        case timeline_change_kind::framebuffer:
        case timeline_change_kind::postprocess:
            layers = frame = true;
            break;
        default:
            break;
    }
    if (material) reset_material_caches();
    if (layers) reset_layer_caches();
    if (audio) reset_timeline_audio();
    if (frame) {
        ctx.last_scene_stats = renderer::scene_stats{};
        ctx.perf = runtime_context::reset_perf();
        ++ctx.fast_sync_frame_resets;
    }
}

void RuntimeHost::reset_material_caches() {
    runtime_context& ctx = *deps.context;
    bump_cache.clear();
    transition_bumps.clear();
    ctx.binding_stats = material_binding_stats{};
    ctx.binding_diagnostics.clear();
    ++ctx.material_cache_resets;
    ++ctx.fast_sync_material_resets;
}

// Scratch buffers and transition frames give their memory back, so they have to be sized again
// before their next use.
void RuntimeHost::reset_layer_caches() {
    runtime_context& ctx = *deps.context;
    release(effect_scratch);
    release(layer_scratch);
    effect_cache.clear();
    release(transition_from);
    release(transition_to);
    transition_depth = core::float_data{};
    ++ctx.layer_cache_resets;
    ++ctx.fast_sync_layer_resets;
}

// Follows the same stop, set aside, clear order as a full rebuild, but does not touch the main
// player or its samples.
void RuntimeHost::reset_timeline_audio() {
    runtime_context& ctx = *deps.context;
    ctx.stop_clip_players();
    set_aside_clip_audio();
    ctx.clip_players.clear();
    ctx.now_playing_clip.clear();
    ctx.now_playing_file.clear();
    ctx.now_playing_offset = 0.0;
    ctx.audio_running = false;
    ctx.players_paused = false;
    ctx.reset_audio_stats();
    ++ctx.fast_sync_audio_resets;
}

}  // namespace velmar::gamedev::engine::playback
