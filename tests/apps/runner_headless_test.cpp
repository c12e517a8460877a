// Runs the real runner executable under SDL's dummy video and audio drivers on the two-second
// demo of tests/apps/runner_demo, loose and packed into "demo.dat", and checks how it ends.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/headless_runner.h"
#include "engine/export/archive_writer.h"

namespace {

namespace fs = std::filesystem;
using velmar::gamedev::testing::entries_named_like_a_mount;
using velmar::gamedev::testing::read_file;
using velmar::gamedev::testing::required_path_from_env;
using velmar::gamedev::testing::run_headless;
using velmar::gamedev::testing::run_result;

void put_le(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFFu);
}

// 2.5 s of a quiet 440 Hz tone, 22050 Hz mono 16-bit: longer than the demo's one scene.
void write_tone_wav(const fs::path& file) {
    constexpr std::uint32_t rate = 22050;
    constexpr std::uint32_t frames = rate * 5 / 2;
    std::string data;
    data.reserve(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double s = std::sin(2.0 * 3.14159265358979 * 440.0 * i / rate);
        put_le(data, static_cast<std::uint32_t>(static_cast<std::int16_t>(s * 6000.0)) & 0xFFFFu, 2);
    }
    std::string out = "RIFF";
    put_le(out, static_cast<std::uint32_t>(36 + data.size()), 4);
    out += "WAVEfmt ";
    put_le(out, 16, 4);
    put_le(out, 1, 2);  // PCM
    put_le(out, 1, 2);  // mono
    put_le(out, rate, 4);
    put_le(out, rate * 2, 4);
    put_le(out, 2, 2);
    put_le(out, 16, 2);
    out += "data";
    put_le(out, static_cast<std::uint32_t>(data.size()), 4);
    out += data;
    std::ofstream(file, std::ios::binary) << out;
}

// The demo's resource folder: the committed fixture, the shipped asset templates and the tone.
void make_demo_resources(const fs::path& folder) {
    const fs::path source = required_path_from_env("TINDREL_SOURCE_DIR");
    fs::create_directories(folder);
    fs::copy(source / "tests" / "apps" / "runner_demo", folder, fs::copy_options::recursive);
    fs::copy_file(source / "Resources" / "config" / "asset_templates.qdy.txt",
                  folder / "config" / "asset_templates.qdy.txt");
    fs::create_directories(folder / "audio");
    write_tone_wav(folder / "audio" / "fixture_tone.wav");
}

// A copy of the runner in `folder`, as an exported demo ships it.
fs::path place_runner(const fs::path& folder) {
    const fs::path runner = required_path_from_env("TINDREL_RUNNER");
    const fs::path copy = folder / "RovoRozuda";
    fs::create_directories(folder);
    std::error_code ec;
    fs::create_hard_link(runner, copy, ec);
    if (ec) fs::copy_file(runner, copy);
    return copy;
}

constexpr std::chrono::seconds time_limit{180};
// The fixture's one scene lasts 2 s and playback follows the wall clock: a runner that played it
// to its end ran about that long after loading. The margin covers the end's 0.05 s tolerance and a
// late poll on a busy machine; a runner that quits early ends within a frame or two.
constexpr double least_play_seconds = 1.5;

class RunnerHeadless : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = velmar::gamedev::testing::make_scratch_folder("tindrel-runner-test");
        ASSERT_FALSE(root_.empty());
        temporary_ = root_ / "tmp";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path root_;
    fs::path temporary_;  // the runner's TMPDIR: empty before each run
};

TEST_F(RunnerHeadless, PlaysALooseResourceFolderToItsEndAndExitsZero) {
    const fs::path demo = root_ / "demo";
    make_demo_resources(demo / "Resources");
    const fs::path runner = place_runner(demo);

    const run_result run = run_headless(runner, root_, temporary_, root_ / "runner.log", time_limit);

    ASSERT_TRUE(run.finished) << "still running after " << time_limit.count() << " s:\n" << run.output;
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_GE(run.played_seconds, least_play_seconds) << "quit before the demo's end:\n" << run.output;
    const fs::path project = demo / "Resources" / "projects" / "fixture_demo.qdy.txt";
    EXPECT_NE(run.output.find("Project loaded from " + project.string()), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    // The fixture asks for the software driver: whether a GPU exists is nothing to warn about.
    EXPECT_EQ(run.output.find("no usable GPU device"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_empty(temporary_)) << "nothing is mounted without demo.dat";
}

TEST_F(RunnerHeadless, PlaysThePackedDemoFromItsMountAndRemovesTheMount) {
    const fs::path loose = root_ / "loose";
    make_demo_resources(loose);
    const fs::path demo = root_ / "demo";
    const fs::path runner = place_runner(demo);
    fs::create_directories(demo / "Resources");  // an exported demo ships it empty
    std::string error;
    ASSERT_TRUE(velmar::gamedev::engine::resource_archive::write_archive(loose, demo / "demo.dat", {}, &error))
        << error;

    const run_result run = run_headless(runner, root_, temporary_, root_ / "runner.log", time_limit);

    ASSERT_TRUE(run.finished) << "still running after " << time_limit.count() << " s:\n" << run.output;
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_GE(run.played_seconds, least_play_seconds) << "quit before the demo's end:\n" << run.output;
    // The project came from the unpacked copy, not from a loose folder.
    const std::string mounted_project_prefix = "Project loaded from " + (temporary_ / "tindrel-demo-").string();
    EXPECT_NE(run.output.find(mounted_project_prefix), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("/projects/fixture_demo.qdy.txt"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    EXPECT_EQ(entries_named_like_a_mount(temporary_), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(demo / "demo.dat")) << "the archive is only read";
}

TEST_F(RunnerHeadless, ADamagedArchiveExitsTwoAndLeavesNoMountBehind) {
    const fs::path loose = root_ / "loose";
    make_demo_resources(loose);
    const fs::path demo = root_ / "demo";
    const fs::path runner = place_runner(demo);
    std::string error;
    ASSERT_TRUE(velmar::gamedev::engine::resource_archive::write_archive(loose, demo / "demo.dat", {}, &error))
        << error;
    // Cut inside the last entry's data: the mount folder is made, then must be removed again.
    fs::resize_file(demo / "demo.dat", fs::file_size(demo / "demo.dat") - 10);

    const run_result run = run_headless(runner, root_, temporary_, root_ / "runner.log", time_limit);

    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.exit_code, 2) << run.output;
    EXPECT_EQ(run.errors.rfind("Runner resource archive mount failed: truncated resource data for: ", 0), 0u)
        << run.output;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "where nothing shows, it ends at once:\n" << run.errors;
    EXPECT_EQ(run.output.find("Project load started"), std::string::npos) << run.output;
    EXPECT_EQ(entries_named_like_a_mount(temporary_), std::vector<std::string>{});
}

}  // namespace
