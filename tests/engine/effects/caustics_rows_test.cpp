#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "effects_test_util.h"
#include "engine/assets/caustics_pattern.h"
#include "engine/effects/caustics_rows.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine::playback {
namespace {

TEST(CausticsRows, EveryPositionAsTheOnePointPatternOnEveryPath) {
    // Each mode, a sharp and a soft contrast, seeds, time offsets that push the waves' arguments
    // past where the sine lanes reach (they hand those to std::sin), and rows of positions across
    // several tiles, below zero and far out, 203 of them (the last lanes part filled).
    std::vector<caustics::params> records;
    for (int mode = 0; mode < 4; ++mode) {
        caustics::params p;
        p.mode = mode;
        p.seed = 17 * mode;
        p.contrast = mode == 2 ? 0.1f : 2.0f + static_cast<float>(mode);
        p.scale = 3.0f + 5.0f * static_cast<float>(mode);
        p.distortion = 0.5f * static_cast<float>(mode);
        p.turbulence = 2.0f - 0.5f * static_cast<float>(mode);
        p.intensity = mode == 3 ? 4.0f : 1.0f;
        p.time_offset = mode == 1 ? 9000.0f : 0.0f;
        records.push_back(caustics::sanitize_params(p));
    }
    std::vector<float> u;
    for (int k = 0; k < 203; ++k) {
        const float s = static_cast<float>(k) / 202.0f;
        u.push_back(k % 5 == 4 ? 3000.0f + s * 7.0f : (s * 2.0f - 0.5f) * 4.0f);
    }
    const int count = static_cast<int>(u.size());
    std::vector<float> room(8 * u.size());
    std::vector<float> out(u.size());
    const renderer::vector_path before = renderer::active_vector_path();
    for (const renderer::vector_path path :
         {renderer::vector_path::sse, renderer::vector_path::avx2, renderer::vector_path::avx512}) {
        if (!renderer::force_vector_path(path)) continue;
        for (const caustics::params& p : records) {
            for (const float time : {0.0f, 1.37f, 250.0f}) {
                const caustics::pattern_terms terms = caustics::pattern_terms_of(time, p);
                for (const float v : {0.0f, 0.31f, -2.75f, 1.0f}) {
                    caustics_pattern_row(terms, u.data(), v, count, room.data(), out.data());
                    for (int k = 0; k < count; ++k) {
                        ASSERT_EQ(test::float_bits(out[k]),
                                  test::float_bits(caustics::evaluate_pattern(u[k], v, time, p)))
                            << "path " << static_cast<int>(path) << ", mode " << p.mode << ", time " << time
                            << ", v " << v << ", u " << u[k];
                    }
                }
            }
        }
    }
    renderer::force_vector_path(before);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
