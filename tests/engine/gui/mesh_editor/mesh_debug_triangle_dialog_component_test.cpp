/*
 * Checks the dialog that shows the debug text of a CSG triangle in a scrollable panel, with one
 * button that logs the text and one that closes the dialog. The text arrives with a triangle
 * through show or directly through show_text, and the label's height is then computed from its
 * line count. build must run first, because it creates the panel, the label and the buttons that
 * the other calls use. The buttons are tested with real clicks at their screen positions.
 */
#include "engine/gui/mesh_editor/mesh_debug_triangle_dialog_component.h"

#include <gtest/gtest.h>

#include <string>

#include "core/logger.h"
#include "engine/gui/mesh_editor/mesh_panel_rig.h"
#include "gui/gui_button.h"
#include "gui/gui_label.h"
#include "platform/font.h"

namespace velmar::gamedev::engine::gui {
namespace {

using namespace mesh_panel_test;

// Only the text matters to these tests, so the other fields keep their defaults.
renderer::csg::debug_triangle triangle_with(std::string text) {
    renderer::csg::debug_triangle t;
    t.text = std::move(text);
    return t;
}

// Newlines go between lines and not after the last, so lines(3) has two newlines and counts as
// three lines.
std::string lines(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += (i ? "\nline " : "line ") + std::to_string(i);
    return text;
}

TEST(MeshDebugTriangleDialog, BuildMakesAHiddenDialog) {
    panel_rig rig;
    mesh_debug_triangle_dialog_component d;
    d.build(*rig.window);
    ASSERT_NE(d.panel, nullptr);
    EXPECT_EQ(d.parent, rig.window);
    EXPECT_EQ(child_position(*rig.window, d.panel), (std::pair<float, float>{520.0f, 120.0f}));
    EXPECT_EQ((std::array<float, 4>{d.panel->w, d.panel->h, d.panel->min_width, d.panel->min_height}),
              (std::array<float, 4>{520.0f, 360.0f, 420.0f, 260.0f}));
    EXPECT_EQ(d.panel->padding, 8.0f);
    EXPECT_EQ(d.panel->background, (std::array<std::uint8_t, 4>{10, 10, 14, 248}));
    EXPECT_EQ(d.panel->border_color, (std::array<std::uint8_t, 4>{160, 120, 120, 255}));
    EXPECT_FALSE(d.panel->resizable);
    EXPECT_TRUE(d.panel->movable);
    EXPECT_FALSE(d.panel->scrollable);
    EXPECT_EQ(d.panel->title, "CSG TRIANGLE DEBUG");
    EXPECT_FALSE(d.panel->visible);

    EXPECT_EQ(child_position(*d.panel, d.text_panel), (std::pair<float, float>{0.0f, 0.0f}));
    EXPECT_EQ((std::array<float, 2>{d.text_panel->w, d.text_panel->h}), (std::array<float, 2>{496.0f, 286.0f}));
    EXPECT_EQ(d.text_panel->padding, 6.0f);
    EXPECT_EQ(d.text_panel->background, (std::array<std::uint8_t, 4>{14, 14, 18, 220}));
    EXPECT_EQ(d.text_panel->border_color, (std::array<std::uint8_t, 4>{70, 70, 90, 255}));
    EXPECT_FALSE(d.text_panel->resizable);
    EXPECT_FALSE(d.text_panel->movable);
    EXPECT_TRUE(d.text_panel->scrollable);
    EXPECT_EQ(d.text_panel->title, "");
    EXPECT_TRUE(d.text_panel->header_visible);

    // The label starts at the full size of the text panel; showing a text later narrows it to 472
    // and sets its height.
    EXPECT_FALSE(d.text_label->draw_background);
    EXPECT_EQ((std::array<float, 5>{d.text_label->w, d.text_label->h, d.text_label->padding_x, d.text_label->padding_y,
                                    d.text_label->line_spacing}),
              (std::array<float, 5>{496.0f, 286.0f, 2.0f, 2.0f, 3.0f}));
    // The button row starts 16 below the text panel, which ends at 286, and the second button
    // leaves a gap of 10 after the first, 120 wide.
    EXPECT_EQ(child_position(*d.panel, d.copy_button), (std::pair<float, float>{0.0f, 302.0f}));
    EXPECT_EQ(d.copy_button->text, "Copy To Log");
    EXPECT_EQ((std::array<float, 2>{d.copy_button->w, d.copy_button->h}), (std::array<float, 2>{120.0f, 24.0f}));
    EXPECT_EQ(child_position(*d.panel, d.close_button), (std::pair<float, float>{130.0f, 302.0f}));
    EXPECT_EQ(d.close_button->text, "Close");
    EXPECT_EQ((std::array<float, 2>{d.close_button->w, d.close_button->h}), (std::array<float, 2>{80.0f, 24.0f}));
}

TEST(MeshDebugTriangleDialog, ShowSizesTheTextAndRaisesTheDialog) {
    panel_rig rig;
    mesh_debug_triangle_dialog_component d;
    d.build(*rig.window);
    toolkit::gui_panel* later = rig.window->add_panel(0.0f, 0.0f);  // a sibling drawn after the dialog
    struct show_case {
        std::string report;
        std::string shown;
        float height;
    };
    // The height is (line height + spacing) * lines + 8, at least 260: 30 lines give 15 * 30 + 8 =
    // 458. An empty report is replaced by a notice, which as a single line also gets the minimum.
    const show_case cases[] = {
        {lines(3), lines(3), 260.0f},  // 53 is below the floor
        {lines(30), lines(30), (12.0f + 3.0f) * 30 + 8},
        {"", "No debug text available.", 260.0f},
    };
    for (const show_case& s : cases) {
        // Each round starts scrolled, hidden and behind the sibling, so show has to put all three
        // right by itself and cannot profit from the round before.
        d.text_panel->scroll_y = 40.0f;
        d.text_panel->scroll_x = 3.0f;
        d.panel->visible = false;
        rig.window->bring_child_to_front(later);
        d.show(triangle_with(s.report));
        EXPECT_EQ(d.text, s.shown);
        EXPECT_EQ(d.text_label->text(), s.shown);
        EXPECT_EQ(d.text_label->w, 472.0f);
        EXPECT_EQ(d.text_label->h, s.height) << s.report.size();
        EXPECT_EQ((std::array<float, 2>{d.text_panel->scroll_x, d.text_panel->scroll_y}),
                  (std::array<float, 2>{0.0f, 0.0f}));
        EXPECT_TRUE(d.panel->visible);
        EXPECT_TRUE(d.panel->front_requested);
        // The last child is drawn on top, so the dialog has to be moved to the end of the list.
        EXPECT_EQ(rig.window->children.back().control.get(), d.panel);
    }
    // 18 lines (a final newline counts) give (12 + 3) * 18 + 8 = 278.
    d.show_text(lines(17) + "\n");
    // 17 lines alone would give 263, also above the minimum of 260, so 278 shows that the empty
    // last line is counted.
    EXPECT_EQ(d.text_label->h, 278.0f);

    // With a font the line height is the larger of 12 and the measured "Hg".
    const core::font font = core::font::from_file(core::bundled_font_path(), 20.0f);
    // The controls keep the pointer and not a copy, so the font must live as long as they draw
    // with it.
    d.set_font(&font);
    EXPECT_EQ(d.copy_button->font, &font);
    EXPECT_EQ(d.close_button->font, &font);
    EXPECT_EQ(d.text_label->font, &font);
    d.show_text(lines(30));
    EXPECT_EQ(d.text_label->h, (std::max(12.0f, font.measure_text("Hg").h) + 3.0f) * 30 + 8);
}

TEST(MeshDebugTriangleDialog, CopyToLogAndClose) {
    panel_rig rig;
    mesh_debug_triangle_dialog_component d;
    d.build(*rig.window);
    ::testing::internal::CaptureStdout();
    // With no text yet, this call must log nothing; the check below that the first and last tag
    // are the same one depends on it.
    d.copy_to_log();  // nothing on display yet
    d.show(triangle_with(""));
    rig.frame();
    const auto [cx, cy] = screen_position({d.copy_button, d.panel, rig.window});
    // The offsets are half of the button's size, 120 by 24, so the click lands in its middle.
    click(rig.ui, rig.manager, cx + 60, cy + 12);
    const std::string logged = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("[csg-pick]\nNo debug text available."), std::string::npos) << logged;
    EXPECT_EQ(logged.find("[csg-pick]"), logged.rfind("[csg-pick]")) << "one line only";
    EXPECT_EQ(logged.find("\x1b["), std::string::npos) << "no colour codes";

    const auto [xx, xy] = screen_position({d.close_button, d.panel, rig.window});
    click(rig.ui, rig.manager, xx + 40, xy + 12);
    EXPECT_FALSE(d.panel->visible);
    EXPECT_EQ(d.text, "No debug text available.");  // kept while hidden

    d.show(triangle_with("a\nb"));
    // The window's own close handler must hide the dialog just as the Close button does.
    d.panel->on_close();
    EXPECT_FALSE(d.panel->visible);
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
