#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/project/modifier.h"
#include "engine/project/validation_issue.h"
#include "engine/project/keyframe_time_key.h"

// Generic checks over record lists: empty and repeated ids, unusable keyframe
// times, track modifier ids. Issues carry their message only; the caller's
// prefix or label says where.
namespace velmar::gamedev::engine::project_validation {

void report_empty_id(std::vector<issue>& issues, std::string_view prefix, const char* kind);
void report_duplicate_id(std::vector<issue>& issues, std::string_view prefix, const char* kind,
                         const std::string& id);
void report_non_finite_time(std::vector<issue>& issues, const std::string& label);
void report_negative_time(std::vector<issue>& issues, const std::string& label, double time);
void report_duplicate_time(std::vector<issue>& issues, const std::string& label, double time);

// Each empty id is reported; of records sharing an id every one after the
// first is. `kind` is the record's word in messages ("camera track").
template <class Record>
void check_duplicate_ids(const std::vector<Record>& records, const char* kind, std::string_view prefix,
                         std::vector<issue>& issues) {
    std::unordered_set<std::string> seen;
    seen.reserve(records.size());
    for (const Record& record : records) {
        if (record.id.empty()) {
            report_empty_id(issues, prefix, kind);
        } else if (!seen.insert(record.id).second) {
            report_duplicate_id(issues, prefix, kind, record.id);
        }
    }
}

// Non-finite times (nothing else checked for them), negative times (-0.0 is
// not) and times that repeat to the microsecond, in stored order.
template <class Keyframe>
void check_keyframe_times(const std::vector<Keyframe>& keyframes, const std::string& label,
                          std::vector<issue>& issues) {
    // Keys in time order (as every edit leaves them) repeat a time only next to each other: one pass, no set.
    bool in_order = true;
    for (std::size_t i = 0; in_order && i < keyframes.size(); ++i)
        in_order = std::isfinite(keyframes[i].time) && (i == 0 || keyframes[i - 1].time <= keyframes[i].time);
    if (in_order) {
        std::int64_t previous = 0;
        for (std::size_t i = 0; i < keyframes.size(); ++i) {
            const double t = keyframes[i].time;
            const std::int64_t key = keyframe_time_key(t);
            if (t < 0.0) report_negative_time(issues, label, t);
            if (i > 0 && previous == key) report_duplicate_time(issues, label, t);
            previous = key;
        }
        return;
    }
    std::unordered_set<std::int64_t> seen;
    seen.reserve(keyframes.size());
    for (const Keyframe& keyframe : keyframes) {
        const double t = keyframe.time;
        if (!std::isfinite(t)) {
            report_non_finite_time(issues, label);
            continue;
        }
        if (t < 0.0) report_negative_time(issues, label, t);
        if (!seen.insert(keyframe_time_key(t)).second) report_duplicate_time(issues, label, t);
    }
}

// Empty and repeated modifier ids of a track; each modifier's value and
// effect-id checks follow its own id issue.
void check_modifier_ids(const std::vector<modifier>& modifiers, const std::string& label, std::vector<issue>& issues);

}  // namespace velmar::gamedev::engine::project_validation
