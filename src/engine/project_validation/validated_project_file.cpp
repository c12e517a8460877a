#include "engine/project_validation/validated_project_file.h"

#include <exception>
#include <vector>

#include "core/printable_text.h"
#include "engine/project/project_file.h"
#include "engine/project_validation/validate_project.h"

namespace velmar::gamedev::engine {

namespace {

// parse_project, with the document's file paths judged beside `file` when there is one.
bool parse_project_from(std::string_view text, const std::filesystem::path& file, project* out,
                        std::string* error) {
    if (out == nullptr) {
        if (error != nullptr) *error = "Null project output";
        return false;
    }
    project document;
    if (!read_project_text(text, &document, error)) return false;
    try {
        // No template registry yet: unknown templates are judged by the loader that has it.
        project_validation::validation_context context;
        context.project_path = file;
        const std::vector<project_validation::issue> issues = project_validation::validate_project(document, context);
        if (!issues.empty()) {
            if (error != nullptr) *error = project_validation::format_issues(issues);
            return false;
        }
    } catch (const std::exception& e) {
        if (error != nullptr) *error = e.what();
        return false;
    }
    *out = std::move(document);
    return true;
}

}  // namespace

bool parse_project(std::string_view text, project* out, std::string* error) {
    return parse_project_from(text, {}, out, error);
}

bool load_project_file(const std::filesystem::path& file, project* out, std::string* error) {
    std::string text;
    if (!project_format::load_text_file(file, text, error)) return false;
    if (parse_project_from(text, file, out, error)) return true;
    // The report names the file: the reason alone does not say which file failed.
    if (error != nullptr) *error = core::file_message(file, *error);
    return false;
}

}  // namespace velmar::gamedev::engine
