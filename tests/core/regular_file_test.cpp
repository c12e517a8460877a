#include "core/regular_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/text_file.h"
#include "fifo_guard.h"
#include "foundation_test_util.h"

namespace velmar::gamedev::core {
namespace {

namespace fs = std::filesystem;

class RegularFile : public testing::temp_folder_test {};

// Only a regular file opens; a FIFO no one writes to, a device or a folder is refused at once.
TEST_F(RegularFile, OpensOnlyRegularFilesAndNeverWaits) {
    write_file(folder / "plain.txt", "four");
    fs::create_directories(folder / "folder");
    fs::create_symlink(folder / "plain.txt", folder / "link.txt");
    velmar::gamedev::testing::fifo_guard fifo(folder / "pipe.wav");
    ASSERT_TRUE(fifo.made());
    fs::create_symlink(fifo.path(), folder / "pipe_link.wav");
    struct path_case {
        fs::path path;
        bool opens;
        const char* reason;
    };
    const path_case cases[] = {
        {folder / "plain.txt", true, ""},
        {folder / "link.txt", true, ""},
        {folder / "missing.txt", false, "No such file or directory"},
        {folder / "folder", false, "not a regular file"},
        {fifo.path(), false, "not a regular file"},
        {folder / "pipe_link.wav", false, "not a regular file"},
        {"/dev/zero", false, "not a regular file"},
    };
    for (const path_case& c : cases) {
        SCOPED_TRACE(c.path.string());
        regular_file file(c.path);
        EXPECT_EQ(file.is_open(), c.opens);
        EXPECT_EQ(file.reason(), c.reason);
        if (c.opens) {
            EXPECT_EQ(file.size(), 4u);
        }
    }
    EXPECT_FALSE(fifo.had_to_release()) << "an open waited for a writer";
}

// The size is checked before anything is read: a file over the bound costs no memory, one at it reads.
TEST_F(RegularFile, ReadAllRefusesByTheSizeFirst) {
    const fs::path at_bound = folder / "at_bound.txt";
    write_file(at_bound, std::string(1024, 'a'));
    std::string text = "untouched";
    regular_file small(at_bound);
    ASSERT_TRUE(small.read_all(text, 1024)) << small.reason();
    EXPECT_EQ(text, std::string(1024, 'a'));

    // Sparse: 8 GiB on disk costs nothing, and reading it would.
    const fs::path huge = folder / "huge.txt";
    write_file(huge, "");
    fs::resize_file(huge, std::uint64_t{8} << 30);
    regular_file big(huge);
    text = "untouched";
    EXPECT_FALSE(big.read_all(text, std::uint64_t{1} << 20));
    EXPECT_EQ(big.reason(), "the file is larger than 1 MiB");
    EXPECT_EQ(big.error_number(), EFBIG);
    EXPECT_EQ(text, "untouched");

    regular_file over(at_bound);
    EXPECT_FALSE(over.read_all(text, 1023));
    EXPECT_EQ(over.reason(), "the file is larger than 1023 bytes");

    // A file that reports no size (as /proc does) is read to its end, within the bound.
    regular_file proc("/proc/self/cmdline");
    ASSERT_TRUE(proc.is_open());
    ASSERT_TRUE(proc.read_all(text, 1 << 20)) << proc.reason();
    EXPECT_FALSE(text.empty());
}

TEST_F(RegularFile, TextFilesReadPastAByteOrderMark) {
    struct text_case {
        std::string content;
        std::string read;
    };
    const text_case cases[] = {
        {"\xEF\xBB\xBFproject {\n}\n", "project {\n}\n"},
        {"\xEF\xBB\xBF", ""},
        {"project \xEF\xBB\xBF\n", "project \xEF\xBB\xBF\n"},            // only at the start
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},                    // only one
        {"\xEF\xBBproject", "\xEF\xBBproject"},                            // not a whole mark
        {"plain", "plain"},
    };
    for (const text_case& c : cases) {
        write_file(folder / "text.txt", c.content);
        std::string text, reason;
        ASSERT_TRUE(read_text_file(folder / "text.txt", 1 << 20, text, reason)) << reason;
        EXPECT_EQ(text, c.read);
    }
    std::string text = "untouched", reason;
    EXPECT_FALSE(read_text_file(folder, 1 << 20, text, reason));
    EXPECT_EQ(reason, "not a regular file");
    EXPECT_EQ(text, "untouched");
}

TEST(SizeBoundText, NamesWholeUnits) {
    EXPECT_EQ(size_bound_text(std::uint64_t{1} << 20), "1 MiB");
    EXPECT_EQ(size_bound_text(std::uint64_t{64} << 20), "64 MiB");
    EXPECT_EQ(size_bound_text(std::uint64_t{4} << 30), "4 GiB");
    EXPECT_EQ(size_bound_text(1000), "1000 bytes");
}

}  // namespace
}  // namespace velmar::gamedev::core
