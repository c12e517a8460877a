// The texture editor driven as the application drives it: construction, list and edit modes, opening
// without applying, slider drags (one apply on release), template changes (one apply), Safe Tile and
// Optimize on a tiled plasma, colours through the popup, presets in a temporary folder, following the
// open texture by its id, build results by id with shared pixels, and values nobody touched kept exact.

#include "engine/gui/asset_editors/texture_editor.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/gui/asset_editors/texture_list_items.h"
#include "engine/gui/asset_editors/texture_preview_control.h"
#include "engine/gui/asset_editors/texture_test_util.h"
#include "engine/gui/components/editor_test_util.h"
#include "engine/gui/components/texture_color_swatch_control.h"
#include "engine/gui/components/texture_template_catalog.h"
#include "gui/gui_button.h"
#include "gui/gui_context_menu.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "gui/gui_tree_view.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;
namespace engine = velmar::gamedev::engine;
namespace fs = std::filesystem;
using namespace editor_test;
using namespace texture_test;
using P = engine::parameter;

// Puts a texture editor into a window of a GUI manager and checks it from two sides: simulated
// mouse and keyboard input that runs through frames, and direct calls of its methods and
// callbacks. The fixture fills the application's callbacks with recorders, so a test can tell what
// the editor asked for, how often and in which order. A typical test opens a texture, edits it and
// compares the recorded values with the loaded ones, floats bit by bit. Input takes effect in the
// frame that follows it, so a frame has to run between an action and its check.
engine::texture_asset texture(const std::string& id, const std::string& name, const std::string& template_id,
                              engine::parameter_list extra = {}) {
    engine::texture_asset t;
    t.id = id;
    t.name = name;
    t.params = {P{"template_id", template_id}, P{"width", 256}, P{"height", 256}};
    t.params.insert(t.params.end(), extra.begin(), extra.end());
    t.format = engine::texture_format::rgba8;
    return t;
}

// Its post values are ones that Safe Tile or Optimize will change: warp mode 0, rotation 22.5,
// twirl 10 and pinch 0.4. The long fractions of scale_x and color_b_h would show a rounding on the
// way from the texture to an apply.
engine::texture_asset plasma(const std::string& id, const std::string& name) {
    return texture(id, name, "texture.procedural.plasma",
                   {P{"scale_x", 0.0412345678f}, P{"post_warp_mode", 0}, P{"post_rotate_angle", 22.5f},
                    P{"post_twirl_angle", 10.0f}, P{"post_pinch_strength", 0.4f}, P{"color_b_h", 0.123456789f}});
}

const P* find(const engine::parameter_list& list, const std::string& name) { return engine::find_parameter(list, name); }

// Compares the bit patterns, so a difference in the last bit counts, and 0.0 differs from -0.0. A
// missing parameter, or one that holds another type such as int, gives false.
bool same_float(const P* p, float v) {
    const auto* f = p ? std::get_if<float>(&p->value) : nullptr;
    return f && std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(v);
}

// The order of the members matters: the window comes from the manager, and the editor is built
// with both, so they must be declared in this order.
struct editor_fixture : ::testing::Test {
    ui_driver ui{1200, 700};
    gui::gui_manager manager;
    gui::gui_panel* window = manager.add_panel();
    eg::TextureEditor editor{manager, window};
    // Copies of the values given to on_apply, oldest first. The count shows whether an action
    // applied once, twice or not at all.
    std::vector<eg::TextureEditor::values> applies;
    // One entry for each call of the other callbacks, in the order they came, with the index where
    // the callback passes one.
    std::vector<std::string> calls;
    std::vector<std::string> log_lines;

