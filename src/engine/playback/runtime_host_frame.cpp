#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "core/image_scaling.h"
#include "core/large_storage.h"
#include "core/render_target.h"
#include "engine/effects/effect_framebuffer_layer.h"
#include "engine/effects/final_postprocess.h"
#include "engine/effects/framebuffer_layer_compositor.h"
#include "engine/effects/framebuffer_blend.h"
#include "engine/effects/opaque_frame_watch.h"
#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/effects/scene_picture_blend.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_host.h"
#include "engine/playback/scene_sky.h"
#include "engine/playback/scratch_pixels.h"
#include "engine/project/project.h"
#include "engine/timeline/framebuffer_layer_evaluation.h"
#include "engine/timeline/scene_evaluation.h"
#include "renderer/render_driver.h"

namespace velmar::gamedev::engine::playback {

namespace {

using steady = std::chrono::steady_clock;

double milliseconds_between(steady::time_point a, steady::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// A full frame is several megabytes: cleared in row bands on the worker pool.
void clear_transparent(core::pixel_data* target) {
    if (!core::has_pixels(target)) return;
    const std::size_t row_bytes = static_cast<std::size_t>(target->width) * 4u;
    run_postprocess_rows(target->width, target->height, 1, [&](int first, int end) {
        std::memset(target->pixels + static_cast<std::size_t>(first) * row_bytes, 0,
                    static_cast<std::size_t>(end - first) * row_bytes);
    });
}

// The target cleared to transparent and, when given, the depth buffer (of the target's size) set
// to `far` in one pass of row bands: one wait for the pool instead of two.
void clear_frame_and_depth(core::pixel_data* target, core::float_data* depth, float far) {
    if (!core::has_pixels(target)) return;
    const std::size_t w = static_cast<std::size_t>(target->width);
    float* values = depth != nullptr && depth->values.size() == w * static_cast<std::size_t>(target->height)
                        ? depth->values.data()
                        : nullptr;
    run_postprocess_rows(target->width, target->height, 1, [&](int first, int end) {
        const std::size_t at = static_cast<std::size_t>(first) * w;
        const std::size_t n = static_cast<std::size_t>(end - first) * w;
        std::memset(target->pixels + at * 4u, 0, n * 4u);
        if (values != nullptr) std::fill_n(values + at, n, far);
    });
}

// The depth buffer set to `far` in row bands on the worker pool.
void clear_depth(core::float_data& depth, float far) {
    if (depth.width <= 0 || depth.height <= 0) return;
    const std::size_t w = static_cast<std::size_t>(depth.width);
    if (depth.values.size() != w * static_cast<std::size_t>(depth.height)) return;
    float* values = depth.values.data();
    run_postprocess_rows(depth.width, depth.height, 1, [&](int first, int end) {
        std::fill_n(values + static_cast<std::size_t>(first) * w, static_cast<std::size_t>(end - first) * w, far);
    });
}

// What blending `frame` at opacity 1 over a transparent frame of its size leaves, in place: a
// layer group drawn straight into the cleared frame instead of into a buffer of its own and then
// blended. Runs of opaque pixels stay as they are (blending them copies them); any other run is
// blended from a copy over cleared pixels by the blend itself, so the bytes are the blend's.
void settle_over_transparent(core::pixel_data* frame) {
    if (!core::has_pixels(frame)) return;
    const int w = frame->width;
    run_postprocess_rows(w, frame->height, 1, [frame, w](int first, int end) {
        constexpr int run = 256;
        std::uint8_t copy[run * 4];
        for (int y = first; y < end; ++y) {
            std::uint8_t* row = frame->pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4u;
            for (int x0 = 0; x0 < w; x0 += run) {
                const int n = std::min(run, w - x0);
                std::uint8_t* p = row + static_cast<std::size_t>(x0) * 4u;
                std::uint8_t opaque = 255;
                for (int i = 0; i < n; ++i) opaque &= p[static_cast<std::size_t>(i) * 4u + 3u];
                if (opaque == 255) continue;
                const std::size_t bytes = static_cast<std::size_t>(n) * 4u;
                std::memcpy(copy, p, bytes);
                std::memset(p, 0, bytes);
                core::pixel_data from{copy, n, 1};
                core::pixel_data into{p, n, 1};
                core::blend_scaled_rows(&from, &into, 1.0f, 0, 1);
            }
        }
    });
}

// The whole target one opaque colour, in row bands on the worker pool.
void fill_opaque(core::pixel_data* target, renderer::color_u8 colour) {
    const std::uint8_t pixel[4] = {colour.r, colour.g, colour.b, 255};
    const std::size_t w = static_cast<std::size_t>(target->width);
    run_postprocess_rows(target->width, target->height, 1, [&](int first, int end) {
        std::uint8_t* p = target->pixels + static_cast<std::size_t>(first) * w * 4u;
        const std::size_t n = static_cast<std::size_t>(end - first) * w;
        for (std::size_t i = 0; i < n; ++i, p += 4) std::memcpy(p, pixel, 4);
    });
}

// Sizes a depth buffer like the target (+infinity everywhere) unless it already is.
void fit_depth(core::float_data& depth, const core::pixel_data* target) {
    const std::int32_t w = target != nullptr && target->width > 0 ? target->width : 0;
    const std::int32_t h = target != nullptr && target->height > 0 ? target->height : 0;
    const std::uint64_t n = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    if (!depth.values.empty() && depth.width == w && depth.height == h && depth.values.size() == n) return;
    depth.width = w;
    depth.height = h;
    core::reserve_large(depth.values, static_cast<std::size_t>(n));
    depth.values.assign(static_cast<std::size_t>(n), std::numeric_limits<float>::infinity());
}

bool is_scene_layer(const framebuffer_layer& layer) {
    return layer.source_type == framebuffer_layer_source_type::scene_3d;
}

bool has_scene_layer(const std::vector<framebuffer_layer>& layers) {
    return std::any_of(layers.begin(), layers.end(), is_scene_layer);
}

const framebuffer_layer& implicit_scene_layer() {
    static const framebuffer_layer layer = [] {
        framebuffer_layer l;
        l.id = "__implicit_scene_3d";
        l.name = "3D Scene";
        l.z_order = 0;
        l.source_type = framebuffer_layer_source_type::scene_3d;
        return l;
    }();
    return layer;
}

// Whether every evaluated layer draws inside a post-processed group (the implicit 3D picture does).
bool all_postprocessed(const framebuffer_layer* layers, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!layers[i].postprocess_enabled) return false;
    }
    return true;
}

// Every layer goes through the post chain, and a full fade there leaves its colour whatever
// they draw: the picture is that colour (a scene faded out under a crossfade).
bool scene_flattens(const playback_frame_callbacks& callbacks, const evaluated_layer_list& layers,
                    renderer::color_u8* flat) {
    return callbacks.on_frame_rendered && callbacks.postprocess_flattens &&
           all_postprocessed(layers.slots.data(), layers.count) && callbacks.postprocess_flattens(flat);
}

// The effect layers the accelerator will not take: their pictures are rendered up front.
void collect_prerender_layers(const evaluated_layer_list& layers, std::vector<const framebuffer_layer*>& out) {
    out.clear();
    for (std::size_t i = 0; i < layers.count; ++i) {
        const framebuffer_layer& layer = layers.slots[i];
        if (layer.source_type == framebuffer_layer_source_type::procedural_effect && !accelerator_supports_layer(layer)) {
            out.push_back(&layer);
        }
    }
}

// Pictures started on the pool's background job, stored in the cache by now() or, when leaving
// the scope by an exception, still waited for (they write into storage the frame owns).
struct background_wait {
    background_effect_prerender* prerender;
    framebuffer_layer_effect_cache* cache;
    std::uint64_t frame;
    framebuffer_layer_render_stats* stats;

    void now() {
        if (prerender != nullptr) std::exchange(prerender, nullptr)->finish(*cache, frame, *stats);
    }
    ~background_wait() {
        try {
            now();
        } catch (...) {
            // The exception in flight is the one to report.
        }
    }
};

// The 3D picture goes first among layers of its z order; otherwise the list order stays (an
// insertion sort: stable, allocation-free, and the lists are short).
void sort_for_drawing(std::vector<const framebuffer_layer*>& order) {
    const auto before = [](const framebuffer_layer* a, const framebuffer_layer* b) {
        if (a->z_order != b->z_order) return a->z_order < b->z_order;
        return is_scene_layer(*a) && !is_scene_layer(*b);
    };
    for (std::size_t i = 1; i < order.size(); ++i) {
        const framebuffer_layer* layer = order[i];
        std::size_t j = i;
        for (; j > 0 && before(layer, order[j - 1]); --j) order[j] = order[j - 1];
        order[j] = layer;
    }
}

}  // namespace

float RuntimeHost::render_frame(float t, core::pixel_data* target, const playback_frame_callbacks& callbacks,
                                bool update_audio) {
    runtime_context& ctx = *deps.context;
    const double wall = ctx.wall_seconds;
    fit_depth(ctx.depth, target);
    float dt = 0.0f;
    if (ctx.playback_state == engine::playback_state::playing && ctx.last_frame_time > 0.0f) {
        dt = t - ctx.last_frame_time;
    }
    if (!ctx.ready) {
        clear_transparent(target);
        ctx.last_scene_stats = {};
        ctx.perf = runtime_context::reset_perf();
        ctx.layer_stats = {};
        ctx.last_frame_time = t;
        return dt;
    }

    const steady::time_point start = steady::now();
    evaluate_at(t, update_audio, false);
    const steady::time_point evaluated = steady::now();
    if (callbacks.on_frame_phase) {
        callbacks.on_frame_phase(frame_phase::update, milliseconds_between(start, evaluated), wall);
    }
    ctx.layer_stats = {};
    ++frame_counter;
    // A crossfade writes every pixel of the frame and a scene clears it first: no clear here.
    if (!render_scene_transition(target, callbacks, t)) {
        ctx.last_scene_stats = render_scene(ctx.state, target, ctx.depth, callbacks, t, &ctx.perf);
    }
    draw_scene_layers(target, t, static_cast<std::size_t>(ctx.state.scene_index));
    if (callbacks.on_frame_phase) {
        callbacks.on_frame_phase(frame_phase::render, milliseconds_between(evaluated, steady::now()), wall);
    }
    if (callbacks.on_render_perf_phase) {
        callbacks.on_render_perf_phase(render_perf_phase::lighting, ctx.perf.lighting_ms, wall);
        callbacks.on_render_perf_phase(render_perf_phase::culling, ctx.perf.culling_ms, wall);
        callbacks.on_render_perf_phase(render_perf_phase::geometry, ctx.perf.geometry_ms, wall);
        callbacks.on_render_perf_phase(render_perf_phase::raster, ctx.perf.raster_ms, wall);
    }
    ctx.last_frame_time = t;
    return dt;
}

renderer::scene_stats RuntimeHost::render_scene(const evaluated_scene_state& state, core::pixel_data* target,
                                                core::float_data& depth, const playback_frame_callbacks& callbacks,
                                                double t, renderer::render_perf_breakdown* perf) {
    renderer::scene_stats stats{};
    if (!core::has_pixels(target)) return stats;
    if (!state.has_scene) {
        clear_transparent(target);
        return stats;
    }
    runtime_context& ctx = *deps.context;
    const engine::project& project = *deps.project;
    prepare_scene(state);
    fit_depth(depth, target);
    if (state.scene_index >= project.scenes.size()) {
        clear_frame_and_depth(target, &depth, 1e9f);
        return stats;
    }
    const scene_record& scene = project.scenes[static_cast<std::size_t>(state.scene_index)];
    // The layers, their order and the batches live in the host between frames: a steady frame
    // allocates nothing for them.
    evaluate_framebuffer_layers(scene, t, true, frame_layers.evaluated);
    const framebuffer_layer* const evaluated = frame_layers.evaluated.slots.data();
    const std::size_t evaluated_count = frame_layers.evaluated.count;
    renderer::color_u8 flat{};
    if (scene_flattens(callbacks, frame_layers.evaluated, &flat)) {
        fill_opaque(target, flat);
        return stats;
    }
    // Where the first 3D picture gets the procedural sky in the renderer's tiles, each tile sets
    // its depth to far as it paints the sky, just before its geometry tests it (the frame's depth
    // is not read before the first picture). Until then the depth waits.
    bool depth_waits = scene_sky_in_tiles(target, state, ctx);

    bool scene_layer = has_scene_layer(scene.framebuffer_layers);
    for (std::size_t i = 0; i < evaluated_count; ++i) scene_layer = scene_layer || is_scene_layer(evaluated[i]);
    std::vector<const framebuffer_layer*>& layers = frame_layers.order;
    layers.clear();
    for (std::size_t i = 0; i < evaluated_count; ++i) layers.push_back(&evaluated[i]);
    if (!scene_layer) layers.push_back(&implicit_scene_layer());
    sort_for_drawing(layers);
    // Where the first layer is the 3D picture drawn straight into the frame over a sky its tiles
    // paint opaque on every pixel, nothing reads the frame before the sky covers it: no clear.
    const framebuffer_layer* first = layers.empty() ? nullptr : layers.front();
    const bool sky_covers_frame = depth_waits && first != nullptr && is_scene_layer(*first) && first->opacity == 1.0f &&
                                  sanitize_blend_mode(first->blend_mode) == 0;
    if (!sky_covers_frame) clear_frame_and_depth(target, depth_waits ? nullptr : &depth, 1e9f);

    // Effects the accelerator will not take are rendered up front, in parallel: by the pool's idle
    // threads while the 3D picture is drawn, and waited for before anything else draws. While a
    // crossfade's second scene's pictures are under way, this scene's are made here and now.
    std::vector<const framebuffer_layer*>& precache = frame_layers.precache;
    collect_prerender_layers(frame_layers.evaluated, precache);
    background_wait pictures{nullptr, &effect_cache, frame_counter, &ctx.layer_stats};
    if (!precache.empty()) {
        if (!background_prerender.running()) {
            framebuffer_layer_render_stats queued;
            if (background_prerender.start(target, precache, ctx.resource_manager, project, t, effect_cache,
                                           frame_counter, queued)) {
                pictures.prerender = &background_prerender;
            }
            ctx.layer_stats += queued;
        } else {
            ctx.layer_stats += precache_procedural_framebuffer_layers(target, precache, ctx.resource_manager, project,
                                                                      t, effect_cache, frame_counter);
        }
    }

    core::pixel_data group{};
    core::pixel_data* batch_target = nullptr;
    std::vector<const framebuffer_layer*>& batch = frame_layers.batch;
    batch.clear();
    // Layers drawn after the 3D picture may hide behind its geometry ("occlude_by_scene").
    const core::float_data* layer_depth = nullptr;
    // CPU layers wait in a run until something else draws: the run's layers are drawn together.
    // Whether the run holds the scene picture (its buffer is then in use until the run is drawn).
    bool picture_in_run = false;
    const auto draw_run = [&] {
        if (layer_run.target() != nullptr) {
            pictures.now();
            ctx.layer_stats += layer_run.draw();
        }
        picture_in_run = false;
    };
    const auto flush = [&] {
        draw_run();
        if (!batch.empty() && batch_target != nullptr) {
            pictures.now();
            ctx.layer_stats += draw_framebuffer_layer_batch(batch_target, batch, ctx.resource_manager, project, t,
                                                            effect_scratch, effect_cache, frame_counter, layer_depth);
        }
        batch.clear();
        batch_target = nullptr;
    };
    // The sky goes under the picture: the procedural one is painted by the renderer's tile jobs.
    std::optional<procedural_sky_background> sky_tiles;
    const auto render_3d = [&](core::pixel_data* into) {
        const renderer::frame_background* sky = begin_scene_sky(into, state, ctx, t, &sky_picture, sky_tiles);
        if (depth_waits && sky != nullptr) {
            sky_tiles->clear_depth(&depth, 1e9f);
        } else if (depth_waits) {
            clear_depth(depth, 1e9f);
        }
        // A renderer that gave up or drew nothing may not have painted the sky, nor its depth:
        // then it is cleared once, before anything else draws.
        bool sky_clears_depth = depth_waits && sky != nullptr;
        depth_waits = false;
        const auto depth_settled = [&] {
            if (sky_clears_depth && !sky_tiles->painted()) clear_depth(depth, 1e9f);
            sky_clears_depth = false;
        };
        const core::render_target view{into, &depth, {0, 0, into->width, into->height}};
        renderer::render_driver* driver = ctx.render_driver;
        if (driver != nullptr && driver->capabilities().renders_scenes) {
            const renderer::render_scene_result r = sky != nullptr
                                                        ? driver->render_scene_over(view, ctx.camera, ctx.scene, perf, *sky)
                                                        : driver->render_scene(view, ctx.camera, ctx.scene, perf);
            depth_settled();
            if (r.ok) {
                stats = r.stats;
                return;
            }
            // The driver painted the sky before it gave up.
            sky = nullptr;
        }
        stats = ctx.software_renderer.render(view, ctx.camera, ctx.scene, perf, sky);
        depth_settled();
    };
    // At opacity 1 in "normal" the picture is drawn straight into the buffer; otherwise on its own,
    // then blended like any other layer.
    const auto draw_3d = [&](core::pixel_data* into, const framebuffer_layer& layer) {
        if (!(layer.opacity > 1e-4f)) {
            flush();
            return;
        }
        if (layer.opacity == 1.0f && sanitize_blend_mode(layer.blend_mode) == 0) {
            flush();
            render_3d(into);
        } else {
            // The picture does not depend on what lies below: CPU layers waiting in a run stay
            // there, and the picture joins them, blended in its turn while their rows are in cache.
            if (!batch.empty() || picture_in_run || (layer_run.target() != nullptr && layer_run.target() != into)) {
                flush();
            }
            core::pixel_data picture = scratch_pixels(scene_picture, into->width, into->height);
            clear_transparent(&picture);
            render_3d(&picture);
            layer_run.add_picture(into, picture, scene_picture_mode(layer.blend_mode), layer.opacity);
            picture_in_run = true;
        }
        layer_depth = &depth;
    };
    const auto draw_2d = [&](core::pixel_data* into, const framebuffer_layer& layer) {
        if (!layer.enabled || !(layer.opacity > 1e-4f)) return;
        pictures.now();
        if (accelerator_supports_layer(layer)) {
            if (batch_target != into) flush();
            draw_run();
            batch_target = into;
            batch.push_back(&layer);
            return;
        }
        if (!batch.empty() || layer_run.target() != into) flush();
        ctx.layer_stats += draw_framebuffer_layer(into, layer, ctx.resource_manager, project, t, effect_scratch,
                                                  effect_cache, frame_counter, layer_depth, &layer_run);
    };
    bool group_open = false;
    // While nothing has been drawn into the cleared target, a group opening there draws straight
    // into it: blending the group over transparent pixels is then settled in place.
    bool target_clear = true;
    core::pixel_data* group_pixels = &group;
    const auto close_group = [&] {
        if (!group_open) return;
        pictures.now();
        flush();
        const opaque_frame_watch post_chain(group_pixels);
        if (callbacks.on_frame_rendered) callbacks.on_frame_rendered(group_pixels);
        if (group_pixels == target) {
            // Settling leaves opaque pixels as they are: a frame the post chain found opaque
            // throughout is not read again.
            if (!post_chain.opaque()) settle_over_transparent(target);
        } else if (core::has_pixels(target)) {
            run_postprocess_rows(target->width, target->height, 1, [&](int first, int end) {
                core::blend_scaled_rows(&group, target, 1.0f, first, end);
            });
        }
        group_open = false;
        target_clear = false;
    };

    for (const framebuffer_layer* drawn : layers) {
        const framebuffer_layer& layer = *drawn;
        if (layer.postprocess_enabled) {
            if (!group_open) {
                if (target_clear) {
                    group_pixels = target;
                } else {
                    group = scratch_pixels(layer_scratch, target->width, target->height);
                    group_pixels = &group;
                    clear_transparent(&group);
                }
                group_open = true;
            }
            if (is_scene_layer(layer)) {
                draw_3d(group_pixels, layer);
            } else {
                draw_2d(group_pixels, layer);
            }
        } else {
            close_group();
            target_clear = false;
            if (is_scene_layer(layer)) {
                draw_3d(target, layer);
            } else {
                draw_2d(target, layer);
            }
        }
    }
    close_group();
    flush();
    pictures.now();
    // No 3D picture was drawn: the depth is cleared as before.
    if (depth_waits) clear_depth(depth, 1e9f);
    // Pictures that waited in a run were not trimmed after their draw.
    trim_effect_cache(effect_cache, frame_counter);
    return stats;
}

