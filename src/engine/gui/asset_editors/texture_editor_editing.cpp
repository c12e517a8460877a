// The editing side of the texture editor: collecting values, refreshing and applying, Safe Tile and
// Optimize, the colour popup and the presets.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/gui/asset_editors/texture_editor.h"
#include "engine/gui/asset_editors/texture_info_text.h"
#include "engine/gui/asset_editors/texture_panel_layout.h"
#include "engine/gui/asset_editors/texture_preset_file.h"
#include "engine/gui/asset_editors/texture_preview_control.h"
#include "engine/gui/components/texture_color_swatch_control.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

namespace {

// action_status_prefix() recognises this status by its text, so both places have to use the
// constant.
constexpr const char* not_applied_empty_name = "Not applied: empty name";

std::string file_name(const std::filesystem::path& path) { return path.filename().string(); }

}  // namespace

// Reads the fields from the panels each time; the editor keeps no second copy of them. for_apply
// goes to the source panel only, and the parameters are read the same way for both.
TextureEditor::values TextureEditor::collect_values(bool for_apply) const {
    values v;
    v.index = current_index;
    const texture_source_fields f = source.collect_source(for_apply, current_id);
    v.id = f.id;
    v.name = f.name;
    v.template_id = f.template_id;
    v.path = f.path;
    v.width = f.width;
    v.height = f.height;
    // Parameters that do not read are reported through a size of 0, which refresh_preview() turns
    // into "Invalid numeric value". The list is emptied so that a half-read one is not passed on.
    if (!parameters.collect_parameters(v.params)) {
        v.width = 0;
        v.height = 0;
        v.params.clear();
    }
    v.loaded = loaded_;
    return v;
}

// Writes either the size or the path, depending on the template, and then appends state.params as
// it is. A name found in both appears twice, with the source's entry first.
texture_asset TextureEditor::texture_asset_from_state(const editor_state& state) {
    texture_asset t;
    t.id = state.id;
    t.name = state.name;
    t.format = texture_format::unknown;
    t.params.push_back({"template_id", state.template_id});
    if (state.template_id != "texture.file") {
        t.params.push_back({"width", state.width});
        t.params.push_back({"height", state.height});
    } else {
        t.params.push_back({"path", state.path});
    }
    t.params.insert(t.params.end(), state.params.begin(), state.params.end());
    return t;
}

texture_asset TextureEditor::current_texture_asset() const {
    editor_state state;
    // Assigns only the base part of the state; image and status are filled in separately.
    static_cast<values&>(state) = collect_values(true);
    state.image = preview_image;
    state.status = status;
    return texture_asset_from_state(state);
}

void TextureEditor::refresh_info() {
    std::string text = texture_seam_summary(preview_image.get());
    if (!status.empty()) text += "\nStatus: " + status;
    set_info_label(2, text);
}

int TextureEditor::warp_mode() const { return round_half_away_to_int(parameters.read_float("post_warp_mode", 1.0f)); }

// Each change of a value ends here. The values shown are checked and the info text renewed; a
// commit then goes to on_apply unless a check stops it. Each exit before that sets a status that
// says how far it got.
void TextureEditor::refresh_preview(bool commit) {
    const values v = collect_values(false);
    const bool mirror = mirror_preview || warp_mode() == 2;
    actions.update_toggles(tile_preview, mirror);
    if (edit_space.preview.control) edit_space.preview.control->mirror = mirror;
    log(3, fmt::format("[materials] preview refresh template={} name={} commit={}", v.template_id, v.name, commit));
    // Catches a bad size and also unreadable parameters, which collect_values() reports as 0 by 0.
    if (v.width < 1 || v.height < 1) {
        status = "Invalid numeric value";
        refresh_info();
        return;
    }
    set_info_label(3, texture_info_text(current_texture_asset()));
    status = commit ? "Queued" : "Modified";
    // Only an open texture is applied: after it was removed elsewhere editing has ended.
    if (!commit || suppress_auto_apply || mode != 1) {
        refresh_info();
        return;
    }
    if (source.keeps_unknown_template()) {
        status = unknown_template_status();
        refresh_info();
        return;
    }
    // Collected a second time because the source panel may give other fields for an apply than for
    // display.
    const values a = collect_values(true);
    if (a.name.empty()) {
        status = not_applied_empty_name;
        refresh_info();
        return;
    }
    refresh_info();
    if (!on_apply) return;
    log(0, fmt::format("[materials] auto-apply name={} template={}", a.name, a.template_id));
    // A copy, so that the handler may replace on_apply while it runs. The open count is also taken
    // before the call, to see whether the handler reopened the texture.
    const auto callback = on_apply;
    const std::uint64_t opened = opens_;
    callback(a);
    // What was just applied is what the next apply compares with, unless the callback reloaded the texture.
    if (opens_ == opened && mode == 1 && current_id == a.id) loaded_ = static_cast<const fields&>(a);
}

