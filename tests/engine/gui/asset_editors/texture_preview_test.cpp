// The texture preview control (single and tile views: sampling, pans limited for drawing, mirrored tiles,
// wheel, drags and zoom steps) and the info, preview and action blocks with the texture edit space.

#include "engine/gui/asset_editors/texture_preview_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/asset_editors/texture_actions_component.h"
#include "engine/gui/asset_editors/texture_asset_edit_space.h"
#include "engine/gui/asset_editors/texture_info_component.h"
#include "engine/gui/asset_editors/texture_preview_component.h"
#include "engine/gui/asset_editors/texture_test_util.h"
#include "engine/gui/components/editor_test_util.h"
#include "gui/gui_button.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;
using namespace editor_test;
using namespace texture_test;

// Draws the texture preview into a small surface and reads single pixels back, then sends mouse
// input and checks the zoom and pan values it leaves. The test images give each source pixel its
// own colour, so a drawn pixel tells which source pixel it came from. The second half builds the
// info, preview and action blocks in a window and checks positions, visibility and clicks. There a
// block is built first, then laid out, and clicked once it is visible.
struct preview_fixture : ::testing::Test {
    ui_driver ui{64, 64};
    eg::TexturePreviewControl control;

    void SetUp() override {
        control.set_size(32, 32);
        // Parks the mouse outside the control, so hovering cannot affect what is drawn.
        ui.move(200, 200);
    }
    rgba at(int x, int y) const { return pixel_of(*ui.surface.get(), x, y); }
    void draw() {
        // Without the clear, pixels left by an earlier draw in the same test could satisfy a
        // check.
        ui.clear_surface();
        ui.frame_of(control);
    }
};

// A large texture's picture costs a read of most of it: a pass nobody sees draws none of it, in either view, and
// the next that is seen draws it whole.
TEST(texture_preview, a_pass_nobody_sees_draws_no_picture) {
    for (const bool tiled : {false, true}) {
        SCOPED_TRACE(tiled);
        eg::TexturePreviewControl seen, unseen;
        // Two identical controls, one drawn in a hidden pass and one as the reference for how the
        // picture should look once seen.
        for (eg::TexturePreviewControl* c : {&seen, &unseen}) {
            c->set_size(32, 32);
            c->image = make_image(4, 2, distinct);
            c->tiled = tiled;
        }
        gui_test::expect_drawn_only_when_seen(unseen, seen, 64, 64);
    }
}

TEST_F(preview_fixture, single_view_fits_and_samples_by_truncation) {
    const auto image = make_image(2, 2, distinct);
    control.image = image;
    draw();
    // 20 x 20 picture at (6, 6): only the last drawn column and row reach the second source pixel. The
    // frame's top and left sides cover the picture's first row and column.
    EXPECT_EQ(at(7, 7), distinct(0, 0));
    // Column 18 of 0 to 19 lies 18/19 of the way to the second source pixel: truncation keeps it
    // on the first, where rounding would move it on.
    EXPECT_EQ(at(24, 24), distinct(0, 0));
    EXPECT_EQ(at(25, 7), distinct(1, 0));
    EXPECT_EQ(at(7, 25), distinct(0, 1));
    EXPECT_EQ(at(25, 25), distinct(1, 1));
    EXPECT_NE(at(6, 7), distinct(0, 0));
    // The picture spans 6 to 25, so 26 is the first column past it.
    EXPECT_NE(at(26, 7), distinct(1, 0));

    // A wide image is centred vertically.
    control.image = make_image(4, 2, distinct);
    draw();
    // Four by two fits as 20 x 10, which leaves 5 pixels above: the picture starts at row 11,
    // under the frame, and row 12 is the first one visible. Its last row is 20.
    EXPECT_EQ(at(7, 12), distinct(0, 0));
    EXPECT_NE(at(7, 11), distinct(0, 0));
    EXPECT_EQ(at(25, 20), distinct(3, 1));
}

TEST_F(preview_fixture, one_pixel_image_fills_the_fitted_square) {
    control.image = make_image(1, 1, [](int, int) { return rgba{200, 30, 40, 255}; });
    draw();
    // Starts at 7 because the frame covers row and column 6, and runs to 25, the picture's last. A
    // single source pixel has to cover the whole span.
    for (int y = 7; y < 26; ++y)
        for (int x = 7; x < 26; ++x) ASSERT_EQ(at(x, y), (rgba{200, 30, 40, 255})) << x << "," << y;
}

