// The sky's row samplers against the one-pixel samplers, bit for bit, on every vector path: the
// cloud noise in lanes must round exactly as the scalar noise does, and star cells judged from
// estimated angles must be the sampler's own, for ordinary and hostile directions and times
// (lattice cells past the int range, NaN, infinities, the zero vector, star-cell edges).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <vector>

#include "engine/assets/celestial_cloud_lanes.h"
#include "engine/assets/celestial_shading.h"
#include "engine/assets/lowbias_hash.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

std::vector<renderer::vector_path> supported_paths() {
    std::vector<renderer::vector_path> paths;
    for (renderer::vector_path p : {renderer::vector_path::sse, renderer::vector_path::avx2, renderer::vector_path::avx512})
        if (renderer::vector_path_supported(p)) paths.push_back(p);
    return paths;
}

// Directions spread over the sphere, then ones that reach the edges of the noise's input.
std::vector<core::vec3> test_directions() {
    std::vector<core::vec3> out;
    std::uint32_t state = 12345u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) * 0x1p-23f - 1.0f;
    };
    for (int k = 0; k < 203; ++k) out.push_back({next(), next(), next()});
    const core::vec3 edges[] = {{0.0f, 0.0f, 0.0f},      {nan, 0.0f, 1.0f},       {inf, 1.0f, 0.0f},
                                {-inf, -inf, 0.0f},      {1e30f, -1e30f, 0.0f},   {1e-20f, 0.0f, 0.0f},
                                {0.0f, -1.0f, 0.0f},     {0.0f, 1.0f, 0.0f},      {-0.0f, -0.0f, -1.0f},
                                {3e38f, 3e38f, 3e38f},   {0.5f, -0.25f, 1e-4f}};
    for (const core::vec3& e : edges) out.push_back(e);
    // Across the discs and glows of the default sun and moon.
    const celestial::params defaults;
    for (const core::vec3& centre : {defaults.sun_direction, defaults.moon_direction}) {
        for (const float step : {0.0f, 0.004f, 0.01f, 0.016f, 0.03f, 0.06f, 0.1f, 0.14f, 0.2f}) {
            out.push_back({centre.x + step, centre.y, centre.z});
            out.push_back({centre.x, centre.y - step, centre.z + step});
        }
    }
    // Just inside and outside the edges of star-field cells (256 across, 128 down), where a cell
    // estimated from the direction may miss by a hair.
    for (const int column : {0, 1, 37, 128, 255}) {
        for (const int row : {1, 20, 64, 126}) {
            for (const double offset : {-0.011, -0.009, -0.002, -0.0004, 0.0, 0.0004, 0.002, 0.009, 0.011}) {
                for (const bool across : {true, false}) {
                    const double u = (column + (across ? offset : 0.5)) / 256.0;
                    const double v = (row + (across ? 0.5 : offset)) / 128.0;
                    const double longitude = (u - 0.5) * 2.0 * 3.141592653589793;
                    const double latitude = (0.5 - v) * 3.141592653589793;
                    out.push_back({static_cast<float>(std::sin(longitude) * std::cos(latitude)),
                                   static_cast<float>(std::sin(latitude)),
                                   static_cast<float>(std::cos(longitude) * std::cos(latitude))});
                }
            }
        }
    }
    return out;
}

struct sky_case {
    const char* name;
    float time;
    float coverage;
    float detail;
    float speed;
    float time_of_day;
    std::int32_t seed;
    float galactic;
};

// Ordinary skies by day and night, with and without the galactic band, then times whose cloud
// phase passes the int range of the lattice cells or is not a number. At time 0 the noise's first
// octave meets lattice planes head on: coordinates of -0 and whole numbers (the axes, scale 3).
const sky_case cases[] = {
    {"evening clouds", 6.0f, 0.4f, 5.0f, 0.02f, 17.5f, 0, 0.0f},
    {"clouds standing still at time 0", 0.0f, 0.5f, 5.0f, 0.02f, 15.0f, 2, 0.0f},
    {"evening clouds and the galactic band", 6.0f, 0.4f, 5.0f, 0.02f, 17.5f, 0, 0.5f},
    {"full cover, one octave", 2.5f, 1.0f, 1.0f, -0.3f, 12.0f, 7, 0.0f},
    {"eight octaves at night", 30.0f, 0.7f, 8.0f, 4.0f, 1.0f, -5, 0.0f},
    {"no cover at night", 3.0f, 0.0f, 5.0f, 0.02f, 22.0f, 0, 0.0f},
    {"no cover at night with the galactic band", 3.0f, 0.0f, 5.0f, 0.02f, 22.0f, 0, 2.0f},
    {"phase just inside the processor floor's range", 2.45e5f, 0.6f, 8.0f, -4.0f, 14.0f, 9, 0.0f},
    {"phase past the int range", 2e9f, 0.5f, 6.0f, 4.0f, 9.0f, 3, 0.0f},
    {"negative phase past the int range", 3e9f, 0.5f, 3.0f, -4.0f, 9.0f, 3, 0.0f},
    {"phase near the int range", 5.3e8f, 0.5f, 8.0f, 4.0f, 9.0f, 11, 0.0f},
    {"infinite time", inf, 0.5f, 4.0f, 0.02f, 20.0f, 1, 0.0f},
    {"time not a number", nan, 0.5f, 4.0f, 0.02f, 20.0f, 1, 0.0f},
};

