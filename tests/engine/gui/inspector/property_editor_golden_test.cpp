/*
 * Renders the inspector onto a plainly filled surface and compares the pixels with stored images.
 * Each drawing opens a target, parks the pointer, runs a frame through the shared `manager` and
 * then compares. The second test also scrolls the content and checks by coordinates that a hidden
 * control has come into view.
 */
#include "inspector_test_util.h"

#include "core/rect_drawing.h"
#include "gui/gui_checkbox.h"
#include "engine/gui/dialogs/dialog_golden.h"

using namespace inspector_test;

namespace {

const char* const k_golden_folder = "tests/engine/gui/inspector/golden";

// The inspector alone on a plain surface, drawn without a font.
struct golden_case {
    const char* name;
    int kind;
    std::size_t scene, item, sub;
    int width, height;
};

}  // namespace

using InspectorGolden = inspector_fixture;

TEST_F(InspectorGolden, KindsDrawnWithoutAFont) {
    const golden_case cases[] = {
        {"inspector_camera_track", 2, 1, 0, 0, 640, 720},
        {"inspector_postprocess_keyframe", 13, 1, 1, 1, 640, 720},
        {"inspector_image_layer", 11, 1, 1, 0, 840, 680},
    };
    for (const golden_case& c : cases) {
        SCOPED_TRACE(c.name);
        ui_driver surface(c.width, c.height);
        core::fill_rect(surface.surface.get(), 0, 0, c.width, c.height, 40, 80, 120, 255);
        open(c.kind, c.scene, c.item, c.sub);
        // The pointer rests in the corner, outside the panel, so that no control is drawn as
        // hovered.
        surface.move(1.0f, 1.0f);
        surface.frame(manager);
        dialog_test::expect_golden_in(k_golden_folder, *surface.surface.get(), c.name);
    }
}

// An image layer's alpha key sits below the panel's lower edge; the wheel over the content brings it
// into view.
TEST_F(InspectorGolden, ImageLayerAlphaKeyScrollsIntoView) {
    ui_driver surface(840, 680);
    core::fill_rect(surface.surface.get(), 0, 0, 840, 680, 40, 80, 120, 255);
    open(11, 1, 1, 0);
    surface.move(1.0f, 1.0f);
    surface.frame(manager);
    const float content_bottom = d->panel.y + d->content->y + d->content->h;
    EXPECT_GT(centre(d->key_checkbox).second, content_bottom);
    // The pointer has to be over the content for the wheel to reach it.
    surface.move(d->panel.x + d->content->x + 40.0f, d->panel.y + d->content->y + 200.0f);
    surface.mouse.wheel_y = -10.0f;
    surface.frame(manager);
    surface.frame(manager);
    ASSERT_GT(d->content->scroll_y, 0.0f);
    // `centre` leaves scrolling out, so the offset is subtracted to get the position on screen.
    // The check before the wheel turned needed no such step.
    const float key_y = centre(d->key_checkbox).second - d->content->scroll_y;
    EXPECT_LT(key_y, content_bottom);
    dialog_test::expect_golden_in(k_golden_folder, *surface.surface.get(), "inspector_image_layer_scrolled");
}
