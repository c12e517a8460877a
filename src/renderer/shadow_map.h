#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/vec3.h"
#include "core/worker_pool.h"
#include "renderer/camera.h"
#include "renderer/geometry/mesh.h"
#include "renderer/scene.h"

namespace velmar::gamedev::renderer {

class SceneRenderer;
struct render_perf_breakdown;

// Largest shadow-map edge: a map is res * res floats, and the resolution comes from project files.
inline constexpr int max_shadow_map_resolution = 8192;
inline constexpr int min_shadow_map_resolution = 64;

// How a parallel pass picks its worker count: 0 serial, 1 automatic, 2 fixed count.
struct parallel_policy {
    int mode = 1;
    int worker_count = 0;
};

// Worker count of a parallel pass over item_count items, each worker getting at least
// min_items_per_worker; at most 8 unless the policy fixes the count. Always at least 1.
int choose_parallel_workers(int item_count, int min_items_per_worker, const parallel_policy& policy);

// Adds one parallel_for's item counts and wall time to the breakdown's pool statistics.
void record_pool_statistics(render_perf_breakdown* perf, const core::parallel_for_stats& stats);

// Total order on depths and coordinates with NaN after every number, so sorts and
// selections over hostile values stay well defined.
inline bool depth_less(float a, float b) {
    if (a != a) return false;
    if (b != b) return true;
    return a < b;
}
// Descending, NaN still last.
inline bool depth_greater(float a, float b) {
    if (a != a) return false;
    if (b != b) return true;
    return a > b;
}

// The policy every parallel pass of the renderer uses.
inline constexpr parallel_policy renderer_parallel_policy{1, 0};

// The scalars a lookup works out from a map's type, light direction and coverage, kept with the
// view so a register of lookups does not wait on a root and divisions of its own; the inputs are
// kept too, so a lookup can tell they no longer hold (shadow_lookup_terms_hold).
struct shadow_lookup_terms {
    std::int32_t type = 0;
    core::vec3 light_direction{0.0f, 0.0f, 0.0f};
    float coverage = 0.0f;
    core::vec3 to_light{0.0f, 0.0f, 0.0f};  // normalize(-light_direction), for a directional map
    std::int32_t pushed = 0;                // a directional map's points move towards the light
    core::vec3 offset{0.0f, 0.0f, 0.0f};    // to_light * push
    float push = 0.0f;
    float bias = 0.0f;
};

// The terms with the float operations of shadow_map_visibility.
inline shadow_lookup_terms make_shadow_lookup_terms(std::int32_t type, const core::vec3& light_direction,
                                                    float coverage) {
    shadow_lookup_terms t;
    t.type = type;
    t.light_direction = light_direction;
    t.coverage = coverage;
    t.push = std::clamp(std::max(coverage, 1.0f) * 0.00035f, 0.001f, 0.006f);
    t.bias = 0.004f / std::max(coverage, 1.0f) + 0.006f;
    t.to_light = core::normalize(-light_direction);
    const core::vec3 d = t.to_light;
    t.pushed = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > 0.0001f ? 1 : 0;
    t.offset = {t.to_light.x * t.push, t.to_light.y * t.push, t.to_light.z * t.push};
    return t;
}

// True when `t` was made from these inputs, bit for bit.
inline bool shadow_lookup_terms_hold(const shadow_lookup_terms& t, std::int32_t type, const core::vec3& light_direction,
                                     float coverage) {
    const auto same = [](float a, float b) {
        return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    };
    return t.type == type && same(t.light_direction.x, light_direction.x) &&
           same(t.light_direction.y, light_direction.y) && same(t.light_direction.z, light_direction.z) &&
           same(t.coverage, coverage);
}

// A map camera's basis and projection, worked out once per map for the per-pixel lookups, with
// the lookup's terms.
struct shadow_map_view {
    camera_basis basis{};
    core::screen_projection projection{};
    shadow_lookup_terms terms{};
};

// Shadow data of one shadow-casting light: a depth map seen from the light (directional,
// spot and unknown types), or just a ready record for a point light (traced instead).
struct shadow_map {
    std::int32_t light_index = 0;
    std::int32_t type = 0;
    core::vec3 light_position{0.0f, 0.0f, 0.0f};
    core::vec3 light_direction{0.0f, -1.0f, 0.0f};
    renderer::camera camera = default_camera();
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<float> depth;  // width * height, row-major; +infinity where nothing was drawn
    // Per block of texels (shadow_window_bounds.h), the least and greatest depth over the lookup
    // windows of its texels (cut to the map), interleaved: a lookup whose depth lies beyond either
    // end sees every texel of its window alike. A NaN texel counts as -infinity for the least and
    // +infinity for the greatest. Filled by the frame build; empty otherwise.
    std::vector<float> window_bounds;
    bool ready = false;
    float coverage = 0.0f;  // max(light radius, scene radius): scales bias, offset and penumbra
    // Stored from `camera` and the size by the frame build when it draws the map; lookups
    // through the frame use it while has_view is set.
    shadow_map_view view{};
    bool has_view = false;

