// The explorer's tree: ids, texts, expanded flags and order from a project; expansion kept by id; the
// texture sizes from built images; a click inside a scene selecting it; the panel and its picture.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/owned_pixels.h"
#include "engine/gui/explorer/explorer_node_id.h"
#include "engine/gui/explorer/explorer_rig.h"
#include "gui/gui_test_util.h"
#include "gui/gui_tree_view.h"
#include "platform/font.h"

namespace {

using namespace explorer_test;

// Every node as "id | label | detail" (no detail part when empty) with "+" for expanded and "-" for collapsed, indented by depth.
void dump(const std::vector<tree_node>& list, int depth, std::string& out) {
    // Unlike the details, an empty label is still printed, which gives the two spaces in
    // "resources/textures/1 |  | Texture". Details may contain " | " themselves, so the text is
    // meant to be compared whole and not split into columns.
    for (const tree_node& n : list) {
        out += fmt::format("{:{}}{} {} | {}", "", depth * 2, n.expanded ? '+' : '-', n.id, n.label);
        out += n.detail.empty() ? "\n" : fmt::format(" | {}\n", n.detail);
        dump(n.children, depth + 1, out);
    }
}

// Reads through e.tree, so it needs an explorer that was made with a panel.
std::string dump(const eg::ObjectExplorer& e) {
    std::string out;
    dump(e.tree->nodes, 0, out);
    return out;
}

// There is no rebuild call here: the rig comes with its project already built into the tree.
TEST(explorer_tree, every_node_of_a_project_with_every_record_kind) {
    explorer_rig r;
    // The raw string starts right after its parenthesis, so the first line has no newline before
    // it. Groups and tracks start expanded even when they hold nothing, and keys, modifiers and
    // other leaves start collapsed. In a track the modifiers follow the keys. Fallback texts
    // differ by kind: an unnamed texture keeps an empty label, while layer_logo stands in for a
    // layer's name.
    const std::string expected = R"(+ resources | Resources
  + resources/textures | Textures (2)
    - resources/textures/0 | Wood | Texture
    - resources/textures/1 |  | Texture
  + resources/objects | Objects (2)
    - resources/objects/0 | Box | Object
    - resources/objects/1 |  | Object
  + resources/audio | Audio (2)
    - resources/audio/0 | Theme | Track
    - resources/audio/1 |  | Track
+ scenes | Scenes (2)
  + scenes/0 | Intro | t: 0.00-8.00
    + scenes/0/environment | Environment | Sky enabled
      - scenes/0/environment/sky | Sky | procedural | 2 | KF: 1
    + scenes/0/cameras | Cameras (1)
      + scenes/0/cameras/0 | Main Cam | KF: 2
        - scenes/0/cameras/0/kf0 | t=0.00s | pos(0.00, 1.00, 5.00) tgt(0.00, 0.00, 0.00) fov=60.0
        - scenes/0/cameras/0/kf1 | t=4.00s | remove/stop
        - scenes/0/cameras/0/modifiers/0 | Camera Orbit | Orbit | r=4.00 speed=0.75 h=2.00
        - scenes/0/cameras/0/modifiers/1 | cam_shake | Shake | Stop procedural
    + scenes/0/lights | Lights (1)
      + scenes/0/lights/0 | Key | KF: 1
        - scenes/0/lights/0/kf0 | t=1.00s | Spot pos(1.00, 2.00, 3.00) dir(0.00, -1.00, 0.00) intensity=1.50
        - scenes/0/lights/0/modifiers/0 | Spin | Rotate | vel(0.00, 1.50, 0.00)
    + scenes/0/objects | Objects (3)
      + scenes/0/objects/0 | Box 1 | Box | KF: 2
        - scenes/0/objects/0/kf0 | t=0.00s | pos(0.00, 0.00, 0.00) rot(0.00, 0.00, 0.00) scl(1.00, 1.00, 1.00)
        - scenes/0/objects/0/kf1 | t=2.00s | pos(1.25, 0.00, 0.00) rot(0.00, 0.50, 0.00) scl(1.00, 1.00, 2.00)
        - scenes/0/objects/0/modifiers/0 | Bob | Sine | amp=0.50 freq=2.00
      + scenes/0/objects/1 | Stray | missing_mesh | KF: 0
      + scenes/0/objects/2 | Bare | No asset | KF: 0
    + scenes/0/layers | Framebuffer Layers (3)
      - scenes/0/layers/0 | 3D | 3D Scene z=0 opacity=1.00
      - scenes/0/layers/1 | layer_logo | hidden | Image z=10 opacity=1.00
      - scenes/0/layers/2 | Glow | Procedural z=-20 opacity=0.50
    + scenes/0/audio | Audio (2)
      - scenes/0/audio/0 | Theme | 0.00-8.00s | Theme
      - scenes/0/audio/1 | Hit! | 1.00-2.00s | disabled
    + scenes/0/postprocess | Post Processing (1)
      + scenes/0/postprocess/0 | Post Processing | KF: 2
        - scenes/0/postprocess/0/kf0 | t=0.00s | bloom=0.50 blur=0.25 twirl=0.00 wave=0.00 displace=0.00 vhs=0.00
        - scenes/0/postprocess/0/kf1 | t=6.00s | remove/stop
  + scenes/1 | Outro | t: 8.00-16.00
    + scenes/1/environment | Environment | Sky disabled
      - scenes/1/environment/sky | Sky | Disabled
    + scenes/1/cameras | Cameras (1)
      + scenes/1/cameras/0 | End Cam | KF: 1
        - scenes/1/cameras/0/kf0 | t=9.00s | pos(0.00, 0.00, 0.00) tgt(0.00, 0.00, 0.00) fov=60.0
    + scenes/1/lights | Lights (0)
    + scenes/1/objects | Objects (0)
    + scenes/1/layers | Framebuffer Layers (0)
    + scenes/1/audio | Audio (1)
      - scenes/1/audio/0 | Audio Clip | 0.50-1.50s | Audio Clip
    + scenes/1/postprocess | Post Processing (0)
)";
    EXPECT_EQ(dump(r.explorer), expected);
}

