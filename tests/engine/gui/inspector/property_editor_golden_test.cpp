#include "inspector_test_util.h"

#include "core/rect_drawing.h"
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
        surface.move(1.0f, 1.0f);
        surface.frame(manager);
        dialog_test::expect_golden_in(k_golden_folder, *surface.surface.get(), c.name);
    }
}
