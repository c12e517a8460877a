/*
 * Lays out and runs a strip of menus, buttons and labels. Each frame update_and_draw measures the
 * entries, places them from both ends, hands the pointer to the menus and then to the buttons, and
 * paints the buttons and labels last. layout_revision is the guard they share: adding or clearing
 * entries raises it, and a frame stops once it differs from the value read at its start, because
 * references into entries may be dead by then. open_menu carries the menu with an open list from
 * one frame to the next and decides who gets the pointer.
 */
#include "gui/gui_menu_bar.h"

#include <algorithm>

#include "gui/snapped_drawing.h"
#include "gui/state_record.h"

namespace velmar::gamedev::gui {

namespace {
// The sum is clamped as an int before it is narrowed, so a channel saturates instead of wrapping:
// 70 with -25 gives 45, and 250 with 20 gives 255, not 14.
std::uint8_t channel_plus(std::uint8_t base, int delta) {
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(base) + delta, 0, 255));
}
}  // namespace

bool gui_menu_bar::over_entry(float px, float py) const {
    // Tests against the x and width of the last layout pass; a new entry has width 0 until
    // update_and_draw has run. Both edges count as inside.
    if (!(y <= py && py <= y + h)) return false;
    for (const entry& e : entries)
        if (e.x <= px && px <= e.x + e.width) return true;
    return false;
}

// Padding and the gaps between entries do not count, so a caller can treat a press there as one on
// the bar's empty part.
bool gui_menu_bar::contains(float px, float py) const { return visible && over_entry(px, py); }

void gui_menu_bar::set_font(const core::font* f) {
    // The pointer is stored, not the font, so the font must outlive the bar. A null is handed to
    // the existing menus too, whereas add_menu passes on only a font that is set.
    font = f;
    for (entry& e : entries)
        if (e.menu) e.menu->font = f;
}

gui_dropdown* gui_menu_bar::add_menu(const std::string& title, const std::vector<std::string>& items,
                                     std::function<void(int)> on_select, float width) {
    entry e;
    e.kind = 0;
    e.fixed_width = width;
    e.menu = std::make_unique<gui_dropdown>();
    // The dropdown lives on the heap, so this pointer stays good when the entry moves into the
    // vector and when the vector grows. It ends with clear().
    gui_dropdown* d = e.menu.get();
    d->label = title;
    d->set_options(items);
    d->show_selection = false;
    d->notify_reselect = true;
    d->attached = true;
    if (font) d->font = font;
    if (on_select) d->on_change = std::move(on_select);
    entries.push_back(std::move(e));
    ++layout_revision;
    return d;
}

int gui_menu_bar::add_button(const std::string& text, std::function<void()> action, float width,
                             bool right_aligned, std::array<float, 3> text_color,
                             std::array<std::uint8_t, 3> active_color, std::array<std::uint8_t, 3> normal_color) {
    entry e;
    e.kind = 1;
    e.text = text;
    e.action = std::move(action);
    e.fixed_width = width;
    e.right_aligned = right_aligned;
    e.text_color = text_color;
    e.active_color = active_color;
    e.normal_color = normal_color;
    entries.push_back(std::move(e));
    ++layout_revision;
    // The index is the entry's place in the vector; it holds as later entries are appended and is
    // void after clear().
    return static_cast<int>(entries.size()) - 1;
}

int gui_menu_bar::add_label(const std::string& text) {
    entry e;
    e.kind = 2;
    e.label = text;
    entries.push_back(std::move(e));
    ++layout_revision;
    return static_cast<int>(entries.size()) - 1;
}

void gui_menu_bar::clear() {
    // The entries own the menus, so this pointer would dangle after the next line, and
    // has_overlay() would follow it.
    open_menu = nullptr;
    entries.clear();
    ++layout_revision;
}

void gui_menu_bar::draw_overlay(const frame_context& ctx) {
    if (open_menu && open_menu->has_overlay()) open_menu->draw_overlay(ctx);
}

