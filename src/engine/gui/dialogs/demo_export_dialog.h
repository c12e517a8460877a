#pragma once

#include <functional>

#include "engine/export/demo_export_options.h"
#include "engine/gui/dialogs/modal_dialog.h"

namespace velmar::gamedev::engine::gui {

// The first step of a demo export: how the audio mix is stored (MP3 with its bit rate, FLAC, WAV) and
// whether the exported runner writes a log. Its open flag is its own; the control stays visible.
// Continue hands the options on without closing; the application closes it.
class demo_export_dialog : public modal_dialog {
public:
    demo_export_dialog();

    bool is_open() const override { return open_flag; }
    void open(const demo_export::options& options);
    void close() { close_frame(); }
    // Escape closes it as "Cancel" does.
    bool handle_keys(const toolkit::frame_context& ctx) override { return close_on_escape(ctx); }
    // Refills the quality list for the selected format; for MP3 the item nearest above `kbps`.
    void update_quality_options(int kbps);
    demo_export::options read_options() const;

    void set_on_export(std::function<void(const demo_export::options&)> callback) { on_export = std::move(callback); }

    toolkit::gui_dropdown* format_dropdown = nullptr;
    toolkit::gui_dropdown* quality_dropdown = nullptr;
    toolkit::gui_label* help_label = nullptr;
    toolkit::gui_checkbox* log_checkbox = nullptr;
    toolkit::gui_button* continue_button = nullptr;
    toolkit::gui_button* cancel_button = nullptr;
    std::function<void(const demo_export::options&)> on_export;
    bool open_flag = false;

protected:
    void open_frame() override;
    void close_frame() override;
};

}  // namespace velmar::gamedev::engine::gui
