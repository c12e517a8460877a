/*
 * Runs write_file_replacing on real files and checks what each save leaves on disk. The tests work
 * in the fixture's folder and judge a save by its result code, the content read back and, in
 * several cases, the number of entries left, which gives away a stray temporary. Leftovers of
 * killed saves are planted by hand, with process id 2147483646 for a dead writer and the test's
 * own id for a live one.
 */
#include "core/safe_file_write.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "foundation_test_util.h"

namespace velmar::gamedev::core {
namespace {

namespace fs = std::filesystem;

class SafeFileWrite : public testing::temp_folder_test {
protected:
    // Counts direct children only: a subfolder or a link is one entry, and files inside a
    // subfolder are not seen.
    int entries() const {
        int n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
        return n;
    }
};

TEST_F(SafeFileWrite, ReplacesTheContentAndLeavesNoTemporary) {
    const fs::path file = folder / "cfg.txt";
    ASSERT_EQ(write_file_replacing(file, "first\n"), safe_write_result::ok);
    // The first save had no file to replace; this one does, so both cases are covered.
    ASSERT_EQ(write_file_replacing(file, "second\n"), safe_write_result::ok);
    EXPECT_EQ(read_file(file), "second\n");
    EXPECT_EQ(entries(), 1);
}

TEST_F(SafeFileWrite, FailuresKeepTheOldFile) {
    EXPECT_EQ(write_file_replacing(folder / "missing" / "cfg.txt", "x"), safe_write_result::open_failed);
    fs::create_directory(folder / "dir");
    EXPECT_EQ(write_file_replacing(folder / "dir", "x"), safe_write_result::open_failed);
    EXPECT_TRUE(fs::is_directory(folder / "dir"));
    // The one entry is "dir" itself, so neither failure left a temporary here or created the
    // "missing" folder.
    EXPECT_EQ(entries(), 1);
}

// A failure says why in the system's words, for a message to the user.
TEST_F(SafeFileWrite, FailuresSayWhy) {
    std::error_code why;
    EXPECT_EQ(write_file_replacing(folder / "missing" / "cfg.txt", "x", &why), safe_write_result::open_failed);
    EXPECT_EQ(why, std::errc::no_such_file_or_directory);
    fs::create_directory(folder / "dir");
    why.clear();
    EXPECT_EQ(write_file_replacing(folder / "dir", "x", &why), safe_write_result::open_failed);
    EXPECT_EQ(why, std::errc::is_a_directory);
    why.clear();
    EXPECT_EQ(write_file_replacing("/proc/self/cfg.txt", "x", &why), safe_write_result::open_failed);
    EXPECT_TRUE(why) << "even root cannot make a file in the process folder";
    // Needed because success does not reset the code: the /proc error would otherwise still be set
    // at the last check.
    why.clear();
    EXPECT_EQ(write_file_replacing(folder / "fine.txt", "x", &why), safe_write_result::ok);
    EXPECT_FALSE(why) << "success leaves the reason alone";
}

TEST_F(SafeFileWrite, ALinkStaysALinkAndItsTargetIsReplaced) {
    fs::create_directory(folder / "dotfiles");
    const fs::path real = folder / "dotfiles" / "tindrel";
    write_file(real, "old\n");
    const fs::path link = folder / ".tindrel";
    // A relative link target is resolved from the link's own folder, not the working directory, so
    // the save has to follow it that way.
    fs::create_symlink(fs::path("dotfiles") / "tindrel", link);
    ASSERT_EQ(write_file_replacing(link, "new\n"), safe_write_result::ok);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(read_file(real), "new\n");
    // The two entries are "dotfiles" and the link; a temporary left beside the link would make
    // three.
    EXPECT_EQ(entries(), 2);
}

TEST_F(SafeFileWrite, ThePermissionsOfTheOldFileAreKept) {
    const fs::path file = folder / "private.txt";
    write_file(file, "secret\n");
    // Owner-only access is narrower than what a new file usually gets, so a replacement made with
    // default permissions would fail the check below.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(write_file_replacing(file, "still secret\n"), safe_write_result::ok);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// A save killed before its rename leaves "<name>.tmp-<pid>-<n>" behind.
TEST_F(SafeFileWrite, AKilledSavesTemporaryIsRemovedByTheNextSaveOfThatFile) {
    const fs::path file = folder / "demo.qdy.txt";
    write_file(file, "old\n");
    // No process can have this id: pids stop far below it.
    const fs::path stale = folder / "demo.qdy.txt.tmp-2147483646-7";
    const fs::path live = folder / ("demo.qdy.txt.tmp-" + std::to_string(::getpid()) + "-900");
    const fs::path other_file = folder / "other.txt.tmp-2147483646-0";
    // The process id is dead here too, but "x" is not a number, so the name does not fit the
    // pattern and must survive.
    const fs::path not_ours = folder / "demo.qdy.txt.tmp-2147483646-x";
    for (const fs::path& p : {stale, live, other_file, not_ours}) write_file(p, "partial");

    ASSERT_EQ(write_file_replacing(file, "new\n"), safe_write_result::ok);
    EXPECT_EQ(read_file(file), "new\n");
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live)) << "a live process may still be saving";
    EXPECT_TRUE(fs::exists(other_file)) << "only temporaries of the saved file are touched";
    EXPECT_TRUE(fs::exists(not_ours));
    // Five files existed before the save and only the stale one went, so the save's own temporary
    // is gone as well.
    EXPECT_EQ(entries(), 4);
}

TEST_F(SafeFileWrite, AStaleTemporaryGoesAlsoWhenTheTargetWasNeverWritten) {
    // Killed during the very first save: only the temporary exists.
    const fs::path file = folder / "cfg.txt";
    const fs::path stale = folder / "cfg.txt.tmp-2147483646-3";
    write_file(stale, "partial");
    ASSERT_EQ(write_file_replacing(file, "x"), safe_write_result::ok);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(read_file(file), "x");
}

}  // namespace
}  // namespace velmar::gamedev::core
