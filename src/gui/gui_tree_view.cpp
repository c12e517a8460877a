/*
 * Flattens a tree of nodes into a list of rows, and scrolls, selects, expands and draws through
 * that list. The rows hold raw pointers into `nodes`, so after nodes are added, removed or moved
 * nodes_changed has to run before the rows are used again. Expanding or collapsing only sets
 * `rows_dirty`, and the next update rebuilds. Each update goes from rebuild and scroll limit to
 * focus, keys, pointer and drawing. Owner callbacks run in between, so they get copies, and the
 * alive flag and `revision` tell afterwards whether the view and its nodes are still the same.
 */
#include "gui/gui_tree_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/line_drawing.h"
#include "core/pixel_blend.h"
#include "gui/keyboard_focus.h"
#include "gui/snapped_drawing.h"
#include "gui/state_record.h"
#include "platform/key_codes.h"

namespace velmar::gamedev::gui {

namespace {

// An icon without pixels counts as none: the row keeps its normal height and no room is set aside
// for the image.
bool has_icon(const gui_tree_view::tree_node& n) { return n.icon && n.icon->pixels; }

// NaN becomes 0, so a bad ratio cannot reach the scroll thumb's length or position.
float unit(float t) { return std::isnan(t) ? 0.0f : std::min(std::max(t, 0.0f), 1.0f); }

// Four one-pixel lines pointing down (expanded) or right.
void draw_chevron(core::pixel_data* s, float fx, float fy, bool expanded, std::uint8_t alpha) {
    const int cx = pixel_round(fx), cy = pixel_round(fy);
    const auto line = [&](int x0, int y0, int x1, int y1) { core::draw_line(s, x0, y0, x1, y1, 176, 190, 235, alpha); };
    // The second pair of lines repeats the first one pixel further along, which makes the stroke
    // two pixels thick.
    if (expanded) {
        line(cx - 4, cy - 2, cx, cy + 2);
        line(cx + 4, cy - 2, cx, cy + 2);
        line(cx - 4, cy - 1, cx, cy + 3);
        line(cx + 4, cy - 1, cx, cy + 3);
    } else {
        line(cx - 2, cy - 4, cx + 2, cy);
        line(cx - 2, cy + 4, cx + 2, cy);
        line(cx - 1, cy - 4, cx + 3, cy);
        line(cx - 1, cy + 4, cx + 3, cy);
    }
}

// A disc of diameter d from (x, y), with a darker one-pixel rim.
void draw_dot(core::pixel_data* s, float x, float y, float d, std::array<std::uint8_t, 3> c) {
    // Written as a negation so that a NaN diameter returns too.
    if (!(d > 0.0f)) return;
    const float r = d / 2.0f, cx = x + r, cy = y + r;
    // Squared distances are compared, which saves a root per pixel. With d = 12, r is 6 and the
    // limits are 36 and 42: pixel centres up to 6 away take the full colour, those up to about
    // 6.48 the dark one.
    const float inner = r * r, outer = r * r + std::max(r, 1.0f);
    const int row0 = std::max(pixel_floor(y), 0), row1 = std::min(pixel_ceil(y + d), s->height - 1);
    const int col0 = std::max(pixel_floor(x), 0), col1 = std::min(pixel_ceil(x + d), s->width - 1);
    const auto dark = [](std::uint8_t v) { return static_cast<std::uint8_t>(static_cast<float>(v) * 0.6f); };
    for (int py = row0; py <= row1; ++py)
        for (int px = col0; px <= col1; ++px) {
            const float dx = static_cast<float>(px) + 0.5f - cx, dy = static_cast<float>(py) + 0.5f - cy;
            const float q = dx * dx + dy * dy;
            if (q <= inner)
                core::blend_pixel_coverage(s, px, py, c[0], c[1], c[2], 255, 1.0f);
            else if (q <= outer)
                core::blend_pixel_coverage(s, px, py, dark(c[0]), dark(c[1]), dark(c[2]), 255, 1.0f);
        }
}

// The image scaled to a square of side s (nearest sample) with two frames around it.
void draw_icon(core::pixel_data* s, float x, float y, float side, const core::pixel_data* image) {
    if (!image || !image->pixels || image->width <= 0 || image->height <= 0) return;
    const int n = pixel_round(side);
    const int count = std::max(n, 1);
    // Dividing by n - 1 makes the last pixel land on the last sample: for a side of 32 and an
    // image 64 wide, pixel 31 reads column 31 / 31 * 63 = 63. Below 3 the divisor is 1, which
    // avoids a division by zero at n = 1.
    const float divisor = n < 3 ? 1.0f : static_cast<float>(n - 1);
    const int left = pixel_floor(x), top = pixel_floor(y);
    // Only the part on the surface is walked, so a huge side costs no more than the surface.
    const int j0 = std::max(0, -left), j1 = std::min(count, s->width - left);
    const int i0 = std::max(0, -top), i1 = std::min(count, s->height - top);
    const float last_col = static_cast<float>(image->width - 1), last_row = static_cast<float>(image->height - 1);
    for (int i = i0; i < i1; ++i) {
        const int sr = std::min(pixel_trunc(static_cast<float>(i) / divisor * last_row), image->height - 1);
        for (int j = j0; j < j1; ++j) {
            const int sc = std::min(pixel_trunc(static_cast<float>(j) / divisor * last_col), image->width - 1);
            // Source rows are packed, four bytes a pixel. The index is widened to 64 bits before
            // the multiplication, so a large image does not overflow an int.
            const std::uint8_t* p = image->pixels + (static_cast<std::int64_t>(sr) * image->width + sc) * 4;
            core::blend_pixel_coverage(s, left + j, top + i, p[0], p[1], p[2], p[3], 1.0f);
        }
    }
    draw_frame(s, x - 1.0f, y - 1.0f, x + side + 1.0f, y + side + 1.0f, 92, 108, 170, 190);
    draw_frame(s, x - 2.0f, y - 2.0f, x + side + 2.0f, y + side + 2.0f, 8, 10, 18, 160);
}

}  // namespace

// The flag lives on the heap and methods hold their own pointer to it, so it can still be read
// after a callback has destroyed the view.
gui_tree_view::gui_tree_view() : alive_(std::make_shared<bool>(true)) {}

gui_tree_view::~gui_tree_view() {
    *alive_ = false;
    drop_tree_focus(this);
}

void gui_tree_view::set_nodes(std::vector<tree_node> value) {
    nodes = std::move(value);
    // Must come before the rows are built, since rebuild_rows follows the `expanded` flags.
    restore_expanded_all(nodes);
    nodes_changed();
}

// The first time an id is seen, the node's own flag is stored; from then on the stored one wins.
// If the user collapsed a node and the owner sends it again as expanded, it stays collapsed. Nodes
// with the same id share one entry.
void gui_tree_view::restore_expanded(tree_node& node) {
    const auto [entry, added] = expanded_state.try_emplace(node.id, node.expanded);
    if (!added) node.expanded = entry->second;
}

// Rebuilds at once instead of leaving it to the next update, because the old row pointers may
// already dangle.
void gui_tree_view::nodes_changed() {
    texts_changed();
    rebuild_rows();
    rows_dirty = false;
}

// Forgets the press in progress and the first half of a double click, since their row numbers may
// now belong to other nodes. A row or time of -1 stands for none. The new `revision` tells a
// method that is waiting on a callback that the content has changed.
void gui_tree_view::texts_changed() {
    ++revision;
    last_click_row = -1;
    last_click_id.clear();
    press_row = -1;
    press_on_toggle = press_double = false;
    last_click_time = press_time = -1.0;
}

// Depth first in list order, parents before children, without recursion (deep trees stay off the stack).
void gui_tree_view::restore_expanded_all(std::vector<tree_node>& list) {
    std::vector<tree_node*> stack;
    // Pushed in reverse so that they pop in list order: for A, B the stack receives B, A and
    // yields A first. With duplicate ids this order decides whose flag is stored.
    for (auto it = list.rbegin(); it != list.rend(); ++it) stack.push_back(&*it);
    while (!stack.empty()) {
        tree_node* n = stack.back();
        stack.pop_back();
        restore_expanded(*n);
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(&*it);
    }
}

// Lists the nodes whose ancestors are all expanded, in the order they appear on screen, with tops
// counted from the start of the content and not from the view.
void gui_tree_view::rebuild_rows() {
    rows.clear();
    rows_sorted_ = true;
    std::vector<std::pair<tree_node*, int>> stack;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) stack.emplace_back(&*it, 0);
    float top = 0.0f;
    while (!stack.empty()) {
        const auto [n, depth] = stack.back();
        stack.pop_back();
        // With a row height of 24 and an icon size of 32, a row with an icon is 40 high and the
        // others 24.
        const float height = has_icon(*n) ? std::max(icon_size + 8.0f, row_height) : row_height;
        // A negative or NaN height breaks the rising order of the tops that the binary searches
        // rely on; row_at and draw_tree then check the rows one by one.
        if (!(height >= 0.0f)) rows_sorted_ = false;
        rows.push_back(row{n, depth, top, height});
        top += height;
        if (n->expanded)
            for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.emplace_back(&*it, depth + 1);
    }
    content_height = top;
    // Collapsing can leave the content shorter than the current scroll position.
    clamp_scroll();
}

