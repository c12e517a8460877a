#pragma once
// Records of the CSG engine that object assets store and copy as plain values.
// They live below the project model so an object asset can hold them.

#include <cstdint>
#include <string>
#include <vector>

#include "core/vec3.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::renderer::csg {

// Tolerances of the boolean and plane-slice operations; every object asset keeps one.
struct tuning_parameters {
    float eps = 1e-5f;        // point/fragment classification; floor of the slice side tolerance
    float min_area = 1e-5f;   // refinement stops subdividing below this area
    std::int32_t max_depth = 4;  // base recursion depth of refinement (bounded by the engine)
    float cut_eps = 1e-5f;    // intersection segments and slice contour chaining
};

enum class boolean_kind : std::int32_t { union_ = 0, subtract = 1, intersect = 2 };

enum class classification : std::int32_t { inside = 0, outside = 1, boundary = 2, ambiguous = 3 };

enum class debug_category : std::int32_t {
    cut_fragment = 1,
    kept_primary = 2,
    kept_operand = 4,
    classification = 8,
};

// One intersection segment found while splitting; colour is packed RGBA8, red in the lowest byte.
struct cut_segment {
    core::vec3 start{};
    core::vec3 end{};
    std::uint32_t color = 0;
};

// One classified fragment reported for triangle inspection.
struct debug_triangle {
    core::vec3 a{};
    core::vec3 b{};
    core::vec3 c{};
    std::uint32_t color = 0;     // packed RGBA8, red in the lowest byte
    std::int32_t category = 0;   // debug_category
    std::int32_t side = 0;       // 0 none (cut pieces), 1 primary, 2 operand
    std::int32_t operation = 0;  // boolean_kind
    std::int32_t classification = 3;  // classification; ambiguous for cut pieces
    renderer::triangle source{};  // the fragment's source triangle
    std::string text;             // inspection report, empty for cut pieces
};

// What one boolean or slice reports; an object asset's diagnostics block has these fields.
struct diagnostics {
    std::vector<cut_segment> cut_segments;
    std::vector<debug_triangle> debug_triangles;
    std::vector<std::string> log_lines;
    std::int32_t splits = 0;
    std::int32_t kept_primary = 0;
    std::int32_t kept_operand = 0;
    std::int32_t ambiguous_skipped = 0;
    std::int32_t degenerate_removed = 0;
    std::int32_t duplicate_faces_removed = 0;
    std::int32_t vertices_welded = 0;
};

// Report names of the codes; unknown kinds print as "intersect", unknown classes as "unknown".
const char* boolean_kind_name(std::int32_t kind);
const char* classification_name(std::int32_t value);

}  // namespace velmar::gamedev::renderer::csg
