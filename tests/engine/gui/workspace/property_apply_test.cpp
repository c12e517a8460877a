// The property inspector's apply through the editor object: every kind one undoable history step that
// undo takes back exactly, applies to one record folded into one step, the record followed by its ids
// through re-sorts, deletions and undo (scripts through the real inspector), the runtime rebuilt only for
// the kinds that need it, an apply that would make a valid project invalid refused in the inspector with
// validation's reasons, and a texture's rebuild handed to the texture editor by its id.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/zudadedudo_app.h"
#include "engine/assets/texture_build_queue.h"
#include "engine/gui/asset_editors/texture_editor.h"
#include "engine/gui/inspector/property_editor_dialog.h"
#include "engine/project/property_target.h"
#include "engine/project_validation/validate_project.h"
#include "gui/gui_button.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "gui/keyboard_focus.h"
#include "property_window_pointer.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

namespace tk = velmar::gamedev::gui;
using values = eg::property_editor_values;
using target_ref = eg::property_editor_target_ref;

// The small project with a layer (keys at 0.01 and 4 s), a post-processing track (keys at 1 and 3 s) and
// scene settings keys (0 and 5 s) in "s1", a second texture, and every id filled in.
engine::project apply_project() {
    engine::project p = small_project();
    p.resources.textures.push_back(engine::testing::checker("tex_b"));
    engine::scene_record& s = p.scenes[0];
    engine::framebuffer_layer layer;
    layer.id = "fx";
    layer.name = "Fx";
    layer.source_asset_id = "tex_a";
    layer.keyframes.resize(2);
    layer.keyframes[0].time = 0.01;
    layer.keyframes[1].time = 4.0;
    s.framebuffer_layers.push_back(layer);
    engine::postprocess_track post;
    post.id = "pp";
    post.name = "Grade";
    post.keyframes.resize(2);
    post.keyframes[0].time = 1.0;
    post.keyframes[1].time = 3.0;
    s.postprocess_tracks.push_back(post);
    s.settings_keyframes.resize(2);
    s.settings_keyframes[1].time = 5.0;
    p.normalize_ids();
    return p;
}

// Values for a record as an opened inspector holds it: bound to its ids.
values bound(const engine::project& p, std::int32_t kind, std::size_t scene, std::size_t item, std::size_t sub = 0) {
    values v;
    v.target.kind = kind;
    v.target.scene_index = scene;
    v.target.item_index = item;
    v.target.sub_index = sub;
    EXPECT_TRUE(engine::bind_property_target(p, v.target)) << kind;
    v.id = "id";
    v.name = "Edited";
    return v;
}

struct apply_rig : rig {
    explicit apply_rig(const std::string& name, engine::project p = apply_project()) : rig(name, std::move(p)) {}
    engine::timeline_command_result apply(const values& v) { return w->apply_property_editor_values(v); }
};

TEST(property_apply, every_kind_is_one_step_that_undo_takes_back_exactly) {
    struct row {
        std::int32_t kind;
        std::size_t scene, item, sub;
        std::function<void(values&)> set;
    };
    const std::vector<row> rows = {
        {0, 0, 0, 0, [](values& v) { v.primary = "tex.checker"; v.width = 64; }},
        {1, 0, 0, 0, [](values& v) { v.primary = "mesh.primitive.cube"; }},
        {2, 0, 0, 0, [](values& v) { v.interpolation = 4; }},
        {3, 0, 0, 0, [](values& v) { v.interpolation = 2; }},
        {4, 0, 0, 0, [](values& v) { v.primary = "box_mesh"; v.params = {{"env_mix", 0.5f}}; }},
        {5, 0, 0, 0, [](values& v) { v.primary = "orbit"; v.params = {{"center_x", 2.0f}}; }},
        {6, 0, 0, 0, [](values& v) { v.primary = "pulse"; }},
        {7, 0, 0, 0, [](values& v) { v.primary = "shake"; }},
        {9, 1, 0, 0, [](values& v) { v.primary = "audio_1"; v.params = {{"gain", 0.5f}}; }},
        {10, 1, 0, 1, [](values& v) { v.time = 1.0; v.params = {{"pan", 0.25f}}; }},
        {11, 0, 0, 0, [](values& v) { v.params = {{"position_x", 3.0f}}; v.alpha = 50; }},
        {12, 0, 0, 1, [](values& v) { v.time = 6.0; v.alpha = 20; }},
        {13, 0, 0, 0, [](values& v) { v.time = 2.0; v.params = {{"blur_level", 3.0f}}; }},
        {14, 0, 0, 1, [](values& v) { v.time = 4.0; v.params = {{"shading_model", 4}}; }},
        {15, 0, 0, 1, [](values& v) { v.time = 2.0; v.glow = 7.0f; }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.kind);
        apply_rig a("ws-apply-kinds");
        values v = bound(a.project(), r.kind, r.scene, r.item, r.sub);
        r.set(v);
        expect_one_undoable_step(a, [&] {
            const engine::timeline_command_result res = a.apply(v);
            EXPECT_TRUE(res.ok) << res.message;
            EXPECT_TRUE(res.changed);
        });
        EXPECT_TRUE(a.history().has_unsaved_changes());
    }
    // A layer modifier, on a layer that has one.
    apply_rig a("ws-apply-kind-8");
    engine::modifier m;
    m.id = "drift";
    a.project().scenes[0].framebuffer_layers[0].modifiers.push_back(m);
    values v = bound(a.project(), 8, 0, 0, 0);
    v.primary = "rotate_constant";
    expect_one_undoable_step(a, [&] { EXPECT_TRUE(a.apply(v).ok); });
}

TEST(property_apply, applies_to_one_record_fold_into_one_step) {
    apply_rig a("ws-apply-fold");
    const std::string before = text_of(a.project());
    values v = bound(a.project(), 13, 0, 0, 0);  // the post key at 1 s
    v.time = 1.0;
    v.params = {{"blur_level", 1.0f}};
    ASSERT_TRUE(a.apply(v).ok);
    v.params = {{"blur_level", 2.0f}};
    ASSERT_TRUE(a.apply(v).ok);
    // Moved past its neighbour, then edited again at its new place, as the inspector follows it.
    v.time = 4.0;
    ASSERT_TRUE(a.apply(v).ok);
    v = bound(a.project(), 13, 0, 0, 1);
    EXPECT_EQ(v.target.keyframe_time, 4.0);
    v.time = 4.0;
    v.params = {{"blur_level", 5.0f}};
    ASSERT_TRUE(a.apply(v).ok);
    EXPECT_EQ(a.history().undo.size(), 1u);
    // An unchanged apply adds nothing; another record starts its own step.
    ASSERT_TRUE(a.apply(v).ok);
    EXPECT_EQ(a.history().undo.size(), 1u);
    values other = bound(a.project(), 13, 0, 0, 0);  // the neighbour at 3 s
    other.time = 3.0;
    other.params = {{"blur_level", 7.0f}};
    ASSERT_TRUE(a.apply(other).ok);
    EXPECT_EQ(a.history().undo.size(), 2u);
    // Back to the first record: a new step again, since another came in between.
    ASSERT_TRUE(a.apply(v).ok);
    v.params = {{"blur_level", 6.0f}};
    ASSERT_TRUE(a.apply(v).ok);
    EXPECT_EQ(a.history().undo.size(), 3u);
    ASSERT_TRUE(a.w->undo());
    ASSERT_TRUE(a.w->undo());
    ASSERT_TRUE(a.w->undo());
    EXPECT_EQ(text_of(a.project()), before);
}

