#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/gui/components/editor_component.h"

namespace velmar::gamedev::gui {
class gui_button;
class gui_dropdown;
class gui_input_box;
class gui_label;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

// Where a texture comes from, as the source panel shows it.
struct texture_source_fields {
    std::string id;
    std::string name;
    std::string template_id;
    std::string path;
    int width = 0;
    int height = 0;
};

// The texture editor's source controls: id (shown), name, template, image path with "Browse", and size.
// The owner places them and fills the template choice; filling them from code fires nothing.
class texture_source_component : public editor_component {
public:
    // The id preview builds run under.
    static constexpr const char* preview_id = "__texture_editor_preview";

    void build(toolkit::gui_panel& parent, const editor_component_context& context) override;
    void layout(const editor_rect&) override {}
    void set_visible(bool visible) override;
    void detach() override;
    void set_font(const core::font* font);

    void set_source(const texture_source_fields& fields);
    // The fields as shown; sizes read as the leading integer (1024 for an empty field, 0 for no number).
    texture_source_fields collect_source(bool keep_id, const std::string& id) const;
    // The chosen template's id; the checkerboard without a choice.
    std::string selected_template_id() const;
    // The shown template is one outside the catalog, kept from the last set_source.
    bool keeps_unknown_template() const;
    bool is_kept_template(const std::string& template_id) const;

    toolkit::gui_label* id_label = nullptr;
    toolkit::gui_label* id_value_label = nullptr;
    toolkit::gui_label* name_label = nullptr;
    toolkit::gui_input_box* name_field = nullptr;
    toolkit::gui_label* template_label = nullptr;
    toolkit::gui_dropdown* template_dropdown = nullptr;
    toolkit::gui_label* path_label = nullptr;
    toolkit::gui_input_box* path_field = nullptr;
    toolkit::gui_button* browse_button = nullptr;
    toolkit::gui_label* width_label = nullptr;
    toolkit::gui_input_box* width_field = nullptr;
    toolkit::gui_label* height_label = nullptr;
    toolkit::gui_input_box* height_field = nullptr;
    std::vector<std::string> template_ids;
    std::function<void()> on_changed;
    std::function<void(const std::string&)> on_template_changed;
    std::function<void()> on_browse;

private:
    // template_ids and the dropdown end with an entry for a template outside the catalog.
    bool kept_template_ = false;
};

}  // namespace velmar::gamedev::engine::gui
