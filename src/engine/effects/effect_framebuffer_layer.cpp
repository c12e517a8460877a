/*
 * Turns effect layers into RGBA pictures, keeps them in the effect cache and draws them onto a
 * target. Drawing looks up the layer's key and, on a miss, renders the picture on the calling
 * thread before compositing it. A pre-render fills the cache ahead of drawing: it queues a job for
 * each picture the cache lacks, splits the jobs into items for the worker pool, then moves the
 * finished entries in. The cache is looked up and changed by the calling thread, outside the pool
 * items, which write to their own rows and times. Sizing, clearing, rendering, noting spans and
 * storing must happen in that order.
 */
#include "engine/effects/effect_framebuffer_layer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "core/worker_pool.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/image_framebuffer_layer.h"
#include "engine/effects/image_layer_run.h"
#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/effects/row_slices.h"

namespace velmar::gamedev::engine::playback {

namespace {

constexpr const char* default_effect = "effect.tunnel";

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Four bytes a pixel, multiplied as size_t: 1920 x 1080 takes 8,294,400 bytes, and the largest
// effect picture, 16384 a side, 1,073,741,824.
std::size_t picture_bytes(std::int32_t w, std::int32_t h) {
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u;
}

bool usable_target(const core::pixel_data* target) {
    return target != nullptr && target->pixels != nullptr && target->width >= 1 && target->height >= 1;
}

// Renders one picture into `pixels` (w x h, zero-filled) and returns the milliseconds; with a
// band, only the band's rows (no accelerator is offered a band).
double render_picture(const effect_render_job& job, const std::string& effect_id, std::uint8_t* pixels,
                      const assets::resource_manager& resources, const engine::project& project, double time,
                      procedural_effect_accelerator* accelerator, const effect_row_band* band = nullptr) {
    core::pixel_data picture{pixels, job.width, job.height};
    procedural_effect_context context;
    context.target = &picture;
    context.layer = job.layer;
    context.time = time;
    // The seed is the same for every render because the cache key holds none: with a varying seed,
    // a cached picture and a fresh one under the same key could differ.
    context.seed = 0;
    context.resources = &resources;
    context.project = &project;
    const auto start = std::chrono::steady_clock::now();
    if (band != nullptr) {
        // The renderer finds its band through current_effect_row_band(), not in the context, so it
        // is set just around the call. Left set, it would make a later whole-picture render look
        // like a band and point into an item list that may be gone.
        current_effect_row_band() = band;
        job.definition->renderer->render(context);
        current_effect_row_band() = nullptr;
    } else if (accelerator == nullptr || !accelerator->render_effect(effect_id, context)) {
        // Reached without an accelerator, or when the accelerator returned false for this effect:
        // the definition's own renderer then draws the whole picture.
        job.definition->renderer->render(context);
    }
    return ms_since(start);
}

// A job's picture sized to its bytes, none of them written: new storage is first touched by
// clear_job_rows, band by band on the threads that render the picture, instead of all of it on
// one thread.
void size_job_picture(effect_render_job& job) {
    size_effect_picture(job.entry.mapped(), picture_bytes(job.width, job.height));
    // Two values a row, so 1080 rows give 2160. The size is fixed before the picture's items run,
    // since bands on several threads write their own rows' spans and a resize under them could
    // move the storage.
    job.entry.mapped().row_spans.resize(2u * static_cast<std::size_t>(job.height));
}

// The spans of rows [first, end) of a job's rendered picture (note_row_spans).
void note_job_spans(effect_render_job& job, int first, int end) {
    // Picture and span array are both passed from their first row, with first and end choosing the
    // part to fill. The rows must be fully rendered by then, as the spans are read from their
    // pixels.
    framebuffer_layer_effect_cache_entry& entry = job.entry.mapped();
    note_row_spans({entry.pixels.data(), job.width, job.height}, first, end, entry.row_spans.data());
}

// Rows [first, end) of a job's picture set to zero, as a render expects them.
void clear_job_rows(effect_render_job& job, int first, int end) {
    const std::size_t row = static_cast<std::size_t>(job.width) * 4u;
    if (end > job.height) end = job.height;
    // Without this test an end before first would turn into a huge unsigned count in the memset.
    // For a picture 640 wide a row is 2560 bytes, so rows 67 to 135 clear 174,080 bytes from
    // offset 171,520.
    if (end <= first || row == 0) return;
    std::memset(job.entry.mapped().pixels.data() + static_cast<std::size_t>(first) * row, 0,
                static_cast<std::size_t>(end - first) * row);
}

// A list kept on this thread between frames for one user at a time (a steady frame allocates
// nothing for it); a user within a user on the same thread (a render that pre-renders pictures of
// its own) gets a list of its own. Emptied when its user is done.
template <typename T>
class thread_kept_list {
public:
    // The first user on a thread takes the kept list and marks it busy; a nested one sees the mark
    // and falls back to own_. The answer is stored in keep_, so list() and the destructor agree on
    // it for the object's whole life.
    thread_kept_list() : keep_(!busy()) {
        if (keep_) busy() = true;
    }
    ~thread_kept_list() {
        if (!keep_) return;
        // clear() destroys the elements but leaves the vector's capacity, which is what the next
        // frame reuses. It comes before the mark is dropped, so the next user finds an empty list.
        kept().clear();
        busy() = false;
    }
    // A copy would carry keep_ along, and its destructor would empty the kept list and drop the
    // mark while the first user still needs both.
    thread_kept_list(const thread_kept_list&) = delete;
    thread_kept_list& operator=(const thread_kept_list&) = delete;

