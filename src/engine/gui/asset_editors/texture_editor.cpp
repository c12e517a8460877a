/*
 * Builds the texture editor's window once, connects its panels to the application's callbacks and
 * places the controls again on each layout. Mode 0 browses the list and mode 1 edits one texture.
 * Textures, images and build results come in through set_textures(), show_texture_preview(),
 * open_texture() and show_build_result(); user actions go out through the on_ callbacks. These
 * paths share mode, current_id and current_index: the id tells which texture is on display, the
 * index is only its place in the latest list. A change of mode, template or parameter rows has to
 * be followed by layout(), which derives visibility and positions from them.
 */
#include "engine/gui/asset_editors/texture_editor.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/logger.h"
#include "engine/gui/asset_editors/texture_info_text.h"
#include "engine/gui/asset_editors/texture_list_items.h"
#include "engine/gui/asset_editors/texture_panel_layout.h"
#include "engine/gui/asset_editors/texture_preview_control.h"
#include "engine/gui/asset_editors/fire_callback.h"
#include "engine/gui/components/control_placement.h"
#include "engine/gui/components/list_id.h"
#include "engine/gui/components/texture_template_catalog.h"
#include "gui/gui_button.h"
#include "gui/gui_context_menu.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

namespace {

// Row ids are made and parsed with this same prefix, so that an id leads back to an index in
// textures. One that does not parse is ignored.
constexpr const char* list_prefix = "texture/";
// This template is stored with a path instead of a width and height, so layout() tells the panel
// layout when it is the selected one.
constexpr const char* file_template = "texture.file";

// An int size as stored, a float one rounded; anything else falls back to the image's side or 1024.
int size_parameter(const parameter_list& params, const char* name, const core::pixel_data* image, int image_side) {
    if (const parameter* p = find_parameter(params, name)) {
        // No range check: a stored 0 or negative size is returned as it is, while a float such as
        // 511.6 gives 512.
        if (const auto* i = std::get_if<std::int32_t>(&p->value)) return *i;
        if (const auto* f = std::get_if<float>(&p->value)) return round_half_away_to_int(*f);
    }
    return core::has_pixels(image) ? image_side : 1024;
}

// The fallback serves a missing parameter and one of another type; a stored empty string counts as
// present and is returned.
std::string string_parameter(const parameter_list& params, const char* name, const char* fallback) {
    const parameter* p = find_parameter(params, name);
    const auto* s = p ? std::get_if<std::string>(&p->value) : nullptr;
    return s ? *s : std::string(fallback);
}

}  // namespace

TextureEditor::TextureEditor(toolkit::gui_manager& m, toolkit::gui_panel* w) : manager(m), window(w) {
    edit_space.controls_width = 390.0f;
    edit_space.visible = false;
    edit_space.controls_shown = true;
    // Without a window nothing is built: context_menu stays null, and layout(), open_texture() and
    // show_texture_preview() return at once.
    if (!window) return;
    window->set_size(1180.0f, 660.0f);
    window->set_min_size(640.0f, 400.0f);
    window->padding = 10.0f;
    window->background = {8, 8, 12, 248};
    window->border_color = {140, 140, 170, 0};
    window->resizable = false;
    window->set_scrollable(false);
    window->set_title("TEXTURE EDITOR");
    window->visible = false;
    // Closing only hides the window and reports it. The mode, current_id and loaded fields stay;
    // end_editing() is what drops them.
    window->set_on_close([this] {
        window->visible = false;
        fire(on_close);
    });
    build_window();
}

