#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/project/validation_issue.h"

namespace velmar::gamedev::engine::gui {

// One choice of the validation report: review the unused resources, or go to an issue's place.
struct validation_report_choice {
    std::string label;
    bool review_unused = false;
    project_validation::issue_location location;  // of an issue choice
};

// What "Validate Project" shows in the message dialog.
struct validation_report {
    std::string title;
    std::string text;
    std::vector<validation_report_choice> choices;
};

inline constexpr std::size_t validation_report_text_limit = 1800;
inline constexpr std::size_t validation_report_choice_limit = 5;

// The passed sentence or the issue lines, the unused-resource count, cut to 1800 bytes (on a whole UTF-8
// character) with "\n..." after a cut. Choices, at most five: reviewing the unused resources first when
// there are any and `can_review_unused`, then the issues that lead to a timeline row, in list order.
validation_report make_validation_report(const std::vector<project_validation::issue>& issues,
                                         std::size_t unused_count, bool can_review_unused);

}  // namespace velmar::gamedev::engine::gui
