// The texture and audio editors' list actions on a two-scene project: what the project holds after each,
// that it is one undo step, and how the editors' selections and the audio preview follow.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/texture_build_queue.h"
#include "engine/gui/asset_editors/audio_editor.h"
#include "engine/gui/asset_editors/texture_editor.h"
#include "explorer_fixture_project.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

namespace tk = velmar::gamedev::gui;
namespace rt = velmar::gamedev::runtime;

std::vector<std::string> ids_of(const std::vector<engine::texture_asset>& list) {
    std::vector<std::string> out;
    for (const auto& t : list) out.push_back(t.id);
    return out;
}

std::vector<std::string> ids_of(const std::vector<engine::audio_track>& list) {
    std::vector<std::string> out;
    for (const auto& t : list) out.push_back(t.id);
    return out;
}

bool has_call(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// ---- Texture actions ----

struct texture_actions_rig : rig {
    tk::gui_manager manager;
    eg::TextureEditor editor{manager, manager.add_panel()};

    explicit texture_actions_rig(const std::string& name, engine::project p = explorer_fixture_project())
        : rig(name, std::move(p)) {
        w->record_dialogs = w->auto_confirm = true;
        w->texture_editor = &editor;
        editor.log_sink = [](int, const std::string&) {};
    }
    void finish_builds() {
        app().texture_builds().wait_idle();
        app().texture_builds().apply_results();
    }
    std::uint64_t stores_of(const std::string& id) {
        return runtime().resource_manager.find_texture_with_revision(id).revision;
    }
};

TEST(texture_actions, deletion_clears_the_references_and_clamps_the_selection) {
    struct row {
        std::uint64_t index;
        std::uint64_t selected_before;
        std::vector<std::string> textures;
        std::vector<std::string> s1_refs;
        std::vector<std::string> s2_refs;
        std::string crate_texture;
        std::uint64_t selected_after;
    };
    const std::vector<row> rows = {
        // Every reference of both scenes goes, the others keep their order; the mesh keeps an empty value.
        {1, 2, {"tex_a", "tex_c"}, {"tex_a"}, {"tex_c"}, "", 1},
        // The last one: the selection moves to the new last.
        {2, 2, {"tex_a", "tex_b"}, {"tex_b", "tex_a", "tex_b"}, {"tex_b", "tex_b"}, "tex_b", 1},
        {0, 2, {"tex_b", "tex_c"}, {"tex_b", "tex_b"}, {"tex_b", "tex_c", "tex_b"}, "tex_b", 0},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.index);
        texture_actions_rig r("tex-delete");
        r.w->current_texture_index = c.selected_before;
        const int rebuilds = r.runtime().rebuild_revision;
        int rebuilds_after = 0;
        expect_one_undoable_step(r, [&] {
            r.w->delete_texture(c.index);
            rebuilds_after = r.runtime().rebuild_revision;
        });

        const engine::project& p = r.project();
        EXPECT_EQ(ids_of(p.resources.textures), c.textures);
        EXPECT_EQ(p.scenes[0].texture_refs, c.s1_refs);
        EXPECT_EQ(p.scenes[1].texture_refs, c.s2_refs);
        EXPECT_EQ(engine::parameter_string(p.resources.object_assets[0].params, "texture", "?"), c.crate_texture);
        // A number under the same name is not a reference; a layer showing the texture loses its source.
        EXPECT_EQ(engine::parameter_int(p.resources.object_assets[1].params, "texture", 0), 7);
        EXPECT_EQ(p.scenes[0].framebuffer_layers[1].source_asset_id, c.index == 0 ? "" : "tex_a");
        EXPECT_EQ(r.w->current_texture_index, c.selected_after);

        EXPECT_TRUE(has_call(r.w->calls, "editors"));
        EXPECT_GT(rebuilds_after, rebuilds) << "the runtime is rebuilt at once";
        EXPECT_EQ(ids_of(r.editor.textures), c.textures);
        EXPECT_EQ(r.editor.mode, 0) << "back to the list";
    }
}

