#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effects_bench_util.h"
#include "core/owned_pixels.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/effect_framebuffer_layer.h"
#include "engine/project/project.h"

namespace effects_bench {

// Pre-renders every effect layer of `layers` at Full HD once per iteration, a
// frame (1/60 s) later each time, on state.range(0) workers.
inline void prerender_effect_layers(benchmark::State& state,
                                    const std::vector<velmar::gamedev::engine::framebuffer_layer>& layers) {
    namespace engine = velmar::gamedev::engine;
    constexpr int width = 1920;
    constexpr int height = 1080;
    thread_scope threads(static_cast<int>(state.range(0)));
    velmar::gamedev::core::owned_pixels frame(width, height);
    engine::assets::resource_manager resources;
    engine::project project;
    engine::playback::framebuffer_layer_effect_cache cache;
    double t = 0.0;
    std::uint64_t frame_number = 0;
    for (auto _ : state) {
        engine::playback::precache_procedural_framebuffer_layers(frame.get(), layers, resources, project, t, cache,
                                                                 ++frame_number);
        t += 1.0 / 60.0;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(layers.size()) * width * height);
}

// An effect layer of the given effect, identified by `id`.
inline velmar::gamedev::engine::framebuffer_layer effect_layer(std::string id, std::string effect_id) {
    velmar::gamedev::engine::framebuffer_layer layer;
    layer.id = std::move(id);
    layer.source_type = velmar::gamedev::engine::framebuffer_layer_source_type::procedural_effect;
    layer.effect_id = std::move(effect_id);
    return layer;
}

}  // namespace effects_bench
