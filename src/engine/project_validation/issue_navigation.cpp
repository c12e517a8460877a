/*
 * Turns an issue's location into what is needed to go to it: a timeline row path, a menu label and
 * a property key. The three functions do not depend on one another and read only their arguments.
 * An empty optional means that the location names no such row or property, while a label always
 * comes back.
 */
#include "engine/project_validation/issue_navigation.h"

#include <array>

#include <fmt/format.h>

namespace velmar::gamedev::engine::project_validation {

namespace {

// Both limits count bytes, not characters: 89 kept bytes and the three of "..." make up the 92
// allowed.
constexpr std::size_t k_max_label_bytes = 92;
constexpr std::size_t k_cut_label_bytes = 89;

// UTF-8 continuation bytes have the bits 10xxxxxx: 0xA9 matches, while the lead byte 0xC3 and
// plain 0x41 do not.
bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

// Material channels the inspector shows as properties of their own.
constexpr std::array<std::string_view, 11> k_material_keys = {
    "env_mix",         "bump_mix", "bump_strength", "alpha",  "glow_strength",    "shader_id",
    "env_texture_id", "bump_texture_id", "unlit", "double_sided", "per_pixel_shading",
};

}  // namespace

std::optional<std::string> issue_timeline_row_path(const issue_location& location) {
    if (location.scene_id.empty()) return std::nullopt;
    if (location.item_id.empty()) return fmt::format("{}/scene_range", location.scene_id);
    // Tested before the clip kinds, so a clip with a channel gets the channel's row. Without one,
    // scene "s1", kind "animation_clip" and item "c1" give "s1/animation_clip/c1".
    if (!location.channel.empty())
        return fmt::format("{}/{}/{}", location.scene_id, location.item_id, location.channel);
    if (location.kind == "animation_clip" || location.kind == "material_clip")
        return fmt::format("{}/{}/{}", location.scene_id, location.kind, location.item_id);
    return fmt::format("{}/{}", location.scene_id, location.item_id);
}

std::string issue_menu_label(std::uint64_t index, const issue_location& location) {
    // index + 1 in unsigned arithmetic: the last index wraps to 0 instead of overflowing.
    std::string label = fmt::format("Go to issue {}", index + 1u);
    if (!location.scene_id.empty()) label += fmt::format(": {}", location.scene_id);
    if (!location.kind.empty()) label += fmt::format(" / {}", location.kind);
    if (!location.item_id.empty()) label += fmt::format(" {}", location.item_id);
    if (!location.channel.empty()) label += fmt::format(" / {}", location.channel);
    if (location.has_time) label += fmt::format(" @ {:.2f}s", location.time);
    if (label.size() <= k_max_label_bytes) return label;
    // Never split a multi-byte character; a broken sequence is given up after
    // three continuation bytes so a malformed name cannot eat the label.
    std::size_t cut = k_cut_label_bytes;
    // label[cut] is the first byte to be dropped. If a three-byte character fills bytes 87 to 89,
    // the cut steps from 89 back to its lead byte at 87, and the whole character goes.
    for (int step = 0; step < 3 && cut > 0 && is_utf8_continuation(label[cut]); ++step) --cut;
    if (is_utf8_continuation(label[cut])) cut = k_cut_label_bytes;
    label.resize(cut);
    label += "...";
    return label;
}

std::optional<std::string> issue_property_key(const issue_location& location) {
    const std::string& channel = location.channel;
    if (channel.empty()) return std::nullopt;
    if (std::optional<std::string> rest = strip_prefix(channel, "audio.")) return rest;
    if (std::optional<std::string> rest = strip_prefix(channel, "post.")) {
        // The whole colour and its components lead to one property, so "post.fade_color.g" gives
        // "fade_color".
        if (*rest == "fade_color" || *rest == "fade_color.r" || *rest == "fade_color.g" || *rest == "fade_color.b")
            return std::string("fade_color");
        return rest;
    }
    if (std::optional<std::string> rest = strip_prefix(channel, "scene.")) {
        // Fog has a property for each component, so "scene.fog_color.g" gives "fog_g", while the
        // whole colour matches no single property and gives nothing.
        if (*rest == "fog_color.r") return std::string("fog_r");
        if (*rest == "fog_color.g") return std::string("fog_g");
        if (*rest == "fog_color.b") return std::string("fog_b");
        if (*rest == "fog_color") return std::nullopt;
        return rest;
    }
    if (std::optional<std::string> rest = strip_prefix(channel, "material.")) {
        // Unlike the other groups, material channels pass only if listed: "material.alpha" gives
        // "alpha", and an unlisted name gives nothing.
        for (std::string_view key : k_material_keys)
            if (*rest == key) return rest;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> strip_prefix(std::string_view text, std::string_view prefix) {
    // A text equal to the prefix gives an empty string, which is still a match and differs from
    // nullopt.
    if (text.size() < prefix.size() || text.substr(0, prefix.size()) != prefix) return std::nullopt;
    return std::string(text.substr(prefix.size()));
}

}  // namespace velmar::gamedev::engine::project_validation
