#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/owned_pixels.h"
#include "effects_test_util.h"
#include "engine/effects/procedural_effect_registry.h"

namespace velmar::gamedev::engine::playback::test {

inline framebuffer_layer effect_layer(const char* id) {
    framebuffer_layer layer;
    layer.source_type = framebuffer_layer_source_type::procedural_effect;
    layer.effect_id = id;
    return layer;
}

// Renders registry effect `id` for `layer` into `target` as the compositor would.
inline void render_effect(const char* id, const framebuffer_layer& layer, core::pixel_data& target, double time,
                          std::int32_t seed = 0, const assets::resource_manager* resources = nullptr,
                          const engine::project* project = nullptr) {
    const procedural_effect_definition* d = find_procedural_effect(procedural_effect_registry(), id);
    ASSERT_NE(d, nullptr) << id;
    procedural_effect_context context;
    context.target = &target;
    context.layer = &layer;
    context.time = time;
    context.seed = seed;
    context.resources = resources;
    context.project = project;
    d->renderer->render(context);
}

inline std::string hex_of(const core::pixel_data& image) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes_of(image)) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Compares an image with a golden one given as hex bytes, allowing one step
// per channel for last-bit differences of the maths library; prints the
// image's own hex on a mismatch so a deliberate change can be taken over.
inline void expect_golden(const core::pixel_data& image, const std::string& golden, const char* what) {
    const std::string actual = hex_of(image);
    bool same = actual.size() == golden.size();
    for (std::size_t i = 0; same && i < actual.size(); i += 2) {
        const int a = std::stoi(actual.substr(i, 2), nullptr, 16);
        const int g = std::stoi(golden.substr(i, 2), nullptr, 16);
        if (a - g > 1 || g - a > 1) same = false;
    }
    EXPECT_TRUE(same) << what << " differs from its golden image; now:\n\"" << actual << "\"";
}

}  // namespace velmar::gamedev::engine::playback::test
