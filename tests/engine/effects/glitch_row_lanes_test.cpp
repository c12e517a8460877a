#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "core/owned_pixels.h"
#include "engine/effects/glitch_image_sampler.h"
#include "engine/effects/glitch_row_lanes.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine::playback {
namespace {

// Runs of 1024 target columns (whole lanes of 16 and of 8) over fitted and filled images of
// one column, one row and odd sizes, on rows at the top, bottom and between: every sample as
// sample_on gives it, columns left of, on, inside, at and right of the fitted image included, and
// places that are not numbers or are -0.
TEST(GlitchRowLanes, EverySampleAsSampleOnOnEveryPath) {
    std::vector<core::owned_pixels> images;
    for (const auto& size : {std::pair{1, 5}, std::pair{7, 1}, std::pair{5, 4}, std::pair{61, 29}}) {
        images.emplace_back(size.first, size.second);
        core::pixel_data& image = *images.back().get();
        for (int k = 0; k < image.width * image.height * 4; ++k) {
            image.pixels[k] = static_cast<std::uint8_t>(k * 53 + 200);
        }
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const renderer::vector_path before = renderer::active_vector_path();
    for (const renderer::vector_path path :
         {renderer::vector_path::sse, renderer::vector_path::avx2, renderer::vector_path::avx512}) {
        if (!renderer::force_vector_path(path)) continue;
        for (const core::owned_pixels& owned : images) {
            for (const bool fill : {false, true}) {
                const glitch_image_sampler sampler(owned.get(), nullptr, 40, 30, 1, fill, false);
                std::vector<float> px;
                for (int k = 0; k < 1020; ++k) px.push_back(sampler.left() + sampler.span_x() * (k - 20.0f) / 979.0f);
                px.push_back(sampler.left());
                px.push_back(sampler.left() + sampler.span_x());
                px.push_back(nan);
                px.push_back(-0.0f);
                std::vector<std::uint32_t> out(px.size());
                // The last row is at v = 1 where the fit makes it exactly so.
                const float rows[] = {sampler.top(), sampler.top() + 0.37f * sampler.span_y(),
                                      sampler.top() + sampler.span_y()};
                for (const float py : rows) {
                    const glitch_image_sampler::row r = sampler.row_at(py);
                    if (!r.inside) continue;
                    glitch_row_texels({owned.get(), r.image_rows, sampler.left(), sampler.span_x()}, px.data(),
                                      static_cast<int>(px.size()), out.data());
                    for (std::size_t k = 0; k < px.size(); ++k) {
                        ASSERT_EQ(out[k], sampler.sample_on(px[k], r))
                            << "path " << static_cast<int>(path) << ", image " << owned->width << "x"
                            << owned->height << ", fill " << fill << ", row " << py << ", column " << px[k];
                    }
                }
            }
        }
    }
    renderer::force_vector_path(before);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
