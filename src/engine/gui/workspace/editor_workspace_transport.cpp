/*
 * Creates the transport row at the top of the frame and keeps it in step with playback. A click on
 * a toggle asks the runtime's transport for a new state; in the other direction, on_playback_state
 * sets all three toggles from a reported state, so that just the matching one is pressed. The time
 * label is refreshed separately, from the playback position or the composer's preview player. The
 * update methods check their pointers, so calling them before setup does no harm.
 */
#include <array>
#include <cstdint>

#include "engine/app/time_display_text.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/playback/playback_transport.h"
#include "engine/playback/runtime_context.h"
#include "gui/gui_button.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_toggle_button.h"

namespace velmar::gamedev::engine::gui {

namespace {

// The transport row sits above the main menu bar (layer 100), left of its title buttons.
constexpr int transport_layer = 200;

// The place, symbol and colours in which one transport toggle differs from the others; what they
// share is set in the setup loop.
struct toggle_look {
    float x;
    const char* label;
    std::array<std::uint8_t, 4> off_color;
    std::array<std::uint8_t, 4> on_color;
    std::array<float, 3> off_text_color;
};

// The order is a contract: setup assigns entries 0, 1 and 2 to play, pause and stop. The x values
// are 26 apart for buttons 24 wide, which leaves gaps of 2 pixels.
constexpr std::array<toggle_look, 3> toggle_looks = {{
    {1792.0f, "\u23F5", {55, 75, 55, 210}, {50, 190, 90, 235}, {0.45f, 1.0f, 0.45f}},   // play
    {1818.0f, "\u23F8", {60, 65, 85, 210}, {90, 140, 210, 235}, {0.9f, 0.9f, 0.9f}},    // pause
    {1844.0f, "\u23F9", {70, 60, 60, 210}, {165, 80, 80, 235}, {1.0f, 0.45f, 0.45f}},   // stop
}};

// Passes the request on only when both a runtime and its transport exist; otherwise the click has
// no effect on playback.
void set_transport_state(ZudaDedudoApp& app, playback_state state) {
    playback::runtime_context* runtime = app.runtime();
    if (runtime && runtime->transport) runtime->transport->set_state(state, true);
}

}  // namespace

void editor_workspace::setup_transport_controls(toolkit::gui_manager& manager, const core::font* ui_font,
                                                const core::font* symbol_font) {
    // Also set by the timeline panel's setup, so raise() has its manager whichever of the two runs
    // first.
    panels_manager_ = &manager;
    goto_button = manager.add<toolkit::gui_button>();
    goto_button->x = 1734.0f;
    goto_button->y = 0.0f;
    goto_button->set_size(56.0f, 24.0f);
    goto_button->base_layer = transport_layer;
    goto_button->font = ui_font;
    goto_button->set_text("Go To");
    // The handler looks up the Go To window at click time and does nothing while that window has
    // not been created, so the button may be built earlier.
    goto_button->set_on_click([this] { open_goto_time_panel(); });

    std::array<toolkit::gui_toggle_button*, 3> toggles{};
    for (std::size_t i = 0; i < toggles.size(); ++i) {
        toolkit::gui_toggle_button* t = manager.add_toggle_button();
        t->x = toggle_looks[i].x;
        t->y = 0.0f;
        t->set_size(24.0f, 24.0f);
        t->base_layer = transport_layer;
        // The labels are media symbols rather than letters, hence a font of their own instead of
        // the one used for text.
        t->font = symbol_font;
        t->text = toggle_looks[i].label;
        t->off_color = toggle_looks[i].off_color;
        t->on_color = toggle_looks[i].on_color;
        t->off_text_color = toggle_looks[i].off_text_color;
        t->on_text_color = {1.0f, 1.0f, 1.0f};
        toggles[i] = t;
    }
    play_toggle = toggles[0];
    pause_toggle = toggles[1];
    stop_toggle = toggles[2];

    time_label = manager.add<toolkit::gui_label>();
    // The label covers x 1630 to 1730 and the Go To button 1734 to 1790, just before the first
    // toggle at 1792. A change to one width or position means checking its neighbours.
    time_label->x = 1630.0f;
    time_label->y = 0.0f;
    time_label->set_size(100.0f, 24.0f);
    time_label->font = ui_font;
    time_label->draw_background = false;
    time_label->set_text("00:00:00:000");

    // A click on the pressed play or pause toggle releases it: pressed it stays, and nothing restarts.
    play_toggle->on_toggle = [this](bool on) {
        if (!on) {
            play_toggle->on = true;
            return;
        }
        set_transport_state(app_, playback_state::playing);
    };
    pause_toggle->on_toggle = [this](bool on) {
        if (!on) {
            pause_toggle->on = true;
            return;
        }
        set_transport_state(app_, playback_state::paused);
    };
    stop_toggle->on_toggle = [this](bool on) {
        // Stop does not return early as the other two do: a click while it is pressed keeps it
        // pressed and sends the stop request again.
        if (!on) stop_toggle->on = true;
        set_transport_state(app_, playback_state::stopped);
    };
    // Requests the stopped state last, when the toggle pointers and their handlers are in place.
    set_transport_state(app_, playback_state::stopped);
}

void editor_workspace::on_playback_state(playback_state state) {
    if (play_toggle) play_toggle->on = state == playback_state::playing;
    if (pause_toggle) pause_toggle->on = state == playback_state::paused;
    if (stop_toggle) stop_toggle->on = state == playback_state::stopped;
}

void editor_workspace::update_time_label() {
    if (!time_label) return;
    // In the composer a preview player shows its own position.
    const playback::runtime_context* runtime = app_.runtime();
    // This is the fallback: 0 without a runtime, and it stands unless the workspace is the
    // composer and a preview player exists.
    double seconds = runtime ? double{runtime->position} : 0.0;
    if (app_.workspace() == workspace_mode::composer && preview_player)
        seconds = runtime::audio_player::position(preview_player.get());
    time_label->set_text(time_display_text(seconds));
}

}  // namespace velmar::gamedev::engine::gui
