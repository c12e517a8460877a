#pragma once

#include <filesystem>
#include <string>

namespace velmar::gamedev::engine::resource_archive {

enum class extract_destination {
    // The destination may exist already (a real folder, not a link).
    may_exist,
    // The destination is made here, exclusively, with mode 0700; an existing
    // one is a failure and stays untouched.
    must_be_new,
};

// Recreates every archived file below `destination`. Every stored path, size and
// checksum is checked; nothing is ever written outside the destination and no
// link is followed below it. On any failure a destination this call made is
// removed with everything in it; in one that was there before, only the files
// and folders this call made are removed. `error` (when given) says why. Paths that would
// make a folder more than max_archive_folder_depth deep, or more than max_archive_folders in all,
// are refused before anything is made.
bool extract_archive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                     std::string* error, extract_destination mode = extract_destination::may_exist);

}  // namespace velmar::gamedev::engine::resource_archive