TEST(property_apply, refusals_write_nothing_and_say_why) {
    apply_rig a("ws-apply-refused");
    const values gone = bound(a.project(), 11, 0, 0);
    values taken = bound(a.project(), 12, 0, 0, 0);
    taken.time = 99.0;  // clamped to the scene's end at 10 s, where the other key is moved
    const engine::timeline_command_result moved = a.history().execute_edit(
        a.project(), engine::timeline_change_kind::framebuffer, {}, [](engine::project& p) {
            p.scenes[0].framebuffer_layers[0].keyframes[1].time = 10.0;
            return engine::timeline_command_result{true, true, engine::timeline_change_kind::none, {}};
        });
    ASSERT_TRUE(moved.ok);
    const std::string before = text_of(a.project());
    const int rebuilds = a.runtime().rebuild_revision;

    engine::timeline_command_result r = a.apply(taken);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Another keyframe already has time 10.000s.");
    a.project().scenes[0].framebuffer_layers.clear();
    a.history().clear();
    const std::string without_layer = text_of(a.project());
    r = a.apply(gone);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "The inspected item no longer exists.");
    EXPECT_EQ(text_of(a.project()), without_layer);
    EXPECT_TRUE(a.history().undo.empty());
    EXPECT_EQ(a.runtime().rebuild_revision, rebuilds) << "a refusal rebuilds nothing";
    EXPECT_NE(before, without_layer);
}

TEST(property_apply, views_refresh_after_every_apply_and_the_runtime_rebuilds_for_some_kinds) {
    apply_rig a("ws-apply-sync");
    a.w->manager_visible = true;
    values cam = bound(a.project(), 2, 0, 0);
    cam.interpolation = 4;
    int rebuilds = a.runtime().rebuild_revision;
    ASSERT_TRUE(a.apply(cam).ok);
    EXPECT_EQ(a.runtime().rebuild_revision, rebuilds) << "a camera track's name and interpolation need no rebuild";
    const std::vector<std::string> calls = a.w->take_calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "rows"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "editors"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "manager 0"), calls.end());

    values layer = bound(a.project(), 11, 0, 0);
    layer.alpha = 30;
    ASSERT_TRUE(a.apply(layer).ok);
    EXPECT_EQ(a.runtime().rebuild_revision, rebuilds + 1);
    rebuilds = a.runtime().rebuild_revision;
    ASSERT_TRUE(a.apply(layer).ok);
    EXPECT_EQ(a.runtime().rebuild_revision, rebuilds) << "nothing changed, nothing to rebuild";
}

// ---- Scripts through the inspector ----

struct inspector_rig : apply_rig {
    tk::gui_manager manager;
    eg::property_editor_dialog* d = manager.add<eg::property_editor_dialog>();
    std::vector<std::string> messages;

    explicit inspector_rig(const std::string& name, engine::project p = apply_project())
        : apply_rig(name, std::move(p)) {
        // As the editor wires its inspector: a refusal goes back to the dialog.
        d->on_apply = [this](const values& v) {
            const engine::timeline_command_result r = w->apply_property_editor_values(v);
            if (!r.ok) {
                messages.push_back(r.message);
                d->refuse(r.message);
            }
        };
    }
    void open(std::int32_t kind, std::size_t scene, std::size_t item, std::size_t sub = 0) {
        target_ref t;
        t.kind = kind;
        t.scene_index = scene;
        t.item_index = item;
        t.sub_index = sub;
        w->open_property_editor(t);
        d->open(project(), t);
    }
    // Another edit of the project, as a history step.
    void edit(const std::function<void(engine::project&)>& change) {
        const engine::timeline_command_result r = history().execute_edit(
            project(), engine::timeline_change_kind::value, {}, [&](engine::project& p) {
                change(p);
                return engine::timeline_command_result{true, true, engine::timeline_change_kind::none, {}};
            });
        ASSERT_TRUE(r.ok);
        w->refresh_after_edit();
    }
};

TEST(property_apply, inspector_follows_its_keyframe_through_a_re_sort) {
    inspector_rig a("ws-apply-resort");
    a.open(13, 0, 0, 1);  // the post key at 3 s
    a.edit([](engine::project& p) {
        auto& keys = p.scenes[0].postprocess_tracks[0].keyframes;
        keys[0].time = 5.0;  // the key at 1 s moves behind it
        std::stable_sort(keys.begin(), keys.end(), [](const auto& x, const auto& y) { return x.time < y.time; });
    });
    a.d->id_row.field->set_text("2.5");
    expect_one_undoable_step(a, [&] { a.d->commit(); });
    const auto& keys = a.project().scenes[0].postprocess_tracks[0].keyframes;
    EXPECT_EQ(keys[0].time, 2.5);
    EXPECT_EQ(keys[1].time, 5.0) << "the neighbour that took its place is not written";
    EXPECT_EQ(a.d->notice->text(), "Applied.");
    // The inspector follows the key to its new time: the next apply folds into the same step.
    a.d->id_row.field->set_text("6");
    const std::size_t steps = a.history().undo.size();
    a.d->commit();
    EXPECT_EQ(a.history().undo.size(), steps);
    EXPECT_EQ(keys[1].time, 6.0);
    EXPECT_EQ(keys[0].time, 5.0);
    EXPECT_TRUE(a.messages.empty());
}

TEST(property_apply, inspector_clamps_its_time_check_like_the_apply) {
    inspector_rig a("ws-apply-clamp-check");
    a.edit([](engine::project& p) { p.scenes[0].framebuffer_layers[0].keyframes[1].time = 10.0; });
    a.open(12, 0, 0, 0);  // the layer key at 0.01 s; the other sits at the scene's end
    const std::string before = text_of(a.project());
    const std::size_t steps = a.history().undo.size();
    a.d->id_row.field->set_text("50");
    a.d->commit();
    EXPECT_EQ(a.d->notice->text(), "Another keyframe already has time 10.000s.");
    EXPECT_EQ(text_of(a.project()), before);
    EXPECT_EQ(a.history().undo.size(), steps);
    // Inside the span the clamp lands nowhere taken: written, and the inspector stays on its key.
    a.d->id_row.field->set_text("-3");
    a.d->commit();
    EXPECT_EQ(a.project().scenes[0].framebuffer_layers[0].keyframes[0].time, 0.0);
    EXPECT_EQ(a.d->target.keyframe_time, 0.0);
    EXPECT_TRUE(a.d->target.has_keyframe);
}

