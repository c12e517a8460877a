#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/float_data.h"
#include "core/vec3.h"
#include "engine/gui/components/toolkit.h"
#include "engine/gui/mesh_editor/csg_pick_report.h"
#include "engine/gui/mesh_editor/preview_mesh_cache.h"
#include "engine/project/object_asset.h"
#include "gui/gui_control.h"
#include "renderer/geometry/csg_records.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::core {
class font;
}
namespace velmar::gamedev::gui {
class gui_panel;
}

namespace velmar::gamedev::engine::gui {

// The modeler's interactive 3D view: draws its own copy of one mesh in four views (top, left, front,
// perspective) or one maximised view, navigates, selects elements, previews move/rotate/scale drags and
// reports results through callbacks only. Views are numbered 0 TOP, 1 LEFT, 2 FRONT, 3 PERSPECTIVE.
class mesh_preview : public toolkit::gui_control {
public:
    enum class element_kind : std::int32_t { none = 0, object = 1, vertex = 2, corner = 3, edge = 4, face = 5 };
    enum class view_tool : std::int32_t { none = 0, pan = 1, orbit = 2, zoom = 3 };
    enum class transform_tool : std::int32_t { select = 0, move = 1, rotate = 2, scale = 3 };
    enum class selection_op : std::int32_t { replace = 0, add = 1, remove = 2, toggle = 3 };
    enum class mode : std::int32_t { wireframe = 0, solid = 1, textured = 2 };

    // One selected element: vertex index, 3 x triangle + corner, triangle index, unique edge position, or 0
    // for the object. element_id is its stable id (0 when it has none).
    struct selection_entry {
        element_kind kind = element_kind::none;
        std::uint64_t element_id = 0;
        std::uint64_t index = 0;
    };

    // One applied interactive or typed transform. value: move offset, rotation angles in degrees about X,
    // Y, Z (in that order, about the affected vertices' centroid) or per-axis scale factors.
    struct transform_commit {
        transform_tool tool = transform_tool::move;
        element_kind element_mode = element_kind::none;
        std::vector<std::uint64_t> element_ids;
        core::vec3 value{0.0f, 0.0f, 0.0f};
    };

    struct view_rect {
        float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    };
    struct projected_vertex {
        float x = 0.0f, y = 0.0f, depth = 0.0f;
    };
    using csg_match = gui::csg_match;

    using texture_resolver_fn = std::function<std::shared_ptr<const core::pixel_data>(const std::string&)>;

    mesh_preview();
    ~mesh_preview() override;

    void update_and_draw(const toolkit::frame_context& ctx) override;

    // Selection model and owner operations.
    void set_mesh(const renderer::mesh* mesh);
    void set_element_ids(std::vector<std::uint64_t> vertex, std::vector<std::uint64_t> corner,
                         std::vector<std::uint64_t> face, std::vector<std::uint64_t> edge);
    void set_texture_resolver(texture_resolver_fn resolver);
    void set_transform_tool(transform_tool tool);
    void configure_as_viewer();
    void clear_selection();
    void apply_selection(selection_op op, element_kind kind, const std::vector<selection_entry>& candidates);
    void select_element(selection_op op, const selection_entry& entry);
    std::vector<std::uint64_t> selected_ids(element_kind kind) const;
    static bool is_identity_transform(transform_tool tool, const core::vec3& value);
    void cancel_transform_preview();
    void rebuild_highlight();

    // Views and drawing.
    void viewport_rects(view_rect out[4]) const;
    int view_at(float px, float py) const;
    float pixels_per_unit(const view_rect& r) const;
    projected_vertex project_ortho(const core::vec3& p, int view, const view_rect& r) const;
    core::vec3 to_camera_space(const core::vec3& p) const;
    projected_vertex project_perspective(const core::vec3& p, const view_rect& r) const;
    void pan_view(int view, float dx, float dy);
    void draw(core::pixel_data* surface);
    void draw_view(core::pixel_data* surface, const view_rect& r, int view);

    // Picking and the CSG report.
    void box_select(int view, float x1, float y1, float x2, float y2, selection_op op);
    std::uint64_t canonical_vertex(std::uint64_t index) const;
    bool is_screen_point_visible(float x, float y, float depth) const;
    std::vector<csg_match> match_csg_debug_triangles(int triangle) const;
    std::string csg_pick_report(int triangle) const;

    // Input and transforms.
    void handle_input(const toolkit::frame_context& ctx);
    std::vector<std::uint32_t> compute_affected_vertices() const;
    core::vec3 drag_to_transform_value(int view, float dx, float dy) const;
    void apply_transform_preview(const core::vec3& value);

