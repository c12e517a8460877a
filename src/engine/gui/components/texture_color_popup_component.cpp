/*
 * Builds the colour picker panel and keeps one colour, stored as hue, saturation and value
 * whichever mode is shown. Slider events enter handle_row, which updates that colour, redraws the
 * rows through refresh_rows and then reports to the owner. Programmatic changes go through the
 * same refresh with suppress_notifications raised, so slider events they cause are dropped. build
 * must run before the panel can be shown; the other methods tolerate null controls.
 */
#include "engine/gui/components/texture_color_popup_component.h"

#include <algorithm>
#include <cmath>

#include "engine/gui/components/hsv_to_rgb8.h"
#include "engine/gui/components/texture_color_swatch_control.h"
#include "gui/gui_button.h"
#include "gui/gui_label.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"

namespace velmar::gamedev::engine::gui {

namespace {

// NaN is tested first because std::clamp compares with less-than and would hand it straight back.
float clamp_to(float v, float hi) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, hi); }

// Raises the flag for the scope and puts back what it was.
class suppression {
public:
    explicit suppression(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
    // Restores the saved value instead of false, so the end of an inner scope leaves an outer one
    // still quiet.
    ~suppression() { flag_ = saved_; }
    suppression(const suppression&) = delete;
    suppression& operator=(const suppression&) = delete;

private:
    bool& flag_;
    bool saved_;
};

toolkit::gui_button* add_popup_button(toolkit::gui_panel& panel, float x, float y, float w, const char* text,
                                      const core::font* font, std::function<void()> click) {
    toolkit::gui_button* b = panel.add_button(x, y);
    b->set_size(w, 24.0f);
    b->set_text(text);
    b->font = font;
    b->set_on_click(std::move(click));
    return b;
}

}  // namespace

void texture_color_popup_component::build(toolkit::gui_panel& host, const editor_component_context& context) {
    parent = &host;
    const core::font* font = context.font;
    panel = host.add_panel(410.0f, 112.0f);
    panel->set_size(300.0f, 244.0f);
    panel->padding = 10.0f;
    panel->set_title("Color Picker:");
    panel->background = {12, 12, 18, 252};
    panel->border_color = {150, 150, 180, 255};
    panel->movable = true;
    panel->resizable = false;
    panel->set_scrollable(false);

    // Without a header both entry indices keep their initial -1, and the mode changes only through
    // set_mode.
    header_menu = panel->header;
    if (header_menu) {
        header_menu->set_font(font);
        const std::array<float, 3> text{0.86f, 0.9f, 1.0f};
        rgb_button_entry = header_menu->add_button("RGB", [this] { set_mode(1); }, 46.0f, false, text,
                                                   {64, 90, 190}, {26, 31, 52});
        hsv_button_entry = header_menu->add_button("HSV", [this] { set_mode(0); }, 46.0f, false, text,
                                                   {64, 90, 190}, {26, 31, 52});
        refresh_mode_buttons();
    }

    title_label = panel->add_label(0.0f, 4.0f);
    title_label->set_size(220.0f, 18.0f);
    title_label->draw_background = false;
    title_label->font = font;

    swatch = add_color_swatch(*panel, 0.0f, 28.0f);
    swatch->set_size(280.0f, 42.0f);

    static const char* const names[3] = {"Hue", "Sat", "Value"};
    for (std::size_t i = 0; i < 3; ++i) {
        // Rows sit 34 apart, at 84, 118 and 152, which leaves the buttons their place at 184.
        const float y = 84.0f + 34.0f * static_cast<float>(i);
        toolkit::gui_label* label = panel->add_label(0.0f, y);
        label->set_size(54.0f, 18.0f);
        label->draw_background = false;
        label->font = font;
        label->set_text(names[i]);
        row_labels[i] = label;
        toolkit::gui_slider* slider = panel->add_slider(72.0f, y - 4.0f);
        slider->set_size(206.0f, 28.0f);
        slider->set_range(0.0f, 1.0f);
        slider->font = font;
        slider->value_box.font = font;
        // Both handlers hold `this`, so the component must stay at its address for as long as the
        // panel's controls can fire. They differ only in the commit flag.
        slider->set_on_change([this, i](float t) { handle_row(i, t, false); });
        slider->set_on_release([this, i](float t) { handle_row(i, t, true); });
        row_sliders[i] = slider;
    }

    save_button = add_popup_button(*panel, 0.0f, 184.0f, 78.0f, "Save", font, [this] {
        if (on_save) {
            // Runs a copy, since the callback may replace on_save while it is still executing.
            const std::function<void()> callback = on_save;
            callback();
        }
    });
    load_button = add_popup_button(*panel, 86.0f, 184.0f, 78.0f, "Load", font, [this] {
        if (on_load) {
            const std::function<void()> callback = on_load;
            callback();
        }
    });
    close_button = add_popup_button(*panel, 206.0f, 184.0f, 72.0f, "Close", font, [this] { hide(); });
    panel->visible = false;
}

void texture_color_popup_component::set_visible(bool v) {
    if (panel) panel->visible = v;
}

// Only forgets the pointers and deletes nothing. Colour, mode and callbacks stay, and the null
// checks elsewhere make later calls on the controls do nothing.
void texture_color_popup_component::detach() {
    parent = nullptr;
    panel = nullptr;
    header_menu = nullptr;
    title_label = nullptr;
    swatch = nullptr;
    row_labels = {};
    row_sliders = {};
    save_button = load_button = close_button = nullptr;
}

