/*
 * Checks how a render driver is picked from options, a platform number and a list of available
 * drivers. The first test runs a table through select_render_driver and compares the whole result,
 * so the message wording is pinned too. The second takes platform and availability from the build
 * itself and expects software to be chosen.
 */
#include "renderer/render_driver_selection.h"

#include <gtest/gtest.h>

namespace velmar::gamedev::renderer {
namespace {

struct selection_case {
    const char* name;
    // In order: an explicit kind, the key for platform 1, the key for platform 2, and a flag that
    // forbids fallback. A zero kind defers to the platform's key, and zero there means automatic.
    // So {0, 0, 2, 0} on platform 2 requests 2, while platform 0 reads neither key and requests 1.
    render_driver_options options;
    int platform;
    // Indexed by kind minus one, so {true, false, true} offers kinds 1 and 3. Kinds such as 7 or
    // -1 have no slot and count as unavailable.
    std::array<bool, 3> available;
    int requested;
    // Equals requested on success and on failure alike; only a fallback changes it, and then to 1.
    int chosen;
    bool ok;
    bool fallback;
    const char* message;
};

TEST(RenderDriverSelection, EveryOutcomeWithItsMessage) {
    const std::array<bool, 3> with_gpu{true, true, false};
    const std::array<bool, 3> software_only{true, false, false};
    const selection_case cases[] = {
        {"automatic picks the GPU driver", {0, 0, 0, 0}, 1, with_gpu, 2, 2, true, false,
         "render driver 'dx11' selected"},
        {"automatic without a GPU driver", {0, 0, 0, 0}, 1, software_only, 1, 1, true, false,
         "render driver 'software' selected"},
        {"metal falls back", {3, 0, 0, 0}, 1, with_gpu, 3, 1, true, true,
         "render driver 'metal' unavailable; using software fallback"},
        {"metal required", {3, 0, 0, 1}, 1, with_gpu, 3, 3, false, false,
         "required render driver 'metal' is unavailable"},
        {"platform key used unchanged", {0, 3, 0, 0}, 1, with_gpu, 3, 1, true, true,
         "render driver 'metal' unavailable; using software fallback"},
        {"unknown platform resolves to software", {0, 2, 3, 0}, 0, with_gpu, 1, 1, true, false,
         "render driver 'software' selected"},
        {"macos automatic without metal", {0, 0, 0, 0}, 2, with_gpu, 1, 1, true, false,
         "render driver 'software' selected"},
        {"macos automatic with metal", {0, 0, 0, 0}, 2, {true, false, true}, 3, 3, true, false,
         "render driver 'metal' selected"},
        {"macos key", {0, 0, 2, 0}, 2, with_gpu, 2, 2, true, false, "render driver 'dx11' selected"},
        {"GPU driver missing falls back", {2, 0, 0, 0}, 1, software_only, 2, 1, true, true,
         "render driver 'dx11' unavailable; using software fallback"},
        {"GPU driver missing and required", {2, 0, 0, 1}, 1, software_only, 2, 2, false, false,
         "required render driver 'dx11' is unavailable"},
        {"no software driver to fall back on", {2, 0, 0, 0}, 1, {false, false, false}, 2, 2, false, false,
         "required render driver 'dx11' is unavailable"},
        {"software itself unavailable", {1, 0, 0, 0}, 1, {false, true, false}, 1, 1, false, false,
         "required render driver 'software' is unavailable"},
        {"out-of-range kind is unavailable", {7, 0, 0, 0}, 1, with_gpu, 7, 1, true, true,
         "render driver 'software' unavailable; using software fallback"},
        {"negative kind is unavailable", {-1, 0, 0, 1}, 1, with_gpu, -1, -1, false, false,
         "required render driver 'software' is unavailable"},
    };
    for (const selection_case& c : cases) {
        const render_driver_selection s = select_render_driver(c.options, c.platform, c.available);
        EXPECT_EQ(s.requested, c.requested) << c.name;
        EXPECT_EQ(s.chosen, c.chosen) << c.name;
        EXPECT_EQ(s.ok, c.ok) << c.name;
        EXPECT_EQ(s.fallback, c.fallback) << c.name;
        EXPECT_EQ(s.message, c.message) << c.name;
    }
}

TEST(RenderDriverSelection, ThisPlatformHasOnlyTheSoftwareDriverSoFar) {
    // The extra parentheses keep the commas inside the array type and braces from being split into
    // separate macro arguments.
    EXPECT_EQ(available_render_drivers(), (std::array<bool, 3>{true, false, false}));
    // Asking for the GPU driver on this build falls back to software.
    const render_driver_selection s =
        select_render_driver({dx11, automatic, automatic, 0}, current_render_platform, available_render_drivers());
    EXPECT_EQ(s.chosen, software);
    EXPECT_TRUE(s.fallback);
    EXPECT_EQ(s.message, "render driver 'dx11' unavailable; using software fallback");
    // The last option forbids fallback, yet this succeeds: automatic already resolves to software
    // when no other driver is available, so nothing has to be replaced.
    const render_driver_selection automatic_choice =
        select_render_driver({automatic, automatic, automatic, 1}, current_render_platform, available_render_drivers());
    EXPECT_EQ(automatic_choice.chosen, software);
    EXPECT_TRUE(automatic_choice.ok);
    EXPECT_FALSE(automatic_choice.fallback);
}

}  // namespace
}  // namespace velmar::gamedev::renderer