    std::vector<T>& list() { return keep_ ? kept() : own_; }

private:
    static std::vector<T>& kept() {
        // One list for each element type and thread: a pre-render can hold the kept job list while
        // run_effect_render_jobs takes the kept item list, without either counting as nested.
        thread_local std::vector<T> values;
        return values;
    }
    static bool& busy() {
        thread_local bool taken = false;
        return taken;
    }

    bool keep_;
    std::vector<T> own_;
};

// What every item of one pre-render shares.
struct effect_render_batch {
    // Plain pointers that own nothing: the lists, resources, project and accelerator must stay
    // alive, and the lists unresized, until the last item is done.
    std::vector<effect_render_job>* jobs;
    std::vector<effect_render_item>* items;
    const assets::resource_manager* resources;
    const engine::project* project;
    double time;
    procedural_effect_accelerator* accelerator;
};

// Item i of a pre-render: its rows cleared, rendered and their spans noted.
void render_item(const effect_render_batch& b, int i) {
    effect_render_item& item = (*b.items)[static_cast<std::size_t>(i)];
    effect_render_job& job = (*b.jobs)[static_cast<std::size_t>(item.job)];
    // An end of 0 marks a whole picture. A real band cannot be mistaken for one, since the planner
    // gives each band at least 16 rows and even the first therefore ends at 16 or later.
    const bool banded = item.band.end > 0;
    const int first = banded ? item.band.first : 0;
    const int end = banded ? std::min(item.band.end, job.height) : job.height;
    // Just this item's rows are cleared: the others may already be drawn by another thread. Each
    // item also writes its time to its own slot, so no lock is needed.
    clear_job_rows(job, first, end);
    item.milliseconds = render_picture(job, layer_effect_id(*job.layer), job.entry.mapped().pixels.data(),
                                       *b.resources, *b.project, b.time, b.accelerator, banded ? &item.band : nullptr);
    note_job_spans(job, first, end);
}

// Each job's time, the sum of its items'.
void add_item_milliseconds(std::vector<effect_render_job>& jobs, const std::vector<effect_render_item>& items) {
    // The sum is work time rather than elapsed time: four bands of 3 ms each give the job 12 ms,
    // even when they ran side by side.
    for (effect_render_job& job : jobs) job.milliseconds = 0.0;
    for (const effect_render_item& item : items) jobs[static_cast<std::size_t>(item.job)].milliseconds += item.milliseconds;
}

// Rows a band has at least: fewer are not worth a render's set-up.
constexpr int min_band_rows = 16;

// The cache key of the layer at hand, one text per thread kept between frames: a steady frame
// writes its keys over the same storage.
std::string& key_scratch() {
    thread_local std::string key;
    return key;
}

}  // namespace

void plan_effect_render_items(const std::vector<effect_render_job>& jobs, int bands, bool accelerated,
                              std::vector<effect_render_item>& items) {
    items.clear();
    const auto band_count = [&](const effect_render_job& job) {
        // An accelerator renders whole pictures, so with one present nothing is banded; nor is a
        // renderer that cannot restrict itself to a range of rows.
        if (accelerated || !job.definition->renderer->draws_in_row_bands()) return 1;
        // With 8 bands asked for, 1080 rows give 8, 100 rows give 6 (100 / 16), and 10 rows give
        // 0, raised to 1, which means a whole picture.
        return std::max(1, std::min(bands, job.height / min_band_rows));
    };
    // 0: drawn on threads of its own, 1: a whole picture, 2: banded.
    const auto rank = [&](const effect_render_job& job) {
        if (band_count(job) > 1) return 2;
        return job.definition->renderer->starts_row_threads(job.height) ? 0 : 1;
    };
    // One pass for each rank instead of a sort: jobs of equal rank keep their queue order, and the
    // job list itself stays untouched, so the indices stored in the items remain right.
    for (int r = 0; r < 3; ++r) {
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            if (rank(jobs[j]) != r) continue;
            const int n = band_count(jobs[j]);
            if (n == 1) {
                items.push_back({static_cast<int>(j), {}, 0.0});
                continue;
            }
            const std::int64_t rows = jobs[j].height;
            for (int i = 0; i < n; ++i) {
                // Each band starts where the one before ends, so no row is missed or drawn twice,
                // and band heights differ by at most one row. 100 rows in 6 bands split at 16, 33,
                // 50, 66 and 83. The product is taken in 64 bits.
                const effect_row_band band{static_cast<int>(i * rows / n), static_cast<int>((i + 1) * rows / n)};
                items.push_back({static_cast<int>(j), band, 0.0});
            }
        }
    }
}