    void SetUp() override {
        editor.on_apply = [this](const eg::TextureEditor::values& v) { applies.push_back(v); };
        editor.on_browse = [this] { calls.push_back("browse"); };
        editor.on_save_preset = [this] { calls.push_back("save preset"); };
        editor.on_load_preset = [this] { calls.push_back("load preset"); };
        editor.on_save_color_preset = [this] { calls.push_back("save colors"); };
        editor.on_load_color_preset = [this] { calls.push_back("load colors"); };
        editor.on_close = [this] { calls.push_back("close"); };
        editor.on_texture_selected = [this](std::size_t i) { calls.push_back("selected " + std::to_string(i)); };
        editor.on_texture_activated = [this](std::size_t i) { calls.push_back("activated " + std::to_string(i)); };
        editor.on_new_texture = [this] { calls.push_back("new"); };
        editor.on_load_texture = [this] { calls.push_back("load"); };
        editor.on_delete_texture = [this](std::size_t i) { calls.push_back("delete " + std::to_string(i)); };
        // Lines of level 3 and above are dropped, so log_lines.back() is the latest line of a
        // lower level.
        editor.log_sink = [this](int level, const std::string& line) {
            if (level < 3) log_lines.push_back(line);
        };
        // Parks the pointer near the bottom right corner of the 1200 x 700 surface, so that a test
        // starts from a known place.
        ui.move(1190, 690);
    }
    // The line counts from 1: title, status, details. It must be 1 to 3, since it indexes an array
    // of three.
    std::string info(int line) const {
        const gui::gui_label* labels[3] = {editor.edit_space.info.title_label, editor.edit_space.info.status_label,
                                           editor.edit_space.info.details_label};
        return labels[line - 1]->text();
    }
    // Finds a row by its name or, for a colour row, by its color_key: "color_a" gives the row
    // whose hue is applied as color_a_h. The first match wins. A miss records a failure and
    // returns 0, so the test goes on with row 0 and later messages may be about the wrong row.
    std::size_t row_of(const std::string& name) const {
        for (std::size_t i = 0; i < editor.parameters.rows.size(); ++i)
            if (editor.parameters.rows[i].name == name || editor.parameters.rows[i].color_key == name) return i;
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    // The list goes in first, because the texture is opened by its index in it. The index must be
    // within the list. No picture is passed, so the info text starts with "No preview available"
    // until a test supplies one.
    void open(const std::vector<engine::texture_asset>& list, std::size_t index) {
        editor.set_textures(list);
        editor.open_texture(index, list[index], nullptr);
        ui.frame(manager);
    }
    // For controls that sit directly in the window; one inside a nested panel needs that panel in
    // the chain as well.
    void click_control(const gui::gui_control* c) { click_centre(ui, manager, c, window); }
    // A drag along a slider's track, frame by frame; `released` false stops before the release.
    void drag_slider(const gui::gui_slider* s, const gui::gui_panel* panel, float distance, bool released = true) {
        ui.frame(manager);
        // The position is summed up from the control outwards, so a slider in a nested panel needs
        // that panel named between itself and the window.
        const auto [x, y] = panel == window ? screen_position({s, window}) : screen_position({s, panel, window});
        const float from = x + 14.0f, cy = y + 0.52f * s->h;
        ui.move(from, cy);
        ui.frame(manager);
        ui.press(from, cy);
        ui.frame(manager);
        // Three equal moves with a frame after each: a distance of 40 stops at about 13.3, 26.7
        // and 40 pixels. The slider thus changes over several frames, and a single apply
        // afterwards shows that the steps in between were not applied.
        for (int i = 1; i <= 3; ++i) {
            ui.move(from + distance * static_cast<float>(i) / 3.0f, cy);
            ui.frame(manager);
        }
        // The button is still down here. The caller checks the state in mid-drag and then has to
        // release and run a frame itself.
        if (!released) return;
        ui.release(from + distance, cy);
        ui.frame(manager);
    }
};

TEST_F(editor_fixture, construction_builds_a_hidden_window_with_every_block) {
    EXPECT_FALSE(window->visible);
    EXPECT_EQ(window->w, 1180.0f);
    EXPECT_EQ(window->h, 660.0f);
    EXPECT_EQ(window->min_width, 640.0f);
    EXPECT_EQ(window->title, "TEXTURE EDITOR");
    EXPECT_EQ(window->background, (std::array<std::uint8_t, 4>{8, 8, 12, 248}));
    // Mode 1 is editing and 0 is the list. A new editor is in edit mode although no texture is
    // open and its window is hidden.
    EXPECT_EQ(editor.mode, 1);
    EXPECT_EQ(editor.status, "Idle");
    EXPECT_EQ(editor.shell.navigation.title_button->text, "Textures");
    EXPECT_EQ(editor.shell.navigation.browser_button->text, "New");
    EXPECT_EQ(editor.shell.navigation.secondary_button->text, "Load");
    EXPECT_EQ(editor.shell.navigation.action_buttons[0]->text, "Delete");
    EXPECT_EQ(editor.shell.browser_command, 4);
    EXPECT_EQ(editor.shell.editor_action_commands, (std::vector<int>{6}));
    EXPECT_EQ(editor.source.template_dropdown->items.size(), 14u);
    // The label and the id at one index must belong to the same template, because the dropdown
    // hands on an index and the id is looked up by it.
    EXPECT_EQ(editor.source.template_dropdown->items[9].label, "Procedural Sky");
    EXPECT_EQ(editor.source.template_ids[9], "texture.procedural.sky");
    // Both pointers lead to one field, so a name typed there is seen through either of them.
    EXPECT_EQ(editor.edit_space.name_field, editor.source.name_field);
    EXPECT_EQ(editor.shell.edit_space, &editor.edit_space);
    EXPECT_FALSE(editor.context_menu->visible);
    EXPECT_FALSE(editor.actions.safe_button->visible);

    // Calls the window's close callback directly; it has to be passed on to the application's
    // on_close.
    window->on_close();
    EXPECT_EQ(calls, (std::vector<std::string>{"close"}));

    // An editor without a window must accept the same calls. Opening and previewing leave its
    // status at "Idle", while show_list still switches the mode and reports the selected index.
    gui::gui_manager bare_manager;
    eg::TextureEditor bare(bare_manager, nullptr);
    bare.on_texture_selected = [this](std::size_t i) { calls.push_back("bare " + std::to_string(i)); };
    bare.set_textures({plasma("a", "A")});
    bare.open_texture(0, plasma("a", "A"), nullptr);
    bare.show_texture_preview(0, plasma("a", "A"), nullptr);
    bare.layout();
    EXPECT_EQ(bare.status, "Idle");
    bare.show_list();
    EXPECT_EQ(bare.mode, 0);
    EXPECT_EQ(calls.back(), "bare 0");
}

// Checks where the size and the template come from: the parameter if it has a usable type, then
// the picture's size, then 1024. A template_id that is missing or not text gives the checkerboard.
TEST_F(editor_fixture, editor_state_from_textures) {
    engine::texture_asset bare;
    bare.id = "b";
    struct state_case {
        engine::parameter_list params;
        std::shared_ptr<core::pixel_data> image;
        std::string template_id;
        int width;
        int height;
    };
    const auto image = make_image(3, 5, distinct);
    // Float sizes are rounded with halves going away from zero: 255.5 gives 256 and -0.5 gives -1,
    // and both win over the 3 x 5 picture. The text "9" is not read as a number, so without a
    // picture that width is 1024.
    const state_case cases[] = {
        {{}, nullptr, "texture.procedural.checkerboard", 1024, 1024},
        {{}, image, "texture.procedural.checkerboard", 3, 5},
        {{P{"width", 255.5f}, P{"height", -0.5f}}, image, "texture.procedural.checkerboard", 256, -1},
        {{P{"template_id", 4}, P{"width", std::string("9")}, P{"height", 7}}, nullptr, "texture.procedural.checkerboard",
         1024, 7},
        {{P{"template_id", std::string("texture.file")}, P{"path", std::string("p.png")}}, nullptr, "texture.file",
         1024, 1024},
    };
    for (const state_case& c : cases) {
        bare.params = c.params;
        const eg::TextureEditor::editor_state s = editor.make_editor_state(4, bare, c.image, "Ready");
        EXPECT_EQ(s.index, 4u);
        EXPECT_EQ(s.template_id, c.template_id);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        // The parameters are copied as they are, so an entry of the wrong type stays in the list
        // even where the state used a default instead.
        EXPECT_EQ(s.params, c.params);
        EXPECT_EQ(s.status, "Ready");
    }
    bare.params = {P{"template_id", std::string("texture.file")}, P{"path", std::string("p.png")}};
    EXPECT_EQ(editor.make_editor_state(0, bare, nullptr, "").path, "p.png");

    eg::TextureEditor::editor_state s;
    s.id = "x";
    s.name = "X";
    s.template_id = "texture.file";
    s.path = "q.png";
    // The state has a path of its own and a path parameter too. The conversion writes the template
    // and the state's path first and appends the parameters unchanged, so both paths stay, with
    // "q.png" in front.
    s.params = {P{"path", std::string("other")}};
    const engine::texture_asset t = eg::TextureEditor::texture_asset_from_state(s);
    EXPECT_EQ(t.params, (engine::parameter_list{P{"template_id", std::string("texture.file")},
                                                P{"path", std::string("q.png")}, P{"path", std::string("other")}}));
    EXPECT_EQ(t.format, 0);
}

TEST_F(editor_fixture, list_mode_previews_and_list_actions) {
    const std::vector<engine::texture_asset> list = {plasma("a", ""), plasma("b", "Bravo")};
    editor.set_textures(list);
    // A row's id is "texture/" and the index in the list, not the texture's own id, so it changes
    // meaning when the list does. An empty name is replaced by "Texture" and the position counted
    // from 1.
    const std::vector<eg::asset_list_item> items = eg::make_texture_list_items(list);
    EXPECT_EQ(items[0].label, "Texture 1");
    EXPECT_EQ(items[1].id, "texture/1");
    EXPECT_EQ(items[1].detail, "texture.procedural.plasma");
    engine::texture_asset untyped;
    // A template_id that is no text cannot be shown as the detail, so the plain word "texture"
    // takes its place.
    untyped.params = {P{"template_id", 3}};
    EXPECT_EQ(eg::make_texture_list_items({untyped})[0].detail, "texture");

    editor.show_list();
    EXPECT_EQ(editor.mode, 0);
    EXPECT_TRUE(window->visible);
    // Showing the list reports the current selection by itself, so the application hears of
    // texture 0 without a click.
    EXPECT_EQ(calls, (std::vector<std::string>{"selected 0"}));
    EXPECT_EQ(log_lines.back(), "[materials] show list current_index=0 textures=2");
    EXPECT_TRUE(editor.shell.navigation.browser_button->visible);
    EXPECT_FALSE(editor.shell.navigation.action_buttons[0]->visible);
    EXPECT_FALSE(editor.source.template_dropdown->visible);

    editor.show_texture_preview(1, list[1], make_image(2, 2, distinct));
    EXPECT_EQ(editor.status, "Cached");
    EXPECT_EQ(info(1), "Preview: Bravo");
    EXPECT_EQ(info(2), "2 x 2 | Seam: good  L/R 8.0  T/B 8.0\nStatus: Cached");
    // The first line has 35 characters and "Format: RGBA8" has 13; with two newlines and one
    // letter of the next line that makes 51. What follows is not compared.
    EXPECT_EQ(info(3).substr(0, 51), "Template: texture.procedural.plasma\nFormat: RGBA8\nI");
    EXPECT_EQ(editor.shell.list.tree->selected_id, "texture/1");
    // A picture without pixels counts as none for the status, which is "Queued" where the 2 x 2
    // picture gave "Cached". The title takes the name as it is, so an empty one leaves nothing
    // after the colon, unlike the label in the list.
    editor.show_texture_preview(0, list[0], std::make_shared<core::pixel_data>());
    EXPECT_EQ(editor.status, "Queued");
    EXPECT_NE(editor.preview_image, nullptr);  // kept, though nothing is drawn
    EXPECT_EQ(editor.edit_space.preview.control->image, nullptr);
    EXPECT_EQ(info(1), "Preview: ");
    EXPECT_TRUE(applies.empty());

    calls.clear();
    // The window has just changed to list mode; a frame lets the controls settle before the clicks
    // ask for their positions.
    ui.frame(manager);
    click_tree_row(ui, manager, editor.shell.list.tree, editor.shell.list.panel, window, 1);
    click_control(editor.shell.navigation.browser_button);
    click_control(editor.shell.navigation.secondary_button);
    EXPECT_EQ(calls, (std::vector<std::string>{"selected 1", "new", "load"}));

    // The list's menu: "Edit" for a texture of the list; other ids leave it closed.
    calls.clear();
    gui::gui_tree_view::tree_node node;
    // The space before the number does not matter: the id is read as index 1, and the menu's
    // action reports "activated 1".
    node.id = "texture/ 1";
    editor.shell.list.on_context_menu(node, 50, 60);
    ASSERT_TRUE(editor.context_menu->visible);
    ASSERT_EQ(editor.context_menu->items.size(), 1u);
    EXPECT_EQ(editor.context_menu->items[0].label, "Edit");
    EXPECT_EQ(editor.context_menu->x, 50.0f);
    editor.context_menu->items[0].action();
    // The action was called directly and not by a click on the menu, so the test closes the menu
    // itself. Otherwise the loop below would find the old one still open.
    editor.context_menu->visible = false;
    // Index 2 is one past the two textures, the next two ids hold no number, and the last has
    // another prefix.
    for (const char* id : {"texture/2", "texture/", "texture/x", "audio/1"}) {
        node.id = id;
        editor.shell.list.on_context_menu(node, 1, 1);
        EXPECT_FALSE(editor.context_menu->visible) << id;
    }
    editor.shell.list.on_item_activated("texture/7");  // the application checks the range
    // Without a number there is no index to report, so calls gains no entry.
    editor.shell.list.on_item_activated("texture/");
    EXPECT_EQ(calls, (std::vector<std::string>{"activated 1", "activated 7"}));

    // Index 0 is past the end of an empty list, so there is nothing that Delete could act on and
    // its button stays disabled.
    editor.set_textures({});
    editor.open_texture(0, list[0], nullptr);
    EXPECT_FALSE(editor.shell.navigation.action_buttons[0]->enabled);
}

TEST_F(editor_fixture, opening_fills_the_panels_and_never_applies) {
    const std::vector<engine::texture_asset> list = {plasma("a", "Alpha"), plasma("b", "Bravo")};
    open(list, 1);
    EXPECT_TRUE(applies.empty());
    EXPECT_EQ(editor.mode, 1);
    EXPECT_EQ(editor.status, "Ready");
    EXPECT_EQ(editor.current_id, "b");
    EXPECT_TRUE(window->visible);
    EXPECT_EQ(editor.source.name_field->text, "Bravo");
    EXPECT_EQ(editor.source.id_value_label->text(), "b");
    EXPECT_EQ(editor.source.selected_template_id(), "texture.procedural.plasma");
    EXPECT_EQ(editor.source.width_field->text, "256");
    // The rows come from the template and not from the texture, which brings only six parameters
    // of its own beside the template and the size.
    EXPECT_EQ(editor.parameters.rows.size(), 19u);
    EXPECT_EQ(info(2), "No preview available\nStatus: Ready");
    EXPECT_TRUE(editor.actions.safe_button->visible);
    EXPECT_TRUE(editor.shell.navigation.action_buttons[0]->visible);
    EXPECT_TRUE(editor.shell.navigation.action_buttons[0]->enabled);
    EXPECT_FALSE(editor.shell.list.panel->visible);
    EXPECT_TRUE(editor.parameters.sliders[row_of("scale_x")]->visible);

    // The button only passes the index to the application, which does the deleting. Here nothing
    // is deleted, so "b" is still open for the next step.
    click_control(editor.shell.navigation.action_buttons[0]);
    EXPECT_EQ(calls, (std::vector<std::string>{"delete 1"}));

    // The navigation button applies what is open, then lists.
    click_control(editor.shell.navigation.title_button);
    ASSERT_EQ(applies.size(), 1u);
    EXPECT_EQ(applies[0].id, "b");
    EXPECT_EQ(editor.mode, 0);
    // The second press comes in list mode, where nothing is being edited, so the count stays at
    // one.
    click_control(editor.shell.navigation.title_button);
    EXPECT_EQ(applies.size(), 1u);
}

TEST_F(editor_fixture, slider_drag_modifies_and_its_release_applies_once) {
    open({plasma("a", "Alpha")}, 0);
    const std::size_t row = row_of("scale_x");
    // Stops with the button down: the status and the info text already say "Modified", but the
    // application must not have heard of the change yet.
    drag_slider(editor.parameters.sliders[row], window, 40.0f, false);
    EXPECT_EQ(editor.status, "Modified");
    EXPECT_TRUE(applies.empty());
    EXPECT_EQ(info(2), "No preview available\nStatus: Modified");
    const float dragged = editor.parameters.sliders[row]->value;
    EXPECT_NE(dragged, 0.0412345678f);
    // Releases where the pointer already is, so the release adds no movement to the drag.
    ui.release(ui.mouse.x, ui.mouse.y);
    ui.frame(manager);
    ASSERT_EQ(applies.size(), 1u);
    EXPECT_EQ(editor.status, "Queued");
    const eg::TextureEditor::values& v = applies[0];
    EXPECT_EQ(v.index, 0u);
    EXPECT_EQ(v.id, "a");
    EXPECT_EQ(v.name, "Alpha");
    EXPECT_EQ(v.template_id, "texture.procedural.plasma");
    EXPECT_EQ(v.width, 256);
    EXPECT_NE(find(v.params, "scale_x"), nullptr);
    EXPECT_FALSE(same_float(find(v.params, "scale_x"), 0.0412345678f));
    // Untouched rows: as loaded, to the bit, including one beyond its range and a choice value.
    EXPECT_TRUE(same_float(find(v.params, "color_b_h"), 0.123456789f));
    EXPECT_TRUE(same_float(find(v.params, "post_rotate_angle"), 22.5f));
    // The comparison includes the type: a warp mode loaded as the int 0 has to come back as an int
    // and not as 0.0f.
    EXPECT_EQ(*find(v.params, "post_warp_mode"), (P{"post_warp_mode", 0}));
    EXPECT_EQ(log_lines.back(), "[materials] auto-apply name=Alpha template=texture.procedural.plasma");
}

// A number typed into a row's box: Tab applies it as Return does, and so does a press in another window (the
// main menu switching the mode closes the editor), before that window acts; Escape drops it.
TEST_F(editor_fixture, a_number_typed_into_a_slider_applies_on_tab_and_before_a_press_elsewhere_acts) {
    gui::gui_panel* other = manager.add_panel();  // stands for the main menu, drawn above the editor
    other->x = 1000, other->y = 600;
    other->set_size(180, 90);
    gui::gui_button* mode = other->add_button(10, 40);
    mode->set_size(100, 28);
    // The handler notes how many applies had arrived when it ran. That is how the test sees the
    // order: the typed value has to be applied before this callback hides the editor's window.
    mode->set_on_click([&] {
        calls.push_back(fmt::format("mode after {} applies", applies.size()));
        window->visible = false;
    });
    open({plasma("a", "Alpha")}, 0);
    const std::size_t row = row_of("scale_x");
    gui::gui_slider* slider = editor.parameters.sliders[row];
    const auto type_value = [&](const std::string& typed) {
        ui.frame(manager);
        const auto [x, y] = screen_position({slider, window});
        ui.move(x + 14.0f, y + slider->h / 2);
        ui.press(x + 14.0f, y + slider->h / 2);
        // A double click opens the number box. The driver only sends a press, so the flag is set
        // by hand for the frame that handles it.
        ui.mouse.double_clicked[0] = true;
        ui.frame(manager);
        ui.release(x + 14.0f, y + slider->h / 2);
        ui.frame(manager);
        // A failed ASSERT inside the lambda returns from the lambda only; the test itself would go
        // on.
        ASSERT_TRUE(slider->editing);
        // Empties the box with one key press per frame before the new text is typed; six are
        // enough for the values used here.
        for (int i = 0; i < 6; ++i) {
            ui.tap(velmar::gamedev::runtime::key_code::backspace);
            ui.frame(manager);
        }
        ui.type(typed);
        ui.frame(manager);
    };
    // at() throws if that apply never came, and -1 stands for a parameter missing from it, a value
    // that none of the checks expects.
    const auto typed_scale = [&](std::size_t apply) {
        const P* p = find(applies.at(apply).params, "scale_x");
        return p ? std::get<float>(p->value) : -1.0f;
    };

    type_value("0.1");
    ui.tap(velmar::gamedev::runtime::key_code::tab);
    ui.frame(manager);
    EXPECT_FALSE(slider->editing);
    ASSERT_EQ(applies.size(), 1u);
    EXPECT_EQ(typed_scale(0), 0.1f);

    type_value("0.12");
    ui.tap(velmar::gamedev::runtime::key_code::escape);
    ui.frame(manager);
    EXPECT_EQ(applies.size(), 1u) << "Escape drops the entry";

    type_value("0.05");
    // No Tab or Return comes first, so 0.05 is still only in the box when the other window is
    // pressed. The handler must then count two applies: 0.1 from Tab and this one.
    click_centre(ui, manager, mode, other);
    EXPECT_FALSE(window->visible);
    ASSERT_EQ(applies.size(), 2u);
    EXPECT_EQ(typed_scale(1), 0.05f);
    EXPECT_EQ(calls.back(), "mode after 2 applies");
}

TEST_F(editor_fixture, template_change_rebuilds_rows_and_applies_once) {
    open({plasma("a", "Alpha")}, 0);
    // Setting the index does not run the callback, so the test does both steps of a pick itself.
    // Together they must give one apply.
    editor.source.template_dropdown->selected_index = 9;
    editor.source.template_dropdown->on_change(9);
    ASSERT_EQ(applies.size(), 1u);
    EXPECT_EQ(applies[0].template_id, "texture.procedural.sky");
    // The rows are built anew for the sky with its own defaults, so the plasma's warp mode 0 gives
    // way to 1.
    EXPECT_EQ(editor.parameters.rows.size(), 40u);
    EXPECT_EQ(*find(applies[0].params, "post_warp_mode"), (P{"post_warp_mode", 1}));  // the sky's default
    EXPECT_TRUE(same_float(find(applies[0].params, "haze"), 0.2f));
    EXPECT_EQ(editor.status, "Queued");
    ui.frame(manager);
    // Checked after a frame, when the rebuilt rows have been through a layout.
    EXPECT_TRUE(editor.parameters.labels[row_of("time_of_day")]->visible);

    // A file template shows the path row instead of the size row.
    editor.source.template_dropdown->selected_index = 0;
    editor.source.template_dropdown->on_change(0);
    EXPECT_EQ(applies.size(), 2u);
    EXPECT_TRUE(editor.source.path_field->visible);
    EXPECT_FALSE(editor.source.width_field->visible);
}

TEST_F(editor_fixture, safe_tile_and_optimize_on_a_tiled_plasma) {
    open({plasma("a", "Alpha")}, 0);
    click_control(editor.actions.tiles_button);
    EXPECT_TRUE(editor.tile_preview);
    EXPECT_TRUE(editor.edit_space.preview.control->tiled);
    // The text names what the next press brings, so it reads "Single" while the tiles are shown.
    EXPECT_EQ(editor.actions.tiles_button->text, "Single");
    EXPECT_TRUE(editor.actions.mirror_button->visible);
    EXPECT_TRUE(applies.empty());  // toggles never apply

    click_control(editor.actions.optimize_button);
    // The status names one of the adjusted values although three of them changed: twirl also went
    // from 10 to 5 and pinch from 0.4 to 0.2. The wave angle, which the texture did not carry, is
    // applied as 0.
    EXPECT_EQ(editor.status, "Queued | Optimize adjusted post_rotate_angle 22.5->30");
    ASSERT_EQ(applies.size(), 1u);
    EXPECT_TRUE(same_float(find(applies[0].params, "post_rotate_angle"), 30.0f));
    EXPECT_TRUE(same_float(find(applies[0].params, "post_twirl_angle"), 5.0f));
    EXPECT_TRUE(same_float(find(applies[0].params, "post_pinch_strength"), 0.2f));
    EXPECT_TRUE(same_float(find(applies[0].params, "post_wave_angle"), 0.0f));
    EXPECT_EQ(info(2), "No preview available\nStatus: Queued | Optimize adjusted post_rotate_angle 22.5->30");

    click_control(editor.actions.safe_button);
    // Safe Tile goes further than Optimize: it switches the warp mode to 1 and takes rotation and
    // pinch to 0, where Optimize had left 30 and 0.2.
    EXPECT_EQ(editor.status, "Queued | Safe Tile adjusted post_warp_mode 0->1");
    ASSERT_EQ(applies.size(), 2u);
    EXPECT_EQ(*find(applies[1].params, "post_warp_mode"), (P{"post_warp_mode", 1}));
    EXPECT_TRUE(same_float(find(applies[1].params, "post_rotate_angle"), 0.0f));
    EXPECT_TRUE(same_float(find(applies[1].params, "post_pinch_strength"), 0.0f));
    click_control(editor.actions.safe_button);
    EXPECT_EQ(editor.status, "Queued | Safe Tile unchanged");
    EXPECT_EQ(applies.size(), 3u);  // the refresh still commits

    // Optimize with values already optimal; rotate -7.5 goes to -15.
    editor.parameters.adjust_parameter("post_rotate_angle", -7.5f, nullptr);
    click_control(editor.actions.optimize_button);
    // Angles go to the nearest multiple of 15 and halves go away from zero: -7.5 / 15 is -0.5,
    // which becomes -1 and so -15. By the same rule 22.5 / 15 is 1.5, which became 2 and so 30.
    EXPECT_EQ(editor.status, "Queued | Optimize adjusted post_rotate_angle -7.5->-15");
    // A second press finds -15, already a multiple of 15, and must leave it. Otherwise repeated
    // presses would move the value on and on.
    click_control(editor.actions.optimize_button);
    EXPECT_EQ(editor.status, "Queued | Optimize kept current values");

    // Mirror Safe mirrors the preview without the toggle.
    editor.parameters.adjust_parameter("post_warp_mode", 2.0f, nullptr);
    // The row was set directly, so a refresh is needed to carry the new warp mode to the button's
    // text and the picture.
    editor.refresh_preview(false);
    EXPECT_EQ(editor.actions.mirror_button->text, "Mirror+");
    EXPECT_TRUE(editor.edit_space.preview.control->mirror);
    EXPECT_FALSE(editor.mirror_preview);
}

TEST_F(editor_fixture, colours_through_the_popup) {
    window->set_size(1180, 900);  // room for the popup where the row asks for it
    open({plasma("a", "Alpha")}, 0);
    const std::size_t row = row_of("color_a");
    click_control(editor.parameters.swatches[row]);
    EXPECT_EQ(editor.active_color_row, row);
    ASSERT_TRUE(editor.color_popup.panel->visible);
    EXPECT_EQ(editor.color_popup.title_label->text(), "Color A");
    // Visual row of Color A: rows 0..5 are single cells, A pairs with B: visual 6 of 18 (9 per column).
    EXPECT_EQ(child_position(*window, editor.color_popup.panel), (std::pair{201.0f, 50.0f * 6 + 96 + 96}));
    EXPECT_TRUE(applies.empty());
    // The popup's first slider laid right over a row's slider: a drag on it must reach no row beneath.
    ui.frame(manager);
    const auto [row_x, row_y] = screen_position({editor.parameters.sliders[row_of("scale_x")], window});
    const auto [pop_x, pop_y] = screen_position({editor.color_popup.row_sliders[0], editor.color_popup.panel, window});
    const auto [at_x, at_y] = child_position(*window, editor.color_popup.panel);
    // Shifts the popup by the distance between the two sliders on the screen. The shift is added
    // to the popup's place in the window, because show_at takes window coordinates. The two
    // sliders then share one top left corner.
    editor.color_popup.show_at(at_x + row_x - pop_x, at_y + row_y - pop_y);
    // A snapshot of all collected parameters. Compared with a second one after the drag, it shows
    // a change in whichever row the drag might have reached, not only in scale_x.
    engine::parameter_list before;
    ASSERT_TRUE(editor.parameters.collect_parameters(before));
    const float hue_before = editor.parameters.rows[row].hue;
    drag_slider(editor.color_popup.row_sliders[0], editor.color_popup.panel, 60.0f, false);
    EXPECT_EQ(editor.status, "Modified");
    EXPECT_TRUE(applies.empty());
    ui.release(ui.mouse.x, ui.mouse.y);
    ui.frame(manager);
    ASSERT_EQ(applies.size(), 1u);
    // The new hue has to agree in three places: the row, the applied color_a_h and the swatch.
    const float hue = editor.parameters.rows[row].hue;
    EXPECT_NE(hue, hue_before);
    EXPECT_TRUE(same_float(find(applies[0].params, "color_a_h"), hue));
    EXPECT_TRUE(same_float(find(applies[0].params, "color_b_h"), 0.123456789f));
    EXPECT_EQ(editor.parameters.swatches[row]->hue, hue);
    engine::parameter_list after;
    ASSERT_TRUE(editor.parameters.collect_parameters(after));
    ASSERT_EQ(after.size(), before.size());
    // Names that begin with "color_a" are skipped, since those are the ones the popup is meant to
    // change.
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i].name.rfind("color_a", 0) != 0) {
            EXPECT_EQ(after[i], before[i]) << before[i].name << " changed under the popup";
        }

    // Rebuilt rows leave a stale active row harmless.
    editor.color_popup.on_color_changed(0.5f, 0.5f, 0.5f, true);
    EXPECT_EQ(applies.size(), 2u);
    // Row 999 is past the end, as an index kept from a longer set of rows would be. Both callbacks
    // have to check the index before they use it, so the count stays at two.
    editor.active_color_row = 999;
    editor.color_popup.on_color_changed(0.1f, 0.1f, 0.1f, true);
    editor.color_popup.on_component_changed(0, 0.1f, true);
    EXPECT_EQ(applies.size(), 2u);
}

