/*
 * Collects the faults of an object track's material as issues, without stopping at the first one.
 * The track's own values are checked first, then the textures it names, then those it would take
 * from its asset, and last its keyframes, which go through the same value rows as the track. The
 * message label and base location are built once and shared by these steps; a keyframe extends
 * both with its time. The project is read only, and the issue list is the sole output.
 */
#include "engine/project_validation/material_checks.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/project/project.h"
#include "engine/project_validation/item_label.h"
#include "engine/project_validation/recipe_predicates.h"
#include "engine/project_validation/scene_display_name.h"

namespace velmar::gamedev::engine::project_validation {

namespace {

bool finite(double value) { return std::isfinite(value); }

// Both bounds are accepted values. The finite test is needed for NaN, which compares false with
// either bound and would otherwise pass as in range.
bool outside(float value, float minimum, float maximum) { return !finite(value) || value < minimum || value > maximum; }

// The value rows shared by the track and its keyframes: the track's issues
// carry no channel, a keyframe's the field name.
void check_material_values(const material_fields& m, const std::string& label, const issue_location& location,
                           bool channels, std::vector<issue>& issues) {
    const auto report = [&](std::string message, const char* field) {
        add_issue(issues, std::move(message), channels ? location_with_channel(location, field) : location);
    };
    if (!is_known_shader_id(m.shader_id)) {
        report(fmt::format("{} references unknown shader '{}'", label, m.shader_id), "shader_id");
    }
    // NaN is not below zero, so the sign test alone would let it through. There is no upper limit
    // here.
    if (!finite(m.glow_strength) || m.glow_strength < 0.0f) {
        report(fmt::format("{} glow_strength must be finite and non-negative", label), "glow_strength");
    }
    if (outside(m.env_mix, 0.0f, 1.0f)) {
        report(fmt::format("{} env_mix must be finite and within 0..1", label), "env_mix");
    }
    if (outside(m.bump_mix, 0.0f, 1.0f)) {
        report(fmt::format("{} bump_mix must be finite and within 0..1", label), "bump_mix");
    }
    if (!finite(m.bump_strength) || m.bump_strength < 0.0f) {
        report(fmt::format("{} bump_strength must be finite and non-negative", label), "bump_strength");
    }
    if (outside(m.caustics_mix, 0.0f, 1.0f)) {
        report(fmt::format("{} caustics_mix must be finite and within 0..1", label), "caustics_mix");
    }
    if (outside(m.caustics_intensity, 0.0f, 8.0f)) {
        report(fmt::format("{} caustics_intensity must be finite and within 0..8", label), "caustics_intensity");
    }
    // A scale of 0 fails although the message reads 0..64.
    if (outside(m.caustics_scale, 0.0f, 64.0f) || m.caustics_scale <= 0.0f) {
        report(fmt::format("{} caustics_scale must be finite and within 0..64", label), "caustics_scale");
    }
    if (outside(m.caustics_speed, -16.0f, 16.0f)) {
        report(fmt::format("{} caustics_speed must be finite and within -16..16", label), "caustics_speed");
    }
    if (!is_known_caustics_projection(m.caustics_projection)) {
        report(fmt::format("{} has unsupported caustics projection '{}'", label, m.caustics_projection),
               "caustics_projection");
    }
}

// The asset parameter `first`, else `second` when that is empty.
std::string asset_texture(const object_asset& asset, const char* first, const char* second) {
    // The second name is also tried when the first parameter exists but holds an empty string.
    std::string id = parameter_string(asset.params, first, "");
    if (id.empty()) id = parameter_string(asset.params, second, "");
    return id;
}

void check_keyframe(const project& document, const std::string& track_label, const issue_location& base,
                    const material_keyframe& key, std::vector<issue>& issues) {
    const std::string label = fmt::format("{} material keyframe at {}", track_label, key.time);
    // Works on a copy because the base is shared with the track and its other keyframes. A
    // non-finite time is reported but still stored, and the remaining checks still run.
    issue_location at = base;
    at.time = key.time;
    at.has_time = true;
    if (!finite(key.time)) add_issue(issues, fmt::format("{} time must be finite", label), at);
    check_material_values(key, label, at, true, issues);
    const auto missing = [&](const std::string& id) { return document.resources.find_texture(id) == nullptr; };
    if (!key.env_texture_id.empty() && missing(key.env_texture_id)) {
        add_issue(issues, fmt::format("{} references missing environment texture '{}'", label, key.env_texture_id),
                  location_with_channel(at, "env_texture_id"));
    }
    if (!key.bump_texture_id.empty() && missing(key.bump_texture_id)) {
        add_issue(issues, fmt::format("{} references missing bump texture '{}'", label, key.bump_texture_id),
                  location_with_channel(at, "bump_texture_id"));
    }
    // Unlike the two ids above, an empty caustics id is a fault once caustics are on, and the
    // message then quotes ''. With caustics off the id is not looked at.
    if (key.caustics_enabled && (key.caustics_texture_id.empty() || missing(key.caustics_texture_id))) {
        add_issue(issues, fmt::format("{} references missing caustics texture '{}'", label, key.caustics_texture_id),
                  location_with_channel(at, "caustics_texture_id"));
    }
}

}  // namespace

void texture_reference_checker::check(const std::string& texture_id, const char* role) const {
    // An empty id passes silently, so callers can hand over optional ids and asset fallbacks
    // untested. Where a texture is required, the caller has to report its absence itself.
    if (texture_id.empty() || document->resources.find_texture(texture_id) != nullptr) return;
    add_issue(*issues, fmt::format("{} references missing {} texture '{}'", *label, role, texture_id), *base);
}

void check_object_track_material(const project& document, const scene_record& scene, const object_track& track,
                                 const object_asset* asset, std::vector<issue>& issues) {
    const std::string name = item_label(track);
    const std::string label = fmt::format("Scene '{}' object track '{}'", scene_display_name(scene), name);
    const issue_location base = issue_location(scene, "object", track.id, name);

    check_material_values(track, label, base, false, issues);

    // The checker keeps pointers to the local label and base, so it must not outlive this call.
    const texture_reference_checker textures{&document, &issues, &label, &base};
    textures.check(track.env_texture_id, "environment");
    textures.check(track.bump_texture_id, "bump");
    // The track's own caustics id is looked up even while caustics are off, unlike a keyframe's.
    textures.check(track.caustics_texture_id, "caustics");

    if (asset != nullptr) {
        // The asset's texture counts where the shader needs one and the track names none. For a
        // "bump" track without an id, an asset with an empty bump_texture and the texture "brick"
        // has "brick" looked up. If both are empty, no issue is added.
        if (track.shader_id == "env_mapped_reflection" && track.env_texture_id.empty()) {
            textures.check(asset_texture(*asset, "env_texture", "texture"), "environment");
        }
        if (track.shader_id == "bump" && track.bump_texture_id.empty()) {
            textures.check(asset_texture(*asset, "bump_texture", "texture"), "bump");
        }
    }

    // A non-empty id was already looked up above, so requiring an empty one here avoids reporting
    // the same missing texture twice.
    if (track.caustics_enabled && track.caustics_texture_id.empty()) {
        // Caustics take no fallback to the asset's plain "texture".
        const std::string from_asset =
            asset != nullptr ? parameter_string(asset->params, "caustics_texture", "") : std::string();
        if (!from_asset.empty()) {
            textures.check(from_asset, "caustics");
        } else {
            add_issue(issues, fmt::format("{} enables caustics without a caustics texture", label), base);
        }
    }

    for (const material_keyframe& key : track.material_keyframes) check_keyframe(document, label, base, key, issues);
}

}  // namespace velmar::gamedev::engine::project_validation
