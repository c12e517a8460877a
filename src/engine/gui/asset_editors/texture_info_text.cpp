/*
 * Produces the texts that describe a texture: how well its preview tiles, and what it was made
 * from. The seam summary scores both pairs of opposite edges with tile_seam_score and rates the
 * worse one. The info text reads the asset's parameter list, whose template_id decides whether a
 * file path or the generator inputs follow. Nothing here keeps state.
 */
#include "engine/gui/asset_editors/texture_info_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <variant>

#include <fmt/format.h>

namespace velmar::gamedev::engine::gui {

namespace {

const char* format_name(std::int32_t format) {
    switch (format) {
        case texture_format::rgb8: return "RGB8";
        case texture_format::rgba8: return "RGBA8";
        case texture_format::r16f: return "R16F";
        case texture_format::rg16f: return "RG16F";
        case texture_format::rgba16f: return "RGBA16F";
        default: return "Unknown";
    }
}

// The limits are inclusive and tested from the best upwards, so a score of 8.0 is still "good" and
// 8.1 is "usable".
const char* seam_rating(float worst) {
    if (worst <= 2.0f) return "excellent";
    if (worst <= 8.0f) return "good";
    if (worst <= 24.0f) return "usable";
    if (worst <= 48.0f) return "visible";
    return "broken";
}

// Floats are cut to four significant digits, so 0.123456 reads "0.1235". The last line needs the
// value to be a string, because std::get throws on another alternative.
std::string value_text(const parameter& p) {
    if (const auto* i = std::get_if<std::int32_t>(&p.value)) return fmt::format("{}", *i);
    if (const auto* f = std::get_if<float>(&p.value)) return fmt::format("{:.4g}", *f);
    return std::get<std::string>(p.value);
}

int channel_difference(const std::uint8_t* a, const std::uint8_t* b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

}  // namespace

float tile_seam_score(const core::pixel_data* image, bool left_right) {
    // Sides of at least two pixels also keep count above zero for the division at the end.
    if (!image || !image->pixels || image->width <= 1 || image->height <= 1) return 0.0f;
    const std::size_t w = static_cast<std::size_t>(image->width);
    const std::size_t h = static_cast<std::size_t>(image->height);
    const std::uint8_t* p = image->pixels;
    double sum = 0.0;
    double count = 0.0;
    if (left_right) {
        for (std::size_t y = 0; y < h; ++y) {
            // Rows are taken as tightly packed, four bytes a pixel. Colours (10, 20, 30) and (13,
            // 18, 30) add 3 + 2 + 0 = 5 to the sum and 3 to the count.
            const std::uint8_t* row = p + y * w * 4;
            sum += channel_difference(row, row + (w - 1) * 4);
            count += 3.0;
        }
    } else {
        const std::uint8_t* last = p + (h - 1) * w * 4;
        for (std::size_t x = 0; x < w; ++x) {
            sum += channel_difference(p + x * 4, last + x * 4);
            count += 3.0;
        }
    }
    return static_cast<float>(sum / count);
}

std::string texture_seam_summary(const core::pixel_data* image) {
    if (!image || !image->pixels) return "No preview available";
    const float lr = tile_seam_score(image, true);
    const float tb = tile_seam_score(image, false);
    return fmt::format("{} x {} | Seam: {}  L/R {:.1f}  T/B {:.1f}", image->width, image->height,
                       seam_rating(std::max(tb, lr)), lr, tb);
}

std::string texture_info_text(const texture_asset& texture) {
    const parameter* id = find_parameter(texture.params, "template_id");
    std::string template_id = id ? value_text(*id) : std::string();
    if (template_id.empty()) template_id = "unknown";
    std::string text = "Template: " + template_id;
    if (texture.format != texture_format::unknown) {
        text += "\nFormat: ";
        text += format_name(texture.format);
    }
    if (template_id == "texture.file") {
        if (const parameter* path = find_parameter(texture.params, "path")) text += "\nPath: " + value_text(*path);
        return text;
    }
    bool any = false;
    for (const parameter& p : texture.params) {
        // These three are left out of the inputs; the heading waits for the first parameter that
        // passes, so a texture without any gets no empty "Inputs:" line.
        if (p.name == "template_id" || p.name == "width" || p.name == "height") continue;
        if (!any) text += "\nInputs:";
        any = true;
        text += fmt::format("\n  {}: {}", p.name, value_text(p));
    }
    return text;
}

}  // namespace velmar::gamedev::engine::gui
