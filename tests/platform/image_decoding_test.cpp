#include "platform/image_decoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/test_png_writer.h"

namespace velmar::gamedev::runtime {
namespace {

namespace fs = std::filesystem;

class ImageDecoding : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tindrel_image_decoding_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(ImageDecoding, RgbaPngKeepsEveryChannel) {
    const std::vector<std::uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0,  255, 0,  10, 20, 30, 40,
                                              1,   2, 3, 4,   5, 6,   7, 8,   9, 10, 11,  12, 13, 14, 15, 16};
    const fs::path file = dir / "rgba.png";
    testing::write_test_png(file, 4, 2, 6, pixels);
    core::pixel_data image = load_image_rgba(file.string().c_str());
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(image.pixels, image.pixels + 32), pixels);
    std::free(image.pixels);
}

TEST_F(ImageDecoding, RgbPngGetsOpaqueAlphaAndUtf8PathsOpen) {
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
    testing::write_test_png(indexed, 3, 1, 3, {2, 0, 1}, {200, 10, 20, 30, 40, 50, 7, 8, 9});
    core::pixel_data image = load_image_rgba(indexed.string().c_str());
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(image.pixels, image.pixels + 12),
              (std::vector<std::uint8_t>{7, 8, 9, 255, 200, 10, 20, 255, 30, 40, 50, 255}));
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
        std::ofstream out(garbage, std::ios::binary);
        out << "not an image at all";
    }
    const fs::path truncated = dir / "truncated.png";
    {
        std::ofstream out(truncated, std::ios::binary);
        out.write("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    }
    const fs::path zero = dir / "zero.png";
    testing::write_test_png(zero, 0, 0, 6, {});
    const fs::path huge = dir / "huge.png";
    testing::write_test_png(huge, 20000, 1, 6, {});
    for (const fs::path& p : {dir / "missing.png", garbage, truncated, zero, huge, dir}) {
        const core::pixel_data image = load_image_rgba(p.string().c_str());
        EXPECT_EQ(image.pixels, nullptr) << p;
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
    }
    const core::pixel_data none = load_image_rgba(nullptr);
    EXPECT_EQ(none.pixels, nullptr);
}

}  // namespace
}  // namespace velmar::gamedev::runtime
