/*
 * Checks that the mesh registry turns a generator id and a list of named parameters into the same
 * mesh as a direct call to the matching renderer builder. Failing input goes through a helper that
 * turns the thrown error into its message, so those cases compare as plain text. The last test
 * hands over the parameters one at a time and so fixes the order in which an entry reads them.
 */
#include "engine/assets/mesh_registry.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "renderer/geometry/mesh_primitives.h"

namespace velmar::gamedev::engine::assets {
namespace {

// Gives the message of the runtime_error thrown by the build, or "no error" when it succeeds. An
// exception of another type is not caught here and fails the running test. The context carries no
// image, so a successful build also shows that a mesh needs no texture.
std::string error_of(const std::string& id, const parameter_list& params) {
    const MeshBuildContext context{&params, nullptr, nullptr, 0};
    try {
        (void)build_generated_mesh(id, context);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

// The size checks must come first: a failed ASSERT returns from this helper before the loops can
// index past the shorter vector. Beyond the sizes, only texture, positions and triangle indices
// are compared.
void expect_same_mesh(const renderer::mesh& a, const renderer::mesh& b) {
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    ASSERT_EQ(a.triangles.size(), b.triangles.size());
    EXPECT_EQ(a.texture, b.texture);
    for (std::size_t i = 0; i < a.vertices.size(); ++i) ASSERT_EQ(a.vertices[i].position, b.vertices[i].position);
    for (std::size_t i = 0; i < a.triangles.size(); ++i)
        for (int k = 0; k < 3; ++k) ASSERT_EQ(a.triangles[i].indices[k], b.triangles[i].indices[k]);
}

TEST(MeshTemplates, EachIdReachesItsBuilderWithItsParameters) {
    std::uint8_t texel[4] = {1, 2, 3, 4};
    const core::pixel_data image{texel, 1, 1};
    // The context keeps a pointer to the parameter list. The braced list at each call is a
    // temporary that lives to the end of the full expression, so it still exists while the mesh is
    // built.
    auto build = [&](const char* id, const parameter_list& params) {
        return build_generated_mesh(id, MeshBuildContext{&params, nullptr, &image, 0});
    };
    // The segment counts differ from one another, and so do the axis scales, so two values swapped
    // within a group would change the mesh. The int 2 for axis_scale_y shows that a float
    // parameter accepts an integer.
    expect_same_mesh(build("mesh.cube", {{"segments_x", 2},
                                         {"segments_y", 1},
                                         {"segments_z", 3},
                                         {"axis_scale_x", 1.0f},
                                         {"axis_scale_y", 2},
                                         {"axis_scale_z", 0.5f},
                                         {"size", 2.0f}}),
                     renderer::create_cube_mesh(&image, 2.0f, {1.0f, 2.0f, 0.5f}, 2, 1, 3));
    expect_same_mesh(
        build("mesh.torus",
              {{"minor_segments", 5}, {"major_segments", 9}, {"minor_radius", 0.25f}, {"major_radius", 1.0f}}),
        renderer::create_torus_mesh(&image, 1.0f, 0.25f, 9, 5));
    expect_same_mesh(
        build("mesh.cylinder", {{"horizontal_segments", 2}, {"segments", 7}, {"height", 3.0f}, {"radius", 0.5f}}),
        renderer::create_cylinder_mesh(&image, 0.5f, 3.0f, 7, 2));
    expect_same_mesh(
        build("mesh.cone", {{"horizontal_segments", 3}, {"segments", 6}, {"height", 1.0f}, {"radius", 0.75f}}),
        renderer::create_cone_mesh(&image, 0.75f, 1.0f, 6, 3));
    // A float ring count is rounded half away from zero.
    expect_same_mesh(build("mesh.sphere", {{"rings", 7.5f}, {"segments", 10}, {"radius", 1}}),
                     renderer::create_sphere_mesh(&image, 1.0f, 10, 8));
    // Two builds from one context are equal.
    expect_same_mesh(build("mesh.sphere", {{"rings", 4}, {"segments", 5}, {"radius", 1.0f}}),
                     build("mesh.sphere", {{"rings", 4}, {"segments", 5}, {"radius", 1.0f}}));
}

TEST(MeshTemplates, Errors) {
    struct Case {
        const char* id;
        parameter_list params;
        const char* message;
    };
    // Ids must match in case and prefix. 3.0e9f does not fit an int and is held at 2147483647
    // before the limit is checked, and that check comes before the absent float parameters are
    // noticed.
    const Case cases[] = {
        {"mesh.Cube", {}, "Unsupported mesh generator 'mesh.Cube'"},
        {"cube", {}, "Unsupported mesh generator 'cube'"},
        {"mesh.cube", {{"segments_x", 1}}, "Missing required int param 'segments_z'"},
        {"mesh.torus",
         {{"minor_segments", 3}, {"major_segments", 3}, {"minor_radius", std::string("0.2")}},
         "Param 'minor_radius' must be numeric"},
        {"mesh.cylinder", {{"horizontal_segments", 1}, {"segments", 8}}, "Missing required float param 'height'"},
        {"mesh.cone", {{"horizontal_segments", 1}}, "Missing required int param 'segments'"},
        {"mesh.sphere", {{"rings", 8}, {"segments", 8}}, "Missing required float param 'radius'"},
        // Counts that would size a huge mesh are refused.
        {"mesh.sphere",
         {{"rings", 1000000}, {"segments", 8}, {"radius", 1.0f}},
         "Param 'rings' is 1000000; at most 1024 is allowed"},
        {"mesh.cube",
         {{"segments_z", 1}, {"segments_y", 3.0e9f}, {"segments_x", 1}},
         "Param 'segments_y' is 2147483647; at most 1024 is allowed"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.id, c.params), c.message);
    // The ids used in these tests are the whole registry, so a new entry has to be counted here.
    EXPECT_EQ(mesh_registry().size(), 5u);
}

// Integers first, then floats, each in a fixed order: with the first k given, the error names the next.
TEST(MeshTemplates, EachEntryReadsItsParametersInOrder) {
    struct Case {
        const char* id;
        // Number of leading names that are integer parameters; the rest are floats.
        int integers;
        std::vector<const char*> names;
    };
    const Case cases[] = {
        {"mesh.cube",
         3,
         {"segments_z", "segments_y", "segments_x", "axis_scale_x", "axis_scale_y", "axis_scale_z", "size"}},
        {"mesh.torus", 2, {"minor_segments", "major_segments", "minor_radius", "major_radius"}},
        {"mesh.cylinder", 2, {"horizontal_segments", "segments", "height", "radius"}},
        {"mesh.cone", 2, {"horizontal_segments", "segments", "height", "radius"}},
        {"mesh.sphere", 2, {"rings", "segments", "radius"}},
    };
    for (const Case& c : cases) {
        parameter_list given;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            const bool integer = static_cast<int>(i) < c.integers;
            // At this point given holds the first i names. For mesh.cube with i = 3 the three
            // counts are present, so the error must name the float axis_scale_x.
            EXPECT_EQ(error_of(c.id, given),
                      fmt::format("Missing required {} param '{}'", integer ? "int" : "float", c.names[i]));
            // The int 2 suits both kinds: it is within the count limit and is also accepted as a
            // float.
            given.push_back({c.names[i], 2});
        }
        EXPECT_EQ(error_of(c.id, given), "no error") << c.id;
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets
