#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/editor_app_fixture.h"
#include "engine/app/export_gpu_device.h"
#include "engine/export/video_export_test_util.h"
#include "core/owned_pixels.h"
#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/gpu/dx11_procedural_accelerator.h"
#include "platform/gpu/dx11_device.h"
#include "platform/gpu/dx11_render_driver.h"
#include "renderer/render_driver.h"

namespace velmar::gamedev::engine {
namespace {

using testing::contains;
using testing::editor_app_fixture;

// The tests of this program run with software OpenGL allowed, so a GPU would count as usable:
// they stay on the software path unless a test below asks for the GPU.
class software_unless_asked : public ::testing::Environment {
public:
    void SetUp() override { runtime::override_gpu_device_available(false); }
    void TearDown() override { runtime::override_gpu_device_available(std::nullopt); }
};
[[maybe_unused]] const auto* const software_environment =
    ::testing::AddGlobalTestEnvironment(new software_unless_asked);

// Lets the probe answer for the length of a test; skips when no device can be made at all.
class GpuBackend : public ::testing::Test {
protected:
    void SetUp() override {
        runtime::override_gpu_device_available(std::nullopt);
        if (!runtime::gpu_device_available()) GTEST_SKIP() << "no EGL/OpenGL device on this machine";
    }
    void TearDown() override { runtime::override_gpu_device_available(false); }
};

TEST_F(GpuBackend, SelectingTheGpuReplacesTheDriverOnce) {
    editor_app_fixture f("gpu-select");
    project_settings& s = f.app->project().settings;
    s.graphics_backend = 2;
    const std::string log = editor_app_fixture::logged([&] { f.app->apply_graphics_backend(); });
    renderer::render_driver* gpu = f.app->render_driver();
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(gpu->kind(), 2);
    EXPECT_TRUE(renderer::probe_dx11_render_driver(*gpu).ready) << renderer::probe_dx11_render_driver(*gpu).error;
    ASSERT_NE(f.app->gpu_device(), nullptr);
    EXPECT_TRUE(f.app->gpu_device()->usable());
    EXPECT_TRUE(contains(log, "[INFO] [runtime] graphics backend render driver 'dx11' selected")) << log;
    // The accelerator is made on the same device and installed for the whole process.
    const std::shared_ptr<playback::procedural_effect_accelerator> accelerator = f.app->effect_accelerator();
    ASSERT_NE(accelerator, nullptr);
    EXPECT_NE(dynamic_cast<runtime::dx11_procedural_accelerator*>(accelerator.get()), nullptr);
    EXPECT_EQ(playback::current_procedural_effect_accelerator(), accelerator);
    EXPECT_TRUE(contains(log, "[INFO] [runtime] GPU backend active through OpenGL/EGL (GPU 3D, all Gyrewell "
                              "procedural effects, layer blends, and postprocess)"))
        << log;
    EXPECT_FALSE(contains(log, "procedural accelerator (OpenGL/EGL) unavailable")) << log;
    EXPECT_EQ(f.app->window_copy().title, "Untitled - Tindrel [DX11 GPU 3D + framebuffer]");

    f.app->project().name = "Demo";
    editor_app_fixture::logged([&] { f.app->apply_graphics_backend(); });
    EXPECT_EQ(f.app->render_driver(), gpu) << "a GPU driver in place is kept";
    EXPECT_EQ(f.app->effect_accelerator(), accelerator) << "the accelerator is made once";
    EXPECT_EQ(f.app->window_copy().title, "Demo - Tindrel [DX11 GPU 3D + framebuffer]");

    // Auto on this platform takes the GPU too, now that a device can be made.
    s.graphics_backend = 0;
    s.graphics_backend_windows = 0;
    editor_app_fixture::logged([&] { f.app->apply_graphics_backend(); });
    EXPECT_EQ(f.app->render_driver(), gpu);
    EXPECT_EQ(f.app->effect_accelerator(), accelerator);

    // Software drops the accelerator, here and process-wide; the title says so.
    s.graphics_backend = 1;
    const std::weak_ptr<playback::procedural_effect_accelerator> dropped = accelerator;
    const std::string software_log = editor_app_fixture::logged([&] { f.app->apply_graphics_backend(); });
    ASSERT_NE(f.app->render_driver(), nullptr);
    EXPECT_EQ(f.app->render_driver()->kind(), 1);
    EXPECT_EQ(f.app->effect_accelerator(), nullptr);
    EXPECT_EQ(playback::current_procedural_effect_accelerator(), nullptr);
    EXPECT_EQ(dropped.use_count(), 1) << "only this test still holds it";
    EXPECT_FALSE(contains(software_log, "DX11")) << software_log;
    EXPECT_EQ(f.app->window_copy().title, "Demo - Tindrel [software]");

    // Back on the GPU: a new accelerator on the same device.
    s.graphics_backend = 2;
    editor_app_fixture::logged([&] { f.app->apply_graphics_backend(); });
    ASSERT_NE(f.app->effect_accelerator(), nullptr);
    EXPECT_NE(f.app->effect_accelerator(), accelerator);
    EXPECT_EQ(playback::current_procedural_effect_accelerator(), f.app->effect_accelerator());
}

TEST_F(GpuBackend, ALostDeviceLeavesTheApplicationOnSoftwareWithTheWarning) {
    struct row {
        const char* what;
        int fallback;
        int driver_kind;  // 0: none
        const char* line;
    };
    const row rows[] = {
        {"fallback allowed", 0, 1,
         "[WARNING] [runtime] graphics backend render driver 'dx11' unavailable; using software fallback"},
        {"gpu required", 1, 0, "[INFO] [runtime] graphics backend required render driver 'dx11' is unavailable"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        editor_app_fixture f("gpu-lost");
        project_settings& s = f.app->project().settings;
        s.graphics_backend = 2;
        s.graphics_backend_fallback = r.fallback;
        editor_app_fixture::logged([&] { f.app->apply_graphics_backend(); });
        ASSERT_NE(f.app->render_driver(), nullptr);
        ASSERT_EQ(f.app->render_driver()->kind(), 2);

        f.app->gpu_device()->mark_lost();
        const std::string log = editor_app_fixture::logged([&] { f.app->apply_graphics_backend(); });
        EXPECT_TRUE(contains(log, r.line)) << log;
        if (r.driver_kind == 0) {
            EXPECT_EQ(f.app->render_driver(), nullptr);
        } else {
            ASSERT_NE(f.app->render_driver(), nullptr);
            EXPECT_EQ(f.app->render_driver()->kind(), r.driver_kind);
        }
        // The accelerator on the lost device is dropped with it.
        EXPECT_EQ(f.app->effect_accelerator(), nullptr);
        if (r.driver_kind == 0) {
            EXPECT_TRUE(contains(log, "[WARNING] [runtime] GPU procedural accelerator (OpenGL/EGL) unavailable; using CPU effects"))
                << log;
        }
        EXPECT_EQ(playback::current_procedural_effect_accelerator(), nullptr);
        // And it stays there: the lost device is never taken again.
        editor_app_fixture::logged([&] { f.app->apply_graphics_backend(); });
        EXPECT_TRUE(f.app->render_driver() == nullptr || f.app->render_driver()->kind() == 1);
        EXPECT_EQ(f.app->effect_accelerator(), nullptr);
        EXPECT_EQ(f.app->window_copy().title, "Untitled - Tindrel [software]");
    }
}

// The driver and the accelerator hold objects of their device's context and call into the
// device when destroyed: tearing the application down in another order uses the freed device
// (the test then hangs on its dead mutex or the sanitizer build reports the use after free).
// The process-wide accelerator goes first, so nothing can reach it while it is torn down.
TEST_F(GpuBackend, TheAcceleratorAndTheDriverGoBeforeTheirDevice) {
    editor_app_fixture f("gpu-teardown");
    f.app->project().settings.graphics_backend = 2;
    editor_app_fixture::logged([&] { f.app->apply_graphics_backend(); });
    ASSERT_NE(f.app->render_driver(), nullptr);
    ASSERT_EQ(f.app->render_driver()->kind(), 2);
    std::weak_ptr<playback::procedural_effect_accelerator> accelerator = f.app->effect_accelerator();
    ASSERT_FALSE(accelerator.expired());
    // Used once, so it holds frame textures on the device as well as its passes.
    core::owned_pixels frame(8, 8);
    playback::final_postprocess_values values;
    values.blur_level = 1.0f;
    ASSERT_TRUE(accelerator.lock()->apply_postprocess(frame.get(), values));

    f.app.reset();
    EXPECT_TRUE(accelerator.expired());
    EXPECT_EQ(playback::current_procedural_effect_accelerator(), nullptr);
}

// A video export that asks for the GPU (and may not fall back) makes its own device, driver and
// accelerator through the factory the application installed, on its own thread, while the
// application's accelerator keeps working on the main thread beside it. Without a usable GPU the
// factory makes nothing.
TEST_F(GpuBackend, AVideoExportOnTheGpuWorksBesideTheApplicationsAccelerator) {
    editor_app_fixture f("gpu-export");
    f.app->project().settings.graphics_backend = 2;
    editor_app_fixture::logged([&] { f.app->apply_graphics_backend(); });
    const std::shared_ptr<playback::procedural_effect_accelerator> ours = f.app->effect_accelerator();
    ASSERT_NE(ours, nullptr);

    video_export::testing::scratch_folder dir("tindrel_gpu_export");
    const std::filesystem::path movie = dir.path / "movie.mp4";
    project p = video_export::testing::layered_project(0.5);
    p.settings.graphics_backend = renderer::dx11;
    p.settings.graphics_backend_fallback = 1;  // fail rather than fall back: the GPU must be there
    video_export::video_export_job job;
    ASSERT_TRUE(job.start(p, dir.path / "demo.qdy.txt", video_export::testing::tiny_options(movie, 16, 16)));

    playback::final_postprocess_values values;
    values.blur_level = 1.0f;
    values.vhs_glitch_level = 0.5f;
    core::owned_pixels first(12, 10);
    ASSERT_TRUE(ours->apply_postprocess(first.get(), values));
    int beside = 0;
    do {
        core::owned_pixels again(12, 10);
        ASSERT_TRUE(ours->apply_postprocess(again.get(), values));
        ASSERT_EQ(0, std::memcmp(again->pixels, first->pixels, 12 * 10 * 4));
        ++beside;
    } while (job.is_running());
    const video_export::video_export_status last = video_export::testing::finish(job);
    EXPECT_EQ(last.state, 5) << last.error;
    EXPECT_TRUE(std::filesystem::exists(movie));
    EXPECT_GT(beside, 0);
    EXPECT_EQ(playback::current_procedural_effect_accelerator(), ours) << "the export's own never leaks here";

    runtime::override_gpu_device_available(false);
    EXPECT_EQ(make_export_gpu_device(), nullptr);
}

}  // namespace
}  // namespace velmar::gamedev::engine
