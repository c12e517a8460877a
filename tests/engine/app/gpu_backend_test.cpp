#include <string>

#include <gtest/gtest.h>

#include "engine/app/editor_app_fixture.h"
#include "engine/effects/procedural_effect_accelerator.h"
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
    // No effect accelerator exists yet: the CPU effects line, and the title says software.
    EXPECT_TRUE(contains(log, "[WARNING] [runtime] DX11 procedural accelerator unavailable; using CPU effects")) << log;
    EXPECT_EQ(f.app->window_copy().title, "Untitled - Tindrel [software]");

    editor_app_fixture::logged([&] { f.app->apply_graphics_backend(); });
    EXPECT_EQ(f.app->render_driver(), gpu) << "a GPU driver in place is kept";

    // Auto on this platform takes the GPU too, now that a device can be made.
    s.graphics_backend = 0;
    s.graphics_backend_windows = 0;
    editor_app_fixture::logged([&] { f.app->apply_graphics_backend(); });
    EXPECT_EQ(f.app->render_driver(), gpu);

    s.graphics_backend = 1;
    editor_app_fixture::logged([&] { f.app->apply_graphics_backend(); });
    ASSERT_NE(f.app->render_driver(), nullptr);
    EXPECT_EQ(f.app->render_driver()->kind(), 1);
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
        // And it stays there: the lost device is never taken again.
        editor_app_fixture::logged([&] { f.app->apply_graphics_backend(); });
        EXPECT_TRUE(f.app->render_driver() == nullptr || f.app->render_driver()->kind() == 1);
        EXPECT_EQ(f.app->window_copy().title, "Untitled - Tindrel [software]");
    }
}

// The driver holds objects of its device's context and calls into the device when destroyed:
// tearing the application down in the other order uses the freed device (the test then hangs
// on its dead mutex or the sanitizer build reports the use after free).
TEST_F(GpuBackend, TheDriverIsDestroyedBeforeItsDevice) {
    editor_app_fixture f("gpu-teardown");
    f.app->project().settings.graphics_backend = 2;
    editor_app_fixture::logged([&] { f.app->apply_graphics_backend(); });
    ASSERT_NE(f.app->render_driver(), nullptr);
    ASSERT_EQ(f.app->render_driver()->kind(), 2);
    f.app.reset();
    SUCCEED();
}

}  // namespace
}  // namespace velmar::gamedev::engine
