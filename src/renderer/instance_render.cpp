/*
 * Turns one mesh instance into triangle commands for a render back end. render_instance drops
 * lights out of reach, settles an instance_plan, tests the bounds, moves the vertices to world
 * space, lights them and moves them to camera space; then it culls, clips and submits triangles.
 * Vertex and triangle passes may be split over the worker pool, but commands are submitted from
 * the calling thread in pass order. The working buffers belong to a per-thread scratch that the
 * next instance overwrites, so commands may point only at data that lives longer.
 */
#include "renderer/instance_render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "core/worker_pool.h"
#include "renderer/camera.h"
#include "renderer/float_clamp.h"
#include "renderer/material_state.h"
#include "renderer/near_plane_clip.h"
#include "renderer/render_backend.h"
#include "renderer/render_perf_breakdown.h"
#include "renderer/scene_renderer.h"
#include "renderer/transform.h"
#include "renderer/triangle_preparation.h"

namespace velmar::gamedev::renderer {

namespace {

using clock = std::chrono::steady_clock;

// Counts in nanoseconds and divides as double, so fractions survive: 1,500,000 ns gives 1.5.
double ms_between(clock::time_point start, clock::time_point end) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()) / 1000000.0;
}

// Times are taken only when a breakdown wants them, once a pass: never per triangle.
struct stopwatch {
    // When false, no clock is read at all and ms() returns 0.
    bool on = false;
    clock::time_point start{};

    explicit stopwatch(bool enabled) : on(enabled) {
        if (on) start = clock::now();
    }
    void restart() {
        if (on) start = clock::now();
    }
    // Reads the time since the last start without stopping, so it may be asked more than once.
    double ms() const { return on ? ms_between(start, clock::now()) : 0.0; }
};

// Saturates instead of wrapping. The sum is formed in 64 bits: a field at 4294967290 plus 10 stays
// at 4294967295, where 32-bit addition would give 4. A single amount counts for at most
// 2147483647.
void add_stat(std::uint32_t& field, std::uint64_t amount) {
    const std::uint64_t sum = std::uint64_t{field} + std::min<std::uint64_t>(amount, 2147483647u);
    field = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, 0xffffffffu));
}

// The clamp comes before the cast because converting a float outside the byte range is undefined.
// The fraction is cut off: 101 * 0.5 gives 50.
std::uint8_t scale_byte(std::uint8_t c, float factor) {
    return static_cast<std::uint8_t>(clamp_nan_low(static_cast<float>(c) * factor, 0.0f, 255.0f));
}

// Multiplies two alphas where 255 stands for 1, rounding down: 128 by 128 gives 64, and 255 leaves
// the other value unchanged.
std::uint8_t scale_alpha(std::uint8_t a, std::uint8_t by) {
    return static_cast<std::uint8_t>(static_cast<unsigned>(a) * by / 255u);
}

// vertex_count must not be negative, since it is compared as unsigned. With no vertices each
// triangle is refused.
bool indices_valid(const triangle& t, int vertex_count) {
    const auto n = static_cast<std::uint32_t>(vertex_count);
    return t.indices[0] < n && t.indices[1] < n && t.indices[2] < n;
}

// What every triangle of one instance shares.
struct instance_plan {
    // 0 for shading model 1, 1 for model 2, and 2 for any other. Mode 0 also turns vertex lighting
    // into one result per face.
    int specular_mode = 2;
    // Borrowed from the scene; lit commands carry the same pointer.
    const core::pixel_data* phong_image = nullptr;
    bool fake_phong = false;
    bool fake_phong_per_vertex = false;
    // Product of the scene's and the mesh's intensity, or 0 when fake_phong is off.
    float fake_phong_strength = 0.0f;
    // Also true when per_face_lighting is, so the lighting pass has to check both.
    bool per_vertex_lighting = false;
    bool per_face_lighting = false;
    // May be true while the scene's lighting is off, which is why the triangle pass tests
    // active_lighting as well.
    bool per_pixel_lighting = false;
    bool has_material = false;
    // The instance brings a shader but no material; with both, the material wins.
    bool shader_only = false;
    bool blended = false;
    // Never true together with plain_commands, and both are false without a back end.
    bool lit_commands = false;
    bool plain_commands = false;
};

// The function form of shadow visibility, bound once per instance.
struct visibility_binding {
    // Borrowed pointers: the binding must outlive the callable that holds its address.
    const scene* sc;
    const render_frame_state* frame;
    render_perf_breakdown* perf;
};

// Writes the world-space copy of one vertex and leaves the source mesh untouched, so many
// instances can share it. It touches only `out`, which lets ranges of vertices run side by side.
void transform_vertex(const vertex_pcu& in, vertex_pcu& out, const mesh_instance& inst, const rotation_terms& rot,
                      const camera& cam) {
    out = in;
    const transform& t = inst.transform;
    out.position = transform_point(in.position, t, rot);
    // The camera pass later replaces position, and flat lighting then still finds the world
    // position here.
    out.base_position = out.position;
    core::vec3 n = in.normal;
    // Normals take the inverse scale, before the rotation, to stay at right angles to a stretched
    // surface: under scale (2, 1, 1), (0.707, 0.707, 0) becomes (0.354, 0.707, 0), normalized
    // (0.447, 0.894, 0). An axis scaled to zero is left alone to avoid a division by zero.
    if (t.scale.x != 0.0f) n.x /= t.scale.x;
    if (t.scale.y != 0.0f) n.y /= t.scale.y;
    if (t.scale.z != 0.0f) n.z /= t.scale.z;
    n = rotate_xyz(n, rot);
    n = core::normalize(n);
    // For a double-sided instance a normal facing away from the camera is turned round, so that
    // the visible side is the one lit.
    if (inst.double_sided && core::dot(cam.position - out.position, n) < 0.0f) n = -n;
    out.normal = n;
    out.base_normal = n;
    out.color.a = scale_alpha(in.color.a, inst.alpha);
}

