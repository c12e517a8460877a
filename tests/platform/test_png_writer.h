/*
 * Builds PNG files in memory, with no encoder library, and can write them to disk. Pixels are laid
 * out as rows, wrapped in a zlib stream that stores instead of compressing, and put into
 * checksummed chunks. Three checks have to agree with the bytes: a CRC for each chunk, a
 * complement for each block length and an Adler-32 sum over all the row data.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velmar::gamedev::testing {

// Writes an uncompressed (stored-deflate) 8-bit PNG: colour type 6 (RGBA, 4 bytes a pixel), 2 (RGB, 3),
// 0 (grey, 1) or 3 (palette indices, 1; the palette is RGB triples), in stored blocks of 65535 bytes.
inline std::uint32_t png_crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Subtracting the low bit from zero gives all ones or all zeros, so the polynomial is
        // xored in only when the bit shifted out was 1.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline std::vector<std::uint8_t> test_png_bytes(int width, int height, int colour_type,
                                                const std::vector<std::uint8_t>& pixels,
                                                const std::vector<std::uint8_t>& palette = {}) {
    const int channels = colour_type == 6 ? 4 : (colour_type == 2 ? 3 : 1);
    auto put32 = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
    };
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        put32(file, static_cast<std::uint32_t>(data.size()));
        // The CRC covers the type and the data but not the length, so those two are joined before
        // it is taken.
        std::vector<std::uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        file.insert(file.end(), body.begin(), body.end());
        put32(file, png_crc32(body.data(), body.size()));
    };
    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, static_cast<std::uint8_t>(colour_type), 0, 0, 0});
    chunk("IHDR", header);
    // PLTE has to stand before IDAT. It is written for any colour type as long as the palette has
    // bytes.
    if (!palette.empty()) chunk("PLTE", palette);

    std::vector<std::uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        // Each row starts with its filter type, 0 for unfiltered bytes. A 2 x 2 RGB image thus
        // gives 2 * (1 + 6) = 14 raw bytes.
        raw.push_back(0);
        for (int i = 0; i < width * channels; ++i) {
            const std::size_t at = static_cast<std::size_t>(y) * width * channels + i;
            raw.push_back(at < pixels.size() ? pixels[at] : 0);  // missing pixels read as zero
        }
    }
    // Adler-32 runs over the raw rows, filter bytes included, not over the block headers.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : raw) {
        a = (a + c) % 65521u;
        b = (b + a) % 65521u;
    }
    // Stored blocks of at most 65535 bytes each, the last one marked final.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t at = 0;
    // The body runs at least once, so a height of 0 still yields a final, empty block.
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        const auto len = static_cast<std::uint16_t>(n);
        z.push_back(at + n == raw.size() ? 0x01 : 0x00);
        // The length goes low byte first, then its complement: 14 bytes give 0E 00 F1 FF.
        z.insert(z.end(), {static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(len >> 8),
                           static_cast<std::uint8_t>(~len), static_cast<std::uint8_t>(~len >> 8)});
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    put32(z, (b << 16) | a);
    chunk("IDAT", z);
    chunk("IEND", {});
    return file;
}

inline void write_test_png(const std::filesystem::path& path, int width, int height, int colour_type,
                           const std::vector<std::uint8_t>& pixels, const std::vector<std::uint8_t>& palette = {}) {
    const std::vector<std::uint8_t> file = test_png_bytes(width, height, colour_type, pixels, palette);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

}  // namespace velmar::gamedev::testing
