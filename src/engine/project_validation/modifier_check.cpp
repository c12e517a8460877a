/*
 * Reports modifier settings that would have no effect and effect ids that cannot tell effects
 * apart, as messages with a default location. The two checks are independent: the motion check
 * skips disabled modifiers, the effect id check does not. Neither stops at its first finding.
 */
#include "engine/project_validation/modifier_check.h"

#include <unordered_set>

#include <fmt/format.h>

#include "engine/project/format_enums.h"

namespace velmar::gamedev::engine::project_validation {

void check_modifier(const modifier& m, const std::string& owner, std::vector<issue>& issues) {
    if (!m.enabled) return;
    auto report = [&](const char* what) {
        add_issue(issues, fmt::format("Modifier '{}' on '{}' has {}", m.name, owner, what), {});
    };
    if (m.loop == modifier_loop::none && m.duration < 0.0) report("negative duration");
    // Exact comparisons: -0.0 is zero, a NaN or a tiny value is not.
    switch (m.type) {
        case modifier_type::rotate_constant:
            // All three axes must be zero: (0, 0, 2) still turns and gives no issue.
            if (m.angular_velocity[0] == 0.0f && m.angular_velocity[1] == 0.0f && m.angular_velocity[2] == 0.0f)
                report("zero angular velocity");
            break;
        case modifier_type::orbit:
            if (m.radius == 0.0f) report("zero orbit radius");
            if (m.angular_speed == 0.0f) report("zero orbit angular_speed");
            break;
        case modifier_type::sine:
        case modifier_type::shake:
        case modifier_type::pulse:
            if (m.amplitude == 0.0f) report("zero procedural amplitude");
            if (m.frequency == 0.0f) report("zero procedural frequency");
            break;
        default:
            break;
    }
}

void check_modifier_effect_ids(const modifier& m, const std::string& owner, std::vector<issue>& issues) {
    const std::string& shown = m.name.empty() ? m.id : m.name;
    // The set lives for one call, so two modifiers may use the same effect id.
    std::unordered_set<std::string> seen;
    for (const modifier_effect& effect : m.effects) {
        // Empty ids stay out of the set, so two of them give two empty-id issues and no duplicate.
        // An id used three times gives two duplicate issues, since its first use is accepted.
        if (effect.id.empty()) {
            add_issue(issues, fmt::format("Modifier '{}' on '{}' has effect with empty id", shown, owner), {});
        } else if (!seen.insert(effect.id).second) {
            add_issue(issues,
                      fmt::format("Modifier '{}' on '{}' has duplicate effect id '{}'", shown, owner, effect.id), {});
        }
    }
}

}  // namespace velmar::gamedev::engine::project_validation
