// The editor's settings file as the picker folders use it: what is written reads back byte for byte, the
// file's other settings stay, and a missing or broken file remembers nothing.
#include "engine/gui/workspace/picker_folders.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
namespace eg = velmar::gamedev::engine::gui;

// Runs the reader and writer of the picker folders against a real file under a temporary folder.
// The folder's name carries the process id, so test processes running side by side do not share
// it, and it is removed before and after a test, which therefore starts with neither file nor
// parent folder. text() returns the raw bytes, so a test can check the file's exact form as well
// as what the reader makes of it.
struct PickerFolders : testing::Test {
    fs::path root = fs::temp_directory_path() / ("tindrel_picker_folders_" + std::to_string(::getpid()));
    fs::path file = root / "tindrel" / "editor_settings.txt";
    void SetUp() override { fs::remove_all(root); }
    void TearDown() override { fs::remove_all(root); }
    std::string text() const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(PickerFolders, WrittenFoldersReadBackAndOtherSettingsStay) {
    EXPECT_EQ(eg::read_picker_folders(file), eg::picker_folders{}) << "no file remembers nothing";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "window_size 1280x800\nlast_save_folder /old\n";
    // The first path holds quotes, the second a backslash, a two-byte UTF-8 letter and a lone 0xFF
    // that is not valid UTF-8. Quote and backslash gain a backslash in the file; the other bytes
    // go through as they are.
    const eg::picker_folders folders{"/home/me/my \"demo\" work", "/mnt/share\\x/caf\xC3\xA9 \xFF"};
    std::string error;
    ASSERT_TRUE(eg::write_picker_folders(file, folders, &error)) << error;
    EXPECT_EQ(eg::read_picker_folders(file), folders);
    EXPECT_EQ(text(), "window_size \"1280x800\"\nlast_save_folder \"/home/me/my \\\"demo\\\" work\"\n"
                      "last_project_folder \"/mnt/share\\\\x/caf\xC3\xA9 \xFF\"\n");
}

TEST_F(PickerFolders, TheFoldersOfFilesToUseExportsAndPresetsReadBackAndNoneChosenIsLeftOut) {
    std::string error;
    // No folder was made first, so the writer has to create it. The two empty entries get no line.
    ASSERT_TRUE(eg::write_picker_folders(file, {"/s", "/p", "", ""}, &error)) << error;
    EXPECT_EQ(text(), "last_save_folder \"/s\"\nlast_project_folder \"/p\"\n");
    const eg::picker_folders all{"/s", "/p", "/home/me/sounds", "/home/me/exports", "/t", "/c", "/m"};
    ASSERT_TRUE(eg::write_picker_folders(file, all, &error)) << error;
    EXPECT_EQ(eg::read_picker_folders(file), all);
    EXPECT_EQ(text(), "last_save_folder \"/s\"\nlast_project_folder \"/p\"\nlast_use_folder \"/home/me/sounds\"\n"
                      "last_export_folder \"/home/me/exports\"\nlast_texture_preset_folder \"/t\"\n"
                      "last_color_preset_folder \"/c\"\nlast_mesh_folder \"/m\"\n");
}

TEST_F(PickerFolders, MissingFolderIsMadeAndAnUnwritableOneSaysWhy) {
    std::string error;
    ASSERT_TRUE(eg::write_picker_folders(file, {"/a", "/b"}, &error)) << error;
    EXPECT_EQ(eg::read_picker_folders(file), (eg::picker_folders{"/a", "/b"}));
    // A file where the folder should be: nothing written, the reason given.
    const fs::path blocked = root / "plain" / "editor_settings.txt";
    // The write above created root, which this stream needs. "plain" is a regular file, so no
    // folder of that name can be made.
    std::ofstream(root / "plain") << "x";
    EXPECT_FALSE(eg::write_picker_folders(blocked, {"/a", "/b"}, &error));
    EXPECT_NE(error.find("plain"), std::string::npos) << error;
}

TEST_F(PickerFolders, ABrokenValueEndsWhatIsRead) {
    fs::create_directories(file.parent_path());
    // The second value lacks its closing quote and reads as empty; the first, on the same line,
    // was already complete and stays.
    std::ofstream(file) << "last_save_folder \"/kept\" last_project_folder \"/unterminated";
    EXPECT_EQ(eg::read_picker_folders(file), (eg::picker_folders{"/kept", ""}));
}

}  // namespace
