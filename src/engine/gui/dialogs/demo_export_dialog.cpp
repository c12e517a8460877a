/*
 * Builds a form of fixed controls and converts between their state and an options value. Opening
 * with options sets the format first, then rebuilds the quality list for it, since the items
 * depend on the format. Continue reads the controls back and passes the result to the export
 * callback. The dropdown positions serve as the stored codes, so item order matters on both paths.
 */
#include "engine/gui/dialogs/demo_export_dialog.h"

#include <algorithm>

#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_label.h"

namespace velmar::gamedev::engine::gui {

namespace {
// Indexed by the quality dropdown's position, so the order must match the MP3 items in
// update_quality_options.
constexpr std::int32_t mp3_bitrates[3] = {192, 256, 320};
}

demo_export_dialog::demo_export_dialog() : modal_dialog("EXPORT DEMO AUDIO", 520.0f, 294.0f, 246) {
    backdrop_alpha = 145;
    min_top = 42.0f;
    visible = true;
    panel.set_on_close([this] { close(); });
    add_fixed_label(24.0f, 60.0f, 150.0f, 22.0f, "Audio Format");
    format_dropdown = add_fixed_dropdown(176.0f, 57.0f, 312.0f, 26.0f, {"MP3", "FLAC", "WAV (Uncompressed)"});
    format_dropdown->set_on_change([this](int) { update_quality_options(320); });
    add_fixed_label(24.0f, 103.0f, 150.0f, 22.0f, "Audio Quality");
    quality_dropdown = add_fixed_dropdown(176.0f, 100.0f, 312.0f, 26.0f, {});
    help_label = add_fixed_label(24.0f, 142.0f, 464.0f, 38.0f, "");
    help_label->wrap = true;
    log_checkbox = add_fixed_checkbox(24.0f, 190.0f, 310.0f, 24.0f, "Write runner log to .quendry");
    continue_button = add_fixed_button(310.0f, 244.0f, 88.0f, 28.0f, "Continue", [this] {
        if (!on_export) return;
        // The copy keeps the callable alive while it runs, even if the callback replaces or clears
        // on_export.
        const auto copy = on_export;
        copy(read_options());
    });
    cancel_button = add_fixed_button(410.0f, 244.0f, 88.0f, 28.0f, "Cancel", [this] { close(); });
    // Runs last because it fills the quality dropdown, created empty, and writes to the help
    // label; both must exist by now.
    update_quality_options(320);
}

void demo_export_dialog::open_frame() {
    open_flag = true;
    panel.visible = true;
    front_requested = true;
}

void demo_export_dialog::close_frame() {
    open_flag = false;
    panel.visible = false;
}

void demo_export_dialog::open(const demo_export::options& options) {
    open_frame();
    format_dropdown->set_selected_index(options.audio_format);
    // Must follow the format selection, which it reads to choose the list.
    update_quality_options(options.mp3_bitrate_kbps);
    log_checkbox->set_checked(options.log_to_file);
}

void demo_export_dialog::update_quality_options(int kbps) {
    const int format = format_dropdown ? format_dropdown->selected_index : 0;
    if (format == 0) {
        quality_dropdown->set_options({"192 kbps (High)", "256 kbps (Very High)", "320 kbps (Maximum)"});
        // Rounds up to an offered rate and caps at the highest: 192 or less picks item 0, 200
        // picks 256 kbps, and 400 picks 320.
        quality_dropdown->set_selected_index(kbps < 193 ? 0 : (kbps < 257 ? 1 : 2));
        help_label->set_text("Lossy compressed stereo mix. 320 kbps is recommended for final exports.");
    } else if (format == 1) {
        quality_dropdown->set_options({"Lossless, Compression Level 8"});
        quality_dropdown->set_selected_index(0);
        help_label->set_text("Lossless compressed stereo mix. Larger than MP3, smaller than WAV.");
    } else {
        quality_dropdown->set_options({"PCM 16-bit / 48 kHz Stereo"});
        quality_dropdown->set_selected_index(0);
        help_label->set_text("Uncompressed compatibility option. Produces the largest demo.dat.");
    }
}

demo_export::options demo_export_dialog::read_options() const {
    demo_export::options o;
    o.audio_format = std::clamp(format_dropdown->selected_index, 0, 2);
    o.mp3_bitrate_kbps = 320;
    // Only MP3 reads the quality position; FLAC and WAV keep 320. The clamp turns a position of -1
    // into 192 kbps.
    if (o.audio_format == 0) o.mp3_bitrate_kbps = mp3_bitrates[std::clamp(quality_dropdown->selected_index, 0, 2)];
    // Set for every format; this level and the sample rate below repeat what the quality items
    // state, so change them together.
    o.flac_compression_level = 8;
    o.sample_rate = 48000;
    o.channels = 2;
    o.render_width_override = 0;
    o.render_height_override = 0;
    o.log_to_file = log_checkbox->checked;
    return o;
}

}  // namespace velmar::gamedev::engine::gui
