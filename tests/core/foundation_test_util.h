/*
 * Helpers for tests that draw into small images or need files on disk. Images and depth buffers
 * are made filled with one value, the code under test draws into them, and the result is read back
 * pixel by pixel or as a text mask that a failed comparison can print. The fixture gives each test
 * its own folder, made before the body and removed after it.
 */
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/float_data.h"
#include "core/owned_pixels.h"
#include "core/pixel_data.h"

namespace velmar::gamedev::core::testing {

using rgba = std::array<std::uint8_t, 4>;

// Rows lie one after another at 4 bytes a pixel, with no bounds check: at width 8, pixel (1, 1)
// starts at byte 36.
inline rgba pixel(const pixel_data& p, int x, int y) {
    const std::uint8_t* d = p.pixels + (y * p.width + x) * 4;
    return {d[0], d[1], d[2], d[3]};
}

inline void set_pixel(pixel_data& p, int x, int y, rgba c) {
    std::uint8_t* d = p.pixels + (y * p.width + x) * 4;
    for (int k = 0; k < 4; ++k) d[k] = c[k];
}

inline owned_pixels filled_image(int w, int h, rgba c) {
    owned_pixels img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) set_pixel(*img, x, y, c);
    return img;
}

// A w x h depth buffer filled with value.
inline float_data depth_buffer(int w, int h, float value) {
    float_data d;
    d.width = w;
    d.height = h;
    d.values.assign(static_cast<std::size_t>(w) * h, value);
    return d;
}

// One character per pixel: '#' where the pixel differs from `background`.
inline std::string coverage_mask(const pixel_data& p, rgba background) {
    std::string out;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) out += pixel(p, x, y) == background ? '.' : '#';
        out += '\n';
    }
    return out;
}

// A fresh folder under the system's temporary folder, removed afterwards.
class temp_folder_test : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        folder = std::filesystem::temp_directory_path() /
                 ("tindrel-core-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        // The overload taking an error code does not throw, so a file that cannot be removed does
        // not fail a finished test.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    static std::string read_file(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void write_file(const std::filesystem::path& p, const std::string& text) {
        // Binary mode keeps newlines as given, so the size on disk is the length of the text.
        std::ofstream out(p, std::ios::binary);
        out << text;
    }

    std::filesystem::path folder;
};

}  // namespace velmar::gamedev::core::testing
