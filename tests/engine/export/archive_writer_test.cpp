/*
 * Runs write_archive on small trees and checks the archive byte by byte, the loose files left in
 * the root and the error texts. Expected archives come from archive_bytes, and some tests pass the
 * result on to extract_archive to show that both sides agree on the format and its limits. A
 * successful run consumes the files it packed, while a failed one must leave the tree as it was,
 * so the failure tests look at the tree as well as at the message. The helpers for hashing,
 * appending and removing empty folders are also called directly.
 */
#include "engine/export/archive_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "archive_test_util.h"
#include "engine/export/archive_reader.h"

namespace velmar::gamedev::engine::resource_archive {
namespace {

using namespace testing;

class ArchiveWriter : public archive_folder_test {
protected:
    void SetUp() override {
        // The base call has to come first, as root is built from the folder it sets.
        archive_folder_test::SetUp();
        root = folder / "Resources";
        fs::create_directories(root);
    }
    fs::path root;
};

TEST(ArchiveChecksum, IsFnv1aFromOurOwnStartingValue) {
    // With a start other than the usual FNV-1a one, a stock FNV-1a routine would not give the sums
    // stored in these archives.
    EXPECT_NE(archive_checksum_start, 0xCBF29CE484222325ull);
    EXPECT_EQ(checksum_of(""), archive_checksum_start);
    // Each byte is mixed in with xor and then multiplied, modulo 2^64. Multiplication binds
    // tighter than ^, so the product for 'a' is complete before 'b' is mixed in.
    EXPECT_EQ(checksum_of("ab"), ((archive_checksum_start ^ 'a') * 0x100000001B3ull ^ 'b') * 0x100000001B3ull);
}

TEST_F(ArchiveWriter, StoresEntriesSortedByPathBytesAndConsumesTheLooseTree) {
    // The files are made in an order unlike the expected one. By bytes, B (0x42) comes before a
    // (0x61), and a.txt before a/b.txt because '.' (0x2E) is below '/' (0x2F). Comparing fs::path
    // values goes element by element and would put the folder a first.
    write_file(root / "a" / "bc.txt", "yz");
    write_file(root / "a.txt", "");
    write_file(root / "deep" / "er" / "f", "f");
    write_file(root / "B.txt", "B");
    write_file(root / "a" / "b.txt", "x");
    // The folder export does not exist yet, so write_archive has to create it.
    const fs::path archive = folder / "export" / "demo.dat";

    // A success must not write to error; the marker text would show it.
    std::string error = "untouched";
    ASSERT_TRUE(write_archive(root, archive, {}, &error));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(read_file(archive), archive_bytes({{"B.txt", "B"},
                                                 {"a.txt", ""},
                                                 {"a/b.txt", "x"},
                                                 {"a/bc.txt", "yz"},
                                                 {"deep/er/f", "f"}}));
    // The root stays, without the packed files or the folders they left empty.
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_TRUE(tree(root).empty());
    EXPECT_FALSE(fs::exists(folder / "export" / "demo.dat.tmp"));
}

TEST_F(ArchiveWriter, EmptyRootGivesHeaderOnly) {
    ASSERT_TRUE(write_archive(root, folder / "demo.dat", {}, nullptr));
    EXPECT_EQ(read_file(folder / "demo.dat"), archive_bytes({}));
    // 8 bytes of magic, 4 of version and 4 of entry count.
    EXPECT_EQ(fs::file_size(folder / "demo.dat"), 16u);
}

TEST_F(ArchiveWriter, SkipsItsOwnArchiveAndExcludedPathsWhichStay) {
    // The archive lies inside the tree being packed. The older one must not become an entry of the
    // new one, and must be replaced by it.
    write_file(root / "demo.dat", "an older archive");
    write_file(root / "keep" / "me.txt", "kept");
    write_file(root / "x.txt", "packed");
    // Folders without files are not stored, and they are removed although this run never took a
    // file out of them.
    fs::create_directories(root / "empty" / "inner");

    // The exclusion is spelled with an extra "./" and still has to match keep/me.txt, so paths are
    // compared by meaning and not letter by letter.
    ASSERT_TRUE(write_archive(root, root / "demo.dat", {"keep/./me.txt"}, nullptr));
    EXPECT_EQ(read_file(root / "demo.dat"), archive_bytes({{"x.txt", "packed"}}));
    const std::map<std::string, std::string> expected = {
        {"demo.dat", archive_bytes({{"x.txt", "packed"}})}, {"keep/", ""}, {"keep/me.txt", "kept"}};
    EXPECT_EQ(tree(root), expected);
}

TEST_F(ArchiveWriter, RoundTripRecreatesTheTree) {
    // The large file has 200,003 bytes and ends in 0x00, 0x01 and 0xFF, which code that treats
    // data as text could cut short or change.
    const std::map<std::string, std::string> files = {
        {"config/runner_config.qdy.txt", "project=projects/demo.qdy.txt\n"},
        {"empty.bin", ""},
        {"textures/big.raw", std::string(200000, '\x7f') + std::string("\0\x01\xff", 3)},
        {"A.txt", "upper"},
        {"a.txt", "lower"},  // differs only in case: not a duplicate
    };
    for (const auto& [path, data] : files) write_file(root / path, data);
    ASSERT_TRUE(write_archive(root, folder / "demo.dat", {}, nullptr));

    std::string error;
    ASSERT_TRUE(extract_archive(folder / "demo.dat", folder / "out", &error)) << error;
    std::map<std::string, std::string> expected = files;
    // The archive stores files alone, so the folders have to be added here to match what the
    // reader recreates from the paths.
    expected["config/"] = "";
    expected["textures/"] = "";
    EXPECT_EQ(tree(folder / "out"), expected);
}

TEST_F(ArchiveWriter, RefusesTreesTheReaderWouldRefuseAndChangesNothing) {
    // One way to spoil a tree: make plants the offending item and message builds the expected
    // error. Both take the root because its path is not known until the test runs.
    struct refusal {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::function<std::string(const fs::path&)> message;
    };
    const refusal cases[] = {
        {"symbolic link",
         [](const fs::path& r) { fs::create_symlink("/etc", r / "sub" / "link"); },
         [](const fs::path& r) { return "resource archives do not accept symbolic links: " + (r / "sub" / "link").string(); }},
        {"backslash",
         [](const fs::path& r) { write_file(r / "sub" / "a\\b", "x"); },
         [](const fs::path& r) { return "unsafe exported resource path: " + (r / "sub" / "a\\b").string(); }},
        {"drive letter",
         [](const fs::path& r) { write_file(r / "C:x", "x"); },
         [](const fs::path& r) { return "unsafe exported resource path: " + (r / "C:x").string(); }},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again from nothing, since the refusal left the previous case's offending item in
        // place.
        fs::remove_all(root);
        // Also recreates root and sub, which the symbolic link case needs because create_symlink
        // does not make folders. The plain file is one the writer could have packed, so it would
        // show a tree consumed too early.
        write_file(root / "sub" / "plain.txt", "plain");
        c.make(root);
        const auto before = tree(root);
        std::string error;
        EXPECT_FALSE(write_archive(root, folder / "demo.dat", {}, &error));
        EXPECT_EQ(error, c.message(root));
        EXPECT_EQ(tree(root), before);
        EXPECT_FALSE(fs::exists(folder / "demo.dat"));
        EXPECT_FALSE(fs::exists(folder / "demo.dat.tmp"));
    }
}

TEST_F(ArchiveWriter, RootMustBeAFolder) {
    std::string error;
    EXPECT_FALSE(write_archive(folder / "missing", folder / "demo.dat", {}, &error));
    EXPECT_EQ(error, "resource archive root is not a directory: " + (folder / "missing").string());
    write_file(folder / "file", "x");
    EXPECT_FALSE(write_archive(folder / "file", folder / "demo.dat", {}, &error));
    EXPECT_EQ(error, "resource archive root is not a directory: " + (folder / "file").string());
}

TEST_F(ArchiveWriter, FailedPublishKeepsTheLooseFilesAndLeavesNoTemporary) {
    write_file(root / "x.txt", "x");
    // A folder with something in it cannot be replaced by renaming a file over it, so the archive
    // gets written under its temporary name and fails only at the last step.
    fs::create_directories(folder / "demo.dat" / "occupied");
    std::string error;
    EXPECT_FALSE(write_archive(root, folder / "demo.dat", {}, &error));
    // Finding the text at position 0 means the message starts with it; the reason after it comes
    // from the system and is left open.
    EXPECT_EQ(error.rfind("could not publish demo.dat: ", 0), 0u) << error;
    // The loose files may go only once the archive stands under its final name; removed earlier,
    // they would be lost here.
    EXPECT_EQ(read_file(root / "x.txt"), "x");
    EXPECT_FALSE(fs::exists(folder / "demo.dat.tmp"));
}

TEST_F(ArchiveWriter, NeverWritesThroughALinkAtTheTemporaryName) {
    write_file(root / "x.txt", "x");
    write_file(folder / "victim", "precious");
    fs::create_symlink(folder / "victim", folder / "demo.dat.tmp");
    std::string error;
    EXPECT_FALSE(write_archive(root, folder / "demo.dat", {}, &error));
    // This is the system's text for ELOOP, which open gives for a link when told not to follow it.
    EXPECT_EQ(error, "could not create resource archive: " + (folder / "demo.dat.tmp").string() +
                         ": Too many levels of symbolic links");
    EXPECT_EQ(read_file(folder / "victim"), "precious");
    EXPECT_EQ(read_file(root / "x.txt"), "x");
}

TEST_F(ArchiveWriter, FileHelpersReportTheirOwnMessages) {
    std::uint64_t sum = 0;
    std::string error;
    EXPECT_FALSE(hash_file(folder / "missing", &sum, &error));
    EXPECT_EQ(error, "could not open resource for archiving: " + (folder / "missing").string() +
                         ": No such file or directory");
    // Neither the file nor the descriptor is usable, and the message is about the file, so the
    // file is opened before anything is written.
    EXPECT_FALSE(append_file(folder / "missing", -1, "demo.dat.tmp", &error));
    EXPECT_EQ(error, "could not reopen resource for archiving: " + (folder / "missing").string() +
                         ": No such file or directory");

    write_file(folder / "data", "abc");
    ASSERT_TRUE(hash_file(folder / "data", &sum, &error));
    EXPECT_EQ(sum, checksum_of("abc"));
    // Now the file is fine and the descriptor is not. The message ends with the name passed in, as
    // a descriptor alone would not tell the user which archive was meant.
    EXPECT_FALSE(append_file(folder / "data", -1, "demo.dat.tmp", &error));
    EXPECT_EQ(error, "could not write resource to archive: " + (folder / "data").string() +
                         ": Bad file descriptor (writing demo.dat.tmp)");
    // A full disk names itself and the archive being written.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    EXPECT_FALSE(append_file(folder / "data", full, "/x/demo.dat.tmp", &error));
    ::close(full);
    EXPECT_EQ(error, "could not write resource to archive: " + (folder / "data").string() +
                         ": No space left on device (writing /x/demo.dat.tmp)");
}

TEST_F(ArchiveWriter, RemoveEmptyDirectoriesKeepsRootAndFoldersWithContent) {
    // The folders a and b become empty only when c is gone, so the removal has to work from the
    // deepest level upwards.
    fs::create_directories(root / "a" / "b" / "c");
    fs::create_directories(root / "d");
    write_file(root / "e" / "f" / "file", "x");
    fs::create_directories(folder / "elsewhere" / "empty");
    // The link leads to a folder that holds an empty one. It must be neither removed nor followed,
    // or the cleanup would reach outside root.
    fs::create_directory_symlink(folder / "elsewhere", root / "link");
    remove_empty_directories(root);
    const std::map<std::string, std::string> expected = {
        {"e/", ""}, {"e/f/", ""}, {"e/f/file", "x"}, {"link -> " + (folder / "elsewhere").string(), ""}};
    EXPECT_EQ(tree(root), expected);
    EXPECT_TRUE(fs::is_directory(folder / "elsewhere" / "empty"));
}

TEST_F(ArchiveWriter, PathLongerThanTheReaderTakesIsRefused) {
    // 17 folders of 240 bytes and a file: 4098 bytes relative to the root.
    std::string relative;
    for (int i = 0; i < 17; ++i) relative += std::string(240, static_cast<char>('a' + i)) + "/";
    relative += "f";
    // 17 * 241 + 1 = 4098, two bytes above the 4096 the reader accepts.
    ASSERT_EQ(relative.size(), 4098u);
    // The full path is longer than one system call takes, so the tree is made step by step, with
    // each folder opened relative to the one above it.
    int at = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < 17; ++i) {
        const std::string name(240, static_cast<char>('a' + i));
        ASSERT_EQ(::mkdirat(at, name.c_str(), 0700), 0);
        // The child is opened before its parent is closed, because the name is resolved through
        // the parent's descriptor.
        const int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(at);
        at = next;
    }
    ::close(::openat(at, "f", O_WRONLY | O_CREAT, 0600));
    ::close(at);

