/*
 * Checks the runner's key=value text configuration in both directions: which lines the writer puts
 * out and in what order, and how the reader trims, skips, clamps and falls back. The fixture
 * writes text into a temp folder and reads it into a fresh record, which a test compares by field
 * or as a whole. Numbers are brought into range on the way through the file, not in the caller's
 * record, so only a record already in range comes back equal. Failure is a false return with an
 * optional error string, and a failed read leaves the record untouched.
 */
#include "core/runner_config.h"

#include <cstdlib>
#include <filesystem>
#include <locale>
#include <string>

#include <gtest/gtest.h>

#include "core/config_values.h"
#include "fifo_guard.h"
#include "foundation_test_util.h"

namespace velmar::gamedev::core {
namespace {

TEST(ConfigValues, Trim) {
    // Only the ends are trimmed; the blank between a and b stays.
    EXPECT_EQ(trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(trim("\r\n\t "), "");
    EXPECT_EQ(trim("\va\f"), "\va\f");  // only blank, tab, CR and LF are trimmed
}

TEST(ConfigValues, ParseIntOrAcceptsOnlyWholeDecimal32BitValues) {
    struct int_case {
        const char* text;
        int expected;
    };
    // No case parses to -99, so the fallback cannot be mistaken for a result. A leading blank is
    // accepted but a trailing one is not. The lowest value is written as -2147483647 - 1 because
    // 2147483648 does not fit in an int, so negating that literal would involve a wider type.
    for (const int_case c : {int_case{"40", 40}, int_case{"+40", 40}, int_case{"-5", -5}, int_case{" 7", 7},
                             int_case{"2147483647", 2147483647}, int_case{"-2147483648", -2147483647 - 1},
                             int_case{"2147483648", -99}, int_case{"99999999999", -99},
                             int_case{"-99999999999999999999999", -99}, int_case{"12abc", -99}, int_case{"", -99},
                             int_case{"-", -99}, int_case{"7 ", -99}, int_case{"0x10", -99}, int_case{"1.5", -99}})
        EXPECT_EQ(parse_int_or(c.text, -99), c.expected) << '"' << c.text << '"';
}

class RunnerConfig : public testing::temp_folder_test {
protected:
    std::filesystem::path file() const { return folder / "runner_config.qdy.txt"; }

    // Overwrites the file on each call and reads into a new record, so a test can call it
    // repeatedly without one text affecting the next.
    runner_config read_text(const std::string& text, bool expect_ok = true) {
        write_file(file(), text);
        runner_config c;
        // Starts non-empty so that the check below proves a successful read clears the string.
        std::string error = "stale";
        EXPECT_EQ(read_runner_config(file(), &c, &error), expect_ok) << error;
        if (expect_ok) {
            EXPECT_EQ(error, "");
        }
        return c;
    }
};

TEST_F(RunnerConfig, WritesTheLinesInOrder) {
    runner_config c;
    c.project = "projects/demo.qdy.txt";
    c.exported_audio_mix = "audio/mix.wav";
    // Two of these values change in the file: tile width 600 is written as 512 and worker count -3
    // as 0. The last three, 1, 2 and 3, are capacity hints and get no line at all.
    c.render_settings = {2, 600, 16, -3, 10, 1, 2, 3};
    c.graphics = {renderer::dx11, renderer::automatic, renderer::metal, 1};
    c.render_width_override = 1280;
    c.render_height_override = 720;
    c.log_to_file = true;
    std::string error = "stale";
    ASSERT_TRUE(write_runner_config(file(), c, &error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(read_file(file()),
              "project=projects/demo.qdy.txt\n"
              "exported_audio_mix=audio/mix.wav\n"
              "render_backend=single_thread_tile\n"
              "graphics_backend=dx11\n"
              "graphics_backend_windows=auto\n"
              "graphics_backend_macos=metal\n"
              "graphics_backend_fallback=fail\n"
              "render_tile_width=512\n"
              "render_tile_height=16\n"
              "render_worker_count=0\n"
              "render_min_parallel_commands=10\n"
              "log_to_file=true\n"
              "render_width_override=1280\n"
              "render_height_override=720\n");
    EXPECT_EQ(c.render_settings.tile_width, 600);  // the record itself is not normalised
}

// Digit grouping with commas, as some user locales have.
struct comma_grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    // The string holds the byte value 3, not the character '3', and means groups of three digits:
    // 250000 would print as 250,000.
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(RunnerConfig, NumbersIgnoreTheGlobalLocale) {
    // The new locale takes ownership of the facet, so nothing deletes it here.
    // std::locale::global() returns the previous locale, which is kept for putting back.
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new comma_grouping));
    runner_config c;
    c.project = "p";
    c.render_settings.min_parallel_commands = 250000;
    c.render_width_override = 1920;
    c.render_height_override = 1080;
    // The result is checked only after the global locale is back: a failing ASSERT returns at once
    // and would leave digit grouping on for later tests.
    const bool written = write_runner_config(file(), c);
    std::locale::global(saved);
    ASSERT_TRUE(written);
    const std::string text = read_file(file());
    EXPECT_NE(text.find("render_min_parallel_commands=250000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("render_width_override=1920\nrender_height_override=1080\n"), std::string::npos) << text;
}

TEST_F(RunnerConfig, OptionalLinesAreLeftOut) {
    runner_config c;
    c.project = "p.txt";
    // Mode 9 has no name, so the writer puts out "unknown", which the reader then takes as mode 0.
    c.render_settings.mode = 9;
    // A size override counts only as a pair. With width 0 the height of 720 is dropped too, and
    // neither line is written.
    c.render_width_override = 0;
    c.render_height_override = 720;
    ASSERT_TRUE(write_runner_config(file(), c));
    const std::string text = read_file(file());
    EXPECT_EQ(text.find("exported_audio_mix"), std::string::npos);
    // Both size keys contain this word, so one search covers the two lines.
    EXPECT_EQ(text.find("override"), std::string::npos);
    EXPECT_NE(text.find("render_backend=unknown\n"), std::string::npos);
    EXPECT_NE(text.find("graphics_backend_fallback=software\n"), std::string::npos);
    runner_config back;
    ASSERT_TRUE(read_runner_config(file(), &back));
    EXPECT_EQ(back.render_width_override, 0);
    EXPECT_EQ(back.render_height_override, 0);
    EXPECT_EQ(back.render_settings.mode, 0);  // "unknown" reads as legacy_immediate
}

TEST_F(RunnerConfig, RoundTripKeepsEverythingButCapacityHints) {
    runner_config c;
    c.project = "projects/a b.qdy.txt";
    // The value contains the separator itself, so it survives only if the reader splits at the
    // first '='.
    c.exported_audio_mix = "mix=1.wav";
    c.render_settings = {3, 64, 48, 6, 128, 999, 999, 999};
    c.graphics = {renderer::automatic, renderer::software, renderer::dx11, 0};
    c.render_width_override = 640;
    c.render_height_override = 480;
    ASSERT_TRUE(write_runner_config(file(), c));
    runner_config back;
    ASSERT_TRUE(read_runner_config(file(), &back));
    runner_config expected = c;
    // The hints of 999 never reach the file, so the record read back has the default 64, 16 and
    // 64.
    expected.render_settings.min_opaque_capacity = 64;
    expected.render_settings.min_blended_capacity = 16;
    expected.render_settings.min_tile_capacity = 64;
    EXPECT_EQ(back, expected);
}

TEST_F(RunnerConfig, ReaderTrimsSkipsCommentsAndUnknownKeys) {
    // Later lines win, so Project=capital.txt would replace the first value if keys were matched
    // without regard to case. The line with no '=' is skipped and does not empty the project, and
    // the carriage return goes with the trimmed blanks.
    const runner_config c = read_text(
        "  project  =  projects/x.qdy.txt  \r\n"
        "# project=commented.txt\r\n"
        "project\n"
        "Project=capital.txt\n"
        "\n"
        "\t\n"
        "unknown_key=1\n"
        "exported_audio_mix=a=b.wav\n"
        "render_backend=parallel_tile");  // no final line feed
    EXPECT_EQ(c.project, "projects/x.qdy.txt");
    EXPECT_EQ(c.exported_audio_mix, "a=b.wav");
    EXPECT_EQ(c.render_settings.mode, 3);
}

TEST_F(RunnerConfig, LaterLinesWinAndBadNumbersKeepThePreviousValue) {
    struct width_case {
        const char* value;
        int expected;
    };
    // The first line sets 48, which is not the default of 32, so a bad second value is seen to
    // keep the earlier line's number and not to reset it. Values that parse but lie out of range
    // are clamped instead: -5 gives 1 and 4000 gives 512.
    for (const width_case w : {width_case{"12abc", 48}, width_case{"", 48}, width_case{"99999999999", 48},
                               width_case{"-5", 1}, width_case{"+40", 40}, width_case{"4000", 512}}) {
        const runner_config c = read_text(std::string("project=p\nrender_tile_width=48\nrender_tile_width=") +
                                          w.value + "\n");
        EXPECT_EQ(c.render_settings.tile_width, w.expected) << w.value;
    }
    // "abc" is ignored and 200 is clamped to 64 workers. The tile height has no earlier good line,
    // so "x" leaves the default 32, and -1 is raised to 0.
    const runner_config c = read_text("project=first\nproject=second\nrender_worker_count=abc\nrender_worker_count=200\n"
                                      "render_tile_height=x\nrender_min_parallel_commands=-1\n");
    EXPECT_EQ(c.project, "second");
    EXPECT_EQ(c.render_settings.worker_count, 64);
    EXPECT_EQ(c.render_settings.tile_height, 32);
    EXPECT_EQ(c.render_settings.min_parallel_commands, 0);
}

TEST_F(RunnerConfig, SizeOverridesComeInPairsAndAreClamped) {
    struct override_case {
        const char* lines;
        int width;
        int height;
    };
    // Positive sizes are clamped, 8 to 16 and 20000 to 8192. A size of -1 is not raised to 16 but
    // cancels the pair. Unlike the tile width, a bad later line does not keep the earlier number:
    // 800 followed by abc ends as no override, and the valid height goes with it.
    for (const override_case o :
         {override_case{"render_width_override=640\n", 0, 0},
          override_case{"render_width_override=8\nrender_height_override=20000\n", 16, 8192},
          override_case{"render_width_override=800\nrender_width_override=abc\nrender_height_override=600\n", 0, 0},
          override_case{"render_width_override=800\nrender_height_override=600\n", 800, 600},
          override_case{"render_width_override=-1\nrender_height_override=600\n", 0, 0}}) {
        const runner_config c = read_text(std::string("project=p\n") + o.lines);
        EXPECT_EQ(c.render_width_override, o.width) << o.lines;
        EXPECT_EQ(c.render_height_override, o.height) << o.lines;
    }
}

TEST_F(RunnerConfig, FlagsAndDriverNames) {
    struct flag_case {
        const char* value;
        bool on;
    };
    // The words are matched exactly and in lower case, so TRUE reads as off.
    for (const flag_case f : {flag_case{"true", true}, flag_case{"1", true}, flag_case{"yes", true},
                              flag_case{"on", true}, flag_case{"TRUE", false}, flag_case{"", false},
                              flag_case{"no", false}})
        EXPECT_EQ(read_text(std::string("project=p\nlog_to_file=") + f.value + "\n").log_to_file, f.on) << f.value;

    // d3d11 and automatic are accepted as other spellings of dx11 and auto. Names are
    // case-sensitive: "Metal" is not recognised and gives software, although the default for that
    // field is automatic, and "FAIL" gives fallback 0.
    const runner_config c = read_text(
        "project=p\ngraphics_backend=d3d11\ngraphics_backend_windows=automatic\ngraphics_backend_macos=Metal\n"
        "graphics_backend_fallback=FAIL\n");
    EXPECT_EQ(c.graphics, (renderer::render_driver_options{renderer::dx11, renderer::automatic, renderer::software, 0}));
    // Writing uses the one canonical name, so a file that said d3d11 comes out with dx11.
    ASSERT_TRUE(write_runner_config(file(), c));
    EXPECT_NE(read_file(file()).find("graphics_backend=dx11\n"), std::string::npos);
    EXPECT_EQ(read_text("project=p\ngraphics_backend_fallback=fail\n").graphics.fallback, 1);
}

TEST_F(RunnerConfig, ReadingStartsFromTheDefaultsNotFromTheGivenRecord) {
    runner_config c;
    // The record is filled with values that differ from the defaults, so a field the reader failed
    // to reset would show in the comparison.
    c.exported_audio_mix = "old.wav";
    c.render_settings = {2, 8, 8, 4, 5, 6, 7, 8};
    c.graphics = {renderer::dx11, renderer::dx11, renderer::metal, 1};
    c.render_width_override = 640;
    c.render_height_override = 480;
    c.log_to_file = true;
    write_file(file(), "project=p\n");
    ASSERT_TRUE(read_runner_config(file(), &c));
    runner_config expected;
    expected.project = "p";
    EXPECT_EQ(c, expected);
    // Pins the defaults as numbers. The comparison above cannot notice a changed default, because
    // expected is built from the same defaults.
    EXPECT_EQ(c.render_settings, (renderer::render_backend_settings{0, 32, 32, 0, 64, 64, 16, 64}));
    EXPECT_EQ(c.graphics, (renderer::render_driver_options{renderer::software, renderer::automatic,
                                                           renderer::automatic, 0}));
}

TEST_F(RunnerConfig, FailuresLeaveTheRecordAlone) {
    runner_config original;
    original.project = "keep.txt";
    original.log_to_file = true;

    // Valid lines without a project: a reader that stored values straight into the caller's record
    // would already have changed it before finding the project missing.
    write_file(file(), "exported_audio_mix=a.wav\nrender_backend=parallel_tile\nlog_to_file=true\n");
    runner_config c = original;
    std::string error;
    EXPECT_FALSE(read_runner_config(file(), &c, &error));
    EXPECT_EQ(error, "runner config is missing project=...");
    EXPECT_EQ(c, original);

    // A project key with an empty value counts as missing and gives the same message.
    write_file(file(), "project=\n");
    EXPECT_FALSE(read_runner_config(file(), &c, &error));
    EXPECT_EQ(error, "runner config is missing project=...");

    EXPECT_FALSE(read_runner_config(folder / "absent.txt", &c, &error));
    EXPECT_EQ(error, "could not open config file (No such file or directory)");
    EXPECT_FALSE(read_runner_config(folder, &c, &error));
    EXPECT_EQ(error, "could not open config file (not a regular file)");
    // file() still holds the empty project, so this message shows that a null output is reported
    // ahead of what is wrong with the file.
    EXPECT_FALSE(read_runner_config(file(), nullptr, &error));
    EXPECT_EQ(error, "null config output");
    EXPECT_EQ(c, original);
    EXPECT_FALSE(read_runner_config(folder / "absent.txt", &c));  // the error string is optional
}

// A byte order mark before the first key is read past; a FIFO in the file's place is refused, not
// waited on.
TEST_F(RunnerConfig, ByteOrderMarkAndFifo) {
    // The last hex escape ends at the 'p' only because p is not a hex digit; a key starting with a
    // to f would need the literal split in two. If the mark stayed on the key, the read would fail
    // for a missing project.
    const runner_config c = read_text("\xEF\xBB\xBFproject=projects/demo.qdy.txt\r\nlog_to_file=true\n");
    EXPECT_EQ(c.project, "projects/demo.qdy.txt");
    EXPECT_TRUE(c.log_to_file);

    // Opening a FIFO for reading normally blocks until a writer opens it, so a reader that simply
    // opened the path could hang here.
    velmar::gamedev::testing::fifo_guard fifo(folder / "fifo.qdy.txt");
    ASSERT_TRUE(fifo.made());
    runner_config untouched;
    std::string error;
    EXPECT_FALSE(read_runner_config(fifo.path(), &untouched, &error));
    EXPECT_EQ(error, "could not open config file (not a regular file)");
    EXPECT_FALSE(fifo.had_to_release()) << "the read waited for a writer";

    // The size is refused before the file is read.
    write_file(file(), "project=p\n");
    // Grows the file with zero bytes to one byte past the limit. It still begins with a valid
    // project line, so only the size can be the reason for refusal.
    std::filesystem::resize_file(file(), max_runner_config_bytes + 1);
    EXPECT_FALSE(read_runner_config(file(), &untouched, &error));
    EXPECT_EQ(error, "could not open config file (the file is larger than 1 MiB)");
}

TEST_F(RunnerConfig, WriteFailuresKeepTheOldFile) {
    runner_config c;
    c.project = "p";
    std::string error;
    // The writer does not create missing parent folders; it fails and names the path with the
    // system's reason.
    const std::filesystem::path nowhere = folder / "no" / "such" / "dir" / "cfg.txt";
    EXPECT_FALSE(write_runner_config(nowhere, c, &error));
    EXPECT_EQ(error, "could not open config file for writing: " + nowhere.string() + ": No such file or directory");
    EXPECT_FALSE(write_runner_config(folder, c, &error));
    EXPECT_EQ(error, "could not open config file for writing: " + folder.string() + ": Is a directory");

    // Replacing an existing file leaves no temporary behind.
    write_file(file(), "project=old\n");
    ASSERT_TRUE(write_runner_config(file(), c, &error));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++entries;
    // The one entry is file() itself. Anything the failed writes above had left in this folder
    // would be counted too.
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(read_file(file()).substr(0, 10), "project=p\n");
}

// The configuration shipped in Resources/ points the runner at the sample.
TEST(ShippedRunnerConfig, ReadsBackWithTheSampleAndSoftwareDrawing) {
    // Without the variable the path is relative, so the test then has to run from the folder that
    // contains Resources.
    const char* root = std::getenv("TINDREL_SOURCE_DIR");
    const std::filesystem::path resources = std::filesystem::path(root ? root : ".") / "Resources";
    runner_config c;
    std::string error;
    ASSERT_TRUE(read_runner_config(resources / "config/runner_config.qdy.txt", &c, &error)) << error;

    runner_config expected;
    expected.project = "projects/sample_demo.qdy.txt";
    expected.render_settings.mode = 3;  // parallel_tile
    // These four equal the reader's defaults. Naming them means that a changed default fails here
    // unless the shipped file states the value itself.
    expected.graphics.backend = renderer::software;
    expected.graphics.backend_windows = renderer::automatic;
    expected.graphics.backend_macos = renderer::automatic;
    expected.graphics.fallback = 0;
    EXPECT_EQ(c, expected);
    // The project path is taken relative to Resources, not to the config folder that holds the
    // file.
    EXPECT_TRUE(std::filesystem::is_regular_file(resources / c.project)) << c.project;
}

}  // namespace
}  // namespace velmar::gamedev::core
