/*
 * Holds the fixed table of framebuffer blend modes and answers lookups on it. The registry is a
 * list of pointers into that table, filled on the first call and shared by later callers. Both
 * lookups fall back to the first entry's mode for a value they don't find.
 */
#include "engine/project/blend_methods.h"

#include <array>

namespace velmar::gamedev::engine {

namespace {

// Order matters: the entry at position 0 is the fallback, and blend_mode_from_index gives whatever
// mode sits at a position.
constexpr std::array<framebuffer_blend_method, 28> methods = {{
    {0, "normal", "Normal"},
    {1, "dissolve", "Dissolve"},
    {2, "darken", "Darken"},
    {3, "additive", "Additive"},
    {4, "multiply", "Multiply"},
    {5, "color_burn", "Color Burn"},
    {6, "linear_burn", "Linear Burn"},
    {7, "darker_color", "Darker Color"},
    {8, "lighten", "Lighten"},
    {9, "screen", "Screen"},
    {10, "color_dodge", "Color Dodge"},
    {11, "linear_dodge", "Linear Dodge"},
    {12, "lighter_color", "Lighter Color"},
    {13, "overlay", "Overlay"},
    {14, "soft_light", "Soft Light"},
    {15, "hard_light", "Hard Light"},
    {16, "vivid_light", "Vivid Light"},
    {17, "linear_light", "Linear Light"},
    {18, "pin_light", "Pin Light"},
    {19, "hard_mix", "Hard Mix"},
    {20, "difference", "Difference"},
    {21, "exclusion", "Exclusion"},
    {22, "subtract", "Subtract"},
    {23, "divide", "Divide"},
    {24, "hue", "Hue"},
    {25, "saturation", "Saturation"},
    {26, "color", "Color"},
    {27, "luminosity", "Luminosity"},
}};

}  // namespace

const std::vector<const framebuffer_blend_method*>& framebuffer_blend_methods() {
    // The pointers stay valid for the program's life because the table has static storage.
    static const std::vector<const framebuffer_blend_method*> registry = [] {
        std::vector<const framebuffer_blend_method*> list;
        list.reserve(methods.size());
        for (const auto& m : methods) list.push_back(&m);
        return list;
    }();
    return registry;
}

const framebuffer_blend_method* find_framebuffer_blend_method(
    const std::vector<const framebuffer_blend_method*>& registry, std::int32_t mode) {
    for (const framebuffer_blend_method* m : registry) {
        if (m != nullptr && m->mode() == mode) return m;
    }
    // Taken from the table, not from the registry passed in, so an empty list still yields a
    // method.
    return &methods[0];
}

std::int32_t blend_mode_from_index(std::int32_t index) {
    const auto& registry = framebuffer_blend_methods();
    // Index 27 gives mode 27, while 28 and -1 give 0.
    if (index < 0 || index >= static_cast<std::int32_t>(registry.size())) return 0;
    return registry[static_cast<std::size_t>(index)]->mode();
}

}  // namespace velmar::gamedev::engine
