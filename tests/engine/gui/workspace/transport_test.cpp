// The transport row through the editor object and the real toolkit: the play, pause and stop toggles
// clicked frame by frame act as one radio group over the runtime's playback state, the time label shows
// the position, and a golden image of the row.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "core/owned_pixels.h"
#include "engine/playback/playback_transport.h"
#include "gui/gui_button.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_toggle_button.h"
#include "platform/font.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

namespace tk = velmar::gamedev::gui;
namespace core = velmar::gamedev::core;
using engine::playback_state;

struct transport_rig {
    rig r;
    tk::gui_manager manager;
    core::font font = core::font::from_file(core::bundled_font_path(), 13.0f);
    core::font symbols = core::font::from_file(core::bundled_symbol_font_path(), 14.0f);
    gui_test::ui_driver ui{1920, 24};

    explicit transport_rig(const std::string& name) : r(name) {
        r.w->setup_transport_controls(manager, &font, &symbols);
    }
    void click(const tk::gui_control* c) {
        const float x = c->x + c->w / 2.0f;
        const float y = c->y + c->h / 2.0f;
        ui.move(x, y);
        ui.press(x, y);
        ui.frame(manager);
        ui.release(x, y);
        ui.frame(manager);
    }
    std::string pressed() const {
        std::string out;
        out += r.w->play_toggle->on ? "P" : "-";
        out += r.w->pause_toggle->on ? "H" : "-";
        out += r.w->stop_toggle->on ? "S" : "-";
        return out;
    }
};

TEST(transport, controls_stand_at_the_top_right_and_start_stopped) {
    transport_rig t("ws-transport-setup");
    struct place {
        const tk::gui_control* control;
        float x, w;
    };
    const place places[] = {{t.r.w->time_label, 1630, 100},
                            {t.r.w->goto_button, 1734, 56},
                            {t.r.w->play_toggle, 1792, 24},
                            {t.r.w->pause_toggle, 1818, 24},
                            {t.r.w->stop_toggle, 1844, 24}};
    for (const place& p : places) {
        ASSERT_NE(p.control, nullptr);
        EXPECT_EQ(p.control->x, p.x);
        EXPECT_EQ(p.control->y, 0.0f);
        EXPECT_EQ(p.control->w, p.w);
        EXPECT_EQ(p.control->h, 24.0f);
    }
    // Above the main menu bar (layer 100); the label draws no background.
    EXPECT_EQ(t.r.w->goto_button->layer(), 200);
    EXPECT_EQ(t.r.w->stop_toggle->layer(), 200);
    EXPECT_EQ(t.r.w->goto_button->text, "Go To");
    EXPECT_EQ(t.r.w->play_toggle->text, "\u23F5");
    EXPECT_EQ(t.r.w->time_label->text(), "00:00:00:000");
    EXPECT_FALSE(t.r.w->time_label->draw_background);
    EXPECT_EQ(t.manager.controls.size(), 5u) << "each control made once";
    // Building the transport stops the playback; the notification presses stop.
    EXPECT_EQ(t.r.runtime().playback_state, playback_state::stopped);
    EXPECT_EQ(t.pressed(), "--S");
}

TEST(transport, clicks_act_as_a_radio_group) {
    transport_rig t("ws-transport-clicks");
    struct step {
        const char* name;
        int toggle;  // 0 play, 1 pause, 2 stop
        playback_state state;
        const char* pressed;
    };
    const step steps[] = {
        {"play", 0, playback_state::playing, "P--"},
        {"play again keeps playing", 0, playback_state::playing, "P--"},
        {"pause", 1, playback_state::paused, "-H-"},
        {"pause again stays paused", 1, playback_state::paused, "-H-"},
        {"play resumes", 0, playback_state::playing, "P--"},
        {"stop", 2, playback_state::stopped, "--S"},
        {"stop again stops again", 2, playback_state::stopped, "--S"},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.name);
        const std::array<tk::gui_control*, 3> toggles{t.r.w->play_toggle, t.r.w->pause_toggle, t.r.w->stop_toggle};
        t.click(toggles[static_cast<std::size_t>(s.toggle)]);
        EXPECT_EQ(t.r.runtime().playback_state, s.state);
        EXPECT_EQ(t.pressed(), s.pressed);
    }
    // Playing on from where it stood: a second play click does not rewind.
    t.click(t.r.w->play_toggle);
    t.r.runtime().position = 3.0f;
    t.click(t.r.w->play_toggle);
    EXPECT_FLOAT_EQ(t.r.runtime().position, 3.0f);
    // Stop rewinds.
    t.click(t.r.w->stop_toggle);
    EXPECT_FLOAT_EQ(t.r.runtime().position, 0.0f);
}

TEST(transport, toggles_follow_state_changes_from_elsewhere) {
    transport_rig t("ws-transport-notify");
    // The Space key and the transport's own stop at the end go through the runtime.
    t.r.runtime().transport->set_state(playback_state::playing, true);
    EXPECT_EQ(t.pressed(), "P--");
    t.r.runtime().transport->set_state(playback_state::paused, false);
    EXPECT_EQ(t.pressed(), "-H-");
    t.r.runtime().transport->set_state(playback_state::stopped, true);
    EXPECT_EQ(t.pressed(), "--S");
}

TEST(transport, the_time_label_shows_the_position) {
    transport_rig t("ws-transport-time");
    const std::pair<float, const char*> cases[] = {
        {0.0f, "00:00:00:000"}, {2.5f, "00:00:02:500"}, {3723.25f, "01:02:03:250"}, {-4.0f, "00:00:00:000"}};
    for (const auto& [seconds, text] : cases) {
        t.r.runtime().position = seconds;
        t.r.app().editor().update_time_label();
        EXPECT_EQ(t.r.w->time_label->text(), text) << seconds;
    }
}

TEST(transport, golden_playing_at_one_hour) {
    transport_rig t("ws-transport-golden");
    ASSERT_TRUE(t.font.loaded() && t.symbols.loaded());
    t.r.runtime().transport->set_state(playback_state::playing, true);
    t.r.runtime().position = 3723.25f;
    t.r.app().editor().update_time_label();
    // Over the main menu bar's background.
    for (int i = 0; i < 1920 * 24; ++i) std::copy_n(std::array<std::uint8_t, 4>{16, 16, 24, 255}.data(), 4, t.ui.surface->pixels + i * 4);
    t.ui.move(0.0f, 20.0f);
    t.ui.frame(t.manager);
    // The row from the time label to the stop toggle.
    constexpr int left = 1624, width = 1872 - 1624, height = 24;
    core::owned_pixels crop(width, height);
    for (int y = 0; y < height; ++y)
        std::copy_n(t.ui.surface->pixels + (y * 1920 + left) * 4, width * 4, crop->pixels + y * width * 4);
    gui_test::expect_golden(*crop, "transport_01_playing");
}

}  // namespace
}  // namespace workspace_test
