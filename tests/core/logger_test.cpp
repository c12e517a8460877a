/*
 * Checks the lines a logger writes to its console stream and to an optional file: stamp, level
 * name, message and colours. Most tests give the logger a string stream of their own and compare
 * the text, with the time stamp matched by shape because its value changes from run to run. The
 * file tests work in a temporary folder and read the file back while the logger still has it open,
 * so a line must have reached the file by the time the log call returns.
 */
#include "core/logger.h"

#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation_test_util.h"

namespace velmar::gamedev::core {
namespace {

const std::string esc = "\x1b";
// True when text is a "%Y-%m-%d %H:%M:%S" time stamp followed by rest.
bool stamped(const std::string& text, const std::string& rest) {
    // A 'd' stands for one digit and other characters stand for themselves. Only the shape is
    // checked, so "9999-99-99 99:99:99" would pass too. The length test comes first: it keeps
    // text[i] in range and rules out anything after rest.
    const std::string pattern = "dddd-dd-dd dd:dd:dd";
    if (text.size() != pattern.size() + rest.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return false;
    }
    return text.compare(pattern.size(), std::string::npos, rest) == 0;
}

// Splits at newlines and drops them. A newline at the end adds no empty line, so "a\nb\n" gives
// two lines, and the sizes compared below are counts of written lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

TEST(Logger, LineLayoutAndLevelNames) {
    struct level_case {
        int level;
        const char* name;
    };
    // Levels on both sides of the known range, 4 and -1, must still give a line, named UNKNOWN.
    for (const level_case c : {level_case{0, "INFO"}, level_case{1, "WARNING"}, level_case{2, "ERROR"},
                               level_case{3, "DEBUG"}, level_case{4, "UNKNOWN"}, level_case{-1, "UNKNOWN"}}) {
        std::ostringstream console;
        logger log(console);
        log.log(c.level, "disk full", false);
        EXPECT_TRUE(stamped(console.str(), std::string(" [") + c.name + "] disk full\n"))
            << console.str();
    }
    std::ostringstream console;
    logger log(console);
    log.log(log_level::warning, "typed", false);
    EXPECT_NE(console.str().find("[WARNING] typed"), std::string::npos);
}

TEST(Logger, ColouredLinesCarryTheLevelColourAndAReset) {
    struct colour_case {
        int level;
        std::string code;
        const char* name;
    };
    // Level 9 has no colour of its own: its line starts with the same code that resets the others,
    // so it opens and closes alike.
    for (const colour_case& c : {colour_case{0, esc + "[32m", "INFO"}, colour_case{1, esc + "[33m", "WARNING"},
                                 colour_case{2, esc + "[31m", "ERROR"}, colour_case{3, esc + "[36m", "DEBUG"},
                                 colour_case{9, esc + "[0m", "UNKNOWN"}}) {
        std::ostringstream console;
        logger log(console);
        log.log(c.level, "x", true);
        const std::string out = console.str();
        EXPECT_EQ(out.substr(0, c.code.size()), c.code) << c.level;
        // The reset is five characters long with its newline: escape, '[', '0', 'm', '\n'. The
        // newline comes after the reset.
        EXPECT_EQ(out.substr(out.size() - 5), esc + "[0m\n");
        // Between the colour and the reset: the uncoloured line, byte for byte.
        EXPECT_TRUE(stamped(out.substr(c.code.size()), std::string(" [") + c.name + "] x" + esc + "[0m\n")) << out;
    }
}

TEST(Logger, EmptyMessageEndsWithABlank) {
    std::ostringstream console;
    logger log(console);
    log.log(0, "", false);
    EXPECT_TRUE(stamped(console.str(), " [INFO] \n")) << console.str();
}

TEST(Logger, MessageColourCodesShowOnlyOnTheColouredConsole) {
    const std::string message = "a " + esc + "[1;31mred" + esc + "[0m b";
    std::ostringstream coloured, plain;
    logger(coloured).log(0, message, true);
    logger(plain).log(0, message, false);
    EXPECT_NE(coloured.str().find(message), std::string::npos);
    // The codes are cut out and the text around them closes up, leaving the spaces of the message
    // as they were.
    EXPECT_NE(plain.str().find("] a red b\n"), std::string::npos);
    EXPECT_EQ(plain.str().find(esc), std::string::npos);
}

TEST(Logger, StrippingRemovesOnlySgrSequences) {
    // A sequence may have no parameters, as in "[m", or several separated by semicolons.
    EXPECT_EQ(logger::strip_sgr(esc + "[m" + esc + "[0;1;33mok" + esc + "[0m"), "ok");
    // Other escape sequences and unfinished ones stay.
    EXPECT_EQ(logger::strip_sgr(esc + "[2J"), esc + "[2J");
    // Digits with no closing 'm' are not a whole sequence, so nothing may be cut, even at the end
    // of the text.
    EXPECT_EQ(logger::strip_sgr(esc + "[12"), esc + "[12");
    EXPECT_EQ(logger::strip_sgr(esc + "]0;title"), esc + "]0;title");
    // The 'x' breaks off the parameters, so the 'm' further on must not be taken as their end.
    EXPECT_EQ(logger::strip_sgr(esc + "[1;2x m"), esc + "[1;2x m");
}

TEST(Logger, EmbeddedNewlineIsWrittenUnchanged) {
    std::ostringstream console;
    logger log(console);
    log.log(2, "first\nsecond", false);
    const auto lines = lines_of(console.str());
    // One message makes two lines here, and only the first carries a stamp and level. Code that
    // reads a log line by line has to allow for that.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(stamped(lines[0], " [ERROR] first"));
    EXPECT_EQ(lines[1], "second");
}

TEST(Logger, ProcessLoggerWritesToStandardOutput) {
    // Both calls must return the same object, not two equal ones.
    EXPECT_EQ(&logger::instance(), &logger::instance());
    ::testing::internal::CaptureStdout();
    logger::instance().log(3, "to stdout", false);
    EXPECT_TRUE(stamped(::testing::internal::GetCapturedStdout(), " [DEBUG] to stdout\n"));
}

class LoggerFile : public testing::temp_folder_test {};

TEST_F(LoggerFile, FileGetsStrippedLinesAppendedAfterOpening) {
    const auto path = folder / "session.log";
    write_file(path, "earlier run\n");
    std::ostringstream console;
    logger log(console);
    // Logged before a file is open, so it reaches the console alone and must not turn up in the
    // file later.
    log.log(0, "before", false);
    ASSERT_TRUE(log.open_file(path));
    log.log(1, "after " + esc + "[31mred" + esc + "[0m", true);
    const auto lines = lines_of(read_file(path));
    // The line from the earlier run and "after red": opening kept the old content, and colour was
    // removed although the console line was coloured.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "earlier run");
    EXPECT_TRUE(stamped(lines[1], " [WARNING] after red")) << lines[1];
    EXPECT_EQ(lines_of(console.str()).size(), 2u);

    // Opening again appends too.
    ASSERT_TRUE(log.open_file(path));
    log.log(0, "third", false);
    EXPECT_EQ(lines_of(read_file(path)).size(), 3u);

    EXPECT_FALSE(log.open_file(folder / "missing" / "x.log"));
    log.log(0, "console only", false);
    // The failed opening must leave the console working. Its four lines are "before", "after",
    // "third" and "console only".
    EXPECT_EQ(lines_of(console.str()).size(), 4u);
}

TEST_F(LoggerFile, LinesFromManyThreadsNeverInterleave) {
    const auto path = folder / "threads.log";
    std::ostringstream console;
    logger log(console);
    ASSERT_TRUE(log.open_file(path));
    constexpr int threads = 8;
    constexpr int per_thread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            // Neighbouring threads differ in level and in colouring, so coloured and plain lines
            // compete for the same stream.
            for (int i = 0; i < per_thread; ++i)
                log.log(t % 4, "thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                                   std::string(40, static_cast<char>('a' + t)),
                        t % 2 == 0);
        });
    // All threads must have ended before the file and the console stream are read.
    for (std::thread& w : workers) w.join();