// Returns a reference, so the fallback is a static string; otherwise the result is the layer's own
// text and lives only as long as that does.
const std::string& layer_effect_id(const framebuffer_layer& layer) {
    static const std::string fallback = default_effect;
    return layer.effect_id.empty() ? fallback : layer.effect_id;
}

const procedural_effect_definition* resolve_layer_effect(const std::string& effect_id) {
    const procedural_effect_list& registry = procedural_effect_registry();
    const procedural_effect_definition* d = find_procedural_effect(registry, effect_id);
    // A definition registered without a renderer counts as not found. Callers still build the
    // cache key from the id the layer asked for, so a picture drawn by the fallback is cached
    // under the requested name.
    if (d == nullptr || !d->renderer) d = find_procedural_effect(registry, default_effect);
    if (d == nullptr || !d->renderer) return nullptr;
    return d;
}

effect_job_outcome queue_effect_render_job(std::vector<effect_render_job>& jobs, const framebuffer_layer& layer,
                                           const core::pixel_data* target, const assets::resource_manager& resources,
                                           double time, framebuffer_layer_effect_cache& cache,
                                           const std::uint64_t* touch_frame) {
    const std::string& effect_id = layer_effect_id(layer);
    const procedural_effect_definition* definition = resolve_layer_effect(effect_id);
    if (definition == nullptr) return effect_job_outcome::missing_effect;
    const layer_output_size size = compute_layer_output_size(layer, target);
    // This text is overwritten by the next key written on the thread, so it is used up within this
    // call: for the lookup, and for the new node.
    std::string& key = key_scratch();
    write_effect_cache_key(key, layer, effect_id, size.width, size.height, time, resources);
    const auto found = cache.find(key);
    // An entry whose key matches but whose array does not fit the size is treated as a miss;
    // storing the new job later gives that entry the fresh picture.
    if (found != cache.end() && found->second.usable_for(size.width, size.height)) {
        // Marking the hit as used now puts it among the entries a trim drops last, so it is likely
        // to be there still when the layer is drawn.
        if (touch_frame != nullptr) found->second.last_used_frame = *touch_frame;
        return effect_job_outcome::cached;
    }
    effect_render_job& job = jobs.emplace_back();
    // Only the address is kept: the layer must not move or die until its job has been rendered,
    // which for a background pre-render can be as late as finish().
    job.layer = &layer;
    job.definition = definition;
    job.width = size.width;
    job.height = size.height;
    // Cleared by run_effect_render_jobs, band by band on the threads that render it: a frame of a
    // new time makes twenty-odd pictures, and clearing them all here held up the pre-render.
    job.entry = new_effect_cache_node(key, size.width, size.height, false);
    return effect_job_outcome::queued;
}

