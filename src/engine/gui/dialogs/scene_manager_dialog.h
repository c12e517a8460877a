#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/gui/dialogs/modal_dialog.h"
#include "engine/project/project.h"
#include "engine/project/scene_settings.h"

namespace velmar::gamedev::engine::gui {

// The "SCENE MANAGER": the project's scenes, the selected one's name, times, transitions and sky, and the
// scene-list actions. It never changes the project: every action leaves through a callback, and the
// application answers with set_project. No backdrop: the frame behind stays visible.
class scene_manager_dialog : public modal_dialog {
public:
    struct values {
        std::size_t scene_index = 0;
        std::string name;
        double start_time = 0.0;
        double end_time = 0.0;
        std::int32_t transition_in_type = 0;  // 0 cut, 1 crossfade
        double transition_in_duration = 0.0;
        std::int32_t transition_out_type = 0;
        double transition_out_duration = 0.0;
        scene_settings settings;
    };

    scene_manager_dialog();

    void set_project(const project& document, std::size_t scene_index);
    void load_selected_scene(const project& document);
    // Apply: reads, checks and hands the values over; the dialog stays open.
    void commit();
    // The application's answer to an apply it refused: the reason shows where the dialog's own refusals do,
    // in place of "Applied.".
    void refuse(const std::string& reason);
    void close() { close_frame(); }
    // Escape closes it as "Close" does, and is marked taken so the editor asks no quit question.
    bool handle_keys(const toolkit::frame_context& ctx) override { return close_on_escape(ctx); }

    void set_on_select_scene(std::function<void(std::size_t)> f) { on_select_scene = std::move(f); }
    void set_on_apply(std::function<void(const values&)> f) { on_apply = std::move(f); }
    void set_on_add_scene(std::function<void()> f) { on_add_scene = std::move(f); }
    void set_on_duplicate_scene(std::function<void(std::size_t)> f) { on_duplicate_scene = std::move(f); }
    void set_on_delete_scene(std::function<void(std::size_t)> f) { on_delete_scene = std::move(f); }
    void set_on_move_scene(std::function<void(std::size_t, int)> f) { on_move_scene = std::move(f); }
    void set_on_move_scene_keep_times(std::function<void(std::size_t, int)> f) {
        on_move_scene_keep_times = std::move(f);
    }

    toolkit::gui_label* status_label = nullptr;
    toolkit::gui_dropdown* scene_dropdown = nullptr;
    toolkit::gui_dropdown* sky_preset_dropdown = nullptr;
    toolkit::gui_dropdown* transition_in_dropdown = nullptr;
    toolkit::gui_dropdown* transition_out_dropdown = nullptr;
    toolkit::gui_dropdown* sky_dropdown = nullptr;
    toolkit::gui_dropdown* source_dropdown = nullptr;
    toolkit::gui_dropdown* mode_dropdown = nullptr;
    toolkit::gui_dropdown* panorama_dropdown = nullptr;
    toolkit::gui_dropdown* style_dropdown = nullptr;
    toolkit::gui_dropdown* reflections_dropdown = nullptr;
    toolkit::gui_dropdown* ambient_dropdown = nullptr;
    toolkit::gui_dropdown* dome_dropdown = nullptr;
    std::array<toolkit::gui_dropdown*, 6> cubemap_dropdowns{};
    toolkit::gui_input_box* name_box = nullptr;
    toolkit::gui_input_box* start_box = nullptr;
    toolkit::gui_input_box* end_box = nullptr;
    toolkit::gui_input_box* transition_in_box = nullptr;
    toolkit::gui_input_box* transition_out_box = nullptr;
    toolkit::gui_input_box* time_of_day_box = nullptr;
    toolkit::gui_input_box* rotation_box = nullptr;
    toolkit::gui_input_box* exposure_box = nullptr;
    toolkit::gui_input_box* cloud_coverage_box = nullptr;
    toolkit::gui_input_box* star_density_box = nullptr;
    toolkit::gui_input_box* dome_radius_box = nullptr;
    toolkit::gui_input_box* dome_parallax_box = nullptr;

    std::function<void(std::size_t)> on_select_scene;
    std::function<void(const values&)> on_apply;
    std::function<void()> on_add_scene;
    std::function<void(std::size_t)> on_duplicate_scene;
    std::function<void(std::size_t)> on_delete_scene;
    std::function<void(std::size_t, int)> on_move_scene;
    std::function<void(std::size_t, int)> on_move_scene_keep_times;

    std::vector<std::string> scene_names;
    // Parallel to the panorama and cubemap entries: "" for "None", then each texture's id.
    std::vector<std::string> texture_ids;
    std::size_t selected_scene = 0;

protected:
    void layout(float surface_w, float surface_h) override;

private:
    // A number box and the stored number it was filled from.
    struct number_box {
        toolkit::gui_input_box* box;
        double shown;
    };
    // A choice and the index it was filled with.
    struct choice {
        toolkit::gui_dropdown* dropdown;
        int shown;
    };
    std::vector<number_box> number_boxes() const;
    std::vector<choice> choices() const;
    // Reads the numeric boxes the user changed; false when one holds no finite number.
    bool read_numbers(values& v) const;

    // The selected scene as it was loaded into the controls.
    values shown;
    bool refused_ = false;  // by the application, during the apply under way
};

}  // namespace velmar::gamedev::engine::gui
