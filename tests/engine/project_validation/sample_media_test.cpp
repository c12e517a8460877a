/*
 * Checks the sample project against the media files it names: the sound must last as long as the
 * demo and be audible, and the logo must have the size and transparency the project relies on.
 * Each test loads its own copy of the project and resolves media paths against the project file's
 * location, then decodes the real files. The last test instead sends the loader's missing-file
 * report to a temporary log and expects it to stay empty. That test uses the process-wide logger,
 * so it opens and closes the log around a single call.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/decoded_audio.h"
#include "core/logger.h"
#include "engine/project/app_paths.h"
#include "engine/project/parameter.h"
#include "engine/project_validation/validated_project_file.h"
#include "platform/audio_decoding.h"
#include "platform/image_decoding.h"

namespace velmar::gamedev::engine {
namespace {

namespace fs = std::filesystem;

fs::path sample_path() {
    const char* root = std::getenv("TINDREL_SOURCE_DIR");
    return fs::absolute(fs::path(root ? root : ".") / "Resources/projects/sample_demo.qdy.txt");
}

// Uses EXPECT because ASSERT can't be used in a function that returns a value. After a failed load
// the test is already marked as failed but goes on with whatever p holds.
project load_sample() {
    project p;
    std::string error;
    EXPECT_TRUE(load_project_file(sample_path(), &p, &error)) << error;
    return p;
}

// The music and the logo are made by tools/ and committed beside the sample.
TEST(SampleMedia, EveryAudioPathResolvesToMusicThatCoversTheWholeDemo) {
    const project p = load_sample();
    std::vector<std::string> paths;
    for (const audio_track& t : p.resources.audio_tracks) paths.push_back(t.path);
    double demo_end = 0.0;
    for (const scene_record& s : p.scenes) {
        for (const audio_track& c : s.audio_clips) paths.push_back(c.path);
        // The demo ends with the latest scene end, not the last scene in the list, so scene order
        // doesn't matter here.
        demo_end = std::max(demo_end, s.end_time);
    }
    ASSERT_EQ(paths.size(), 4u);  // the project entry and one clip in each of the three scenes
    ASSERT_GT(demo_end, 0.0);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const fs::path file = core::resolve_project_resource_path(sample_path(), path);
        ASSERT_TRUE(fs::is_regular_file(file)) << file;
        EXPECT_LT(fs::file_size(file), 4u * 1024 * 1024) << "a few MB at most";

        runtime::decoded_audio audio;
        ASSERT_EQ(runtime::decode_audio_file(&audio, file.string().c_str()), 0);
        ASSERT_NE(audio.clip, nullptr);
        EXPECT_NEAR(audio.duration, demo_end, 0.1);
        // Not silence: some sample in the first scene is loud.
        const auto* samples = reinterpret_cast<const std::int16_t*>(audio.clip->data.data());
        // The data is read as 16-bit samples, two bytes each, so the count is half the byte size
        // and covers the whole clip.
        const std::size_t count = audio.clip->data.size() / 2;
        int peak = 0;
        // Widening to int first lets abs(-32768) give 32768, which doesn't fit in 16 bits.
        for (std::size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        EXPECT_GT(peak, 8000);
        // 32767 is the largest 16-bit sample, so a peak that touches full scale fails as well.
        EXPECT_LT(peak, 32767) << "clipped";
    }
}

TEST(SampleMedia, TheFileTextureDecodesAtTheSizeTheProjectGives) {
    const project p = load_sample();
    // Counted so that the test can't pass by finding no file texture to check.
    int file_textures = 0;
    for (const texture_asset& t : p.resources.textures) {
        if (parameter_string(t.params, "template_id", "") != "texture.file") continue;
        ++file_textures;
        const std::string path = parameter_string(t.params, "path", "");
        SCOPED_TRACE(path);
        const fs::path file = core::resolve_project_resource_path(sample_path(), path);
        ASSERT_TRUE(fs::is_regular_file(file)) << file;
        // The pixel buffer belongs to this test and is released with std::free below; don't add an
        // ASSERT between the null check and that call, or a failure would leak it.
        core::pixel_data image = runtime::load_image_rgba(file.string().c_str());
        ASSERT_NE(image.pixels, nullptr);
        EXPECT_EQ(image.width, parameter_int(t.params, "width", 0));
        EXPECT_EQ(image.height, parameter_int(t.params, "height", 0));
        // A logo on a transparent background: both kinds of pixel are there,
        // and the transparent ones are black (a screen blend leaves them out).
        int opaque = 0, clear = 0, clear_but_coloured = 0;
        for (int i = 0; i < image.width * image.height; ++i) {
            // Four bytes per pixel with alpha last. Partly transparent edge pixels fall in neither
            // count.
            const std::uint8_t* px = image.pixels + i * 4;
            if (px[3] == 255) ++opaque;
            if (px[3] == 0) {
                ++clear;
                if (px[0] || px[1] || px[2]) ++clear_but_coloured;
            }
        }
        std::free(image.pixels);
        EXPECT_GT(opaque, 1000);
        EXPECT_GT(clear, 1000);
        EXPECT_EQ(clear_but_coloured, 0);
    }
    EXPECT_EQ(file_textures, 1);
}

TEST(SampleMedia, NoOptionalFileOfTheSampleIsMissing) {
    const project p = load_sample();
    // The process id keeps test runs that happen at the same time from sharing a log.
    const fs::path log_file = fs::temp_directory_path() / ("sample_media_" + std::to_string(::getpid()) + ".log");
    fs::remove(log_file);
    ASSERT_TRUE(core::logger::instance().open_file(log_file));
    log_missing_optional_project_files(p, sample_path());
    // Closed before reading, so that the file is complete when its text is compared.
    core::logger::instance().close_file();
    std::ifstream in(log_file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    fs::remove(log_file);
    EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace velmar::gamedev::engine