    std::string error;
    EXPECT_FALSE(write_archive(root, folder / "demo.dat", {}, &error));
    EXPECT_EQ(error, "unsafe exported resource path: " + (root / relative).string());
    EXPECT_FALSE(fs::exists(folder / "demo.dat"));
}

// The writer counts folders as the reader does (archive_folder_bounds); a tree of more than 10,000
// folders costs far too long to make and remove here, so depth stands for both bounds.
TEST_F(ArchiveWriter, FoldersTooDeepForTheReaderAreRefused) {
    // The deepest tree the reader takes round-trips.
    const std::string deepest = nested_path(max_archive_folder_depth);
    // write_archive removes this file after packing it, so the second half of the test starts from
    // an empty root.
    write_file(root / deepest, "deep");
    std::string error;
    ASSERT_TRUE(write_archive(root, folder / "demo.dat", {}, &error)) << error;
    ASSERT_TRUE(extract_archive(folder / "demo.dat", folder / "out", &error)) << error;
    EXPECT_EQ(read_file(folder / "out" / deepest), "deep");
    // Without this, the check further down that no archive exists would find the one from the
    // first half.
    fs::remove(folder / "demo.dat");

    const std::string too_deep = nested_path(max_archive_folder_depth + 1);
    // A file that could be packed stands beside the one that is too deep; it must survive the
    // refusal too.
    write_file(root / "plain.txt", "plain");
    write_file(root / too_deep, "x");
    const auto before = tree(root);
    EXPECT_FALSE(write_archive(root, folder / "demo.dat", {}, &error));
    EXPECT_EQ(error, "unsafe exported resource path: " + (root / too_deep).string());
    EXPECT_EQ(tree(root), before);
    EXPECT_FALSE(fs::exists(folder / "demo.dat"));

    // An excluded file is not stored, so its folders do not count.
    EXPECT_TRUE(write_archive(root, folder / "demo.dat", {too_deep}, &error)) << error;
    // The run succeeded and packed plain.txt, but an excluded file is left where it was.
    EXPECT_EQ(read_file(root / too_deep), "x");
}

}  // namespace
}  // namespace velmar::gamedev::engine::resource_archive
