/*
 * Mounts small archives written into a test folder and checks what the program sees before, during
 * and after. A successful mount extracts into a new folder under the system's temporary directory
 * and makes it the resource directory; the destructor restores the old directory and deletes the
 * folder. The failure tests check the returned message, and most also compare the list of mount
 * folders before and after, so leftovers are noticed.
 */
#include "engine/export/archive_mount.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "archive_test_util.h"
#include "core/resource_directory.h"

namespace velmar::gamedev::engine::resource_archive {
namespace {

using namespace testing;

class ArchiveMount : public archive_folder_test {
protected:
    // rfind with position 0 can match only at the start of the name, so this is a prefix test.
    // Other entries of the temporary directory are ignored.
    static std::vector<fs::path> mount_folders() {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
            if (entry.path().filename().string().rfind("tindrel-demo-", 0) == 0) out.push_back(entry.path());
        return out;
    }
};

// A missing archive counts as success, not failure: mount returns true, yet nothing is mounted and
// the error text is left alone. Callers have to ask mounted() to tell the two apart.
TEST_F(ArchiveMount, NoArchiveMountsNothing) {
    const std::string before = runtime::resource_directory();
    {
        archive_mount mount;
        std::string error = "untouched";
        EXPECT_TRUE(mount.mount(folder, "demo.dat", &error));
        EXPECT_FALSE(mount.mounted());
        EXPECT_TRUE(mount.folder().empty());
        EXPECT_EQ(error, "untouched");
        EXPECT_EQ(runtime::resource_directory(), before);
    }
    EXPECT_EQ(runtime::resource_directory(), before);
}

TEST_F(ArchiveMount, MountOverrideAndReleaseCycle) {
    write_file(folder / "demo.dat", archive_bytes({{"config/runner_config.qdy.txt", "project=p.qdy.txt\n"}}));
    const std::string before = runtime::resource_directory();
    // Declared outside the block because the path is still needed after the mount has been
    // destroyed.
    fs::path mounted_folder;
    {
        archive_mount mount;
        // Read before mounting, because the folder name has to end in the counter's old value
        // while the counter itself moves on by one.
        const std::uint64_t number = mount_counter.load();
        std::string error;
        ASSERT_TRUE(mount.mount(folder, "demo.dat", &error)) << error;
        ASSERT_TRUE(mount.mounted());
        mounted_folder = mount.folder();

        EXPECT_EQ(mounted_folder.parent_path(), fs::temp_directory_path());
        const std::string name = mounted_folder.filename().string();
        EXPECT_EQ(name.rfind("tindrel-demo-", 0), 0u) << name;
        EXPECT_TRUE(name.ends_with("-" + std::to_string(number))) << name;
        EXPECT_EQ(mount_counter.load(), number + 1);
        struct stat info {};
        ASSERT_EQ(::stat(mounted_folder.c_str(), &info), 0);
        // The mask 07777 includes the set-user, set-group and sticky bits, so the mode must be
        // exactly owner-only with none of those set.
        EXPECT_EQ(info.st_mode & 07777, 0700u);

        EXPECT_EQ(runtime::resource_directory(), mounted_folder.string());
        EXPECT_EQ(read_file(fs::path(runtime::resource_directory()) / "config" / "runner_config.qdy.txt"),
                  "project=p.qdy.txt\n");
    }
    EXPECT_EQ(runtime::resource_directory(), before);
    // symlink_status does not follow links, so even a dangling link left at this path would count
    // as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(mounted_folder)));
}

TEST_F(ArchiveMount, TwoMountsGetTwoFolders) {
    write_file(folder / "demo.dat", archive_bytes({{"x", "x"}}));
    archive_mount first;
    archive_mount second;
    // A null error pointer is accepted here. Both mounts are alive at once, and the second is
    // destroyed before the first.
    ASSERT_TRUE(first.mount(folder, "demo.dat", nullptr));
    ASSERT_TRUE(second.mount(folder, "demo.dat", nullptr));
    EXPECT_NE(first.folder(), second.folder());
}

TEST_F(ArchiveMount, DamagedArchiveFailsWithTheReadersMessageAndLeavesNoFolder) {
    const auto before = mount_folders();
    const std::string resource_before = runtime::resource_directory();
    struct damaged {
        std::string bytes;
        std::string message;
    };
    // In the first case a good entry precedes the bad path, so the refusal must also hold for an
    // archive that starts out well. The last case is seven bytes long and is rejected as a whole,
    // which is why its message names the archive and not an entry.
    const damaged cases[] = {
        {archive_bytes({{"ok", "ok"}, {"../escape", "x"}}), "unsafe or duplicate path in resource archive: ../escape"},
        {archive_bytes({{"ok", "ok", {}, {}, 1}}), "resource archive integrity check failed for: ok"},
        {"QDYDAT2", "invalid or unsupported resource archive: " + (folder / "demo.dat").string()},
    };
    for (const damaged& c : cases) {
        write_file(folder / "demo.dat", c.bytes);
        archive_mount mount;
        std::string error;
        EXPECT_FALSE(mount.mount(folder, "demo.dat", &error));
        EXPECT_EQ(error, c.message);
        EXPECT_FALSE(mount.mounted());
        EXPECT_TRUE(mount.folder().empty());
    }
    EXPECT_EQ(mount_folders(), before);
    EXPECT_EQ(runtime::resource_directory(), resource_before);
}

TEST_F(ArchiveMount, ArchivesOfThousandsOfFoldersAreRefusedLeavingNothing) {
    const auto before = mount_folders();
    // 4 KB making 2,047 nested folders, and 62 KB making 30,705 in 15 such chains.
    const std::string deep = nested_path(2047);
    std::vector<crafted_entry> chains;
    // Each chain gets its own top folder, 'a' to 'o', so none are shared and the total is 15 *
    // 2047 = 30705.
    for (char top = 'a'; top < 'a' + 15; ++top) chains.push_back({nested_path(2047, std::string(1, top)), "x"});
    const std::vector<crafted_entry> shapes[] = {{{deep, "x"}}, chains};
    for (const std::vector<crafted_entry>& entries : shapes) {
        write_file(folder / "demo.dat", archive_bytes(entries));
        archive_mount mount;
        std::string error;
        EXPECT_FALSE(mount.mount(folder, "demo.dat", &error));
        // Too much nesting is reported with the same message as an unsafe path, and it names the
        // first entry, so the later chains do not affect the text.
        EXPECT_EQ(error, "unsafe or duplicate path in resource archive: " + entries.front().path);
        EXPECT_FALSE(mount.mounted());
    }
    EXPECT_EQ(mount_folders(), before);
}

// Unlike a missing archive, a folder of that name is an error: the name exists, so the mount is
// tried and must fail.
TEST_F(ArchiveMount, FolderNamedLikeTheArchiveIsAttemptedAndRefused) {
    fs::create_directories(folder / "demo.dat");
    archive_mount mount;
    std::string error;
    EXPECT_FALSE(mount.mount(folder, "demo.dat", &error));
    EXPECT_EQ(error, "could not open resource archive: " + (folder / "demo.dat").string() + " (not a regular file)");
}

TEST_F(ArchiveMount, UnknownTemporaryFolderFailsWithoutText) {
    write_file(folder / "demo.dat", archive_bytes({}));
    const char* saved = std::getenv("TMPDIR");
    // The text is copied because setenv may invalidate the pointer getenv returned. The optional
    // keeps an unset variable distinct from an empty one, so the right state can be put back.
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("TMPDIR", (folder / "no-such-folder").c_str(), 1);
    archive_mount mount;
    std::string error = "untouched";
    // The result is stored, not checked at once, so TMPDIR is restored before any expectation
    // runs.
    const bool mounted = mount.mount(folder, "demo.dat", &error);
    if (previous)
        ::setenv("TMPDIR", previous->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_FALSE(mounted);
    // This failure gives only false, with no message, so a caller cannot rely on the error text
    // being set.
    EXPECT_EQ(error, "untouched");
    EXPECT_TRUE(mount.folder().empty());
}

}  // namespace
}  // namespace velmar::gamedev::engine::resource_archive
