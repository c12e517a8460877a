/*
 * Routes a timeline command to the handler for its kind and labels the result with the kind of
 * change made. dispatch chooses the handler, whose result comes back through
 * apply_timeline_command, where the change kind is overwritten. Handlers therefore don't decide
 * the change kind that callers see.
 */
#include "engine/editing/apply_timeline_command.h"

#include "engine/editing/bake_command.h"
#include "engine/editing/clip_commands.h"
#include "engine/editing/command_support.h"
#include "engine/editing/keyframe_commands.h"
#include "engine/editing/modifier_commands.h"
#include "engine/editing/scene_commands.h"
#include "engine/editing/track_commands.h"

#include <fmt/format.h>

namespace velmar::gamedev::engine {

using namespace editing_detail;

namespace {

timeline_command_result dispatch(project& p, const timeline_command& c) {
    using k = timeline_command_kind;
    switch (c.kind) {
        case k::create_scene:
        case k::update_scene:
        case k::delete_scene:
        case k::reorder_scene:
        case k::trim_scene:
        case k::duplicate_scene: return apply_scene_command(p, c);
        case k::update_track:
        case k::reorder_track: return apply_track_command(p, c);
        case k::create_clip:
        case k::update_clip:
        case k::delete_clip:
            // Clip commands serve two sorts of clip: one without a scene id is treated as an audio
            // clip, one with a scene id as a timeline clip.
            return c.timeline_clip.scene_id.empty() ? apply_audio_clip_command(p, c) : apply_timeline_clip_command(p, c);
        case k::create_channel:
        case k::update_channel:
        case k::delete_channel: return apply_channel_command(p, c);
        case k::bake_channel: return apply_bake_channel_command(p, c);
        case k::create_keyframe:
        case k::delete_keyframe:
        case k::move_keyframe: return apply_keyframe_command(p, c);
        case k::create_object_asset:
        case k::update_object_asset: return apply_object_asset_command(p, c);
        // Selecting succeeds without touching the project.
        case k::select_item: return {true, false, timeline_change_kind::none, {}};
        case k::set_value:
            // Values can be set on object tracks alone, so a command that names no object is
            // refused here.
            if (c.value.object_id.empty()) return failed("Unsupported set_value command");
            return apply_object_track_value_command(p, c);
        // A kind without a case above ends as a failed result with its name in the message, so a
        // new kind needs its own case.
        default:
            return failed(fmt::format("Unsupported timeline command '{}'", timeline_command_kind_name(c.kind)));
    }
}

}  // namespace

timeline_command_result apply_timeline_command(project& p, const timeline_command& command) {
    timeline_command_result r = dispatch(p, command);
    // A failure always reports none, whatever the handler had filled in.
    r.change_kind = r.ok ? command.change_kind() : timeline_change_kind::none;
    return r;
}

}  // namespace velmar::gamedev::engine