// Runs once, from the constructor. The handlers capture `this`, which is one reason the editor
// must not be copied, and it has to outlive the controls that can call them. The order of the
// steps matters: later children lie over earlier ones, and the edit space borrows controls that
// the source panel must have built first.
void TextureEditor::build_window() {
    shell.navigation.title = "Textures";
    shell.set_browser_action_label("New");
    shell.navigation.secondary_label = "Load";
    shell.set_editor_action_labels({"Delete"});
    shell.browser_command = create_asset;
    shell.set_editor_action_command(0, delete_asset);
    shell.set_on_navigation_action([this] {
        // The commit has to come before show_list(), which sets mode 0: refresh_preview() applies
        // in mode 1 only. Values that cannot be applied do not keep the user here; the list is
        // shown either way.
        if (mode == 1) refresh_preview(true);
        show_list();
    });
    shell.set_on_browser_action([this] { fire(on_new_texture); });
    shell.set_on_secondary_action([this] { fire(on_load_texture); });
    // The index is read at the click, so it follows a list that was sent again since the texture
    // was opened.
    shell.set_on_editor_action(0, [this] { fire(on_delete_texture, current_index); });
    shell.build(*window, editor_component_context{});
    // Selecting and activating a row only report its index. The editor changes when the
    // application answers.
    shell.set_on_list_item_selected([this](const std::string& id) {
        if (const auto n = parse_list_id(id, list_prefix)) fire(on_texture_selected, *n);
    });
    shell.set_on_list_item_activated([this](const std::string& id) {
        if (const auto n = parse_list_id(id, list_prefix)) fire(on_texture_activated, *n);
    });
    shell.set_on_list_item_context_menu(
        [this](const toolkit::gui_tree_view::tree_node& node, float x, float y) { open_list_menu(node, x, y); });
    context_menu = manager.add_context_menu();
    context_menu->visible = false;

    // The frame around the controls goes first, under them: later children hide the pointer from
    // earlier ones where they overlap.
    toolkit::gui_panel* controls = window->add_panel(0.0f, 80.0f);
    controls->padding = 0.0f;
    controls->background = {8, 8, 12, 0};
    controls->border_color = {90, 90, 120, 255};
    controls->resizable = false;
    controls->set_scrollable(false);
    controls->set_header_visible(false);
    controls->movable = false;
    edit_space.controls_panel = controls;

    // The font is still null here, since this runs in the constructor; set_font() passes the real
    // one to the components later.
    const editor_component_context context{font, {}, {}, {}};
    source.build(*window, context);
    std::vector<std::string> names;
    for (const texture_template_entry& e : texture_template_catalog()) {
        // Names and ids are added in step, so that a position in the dropdown stands for the same
        // entry in template_ids.
        names.push_back(e.display_name);
        source.template_ids.push_back(e.id);
    }
    if (source.template_dropdown) source.template_dropdown->set_options(names);
    // Set after the dropdown has its options, so that filling it cannot reach refresh_preview()
    // before the parameter panel is built.
    source.on_changed = [this] { refresh_preview(true); };
    // The change handler that follows commits once; this one only rebuilds the rows.
    source.on_template_changed = [this](const std::string& id) {
        // The new template's rows are set without stored parameters. The popup is hidden because
        // active_color_row is an index into the old rows, and layout() then places controls for
        // the new ones.
        parameters.set_rows(parameter_rows_for(id), {});
        color_popup.hide();
        layout();
    };
    source.on_browse = [this] { fire(on_browse); };

    color_popup.on_component_changed = [this](std::size_t c, float x, bool commit) {
        // The rows may have been replaced since the popup was opened, so the index is checked
        // before it is used.
        if (!valid_color_row()) return;
        texture_parameter_row& row = parameters.rows[active_color_row];
        // NaN needs its own case because std::clamp would hand it back unchanged. Other values are
        // held to the range 0 to 1: 1.3 becomes 1.
        const float v = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
        if (c == 0) row.hue = v;
        else if (c == 1) row.saturation = v;
        else if (c == 2) row.brightness = v;
        parameters.set_color(active_color_row, row.hue, row.saturation, row.brightness);
        // Sends the row's colour back to the popup, so that it shows the clamped value and not the
        // one that came in.
        sync_color_popup();
        refresh_preview(commit);
    };
    color_popup.on_color_changed = [this](float h, float s, float v, bool commit) {
        if (!valid_color_row()) return;
        parameters.set_color(active_color_row, h, s, v);
        sync_color_popup();
        refresh_preview(commit);
    };
    color_popup.on_save = [this] { fire(on_save_color_preset); };
    color_popup.on_load = [this] { fire(on_load_color_preset); };
    color_popup.build(*window, context);

    parameters.on_value_changed = [this](bool commit) { refresh_preview(commit); };
    parameters.on_edit_color = [this](std::size_t row) { edit_color(row); };
    parameters.on_scrolled = [this] { layout(); };
    parameters.build(*window, context);

    actions.on_tiles = [this] { toggle_tiles(); };
    actions.on_mirror = [this] { toggle_mirror(); };
    actions.on_safe = [this] { apply_safe_tile(); };
    actions.on_optimize = [this] { apply_optimize(); };
    actions.on_save = [this] { fire(on_save_preset); };
    actions.on_load = [this] { fire(on_load_preset); };
    actions.build(*window, context);

    edit_space.parent = window;
    edit_space.info.build(*window, context);
    edit_space.preview.build(*window, context);
    // The source panel's own name controls, shared by pointer so that the edit space can place
    // them; source.build() must have run.
    edit_space.name_label = source.name_label;
    edit_space.name_field = source.name_field;
    shell.edit_space = &edit_space;
}