TEST(property_apply, inspector_refuses_a_deleted_record_and_finds_it_after_undo) {
    inspector_rig a("ws-apply-delete-undo");
    a.open(10, 1, 0, 1);  // the music clip's automation key at 6 s
    a.edit([](engine::project& p) { p.scenes[1].audio_clips.clear(); });
    const std::string without = text_of(a.project());
    a.d->commit();
    EXPECT_EQ(a.d->notice->text(), "The inspected item no longer exists.");
    EXPECT_EQ(text_of(a.project()), without);

    // The deletion undone and the inspector opened again: the key is there again and takes the apply.
    ASSERT_TRUE(a.w->undo());
    a.open(10, 1, 0, 1);
    a.d->id_row.field->set_text("7");
    expect_one_undoable_step(a, [&] { a.d->commit(); });
    EXPECT_EQ(a.project().scenes[1].audio_clips[0].control_keyframes[1].time, 7.0);
    EXPECT_TRUE(a.messages.empty());

    // The other way round: a clip added in front between open and Apply.
    a.open(9, 1, 0);
    a.edit([](engine::project& p) {
        engine::audio_track intro;
        intro.id = "intro";
        intro.clip_end_time = 2.0;
        p.scenes[1].audio_clips.insert(p.scenes[1].audio_clips.begin(), intro);
    });
    a.d->name_row.field->set_text("Renamed");
    expect_one_undoable_step(a, [&] { a.d->commit(); });
    EXPECT_EQ(a.project().scenes[1].audio_clips[1].name, "Renamed");
    EXPECT_EQ(a.project().scenes[1].audio_clips[0].name, "");
}

// A record that goes under typing not yet applied: the inspector empties at once (the typing dropped) and
// writes nothing, also once an undo brings the record back, until it is opened again; its apply then is a new
// step, which leaves nothing to redo.
TEST(property_apply, inspector_drops_the_typing_of_a_record_that_goes_and_writes_nothing_until_opened_again) {
    inspector_rig a("ws-apply-gone-typing");
    a.w->inspector = a.d;
    a.open(10, 1, 0, 1);  // the music clip's automation key at 6 s
    const std::string sample = text_of(a.project());
    tk::gui_input_box* time = a.d->id_row.field;
    time->gain_focus();
    time->set_text("7");
    a.edit([](engine::project& p) { p.scenes[1].audio_clips.clear(); });
    EXPECT_EQ(a.d->notice->text(), "The inspected item no longer exists.");
    EXPECT_NE(time->text, "7") << "the typing is dropped";
    EXPECT_FALSE(time->focused);

    ASSERT_TRUE(a.w->undo());
    ASSERT_EQ(text_of(a.project()), sample);
    time->set_text("7");
    a.d->commit();
    EXPECT_EQ(text_of(a.project()), sample) << "nothing is written until the inspector opens again";
    EXPECT_EQ(a.d->notice->text(), "The inspected item no longer exists.");
    EXPECT_TRUE(a.history().can_redo());

    a.open(10, 1, 0, 1);
    time->set_text("7");
    a.d->commit();
    EXPECT_EQ(a.project().scenes[1].audio_clips[0].control_keyframes[1].time, 7.0);
    EXPECT_FALSE(a.history().can_redo()) << "a new step leaves nothing to redo";
    tk::take_keyboard_focus(nullptr);
}

// A parameter row changed as the user changes it: its slider moved, or its text typed.
void set_row(eg::property_editor_dialog& d, const std::string& name, float value) {
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
        if (d.rows[i].name != name) continue;
        eg::property_editor_dialog::row_slot& slot = d.slots[i];
        if (slot.slider != nullptr && slot.slider->visible) {
            slot.slider->value = value;
            slot.slider_moved = true;
        } else {
            slot.field->set_text(fmt::format("{}", value));
        }
        return;
    }
    ADD_FAILURE() << "no row " << name;
}

// What a parameter row shows: its slider's value, else its text read as a number.
float shown_row(const eg::property_editor_dialog& d, const std::string& name) {
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
        if (d.rows[i].name != name) continue;
        const eg::property_editor_dialog::row_slot& slot = d.slots[i];
        if (slot.slider != nullptr && slot.slider->visible) return slot.slider->value;
        return std::stof(slot.field->text);
    }
    ADD_FAILURE() << "no row " << name;
    return 0.0f;
}

// The inspector shows what the project holds after an undo, a redo and an edit made elsewhere; typing not yet
// applied stays over an edit made elsewhere, not over an undo; a record that goes is said at once.
TEST(property_apply, inspector_shows_the_stored_record_after_undo_redo_and_edits_elsewhere) {
    inspector_rig a("ws-apply-shown");
    a.w->inspector = a.d;
    a.open(13, 0, 0, 0);  // the post key at 1 s
    const auto& keys = a.project().scenes[0].postprocess_tracks[0].keyframes;
    const float blur = shown_row(*a.d, "blur_level");
    set_row(*a.d, "blur_level", 3.0f);
    a.d->commit();
    ASSERT_EQ(keys[0].blur_level, 3.0f);
    ASSERT_TRUE(a.w->undo());
    EXPECT_EQ(shown_row(*a.d, "blur_level"), blur);
    ASSERT_TRUE(a.w->redo());
    EXPECT_EQ(shown_row(*a.d, "blur_level"), 3.0f);

    a.edit([](engine::project& p) { p.scenes[0].postprocess_tracks[0].keyframes.write()[0].bloom_intensity = 0.75f; });
    EXPECT_EQ(shown_row(*a.d, "bloom_intensity"), 0.75f);
    set_row(*a.d, "blur_level", 4.0f);
    a.edit([](engine::project& p) { p.scenes[0].postprocess_tracks[0].keyframes.write()[0].bloom_intensity = 0.5f; });
    EXPECT_EQ(shown_row(*a.d, "blur_level"), 4.0f) << "typed, not yet applied";
    ASSERT_TRUE(a.w->undo());
    EXPECT_EQ(shown_row(*a.d, "blur_level"), 3.0f) << "the stored value wins after an undo";
    EXPECT_EQ(shown_row(*a.d, "bloom_intensity"), 0.75f);

    a.edit([](engine::project& p) {
        auto& track = p.scenes[0].postprocess_tracks[0].keyframes.write();
        track.erase(track.begin());
    });
    EXPECT_EQ(a.d->notice->text(), "The inspected item no longer exists.");
    a.w->inspector = nullptr;
}

