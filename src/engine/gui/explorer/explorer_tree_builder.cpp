/*
 * Writes a project into the nodes of the explorer's tree view, touching only what differs from the
 * last update. update decides whether the view's own nodes can be reused or fresh roots are
 * needed, then walks resources and scenes. arrange_scenes must run before put_scene, because it
 * brings the rows and scenes_ in step with the project's scenes. put_scene hands track groups to
 * put_tracks, which hands keyframes to put_keyframes. They share text buffers: scene, group and
 * track ids stay set while the levels below build on them.
 */
#include "engine/gui/explorer/explorer_tree_builder.h"

#include <charconv>
#include <iterator>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "engine/gui/explorer/explorer_node_text.h"
#include "engine/project/project.h"
#include "engine/project/same_key_bits.h"

namespace velmar::gamedev::engine::gui {

namespace {

using tree_node = explorer_tree_builder::tree_node;

// The text in `out`, its old content replaced.
template <typename... Args>
std::string_view fill(std::string& out, fmt::format_string<Args...> form, Args&&... args) {
    // The view returned points into out, so it holds until the next fill of the same string; calls
    // that need an id, a label and a detail at once use different buffers.
    out.clear();
    fmt::format_to(std::back_inserter(out), form, std::forward<Args>(args)...);
    return out;
}

// Writes only a differing text, into the storage the string already has.
void set_text(std::string& s, std::string_view value) {
    if (std::string_view(s) != value) s.assign(value.data(), value.size());
}

std::string_view name_or_id(const std::string& name, const std::string& id) { return name.empty() ? id : name; }

constexpr std::size_t no_match = static_cast<std::size_t>(-1);

}  // namespace

void explorer_tree_builder::forget() {
    built_ = false;
    built_view_ = nullptr;
    scenes_.clear();
}

void explorer_tree_builder::put(tree_node& n, std::string_view id, std::string_view label, std::string_view detail,
                                bool expanded) {
    set_text(n.id, id);
    set_text(n.label, label);
    set_text(n.detail, detail);
    const bool was = n.expanded;
    n.expanded = expanded;
    // The view keeps its flags by node id, so the new id has to be in place before this call.
    // Comparing with the old flag afterwards counts only a real change, not the default that stood
    // for a moment.
    if (view_ != nullptr) view_->restore_expanded(n);
    if (n.expanded != was) rows_changed_ = true;
}

std::vector<tree_node>& explorer_tree_builder::children(tree_node& n, std::size_t count) {
    if (n.children.size() != count) {
        rows_changed_ = true;
        // Growing may move the nodes, so a reference to a child taken before this call must not be
        // used after it; rows that stay keep their position and texts.
        n.children.resize(count);
    }
    return n.children;
}

void explorer_tree_builder::update(::velmar::gamedev::gui::gui_tree_view& view, const project& p,
                                   const texture_detail& detail) {
    // Reuse needs nodes that are still those of the last update: same view, same revision, two
    // roots, and one scene row for each entry of scenes_, since arrange_scenes indexes both with
    // the same position.
    const bool in_place = built_ && built_view_ == &view && built_revision_ == view.revision && view.nodes.size() == 2 &&
                          view.nodes[1].children.size() == scenes_.size();
    std::vector<tree_node> fresh;
    std::vector<tree_node>& roots = in_place ? view.nodes : fresh;
    if (!in_place) {
        scenes_.clear();
        fresh.resize(2);
    }
    view_ = in_place ? &view : nullptr;
    rows_changed_ = false;

    put_resources(roots[0], p, detail);
    tree_node& scenes = roots[1];
    put(scenes, "scenes", fill(label_, "Scenes ({})", p.scenes.size()), {}, true);
    arrange_scenes(scenes.children, p);
    for (std::size_t s = 0; s < p.scenes.size(); ++s) put_scene(scenes.children[s], scenes_[s], p, s);

    if (in_place && !rows_changed_)
        view.texts_changed();
    else if (in_place)
        view.nodes_changed();
    else
        view.set_nodes(std::move(fresh));
    view_ = nullptr;
    built_ = true;
    built_view_ = &view;
    // Read after the calls above, so a revision they raise counts as the builder's own and the
    // next update can still work in place.
    built_revision_ = view.revision;
}

void explorer_tree_builder::put_resources(tree_node& root, const project& p, const texture_detail& detail) {
    const project_resources& res = p.resources;
    put(root, "resources", "Resources", {}, true);
    children(root, 3);

    tree_node& textures = root.children[0];
    put(textures, "resources/textures", fill(label_, "Textures ({})", res.textures.size()), {}, true);
    children(textures, res.textures.size());
    for (std::size_t i = 0; i < res.textures.size(); ++i) {
        detail_.clear();
        if (detail) detail(res.textures[i], detail_);
        put(textures.children[i], fill(id_, "resources/textures/{}", i), res.textures[i].name, detail_, false);
    }

    tree_node& objects = root.children[1];
    put(objects, "resources/objects", fill(label_, "Objects ({})", res.object_assets.size()), {}, true);
    children(objects, res.object_assets.size());
    for (std::size_t i = 0; i < res.object_assets.size(); ++i)
        put(objects.children[i], fill(id_, "resources/objects/{}", i), res.object_assets[i].name, "Object", false);

    tree_node& audio = root.children[2];
    put(audio, "resources/audio", fill(label_, "Audio ({})", res.audio_tracks.size()), {}, true);
    children(audio, res.audio_tracks.size());
    for (std::size_t i = 0; i < res.audio_tracks.size(); ++i)
        put(audio.children[i], fill(id_, "resources/audio/{}", i), res.audio_tracks[i].name, "Track", false);
}

// Worked example: old ids A, B, C and new ids A, C, D. A matches in place, C finds old row 2 by
// id, and D finds none; its own position 2 is already taken, so it starts from an empty row, and
// B's row is dropped.
void explorer_tree_builder::arrange_scenes(std::vector<tree_node>& rows, const project& p) {
    const std::vector<scene_record>& scenes = p.scenes;
    const std::size_t n = scenes.size();
    bool same = rows.size() == n;
    // Both lists have the same length on entry, either from the test in update or because both
    // were just emptied, so equal row and scene counts make this index valid.
    for (std::size_t s = 0; same && s < n; ++s) same = scenes_[s].id == scenes[s].id;
    if (same) return;
    rows_changed_ = true;

    // The old rows and what they were built from step aside; each scene takes the rows of its id.
    spare_rows_.swap(rows);
    // Moving within one list could overwrite a row another scene has yet to take, hence the spare
    // lists; both are empty between calls, so the swap also leaves rows and scenes_ empty.
    spare_scenes_.swap(scenes_);
    const std::size_t old_count = spare_rows_.size();
    std::vector<std::size_t> from(n, no_match);
    std::vector<char> taken(old_count, 0);
    for (std::size_t s = 0; s < n && s < old_count; ++s) {
        if (spare_scenes_[s].id != scenes[s].id) continue;
        from[s] = s;
        taken[s] = 1;
    }
    // The keys are views of the old scenes' ids, so the map may not be used once those scenes are
    // moved below. try_emplace keeps the first of several rows with one id, and empty ids are left
    // out, as they identify nothing.
    std::unordered_map<std::string_view, std::size_t> by_id;
    for (std::size_t j = 0; j < old_count; ++j)
        if (!taken[j] && !spare_scenes_[j].id.empty()) by_id.try_emplace(spare_scenes_[j].id, j);
    for (std::size_t s = 0; s < n; ++s) {
        if (from[s] != no_match || scenes[s].id.empty()) continue;
        const auto it = by_id.find(scenes[s].id);
        if (it == by_id.end() || taken[it->second]) continue;
        from[s] = it->second;
        taken[it->second] = 1;
    }
    // Whatever is left is rewritten where it stands; its keyframe rows are kept only where they agree.
    for (std::size_t s = 0; s < n && s < old_count; ++s) {
        if (from[s] != no_match || taken[s]) continue;
        from[s] = s;
        taken[s] = 1;
    }

    rows.clear();
    rows.resize(n);
    scenes_.clear();
    scenes_.resize(n);
    for (std::size_t s = 0; s < n; ++s) {
        if (from[s] == no_match) continue;
        rows[s] = std::move(spare_rows_[from[s]]);
        scenes_[s] = std::move(spare_scenes_[from[s]]);
    }
    spare_rows_.clear();
    spare_scenes_.clear();
}

// Writes the keyframe rows at the front of the node's children and makes room for extra rows
// behind them, which the caller fills; track_id_ must already hold the track's id. An unchanged
// list under an unchanged id writes no row, under a new id only the ids; a copy of equal length is
// compared key by key, and anything else is written in full.
template <typename Key, typename Summary>
void explorer_tree_builder::put_keyframes(tree_node& node, core::cow_vector<Key>& built,
                                          const core::cow_vector<Key>& keys, std::size_t extra, bool same_id,
                                          Summary summary) {
    const std::vector<Key>& list = keys.get();
    const std::size_t count = list.size();
    // The very list the rows were written from holds the same keyframes: their texts still stand, and
    // under an unchanged track id so do their ids.
    const bool texts_kept = built.shares_with(keys) && node.children.size() >= count;
    // A copy of that list, as an edit of one key leaves it: only the keys whose bits changed are written again.
    const bool copy_of_built = !texts_kept && same_id && built.size() == count && node.children.size() >= count;
    // Comes after both tests, which need the row count as the last update left it.
    children(node, count + extra);
    if (!texts_kept || !same_id) {
        char suffix[32] = "/kf";
        const Key* was = copy_of_built ? built.get().data() : nullptr;
        const auto next = [&](std::size_t from) {
            return was != nullptr ? next_key_with_other_bytes(was, list.data(), from, count) : from;
        };
        for (std::size_t k = next(0); k < count; k = next(k + 1)) {
            if (copy_of_built && same_key_bits(built[k], list[k])) continue;
            tree_node& row = node.children[k];
            // The digits go behind the fixed "/kf", so k = 12 gives "/kf12"; the 29 bytes left
            // hold the at most 20 digits of a 64-bit index, so the conversion cannot fail.
            const std::to_chars_result end = std::to_chars(suffix + 3, suffix + sizeof suffix, k);
            const std::string_view tail(suffix, static_cast<std::size_t>(end.ptr - suffix));
            const std::string_view id(row.id);
            if (id.size() != track_id_.size() + tail.size() || id.substr(0, track_id_.size()) != track_id_ ||
                id.substr(track_id_.size()) != tail)
                row.id.assign(track_id_).append(tail);
            // A leaf: no stored flag can show.
            row.expanded = false;
            if (texts_kept) continue;
            label_.clear();
            keyframe_label(list[k].time, label_);
            set_text(row.label, label_);
            detail_.clear();
            if (list[k].active)
                summary(list[k], detail_);
            else
                detail_ = "remove/stop";
            set_text(row.detail, detail_);
        }
    }
    // Last, because was points into the list this may release. Sharing the project's list from
    // here on is what lets the next update recognise it.
    built = keys;
}

template <typename Track, typename Key, typename Texts, typename Summary>
void explorer_tree_builder::put_tracks(tree_node& group, std::vector<core::cow_vector<Key>>& built,
                                       const std::vector<Track>& tracks, std::string_view word,
                                       std::string_view title, Texts texts, Summary summary) {
    fill(group_id_, "{}/{}", scene_id_, word);
    put(group, group_id_, fill(label_, "{} ({})", title, tracks.size()), {}, true);
    children(group, tracks.size());
    // Tracks are paired with their old rows by position alone, so one inserted at the front makes
    // the later ones compare with another track's list; their keyframe rows are then written
    // again, and the tree comes out the same.
    built.resize(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const Track& track = tracks[i];
        tree_node& node = group.children[i];
        fill(track_id_, "{}/{}", group_id_, i);
        // Asked before put overwrites the id; afterwards it would be true for each track, and
        // moved scenes would keep stale keyframe ids.
        const bool same_id = node.id == track_id_;
        detail_.clear();
        const std::string_view label = texts(track, detail_);
        put(node, track_id_, label, detail_, true);
        std::size_t modifiers = 0;
        if constexpr (!std::is_same_v<Track, postprocess_track>) modifiers = track.modifiers.size();
        put_keyframes(node, built[i], track.keyframes, modifiers, same_id, summary);
        if constexpr (!std::is_same_v<Track, postprocess_track>) {
            // Modifiers follow the keyframes: with 3 keyframes and 2 modifiers they fill children
            // 3 and 4, yet their ids count from 0.
            const std::size_t first = track.keyframes.size();
            for (std::size_t m = 0; m < modifiers; ++m) {
                const modifier& mod = track.modifiers[m];
                fill(detail_, "{} | ", modifier_type_name(mod.type));
                modifier_summary(mod, detail_);
                put(node.children[first + m], fill(id_, "{}/modifiers/{}", track_id_, m), name_or_id(mod.name, mod.id),
                    detail_, false);
            }
        }
    }
}

void explorer_tree_builder::put_scene(tree_node& node, built_scene& built, const project& p, std::size_t s) {
    const scene_record& scene = p.scenes[s];
    // Ids are made of positions, so a scene moved from 3 to 1 gets new ids throughout while its
    // keyframe texts can stay.
    fill(scene_id_, "scenes/{}", s);
    put(node, scene_id_, scene.name, fill(detail_, "t: {:.2f}-{:.2f}", scene.start_time, scene.end_time), true);
    set_text(built.id, scene.id);
    children(node, 7);

    tree_node& environment = node.children[0];
    put(environment, fill(id_, "{}/environment", scene_id_), "Environment",
        scene.settings.sky_enabled ? "Sky enabled" : "Sky disabled", true);
    children(environment, 1);
    detail_.clear();
    sky_detail(scene, detail_);
    put(environment.children[0], fill(id_, "{}/environment/sky", scene_id_), "Sky", detail_, false);

    const auto count = [](const auto& track, std::string& detail) {
        fmt::format_to(std::back_inserter(detail), "KF: {}", track.keyframes.size());
        return std::string_view(track.name);
    };
    put_tracks(node.children[1], built.cameras, scene.camera_tracks, "cameras", "Cameras", count,
               camera_keyframe_summary);
    put_tracks(node.children[2], built.lights, scene.light_tracks, "lights", "Lights", count, light_keyframe_summary);
    put_tracks(
        node.children[3], built.objects, scene.object_tracks, "objects", "Objects",
        [&p](const object_track& track, std::string& detail) {
            // Made again on each update, so a renamed asset shows here although the track itself
            // did not change.
            fmt::format_to(std::back_inserter(detail), "{} | KF: {}", object_asset_label(p, track),
                           track.keyframes.size());
            return std::string_view(track.name);
        },
        object_keyframe_summary);

    const std::vector<framebuffer_layer>& layers = scene.framebuffer_layers;
    tree_node& layer_group = node.children[4];
    put(layer_group, fill(id_, "{}/layers", scene_id_), fill(label_, "Framebuffer Layers ({})", layers.size()), {},
        true);
    children(layer_group, layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const framebuffer_layer& layer = layers[i];
        detail_.clear();
        if (!layer.enabled) detail_ = "hidden | ";
        layer_summary(layer, detail_);
        put(layer_group.children[i], fill(id_, "{}/layers/{}", scene_id_, i), name_or_id(layer.name, layer.id), detail_,
            false);
    }

    const std::vector<audio_track>& clips = scene.audio_clips;
    tree_node& audio = node.children[5];
    put(audio, fill(id_, "{}/audio", scene_id_), fill(label_, "Audio ({})", clips.size()), {}, true);
    children(audio, clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const audio_track& clip = clips[i];
        // Serves twice: as the source named in the detail of an enabled clip, and as the row's
        // label when the clip has no name.
        const std::string_view label = audio_clip_label(p, clip);
        fill(detail_, "{:.2f}-{:.2f}s | {}", clip.clip_start_time, clip.clip_end_time,
             clip.enabled ? label : std::string_view("disabled"));
        put(audio.children[i], fill(id_, "{}/audio/{}", scene_id_, i),
            clip.name.empty() ? label : std::string_view(clip.name), detail_, false);
    }

    put_tracks(
        node.children[6], built.post, scene.postprocess_tracks, "postprocess", "Post Processing",
        [](const postprocess_track& track, std::string& detail) {
            fmt::format_to(std::back_inserter(detail), "KF: {}", track.keyframes.size());
            return track.name.empty() ? std::string_view("Post Processing") : std::string_view(track.name);
        },
        postprocess_keyframe_summary);
}

}  // namespace velmar::gamedev::engine::gui
