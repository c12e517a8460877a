/*
 * Checks the rules for video export settings: the default values, the messages validation returns,
 * the number of frames for a duration and the bit rate chosen for the encoder. Each of the last
 * three is driven by a table whose rows hold an input and the exact result. Validation rows start
 * from one valid set of options and change only what the row is about, so an unexpected message
 * points at that change. The capability list is passed in, so the results do not depend on the
 * encoders of the machine running the tests.
 */
#include "platform/mp4_video_writer.h"
#include "platform/video_export_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace velmar::gamedev::engine::video_export {
namespace {

using runtime::video_encoder_capability;
using caps = std::vector<video_encoder_capability>;

// These texts are compared whole with what validate_options returns, so a changed word or full
// stop there fails the rows that expect it.
constexpr char no_path[] = "Select an output file.";
constexpr char too_small[] = "Video dimensions must be at least 16 x 16 pixels.";
constexpr char too_big[] = "Video dimensions cannot exceed 16384 pixels.";
constexpr char odd[] = "Video dimensions must be even numbers.";
constexpr char bad_fps[] = "Frame rate must be between 1 and 240 FPS.";
constexpr char bad_rate[] = "Audio sample rate must be between 8000 and 192000 Hz.";
constexpr char bad_channels[] = "Native video export supports mono or stereo audio.";
constexpr char bad_container[] = "The selected codec is not compatible with the output container.";
constexpr char bad_extension[] = "The output file extension does not match the selected container.";
constexpr char unavailable[] = "The selected codec is unavailable on this system.";
constexpr char no_hardware[] = "The selected codec has no hardware encoder on this system.";
constexpr char no_software[] = "The selected codec has no software encoder on this system.";

// H.264 in software only, HEVC in hardware only, ProRes never: what each availability rule needs.
const caps machine = {{0, true, false, true}, {1, true, true, false}, {2, false, false, false}};

// One row of the validation table. The change is applied to options that already pass on the
// machine list, and expected holds the messages in the order they must come back; an empty list
// means the options are valid.
struct rule_case {
    const char* name;
    std::function<void(options&)> change;
    caps capabilities;
    std::vector<std::string> expected;
};

// The tables below set only some fields and rely on these values for the rest. The validation
// rows, for example, need a default codec and container that fit together and a size and rate
// within bounds.
TEST(VideoExportOptions, DefaultsMatchTheRecord) {
    const options o;
    EXPECT_TRUE(o.output_path.empty());
    EXPECT_EQ(o.width, 1920);
    EXPECT_EQ(o.height, 1080);
    EXPECT_EQ(o.fps, 60);
    EXPECT_EQ(o.container, 0);
    EXPECT_EQ(o.codec, 0);
    EXPECT_EQ(o.encoder, 0);
    EXPECT_EQ(o.quality, 2);
    EXPECT_TRUE(o.include_audio);
    EXPECT_EQ(o.sample_rate, 48000);
    EXPECT_EQ(o.channels, 2);
}

TEST(VideoExportOptions, EveryFailingRuleReportsInTableOrder) {
    // Neighbouring rows separate rules that are easily confused. A width of 16385 with a height of
    // 8 breaks the upper and lower bounds together, and each message still appears once. The width
    // -3 has to count as odd although -3 % 2 is -1 in C++, so a test for a remainder of 1 would
    // miss it. The path out/.mp4 has no extension, because std::filesystem takes a leading dot as
    // part of the name.
    const std::vector<rule_case> cases = {
        {"defaults with movie.mp4", [](options&) {}, machine, {}},
        {"empty path never judges the extension", [](options& o) { o.output_path.clear(); }, machine, {no_path}},
        {"odd width only", [](options& o) { o.width = 17; }, machine, {odd}},
        {"15 is small and odd", [](options& o) { o.height = 15; }, machine, {too_small, odd}},
        {"16386 only too big", [](options& o) { o.width = 16386; }, machine, {too_big}},
        {"both bounds at once", [](options& o) { o.width = 16385; o.height = 8; }, machine, {too_small, too_big, odd}},
        {"negative odd size", [](options& o) { o.width = -3; }, machine, {too_small, odd}},
        {"edges pass", [](options& o) { o.width = 16; o.height = 16384; o.fps = 240; o.sample_rate = 192000; }, machine, {}},
        {"fps 0", [](options& o) { o.fps = 0; }, machine, {bad_fps}},
        {"fps 241", [](options& o) { o.fps = 241; }, machine, {bad_fps}},
        {"rate 7999", [](options& o) { o.sample_rate = 7999; }, machine, {bad_rate}},
        {"rate 192001 and 3 channels", [](options& o) { o.sample_rate = 192001; o.channels = 3; }, machine,
         {bad_rate, bad_channels}},
        {"no channels", [](options& o) { o.channels = 0; }, machine, {bad_channels}},
        {"audio off ignores its values", [](options& o) { o.include_audio = false; o.channels = 6; o.sample_rate = 0; },
         machine, {}},
        {"ProRes in MPEG-4", [](options& o) { o.codec = 2; }, machine, {bad_container, unavailable}},
        {"ProRes in QuickTime", [](options& o) { o.codec = 2; o.container = 1; o.output_path = "movie.mov"; }, machine,
         {unavailable}},
        {"H.264 in QuickTime", [](options& o) { o.container = 1; o.output_path = "movie.mov"; }, machine, {bad_container}},
        {"QuickTime named .mp4", [](options& o) { o.container = 1; }, machine, {bad_container, bad_extension}},
        {"unknown container wants .mp4", [](options& o) { o.container = 5; }, machine, {bad_container}},
        {"upper-case extension is the container's", [](options& o) { o.output_path = "out/MOVIE.MP4"; }, machine, {}},
        {"mixed-case .Mov in QuickTime", [](options& o) { o.container = 1; o.codec = 2; o.output_path = "a.Mov"; },
         machine, {unavailable}},
        {"only the extension", [](options& o) { o.output_path = "out/.mp4"; }, machine, {bad_extension}},
        {"no extension", [](options& o) { o.output_path = "out/movie"; }, machine, {bad_extension}},
        {"hardware asked, software only", [](options& o) { o.encoder = 1; }, machine, {no_hardware}},
        {"software asked, software present", [](options& o) { o.encoder = 2; }, machine, {}},
        {"software asked, hardware only", [](options& o) { o.codec = 1; o.encoder = 2; }, machine, {no_software}},
        {"automatic takes either", [](options& o) { o.codec = 1; }, machine, {}},
        {"unknown codec has no entry", [](options& o) { o.codec = 7; }, machine, {unavailable}},
        {"missing entry", [](options& o) { o.codec = 1; }, caps{{0, true, false, true}}, {unavailable}},
        {"unavailable entry skips the encoder rules", [](options& o) { o.encoder = 1; },
         caps{{0, false, false, false}}, {unavailable}},
        {"no list judges no availability", [](options& o) { o.codec = 2; o.container = 1; o.output_path = "a.mov"; },
         caps{}, {}},
        {"everything wrong",
         [](options& o) {
             // Every rule that can fail together does so here. The extension message is absent
             // because the path is empty, and the encoder messages are absent because the codec is
             // unavailable. The width 15 accounts for two messages, too small and odd.
             o.output_path.clear();
             o.width = 15;
             o.fps = -1;
             o.sample_rate = 1;
             o.channels = 9;
             o.codec = 2;
         },
         machine, {no_path, too_small, odd, bad_fps, bad_rate, bad_channels, bad_container, unavailable}},
    };
    for (const auto& c : cases) {
        options o;
        // The path is set before the change runs, since the default one is empty and would add its
        // own message to every row. A row that needs another path overwrites it.
        o.output_path = "out/movie.mp4";
        c.change(o);
        // Comparing whole vectors catches a missing, extra or misplaced message alike.
        EXPECT_EQ(validate_options(o, c.capabilities), c.expected) << c.name;
    }
}

TEST(VideoExportOptions, FrameCountRoundsUpAndRefusesWhatIsNotATime) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The expected result when the product does not fit. Converting a double beyond the 64-bit
    // range to an integer is undefined in C++, so the limit has to be applied before the
    // conversion.
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    // A part of a frame counts as a whole one: 10.01 s at 30 is 300.3, so 301, and even 1e-300 s
    // gives 1. Zero, negative and non-finite times give 0, as does a rate of zero or less. The
    // 1.8e19 row lies between the signed and unsigned 64-bit maxima, so going through a signed
    // integer would break it.
    const struct {
        double seconds;
        std::int32_t fps;
        std::uint64_t frames;
    } cases[] = {
        {10.0, 30, 300}, {10.01, 30, 301}, {2.5, 24, 60},  {1e-300, 60, 1}, {0.0, 60, 0},     {-1.0, 60, 0},
        {nan, 60, 0},    {inf, 60, 0},     {-inf, 60, 0},  {5.0, 0, 0},     {5.0, -30, 0},    {1e300, 240, most},
        {1.8e19, 1, 18000000000000000000ull},  // still fits 64 bits
    };
    for (const auto& c : cases) EXPECT_EQ(frame_count(c.seconds, c.fps), c.frames) << c.seconds << " s at " << c.fps;
}