TEST(texture_actions, deletion_of_the_only_texture_and_of_no_texture) {
    engine::project one = explorer_fixture_project();
    one.resources.textures.resize(1);
    texture_actions_rig r("tex-delete-only", one);
    r.w->current_texture_index = 0;
    r.w->delete_texture(0);
    EXPECT_TRUE(r.project().resources.textures.empty());
    EXPECT_EQ(r.w->current_texture_index, 0u);
    EXPECT_TRUE(r.editor.textures.empty());

    // An index past the list changes nothing and adds no step.
    const std::string before = text_of(r.project());
    const std::size_t steps = r.history().undo.size();
    r.w->calls.clear();
    r.w->delete_texture(0);
    r.w->delete_texture(5);
    EXPECT_EQ(text_of(r.project()), before);
    EXPECT_EQ(r.history().undo.size(), steps);
    EXPECT_TRUE(r.w->calls.empty());
}

TEST(texture_actions, preview_shows_queued_then_cached_with_one_build) {
    texture_actions_rig r("tex-preview");
    ASSERT_EQ(r.runtime().resource_manager.find_texture("tex_c"), nullptr);
    r.w->preview_texture(2);
    EXPECT_EQ(r.w->current_texture_index, 2u);
    EXPECT_EQ(r.editor.current_id, "tex_c");
    EXPECT_EQ(r.editor.status, "Queued");
    EXPECT_EQ(r.editor.preview_image, nullptr);
    r.finish_builds();
    EXPECT_EQ(r.stores_of("tex_c"), 1u) << "exactly one build";

    // Built now: shown from the cache, shared with it, and nothing is built again.
    r.w->preview_texture(2);
    EXPECT_EQ(r.editor.status, "Cached");
    const auto stored = r.runtime().resource_manager.find_texture_with_revision("tex_c").texture;
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(r.editor.preview_image, stored);
    r.finish_builds();
    EXPECT_EQ(r.stores_of("tex_c"), 1u);

    // The shown pixels outlive the cache entry they came from.
    r.runtime().resource_manager.clear();
    ASSERT_NE(r.editor.preview_image, nullptr);
    EXPECT_GT(r.editor.preview_image->width, 0);

    // Past the list, or without an editor: nothing shown, nothing queued.
    r.w->preview_texture(3);
    EXPECT_EQ(r.w->current_texture_index, 2u);
    r.w->texture_editor = nullptr;
    r.w->preview_texture(0);
    r.finish_builds();
    EXPECT_EQ(r.stores_of("tex_a"), 0u);
    EXPECT_EQ(r.w->current_texture_index, 2u);
}

TEST(texture_actions, new_texture_is_one_step_logged_listed_and_opened) {
    texture_actions_rig r("tex-new");
    std::string logged;
    expect_one_undoable_step(r, [&] { logged = engine::testing::editor_app_fixture::logged([&] { r.w->new_texture(); }); });
    EXPECT_NE(logged.find("[materials] new texture index=3 count=4 (deferred runtime rebuild)"), std::string::npos)
        << logged;
    EXPECT_EQ(r.project().resources.textures.size(), 4u);
    EXPECT_EQ(r.w->current_texture_index, 3u);
    EXPECT_EQ(r.editor.textures.size(), 4u);
    EXPECT_TRUE(has_call(r.w->calls, "open texture 3"));
    EXPECT_FALSE(r.app().runtime_sync_pending) << "the texture is built when asked for";
}

// ---- Audio actions ----

// A silent stereo clip of the given length, as a decoded preview holds it.
rt::decoded_audio silent_clip(double seconds) {
    auto clip = std::make_shared<rt::pcm_clip>();
    clip->format.channels = 2;
    clip->format.samples_per_second = 8000;
    clip->format.block_align = 4;
    clip->format.average_bytes_per_second = 8000 * 4;
    clip->frame_count = static_cast<std::uint32_t>(seconds * 8000);
    clip->data.assign(clip->frame_count * 4, 0);
    rt::decoded_audio audio;
    audio.clip = clip;
    audio.duration = seconds;
    return audio;
}

struct audio_actions_rig : rig {
    tk::gui_manager manager;
    eg::AudioEditor editor{manager, manager.add_panel()};

