// The layer properties under the pointer, clicked as the user clicks them: a pick from an open list
// reaches no control under the list.
#include "inspector_test_util.h"

using namespace inspector_test;

namespace {

using InspectorPointer = inspector_fixture;

// A point of `beneath`'s box that an item of the open `list` covers, other than the selected one; in the
// content panel's coordinates.
std::pair<float, float> pick_over(const gui::gui_dropdown& list, const gui::gui_control& beneath) {
    const float x = beneath.x + beneath.w / 2.0f;
    for (float y = beneath.y + 1.0f; y < beneath.y + beneath.h; y += 1.0f) {
        const int row = list.item_at(x, y);
        if (row >= 0 && row != list.selected_index) return {x, y};
    }
    ADD_FAILURE() << "no other item of the list lies over the control";
    return {x, beneath.y};
}

}  // namespace

// The image layer's Source Texture list opens over Layout (and Blend): picking "marble" where the list
// covers Layout, in a quick click (press and release in one frame) or a slow one, changes the source and
// opens nothing beneath.
TEST_F(InspectorPointer, APickFromSourceTextureOpensNoListUnderIt) {
    for (const bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick" : "slow");
        open(11, 1, 1, 0);  // the image layer: None, checker (selected), marble
        frame();
        gui::gui_dropdown* source = d->primary_dropdown;
        const auto [bx, by] = centre(source);
        ui.move(bx, by);
        ui.press(bx, by);
        ui.release(bx, by);
        frame();
        ASSERT_TRUE(source->open);
        const auto [lx, ly] = pick_over(*source, *d->secondary_dropdown);
        const int picked = source->item_at(lx, ly);
        const float x = d->panel.x + d->content->x + lx, y = d->panel.y + d->content->y + ly;
        ui.move(x, y);
        ui.press(x, y);
        if (!quick) frame();
        ui.release(x, y);
        frame();
        frame();
        EXPECT_FALSE(source->open);
        EXPECT_EQ(source->selected_index, picked);
        for (const gui::gui_dropdown* other :
             {d->secondary_dropdown, d->interpolation_dropdown, d->filter_dropdown, d->env_dropdown})
            EXPECT_FALSE(other->open);
        EXPECT_EQ(manager.overlay_owner, nullptr);
    }
}
