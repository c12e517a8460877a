/*
 * Checks one framebuffer layer of a scene and appends an issue for each broken rule it finds.
 * check_framebuffer_layer builds the layer's label and location once and wraps them in a callback,
 * so the rules supply only the detail text. Checking goes on after a fault, so one layer can yield
 * several issues. check_state_values serves the layer and its keyframes alike; for a keyframe,
 * layer_keyframe_reporter adds the time to both message and location.
 */
#include "engine/project_validation/framebuffer_layer_check.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/effects/procedural_effect_registry.h"
#include "engine/project_validation/item_label.h"
#include "engine/project/keyframe_time_key.h"

namespace velmar::gamedev::engine::project_validation {

namespace {

// The three value rows shared by the layer and each keyframe; `report` takes the detail.
template <class Report>
void check_state_values(const framebuffer_layer_state& s, Report&& report) {
    // NaN compares false against both bounds, so only the isfinite test catches it.
    if (!std::isfinite(s.opacity) || s.opacity < 0.0f || s.opacity > 1.0f)
        report("opacity must be finite and within 0..1");
    // Gathered into one array so that a single loop covers all seven values; the break keeps it to
    // one report however many are non-finite.
    const float transform[7] = {s.position[0], s.position[1],     s.scale[0], s.scale[1],
                                s.rotation_degrees, s.anchor[0], s.anchor[1]};
    for (float v : transform) {
        if (!std::isfinite(v)) {
            report("transform contains non-finite values");
            break;
        }
    }
    // A NaN magnitude compares false: a NaN scale is non-finite, not zero.
    if (std::fabs(s.scale[0]) < 0.000001f || std::fabs(s.scale[1]) < 0.000001f)
        report("transform scale must not be zero");
}

void check_effect_parameters(const framebuffer_layer& layer, const std::function<void(std::string_view)>& report) {
    const playback::procedural_effect_definition* definition =
        playback::find_procedural_effect(playback::procedural_effect_registry(), layer.effect_id);
    if (definition == nullptr) {
        report(fmt::format("references unknown procedural effect '{}'", layer.effect_id));
        return;
    }
    for (const playback::procedural_effect_parameter& descriptor : definition->parameters) {
        const parameter* value = find_parameter(layer.params, descriptor.key);
        // Leaving a parameter out is no fault, and one that holds neither an integer nor a float
        // is skipped below. Parameters of the layer that the effect does not describe are not
        // looked at.
        if (value == nullptr) continue;
        float v = 0.0f;
        if (const std::int32_t* i = std::get_if<std::int32_t>(&value->value)) v = static_cast<float>(*i);
        else if (const float* f = std::get_if<float>(&value->value)) v = *f;
        else continue;
        // Both bounds are allowed values. With a range of 0..64, an integer 64 passes and 65 is
        // reported, by the same test that a float goes through.
        if (!std::isfinite(v) || v < descriptor.min_value || v > descriptor.max_value) {
            // Bounds in their shortest round-trip form: 0, 1, 0.5, 64.
            report(fmt::format("parameter '{}' must be finite and within {}..{}", descriptor.key,
                               descriptor.min_value, descriptor.max_value));
        }
    }
}

}  // namespace

// Dereferences all five pointers, so each must be set although they default to null, and what they
// point to must outlive the reporter.
void layer_keyframe_reporter::report(std::string_view detail) const {
    add_issue(*issues,
              fmt::format("Scene '{}' framebuffer layer '{}' keyframe {:.3f}s: {}", *scene_name, *layer_label, time,
                          detail),
              issue_location(*scene, "framebuffer_layer", layer->id, *layer_label, time));
}

void check_layer_keyframe_state(const framebuffer_layer_state& state, const layer_keyframe_reporter& reporter) {
    check_state_values(state, [&](std::string_view detail) { reporter.report(detail); });
}

void check_framebuffer_layer(const framebuffer_layer& layer, const scene_record& scene, std::vector<issue>& issues) {
    const std::string label = item_label(layer);
    const issue_location base(scene, "framebuffer_layer", layer.id, label);
    // Captures locals by reference, so it is valid only during this call. It is a std::function
    // because check_effect_parameters takes that type.
    const std::function<void(std::string_view)> report = [&](std::string_view detail) {
        add_issue(issues, fmt::format("Scene '{}' framebuffer layer '{}': {}", scene.name, label, detail), base);
    };

    if (layer.id.empty()) report("id must be non-empty");
    check_state_values(layer, report);

    const parameter_list& p = layer.params;
    // A missing parameter reads as the fallback 0, which passes this test and the crop and
    // tolerance tests below. Each group gives at most one issue, whichever of its members is
    // negative.
    if (parameter_int(p, "framebuffer_width", 0) < 0 || parameter_int(p, "framebuffer_height", 0) < 0)
        report("framebuffer_width and framebuffer_height must be zero/default or positive");
    if (parameter_int(p, "crop_x", 0) < 0 || parameter_int(p, "crop_y", 0) < 0 || parameter_int(p, "crop_w", 0) < 0 ||
        parameter_int(p, "crop_h", 0) < 0)
        report("crop_x, crop_y, crop_w and crop_h must be zero/default or positive");
    const std::int32_t tolerance = parameter_int(p, "alpha_key_tolerance", 0);
    if (tolerance < 0 || tolerance > 255) report("alpha_key_tolerance must be within 0..255");

    // The source type decides which references are tested: source_asset_id only for scene_3d, and
    // effect_id in all three named cases. Other values add no issue here.
    switch (layer.source_type) {
        case framebuffer_layer_source_type::scene_3d:
            if (!layer.source_asset_id.empty()) report("scene_3d layer must not reference an image texture");
            if (!layer.effect_id.empty()) report("scene_3d layer must not reference a procedural effect");
            break;
        case framebuffer_layer_source_type::image:
            if (!layer.effect_id.empty()) report("image layer must not reference a procedural effect");
            break;
        case framebuffer_layer_source_type::procedural_effect:
            if (layer.effect_id.empty()) report("procedural effect id is empty");
            else check_effect_parameters(layer, report);
            break;
        default:
            break;
    }

    // Holds the integer keys from keyframe_time_key, not the doubles, so two times that share a
    // key count as duplicates.
    std::unordered_set<std::int64_t> times;
    times.reserve(layer.keyframes.size());
    for (const framebuffer_layer_keyframe& keyframe : layer.keyframes) {
        const double t = keyframe.time;
        // A non-finite time is set aside before a key is formed from it, and that keyframe's
        // values are not checked either. A negative time is reported but still goes through the
        // remaining checks.
        if (!std::isfinite(t)) {
            report("keyframe time must be finite");
            continue;
        }
        if (t < 0.0) report(fmt::format("keyframe time {:.3f}s must not be negative", t));
        if (!times.insert(keyframe_time_key(t)).second) report(fmt::format("has duplicate keyframe time {:.3f}s", t));
        // Points at this call's label and at the scene and layer, and is rebuilt for each keyframe
        // because it carries the time.
        const layer_keyframe_reporter at_time{&issues, &scene.name, &label, t, &scene, &layer};
        check_layer_keyframe_state(keyframe.state, at_time);
    }

    std::unordered_set<std::string> modifier_ids;
    for (const modifier& m : layer.modifiers) {
        // Empty ids never enter the set, so two modifiers without an id give two empty-id issues
        // and no duplicate.
        if (m.id.empty()) report("modifier has empty id");
        else if (!modifier_ids.insert(m.id).second) report(fmt::format("has duplicate modifier id '{}'", m.id));
        // A new set for each modifier: effect ids must differ only within their own modifier, so
        // "e1" may occur in two of them.
        std::unordered_set<std::string> effect_ids;
        for (const modifier_effect& effect : m.effects) {
            if (effect.id.empty()) report(fmt::format("modifier '{}' has effect with empty id", m.id));
            else if (!effect_ids.insert(effect.id).second)
                report(fmt::format("modifier '{}' has duplicate effect id '{}'", m.id, effect.id));
        }
    }
}

}  // namespace velmar::gamedev::engine::project_validation