// A click is a press over the button and a later release over it, with e.pressed holding the press
// between frames. The result is false only when the action changed layout_revision; an action that
// leaves the entries alone lets the caller's loop go on.
bool gui_menu_bar::button_input(std::size_t index, const core::mouse_state* p, bool enabled) {
    entry& e = entries[index];
    // Dropping the latch here means a press begun before a menu opened cannot fire once the menu
    // has closed.
    if (!enabled) {
        e.pressed = e.hovered = false;
        return true;
    }
    bool over = false;
    if (p) {
        over = e.x <= p->x && p->x <= e.x + e.width && y <= p->y && p->y <= y + h;
        if (over && p->pressed[0]) e.pressed = true;
        if (p->released[0]) {
            if (e.pressed && over && e.action) {
                // The entry's state is settled before the action runs, because e may refer to a
                // destroyed entry afterwards.
                e.pressed = false;
                e.hovered = over;
                // A copy: the action may clear or rebuild this bar's entries.
                auto action = e.action;
                const unsigned rev = layout_revision;
                action();
                return layout_revision == rev;
            }
            e.pressed = false;
        }
        // While the button is held, leaving and coming back keeps the press; the latch goes once
        // the button is up away from the entry.
        if (!p->down[0] && !over) e.pressed = false;
    }
    e.hovered = over;
    return true;
}

void gui_menu_bar::update_and_draw(const frame_context& ctx) {
    if (!visible) return;
    // Compared after each menu and each button action to learn whether a callback rebuilt the
    // entries.
    const unsigned rev = layout_revision;
    core::pixel_data* s = ctx.surface;
    if (s) {
        fill_rect_snapped(s, x, y, x + w, y + h, background[0], background[1], background[2], background[3]);
        if (draw_border) {
            const auto& b = border_color;
            fill_rect_snapped(s, x, y, x + w, y + 1, b[0], b[1], b[2], b[3]);
            fill_rect_snapped(s, x, y + h - 1, x + w, y + h, b[0], b[1], b[2], b[3]);
            fill_rect_snapped(s, x, y, x + 1, y + h, b[0], b[1], b[2], b[3]);
            fill_rect_snapped(s, x + w - 1, y, x + w, y + h, b[0], b[1], b[2], b[3]);
        }
    }
    float left_sum = 0.0f, right_sum = 0.0f;
    int left_count = 0, right_count = 0;
    // A fixed width above 0.001 wins over measuring. Otherwise a menu gets at least menu_width,
    // and text gets its padding on both sides: a button text 40 wide with padding 6 makes 52.
    // Without a font the defaults stand in.
    for (entry& e : entries) {
        float width = 0.0f;
        if (e.fixed_width > 0.001f)
            width = e.fixed_width;
        else if (e.kind == 0 && e.menu)
            width = std::max(e.menu->preferred_width(), menu_width);
        else if (e.kind == 0 || e.kind == 1)
            width = font ? font->measure_text(e.kind == 1 ? e.text : std::string()).w + 2 * button_padding
                         : default_width;
        else
            width = font ? font->measure_text(e.label).w + 2 * label_padding : menu_width;
        e.width = width;
        if (e.menu) e.menu->set_size(width, h);
        (e.right_aligned ? right_sum : left_sum) += width;
        ++(e.right_aligned ? right_count : left_count);
    }
    // n entries have n - 1 gaps: widths 50, 60 and 70 with spacing 6 sum to 180 + 12 = 192.
    if (left_count > 1) left_sum += spacing * static_cast<float>(left_count - 1);
    if (right_count > 1) right_sum += spacing * static_cast<float>(right_count - 1);
    if (auto_width) w = std::max(0.0f, outer_padding + left_sum + right_sum + outer_padding);

    float cx = x + outer_padding;
    bool first = true;
    for (entry& e : entries) {
        if (e.right_aligned) continue;
        if (!first) cx += spacing;
        first = false;
        e.x = cx;
        cx += e.width;
    }
    // The right group is filled backwards from the far edge, so the entry added last stands
    // outermost and the group still reads in the order it was added.
    cx = x + w - outer_padding;
    first = true;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->right_aligned) continue;
        if (!first) cx -= spacing;
        first = false;
        cx -= it->width;
        it->x = cx;
    }
    for (entry& e : entries)
        if (e.menu) {
            e.menu->x = e.x;
            e.menu->y = y;
        }

    // Menus. A callback that changes the entries ends the frame at once: nothing of them is touched after.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        gui_dropdown* menu = entries[i].menu.get();
        if (!menu) continue;
        frame_context local = ctx;
        // While one menu is open the others run without a pointer, so a click on the open list
        // cannot also open a neighbour beneath it.
        if (open_menu && open_menu != menu) local.pointer = nullptr;
        menu->update_and_draw(local);
        if (layout_revision != rev) return;
    }
    // The menu already open keeps its place as long as its list is showing; only otherwise does
    // the first menu with an open list take over.
    gui_dropdown* open_now = nullptr;
    if (open_menu && open_menu->has_overlay()) {
        open_now = open_menu;
    } else {
        for (entry& e : entries)
            if (e.menu && e.menu->has_overlay()) {
                open_now = e.menu.get();
                break;
            }
    }
    // A menu open as the frame began took its click, the one that closed it too.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].kind == 1 && !button_input(i, ctx.pointer, open_now == nullptr && open_menu == nullptr))
            return;
    if (open_menu && open_menu != open_now) open_menu->close_popup();
    // Stored only after the buttons have run, since their test needs the menu that was open when
    // the frame began.
    open_menu = open_now;

    // Layout and input above run without a surface too; only painting is left from here.
    if (!s) return;
    for (const entry& e : entries)
        if (e.kind == 1) draw_button(s, e);
    if (font)
        for (const entry& e : entries)
            if (e.kind == 2 && !e.label.empty()) {
                const float th = font->measure_text(e.label).h;
                font->draw_text(s, e.label, e.x + label_padding, y + (h - th) / 2.0f, 1, 1, 1, 1);
            }
}

