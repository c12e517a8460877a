#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/gui/dialogs/modal_dialog.h"

namespace velmar::gamedev::engine::gui {

// Edits the project-level settings an exported demo depends on. Apply hands a checked record to the
// application; the two Browse buttons ask it for a file.
class project_settings_dialog : public modal_dialog {
public:
    struct values {
        std::string project_name;
        std::string app_icon_path;
        std::string splash_image_path;
        int render_width = 1280;
        int render_height = 720;
        // 0 auto, 1 software, 2 GPU driver, 3 Metal; only the first is edited, the others pass through.
        std::int32_t graphics_backend = 1;
        std::int32_t graphics_backend_windows = 0;
        std::int32_t graphics_backend_macos = 0;
        std::int32_t graphics_backend_fallback = 0;
        int default_shading = 3;  // 1 Lambert, 2 Gouraud, 3 Phong per vertex, 4 Phong per pixel
        float shadow_map_quality = 1.0f;
        bool show_mouse_cursor = false;
    };

    project_settings_dialog();

    void open(const values& v);
    void close() { close_frame(); }
    // Escape closes it as "Cancel" does.
    bool handle_keys(const toolkit::frame_context& ctx) override { return close_on_escape(ctx); }
    values read_values() const;
    // Apply: the name check, then on_apply and close.
    void commit();

    void set_on_apply(std::function<void(const values&)> callback) { on_apply = std::move(callback); }
    void set_on_browse_icon(std::function<void()> callback) { on_browse_icon = std::move(callback); }
    void set_on_browse_splash(std::function<void()> callback) { on_browse_splash = std::move(callback); }

    toolkit::gui_input_box* name_box = nullptr;
    toolkit::gui_input_box* icon_box = nullptr;
    toolkit::gui_input_box* splash_box = nullptr;
    toolkit::gui_dropdown* resolution_dropdown = nullptr;
    toolkit::gui_dropdown* backend_dropdown = nullptr;
    toolkit::gui_dropdown* shading_dropdown = nullptr;
    toolkit::gui_dropdown* quality_dropdown = nullptr;
    toolkit::gui_checkbox* cursor_checkbox = nullptr;
    toolkit::gui_label* status_label = nullptr;
    toolkit::gui_button* apply_button = nullptr;
    toolkit::gui_button* cancel_button = nullptr;
    // The backend block kept from open: graphics_backend, _windows, _macos, _fallback.
    std::array<std::int32_t, 4> kept_backends{1, 0, 0, 0};
    std::function<void(const values&)> on_apply;
    std::function<void()> on_browse_icon;
    std::function<void()> on_browse_splash;

private:
    values shown;  // as open filled the controls
};

// The quality entry nearest to `quality` (0.25, 0.5, 0.75, 1, 1.5, 2); a tie keeps the smaller.
int nearest_shadow_quality_index(float quality);

}  // namespace velmar::gamedev::engine::gui
