/*
 * Tests the application object and the program entry around it. The application fills a
 * window_host with a window description and hooks, and the entry's hook functions reach that host
 * through the global current_window_host. The later tests call app::run and check its exit code: 2
 * for an archive that cannot be mounted, 1 when no window can be shown. The resource folder
 * override, the host pointer and the environment belong to the whole process, so each test that
 * changes one puts it back for the tests after it.
 */
#include "engine/app/zudadedudo_app.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/resource_directory.h"
#include "engine/app/program_entry.h"
#include "engine/app/window_host.h"
#include "engine/assets/texture_build_queue.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/app_paths.h"
#include "engine/project/parameter.h"

namespace velmar::gamedev::engine {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system temporary folder, removed at the end of the test.
class scratch_folder {
public:
    // The process id keeps test programs running at once apart. Anything left under the same name
    // is removed first, so a test starts from an empty folder.
    explicit scratch_folder(const std::string& name) {
        path_ = fs::temp_directory_path() / ("tindrel-app-test-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    // Takes the error_code form of remove_all, since an exception leaving a destructor would end
    // the program.
    ~scratch_folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The stream closes on return, so the text is in the file before the caller goes on to read it.
void write_text(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// Points the resource folder at `folder` for the scope and clears the override after.
struct resource_override {
    explicit resource_override(const fs::path& folder) {
        runtime::set_resource_directory_override(folder.string().c_str());
    }
    ~resource_override() { runtime::set_resource_directory_override(nullptr); }
};

TEST(ZudaDedudoApp, RunnerConstructionDescribesItsWindowAndHooks) {
    const char* argv[] = {"RovoRozuda"};
    ZudaDedudoApp app(1, argv, zudadedudo_app_config{1});
    runtime::window_host& host = app.host();
    EXPECT_TRUE(host.created);
    EXPECT_EQ(host.window.title, "RovoRozuda");
    EXPECT_EQ(host.window.width, 1920);
    EXPECT_EQ(host.window.height, 1080);
    EXPECT_FALSE(host.window.flag);
    EXPECT_EQ(app.window_copy().title, host.window.title);
    EXPECT_TRUE(host.on_init && host.on_frame && host.on_shutdown);
    // An empty hook is allowed here, because window_frame_hook skips it.
    EXPECT_FALSE(host.on_after_frame);
    // The runner chooses its project later and opens no session log of its own.
    EXPECT_TRUE(app.project_path().empty());
    EXPECT_TRUE(app.log_path().empty());
    ASSERT_NE(app.runtime(), nullptr);
    EXPECT_NE(app.runtime()->loader, nullptr) << "the staged loader is installed through the runtime's hook";
}

// The worker reads the runtime's templates and stores into its resource manager: destroying the
// application with builds still queued must stop it before those go (ASan reports the other order).
TEST(ZudaDedudoApp, TeardownWithTextureBuildsQueuedStopsTheWorkerFirst) {
    const char* argv[] = {"RovoRozuda"};
    auto app = std::make_unique<ZudaDedudoApp>(1, argv, zudadedudo_app_config{1});
    std::string error;
    const char* source = std::getenv("TINDREL_SOURCE_DIR");
    // Without the variable, the templates come from the program's own resource path.
    const fs::path templates = source != nullptr
                                   ? fs::path(source) / "Resources" / "config" / "asset_templates.qdy.txt"
                                   : core::asset_templates_path();
    ASSERT_TRUE(app->runtime()->templates.load_file(templates, &error)) << error;
    texture_asset texture;
    texture.id = "texture_1";
    texture.name = "Wood Floor";
    texture.params = {parameter{"template_id", std::string("texture.procedural.wood_grain")},
                      parameter{"width", std::int32_t{512}}, parameter{"height", std::int32_t{512}}};
    // Sixteen 512x512 pictures are queued and none is waited for, so the worker is likely still
    // busy when the application goes.
    for (std::uint64_t i = 0; i < 16; ++i) app->texture_builds().queue(i, texture, fs::path(), false);
    // Nothing applies results without apply_results on the main thread.
    EXPECT_TRUE(app->texture_ids().empty());
    EXPECT_TRUE(app->texture_origins().empty());
    // The check is that destruction returns at all, with neither a crash nor a hang.
    app.reset();
    SUCCEED();
}

TEST(ProgramEntry, FrameHookCallsOnlyTheHooksThatAreSetAndNothingWithoutAHost) {
    std::vector<std::string> calls;
    runtime::window_host host;
    host.on_init = [&] { calls.push_back("init"); };
    host.on_frame = [&] { calls.push_back("frame"); };

    // With no host set, both hooks must return without calling anything.
    app::current_window_host = nullptr;
    app::window_init_hook();
    app::window_frame_hook();
    EXPECT_TRUE(calls.empty());

    app::current_window_host = &host;
    app::window_init_hook();
    app::window_frame_hook();
    // Set only after the first frame, so that frame records "frame" alone and the second records
    // "frame" and then "after".
    host.on_after_frame = [&] { calls.push_back("after"); };
    app::window_frame_hook();
    // The host is a local variable, so the global pointer must be cleared before it goes out of
    // scope.
    app::current_window_host = nullptr;
    EXPECT_EQ(calls, (std::vector<std::string>{"init", "frame", "frame", "after"}));
}

TEST(ProgramEntry, ArchiveBasePrefersTheBaseThenItsParent) {
    scratch_folder root("archive-base");
    const fs::path child = root.path() / "child";
    fs::create_directories(child);

    // No archive anywhere: the base stays.
    EXPECT_EQ(app::archive_base(child), child);

    write_text(root.path() / "demo.dat", "x");
    EXPECT_EQ(app::archive_base(child), root.path());
    // For a path ending in a separator, parent_path() gives the child itself, so taking the parent
    // directly would miss the archive in root.
    EXPECT_EQ(app::archive_base(child / ""), root.path()) << "a trailing separator still names the child";

    write_text(child / "demo.dat", "x");
    EXPECT_EQ(app::archive_base(child), child) << "an archive in the base wins over the parent's";
}

TEST(ProgramEntry, ArchiveThatCannotBeMountedExitsTwoWithoutAWindow) {
    scratch_folder root("bad-archive");
    write_text(root.path() / "demo.dat", "this is not an archive");
    // Declared after the folder and so destroyed before it: the override is cleared before the
    // folder is removed.
    const resource_override scope(root.path());
    const char* argv[] = {"RovoRozuda"};
    testing::internal::CaptureStderr();
    const int code = app::run(1, argv);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 2);
    EXPECT_NE(err.find("Runner resource archive mount failed: "), std::string::npos) << err;
    EXPECT_EQ(app::current_window_host, nullptr);
}

// A run that could not show a window is no success; the shutdown hook and teardown still run.
TEST(ProgramEntry, NoWindowExitsOne) {
    scratch_folder root("no-window");
    // Neither this folder nor its parent holds a demo.dat, so the run goes on without an archive
    // and reaches the window.
    const fs::path base = root.path() / "Resources";
    fs::create_directories(base);
    const resource_override scope(base);
    const char* saved = std::getenv("SDL_VIDEODRIVER");
    // Copied before setenv, which may invalidate the text getenv returned; afterwards the old
    // pointer is only compared with null.
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("SDL_VIDEODRIVER", "no-such-video-driver", 1);
    const char* argv[] = {"RovoRozuda"};
    const int code = app::run(1, argv);
    // A variable that was not set is unset again rather than left empty, so later tests see the
    // environment as it was.
    if (saved != nullptr) {
        ::setenv("SDL_VIDEODRIVER", previous.c_str(), 1);
    } else {
        ::unsetenv("SDL_VIDEODRIVER");
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(app::current_window_host, nullptr);
    EXPECT_TRUE(fs::exists(base)) << "a run without an archive removes nothing";
}

}  // namespace
}  // namespace velmar::gamedev::engine
