#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmar::gamedev::engine::resource_archive {

// Packs every regular file below `root` (except the archive itself and the
// listed relative paths) into `archive`, written through "<archive>.tmp" and
// renamed into place; then deletes the packed files and the folders they leave
// empty. Symbolic links in the tree, and paths the reader would refuse, fail the
// write before anything is changed. On failure `error` (when given) holds why.
bool write_archive(const std::filesystem::path& root, const std::filesystem::path& archive,
                   const std::vector<std::filesystem::path>& excluded, std::string* error);

// The archive checksum of a file's content, read in blocks.
bool hash_file(const std::filesystem::path& file, std::uint64_t* checksum, std::string* error);

// Appends the file's whole content to the open archive file, which `archive` names in a failure.
bool append_file(const std::filesystem::path& file, int archive_fd, const std::filesystem::path& archive,
                 std::string* error);

// Removes every empty folder below root, deepest first (never root itself);
// reports nothing.
void remove_empty_directories(const std::filesystem::path& root);

}  // namespace velmar::gamedev::engine::resource_archive
