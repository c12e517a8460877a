#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "archive_test_util.h"
#include "engine/export/archive_reader.h"

namespace velmar::gamedev::engine::resource_archive {
namespace {

using namespace testing;

// Every message the reader may give; those that end in ": " are followed by a
// path, the others stand alone.
bool is_reader_message(const std::string& error, const fs::path& archive) {
    static const std::string_view with_path[] = {
        "unsafe or duplicate path in resource archive: ", "could not create archived resource directory: ",
        "could not materialize archived resource: ",      "truncated resource data for: ",
        "resource archive integrity check failed for: ",
    };
    if (error == "invalid or unsupported resource archive: " + archive.string()) return true;
    if (error == "truncated resource archive entry header") return true;
    for (std::string_view prefix : with_path)
        if (error.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

class ArchiveCorpus : public archive_folder_test {};

// Thousands of seeded mutations of a valid archive: each either extracts below
// the destination or fails with one of the reader's messages, leaving no
// destination and the sentinel beside it untouched.
TEST_F(ArchiveCorpus, SeededMutationsSucceedOrFailCleanly) {
    const std::string valid = archive_bytes({{"config/runner_config.qdy.txt", "project=p.qdy.txt\n"},
                                             {"empty", ""},
                                             {"projects/p.qdy.txt", std::string(300, 'p')},
                                             {"textures/a/b.raw", std::string("\x00\x01\x02\xff", 4)}});
    const fs::path archive = folder / "demo.dat";
    const fs::path destination = folder / "out";
    const fs::path sentinel = folder / "sentinel.txt";
    write_file(sentinel, "sentinel");

    std::mt19937 random(20261212);
    int successes = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = valid;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 5) {
                case 0: bytes[at] = static_cast<char>(bytes[at] ^ (1u << (random() % 8))); break;
                case 1: bytes[at] = static_cast<char>(random()); break;
                case 2: bytes.erase(at, 1 + random() % 8); break;
                case 3: bytes.insert(at, std::string(1 + random() % 4, static_cast<char>(random()))); break;
                case 4: bytes.resize(at); break;
            }
            if (bytes.empty()) bytes = valid;
        }
        // Some rounds aim at the fields most likely to matter: lengths and sizes.
        if (round % 4 == 0) bytes[16 + random() % 12] = static_cast<char>(random() % 3 == 0 ? 0xFF : random());
        write_file(archive, bytes);

        SCOPED_TRACE(round);
        std::string error;
        if (extract_archive(archive, destination, &error)) {
            ++successes;
            for (const auto& [path, content] : tree(destination)) ASSERT_EQ(path.find(" -> "), std::string::npos);
            fs::remove_all(destination);
        } else {
            ASSERT_TRUE(is_reader_message(error, archive)) << error;
            ASSERT_FALSE(fs::exists(fs::symlink_status(destination)));
        }
        ASSERT_EQ(read_file(sentinel), "sentinel");
        ASSERT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    }
    // Bytes added past the last entry, or a smaller count, still extract: the
    // run must have seen both outcomes.
    EXPECT_GT(successes, 0);
    EXPECT_LT(successes, 3000);
}

}  // namespace
}  // namespace velmar::gamedev::engine::resource_archive
