/*
 * Searches a scene's texture references, in order, for the one made by the Phong lookup template,
 * and takes its image from the resource manager.
 */
#include "engine/playback/scene_phong_lut.h"

#include <string>
#include <variant>

#include "engine/playback/runtime_context.h"

namespace velmar::gamedev::engine::playback {

std::shared_ptr<core::pixel_data> find_scene_phong_lut(const project& p, const scene_record& scene,
                                                       const runtime_context& context) {
    for (const std::string& id : scene.texture_refs) {
        const texture_asset* texture = p.resources.find_texture(id);
        if (texture == nullptr) continue;
        const parameter* templ = find_parameter(texture->params, "template_id");
        if (templ == nullptr) continue;
        // Null when the parameter holds something other than a string, which counts as no match.
        const std::string* value = std::get_if<std::string>(&templ->value);
        if (value != nullptr && *value == "texture.procedural.phong_lut") {
            // The first match ends the search, even if its image is empty.
            return context.resource_manager.find_texture_with_revision(texture->id).texture;
        }
    }
    return nullptr;
}

}  // namespace velmar::gamedev::engine::playback
