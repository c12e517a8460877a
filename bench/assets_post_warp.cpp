// The texture post chain on a 256 x 256 and 1024 x 1024 image: each pass alone and the whole chain.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/owned_pixels.h"
#include "engine/assets/post_warp.h"

namespace {

using namespace velmar::gamedev;

// Times apply_post_warp on a square image of repeatable noise. The BM_ functions differ only in
// the parameter list they hand to run_chain, which does the setup, the loop and the pixel count.
// The image size arrives as the benchmark argument.
core::owned_pixels test_image(int size) {
    core::owned_pixels image(size, size);
    // The product is unsigned and wraps at 32 bits, and its top byte is kept, so the image is the
    // same on every run: the first bytes are 0, 158 and 60.
    for (int i = 0; i < size * size * 4; ++i) image->pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    return image;
}

void run_chain(benchmark::State& state, const engine::parameter_list& params) {
    const int size = static_cast<int>(state.range(0));
    const core::owned_pixels source = test_image(size);
    core::owned_pixels image = test_image(size);
    const std::size_t bytes = static_cast<std::size_t>(size) * size * 4;
    for (auto _ : state) {
        // The call is handed the image itself, so the source is copied back first; otherwise each
        // iteration would start from the previous result. Pausing the timer keeps that copy out of
        // the measurement.
        state.PauseTiming();
        std::memcpy(image->pixels, source->pixels, bytes);
        state.ResumeTiming();
        engine::assets::apply_post_warp(image.get(), params, true);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(size) * size);
}

void BM_post_warp(benchmark::State& state) {
    // All three angles go into one list, so the result is their combined cost.
    run_chain(state, {{"post_rotate_angle", 20.0f}, {"post_twirl_angle", 60.0f}, {"post_wave_angle", 8.0f}});
}
void BM_post_blur(benchmark::State& state) { run_chain(state, {{"post_blur_strength", 6.0f}}); }
void BM_post_bloom(benchmark::State& state) { run_chain(state, {{"post_bloom_strength", 1.5f}}); }
void BM_post_bump(benchmark::State& state) { run_chain(state, {{"post_bump_strength", 1.0f}}); }
void BM_post_chain(benchmark::State& state) {
    run_chain(state, {{"post_pinch_strength", 0.3f},
                      {"post_wave_angle", 5.0f},
                      {"post_blur_strength", 2.0f},
                      {"post_bloom_strength", 1.0f},
                      {"post_bump_strength", 1.0f}});
}

BENCHMARK(BM_post_warp)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_post_blur)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_post_bloom)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_post_bump)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_post_chain)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