TEST_F(preview_fixture, missing_pixels_draw_only_the_background) {
    draw();
    // Taken with no image set, as the reference for an image object that has no pixels.
    const rgba background = at(10, 10);
    EXPECT_NE(background, (rgba{0, 0, 0, 0}));
    control.image = std::make_shared<velmar::gamedev::core::pixel_data>();  // no pixel buffer
    draw();
    EXPECT_EQ(at(10, 10), background);
    EXPECT_EQ(at(5, 5), background);  // and no frame
}

TEST_F(preview_fixture, pans_are_limited_for_drawing_only) {
    control.image = make_image(2, 2, distinct);
    control.zoom = 2.0f;  // 40 x 40 drawn in 20 x 20: 10 pixels of overflow each way
    control.pan_x = 10.0f;
    draw();
    // A copy of the 64 x 64 surface at 4 bytes a pixel, needed because the next draw overwrites
    // it.
    const std::vector<std::uint8_t> at_limit(ui.surface->pixels, ui.surface->pixels + 64 * 64 * 4);
    control.pan_x = 100.0f;
    draw();
    EXPECT_TRUE(std::equal(at_limit.begin(), at_limit.end(), ui.surface->pixels));
    // Drawing limits the offset it uses but leaves the stored value alone.
    EXPECT_EQ(control.pan_x, 100.0f);
    // Moved right by the limit of 10, the 40 pixel picture starts at 6, so x = 25 is its column
    // 19, in the first half. Moved left by 10 it starts at -14, and x = 25 becomes column 39, the
    // last.
    EXPECT_EQ(at(25, 7), distinct(0, 0));
    control.pan_x = -100.0f;
    draw();
    EXPECT_EQ(at(25, 7), distinct(1, 0));
}

TEST_F(preview_fixture, tiles_repeat_or_mirror) {
    control.set_size(64, 64);
    control.image = make_image(4, 4, distinct);
    control.tiled = true;
    // Tiles of 26 pixels from (6, 6); separators cover the two pixels either side of each tile edge.
    const auto tile = [&](int u, int c, int k, int r) { return at(6 + 26 * c + k, 6 + 26 * u + r); };
    draw();
    EXPECT_EQ(tile(0, 0, 1, 1), distinct(0, 0));
    // Checks every third row to keep the run short, and starts at 2 to stay off the separators.
    for (int r = 2; r < 25; r += 3)
        for (int k = 2; k < 25; ++k) {
            ASSERT_EQ(tile(0, 1, k, r), tile(0, 0, k, r));
            ASSERT_EQ(tile(1, 0, k, r), tile(0, 0, k, r));
            ASSERT_EQ(tile(1, 1, k, r), tile(0, 0, k, r));
        }
    control.mirror = true;
    draw();
    for (int r = 2; r < 25; r += 3)
        for (int k = 2; k < 25; ++k) {
            // In a 26 pixel tile, 25 - k counts from the other end: column 2 of the right tile
            // shows column 23 of the left one. The lower right tile is reversed both ways.
            ASSERT_EQ(tile(0, 1, k, r), tile(0, 0, 25 - k, r)) << k << "," << r;
            ASSERT_EQ(tile(1, 0, k, r), tile(0, 0, k, 25 - r)) << k << "," << r;
            ASSERT_EQ(tile(1, 1, k, r), tile(0, 0, 25 - k, 25 - r)) << k << "," << r;
        }
    EXPECT_EQ(tile(0, 1, 25, 1), distinct(0, 0));  // mirrored: the right tile ends where the left began
}

TEST_F(preview_fixture, goldens_single_zoomed_and_tiles_mirrored) {
    control.set_size(64, 64);
    control.image = make_image(4, 4, distinct);
    control.zoom = 1.5f;
    control.pan_x = 7.0f;
    // The fitted square is 52 pixels, 78 at this zoom, so 13 overflow on each side. The pan of 7
    // is within that and -40 is beyond it, so the picture shows one free and one limited
    // direction.
    control.pan_y = -40.0f;
    draw();
    expect_golden(*ui.surface.get(), "texture_preview_01_single_zoomed_panned");
    control.tiled = true;
    control.mirror = true;
    control.tile_zoom = 0.8f;
    control.tile_pan_x = 5.0f;
    draw();
    expect_golden(*ui.surface.get(), "texture_preview_02_tiles_mirrored");
}

