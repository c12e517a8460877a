/*
 * Finds, for a row of pixels, which star trail samples may meet a star. The lane math gives each
 * sample a first and last column, star_column_pixels_of turns that into a list of pixels per
 * column, and mark_star_samples walks the lists of columns holding stars to set sample bits in one
 * byte per pixel. Marking reads the lists just built, so that order matters. The dispatchers at
 * the end follow the renderer's active vector path.
 */
#include "engine/effects/star_trail_lanes.h"

#include <cstdint>
#include <cstring>

#include "renderer/vector_path.h"

// Four lanes in SSE registers, which every x86-64 processor has (no target switch).
#include "renderer/simd4.h"
#include "engine/effects/star_trail_lane_math.h"

namespace velmar::gamedev::engine::playback {

using sse_math = star_trail_lanes::math<renderer::simd4::ops>;

void star_trail_row_samples_sse(const star_trail_row& row, std::uint8_t* maybe) { sse_math::samples(row, maybe); }

void star_trail_sample_columns_sse(const star_trail_row& row, int x_begin, int count, const star_trail_columns& out) {
    sse_math::columns(row, x_begin, count, out);
}

// A counting sort by column. `start` needs 257 slots and `entry` up to 2 * samples * count,
// because a sample with two different columns is listed twice.
void star_column_pixels_of(const star_trail_columns& columns, int samples, int count, const star_column_pixels& out) {
    // Counted, then placed: each sample under its first column and, where it is another one,
    // under its last.
    std::uint32_t* const start = out.start;
    for (int c = 0; c <= 256; ++c) start[c] = 0;
    for (int s = 0; s < samples; ++s) {
        const std::uint8_t* const first = columns.first + s * columns.stride;
        const std::uint8_t* const last = columns.last + s * columns.stride;
        for (int x = 0; x < count; ++x) {
            ++start[first[x] + 1];
            if (last[x] != first[x]) ++start[last[x] + 1];
        }
    }
    // Counts sit one slot up, so this sum leaves in start[c] the number of entries before column
    // c: two entries in column 0 and one in column 3 give start[1..3] = 2 and start[4] = 3.
    for (int c = 0; c < 256; ++c) start[c + 1] += start[c];
    // start[c] moves on as column c's entries are placed, and ends where column c + 1's begin:
    // shifted back a place afterwards.
    for (int s = 0; s < samples; ++s) {
        const std::uint8_t* const first = columns.first + s * columns.stride;
        const std::uint8_t* const last = columns.last + s * columns.stride;
        const std::uint32_t bit = 1u << s;
        for (int x = 0; x < count; ++x) {
            // Pixel above, sample bit in the low byte: pixel 5 with sample 2 packs to 0x504. More
            // than 8 samples would run into the pixel bits.
            const std::uint32_t e = static_cast<std::uint32_t>(x) << 8 | bit;
            out.entry[start[first[x]]++] = e;
            if (last[x] != first[x]) out.entry[start[last[x]]++] = e;
        }
    }
    // Runs downwards so each value is copied before it is overwritten.
    for (int c = 256; c > 0; --c) start[c] = start[c - 1];
    start[0] = 0;
}

void mark_star_samples(const star_trail_columns& columns, const star_column_pixels& pixels, int count,
                       const star_column_bits& stars, std::uint8_t* maybe) {
    // Overwrites what `maybe` held; the loops below only add bits to these.
    std::memcpy(maybe, columns.always, static_cast<std::size_t>(count));
    for (int word = 0; word < 8; ++word) {
        // Each pass drops the lowest set bit, so starless columns are skipped. Bit 3 of word 2 is
        // column 67.
        for (std::uint32_t bits = stars.word[word]; bits != 0; bits &= bits - 1u) {
            const int c = word * 32 + __builtin_ctz(bits);
            for (std::uint32_t k = pixels.start[c]; k < pixels.start[c + 1]; ++k) {
                const std::uint32_t e = pixels.entry[k];
                maybe[e >> 8] |= static_cast<std::uint8_t>(e & 0xFFu);
            }
        }
    }
}

void star_trail_row_samples(const star_trail_row& row, std::uint8_t* maybe) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            star_trail_row_samples_avx512(row, maybe);
            break;
        case renderer::vector_path::avx2:
            star_trail_row_samples_avx2(row, maybe);
            break;
        default:
            star_trail_row_samples_sse(row, maybe);
            break;
    }
}

void star_trail_sample_columns(const star_trail_row& row, int x_begin, int count, const star_trail_columns& out) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            star_trail_sample_columns_avx512(row, x_begin, count, out);
            break;
        case renderer::vector_path::avx2:
            star_trail_sample_columns_avx2(row, x_begin, count, out);
            break;
        default:
            star_trail_sample_columns_sse(row, x_begin, count, out);
            break;
    }
}

}  // namespace velmar::gamedev::engine::playback
