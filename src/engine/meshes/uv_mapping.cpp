/*
 * Computes texture coordinates for generated vertices and sets their base colour and texture. The
 * mapping entry point reads axis, sizes and shifts from the parameters, then hands each vertex to
 * one of four projections that share the planar formula and the box normalisation. The mesh bounds
 * must be current, since positions are measured against them. The cylindrical and spherical
 * projections also read the u already stored in a vertex to settle seams and poles, so that value
 * is an input as well as an output.
 */
#include "engine/meshes/uv_mapping.h"

#include <algorithm>
#include <cmath>

namespace velmar::gamedev::engine::assets {

namespace {

constexpr float k_pi = 3.1415927f;
constexpr float k_two_pi = 2.0f * k_pi;

float axis_of(const core::vec3& v, char axis) { return axis == 'x' ? v.x : axis == 'z' ? v.z : v.y; }

// Position within the box as 0..1: 1 in a range of -2..2 gives 0.75. A box that is flat along the
// axis gives the middle, which avoids dividing by zero.
float norm(const core::vec3& p, const renderer::aabb& b, char axis) {
    const float lo = axis_of(b.min, axis);
    const float hi = axis_of(b.max, axis);
    if (std::fabs(hi - lo) <= 1e-6f) return 0.5f;
    return std::clamp((axis_of(p, axis) - lo) / (hi - lo), 0.0f, 1.0f);
}

// The three planar formulas: 'x' projects along x, 'z' along z, anything else along y.
void planar_uv(renderer::vertex_pcu& v, const renderer::aabb& b, char axis, const uv_axes& a) {
    // The size divides before v is flipped, so larger sizes stretch the image from the low end of
    // the box: with size 2 and no shift, v is 1 at the bottom and 0.5 at the top.
    const core::vec3& p = v.position;
    if (axis == 'x') {
        v.uv.u = norm(p, b, 'z') / a.size.z + a.shift.z;
        v.uv.v = (1.0f - norm(p, b, 'y') / a.size.y) + a.shift.y;
    } else if (axis == 'z') {
        v.uv.u = norm(p, b, 'x') / a.size.x + a.shift.x;
        v.uv.v = (1.0f - norm(p, b, 'y') / a.size.y) + a.shift.y;
    } else {
        v.uv.u = norm(p, b, 'x') / a.size.x + a.shift.x;
        v.uv.v = (1.0f - norm(p, b, 'z') / a.size.z) + a.shift.z;
    }
}

// Denominator and shift of u around the axis (the mean of the two other axes).
void around_axis(char axis, const uv_axes& a, float& denominator, float& shift) {
    // A turn around the axis runs through both other axes, so their sizes are averaged: around y,
    // sizes 1 in x and 3 in z give 2, and half a turn lands at u 0.25 before the shift.
    if (axis == 'x') {
        denominator = (a.size.z + a.size.y) * 0.5f;
        shift = (a.shift.z + a.shift.y) * 0.5f;
    } else if (axis == 'z') {
        denominator = (a.size.y + a.size.x) * 0.5f;
        shift = (a.shift.x + a.shift.y) * 0.5f;
    } else {
        denominator = (a.size.z + a.size.x) * 0.5f;
        shift = (a.shift.x + a.shift.z) * 0.5f;
    }
}

// Maps atan2's -pi..pi onto a turn of 0..1, starting at positive a. For b = -1 and a = 0 the angle
// -pi/2 becomes 3pi/2, which is 0.75.
float turn_of(float b, float a) {
    float angle = std::atan2(b, a);
    if (angle < 0.0f) angle += k_two_pi;
    return angle / k_two_pi;
}

char read_axis(const parameter_list& params) {
    const std::string axis = parameter_string(params, "uv_axis", "y");
    if (axis == "x") return 'x';
    if (axis == "z") return 'z';
    return 'y';
}

}  // namespace

uv_mapping_mode parse_uv_mapping_mode(const parameter_list& params, std::string_view name) {
    const std::string text = parameter_string(params, name, "");
    if (text == "spherical") return uv_spherical;
    if (text == "planar" || text == "linear") return uv_planar;
    if (text == "cylindrical" || text == "cylindric") return uv_cylindrical;
    return uv_cubic;
}

// Projects along the strongest component of the normal. Ties favour x, then z, then y: (1, 1, 1)
// goes along x and (0, 1, 1) along z.
void uv_project_cubic(renderer::vertex_pcu& vertex, const renderer::aabb& bounds, const uv_axes& axes) {
    const core::vec3 n = core::normalize(vertex.normal);
    const float ax = std::fabs(n.x);
    const float ay = std::fabs(n.y);
    const float az = std::fabs(n.z);
    char axis = 'y';
    if (ax >= ay && ax >= az) axis = 'x';
    else if (az >= ax && az >= ay) axis = 'z';
    planar_uv(vertex, bounds, axis, axes);
}

void uv_project_planar(renderer::vertex_pcu& vertex, const renderer::aabb& bounds, char axis, const uv_axes& axes) {
    planar_uv(vertex, bounds, axis, axes);
}

void uv_project_cylindrical(renderer::vertex_pcu& vertex, const renderer::aabb& bounds, char axis,
                            const uv_axes& axes) {
    const core::vec3 n = core::normalize(vertex.normal);
    // Normals within about 45 degrees of the axis belong to the caps, where an angle around the
    // axis would smear the image, so they are mapped flat.
    if (std::fabs(axis_of(n, axis)) > 0.707f) {
        planar_uv(vertex, bounds, axis, axes);
        return;
    }
    const core::vec3& p = vertex.position;
    const core::vec3& c = bounds.center;
    float d1 = 0.0f;
    float d2 = 0.0f;
    // The pair is ordered so that the seam, where the turn is 0, lies on the positive d1 side: +x
    // for the y and z axes, +y for the x axis.
    if (axis == 'x') {
        d1 = p.y - c.y;
        d2 = p.z - c.z;
    } else if (axis == 'z') {
        d1 = p.x - c.x;
        d2 = p.y - c.y;
    } else {
        d1 = p.x - c.x;
        d2 = p.z - c.z;
    }
    float denominator = 1.0f;
    float shift = 0.0f;
    around_axis(axis, axes, denominator, shift);
    // On the seam a u already past the middle is kept, so the closing column does not wrap to 0.
    const float angle = (d1 > 0.0f && std::fabs(d2) <= 1e-5f && vertex.uv.u > 0.5f) ? vertex.uv.u : turn_of(d2, d1);
    // A kept u is scaled and shifted like a computed turn. With u 1, denominator 2 and no shift,
    // the closing column gets 0.5, next to neighbours whose turns approach 1.
    vertex.uv.u = angle / std::max(denominator, 0.001f) + shift;
    vertex.uv.v = (1.0f - norm(p, bounds, axis) / axis_of(axes.size, axis)) + axis_of(axes.shift, axis);
}

// Splits the direction from the box centre into h along the axis and a, b around it. The turn of a
// and b gives u, and the angle from the positive pole gives v.
void uv_project_spherical(renderer::vertex_pcu& vertex, const renderer::aabb& bounds, char axis,
                          const uv_axes& axes) {
    const core::vec3 d = core::normalize(vertex.position - bounds.center);
    float a = d.x;
    float h = d.y;
    float b = d.z;
    if (axis == 'x') {
        a = d.y;
        h = d.x;
        b = d.z;
    } else if (axis == 'z') {
        a = d.x;
        h = d.z;
        b = d.y;
    }
    const float r = std::sqrt(a * a + b * b);
    // At a pole a and b vanish and the turn has no meaning, so the stored u stays. The second test
    // is the same seam rule as for the cylinder.
    const bool keep = r <= 1e-5f || (a > 0.0f && std::fabs(b) <= 1e-5f && vertex.uv.u > 0.5f);
    const float angle = keep ? vertex.uv.u : turn_of(b, a);
    float denominator = 1.0f;
    float shift = 0.0f;
    around_axis(axis, axes, denominator, shift);
    vertex.uv.u = angle / std::max(denominator, 0.001f) + shift;
    // With size 1 and no shift, v is 0 at h = 1, 0.5 at the equator and 1 at h = -1. The clamp
    // matters because rounding can push h just past 1, where acos gives NaN.
    vertex.uv.v = (std::acos(std::clamp(h, -1.0f, 1.0f)) / k_pi) / axis_of(axes.size, axis) + axis_of(axes.shift, axis);
}

void apply_uv_mapping(renderer::mesh& mesh, std::int32_t mode, const parameter_list& params, std::size_t first) {
    if (mesh.vertices.empty()) return;
    if (parameter_string(params, "texture", "").empty() && parameter_string(params, "texture_id", "").empty()) return;
    // The mode arrives as a plain integer; rejecting other values here is what lets the default
    // case below stand for cylindrical alone.
    if (mode < uv_cubic || mode > uv_cylindrical) return;

    const char axis = read_axis(params);
    uv_axes axes;
    // The projections divide by these sizes, so zero or negative input is raised to 0.001.
    axes.size = {std::max(parameter_float(params, "texture_size_x", 1.0f), 0.001f),
                 std::max(parameter_float(params, "texture_size_y", 1.0f), 0.001f),
                 std::max(parameter_float(params, "texture_size_z", 1.0f), 0.001f)};
    axes.shift = {parameter_float(params, "texture_shift_x", 0.0f), parameter_float(params, "texture_shift_y", 0.0f),
                  parameter_float(params, "texture_shift_z", 0.0f)};

    const renderer::aabb& bounds = mesh.bounds;
    // A start past the end maps nothing. With 36 vertices and first = 24, vertices 24 to 35 are
    // mapped, still against the bounds of the whole mesh.
    for (std::size_t i = std::min(first, mesh.vertices.size()); i < mesh.vertices.size(); ++i) {
        renderer::vertex_pcu& v = mesh.vertices[i];
        switch (mode) {
            case uv_cubic: uv_project_cubic(v, bounds, axes); break;
            case uv_spherical: uv_project_spherical(v, bounds, axis, axes); break;
            case uv_planar: uv_project_planar(v, bounds, axis, axes); break;
            default: uv_project_cylindrical(v, bounds, axis, axes); break;
        }
    }
}

void apply_base_color(renderer::mesh& mesh, const parameter_list& params) {
    if (!find_parameter(params, "base_color_r") && !find_parameter(params, "base_color_g") &&
        !find_parameter(params, "base_color_b")) {
        return;
    }
    // A missing channel counts as 255 and values are clamped before narrowing, so giving just red
    // as 64 yields (64, 255, 255), and 300 becomes 255 instead of wrapping.
    auto channel = [&](std::string_view name) {
        return static_cast<std::uint8_t>(std::clamp(parameter_int(params, name, 255), 0, 255));
    };
    const std::uint8_t r = channel("base_color_r");
    const std::uint8_t g = channel("base_color_g");
    const std::uint8_t b = channel("base_color_b");
    for (renderer::vertex_pcu& v : mesh.vertices) {
        v.color.r = r;
        v.color.g = g;
        v.color.b = b;
    }
}

// The raw pointers stay usable because the mesh also stores shared owners of the same image. A
// null image still leaves one material slot, with null pointers and an empty name.
void set_mesh_texture(renderer::mesh& mesh, std::shared_ptr<const core::pixel_data> image, const std::string& name) {
    mesh.texture = image.get();
    mesh.texture_owner = image;
    mesh.material_textures.assign(1, image.get());
    mesh.material_texture_ids.assign(1, image ? name : std::string());
    // The move must come last, since the lines above still read image.
    mesh.material_texture_owners.assign(1, std::move(image));
}

}  // namespace velmar::gamedev::engine::assets
