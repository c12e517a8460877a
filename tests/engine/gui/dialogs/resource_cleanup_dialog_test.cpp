// Unused-resource review: pages of 11, selection across pages, removal in list order.
#include "engine/gui/dialogs/resource_cleanup_dialog.h"

#include "dialog_test_util.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_label.h"

namespace {

using namespace dialog_test;
using engine_gui::resource_cleanup_dialog;
using velmar::gamedev::engine::project_validation::unused_resource;

// Types cycle through 0, 1 and 2, and the number in each id is the entry's place in the list, so a
// test can read the order from the ids.
std::vector<unused_resource> resources(int n) {
    std::vector<unused_resource> list;
    for (int i = 0; i < n; ++i) list.push_back({i % 3, "id" + std::to_string(i), "name" + std::to_string(i)});
    return list;
}

// The surface is 640 high because the panel is 590 high and starts no higher than 48: 48 + 590 =
// 638 still fits, so the buttons at the bottom can be clicked. Each removal is recorded as one
// list, which separates one call with three entries from three calls.
struct cleanup_fixture : dialog_fixture {
    resource_cleanup_dialog* dialog = nullptr;
    std::vector<std::vector<unused_resource>> removals;
    void SetUp() override {
        ui = ui_driver(800, 640);
        dialog = manager.add<resource_cleanup_dialog>();
        dialog->set_on_remove([this](const std::vector<unused_resource>& r) { removals.push_back(r); });
    }
    // The row checkboxes exist whether or not a page fills them; unused ones are hidden. Counting
    // the visible ones gives the rows on the page.
    int visible_rows() const {
        int n = 0;
        for (auto* c : dialog->row_checkboxes) n += c->visible;
        return n;
    }
};

// An empty list still counts as one page, 11 entries fill exactly one, and the twelfth opens a
// second. Remove stays disabled while nothing is selected.
TEST_F(cleanup_fixture, PagesOfElevenRows) {
    struct row {
        int count;
        const char* summary;
        const char* page_label;
        int rows_first_page;
        bool next_enabled;
    };
    const row rows[] = {
        {0, "0 unused resources found. 0 selected for removal.", "Page 1 of 1", 0, false},
        {11, "11 unused resources found. 0 selected for removal.", "Page 1 of 1", 11, false},
        {12, "12 unused resources found. 0 selected for removal.", "Page 1 of 2", 11, true},
    };
    for (const row& r : rows) {
        dialog->open(resources(r.count));
        EXPECT_EQ(dialog->summary_label->text(), r.summary);
        EXPECT_EQ(dialog->page_label->text(), r.page_label);
        EXPECT_EQ(visible_rows(), r.rows_first_page) << r.count;
        EXPECT_FALSE(dialog->previous_button->enabled);
        EXPECT_EQ(dialog->next_button->enabled, r.next_enabled) << r.count;
        EXPECT_FALSE(dialog->remove_button->enabled);
    }
    // The dialog still holds the 12 entries of the last row, so page 2 has entry 11 alone. Its
    // first row maps to 11, and the rows after it hold no_resource instead of a stale index from
    // page 1.
    frame();
    click(*dialog, *dialog->next_button);
    EXPECT_EQ(dialog->page, 1u);
    EXPECT_EQ(dialog->page_label->text(), "Page 2 of 2");
    EXPECT_EQ(visible_rows(), 1);
    EXPECT_EQ(dialog->row_resource[0], 11u);
    EXPECT_EQ(dialog->row_resource[1], resource_cleanup_dialog::no_resource);
    EXPECT_TRUE(dialog->previous_button->enabled);
    EXPECT_FALSE(dialog->next_button->enabled);
}

// A row reads as kind, name and id, with the id standing in for an empty name. Types 0, 1 and 2
// are Model, Texture and Audio; any other number, here 9, becomes Resource.
TEST_F(cleanup_fixture, RowTextsAndEmptyNames) {
    std::vector<unused_resource> list = {{1, "tex7", ""}, {0, "m1", "Rock"}, {2, "a1", "Theme"}, {9, "x", "Odd"}};
    dialog->open(list);
    EXPECT_EQ(dialog->row_checkboxes[0]->label, "[Texture] tex7 (tex7)");
    EXPECT_EQ(dialog->row_checkboxes[1]->label, "[Model] Rock (m1)");
    EXPECT_EQ(dialog->row_checkboxes[2]->label, "[Audio] Theme (a1)");
    EXPECT_EQ(dialog->row_checkboxes[3]->label, "[Resource] Odd (x)");
}

// Select all is clicked on page 2, which shows 3 of the 14 entries, and must still select all 14.
// The selection belongs to the list, not to the visible rows, so it also survives turning the
// page.
TEST_F(cleanup_fixture, SelectAllCrossesPagesAndRemovalKeepsListOrder) {
    dialog->open(resources(14));
    frame();
    click(*dialog, *dialog->next_button);
    click(*dialog, *dialog->select_all_button);
    EXPECT_EQ(dialog->summary_label->text(), "14 unused resources found. 14 selected for removal.");
    click(*dialog, *dialog->clear_button);
    // Tick row 2 of page 2 (entry 13), then rows 5 and 0 of page 1, in that order.
    click(*dialog, *dialog->row_checkboxes[2]);
    click(*dialog, *dialog->previous_button);
    click(*dialog, *dialog->row_checkboxes[5]);
    click(*dialog, *dialog->row_checkboxes[0]);
    EXPECT_EQ(dialog->summary_label->text(), "14 unused resources found. 3 selected for removal.");
    EXPECT_TRUE(dialog->remove_button->enabled);
    click(*dialog, *dialog->remove_button);
    ASSERT_EQ(removals.size(), 1u);
    std::vector<std::string> ids;
    for (const auto& r : removals[0]) ids.push_back(r.id);
    // The ticks were made in the order 13, 5, 0. The callback gets the entries in list order all
    // the same.
    EXPECT_EQ(ids, (std::vector<std::string>{"id0", "id5", "id13"}));
    EXPECT_FALSE(dialog->visible);
}

TEST_F(cleanup_fixture, NothingSelectedRemovesNothingAndCloseCallsNothing) {
    dialog->open(resources(3));
    frame();
    // Lets the click reach the button's handler, which must refuse an empty selection by itself:
    // no callback, and the dialog stays open.
    dialog->remove_button->enabled = true;  // even if the button were live
    click(*dialog, *dialog->remove_button);
    EXPECT_TRUE(removals.empty());
    EXPECT_TRUE(dialog->visible);
    click(*dialog, *dialog->close_button);
    EXPECT_FALSE(dialog->visible);
    EXPECT_TRUE(removals.empty());
}

TEST_F(cleanup_fixture, Golden) {
    dialog->open(resources(13));
    // The selection is written directly, not through a checkbox, so refresh has to follow to bring
    // the controls in line before the picture is drawn.
    dialog->selected[1] = true;
    dialog->refresh();
    paint_background();
    frame();
    EXPECT_EQ(dialog->panel.y, 48.0f);  // (640 - 590) / 2 = 25, at least 48
    expect_dialog_golden(*ui.surface, "resource_cleanup");
}

}  // namespace
