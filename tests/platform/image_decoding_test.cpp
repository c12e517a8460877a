/*
 * Checks that image files and byte buffers decode to RGBA8 pixels, and that what cannot be decoded
 * gives null pixels, zero sizes and a reason. The tests that need files write them into a scratch
 * folder and go through the path functions; the others hand bytes to the decoder through a small
 * owning wrapper. Pixel buffers belong to the caller and are released with std::free, so each
 * successful load is paired with one. Reasons are mostly compared by their first words, which
 * makes those words part of what the decoder must keep stable.
 */
#include "platform/image_decoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/logger.h"
#include "platform/hostile_images.h"
#include "platform/scratch_folder_test.h"
#include "platform/test_png_writer.h"

namespace velmar::gamedev::runtime {
namespace {

namespace fs = std::filesystem;

// The base class supplies dir, the folder the tests put their files in; the name passed up is the
// one given to that folder.
class ImageDecoding : public testing::scratch_folder_test {
protected:
    ImageDecoding() : scratch_folder_test("tindrel_image_decoding") {}
};

TEST_F(ImageDecoding, RgbaPngKeepsEveryChannel) {
    // Eight pixels of four bytes make the 32 compared below. Most alphas are below 255, so forcing
    // alpha to opaque or multiplying the colours by it would change the result.
    const std::vector<std::uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0,  255, 0,  10, 20, 30, 40,
                                              1,   2, 3, 4,   5, 6,   7, 8,   9, 10, 11,  12, 13, 14, 15, 16};
    const fs::path file = dir / "rgba.png";
    testing::write_test_png(file, 4, 2, 6, pixels);
    core::pixel_data image = load_image_rgba(file.string().c_str());
    // ASSERT rather than EXPECT: a null buffer must end the test here, before the comparison reads
    // from it.
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(image.pixels, image.pixels + 32), pixels);
    std::free(image.pixels);
}

TEST_F(ImageDecoding, RgbPngGetsOpaqueAlphaAndUtf8PathsOpen) {
    // The escapes are the two UTF-8 bytes of an a-umlaut. The hex escape ends at the u because
    // that is not a hex digit.
    const fs::path file = dir / "b\xC3\xA4ume.png";
    testing::write_test_png(file, 2, 1, 2, {9, 8, 7, 6, 5, 4});
    core::pixel_data image = load_image_rgba(file.string().c_str());
    ASSERT_NE(image.pixels, nullptr);
    const std::vector<std::uint8_t> expected = {9, 8, 7, 255, 6, 5, 4, 255};
    EXPECT_EQ(std::vector<std::uint8_t>(image.pixels, image.pixels + 8), expected);
    std::free(image.pixels);
}

// Palette and grey images come out as RGBA8, opaque where the file has no alpha.
TEST_F(ImageDecoding, PaletteAndGreyPngsBecomeOpaqueRgba) {
    const fs::path indexed = dir / "indexed.png";
    // Colour type 3 stores indices into the RGB triples of the last argument. The indices 2, 0, 1
    // are out of order on purpose of the check: index 2 must give 7, 8, 9 first, so a decoder that
    // copied the palette straight through would fail.
    testing::write_test_png(indexed, 3, 1, 3, {2, 0, 1}, {200, 10, 20, 30, 40, 50, 7, 8, 9});
    core::pixel_data image = load_image_rgba(indexed.string().c_str());
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(image.pixels, image.pixels + 12),
              (std::vector<std::uint8_t>{7, 8, 9, 255, 200, 10, 20, 255, 30, 40, 50, 255}));
    // Freed before image is assigned again below, since the record is overwritten and the first
    // buffer would leak.
    std::free(image.pixels);

    const fs::path grey = dir / "grey.png";
    testing::write_test_png(grey, 2, 1, 0, {17, 230});
    image = load_image_rgba(grey.string().c_str());
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(image.pixels, image.pixels + 8),
              (std::vector<std::uint8_t>{17, 17, 17, 255, 230, 230, 230, 255}));
    std::free(image.pixels);
}

