// Runs the real editor executable under SDL's dummy video and audio drivers with HOME in a scratch
// folder: it starts its workspace, draws frames and ends cleanly on SIGINT.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "apps/headless_runner.h"

namespace {

namespace fs = std::filesystem;
using velmar::gamedev::testing::read_file;
using velmar::gamedev::testing::required_path_from_env;
using velmar::gamedev::testing::run_headless;
using velmar::gamedev::testing::run_result;

constexpr std::chrono::seconds time_limit{180};

TEST(EditorHeadless, StartsDrawsFramesAndQuitsOnInterruptWithExitZero) {
    const fs::path editor = required_path_from_env("TINDREL_EDITOR");
    const fs::path root = velmar::gamedev::testing::make_scratch_folder("tindrel-editor-test");
    ASSERT_FALSE(root.empty());
    const fs::path home = root / "home";
    fs::create_directories(home);
    const char* old_home = std::getenv("HOME");
    const std::string saved_home = old_home != nullptr ? old_home : "";
    ::setenv("HOME", home.c_str(), 1);

    // The third frame's line: by then the workspace has drawn over two whole frames.
    const run_result run = run_headless(editor, root, root / "tmp", root / "editor.log", time_limit,
                                        "[startup] editor frame 3 drawn");

    if (old_home != nullptr) {
        ::setenv("HOME", saved_home.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
    ASSERT_TRUE(run.finished) << "still running after " << time_limit.count() << " s:\n" << run.output;
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("[startup] editor frame 3 drawn"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    // The session log went to the scratch home, never to the real one.
    const std::string session = read_file(home / ".quendry" / "zudadedudo.log");
    EXPECT_NE(session.find("[startup] project_save_path="), std::string::npos) << session;

    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
