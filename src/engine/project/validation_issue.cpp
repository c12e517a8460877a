/*
 * Builds the location of a finding, collects findings in a list and turns the list into a text
 * report. The constructors copy the scene's id and name, so an issue does not depend on the scene
 * staying alive. Stored text is kept as given; only the report passes it through
 * core::printable_text.
 */
#include "engine/project/validation_issue.h"

#include <fmt/format.h>

#include "core/printable_text.h"

#include "engine/project/scene_record.h"

namespace velmar::gamedev::engine::project_validation {

namespace {

void add_part(std::string& parts, const char* label, const std::string& value) {
    if (value.empty()) return;
    // The separator depends on what is already there, so a skipped part leaves no stray "; ".
    if (!parts.empty()) parts += "; ";
    parts += label;
    parts += ": ";
    parts += core::printable_text(value);
}

}  // namespace

issue_location::issue_location(const scene_record& scene) : scene_id(scene.id), scene_name(scene.name) {}

issue_location::issue_location(const scene_record& scene, std::string kind_, std::string item_id_,
                               std::string item_name_)
    : scene_id(scene.id),
      scene_name(scene.name),
      kind(std::move(kind_)),
      item_id(std::move(item_id_)),
      item_name(std::move(item_name_)) {}

issue_location::issue_location(const scene_record& scene, std::string kind_, std::string item_id_,
                               std::string item_name_, double time_)
    : issue_location(scene, std::move(kind_), std::move(item_id_), std::move(item_name_)) {
    // The flag is needed because 0.0 is a valid keyframe time and cannot also mean "no time".
    time = time_;
    has_time = true;
}

void add_issue(std::vector<issue>& issues, std::string message, issue_location location) {
    issues.push_back(issue{std::move(message), std::move(location)});
}

std::string format_issues(const std::vector<issue>& issues) {
    std::string text;
    for (std::size_t i = 0; i < issues.size(); ++i) {
        const issue_location& is = issues[i].location;
        if (i > 0) text += '\n';
        // Messages quote ids and names from the file: a NUL among them must not end the report.
        text += core::printable_text(issues[i].message);
        // Kind, time and the two names do not count here: a location with only scene_name set
        // prints its message alone.
        if (is.scene_id.empty() && is.item_id.empty() && is.channel.empty()) continue;
        std::string parts;
        // The id wins and the name is only a fallback. Scene id "s1", item id "cube" and time 1.5
        // give " [scene: s1; item: cube; time: 1.500s]".
        add_part(parts, "scene", is.scene_id.empty() ? is.scene_name : is.scene_id);
        add_part(parts, "item", is.item_id.empty() ? is.item_name : is.item_id);
        add_part(parts, "kind", is.kind);
        add_part(parts, "channel", is.channel);
        if (is.has_time) {
            if (!parts.empty()) parts += "; ";
            parts += fmt::format("time: {:.3f}s", is.time);
        }
        text += " [";
        text += parts;
        text += ']';
    }
    return text;
}

}  // namespace velmar::gamedev::engine::project_validation