// Called after refresh_preview(true). A failure status is kept; anything else becomes "Queued",
// even if the apply's callback has set another status meanwhile.
std::string TextureEditor::action_status_prefix() const {
    return status == not_applied_empty_name || status == "Invalid numeric value" || source.keeps_unknown_template()
               ? status
               : std::string("Queued");
}

// Asks for post-warp mode 1 and zero for the four distortions. `changes` collects what was really
// altered, and only its first entry is shown.
void TextureEditor::apply_safe_tile() {
    std::vector<std::string> changes;
    parameters.adjust_parameter("post_warp_mode", 1.0f, &changes);
    parameters.adjust_parameter("post_rotate_angle", 0.0f, &changes);
    parameters.adjust_parameter("post_twirl_angle", 0.0f, &changes);
    parameters.adjust_parameter("post_wave_angle", 0.0f, &changes);
    parameters.adjust_parameter("post_pinch_strength", 0.0f, &changes);
    refresh_preview(true);
    // Set after the refresh, which writes its own status and would replace this one.
    status = action_status_prefix() +
             (changes.empty() ? " | Safe Tile unchanged" : " | Safe Tile adjusted " + changes.front());
    refresh_info();
}

void TextureEditor::apply_optimize() {
    // The current values are read before the first adjustment; a parameter that does not read
    // counts as 0.
    const float r = parameters.read_float("post_rotate_angle", 0.0f);
    const float t = parameters.read_float("post_twirl_angle", 0.0f);
    const float w = parameters.read_float("post_wave_angle", 0.0f);
    const float p = parameters.read_float("post_pinch_strength", 0.0f);
    std::vector<std::string> changes;
    // The rotation goes to the nearest multiple of 15: 50 / 15 = 3.33 rounds to 3 and gives 45,
    // while 52.5 gives 60. The other three are halved, so each further press halves them again:
    // 30, 15, 7.5.
    parameters.adjust_parameter("post_rotate_angle", 15.0f * std::round(r / 15.0f), &changes);
    parameters.adjust_parameter("post_twirl_angle", 0.5f * t, &changes);
    parameters.adjust_parameter("post_pinch_strength", 0.5f * p, &changes);
    parameters.adjust_parameter("post_wave_angle", 0.5f * w, &changes);
    refresh_preview(true);
    status = action_status_prefix() +
             (changes.empty() ? " | Optimize kept current values" : " | Optimize adjusted " + changes.front());
    refresh_info();
}

// Tiling and mirroring belong to the view: presets store them, but an apply does not carry them,
// so neither toggle commits anything.
void TextureEditor::toggle_tiles() {
    tile_preview = !tile_preview;
    actions.update_toggles(tile_preview, mirror_preview);
    TexturePreviewControl* c = edit_space.preview.control;
    if (c && c->tiled != tile_preview) {
        c->tiled = tile_preview;
        c->reset_views();
    }
}

void TextureEditor::toggle_mirror() {
    mirror_preview = !mirror_preview;
    actions.update_toggles(tile_preview, mirror_preview);
    if (edit_space.preview.control) edit_space.preview.control->mirror = mirror_preview;
}

// The index can outlive the rows it was chosen from, so both its range and the row's type are
// checked.
bool TextureEditor::valid_color_row() const {
    return active_color_row < parameters.rows.size() && parameters.rows[active_color_row].is_color;
}

void TextureEditor::edit_color(std::size_t row) {
    if (row >= parameters.rows.size() || !parameters.rows[row].is_color) return;
    // Has to be set first, because the two calls below read it. A row that is no colour leaves an
    // open popup as it was.
    active_color_row = row;
    sync_color_popup();
    place_color_popup();
}

void TextureEditor::sync_color_popup() {
    if (!valid_color_row()) return;
    // A copy, so that both calls get the same values whatever they write back to the rows.
    const texture_parameter_row row = parameters.rows[active_color_row];
    color_popup.set_color(row.name, row.hue, row.saturation, row.brightness);
    parameters.set_color(active_color_row, row.hue, row.saturation, row.brightness);
}

void TextureEditor::place_color_popup() {
    if (!window || !valid_color_row()) return;
    const float source_rows = source.selected_template_id() == "texture.file" ? 2.0f : 3.0f;
    std::vector<bool> colour(parameters.rows.size());
    for (std::size_t i = 0; i < colour.size(); ++i) colour[i] = parameters.rows[i].is_color;
    // The popup is placed by cell and not by row, since a cell can hold two paired rows. The loop
    // finds the cell that has the active row in either place.
    const std::vector<texture_parameter_cell> cells = texture_parameter_cells(colour);
    std::size_t visual = 0;
    for (std::size_t k = 0; k < cells.size(); ++k)
        if (cells[k].first == active_color_row || (cells[k].paired && cells[k].second == active_color_row)) visual = k;
    const std::size_t per_column = (cells.size() + 1) / 2;
    const std::size_t column = per_column ? visual / per_column : 0;
    const std::size_t line = per_column ? visual % per_column : 0;
    float x = 191.0f * static_cast<float>(column) + 201.0f;
    float y = 50.0f * static_cast<float>(line) + 32.0f * source_rows + 96.0f - parameters.scroll_offset;
    const float pw = color_popup.panel ? color_popup.panel->w : 300.0f;
    const float ph = color_popup.panel ? color_popup.panel->h : 244.0f;
    const float content_w = std::max(0.0f, window->w - 2.0f * window->padding);
    const float content_h = std::max(0.0f, window->h - 2.0f * window->padding - window->content_top);
    // The limits never fall below the lower bounds used in the clamps, as std::clamp requires. A
    // content height of 200 and a popup of 244 would give -52, so 30 is used and the popup stays
    // at the top.
    const float right = std::max(0.0f, content_w - pw - 8.0f);
    const float bottom = std::max(30.0f, content_h - ph - 8.0f);
    x = std::clamp(x, 0.0f, right);
    y = std::clamp(y, 30.0f, bottom);
    color_popup.show_at(x, y);
}

