// Texture and colour preset files: round trips, the reader's tolerance (missing and unknown keys, unknown
// parameter types, CR LF), its errors (naming the line, changing nothing), the size cap, failed saves,
// and truncated and byte-mutated copies of good files.

#include "engine/gui/asset_editors/texture_preset_file.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace eg = velmar::gamedev::engine::gui;
namespace engine = velmar::gamedev::engine;
namespace fs = std::filesystem;
using P = engine::parameter;

// Saves and loads presets as real files in a temporary folder that is created before each test and
// deleted after it. A test either writes a sample record and reads it back, or puts hand-made text
// on disk and reads that into a record that already holds values. It then compares the outcome,
// the exact error text and the record. The sample functions build the same values on each call, so
// a fresh call serves as the expected "unchanged" state after a refused read.
struct preset_fixture : ::testing::Test {
    fs::path folder;

    void SetUp() override {
        // The test name keeps tests of this fixture out of each other's folders; the seed alone is
        // the same for a whole run.
        folder = fs::temp_directory_path() /
                 ("tindrel-presets-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that stopped before TearDown left behind. A folder that does not exist
        // is no error for remove_all.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path write(const std::string& name, const std::string& content) {
        const fs::path p = folder / name;
        // Binary mode puts CR LF, lone line feeds and NUL bytes on disk exactly as given. The
        // stream is a temporary, so it is flushed and closed before the path is returned and a
        // reader can open it at once. An existing file of that name is replaced.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    static std::string read(const fs::path& p) {
        // Binary again, so comparisons see the bytes on disk. A file that cannot be opened gives
        // an empty string, not an error.
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// Values that are easy to lose in text: quotes and backslashes in the path, a negative height,
// floats that need many digits or an exponent, and an empty string. They also differ from the
// reader's defaults, so a record that was reset by mistake shows up.
eg::texture_preset sample_preset() {
    eg::texture_preset p;
    p.template_id = "texture.procedural.plasma";
    p.path = R"(C:\images\"odd" name.png)";
    p.width = 640;
    p.height = -3;
    p.tile_preview = true;
    p.mirror_tiles = false;
    // The order matters: same_params compares by position, and the failed save test replaces
    // params[4], "label", by index.
    p.params = {P{"scale_x", 0.04f}, P{"third", 1.0f / 3.0f}, P{"tiny", 1e-30f}, P{"seed", -7},
                P{"label", std::string("a \"quoted\" \\ back")}, P{"empty", std::string()}};
    return p;
}

// Equal means the same order, names, held types and values. An int 1 and a float 1.0 with the same
// name count as different.
bool same_params(const engine::parameter_list& a, const engine::parameter_list& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Comparing the variant index first is what lets std::get<float> on the other list below
        // run without throwing.
        if (a[i].name != b[i].name || a[i].value.index() != b[i].value.index()) return false;
        if (const auto* f = std::get_if<float>(&a[i].value)) {
            // Floats are compared by their bits, so a value that comes back one rounding step away
            // fails, and so does 0.0 read back as -0.0.
            if (std::bit_cast<std::uint32_t>(*f) != std::bit_cast<std::uint32_t>(std::get<float>(b[i].value))) return false;
        } else if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

bool same_preset(const eg::texture_preset& a, const eg::texture_preset& b) {
    return a.template_id == b.template_id && a.path == b.path && a.width == b.width && a.height == b.height &&
           a.tile_preview == b.tile_preview && a.mirror_tiles == b.mirror_tiles && same_params(a.params, b.params);
}

// A row with nothing but a name. The colour preset functions are expected to pass over it.
eg::texture_parameter_row plain_row(const char* name) {
    eg::texture_parameter_row r;
    r.name = name;
    return r;
}

// The plain row in the middle separates place from index: "Vein" is the second colour row but sits
// at index 2. The quotes in the first caption exercise escaping.
std::vector<eg::texture_parameter_row> colour_rows() {
    return {eg::make_texture_color_row("Base \"Color\"", "color_a", 0.1f, 0.2f, 0.3f),
            plain_row("plain"),
            eg::make_texture_color_row("Vein", "color_b", 1.0f / 3.0f, 0.0f, 1.0f)};
}

TEST_F(preset_fixture, texture_preset_round_trip_keeps_every_value) {
    const eg::texture_preset written = sample_preset();
    std::string error;
    // Neither parent folder exists yet, so the save has to create both.
    const fs::path file = folder / "nested/deeper/p.qdy_texture_preset.txt";
    ASSERT_TRUE(eg::write_texture_preset(file, written, error)) << error;
    EXPECT_TRUE(error.empty());
    const std::string text = read(file);
    // The header is 20 characters plus its line feed, 21 in all, and has to be the very first
    // thing in the file.
    EXPECT_EQ(text.substr(0, 21), "qdy_texture_preset 1\n");
    EXPECT_NE(text.find("param \"scale_x\" float 0.04\n"), std::string::npos);  // %g texts stay
    // Pins the order of these keys and the spelling of flags as 1 and 0, which the reader takes
    // back as numbers.
    EXPECT_NE(text.find("width 640\nheight -3\ntile_preview 1\nmirror_tiles 0\n"), std::string::npos);
    eg::texture_preset read_back;
    ASSERT_TRUE(eg::read_texture_preset(file, read_back, error)) << error;
    EXPECT_TRUE(same_preset(read_back, written));
}

TEST_F(preset_fixture, texture_reader_accepts_missing_and_unknown_keys_and_cr_lf) {
    // Besides the line ends, this covers a blank line before the header, a template id without
    // quotes, and an unknown key whose broken quoting must not matter because the rest of its line
    // is not parsed.
    const fs::path file = write("loose.txt",
                                "\r\nqdy_texture_preset 1\r\n"
                                "template_id texture.procedural.sky\r\n"
                                "comment anything \"unterminated here is skipped\r\n"
                                "param \"flag\" bool 1\r\n"
                                "param \"kept\" int 5\r\n"
                                "\r\n"
                                "mirror_tiles 7\r\n");
    eg::texture_preset p;
    // The read has to replace the parameter list, not add to it, so this entry must be gone
    // afterwards.
    p.params = {P{"stale", 1}};
    std::string error;
    ASSERT_TRUE(eg::read_texture_preset(file, p, error)) << error;
    EXPECT_EQ(p.template_id, "texture.procedural.sky");
    EXPECT_EQ(p.path, "");
    // The file gives no width or height, so both take the default of 1024.
    EXPECT_EQ(p.width, 1024);
    EXPECT_EQ(p.height, 1024);
    EXPECT_FALSE(p.tile_preview);
    // The file says 7: a flag is read as a whole number, and this non-zero value counts as true.
    EXPECT_TRUE(p.mirror_tiles);
    // "flag" has a type the reader does not know and is dropped without failing the file; "kept"
    // after it is still read.
    EXPECT_TRUE(same_params(p.params, {P{"kept", 5}}));
}

TEST_F(preset_fixture, texture_reader_errors_name_the_line_and_change_nothing) {
    struct error_case {
        std::string content;
        std::string error;
    };
    const std::string head = "qdy_texture_preset 1\ntemplate_id \"x\"\npath \"\"\n";
    // Errors inside the file carry the full path, while the "Unsupported" messages below carry
    // just the file name and no line.
    const std::string at = "Preset load failed: " + (folder / "bad.txt").string() + ": ";
    // The number cases cover text, a missing value and values out of range: 99999999999 exceeds
    // the 32-bit limit of 2147483647, and 1e99 is beyond the largest float, about 3.4e38.
    // Unprintable bytes appear in the message as \x01 and \x7F. The last four cases fail on the
    // header, including one whose version stands on the next line.
    const error_case cases[] = {
        {head + "width abc\n", at + "line 4: width 'abc' is not a whole number"},
        {head + "width\n", at + "line 4: missing width"},
        {head + "height 99999999999\n", at + "line 4: height '99999999999' is not a whole number"},
        {head + "tile_preview yes\n", at + "line 4: tile_preview 'yes' is not a whole number"},
        {"qdy_texture_preset 1\ntemplate_id \"open\n", at + "line 2: unterminated quoted string"},
        {head + "param \"f\" float nan\n", at + "line 4: float value 'nan' is not a number"},
        {head + "param \"f\" float 1e99\n", at + "line 4: float value '1e99' is not a number"},
        {head + "param \"f\" float\n", at + "line 4: missing float value"},
        {head + "param \"s\" string \"a\n", at + "line 4: unterminated quoted string"},
        {head + "param \"n\"\n", at + "line 4: parameter 'n' has no type"},
        {head + "param\n", at + "line 4: parameter name: missing text"},
        {head + "param \"f\" int \x01\x7f\n", at + "line 4: int value '\\x01\\x7F' is not a whole number"},
        {"qdy_texture_preset 2\n", "Unsupported texture preset: bad.txt"},
        {"qdy_color_preset 1\n", "Unsupported texture preset: bad.txt"},
        {"", "Unsupported texture preset: bad.txt"},
        {"qdy_texture_preset\n1\n", "Unsupported texture preset: bad.txt"},
    };
    for (const error_case& c : cases) {
        const fs::path file = write("bad.txt", c.content);
        eg::texture_preset p = sample_preset();
        // A non-empty start value proves that the message is replaced, not appended to.
        std::string error = "untouched";
        EXPECT_FALSE(eg::read_texture_preset(file, p, error)) << c.content;
        EXPECT_EQ(error, c.error) << c.content;
        EXPECT_TRUE(same_preset(p, sample_preset())) << c.content;
    }
    std::string error;
    eg::texture_preset p;
    EXPECT_FALSE(eg::read_texture_preset(folder / "none.txt", p, error));
    EXPECT_EQ(error, "Could not read preset: " + (folder / "none.txt").string() + ": No such file or directory");

    // The size cap: a file just over 1 MiB is refused whole, one at the cap reads.
    std::string big = "qdy_texture_preset 1\nwidth 5\n";
    // Pads with blanks after the last line feed until the size is exactly the cap; those blanks
    // must not count as an unfinished line.
    big.resize(eg::max_preset_file_bytes, ' ');
    ASSERT_TRUE(eg::read_texture_preset(write("cap.txt", big), p, error)) << error;
    EXPECT_EQ(p.width, 5);
    big.push_back(' ');
    // Drops the width of 5 from the read above. Otherwise the check for 1024 below could not tell
    // a refused file from an applied one.
    p = {};
    EXPECT_FALSE(eg::read_texture_preset(write("cap.txt", big), p, error));
    EXPECT_EQ(error, "Preset load failed: " + (folder / "cap.txt").string() + ": the file is larger than 1 MiB");
    EXPECT_EQ(p.width, 1024);
}

TEST_F(preset_fixture, failed_saves_report_and_keep_the_last_good_file) {
    std::string error;
    const fs::path file = folder / "keep.txt";
    ASSERT_TRUE(eg::write_texture_preset(file, sample_preset(), error));
    // The bytes of the good save, compared again after the refused saves and once more at the end.
    const std::string good = read(file);

    eg::texture_preset broken = sample_preset();
    // The value is checked before the file is replaced, so the good file from above has to survive
    // this save.
    broken.params.push_back({"bad", std::numeric_limits<float>::infinity()});
    EXPECT_FALSE(eg::write_texture_preset(file, broken, error));
    EXPECT_EQ(error, "Preset save failed: parameter 'bad' is not a finite number");
    broken = sample_preset();
    // The format is one entry per line, so a line break inside a value would split it into two
    // lines when read.
    broken.path = "two\nlines";
    EXPECT_FALSE(eg::write_texture_preset(file, broken, error));
    EXPECT_EQ(error, "Preset save failed: the template id or path holds a line break or a NUL byte");
    broken = sample_preset();
    // The explicit length of 3 keeps the NUL and the "b"; without it the string would end at "a".
    broken.params[4].value = std::string("a\0b", 3);
    EXPECT_FALSE(eg::write_texture_preset(file, broken, error));
    EXPECT_EQ(error, "Preset save failed: parameter 'label' holds a line break or a NUL byte");
    EXPECT_EQ(read(file), good);

    // A folder in the file's place.
    fs::create_directories(folder / "dir.txt" / "inside");
    // The folder in the way is not empty, so the check on "inside" below shows that the save did
    // not clear it to make room.
    EXPECT_FALSE(eg::write_texture_preset(folder / "dir.txt", sample_preset(), error));
    // The expected text is built from the error code, so it follows the wording of the platform's
    // library.
    EXPECT_EQ(error, "Could not write preset: " + (folder / "dir.txt").string() + ": " +
                         std::make_error_code(std::errc::is_a_directory).message());
    EXPECT_TRUE(fs::exists(folder / "dir.txt" / "inside"));
    // A file where a parent folder should be.
    EXPECT_FALSE(eg::write_texture_preset(file / "child.txt", sample_preset(), error));
    // rfind with position 0 tests for a prefix. The rest of the message is left open here because
    // it depends on which step fails.
    EXPECT_EQ(error.rfind("Preset save failed: ", 0), 0u) << error;
    EXPECT_FALSE(eg::write_color_preset(file / "child.txt", colour_rows(), error));
    EXPECT_EQ(error.rfind("Color preset save failed: ", 0), 0u) << error;
    EXPECT_EQ(read(file), good);
}

TEST_F(preset_fixture, colour_preset_round_trip_by_key_and_by_place) {
    std::string error;
    const fs::path file = folder / "c.txt";
    ASSERT_TRUE(eg::write_color_preset(file, colour_rows(), error)) << error;
    // The plain row leaves no entry. One third is written as 0.33333334, which is enough digits to
    // read back as the same float, as the hue check below confirms.
    EXPECT_EQ(read(file),
              "qdy_color_preset 1\ncolor \"Base \\\"Color\\\"\" \"color_a\" 0.1 0.2 0.3\n"
              "color \"Vein\" \"color_b\" 0.33333334 0 1\n");
    std::vector<eg::texture_parameter_row> rows = colour_rows();
    // Both hues are moved away from the saved values first, so the read has to restore them.
    rows[0].hue = rows[2].hue = 0.9f;
    ASSERT_TRUE(eg::read_color_preset(file, rows, error)) << error;
    EXPECT_EQ(rows[0].hue, 0.1f);
    EXPECT_EQ(rows[2].hue, 1.0f / 3.0f);

    // Other keys apply by place among the colour rows; values are clamped.
    const fs::path other = write("o.txt", "qdy_color_preset 1\r\ncolor \"X\" \"k1\" 1.5 -1 0.5\r\nnote skip me\r\n"
                                          "color \"Y\" \"color_a\" 0.25 0.5 0.75\r\n");
    rows = colour_rows();
    ASSERT_TRUE(eg::read_color_preset(other, rows, error)) << error;
    EXPECT_EQ(rows[0].hue, 0.25f);  // its key wins over its place
    EXPECT_EQ(rows[2].hue, 0.25f);  // second colour row, second entry
    // "Vein" alone is now the first colour row and its key is not in the file, so it takes the
    // first entry by place: 1.5, -1 and 0.5 become 1, 0 and 0.5.
    rows = {colour_rows()[2]};
    ASSERT_TRUE(eg::read_color_preset(other, rows, error));
    EXPECT_EQ(rows[0].hue, 1.0f);
    EXPECT_EQ(rows[0].saturation, 0.0f);
    EXPECT_EQ(rows[0].brightness, 0.5f);

    // Rows without colours: a header-only file that changes nothing.
    const std::vector<eg::texture_parameter_row> plain = {plain_row("p")};
    // Having nothing to save is no error, and the longer file from before is replaced down to its
    // header.
    ASSERT_TRUE(eg::write_color_preset(file, plain, error));
    EXPECT_EQ(read(file), "qdy_color_preset 1\n");
    rows = colour_rows();
    ASSERT_TRUE(eg::read_color_preset(file, rows, error));
    EXPECT_EQ(rows[0].hue, 0.1f);
}

TEST_F(preset_fixture, colour_reader_errors_change_nothing) {
    struct error_case {
        std::string content;
        std::string error;
    };
    const std::string at = "Color preset load failed: " + (folder / "c.txt").string() + ": ";
    const error_case cases[] = {
        {"qdy_color_preset 1\ncolor \"A\" \"color_a\" 0.5 0.5\n", at + "line 2: missing brightness"},
        {"qdy_color_preset 1\ncolor \"A\" \"color_a\" x 0 0\n", at + "line 2: hue 'x' is not a number"},
        {"qdy_color_preset 1\n\ncolor \"A\n", at + "line 3: unterminated quoted string"},
        {"qdy_color_preset 3\n", "Unsupported color preset: c.txt"},
        {"qdy_texture_preset 1\n", "Unsupported color preset: c.txt"},
    };
    for (const error_case& c : cases) {
        std::vector<eg::texture_parameter_row> rows = colour_rows();
        std::string error;
        EXPECT_FALSE(eg::read_color_preset(write("c.txt", c.content), rows, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(rows[0].hue, 0.1f);
    }
    std::vector<eg::texture_parameter_row> rows = colour_rows();
    std::string error;
    EXPECT_FALSE(eg::read_color_preset(folder / "none", rows, error));
    EXPECT_EQ(error, "Could not read color preset: " + (folder / "none").string() + ": No such file or directory");
}

// Every prefix and many one-byte changes of good files: each read either succeeds or fails with a
// prefixed message and the untouched record, never anything else.
TEST_F(preset_fixture, truncated_and_mutated_files_fail_cleanly) {
    std::string error;
    ASSERT_TRUE(eg::write_texture_preset(folder / "good.txt", sample_preset(), error));
    ASSERT_TRUE(eg::write_color_preset(folder / "good_c.txt", colour_rows(), error));
    const std::string texture_text = read(folder / "good.txt");
    const std::string colour_text = read(folder / "good_c.txt");
    // The ASSERT macros leave just this lambda, so the loops below go on to the next variant after
    // a failure.
    const auto check_texture = [&](const std::string& content) {
        eg::texture_preset p = sample_preset();
        std::string e;
        // Success is a valid outcome: many changed bytes still give a well-formed file with other
        // values.
        if (eg::read_texture_preset(write("t.txt", content), p, e)) return;
        // The prefix runs up to "line ", so a refusal for any reason other than the header has to
        // name a line.
        ASSERT_TRUE(e.rfind("Preset load failed: " + (folder / "t.txt").string() + ": line ", 0) == 0 ||
                    e.rfind("Unsupported texture preset: ", 0) == 0)
            << e;
        ASSERT_TRUE(same_preset(p, sample_preset()));
    };
    const auto check_colour = [&](const std::string& content) {
        std::vector<eg::texture_parameter_row> rows = colour_rows();
        std::string e;
        if (eg::read_color_preset(write("c.txt", content), rows, e)) {
            // Digits changed to 9 can push a component out of range, and the clamp has to hold for
            // damaged input too. The plain row passes with its defaults.
            for (const eg::texture_parameter_row& r : rows)
                ASSERT_TRUE(r.hue >= 0 && r.hue <= 1 && r.saturation >= 0 && r.brightness <= 1);
            return;
        }
        ASSERT_TRUE(e.rfind("Color preset load failed: " + (folder / "c.txt").string() + ": line ", 0) == 0 ||
                    e.rfind("Unsupported color preset: ", 0) == 0)
            << e;
        ASSERT_EQ(rows[0].hue, 0.1f);
    };
    // The bound is inclusive, so the run goes from the empty file to the complete one.
    for (std::size_t n = 0; n <= texture_text.size(); ++n) check_texture(texture_text.substr(0, n));
    for (std::size_t n = 0; n <= colour_text.size(); ++n) check_colour(colour_text.substr(0, n));
    // The quote and backslash upset quoting, the line feed splits a line, the blank splits a word,
    // and the 9 turns one number into another. Where the byte is already the same, the file stays
    // good and simply reads.
    const char replacements[] = {'"', '\\', '\n', ' ', 'x', '\0', '9'};
    for (std::size_t i = 0; i < texture_text.size(); ++i)
        for (char c : replacements) {
            // A fresh copy each time, so a variant differs from the good file in at most one byte.
            std::string mutated = texture_text;
            mutated[i] = c;
            check_texture(mutated);
        }
    for (std::size_t i = 0; i < colour_text.size(); ++i)
        for (char c : replacements) {
            std::string mutated = colour_text;
            mutated[i] = c;
            check_colour(mutated);
        }
}

// A NUL byte anywhere and a last line the file cut short refuse the whole file, with the file and the
// line: a cut value ("0.1" of "0.15") or key ("para") would otherwise apply as something else or nothing.
TEST_F(preset_fixture, damaged_files_are_refused_whole_with_their_line) {
    using namespace std::string_literals;
    const std::string texture = "qdy_texture_preset 1\ntemplate_id \"texture.procedural.wood_grain\"\nwidth 64\n";
    const std::string last = "param \"grain_scale\" float 0.15";
    const std::string colour = "qdy_color_preset 1\ncolor \"Wood Base\" \"color_a\" 0.1 0.2 0.3\n";
    const std::string colour_last = "color \"Dark Grain\" \"color_b\" 0.4 0.5 0.6";
    const fs::path file = folder / "damaged.txt";
    const std::string nul = "the line holds a NUL byte";
    const std::string cut = "the file ends inside this line: it was cut short";
    struct damage {
        std::string content;
        std::size_t line;
        std::string why;
    };
    // The s suffix keeps the bytes after an embedded NUL. The third case has the NUL on a line
    // with an unknown key, which is refused even though its content would be skipped. In the last
    // case a CR alone does not finish the line.
    std::vector<damage> texture_cases = {
        {texture + "param \"grain\0scale\" float 0.1\n"s, 4, nul},
        {texture + "\0\n"s, 4, nul},
        {texture + "comment \0\n"s + last + "\n", 4, nul},
        {texture + last + "\r", 4, cut},
    };
    for (std::size_t n = 1; n < last.size(); ++n) texture_cases.push_back({texture + last.substr(0, n), 4, cut});
    for (const damage& d : texture_cases) {
        SCOPED_TRACE(d.content);
        eg::texture_preset p = sample_preset();
        std::string error;
        EXPECT_FALSE(eg::read_texture_preset(write("damaged.txt", d.content), p, error));
        EXPECT_EQ(error, fmt::format("Preset load failed: {}: line {}: {}", file.string(), d.line, d.why));
        EXPECT_TRUE(same_preset(p, sample_preset()));
    }
    std::vector<damage> colour_cases = {
        {colour + "color \"Dark\0Grain\" \"color_b\" 0.4 0.5 0.6\n"s, 3, nul},
    };
    for (std::size_t n = 1; n < colour_last.size(); ++n)
        colour_cases.push_back({colour + colour_last.substr(0, n), 3, cut});
    for (const damage& d : colour_cases) {
        SCOPED_TRACE(d.content);
        std::vector<eg::texture_parameter_row> rows = colour_rows();
        std::string error;
        EXPECT_FALSE(eg::read_color_preset(write("damaged.txt", d.content), rows, error));
        EXPECT_EQ(error, fmt::format("Color preset load failed: {}: line {}: {}", file.string(), d.line, d.why));
        EXPECT_EQ(rows[0].hue, 0.1f);
    }
    // Whole, the same files read; blanks after the last line feed are no line.
    eg::texture_preset p;
    std::string error;
    // The same last line now ends in a line feed and reads; the blanks and tab after it are
    // ignored.
    ASSERT_TRUE(eg::read_texture_preset(write("damaged.txt", texture + last + "\n  \t"), p, error)) << error;
    ASSERT_EQ(p.params.size(), 1u);
    EXPECT_EQ(p.params[0], (P{"grain_scale", 0.15f}));
    std::vector<eg::texture_parameter_row> rows = colour_rows();
    ASSERT_TRUE(eg::read_color_preset(write("damaged.txt", colour + colour_last + "\r\n"), rows, error)) << error;
    // The key "color_b" belongs to the row at index 2, and its entry is the line that was cut
    // short above.
    EXPECT_EQ(rows[2].hue, 0.4f);
}

// What the texture editor loads must apply whole: a template it offers, sides it can build and every
// parameter a number of that template's, given once. Each refusal names the file and the line.
TEST_F(preset_fixture, a_preset_to_apply_fits_its_template) {
    using namespace std::string_literals;
    const std::string head = "qdy_texture_preset 1\n";
    const std::string wood = "template_id \"texture.procedural.wood_grain\"\n";
    // The parameter names and types here are ones the wood grain template takes. The misfit cases
    // below each break a single rule against the same template or header.
    const std::string good = head + wood + "width 512\nheight 256\nparam \"grain_scale\" float 0.1\n" +
                             "param \"color_b_s\" float 0.5\nparam \"post_warp_mode\" int 2\n";
    const fs::path file = folder / "fit.txt";
    eg::texture_preset p;
    std::string error;
    ASSERT_TRUE(eg::read_texture_preset_to_apply(write("fit.txt", good), p, error)) << error;
    EXPECT_EQ(p.template_id, "texture.procedural.wood_grain");
    EXPECT_EQ(p.width, 512);
    EXPECT_TRUE(same_params(p.params, {P{"grain_scale", 0.1f}, P{"color_b_s", 0.5f}, P{"post_warp_mode", 2}}));
    // The lenient rules stay: unknown keys and types are skipped, missing values keep their defaults.
    p = {};
    // The name is valid for the template but its type is unknown, so the entry is dropped before
    // any fit check could object.
    ASSERT_TRUE(eg::read_texture_preset_to_apply(
        write("fit.txt", head + "note x\n" + wood + "param \"grain_scale\" bool 1\n"), p, error))
        << error;
    EXPECT_EQ(p.width, 1024);
    EXPECT_TRUE(p.params.empty());

    struct misfit {
        std::string content;
        std::string error;
    };
    const std::string at = "Preset load failed: " + file.string() + ": ";
    const misfit cases[] = {
        {head + "template_id \"texture.procedural.wood\xFF\xFE_grain\"\n",
         at + "line 2: template 'texture.procedural.wood\\xFF\\xFE_grain' is not one the editor knows"},
        {head + "\ntemplate_id \"\"\n", at + "line 3: template '' is not one the editor knows"},
        {head + "width 64\n", at + "the preset names no template"},
        {head + wood + "width 65536\nheight 65536\n", at + "line 3: width 65536 is outside 1 to 16384"},
        {head + wood + "height 0\n", at + "line 3: height 0 is outside 1 to 16384"},
        {head + wood + "param \"grain_scael\" float 0.1\n",
         at + "line 3: parameter 'grain_scael' is not one of template 'texture.procedural.wood_grain'"},
        {head + wood + "param \"grain_scale\" string \"0.1\"\n",
         at + "line 3: parameter 'grain_scale' holds text where the template takes a number"},
        {head + wood + "param \"grain_scale\" float 0.1\nwidth 8\nparam \"grain_scale\" float 0.2\n",
         at + "line 5: parameter 'grain_scale' is given a second time (first on line 3)"},
        {head + "template_id \"texture.file\"\nparam \"grain_scale\" float 0.1\n",
         at + "line 3: parameter 'grain_scale' is not one of template 'texture.file'"},
    };
    for (const misfit& m : cases) {
        SCOPED_TRACE(m.content);
        // Clears the record so that the check against an empty preset holds for each case by
        // itself.
        p = {};
        EXPECT_FALSE(eg::read_texture_preset_to_apply(write("fit.txt", m.content), p, error));
        EXPECT_EQ(error, m.error);
        EXPECT_TRUE(same_preset(p, {}));
    }
}

TEST(preset_parameter, reads_each_type_and_drops_unknown_ones) {
    struct parameter_case {
        const char* text;
        eg::preset_parameter_status status;
        P value;
    };
    // The text is what follows "param" on a line. The name may be bare or quoted, a trailing blank
    // is allowed, and 1.5 read as an int loses its fraction and gives 1. An unknown type is
    // dropped, which is not a failure, while a known type without a value is.
    const parameter_case cases[] = {
        {R"("a" int -12)", eg::preset_parameter_status::read, P{"a", -12}},
        {R"("b b" float 2.5e-3 )", eg::preset_parameter_status::read, P{"b b", 2.5e-3f}},
        {R"("c" string "x \"y\" \\z")", eg::preset_parameter_status::read, P{"c", std::string("x \"y\" \\z")}},
        {R"(bare string word)", eg::preset_parameter_status::read, P{"bare", std::string("word")}},
        {R"("d" bool 1)", eg::preset_parameter_status::dropped, P{}},
        {R"("e" int 1.5)", eg::preset_parameter_status::read, P{"e", 1}},
        {R"("f" int)", eg::preset_parameter_status::failed, P{}},
    };
    for (const parameter_case& c : cases) {
        P out;
        std::string error;
        EXPECT_EQ(eg::read_preset_parameter(c.text, out, error), c.status) << c.text;
        // The output is compared for successful reads; what it holds after a dropped or failed one
        // is not pinned here.
        if (c.status == eg::preset_parameter_status::read) {
            EXPECT_EQ(out, c.value) << c.text;
        }
    }
}

}  // namespace
