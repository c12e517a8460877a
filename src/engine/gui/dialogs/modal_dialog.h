#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/gui_control.h"
#include "gui/gui_panel.h"
#include "platform/font.h"

namespace velmar::gamedev::gui {
class gui_button;
class gui_checkbox;
class gui_dropdown;
class gui_input_box;
class gui_label;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

// The GUI toolkit (this namespace's own name hides it).
namespace toolkit = ::velmar::gamedev::gui;

// How an open dialog covers the frame behind its panel.
enum class dialog_backdrop {
    blended,    // black at the dialog's backdrop alpha, blended
    overwrite,  // every pixel replaced by (0, 0, 0, backdrop alpha)
    none,
};

// The frame every modal editor dialog shares: a top-level control that, while open, covers the whole
// surface, draws its backdrop, places its one panel and, when it is the topmost one, takes the pointer
// and the keys from everything else (a dialog shown over another takes them from that one until it
// closes). Closed, it draws nothing and takes nothing. Results leave only through
// callbacks, each called on a copy after the dialog has closed, so a callback may reopen it.
class modal_dialog : public toolkit::gui_control {
public:
    // The panel: title, size and minimum size, padding 10, the editor's dialog colours with this
    // background alpha, not resizable. The dialog starts closed.
    modal_dialog(const std::string& title, float width, float height, std::uint8_t background_alpha);
    ~modal_dialog() override;

    // Closed, the dialog is nowhere: a dialog whose control stays visible takes no pointer either.
    bool contains(float px, float py) const override { return is_open() && gui_control::contains(px, py); }
    bool captures_input() const override { return is_open(); }
    bool blocks_pointer() const override { return is_open(); }
    bool has_overlay() const override { return is_open(); }
    bool is_modal() const override { return is_open(); }
    void update_and_draw(const toolkit::frame_context& ctx) override;

    virtual bool is_open() const { return visible; }
    // The UI font for the header and every control the dialog made.
    void set_font(const core::font* value);

    toolkit::gui_panel panel;
    const core::font* font = nullptr;

protected:
    // Open flag and panel shown; raised after the manager's current pass.
    virtual void open_frame();
    virtual void close_frame();

    // For a surface of W x H: the backdrop alpha and kind, and the panel's size and top.
    dialog_backdrop backdrop = dialog_backdrop::blended;
    std::uint8_t backdrop_alpha = 150;
    float min_top = 72.0f;
    float top_offset = 0.0f;  // added to (H - h) / 2 before the minimum
    // Sets the panel's size for this frame (the default keeps it) and places the controls.
    virtual void layout(float surface_w, float surface_h);
    // Drawn over the panel after it, while the dialog is still open.
    virtual void draw_over_panel(const toolkit::frame_context&) {}
    // Runs before the panel, unless a list or menu is open inside it: true ends the frame (the dialog acted
    // on a key and closed).
    virtual bool handle_keys(const toolkit::frame_context&) { return false; }
    // Escape pressed this frame: marked taken, so the editor asks no quit question over the dialog, and the
    // dialog closed as its Cancel or Close button closes it. For handle_keys.
    bool close_on_escape(const toolkit::frame_context& ctx);

    // Fixed children of the panel with their size; labels without background.
    toolkit::gui_label* add_fixed_label(float cx, float cy, float cw, float ch, const std::string& text);
    toolkit::gui_button* add_fixed_button(float cx, float cy, float cw, float ch, const std::string& text,
                                          std::function<void()> on_click);
    toolkit::gui_input_box* add_fixed_input_box(float cx, float cy, float cw, float ch);
    toolkit::gui_dropdown* add_fixed_dropdown(float cx, float cy, float cw, float ch,
                                              const std::vector<std::string>& options);
    toolkit::gui_checkbox* add_fixed_checkbox(float cx, float cy, float cw, float ch, const std::string& label);

private:
    void draw_backdrop(core::pixel_data* surface) const;
};

// Black at `alpha` blended over the whole surface, byte for byte as core::fill_rect blends it.
void darken_surface(core::pixel_data* surface, std::uint8_t alpha);

// Calls a copy of `callback` when it is set: the original may be replaced while it runs.
void call_copy(const std::function<void()>& callback);

}  // namespace velmar::gamedev::engine::gui
