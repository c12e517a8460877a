#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/float_data.h"
#include "core/pixel_data.h"
#include "core/worker_pool.h"
#include "engine/effects/effect_cache.h"
#include "engine/effects/framebuffer_layer_render_stats.h"
#include "engine/effects/procedural_effect.h"
#include "engine/effects/row_slices.h"

namespace velmar::gamedev::engine::playback {

class image_layer_run;

class procedural_effect_accelerator;

// One render of a pre-render: the layer, its definition, size and its cache
// entry to be (key and picture, from new_effect_cache_node; run_effect_render_jobs
// sizes the picture, then clears its rows on the threads that render them).
struct effect_render_job {
    const framebuffer_layer* layer = nullptr;
    const procedural_effect_definition* definition = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    framebuffer_layer_effect_cache::node_type entry;
    double milliseconds = 0.0;
};

// The layer's effect id ("effect.tunnel" when it names none) and the
// definition that renders it (the tunnel's for an unknown id); null when
// neither is registered with a renderer.
const std::string& layer_effect_id(const framebuffer_layer& layer);
const procedural_effect_definition* resolve_layer_effect(const std::string& effect_id);

enum class effect_job_outcome { missing_effect, cached, queued };

// Appends the pre-render job of an effect layer (its picture sized, not yet
// cleared) unless the cache already holds a usable picture; a cached entry gets
// `touch_frame` as its last use when that is given.
effect_job_outcome queue_effect_render_job(std::vector<effect_render_job>& jobs, const framebuffer_layer& layer,
                                           const core::pixel_data* target, const assets::resource_manager& resources,
                                           double time, framebuffer_layer_effect_cache& cache,
                                           const std::uint64_t* touch_frame);

// Moves a finished job's entry into the cache, used at frame_number.
framebuffer_layer_effect_cache_entry& store_effect_render_job(effect_render_job& job,
                                                              framebuffer_layer_effect_cache& cache,
                                                              std::uint64_t frame_number);

// One pool item of a pre-render: a job's whole picture, or a band of its rows.
struct effect_render_item {
    int job = 0;
    effect_row_band band;  // end 0: the whole picture
    double milliseconds = 0.0;
};

// The pre-render's items, which the pool takes in their order: first the whole
// pictures whose renders share their rows with threads of their own (the
// longest; their kept threads join as cores come free, while the thread that
// took the item draws rows too), then the whole pictures that cannot be shared
// out, then the others as `bands` bands of rows apiece where their rows allow
// (at least 16 rows a band; none with an accelerator, which renders whole
// pictures), which even out the pre-render's end.
void plan_effect_render_items(const std::vector<effect_render_job>& jobs, int bands, bool accelerated,
                              std::vector<effect_render_item>& items);

// Clears every job's picture and renders it: one job on the calling thread, more
// as worker-pool items on up to 8 threads (pool statistics in `pool_stats`,
// zeros for a single job): a picture whose renderer draws by row bands is
// shared out as bands of rows, one item a band, the others are one item each
// (plan_effect_render_items). Each render is offered first to `accelerator` (the one the
// calling thread sees; with one, nothing is banded), then to the definition's
// renderer. The jobs touch nothing shared but their inputs.
void run_effect_render_jobs(std::vector<effect_render_job>& jobs, const assets::resource_manager& resources,
                            const engine::project& project, double time,
                            const std::shared_ptr<procedural_effect_accelerator>& accelerator,
                            core::parallel_for_stats* pool_stats);

// Draws an effect layer: renders its picture at the layer's output size (or
// takes it from the cache), then draws it like an image layer.
void draw_effect_framebuffer_layer(core::pixel_data* target, const framebuffer_layer& layer,
                                   const assets::resource_manager& resources, const engine::project& project,
                                   double time, std::vector<std::uint8_t>& effect_scratch,
                                   framebuffer_layer_effect_cache& effect_cache, std::uint64_t frame_number,
                                   framebuffer_layer_render_stats* stats, const core::float_data* depth,
                                   image_layer_run* run = nullptr);

// Renders the pictures of the given effect layers that the cache lacks, in
// parallel, and stores them; the caller passes only layers it wants rendered.
framebuffer_layer_render_stats precache_procedural_framebuffer_layers(
    const core::pixel_data* target, const std::vector<framebuffer_layer>& layers,
    const assets::resource_manager& resources, const engine::project& project, double time,
    framebuffer_layer_effect_cache& effect_cache, std::uint64_t frame_number);
// The same for layers held elsewhere (a frame's evaluated layers, not copied).
framebuffer_layer_render_stats precache_procedural_framebuffer_layers(
    const core::pixel_data* target, const std::vector<const framebuffer_layer*>& layers,
    const assets::resource_manager& resources, const engine::project& project, double time,
    framebuffer_layer_effect_cache& effect_cache, std::uint64_t frame_number);

// A pre-render on the pool's background job: its pictures are rendered by pool threads with
// nothing else to do while the calling thread draws other things, then stored like a
// pre-render's. Kept between frames: a steady frame allocates nothing for its lists.
class background_effect_prerender {
public:
    background_effect_prerender();
    ~background_effect_prerender();  // waits for pictures still under way
    background_effect_prerender(const background_effect_prerender&) = delete;
    background_effect_prerender& operator=(const background_effect_prerender&) = delete;

    // Queues the pictures of `layers` the cache lacks (those it holds are marked used) and starts
    // them on the calling thread's pool, or, while that pool's background job is another's,
    // makes them at once; false when none was queued or this one was started and not finished.
    bool start(const core::pixel_data* target, const std::vector<const framebuffer_layer*>& layers,
               const assets::resource_manager& resources, const engine::project& project, double time,
               framebuffer_layer_effect_cache& effect_cache, std::uint64_t frame_number,
               framebuffer_layer_render_stats& s);
    // Renders what is left with the pool, waits for every picture and stores them in the cache
    // (counted in `s`, the cache trimmed). Nothing when none was started.
    void finish(framebuffer_layer_effect_cache& effect_cache, std::uint64_t frame_number,
                framebuffer_layer_render_stats& s);
    bool running() const { return started; }

private:
    std::vector<effect_render_job> jobs;
    std::vector<effect_render_item> items;
    const assets::resource_manager* resources = nullptr;
    const engine::project* project = nullptr;
    double time = 0.0;
    std::shared_ptr<procedural_effect_accelerator> accelerator;
    const std::function<void(int)> item;
    core::worker_pool* pool = nullptr;  // its background job when set
    core::parallel_for_stats made_now;  // of pictures made at the start
    bool started = false;
};

}  // namespace velmar::gamedev::engine::playback
