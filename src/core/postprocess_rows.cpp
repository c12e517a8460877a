#include "core/postprocess_rows.h"

#include <algorithm>
#include <cstddef>

#include "core/bilinear_clamped.h"
#include "core/channel_byte.h"
#include "core/gaussian_kernel.h"

namespace velmar::gamedev::core {

namespace {

inline std::size_t row_offset(const pixel_data& image, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 4u;
}

}  // namespace

void bloom_threshold_rows(const pixel_data& source, pixel_data& destination, std::uint8_t threshold,
                          int first_row, int end_row) {
    const int w = source.width;
    for (int y = first_row; y < end_row; ++y) {
        const std::uint8_t* s = source.pixels + row_offset(source, y);
        std::uint8_t* d = destination.pixels + row_offset(destination, y);
        for (int x = 0; x < w; ++x, s += 4, d += 4) {
            const int avg = (s[0] + s[1] + s[2]) / 3;
            if (avg > threshold) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = 255;
            } else {
                d[0] = d[1] = d[2] = d[3] = 0;
            }
        }
    }
}

void gaussian_blur_rows(const pixel_data& source, pixel_data& destination, int first_row, int end_row) {
    fill_gaussian_kernel_5x5();
    const float* kernel = gaussian_kernel_5x5;
    const int w = source.width;
    const int h = source.height;
    for (int y = first_row; y < end_row; ++y) {
        const int dy0 = std::max(-2, -y);
        const int dy1 = std::min(2, h - 1 - y);
        std::uint8_t* d = destination.pixels + row_offset(destination, y);
        for (int x = 0; x < w; ++x, d += 4) {
            const int dx0 = std::max(-2, -x);
            const int dx1 = std::min(2, w - 1 - x);
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int dy = dy0; dy <= dy1; ++dy) {
                const std::uint8_t* s = source.pixels + row_offset(source, y + dy) + static_cast<std::size_t>(x + dx0) * 4u;
                for (int dx = dx0; dx <= dx1; ++dx, s += 4) {
                    const float k = kernel[(dx + 2) * 5 + (dy + 2)];
                    sum[0] += k * static_cast<float>(s[0]);
                    sum[1] += k * static_cast<float>(s[1]);
                    sum[2] += k * static_cast<float>(s[2]);
                    sum[3] += k * static_cast<float>(s[3]);
                }
            }
            for (int c = 0; c < 4; ++c) d[c] = channel_byte(sum[c]);
        }
    }
}

void bloom_add_rows(pixel_data& frame, const pixel_data& blurred, float strength, int first_row, int end_row) {
    const int w = frame.width;
    for (int y = first_row; y < end_row; ++y) {
        std::uint8_t* f = frame.pixels + row_offset(frame, y);
        const std::uint8_t* b = blurred.pixels + row_offset(blurred, y);
        for (int x = 0; x < w; ++x, f += 4, b += 4) {
            for (int c = 0; c < 3; ++c) {
                f[c] = channel_byte(std::min(static_cast<float>(f[c]) + static_cast<float>(b[c]) * strength, 255.0f));
            }
            const float a = std::max(static_cast<float>(f[3]), static_cast<float>(b[3]) * strength);
            f[3] = channel_byte(std::min(a, 255.0f));
        }
    }
}

void zoom_blur_rows(const pixel_data& source, pixel_data& destination, float strength, int samples,
                    int first_row, int end_row) {
    const int w = source.width;
    const float cx = static_cast<float>(w) * 0.5f;
    const float cy = static_cast<float>(source.height) * 0.5f;
    const float n = static_cast<float>(samples);
    for (int y = first_row; y < end_row; ++y) {
        std::uint8_t* d = destination.pixels + row_offset(destination, y);
        const float dy = static_cast<float>(y) - cy;
        for (int x = 0; x < w; ++x, d += 4) {
            const float dx = static_cast<float>(x) - cx;
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int k = 0; k < samples; ++k) {
                const float f = 1.0f - static_cast<float>(k) / n * strength;
                const rgba_floats s = sample_rgba_bilinear_clamped(source, cx + dx * f, cy + dy * f);
                sum[0] += s.r;
                sum[1] += s.g;
                sum[2] += s.b;
                sum[3] += s.a;
            }
            for (int c = 0; c < 4; ++c) d[c] = channel_byte(sum[c] / n);
        }
    }
}

}  // namespace velmar::gamedev::core
