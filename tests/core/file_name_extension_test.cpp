// A kind's extension is added to a name only when the name does not already end with it, in any case.
#include "core/file_name_extension.h"

#include <gtest/gtest.h>

namespace {

namespace core = velmar::gamedev::core;

TEST(FileNameExtension, ANameEndingWithTheExtensionInAnyCaseKeepsIt) {
    struct row {
        const char* file;
        const char* extension;
        const char* expected;
    };
    const row rows[] = {
        {"take", ".mp4", "take.mp4"},
        {"take.mp4", ".mp4", "take.mp4"},
        {"take.MP4", ".mp4", "take.MP4"},
        {"out/Take.Mov", ".mov", "out/Take.Mov"},
        {"Caps.QDY.TXT", ".qdy.txt", "Caps.QDY.TXT"},
        {"take.1", ".mp4", "take.1.mp4"},
        {"take.mov", ".mp4", "take.mov.mp4"},
        {"take.MP", ".mp4", "take.MP.mp4"},
        {".mp4", ".mp4", ".mp4.mp4"},  // a name is never only its extension
        {"caf\xC3\xA9", ".mp4", "caf\xC3\xA9.mp4"},
        {"out/", ".mp4", "out/"},
        {"take", "", "take"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        EXPECT_EQ(core::with_extension(r.file, r.extension).string(), r.expected);
    }
}

}  // namespace
