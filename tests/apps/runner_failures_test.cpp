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
using velmar::gamedev::testing::required_path_from_env;
using velmar::gamedev::testing::run_headless;
using velmar::gamedev::testing::run_result;

constexpr std::chrono::seconds time_limit{180};

// A folder holding a copy of the runner and a Resources folder whose configuration names
// projects/broken.qdy.txt with the given text.
fs::path runner_folder_with_project(const fs::path& root, const std::string& project_text) {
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
    std::ofstream(resources / "projects" / "broken.qdy.txt") << project_text;
    const fs::path runner = required_path_from_env("TINDREL_RUNNER");
    std::error_code ec;
    fs::create_hard_link(runner, folder / "RovoRozuda", ec);
    if (ec) fs::copy_file(runner, folder / "RovoRozuda");
    return folder;
}

// A project that does not load keeps the status screen until the user quits, says why on the
// error stream with the line at fault, and ends with exit code 3: it played nothing.
TEST(RunnerFailures, AProjectThatFailsToLoadSaysWhyAndExitsThreeWhenQuit) {
    const fs::path root = make_scratch_folder("tindrel-runner-failure");
    ASSERT_FALSE(root.empty());
    const fs::path folder = runner_folder_with_project(root, "project {\n  name \"Broken\"\n  version 3\n  colour 3\n}\n");
    const run_result run = run_headless(folder / "RovoRozuda", folder, root / "tmp", root / "runner.log", time_limit,
                                        "Project load failed: ");
    ASSERT_TRUE(run.finished) << "the runner never ended after the quit request:\n" << run.output;
    EXPECT_EQ(run.exit_code, 3) << run.output;
    EXPECT_NE(run.output.find("Project load failed: Unexpected project token 'colour' at line 4\n"), std::string::npos)
        << run.output;
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
