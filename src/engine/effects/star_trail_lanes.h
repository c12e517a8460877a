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

}  // namespace velmar::gamedev::engine::playback
