/*
 * Walks a stored path folder by folder and numbers each distinct one, so a prefix shared by many
 * paths counts once.
 */
#include "engine/export/archive_folder_bounds.h"

#include "engine/export/archive_format.h"

namespace velmar::gamedev::engine::resource_archive {

bool archive_folder_bounds::add(std::string_view stored_path) {
    std::uint32_t parent = 0;  // 0 is the destination itself; folders are numbered from 1
    std::uint32_t depth = 0;
    for (std::size_t start = 0, slash; (slash = stored_path.find('/', start)) != std::string_view::npos;
         start = slash + 1) {
        if (++depth > max_archive_folder_depth) return false;
        // The parent's number takes a fixed four bytes, so it cannot run into the name. For
        // "a/b/c.txt" first, "a" becomes 1 under 0 and "b" 2 under 1.
        key_.assign(reinterpret_cast<const char*>(&parent), sizeof parent);
        key_.append(stored_path.substr(start, slash - start));
        const auto [it, made] = folders_.try_emplace(key_, static_cast<std::uint32_t>(folders_.size() + 1));
        if (made && folders_.size() > max_archive_folders) return false;
        parent = it->second;
    }
    return true;
}

}  // namespace velmar::gamedev::engine::resource_archive
