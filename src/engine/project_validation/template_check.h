#pragma once

#include <string>
#include <vector>

#include "engine/project/parameter.h"
#include "engine/project/validation_issue.h"

namespace velmar::gamedev::engine::assets {
class TemplateRegistry;
}

namespace velmar::gamedev::engine::project_validation {

// A texture's or object asset's "template_id": present, a non-empty string,
// and, with a registry, one of its texture (or mesh) templates. Without a
// registry unknown ids pass: the reader has none to ask.
// `is_texture` picks the registry's texture templates, else its mesh templates.
void check_template_reference_of(const parameter_list& params, const char* label, const std::string& record_id,
                                 const assets::TemplateRegistry* templates, bool is_texture,
                                 std::vector<issue>& issues);

// The record (a texture or an object asset) gives its id.
template <class Record>
void check_template_reference(const parameter_list& params, const char* label, const Record& record,
                              const assets::TemplateRegistry* templates, bool is_texture, std::vector<issue>& issues) {
    check_template_reference_of(params, label, record.id, templates, is_texture, issues);
}

}  // namespace velmar::gamedev::engine::project_validation