framebuffer_layer_effect_cache_entry& store_effect_render_job(effect_render_job& job,
                                                              framebuffer_layer_effect_cache& cache,
                                                              std::uint64_t frame_number) {
    // The node is given away here, so job.entry must not be used afterwards; the job's size and
    // time remain readable. If two jobs share a key, the later one's picture replaces the earlier
    // one's.
    return insert_effect_cache_node(cache, std::move(job.entry), frame_number);
}

void run_effect_render_jobs(std::vector<effect_render_job>& jobs, const assets::resource_manager& resources,
                            const engine::project& project, double time,
                            const std::shared_ptr<procedural_effect_accelerator>& accelerator,
                            core::parallel_for_stats* pool_stats) {
    if (pool_stats != nullptr) *pool_stats = {};
    if (jobs.empty()) return;
    // A single picture skips the planner and the pool and is rendered whole on this thread, in the
    // same order as an item: sized, cleared, rendered, spans noted.
    if (jobs.size() == 1) {
        effect_render_job& job = jobs.front();
        size_job_picture(job);
        clear_job_rows(job, 0, job.height);
        job.milliseconds = render_picture(job, layer_effect_id(*job.layer), job.entry.mapped().pixels.data(), resources,
                                          project, time, accelerator.get());
        note_job_spans(job, 0, job.height);
        return;
    }
    thread_kept_list<effect_render_item> kept_items;
    std::vector<effect_render_item>& items = kept_items.list();
    // A band's rows are drawn as a whole render draws them: the same bytes however the items fall.
    plan_effect_render_items(jobs, row_split_threads(8), accelerator != nullptr, items);
    const effect_render_batch b{&jobs, &items, &resources, &project, time, accelerator.get()};
    const int count = static_cast<int>(items.size());
    core::worker_pool& pool = core::worker_pool::instance();
    pool.ensure_threads(row_split_threads(count) - 1);
    // Every picture gets its storage before the first item runs: bands of one job share a picture,
    // and sizing it inside an item could replace the storage another band is drawing into.
    for (effect_render_job& job : jobs) size_job_picture(job);
    const effect_render_batch* p = &b;
    pool.parallel_for(count, [p](int i) { render_item(*p, i); }, pool_stats);
    add_item_milliseconds(jobs, items);
}