    explicit audio_actions_rig(const std::string& name) : rig(name, explorer_fixture_project()) {
        w->record_dialogs = w->auto_confirm = true;
        w->audio_editor = &editor;
        editor.set_tracks(project().resources.audio_tracks);
        editor.select_track(0, project().resources.audio_tracks[0]);
    }
    // The preview loaded for a track, as opening the audio editor with preview leaves it.
    void load_preview(std::uint64_t track, double seconds = 12.0) {
        w->preview_audio = silent_clip(seconds);
        w->preview_path = project().resources.audio_tracks[track].path;
        w->preview_track_index = track;
        w->preview_loaded = true;
        w->preview_state = 0;
    }
    std::string status() const { return editor.edit_space.details.status_label->text(); }
    // Where the player (re)starts, in seconds: the test machine may have no output to play on.
    double start() const { return w->preview_player->device.start_frame / 8000.0; }
};

TEST(audio_actions, moves_swap_neighbours_and_the_preview_follows_its_track) {
    struct row {
        std::uint64_t index;
        std::int32_t direction;
        std::optional<std::uint64_t> preview;
        std::vector<std::string> order;  // empty: nothing moves
        std::uint64_t preview_after;
        std::uint64_t selected_after;
    };
    const std::vector<row> rows = {
        {1, -1, 1, {"audio_2", "audio_1", "audio_3"}, 0, 0},  // the previewed track moves up with it
        {1, -1, 0, {"audio_2", "audio_1", "audio_3"}, 1, 0},  // its neighbour below moves above it
        {0, +1, 0, {"audio_2", "audio_1", "audio_3"}, 1, 1},
        {1, +1, 2, {"audio_1", "audio_3", "audio_2"}, 1, 2},
        {2, -1, 0, {"audio_1", "audio_3", "audio_2"}, 0, 1},  // a preview elsewhere stays
        {1, +1, std::nullopt, {"audio_1", "audio_3", "audio_2"}, 0, 2},
        {0, -1, 0, {}, 0, 1},  // "Up" on the first track
        {2, +1, 2, {}, 2, 1},  // "Down" on the last track
        {3, -1, 0, {}, 0, 1},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.direction);
        audio_actions_rig r("audio-move");
        r.w->current_audio_index = 1;
        if (c.preview) r.load_preview(*c.preview);
        const std::string before = text_of(r.project());
        if (c.order.empty()) {
            r.w->move_audio_track(c.index, c.direction);
            EXPECT_EQ(text_of(r.project()), before);
            EXPECT_TRUE(r.history().undo.empty());
            EXPECT_TRUE(r.w->calls.empty());
        } else {
            expect_one_undoable_step(r, [&] { r.w->move_audio_track(c.index, c.direction); });
            EXPECT_EQ(ids_of(r.project().resources.audio_tracks), c.order);
            EXPECT_TRUE(has_call(r.w->calls, "editors"));
            EXPECT_EQ(r.editor.selected_index, c.selected_after);
            EXPECT_EQ(r.editor.selected_track_id, c.order[c.selected_after]);
        }
        EXPECT_EQ(r.w->current_audio_index, c.selected_after);
        EXPECT_EQ(r.w->preview_track_index, c.preview_after);
        EXPECT_EQ(r.w->preview_loaded, c.preview.has_value());
    }
}

TEST(audio_actions, deletion_resets_or_shifts_the_preview_and_clamps_the_selection) {
    struct row {
        std::uint64_t index;
        std::optional<std::uint64_t> preview;
        std::vector<std::string> order;
        bool preview_kept;
        std::uint64_t preview_after;
        std::uint64_t selected_after;
    };
    const std::vector<row> rows = {
        {0, 2, {"audio_2", "audio_3"}, true, 1, 0},      // above the previewed one: it keeps playing, shifted
        {1, 1, {"audio_1", "audio_3"}, false, 0, 1},     // the previewed one: stopped and unloaded
        {1, 0, {"audio_1", "audio_3"}, true, 0, 1},      // below it: untouched
        {2, std::nullopt, {"audio_1", "audio_2"}, false, 0, 1},  // the last: the selection moves up
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.index);
        audio_actions_rig r("audio-delete");
        r.w->current_audio_index = 2;
        if (c.preview) {
            r.load_preview(*c.preview);
            r.w->preview_audio_track(*c.preview);
            ASSERT_EQ(r.w->preview_state, 1);
        }
        r.w->calls.clear();
        expect_one_undoable_step(r, [&] { r.w->delete_audio_track(c.index); });
        EXPECT_EQ(ids_of(r.project().resources.audio_tracks), c.order);
        EXPECT_EQ(r.w->preview_loaded, c.preview_kept);
        if (c.preview_kept) {
            EXPECT_EQ(r.w->preview_track_index, c.preview_after);
            EXPECT_EQ(r.w->preview_state, 1);
            EXPECT_NE(r.w->preview_player, nullptr);
        } else if (c.preview) {
            EXPECT_EQ(r.w->preview_player, nullptr);
            EXPECT_EQ(r.w->preview_state, 0);
            EXPECT_EQ(r.w->preview_audio.clip, nullptr);
        }
        EXPECT_EQ(r.w->current_audio_index, c.selected_after);
        EXPECT_TRUE(has_call(r.w->calls, "editors"));
        EXPECT_EQ(r.editor.track_count, 2u);
        EXPECT_EQ(r.editor.track_open, 0) << "the editor shows no track";
    }

    // Deleting every track leaves the selection at 0; an index past the list does nothing.
    audio_actions_rig r("audio-delete-all");
    for (int i = 0; i < 3; ++i) r.w->delete_audio_track(0);
    EXPECT_TRUE(r.project().resources.audio_tracks.empty());
    EXPECT_EQ(r.w->current_audio_index, 0u);
    const std::size_t steps = r.history().undo.size();
    r.w->delete_audio_track(0);
    EXPECT_EQ(r.history().undo.size(), steps);
}

