/*
 * Runs the checks over a whole project and gathers their findings in one list. validate_project
 * handles the project values, duplicate ids and shared resources, then passes each scene to
 * check_scene, which goes through its settings, clips, layers and tracks. The checks append to the
 * same vector, so the call order is the order of the report, and a finding does not stop the
 * checks after it.
 */
#include "engine/project_validation/validate_project.h"

#include <cmath>
#include <cstddef>
#include <string>

#include <fmt/format.h>

#include "engine/project/project.h"
#include "engine/project_validation/framebuffer_layer_check.h"
#include "engine/project_validation/identifier_checks.h"
#include "engine/project_validation/material_checks.h"
#include "engine/project_validation/object_asset_checks.h"
#include "engine/project_validation/project_checks.h"
#include "engine/project_validation/scene_clip_checks.h"
#include "engine/project_validation/scene_settings_checks.h"
#include "engine/project_validation/template_check.h"
#include "engine/project_validation/texture_size_check.h"

namespace velmar::gamedev::engine::project_validation {

namespace {

// Disabled scenes are checked like enabled ones, as nothing here looks at the enabled flag. The
// index goes only to the scene time check; the messages built here identify the scene by name.
void check_scene(const project& document, const scene_record& scene, std::size_t index, std::vector<issue>& issues) {
    check_scene_duplicate_ids(scene, issues);
    check_scene_times(document, scene, index, issues);
    check_scene_settings(scene, document, issues);
    check_keyframe_times(scene.settings_keyframes.get(), fmt::format("Scene '{}' scene settings", scene.name), issues);
    // Keyframe values get their own pass because check_scene_settings covers only the scene's own
    // values and the sky textures of the keyframes.
    for (const scene_settings_keyframe& keyframe : scene.settings_keyframes)
        check_settings_keyframe_values(scene, keyframe, issues);
    check_scene_texture_references(document, scene, issues);

    for (const audio_track& clip : scene.audio_clips) {
        // The reference check needs the document to look up the audio, while the clip check works
        // from the scene and the clip alone.
        check_audio_reference(document, scene, clip, issues);
        check_audio_clip(scene, clip, issues);
    }
    for (const timeline_clip& clip : scene.animation_clips) check_timeline_clip(scene, clip, "animation_clip", issues);
    for (const timeline_clip& clip : scene.material_clips) check_timeline_clip(scene, clip, "material_clip", issues);

    for (const framebuffer_layer& layer : scene.framebuffer_layers) {
        check_framebuffer_layer(layer, scene, issues);
        check_layer_texture_references(document, scene, layer, issues);
    }

    for (const object_track& track : scene.object_tracks) {
        check_keyframe_times(track.keyframes.get(), fmt::format("Scene '{}' object track '{}'", scene.name, track.name),
                             issues);
        // The asset lookup runs first because its result feeds the material check, which sees the
        // track together with the asset it refers to.
        const object_asset* asset = check_object_asset_reference(document, scene, track, issues);
        check_object_track_material(document, scene, track, asset, issues);
        check_modifier_ids(track.modifiers, fmt::format("object track '{}'", track.name), issues);
    }
    for (const camera_track& track : scene.camera_tracks) {
        check_keyframe_times(track.keyframes.get(), fmt::format("Scene '{}' camera track '{}'", scene.name, track.name),
                             issues);
        check_modifier_ids(track.modifiers, fmt::format("camera track '{}'", track.name), issues);
    }
    for (const light_track& track : scene.light_tracks) {
        check_keyframe_times(track.keyframes.get(), fmt::format("Scene '{}' light track '{}'", scene.name, track.name),
                             issues);
        check_modifier_ids(track.modifiers, fmt::format("light track '{}'", track.name), issues);
    }
    for (const postprocess_track& track : scene.postprocess_tracks) {
        // One label serves both the keyframe time check and the level reports, so findings about
        // the same track start with the same words.
        const std::string label = fmt::format("Scene '{}' postprocess track '{}'", scene.name, track.name);
        check_keyframe_times(track.keyframes.get(), label, issues);
        for (const postprocess_keyframe& keyframe : track.keyframes) {
            // Levels are reported with the keyframe's time in the message, so a keyframe at NaN or
            // infinity is skipped here and left to the time check above.
            if (std::isfinite(keyframe.time))
                check_postprocess_keyframe(keyframe, scene, track, label, keyframe.time, issues);
        }
    }
}

}  // namespace

std::vector<issue> validate_project(const project& document, const validation_context& context) {
    std::vector<issue> issues;
    check_project_values(document, context.project_path, issues);

    const project_resources& resources = document.resources;
    // Each kind of record is compared only with its own kind, so a texture and a scene may share
    // an id without an issue from these calls.
    check_duplicate_ids(resources.textures, "texture", "", issues);
    check_duplicate_ids(resources.object_assets, "object asset", "", issues);
    check_duplicate_ids(resources.audio_tracks, "audio track", "", issues);
    check_duplicate_ids(document.scenes, "scene", "", issues);

    for (const texture_asset& texture : resources.textures) {
        // The flag picks the texture templates here and the mesh templates for object assets
        // below. The size check follows because it leaves a missing or non-string template_id to
        // this one.
        check_template_reference(texture.params, "Texture", texture, context.registry, true, issues);
        check_texture_size(texture, context.registry, issues);
    }
    for (const object_asset& asset : resources.object_assets) {
        // Only these two source kinds must name a template. Assets of other kinds skip that check
        // but still go through check_object_asset.
        if (asset.source_kind == object_source_kind::legacy_template ||
            asset.source_kind == object_source_kind::snapshot)
            check_template_reference(asset.params, "Object asset", asset, context.registry, false, issues);
        check_object_asset(asset, document, issues);
    }

    for (std::size_t i = 0; i < document.scenes.size(); ++i) check_scene(document, document.scenes[i], i, issues);
    return issues;
}

}  // namespace velmar::gamedev::engine::project_validation
