/*
 * Checks a record's template_id in three steps, presence, then type, then whether the registry
 * knows it. The first failing step ends the check, so one call adds at most one issue.
 */
#include "engine/project_validation/template_check.h"

#include <fmt/format.h>

#include "engine/assets/template_registry.h"

namespace velmar::gamedev::engine::project_validation {

void check_template_reference_of(const parameter_list& params, const char* label, const std::string& record_id,
                                 const assets::TemplateRegistry* templates, bool is_texture,
                                 std::vector<issue>& issues) {
    const parameter* entry = find_parameter(params, "template_id");
    if (entry == nullptr) {
        add_issue(issues, fmt::format("{} '{}' is missing template_id", label, record_id), {});
        return;
    }
    const std::string* template_id = std::get_if<std::string>(&entry->value);
    // A value of another type and an empty string share this message. Past this point the pointer
    // can be dereferenced.
    if (template_id == nullptr || template_id->empty()) {
        add_issue(issues, fmt::format("{} '{}' has invalid non-string template_id", label, record_id), {});
        return;
    }
    // Both lookups below go through the registry, so with none only presence and type have been
    // judged.
    if (templates == nullptr) return;
    if (is_texture) {
        if (templates->texture_templates().count(*template_id) == 0)
            add_issue(issues, fmt::format("Texture '{}' references unknown template '{}'", record_id, *template_id),
                      {});
    } else if (templates->mesh_templates().count(*template_id) == 0) {
        add_issue(issues, fmt::format("Object asset '{}' references unknown template '{}'", record_id, *template_id),
                  {});
    }
}

}  // namespace velmar::gamedev::engine::project_validation