TEST_F(editor_fixture, popup_placement_clamps_to_the_window) {
    open({texture("s", "Sky", "texture.procedural.sky")}, 0);
    // 40 rows, two colour rows paired: 39 visual rows, 20 per column. Zenith pairs with horizon at 3.
    editor.parameters.on_edit_color(row_of("zenith_color"));
    // Three visual rows of 50 pixels and the same offset of 192 put the top at 342.
    EXPECT_EQ(child_position(*window, editor.color_popup.panel), (std::pair{201.0f, 50.0f * 3 + 192}));
    editor.parameters.scroll_offset = 400;
    editor.place_color_popup();
    // Scrolled by 400, the row's place would be 342 - 400 = -58, above the window. The popup stops
    // at 30, the smallest top it is given.
    EXPECT_EQ(child_position(*window, editor.color_popup.panel).second, 30.0f);
    window->set_size(200, 200);
    editor.place_color_popup();
    // When the popup does not fit at all, the lower limits win: it starts at x 0 and y 30 and may
    // reach past the other edges.
    EXPECT_EQ(child_position(*window, editor.color_popup.panel), (std::pair{0.0f, 30.0f}));
}

TEST_F(editor_fixture, following_the_open_texture_by_its_id) {
    const std::vector<engine::texture_asset> list = {plasma("a", "Alpha"), plasma("b", "Bravo"), plasma("c", "Charlie")};
    open(list, 1);
    editor.set_textures({list[1], list[2]});  // "a" removed elsewhere
    // The index is looked up again by the id "b" and moves from 1 to 0. Had it stayed at 1, the
    // next apply would have gone to Charlie.
    EXPECT_EQ(editor.current_index, 0u);
    EXPECT_EQ(editor.shell.list.tree->selected_id, "texture/0");
    editor.refresh_preview(true);
    ASSERT_EQ(applies.size(), 1u);
    EXPECT_EQ(applies[0].index, 0u);
    EXPECT_EQ(applies[0].id, "b");
    EXPECT_EQ(applies[0].name, "Bravo");

    editor.set_textures({list[2], list[0], list[1]});  // reordered
    editor.refresh_preview(true);
    // The order is now c, a, b, so the same texture is applied at index 2.
    EXPECT_EQ(applies.back().index, 2u);

    editor.set_textures({list[2], list[0]});  // the open texture itself is gone
    EXPECT_EQ(editor.mode, 0);
    EXPECT_EQ(log_lines.back(), "[materials] texture b is gone; editing ended");
    // Nothing is open any more, so a refresh that would otherwise apply adds nothing to the two
    // applies, and a build result that arrives late for "b" is refused.
    editor.refresh_preview(true);
    EXPECT_EQ(applies.size(), 2u);
    EXPECT_FALSE(editor.show_build_result("b", make_image(1, 1, distinct), "Applied"));
}