void draw_effect_framebuffer_layer(core::pixel_data* target, const framebuffer_layer& layer,
                                   const assets::resource_manager& resources, const engine::project& project,
                                   double time, std::vector<std::uint8_t>& effect_scratch,
                                   framebuffer_layer_effect_cache& effect_cache, std::uint64_t frame_number,
                                   framebuffer_layer_render_stats* stats, const core::float_data* depth,
                                   image_layer_run* run) {
    // Written as a negated comparison so that a NaN opacity is turned away along with zero and
    // negative ones.
    if (!usable_target(target) || !(layer.opacity > 0.0f)) return;
    framebuffer_layer_render_stats local;
    framebuffer_layer_render_stats& s = stats != nullptr ? *stats : local;
    const std::string& effect_id = layer_effect_id(layer);
    const procedural_effect_definition* definition = resolve_layer_effect(effect_id);
    if (definition == nullptr) {
        ++s.missing_effects;
        return;
    }
    const layer_output_size size = compute_layer_output_size(layer, target);
    std::string& key = key_scratch();
    write_effect_cache_key(key, layer, effect_id, size.width, size.height, time, resources);

    // Points into the map. An unordered_map keeps its elements in place when it grows, so the
    // pointer holds until this very entry is erased, as a trim may do.
    framebuffer_layer_effect_cache_entry* entry = nullptr;
    bool hit = false;
    const auto found = effect_cache.find(key);
    if (found != effect_cache.end() && found->second.usable_for(size.width, size.height)) {
        entry = &found->second;
        entry->last_used_frame = frame_number;
        ++s.cache_hits;
        hit = true;
    } else {
        // The render may draw layers of its own on this thread, writing over the scratch key.
        const std::string stored_key = key;
        // assign() zeroes every byte, old contents included, because renders expect a clear
        // picture. The caller's vector keeps its capacity, so a later miss of no greater size
        // allocates nothing here.
        effect_scratch.assign(picture_bytes(size.width, size.height), 0);
        effect_render_job job;
        job.layer = &layer;
        job.definition = definition;
        job.width = size.width;
        job.height = size.height;
        const auto accelerator = current_procedural_effect_accelerator();
        s.effect_generation_ms +=
            render_picture(job, effect_id, effect_scratch.data(), resources, project, time, accelerator.get());
        // The cache is written only after the render has returned. This finds the unusable entry
        // of that key or makes a new one; either way size, use, pixels and spans are all set anew
        // below.
        entry = &effect_cache[stored_key];
        entry->width = size.width;
        entry->height = size.height;
        entry->last_used_frame = frame_number;
        entry->pixels.assign(effect_scratch.begin(), effect_scratch.end());
        entry->row_spans.resize(2u * static_cast<std::size_t>(size.height));
        note_row_spans({entry->pixels.data(), size.width, size.height}, 0, size.height, entry->row_spans.data());
        ++s.cache_misses;
    }

    assets::texture_with_revision alpha;
    // For these two effects the alpha source parameter is not applied when the picture is drawn.
    // For others, a parameter that is absent, empty or not a string leaves the alpha texture
    // unset.
    if (effect_id != "effect.glitch_vhs" && effect_id != "effect.glitch_breakup") {
        const parameter* p = find_parameter(layer.params, "alpha_source_texture_id");
        const std::string* id = p != nullptr ? std::get_if<std::string>(&p->value) : nullptr;
        if (id != nullptr && !id->empty()) alpha = resources.find_texture_with_revision(*id);
    }
    // A view of the cache entry's own bytes, not a copy, so a picture queued in a run reads the
    // cache's storage when the run is finally drawn.
    const core::pixel_data picture{entry->pixels.data(), size.width, size.height};
    if (run != nullptr) {
        // Spans of any other size count as unknown and are passed as null, so the run never gets
        // an array too short for the picture's rows.
        const bool spans = entry->row_spans.size() == 2u * static_cast<std::size_t>(size.height);
        run->add(target, picture, layer, depth, alpha.texture.get(), nullptr, alpha.texture,
                 spans ? entry->row_spans.data() : nullptr);
    } else {
        draw_image_framebuffer_layer(target, picture, layer, &s, depth, alpha.texture.get());
    }
    // Trimmed only after drawing: the trim may pick this very entry, whose picture must stay
    // valid until it is drawn. A hit adds no entry, so a queued picture waits for the run's owner
    // to trim.
    if (run != nullptr && !hit) s += run->draw();
    if (run == nullptr || !hit) trim_effect_cache(effect_cache, frame_number);

    ++s.procedural_layers;
    s.procedural_pixels += static_cast<std::int64_t>(size.width) * size.height;
    // A high-water mark, not a sum: it takes the capacity the scratch vector has reached, even
    // when this draw was a hit and did not use it.
    s.scratch_bytes = std::max<std::uint64_t>(s.scratch_bytes, effect_scratch.capacity());
}

