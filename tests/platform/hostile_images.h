#pragma once

#include <cstdint>
#include <vector>

#include "platform/test_png_writer.h"

// Image files that once made a decoder allocate gigabytes or read through a null pointer.
namespace velmar::gamedev::testing {

inline void put_be32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// 75 bytes: a 1 x 1 PNG whose IDAT chunk claims 1.4 GB of data.
inline std::vector<std::uint8_t> png_with_huge_idat_length() {
    std::vector<std::uint8_t> file = test_png_bytes(1, 1, 6, {1, 2, 3, 4});
    file.resize(33);  // signature and IHDR
    file.insert(file.end(), {0x55, 0x00, 0x00, 0x00, 'I', 'D', 'A', 'T', 0x78, 0x01});
    file.resize(75, 0);
    return file;
}

// 27 bytes: an uncompressed 24-bit TGA header claiming 11328 x 12808 pixels, then 9 bytes.
inline std::vector<std::uint8_t> truncated_tga_claiming_huge_size() {
    std::vector<std::uint8_t> file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x2C, 0x08, 0x32, 24, 0};
    file.resize(27, 0x7F);
    return file;
}

// A valid PNG whose first IDAT chunk is empty; the image data follows in a second one.
inline std::vector<std::uint8_t> png_with_empty_first_idat(int width, int height,
                                                           const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> file = test_png_bytes(width, height, 6, rgba);
    const std::uint8_t tag[4] = {'I', 'D', 'A', 'T'};
    std::vector<std::uint8_t> empty = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0, 0, 0, 0};
    put_be32(empty, 8, png_crc32(tag, 4));
    file.insert(file.begin() + 33, empty.begin(), empty.end());
    return file;
}

// A 1 x 1 RGBA PNG whose header is rewritten to claim width x height (CRC kept valid).
inline std::vector<std::uint8_t> png_claiming_size(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> file = test_png_bytes(1, 1, 6, {1, 2, 3, 4});
    put_be32(file, 16, width);
    put_be32(file, 20, height);
    put_be32(file, 29, png_crc32(file.data() + 12, 17));
    return file;
}

// An uncompressed 24-bit TGA (BGR on disk, rows from the top) of RGB triples.
inline std::vector<std::uint8_t> test_tga_bytes(int width, int height, const std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint8_t> file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    file.insert(file.end(), {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                             static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), 24, 0x20});
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) file.insert(file.end(), {rgb[i + 2], rgb[i + 1], rgb[i]});
    return file;
}

}  // namespace velmar::gamedev::testing
