#pragma once

#include <cstdint>

namespace velmar::gamedev::engine::playback {

// A row of the star trails or the star field: its pixels' samples (up to eight) lie at longitude
// positions a = (x + 0.5) / width - steps[i] (i below samples) on star cell rows fixed for the
// row. The trails step back exposure * i * 0.125; the field's one sample steps back by minus its
// drift (the same position as adding the drift).
struct star_trail_row {
    // 256 entries: nonzero where a cell of the row's star rows in that column holds a star.
    const std::int32_t* column_stars;
    float width;
    const float* steps;
    int samples;
    int count;
};

// Bit i of maybe[x] is clear where sample i of pixel x surely falls on no star (or i is past the
// row's samples): the star field's cell test (the cell of the sample's column within a hundredth
// of a side, and its neighbour across the nearer edge) finds no star in any of its columns. Set
// bits need the full test. In lanes of the active vector path.
void star_trail_row_samples(const star_trail_row& row, std::uint8_t* maybe);
// The same on one instruction set; callers check the processor has it.
void star_trail_row_samples_sse(const star_trail_row& row, std::uint8_t* maybe);
void star_trail_row_samples_avx2(const star_trail_row& row, std::uint8_t* maybe);
void star_trail_row_samples_avx512(const star_trail_row& row, std::uint8_t* maybe);

// The same in two steps, for rows that share their samples' columns (every row of a picture
// does: only the star rows differ): the columns each sample looks at, once, then for each row
// which of them holds a star, read from the row's columns as bits.

// Bit c & 31 of word c >> 5 is set where star column c holds a star.
struct star_column_bits {
    std::uint32_t word[8];
};
inline star_column_bits star_column_bits_of(const std::int32_t* column_stars) {
    star_column_bits bits{};
    for (int c = 0; c < 256; ++c) {
        if (column_stars[c] != 0) bits.word[c >> 5] |= 1u << (c & 31);
    }
    return bits;
}

// The columns of a row's samples: sample i of pixel x looks at columns first[i * stride + x] and
// last[i * stride + x] (0 .. 255), or, where bit i of always[x] is set, lies past 2^23 and may
// fall on a star whatever the row. stride is at least the pixels' count rounded up to 16; the
// arrays hold samples * stride (first, last) and stride (always) bytes.
struct star_trail_columns {
    std::uint8_t* first;
    std::uint8_t* last;
    std::uint8_t* always;
    int stride;
};

// The columns of pixels x_begin .. x_begin + count - 1 of `row` (its column_stars and count
// unused) into out, pixel x_begin at place 0. In lanes of the active vector path.
void star_trail_sample_columns(const star_trail_row& row, int x_begin, int count, const star_trail_columns& out);
void star_trail_sample_columns_sse(const star_trail_row& row, int x_begin, int count, const star_trail_columns& out);
void star_trail_sample_columns_avx2(const star_trail_row& row, int x_begin, int count, const star_trail_columns& out);
void star_trail_sample_columns_avx512(const star_trail_row& row, int x_begin, int count,
                                      const star_trail_columns& out);

// Which pixels' samples look at each star column, from the columns of count pixels' `samples`
// samples: column c's are entry[start[c]] .. entry[start[c + 1] - 1], each pixel x << 8 | bit i
// for its sample i. start has room for 257 entries, entry for 2 * samples * count.
struct star_column_pixels {
    std::uint32_t* start;
    std::uint32_t* entry;
};
void star_column_pixels_of(const star_trail_columns& columns, int samples, int count, const star_column_pixels& out);

// maybe[x] as star_trail_row_samples gives it for the count pixels of `columns` and `pixels`, on
// star rows whose columns are `stars`: the bits of `always`, and those of the pixels a star's
// column lists.
void mark_star_samples(const star_trail_columns& columns, const star_column_pixels& pixels, int count,
                       const star_column_bits& stars, std::uint8_t* maybe);

}  // namespace velmar::gamedev::engine::playback
