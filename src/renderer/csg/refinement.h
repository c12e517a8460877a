#pragma once
// Recursive refinement of fragments that straddle the other surface.

#include <cstdint>
#include <vector>

#include "core/vec3.h"
#include "renderer/csg/csg_result.h"
#include "renderer/csg/mesh_query.h"

namespace velmar::gamedev::renderer::csg {

enum class refine_variant { subtract_primary, subtract_operand, intersect };

struct segment3 {
    core::vec3 start;
    core::vec3 end;
};

struct refine_budget {
    int depth_limit = 0;
    float area_floor = 0.0f;
};

// The tuning's max_depth is clamped to this before any budget raise, so a
// stored tuning cannot ask for unbounded recursion.
inline constexpr std::int32_t k_max_refine_depth = 8;
// Hard stop of the recursion, cuts along segments included; deeper fragments
// are decided by their centroid.
inline constexpr int k_max_recursion = 32;

std::vector<fragment> refine_fragment(refine_variant variant, const fragment& f, const mesh_query& other,
                                      const tuning_parameters& tuning, int depth, std::uint64_t seg_count);
std::vector<segment3> collect_cut_segments(const fragment& f, const mesh_query& other,
                                           const tuning_parameters& tuning);
refine_budget refinement_limits(const fragment& f, const mesh_query& other, const tuning_parameters& tuning,
                                const std::vector<segment3>& segments, std::uint64_t seg_count);
std::vector<std::vector<core::vec3>> split_by_segments(const core::vec3& a, const core::vec3& b,
                                                       const core::vec3& c, const std::vector<segment3>& segments,
                                                       float eps);
std::vector<fragment> subdivide_fragment(const fragment& f);

}  // namespace velmar::gamedev::renderer::csg