TEST_F(editor_fixture, build_results_by_id_with_shared_pixels) {
    open({plasma("a", "Alpha"), plasma("b", "Bravo")}, 0);
    std::shared_ptr<core::pixel_data> cached = make_image(8, 8, distinct);
    // "b" is in the list but not open, and an empty id matches nothing. Both calls return false
    // and leave the status and the picture alone.
    EXPECT_FALSE(editor.show_build_result("b", cached, "Applied"));
    EXPECT_FALSE(editor.show_build_result("", cached, "Applied"));
    EXPECT_EQ(editor.status, "Ready");
    EXPECT_EQ(editor.preview_image, nullptr);
    EXPECT_TRUE(editor.show_build_result("a", cached, "Applied"));
    EXPECT_EQ(editor.status, "Applied");
    EXPECT_EQ(info(2).substr(0, 21), "8 x 8 | Seam: broken ");
    EXPECT_EQ(editor.edit_space.preview.control->image.get(), cached.get());
    // The cache lets go (a rebuild or a clear): the picture still holds the pixels.
    const core::pixel_data* held = cached.get();
    cached.reset();
    ui.frame(manager);
    EXPECT_EQ(editor.preview_image.get(), held);
    // A failed build arrives as a null picture. The old picture is dropped, so it does not stand
    // beside the word "Error" as if it were the result.
    EXPECT_TRUE(editor.show_build_result("a", nullptr, "Error"));
    EXPECT_EQ(info(2), "No preview available\nStatus: Error");
    EXPECT_EQ(editor.edit_space.preview.control->image, nullptr);
}

