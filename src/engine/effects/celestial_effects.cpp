#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <utility>
#include <vector>

#include "core/channel_byte.h"
#include "engine/assets/celestial_cloud_lanes.h"
#include "engine/assets/celestial_shading.h"
#include "engine/assets/lowbias_hash.h"
#include "engine/effects/celestial_effect_params.h"
#include "engine/effects/float_row_blend.h"
#include "engine/effects/meteor_trail.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/effects/row_slices.h"
#include "engine/effects/sine_lanes.h"
#include "engine/effects/star_trail_lanes.h"

namespace velmar::gamedev::engine::playback {

namespace {

constexpr float pi = 3.1415927f;
constexpr float two_pi = 6.2831855f;
constexpr int max_meteors = 64;

// Layer position to a sky direction: the inverse of the equirectangular map, top row up, middle
// row on the horizon. The latitude's cosine and sine, the same along a row, are taken once a row.
struct latitude_terms {
    float cosine;
    float sine;
};
inline latitude_terms latitude_of(float b) {
    const float phi = (0.5f - celestial::clamp01(b)) * pi;
    return {std::cos(phi), std::sin(phi)};
}
inline core::vec3 sky_direction(float a, const latitude_terms& latitude) {
    const float lambda = (a - std::floor(a) - 0.5f) * two_pi;
    const float cp = latitude.cosine;
    return celestial::normalize_direction({std::sin(lambda) * cp, latitude.sine, std::cos(lambda) * cp});
}

// The meteors' own unit hash: 24 bits of lowbias32.
inline float meteor_unit(std::uint32_t x) { return static_cast<float>(assets::lowbias32(x) & 0xFFFFFFu) * 0x1p-24f; }

// The star field's cell test without its direction, for kinds 0 and 1: a layer position (a, b)
// becomes a direction whose equirectangular position the sampler finds again as (a - floor(a), b)
// to within 1e-3 of a cell's side while b stays within 0.01 .. 0.99 (nearer the poles the arcsine
// magnifies the rounding of the direction's height more). So the sampler's cell is the cell of
// (a - floor(a), b), or, within a hundredth of a cell side of an edge, that cell or its neighbour
// across the edge. Where none of these cells holds a star, or each star there lies more than a
// hundredth of a cell side farther than its size from the position (its brightness falls to 0 at
// its size), the sampler draws nothing. The cells as the star field lays them: 256 across
// (wrapping round), 128 down, the rows clamped to 0 .. 127.
// Nearer the poles, with b within 0.001 .. 0.999 (there the latitude's cosine is at least 3e-3,
// so the longitude keeps its few-ulp accuracy): the height the arcsine gets lies within 2.1e-6 of
// the sine of the latitude (three normalisations of a near-unit vector), which moves the arcsine
// by at most 1.01 * sqrt(2 * 2.1e-6) and the sampler's row position by under 0.084 of a cell
// side. There the rows within 0.09 of a side are looked at and only a cell without a star is
// surely dark: the position is not sure enough for the distance.
struct star_cells {
    std::uint32_t seed;
    float threshold;  // a cell's first hash above it holds a star
    // Whether each cell of rows first_row .. first_row + rows - 1 holds a star (that first hash),
    // worked out once per band instead of at every sample; other rows hash as they come.
    const std::uint8_t* holds_star = nullptr;
    int first_row = 0;
    int rows = 0;
};

// Whether the cell (row, column & 255) holds a star.
inline bool cell_holds_star(int row, int column, const star_cells& cells) {
    if (row >= cells.first_row && row - cells.first_row < cells.rows) {
        return cells.holds_star[static_cast<std::size_t>(row - cells.first_row) * 256u + static_cast<std::size_t>(column & 255)] != 0;
    }
    const std::uint32_t key = static_cast<std::uint32_t>(row * 256 + (column & 255)) ^ cells.seed;
    return assets::hash01(key ^ 0x9E3779B9u) > cells.threshold;
}

// Latitude position b in cells (gy) and the cell rows it may fall in: `first` and `last` (equal or
// neighbours), or first -1 where b is at a pole (or NaN). `near`: the sampler's position is within
// a hundredth of a side of gy, so a star farther than its size from it is dark too.
struct star_rows {
    float gy;
    int first;
    int last;
    bool near;
};
inline star_rows sure_star_rows(float b) {
    if (!(b >= 0.001f && b <= 0.999f)) return {0.0f, -1, -1, false};
    const bool near = b >= 0.01f && b <= 0.99f;
    const float margin = near ? 0.01f : 0.09f;
    const float far_side = near ? 0.99f : 0.91f;
    const float gy = b * 128.0f;
    const int row = static_cast<int>(gy);
    const float in_y = gy - static_cast<float>(row);
    const int first = in_y > margin ? row : row - 1;
    const int last = in_y < far_side ? row : row + 1;
    return {gy, std::clamp(first, 0, 127), std::clamp(last, 0, 127), near};
}

// True where the star of cell (row, column), if it has one, surely gives nothing at (gx, gy),
// a position within a hundredth of a side of the sampler's where `near`.
inline bool dark_in_cell(float gx, float gy, bool near, int row, int column, const star_cells& cells) {
    if (!cell_holds_star(row, column, cells)) return true;
    if (!near) return false;
    const std::uint32_t key = static_cast<std::uint32_t>(row * 256 + (column & 255)) ^ cells.seed;
    const float reach = assets::hash01(key ^ 0xA511E9B3u) * 0.16f + 0.12f + 0.01f;
    const float dx = gx - static_cast<float>(column) - assets::hash01(key ^ 0x68BC21EBu);
    const float dy = gy - static_cast<float>(row) - assets::hash01(key ^ 0x02E5BE93u);
    return dx * dx + dy * dy > reach * reach;
}

// True where longitude position a on the rows of `rows` (first not -1) surely shows no star.
inline bool surely_starless(float a, const star_rows& rows, const star_cells& cells) {
    if (!(std::fabs(a) < 8388608.0f)) return false;
    const float gx = (a - std::floor(a)) * 256.0f;
    const int column = static_cast<int>(gx);
    const float in_x = gx - static_cast<float>(column);
    const int first = in_x > 0.01f ? column : column - 1;
    const int last = in_x < 0.99f ? column : column + 1;
    for (int row = rows.first; row <= rows.last; ++row) {
        for (int c = first; c <= last; ++c) {
            if (!dark_in_cell(gx, rows.gy, rows.near, row, c, cells)) return false;
        }
    }
    return true;
}

// The star columns of the cell rows of `rows` (first not -1): those where a cell of them holds a
// star.
inline star_column_bits star_columns_of(const star_rows& rows, const star_cells& cells) {
    star_column_bits bits{};
    const bool in_band = rows.first >= cells.first_row && rows.last - cells.first_row < cells.rows;
    if (!in_band) {
        for (int column = 0; column < 256; ++column) {
            bool star = false;
            for (int row = rows.first; row <= rows.last; ++row) star = star || cell_holds_star(row, column, cells);
            if (star) bits.word[column >> 5] |= 1u << (column & 31);
        }
        return bits;
    }
    // The band's table holds 0 or 1 a cell.
    const std::uint8_t* const upper = cells.holds_star + static_cast<std::size_t>(rows.first - cells.first_row) * 256u;
    const std::uint8_t* const lower = cells.holds_star + static_cast<std::size_t>(rows.last - cells.first_row) * 256u;
    // Sixteen cells at a time: their bytes' high bits once 0 and 1 turn to 0 and 0xFF.
    for (int word = 0; word < 8; ++word) {
        std::uint32_t w = 0;
        for (int half = 0; half < 2; ++half) {
            const int at = word * 32 + half * 16;
            const __m128i either = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + at)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + at)));
            const __m128i star = _mm_sub_epi8(_mm_setzero_si128(), either);
            w |= static_cast<std::uint32_t>(_mm_movemask_epi8(star)) << (half * 16);
        }
        bits.word[word] = w;
    }
    return bits;
}