// The inspector stays on the key it opened while that key's time changes under it, and writes the row typed
// next into that key alone: the sample's Logo key at 2 s and Grade key at 10.5 s dragged half a second later
// with the next key then dragged onto the time they left, moved there by the inspector's own Time and put
// back by an Undo, or moved with all of Garden by the Scene Manager putting a scene first that is as long as
// the gap to the key before (2 and 10.5 s), so that key takes the time.
TEST(property_apply, inspector_keeps_its_key_when_the_key_moves) {
    struct key_case {
        const char* name;
        std::int32_t kind;
        std::size_t item;
        const char* row;
        double time;
        std::function<void(eg::property_editor_dialog&)> type;
        std::function<void(engine::project&, std::size_t scene, std::size_t key)> typed;
    };
    enum class move { drag, own_time_undone, scene_manager };
    const std::vector<key_case> keys = {
        {"Logo", 12, 1, "scene_1/fb_layer_2", 2.0,
         [](eg::property_editor_dialog& d) { d.glow_row.field->set_text("7"); },
         [](engine::project& p, std::size_t scene, std::size_t key) {
             p.scenes[scene].framebuffer_layers[1].keyframes.write()[key].state.z_order = 7;
         }},
        {"Grade", 13, 0, "scene_1/postprocess_1", 10.5,
         [](eg::property_editor_dialog& d) { set_row(d, "bloom_intensity", 0.9f); },
         [](engine::project& p, std::size_t scene, std::size_t key) {
             p.scenes[scene].postprocess_tracks[0].keyframes.write()[key].bloom_intensity = 0.9f;
         }},
    };
    for (const key_case& c : keys) {
        for (const move m : {move::drag, move::own_time_undone, move::scene_manager}) {
            SCOPED_TRACE(std::string(c.name) + (m == move::drag              ? ", dragged"
                                                : m == move::own_time_undone ? ", own time undone"
                                                                             : ", Scene Manager"));
            inspector_rig a("ws-apply-moved-key", shipped_sample_project());
            a.w->inspector = a.d;
            a.open(c.kind, 0, c.item, 1);
            ASSERT_EQ(a.d->id_row.field->text, fmt::format("{:.3f}", c.time));
            std::size_t key = 1;
            if (m == move::scene_manager) {
                a.edit([&](engine::project& p) {
                    engine::scene_record intro;
                    intro.id = "intro";
                    intro.name = "Intro";
                    intro.start_time = p.scenes.back().end_time;
                    intro.end_time = intro.start_time + c.time;
                    p.scenes.push_back(intro);
                });
                // Up, as often as it takes to stand first.
                for (std::size_t at = a.project().scenes.size() - 1; at > 0; --at) a.w->move_scene(at, -1, false);
                ASSERT_EQ(a.project().scenes[0].id, "intro");
                ASSERT_EQ(a.project().scenes[1].id, "scene_1");
                EXPECT_EQ(a.d->id_row.field->text, fmt::format("{:.3f}", 2.0 * c.time));
            } else if (m == move::drag) {
                const float next = c.kind == 12 ? 10.0f : 12.0f;
                a.widget.on_keyframe_move(a.row(c.row), static_cast<float>(c.time), static_cast<float>(c.time) + 0.5f);
                a.widget.on_keyframe_move(a.row(c.row), next, static_cast<float>(c.time));
                key = 2;  // the neighbour now stands before it
                EXPECT_EQ(a.d->id_row.field->text, fmt::format("{:.3f}", c.time + 0.5));
            } else {
                a.d->id_row.field->set_text(fmt::format("{}", c.time + 0.5));
                a.d->commit();
                ASSERT_TRUE(a.w->undo());
                EXPECT_EQ(a.d->id_row.field->text, fmt::format("{:.3f}", c.time));
            }
            engine::project expected = a.project();
            c.typed(expected, m == move::scene_manager ? 1 : 0, key);
            c.type(*a.d);
            a.d->commit();
            EXPECT_EQ(a.d->notice->text(), "Applied.");
            EXPECT_EQ(text_of(a.project()), text_of(expected)) << "written into the opened key alone";
            EXPECT_TRUE(a.messages.empty());
            a.w->inspector = nullptr;
        }
    }
}

// A key dragged while a value typed into its inspector waits for Apply: the Time shows where the key went, the
// typed value stays, and Apply writes it into that key at its new time.
TEST(property_apply, inspector_shows_the_new_time_of_a_key_dragged_under_typing) {
    inspector_rig a("ws-apply-dragged-under-typing", shipped_sample_project());
    a.w->inspector = a.d;
    a.open(13, 0, 0, 1);
    ASSERT_EQ(a.d->id_row.field->text, "10.500");
    set_row(*a.d, "bloom_intensity", 0.9f);
    a.widget.on_keyframe_move(a.row("scene_1/postprocess_1"), 10.5f, 11.0f);
    EXPECT_EQ(a.d->id_row.field->text, "11.000");
    a.d->commit();
    EXPECT_EQ(a.d->notice->text(), "Applied.");
    const auto& key = a.project().scenes[0].postprocess_tracks[0].keyframes[1];
    EXPECT_EQ(key.time, 11.0);
    EXPECT_EQ(key.bloom_intensity, 0.9f);
    a.w->inspector = nullptr;
}

TEST(property_apply, inspector_apply_keeps_what_changed_elsewhere_since_it_opened) {
    inspector_rig a("ws-apply-elsewhere");
    a.open(9, 1, 0);  // the music clip, 0 to 10 s into "s2"
    a.widget.on_audio_clip_range_change(a.row("s2/music"), 12.0f, 18.0f);
    const engine::audio_track& clip = a.project().scenes[1].audio_clips[0];
    const double start = clip.clip_start_time;
    const double end = clip.clip_end_time;
    ASSERT_NE(start, 0.0) << "the drag moved the clip";
    a.d->name_row.field->set_text("Renamed");
    expect_one_undoable_step(a, [&] { a.d->commit(); });
    EXPECT_EQ(clip.name, "Renamed");
    EXPECT_EQ(clip.clip_start_time, start) << "the drag is kept";
    EXPECT_EQ(clip.clip_end_time, end);

    // Another change after the apply: the next apply with another row typed keeps it too, and the name
    // applied before is not sent again over a rename made in between.
    a.edit([](engine::project& p) {
        p.scenes[1].audio_clips[0].clip_end_time = 9.0;
        p.scenes[1].audio_clips[0].name = "Elsewhere";
    });
    a.d->commit();
    EXPECT_EQ(clip.clip_end_time, 9.0);
    EXPECT_EQ(clip.name, "Elsewhere");
    EXPECT_TRUE(a.messages.empty());

    // A row changed both here and elsewhere: what the user typed wins.
    a.open(13, 0, 0, 0);  // the post key at 1 s
    a.edit([](engine::project& p) {
        p.scenes[0].postprocess_tracks[0].keyframes[0].blur_level = 2.0f;
        p.scenes[0].postprocess_tracks[0].keyframes[0].bloom_intensity = 0.75f;
    });
    set_row(*a.d, "blur_level", 3.0f);
    a.d->commit();
    const engine::postprocess_keyframe& key = a.project().scenes[0].postprocess_tracks[0].keyframes[0];
    EXPECT_EQ(key.blur_level, 3.0f);
    EXPECT_EQ(key.bloom_intensity, 0.75f) << "untouched, changed elsewhere: kept";
}

