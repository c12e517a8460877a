/*
 * Tests the commands that create, update and delete audio clips, create and update timeline clips,
 * replace an object track and edit object assets. Most are tables: each row runs one command on a
 * new copy of the same small project, then compares the message, the kind of change and the ids
 * left in the lists. Comparing ids in order shows both that a refusal changed nothing and that an
 * update keeps the record's place.
 */
#include "editing_fixture.h"

#include <cmath>
#include <vector>

namespace velmar::gamedev::engine {
namespace {

using editing_test::ids;
using editing_test::run;

audio_track audio_clip(std::string id, double start = 0.0) {
    audio_track a;
    a.id = std::move(id);
    a.clip_start_time = start;
    return a;
}

timeline_clip tclip(std::string id) {
    timeline_clip c;
    c.id = std::move(id);
    return c;
}

// The scene has no stored id, so the commands below address it as 'scene_0', by its position.
project clipped_project() {
    project p;
    scene_record unnamed = editing_test::scene("", 0, 5);  // scene_0
    unnamed.audio_clips = {audio_clip("music"), audio_clip("fx")};
    unnamed.animation_clips = {tclip("walk")};
    unnamed.material_clips = {tclip("glow")};
    // Only the first track gets an id. The other two are reachable by position as 'object_1' and
    // 'object_2', which the set-value test relies on.
    unnamed.object_tracks.resize(3);
    unnamed.object_tracks[0].id = "obj_a";
    p.scenes.push_back(unnamed);
    object_asset a;
    a.id = "mesh_1";
    object_asset b;
    b.id = "mesh_2";
    p.resources.object_assets = {a, b};
    return p;
}

TEST(AudioClipCommands, Cases) {
    // The id is new and valid, so the time is the only reason left to refuse this clip.
    audio_track nan_start = audio_clip("late", std::nan(""));
    struct row {
        const char* what;
        timeline_command command;
        std::string message;
        std::vector<std::string> after;
    };
    // What a refused command must leave behind: both clips, in their first order.
    const std::vector<std::string> same = {"music", "fx"};
    // An update replaces the whole record but treats an empty id as a wish to keep the addressed
    // one. A rename must not collide with another clip, so 'fx' may become 'sfx' but not 'music'.
    const row rows[] = {
        {"create", make_create_audio_clip_command("scene_0", audio_clip("voice")), "", {"music", "fx", "voice"}},
        {"create without id", make_create_audio_clip_command("scene_0", audio_clip("")),
         "Cannot create audio clip with empty ID", same},
        {"create existing", make_create_audio_clip_command("scene_0", audio_clip("fx")), "Audio clip 'fx' already exists",
         same},
        {"create at a NaN time", make_create_audio_clip_command("scene_0", nan_start), "Clip times must be finite", same},
        {"update renames", make_update_audio_clip_command("scene_0", "fx", audio_clip("sfx")), "", {"music", "sfx"}},
        {"update keeps the addressed id", make_update_audio_clip_command("scene_0", "fx", audio_clip("", 2.0)), "",
         {"music", "fx"}},
        {"update onto another clip's id", make_update_audio_clip_command("scene_0", "fx", audio_clip("music")),
         "Audio clip 'music' already exists", same},
        {"update unknown", make_update_audio_clip_command("scene_0", "zz", audio_clip("x")),
         "No audio clip 'zz' on scene 'scene_0'", same},
        {"delete", make_delete_audio_clip_command("scene_0", "music"), "", {"fx"}},
        {"delete unknown", make_delete_audio_clip_command("scene_0", "zz"), "No audio clip 'zz' on scene 'scene_0'",
         same},
        {"unknown scene", make_delete_audio_clip_command("intro", "fx"), "No target scene 'intro' for audio clip command",
         same},
    };
    for (const row& r : rows) {
        project p = clipped_project();
        const timeline_command_result result = run(p, r.command);
        // An empty expected message stands for success, so one column of the table gives both the
        // outcome and the text.
        EXPECT_EQ(result.ok, r.message.empty()) << r.what;
        EXPECT_EQ(result.message, r.message) << r.what;
        // The kind is checked for successes only; this table says nothing about what a refusal
        // reports.
        if (result.ok) {
            EXPECT_EQ(result.change_kind, timeline_change_kind::audio) << r.what;
        }
        EXPECT_EQ(ids(p.scenes[0].audio_clips), r.after) << r.what;
    }
}

TEST(TimelineClipCommands, CasesByClipKind) {
    struct row {
        const char* what;
        timeline_command command;
        std::string message;
        std::vector<std::string> animation;
        std::vector<std::string> material;
        timeline_change_kind kind;
    };
    // Clip kind 0 goes to the animation list, while 1 and 2 both go to the material list. Kind 2
    // still calls itself 'timeline_clip' in its messages, so the list and the wording are chosen
    // separately. The 'glow' update with kind 0 fails because lookup stays within the list of that
    // kind, although the material list holds that id.
    const row rows[] = {
        {"animation create", make_create_timeline_clip_command("scene_0", 0, tclip("run")), "", {"walk", "run"}, {"glow"},
         timeline_change_kind::transform},
        {"material create", make_create_timeline_clip_command("scene_0", 1, tclip("fade")), "", {"walk"}, {"glow", "fade"},
         timeline_change_kind::material},
        {"clip kind 2 is a material clip", make_create_timeline_clip_command("scene_0", 2, tclip("x")), "", {"walk"},
         {"glow", "x"}, timeline_change_kind::material},
        {"kind 2 names itself timeline_clip", make_create_timeline_clip_command("scene_0", 2, tclip("glow")),
         "timeline_clip 'glow' already exists", {"walk"}, {"glow"}, timeline_change_kind::none},
        {"create without id", make_create_timeline_clip_command("scene_0", 0, tclip("")),
         "Cannot create animation_clip with empty ID", {"walk"}, {"glow"}, timeline_change_kind::none},
        {"update renames", make_update_timeline_clip_command("scene_0", 1, "glow", tclip("shine")), "", {"walk"},
         {"shine"}, timeline_change_kind::material},
        {"update unknown", make_update_timeline_clip_command("scene_0", 0, "glow", tclip("x")),
         "No animation_clip 'glow' on scene 'scene_0'", {"walk"}, {"glow"}, timeline_change_kind::none},
        {"unknown scene", make_update_timeline_clip_command("nope", 0, "walk", tclip("x")),
         "No target scene 'nope' for timeline clip command", {"walk"}, {"glow"}, timeline_change_kind::none},
    };
    for (const row& r : rows) {
        project p = clipped_project();
        const timeline_command_result result = run(p, r.command);
        EXPECT_EQ(result.ok, r.message.empty()) << r.what;
        EXPECT_EQ(result.message, r.message) << r.what;
        // Refusals are checked here too and must report no kind of change.
        EXPECT_EQ(result.change_kind, r.kind) << r.what;
        EXPECT_EQ(ids(p.scenes[0].animation_clips), r.animation) << r.what;
        EXPECT_EQ(ids(p.scenes[0].material_clips), r.material) << r.what;
    }
}

// The replacement carries no id at first. The track is found by the id it answers to, and that id
// is then stored in it, so 'object_2' becomes a real id and no longer depends on the position.
TEST(SetValueCommand, ReplacesTheTrackFoundByEffectiveId) {
    project p = clipped_project();
    object_track replacement;
    replacement.name = "third";
    replacement.alpha = 12;
    const timeline_command_result r = run(p, make_set_value_command("scene_0", "object_2", replacement));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.change_kind, timeline_change_kind::material);
    EXPECT_EQ(p.scenes[0].object_tracks[2].id, "object_2");
    EXPECT_EQ(p.scenes[0].object_tracks[2].alpha, 12);

