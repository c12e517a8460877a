#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/mouse_state.h"
#include "core/owned_pixels.h"
#include "gui/frame_context.h"
#include "gui/gui_control.h"
#include "gui/gui_manager.h"
#include "gui/state_record.h"
#include "platform/image_decoding.h"
#include "platform/input_events.h"
#include "platform/key_codes.h"
#include "platform/keyboard_state.h"
#include "platform/test_png_writer.h"

namespace gui_test {

namespace core = velmar::gamedev::core;
namespace gui = velmar::gamedev::gui;
namespace runtime = velmar::gamedev::runtime;

// A headless frame loop: a surface, a pointer record and a keyboard record written by the test. The helpers
// below (move, press, release, tap, key, type, let_go) also record each event in order at the clock's time, as
// the window loop does, so a frame of several acts runs event by event; a record written beside them by hand
// (runtime::key_down on keys) leaves the frame run as a frame without a record of its events.
struct ui_driver {
    core::owned_pixels surface;
    core::mouse_state mouse;
    runtime::keyboard_state keys;
    runtime::input_events events;
    std::vector<std::uint16_t> taps;
    double clock = 10.0;
    // How far the clock moves with each frame: by default too far for two presses in successive frames to
    // be a double click; a double click wants shorter frames.
    double frame_seconds = 1.0;
    // When the frame before was presented (its clock), for the context's last_shown.
    double shown = 0.0;
    // Seconds the frame takes before its GUI pass (a slow render): the context's now is clock + busy.
    double busy = 0.0;

    explicit ui_driver(int w = 320, int h = 240) : surface(w, h) {}

