#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/gui/dialogs/modal_dialog.h"
#include "platform/video_encoder_capability.h"
#include "platform/video_export_options.h"

namespace velmar::gamedev::engine::gui {

// Sets up a video export: output file, size, rate, codec and encoder from what the machine has, quality
// and audio. Export validates and hands the options on without closing; the application closes it.
class video_export_dialog : public modal_dialog {
public:
    video_export_dialog();

    void open(const video_export::options& options, std::vector<runtime::video_encoder_capability> encoders);
    void close() { close_frame(); }
    // Escape closes it as "Cancel" does.
    bool handle_keys(const toolkit::frame_context& ctx) override { return close_on_escape(ctx); }
    video_export::options read_options() const;
    // Export: the first validation message goes to the status line, else on_export.
    void press_export();

    void set_on_export(std::function<void(const video_export::options&)> callback) { on_export = std::move(callback); }
    void set_on_browse(std::function<void()> callback) { on_browse = std::move(callback); }

    toolkit::gui_input_box* output_box = nullptr;
    toolkit::gui_dropdown* preset_dropdown = nullptr;
    toolkit::gui_input_box* width_box = nullptr;
    toolkit::gui_input_box* height_box = nullptr;
    toolkit::gui_dropdown* fps_dropdown = nullptr;
    toolkit::gui_dropdown* container_dropdown = nullptr;
    toolkit::gui_dropdown* codec_dropdown = nullptr;
    toolkit::gui_dropdown* encoder_dropdown = nullptr;
    toolkit::gui_dropdown* quality_dropdown = nullptr;
    toolkit::gui_checkbox* audio_checkbox = nullptr;
    toolkit::gui_label* status_label = nullptr;
    toolkit::gui_button* browse_button = nullptr;
    toolkit::gui_button* export_button = nullptr;
    toolkit::gui_button* cancel_button = nullptr;
    std::function<void(const video_export::options&)> on_export;
    std::function<void()> on_browse;
    std::vector<runtime::video_encoder_capability> encoders;
    std::vector<std::int32_t> codec_ids;
    std::vector<std::int32_t> encoder_ids;

private:
    void fill_codecs(std::int32_t wanted);
    void fill_encoders(std::int32_t wanted);
};

}  // namespace velmar::gamedev::engine::gui