// Runs fn over [0, count) on this thread, or split into ranges on the pool when the policy
// grants several workers; the pass's statistics go into perf.
template <typename Fn>
void run_vertex_pass(int count, instance_scratch& scratch, render_perf_breakdown* perf, Fn&& fn) {
    // Ranges may run at the same time, so fn must write only inside the range it is given.
    // serial_passes forces the whole pass onto this thread.
    const int workers = scratch.serial_passes ? 1 : choose_parallel_workers(count, 384, renderer_parallel_policy);
    if (workers <= 1) {
        fn(0, count);
        return;
    }
    // The ranges live in this thread's scratch and hold only until its next split. Workers get the
    // data pointer taken here, because asking for the scratch on their own thread would give a
    // different one.
    const std::vector<index_range>& ranges = split_into_ranges(count, workers);
    record_scratch_statistics(scratch, perf);
    core::worker_pool& pool = core::worker_pool::instance();
    pool.ensure_threads(workers - 1);
    core::parallel_for_stats stats;
    const index_range* items = ranges.data();
    // The job holds fn by reference and the ranges by pointer, so both must stay valid until the
    // last range has run.
    pool.parallel_for(
        static_cast<int>(ranges.size()), [items, &fn](int i) { fn(items[i].begin, items[i].end); }, &stats);
    if (perf == nullptr) return;
    // The serial path has already returned, so these counters cover pooled passes only.
    add_count(perf->threaded_vertices, static_cast<std::uint64_t>(count));
    add_count(perf->vertex_jobs, ranges.size());
    add_count(perf->parallel_jobs, ranges.size());
    perf->max_workers = std::max(perf->max_workers, workers);
    record_pool_statistics(perf, stats);
}

// Blends the four pixels around (x, y) and writes the first three channels in 0 to 255. At x =
// 2.25 column 2 weighs 0.75 and column 3 weighs 0.25. The image must hold at least one pixel of 4
// bytes.
void bilinear_sample(const core::pixel_data& img, float x, float y, float out[3]) {
    const float cx = clamp_nan_low(x, 0.0f, static_cast<float>(img.width - 1));
    const float cy = clamp_nan_low(y, 0.0f, static_cast<float>(img.height - 1));
    const int x0 = static_cast<int>(std::floor(cx));
    const int y0 = static_cast<int>(std::floor(cy));
    // On the last column or row the neighbour is the pixel itself, so no read goes past the image.
    const int x1 = std::min(x0 + 1, img.width - 1);
    const int y1 = std::min(y0 + 1, img.height - 1);
    const float fx = cx - static_cast<float>(x0);
    const float fy = cy - static_cast<float>(y0);
    const std::size_t w = static_cast<std::size_t>(img.width);
    // The row offset is multiplied as size_t, so a large image does not overflow int.
    const std::uint8_t* p00 = img.pixels + (static_cast<std::size_t>(y0) * w + static_cast<std::size_t>(x0)) * 4;
    const std::uint8_t* p10 = img.pixels + (static_cast<std::size_t>(y0) * w + static_cast<std::size_t>(x1)) * 4;
    const std::uint8_t* p01 = img.pixels + (static_cast<std::size_t>(y1) * w + static_cast<std::size_t>(x0)) * 4;
    const std::uint8_t* p11 = img.pixels + (static_cast<std::size_t>(y1) * w + static_cast<std::size_t>(x1)) * 4;
    for (int k = 0; k < 3; ++k) {
        const float top = static_cast<float>(p00[k]) + (static_cast<float>(p10[k]) - static_cast<float>(p00[k])) * fx;
        const float bottom =
            static_cast<float>(p01[k]) + (static_cast<float>(p11[k]) - static_cast<float>(p01[k])) * fx;
        out[k] = top + (bottom - top) * fy;
    }
}

}  // namespace

// Fills `order` with the mean camera-space z of each usable triangle, to be sorted by depth.
// camera_vertices must already hold camera positions, where a larger z is farther away.
void order_blended_triangles(const mesh& m, const vertex_pcu* camera_vertices, int vertex_count,
                             std::vector<triangle_order_key>& order) {
    order.clear();
    order.reserve(m.triangles.size());
    for (std::size_t i = 0; i < m.triangles.size(); ++i) {
        const triangle& t = m.triangles[i];
        // Left out of the list, so `order` can be shorter than the mesh's triangle list and must
        // be walked by its own size.
        if (!indices_valid(t, vertex_count)) continue;
        const float depth = (camera_vertices[t.indices[1]].position.z + camera_vertices[t.indices[0]].position.z +
                             camera_vertices[t.indices[2]].position.z) *
                            0.33333334f;
        order.push_back(triangle_order_key{i, depth});
    }
    // Only depth is compared and std::sort is not stable, so triangles of equal depth may end up
    // in either order.
    std::sort(order.begin(), order.end(), [](const triangle_order_key& a, const triangle_order_key& b) {
        return depth_greater(a.depth, b.depth);
    });
}

