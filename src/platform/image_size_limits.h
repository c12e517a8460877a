#pragma once

#include <cstdint>

namespace velmar::gamedev::runtime {

// How much image a file of a given size can honestly describe. A header may claim any size; the bytes
// that follow bound what the compressed data can expand to, and no decoder allocates past that.

// Deflate never expands one input byte to more than 1032 output bytes.
constexpr std::uint64_t deflate_max_expansion = 1032;
// A baseline JPEG block costs at least two bits (a DC and an end-of-block code) for 64 pixels.
constexpr std::uint64_t jpeg_max_pixels_per_byte = 256;
// Run-length formats (TGA, BMP) stay below this; GIF files flatter than it are refused.
constexpr std::uint64_t rle_max_pixels_per_byte = 256;

// PNG: the filtered rows of a width x height image of bits_per_pixel must fit the deflate bound of the
// file's bytes (interlaced images need more rows than this, so the check is a necessary one).
inline bool png_fits_file(std::uint32_t width, std::uint32_t height, std::uint32_t bits_per_pixel,
                          std::uint64_t file_size) {
    const std::uint64_t row = 1 + (static_cast<std::uint64_t>(width) * bits_per_pixel + 7) / 8;
    return row * height <= file_size * deflate_max_expansion;
}

inline bool pixels_fit_file(std::uint64_t width, std::uint64_t height, std::uint64_t pixels_per_byte,
                            std::uint64_t file_size) {
    return width * height <= file_size * pixels_per_byte;
}

}  // namespace velmar::gamedev::runtime
