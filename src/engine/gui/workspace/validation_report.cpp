/*
 * Builds the title, text and choices of the project validation report from the issue list and the
 * unused resource count. The text is finished and shortened first, and the choices are then
 * collected separately, so an issue cut from the text can still be offered as a choice.
 */
#include "engine/gui/workspace/validation_report.h"

#include <fmt/format.h>

#include "engine/project_validation/issue_navigation.h"

namespace velmar::gamedev::engine::gui {

validation_report make_validation_report(const std::vector<project_validation::issue>& issues,
                                         std::size_t unused_count, bool can_review_unused) {
    validation_report report;
    report.title = issues.empty() ? "PROJECT VALIDATION OK" : "PROJECT VALIDATION ISSUES";
    report.text = issues.empty() ? std::string("Project validation passed. No blocking issues found.")
                                 : project_validation::format_issues(issues);
    if (unused_count > 0)
        report.text += fmt::format("\n\n{} unused project resources found. Review them before cleanup.", unused_count);
    if (report.text.size() > validation_report_text_limit) {
        // The byte at `cut` is the first one dropped. If a three-byte character fills bytes 1799
        // to 1801, byte 1800 is a continuation byte, so `cut` steps back to 1799 and the whole
        // character goes.
        std::size_t cut = validation_report_text_limit;
        // Never half a character: the dialog draws the text as UTF-8.
        while (cut > 0 && (static_cast<unsigned char>(report.text[cut]) & 0xC0) == 0x80) --cut;
        report.text.resize(cut);
        report.text += "\n...";
    }

    if (unused_count > 0 && can_review_unused) {
        validation_report_choice review;
        review.label = fmt::format("Review {} Unused Resources", unused_count);
        review.review_unused = true;
        report.choices.push_back(std::move(review));
    }
    // The limit counts the review choice too, which leaves room for four issues when it is
    // present. Skipped issues use up no place.
    for (std::size_t i = 0; i < issues.size() && report.choices.size() < validation_report_choice_limit; ++i) {
        const project_validation::issue_location& where = issues[i].location;
        if (where.scene_id.empty() && where.item_id.empty() && where.channel.empty()) continue;
        if (!project_validation::issue_timeline_row_path(where)) continue;
        validation_report_choice go;
        // The label gets the position in the full issue list, not the position among the choices.
        go.label = project_validation::issue_menu_label(i, where);
        go.location = where;
        report.choices.push_back(std::move(go));
    }
    return report;
}

}  // namespace velmar::gamedev::engine::gui
