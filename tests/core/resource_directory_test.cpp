/*
 * Checks the search for the default resource directory, the override that replaces it, and the
 * joining of names onto the directory in force. The search tests build a folder tree under the
 * system temp folder and add candidates one at a time, so the winner at each step shows the order.
 * The override outlives a single call, so the tests that set one clear it again with null or an
 * empty string.
 */
#include "core/resource_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace velmar::gamedev::runtime {
namespace {

namespace fs = std::filesystem;

class ResourceDirectorySearch : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name is part of the folder name, which keeps the trees of this fixture's tests
        // apart.
        root = fs::temp_directory_path() /
               ("tindrel-resdir-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that never reached TearDown may have left, since a stray Resources
        // folder would change which candidate wins.
        fs::remove_all(root);
        fs::create_directories(root / "build" / "bin");
        fs::create_directories(root / "cwd");
        // The last candidate is the relative "Resources": search from a folder without one.
        fs::create_directories(root / "elsewhere");
        saved_cwd = fs::current_path();
        fs::current_path(root / "elsewhere");
    }
    void TearDown() override {
        // Leave the tree before deleting it: some platforms refuse to remove the current
        // directory.
        fs::current_path(saved_cwd);
        fs::remove_all(root);
    }
    fs::path root;
    fs::path saved_cwd;
};

TEST_F(ResourceDirectorySearch, CandidatesInOrder) {
    const fs::path program = root / "build" / "bin";
    const fs::path cwd = root / "cwd";
    // Nothing exists: program folder / Resources, not required to exist.
    EXPECT_EQ(find_default_resource_directory(program, cwd), program / "Resources");

    // Folders appear from the lowest priority to the highest and stay in place, so each new one
    // has to win over those before it.
    fs::create_directories(cwd / "Resources");
    EXPECT_EQ(find_default_resource_directory(program, cwd), cwd / "Resources");

    // A build folder whose Resources lies one level up finds it through the parent.
    fs::create_directories(root / "build" / "Resources");
    // Path equality compares elements, not files, so a result spelled build/bin/../Resources would
    // fail here.
    EXPECT_EQ(find_default_resource_directory(program, cwd), root / "build" / "Resources");

    fs::create_directories(program / "Resources");
    EXPECT_EQ(find_default_resource_directory(program, cwd), program / "Resources");
}

TEST_F(ResourceDirectorySearch, RelativeResourcesIsMadeAbsolute) {
    // The program folder, its parent and the cwd argument hold no Resources here, so the search
    // falls through to the relative candidate.
    fs::create_directories(root / "elsewhere" / "Resources");
    EXPECT_EQ(find_default_resource_directory(root / "build" / "bin", root / "cwd"),
              root / "elsewhere" / "Resources");
}

TEST_F(ResourceDirectorySearch, RegularFileNamedResourcesIsSkipped) {
    const fs::path program = root / "build" / "bin";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // search runs.
    std::ofstream(program / "Resources") << "not a folder";
    fs::create_directories(root / "cwd" / "Resources");
    EXPECT_EQ(find_default_resource_directory(program, root / "cwd"), root / "cwd" / "Resources");
}

TEST(ResourceDirectoryOverride, OverrideWinsAndClearingRestoresDefault) {
    const std::string before = resource_directory();
    EXPECT_FALSE(before.empty());
    set_resource_directory_override("/tmp/tindrel-demo-1-0");
    EXPECT_EQ(resource_directory(), "/tmp/tindrel-demo-1-0");
    set_resource_directory_override(nullptr);
    EXPECT_EQ(resource_directory(), before);
    // Sets a value first, so that the empty string has something to clear; otherwise ignoring it
    // would pass as well.
    set_resource_directory_override("x");
    set_resource_directory_override("");
    EXPECT_EQ(resource_directory(), before);
}

}  // namespace
}  // namespace velmar::gamedev::runtime

namespace velmar::gamedev::runtime {
namespace {

TEST(ResolveResourcePath, JoinsWithOneSeparatorAndAbsoluteArgumentsReplace) {
    set_resource_directory_override("/tmp/tindrel-demo-2-0");
    struct join_case {
        const char* relative;
        const char* expected;
    };
    for (const join_case c : {join_case{"config/runner_config.qdy.txt", "/tmp/tindrel-demo-2-0/config/runner_config.qdy.txt"},
                              join_case{"a.png", "/tmp/tindrel-demo-2-0/a.png"},
                              join_case{"/etc/fonts/x.ttf", "/etc/fonts/x.ttf"}}) {
        // The result is a malloc-style buffer that the caller owns and must free.
        char* joined = resolve_resource_path(c.relative);
        ASSERT_NE(joined, nullptr);
        EXPECT_STREQ(joined, c.expected);
        std::free(joined);
    }
    // A trailing separator on the directory does not double.
    set_resource_directory_override("/tmp/tindrel-demo-2-0/");
    char* joined = resolve_resource_path("b.png");
    EXPECT_STREQ(joined, "/tmp/tindrel-demo-2-0/b.png");
    std::free(joined);
    set_resource_directory_override(nullptr);
    EXPECT_EQ(resolve_resource_path(nullptr), nullptr);
}

}  // namespace
}  // namespace velmar::gamedev::runtime
