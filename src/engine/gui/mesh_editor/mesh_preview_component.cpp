/*
 * Builds the row of dropdowns, buttons, value boxes and labels around one mesh_preview and keeps
 * them in step with it. User actions write the preview's public state or call its methods, and the
 * preview's callbacks lead back to the status text and the lit buttons, so the preview holds the
 * truth about tools, mode and selection. build comes first, since it creates the controls and the
 * preview that the other methods use. After that, show_result hands over a finished mesh with its
 * element ids, and show_unbuilt empties the view until there is one.
 */
#include "engine/gui/mesh_editor/mesh_preview_component.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "core/typed_number.h"
#include "gui/gui_button.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

namespace {

using element_kind = mesh_preview::element_kind;
using transform_tool = mesh_preview::transform_tool;
using view_tool = mesh_preview::view_tool;

toolkit::gui_button* add_tool_button(toolkit::gui_panel& panel, float x, float y, float w, const char* text) {
    toolkit::gui_button* b = panel.add_button(x, y);
    b->set_size(w, 24.0f);
    b->set_text(text);
    return b;
}

// Takes the numbers of mesh_preview::element_kind; the word closes the status line, and a number
// outside 1 to 5 reads as "none".
const char* element_word(int mode) {
    switch (mode) {
        case 1: return "objects";
        case 2: return "vertices";
        case 3: return "corners";
        case 4: return "edges";
        case 5: return "faces";
        default: return "none";
    }
}

}  // namespace

// Produces the four lists that set_element_ids expects, each parallel to the mesh by position. If
// the topology's sizes do not match the mesh, all four stay empty, because ids assigned by
// position would then name the wrong elements.
preview_element_ids element_ids_for(const renderer::mesh& mesh, const editable_mesh_topology& t) {
    preview_element_ids out;
    const std::size_t nv = mesh.vertices.size(), nt = mesh.triangles.size();
    if (t.vertex_ids.size() != nv || t.logical_ids.size() != nv || t.face_corner_ids.size() != nt ||
        t.face_ids.size() != nt)
        return out;
    // Vertices are selected by their logical ids, while the edge search below uses vertex_ids, the
    // numbering in which the edge records name their ends.
    out.vertex = t.logical_ids;
    // Flattened so that corner c of triangle t lands at 3 * t + c, the index that selection
    // entries use for corners.
    out.corner.reserve(nt * 3);
    for (const auto& corners : t.face_corner_ids) out.corner.insert(out.corner.end(), corners.begin(), corners.end());
    out.face = t.face_ids;
    // Edge records by their (smaller, larger) vertex ids; the first record of a pair wins.
    struct pair_hash {
        // Multiplying one half first keeps pairs apart that a plain xor would merge: (1, 2) and
        // (0, 3) both xor to 3.
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const {
            return std::hash<std::uint64_t>()(p.first * 0x9e3779b97f4a7c15ull ^ p.second);
        }
    };
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t, pair_hash> by_ends;
    // Ordering the ends makes the direction irrelevant: an edge from 9 to 4 is stored, and later
    // looked up, as (4, 9).
    for (const editable_mesh_edge& e : t.edges)
        by_ends.try_emplace({std::min(e.vertex_a, e.vertex_b), std::max(e.vertex_a, e.vertex_b)}, e.id);
    // The edges must come from the same unique_edges that the preview uses, since an edge is
    // identified there by its position in that list.
    preview_mesh_cache edges;
    for (const preview_mesh_cache::edge& e : edges.unique_edges(mesh)) {
        // An edge without a record still gets an entry, with id 0 for "no id"; leaving it out
        // would shift the ids of the edges after it.
        std::uint64_t id = 0;
        if (e[0] < nv && e[1] < nv) {
            const std::uint64_t a = t.vertex_ids[e[0]], b = t.vertex_ids[e[1]];
            const auto it = by_ends.find({std::min(a, b), std::max(a, b)});
            if (it != by_ends.end()) id = it->second;
        }
        out.edge.push_back(id);
    }
    return out;
}