struct inspector_target {
    std::int32_t kind;
    std::size_t scene, item, sub;
};

// The inspector opened on each target and applied with nothing typed: the project keeps its bytes and
// the history gains no step.
void expect_untouched_applies_change_nothing(inspector_rig& a, const std::vector<inspector_target>& targets) {
    for (const inspector_target& t : targets) {
        SCOPED_TRACE(t.kind);
        a.open(t.kind, t.scene, t.item, t.sub);
        const std::string before = text_of(a.project());
        const std::size_t steps = a.history().undo.size();
        a.d->commit();
        EXPECT_EQ(text_of(a.project()), before);
        EXPECT_EQ(a.history().undo.size(), steps);
    }
}

TEST(property_apply, inspector_apply_with_nothing_typed_changes_nothing) {
    inspector_rig a("ws-apply-untouched");
    // A key time the three decimals of the time field do not show exactly.
    a.edit([](engine::project& p) {
        p.scenes[0].postprocess_tracks[0].keyframes[0].time = 1.00049;
        // A layer key beyond the scene's end, switched off but with its state enabled.
        engine::framebuffer_layer_keyframe& key = p.scenes[0].framebuffer_layers[0].keyframes[1];
        key.time = 12.0;
        key.active = false;
        // A mesh that names no template, on a texture that stores no size.
        engine::object_asset plain;
        plain.id = "plain_mesh";
        plain.name = "Plain";
        p.resources.object_assets.push_back(plain);
    });
    expect_untouched_applies_change_nothing(a, {{0, 0, 0, 0}, {1, 0, 1, 0}, {12, 0, 0, 1}, {2, 0, 0, 0}, {4, 0, 0, 0},
                                                {9, 1, 0, 0}, {10, 1, 0, 1}, {11, 0, 0, 0}, {13, 0, 0, 0},
                                                {14, 0, 0, 1}, {15, 0, 0, 0}});
    a.open(13, 0, 0, 0);
    set_row(*a.d, "blur_level", 3.0f);
    a.d->commit();
    EXPECT_EQ(a.project().scenes[0].postprocess_tracks[0].keyframes[0].time, 1.00049) << "the time keeps its bits";
    EXPECT_TRUE(a.messages.empty());
}

// A layer whose key on the scene's first frame holds other values than the layer (an opacity of 0, a
// framebuffer height of 0 stored), crops in source pixels on the layer and that key and pixel entries that
// crop nothing beside a crop in fractions on the other key, named modifiers without an effect block on every
// kind of owner and a stopped one that keeps an orbit's motion, the camera's an orbit whose keys look
// elsewhere than its centre.
void keys_unlike_their_layer(engine::project& p) {
    engine::scene_record& s = p.scenes[0];
    engine::framebuffer_layer& layer = s.framebuffer_layers[0];
    layer.opacity = 0.8f;
    layer.params = {{"crop_x", std::int32_t{3}}, {"crop_width", std::int32_t{5}}};
    engine::framebuffer_layer_state& first = layer.keyframes[0].state;
    first.opacity = 0.0f;
    first.z_order = 3;
    first.params = {{"framebuffer_height", std::int32_t{0}}, {"crop_y", std::int32_t{2}}};
    layer.keyframes[1].state.opacity = 0.5f;
    layer.keyframes[1].state.params = {{"crop_x", std::int32_t{0}}, {"crop_u", 0.25f}};
    engine::modifier drift;
    drift.id = "drift";
    drift.name = "Drift";
    drift.amplitude = 0.5f;
    layer.modifiers.push_back(drift);
    engine::modifier halted;
    halted.id = "halted";
    halted.name = "Halted";
    halted.enabled = false;
    halted.type = engine::modifier_type::orbit;
    halted.loop = engine::modifier_loop::repeat_n;
    halted.repeat_count = 3;
    halted.duration = 2.5;
    halted.radius = 2.0f;
    halted.effects = {engine::modifier_effect(halted)};
    layer.modifiers.push_back(halted);
    engine::modifier& wobble = s.camera_tracks[0].modifiers[0];
    wobble.type = engine::modifier_type::orbit;
    wobble.center[0] = 1.0f;
    wobble.center[1] = 2.0f;
    wobble.center[2] = 3.0f;
    wobble.radius = 4.0f;
    wobble.name = "Wobble";
    s.light_tracks[0].modifiers[0].id = "flicker";
    s.light_tracks[0].modifiers[0].name = "Flicker";
    s.object_tracks[0].modifiers[0].name = "Bob";
}

TEST(property_apply, inspector_apply_on_layers_and_modifiers_writes_only_what_was_typed) {
    inspector_rig a("ws-apply-layer-modifiers");
    a.edit(keys_unlike_their_layer);
    expect_untouched_applies_change_nothing(a, {{11, 0, 0, 0}, {12, 0, 0, 0}, {12, 0, 0, 1}, {5, 0, 0, 0},
                                                {6, 0, 0, 0}, {7, 0, 0, 0}, {8, 0, 0, 0}, {8, 0, 0, 1}});

    struct typed_case {
        inspector_target at;
        const char* row;
        float value;
        std::function<void(engine::scene_record&)> expected;
    };
    const std::vector<typed_case> typed = {
        // The base moves its keys along; the key on the first frame takes the typed value, nothing else.
        {{11, 0, 0, 0}, "position_x", 3.0f,
         [](engine::scene_record& s) {
             engine::framebuffer_layer& layer = s.framebuffer_layers[0];
             layer.position[0] = 3.0f;
             for (engine::framebuffer_layer_keyframe& k : layer.keyframes.write()) k.state.position[0] = 3.0f;
         }},
        // A crop typed over one in pixels: the four rows as shown (the source has no size: one pixel, 100 %)
        // replace the pixels, each written where it differs from what the key holds.
        {{12, 0, 0, 0}, "crop_w", 50.0f,
         [](engine::scene_record& s) {
             engine::parameter_list& params = s.framebuffer_layers[0].keyframes.write()[0].state.params;
             engine::erase_parameter(params, "crop_y");
             engine::set_parameter(params, "crop_v", 1.0f);
             engine::set_parameter(params, "crop_w", 0.5f);
         }},
        {{7, 0, 0, 0}, "amplitude", 0.25f,
         [](engine::scene_record& s) { s.object_tracks[0].modifiers[0].amplitude = 0.25f; }},
        // A stopped modifier takes its new start and keeps its motion.
        {{8, 0, 0, 1}, "start_time", 1.5f,
         [](engine::scene_record& s) { s.framebuffer_layers[0].modifiers[1].start_time = 1.5; }},
        {{8, 0, 0, 0}, "frequency", 2.0f,
         [](engine::scene_record& s) { s.framebuffer_layers[0].modifiers[0].frequency = 2.0f; }},
        // What only an effect can hold makes the modifier's effect block.
        {{6, 0, 0, 0}, "effect_local_start", 1.0f,
         [](engine::scene_record& s) {
             engine::modifier& m = s.light_tracks[0].modifiers[0];
             engine::modifier_effect e(m);
             e.local_start = 1.0;
             m.effects = {e};
         }},
        // The orbit's centre stays: the camera keys keep looking where they looked.
        {{5, 0, 0, 0}, "radius", 6.0f, [](engine::scene_record& s) { s.camera_tracks[0].modifiers[0].radius = 6.0f; }},
    };
    for (const typed_case& c : typed) {
        SCOPED_TRACE(fmt::format("{} {}", c.at.kind, c.row));
        a.open(c.at.kind, c.at.scene, c.at.item, c.at.sub);
        engine::project expected = a.project();
        c.expected(expected.scenes[0]);
        set_row(*a.d, c.row, c.value);
        expect_one_undoable_step(a, [&] { a.d->commit(); });
        EXPECT_EQ(text_of(a.project()), text_of(expected));
    }
    EXPECT_TRUE(a.messages.empty());
}

