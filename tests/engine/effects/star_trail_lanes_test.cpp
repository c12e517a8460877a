#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/effects/star_trail_lanes.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine::playback {
namespace {

// The star field's cell test for one trail sample, column by column as the effect writes it: may
// any of the columns it looks at hold a star?
bool may_hold_star(float a, const std::int32_t* column_stars) {
    if (!(std::fabs(a) < 8388608.0f)) return true;
    const float gx = (a - std::floor(a)) * 256.0f;
    const int column = static_cast<int>(gx);
    const float in_x = gx - static_cast<float>(column);
    const int first = in_x > 0.01f ? column : column - 1;
    const int last = in_x < 0.99f ? column : column + 1;
    for (int c = first; c <= last; ++c) {
        if (column_stars[c & 255] != 0) return true;
    }
    return false;
}

TEST(StarTrailLanes, SampleColumnsAsTheOneSampleTestOnEveryPath) {
    // Sparse stars (as the field has them) and dense ones; rows of odd widths (the last lanes
    // partly filled), long and short exposures (samples left of 0 wrap round), and widths so
    // small that every position is past 2^23.
    std::int32_t sparse[256];
    std::int32_t dense[256];
    for (int c = 0; c < 256; ++c) {
        sparse[c] = (c * 37 + 5) % 19 == 0 ? 1 : 0;
        dense[c] = (c % 3) != 0 ? 1 : 0;
    }
    sparse[0] = 1;
    sparse[255] = 1;
    const struct {
        int count;
        float width;
        float exposure;
    } rows[] = {{320, 320.0f, 0.3f}, {203, 203.0f, 1.0f}, {7, 7.0f, 0.0f}, {1000, 1000.0f, 0.18f},
                {19, 1.0e-35f, 0.5f}, {33, std::numeric_limits<float>::infinity(), 0.7f}};
    const renderer::vector_path before = renderer::active_vector_path();
    for (const renderer::vector_path path :
         {renderer::vector_path::sse, renderer::vector_path::avx2, renderer::vector_path::avx512}) {
        if (!renderer::force_vector_path(path)) continue;
        for (const std::int32_t* stars : {sparse, dense}) {
            for (const auto& row : rows) {
                std::vector<std::uint8_t> maybe(static_cast<std::size_t>(row.count), 0xA5);
                float steps[8];
                for (int i = 0; i < 8; ++i) steps[i] = row.exposure * static_cast<float>(i) * 0.125f;
                star_trail_row_samples(star_trail_row{stars, row.width, steps, 8, row.count}, maybe.data());
                int clear = 0;
                for (int x = 0; x < row.count; ++x) {
                    const float nx = (static_cast<float>(x) + 0.5f) / row.width;
                    for (int i = 0; i < 8; ++i) {
                        const float a = nx - row.exposure * static_cast<float>(i) * 0.125f;
                        const bool want = may_hold_star(a, stars);
                        ASSERT_EQ(((maybe[x] >> i) & 1) != 0, want)
                            << "path " << static_cast<int>(path) << ", width " << row.width << ", pixel " << x
                            << ", sample " << i;
                        clear += want ? 0 : 1;
                    }
                }
                if (stars == sparse && row.width == 320.0f) {
                    EXPECT_GT(clear, 1000) << "sparse stars should leave most samples clear";
                }
            }
        }
    }
    renderer::force_vector_path(before);
}

TEST(StarTrailLanes, FieldSampleAtItsDriftAsTheOneSampleTestOnEveryPath) {
    // The star field's one sample at nx + shift, told as a step back of -shift: shifts that wrap,
    // that land on cell edges, that are past 2^23 or NaN; the other bits stay clear.
    std::int32_t stars[256];
    for (int c = 0; c < 256; ++c) stars[c] = (c * 11 + 3) % 17 == 0 ? 1 : 0;
    const float shifts[] = {0.0f, -0.0f, 1.369f, -0.825f, 0.5f / 256.0f, 3.0e7f,
                            std::numeric_limits<float>::quiet_NaN()};
    const renderer::vector_path before = renderer::active_vector_path();
    for (const renderer::vector_path path :
         {renderer::vector_path::sse, renderer::vector_path::avx2, renderer::vector_path::avx512}) {
        if (!renderer::force_vector_path(path)) continue;
        for (const float shift : shifts) {
            for (const int count : {320, 37}) {
                const float width = static_cast<float>(count);
                std::vector<std::uint8_t> maybe(static_cast<std::size_t>(count), 0xA5);
                const float steps[1] = {-shift};
                star_trail_row_samples(star_trail_row{stars, width, steps, 1, count}, maybe.data());
                for (int x = 0; x < count; ++x) {
                    const float a = (static_cast<float>(x) + 0.5f) / width + shift;
                    ASSERT_EQ(maybe[x], may_hold_star(a, stars) ? 1 : 0)
                        << "path " << static_cast<int>(path) << ", shift " << shift << ", pixel " << x;
                }
            }
        }
    }
    renderer::force_vector_path(before);
}

TEST(StarTrailLanes, ColumnsMadeOnceServeEveryRowsStars) {
    // A picture's rows share their samples' columns: made once for a whole row (wider than a
    // block, a width not a multiple of 16), then marked for row after row of other star columns,
    // the columns the same bytes on every path. Star sets on the words' edges, none and all.
    const int count = 1000;
    const float width = static_cast<float>(count);
    const int stride = (count + 15) & ~15;
    float steps[8];
    for (int i = 0; i < 8; ++i) steps[i] = 0.41f * static_cast<float>(i) * 0.125f;
    steps[7] = -3.0e7f;  // past 2^23: always marked
    std::vector<std::vector<std::int32_t>> star_sets;
    for (const int period : {1, 2, 19, 64, 256, 0}) {
        std::vector<std::int32_t> stars(256, 0);
        for (int c = 0; c < 256; ++c) stars[static_cast<std::size_t>(c)] = period != 0 && c % period == 0 ? 1 : 0;
        star_sets.push_back(stars);
    }
    std::vector<std::int32_t> edges(256, 0);
    for (const int c : {0, 31, 32, 63, 64, 127, 128, 224, 255}) edges[static_cast<std::size_t>(c)] = 1;
    star_sets.push_back(edges);

    std::vector<std::uint8_t> reference_columns;
    const renderer::vector_path before = renderer::active_vector_path();
    for (const renderer::vector_path path :
         {renderer::vector_path::sse, renderer::vector_path::avx2, renderer::vector_path::avx512}) {
        if (!renderer::force_vector_path(path)) continue;
        for (const int samples : {8, 1}) {
            std::vector<std::uint8_t> room(static_cast<std::size_t>(stride) * static_cast<std::size_t>(2 * samples + 1), 0x5A);
            const star_trail_columns columns{room.data(), room.data() + stride * samples,
                                             room.data() + stride * 2 * samples, stride};
            star_trail_sample_columns(star_trail_row{nullptr, width, steps, samples, count}, 0, count, columns);
            if (samples == 8) {
                if (reference_columns.empty()) reference_columns = room;
                EXPECT_TRUE(room == reference_columns) << "path " << static_cast<int>(path);
            }
            std::vector<std::uint32_t> lists(257u + static_cast<std::size_t>(2 * samples * count));
            const star_column_pixels pixels{lists.data(), lists.data() + 257};
            star_column_pixels_of(columns, samples, count, pixels);
            for (const std::vector<std::int32_t>& stars : star_sets) {
                std::vector<std::uint8_t> maybe(static_cast<std::size_t>(count) + 1, 0xA5);
                mark_star_samples(columns, pixels, count, star_column_bits_of(stars.data()), maybe.data());
                for (int x = 0; x < count; ++x) {
                    const float nx = (static_cast<float>(x) + 0.5f) / width;
                    for (int i = 0; i < 8; ++i) {
                        const bool want = i < samples && may_hold_star(nx - steps[i], stars.data());
                        ASSERT_EQ(((maybe[static_cast<std::size_t>(x)] >> i) & 1) != 0, want)
                            << "path " << static_cast<int>(path) << ", pixel " << x << ", sample " << i;
                    }
                }
                EXPECT_EQ(maybe[static_cast<std::size_t>(count)], 0xA5) << "written past the row";
            }
        }
    }
    renderer::force_vector_path(before);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
