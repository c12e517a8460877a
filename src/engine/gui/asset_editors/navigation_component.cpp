/*
 * Builds the top row's buttons and keeps their handlers in members that outlast them. A handler
 * set before build is picked up there; one set later also goes to the live button. detach drops
 * only the button pointers, so the next build gives the new buttons the same handlers. Labels are
 * read only in build, so a changed label shows after a rebuild.
 */
#include "engine/gui/asset_editors/navigation_component.h"

#include "engine/gui/components/control_placement.h"
#include "gui/gui_button.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

namespace {

toolkit::gui_button* make_button(toolkit::gui_panel& panel, const std::string& text, const core::font* font,
                                 const std::function<void()>& click) {
    toolkit::gui_button* b = panel.add_button(0.0f, 0.0f);
    b->set_text(text);
    b->font = font;
    b->set_on_click(click);
    return b;
}

void place(toolkit::gui_panel* panel, toolkit::gui_button* b, const editor_rect& r, bool visible) {
    place_control(panel, b, r.x, r.y, r.w, r.h);
    show_control(b, visible);
}

}  // namespace

void navigation_component::build(toolkit::gui_panel& host, const editor_component_context& context) {
    parent = &host;
    title_button = make_button(host, title, context.font, on_title_click);
    browser_button = make_button(host, browser_label, context.font, on_browser_click);
    secondary_button = make_button(host, secondary_label, context.font, on_secondary_click);
    // Pointers from an earlier build must go first, as the new buttons are appended and their
    // index has to match their label's.
    action_buttons.clear();
    // The loop below reads one handler per label. The list only grows here, so handlers already
    // set for higher indices are kept.
    if (action_click_callbacks.size() < action_labels.size()) action_click_callbacks.resize(action_labels.size());
    for (std::size_t i = 0; i < action_labels.size(); ++i)
        action_buttons.push_back(make_button(host, action_labels[i], context.font, action_click_callbacks[i]));
    // Places the three fixed buttons only; the action buttons stay at the origin until they are
    // placed from outside.
    layout();
}

// Also sets visibility, and the title is shown regardless of an earlier set_visible(false). To
// keep the row hidden, call set_visible again after this.
void navigation_component::layout(const editor_rect&) {
    place(parent, title_button, title_rect, true);
    place(parent, browser_button, browser_rect, show_browser);
    place(parent, secondary_button, secondary_rect, show_secondary);
}

// A button other than the title shows only when both the row and its own flag allow it. The
// argument is not stored, so a flag changed later takes effect at the next call.
void navigation_component::set_visible(bool v) {
    show_control(title_button, v);
    show_control(browser_button, v && show_browser);
    show_control(secondary_button, v && show_secondary);
    for (toolkit::gui_button* b : action_buttons) show_control(b, v && show_actions);
}

void navigation_component::detach() {
    parent = nullptr;
    title_button = browser_button = secondary_button = nullptr;
    action_buttons.clear();
}

void navigation_component::set_font(const core::font* font) {
    for (toolkit::gui_button* b : {title_button, browser_button, secondary_button})
        if (b) b->font = font;
    for (toolkit::gui_button* b : action_buttons)
        if (b) b->font = font;
}

void navigation_component::set_on_title_click(std::function<void()> callback) {
    // The member is filled first and the button is then served from it, because the parameter is
    // empty after the move.
    on_title_click = std::move(callback);
    if (title_button) title_button->set_on_click(on_title_click);
}

void navigation_component::set_on_browser_click(std::function<void()> callback) {
    on_browser_click = std::move(callback);
    if (browser_button) browser_button->set_on_click(on_browser_click);
}

void navigation_component::set_on_secondary_click(std::function<void()> callback) {
    on_secondary_click = std::move(callback);
    if (secondary_button) secondary_button->set_on_click(on_secondary_click);
}

void navigation_component::set_on_action_click(std::size_t index, std::function<void()> callback) {
    // Handlers may arrive in any order: index 3 on an empty list makes four slots, the first three
    // without a handler.
    if (action_click_callbacks.size() < index + 1) action_click_callbacks.resize(index + 1);
    action_click_callbacks[index] = std::move(callback);
    // Before build there is no button for this index yet; the stored handler is used when it is
    // made.
    if (index < action_buttons.size() && action_buttons[index])
        action_buttons[index]->set_on_click(action_click_callbacks[index]);
}

}  // namespace velmar::gamedev::engine::gui
