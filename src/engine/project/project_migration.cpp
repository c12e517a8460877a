/*
 * Rewrites documents of older versions in place, one version step at a time, and repairs one
 * particular frame size. The first step divides pixel positions by the default render size; the
 * second records the base size of unscaled and tiled layers as ratios of that same size. Both read
 * the size from the settings, so the settings must be complete and not yet repaired when they run.
 * Neither step checks or changes the version number: the caller decides which ones apply.
 */
#include "engine/project/project_migration.h"

#include <string>
#include <variant>

#include "engine/project/project.h"

namespace velmar::gamedev::engine::project_format {

namespace {

struct default_size {
    float width;
    float height;
};

// Keeps divisors positive: a stored width of 0 would otherwise give infinite or NaN fractions, and
// a negative one would flip positions.
int at_least_one(int side) { return side < 1 ? 1 : side; }

default_size migration_size(const project& document) {
    return {static_cast<float>(at_least_one(document.settings.default_render_width)),
            static_cast<float>(at_least_one(document.settings.default_render_height))};
}

// Positions in pixels become fractions of the default size: the channel's
// offsets, and the centre, radius and height of an orbit.
void scale_motion_to_fractions(modifier_motion& m, default_size size) {
    // Only the two position channels carry pixel distances here; the same three fields on other
    // channels are left as they are.
    if (m.channel == modifier_channel::position_x || m.channel == modifier_channel::position_y) {
        const float divisor = m.channel == modifier_channel::position_x ? size.width : size.height;
        m.amplitude /= divisor;
        m.bias /= divisor;
        m.distort_amplitude /= divisor;
    }
    // Tested apart from the channel, so an orbit is scaled whichever channel it names. At 1280 by
    // 720 a radius of 320 and a height of 180 both become 0.25.
    if (m.type == modifier_type::orbit) {
        m.center[0] /= size.width;
        m.center[1] /= size.height;
        m.radius /= size.width;
        m.height /= size.height;
    }
}

// An int entry as is, a float rounded half away from zero, anything else 0.
int parameter_as_int(const parameter_list& params, std::string_view name) {
    const parameter* p = find_parameter(params, name);
    if (p == nullptr) return 0;
    if (const auto* i = std::get_if<std::int32_t>(&p->value)) return *i;
    if (const auto* f = std::get_if<float>(&p->value)) return round_half_away_to_int(*f);
    return 0;
}

// False for a missing parameter as well as for text, so callers need no null check of their own.
bool is_numeric(const parameter* p) { return p != nullptr && !std::holds_alternative<std::string>(p->value); }

// Only a missing or textual parameter yields the default. A numeric 0 is returned as 0, which
// `fix_framebuffer_layer_size` then raises to 1.
int fallback_side(const parameter_list& params, std::string_view name, int default_side) {
    const parameter* p = find_parameter(params, name);
    return is_numeric(p) ? parameter_as_int(params, name) : default_side;
}

// A float counts after rounding, so 349.6 matches 350. Taking the value as float when it is not an
// int relies on `is_numeric` having ruled out text.
bool holds_int_value(const parameter* p, int wanted) {
    return is_numeric(p) && (std::holds_alternative<std::int32_t>(p->value)
                                 ? std::get<std::int32_t>(p->value) == wanted
                                 : round_half_away_to_int(std::get<float>(p->value)) == wanted);
}

}  // namespace

// Must run only once per document, since a second run would divide the fractions again. Layers,
// their keyframes, their modifiers and the modifiers' effects are all scaled, so animated and
// resting positions stay in the same unit.
void migrate_v1_to_v2(project& document) {
    const default_size size = migration_size(document);
    for (scene_record& scene : document.scenes) {
        for (framebuffer_layer& layer : scene.framebuffer_layers) {
            layer.position[0] /= size.width;
            layer.position[1] /= size.height;
            for (framebuffer_layer_keyframe& key : layer.keyframes) {
                key.state.position[0] /= size.width;
                key.state.position[1] /= size.height;
            }
            for (modifier& m : layer.modifiers) {
                scale_motion_to_fractions(m, size);
                for (modifier_effect& e : m.effects) scale_motion_to_fractions(e, size);
            }
        }
    }
}

void migrate_v2_to_v3(project& document) {
    const default_size size = migration_size(document);
    // From the ints themselves: a float near INT_MAX rounds past the int range.
    const int w = at_least_one(document.settings.default_render_width);
    const int h = at_least_one(document.settings.default_render_height);
    for (scene_record& scene : document.scenes) {
        for (framebuffer_layer& layer : scene.framebuffer_layers) {
            if (layer.source_type == framebuffer_layer_source_type::scene_3d) continue;
            const parameter* fit_entry = find_parameter(layer.params, "fit");
            const std::string* fit_text = fit_entry ? std::get_if<std::string>(&fit_entry->value) : nullptr;
            // A missing or non-text fit counts as "original", so such layers receive the ratios
            // too.
            const std::string fit = fit_text ? *fit_text : std::string("original");
            if (fit != "original" && fit != "tile") continue;
            // With a default of 1280 by 720, a 640 by 360 texture gives 0.5 for both ratios.
            const auto [source_w, source_h] = fix_framebuffer_layer_size(document, layer, w, h);
            add_float_parameter_if_missing(layer.params, "layout_base_width_ratio",
                                           static_cast<float>(source_w) / size.width);
            add_float_parameter_if_missing(layer.params, "layout_base_height_ratio",
                                           static_cast<float>(source_h) / size.height);
        }
    }
}

// Each side is settled on its own: the texture's or effect's size first, then the layer's
// framebuffer parameter, then the default, and at last 1. A texture with width 0 and height 300
// keeps its 300 and looks further only for the width. Other source types start at the framebuffer
// parameter.
std::pair<int, int> fix_framebuffer_layer_size(const project& document, const framebuffer_layer& layer,
                                               int default_width, int default_height) {
    int w = 0;
    int h = 0;
    if (layer.source_type == framebuffer_layer_source_type::image) {
        // An unknown texture id is no error; both sides stay 0 and fall through to the steps
        // below.
        if (const texture_asset* texture = document.resources.find_texture(layer.source_asset_id)) {
            w = parameter_as_int(texture->params, "width");
            h = parameter_as_int(texture->params, "height");
        }
    } else if (layer.source_type == framebuffer_layer_source_type::procedural_effect) {
        w = parameter_as_int(layer.params, "framebuffer_width");
        h = parameter_as_int(layer.params, "framebuffer_height");
    }
    if (w < 1) w = fallback_side(layer.params, "framebuffer_width", default_width);
    if (h < 1) h = fallback_side(layer.params, "framebuffer_height", default_height);
    return {w < 1 ? 1 : w, h < 1 ? 1 : h};
}

void add_float_parameter_if_missing(parameter_list& params, std::string_view name, float value) {
    // An entry of that name is kept whatever its type or value, so ratios already in the document
    // are not overwritten.
    if (find_parameter(params, name) == nullptr) params.push_back({std::string(name), value});
}

void fix_framebuffer_layer_sizes(parameter_list& params) {
    // Both sides must match before anything changes; a 350 high layer of another width is left
    // alone.
    if (!holds_int_value(find_parameter(params, "framebuffer_width"), 640)) return;
    if (!holds_int_value(find_parameter(params, "framebuffer_height"), 350)) return;
    for (parameter& p : params) {
        // The new value is stored as an int even where the old height was a float.
        if (p.name == "framebuffer_height") p.value = std::int32_t{360};
    }
}

// Repeating it changes nothing, because a height of 360 no longer matches; that lets it run on
// current documents too.
void repair_640x350_sizes(project& document) {
    project_settings& s = document.settings;
    if (s.default_render_width == 640 && s.default_render_height == 350) {
        s.default_render_height = 360;
        // The stored ratio is replaced along with the height, since 640 / 360 is 16 / 9 while 640
        // / 350 is about 1.83.
        s.default_output_aspect_ratio = 16.0f / 9.0f;
    }
    for (scene_record& scene : document.scenes) {
        for (framebuffer_layer& layer : scene.framebuffer_layers) {
            // Checked whatever the project's default size is, and keyframes separately, as each
            // carries its own parameter list.
            fix_framebuffer_layer_sizes(layer.params);
            for (framebuffer_layer_keyframe& key : layer.keyframes) fix_framebuffer_layer_sizes(key.state.params);
        }
    }
}

}  // namespace velmar::gamedev::engine::project_format
