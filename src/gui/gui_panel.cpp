/*
 * Runs a movable, resizable panel that draws its children into a buffer of its own and blends that
 * onto the surface with shadows and edges. A frame in update_and_draw measures the content,
 * derives the viewport from it, applies moving, scrolling and Tab, and then either keeps the
 * buffer, when a record of its state equals the last one, or runs the children with the header
 * last. Scroll clamping and child placement need a current viewport, so it is computed anew after
 * steps that may change the size. child_overlay_owner remembers the child with an open popup,
 * which then has the pointer to itself.
 */
#include "gui/gui_panel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/rect_drawing.h"
#include "core/row_blend.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_button.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_slider.h"
#include "gui/gui_tree_view.h"
#include "gui/keyboard_focus.h"
#include "gui/snapped_drawing.h"
#include "gui/surface_row_bands.h"
#include "platform/key_codes.h"

namespace velmar::gamedev::gui {

namespace {

// The buffer follows the panel's size within what an image may be.
int buffer_side(float v) {
    // Written as a negation so that NaN lands here along with sizes below 1. The upper limit is
    // tested before the cast, because converting a float too large for int is undefined. A side of
    // 200.2 gives 201.
    if (!(v >= 1.0f)) return 1;
    if (v >= static_cast<float>(core::max_image_side)) return core::max_image_side;
    return std::max(1, static_cast<int>(std::ceil(v)));
}

// The edges count as inside, and a NaN coordinate makes the result false.
bool inside(float px, float py, float x0, float y0, float x1, float y1) {
    return x0 <= px && px <= x1 && y0 <= py && py <= y1;
}

// std::clamp would hand a NaN back, so it is caught first.
float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

// The bound is raised to at least 0 because std::clamp requires the low end not to exceed the high
// one.
float clamp_range(float v, float hi) {
    if (std::isnan(v)) return 0.0f;
    return std::clamp(v, 0.0f, std::max(0.0f, hi));
}

// No press, release, double click, wheel or motion, no key edge and no typed text: input under which the
// toolkit's controls change nothing that they already showed.
bool quiet_input(const core::mouse_state* p, const runtime::keyboard_state* kb) {
    // A missing pointer or keyboard counts as quiet, and so does a button merely held down;
    // record_head therefore stores which buttons are down.
    if (p) {
        for (int b = 0; b < 3; ++b)
            if (p->pressed[b] || p->released[b] || p->double_clicked[b]) return false;
        if (p->wheel_x != 0.0f || p->wheel_y != 0.0f || p->dx != 0.0f || p->dy != 0.0f) return false;
    }
    if (kb) {
        if (!kb->text_input.empty()) return false;
        for (const auto& entry : kb->keys)
            if (entry.second.pressed || entry.second.released) return false;
    }
    return true;
}

}  // namespace

// Building the header at once gives title_entry and close_entry their indexes before a caller can
// set a title or add children.
gui_panel::gui_panel() { ensure_header_menu(); }

gui_panel::~gui_panel() {
    // The panel may still be on offer as the target of a Tab press, and that offer must not
    // outlive it.
    withdraw_tab_target(this);
    // The callback goes before the children, so nothing run by their destruction can reach it
    // through the panel.
    on_close = nullptr;
    for (child& c : children) c.control.reset();
}

// A nested panel reports its child's popup as its own, so each enclosing panel in turn treats it
// as the popup's owner.
bool gui_panel::has_overlay() const { return child_overlay_owner && child_overlay_owner->has_overlay(); }

void gui_panel::ensure_header_menu() {
    if (header) return;
    auto bar = std::make_unique<gui_menu_bar>();
    // A plain pointer beside the owning one in children; the header is an ordinary child that
    // other methods pick out by comparing against it.
    header = bar.get();
    children.push_back(child{std::move(bar), 0.0f, 0.0f, true});
    // place_child sets the header's width from the panel, so the bar must not shrink itself to its
    // entries.
    header->auto_width = false;
    header->draw_border = false;
    header->outer_padding = 0.0f;
    header->spacing = 0.0f;
    header->background = {30, 34, 50, 235};
    header->border_color = {88, 104, 170, 220};
    title_entry = header->add_label(title);
    close_entry = header->add_button(
        "\xE2\x9C\x96",
        [this] {
            if (on_close) {
                // The callback runs from a copy, so it may replace or clear on_close while it
                // runs. When one is set, the panel does not hide itself; the callback decides.
                auto callback = on_close;
                callback();
            } else {
                visible = false;
            }
        },
        24.0f, true, {1.0f, 1.0f, 1.0f}, {90, 110, 85}, {70, 70, 110});
}

void gui_panel::set_title(const std::string& value) {
    title = value;
    ensure_header_menu();
    // The header's entries can be changed from outside, so the stored index is checked for range
    // and kind before the label is written.
    if (title_entry >= 0 && title_entry < static_cast<int>(header->entries.size()) &&
        header->entries[title_entry].kind == 2) {
        header->entries[title_entry].label = value;
        // Also ends the header's current pass if the title is set from one of its own callbacks.
        ++header->layout_revision;
    }
}

void gui_panel::set_header_visible(bool v) {
    header_visible = v;
    // Content starts 4 units below the header, so a height of 24 gives 28, and at 0 when it is
    // hidden. The value is taken from header_height as it stands at this call.
    content_top = v ? header_height + 4.0f : 0.0f;
    ensure_header_menu();
    header->visible = v;
}

void gui_panel::set_min_size(float width, float height) {
    // Neither limit goes below 40. The panel's present size is left alone; the limits act in
    // move_and_resize.
    min_width = std::max(width, 40.0f);
    min_height = std::max(height, 40.0f);
}

gui_checkbox* gui_panel::add_checkbox(float cx, float cy) { return add<gui_checkbox>(cx, cy); }
gui_label* gui_panel::add_label(float cx, float cy) { return add<gui_label>(cx, cy); }
gui_button* gui_panel::add_button(float cx, float cy) { return add<gui_button>(cx, cy); }
gui_dropdown* gui_panel::add_dropdown(float cx, float cy) { return add<gui_dropdown>(cx, cy); }
gui_slider* gui_panel::add_slider(float cx, float cy) { return add<gui_slider>(cx, cy); }
gui_tree_view* gui_panel::add_tree_view(float cx, float cy) { return add<gui_tree_view>(cx, cy); }
gui_input_box* gui_panel::add_input_box(float cx, float cy) { return add<gui_input_box>(cx, cy); }
gui_panel* gui_panel::add_panel(float cx, float cy) { return add<gui_panel>(cx, cy); }

// The position is in content coordinates, before scrolling and padding, and place_child turns it
// into a place in the buffer. A control that is not a direct child is ignored.
void gui_panel::set_child_position(gui_control* control, float cx, float cy) {
    for (child& c : children)
        if (c.control.get() == control) {
            c.x = cx;
            c.y = cy;
            return;
        }
}

// A fixed child is placed from the panel's padding alone: it neither scrolls nor moves down by
// content_top, and it does not count towards the content's extent.
void gui_panel::set_child_fixed(gui_control* control, bool fixed) {
    for (child& c : children)
        if (c.control.get() == control) {
            c.fixed = fixed;
            return;
        }
}

void gui_panel::bring_child_to_front(gui_control* control) {
    // update_and_draw walks the children by index, and a reorder in mid-loop would run one child
    // twice and skip another. The request waits until the loop has ended.
    if (running_children_) {
        pending_child_front_.push_back(control);
        return;
    }
    auto it = std::find_if(children.begin(), children.end(), [&](const child& c) { return c.control.get() == control; });
    if (it == children.end() || it + 1 == children.end()) return;
    // Later children draw over earlier ones, so the front is the end of the vector. The others
    // keep their order: moving B in A B C D gives A C D B.
    std::rotate(it, it + 1, children.end());
}

// Padding larger than the panel gives an empty area, not a negative one, and content_top counts
// against the height only.
float gui_panel::avail_w() const { return std::max(0.0f, w - 2.0f * padding); }
float gui_panel::avail_h() const { return std::max(0.0f, h - 2.0f * padding - content_top); }

// A bar takes 6 units from the other direction and can so make the second bar necessary; the flags
// are repeated until they settle. Content of 100 by 120 in an area of 100 by 100 first needs only
// the vertical bar, which leaves a width of 94, so the horizontal one is needed too. The scroll
// ranges are then 6 and 26.
gui_panel::viewport gui_panel::compute_viewport() const {
    viewport v;
    const float aw = avail_w(), ah = avail_h();
    // The tolerance keeps rounding in the sums from raising a bar for content that just fits.
    v.need_h = content_width > aw + 0.001f;
    v.need_v = content_height > ah + 0.001f;
    for (int pass = 0; pass < 4; ++pass) {
        v.view_w = std::max(0.0f, aw - (v.need_v ? 6.0f : 0.0f));
        v.view_h = std::max(0.0f, ah - (v.need_h ? 6.0f : 0.0f));
        const bool nh = content_width > v.view_w + 0.001f;
        const bool nv = content_height > v.view_h + 0.001f;
        if (nh == v.need_h && nv == v.need_v) break;
        v.need_h = nh;
        v.need_v = nv;
        // If the last pass still changed a flag, the view is worked out once more so that it
        // agrees with the flags returned.
        if (pass == 3) {
            v.view_w = std::max(0.0f, aw - (v.need_v ? 6.0f : 0.0f));
            v.view_h = std::max(0.0f, ah - (v.need_h ? 6.0f : 0.0f));
        }
    }
    v.max_scroll_x = std::max(0.0f, content_width - v.view_w);
    v.max_scroll_y = std::max(0.0f, content_height - v.view_h);
    return v;
}

// The geometry is in the coordinates of x and y, as the incoming pointer is; draw_scroll_bars
// takes the panel's position off again for the buffer.
gui_panel::bar_geometry gui_panel::horizontal_bar(const viewport& v) const {
    bar_geometry g;
    if (!(v.need_h && v.max_scroll_x >= 0.0001f && v.view_w > 2.0f)) return g;
    g.shown = true;
    g.track_x0 = x + padding;
    g.track_y0 = y + padding + content_top + v.view_h - 4.0f;
    g.track_x1 = x + padding + v.view_w;
    g.track_y1 = y + padding + content_top + v.view_h;
    // The thumb is to the track as the view is to the content: a view of 94 over content of 188
    // gives 47. It stays at least 12 long so it can be grabbed, unless the view itself is shorter.
    g.thumb_length = std::min(v.view_w, std::max(12.0f, v.view_w * clamp01(v.view_w / content_width)));
    // The thumb travels only over the track it does not cover: with a track of 94, a thumb of 47
    // and half the range scrolled, it starts 23.5 in.
    const float t = v.max_scroll_x > 0.000001f ? scroll_x / v.max_scroll_x : 0.0f;
    g.thumb_start = g.track_x0 + (v.view_w - g.thumb_length) * t;
    return g;
}

// The same proportions downwards: a view 100 high over content of 400 gives a thumb of 25, and
// scroll_y 150 of 300 puts it 37.5 below the track's start.
gui_panel::bar_geometry gui_panel::vertical_bar(const viewport& v) const {
    bar_geometry g;
    if (!(v.need_v && v.max_scroll_y >= 0.0001f && v.view_h > 2.0f)) return g;
    g.shown = true;
    g.track_x0 = x + padding + v.view_w - 4.0f;
    g.track_y0 = y + padding + content_top;
    g.track_x1 = x + padding + v.view_w;
    g.track_y1 = y + padding + content_top + v.view_h;
    g.thumb_length = std::min(v.view_h, std::max(12.0f, v.view_h * clamp01(v.view_h / content_height)));
    const float t = v.max_scroll_y > 0.000001f ? scroll_y / v.max_scroll_y : 0.0f;
    g.thumb_start = g.track_y0 + (v.view_h - g.thumb_length) * t;
    return g;
}

void gui_panel::compute_content_extent() {
    const float aw = avail_w(), ah = avail_h();
    // With content equal to the area, compute_viewport finds no bar and no range, and the offsets
    // go back to 0.
    if (!scrollable) {
        content_min_x = content_min_y = 0.0f;
        scroll_x = scroll_y = 0.0f;
        content_width = aw;
        content_height = ah;
        return;
    }
    float min_x = std::numeric_limits<float>::max(), min_y = std::numeric_limits<float>::max();
    float right = 0.0f, bottom = 0.0f;
    bool any = false;
    for (const child& c : children) {
        // The header is fixed, so it is left out here along with hidden children.
        if (c.fixed || !c.control->visible) continue;
        any = true;
        // A child that fills the width is measured from the area, not from its w, which
        // place_child set from an earlier view.
        const float cw = c.control->fill_width ? std::max(0.0f, aw - c.x) : c.control->w;
        min_x = std::min(min_x, c.x);
        min_y = std::min(min_y, c.y);
        right = std::max(right, c.x + cw);
        bottom = std::max(bottom, c.y + c.control->h);
    }
    // Without a counted child the minima still hold the largest float and would spoil the sums
    // below.
    if (!any) min_x = min_y = 0.0f;
    // Children at negative positions widen the content: one at x -20 and 50 wide gives a minimum
    // of -20, a right end of 30 and an extent of 50. place_child takes the minimum off, so such a
    // child can be reached by scrolling.
    content_min_x = std::min(min_x, 0.0f);
    content_min_y = std::min(min_y, 0.0f);
    content_width = std::max(aw, std::max(0.0f, right - content_min_x));
    content_height = std::max(ah, std::max(0.0f, bottom - content_min_y));
}

// One clamp, to the viewport's range: clamping first to the content minus the whole area and then to the
// narrower view would let the view snap back by the bar's width.
void gui_panel::clamp_scroll(const viewport& v) {
    scroll_x = clamp_range(scroll_x, v.max_scroll_x);
    scroll_y = clamp_range(scroll_y, v.max_scroll_y);
}

// Gives the child its place in the panel's buffer. Hit tests through contains() rely on this, so
// it must run again after the scroll offset or the size has changed.
void gui_panel::place_child(child& c, const viewport& v) {
    gui_control* control = c.control.get();
    if (control == header) {
        control->h = header_height;
        control->w = std::max(0.0f, w - 2.0f * padding);
    }
    // Measured against the view, so the child leaves room for a vertical bar: a view of 94 and an
    // x of 10 give 84. The clamp keeps the result between 0 and the view's width.
    if (control->fill_width) control->w = std::max(0.0f, v.view_w - std::clamp(c.x, 0.0f, v.view_w));
    if (c.fixed) {
        control->x = c.x + padding;
        control->y = c.y + padding;
    } else {
        // A child at 50, with a content minimum of -20, a scroll offset of 30 and padding of 8,
        // lands at 50 + 20 - 30 + 8 = 48.
        control->x = c.x - content_min_x - scroll_x + padding;
        control->y = c.y - content_min_y - scroll_y + padding + content_top;
    }
}

gui_control* gui_panel::topmost_child_at(float lx, float ly, const viewport& v) {
    // Children run in order with the header last, so the last match in that order is on top.
    gui_control* top = nullptr;
    for (child& c : children) {
        gui_control* control = c.control.get();
        if (control == header || !control->visible || !control->hides_siblings_beneath()) continue;
        // The test uses this frame's offsets, since the child may last have been placed before a
        // scroll.
        place_child(c, v);
        if (control->contains(lx, ly)) top = control;
    }
    // Tested apart from the loop because the header is drawn last wherever it stands in children.
    if (header && header->visible && header->hides_siblings_beneath()) {
        for (child& c : children)
            if (c.control.get() == header) place_child(c, v);
        if (header->contains(lx, ly)) top = header;
    }
    return top;
}

// Hit tests come first, against the geometry before any change; then a press picks a mode, a
// release ends it, and only then is the movement applied. The pointer is in the same coordinates
// as x and y, while lx and ly are relative to the panel for its children.
void gui_panel::move_and_resize(const core::mouse_state& p, const viewport& v, bool popup_open) {
    const float mx = p.x, my = p.y;
    const bool in_panel = inside(mx, my, x, y, x + w, y + h);
    const bar_geometry hb = horizontal_bar(v), vb = vertical_bar(v);
    const bool over_bar = (hb.shown && inside(mx, my, hb.track_x0, hb.track_y0, hb.track_x1, hb.track_y1)) ||
                          (vb.shown && inside(mx, my, vb.track_x0, vb.track_y0, vb.track_x1, vb.track_y1));
    bool over_child = false;
    const float lx = mx - x, ly = my - y;
    for (child& c : children) {
        if (!c.control->visible) continue;
        place_child(c, v);
        if (c.control.get() == header) {
            // The header's title label drags the panel like the header's empty part; its buttons do not.
            if (header->contains(lx, ly))
                for (const auto& e : header->entries)
                    if (e.kind != 2 && e.x <= lx && lx <= e.x + e.width) over_child = true;
            continue;
        }
        // A child that does not block the pointer leaves the press to the panel, which can then be
        // dragged by it.
        if (c.control->contains(lx, ly) && c.control->blocks_pointer()) over_child = true;
    }
    bool top_zone = false, left_zone = false, corner_zone = false;
    if (resizable) {
        top_zone = resize_top && inside(mx, my, x, y, x + w, y + 6);
        left_zone = resize_left && inside(mx, my, x, y, x + 6, y + h);
        // The corner zone is a square of 12 units, set 10 in from the right and bottom edges.
        corner_zone = resize_corner && inside(mx, my, x + w - 22, y + h - 22, x + w - 10, y + h - 10);
    }
    // Asked for even while a popup is open, unlike moving and resizing.
    if (p.pressed[0] && in_panel) front_requested = true;
    const bool grab = p.pressed[0] && !popup_open;
    if (grab) {
        // Where zones overlap, the top edge wins over the left one and the left over the corner.
        // The modes are 1 for the corner, 2 for the top and 3 for the left edge.
        const int mode = top_zone ? 2 : (left_zone ? 3 : (corner_zone ? 1 : 0));
        if (mode != 0) {
            resize_mode = mode;
            resizing = true;
            resize_anchor_x = mx;
            resize_anchor_y = my;
        }
    }
    if (movable && grab && in_panel && !over_bar && !over_child && !top_zone && !left_zone && !corner_zone) {
        dragging = true;
        // Remembering where the panel was grabbed keeps that point under the pointer and stops the
        // panel from jumping to it.
        drag_offset_x = mx - x;
        drag_offset_y = my - y;
    }
    // Stands before the movement, so the frame that sees the button up changes no position or
    // size.
    if (!p.down[0]) {
        dragging = resizing = false;
        resize_mode = 0;
    }
    if (dragging) {
        x = mx - drag_offset_x;
        y = my - drag_offset_y;
    }
    if (resizing) {
        const float dy = my - resize_anchor_y, dx = mx - resize_anchor_x;
        if (resize_mode == 2) {
            // The bottom edge stays where it is: with y 100, h 200, a minimum of 150 and a pull of
            // 80, the height would be 120, so y becomes 150 and h 150, and the bottom remains at
            // 300.
            if (h - dy < min_height) {
                y = y + h - min_height;
                h = min_height;
            } else {
                y += dy;
                h -= dy;
            }
            // The anchor follows the pointer, so the next frame's dy is only that frame's step.
            resize_anchor_y = my;
        } else if (resize_mode == 3) {
            if (w - dx < min_width) {
                x = x + w - min_width;
                w = min_width;
            } else {
                x += dx;
                w -= dx;
            }
            resize_anchor_x = mx;
        } else if (resize_mode == 1) {
            // The corner changes only the size, so no position needs correcting when the minimum
            // is reached.
            h = std::max(h + dy, min_height);
            w = std::max(w + dx, min_width);
            resize_anchor_x = mx;
            resize_anchor_y = my;
        }
    }
}

void gui_panel::scroll_bar_input(const core::mouse_state& p, const viewport& v, bool popup_open) {
    const bar_geometry hb = horizontal_bar(v), vb = vertical_bar(v);
    const float mx = p.x, my = p.y;
    if (p.pressed[0] && !popup_open) {
        if (hb.shown) {
            // The floor keeps the division below defined when the thumb fills the whole track.
            const float span = std::max(hb.track_x1 - hb.track_x0 - hb.thumb_length, 0.00001f);
            if (inside(mx, my, hb.thumb_start, hb.track_y0, hb.thumb_start + hb.thumb_length, hb.track_y1)) {
                // A press on the thumb starts a drag and keeps the offset within it, so the thumb
                // does not jump.
                dragging_hthumb = true;
                hthumb_grab = mx - hb.thumb_start;
            } else if (inside(mx, my, hb.track_x0, hb.track_y0, hb.track_x1, hb.track_y1)) {
                // A press on the bare track puts the thumb's middle under the pointer: at 47 on a
                // track of 94 with a thumb of 47, (47 - 23.5) / 47 gives half the range.
                scroll_x = v.max_scroll_x * clamp01((mx - hb.track_x0 - hb.thumb_length / 2.0f) / span);
            }
        }
        if (vb.shown) {
            const float span = std::max(vb.track_y1 - vb.track_y0 - vb.thumb_length, 0.00001f);
            if (inside(mx, my, vb.track_x0, vb.thumb_start, vb.track_x1, vb.thumb_start + vb.thumb_length)) {
                dragging_vthumb = true;
                vthumb_grab = my - vb.thumb_start;
            } else if (inside(mx, my, vb.track_x0, vb.track_y0, vb.track_x1, vb.track_y1)) {
                scroll_y = v.max_scroll_y * clamp01((my - vb.track_y0 - vb.thumb_length / 2.0f) / span);
            }
        }
    }
    if (dragging_hthumb) {
        // A drag goes on with the pointer off the bar; it ends when the button is up or the bar is
        // no longer shown.
        if (p.down[0] && hb.shown) {
            const float span = std::max(hb.track_x1 - hb.track_x0 - hb.thumb_length, 0.00001f);
            scroll_x = v.max_scroll_x * clamp01((mx - hb.track_x0 - hthumb_grab) / span);
        } else {
            dragging_hthumb = false;
        }
    }
    if (dragging_vthumb) {
        if (p.down[0] && vb.shown) {
            const float span = std::max(vb.track_y1 - vb.track_y0 - vb.thumb_length, 0.00001f);
            scroll_y = v.max_scroll_y * clamp01((my - vb.track_y0 - vthumb_grab) / span);
        } else {
            dragging_vthumb = false;
        }
    }
}

// Moves the focus among the visible input boxes that are direct children; boxes in nested panels
// belong to those panels.
void gui_panel::move_tab_focus(bool shift, runtime::keyboard_state* keys) {
    std::vector<gui_input_box*> boxes;
    for (child& c : children)
        if (c.control->visible)
            if (auto* box = dynamic_cast<gui_input_box*>(c.control.get())) boxes.push_back(box);
    if (boxes.empty()) return;
    // Boxes with a negative tab_index come last, and the others go by rising index: 2, -1, 1
    // becomes 1, 2, -1. The stable sort leaves ties, and the negative ones among themselves, in
    // child order.
    std::stable_sort(boxes.begin(), boxes.end(), [](const gui_input_box* a, const gui_input_box* b) {
        const bool an = a->tab_index < 0, bn = b->tab_index < 0;
        if (an != bn) return bn;
        if (an) return false;
        return a->tab_index < b->tab_index;
    });
    const int n = static_cast<int>(boxes.size());
    int i = -1;
    for (int k = 0; k < n; ++k)
        if (boxes[k]->focused) {
            i = k;
            break;
        }
    // Both directions wrap. With three boxes, going back from the first or from none gives the
    // last, and going on from the last or from none gives the first.
    const int next = shift ? (i < 1 ? n : i) - 1 : (i >= 0 ? (i + 1) % n : 0);
    // Characters typed before the Tab in this frame belong to the box it leaves.
    if (i >= 0 && keys) boxes[i]->take_keys_before_tab(*keys);
    // Focus is taken from the whole list before one box gains it, so no two of these boxes hold it
    // together.
    for (gui_input_box* box : boxes) box->lose_focus();
    boxes[next]->gain_focus();
}

// Tab moves the focus within the panel that holds it; with no focus anywhere the topmost panel with boxes
// takes it (after the pass, see keyboard_focus.h).
void gui_panel::handle_tab(runtime::keyboard_state& kb) {
    auto it = kb.keys.find(runtime::key_code::tab);
    // A Tab press that something else has already used in this pass moves no focus here.
    if (it == kb.keys.end() || !it->second.pressed || key_consumed_in_pass(runtime::key_code::tab)) return;
    bool has_boxes = false;
    bool holds_focus = false;
    gui_input_box* focused = focused_input_box();
    for (child& c : children)
        if (c.control->visible)
            if (auto* box = dynamic_cast<gui_input_box*>(c.control.get())) {
                has_boxes = true;
                holds_focus = holds_focus || box == focused;
            }
    if (!has_boxes) return;
    // A panel without the focus acts only when no box anywhere has it, and then merely offers
    // itself; otherwise one key press would be answered by several panels.
    if (holds_focus)
        move_tab_focus(it->second.shift, &kb);
    else if (!focused)
        offer_tab_target(this, it->second.shift);
}

// Paints the panel's background and frame over the whole buffer, which also wipes the children
// drawn before. The result is kept under a key of the size and background, so a new value that the
// painting depends on must join the key.
void gui_panel::draw_chrome() {
    core::pixel_data* b = buffer.get();
    const std::size_t row_bytes = static_cast<std::size_t>(b->width) * 4;
    chrome_key_now_.clear();
    chrome_key_now_.add(w);
    chrome_key_now_.add(h);
    chrome_key_now_.add(b->width);
    chrome_key_now_.add(b->height);
    chrome_key_now_.add(background);
    if (chrome_key_now_ == chrome_key_ && chrome_row_of_.size() == static_cast<std::size_t>(b->height)) {
        for (int row = 0; row < b->height; ++row)
            std::memcpy(b->pixels + row * row_bytes, chrome_rows_.data() + chrome_row_of_[row] * row_bytes,
                        row_bytes);
        return;
    }
    std::fill(b->pixels, b->pixels + static_cast<std::size_t>(b->width) * b->height * 4, std::uint8_t{0});
    fill_rect_snapped(b, 0, 0, w, h, 6, 8, 14, std::min<std::uint8_t>(background[3], 238));
    fill_rect_snapped(b, 1, 1, w - 1, h - 1, background[0], background[1], background[2], background[3]);
    fill_rect_snapped(b, 2, 2, w - 2, std::min(54.0f, h - 2), 22, 26, 42, 86);
    fill_rect_snapped(b, 2, 2, w - 2, 3, 105, 124, 210, 95);
    fill_rect_snapped(b, 2, h - 3, w - 2, h - 2, 0, 0, 0, 95);
    draw_frame(b, 0, 0, w, h, 14, 18, 32, 245);
    draw_frame(b, 1, 1, w - 1, h - 1, 78, 90, 140, 130);

    // Equal neighbouring rows are stored once, and chrome_row_of_ maps each buffer row to its
    // stored one: rows A A B B B store A and B with the map 0 0 1 1 1.
    chrome_rows_.clear();
    chrome_row_of_.resize(static_cast<std::size_t>(b->height));
    std::int32_t distinct = 0;
    for (int row = 0; row < b->height; ++row) {
        const std::uint8_t* line = b->pixels + row * row_bytes;
        if (row > 0 && std::memcmp(line, line - row_bytes, row_bytes) == 0) {
            chrome_row_of_[row] = chrome_row_of_[row - 1];
        } else {
            chrome_rows_.insert(chrome_rows_.end(), line, line + row_bytes);
            chrome_row_of_[row] = distinct++;
        }
    }
    // The swap keeps the memory of both records in use; the old key is cleared at the next call.
    std::swap(chrome_key_, chrome_key_now_);
}

// Saves the rows above the view and then those below it in one block. The caller must pass 0 <=
// view_top <= view_bottom <= height, or the sizes would wrap. With a height of 200 and a view from
// 40 to 190, that is 40 rows and 10 rows.
void gui_panel::keep_rows_outside_view(int view_top, int view_bottom) {
    const core::pixel_data* b = buffer.get();
    const std::size_t row_bytes = static_cast<std::size_t>(b->width) * 4;
    const std::size_t above = static_cast<std::size_t>(view_top) * row_bytes;
    const std::size_t below = static_cast<std::size_t>(b->height - view_bottom) * row_bytes;
    outside_view_rows_.resize(above + below);
    std::memcpy(outside_view_rows_.data(), b->pixels, above);
    std::memcpy(outside_view_rows_.data() + above, b->pixels + static_cast<std::size_t>(view_bottom) * row_bytes, below);
}

// Needs the same bounds and buffer size as the save, since the split between the two parts is
// worked out again from them.
void gui_panel::restore_rows_outside_view(int view_top, int view_bottom) {
    core::pixel_data* b = buffer.get();
    const std::size_t row_bytes = static_cast<std::size_t>(b->width) * 4;
    const std::size_t above = static_cast<std::size_t>(view_top) * row_bytes;
    const std::size_t below = static_cast<std::size_t>(b->height - view_bottom) * row_bytes;
    std::memcpy(b->pixels, outside_view_rows_.data(), above);
    std::memcpy(b->pixels + static_cast<std::size_t>(view_bottom) * row_bytes, outside_view_rows_.data() + above, below);
}

void gui_panel::draw_scroll_bars(const viewport& v) {
    core::pixel_data* b = buffer.get();
    const auto bar = [&](const bar_geometry& g, bool vertical) {
        if (!g.shown) return;
        const float x0 = g.track_x0 - x, y0 = g.track_y0 - y, x1 = g.track_x1 - x, y1 = g.track_y1 - y;
        fill_rect_snapped(b, x0, y0, x1, y1, 18, 21, 34, 160);
        // Along its own axis a bar uses the thumb's start and length, and across it the track's
        // edges.
        const float ts = g.thumb_start - (vertical ? y : x);
        const float tx0 = vertical ? x0 : ts, ty0 = vertical ? ts : y0;
        const float tx1 = vertical ? x1 : ts + g.thumb_length, ty1 = vertical ? ts + g.thumb_length : y1;
        fill_rect_snapped(b, tx0, ty0, tx1, ty1, 88, 106, 190, 220);
        fill_rect_snapped(b, tx0, ty0, tx1, ty0 + 1, 140, 160, 255, 170);
    };
    bar(vertical_bar(v), true);
    bar(horizontal_bar(v), false);
}

void gui_panel::draw_grips(int bw, int bh) {
    core::pixel_data* b = buffer.get();
    if (resize_top) fill_rect_snapped(b, 8, 1, w - 8, 3, 128, 145, 225, 120);
    if (resize_left) fill_rect_snapped(b, 1, 8, 3, h - 8, 128, 145, 225, 120);
    if (resize_corner)
        for (int i = 0; i < 3; ++i) {
            core::fill_rect(b, bw - 22 + 4 * i, bh - 11, bw - 10, bh - 9, 128, 145, 225, 205);
            core::fill_rect(b, bw - 11, bh - 22 + 4 * i, bw - 9, bh - 10, 128, 145, 225, 205);
        }
}

// Blends the finished buffer onto the surface at the panel's place, over its two shadows, and then
// draws the edge lines. A border alpha of 0 leaves out both the shadows and the lines.
void gui_panel::composite(core::pixel_data* s) {
    if (!core::has_pixels(s) || !core::has_pixels(buffer.get())) return;
    const std::uint8_t a = border_color[3];
    // The two shadows and the buffer row by row, while a row is in cache: every pixel gets the same
    // blends in the same order as from three whole passes.
    const int far_x0 = pixel_floor(x + 5), far_x1 = pixel_ceil(x + w + 7);
    const int far_y0 = pixel_floor(y + 6), far_y1 = pixel_ceil(y + h + 8);
    const int near_x0 = pixel_floor(x + 2), near_x1 = pixel_ceil(x + w + 3);
    const int near_y0 = pixel_floor(y + 3), near_y1 = pixel_ceil(y + h + 4);
    const int far_top = std::min(far_y0, far_y1), far_bottom = std::max(far_y0, far_y1);
    const int near_top = std::min(near_y0, near_y1), near_bottom = std::max(near_y0, near_y1);
    const core::pixel_data* b = buffer.get();
    const int bx = pixel_round(x), by = pixel_round(y);
    // In 64 bits, so that a far-off position plus the height cannot overflow.
    const std::int64_t buffer_top = by, buffer_bottom = static_cast<std::int64_t>(by) + b->height - 1;
    std::int64_t first = buffer_top, last = buffer_bottom;
    if (a > 0) {
        // The shadows reach past the buffer, so their rows widen the range before it is cut to the
        // surface.
        first = std::min<std::int64_t>({first, far_top, near_top});
        last = std::max<std::int64_t>({last, far_bottom, near_bottom});
    }
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, s->height - 1);
    // The buffer's columns inside the surface (those blit_alpha writes).
    const std::int64_t src_x0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(bx));
    // With the buffer 200 wide at column 700 of a surface 800 wide, columns 0 to 99 are used; at
    // column -30, the first 30 are skipped.
    const std::int64_t src_x1 = std::min<std::int64_t>(b->width, static_cast<std::int64_t>(s->width) - bx);
    // Each shadow's columns as fill_rect clips them, inclusive.
    const auto clip_columns = [&](int x0, int x1, std::int64_t& c0, std::int64_t& c1) {
        c0 = std::max(std::min(x0, x1), 0);
        c1 = std::min(std::max(x0, x1), s->width - 1);
    };
    std::int64_t far_c0 = 0, far_c1 = 0, near_c0 = 0, near_c1 = 0;
    clip_columns(far_x0, far_x1, far_c0, far_c1);
    clip_columns(near_x0, near_x1, near_c0, near_c1);
    // Writes only the surface rows it is given and just reads the buffer, so run_surface_row_bands
    // can hand it separate ranges of rows.
    const auto blend_rows = [&](std::int64_t row_first, std::int64_t row_end) {
        for (std::int64_t row64 = row_first; row64 < row_end; ++row64) {
            const int row = static_cast<int>(row64);
            const bool far = a > 0 && row >= far_top && row <= far_bottom && far_c0 <= far_c1;
            const bool near = a > 0 && row >= near_top && row <= near_bottom && near_c0 <= near_c1;
            const bool panel = row64 >= buffer_top && row64 <= buffer_bottom && src_x0 < src_x1;
            // The row is cut where a shadow or the buffer starts or ends, and each piece gets its shadows and
            // the buffer in one pass.
            std::int64_t cuts[6];
            int n = 0;
            const auto cut = [&](std::int64_t from, std::int64_t to) {
                cuts[n++] = from;
                cuts[n++] = to;
            };
            // Shadow columns are inclusive, hence the + 1; the cuts mark half-open pieces, as the
            // buffer's columns already do.
            if (far) cut(far_c0, far_c1 + 1);
            if (near) cut(near_c0, near_c1 + 1);
            if (panel) cut(bx + src_x0, bx + src_x1);
            // At most six cuts: sorted in place.
            for (int i = 1; i < n; ++i)
                for (int k = i; k > 0 && cuts[k] < cuts[k - 1]; --k) std::swap(cuts[k], cuts[k - 1]);
            std::uint8_t* line = s->pixels + row64 * s->width * 4;
            const std::uint8_t* src_line = panel ? b->pixels + (row64 - buffer_top) * b->width * 4 : nullptr;
            // With the far shadow on columns 105 to 307, the near one on 102 to 303 and the buffer
            // on 100 to 299, the cuts are 100, 102, 105, 300, 304 and 308, which make five pieces.
            // No edge falls inside a piece, so testing its first column settles what covers it.
            for (int k = 0; k + 1 < n; ++k) {
                const std::int64_t c0 = cuts[k], c1 = cuts[k + 1];
                // Edges that coincide give empty pieces.
                if (c0 >= c1) continue;
                const std::uint8_t far_alpha = far && c0 >= far_c0 && c0 <= far_c1 ? 54 : 0;
                const std::uint8_t near_alpha = near && c0 >= near_c0 && c0 <= near_c1 ? 38 : 0;
                if (panel && c0 >= bx + src_x0 && c0 < bx + src_x1) {
                    core::blend_shadowed_pixel_row(src_line + (c0 - bx) * 4, line + c0 * 4, c1 - c0, far_alpha,
                                                   near_alpha);
                } else {
                    core::blend_color_row(line + c0 * 4, c1 - c0, 0, 0, 0, far_alpha);
                    core::blend_color_row(line + c0 * 4, c1 - c0, 0, 0, 0, near_alpha);
                }
            }
        }
    };
    run_surface_row_bands(first, last + 1, b->width, blend_rows);
    if (a > 0) {
        // The edge lines go on after the buffer so that it cannot cover them. The top and bottom
        // lines have a lowest alpha: 220 gives 220 above, and 120 below, because its half is only
        // 110.
        fill_rect_snapped(s, x, y, x + w, y + 1, 128, 145, 225, std::max<std::uint8_t>(a, 180));
        fill_rect_snapped(s, x, y + h - 1, x + w, y + h, 30, 36, 70, std::max<std::uint8_t>(a / 2, 120));
        fill_rect_snapped(s, x, y, x + 1, y + h, 96, 112, 180, 130);
        fill_rect_snapped(s, x + w - 1, y, x + w, y + h, 38, 45, 82, 130);
    }
}