celestial::params params_of(const sky_case& c) {
    celestial::params p;
    p.cloud_coverage = c.coverage;
    p.cloud_detail = c.detail;
    p.cloud_speed = c.speed;
    p.time_of_day = c.time_of_day;
    p.cloud_seed = c.seed;
    p.star_seed = c.seed;
    p.star_density = 1.0f;
    p.galactic_intensity = c.galactic;
    return p;
}

void expect_same_bits(float row, float one, const char* what, const sky_case& c, std::size_t k,
                      renderer::vector_path path) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(row), std::bit_cast<std::uint32_t>(one))
        << what << " of direction " << k << " in \"" << c.name << "\" on path " << static_cast<int>(path) << ": row "
        << row << ", one by one " << one;
}

TEST(CelestialSkyRows, CloudAlphaRowGivesTheScalarBitsOnEveryPath) {
    const renderer::vector_path before = renderer::active_vector_path();
    const std::vector<core::vec3> dirs = test_directions();
    std::vector<float> dx, dy, dz;
    for (const core::vec3& d : dirs) {
        dx.push_back(d.x);
        dy.push_back(d.y);
        dz.push_back(d.z);
    }
    for (const renderer::vector_path path : supported_paths()) {
        ASSERT_TRUE(renderer::force_vector_path(path));
        for (const sky_case& c : cases) {
            const celestial::params p = celestial::sanitize_params(params_of(c));
            const celestial::cloud_row_constants constants = celestial::cloud_row_constants_of(p, c.time);
            // Every count up to a few vectors' worth, so each lane position meets the row's end.
            for (int count : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, static_cast<int>(dirs.size())}) {
                std::vector<float> alpha(static_cast<std::size_t>(count), -1.0f);
                celestial::cloud_alpha_row(dx.data(), dy.data(), dz.data(), count, constants, alpha.data());
                for (std::size_t k = 0; k < alpha.size(); ++k) {
                    expect_same_bits(alpha[k], celestial::sample_cloud_layer_sanitized(dirs[k], c.time, p).alpha,
                                     "cloud alpha", c, k, path);
                }
            }
        }
    }
    renderer::force_vector_path(before);
}

// Rows of near directions, as a camera's row of sky pixels gives them: a vector's lanes often
// share the noise's lattice cell, at the coarse octaves most of all, and where they do the cell's
// corners are hashed once for all of them. Steps along one axis part the lanes in that axis alone
// (at the octave where the row first crosses a cell edge, in whichever lane that happens), so a
// lane whose cell differs from the first lane's in any one axis must still get its own corners.
// A vector whose first cell is the last cell of the vector before takes that cell's corners as
// they were kept: only a cell equal in every axis may be taken.
TEST(CelestialSkyRows, CloudAlphaOfNearDirectionsGivesTheScalarBits) {
    struct line_case {
        const char* name;
        core::vec3 step;
    };
    const line_case lines[] = {
        {"hair steps, one cell throughout", {1e-6f, 0.0f, 0.0f}},
        {"small steps along x", {2e-4f, 0.0f, 0.0f}},
        {"small steps along y", {0.0f, 2e-4f, 0.0f}},
        {"small steps along z", {0.0f, 0.0f, 2e-4f}},
        {"steps along x", {2e-3f, 0.0f, 0.0f}},
        {"steps along y", {0.0f, 2e-3f, 0.0f}},
        {"steps along z", {0.0f, 0.0f, 2e-3f}},
        {"wide steps across", {0.01f, -0.007f, 0.004f}},
    };
    const core::vec3 centres[] = {{0.3f, 0.4f, 0.85f},  {-0.7f, 0.1f, 0.2f},  {0.05f, 0.95f, -0.1f},
                                  {0.6f, -0.3f, -0.7f}, {-0.2f, 0.6f, -0.6f}, {0.9f, 0.05f, -0.3f}};
    const renderer::vector_path before = renderer::active_vector_path();
    constexpr int count = 61;  // not a whole number of vectors: the last lanes are padding
    std::vector<float> dx(count), dy(count), dz(count), alpha(count);
    for (const renderer::vector_path path : supported_paths()) {
        ASSERT_TRUE(renderer::force_vector_path(path));
        for (const sky_case& c : cases) {
            const celestial::params p = celestial::sanitize_params(params_of(c));
            const celestial::cloud_row_constants constants = celestial::cloud_row_constants_of(p, c.time);
            for (const line_case& line : lines) {
                for (const core::vec3& centre : centres) {
                    for (int k = 0; k < count; ++k) {
                        const float t = static_cast<float>(k);
                        dx[k] = centre.x + line.step.x * t;
                        dy[k] = centre.y + line.step.y * t;
                        dz[k] = centre.z + line.step.z * t;
                    }
                    celestial::cloud_alpha_row(dx.data(), dy.data(), dz.data(), count, constants, alpha.data());
                    for (int k = 0; k < count; ++k) {
                        const float one =
                            celestial::sample_cloud_layer_sanitized({dx[k], dy[k], dz[k]}, c.time, p).alpha;
                        EXPECT_EQ(std::bit_cast<std::uint32_t>(alpha[k]), std::bit_cast<std::uint32_t>(one))
                            << "cloud alpha of direction " << k << " of " << line.name << " from (" << centre.x << ", "
                            << centre.y << ", " << centre.z << ") in \"" << c.name << "\" on path "
                            << static_cast<int>(path) << ": row " << alpha[k] << ", one by one " << one;
                    }
                }
            }
        }
    }
    renderer::force_vector_path(before);
}