// The first pixel from x on whose maybe byte is not 0, or count: eight bytes at a time.
inline int next_maybe_star(const std::uint8_t* maybe, int x, int count) {
    for (; x + 8 <= count; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, maybe + x, sizeof eight);
        if (eight != 0) break;
    }
    while (x < count && maybe[x] == 0) ++x;
    return x;
}

// Longitude position a to the sky_direction angle's sine and cosine.
inline void longitude_terms(float a, float& sine, float& cosine) {
    const float lambda = (a - std::floor(a) - 0.5f) * two_pi;
    sine = std::sin(lambda);
    cosine = std::cos(lambda);
}

// Per-column values kept on the rendering thread between renders.
std::vector<float>& column_scratch() {
    thread_local std::vector<float> values;
    return values;
}

// A row's colours and coverage before they are blended, kept on the rendering thread.
struct colour_row {
    float* r;
    float* g;
    float* b;
    float* c;
};
colour_row colour_scratch(int width) {
    thread_local std::vector<float> values;
    const std::size_t n = static_cast<std::size_t>(width);
    if (values.size() < n * 4u) values.resize(n * 4u);
    float* const base = values.data();
    return {base, base + n, base + 2 * n, base + 3 * n};
}

// Night-sky material over the whole layer; kind 0..6 picks the picture.
class celestial_effect_renderer final : public procedural_effect_renderer {
public:
    explicit celestial_effect_renderer(std::int32_t kind) : kind_(kind) {}

