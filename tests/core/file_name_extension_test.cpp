// A kind's extension is added to a name only when the name does not already end with it, in any case.
#include "core/file_name_extension.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation_test_util.h"

namespace {

namespace core = velmar::gamedev::core;
namespace fs = std::filesystem;

TEST(FileNameExtension, ANameEndingWithTheExtensionInAnyCaseKeepsIt) {
    struct row {
        const char* file;
        const char* extension;
        const char* expected;
    };
    const row rows[] = {
        {"take", ".mp4", "take.mp4"},
        {"take.mp4", ".mp4", "take.mp4"},
        {"take.MP4", ".mp4", "take.MP4"},
        {"out/Take.Mov", ".mov", "out/Take.Mov"},
        {"Caps.QDY.TXT", ".qdy.txt", "Caps.QDY.TXT"},
        {"take.1", ".mp4", "take.1.mp4"},
        {"take.mov", ".mp4", "take.mov.mp4"},
        {"take.MP", ".mp4", "take.MP.mp4"},
        {".mp4", ".mp4", ".mp4.mp4"},  // a name is never only its extension
        {"caf\xC3\xA9", ".mp4", "caf\xC3\xA9.mp4"},
        {"out/", ".mp4", "out/"},
        {"take", "", "take"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        EXPECT_EQ(core::with_extension(r.file, r.extension).string(), r.expected);
    }
}

// A name about to be written finds the file already there with the extension in capitals, so the
// question before replacing names that file and no second file is written beside it.
using FileNameExtensionFound = velmar::gamedev::core::testing::temp_folder_test;

TEST_F(FileNameExtensionFound, ABareNameIsTheFileThereWithTheExtensionInCapitals) {
    write_file(folder / "take.MP4", "a take in capitals");
    write_file(folder / "both.MP4", "capitals");
    write_file(folder / "both.mp4", "its own spelling");
    write_file(folder / "Other.MP4", "another name's take");
    fs::create_directories(folder / "dir.MP4");
    fs::create_symlink(folder / "take.MP4", folder / "linked.Mp4");
    struct row {
        const char* typed;
        const char* written;
    };
    const row rows[] = {
        {"take", "take.MP4"},        {"take.mp4", "take.mp4"},   {"both", "both.mp4"},
        {"other", "other.mp4"},      {"dir", "dir.mp4"},         {"linked", "linked.Mp4"},
        {"new", "new.mp4"},          {"take.MP4", "take.MP4"},   {"tak", "tak.mp4"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.typed);
        EXPECT_EQ(core::with_existing_extension(folder / r.typed, ".mp4"), folder / r.written);
    }
    EXPECT_EQ(core::with_existing_extension(folder / "missing" / "take", ".mp4"), folder / "missing" / "take.mp4");
    EXPECT_EQ(core::find_with_extension(folder / "take", {".mov", ".mp4"}), folder / "take.MP4");
    EXPECT_TRUE(core::find_with_extension(folder / "take", {".mov"}).empty());
}

}  // namespace