// A tile of sky is drawn row by row with one cache of the noise's cells, which each vector tries
// before hashing (the cell the vector before ended in, and the one kept beside it). The cache
// goes on from tile to tile, sky to sky and path to path, as a thread's tiles would: a cell kept
// for another seed must not be taken, one kept by another path's lanes may. The tiles' steps
// cross cell edges along each axis, in either direction, at the coarse octaves and the fine.
TEST(CelestialSkyRows, CloudAlphaOfTileRowsSharingCellsGivesTheScalarBits) {
    struct tile_case {
        const char* name;
        core::vec3 corner;
        core::vec3 across;  // from one column to the next
        core::vec3 down;    // from one row to the next
        int columns;
        int rows;
    };
    const tile_case tiles[] = {
        {"16 x 16, fine steps", {0.3f, 0.4f, 0.85f}, {2e-3f, 0.0f, -5e-4f}, {0.0f, -2e-3f, 3e-4f}, 16, 16},
        {"16 x 16, coarse steps", {-0.7f, 0.1f, 0.2f}, {0.012f, 0.002f, 0.0f}, {0.001f, -0.011f, 0.004f}, 16, 16},
        {"13 x 24, steps back along x", {0.05f, 0.95f, -0.1f}, {-0.004f, 0.0f, 0.006f}, {-0.005f, 0.0f, 0.002f}, 13,
         24},
        {"rows longer than a chunk", {0.6f, -0.3f, -0.7f}, {0.003f, 0.001f, 0.002f}, {0.0f, 0.004f, 0.0f}, 70, 4},
        {"one column", {0.9f, 0.05f, -0.3f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.009f}, 1, 40},
        {"the first tile again", {0.3f, 0.4f, 0.85f}, {2e-3f, 0.0f, -5e-4f}, {0.0f, -2e-3f, 3e-4f}, 16, 16},
    };
    const renderer::vector_path before = renderer::active_vector_path();
    celestial::cloud_cell_cache cells;  // one for everything below
    std::vector<float> dx, dy, dz, alpha;
    for (const sky_case& c : cases) {
        const celestial::params p = celestial::sanitize_params(params_of(c));
        const celestial::cloud_row_constants constants = celestial::cloud_row_constants_of(p, c.time);
        for (const renderer::vector_path path : supported_paths()) {
            ASSERT_TRUE(renderer::force_vector_path(path));
            for (const tile_case& tile : tiles) {
                for (int row = 0; row < tile.rows; ++row) {
                    dx.assign(static_cast<std::size_t>(tile.columns), 0.0f);
                    dy = dz = alpha = dx;
                    for (int k = 0; k < tile.columns; ++k) {
                        const float across = static_cast<float>(k);
                        const float down = static_cast<float>(row);
                        dx[k] = tile.corner.x + tile.across.x * across + tile.down.x * down;
                        dy[k] = tile.corner.y + tile.across.y * across + tile.down.y * down;
                        dz[k] = tile.corner.z + tile.across.z * across + tile.down.z * down;
                    }
                    celestial::cloud_alpha_row(dx.data(), dy.data(), dz.data(), tile.columns, constants, alpha.data(),
                                               &cells);
                    for (int k = 0; k < tile.columns; ++k) {
                        const float one =
                            celestial::sample_cloud_layer_sanitized({dx[k], dy[k], dz[k]}, c.time, p).alpha;
                        EXPECT_EQ(std::bit_cast<std::uint32_t>(alpha[k]), std::bit_cast<std::uint32_t>(one))
                            << "cloud alpha of column " << k << ", row " << row << " of the tile " << tile.name
                            << " in \"" << c.name << "\" on path " << static_cast<int>(path) << ": row "
                            << alpha[k] << ", one by one " << one;
                    }
                }
            }
        }
    }
    renderer::force_vector_path(before);
}

