/*
 * Checks how the render settings are normalised, stored and overridden, and how mode and driver
 * names are parsed and written. Settings live in a process-wide copy, which
 * set_render_backend_settings replaces, and a scoped_render_backend_settings guard lays an
 * override over it for its own thread. effective_render_backend_settings gives the calling
 * thread's innermost override if there is one, otherwise the process-wide copy. The threads
 * started here exist to read or set that copy from outside a guard.
 */
#include "core/render_backend_settings.h"

#include <thread>

#include <gtest/gtest.h>

#include "core/render_driver_options.h"

namespace velmar::gamedev::renderer {
namespace {

render_backend_settings with_mode(int mode) {
    render_backend_settings s;
    s.mode = mode;
    return s;
}

// Restores the process-wide settings each test changes.
class RenderBackendSettings : public ::testing::Test {
protected:
    // Reads the process-wide copy only because no guard is alive on this thread yet. Guards made
    // in a test body are gone again before TearDown puts the copy back.
    void SetUp() override { saved = effective_render_backend_settings(); }
    void TearDown() override { set_render_backend_settings(saved); }
    render_backend_settings saved;
};

TEST(RenderBackendSettingsRecord, DefaultsAndProcessStart) {
    // A default record has mode 0, while the process starts in mode 3; the other seven fields
    // agree.
    EXPECT_EQ(render_backend_settings{}, (render_backend_settings{0, 32, 32, 0, 64, 64, 16, 64}));
    // Checked in a fresh thread before anything else here sets them.
    render_backend_settings at_start;
    // The join makes the thread's write to at_start visible before it is compared.
    std::thread([&] { at_start = effective_render_backend_settings(); }).join();
    EXPECT_EQ(at_start, (render_backend_settings{3, 32, 32, 0, 64, 64, 16, 64}));
}

TEST(RenderBackendSettingsRecord, NormalisationClampsEveryFieldButMode) {
    // Mode passes through even when no such mode exists. The next two fields are held to 1 to 512,
    // the fourth to 0 to 64 and the last four to 0 to 1000000.
    const render_backend_settings low = normalize_render_backend_settings({7, 0, -9, -5, -1, -2, -3, -4});
    EXPECT_EQ(low, (render_backend_settings{7, 1, 1, 0, 0, 0, 0, 0}));
    const render_backend_settings high =
        normalize_render_backend_settings({-2, 1000, 513, 100, 2000000, 2000000, 2000000, 2000000});
    EXPECT_EQ(high, (render_backend_settings{-2, 512, 512, 64, 1000000, 1000000, 1000000, 1000000}));
    // Normalising a record twice must give the same as once.
    EXPECT_EQ(normalize_render_backend_settings(high), high);
    EXPECT_STREQ(render_backend_mode_name(7), "unknown");
}

TEST(RenderBackendSettingsRecord, ModeNames) {
    EXPECT_STREQ(render_backend_mode_name(0), "legacy_immediate");
    EXPECT_STREQ(render_backend_mode_name(1), "single_thread_command");
    EXPECT_STREQ(render_backend_mode_name(2), "single_thread_tile");
    EXPECT_STREQ(render_backend_mode_name(3), "parallel_tile");
    EXPECT_STREQ(render_backend_mode_name(-1), "unknown");
    for (int mode = 0; mode < 4; ++mode) EXPECT_EQ(parse_render_backend_mode(render_backend_mode_name(mode)), mode);
    // Matching is exact in case and spacing. Unknown text gives 0, the same value as
    // legacy_immediate, so the result alone does not tell a caller that parsing failed.
    EXPECT_EQ(parse_render_backend_mode("Parallel_Tile"), 0);
    EXPECT_EQ(parse_render_backend_mode(" parallel_tile"), 0);
    EXPECT_EQ(parse_render_backend_mode(""), 0);
}

TEST_F(RenderBackendSettings, SetNormalisesTheProcessWideCopy) {
    render_backend_settings s;
    s.tile_width = 0;
    set_render_backend_settings(s);
    EXPECT_EQ(effective_render_backend_settings().tile_width, 1);
}

TEST_F(RenderBackendSettings, GuardsNestAndRestore) {
    set_render_backend_settings(with_mode(3));
    {
        scoped_render_backend_settings outer(with_mode(1));
        EXPECT_EQ(effective_render_backend_settings().mode, 1);
        {
            render_backend_settings wanted = with_mode(2);
            wanted.tile_height = 4000;
            scoped_render_backend_settings inner(wanted);
            EXPECT_EQ(effective_render_backend_settings().mode, 2);
            EXPECT_EQ(effective_render_backend_settings().tile_height, 512);  // normalised
        }
        // The end of the inner guard brings back the outer override, mode 1, and not the
        // process-wide mode 3.
        EXPECT_EQ(effective_render_backend_settings().mode, 1);
    }
    EXPECT_EQ(effective_render_backend_settings().mode, 3);
}

TEST_F(RenderBackendSettings, GuardAffectsOnlyItsThread) {
    set_render_backend_settings(with_mode(0));
    scoped_render_backend_settings guard(with_mode(2));
    int other = -1;
    std::thread([&] { other = effective_render_backend_settings().mode; }).join();
    // The new thread has no guard of its own, so it sees the process-wide 0 while this one sees 2.
    EXPECT_EQ(other, 0);
    // A set from another thread changes the process-wide copy, not this override.
    std::thread([] { set_render_backend_settings(with_mode(1)); }).join();
    EXPECT_EQ(effective_render_backend_settings().mode, 2);
    std::thread([&] { other = effective_render_backend_settings().mode; }).join();
    EXPECT_EQ(other, 1);
}

TEST(RenderDriverKinds, ParseIsExactAndEverythingElseIsSoftware) {
    struct parse_case {
        const char* text;
        int kind;
    };
    // Two kinds have a second spelling, automatic and d3d11; case and a leading space count as
    // differences.
    for (const parse_case c : {parse_case{"auto", automatic}, parse_case{"automatic", automatic},
                               parse_case{"dx11", dx11}, parse_case{"d3d11", dx11}, parse_case{"metal", metal},
                               parse_case{"software", software}, parse_case{"AUTO", software},
                               parse_case{" dx11", software}, parse_case{"", software}, parse_case{"gl", software}})
        EXPECT_EQ(parse_render_driver_kind(c.text), c.kind) << '"' << c.text << '"';
}

TEST(RenderDriverKinds, WritingNames) {
    EXPECT_STREQ(render_driver_kind_name(0), "auto");
    EXPECT_STREQ(render_driver_kind_name(1), "software");
    EXPECT_STREQ(render_driver_kind_name(2), "dx11");
    EXPECT_STREQ(render_driver_kind_name(3), "metal");
    // Numbers outside 0 to 3 are written as software, so the name given is still one that the
    // parser knows.
    EXPECT_STREQ(render_driver_kind_name(7), "software");
    EXPECT_STREQ(render_driver_kind_name(-1), "software");
    EXPECT_EQ(render_driver_options{}, (render_driver_options{software, automatic, automatic, 0}));
}

}  // namespace
}  // namespace velmar::gamedev::renderer
