/*
 * Checks the id and name rows: where their controls sit after build() and after layout(), and when
 * a change of the name is reported. The fixture builds the component in the rig's window and
 * stores what name() returns at each report, so a test can tell text that is merely in the box
 * from text that was committed.
 */
#include "engine/gui/mesh_editor/mesh_identity_component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/mesh_editor/mesh_panel_rig.h"
#include "gui/gui_label.h"

namespace velmar::gamedev::engine::gui {
namespace {

using namespace mesh_panel_test;

struct identity_fixture : ::testing::Test {
    panel_rig rig;
    mesh_identity_component c;
    std::vector<std::string> reported;  // name() at each report
    identity_fixture() {
        c.build(*rig.window);
        c.set_on_name_changed([this] { reported.push_back(c.name()); });
    }
};

struct place {
    const char* what;
    const toolkit::gui_control* control;
    float x, y, w, h;
};

// A null control ends only this helper, since ASSERT_NE returns from the function it stands in;
// the calling test goes on.
void expect_places(const toolkit::gui_panel& panel, const std::vector<place>& places) {
    for (const place& p : places) {
        ASSERT_NE(p.control, nullptr) << p.what;
        EXPECT_EQ(child_position(panel, p.control), (std::pair<float, float>{p.x, p.y})) << p.what;
        EXPECT_EQ(p.control->w, p.w) << p.what;
        EXPECT_EQ(p.control->h, p.h) << p.what;
    }
}

TEST_F(identity_fixture, BuildAndLayoutPlaceTheControls) {
    expect_places(*rig.window, {{"id caption", c.id_caption, 110, 8, 90, 18},
                                {"id", c.id_label, 160, 4, 200, 18},
                                {"name caption", c.name_caption, 110, 8, 90, 18},
                                {"name", c.name_box, 160, 4, 200, 24}});
    EXPECT_EQ(c.id_caption->text(), "ID");
    EXPECT_EQ(c.name_caption->text(), "Name");
    for (const toolkit::gui_label* label : {c.id_caption, c.id_label, c.name_caption})
        EXPECT_FALSE(label->draw_background);
    EXPECT_EQ(c.name_box->input_mode, 0);
    EXPECT_EQ(c.name_box->tab_index, 0);

    // Both captions are altered first, so the checks after layout() prove that it writes the texts
    // anew.
    c.id_caption->set_text("changed");
    c.name_caption->set_text("");
    // With a top of 40 the id row's labels sit at 44 and the name box at 40 + 24 = 64. The value
    // column starts at x 64, which leaves 300 - 64 = 236 for its width.
    c.layout(*rig.window, 40.0f, 300.0f);
    expect_places(*rig.window, {{"id caption", c.id_caption, 0, 44, 60, 18},
                                {"id", c.id_label, 64, 44, 236, 18},
                                {"name caption", c.name_caption, 0, 68, 60, 18},
                                {"name", c.name_box, 64, 64, 236, 24}});
    EXPECT_EQ(c.id_caption->text(), "ID");
    EXPECT_EQ(c.name_caption->text(), "Name");

    // In a panel that does not hold them the controls keep their places but still get their sizes.
    toolkit::gui_panel* other = rig.manager.add_panel();
    // The new width is 164 - 64 = 100, while y stays at 44 and 64 from the earlier call.
    c.layout(*other, 0.0f, 164.0f);
    expect_places(*rig.window, {{"id elsewhere", c.id_label, 64, 44, 100, 18},
                                {"name elsewhere", c.name_box, 64, 64, 100, 24}});
}

TEST_F(identity_fixture, NameIsReadAsTypedAndReportedOnlyWhenCommitted) {
    c.name_box->set_text("Rock");
    EXPECT_EQ(c.name(), "Rock");
    EXPECT_TRUE(reported.empty());

    // Typed but not committed: read back, not reported.
    rig.frame();
    click_centre(rig.ui, rig.manager, c.name_box, rig.window);
    rig.ui.type("y");
    rig.frame();
    EXPECT_EQ(c.name(), "Rocky");
    EXPECT_TRUE(reported.empty());

    struct commit_case {
        const char* typed;
        std::vector<std::string> reported;  // after the commit
    };
    const commit_case cases[] = {
        {"Boulder", {"Boulder"}},
        {"  Boulder ", {"Boulder"}},  // the same text once trimmed: no report
        {"Stone", {"Boulder", "Stone"}},
    };
    // Reports pile up over the loop, so each row expects the whole history and the order of the
    // rows matters: the padded text adds nothing only because "Boulder" was committed just before
    // it.
    for (const commit_case& k : cases) {
        rig.type_into(c.name_box, k.typed);
        EXPECT_EQ(reported, k.reported) << k.typed;
    }
    EXPECT_EQ(c.name(), "Stone");
}

TEST(mesh_identity_component, WithoutABoxTheNameIsEmpty) {
    const mesh_identity_component c;
    EXPECT_EQ(c.name(), "");
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