// A frame sends a tile's rows several to a call, and the cache keeps cells for each place along
// such rows (row_samples): rows of whole registers on every path, rows that end inside one (one
// group for every vector), the cache going on from tile to tile, seed to seed and path to path.
TEST(CelestialSkyRows, CloudAlphaOfTileRowsSeveralToACallGivesTheScalarBits) {
    struct tile_case {
        const char* name;
        core::vec3 corner;
        core::vec3 across;  // from one column to the next
        core::vec3 down;    // from one row to the next
        int columns;
        int rows_a_call;
    };
    const tile_case tiles[] = {
        {"16 columns, four rows a call, fine steps", {0.3f, 0.4f, 0.85f}, {2e-3f, 0.0f, -5e-4f}, {0.0f, -2e-3f, 3e-4f},
         16, 4},
        {"16 columns, coarse steps", {-0.7f, 0.1f, 0.2f}, {0.012f, 0.002f, 0.0f}, {0.001f, -0.011f, 0.004f}, 16, 4},
        {"32 columns, two rows a call", {0.6f, -0.3f, -0.7f}, {0.003f, 0.001f, 0.002f}, {0.0f, 0.004f, 0.0f}, 32, 2},
        {"8 columns, eight rows a call", {0.05f, 0.95f, -0.1f}, {-0.004f, 0.0f, 0.006f}, {-0.005f, 0.0f, 0.002f}, 8,
         8},
        {"13 columns, rows ending inside a register", {0.9f, 0.05f, -0.3f}, {0.005f, 0.0f, 0.001f},
         {0.0f, 0.0f, 0.009f}, 13, 4},
    };
    constexpr int calls = 4;
    const renderer::vector_path before = renderer::active_vector_path();
    celestial::cloud_cell_cache cells;  // one for everything below
    std::vector<float> dx, dy, dz, alpha;
    for (const sky_case& c : cases) {
        const celestial::params p = celestial::sanitize_params(params_of(c));
        const celestial::cloud_row_constants constants = celestial::cloud_row_constants_of(p, c.time);
        for (const renderer::vector_path path : supported_paths()) {
            ASSERT_TRUE(renderer::force_vector_path(path));
            for (const tile_case& tile : tiles) {
                cells.row_samples = tile.columns;
                const int n = tile.columns * tile.rows_a_call;
                for (int call = 0; call < calls; ++call) {
                    dx.assign(static_cast<std::size_t>(n), 0.0f);
                    dy = dz = alpha = dx;
                    for (int k = 0; k < n; ++k) {
                        const float across = static_cast<float>(k % tile.columns);
                        const float down = static_cast<float>(call * tile.rows_a_call + k / tile.columns);
                        dx[k] = tile.corner.x + tile.across.x * across + tile.down.x * down;
                        dy[k] = tile.corner.y + tile.across.y * across + tile.down.y * down;
                        dz[k] = tile.corner.z + tile.across.z * across + tile.down.z * down;
                    }
                    celestial::cloud_alpha_row(dx.data(), dy.data(), dz.data(), n, constants, alpha.data(), &cells);
                    for (int k = 0; k < n; ++k) {
                        const float one =
                            celestial::sample_cloud_layer_sanitized({dx[k], dy[k], dz[k]}, c.time, p).alpha;
                        EXPECT_EQ(std::bit_cast<std::uint32_t>(alpha[k]), std::bit_cast<std::uint32_t>(one))
                            << "cloud alpha of sample " << k << " of call " << call << " of the tile " << tile.name
                            << " in \"" << c.name << "\" on path " << static_cast<int>(path) << ": row " << alpha[k]
                            << ", one by one " << one;
                    }
                }
            }
        }
    }
    renderer::force_vector_path(before);
}

