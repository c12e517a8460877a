// The editor face's seams towards its workspace: start-up order, the load events' dialogs, Escape,
// F1 and Space around the GUI pass, and the new project handed on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/ranges.h>

#include "core/mouse_state.h"
#include "core/resource_directory.h"
#include "engine/app/editor_app_fixture.h"
#include "engine/app/recording_services.h"
#include "engine/app/staged_project_load_controller.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/playback/playback_transport.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/project_file.h"
#include "platform/cursor.h"
#include "platform/key_codes.h"
#include "platform/keyboard_state.h"
#include "platform/gpu/dx11_device.h"
#include "platform/window_loop.h"

namespace velmar::gamedev::engine {
namespace {

namespace fs = std::filesystem;
using testing::editor_app_fixture;

struct frame_services : testing::recording_services {
    void start_editor() override { calls.push_back("start editor"); }
    void toggle_layout_windows() override { calls.push_back("toggle layout windows"); }
    void layout_editor_panels() override { calls.push_back("layout panels"); }
    void draw_gui(core::pixel_data*, float seconds) override { calls.push_back(fmt::format("draw gui {:.4f}", seconds)); }
    bool gui_holds_pointer(const core::mouse_state*) const override { return holds_pointer; }
    bool quit_on_escape() override {
        calls.push_back("escape");
        return escape_quits;
    }
    void set_loading_failed(bool failed) override { calls.push_back(fmt::format("loading failed {}", failed)); }
    void project_replaced() override { calls.push_back("project replaced"); }
    void rebuild_timeline_entries() override { calls.push_back("rows"); }
    void refresh_stats_panel() override { calls.push_back("stats"); }
    bool stats_refresh_each_frame() const override { return stats_each_frame; }

    bool holds_pointer = false;
    bool escape_quits = false;
    bool stats_each_frame = false;
};

struct editor_frame_fixture : ::testing::Test {
    editor_frame_fixture() : e("editor-frame") {
        auto owned = std::make_unique<frame_services>();
        gui = owned.get();
        e.app->set_editor_services(std::move(owned));
        runtime::window_running = true;
    }
    ~editor_frame_fixture() override {
        runtime::clear_keyboard_frame(runtime::keyboard);
        runtime::key_up(runtime::keyboard, runtime::key_code::escape, 0);
        runtime::key_up(runtime::keyboard, runtime::key_code::space, 0);
        runtime::key_up(runtime::keyboard, runtime::key_code::f1, 0);
        runtime::resize_framebuffer(0, 0);
    }
    void press(std::uint16_t code) {
        runtime::key_down(runtime::keyboard, code, 0);
        e.app->on_frame();
        runtime::key_up(runtime::keyboard, code, 0);
    }
    // The calls of one editor frame that are about the keys and dialogs.
    std::vector<std::string> frame_calls() {
        std::vector<std::string> out;
        for (std::string& c : gui->take()) {
            if (c != "stats" && c != "rows") out.push_back(std::move(c));
        }
        return out;
    }
    // The editor started with one scene in a small window, its runtime brought to the project on the next
    // frame.
    void start_on(scene_record scene) {
        runtime::resize_framebuffer(64, 36);
        e.app->on_init();
        e.app->project().scenes.push_back(std::move(scene));
        e.app->request_runtime_sync(true);
    }

