#include "engine/project/stored_bits.h"

#include <sstream>
#include <string>

#include "engine/project/project_file.h"
#include "engine/project/same_key_bits.h"

namespace velmar::gamedev::engine {

namespace {

using namespace project_format;

template <typename Record, typename Write>
bool same_text(const Record& a, const Record& b, Write write) {
    std::ostringstream ta, tb;
    write(ta, a);
    write(tb, b);
    return ta.view() == tb.view();
}

// ---- Keys: every field bit for bit (same_key_bits), the text only of a key that differs ----
// Equal bits write equal text, so a key whose fields all match is the same without writing it; one that
// differs in a bit may still write the same text (two NaNs), and only that key is written to tell.

template <typename Key>
void write_key(std::ostream& out, const Key& key) {
    write_keyframe(out, key, 0);
}

// A list both sides still share is the same without a look; a copied one costs one pass over its keys.
template <typename Key>
bool same_keys(const core::cow_vector<Key>& a, const core::cow_vector<Key>& b) {
    if (a.shares_with(b)) return true;
    if (a.size() != b.size()) return false;  // every key writes a block of its own
    const std::size_t n = a.size();
    const Key* x = a.get().data();
    const Key* y = b.get().data();
    for (std::size_t i = next_key_with_other_bytes(x, y, 0, n); i < n; i = next_key_with_other_bytes(x, y, i + 1, n))
        if (!same_key_bits(x[i], y[i]) && !same_text(x[i], y[i], write_key<Key>)) return false;
    return true;
}

// ---- Records: their own lines as text, their keys as above ----

template <typename List, typename Same>
bool same_lists(const List& a, const List& b, Same same) {
    if (a.size() != b.size()) return false;  // every record writes a block of its own
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

bool same_track_keys(const camera_track& a, const camera_track& b) { return same_keys(a.keyframes, b.keyframes); }
bool same_track_keys(const light_track& a, const light_track& b) { return same_keys(a.keyframes, b.keyframes); }
bool same_track_keys(const framebuffer_layer& a, const framebuffer_layer& b) {
    return same_keys(a.keyframes, b.keyframes);
}
bool same_track_keys(const postprocess_track& a, const postprocess_track& b) {
    return same_keys(a.keyframes, b.keyframes);
}
bool same_track_keys(const object_track& a, const object_track& b) {
    return same_keys(a.keyframes, b.keyframes) && same_keys(a.material_keyframes, b.material_keyframes);
}
bool same_track_keys(const audio_track& a, const audio_track& b) {
    return same_keys(a.control_keyframes, b.control_keyframes);
}

template <typename Track>
bool same_lists_of_keys(const std::vector<Track>& a, const std::vector<Track>& b) {
    return same_lists(a, b, [](const Track& x, const Track& y) { return same_track_keys(x, y); });
}

void drop_keys(audio_track& t) { t.control_keyframes.clear(); }

// The scene as a save writes it with every key list left out: what the lists hold is compared apart.
scene_record without_keys(const scene_record& s) {
    scene_record lean = s;
    lean.settings_keyframes.clear();
    for (camera_track& t : lean.camera_tracks) t.keyframes.clear();
    for (light_track& t : lean.light_tracks) t.keyframes.clear();
    for (framebuffer_layer& t : lean.framebuffer_layers) t.keyframes.clear();
    for (postprocess_track& t : lean.postprocess_tracks) t.keyframes.clear();
    for (audio_track& t : lean.audio_clips) drop_keys(t);
    for (object_track& t : lean.object_tracks) {
        t.keyframes.clear();
        t.material_keyframes.clear();
    }
    return lean;
}

bool same_scene(const scene_record& a, const scene_record& b) {
    // The keys first: an edit most often changes one, and a copied list costs less than the text.
    const bool same_counts = a.camera_tracks.size() == b.camera_tracks.size() &&
                             a.light_tracks.size() == b.light_tracks.size() &&
                             a.object_tracks.size() == b.object_tracks.size() &&
                             a.framebuffer_layers.size() == b.framebuffer_layers.size() &&
                             a.postprocess_tracks.size() == b.postprocess_tracks.size() &&
                             a.audio_clips.size() == b.audio_clips.size();
    if (!same_counts || !same_keys(a.settings_keyframes, b.settings_keyframes) ||
        !same_lists_of_keys(a.camera_tracks, b.camera_tracks) || !same_lists_of_keys(a.light_tracks, b.light_tracks) ||
        !same_lists_of_keys(a.object_tracks, b.object_tracks) ||
        !same_lists_of_keys(a.framebuffer_layers, b.framebuffer_layers) ||
        !same_lists_of_keys(a.postprocess_tracks, b.postprocess_tracks) ||
        !same_lists_of_keys(a.audio_clips, b.audio_clips))
        return false;
    return same_text(without_keys(a), without_keys(b),
                     [](std::ostream& out, const scene_record& s) { write_scene(out, s); });
}

bool same_audio(const audio_track& a, const audio_track& b) {
    if (!same_track_keys(a, b)) return false;
    audio_track lean_a = a, lean_b = b;
    drop_keys(lean_a);
    drop_keys(lean_b);
    return same_text(lean_a, lean_b, [](std::ostream& out, const audio_track& t) { write_audio_track(out, t, 1); });
}

}  // namespace

// A snapshot mesh both sides share writes the same text on both: only the rest of the asset is written, so
// an edit elsewhere does not write a big mesh twice.
bool same_stored_bits(const object_asset& a, const object_asset& b) {
    const auto write = [](std::ostream& out, const object_asset& asset) { write_object_asset(out, asset, 1); };
    if (a.editable_mesh.block() != b.editable_mesh.block() || a.editable_topology.block() != b.editable_topology.block())
        return same_text(a, b, write);
    object_asset lean_a = a, lean_b = b;
    lean_a.editable_mesh = lean_b.editable_mesh = renderer::mesh{};
    lean_a.editable_topology = lean_b.editable_topology = editable_mesh_topology{};
    return same_text(lean_a, lean_b, write);
}

bool same_stored_bits(const texture_asset& a, const texture_asset& b) {
    return same_text(a, b, [](std::ostream& out, const texture_asset& t) { write_texture(out, t, 1); });
}

bool same_stored_bits(const project& a, const project& b) {
    // Record by record, as a save writes them.
    if (a.version != b.version || a.generator != b.generator || a.created_with != b.created_with || a.name != b.name)
        return false;
    if (!same_text(a.settings, b.settings, [](std::ostream& out, const project_settings& s) { write_settings(out, s); }))
        return false;
    const auto same_texture = [](const texture_asset& x, const texture_asset& y) { return same_stored_bits(x, y); };
    const auto same_asset = [](const object_asset& x, const object_asset& y) { return same_stored_bits(x, y); };
    return same_lists(a.resources.textures, b.resources.textures, same_texture) &&
           same_lists(a.resources.object_assets, b.resources.object_assets, same_asset) &&
           same_lists(a.resources.audio_tracks, b.resources.audio_tracks, same_audio) &&
           same_lists(a.scenes, b.scenes, same_scene);
}

}  // namespace velmar::gamedev::engine
