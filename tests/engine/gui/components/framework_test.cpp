// List ids, control placement and the aligned rectangle fill shared by every editor block.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "core/owned_pixels.h"
#include "engine/gui/components/control_placement.h"
#include "engine/gui/components/fill_aligned_rect.h"
#include "engine/gui/components/list_id.h"
#include "gui/gui_button.h"
#include "gui/gui_panel.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;
namespace core = velmar::gamedev::core;
namespace gui = velmar::gamedev::gui;

TEST(list_id, read_as_a_32_bit_unsigned_long) {
    struct row {
        const char* id;
        std::optional<std::size_t> index;
    };
    // After the prefix the text follows strtoul's rules: blanks and a sign are accepted, digits
    // are read up to the first other character, and at least one digit is required. So "7b" gives
    // 7 and " x1" gives nothing. A minus sign negates modulo 2^32, making -1 into 4294967295,
    // while 4294967296 is out of range and is rejected, not wrapped to 0.
    const row rows[] = {
        {"audio/", std::nullopt},         {"audio/x", std::nullopt},           {"audio", std::nullopt},
        {"Audio/1", std::nullopt},        {"audio/99999999999", std::nullopt}, {"audio/4294967296", std::nullopt},
        {"audio/-", std::nullopt},        {"audio/ x1", std::nullopt},         {"texture/1", std::nullopt},
        {"audio/12", 12},                 {"audio/7b", 7},                     {"audio/0", 0},
        {"audio/  3", 3},                 {"audio/\t5", 5},                    {"audio/+5", 5},
        {"audio/-1", 4294967295u},        {"audio/4294967295", 4294967295u},  {"audio/007", 7},
        {"audio/-0", 0},
    };
    for (const row& r : rows) EXPECT_EQ(eg::parse_list_id(r.id, "audio/"), r.index) << r.id;
    EXPECT_EQ(eg::parse_list_id("texture/31", "texture/"), 31u);
    // The prefix includes its slash, so an id that stops before it does not match.
    EXPECT_EQ(eg::parse_list_id("texture", "texture/"), std::nullopt);
    EXPECT_EQ(eg::make_list_id("audio/", 42), "audio/42");
}

TEST(control_placement, child_entry_in_a_panel_else_the_control_itself) {
    gui::gui_panel panel;
    gui::gui_button* b = panel.add_button(0, 0);
    // The position goes to the panel's child entry and the size to the control itself, which is
    // why the checks below read two objects.
    eg::place_control(&panel, b, 12, 34, 56, 78);
    EXPECT_EQ(panel.children.back().x, 12.0f);
    EXPECT_EQ(panel.children.back().y, 34.0f);
    EXPECT_EQ(b->w, 56.0f);
    EXPECT_EQ(b->h, 78.0f);
    gui::gui_button loose;
    eg::place_control(nullptr, &loose, 5, 6, 7, 8);
    EXPECT_EQ(loose.x, 5.0f);
    EXPECT_EQ(loose.y, 6.0f);
    // Neither call has a result to compare; the test passes when both return.
    eg::place_control(&panel, nullptr, 1, 1, 1, 1);  // a missing control is skipped
    eg::show_control(nullptr, false);
}

// Counts pixels with non-zero alpha, which works because a new image starts out transparent.
int filled(const core::owned_pixels& img) {
    int n = 0;
    for (int i = 0; i < img->width * img->height; ++i) n += img->pixels[i * 4 + 3] != 0;
    return n;
}

TEST(fill_aligned_rect, floors_and_ceils_to_inclusive_corners) {
    core::owned_pixels img(8, 8);
    // 0.5 floors to 0 and 2.2 ceils to 3; with both corners included that covers 0..3 each way, 4
    // * 4 = 16 pixels.
    eg::fill_aligned_rect(img.get(), 0.5f, 0.5f, 2.2f, 2.2f, 10, 20, 30, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(img->pixels[(y * 8 + x) * 4] == 10, x <= 3 && y <= 3) << x << "," << y;
    EXPECT_EQ(filled(img), 16);
}

TEST(fill_aligned_rect, hostile_corners_fill_nothing_or_clip) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    core::owned_pixels img(8, 8);
    // One NaN corner, first or last, drops the whole fill, while the infinite corners further down
    // are clipped to the image and cover all 8 * 8 = 64 pixels.
    eg::fill_aligned_rect(img.get(), nan, 0, 4, 4, 255, 255, 255, 255);
    eg::fill_aligned_rect(img.get(), 0, 0, 4, nan, 255, 255, 255, 255);
    EXPECT_EQ(filled(img), 0);
    eg::fill_aligned_rect(img.get(), -inf, -1e30f, 1e30f, inf, 255, 255, 255, 255);
    EXPECT_EQ(filled(img), 64);
    eg::fill_aligned_rect(nullptr, 0, 0, 1, 1, 1, 1, 1, 255);
    core::pixel_data empty;
    eg::fill_aligned_rect(&empty, 0, 0, 1, 1, 1, 1, 1, 255);
}

}  // namespace