TEST_F(preview_fixture, wheel_zooms_the_active_view_within_its_range) {
    struct wheel_case {
        bool tiled;
        float zoom;
        float wheel;
        float expected;
    };
    // One wheel unit adds 0.15. From 2.9, two units give 3.2, held at 3; from 0.3, one unit down
    // gives 0.15, held at 0.25. The tile view ranges from 0.25 to 3 and the single view from 1 to
    // 8.
    const wheel_case cases[] = {
        {true, 2.9f, 2.0f, 3.0f}, {true, 0.3f, -1.0f, 0.25f}, {true, 1.0f, 1.0f, 1.15f},
        {false, 1.2f, -2.0f, 1.0f}, {false, 7.9f, 1.0f, 8.0f}, {false, 2.0f, 1.0f, 2.15f},
    };
    for (const wheel_case& c : cases) {
        control.reset_views();
        control.tiled = c.tiled;
        (c.tiled ? control.tile_zoom : control.zoom) = c.zoom;
        control.pan_x = 5.0f;
        ui.move(16, 16);
        ui.mouse.wheel_y = c.wheel;
        ui.frame_of(control);
        EXPECT_FLOAT_EQ(c.tiled ? control.tile_zoom : control.zoom, c.expected) << c.zoom << " " << c.wheel;
        // The pan drops to 0 only when the single view comes back to zoom 1, where nothing
        // overflows. In the tile view the single view's pan is left alone.
        EXPECT_EQ(control.pan_x, !c.tiled && c.expected <= 1.0001f ? 0.0f : 5.0f);
    }
    // Outside the control the wheel does nothing.
    control.reset_views();
    ui.move(40, 40);
    ui.mouse.wheel_y = 3.0f;
    ui.frame_of(control);
    EXPECT_EQ(control.zoom, 1.0f);
}

TEST_F(preview_fixture, drags_pan_tiles_always_and_the_single_view_only_zoomed) {
    // Each step gets its own frame, so the control sees the press at the start point before it
    // sees the movement.
    const auto drag_by = [&](float dx, float dy, int button) {
        ui.move(10, 10);
        ui.frame_of(control);
        ui.press(10, 10, button);
        ui.frame_of(control);
        ui.move(10 + dx, 10 + dy);
        ui.frame_of(control);
        ui.release(10 + dx, 10 + dy, button);
        ui.frame_of(control);
    };
    drag_by(6, 4, 0);
    EXPECT_EQ(control.pan_x, 0.0f);  // zoom 1: nothing to pan
    control.zoom = 2.0f;
    // Button 1 drags as well as button 0.
    drag_by(6, 4, 1);
    EXPECT_EQ(control.pan_x, 6.0f);
    EXPECT_EQ(control.pan_y, 4.0f);
    control.tiled = true;
    // Two drags of (-5, 3) add up to (-10, 6): a new drag continues from the current pan.
    drag_by(-5, 3, 0);
    drag_by(-5, 3, 0);
    EXPECT_EQ(control.tile_pan_x, -10.0f);  // unbounded
    EXPECT_EQ(control.tile_pan_y, 6.0f);
    EXPECT_EQ(control.pan_x, 6.0f);
}

