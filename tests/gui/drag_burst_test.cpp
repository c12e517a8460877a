// A drag acts at each of its events in order, each on what the one before it left: the same press, moves and
// release one event a frame, all within one frame (a slow frame reads them together), or the press in one frame
// and the moves with the release in the next, leave every dragged control where the release found it, with
// one release reported.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "gui/gui_test_util.h"

namespace {

using namespace gui_test;

// A tall child: the panel scrolls.
struct tall_block : gui::gui_control {
    void update_and_draw(const gui::frame_context&) override {}
};

// A resizable window at (40, 30), 320 x 240, holding a horizontal slider (0..100), a vertical one (-1..1) and
// content taller than its view.
struct drag_fixture : ::testing::Test {
    gui::gui_manager manager;
    ui_driver ui{640, 480};
    gui::gui_panel* panel = nullptr;
    gui::gui_slider* across = nullptr;
    gui::gui_slider* upright = nullptr;
    std::vector<std::string> reports;

    void SetUp() override {
        panel = manager.add_panel();
        panel->resizable = true;
        across = panel->add_slider(10, 10);
        across->set_size(200, 30);
        across->set_range(0, 100);
        across->on_release = [this](float v) { reports.push_back(fmt::format("across released {}", v)); };
        upright = panel->add_slider(230, 10);
        upright->orientation = 1;
        upright->set_size(40, 150);
        upright->set_range(-1, 1);
        upright->on_release = [this](float v) { reports.push_back(fmt::format("upright released {}", v)); };
        panel->add<tall_block>(0, 0)->set_size(10, 600);
        reset();
    }
    void reset() {
        panel->x = 40, panel->y = 30;
        panel->set_size(320, 240);
        panel->scroll_x = panel->scroll_y = 0;
        across->set_value(0);
        upright->set_value(0);
        reports.clear();
        ui.move(600, 460);
        ui.frame(manager);
    }
    std::string outcome() const {
        return fmt::format("across {} upright {} panel {} {} {} {} scroll {} | {}", across->value, upright->value,
                           panel->x, panel->y, panel->w, panel->h, panel->scroll_y, fmt::join(reports, ", "));
    }
};

// The drag's points on the screen: the press, then the moves; released at the last.
struct drag_case {
    const char* what;
    std::function<std::vector<std::pair<float, float>>(drag_fixture&)> points;
    // What the release leaves, from the fixture as the drag left it.
    std::function<void(drag_fixture&)> check;
};

// Paces: every event a frame; all within one frame; the press in one frame, the moves and the release in the next.
void run_at(drag_fixture& f, const std::vector<std::pair<float, float>>& points, int pace) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto [x, y] = points[i];
        if (i == 0) {
            f.ui.move(x, y);
            f.ui.press(x, y);
        } else {
            f.ui.move(x, y);
        }
        if (pace == 0 || (pace == 2 && i == 0)) f.ui.frame(f.manager);
    }
    f.ui.release(points.back().first, points.back().second);
    f.ui.frame(f.manager);
    f.ui.frame(f.manager);
}