framebuffer_layer_render_stats precache_procedural_framebuffer_layers(
    const core::pixel_data* target, const std::vector<framebuffer_layer>& layers,
    const assets::resource_manager& resources, const engine::project& project, double time,
    framebuffer_layer_effect_cache& effect_cache, std::uint64_t frame_number) {
    std::vector<const framebuffer_layer*> held;
    held.reserve(layers.size());
    // Addresses alone are collected, which is enough because the overload called below returns
    // only after its pictures are rendered and stored.
    for (const framebuffer_layer& layer : layers) held.push_back(&layer);
    return precache_procedural_framebuffer_layers(target, held, resources, project, time, effect_cache, frame_number);
}

namespace {

// Queues the pictures of `layers` the cache lacks; those it holds are marked used at frame_number.
void queue_prerender(std::vector<effect_render_job>& jobs, const core::pixel_data* target,
                     const std::vector<const framebuffer_layer*>& layers, const assets::resource_manager& resources,
                     double time, framebuffer_layer_effect_cache& effect_cache, std::uint64_t frame_number,
                     framebuffer_layer_render_stats& s) {
    if (!usable_target(target)) return;
    for (const framebuffer_layer* held : layers) {
        const framebuffer_layer& layer = *held;
        // Layers at or below 0.0001 opacity, or with NaN, are not worth rendering ahead. The draw
        // accepts anything above zero, so one that faint is still rendered there on a miss.
        if (!layer.enabled || !(layer.opacity > 0.0001f) ||
            layer.source_type != framebuffer_layer_source_type::procedural_effect) {
            continue;
        }
        if (queue_effect_render_job(jobs, layer, target, resources, time, effect_cache, &frame_number) ==
            effect_job_outcome::missing_effect) {
            ++s.missing_effects;
        }
    }
}

// Moves rendered pictures into the cache and counts them; empties `jobs` and trims the cache.
void store_prerender(std::vector<effect_render_job>& jobs, const core::parallel_for_stats& pool_stats,
                     framebuffer_layer_effect_cache& effect_cache, std::uint64_t frame_number,
                     framebuffer_layer_render_stats& s) {
    for (effect_render_job& job : jobs) {
        // The entry's reference is used only within this round of the loop. Sizes are read from
        // the job, which still has them after its node has moved into the cache.
        const framebuffer_layer_effect_cache_entry& entry = store_effect_render_job(job, effect_cache, frame_number);
        ++s.cache_misses;
        s.procedural_pixels += static_cast<std::int64_t>(job.width) * job.height;
        s.scratch_bytes = std::max<std::uint64_t>(s.scratch_bytes, entry.pixels.capacity());
        s.effect_generation_ms += job.milliseconds;
    }
    jobs.clear();
    s.add_parallel_loop(pool_stats);
    // Trimming waits until every picture is stored with this frame's number, so entries of earlier
    // frames go first. With 90 entries held and 20 added, the 14 least recently used are dropped.
    trim_effect_cache(effect_cache, frame_number);
}

}  // namespace

