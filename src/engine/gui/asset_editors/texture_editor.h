#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/pixel_data.h"
#include "engine/gui/asset_editors/asset_editor_shell.h"
#include "engine/gui/asset_editors/texture_actions_component.h"
#include "engine/gui/asset_editors/texture_asset_edit_space.h"
#include "engine/gui/asset_editors/texture_parameter_component.h"
#include "engine/gui/asset_editors/texture_source_component.h"
#include "engine/gui/components/texture_color_popup_component.h"
#include "engine/project/texture_asset.h"

namespace velmar::gamedev::gui {
class gui_context_menu;
class gui_manager;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

// The materials workspace's "TEXTURE EDITOR": lists the project's textures with a cached preview and a
// seam rating, and edits one at a time (source, generator parameters, colours) with a live preview.
// It never changes the project: committed edits leave through on_apply, every other action through its
// callback, and the application answers with set_textures, open_texture, show_texture_preview and
// show_build_result. The open texture is followed by its id, so a list re-sent after a removal or a move
// elsewhere never turns an apply onto another texture.
class TextureEditor {
public:
    // The fields of a texture the editor shows.
    struct fields {
        std::string name;
        std::string template_id;
        std::string path;
        int width = 1024;
        int height = 1024;
        parameter_list params;
    };
    // What an apply hands the application: the fields as shown now and, once the editor has loaded the
    // texture, as they were shown then (or at its last apply), so that only what the user changed is
    // written. Without `loaded` every field is written.
    struct values : fields {
        std::size_t index = 0;
        std::string id;
        std::optional<fields> loaded;
    };
    struct editor_state : values {
        std::shared_ptr<const core::pixel_data> image;
        std::string status;
    };
    using image_ptr = std::shared_ptr<const core::pixel_data>;

    TextureEditor(toolkit::gui_manager& manager, toolkit::gui_panel* window);
    TextureEditor(const TextureEditor&) = delete;
    TextureEditor& operator=(const TextureEditor&) = delete;

    void set_font(const core::font* f);
    // Lists the textures; the open texture is found again by its id, and editing ends (nothing applied)
    // when it is gone. Fires nothing.
    void set_textures(const std::vector<texture_asset>& list);
    void show_list();
    void show_texture_preview(std::size_t index, const texture_asset& texture, image_ptr image);
    // Loads the texture into the panels without applying anything.
    void open_texture(std::size_t index, const texture_asset& texture, image_ptr image);
    // Ends editing without an apply (the project was replaced): list mode, no open texture.
    void end_editing();
    // A finished build: shown (with its status) only when `id` is the texture on display. True when taken.
    bool show_build_result(const std::string& id, image_ptr pixels, const std::string& build_status);
    void layout();
    editor_state make_editor_state(std::size_t index, const texture_asset& texture, image_ptr image,
                                   const std::string& state_status) const;

    void refresh_info();
    void refresh_preview(bool commit);
    values collect_values(bool for_apply) const;
    texture_asset current_texture_asset() const;
    static texture_asset texture_asset_from_state(const editor_state& state);
    void apply_safe_tile();
    void apply_optimize();
    void sync_color_popup();
    void place_color_popup();
    // A save that fails says why in the info line and, when given, in *error.
    bool save_preset(const std::filesystem::path& path, std::string* error = nullptr);
    // A load that is refused says why in the info line and, when given, in *error. One whose apply the
    // application refused (it says why itself) says so in the info line and leaves *error empty.
    bool load_preset(const std::filesystem::path& path, std::string* error = nullptr);
    bool save_color_preset(const std::filesystem::path& path, std::string* error = nullptr);
    bool load_color_preset(const std::filesystem::path& path, std::string* error = nullptr);

    toolkit::gui_manager& manager;
    toolkit::gui_panel* window = nullptr;
    const core::font* font = nullptr;
    std::size_t current_index = 0;
    std::string current_id;
    image_ptr preview_image;
    bool tile_preview = false;
    bool mirror_preview = false;

    std::function<void(const values&)> on_apply;
    std::function<void()> on_browse;
    std::function<void()> on_save_preset;
    std::function<void()> on_load_preset;
    std::function<void()> on_save_color_preset;
    std::function<void()> on_load_color_preset;
    std::function<void()> on_close;
    std::function<void(std::size_t)> on_texture_selected;
    std::function<void(std::size_t)> on_texture_activated;
    std::function<void()> on_new_texture;
    std::function<void()> on_load_texture;
    std::function<void(std::size_t)> on_delete_texture;

    std::size_t active_color_row = 0;
    std::vector<texture_asset> textures;
    int mode = 1;
    bool suppress_auto_apply = false;
    asset_editor_shell shell;
    texture_asset_edit_space edit_space;
    texture_actions_component actions;
    texture_color_popup_component color_popup;
    texture_parameter_component parameters;
    texture_source_component source;
    std::string status = "Idle";
    toolkit::gui_context_menu* context_menu = nullptr;
    // Where the editor's "[materials]" lines go (level, text); the process log unless replaced.
    std::function<void(int, const std::string&)> log_sink;

private:
    void build_window();
    void show_window();
    void set_info_label(int line, const std::string& text);
    void set_preview_image(const image_ptr& image);
    void log(int level, const std::string& text) const;
    void toggle_tiles();
    void toggle_mirror();
    bool valid_color_row() const;
    void edit_color(std::size_t row);
    void activate_by_id(const std::string& id);
    void open_list_menu(const toolkit::gui_tree_view::tree_node& node, float x, float y);
    // The parameter panel's post-warp mode (1 when it does not read), rounded.
    int warp_mode() const;
    // The status a Safe Tile or Optimize line follows: "Queued", or what stopped the apply.
    std::string action_status_prefix() const;
    std::vector<texture_parameter_row> parameter_rows_for(const std::string& template_id) const;
    std::string unknown_template_status() const;
    // Whether the texture was reopened since `opened` (an apply refused); then the info line says `text`.
    bool refused_apply(std::uint64_t opened, const std::string& text);

    // The fields as shown when the open texture was loaded or last applied.
    std::optional<fields> loaded_;
    // Bumped by every open: an apply whose callback reopened the texture keeps what the open loaded.
    std::uint64_t opens_ = 0;
};

}  // namespace velmar::gamedev::engine::gui
