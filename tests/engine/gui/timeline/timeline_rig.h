/*
 * Supplies a fixed set of timeline rows and a rig that drives a timeline widget with simulated
 * mouse input. Input helpers queue moves, presses and releases on the driver and run a frame after
 * each step; the widget's callbacks then append text lines to a shared log. A test performs a
 * gesture, then drains the log and compares strings. Positions come from helpers that turn a
 * visible line or a time into pixels, so they depend on the geometry set in the constructor.
 */
#pragma once

#include <fmt/format.h>

#include <string>
#include <vector>

#include "engine/gui/timeline/gui_timeline.h"
#include "gui/gui_test_util.h"

namespace timeline_test {

namespace eg = velmar::gamedev::engine::gui;

// Rows of a small timeline, every node expanded, visible lines from the top (y = 24 + 18 i):
// 0 "Scenes", 1 scene "One" (s1), 2 "Cameras", 3 camera "cam" (keys 1, 3, 6; one key a modifier), 4 "Lights",
// 5 light "lamp", 6 "Scenes" bucket, 7 scene range (2 s to 12 s, fades of 2 s), 8 scene "Two" (s2),
// 9 "Scenes" bucket, 10 its range (12 s to 20 s), 11 "Audio Tracks", 12 audio "music" (2.5 s to 10 s) with
// 13 its automation row (keys 3, 5).
inline std::vector<eg::timeline_entry> small_rows() {
    std::vector<eg::timeline_entry> rows;
    eg::timeline_entry range("s1", "One", "scene_range", "Scene Range", 4, "Scenes");
    range.start_time = 2.0f;
    range.end_time = 12.0f;
    range.has_range = range.has_fade_in = range.has_fade_out = true;
    range.fade_in = range.fade_out = 2.0f;
    rows.push_back(range);
    eg::timeline_entry cam("s1", "One", "cam", "Cam", 1, "Scenes");
    // One key of each sort: plain at 1 s, procedural at 3 s, remove at 6 s. The row's range spans
    // the first to the last.
    cam.add_key(1.0f, "cam/keyframe_0", false, false);
    cam.add_key(3.0f, "modifier:m", true, false);
    cam.add_key(6.0f, "cam/keyframe_1", false, true);
    cam.start_time = 1.0f;
    cam.end_time = 6.0f;
    cam.has_range = true;
    rows.push_back(cam);
    eg::timeline_entry lamp("s1", "One", "lamp", "Lamp", 0, "Scenes");
    lamp.add_key(4.0f, "lamp/keyframe_0", false, false);
    rows.push_back(lamp);
    eg::timeline_entry music("s1", "One", "music", "Music", 5, "Audio Tracks");
    music.start_time = 2.5f;
    music.end_time = 10.0f;
    music.has_range = true;
    // Position of the automation row in this vector. Inserting a row before it means changing this
    // number too.
    music.child_rows = {4};
    rows.push_back(music);
    eg::timeline_entry automation("s1", "One", "music", "Automation", 5, "Audio Tracks");
    // The constructor gets the same scene and item ids as the parent audio row, so the id is set
    // by hand; log lines can then tell the two rows apart.
    automation.id = "s1/music/automation";
    automation.channel = "automation";
    automation.clip_id = "music";
    automation.is_channel = true;
    automation.add_key(3.0f, "music/automation_key_1", false, false);
    automation.add_key(5.0f, "music/automation_key_2", false, false);
    rows.push_back(automation);
    eg::timeline_entry two("s2", "Two", "scene_range", "Scene Range", 4, "Scenes");
    // Starts exactly where scene "One" ends, so the two ranges touch without overlapping.
    two.start_time = 12.0f;
    two.end_time = 20.0f;
    two.has_range = true;
    rows.push_back(two);
    return rows;
}

// A 600 x 320 timeline with columns of 160 and 70 (track from x 240, 356 wide; list bottom 284), duration 30,
// at 80 pixels a second, every callback logging one line.
struct rig {
    gui_test::ui_driver ui{600, 320};
    eg::gui_timeline t;
    std::vector<std::string> log;

    rig() {
        // Must match the driver's 600 x 320 surface. The track is 600 - 160 - 70 - 14 = 356 pixels
        // wide, which at 80 pixels a second shows 4.45 s at a time.
        t.set_size(600.0f, 320.0f);
        t.set_entries(small_rows());
        t.name_column_width = 160.0f;
        t.value_column_width = 70.0f;
        t.set_duration(30.0f);
        install();
    }