TEST_F(ImageDecoding, FailuresGiveAnEmptyRecord) {
    const fs::path garbage = dir / "garbage.png";
    {
        // The inner scope closes the stream, so the bytes are on disk before the loader opens the
        // file.
        std::ofstream out(garbage, std::ios::binary);
        out << "not an image at all";
    }
    const fs::path truncated = dir / "truncated.png";
    {
        std::ofstream out(truncated, std::ios::binary);
        // The length is given because the text holds zero bytes. 8 signature bytes, 4 length bytes
        // and the 4-letter tag make 16, so the file stops just before the 13 header bytes it
        // announces.
        out.write("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    }
    const fs::path zero = dir / "zero.png";
    testing::write_test_png(zero, 0, 0, 6, {});
    const fs::path huge = dir / "huge.png";
    testing::write_test_png(huge, 20000, 1, 6, {});
    // The last entry is the scratch folder itself: a path that exists but is no regular file must
    // fail like a missing one.
    for (const fs::path& p : {dir / "missing.png", garbage, truncated, zero, huge, dir}) {
        const core::pixel_data image = load_image_rgba(p.string().c_str());
        EXPECT_EQ(image.pixels, nullptr) << p;
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
    }
    const core::pixel_data none = load_image_rgba(nullptr);
    EXPECT_EQ(none.pixels, nullptr);
}

// The check the pickers make before taking a file: a whole decode, with the reason a refusal shows.
TEST_F(ImageDecoding, DecodesCheckAnswersWithTheDecodersReason) {
    const fs::path good = dir / "good.png";
    testing::write_test_png(good, 2, 1, 2, {9, 8, 7, 6, 5, 4});
    const fs::path text = dir / "fake.png";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is checked.
    std::ofstream(text) << "these are words, not a picture";
    const fs::path empty = dir / "empty.png";
    std::ofstream(empty).close();
    const fs::path huge = dir / "huge.png";
    testing::write_test_png(huge, 20000, 1, 6, {});
    struct row {
        fs::path file;
        bool decodes;
        std::string reason;  // its start
    } rows[] = {
        {good, true, ""},
        {text, false, "unknown or damaged image format"},
        {empty, false, "empty file"},
        {huge, false, "image size 20000 x 1 is larger than 16384 pixels a side"},
        {dir / "missing.png", false, "No such file or directory"},
        {dir, false, "not a regular file"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file.string());
        std::string reason;
        EXPECT_EQ(image_file_decodes(r.file.string().c_str(), &reason), r.decodes);
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test that leaves the rest of the message free.
        EXPECT_EQ(reason.rfind(r.reason, 0), 0u) << reason;
        EXPECT_EQ(reason.empty(), r.decodes);
    }
    // The reason argument may be left out, and a null path is answered with false.
    EXPECT_FALSE(image_file_decodes(nullptr));
    EXPECT_FALSE(image_file_decodes(""));
}

// Decodes a buffer and owns the pixels until it goes out of scope, so tests can leave early
// through ASSERT without leaking. A refused image has null pixels, which std::free accepts.
struct decoded {
    core::pixel_data image;
    std::string reason;
    explicit decoded(const std::vector<std::uint8_t>& bytes) {
        image = decode_image_rgba(bytes.data(), bytes.size(), &reason);
    }
    ~decoded() { std::free(image.pixels); }
    // Needs a decoded image and coordinates inside it, as nothing is checked here. Rows are
    // tightly packed: in a 16-wide image, pixel (13, 5) starts at byte (5 * 16 + 13) * 4 = 372.
    std::vector<std::uint8_t> pixel(int x, int y) const {
        const std::uint8_t* p = image.pixels + (static_cast<std::size_t>(y) * image.width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

// Finds the file under TINDREL_SOURCE_DIR, or under the working directory when that is unset. A
// missing file records a failure but still returns an empty vector, so callers go on to their own
// checks. The stream-buffer iterators keep whitespace bytes, which formatted reading would skip.
std::vector<std::uint8_t> fixture(const char* name) {
    const char* root = std::getenv("TINDREL_SOURCE_DIR");
    const fs::path path = fs::path(root != nullptr ? root : ".") / "tests/platform/fixtures" / name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files that made the old decoder allocate gigabytes or read through a null pointer: each is refused
// before any large allocation with a reason, or decodes correctly.
TEST(HostileImages, RefusedBeforeAllocatingWithAReason) {
    struct hostile_case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    // The two oversized PNG headers reach different checks: 16000 a side is within the 16384 limit
    // and is refused for the pixels the file cannot hold, while 16385 is one past the limit.
    const hostile_case cases[] = {
        {"IDAT claiming 1.4 GB", testing::png_with_huge_idat_length(), "PNG data: "},
        {"27-byte TGA claiming 11328 x 12808", testing::truncated_tga_claiming_huge_size(),
         "image header claims more pixels than the file can hold"},
        {"PNG header 16000 x 16000 over one pixel of data", testing::png_claiming_size(16000, 16000),
         "PNG header claims more pixels than the file can hold"},
        {"PNG header above the side limit", testing::png_claiming_size(16385, 1), "PNG header: "},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "unknown or damaged image format"},
        {"empty", {}, "empty file"},
    };
    // Pins the builders' sizes: 33 bytes of signature and IHDR padded to 75, and an 18-byte TGA
    // header plus 9 bytes.
    EXPECT_EQ(testing::png_with_huge_idat_length().size(), 75u);
    EXPECT_EQ(testing::truncated_tga_claiming_huge_size().size(), 27u);
    for (const hostile_case& c : cases) {
        const decoded d(c.bytes);
        EXPECT_EQ(d.image.pixels, nullptr) << c.name;
        EXPECT_EQ(d.image.width, 0) << c.name;
        EXPECT_EQ(d.reason.rfind(c.reason, 0), 0u) << c.name << ": " << d.reason;
    }
}

// PNG image data is the concatenation of its IDAT chunks, so an empty one adds nothing and must
// not be taken for the end of the data.
TEST(HostileImages, EmptyFirstIdatDecodesTheImage) {
    const std::vector<std::uint8_t> rgba = {10, 20, 30, 255, 40, 50, 60, 70};
    const decoded d(testing::png_with_empty_first_idat(2, 1, rgba));
    ASSERT_NE(d.image.pixels, nullptr) << d.reason;
    EXPECT_EQ(std::vector<std::uint8_t>(d.image.pixels, d.image.pixels + 8), rgba);
}

TEST(JpegDecoding, BaselineAndProgressiveGiveOpaqueRgba) {
    for (const char* name : {"two_colours_baseline.jpg", "two_colours_progressive.jpg"}) {
        const decoded d(fixture(name));
        ASSERT_NE(d.image.pixels, nullptr) << name << ": " << d.reason;
        EXPECT_EQ(d.image.width, 16);
        EXPECT_EQ(d.image.height, 8);
        // The left half was (240, 30, 40), the right (20, 200, 40); quality 95 keeps them close.
        const std::vector<std::uint8_t> left = d.pixel(2, 3);
        const std::vector<std::uint8_t> right = d.pixel(13, 5);
        EXPECT_NEAR(left[0], 240, 8);
        EXPECT_NEAR(left[1], 30, 8);
        EXPECT_NEAR(right[0], 20, 8);
        EXPECT_NEAR(right[1], 200, 8);
        EXPECT_EQ(left[3], 255);
        EXPECT_EQ(right[3], 255);
    }
}

TEST(JpegDecoding, TruncatedOrOversizedFilesAreRefused) {
    const std::vector<std::uint8_t> whole = fixture("two_colours_baseline.jpg");
    ASSERT_GT(whole.size(), 400u);
    // Cut a few bytes into the entropy-coded data: the rest would only be guessed.
    std::size_t scan = 0;
    for (std::size_t i = 0; i + 3 < whole.size() && scan == 0; ++i)
        if (whole[i] == 0xFF && whole[i + 1] == 0xDA) scan = i + 2 + (whole[i + 2] << 8 | whole[i + 3]);
    ASSERT_GT(scan, 0u);
    ASSERT_LT(scan + 4, whole.size() - 2);
    const decoded cut(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(scan + 4)));
    EXPECT_EQ(cut.image.pixels, nullptr);
    EXPECT_EQ(cut.reason.rfind("JPEG data: ", 0), 0u) << cut.reason;
    // The same data under a frame header claiming 16384 x 16384.
    std::vector<std::uint8_t> big = whole;
    bool patched = false;
    for (std::size_t i = 0; i + 8 < big.size(); ++i) {
        if (big[i] == 0xFF && big[i + 1] == 0xC0) {
            big[i + 5] = 0x40, big[i + 6] = 0x00, big[i + 7] = 0x40, big[i + 8] = 0x00;
            patched = true;
            break;
        }
    }
    ASSERT_TRUE(patched);
    const decoded huge(big);
    EXPECT_EQ(huge.image.pixels, nullptr);
    EXPECT_EQ(huge.reason, "JPEG header claims more pixels than the file can hold");
}

TEST(OtherImageFormats, TgaDecodesThroughTheGeneralDecoder) {
    const decoded d(testing::test_tga_bytes(2, 1, {1, 2, 3, 250, 251, 252}));
    ASSERT_NE(d.image.pixels, nullptr) << d.reason;
    EXPECT_EQ(std::vector<std::uint8_t>(d.image.pixels, d.image.pixels + 8),
              (std::vector<std::uint8_t>{1, 2, 3, 255, 250, 251, 252, 255}));
}

TEST_F(ImageDecoding, AFileThatCannotBeDecodedLogsItsPathAndReason) {
    const fs::path file = dir / "hostile.tga";
    {
        const std::vector<std::uint8_t> bytes = testing::truncated_tga_claiming_huge_size();
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ::testing::internal::CaptureStdout();
    const core::pixel_data image = load_image_rgba(file.string().c_str());
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_NE(log.find("[WARNING] [image] cannot decode '" + file.string() +
                       "': image header claims more pixels than the file can hold\n"),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace velmar::gamedev::runtime
