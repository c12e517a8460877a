#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/assets/resource_manager.h"
#include "engine/assets/template_registry.h"
#include "engine/project/texture_asset.h"

namespace velmar::gamedev::engine::assets {

// Largest texture side a build accepts; a larger "width" or "height" is an error, never an allocation.
constexpr int max_texture_side = 16384;

// Builds one texture asset into the manager under its id: generated through its template's generator,
// or decoded from its "path" (a placeholder when the file is missing or unreadable), then post-warped.
// Throws std::runtime_error with a message for unresolvable templates and bad parameters.
void build_texture_asset(const TemplateRegistry& registry, resource_manager& manager, const texture_asset& texture,
                         const std::filesystem::path& project_file);

// Magenta and dark red 16-pixel cells, at least 8 x 8, stored under the texture's id with a warning.
void make_placeholder_texture(resource_manager& manager, const texture_asset& texture, std::string_view raw_path,
                              int width, int height);

std::filesystem::path resolve_project_asset_path(const std::filesystem::path& project_file,
                                                 std::string_view referenced);

}  // namespace velmar::gamedev::engine::assets
