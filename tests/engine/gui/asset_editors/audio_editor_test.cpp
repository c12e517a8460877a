// The audio editor: construction, the list and selection bookkeeping, the button-enable table, clicks on
// the list and the six actions, positions, following the open track by its id, and callbacks that make
// the application re-send the list or lay out at once.

#include "engine/gui/asset_editors/audio_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/gui/asset_editors/audio_list_items.h"
#include "engine/gui/components/editor_test_util.h"
#include "gui/gui_button.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "gui/gui_tree_view.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;
namespace engine = velmar::gamedev::engine;
using namespace editor_test;

// Sets just the three fields the tests compare and leaves the rest of the track at its defaults.
engine::audio_track track(const std::string& id, const std::string& name, const std::string& path = "") {
    engine::audio_track t;
    t.id = id;
    t.name = name;
    t.path = path;
    return t;
}

// Ids a0, a1 and so on let set_tracks find the open track again after the list has changed.
std::vector<engine::audio_track> tracks_with_ids(int n) {
    std::vector<engine::audio_track> out;
    for (int i = 0; i < n; ++i) out.push_back(track("a" + std::to_string(i), "Track " + std::to_string(i)));
    return out;
}

// Without ids there is nothing to follow a track by, so these lists exercise the index rule: the
// selection is limited to the new size.
std::vector<engine::audio_track> tracks_without_ids(int n) {
    std::vector<engine::audio_track> out;
    for (int i = 0; i < n; ++i) out.push_back(track("", "T" + std::to_string(i)));
    return out;
}

// The values serve as indexes into action_buttons, so their order must match the labels checked in
// the construction test, from Preview at 0 to Delete at 5.
enum action { preview, pause, stop, up, down, remove };

// Runs a complete editor in a window and turns each callback into a string in calls, so one
// comparison checks which callbacks came, in what order and with which index. The recorders only
// record: they don't open tracks or change the list, so a test must do the application's part
// itself. Members are initialised in the order written, and the editor needs both the manager and
// the window before it.
struct audio_editor_fixture : ::testing::Test {
    ui_driver ui{1000, 700};
    gui::gui_manager manager;
    gui::gui_panel* window = manager.add_panel();
    eg::AudioEditor editor{manager, window};
    std::vector<std::string> calls;

    void SetUp() override {
        window->set_size(1000, 700);
        window->set_scrollable(false);
        editor.on_track_selected = [this](std::size_t i) { calls.push_back("selected " + std::to_string(i)); };
        editor.on_load_track = [this] { calls.push_back("load"); };
        editor.on_delete_track = [this](std::size_t i) { calls.push_back("delete " + std::to_string(i)); };
        editor.on_move_track_up = [this](std::size_t i) { calls.push_back("up " + std::to_string(i)); };
        editor.on_move_track_down = [this](std::size_t i) { calls.push_back("down " + std::to_string(i)); };
        editor.on_preview_track = [this](std::size_t i) { calls.push_back("preview " + std::to_string(i)); };
        editor.on_pause = [this] { calls.push_back("pause"); };
        editor.on_stop = [this] { calls.push_back("stop"); };
        // The cast drops the fraction, so 99.9 would be recorded as 99; a test that expects 100
        // needs the slider to reach the end of its track.
        editor.on_seek = [this](float s) { calls.push_back("seek " + std::to_string(static_cast<int>(s))); };
        // Records no gains, only that a report came; tests read the values from the edit space.
        editor.on_equalizer_changed = [this](const std::array<float, 10>&) { calls.push_back("eq"); };
        ui.move(990, 690);
    }
    gui::gui_button* button(action a) { return editor.shell.navigation.action_buttons[static_cast<std::size_t>(a)]; }
    void click_control(const gui::gui_control* c) { click_centre(ui, manager, c, window); }
    // Takes the row in the tree as shown, which need not equal the number in that row's id.
    void click_row(int row) { click_tree_row(ui, manager, editor.shell.list.tree, editor.shell.list.panel, window, row); }
    // Gives the flags in button order, the same order as the rows of the enable table.
    std::vector<bool> enabled() {
        std::vector<bool> out;
        for (gui::gui_button* b : editor.shell.navigation.action_buttons) out.push_back(b->enabled);
        return out;
    }
};