// What a parameter row shows: its slider's value or its field's text.
std::string row_shown(const eg::property_editor_dialog& d, const std::string& name) {
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
        if (d.rows[i].name != name) continue;
        const eg::property_editor_dialog::row_slot& slot = d.slots[i];
        if (slot.slider != nullptr && slot.slider->visible) return fmt::format("{}", slot.slider->value);
        return slot.field->text;
    }
    ADD_FAILURE() << "no row " << name;
    return {};
}

// The apply project made to pass validation: its modifiers move, its music clips go.
void make_valid(engine::project& p) {
    const auto moving = [](std::vector<engine::modifier>& list) {
        for (engine::modifier& m : list) {
            m.amplitude = 1.0f;
            m.frequency = 1.0f;
        }
    };
    for (engine::scene_record& s : p.scenes) {
        for (engine::camera_track& t : s.camera_tracks) moving(t.modifiers);
        for (engine::object_track& t : s.object_tracks) moving(t.modifiers);
        for (engine::light_track& t : s.light_tracks) moving(t.modifiers);
        s.audio_clips.clear();
    }
}

TEST(property_apply, inspector_refuses_what_would_make_a_valid_project_invalid) {
    struct refused_case {
        const char* what;
        inspector_target at;
        std::function<void(engine::project&)> setup;
        // Types into the dialog the value validation refuses; what the dialog shows of it.
        std::function<void(eg::property_editor_dialog&)> type_refused;
        std::function<std::string(const eg::property_editor_dialog&)> shown;
        const char* reason;
        std::function<void(eg::property_editor_dialog&)> type_valid;
        std::function<bool(const engine::project&)> applied;
    };
    const std::vector<refused_case> cases = {
        {"a fog end before its start on a settings key",
         {14, 0, 0, 1},
         [](engine::project& p) {
             engine::scene_settings& s = p.scenes[0].settings_keyframes.write()[1].values;
             s.fog_enabled = true;
             s.fog_start = 10.0f;
             s.fog_end = 100.0f;
         },
         [](eg::property_editor_dialog& d) { set_row(d, "fog_end", 5.0f); },
         [](const eg::property_editor_dialog& d) { return row_shown(d, "fog_end"); },
         "fog_end must be greater than fog_start when fog is enabled",
         [](eg::property_editor_dialog& d) { set_row(d, "fog_end", 50.0f); },
         [](const engine::project& p) { return p.scenes[0].settings_keyframes[1].values.fog_end == 50.0f; }},
        {"a cubemap face texture no longer square",
         {0, 0, 0, 0},
         [](engine::project& p) {
             engine::texture_asset& t = p.resources.textures[0];
             t.name = "Sky";
             engine::set_parameter(t.params, "width", std::int32_t{32});
             engine::set_parameter(t.params, "height", std::int32_t{32});
             engine::scene_settings& s = p.scenes[0].settings;
             s.sky_enabled = true;
             s.sky_source = "cubemap";
             s.sky_cubemap_ids.fill(t.id);
         },
         [](eg::property_editor_dialog& d) { d.alpha_row.field->set_text("64"); },  // the width
         [](const eg::property_editor_dialog& d) { return d.alpha_row.field->text; },
         "must be square",
         [](eg::property_editor_dialog& d) { d.glow_row.field->set_text("64"); },
         [](const engine::project& p) {
             const engine::parameter_list& params = p.resources.textures[0].params;
             return engine::parameter_int(params, "width", 0) == 64 && engine::parameter_int(params, "height", 0) == 64;
         }},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.what);
        inspector_rig a("ws-apply-keeps-valid");
        a.edit(make_valid);
        a.edit(c.setup);
        ASSERT_TRUE(engine::project_validation::validate_project(a.project()).empty())
            << engine::project_validation::format_issues(engine::project_validation::validate_project(a.project()));
        a.open(c.at.kind, c.at.scene, c.at.item, c.at.sub);
        const std::string before = text_of(a.project());
        const std::size_t steps = a.history().undo.size();
        c.type_refused(*a.d);
        const std::string typed = c.shown(*a.d);

        a.d->commit();
        EXPECT_NE(a.d->notice->text().find(c.reason), std::string::npos) << a.d->notice->text();
        EXPECT_EQ(text_of(a.project()), before);
        EXPECT_EQ(a.history().undo.size(), steps);
        EXPECT_EQ(a.messages.size(), 1u);
        EXPECT_EQ(c.shown(*a.d), typed) << "the typed value stays to be corrected";

        // Corrected in the dialog, the apply goes through as one step and the project stays valid.
        c.type_valid(*a.d);
        expect_one_undoable_step(a, [&] { a.d->commit(); });
        EXPECT_EQ(a.d->notice->text(), "Applied.");
        EXPECT_TRUE(c.applied(a.project()));
        EXPECT_TRUE(engine::project_validation::validate_project(a.project()).empty());
    }
}

// ---- The texture rebuild and its hand-over ----

struct texture_rig : apply_rig {
    tk::gui_manager manager;
    eg::TextureEditor editor{manager, manager.add_panel()};

    explicit texture_rig(const std::string& name) : apply_rig(name) { w->texture_editor = &editor; }
    std::string status_line() const {
        const std::string text = editor.edit_space.info.status_label->text();
        return text.substr(text.find("Status: "));
    }
    void finish_builds() {
        app().texture_builds().wait_idle();
        app().texture_builds().apply_results();
    }
};

