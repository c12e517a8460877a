/*
 * Fills a fixed form from a record of project settings and reads the form back into a new record.
 * open stores the incoming record as a baseline before it sets the controls; read_values compares
 * each list's row with the row that baseline maps to and returns the baseline value where they
 * agree. The small mapping functions are shared by both directions, so a value the lists cannot
 * express survives an untouched control. commit checks the name, passes the record to on_apply and
 * closes.
 */
#include "engine/gui/dialogs/project_settings_dialog.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"

namespace velmar::gamedev::engine::gui {

namespace {

// The table's order is the dropdown's order: an index found here is a row there and the reverse.
constexpr int resolutions[6][2] = {{1920, 1080}, {1280, 720}, {854, 480}, {640, 360}, {480, 270}, {320, 180}};
// Same order as the percentage captions in the constructor, and ascending, so that a tie in the
// nearest search keeps the smaller entry.
constexpr float qualities[6] = {0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f};

// One past the last row of the table, which is where open's push_back puts the extra option; it
// has to follow the table's length.
constexpr int stored_size_index = 6;

// The list's entry for a size; a size the list lacks has a row of its own after the six.
int resolution_index(int width, int height) {
    for (int i = 0; i < 6; ++i)
        if (resolutions[i][0] == width && resolutions[i][1] == height) return i;
    return stored_size_index;
}

std::vector<std::string> resolution_options() {
    std::vector<std::string> options;
    for (const auto& size : resolutions) options.push_back(fmt::format("{} x {}", size[0], size[1]));
    return options;
}

// Rows and stored numbers agree from 0 to 3; another number, such as 7, is shown as row 0.
int backend_index(std::int32_t backend) { return backend >= 1 && backend <= 3 ? backend : 0; }

// Model 3 and every unlisted number share row 2, so the row alone cannot tell them apart;
// read_values needs the opened value for that.
int shading_index(int shading) {
    switch (shading) {
        case 1: return 0;
        case 2: return 1;
        case 4: return 3;
        default: return 2;
    }
}

// The inverse of shading_index for models 1 to 4; an index outside the list gives 3.
int shading_value(int index) {
    switch (index) {
        case 0: return 1;
        case 1: return 2;
        case 3: return 4;
        default: return 3;
    }
}

}  // namespace

// A linear scan with a strict comparison. For 0.6 the distances start 0.35, 0.1, 0.15, which gives
// index 1; 1.25 lies 0.25 from both 1.0 and 1.5 and stays at index 3.
int nearest_shadow_quality_index(float quality) {
    int best = 0;
    float best_distance = std::fabs(quality - qualities[0]);
    for (int i = 1; i < 6; ++i) {
        const float d = std::fabs(quality - qualities[i]);
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

project_settings_dialog::project_settings_dialog() : modal_dialog("PROJECT SETTINGS", 560.0f, 388.0f, 242) {
    backdrop = dialog_backdrop::overwrite;
    backdrop_alpha = 140;
    top_offset = -12.0f;
    panel.set_on_close([this] { close(); });
    // Caption i sits at 44 + 34 * i and its control 2 higher, so this order must match the
    // controls below: the backend, i = 4, has its list at 178.
    const char* rows[] = {"Project Name",      "App Icon (.icns/.png)", "Splash Image (.png/.jpg)",
                          "Render Resolution", "Graphics Backend",      "Default Shading",
                          "Shadow Map Quality"};
    // The captions' column holds "Splash Image (.png/.jpg)" whole; the path boxes give way to it.
    for (int i = 0; i < 7; ++i) add_fixed_label(20.0f, 44.0f + 34.0f * static_cast<float>(i), 176.0f, 18.0f, rows[i]);
    name_box = add_fixed_input_box(200.0f, 42.0f, 320.0f, 24.0f);
    icon_box = add_fixed_input_box(200.0f, 76.0f, 218.0f, 24.0f);
    // The member is read at the click, not here, so a callback set after construction is the one
    // called.
    add_fixed_button(428.0f, 76.0f, 92.0f, 28.0f, "Browse", [this] { call_copy(on_browse_icon); });
    splash_box = add_fixed_input_box(200.0f, 110.0f, 218.0f, 24.0f);
    add_fixed_button(428.0f, 110.0f, 92.0f, 28.0f, "Browse", [this] { call_copy(on_browse_splash); });
    resolution_dropdown = add_fixed_dropdown(200.0f, 144.0f, 220.0f, 24.0f, resolution_options());
    backend_dropdown =
        add_fixed_dropdown(200.0f, 178.0f, 220.0f, 24.0f, {"Auto / Platform Default", "Software", "Direct3D 11", "Metal"});
    shading_dropdown = add_fixed_dropdown(200.0f, 212.0f, 220.0f, 24.0f, {"Lambert", "Gouraud", "Phong (V)", "Phong (P)"});
    quality_dropdown =
        add_fixed_dropdown(200.0f, 246.0f, 220.0f, 24.0f, {"25%", "50%", "75%", "100%", "150%", "200%"});
    cursor_checkbox = add_fixed_checkbox(200.0f, 278.0f, 300.0f, 26.0f, "Show Mouse Cursor in Runtime");
    status_label = add_fixed_label(20.0f, 318.0f, 500.0f, 18.0f, "");
    apply_button = add_fixed_button(340.0f, 342.0f, 90.0f, 28.0f, "Apply", [this] { commit(); });
    cancel_button = add_fixed_button(440.0f, 342.0f, 90.0f, 28.0f, "Cancel", [this] { close(); });
}

// Every open replaces the baseline and all the control contents, so edits dropped by Cancel do not
// come back.
void project_settings_dialog::open(const values& v) {
    open_frame();
    shown = v;
    kept_backends = {v.graphics_backend, v.graphics_backend_windows, v.graphics_backend_macos,
                     v.graphics_backend_fallback};
    name_box->set_text(v.project_name);
    icon_box->set_text(v.app_icon_path);
    splash_box->set_text(v.splash_image_path);
    // The project's own size is shown, also one the list does not hold (1920 x 804, 3840 x 2160).
    std::vector<std::string> sizes = resolution_options();
    // 1280 x 720 gives row 1 of the plain list; 3840 x 2160 gives 6, and the option appended next
    // takes that row.
    const int size_index = resolution_index(v.render_width, v.render_height);
    if (size_index == stored_size_index) sizes.push_back(fmt::format("{} x {}", v.render_width, v.render_height));
    // Options go in before the index, since row 6 exists only in the longer list. Setting them
    // each time also drops the extra row of an earlier open.
    resolution_dropdown->set_options(sizes);
    resolution_dropdown->set_selected_index(size_index);
    backend_dropdown->set_selected_index(backend_index(v.graphics_backend));
    shading_dropdown->set_selected_index(shading_index(v.default_shading));
    quality_dropdown->set_selected_index(nearest_shadow_quality_index(v.shadow_map_quality));
    cursor_checkbox->set_checked(v.show_mouse_cursor);
    status_label->set_text("");
}

project_settings_dialog::values project_settings_dialog::read_values() const {
    values v;
    v.project_name = name_box->text;
    v.app_icon_path = icon_box->text;
    v.splash_image_path = splash_box->text;
    // A choice left where open put it keeps the opened value, also one the lists do not hold
    // (a quality of 0.6, a shading model of another number); the stored size's own row is that size.
    const int r = resolution_dropdown->selected_index;
    if (r == resolution_index(shown.render_width, shown.render_height)) {
        v.render_width = shown.render_width;
        v.render_height = shown.render_height;
    } else {
        // An index outside the table, such as -1, falls back to 1280 x 720.
        const int size_index = r >= 0 && r <= 5 ? r : 1;
        v.render_width = resolutions[size_index][0];
        v.render_height = resolutions[size_index][1];
    }
    const int b = backend_dropdown->selected_index;
    // With 7 kept, row 0 returns 7 and choosing Metal returns 3.
    v.graphics_backend = b == backend_index(kept_backends[0]) ? kept_backends[0] : (b >= 1 && b <= 3 ? b : 0);
    v.graphics_backend_windows = kept_backends[1];
    v.graphics_backend_macos = kept_backends[2];
    v.graphics_backend_fallback = kept_backends[3];
    const int shading = shading_dropdown->selected_index;
    v.default_shading = shading == shading_index(shown.default_shading) ? shown.default_shading : shading_value(shading);
    const int quality = quality_dropdown->selected_index;
    // The clamp keeps the array access in range: -1 reads entry 0.
    v.shadow_map_quality = quality == nearest_shadow_quality_index(shown.shadow_map_quality)
                               ? shown.shadow_map_quality
                               : qualities[std::clamp(quality, 0, 5)];
    v.show_mouse_cursor = cursor_checkbox->checked;
    return v;
}

void project_settings_dialog::commit() {
    const values v = read_values();
    if (v.project_name.empty()) {
        status_label->set_text("Project name is required.");
        // The dialog stays open with its entries, so the user can add the name and apply again.
        return;
    }
    // Apply first, then close: the handler may read the dialog's state.
    if (on_apply) {
        // The copy keeps the running function alive if the handler sets another on_apply.
        const auto copy = on_apply;
        copy(v);
    }
    close();
}

}  // namespace velmar::gamedev::engine::gui
