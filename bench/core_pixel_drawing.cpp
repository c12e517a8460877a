// Whole-frame blends and blits at 1920x1080.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "core/image_scaling.h"
#include "core/owned_pixels.h"
#include "core/rect_drawing.h"

namespace core = velmar::gamedev::core;

namespace {

// Times single core drawing calls that cover a full HD destination. The images are filled by
// pattern before the loop, and the destination is not refilled between iterations, so a blend
// works on what the previous one left. Throughput comes from frame_bytes, which counts destination
// bytes.
constexpr int frame_w = 1920;
constexpr int frame_h = 1080;

core::owned_pixels pattern(int w, int h) {
    core::owned_pixels img(w, h);
    std::uint32_t seed = 12345u;
    // The cast comes first so that the whole product is computed in 64 bits.
    const std::int64_t bytes = static_cast<std::int64_t>(w) * h * 4;
    for (std::int64_t i = 0; i < bytes; ++i) {
        // Unsigned wraparound is part of the generator. The top byte is taken because the low bits
        // repeat quickly: the lowest one simply alternates. The seed is fixed, so images of equal
        // size get equal bytes.
        seed = seed * 1664525u + 1013904223u;
        img->pixels[i] = static_cast<std::uint8_t>(seed >> 24);
    }
    return img;
}

void frame_bytes(benchmark::State& state) {
    // One frame is 1920 * 1080 * 4 = 8,294,400 bytes, whatever the size of the source.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame_w) * frame_h * 4);
}

}  // namespace

static void BM_BlitScaledSameSize(benchmark::State& state) {
    auto src = pattern(frame_w, frame_h);
    auto dst = pattern(frame_w, frame_h);
    for (auto _ : state) core::blit_scaled(src.get(), dst.get());
    frame_bytes(state);
}
BENCHMARK(BM_BlitScaledSameSize);

static void BM_BlitScaledUpFrom960x540(benchmark::State& state) {
    // Exactly half the frame in each direction, so the scale factor is two on both axes.
    auto src = pattern(960, 540);
    auto dst = pattern(frame_w, frame_h);
    for (auto _ : state) core::blit_scaled(src.get(), dst.get());
    frame_bytes(state);
}
BENCHMARK(BM_BlitScaledUpFrom960x540);

static void BM_BlendScaled(benchmark::State& state) {
    auto src = pattern(frame_w, frame_h);
    auto dst = pattern(frame_w, frame_h);
    for (auto _ : state) core::blend_scaled(src.get(), dst.get(), 0.6f);
    frame_bytes(state);
}
BENCHMARK(BM_BlendScaled);

static void BM_CrossfadeScaled(benchmark::State& state) {
    auto a = pattern(frame_w, frame_h);
    // Only this input is smaller than the destination, so one call mixes an input of the frame's
    // size with one that needs enlarging.
    auto b = pattern(frame_w / 2, frame_h / 2);
    auto dst = pattern(frame_w, frame_h);
    for (auto _ : state) core::crossfade_scaled(a.get(), b.get(), dst.get(), 0.3f);
    frame_bytes(state);
}
BENCHMARK(BM_CrossfadeScaled);

// Two scenes of the frame's size, as the runner's crossfade draws them.
static void BM_CrossfadeScaledSameSize(benchmark::State& state) {
    auto a = pattern(frame_w, frame_h);
    auto b = pattern(frame_w, frame_h);
    auto dst = pattern(frame_w, frame_h);
    for (auto _ : state) core::crossfade_scaled(a.get(), b.get(), dst.get(), 0.3f);
    frame_bytes(state);
}
BENCHMARK(BM_CrossfadeScaledSameSize);

static void BM_BlitAlpha(benchmark::State& state) {
    auto src = pattern(frame_w, frame_h);  // random alphas: skip, copy and blend all occur
    auto dst = pattern(frame_w, frame_h);
    for (auto _ : state) core::blit_alpha(src.get(), dst.get(), 0, 0);
    frame_bytes(state);
}
BENCHMARK(BM_BlitAlpha);

static void BM_FillRect(benchmark::State& state) {
    const auto alpha = static_cast<std::uint8_t>(state.range(0));
    auto dst = pattern(frame_w, frame_h);
    // The second corner is 1919, 1079, the last pixel of the frame.
    for (auto _ : state) core::fill_rect(dst.get(), 0, 0, frame_w - 1, frame_h - 1, 30, 60, 90, alpha);
    frame_bytes(state);
}
BENCHMARK(BM_FillRect)->Arg(255)->Arg(128)->ArgName("alpha");
