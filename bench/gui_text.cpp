// Text through the font: a cached draw (a pure blend), an uncached one (FreeType each time: the budget
// keeps nothing), and measuring.
#include <benchmark/benchmark.h>

#include <string>

#include "core/owned_pixels.h"
#include "platform/font.h"

namespace {

using namespace velmar::gamedev;

// The benchmarks here share this one string, so their figures compare the way it is drawn or
// measured rather than the text.
const std::string sample = "Timeline  00:12.480  Layer 3 / Tunnel";

void draw_text_cached(benchmark::State& state) {
    const core::font f = core::font::from_file(core::bundled_font_path(), 13.0f);
    core::owned_pixels target(320, 32);
    // Nothing is drawn before the loop, so the first pass, which finds no cached text for this new
    // font, is part of the timing.
    for (auto _ : state) f.draw_text(target.get(), sample, 4, 4, 0.9f, 0.9f, 1.0f, 1.0f);
}
BENCHMARK(draw_text_cached);

void draw_text_uncached(benchmark::State& state) {
    // The third argument is the sole difference from draw_text_cached, so the gap between the two
    // results is what keeping the drawn text saves.
    const core::font f = core::font::from_file(core::bundled_font_path(), 13.0f, {1, 1 << 20});
    core::owned_pixels target(320, 32);
    for (auto _ : state) f.draw_text(target.get(), sample, 4, 4, 0.9f, 0.9f, 1.0f, 1.0f);
}
BENCHMARK(draw_text_uncached);

void measure_text_cached(benchmark::State& state) {
    const core::font f = core::font::from_file(core::bundled_font_path(), 13.0f);
    for (auto _ : state) benchmark::DoNotOptimize(f.measure_text(sample));
}
BENCHMARK(measure_text_cached);

void measure_text_new_strings(benchmark::State& state) {
    const core::font f = core::font::from_file(core::bundled_font_path(), 13.0f);
    int i = 0;
    // The growing suffix makes each string new to the font, so an earlier result for the same text
    // can't be reused. The time also includes building the string.
    for (auto _ : state) benchmark::DoNotOptimize(f.measure_text(sample + std::to_string(i++)));
}
BENCHMARK(measure_text_new_strings);

}  // namespace