// The callbacks capture this, so the component must stay at its address for as long as the
// controls can fire them. Those that reach for the preview check it first, as the controls are
// created before it.
void mesh_preview_component::build(toolkit::gui_panel& panel) {
    status_label = panel.add_label(410.0f, 8.0f);
    status_label->set_size(700.0f, 20.0f);
    status_label->draw_background = false;

    view_dropdown = panel.add_dropdown(646.0f, 6.0f);
    view_dropdown->set_size(168.0f, 24.0f);
    view_dropdown->label = "View";
    view_dropdown->set_options({"Wireframe", "Solid", "Textured / Material"});
    view_dropdown->set_selected_index(2);
    view_dropdown->set_on_change([this](int i) {
        // The unsigned cast rejects negative indices in the same test, since -1 turns into a very
        // large number.
        if (static_cast<unsigned>(i) > 2u) return;
        if (preview) preview->render_mode = static_cast<mesh_preview::mode>(i);
        if (on_display_mode_changed) {
            const auto cb = on_display_mode_changed;
            cb(static_cast<mesh_preview::mode>(i));
        }
    });

    select_dropdown = panel.add_dropdown(822.0f, 6.0f);
    select_dropdown->set_size(168.0f, 24.0f);
    select_dropdown->label = "Select";
    select_dropdown->set_on_change([this](int i) {
        // The option's position is not the mode: with the modes {0, 5}, option 1 selects mode 5.
        if (i >= 0 && static_cast<std::size_t>(i) < mode_values.size()) set_selection_mode(mode_values[i]);
    });

    scope_dropdown = panel.add_dropdown(998.0f, 6.0f);
    scope_dropdown->set_size(150.0f, 24.0f);
    scope_dropdown->label = "Scope";
    scope_dropdown->set_options({"Visible Only", "Through Geometry"});
    scope_dropdown->set_selected_index(0);
    scope_dropdown->set_on_change([this](int i) {
        // Every index but 1 falls back to 0, and the dropdown is then set to the scope really in
        // use.
        const int scope = i == 1 ? 1 : 0;
        if (preview) preview->selection_scope = scope;
        if (scope_dropdown) scope_dropdown->set_selected_index(scope);
    });

    deselect_button = add_tool_button(panel, 1156.0f, 6.0f, 112.0f, "Deselect All");
    deselect_button->set_on_click([this] {
        if (preview) preview->clear_selection();
    });

    pan_button = add_tool_button(panel, 410.0f, 34.0f, 78.0f, "Pan");
    // The numbers passed to the toggles here and below are the enum values of view_tool (1 pan, 2
    // orbit, 3 zoom) and transform_tool (1 move, 2 rotate, 3 scale).
    pan_button->set_on_click([this] { toggle_view_tool(1); });
    orbit_button = add_tool_button(panel, 496.0f, 34.0f, 78.0f, "Orbit");
    orbit_button->set_on_click([this] { toggle_view_tool(2); });
    zoom_button = add_tool_button(panel, 582.0f, 34.0f, 78.0f, "Zoom");
    zoom_button->set_on_click([this] { toggle_view_tool(3); });
    reset_view_button = add_tool_button(panel, 668.0f, 34.0f, 104.0f, "Reset View");
    // Resets the camera only; the render mode, the tools, the selection and a maximised view stay
    // as they are.
    reset_view_button->set_on_click([this] {
        if (!preview) return;
        preview->zoom = 1.0f;
        preview->yaw = preview->pitch = 0.0f;
        preview->ortho_pan = preview->perspective_pan = {0.0f, 0.0f, 0.0f};
    });
    grid_button = add_tool_button(panel, 780.0f, 34.0f, 78.0f, "Grid");
    grid_button->set_on_click([this] {
        if (!preview) return;
        preview->grid = !preview->grid;
        if (preview->on_grid_toggled) {
            const auto cb = preview->on_grid_toggled;
            cb(preview->grid);
        }
        // Refreshed directly as well, so the button stays right even if the owner has replaced
        // on_grid_toggled.
        refresh_tool_buttons();
    });
    move_button = add_tool_button(panel, 860.0f, 34.0f, 78.0f, "Move");
    move_button->set_on_click([this] { toggle_transform_tool(1); });
    rotate_button = add_tool_button(panel, 946.0f, 34.0f, 78.0f, "Rotate");
    rotate_button->set_on_click([this] { toggle_transform_tool(2); });
    scale_button = add_tool_button(panel, 1032.0f, 34.0f, 78.0f, "Scale");
    scale_button->set_on_click([this] { toggle_transform_tool(3); });
    xyz_button = add_tool_button(panel, 1118.0f, 34.0f, 78.0f, "XYZ");
    // Toggles by what is visible now. A request to open still has no effect while no transform
    // tool is active.
    xyz_button->set_on_click([this] { update_transform_fields(!(value_boxes[0] && value_boxes[0]->visible)); });
    const char* const axis_names[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        // The boxes start at 1204, 1262 and 1320; the last one ends at 1372, ahead of Apply at
        // 1382.
        value_boxes[i] = panel.add_input_box(1204.0f + 58.0f * static_cast<float>(i), 34.0f);
        value_boxes[i]->set_size(52.0f, 24.0f);
        value_boxes[i]->set_input_mode(1);
        value_boxes[i]->set_text(axis_names[i]);
    }
    apply_button = add_tool_button(panel, 1382.0f, 34.0f, 64.0f, "Apply");
    apply_button->set_on_click([this] { apply_transform_fields(); });
    cancel_button = add_tool_button(panel, 1452.0f, 34.0f, 68.0f, "Cancel");
    cancel_button->set_on_click([this] { update_transform_fields(false); });
    update_transform_fields(false);

    hint_label = panel.add_label(410.0f, 28.0f);
    hint_label->set_size(700.0f, 44.0f);
    hint_label->draw_background = false;

    preview = add_mesh_preview(panel, 410.0f, 36.0f);
    preview->set_size(740.0f, 568.0f);
    preview->on_selection_changed = [this] { update_status(); };
    preview->on_view_tool_changed = [this](view_tool) { refresh_tool_buttons(); };
    // Typed values lose their meaning with the tool, as 1 is neutral for scale but an offset for
    // move, so the fields close on a change.
    preview->on_transform_tool_changed = [this](transform_tool) {
        update_transform_fields(false);
        refresh_tool_buttons();
    };
    preview->on_grid_toggled = [this](bool) { refresh_tool_buttons(); };
    // Comes last because it reads the preview's current mode to choose the matching option.
    populate_selection_modes();
}

