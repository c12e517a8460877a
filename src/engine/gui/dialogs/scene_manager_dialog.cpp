/*
 * Edits one scene's times, transitions and sky, and reports scene list actions through callbacks
 * without changing the project itself. set_project loads the names, the textures and the chosen
 * scene; the scene's values stay in shown as the baseline. number_boxes and choices pair the
 * controls with that baseline, and the same pairs serve to fill the controls and to detect what
 * the user changed. commit starts from a copy of the baseline, lays the changes over it, checks
 * the result and calls on_apply, during which refuse can replace the success message. Apply leaves
 * the dialog open.
 */
#include "engine/gui/dialogs/scene_manager_dialog.h"

#include <algorithm>
#include <optional>
#include <type_traits>

#include <fmt/format.h>

#include "core/typed_number.h"
#include "gui/gui_button.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"

namespace velmar::gamedev::engine::gui {

namespace {

const std::vector<std::string> switch_items = {"Disabled", "Enabled"};

// Filling a box and testing whether it was touched both go through this text, so the two must use
// one format.
std::string two_decimals(double v) { return fmt::format("{:.2f}", v); }

// An id that is not in the list gives 0, the "None" row, because set_project puts the empty id
// first.
int position_of(const std::vector<std::string>& ids, const std::string& id) {
    const auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? 0 : static_cast<int>(it - ids.begin());
}

// An index out of range yields a shared empty string, so the returned reference is valid either
// way; one into ids lasts only until that list changes.
const std::string& id_at(const std::vector<std::string>& ids, int index) {
    static const std::string none;
    return index >= 0 && static_cast<std::size_t>(index) < ids.size() ? ids[static_cast<std::size_t>(index)] : none;
}

// The sky presets (index 1 to 6): the shared base, then each one's own values.
void apply_sky_preset(int preset, scene_settings& s) {
    // Fields not named here, such as the rotation, the cloud dome and the texture ids, keep what
    // the scene has. The base comes first because the cases override parts of it: Golden Hour
    // raises the haze from 0.2 to 0.38.
    s.sky_enabled = true;
    s.sky_source = "procedural";
    s.sky_exposure = 1.0f;
    s.sky_intensity = 1.0f;
    s.sky_haze = 0.2f;
    s.sky_cloud_coverage = 0.25f;
    s.sky_star_density = 0.2f;
    s.sky_galactic_intensity = 0.0f;
    switch (preset) {
        case 1: s.sky_style_mode = 0, s.sky_time_of_day = 12.0f; break;
        case 2: s.sky_style_mode = 1, s.sky_time_of_day = 18.0f, s.sky_haze = 0.38f; break;
        case 3: s.sky_style_mode = 2, s.sky_time_of_day = 20.0f, s.sky_star_density = 0.35f; break;
        case 4: s.sky_style_mode = 3, s.sky_time_of_day = 22.0f, s.sky_star_density = 0.65f; break;
        case 5:
            s.sky_style_mode = 4, s.sky_time_of_day = 23.0f, s.sky_star_density = 0.95f;
            s.sky_galactic_intensity = 1.1f, s.sky_cloud_coverage = 0.0f;
            break;
        // Index 6 lands here. It shares style 4 with preset 5 and differs in time, star density
        // and galactic intensity.
        default:
            s.sky_style_mode = 4, s.sky_time_of_day = 0.0f, s.sky_star_density = 0.75f;
            s.sky_galactic_intensity = 2.2f, s.sky_cloud_coverage = 0.0f;
            break;
    }
}

}  // namespace

scene_manager_dialog::scene_manager_dialog() : modal_dialog("SCENE MANAGER", 780.0f, 720.0f, 242) {
    // The frame behind stays undarkened while the scene is edited; the dialog still takes the
    // pointer and the keys.
    backdrop = dialog_backdrop::none;
    min_top = 12.0f;
    panel.set_on_close([this] { close(); });

    // Left column: a label at (20, y) and its control at (150, y - 2).
    const auto left_label = [this](float y, const char* text) { add_fixed_label(20.0f, y, 120.0f, 18.0f, text); };
    left_label(44.0f, "Scene");
    scene_dropdown = add_fixed_dropdown(150.0f, 42.0f, 220.0f, 24.0f, {});
    // Records the choice before reporting it, so a handler that reads selected_scene sees the new
    // one. The fields are not reloaded here; that happens when a project is loaded through
    // set_project.
    scene_dropdown->set_on_change([this](int i) {
        selected_scene = i < 0 ? 0 : static_cast<std::size_t>(i);
        if (!on_select_scene) return;
        const auto copy = on_select_scene;
        copy(selected_scene);
    });
    left_label(74.0f, "Name");
    name_box = add_fixed_input_box(150.0f, 72.0f, 250.0f, 24.0f);
    left_label(104.0f, "Start Time");
    start_box = add_fixed_input_box(150.0f, 102.0f, 100.0f, 24.0f);
    left_label(134.0f, "End Time");
    end_box = add_fixed_input_box(150.0f, 132.0f, 100.0f, 24.0f);
    left_label(164.0f, "Transition In");
    transition_in_dropdown = add_fixed_dropdown(150.0f, 162.0f, 138.0f, 24.0f, {"Cut", "Crossfade"});
    transition_in_box = add_fixed_input_box(298.0f, 162.0f, 72.0f, 24.0f);
    left_label(194.0f, "Transition Out");
    transition_out_dropdown = add_fixed_dropdown(150.0f, 192.0f, 138.0f, 24.0f, {"Cut", "Crossfade"});
    transition_out_box = add_fixed_input_box(298.0f, 192.0f, 72.0f, 24.0f);
    left_label(224.0f, "Sky Preset");
    // Row 0 applies nothing; rows 1 to 6 are the numbers apply_sky_preset takes, so the order here
    // must match its cases.
    sky_preset_dropdown = add_fixed_dropdown(150.0f, 222.0f, 220.0f, 24.0f,
                                             {"Custom", "Clear Day", "Golden Hour", "Twilight", "Moonlit Night",
                                              "Dense Starfield", "Deep Space"});
    // A refusal's reason may take several lines: they wrap in the free column below the fields.
    status_label = add_fixed_label(20.0f, 256.0f, 380.0f, 340.0f, "");
    status_label->wrap = true;

    // Right column: a label at (410, y), a dropdown or a numeric box at (545, y - 2).
    float y = 44.0f;
    // Both helpers share y and move it 30 down per row, so the order of the calls is the order on
    // screen. The 21 rows put the last label at 44 + 20 * 30 = 644, which ends above the Apply
    // button at 674.
    const auto right_dropdown = [&](const char* text, const std::vector<std::string>& items) {
        add_fixed_label(410.0f, y, 128.0f, 18.0f, text);
        toolkit::gui_dropdown* d = add_fixed_dropdown(545.0f, y - 2.0f, 205.0f, 24.0f, items);
        y += 30.0f;
        return d;
    };
    const auto right_box = [&](const char* text) {
        add_fixed_label(410.0f, y, 128.0f, 18.0f, text);
        toolkit::gui_input_box* b = add_fixed_input_box(545.0f, y - 2.0f, 110.0f, 24.0f);
        b->set_input_mode(1);
        y += 30.0f;
        return b;
    };
    sky_dropdown = right_dropdown("Sky", switch_items);
    source_dropdown = right_dropdown("Source", {"Procedural", "Equirectangular", "Cubemap"});
    mode_dropdown = right_dropdown("Procedural Mode", {"Live", "Cached"});
    // Only a first entry; set_project replaces the options of every texture list.
    panorama_dropdown = right_dropdown("Panorama", {"None"});
    style_dropdown = right_dropdown(
        "Style", {"Clear Day", "Golden Hour", "Twilight", "Moonlit Night", "Deep Space", "Stylized"});
    time_of_day_box = right_box("Time of Day");
    rotation_box = right_box("Rotation Deg");
    exposure_box = right_box("Exposure");
    cloud_coverage_box = right_box("Cloud Coverage");
    star_density_box = right_box("Star Density");
    reflections_dropdown = right_dropdown("Reflections", switch_items);
    ambient_dropdown = right_dropdown("Ambient Light", switch_items);
    dome_dropdown = right_dropdown("Cloud Dome", switch_items);
    dome_radius_box = right_box("Dome Radius");
    dome_parallax_box = right_box("Dome Parallax");
    // The order of the faces is the order of sky_cubemap_ids: list i edits id i.
    const char* faces[6] = {"Cubemap +X", "Cubemap -X", "Cubemap +Y", "Cubemap -Y", "Cubemap +Z", "Cubemap -Z"};
    for (std::size_t i = 0; i < 6; ++i) cubemap_dropdowns[i] = right_dropdown(faces[i], {"None"});

    // The buttons capture these helpers by value, since the constructor's locals are gone by the
    // time of a click. The offset is passed on unchecked by the dialog: Up on the first scene
    // calls the handler with 0 and -1.
    const auto move = [this](const std::function<void(std::size_t, int)>& callback, int offset) {
        if (!callback) return;
        const auto copy = callback;
        copy(selected_scene, offset);
    };
    const auto with_index = [this](const std::function<void(std::size_t)>& callback) {
        if (!callback) return;
        const auto copy = callback;
        copy(selected_scene);
    };
    // The Keep pair sends the same arguments as Up and Down but through its own callback; how the
    // times are treated is up to the application.
    add_fixed_button(20.0f, 608.0f, 88.0f, 24.0f, "Keep Up", [=, this] { move(on_move_scene_keep_times, -1); });
    add_fixed_button(118.0f, 608.0f, 104.0f, 24.0f, "Keep Down", [=, this] { move(on_move_scene_keep_times, +1); });
    add_fixed_button(20.0f, 638.0f, 72.0f, 28.0f, "Add", [this] { call_copy(on_add_scene); });
    add_fixed_button(102.0f, 638.0f, 54.0f, 28.0f, "Up", [=, this] { move(on_move_scene, -1); });
    add_fixed_button(164.0f, 638.0f, 64.0f, 28.0f, "Down", [=, this] { move(on_move_scene, +1); });
    add_fixed_button(236.0f, 638.0f, 92.0f, 28.0f, "Duplicate", [=, this] { with_index(on_duplicate_scene); });
    add_fixed_button(336.0f, 638.0f, 72.0f, 28.0f, "Delete", [=, this] { with_index(on_delete_scene); });
    add_fixed_button(590.0f, 674.0f, 72.0f, 28.0f, "Apply", [this] { commit(); });
    add_fixed_button(676.0f, 674.0f, 72.0f, 28.0f, "Close", [this] { close(); });
}

// The size is set before the base layout, which keeps the size it finds and works from it.
void scene_manager_dialog::layout(float surface_w, float surface_h) {
    panel.set_size(780.0f, 720.0f);
    modal_dialog::layout(surface_w, surface_h);
}

void scene_manager_dialog::set_project(const project& document, std::size_t scene_index) {
    scene_names.clear();
    for (const scene_record& s : document.scenes) scene_names.push_back(s.name);
    if (scene_names.empty()) scene_names.emplace_back("Scene 1");
    scene_dropdown->set_options(scene_names);
    // An index past the end moves to the last scene: 5 with three scenes becomes 2.
    selected_scene = std::min(scene_index, scene_names.size() - 1);
    scene_dropdown->set_selected_index(static_cast<int>(selected_scene));

    // texture_ids runs parallel to the option texts, with the empty id under "None": row k of any
    // texture list stands for texture_ids[k]. Both must grow in the same loop.
    texture_ids.assign(1, std::string());
    std::vector<std::string> choices{"None"};
    for (const texture_asset& t : document.resources.textures) {
        texture_ids.push_back(t.id);
        choices.push_back(t.name.empty() ? t.id : t.name);
    }
    panorama_dropdown->set_options(choices);
    // The options have to be in place before load_selected_scene, which looks up rows in
    // texture_ids and selects them.
    for (toolkit::gui_dropdown* d : cubemap_dropdowns) d->set_options(choices);
    load_selected_scene(document);
    // When on_apply calls set_project, this clears the message first and commit writes "Applied."
    // afterwards.
    status_label->set_text("");
}

void scene_manager_dialog::load_selected_scene(const project& document) {
    // Starts from defaults so that nothing of the scene shown before remains in the baseline.
    shown = values{};
    shown.scene_index = selected_scene;
    shown.end_time = 10.0;
    if (selected_scene < document.scenes.size()) {
        const scene_record& scene = document.scenes[selected_scene];
        shown.name = scene.name;
        shown.start_time = scene.start_time;
        shown.end_time = scene.end_time;
        shown.transition_in_type = scene.transition_in_type;
        shown.transition_in_duration = scene.transition_in_duration;
        shown.transition_out_type = scene.transition_out_type;
        shown.transition_out_duration = scene.transition_out_duration;
        shown.settings = scene.settings;
    }
    name_box->set_text(shown.name);
    if (selected_scene >= document.scenes.size()) {
        // No scene: only the scene's own boxes, with their plain defaults.
        for (toolkit::gui_input_box* box : {start_box, transition_in_box, transition_out_box}) box->set_text("0.0");
        // This text differs from the "10.00" that read_numbers compares with, so the box is
        // parsed, which gives the same 10.
        end_box->set_text("10.0");
        transition_in_dropdown->set_selected_index(0);
        transition_out_dropdown->set_selected_index(0);
        return;
    }
    // The boxes get rounded text while shown keeps the exact numbers; read_numbers relies on that
    // difference.
    for (const number_box& b : number_boxes()) b.box->set_text(two_decimals(b.shown));
    for (const choice& c : choices()) c.dropdown->set_selected_index(c.shown);
    // Back to "Custom", so a preset picked for one scene is not applied to the next one loaded.
    sky_preset_dropdown->set_selected_index(0);
}

// The order is a contract: read_numbers takes these entries by position, 0 to 10. An entry added
// in the middle needs the positions there moved as well.
std::vector<scene_manager_dialog::number_box> scene_manager_dialog::number_boxes() const {
    const scene_settings& s = shown.settings;
    return {{start_box, shown.start_time},
            {end_box, shown.end_time},
            {transition_in_box, shown.transition_in_duration},
            {transition_out_box, shown.transition_out_duration},
            {time_of_day_box, s.sky_time_of_day},
            {rotation_box, s.sky_rotation_degrees},
            {exposure_box, s.sky_exposure},
            {cloud_coverage_box, s.sky_cloud_coverage},
            {star_density_box, s.sky_star_density},
            {dome_radius_box, s.sky_cloud_dome_radius},
            {dome_parallax_box, s.sky_cloud_dome_parallax}};
}

std::vector<scene_manager_dialog::choice> scene_manager_dialog::choices() const {
    const scene_settings& s = shown.settings;
    std::vector<choice> out = {
        {transition_in_dropdown, shown.transition_in_type == 1 ? 1 : 0},
        {transition_out_dropdown, shown.transition_out_type == 1 ? 1 : 0},
        {sky_dropdown, s.sky_enabled ? 1 : 0},
        {source_dropdown, s.sky_source == "cubemap" ? 2 : (s.sky_source == "equirectangular" ? 1 : 0)},
        {mode_dropdown, s.sky_render_mode == "procedural_cached" ? 1 : 0},
        {panorama_dropdown, position_of(texture_ids, s.sky_texture_id)},
        {style_dropdown, std::clamp(s.sky_style_mode, 0, 5)},
        {reflections_dropdown, s.sky_affects_environment ? 1 : 0},
        {ambient_dropdown, s.sky_affects_ambient ? 1 : 0},
        {dome_dropdown, s.sky_cloud_dome_enabled ? 1 : 0}};
    for (std::size_t i = 0; i < 6; ++i) out.push_back({cubemap_dropdowns[i], position_of(texture_ids, s.sky_cubemap_ids[i])});
    return out;
}

// v must come in as a copy of shown, because an untouched box writes nothing. A stored start of
// 1.23456 is displayed as "1.23"; if that text is still there the field keeps 1.23456, while a
// typed "1.5" is parsed.
bool scene_manager_dialog::read_numbers(values& v) const {
    // A box the user left as it was filled keeps the stored number, not its two decimals.
    const auto read = [](const number_box& b, auto& out) {
        if (b.box->text == two_decimals(b.shown)) return true;
        using T = std::remove_reference_t<decltype(out)>;
        // The type of the target field picks the parser at compile time; the other branch is not
        // instantiated.
        if constexpr (std::is_same_v<T, double>) return core::parse_finite_double(b.box->text, out);
        else return core::parse_finite_float(b.box->text, out);
    };
    const std::vector<number_box> boxes = number_boxes();
    scene_settings& s = v.settings;
    // Stops at the first box that does not parse. The fields before it are already written, so on
    // false the caller has to drop v, as commit does.
    return read(boxes[0], v.start_time) && read(boxes[1], v.end_time) && read(boxes[2], v.transition_in_duration) &&
           read(boxes[3], v.transition_out_duration) && read(boxes[4], s.sky_time_of_day) &&
           read(boxes[5], s.sky_rotation_degrees) && read(boxes[6], s.sky_exposure) &&
           read(boxes[7], s.sky_cloud_coverage) && read(boxes[8], s.sky_star_density) &&
           read(boxes[9], s.sky_cloud_dome_radius) && read(boxes[10], s.sky_cloud_dome_parallax);
}

// Working from a copy of the baseline carries along values without a control here, such as the
// haze and the galactic intensity. Each failed check sets its message and returns, so only the
// first problem is reported and on_apply is not called.
void scene_manager_dialog::commit() {
    values v = shown;
    v.scene_index = selected_scene;
    v.name = name_box->text;
    if (!read_numbers(v)) {
        status_label->set_text("Times and transitions must be numeric.");
        return;
    }
    // Only a choice the user changed is written: a stored value the lists do not show (a texture id that
    // is not in the project, a type or mode of another kind) stays as it is.
    const std::vector<choice> shown_choices = choices();
    // An optional, because row 0 is a real choice: changing Crossfade to Cut yields an engaged
    // optional holding 0, which passes the tests below, while an unchanged list yields nullopt.
    const auto picked = [&](std::size_t i) {
        const choice& c = shown_choices[i];
        return c.dropdown->selected_index != c.shown ? std::optional<int>(c.dropdown->selected_index) : std::nullopt;
    };
    scene_settings& s = v.settings;
    if (const auto i = picked(0)) v.transition_in_type = *i == 1 ? 1 : 0;
    if (const auto i = picked(1)) v.transition_out_type = *i == 1 ? 1 : 0;
    if (const auto i = picked(2)) s.sky_enabled = *i == 1;
    if (const auto i = picked(3)) s.sky_source = *i == 2 ? "cubemap" : (*i == 1 ? "equirectangular" : "procedural");
    if (const auto i = picked(4)) s.sky_render_mode = *i == 1 ? "procedural_cached" : "procedural_live";
    // Choosing "None" writes the empty id, which the texture checks further down look for.
    if (const auto i = picked(5)) s.sky_texture_id = id_at(texture_ids, *i);
    if (const auto i = picked(6)) s.sky_style_mode = std::clamp(*i, 0, 5);
    if (const auto i = picked(7)) s.sky_affects_environment = *i == 1;
    if (const auto i = picked(8)) s.sky_affects_ambient = *i == 1;
    if (const auto i = picked(9)) s.sky_cloud_dome_enabled = *i == 1;
    for (std::size_t k = 0; k < 6; ++k)
        if (const auto i = picked(10 + k)) s.sky_cubemap_ids[k] = id_at(texture_ids, *i);
    // Applied after the single fields, so a preset wins over them: with Golden Hour a typed time
    // of 9 becomes 18. It also makes the source procedural, so the texture checks below do not
    // apply.
    if (sky_preset_dropdown->selected_index > 0) apply_sky_preset(sky_preset_dropdown->selected_index, s);

    if (v.name.empty()) {
        status_label->set_text("Scene name is required.");
        return;
    }
    // A scene before 0 s would give every key made at its start a negative time, which no save takes
    // (the timeline's drags stop at 0 too); a stored negative start nobody retyped stays as it is.
    if (v.start_time < 0.0 && v.start_time != shown.start_time) {
        status_label->set_text("Start time must be >= 0.");
        return;
    }
    // Equal times pass, so a scene may have zero length.
    if (v.start_time > v.end_time) {
        status_label->set_text("End time must be >= start time.");
        return;
    }
    if (v.transition_in_duration < 0.0 || v.transition_out_duration < 0.0) {
        status_label->set_text("Transition duration must be >= 0.");
        return;
    }
    // The ranges hold for what the user typed; a stored number outside them is left to its owner.
    const auto clamp_changed = [](float& value, float stored, float low, float high) {
        if (value != stored) value = std::clamp(value, low, high);
    };
    const scene_settings& was = shown.settings;
    clamp_changed(s.sky_time_of_day, was.sky_time_of_day, 0.0f, 24.0f);
    clamp_changed(s.sky_exposure, was.sky_exposure, 0.0f, 8.0f);
    clamp_changed(s.sky_cloud_coverage, was.sky_cloud_coverage, 0.0f, 1.0f);
    clamp_changed(s.sky_star_density, was.sky_star_density, 0.0f, 1.0f);
    clamp_changed(s.sky_cloud_dome_radius, was.sky_cloud_dome_radius, 1.0f, 10000.0f);
    clamp_changed(s.sky_cloud_dome_parallax, was.sky_cloud_dome_parallax, 0.0f, 1.0f);
    // Textures are required only for an enabled sky, so a disabled one can be stored half set up.
    // The checks look for empty ids; an id the project does not hold passes and is kept.
    if (s.sky_enabled) {
        if (s.sky_source == "equirectangular" && s.sky_texture_id.empty()) {
            status_label->set_text("Select a panorama texture for equirectangular sky.");
            return;
        }
        if (s.sky_source == "cubemap" &&
            std::any_of(s.sky_cubemap_ids.begin(), s.sky_cubemap_ids.end(), [](const std::string& id) { return id.empty(); })) {
            status_label->set_text("Select all six textures for a cubemap sky.");
            return;
        }
    }
    // Cleared just before the handler runs, since refuse sets it from within that call; a refusal
    // left from an earlier Apply would otherwise suppress the success message.
    refused_ = false;
    if (on_apply) {
        const auto copy = on_apply;
        copy(v);
    }
    if (!refused_) status_label->set_text("Applied.");
}

// Meant to be called while on_apply runs: the flag keeps commit from writing "Applied." over the
// reason. Outside that call it only shows the text, as the next commit that reaches the handler
// resets the flag.
void scene_manager_dialog::refuse(const std::string& reason) {
    refused_ = true;
    status_label->set_text(reason);
}

}  // namespace velmar::gamedev::engine::gui
