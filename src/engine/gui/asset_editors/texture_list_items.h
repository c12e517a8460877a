#pragma once

#include <vector>

#include "engine/gui/components/asset_list_item.h"
#include "engine/project/texture_asset.h"

namespace velmar::gamedev::engine::gui {

// "texture/{i}" items: the name (or "Texture {i + 1}") and the template id (or "texture").
std::vector<asset_list_item> make_texture_list_items(const std::vector<texture_asset>& textures);

}  // namespace velmar::gamedev::engine::gui