// The squared length's bits, summed as the lanes sum it.
std::uint32_t squared_length_bits(const core::vec3& d) {
    return std::bit_cast<std::uint32_t>(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Directions the sky has already normalised mostly have a squared length of exactly 1, where a
// vector of them skips normalising again; one lane that must still be normalised (at every lane
// position of two widest vectors) among unit lanes must come out as the one-by-one sampler has it.
TEST(CelestialSkyRows, CloudAlphaOfUnitRowsWithOneOddLaneGivesTheScalarBits) {
    // Normalised directions, sorted by the bits of their squared length.
    std::vector<core::vec3> unit, one_ulp_long, one_ulp_short, two_ulps_long, two_ulps_short;
    std::uint32_t state = 777u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) * 0x1p-23f - 1.0f;
    };
    for (int k = 0; k < 20000; ++k) {
        const core::vec3 d = celestial::normalize_direction({next(), next(), next()});
        switch (squared_length_bits(d)) {
            case 0x3F800000u: unit.push_back(d); break;
            case 0x3F800001u: one_ulp_long.push_back(d); break;
            case 0x3F7FFFFFu: one_ulp_short.push_back(d); break;
            case 0x3F800002u: two_ulps_long.push_back(d); break;
            case 0x3F7FFFFEu: two_ulps_short.push_back(d); break;
            default: break;
        }
    }
    struct odd_case {
        const char* name;
        std::vector<core::vec3> lanes;  // the odd lane's direction at each position, in turn
    };
    const odd_case odds[] = {
        {"none: every lane of length 1", unit},
        {"one ulp long, whose root is 1", one_ulp_long},
        {"one ulp short", one_ulp_short},
        {"two ulps long", two_ulps_long},
        {"two ulps short", two_ulps_short},
        {"not a number", {{nan, 0.6f, 0.8f}, {0.6f, 0.8f, nan}}},
        {"zero", {{0.0f, 0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f}}},
        {"infinite", {{inf, 0.0f, 0.0f}, {0.0f, -inf, 0.0f}}},
        {"half length", {{0.3f, 0.4f, 0.0f}, {0.0f, 0.0f, -0.5f}}},
    };
    constexpr int count = 32;
    ASSERT_GE(unit.size(), static_cast<std::size_t>(2 * count));
    const sky_case skies[] = {cases[0], cases[3], cases[4], cases[8]};
    const renderer::vector_path before = renderer::active_vector_path();
    std::vector<float> dx(count), dy(count), dz(count), alpha(count);
    for (const renderer::vector_path path : supported_paths()) {
        ASSERT_TRUE(renderer::force_vector_path(path));
        for (const sky_case& c : skies) {
            const celestial::params p = celestial::sanitize_params(params_of(c));
            const celestial::cloud_row_constants constants = celestial::cloud_row_constants_of(p, c.time);
            for (const odd_case& odd : odds) {
                ASSERT_FALSE(odd.lanes.empty()) << "no direction found " << odd.name;
                for (int at = 0; at < count; ++at) {
                    std::vector<core::vec3> row(unit.begin() + at, unit.begin() + at + count);
                    row[static_cast<std::size_t>(at)] = odd.lanes[static_cast<std::size_t>(at) % odd.lanes.size()];
                    for (int k = 0; k < count; ++k) {
                        dx[k] = row[k].x;
                        dy[k] = row[k].y;
                        dz[k] = row[k].z;
                    }
                    celestial::cloud_alpha_row(dx.data(), dy.data(), dz.data(), count, constants, alpha.data());
                    for (int k = 0; k < count; ++k) {
                        const float one = celestial::sample_cloud_layer_sanitized(row[k], c.time, p).alpha;
                        EXPECT_EQ(std::bit_cast<std::uint32_t>(alpha[k]), std::bit_cast<std::uint32_t>(one))
                            << "cloud alpha of direction " << k << " with an odd lane (" << odd.name << ") at " << at
                            << " in \"" << c.name << "\" on path " << static_cast<int>(path) << ": row " << alpha[k]
                            << ", one by one " << one;
                    }
                }
            }
        }
    }
    renderer::force_vector_path(before);
}

// The star field's cell of a unit direction and whether a star is there, as the sampler finds it.
bool cell_holds_a_star(const core::vec3& d, const celestial::star_row_constants& c) {
    const celestial::equirect_uv uv = celestial::direction_to_equirect_uv(celestial::normalize_direction(d));
    const int row = std::clamp(static_cast<int>(std::floor(uv.v * 128.0f)), 0, 127);
    const int column = static_cast<int>(std::floor(uv.u * 256.0f)) % 256;
    const std::uint32_t key = static_cast<std::uint32_t>(row * 256 + column) ^ c.seed;
    return assets::hash01(key ^ 0x9E3779B9u) > c.threshold;
}

