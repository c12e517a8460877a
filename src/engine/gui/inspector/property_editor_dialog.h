#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/gui/components/hsv_to_rgb8.h"
#include "engine/gui/components/texture_color_popup_component.h"
#include "engine/gui/components/toolkit.h"
#include "engine/gui/inspector/inspector_catalogues.h"
#include "engine/project/property_editor_values.h"
#include "gui/gui_control.h"
#include "gui/gui_panel.h"
#include "platform/font.h"

namespace velmar::gamedev::gui {
class gui_button;
class gui_checkbox;
class gui_dropdown;
class gui_input_box;
class gui_label;
class gui_slider;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine {
struct framebuffer_layer;
struct modifier;
struct project;
}

namespace velmar::gamedev::engine::gui {

class TextureColorSwatchControl;

// The editor's property window for one project object at a time. Not modal: it takes no input from
// the rest of the editor. Opening fills its controls from the project; Apply (and every edit of a
// framebuffer layer or layer keyframe) reads them back into one values record for `on_apply`. It never
// writes the project; it keeps to the record it opened (by its ids), and sends back untouched rows,
// fields and colours exactly as they were filled.
class property_editor_dialog : public toolkit::gui_control {
public:
    using target_ref = property_editor_target_ref;
    using values = property_editor_values;
    using editable_param = property_editor_param;

    static constexpr int k_row_slots = 28;

    property_editor_dialog();
    ~property_editor_dialog() override;

    bool captures_input() const override { return false; }
    // Only while one of its dropdowns shows its list, so the list can be used where it leaves the panel.
    bool has_overlay() const override { return visible && panel.has_overlay(); }
    void draw_overlay(const toolkit::frame_context& ctx) override { panel.draw_overlay(ctx); }
    bool blocks_pointer() const override { return visible; }
    void update_and_draw(const toolkit::frame_context& ctx) override;

    void set_font(const core::font* value);
    void open(const project& p, target_ref target);
    // After an edit made elsewhere the controls are filled again from the record, where the dialog stands:
    // with `stored_wins` (an undo or redo) whenever they do not read as the record, else only when the
    // record changed and nothing typed waits for Apply. A record that is gone is said on the status line.
    void refresh(const project& p, bool stored_wins);
    void commit();
    void close();
    void set_status(const std::string& text);
    // From inside `on_apply`: the apply was refused. The reason shows as the status and the controls keep
    // what was typed, so it can be corrected.
    void refuse(const std::string& reason);

    // A fixed text row: caption and field.
    struct field_row {
        toolkit::gui_label* label = nullptr;
        toolkit::gui_input_box* field = nullptr;
    };
    // A swatch, its caption and the picker it opens.
    struct colour_group {
        toolkit::gui_label* label = nullptr;
        TextureColorSwatchControl* swatch = nullptr;
        texture_color_popup_component picker;
        std::string title;
        inspector_hsv colour;
        // The bytes the colour was filled from, while the user has not changed it since.
        std::optional<rgb8> filled;
    };
    // One of the 28 parameter rows with what it was filled with.
    struct row_slot {
        toolkit::gui_label* label = nullptr;
        toolkit::gui_input_box* field = nullptr;
        toolkit::gui_slider* slider = nullptr;
        std::optional<parameter> filled;  // the exact value, while the row is untouched
        std::string filled_text;
        bool stored = false;  // the record holds the value (else the row shows a default)
        bool slider_moved = false;
    };

    const core::font* font = nullptr;
    const project* document = nullptr;  // the project given to open; read only
    // The file the project was read from or saved to: the relative file paths it holds resolve against it.
    const std::filesystem::path* project_file = nullptr;
    target_ref target;
    std::function<void(const values&)> on_apply;
    std::function<void()> on_browse;

    std::vector<std::string> primary_options;
    std::vector<std::string> secondary_options;
    std::vector<std::string> asset_options;
    std::array<std::vector<std::string>, 4> blob_texture_options;
    std::vector<std::string> caustics_texture_options;

    bool primary_uses_dropdown = false;
    bool secondary_uses_dropdown = false;
    bool two_columns = false;
    bool place_on_next_frame = false;
    bool live_apply_suppressed = false;
    bool expanded_view = false;
    bool effect_layer = false;
    bool texture_layer = false;
    // The target named a record when it was opened; without one Apply stays hidden.
    bool target_found = false;
    // Set by refuse() during the apply in progress.
    bool apply_refused = false;

    float dialog_width = 620.0f;
    float dialog_height = 640.0f;
    float row_offset = 8.0f;

    std::vector<editable_param> rows;
    std::vector<editable_param> general_rows;
    std::vector<editable_param> effect_rows;
    parameter_list general_values;
    parameter_list effect_values;

    toolkit::gui_panel panel;
    toolkit::gui_panel* content = nullptr;
    field_row id_row, name_row, primary_row, secondary_row, alpha_row, glow_row;
    toolkit::gui_dropdown* primary_dropdown = nullptr;
    toolkit::gui_dropdown* secondary_dropdown = nullptr;
    toolkit::gui_button* browse_button = nullptr;
    toolkit::gui_label* interpolation_label = nullptr;
    toolkit::gui_dropdown* interpolation_dropdown = nullptr;
    toolkit::gui_label* distorter_label = nullptr;
    toolkit::gui_dropdown* distorter_dropdown = nullptr;
    toolkit::gui_slider* opacity_slider = nullptr;
    std::array<row_slot, k_row_slots> slots;
    toolkit::gui_label* key_enabled_label = nullptr;
    toolkit::gui_checkbox* key_checkbox = nullptr;
    // Key, fog, effect and fade colours.
    std::array<colour_group, 4> colours;
    toolkit::gui_label* flags_label = nullptr;
    toolkit::gui_dropdown* flags_dropdown = nullptr;
    toolkit::gui_label* filter_label = nullptr;
    toolkit::gui_dropdown* filter_dropdown = nullptr;
    toolkit::gui_label* env_label = nullptr;
    toolkit::gui_dropdown* env_dropdown = nullptr;  // environment texture, effect asset or alpha source
    std::array<toolkit::gui_label*, 4> blob_labels{};
    std::array<toolkit::gui_dropdown*, 4> blob_dropdowns{};
    toolkit::gui_label* caustics_label = nullptr;
    toolkit::gui_checkbox* caustics_checkbox = nullptr;
    toolkit::gui_label* caustics_texture_label = nullptr;
    toolkit::gui_dropdown* caustics_texture_dropdown = nullptr;
    toolkit::gui_label* caustics_projection_label = nullptr;
    toolkit::gui_dropdown* caustics_projection_dropdown = nullptr;
    toolkit::gui_label* general_header = nullptr;
    toolkit::gui_label* position_header = nullptr;
    toolkit::gui_label* crop_header = nullptr;
    toolkit::gui_label* key_header = nullptr;
    toolkit::gui_label* effect_header = nullptr;
    toolkit::gui_label* expanded_notice = nullptr;
    toolkit::gui_label* id_caption = nullptr;
    toolkit::gui_button* general_button = nullptr;
    toolkit::gui_button* expanded_button = nullptr;
    toolkit::gui_label* notice = nullptr;
    toolkit::gui_button* apply_button = nullptr;
    toolkit::gui_button* close_button = nullptr;

    enum colour_index { key_colour = 0, fog_colour = 1, effect_colour = 2, fade_colour = 3 };

    // Rows and their refreshes.
    // With `held`, the record's own values: a row it does not hold shows its default from `values` and
    // is not written while untouched.
    void set_param_rows(const std::vector<editable_param>& list, const parameter_list& values,
                        const parameter_list* held = nullptr);
    void refresh_texture_rows(const std::string& template_id, const parameter_list& values);
    void refresh_material_rows();
    void refresh_track_material_rows(int shader_index);
    void refresh_modifier_rows();
    void rebuild_effect_rows();
    void refresh_layer_sections();
    // The GENERAL or EXPANDED tab of a layer, filled from the record as a window opened on it is.
    void show_layer_tab(bool expanded);
    // The record is gone: the form empties (dropping its typing) and writes nothing until opened again.
    void show_record_gone();
    void show_general_section(bool shown);
    // Where the EXPANDED tab's parameter rows begin, below its header and its texture and colour lines.
    float expanded_rows_top() const;
    void apply_focus_key();

