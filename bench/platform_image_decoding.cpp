// Decoding an image file from memory: a 120x120 RGBA PNG (stored deflate blocks), pixels per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "../tests/platform/test_png_writer.h"
#include "platform/image_decoding.h"

namespace {

using namespace velmar::gamedev;

// A null pixel pointer means the decode failed and ends the run. Otherwise the caller owns the
// buffer and has to free it in each iteration, or memory would grow with the iteration count.
void decode(benchmark::State& state, const std::vector<std::uint8_t>& file) {
    std::int64_t pixels = 0;
    for (auto _ : state) {
        core::pixel_data image = runtime::decode_image_rgba(file.data(), file.size(), nullptr);
        if (image.pixels == nullptr) {
            state.SkipWithError("decode failed");
            return;
        }
        // Widened before multiplying, so the product is computed in 64 bits.
        pixels += static_cast<std::int64_t>(image.width) * image.height;
        std::free(image.pixels);
    }
    state.SetItemsProcessed(pixels);
}

void png_rgba_120(benchmark::State& state) {
    std::vector<std::uint8_t> rgba(120 * 120 * 4);
    // Multiplying by 7 steps through all 256 byte values before repeating.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7u);
    decode(state, testing::test_png_bytes(120, 120, 6, rgba));
}

}  // namespace

BENCHMARK(png_rgba_120);
