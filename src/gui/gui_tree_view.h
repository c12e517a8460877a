#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/gui_control.h"
#include "platform/font.h"

namespace velmar::gamedev::gui {

// A forest of nodes shown as indented rows with chevrons, an optional detail column, marker dot and icon,
// and a scroll bar. The expanded flag of every id survives set_nodes; one node is selected by id. Clicks
// select, double clicks activate (and toggle a parent), right presses ask for a context menu, Up and Down
// move the selection while the view has the keyboard focus. Callbacks get copies and may call set_nodes.
class gui_tree_view : public gui_control {
public:
    struct tree_node {
        std::string id;
        std::string label;
        // Right-aligned second column when not empty.
        std::string detail{};
        bool expanded = true;
        // Not owned; drawn when it and its pixels are set.
        const core::pixel_data* icon = nullptr;
        bool has_marker = false;
        std::array<std::uint8_t, 3> marker_color{255, 255, 255};
        bool has_label_color = false;
        std::array<std::uint8_t, 3> label_color{255, 255, 255};
        // Owner data (keyframe times); the view only copies it.
        bool has_time = false;
        double time = 0.0;
        std::vector<tree_node> children{};
    };

    struct row {
        tree_node* node = nullptr;
        int depth = 0;
        // Top in content coordinates.
        float y = 0.0f;
        float height = 0.0f;
    };

    // A second click on the same node within this many seconds of the first (press to press) activates it.
    static constexpr double double_click_seconds = 0.5;

    using node_callback = std::function<void(const tree_node&)>;
    using context_callback = std::function<void(const tree_node&, float, float)>;

    gui_tree_view();
    ~gui_tree_view() override;

    void update_and_draw(const frame_context& ctx) override;
    // Not while a row shows an icon (its pixels may change where they are).
    bool record_state(state_record& out) const override;

    // Takes the nodes over; stored expanded flags win over the new nodes' own; the selection id stays.
    void set_nodes(std::vector<tree_node> value);
    // For an owner that writes `nodes` in place instead: the stored flag of this node's id wins over its
    // own, which is stored when there is none (what set_nodes does for every node).
    void restore_expanded(tree_node& node);
    // After writing `nodes` in place: the rows, and everything that pointed into the old nodes, start over
    // as after set_nodes.
    void nodes_changed();
    // After writing only texts into `nodes` in place (no node added, removed or moved, no expanded flag
    // changed): as nodes_changed, the rows still standing.
    void texts_changed();
    void set_on_context_menu(context_callback callback) { on_context_menu = std::move(callback); }
    // Moves the selection one row (delta -1 or +1), scrolls it into view and reports it.
    void move_selection(int delta);
    void rebuild_rows();
    // The row at a content y (top and bottom inclusive), -1 for none.
    int row_at(float content_y) const;

    std::vector<tree_node> nodes;
    std::vector<row> rows;
    // Entries are added and changed, never removed.
    std::unordered_map<std::string, bool> expanded_state;
    context_callback on_context_menu;
    node_callback on_select;
    node_callback on_activate;
    const core::font* font = nullptr;
    float row_height = 22.0f;
    float icon_size = 40.0f;
    float indent = 18.0f;
    float scroll = 0.0f;
    float content_height = 0.0f;
    bool rows_dirty = true;
    int hover_row = -1;
    std::string selected_id;
    int last_click_row = -1;
    std::string last_click_id;
    // The press times (the pointer's stamps, never frames: a resting editor draws none) of the last click
    // and of the press now held; -1 for none.
    double last_click_time = -1.0;
    double press_time = -1.0;
    int press_row = -1;
    bool press_on_toggle = false;
    bool press_double = false;
    // The arrow keys go to this view; one view or input box at a time holds the keyboard focus.
    bool focused = false;
    std::uint64_t revision = 0;
    // Packed RGBA, red in the lowest byte.
    std::uint32_t background = 18u | (18u << 8) | (22u << 16) | (220u << 24);

private:
    void restore_expanded_all(std::vector<tree_node>& list);
    void clamp_scroll();
    void handle_pointer(const frame_context& ctx, const core::mouse_state& p);
    void release_on_row(int r, bool toggled, bool double_flag, double pressed_at);
    void draw_tree(core::pixel_data* s) const;
    // One row on `band`, the surface's rows from `band_top` down to the list's bottom edge.
    void draw_row(core::pixel_data* band, int band_top, int i) const;

    // Cleared by the destructor: a callback that destroys the view ends the frame's work on it.
    std::shared_ptr<bool> alive_;
    // Whether every row height is a non-negative number, so the rows' tops increase (binary search).
    bool rows_sorted_ = true;
};

}  // namespace velmar::gamedev::gui
