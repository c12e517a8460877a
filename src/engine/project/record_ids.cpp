#include "engine/project/record_ids.h"

#include "engine/project/format_tokenizer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace velmar::gamedev::engine {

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

std::string next_record_id_among(const std::vector<std::string_view>& ids, std::string_view prefix) {
    int largest = 0;
    for (const std::string_view id : ids) {
        int n = 0;
        if (parse_id_suffix(id, prefix, &n)) largest = std::max(largest, n);
    }
    // Past 2147483647 the suffix no longer parses; keep counting and skip
    // taken ids so the result stays unique.
    std::int64_t next = static_cast<std::int64_t>(largest) + 1;
    std::string candidate = fmt::format("{}_{}", prefix, next);
    while (std::find(ids.begin(), ids.end(), candidate) != ids.end()) {
        candidate = fmt::format("{}_{}", prefix, ++next);
    }
    return candidate;
}

bool assign_unique_id_texts(const std::vector<std::string*>& ids, std::string_view prefix) {
    bool changed = false;
    std::unordered_set<std::string> seen;
    for (std::string* id : ids) {
        if (is_blank_id(*id) || seen.count(*id) != 0) {
            std::vector<std::string_view> current;
            current.reserve(ids.size());
            for (const std::string* other : ids) current.emplace_back(*other);
            *id = next_record_id_among(current, prefix);
            changed = true;
        }
        seen.insert(*id);
    }
    return changed;
}

}  // namespace velmar::gamedev::engine
