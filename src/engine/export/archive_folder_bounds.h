#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmar::gamedev::engine::resource_archive {

// Counts the folders that a list of stored paths makes, so an archive that would make a very
// deep or very wide tree is refused before anything is made (creating and later removing tens
// of thousands of folders takes far longer than the archive's size suggests).
class archive_folder_bounds {
public:
    // Adds the folders of one path ("a/b/c.txt" makes "a" and "a/b"). False when the path is
    // deeper than max_archive_folder_depth or the folders seen so far pass max_archive_folders.
    bool add(std::string_view stored_path);

    std::size_t folder_count() const { return folders_.size(); }

private:
    // Keyed by the parent folder's number and the element's name, so memory follows the total
    // length of the names, not of the whole paths.
    std::unordered_map<std::string, std::uint32_t> folders_;
    std::string key_;
};

}  // namespace velmar::gamedev::engine::resource_archive
