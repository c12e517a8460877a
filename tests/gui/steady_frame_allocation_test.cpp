// A frame in which nothing changed allocates nothing: every operator new of this test program is counted
// (tests/counting_new.cpp) while a frame runs.

#include <gtest/gtest.h>

#include <string>

#include "counting_new.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "gui/gui_test_util.h"
#include "platform/font.h"

namespace {

using namespace gui_test;
namespace counting_new = velmar::gamedev::counting_new;

TEST(SteadyFrame, NothingChangedAllocatesNothing) {
    const core::font f = core::font::from_file(core::bundled_font_path(), 13.0f);
    gui::gui_manager m;
    for (int p = 0; p < 3; ++p) {
        gui::gui_panel* panel = m.add_panel();
        panel->x = 10.0f + 210.0f * static_cast<float>(p);
        panel->y = 20.0f;
        panel->set_size(200, 300);
        panel->set_title("Panel " + std::to_string(p) + " with a title longer than any short string");
        panel->header->set_font(&f);
        for (int i = 0; i < 12; ++i) {
            const float y = 30.0f * static_cast<float>(i / 2);
            if (i % 2 == 0) {
                gui::gui_input_box* box = panel->add_input_box(0, y);
                box->font = &f;
                box->set_size(90, 26);
                box->set_text("a value long enough to live on the heap " + std::to_string(i));
            } else {
                gui::gui_dropdown* d = panel->add_dropdown(95, y);
                d->font = &f;
                d->set_size(90, 26);
                d->set_options({"An option long enough for the heap", "Ease in"});
            }
        }
    }
    ui_driver ui(640, 360);
    // The pointer rests over the second panel's first box: hovered, still.
    ui.move(260, 70);
    for (int i = 0; i < 3; ++i) ui.frame(m);
    counting_new::start();
    for (int i = 0; i < 5; ++i) ui.frame(m);
    counting_new::stop();
    EXPECT_EQ(counting_new::count(), 0);

    // The count sees what a frame would allocate.
    counting_new::start();
    delete new int(1);
    counting_new::stop();
    EXPECT_EQ(counting_new::count(), 1);
}

}  // namespace
