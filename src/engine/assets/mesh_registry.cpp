/*
 * Turns a generator id and a parameter list into a primitive mesh. build_generated_mesh finds the
 * builder in the table from mesh_registry and runs it; the builder reads its segment counts, then
 * its dimensions, and passes them with the context's image to the matching renderer function.
 * Parameters are read before any geometry is requested, so a rejected one throws without a mesh
 * being started.
 */
#include "engine/assets/mesh_registry.h"

#include <fmt/format.h>

#include <stdexcept>

#include "renderer/geometry/mesh_primitives.h"

namespace velmar::gamedev::engine::assets {

namespace {

int read_segments(const parameter_list& params, const char* name) {
    const int value = require_int_parameter(params, name);
    // The limit itself is accepted: 1024 passes and 1025 throws, with the parameter's name and
    // value in the message.
    if (value > max_mesh_segments) {
        throw std::runtime_error(
            fmt::format("Param '{}' is {}; at most {} is allowed", name, value, max_mesh_segments));
    }
    return value;
}

renderer::mesh build_cube(const MeshBuildContext& context) {
    const parameter_list& p = *context.params;
    // Reads run in the reverse of the order in which the values are passed on. If several are
    // invalid, the error is about the first one read, here segments_z.
    const int segments_z = read_segments(p, "segments_z");
    const int segments_y = read_segments(p, "segments_y");
    const int segments_x = read_segments(p, "segments_x");
    const float axis_x = require_float_parameter(p, "axis_scale_x");
    const float axis_y = require_float_parameter(p, "axis_scale_y");
    const float axis_z = require_float_parameter(p, "axis_scale_z");
    const float size = require_float_parameter(p, "size");
    return renderer::create_cube_mesh(context.image, size, core::vec3{axis_x, axis_y, axis_z}, segments_x, segments_y,
                                      segments_z);
}

renderer::mesh build_torus(const MeshBuildContext& context) {
    const parameter_list& p = *context.params;
    const int minor_segments = read_segments(p, "minor_segments");
    const int major_segments = read_segments(p, "major_segments");
    const float minor_radius = require_float_parameter(p, "minor_radius");
    const float major_radius = require_float_parameter(p, "major_radius");
    return renderer::create_torus_mesh(context.image, major_radius, minor_radius, major_segments, minor_segments);
}

// Cylinders and cones read the same parameters.
renderer::mesh build_round(const MeshBuildContext& context, bool cone) {
    const parameter_list& p = *context.params;
    const int horizontal = read_segments(p, "horizontal_segments");
    const int segments = read_segments(p, "segments");
    const float height = require_float_parameter(p, "height");
    const float radius = require_float_parameter(p, "radius");
    // Both functions take their arguments in the same order, so the flag changes only the shape.
    return cone ? renderer::create_cone_mesh(context.image, radius, height, segments, horizontal)
                : renderer::create_cylinder_mesh(context.image, radius, height, segments, horizontal);
}

renderer::mesh build_cylinder(const MeshBuildContext& context) { return build_round(context, false); }
renderer::mesh build_cone(const MeshBuildContext& context) { return build_round(context, true); }

renderer::mesh build_sphere(const MeshBuildContext& context) {
    const parameter_list& p = *context.params;
    const int rings = read_segments(p, "rings");
    const int segments = read_segments(p, "segments");
    const float radius = require_float_parameter(p, "radius");
    return renderer::create_sphere_mesh(context.image, radius, segments, rings);
}

}  // namespace

const std::unordered_map<std::string, mesh_generator>& mesh_registry() {
    // Built on the first call and kept until the program ends, so returned references stay valid.
    // C++ guarantees that this initialisation runs once even if several threads arrive together.
    static const std::unordered_map<std::string, mesh_generator> registry = [] {
        std::unordered_map<std::string, mesh_generator> map;
        // A new primitive needs an entry here and, if it has segment counts, a matching line in
        // primitive_segment_parameters.
        map.emplace("mesh.cube", build_cube);
        map.emplace("mesh.torus", build_torus);
        map.emplace("mesh.cylinder", build_cylinder);
        map.emplace("mesh.cone", build_cone);
        map.emplace("mesh.sphere", build_sphere);
        return map;
    }();
    return registry;
}

// Takes the bare name without the "mesh." prefix, so "mesh.cube" yields an empty list. The names
// must match those the builders pass to read_segments. The views point at string literals and
// therefore stay valid after the call.
std::vector<std::string_view> primitive_segment_parameters(std::string_view primitive) {
    if (primitive == "cube") return {"segments_x", "segments_y", "segments_z"};
    if (primitive == "torus") return {"major_segments", "minor_segments"};
    if (primitive == "cylinder" || primitive == "cone") return {"segments", "horizontal_segments"};
    if (primitive == "sphere") return {"segments", "rings"};
    return {};
}

renderer::mesh build_generated_mesh(const std::string& generator_id, const MeshBuildContext& context) {
    const auto& registry = mesh_registry();
    auto it = registry.find(generator_id);
    // The id is checked first, so an unknown one is reported whatever the parameters hold.
    if (it == registry.end()) throw std::runtime_error(fmt::format("Unsupported mesh generator '{}'", generator_id));
    // Stands in for a null params pointer, which the builders dereference without a test. With the
    // empty list, their first required read reports a missing parameter instead. It is static so
    // that the pointer to it remains valid.
    static const parameter_list no_params;
    // Works on a copy, so the caller's context keeps its null pointer.
    MeshBuildContext checked = context;
    if (checked.params == nullptr) checked.params = &no_params;
    return it->second(checked);
}

}  // namespace velmar::gamedev::engine::assets