namespace {
// A scratch lent to this thread; null means the thread uses its own.
thread_local instance_scratch* scratch_in_use = nullptr;
}  // namespace

// The thread's own scratch is made on first need and kept until the thread ends, so its buffers
// keep their capacity from one instance to the next.
instance_scratch& thread_instance_scratch() {
    if (scratch_in_use != nullptr) return *scratch_in_use;
    thread_local instance_scratch scratch;
    return scratch;
}

// Returns the scratch that was set before, so the caller can put it back when done; passing null
// returns to the thread's own. The pointer is not owned and must stay valid while it is set.
instance_scratch* use_instance_scratch(instance_scratch* scratch) {
    instance_scratch* const previous = scratch_in_use;
    scratch_in_use = scratch;
    return previous;
}

// Estimates memory from capacities and fixed sizes per element: 100 world and 100 camera vertices
// count as 12,000 bytes. Only lights, vertices, ranges and the triangle order enter the sum.
std::uint64_t record_scratch_statistics(instance_scratch& scratch, render_perf_breakdown* perf) {
    const std::uint64_t bytes = std::uint64_t{scratch.lights.capacity()} * 96 +
                                (std::uint64_t{scratch.world_vertices.capacity()} +
                                 std::uint64_t{scratch.camera_vertices.capacity()}) *
                                    60 +
                                std::uint64_t{scratch.ranges.capacity()} * 8 +
                                std::uint64_t{scratch.triangle_order.capacity()} * 16;
    scratch.peak_bytes = std::max(scratch.peak_bytes, bytes);
    if (perf != nullptr) {
        // Kept as a maximum, because one breakdown may take in many calls and the largest is
        // wanted, not the last.
        perf->scratch_bytes = std::max(perf->scratch_bytes, clamp_count(bytes));
        perf->scratch_peak_bytes = std::max(perf->scratch_peak_bytes, clamp_count(scratch.peak_bytes));
    }
    return bytes;
}

// Cuts [0, item_count) into consecutive ranges whose sizes differ by at most one. 10 items in 4
// parts give [0, 3), [3, 6), [6, 8) and [8, 10). The result is this thread's scratch buffer,
// overwritten by the next call.
const std::vector<index_range>& split_into_ranges(int item_count, int parts) {
    std::vector<index_range>& ranges = thread_instance_scratch().ranges;
    const int p = std::max(parts, 1);
    ranges.clear();
    ranges.reserve(static_cast<std::size_t>(p));
    const int n = std::max(item_count, 0);
    const int q = n / p;
    const int r = n % p;
    int begin = 0;
    for (int i = 0; i < p; ++i) {
        // The first r ranges take one item of the remainder each. With fewer items than parts the
        // later sizes are zero and are not stored, so there may be fewer ranges than asked for.
        const int size = q + (i < r ? 1 : 0);
        if (size > 0) ranges.push_back(index_range{begin, begin + size});
        begin += size;
    }
    return ranges;
}

// A cautious test: true means the light may reach the box, false that its range ends before the
// sphere around it. It reads the box's size and center, which must therefore be in step with min
// and max.
bool light_affects_bounds(const PreparedLight& light, const aabb& box) {
    // Written as negated comparisons so that a NaN bound, like an inverted box, counts as reached
    // instead of losing its light.
    if (!(box.max.x >= box.min.x) || !(box.max.y >= box.min.y) || !(box.max.z >= box.min.z)) return true;
    // Directional lights have no distance to test, and a range this close to zero is not used as a
    // limit.
    if (light.is_directional || light.range <= 0.0001f) return true;
    // Half the diagonal is the radius of the sphere around the box. A 2 by 2 by 2 box has about
    // 1.732, so a light of range 5 is kept up to about 6.732 from the centre.
    return core::length(light.position - box.center) <= core::length(box.size) * 0.5f + light.range;
}