    // Choices.
    void set_primary_choices(std::vector<std::string> labels, std::vector<std::string> ids, const std::string& current);
    void set_secondary_choices(std::vector<std::string> labels, std::vector<std::string> ids,
                               const std::string& current);
    void show_interpolation_row(std::int32_t interpolation);

    // Commits when the dialog is visible, not being filled, and shows a layer or layer keyframe.
    void live_apply();

private:
    void build();
    void build_colour_group(colour_group& group, const std::string& caption, const std::string& title, float label_w,
                            float y);
    void on_colour_changed(colour_group& group, float h, float s, float v, bool commit);
    void show_picker(colour_group& group);

    void reset_controls();
    void fill_target();
    void fill_layer();
    void fill_modifier(const modifier& m);
    void finish_open();
    void clear_fixed_fields();
    void set_field(toolkit::gui_input_box* field, const std::string& text);
    void set_colour(colour_group& group, std::int32_t r, std::int32_t g, std::int32_t b);
    rgb8 colour_bytes(const colour_group& group) const;

    void configure_effect_asset_dropdown(const std::string& effect_id);
    void configure_blob_texture_dropdowns();
    void configure_glitch_alpha_dropdown();
    const framebuffer_layer* target_layer() const;
    const parameter_list* target_layer_params() const;
    void texture_choices(std::vector<std::string>& labels, std::vector<std::string>& ids) const;

    void place_child(toolkit::gui_control* control, float x, float y);
    void place_field_row(int row, toolkit::gui_label* label, toolkit::gui_control* field, float field_x);
    void show_field_row(toolkit::gui_label* label, toolkit::gui_control* field, bool shown);
    bool focus_input_box(toolkit::gui_input_box* box, const std::string& label);

    enum class row_read { skipped, value, invalid };
    bool row_untouched(std::size_t i) const;
    row_read read_row(std::size_t i, parameter& out) const;
    // Every control into `v` (its target set); the message when one does not read.
    std::optional<std::string> read_controls(values& v) const;
    // What the dialog would read right after opening on the record as the project holds it now.
    std::optional<values> reading_of_record(const target_ref& at) const;
    std::optional<std::size_t> keyframe_at_time(const target_ref& at, double time) const;
    void follow_target_after_apply(const target_ref& resolved, const values& sent);

    // A layer keyframe target whose keyframe exists: the source cannot change there.
    bool layer_keyframe_view = false;
    // The crop rows show in percent a crop the layer stores in source pixels.
    bool crop_in_pixels = false;
    // Values captured by open for the row refreshes.
    parameter_list opened_values;
    parameter_list opened_texture_params;
    std::int32_t opened_modifier_type = 2;
    // The exact numbers behind the Alpha and Glow texts while those are unchanged.
    std::string alpha_filled_text, glow_filled_text;
    std::optional<float> glow_filled;
    // The stored value a choice was filled from, and the entry it showed: a value the list does not hold
    // (an empty shader id shown as "Default") goes back as stored while that entry stays selected.
    struct filled_choice {
        int index = 0;
        std::string stored;
    };
    std::optional<filled_choice> primary_filled, secondary_filled;
    // The exact keyframe time behind the time text while that is unchanged.
    std::optional<double> time_filled;
    std::string time_filled_text;
    // What the controls read when they were filled (or last applied): Apply hands over only what differs.
    std::optional<values> untouched;
    // Bumped by every open: a callback that reopened the dialog ends the commit's follow-up.
    std::uint64_t generation = 0;
};

}  // namespace velmar::gamedev::engine::gui
