#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/project/audio_track.h"
#include "engine/project/object_asset.h"
#include "engine/project/project_settings.h"
#include "engine/project/scene_record.h"
#include "engine/project/texture_asset.h"

namespace velmar::gamedev::engine {

// The resources scenes refer to by id.
struct project_resources {
    std::vector<object_asset> object_assets;
    std::vector<texture_asset> textures;
    std::vector<audio_track> audio_tracks;  // the project audio

    // First entry whose id equals `id` exactly; null when there is none.
    const texture_asset* find_texture(std::string_view id) const;
    const object_asset* find_object_asset(std::string_view id) const;
    const audio_track* find_audio_track(std::string_view id) const;
    texture_asset* find_texture(std::string_view id);
    object_asset* find_object_asset(std::string_view id);
    audio_track* find_audio_track(std::string_view id);
};

// The whole document: a plain value, copied by background jobs and the undo history.
struct project {
    std::int32_t version = 3;
    std::string generator;
    std::string created_with;
    std::string name;
    project_settings settings;
    project_resources resources;
    std::vector<scene_record> scenes;

    // Gives every record a non-blank id unique within its list (owners before
    // their modifiers, modifiers before their effects). True when any id changed.
    bool normalize_ids();

    // Move the record to the end of its list; the pointer lives until the list grows again.
    object_asset* emplace_object_asset(object_asset asset);
    texture_asset* emplace_texture(texture_asset texture);
    audio_track* emplace_audio_track(audio_track audio);
    scene_record* emplace_scene(scene_record scene);
};

}  // namespace velmar::gamedev::engine
