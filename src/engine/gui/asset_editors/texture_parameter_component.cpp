/*
 * Shows texture parameters as rows of editable controls and turns them back into a parameter list.
 * build creates a fixed pool of hidden controls, and set_rows then assigns slot i to row i and
 * records in origins_ what each row was loaded from. Edits arrive through the control callbacks or
 * through set_value, set_color and adjust_parameter. collect_parameters compares with origins_, so
 * that a row nobody touched goes back exactly as it came, with its type and full precision. Rows
 * past slot_count have no controls but are still collected.
 */
#include "engine/gui/asset_editors/texture_parameter_component.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "core/typed_number.h"
#include "engine/gui/asset_editors/fire_callback.h"
#include "engine/gui/components/control_placement.h"
#include "engine/gui/components/texture_color_swatch_control.h"
#include "gui/gui_button.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"

namespace velmar::gamedev::engine::gui {

namespace {

// The order matches component(): index 0 is the hue, 1 the saturation, 2 the brightness.
constexpr const char* colour_suffixes[3] = {"_h", "_s", "_v"};
constexpr float change_threshold = 0.0001f;

float& component(texture_parameter_row& row, std::size_t c) {
    return c == 0 ? row.hue : c == 1 ? row.saturation : row.brightness;
}

float component(const texture_parameter_row& row, std::size_t c) {
    return c == 0 ? row.hue : c == 1 ? row.saturation : row.brightness;
}

// Unlike ==, this tells 0.0 from -0.0 and finds a NaN equal to itself, so a loaded component
// counts as unchanged whatever its value.
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool is_scalar(const texture_parameter_row& row) { return !row.is_color && !row.is_choice; }

// A row's scalar from a parameter: int rows round floats, float rows convert ints; strings count as none.
float resolve_scalar(const texture_parameter_row& row, const parameter* p) {
    float v = row.integer ? static_cast<float>(truncate_to_int(row.value)) : row.value;
    if (!p) return v;
    if (const auto* i = std::get_if<std::int32_t>(&p->value)) return static_cast<float>(*i);
    if (const auto* f = std::get_if<float>(&p->value))
        return row.integer ? static_cast<float>(round_half_away_to_int(*f)) : *f;
    return v;
}

// False for a missing parameter and for a string, so both leave the row on its own default.
bool numeric(const parameter* p) { return p && !std::holds_alternative<std::string>(p->value); }

}  // namespace

// Draws nothing; the control exists to catch the wheel while the pointer is over the rows.
void texture_parameter_scroll_area::update_and_draw(const toolkit::frame_context& ctx) {
    if (!visible || !ctx.pointer) return;
    const core::mouse_state& p = *ctx.pointer;
    if (!contains(p.x, p.y) || p.wheel_y == 0.0f) return;
    fire(on_wheel, p.wheel_y);
}

// The text is for display and loses digits: 0.123456 becomes "0.1235". That is why the slider,
// where there is one, is read instead of the field.
std::string texture_parameter_component::display_text(const texture_parameter_row& row, float v) {
    if (row.integer) return fmt::format("{}", round_half_away_to_int(v));
    return fmt::format("{:.4g}", v);
}

// Each slot gets one control of every kind, all hidden, because a row's kind is not known until
// set_rows. The callbacks capture this and the slot index, so the component must stay alive at the
// same address for as long as the controls can call it.
void texture_parameter_component::build(toolkit::gui_panel& host, const editor_component_context& context) {
    parent = &host;
    const core::font* font = context.font;
    for (std::size_t i = 0; i < slot_count; ++i) {
        toolkit::gui_label* label = host.add_label(0.0f, 0.0f);
        label->set_size(90.0f, 18.0f);
        label->draw_background = false;
        label->font = font;
        label->visible = false;
        labels[i] = label;

        toolkit::gui_input_box* field = host.add_input_box(0.0f, 0.0f);
        field->set_size(100.0f, 24.0f);
        field->set_input_mode(1);
        field->font = font;
        field->visible = false;
        // The committed text is ignored here because value_typed reads it from the field.
        field->set_on_commit([this, i](const std::string&) { value_typed(i); });
        value_fields[i] = field;

        toolkit::gui_slider* slider = host.add_slider(0.0f, 0.0f);
        slider->set_size(150.0f, 28.0f);
        slider->font = font;
        slider->value_box.font = font;
        slider->visible = false;
        // A drag reports uncommitted changes, and the release then reports one committed change.
        slider->set_on_change([this, i](float v) { slider_moved(i, v); });
        slider->set_on_release([this, i](float) { committed(i); });
        sliders[i] = slider;

        toolkit::gui_dropdown* dropdown = host.add_dropdown(0.0f, 0.0f);
        dropdown->set_size(180.0f, 24.0f);
        dropdown->font = font;
        dropdown->visible = false;
        dropdown->set_on_change([this, i](int) { committed(i); });
        choice_dropdowns[i] = dropdown;

        toolkit::gui_button* button = host.add_button(0.0f, 0.0f);
        button->set_size(76.0f, 24.0f);
        button->set_text("Edit");
        button->font = font;
        button->visible = false;
        button->set_on_click([this, i] { fire(on_edit_color, i); });
        edit_buttons[i] = button;

        TextureColorSwatchControl* swatch = add_color_swatch(host, 0.0f, 0.0f);
        swatch->set_size(46.0f, 24.0f);
        swatch->visible = false;
        swatch->set_on_click([this, i] { fire(on_edit_color, i); });
        swatches[i] = swatch;
    }
    scroll_area = host.add<texture_parameter_scroll_area>(0.0f, 176.0f);
    scroll_area->set_size(400.0f, 280.0f);
    scroll_area->on_wheel = [this](float wheel) {
        // A wheel step moves 28 pixels, and a positive one scrolls back: from 60, one step gives
        // 32 and three steps stop at 0. The upper limit depends on the height of the view, so
        // layout_texture_editor_panels applies it.
        scroll_offset = std::max(0.0f, scroll_offset - 28.0f * wheel);
        fire(on_scrolled);
    };
}

void texture_parameter_component::set_visible(bool v) {
    show_control(scroll_area, v);
    // Showing stops at the scroll area, since which row controls belong on screen depends on each
    // row's kind and position.
    if (v) return;
    for (std::size_t i = 0; i < slot_count; ++i) {
        show_control(labels[i], false);
        show_control(value_fields[i], false);
        show_control(sliders[i], false);
        show_control(choice_dropdowns[i], false);
        show_control(edit_buttons[i], false);
        show_control(swatches[i], false);
    }
}

// Drops the control pointers only: rows, origins_ and scroll_offset keep their contents.
void texture_parameter_component::detach() {
    parent = nullptr;
    labels = {};
    value_fields = {};
    sliders = {};
    choice_dropdowns = {};
    edit_buttons = {};
    swatches = {};
    scroll_area = nullptr;
}

void texture_parameter_component::set_font(const core::font* font) {
    for (std::size_t i = 0; i < slot_count; ++i) {
        if (labels[i]) labels[i]->font = font;
        if (value_fields[i]) value_fields[i]->font = font;
        if (sliders[i]) {
            sliders[i]->font = font;
            sliders[i]->value_box.font = font;
        }
        if (choice_dropdowns[i]) choice_dropdowns[i]->font = font;
        if (edit_buttons[i]) edit_buttons[i]->font = font;
    }
}

// Loads in two passes: first the stored values are merged into rows and origins_, then the slots
// are filled from the result. Replacing origins_ also clears the edited flags, so edits not
// collected before this call are lost.
void texture_parameter_component::set_rows(const std::vector<texture_parameter_row>& new_rows,
                                           const parameter_list& values) {
    rows = new_rows;
    origins_.assign(rows.size(), row_origin{});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        texture_parameter_row& row = rows[i];
        row_origin& origin = origins_[i];
        if (row.is_color) {
            for (std::size_t c = 0; c < 3; ++c) {
                // A colour is stored as three parameters: the key "tint" reads "tint_h", "tint_s"
                // and "tint_v". Any of them that is missing or a string keeps the row's own
                // component.
                const parameter* p = find_parameter(values, row.color_key + colour_suffixes[c]);
                if (numeric(p)) {
                    // The whole parameter is kept, not just its number, so an integer 1 is not
                    // written back as a float.
                    origin.components[c] = *p;
                    const auto* f = std::get_if<float>(&p->value);
                    component(row, c) = f ? *f : static_cast<float>(std::get<std::int32_t>(p->value));
                }
                // Taken after the merge: this is the reference that collect_parameters compares
                // with to find a changed component.
                origin.colour[c] = component(row, c);
            }
        } else {
            const parameter* p = find_parameter(values, row.name);
            if (numeric(p)) origin.scalar = *p;
            // The control may show a converted value while origin.scalar keeps the stored one. An
            // integer row loaded with 2.6 works with 3, yet 2.6 is written back until the row is
            // edited.
            origin.value = resolve_scalar(row, numeric(p) ? p : nullptr);
        }
    }
    for (std::size_t i = 0; i < slot_count; ++i) {
        const bool exists = i < rows.size();
        const texture_parameter_row* row = exists ? &rows[i] : nullptr;
        if (toolkit::gui_label* l = labels[i]) {
            l->visible = exists;
            if (exists) l->set_text(row->name);
        }
        const bool scalar = exists && is_scalar(*row);
        show_control(value_fields[i], scalar);
        show_control(sliders[i], scalar);
        if (scalar) {
            const float v = origins_[i].value;
            if (value_fields[i]) value_fields[i]->set_text(display_text(*row, v));
            if (toolkit::gui_slider* s = sliders[i]) {
                s->clamp_to_range = true;
                // A range without extent is widened by one: a minimum and maximum of 5 become 5 to
                // 6.
                s->set_range(row->min_value, row->max_value > row->min_value ? row->max_value : row->min_value + 1.0f);
                s->set_value(v);
            }
        }
        const bool choice = exists && row->is_choice;
        if (toolkit::gui_dropdown* d = choice_dropdowns[i]) {
            d->visible = choice;
            if (choice) {
                d->set_options(row->options);
                const int value = static_cast<int>(origins_[i].value);
                const auto it = std::find(row->option_values.begin(), row->option_values.end(), value);
                // With option values {4, 8, 16}, a value of 8 selects index 1, while 5 is not
                // listed and shows index 0. A stored 5 still survives collect_parameters as long
                // as the row is not edited.
                d->set_selected_index(it == row->option_values.end()
                                          ? 0
                                          : static_cast<int>(it - row->option_values.begin()));
            }
        }
        const bool colour = exists && row->is_color;
        if (toolkit::gui_button* b = edit_buttons[i]) {
            b->visible = colour;
            if (colour) b->set_text("Edit");
        }
        if (TextureColorSwatchControl* s = swatches[i]) {
            s->visible = colour;
            if (colour) s->set_hsv(row->hue, row->saturation, row->brightness);
        }
    }
}