    const auto file_lines = lines_of(read_file(path));
    ASSERT_EQ(file_lines.size(), static_cast<std::size_t>(threads * per_thread));
    const char* names[] = {"INFO", "WARNING", "ERROR", "DEBUG"};
    std::vector<int> next(threads, 0);
    for (const std::string& line : file_lines) {
        // " [LEVEL] thread T line I " + 40 times the thread's letter
        const std::size_t at = line.find(" thread ");
        ASSERT_NE(at, std::string::npos) << line;
        // " thread " is eight characters long, so the thread's number starts at at + 8. One digit
        // is read, which holds for up to ten threads; the check below keeps t a valid index into
        // next.
        const int t = line[at + 8] - '0';
        ASSERT_TRUE(t >= 0 && t < threads) << line;
        // next[t] counts the lines seen from thread t, so its lines must appear as 0, 1, 2 and so
        // on, with none lost, doubled or out of turn. Lines of different threads may mix in any
        // order.
        const std::string expected = std::string(" [") + names[t % 4] + "] thread " + std::to_string(t) + " line " +
                                     std::to_string(next[t]++) + " " + std::string(40, static_cast<char>('a' + t));
        EXPECT_TRUE(stamped(line, expected)) << line;
    }
    // The console saw the same lines in the same order.
    const auto console_lines = lines_of(logger::strip_sgr(console.str()));
    // Equal order in both places needs each line to go to console and file as one step. With a
    // separate lock for each, two threads could swap places between them.
    EXPECT_EQ(console_lines, file_lines);
}

}  // namespace
}  // namespace velmar::gamedev::core