TEST_F(preview_fixture, zoom_steps_clamp_and_snap_the_pan_only_zooming_out) {
    control.zoom = 1.2f;
    control.pan_x = 3.0f;
    control.step_zoom(true);
    // A step is a factor of 1.25: 1.2 becomes 1.5. Two steps back give 1.2 and then 0.96, which is
    // held at 1 and so clears the pan. From 7 a step gives 8.75, held at 8.
    EXPECT_FLOAT_EQ(control.zoom, 1.5f);
    EXPECT_EQ(control.pan_x, 3.0f);
    control.step_zoom(false);
    control.step_zoom(false);
    EXPECT_EQ(control.zoom, 1.0f);
    EXPECT_EQ(control.pan_x, 0.0f);
    control.zoom = 7.0f;
    control.step_zoom(true);
    EXPECT_EQ(control.zoom, 8.0f);
    control.tiled = true;
    control.tile_zoom = 0.3f;
    control.tile_pan_x = 9.0f;
    control.step_zoom(false);
    EXPECT_EQ(control.tile_zoom, 0.25f);
    // Unlike the single view, the tile view keeps its pan at its smallest zoom, since tiles can be
    // moved at any zoom.
    EXPECT_EQ(control.tile_pan_x, 9.0f);
    control.reset_views();
    EXPECT_EQ(control.tile_zoom, 1.0f);
    EXPECT_EQ(control.tile_pan_x, 0.0f);
    EXPECT_EQ(control.zoom, 1.0f);
}

struct blocks_fixture : ::testing::Test {
    ui_driver ui{800, 600};
    gui::gui_manager manager;
    // Has to stay below manager, because its initializer calls it and members are initialised in
    // order of declaration.
    gui::gui_panel* window = manager.add_panel();
    void SetUp() override { window->set_size(800, 600); }
};

TEST_F(blocks_fixture, info_and_preview_blocks_lay_out_their_controls) {
    eg::texture_info_component info;
    eg::texture_preview_component preview;
    info.build(*window, {});
    preview.build(*window, {});
    info.layout({418, 8, 500, 146});
    preview.layout({418, 166, 500, 400});
    EXPECT_EQ(child_position(*window, info.panel), (std::pair{418.0f, 8.0f}));
    // The status label above holds two lines: the seam summary and the build status.
    EXPECT_EQ(child_position(*info.panel, info.status_label), (std::pair{10.0f, 32.0f}));
    // The label ends at 66, just above the details at 68, which end at 140 inside the 146 pixel
    // panel.
    EXPECT_EQ(info.status_label->h, 34.0f);
    EXPECT_EQ(child_position(*info.panel, info.details_label), (std::pair{10.0f, 68.0f}));
    EXPECT_EQ(info.details_label->w, 480.0f);
    EXPECT_EQ(info.details_label->h, 72.0f);
    EXPECT_EQ(info.panel->padding, 0.0f);
    EXPECT_FALSE(info.panel->header_visible);
    EXPECT_EQ(child_position(*preview.panel, preview.zoom_in_button), (std::pair{322.0f, 5.0f}));
    EXPECT_EQ(child_position(*preview.panel, preview.zoom_out_button), (std::pair{358.0f, 5.0f}));
    EXPECT_EQ(child_position(*preview.panel, preview.zoom_reset_button), (std::pair{394.0f, 5.0f}));
    EXPECT_EQ(child_position(*preview.panel, preview.control), (std::pair{10.0f, 34.0f}));
    EXPECT_EQ(preview.control->w, 480.0f);
    // 34 from the top plus 356 is 390, which leaves 10 pixels below, the same as at the sides.
    EXPECT_EQ(preview.control->h, 356.0f);
    EXPECT_EQ(preview.zoom_reset_button->text, "Zoom Reset");

    // The buttons act on the control; without one they do nothing.
    ui.frame(manager);
    // The offsets added below land inside the button; the next one starts 36 pixels further right.
    const auto [bx, by] = screen_position({preview.zoom_in_button, preview.panel, window});
    click(ui, manager, bx + 15, by + 12);
    EXPECT_FLOAT_EQ(preview.control->zoom, 1.25f);
    preview.set_visible(false);
    EXPECT_FALSE(preview.control->visible);
    EXPECT_FALSE(preview.zoom_reset_button->visible);
    preview.detach();
    // Must return quietly, since detach has cleared the control pointer.
    preview.zoom_in();
    EXPECT_EQ(preview.control, nullptr);
}