// The index i must be a valid row. Without a dropdown the first option counts, an index outside
// the options is clamped to the nearest end, and without option values the row's default is used.
int texture_parameter_component::choice_value(std::size_t i) const {
    const texture_parameter_row& row = rows[i];
    const int index = i < slot_count && choice_dropdowns[i] ? choice_dropdowns[i]->selected_index : 0;
    if (row.option_values.empty()) return truncate_to_int(row.value);
    const int last = static_cast<int>(row.option_values.size()) - 1;
    return row.option_values[static_cast<std::size_t>(std::clamp(index, 0, last))];
}

std::string texture_parameter_component::value_text(std::size_t i) const {
    if (i >= rows.size()) return {};
    const texture_parameter_row& row = rows[i];
    if (row.is_choice) return fmt::format("{}", choice_value(i));
    if (i >= slot_count) return {};
    // Formatted from the slider, so the result is rounded for display; scalar_value gives the full
    // number.
    if (!row.is_color && sliders[i]) return display_text(row, sliders[i]->value);
    return value_fields[i] ? value_fields[i]->text : std::string();
}

// From here on collect_parameters reads the row's control instead of its stored parameter.
void texture_parameter_component::mark_edited(std::size_t i) {
    if (i < origins_.size()) origins_[i].edited = true;
}