// Reads an image as a map of directions, longitude across and latitude down, and returns a
// smoothed colour in 0 to 1. Without pixels the result is white, which leaves a multiplied colour
// unchanged.
core::vec3 sample_phong_lut(const core::pixel_data* image, const core::vec3& direction) {
    if (!core::has_pixels(image)) return {1.0f, 1.0f, 1.0f};
    const float len = core::length(direction);
    // A direction of almost no length cannot be normalized and is read as +z.
    const core::vec3 d = len <= 1e-5f ? core::vec3{0.0f, 0.0f, 1.0f} : direction / len;
    // +x gives u 0.5 and +z gives 0.75; below, v is 0 for straight up, 0.5 for level and 1 for
    // straight down. The clamp to [-1, 1] keeps rounding from pushing asin out of its domain.
    const float u = std::atan2(d.z, d.x) / 6.2831855f + 0.5f;
    const float v = clamp_nan_low(0.5f - std::asin(std::clamp(d.y, -1.0f, 1.0f)) / 3.1415927f, 0.0f, 1.0f);
    // Taking off the floor wraps u, so 1 becomes 0 and both ends of the turn read the same column.
    const float x = (u - std::floor(u)) * static_cast<float>(image->width - 1);
    const float y = v * static_cast<float>(image->height - 1);
    static constexpr float weights[3][3] = {{1.0f, 2.0f, 1.0f}, {2.0f, 4.0f, 2.0f}, {1.0f, 2.0f, 1.0f}};
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            float s[3];
            // Taps lie three quarters of a pixel apart. Those beyond an edge are clamped by
            // bilinear_sample, so they do not wrap to the other side.
            bilinear_sample(*image, x + static_cast<float>(j) * 0.75f, y + static_cast<float>(i) * 0.75f,
                                         s);
            const float w = weights[i + 1][j + 1];
            for (int k = 0; k < 3; ++k) sum[k] += s[k] * w;
        }
    }
    // The nine weights add up to 16, and 255 brings the bytes to 0 to 1.
    return {sum[0] / 16.0f / 255.0f, sum[1] / 16.0f / 255.0f, sum[2] / 16.0f / 255.0f};
}

// Tints the colour by the image seen along base_normal, the world normal left by transform_vertex;
// alpha stays. With strength 2 and a sample of 0.5, a channel of 200 stays 200.
void apply_fake_phong(vertex_pcu& v, const core::pixel_data* image, float strength) {
    const core::vec3 f = sample_phong_lut(image, v.base_normal);
    v.color.r = static_cast<std::uint8_t>(clamp_nan_low(strength * f.x * static_cast<float>(v.color.r), 0.0f, 255.0f));
    v.color.g = static_cast<std::uint8_t>(clamp_nan_low(strength * f.y * static_cast<float>(v.color.g), 0.0f, 255.0f));
    v.color.b = static_cast<std::uint8_t>(clamp_nan_low(strength * f.z * static_cast<float>(v.color.b), 0.0f, 255.0f));
}

// Counts into the frame's own stats and passes no light store, so a shortened light list goes into
// this thread's scratch slots.
void SceneRenderer::render_instance(const core::render_target& target, const camera& cam, const scene& sc,
                                    const mesh_instance& inst, const std::vector<PreparedLight>& prepared,
                                    render_frame_state& frame, render_perf_breakdown* perf, render_backend* backend,
                                    const frame_context& context) const {
    render_instance(target, cam, sc, inst, prepared, frame, frame.stats, nullptr, perf, backend, context);
}