TEST(property_apply, texture_apply_queues_a_rebuild_and_opens_the_texture_editor) {
    texture_rig a("ws-apply-texture");
    const int rebuilds = a.runtime().rebuild_revision;
    values v = bound(a.project(), 0, 0, 1);  // tex_b
    v.primary = "tex.checker";
    v.params = {{"cells", 4}};
    ASSERT_TRUE(a.apply(v).ok);
    const std::vector<std::string> calls = a.w->take_calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "hide inspector"), calls.end());
    EXPECT_EQ(a.w->current_texture_index, 1u);
    EXPECT_EQ(a.editor.current_id, "tex_b");
    EXPECT_EQ(a.editor.current_index, 1u);
    EXPECT_EQ(a.editor.status, "Queued");
    EXPECT_EQ(a.status_line(), "Status: Queued");
    EXPECT_EQ(a.runtime().rebuild_revision, rebuilds) << "a texture is rebuilt on its own";

    // The build reaches the editor by the texture's id, with the pixels the resource manager shares.
    a.finish_builds();
    EXPECT_EQ(a.editor.status, "Applied");
    const auto stored = a.runtime().resource_manager.find_texture_with_revision("tex_b").texture;
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(a.editor.preview_image, stored);

    // Another texture's build and status never reach it.
    a.app().texture_builds().queue(0, a.project().resources.textures[0], {}, false);
    a.finish_builds();
    EXPECT_EQ(a.editor.status, "Applied");
    EXPECT_EQ(a.editor.preview_image, stored);

    // A refused texture apply queues nothing and leaves the editor alone.
    a.project().resources.textures.pop_back();
    a.history().clear();
    EXPECT_FALSE(a.apply(v).ok);
    EXPECT_EQ(a.editor.current_id, "tex_b");
    EXPECT_EQ(a.editor.status, "Applied");
}

// A texture renamed in the inspector alters nothing its pixels are built from: nothing is built again.
TEST(property_apply, a_texture_renamed_in_the_inspector_builds_nothing) {
    inspector_rig a("ws-apply-texture-rename");
    engine::texture_build_queue& builds = a.app().texture_builds();
    builds.queue(1, a.project().resources.textures[1], a.app().project_path(), false);
    builds.wait_idle();
    builds.apply_results();
    const std::uint64_t built = a.runtime().resource_manager.find_texture_with_revision("tex_b").revision;
    ASSERT_NE(built, 0u);
    a.open(0, 0, 1);
    a.d->name_row.field->set_text("Renamed");
    a.d->commit();
    EXPECT_EQ(a.project().resources.textures[1].name, "Renamed");
    EXPECT_FALSE(builds.busy()) << "a rename queues no build";
    builds.wait_idle();
    builds.apply_results();
    EXPECT_EQ(a.runtime().resource_manager.find_texture_with_revision("tex_b").revision, built);
}

TEST(property_apply, texture_apply_without_a_texture_editor_still_queues) {
    apply_rig a("ws-apply-texture-headless");
    values v = bound(a.project(), 0, 0, 0);
    v.primary = "tex.checker";
    v.width = 32;
    ASSERT_TRUE(a.apply(v).ok);
    EXPECT_EQ(a.w->current_texture_index, 0u);
    a.app().texture_builds().wait_idle();
    a.app().texture_builds().apply_results();
    const auto stored = a.runtime().resource_manager.find_texture_with_revision("tex_a");
    ASSERT_NE(stored.texture, nullptr);
    EXPECT_EQ(stored.texture->width, 32);
}

// A number typed into a slider's box, as the user types it through the real window: Tab and a press on Apply or
// Close apply it first, so Apply writes the value typed and "Applied." is true, and the layer window (whose
// edits apply as made) keeps it when closed; Escape drops it. Each apply is one step that Undo takes back.
struct typing_rig : inspector_rig {
    gui_test::ui_driver ui{1280, 800};
    explicit typing_rig(const std::string& name) : inspector_rig(name) { w->inspector = d; }
    ~typing_rig() { w->inspector = nullptr; }
    workspace_test::property_window_pointer pointer{ui, *d, [this] { frame(); }};
    void frame() { ui.frame(manager); }
    void click(const tk::gui_control& c) { pointer.click_window_control(c); }
    void tap(std::uint16_t code) {
        ui.tap(code);
        frame();
    }
    // The row's slider with its entry opened by a double click; null (a failure added) when it did not open.
    tk::gui_slider* open_row_entry(const std::string& row) {
        tk::gui_slider* slider = nullptr;
        for (std::size_t i = 0; i < d->rows.size(); ++i)
            if (d->rows[i].name == row) slider = d->slots[i].slider;
        if (slider == nullptr || !slider->visible) {
            ADD_FAILURE() << "no slider " << row;
            return nullptr;
        }
        const float x = d->panel.x + d->content->x + slider->x + 20, y = d->panel.y + d->content->y + slider->y + slider->h / 2;
        ui.move(x, y);
        ui.press(x, y);
        ui.mouse.double_clicked[0] = true;
        frame();
        ui.release(x, y);
        frame();
        if (!slider->editing) {
            ADD_FAILURE() << "no entry opened on " << row;
            return nullptr;
        }
        return slider;
    }
    // A double click on the row's slider, its text erased and `typed` typed.
    void type_into_row(const std::string& row, const std::string& typed) {
        tk::gui_slider* slider = open_row_entry(row);
        ASSERT_NE(slider, nullptr);
        for (int i = 0; i < 8; ++i) tap(velmar::gamedev::runtime::key_code::backspace);
        ui.type(typed);
        frame();
        ASSERT_EQ(slider->value_box.text, typed);
    }
};

TEST(property_apply, a_number_typed_into_a_slider_is_applied_on_tab_apply_and_close_and_dropped_on_escape) {
    namespace key = velmar::gamedev::runtime::key_code;
    typing_rig a("ws-apply-typed-slider");
    const auto bloom = [&] { return a.project().scenes[0].postprocess_tracks[0].keyframes[0].bloom_intensity; };
    const float before = bloom();
    ASSERT_NE(before, 1.5f);
    struct row {
        const char* what;
        bool tab;
    };
    for (const row& r : {row{"Tab, then Apply", true}, row{"Apply alone", false}}) {
        SCOPED_TRACE(r.what);
        a.open(13, 0, 0, 0);  // the post key at 1 s
        a.frame();
        a.type_into_row("bloom_intensity", "1.5");
        const std::size_t steps = a.history().undo.size();
        if (r.tab) a.tap(key::tab);
        EXPECT_EQ(a.history().undo.size(), steps) << "the key window waits for Apply";
        a.click(*a.d->apply_button);
        EXPECT_EQ(a.d->notice->text(), "Applied.");
        EXPECT_EQ(bloom(), 1.5f);
        EXPECT_EQ(a.history().undo.size(), steps + 1);
        ASSERT_TRUE(a.w->undo());
        EXPECT_EQ(bloom(), before);
        a.d->close();
    }

    const std::size_t fx = a.project().scenes[0].framebuffer_layers.size() - 1;
    const auto layer = [&]() -> const engine::framebuffer_layer& { return a.project().scenes[0].framebuffer_layers[fx]; };
    ASSERT_EQ(layer().id, "fx");
    for (const row& r : {row{"Tab, then Close", true}, row{"Close alone", false}}) {
        SCOPED_TRACE(r.what);
        a.open(11, 0, fx);
        a.frame();
        a.type_into_row("rotation_degrees", "10");
        expect_one_undoable_step(a, [&] {
            if (r.tab) a.tap(key::tab);  // applies, as the window's edits do when made
            a.click(*a.d->close_button);
        });
        EXPECT_FALSE(a.d->visible);
        EXPECT_EQ(layer().rotation_degrees, 10.0f);
        ASSERT_TRUE(a.w->undo());
        EXPECT_EQ(layer().rotation_degrees, 0.0f);
    }

    a.open(11, 0, fx);
    a.frame();
    const std::string text = engine::write_project(a.project());
    a.type_into_row("rotation_degrees", "10");
    a.tap(key::escape);
    a.click(*a.d->close_button);
    EXPECT_FALSE(a.d->visible);
    EXPECT_EQ(engine::write_project(a.project()), text) << "Escape dropped the entry";
}

