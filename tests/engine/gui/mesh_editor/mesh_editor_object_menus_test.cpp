#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/gui/components/editor_test_util.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/mesh_editor/mesh_editor_rig.h"
#include "gui/gui_button.h"
#include "gui/gui_context_menu.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "gui/keyboard_focus.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_tree_view.h"
#include "platform/key_codes.h"

namespace velmar::gamedev::engine::gui {
namespace {

using editor_test_rig::editor_rig;
using strings = std::vector<std::string>;

object_asset grouped(std::string id, std::string group, std::string name = "") {
    object_asset o;
    o.id = std::move(id);
    o.name = std::move(name);
    o.group = std::move(group);
    o.source_kind = object_source_kind::recipe;
    return o;
}

// The modeler with every list callback recorded as "<what> <index> [text]".
struct menu_rig : editor_rig {
    menu_rig() {
        MeshEditor& e = *editor;
        const auto record = [this](const char* what) {
            return [this, what](std::size_t i) { calls.push_back(what + (" " + std::to_string(i))); };
        };
        e.set_on_save_mesh(record("save"));
        e.set_on_copy_as_editable_source(record("copy"));
        e.set_on_create_linked_mesh(record("linked"));
        e.set_on_replace_with_editable_mesh(record("replace"));
        e.set_on_set_object_group(
            [this](std::size_t i, const std::string& g) { calls.push_back("group " + std::to_string(i) + " " + g); });
        e.set_on_rename_group(
            [this](const std::string& from, const std::string& to) { calls.push_back("rename " + from + " " + to); });
        e.set_on_save_group([this](const std::string& path) { calls.push_back("save group " + path); });
    }

    // A right click on the list entry with this id, as the list's tree view reports it.
    void right_click(const std::string& id, float x = 40.0f, float y = 60.0f) {
        editor->object_menu->visible = false;
        toolkit::gui_tree_view::tree_node node;
        node.id = id;
        editor->shell.list.tree->on_context_menu(node, x, y);
    }

    // The labels of the open menu, disabled ones marked "(off)".
    strings labels() const {
        strings out;
        for (const auto& item : editor->object_menu->items) out.push_back(item.label + (item.enabled ? "" : " (off)"));
        return out;
    }

    // Picks the open menu's entry as the menu does: hidden first, then the action.
    void pick(const std::string& label) {
        for (const auto& item : editor->object_menu->items) {
            if (item.label != label) continue;
            ASSERT_TRUE(editor->object_menu->visible) << label;
            ASSERT_TRUE(item.enabled) << label;
            const auto action = item.action;
            editor->object_menu->visible = false;
            action();
            return;
        }
        ADD_FAILURE() << "no entry " << label;
    }

    // The calls that picking the entry of the menu opened on the list entry `id` makes.
    strings calls_of(const std::string& id, const std::string& label) {
        calls.clear();
        right_click(id);
        pick(label);
        return calls;
    }