void mesh_preview_component::set_on_display_mode_changed(std::function<void(mesh_preview::mode)> callback) {
    on_display_mode_changed = std::move(callback);
}

// Stored in the preview itself, so a callback set before build is dropped; the one for transform
// commits behaves the same. The display mode callback is kept by the component and can be set
// earlier.
void mesh_preview_component::set_on_csg_pick(std::function<void(const renderer::csg::debug_triangle&)> callback) {
    if (preview) preview->on_csg_pick_report = std::move(callback);
}

void mesh_preview_component::set_on_transform_commit(
    std::function<void(const mesh_preview::transform_commit&)> callback) {
    if (preview) preview->on_transform_commit = std::move(callback);
}

// Pressing the active tool again turns it off. The transform tool is left as it is, whereas
// choosing a transform tool switches the view tool off.
void mesh_preview_component::toggle_view_tool(int tool) {
    if (!preview) return;
    preview->pending_click = false;
    const view_tool next = static_cast<int>(preview->active_view_tool) == tool ? view_tool::none
                                                                               : static_cast<view_tool>(tool);
    preview->active_view_tool = next;
    if (preview->on_view_tool_changed) {
        const auto cb = preview->on_view_tool_changed;
        cb(next);
    }
    refresh_tool_buttons();
}

// Pressing the active tool again returns to select. Going through set_transform_tool cancels a
// running preview and fires the callback that closes the value fields.
void mesh_preview_component::toggle_transform_tool(int tool) {
    if (!preview) return;
    preview->set_transform_tool(static_cast<int>(preview->active_transform_tool) == tool
                                    ? transform_tool::select
                                    : static_cast<transform_tool>(tool));
    refresh_tool_buttons();
}

// Reads everything from the preview instead of tracking clicks, so it can be called after any
// change, however it came about.
void mesh_preview_component::refresh_tool_buttons() {
    if (!preview) return;
    const int vt = static_cast<int>(preview->active_view_tool), tt = static_cast<int>(preview->active_transform_tool);
    if (pan_button) pan_button->active = vt == 1;
    if (orbit_button) orbit_button->active = vt == 2;
    if (zoom_button) zoom_button->active = vt == 3;
    // Reset is an action without a lasting state, so its button is never left lit.
    if (reset_view_button) reset_view_button->active = false;
    if (grid_button) grid_button->active = preview->grid;
    if (move_button) move_button->active = tt == 1;
    if (rotate_button) rotate_button->active = tt == 2;
    if (scale_button) scale_button->active = tt == 3;
}

