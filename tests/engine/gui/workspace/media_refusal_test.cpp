// A medium picked in the editor that is no regular file, or an image file larger than its picture needs,
// is refused at once: on screen and in the log, with the file and the reason, and nothing changes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/gui/dialogs/file_picker_dialog.h"
#include "engine/gui/dialogs/message_dialog.h"
#include "fifo_guard.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "platform/test_png_writer.h"
#include "project_dialogs_rig.h"

namespace workspace_test {
namespace {

namespace fs = std::filesystem;

TEST(MediaRefusal, AFifoSoundAndAnOversizedImageAreRefusedAtOnceOnScreenAndInTheLog) {
    dialogs_rig r("media-refused");
    r.make_editors();
    const fs::path folder = r.fixture.home() / "picks";
    fs::create_directories(folder);
    // Opening a FIFO to read blocks until a writer opens it. The guard reports at the end of the
    // test whether it had to step in.
    velmar::gamedev::testing::fifo_guard fifo(folder / "pipe.wav");
    ASSERT_TRUE(fifo.made());
    const fs::path big = folder / "big.png";
    velmar::gamedev::testing::write_test_png(big, 1, 1, 6, {1, 2, 3, 4});
    // 5 << 30 is 5368709120, the size the message must name. The shift needs 64 bits, as the
    // result does not fit in 32. The PNG header stays in front, so the picture still reads as 1 x
    // 1.
    fs::resize_file(big, std::uint64_t{5} << 30);  // sparse
    struct refusal_case {
        fs::path file;
        std::int32_t request;
        const char* title;
        std::string shown;
    } cases[] = {
        {fifo.path(), 9, "AUDIO NOT LOADED", "could not be decoded: not a regular file. No track was added."},
        {big, 4, "TEXTURE NOT LOADED",
         "could not be decoded: the file is 5368709120 bytes, more than an image of 1 x 1 needs (67108874 at "
         "most). No texture was added."},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.file.string());
        const std::string before = text_of(r.project());
        // The request number decides how the pick is handled: 9 ends in the audio refusal, 4 in
        // the texture one.
        r.w->file_picker_request = c.request;
        ::testing::internal::CaptureStdout();
        r.w->file_picker->on_select(c.file);
        const std::string logged = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(text_of(r.project()), before);
        ASSERT_TRUE(r.w->messages->is_open());
        EXPECT_EQ(r.w->messages->panel.title, c.title);
        EXPECT_EQ(r.w->messages->message_label->text(), c.file.string() + "\n\n" + c.shown);
        // The log has the reason without its closing sentence. Cutting at ". No " leaves "could
        // not be decoded: not a regular file" for the FIFO.
        EXPECT_NE(logged.find(std::string(c.title) + ": '" + c.file.string() + "' " +
                              c.shown.substr(0, c.shown.find(". No "))),
                  std::string::npos)
            << logged;
        // Closed so that is_open() in the next round can be true only through that round's own
        // refusal.
        r.w->messages->close();
    }
    EXPECT_FALSE(fifo.had_to_release()) << "a pick waited for a writer";
}

}  // namespace
}  // namespace workspace_test
