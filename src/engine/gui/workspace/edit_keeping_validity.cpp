/*
 * Wraps an edit in a validity check and hands the wrapper to the history, so the verdict falls on
 * the edited project inside the history's own step. Validation runs once before the edit, and a
 * second time only when the edit succeeded, changed something and started from a valid project.
 */
#include "engine/gui/workspace/edit_keeping_validity.h"

#include <algorithm>
#include <vector>

#include "engine/project/project.h"
#include "engine/project_validation/validate_project.h"

namespace velmar::gamedev::engine::gui {

timeline_command_result execute_edit_keeping_validity(edit_history& history, project& p,
                                                      const std::filesystem::path& project_file,
                                                      timeline_change_kind kind, std::string_view merge_key,
                                                      const edit_history::edit_function& edit) {
    project_validation::validation_context context;
    context.project_path = project_file;
    const bool valid_before = project_validation::validate_project(p, context).empty();
    return history.execute_edit(p, kind, merge_key, [&](project& q) {
        timeline_command_result r = edit(q);
        if (!r.ok || !r.changed || !valid_before) return r;
        std::vector<project_validation::issue> issues = project_validation::validate_project(q, context);
        if (issues.empty()) return r;
        // A texture used for several cube faces fails once per face with the same line: said once.
        std::vector<project_validation::issue> once;
        // The first of equal issues is kept, in order: A, B, A becomes A, B.
        for (project_validation::issue& i : issues)
            if (std::find(once.begin(), once.end(), i) == once.end()) once.push_back(std::move(i));
        // By now q already holds the edit; discarding it on this failed result is left to
        // execute_edit.
        return timeline_command_result{false, false, timeline_change_kind::none,
                                       project_validation::format_issues(once)};
    });
}

}  // namespace velmar::gamedev::engine::gui
