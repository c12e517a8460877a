// Video and demo export options: lists from the encoder records, size parsing, the first validation
// message, Export and Continue not closing; the demo dialog's quality by bit rate.
#include "engine/gui/dialogs/demo_export_dialog.h"
#include "engine/gui/dialogs/video_export_dialog.h"

#include "dialog_test_util.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"

namespace {

using namespace dialog_test;
using engine_gui::demo_export_dialog;
using engine_gui::video_export_dialog;
namespace video_export = velmar::gamedev::engine::video_export;
namespace demo_export = velmar::gamedev::engine::demo_export;
using capability = velmar::gamedev::runtime::video_encoder_capability;

// Copies the labels in list order, so one comparison checks the offered entries, their order and
// that nothing extra is listed.
std::vector<std::string> labels(const gui::gui_dropdown& d) {
    std::vector<std::string> out;
    for (const auto& item : d.items) out.push_back(item.label);
    return out;
}

// Each entry is codec number, available, hardware encoder, software encoder. Codec 2 is marked
// available with both encoders, so its absence from the codec list comes from the dialog and not
// from this data.
const std::vector<capability> both_codecs = {{0, true, true, true}, {1, true, false, true}, {2, true, true, true}};

struct video_fixture : dialog_fixture {
    video_export_dialog* dialog = nullptr;
    std::vector<video_export::options> exported;
    void SetUp() override {
        ui = ui_driver(800, 560);
        dialog = manager.add<video_export_dialog>();
        dialog->set_on_export([this](const video_export::options& o) { exported.push_back(o); });
    }
    // Default options plus an output path. These pass validation as they stand, so a test that
    // wants a message has to spoil a field itself.
    static video_export::options with_path() {
        video_export::options o;
        o.output_path = "/tmp/out.mp4";
        return o;
    }
};

TEST_F(video_fixture, OpenFillsPresetRateAndLists) {
    struct row {
        int width, height, fps;
        int preset, rate, read_fps;
    };
    // 1000x1000 matches no preset and lands on row 5, Custom, yet its size is read back unchanged.
    // A rate that is not listed is not rounded to the nearest one: 48 is closer to 50 but selects
    // row 2 and reads back as 30.
    const row rows[] = {{1000, 1000, 48, 5, 2, 30}, {1280, 720, 24, 2, 0, 24}, {3840, 2160, 60, 0, 4, 60},
                        {640, 360, 25, 4, 1, 25},   {854, 480, 50, 3, 3, 50}};
    // One dialog serves all the rows, so each open also has to replace the selections and sizes
    // left by the row before.
    for (const row& r : rows) {
        video_export::options o = with_path();
        o.width = r.width, o.height = r.height, o.fps = r.fps;
        dialog->open(o, both_codecs);
        EXPECT_EQ(dialog->preset_dropdown->selected_index, r.preset) << r.width;
        EXPECT_EQ(dialog->fps_dropdown->selected_index, r.rate) << r.fps;
        const video_export::options back = dialog->read_options();
        EXPECT_EQ(back.fps, r.read_fps);
        EXPECT_EQ(back.width, r.width);
        EXPECT_EQ(back.height, r.height);
        EXPECT_EQ(back.output_path, o.output_path);
    }
    // ProRes is never offered; HEVC's entry has no hardware encoder.
    EXPECT_EQ(labels(*dialog->codec_dropdown), (std::vector<std::string>{"H.264", "HEVC (H.265)"}));
    EXPECT_EQ(labels(*dialog->encoder_dropdown), (std::vector<std::string>{"Automatic", "Hardware", "Software"}));
    video_export::options o = with_path();
    o.codec = 1;
    o.encoder = 1;  // not offered for HEVC: Automatic
    dialog->open(o, both_codecs);
    // With Hardware left out, Software moves up to row 1 while its option value stays 2. The
    // encoder therefore has to be read through the offered entries, not taken from the row index.
    EXPECT_EQ(labels(*dialog->encoder_dropdown), (std::vector<std::string>{"Automatic", "Software"}));
    EXPECT_EQ(dialog->read_options().codec, 1);
    EXPECT_EQ(dialog->read_options().encoder, 0);
}

TEST_F(video_fixture, UnavailableCodecFallsBackAndSwitchingResetsTheEncoder) {
    video_export::options o = with_path();
    o.codec = 1;
    o.encoder = 2;
    // Codec 1 has both encoder flags set but is not available, and availability alone decides: the
    // dialog falls back to codec 0. Encoder 2 survives the fallback because codec 0 offers
    // software too.
    dialog->open(o, {{0, true, true, true}, {1, false, true, true}});
    EXPECT_EQ(labels(*dialog->codec_dropdown), std::vector<std::string>{"H.264"});
    EXPECT_EQ(dialog->read_options().codec, 0);
    EXPECT_EQ(dialog->read_options().encoder, 2);

    dialog->open(o, both_codecs);
    EXPECT_EQ(dialog->read_options().encoder, 2);
    // Codec 0 offers software as well, so the encoder could have been kept here. A codec chosen by
    // hand still returns it to Automatic, unlike the fallback during open.
    choose(*dialog->codec_dropdown, 0);
    EXPECT_EQ(dialog->encoder_dropdown->selected_index, 0);
    EXPECT_EQ(dialog->read_options().encoder, 0);
}

TEST_F(video_fixture, SizeBoxesParseLikeStringToInt) {
    struct row {
        const char* width;
        const char* height;
        int read_width, read_height;
    };
    // Leading space, a sign and trailing text are accepted, so "1920.9" stops at the dot and gives
    // 1920. If either box has no number or one too large for an int, both sizes become 0: "640"
    // beside an empty box reads as 0x0. A negative number is passed on as it is.
    const row rows[] = {{"640abc", "360", 640, 360},  {"abc", "360", 0, 0},           {"640", "", 0, 0},
                        {" +800", "-2", 800, -2},      {"99999999999", "360", 0, 0},   {"1920.9", "1080", 1920, 1080}};
    dialog->open(with_path(), both_codecs);
    for (const row& r : rows) {
        dialog->width_box->set_text(r.width);
        dialog->height_box->set_text(r.height);
        const video_export::options o = dialog->read_options();
        EXPECT_EQ(o.width, r.read_width) << r.width << "x" << r.height;
        EXPECT_EQ(o.height, r.read_height) << r.width << "x" << r.height;
    }
}

TEST_F(video_fixture, PresetFillsTheSizeBoxesCustomKeepsThem) {
    dialog->open(with_path(), both_codecs);
    choose(*dialog->preset_dropdown, 3);
    EXPECT_EQ(dialog->width_box->text, "854");
    EXPECT_EQ(dialog->height_box->text, "480");
    // Moved away from the preset's 854, so a Custom choice that refilled the box would be noticed.
    dialog->width_box->set_text("1000");
    choose(*dialog->preset_dropdown, 5);
    EXPECT_EQ(dialog->width_box->text, "1000");
}

TEST_F(video_fixture, ExportShowsTheFirstMessageOrHandsOnWithoutClosing) {
    video_export::options o = with_path();
    o.output_path.clear();
    dialog->open(o, both_codecs);
    // The second fault beside the empty path: "zero" parses to 0x0.
    dialog->width_box->set_text("zero");
    frame();
    click(*dialog, *dialog->export_button);
    // The expected text comes from the validator, given the same options and encoder records, so
    // this test fixes which message is shown and not its wording. At least two messages are
    // needed, or showing the first would prove nothing.
    const auto messages = video_export::validate_options(dialog->read_options(), both_codecs);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(dialog->status_label->text(), messages.front());
    EXPECT_TRUE(exported.empty());
    // The refused text stays in the box for the user to correct, although it was read as 0.
    EXPECT_EQ(dialog->width_box->text, "zero");

    dialog->open(with_path(), both_codecs);
    frame();
    click(*dialog, *dialog->export_button);
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_TRUE(dialog->visible);
    EXPECT_EQ(exported[0].output_path, "/tmp/out.mp4");

    int browses = 0;
    dialog->set_on_browse([&] { ++browses; });
    click(*dialog, *dialog->browse_button);
    EXPECT_EQ(browses, 1);
    click(*dialog, *dialog->cancel_button);
    EXPECT_FALSE(dialog->visible);
    // Neither Browse nor Cancel may hand on options: the count is still the one from Export.
    EXPECT_EQ(exported.size(), 1u);
}

TEST_F(video_fixture, Golden) {
    dialog->open(with_path(), both_codecs);
    paint_background();
    frame();
    EXPECT_EQ(dialog->panel.y, 57.0f);
    expect_dialog_golden(*ui.surface, "video_export");
}

struct demo_fixture : dialog_fixture {
    demo_export_dialog* dialog = nullptr;
    std::vector<demo_export::options> exported;
    void SetUp() override {
        dialog = manager.add<demo_export_dialog>();
        dialog->set_on_export([this](const demo_export::options& o) { exported.push_back(o); });
    }
};

TEST_F(demo_fixture, QualityByBitRate) {
    // The rows sit on both sides of each limit: up to 192 selects row 0, 193 to 256 row 1, and 257
    // upwards row 2. Reading back gives the row's own rate, so 200 becomes 256 and 400 becomes
    // 320.
    const std::pair<int, int> rows[] = {{200, 1}, {192, 0}, {193, 1}, {256, 1}, {257, 2}, {400, 2}, {0, 0}};
    const int bitrates[3] = {192, 256, 320};
    for (auto [kbps, index] : rows) {
        demo_export::options o;
        o.mp3_bitrate_kbps = kbps;
        dialog->open(o);
        EXPECT_EQ(dialog->quality_dropdown->selected_index, index) << kbps;
        EXPECT_EQ(dialog->read_options().mp3_bitrate_kbps, bitrates[index]) << kbps;
    }
    // FLAC and back to MP3 comes back at 320 whatever was chosen.
    choose(*dialog->quality_dropdown, 0);
    choose(*dialog->format_dropdown, 1);
    // This format has one fixed quality, so the three MP3 rows are replaced and the row chosen
    // there is not remembered.
    EXPECT_EQ(labels(*dialog->quality_dropdown), std::vector<std::string>{"Lossless, Compression Level 8"});
    EXPECT_EQ(dialog->help_label->text(), "Lossless compressed stereo mix. Larger than MP3, smaller than WAV.");
    choose(*dialog->format_dropdown, 0);
    EXPECT_EQ(dialog->quality_dropdown->selected_index, 2);
}

TEST_F(demo_fixture, ContinueBuildsOptionsWithoutClosing) {
    demo_export::options o;
    o.audio_format = 1;
    o.mp3_bitrate_kbps = 192;
    dialog->open(o);
    frame();
    click(*dialog, *dialog->continue_button);
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported[0].audio_format, 1);
    // The 192 given to open is not kept, because the quality list shows the FLAC entry and holds
    // no bit rate; the options carry 320 instead.
    EXPECT_EQ(exported[0].mp3_bitrate_kbps, 320);
    EXPECT_EQ(exported[0].flac_compression_level, 8);
    EXPECT_EQ(exported[0].sample_rate, 48000);
    EXPECT_EQ(exported[0].channels, 2);
    // Asked through is_open, since this dialog's visible flag stays true even after it closes.
    EXPECT_TRUE(dialog->is_open());

