#include "renderer/shadow_map.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "core/hardware_threads.h"
#include "core/worker_pool.h"
#include "renderer/camera.h"
#include "renderer/render_perf_breakdown.h"
#include "renderer/scene.h"
#include "renderer/shadow_raster_row.h"
#include "renderer/shadow_window_bounds.h"
#include "renderer/transform.h"

namespace velmar::gamedev::renderer {

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();
// Fewest instance vertices (over every map) for gathering shadow triangles on the pool: below it
// the two gathers take well under a millisecond, less than two wake-ups of a loaded pool.
constexpr std::size_t min_parallel_gather_vertices = 65536;

// floor() as an int without undefined conversions: NaN gives 0, out-of-range values saturate.
int floor_to_int(float v) {
    if (!(v == v)) return 0;
    const float f = std::floor(v);
    if (f <= -2147483648.0f) return std::numeric_limits<int>::min();
    if (f >= 2147483520.0f) return 2147483520;
    return static_cast<int>(f);
}

// Truncation towards zero, saturating the same way.
int trunc_to_int(float v) {
    if (!(v == v)) return 0;
    if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
    if (v >= 2147483520.0f) return 2147483520;
    return static_cast<int>(v);
}

core::vec3 vmin(const core::vec3& a, const core::vec3& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

core::vec3 vmax(const core::vec3& a, const core::vec3& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

float axis_of(const core::vec3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Runs fn(0..count-1): one pool item per job when the policy grants several workers (or
// min_workers does), else in order on this thread.
template <typename Fn>
void run_shadow_jobs(int count, render_perf_breakdown* perf, Fn&& fn, int min_workers = 0) {
    const int workers = count > 1 ? std::max(choose_parallel_workers(count, 1, renderer_parallel_policy),
                                             std::min(min_workers, count))
                                  : 1;
    if (workers <= 1) {
        for (int i = 0; i < count; ++i) fn(i);
        return;
    }
    core::worker_pool& pool = core::worker_pool::instance();
    pool.ensure_threads(workers - 1);
    core::parallel_for_stats stats;
    pool.parallel_for(count, [&fn](int i) { fn(i); }, &stats);
    if (perf != nullptr) perf->max_workers = std::max(perf->max_workers, std::min(workers, count));
    record_pool_statistics(perf, stats);
}

// Until another thread opens `gate` (open_gate): spins a little, as the wait is mostly short, then
// sleeps, so a loaded machine gives the core to the threads still at work.
void wait_for_gate(const std::atomic<int>& gate) {
    for (int looks = 0; looks < 256; ++looks) {
        if (gate.load(std::memory_order_acquire) != 0) return;
        if (looks >= 64) std::this_thread::yield();
    }
    while (gate.load(std::memory_order_acquire) == 0) gate.wait(0, std::memory_order_acquire);
}

void open_gate(std::atomic<int>& gate) {
    gate.store(1, std::memory_order_release);
    gate.notify_all();
}

void add_atomic(render_perf_breakdown* perf, int render_perf_breakdown::*field, int amount) {
    if (perf == nullptr) return;
    std::atomic_ref<int> counter(perf->*field);
    int current = counter.load(std::memory_order_relaxed);
    int next = 0;
    do {
        next = current > std::numeric_limits<int>::max() - amount ? std::numeric_limits<int>::max()
                                                                     : current + amount;
    } while (!counter.compare_exchange_weak(current, next, std::memory_order_relaxed));
}

// Working lists of a hierarchy built on the pool: the top levels (a child below -1 is task
// -(child + 2)), each task's nodes and each task's range of bvh indices.
struct bvh_build_room {
    std::vector<bvh_node> top;
    std::vector<std::vector<bvh_node>> tasks;
    std::vector<std::pair<int, int>> ranges;
};

// A triangle projected into a map: its corners on the map and the texels its bounds cover (none
// when `drawn` is false).
struct projected_shadow_triangle {
    shadow_raster_triangle t;
    int x0, x1, y0, y1;
    bool drawn;
};

// A band of a map's rows and the work it is guessed to hold.
struct band_estimate {
    std::uint64_t cost;
    int item;
};

// Whether two projected triangles give the same texels: the same bits in every field they draw with.
bool same_projection(const projected_shadow_triangle& a, const projected_shadow_triangle& b) {
    if (a.drawn != b.drawn) return false;
    return !a.drawn || (std::memcmp(&a.t, &b.t, sizeof a.t) == 0 && a.x0 == b.x0 && a.x1 == b.x1 && a.y0 == b.y0 &&
                        a.y1 == b.y1);
}

// A texel keeps the first of its nearest depths in list order, and the only nearest depths that
// compare equal with other bits are +0 and -0. So where the triangles that stood still since the
// last frame leave no exact zero, drawing the ones that moved over a copy of the still ones' depth
// gives the bytes of drawing them all in order: a scene whose lights and most instances stand
// still draws only what moved. A band whose kept rows hold a zero is drawn whole.
struct still_shadow_cache {
    // The layout the lists below belong to.
    int res = 0;
    std::vector<std::size_t> map_counts;
    // Last frame's projected triangles, to find those that stood still.
    std::vector<projected_shadow_triangle> previous;
    bool previous_kept = false;
    // The kept depth: which triangles it holds (as projected then; the others are drawn over it),
    // per map job its depth and window bounds, and per (map job, band) whether its kept rows hold
    // an exact zero and whether its kept bounds are filled.
    bool built = false;
    std::vector<unsigned char> still;
    std::vector<projected_shadow_triangle> source;
    std::vector<std::vector<float>> depth;
    std::vector<std::vector<float>> bounds;
    std::vector<unsigned char> band_zero;
    std::vector<unsigned char> bounds_kept;
};

enum class still_use { none, build, use };

// The kept depth doubles the maps' memory: kept for maps of up to 64 MiB in all (one 4096 x 4096
// map, four of 2048 x 2048).
constexpr std::size_t max_still_texels = std::size_t{16} << 20;

// How this frame's bands use the kept depth; keeps this frame's triangles for the next.
still_use plan_still_shadows(still_shadow_cache& c, const std::vector<projected_shadow_triangle>& projected, int res,
                             const std::vector<std::size_t>& map_counts) {
    // The lists hold the sum of the maps' counts: the same counts mean lists of the same length.
    const std::size_t n = projected.size();
    const bool same_layout = c.previous_kept && c.res == res && c.map_counts == map_counts;
    still_use use = still_use::none;
    if (c.built && same_layout) {
        bool valid = true;
        for (std::size_t i = 0; i < n && valid; ++i) valid = !c.still[i] || same_projection(projected[i], c.source[i]);
        if (valid) use = still_use::use;
    }
    if (use == still_use::none) {
        c.built = false;
        const std::size_t texels = map_counts.size() * static_cast<std::size_t>(res) * static_cast<std::size_t>(res);
        if (same_layout && texels <= max_still_texels) {
            // Worth keeping when the still triangles hold at least half of the drawing.
            std::uint64_t still_cost = 0;
            std::uint64_t all_cost = 0;
            c.still.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                const projected_shadow_triangle& p = projected[i];
                const std::uint64_t cost =
                    p.drawn ? static_cast<std::uint64_t>(p.y1 - p.y0 + 1) * static_cast<std::uint64_t>(p.x1 - p.x0 + 17) : 0;
                const bool still = same_projection(p, c.previous[i]);
                c.still[i] = still ? 1 : 0;
                all_cost += cost;
                if (still) still_cost += cost;
            }
            if (still_cost > 0 && still_cost * 2 >= all_cost) use = still_use::build;
        }
    }
    c.previous.assign(projected.begin(), projected.end());
    c.previous_kept = true;
    c.res = res;
    c.map_counts = map_counts;
    return use;
}

// Shadow storage of the last frame state destroyed on this thread.
struct shadow_spare {
    std::vector<shadow_map> maps;
    std::vector<std::vector<float>> depths;
    std::vector<std::vector<float>> window_bounds;
    shadow_triangle_list triangles;
    std::vector<shadow_job> jobs;
    ray_triangle_list ray_triangles;
    std::vector<int> bvh_indices;
    std::vector<bvh_node> bvh_nodes;
    // The build's own lists, used on this thread only.
    std::vector<int> job_maps;
    std::vector<std::size_t> counts;  // per (map job, run of instances) pair
    std::vector<std::size_t> firsts;  // per pair
    std::vector<std::size_t> map_counts;  // per map job
    std::vector<std::size_t> map_firsts;
    std::vector<camera_basis> bases;  // per map job
    // Each map job's instance vertices in its light's view: where each instance's start
    // (instance_count + 1 entries), then the points of every job one after another.
    std::vector<std::size_t> vertex_firsts;
    std::vector<core::vec3> view_points;
    std::vector<projected_shadow_triangle> projected;  // per stored triangle, in the map of its job
    std::vector<float> bounds_scratch;  // per (map job, band)
    std::vector<int> bands_drawn;       // per (map job, boundary between two bands): bands done
    std::vector<band_estimate> band_order;  // (map job, band) items, the costliest first
    std::vector<unsigned char> band_touched;  // per (map job, band): a moved triangle draws in its rows
    still_shadow_cache still;
    bvh_build_room bvh_room;
};

// Set once this thread's spare is gone, so a frame state destroyed later at thread exit
// just frees its storage.
thread_local bool spare_destroyed = false;

struct spare_holder {
    shadow_spare lists;
    ~spare_holder() { spare_destroyed = true; }
};
thread_local spare_holder kept_storage;

// Keeps the larger of the two; the other is freed.
template <typename List>
void keep_larger(List& kept, List& given) {
    if (given.capacity() > kept.capacity()) kept.swap(given);
    given = List();
}

template <typename List>
void take(List& into, List& kept) {
    if (kept.capacity() > into.capacity()) into.swap(kept);
}

template <typename List>
std::size_t bytes_of(const List& v) {
    return v.capacity() * sizeof(typename List::value_type);
}

// Calls fn(kept list, frame list) for every list the frame and the spare share.
template <typename Fn>
void pair_lists(shadow_spare& spare, render_frame_state& frame, Fn&& fn) {
    fn(spare.maps, frame.shadow_maps);
    fn(spare.triangles, frame.shadow_triangles);
    fn(spare.jobs, frame.shadow_jobs);
    fn(spare.ray_triangles, frame.ray_triangles);
    fn(spare.bvh_indices, frame.bvh_indices);
    fn(spare.bvh_nodes, frame.bvh_nodes);
}

// Moves all of the frame's shadow storage to this thread's spare, leaving the frame empty.
void stash_frame_shadows(render_frame_state& frame) {
    if (spare_destroyed) {
        shadow_spare none;
        pair_lists(none, frame, [](auto&, auto& given) { given = {}; });
        return;
    }
    shadow_spare& spare = kept_storage.lists;
    for (shadow_map& map : frame.shadow_maps) {
        if (map.depth.capacity() > 0) spare.depths.push_back(std::move(map.depth));
        if (map.window_bounds.capacity() > 0) spare.window_bounds.push_back(std::move(map.window_bounds));
    }
    frame.shadow_maps.clear();
    pair_lists(spare, frame, [](auto& kept, auto& given) { keep_larger(kept, given); });
}

// One instance's valid triangles in world space, into out when given; returns how many.
std::size_t instance_ray_triangles(const scene& sc, const mesh_instance& inst, ray_triangle* out) {
    if (inst.mesh_index >= sc.meshes.size()) return 0;
    const mesh& m = sc.meshes[inst.mesh_index];
    if (m.vertices.empty() || m.triangles.empty()) return 0;
    const std::size_t n = m.vertices.size();
    std::size_t count = 0;
    if (out == nullptr) {
        for (const triangle& t : m.triangles) {
            if (t.indices[0] < n && t.indices[1] < n && t.indices[2] < n) ++count;
        }
        return count;
    }
    thread_local std::vector<core::vec3> world;  // per worker thread; only grows
    world.resize(n);
    const rotation_terms rot = make_rotation_terms(inst.transform.rotation);
    for (std::size_t i = 0; i < n; ++i) world[i] = transform_point(m.vertices[i].position, inst.transform, rot);
    for (const triangle& t : m.triangles) {
        if (t.indices[0] >= n || t.indices[1] >= n || t.indices[2] >= n) continue;
        ray_triangle& r = out[count++];
        r.a = world[t.indices[0]];
        r.b = world[t.indices[1]];
        r.c = world[t.indices[2]];
        r.edge_ab = r.b - r.a;
        r.edge_ac = r.c - r.a;
    }
    return count;
}

// Every instance's triangles in scene order, built by runs of instances on the pool: each run
// counts, then writes its place of the list.
void build_ray_triangles(render_frame_state& frame, const scene& sc, std::vector<std::size_t>& counts,
                         render_perf_breakdown* perf) {
    const std::size_t instance_count = sc.instances.size();
    const int runs = static_cast<int>(std::min<std::size_t>(instance_count, 1024));
    auto run_range = [&](int run, std::size_t& begin, std::size_t& end) {
        begin = instance_count * static_cast<std::size_t>(run) / static_cast<std::size_t>(runs);
        end = instance_count * (static_cast<std::size_t>(run) + 1) / static_cast<std::size_t>(runs);
    };
    counts.assign(static_cast<std::size_t>(runs) + 1, 0);
    run_shadow_jobs(runs, perf, [&](int run) {
        std::size_t begin = 0, end = 0;
        run_range(run, begin, end);
        std::size_t count = 0;
        for (std::size_t i = begin; i < end; ++i) count += instance_ray_triangles(sc, sc.instances[i], nullptr);
        counts[static_cast<std::size_t>(run) + 1] = count;
    });
    for (int run = 0; run < runs; ++run) counts[static_cast<std::size_t>(run) + 1] += counts[static_cast<std::size_t>(run)];
    // Sized without a fill: each run writes its own place.
    frame.ray_triangles.resize(counts[static_cast<std::size_t>(runs)]);
    run_shadow_jobs(runs, perf, [&](int run) {
        std::size_t begin = 0, end = 0;
        run_range(run, begin, end);
        ray_triangle* out = frame.ray_triangles.data() + counts[static_cast<std::size_t>(run)];
        for (std::size_t i = begin; i < end; ++i) out += instance_ray_triangles(sc, sc.instances[i], out);
    });
}

// Subtrees of a large hierarchy are built on the pool: the top levels are laid out first
// (their ranges split in order), the subtrees below `task_depth` become tasks with node lists
// of their own, and the lists are then joined depth first, as the one-thread build lays them.
struct bvh_plan {
    int task_depth = 0;
    std::vector<std::pair<int, int>>* ranges = nullptr;  // per task: first, count
};

// Builds the node over bvh indices [first, first + count) and its subtrees into `nodes`, child
// indices counting from the list's start; returns the node's index there. With a plan, nodes at
// its task depth are left as tasks.
int build_bvh_node(const ray_triangle_list& tris, std::vector<int>& indices, std::vector<bvh_node>& nodes, int first,
                   int count, int depth, const bvh_plan* plan) {
    if (plan != nullptr && depth == plan->task_depth) {
        plan->ranges->emplace_back(first, count);
        return -static_cast<int>(plan->ranges->size()) - 1;
    }
    core::vec3 lo{infinity, infinity, infinity};
    core::vec3 hi{-infinity, -infinity, -infinity};
    core::vec3 clo = lo;
    core::vec3 chi = hi;
    for (int i = first; i < first + count; ++i) {
        const ray_triangle& t = tris[static_cast<std::size_t>(indices[static_cast<std::size_t>(i)])];
        lo = vmin(vmin(vmin(lo, t.a), t.b), t.c);
        hi = vmax(vmax(vmax(hi, t.a), t.b), t.c);
        const core::vec3 centroid = (t.a + t.b + t.c) / 3.0f;
        clo = vmin(clo, centroid);
        chi = vmax(chi, centroid);
    }
    const int index = static_cast<int>(nodes.size());
    nodes.push_back(bvh_node{lo, hi, -1, -1, first, count});
    if (count <= 8) return index;

    const core::vec3 extent = chi - clo;
    int axis = 0;
    if (extent.y > extent.x && extent.y >= extent.z) {
        axis = 1;
    } else if (extent.z > extent.x && extent.z >= extent.y) {
        axis = 2;
    }
    if (axis_of(extent, axis) < 0.00001f) return index;

    const int half = count / 2;
    auto key = [&tris, axis](int tri) {
        const ray_triangle& t = tris[static_cast<std::size_t>(tri)];
        return axis_of((t.a + t.b + t.c) / 3.0f, axis);
    };
    std::nth_element(indices.begin() + first, indices.begin() + first + half, indices.begin() + first + count,
                     [&key](int a, int b) { return depth_less(key(a), key(b)); });
    const int left = build_bvh_node(tris, indices, nodes, first, half, depth + 1, plan);
    const int right = build_bvh_node(tris, indices, nodes, first + half, count - half, depth + 1, plan);
    bvh_node& node = nodes[static_cast<std::size_t>(index)];
    node.left = left;
    node.right = right;
    node.count = 0;
    return index;
}

// Appends top-level node `top_index` and everything under it to `out`, depth first, task
// subtrees copied in with their child indices moved to where they land.
int join_bvh_nodes(const std::vector<bvh_node>& top, const std::vector<std::vector<bvh_node>>& tasks, int child,
                   std::vector<bvh_node>& out) {
    if (child < -1) {
        const std::vector<bvh_node>& task = tasks[static_cast<std::size_t>(-child - 2)];
        const int base = static_cast<int>(out.size());
        for (bvh_node node : task) {
            if (node.left >= 0) node.left += base;
            if (node.right >= 0) node.right += base;
            out.push_back(node);
        }
        return base;
    }
    const int index = static_cast<int>(out.size());
    out.push_back(top[static_cast<std::size_t>(child)]);
    const bvh_node& node = top[static_cast<std::size_t>(child)];
    if (node.left != -1) {
        const int left = join_bvh_nodes(top, tasks, node.left, out);
        out[static_cast<std::size_t>(index)].left = left;
    }
    if (node.right != -1) {
        const int right = join_bvh_nodes(top, tasks, node.right, out);
        out[static_cast<std::size_t>(index)].right = right;
    }
    return index;
}

// Fewest triangles for building the hierarchy's subtrees on the pool.
constexpr int min_parallel_bvh_triangles = 16384;

void build_bvh(render_frame_state& frame, bvh_build_room& room, render_perf_breakdown* perf) {
    const int n = static_cast<int>(std::min<std::size_t>(frame.ray_triangles.size(), 1u << 30));
    frame.bvh_indices.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) frame.bvh_indices[static_cast<std::size_t>(i)] = i;
    frame.bvh_nodes.clear();
    frame.bvh_nodes.reserve(static_cast<std::size_t>(n) * 2);
    if (n < min_parallel_bvh_triangles || choose_parallel_workers(n, min_parallel_bvh_triangles / 2,
                                                                  renderer_parallel_policy) <= 1) {
        build_bvh_node(frame.ray_triangles, frame.bvh_indices, frame.bvh_nodes, 0, n, 0, nullptr);
        return;
    }
    room.top.clear();
    room.ranges.clear();
    const bvh_plan plan{4, &room.ranges};
    const int root = build_bvh_node(frame.ray_triangles, frame.bvh_indices, room.top, 0, n, 0, &plan);
    const int task_count = static_cast<int>(room.ranges.size());
    if (room.tasks.size() < room.ranges.size()) room.tasks.resize(room.ranges.size());
    run_shadow_jobs(task_count, perf, [&](int t) {
        std::vector<bvh_node>& nodes = room.tasks[static_cast<std::size_t>(t)];
        nodes.clear();
        const std::pair<int, int> range = room.ranges[static_cast<std::size_t>(t)];
        build_bvh_node(frame.ray_triangles, frame.bvh_indices, nodes, range.first, range.second, 0, nullptr);
    });
    join_bvh_nodes(room.top, room.tasks, root, frame.bvh_nodes);
}

// Slab test of one node box; on a hit, entry is the distance where the ray enters it.
struct ray_setup {
    core::vec3 origin;
    float inv[3];
    bool parallel[3];
};

bool hit_box(const ray_setup& ray, const bvh_node& node, float max_t, float& entry) {
    float near_t = 0.0f;
    float far_t = max_t;
    const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float lo[3] = {node.min.x, node.min.y, node.min.z};
    const float hi[3] = {node.max.x, node.max.y, node.max.z};
    for (int a = 0; a < 3; ++a) {
        if (ray.parallel[a]) {
            if (!(o[a] >= lo[a] && o[a] <= hi[a])) return false;
            continue;
        }
        float t0 = (lo[a] - o[a]) * ray.inv[a];
        float t1 = (hi[a] - o[a]) * ray.inv[a];
        if (t0 > t1) std::swap(t0, t1);
        near_t = std::max(near_t, t0);
        far_t = std::min(far_t, t1);
    }
    entry = near_t;
    return far_t >= near_t;
}

bool hit_triangle(const ray_triangle& tri, const core::vec3& origin, const core::vec3& dir, float max_t) {
    const core::vec3 p = core::cross(dir, tri.edge_ac);
    const float det = core::dot(tri.edge_ab, p);
    if (std::fabs(det) < 0.00001f) return false;
    const float inv_det = 1.0f / det;
    const core::vec3 s = origin - tri.a;
    const float u = core::dot(s, p) * inv_det;
    if (u < -0.0001f || u > 1.0001f) return false;
    const core::vec3 q = core::cross(s, tri.edge_ab);
    const float v = core::dot(dir, q) * inv_det;
    if (v < -0.0001f || u + v > 1.0001f) return false;
    const float t = core::dot(tri.edge_ac, q) * inv_det;
    return t > 0.01f && t < max_t;
}

// Triangles of every instance in the map camera's space, those wholly before its near
// distance left out; no facing, alpha or view culling, so every object casts. Writes them to
// out when given; returns how many there are.
// One instance's triangles for depth map `map_index` (camera basis `basis`): counts them, and
// stores them in mesh order when out is given.
// Vertices of the instance's mesh (0 without a usable mesh).
std::size_t instance_vertex_count(const scene& sc, const mesh_instance& inst) {
    return inst.mesh_index < sc.meshes.size() ? sc.meshes[inst.mesh_index].vertices.size() : 0;
}

// The instance's triangles that reach past the map's near plane, into out when given; returns
// how many. Without out its vertices are first put in the light's view into `view` (room for
// the mesh's vertices), which a later call with out reads.
std::size_t gather_shadow_triangles(const scene& sc, const mesh_instance& inst, const shadow_map& map,
                                    const camera_basis& basis, int map_index, core::vec3* view, shadow_triangle* out) {
    const std::size_t n = instance_vertex_count(sc, inst);
    if (n == 0) return 0;
    const mesh& m = sc.meshes[inst.mesh_index];
    std::size_t count = 0;
    const float near = map.camera.near;
    if (out == nullptr) {
        const rotation_terms rot = make_rotation_terms(inst.transform.rotation);
        for (std::size_t i = 0; i < n; ++i) {
            view[i] = world_to_camera(transform_point(m.vertices[i].position, inst.transform, rot), basis);
        }
    }
    for (const triangle& t : m.triangles) {
        if (t.indices[0] >= n || t.indices[1] >= n || t.indices[2] >= n) continue;
        if (near >= view[t.indices[0]].z && near >= view[t.indices[1]].z && near >= view[t.indices[2]].z) {
            continue;
        }
        if (out != nullptr) {
            shadow_triangle& st = out[count];
            st.map = map_index;
            for (int k = 0; k < 3; ++k) {
                st.v[k] = m.vertices[t.indices[k]];
                st.v[k].position = view[t.indices[k]];
            }
        }
        ++count;
    }
    return count;
}

}  // namespace

void record_pool_statistics(render_perf_breakdown* perf, const core::parallel_for_stats& stats) {
    if (perf == nullptr) return;
    add_count(perf->pool_jobs, static_cast<std::uint64_t>(std::max(stats.items, 0)));
    add_count(perf->pool_caller_items, static_cast<std::uint64_t>(std::max(stats.caller_items, 0)));
    add_count(perf->pool_worker_items, static_cast<std::uint64_t>(std::max(stats.worker_items, 0)));
    perf->pool_wall_ms += stats.elapsed_ms;
}

int choose_parallel_workers(int item_count, int min_items_per_worker, const parallel_policy& policy) {
    if (policy.mode == 0) return 1;
    const int m = std::max(min_items_per_worker, 1);
    if (static_cast<std::int64_t>(item_count) < 2 * static_cast<std::int64_t>(m)) return 1;
    const int h = core::hardware_thread_count();
    if (h <= 1) return 1;
    int w = std::min(h, 8);
    if (policy.mode == 2) {
        w = std::clamp(policy.worker_count, 1, 64);
    } else if (policy.worker_count > 0) {
        w = std::min(std::min(policy.worker_count, 64), w);
    }
    return std::min(w, std::max(item_count / m, 1));
}

void rasterize_shadow_triangle(shadow_map& map, const renderer::camera& camera, const vertex_pcu& va,
                               const vertex_pcu& vb, const vertex_pcu& vc) {
    rasterize_shadow_triangle(map, core::make_screen_projection(map.width, map.height, camera.fov), va, vb, vc);
}

namespace {

projected_shadow_triangle project_shadow_triangle(const shadow_map& map, const core::screen_projection& projection,
                                                  const vertex_pcu& va, const vertex_pcu& vb, const vertex_pcu& vc) {
    projected_shadow_triangle p{};
    p.drawn = false;
    if (map.depth.empty() || map.width <= 0 || map.height <= 0) return p;
    if (map.depth.size() < static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height)) return p;
    const core::vec3 a = core::project_to_screen(va.position, projection);
    const core::vec3 b = core::project_to_screen(vb.position, projection);
    const core::vec3 c = core::project_to_screen(vc.position, projection);

    // Bounds are clamped as floats first: corners may be huge or NaN.
    const float fx0 = std::max(0.0f, std::floor(std::min(std::min(a.x, b.x), c.x)));
    const float fx1 = std::min(std::ceil(std::max(std::max(a.x, b.x), c.x)), static_cast<float>(map.width - 1));
    const float fy0 = std::max(0.0f, std::floor(std::min(std::min(a.y, b.y), c.y)));
    const float fy1 = std::min(std::ceil(std::max(std::max(a.y, b.y), c.y)), static_cast<float>(map.height - 1));
    if (!(fx0 <= fx1) || !(fy0 <= fy1)) return p;
    const float area = (a.y - c.y) * (c.x - b.x) + (a.x - c.x) * (b.y - c.y);
    if (!(std::fabs(area) >= 0.000001f)) return p;
    p.t = shadow_raster_triangle{a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, area};
    p.x0 = static_cast<int>(fx0);
    p.x1 = static_cast<int>(fx1);
    p.y0 = static_cast<int>(fy0);
    p.y1 = static_cast<int>(fy1);
    p.drawn = true;
    return p;
}

// Rows [row_begin, row_end) of a projected triangle: bands of one map can be drawn at once, and
// each texel still sees the same triangles in the same order.
void rasterize_projected_rows(float* depth, std::size_t width, const projected_shadow_triangle& p, int row_begin,
                              int row_end) {
    if (!p.drawn) return;
    const int y0 = std::max(p.y0, row_begin);
    const int y1 = std::min(p.y1, row_end - 1);
    for (int y = y0; y <= y1; ++y) {
        shadow_raster_row(p.t, depth + static_cast<std::size_t>(y) * width, p.x0, p.x1, static_cast<float>(y) + 0.5f);
    }
}

void rasterize_projected_rows(shadow_map& map, const projected_shadow_triangle& p, int row_begin, int row_end) {
    rasterize_projected_rows(map.depth.data(), static_cast<std::size_t>(map.width), p, row_begin, row_end);
}

}  // namespace

void rasterize_shadow_triangle(shadow_map& map, const core::screen_projection& projection, const vertex_pcu& va,
                               const vertex_pcu& vb, const vertex_pcu& vc) {
    rasterize_projected_rows(map, project_shadow_triangle(map, projection, va, vb, vc), 0, map.height);
}

render_frame_state::~render_frame_state() { stash_frame_shadows(*this); }

std::size_t kept_shadow_storage_bytes() {
    if (spare_destroyed) return 0;
    const shadow_spare& spare = kept_storage.lists;
    std::size_t total = bytes_of(spare.maps) + bytes_of(spare.depths) + bytes_of(spare.triangles) +
                        bytes_of(spare.jobs) + bytes_of(spare.ray_triangles) + bytes_of(spare.bvh_indices) +
                        bytes_of(spare.bvh_nodes) + bytes_of(spare.job_maps) + bytes_of(spare.counts) +
                        bytes_of(spare.firsts) + bytes_of(spare.map_counts) + bytes_of(spare.map_firsts) +
                        bytes_of(spare.bases) + bytes_of(spare.vertex_firsts) + bytes_of(spare.view_points) + bytes_of(spare.projected) + bytes_of(spare.bounds_scratch) + bytes_of(spare.bands_drawn) + bytes_of(spare.band_order) +
                        bytes_of(spare.bvh_room.top) + bytes_of(spare.bvh_room.tasks) + bytes_of(spare.bvh_room.ranges);
    for (const std::vector<float>& depth : spare.depths) total += bytes_of(depth);
    total += bytes_of(spare.window_bounds);
    for (const std::vector<float>& bounds : spare.window_bounds) total += bytes_of(bounds);
    for (const std::vector<bvh_node>& task : spare.bvh_room.tasks) total += bytes_of(task);
    const still_shadow_cache& still = spare.still;
    total += bytes_of(spare.band_touched) + bytes_of(still.map_counts) + bytes_of(still.previous) +
             bytes_of(still.still) + bytes_of(still.source) + bytes_of(still.depth) +
             bytes_of(still.bounds) + bytes_of(still.band_zero) + bytes_of(still.bounds_kept);
    for (const std::vector<float>& depth : still.depth) total += bytes_of(depth);
    for (const std::vector<float>& bounds : still.bounds) total += bytes_of(bounds);
    return total;
}

void release_kept_shadow_storage() {
    if (!spare_destroyed) kept_storage.lists = shadow_spare();
}

void build_frame_shadows(render_frame_state& frame, const scene& sc, render_perf_breakdown* perf) {
    build_frame_shadows(frame, sc, perf, shadow_side_items{});
}

bool build_frame_shadows(render_frame_state& frame, const scene& sc, render_perf_breakdown* perf,
                         const shadow_side_items& side) {
    // Whatever the frame held goes back to the spare first; a frame that builds nothing
    // is left empty.
    stash_frame_shadows(frame);
    if (!sc.shadows || sc.shadow_type != 1 || sc.lights.empty()) return false;
    shadow_spare& spare = kept_storage.lists;
    pair_lists(spare, frame, [](auto& kept, auto& into) { take(into, kept); });
    frame.shadow_jobs.clear();

    const bool traced = std::any_of(sc.lights.begin(), sc.lights.end(),
                                    [](const scene_light& l) { return l.casts_shadows && l.type == 0; });
    if (traced) {
        build_ray_triangles(frame, sc, spare.counts, perf);
        build_bvh(frame, spare.bvh_room, perf);
    } else {
        frame.ray_triangles.clear();
        frame.bvh_indices.clear();
        frame.bvh_nodes.clear();
    }

    const int res = std::clamp(static_cast<int>(sc.shadow_map_resolution), min_shadow_map_resolution,
                               max_shadow_map_resolution);

    core::vec3 center{0.0f, 0.0f, 0.0f};
    float scene_radius = 5.0f;
    if (!sc.instances.empty()) {
        core::vec3 lo{infinity, infinity, infinity};
        core::vec3 hi{-infinity, -infinity, -infinity};
        for (const mesh_instance& inst : sc.instances) {
            lo = vmin(vmin(lo, inst.world_bounds.min), inst.world_bounds.max);
            hi = vmax(vmax(hi, inst.world_bounds.min), inst.world_bounds.max);
        }
        center = (lo + hi) * 0.5f;
        scene_radius = 0.0f;
        for (const mesh_instance& inst : sc.instances) {
            const aabb& box = inst.world_bounds;
            for (int k = 0; k < 8; ++k) {
                const core::vec3 corner{(k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y,
                                        (k & 4) ? box.max.z : box.min.z};
                scene_radius = std::max(scene_radius, core::length(corner - center));
            }
        }
        if (!(scene_radius > 0.0f)) scene_radius = 5.0f;
    }

    std::vector<int>& job_maps = spare.job_maps;
    job_maps.clear();
    for (std::size_t i = 0; i < sc.lights.size(); ++i) {
        const scene_light& light = sc.lights[i];
        if (!light.casts_shadows) continue;
        shadow_map map;
        map.light_index = static_cast<std::int32_t>(std::min<std::size_t>(i, 2147483647u));
        map.type = light.type;
        map.light_position = light.position;
        const core::vec3 d = core::normalize(light.direction);
        map.light_direction = (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) ? core::vec3{0.0f, -1.0f, 0.0f} : d;
        map.coverage = std::max(light.radius, scene_radius);
        const core::vec3 dir = map.light_direction;
        if (light.type == 0) {
            map.ready = true;
            frame.shadow_maps.push_back(std::move(map));
            continue;
        }
        if (light.type == 2) {
            map.camera.position = light.position;
            map.camera.target = light.position + dir;
            map.camera.fov = std::clamp(light.outer_angle * 2.0f * 57.29578f, 5.0f, 170.0f);
        } else if (light.type == 1) {
            const float distance = std::max(10.0f, 3.0f * map.coverage);
            map.camera.position = center - dir * distance;
            map.camera.target = center;
        }
        job_maps.push_back(static_cast<int>(frame.shadow_maps.size()));
        frame.shadow_maps.push_back(std::move(map));
    }

    // A depth array for every map that gets one, from the last frame's when there are any;
    // those this frame does not need are freed.
    for (const int m : job_maps) {
        shadow_map& map = frame.shadow_maps[static_cast<std::size_t>(m)];
        if (!spare.depths.empty()) {
            map.depth = std::move(spare.depths.back());
            spare.depths.pop_back();
        }
        if (!spare.window_bounds.empty()) {
            map.window_bounds = std::move(spare.window_bounds.back());
            spare.window_bounds.pop_back();
        }
    }
    spare.depths.clear();
    spare.window_bounds.clear();

    // Gather counts each map's triangles by runs of instances, one job per (map, run); the second
    // gather writes each pair's triangles in place (map by map, instances in scene order, so a
    // map's list is the same for any worker count) and the rows of every map are then drawn in
    // bands. A triangle is stored once, with no per-job lists to merge.
    const int job_count = static_cast<int>(job_maps.size());
    const std::size_t instance_count = sc.instances.size();
    const int runs = static_cast<int>(std::min<std::size_t>(
        {instance_count, 1024, static_cast<std::size_t>(std::numeric_limits<int>::max() / std::max(job_count, 1))}));
    const int pair_count = job_count * runs;
    std::vector<camera_basis>& bases = spare.bases;
    bases.clear();
    for (int j = 0; j < job_count; ++j) {
        shadow_map& map = frame.shadow_maps[static_cast<std::size_t>(job_maps[static_cast<std::size_t>(j)])];
        map.width = res;
        map.height = res;
        // Every texel is set to infinity by the band that draws its row.
        map.depth.resize(static_cast<std::size_t>(res) * static_cast<std::size_t>(res));
        map.window_bounds.resize(shadow_window_bounds_size(res, res));
        map.ready = false;
        bases.push_back(make_camera_basis(map.camera));
    }
    std::vector<std::size_t>& counts = spare.counts;
    counts.assign(static_cast<std::size_t>(pair_count), 0);
    // Room for every job's view of every instance's vertices, kept from frame to frame (no list
    // of a worker thread grows when it meets a larger mesh).
    std::vector<std::size_t>& vertex_firsts = spare.vertex_firsts;
    vertex_firsts.resize(instance_count + 1);
    vertex_firsts[0] = 0;
    for (std::size_t i = 0; i < instance_count; ++i) {
        vertex_firsts[i + 1] = vertex_firsts[i] + instance_vertex_count(sc, sc.instances[i]);
    }
    const std::size_t job_vertices = vertex_firsts[instance_count];
    spare.view_points.resize(job_vertices * static_cast<std::size_t>(job_count));
    // Gathers (out null: counts, putting the vertices in view first) pair's instances into out;
    // returns how many.
    auto gather_pair = [&](int pair, shadow_triangle* out) {
        const int j = pair / runs;
        const int run = pair % runs;
        const int m = job_maps[static_cast<std::size_t>(j)];
        const std::size_t begin = instance_count * static_cast<std::size_t>(run) / static_cast<std::size_t>(runs);
        const std::size_t end = instance_count * (static_cast<std::size_t>(run) + 1) / static_cast<std::size_t>(runs);
        std::size_t count = 0;
        for (std::size_t i = begin; i < end; ++i) {
            core::vec3* view = spare.view_points.data() + job_vertices * static_cast<std::size_t>(j) + vertex_firsts[i];
            count += gather_shadow_triangles(sc, sc.instances[i], frame.shadow_maps[static_cast<std::size_t>(m)],
                                             bases[static_cast<std::size_t>(j)], m, view,
                                             out != nullptr ? out + count : nullptr);
        }
        return count;
    };
    // A small scene's gathers take less time than waking the pool twice: they run on this thread.
    const bool serial_gathers = job_vertices * static_cast<std::size_t>(job_count) < min_parallel_gather_vertices;
    const auto gather_runs = [&](auto&& fn) {
        if (serial_gathers) {
            for (int pair = 0; pair < pair_count; ++pair) fn(pair);
        } else {
            run_shadow_jobs(pair_count, perf, fn);
        }
    };
    gather_runs([&](int pair) { counts[static_cast<std::size_t>(pair)] = gather_pair(pair, nullptr); });

    std::vector<std::size_t>& firsts = spare.firsts;
    firsts.assign(static_cast<std::size_t>(pair_count), 0);
    std::vector<std::size_t>& map_counts = spare.map_counts;
    std::vector<std::size_t>& map_firsts = spare.map_firsts;
    map_counts.assign(job_maps.size(), 0);
    map_firsts.assign(job_maps.size(), 0);
    std::size_t total = 0;
    for (int j = 0; j < job_count; ++j) {
        const std::size_t map_first = total;
        for (int run = 0; run < runs; ++run) {
            const std::size_t pair = static_cast<std::size_t>(j) * static_cast<std::size_t>(runs) +
                                     static_cast<std::size_t>(run);
            firsts[pair] = total;
            total += counts[pair];
        }
        map_firsts[static_cast<std::size_t>(j)] = map_first;
        map_counts[static_cast<std::size_t>(j)] = total - map_first;
        shadow_job job;
        job.map = job_maps[static_cast<std::size_t>(j)];
        job.first = clamp_count(static_cast<std::uint64_t>(map_first));
        job.count = clamp_count(static_cast<std::uint64_t>(total - map_first));
        frame.shadow_jobs.push_back(job);
    }
    // Sized without a fill: every stored triangle is written by the pass below, each job
    // touching only its own run, so even a growing list is first touched in parallel.
    frame.shadow_triangles.resize(total);
    if (perf != nullptr) {
        add_count(perf->shadow_commands, static_cast<std::uint64_t>(total));
        add_count(perf->shadow_map_jobs, static_cast<std::uint64_t>(job_count));
    }

    gather_runs([&](int pair) {
        gather_pair(pair, frame.shadow_triangles.data() + firsts[static_cast<std::size_t>(pair)]);
    });
    for (int j = 0; j < job_count; ++j) {
        shadow_map& map = frame.shadow_maps[static_cast<std::size_t>(job_maps[static_cast<std::size_t>(j)])];
        map.view = make_shadow_map_view(map);
        map.has_view = true;
    }
    // A texel belongs to one band, where it meets the map's triangles in their stored order:
    // the same bytes for any worker count. The window bounds of a block row need the rows its
    // windows reach: a band fills those that read its own rows alone as soon as it is drawn, and
    // the block rows across the boundary of two bands are filled by the later of the two, so the
    // bounds need no pass (and no wait) of their own. Bands of 32 rows, many more than workers:
    // the scene's triangles crowd some rows of a map, and a band of those held the other workers
    // idle while it was drawn.
    const int bands = std::clamp(res / 32, 1, 64);
    const int block_rows = shadow_bounds_blocks(res);
    const int reach = shadow_map_window_reach(res);
    const auto band_row = [&](int band) { return static_cast<int>(static_cast<std::int64_t>(res) * band / bands); };
    // Block rows whose windows read rows of `band` alone (bands are far taller than a window).
    const auto first_block_row = [&](int band) {
        return band == 0 ? 0 : (band_row(band) + reach + shadow_bounds_block - 1) / shadow_bounds_block;
    };
    const auto end_block_row = [&](int band) {
        return band == bands - 1 ? block_rows : (band_row(band + 1) - shadow_bounds_block - reach) / shadow_bounds_block + 1;
    };
    // Every triangle projected into its map once, not once per band: in runs of triangles on the
    // pool when there are many.
    std::vector<projected_shadow_triangle>& projected = spare.projected;
    projected.resize(total);
    const auto project_run = [&](std::size_t begin, std::size_t end) {
        for (int j = 0; j < job_count; ++j) {
            const shadow_job& job = frame.shadow_jobs[static_cast<std::size_t>(j)];
            if (job.map < 0 || static_cast<std::size_t>(job.map) >= frame.shadow_maps.size()) continue;
            const shadow_map& map = frame.shadow_maps[static_cast<std::size_t>(job.map)];
            const std::size_t first = std::max(begin, map_firsts[static_cast<std::size_t>(j)]);
            const std::size_t last = std::min(end, map_firsts[static_cast<std::size_t>(j)] + map_counts[static_cast<std::size_t>(j)]);
            for (std::size_t i = first; i < last; ++i) {
                const shadow_triangle& tri = frame.shadow_triangles[i];
                projected[i] = project_shadow_triangle(map, map.view.projection, tri.v[0], tri.v[1], tri.v[2]);
            }
        }
    };
    constexpr std::size_t projection_run = 4096;
    if (total <= projection_run) {
        project_run(0, total);
    } else {
        const int project_jobs = static_cast<int>(std::min<std::size_t>((total + projection_run - 1) / projection_run, 1u << 20));
        run_shadow_jobs(project_jobs, perf, [&](int k) {
            project_run(total * static_cast<std::size_t>(k) / static_cast<std::size_t>(project_jobs),
                        total * (static_cast<std::size_t>(k) + 1) / static_cast<std::size_t>(project_jobs));
        });
    }
    const std::size_t scratch_size = shadow_window_scratch_size(res);
    spare.bounds_scratch.resize(scratch_size * static_cast<std::size_t>(job_count * bands));
    spare.bands_drawn.assign(static_cast<std::size_t>(job_count * (bands - 1)), 0);
    int rows_at[65];  // band_row of bands 0 to `bands`, which is at most 64
    for (int band = 0; band <= bands; ++band) rows_at[band] = band_row(band);
    // Calls fn(band) for every band whose rows p draws in.
    const auto bands_of = [&](const projected_shadow_triangle& p, auto&& fn) {
        if (!p.drawn) return;
        int band = static_cast<int>(static_cast<std::int64_t>(p.y0) * bands / res);
        while (rows_at[band + 1] <= p.y0) ++band;
        for (; band < bands && rows_at[band] <= p.y1; ++band) fn(band);
    };

    // The depth of the triangles that stood still, kept from the last frames (still_shadow_cache).
    still_shadow_cache& kept = spare.still;
    const still_use still = plan_still_shadows(kept, projected, res, map_counts);
    const std::size_t band_items = static_cast<std::size_t>(job_count * bands);
    std::vector<unsigned char>& touched = spare.band_touched;
    touched.assign(band_items, 0);
    if (still != still_use::none) {
        for (int j = 0; j < job_count; ++j) {
            const std::size_t first = map_firsts[static_cast<std::size_t>(j)];
            for (std::size_t i = first; i < first + map_counts[static_cast<std::size_t>(j)]; ++i) {
                if (kept.still[i]) continue;
                bands_of(projected[i], [&](int band) { touched[static_cast<std::size_t>(j * bands + band)] = 1; });
            }
        }
    }
    if (still == still_use::build) {
        kept.source.assign(projected.begin(), projected.end());
        kept.depth.resize(static_cast<std::size_t>(job_count));
        kept.bounds.resize(static_cast<std::size_t>(job_count));
        for (int j = 0; j < job_count; ++j) {
            // Every band fills its rows below.
            kept.depth[static_cast<std::size_t>(j)].resize(static_cast<std::size_t>(res) * static_cast<std::size_t>(res));
            kept.bounds[static_cast<std::size_t>(j)].resize(shadow_window_bounds_size(res, res));
        }
        kept.band_zero.assign(band_items, 0);
        kept.bounds_kept.assign(band_items, 0);
        kept.built = true;
    }
    // Bands the costliest first: the scene's triangles crowd some rows of a map, and such a band
    // taken last held the other workers idle while it was drawn. A band's cost is guessed from the
    // texels its triangles' boxes cover on its rows, plus its rows' own (clearing, bounds). The
    // order changes only which thread draws a band, never its bytes.
    std::vector<band_estimate>& order = spare.band_order;
    order.resize(static_cast<std::size_t>(job_count * bands));
    for (int item = 0; item < job_count * bands; ++item) {
        const int band = item % bands;
        order[static_cast<std::size_t>(item)] = {
            static_cast<std::uint64_t>(rows_at[band + 1] - rows_at[band]) * static_cast<std::uint64_t>(res) / 4u, item};
    }
    for (int j = 0; j < job_count; ++j) {
        const shadow_job& job = frame.shadow_jobs[static_cast<std::size_t>(j)];
        if (job.map < 0 || static_cast<std::size_t>(job.map) >= frame.shadow_maps.size()) continue;
        const projected_shadow_triangle* run = projected.data() + map_firsts[static_cast<std::size_t>(j)];
        band_estimate* costs = order.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(bands);
        for (std::size_t i = 0; i < map_counts[static_cast<std::size_t>(j)]; ++i) {
            const projected_shadow_triangle& p = run[i];
            // Over the kept depth only the moved triangles are drawn.
            if (still == still_use::use && kept.still[map_firsts[static_cast<std::size_t>(j)] + i]) continue;
            const std::uint64_t row_cost = static_cast<std::uint64_t>(p.x1 - p.x0) + 17u;
            bands_of(p, [&](int band) {
                const int top = std::max(p.y0, rows_at[band]);
                const int bottom = std::min(p.y1 + 1, rows_at[band + 1]);
                costs[band].cost += static_cast<std::uint64_t>(bottom - top) * row_cost;
            });
        }
    }
    std::sort(order.begin(), order.end(), [](const band_estimate& a, const band_estimate& b) {
        return a.cost != b.cost ? a.cost > b.cost : a.item < b.item;
    });
    // The side items come after the bands guessed above the mean, before the light ones.
    std::uint64_t cost_sum = 0;
    for (const band_estimate& e : order) cost_sum += e.cost;
    int heavy = 0;
    while (heavy < job_count * bands &&
           order[static_cast<std::size_t>(heavy)].cost * static_cast<std::uint64_t>(job_count * bands) > cost_sum) {
        ++heavy;
    }
    const int side_count = side.call != nullptr ? std::max(side.count, 0) : 0;
    const int follow_count = side.follow != nullptr ? std::max(side.follow_count, 0) : 0;
    // The following items wait for every band and side item: those were all taken before them
    // (a job hands its items out in order), so whoever runs them is at work and never waits.
    const int leading = job_count * bands + side_count;
    std::atomic<int> bands_left{job_count * bands};
    std::atomic<int> side_left{side_count};
    std::atomic<int> maps_done{0};
    const auto maps_ready = [&] {
        for (const shadow_job& job : frame.shadow_jobs) {
            if (job.map < 0 || static_cast<std::size_t>(job.map) >= frame.shadow_maps.size()) continue;
            frame.shadow_maps[static_cast<std::size_t>(job.map)].ready = true;
        }
    };
    if (side_count == 0 && side.finish != nullptr) side.finish(side.context);
    if (job_count * bands == 0) maps_ready();
    // Whoever ends the last leading item opens the way for the following ones.
    std::atomic<int> leading_left{leading};
    const auto leading_done = [&] {
        if (leading_left.fetch_sub(1, std::memory_order_acq_rel) == 1) open_gate(maps_done);
    };
    if (leading == 0) open_gate(maps_done);
    const auto draw_band = [&](int slot) {
        const int item = order[static_cast<std::size_t>(slot < heavy ? slot : slot - side_count)].item;
        const int j = item / bands;
        const int band = item % bands;
        const shadow_job& job = frame.shadow_jobs[static_cast<std::size_t>(j)];
        if (job.map < 0 || static_cast<std::size_t>(job.map) >= frame.shadow_maps.size()) return;
        shadow_map& map = frame.shadow_maps[static_cast<std::size_t>(job.map)];
        const int row_begin = band_row(band);
        const int row_end = band_row(band + 1);
        const std::size_t width = static_cast<std::size_t>(map.width);
        const std::size_t first_texel = static_cast<std::size_t>(row_begin) * width;
        const std::size_t texels = static_cast<std::size_t>(row_end - row_begin) * width;
        const std::size_t first = map_firsts[static_cast<std::size_t>(j)];
        const projected_shadow_triangle* run = projected.data() + first;
        const std::size_t count = map_counts[static_cast<std::size_t>(j)];
        const bool moved_here = touched[static_cast<std::size_t>(item)] != 0;
        float* kept_depth = still != still_use::none ? kept.depth[static_cast<std::size_t>(j)].data() : nullptr;
        float* kept_rows = kept_depth != nullptr ? kept_depth + first_texel : nullptr;
        // The map's triangles that `take(i)` keeps and that reach the band's rows, in list order.
        const auto draw_rows = [&](float* depth, auto&& take) {
            for (std::size_t i = 0; i < count; ++i) {
                if (!take(first + i) || run[i].y1 < row_begin || run[i].y0 >= row_end) continue;
                rasterize_projected_rows(depth, width, run[i], row_begin, row_end);
            }
        };
        const auto is_still = [&](std::size_t i) { return kept.still[i] != 0; };
        if (still == still_use::build) {
            std::fill_n(kept_rows, texels, infinity);
            draw_rows(kept_depth, is_still);
            kept.band_zero[static_cast<std::size_t>(item)] =
                std::any_of(kept_rows, kept_rows + texels, [](float d) { return d == 0.0f; }) ? 1 : 0;
        }
        if (kept_rows != nullptr && !(moved_here && kept.band_zero[static_cast<std::size_t>(item)])) {
            std::copy_n(kept_rows, texels, map.depth.data() + first_texel);
            if (moved_here) draw_rows(map.depth.data(), [&](std::size_t i) { return !is_still(i); });
        } else {
            std::fill_n(map.depth.data() + first_texel, texels, infinity);
            draw_rows(map.depth.data(), [](std::size_t) { return true; });
        }
        float* scratch = spare.bounds_scratch.data() + scratch_size * static_cast<std::size_t>(item);
        // The bounds of the band's own block rows read its rows alone: where nothing moved there
        // they are the kept depth's.
        const int own_first = first_block_row(band);
        const int own_end = std::max(own_first, end_block_row(band));
        const std::size_t across = 2u * static_cast<std::size_t>(shadow_bounds_blocks(map.width));
        const std::size_t own_at = static_cast<std::size_t>(own_first) * across;
        const std::size_t own_floats = static_cast<std::size_t>(own_end - own_first) * across;
        if (kept_rows != nullptr && !moved_here && kept.bounds_kept[static_cast<std::size_t>(item)]) {
            std::copy_n(kept.bounds[static_cast<std::size_t>(j)].data() + own_at, own_floats, map.window_bounds.data() + own_at);
        } else {
            fill_shadow_window_bounds(map, own_first, own_end, scratch);
            if (kept_rows != nullptr && !moved_here) {
                std::copy_n(map.window_bounds.data() + own_at, own_floats, kept.bounds[static_cast<std::size_t>(j)].data() + own_at);
                kept.bounds_kept[static_cast<std::size_t>(item)] = 1;
            }
        }
        // The boundaries above and below: the second band to finish fills what lies across.
        for (const int boundary : {band - 1, band}) {
            if (boundary < 0 || boundary >= bands - 1) continue;
            std::atomic_ref<int> drawn(spare.bands_drawn[static_cast<std::size_t>(j * (bands - 1) + boundary)]);
            if (drawn.fetch_add(1, std::memory_order_acq_rel) == 1) {
                fill_shadow_window_bounds(map, end_block_row(boundary), first_block_row(boundary + 1), scratch);
            }
        }
    };
    run_shadow_jobs(
        leading + follow_count, perf,
        [&](int slot) {
            if (slot >= leading) {
                wait_for_gate(maps_done);
                side.follow(side.context, slot - leading);
                return;
            }
            if (slot >= heavy && slot < heavy + side_count) {
                side.call(side.context, slot - heavy);
                if (side_left.fetch_sub(1, std::memory_order_acq_rel) == 1 && side.finish != nullptr) {
                    side.finish(side.context);
                }
            } else {
                draw_band(slot);
                if (bands_left.fetch_sub(1, std::memory_order_acq_rel) == 1) maps_ready();
            }
            leading_done();
        },
        follow_count > 0 ? side.workers : 0);
    return true;
}

std::size_t shadow_window_scratch_size(int width) { return 2 * static_cast<std::size_t>(std::max(width, 0)); }

void fill_shadow_window_bounds(shadow_map& map, int block_row_begin, int block_row_end, float* scratch) {
    const int w = map.width, h = map.height;
    if (w <= 0 || h <= 0) return;
    const int reach = shadow_map_window_reach(w);
    const int across = shadow_bounds_blocks(w);
    std::vector<float> own;
    if (scratch == nullptr) {
        own.resize(shadow_window_scratch_size(w));
        scratch = own.data();
    }
    // Each column's bounds over the rows every window of the block row reaches, then each block's
    // over the columns its windows reach: the union of its texels' windows, cut to the map.
    float* __restrict lo = scratch;
    float* __restrict hi = scratch + w;
    const float* depth = map.depth.data();
    for (int block_row = block_row_begin; block_row < block_row_end; ++block_row) {
        const int top = block_row * shadow_bounds_block;
        const int r0 = std::max(top - reach, 0);
        const int r1 = std::min(top + shadow_bounds_block - 1 + reach, h - 1);
        for (int c = 0; c < w; ++c) {
            const float v = depth[static_cast<std::size_t>(r0) * w + c];
            lo[c] = v == v ? v : -infinity;
            hi[c] = v == v ? v : infinity;
        }
        for (int r = r0 + 1; r <= r1; ++r) {
            const float* line = depth + static_cast<std::size_t>(r) * w;
            for (int c = 0; c < w; ++c) {
                const float v = line[c];
                const float vl = v == v ? v : -infinity;
                const float vh = v == v ? v : infinity;
                lo[c] = vl < lo[c] ? vl : lo[c];
                hi[c] = vh > hi[c] ? vh : hi[c];
            }
        }
        float* out = map.window_bounds.data() + 2 * static_cast<std::size_t>(block_row) * across;
        for (int block = 0; block < across; ++block) {
            const int left = block * shadow_bounds_block;
            const int c0 = std::max(left - reach, 0);
            const int c1 = std::min(left + shadow_bounds_block - 1 + reach, w - 1);
            float low = lo[c0], high = hi[c0];
            for (int c = c0 + 1; c <= c1; ++c) {
                low = lo[c] < low ? lo[c] : low;
                high = hi[c] > high ? hi[c] : high;
            }
            out[2 * block] = low;
            out[2 * block + 1] = high;
        }
    }
}

shadow_map_view make_shadow_map_view(const shadow_map& map) {
    return {make_camera_basis(map.camera), core::make_screen_projection(map.width, map.height, map.camera.fov),
            make_shadow_lookup_terms(map.type, map.light_direction, map.coverage)};
}

float shadow_map_visibility(const shadow_map& map, const core::vec3& world_point) {
    if (map.depth.empty() || map.width <= 0 || map.height <= 0) return 1.0f;
    return shadow_map_visibility(map, make_shadow_map_view(map), world_point);
}

float shadow_map_visibility(const shadow_map& map, const shadow_map_view& view, const core::vec3& world_point) {
    if (map.depth.empty() || map.width <= 0 || map.height <= 0) return 1.0f;
    const core::vec3 to_light =
        core::normalize(map.type == 1 ? -map.light_direction : map.light_position - world_point);
    core::vec3 p = world_point;
    if (core::length(to_light) > 0.0001f) {
        p += to_light * std::clamp(std::max(map.coverage, 1.0f) * 0.00035f, 0.001f, 0.006f);
    }
    const core::vec3 v = world_to_camera(p, view.basis);
    if (map.camera.near >= v.z) return 1.0f;

    const float f = view.projection.focal;
    const float aspect = view.projection.aspect;
    const float z = std::max(0.0001f, v.z);
    const int sx = trunc_to_int((f * v.x / aspect / z + 1.0f) * 0.5f * static_cast<float>(map.width));
    const int sy = trunc_to_int((1.0f - f * v.y / z) * 0.5f * static_cast<float>(map.height));

    const int k = shadow_map_window_reach(map.width);
    const float bias = 0.004f / std::max(map.coverage, 1.0f) + 0.006f;
    const std::int64_t r0 = std::max<std::int64_t>(std::int64_t{sy} - k, 0);
    const std::int64_t r1 = std::min<std::int64_t>(std::int64_t{sy} + k, map.height - 1);
    const std::int64_t c0 = std::max<std::int64_t>(std::int64_t{sx} - k, 0);
    const std::int64_t c1 = std::min<std::int64_t>(std::int64_t{sx} + k, map.width - 1);
    int taps = 0;
    int lit = 0;
    for (std::int64_t row = r0; row <= r1; ++row) {
        const float* depth = map.depth.data() + row * map.width;
        for (std::int64_t col = c0; col <= c1; ++col) {
            ++taps;
            if (depth[col] + bias >= v.z) ++lit;
        }
    }
    if (taps == 0) return 1.0f;
    return static_cast<float>(lit) / static_cast<float>(taps);
}

bool bvh_any_hit(const render_frame_state& frame, const core::vec3& origin, const core::vec3& dir, float max_t) {
    if (frame.bvh_nodes.empty() || !(max_t > 0.0f)) return false;
    ray_setup ray;
    ray.origin = origin;
    const float d[3] = {dir.x, dir.y, dir.z};
    for (int a = 0; a < 3; ++a) {
        ray.parallel[a] = std::fabs(d[a]) < 1e-7f;
        ray.inv[a] = ray.parallel[a] ? 0.0f : 1.0f / d[a];
    }
    const std::size_t node_count = frame.bvh_nodes.size();
    float entry = 0.0f;
    if (!hit_box(ray, frame.bvh_nodes[0], max_t, entry)) return false;

    struct pending {
        int node;
        float entry;
    };
    pending stack[64];
    int top = 0;
    stack[top++] = {0, entry};
    while (top > 0) {
        const pending item = stack[--top];
        if (item.entry > max_t) continue;
        const bvh_node& node = frame.bvh_nodes[static_cast<std::size_t>(item.node)];
        if (node.left >= 0 || node.right >= 0) {
            float el = 0.0f;
            float er = 0.0f;
            const bool hl = node.left >= 0 && static_cast<std::size_t>(node.left) < node_count &&
                            hit_box(ray, frame.bvh_nodes[static_cast<std::size_t>(node.left)], max_t, el);
            const bool hr = node.right >= 0 && static_cast<std::size_t>(node.right) < node_count &&
                            hit_box(ray, frame.bvh_nodes[static_cast<std::size_t>(node.right)], max_t, er);
            // Farther child first so the nearer one is popped next.
            pending first{-1, 0.0f};
            pending second{-1, 0.0f};
            if (hl && hr) {
                if (el <= er) {
                    first = {node.right, er};
                    second = {node.left, el};
                } else {
                    first = {node.left, el};
                    second = {node.right, er};
                }
            } else if (hl) {
                second = {node.left, el};
            } else if (hr) {
                second = {node.right, er};
            }
            if (first.node >= 0 && top < 64) stack[top++] = first;
            if (second.node >= 0 && top < 64) stack[top++] = second;
            continue;
        }
        const auto begin = static_cast<std::size_t>(std::max(node.first, 0));
        const std::size_t end =
            std::min(frame.bvh_indices.size(), begin + static_cast<std::size_t>(std::max(node.count, 0)));
        for (std::size_t i = begin; i < end; ++i) {
            const int tri = frame.bvh_indices[i];
            if (tri < 0 || static_cast<std::size_t>(tri) >= frame.ray_triangles.size()) continue;
            if (hit_triangle(frame.ray_triangles[static_cast<std::size_t>(tri)], origin, dir, max_t)) return true;
        }
    }
    return false;
}

bool trace_shadow_ray(const render_frame_state& frame, const core::vec3& point, const core::vec3& light_sample,
                      render_perf_breakdown* perf) {
    add_atomic(perf, &render_perf_breakdown::shadow_rays, 1);
    const core::vec3 v = light_sample - point;
    const float dist = core::length(v);
    if (!(dist > 0.0001f)) return false;
    const core::vec3 dir = v / dist;
    const float max_t = std::max(dist - std::max(dist * 0.0025f, 0.01f), 0.0f);
    return bvh_any_hit(frame, point, dir, max_t);
}

float traced_point_visibility(const render_frame_state& frame, const shadow_map& map, const core::vec3& p,
                              render_perf_breakdown* perf) {
    if (frame.ray_triangles.empty()) return 1.0f;
    core::vec3 d = p - map.light_position;
    const float dist = core::length(d);
    if (!(dist > 0.0001f)) return 1.0f;
    d /= dist;
    const core::vec3 up = std::fabs(d.y) > 0.95f ? core::vec3{0.0f, 0.0f, 1.0f} : core::vec3{0.0f, 1.0f, 0.0f};
    const core::vec3 t = core::normalize(core::cross(up, d));
    const core::vec3 b = core::normalize(core::cross(d, t));
    const float r = std::clamp(map.coverage * 0.0125f, 0.03f, 0.12f);
    const core::vec3 s0 = map.light_position;
    const core::vec3 t_plus = s0 + t * r;
    const core::vec3 t_minus = s0 - t * r;
    const core::vec3 b_plus = s0 + b * r;
    const core::vec3 b_minus = s0 - b * r;

    const int h0 = trace_shadow_ray(frame, p, s0, perf) ? 1 : 0;
    const int parity = (floor_to_int(p.z * 71.0f) ^ floor_to_int(p.y * 53.0f) ^ floor_to_int(p.x * 37.0f)) & 1;
    const int h1 = trace_shadow_ray(frame, p, parity == 1 ? t_minus : t_plus, perf) ? 1 : 0;
    if (h0 == h1) return 1.0f - static_cast<float>(h0);
    add_atomic(perf, &render_perf_breakdown::shadow_extra_rays, 3);
    const int h2 = trace_shadow_ray(frame, p, parity == 1 ? t_plus : t_minus, perf) ? 1 : 0;
    const int h3 = trace_shadow_ray(frame, p, b_plus, perf) ? 1 : 0;
    const int h4 = trace_shadow_ray(frame, p, b_minus, perf) ? 1 : 0;
    return 1.0f - static_cast<float>(h0 + h1 + h2 + h3 + h4) / 5.0f;
}

float frame_shadow_visibility(const render_frame_state& frame, int light_index, const core::vec3& world_point,
                              render_perf_breakdown* perf) {
    if (frame.shadow_maps.empty() || light_index < 0) return 1.0f;
    for (const shadow_map& map : frame.shadow_maps) {
        if (!map.ready || map.light_index != light_index) continue;
        if (map.type == 0) return traced_point_visibility(frame, map, world_point, perf);
        if (map.has_view) return shadow_map_visibility(map, map.view, world_point);
        return shadow_map_visibility(map, world_point);
    }
    return 1.0f;
}

float shadow_visibility(const scene& sc, const render_frame_state& frame, int light_index,
                        const core::vec3& world_point, render_perf_breakdown* perf) {
    if (!sc.shadows || sc.shadow_type != 1) return 1.0f;
    return frame_shadow_visibility(frame, light_index, world_point, perf);
}

float shadow_visibility_callback(const void* context, int light_index, const core::vec3& world_point,
                                 render_perf_breakdown* perf) {
    const auto* ctx = static_cast<const frame_context*>(context);
    if (ctx == nullptr || ctx->renderer == nullptr || ctx->frame == nullptr) return 1.0f;
    return frame_shadow_visibility(*ctx->frame, light_index, world_point, perf);
}

}  // namespace velmar::gamedev::renderer