void gui_menu_bar::draw_button(core::pixel_data* s, const entry& e) const {
    const auto& base = e.active ? e.active_color : e.normal_color;
    // Pressed wins over hovered: a base of 70 is drawn as 45 when pressed and as 90 when only
    // hovered.
    const int delta = e.pressed ? press_delta : (e.hovered ? hover_delta : 0);
    fill_rect_snapped(s, e.x, y, e.x + e.width, y + h, channel_plus(base[0], delta), channel_plus(base[1], delta),
                      channel_plus(base[2], delta), 210);
    // The outline is derived from the base colour and not from the shifted one, so it stays the
    // same under hover and press.
    if (e.active) {
        const std::uint8_t r = channel_plus(base[0], 30), g = channel_plus(base[1], 30), b = channel_plus(base[2], 30);
        fill_rect_snapped(s, e.x, y, e.x + e.width, y + 1, r, g, b, 230);
        fill_rect_snapped(s, e.x, y + h - 1, e.x + e.width, y + h, r, g, b, 230);
        fill_rect_snapped(s, e.x, y, e.x + 1, y + h, r, g, b, 230);
        fill_rect_snapped(s, e.x + e.width - 1, y, e.x + e.width, y + h, r, g, b, 230);
    }
    if (font && !e.text.empty()) {
        const core::text_size size = font->measure_text(e.text);
        font->draw_text(s, e.text, e.x + (e.width - size.w) / 2.0f, y + (h - size.h) / 2.0f, e.text_color[0],
                        e.text_color[1], e.text_color[2], 1.0f);
    }
}

// Lists the values the bar's picture depends on, so that gui_panel can compare two records and
// keep its drawn buffer. A new field that affects drawing must be added here, or a kept picture
// would not show its change. A menu that cannot be recorded makes the whole record fail.
bool gui_menu_bar::record_state(state_record& out) const {
    record_base_state(out);
    out.add(static_cast<std::uint64_t>(entries.size()));
    for (const entry& e : entries) {
        out.add(e.kind);
        out.add(e.right_aligned);
        out.add(e.fixed_width);
        out.add(e.x);
        out.add(e.width);
        out.add(static_cast<const void*>(e.menu.get()));
        if (e.menu && !e.menu->record_state(out)) return false;
        out.add(e.text);
        out.add(e.text_color);
        out.add(e.active);
        out.add(e.active_color);
        out.add(e.normal_color);
        out.add(e.pressed);
        out.add(e.hovered);
        out.add(e.label);
    }
    out.add(layout_revision);
    out.add_font(font);
    out.add(outer_padding);
    out.add(spacing);
    out.add(menu_width);
    out.add(default_width);
    out.add(button_padding);
    out.add(label_padding);
    out.add(hover_delta);
    out.add(press_delta);
    out.add(background);
    out.add(border_color);
    out.add(static_cast<const void*>(open_menu));
    out.add(draw_border);
    out.add(auto_width);
    return true;
}

}  // namespace velmar::gamedev::gui