TEST(explorer_tree, a_project_without_records_shows_the_groups_with_count_zero) {
    explorer_rig r;
    // The explorer has already shown the full project, so this also checks that the old records'
    // nodes go away. The groups themselves stay, each with a count of zero.
    r.project = engine::project{};
    r.rebuild();
    EXPECT_EQ(dump(r.explorer), R"(+ resources | Resources
  + resources/textures | Textures (0)
  + resources/objects | Objects (0)
  + resources/audio | Audio (0)
+ scenes | Scenes (0)
)");
}

TEST(explorer_tree, what_the_user_opened_or_closed_stays_so_by_id) {
    explorer_rig r;
    // Collapse a group that starts expanded, expand a keyframe that starts collapsed, select a node.
    r.explorer.tree->expanded_state["scenes/0/cameras"] = false;
    // A layer has no children, but its flag is kept like that of a group. Writing to the map alone
    // is enough here because the rebuild below reads it.
    r.explorer.tree->expanded_state["scenes/0/layers/1"] = true;
    r.explorer.tree->selected_id = "scenes/0/lights/0";
    // The label changes in the same rebuild, which shows that the flag follows the id and not the
    // text.
    r.project.scenes[0].framebuffer_layers[1].name = "Logo";
    r.rebuild();
    EXPECT_FALSE(r.node("scenes/0/cameras").expanded);
    EXPECT_TRUE(r.node("scenes/0/layers/1").expanded);
    EXPECT_EQ(r.node("scenes/0/layers/1").label, "Logo");
    EXPECT_EQ(r.explorer.tree->selected_id, "scenes/0/lights/0");
    // A new id comes with its default: a third scene's groups open, its sky closed.
    r.project.scenes.push_back(r.project.scenes[1]);
    // The pushed scene is an exact copy, its record id included. Its nodes still get ids of their
    // own, because the path uses the index, here scenes/2, and no flag is stored for it yet.
    r.rebuild();
    EXPECT_TRUE(r.node("scenes/2/cameras").expanded);
    EXPECT_FALSE(r.node("scenes/2/environment/sky").expanded);
    EXPECT_FALSE(r.node("scenes/0/cameras").expanded);
}

