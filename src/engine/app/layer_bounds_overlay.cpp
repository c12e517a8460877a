/*
 * Outlines the area each enabled layer other than a 3D scene covers and collects a matching
 * caption. Each layer evaluated at the given time gets a source size, is laid out in render
 * coordinates, and has its corners scaled and clamped to framebuffer pixels. The framebuffer is
 * modified in place, so it must already hold the picture the outlines should appear over.
 */
#include "engine/app/layer_bounds_overlay.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/line_drawing.h"
#include "engine/assets/resource_manager.h"
#include "engine/project/scene_record.h"
#include "engine/timeline/framebuffer_layer_evaluation.h"
#include "engine/timeline/image_layer_layout.h"

namespace velmar::gamedev::engine {

namespace {

// A size as every reader of the layer takes it (the effect cache too): ints unchanged, floats rounded
// half away from zero; `fallback` when absent or text.
int int_parameter(const parameter_list& params, const char* name, int fallback) {
    const parameter* p = playback::find_layer_parameter(params, name);
    if (p == nullptr) return fallback;
    if (const std::int32_t* i = std::get_if<std::int32_t>(&p->value)) return *i;
    if (const float* f = std::get_if<float>(&p->value)) return round_half_away_to_int(*f);
    return fallback;
}

// Rounded half away from zero, clamped to [0, limit - 1].
int to_pixel(float v, int limit) {
    // NaN fails v == v and becomes 0, and the wide clamp keeps the rounded value within int before
    // the cast. A value of 1920 with limit 1920 ends at 1919.
    const float bounded = v == v ? std::clamp(v, -1e9f, 1e9f) : 0.0f;
    return std::clamp(static_cast<int>(std::lround(bounded)), 0, std::max(limit - 1, 0));
}

}  // namespace

std::vector<layer_bounds_label> draw_layer_bounds_overlay(core::pixel_data* framebuffer, const scene_record& scene,
                                                          double time, int render_width, int render_height,
                                                          const assets::resource_manager* resources) {
    std::vector<layer_bounds_label> labels;
    // Returning early keeps the scale divisions meaningful; the clamps to w - 1 and h - 1 further
    // down also need at least one pixel each way.
    if (!core::has_pixels(framebuffer) || render_width <= 0 || render_height <= 0) return labels;
    const int w = framebuffer->width;
    const int h = framebuffer->height;
    // A 960-wide framebuffer with a 1920-wide render size gives sx = 0.5, so a layout edge at 200
    // lands on pixel 100.
    const float sx = static_cast<float>(w) / static_cast<float>(std::max(render_width, 1));
    const float sy = static_cast<float>(h) / static_cast<float>(std::max(render_height, 1));

    for (const framebuffer_layer& layer : playback::evaluate_framebuffer_layers(scene, time, true)) {
        if (!layer.enabled || layer.source_type == framebuffer_layer_source_type::scene_3d) continue;
        int source_w = int_parameter(layer.params, "framebuffer_width", render_width);
        int source_h = int_parameter(layer.params, "framebuffer_height", render_height);
        // A found texture's real size replaces the size parameters. Without a usable texture the
        // parameters, or the render size, still give an outline.
        if (layer.source_type == framebuffer_layer_source_type::image && !layer.source_asset_id.empty() &&
            resources != nullptr) {
            const core::pixel_data* texture = resources->find_texture(layer.source_asset_id);
            if (texture != nullptr && texture->width > 0 && texture->height > 0) {
                source_w = texture->width;
                source_h = texture->height;
            }
        }
        const playback::image_layer_layout layout =
            playback::compute_image_layer_layout(render_width, render_height, source_w, source_h, layer);
        if (!layout.has_area) continue;

        layer_bounds_label label;
        label.text = fmt::format("{} z={}", layer.name.empty() ? layer.id : layer.name, layer.z_order);
        if (layer.z_order < 0) {
            label.r = 80, label.g = 180, label.b = 255;
        } else {
            label.r = 255, label.g = 220, label.b = 80;
        }
        // Each corner is clamped separately, so a layer partly outside is outlined along the
        // framebuffer's border, and one wholly to the left collapses onto column 0 instead of
        // vanishing.
        const int x0 = to_pixel(layout.left * sx, w);
        const int y0 = to_pixel(layout.top * sy, h);
        const int x1 = to_pixel((layout.left + layout.width) * sx, w);
        const int y1 = to_pixel((layout.top + layout.height) * sy, h);
        core::draw_line_translucent(framebuffer, x0, y0, x1, y0, label.r, label.g, label.b);
        core::draw_line_translucent(framebuffer, x1, y0, x1, y1, label.r, label.g, label.b);
        core::draw_line_translucent(framebuffer, x1, y1, x0, y1, label.r, label.g, label.b);
        core::draw_line_translucent(framebuffer, x0, y1, x0, y0, label.r, label.g, label.b);
        // The caption starts five pixels inside the corner but stays in the framebuffer: x0 = 1917
        // with w = 1920 gives 1919, not 1922.
        label.x = std::clamp(x0 + 5, 0, w - 1);
        label.y = std::clamp(y0 + 5, 0, h - 1);
        labels.push_back(std::move(label));
    }
    return labels;
}

}  // namespace velmar::gamedev::engine
