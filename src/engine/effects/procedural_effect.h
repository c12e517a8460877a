#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/pixel_data.h"
#include "engine/project/framebuffer_layer.h"

namespace velmar::gamedev::engine {
struct project;
}
namespace velmar::gamedev::engine::assets {
class resource_manager;
}

namespace velmar::gamedev::engine::playback {

// What one effect render receives. The compositor builds it on the stack and
// points `target` at a zero-filled buffer of the layer's output size.
struct procedural_effect_context {
    core::pixel_data* target = nullptr;
    const framebuffer_layer* layer = nullptr;
    double time = 0.0;
    std::int32_t seed = 0;
    const assets::resource_manager* resources = nullptr;
    const engine::project* project = nullptr;

    // Straight-alpha "over" of one colour into target at (x, y); pixels outside
    // the target and a = 0 change nothing. Inline: effects call it per pixel.
    void blend_pixel(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) const;

    // The layer's effect texture id: "effect_texture_id" when it holds a
    // string, else the layer's source_asset_id (empty without a layer).
    std::string effect_texture_id() const;
    // Wrap mode of the effect texture (2 mirrored repeat, anything else repeat).
    int effect_texture_wrap_mode() const;
    // One texel of the effect texture, packed RGBA8 with red lowest. Looks the
    // texture up on every call; pixel loops resolve an effect_texture_source once.
    std::uint32_t sample_effect_texture(float u, float v, int wrap_mode) const;

    // A soft round spot centred on (cx, cy) whose weight falls from alpha at
    // the centre to 0 at max(radius, 1), added over what lies beneath. Only
    // the part of its box inside the target is visited; a negative radius or
    // a centre that is not finite draws nothing.
    void draw_shaded_primitive(float cx, float cy, float radius, float r, float g, float b, float alpha) const;

    // An anti-aliased segment: opacity 217 within 0.2 pixel of it, falling
    // to 0 at 1.2 pixels, round ends; each pixel blended on its own with the
    // integer "over". Only the part of its box inside the target is visited;
    // an end point that is not finite draws nothing.
    void draw_wire_primitive(float x0, float y0, float x1, float y1, std::uint8_t r, std::uint8_t g,
                             std::uint8_t b) const;
};

// A renderer draws one effect family into a context's target. Renderers are
// shared by every layer and thread and keep no per-render state.
class procedural_effect_renderer {
public:
    virtual ~procedural_effect_renderer() = default;
    virtual void render(const procedural_effect_context& context) const = 0;
    // True where render draws everything through one run_effect_rows over the
    // target's rows, each row only by the body call that covers it, and keeps
    // nothing between calls: such a picture may be rendered as bands of rows
    // on several threads, one render a band.
    virtual bool draws_in_row_bands() const { return false; }
    // True where render of a picture `rows` high draws its rows on threads of
    // its own, started anew each render.
    virtual bool starts_row_threads(int rows) const {
        (void)rows;
        return false;
    }
};

// One adjustable effect setting as the editor offers it.
struct procedural_effect_parameter {
    std::string key;
    std::string label;
    std::int32_t kind = 0;  // 0 float, 1 integer
    float default_value = 0.0f;
    float min_value = 0.0f;
    float max_value = 1.0f;
    float step = 0.01f;
    std::string group;

    procedural_effect_parameter(std::string key, std::string label, float default_value, float min_value,
                                float max_value, float step);
    procedural_effect_parameter(std::string key, std::string label, int default_value, int min_value, int max_value);
};

// One registry entry.
struct procedural_effect_definition {
    std::string id;
    std::string name;
    std::string category;
    std::string description;
    std::vector<procedural_effect_parameter> parameters;
    std::shared_ptr<procedural_effect_renderer> renderer;

    procedural_effect_definition(std::string id, std::string name, std::string description,
                                 std::shared_ptr<procedural_effect_renderer> renderer,
                                 std::vector<procedural_effect_parameter> parameters);
};

// Nearest texel with repeat addressing, packed RGBA8 (red lowest); opaque
// white for a missing or empty image. Non-finite coordinates sample at 0.
inline std::uint32_t sample_nearest_wrap(const core::pixel_data* image, float u, float v) {
    if (!core::has_pixels(image)) return 0xFFFFFFFFu;
    const auto index = [](float t, int size) {
        if (!std::isfinite(t)) return 0;
        float f = t - std::floor(t);
        if (f < 0.0f) f += 1.0f;
        // f lies in [0, 1], so i in [0, size]: size wraps to 0, as % size would, without a division.
        const int i = static_cast<int>(std::floor(static_cast<float>(size) * f));
        return i < size ? (i < 0 ? 0 : i) : 0;
    };
    const int x = index(u, image->width);
    const int y = index(v, image->height);
    const std::uint8_t* p = image->pixels +
                            (static_cast<std::size_t>(y) * static_cast<std::size_t>(image->width) + static_cast<std::size_t>(x)) * 4u;
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void procedural_effect_context::blend_pixel(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                                   std::uint8_t a) const {
    if (target == nullptr || target->pixels == nullptr || a == 0) return;
    if (x < 0 || y < 0 || x >= target->width || y >= target->height) return;
    std::uint8_t* d = target->pixels +
                      (static_cast<std::size_t>(y) * static_cast<std::size_t>(target->width) + static_cast<std::size_t>(x)) * 4u;
    if (a == 255) {
        // sa is 1 and inv 0, so each channel below comes out as the source exactly, alpha 255.
        d[0] = r;
        d[1] = g;
        d[2] = b;
        d[3] = 255;
        return;
    }
    const float sa = static_cast<float>(a) / 255.0f;
    const float da = static_cast<float>(d[3]) / 255.0f;
    const float inv = 1.0f - sa;
    const float oa = da * inv + sa;
    if (oa <= 0.0f) return;
    const auto channel = [&](std::uint8_t dst, std::uint8_t src) {
        float c = (static_cast<float>(dst) * da * inv + static_cast<float>(src) * sa) / oa;
        c = c > 0.0f ? (c < 255.0f ? c : 255.0f) : 0.0f;
        return static_cast<std::uint8_t>(c);
    };
    d[0] = channel(d[0], r);
    d[1] = channel(d[1], g);
    d[2] = channel(d[2], b);
    float out_a = oa * 255.0f;
    out_a = out_a > 0.0f ? (out_a < 255.0f ? out_a : 255.0f) : 0.0f;
    d[3] = static_cast<std::uint8_t>(out_a);
}

}  // namespace velmar::gamedev::engine::playback
