#include "engine/project/stored_bits.h"

#include <sstream>
#include <string>

#include "engine/project/project_file.h"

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

// A snapshot mesh both sides share writes the same text on both: only the rest of the asset is written, so
// an edit elsewhere does not write a big mesh twice.
bool same_asset_bits(const object_asset& a, const object_asset& b) {
    const auto write = [](std::ostream& out, const object_asset& asset) { write_object_asset(out, asset, 1); };
    if (a.editable_mesh.block() != b.editable_mesh.block() || a.editable_topology.block() != b.editable_topology.block())
        return same_text(a, b, write);
    object_asset lean_a = a, lean_b = b;
    lean_a.editable_mesh = lean_b.editable_mesh = renderer::mesh{};
    lean_a.editable_topology = lean_b.editable_topology = editable_mesh_topology{};
    return same_text(lean_a, lean_b, write);
}

template <typename List, typename Same>
bool same_lists(const List& a, const List& b, Same same) {
    if (a.size() != b.size()) return false;  // every record writes a block of its own
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

}  // namespace

bool same_stored_bits(const project& a, const project& b) {
    // Record by record, as a save writes them.
    if (a.version != b.version || a.generator != b.generator || a.created_with != b.created_with || a.name != b.name)
        return false;
    if (!same_text(a.settings, b.settings, [](std::ostream& out, const project_settings& s) { write_settings(out, s); }))
        return false;
    const auto same_texture = [](const texture_asset& x, const texture_asset& y) {
        return same_text(x, y, [](std::ostream& out, const texture_asset& t) { write_texture(out, t, 1); });
    };
    const auto same_audio = [](const audio_track& x, const audio_track& y) {
        return same_text(x, y, [](std::ostream& out, const audio_track& t) { write_audio_track(out, t, 1); });
    };
    const auto same_scene = [](const scene_record& x, const scene_record& y) {
        return same_text(x, y, [](std::ostream& out, const scene_record& s) { write_scene(out, s); });
    };
    return same_lists(a.resources.textures, b.resources.textures, same_texture) &&
           same_lists(a.resources.object_assets, b.resources.object_assets, same_asset_bits) &&
           same_lists(a.resources.audio_tracks, b.resources.audio_tracks, same_audio) &&
           same_lists(a.scenes, b.scenes, same_scene);
}

}  // namespace velmar::gamedev::engine