// Opens only while a transform tool is active. transform_fields_shown records the open state apart
// from shown, so hidden controls do not lose it.
void mesh_preview_component::update_transform_fields(bool show) {
    const int tool = preview ? static_cast<int>(preview->active_transform_tool) : 0;
    const bool open = show && tool != 0;
    transform_fields_shown = open;
    for (toolkit::gui_input_box* box : value_boxes) {
        if (!box) continue;
        // Opening fills in the value that changes nothing, 1 for scale and 0 for move and rotate;
        // closing leaves the text alone.
        if (open) box->set_text(tool == 3 ? "1" : "0");
        box->visible = shown && open;
    }
    if (apply_button) apply_button->visible = shown && open;
    if (cancel_button) cancel_button->visible = shown && open;
    if (xyz_button) xyz_button->active = open;
}

// Turns the typed values into the same transform_commit that a drag reports. The mesh is not
// changed here: on_transform_commit receives the request and has to carry it out.
void mesh_preview_component::apply_transform_fields() {
    if (!preview) return;
    float v[3];
    // All three values must parse as finite numbers; otherwise nothing is sent and the fields stay
    // open with their text.
    for (int i = 0; i < 3; ++i)
        if (!value_boxes[i] || !core::parse_finite_float(value_boxes[i]->text, v[i])) return;
    const transform_tool tool = preview->active_transform_tool;
    const core::vec3 value{v[0], v[1], v[2]};
    if (tool == transform_tool::select || preview->selection.empty() || mesh_preview::is_identity_transform(tool, value))
        return;
    mesh_preview::transform_commit commit;
    commit.tool = tool;
    commit.element_mode = preview->element_mode;
    commit.element_ids = preview->selected_ids(preview->element_mode);
    commit.value = value;
    // The object may be committed without ids, since its entry can have id 0. For the other modes
    // an empty list would leave nothing to name the elements by.
    if (commit.element_mode != element_kind::object && commit.element_ids.empty()) return;
    if (preview->on_transform_commit) {
        const auto cb = preview->on_transform_commit;
        cb(commit);
    }
    update_transform_fields(false);
}

// Offers None and Face alone for material selection, else all six modes. mode_values is filled
// before the dropdown is touched, because positions in the dropdown are translated through it.
void mesh_preview_component::populate_selection_modes() {
    if (!select_dropdown) return;
    const int current = element_mode();
    static const char* const labels[6] = {"None", "Object", "Vertex", "Corner", "Edge", "Face / Polygon"};
    mode_values = material_selection ? std::vector<int>{0, 5} : std::vector<int>{0, 1, 2, 3, 4, 5};
    std::vector<std::string> options;
    for (int m : mode_values) options.emplace_back(labels[m]);
    select_dropdown->set_options(options);
    // A mode that is no longer offered is replaced by faces: with vertex (2) active and only {0,
    // 5} on offer, the search fails and mode 5 is set.
    const auto it = std::find(mode_values.begin(), mode_values.end(), current);
    if (it != mode_values.end())
        select_dropdown->set_selected_index(static_cast<int>(it - mode_values.begin()));
    else
        set_selection_mode(5);
}

// Selecting needs both tools out of the way, so the transform and view tools are switched off
// first, each with its callback. mode is cast without a range check, so callers must pass 0 to 5.
void mesh_preview_component::set_selection_mode(int mode) {
    if (preview) {
        mesh_preview& p = *preview;
        if (p.active_transform_tool != transform_tool::select) {
            p.cancel_transform_preview();
            p.active_transform_tool = transform_tool::select;
            p.pending_click = false;
            if (p.on_transform_tool_changed) {
                const auto cb = p.on_transform_tool_changed;
                cb(transform_tool::select);
            }
        }
        p.pending_click = false;
        if (p.active_view_tool != view_tool::none) {
            p.active_view_tool = view_tool::none;
            if (p.on_view_tool_changed) {
                const auto cb = p.on_view_tool_changed;
                cb(view_tool::none);
            }
        }
        // Choosing the same mode again keeps the selection; another mode clears it, since its
        // entries are of the old kind.
        if (mode != static_cast<int>(p.element_mode)) {
            p.element_mode = static_cast<element_kind>(mode);
            p.selection.clear();
        }
        p.picked_face = -1;
        p.pending_click = false;
        // Fired even if the selection stayed the same, because the status line also names the
        // mode.
        if (p.on_selection_changed) {
            const auto cb = p.on_selection_changed;
            cb();
        }
    }
    if (select_dropdown) {
        // A mode that is not on offer leaves the dropdown as it was.
        const auto it = std::find(mode_values.begin(), mode_values.end(), mode);
        if (it != mode_values.end()) select_dropdown->set_selected_index(static_cast<int>(it - mode_values.begin()));
    }
    refresh_tool_buttons();
}

