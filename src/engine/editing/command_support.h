#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "engine/editing/timeline_command.h"
#include "engine/project/keyframe_time_key.h"
#include "engine/project/project.h"
#include "engine/project/timeline_command_result.h"

// Small helpers the command handlers share.
namespace velmar::gamedev::engine::editing_detail {

inline timeline_command_result succeeded() { return {true, true, timeline_change_kind::none, {}}; }
inline timeline_command_result failed(std::string message) {
    return {false, false, timeline_change_kind::none, std::move(message)};
}

inline bool finite(double v) { return std::isfinite(v); }

// The first scene whose effective id is `id`, or null.
scene_record* find_scene_by_effective_id(project& p, std::string_view id);

// The first record whose effective id (prefix and list position) is `id`; -1 when none is.
template <typename Record>
std::ptrdiff_t find_by_effective_id(const std::vector<Record>& list, std::string_view id, std::string_view prefix) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id.empty() ? effective_item_id(list[i].id, prefix, i) == id : list[i].id == id) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

// The first record whose stored id is `id`; -1 when none is.
template <typename Record>
std::ptrdiff_t find_by_stored_id(const std::vector<Record>& list, std::string_view id) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == id) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

// True when a record other than the one at `except` has the stored id.
template <typename Record>
bool stored_id_taken(const std::vector<Record>& list, std::string_view id, std::ptrdiff_t except) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (static_cast<std::ptrdiff_t>(i) != except && list[i].id == id) return true;
    }
    return false;
}

// Takes the record at `from` out and puts it back so that it ends at `to`.
template <typename Record>
void move_record(std::vector<Record>& list, std::size_t from, std::size_t to) {
    Record moved = std::move(list[from]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
}

// Refusal when another keyframe of the list than `self` has that time to the microsecond: a project
// holding two would not save.
template <typename Key>
std::optional<std::string> time_taken(const std::vector<Key>& keys, std::size_t self, double time) {
    const std::int64_t key = keyframe_time_key(time);
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (i != self && keyframe_time_key(keys[i].time) == key)
            return fmt::format("Another keyframe already has time {:.3f}s.", time);
    return std::nullopt;
}

}  // namespace velmar::gamedev::engine::editing_detail