    gui::frame_context context() {
        gui::frame_context ctx;
        ctx.surface = surface.get();
        ctx.delta_time = 1.0f / 60.0f;
        ctx.now = clock + busy;
        ctx.last_shown = shown;
        ctx.pointer = &mouse;
        ctx.keyboard = &keys;
        ctx.events = &events;
        return ctx;
    }
    void end_frame() {
        core::clear_mouse_frame(mouse);
        for (std::uint16_t code : taps) runtime::key_up(keys, code, 0, clock);
        taps.clear();
        runtime::clear_keyboard_frame(keys);
        runtime::clear_input_events(events);
        shown = clock + busy;
        clock += frame_seconds;
    }
    void frame(gui::gui_manager& m) {
        m.update_and_draw(context());
        end_frame();
    }
    template <typename Control>
    void frame_of(Control& c) {
        c.update_and_draw(context());
        end_frame();
    }
    runtime::input_event event(runtime::input_event::kind type) const {
        runtime::input_event e;
        e.type = type;
        e.time = clock;
        return e;
    }
    void move(float x, float y) {
        runtime::input_event e = event(runtime::input_event::kind::pointer_move);
        e.x = x, e.y = y;
        runtime::record_input_event(events, mouse, e);
        core::mouse_move_to(mouse, x, y);
    }
    void press(float x, float y, int button = 0) {
        runtime::input_event e = event(runtime::input_event::kind::button_down);
        e.button = static_cast<std::uint8_t>(button), e.x = x, e.y = y;
        runtime::record_input_event(events, mouse, e);
        core::mouse_button_down_at(mouse, static_cast<std::uint8_t>(button), x, y, clock);
    }
    void release(float x, float y, int button = 0) {
        runtime::input_event e = event(runtime::input_event::kind::button_up);
        e.button = static_cast<std::uint8_t>(button), e.x = x, e.y = y;
        runtime::record_input_event(events, mouse, e);
        core::mouse_button_up_at(mouse, static_cast<std::uint8_t>(button), x, y, clock);
    }
    // A key going down (an auto-repeat with `repeat`) and staying down until let_go.
    void key(std::uint16_t code, int modifiers = 0, bool repeat = false) {
        runtime::input_event e = event(runtime::input_event::kind::key_down);
        e.code = code, e.modifiers = modifiers, e.repeat = repeat;
        runtime::record_input_event(events, mouse, e);
        runtime::key_down(keys, code, modifiers, repeat, clock);
    }
    void let_go(std::uint16_t code, int modifiers = 0) {
        runtime::input_event e = event(runtime::input_event::kind::key_up);
        e.code = code, e.modifiers = modifiers;
        runtime::record_input_event(events, mouse, e);
        runtime::key_up(keys, code, modifiers, clock);
    }
    // A key going down, up again after the frame.
    void tap(std::uint16_t code, bool shift = false) {
        key(code, shift ? runtime::modifier_bit::shift : 0);
        taps.push_back(code);
    }
    void type(const std::string& text) {
        runtime::record_input_event(events, mouse, event(runtime::input_event::kind::text), text);
        keys.text_input += text;
    }
    void clear_surface() {
        std::fill(surface->pixels, surface->pixels + surface->width * surface->height * 4, std::uint8_t{0});
    }
    std::array<std::uint8_t, 4> pixel(int x, int y) const {
        const std::uint8_t* p = surface->pixels + (y * surface->width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

// Frames of the control as passes nobody sees (a frame's passes before its last), then one that is seen: the
// unseen passes must leave the surface as it was, and the seen one draw what a control that saw no unseen pass
// draws (`drawn_once`, set up alike, drawn once on a cleared surface).
template <typename Control>
void expect_drawn_only_when_seen(Control& unseen_first, Control& drawn_once, int w, int h) {
    ui_driver reference(w, h), ui(w, h);
    reference.clear_surface();
    reference.frame_of(drawn_once);
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    std::fill(ui.surface->pixels, ui.surface->pixels + bytes, std::uint8_t{0x5a});
    for (int pass = 0; pass < 3; ++pass) {
        gui::frame_context ctx = ui.context();
        ctx.unseen = true;
        unseen_first.update_and_draw(ctx);
        ui.end_frame();
    }
    EXPECT_TRUE(std::all_of(ui.surface->pixels, ui.surface->pixels + bytes, [](std::uint8_t b) { return b == 0x5a; }))
        << "a pass nobody sees drew on the surface";
    ui.clear_surface();
    ui.frame_of(unseen_first);
    EXPECT_TRUE(std::equal(reference.surface->pixels, reference.surface->pixels + bytes, ui.surface->pixels))
        << "the pass that is seen drew another picture";
}

// Frames this short while it lives, so that two clicks in a row are a double click.
struct quick_frames {
    ui_driver& ui;
    double kept;
    explicit quick_frames(ui_driver& driver, double seconds = 0.05) : ui(driver), kept(driver.frame_seconds) {
        ui.frame_seconds = seconds;
    }
    ~quick_frames() { ui.frame_seconds = kept; }
    quick_frames(const quick_frames&) = delete;
    quick_frames& operator=(const quick_frames&) = delete;
};

// Compares the image with tests/gui/golden/<name>.png. TINDREL_REWRITE_GOLDEN=1 rewrites the file; a
// mismatch writes <name>.diff.png (differing pixels red) and <name>.actual.png under the temporary folder's
// "tindrel-gui-golden".
inline void expect_golden(const core::pixel_data& image, const std::string& name) {
    const char* root = std::getenv("TINDREL_SOURCE_DIR");
    const std::filesystem::path folder = std::filesystem::path(root ? root : ".") / "tests/gui/golden";
    const std::filesystem::path file = folder / (name + ".png");
    const std::size_t n = static_cast<std::size_t>(image.width) * image.height * 4;
    const std::vector<std::uint8_t> actual(image.pixels, image.pixels + n);
    const auto write = [&](const std::filesystem::path& path, const std::vector<std::uint8_t>& pixels) {
        const auto bytes = velmar::gamedev::testing::test_png_bytes(image.width, image.height, 6, pixels);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    };
    const char* rewrite = std::getenv("TINDREL_REWRITE_GOLDEN");
    if (rewrite && std::string(rewrite) == "1") {
        std::filesystem::create_directories(folder);
        write(file, actual);
        return;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing golden image " << file << " (run with TINDREL_REWRITE_GOLDEN=1)";
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string reason;
    core::pixel_data expected = runtime::decode_image_rgba(bytes.data(), bytes.size(), &reason);
    ASSERT_TRUE(expected.pixels) << reason;
    const bool same_size = expected.width == image.width && expected.height == image.height;
    bool same = same_size && std::equal(actual.begin(), actual.end(), expected.pixels);
    const std::filesystem::path failures = std::filesystem::temp_directory_path() / "tindrel-gui-golden";
    std::error_code ec;
    if (!same) {
        std::vector<std::uint8_t> diff(n, 0);
        for (std::size_t i = 0; i < n; i += 4) {
            const bool differs = !same_size || !std::equal(actual.begin() + i, actual.begin() + i + 4, expected.pixels + i);
            diff[i] = differs ? 255 : actual[i] / 4;
            diff[i + 1] = differs ? 0 : actual[i + 1] / 4;
            diff[i + 2] = differs ? 0 : actual[i + 2] / 4;
            diff[i + 3] = 255;
        }
        std::filesystem::create_directories(failures, ec);
        write(failures / (name + ".diff.png"), diff);
        write(failures / (name + ".actual.png"), actual);
    }
    std::free(expected.pixels);
    EXPECT_TRUE(same) << "image differs from " << file << "; see " << (failures / (name + ".diff.png"));
}

// Counts its runs and says it depends on nothing but its base fields, so it lets its panel keep the
// buffer while the other children say nothing changed.
struct run_counter : gui::gui_control {
    int runs = 0;
    void update_and_draw(const gui::frame_context&) override { ++runs; }
    bool record_state(gui::state_record& out) const override {
        record_base_state(out);
        return true;
    }
};

}  // namespace gui_test