    bool draws_in_row_bands() const override { return true; }

    void render(const procedural_effect_context& context) const override {
        core::pixel_data* target = context.target;
        if (!core::has_pixels(target) || context.layer == nullptr) return;
        const parameter_list& params = context.layer->params;
        const int width = target->width;
        const int height = target->height;
        const float t = static_cast<float>(context.time);

        const celestial::params P = celestial_effect_params(params, context.seed, kind_ == 3);

        const float alpha = std::clamp(parameter_float(params, "effect_alpha", 1.0f), 0.0f, 1.0f);
        const float drift_x = parameter_float(params, "effect_drift_x", 0.0f);
        const float drift_y = parameter_float(params, "effect_drift_y", 0.0f);
        const float fw = static_cast<float>(width);
        const float fh = static_cast<float>(height);

        // Per-kind values that do not depend on the pixel.
        const float exposure = std::clamp(parameter_float(params, "effect_exposure", 0.18f), 0.0f, 1.0f);
        const float glow_x = parameter_float(params, "effect_center_x", 0.5f);
        const float glow_y = parameter_float(params, "effect_center_y", 0.5f);
        const float glow_r = std::max(parameter_float(params, "effect_radius", 0.22f), 0.01f);
        meteor meteors[max_meteors];
        int meteor_count = 0;
        if (kind_ == 2) meteor_count = prepare_meteors(params, P, t, meteors);

        // The samplers sanitise their params on every call: once here instead.
        const celestial::params sanitized = celestial::sanitize_params(P);

        // The star field's empty cells are skipped (kinds 0 and 1) while the galactic band is off
        // and the time finite: there every sample is +0, and blend_pixel draws nothing at alpha 0.
        const bool skip_empty_cells = sanitized.galactic_intensity == 0.0f &&
                                      !std::signbit(sanitized.galactic_intensity) && std::isfinite(t);
        const star_cells cells{static_cast<std::uint32_t>(sanitized.star_seed),
                               1.0f - sanitized.star_density * 0.075f};

        // Values of a column, the same on every row: the longitude's sine and cosine (kinds 3 and 5),
        // the aurora's centre and shimmer (kind 4).
        std::vector<float>& columns = column_scratch();
        const bool by_column = kind_ == 3 || kind_ == 4 || kind_ == 5;
        if (by_column) columns.resize(static_cast<std::size_t>(width) * 2u);
        float* const first_terms = columns.data();
        float* const second_terms = columns.data() + (by_column ? width : 0);
        if (by_column) {
            for (int x = 0; x < width; ++x) {
                const float nx = (static_cast<float>(x) + 0.5f) / fw;
                if (kind_ == 4) {
                    first_terms[x] = std::sin(t * P.cloud_speed * 3.0f + nx * 18.0f) * 0.08f +
                                     std::sin(nx * 41.0f - t * 0.11f) * 0.025f + 0.48f;
                    second_terms[x] = std::sin(t * 0.6f + nx * 90.0f) * 0.45f + 0.55f;
                } else {
                    longitude_terms(nx + t * drift_x, first_terms[x], second_terms[x]);
                }
            }
        }
        // The star kinds light few pixels: those one by one.
        const auto blend = [&context, alpha](int x, int y, float r, float g, float b, float c) {
            context.blend_pixel(x, y, core::channel_byte(r * 255.0f), core::channel_byte(g * 255.0f),
                                core::channel_byte(b * 255.0f), core::channel_byte(c * alpha * 255.0f));
        };
        // Row y blended with the colours of `row`: blend_pixel of each one's channel bytes, in lanes.
        const auto blend_row = [target, alpha, width](int y, const colour_row& row) {
            std::uint8_t* const pixels =
                target->pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4u;
            blend_float_row(pixels, {row.r, row.g, row.b, row.c}, alpha, width);
        };

        // The cloud kinds a run of columns at a time: directions made of the column and row terms
        // (sky_direction's own operations), normalised, then the cloud noise in lanes.
        const float cloud_time = kind_ == 3 ? t * 0.35f : t;
        const celestial::cloud_row_constants clouds = celestial::cloud_row_constants_of(sanitized, cloud_time);
        const auto cloud_rows = [&](int first, int end) {
            constexpr int run = 64;
            float dx[run];
            float dy[run];
            float dz[run];
            float base[run];
            float mask[run];
            float shimmer[run];
            const colour_row out = colour_scratch(width);
            for (int y = first; y < end; ++y) {
                const float ny = (static_cast<float>(y) + 0.5f) / fh;
                const float drifted_y = std::clamp(ny + t * drift_y, 0.0f, 1.0f);
                const latitude_terms latitude = latitude_of(drifted_y);
                const float cp = latitude.cosine;
                const float sp = latitude.sine;
                for (int first_x = 0; first_x < width; first_x += run) {
                    const int n = std::min(run, width - first_x);
                    const int padded = (n + 15) & ~15;
                    // Plain loops the compiler puts in lanes; the padding a unit vector.
                    const float* __restrict const sines = first_terms + first_x;
                    const float* __restrict const cosines = second_terms + first_x;
                    for (int k = 0; k < n; ++k) {
                        dx[k] = sines[k] * cp;
                        dy[k] = sp;
                        dz[k] = cosines[k] * cp;
                    }
                    for (int k = n; k < padded; ++k) {
                        dx[k] = 0.0f;
                        dy[k] = 0.0f;
                        dz[k] = 1.0f;
                    }
                    celestial::normalize_directions_row(dx, dy, dz, base, padded);
                    celestial::cloud_alpha_row(dx, dy, dz, n, clouds, mask);
                    if (kind_ == 3) {
                        // The shimmer's sines of the run at once (the library's bits); those of
                        // pixels without alpha go unused.
                        for (int k = 0; k < n; ++k) shimmer[k] = dz[k] * 3.0f + dx[k] * 5.0f + t * 0.08f;
                        sine_row(shimmer, shimmer, n);
                    }
                    float* __restrict const red = out.r + first_x;
                    float* __restrict const green = out.g + first_x;
                    float* __restrict const blue = out.b + first_x;
                    float* __restrict const cover = out.c + first_x;
                    if (kind_ == 5) {
                        const celestial::color3 colour = sanitized.cloud_color;
                        for (int k = 0; k < n; ++k) {
                            red[k] = colour.r;
                            green[k] = colour.g;
                            blue[k] = colour.b;
                            cover[k] = mask[k];
                        }
                        continue;
                    }
                    for (int k = 0; k < n; ++k) {
                        const float m = mask[k];
                        const float w = shimmer[k] * 0.5f + 0.5f;
                        red[k] = (w * 0.55f + 0.25f) * m;
                        green[k] = ((1.0f - w) * 0.32f + 0.08f) * m;
                        blue[k] = ((1.0f - w) * 0.5f + 0.45f) * m;
                        cover[k] = m * 0.85f;
                    }
                }
                blend_row(y, out);
            }
        };

        // The meteors by rows: each lights only the columns near its trail, so a row's maxima are
        // taken over those (the same maxima: elsewhere a meteor adds 0, which raises none).
        const auto meteor_rows = [&](int first, int end) {
            thread_local std::vector<float> row_room;
            if (row_room.size() < static_cast<std::size_t>(width)) row_room.resize(static_cast<std::size_t>(width));
            float* const lit = row_room.data();
            for (int y = first; y < end; ++y) {
                const float ny = (static_cast<float>(y) + 0.5f) / fh;
                std::fill(lit, lit + width, 0.0f);
                for (int m = 0; m < meteor_count; ++m) {
                    const meteor& e = meteors[m];
                    const column_span span = meteor_columns(e, ny, width);
                    for (int x = span.first; x < span.end; ++x) {
                        float v;
                        if (meteor_light(e, (static_cast<float>(x) + 0.5f) / fw, ny, v)) lit[x] = std::max(lit[x], v);
                    }
                }
                const colour_row out = colour_scratch(width);
                for (int x = 0; x < width; ++x) {
                    const float c = lit[x];
                    out.r[x] = c;
                    out.g[x] = 0.78f * c;
                    out.b[x] = 0.52f * c;
                    out.c[x] = c;
                }
                blend_row(y, out);
            }
        };

        // The aurora and the glow: whole rows of colours, blended in lanes.
        const auto plain_rows = [&](int first, int end) {
            const colour_row out = colour_scratch(width);
            for (int y = first; y < end; ++y) {
                const float ny = (static_cast<float>(y) + 0.5f) / fh;
                if (kind_ == 4) {
                    for (int x = 0; x < width; ++x) {
                        const float centre = first_terms[x];
                        const float band = celestial::clamp01((0.25f - std::fabs(ny - centre)) / 0.12f);
                        const float q = second_terms[x];
                        const float c = band * band * (3.0f - 2.0f * band) * (q * 0.45f + 0.55f);
                        out.r[x] = c * 0.08f;
                        out.g[x] = (q * 0.3f + 0.65f) * c;
                        out.b[x] = ((1.0f - q) * 0.45f + 0.45f) * c;
                        out.c[x] = c;
                    }
                    blend_row(y, out);
                    continue;
                }
                // Farther than the radius along x or y, the distance is too (a hypot within an ulp
                // is never below either side): 1 - distance / radius is at most +0, and so is the
                // glow, which draws nothing. A row that far draws nothing at all.
                const float dy = ny - glow_y;
                if (std::fabs(dy) > glow_r) continue;
                for (int x = 0; x < width; ++x) {
                    const float dx = (static_cast<float>(x) + 0.5f) / fw - glow_x;
                    float c = 0.0f;
                    if (!(std::fabs(dx) > glow_r)) {
                        const float g0 = celestial::clamp01(1.0f - std::hypot(dx, dy) / glow_r);
                        c = g0 * g0;
                    }
                    out.r[x] = c;
                    out.g[x] = 0.72f * c;
                    out.b[x] = 0.35f * c;
                    out.c[x] = c;
                }
                blend_row(y, out);
            }
        };

        run_effect_rows(width, height, [&](int first, int end) {
            if (kind_ == 3 || kind_ == 5) {
                cloud_rows(first, end);
                return;
            }
            if (kind_ == 2) {
                meteor_rows(first, end);
                return;
            }
            if (kind_ == 4 || kind_ == 6) {
                plain_rows(first, end);
                return;
            }
            // Which cells of the band's star rows hold a star, worked out once for the band.
            star_cells band_cells = cells;
            if (skip_empty_cells && (kind_ == 0 || kind_ == 1)) {
                int low = 128;
                int high = -1;
                for (int y = first; y < end; ++y) {
                    const float ny = (static_cast<float>(y) + 0.5f) / fh;
                    const star_rows rows = sure_star_rows(kind_ == 1 ? ny : std::clamp(ny + t * drift_y, 0.0f, 1.0f));
                    if (rows.first < 0) continue;
                    low = std::min(low, std::max(rows.first, 0));
                    high = std::max(high, std::min(rows.last, 127));
                }
                if (low <= high) {
                    thread_local std::vector<std::uint8_t> holds_star;
                    const std::size_t count = static_cast<std::size_t>(high - low + 1) * 256u;
                    if (holds_star.size() < count) holds_star.resize(count);
                    for (int row = low; row <= high; ++row) {
                        celestial::star_row_cells(row, {cells.seed, cells.threshold},
                                                  holds_star.data() + static_cast<std::size_t>(row - low) * 256u);
                    }
                    band_cells.holds_star = holds_star.data();
                    band_cells.first_row = low;
                    band_cells.rows = high - low + 1;
                }
            }
            // The samples that surely fall on no star, told in lanes for a whole row: the trails'
            // eight, the field's one (at nx + t * drift_x).
            thread_local std::vector<std::uint8_t> trail_room;
            const int samples = kind_ == 1 ? 8 : 1;
            const int stride = (width + 15) & ~15;
            const std::size_t room = static_cast<std::size_t>(stride) * static_cast<std::size_t>(2 * samples + 2);
            if (trail_room.size() < room) trail_room.resize(room);
            std::uint8_t* const maybe_star = trail_room.data();
            const star_trail_columns trail_columns{maybe_star + stride, maybe_star + stride * (1 + samples),
                                                   maybe_star + stride * (1 + 2 * samples), stride};
            float steps[8];
            for (int i = 0; i < 8; ++i) steps[i] = exposure * static_cast<float>(i) * 0.125f;
            if (kind_ == 0) steps[0] = -(t * drift_x);
            // The samples' columns are the same on every row: worked out once for the band, with the
            // samples each column is looked at by, so a row marks only those of its star columns.
            thread_local std::vector<std::uint32_t> pixel_room;
            const std::size_t entries = 257u + static_cast<std::size_t>(2 * samples) * static_cast<std::size_t>(width);
            if (pixel_room.size() < entries) pixel_room.resize(entries);
            const star_column_pixels column_pixels{pixel_room.data(), pixel_room.data() + 257};
            if (skip_empty_cells) {
                star_trail_sample_columns(star_trail_row{nullptr, fw, steps, samples, width}, 0, width, trail_columns);
                star_column_pixels_of(trail_columns, samples, width, column_pixels);
            }
            int trail_first = -2;
            int trail_last = -2;
            for (int y = first; y < end; ++y) {
                const float ny = (static_cast<float>(y) + 0.5f) / fh;
                const float drifted_y = std::clamp(ny + t * drift_y, 0.0f, 1.0f);
                const star_rows rows = !skip_empty_cells ? star_rows{0.0f, -1, -1, false} : sure_star_rows(kind_ == 1 ? ny : drifted_y);
                const bool column_lanes = rows.first >= 0;
                const latitude_terms latitude = latitude_of(kind_ == 1 ? ny : drifted_y);
                if (column_lanes && (rows.first != trail_first || rows.last != trail_last)) {
                    trail_first = rows.first;
                    trail_last = rows.last;
                    mark_star_samples(trail_columns, column_pixels, width, star_columns_of(rows, band_cells), maybe_star);
                }
                for (int x = 0; x < width; ++x) {
                    // Pixels whose every sample surely falls on no star draw nothing: passed over.
                    if (column_lanes) {
                        x = next_maybe_star(maybe_star, x, width);
                        if (x == width) break;
                    }
                    const float nx = (static_cast<float>(x) + 0.5f) / fw;
                    float r = 0.0f;
                    float g = 0.0f;
                    float b = 0.0f;
                    float c = 0.0f;
                    switch (kind_) {
                        case 0: {
                            // Nothing to draw: the sample surely falls on no star.
                            if (column_lanes && maybe_star[x] == 0) continue;
                            const float a = nx + t * drift_x;
                            if (rows.first >= 0 && surely_starless(a, rows, band_cells)) continue;
                            const celestial::sample s =
                                celestial::sample_star_field_sanitized(sky_direction(a, latitude), t, sanitized);
                            r = s.r;
                            g = s.g;
                            b = s.b;
                            c = s.alpha;
                            break;
                        }
                        case 1:
                            // Nothing to draw: every sample surely falls on no star.
                            if (column_lanes && maybe_star[x] == 0) continue;
                            // An empty cell's sample adds +0 and raises no maximum: only the samples
                            // that may fall on a star, in order.
                            for (unsigned pending = column_lanes ? maybe_star[x] : 0xFFu; pending != 0;
                                 pending &= pending - 1u) {
                                const int i = __builtin_ctz(pending);
                                const float fi = static_cast<float>(i);
                                const float a = nx - exposure * fi * 0.125f;
                                if (rows.first >= 0 && surely_starless(a, rows, band_cells)) continue;
                                const celestial::sample s =
                                    celestial::sample_star_field_sanitized(sky_direction(a, latitude), t, sanitized);
                                r += s.r * 0.125f;
                                g += s.g * 0.125f;
                                b += s.b * 0.125f;
                                c = std::max(c, (1.0f - fi / 10.0f) * s.alpha);
                            }
                            break;
                        default:
                            break;
                    }
                    blend(x, y, r, g, b, c);
                }
            }
        });
    }

private:
    // Head positions and directions of the meteors at time t (the same for
    // every pixel, so computed once per render).
    static int prepare_meteors(const parameter_list& params, const celestial::params& P, float t, meteor* out) {
        const std::int32_t count = std::clamp(parameter_int(params, "effect_count", 8), 1, max_meteors);
        const float T = std::max(std::fabs(P.cloud_speed), 0.01f) * t;
        const std::uint32_t s = static_cast<std::uint32_t>(P.star_seed);
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint32_t m = static_cast<std::uint32_t>(i);
            const float start = meteor_unit(s + 17u * m);
            const float base = meteor_unit(s + 31u * m) * 0.84f + 0.08f;
            const float angle = meteor_unit(s + 43u * m) * 0.84f - 0.42f;
            const float rate = meteor_unit(s + 59u * m) * 1.15f + 0.55f;
            const float length = meteor_unit(s + 71u * m) * 0.18f + 0.12f;
            const float phase = std::fmod(rate * T * 0.12f + start, 1.0f);
            meteor& e = out[i];
            e.cos_angle = std::cos(angle);
            e.sin_angle = std::sin(angle);
            e.head_x = e.cos_angle * phase * 1.5f - 0.25f;
            e.head_y = base + e.sin_angle * phase * 1.5f;
            e.length = length;
        }
        return count;
    }

    std::int32_t kind_;
};

}  // namespace