    choose(*dialog->format_dropdown, 2);
    click(*dialog, *dialog->log_checkbox);
    click(*dialog, *dialog->continue_button);
    ASSERT_EQ(exported.size(), 2u);
    EXPECT_EQ(exported[1].audio_format, 2);
    EXPECT_TRUE(exported[1].log_to_file);
    EXPECT_EQ(dialog->help_label->text(), "Uncompressed compatibility option. Produces the largest demo.dat.");
}

TEST_F(demo_fixture, ClosedItStaysVisibleYetTakesNoPointer) {
    // A control under the dialog's old rectangle keeps its clicks once the dialog has closed.
    struct counter : gui::gui_control {
        int presses = 0;
        // The pointer may be null in a frame, so it is tested before its buttons are read.
        void update_and_draw(const gui::frame_context& ctx) override {
            if (ctx.pointer && ctx.pointer->pressed[0]) ++presses;
        }
    };
    counter* below = manager.add<counter>();
    below->set_size(800, 600);
    // The counter was added after the dialog, so the dialog is brought to the front to cover it.
    manager.move_to_front(dialog);
    dialog->open({});
    frame();
    click(*dialog, *dialog->cancel_button);
    EXPECT_FALSE(dialog->is_open());
    EXPECT_TRUE(dialog->visible);
    // Read after the dialog has closed, so presses counted during the earlier clicks do not
    // matter.
    const int before = below->presses;
    click_at(400, 300);
    EXPECT_EQ(below->presses, before + 1);
}

TEST_F(demo_fixture, Golden) {
    dialog->open({});
    paint_background();
    frame();
    expect_dialog_golden(*ui.surface, "demo_export");
}

// Each format's help text stays inside the dialog, wrapped onto a second line where it needs one.
TEST_F(demo_fixture, GoldenHelpTextsWithTheFont) {
    dialog->set_font(&ui_font());
    dialog->open({});
    for (int format : {0, 1, 2}) {
        choose(*dialog->format_dropdown, format);
        // Painted again for each format, so the previous help text cannot show through in the next
        // image.
        paint_background();
        frame();
        expect_dialog_golden(*ui.surface, "demo_export_help_" + std::to_string(format));
    }
}

}  // namespace