TEST(audio_actions, the_preview_follows_its_track_through_undo_and_redo) {
    // Steps: "preview i" loads and plays track i; "up i", "down i", "del i" the editor's actions; "add" a
    // new last track as one step; "undo", "redo". After every step a loaded preview sits on the track
    // it was started on, still playing.
    struct row {
        std::vector<std::string> steps;
        bool loaded;
        std::uint64_t index;  // where the preview ends, when loaded
    };
    const std::vector<row> rows = {
        {{"preview 1", "up 1", "undo", "redo", "undo"}, true, 1},
        {{"preview 0", "up 1", "undo", "redo"}, true, 1},  // the neighbour moved above it, and back
        {{"preview 2", "del 0", "del 0", "undo", "undo", "redo"}, true, 1},
        {{"preview 2", "down 0", "undo"}, true, 2},  // moves elsewhere leave it
        {{"up 2", "preview 1", "undo"}, true, 2},    // a move made before the preview was loaded
        {{"preview 1", "del 1", "undo"}, false, 0},  // deleted: stopped, and undo brings no preview back
        {{"preview 1", "del 1", "undo", "preview 1", "redo"}, false, 0},  // redone deletion stops it
        {{"preview 0", "add", "preview 3", "undo"}, false, 0},           // undone addition stops it
        {{"preview 0", "add", "preview 3", "undo", "redo"}, false, 0},
        {{"up 1", "undo", "redo"}, false, 0},  // no preview: none is loaded
    };
    for (const row& c : rows) {
        SCOPED_TRACE(testing::Message() << ::testing::PrintToString(c.steps));
        audio_actions_rig r("audio-follow");
        std::string previewed;
        const rt::audio_player* player = nullptr;
        for (const std::string& step : c.steps) {
            SCOPED_TRACE(step);
            const std::size_t space = step.find(' ');
            const std::string verb = step.substr(0, space);
            const std::uint64_t i = space == std::string::npos ? 0 : std::stoull(step.substr(space + 1));
            const auto& tracks = r.project().resources.audio_tracks;
            if (verb == "preview") {
                r.load_preview(i);
                r.w->preview_audio_track(i);
                previewed = tracks[i].id;
                player = r.w->preview_player.get();
            } else if (verb == "up" || verb == "down") {
                r.w->move_audio_track(i, verb == "up" ? -1 : +1);
            } else if (verb == "del") {
                r.w->delete_audio_track(i);
            } else if (verb == "add") {
                r.history().execute_edit(r.project(), engine::timeline_change_kind::audio, {}, [](engine::project& p) {
                    engine::audio_track added;
                    added.id = "audio_added";
                    p.resources.audio_tracks.push_back(added);
                    return engine::timeline_command_result{true, true, engine::timeline_change_kind::none, {}};
                });
            } else {
                ASSERT_TRUE(verb == "undo" ? r.w->undo() : r.w->redo());
            }
            if (!r.w->preview_loaded) continue;
            ASSERT_LT(r.w->preview_track_index, tracks.size());
            EXPECT_EQ(tracks[r.w->preview_track_index].id, previewed);
            EXPECT_EQ(r.w->preview_state, 1);
            EXPECT_EQ(r.w->preview_player.get(), player);
        }
        EXPECT_EQ(r.w->preview_loaded, c.loaded);
        if (c.loaded) {
            EXPECT_EQ(r.w->preview_track_index, c.index);
        } else {
            EXPECT_EQ(r.w->preview_player, nullptr);
            EXPECT_EQ(r.w->preview_state, 0);
        }
    }
}

