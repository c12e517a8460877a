#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/hardware_threads.h"
#include "core/owned_pixels.h"
#include "core/pixel_data.h"
#include "engine/project/framebuffer_layer.h"

namespace velmar::gamedev::engine::playback::test {

// Pretends the machine has n hardware threads for a scope.
class thread_count_scope {
public:
    explicit thread_count_scope(int n) { core::set_hardware_thread_count_override(n); }
    ~thread_count_scope() { core::set_hardware_thread_count_override(0); }
    thread_count_scope(const thread_count_scope&) = delete;
    thread_count_scope& operator=(const thread_count_scope&) = delete;
};

// A float's bits, for comparisons that tell -0 from 0 and take NaN as equal to itself.
inline std::uint32_t float_bits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline std::uint8_t* pixel(core::pixel_data& image, int x, int y) {
    return image.pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4u;
}

inline void fill(core::pixel_data& image, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* p = pixel(image, x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = a;
        }
    }
}

// The layer's colour key on, at the colour of `key` (RGB bytes) with `tolerance`.
inline void set_colour_key(framebuffer_layer& layer, const std::uint8_t* key, int tolerance) {
    set_parameter(layer.params, "alpha_key_enabled", 1);
    set_parameter(layer.params, "alpha_key_r", static_cast<int>(key[0]));
    set_parameter(layer.params, "alpha_key_g", static_cast<int>(key[1]));
    set_parameter(layer.params, "alpha_key_b", static_cast<int>(key[2]));
    set_parameter(layer.params, "alpha_key_tolerance", tolerance);
}

// The layer's crop rectangle in source pixels.
inline void set_crop_pixels(framebuffer_layer& layer, int x, int y, int width, int height) {
    set_parameter(layer.params, "crop_x", x);
    set_parameter(layer.params, "crop_y", y);
    set_parameter(layer.params, "crop_width", width);
    set_parameter(layer.params, "crop_height", height);
}

// A deterministic pattern that varies in every channel, alpha included.
inline void fill_pattern(core::pixel_data& image, std::uint32_t seed = 1) {
    std::uint32_t s = seed * 2654435761u + 12345u;
    const std::size_t n = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4u;
    for (std::size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        image.pixels[i] = static_cast<std::uint8_t>(s >> 24);
    }
}

inline std::vector<std::uint8_t> bytes_of(const core::pixel_data& image) {
    const std::size_t n = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4u;
    return std::vector<std::uint8_t>(image.pixels, image.pixels + n);
}

// Runs make(image) with 1, 2 and 8 reported hardware threads and returns the
// three results' bytes.
template <typename Render>
std::vector<std::vector<std::uint8_t>> bytes_for_thread_counts(int width, int height, const Render& render) {
    std::vector<std::vector<std::uint8_t>> out;
    for (int threads : {1, 2, 8}) {
        thread_count_scope scope(threads);
        core::owned_pixels image(width, height);
        render(*image);
        out.push_back(bytes_of(*image));
    }
    return out;
}

}  // namespace velmar::gamedev::engine::playback::test
