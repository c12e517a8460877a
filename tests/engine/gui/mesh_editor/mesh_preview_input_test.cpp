#include <cmath>
#include <functional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gui/gui_manager.h"
#include "preview_fixture.h"

namespace preview_test {
namespace {

using view_tool = preview::view_tool;

// Four views of 240 x 200: TOP (0, 0)-(118, 98), LEFT from x 122, FRONT from y 102, PERSPECTIVE at (122, 102).
struct rig {
    ui_driver ui{240, 200};
    preview p;
    renderer::mesh mesh = cube();
    std::vector<preview::transform_commit> commits;
    rig() {
        place(p, 240.0f, 200.0f, &mesh);
        p.on_transform_commit = [this](const preview::transform_commit& c) { commits.push_back(c); };
    }
    void frame() { ui.frame_of(p); }
    void tap(std::uint16_t code) {
        ui.move(60.0f, 50.0f);
        ui.tap(code);
        frame();
    }
    // Press, move in `steps` frames by (dx, dy) in total, release; button 0 left, 2 middle.
    void drag(float x, float y, float dx, float dy, int button = 0, int steps = 3) {
        ui.move(x, y);
        frame();
        ui.press(x, y, button);
        frame();
        for (int i = 1; i <= steps; ++i) {
            ui.move(x + dx * static_cast<float>(i) / static_cast<float>(steps), y + dy * static_cast<float>(i) / static_cast<float>(steps));
            frame();
        }
        ui.release(x + dx, y + dy, button);
        frame();
    }
};

TEST(MeshPreviewInput, KeysSwitchToolsViewGridAndSelection) {
    rig r;
    std::vector<std::string> events;
    r.p.on_view_tool_changed = [&](view_tool t) { events.push_back("view " + std::to_string(static_cast<int>(t))); };
    r.p.on_transform_tool_changed = [&](tool t) { events.push_back("tool " + std::to_string(static_cast<int>(t))); };
    r.p.on_grid_toggled = [&](bool on) { events.push_back(on ? "grid on" : "grid off"); };
    r.p.on_selection_changed = [&] { events.push_back("selection"); };
    const struct {
        std::uint16_t key;
        const char* event;
    } script[] = {{18, "view 1"}, {18, "view 0"}, {19, "view 2"}, {20, "view 3"}, {21, "tool 1"}, {21, "tool 0"},
                  {23, "tool 2"}, {22, "tool 3"}, {22, "tool 0"}, {49, "grid on"}, {50, "selection"}};
    for (const auto& s : script) {
        events.clear();
        r.tap(s.key);
        ASSERT_FALSE(events.empty()) << s.key;
        EXPECT_EQ(events.back(), s.event) << s.key;
    }
    // 3 while zoom is active turned it off; 4 after 2 turned the view tool off first.
    r.p.selection = {{kind::face, 0, 1}};
    r.tap(50);
    EXPECT_TRUE(r.p.selection.empty());
    r.p.zoom = 4.0f;
    r.p.yaw = 1.0f;
    r.p.ortho_pan = {1, 2, 3};
    r.tap(0);
    EXPECT_EQ(r.p.zoom, 1.0f);
    EXPECT_EQ(r.p.yaw, 0.0f);
    EXPECT_EQ(r.p.ortho_pan, (core::vec3{0, 0, 0}));

    // Two keys in one frame: the first in the table wins.
    events.clear();
    r.ui.tap(19);
    r.ui.tap(18);
    r.ui.move(60.0f, 50.0f);
    r.frame();
    EXPECT_EQ(events, (std::vector<std::string>{"view 1"}));
    // Outside the control, keys do nothing.
    events.clear();
    r.ui.move(500.0f, 50.0f);
    r.ui.tap(18);
    r.frame();
    EXPECT_TRUE(events.empty());
}

TEST(MeshPreviewInput, OrbitPanAndZoomGestures) {
    rig r;
    r.p.element_mode = kind::none;
    // Default orbit: a left drag over the perspective view without an element mode.
    r.drag(180.0f, 150.0f, 20.0f, 8.0f);
    EXPECT_NEAR(r.p.yaw, 20.0f * 0.025f, 1e-5f);
    EXPECT_NEAR(r.p.pitch, 8.0f * 0.025f, 1e-5f);
    // The same drag over TOP: nothing.
    r.drag(60.0f, 50.0f, 20.0f, 8.0f);
    EXPECT_NEAR(r.p.yaw, 0.5f, 1e-5f);
    // Middle drag in the perspective view orbits; the pitch stops at 1.4.
    r.drag(180.0f, 105.0f, 0.0f, 90.0f, 2);
    EXPECT_FLOAT_EQ(r.p.pitch, 1.4f);
    // Middle drag in TOP pans even with the orbit tool: the content follows the pointer.
    r.p.active_view_tool = view_tool::orbit;
    const preview::view_rect top{0, 0, 118, 98};
    const float s = r.p.pixels_per_unit(top);
    r.drag(60.0f, 50.0f, 12.0f, -6.0f, 2);
    EXPECT_NEAR(r.p.ortho_pan.x, 12.0f / s, 1e-4f);
    EXPECT_NEAR(r.p.ortho_pan.z, 6.0f / s, 1e-4f);
    // Shift + middle drag in the perspective view pans.
    const float yaw = r.p.yaw;
    runtime::key_down(r.ui.keys, 56, 0);
    r.drag(180.0f, 150.0f, 10.0f, 0.0f, 2);
    runtime::key_up(r.ui.keys, 56, 0);
    EXPECT_EQ(r.p.yaw, yaw);
    EXPECT_NE(r.p.perspective_pan, (core::vec3{0, 0, 0}));
    // Pan tool with a left drag in FRONT.
    r.p.active_view_tool = view_tool::pan;
    r.p.ortho_pan = {0, 0, 0};
    r.drag(60.0f, 150.0f, -8.0f, 4.0f);
    EXPECT_NEAR(r.p.ortho_pan.x, -8.0f / s, 1e-4f);
    EXPECT_NEAR(r.p.ortho_pan.y, -4.0f / s, 1e-4f);
    // Zoom tool: 1.01^-dy per frame; the wheel: 1.1^notches; both clamped to [0.05, 20].
    r.p.active_view_tool = view_tool::zoom;
    r.p.zoom = 1.0f;
    r.drag(60.0f, 50.0f, 0.0f, -30.0f, 0, 1);
    EXPECT_NEAR(r.p.zoom, std::pow(1.01f, 30.0f), 1e-4f);
    r.p.zoom = 1.0f;
    r.ui.move(60.0f, 50.0f);
    r.ui.mouse.wheel_y = 2.0f;
    r.frame();
    EXPECT_NEAR(r.p.zoom, 1.21f, 1e-5f);
    r.ui.mouse.wheel_y = 400.0f;
    r.frame();
    EXPECT_EQ(r.p.zoom, 20.0f);
    r.ui.mouse.wheel_y = -4000.0f;
    r.frame();
    EXPECT_EQ(r.p.zoom, 0.05f);
}

TEST(MeshPreviewInput, DoubleClickMaximisesAndTheLockHoldsIt) {
    rig r;
    auto double_click = [&](float x, float y) {
        r.ui.move(x, y);
        r.ui.press(x, y);
        r.ui.mouse.double_clicked[0] = true;
        r.frame();
        r.ui.release(x, y);
        r.frame();
    };
    double_click(180.0f, 150.0f);
    EXPECT_EQ(r.p.maximized_view, 3);
    double_click(100.0f, 100.0f);
    EXPECT_EQ(r.p.maximized_view, -1);
    double_click(30.0f, 150.0f);
    EXPECT_EQ(r.p.maximized_view, 2);
    // The lock button (only in the single view) toggles the lock; a locked view ignores double clicks.
    r.ui.move(224.0f, 16.0f);
    r.frame();
    r.ui.press(224.0f, 16.0f);
    r.frame();
    r.ui.release(224.0f, 16.0f);
    r.frame();
    EXPECT_TRUE(r.p.view_locked);
    double_click(100.0f, 100.0f);
    EXPECT_EQ(r.p.maximized_view, 2);
    r.p.view_locked = false;
    double_click(100.0f, 100.0f);
    EXPECT_EQ(r.p.maximized_view, -1);
    EXPECT_FALSE(r.p.view_locked);
}

TEST(MeshPreviewInput, ClickThenBoxSelection) {
    rig r;
    r.p.maximized_view = 2;  // FRONT, 240 x 200
    const auto centre = r.p.project_ortho({0, 0, 1}, 2, {0, 0, 240, 200});
    // A short drag keeps the click's pick.
    r.drag(centre.x, centre.y, 2.0f, 1.0f);
    ASSERT_EQ(r.p.selection.size(), 1u);
    EXPECT_FALSE(r.p.pending_click);
    // A long drag over empty space replaces it with nothing.
    r.drag(5.0f, 5.0f, 20.0f, 20.0f);
    EXPECT_TRUE(r.p.selection.empty());
    // A long drag over the whole cube selects its visible front faces.
    r.drag(2.0f, 2.0f, 236.0f, 196.0f);
    EXPECT_EQ(r.p.selection.size(), 2u);
}

TEST(MeshPreviewInput, TransformDragsCommitTheirValues) {
    struct drag_case {
        tool t;
        int view;
        float x, y, dx, dy;
        core::vec3 expected;
    };
    // View rectangles 118 x 98 at zoom 1: 0.4 x 98 / 2 = 19.6 px a unit.
    const float s = 19.6f;
    const drag_case cases[] = {
        {tool::rotate, 0, 40.0f, 40.0f, 90.0f, 37.0f, {0.0f, 45.0f, 0.0f}},
        {tool::rotate, 1, 160.0f, 40.0f, 20.0f, 0.0f, {10.0f, 0.0f, 0.0f}},
        {tool::rotate, 3, 160.0f, 140.0f, 20.0f, 10.0f, {-5.0f, 10.0f, 0.0f}},
        {tool::move, 2, 40.0f, 140.0f, 19.6f, -39.2f, {1.0f, 2.0f, 0.0f}},
        {tool::move, 0, 40.0f, 40.0f, 19.6f, -39.2f, {1.0f, 0.0f, 2.0f}},
        {tool::move, 1, 160.0f, 40.0f, 19.6f, -39.2f, {0.0f, 2.0f, 1.0f}},
        {tool::scale, 2, 40.0f, 140.0f, 30.0f, -20.0f, {std::exp(0.5f), std::exp(0.5f), std::exp(0.5f)}},
    };
    (void)s;
    for (const drag_case& c : cases) {
        rig r;
        r.p.set_element_ids({}, {}, {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51}, {});
        r.p.selection = {{kind::face, 47, 7}, {kind::face, 43, 3}};
        r.p.set_transform_tool(c.t);
        r.drag(c.x, c.y, c.dx, c.dy);
        ASSERT_EQ(r.commits.size(), 1u) << static_cast<int>(c.t) << " view " << c.view;
        const preview::transform_commit& got = r.commits[0];
        EXPECT_EQ(got.tool, c.t);
        EXPECT_EQ(got.element_mode, kind::face);
        EXPECT_EQ(got.element_ids, (std::vector<std::uint64_t>{43, 47}));
        EXPECT_NEAR(got.value.x, c.expected.x, 1e-4f) << static_cast<int>(c.t) << " view " << c.view;
        EXPECT_NEAR(got.value.y, c.expected.y, 1e-4f) << static_cast<int>(c.t) << " view " << c.view;
        EXPECT_NEAR(got.value.z, c.expected.z, 1e-4f) << static_cast<int>(c.t) << " view " << c.view;
        // The press never changed the selection; the preview keeps the moved mesh until the owner rebuilds.
        EXPECT_EQ(r.p.selection.size(), 2u);
        EXPECT_FALSE(r.p.transform_active);
        EXPECT_NE(r.p.display_mesh.vertices[12].position, r.mesh.vertices[12].position);
        EXPECT_EQ(r.p.display_mesh.vertices[0].position, r.mesh.vertices[0].position);
    }
}

// The preview run by a GUI manager, as the modeler runs it: a frame's events act one by one, in order.
struct managed_preview : gui::gui_control {
    preview& p;
    explicit managed_preview(preview& shown) : p(shown) { set_size(shown.w, shown.h); }
    void update_and_draw(const gui::frame_context& ctx) override { p.update_and_draw(ctx); }
};

// A transform dragged within one frame (a slow frame reads the press, the moves and the release together)
// commits the value of where it was released, as one event a frame.
TEST(MeshPreviewInput, ATransformDraggedWithinOneFrameCommitsWhereItWasReleased) {
    struct drag_case {
        tool t;
        float x, y, dx, dy;
        core::vec3 expected;
    };
    const drag_case cases[] = {
        {tool::rotate, 40.0f, 40.0f, 90.0f, 37.0f, {0.0f, 45.0f, 0.0f}},
        {tool::move, 40.0f, 140.0f, 19.6f, -39.2f, {1.0f, 2.0f, 0.0f}},
        {tool::scale, 40.0f, 140.0f, 30.0f, -20.0f, {std::exp(0.5f), std::exp(0.5f), std::exp(0.5f)}},
    };
    for (const drag_case& c : cases) {
        for (const bool one_frame : {false, true}) {
            SCOPED_TRACE(fmt::format("tool {} {}", static_cast<int>(c.t),
                                     one_frame ? "within one frame" : "one event a frame"));
            rig r;
            gui::gui_manager manager;
            manager.add<managed_preview>(r.p);
            r.p.set_element_ids({}, {}, {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51}, {});
            r.p.selection = {{kind::face, 47, 7}, {kind::face, 43, 3}};
            r.p.set_transform_tool(c.t);
            r.ui.move(c.x, c.y);
            r.ui.frame(manager);
            const auto event = [&](const std::function<void()>& act) {
                act();
                if (!one_frame) r.ui.frame(manager);
            };
            event([&] { r.ui.press(c.x, c.y); });
            event([&] { r.ui.move(c.x + c.dx / 2.0f, c.y + c.dy / 2.0f); });
            event([&] { r.ui.move(c.x + c.dx, c.y + c.dy); });
            event([&] { r.ui.release(c.x + c.dx, c.y + c.dy); });
            if (one_frame) r.ui.frame(manager);
            ASSERT_EQ(r.commits.size(), 1u);
            EXPECT_NEAR(r.commits[0].value.x, c.expected.x, 1e-4f);
            EXPECT_NEAR(r.commits[0].value.y, c.expected.y, 1e-4f);
            EXPECT_NEAR(r.commits[0].value.z, c.expected.z, 1e-4f);
            EXPECT_FALSE(r.p.transform_active);
        }
    }
}

TEST(MeshPreviewInput, PreviewStartsFromTheBaseMeshEachFrame) {
    rig r;
    r.p.maximized_view = 2;
    r.p.element_mode = kind::vertex;
    // Vertex 0 and the split copies at its position share id 9: they move together.
    std::vector<std::uint64_t> ids(24, 0);
    std::vector<std::size_t> twins;
    for (std::size_t i = 0; i < 24; ++i)
        if (r.mesh.vertices[i].position == r.mesh.vertices[0].position) {
            ids[i] = 9;
            twins.push_back(i);
        }
    ASSERT_EQ(twins.size(), 3u);
    r.p.set_element_ids(ids, {}, {}, {});
    r.p.selection = {{kind::vertex, 9, 0}};
    r.p.set_transform_tool(tool::move);
    const float s = r.p.pixels_per_unit({0, 0, 240, 200});
    r.ui.move(100.0f, 100.0f);
    r.frame();
    r.ui.press(100.0f, 100.0f);
    r.frame();
    ASSERT_TRUE(r.p.transform_active);
    EXPECT_EQ(r.p.affected_vertices.size(), 3u);
    for (int i = 1; i <= 2; ++i) {
        r.ui.move(100.0f + s * static_cast<float>(i), 100.0f);
        r.frame();
        for (std::size_t t : twins) {
            EXPECT_NEAR(r.p.display_mesh.vertices[t].position.x, r.mesh.vertices[t].position.x + static_cast<float>(i), 1e-4f);
            EXPECT_EQ(r.p.display_mesh.vertices[t].base_position, r.p.display_mesh.vertices[t].position);
        }
    }
    // Views keep their centre while the drag runs.
    EXPECT_EQ(r.p.display_mesh.bounds.center, r.mesh.bounds.center);
    r.ui.release(100.0f + 2.0f * s, 100.0f);
    r.frame();
    ASSERT_EQ(r.commits.size(), 1u);
    EXPECT_EQ(r.commits[0].element_ids, (std::vector<std::uint64_t>{9}));
    EXPECT_NEAR(r.commits[0].value.x, 2.0f, 1e-4f);
}

TEST(MeshPreviewInput, IdentityEmptyIdsAndCancelPathsRestoreTheMesh) {
    const auto unchanged = [](const rig& r) {
        for (std::size_t i = 0; i < r.mesh.vertices.size(); ++i)
            if (!(r.p.display_mesh.vertices[i].position == r.mesh.vertices[i].position)) return false;
        return !r.p.transform_active && r.p.affected_vertices.empty();
    };
    // A scale drag that ends where it started: nothing committed, mesh restored.
    {
        rig r;
        r.p.selection = {{kind::face, 5, 1}};
        r.p.face_ids = std::vector<std::uint64_t>(12, 5);
        r.p.set_transform_tool(tool::scale);
        r.ui.move(40.0f, 40.0f);
        r.frame();
        r.ui.press(40.0f, 40.0f);
        r.frame();
        r.ui.move(70.0f, 40.0f);
        r.frame();
        r.ui.move(40.0f, 40.0f);
        r.frame();
        r.ui.release(40.0f, 40.0f);
        r.frame();
        EXPECT_TRUE(r.commits.empty());
        EXPECT_TRUE(unchanged(r));
    }
    // Faces without ids: nothing to commit, mesh restored; in object mode the empty id list commits.
    {
        rig r;
        r.p.selection = {{kind::face, 0, 1}};
        r.p.set_transform_tool(tool::move);
        r.drag(40.0f, 40.0f, 10.0f, 0.0f);
        EXPECT_TRUE(r.commits.empty());
        EXPECT_TRUE(unchanged(r));
        r.p.element_mode = kind::object;
        r.p.selection = {{kind::object, 0, 0}};
        r.drag(40.0f, 40.0f, 10.0f, 0.0f);
        ASSERT_EQ(r.commits.size(), 1u);
        EXPECT_TRUE(r.commits[0].element_ids.empty());
        EXPECT_EQ(r.commits[0].element_mode, kind::object);
    }
    // Every cancel path: Escape, a tool change, a new mesh.
    const struct {
        const char* name;
        std::function<void(rig&)> cancel;
    } paths[] = {
        {"escape", [](rig& r) { r.ui.tap(53); r.frame(); }},
        {"tool change", [](rig& r) { r.p.set_transform_tool(tool::rotate); }},
        {"new mesh", [](rig& r) { r.p.set_mesh(&r.mesh); }},
    };
    for (const auto& path : paths) {
        rig r;
        r.p.selection = {{kind::face, 5, 1}};
        r.p.face_ids = std::vector<std::uint64_t>(12, 5);
        r.p.set_transform_tool(tool::move);
        r.ui.move(40.0f, 40.0f);
        r.frame();
        r.ui.press(40.0f, 40.0f);
        r.frame();
        r.ui.move(60.0f, 30.0f);
        r.frame();
        ASSERT_TRUE(r.p.transform_active) << path.name;
        path.cancel(r);
        EXPECT_TRUE(unchanged(r)) << path.name;
        EXPECT_EQ(r.p.transform_value, (core::vec3{0, 0, 0})) << path.name;
        r.ui.release(60.0f, 30.0f);
        r.frame();
        EXPECT_TRUE(r.commits.empty()) << path.name;
        EXPECT_TRUE(unchanged(r)) << path.name;
    }
}

TEST(MeshPreviewInput, EscapeThatCancelsIsConsumedAndOtherwiseFallsThrough) {
    gui_test::ui_driver ui(240, 200);
    gui::gui_manager manager;
    preview* p = manager.add<preview>();
    renderer::mesh mesh = cube();
    place(*p, 240.0f, 200.0f, &mesh);
    p->face_ids = std::vector<std::uint64_t>(12, 5);
    p->selection = {{kind::face, 5, 1}};
    p->set_transform_tool(tool::move);
    ui.move(40.0f, 40.0f);
    ui.frame(manager);
    ui.tap(53);  // nothing runs yet: the Escape is not the preview's
    ui.frame(manager);
    EXPECT_FALSE(manager.key_consumed(53));
    ui.press(40.0f, 40.0f);
    ui.frame(manager);
    ui.move(50.0f, 40.0f);
    ui.frame(manager);
    ASSERT_TRUE(p->transform_active);
    ui.tap(53);
    ui.frame(manager);
    EXPECT_FALSE(p->transform_active);
    EXPECT_TRUE(manager.key_consumed(53));
}

TEST(MeshPreviewInput, ViewerOnlyOrbitsAndZooms) {
    rig r;
    r.p.configure_as_viewer();
    r.p.on_selection_changed = [] { FAIL() << "a viewer never selects"; };
    r.tap(18);
    r.tap(50);
    EXPECT_EQ(r.p.active_view_tool, view_tool::orbit);
    r.drag(100.0f, 100.0f, 10.0f, 4.0f);
    EXPECT_NEAR(r.p.yaw, 0.25f, 1e-5f);
    EXPECT_NEAR(r.p.pitch, 0.1f, 1e-5f);
    r.ui.mouse.wheel_y = 1.0f;
    r.frame();
    EXPECT_NEAR(r.p.zoom, 1.1f, 1e-5f);
    EXPECT_TRUE(r.p.selection.empty());
    EXPECT_FALSE(r.p.pending_click);
}

}  // namespace
}  // namespace preview_test
