/*
 * Estimates how many bytes a project holds, inline and on the heap. A bytes overload returns the
 * heap memory its value owns beyond its own size; the inline size is counted by the list or block
 * that stores the value, and by sizeof(project) at the root. deep_bytes joins the two by adding a
 * list's capacity to the heap memory of its elements. Memory that copies of a project share is
 * reported as separate blocks through g_shared, which project_memory_bytes sets before the walk
 * and clears after it.
 */
#include "engine/editing/project_memory.h"

#include <memory>
#include <string>
#include <vector>

namespace velmar::gamedev::engine {

namespace {

// The shared blocks met during one walk; null when the caller does not want them.
thread_local std::vector<shared_block>* g_shared = nullptr;

// 15 is the inline capacity in libstdc++ and the MSVC library. A heap buffer also holds the
// terminator, so capacity 31 counts as 32 and capacity 15 as 0.
std::size_t bytes(const std::string& s) {
    // Short strings live inside the object.
    return s.capacity() > 15 ? s.capacity() + 1 : 0;
}

template <typename T>
std::size_t list_bytes(const std::vector<T>& v) {
    // Uses capacity, not size, since reserved slots take memory too: 5 elements of 16 bytes in a
    // list with room for 8 count as 128.
    return v.capacity() * sizeof(T);
}

std::size_t bytes(const parameter& p) {
    std::size_t n = bytes(p.name);
    if (const auto* s = std::get_if<std::string>(&p.value)) n += bytes(*s);
    return n;
}

// Declared ahead of the overloads below, which call them for nested lists.
template <typename T>
std::size_t deep_bytes(const std::vector<T>& v);
template <typename T>
std::size_t deep_bytes(const core::cow_vector<T>& v);

std::size_t bytes(const modifier_effect& e) { return bytes(e.id) + bytes(e.name); }
std::size_t bytes(const modifier& m) { return bytes(m.id) + bytes(m.name) + deep_bytes(m.effects); }
// These keyframes add nothing beyond their slot, which the list's capacity already covers. A
// string or list added to one would have to be counted here.
std::size_t bytes(const camera_keyframe&) { return 0; }
std::size_t bytes(const light_keyframe&) { return 0; }
std::size_t bytes(const object_keyframe&) { return 0; }
std::size_t bytes(const postprocess_keyframe&) { return 0; }
std::size_t bytes(const audio_control_keyframe&) { return 0; }
std::size_t bytes(const scene_settings& s) {
    std::size_t n = bytes(s.sky_source) + bytes(s.sky_render_mode) + bytes(s.sky_texture_id);
    for (const std::string& id : s.sky_cubemap_ids) n += bytes(id);
    return n;
}
std::size_t bytes(const scene_settings_keyframe& k) { return bytes(k.values); }
std::size_t bytes(const material_fields& m) {
    return bytes(m.shader_id) + bytes(m.env_texture_id) + bytes(m.bump_texture_id) + bytes(m.caustics_texture_id) +
           bytes(m.caustics_projection);
}
// The cast selects the material_fields overload; without it the call would pick this overload
// again and never end.
std::size_t bytes(const material_keyframe& k) { return bytes(static_cast<const material_fields&>(k)); }
std::size_t bytes(const framebuffer_layer_keyframe& k) { return deep_bytes(k.state.params); }
std::size_t bytes(const timeline_clip& c) { return bytes(c.id) + bytes(c.source_id) + bytes(c.target_id) + bytes(c.name); }

template <typename Track>
std::size_t track_bytes(const Track& t) {
    return bytes(t.id) + bytes(t.name) + deep_bytes(t.keyframes) + deep_bytes(t.modifiers);
}
std::size_t bytes(const camera_track& t) { return track_bytes(t); }
std::size_t bytes(const light_track& t) { return track_bytes(t); }
std::size_t bytes(const object_track& t) {
    return track_bytes(t) + bytes(t.mesh_asset_id) + bytes(static_cast<const material_fields&>(t)) +
           deep_bytes(t.material_keyframes);
}
std::size_t bytes(const postprocess_track& t) { return bytes(t.id) + bytes(t.name) + deep_bytes(t.keyframes); }
std::size_t bytes(const framebuffer_layer& l) {
    return track_bytes(l) + bytes(l.source_asset_id) + bytes(l.effect_id) + deep_bytes(l.params);
}

std::size_t bytes(const runtime::decoded_audio& d) {
    std::size_t n = list_bytes(d.samples) + bytes(d.title) + bytes(d.artist) + bytes(d.album) + bytes(d.genre) +
                    bytes(d.comment);
    // The clip is not part of the returned sum. Its block includes the pcm_clip object itself,
    // which lives behind the pointer and not inside d.
    if (d.clip && g_shared != nullptr) {
        g_shared->push_back({d.clip.get(), sizeof(runtime::pcm_clip) + d.clip->data.capacity()});
    }
    return n;
}
std::size_t bytes(const audio_track& a) {
    return bytes(a.id) + bytes(a.source_audio_id) + bytes(a.name) + bytes(a.path) + deep_bytes(a.control_keyframes) +
           bytes(a.decoded);
}

std::size_t bytes(const renderer::mesh& m) {
    std::size_t n = list_bytes(m.vertices) + list_bytes(m.triangles) + list_bytes(m.material_textures) +
                    list_bytes(m.material_texture_owners);
    for (const std::string& id : m.material_texture_ids) n += bytes(id);
    return n + list_bytes(m.material_texture_ids);
}
std::size_t bytes(const editable_mesh_topology& t) {
    return list_bytes(t.vertex_ids) + list_bytes(t.logical_ids) + list_bytes(t.face_corner_ids) +
           list_bytes(t.face_ids) + list_bytes(t.edges);
}
// Meshes and topologies are shared by copies of their asset until written.
template <typename T>
std::size_t shared_bytes(const core::copy_on_write<T>& value) {
    // sizeof(T) is added because the object sits in the shared block. A block met twice in one
    // walk is listed twice with the same address, so merging duplicates is left to the caller.
    if (value.block() != nullptr && g_shared != nullptr) g_shared->push_back({value.block(), sizeof(T) + bytes(value.get())});
    return 0;
}

std::size_t bytes(const mesh_recipe_operator& op) {
    return bytes(op.id) + bytes(op.type) + deep_bytes(op.params) + bytes(op.secondary_mesh_id) +
           deep_bytes(op.operand_operators);
}
std::size_t bytes(const object_asset& a) {
    return bytes(a.id) + bytes(a.name) + bytes(a.group) + bytes(a.source_object_id) + deep_bytes(a.params) +
           bytes(a.recipe.source.primitive) + deep_bytes(a.recipe.source.params) + deep_bytes(a.recipe.operators) +
           shared_bytes(a.editable_mesh) + shared_bytes(a.evaluated_mesh) + shared_bytes(a.editable_topology) +
           shared_bytes(a.evaluated_topology) + bytes(a.shader_id);
}
std::size_t bytes(const texture_asset& t) { return bytes(t.id) + bytes(t.name) + deep_bytes(t.params); }

std::size_t bytes(const scene_record& s) {
    std::size_t n = bytes(s.id) + bytes(s.name) + bytes(s.settings) + deep_bytes(s.settings_keyframes) +
                    deep_bytes(s.camera_tracks) + deep_bytes(s.object_tracks) + deep_bytes(s.light_tracks) +
                    deep_bytes(s.framebuffer_layers) + deep_bytes(s.postprocess_tracks) + deep_bytes(s.audio_clips) +
                    deep_bytes(s.animation_clips) + deep_bytes(s.material_clips) + list_bytes(s.texture_refs);
    for (const std::string& r : s.texture_refs) n += bytes(r);
    return n;
}

// Must stay below the bytes overloads: those in an unnamed namespace are found by ordinary lookup
// at this definition, so one added further down would not be seen.
template <typename T>
std::size_t deep_bytes(const std::vector<T>& v) {
    std::size_t n = list_bytes(v);
    for (const T& x : v) n += bytes(x);
    return n;
}

// A list copies of the project share: a block of its own when the caller collects them, else
// part of this project. Lists inside it report their own blocks.
template <typename T>
std::size_t deep_bytes(const core::cow_vector<T>& v) {
    if (v.block() == nullptr) return 0;
    if (g_shared == nullptr) return deep_bytes(v.get());
    // Reserved before the walk: the walk appends the blocks inside this one.
    const std::size_t at = g_shared->size();
    // The size is filled in through the index after the walk, since nested pushes may reallocate
    // the vector and break a reference. With 3 blocks already listed, this one takes index 3 and
    // those inside it follow from 4.
    g_shared->push_back({v.block(), 0});
    // Nested shared lists return 0 here, so their memory counts in their own block and not in this
    // one as well.
    const std::size_t n = sizeof(std::vector<T>) + deep_bytes(v.get());
    (*g_shared)[at].bytes = n;
    return 0;
}

}  // namespace

// With a shared list, the result leaves out the shared blocks, which are appended to whatever the
// list already holds. With null, copy-on-write lists count in the result.
std::size_t project_memory_bytes(const project& p, std::vector<shared_block>* shared) {
    g_shared = shared;
    std::size_t n = sizeof(project) + bytes(p.generator) + bytes(p.created_with) + bytes(p.name) +
                    bytes(p.settings.app_icon_path) + bytes(p.settings.splash_image_path) + bytes(p.settings.notes) +
                    list_bytes(p.settings.resource_search_root);
    for (const std::string& r : p.settings.resource_search_root) n += bytes(r);
    n += deep_bytes(p.resources.object_assets) + deep_bytes(p.resources.textures) +
         deep_bytes(p.resources.audio_tracks) + deep_bytes(p.scenes);
    // Keeps the thread's pointer from outliving the caller's vector.
    g_shared = nullptr;
    return n;
}

}  // namespace velmar::gamedev::engine
