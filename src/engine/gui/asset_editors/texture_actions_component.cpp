/*
 * Runs a row of six buttons from one table that holds caption, width, place and callback for each.
 * The table, the slots in build and buttons() must keep the same order, since they are matched by
 * index. A click only calls its callback and changes no flag here; the owner answers with
 * update_toggles, which sets the captions and the mirror button's visibility.
 */
#include "engine/gui/asset_editors/texture_actions_component.h"

#include "engine/gui/components/control_placement.h"
#include "gui/gui_button.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

namespace {

// The callback is named by a pointer to member and looked up at the click, so it can be set or
// replaced after build.
struct action_button {
    const char* caption;
    float width;
    float x;
    std::function<void()> texture_actions_component::*callback;
};

// Each x is the previous x plus its width plus a gap of 4: 10 + 48 + 4 = 62, then 62 + 70 + 4 =
// 136. A changed width moves all places after it.
const action_button action_buttons[6] = {
    {"Tiles", 48.0f, 10.0f, &texture_actions_component::on_tiles},
    {"Mirror", 70.0f, 62.0f, &texture_actions_component::on_mirror},
    {"Safe", 58.0f, 136.0f, &texture_actions_component::on_safe},
    {"Optimize", 66.0f, 198.0f, &texture_actions_component::on_optimize},
    {"Save", 58.0f, 268.0f, &texture_actions_component::on_save},
    {"Load", 58.0f, 330.0f, &texture_actions_component::on_load},
};

}  // namespace

void texture_actions_component::build(toolkit::gui_panel& host, const editor_component_context& context) {
    parent = &host;
    toolkit::gui_button** slots[6] = {&tiles_button, &mirror_button, &safe_button,
                                      &optimize_button, &save_button, &load_button};
    for (std::size_t i = 0; i < 6; ++i) {
        const action_button& a = action_buttons[i];
        toolkit::gui_button* b = host.add_button(0.0f, 0.0f);
        b->set_size(a.width, 28.0f);
        b->set_text(a.caption);
        b->font = context.font;
        // The handler holds this pointer to member and the component's address, so the component
        // must stay at its address for as long as the buttons can be clicked.
        const auto member = a.callback;
        // A copy: the callback may replace itself or rebuild the window.
        b->set_on_click([this, member] {
            if (!(this->*member)) return;
            const std::function<void()> callback = this->*member;
            callback();
        });
        *slots[i] = b;
    }
    // Each build starts hidden with both flags off, so the owner has to restore the toggles and
    // the visibility after a rebuild.
    update_toggles(false, false);
    set_visible(false);
}

void texture_actions_component::layout(const editor_rect& rect) {
    const std::array<toolkit::gui_button*, 6> all = buttons();
    for (std::size_t i = 0; i < 6; ++i) {
        toolkit::gui_button* b = all[i];
        // Width and height are passed back unchanged, as build has already set them from the
        // table.
        if (b) place_control(parent, b, action_buttons[i].x, rect.y, b->w, b->h);
    }
}

void texture_actions_component::set_visible(bool v) {
    visible = v;
    for (toolkit::gui_button* b : {tiles_button, safe_button, optimize_button, save_button, load_button})
        show_control(b, v);
    // The mirror button is left out of the loop because it also needs tiles to be on.
    show_control(mirror_button, v && tiles_on);
}

void texture_actions_component::update_toggles(bool tiles, bool mirror) {
    tiles_on = tiles;
    mirror_on = mirror;
    if (tiles_button) tiles_button->set_text(tiles ? "Single" : "Tiles");
    if (mirror_button) mirror_button->set_text(mirror ? "Mirror+" : "Mirror");
    // Uses the stored visibility, so turning tiles on while the row is hidden does not bring up
    // the mirror button alone; set_visible shows it later.
    show_control(mirror_button, visible && tiles_on);
}

void texture_actions_component::detach() {
    parent = nullptr;
    tiles_button = mirror_button = safe_button = optimize_button = save_button = load_button = nullptr;
}

void texture_actions_component::set_font(const core::font* font) {
    for (toolkit::gui_button* b : buttons())
        if (b) b->font = font;
}

}  // namespace velmar::gamedev::engine::gui