// Every cell edge in a few rows and columns, a hair (a few ten-thousandths of a cell) to each
// side: where an estimated cell can be the neighbour, a starless claim must still be true.
TEST(CelestialSkyRows, StarlessOnlyWhereTheSamplersCellHasNoStar) {
    const renderer::vector_path before = renderer::active_vector_path();
    std::vector<float> dx, dy, dz;
    const auto add = [&](double u, double v) {
        const double longitude = (u - 0.5) * 2.0 * 3.141592653589793;
        const double latitude = (0.5 - v) * 3.141592653589793;
        dx.push_back(static_cast<float>(std::sin(longitude) * std::cos(latitude)));
        dy.push_back(static_cast<float>(std::sin(latitude)));
        dz.push_back(static_cast<float>(std::cos(longitude) * std::cos(latitude)));
    };
    for (const double offset : {-0.0008, -0.0004, -0.0001, 0.0001, 0.0004, 0.0008}) {
        for (int column = 0; column < 256; ++column) {
            for (const int row : {3, 40, 64, 90, 124}) add((column + offset) / 256.0, (row + 0.5) / 128.0);
        }
        for (int row = 1; row < 128; ++row) {
            for (const int column : {5, 70, 128, 201}) add((column + 0.5) / 256.0, (row + offset) / 128.0);
        }
    }
    // Spread directions and ones not a number, infinite, zero or huge: every path, whichever
    // floor it takes for the cells, must tell the same lanes starless as the SSE path.
    for (const core::vec3& d : test_directions()) {
        const core::vec3 n = celestial::normalize_direction(d);
        dx.push_back(n.x);
        dy.push_back(n.y);
        dz.push_back(n.z);
    }
    for (const core::vec3& d : {core::vec3{nan, 0.6f, 0.8f}, core::vec3{inf, 0.0f, 0.0f}, core::vec3{0.0f, 0.0f, 0.0f},
                                core::vec3{3e38f, -3e38f, 1.0f}, core::vec3{0.0f, nan, 1.0f}}) {
        dx.push_back(d.x);
        dy.push_back(d.y);
        dz.push_back(d.z);
    }
    std::vector<int> starless(dx.size());
    std::vector<std::vector<int>> on_sse;
    for (const renderer::vector_path path : supported_paths()) {
        ASSERT_TRUE(renderer::force_vector_path(path));
        std::size_t at = 0;
        for (const std::int32_t seed : {0, 9, 4242}) {
            celestial::params p;
            p.star_seed = seed;
            p.star_density = 1.0f;
            const celestial::star_row_constants c = celestial::star_row_constants_of(celestial::sanitize_params(p));
            celestial::starless_row(dx.data(), dy.data(), dz.data(), static_cast<int>(dx.size()), c, starless.data());
            for (std::size_t k = 0; k < dx.size(); ++k) {
                if (starless[k] != 0) {
                    EXPECT_FALSE(cell_holds_a_star({dx[k], dy[k], dz[k]}, c))
                        << "direction " << k << " with seed " << seed << " on path " << static_cast<int>(path);
                }
            }
            if (path == renderer::vector_path::sse) {
                on_sse.push_back(starless);
            } else {
                ASSERT_LT(at, on_sse.size());
                for (std::size_t k = 0; k < dx.size(); ++k) {
                    EXPECT_EQ(starless[k], on_sse[at][k])
                        << "direction " << k << " with seed " << seed << " on path " << static_cast<int>(path);
                }
            }
            ++at;
        }
    }
    renderer::force_vector_path(before);
}

// A star row's cells in lanes are the star field's own test of each cell: every row, seeds whose
// xor reaches the row bits, densities from none to full (a threshold of 1 holds no star, a
// hash of exactly the threshold none either), bytes 0 or 1 and nothing past the row's 256.
TEST(CelestialSkyRows, StarRowCellsAreTheStarFieldsCells) {
    const renderer::vector_path before = renderer::active_vector_path();
    for (const renderer::vector_path path : supported_paths()) {
        ASSERT_TRUE(renderer::force_vector_path(path));
        for (const std::uint32_t seed : {0u, 7u, 0xFFFFu, 0xDEADBEEFu}) {
            for (const float threshold : {1.0f, 0.9475f, 0.925f, 0.5f, 0.0f}) {
                const celestial::star_row_constants c{seed, threshold};
                int stars = 0;
                for (int row = 0; row < 128; ++row) {
                    std::uint8_t holds[257];
                    holds[256] = 0xA5;
                    celestial::star_row_cells(row, c, holds);
                    for (int column = 0; column < 256; ++column) {
                        const std::uint32_t key = static_cast<std::uint32_t>(row * 256 + column) ^ seed;
                        const int want = assets::hash01(key ^ 0x9E3779B9u) > threshold ? 1 : 0;
                        ASSERT_EQ(holds[column], want) << "row " << row << ", column " << column << ", seed " << seed
                                                       << ", threshold " << threshold << ", path "
                                                       << static_cast<int>(path);
                        stars += want;
                    }
                    ASSERT_EQ(holds[256], 0xA5) << "written past the row";
                }
                if (threshold == 0.9475f) {
                    EXPECT_GT(stars, 1000);
                }
            }
        }
    }
    renderer::force_vector_path(before);
}

