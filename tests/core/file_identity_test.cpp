/*
 * Checks when two looks at one path count as the same file. A table of changes is run on one path:
 * the file is written, its identity taken, the change made, the identity taken again, and the two
 * compared in both directions. The replacements keep the length and the time of last write, so a
 * match on those two alone would fail. A missing file, a folder and an empty path give an identity
 * that is not known.
 */
#include "core/file_identity.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "copy_keeping_times.h"
#include "foundation_test_util.h"

namespace velmar::gamedev::core {
namespace {

namespace fs = std::filesystem;

class FileIdentity : public testing::temp_folder_test {};

// A file looked at twice is the same; replaced by one of the same size and time of last write, in place or
// by a rename over it, it is not.
TEST_F(FileIdentity, AReplacementKeepingSizeAndTimeOfLastWriteIsAnotherFile) {
    struct change {
        const char* name;
        std::function<bool(const fs::path&)> make;
        bool same;
    };
    const std::vector<change> changes = {
        {"nothing", [](const fs::path&) { return true; }, true},
        {"renamed over", [](const fs::path& f) { return copy_keeping_times::replace(f, "RIFF two"); }, false},
        {"written in place", [](const fs::path& f) { return copy_keeping_times::rewrite(f, "RIFF two"); }, false},
    };
    for (const change& c : changes) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / "sound.wav";
        write_file(file, "RIFF one");
        const file_identity before = file_identity::of(file.string());
        ASSERT_TRUE(before.known);
        ASSERT_TRUE(c.make(file));
        const file_identity after = file_identity::of(file.string());
        ASSERT_TRUE(after.known);
        // Size and time have to match here, or a false result below would prove nothing about the
        // rest of the identity; both texts are 8 bytes long.
        ASSERT_EQ(after.size, before.size);
        ASSERT_EQ(after.written_ns, before.written_ns);
        EXPECT_EQ(before.same_file_as(after), c.same);
        EXPECT_EQ(after.same_file_as(before), c.same);
    }
}

TEST_F(FileIdentity, WhatCannotBeLookedAtIsNeverTheSame) {
    const file_identity missing = file_identity::of((folder / "missing.wav").string());
    EXPECT_FALSE(missing.known);
    // Even against itself an unknown identity compares unequal, so two failed looks cannot pass
    // for an unchanged file.
    EXPECT_FALSE(missing.same_file_as(missing));
    EXPECT_FALSE(file_identity::of(folder.string()).known) << "a folder";
    EXPECT_FALSE(file_identity::of("").known);
}

}  // namespace
}  // namespace velmar::gamedev::core
