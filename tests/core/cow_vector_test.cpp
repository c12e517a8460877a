/*
 * Checks that a cow_vector shares one block of elements between copies and separates them only
 * when one is written. The tests share a pattern: build a list with three(), copy it, read or
 * write one side, then look at contents with get() and at sharing with shares_with() or block().
 * Constness decides which path runs, so reads go through const references or std::as_const, while
 * writes use the non-const list. Each test builds its own lists, so their order does not matter.
 */
#include "core/cow_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace velmar::gamedev::core {
namespace {

using list = cow_vector<std::string>;

list three() { return list{"a", "b", "c"}; }

TEST(CowVector, CopiesShareUntilReadsAndWritesSayOtherwise) {
    list a = three();
    const list b = a;
    ASSERT_TRUE(a.shares_with(b));

    // Reads through const access never copy.
    const list& read = a;
    EXPECT_EQ(read[1], "b");
    EXPECT_EQ(read.size(), 3u);
    EXPECT_EQ(std::count(read.begin(), read.end(), "c"), 1);
    const std::vector<std::string>& plain = read;
    EXPECT_EQ(plain.back(), "c");
    EXPECT_TRUE(a.shares_with(b)) << "a read gave the list its own copy";

    // Because a is not const, this picks the writing operator[], which must separate a from b
    // before the assignment lands.
    a[0] = "x";
    EXPECT_FALSE(a.shares_with(b));
    EXPECT_EQ(b.get(), (std::vector<std::string>{"a", "b", "c"})) << "a write reached the copy";
    EXPECT_EQ(a.get(), (std::vector<std::string>{"x", "b", "c"}));
}

// Every writing member leaves a copy taken before it exactly as it was.
TEST(CowVector, EveryWriteLeavesEarlierCopiesAlone) {
    struct write_case {
        const char* name;
        // Takes the list by reference so that the write reaches the loop's own l, the one compared
        // with expected.
        std::function<void(list&)> write;
        std::vector<std::string> expected;
    };
    // Each row starts again from a, b, c. For example, emplace_back(2, 'e') builds the string "ee"
    // in place, giving four elements.
    const std::vector<write_case> cases = {
        {"push_back", [](list& l) { l.push_back("d"); }, {"a", "b", "c", "d"}},
        {"emplace_back", [](list& l) { l.emplace_back(2, 'e'); }, {"a", "b", "c", "ee"}},
        {"pop_back", [](list& l) { l.pop_back(); }, {"a", "b"}},
        {"front", [](list& l) { l.front() = "f"; }, {"f", "b", "c"}},
        {"back", [](list& l) { l.back() = "g"; }, {"a", "b", "g"}},
        {"at", [](list& l) { l.at(1) = "h"; }, {"a", "h", "c"}},
        {"iterator", [](list& l) { *l.begin() = "i"; }, {"i", "b", "c"}},
        {"sort", [](list& l) { std::sort(l.begin(), l.end(), std::greater<>()); }, {"c", "b", "a"}},
        {"resize", [](list& l) { l.resize(1); }, {"a"}},
        {"clear", [](list& l) { l.clear(); }, {}},
        {"assign", [](list& l) { l = std::vector<std::string>{"j"}; }, {"j"}},
        {"write", [](list& l) { l.write().insert(l.write().begin(), "k"); }, {"k", "a", "b", "c"}},
        // Positions read from the shared elements are carried over to the list's own copy.
        {"insert at a read position", [](list& l) { l.insert(std::as_const(l).begin() + 1, "l"); },
         {"a", "l", "b", "c"}},
        {"erase at a read position", [](list& l) { l.erase(std::as_const(l).begin() + 1); }, {"a", "c"}},
        {"erase a read range", [](list& l) { l.erase(std::as_const(l).begin(), std::as_const(l).begin() + 2); },
         {"c"}},
        {"emplace at a read position", [](list& l) { l.emplace(std::as_const(l).end(), "m"); }, {"a", "b", "c", "m"}},
    };
    for (const write_case& c : cases) {
        list l = three();
        // This copy makes the block shared; without it the write could happen in place and the row
        // would prove nothing about separation.
        const list snapshot = l;
        c.write(l);
        EXPECT_EQ(l.get(), c.expected) << c.name;
        EXPECT_EQ(snapshot.get(), (std::vector<std::string>{"a", "b", "c"})) << c.name << " reached the copy";
        EXPECT_FALSE(l.shares_with(snapshot)) << c.name;
    }
}

TEST(CowVector, AListOfItsOwnIsWrittenInPlace) {
    list a = three();
    // std::as_const keeps taking the address from counting as a write, so a changed address can
    // only come from the assignment below.
    const std::string* before = &std::as_const(a)[0];
    a[0] = "x";
    EXPECT_EQ(&std::as_const(a)[0], before) << "an unshared list was copied";

    list b = a;
    b.clear();
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.block(), nullptr) << "clearing a shared list drops its hold instead of copying";
    EXPECT_EQ(a.size(), 3u);
    // With no block left after clear(), the write has to start a new one, holding just "y".
    b.push_back("y");
    EXPECT_EQ(b.get(), (std::vector<std::string>{"y"}));
}

TEST(CowVector, EqualityComparesElementsNotBlocks) {
    const list a = three();
    list b = three();
    EXPECT_FALSE(a.shares_with(b));
    EXPECT_EQ(a, b);
    b[2] = "z";
    EXPECT_FALSE(a == b);
    // A list without a block must equal one built from an empty vector.
    EXPECT_EQ(list{}, list(std::vector<std::string>{}));
    EXPECT_TRUE(a == (std::vector<std::string>{"a", "b", "c"}));
}

TEST(CowVector, MovedFromAndDefaultListsAreEmpty) {
    list a = three();
    list b = std::move(a);
    EXPECT_EQ(b.size(), 3u);
    EXPECT_TRUE(a.empty());  // NOLINT: a moved-from list is empty by contract
    const list none;
    // Even with no block, begin() and end() must be callable and equal, so loops over an empty
    // list run zero times.
    EXPECT_EQ(none.begin(), none.end());
    EXPECT_EQ(none.block(), nullptr);
}

}  // namespace
}  // namespace velmar::gamedev::core