// Records what the buffer's picture depends on apart from the children. It reads local_pointer,
// which must already be set for this frame. A panel value that changes the drawing must be added
// here, or a stale buffer would be kept.
void gui_panel::record_head(state_record& out, const frame_context& child_ctx, bool pointer_to_children) const {
    record_base_state(out);
    out.add(buffer->width);
    out.add(buffer->height);
    out.add(child_ctx.origin_x);
    out.add(child_ctx.origin_y);
    out.add(child_ctx.keyboard != nullptr);
    out.add(pointer_to_children);
    // The position is recorded only when children can see it, so a pointer moving outside the
    // panel does not force a redraw.
    if (pointer_to_children) {
        out.add(local_pointer.x);
        out.add(local_pointer.y);
        for (bool d : local_pointer.down) out.add(d);
    }
    // Focus can change without an event in this frame, and the children draw it, so its holders
    // are part of the state.
    out.add(static_cast<const void*>(focused_input_box()));
    out.add(static_cast<const void*>(focused_tree_view()));
    out.add(scroll_x);
    out.add(scroll_y);
    out.add(content_width);
    out.add(content_height);
    out.add(content_min_x);
    out.add(content_min_y);
    out.add(padding);
    out.add(background);
    out.add(border_color);
    out.add(header_height);
    out.add(content_top);
    out.add(header_visible);
    out.add(scrollable);
    out.add(resizable);
    out.add(resize_top);
    out.add(resize_left);
    out.add(resize_corner);
    out.add(dragging_hthumb);
    out.add(dragging_vthumb);
    out.add(static_cast<const void*>(header));
    out.add(static_cast<std::uint64_t>(children.size()));
}

