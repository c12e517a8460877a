#pragma once

#include <string>
#include <vector>

namespace velmar::gamedev::engine {
struct scene_record;
}

namespace velmar::gamedev::engine::project_validation {

// Where a finding sits; all empty for project-level findings.
struct issue_location {
    issue_location() = default;
    // The scene's id and name; an item of the scene; that item at a keyframe time.
    explicit issue_location(const scene_record& scene);
    issue_location(const scene_record& scene, std::string kind, std::string item_id, std::string item_name);
    issue_location(const scene_record& scene, std::string kind, std::string item_id, std::string item_name,
                   double time);

    std::string scene_id;
    std::string scene_name;
    std::string kind;  // "audio_track", "framebuffer_layer", "object", ...
    std::string item_id;
    std::string item_name;
    std::string channel;  // the property at fault
    double time = 0.0;
    bool has_time = false;

    friend bool operator==(const issue_location&, const issue_location&) = default;
};

// One finding of the project validation.
struct issue {
    std::string message;
    issue_location location;

    friend bool operator==(const issue&, const issue&) = default;
};

void add_issue(std::vector<issue>& issues, std::string message, issue_location location);

// One line per issue: the message and, when scene, item or channel is set,
// " [scene: ..; item: ..; kind: ..; channel: ..; time: 1.000s]".
std::string format_issues(const std::vector<issue>& issues);

}  // namespace velmar::gamedev::engine::project_validation
