/*
 * Builds the form for exporting a video, fills it from a set of options, and turns its controls
 * back into options when Export is pressed. The encoder list given to open stays in the dialog: it
 * decides which codecs and encoders are offered and is what the options are validated against. The
 * codec choice drives the encoder choice, so the encoder items are rebuilt after every codec
 * change. Two id lists run parallel to the codec and encoder items and translate a selected index
 * into the stored id.
 */
#include "engine/gui/dialogs/video_export_dialog.h"

#include <algorithm>
#include <string>

#include "core/file_name_extension.h"
#include "core/typed_number.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"

namespace velmar::gamedev::engine::gui {

namespace {

// In the order of the preset items, so an item's index is its row here; the sixth item, "Custom",
// has no row.
constexpr int presets[5][2] = {{3840, 2160}, {1920, 1080}, {1280, 720}, {854, 480}, {640, 360}};
constexpr std::int32_t frame_rates[5] = {24, 25, 30, 50, 60};

// Every id but 1 reads as H.264, which is why fill_codecs drops codec 2 before asking for a text.
const char* codec_text(std::int32_t codec) { return codec == 1 ? "HEVC (H.265)" : "H.264"; }

// The item whose id is `wanted`, else the first.
int index_of(const std::vector<std::int32_t>& ids, std::int32_t wanted) {
    // Gives 0 for an empty list too, so the index can point at no item; fill_encoders and
    // read_options check the bounds before using it.
    const auto it = std::find(ids.begin(), ids.end(), wanted);
    return it == ids.end() ? 0 : static_cast<int>(it - ids.begin());
}

}  // namespace

// Only lays out the controls and wires their callbacks; the codec and encoder lists stay empty
// until open fills them.
video_export_dialog::video_export_dialog() : modal_dialog("EXPORT VIDEO", 640.0f, 446.0f, 246) {
    backdrop_alpha = 145;
    min_top = 42.0f;
    panel.set_on_close([this] { close(); });
    const char* rows[] = {"Output File", "Resolution Preset", "Width / Height", "Frame Rate",
                          "Container",   "Video Codec",       "Encoder",        "Quality"};
    // Rows are 38 apart and each label sits 3 below the top of its control: row 3 is at 48 + 114 =
    // 162, the frame rate dropdown at 159.
    for (int i = 0; i < 8; ++i) add_fixed_label(22.0f, 48.0f + 38.0f * static_cast<float>(i), 150.0f, 20.0f, rows[i]);
    output_box = add_fixed_input_box(190.0f, 45.0f, 324.0f, 24.0f);
    browse_button = add_fixed_button(524.0f, 43.0f, 92.0f, 28.0f, "Browse", [this] { call_copy(on_browse); });
    preset_dropdown = add_fixed_dropdown(190.0f, 83.0f, 250.0f, 24.0f,
                                         {"3840 x 2160", "1920 x 1080", "1280 x 720", "854 x 480", "640 x 360", "Custom"});
    preset_dropdown->set_on_change([this](int i) {
        // "Custom" is index 5 and leaves the typed size as it is; no selection does the same.
        if (i < 0 || i > 4) return;
        width_box->set_text(std::to_string(presets[i][0]));
        height_box->set_text(std::to_string(presets[i][1]));
    });
    width_box = add_fixed_input_box(190.0f, 121.0f, 118.0f, 24.0f);
    height_box = add_fixed_input_box(322.0f, 121.0f, 118.0f, 24.0f);
    fps_dropdown = add_fixed_dropdown(190.0f, 159.0f, 250.0f, 24.0f, {"24 FPS", "25 FPS", "30 FPS", "50 FPS", "60 FPS"});
    container_dropdown = add_fixed_dropdown(190.0f, 197.0f, 250.0f, 24.0f, {"MPEG-4 (.mp4)"});
    codec_dropdown = add_fixed_dropdown(190.0f, 235.0f, 250.0f, 24.0f, {});
    // Another codec may lack the encoder chosen before, so the choice goes back to id 0,
    // "Automatic".
    codec_dropdown->set_on_change([this](int) { fill_encoders(0); });
    encoder_dropdown = add_fixed_dropdown(190.0f, 273.0f, 250.0f, 24.0f, {});
    quality_dropdown = add_fixed_dropdown(190.0f, 311.0f, 250.0f, 24.0f, {"Draft", "Standard", "High", "Archival"});
    audio_checkbox = add_fixed_checkbox(190.0f, 348.0f, 250.0f, 26.0f, "Include project audio (AAC)");
    status_label = add_fixed_label(22.0f, 373.0f, 390.0f, 38.0f, "");
    status_label->wrap = true;
    export_button = add_fixed_button(422.0f, 398.0f, 90.0f, 28.0f, "Export", [this] { press_export(); });
    cancel_button = add_fixed_button(522.0f, 398.0f, 90.0f, 28.0f, "Cancel", [this] { close(); });
}

void video_export_dialog::open(const video_export::options& options,
                               std::vector<runtime::video_encoder_capability> list) {
    // Stored first, because fill_codecs and fill_encoders below read the member.
    encoders = std::move(list);
    open_frame();
    output_box->set_text(options.output_path.string());
    width_box->set_text(std::to_string(options.width));
    height_box->set_text(std::to_string(options.height));
    // Starts at "Custom" and stops at the first match: 1280 x 720 gives index 2, 1000 x 1000 stays
    // at 5.
    int preset = 5;
    for (int i = 0; i < 5 && preset == 5; ++i)
        if (presets[i][0] == options.width && presets[i][1] == options.height) preset = i;
    preset_dropdown->set_selected_index(preset);
    // A rate that isn't offered falls back to index 2, 30 FPS, and an export then uses 30.
    int rate = 2;
    for (int i = 0; i < 5; ++i)
        if (frame_rates[i] == options.fps) rate = i;
    fps_dropdown->set_selected_index(rate);
    container_dropdown->set_selected_index(0);
    quality_dropdown->set_selected_index(options.quality);
    audio_checkbox->set_checked(options.include_audio);
    // The codec must be selected before the encoders are filled, since fill_encoders reads the
    // codec dropdown's index.
    fill_codecs(options.codec);
    fill_encoders(options.encoder);
    status_label->set_text("");
}

void video_export_dialog::fill_codecs(std::int32_t wanted) {
    codec_ids.clear();
    std::vector<std::string> items;
    for (const runtime::video_encoder_capability& e : encoders) {
        // A skipped entry adds neither an id nor an item, so item i is always codec_ids[i], though
        // not always encoders[i].
        if (!e.available || e.codec == 2) continue;
        codec_ids.push_back(e.codec);
        items.emplace_back(codec_text(e.codec));
    }
    codec_dropdown->set_options(items);
    codec_dropdown->set_selected_index(index_of(codec_ids, wanted));
}

void video_export_dialog::fill_encoders(std::int32_t wanted) {
    encoder_ids.clear();
    std::vector<std::string> items;
    const int selected = codec_dropdown->selected_index;
    // With no codec on offer this is false and the encoder dropdown ends up empty.
    if (selected >= 0 && static_cast<std::size_t>(selected) < codec_ids.size()) {
        const std::int32_t codec = codec_ids[static_cast<std::size_t>(selected)];
        const auto entry = std::find_if(encoders.begin(), encoders.end(),
                                        [&](const runtime::video_encoder_capability& e) { return e.codec == codec; });
        if (entry != encoders.end()) {
            // Ids 0, 1 and 2 stand for automatic, hardware and software. With software alone the
            // ids are {0, 2}, so "Software" is item 1 but id 2.
            encoder_ids.push_back(0);
            items.emplace_back("Automatic");
            if (entry->hardware) {
                encoder_ids.push_back(1);
                items.emplace_back("Hardware");
            }
            if (entry->software) {
                encoder_ids.push_back(2);
                items.emplace_back("Software");
            }
        }
    }
    encoder_dropdown->set_options(items);
    encoder_dropdown->set_selected_index(index_of(encoder_ids, wanted));
}

video_export::options video_export_dialog::read_options() const {
    video_export::options o;
    o.output_path = std::filesystem::path(output_box->text);
    // The size comes from the boxes alone, never from the preset. Both must parse, otherwise both
    // become 0, so a half-read size such as 1920 by nothing never leaves here.
    std::int32_t width = 0, height = 0;
    if (core::parse_int32(width_box->text, width) && core::parse_int32(height_box->text, height)) {
        o.width = width;
        o.height = height;
    } else {
        o.width = 0;
        o.height = 0;
    }
    // Clamped to stay inside the table; no selection (-1) reads as the first rate, 24.
    o.fps = frame_rates[std::clamp(fps_dropdown->selected_index, 0, 4)];
    o.container = 0;
    // Turns a dropdown index into its id; an empty list or an index out of range gives the
    // fallback, 0 for both codec and encoder.
    const auto pick = [](const std::vector<std::int32_t>& ids, int index, std::int32_t fallback) {
        return index >= 0 && static_cast<std::size_t>(index) < ids.size() ? ids[static_cast<std::size_t>(index)]
                                                                          : fallback;
    };
    o.codec = pick(codec_ids, codec_dropdown->selected_index, 0);
    o.encoder = pick(encoder_ids, encoder_dropdown->selected_index, 0);
    o.quality = quality_dropdown->selected_index;
    o.include_audio = audio_checkbox->checked;
    return o;
}

void video_export_dialog::press_export() {
    video_export::options o = read_options();
    // A typed name takes the container's extension as a picked one does, before any check, so that the
    // file asked about before replacing is the file written (a take already there in capitals is that take).
    if (o.output_path.has_filename()) {
        // The box is rewritten as well, so the user sees the name that is handed on, even when
        // validation then refuses the options.
        o.output_path = core::with_existing_extension(o.output_path, video_export::container_extension(o));
        output_box->set_text(o.output_path.string());
    }
    const std::vector<std::string> problems = video_export::validate_options(o, encoders);
    if (!problems.empty()) {
        // One message at a time: when its cause is mended, the next press shows the next one.
        status_label->set_text(problems.front());
        return;
    }
    if (on_export) {
        // Calls a copy, so the callback may replace on_export while it runs without destroying the
        // function being executed.
        const auto copy = on_export;
        copy(o);
    }
}

}  // namespace velmar::gamedev::engine::gui
