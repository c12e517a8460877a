#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "effects_test_util.h"
#include "engine/effects/sine_lanes.h"
#include "engine/effects/tunnel_shape.h"
#include "engine/effects/tunnel_shape_row.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine::playback {
namespace {

// Every shape, the ones outside 1..8 included, over a row of radii and angles whose sine
// arguments run past the vector sines' range, with strengths that push shapes 1 and 7 to their
// 0.15 floor or make it NaN: each distance with tunnel_shape_distance's bits, on every vector path
// (and so every sine kernel).
TEST(TunnelShapeRow, EveryShapeAsOnePixelAtATimeOnEveryPath) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> r, theta;
    for (int x = 0; x < 203; ++x) {
        const float s = static_cast<float>(x) / 202.0f;
        r.push_back(x % 50 == 7 ? 9.0f + s : s * 1.6f);
        theta.push_back((s * 2.0f - 1.0f) * 3.1415927f);
    }
    const int width = static_cast<int>(r.size());
    const renderer::vector_path before = renderer::active_vector_path();
    for (const renderer::vector_path path :
         {renderer::vector_path::sse, renderer::vector_path::avx2, renderer::vector_path::avx512}) {
        if (!renderer::force_vector_path(path)) continue;
        for (int shape = -1; shape <= 9; ++shape) {
            for (const float k : {1.0f, -40.0f, nan}) {
                std::vector<float> out(r.size()), sines(r.size());
                tunnel_shape_row(shape, r.data(), theta.data(), 2.7f, k, width, out.data(), sines.data());
                for (int x = 0; x < width; ++x) {
                    const float one = tunnel_shape_distance(r[x], theta[x], 2.7f, shape, k);
                    ASSERT_EQ(test::float_bits(out[x]), test::float_bits(one))
                        << "path " << static_cast<int>(path) << ", shape " << shape << ", k " << k << ", pixel " << x;
                }
            }
        }
    }
    renderer::force_vector_path(before);
}

// The floor of shapes 1 and 7 is std::fmax's, NaN and signed zeros included.
TEST(TunnelShapeRow, FloorAsFmax) {
    const float inf = std::numeric_limits<float>::infinity();
    for (const float v : {0.1f, 0.15f, 0.2f, -0.0f, 0.0f, -inf, inf, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(test::float_bits(tunnel_shape_at_least(v, 0.15f)), test::float_bits(std::fmax(v, 0.15f))) << v;
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
