/*
 * Writes sample data as a WAV file, and moves whole files between disk and byte vectors. The three
 * functions are independent of each other and report no stream errors to the caller.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace velmar::gamedev::testing {

// A 16-bit PCM WAV file with the given interleaved samples.
inline void write_test_wav(const std::filesystem::path& file, int rate, int channels,
                           const std::vector<std::int16_t>& samples) {
    std::ofstream out(file, std::ios::binary);
    // Bytes are shifted out low first, so the file is little-endian whatever the host's byte
    // order.
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto u16 = [&](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xFF));
        out.put(static_cast<char>(v >> 8));
    };
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    u32(36 + data_bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * static_cast<std::uint32_t>(channels) * 2);
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(data_bytes);
    for (std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
}

inline std::vector<std::uint8_t> read_test_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened comes back as an empty vector, just like an empty file.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void write_test_file(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace velmar::gamedev::testing
