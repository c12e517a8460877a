/*
 * Runs 400 random editing commands on the sample project through one edit_history, then walks the
 * whole history back and forth. command_source looks at the project as it stands before each
 * command, so its targets follow the scenes and tracks that earlier commands made or removed. The
 * test keeps the project's text after each step that changed something; refused commands and
 * commands without effect must leave the text as it was. Those texts are then the expected results
 * of undoing to the start and redoing to the end.
 */
#include "editing_fixture.h"

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace velmar::gamedev::engine {
namespace {

using tk = timeline_target_kind;

// Random commands over whatever the project holds now: mostly valid targets, some unknown
// ids, bad times and rejected kinds.
class command_source {
public:
    explicit command_source(unsigned seed) : rng_(seed) {}

    // The project must hold at least one scene, since pick() cannot choose from nothing. The scene
    // s still supplies real track ids and key times when scene_id is replaced by an unknown name.
    timeline_command next(const project& p) {
        const scene_record& s = p.scenes[pick(p.scenes.size())];
        const std::string scene_id = chance(0.05) ? "no_such_scene" : s.id;
        // Values 0 to 13 have their own case and 14 goes to default. Several calls below draw more
        // than one argument, and C++ leaves the order of those draws open, so another compiler may
        // build a different sequence from the same seed.
        switch (pick(15)) {
            case 0: return make_create_keyframe_command(track_ref(s, scene_id), time());
            case 1: return make_create_inactive_keyframe_command(track_ref(s, scene_id), time());
            case 2: return make_delete_keyframe_command(track_ref(s, scene_id), key_time(s));
            case 3: return make_move_keyframe_command(track_ref(s, scene_id), key_time(s), time());
            // Both ends are separate draws, so the range may start below 0 or be reversed: draws
            // of 10 and 4 ask for 8 to 5, which has no positive length.
            case 4: return make_trim_scene_command(scene_id, time() - 2.0, time() + 1.0);
            case 5: return make_reorder_scene_command(scene_id, pick(4), static_cast<std::int32_t>(pick(2)));
            case 6: return make_reorder_track_command(track_ref(s, scene_id), pick(4));
            case 7: {
                modifier m;
                m.id = chance(0.3) ? std::string() : "mod_" + std::to_string(pick(6));
                m.amplitude = 1.0f;
                m.start_time = time();
                return make_create_channel_command(owner_ref(s, scene_id), m);
            }
            case 8: return make_delete_channel_command(owner_ref(s, scene_id), "mod_" + std::to_string(pick(6)));
            case 9:
                return make_bake_channel_command(owner_ref(s, scene_id), time(), time() + 2.0,
                                                 chance(0.1) ? 0.0 : 0.25, chance(0.5));
            case 10: {
                scene_record copy = s;
                copy.id = chance(0.2) ? s.id : "dup_" + std::to_string(pick(1000));
                copy.name.clear();
                return make_duplicate_scene_command(scene_id, copy);
            }
            case 11: {
                if (s.object_tracks.empty()) return make_delete_scene_command(scene_id);
                object_track t = s.object_tracks[pick(s.object_tracks.size())];
                t.alpha = static_cast<std::uint8_t>(pick(256));
                return make_set_value_command(scene_id, effective_object_id(t.id, 0), t);
            }
            case 12: {
                audio_track clip;
                clip.id = chance(0.5) ? "clip_" + std::to_string(pick(4)) : std::string();
                clip.clip_end_time = 3.0;
                return chance(0.5) ? make_create_audio_clip_command(scene_id, clip)
                                   : make_delete_audio_clip_command(scene_id, clip.id);
            }
            case 13: {
                timeline_command c;
                c.kind = static_cast<timeline_command_kind>(pick(30));  // rejected kinds too
                return c;
            }
            default: {
                scene_record changed = s;
                changed.name = "renamed " + std::to_string(pick(100));
                // An empty id keeps the scene's present one. An id picked from the project may
                // belong to another scene, which is refused, or be the scene's own.
                changed.id = chance(0.2) ? p.scenes[pick(p.scenes.size())].id : std::string();
                return make_update_scene_command(scene_id, changed);
            }
        }
    }

private:
    // The bounds are inclusive, so pick(4) gives 0 to 3. n must be at least 1: with 0, n - 1 wraps
    // round to the largest size_t.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p; }
    // Times lie on a grid of quarter seconds from 0 to 40: a draw of 12.3 becomes 49.2, rounds to
    // 49 and comes back as 12.25. Quarters are exact in binary, so separate draws can hit
    // precisely the same time. About three in a hundred are NaN instead.
    double time() {
        if (chance(0.03)) return std::numeric_limits<double>::quiet_NaN();
        return std::round(std::uniform_real_distribution<double>(0.0, 40.0)(rng_) * 4.0) / 4.0;
    }
    // Prefers the time of an existing key, but reads only the first camera track, while the
    // command's target is drawn separately. A delete or move can therefore name a time at which
    // its own track has no key.
    double key_time(const scene_record& s) {
        if (!s.camera_tracks.empty() && !s.camera_tracks[0].keyframes.empty() && chance(0.7)) {
            const auto& keys = s.camera_tracks[0].keyframes;
            return keys[pick(keys.size())].time;
        }
        return time();
    }
    timeline_target_ref track_ref(const scene_record& s, const std::string& scene_id) {
        static constexpr tk kinds[] = {tk::scene, tk::camera, tk::light, tk::object, tk::framebuffer_layer,
                                       tk::postprocess, tk::texture};
        const tk kind = kinds[pick(std::size(kinds))];
        return {scene_id, item_id(s, kind), kind};
    }
    timeline_target_ref owner_ref(const scene_record& s, const std::string& scene_id) {
        static constexpr tk kinds[] = {tk::camera, tk::light, tk::object, tk::framebuffer_layer};
        const tk kind = kinds[pick(std::size(kinds))];
        return {scene_id, item_id(s, kind), kind};
    }
    std::string item_id(const scene_record& s, tk kind) {
        if (chance(0.05)) return "missing";
        const auto choose = [&](const auto& list, std::string_view prefix) {
            // With no track of this kind, the id names a track the scene lacks, such as light_0.
            // Otherwise a blank id is replaced by one made from prefix and position, so an unnamed
            // track can still be addressed.
            if (list.empty()) return std::string(prefix) + "_0";
            const std::size_t i = pick(list.size());
            return effective_item_id(list[i].id, prefix, i);
        };
        switch (kind) {
            case tk::camera: return choose(s.camera_tracks, "camera");
            case tk::light: return choose(s.light_tracks, "light");
            case tk::object: return choose(s.object_tracks, "object");
            case tk::framebuffer_layer: return choose(s.framebuffer_layers, "framebuffer_layer");
            case tk::postprocess: return choose(s.postprocess_tracks, "postprocess");
            default: return "";
        }
    }

    std::mt19937 rng_;
};

template <typename Record>
void expect_unique_ids(const std::vector<Record>& list, const std::string& where) {
    std::set<std::string> seen;
    for (const Record& r : list) {
        EXPECT_FALSE(is_blank_id(r.id)) << where;
        EXPECT_TRUE(seen.insert(r.id).second) << where << ": " << r.id << " twice";
    }
}

void expect_unique_ids(const project& p) {
    expect_unique_ids(p.scenes, "scenes");
    for (const scene_record& s : p.scenes) {
        expect_unique_ids(s.audio_clips, s.id + " audio clips");
        expect_unique_ids(s.object_tracks, s.id + " objects");
        for (const light_track& t : s.light_tracks) expect_unique_ids(t.modifiers, t.id + " modifiers");
        for (const camera_track& t : s.camera_tracks) expect_unique_ids(t.modifiers, t.id + " modifiers");
    }
}

TEST(EditHistoryRandomRun, UndoToTheStartAndRedoToTheEndGiveEveryStateBack) {
    project p = editing_test::load_sample_project();
    ASSERT_FALSE(p.scenes.empty());
    // Done before the first text is taken, so undoing everything leads back to the project with
    // normalised ids.
    p.normalize_ids();
    edit_history h;
    command_source source(20261213);
    // states[i] is the project after the i-th recorded step, with states[0] the starting point, so
    // the list stays one longer than the undo stack.
    std::vector<std::string> states{editing_test::text_of(p)};
    int refused = 0, unchanged = 0;
    for (int step = 0; step < 400; ++step) {
        const std::string before = editing_test::text_of(p);
        const timeline_command c = source.next(p);
        const timeline_command_result r = h.execute(p, c);
        if (r.ok && r.changed) {
            states.push_back(editing_test::text_of(p));
            EXPECT_NE(states.back(), before) << timeline_command_kind_name(c.kind) << " made a step that changes nothing";
            expect_unique_ids(p);
        } else if (r.ok) {
            ++unchanged;
            ASSERT_EQ(editing_test::text_of(p), before)
                << timeline_command_kind_name(c.kind) << " changed the project and said it did not";
        } else {
            ++refused;
            ASSERT_EQ(editing_test::text_of(p), before)
                << "refused " << timeline_command_kind_name(c.kind) << " changed the project: " << r.message;
        }
        ASSERT_EQ(h.undo.size() + 1, states.size());
    }
    // These limits keep the run from passing without testing much: more than 150 states means at
    // least 150 steps that changed the project.
    EXPECT_GT(refused, 40);
    EXPECT_GT(states.size(), 150u);
    EXPECT_GT(unchanged, 0) << "no command that changes nothing was tried";

    for (std::size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(h.undo_last(p));
        ASSERT_EQ(editing_test::text_of(p), states[i - 1]) << "undo to state " << i - 1;
    }
    EXPECT_FALSE(h.undo_last(p));
    EXPECT_EQ(h.revision, 0u);
    for (std::size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(h.redo_last(p));
        ASSERT_EQ(editing_test::text_of(p), states[i]) << "redo to state " << i;
    }
    EXPECT_FALSE(h.redo_last(p));
}

}  // namespace
}  // namespace velmar::gamedev::engine