// Keeps `scroll` between 0 and content_height - h. With 500 of content in a height of 200, 350
// becomes 300; with 150 of content it becomes 0. The negated comparisons send NaN to 0 as well.
void gui_tree_view::clamp_scroll() {
    const float max_scroll = content_height - h;
    if (!(max_scroll > 0.0f) || !(scroll >= 0.0f))
        scroll = 0.0f;
    else if (scroll > max_scroll)
        scroll = max_scroll;
}

// Takes a y within the content and returns -1 when no row is there. Both edges of a row count as
// inside, so on a shared edge the upper row wins: with rows 0 to 24 and 24 to 48, y = 24 gives row
// 0.
int gui_tree_view::row_at(float content_y) const {
    if (rows.empty() || !(content_y >= 0.0f)) return -1;
    const auto inside = [&](const row& r) { return r.y <= content_y && content_y <= r.y + r.height; };
    if (rows_sorted_) {
        // Tops and bottoms increase: the first row whose bottom reaches the y is the only candidate.
        const auto it = std::lower_bound(rows.begin(), rows.end(), content_y,
                                         [](const row& r, float v) { return r.y + r.height < v; });
        if (it != rows.end() && inside(*it)) return static_cast<int>(it - rows.begin());
        return -1;
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (inside(rows[i])) return static_cast<int>(i);
    return -1;
}

void gui_tree_view::move_selection(int delta) {
    if (rows.empty()) return;
    const int last = static_cast<int>(rows.size()) - 1;
    int current = -1;
    for (int i = 0; i <= last; ++i)
        if (rows[static_cast<std::size_t>(i)].node->id == selected_id) {
            current = i;
            break;
        }
    // If the selected id is not among the rows, for instance below a collapsed parent, up starts
    // at the last row and down at the first. Otherwise the step stops at the ends.
    const int target = current < 0 ? (delta < 1 ? last : 0) : std::clamp(current + delta, 0, last);
    const tree_node& chosen = *rows[static_cast<std::size_t>(target)].node;
    // At either end nothing changes, so the callback is not called and the view does not scroll.
    if (chosen.id == selected_id) return;
    selected_id = chosen.id;
    for (const row& r : rows)
        if (r.node->id == selected_id) {
            // Scrolls just far enough to show the whole row: in a height of 200 at scroll 0, a row
            // from 240 to 264 moves the scroll to 64.
            if (scroll > r.y)
                scroll = r.y;
            else if (r.y + r.height > scroll + h)
                scroll = r.y + r.height - h;
            break;
        }
    clamp_scroll();
    // Last, on copies: the callback may replace the nodes or destroy this view.
    const tree_node copy = chosen;
    const node_callback callback = on_select;
    if (callback) callback(copy);
}

void gui_tree_view::update_and_draw(const frame_context& ctx) {
    if (!visible) return;
    if (rows_dirty) {
        rebuild_rows();
        rows_dirty = false;
    }
    // Needed without a rebuild too, since `h` may have changed while the rows stayed the same.
    clamp_scroll();
    // Found anew by handle_pointer in each frame, so a pointer that has left the list leaves no
    // row lit.
    hover_row = -1;

    const std::shared_ptr<bool> alive = alive_;
    const core::mouse_state* p = ctx.pointer;
    const bool hovered = p && contains(p->x, p->y);
    if (p && (p->pressed[0] || p->pressed[1])) {
        if (hovered)
            take_tree_focus(this);
        else
            drop_tree_focus(this);
        // An input box losing the focus commits; its owner's callback may have destroyed this view.
        if (!*alive) return;
    }
    // Keys come before the pointer, so the hovered row is looked up with the scroll position they
    // leave behind.
    if (focused && ctx.keyboard) {
        if (runtime::is_key_pressed(*ctx.keyboard, runtime::key_code::up))
            move_selection(-1);
        else if (runtime::is_key_pressed(*ctx.keyboard, runtime::key_code::down))
            move_selection(+1);
        if (!*alive) return;
    }
    if (hovered) {
        handle_pointer(ctx, *p);
        if (!*alive) return;
    } else if (p && (p->pressed[0] || p->released[0])) {
        // A press or release outside ends the click: a button pressed on a row and let go
        // elsewhere selects nothing, and one pressed elsewhere does not click the row it is
        // released on.
        press_row = -1;
        press_on_toggle = press_double = false;
    }
    draw_tree(ctx.surface);
}

bool gui_tree_view::record_state(state_record& out) const {
    record_base_state(out);
    out.add_font(font);
    out.add(background);
    out.add(row_height);
    out.add(icon_size);
    out.add(indent);
    out.add(scroll);
    out.add(content_height);
    out.add(rows_dirty);
    out.add(rows_sorted_);
    out.add(hover_row);
    out.add(selected_id);
    out.add(focused);
    out.add(static_cast<std::uint64_t>(rows.size()));
    for (const row& r : rows) {
        const tree_node& n = *r.node;
        // Icon pixels are not part of the record, so one row with an icon makes the result false.
        if (has_icon(n)) return false;
        out.add(r.depth);
        out.add(r.y);
        out.add(r.height);
        out.add(n.id);
        out.add(n.label);
        out.add(n.detail);
        out.add(n.expanded);
        // Whether there are children decides between a chevron and a small square; the children
        // themselves have rows of their own when shown.
        out.add(n.children.empty());
        out.add(n.has_marker);
        out.add(n.marker_color);
        out.add(n.has_label_color);
        out.add(n.label_color);
    }
    return true;
}

void gui_tree_view::handle_pointer(const frame_context& ctx, const core::mouse_state& p) {
    const std::shared_ptr<bool> alive = alive_;
    // One wheel unit moves 0.4 of a row, so 10 pixels at a row height of 25. This precedes the row
    // lookup, so hover and clicks refer to the scrolled list.
    scroll -= p.wheel_y * row_height * 0.4f;
    clamp_scroll();
    // From surface to content: for a list at y = 100 scrolled by 50, a pointer at 130 is at 80 in
    // the content.
    const float content_y = p.y - y + scroll;
    hover_row = row_at(content_y);

    if (p.pressed[1] && hover_row >= 0 && on_context_menu) {
        const std::uint64_t before = revision;
        // Copied because the callback may replace the nodes that the row points into. The
        // selection is left alone by a right click.
        const tree_node copy = *rows[static_cast<std::size_t>(hover_row)].node;
        const context_callback callback = on_context_menu;
        callback(copy, ctx.origin_x + p.x, ctx.origin_y + p.y);
        if (!*alive) return;
        // New nodes: the pointer's row is looked up again.
        if (revision != before) hover_row = row_at(p.y - y + scroll);
    }

    if (p.pressed[0] && hover_row >= 0) {
        row& r = rows[static_cast<std::size_t>(hover_row)];
        press_row = hover_row;
        press_on_toggle = false;
        press_double = p.double_clicked[0];
        press_time = p.last_click_time[0];
        // The toggle area is a strip one indent wide over the full row height: at depth 2 with an
        // indent of 16 it runs from x + 32 to x + 48. Leaves have none, so a press there is an
        // ordinary click.
        const float toggle_x = x + static_cast<float>(r.depth) * indent;
        const float top = r.y - scroll + y;
        if (!r.node->children.empty() && p.x >= toggle_x && p.x <= toggle_x + indent && p.y >= top &&
            p.y <= top + r.height) {
            // The node opens or closes on the press already; this flag keeps the release from
            // selecting or activating the row as well.
            press_on_toggle = true;
            r.node->expanded = !r.node->expanded;
            // Stored by id, so the choice outlives the node when set_nodes brings a new list.
            expanded_state[r.node->id] = r.node->expanded;
            rows_dirty = true;
        }
    }

    if (p.released[0]) {
        // Taken into locals and cleared first, since the callbacks below may destroy the view or
        // change its nodes.
        const int pressed_row = press_row;
        const bool toggled = press_on_toggle, double_flag = press_double;
        const double pressed_at = press_time;
        press_row = -1;
        press_time = -1.0;
        press_on_toggle = press_double = false;
        if (hover_row >= 0 && hover_row == pressed_row) release_on_row(hover_row, toggled, double_flag, pressed_at);
    }
}

void gui_tree_view::release_on_row(int r, bool toggled, bool double_flag, double pressed_at) {
    if (toggled) {
        // A click on the toggle must not serve as the first half of a double click on the row.
        last_click_row = -1;
        last_click_id.clear();
        last_click_time = -1.0;
        return;
    }
    const std::shared_ptr<bool> alive = alive_;
    const tree_node copy = *rows[static_cast<std::size_t>(r)].node;
    const std::string& id = copy.id;
    const std::uint64_t before = revision;
    // Decided before the callbacks, so an owner that refreshes the nodes on select keeps its double clicks.
    const double gap = pressed_at - last_click_time;
    // A time of -1 means there was no earlier click. Presses are compared, not releases: with
    // presses at 10.0 and 10.3 the gap is 0.3, which counts if double_click_seconds is at least
    // that.
    const bool in_time = last_click_time >= 0.0 && gap >= 0.0 && gap <= double_click_seconds;
    // Matched by id and not by row number, so a row that moved between the two clicks still
    // counts. Nodes with an empty id depend on the mouse's own double click flag.
    const bool is_double = double_flag || (!id.empty() && id == last_click_id && in_time);
    selected_id = id;
    if (const node_callback select = on_select) {
        select(copy);
        if (!*alive) return;
    }
    // Written after the select callback, because a refresh of the nodes from inside it clears
    // these fields through texts_changed.
    last_click_row = hover_row;
    last_click_id = id;
    last_click_time = pressed_at;
    if (!is_double) return;
    if (const node_callback activate = on_activate) {
        activate(copy);
        if (!*alive) return;
    }
    // A double click also opens or closes a node with children, but not once a callback has
    // changed the nodes, as the row may then show something else.
    if (copy.children.empty() || revision != before) return;
    if (hover_row < 0 || static_cast<std::size_t>(hover_row) >= rows.size()) return;
    tree_node* shown = rows[static_cast<std::size_t>(hover_row)].node;
    if (shown->id != id) return;
    shown->expanded = !shown->expanded;
    // `id` refers to the local copy, not to the node, so it stays valid whatever the callbacks
    // did.
    expanded_state[id] = shown->expanded;
    rows_dirty = true;
}

void gui_tree_view::draw_tree(core::pixel_data* s) const {
    if (!s || !s->pixels) return;
    const float right = x + w, bottom = y + h;
    // The lowest byte of `background` is the first channel and the highest is alpha: 0xC8201008
    // gives 8, 16, 32 and 200.
    fill_rect_snapped(s, x, y, right, bottom,
         {static_cast<std::uint8_t>(background & 0xFFu), static_cast<std::uint8_t>((background >> 8) & 0xFFu),
          static_cast<std::uint8_t>((background >> 16) & 0xFFu), static_cast<std::uint8_t>(background >> 24)});
    fill_rect_snapped(s, x + 1.0f, y + 1.0f, right - 1.0f, y + 34.0f, {17, 21, 35, 72});
    draw_frame(s, x, y, right, bottom, 50, 58, 92, 120);

    if (rows.empty()) {
        if (font) {
            const core::text_size size = font->measure_text("No items");
            font->draw_text(s, "No items", x + (w - size.w) / 2.0f, y + (h - size.h) / 2.0f, 0.48f, 0.52f, 0.66f, 1.0f);
        }
        return;
    }

    std::size_t first = 0;
    if (rows_sorted_) {
        const auto it = std::lower_bound(rows.begin(), rows.end(), scroll,
                                         [](const row& r, float v) { return r.y + r.height < v; });
        // Two rows early: the exact test below decides, in the drawing's own arithmetic.
        first = static_cast<std::size_t>(std::max<std::ptrdiff_t>(it - rows.begin() - 2, 0));
    }
    // Rows draw on the surface's lines of the list only, so a row half out of it is cut at its edge.
    const int band_top = std::clamp(pixel_trunc(y), 0, s->height);
    // The lower limit is band_top, so the band's height cannot be negative. A list from 100 to 300
    // on a surface 250 high gets a band of 150 lines.
    const int band_bottom = std::clamp(pixel_trunc(bottom), band_top, s->height);
    // Shares the surface's memory, starting at line band_top; nothing is copied, and y = 0 in it
    // is that line.
    core::pixel_data band{s->pixels + static_cast<std::size_t>(band_top) * static_cast<std::size_t>(s->width) * 4,
                          s->width, band_bottom - band_top};
    for (std::size_t i = first; i < rows.size() && band.height > 0; ++i) {
        const float top = rows[i].y - scroll + y;
        const float row_bottom = top + rows[i].height;
        if (top > bottom) {
            // In sorted rows all later ones lie lower still; unsorted, a later row may be in view
            // again.
            if (rows_sorted_) break;
            continue;
        }
        if (row_bottom < y) continue;
        draw_row(&band, band_top, static_cast<int>(i));
    }

    if (content_height > h + 1.0f) {
        fill_rect_snapped(s, right - 7.0f, y + 4.0f, right - 3.0f, bottom - 4.0f, {18, 22, 36, 170});
        // The thumb takes the visible share of the track, but at least 18 pixels. With h = 208 and
        // content of 800, the track is 200 and the thumb 0.26 of it, 52; at scroll 296 of 592 it
        // starts half of the remaining 148 further down, at y + 78.
        const float thumb_h = std::max((h - 8.0f) * unit(h / std::max(content_height, 1.0f)), 18.0f);
        const float thumb_y = y + 4.0f + (h - 8.0f - thumb_h) * unit(scroll / std::max(content_height - h, 1.0f));
        fill_rect_snapped(s, right - 7.0f, thumb_y, right - 3.0f, thumb_y + thumb_h, {96, 116, 210, 230});
        fill_rect_snapped(s, right - 7.0f, thumb_y, right - 3.0f, thumb_y + 1.0f, {150, 170, 255, 180});
    }
}

void gui_tree_view::draw_row(core::pixel_data* s, int band_top, int i) const {
    const row& r = rows[static_cast<std::size_t>(i)];
    const tree_node& n = *r.node;
    const float right = x + w;
    // The surface passed in is the band, so vertical positions are taken relative to its first
    // line; horizontal ones need no change.
    const float top = r.y - scroll + y - static_cast<float>(band_top), row_bottom = top + r.height;
    const bool hovered = i == hover_row;
    const bool selected = n.id == selected_id;

    if (i % 2 == 0) fill_rect_snapped(s, x + 1.0f, top, right - 1.0f, row_bottom, {255, 255, 255, 5});
    // Hover is tested first, so a row that is both hovered and selected shows the hover colours.
    if (hovered) {
        fill_rect_snapped(s, x + 5.0f, top + 2.0f, right - 8.0f, row_bottom - 2.0f, {48, 58, 86, 205});
        fill_rect_snapped(s, x + 5.0f, top + 2.0f, x + 8.0f, row_bottom - 2.0f, {100, 128, 230, 160});
    } else if (selected) {
        fill_rect_snapped(s, x + 5.0f, top + 2.0f, right - 8.0f, row_bottom - 2.0f, {58, 72, 112, 218});
        fill_rect_snapped(s, x + 5.0f, top + 2.0f, x + 8.0f, row_bottom - 2.0f, {112, 146, 255, 220});
    }
    fill_rect_snapped(s, x + 6.0f, row_bottom - 1.0f, right - 9.0f, row_bottom, {255, 255, 255, 8});
    const float surface_right = static_cast<float>(s->width);
    for (int k = 1; k <= r.depth; ++k) {
        const float gx = x + static_cast<float>(k) * indent + 5.0f;
        if (gx > surface_right) break;  // the rest lies beyond the surface too
        fill_rect_snapped(s, gx, top + 4.0f, gx + 1.0f, row_bottom - 4.0f, {80, 95, 140, 62});
    }

    const float j = x + static_cast<float>(r.depth) * indent + 10.0f;
    const float centre = top + r.height / 2.0f;
    if (n.children.empty())
        fill_rect_snapped(s, j + 4.0f, centre - 2.0f, j + 8.0f, centre + 2.0f, {82, 108, 170, 170});
    else
        draw_chevron(s, j + 6.0f, centre, n.expanded, hovered || selected ? 255 : 210);

    // The right edge still free, moved left by each item drawn: with right = 300, an icon of 32
    // and a marker, it goes from 280 to 244 to 226. The first 20 pixels keep clear of the scroll
    // bar.
    float rx = right - 20.0f;
    if (has_icon(n)) {
        draw_icon(s, rx - icon_size, top + (r.height - icon_size) / 2.0f, icon_size, n.icon);
        rx -= icon_size + 4.0f;
    }
    if (n.has_marker) {
        draw_dot(s, rx - 12.0f, top + (r.height - 12.0f) / 2.0f, 12.0f, n.marker_color);
        rx -= 18.0f;
    }
    if (!font) return;
    // Texts stay inside their row's columns; the label keeps its width while the detail has room right of
    // it, else the two share the row and each is cut at its own column. A row shorter than the font's line
    // lets the text's descent reach below it rather than cut it (the list's band still holds it).
    const auto clip_to = [&](float x0, float x1, float text_top, float text_h) {
        return core::text_clip{pixel_trunc(std::max(x0, x + 1.0f)), std::min(pixel_trunc(top), pixel_trunc(text_top)),
                               pixel_trunc(std::min(x1, right - 1.0f)),
                               std::max(pixel_trunc(std::ceil(row_bottom)), pixel_ceil(text_top + text_h))};
    };
    const float lx = j + 18.0f;
    const float lw = font->measure_text(n.label).w;
    constexpr float gap = 10.0f;
    float label_end = n.detail.empty() ? right - 10.0f : rx;  // clear of the scroll bar
    float dx = rx;
    core::text_size detail_size;
    if (!n.detail.empty()) {
        detail_size = font->measure_text(n.detail);
        const float room = std::max(rx - lx, 0.0f);
        // Take lx = 100 and rx = 300, a room of 200. Label 80 and detail 60 fit, and the detail
        // starts at 240. Label 180 with detail 60 is cut to 130, leaving the detail whole at 240.
        // Label 180 with detail 150 keeps half the room, 100, and the detail starts at 210 and is
        // cut.
        const bool both_fit = lw + gap + detail_size.w <= room;
        const float label_room =
            both_fit ? lw : std::max(std::min(lw, room - gap - detail_size.w), std::min(lw, room * 0.5f));
        dx = std::max(rx - detail_size.w, lx + label_room + gap);
        label_end = both_fit ? dx - 5.0f : lx + label_room;
    }
    {
        const float th = font->measure_text(n.label).h;
        float cr = 0.82f, cg = 0.88f, cb = 1.0f;
        // The node's own colour wins over the white of hovered, selected or nested rows.
        if (n.has_label_color) {
            cr = n.label_color[0] / 255.0f;
            cg = n.label_color[1] / 255.0f;
            cb = n.label_color[2] / 255.0f;
        } else if (hovered || selected || r.depth > 0) {
            cr = cg = cb = 1.0f;
        }
        // Centred, but at least 2 below the row's top: text 16 high in a row of 24 starts at 4,
        // text 30 high at 2.
        const float ty = top + std::max((r.height - th) / 2.0f, 2.0f);
        font->draw_text(s, n.label, lx, ty, cr, cg, cb, 1.0f, clip_to(lx, label_end, ty, th));
    }
    // When the label's column reaches rx, no width is left and the detail is dropped with its
    // backing.
    if (!n.detail.empty() && dx < rx) {
        fill_rect_snapped(s, dx - 5.0f, top + 4.0f, rx + 3.0f, row_bottom - 4.0f, {8, 10, 18, 42});
        const float ty = top + std::max((r.height - detail_size.h) / 2.0f, 2.0f);
        font->draw_text(s, n.detail, dx, ty, 0.70f, 0.74f, 0.86f, 1.0f, clip_to(dx, rx + 3.0f, ty, detail_size.h));
    }
}

}  // namespace velmar::gamedev::gui
