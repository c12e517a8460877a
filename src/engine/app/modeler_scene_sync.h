#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "core/pixel_data.h"
#include "engine/playback/asset_origin.h"

namespace velmar::gamedev::engine {

struct project;
struct modifier;

namespace playback {
struct runtime_context;
}

// What the sync reads besides the runtime context (its scene, camera, names and audio) and
// what it writes. Nothing here is owned.
struct modeler_scene_sync_sources {
    playback::runtime_context* runtime = nullptr;
    engine::project* project = nullptr;
    const std::unordered_map<const core::pixel_data*, std::string>* texture_names = nullptr;
    const std::unordered_map<const core::pixel_data*, TextureOrigin>* texture_origins = nullptr;
    const std::unordered_map<std::uint64_t, MeshOrigin>* mesh_origins = nullptr;
    std::function<void()> rebuild_timeline_entries;  // may be empty
};

// Writes the runtime's scene (camera, lights, instances, render settings, main audio) back into
// the project, in place when the project's single scene matches it, else by replacing the whole
// project with a one-scene demo project built from it. Only a scene that did not come from this
// project is written back (the runtime's scene_outside_project flag): one that a build of the
// project made already is the project, and writing it back would move camera keys, bake the
// playing pose into keyframe 0 and advance every phase at each save. Main thread only.
class modeler_scene_sync {
public:
    explicit modeler_scene_sync(modeler_scene_sync_sources sources);

    // True when sync_to_project would write anything: a built runtime scene from outside.
    bool wants_write_back() const;
    // Writes the runtime scene back when wants_write_back holds; the project then holds the
    // runtime scene, so the flag is cleared. True when anything was written.
    bool sync_to_project();
    // Replaces the project by "Demo Project" made from the runtime scene.
    void build_demo_project();

private:
    void update_scene_in_place();

    modeler_scene_sync_sources sources_;
};

// Carries into the modifier's phase the part of its motion that has played up to t, so that
// keyframes written at time 0 go on from the same pose.
void advance_modifier_phase(modifier& m, float t);

}  // namespace velmar::gamedev::engine
