// The progress dialog: percent rounding, the bar drawn over the panel only while open, cancel rules.
#include "engine/gui/dialogs/loading_project_dialog.h"

#include <cmath>

#include "dialog_test_util.h"
#include "gui/gui_label.h"

namespace {

using namespace dialog_test;
using engine_gui::LoadingProjectDialog;

struct loading_fixture : dialog_fixture {
    LoadingProjectDialog* dialog = nullptr;
    void SetUp() override { dialog = manager.add<LoadingProjectDialog>(); }
    // Bar origin for an 800 x 600 surface: panel at (140, max(215 - 12, 72)) = (140, 203).
    static constexpr int L = 160, T = 299;
};

TEST_F(loading_fixture, PercentRoundsHalfAwayFromZeroAndClamps) {
    struct row {
        float value;
        float stored;
        const char* text;
    };
    const row rows[] = {{1.7f, 1.0f, "100%"},   {-0.2f, 0.0f, "0%"},      {0.125f, 0.125f, "13%"},
                        {0.004f, 0.004f, "0%"}, {0.005f, 0.005f, "1%"},   {0.995f, 0.995f, "100%"},
                        {NAN, 0.0f, "0%"},      {0.5f, 0.5f, "50%"}};
    for (const row& r : rows) {
        dialog->set_progress(r.value);
        EXPECT_EQ(dialog->progress, r.stored) << r.value;
        EXPECT_EQ(dialog->percent_label->text(), r.text) << r.value;
    }
}

TEST_F(loading_fixture, BarColoursAndFillLength) {
    dialog->open();
    dialog->set_progress(0.5f);
    paint_background();
    frame();
    EXPECT_EQ(dialog->panel.x, 140.0f);
    EXPECT_EQ(dialog->panel.y, 203.0f);
    EXPECT_EQ(pixel(L, T), (std::array<std::uint8_t, 4>{30, 32, 44, 255}));           // frame
    EXPECT_EQ(pixel(L + 480, T + 18), (std::array<std::uint8_t, 4>{30, 32, 44, 255})); // inclusive corner
    EXPECT_EQ(pixel(L + 1, T + 1), (std::array<std::uint8_t, 4>{88, 170, 255, 255}));  // fill
    EXPECT_EQ(pixel(L + 240, T + 9), (std::array<std::uint8_t, 4>{88, 170, 255, 255}));
    EXPECT_EQ(pixel(L + 241, T + 9), (std::array<std::uint8_t, 4>{14, 16, 22, 255}));  // the fill ends at L + 240
    // 0.004 reads 0% yet fills a sliver; 0 fills nothing.
    dialog->set_progress(0.004f);
    frame();
    EXPECT_EQ(pixel(L + 1, T + 5), (std::array<std::uint8_t, 4>{88, 170, 255, 255}));
    dialog->set_progress(-1.0f);
    frame();
    EXPECT_EQ(pixel(L + 1, T + 5), (std::array<std::uint8_t, 4>{14, 16, 22, 255}));
}

TEST_F(loading_fixture, CancelOnlyWhenCancellableAndTheBarNotDrawnAfterIt) {
    int cancels = 0;
    dialog->set_on_cancel([&] { ++cancels; });
    dialog->open();
    frame();
    dialog->panel.on_close();
    EXPECT_TRUE(dialog->visible);
    EXPECT_EQ(cancels, 0);

    dialog->set_cancellable(true);
    dialog->set_on_cancel([&] {
        ++cancels;
        EXPECT_FALSE(dialog->visible);
        dialog->set_status("Cancelled, starting again");
        dialog->open();  // a callback that reopens it keeps it open
    });
    dialog->panel.on_close();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(dialog->visible);

    // Closed: nothing drawn.
    dialog->close();
    paint_background();
    frame();
    EXPECT_EQ(pixel(L, T), (std::array<std::uint8_t, 4>{40, 80, 120, 255}));
}

TEST_F(loading_fixture, GoldenHalfway) {
    dialog->panel.set_title("EXPORTING VIDEO");
    dialog->set_progress(0.5f);
    dialog->open();
    paint_background();
    frame();
    expect_dialog_golden(*ui.surface, "loading_half");
}

// A load error longer than the status line wraps; the bar, the percentage and the dialog move down by the
// lines it adds, so the whole error is read.
TEST_F(loading_fixture, GoldenLongLoadErrorWraps) {
    dialog->set_font(&editor_font());
    dialog->panel.set_title("LOADING PROJECT");
    dialog->set_status("Load failed: line 6: default_render_width expects a whole number in range, not "
                       "'99999999999999999999' (Invalid integer token '99999999999999999999')");
    dialog->failed = true;
    dialog->open();
    paint_background();
    frame();
    expect_dialog_golden(*ui.surface, "loading_long_error");
    const gui::gui_label& status = *dialog->status_label;
    EXPECT_LE(status.text_height(), status.h) << "every line has its room";
    EXPECT_GT(status.text_height(), 20.0f) << "the error took more than one line";
    EXPECT_EQ(dialog->panel.h, 170.0f + (status.h - 20.0f));
    EXPECT_GE(dialog->percent_label->y, status.y + status.h);
    // The bar's frame right below the text.
    const int bar_top = static_cast<int>(dialog->panel.y + 96.0f + (status.h - 20.0f));
    EXPECT_EQ(pixel(static_cast<int>(dialog->panel.x) + 20, bar_top), (std::array<std::uint8_t, 4>{30, 32, 44, 255}));

    dialog->set_status("Loading textures...");
    frame();
    EXPECT_EQ(dialog->panel.h, 170.0f) << "back to one line";
}

}  // namespace

// A failed load stays up with its error until the user closes it, even where cancelling is not allowed;
// closing it then cancels nothing.
TEST_F(loading_fixture, AFailureCanAlwaysBeDismissed) {
    int cancels = 0;
    dialog->set_on_cancel([&] { ++cancels; });
    for (const bool cancellable : {false, true}) {
        SCOPED_TRACE(cancellable);
        dialog->set_cancellable(cancellable);
        dialog->failed = true;
        dialog->open();
        frame();
        dialog->panel.on_close();
        EXPECT_FALSE(dialog->visible);
        EXPECT_EQ(cancels, 0);
    }
}