    // Types a name into the group dialog and accepts it with Apply.
    void accept_name(const std::string& name) {
        ASSERT_TRUE(editor->group_dialog->visible);
        editor->group_name_box->set_text(name);
        editor->group_apply_button->on_click();
    }
};

// Objects 0..5: ungrouped, Props (a snapshot), Props/Doors, Lights, Props//Doors/ (unnamed), lamps.
std::vector<object_asset> sample_list() {
    std::vector<object_asset> list{grouped("m0", "", "Zero"),       grouped("m1", "Props", "One"),
                                   grouped("m2", "Props/Doors", "Two"), grouped("m3", "Lights", "Three"),
                                   grouped("m4", "Props//Doors/"),   grouped("m5", "lamps", "Five")};
    list[1].source_kind = object_source_kind::snapshot;
    return list;
}

TEST(MeshEditorObjectMenus, ObjectEntryLabelsOrderAndEnabledRules) {
    menu_rig rig;
    rig.editor->set_objects(sample_list());
    struct entry_case {
        const char* id;
        strings labels;
    };
    const strings head{"Edit", "Save Mesh...", "Copy as Editable Source", "Create Linked Mesh"};
    const auto with_head = [&](strings tail) {
        strings all = head;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // Move-to entries: every other group field exactly as stored, ascending by byte value (upper case,
    // then "/" before letters, then lower case), never a parent path no object holds by itself.
    const entry_case cases[] = {
        {"object/0", with_head({"Replace with Editable Mesh...", "Move to New Group...", "Move to Ungrouped (off)",
                                "Move to Lights", "Move to Props", "Move to Props//Doors/", "Move to Props/Doors",
                                "Move to lamps"})},
        {"object/1", with_head({"Replace with Editable Mesh... (off)", "Move to New Group...",
                                "Move to New Subgroup...", "Move to Ungrouped", "Move to Lights",
                                "Move to Props//Doors/", "Move to Props/Doors", "Move to lamps"})},
        {"object/4", with_head({"Replace with Editable Mesh...", "Move to New Group...", "Move to New Subgroup...",
                                "Move to Ungrouped", "Move to Lights", "Move to Props", "Move to Props/Doors",
                                "Move to lamps"})},
    };
    for (const entry_case& c : cases) {
        SCOPED_TRACE(c.id);
        rig.right_click(c.id, 33.0f, 44.0f);
        EXPECT_EQ(rig.labels(), c.labels);
        const toolkit::gui_context_menu& menu = *rig.editor->object_menu;
        EXPECT_TRUE(menu.visible && menu.just_opened && menu.front_requested);
        EXPECT_EQ(menu.anchor_x, 33.0f);
        EXPECT_EQ(menu.anchor_y, 44.0f);
    }

    rig.right_click("group/Props/Doors");
    EXPECT_EQ(rig.labels(), (strings{"Rename Group...", "Save Group...", "Ungroup Meshes"}));

    // Ids that name no entry open nothing and leave the last menu's entries alone.
    for (const char* bad : {"object/", "object/x", "object/6", "object/1x", "objects/1", "grp/Props", "", "Props"}) {
        rig.right_click(bad);
        EXPECT_FALSE(rig.editor->object_menu->visible) << bad;
        EXPECT_EQ(rig.editor->object_menu->items.size(), 3u) << bad;
    }
    EXPECT_TRUE(rig.log_lines.empty());
}

TEST(MeshEditorObjectMenus, ObjectEntryActionsReachTheirCallbacks) {
    menu_rig rig;
    rig.editor->set_objects(sample_list());
    const std::pair<const char*, const char*> cases[] = {
        {"Edit", "open 1"},
        {"Save Mesh...", "save 1"},
        {"Copy as Editable Source", "copy 1"},
        {"Create Linked Mesh", "linked 1"},
        {"Move to Ungrouped", "group 1 "},
        {"Move to Props//Doors/", "group 1 Props//Doors/"},
        {"Move to lamps", "group 1 lamps"},
    };
    for (const auto& [label, call] : cases) EXPECT_EQ(rig.calls_of("object/1", label), strings{call}) << label;
    EXPECT_EQ(rig.calls_of("object/2", "Replace with Editable Mesh..."), strings{"replace 2"});

    // Without callbacks every entry does nothing.
    menu_rig bare;
    MeshEditor& e = *bare.editor;
    e.set_on_open_object(nullptr);
    e.set_on_save_mesh(nullptr);
    e.set_on_copy_as_editable_source(nullptr);
    e.set_on_create_linked_mesh(nullptr);
    e.set_on_replace_with_editable_mesh(nullptr);
    e.set_on_set_object_group(nullptr);
    e.set_on_save_group(nullptr);
    e.set_on_rename_group(nullptr);
    e.set_objects(sample_list());
    for (const char* id : {"object/2", "group/Props"}) {
        bare.right_click(id);
        for (const auto& item : strings(bare.labels())) {
            bare.right_click(id);
            bare.pick(item);
            if (bare.editor->group_dialog->visible) bare.accept_name("Crates");
        }
    }
    EXPECT_TRUE(bare.calls.empty());
    EXPECT_TRUE(bare.log_lines.empty());
}

TEST(MeshEditorObjectMenus, GroupDialogsOpenWithTheirTitleTextAndAction) {
    menu_rig rig;
    MeshEditor& e = *rig.editor;
    std::vector<object_asset> list{grouped("a", ""), grouped("b", "Group 1"), grouped("c", "Group 3"),
                                   grouped("d", "Props/Doors"), grouped("e", "Props")};
    e.set_objects(list);

    struct dialog_case {
        const char* entry_id;
        const char* label;
        const char* title;
        const char* initial;
        const char* accepted;
        const char* call;
    };
    const dialog_case cases[] = {
        {"object/0", "Move to New Group...", "NEW MESH GROUP", "Group 2", " Crates\t", "group 0 Crates"},
        {"object/3", "Move to New Subgroup...", "NEW MESH SUBGROUP", "Subgroup", "Hinges", "group 3 Props/Doors/Hinges"},
        {"group/Props/Doors", "Rename Group...", "RENAME MESH GROUP", "Doors", "Gates", "rename Props/Doors Props/Gates"},
        {"group/Props", "Rename Group...", "RENAME MESH GROUP", "Props", "Crates", "rename Props Crates"},
    };
    for (const dialog_case& c : cases) {
        SCOPED_TRACE(c.label);
        rig.calls.clear();
        e.group_error_label->set_text("old message");
        rig.right_click(c.entry_id);
        rig.pick(c.label);
        ASSERT_TRUE(e.group_dialog->visible);
        EXPECT_TRUE(e.group_dialog->front_requested);
        EXPECT_EQ(e.group_dialog->title, c.title);
        EXPECT_EQ(e.group_name_box->text, c.initial);
        EXPECT_EQ(e.group_name_box->committed_text, c.initial);
        EXPECT_EQ(e.group_name_box->caret, std::string(c.initial).size());
        EXPECT_EQ(e.group_name_box->selection_anchor, e.group_name_box->selection_end);
        EXPECT_EQ(e.group_error_label->text(), "");
        EXPECT_TRUE(rig.calls.empty()) << "nothing happens before a name is accepted";

        // A name with "/" is refused in place; the pending action survives it.
        rig.accept_name("a/b");
        EXPECT_TRUE(e.group_dialog->visible);
        EXPECT_EQ(e.group_error_label->text(), "Enter one non-empty group name without / or \\.");
        rig.accept_name(c.accepted);
        EXPECT_FALSE(e.group_dialog->visible);
        EXPECT_EQ(rig.calls, strings{c.call});
    }

    // Opening the dialog again replaces a cancelled request's action.
    rig.calls.clear();
    rig.right_click("object/0");
    rig.pick("Move to New Group...");
    e.group_cancel_button->on_click();
    rig.right_click("group/Props");
    rig.pick("Rename Group...");
    rig.accept_name("Boxes");
    EXPECT_EQ(rig.calls, strings{"rename Props Boxes"});
}

TEST(MeshEditorObjectMenus, GroupEntryActions) {
    menu_rig rig;
    MeshEditor& e = *rig.editor;
    e.set_objects({grouped("a", "Props"), grouped("b", "PropsExtra"), grouped("c", "Props/Doors"), grouped("d", ""),
                   grouped("e", "Props//Doors/"), grouped("f", "Props")});
    EXPECT_EQ(rig.calls_of("group/Props", "Save Group..."), strings{"save group Props"});
    // The group and its subgroups as stored, in list order; "PropsExtra" is another group.
    EXPECT_EQ(rig.calls_of("group/Props", "Ungroup Meshes"), (strings{"group 0 ", "group 2 ", "group 4 ", "group 5 "}));
    // The fields are matched as stored: "Props//Doors/" is not in "Props/Doors" although the list files it there.
    EXPECT_EQ(rig.calls_of("group/Props/Doors", "Ungroup Meshes"), strings{"group 2 "});
}

// The menu keeps the object ids (and group paths) it was opened on: a list changed before the pick
// (an explorer delete, an undo, a load) moves the action onto the object's new index, or stops it.
TEST(MeshEditorObjectMenus, ActionsResolveTheIdsCapturedAtOpening) {
    menu_rig rig;
    MeshEditor& e = *rig.editor;
    const std::vector<object_asset> before{grouped("a", ""), grouped("b", "Props"), grouped("c", "Props")};
    const std::vector<object_asset> moved{grouped("x", ""), grouped("c", "Props"), grouped("a", ""), grouped("b", "Props")};
    const std::vector<object_asset> without_b{grouped("a", ""), grouped("c", "Props")};

    for (const char* label : {"Edit", "Save Mesh...", "Copy as Editable Source", "Create Linked Mesh",
                              "Replace with Editable Mesh...", "Move to Ungrouped"}) {
        SCOPED_TRACE(label);
        e.set_objects(before);
        rig.right_click("object/1");
        e.set_objects(moved);
        rig.calls.clear();
        rig.pick(label);
        ASSERT_EQ(rig.calls.size(), 1u);
        EXPECT_EQ(rig.calls[0].substr(rig.calls[0].find(' ') + 1, 1), "3") << rig.calls[0];

        e.set_objects(before);
        rig.right_click("object/1");
        e.set_objects(without_b);
        rig.calls.clear();
        rig.log_lines.clear();
        rig.pick(label);
        EXPECT_TRUE(rig.calls.empty()) << "object/1 is now another object";
        EXPECT_TRUE(rig.logged(std::string("[modeler] ") + label + " skipped: object b is gone from the list"));
    }

    // The dialogs find the object again when the name is accepted.
    e.set_objects(before);
    rig.calls.clear();
    rig.right_click("object/1");
    rig.pick("Move to New Subgroup...");
    e.set_objects(moved);
    rig.accept_name("Bins");
    EXPECT_EQ(rig.calls, strings{"group 3 Props/Bins"});
    rig.calls.clear();
    rig.right_click("object/3");
    rig.pick("Move to New Group...");
    e.set_objects(without_b);
    rig.accept_name("Bins");
    EXPECT_TRUE(rig.calls.empty());
    EXPECT_TRUE(rig.logged("[modeler] Move to New Group... skipped: object b is gone from the list"));

    // A group whose last object left the list is neither renamed nor saved.
    const std::vector<object_asset> ungrouped{grouped("a", ""), grouped("b", ""), grouped("c", "")};
    e.set_objects(before);
    rig.calls.clear();
    rig.log_lines.clear();
    rig.right_click("group/Props");
    rig.pick("Rename Group...");
    e.set_objects(ungrouped);
    rig.accept_name("Crates");
    e.set_objects(before);
    rig.right_click("group/Props");
    e.set_objects(ungrouped);
    rig.pick("Save Group...");
    EXPECT_TRUE(rig.calls.empty());
    EXPECT_TRUE(rig.logged("[modeler] Rename Group... skipped: group Props is gone from the list"));
    EXPECT_TRUE(rig.logged("[modeler] Save Group... skipped: group Props is gone from the list"));
}

// Ungrouping calls the application once per object, and the application answers each call with a new
// list: here every changed object moves to the end. Each member is still found by its id.
TEST(MeshEditorObjectMenus, UngroupFollowsEachObjectThroughTheListsItsCallsBring) {
    menu_rig rig;
    MeshEditor& e = *rig.editor;
    std::vector<object_asset> project{grouped("a", "Props"), grouped("b", "Lights"), grouped("c", "Props/Doors"),
                                      grouped("d", "Props"), grouped("e", "")};
    e.set_on_set_object_group([&](std::size_t i, const std::string& group) {
        ASSERT_LT(i, project.size());
        object_asset changed = project[i];
        changed.group = group;
        rig.calls.push_back(changed.id);
        project.erase(project.begin() + static_cast<std::ptrdiff_t>(i));
        project.push_back(changed);
        e.set_objects(project);
    });
    e.set_objects(project);
    rig.right_click("group/Props");
    rig.pick("Ungroup Meshes");
    EXPECT_EQ(rig.calls, (strings{"a", "c", "d"}));
    for (const object_asset& o : project) EXPECT_EQ(o.group, o.id == "b" ? "Lights" : "") << o.id;
    EXPECT_TRUE(rig.log_lines.empty());
}

// The whole path with pointer records: a right press on a row of the list's tree view, a click on an
// entry of the menu it opens, typing the name into the dialog.
TEST(MeshEditorObjectMenus, PointerScriptThroughTheListAndItsMenu) {
    menu_rig rig;
    MeshEditor& e = *rig.editor;
    editor_test::ui_driver ui(1280, 720);
    e.set_objects({grouped("a", "", "Anvil"), grouped("b", "Props", "Barrel"), grouped("c", "Props", "Crate")});
    e.show_list();
    ui.frame(rig.manager);

    toolkit::gui_tree_view& tree = *e.shell.list.tree;
    ASSERT_GE(tree.rows.size(), 3u);
    ASSERT_EQ(tree.rows[1].node->id, "group/Props");
    const auto [tx, ty] = editor_test::screen_position({&tree, e.shell.list.panel, rig.window});
    const auto row_y = [&, ty = ty](int row) { return ty + tree.row_height * static_cast<float>(row) + tree.row_height / 2; };
    const auto right_click = [&](float x, float y) {
        ui.move(x, y);
        ui.frame(rig.manager);
        ui.press(x, y, 1);
        ui.frame(rig.manager);
        ui.release(x, y, 1);
        ui.frame(rig.manager);
    };
    // The entry `label` of the open menu, clicked where the menu drew it.
    const auto click_entry = [&](const std::string& label) {
        const toolkit::gui_context_menu& menu = *e.object_menu;
        const auto at = std::find_if(menu.items.begin(), menu.items.end(), [&](const auto& i) { return i.label == label; });
        ASSERT_NE(at, menu.items.end()) << label;
        const float row = static_cast<float>(at - menu.items.begin());
        editor_test::click(ui, rig.manager, menu.x + 20.0f, menu.y + menu.padding + menu.row_height * (row + 0.5f));
    };

    right_click(tx + 40.0f, row_y(1));
    ASSERT_TRUE(e.object_menu->visible);
    EXPECT_EQ(e.object_menu->anchor_x, tx + 40.0f);
    EXPECT_EQ(e.object_menu->anchor_y, row_y(1));
    EXPECT_EQ(rig.labels(), (strings{"Rename Group...", "Save Group...", "Ungroup Meshes"}));
    click_entry("Save Group...");
    EXPECT_FALSE(e.object_menu->visible);
    EXPECT_EQ(rig.calls, strings{"save group Props"});

    // The third row is Barrel, inside Props: into a new subgroup, named with the keyboard.
    rig.calls.clear();
    right_click(tx + 60.0f, row_y(2));
    ASSERT_TRUE(e.object_menu->visible);
    EXPECT_EQ(rig.labels().front(), "Edit");
    click_entry("Move to New Subgroup...");
    ASSERT_TRUE(e.group_dialog->visible);
    EXPECT_EQ(e.group_dialog->title, "NEW MESH SUBGROUP");
    e.group_name_box->selection_anchor = 0;  // the whole text selected, typed over
    e.group_name_box->caret = e.group_name_box->selection_end = e.group_name_box->text.size();
    ui.tap(runtime::key_code::backspace);
    ui.frame(rig.manager);
    ui.type("Barrels");
    ui.frame(rig.manager);
    ui.tap(runtime::key_code::return_key);
    ui.frame(rig.manager);
    EXPECT_FALSE(e.group_dialog->visible);
    EXPECT_EQ(rig.calls, strings{"group 1 Props/Barrels"});
}

// The group dialog's box commits as its Apply: Cancel, the header's close button and Escape close it with
// nothing applied, while Apply and Return apply the name typed. Both buttons show whole inside the frame.
TEST(MeshEditorObjectMenus, GroupDialogsCancelCloseAndEscapeApplyNothingTyped) {
    menu_rig rig;
    MeshEditor& e = *rig.editor;
    editor_test::ui_driver ui(1920, 1080);
    e.set_objects({grouped("a", "", "Anvil"), grouped("b", "props", "Barrel")});
    e.show_list();
    ui.frame(rig.manager);
    toolkit::gui_panel& dialog = *e.group_dialog;
    const auto frame = [&] { ui.frame(rig.manager); };
    const auto click_button = [&](const toolkit::gui_control& b) {
        editor_test::click(ui, rig.manager, dialog.x + b.x + b.w / 2, dialog.y + b.y + b.h / 2);
    };
    const struct {
        const char* what;
        std::function<void()> act;
        const char* call;  // for the rename; the move's call follows
    } cases[] = {
        {"Cancel", [&] { click_button(*e.group_cancel_button); }, nullptr},
        {"close button",
         [&] {
             const toolkit::gui_menu_bar& header = *dialog.header;
             const auto& close = header.entries[static_cast<std::size_t>(dialog.close_entry)];
             editor_test::click(ui, rig.manager, dialog.x + close.x + close.width / 2, dialog.y + header.y + header.h / 2);
         },
         nullptr},
        {"Escape twice",
         [&] {
             // The first takes back the typing and the box keeps the keyboard; the second closes the dialog.
             ui.tap(runtime::key_code::escape);
             frame();
             EXPECT_TRUE(rig.manager.key_consumed(runtime::key_code::escape));
             EXPECT_TRUE(dialog.visible && toolkit::has_keyboard_focus());
             ui.tap(runtime::key_code::escape);
             frame();
             EXPECT_TRUE(rig.manager.key_consumed(runtime::key_code::escape));
         },
         nullptr},
        {"Apply", [&] { click_button(*e.group_apply_button); }, "Z"},
        {"Return",
         [&] {
             ui.tap(runtime::key_code::return_key);
             frame();
         },
         "Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool rename : {true, false}) {
            SCOPED_TRACE(rename ? "Rename Group" : "Move to New Group");
            rig.calls.clear();
            rig.right_click(rename ? "group/props" : "object/0");
            rig.pick(rename ? "Rename Group..." : "Move to New Group...");
            ASSERT_TRUE(dialog.visible);
            frame();
            ASSERT_TRUE(e.group_name_box->focused);
            ui.type(" Z");
            frame();
            c.act();
            EXPECT_FALSE(dialog.visible);
            EXPECT_FALSE(toolkit::has_keyboard_focus());
            strings expected;
            if (c.call) expected.push_back(rename ? "rename props props Z" : "group 0 Group 1 Z");
            EXPECT_EQ(rig.calls, expected);
        }
    }

    // Both buttons lie whole inside the frame (its one-pixel edge included).
    rig.right_click("group/props");
    rig.pick("Rename Group...");
    frame();
    for (const toolkit::gui_button* b : {e.group_apply_button, e.group_cancel_button}) {
        SCOPED_TRACE(b->text);
        EXPECT_GE(b->x, 1.0f);
        EXPECT_GE(b->y, dialog.content_top);
        EXPECT_LE(b->x + b->w, dialog.w - 1.0f);
        EXPECT_LE(b->y + b->h, dialog.h - 1.0f);
    }
    EXPECT_LE(dialog.y + dialog.h, 1080.0f);
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
