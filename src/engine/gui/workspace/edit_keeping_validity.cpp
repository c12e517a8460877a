#include "engine/gui/workspace/edit_keeping_validity.h"

#include <vector>

#include "engine/project/project.h"
#include "engine/project_validation/validate_project.h"

namespace velmar::gamedev::engine::gui {

timeline_command_result execute_edit_keeping_validity(edit_history& history, project& p, timeline_change_kind kind,
                                                      std::string_view merge_key,
                                                      const edit_history::edit_function& edit) {
    const bool valid_before = project_validation::validate_project(p).empty();
    return history.execute_edit(p, kind, merge_key, [&](project& q) {
        timeline_command_result r = edit(q);
        if (!r.ok || !r.changed || !valid_before) return r;
        const std::vector<project_validation::issue> issues = project_validation::validate_project(q);
        if (issues.empty()) return r;
        return timeline_command_result{false, false, timeline_change_kind::none,
                                       project_validation::format_issues(issues)};
    });
}

}  // namespace velmar::gamedev::engine::gui