TEST_F(editor_fixture, empty_names_and_bad_sizes_are_never_applied) {
    open({plasma("a", "Alpha")}, 0);
    editor.source.name_field->text = "";
    // Setting the text alone tells the editor nothing; commit_text stands for the end of typing
    // and runs the field's callback.
    editor.source.name_field->commit_text();
    EXPECT_EQ(editor.status, "Not applied: empty name");
    EXPECT_EQ(info(2), "No preview available\nStatus: Not applied: empty name");
    // The button still changes the rows and adds its note behind the refusal, but with an empty
    // name nothing is applied.
    click_control(editor.actions.safe_button);
    EXPECT_EQ(editor.status, "Not applied: empty name | Safe Tile adjusted post_warp_mode 0->1");
    EXPECT_TRUE(applies.empty());

    editor.source.name_field->text = "Named";
    // With a valid name the edit goes through in a single apply.
    editor.source.name_field->commit_text();
    EXPECT_EQ(applies.size(), 1u);
    const std::string details = info(3);
    editor.source.width_field->text = "-";
    // A lone minus sign is no number, so the values cannot be collected. Only the status changes:
    // the details keep their last good text and nothing is applied.
    editor.source.width_field->commit_text();
    EXPECT_EQ(editor.status, "Invalid numeric value");
    EXPECT_EQ(info(3), details);
    EXPECT_EQ(applies.size(), 1u);
    EXPECT_EQ(info(3).find("\nFormat: "), std::string::npos);  // built from the editing values
}