    editor_app_fixture e;
    frame_services* gui = nullptr;
};

using EditorShellFrame = editor_frame_fixture;

TEST_F(EditorShellFrame, StartUpBuildsTheWorkspaceThenStartsANewProject) {
    e.app->on_init();
    const std::vector<std::string> calls = gui->take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "start editor");
    EXPECT_EQ(calls.back(), "project replaced");
    EXPECT_FALSE(e.app->history().can_undo());
}

TEST_F(EditorShellFrame, NewProjectsTakeTheIconOfTheResourceFolderOnlyWhenItIsThere) {
    const fs::path resources = e.home() / "Resources";
    fs::create_directories(resources);
    runtime::set_resource_directory_override(resources.c_str());
    e.app->new_project();
    EXPECT_EQ(e.app->project().settings.app_icon_path, "") << "no Icon.icns: a new project names no icon";
    { std::ofstream(resources / "Icon.icns") << "icns"; }
    e.app->new_project();
    EXPECT_EQ(e.app->project().settings.app_icon_path, (resources / "Icon.icns").string());
    runtime::set_resource_directory_override(nullptr);
}

TEST_F(EditorShellFrame, EscapeGoesToTheEditorsRuleWhichMayQuit) {
    struct escape_case {
        const char* name;
        bool quits;
        bool running_after;
    };
    const std::vector<escape_case> cases = {
        {"the editor closes a dialog or asks", false, true},
        {"the editor says quit now", true, false},
    };
    for (const escape_case& c : cases) {
        SCOPED_TRACE(c.name);
        runtime::window_running = true;
        gui->escape_quits = c.quits;
        press(runtime::key_code::escape);
        EXPECT_EQ(frame_calls(), std::vector<std::string>{"escape"});
        EXPECT_EQ(runtime::window_running, c.running_after);
    }
    // A frame without Escape asks nothing.
    runtime::window_running = true;
    e.app->on_frame();
    EXPECT_TRUE(frame_calls().empty());
    EXPECT_TRUE(runtime::window_running);
}

TEST_F(EditorShellFrame, TheCursorIsTheHandOrThePressedHandAfterTheLeftButton) {
    e.app->on_frame();
    EXPECT_EQ(fs::path(runtime::cursor_image()).filename(), "hand_01.png");
    core::mouse_button_down_at(core::mouse, 0, 10.0f, 10.0f, 1.0);
    e.app->on_frame();
    EXPECT_EQ(fs::path(runtime::cursor_image()).filename(), "hand_01_pressed.png");
    core::mouse_button_up_at(core::mouse, 0, 10.0f, 10.0f);
    e.app->on_frame();
    EXPECT_EQ(fs::path(runtime::cursor_image()).filename(), "hand_01.png");
}

TEST_F(EditorShellFrame, LoadEventsDriveTheLoadingAndMessageDialogs) {
    e.app->on_load_started();
    EXPECT_EQ(gui->take(), (std::vector<std::string>{"loading failed false", "loading visible true",
                                                     "bring_to_front loading"}));
    e.app->on_load_progress("Textures", 1.5f);
    EXPECT_EQ(gui->take(), (std::vector<std::string>{"loading status Textures", "loading progress 1.5"}));
    e.app->on_project_load_failed("bad header");
    EXPECT_EQ(gui->take(), (std::vector<std::string>{"loading status Load failed: bad header", "loading progress 0",
                                                     "loading failed true", "bring_to_front loading"}));

    // Nothing missing: the editor ends its editing, the dialog closes and no message shows.
    e.app->on_project_loaded();
    EXPECT_EQ(gui->take(), (std::vector<std::string>{"project replaced", "loading visible false"}));

    // Missing media: the report in the message dialog.
    e.app->project().settings.app_icon_path = "gone/icon.png";
    e.app->on_project_loaded();
    const std::vector<std::string> calls = gui->take();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1], "loading visible false");
    EXPECT_EQ(calls[2].rfind("message PROJECT MEDIA MISSING | Loaded project:\n", 0), 0u) << calls[2];
    EXPECT_NE(calls[2].find("0 texture(s), 0 audio file(s), and 1 presentation asset(s)"), std::string::npos);
    EXPECT_NE(calls[2].find("Examples:\n  gone/icon.png"), std::string::npos);
    EXPECT_EQ(calls[3], "bring_to_front message");

    // What the load could not build is said with its end, after the missing media; a new load forgets it.
    auto* loader = dynamic_cast<playback::staged_project_load_controller*>(e.app->runtime()->loader.get());
    ASSERT_NE(loader, nullptr);
    e.app->on_load_started();
    loader->context().callbacks.on_warning("Texture 't' was not built and shows empty: too big");
    gui->take();
    e.app->on_project_loaded();
    const std::vector<std::string> with_warning = gui->take();
    ASSERT_EQ(with_warning.size(), 4u);
    EXPECT_NE(with_warning[2].find("\nTexture 't' was not built and shows empty: too big"), std::string::npos);
    e.app->project().settings.app_icon_path.clear();
    e.app->on_project_loaded();
    EXPECT_EQ(gui->take()[2], "message PROJECT LOADED WITH ERRORS | Texture 't' was not built and shows empty: too big");
    e.app->on_load_started();
    gui->take();
    e.app->on_project_loaded();
    EXPECT_EQ(gui->take(), (std::vector<std::string>{"project replaced", "loading visible false"}));

    // Without dialogs nothing is asked of the GUI.
    gui->dialogs_exist = false;
    e.app->on_load_started();
    e.app->on_load_progress("x", 0.5f);
    e.app->on_project_load_failed("y");
    EXPECT_EQ(gui->take(), std::vector<std::string>{});
}