// Without a preview this gives 0, the value of element_kind::none.
int mesh_preview_component::element_mode() const { return preview ? static_cast<int>(preview->element_mode) : 0; }

std::vector<std::uint64_t> mesh_preview_component::selected_ids(int mode) const {
    return preview ? preview->selected_ids(static_cast<element_kind>(mode)) : std::vector<std::uint64_t>{};
}

// Gives triangle positions instead of ids, so faces without a stable id are included. The
// positions hold only for the mesh shown now, and an index with all bits set is left out as no
// position.
std::vector<std::uint64_t> mesh_preview_component::selected_face_indices() const {
    std::vector<std::uint64_t> out;
    if (!preview) return out;
    for (const mesh_preview::selection_entry& e : preview->selection)
        if (e.kind == element_kind::face && e.index != ~std::uint64_t{0}) out.push_back(e.index);
    std::sort(out.begin(), out.end());
    return out;
}

// Also runs from the preview's on_selection_changed, so built and the counts must be up to date
// before the preview is changed.
void mesh_preview_component::update_status() {
    if (!status_label) return;
    if (!built) {
        status_label->set_text("Preview build failed.");
        return;
    }
    const std::size_t selected = preview ? preview->selection.size() : 0;
    status_label->set_text(fmt::format("V: {}  T: {}  A: {}  Selected: {} {}", vertex_count, triangle_count,
                                       ambiguous_count, selected, element_word(element_mode())));
}

// The id lists are emptied before the mesh, so no entry with an id can outlive the pruning in
// set_mesh.
void mesh_preview_component::show_unbuilt() {
    vertex_count = triangle_count = ambiguous_count = 0;
    if (hint_label) hint_label->set_text("");
    if (preview) {
        preview->clear_selection();
        preview->set_element_ids({}, {}, {}, {});
        preview->set_mesh(nullptr);
        preview->csg_debug_copy = {};
    }
    // After the preview's own status updates, which would show the counts of nothing.
    if (status_label) status_label->set_text("Waiting for the mesh build");
}

// Copies what it needs from object into the preview, so the object may change afterwards without
// affecting the view.
void mesh_preview_component::show_result(const object_asset& object, bool was_built, int display_mode, bool lighting,
                                         int csg_filter) {
    const renderer::mesh& mesh = object.evaluated_mesh.get();
    // Set before the preview is touched, since its callbacks rewrite the status line from these
    // fields.
    built = was_built;
    vertex_count = mesh.vertices.size();
    triangle_count = mesh.triangles.size();
    // A negative count is raised to 0 before the cast, which would otherwise turn -1 into a huge
    // number.
    ambiguous_count = static_cast<std::size_t>(std::max(object.csg_diagnostics.ambiguous_skipped, 0));
    update_status();
    if (hint_label) hint_label->set_text("");
    if (!preview) return;
    // The evaluated topology is preferred; the editable one stands in when it has no vertex ids.
    // If the chosen one does not fit the mesh, element_ids_for returns empty lists and selected
    // entries with ids are dropped.
    const editable_mesh_topology& topology = object.evaluated_topology->vertex_ids.empty()
                                                 ? object.editable_topology.get()
                                                 : object.evaluated_topology.get();
    preview_element_ids ids = element_ids_for(mesh, topology);
    // The ids go first: set_mesh prunes the selection and rebuilds the highlight with the lists it
    // finds, which must already belong to the new mesh.
    preview->set_element_ids(std::move(ids.vertex), std::move(ids.corner), std::move(ids.face), std::move(ids.edge));
    preview->set_mesh(&mesh);
    // Values outside the three modes go to the nearest one: -1 gives wireframe and 7 gives
    // textured.
    const int m = std::clamp(display_mode, 0, 2);
    preview->render_mode = static_cast<mesh_preview::mode>(m);
    if (view_dropdown) view_dropdown->set_selected_index(m);
    preview->lighting = lighting;
    preview->csg_overlay_filter = csg_filter;
    // Filter 0 means no overlay; other values switch it on and are passed along as the filter.
    preview->csg_overlay = csg_filter != 0;
    preview->csg_debug_copy = object.csg_diagnostics;
    // Points at the preview's own copy, so the pointer does not depend on how long object lives.
    preview->csg_debug = &preview->csg_debug_copy;
}

}  // namespace velmar::gamedev::engine::gui
