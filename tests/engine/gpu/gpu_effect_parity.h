#pragma once

// Shared by the GPU effect tests: one device and accelerator per test binary on Mesa's
// software rasteriser, CPU and GPU renders of a registry effect, and the parity measure.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "core/owned_pixels.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/gpu/dx11_procedural_accelerator.h"
#include "platform/gpu/dx11_device.h"
#include "platform/gpu/gpu_test_device.h"

namespace velmar::gamedev::runtime::testing {

// Made once per test binary: compiling and warming up every pass costs more than most tests.
// The accelerator goes before the device.
struct shared_gpu {
    dx11_device device;
    std::unique_ptr<dx11_procedural_accelerator> accelerator;
    std::string reason;

    shared_gpu() {
        if (device.create(&reason)) accelerator = std::make_unique<dx11_procedural_accelerator>(device);
    }
    ~shared_gpu() {
        accelerator.reset();
        device.release();
    }
};

inline shared_gpu& shared_test_gpu() {
    static shared_gpu gpu;
    return gpu;
}

// A zero-filled image of the size, as the compositor hands an effect.
inline core::owned_pixels blank_image(int width, int height) { return core::owned_pixels(width, height); }

// Stores a width x height image under name whose bytes (alpha included) follow a fixed
// pattern of the seed; opaque when asked.
inline void store_pattern_texture(engine::assets::resource_manager& resources, const std::string& name, int width,
                                  int height, std::uint32_t seed, bool opaque = false) {
    core::pixel_data image = core::allocate_pixels(width, height);
    std::uint32_t s = seed * 2654435761u + 12345u;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
    for (std::size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        image.pixels[i] = static_cast<std::uint8_t>(s >> 24);
        if (opaque && i % 4 == 3) image.pixels[i] = 255;
    }
    resources.store_texture(name, std::move(image));
}

inline engine::playback::procedural_effect_context effect_context(core::pixel_data* target,
                                                                  const engine::framebuffer_layer& layer, double time,
                                                                  const engine::assets::resource_manager* resources,
                                                                  std::int32_t seed = 0) {
    engine::playback::procedural_effect_context context;
    context.target = target;
    context.layer = &layer;
    context.time = time;
    context.seed = seed;
    context.resources = resources;
    return context;
}

// The CPU picture of registry effect id in a zero-filled width x height image.
inline core::owned_pixels render_cpu_effect(const std::string& id, const engine::framebuffer_layer& layer, int width,
                                            int height, double time,
                                            const engine::assets::resource_manager* resources, std::int32_t seed = 0) {
    core::owned_pixels image(width, height);
    const engine::playback::procedural_effect_definition* definition =
        engine::playback::find_procedural_effect(engine::playback::procedural_effect_registry(), id);
    if (definition != nullptr) definition->renderer->render(effect_context(image.get(), layer, time, resources, seed));
    return image;
}

// The accelerator's picture in a zero-filled image; ok false when it refused.
inline core::owned_pixels render_gpu_effect(dx11_procedural_accelerator& accelerator, const std::string& id,
                                            const engine::framebuffer_layer& layer, int width, int height, double time,
                                            const engine::assets::resource_manager* resources, bool* ok,
                                            std::int32_t seed = 0) {
    core::owned_pixels image(width, height);
    *ok = accelerator.render_effect(id, effect_context(image.get(), layer, time, resources, seed));
    return image;
}

// Per pixel the largest channel difference between the GPU and CPU pictures. The share and the
// mean are over every pixel; pixels above 2 where the test's predicate finds a flipped decision
// are counted apart, so a test can demand that every larger difference is one.
struct parity_stats {
    std::int64_t pixels = 0;
    int largest = 0;           // over all pixels, flips included
    double within_two = 0.0;   // share of the pixels whose difference is at most 2
    double mean = 0.0;         // mean of the per-pixel differences
    std::int64_t over_two = 0; // pixels whose difference is above 2, flips included
    std::int64_t flips = 0;    // of those, where the test's predicate finds a flipped decision
    bool same_size = true;
};

inline std::ostream& operator<<(std::ostream& out, const parity_stats& s) {
    return out << "pixels " << s.pixels << ", largest " << s.largest << ", within 2: " << s.within_two * 100.0
               << " %, mean " << s.mean << ", over 2: " << s.over_two << " (flips " << s.flips << ")";
}

// flip_at(x, y): true where a floor, texel or hash-band decision lies so close to its edge that
// the two paths may take different sides (the test works this out from the CPU's own values).
using flip_predicate = std::function<bool(int x, int y)>;

inline parity_stats compare_parity(const core::pixel_data& gpu, const core::pixel_data& cpu,
                                   const flip_predicate& flip_at = {}) {
    parity_stats s;
    if (gpu.width != cpu.width || gpu.height != cpu.height || gpu.pixels == nullptr || cpu.pixels == nullptr) {
        s.same_size = false;
        return s;
    }
    double sum = 0.0;
    std::int64_t within = 0;
    for (int y = 0; y < gpu.height; ++y) {
        for (int x = 0; x < gpu.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(gpu.width) +
                                    static_cast<std::size_t>(x)) * 4u;
            int d = 0;
            for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(int(gpu.pixels[at + c]) - int(cpu.pixels[at + c])));
            s.largest = std::max(s.largest, d);
            ++s.pixels;
            sum += d;
            if (d <= 2) {
                ++within;
                continue;
            }
            ++s.over_two;
            if (std::getenv("TINDREL_PARITY_DEBUG") != nullptr) {
                std::fprintf(stderr, "difference %d at %d,%d: gpu %d %d %d %d cpu %d %d %d %d\n", d, x, y,
                             gpu.pixels[at], gpu.pixels[at + 1], gpu.pixels[at + 2], gpu.pixels[at + 3], cpu.pixels[at],
                             cpu.pixels[at + 1], cpu.pixels[at + 2], cpu.pixels[at + 3]);
            }
            if (flip_at && flip_at(x, y)) ++s.flips;
        }
    }
    s.within_two = s.pixels > 0 ? static_cast<double>(within) / static_cast<double>(s.pixels) : 1.0;
    s.mean = s.pixels > 0 ? sum / static_cast<double>(s.pixels) : 0.0;
    return s;
}