// Runs the passes in a fixed order, each reading what the one before left in the scratch.
// light_store, when given, is overwritten with this instance's shortened light list, so it must
// not be reused for another instance while commands still point at it.
void SceneRenderer::render_instance(const core::render_target& target, const camera& cam, const scene& sc,
                                    const mesh_instance& inst, const std::vector<PreparedLight>& prepared,
                                    render_frame_state& frame, scene_stats& stats,
                                    std::vector<PreparedLight>* light_store, render_perf_breakdown* perf,
                                    render_backend* backend, const frame_context& context) const {
    // Without somewhere to draw nothing is counted either: this return comes before the
    // statistics.
    if (target.color == nullptr || target.color->pixels == nullptr || target.depth == nullptr ||
        target.depth->values.empty()) {
        return;
    }
    if (inst.mesh_index >= sc.meshes.size()) return;
    const mesh& m = sc.meshes[inst.mesh_index];
    const bool timed = perf != nullptr;
    instance_scratch& scratch = thread_instance_scratch();

    // Lights that cannot reach the instance's box are dropped before any vertex is lit.
    scratch.lights.clear();
    // Points at the caller's list until lights are actually filtered; with lighting off it stays
    // there.
    const std::vector<PreparedLight>* lights = &prepared;
    if (sc.active_lighting && !prepared.empty()) {
        scratch.lights.reserve(prepared.size());
        for (const PreparedLight& l : prepared) {
            if (light_affects_bounds(l, inst.world_bounds)) scratch.lights.push_back(l);
        }
        if (perf != nullptr) add_count(perf->lights_culled_by_bounds, prepared.size() - scratch.lights.size());
        lights = &scratch.lights;
    }
    record_scratch_statistics(scratch, perf);

    instance_plan plan;
    // 0 on the mesh means it has no model of its own and follows the scene.
    const int shading_model = m.shading_model != 0 ? m.shading_model : sc.default_shading_model;
    plan.specular_mode = shading_model == 1 ? 0 : (shading_model == 2 ? 1 : 2);
    // A shared owner takes precedence over the raw pointer.
    plan.phong_image = sc.fake_phong_texture_owner ? sc.fake_phong_texture_owner.get() : sc.fake_phong_texture;
    plan.fake_phong = sc.active_lighting && shading_model == 4 && has_pixels(plan.phong_image);
    plan.fake_phong_per_vertex = plan.fake_phong && !m.fake_phong_per_pixel;
    plan.fake_phong_strength = plan.fake_phong ? sc.fake_phong_intensity * m.fake_phong_intensity : 0.0f;
    bool receives_shadows = false;
    // One shadow-casting light in reach is enough, and it moves the whole instance to per-pixel
    // lighting below.
    if (sc.active_lighting && sc.shadows && sc.shadow_type == 1 && !frame.shadow_maps.empty()) {
        for (const PreparedLight& l : *lights) {
            if (l.casts_shadows && light_affects_bounds(l, inst.world_bounds)) {
                receives_shadows = true;
                break;
            }
        }
    }
    const bool forced_per_pixel = inst.per_pixel_shading || shading_model == 4 || receives_shadows;
    // Vertex and pixel lighting exclude each other, and an unlit instance has neither.
    plan.per_vertex_lighting = !inst.unlit && sc.active_lighting && !forced_per_pixel;
    plan.per_face_lighting = plan.per_vertex_lighting && plan.specular_mode == 0;
    plan.per_pixel_lighting = !inst.unlit && (forced_per_pixel || (plan.fake_phong && m.fake_phong_per_pixel));
    plan.has_material = inst.has_material();
    plan.shader_only = !plan.has_material && static_cast<bool>(inst.shader);
    // An unlit instance is blended even at alpha 255, so its triangles are sorted too.
    plan.blended = inst.alpha < 255 || inst.unlit;
    plan.lit_commands = backend != nullptr && plan.per_pixel_lighting && sc.active_lighting && !plan.shader_only;
    // Takes what the lit path does not: unlit instances, vertex and face lighting, shader-only
    // instances and scenes without active lighting.
    plan.plain_commands = backend != nullptr && !plan.lit_commands;

    // Counted before the visibility test, so an instance out of view adds to the total but not to
    // the rendered triangles.
    add_stat(stats.triangles_total, m.triangles.size());
    stopwatch cull_watch(timed);
    const bool visible = aabb_in_view(inst.world_bounds, cam, target.viewport.width, target.viewport.height);
    if (timed) perf->culling_ms += cull_watch.ms();
    if (!visible) return;
    add_stat(stats.meshes_rendered, 1);

    // Vertex pass: world space, normals, instance alpha.
    stopwatch geometry_watch(timed);
    // Passes count in int, so the vertex count is capped; indices past the cap are refused by
    // indices_valid.
    const int vertex_count = static_cast<int>(std::min<std::size_t>(m.vertices.size(), 2147483647u));
    scratch.world_vertices.resize(static_cast<std::size_t>(vertex_count));
    record_scratch_statistics(scratch, perf);
    {
        // Taken after the resize above, which may have moved the storage. From here until the pass
        // ends the buffer must not change size.
        const vertex_pcu* src = m.vertices.data();
        vertex_pcu* dst = scratch.world_vertices.data();
        // Worked out once for the instance and then read by each range.
        const rotation_terms rot = make_rotation_terms(inst.transform.rotation);
        run_vertex_pass(vertex_count, scratch, perf, [src, dst, &inst, &rot, &cam](int begin, int end) {
            for (int i = begin; i < end; ++i) transform_vertex(src[i], dst[i], inst, rot, cam);
        });
    }

    // Lighting pass.
    stopwatch lighting_watch(timed);
    const visibility_binding binding{&sc, &frame, perf};
    // Captures a single pointer to a local, so this callable serves only lighting done during this
    // call. Commands drawn later carry a callback and a context instead.
    const light_visibility visibility = [b = &binding](int index, const core::vec3& p) {
        return shadow_visibility(*b->sc, *b->frame, index, p, b->perf);
    };
    if (inst.unlit) {
        // Scales red, green and blue but not alpha: at strength 1.5 a channel of 200 would be 300
        // and is held at 255.
        const float glow = inst.glow_strength;
        for (vertex_pcu& v : scratch.world_vertices) {
            v.color.r = scale_byte(v.color.r, glow);
            v.color.g = scale_byte(v.color.g, glow);
            v.color.b = scale_byte(v.color.b, glow);
        }
    } else if (plan.per_vertex_lighting && !plan.per_face_lighting) {
        vertex_pcu* dst = scratch.world_vertices.data();
        const std::vector<PreparedLight>& ls = *lights;
        const LightingSystem& lighting_system = lighting;
        const int mode = plan.specular_mode;
        // Flat lighting is not done here because it needs the normal of a whole triangle, and
        // shared vertices have no single one. Each job changes only the vertices of its own range.
        run_vertex_pass(vertex_count, scratch, perf, [&](int begin, int end) {
            for (int i = begin; i < end; ++i) {
                vertex_pcu& v = dst[i];
                const lighting_result r = lighting_system.evaluate_prepared_shadowed(sc, ls, v.normal, v.position,
                                                                                     cam.position, visibility);
                LightingSystem::apply_lighting(v, r, mode);
            }
        });
    }
    if (timed) perf->lighting_ms += lighting_watch.ms();

    // Camera pass.
    scratch.camera_vertices.resize(static_cast<std::size_t>(vertex_count));
    record_scratch_statistics(scratch, perf);
    const camera_basis basis = make_camera_basis(cam);
    for (int i = 0; i < vertex_count; ++i) {
        vertex_pcu& v = scratch.camera_vertices[static_cast<std::size_t>(i)];
        v = scratch.world_vertices[static_cast<std::size_t>(i)];
        // Only position moves to camera space. Normal, base_position and base_normal stay in world
        // space for the lighting in the triangle pass.
        v.position = world_to_camera(v.position, basis);
    }
    // This watch started before the vertex pass, so geometry_ms also contains the time booked as
    // lighting_ms.
    if (timed) perf->geometry_ms += geometry_watch.ms();

    // Lit commands point at a light list that outlives the frame's drawing: the frame's own
    // when no light was dropped, else a copy in this thread's frame slots.
    const std::vector<PreparedLight>* command_lights = nullptr;
    if (plan.lit_commands) {
        // Filtering only removes entries, so an equal size means that nothing was dropped and the
        // caller's list can be used as it is.
        if (lights == &prepared || lights->size() == prepared.size()) {
            command_lights = &prepared;
        } else if (light_store != nullptr) {
            light_store->assign(lights->begin(), lights->end());
            command_lights = light_store;
        } else {
            if (scratch.light_lists_used == scratch.light_lists.size()) scratch.light_lists.emplace_back();
            // Each instance with a shortened list takes the next slot. The slot's address goes
            // into commands, so it must stay put when later slots are added, and light_lists_used
            // may go back to zero only once those commands are drawn.
            std::vector<PreparedLight>& slot = scratch.light_lists[scratch.light_lists_used++];
            slot.assign(lights->begin(), lights->end());
            command_lights = &slot;
        }
    }
    // Without a back end the passes still run and count triangles, but nothing is submitted.
    if (backend == nullptr && perf != nullptr) {
        add_count(perf->fallbacks, 1u);
        add_count(perf->fallback_no_backend, 1u);
    }

    // Triangle pass: mesh order, or back to front for a blended instance.
    stopwatch raster_watch(timed);
    const std::size_t triangle_count = m.triangles.size();
    const vertex_pcu* cv = scratch.camera_vertices.data();
    if (plan.blended) {
        stopwatch order_watch(timed);
        // Sorting needs the camera-space z written just above; its time is booked under culling.
        order_blended_triangles(m, cv, vertex_count, scratch.triangle_order);
        record_scratch_statistics(scratch, perf);
        if (timed) perf->culling_ms += order_watch.ms();
    }

    // An instance with neither a material nor a shader uses the shared no_command_material rather
    // than its own material field.
    const material_state& plain_material =
        (plan.has_material || plan.shader_only) ? inst.material : no_command_material;
    const fragment_shader* plain_shader = plan.shader_only ? &inst.shader : nullptr;
    const float near = cam.near;
    const core::screen_projection projection = viewport_projection(target, cam);
    // Commands refer to textures and lights that live through the frame: they hold no owners.
    static const std::shared_ptr<const core::pixel_data> no_owner;

    // Wholly at or past the plane, the clipper hands the corners on as (b, c, a): a back-facing
    // or degenerate triangle is dropped here, by the very test of the part loop, before any corner
    // is copied. (About half of a closed mesh's triangles end here.)
    auto dropped_in_front = [&](const vertex_pcu& va, const vertex_pcu& vb, const vertex_pcu& vc) -> bool {
        // A triangle with a corner in front of the plane cannot be judged yet: clipping changes
        // its corners, so the part loop decides.
        if (!(va.position.z >= near && vb.position.z >= near && vc.position.z >= near)) return false;
        // Starting from vb matches the corner order after clipping. Starting from va could round
        // the cross product differently and disagree with the later test on thin triangles.
        const core::vec3& p0 = vb.position;
        const core::vec3& p1 = vc.position;
        const core::vec3& p2 = va.position;
        const core::vec3 m_normal = core::cross(p1 - p0, p2 - p0);
        // Comes before the double-sided check, since a triangle without area is dropped for any
        // instance.
        if (core::length(m_normal) < 1e-10f) return true;
        if (inst.double_sided) return false;
        const core::vec3 centre = (p0 + p1 + p2) * 0.33333334f;
        // The camera sits at the origin, so the centre is also the viewing direction. With centre
        // (0, 0, 5), a normal of (0, 0, 1) gives 5 and stays, while (0, 0, -1) gives -5 and is
        // dropped. This fits meshes wound with normals pointing inward.
        return core::dot(centre, m_normal) <= 0.0f;
    };

    // One triangle into zero, one or two commands handed to `sink`; returns how many.
    auto emit_triangle = [&](std::size_t n, prepared_triangle_work& command, auto&& sink) -> std::uint32_t {
        // n is a position in the pass, which for a blended instance has to be looked up in the
        // sorted order to find the triangle.
        const std::size_t ti = plan.blended ? static_cast<std::size_t>(scratch.triangle_order[n].index) : n;
        const triangle& tri = m.triangles[ti];
        // Hostile meshes: a corner past the vertex list is skipped, never read.
        if (!indices_valid(tri, vertex_count)) return 0;

        const core::pixel_data* texture = m.texture;
        const std::shared_ptr<const core::pixel_data>* texture_owner = &m.texture_owner;
        // A slot past the end of both lists keeps the mesh's default: with two entries, slot 3
        // falls back to m.texture and m.texture_owner. Where the chosen owner holds an image, it
        // replaces the raw pointer.
        if (tri.material_slot < m.material_textures.size()) texture = m.material_textures[tri.material_slot];
        if (tri.material_slot < m.material_texture_owners.size()) {
            texture_owner = &m.material_texture_owners[tri.material_slot];
        }
        if (*texture_owner) texture = texture_owner->get();

        const vertex_pcu& va = cv[tri.indices[0]];
        const vertex_pcu& vb = cv[tri.indices[1]];
        const vertex_pcu& vc = cv[tri.indices[2]];

        float face[3] = {1.0f, 1.0f, 1.0f};
        if (plan.per_face_lighting && sc.active_lighting) {
            // base_position, because position is already in camera space while the lights and
            // cam.position are in world space.
            const core::vec3 p0 = va.base_position;
            const core::vec3 p1 = vb.base_position;
            const core::vec3 p2 = vc.base_position;
            const core::vec3 normal = core::normalize(core::cross(p1 - p0, p2 - p0));
            const core::vec3 centre = (p1 + p0 + p2) * 0.33333334f;
            const lighting_result r =
                lighting.evaluate_prepared_shadowed(sc, *lights, normal, centre, cam.position, visibility);
            // Lighting a full white channel and dividing by 255 turns the result into a factor,
            // which the part loop multiplies into the corner colours.
            face[0] = static_cast<float>(LightingSystem::combine_channel(255, r.ambient.x, r.diffuse.x)) / 255.0f;
            face[1] = static_cast<float>(LightingSystem::combine_channel(255, r.ambient.y, r.diffuse.y)) / 255.0f;
            face[2] = static_cast<float>(LightingSystem::combine_channel(255, r.ambient.z, r.diffuse.z)) / 255.0f;
        }
        // With no corner beyond the plane nothing is left to draw.
        if (near >= va.position.z && near >= vb.position.z && near >= vc.position.z) return 0;
        if (dropped_in_front(va, vb, vc)) return 0;

        // Copies, because neighbouring triangles share these camera vertices and other workers may
        // be reading them.
        vertex_pcu a = va;
        vertex_pcu b = vb;
        vertex_pcu c = vc;
        a.color.a = scale_alpha(a.color.a, tri.alpha);
        b.color.a = scale_alpha(b.color.a, tri.alpha);
        c.color.a = scale_alpha(c.color.a, tri.alpha);
        vertex_pcu clipped[2][3];
        // Room for two triangles, as cutting one corner off a triangle leaves four.
        const int parts = clip_or_pass_near_plane(a, b, c, near, clipped);

        std::uint32_t emitted = 0;
        for (int part = 0; part < parts; ++part) {
            vertex_pcu* corner = clipped[part];
            // Tested again on the clipped corners, since a triangle that crosses the plane passed
            // dropped_in_front untested.
            const core::vec3 m_normal = core::cross(corner[1].position - corner[0].position,
                                                    corner[2].position - corner[0].position);
            if (!inst.double_sided) {
                const core::vec3 centre = (corner[0].position + corner[1].position + corner[2].position) * 0.33333334f;
                if (core::dot(centre, m_normal) <= 0.0f) continue;
            }
            if (core::length(m_normal) < 1e-10f) continue;

            if (!plan.per_pixel_lighting || !sc.active_lighting || plan.shader_only) {
                if (plan.per_face_lighting) {
                    for (int k = 0; k < 3; ++k) {
                        corner[k].color.r = scale_byte(corner[k].color.r, face[0]);
                        corner[k].color.g = scale_byte(corner[k].color.g, face[1]);
                        corner[k].color.b = scale_byte(corner[k].color.b, face[2]);
                    }
                }
                if (plan.fake_phong_per_vertex) {
                    for (int k = 0; k < 3; ++k) apply_fake_phong(corner[k], plan.phong_image, plan.fake_phong_strength);
                }
                // The sink is called only when preparation succeeds.
                if (plan.plain_commands &&
                    prepare_triangle_work(target, cam, projection, sc, corner[0], corner[1], corner[2], texture,
                                          no_owner, plain_shader, plain_material, plan.blended, command)) {
                    sink(command);
                }
            } else if (plan.lit_commands) {
                if (prepare_triangle_work(target, cam, projection, sc, corner[0], corner[1], corner[2], texture,
                                          no_owner, nullptr, inst.material, plan.blended, command)) {
                    // The same command object is filled again for the next triangle. lit_commands
                    // is fixed for the instance, so lit and plain commands do not mix in it.
                    command.per_pixel_lighting = true;
                    command.specular_mode = plan.specular_mode;
                    command.fake_phong = plan.fake_phong;
                    command.fake_phong_intensity = plan.fake_phong_strength;
                    command.fake_phong_texture = plan.phong_image;
                    // Scene, lights, lighting and context are passed by address and must stay
                    // alive until the back end has drawn the command.
                    command.scene = &sc;
                    command.lights = command_lights;
                    command.lighting = &lighting;
                    command.shadow_visibility = &shadow_visibility_callback;
                    command.shadow_context = &context;
                    sink(command);
                }
            }
            // Counts each part that survived culling, even if its preparation failed or there is
            // no back end, so the sum can exceed the number of commands.
            ++emitted;
        }
        return emitted;
    };

    // Whether emit_triangle can give a command for triangle n: false exactly where it drops the
    // triangle before clipping, with the same tests, so a breakdown can time culling on its own.
    auto may_emit = [&](std::size_t n) -> bool {
        // These tests must change together with those in emit_triangle; a triangle refused here by
        // mistake would vanish only when timing is on.
        const std::size_t ti = plan.blended ? static_cast<std::size_t>(scratch.triangle_order[n].index) : n;
        const triangle& tri = m.triangles[ti];
        if (!indices_valid(tri, vertex_count)) return false;
        const vertex_pcu& va = cv[tri.indices[0]];
        const vertex_pcu& vb = cv[tri.indices[1]];
        const vertex_pcu& vc = cv[tri.indices[2]];
        if (near >= va.position.z && near >= vb.position.z && near >= vc.position.z) return false;
        return !dropped_in_front(va, vb, vc);
    };

    // Triangles [begin, end) of the pass. With a breakdown, a cull pass keeps the triangles that
    // may emit, then they are emitted: two clock reads a pass each, none per triangle.
    auto run_triangles = [&](int begin, int end, std::vector<std::uint32_t>& kept, pass_times* times,
                             auto&& sink) -> std::uint32_t {
        prepared_triangle_work command;
        std::uint32_t emitted = 0;
        // Without timing, culling and emitting happen in a single walk.
        if (times == nullptr) {
            for (int n = begin; n < end; ++n) emitted += emit_triangle(static_cast<std::size_t>(n), command, sink);
            return emitted;
        }
        const clock::time_point cull_start = clock::now();
        kept.clear();
        for (int n = begin; n < end; ++n) {
            // Keeps the position n, not the triangle index, because emit_triangle does its own
            // lookup in the sorted order.
            if (may_emit(static_cast<std::size_t>(n))) kept.push_back(static_cast<std::uint32_t>(n));
        }
        const clock::time_point emit_start = clock::now();
        for (const std::uint32_t n : kept) emitted += emit_triangle(n, command, sink);
        const clock::time_point emit_end = clock::now();
        times->culling_ms += ms_between(cull_start, emit_start);
        times->raster_ms += ms_between(emit_start, emit_end);
        return emitted;
    };

    // The sorted list may be shorter than the mesh, so a blended pass must take its length from
    // there.
    const std::size_t pass_count = plan.blended ? scratch.triangle_order.size() : triangle_count;
    constexpr int min_triangles_per_job = 256;
    const int pass_items = static_cast<int>(std::min<std::size_t>(pass_count, 2147483647u));
    // Without a back end there are no commands to prepare, so the pass stays on this thread.
    const int workers =
        backend != nullptr && !scratch.serial_passes
            ? choose_parallel_workers(pass_items, min_triangles_per_job, renderer_parallel_policy)
            : 1;
    pass_times times;
    pass_times* const pass_timer = timed ? &times : nullptr;
    if (workers <= 1) {
        auto submit = [backend](const prepared_triangle_work& cmd) { backend->submit(cmd); };
        add_stat(stats.triangles_rendered, run_triangles(0, pass_items, scratch.kept_triangles, pass_timer, submit));
    } else {
        // Ranges are prepared on the pool into their own lists, then handed over in range
        // order: the back end sees the same commands in the same order as the serial pass.
        const std::vector<index_range>& ranges = split_into_ranges(pass_items, workers * 4);
        // The list only grows, which keeps the command buffers of earlier instances for reuse.
        if (scratch.range_work.size() < ranges.size()) scratch.range_work.resize(ranges.size());
        triangle_range_work* work = scratch.range_work.data();
        const index_range* items = ranges.data();
        core::worker_pool& pool = core::worker_pool::instance();
        pool.ensure_threads(workers - 1);
        auto run_range = [&](int i) {
            // Each job writes to the slot of its own range and nowhere else, so the slots need no
            // lock.
            triangle_range_work& out = work[i];
            // The slot may still hold commands from an earlier instance, which would otherwise be
            // submitted again.
            out.commands.clear();
            out.times = {};
            // Stores a copy, because run_triangles goes on to overwrite its one command object.
            auto keep = [&out](const prepared_triangle_work& cmd) { out.commands.push_back(cmd); };
            // Uses the slot's own kept list; scratch.kept_triangles serves the serial path, where
            // only one pass runs at a time.
            out.emitted = run_triangles(items[i].begin, items[i].end, out.kept, timed ? &out.times : nullptr, keep);
        };
        core::parallel_for_stats pool_stats;
        // One reference captured: the job fits std::function's own storage, no allocation.
        pool.parallel_for(
            static_cast<int>(ranges.size()), [&run_range](int i) { run_range(i); }, &pool_stats);
        std::uint64_t emitted = 0;
        // Runs after the pool has finished, on this thread alone, so the back end gets no
        // simultaneous submits from here. Walking the ranges in index order keeps a blended
        // instance in its sorted order.
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            for (const prepared_triangle_work& cmd : work[i].commands) backend->submit(cmd);
            emitted += work[i].emitted;
            // Sums the time of all ranges, so with several workers it can exceed the time that
            // actually passed.
            times.culling_ms += work[i].times.culling_ms;
            times.raster_ms += work[i].times.raster_ms;
        }
        add_stat(stats.triangles_rendered, emitted);
        if (timed) {
            add_count(perf->parallel_jobs, ranges.size());
            perf->max_workers = std::max(perf->max_workers, workers);
            record_pool_statistics(perf, pool_stats);
        }
    }
    if (timed) {
        perf->culling_ms += times.culling_ms;
        perf->raster_ms += times.raster_ms + raster_watch.ms();
    }
}

}  // namespace velmar::gamedev::renderer
