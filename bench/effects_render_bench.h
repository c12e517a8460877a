/*
 * Looks an effect up by id once, wires a layer, a frame and the optional asset sources into one
 * render context, then times repeated calls of the effect's renderer on that context. All of that
 * is set up before the loop, so the loop itself moves on nothing but the clock. The context holds
 * bare pointers, so the caller's resource manager and project must outlive the call.
 */
#pragma once

#include <benchmark/benchmark.h>

#include "effects_bench_util.h"
#include "core/owned_pixels.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/procedural_effect_registry.h"

namespace effects_bench {

// Renders registry effect `id` into a Full HD target once per iteration, a
// frame (1/60 s) later each time, on state.range(0) workers; `resources`
// supplies the textures an effect looks up, `project` the meshes.
inline void render_effect_frames(benchmark::State& state, const char* id,
                                 const velmar::gamedev::engine::parameter_list& params = {},
                                 const velmar::gamedev::engine::assets::resource_manager* resources = nullptr,
                                 const velmar::gamedev::engine::project* project = nullptr) {
    namespace playback = velmar::gamedev::engine::playback;
    constexpr int width = 1920;
    constexpr int height = 1080;
    thread_scope threads(static_cast<int>(state.range(0)));
    const playback::procedural_effect_definition* d =
        playback::find_procedural_effect(playback::procedural_effect_registry(), id);
    // Returning before the loop keeps a null definition from being dereferenced, and the benchmark
    // reports the error text instead of a time.
    if (d == nullptr) {
        state.SkipWithError("effect not registered");
        return;
    }
    velmar::gamedev::engine::framebuffer_layer layer;
    layer.source_type = velmar::gamedev::engine::framebuffer_layer_source_type::procedural_effect;
    layer.effect_id = id;
    layer.params = params;
    velmar::gamedev::core::owned_pixels frame(width, height);
    playback::procedural_effect_context context;
    context.target = frame.get();
    context.layer = &layer;
    context.resources = resources;
    context.project = project;
    for (auto _ : state) {
        d->renderer->render(context);
        context.time += 1.0 / 60.0;
        benchmark::DoNotOptimize(frame->pixels);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

}  // namespace effects_bench
