/*
 * Turns each texture into one list item in the same order, with an id that follows its position
 * rather than its name.
 */
#include "engine/gui/asset_editors/texture_list_items.h"

#include <fmt/format.h>

#include "engine/gui/components/list_id.h"

namespace velmar::gamedev::engine::gui {

std::vector<asset_list_item> make_texture_list_items(const std::vector<texture_asset>& textures) {
    std::vector<asset_list_item> items(textures.size());
    for (std::size_t i = 0; i < textures.size(); ++i) {
        const texture_asset& t = textures[i];
        items[i].id = make_list_id("texture/", i);
        items[i].label = t.name.empty() ? fmt::format("Texture {}", i + 1) : t.name;
        const parameter* id = find_parameter(t.params, "template_id");
        // A missing or non-string template id gives "texture", while an empty string is kept as an
        // empty detail.
        const auto* text = id ? std::get_if<std::string>(&id->value) : nullptr;
        items[i].detail = text ? *text : "texture";
    }
    return items;
}

}  // namespace velmar::gamedev::engine::gui
