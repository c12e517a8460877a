/*
 * Words the issues for the record-list checks and runs the modifier checks of a track. The
 * templates in the header find the id and time faults and call the report functions here, which
 * keeps fmt out of the header.
 */
#include "engine/project_validation/identifier_checks.h"

#include <fmt/format.h>

#include "engine/project_validation/modifier_check.h"

namespace velmar::gamedev::engine::project_validation {

void report_empty_id(std::vector<issue>& issues, std::string_view prefix, const char* kind) {
    // Without a prefix the ": " goes too: "camera track has empty id" instead of "intro: camera
    // track has empty id".
    if (prefix.empty()) add_issue(issues, fmt::format("{} has empty id", kind), {});
    else add_issue(issues, fmt::format("{}: {} has empty id", prefix, kind), {});
}

void report_duplicate_id(std::vector<issue>& issues, std::string_view prefix, const char* kind,
                         const std::string& id) {
    if (prefix.empty()) add_issue(issues, fmt::format("Duplicate {} id '{}'", kind, id), {});
    else add_issue(issues, fmt::format("{}: Duplicate {} id '{}'", prefix, kind, id), {});
}

void report_non_finite_time(std::vector<issue>& issues, const std::string& label) {
    add_issue(issues, fmt::format("{}: keyframe time must be finite", label), {});
}

void report_negative_time(std::vector<issue>& issues, const std::string& label, double time) {
    add_issue(issues, fmt::format("{}: keyframe time {:.3f}s must not be negative", label, time), {});
}

void report_duplicate_time(std::vector<issue>& issues, const std::string& label, double time) {
    add_issue(issues, fmt::format("{}: duplicate keyframe time {:.3f}s", label, time), {});
}

void check_modifier_ids(const std::vector<modifier>& modifiers, const std::string& label, std::vector<issue>& issues) {
    std::unordered_set<std::string> seen;
    for (const modifier& m : modifiers) {
        // The first use of an id is accepted and each later one reported, so "a", "a", "a" gives
        // two issues.
        if (m.id.empty()) add_issue(issues, fmt::format("{} has modifier with empty id", label), {});
        else if (!seen.insert(m.id).second)
            add_issue(issues, fmt::format("{} has duplicate modifier id '{}'", label, m.id), {});
        // Runs whatever the id test found, so an empty or repeated id does not hide faults in the
        // modifier's values or effects.
        check_modifier(m, label, issues);
        check_modifier_effect_ids(m, label, issues);
    }
}

}  // namespace velmar::gamedev::engine::project_validation
