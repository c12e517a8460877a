/*
 * Checks the counter that limits how many folders an archive's paths may create and how deeply
 * they may nest. Paths go in one by one through add, which returns false once a bound is passed,
 * and the bounds object remembers the folders it has seen between calls.
 */
#include "engine/export/archive_folder_bounds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive_test_util.h"

namespace velmar::gamedev::engine::resource_archive {
namespace {

using testing::nested_path;

TEST(ArchiveFolderBounds, CountsEachFolderOnceByItsPlaceInTheTree) {
    struct counted {
        const char* name;
        std::vector<std::string> paths;
        std::size_t folders;
    };
    // Only the parts before the last slash count as folders. The last case has three, "ab", "a"
    // and "a/bc", so matching by string prefix would miscount.
    const counted cases[] = {
        {"files only", {"a", "b.txt"}, 0},
        {"shared prefixes", {"a/b/c", "a/b/d", "a/e"}, 2},
        {"same name under two parents", {"a/x/f", "b/x/f"}, 4},
        {"a file and a folder of one name", {"a", "a/b"}, 1},
        {"repeated path", {"a/b/c", "a/b/c"}, 2},
        {"prefix of a longer name", {"ab/c", "a/c", "a/bc/d"}, 3},
    };
    for (const counted& c : cases) {
        SCOPED_TRACE(c.name);
        archive_folder_bounds bounds;
        for (const std::string& p : c.paths) EXPECT_TRUE(bounds.add(p));
        EXPECT_EQ(bounds.folder_count(), c.folders);
    }
}

TEST(ArchiveFolderBounds, DepthUpToItsBound) {
    archive_folder_bounds bounds;
    EXPECT_TRUE(bounds.add(nested_path(max_archive_folder_depth)));
    // The different top name keeps this path from sharing folders with the one accepted before.
    EXPECT_FALSE(bounds.add(nested_path(max_archive_folder_depth + 1, "b")));
    // 2,047 levels in one 4,095-byte path.
    EXPECT_FALSE(archive_folder_bounds().add(nested_path(2047)));
}

TEST(ArchiveFolderBounds, FoldersInAllUpToItsBound) {
    archive_folder_bounds bounds;
    for (std::uint32_t i = 0; i < max_archive_folders; ++i) ASSERT_TRUE(bounds.add("d" + std::to_string(i) + "/f"));
    EXPECT_EQ(bounds.folder_count(), max_archive_folders);
    // Files in folders already counted still pass.
    EXPECT_TRUE(bounds.add("d0/g"));
    // The bound is inclusive: the full number was accepted above, and only one further new folder
    // is refused.
    EXPECT_FALSE(bounds.add("one-more/f"));
}

}  // namespace
}  // namespace velmar::gamedev::engine::resource_archive
