// A batch of framebuffer layers composited on the GPU in one call against the CPU compositor
// drawing the same layers on 2, 4 and 8 workers, at 640x360 and 1920x1080: four image layers
// (normal, multiply, overlay over a warped tile, hue over a rotated picture with an alpha source)
// and, in the second set, a tunnel effect layer among them. The label names the renderer
// the numbers were taken on. Without a hardware GPU run it with TINDREL_ALLOW_SOFTWARE_GL=1
// (Mesa's software rasteriser then stands in for the GPU).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/owned_pixels.h"
#include "effects_bench_util.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/framebuffer_layer_compositor.h"
#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/project/project.h"
#include "gpu_effects_bench_util.h"

namespace {

namespace core = velmar::gamedev::core;
namespace engine = velmar::gamedev::engine;
namespace pb = velmar::gamedev::engine::playback;

using effects_bench::fill_pattern;

struct layer_scene {
    engine::assets::resource_manager resources;
    engine::project project;
    std::vector<engine::framebuffer_layer> layers;
    std::vector<const engine::framebuffer_layer*> batch;

    explicit layer_scene(bool with_effect) {
        core::pixel_data picture = core::allocate_pixels(1024, 1024);
        fill_pattern(picture, 2);
        resources.store_texture("picture", std::move(picture));
        core::pixel_data mask = core::allocate_pixels(256, 256);
        fill_pattern(mask, 3);
        resources.store_texture("mask", std::move(mask));
        const auto image = [&](std::int32_t mode, float opacity) {
            engine::framebuffer_layer layer;
            layer.source_type = engine::framebuffer_layer_source_type::image;
            layer.source_asset_id = "picture";
            layer.blend_mode = mode;
            layer.opacity = opacity;
            return layer;
        };
        engine::framebuffer_layer normal = image(0, 0.8f);
        engine::set_parameter(normal.params, "fit", std::string("stretch"));
        engine::framebuffer_layer multiply = image(4, 0.6f);
        engine::set_parameter(multiply.params, "fit", std::string("stretch"));
        engine::set_parameter(multiply.params, "crop_w", 0.5f);
        engine::framebuffer_layer overlay = image(13, 0.7f);
        engine::set_parameter(overlay.params, "fit", std::string("tile"));
        engine::set_parameter(overlay.params, "warp_twirl_degrees", 120.0f);
        overlay.scale[0] = overlay.scale[1] = 0.3f;
        engine::framebuffer_layer hue = image(24, 1.0f);
        engine::set_parameter(hue.params, "fit", std::string("fit"));
        engine::set_parameter(hue.params, "alpha_source_texture_id", std::string("mask"));
        hue.rotation_degrees = 20.0f;
        layers = {normal, multiply, overlay, hue};
        if (with_effect) {
            engine::framebuffer_layer tunnel = gpu_effects_bench::effect_layer("effect.tunnel");
            engine::set_parameter(tunnel.params, "effect_texture_id", std::string("picture"));
            tunnel.blend_mode = 9;
            tunnel.opacity = 0.6f;
            layers.insert(layers.begin() + 2, tunnel);
        }
        for (const engine::framebuffer_layer& layer : layers) batch.push_back(&layer);
    }
};

void gpu_batch(benchmark::State& state, bool with_effect) {
    gpu_effects_bench::shared_gpu* g = gpu_effects_bench::gpu_or_skip(state);
    if (g == nullptr) return;
    velmar::gamedev::runtime::dx11_procedural_accelerator* accelerator = g->accelerator.get();
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    layer_scene scene(with_effect);
    core::owned_pixels frame(w, h);
    fill_pattern(*frame, 1);
    // The first batch uploads the pictures into the texture cache; the frames after it do not.
    if (!accelerator->draw_layers(frame.get(), scene.batch, scene.resources, scene.project, 0.5, nullptr).drawn) {
        state.SkipWithError("batch refused");
        return;
    }
    for (auto _ : state) {
        const pb::layer_batch_result r =
            accelerator->draw_layers(frame.get(), scene.batch, scene.resources, scene.project, 0.5, nullptr);
        if (!r.drawn) {
            state.SkipWithError("batch refused");
            return;
        }
        benchmark::DoNotOptimize(frame->pixels);
    }
    state.SetLabel(g->renderer);
    state.SetItemsProcessed(state.iterations() * w * h);
}

void cpu_batch(benchmark::State& state, bool with_effect) {
    const effects_bench::thread_scope threads(static_cast<int>(state.range(2)));
    const pb::scoped_thread_accelerator cpu_only({nullptr, true});
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    layer_scene scene(with_effect);
    core::owned_pixels frame(w, h);
    fill_pattern(*frame, 1);
    std::vector<std::uint8_t> scratch;
    pb::framebuffer_layer_effect_cache cache;
    std::uint64_t frame_number = 0;
    for (auto _ : state) {
        // Each frame renders its effects anew, as the GPU batch does.
        cache.clear();
        for (const engine::framebuffer_layer* layer : scene.batch) {
            pb::draw_framebuffer_layer(frame.get(), *layer, scene.resources, scene.project, 0.5, scratch, cache,
                                       ++frame_number, nullptr);
        }
        benchmark::DoNotOptimize(frame->pixels);
    }
    state.SetLabel("CPU");
    state.SetItemsProcessed(state.iterations() * w * h);
}

void BM_GpuImageLayerBatch(benchmark::State& state) { gpu_batch(state, false); }
void BM_CpuImageLayerBatch(benchmark::State& state) { cpu_batch(state, false); }
void BM_GpuLayerBatchWithTunnel(benchmark::State& state) { gpu_batch(state, true); }
void BM_CpuLayerBatchWithTunnel(benchmark::State& state) { cpu_batch(state, true); }

void gpu_sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"width", "height"})->Args({640, 360})->Args({1920, 1080});
    // The work runs on the GPU thread, not the calling one.
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void cpu_sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"width", "height", "workers"});
    for (const int workers : {2, 4, 8}) {
        b->Args({640, 360, workers});
        b->Args({1920, 1080, workers});
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_GpuImageLayerBatch)->Apply(gpu_sizes);
BENCHMARK(BM_CpuImageLayerBatch)->Apply(cpu_sizes);
BENCHMARK(BM_GpuLayerBatchWithTunnel)->Apply(gpu_sizes);
BENCHMARK(BM_CpuLayerBatchWithTunnel)->Apply(cpu_sizes);