// A false result comes from a control that cannot describe its state; the panel then runs its
// children every frame instead of keeping the buffer.
bool gui_panel::record_child(state_record& out, const child& c) const {
    out.add(static_cast<const void*>(c.control.get()));
    out.add(c.x);
    out.add(c.y);
    out.add(c.fixed);
    return c.control->record_state(out);
}

void gui_panel::update_and_draw(const frame_context& ctx) {
    // child_shown_at reads this to tell whether the panel took part in its latest pass, which
    // visible alone cannot say after a change in between.
    shown_ = visible;
    if (!visible) return;
    ensure_header_menu();
    header->visible = header_visible;

    const int bw = buffer_side(w), bh = buffer_side(h);
    // The buffer is replaced only when its pixel size changes, and a new one holds no earlier
    // picture to keep. Resizing happens further down, so its new size reaches the buffer in the
    // next frame.
    if (!core::has_pixels(buffer.get()) || buffer->width != bw || buffer->height != bh) {
        buffer = core::owned_pixels(bw, bh);
        drawn_valid_ = false;
    }

    compute_content_extent();
    viewport v = compute_viewport();
    clamp_scroll(v);

    // A child's popup open as the frame starts takes the frame's pointer whole: the click that closes it
    // moves, resizes or scrolls nothing, and reaches no other child (below).
    gui_control* const popup_at_start =
        child_overlay_owner && child_overlay_owner->has_overlay() ? child_overlay_owner : nullptr;
    if (ctx.pointer) {
        move_and_resize(*ctx.pointer, v, popup_at_start != nullptr);
        scroll_bar_input(*ctx.pointer, v, popup_at_start != nullptr);
    } else {
        // Without a pointer the release would go unseen, so drags end here and do not resume when
        // the pointer returns.
        dragging = resizing = false;
        resize_mode = 0;
        dragging_hthumb = dragging_vthumb = false;
    }
    if (scrollable && ctx.pointer && !popup_at_start) {
        // The panel may just have been resized, so the view is measured again.
        v = compute_viewport();
        const core::mouse_state& p = *ctx.pointer;
        if (inside(p.x, p.y, x, y, x + w, y + h)) {
            // An infinite or NaN step is skipped, since it would wipe out the offset. One wheel
            // unit moves 25: at 100, a step of +1 gives 75.
            if (std::isfinite(p.wheel_y)) scroll_y -= p.wheel_y * 25.0f;
            if (std::isfinite(p.wheel_x)) scroll_x -= p.wheel_x * 25.0f;
            // Holding this button pans: the content follows the pointer, so the offset moves the
            // opposite way.
            if (p.down[1]) {
                if (std::isfinite(p.dx)) scroll_x -= p.dx;
                if (std::isfinite(p.dy)) scroll_y -= p.dy;
            }
        }
    }
    v = compute_viewport();
    // Wheel and pan may have passed either end: 10 minus 25 comes back from -15 to 0.
    clamp_scroll(v);
    // Comes before the children run, so that they already see the focus where Tab has put it.
    if (ctx.keyboard) handle_tab(*ctx.keyboard);
    // Kept for child_shown_at and close_button_shown_at, which are asked about screen points
    // outside this pass.
    screen_x_ = ctx.origin_x + x;
    screen_y_ = ctx.origin_y + y;

    if (!core::has_pixels(buffer.get())) {
        drawn_valid_ = false;
        return;
    }

    frame_context child_ctx;
    child_ctx.surface = buffer.get();
    child_ctx.delta_time = ctx.delta_time;
    child_ctx.now = ctx.now;
    child_ctx.last_shown = ctx.last_shown;
    // A pass nobody sees is one for the children too: a costly child (a mesh's views) leaves its drawing out.
    child_ctx.unseen = ctx.unseen;
    child_ctx.keyboard = ctx.keyboard;
    child_ctx.origin_x = ctx.origin_x + x;
    child_ctx.origin_y = ctx.origin_y + y;
    bool pointer_inside = false;
    if (ctx.pointer) {
        local_pointer = *ctx.pointer;
        local_pointer.x -= x;
        local_pointer.y -= y;
        pointer_inside = inside(ctx.pointer->x, ctx.pointer->y, x, y, x + w, y + h);
    }

    // Kept: nothing the buffer shows changed since it was drawn and the children's input holds no event,
    // so running them would draw the same bytes again.
    const bool pointer_to_children = ctx.pointer && pointer_inside;
    // An open popup rules out keeping the buffer, whatever the input.
    const bool quiet = !child_overlay_owner &&
                       quiet_input(pointer_to_children ? &local_pointer : nullptr, ctx.keyboard);
    if (quiet && drawn_valid_) {
        // The header is recorded after the others because run_child writes drawn_ in that order,
        // and the two records must line up to compare equal.
        current_.clear();
        record_head(current_, child_ctx, pointer_to_children);
        bool recorded = true;
        for (const child& c : children)
            if (recorded && c.control.get() != header) recorded = record_child(current_, c);
        for (const child& c : children)
            if (recorded && c.control.get() == header) recorded = record_child(current_, c);
        if (recorded && current_ == drawn_) {
            // The buffer is unchanged, but it still has to be blended onto this frame's surface.
            if (!ctx.unseen) composite(ctx.surface);
            return;
        }
    }
    drawn_valid_ = false;
    drawn_.clear();
    bool recording = quiet;
    // Written before the children run, so a panel value changed by one of their callbacks makes
    // the next comparison fail and forces a redraw.
    if (recording) record_head(drawn_, child_ctx, pointer_to_children);

    // A pass nobody sees: the children act on its input, and the panel draws nothing of its own (its buffer is
    // drawn whole again by the next pass that is seen).
    const bool draws = !ctx.unseen;
    if (draws) draw_chrome();
    // An owner whose popup was closed since (by its owner, through a setter) no longer holds the pointer.
    gui_control* tracked = popup_at_start;
    // The topmost child under the pointer hides it from the children beneath it there (drawn before
    // it); the child a press began on keeps it while a button is down, so a drag carries on over its
    // neighbours.
    gui_control* top = nullptr;
    if (pointer_to_children && !tracked) top = topmost_child_at(local_pointer.x, local_pointer.y, v);
    if (!ctx.pointer || !(local_pointer.down[0] || local_pointer.down[1] || local_pointer.down[2]))
        press_owner_ = nullptr;
    // A press on no child sets the owner to null, so a drag begun on bare ground gives no child
    // special treatment.
    if (pointer_to_children && !tracked &&
        (local_pointer.pressed[0] || local_pointer.pressed[1] || local_pointer.pressed[2]))
        press_owner_ = top;
    // Stays true until the loop reaches the topmost child; the children run before it are the ones
    // lying beneath.
    bool beneath_top = top != nullptr;
    // Scrolled children show only inside the view: the title, the edges and what fixed children drew
    // there are put back after them, before the next fixed child or the header draws. The view's bottom
    // row is inclusive, as every GUI rectangle's is (a list filling the view keeps its bottom edge).
    const int view_top = std::clamp(pixel_trunc(padding + content_top), 0, bh);
    // The clamps give the order that keep_rows_outside_view needs, even when the view lies partly
    // or wholly beyond the buffer.
    const int view_bottom = std::clamp(pixel_ceil(padding + content_top + v.view_h) + 1, view_top, bh);
    // outside_kept says the saved rows are current; outside_drawn_on says a scrolled child may
    // have drawn over them since.
    bool outside_kept = false, outside_drawn_on = false;
    // Children added by a callback during this loop wait for the next frame; moves wait until it ends.
    running_children_ = true;
    const std::size_t count = children.size();
    std::size_t header_index = count;
    // Children are reached by index each time, because a callback that adds a child may move the
    // vector's storage. The control pointer stays good through such a move.
    const auto run_child = [&](std::size_t i) {
        place_child(children[i], v);
        gui_control* control = children[i].control.get();
        if (!draws) {
        } else if (scrollable && control->visible && !children[i].fixed && control != header) {
            // One copy serves a whole run of scrolled children. A visible fixed child puts the
            // rows back and drops the copy, as it may draw there itself.
            if (!outside_kept) keep_rows_outside_view(view_top, view_bottom);
            outside_kept = outside_drawn_on = true;
        } else if (control->visible) {
            if (outside_drawn_on) restore_rows_outside_view(view_top, view_bottom);
            outside_kept = outside_drawn_on = false;
        }
        frame_context c = child_ctx;
        c.pointer = nullptr;
        // Whatever runs after the topmost child lies above it in drawing order and is not hidden
        // by it.
        if (control == top) beneath_top = false;
        // A child beneath loses the pointer only where it lies under it. Elsewhere it still gets
        // it, and can so notice that the pointer has left.
        const bool reachable = !beneath_top || control == press_owner_ || !control->visible ||
                               !control->contains(local_pointer.x, local_pointer.y);
        if (ctx.pointer && (tracked == control || (!tracked && !popup_at_start && pointer_inside && reachable)))
            c.pointer = &local_pointer;
        control->update_and_draw(c);
        // What the buffer now shows of this child; a later callback that changes it shows up next frame.
        if (recording) recording = record_child(drawn_, children[i]);
        // Follows the popup through the pass: the owner lets go once its popup closes, and a child
        // that opens one takes over. popup_at_start still denies the others the pointer for the
        // rest of this frame.
        if (tracked == control && !control->has_overlay())
            tracked = nullptr;
        else if (!tracked && control->has_overlay())
            tracked = control;
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (children[i].control.get() == header) {
            header_index = i;
            continue;
        }
        run_child(i);
    }
    if (header_index < count) run_child(header_index);
    // Needed when the last visible child to draw was a scrolled one, as with a hidden header.
    if (outside_drawn_on) restore_rows_outside_view(view_top, view_bottom);
    running_children_ = false;
    // Asked again because a child run later may have closed the popup through a callback.
    child_overlay_owner = tracked && tracked->has_overlay() ? tracked : nullptr;
    // What an unseen pass drew is not what a seen one would (a costly child left its drawing out): not kept.
    drawn_valid_ = recording && !ctx.unseen && !child_overlay_owner && pending_child_front_.empty();
    if (!pending_child_front_.empty()) {
        std::vector<gui_control*> moves;
        // The list is emptied before the moves run. They go in the order of the requests, so the
        // child asked for last ends up in front.
        moves.swap(pending_child_front_);
        for (gui_control* c : moves) bring_child_to_front(c);
    }

    if (draws) {
        // Bars and grips go over the children and into the buffer, so they must come before it is
        // blended onto the surface.
        if (scrollable) draw_scroll_bars(v);
        if (resizable) draw_grips(bw, bh);
        composite(ctx.surface);
    }

    // The popup draws straight onto the surface after the panel, so it lies on top and can reach
    // beyond the panel's edges. The origin turns the child's buffer coordinates into places there.
    if (child_overlay_owner && child_overlay_owner->has_overlay()) {
        frame_context o;
        o.surface = ctx.surface;
        o.delta_time = ctx.delta_time;
        o.now = ctx.now;
        o.last_shown = ctx.last_shown;
        o.unseen = ctx.unseen;
        o.keyboard = ctx.keyboard;
        o.pointer = ctx.pointer ? &local_pointer : nullptr;
        o.origin_x = x;
        o.origin_y = y;
        child_overlay_owner->draw_overlay(o);
    }
}