TEST_F(editor_fixture, typed_numbers_are_stored_as_typed) {
    open({texture("c", "Caustics", "texture.procedural.caustics")}, 0);
    struct typed {
        const char* row;
        const char* text;
        P stored;
    };
    // More digits than the field shows; out of range is clamped as the slider is; integer rows read whole.
    for (const typed& c : {typed{"preview_time", "1234.5", P{"preview_time", 1234.5f}},
                           typed{"time_offset", "0.123456789", P{"time_offset", 0.123456789f}},
                           typed{"preview_time", "99999", P{"preview_time", 3600.0f}}}) {
        SCOPED_TRACE(c.text);
        gui::gui_input_box* field = editor.parameters.value_fields[row_of(c.row)];
        field->text = c.text;
        field->commit_text();
        // Asserted and not merely expected, because back() must not be called on an empty vector.
        ASSERT_FALSE(applies.empty());
        EXPECT_EQ(*find(applies.back().params, c.row), c.stored);
        // The row is read as well as the applied parameter, since the two are kept apart: 99999
        // has to be 3600 in both.
        EXPECT_FLOAT_EQ(editor.parameters.read_float(c.row, -1.0f), std::get<float>(c.stored.value));
    }
}

TEST_F(editor_fixture, a_template_outside_the_catalog_is_kept_and_not_edited) {
    const engine::texture_asset marble =
        texture("m", "Marble", "texture.marble_tileable", {P{"vein_count", 3.5f}, P{"post_warp_mode", 2}});
    open({marble, plasma("p", "Plasma")}, 0);
    // The unknown id gets a dropdown entry of its own, so that the selection can show what the
    // texture really uses and does not fall on a template of the catalog.
    EXPECT_EQ(editor.source.selected_template_id(), "texture.marble_tileable");
    EXPECT_TRUE(editor.parameters.rows.empty()) << "no rows of another template stand in for its own";
    const std::string refused =
        "Not editable: template 'texture.marble_tileable' is not in the catalog; pick a template to replace it";
    EXPECT_EQ(editor.status, refused);
    EXPECT_EQ(info(2), "No preview available\nStatus: " + refused);

    // Three ways that otherwise lead to an apply: a new name, Safe Tile and leaving for the list.
    // None of them may send values for a template the editor has no rows for.
    editor.source.name_field->text = "Renamed";
    editor.source.name_field->commit_text();
    click_control(editor.actions.safe_button);
    click_control(editor.shell.navigation.title_button);  // the list applies what is open: not this
    EXPECT_TRUE(applies.empty());
    // Only the beginning is compared, as an action may add its own note behind the refusal.
    EXPECT_EQ(editor.status.rfind(refused, 0), 0u) << editor.status;

    // A template picked from the catalog is an edit the editor can make.
    editor.open_texture(0, marble, nullptr);
    // Index 1 is the checkerboard here too, so the added entry does not shift the catalog's own.
    editor.source.template_dropdown->selected_index = 1;
    editor.source.template_dropdown->on_change(1);
    ASSERT_EQ(applies.size(), 1u);
    EXPECT_EQ(applies[0].template_id, "texture.procedural.checkerboard");

    // Opening a catalog texture takes the extra entry away.
    editor.open_texture(1, plasma("p", "Plasma"), nullptr);
    EXPECT_EQ(editor.source.template_ids.size(), eg::texture_template_catalog().size());
    EXPECT_EQ(editor.source.selected_template_id(), "texture.procedural.plasma");
}