// The shared tolerance: at most 2 on `share` of all pixels (99.5 %) and a mean of at most `mean`
// (0.5) over all of them; with a predicate, every pixel above 2 must be a counted flip.
inline void expect_parity(const parity_stats& s, const std::string& what, bool predicate_given,
                          double share = 0.995, double mean = 0.5) {
    ASSERT_TRUE(s.same_size) << what << ": pictures of different sizes";
    if (std::getenv("TINDREL_PARITY_DEBUG") != nullptr) std::cerr << what << ": " << s << "\n";
    EXPECT_GE(s.within_two, share) << what << ": " << s;
    EXPECT_LE(s.mean, mean) << what << ": " << s;
    if (predicate_given) {
        EXPECT_EQ(s.over_two, s.flips) << what << ": differences above 2 without a flip: " << s;
    }
}

}  // namespace velmar::gamedev::runtime::testing

// Binds `acc` (a dx11_procedural_accelerator&) to the binary's shared accelerator, or skips
// when no EGL is installed; any other failure to make the device fails.
#define TINDREL_SHARED_ACCELERATOR(acc)                                                            \
    ::velmar::gamedev::runtime::testing::shared_gpu& gpu_shared_ =                                 \
        ::velmar::gamedev::runtime::testing::shared_test_gpu();                                    \
    if (!gpu_shared_.accelerator) {                                                                \
        if (::velmar::gamedev::runtime::testing::egl_missing(gpu_shared_.reason)) {                \
            GTEST_SKIP() << "no EGL installed: " << gpu_shared_.reason;                            \
        }                                                                                          \
        FAIL() << "no GPU device: " << gpu_shared_.reason;                                         \
    }                                                                                              \
    ::velmar::gamedev::runtime::dx11_procedural_accelerator& acc = *gpu_shared_.accelerator
