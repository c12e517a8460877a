/*
 * Works out the parameters a texture is built with, reads both sides from them and adds one issue
 * when either exceeds the limit. Input that cannot be judged here, such as an absent side, ends
 * the check without an issue.
 */
#include "engine/project_validation/texture_size_check.h"

#include <string>
#include <variant>

#include <fmt/format.h>

#include "engine/assets/template_registry.h"
#include "engine/assets/texture_asset_builder.h"

namespace velmar::gamedev::engine::project_validation {

namespace {

// A side as the builder takes it; nothing when it would not read one (the builder reports that itself).
bool read_side(const parameter_list& params, const char* name, std::int32_t& side) {
    const parameter* p = find_parameter(params, name);
    // Strings are turned away before the integer read. On false, side keeps the value the caller
    // gave it.
    if (p == nullptr || std::holds_alternative<std::string>(p->value)) return false;
    side = require_int_parameter(params, name);
    return true;
}

}  // namespace

void check_texture_size(const texture_asset& texture, const assets::TemplateRegistry* templates,
                        std::vector<issue>& issues) {
    const parameter* entry = find_parameter(texture.params, "template_id");
    const std::string* template_id = entry != nullptr ? std::get_if<std::string>(&entry->value) : nullptr;
    if (template_id == nullptr) return;  // reported by the template check
    parameter_list params = texture.params;
    if (templates != nullptr) {
        const assets::asset_template* tmpl = templates->find_texture_template(*template_id);
        // An unknown template has no defaults to merge, so this test comes before the parameters
        // are resolved.
        if (tmpl == nullptr || tmpl->kind == assets::asset_template_kind_file) return;
        params = templates->resolve_texture_parameters(texture.params);
    } else if (*template_id == "texture.file") {
        return;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!read_side(params, "width", width) || !read_side(params, "height", height)) return;
    // A side exactly at the limit passes, and two oversized sides still give a single issue.
    if (width > assets::max_texture_side || height > assets::max_texture_side)
        add_issue(issues,
                  fmt::format("Texture '{}' size {}x{} exceeds {} pixels a side", texture.id, width, height,
                              assets::max_texture_side),
                  {});
}

}  // namespace velmar::gamedev::engine::project_validation
