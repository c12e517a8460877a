#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmar::gamedev::core {

// Some text editors start a UTF-8 file with a byte order mark; readers go past it.
std::string_view without_byte_order_mark(std::string_view text);

class regular_file;

// The rest of an open file as text, its byte order mark dropped; see regular_file::read_all.
bool read_text(regular_file& in, std::uint64_t max_bytes, std::string& text);

// A user's text file whole, its byte order mark dropped: only a regular file is read (see regular_file),
// and one over `max_bytes` is refused before anything is read. False with the reason ("not a regular
// file", "the file is larger than 1 MiB", "No such file or directory").
bool read_text_file(const std::filesystem::path& file, std::uint64_t max_bytes, std::string& text,
                    std::string& reason);

}  // namespace velmar::gamedev::core