TEST_F(blocks_fixture, action_row_captions_mirror_visibility_and_clicks) {
    eg::texture_actions_component actions;
    std::vector<std::string> calls;
    actions.on_tiles = [&] { calls.push_back("tiles"); };
    actions.on_load = [&] { calls.push_back("load"); };
    actions.build(*window, {});
    const std::vector<std::string> captions = {"Tiles", "Mirror", "Safe", "Optimize", "Save", "Load"};
    // Places are fixed per button, so "Safe" stays at 136 even while "Mirror" is hidden and leaves
    // a gap.
    const float xs[] = {10, 62, 136, 198, 268, 330};
    actions.layout({0, 400, 390, 70});
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(actions.buttons()[i]->text, captions[i]);
        // The row starts hidden, and layout does not show it.
        EXPECT_FALSE(actions.buttons()[i]->visible);
        EXPECT_EQ(child_position(*window, actions.buttons()[i]), (std::pair{xs[i], 400.0f}));
        EXPECT_EQ(actions.buttons()[i]->h, 28.0f);
    }
    actions.set_visible(true);
    EXPECT_TRUE(actions.safe_button->visible);
    // Showing the row leaves this button hidden, because the tile view is off.
    EXPECT_FALSE(actions.mirror_button->visible);
    // The first argument is the tile view, the second mirroring. The caption follows mirroring
    // even while the button is hidden.
    actions.update_toggles(false, true);
    EXPECT_FALSE(actions.mirror_button->visible);  // never without tiles
    EXPECT_EQ(actions.mirror_button->text, "Mirror+");
    actions.update_toggles(true, false);
    EXPECT_TRUE(actions.mirror_button->visible);
    EXPECT_EQ(actions.tiles_button->text, "Single");
    EXPECT_EQ(actions.mirror_button->text, "Mirror");

    click_centre(ui, manager, actions.tiles_button, window);
    click_centre(ui, manager, actions.safe_button, window);  // no callback: nothing
    click_centre(ui, manager, actions.load_button, window);
    EXPECT_EQ(calls, (std::vector<std::string>{"tiles", "load"}));
}

TEST_F(blocks_fixture, texture_edit_space_places_the_column_and_the_blocks) {
    eg::texture_asset_edit_space space;
    space.parent = window;
    space.info.build(*window, {});
    space.preview.build(*window, {});
    space.controls_panel = window->add_panel(0, 0);
    space.name_label = window->add_label(0, 0);
    space.name_field = window->add_input_box(0, 0);
    space.controls_top = 80;
    space.controls_height = 400;
    // Asks for less room than the blocks need: the width of 100 is raised to 240 and the preview's
    // height to 220. The preview starts 12 pixels below the info block, at 8 + 146 + 12 = 166.
    space.layout(418, 8, 100, 100);
    EXPECT_EQ(space.info.panel->w, 240.0f);
    EXPECT_EQ(space.info.panel->h, 146.0f);
    EXPECT_EQ(child_position(*window, space.preview.panel), (std::pair{418.0f, 166.0f}));
    EXPECT_EQ(space.preview.panel->w, 240.0f);
    EXPECT_EQ(space.preview.panel->h, 220.0f);
    EXPECT_EQ(child_position(*window, space.controls_panel), (std::pair{0.0f, 80.0f}));
    EXPECT_EQ(space.controls_panel->w, 390.0f);
    EXPECT_EQ(space.controls_panel->h, 400.0f);
    EXPECT_EQ(child_position(*window, space.name_label), (std::pair{0.0f, 48.0f}));
    EXPECT_EQ(space.name_label->text(), "Name");
    EXPECT_EQ(child_position(*window, space.name_field), (std::pair{64.0f, 44.0f}));
    // 64 + 326 = 390, so the field ends level with the controls panel.
    EXPECT_EQ(space.name_field->w, 326.0f);

    space.set_visible(true);
    EXPECT_TRUE(space.name_field->visible);
    EXPECT_TRUE(space.preview.control->visible);
    // With this off, showing the space keeps the controls panel hidden while the other blocks
    // still appear.
    space.controls_shown = false;
    space.set_visible(true);
    EXPECT_FALSE(space.controls_panel->visible);
    EXPECT_TRUE(space.info.panel->visible);
    space.controls_shown = true;
    // Called through the base type, hide still has to reach the name label and the blocks of the
    // texture space.
    static_cast<eg::asset_edit_space&>(space).hide();
    EXPECT_FALSE(space.visible);
    EXPECT_FALSE(space.name_label->visible);
    EXPECT_FALSE(space.info.status_label->visible);
}

}  // namespace
