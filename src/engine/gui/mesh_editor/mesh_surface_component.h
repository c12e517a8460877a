#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gui/components/toolkit.h"
#include "engine/project/parameter.h"
#include "engine/project/texture_asset.h"

namespace velmar::gamedev::gui {
class gui_dropdown;
class gui_input_box;
class gui_label;
class gui_panel;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

// The texture list's items, "None" then each texture's name (its id when the name is empty), and
// the texture id of each item into `ids` ("" first).
std::vector<std::string> texture_choice_items(const std::vector<texture_asset>& textures, std::vector<std::string>& ids);
// The item of a texture id in a list's ids; 0 (None) when it is not there.
int texture_item_index(const std::vector<std::string>& ids, const std::string& id);
// The texture id a list holds: `shown_id` while it stays on the item it was shown with, else the picked
// item's id ("" for None or an item past the ids).
std::string picked_texture_id(const toolkit::gui_dropdown* dropdown, const std::vector<std::string>& ids,
                              int shown_index, const std::string& shown_id);
// Refills a texture list from the textures; the texture it holds (shown or picked) stays chosen by its id
// wherever it moved, and `shown_index` follows `shown_id`.
void refill_texture_list(toolkit::gui_dropdown* dropdown, std::vector<std::string>& ids,
                         const std::vector<texture_asset>& textures, const std::string& shown_id, int& shown_index);
// The projection list's position of a stored projection id; older files name two of them differently.
int uv_mapping_index(std::string_view mapping);
// The projection id stored for list position `picked` when `shown` was shown: an older name stays as
// it was unless another projection is picked; otherwise the position's own id.
std::string uv_mapping_to_store(int picked, std::string_view shown);

// The surface of a mesh source as parameters of a list: texture, UV projection and axis,
// texture size per axis and base colour.
struct mesh_surface_component {
    toolkit::gui_label* texture_label = nullptr;
    toolkit::gui_dropdown* texture_dropdown = nullptr;
    toolkit::gui_label* uv_mapping_label = nullptr;
    toolkit::gui_dropdown* uv_mapping_dropdown = nullptr;
    toolkit::gui_label* uv_axis_label = nullptr;
    toolkit::gui_dropdown* uv_axis_dropdown = nullptr;
    toolkit::gui_label* texture_size_label = nullptr;
    std::array<toolkit::gui_input_box*, 3> texture_size_boxes{};
    toolkit::gui_label* base_color_label = nullptr;
    std::array<toolkit::gui_input_box*, 3> base_color_boxes{};
    // The texture id of each item of texture_dropdown; item 0 is "" (no texture).
    std::vector<std::string> texture_ids;
    std::function<void()> on_change;

    // What show_parameters put on screen, so that only what the user changed is written back: the stored
    // texture id (kept by id when the list changes, shown as None when it is not in the list), the list
    // positions shown, and each box's text.
    std::string shown_texture_id;
    int shown_texture_index = 0;
    std::string shown_uv_mapping;
    int shown_uv_axis_index = 1;
    std::array<std::string, 3> shown_size_texts;
    std::array<std::string, 3> shown_color_texts;

    void build(toolkit::gui_panel& panel);
    // "None" then each texture's name (its id when the name is empty); the texture chosen stays chosen by
    // its id wherever it moved.
    void set_texture_choices(const std::vector<texture_asset>& textures);
    // The texture id the list holds now: the one shown unless the user picked another item.
    std::string chosen_texture_id() const;

    // Shows the list's surface parameters; no callback, no visibility change.
    void show_parameters(const parameter_list& params);
    // Writes what the user changed into the list; untouched values keep their stored bits, unreadable
    // typed values leave theirs as they were. What is written becomes what the panel shows.
    void apply_to_parameters(parameter_list& params);
    void set_on_change(std::function<void()> callback);
};

}  // namespace velmar::gamedev::engine::gui