TEST_F(editor_fixture, ending_editing_leaves_nothing_to_apply_into_the_next_project) {
    open({plasma("texture_1", "Old project's")}, 0);
    editor.end_editing();
    EXPECT_EQ(editor.mode, 0);
    EXPECT_TRUE(editor.current_id.empty());
    EXPECT_EQ(editor.preview_image, nullptr);
    // The next project's first texture has the same id.
    editor.set_textures({plasma("texture_1", "New project's")});
    editor.refresh_preview(true);
    click_control(editor.shell.navigation.title_button);
    EXPECT_TRUE(applies.empty());
}

TEST_F(editor_fixture, the_list_menu_opens_the_texture_it_was_opened_on) {
    const std::vector<engine::texture_asset> list = {plasma("a", "Alpha"), plasma("b", "Bravo"), plasma("c", "Charlie")};
    editor.set_textures(list);
    editor.show_list();
    calls.clear();
    gui::gui_tree_view::tree_node node;
    node.id = "texture/1";
    editor.shell.list.on_context_menu(node, 50, 60);
    ASSERT_TRUE(editor.context_menu->visible);
    // Takes a copy of the action, so that it can run after the list has changed beneath the open
    // menu.
    const auto edit = editor.context_menu->items[0].action;
    editor.set_textures({list[1], list[2]});  // "a" removed while the menu is open
    edit();
    // The menu was opened on row 1, which was Bravo. With Alpha gone Bravo is row 0 and Charlie is
    // row 1, so the action must go by the texture's id and not by the row.
    EXPECT_EQ(calls, (std::vector<std::string>{"activated 0"}));
    editor.set_textures({list[0], list[2]});  // "b" itself is gone
    edit();
    // No activation is added for the missing texture; the status tells the user why nothing
    // opened.
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(editor.status, "Texture 'b' no longer exists");
}