TEST_F(audio_editor_fixture, constructed_window_shell_and_list_view) {
    EXPECT_EQ(window->padding, 10.0f);
    EXPECT_EQ(window->background, (std::array<std::uint8_t, 4>{8, 8, 12, 245}));
    EXPECT_EQ(window->border_color, (std::array<std::uint8_t, 4>{140, 140, 170, 0}));
    EXPECT_FALSE(window->header_visible);
    EXPECT_EQ(window->content_top, 0.0f);
    EXPECT_EQ(editor.shell.navigation.title_button->text, "Audio Tracks");
    EXPECT_EQ(editor.shell.navigation.browser_button->text, "Load");
    const std::vector<std::string> labels = {"Preview", "Pause", "Stop", "Up", "Down", "Delete"};
    ASSERT_EQ(editor.shell.navigation.action_buttons.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(editor.shell.navigation.action_buttons[i]->text, labels[i]);
    EXPECT_EQ(editor.shell.browser_command, 5);
    // Listed in the order of the labels above, so Preview goes with 11 and Delete with 6;
    // reordering one list without the other would make buttons send the wrong command.
    EXPECT_EQ(editor.shell.editor_action_commands, (std::vector<int>{11, 12, 13, 7, 8, 6}));
    // The shell points at a member of this editor, so the pair must stay together: a copied shell
    // would still point at the first editor's edit space.
    EXPECT_EQ(editor.shell.edit_space, &editor.edit_space);
    EXPECT_EQ(editor.shell.list_beside_editor, 1);
    EXPECT_EQ(editor.track_open, 0);
    EXPECT_FALSE(editor.edit_space.position_slider->visible);
    EXPECT_TRUE(editor.shell.list.panel->visible);
    EXPECT_FALSE(button(preview)->visible);  // no tracks yet
}

// Without a window no control exists, but the bookkeeping goes on: the index and the open flag are
// updated as usual, and each call has to skip the controls it would otherwise touch.
TEST(audio_editor_null_window, builds_nothing_and_lays_out_nothing) {
    gui::gui_manager manager;
    eg::AudioEditor editor(manager, nullptr);
    EXPECT_EQ(editor.shell.navigation.title_button, nullptr);
    EXPECT_EQ(editor.edit_space.position_slider, nullptr);
    editor.set_tracks(tracks_with_ids(3));
    editor.select_track(1, tracks_with_ids(3)[1]);
    editor.set_playback_position(1, 2);
    editor.layout();
    editor.set_font(nullptr);
    EXPECT_EQ(editor.selected_index, 1u);
    EXPECT_EQ(editor.track_open, 1);
}

TEST_F(audio_editor_fixture, list_items_from_tracks) {
    // The four tracks cover a full entry, one with nothing set, a path with backslashes and a path
    // that ends in a slash.
    const std::vector<engine::audio_track> tracks = {track("x", "Theme", "audio/theme.wav"), track("", "", ""),
                                                     track("", "Win", "C:\\music\\win.mp3"), track("", "D", "dir/")};
    const std::vector<eg::asset_list_item> items = eg::make_audio_list_items(tracks);
    ASSERT_EQ(items.size(), 4u);
    // The list id is built from the position, not from the track's own id, which is x here. It
    // therefore changes meaning when the list is reordered.
    EXPECT_EQ(items[0].id, "audio/0");
    EXPECT_EQ(items[0].label, "Theme");
    EXPECT_EQ(items[0].detail, "theme.wav");
    // The fallback name counts from 1, so index 1 becomes Audio 2.
    EXPECT_EQ(items[1].label, "Audio 2");
    // An empty path gives the word Track, while dir/ below gives an empty detail: it has a path,
    // but nothing follows the last separator.
    EXPECT_EQ(items[1].detail, "Track");
    EXPECT_EQ(items[2].detail, "win.mp3");
    EXPECT_EQ(items[3].detail, "");
    editor.set_tracks(tracks);
    ASSERT_EQ(editor.shell.list.tree->nodes.size(), 4u);
    EXPECT_EQ(editor.shell.list.tree->nodes[1].label, "Audio 2");
    EXPECT_EQ(editor.shell.list.tree->selected_id, "audio/0");
}

TEST_F(audio_editor_fixture, set_tracks_clamps_the_selection_silently) {
    editor.set_tracks(tracks_without_ids(9));
    // Index 7 of 9 is valid now; with three tracks the last valid index is 2, so the selection
    // moves there.
    editor.select_track(7, tracks_without_ids(9)[7]);
    calls.clear();
    editor.set_tracks(tracks_without_ids(3));
    EXPECT_EQ(editor.selected_index, 2u);
    EXPECT_EQ(editor.shell.selected_id, "audio/2");
    EXPECT_EQ(editor.shell.list.tree->selected_id, "audio/2");
    // The track has no id, so its absence from the new list can't be noticed and the view stays
    // open.
    EXPECT_EQ(editor.track_open, 1);
    // A frame gives any report that was put off until then the chance to appear before calls is
    // checked.
    ui.frame(manager);
    EXPECT_TRUE(calls.empty());
}

TEST_F(audio_editor_fixture, empty_list_after_an_open_track_without_id) {
    editor.set_tracks(tracks_without_ids(2));
    editor.select_track(1, tracks_without_ids(2)[1]);
    editor.playback_state = 2;
    // An empty list has no valid index: the selection goes to 0, the playback state is reset and
    // the buttons are hidden instead of merely disabled.
    editor.set_tracks({});
    EXPECT_EQ(editor.selected_index, 0u);
    EXPECT_EQ(editor.playback_state, 0);
    EXPECT_FALSE(button(preview)->visible);
    EXPECT_FALSE(button(remove)->visible);
    EXPECT_EQ(editor.track_open, 1);  // the edit space stays
    EXPECT_TRUE(editor.edit_space.position_slider->visible);
    // Selecting with no tracks in the list closes the view, since there is nothing the index could
    // refer to.
    editor.select_track(0, engine::audio_track{});
    EXPECT_EQ(editor.track_open, 0);
}

TEST_F(audio_editor_fixture, select_track_opens_the_clamped_index) {
    editor.set_tracks(tracks_with_ids(4));
    editor.playback_state = 1;
    // Index 10 is limited to 3, the last of four. The details come from the track passed in, not
    // from the list, which is why the name reads Last and not Track 3.
    editor.select_track(10, track("a3", "Last", "audio/last.wav"));
    EXPECT_EQ(editor.selected_index, 3u);
    EXPECT_EQ(editor.track_open, 1);
    EXPECT_EQ(editor.shell.selected_id, "audio/3");
    EXPECT_EQ(editor.shell.editing, 1);
    EXPECT_TRUE(editor.shell.list.panel->visible);  // beside the editor
    EXPECT_EQ(editor.edit_space.details.id_label->text(), "ID: a3");
    EXPECT_EQ(editor.edit_space.details.name_label->text(), "Name: Last");
    EXPECT_EQ(editor.edit_space.details.status_label->text(), "Status: Ready");
    EXPECT_EQ(editor.edit_space.details.time_label->text(), "Current: 00:00 / 00:00   Remaining: 00:00");
    EXPECT_TRUE(editor.edit_space.position_slider->visible);
    // The shell hands the edit space the area right of the list: 1000 - 2 x 10 wide.
    EXPECT_EQ(child_position(*window, editor.edit_space.details.panel), (std::pair<float, float>{418, 50}));
    // The area reaches from 418 to 980, which is 562 wide, and the details take 10 less.
    EXPECT_EQ(editor.edit_space.details.panel->w, 552.0f);
    editor.set_status("Previewing");
    EXPECT_EQ(editor.edit_space.details.status_label->text(), "Status: Previewing");
    // The title button closes the track view.
    click_control(editor.shell.navigation.title_button);
    EXPECT_EQ(editor.track_open, 0);
    EXPECT_FALSE(editor.edit_space.position_slider->visible);
    // Neither opening through select_track nor closing with the title button is reported; only
    // list clicks and actions are.
    EXPECT_TRUE(calls.empty());
}

TEST_F(audio_editor_fixture, button_enable_table) {
    // The rows show these rules: Preview needs a valid selection and a state other than 2, Pause
    // needs state 2, Stop needs 2 or 3, Up needs an index above 0, Down needs a track after the
    // selected one, and Delete needs just a valid selection.
    struct row {
        int count;
        std::size_t selected;
        int state;
        std::vector<bool> enabled;  // Preview, Pause, Stop, Up, Down, Delete
    };
    const row rows[] = {
        {1, 0, 2, {false, true, true, false, false, true}},
        {3, 1, 3, {true, false, true, true, true, true}},
        {3, 0, 1, {true, false, false, false, true, true}},
        {3, 2, 4, {true, false, false, true, false, true}},
        {3, 2, 0, {true, false, false, true, false, true}},
        {3, 5, 2, {false, false, false, false, false, false}},  // a selection past the list: nothing valid
        {2, 1, 5, {true, false, false, true, false, true}},
    };
    for (const row& r : rows) {
        editor.set_tracks(tracks_without_ids(r.count));
        // Written directly, after set_tracks, because set_tracks would limit an index such as 5 of
        // 3. The buttons change only with the layout call that follows.
        editor.selected_index = r.selected;
        editor.playback_state = r.state;
        editor.layout();
        EXPECT_EQ(enabled(), r.enabled) << r.count << " tracks, selected " << r.selected << ", state " << r.state;
        // With tracks in the list the buttons stay in place, even when all six are disabled.
        EXPECT_TRUE(button(remove)->visible);
    }
}

TEST_F(audio_editor_fixture, list_clicks_select_and_double_clicks_preview) {
    editor.set_tracks(tracks_with_ids(4));
    const quick_frames quick(ui);
    click_row(2);
    EXPECT_EQ(calls, std::vector<std::string>{"selected 2"});
    click_row(2);
    // The second click first reports the selection like any click and then the preview, so the
    // application hears of the track before it is asked to play it.
    EXPECT_EQ(calls, (std::vector<std::string>{"selected 2", "selected 2", "preview 2"}));
    // Selecting reports only; opening is the application's answer.
    EXPECT_EQ(editor.track_open, 0);
    // The click changes nothing in the editor itself; the index moves when the application calls
    // select_track.
    EXPECT_EQ(editor.selected_index, 0u);
}

TEST_F(audio_editor_fixture, malformed_or_out_of_range_list_ids) {
    // The items go straight into the list, past set_tracks, so that ids the editor would not
    // create itself can be clicked.
    editor.shell.list.set_items({{"audio/", "a", ""}, {"audio/x", "b", ""}, {"Audio/1", "c", ""}, {"audio/12", "d", ""},
                                 {"audio/7b", "e", ""}, {"audio/99999999999", "f", ""}});
    for (int row = 0; row < 6; ++row) {
        click_row(row);
        for (int i = 0; i < 12; ++i) ui.frame(manager);  // no double clicks between rows
    }
    // Only ids that start with audio/ in lower case and have a number after it are reported. 12 is
    // passed on although no track has that index, so a receiver must check the range. 7b counts as
    // 7, as reading stops at the first other character, and the eleven-digit number, too large for
    // 32 bits, is dropped.
    EXPECT_EQ(calls, (std::vector<std::string>{"selected 12", "selected 7"}));
}

TEST_F(audio_editor_fixture, actions_report_with_the_selected_index) {
    editor.set_tracks(tracks_with_ids(4));
    editor.select_track(1, tracks_with_ids(4)[1]);
    // The playback state belongs to the application: clicking Preview reports but leaves the state
    // as it is, so Pause is still disabled further down until the test sets state 2.
    editor.playback_state = 1;
    editor.layout();
    click_control(editor.shell.navigation.browser_button);
    click_control(button(preview));
    click_control(button(up));
    click_control(button(down));
    click_control(button(remove));
    click_control(button(pause));  // disabled while not previewing
    editor.playback_state = 2;
    editor.layout();
    click_control(button(pause));
    click_control(button(stop));
    click_control(button(preview));  // disabled while previewing
    // The index stays 1 throughout because the recorders don't move or remove anything. The two
    // clicks on disabled buttons leave no entry.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"load", "preview 1", "up 1", "down 1", "delete 1", "pause", "stop"}));
}

TEST_F(audio_editor_fixture, ending_editing_closes_the_track_even_when_the_next_list_has_its_id) {
    editor.set_tracks(tracks_with_ids(4));
    editor.select_track(2, tracks_with_ids(4)[2]);
    editor.playback_state = 2;
    // Clears the id that set_tracks follows. Without this, a2 would be found again in the next
    // list and the old track would stay open in the new project.
    editor.end_editing();
    editor.set_tracks(tracks_with_ids(4));  // the next project's tracks: the same ids
    EXPECT_EQ(editor.track_open, 0);
    EXPECT_TRUE(editor.selected_track_id.empty());
    EXPECT_EQ(editor.selected_index, 0u);
    EXPECT_EQ(editor.playback_state, 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(audio_editor_fixture, playback_position_and_hostile_values) {
    editor.set_tracks(tracks_with_ids(1));
    editor.select_track(0, tracks_with_ids(1)[0]);
    // A negative duration becomes 0, and the position of 5 is then limited to it.
    editor.set_playback_position(5, -1);
    EXPECT_EQ(editor.edit_space.duration, 0.0f);
    EXPECT_EQ(editor.edit_space.position, 0.0f);
    EXPECT_EQ(editor.edit_space.position_slider->min_value, 0.0f);
    // The slider keeps a tiny range even for a duration of 0, so that its minimum and maximum
    // differ.
    EXPECT_EQ(editor.edit_space.position_slider->max_value, 0.001f);
    editor.set_playback_position(65.4f, 200);
    EXPECT_EQ(editor.edit_space.position_slider->max_value, 200.0f);
    EXPECT_EQ(editor.edit_space.position_slider->value, 65.4f);
    EXPECT_EQ(editor.edit_space.details.time_label->text(), "Current: 01:05 / 03:20   Remaining: 02:15");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each pair must come out as two floats, or the braced list would have no single element type;
    // hence the f on the constants.
    for (const auto& [p, d] : {std::pair{nan, nan}, std::pair{inf, inf}, std::pair{-inf, 10.0f},
                               std::pair{1e30f, 1e30f}, std::pair{nan, 3.0f}, std::pair{3e38f, inf}}) {
        editor.set_playback_position(p, d);
        // A NaN fails both comparisons, so this also rules out a NaN position. An infinite
        // duration would pass here and is caught by the next check.
        EXPECT_TRUE(editor.edit_space.position >= 0.0f && editor.edit_space.position <= editor.edit_space.duration)
            << p << " of " << d;
        EXPECT_TRUE(std::isfinite(editor.edit_space.duration));
        // Runs the sliders once with the values just set, where a bad range would do its harm.
        ui.frame(manager);
    }
    // A drag in progress keeps its value; the range follows.
    editor.set_playback_position(10, 100);
    // Set by hand to stand for a held handle. The editor's position goes on to 20 while the slider
    // keeps 10, so playback doesn't pull the handle away from the user.
    editor.edit_space.position_slider->dragging = true;
    editor.set_playback_position(20, 100);
    EXPECT_EQ(editor.edit_space.position_slider->value, 10.0f);
    EXPECT_EQ(editor.edit_space.position, 20.0f);
}

TEST_F(audio_editor_fixture, fonts_go_to_the_shell_and_the_edit_space) {
    // The two addresses are only compared, as distinct and non-null markers for fonts. Nothing may
    // read through them, so this test must not run a frame while they are set.
    const auto* main_font = reinterpret_cast<const velmar::gamedev::core::font*>(this);
    const auto* small_font = reinterpret_cast<const velmar::gamedev::core::font*>(&calls);
    editor.set_font(main_font);
    EXPECT_EQ(editor.shell.navigation.title_button->font, main_font);
    // Until a secondary font is given, the main one also serves the edit space.
    EXPECT_EQ(editor.edit_space.details.name_label->font, main_font);
    editor.set_secondary_font(small_font);
    EXPECT_EQ(editor.edit_space.eq_sliders[4]->font, small_font);
    // The slider contains a value box with a font of its own, which has to be updated along with
    // the slider's.
    EXPECT_EQ(editor.edit_space.position_slider->value_box.font, small_font);
    editor.set_font(main_font);
    // Once set, the secondary font keeps its place in the edit space; a new main font reaches only
    // the shell.
    EXPECT_EQ(editor.edit_space.details.name_label->font, small_font);
    EXPECT_EQ(editor.shell.list.tree->font, main_font);
    editor.set_font(nullptr);  // nothing is drawn through them here
    editor.set_secondary_font(nullptr);
}

// The open track is followed by its id: removing an earlier track moves the selection with it, and
// every action then reports the track the details show.
TEST_F(audio_editor_fixture, open_track_followed_by_id) {
    std::vector<engine::audio_track> tracks = tracks_with_ids(4);
    editor.set_tracks(tracks);
    editor.select_track(2, tracks[2]);
    tracks.erase(tracks.begin());  // a0 removed: a2 is now at index 1
    editor.set_tracks(tracks);
    EXPECT_EQ(editor.selected_index, 1u);
    EXPECT_EQ(editor.shell.selected_id, "audio/1");
    EXPECT_EQ(editor.track_open, 1);
    EXPECT_EQ(editor.edit_space.details.id_label->text(), "ID: a2");
    // The click reports the new index 1, where a2 now stands, and not the 2 it was opened with.
    // The recorder removes nothing, so the track stays open.
    click_control(button(remove));
    EXPECT_EQ(calls, std::vector<std::string>{"delete 1"});
    // Moved to the front: followed there.
    std::swap(tracks[0], tracks[1]);
    editor.set_tracks(tracks);
    EXPECT_EQ(editor.selected_index, 0u);
    // Gone: the track view closes, the selection falls back to the index rule.
    tracks.erase(tracks.begin());
    editor.set_tracks(tracks);
    EXPECT_EQ(editor.track_open, 0);
    EXPECT_EQ(editor.selected_index, 0u);
    EXPECT_TRUE(editor.selected_track_id.empty());
    EXPECT_FALSE(editor.edit_space.position_slider->visible);
}

// Callbacks that make the application answer at once: re-sent lists, re-opened tracks and layouts from
// inside a button's or the list's callback (run under the address sanitizer).
TEST_F(audio_editor_fixture, callbacks_that_resend_the_list_at_once) {
    std::vector<engine::audio_track> tracks = tracks_with_ids(5);
    // Does what an application would do right after a change: it sends the whole list again and
    // lays out, while the click that caused it is still being handled. The editor and the shell
    // must not rely on nodes or items from before the callback.
    const auto resend = [&] {
        editor.set_tracks(tracks);
        editor.layout();
    };
    // Replaces the recorder from SetUp. The list is changed before it is re-sent, so set_tracks
    // sees the deleted id as gone.
    editor.on_delete_track = [&](std::size_t i) {
        calls.push_back("delete " + std::to_string(i));
        tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(i));
        resend();
    };
    editor.on_move_track_up = [&](std::size_t i) {
        calls.push_back("up " + std::to_string(i));
        // There is no check of i, because Up is disabled at index 0; without that rule i - 1 would
        // wrap around.
        std::swap(tracks[i], tracks[i - 1]);
        resend();
    };
    editor.on_move_track_down = [&](std::size_t i) {
        calls.push_back("down " + std::to_string(i));
        // Relies in the same way on Down being disabled for the last track.
        std::swap(tracks[i], tracks[i + 1]);
        resend();
    };
    editor.on_load_track = [&] {
        calls.push_back("load");
        tracks.push_back(track("new", "New"));
        resend();
        // The list must be sent first: select_track limits the index to the tracks the editor
        // knows, so the new last index would be cut by one.
        editor.select_track(tracks.size() - 1, tracks.back());
    };
    editor.on_track_selected = [&](std::size_t i) {
        calls.push_back("selected " + std::to_string(i));
        // The list is replaced from inside the tree's own click.
        resend();
        // The list keeps its length when it is re-sent, so i still names the clicked track.
        editor.select_track(i, tracks[i]);
    };
    editor.set_tracks(tracks);
    click_row(3);
    EXPECT_EQ(editor.selected_index, 3u);
    EXPECT_EQ(editor.track_open, 1);
    click_control(button(up));  // a3 to index 2, followed
    EXPECT_EQ(editor.selected_index, 2u);
    click_control(button(down));  // back to 3
    EXPECT_EQ(editor.selected_index, 3u);
    click_control(button(remove));  // a3 gone: the view closes
    EXPECT_EQ(editor.track_open, 0);
    // The load that follows appends to these four, so the new track opens at index 4.
    EXPECT_EQ(tracks.size(), 4u);
    click_control(editor.shell.navigation.browser_button);
    EXPECT_EQ(editor.selected_index, 4u);
    EXPECT_EQ(editor.edit_space.details.id_label->text(), "ID: new");
    // Deleting down to nothing hides the buttons inside their own click.
    for (int i = 0; i < 5; ++i) {
        // Set again in each round because the open track, new, is followed by its id: after the
        // first deletion the selection would be 3 and not 0. The fifth round deletes new itself.
        editor.selected_index = 0;
        editor.layout();
        click_control(button(remove));
    }
    EXPECT_TRUE(tracks.empty());
    EXPECT_FALSE(button(remove)->visible);
    // Some more frames after the buttons were hidden in their own click, to bring out input state
    // still tied to them.
    for (int i = 0; i < 3; ++i) ui.frame(manager);
    EXPECT_EQ(calls.front(), "selected 3");
    EXPECT_EQ(calls.back(), "delete 0");
}

TEST_F(audio_editor_fixture, position_release_seeks_and_equalizer_reports) {
    editor.set_tracks(tracks_with_ids(1));
    editor.select_track(0, tracks_with_ids(1)[0]);
    // Gives the slider its range of 0 to 100; the drag below goes from the left end to the right
    // one, so its release must report 100.
    editor.set_playback_position(0, 100);
    ui.frame(manager);
    gui::gui_slider* s = editor.edit_space.position_slider;
    const gui::gui_slider::layout g = s->geometry();
    auto [ox, oy] = screen_position({window});
    drag(ui, manager, ox + g.track_left + 1, oy + g.centre_y, ox + g.track_right, oy + g.centre_y, 4);
    // A single entry shows that the editor, like the edit space, passes on the release and not the
    // movement.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "seek 100");
    gui::gui_slider* band = editor.edit_space.eq_sliders[0];
    const gui::gui_slider::layout b = band->geometry();
    // Pulls the first band from mid-track to the bottom, towards -12, so its gain ends well below
    // 0.
    drag(ui, manager, ox + b.centre_x, oy + (b.track_top + b.track_bottom) / 2, ox + b.centre_x, oy + b.track_bottom,
         3);
    // The seek and at least two equalizer reports: one for a change during the drag and one for
    // the release.
    EXPECT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.back(), "eq");
    EXPECT_LT(editor.edit_space.equalizer_gains[0], -6.0f);
}

}  // namespace
