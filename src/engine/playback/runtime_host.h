#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/float_data.h"
#include "core/large_storage.h"
#include "core/pixel_data.h"
#include "engine/effects/effect_cache.h"
#include "engine/effects/effect_framebuffer_layer.h"
#include "engine/effects/image_layer_run.h"
#include "engine/playback/built_meshes_memo.h"
#include "engine/playback/decoded_clip_memo.h"
#include "engine/playback/owned_sky_snapshot.h"
#include "engine/playback/playback_frame.h"
#include "engine/playback/runtime_host_callbacks.h"
#include "engine/playback/sky_picture_cache.h"
#include "engine/project/record_ids.h"
#include "engine/timeline/evaluated_scene_state.h"
#include "engine/timeline/framebuffer_layer_evaluation.h"
#include "renderer/bump_height_cache.h"
#include "renderer/render_perf_breakdown.h"
#include "renderer/scene.h"

namespace velmar::gamedev::engine {
struct project;
}
namespace velmar::gamedev::engine::assets {
class TemplateRegistry;
}
namespace velmar::gamedev::renderer {
struct primitive_builder;
}

namespace velmar::gamedev::engine::playback {

struct runtime_context;
struct evaluated_scene_state;

// What a host works on; nothing here is owned by the host.
struct runtime_host_dependencies {
    runtime_context* context = nullptr;
    engine::project* project = nullptr;
    assets::TemplateRegistry* templates = nullptr;
    renderer::primitive_builder* primitive_builder = nullptr;
    float* fake_phong_intensity = nullptr;
    std::vector<std::string>* instance_labels = nullptr;
    std::vector<std::string>* light_names = nullptr;
};

// A bump image as it was at one revision.
struct bump_cache_key {
    const core::pixel_data* pixels = nullptr;
    std::uint64_t revision = 0;

    friend bool operator==(const bump_cache_key&, const bump_cache_key&) = default;
};

struct bump_cache_key_hash {
    std::size_t operator()(const bump_cache_key& key) const {
        const std::size_t a = std::hash<const void*>{}(key.pixels);
        const std::size_t b = std::hash<std::uint64_t>{}(key.revision);
        return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    }
};

// Turns a project into the runtime state of its context and keeps that state
// in step with edits; owns the caches and scratch buffers of rendering.
class RuntimeHost {
public:
    using owned_sky_snapshot = playback::owned_sky_snapshot;

    RuntimeHost(const runtime_host_dependencies& dependencies, runtime_host_callbacks callbacks);
    RuntimeHost(const RuntimeHost&) = delete;
    RuntimeHost& operator=(const RuntimeHost&) = delete;

    // Builds every texture and mesh of the project into the context, then
    // evaluates at 0. A mesh that cannot be built is drawn empty and listed in
    // the context's mesh_build_failures; any other failure leaves the runtime
    // empty and not ready: the result is false and the reason goes to *error.
    bool rebuild(const std::filesystem::path& project_file, std::string* error, bool reset_audio, bool keep_textures);
    // The reset phase of a rebuild. Keeps the sky snapshot; keeps the main
    // audio unless reset_audio.
    void rebuild_resources(bool reset_audio, bool keep_textures);
    // Drops the caches this kind of edit can have made stale; callers re-evaluate.
    void fast_sync(timeline_change_kind kind);
    void reset_material_caches();
    void reset_layer_caches();
    void reset_timeline_audio();

    // The project evaluated at t; writes nothing (the resource manager locks its own maps), so the
    // staged load may run it on a worker while the main thread owns the runtime.
    evaluated_scene_state evaluate(double t) const;
    // Evaluates the project at t into the context's state, prepares the scene
    // from it and, when asked, brings the timeline audio in step.
    const evaluated_scene_state& evaluate_at(double t, bool update_audio, bool force_audio_seek);
    // Copies an evaluated state into the renderer's scene: camera, lighting,
    // lights, one instance per object with its material, post levels and sky.
    void prepare_scene(const evaluated_scene_state& state);
    // The same with a given sky image (environment and ambient source) in
    // place of the state's sky snapshot.
    void prepare_scene(const evaluated_scene_state& state, std::shared_ptr<const core::pixel_data> sky);

    // The shared height map of a bump image at one revision, made on first use.
    std::shared_ptr<const renderer::bump_height_cache> bump_heights(const core::pixel_data& texture,
                                                                    std::uint64_t revision);
    // Adds the prepared instances' height maps to transition_bumps.
    void hold_bump_heights();

    // The environment image of the state's sky through its scene's slot of `sky_caches` (scene_sky.h).
    std::shared_ptr<const core::pixel_data> sky_snapshot(const evaluated_scene_state& state);