void texture_parameter_component::set_value(std::size_t i, float v) {
    if (i >= rows.size() || i >= slot_count) return;
    if (value_fields[i]) value_fields[i]->set_text(display_text(rows[i], v));
    if (sliders[i]) sliders[i]->set_value(v);
    // Marked only if a control took the value; otherwise the row would be collected as edited with
    // nothing new to read.
    if (value_fields[i] || sliders[i]) mark_edited(i);
}

// No edited flag is needed, since collect_parameters finds colour changes by comparing components.
void texture_parameter_component::set_color(std::size_t i, float hue, float saturation, float brightness) {
    if (i < rows.size()) {
        rows[i].hue = hue;
        rows[i].saturation = saturation;
        rows[i].brightness = brightness;
    }
    if (i < slot_count && swatches[i]) swatches[i]->set_hsv(hue, saturation, brightness);
}

// The index i must be a valid row. A choice row passes through its text and gives the chosen
// option's value; the result is empty if the text holds no finite number.
std::optional<float> texture_parameter_component::scalar_value(std::size_t i) const {
    const texture_parameter_row& row = rows[i];
    // The slider holds what was typed or dragged in full; the field shows it rounded.
    if (is_scalar(row) && i < slot_count && sliders[i]) {
        const float v = sliders[i]->value;
        return row.integer ? static_cast<float>(round_half_away_to_int(v)) : v;
    }
    float v = 0.0f;
    if (core::parse_finite_float(value_text(i), v)) return v;
    return std::nullopt;
}

