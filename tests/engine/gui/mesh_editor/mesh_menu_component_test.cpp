/*
 * Checks the three dropdown menus that the component puts into a window's header bar: their
 * entries and check marks, and the callback each choice ends in. The fixture turns every callback
 * into a short string in one shared list, so a test compares text instead of counting calls per
 * callback. Choices are made in two ways, by calling a menu's on_change directly and by clicking
 * through the rig's simulated pointer. The last test builds against a panel that has no header
 * bar.
 */
#include "engine/gui/mesh_editor/mesh_menu_component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/gui/mesh_editor/mesh_panel_rig.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_menu_bar.h"

namespace velmar::gamedev::engine::gui {
namespace {

using namespace mesh_panel_test;

// "label kind checked group" per entry, "|" between entries.
std::string entries(const toolkit::gui_dropdown* menu) {
    // An empty result marks the first entry, which therefore gets no separator in front.
    std::string out;
    for (const auto& item : menu->items)
        out += fmt::format("{}{} {} {} {}", out.empty() ? "" : "|", item.label, item.kind, item.checked ? 1 : 0,
                           item.group);
    return out;
}

struct menu_fixture : ::testing::Test {
    panel_rig rig;
    mesh_menu_component c;
    std::vector<std::string> reports;
    menu_fixture() {
        c.build(*rig.window);
        c.set_on_view_mode(
            [this](mesh_preview::mode m) { reports.push_back(fmt::format("mode {}", static_cast<int>(m))); });
        c.set_on_toggle_lights([this] { reports.push_back("lights"); });
        c.set_on_toggle_shaders([this] { reports.push_back("shaders"); });
        c.set_on_csg_debug([this](int i) { reports.push_back(fmt::format("csg {}", i)); });
    }
};

TEST_F(menu_fixture, BuildsTheThreeMenusInTheHeaderBar) {
    struct menu_case {
        const toolkit::gui_dropdown* menu;
        const char* title;
        std::string entries;
    };
    const menu_case cases[] = {
        {c.view_menu, "View", "Wireframe 2 1 mode|Solid 2 0 mode|Textured 2 0 mode"},
        {c.options_menu, "Options", "Use Lights 1 1 opts|Use Shaders 1 1 opts"},
        {c.csg_debug_menu, "CSG Debug",
         "Cut Lines 1 0 csg|Cut Fragments 1 0 csg|Kept Primary 1 0 csg|Kept Operand 1 0 csg|Open Edges 1 0 csg|"
         "Classification 1 0 csg|Tuning 1 0 csg"},
    };
    // The component's raw pointers must name the very objects held by the bar's entries, in
    // display order; entries of another kind are skipped.
    std::vector<const toolkit::gui_dropdown*> in_bar;
    for (const auto& e : rig.window->header->entries)
        if (e.kind == 0) in_bar.push_back(e.menu.get());
    EXPECT_EQ(in_bar, (std::vector<const toolkit::gui_dropdown*>{c.view_menu, c.options_menu, c.csg_debug_menu}));
    for (const menu_case& m : cases) {
        ASSERT_NE(m.menu, nullptr) << m.title;
        EXPECT_EQ(m.menu->label, m.title);
        EXPECT_EQ(entries(m.menu), m.entries) << m.title;
    }
    EXPECT_EQ(c.view_menu->selected_index, 0);

    const core::font* font = reinterpret_cast<const core::font*>(&rig);  // only compared, never used
    c.set_font(font);
    for (const menu_case& m : cases) EXPECT_EQ(m.menu->font, font) << m.title;
}

TEST_F(menu_fixture, EveryChoiceIsReported) {
    struct choice {
        toolkit::gui_dropdown* menu;
        int index;
        const char* report;  // nullptr: none
    };
    // An index outside the view menu, such as 9 or -1, falls back to mode 0, while one past the
    // end of the options menu reports nothing. Repeating a choice reports it again, as the
    // component does not filter out an unchanged index.
    const choice choices[] = {
        {c.view_menu, 1, "mode 1"},    {c.view_menu, 1, "mode 1"},   {c.view_menu, 2, "mode 2"},
        {c.view_menu, 0, "mode 0"},    {c.view_menu, 9, "mode 0"},   {c.view_menu, -1, "mode 0"},
        {c.options_menu, 0, "lights"}, {c.options_menu, 1, "shaders"}, {c.options_menu, 1, "shaders"},
        {c.options_menu, 2, nullptr},  {c.csg_debug_menu, 0, "csg 0"}, {c.csg_debug_menu, 6, "csg 6"},
        {c.csg_debug_menu, 6, "csg 6"},
    };
    for (const choice& k : choices) {
        reports.clear();
        // Calling on_change directly bypasses the popup, which lets the rows pass indices that no
        // click could produce.
        k.menu->on_change(k.index);
        EXPECT_EQ(reports, k.report ? std::vector<std::string>{k.report} : std::vector<std::string>{})
            << k.menu->label << " " << k.index;
    }
}

TEST_F(menu_fixture, AChoiceByPointerReportsAndTheMenuTogglesItsOwnMark) {
    // Opens "Options" from the header bar and picks "Use Shaders" twice.
    for (bool mark : {false, true}) {
        reports.clear();
        rig.frame();
        const auto [bar_x, bar_y] = screen_position({rig.window->header, rig.window});
        // The entry is found by its menu's identity, not by position, because its x and width are
        // needed to aim the click.
        const toolkit::gui_menu_bar::entry* options = nullptr;
        for (const auto& e : rig.window->header->entries)
            if (e.menu.get() == c.options_menu) options = &e;
        ASSERT_NE(options, nullptr);
        click(rig.ui, rig.manager, bar_x + options->x + options->width / 2, bar_y + rig.window->header->h / 2);
        ASSERT_TRUE(c.options_menu->open);
        const float row = c.options_menu->h;
        // Rows are as tall as the menu control itself, so 1.5 rows below the top of the list is
        // the middle of the second entry, index 1.
        click(rig.ui, rig.manager, bar_x + c.options_menu->popup_x + 10,
              bar_y + c.options_menu->list_top() + row * 1.5f);
        EXPECT_EQ(reports, std::vector<std::string>{"shaders"});
        // The entry starts out checked, so the first pick clears its mark and the second sets it
        // again; entry 0 must keep its mark both times.
        EXPECT_EQ(c.options_menu->is_item_checked(1), mark);
        EXPECT_TRUE(c.options_menu->is_item_checked(0));
    }
}

TEST(mesh_menu_component, APanelWithoutHeaderBarGetsNoMenus) {
    panel_rig rig;
    // The header has to be gone before build(), which is the step that would add the menus to it.
    rig.window->header = nullptr;
    mesh_menu_component c;
    c.build(*rig.window);
    EXPECT_EQ(c.view_menu, nullptr);
    EXPECT_EQ(c.options_menu, nullptr);
    EXPECT_EQ(c.csg_debug_menu, nullptr);
    // All three menu pointers are null here, so set_font() must cope with having no menu to pass
    // the font to.
    c.set_font(nullptr);
    int lights = 0;
    // The setter stores its callback even though no menu exists to raise it, so the test calls the
    // member itself.
    c.set_on_toggle_lights([&] { ++lights; });
    ASSERT_TRUE(c.on_toggle_lights);
    c.on_toggle_lights();
    EXPECT_EQ(lights, 1);
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