    // The failures separate an unknown object from an unknown scene, each with its own message.
    EXPECT_EQ(run(p, make_set_value_command("scene_0", "nope", replacement)).message,
              "No object 'nope' on scene 'scene_0'");
    EXPECT_EQ(run(p, make_set_value_command("s", "obj_a", replacement)).message,
              "No target scene 's' for object track update");
    // The track at index 1 would take the id that index 0 already stores, so the replacement is
    // refused.
    replacement.id = "obj_a";
    EXPECT_EQ(run(p, make_set_value_command("scene_0", "object_1", replacement)).message,
              "Object 'obj_a' already exists");
}

TEST(ObjectAssetCommands, Cases) {
    object_asset fresh;
    fresh.id = "mesh_3";
    object_asset unnamed;
    unnamed.name = "no id";
    object_asset taken;
    taken.id = "mesh_2";
    struct row {
        const char* what;
        timeline_command command;
        std::string message;
        std::vector<std::string> after;
    };
    // Also the expected list for updates that succeed without changing an id.
    const std::vector<std::string> same = {"mesh_1", "mesh_2"};
    // Renaming 'mesh_1' to 'mesh_3' leaves it first in the list, so an update writes in place and
    // does not append. Giving 'mesh_2' its own id again succeeds, so the duplicate check must skip
    // the record being updated; the same asset sent to 'mesh_1' is refused.
    const row rows[] = {
        {"create", make_create_object_asset_command(fresh), "", {"mesh_1", "mesh_2", "mesh_3"}},
        {"create without id", make_create_object_asset_command(unnamed), "Cannot create an object asset with an empty ID",
         same},
        {"create existing", make_create_object_asset_command(taken), "Object asset 'mesh_2' already exists", same},
        {"update to a new id", make_update_object_asset_command("mesh_1", fresh), "", {"mesh_3", "mesh_2"}},
        {"update keeps its own id", make_update_object_asset_command("mesh_2", taken), "", same},
        {"update without id keeps the addressed one", make_update_object_asset_command("mesh_1", unnamed), "", same},
        {"update onto another asset's id", make_update_object_asset_command("mesh_1", taken),
         "Object asset 'mesh_2' already exists", same},
        {"update unknown", make_update_object_asset_command("mesh_9", fresh), "No object asset 'mesh_9' to update", same},
    };
    for (const row& r : rows) {
        project p = clipped_project();
        const timeline_command_result result = run(p, r.command);
        EXPECT_EQ(result.ok, r.message.empty()) << r.what;
        EXPECT_EQ(result.message, r.message) << r.what;
        if (result.ok) {
            EXPECT_EQ(result.change_kind, timeline_change_kind::value) << r.what;
        }
        // The list is compared even after a refusal, so a record added before a failed check would
        // show up here.
        EXPECT_EQ(ids(p.resources.object_assets), r.after) << r.what;
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine
