#pragma once

#include <cstddef>
#include <cstdint>

namespace velmar::gamedev::engine::resource_archive {

// "demo.dat": a 16-byte header (magic, version, entry count), then per entry a
// 20-byte header (path length, data size, checksum), the path bytes and the data.
// Every integer is unsigned little-endian.
inline constexpr char archive_magic[8] = {'Q', 'D', 'Y', 'D', 'A', 'T', '1', '\0'};
inline constexpr std::uint32_t archive_version = 1;
inline constexpr std::size_t archive_header_size = 16;
inline constexpr std::size_t entry_header_size = 20;
inline constexpr std::uint32_t max_archive_entries = 100000;
inline constexpr std::uint32_t max_archive_path_length = 4096;
// What the folders of all paths together may make: a folder per "/" of a path at most this
// deep, and this many distinct folders in the whole archive.
inline constexpr std::uint32_t max_archive_folder_depth = 64;
inline constexpr std::uint32_t max_archive_folders = 10000;
// Files are streamed in blocks of this size, never held whole.
inline constexpr std::size_t archive_block_size = 65536;

// FNV-1a with a starting value of our own (not FNV's offset basis): archives are
// only ever read by this program.
inline constexpr std::uint64_t archive_checksum_start = 0x6A09E667F3BCC908ull;
inline constexpr std::uint64_t archive_checksum_prime = 0x100000001B3ull;

inline std::uint64_t fold_archive_checksum(std::uint64_t value, const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) value = (value ^ bytes[i]) * archive_checksum_prime;
    return value;
}

inline void store_le(unsigned char* out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline std::uint64_t load_le(const unsigned char* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[i];
    return value;
}

}  // namespace velmar::gamedev::engine::resource_archive