// A slider's entry opened and confirmed with the rounded text it shows (Return or Tab, and Apply where the
// window waits for it) writes nothing: the layer's rotation, the post key's blur and the material key's bump
// mix keep their bits, with no step.
TEST(property_apply, a_slider_entry_confirmed_unchanged_keeps_the_stored_value) {
    namespace key = velmar::gamedev::runtime::key_code;
    typing_rig a("ws-apply-slider-unchanged");
    const std::size_t fx = a.project().scenes[0].framebuffer_layers.size() - 1;
    a.edit([&](engine::project& p) {
        engine::scene_record& s = p.scenes[0];
        s.framebuffer_layers[fx].rotation_degrees = 123.45f;
        for (engine::framebuffer_layer_keyframe& k : s.framebuffer_layers[fx].keyframes.write())
            k.state.rotation_degrees = 123.45f;
        s.postprocess_tracks[0].keyframes[0].blur_level = 3.2913346f;
        s.object_tracks[0].material_keyframes[0].shader_id = "bump";
        s.object_tracks[0].material_keyframes[0].bump_mix = 0.5507246f;
    });
    struct row {
        inspector_target at;
        const char* name;
        std::uint16_t confirm;
        bool apply;  // the window waits for Apply
    };
    const row rows[] = {
        {{11, 0, fx, 0}, "rotation_degrees", key::return_key, false},
        {{11, 0, fx, 0}, "rotation_degrees", key::tab, false},
        {{13, 0, 0, 0}, "blur_level", key::return_key, true},
        {{13, 0, 0, 0}, "blur_level", key::tab, true},
        {{15, 0, 0, 0}, "bump_mix", key::return_key, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(fmt::format("{} {} key {}", r.at.kind, r.name, r.confirm));
        a.open(r.at.kind, r.at.scene, r.at.item, r.at.sub);
        a.frame();
        const std::string before = text_of(a.project());
        const std::size_t steps = a.history().undo.size();
        tk::gui_slider* slider = a.open_row_entry(r.name);
        ASSERT_NE(slider, nullptr);
        a.tap(r.confirm);
        EXPECT_FALSE(slider->editing);
        if (r.apply) a.click(*a.d->apply_button);
        EXPECT_EQ(text_of(a.project()), before);
        EXPECT_EQ(a.history().undo.size(), steps);
        a.d->close();
    }
    EXPECT_TRUE(a.messages.empty());
}

// Audio Clip Properties: a start typed past an open end (0) leaves the end as stored.
TEST(property_apply, a_start_typed_into_an_audio_clip_leaves_its_open_end_as_stored) {
    inspector_rig a("ws-apply-clip-open-end");
    a.edit([](engine::project& p) { p.scenes[1].audio_clips[0].clip_end_time = 0.0; });
    a.open(9, 1, 0);
    set_row(*a.d, "clip_start_time", 0.1f);
    expect_one_undoable_step(a, [&] { a.d->commit(); });
    const engine::audio_track& clip = a.project().scenes[1].audio_clips[0];
    EXPECT_EQ(clip.clip_start_time, static_cast<double>(0.1f));
    EXPECT_EQ(clip.clip_end_time, 0.0);
    EXPECT_FALSE(std::signbit(clip.clip_end_time));
    EXPECT_TRUE(a.messages.empty());
}

// Audio Clip Properties: an End at or before the Start (a Start typed past the stored End, an End typed
// before the Start) is refused with its reason, nothing written and the typing kept; the clip would
// otherwise play to the scene's end. After an Apply that goes through, the window shows what is stored.
TEST(property_apply, an_audio_clip_end_not_after_its_start_is_refused_and_an_apply_shows_what_is_stored) {
    inspector_rig a("ws-apply-clip-range");
    a.edit([](engine::project& p) { p.scenes[1].audio_clips[0].clip_start_time = 2.0; });
    struct row {
        const char* name;
        float typed;
    };
    for (const row r : {row{"clip_start_time", 15.0f}, row{"clip_end_time", 1.0f}, row{"clip_end_time", 2.0f}}) {
        SCOPED_TRACE(fmt::format("{} {}", r.name, r.typed));
        a.open(9, 1, 0);
        const std::string before = text_of(a.project());
        const std::size_t steps = a.history().undo.size();
        set_row(*a.d, r.name, r.typed);
        a.d->commit();
        EXPECT_NE(a.d->notice->text().find("s must be after Start "), std::string::npos)
            << a.d->notice->text();
        EXPECT_EQ(text_of(a.project()), before);
        EXPECT_EQ(a.history().undo.size(), steps);
        EXPECT_EQ(shown_row(*a.d, r.name), r.typed) << "the typed value stays to be corrected";
    }
    a.messages.clear();

    // Clamped by the apply (a start before 0, no speed): the window shows the stored values, not the typed.
    a.open(9, 1, 0);
    set_row(*a.d, "clip_start_time", -4.0f);
    set_row(*a.d, "playback_speed", 0.0f);
    expect_one_undoable_step(a, [&] { a.d->commit(); });
    EXPECT_EQ(a.d->notice->text(), "Applied.");
    const engine::audio_track& clip = a.project().scenes[1].audio_clips[0];
    EXPECT_EQ(clip.clip_start_time, 0.0);
    EXPECT_EQ(clip.clip_end_time, 10.0);
    EXPECT_EQ(shown_row(*a.d, "clip_start_time"), 0.0f);
    EXPECT_EQ(shown_row(*a.d, "clip_end_time"), 10.0f);
    EXPECT_NEAR(shown_row(*a.d, "playback_speed"), 0.001f, 1e-6f);
    EXPECT_TRUE(a.messages.empty());
}

}  // namespace
}  // namespace workspace_test