// Saves the values as shown, applied or not, and applies nothing. *failure is written only when
// the write fails.
bool TextureEditor::save_preset(const std::filesystem::path& path, std::string* failure) {
    const values v = collect_values(false);
    texture_preset preset;
    preset.template_id = v.template_id;
    preset.path = v.path;
    preset.width = v.width;
    preset.height = v.height;
    preset.tile_preview = tile_preview;
    preset.mirror_tiles = mirror_preview;
    preset.params = v.params;
    std::string error;
    const bool ok = write_texture_preset(path, preset, error);
    set_info_label(2, ok ? "Saved texture preset: " + file_name(path) : error);
    if (!ok && failure != nullptr) *failure = error;
    return ok;
}

bool TextureEditor::load_preset(const std::filesystem::path& path, std::string* failure) {
    texture_preset preset;
    std::string error;
    // Only a preset that applies whole: one the editor would show otherwise than the file says is refused.
    if (!read_texture_preset_to_apply(path, preset, error)) {
        set_info_label(2, error);
        if (failure != nullptr) *failure = error;
        return false;
    }
    // Read before the panels are overwritten: the preset brings no name, so the one shown is kept.
    const values v = collect_values(false);
    tile_preview = preset.tile_preview;
    mirror_preview = preset.mirror_tiles;
    // Filling the panels may call their change handlers, which would apply a half-loaded preset.
    suppress_auto_apply = true;
    source.set_source({current_id, v.name, preset.template_id, preset.path, preset.width, preset.height});
    parameters.set_rows(parameter_rows_for(preset.template_id), preset.params);
    color_popup.hide();
    layout();
    suppress_auto_apply = false;
    // One committed refresh: the loaded values are applied once, as one edit.
    const std::uint64_t opened = opens_;
    refresh_preview(true);
    actions.update_toggles(tile_preview, mirror_preview);
    // Checked after the refresh, because the apply's callback runs inside it.
    if (refused_apply(opened, "Texture preset not applied: " + file_name(path))) return false;
    set_info_label(2, "Loaded texture preset: " + file_name(path));
    return true;
}

// open_texture() raises the count: 7 before and 8 after means the application put the texture
// back. The text is written now because that open has already rewritten the info line.
bool TextureEditor::refused_apply(std::uint64_t opened, const std::string& text) {
    // A refused apply reopens the texture as it stays: then nothing of the preset was taken.
    if (opens_ == opened) return false;
    set_info_label(2, text);
    return true;
}

bool TextureEditor::save_color_preset(const std::filesystem::path& path, std::string* failure) {
    std::string error;
    const bool ok = write_color_preset(path, parameters.rows, error);
    set_info_label(2, ok ? "Saved color preset: " + file_name(path) : error);
    if (!ok && failure != nullptr) *failure = error;
    return ok;
}

bool TextureEditor::load_color_preset(const std::filesystem::path& path, std::string* failure) {
    // Read into a copy, so that a refused file leaves the current colours untouched.
    std::vector<texture_parameter_row> rows = parameters.rows;
    std::string error;
    if (!read_color_preset(path, rows, error)) {
        set_info_label(2, error);
        if (failure != nullptr) *failure = error;
        return false;
    }
    // Replacing the rows goes round set_color(), so the swatches are brought up to date here. Rows
    // beyond slot_count have none.
    parameters.rows = std::move(rows);
    const std::size_t count = std::min(parameters.rows.size(), texture_parameter_component::slot_count);
    for (std::size_t i = 0; i < count; ++i) {
        const texture_parameter_row& row = parameters.rows[i];
        if (row.is_color && parameters.swatches[i]) parameters.swatches[i]->set_hsv(row.hue, row.saturation, row.brightness);
    }
    // An open popup still shows the active row's old colour until it is synced.
    if (color_popup.panel && color_popup.panel->visible) sync_color_popup();
    const std::uint64_t opened = opens_;
    refresh_preview(true);
    if (refused_apply(opened, "Color preset not applied: " + file_name(path))) return false;
    set_info_label(2, "Loaded color preset: " + file_name(path));
    return true;
}

}  // namespace velmar::gamedev::engine::gui
