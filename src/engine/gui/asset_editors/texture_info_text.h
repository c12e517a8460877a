#pragma once

#include <string>

#include "core/pixel_data.h"
#include "engine/project/texture_asset.h"

namespace velmar::gamedev::engine::gui {

// The mean absolute colour difference (0..255, alpha ignored) between the first and last column
// (left_right) or the first and last row; 0 for no image or a side of one pixel.
float tile_seam_score(const core::pixel_data* image, bool left_right);

// "W x H | Seam: rating  L/R a  T/B b", or "No preview available".
std::string texture_seam_summary(const core::pixel_data* image);

// The template, the format when set, and the file path (file textures) or the generator inputs.
std::string texture_info_text(const texture_asset& texture);

}  // namespace velmar::gamedev::engine::gui
