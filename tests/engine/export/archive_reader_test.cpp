/*
 * Feeds hand-built archives to extract_archive and checks the result, the exact error text and
 * what is left on disk. The fixture gives a test its own folder with an archive path, a
 * destination path and a sentinel file; archive_bytes builds the bytes, and expect_refused writes
 * them, runs the extraction and compares the whole folder with what should remain. That comparison
 * needs a destination that does not exist when the helper is called, so tests that extracted
 * something first remove it. Tests with an existing destination do their own checks, since there
 * the earlier contents must survive a failure.
 */
#include "engine/export/archive_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "archive_test_util.h"
#include "engine/export/remove_tree.h"

namespace velmar::gamedev::engine::resource_archive {
namespace {

using namespace testing;

class ArchiveReader : public archive_folder_test {
protected:
    void SetUp() override {
        // The base call comes first because it sets folder; with folder still empty, the paths
        // below would be relative to the working directory.
        archive_folder_test::SetUp();
        archive = folder / "demo.dat";
        destination = folder / "out";
        write_file(folder / "sentinel.txt", "sentinel");
    }

    // The extraction failed with `message` and left nothing but the archive and
    // the sentinel beside it.
    void expect_refused(const std::string& bytes, const std::string& message) {
        write_file(archive, bytes);
        std::string error;
        EXPECT_FALSE(extract_archive(archive, destination, &error));
        EXPECT_EQ(error, message);
        const std::map<std::string, std::string> expected = {{"demo.dat", bytes}, {"sentinel.txt", "sentinel"}};
        // tree() lists folders too, so even an empty destination left behind would show up as an
        // extra "out/" and fail the comparison.
        EXPECT_EQ(tree(folder), expected);
    }