TEST(audio_actions, preview_pause_seek_and_stop) {
    audio_actions_rig r("audio-preview");
    r.load_preview(1);

    // The loaded track plays from the start (its player made on the way).
    r.w->preview_audio_track(1);
    EXPECT_EQ(r.w->current_audio_index, 1u);
    EXPECT_EQ(r.w->preview_state, 1);
    EXPECT_EQ(r.status(), "Status: Previewing");
    EXPECT_EQ(r.editor.playback_state, 2);

    r.w->pause_audio_track_preview();
    EXPECT_EQ(r.w->preview_state, 2);
    EXPECT_EQ(r.status(), "Status: Paused");
    EXPECT_EQ(r.editor.playback_state, 3);

    // A seek keeps the state; the slider range follows the clip.
    r.w->preview_completed = true;
    r.w->seek_audio_track_preview(5.0f);
    EXPECT_EQ(r.w->preview_state, 2);
    EXPECT_FALSE(r.w->preview_completed);
    EXPECT_EQ(r.editor.edit_space.position, 5.0f);
    EXPECT_EQ(r.editor.edit_space.duration, 12.0f);

    // Preview again resumes there instead of starting over, without loading the track again.
    r.w->take_calls();
    r.w->preview_audio_track(1);
    EXPECT_TRUE(r.w->calls.empty());
    EXPECT_EQ(r.w->preview_state, 1);
    EXPECT_EQ(r.start(), 5.0);

    // Seeks out of range clamp and keep the state.
    const struct {
        float wanted;
        float target;
    } seeks[] = {{-3.0f, 0.0f}, {7.5f, 7.5f}, {30.0f, 12.0f}};
    for (const auto& s : seeks) {
        r.w->seek_audio_track_preview(s.wanted);
        EXPECT_EQ(r.editor.edit_space.position, s.target) << s.wanted;
        EXPECT_EQ(r.w->preview_state, 1);
        EXPECT_EQ(r.start(), s.target);
    }

    // Stop rewinds; the next preview starts from the beginning.
    r.w->stop_audio_track_preview();
    EXPECT_EQ(r.w->preview_state, 0);
    EXPECT_FALSE(r.w->preview_player->device.is_open());
    EXPECT_EQ(r.status(), "Status: Stopped");
    EXPECT_EQ(r.editor.playback_state, 1);
    r.w->preview_audio_track(1);
    EXPECT_EQ(r.w->preview_state, 1);
    EXPECT_EQ(r.start(), 0.0);
}

TEST(audio_actions, preview_and_seek_load_the_track_first) {
    audio_actions_rig r("audio-preview-load");
    // Another track than the loaded one is loaded through the audio editor's opening.
    r.load_preview(0);
    r.w->preview_audio_track(2);
    EXPECT_TRUE(has_call(r.w->take_calls(), "open audio 2 false true"));

    // Nothing loadable: the status says so and the buttons show it unavailable.
    r.w->reset_audio_preview();
    r.w->preview_audio_track(1);
    EXPECT_TRUE(has_call(r.w->take_calls(), "open audio 1 false true"));
    EXPECT_EQ(r.status(), "Status: Preview unavailable");
    EXPECT_EQ(r.editor.playback_state, 5);

    // A seek without a player loads the remembered track, clamped to the list, and then has nothing to seek.
    r.w->current_audio_index = 9;
    r.w->seek_audio_track_preview(3.0f);
    EXPECT_EQ(r.w->take_calls(), std::vector<std::string>{"open audio 2 false true"});
    EXPECT_EQ(r.w->preview_player, nullptr);

    // Past the list: nothing at all.
    r.w->preview_audio_track(3);
    EXPECT_TRUE(r.w->calls.empty());
    EXPECT_EQ(r.w->current_audio_index, 9u);
}

}  // namespace
}  // namespace workspace_test