TEST(explorer_tree, a_texture_shows_the_size_of_its_built_image_while_the_cache_holds_it) {
    explorer_rig r;
    // Each image has a size of its own, so the detail tells which one was matched.
    core::owned_pixels wood(512, 512);
    core::owned_pixels sky(64, 32);
    core::owned_pixels dropped(16, 16);
    core::pixel_data no_pixels{};
    // By the texture's id; by its name (the unnamed second texture never matches its empty name).
    r.names[wood.get()] = "tex_wood";
    r.rebuild();
    EXPECT_EQ(r.node("resources/textures/0").detail, "512 x 512");
    EXPECT_EQ(r.node("resources/textures/1").detail, "Texture");
    r.names.clear();
    // Both entries fit the first texture: this one by id but without pixels, the next one by name.
    // The empty image must be passed over and the search go on, whichever entry comes first, so
    // the detail is 64 x 32.
    r.names[&no_pixels] = "tex_wood";
    r.names[sky.get()] = "Wood";
    r.rebuild();
    EXPECT_EQ(r.node("resources/textures/0").detail, "64 x 32");

    // With the cache's lookup set, an image it no longer holds for the id counts as not built.
    r.names.clear();
    r.names[dropped.get()] = "tex_wood";
    // The names map still lists the dropped image under tex_wood, but the lookup answers null for
    // that id, so the texture falls back to its plain "Texture" detail.
    r.explorer.texture_lookup = [&](const std::string& id) -> const core::pixel_data* {
        return id == "tex_sky" ? sky.get() : nullptr;
    };
    r.rebuild();
    EXPECT_EQ(r.node("resources/textures/0").detail, "Texture");
    // Here the map and the lookup agree on the same image for tex_sky, so its size is shown.
    r.names[sky.get()] = "tex_sky";
    r.rebuild();
    EXPECT_EQ(r.node("resources/textures/1").detail, "64 x 32");
}

TEST(explorer_tree, a_node_inside_a_scene_selects_that_scene) {
    explorer_rig r;
    std::vector<std::uint64_t> selected;
    // Calls are gathered in a list, so a second call for one click would fail the comparison too.
    r.explorer.on_select_scene = [&](std::uint64_t s) { selected.push_back(s); };
    struct click {
        const char* id;
        std::optional<std::uint64_t> scene;
    };
    // The scene number comes from the id alone and is not checked against the project: 7 is
    // reported though there are only two scenes. A space before the number is accepted. 4294967296
    // is 2^32, one more than 32 bits hold, so it selects nothing, as do a missing number and a
    // word.
    const click clicks[] = {
        {"scenes/2/lights/0/kf3", 2},
        {"scenes/1", 1},
        {"scenes/0/environment/sky", 0},
        {"scenes/0/postprocess/0/kf1", 0},
        {"scenes/ 7/objects", 7},
        {"scenes", std::nullopt},
        {"scenes/", std::nullopt},
        {"scenes/x/cameras", std::nullopt},
        {"scenes/4294967296", std::nullopt},
        {"resources/textures/0", std::nullopt},
        {"resources", std::nullopt},
        {"", std::nullopt},
    };
    for (const click& c : clicks) {
        selected.clear();
        // A node made by hand with nothing but an id is enough, so the click does not depend on
        // the tree holding such a node.
        tree_node node;
        node.id = c.id;
        r.explorer.handle_select(node);
        // The braces make a vector with one element, the scene's number, and not a vector of that
        // length.
        if (c.scene) EXPECT_EQ(selected, std::vector<std::uint64_t>{*c.scene}) << c.id;
        else EXPECT_TRUE(selected.empty()) << c.id;
    }
}

