// The real runner executable under SDL's dummy drivers on projects it cannot play: how it says so
// and how it ends.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "apps/headless_runner.h"

namespace {

namespace fs = std::filesystem;
using velmar::gamedev::testing::make_scratch_folder;
using velmar::gamedev::testing::read_file;
using velmar::gamedev::testing::required_path_from_env;
using velmar::gamedev::testing::run_headless;
using velmar::gamedev::testing::run_result;

// A runner that waits for a key nobody can press is killed at this limit: far longer than a start
// that fails takes, even under the sanitizers on a busy machine.
constexpr std::chrono::seconds time_limit{90};

// A copy of the runner in `folder`.
void place_runner(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path runner = required_path_from_env("TINDREL_RUNNER");
    std::error_code ec;
    fs::create_hard_link(runner, folder / "RovoRozuda", ec);
    if (ec) fs::copy_file(runner, folder / "RovoRozuda");
}

// A folder holding a copy of the runner and a Resources folder whose configuration names
// projects/broken.qdy.txt, written with `project_text` unless that is null.
fs::path runner_folder_with_project(const fs::path& root, const char* project_text) {
    const fs::path folder = root / "demo";
    const fs::path resources = folder / "Resources";
    fs::create_directories(resources / "config");
    fs::create_directories(resources / "projects");
    const fs::path source = required_path_from_env("TINDREL_SOURCE_DIR");
    fs::copy_file(source / "Resources" / "config" / "asset_templates.qdy.txt",
                  resources / "config" / "asset_templates.qdy.txt");
    std::ofstream(resources / "config" / "runner_config.qdy.txt")
        << "project=projects/broken.qdy.txt\ngraphics_backend=software\ngraphics_backend_windows=software\n"
           "graphics_backend_fallback=software\n";
    if (project_text != nullptr) std::ofstream(resources / "projects" / "broken.qdy.txt") << project_text;
    place_runner(folder);
    return folder;
}

// The shipped sample with one value that does not read.
std::string sample_with_a_bad_bloom_threshold() {
    std::string text = read_file(required_path_from_env("TINDREL_SOURCE_DIR") / "Resources" / "projects" /
                                 "sample_demo.qdy.txt");
    const std::string good = "bloom_threshold 110";
    const std::size_t at = text.find(good);
    EXPECT_NE(at, std::string::npos) << "the sample no longer has " << good;
    if (at != std::string::npos) text.replace(at, good.size(), "bloom_threshold abc");
    return text;
}

// Where no display shows the status screen, nobody can read it or press Escape: a runner that cannot
// play ends at once with exit code 3, its reason on the error stream with the file and the line at fault.
TEST(RunnerFailures, WithoutADisplayARunnerThatCannotPlayEndsAtOnceWithItsReason) {
    const std::string sample = sample_with_a_bad_bloom_threshold();
    struct row {
        const char* what;
        const char* project;       // null: no project file
        bool resources;            // false: no Resources folder at all
        std::string reason;        // the error stream's line, up to the end of what is known beforehand;
                                   // "<folder>" stands for the runner's folder
    };
    const row rows[] = {
        {"a project that does not parse", "project {\n  name \"Broken\"\n  version 3\n  colour 3\n}\n", true,
         "Project load failed: <folder>/Resources/projects/broken.qdy.txt: Unexpected project token 'colour' at "
         "line 4\n"},
        {"the sample with bloom_threshold abc", sample.c_str(), true,
         "Project load failed: <folder>/Resources/projects/broken.qdy.txt: line 22: bloom_threshold expects a whole "
         "number, found 'abc'\n"},
        {"a missing project file", nullptr, true, "runner project file not found: "},
        {"no Resources at all", nullptr, false,
         "Runner found neither demo.dat nor Resources: looked for <folder>/demo.dat and <folder>/Resources\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const fs::path root = make_scratch_folder("tindrel-runner-failure");
        ASSERT_FALSE(root.empty());
        fs::path folder = root / "demo";
        if (r.resources) {
            folder = runner_folder_with_project(root, r.project);
        } else {
            place_runner(folder);
        }
        const run_result run =
            run_headless(folder / "RovoRozuda", folder, root / "tmp", root / "runner.log", time_limit);
        ASSERT_TRUE(run.finished) << "still waiting for Escape after " << time_limit.count() << " s:\n" << run.output;
        EXPECT_EQ(run.exit_code, 3) << run.output;
        std::string reason = r.reason;
        for (std::size_t at = reason.find("<folder>"); at != std::string::npos; at = reason.find("<folder>"))
            reason.replace(at, 8, folder.string());
        EXPECT_EQ(run.errors.rfind(reason, 0), 0u) << "error stream:\n" << run.errors << "\nall:\n" << run.output;
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line:\n" << run.errors;
        std::error_code ec;
        fs::remove_all(root, ec);
    }
}

// Started where there is no display and nobody asked for a driver that shows nothing, the runner says
// so on the error stream and names the driver to ask for, as the README does.
TEST(RunnerFailures, WithoutAnyDisplayTheErrorStreamSaysWhyAndSuggestsTheDummyDriver) {
    const fs::path root = make_scratch_folder("tindrel-runner-no-display");
    ASSERT_FALSE(root.empty());
    const fs::path folder = runner_folder_with_project(root, nullptr);
    const velmar::gamedev::testing::environment_change change{
        {"SDL_AUDIODRIVER=dummy", "TMPDIR=" + (root / "tmp").string()}, {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}};
    const run_result run = velmar::gamedev::testing::run_program(folder / "RovoRozuda", folder, change,
                                                                 root / "runner.log", time_limit);
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.errors.find("no display: "), std::string::npos) << "error stream:\n" << run.errors;
    EXPECT_NE(run.errors.find("set SDL_VIDEODRIVER=dummy to play without a window\n"), std::string::npos)
        << "error stream:\n" << run.errors;
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