// The folder is named after the running test, so the tests do not share files. SetUp only clears
// what an interrupted run may have left and does not create the folder: saving has to make the
// folders it needs, and a test that writes first creates it itself.
struct editor_preset_fixture : editor_fixture {
    fs::path folder;
    void SetUp() override {
        editor_fixture::SetUp();
        folder = fs::temp_directory_path() / ("tindrel-texture-editor-" + std::string(::testing::UnitTest::GetInstance()
                                                                                          ->current_test_info()
                                                                                          ->name()));
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
};

TEST_F(editor_preset_fixture, texture_presets_save_and_load_in_a_temporary_folder) {
    open({plasma("a", "Alpha")}, 0);
    click_control(editor.actions.tiles_button);
    // The buttons only call the application, which picks the file; saving and loading are
    // therefore called directly further down.
    click_control(editor.actions.save_button);
    click_control(editor.actions.load_button);
    EXPECT_EQ(calls, (std::vector<std::string>{"save preset", "load preset"}));
    ASSERT_TRUE(editor.save_preset(folder / "presets/textures/p.txt"));
    EXPECT_EQ(info(2), "Saved texture preset: p.txt");
    EXPECT_TRUE(applies.empty());

    // Another texture takes the preset: its name and id stay, everything else comes from the file.
    open({plasma("a", "Alpha"), texture("z", "Zulu", "texture.procedural.sky")}, 1);
    // Turned off by hand, so that the true found after the load can only come from the file.
    editor.tile_preview = false;
    ASSERT_TRUE(editor.load_preset(folder / "presets/textures/p.txt"));
    EXPECT_EQ(info(2), "Loaded texture preset: p.txt");
    ASSERT_EQ(applies.size(), 1u);  // once, with the loaded values
    EXPECT_EQ(applies[0].id, "z");
    EXPECT_EQ(applies[0].name, "Zulu");
    EXPECT_EQ(applies[0].template_id, "texture.procedural.plasma");
    EXPECT_TRUE(same_float(find(applies[0].params, "scale_x"), 0.0412345678f));
    EXPECT_TRUE(same_float(find(applies[0].params, "color_b_h"), 0.123456789f));
    EXPECT_TRUE(editor.tile_preview);
    EXPECT_EQ(editor.actions.tiles_button->text, "Single");
    EXPECT_TRUE(editor.edit_space.preview.control->tiled);

    // A broken file changes nothing and applies nothing.
    std::ofstream(folder / "bad.txt") << "qdy_texture_preset 1\ntemplate_id \"texture.procedural.sky\"\nwidth wide\n";
    EXPECT_FALSE(editor.load_preset(folder / "bad.txt"));
    EXPECT_EQ(info(2), "Preset load failed: " + (folder / "bad.txt").string() + ": line 3: width 'wide' is not a whole number");
    EXPECT_EQ(editor.source.selected_template_id(), "texture.procedural.plasma");
    EXPECT_EQ(applies.size(), 1u);
    // No folder can be made beneath a regular file, whatever the rights of the user who runs the
    // test, so this save is sure to fail.
    EXPECT_FALSE(editor.save_preset(folder / "bad.txt" / "under_a_file.txt"));
    EXPECT_EQ(info(2).rfind("Preset save failed: ", 0), 0u);
}

// A preset applies whole or not at all: a damaged one (a NUL byte in a name, a last line cut short, sides
// the builder refuses, a template the catalog lacks) is refused on screen with its file and line, and the
// texture keeps every value; one whose apply the application refuses does not say it loaded.
TEST_F(editor_preset_fixture, damaged_texture_presets_are_refused_and_change_nothing) {
    using namespace std::string_literals;
    const std::string head = "qdy_texture_preset 1\ntemplate_id \"texture.procedural.wood_grain\"\n"
                             "path \"\"\nwidth 256\nheight 256\ntile_preview 1\nmirror_tiles 0\n";
    struct damaged {
        const char* what;
        std::string content;
        std::string why;
    };
    // The s suffix keeps the text behind the NUL byte; a plain literal would end there and give a
    // shorter file. The line cut short looks complete and lacks only its newline, which is all
    // that gives it away. A side of 65536 is refused for its range although it is a proper number.
    const damaged cases[] = {
        {"a NUL byte in a name", head + "param \"grain\0scale\" float 0.1\n"s, "line 8: the line holds a NUL byte"},
        {"a last line cut short", head + "param \"grain_scale\" float 0.1",
         "line 8: the file ends inside this line: it was cut short"},
        {"sides the builder refuses",
         "qdy_texture_preset 1\ntemplate_id \"texture.procedural.wood_grain\"\nwidth 65536\nheight 65536\n",
         "line 3: width 65536 is outside 1 to 16384"},
        {"invalid UTF-8 in the template",
         "qdy_texture_preset 1\ntemplate_id \"texture.procedural.wood\xFF\xFE_grain\"\nwidth 64\n",
         "line 2: template 'texture.procedural.wood\\xFF\\xFE_grain' is not one the editor knows"},
    };
    open({plasma("a", "Alpha")}, 0);
    fs::create_directories(folder);
    for (const damaged& d : cases) {
        SCOPED_TRACE(d.what);
        const fs::path file = folder / "damaged.qdy_texture_preset.txt";
        // The stream closes with this statement, so the whole content is in the file before the
        // load opens it.
        std::ofstream(file, std::ios::binary) << d.content;
        std::string error;
        EXPECT_FALSE(editor.load_preset(file, &error));
        const std::string expected = "Preset load failed: " + file.string() + ": " + d.why;
        // The caller and the screen get the same text. The bytes that are not valid UTF-8 appear
        // in it as \xFF and \xFE.
        EXPECT_EQ(error, expected);
        EXPECT_EQ(info(2), expected);
        EXPECT_TRUE(applies.empty());
        EXPECT_EQ(editor.source.selected_template_id(), "texture.procedural.plasma");
        EXPECT_EQ(editor.source.width_field->text, "256");
        // The first two files ask for tile_preview 1 before their fault, so even the preview's
        // switches have to wait until the file is accepted.
        EXPECT_FALSE(editor.tile_preview);
        // Read from the controls, as no apply was recorded that could be looked at.
        EXPECT_TRUE(same_float(find(editor.collect_values(true).params, "scale_x"), 0.0412345678f));
    }

    // The application refuses the apply and reopens the texture as it stays.
    std::ofstream(folder / "good.txt") << head;
    // Stands for an application that turns the values down: it opens the texture afresh inside the
    // callback, while load_preset is still running. The load must notice this and return false.
    editor.on_apply = [this](const eg::TextureEditor::values& v) {
        applies.push_back(v);
        editor.open_texture(0, plasma("a", "Alpha"), nullptr);
    };
    // Starts with text of its own, so that an error left alone can be told from one set to an
    // empty string.
    std::string error = "untouched";
    EXPECT_FALSE(editor.load_preset(folder / "good.txt", &error));
    EXPECT_EQ(applies.size(), 1u);
    EXPECT_EQ(error, "untouched") << "the application says why itself";
    EXPECT_EQ(info(2), "Texture preset not applied: good.txt");
}

TEST_F(editor_preset_fixture, colour_presets_save_and_load_in_a_temporary_folder) {
    open({plasma("a", "Alpha")}, 0);
    click_control(editor.parameters.swatches[row_of("color_a")]);
    // A fixed place, so that the popup's position does not depend on the row it was opened for.
    editor.color_popup.show_at(760, 30);
    for (const gui::gui_button* b : {editor.color_popup.save_button, editor.color_popup.load_button}) {
        ui.frame(manager);
        const auto [x, y] = screen_position({b, editor.color_popup.panel, window});
        click(ui, manager, x + 10, y + 10);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"save colors", "load colors"}));
    ASSERT_TRUE(editor.save_color_preset(folder / "c.txt"));
    EXPECT_EQ(info(2), "Saved color preset: c.txt");

    // Changes the row after the save, so that 0.92 can only come back from the file. This step
    // applies nothing, as the count after the load is still one.
    editor.parameters.set_color(row_of("color_a"), 0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(editor.load_color_preset(folder / "c.txt"));
    EXPECT_EQ(info(2), "Loaded color preset: c.txt");
    ASSERT_EQ(applies.size(), 1u);
    // The texture carried no color_a values, so 0.92 is the template's default hue for Color A.
    // color_b_h came with the texture and has to survive the way through the file to the last bit.
    EXPECT_TRUE(same_float(find(applies[0].params, "color_a_h"), 0.92f));
    EXPECT_TRUE(same_float(find(applies[0].params, "color_b_h"), 0.123456789f));
    EXPECT_EQ(editor.parameters.swatches[row_of("color_a")]->hue, 0.92f);
    EXPECT_EQ(editor.color_popup.hue, 0.92f);  // the open popup follows

    std::ofstream(folder / "bad.txt") << "qdy_color_preset 1\ncolor \"A\" \"color_a\" 0.5\n";
    EXPECT_FALSE(editor.load_color_preset(folder / "bad.txt"));
    EXPECT_EQ(info(2), "Color preset load failed: " + (folder / "bad.txt").string() + ": line 2: missing saturation");
    // The bad line gives a hue of 0.5 before it breaks off, yet the row keeps 0.92: the values of
    // an incomplete line are not used.
    EXPECT_EQ(editor.parameters.rows[row_of("color_a")].hue, 0.92f);
    EXPECT_EQ(applies.size(), 1u);
}

}  // namespace
