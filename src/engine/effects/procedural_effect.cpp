/*
 * Turns an effect context's layer, project and resource pointers into a texture choice, texels and
 * drawn shapes, and builds the registry's entries. The texture id comes first: the wrap mode, the
 * single-texel lookup and effect_texture_source all resolve it the same way. The source does so
 * once, in its constructor, while sample_effect_texture repeats it on each call. The drawing
 * helpers write straight into the context's target.
 */
#include "engine/effects/procedural_effect.h"

#include <cmath>

#include "core/pixel_blend.h"
#include "engine/effects/flare_spot.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/effect_texture_source.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine::playback {

procedural_effect_parameter::procedural_effect_parameter(std::string key, std::string label, float default_value,
                                                         float min_value, float max_value, float step)
    : key(std::move(key)), label(std::move(label)), kind(0), default_value(default_value), min_value(min_value),
      max_value(max_value), step(step), group("Effect") {}

// Integer settings share the float fields, so values are exact only up to 16777216; 16777217 would
// be stored as 16777216.
procedural_effect_parameter::procedural_effect_parameter(std::string key, std::string label, int default_value,
                                                         int min_value, int max_value)
    : key(std::move(key)), label(std::move(label)), kind(1), default_value(static_cast<float>(default_value)),
      min_value(static_cast<float>(min_value)), max_value(static_cast<float>(max_value)), step(1.0f),
      group("Effect") {}

procedural_effect_definition::procedural_effect_definition(std::string id, std::string name, std::string description,
                                                           std::shared_ptr<procedural_effect_renderer> renderer,
                                                           std::vector<procedural_effect_parameter> parameters)
    : id(std::move(id)), name(std::move(name)), category("Framebuffer"), description(std::move(description)),
      parameters(std::move(parameters)), renderer(std::move(renderer)) {}

std::string procedural_effect_context::effect_texture_id() const {
    if (layer == nullptr) return {};
    const parameter* p = find_parameter(layer->params, "effect_texture_id");
    if (p != nullptr) {
        // A string that is present but empty is returned as it is, without falling back to
        // source_asset_id; a value of another type does fall back.
        if (const auto* text = std::get_if<std::string>(&p->value)) return *text;
    }
    return layer->source_asset_id;
}

int procedural_effect_context::effect_texture_wrap_mode() const {
    int mode = layer != nullptr ? parameter_int(layer->params, "effect_texture_wrap_mode", -1) : -1;
    // A negative mode on the layer counts as unset, and the first project texture with the layer's
    // id decides instead.
    if (mode < 0 && project != nullptr) {
        const std::string id = effect_texture_id();
        for (const texture_asset& texture : project->resources.textures) {
            if (texture.id == id) {
                mode = parameter_int(texture.params, "post_warp_mode", 1);
                break;
            }
        }
    }
    // Still negative when no texture matched or its own setting is negative: repeat is used.
    return mode < 0 ? 1 : mode;
}

std::uint32_t procedural_effect_context::sample_effect_texture(float u, float v, int wrap_mode) const {
    const std::string id = effect_texture_id();
    // The checkerboard stands for having no id or no resources; a null or empty image under repeat
    // gives opaque white instead.
    if (resources == nullptr || id.empty()) return effect_texture_source::checker_texel(u, v);
    const assets::texture_with_revision found = resources->find_texture_with_revision(id);
    if (wrap_mode == 2) return effect_texture_source::mirrored_texel(found.texture.get(), u, v);
    return sample_nearest_wrap(found.texture.get(), u, v);
}

void procedural_effect_context::draw_shaded_primitive(float cx, float cy, float radius, float r, float g, float b,
                                                      float alpha) const {
    draw_flare_spot(target, cx, cy, radius, r, g, b, alpha);
}

void procedural_effect_context::draw_wire_primitive(float x0, float y0, float x1, float y1, std::uint8_t r,
                                                    std::uint8_t g, std::uint8_t b) const {
    if (!core::has_pixels(target) || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) ||
        !std::isfinite(y1))
        return;
    int cx0 = 0, cx1 = 0, ry0 = 0, ry1 = 0;
    // The box is widened by 1.2 pixels, the distance at which coverage reaches 0, so the soft edge
    // is not cut off.
    if (!flare_spot_span(std::fmin(x0, x1) - 1.2f, std::fmax(x0, x1) + 1.2f, target->width, cx0, cx1)) return;
    if (!flare_spot_span(std::fmin(y0, y1) - 1.2f, std::fmax(y0, y1) + 1.2f, target->height, ry0, ry1)) return;
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float len2 = dx * dx + dy * dy;
    // Ends within about 0.001 pixel of each other are drawn as a dot around (x0, y0), which keeps
    // the division by len2 away from zero.
    const bool segment = len2 > 0.000001f;
    const std::size_t stride = static_cast<std::size_t>(target->width);
    for (int y = ry0; y <= ry1; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        std::uint8_t* row = target->pixels + static_cast<std::size_t>(y) * stride * 4u;
        for (int x = cx0; x <= cx1; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            float nx = x0;
            float ny = y0;
            if (segment) {
                // Position of the pixel centre's projection along the segment, 0 at the first end
                // and 1 at the second. Clamping it measures pixels beyond an end from that end,
                // hence the round caps.
                float t = ((px - x0) * dx + (py - y0) * dy) / len2;
                t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
                nx = x0 + t * dx;
                ny = y0 + t * dy;
            }
            const float ex = px - nx;
            const float ey = py - ny;
            float coverage = 1.2f - std::sqrt(ex * ex + ey * ey);
            // Written negated so that NaN is skipped too: finite but huge ends can overflow dx to
            // infinity, and 0 * dx is then NaN.
            if (!(coverage > 0.0f)) continue;
            if (coverage > 1.0f) coverage = 1.0f;
            // At distance 0.7 coverage is 0.5, and 108.5 is truncated to alpha 108.
            float a = coverage * 217.0f;
            a = a < 255.0f ? a : 255.0f;
            core::blend_over_integer(row + static_cast<std::size_t>(x) * 4u, r, g, b, static_cast<std::uint32_t>(a));
        }
    }
}

effect_texture_source::effect_texture_source(const procedural_effect_context& context)
    : wrap_mode_(context.effect_texture_wrap_mode()) {
    const std::string id = context.effect_texture_id();
    // The same test as in sample_effect_texture, so both show the checkerboard in the same cases.
    if (context.resources == nullptr || id.empty()) {
        checkerboard_ = true;
        return;
    }
    texture_ = context.resources->find_texture_with_revision(id).texture;
}

}  // namespace velmar::gamedev::engine::playback