float texture_parameter_component::read_float(const std::string& name, float fallback) const {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].name != name) continue;
        return scalar_value(i).value_or(fallback);
    }
    return fallback;
}

// Changes one parameter by name and returns true only if it counts as changed, adding an
// "old->new" note when changes is given. Colour components are searched before the row names. It
// does not call notify itself.
bool texture_parameter_component::adjust_parameter(const std::string& name, float target,
                                                   std::vector<std::string>* changes) {
    if (!std::isfinite(target)) return false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        texture_parameter_row& row = rows[i];
        if (!row.is_color) continue;
        for (std::size_t c = 0; c < 3; ++c) {
            if (name != row.color_key + colour_suffixes[c]) continue;
            // A target of 1.4 for a saturation of 0.5 is limited to 1 and noted as "tint_s 0.5->1"
            // for the key "tint".
            const float x = std::clamp(target, 0.0f, 1.0f);
            const float old = component(row, c);
            if (std::fabs(old - x) < change_threshold) return false;
            component(row, c) = x;
            set_color(i, row.hue, row.saturation, row.brightness);
            if (changes) changes->push_back(fmt::format("{} {:.3g}->{:.3g}", name, old, x));
            return true;
        }
    }
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const texture_parameter_row& r) { return r.name == name; });
    if (it == rows.end()) return false;
    const std::size_t i = static_cast<std::size_t>(it - rows.begin());
    const texture_parameter_row& row = *it;
    if (row.is_choice) {
        const int old = choice_value(i);
        const int wanted = round_half_away_to_int(target);
        const auto pos = std::find(row.option_values.begin(), row.option_values.end(), wanted);
        // A target that is not one of the options is refused rather than moved to the nearest one.
        if (pos == row.option_values.end() || wanted == old) return false;
        if (i < slot_count && choice_dropdowns[i]) {
            choice_dropdowns[i]->set_selected_index(static_cast<int>(pos - row.option_values.begin()));
            mark_edited(i);
        }
        if (changes) changes->push_back(fmt::format("{} {}->{}", name, old, wanted));
        return true;
    }
    const float old = read_float(name, row.value);
    // The minimum is tested first, which keeps the result defined even if max_value lies below
    // min_value, where std::clamp would not be.
    const float wanted = target < row.min_value ? row.min_value : target > row.max_value ? row.max_value : target;
    if (std::fabs(old - wanted) < change_threshold) return false;
    set_value(i, wanted);
    if (changes) changes->push_back(fmt::format("{} {:.3g}->{:.3g}", name, old, wanted));
    return true;
}

