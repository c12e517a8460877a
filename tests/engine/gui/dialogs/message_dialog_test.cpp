// The modal frame through the message dialog: closed it is nowhere, open it covers the surface and takes
// the pointer; layouts per mode, choices, callbacks on copies after closing, the about image.
#include "engine/gui/dialogs/message_dialog.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dialog_test_util.h"
#include "gui/gui_button.h"
#include "gui/gui_label.h"
#include "platform/key_codes.h"

namespace {

using namespace dialog_test;
using engine_gui::message_dialog;

// Counts the pointer presses it gets; fills the surface's top-left corner when drawn.
struct pointer_probe : gui::gui_control {
    int presses = 0;
    int draws = 0;
    void update_and_draw(const gui::frame_context& ctx) override {
        ++draws;
        if (ctx.pointer && ctx.pointer->pressed[0]) ++presses;
    }
};

struct message_fixture : dialog_fixture {
    pointer_probe* behind = nullptr;
    message_dialog* dialog = nullptr;
    void SetUp() override {
        behind = manager.add<pointer_probe>();
        behind->x = 0, behind->y = 0;
        behind->set_size(800, 600);
        dialog = manager.add<message_dialog>();
    }
};

TEST_F(message_fixture, ClosedDialogDrawsNothingAndTakesNoPointer) {
    paint_background();
    click_at(20, 20);
    EXPECT_EQ(behind->presses, 1);
    EXPECT_EQ(pixel(400, 300), (std::array<std::uint8_t, 4>{40, 80, 120, 255}));
    EXPECT_EQ(manager.overlay_owner, nullptr);
}

TEST_F(message_fixture, OpenDialogCoversTheSurfaceAndDimsIt) {
    dialog->show_message("TITLE", "text");
    paint_background();
    frame();
    // Outside the panel: the background blended with black at alpha 150 (the landed fill rule).
    core::owned_pixels expected(1, 1);
    core::fill_rect(expected.get(), 0, 0, 0, 0, 40, 80, 120, 255);
    core::fill_rect(expected.get(), 0, 0, 0, 0, 0, 0, 0, 150);
    const std::uint8_t* e = expected->pixels;
    EXPECT_EQ(pixel(5, 5), (std::array<std::uint8_t, 4>{e[0], e[1], e[2], e[3]}));
    EXPECT_EQ(dialog->w, 800.0f);
    EXPECT_EQ(dialog->h, 600.0f);
    // A press outside the panel reaches nothing behind; the pointer query blocks everywhere (Space stays off).
    click_at(20, 20);
    EXPECT_EQ(behind->presses, 0);
    EXPECT_TRUE(dialog->visible);
    EXPECT_TRUE(manager.blocks_pointer_at(1, 1));
    EXPECT_EQ(manager.overlay_owner, dialog);
    // The dialog was raised above the probe.
    EXPECT_EQ(manager.controls.back().get(), dialog);
}

TEST_F(message_fixture, LayoutPerMode) {
    struct row {
        const char* mode;
        std::function<void()> show;
        float panel_w, panel_h, label_y, label_h, ok_x, cancel_x;
    };
    const std::vector<row> rows = {
        {"message", [&] { dialog->show_message("M", "t"); }, 680, 260, 52, 130, 680 - 144, 680 - 144},
        {"confirm", [&] { dialog->show_confirm("C", "t", "Yes", "No", {}, {}); }, 680, 260, 52, 130, 680 - 288, 680 - 144},
        {"choices", [&] { dialog->show_choices("X", "t", "Close", {{"a", {}}, {"b", {}}}); }, 680, 430, 52, 168, 680 - 144, 680 - 144},
        {"image", [&] {
             dialog->show_message_with_button("ABOUT", "t", "Nice");
             dialog->image_mode = true;
         }, 520, 360, 202, 64, (520 - 120) / 2.0f, 520 - 144},
    };
    for (const row& r : rows) {
        r.show();
        frame();
        EXPECT_EQ(dialog->panel.w, r.panel_w) << r.mode;
        EXPECT_EQ(dialog->panel.h, r.panel_h) << r.mode;
        EXPECT_EQ(dialog->panel.x, (800 - r.panel_w) / 2) << r.mode;
        EXPECT_EQ(dialog->panel.y, std::max((600 - r.panel_h) / 2, 72.0f)) << r.mode;
        // Child positions inside the panel are shifted by its padding of 10.
        EXPECT_EQ(dialog->message_label->y, r.label_y + 10) << r.mode;
        EXPECT_EQ(dialog->message_label->h, r.label_h) << r.mode;
        EXPECT_EQ(dialog->message_label->w, r.panel_w - 48) << r.mode;
        EXPECT_EQ(dialog->ok_button->x, r.ok_x + 10) << r.mode;
        EXPECT_EQ(dialog->ok_button->y, r.panel_h - 56 + 10) << r.mode;
        EXPECT_EQ(dialog->cancel_button->x, r.cancel_x + 10) << r.mode;
        dialog->close();
    }
}

TEST_F(message_fixture, ShortSurfaceKeepsThePanelTopAt72) {
    ui = ui_driver(800, 300);
    dialog->show_message("T", "t");
    frame();
    EXPECT_EQ(dialog->panel.y, 72.0f);
}

TEST_F(message_fixture, AtMostFiveChoicesAndOnlyTheirActionsRun) {
    std::vector<int> ran;
    std::vector<message_dialog::choice> choices;
    for (int i = 0; i < 7; ++i) choices.push_back({"choice " + std::to_string(i), [&ran, i] { ran.push_back(i); }});
    dialog->show_choices("PICK", "Which?", "Close", choices);
    frame();
    EXPECT_TRUE(dialog->choice_mode);
    EXPECT_EQ(dialog->choice_actions.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(dialog->choice_buttons[i]->visible);
        EXPECT_EQ(dialog->choice_buttons[i]->text, "choice " + std::to_string(i));
        EXPECT_EQ(dialog->choice_buttons[i]->y, 238 + 36 * i + 10);
    }
    click(*dialog, *dialog->choice_buttons[3]);
    EXPECT_EQ(ran, std::vector<int>{3});
    EXPECT_FALSE(dialog->visible);

    // No choices: a plain message with the close caption on its single button.
    dialog->show_choices("NONE", "Nothing", "Done", {});
    frame();
    EXPECT_FALSE(dialog->choice_mode);
    EXPECT_EQ(dialog->panel.h, 260.0f);
    EXPECT_EQ(dialog->ok_button->text, "Done");
    for (auto* b : dialog->choice_buttons) EXPECT_FALSE(b->visible);
}

TEST_F(message_fixture, ConfirmCallbacksRunAfterClosingOnCopies) {
    int oks = 0, cancels = 0;
    dialog->show_confirm("Q", "Sure?", "Yes", "No", [&] { ++oks; }, [&] { ++cancels; });
    frame();
    // The header close button closes and calls neither.
    dialog->panel.on_close();
    EXPECT_FALSE(dialog->visible);
    EXPECT_EQ(oks + cancels, 0);

    dialog->show_confirm("Q", "Sure?", "Yes", "No", [&] { ++oks; }, [&] { ++cancels; });
    frame();
    click(*dialog, *dialog->cancel_button);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(oks, 0);

    // OK's action opens a new message: it stays open, with no callbacks of the confirmation left.
    dialog->show_confirm("Q", "Sure?", "Yes", "No", [&] {
        ++oks;
        EXPECT_FALSE(dialog->visible) << "closed before the callback";
        dialog->show_message("DONE", "Saved.");
    }, [&] { ++cancels; });
    frame();
    click(*dialog, *dialog->ok_button);
    EXPECT_EQ(oks, 1);
    EXPECT_TRUE(dialog->visible);
    EXPECT_EQ(dialog->panel.title, "DONE");
    EXPECT_FALSE(dialog->confirm_mode);
    EXPECT_FALSE(dialog->cancel_button->visible);
    frame();  // lays the message out: OK moves to the right
    click(*dialog, *dialog->ok_button);
    EXPECT_FALSE(dialog->visible);
    EXPECT_EQ(oks, 1);
}

// Keys answer a confirmation: Return (either) as OK does, Escape as the close button does, calling
// neither. The key is marked taken, so the editor's own rules after the GUI leave it alone.
TEST_F(message_fixture, ReturnAnswersAsOkAndEscapeClosesAsTheCloseButton) {
    const struct {
        const char* name;
        std::uint16_t key;
        int oks;
    } rows[] = {
        {"return", runtime::key_code::return_key, 1},
        {"keypad enter", runtime::key_code::keypad_enter, 1},
        {"escape", runtime::key_code::escape, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        int oks = 0, cancels = 0;
        dialog->show_confirm("Q", "Sure?", "Yes", "No", [&] { ++oks; }, [&] { ++cancels; });
        frame();
        ui.tap(row.key);
        frame();
        EXPECT_FALSE(dialog->is_open());
        EXPECT_EQ(oks, row.oks);
        EXPECT_EQ(cancels, 0);
        EXPECT_TRUE(manager.key_consumed(row.key));
    }
    // Closed, it answers no key.
    ui.tap(runtime::key_code::escape);
    frame();
    EXPECT_FALSE(manager.key_consumed(runtime::key_code::escape));
}

// No auto-repeat answers a question (UNSAVED CHANGES, a refusal): Return held since before it showed, its repeats
// falling one or many to a frame, answers nothing; a new press of Return does.
TEST_F(message_fixture, NoAutoRepeatAnswers) {
    const auto return_key = velmar::gamedev::runtime::key_code::return_key;
    for (const int repeats_a_frame : {1, 2, 5}) {
        SCOPED_TRACE(repeats_a_frame);
        int oks = 0;
        ui.key(return_key);
        frame();
        dialog->show_confirm("UNSAVED CHANGES", "Discard?", "Discard", "Cancel", [&] { ++oks; }, {});
        frame();
        for (int i = 0; i < 20; ++i) {
            ui.key(return_key, 0, true);
            if ((i + 1) % repeats_a_frame == 0) frame();
        }
        ui.let_go(return_key);
        frame();
        EXPECT_EQ(oks, 0);
        EXPECT_TRUE(dialog->is_open());
        ui.tap(return_key);
        frame();
        EXPECT_EQ(oks, 1);
        EXPECT_FALSE(dialog->is_open());
    }
}

TEST_F(message_fixture, NewShowDropsTheOpenConfirmationsCallbacks) {
    int calls = 0;
    dialog->show_confirm("Q", "Sure?", "Yes", "No", [&] { ++calls; }, [&] { ++calls; });
    dialog->show_message("OTHER", "text");
    frame();
    click(*dialog, *dialog->ok_button);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(dialog->visible);
}

TEST_F(message_fixture, AboutImageAtItsRoundedPositionDecodedOnce) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "tindrel_about_test.png";
    // 3 x 2 opaque red.
    std::vector<std::uint8_t> red(3 * 2 * 4);
    for (std::size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255;
    const auto bytes = velmar::gamedev::testing::test_png_bytes(3, 2, 6, red);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    ui = ui_driver(801, 600);  // odd width: the panel's left edge is 140.5
    dialog->show_message_with_button("ABOUT", "Tindrel", "Nice");
    dialog->image_mode = true;
    EXPECT_TRUE(dialog->load_image_once(file));
    std::filesystem::remove(file);
    dialog->show_message_with_button("ABOUT", "Tindrel", "Nice");
    dialog->image_mode = true;
    EXPECT_FALSE(dialog->load_image_once(file)) << "the second about box decodes nothing";
    EXPECT_TRUE(dialog->image_loaded);
    paint_background();
    frame();
    // x = 140.5 + (520 - 3) / 2 = 399; y = (600 - 360) / 2 + 58 = 178.
    EXPECT_EQ(dialog->image_x, 399.0f);
    EXPECT_EQ(dialog->image_y, 178.0f);
    EXPECT_EQ(pixel(399, 178), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(401, 179), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_NE(pixel(402, 179), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    // Closing leaves image mode but keeps the picture.
    dialog->close();
    EXPECT_FALSE(dialog->image_mode);
    EXPECT_TRUE(dialog->image_loaded);
}

TEST_F(message_fixture, MessageTextIsDrawnAtTheLabelsPlace) {
    dialog->show_message("T", "Hello dialog");
    frame();
    const core::pixel_data& buffer = *dialog->panel.buffer;
    const std::vector<std::uint8_t> without(buffer.pixels, buffer.pixels + buffer.width * buffer.height * 4);
    dialog->message_label->font = &ui_font();
    frame();
    core::owned_pixels expected(buffer.width, buffer.height);
    std::copy(without.begin(), without.end(), expected->pixels);
    ui_font().draw_text(expected.get(), "Hello dialog", 34.0f, 62.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(std::equal(buffer.pixels, buffer.pixels + without.size(), expected->pixels));
    EXPECT_NE(without, std::vector<std::uint8_t>(buffer.pixels, buffer.pixels + without.size()));
}

// A long message wraps inside the dialog, a path too long for one line breaks between characters, and
// nothing is drawn past the text's box.
TEST_F(message_fixture, GoldenLongMessageWrapsInsideTheDialog) {
    dialog->set_font(&ui_font());
    dialog->show_message("EXPORT COMPLETE",
                         "Demo export completed successfully.\n\nWritten to the folder:\n/home/someone/projects/"
                         "a_folder_with_a_rather_long_name/exports/The_Second_Part_Of_The_Long_Demo_Final_Version\n\n"
                         "The folder holds the runner and its demo.dat, with 12 textures, 3 audio files and the "
                         "soundtrack mixed to MP3. 2 entries named no file and were left out.");
    paint_background();
    frame();
    expect_dialog_golden(*ui.surface, "message_long_text");
    const gui::gui_label& label = *dialog->message_label;
    EXPECT_GT(dialog->panel.h, 260.0f) << "the dialog grew for its text";
    EXPECT_LE(label.text_height(), label.h) << "every line has its room";
    const float right = dialog->panel.x + label.x + label.w;
    for (int y = 0; y < 600; ++y)
        for (int x = static_cast<int>(right) + 1; x < static_cast<int>(dialog->panel.x + dialog->panel.w) - 2; ++x) {
            const auto p = pixel(x, y);
            ASSERT_FALSE(p[0] > 200 && p[1] > 200 && p[2] > 200) << "text right of the message box at " << x << "," << y;
        }
}

// A question long enough to need more lines than its box keeps them all: the dialog grows and the choices
// move down below the text.
TEST_F(message_fixture, ChoicesMoveBelowALongQuestion) {
    dialog->set_font(&editor_font());
    std::string question;
    for (int i = 0; i < 14; ++i) question += "Texture_" + std::to_string(i) + " is used by object_jumpy_query.\n";
    dialog->show_choices("DELETE TEXTURE", question, "Cancel", {{"Delete and clear its uses", {}}, {"Keep", {}}});
    paint_background();
    frame();
    const gui::gui_label& label = *dialog->message_label;
    EXPECT_GT(label.text_height(), 168.0f) << "more text than the box had";
    EXPECT_LE(label.text_height(), label.h);
    EXPECT_GE(dialog->choice_buttons[0]->y, label.y + label.h) << "the first choice below the text";
    EXPECT_GE(dialog->ok_button->y, dialog->choice_buttons[1]->y + dialog->choice_buttons[1]->h);
    EXPECT_LE(dialog->ok_button->y + dialog->ok_button->h, dialog->panel.h);
}

TEST_F(message_fixture, GoldenMessageAndChoices) {
    dialog->show_confirm("Q", "", "Yes", "No", {}, {});
    paint_background();
    frame();
    expect_dialog_golden(*ui.surface, "message_confirm");
    dialog->show_choices("X", "", "Close", {{"a", {}}, {"b", {}}, {"c", {}}});
    paint_background();
    frame();
    expect_dialog_golden(*ui.surface, "message_choices");
}

}  // namespace