// Called by whoever holds this panel when a child's popup is open. The pointer is shifted into the
// panel's coordinates: with the panel at 40, a pointer at 100 becomes 60.
void gui_panel::draw_overlay(const frame_context& ctx) {
    if (!(child_overlay_owner && child_overlay_owner->has_overlay())) return;
    // Declared out here because the context keeps its address until the draw call below.
    core::mouse_state local;
    frame_context o;
    o.surface = ctx.surface;
    o.delta_time = ctx.delta_time;
    o.now = ctx.now;
    o.last_shown = ctx.last_shown;
    o.unseen = ctx.unseen;
    o.keyboard = ctx.keyboard;
    if (ctx.pointer) {
        local = *ctx.pointer;
        local.x -= x;
        local.y -= y;
        o.pointer = &local;
    }
    o.origin_x = ctx.origin_x + x;
    o.origin_y = ctx.origin_y + y;
    child_overlay_owner->draw_overlay(o);
}

// Takes a screen point and judges by the panel's position in its latest pass. The control must be
// null or still alive, as its visible flag is read before it is looked up among the children.
bool gui_panel::child_shown_at(const gui_control* control, float sx, float sy) const {
    if (!visible || !shown_ || !control || !control->visible) return false;
    const bool child = std::any_of(children.begin(), children.end(),
                                   [control](const struct child& c) { return c.control.get() == control; });
    return child && control->contains(sx - screen_x_, sy - screen_y_);
}

bool gui_panel::close_button_shown_at(float sx, float sy) const {
    // child_shown_at covers the height and the header's visibility; what remains below is the
    // button's own span of columns.
    if (!header || !header->visible || close_entry < 0 || close_entry >= static_cast<int>(header->entries.size()) ||
        !child_shown_at(header, sx, sy))
        return false;
    const gui_menu_bar::entry& e = header->entries[static_cast<std::size_t>(close_entry)];
    const float lx = sx - screen_x_;
    return e.x <= lx && lx <= e.x + e.width;
}

void gui_panel::cancel_drops_entry(gui_input_box& box, const gui_control* cancel) {
    // The box keeps this callback, which holds bare pointers to the panel and to cancel, so both
    // must live for as long as the box may call it. A null cancel leaves only the close button to
    // count.
    box.cancelled_by_press_at = [this, cancel](float sx, float sy) {
        return close_button_shown_at(sx, sy) || (cancel && child_shown_at(cancel, sx, sy));
    };
}

}  // namespace velmar::gamedev::gui
