/*
 * Makes the source controls in the host panel, fills them from a texture_source_fields and reads
 * them back into one. build creates them all at zero position for the owner to place. User edits
 * fire on_changed, and a template choice fires on_template_changed before it. template_ids runs
 * parallel to the dropdown's items, so an index into one must mean the same entry in the other;
 * set_source keeps that true when it adds or removes the extra entry for an unknown template.
 */
#include "engine/gui/asset_editors/texture_source_component.h"

#include <algorithm>
#include <cstdint>

#include "core/typed_number.h"
#include "engine/gui/asset_editors/fire_callback.h"
#include "engine/gui/components/control_placement.h"
#include "gui/gui_button.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

namespace {

int size_from(const toolkit::gui_input_box* field) {
    // A missing field counts as an empty one.
    if (!field || field->text.empty()) return 1024;
    std::int32_t v = 0;
    return core::parse_int32(field->text, v) ? v : 0;
}

}  // namespace

void texture_source_component::build(toolkit::gui_panel& host, const editor_component_context& context) {
    parent = &host;
    const core::font* font = context.font;
    const auto label = [&](const char* text, float w) {
        toolkit::gui_label* l = host.add_label(0.0f, 0.0f);
        l->set_size(w, 18.0f);
        l->set_text(text);
        l->draw_background = false;
        l->font = font;
        return l;
    };
    const auto field = [&](float w, bool numeric) {
        toolkit::gui_input_box* f = host.add_input_box(0.0f, 0.0f);
        f->set_size(w, 24.0f);
        f->font = font;
        if (numeric) f->set_input_mode(1);
        // The handler reads on_changed when it runs, so the owner may set or replace the callback
        // after build.
        f->set_on_commit([this](const std::string&) { fire(on_changed); });
        return f;
    };
    // The id pair starts hidden, but set_visible(true) shows it along with the rest.
    id_label = label("ID", 90.0f);
    id_label->visible = false;
    id_value_label = label("", 260.0f);
    id_value_label->visible = false;
    name_label = label("Name", 90.0f);
    name_field = field(260.0f, false);
    template_label = label("Template", 90.0f);
    template_dropdown = host.add_dropdown(0.0f, 0.0f);
    template_dropdown->set_size(260.0f, 24.0f);
    template_dropdown->font = font;
    template_dropdown->set_on_change([this](int) {
        // The id is copied first, so it stays valid even if a callback changes template_ids.
        const std::string id = selected_template_id();
        fire(on_template_changed, id);
        fire(on_changed);
    });
    path_label = label("Path", 90.0f);
    path_field = field(188.0f, false);
    browse_button = host.add_button(0.0f, 0.0f);
    browse_button->set_size(64.0f, 28.0f);
    browse_button->set_text("Browse");
    browse_button->font = font;
    browse_button->set_on_click([this] { fire(on_browse); });
    // Beside their fields: the captions end where the fields start.
    width_label = label("Width", 60.0f);
    width_field = field(100.0f, true);
    height_label = label("Height", 60.0f);
    height_field = field(100.0f, true);
}

void texture_source_component::set_visible(bool v) {
    // The list's type is spelled out because the pointers have different types and none could be
    // deduced.
    for (toolkit::gui_control* c :
         std::initializer_list<toolkit::gui_control*>{id_label, id_value_label, name_label, name_field, template_label,
                                                      template_dropdown, path_label, path_field, browse_button,
                                                      width_label, width_field, height_label, height_field})
        show_control(c, v);
}

// Clears the control pointers only; template_ids, the kept mark and the callbacks stay as they
// were.
void texture_source_component::detach() {
    parent = nullptr;
    id_label = id_value_label = name_label = template_label = path_label = width_label = height_label = nullptr;
    name_field = path_field = width_field = height_field = nullptr;
    template_dropdown = nullptr;
    browse_button = nullptr;
}

void texture_source_component::set_font(const core::font* font) {
    for (toolkit::gui_label* l : {id_label, id_value_label, name_label, template_label, path_label, width_label, height_label})
        if (l) l->font = font;
    for (toolkit::gui_input_box* f : {name_field, path_field, width_field, height_field})
        if (f) f->font = font;
    if (template_dropdown) template_dropdown->font = font;
    if (browse_button) browse_button->font = font;
}

void texture_source_component::set_source(const texture_source_fields& fields) {
    if (id_value_label) id_value_label->set_text(fields.id.empty() ? "<auto>" : fields.id);
    if (name_field) name_field->set_text(fields.name);
    if (path_field) path_field->set_text(fields.path);
    if (width_field) width_field->set_text(std::to_string(fields.width));
    if (height_field) height_field->set_text(std::to_string(fields.height));
    // Leaves before template_ids is touched, since without a dropdown its items could not follow.
    if (!template_dropdown) return;
    std::vector<toolkit::gui_dropdown::item> items = template_dropdown->items;
    // Drops the entry kept by the previous call before searching, so such entries never pile up.
    // This relies on template_ids still ending with it.
    if (kept_template_) {
        template_ids.pop_back();
        if (!items.empty()) items.pop_back();
    }
    const auto it = std::find(template_ids.begin(), template_ids.end(), fields.template_id);
    // An id outside the catalog gets an entry of its own, so a commit keeps it instead of writing another.
    const bool keep = it == template_ids.end();
    if (keep) {
        template_ids.push_back(fields.template_id);
        items.push_back({fields.template_id + " (not in catalog)", 0, false, {}});
    }
    // With 5 catalog ids, an unknown one is added as the sixth and selected at index 5, while a
    // match on the third selects 2.
    const int selected = keep ? static_cast<int>(template_ids.size()) - 1 : static_cast<int>(it - template_ids.begin());
    // The items also need replacing when an old entry was only removed. kept_template_ still holds
    // the previous call's answer here, so it must be updated after this test.
    if (keep || kept_template_) template_dropdown->set_items(std::move(items));
    kept_template_ = keep;
    // Selected last, because the index refers to the new items.
    template_dropdown->set_selected_index(selected);
}

// Turns false once another template is chosen, although the kept entry stays in the list.
bool texture_source_component::keeps_unknown_template() const {
    return kept_template_ && template_dropdown &&
           template_dropdown->selected_index == static_cast<int>(template_ids.size()) - 1;
}

// Compares the id alone, whatever is selected at the moment.
bool texture_source_component::is_kept_template(const std::string& template_id) const {
    return kept_template_ && !template_ids.empty() && template_ids.back() == template_id;
}

texture_source_fields texture_source_component::collect_source(bool keep_id, const std::string& id) const {
    texture_source_fields f;
    // Without `keep_id` the passed id is ignored and the result carries the preview id.
    f.id = keep_id ? id : preview_id;
    f.name = name_field ? name_field->text : std::string();
    f.path = path_field ? path_field->text : std::string();
    f.template_id = selected_template_id();
    f.width = size_from(width_field);
    f.height = size_from(height_field);
    return f;
}

std::string texture_source_component::selected_template_id() const {
    // The fallback applies only without a dropdown or ids. Otherwise the index is clamped: -1
    // gives the first id, and one past the end gives the last.
    if (!template_dropdown || template_ids.empty()) return "texture.procedural.checkerboard";
    const int last = static_cast<int>(template_ids.size()) - 1;
    return template_ids[static_cast<std::size_t>(std::clamp(template_dropdown->selected_index, 0, last))];
}

}  // namespace velmar::gamedev::engine::gui
