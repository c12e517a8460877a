/*
 * Fills the property dialog's dropdowns and selects the entry that matches the stored value. Asset
 * dropdowns work with two parallel lists, labels for the widget and ids kept in the dialog, so a
 * selected index can be turned back into an id. The two must grow together, including the empty id
 * that stands behind "None". The current id is read from the target layer or its keyframe, and
 * changes in the effect's asset dropdowns go straight to live_apply.
 */
#include "engine/gui/inspector/property_editor_dialog.h"

#include <algorithm>
#include <variant>

#include "engine/project/project.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"

namespace velmar::gamedev::engine::gui {

namespace {

// An id that is not in the list gives 0, the same answer as the first entry, so the index alone
// cannot show that the id was missing.
int position_of(const std::vector<std::string>& ids, const std::string& current) {
    const auto it = std::find(ids.begin(), ids.end(), current);
    return it == ids.end() ? 0 : static_cast<int>(it - ids.begin());
}

// The parameter's text when the list holds it as text.
const std::string* held_text(const parameter_list* params, std::string_view name) {
    // Accepts a null list, so callers can pass on the result of target_layer_params unchecked. The
    // returned pointer refers into that list and lasts only while the parameter does.
    const parameter* p = params != nullptr ? find_parameter(*params, name) : nullptr;
    return p != nullptr ? std::get_if<std::string>(&p->value) : nullptr;
}

// Absent, numeric and empty text all come back as an empty string; use held_text where an empty
// choice must differ from none.
std::string string_parameter(const parameter_list* params, std::string_view name) {
    const std::string* s = held_text(params, name);
    return s != nullptr ? *s : std::string();
}

}  // namespace

// Appends without clearing, which lets callers put "None" and its empty id in front first. Without
// a document nothing is added.
void property_editor_dialog::texture_choices(std::vector<std::string>& labels, std::vector<std::string>& ids) const {
    if (document == nullptr) return;
    for (const texture_asset& t : document->resources.textures) {
        labels.push_back(t.name.empty() ? t.id : t.name);
        ids.push_back(t.id);
    }
}

void property_editor_dialog::set_primary_choices(std::vector<std::string> labels, std::vector<std::string> ids,
                                                 const std::string& current) {
    // The ids and the flag are set before the widget check, so they are recorded even when there
    // is no dropdown to fill.
    primary_options = std::move(ids);
    primary_uses_dropdown = true;
    if (primary_row.field != nullptr) primary_row.field->visible = false;
    if (primary_dropdown == nullptr) return;
    primary_dropdown->set_options(labels);
    primary_dropdown->visible = true;
    primary_dropdown->set_selected_index(position_of(primary_options, current));
    // Keeps the id next to the index it produced. With ids {a, b} and a current id of x the
    // dropdown shows index 0, and only this pair still knows it stood for x.
    primary_filled = filled_choice{primary_dropdown->selected_index, current};
}

// Follows the same steps as set_primary_choices on the secondary row's own state; keep the two
// alike.
void property_editor_dialog::set_secondary_choices(std::vector<std::string> labels, std::vector<std::string> ids,
                                                   const std::string& current) {
    secondary_options = std::move(ids);
    secondary_uses_dropdown = true;
    if (secondary_row.field != nullptr) secondary_row.field->visible = false;
    if (secondary_dropdown == nullptr) return;
    secondary_dropdown->set_options(labels);
    secondary_dropdown->visible = true;
    secondary_dropdown->set_selected_index(position_of(secondary_options, current));
    secondary_filled = filled_choice{secondary_dropdown->selected_index, current};
}

void property_editor_dialog::show_interpolation_row(std::int32_t interpolation) {
    if (interpolation_label != nullptr) {
        interpolation_label->set_text("Interpolation");
        interpolation_label->visible = true;
    }
    if (interpolation_dropdown == nullptr) return;
    interpolation_dropdown->set_options(
        {"Step", "Linear", "Ease In", "Ease Out", "Ease In/Out", "Smoothstep", "Hermite"});
    interpolation_dropdown->visible = true;
    // The position in the list above is the stored interpolation number, 0 for "Step" up to 6 for
    // "Hermite", and other numbers show as "Step". A new entry goes at the end and raises this
    // limit.
    interpolation_dropdown->set_selected_index(interpolation >= 1 && interpolation <= 6 ? interpolation : 0);
}

// Returns null when there is no document or either index is out of range. The pointer refers into
// the document's vectors, so fetch it again after scenes or layers are added or removed.
const framebuffer_layer* property_editor_dialog::target_layer() const {
    if (document == nullptr || target.scene_index >= document->scenes.size()) return nullptr;
    const scene_record& s = document->scenes[target.scene_index];
    return target.item_index < s.framebuffer_layers.size() ? &s.framebuffer_layers[target.item_index] : nullptr;
}

const parameter_list* property_editor_dialog::target_layer_params() const {
    const framebuffer_layer* layer = target_layer();
    if (layer == nullptr) return nullptr;
    // Kind 12 targets a keyframe of the layer. If its index is past the end, the layer's own
    // parameters are used instead.
    if (target.kind == 12 && target.sub_index < layer->keyframes.size())
        return &layer->keyframes[target.sub_index].state.params;
    return &layer->params;
}

void property_editor_dialog::configure_effect_asset_dropdown(const std::string& effect_id) {
    if (env_dropdown == nullptr) return;
    asset_options.clear();
    std::vector<std::string> labels = {"None"};
    // Index 0 pairs "None" with an empty id, so an empty current id selects it.
    asset_options.push_back({});
    const framebuffer_layer* layer = target_layer();
    std::string current;
    if (effect_id == "model_particles") {
        if (document != nullptr)
            for (const object_asset& a : document->resources.object_assets) {
                labels.push_back(a.name.empty() ? a.id : a.name);
                asset_options.push_back(a.id);
            }
        // The mesh id is read from the layer itself, even when the target is a keyframe, unlike
        // the texture id below.
        current = string_parameter(layer != nullptr ? &layer->params : nullptr, "effect_mesh_id");
    } else {
        texture_choices(labels, asset_options);
        // As the effect reads it: the key's or the layer's own id where one is held, else the layer's source.
        const std::string* own = held_text(target_layer_params(), "effect_texture_id");
        if (own == nullptr && layer != nullptr) own = held_text(&layer->params, "effect_texture_id");
        // A held but empty text counts as a choice and selects "None"; the layer's source is used
        // when neither list holds the text.
        if (own != nullptr) current = *own;
        else if (layer != nullptr) current = layer->source_asset_id;
    }
    env_dropdown->set_options(labels);
    env_dropdown->set_selected_index(position_of(asset_options, current));
    // The handler captures this, so the dropdown must not call it once the dialog is gone.
    env_dropdown->set_on_change([this](int) { live_apply(); });
}

void property_editor_dialog::configure_blob_texture_dropdowns() {
    // The order matches blob_dropdowns and blob_texture_options: slot k edits names[k].
    static const char* const names[4] = {"effect_path_1_texture_id", "effect_path_2_texture_id",
                                         "effect_path_3_texture_id", "effect_environment_texture_id"};
    const parameter_list* params = target_layer_params();
    const framebuffer_layer* layer = target_layer();
    for (std::size_t k = 0; k < 4; ++k) {
        toolkit::gui_dropdown* d = blob_dropdowns[k];
        if (d == nullptr) continue;
        std::vector<std::string> labels = {"None"};
        blob_texture_options[k] = {std::string()};
        texture_choices(labels, blob_texture_options[k]);
        std::string current = string_parameter(params, names[k]);
        // Just the first path falls back to the layer's source, and here an empty text counts as
        // unset too. The other three slots show "None" in that case.
        if (k == 0 && current.empty() && layer != nullptr) current = layer->source_asset_id;
        d->set_options(labels);
        d->set_selected_index(position_of(blob_texture_options[k], current));
        d->set_on_change([this](int) { live_apply(); });
    }
}

// Borrows slot 0 of the blob dropdowns and its id list, so this and
// configure_blob_texture_dropdowns overwrite each other there and the later call decides what slot
// 0 means. An unset id shows "None", with no fallback to the layer's source.
void property_editor_dialog::configure_glitch_alpha_dropdown() {
    toolkit::gui_dropdown* d = blob_dropdowns[0];
    if (d == nullptr) return;
    std::vector<std::string> labels = {"None"};
    blob_texture_options[0] = {std::string()};
    texture_choices(labels, blob_texture_options[0]);
    d->set_options(labels);
    d->set_selected_index(position_of(blob_texture_options[0], string_parameter(target_layer_params(), "alpha_source_texture_id")));
    d->set_on_change([this](int) { live_apply(); });
}

}  // namespace velmar::gamedev::engine::gui
