// An editor left alone rests in every mode and with every editor window open: once the last change has
// settled, the loop may wait for input and a frame it wakes into draws nothing (the window keeps the
// picture of the last frame drawn), while input still draws at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/mouse_state.h"
#include "engine/app/editor_app_fixture.h"
#include "engine/app/window_host.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/gui/asset_editors/asset_editor_shell.h"
#include "engine/gui/asset_editors/audio_editor.h"
#include "engine/gui/asset_editors/texture_editor.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/playback/project_load_controller.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/project.h"
#include "gui/gui_panel.h"
#include "gui/gui_tree_view.h"
#include "platform/key_codes.h"
#include "platform/keyboard_state.h"
#include "platform/window_loop.h"
#include "real_editor_rig.h"

namespace {

namespace fs = std::filesystem;
namespace engine = velmar::gamedev::engine;
namespace eg = velmar::gamedev::engine::gui;
namespace core = velmar::gamedev::core;
namespace runtime = velmar::gamedev::runtime;
namespace tk = velmar::gamedev::gui;

// The real editor started in the application at 1920 x 1080, with the sample loaded or its new project.
struct idle_editor {
    engine::testing::editor_app_fixture fixture{"idle-modes"};
    eg::editor_workspace* w = nullptr;

    explicit idle_editor(bool sample) {
        runtime::resize_framebuffer(1920, 1080);
        core::mouse = core::mouse_state{};
        core::mouse_move_to(core::mouse, 960.0f, 540.0f);
        w = real_editor_rig::start(fixture, sample);
    }
    ~idle_editor() { runtime::resize_framebuffer(0, 0); }

    engine::ZudaDedudoApp& app() { return *fixture.app; }
    const engine::project& project() { return fixture.app->project(); }

    // Frames until the loop may wait, background builds given time to end; false when it never may.
    bool settle() {
        for (int i = 0; i < 3000; ++i) {
            app().on_frame();
            if (app().idle_wait_seconds() > 0.0) return true;
            if (w->works_in_background()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    std::vector<std::uint8_t> window() const {
        const core::pixel_data& f = runtime::framebuffer;
        return {f.pixels, f.pixels + static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height) * 4};
    }
    // Every byte of the window is the one the test wrote there.
    bool window_is(std::uint8_t b) const {
        const std::vector<std::uint8_t> shown = window();
        return std::all_of(shown.begin(), shown.end(), [b](std::uint8_t x) { return x == b; });
    }
};

// The object whose mesh has the most triangles.
std::uint64_t largest_mesh(const engine::project& p) {
    std::uint64_t best = 0;
    std::size_t most = 0;
    for (std::size_t i = 0; i < p.resources.object_assets.size(); ++i) {
        const std::size_t n = p.resources.object_assets[i].evaluated_mesh->triangles.size();
        if (n > most) {
            most = n;
            best = i;
        }
    }
    return best;
}

struct idle_case {
    const char* name;
    bool sample;
    std::function<void(idle_editor&)> open;
};

TEST(IdleEditor, EveryModeAndEditorWindowRestsAndAFrameWithNothingNewDrawsNothing) {
    const auto mode = [](engine::workspace_mode m) {
        return [m](idle_editor& e) {
            e.app().request_workspace_switch(m);
            e.app().on_frame();
        };
    };
    const std::vector<idle_case> cases{
        {"layout, new project", false, [](idle_editor&) {}},
        {"modeler, new project", false, mode(engine::workspace_mode::modeler)},
        {"materials, new project", false, mode(engine::workspace_mode::materials)},
        {"composer, new project", false, mode(engine::workspace_mode::composer)},
        {"layout, sample", true, [](idle_editor&) {}},
        {"modeler, sample's object list", true, mode(engine::workspace_mode::modeler)},
        {"modeler, sample's largest mesh open", true,
         [](idle_editor& e) { e.w->open_mesh_editor(largest_mesh(e.project()), true); }},
        {"materials, texture editor", true, [](idle_editor& e) { e.w->open_texture_editor(0); }},
        {"materials, colour picker", true,
         [](idle_editor& e) {
             e.w->open_texture_editor(0);
             eg::TextureEditor& t = *e.w->texture_editor;
             t.color_popup.set_color("Colour", 0.3f, 0.5f, 0.7f);
             t.color_popup.show_at(600.0f, 300.0f);
             ASSERT_TRUE(t.color_popup.panel != nullptr && t.color_popup.panel->visible) << "no colour picker";
         }},
        {"composer, audio editor", true, [](idle_editor& e) { e.w->open_audio_editor(0, true, true); }},
    };
    for (const idle_case& c : cases) {
        SCOPED_TRACE(c.name);
        idle_editor e(c.sample);
        ASSERT_TRUE(e.settle()) << "the start-up never settled";
        c.open(e);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(e.settle()) << "the loop never may wait";
        EXPECT_LE(e.app().idle_wait_seconds(), engine::editor_idle_policy::longest_wait_seconds);
        const std::size_t bytes = e.window().size();

        // The loop wakes with nothing new: nothing is drawn, and it may wait again.
        std::fill(runtime::framebuffer.pixels, runtime::framebuffer.pixels + bytes, std::uint8_t{0x5a});
        const std::uint64_t rested = e.app().rested_frames();
        e.app().on_frame();
        EXPECT_EQ(e.app().rested_frames(), rested + 1);
        EXPECT_TRUE(e.window_is(0x5a)) << "an idle frame drew";
        EXPECT_GT(e.app().idle_wait_seconds(), 0.0);

        // Input draws at once.
        core::mouse_move_to(core::mouse, 961.0f, 540.0f);
        e.app().on_frame();
        EXPECT_EQ(e.app().idle_wait_seconds(), 0.0);
        EXPECT_FALSE(e.window_is(0x5a)) << "input did not draw";
        core::mouse_move_to(core::mouse, 960.0f, 540.0f);
    }
}

// A close request reaches the editor between frames, outside the input records: the question it asks is
// drawn by the next frame, not kept waiting for input.
TEST(IdleEditor, AQuestionAskedBetweenFramesIsDrawnAtOnce) {
    idle_editor e(true);
    ASSERT_TRUE(e.settle());
    e.app().history().execute_edit(e.app().project(), engine::timeline_change_kind::none, {}, [](engine::project& p) {
        p.settings.bloom_intensity = 0.25f;
        return engine::timeline_command_result{true, true, engine::timeline_change_kind::none, {}};
    });
    ASSERT_TRUE(e.settle());
    const std::vector<std::uint8_t> before = e.window();
    EXPECT_FALSE(e.app().host().on_close_request()) << "unsaved work: the editor asks first";
    e.app().on_frame();
    EXPECT_FALSE(e.window() == before) << "the question was not drawn";
}

// Where a list row is on the screen: its middle, left of any detail text, in the editor window's list.
struct row_spot {
    float x = 0.0f, y = 0.0f;
};
std::optional<row_spot> spot_of(const tk::gui_tree_view& tree, const tk::gui_panel& list, const tk::gui_panel& window,
                                const std::string& id) {
    for (const tk::gui_tree_view::row& r : tree.rows) {
        if (r.node->id != id) continue;
        const float top = window.y + list.y + tree.y + r.y - tree.scroll;
        if (top < window.y + list.y + tree.y || top + r.height > window.y + list.y + tree.y + tree.h) return std::nullopt;
        return row_spot{window.x + list.x + tree.x + 18.0f * static_cast<float>(r.depth) + 40.0f, top + r.height / 2.0f};
    }
    return std::nullopt;
}

// A second click on a list row some seconds after the first is a click of its own, however few frames were
// drawn in between (a resting editor draws none): the times the presses carry decide. Two presses within the
// interval still open the row. The Modeler's list, Materials and the Composer, on the sample.
TEST(IdleEditor, ASecondClickAfterAPauseIsNoDoubleClick) {
    struct list_case {
        const char* name;
        engine::workspace_mode mode;
        std::function<eg::asset_editor_shell&(idle_editor&)> shell;
        std::function<tk::gui_panel&(idle_editor&)> window;
        std::string row;
        std::function<bool(idle_editor&)> opened;
    };
    const std::vector<list_case> cases{
        {"modeler, Bent Ring", engine::workspace_mode::modeler,
         [](idle_editor& e) -> eg::asset_editor_shell& { return e.w->mesh_editor->shell; },
         [](idle_editor& e) -> tk::gui_panel& { return *e.w->mesh_editor->window; }, "",
         [](idle_editor& e) { return e.w->mesh_editor->object_open; }},
        {"materials, first texture", engine::workspace_mode::materials,
         [](idle_editor& e) -> eg::asset_editor_shell& { return e.w->texture_editor->shell; },
         [](idle_editor& e) -> tk::gui_panel& { return *e.w->texture_editor->window; }, "texture/0",
         [](idle_editor& e) { return e.w->texture_editor->shell.editing == 1; }},
        {"composer, first track", engine::workspace_mode::composer,
         [](idle_editor& e) -> eg::asset_editor_shell& { return e.w->audio_editor->shell; },
         [](idle_editor& e) -> tk::gui_panel& { return *e.w->audio_editor->window; }, "audio/0",
         [](idle_editor& e) { return e.w->preview_state == 1; }},
    };
    for (const list_case& c : cases) {
        SCOPED_TRACE(c.name);
        idle_editor e(true);
        e.app().request_workspace_switch(c.mode);
        ASSERT_TRUE(e.settle());
        eg::asset_editor_shell& shell = c.shell(e);
        tk::gui_tree_view& tree = *shell.list.tree;
        std::string id = c.row;
        if (id.empty())
            for (const tk::gui_tree_view::row& r : tree.rows)
                if (r.node->label == "Bent Ring") id = r.node->id;
        const std::optional<row_spot> at = spot_of(tree, *shell.list.panel, c.window(e), id);
        ASSERT_TRUE(at.has_value()) << "no row " << id << " in sight";
        const auto click = [&](double when) {
            core::mouse_move_to(core::mouse, at->x, at->y);
            core::mouse_button_down_at(core::mouse, 0, at->x, at->y, when);
            e.app().on_frame();
            core::mouse_button_up_at(core::mouse, 0, at->x, at->y);
            e.app().on_frame();
        };
        const double start = 1000.0;
        click(start);
        ASSERT_EQ(tree.selected_id, id) << "the click missed the row";
        ASSERT_FALSE(c.opened(e));
        // The frames that settle the click, then nothing until the second click 20 s later.
        for (int i = 0; i < engine::editor_idle_policy::settle_frames; ++i) e.app().on_frame();
        click(start + 20.0);
        EXPECT_EQ(tree.selected_id, id);
        EXPECT_FALSE(c.opened(e)) << "two clicks 20 s apart opened the row";
        ASSERT_TRUE(e.settle());

        click(start + 40.0);
        click(start + 40.2);
        EXPECT_TRUE(c.opened(e)) << "a double click did not open the row";
        core::mouse_move_to(core::mouse, 960.0f, 540.0f);
    }
}

// A modifier held alone changes nothing: its press draws, then the loop rests as if it were up.
TEST(IdleEditor, AModifierHeldAloneLetsTheLoopRest) {
    namespace k = runtime::key_code;
    struct held_case {
        const char* name;
        std::uint16_t code;
        int bit;
    };
    const held_case cases[] = {
        {"Shift", k::shift, runtime::modifier_bit::shift},
        {"right Shift", k::right_shift, runtime::modifier_bit::shift},
        {"Ctrl", k::control, runtime::modifier_bit::control},
        {"right Ctrl", k::right_control, runtime::modifier_bit::control},
        {"Alt", k::option, runtime::modifier_bit::alt},
        {"AltGr", k::right_option, runtime::modifier_bit::alt},
        {"Super", k::command, runtime::modifier_bit::command},
    };
    idle_editor e(false);
    ASSERT_TRUE(e.settle());
    for (const held_case& c : cases) {
        SCOPED_TRACE(c.name);
        runtime::key_down(runtime::keyboard, c.code, c.bit);
        e.app().on_frame();
        EXPECT_EQ(e.app().idle_wait_seconds(), 0.0) << "the press is input";
        for (int i = 0; i < engine::editor_idle_policy::settle_frames; ++i) e.app().on_frame();
        EXPECT_GT(e.app().idle_wait_seconds(), 0.0) << "the held key keeps the loop drawing";
        const std::size_t bytes = e.window().size();
        std::fill(runtime::framebuffer.pixels, runtime::framebuffer.pixels + bytes, std::uint8_t{0x5a});
        const std::uint64_t rested = e.app().rested_frames();
        e.app().on_frame();
        EXPECT_EQ(e.app().rested_frames(), rested + 1);
        EXPECT_TRUE(e.window_is(0x5a)) << "a frame with only the key held drew";
        runtime::key_up(runtime::keyboard, c.code, 0);
        e.app().on_frame();
        EXPECT_EQ(e.app().idle_wait_seconds(), 0.0) << "the release is input";
        ASSERT_TRUE(e.settle());
    }
}

}  // namespace
