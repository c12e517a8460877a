#pragma once

#include <gtest/gtest.h>

#include "engine/assets/template_registry.h"

namespace velmar::gamedev::engine::assets::fixtures {

// The shipped asset template file, loaded once (tests run from the source folder).
inline const TemplateRegistry& shipped_templates() {
    static TemplateRegistry registry;
    static const bool loaded = registry.load_file("Resources/config/asset_templates.qdy.txt");
    EXPECT_TRUE(loaded);
    return registry;
}

}  // namespace velmar::gamedev::engine::assets::fixtures
