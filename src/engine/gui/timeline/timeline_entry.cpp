/*
 * Keeps a row's keys in six parallel lists and turns rows into the strings the timeline shows.
 * Adding a key extends all six lists, and sorting works out one order from the times and applies
 * it to each list in turn. The lists are public and may differ in length, so readers check a
 * position against the list they are about to index. The functions at the end derive row names,
 * scene keys and kind texts from the fields alone.
 */
#include "engine/gui/timeline/timeline_entry.h"

#include "engine/gui/timeline/timeline_numbers.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

namespace velmar::gamedev::engine::gui {

timeline_entry::timeline_entry(const std::string& scene_id_, const std::string& scene_name_,
                               const std::string& item_id_, const std::string& label_, std::int32_t kind_,
                               const std::string& category_)
    : id(scene_id_ + "/" + item_id_),
      label(label_),
      kind(kind_),
      scene_name(scene_name_),
      scene_id(scene_id_),
      item_id(item_id_),
      category(category_) {}

// Position i means the same key in all six lists, so each grows here, with value and colour left
// unset. The key goes to the end whatever its time; keys added out of time order need sort_keys
// afterwards.
void timeline_entry::add_key(float time, std::string key_id, bool procedural, bool remove) {
    key_times.push_back(time);
    key_ids.push_back(std::move(key_id));
    key_values.emplace_back();
    key_colors.emplace_back();
    key_procedural.push_back(procedural);
    key_remove.push_back(remove);
}

bool timeline_entry::is_material_channel() const {
    if (kind != static_cast<std::int32_t>(timeline_entry_kind::object) || !is_channel) return false;
    // The dot belongs to the prefix test: "material.roughness" matches, while "materials" does
    // not.
    return channel == "material" || (channel.size() >= 9 && channel.compare(0, 9, "material.") == 0);
}

bool timeline_entry::is_procedural_key(std::uint64_t i) const {
    // A stored flag decides even when it is false; the id prefix is consulted only for positions
    // past the end of key_procedural.
    if (i < key_procedural.size()) return key_procedural[i];
    return i < key_ids.size() && key_ids[i].size() >= 9 && key_ids[i].compare(0, 9, "modifier:") == 0;
}

bool timeline_entry::is_procedural_key_at(float t) const {
    for (std::size_t i = 0; i < key_times.size(); ++i) {
        // The scan takes the first match in list order, not the closest one. A NaN on either side
        // fails the comparison and so never matches.
        if (std::fabs(key_times[i] - t) < 0.001f) return is_procedural_key(i);
    }
    return false;
}

std::string timeline_key_label(const timeline_entry& row, std::uint64_t i) {
    const char* word = "Linear Keyframe";
    // Removal is tested before procedural, so a key carrying both flags is labelled as a removal.
    if (i < row.key_remove.size() && row.key_remove[i]) {
        word = row.kind == static_cast<std::int32_t>(timeline_entry_kind::framebuffer_layer) ? "Stop Layer Keyframe"
                                                                                              : "Remove Keyframe";
    } else if (row.is_procedural_key(i)) {
        word = "Procedural Keyframe";
    }
    // A position past the last key still gives a label, with the time shown as 0.000s.
    const float time = i < row.key_times.size() ? row.key_times[i] : 0.0f;
    return fmt::format("{} @ {:.3f}s", word, time);
}

void timeline_entry::sort_keys() {
    const std::size_t n = key_times.size();
    // Sorted times alone are not enough to return early: lists of unequal length must still go
    // through the rebuild, which brings them all to the length of key_times.
    const bool same_lengths = key_ids.size() == n && key_values.size() == n && key_colors.size() == n &&
                              key_procedural.size() == n && key_remove.size() == n;
    // Rows are mostly built in time order: nothing to move then.
    if (same_lengths && std::is_sorted(key_times.begin(), key_times.end(), time_before)) return;
    // order[k] is the old position of the key that ends up at k: times {2, 0, 1} give {1, 2, 0}.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Times from files may be NaN: a total order keeps the sort well defined.
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return time_before(key_times[a], key_times[b]); });
    // Each position occurs once in order, so moving elements out is fine. Elements beyond the
    // length of key_times are dropped. The times themselves can be rebuilt first because order is
    // complete by now and no longer reads them.
    const auto rebuild = [&order](auto& list, auto empty) {
        std::remove_reference_t<decltype(list)> out;
        out.reserve(order.size());
        for (std::size_t i : order) out.push_back(i < list.size() ? std::move(list[i]) : empty);
        list = std::move(out);
    };
    rebuild(key_times, 0.0f);
    rebuild(key_ids, std::string());
    rebuild(key_values, std::optional<float>());
    rebuild(key_colors, std::optional<key_color>());
    // vector<bool> elements are proxies: copied by value.
    const auto rebuild_bits = [&order](std::vector<bool>& list) {
        std::vector<bool> out(order.size(), false);
        for (std::size_t k = 0; k < order.size(); ++k) out[k] = order[k] < list.size() && list[order[k]];
        list = std::move(out);
    };
    rebuild_bits(key_procedural);
    rebuild_bits(key_remove);
}

void timeline_entry::reserve_keys(std::size_t n) {
    key_times.reserve(n);
    key_ids.reserve(n);
    key_values.reserve(n);
    key_colors.reserve(n);
    key_procedural.reserve(n);
    key_remove.reserve(n);
}

std::string timeline_label_key(const timeline_entry& row) { return row.scene_name + "::" + row.label; }

std::string timeline_row_key(const timeline_entry& row) { return row.id.empty() ? timeline_label_key(row) : row.id; }

// Returns a reference into the row, so it must not outlive the row or a change to the chosen
// field.
const std::string& timeline_scene_key(const timeline_entry& row) {
    return row.scene_id.empty() ? row.scene_name : row.scene_id;
}

const char* timeline_kind_label(std::int32_t kind) {
    // Indexed directly by the timeline_entry_kind value, so the order must follow the enum. A new
    // kind needs its text at the matching position here and in timeline_kind_tag, and a higher
    // bound in both checks.
    static const char* const labels[] = {"Lights",          "Cameras",         "Objects",
                                         "Textures",        "Scenes",          "Audio Tracks",
                                         "Animation Clips", "Material Clips",  "Framebuffer Layers",
                                         "Post Processing"};
    return kind >= 0 && kind <= 9 ? labels[kind] : "Other";
}

const char* timeline_kind_tag(std::int32_t kind) {
    static const char* const tags[] = {"LIGHT", "CAM", "OBJ", "TEX", "SCN", "AUD", "ANIM", "MAT", "FB", "POST"};
    return kind >= 0 && kind <= 9 ? tags[kind] : "?";
}

}  // namespace velmar::gamedev::engine::gui