    static renderer::camera default_camera() {
        renderer::camera c{};
        c.position = {0.0f, 0.0f, 0.0f};
        c.target = {0.0f, 0.0f, 0.0f};
        c.yaw = 0.0f;
        c.pitch = 0.0f;
        c.roll = 0.0f;
        c.fov = 60.0f;
        c.near = 0.05f;
        return c;
    }
};

// A triangle gathered for depth map `map`, positions in that map's camera space.
struct shadow_triangle {
    std::int32_t map = 0;
    vertex_pcu v[3];
};

// Leaves elements made without arguments as the storage holds them. For lists whose every
// element is written before it is read (in parallel, by the jobs that fill them): growing
// them then costs no single-threaded fill of memory that is about to be overwritten.
template <typename T>
struct no_fill_allocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = no_fill_allocator<U>;
    };
    no_fill_allocator() = default;
    template <typename U>
    no_fill_allocator(const no_fill_allocator<U>&) noexcept {}

    template <typename U>
    void construct(U*) noexcept {}
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Gathered shadow triangles: each map's run is written in full by its job.
using shadow_triangle_list = std::vector<shadow_triangle, no_fill_allocator<shadow_triangle>>;

// One depth map's run of shadow_triangles.
struct shadow_job {
    std::int32_t map = 0;
    std::int32_t first = 0;
    std::int32_t count = 0;
};

// World-space triangle for traced point-light shadows, edges precomputed.
struct ray_triangle {
    core::vec3 a, b, c;
    core::vec3 edge_ab, edge_ac;
};

// Ray triangles of a frame: written in parallel, each job its own place.
using ray_triangle_list = std::vector<ray_triangle, no_fill_allocator<ray_triangle>>;

// Bounding-volume hierarchy node; count 0 marks an inner node.
struct bvh_node {
    core::vec3 min, max;
    std::int32_t left = -1;
    std::int32_t right = -1;
    std::int32_t first = 0;
    std::int32_t count = 0;
};

// Working state of one frame: statistics and every piece of shadow data.
struct render_frame_state {
    scene_stats stats{};
    std::vector<shadow_map> shadow_maps;
    shadow_triangle_list shadow_triangles;
    std::vector<shadow_job> shadow_jobs;
    ray_triangle_list ray_triangles;
    std::vector<int> bvh_indices;
    std::vector<bvh_node> bvh_nodes;
    std::uint64_t frame_index = 0;
    bool active = false;

    // Hands the shadow storage to the next frame built on this thread (see build_frame_shadows).
    ~render_frame_state();
};

// What lit triangle commands carry (as their shadow_context) to reach the frame's shadows.
struct frame_context {
    const SceneRenderer* renderer = nullptr;
    render_frame_state* frame = nullptr;
};

// Rebuilds the frame's shadow data for the scene: depth maps for directional and spot
// lights, a hierarchy over all scene triangles for point lights. Clears it and returns
// when the scene asks for no shadow maps or has no lights.
// The storage (triangles, depth arrays, hierarchy) is kept on the building thread when a
// frame state is destroyed and taken up by the next build there, so a steady scene
// rebuilds its shadows without allocating; it only grows. With it the building thread keeps the
// depth of the triangles that stood still since the last frame (a second frame of a scene makes
// that room), and a frame whose still triangles are the same draws only the others over it.
void build_frame_shadows(render_frame_state& frame, const scene& scene, render_perf_breakdown* perf);