celestial::params celestial_effect_params(const parameter_list& params, std::int32_t context_seed, bool nebula) {
    celestial::params P;
    const std::int32_t seed = parameter_int(params, "effect_seed", context_seed);
    P.star_seed = seed < 1 ? 0 : seed;
    P.cloud_seed = P.star_seed;
    P.star_density = std::clamp(parameter_float(params, "effect_density", 0.55f), 0.0f, 1.0f);
    P.star_intensity = std::clamp(parameter_float(params, "effect_intensity", 1.0f), 0.0f, 8.0f);
    P.star_twinkle = std::clamp(parameter_float(params, "effect_twinkle", 0.08f), 0.0f, 1.0f);
    P.galactic_intensity = std::clamp(parameter_float(params, "effect_galactic", 0.0f), 0.0f, 8.0f);
    P.cloud_coverage = std::clamp(parameter_float(params, "effect_coverage", 0.55f), 0.0f, 1.0f);
    P.cloud_scale = std::clamp(parameter_float(params, "effect_scale", 3.0f), 0.25f, 32.0f);
    P.cloud_detail = std::clamp(parameter_float(params, "effect_detail", 5.0f), 1.0f, 8.0f);
    P.cloud_variance = std::clamp(parameter_float(params, "effect_variance", 0.65f), 0.0f, 2.0f);
    P.cloud_speed = std::clamp(parameter_float(params, "effect_speed", 0.08f), -4.0f, 4.0f);
    if (nebula) P.cloud_coverage = std::max(P.cloud_coverage, 0.45f);
    return P;
}

