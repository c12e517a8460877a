/*
 * Pins down which stored paths count as relative paths that stay below their folder, with one list
 * that must pass and one that must not.
 */
#include "engine/export/safe_relative_path.h"

#include <gtest/gtest.h>

#include <string>

namespace velmar::gamedev::engine::resource_archive {
namespace {

TEST(SafeRelativePath, AcceptsPlainRelativePaths) {
    // Dots matter only as a whole component, and a drive prefix only as a letter at the very
    // start, so "..a" and "a/C:x" pass.
    for (const std::string p : {"a", "a.txt", "config/runner_config.qdy.txt", "a/b/c", "..a", "a..", ".hidden",
                                "a/.b", "a b/c", "1:x", "a/C:x"}) {
        EXPECT_TRUE(is_safe_relative_path(p)) << p;
    }
}

TEST(SafeRelativePath, RefusesEveryEscapeAndAmbiguousForm) {
    // The explicit length 3 keeps the zero byte inside the string.
    const std::string refused[] = {
        "",         ".",         "..",         "../x",       "./x",       "a/../b", "a/./b", "a/..",
        "a/.",      "/x",        "/",          "//server/x", "a/",        "a//b",   "C:x",   "c:/x", "A:",
        "Z:\\x",    "a\\b",      "..\\x",      "\\x",        std::string("x\0y", 3), std::string(1, '\0'),
    };
    for (const std::string& p : refused) EXPECT_FALSE(is_safe_relative_path(p)) << p;
}

}  // namespace
}  // namespace velmar::gamedev::engine::resource_archive