    // Keeps one player per sounding timeline audio clip of the state in step with the transport:
    // carry-over across keys, crossfades, seeks on jumps, retirement and the statistics.
    void update_timeline_audio(const evaluated_scene_state& state, bool force_seek);

    // One playback frame into target: evaluation at t, a crossfade or the
    // active scene with its layers, then the layers of the other active
    // scenes. Seconds since the previous frame while playing, else 0.
    float render_frame(float t, core::pixel_data* target, const playback_frame_callbacks& callbacks,
                       bool update_audio);
    // The state's 3D picture with its sky and the scene's layers around it.
    renderer::scene_stats render_scene(const evaluated_scene_state& state, core::pixel_data* target,
                                       core::float_data& depth, const playback_frame_callbacks& callbacks, double t,
                                       renderer::render_perf_breakdown* perf);
    // The current crossfade; false when there is none to draw.
    bool render_scene_transition(core::pixel_data* target, const playback_frame_callbacks& callbacks, double t);
    // The layers of every other scene active at t (not their 3D pictures).
    void draw_scene_layers(core::pixel_data* target, double t, std::size_t current);

private:
    void build_textures(const std::filesystem::path& project_file);
    void build_meshes();
    void drop_partial_build();
    // The decoded sound of the clip players about to go, for the next update to take back.
    void set_aside_clip_audio();
    void clear_scene_contents();  // meshes, instances, lights, Phong lookup
    void clear_current_state();   // the evaluated state and what preparation copied from it
    // The runtime's post levels from a state's post values, clamped.
    void set_post_levels(const postprocess_values& post);
    // Starts on the pool's background job the effect pictures render_scene would render up front
    // for the state into a target like `target`, its layers evaluated into transition_layers; none
    // when its post chain flattens it.
    void start_transition_prerender(const evaluated_scene_state& state, const core::pixel_data* target,
                                    const playback_frame_callbacks& callbacks, double t);

public:
    runtime_host_dependencies deps;
    runtime_host_callbacks callbacks;
    std::vector<std::uint8_t> effect_scratch;
    core::large_bytes layer_scratch;
    core::large_bytes scene_picture;  // the 3D picture of a scene layer blended below opacity 1 or not "normal"
    std::vector<std::uint8_t> transition_from;
    core::large_bytes transition_to;
    core::float_data transition_depth;
    // A crossfade's two scenes evaluated over the last frame's, so a steady crossfade reuses their storage.
    evaluated_scene_state transition_from_state;
    evaluated_scene_state transition_to_state;
    // The height maps of both scenes of the last crossfade frame: the prepared scene swaps between
    // them and back each frame, and would otherwise drop one scene's maps and rebuild them.
    std::vector<std::shared_ptr<const renderer::bump_height_cache>> transition_bumps;
    framebuffer_layer_effect_cache effect_cache;
    image_layer_run layer_run;  // a frame's CPU layers drawn a run at a time
    std::uint64_t frame_counter = 0;  // one per rendered frame; ages the effect cache
    // Luminance maps by image and revision; the instances hold the only strong references.
    std::unordered_map<bump_cache_key, std::weak_ptr<const renderer::bump_height_cache>, bump_cache_key_hash>
        bump_cache;
    // One sky snapshot slot per scene index, so a crossfade between two skies keeps both; kept across resets.
    std::map<std::uint64_t, std::shared_ptr<owned_sky_snapshot>> sky_caches;
    // The texture sky of a still view, copied in place of drawing it again.
    sky_picture_cache sky_picture;
    // The last whole mesh build, reused by a rebuild that changed none of its sources.
    built_meshes_memo meshes_memo;
    decoded_clip_memo clip_audio_memo;
    // A scene frame's evaluated layers, their drawing order, the effects rendered up front and the
    // accelerator's batch, kept so steady frames reuse their storage.
    struct scene_frame_layers {
        evaluated_layer_list evaluated;
        std::vector<const framebuffer_layer*> order;
        std::vector<const framebuffer_layer*> precache;
        std::vector<const framebuffer_layer*> batch;
    };
    scene_frame_layers frame_layers;
    scene_frame_layers transition_layers;  // the second scene's of a crossfade, swapped in while it is drawn
    // The last frame's instances while prepare_scene makes the new ones (empty otherwise).
    std::vector<renderer::mesh_instance> previous_instances;
    // Effect pictures rendered by the pool's idle threads while this thread draws something else
    // (a scene's 3D picture, or a crossfade's first scene). Last: destroyed first, it waits for
    // pictures under way, which read the layer lists above.
    background_effect_prerender background_prerender;
};

}  // namespace velmar::gamedev::engine::playback
