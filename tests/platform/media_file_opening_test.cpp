// How the image and audio readers open a user's file: only a regular file is read, never waited on, and
// an image file larger than its header's picture needs is refused having read only the header.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "counting_new.h"
#include "fifo_guard.h"
#include "platform/audio_decoding.h"
#include "platform/hostile_images.h"
#include "platform/image_decoding.h"
#include "platform/scratch_folder_test.h"
#include "platform/test_png_writer.h"
#include "platform/test_wav_writer.h"

namespace velmar::gamedev::runtime {
namespace {

namespace fs = std::filesystem;

class MediaFileOpening : public testing::scratch_folder_test {
protected:
    MediaFileOpening() : scratch_folder_test("tindrel_media_opening") {}

    fs::path write(const char* name, const std::vector<std::uint8_t>& bytes) {
        const fs::path file = dir / name;
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    // The bytes, then zeros up to `size` that take no disk (a sparse file).
    fs::path write_padded(const char* name, const std::vector<std::uint8_t>& bytes, std::uint64_t size) {
        const fs::path file = write(name, bytes);
        fs::resize_file(file, size);
        return file;
    }
};

TEST_F(MediaFileOpening, WhatIsNoRegularFileIsRefusedAtOnce) {
    velmar::gamedev::testing::fifo_guard fifo(dir / "pipe.wav");
    ASSERT_TRUE(fifo.made());
    fs::create_directories(dir / "folder.png");
    for (const fs::path& p : {fifo.path(), dir / "folder.png", fs::path("/dev/zero")}) {
        SCOPED_TRACE(p.string());
        std::string reason;
        EXPECT_FALSE(image_file_decodes(p.c_str(), &reason));
        EXPECT_EQ(reason, "not a regular file");
        EXPECT_EQ(load_image_rgba(p.c_str()).pixels, nullptr);
        reason.clear();
        EXPECT_FALSE(audio_file_decodes(p.c_str(), &reason));
        EXPECT_EQ(reason, "not a regular file");
        decoded_audio audio;
        reason.clear();
        EXPECT_EQ(decode_audio_file(&audio, p.c_str(), &reason), -1);
        EXPECT_EQ(reason, "not a regular file");
    }
    EXPECT_FALSE(fifo.had_to_release()) << "a decoder waited for a writer";
}

// Sound still decodes through the reader's own descriptor.
TEST_F(MediaFileOpening, ARegularSoundDecodes) {
    const fs::path file = dir / "tone.wav";
    testing::write_test_wav(file, 44100, 2, std::vector<std::int16_t>(2 * 4410, 1000));
    decoded_audio audio;
    ASSERT_EQ(decode_audio_file(&audio, file.c_str()), 0);
    EXPECT_EQ(audio.clip->frame_count, 4410u);
}

// The file's size against its header's picture: a refusal reads only the header, whatever the file
// holds after it.
TEST_F(MediaFileOpening, AnImageFileIsRefusedByItsSizeBeforeItIsRead) {
    constexpr std::uint64_t mib = std::uint64_t{1} << 20;
    const std::vector<std::uint8_t> small_png = testing::test_png_bytes(1, 1, 6, {1, 2, 3, 4});
    std::vector<std::uint8_t> small_jpeg;
    {
        const char* root = std::getenv("TINDREL_SOURCE_DIR");
        std::ifstream in(fs::path(root != nullptr ? root : ".") / "tests/platform/fixtures/two_colours_baseline.jpg",
                         std::ios::binary);
        small_jpeg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(small_jpeg.empty());
    }
    struct size_case {
        const char* name;
        fs::path file;
        const char* reason;  // its start
    };
    const size_case cases[] = {
        {"a 1 x 1 PNG in 200 MiB", write_padded("small.png", small_png, 200 * mib),
         "the file is 209715200 bytes, more than an image of 1 x 1 needs"},
        {"a JPEG of 16 x 8 in 200 MiB", write_padded("small.jpg", small_jpeg, 200 * mib),
         "the file is 209715200 bytes, more than an image of 16 x 8 needs"},
        {"a TGA of 2 x 1 in 200 MiB", write_padded("small.tga", testing::test_tga_bytes(2, 1, {1, 2, 3, 4, 5, 6}), 200 * mib),
         "the file is 209715200 bytes, more than an image of 2 x 1 needs"},
        {"a PNG header of 20000 x 20000 in 300 MiB", write_padded("huge.png", testing::png_claiming_size(20000, 20000), 300 * mib),
         "image size 20000 x 20000 is larger than 16384 pixels a side"},
        {"a 16384 x 16384 PNG header in 5 GiB", write_padded("big.png", testing::png_claiming_size(16384, 16384), 5 * (mib << 10)),
         "the file is 5368709120 bytes, more than an image of 16384 x 16384 needs"},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        counting_new::start();
        EXPECT_FALSE(image_file_decodes(c.file.c_str(), &reason));
        counting_new::stop();
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        EXPECT_LT(counting_new::peak_bytes(), static_cast<long long>(mib)) << "the file was read";
    }

    // A JPEG's frame header may follow more metadata than the first look holds: the look grows to it.
    std::vector<std::uint8_t> late_frame(small_jpeg.begin(), small_jpeg.begin() + 2);
    for (int segment = 0; segment < 3; ++segment) {
        late_frame.insert(late_frame.end(), {0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x', 'i', 'f', 0, 0});
        late_frame.resize(late_frame.size() + 0xFFFF - 8);
    }
    late_frame.insert(late_frame.end(), small_jpeg.begin() + 2, small_jpeg.end());
    core::pixel_data jpeg = load_image_rgba(write("late_frame.jpg", late_frame).c_str());
    ASSERT_NE(jpeg.pixels, nullptr);
    EXPECT_EQ(jpeg.width, 16);
    std::free(jpeg.pixels);

    // Metadata and trailing bytes within the allowance are no ground for a refusal.
    const fs::path padded = write_padded("padded.png", small_png, small_png.size() + mib);
    core::pixel_data image = load_image_rgba(padded.c_str());
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, 1);
    std::free(image.pixels);
}

}  // namespace
}  // namespace velmar::gamedev::runtime