TEST_F(EditorShellFrame, MediaThatDoNotDecodeAreReportedLikeMissingOnesAfterALoad) {
    // A text file named .png and a WAV of no bytes: found, but a checkerboard and silence.
    const fs::path not_image = e.home() / "not_an_image.png";
    const fs::path empty_wav = e.home() / "empty.wav";
    std::ofstream(not_image) << "this is text, not a picture";
    std::ofstream(empty_wav).close();
    texture_asset picture = testing::checker("picture");
    picture.params = {{"template_id", std::string("texture.file")}, {"path", not_image.string()}};
    e.app->project().resources.textures = {picture};
    audio_track music;
    music.id = "music";
    music.path = empty_wav.string();
    e.app->project().resources.audio_tracks = {music};

    e.app->on_project_loaded();
    const std::vector<std::string> calls = gui->take();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].rfind("message PROJECT MEDIA MISSING | Loaded project:\n", 0), 0u) << calls[2];
    // Nothing is missing: no count of unresolved files and no advice to repair paths.
    EXPECT_NE(calls[2].find("Loaded project:\n" + e.app->project_path().string() +
                            "\n\n1 texture(s) and 1 audio file(s) could not be decoded. Textures that do not decode "
                            "are displayed as magenta checkerboards.\n\nExamples:"),
              std::string::npos)
        << calls[2];
    EXPECT_EQ(calls[2].find("repair these paths"), std::string::npos) << calls[2];
    EXPECT_TRUE(calls[2].ends_with("exist but are not images or sounds this tool can read: re-save the images as PNG "
                                   "or JPEG and the sounds as WAV, OGG or MP3, or replace them."))
        << calls[2];
    EXPECT_NE(calls[2].find("Examples:\n  " + not_image.string() + " (could not be decoded: "), std::string::npos)
        << calls[2];
    EXPECT_NE(calls[2].find("\n  " + empty_wav.string() + " (could not be decoded: the file is empty)\n"),
              std::string::npos)
        << calls[2];
    EXPECT_EQ(calls[3], "bring_to_front message");
}

TEST_F(EditorShellFrame, GuiPassWithF1AndSpaceUnlessTheGuiHoldsThePointer) {
    e.app->on_init();
    gui->take();
    playback::runtime_context& rt = e.runtime();
    ASSERT_TRUE(rt.transport);

    runtime::key_down(runtime::keyboard, runtime::key_code::f1, 0);
    e.app->run_timeline_effect(0.0f, true);
    runtime::clear_keyboard_frame(runtime::keyboard);
    runtime::key_up(runtime::keyboard, runtime::key_code::f1, 0);
    // A forced frame gets the 1/60 s frame time.
    EXPECT_EQ(frame_calls(),
              (std::vector<std::string>{"toggle layout windows", "layout panels", "draw gui 0.0167"}));

    gui->holds_pointer = true;
    runtime::key_down(runtime::keyboard, runtime::key_code::space, 0);
    e.app->run_timeline_effect(0.0f, true);
    EXPECT_EQ(rt.playback_state, playback_state::stopped);
    gui->holds_pointer = false;
    e.app->run_timeline_effect(0.0f, true);
    EXPECT_EQ(rt.playback_state, playback_state::playing);
    runtime::clear_keyboard_frame(runtime::keyboard);
    runtime::key_up(runtime::keyboard, runtime::key_code::space, 0);

    // A pending edit rebuilds the rows right after the GUI; a shown panel refreshes the stats.
    gui->take();
    e.app->set_pending_edit(true);
    gui->stats_each_frame = true;
    e.app->run_timeline_effect(0.0f, true);
    const std::vector<std::string> calls = gui->take();
    EXPECT_EQ(calls, (std::vector<std::string>{"layout panels", "draw gui 0.0167", "rows", "stats"}));
    EXPECT_FALSE(e.app->pending_edit());
}

// The editor program draws its window while the GPU probe runs: the workspace and a "STARTING" dialog show,
// input is taken by nobody, and the first project starts in the first frame that has the probe's answer.
TEST_F(EditorShellFrame, TheWindowDrawsBeforeTheGpuProbeAnswersThenTheProjectStarts) {
    struct probe_scope {
        probe_scope() { runtime::hold_gpu_device_probe(true); }
        ~probe_scope() { runtime::hold_gpu_device_probe(false); }
    } probe;
    e.app->set_editor_start_waits_for_gpu_probe(true);
    e.app->on_init();
    EXPECT_TRUE(e.app->editor_starting());
    std::vector<std::string> calls = gui->take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "start editor");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "project replaced"), 0) << "no project before the answer";
    EXPECT_NE(std::find(calls.begin(), calls.end(), "loading title STARTING"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "loading visible true"), calls.end());

    // Frames draw the GUI meanwhile; a key pressed now reaches no one.
    gui->escape_quits = true;
    runtime::key_down(runtime::keyboard, runtime::key_code::escape, 0);
    e.app->on_frame();
    runtime::key_up(runtime::keyboard, runtime::key_code::escape, 0);
    calls = gui->take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "draw gui 0.0167"), calls.end());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "escape"), 0);
    EXPECT_TRUE(runtime::window_running);
    EXPECT_TRUE(e.app->editor_starting());
    EXPECT_EQ(e.app->idle_wait_seconds(), 0.0) << "the frames go on until the answer";

    runtime::hold_gpu_device_probe(false);
    e.app->on_frame();
    EXPECT_FALSE(e.app->editor_starting());
    calls = gui->take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "loading visible false"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "project replaced"), calls.end());
}

// Nothing plays, no input arrives, nothing builds: after a few frames the loop may wait for input; any input,
// a held button or playing draws at once again. A paused preview that did not change is not rendered again.
TEST_F(EditorShellFrame, AnIdleEditorWaitsForInputAndRendersNoUnchangedPreview) {
    scene_record scene;
    scene.id = "scene_1";
    scene.name = "One";
    scene.end_time = 10.0;
    start_on(scene);
    playback::runtime_context& rt = e.runtime();
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) e.app->on_frame();
    };
    frames(editor_idle_policy::settle_frames + 1);
    ASSERT_TRUE(rt.ready);
    EXPECT_GT(e.app->idle_wait_seconds(), 0.0);
    EXPECT_LE(e.app->idle_wait_seconds(), editor_idle_policy::longest_wait_seconds) << "it wakes now and then";

    // The pointer moving over the window: a new frame at once, with the kept preview.
    std::uint64_t reuses = e.app->preview_reuses();
    core::mouse_move_to(core::mouse, 300.0f, 200.0f);
    e.app->on_frame();
    EXPECT_EQ(e.app->idle_wait_seconds(), 0.0);
    EXPECT_EQ(e.app->preview_reuses(), reuses + 1);
    frames(editor_idle_policy::settle_frames);
    EXPECT_GT(e.app->idle_wait_seconds(), 0.0);

    // A click that changes nothing the preview shows (a menu opened) keeps the picture.
    reuses = e.app->preview_reuses();
    core::mouse_button_down_at(core::mouse, 0, 300.0f, 200.0f, 50.0);
    e.app->on_frame();
    EXPECT_EQ(e.app->idle_wait_seconds(), 0.0) << "a held button keeps the frames going";
    core::mouse_button_up_at(core::mouse, 0, 300.0f, 200.0f);
    e.app->on_frame();
    e.app->on_frame();
    EXPECT_EQ(e.app->preview_reuses(), reuses + 3);

    // A visit to another mode's editor (which may change the running scene) renders again.
    reuses = e.app->preview_reuses();
    e.app->set_workspace(workspace_mode::layout);
    e.app->on_frame();
    EXPECT_EQ(e.app->preview_reuses(), reuses);

    // An edit, or a moved playhead, renders again.
    reuses = e.app->preview_reuses();
    e.app->history().execute_edit(e.app->project(), timeline_change_kind::none, {}, [](project& p) {
        p.settings.bloom_intensity = 0.25f;
        return timeline_command_result{true, true, timeline_change_kind::none, {}};
    });
    e.app->on_frame();
    EXPECT_EQ(e.app->preview_reuses(), reuses);
    rt.position = 1.5f;
    e.app->on_frame();
    EXPECT_EQ(e.app->preview_reuses(), reuses);

    // Playing never waits and never reuses.
    ASSERT_TRUE(rt.transport);
    rt.transport->set_state(playback_state::playing, false);
    frames(editor_idle_policy::settle_frames + 1);
    EXPECT_EQ(e.app->idle_wait_seconds(), 0.0);
    reuses = e.app->preview_reuses();
    frames(2);
    EXPECT_EQ(e.app->preview_reuses(), reuses);
    rt.transport->set_state(playback_state::paused, false);
}

// The render applies the scene's own view settings (shading, fog, shadows) to the running scene: the first
// picture is kept under them, so the frame after it copies the picture instead of rendering it again.
TEST_F(EditorShellFrame, TheFirstPictureOfASceneWithItsOwnViewSettingsIsRenderedOnce) {
    scene_record scene;
    scene.id = "scene_1";
    scene.end_time = 10.0;
    scene.settings.shading_model = shading_model::phong_pixel;
    scene.settings.fog_enabled = true;
    scene.settings.shadows = true;
    start_on(scene);
    playback::runtime_context& rt = e.runtime();
    const std::uint64_t reuses = e.app->preview_reuses();
    e.app->on_frame();
    ASSERT_TRUE(rt.ready);
    ASSERT_EQ(e.app->preview_reuses(), reuses) << "the first picture is rendered";
    EXPECT_EQ(rt.scene.default_shading_model, shading_model::phong_pixel);
    e.app->on_frame();
    e.app->on_frame();
    EXPECT_EQ(e.app->preview_reuses(), reuses + 2) << "and then copied";
}

// A sound the preview cannot load (its file replaced by one that does not decode) plays as silence: the frame
// after Play says so on screen, naming the file and the reason, once while the file stays as it was.
TEST_F(EditorShellFrame, ASoundThePreviewCannotLoadIsShownWithItsFileAndReason) {
    const fs::path sound = e.home() / "theme.wav";
    std::ofstream(sound) << "a text saved over the sound";
    scene_record scene;
    scene.id = "scene_1";
    scene.end_time = 10.0;
    audio_track clip;
    clip.id = "clip_1";
    clip.path = sound.string();
    clip.clip_end_time = 10.0;
    scene.audio_clips.push_back(clip);
    start_on(scene);
    e.app->on_frame();
    playback::runtime_context& rt = e.runtime();
    ASSERT_TRUE(rt.ready);
    gui->take();
    rt.transport->set_state(playback_state::playing, false);
    for (int i = 0; i < 4; ++i) e.app->on_frame();
    const std::vector<std::string> calls = gui->take();
    const std::string shown =
        "message AUDIO NOT LOADED | These sounds could not be loaded and play as silence:\n\n" + sound.string() +
        ": cannot decode";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), shown), 1) << fmt::format("{}", fmt::join(calls, "\n"));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "bring_to_front message"), calls.end());
    rt.transport->set_state(playback_state::stopped, false);
}

// A kept preview is shown again from the picture the render left behind, scaled into a window of another
// size: the bytes of rendering it, whatever the GUI drew over the window in between.
TEST_F(EditorShellFrame, AKeptPreviewShowsTheBytesOfARender) {
    scene_record scene;
    scene.id = "scene_1";
    scene.end_time = 10.0;
    scene.settings.sky_enabled = true;  // a picture that differs from row to row
    start_on(scene);
    e.app->project().settings.default_render_width = 40;
    e.app->project().settings.default_render_height = 24;
    e.app->on_frame();
    ASSERT_TRUE(e.runtime().ready);
    ASSERT_EQ(e.app->render_width(), 40);
    const core::pixel_data& window = runtime::framebuffer;
    ASSERT_EQ(window.width, 64);
    const auto shown = [&] {
        return std::vector<std::uint8_t>(window.pixels, window.pixels + static_cast<std::size_t>(window.width) * window.height * 4);
    };
    const std::vector<std::uint8_t> rendered = shown();
    ASSERT_NE(std::vector<std::uint8_t>(rendered.begin(), rendered.begin() + 4),
              std::vector<std::uint8_t>(rendered.end() - 4, rendered.end()))
        << "the sky's top and bottom differ";
    float pointer_x = 10.0f;
    for (const bool render_again : {false, false, true}) {
        std::fill(window.pixels, window.pixels + rendered.size(), std::uint8_t{0x5a});  // the GUI's drawing
        if (render_again) e.app->note_preview_change();
        // A pointer move: a frame with nothing new would draw nothing and leave the window as it is.
        core::mouse_move_to(core::mouse, pointer_x += 1.0f, 10.0f);
        const std::uint64_t reuses = e.app->preview_reuses();
        e.app->on_frame();
        EXPECT_EQ(e.app->preview_reuses(), reuses + (render_again ? 0 : 1));
        EXPECT_EQ(shown(), rendered) << (render_again ? "rendered again" : "kept");
    }
}

TEST_F(EditorShellFrame, NewProjectIsHandedToTheEditor) {
    e.app->set_current_scene(3);
    e.app->new_project();
    EXPECT_EQ(e.app->current_scene(), 0u);
    EXPECT_EQ(gui->take().back(), "project replaced");
}

}  // namespace
}  // namespace velmar::gamedev::engine