// A register of colours leaves a sun's or moon's disc and glow out only where no lane can see
// them: registers of directions at angles from a body (in degrees, 16 lanes, the widest path's,
// so each narrower register of them meets the same mix), every lane far from it, one lane in its
// glow at each end of a register, every lane in the glow's ring outside the disc, lanes a hair
// either side of the glow's and the disc's edge, for bodies of the smallest, the default and the
// largest size. No stars and no clouds: every lane is shaded in lanes.
TEST(CelestialSkyRows, SunAndMoonLeftOutOnlyWhereNoLaneSeesThem) {
    enum class at { far, in_glow, glow_edge, disc_edge };
    struct lanes_case {
        const char* name;
        at lane[16];
    };
    constexpr at f = at::far;
    constexpr at g = at::in_glow;
    const lanes_case layouts[] = {
        {"every lane far", {f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f}},
        {"first lane in the glow", {g, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f}},
        {"fourth lane in the glow", {f, f, f, g, f, f, f, f, f, f, f, f, f, f, f, f}},
        {"eighth lane in the glow", {f, f, f, f, f, f, f, g, f, f, f, f, f, f, f, f}},
        {"last lane in the glow", {f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, g}},
        {"every lane in the glow", {g, g, g, g, g, g, g, g, g, g, g, g, g, g, g, g}},
        {"glow's edge", {at::glow_edge, at::glow_edge, at::glow_edge, at::glow_edge, at::glow_edge, at::glow_edge,
                         at::glow_edge, at::glow_edge, at::glow_edge, at::glow_edge, at::glow_edge, at::glow_edge,
                         at::glow_edge, at::glow_edge, at::glow_edge, at::glow_edge}},
        {"disc's edge", {at::disc_edge, at::disc_edge, at::disc_edge, at::disc_edge, at::disc_edge, at::disc_edge,
                         at::disc_edge, at::disc_edge, at::disc_edge, at::disc_edge, at::disc_edge, at::disc_edge,
                         at::disc_edge, at::disc_edge, at::disc_edge, at::disc_edge}},
    };
    const renderer::vector_path before = renderer::active_vector_path();
    for (const renderer::vector_path path : supported_paths()) {
        ASSERT_TRUE(renderer::force_vector_path(path));
        for (const float size : {0.05f, 1.2f, 20.0f}) {
            for (const bool moon : {false, true}) {
                celestial::params p;
                p.sun_size = size;
                p.moon_size = size;
                p.star_density = 0.0f;
                p.cloud_coverage = 0.0f;
                p.time_of_day = 17.5f;  // day and night both above 0
                const celestial::prepared_sky prepared = celestial::prepare_sky(p);
                const core::vec3 body = moon ? prepared.sky.moon_direction : prepared.sky.sun_direction;
                // A unit vector across the body's direction, to turn from it by an angle.
                const core::vec3 across = celestial::normalize_direction({body.z, 0.0f, -body.x});
                const float glow = std::clamp(size * 8.0f, 0.5f, 60.0f);
                const float degree = 3.14159265f / 180.0f;
                for (const lanes_case& layout : layouts) {
                    std::vector<float> dx, dy, dz;
                    for (int k = 0; k < 16; ++k) {
                        // Each lane a little apart from the others, either side of the edge at its place.
                        const float hair = (k % 2 == 0 ? -1.0f : 1.0f) * 0.002f * static_cast<float>(k / 2 + 1);
                        float angle = 0.0f;
                        const float lane = static_cast<float>(k);
                        switch (layout.lane[k]) {
                            case at::far: angle = glow * 1.5f + lane; break;
                            case at::in_glow: angle = size + (glow - size) * (0.1f + 0.05f * lane); break;
                            case at::glow_edge: angle = glow * (1.0f + hair); break;
                            case at::disc_edge: angle = size * (1.0f + hair); break;
                        }
                        const float a = std::min(angle, 179.0f) * degree;
                        dx.push_back(body.x * std::cos(a) + across.x * std::sin(a));
                        dy.push_back(body.y * std::cos(a) + across.y * std::sin(a));
                        dz.push_back(body.z * std::cos(a) + across.z * std::sin(a));
                    }
                    const celestial::sky_row_setup setup = celestial::sky_row_setup_of(prepared, 6.0f);
                    std::vector<float> red(16), green(16), blue(16);
                    celestial::sky_colors_row(dx.data(), dy.data(), dz.data(), 16, prepared, setup, red.data(),
                                              green.data(), blue.data());
                    for (int k = 0; k < 16; ++k) {
                        const celestial::sample one = celestial::sample_sky({dx[k], dy[k], dz[k]}, 6.0f, prepared);
                        const std::size_t at_k = static_cast<std::size_t>(k);
                        for (const auto& [got, want, what] : {std::tuple{red[at_k], one.r, "red"},
                                                              std::tuple{green[at_k], one.g, "green"},
                                                              std::tuple{blue[at_k], one.b, "blue"}}) {
                            EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want))
                                << what << " of lane " << k << ", " << layout.name << ", " << (moon ? "moon" : "sun")
                                << " of size " << size << " on path " << static_cast<int>(path) << ": row " << got
                                << ", one by one " << want;
                        }
                    }
                }
            }
        }
    }
    renderer::force_vector_path(before);
}