TEST(explorer_node_ids, read_back_by_form_with_32_bit_numbers) {
    // Empty parts are kept: "a//b/" gives "a", "", "b" and "". For the same reason the empty
    // string gives one empty part and not none.
    EXPECT_EQ(eg::split_node_id("a//b/").size(), 4u);
    EXPECT_EQ(eg::split_node_id("").size(), 1u);
    EXPECT_EQ(eg::split_node_id("scenes/0/cameras")[2], "cameras");

    // The numbers and the kind count only when read is true; in the refused cases they are
    // fillers.
    struct keyframe_case {
        const char* id;
        bool read;
        std::uint64_t scene, item, key;
        eg::explorer_track_kind kind;
    };
    using kind = eg::explorer_track_kind;
    // 4294967295 is the largest 32-bit number and is read, one more is refused, and a plus sign is
    // allowed. Layers have no keys, so their group name is refused. The slash at the end of the
    // last id adds an empty sixth part, and the form no longer fits.
    const keyframe_case keys[] = {
        {"scenes/0/cameras/1/kf2", true, 0, 1, 2, kind::camera},
        {"scenes/3/lights/0/kf0", true, 3, 0, 0, kind::light},
        {"scenes/1/objects/4/kf4294967295", true, 1, 4, 4294967295u, kind::object},
        {"scenes/1/postprocess/0/kf+5", true, 1, 0, 5, kind::postprocess},
        {"scenes/1/objects/4/kf4294967296", false, 0, 0, 0, kind::camera},
        {"scenes/1/layers/0/kf1", false, 0, 0, 0, kind::camera},
        {"scenes/1/cameras/0/kf", false, 0, 0, 0, kind::camera},
        {"scenes/1/cameras/0/k1", false, 0, 0, 0, kind::camera},
        {"scenes/1/cameras/0/kf1/", false, 0, 0, 0, kind::camera},
    };
    for (const keyframe_case& c : keys) {
        const auto ref = eg::parse_keyframe_ref(c.id);
        // Has to be fatal: the checks below read through ref, which would be empty if an id
        // expected to be read were refused.
        ASSERT_EQ(ref.has_value(), c.read) << c.id;
        if (!ref) continue;
        EXPECT_EQ(ref->scene, c.scene) << c.id;
        EXPECT_EQ(ref->item, c.item) << c.id;
        EXPECT_EQ(ref->keyframe, c.key) << c.id;
        EXPECT_EQ(ref->kind, c.kind) << c.id;
    }

    const auto mod = eg::parse_modifier_ref("scenes/2/lights/1/modifiers/3");
    ASSERT_TRUE(mod);
    EXPECT_EQ(mod->scene, 2u);
    EXPECT_EQ(mod->item, 1u);
    EXPECT_EQ(mod->modifier, 3u);
    EXPECT_EQ(mod->kind, kind::light);
    // A post-processing track has keys but no modifiers, so its group is refused here although the
    // keyframe form accepts it.
    EXPECT_FALSE(eg::parse_modifier_ref("scenes/2/postprocess/1/modifiers/3"));
    EXPECT_FALSE(eg::parse_modifier_ref("scenes/2/lights/1/modifier/3"));

    const auto clip = eg::parse_item_ref("scenes/1/audio/2", "audio");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->scene, 1u);
    EXPECT_EQ(clip->index, 2u);
    // The caller names the group it expects, and a well-formed id from another group gives
    // nothing.
    EXPECT_FALSE(eg::parse_item_ref("scenes/1/audio/2", "cameras"));
    EXPECT_FALSE(eg::parse_item_ref("scenes/1/audio/two", "audio"));

    EXPECT_EQ(eg::parse_texture_index("resources/textures/12"), std::optional<std::uint64_t>(12));
    // Digits are read up to the first other character, so 3x gives 3. At least one digit is
    // needed: an empty last part and a lone minus sign both give nothing.
    EXPECT_EQ(eg::parse_texture_index("resources/textures/3x"), std::optional<std::uint64_t>(3));
    EXPECT_FALSE(eg::parse_texture_index("resources/textures/"));
    EXPECT_FALSE(eg::parse_texture_index("resources/textures"));
    EXPECT_EQ(eg::parse_object_asset_index("resources/objects/0"), std::optional<std::uint64_t>(0));
    EXPECT_FALSE(eg::parse_object_asset_index("resources/objects/-"));
}

TEST(explorer_panel, constructed_hidden_docked_size_and_fitted_tree) {
    explorer_rig r;
    toolkit::gui_panel& p = *r.panel;
    EXPECT_FALSE(p.visible);
    EXPECT_EQ(p.title, "OBJECT EXPLORER");
    EXPECT_TRUE(p.resizable);
    EXPECT_TRUE(p.resize_left);
    EXPECT_FALSE(p.resize_top);
    EXPECT_FALSE(p.resize_corner);
    EXPECT_EQ(p.min_width, 220.0f);
    EXPECT_EQ(p.min_height, 180.0f);
    // The extra parentheses keep the commas between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(p.background, (std::array<std::uint8_t, 4>{10, 10, 15, 220}));
    EXPECT_EQ(p.border_color, (std::array<std::uint8_t, 4>{150, 150, 180, 255}));
    ASSERT_NE(r.explorer.tree, nullptr);
    EXPECT_EQ(r.explorer.tree->row_height, 24.0f);
    EXPECT_TRUE(r.explorer.tree->fill_width);

    p.set_size(300.0f, 260.0f);
    // Setting the panel's size is followed by a layout call, which fits the tree to it: 300 - 12 =
    // 288 wide, and 260 - 12 - 4 = 244 less content_top high.
    EXPECT_EQ(r.explorer.layout(), &p);
    EXPECT_EQ(r.explorer.tree->w, 300.0f - 12.0f);
    EXPECT_EQ(r.explorer.tree->h, 260.0f - 12.0f - p.content_top - 4.0f);
    // Never lower than 80 pixels.
    p.set_size(300.0f, 40.0f);
    // 40 - 12 - 4 leaves only 24 pixels even before content_top is taken off, so the lower limit
    // of 80 applies and the tree is higher than its panel.
    r.explorer.layout();
    EXPECT_EQ(r.explorer.tree->h, 80.0f);

    // Closing hides the panel, then tells the owner.
    int closed = 0;
    r.explorer.on_closed = [&] { ++closed; };
    // The panel starts hidden, so it has to be shown first; otherwise the check after closing
    // would hold without the handler doing anything.
    p.visible = true;
    p.on_close();
    EXPECT_FALSE(p.visible);
    EXPECT_EQ(closed, 1);

    // Without a panel there is no tree, and nothing happens.
    toolkit::gui_manager manager;
    eg::ObjectExplorer bare(manager, nullptr);
    EXPECT_EQ(bare.tree, nullptr);
    EXPECT_EQ(bare.layout(), nullptr);
    // Nothing is checked after these two calls: the test is that they return without reaching for
    // the missing tree.
    bare.rebuild_tree(r.project, r.names);
    bare.set_font(nullptr);
}

