#include "renderer/scene_renderer.h"

#include <algorithm>
#include <chrono>

#include "core/render_backend_settings.h"
#include "core/worker_pool.h"
#include "renderer/instance_render.h"
#include "renderer/render_backend.h"
#include "renderer/render_perf_breakdown.h"
#include "renderer/single_thread_tile_render_backend.h"
#include "renderer/transform.h"

namespace velmar::gamedev::renderer {

namespace {

double ms_since(std::chrono::steady_clock::time_point start) {
    return static_cast<double>(
               std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()) /
           1000000.0;
}

// Collects one instance's commands and counters when instances are prepared on the pool. The
// back end is then handed them by pointer: they stay here, unchanged, until the frame is drawn.
class command_collector final : public render_backend {
public:
    std::vector<prepared_triangle_work> opaque;
    std::vector<prepared_triangle_work> blended;
    std::vector<PreparedLight> lights;  // the instance's light list when it dropped some
    scene_stats stats{};
    render_perf_breakdown perf;  // the instance's share of the frame's breakdown, when it has one
    instance_scratch scratch;    // the item's working room, whichever thread prepares it

    void begin_frame(const render_backend_context&) override {}
    void reserve(std::size_t, std::size_t) override {}
    void submit(const prepared_triangle_work& command) override {
        (command.blended ? blended : opaque).push_back(command);
    }
    scene_stats end_frame() override { return {}; }
};

// Collectors of this thread's frames; they keep their room from frame to frame. In use while a
// frame prepares its instances, so a frame started meanwhile on this thread takes the serial way.
struct collector_store {
    std::vector<command_collector> collectors;
    bool in_use = false;
};
thread_local collector_store collector_spare;

// The draw lists and prepared lights of this thread's frames; they keep their room from frame to
// frame. A frame started while another on this thread holds them uses lists of its own.
struct frame_lists {
    std::vector<draw_item> opaque;
    std::vector<draw_item> blended;
    std::vector<PreparedLight> prepared;
    render_backend_slot backend;
    bool in_use = false;
};
thread_local frame_lists frame_lists_spare;

struct frame_lists_claim {
    frame_lists own;
    frame_lists& lists;
    frame_lists_claim() : lists(frame_lists_spare.in_use ? own : frame_lists_spare) { lists.in_use = true; }
    ~frame_lists_claim() {
        lists.backend.reset();
        lists.in_use = false;
    }
    frame_lists_claim(const frame_lists_claim&) = delete;
    frame_lists_claim& operator=(const frame_lists_claim&) = delete;
};

// Below this many triangles a frame prepares its instances on one thread: waking the pool costs
// about what a few hundred triangles do.
constexpr std::size_t min_parallel_instance_triangles = 1024;

void add_saturating(std::uint32_t& field, std::uint32_t amount) {
    const std::uint64_t sum = std::uint64_t{field} + amount;
    field = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, 0xffffffffu));
}

// Triangles of the listed instances' meshes; `largest` is raised to the most of one instance.
std::size_t triangle_sum(const scene& sc, const std::vector<draw_item>& items, std::size_t& largest) {
    std::size_t total = 0;
    for (const draw_item& item : items) {
        const std::uint64_t index = item.instance->mesh_index;
        if (index >= sc.meshes.size()) continue;
        const std::size_t count = sc.meshes[index].triangles.size();
        total += count;
        largest = std::max(largest, count);
    }
    return total;
}

}  // namespace

void SceneRenderer::build_shadow_map(render_frame_state& frame, const scene& sc, render_perf_breakdown* perf) const {
    build_frame_shadows(frame, sc, perf);
}