void texture_color_popup_component::set_font(const core::font* font) {
    if (header_menu) header_menu->set_font(font);
    if (title_label) title_label->font = font;
    for (toolkit::gui_label* l : row_labels)
        if (l) l->font = font;
    for (toolkit::gui_slider* s : row_sliders)
        if (s) {
            s->font = font;
            s->value_box.font = font;
        }
    for (toolkit::gui_button* b : {save_button, load_button, close_button})
        if (b) b->font = font;
}

void texture_color_popup_component::show_at(float x, float y) {
    if (!panel) return;
    // With a parent the position goes through it and the panel is raised above its siblings;
    // otherwise the coordinates are written directly.
    if (parent) {
        parent->set_child_position(panel, x, y);
        parent->bring_child_to_front(panel);
    } else {
        panel->x = x;
        panel->y = y;
    }
    panel->visible = true;
}

void texture_color_popup_component::hide() {
    if (panel) panel->visible = false;
}

void texture_color_popup_component::set_color(const std::string& title, float h, float s, float v) {
    // refresh_rows moves the sliders; should that fire their change handlers, handle_row sees the
    // flag and returns before altering the colour.
    suppression quiet(suppress_notifications);
    hue = clamp_to(h, 1.0f);
    saturation = clamp_to(s, 1.0f);
    value = clamp_to(v, 1.0f);
    if (title_label) title_label->set_text(title);
    refresh_rows();
}

// Pass only 0 or 1: refresh_rows shows RGB for exactly 1, while handle_row edits HSV for exactly
// 0. The stored colour is untouched by the switch.
void texture_color_popup_component::set_mode(int new_mode) {
    if (mode == new_mode) return;
    mode = new_mode;
    suppression quiet(suppress_notifications);
    refresh_mode_buttons();
    refresh_rows();
}

void texture_color_popup_component::refresh_mode_buttons() {
    if (!header_menu) return;
    const auto mark = [&](int entry, bool active) {
        // The index is -1 until the header button has been added, hence the lower bound check
        // before the cast.
        if (entry >= 0 && static_cast<std::size_t>(entry) < header_menu->entries.size())
            header_menu->entries[static_cast<std::size_t>(entry)].active = active;
    };
    mark(rgb_button_entry, mode == 1);
    mark(hsv_button_entry, mode == 0);
}

void texture_color_popup_component::refresh_rows() {
    if (swatch) swatch->set_hsv(hue, saturation, value);
    const char* const* names;
    std::array<float, 3> values;
    float maximum;
    if (mode == 1) {
        static const char* const rgb_names[3] = {"Red", "Green", "Blue"};
        // Channels are derived afresh from the stored colour, so the RGB rows show whole bytes.
        const rgb8 c = hsv_to_rgb8(hue, saturation, value);
        names = rgb_names;
        values = {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
        maximum = 255.0f;
    } else {
        static const char* const hsv_names[3] = {"Hue", "Sat", "Value"};
        names = hsv_names;
        values = {hue, saturation, value};
        maximum = 1.0f;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (row_labels[i]) row_labels[i]->set_text(names[i]);
        if (toolkit::gui_slider* s = row_sliders[i]) {
            // The range comes before the value: after a switch from HSV, a slider that limits
            // values to its range would otherwise cut a channel of 200 to 1.
            s->set_range(0.0f, maximum);
            s->set_value(values[i]);
        }
    }
}

void texture_color_popup_component::handle_row(std::size_t row, float t, bool commit) {
    if (suppress_notifications || row >= 3) return;
    if (mode == 0) {
        const float v = clamp_to(t, 1.0f);
        (row == 0 ? hue : row == 1 ? saturation : value) = v;
    } else {
        // Rebuilds all three channels and replaces the dragged one. From pure red (255, 0, 0),
        // moving green to 127.5 gives r = 1, g = 0.5, b = 0, so d = 1, hue = 0.5 / 6 = 0.083, and
        // saturation and value stay 1.
        const rgb8 c = hsv_to_rgb8(hue, saturation, value);
        std::array<float, 3> channels{static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
        channels[row] = clamp_to(t, 255.0f);
        const float r = clamp_to(channels[0], 255.0f) / 255.0f;
        const float g = clamp_to(channels[1], 255.0f) / 255.0f;
        const float b = clamp_to(channels[2], 255.0f) / 255.0f;
        const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
        const float d = hi - lo;
        float h = 0.0f;
        // A grey has no spread between channels, so its hue becomes 0 and the earlier hue is lost;
        // the threshold also avoids dividing by zero.
        if (d > 1e-6f) {
            if (hi == r) h = std::fmod((g - b) / d, 6.0f);
            else if (hi == g) h = (b - r) / d + 2.0f;
            else h = (r - g) / d + 4.0f;
            h /= 6.0f;
            // Red with more blue than green lands below zero: (1, 0, 0.5) gives -0.5 / 6 = -0.083,
            // wrapped to 0.917.
            if (h < 0.0f) h += 1.0f;
        }
        hue = h;
        saturation = hi > 1e-6f ? d / hi : 0.0f;
        value = hi;
    }
    {
        // The scope closes before the callbacks run, so a row change made from inside one is
        // handled instead of ignored.
        suppression quiet(suppress_notifications);
        refresh_rows();
    }
    // on_color_changed takes precedence: when set, on_component_changed is not called. The copy
    // stays valid if the handler replaces the member, and no member is read afterwards.
    if (on_color_changed) {
        const auto callback = on_color_changed;
        callback(hue, saturation, value, commit);
        return;
    }
    // Taken before the loop so that all three reports describe the same colour even if a callback
    // calls set_color. The member is tested on each turn because a callback may clear it.
    const float reported[3] = {hue, saturation, value};
    for (std::size_t i = 0; i < 3; ++i) {
        if (!on_component_changed) break;
        const auto callback = on_component_changed;
        callback(i, reported[i], commit);
    }
}

}  // namespace velmar::gamedev::engine::gui