bool RuntimeHost::render_scene_transition(core::pixel_data* target, const playback_frame_callbacks& callbacks,
                                          double t) {
    runtime_context& ctx = *deps.context;
    const engine::project& project = *deps.project;
    const scene_transition_state& transition = ctx.state.transition;
    if (!core::has_pixels(target) || !transition.active || transition.type != scene_transition_type::crossfade ||
        transition.from_scene_index >= project.scenes.size() || transition.to_scene_index >= project.scenes.size()) {
        transition_bumps.clear();
        return false;
    }
    scene_evaluation_defaults defaults;
    defaults.resources = &ctx.resource_manager;
    defaults.camera = ctx.camera;
    evaluated_scene_state& from = transition_from_state;
    evaluated_scene_state& to = transition_to_state;
    evaluate_scene(project, transition.from_scene_index, t, defaults, from);
    evaluate_scene(project, transition.to_scene_index, t, defaults, to);
    if (!from.has_scene || !to.has_scene) {
        transition_bumps.clear();
        return false;
    }
    const double progress = std::clamp(transition.progress, 0.0, 1.0);

    // The first scene is drawn into the target itself and faded in place (each pixel is read
    // before it is written).
    core::pixel_data to_pixels = scratch_pixels(transition_to, target->width, target->height);
    renderer::render_perf_breakdown from_perf;
    renderer::render_perf_breakdown to_perf;
    // The second scene's effect pictures are rendered by the pool's idle threads while the first
    // scene draws (its jobs leave cores idle at their ends); its own pre-render then finds them in
    // the cache.
    start_transition_prerender(to, &to_pixels, callbacks, t);
    background_wait second_pictures{background_prerender.running() ? &background_prerender : nullptr, &effect_cache,
                                    frame_counter, &ctx.layer_stats};
    const renderer::scene_stats from_stats = render_scene(from, target, transition_depth, callbacks, t, &from_perf);
    second_pictures.now();
    // Last frame's maps stay held until both scenes have taken theirs again.
    const std::size_t kept = transition_bumps.size();
    hold_bump_heights();
    // Each scene keeps its own layer lists, whose strings would otherwise be assigned over by the other's.
    std::swap(frame_layers, transition_layers);
    render_scene(to, &to_pixels, transition_depth, callbacks, t, &to_perf);
    std::swap(frame_layers, transition_layers);
    hold_bump_heights();
    transition_bumps.erase(transition_bumps.begin(), transition_bumps.begin() + static_cast<std::ptrdiff_t>(kept));
    const float fade = static_cast<float>(progress);
    run_postprocess_rows(target->width, target->height, 2, [&](int first, int end) {
        core::crossfade_scaled_rows(target, &to_pixels, target, fade, first, end);
    });
    ctx.last_scene_stats = from_stats;
    from_perf.add(to_perf);
    ctx.perf = from_perf;
    prepare_scene(ctx.state);
    return true;
}