    // Public state, read and set by the preview panel and the mesh editor.
    const renderer::mesh* shown_mesh = nullptr;
    renderer::mesh display_mesh;
    texture_resolver_fn texture_resolver;
    std::function<void(const renderer::csg::debug_triangle&)> on_csg_pick_report;
    std::function<void()> on_selection_changed;
    std::function<void(view_tool)> on_view_tool_changed;
    std::function<void(transform_tool)> on_transform_tool_changed;
    std::function<void(const transform_commit&)> on_transform_commit;
    std::function<void(bool)> on_grid_toggled;
    float yaw = 0.0f;
    float pitch = 0.0f;
    bool orbit_drag_armed = false;
    float zoom = 1.0f;
    int picked_face = -1;
    element_kind element_mode = element_kind::face;
    std::vector<selection_entry> selection;
    std::vector<std::uint64_t> vertex_ids;
    std::vector<std::uint64_t> corner_ids;
    std::vector<std::uint64_t> face_ids;
    std::vector<std::uint64_t> edge_ids;
    element_kind highlight_mode = element_kind::none;
    std::vector<std::uint64_t> highlight_ids;
    std::vector<std::uint32_t> highlight_triangles;
    mode render_mode = mode::wireframe;
    bool lighting = true;
    bool csg_overlay = false;
    int csg_overlay_filter = 0;
    const core::font* font = nullptr;
    int maximized_view = -1;
    bool view_locked = false;
    int selection_scope = 0;
    bool pending_click = false;
    int box_view = -1;
    float box_start[2] = {0.0f, 0.0f};
    float box_current[2] = {0.0f, 0.0f};
    selection_op pending_op = selection_op::replace;
    element_kind saved_mode = element_kind::face;
    std::vector<selection_entry> saved_selection;
    const object_asset_auxiliary_block* csg_debug = nullptr;
    object_asset_auxiliary_block csg_debug_copy;
    core::vec3 ortho_pan{0.0f, 0.0f, 0.0f};
    core::vec3 perspective_pan{0.0f, 0.0f, 0.0f};
    view_tool active_view_tool = view_tool::none;
    transform_tool active_transform_tool = transform_tool::select;
    bool transform_active = false;
    int transform_view = -1;
    float transform_drag[2] = {0.0f, 0.0f};
    core::vec3 transform_value{0.0f, 0.0f, 0.0f};
    renderer::mesh base_mesh;
    std::vector<std::uint32_t> affected_vertices;
    bool grid = false;
    bool navigation_only = false;

private:
    bool has_valid_bounds() const;
    // Projects every vertex of the shown mesh into `view` (drawing and pick depths are the same).
    void project_vertices(int view, const view_rect& r, std::vector<projected_vertex>& out) const;
    void prune_kind(element_kind kind, const std::vector<std::uint64_t>& ids, std::size_t count);
    void mesh_geometry_changed();
    void pick_at(int view, float px, float py, selection_op op);
    void finish_transform();
    void orbit(float dx, float dy);
    void zoom_by(float factor);
    void draw_lock_button(core::pixel_data* surface) const;
    void draw_label(core::pixel_data* surface, const view_rect& r, int view) const;
    void draw_origin_marker(core::pixel_data* surface, const view_rect& r, int view) const;
    void draw_ortho_grid(core::pixel_data* surface, const view_rect& r, int view) const;
    void draw_perspective_grid(core::pixel_data* surface, const view_rect& r);
    void draw_faces(core::pixel_data* surface, const view_rect& r, int view);
    void draw_edges(core::pixel_data* surface, const view_rect& r, int view);
    void draw_selection(core::pixel_data* surface, const view_rect& r);
    void draw_csg_overlay(core::pixel_data* surface, const view_rect& r, int view);
    const core::pixel_data* triangle_texture(std::uint16_t slot, std::shared_ptr<const core::pixel_data>& hold) const;
    // Builds the screen grid of the projected triangles for visibility tests of one box selection.
    void build_visibility_grid(const view_rect& area);

    // Unique edges, id-to-vertex groups and position twins of the shown mesh; rebuilt when it changes.
    mutable preview_mesh_cache cache_;
    // One depth buffer for the control, reused by every view and frame: each view clears its own rectangle.
    core::float_data depth_;
    // Projected vertices of the view being drawn or picked, reused between frames.
    mutable std::vector<projected_vertex> projected_;
    mutable visibility_grid visibility_;
    std::vector<visibility_grid::corner> visibility_corners_;
    // Per-frame scratch of the drawing: each slot's texture (held while the view is drawn) and marker twins.
    std::vector<const core::pixel_data*> slot_textures_;
    std::vector<std::shared_ptr<const core::pixel_data>> slot_holds_;
    std::vector<char> slot_resolved_;
    std::vector<std::uint32_t> marker_vertices_;
    bool visibility_ready_ = false;
};

// Adds a preview (100 x 30) at (x, y) in the panel, which owns it.
mesh_preview* add_mesh_preview(toolkit::gui_panel& panel, float x, float y);

}  // namespace velmar::gamedev::engine::gui
