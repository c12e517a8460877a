#include "core/safe_file_write.h"

#include <gtest/gtest.h>

#include "foundation_test_util.h"

namespace velmar::gamedev::core {
namespace {

namespace fs = std::filesystem;

class SafeFileWrite : public testing::temp_folder_test {
protected:
    int entries() const {
        int n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
        return n;
    }
};

TEST_F(SafeFileWrite, ReplacesTheContentAndLeavesNoTemporary) {
    const fs::path file = folder / "cfg.txt";
    ASSERT_EQ(write_file_replacing(file, "first\n"), safe_write_result::ok);
    ASSERT_EQ(write_file_replacing(file, "second\n"), safe_write_result::ok);
    EXPECT_EQ(read_file(file), "second\n");
    EXPECT_EQ(entries(), 1);
}

TEST_F(SafeFileWrite, FailuresKeepTheOldFile) {
    EXPECT_EQ(write_file_replacing(folder / "missing" / "cfg.txt", "x"), safe_write_result::open_failed);
    fs::create_directory(folder / "dir");
    EXPECT_EQ(write_file_replacing(folder / "dir", "x"), safe_write_result::open_failed);
    EXPECT_TRUE(fs::is_directory(folder / "dir"));
    EXPECT_EQ(entries(), 1);
}

TEST_F(SafeFileWrite, ALinkStaysALinkAndItsTargetIsReplaced) {
    fs::create_directory(folder / "dotfiles");
    const fs::path real = folder / "dotfiles" / "tindrel";
    write_file(real, "old\n");
    const fs::path link = folder / ".tindrel";
    fs::create_symlink(fs::path("dotfiles") / "tindrel", link);
    ASSERT_EQ(write_file_replacing(link, "new\n"), safe_write_result::ok);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(read_file(real), "new\n");
    EXPECT_EQ(entries(), 2);
}

TEST_F(SafeFileWrite, ThePermissionsOfTheOldFileAreKept) {
    const fs::path file = folder / "private.txt";
    write_file(file, "secret\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(write_file_replacing(file, "still secret\n"), safe_write_result::ok);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace velmar::gamedev::core
