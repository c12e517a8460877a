// Exports a small demo the way the editor does (the export job, the runner template of the staged
// resource folder) and plays the exported folder with its own runner under SDL's dummy drivers.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/headless_runner.h"
#include "core/resource_directory.h"
#include "engine/export/demo_export_job.h"
#include "engine/project/project_file.h"
#include "platform/test_png_writer.h"
#include "platform/test_wav_writer.h"

namespace {

namespace fs = std::filesystem;
namespace e = velmar::gamedev::engine;
namespace de = velmar::gamedev::engine::demo_export;
namespace t = velmar::gamedev::testing;

// Bound for each launch of an exported runner; both tests fail on run.finished if the runner is
// still going when it is used up.
constexpr std::chrono::seconds time_limit{180};
// The fixture's one scene lasts 2 s and playback follows the wall clock (see runner_headless).
constexpr double least_play_seconds = 1.5;

// Writes a solid 4 by 4 image with four bytes a pixel, 64 bytes in all. The callers give each file
// its own colour.
void write_png(const fs::path& file, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 4 * 4; ++i) pixels.insert(pixels.end(), {r, g, b, 255});
    const std::vector<std::uint8_t> bytes = t::test_png_bytes(4, 4, 6, pixels);
    // An ofstream does not create missing folders, so nested targets such as art/red need theirs
    // made before the file is opened.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Writes a mono 16-bit sine. The peak of 6000 is far below the int16 limit of 32767, so the cast
// cannot overflow.
void write_tone(const fs::path& file, double hz) {
    std::vector<std::int16_t> samples;
    // Evaluated left to right this is 110250 / 2 = 55125 samples, or 2.5 s at 22050 Hz, so a clip
    // ending at 2.0 s stays inside the file.
    for (int i = 0; i < 22050 * 5 / 2; ++i)
        samples.push_back(static_cast<std::int16_t>(std::sin(2.0 * 3.14159265358979 * hz * i / 22050) * 6000.0));
    fs::create_directories(file.parent_path());
    t::write_test_wav(file, 22050, 1, samples);
}

// The id doubles as the name. The path is stored as given, and the caller passes it relative to
// the project folder.
e::texture_asset file_texture(const std::string& id, const std::string& path) {
    e::texture_asset texture;
    texture.id = id;
    texture.name = id;
    texture.params.push_back({"template_id", std::string("texture.file")});
    texture.params.push_back({"path", path});
    return texture;
}

// GoogleTest builds a fresh fixture for each test, so every export gets its own scratch root. The
// resource directory override outlives the fixture object, which is why TearDown has to clear it.
class ExportedDemo : public ::testing::Test {
protected:
    void SetUp() override {
        root = t::make_scratch_folder("tindrel-exported-demo-test");
        ASSERT_FALSE(root.empty());
        // Only the path is set here. It goes to run_headless and is searched for leftover mounts
        // after the runner ends.
        temporary = root / "tmp";
        // The editor's resource folder: the build's staged copy with the runner template.
        const fs::path staged = t::required_path_from_env("TINDREL_STAGED_RESOURCES");
        velmar::gamedev::runtime::set_resource_directory_override(staged.c_str());
    }
    // Runs even when an assertion in SetUp or in the test body has failed. The error_code overload
    // keeps a failed removal from throwing and so from failing the test.
    void TearDown() override {
        velmar::gamedev::runtime::set_resource_directory_override(nullptr);
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    fs::path root;
    fs::path temporary;
};

TEST_F(ExportedDemo, TheExportedFolderPlaysByItself) {
    // The project: the runner test's two-second demo with files of its own.
    const fs::path source = t::required_path_from_env("TINDREL_SOURCE_DIR");
    const fs::path project_folder = root / "project";
    // The test never writes this file: the project is read from the source tree, and this path
    // only places it in the folder that holds the files written below, which its relative paths
    // name.
    const fs::path project_file = project_folder / "fixture_demo.qdy.txt";
    e::project p;
    std::string error;
    ASSERT_TRUE(e::read_project_file(source / "tests" / "apps" / "runner_demo" / "projects" / "fixture_demo.qdy.txt",
                                     &p, &error))
        << error;
    write_tone(project_folder / "audio" / "fixture_tone.wav", 440.0);
    write_tone(project_folder / "audio" / "second_tone.wav", 660.0);
    // Both images are called logo.png and differ only in folder and colour, so an export that
    // flattened paths to file names would have them collide.
    write_png(project_folder / "art" / "red" / "logo.png", 255, 0, 0);
    write_png(project_folder / "art" / "blue" / "logo.png", 0, 0, 255);
    write_png(project_folder / "splash.png", 0, 255, 0);
    write_png(project_folder / "icon.png", 255, 255, 0);
    p.resources.textures.push_back(file_texture("red_logo", "art/red/logo.png"));
    p.resources.textures.push_back(file_texture("blue_logo", "art/blue/logo.png"));
    p.settings.splash_image_path = "splash.png";
    p.settings.app_icon_path = "icon.png";
    e::audio_track second;
    second.id = "audio_2";
    second.name = "Second";
    second.path = "audio/second_tone.wav";
    p.resources.audio_tracks.push_back(second);
    // Must stop the test on failure, since scenes[0] is indexed below.
    ASSERT_EQ(p.scenes.size(), 1u);
    // Only audio_2 is added above; audio_1 has to come from the fixture project. Both clips cover
    // the same 0 to 2 s at half gain, so the export has two sources to mix.
    for (const char* id : {"audio_1", "audio_2"}) {
        e::audio_track clip;
        clip.id = std::string("clip_") + id;
        clip.source_audio_id = id;
        clip.clip_start_time = 0.0;
        clip.clip_end_time = 2.0;
        clip.gain = 0.5f;
        p.scenes[0].audio_clips.push_back(clip);
    }

    const fs::path folder = root / "exports" / "Fixture";
    de::demo_export_job job;
    de::options o;  // the dialog's defaults: MP3 at 320 kbit/s, 48 kHz stereo
    o.render_width_override = 160;  // small, so the sanitizer build keeps up
    o.render_height_override = 90;
    // The output path ends in .exe, yet the bundle is expected in the folder of the same name
    // without the extension.
    ASSERT_TRUE(job.start(p, project_file, root / "exports" / "Fixture.exe", o, &error)) << error;
    // The export runs on a worker thread, so the status is final only after this join.
    job.join_worker();
    const de::demo_export_status status = job.status();
    ASSERT_EQ(status.state, de::complete) << status.error;
    EXPECT_EQ(status.bundle_path, folder);
    // The four copied files are the two logos, the splash image and the icon. The tones are not
    // among them: both clips end up in the single MP3 mix, hence audio=1.
    EXPECT_EQ(status.resource_summary,
              "Demo export resource summary: copied=4 skipped_empty=0 textures=2 audio=1 mixes=1 mix_format=MP3 "
              "splash=1 icons=1 cursors=0 archives=1");

    const fs::path runner = folder / "Runner_Fixture";
    ASSERT_TRUE(fs::is_regular_file(runner));
    const t::run_result run = t::run_headless(runner, folder, temporary, root / "runner.log", time_limit);

    ASSERT_TRUE(run.finished) << "still running after " << time_limit.count() << " s:\n" << run.output;
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_GE(run.played_seconds, least_play_seconds) << "quit before the demo's end:\n" << run.output;
    // Only the start of the folder name is fixed, so the match stops there. It shows the runner
    // loaded its own unpacked copy and not the project folder, which still exists during the run.
    const std::string loaded = "Project loaded from " + (temporary / "tindrel-demo-").string();
    EXPECT_NE(run.output.find(loaded), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("/projects/demo_scene.qdy.txt"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("missing"), std::string::npos) << "every file is in the archive:\n" << run.output;
    // The runner must leave no mount behind when it exits. Comparing with an empty list, not just
    // testing for emptiness, makes a failure print the leftover names.
    EXPECT_EQ(t::entries_named_like_a_mount(temporary), std::vector<std::string>{});
}

// The bundled sample, exported as it ships (its logo texture and its music) and played to its end.
TEST_F(ExportedDemo, TheSampleExportsAndPlaysWithItsMusicAndLogo) {
    // The sample is exported from its place in the source tree, so its relative paths resolve
    // against its real folder and no files have to be written first.
    const fs::path source = t::required_path_from_env("TINDREL_SOURCE_DIR");
    const fs::path project_file = source / "Resources" / "projects" / "sample_demo.qdy.txt";
    e::project p;
    std::string error;
    ASSERT_TRUE(e::read_project_file(project_file, &p, &error)) << error;

    de::demo_export_job job;
    de::options o;
    o.render_width_override = 160;
    o.render_height_override = 90;
    ASSERT_TRUE(job.start(p, project_file, root / "Sample", o, &error)) << error;
    job.join_worker();
    const de::demo_export_status status = job.status();
    ASSERT_EQ(status.state, de::complete) << status.error;
    // The logo is the one copied file; the music counts under audio and mixes instead. Splash and
    // icon stay at 0, unlike in the fixture demo, which sets both.
    EXPECT_EQ(status.resource_summary,
              "Demo export resource summary: copied=1 skipped_empty=0 textures=1 audio=1 mixes=1 mix_format=MP3 "
              "splash=0 icons=0 cursors=0 archives=1");
    // The executable does not take its name from the output path: the folder is Sample, the runner
    // Tindrel_Sample_Demo.
    const fs::path runner = root / "Sample" / "Tindrel_Sample_Demo";
    ASSERT_TRUE(fs::is_regular_file(runner));

    const t::run_result run = t::run_headless(runner, root / "Sample", temporary, root / "runner.log", time_limit);

    ASSERT_TRUE(run.finished) << "still running after " << time_limit.count() << " s:\n" << run.output;
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // The sample lasts 30 s; playback follows the wall clock.
    EXPECT_GE(run.played_seconds, 28.0) << "quit before the demo's end:\n" << run.output;
    EXPECT_NE(run.output.find("Project loaded from " + (temporary / "tindrel-demo-").string()), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("missing"), std::string::npos) << "the logo and the music are in the archive:\n"
                                                             << run.output;
    EXPECT_EQ(t::entries_named_like_a_mount(temporary), std::vector<std::string>{});
}

}  // namespace
