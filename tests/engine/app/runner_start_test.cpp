/*
 * Exercises the two loading steps a runner takes at start: reading its configuration into a
 * project path, and reading that project into a splash. Each test builds a small resource folder
 * under a fresh base, calls the loader and checks the outcome. load_runner_config also installs
 * render settings shared by the whole process, so the fixture saves them before each test and puts
 * them back afterwards. Configurations must be written before the load, because the loader reads
 * them from disk.
 */
#include "engine/app/runner_start.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/render_backend_settings.h"
#include "engine/project/project.h"
#include "engine/project/project_file.h"
#include "engine/project/test_folder.h"
#include "platform/test_png_writer.h"

namespace velmar::gamedev::engine {
namespace {

namespace fs = std::filesystem;

// Availability flags handed to load_runner_config. Here just the first is set; the rows with a GPU
// in GraphicsBackendSelection also set the second, which is enough for dx11 to be accepted.
constexpr std::array<bool, 3> software_only{true, false, false};

// Creates the parent folders first, since an ofstream does not make them and would fail without an
// error here. The content is a single byte because these tests look at names and file types, not
// at what a project holds.
void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

class RunnerStart : public ::testing::Test {
protected:
    void SetUp() override {
        base = project_test::fresh_test_folder("tindrel-runner-start-");
        // Must be read before the test body runs, as a successful load replaces the installed
        // settings and later tests would inherit them.
        saved_settings = renderer::effective_render_backend_settings();
    }
    void TearDown() override {
        renderer::set_render_backend_settings(saved_settings);
        fs::remove_all(base);
    }
    // Writes to the same relative path the loader reads, replacing an earlier configuration. A
    // failed ASSERT_TRUE returns from this helper alone, so the calling test is marked failed but
    // still runs on.
    void write_config(const core::runner_config& config) {
        fs::create_directories(base / "config");
        ASSERT_TRUE(core::write_runner_config(base / runner_config_relative_path(), config));
    }

