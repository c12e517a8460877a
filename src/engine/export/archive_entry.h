#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace velmar::gamedev::engine::resource_archive {

// One file to pack.
struct archive_entry {
    std::filesystem::path source_path;  // absolute, lexically normal
    std::string archive_path;           // generic relative path text as stored
    std::uint64_t size = 0;
    std::uint64_t checksum = 0;
};

}  // namespace velmar::gamedev::engine::resource_archive
