// What a texture's pixels are built from: its id and its parameters, bit for bit and in order; its name and
// format build nothing.

#include "engine/project/texture_pixel_inputs.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace velmar::gamedev::engine {
namespace {

// Applies one small edit at a time to a copy of a base texture and checks whether
// same_pixel_inputs still calls the two equal.
TEST(texture_pixel_inputs, only_the_id_and_the_parameters_bit_for_bit_count) {
    // The two float parameters are values on which == and a bit comparison disagree: 0.0f == -0.0f
    // holds though the bits differ, and NaN is unequal to itself though its bits can match. The
    // edits below reach params by index, so this order must stay: 2 is ring_scale, 3 is
    // post_rotate_angle.
    const texture_asset base{"wood", "Wood", {{"template_id", std::string("tex.wood")}, {"width", std::int32_t{8192}},
                                             {"ring_scale", 0.0f}, {"post_rotate_angle", std::numeric_limits<float>::quiet_NaN()}},
                             texture_format::unknown};
    struct row {
        const char* change;
        std::function<void(texture_asset&)> edit;
        bool same;
    };
    // 8192.0f equals the int32 it replaces as a number, so that row differs by the stored type
    // alone.
    const std::vector<row> rows = {
        {"nothing", [](texture_asset&) {}, true},
        {"the name", [](texture_asset& t) { t.name = "Oak"; }, true},
        {"the format", [](texture_asset& t) { t.format = texture_format::rgba8; }, true},
        {"the id", [](texture_asset& t) { t.id = "oak"; }, false},
        {"the template", [](texture_asset& t) { t.params[0].value = std::string("tex.marble"); }, false},
        {"the size", [](texture_asset& t) { t.params[1].value = std::int32_t{4096}; }, false},
        {"the size as a float", [](texture_asset& t) { t.params[1].value = 8192.0f; }, false},
        {"-0 over 0", [](texture_asset& t) { t.params[2].value = -0.0f; }, false},
        {"NaN written again", [](texture_asset& t) { t.params[3].value = std::numeric_limits<float>::quiet_NaN(); }, true},
        {"a post layer added", [](texture_asset& t) { t.params.push_back({"post_wave_angle", 1.0f}); }, false},
        {"a parameter renamed", [](texture_asset& t) { t.params[2].name = "ring_count"; }, false},
        {"the order", [](texture_asset& t) { std::swap(t.params[2], t.params[3]); }, false},
    };
    for (const row& r : rows) {
        // A fresh copy per row keeps the edits from piling up.
        texture_asset changed = base;
        r.edit(changed);
        EXPECT_EQ(same_pixel_inputs(base, changed), r.same) << r.change;
        // The swapped call catches a comparison that walks only the first list: with the added
        // post layer, base's four parameters all match the start of changed's five.
        EXPECT_EQ(same_pixel_inputs(changed, base), r.same) << r.change;
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine
