/*
 * Runs a recipe operator by matching its type string to a transform, deformation, cut, boolean,
 * material or id-based edit of the working mesh. The public entry starts at depth 1, and booleans
 * pass their depth on when they resolve an operand, which bounds the nesting. Vertex and triangle
 * counts taken before the dispatch are compared afterwards to decide whether the topology's ids
 * still fit the mesh. Diagnostics collect in the report, which may be null; the geometry work is
 * the same without it.
 */
#include "engine/meshes/recipe_operators.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/meshes/boolean_operand.h"
#include "engine/meshes/component_ids.h"
#include "engine/meshes/topology_lod.h"
#include "engine/meshes/uv_mapping.h"
#include "renderer/csg/boolean_operation.h"
#include "renderer/csg/plane_slice.h"

namespace velmar::gamedev::engine::assets {

namespace {

// Turns about X, then Y, then Z, each step working on the previous result, so the order matters.
// Each braced value is complete before it is assigned, so both changed components read the old
// vector. The Y step turns +X towards +Z: a quarter turn takes (1,0,0) to (0,0,1). Keep that sign,
// or stored rotations change direction.
core::vec3 rotate_xyz(core::vec3 v, const core::vec3& r) {
    float c = std::cos(r.x);
    float s = std::sin(r.x);
    v = {v.x, v.y * c - v.z * s, v.z * c + v.y * s};
    c = std::cos(r.y);
    s = std::sin(r.y);
    v = {v.x * c - v.z * s, v.y, v.z * c + v.x * s};
    c = std::cos(r.z);
    s = std::sin(r.z);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

// One fallback serves all three axes: 0 suits offsets and angles, while scale passes 1 so that an
// axis left out keeps its size.
core::vec3 read_xyz(const parameter_list& p, float fallback) {
    return {parameter_float(p, "x", fallback), parameter_float(p, "y", fallback), parameter_float(p, "z", fallback)};
}

// Clamping comes before narrowing: 300 becomes 255, where a bare cast would give 44. A channel
// left out counts as full.
std::uint8_t channel(const parameter_list& p, std::string_view name) {
    return static_cast<std::uint8_t>(std::clamp(parameter_int(p, name, 255), 0, 255));
}

// The returned pointer is borrowed from owner, so the caller must keep owner alive as long as the
// pointer is in use. An empty name yields null without a lookup.
const core::pixel_data* slot_image(std::shared_ptr<const core::pixel_data>& owner, resource_manager& resources,
                                   const std::string& name) {
    if (name.empty()) return nullptr;
    owner = resources.find_texture_with_revision(name).texture;
    return owner.get();
}

std::uint16_t append_slot(renderer::mesh& mesh, const std::string& name, resource_manager& resources) {
    std::shared_ptr<const core::pixel_data> owner;
    const core::pixel_data* image = slot_image(owner, resources, name);
    // Keep the three lists parallel even when an older mesh left them uneven.
    const std::size_t slot = mesh.material_texture_ids.size();
    // The id list sets the length: shorter partners are padded with nulls and longer ones cut, so
    // the new entry lands at the same index in all three.
    mesh.material_textures.resize(slot);
    mesh.material_texture_owners.resize(slot);
    mesh.material_texture_ids.push_back(name);
    mesh.material_textures.push_back(image);
    // Moving the shared_ptr does not move the pixels, so the raw pointer stored just before stays
    // valid while this entry lives.
    mesh.material_texture_owners.push_back(std::move(owner));
    // The index saturates instead of wrapping; a bare cast would turn slot 65536 into 0, the first
    // material.
    return static_cast<std::uint16_t>(std::min<std::size_t>(slot, 0xFFFF));
}

// The first match wins when a name occurs twice. An empty name can match an existing empty slot
// here, whereas append_slot adds a new one regardless.
std::uint16_t find_or_append_slot(renderer::mesh& mesh, const std::string& name, resource_manager& resources) {
    for (std::size_t i = 0; i < mesh.material_texture_ids.size(); ++i) {
        if (mesh.material_texture_ids[i] == name) return static_cast<std::uint16_t>(std::min<std::size_t>(i, 0xFFFF));
    }
    return append_slot(mesh, name, resources);
}

struct deform_params {
    core::vec3 center;
    core::vec3 direction;
    float strength;
};

// Strength is stored in degrees and leaves here in radians, so 90 becomes about 1.5708. The
// direction defaults to +Y and is passed on as stored, without normalising.
deform_params read_deform(const parameter_list& p) {
    return {{parameter_float(p, "center_x", 0.0f), parameter_float(p, "center_y", 0.0f),
             parameter_float(p, "center_z", 0.0f)},
            {parameter_float(p, "direction_x", 0.0f), parameter_float(p, "direction_y", 1.0f),
             parameter_float(p, "direction_z", 0.0f)},
            parameter_float(p, "strength", 0.0f) * k_recipe_degrees};
}

void run_slice(renderer::mesh& mesh, const parameter_list& p, resource_manager& resources,
               object_asset_auxiliary_block* report, const renderer::csg::tuning_parameters& tuning) {
    const core::vec3 point = read_xyz(p, 0.0f);
    const core::vec3 r{parameter_float(p, "rx", 0.0f) * k_recipe_degrees,
                       parameter_float(p, "ry", 0.0f) * k_recipe_degrees,
                       parameter_float(p, "rz", 0.0f) * k_recipe_degrees};
    // The plane's normal is +Y turned by the three angles. This goes through the core helpers, not
    // rotate_xyz; exchanging one for the other needs a check that their turning directions agree.
    const core::vec3 normal = core::rotate_z(core::rotate_y(core::rotate_x({0.0f, 1.0f, 0.0f}, r.x), r.y), r.z);
    // Anything other than "negative", including a misspelt value, keeps the positive side.
    const bool keep_positive = parameter_string(p, "keep_side", "positive") != "negative";
    const bool invert = parameter_string(p, "normal_direction", "preserve") == "inverted";
    const std::string cut_material = parameter_string(p, "cut_material", "");
    const std::string cut_texture = parameter_string(p, "cut_texture", cut_material);
    // An untextured cut gets a slot of its own, because a search for the empty name could return a
    // slot that existing faces already use. The slot is added before the slice, so the mesh handed
    // to it already contains the index.
    const std::uint16_t slot =
        cut_texture.empty() ? append_slot(mesh, "", resources) : find_or_append_slot(mesh, cut_texture, resources);
    // Red sits in the lowest byte and alpha is forced to full: red 255, green 128, blue 0 packs to
    // 0xFF0080FF.
    const std::uint32_t colour = static_cast<std::uint32_t>(channel(p, "cut_color_r")) |
                                 static_cast<std::uint32_t>(channel(p, "cut_color_g")) << 8 |
                                 static_cast<std::uint32_t>(channel(p, "cut_color_b")) << 16 | 0xFF000000u;
    renderer::csg::operation_result result =
        renderer::csg::slice_by_plane(mesh, point, normal, keep_positive, invert, slot, colour, tuning);
    mesh = std::move(result.mesh);
    if (report) append_csg_report(*report, result.diagnostics);
}

void run_material_selector(renderer::mesh& mesh, const parameter_list& p, resource_manager& resources) {
    const std::string texture = parameter_string(p, "texture", "");
    const std::uint16_t slot = find_or_append_slot(mesh, texture, resources);
    const renderer::color_u8 colour{channel(p, "color_r"), channel(p, "color_g"), channel(p, "color_b"), 255};
    const std::set<std::uint64_t> ids = parse_id_set(parameter_string(p, "triangles", ""));
    const std::vector<std::uint64_t> triangles(ids.begin(), ids.end());
    // Must be read before the assignment below: any vertices that call appends then have indices
    // from this value on, which is what the UV mapping is given.
    const std::size_t first = mesh.vertices.size();
    mesh.assign_triangle_material(triangles, slot, colour);
    apply_uv_mapping(mesh, parse_uv_mapping_mode(p, "uv_mapping"), p, first);
}

void append_lines(object_asset_auxiliary_block* report, const std::vector<std::string>& lines) {
    if (report) report->log_lines.insert(report->log_lines.end(), lines.begin(), lines.end());
}

}  // namespace

// Accumulates instead of overwriting, so one report can cover a whole recipe: cuts with 3 and 4
// splits leave a total of 7.
void append_csg_report(object_asset_auxiliary_block& report, const renderer::csg::diagnostics& d) {
    report.cut_segments.insert(report.cut_segments.end(), d.cut_segments.begin(), d.cut_segments.end());
    report.debug_triangles.insert(report.debug_triangles.end(), d.debug_triangles.begin(), d.debug_triangles.end());
    report.log_lines.insert(report.log_lines.end(), d.log_lines.begin(), d.log_lines.end());
    report.splits += d.splits;
    report.kept_primary += d.kept_primary;
    report.kept_operand += d.kept_operand;
    report.ambiguous_skipped += d.ambiguous_skipped;
    report.degenerate_removed += d.degenerate_removed;
    report.duplicate_faces_removed += d.duplicate_faces_removed;
    report.vertices_welded += d.vertices_welded;
}

void transform_mesh(renderer::mesh& mesh, const core::vec3& translation, const core::vec3& rotation,
                    const core::vec3& scale) {
    for (renderer::vertex_pcu& v : mesh.vertices) {
        const core::vec3 scaled{v.position.x * scale.x, v.position.y * scale.y, v.position.z * scale.z};
        // With scale 2, a quarter turn about Z and a translation of (5,0,0), the point (1,0,0)
        // goes to (2,0,0), then (0,2,0), then (5,2,0). Translating earlier would scale and turn
        // the offset as well.
        v.position = rotate_xyz(scaled, rotation) + translation;
        v.normal = core::normalize(rotate_xyz(v.normal, rotation));
    }
    mesh.update_bounds();
}

// Order and repeats in the text do not matter: "7,3,7" gives the set 3, 7.
std::set<std::uint64_t> parse_id_set(const std::string& text) {
    const id_list ids = parse_sorted_id_list(text);
    return std::set<std::uint64_t>(ids.begin(), ids.end());
}

void apply_recipe_operator(renderer::mesh& mesh, const mesh_recipe_operator& op, const TemplateRegistry& registry,
                           renderer::primitive_builder& builder, resource_manager& resources,
                           object_asset_auxiliary_block* report, const renderer::csg::tuning_parameters* tuning,
                           editable_mesh_topology* topology, operator_progress progress) {
    apply_recipe_operator_at_depth(mesh, op, registry, builder, resources, report, tuning, topology, progress, 1);
}

void apply_recipe_operator_at_depth(renderer::mesh& mesh, const mesh_recipe_operator& op,
                                    const TemplateRegistry& registry, renderer::primitive_builder& builder,
                                    resource_manager& resources, object_asset_auxiliary_block* report,
                                    const renderer::csg::tuning_parameters* tuning, editable_mesh_topology* topology,
                                    const operator_progress& progress, int depth) {
    // Comes before the depth check, so a disabled operator below the limit is skipped without
    // throwing.
    if (!op.enabled) return;
    // Bounds the recursion through boolean operands that carry operators of their own. A depth
    // equal to the limit still runs.
    if (depth > k_max_operator_depth) {
        throw std::runtime_error(fmt::format("Operator '{}' nests operand operators deeper than {} levels", op.id,
                                             k_max_operator_depth));
    }
    const renderer::csg::tuning_parameters used_tuning = tuning ? *tuning : renderer::csg::tuning_parameters{};
    // Taken before the dispatch because slices and booleans replace the whole mesh, after which
    // the old counts are gone.
    const std::size_t vertex_count = mesh.vertices.size();
    const std::size_t triangle_count = mesh.triangles.size();
    const parameter_list& p = op.params;
    const std::string& type = op.type;

    if (type == "mesh_edit") {
        // Edits find their targets by stable id, so without a topology the mesh is left as it is
        // and only a log line is added.
        if (!topology) {
            if (report) {
                report->log_lines.push_back("Mesh Edit requires a baked editable or identity-compatible linked source.");
            }
        } else {
            append_lines(report, apply_mesh_edit(mesh, *topology, op, progress).diagnostics);
        }
    } else if (type == "lod") {
        append_lines(report, apply_topology_lod(mesh, topology, op, progress).diagnostics);
    } else if (type == "translate") {
        // The parts a transform does not use are passed as identity: zero for translation and
        // rotation, one for scale. A zero scale would collapse the mesh to a point.
        transform_mesh(mesh, read_xyz(p, 0.0f), {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    } else if (type == "scale") {
        transform_mesh(mesh, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, read_xyz(p, 1.0f));
    } else if (type == "bend") {
        const deform_params d = read_deform(p);
        mesh.bend(d.center, d.direction, d.strength);
    } else if (type == "twirl") {
        const deform_params d = read_deform(p);
        mesh.twirl(d.center, d.direction, d.strength);
    } else if (type == "rotate") {
        transform_mesh(mesh, {0.0f, 0.0f, 0.0f}, read_xyz(p, 0.0f) * k_recipe_degrees, {1.0f, 1.0f, 1.0f});
    } else if (type == "normalize") {
        mesh.center_at_origin();
    } else if (type == "slice") {
        run_slice(mesh, p, resources, report, used_tuning);
    } else if (type == "material_selector") {
        run_material_selector(mesh, p, resources);
    } else if (type == "boolean_union" || type == "boolean_subtract" || type == "boolean_intersect") {
        // The operand is resolved completely before the working mesh changes, so an error thrown
        // here leaves that mesh as it was.
        const renderer::mesh operand = resolve_boolean_operand_at_depth(registry, builder, resources, op, depth);
        // The last branch relies on the condition above admitting just three names; a fourth name
        // added there alone would run as an intersection.
        const renderer::csg::boolean_kind kind = type == "boolean_union"      ? renderer::csg::boolean_kind::union_
                                                 : type == "boolean_subtract" ? renderer::csg::boolean_kind::subtract
                                                                              : renderer::csg::boolean_kind::intersect;
        renderer::csg::operation_result result = renderer::csg::boolean_operation(mesh, operand, kind, used_tuning);
        mesh = std::move(result.mesh);
        if (report) append_csg_report(*report, result.diagnostics);
    } else if (type == "double_sided") {
        // Only a flag changes, so the counts match below and the ids survive.
        for (renderer::triangle& t : mesh.triangles) t.double_sided = 1;
    }

    // Ids are matched to vertices and faces by index, so after a change in counts they would name
    // the wrong components. If a slice turns 12 triangles into 14, all five lists are emptied
    // together; a translate keeps both counts and so the ids. Mesh_edit and lod are exempt because
    // they receive the topology themselves.
    if (topology && type != "mesh_edit" && type != "lod" &&
        (mesh.vertices.size() != vertex_count || mesh.triangles.size() != triangle_count)) {
        topology->vertex_ids.clear();
        topology->logical_ids.clear();
        topology->face_corner_ids.clear();
        topology->face_ids.clear();
        topology->edges.clear();
        if (report) {
            report->log_lines.push_back(fmt::format(
                "Operator '{}' changed topology; downstream Mesh Edit targets require repair or bake.", op.id));
        }
    }
    // Needed for the operators that do not go through transform_mesh, such as a slice whose result
    // has just replaced the mesh.
    mesh.update_bounds();
}

}  // namespace velmar::gamedev::engine::assets