// Writes the rows in order, a colour as three parameters. On false, out already holds the rows
// before the one that failed, so the caller must not use it as a full list.
bool texture_parameter_component::collect_parameters(parameter_list& out) const {
    out.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const texture_parameter_row& row = rows[i];
        const row_origin* origin = i < origins_.size() ? &origins_[i] : nullptr;
        if (row.is_color) {
            for (std::size_t c = 0; c < 3; ++c) {
                const float v = component(row, c);
                // Decided for each component on its own: changing the hue leaves a stored
                // saturation and brightness exactly as loaded.
                if (origin && origin->components[c] && same_bits(v, origin->colour[c])) {
                    out.push_back(*origin->components[c]);
                } else {
                    out.push_back({row.color_key + colour_suffixes[c], v});
                }
            }
            continue;
        }
        // An untouched row returns its stored parameter. Without one it writes the default that
        // set_rows resolved, in the type that fits the row.
        if (origin && !origin->edited) {
            if (origin->scalar) {
                out.push_back(*origin->scalar);
            } else if (row.is_choice) {
                out.push_back({row.name, choice_value(i)});
            } else if (row.integer) {
                out.push_back({row.name, truncate_to_int(origin->value)});
            } else {
                out.push_back({row.name, origin->value});
            }
            continue;
        }
        if (row.is_choice) {
            out.push_back({row.name, choice_value(i)});
            continue;
        }
        if (i < slot_count && sliders[i]) {
            // Dereferencing is sound here: colour and choice rows have already left the loop, and
            // for a scalar row with a slider scalar_value returns a number.
            const float v = *scalar_value(i);
            if (row.integer) out.push_back({row.name, round_half_away_to_int(v)});
            else out.push_back({row.name, v});
            continue;
        }
        const std::string text = value_text(i);
        // Reached by edited rows without a slider. An empty text leaves the parameter out, while a
        // text that does not parse fails the whole collection.
        if (text.empty()) continue;
        if (row.integer) {
            std::int32_t v = 0;
            if (!core::parse_int32(text, v)) return false;
            out.push_back({row.name, v});
        } else {
            float v = 0.0f;
            if (!core::parse_finite_float(text, v)) return false;
            out.push_back({row.name, v});
        }
    }
    return true;
}

// commit is false while a slider is being dragged and true once an edit is finished.
void texture_parameter_component::notify(bool commit) { fire(on_value_changed, commit); }

// The slider has to take the typed number before notify, because a listener that collects the
// parameters reads the slider, not the field. A text that does not parse still marks the row and
// notifies, and the slider's earlier value then counts.
void texture_parameter_component::value_typed(std::size_t i) {
    toolkit::gui_input_box* field = value_fields[i];
    float v = 0.0f;
    // A text without a finite number leaves the slider as it was.
    if (field && sliders[i] && !field->text.empty() && core::parse_finite_float(field->text, v)) sliders[i]->set_value(v);
    mark_edited(i);
    notify(true);
}

void texture_parameter_component::slider_moved(std::size_t i, float v) {
    if (i < rows.size() && value_fields[i]) value_fields[i]->set_text(display_text(rows[i], v));
    mark_edited(i);
    notify(false);
}

// Shared by the slider's release and the dropdown's change; both controls already hold the new
// value, so only the flag and the notification remain.
void texture_parameter_component::committed(std::size_t i) {
    mark_edited(i);
    notify(true);
}

}  // namespace velmar::gamedev::engine::gui
