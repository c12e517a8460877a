/*
 * Draws a scene's 2D layers, on one side of the 3D scene per call, onto a target in their sorted
 * order. Effects the accelerator does not support are first rendered as parallel jobs and stored
 * in the effect cache. The layers are then walked in order: supported ones gather into a batch,
 * and any other layer first forces that batch out, then is drawn alone. A batch the accelerator
 * declines falls back to drawing layer by layer. Each step returns statistics that are summed into
 * the caller's total.
 */
#include "engine/effects/framebuffer_layer_compositor.h"

#include <algorithm>

#include "engine/assets/resource_manager.h"
#include "engine/effects/effect_framebuffer_layer.h"
#include "engine/effects/image_framebuffer_layer.h"
#include "engine/effects/image_layer_run.h"
#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/timeline/layer_ordering.h"

namespace velmar::gamedev::engine::playback {

namespace {

bool usable_target(const core::pixel_data* target) { return target != nullptr && target->pixels != nullptr; }

}  // namespace

framebuffer_layer_render_stats draw_framebuffer_layer(core::pixel_data* target, const framebuffer_layer& layer,
                                                      const assets::resource_manager& resources,
                                                      const engine::project& project, double time,
                                                      std::vector<std::uint8_t>& effect_scratch,
                                                      framebuffer_layer_effect_cache& effect_cache,
                                                      std::uint64_t frame_number, const core::float_data* depth,
                                                      image_layer_run* run) {
    framebuffer_layer_render_stats s;
    // Set before the early return, so a disabled or scene_3d layer still counts as sampled.
    s.layers_sampled = 1;
    if (!usable_target(target) || !layer.enabled || layer.source_type == framebuffer_layer_source_type::scene_3d) {
        return s;
    }
    if (layer.source_type == framebuffer_layer_source_type::image) {
        const assets::texture_with_revision texture = resources.find_texture_with_revision(layer.source_asset_id);
        if (!texture.texture) {
            // An empty id means no image was chosen and is not counted; only an id that finds no
            // texture is reported as missing.
            if (!layer.source_asset_id.empty()) ++s.missing_textures;
            return s;
        }
        assets::texture_with_revision alpha;
        const parameter* p = find_parameter(layer.params, "alpha_source_texture_id");
        const std::string* alpha_id = p != nullptr ? std::get_if<std::string>(&p->value) : nullptr;
        // If this lookup finds nothing, alpha.texture stays null and the image is still drawn,
        // without adding to the missing count.
        if (alpha_id != nullptr && !alpha_id->empty()) alpha = resources.find_texture_with_revision(*alpha_id);
        if (run != nullptr) {
            // The local texture handles end with this function, so the run also receives the
            // owning pointers next to the plain references.
            run->add(target, *texture.texture, layer, depth, alpha.texture.get(), texture.texture, alpha.texture);
        } else {
            draw_image_framebuffer_layer(target, *texture.texture, layer, &s, depth, alpha.texture.get());
        }
        ++s.image_layers;
    } else if (layer.source_type == framebuffer_layer_source_type::procedural_effect) {
        draw_effect_framebuffer_layer(target, layer, resources, project, time, effect_scratch, effect_cache,
                                      frame_number, &s, depth, run);
    }
    return s;
}

framebuffer_layer_render_stats draw_framebuffer_layer_batch(core::pixel_data* target,
                                                            const std::vector<const framebuffer_layer*>& batch,
                                                            const assets::resource_manager& resources,
                                                            const engine::project& project, double time,
                                                            std::vector<std::uint8_t>& effect_scratch,
                                                            framebuffer_layer_effect_cache& effect_cache,
                                                            std::uint64_t frame_number, const core::float_data* depth) {
    framebuffer_layer_render_stats total;
    if (batch.empty() || !usable_target(target)) return total;
    // The answer covers the batch as a whole. The fallback redraws each layer, so it relies on the
    // target being untouched when drawn is false; otherwise layers would blend twice.
    const layer_batch_result r = accelerator_draw_layers(target, batch, resources, project, time, depth);
    if (r.drawn) {
        // The accelerator reports only its own work, so layers are counted here. Two images and
        // one effect give 3 sampled, 3 on the GPU, 2 image and 1 procedural. In the fallback the
        // per-layer draws do their own counting.
        const auto n = static_cast<std::int32_t>(batch.size());
        total.layers_sampled += n;
        total.gpu_layers += n;
        total.gpu_passes += r.passes;
        total.gpu_uploads += r.uploads;
        total.gpu_readbacks += r.readbacks;
        total.gpu_ms += r.milliseconds;
        for (const framebuffer_layer* layer : batch) {
            if (layer->source_type == framebuffer_layer_source_type::image) {
                ++total.image_layers;
            } else {
                ++total.procedural_layers;
            }
        }
    } else {
        for (const framebuffer_layer* layer : batch) {
            total += draw_framebuffer_layer(target, *layer, resources, project, time, effect_scratch, effect_cache,
                                            frame_number, depth);
        }
    }
    return total;
}

framebuffer_layer_render_stats draw_framebuffer_layers(core::pixel_data* target, const scene_record& scene,
                                                       const assets::resource_manager& resources,
                                                       const engine::project& project, bool below_scene, double time,
                                                       std::vector<std::uint8_t>& effect_scratch,
                                                       framebuffer_layer_effect_cache& effect_cache,
                                                       std::uint64_t frame_number, const core::float_data*) {
    framebuffer_layer_render_stats total;
    const ordered_framebuffer_layers ordered = order_framebuffer_layers(scene, time);
    // The list holds indices into layers, already in drawing order. Both belong to ordered, which
    // has to stay alive while the batch points into it.
    const std::vector<std::uint64_t>& list = below_scene ? ordered.below_scene : ordered.above_scene;
    const std::vector<framebuffer_layer>& layers = ordered.layers;
    // Both vectors are indexed by layer, not by list position, so the drawing loop can look them
    // up with the same index.
    std::vector<bool> prerendered(layers.size(), false);
    std::vector<double> prerender_ms(layers.size(), 0.0);

    // Effects the accelerator will not take are rendered up front, in parallel.
    if (usable_target(target)) {
        std::vector<effect_render_job> jobs;
        std::vector<std::size_t> job_layer;
        for (const std::uint64_t index : list) {
            const framebuffer_layer& layer = layers[index];
            // The negated comparison also skips a NaN opacity. The cutoff matches the one in the
            // drawing loop, so no work goes into an effect too faint to be drawn.
            if (layer.source_type != framebuffer_layer_source_type::procedural_effect || !(layer.opacity > 0.0001f) ||
                accelerator_supports_layer(layer)) {
                continue;
            }
            if (queue_effect_render_job(jobs, layer, target, resources, time, effect_cache, nullptr) ==
                effect_job_outcome::queued) {
                // job_layer[j] names the layer of jobs[j], so an index may be added only when a
                // job was queued.
                job_layer.push_back(static_cast<std::size_t>(index));
            }
        }
        if (!jobs.empty()) {
            core::parallel_for_stats pool_stats;
            // Pool items render with the accelerator this thread sees, so a
            // thread override (the video export's) reaches them too.
            run_effect_render_jobs(jobs, resources, project, time, current_procedural_effect_accelerator(), &pool_stats);
            for (std::size_t j = 0; j < jobs.size(); ++j) {
                // Storing happens on this thread after the pool has finished, so the cache is not
                // written from several threads here. The drawing loop then finds the pixels in it.
                const framebuffer_layer_effect_cache_entry& entry = store_effect_render_job(jobs[j], effect_cache, frame_number);
                const effect_render_job& job = jobs[j];
                prerendered[job_layer[j]] = true;
                prerender_ms[job_layer[j]] = job.milliseconds;
                // The largest single buffer is reported, not the sum.
                total.scratch_bytes = std::max<std::uint64_t>(total.scratch_bytes, entry.pixels.capacity());
            }
            total.add_parallel_loop(pool_stats);
            // Trimming waits until the results are stored and their entries are no longer being
            // read.
            trim_effect_cache(effect_cache, frame_number);
        }
    }

    std::vector<const framebuffer_layer*> batch;
    // Draws the gathered layers and empties the batch, so none is drawn a second time by the next
    // flush.
    const auto flush = [&] {
        if (batch.empty() || !usable_target(target)) return;
        total += draw_framebuffer_layer_batch(target, batch, resources, project, time, effect_scratch, effect_cache,
                                              frame_number, nullptr);
        batch.clear();
    };

    for (const std::uint64_t index : list) {
        const framebuffer_layer& layer = layers[index];
        if (!layer.enabled || !(layer.opacity > 0.0001f)) continue;
        if (accelerator_supports_layer(layer)) {
            batch.push_back(&layer);
            continue;
        }
        // Keeps the stacking order: for A and B supported, C not and D supported, A and B go out
        // together, then C, and D waits for the final flush. Without this call C would end up
        // beneath A and B.
        flush();
        framebuffer_layer_render_stats r = draw_framebuffer_layer(target, layer, resources, project, time,
                                                                  effect_scratch, effect_cache, frame_number, nullptr);
        if (prerendered[index]) {
            // A pre-rendered effect counts as rendered, not as a cache hit.
            if (r.cache_hits > 0) --r.cache_hits;
            ++r.cache_misses;
            // The draw itself only read the cache, so the time measured in the job is added here.
            r.effect_generation_ms += prerender_ms[index];
        }
        total += r;
    }
    // Layers gathered since the last unsupported one are still waiting; without this they would
    // not appear.
    flush();
    return total;
}

}  // namespace velmar::gamedev::engine::playback