// Only the pointer is stored here, so the font has to stay alive as long as the editor uses it.
// The menu is checked because it is null when there is no window.
void TextureEditor::set_font(const core::font* f) {
    font = f;
    shell.set_font(f);
    if (context_menu) context_menu->font = f;
    edit_space.info.set_font(f);
    edit_space.preview.set_font(f);
    actions.set_font(f);
    color_popup.set_font(f);
    parameters.set_font(f);
    source.set_font(f);
}

void TextureEditor::log(int level, const std::string& text) const {
    if (log_sink) {
        log_sink(level, text);
        return;
    }
    core::logger::instance().log(level, text, false);
}

void TextureEditor::set_textures(const std::vector<texture_asset>& list) {
    textures = list;
    shell.list.set_items(make_texture_list_items(textures));
    if (!current_id.empty()) {
        // With the open texture at index 3 and the first entry removed, the search gives 2, and
        // the next apply or delete carries 2.
        const auto it = std::find_if(textures.begin(), textures.end(),
                                     [&](const texture_asset& t) { return t.id == current_id; });
        if (it != textures.end()) {
            current_index = static_cast<std::size_t>(it - textures.begin());
        } else if (mode == 1) {
            // Whatever now sits at the old index is another texture: stop editing rather than apply onto it.
            log(1, fmt::format("[materials] texture {} is gone; editing ended", current_id));
            // Mode 0 is what stops a later commit: refresh_preview() applies nothing outside mode
            // 1.
            mode = 0;
            current_id.clear();
            color_popup.hide();
            layout();
        }
    }
    // In list mode a vanished texture leaves the index alone, so the row now at that place is
    // selected. An index past the end leaves the selection as it is.
    if (current_index < textures.size()) shell.select_item(make_list_id(list_prefix, current_index));
}

// Clears the image and sets the status before refresh_info(), which builds its text from both.
// Dropping loaded_ keeps the old texture's fields from being compared with the next one. The list
// itself stays until set_textures() replaces it.
void TextureEditor::end_editing() {
    mode = 0;
    current_index = 0;
    current_id.clear();
    loaded_.reset();
    preview_image.reset();
    set_preview_image(nullptr);
    status = "Idle";
    // Nothing of the texture it showed stays on screen.
    set_info_label(1, "");
    set_info_label(3, "");
    refresh_info();
    color_popup.hide();
    if (context_menu) context_menu->visible = false;
    layout();
}

// An empty result leaves layout() no parameter entries to place; refresh_preview() refuses to
// apply for as long as the source panel keeps such a template.
std::vector<texture_parameter_row> TextureEditor::parameter_rows_for(const std::string& template_id) const {
    // A template outside the catalog has no rows to show: nothing of its parameters is rewritten.
    if (source.is_kept_template(template_id)) return {};
    return build_texture_parameter_rows(template_id);
}

std::string TextureEditor::unknown_template_status() const {
    return fmt::format("Not editable: template '{}' is not in the catalog; pick a template to replace it",
                       source.selected_template_id());
}

void TextureEditor::show_window() {
    if (!window) return;
    window->visible = true;
    manager.bring_to_front(window);
}

// Leaves editing without an apply of its own; the navigation action commits first. current_id is
// kept, so a build that finishes later is still shown. The callback comes last because the
// application may answer it by changing what is displayed.
void TextureEditor::show_list() {
    log(0, fmt::format("[materials] show list current_index={} textures={}", current_index, textures.size()));
    mode = 0;
    show_window();
    layout();
    if (current_index < textures.size()) fire(on_texture_selected, current_index);
}

// Lines count from 1: title, status, details. Another number, or a label that was not built, is
// ignored.
void TextureEditor::set_info_label(int line, const std::string& text) {
    toolkit::gui_label* labels[3] = {edit_space.info.title_label, edit_space.info.status_label,
                                     edit_space.info.details_label};
    if (line >= 1 && line <= 3 && labels[line - 1]) labels[line - 1]->set_text(text);
}

// An image without pixels is shown as no image, though preview_image may still hold it.
void TextureEditor::set_preview_image(const image_ptr& image) {
    if (edit_space.preview.control) edit_space.preview.control->image = core::has_pixels(image.get()) ? image : nullptr;
}