void RuntimeHost::start_transition_prerender(const evaluated_scene_state& state, const core::pixel_data* target,
                                             const playback_frame_callbacks& callbacks, double t) {
    runtime_context& ctx = *deps.context;
    const engine::project& project = *deps.project;
    if (state.scene_index >= project.scenes.size() || background_prerender.running()) return;
    scene_frame_layers& layers = transition_layers;
    evaluate_framebuffer_layers(project.scenes[static_cast<std::size_t>(state.scene_index)], t, true,
                                layers.evaluated);
    // render_scene asks at the scene's own post levels, which preparing it sets.
    const postprocess_values levels = ctx.post_levels;
    set_post_levels(state.post);
    renderer::color_u8 flat{};
    const bool flattens = scene_flattens(callbacks, layers.evaluated, &flat);
    ctx.post_levels = levels;
    if (flattens) return;
    collect_prerender_layers(layers.evaluated, layers.precache);
    if (layers.precache.empty()) return;
    // Its missing effects are counted when the scene's own pre-render meets them.
    framebuffer_layer_render_stats queued;
    background_prerender.start(target, layers.precache, ctx.resource_manager, project, t, effect_cache, frame_counter,
                               queued);
}

void RuntimeHost::draw_scene_layers(core::pixel_data* target, double t, std::size_t current) {
    if (!core::has_pixels(target)) return;
    runtime_context& ctx = *deps.context;
    const engine::project& project = *deps.project;
    const scene_transition_state& transition = ctx.state.transition;
    const bool crossfade = transition.active && transition.type == scene_transition_type::crossfade;
    for (std::size_t i = 0; i < project.scenes.size(); ++i) {
        if (i == current) continue;
        if (crossfade && (i == transition.from_scene_index || i == transition.to_scene_index)) continue;
        const scene_record& scene = project.scenes[i];
        if (!scene.enabled || !(scene.start_time <= t + 1e-6)) continue;
        if (!(scene.end_time <= scene.start_time || t <= scene.end_time + 1e-6)) continue;
        for (const bool below : {true, false}) {
            ctx.layer_stats += draw_framebuffer_layers(target, scene, ctx.resource_manager, project, below, t,
                                                       effect_scratch, effect_cache, frame_counter, nullptr);
        }
    }
}

}  // namespace velmar::gamedev::engine::playback