    fs::path archive;
    fs::path destination;
};

// Where a case starts with a good entry such as ok.txt, the archive goes wrong only later, so the
// refusal must also leave no trace of the part that was in order.
TEST_F(ArchiveReader, RefusesHostileEntriesAndRemovesTheDestination) {
    const std::string unsafe = "unsafe or duplicate path in resource archive: ";
    const std::string header = "truncated resource archive entry header";
    struct hostile {
        std::string name;
        std::vector<crafted_entry> entries;
        std::string message;
    };
    std::vector<hostile> cases;
    for (const std::string path : {"../x", "./x", "a/../b", "a/./b", "/x", "/etc/passwd", "C:x", "c:/x", "a/", "a//b",
                                   ".", "..", "a\\b", "..\\x", "\\\\server\\x"}) {
        cases.push_back({"path " + path, {{"ok.txt", "first"}, {path, "evil"}}, unsafe + path});
    }
    // The explicit length 3 keeps the NUL and the y; without it the string would end after x and
    // be an ordinary path.
    const std::string with_nul("x\0y", 3);
    cases.push_back({"NUL in path", {{"ok.txt", "first"}, {with_nul, "evil"}}, unsafe + with_nul});
    cases.push_back({"duplicate", {{"a.txt", "one"}, {"b.txt", "x"}, {"a.txt", "two"}}, unsafe + "a.txt"});
    cases.push_back({"path length 0", {{"ok.txt", "first"}, {"", "x"}}, header});
    // One byte over the limit; PathOfExactly4096BytesIsRead covers the longest length that is
    // accepted.
    cases.push_back({"path length 4097", {{"ok.txt", "first"}, {std::string(4097, 'a'), "x"}}, header});
    // The entry claims a path of 40 bytes but the file ends after 3, and the message quotes just
    // those 3.
    cases.push_back({"path length beyond the file",
                     {{"ok.txt", "first"}, {"abc", "", std::uint64_t{40}, std::uint64_t{0}}},
                     unsafe + "abc"});
    // 2^63 does not fit a signed 64-bit integer, so a size check done in signed arithmetic would
    // see a negative number and could let it pass.
    cases.push_back({"size beyond the bytes left",
                     {{"ok.txt", "first"}, {"big.bin", "data", {}, std::uint64_t{1} << 63}},
                     "truncated resource data for: big.bin"});
    // The smallest possible overrun: 4 bytes of data are present and 5 are claimed.
    cases.push_back({"size one past the end",
                     {{"ok.txt", "first"}, {"last.bin", "data", {}, std::uint64_t{5}}},
                     "truncated resource data for: last.bin"});
    // The stored sum belongs to a text of the same length with one other byte, so the sizes are
    // all in order and nothing but the checksum can give the entry away.
    cases.push_back({"bad checksum",
                     {{"ok.txt", "first"}, {"sum.bin", "data", {}, {}, checksum_of("dbta")}},
                     "resource archive integrity check failed for: sum.bin"});
    // The two paths differ, so the duplicate check does not catch them. The clash comes up when
    // a/b needs a folder where the file a already stands.
    cases.push_back({"file then folder of the same name",
                     {{"a", "file"}, {"a/b", "x"}},
                     "could not create archived resource directory: Not a directory"});
    // The same clash in the other order: a is already a folder, so this time it is creating the
    // file that fails, with a different message.
    cases.push_back({"folder then file of the same name",
                     {{"a/b", "x"}, {"a", "file"}},
                     "could not materialize archived resource: " + (destination / "a").string()});

    for (const hostile& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refused(archive_bytes(c.entries), c.message);
    }
    // More entries counted than present.
    expect_refused(archive_bytes({{"ok.txt", "first"}}, 2), header);
}

TEST_F(ArchiveReader, RefusesBadHeadersWithoutCreatingAnything) {
    const std::string invalid = "invalid or unsupported resource archive: " + archive.string();
    std::string bad_magic = archive_bytes({});
    // Byte 6 is the digit in the 8-byte magic and byte 7, changed below, is the zero that ends it,
    // so both belong to what the reader compares.
    bad_magic[6] = '2';
    std::string no_zero = archive_bytes({});
    no_zero[7] = ' ';
    // The counts 100001 and 0xFFFFFFFF come with no entries at all, yet the message is the one for
    // the header: the count is judged before an entry is read. The empty string stands for a file
    // too short to hold a header.
    for (const std::string& bytes : {bad_magic, no_zero, archive_bytes({}, {}, 2), archive_bytes({}, {}, 0),
                                     archive_bytes({}, 100001), archive_bytes({}, 0xFFFFFFFFu), std::string()}) {
        expect_refused(bytes, invalid);
    }
    // The largest count passes the header (and then runs out of entries).
    expect_refused(archive_bytes({}, 100000), "truncated resource archive entry header");
}

TEST_F(ArchiveReader, CutAtEveryByteGivesTheMessageOfWhereItStops) {
    const std::vector<crafted_entry> entries = {{"a/one.txt", "first"}, {"two", "second!"}};
    const std::string whole = archive_bytes(entries);
    // Layout: header 16, then per entry 20 header bytes, the path, the data.
    struct span {
        std::size_t end;
        std::string message;
    };
    // The spans lie in file order, and each holds the offset where its part ends and the message
    // for a file that stops inside that part. With these entries the ends are 16, 36, 45, 50, 70,
    // 73 and 80.
    std::vector<span> spans = {{16, "invalid or unsupported resource archive: " + archive.string()}};
    std::size_t at = 16;
    for (const crafted_entry& e : entries) {
        spans.push_back({at += 20, "truncated resource archive entry header"});
        spans.push_back({at += e.path.size(), "unsafe or duplicate path in resource archive: "});
        spans.push_back({at += e.data.size(), "truncated resource data for: " + e.path});
    }
    // Ties the layout worked out here to the bytes archive_bytes really wrote; if they disagreed,
    // the offsets below would mean nothing.
    ASSERT_EQ(at, whole.size());
    // The whole length is left out, because an uncut archive is valid. This also keeps the search
    // for k within spans, as the last end equals whole.size().
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        // k becomes the first span that ends after the cut. A cut exactly on an end belongs to the
        // next part: at 45 the path is complete and the data is missing, so k is 3.
        std::size_t k = 0;
        while (cut >= spans[k].end) ++k;
        // Path spans have the indexes 2 and 5, hence the test for k % 3 == 2. For a cut at 40, k
        // is 2 and the four bytes from 36 on are added, so the message ends in "a/on"; a cut at 36
        // adds nothing.
        std::string message = spans[k].message;
        // A cut inside a path quotes the bytes that were there.
        if (k % 3 == 2) message += whole.substr(spans[k - 1].end, cut - spans[k - 1].end);
        expect_refused(whole.substr(0, cut), message);
    }
}

TEST_F(ArchiveReader, PathOfExactly4096BytesIsRead) {
    // 17 elements of 240 bytes and 16 separators: deeper than PATH_MAX once
    // joined to the destination, so every step must go folder by folder.
    std::string path;
    // 17 * 240 + 16 = 4096. The first element gets no separator, since a leading slash would make
    // the path absolute and have it refused for that reason.
    for (int i = 0; i < 17; ++i) path += (i ? "/" : "") + std::string(240, static_cast<char>('a' + i));
    ASSERT_EQ(path.size(), 4096u);
    write_file(archive, archive_bytes({{path, "deep"}}));
    std::string error;
    EXPECT_TRUE(extract_archive(archive, destination, &error)) << error;

    // And a failure after it still removes the whole tree it made.
    ASSERT_TRUE(remove_tree(destination));
    // The second entry stores the checksum 0, which does not match its data, so the deep file is
    // already in order when the extraction fails.
    expect_refused(archive_bytes({{path, "deep"}, {"z", "z", {}, {}, 0}}),
                   "resource archive integrity check failed for: z");
}

TEST_F(ArchiveReader, TreesTooDeepOrTooWideAreRefusedBeforeAnythingIsMade) {
    const std::string unsafe = "unsafe or duplicate path in resource archive: ";
    // 64 levels is the deepest an entry may go.
    write_file(archive, archive_bytes({{nested_path(max_archive_folder_depth), "deep"}}));
    std::string error;
    ASSERT_TRUE(extract_archive(archive, destination, &error)) << error;
    EXPECT_EQ(read_file(destination / nested_path(max_archive_folder_depth)), "deep");
    // Clears the way for expect_refused, which would otherwise find the extracted tree.
    fs::remove_all(destination);

    // One level more than the path that was just accepted, which pins the limit from both sides.
    const std::string too_deep = nested_path(max_archive_folder_depth + 1);
    expect_refused(archive_bytes({{"ok.txt", "first"}, {too_deep, "x"}}), unsafe + too_deep);

    // Chains of 63 folders side by side: the 159th passes 10,000 folders in all.
    std::vector<crafted_entry> wide;
    // The numbered tops t1000 to t1158 keep the chains from sharing folders, so each adds 63.
    // After 158 chains there are 9,954 folders and the 159th makes 10,017, which is why the
    // message names the last path.
    for (int i = 0; i < 159; ++i) wide.push_back({nested_path(63, "t" + std::to_string(1000 + i)), "x"});
    expect_refused(archive_bytes(wide), unsafe + wide.back().path);

    // A destination that exists keeps what it had: nothing was extracted into it.
    write_file(destination / "theirs", "theirs");
    // The good entry stands before the one that is too deep. If depth were checked entry by entry
    // while extracting, ok.txt might appear in the destination.
    write_file(archive, archive_bytes({{"ok.txt", "first"}, {too_deep, "x"}}));
    EXPECT_FALSE(extract_archive(archive, destination, &error));
    EXPECT_EQ(error, unsafe + too_deep);
    const std::map<std::string, std::string> untouched = {{"theirs", "theirs"}};
    EXPECT_EQ(tree(destination), untouched);
}

TEST_F(ArchiveReader, ZeroEntriesAndTrailingBytes) {
    // The header counts no entries, so what follows it is not looked at. An empty archive is still
    // a success and still makes the destination.
    write_file(archive, archive_bytes({}) + "ignored");
    ASSERT_TRUE(extract_archive(archive, destination, nullptr));
    EXPECT_TRUE(fs::is_directory(destination));
    EXPECT_TRUE(tree(destination).empty());

    // There is no entry for the folder x; it follows from the path x/y. The entry named empty has
    // no data and must still give a file.
    write_file(archive, archive_bytes({{"empty", ""}, {"x/y", "z"}}) + "trailing");
    ASSERT_TRUE(extract_archive(archive, folder / "second", nullptr));
    const std::map<std::string, std::string> expected = {{"empty", ""}, {"x/", ""}, {"x/y", "z"}};
    EXPECT_EQ(tree(folder / "second"), expected);
}

TEST_F(ArchiveReader, ArchiveThatIsNoFileIsNotOpened) {
    std::string error;
    EXPECT_FALSE(extract_archive(folder / "missing.dat", destination, &error));
    EXPECT_EQ(error, "could not open resource archive: " + (folder / "missing.dat").string() +
                         " (No such file or directory)");
    fs::create_directories(folder / "folder.dat");
    EXPECT_FALSE(extract_archive(folder / "folder.dat", destination, &error));
    EXPECT_EQ(error, "could not open resource archive: " + (folder / "folder.dat").string() + " (not a regular file)");
    // A plain open of a FIFO for reading waits until there is a writer, so a reader that did that
    // would hang here and not merely return the wrong message.
    ASSERT_EQ(::mkfifo((folder / "fifo.dat").c_str(), 0600), 0);
    EXPECT_FALSE(extract_archive(folder / "fifo.dat", destination, &error));
    EXPECT_EQ(error, "could not open resource archive: " + (folder / "fifo.dat").string() + " (not a regular file)");
    EXPECT_FALSE(fs::exists(destination));
}

TEST_F(ArchiveReader, NeverWritesThroughLinksInAnExistingDestination) {
    fs::create_directories(folder / "outside");
    write_file(folder / "victim", "precious");
    write_file(folder / "hard-victim", "precious too");
    fs::create_directories(destination);
    fs::create_directory_symlink(folder / "outside", destination / "dir");
    fs::create_symlink(folder / "victim", destination / "file");
    // A hard link shares its file with the other name and does not look like a link, so checking
    // for symbolic links is not enough. hard-victim keeps its content only if the reader puts a
    // new file in place of the name.
    fs::create_hard_link(folder / "hard-victim", destination / "hard");

    // Links at the leaf are replaced by the archived file, not written through.
    write_file(archive, archive_bytes({{"file", "new"}, {"hard", "new too"}}));
    std::string error;
    ASSERT_TRUE(extract_archive(archive, destination, &error)) << error;
    EXPECT_FALSE(fs::is_symlink(destination / "file"));
    EXPECT_EQ(read_file(destination / "file"), "new");
    EXPECT_EQ(read_file(destination / "hard"), "new too");
    EXPECT_EQ(read_file(folder / "victim"), "precious");
    EXPECT_EQ(read_file(folder / "hard-victim"), "precious too");

    // A link in the middle of a path is refused; the folder that was there before
    // stays, and what the link named is untouched.
    write_file(archive, archive_bytes({{"dir/x", "escaped"}}));
    EXPECT_FALSE(extract_archive(archive, destination, &error));
    EXPECT_EQ(error, "could not create archived resource directory: Not a directory");
    EXPECT_TRUE(fs::is_symlink(destination / "dir"));
    EXPECT_TRUE(fs::is_empty(folder / "outside"));
    EXPECT_EQ(read_file(folder / "victim"), "precious");
}

// A failure in a folder that was there before takes back only what the extraction made.
TEST_F(ArchiveReader, FailureInAnExistingFolderRemovesOnlyWhatItMade) {
    fs::create_directories(destination / "mine" / "deeper");
    write_file(destination / "keep.txt", "keep");
    write_file(destination / "mine" / "notes.txt", "notes");
    // Longer than one system call takes once joined to the destination.
    std::string path_4096;
    for (int i = 0; i < 17; ++i) path_4096 += (i ? "/" : "") + std::string(240, static_cast<char>('a' + i));
    ASSERT_EQ(path_4096.size(), 4096u);
    // The bad entry comes last, after files in a new folder chain, in an existing folder, at the
    // top and at the end of a very long path, so all these kinds have to be taken back.
    write_file(archive, archive_bytes({{"new/a/b.txt", "made"},
                                       {"mine/added.txt", "made"},
                                       {"top.txt", "made"},
                                       {path_4096, "made"},
                                       {"mine/deeper/bad.bin", "data", {}, {}, checksum_of("dbta")}}));
    std::string error;
    EXPECT_FALSE(extract_archive(archive, destination, &error));
    EXPECT_EQ(error, "resource archive integrity check failed for: mine/deeper/bad.bin");
    // A folder that was there stays, even when the extraction left it empty.
    const std::map<std::string, std::string> expected = {
        {"keep.txt", "keep"}, {"mine/", ""}, {"mine/deeper/", ""}, {"mine/notes.txt", "notes"}};
    EXPECT_EQ(tree(destination), expected);
    EXPECT_FALSE(fs::exists(destination / "new"));
    // This is the first folder of the long path; if it is gone, so is the whole chain below it.
    EXPECT_FALSE(fs::exists(destination / std::string(240, 'a')));
}

TEST_F(ArchiveReader, DestinationThatIsALinkIsRefused) {
    fs::create_directories(folder / "outside");
    // The link leads to a usable folder, so the refusal comes from the destination being a link
    // and not from a missing target.
    fs::create_directory_symlink(folder / "outside", destination);
    write_file(archive, archive_bytes({{"x", "x"}}));
    std::string error;
    EXPECT_FALSE(extract_archive(archive, destination, &error));
    EXPECT_EQ(error, "could not create resource archive mount: Not a directory");
    EXPECT_TRUE(fs::is_symlink(destination));
    EXPECT_TRUE(fs::is_empty(folder / "outside"));
}

TEST_F(ArchiveReader, NewDestinationIsMadeExclusivelyAndPrivate) {
    write_file(archive, archive_bytes({{"x", "x"}}));
    std::string error;
    ASSERT_TRUE(extract_archive(archive, destination, &error, extract_destination::must_be_new)) << error;
    struct stat info {};
    ASSERT_EQ(::stat(destination.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permission and special bits, so the folder
    // must be open to its owner alone and carry no set-id or sticky bit.
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // Someone else's folder of that name is refused and left as it was.
    write_file(folder / "taken" / "theirs", "theirs");
    EXPECT_FALSE(extract_archive(archive, folder / "taken", &error, extract_destination::must_be_new));
    EXPECT_EQ(error, "could not create resource archive mount: File exists");
    EXPECT_EQ(read_file(folder / "taken" / "theirs"), "theirs");

    // So is a link planted at that name.
    fs::create_directories(folder / "outside");
    // Without must_be_new a link at the destination gives "Not a directory". Here the folder has
    // to be created, and creating fails on any existing name, whether it is a folder or a link.
    fs::create_directory_symlink(folder / "outside", folder / "planted");
    EXPECT_FALSE(extract_archive(archive, folder / "planted", &error, extract_destination::must_be_new));
    EXPECT_EQ(error, "could not create resource archive mount: File exists");
    EXPECT_TRUE(fs::is_empty(folder / "outside"));
}

}  // namespace
}  // namespace velmar::gamedev::engine::resource_archive