TEST(VideoExportOptions, BitRateScalesByCodecQualityAndSizeWithinItsBounds) {
    // The rows fit width * height * fps * 0.1, times the codec and quality factors. For 1920 x
    // 1080 at 60 that is 124416000 * 0.1 = 12441600, and HEVC takes 0.65 of it, 8087040. The
    // ceiling row comes to about 116 billion before limiting, more than 32 bits hold, so the limit
    // has to come before the narrowing.
    const struct {
        std::int32_t codec, quality, width, height, fps;
        std::uint32_t bits;
    } cases[] = {
        {0, 2, 1920, 1080, 60, 12441600},      // the reference figure
        {1, 2, 1920, 1080, 60, 8087040},       // HEVC at 0.65
        {0, 0, 1280, 720, 30, 1244160},        // quality 0 at 0.45
        {0, 1, 1280, 720, 30, 2073600},        // quality 1 at 0.75
        {0, 3, 3840, 2160, 60, 74649600},      // quality 3 at 1.5
        {0, 9, 1920, 1080, 60, 12441600},      // unknown quality counts as 2
        {2, 2, 1920, 1080, 30, 74649600},      // ProRes at 12
        {0, 2, 64, 36, 30, 500000},            // raised to the floor
        {2, 3, 16384, 16384, 240, 800000000},  // lowered to the ceiling
        {1, 0, 1922, 1082, 25, 1520710},       // 1520710.425 to nearest
    };
    for (const auto& c : cases) {
        // The container keeps its default, so the ProRes rows pair it with a codec that validation
        // rejects; the bit rate is expected all the same.
        options o;
        o.codec = c.codec;
        o.quality = c.quality;
        o.width = c.width;
        o.height = c.height;
        o.fps = c.fps;
        EXPECT_EQ(runtime::mp4_video_bit_rate(o), c.bits) << c.codec << " " << c.quality << " " << c.width;
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::video_export
