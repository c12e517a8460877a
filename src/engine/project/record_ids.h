#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::gamedev::engine {

// What an edit touched; the runtime drops only the caches a kind can make
// stale and keeps the kind's name for its statistics.
enum class timeline_change_kind : std::int32_t {
    none = 0,
    selection = 1,
    scene_structure = 2,
    track_structure = 3,
    transform = 4,
    material = 5,
    audio = 6,
    framebuffer = 7,
    postprocess = 8,
    marker = 9,
    value = 10,
};

// "none", "selection", ... "value"; a value outside the table reads "none".
std::string_view timeline_change_kind_name(timeline_change_kind kind);

// The id when it is not empty, else "{prefix}_{index}": records with an
// empty id still get a name to show and to refer to.
std::string effective_item_id(std::string_view id, std::string_view prefix, std::uint64_t index);
std::string effective_scene_id(std::string_view scene_id, std::uint64_t index);

// True with *n set when id is prefix + "_" + a number > 0 filling the rest
// (optional minus, digits, 32-bit range); *n is untouched otherwise.
bool parse_id_suffix(std::string_view id, std::string_view prefix, int* n);

// Blank: empty or C-locale whitespace only.
bool is_blank_id(std::string_view id);

// prefix + "_" + (1 + the largest accepted suffix among ids, or 1). Never
// returns an id already in the list, even past the 32-bit suffix range.
std::string next_record_id_among(const std::vector<std::string_view>& ids, std::string_view prefix);

// Same over any record list with an `id` member.
template <typename Record>
std::string next_record_id(const std::vector<Record>& records, std::string_view prefix) {
    std::vector<std::string_view> ids;
    ids.reserve(records.size());
    for (const Record& r : records) ids.emplace_back(r.id);
    return next_record_id_among(ids, prefix);
}

// The id for a record about to be appended to the list: prefix + "_" + one more than the
// largest number the list's ids carry for the prefix.
template <typename Record>
std::string next_unique_id(const std::vector<Record>& records, std::string_view prefix) {
    return next_record_id(records, prefix);
}

// Keeps an id that is not blank and not seen earlier in the list; otherwise
// replaces it with the next id for the prefix (computed over the list as it
// is at that moment). Returns true when any id changed.
bool assign_unique_id_texts(const std::vector<std::string*>& ids, std::string_view prefix);

template <typename Record>
bool assign_unique_ids(std::vector<Record>& records, std::string_view prefix) {
    std::vector<std::string*> ids;
    ids.reserve(records.size());
    for (Record& r : records) ids.push_back(&r.id);
    return assign_unique_id_texts(ids, prefix);
}

}  // namespace velmar::gamedev::engine