// Puts the editor in list mode without an apply, even if a texture was being edited.
void TextureEditor::show_texture_preview(std::size_t index, const texture_asset& texture, image_ptr image) {
    if (!window) return;
    current_index = index;
    mode = 0;
    current_id = texture.id;
    // Has to be decided before the next line moves the image away and leaves the parameter null.
    status = image && image->pixels ? "Cached" : "Queued";
    preview_image = std::move(image);
    set_info_label(1, "Preview: " + texture.name);
    set_preview_image(preview_image);
    set_info_label(3, texture_info_text(texture));
    refresh_info();
    shell.select_item(make_list_id(list_prefix, index));
    layout();
}

// Only reads the texture and the image; the editor's own fields are not touched. `loaded` stays
// empty in the result.
TextureEditor::editor_state TextureEditor::make_editor_state(std::size_t index, const texture_asset& texture,
                                                             image_ptr image, const std::string& state_status) const {
    editor_state s;
    s.index = index;
    s.id = texture.id;
    s.name = texture.name;
    s.template_id = string_parameter(texture.params, "template_id", "texture.procedural.checkerboard");
    s.path = string_parameter(texture.params, "path", "");
    // The raw pointer serves the size fallbacks before the image is moved into the state. With no
    // stored width, an image 512 wide gives 512, and no image gives 1024.
    const core::pixel_data* img = image.get();
    s.width = size_parameter(texture.params, "width", img, img ? img->width : 0);
    s.height = size_parameter(texture.params, "height", img, img ? img->height : 0);
    s.params = texture.params;
    s.image = std::move(image);
    s.status = state_status;
    return s;
}

void TextureEditor::open_texture(std::size_t index, const texture_asset& texture, image_ptr image) {
    if (!window) return;
    current_index = index;
    mode = 1;
    // Filling the panels may call their change handlers; the flag keeps such a refresh from
    // applying values nobody edited.
    suppress_auto_apply = true;
    const editor_state state = make_editor_state(index, texture, image, "Ready");
    current_id = state.id;
    preview_image = image;
    status = "Ready";
    layout();
    source.set_source({state.id, state.name, state.template_id, state.path, state.width, state.height});
    parameters.set_rows(parameter_rows_for(state.template_id), state.params);
    color_popup.hide();
    // Laid out again because the template and the rows, set since the first pass, decide what is
    // placed where.
    layout();
    suppress_auto_apply = false;
    // Tells an apply, or a preset load, that is still running that its callback reopened the
    // texture.
    ++opens_;
    // Taken from the panels and not from the asset, so that a value the controls show differently
    // does not count as a user's change. The cast keeps the fields and drops index and id.
    loaded_ = static_cast<const fields&>(collect_values(true));
    if (source.keeps_unknown_template()) status = unknown_template_status();
    set_info_label(1, "Preview: " + state.name);
    set_preview_image(image);
    set_info_label(3, texture_info_text(texture));
    refresh_info();
    shell.select_item(make_list_id(list_prefix, index));
    show_window();
}

// Works in both modes, since the id decides and not the mode. An empty id is refused because an
// empty current_id means that nothing is on display. Null pixels clear the picture.
bool TextureEditor::show_build_result(const std::string& id, image_ptr pixels, const std::string& build_status) {
    if (id.empty() || id != current_id) return false;
    preview_image = std::move(pixels);
    set_preview_image(preview_image);
    status = build_status;
    refresh_info();
    return true;
}

void TextureEditor::open_list_menu(const toolkit::gui_tree_view::tree_node& node, float x, float y) {
    if (!context_menu) return;
    const auto n = parse_list_id(node.id, list_prefix);
    // Rows with a foreign id, or an index outside the list, get no menu.
    if (!n || *n >= textures.size()) return;
    // The list may change while the menu is open: "Edit" opens the texture it was opened on, by id.
    const std::string id = textures[*n].id;
    context_menu->open_at({{"Edit", true, [this, id] { activate_by_id(id); }}}, x, y);
    manager.bring_to_front(context_menu);
}

// Looks the id up when the menu entry is chosen: opened on row 4, with a row above removed since,
// it reports 3. If the texture is gone, only the status line changes and no callback is fired.
void TextureEditor::activate_by_id(const std::string& id) {
    const auto it =
        std::find_if(textures.begin(), textures.end(), [&](const texture_asset& t) { return t.id == id; });
    if (it == textures.end()) {
        log(1, fmt::format("[materials] texture {} is gone; not opened", id));
        status = fmt::format("Texture '{}' no longer exists", id);
        refresh_info();
        return;
    }
    fire(on_texture_activated, static_cast<std::size_t>(it - textures.begin()));
}