    // The callbacks capture this rig's address, so a copied or moved rig would still log into the
    // original. Times are rounded to three decimals, which keeps the expected strings stable: an
    // edit at 3 s on the automation row logs "edit s1/music/automation 3.000".
    void install() {
        using entry = eg::timeline_entry;
        t.on_keyframe_edit = [this](const entry& r, float s) { log.push_back(fmt::format("edit {} {:.3f}", r.id, s)); };
        t.on_keyframe_add = [this](const entry& r, float s) { log.push_back(fmt::format("add {} {:.3f}", r.id, s)); };
        t.on_procedural_keyframe_add = [this](const entry& r, float s) {
            log.push_back(fmt::format("procedural {} {:.3f}", r.id, s));
        };
        t.on_remove_keyframe_add = [this](const entry& r, float s) {
            log.push_back(fmt::format("remove {} {:.3f}", r.id, s));
        };
        t.on_keyframe_delete = [this](const entry& r, float s) { log.push_back(fmt::format("delete {} {:.3f}", r.id, s)); };
        t.on_keyframe_move = [this](const entry& r, float a, float b) {
            log.push_back(fmt::format("move {} {:.3f} {:.3f}", r.id, a, b));
        };
        t.on_numeric_value_edit = [this](const entry& r, float s, const std::string& p, float v) {
            log.push_back(fmt::format("number {} {:.3f} {} {:.3f}", r.id, s, p, v));
        };
        t.on_bool_value_edit = [this](const entry& r, float s, const std::string& p, bool v) {
            log.push_back(fmt::format("flag {} {:.3f} {} {}", r.id, s, p, v));
        };
        t.on_string_value_menu = [this](const entry& r, float s, const std::string& p, float x, float y) {
            log.push_back(fmt::format("menu {} {:.3f} {} {} {}", r.id, s, p, x, y));
        };
        t.on_scene_range_change = [this](const entry& r, float a, float b) {
            log.push_back(fmt::format("scene range {} {:.3f} {:.3f}", r.id, a, b));
        };
        t.on_audio_clip_range_change = [this](const entry& r, float a, float b) {
            log.push_back(fmt::format("audio range {} {:.3f} {:.3f}", r.id, a, b));
        };
        t.on_timeline_clip_range_change = [this](const entry& r, float a, float b) {
            log.push_back(fmt::format("clip range {} {:.3f} {:.3f}", r.id, a, b));
        };
        t.on_scene_select = [this](const std::string& k) { log.push_back("select " + k); };
        t.on_scene_reorder = [this](const std::string& k, std::uint64_t i, bool keep) {
            log.push_back(fmt::format("scene order {} {} {}", k, i, keep));
        };
        t.on_track_reorder = [this](const entry& r, std::uint64_t i) { log.push_back(fmt::format("track order {} {}", r.id, i)); };
        t.on_scene_context_menu = [this](const std::string& k, float x, float y) {
            log.push_back(fmt::format("scene menu {} {} {}", k, x, y));
        };
        // Four decimals here, unlike the other times, so expected scrub lines need the extra
        // digit.
        t.on_time_scrub = [this](float s) { log.push_back(fmt::format("scrub {:.4f}", s)); };
        // Key indices are joined by commas, as in "0,2"; with no keys the line ends in a space.
        t.on_row_context_menu = [this](const entry& r, float s, float x, float y, std::vector<std::uint64_t> keys) {
            log.push_back(fmt::format("row menu {} {:.3f} {} {} {}", r.id, s, x, y, fmt::join(keys, ",")));
        };
    }

    static float line_y(int i) { return 24.0f + 18.0f * static_cast<float>(i) + 9.0f; }
    // Uses the current scroll and zoom, so compute it again after either changes. At scroll 0, 3 s
    // lies at 240 + 3 * 80 = 480; times beyond 4.45 s fall right of the track until the view
    // scrolls.
    float x_at(float seconds) const { return 240.0f + (seconds - t.time_scroll) * t.pixels_per_second; }

    void frame() { ui.frame_of(t); }
    // Press, hold-move through the points, release at the last one: one frame each.
    void drag(float x0, float y0, std::initializer_list<std::pair<float, float>> path) {
        ui.move(x0, y0);
        ui.press(x0, y0);
        // The press gets its own frame before any movement, so the widget sees the grab at the
        // start point. A path of two points takes four frames in all.
        frame();
        // Starts at the press point, so an empty path releases there and acts as a click.
        float lx = x0, ly = y0;
        for (const auto& [px, py] : path) {
            ui.move(px, py);
            frame();
            lx = px;
            ly = py;
        }
        ui.release(lx, ly);
        frame();
    }
    void click(float px, float py, int button = 0) {
        ui.move(px, py);
        ui.press(px, py, button);
        frame();
        ui.release(px, py, button);
        frame();
    }
    // Two clicks 0.1 s apart: the second press is a double click.
    void double_click(float px, float py) {
        // Read before the first click, so the gap stays 0.1 s whatever that click's frames do to
        // the clock.
        const double start = ui.clock;
        click(px, py);
        ui.clock = start + 0.1;
        ui.move(px, py);
        ui.press(px, py);
        frame();
        ui.release(px, py);
        frame();
    }
    std::vector<std::string> take_log() {
        std::vector<std::string> out;
        // Swapping empties the log, so each call returns only the lines added since the previous
        // one.
        out.swap(log);
        return out;
    }
};

}  // namespace timeline_test
