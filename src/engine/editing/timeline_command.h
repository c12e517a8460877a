#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/project/audio_track.h"
#include "engine/project/object_asset.h"
#include "engine/project/object_track.h"
#include "engine/project/modifier.h"
#include "engine/project/record_ids.h"
#include "engine/project/scene_record.h"
#include "engine/project/timeline_clip.h"

namespace velmar::gamedev::engine {

// What a command does; 0 to 28, any other value is "unknown".
enum class timeline_command_kind : std::int32_t {
    create_scene = 0,
    update_scene = 1,
    delete_scene = 2,
    reorder_scene = 3,
    trim_scene = 4,
    duplicate_scene = 5,
    create_track = 6,
    update_track = 7,
    delete_track = 8,
    reorder_track = 9,
    create_clip = 10,
    update_clip = 11,
    delete_clip = 12,
    move_clip = 13,
    create_channel = 14,
    update_channel = 15,
    delete_channel = 16,
    bake_channel = 17,
    create_keyframe = 18,
    update_keyframe = 19,
    delete_keyframe = 20,
    move_keyframe = 21,
    create_marker = 22,
    update_marker = 23,
    delete_marker = 24,
    create_object_asset = 25,
    update_object_asset = 26,
    select_item = 27,
    set_value = 28,
};

// The kind of record a target reference points at; `none` is an empty reference.
enum class timeline_target_kind : std::int32_t {
    scene = 0,
    camera = 1,
    light = 2,
    object = 3,
    texture = 4,
    audio_track = 5,
    framebuffer_layer = 6,
    postprocess = 7,
    none = 8,
};

std::string_view timeline_command_kind_name(timeline_command_kind kind);
// 8 and any value outside the table read "unknown".
std::string_view timeline_target_kind_name(timeline_target_kind kind);

timeline_change_kind change_kind_for_target(timeline_target_kind kind);

// One record of the project: the scene that holds it and its effective id in its list.
struct timeline_target_ref {
    std::string scene_id;
    std::string item_id;
    timeline_target_kind kind = timeline_target_kind::none;

    friend bool operator==(const timeline_target_ref&, const timeline_target_ref&) = default;
};

// The fixed-prefix forms of effective_item_id.
std::string effective_camera_id(std::string_view id, std::uint64_t index);
std::string effective_light_id(std::string_view id, std::uint64_t index);
std::string effective_object_id(std::string_view id, std::uint64_t index);
std::string effective_audio_id(std::string_view id, std::uint64_t index);
std::string effective_framebuffer_layer_id(std::string_view id, std::uint64_t index);
std::string effective_postprocess_id(std::string_view id, std::uint64_t index);

// One undoable edit: a kind and every argument group; only the group the kind names is read.
struct timeline_command {
    struct keyframe_args {
        timeline_target_ref target;
        double time = 0.0;
        double new_time = 0.0;  // move_keyframe's destination
        bool active = true;     // false for a "remove" keyframe
    };
    struct scene_args {
        std::string scene_id;
        scene_record record;
        std::uint64_t index = 0;     // reorder_scene's destination
        std::int32_t keep_times = 0;  // non-zero: reorder without re-timing
    };
    struct track_args {
        timeline_target_ref target;
        std::string name;
        std::uint64_t index = 0;
    };
    struct channel_args {
        timeline_target_ref target;  // the modifier's owner
        std::string modifier_id;
        engine::modifier modifier;
    };
    struct bake_args {
        timeline_target_ref target;
        double start = 0.0;
        double end = 0.0;
        double step = 1.0;
        bool remove_modifiers = true;
    };
    struct audio_clip_args {
        std::string scene_id;
        std::string clip_id;
        audio_track clip;
    };
    struct timeline_clip_args {
        std::string scene_id;
        std::string clip_id;
        std::int32_t clip_kind = 0;  // 0 animation clip, anything else a material clip
        timeline_clip clip;
    };
    struct value_args {
        std::string scene_id;
        std::string object_id;  // effective id of the object track
        object_track track;
    };
    struct object_asset_args {
        std::string asset_id;
        object_asset asset;
    };

    timeline_command_kind kind = timeline_command_kind::select_item;
    bool has_change_kind_override = false;
    timeline_change_kind change_kind_override = timeline_change_kind::none;
    timeline_target_ref target;  // only set_value fills it
    keyframe_args keyframe;
    scene_args scene;
    track_args track;
    channel_args channel;
    bake_args bake;
    audio_clip_args audio_clip;
    timeline_clip_args timeline_clip;
    value_args value;
    object_asset_args object_asset;

    // The override when set, else what the kind and its arguments touch.
    timeline_change_kind change_kind() const;
};

// "animation_clip" for 0, "material_clip" for 1, "timeline_clip" for anything else.
std::string_view timeline_clip_kind_name(std::int32_t clip_kind);

}  // namespace velmar::gamedev::engine