// Derives the whole window from the current state, so it can be called again at any time. The
// shell's flags are set before apply_layout(), and the panel heights before the actions row that
// depends on them.
void TextureEditor::layout() {
    if (!window) return;
    // A window 1180 wide with a padding of 10 leaves 1160. The floor of 0 covers a window smaller
    // than its own padding.
    const float content_w = std::max(0.0f, window->w - 2.0f * window->padding);
    const float content_h = std::max(0.0f, window->h - 2.0f * window->padding - window->content_top);
    const bool editing = mode == 1;
    const bool file = editing && source.selected_template_id() == file_template;
    // Editing starts the panel lower, below the name row. With a content height of 600 it gets 600
    // - 80 - 12 = 508; with 300 the result of 208 is raised to 220.
    edit_space.controls_top = editing ? 80.0f : 44.0f;
    edit_space.controls_height = std::max(220.0f, content_h - edit_space.controls_top - 12.0f);

    shell.editing = editing ? 1 : 0;
    shell.list_enabled = !editing;
    shell.navigation.show_browser = !editing;
    shell.navigation.show_secondary = !editing;
    shell.navigation.show_actions = editing;
    shell.show_edit_space = true;
    shell.reserve_list_column = true;
    edit_space.controls_shown = editing;
    show_control(edit_space.controls_panel, edit_space.visible && editing);
    show_control(edit_space.name_label, edit_space.visible && edit_space.controls_shown);
    show_control(edit_space.name_field, edit_space.visible && edit_space.controls_shown);
    shell.apply_layout(content_w, content_h);
    // Delete reports current_index, which stands for nothing while the list is empty.
    if (!shell.navigation.action_buttons.empty() && shell.navigation.action_buttons[0])
        shell.navigation.action_buttons[0]->enabled = !textures.empty();
    source.set_visible(editing);
    edit_space.set_visible(true);

    texture_panel_layout_request request;
    request.window = window;
    request.scroll_area = parameters.scroll_area;
    request.id_label = source.id_label;
    request.id_value_label = source.id_value_label;
    request.template_label = source.template_label;
    request.template_dropdown = source.template_dropdown;
    request.path_label = source.path_label;
    request.path_field = source.path_field;
    request.browse_button = source.browse_button;
    request.width_label = source.width_label;
    request.width_field = source.width_field;
    request.height_label = source.height_label;
    request.height_field = source.height_field;
    // Each parameter control array is indexed by slot, so rows beyond slot_count get no controls
    // and the indexes below stay in range.
    const std::size_t count = std::min(parameters.rows.size(), texture_parameter_component::slot_count);
    request.entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const texture_parameter_row& row = parameters.rows[i];
        texture_parameter_layout_entry e;
        e.label = parameters.labels[i];
        e.value_field = parameters.value_fields[i];
        e.slider = parameters.sliders[i];
        e.choice_dropdown = parameters.choice_dropdowns[i];
        e.edit_button = parameters.edit_buttons[i];
        e.swatch = parameters.swatches[i];
        e.visible = true;
        e.choice = row.is_choice;
        e.colour = row.is_color;
        e.plain = !row.is_choice && !row.is_color;
        request.entries.push_back(e);
    }
    request.controls_width = 390.0f;
    request.controls_top = edit_space.controls_top;
    request.controls_height = edit_space.controls_height;
    request.scroll_offset = parameters.scroll_offset;
    request.editing = editing;
    request.file_template = file;
    // The offset that comes back is stored, so the next layout and the popup's placement start
    // from it.
    parameters.scroll_offset = layout_texture_editor_panels(request);

    actions.set_visible(editing);
    // The mirror shows when its button is on or when the post-warp mode rounds to 2;
    // mirror_preview keeps the button's own state.
    const bool mirror = mirror_preview || warp_mode() == 2;
    actions.update_toggles(tile_preview, mirror);
    // Top 80 and height 508 give max(454, 554) = 554. At the least height, 220, it is max(454,
    // 266) = 454, so the row stays 374 below the panel's top.
    const float actions_y =
        std::max(edit_space.controls_top + 374.0f, edit_space.controls_top + edit_space.controls_height - 34.0f);
    actions.layout({0.0f, actions_y, 390.0f, 70.0f});
    if (TexturePreviewControl* c = edit_space.preview.control) {
        // Views are reset only when tiling really changes; a layout caused by scrolling leaves
        // them alone.
        if (c->tiled != tile_preview) {
            c->tiled = tile_preview;
            c->reset_views();
        }
        c->mirror = mirror;
    }
    // Scrolling or a new size may have moved the row that the open popup belongs to.
    if (color_popup.panel && color_popup.panel->visible) place_color_popup();
}

}  // namespace velmar::gamedev::engine::gui
