#include "renderer/scene_renderer.h"

#include <algorithm>
#include <chrono>

#include "core/render_backend_settings.h"
#include "renderer/instance_render.h"
#include "renderer/render_backend.h"
#include "renderer/render_perf_breakdown.h"
#include "renderer/transform.h"

namespace velmar::gamedev::renderer {

namespace {

double ms_since(std::chrono::steady_clock::time_point start) {
    return static_cast<double>(
               std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()) /
           1000000.0;
}

std::size_t triangle_sum(const scene& sc, const std::vector<draw_item>& items) {
    std::size_t total = 0;
    for (const draw_item& item : items) {
        const std::uint64_t index = item.instance->mesh_index;
        if (index < sc.meshes.size()) total += sc.meshes[index].triangles.size();
    }
    return total;
}

}  // namespace

void SceneRenderer::build_shadow_map(render_frame_state& frame, const scene& sc, render_perf_breakdown* perf) const {
    build_frame_shadows(frame, sc, perf);
}

scene_stats SceneRenderer::render(const core::render_target& target, const camera& cam, const scene& sc,
                                  render_perf_breakdown* perf) {
    render_frame_state frame;
    frame.frame_index = frame_counter.fetch_add(1);
    frame.active = true;
    frame.stats.meshes_total = static_cast<std::uint32_t>(sc.instances.size());
    if (perf != nullptr) perf->reset();

    std::vector<draw_item> opaque;
    std::vector<draw_item> blended;
    opaque.reserve(sc.instances.size());
    blended.reserve(sc.instances.size());

    if (sc.shadows && sc.shadow_type == 1 && !sc.lights.empty()) {
        const auto start = std::chrono::steady_clock::now();
        build_shadow_map(frame, sc, perf);
        if (perf != nullptr) perf->lighting_ms += ms_since(start);
    }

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

    const std::vector<PreparedLight> prepared = lighting.prepare_lights(sc);
    const render_backend_settings settings = effective_render_backend_settings();
    const std::size_t opaque_triangles = triangle_sum(sc, opaque);
    const std::size_t blended_triangles = triangle_sum(sc, blended);

    const frame_context context{this, &frame};
    // Light lists that this frame's commands point at are released when it is drawn.
    instance_scratch& scratch = thread_instance_scratch();
    const std::size_t light_lists_base = scratch.light_lists_used;
    std::unique_ptr<render_backend> backend = make_render_backend(settings, opaque_triangles + blended_triangles);
    core::render_target frame_target = target;  // the back end wants a mutable record; the buffers are the caller's
    const render_backend_context backend_context{&frame_target, &cam, perf};
    if (backend) {
        backend->begin_frame(backend_context);
        backend->reserve(opaque_triangles, blended_triangles);
    }
    for (const draw_item& item : opaque) {
        render_instance(target, cam, sc, *item.instance, prepared, frame, perf, backend.get(), context);
    }
    for (const draw_item& item : blended) {
        render_instance(target, cam, sc, *item.instance, prepared, frame, perf, backend.get(), context);
    }
    if (backend) backend->end_frame();
    scratch.light_lists_used = light_lists_base;
    if (perf != nullptr && !blended.empty()) add_count(perf->transparent_instances, blended.size());
    frame.active = false;
    return frame.stats;
}

}  // namespace velmar::gamedev::renderer