TEST_F(drag_fixture, ADragReadByOneFrameEndsWhereItWasReleased) {
    // The horizontal track runs 10..132 of the slider, 100 / 122 a pixel; the vertical one 22..130 from its top.
    const auto on_across = [](drag_fixture& f, float track_x) {
        return std::pair<float, float>{f.panel->x + f.across->x + 10.0f + track_x, f.panel->y + f.across->y + 15.0f};
    };
    const auto on_upright = [](drag_fixture& f, float from_top) {
        return std::pair<float, float>{f.panel->x + f.upright->x + 20.0f, f.panel->y + f.upright->y + 22.0f + from_top};
    };
    const std::vector<drag_case> cases = {
        {"a slider pressed, moved 15 and 30 px right and released",
         [&](drag_fixture& f) {
             return std::vector{on_across(f, 20), on_across(f, 35), on_across(f, 50)};
         },
         [](drag_fixture& f) {
             EXPECT_FLOAT_EQ(f.across->value, 50.0f * 100.0f / 122.0f);
             EXPECT_EQ(f.reports, std::vector<std::string>{fmt::format("across released {}", f.across->value)});
         }},
        {"a slider moved beyond its track and back",
         [&](drag_fixture& f) {
             return std::vector{on_across(f, 60), on_across(f, 200), on_across(f, 30)};
         },
         [](drag_fixture& f) { EXPECT_FLOAT_EQ(f.across->value, 30.0f * 100.0f / 122.0f); }},
        {"an upright slider moved up",
         [&](drag_fixture& f) {
             return std::vector{on_upright(f, 100), on_upright(f, 27)};
         },
         [](drag_fixture& f) { EXPECT_FLOAT_EQ(f.upright->value, 1.0f - 2.0f * 27.0f / 108.0f); }},
        {"a window moved by its header",
         [](drag_fixture& f) {
             return std::vector<std::pair<float, float>>{{f.panel->x + 100, f.panel->y + 8},
                                                         {f.panel->x + 140, f.panel->y + 30},
                                                         {f.panel->x + 160, f.panel->y + 58}};
         },
         [](drag_fixture& f) {
             EXPECT_EQ(f.panel->x, 100.0f);
             EXPECT_EQ(f.panel->y, 80.0f);
         }},
        {"a window resized by its corner",
         [](drag_fixture& f) {
             const float gx = f.panel->x + f.panel->w - 15, gy = f.panel->y + f.panel->h - 15;
             return std::vector<std::pair<float, float>>{{gx, gy}, {gx + 30, gy + 5}, {gx + 50, gy + 20}};
         },
         [](drag_fixture& f) {
             EXPECT_EQ(f.panel->w, 370.0f);
             EXPECT_EQ(f.panel->h, 260.0f);
         }},
        {"a scroll bar's thumb dragged to the end",
         [](drag_fixture& f) {
             const gui::gui_panel::viewport v = f.panel->compute_viewport();
             const float bar_x = f.panel->x + 6 + v.view_w - 2, top = f.panel->y + 6 + f.panel->content_top + 2;
             return std::vector<std::pair<float, float>>{{bar_x, top}, {bar_x, top + 40}, {bar_x, top + 180}};
         },
         [](drag_fixture& f) { EXPECT_EQ(f.panel->scroll_y, f.panel->compute_viewport().max_scroll_y); }},
    };
    for (const drag_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string one_a_frame;
        for (const int pace : {0, 1, 2}) {
            SCOPED_TRACE(pace == 0 ? "one event a frame" : pace == 1 ? "all within one frame" : "the press a frame before");
            reset();
            run_at(*this, c.points(*this), pace);
            c.check(*this);
            if (pace == 0) one_a_frame = outcome();
            else EXPECT_EQ(outcome(), one_a_frame);
        }
    }
}

// Each move of a drag read by one frame runs a pass of its own: a control sees the press, then the pointer where
// the moves left it, then the release where it happened; a move after it, with no button held, comes last.
TEST(drag_burst, MovesWithAButtonHeldActInTheirOwnPass) {
    struct watcher : gui::gui_control {
        std::vector<std::string> seen;
        void update_and_draw(const gui::frame_context& ctx) override {
            const core::mouse_state& p = *ctx.pointer;
            seen.push_back(fmt::format("{}{}{} {}", p.pressed[0] ? "press " : "", p.released[0] ? "release " : "",
                                       p.down[0] ? "held" : "up", p.x));
        }
    };
    gui::gui_manager manager;
    watcher* w = manager.add<watcher>();
    w->set_size(400, 300);
    ui_driver ui{400, 300};
    ui.move(5, 5);
    ui.move(10, 10);
    ui.press(10, 10);
    ui.move(20, 10);
    ui.move(30, 10);
    ui.release(30, 10);
    ui.move(40, 10);
    ui.frame(manager);
    EXPECT_EQ(w->seen, (std::vector<std::string>{"press held 10", "held 30", "release up 30", "up 40"}));
}

}  // namespace