framebuffer_layer_render_stats precache_procedural_framebuffer_layers(
    const core::pixel_data* target, const std::vector<const framebuffer_layer*>& layers,
    const assets::resource_manager& resources, const engine::project& project, double time,
    framebuffer_layer_effect_cache& effect_cache, std::uint64_t frame_number) {
    framebuffer_layer_render_stats s;
    thread_kept_list<effect_render_job> kept_jobs;
    std::vector<effect_render_job>& jobs = kept_jobs.list();
    queue_prerender(jobs, target, layers, resources, time, effect_cache, frame_number, s);
    // When every picture was held already, nothing was added, so there is nothing to run, store or
    // trim; the counts of missing effects are still returned.
    if (jobs.empty()) return s;
    core::parallel_for_stats pool_stats;
    run_effect_render_jobs(jobs, resources, project, time, current_procedural_effect_accelerator(), &pool_stats);
    store_prerender(jobs, pool_stats, effect_cache, frame_number, s);
    return s;
}

// The function is built once and reads the members when it is called, so the same one serves every
// start. It captures this object's address, which is why the object must not be copied.
background_effect_prerender::background_effect_prerender()
    : item([this](int i) {
          const effect_render_batch b{&jobs, &items, resources, project, time, accelerator.get()};
          render_item(b, i);
      }) {}

background_effect_prerender::~background_effect_prerender() {
    // Pool threads may still be writing to jobs and items, which are destroyed after this body.
    // Pictures finished this way are not stored in the cache.
    if (pool != nullptr) pool->finish_background();
}

bool background_effect_prerender::start(const core::pixel_data* target,
                                        const std::vector<const framebuffer_layer*>& layers,
                                        const assets::resource_manager& resources_, const engine::project& project_,
                                        double time_, framebuffer_layer_effect_cache& effect_cache,
                                        std::uint64_t frame_number, framebuffer_layer_render_stats& s) {
    if (started) return false;
    jobs.clear();
    queue_prerender(jobs, target, layers, resources_, time_, effect_cache, frame_number, s);
    if (jobs.empty()) return false;
    // Kept as addresses until the pictures are made, so the caller's resources and project must
    // outlive the work. The accelerator is shared instead, and held until finish().
    resources = &resources_;
    project = &project_;
    time = time_;
    accelerator = current_procedural_effect_accelerator();
    started = true;
    core::worker_pool& on = core::worker_pool::instance();
    plan_effect_render_items(jobs, row_split_threads(8), accelerator != nullptr, items);
    for (effect_render_job& job : jobs) size_job_picture(job);
    const int count = static_cast<int>(items.size());
    on.ensure_threads(row_split_threads(count) - 1);
    // From here on pool threads read and write jobs and items, so neither list may change before
    // finish(). The pool member is set only when the background job was accepted, which tells
    // finish() and the destructor whether there is one to wait for.
    if (on.start_background(count, item)) {
        pool = &on;
    } else {
        // The pool's background job is another's: the pictures are made here and now.
        on.parallel_for(count, item, &made_now);
    }
    // True also when the pictures were made on the spot: they are not in the cache yet, and
    // finish() is still needed to store them.
    return true;
}

void background_effect_prerender::finish(framebuffer_layer_effect_cache& effect_cache, std::uint64_t frame_number,
                                         framebuffer_layer_render_stats& s) {
    if (!started) return;
    core::parallel_for_stats pool_stats = made_now;
    // Clearing the member while taking it keeps the destructor from waiting a second time. The
    // background job's statistics replace those copied from made_now, which matter only when the
    // pictures were made at the start.
    if (pool != nullptr) std::exchange(pool, nullptr)->finish_background(&pool_stats);
    started = false;
    made_now = {};
    // The item times must be added up before the items are cleared, and before the jobs are
    // stored, since storing reads each job's total and then empties the list.
    add_item_milliseconds(jobs, items);
    items.clear();
    accelerator.reset();
    store_prerender(jobs, pool_stats, effect_cache, frame_number, s);
}

}  // namespace velmar::gamedev::engine::playback
