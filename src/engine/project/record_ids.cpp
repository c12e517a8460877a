#include "engine/project/record_ids.h"

#include "engine/project/format_tokenizer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

namespace velmar::gamedev::engine {

std::string_view timeline_change_kind_name(timeline_change_kind kind) {
    static constexpr std::string_view names[] = {"none",      "selection", "scene_structure", "track_structure",
                                                 "transform", "material",  "audio",           "framebuffer",
                                                 "postprocess", "marker",  "value"};
    const auto i = static_cast<std::int32_t>(kind);
    return i >= 0 && i < static_cast<std::int32_t>(std::size(names)) ? names[i] : names[0];
}

std::string effective_item_id(std::string_view id, std::string_view prefix, std::uint64_t index) {
    if (!id.empty()) return std::string(id);
    return fmt::format("{}_{}", prefix, index);
}

std::string effective_scene_id(std::string_view scene_id, std::uint64_t index) {
    return effective_item_id(scene_id, "scene", index);
}

bool parse_id_suffix(std::string_view id, std::string_view prefix, int* n) {
    if (id.size() < prefix.size() + 2 || id.substr(0, prefix.size()) != prefix) return false;
    if (id[prefix.size()] != '_') return false;
    std::string_view rest = id.substr(prefix.size() + 1);
    bool negative = false;
    if (rest.front() == '-') {
        negative = true;
        rest.remove_prefix(1);
    }
    if (rest.empty()) return false;
    std::int64_t value = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        if (value > 2147483648LL) return false;
    }
    if (negative) value = -value;
    if (value <= 0 || value > 2147483647LL) return false;
    *n = static_cast<int>(value);
    return true;
}

bool is_blank_id(std::string_view id) {
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return project_format::is_space_byte(static_cast<unsigned char>(c)); });
}

namespace {

std::int64_t largest_suffix(const std::vector<std::string_view>& ids, std::string_view prefix) {
    int largest = 0;
    for (const std::string_view id : ids) {
        int n = 0;
        if (parse_id_suffix(id, prefix, &n)) largest = std::max(largest, n);
    }
    return largest;
}

}  // namespace

std::string next_record_id_among(const std::vector<std::string_view>& ids, std::string_view prefix) {
    // Past 2147483647 the suffix no longer parses; keep counting and skip
    // taken ids so the result stays unique.
    std::int64_t next = largest_suffix(ids, prefix) + 1;
    std::string candidate = fmt::format("{}_{}", prefix, next);
    if (next <= 2147483647) return candidate;  // a larger id would have parsed
    const std::unordered_set<std::string_view> taken(ids.begin(), ids.end());
    while (taken.count(candidate) != 0) candidate = fmt::format("{}_{}", prefix, ++next);
    return candidate;
}

bool assign_unique_id_texts(const std::vector<std::string*>& ids, std::string_view prefix) {
    // Same result as recomputing the next id over the whole list for every
    // repair, without the quadratic cost: a repair only removes a blank id or
    // a repeat of an earlier one, so the largest suffix never drops, and the
    // new id becomes the largest. Counts of the current ids catch the ids
    // past the 32-bit range, which do not parse.
    std::vector<std::string_view> current;
    current.reserve(ids.size());
    for (const std::string* id : ids) current.emplace_back(*id);
    std::int64_t next = largest_suffix(current, prefix) + 1;

    std::unordered_map<std::string, int> counts;
    for (const std::string_view id : current) ++counts[std::string(id)];
    std::unordered_set<std::string> seen;
    bool changed = false;
    for (std::string* id : ids) {
        if (is_blank_id(*id) || seen.count(*id) != 0) {
            std::string candidate = fmt::format("{}_{}", prefix, next);
            for (auto it = counts.find(candidate); it != counts.end() && it->second > 0;
                 it = counts.find(candidate)) {
                candidate = fmt::format("{}_{}", prefix, ++next);
            }
            ++next;
            --counts[*id];
            ++counts[candidate];
            *id = std::move(candidate);
            changed = true;
        }
        seen.insert(*id);
    }
    return changed;
}

}  // namespace velmar::gamedev::engine
