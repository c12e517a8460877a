/*
 * Checks that deleting a folder tree stays inside that tree and copes with extreme depth. One test
 * plants symbolic links to a folder outside and looks for the outside file afterwards; the other
 * builds a very deep tree and deletes it with few file descriptors allowed.
 */
#include "engine/export/remove_tree.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "archive_test_util.h"

namespace velmar::gamedev::engine::resource_archive {
namespace {

using namespace testing;

class RemoveTree : public archive_folder_test {};

TEST_F(RemoveTree, RemovesLinksNotWhatTheyName) {
    write_file(folder / "outside" / "kept.txt", "kept");
    write_file(folder / "tree" / "a" / "b" / "file", "x");
    write_file(folder / "tree" / "top", "y");
    fs::create_directory_symlink(folder / "outside", folder / "tree" / "a" / "dir-link");
    fs::create_symlink(folder / "outside" / "kept.txt", folder / "tree" / "file-link");
    EXPECT_TRUE(remove_tree(folder / "tree"));
    // symlink_status doesn't follow links, so a leftover dangling link under this name would be
    // noticed too.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "tree")));
    EXPECT_EQ(read_file(folder / "outside" / "kept.txt"), "kept");

    // A link given as the root goes itself; a missing root is already gone.
    fs::create_directory_symlink(folder / "outside", folder / "root-link");
    EXPECT_TRUE(remove_tree(folder / "root-link"));
    EXPECT_EQ(read_file(folder / "outside" / "kept.txt"), "kept");
    EXPECT_TRUE(remove_tree(folder / "missing"));
}

TEST_F(RemoveTree, DeepestArchivePathNeedsFewDescriptors) {
    // "a/a/.../a": 2048 levels, the deepest tree a 4096-byte stored path makes.
    int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(at, 0);
    ASSERT_EQ(::mkdirat(at, "deep", 0700), 0);
    int next = ::openat(at, "deep", O_RDONLY | O_DIRECTORY);
    ::close(at);
    at = next;
    // Each level is made relative to its parent's descriptor, because the full path grows too long
    // for a single call. Closing the parent each time keeps at most two open.
    for (int i = 0; i < 2048; ++i) {
        ASSERT_EQ(::mkdirat(at, "a", 0700), 0);
        next = ::openat(at, "a", O_RDONLY | O_DIRECTORY);
        ::close(at);
        at = next;
    }
    ::close(::openat(at, "f", O_WRONLY | O_CREAT, 0600));
    ::close(at);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // With 64 descriptors, holding one open for each of the 2048 levels must fail.
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // The result is checked only after the old limit is back, so a failure cannot leave later
    // tests short of descriptors.
    const bool removed = remove_tree(folder / "deep");
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_TRUE(removed);
    EXPECT_FALSE(fs::exists(folder / "deep"));
}

}  // namespace
}  // namespace velmar::gamedev::engine::resource_archive
