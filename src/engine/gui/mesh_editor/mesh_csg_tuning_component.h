#pragma once

#include <array>
#include <functional>
#include <string>

#include "engine/gui/components/toolkit.h"
#include "renderer/geometry/csg_records.h"

namespace velmar::gamedev::gui {
class gui_button;
class gui_input_box;
class gui_label;
class gui_panel;
class gui_slider;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

// The "CSG TUNING" window: the four CSG tolerances of the modelled object, each as a
// slider (base-10 logarithm for the epsilons and the area, the plain depth) beside a
// box with the real value. Every edit is reported with the new values.
// The window's height: tall enough that Reset, below the four rows, lies inside it. The modeler's
// layout sizes the window with the same figure.
inline constexpr float k_csg_tuning_height = 274.0f;

struct mesh_csg_tuning_component {
    toolkit::gui_panel* parent = nullptr;
    toolkit::gui_panel* panel = nullptr;
    // eps, min_area, max_depth, cut_eps.
    // Each row's caption above its slider and box: a slider's own caption would lie over its track.
    std::array<toolkit::gui_label*, 4> captions{};
    std::array<toolkit::gui_slider*, 4> sliders{};
    std::array<toolkit::gui_input_box*, 4> value_boxes{};
    toolkit::gui_button* reset_button = nullptr;
    renderer::csg::tuning_parameters values;
    // Each box's text as set_values showed it: only a typed value is read back.
    std::array<std::string, 4> shown_texts;
    std::function<void(const renderer::csg::tuning_parameters&)> on_change;
    std::function<void()> on_close;
    std::function<void()> on_reset;

    // Creates the window, hidden, as a child of the editor's window panel.
    void build(toolkit::gui_panel& host);
    // Stores and shows the values; no callback.
    void set_values(const renderer::csg::tuning_parameters& shown);
    // The base with each parameter whose box holds a readable number the user typed replaced by it,
    // clamped to the slider's range; typed text that was never committed counts too. A box left as
    // shown keeps the base's value, in or out of the range.
    renderer::csg::tuning_parameters read_fields(const renderer::csg::tuning_parameters& base) const;
    void set_on_change(std::function<void(const renderer::csg::tuning_parameters&)> callback);
    void set_on_close(std::function<void()> callback);
};

}  // namespace velmar::gamedev::engine::gui