std::vector<procedural_effect_parameter> make_celestial_common_parameters() {
    return {
        {"effect_seed", "Seed", 0, 0, 65535},
        {"effect_speed", "Speed", 0.08f, -4.0f, 4.0f, 0.01f},
        {"effect_drift_x", "Horizontal Drift", 0.0f, -0.1f, 0.1f, 0.01f},
        {"effect_drift_y", "Vertical Drift", 0.0f, -0.1f, 0.1f, 0.01f},
        {"effect_intensity", "Intensity", 1.0f, 0.0f, 8.0f, 0.01f},
        {"effect_alpha", "Effect Alpha", 1.0f, 0.0f, 1.0f, 0.01f},
    };
}

procedural_effect_definition make_celestial_effect_definition(std::int32_t kind, std::string id, std::string name,
                                                              std::string description,
                                                              std::vector<procedural_effect_parameter> own) {
    std::vector<procedural_effect_parameter> parameters = make_celestial_common_parameters();
    parameters.insert(parameters.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    return procedural_effect_definition(std::move(id), std::move(name), std::move(description),
                                        std::make_shared<celestial_effect_renderer>(kind), std::move(parameters));
}

std::vector<procedural_effect_definition> make_celestial_effect_definitions() {
    std::vector<procedural_effect_definition> out;
    out.push_back(make_celestial_effect_definition(0, "effect.starfield", "Starfield", "Deterministic animated star field.",
                                                   {
                                                       {"effect_density", "Density", 0.55f, 0.0f, 1.0f, 0.01f},
                                                       {"effect_twinkle", "Twinkle", 0.08f, 0.0f, 1.0f, 0.01f},
                                                       {"effect_galactic", "Galactic Dust", 0.0f, 0.0f, 8.0f, 0.01f},
                                                   }));
    out.push_back(make_celestial_effect_definition(1, "effect.star_trails", "Star Trails",
                                                   "Long-exposure trails from stable stars.",
                                                   {
                                                       {"effect_density", "Density", 0.7f, 0.0f, 1.0f, 0.01f},
                                                       {"effect_exposure", "Trail Length", 0.18f, 0.0f, 1.0f, 0.01f},
                                                   }));
    out.push_back(make_celestial_effect_definition(2, "effect.meteor_shower", "Meteor Shower",
                                                   "Seeded meteor heads and trails.",
                                                   {
                                                       {"effect_count", "Meteor Count", 8, 1, 64},
                                                   }));
    out.push_back(make_celestial_effect_definition(3, "effect.nebula", "Nebula", "Layered drifting celestial gas.",
                                                   {
                                                       {"effect_coverage", "Coverage", 0.58f, 0.0f, 1.0f, 0.01f},
                                                       {"effect_scale", "Scale", 3.0f, 0.25f, 32.0f, 0.01f},
                                                       {"effect_detail", "Detail", 5.0f, 1.0f, 8.0f, 0.01f},
                                                       {"effect_variance", "Variance", 0.8f, 0.0f, 2.0f, 0.01f},
                                                   }));
    out.push_back(make_celestial_effect_definition(4, "effect.aurora", "Aurora", "Animated polar-light curtains.", {}));
    out.push_back(make_celestial_effect_definition(5, "effect.clouds", "Cloud Layer", "Directional procedural cloud mask.",
                                                   {
                                                       {"effect_coverage", "Coverage", 0.55f, 0.0f, 1.0f, 0.01f},
                                                       {"effect_scale", "Scale", 3.0f, 0.25f, 32.0f, 0.01f},
                                                       {"effect_detail", "Detail", 5.0f, 1.0f, 8.0f, 0.01f},
                                                       {"effect_variance", "Variance", 0.65f, 0.0f, 2.0f, 0.01f},
                                                   }));
    out.push_back(make_celestial_effect_definition(6, "effect.celestial_glow", "Celestial Glow",
                                                   "Soft sun, moon, and horizon glow overlay.",
                                                   {
                                                       {"effect_center_x", "Center X", 0.5f, 0.0f, 1.0f, 0.01f},
                                                       {"effect_center_y", "Center Y", 0.5f, 0.0f, 1.0f, 0.01f},
                                                       {"effect_radius", "Radius", 0.22f, 0.01f, 2.0f, 0.01f},
                                                   }));
    return out;
}

}  // namespace velmar::gamedev::engine::playback
