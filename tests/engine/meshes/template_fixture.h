#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/assets/resource_manager.h"
#include "engine/assets/template_registry.h"
#include "engine/project/object_asset.h"

namespace velmar::gamedev::engine::assets::fixtures {

// The shipped asset template file, loaded once (tests run from the source folder).
inline const TemplateRegistry& shipped_templates() {
    static TemplateRegistry registry;
    static const bool loaded = registry.load_file("Resources/config/asset_templates.qdy.txt");
    EXPECT_TRUE(loaded);
    return registry;
}

inline mesh_recipe_operator recipe_op(const char* type, parameter_list params = {}, const char* id = "op_1") {
    mesh_recipe_operator op;
    op.id = id;
    op.type = type;
    op.params = std::move(params);
    return op;
}

// Stores a 1x1 texture under the name.
inline void store_tiny_texture(resource_manager& resources, const std::string& name) {
    core::pixel_data pixels;
    pixels.pixels = static_cast<std::uint8_t*>(std::calloc(4, 1));
    pixels.width = 1;
    pixels.height = 1;
    resources.store_texture(name, std::move(pixels));
}

}  // namespace velmar::gamedev::engine::assets::fixtures
