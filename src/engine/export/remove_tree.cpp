/*
 * Deletes a tree with a loop instead of recursion. Each pass empties the open folder of its
 * non-folders, then either descends into one remaining subfolder or, when none is left, climbs to
 * the parent and removes the folder just emptied. The first failure stops the work and leaves the
 * rest in place.
 */
#include "engine/export/remove_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/export/file_descriptor.h"

namespace velmar::gamedev::engine::resource_archive {

namespace {

bool is_folder(int folder_fd, const dirent* entry) {
    // Some file systems report no type; only then is the entry looked up, without following a
    // link.
    if (entry->d_type != DT_UNKNOWN) return entry->d_type == DT_DIR;
    struct stat info {};
    return ::fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// Unlinks every non-folder in the folder and names one subfolder still in it
// (empty when none is left).
bool remove_files(int folder_fd, std::string& subfolder) {
    subfolder.clear();
    // closedir also closes the descriptor given to fdopendir, so the listing gets a duplicate.
    // Both share one read position, hence the rewind when a folder is listed again.
    const int listing_fd = ::dup(folder_fd);
    if (listing_fd < 0) return false;
    DIR* listing = ::fdopendir(listing_fd);
    if (!listing) {
        ::close(listing_fd);
        return false;
    }
    ::rewinddir(listing);
    bool ok = true;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (is_folder(folder_fd, entry)) {
            if (subfolder.empty()) subfolder = entry->d_name;
        } else if (::unlinkat(folder_fd, entry->d_name, 0) != 0 && errno != ENOENT) {
            ok = false;
            break;
        }
    }
    ::closedir(listing);
    return ok;
}

}  // namespace

bool remove_tree(const std::filesystem::path& root) {
    struct stat info {};
    if (::lstat(root.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISDIR(info.st_mode)) return ::unlink(root.c_str()) == 0;

    constexpr int open_folder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    file_descriptor folder(::open(root.c_str(), open_folder));
    if (!folder.valid()) return false;
    // Depth first with one open folder: the names lead from root to it, and ".."
    // of a folder opened without following links is its real parent.
    std::vector<std::string> names;
    std::string subfolder;
    // For root/a/b, names grows to {a, b}; b is removed from a, a is listed again and removed from
    // root, and empty names end the loop.
    while (true) {
        if (!remove_files(folder.get(), subfolder)) return false;
        if (!subfolder.empty()) {
            file_descriptor child(::openat(folder.get(), subfolder.c_str(), open_folder));
            if (!child.valid()) return false;
            names.push_back(subfolder);
            folder = std::move(child);
            continue;
        }
        if (names.empty()) break;
        file_descriptor parent(::openat(folder.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!parent.valid()) return false;
        folder = std::move(parent);
        // The name is relative to the parent, so folder must already have moved up.
        if (::unlinkat(folder.get(), names.back().c_str(), AT_REMOVEDIR) != 0) return false;
        names.pop_back();
    }
    folder.reset();
    return ::rmdir(root.c_str()) == 0;
}

}  // namespace velmar::gamedev::engine::resource_archive