TEST(CelestialSkyRows, SkyRowGivesSampleSkyOnEveryPath) {
    const renderer::vector_path before = renderer::active_vector_path();
    const std::vector<core::vec3> dirs = test_directions();
    std::vector<float> dx, dy, dz;
    for (const core::vec3& d : dirs) {
        dx.push_back(d.x);
        dy.push_back(d.y);
        dz.push_back(d.z);
    }
    std::vector<celestial::sample> row(dirs.size());
    for (const renderer::vector_path path : supported_paths()) {
        ASSERT_TRUE(renderer::force_vector_path(path));
        for (const sky_case& c : cases) {
            const celestial::prepared_sky prepared = celestial::prepare_sky(params_of(c));
            celestial::sample_sky_row(dx.data(), dy.data(), dz.data(), static_cast<int>(dirs.size()), c.time, prepared,
                                      row.data());
            // As a frame asks: one setup for the time, then rows of a tile's 16 samples (the last
            // one short), each read where it lies.
            std::vector<celestial::sample> tiled(dirs.size());
            const celestial::sky_row_setup setup = celestial::sky_row_setup_of(prepared, c.time);
            for (std::size_t first = 0; first < dirs.size(); first += 16) {
                const int n = static_cast<int>(std::min<std::size_t>(16, dirs.size() - first));
                celestial::sample_sky_row(dx.data() + first, dy.data() + first, dz.data() + first, n, prepared, setup,
                                          tiled.data() + first);
            }
            // Colours alone, as a frame packs them: whole rows of several chunks, and a tile's rows.
            const std::size_t room = (dirs.size() + 15) / 16 * 16;
            std::vector<float> red(room), green(room), blue(room);
            std::vector<float> tiled_red(room), tiled_green(room), tiled_blue(room);
            celestial::sky_colors_row(dx.data(), dy.data(), dz.data(), static_cast<int>(dirs.size()), prepared, setup,
                                      red.data(), green.data(), blue.data());
            for (std::size_t first = 0; first < dirs.size(); first += 16) {
                const int n = static_cast<int>(std::min<std::size_t>(16, dirs.size() - first));
                celestial::sky_colors_row(dx.data() + first, dy.data() + first, dz.data() + first, n, prepared, setup,
                                          tiled_red.data() + first, tiled_green.data() + first,
                                          tiled_blue.data() + first);
            }
            for (std::size_t k = 0; k < dirs.size(); ++k) {
                const celestial::sample one = celestial::sample_sky(dirs[k], c.time, prepared);
                expect_same_bits(setup.shading.daylight, one.daylight, "daylight of the colour rows", c, k, path);
                for (const std::vector<float>* got : {&red, &tiled_red})
                    expect_same_bits((*got)[k], one.r, "red of the colour rows", c, k, path);
                for (const std::vector<float>* got : {&green, &tiled_green})
                    expect_same_bits((*got)[k], one.g, "green of the colour rows", c, k, path);
                for (const std::vector<float>* got : {&blue, &tiled_blue})
                    expect_same_bits((*got)[k], one.b, "blue of the colour rows", c, k, path);
                for (const celestial::sample* got : {&row[k], &tiled[k]}) {
                    expect_same_bits(got->r, one.r, "red", c, k, path);
                    expect_same_bits(got->g, one.g, "green", c, k, path);
                    expect_same_bits(got->b, one.b, "blue", c, k, path);
                    expect_same_bits(got->luminance, one.luminance, "luminance", c, k, path);
                    expect_same_bits(got->daylight, one.daylight, "daylight", c, k, path);
                    expect_same_bits(got->star_alpha, one.star_alpha, "star alpha", c, k, path);
                }
            }
        }
    }
    renderer::force_vector_path(before);
}

}  // namespace
}  // namespace velmar::gamedev::engine
