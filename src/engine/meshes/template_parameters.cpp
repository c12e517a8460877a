/*
 * Builds the ordered parameter lists from which mesh templates are resolved. The template id
 * derived from the primitive's name goes first and the stored parameters follow it; one path
 * collects an asset's list, the other passes the list through the registry to fill in defaults.
 */
#include "engine/meshes/template_parameters.h"

#include "engine/assets/template_registry.h"

namespace velmar::gamedev::engine::assets {

std::string primitive_template_id(std::string_view primitive) {
    if (primitive == "cube" || primitive == "torus" || primitive == "cylinder" || primitive == "cone" ||
        primitive == "sphere") {
        return "mesh.primitive." + std::string(primitive);
    }
    return {};
}

parameter_list collect_template_parameters(const object_asset& asset) {
    parameter_list out;
    const bool recipe = asset.source_kind == object_source_kind::recipe;
    if (recipe) {
        out.push_back(parameter{"template_id", primitive_template_id(asset.recipe.source.primitive)});
        out.insert(out.end(), asset.recipe.source.params.begin(), asset.recipe.source.params.end());
    }
    for (const parameter& p : asset.params) {
        if (recipe && p.name == "template_id") continue;
        // The lookup sees the list as it grows, so the first value of a name wins: a source width
        // of 2 beats the asset's own width of 5, and repeats among the asset's own parameters are
        // dropped.
        if (!find_parameter(out, p.name)) out.push_back(p);
    }
    return out;
}

parameter_list resolve_primitive_parameters(const TemplateRegistry& registry, std::string_view primitive,
                                            const parameter_list& stored) {
    parameter_list list{parameter{"template_id", primitive_template_id(primitive)}};
    list.insert(list.end(), stored.begin(), stored.end());
    return registry.resolve_mesh_parameters(list);
}

}  // namespace velmar::gamedev::engine::assets