scene_stats SceneRenderer::render(const core::render_target& target, const camera& cam, const scene& sc,
                                  render_perf_breakdown* perf, const frame_background* background) {
    render_frame_state frame;
    frame.frame_index = frame_counter.fetch_add(1);
    frame.active = true;
    frame.stats.meshes_total = static_cast<std::uint32_t>(sc.instances.size());
    if (perf != nullptr) perf->reset();

    const frame_lists_claim claim;
    std::vector<draw_item>& opaque = claim.lists.opaque;
    std::vector<draw_item>& blended = claim.lists.blended;
    opaque.clear();
    blended.clear();
    opaque.reserve(sc.instances.size());
    blended.reserve(sc.instances.size());

    const bool shadow_maps = sc.shadows && sc.shadow_type == 1 && !sc.lights.empty();

    const camera_basis basis = make_camera_basis(cam);
    for (const mesh_instance& inst : sc.instances) {
        const core::vec3 origin = transform_point({0.0f, 0.0f, 0.0f}, inst.transform);
        const draw_item item{&inst, world_to_camera(origin, basis).z};
        (inst.alpha == 255 ? opaque : blended).push_back(item);
    }
    // Unstable on purpose: instances at equal depth keep no particular order. NaN depths go last.
    std::sort(opaque.begin(), opaque.end(),
              [](const draw_item& a, const draw_item& b) { return depth_less(a.depth, b.depth); });
    std::sort(blended.begin(), blended.end(),
              [](const draw_item& a, const draw_item& b) { return depth_greater(a.depth, b.depth); });

    std::vector<PreparedLight>& prepared = claim.lists.prepared;
    lighting.prepare_lights(sc, prepared);
    const render_backend_settings settings = effective_render_backend_settings();
    std::size_t largest_instance = 0;
    const std::size_t opaque_triangles = triangle_sum(sc, opaque, largest_instance);
    const std::size_t blended_triangles = triangle_sum(sc, blended, largest_instance);

    const frame_context context{this, &frame};
    // Light lists that this frame's commands point at are released when it is drawn.
    instance_scratch& scratch = thread_instance_scratch();
    const std::size_t light_lists_base = scratch.light_lists_used;
    render_backend* const backend = claim.lists.backend.make(settings, opaque_triangles + blended_triangles);
    core::render_target frame_target = target;  // the back end wants a mutable record; the buffers are the caller's
    // The background goes under everything: into the tile jobs, or painted here before any drawing.
    const frame_background* tiled_background =
        background != nullptr && backend != nullptr && backend->paints_background(*background, target) ? background
                                                                                                       : nullptr;
    if (background != nullptr && tiled_background == nullptr) {
        paint_frame_background(*background, target, tile_pool_threads(settings.worker_count));
    }
    const render_backend_context backend_context{&frame_target, &cam, perf, tiled_background};
    if (backend) {
        backend->begin_frame(backend_context);
        backend->reserve(opaque_triangles, blended_triangles);
    }
    // Instances are prepared on the pool, each into its own collector, and handed to the back end
    // in list order: the back end sees the very commands, in the very order, of the serial loop.
    // Each collector keeps its own breakdown, added to the frame's in list order. A frame with few
    // triangles keeps the serial loop, and so does one where an instance holds half of them or
    // more: there it would be one job, whereas the loop spreads its triangles over the pool.
    const std::size_t item_count = opaque.size() + blended.size();
    const std::size_t frame_triangles = opaque_triangles + blended_triangles;
    const int workers =
        backend && !collector_spare.in_use && frame_triangles >= min_parallel_instance_triangles &&
                largest_instance * 2 < frame_triangles
            ? choose_parallel_workers(static_cast<int>(std::min<std::size_t>(item_count, 1u << 30)), 1,
                                      renderer_parallel_policy)
            : 1;
    if (workers <= 1 && shadow_maps) {
        const auto start = std::chrono::steady_clock::now();
        build_shadow_map(frame, sc, perf);
        if (perf != nullptr) perf->lighting_ms += ms_since(start);
    }
    if (workers > 1) {
        collector_store& store = collector_spare;
        store.in_use = true;
        if (store.collectors.size() < item_count) store.collectors.resize(item_count);
        command_collector* collectors = store.collectors.data();
        auto item_at = [&](std::size_t i) -> const draw_item& {
            return i < opaque.size() ? opaque[i] : blended[i - opaque.size()];
        };
        auto prepare = [&](int i) {
            command_collector& out = collectors[i];
            out.opaque.clear();
            out.blended.clear();
            out.stats = {};
            if (perf != nullptr) out.perf.reset();
            // The item's own passes stay on this thread, in the item's own room.
            out.scratch.serial_passes = true;
            instance_scratch* const previous = use_instance_scratch(&out.scratch);
            render_instance(target, cam, sc, *item_at(static_cast<std::size_t>(i)).instance, prepared, frame,
                            out.stats, &out.lights, perf != nullptr ? &out.perf : nullptr, &out, context);
            use_instance_scratch(previous);
        };
        // Hands the prepared commands to the back end in list order.
        const auto submit_prepared = [&] {
            for (std::size_t i = 0; i < item_count; ++i) {
                const command_collector& c = collectors[i];
                // One instance's commands share their blended flag, so the split keeps their order.
                backend->submit_kept(c.opaque.data(), c.opaque.size(), false);
                backend->submit_kept(c.blended.data(), c.blended.size(), true);
            }
        };
        // With shadow maps the instances are prepared in the job that draws the maps' bands, and a
        // back end that can draws its tiles as the last items of that job: one wake of the pool
        // for the frame, and no thread idles between the maps and the tiles. The last instance
        // prepared submits the commands and bins them while the lighter bands are still drawn.
        // Preparing reads no map: an instance that a shadow-casting light reaches is lit per
        // pixel, in the tiles, and the lights out of its reach are dropped.
        using prepare_fn = decltype(prepare);
        using submit_fn = decltype(submit_prepared);
        struct frame_job {
            const prepare_fn* prepare_item;
            const submit_fn* submit;
            render_backend* backend;
        } const job{&prepare, &submit_prepared, backend};
        const int staged = shadow_maps ? backend->staged_items() : 0;
        shadow_side_items side{static_cast<int>(item_count),
                               [](const void* p, int i) { (*static_cast<const frame_job*>(p)->prepare_item)(i); }, &job};
        if (staged > 0) {
            side.finish = [](const void* p) {
                const frame_job& j = *static_cast<const frame_job*>(p);
                (*j.submit)();
                j.backend->stage();
            };
            side.follow_count = staged;
            side.follow = [](const void* p, int i) { static_cast<const frame_job*>(p)->backend->draw_staged(i); };
            side.workers = backend->staged_threads() + 1;
        }
        const auto start = std::chrono::steady_clock::now();
        const bool shadows_built = shadow_maps && build_frame_shadows(frame, sc, perf, side);
        if (shadows_built) {
            if (perf != nullptr) perf->lighting_ms += ms_since(start);
        } else {
            core::worker_pool& pool = core::worker_pool::instance();
            pool.ensure_threads(workers - 1);
            core::parallel_for_stats pool_stats;
            pool.parallel_for(
                static_cast<int>(item_count), [&prepare](int i) { prepare(i); }, &pool_stats);
            if (perf != nullptr) {
                perf->max_workers = std::max(perf->max_workers, workers);
                record_pool_statistics(perf, pool_stats);
            }
        }
        if (!shadows_built || staged == 0) submit_prepared();
        for (std::size_t i = 0; i < item_count; ++i) {
            const command_collector& c = collectors[i];
            add_saturating(frame.stats.triangles_total, c.stats.triangles_total);
            add_saturating(frame.stats.meshes_rendered, c.stats.meshes_rendered);
            add_saturating(frame.stats.triangles_rendered, c.stats.triangles_rendered);
            if (perf != nullptr) perf->add(c.perf);
        }
    } else {
        for (const draw_item& item : opaque) {
            render_instance(target, cam, sc, *item.instance, prepared, frame, perf, backend, context);
        }
        for (const draw_item& item : blended) {
            render_instance(target, cam, sc, *item.instance, prepared, frame, perf, backend, context);
        }
    }
    if (backend) backend->end_frame();
    // Commands drawn, the collectors' light lists may be reused.
    if (workers > 1) collector_spare.in_use = false;
    scratch.light_lists_used = light_lists_base;
    if (perf != nullptr && !blended.empty()) add_count(perf->transparent_instances, blended.size());
    frame.active = false;
    return frame.stats;
}

}  // namespace velmar::gamedev::renderer
