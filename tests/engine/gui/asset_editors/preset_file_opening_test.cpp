// How the preset readers open their files: a byte order mark is read past, and a FIFO in the file's place
// is refused at once.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/gui/asset_editors/texture_preset_file.h"
#include "fifo_guard.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;
namespace fs = std::filesystem;

// Writes small preset files into a temporary folder and feeds them to the two readers, comparing
// the values read and the full error text. The fixture makes the folder before a test and removes
// it with its content afterwards; the process id in its name keeps two runs at the same time
// apart.
struct preset_opening : ::testing::Test {
    fs::path folder = fs::temp_directory_path() / ("tindrel-preset-opening-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }
    // The temporary stream closes at the end of its statement, so the bytes are in the file before
    // the path goes to a reader.
    fs::path write(const std::string& name, const std::string& content) {
        const fs::path p = folder / name;
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
};

TEST_F(preset_opening, a_byte_order_mark_is_read_past) {
    eg::texture_preset preset;
    std::string error;
    ASSERT_TRUE(eg::read_texture_preset(
        write("t.txt", "\xEF\xBB\xBFqdy_texture_preset 1\ntemplate_id texture.procedural.sky\nwidth 640\n"), preset,
        error))
        << error;
    EXPECT_EQ(preset.template_id, "texture.procedural.sky");
    EXPECT_EQ(preset.width, 640);

    // The row starts with other numbers, so a hue of 0.5 shows that the file's value was taken.
    std::vector<eg::texture_parameter_row> rows = {eg::make_texture_color_row("Base", "color_a", 0.1f, 0.2f, 0.3f)};
    ASSERT_TRUE(eg::read_color_preset(
        write("c.txt", "\xEF\xBB\xBFqdy_color_preset 1\ncolor \"Base\" \"color_a\" 0.5 0.25 0.75\n"), rows, error))
        << error;
    EXPECT_EQ(rows[0].hue, 0.5f);
}

TEST_F(preset_opening, a_fifo_is_refused_at_once) {
    velmar::gamedev::testing::fifo_guard fifo(folder / "pipe.txt");
    ASSERT_TRUE(fifo.made());
    eg::texture_preset preset;
    std::string error;
    EXPECT_FALSE(eg::read_texture_preset(fifo.path(), preset, error));
    EXPECT_EQ(error, "Could not read preset: " + fifo.path().string() + ": not a regular file");
    std::vector<eg::texture_parameter_row> rows;
    EXPECT_FALSE(eg::read_color_preset(fifo.path(), rows, error));
    EXPECT_EQ(error, "Could not read color preset: " + fifo.path().string() + ": not a regular file");
    // Checked after both reads, as one guard covers them.
    EXPECT_FALSE(fifo.had_to_release()) << "a read waited for a writer";
}

}  // namespace