TEST(explorer_panel, drawn_without_a_font) {
    explorer_rig r;
    // The surface leaves a margin of 10 pixels around the panel, so its border is in the picture
    // on every side.
    gui_test::ui_driver ui(320, 420);
    r.panel->x = 10.0f;
    r.panel->y = 10.0f;
    r.panel->set_size(300.0f, 400.0f);
    r.panel->visible = true;
    // The resources and two of the scene's branches closed, a light selected, the pointer over a layer.
    r.explorer.tree->expanded_state["resources"] = false;
    // The flags go straight into the map, so they have no effect on the picture until the rebuild
    // below.
    r.explorer.tree->expanded_state["scenes/0/cameras/0"] = false;
    r.explorer.tree->expanded_state["scenes/0/objects"] = false;
    r.explorer.tree->selected_id = "scenes/0/lights/0";
    r.rebuild();
    // 24 is the row height, and 10.5 rows make 252, so y is 10 + 26 + 4 + 252 = 292. The half row
    // aims at the middle of a row and not at the line between two.
    ui.move(100.0f, 10.0f + 26.0f + 4.0f + 24.0f * 10.5f);
    ui.frame(r.manager);
    gui_test::expect_golden(*ui.surface, "explorer_01_tree");
}

// Long titles beside long details in a narrow panel: key rows ("t=0.00s" and the position), modifier rows
// (name and amplitude), layer rows (name and kind). Each text stays in its row and column, and rows scrolled
// half out of the list are cut at its edge.
TEST(explorer_panel, long_names_keep_to_their_columns_and_rows) {
    explorer_rig r;
    for (engine::camera_track& c : r.project.scenes[0].camera_tracks) c.name = "Main Camera Over The Whole Long Valley";
    for (engine::modifier& m : r.project.scenes[0].camera_tracks[0].modifiers) m.name = "Hand Shake Of The Operator";
    for (engine::framebuffer_layer& l : r.project.scenes[0].framebuffer_layers) l.name = "Background Tunnel Of Light";
    // The explorer is given the font's address, so the font has to live until the frame is drawn.
    // The check that it loaded is fatal, since without glyphs the picture would show nothing about
    // the columns.
    const core::font font = core::font::from_file(core::bundled_font_path(), 13.0f);
    ASSERT_TRUE(font.loaded());
    r.explorer.set_font(&font);
    gui_test::ui_driver ui(300, 420);
    r.panel->x = 10.0f;
    r.panel->y = 10.0f;
    r.panel->set_size(280.0f, 400.0f);
    r.panel->visible = true;
    // With these branches closed, the camera's keys and modifiers and the layers move up towards
    // the visible part of the list.
    r.explorer.tree->expanded_state["resources"] = false;
    r.explorer.tree->expanded_state["scenes/0/lights"] = false;
    r.explorer.tree->expanded_state["scenes/0/objects"] = false;
    r.rebuild();
    r.explorer.layout();
    // Set after the rebuild and the layout, just before drawing. 30 is one row of 24 pixels and 6
    // more, so the list's top edge cuts through a row.
    r.explorer.tree->scroll = 30.0f;  // the first row shown lies half above the list
    ui.frame(r.manager);
    gui_test::expect_golden(*ui.surface, "explorer_02_long_names");
}

}  // namespace
