#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/file_identity.h"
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

// Whether the texture stored under the record's id may stand for it as it is: one made from a file only
// while the file its path reaches now is the one it was read from (device, inode, size, times of last write
// and status change), a stand-in for a missing file while there is still none. False when nothing is stored.
bool built_texture_current(const TemplateRegistry& registry, const resource_manager& manager,
                           const texture_asset& texture, const std::filesystem::path& project_file);

// Magenta and dark red 16-pixel cells, at least 8 x 8, stored under the texture's id with a warning; `read`,
// when given, is the file it stands in for, as it was looked at.
void make_placeholder_texture(resource_manager& manager, const texture_asset& texture, std::string_view raw_path,
                              int width, int height, const core::file_identity* read = nullptr);

std::filesystem::path resolve_project_asset_path(const std::filesystem::path& project_file,
                                                 std::string_view referenced);

}  // namespace velmar::gamedev::engine::assets