    fs::path base;
    renderer::render_backend_settings saved_settings;
};

// The resource folder is there but holds no configuration. The exact wording is left to the
// reader, so the test asks just for some error text and an empty project path.
TEST_F(RunnerStart, MissingConfigFailsWithTheReadersReason) {
    core::runner_config config;
    const runner_config_outcome out = load_runner_config(base, &config, software_only);
    EXPECT_TRUE(out.failed);
    EXPECT_FALSE(out.error.empty());
    EXPECT_TRUE(out.project.empty());
}

// A runner copied away from its demo has no resource folder at all: the report names where the demo's
// files were looked for, not the configuration file inside a folder that is not there.
TEST_F(RunnerStart, NoResourceFolderNamesBothPlacesLookedFor) {
    core::runner_config config;
    // Resources is never created under base. The packed demo.dat is expected beside that folder,
    // not inside it, which is why the report names base / demo.dat.
    const runner_config_outcome out = load_runner_config(base / "Resources", &config, software_only);
    EXPECT_TRUE(out.failed);
    EXPECT_EQ(out.error, "neither demo.dat nor Resources was found");
    EXPECT_EQ(out.report, "Runner found neither demo.dat nor Resources: looked for " + (base / "demo.dat").string() +
                              " and " + (base / "Resources").string());
    EXPECT_TRUE(out.project.empty());
}

TEST_F(RunnerStart, ConfiguredProjectAndRenderSettingsAreTaken) {
    core::runner_config config;
    config.project = "projects/demo.qdy.txt";
    config.render_settings.mode = renderer::parallel_tile;
    config.render_settings.tile_width = 16;
    config.render_settings.worker_count = 500;  // clamped to 64 when installed
    write_config(config);
    touch(base / "projects/demo.qdy.txt");
    // a.txt sorts before demo.qdy.txt, so it would be returned if the fallback search ran even
    // though the configured project exists.
    touch(base / "projects/a.txt");

    core::runner_config read;
    const runner_config_outcome out = load_runner_config(base, &read, software_only);
    EXPECT_FALSE(out.failed);
    EXPECT_EQ(out.project, base / "projects/demo.qdy.txt");
    EXPECT_TRUE(out.session_log.empty());  // log_to_file is off
    // Reads the process-wide settings rather than the config that was filled in, which proves the
    // load installed them.
    const renderer::render_backend_settings installed = renderer::effective_render_backend_settings();
    EXPECT_EQ(installed.mode, renderer::parallel_tile);
    EXPECT_EQ(installed.tile_width, 16);
    EXPECT_EQ(installed.worker_count, 64);
}

TEST_F(RunnerStart, MissingProjectFallsBackToTheFirstTextFileByName) {
    core::runner_config config;
    config.project = "projects/gone.qdy.txt";
    write_config(config);
    // Created before a.txt, so the expected result depends on name order and not on creation
    // order.
    touch(base / "projects/b.txt");
    touch(base / "projects/a.TXT");        // extension compared case-sensitively
    touch(base / "projects/a.txt.bak");
    // 0.txt sorts ahead of the other names, so it would win if folders were accepted as projects.
    fs::create_directories(base / "projects/0.txt");  // not a regular file
    touch(base / "projects/a.txt");

    core::runner_config read;
    const runner_config_outcome out = load_runner_config(base, &read, software_only);
    EXPECT_FALSE(out.failed);
    EXPECT_EQ(out.project, base / "projects/a.txt");
}

// With no .txt file to fall back on, a missing project is not a configuration failure: the
// configured path comes back unchanged, although nothing exists there.
TEST_F(RunnerStart, MissingProjectWithoutFallbackKeepsTheConfiguredPath) {
    core::runner_config config;
    config.project = "projects/gone.qdy.txt";
    write_config(config);
    touch(base / "projects/notes.md");

    core::runner_config read;
    const runner_config_outcome out = load_runner_config(base, &read, software_only);
    EXPECT_FALSE(out.failed);
    EXPECT_EQ(out.project, base / "projects/gone.qdy.txt");
}

TEST_F(RunnerStart, GraphicsBackendSelection) {
    struct row {
        const char* what;
        int backend;
        // 0 lets a missing GPU fall back to software, 1 makes the load fail instead. The two dx11
        // rows without a GPU differ in this value alone.
        int fallback;
        bool gpu;
        bool failed;
        // Separate from failed: dx11 with fallback 0 sets it while the load succeeds, and the
        // required Metal row fails without setting it.
        bool gpu_missing;  // worth the probe's warning: the GPU was asked for by name and is not there
    };
    const row rows[] = {
        {"software", renderer::software, 0, false, false, false},
        {"automatic without a GPU", renderer::automatic, 0, false, false, false},
        {"automatic with a GPU", renderer::automatic, 0, true, false, false},
        {"GPU unavailable, fallback allowed", renderer::dx11, 0, false, false, true},
        {"GPU unavailable, required", renderer::dx11, 1, false, true, true},
        {"GPU available", renderer::dx11, 1, true, false, false},
        {"Metal on this platform, required", renderer::metal, 1, false, true, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        core::runner_config config;
        // p.txt is never created, yet the rows that succeed still expect its path, by the rule
        // that a missing project without a fallback keeps the configured one.
        config.project = "p.txt";
        config.graphics.backend = r.backend;
        config.graphics.fallback = r.fallback;
        write_config(config);
        core::runner_config read;
        const runner_config_outcome out =
            load_runner_config(base, &read, r.gpu ? std::array<bool, 3>{true, true, false} : software_only);
        EXPECT_EQ(out.failed, r.failed);
        EXPECT_EQ(out.gpu_missing, r.gpu_missing);
        if (r.failed) {
            EXPECT_NE(out.error.find("unavailable"), std::string::npos) << out.error;
            EXPECT_TRUE(out.project.empty());
        } else {
            EXPECT_EQ(out.project, base / "p.txt");
        }
    }
}

TEST_F(RunnerStart, SplashTakesTheProjectNameAndImage) {
    // Two pixels in one row, three bytes each: 10, 20, 30 and then 40, 50, 60.
    const std::vector<std::uint8_t> png = testing::test_png_bytes(2, 1, 2, {10, 20, 30, 40, 50, 60});
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the splash loader opens it.
    std::ofstream(base / "splash.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    project document;
    document.name = "Night Drive";
    document.settings.splash_image_path = "splash.png";
    ASSERT_TRUE(save_project_file(document, base / "demo.qdy.txt", nullptr));

    const runner_splash splash = load_runner_splash(base / "demo.qdy.txt");
    EXPECT_EQ(splash.title, "Night Drive");
    ASSERT_TRUE(core::has_pixels(splash.image.get()));
    EXPECT_EQ(splash.image->width, 2);
    // Decoded pixels take four bytes each, so index 4 is the first channel of the second pixel,
    // 40. With three bytes per pixel it would be 50.
    EXPECT_EQ(splash.image->pixels[4], 40);

    document.name = "Plain";
    // An image that cannot be found costs just the picture; the title is still taken from the
    // project.
    document.settings.splash_image_path = "missing.png";
    ASSERT_TRUE(save_project_file(document, base / "plain.qdy.txt", nullptr));
    const runner_splash plain = load_runner_splash(base / "plain.qdy.txt");
    EXPECT_EQ(plain.title, "Plain");
    EXPECT_FALSE(core::has_pixels(plain.image.get()));

    // No such project was saved. The loader then gives an empty title and no pixels, so a caller
    // can do without a splash.
    const runner_splash unreadable = load_runner_splash(base / "nothing.qdy.txt");
    EXPECT_TRUE(unreadable.title.empty());
    EXPECT_FALSE(core::has_pixels(unreadable.image.get()));
}

}  // namespace
}  // namespace velmar::gamedev::engine