// Work of the caller's that reads none of the maps and none of the hierarchy, run as further
// items of the job that draws the maps: call(context, i) for every i in [0, count), then
// finish(context) once, on the thread that ran the last of them. After every map is drawn and
// finish has run, follow(context, i) for every i in [0, follow_count): work that reads the maps,
// as the last items of the same job, with at least `workers` workers (threads and the caller).
struct shadow_side_items {
    int count = 0;
    void (*call)(const void* context, int item) = nullptr;
    const void* context = nullptr;
    void (*finish)(const void* context) = nullptr;
    int follow_count = 0;
    void (*follow)(const void* context, int item) = nullptr;
    int workers = 0;
};

// The same, running `side` as further items of the job that draws the map bands (after the
// costliest bands), so the pool is woken once for all. False when the scene asks for no shadow
// maps or has no lights: then nothing ran, side neither.
bool build_frame_shadows(render_frame_state& frame, const scene& scene, render_perf_breakdown* perf,
                         const shadow_side_items& side);

// Bytes of shadow storage the calling thread keeps for its next frame.
std::size_t kept_shadow_storage_bytes();

// Frees the shadow storage the calling thread keeps (e.g. after leaving a heavy scene).
void release_kept_shadow_storage();

// Draws one depth triangle (corners in the map camera's space) into the map, keeping the
// nearest depth per texel.
void rasterize_shadow_triangle(shadow_map& map, const renderer::camera& camera, const vertex_pcu& a,
                               const vertex_pcu& b, const vertex_pcu& c);
// The same with the map's projection (make_screen_projection of its size and the camera's
// fov) worked out once for all of its triangles.
void rasterize_shadow_triangle(shadow_map& map, const core::screen_projection& projection, const vertex_pcu& a,
                               const vertex_pcu& b, const vertex_pcu& c);

// How many texels the lookup window of a map `width` texels wide reaches on each side of its
// centre.
inline int shadow_map_window_reach(int width) { return width / 384 < 2 ? 2 : (width / 384 > 4 ? 4 : width / 384); }

// Half of a map's extent, the one factor the lanes scale a point by where the one-pixel lookup
// scales by 0.5f and then by the extent. Both give the same texel for every float v: halving v is
// exact unless v * 0.5f falls below the normal range, and then either product lies below 1 in
// size and truncates to 0. (Half of any int extent up to 2^24 is exact as well.)
inline float shadow_texel_scale(int extent) { return 0.5f * static_cast<float>(extent); }

// Floats of working room fill_shadow_window_bounds needs for a map `width` texels wide.
std::size_t shadow_window_scratch_size(int width);

// Fills map.window_bounds for the rows of blocks [row_begin, row_end) from its finished depth map
// (sized to shadow_window_bounds_size floats beforehand), working in `scratch` (as many floats
// as shadow_window_scratch_size says; null: a list of the call's own).
void fill_shadow_window_bounds(shadow_map& map, int row_begin, int row_end, float* scratch = nullptr);

// Fraction (0..1) of the kernel around the world point that the map sees lit.
float shadow_map_visibility(const shadow_map& map, const core::vec3& world_point);
// The same with the map's view (make_shadow_map_view) worked out beforehand: the same result.
float shadow_map_visibility(const shadow_map& map, const shadow_map_view& view, const core::vec3& world_point);
shadow_map_view make_shadow_map_view(const shadow_map& map);

// Soft visibility of a point light: two rays where they agree, five in the penumbra.
float traced_point_visibility(const render_frame_state& frame, const shadow_map& map, const core::vec3& world_point,
                              render_perf_breakdown* perf);

// True when the segment from point towards light_sample is blocked.
bool trace_shadow_ray(const render_frame_state& frame, const core::vec3& point, const core::vec3& light_sample,
                      render_perf_breakdown* perf);

// First-hit-free query of the hierarchy: any triangle hit with 0.01 < t < max_t.
bool bvh_any_hit(const render_frame_state& frame, const core::vec3& origin, const core::vec3& dir, float max_t);

// Visibility of light light_index at world_point from the frame's shadow data (1 = lit).
float frame_shadow_visibility(const render_frame_state& frame, int light_index, const core::vec3& world_point,
                              render_perf_breakdown* perf);

// The function form: 1 unless the scene asks for shadow maps.
float shadow_visibility(const scene& scene, const render_frame_state& frame, int light_index,
                        const core::vec3& world_point, render_perf_breakdown* perf);

// The plain-function form stored in lit triangle commands; context is a frame_context.
float shadow_visibility_callback(const void* context, int light_index, const core::vec3& world_point,
                                 render_perf_breakdown* perf);

}  // namespace velmar::gamedev::renderer
