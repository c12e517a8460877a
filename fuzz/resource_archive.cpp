// The resource archive reader, as the archive mount runs it: into a new private folder. Whatever the
// input, it either unpacks below that folder, within the archive's folder bounds and with no link,
// or fails leaving no folder, and nothing beside it changes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/export/archive_format.h"
#include "engine/export/archive_reader.h"
#include "engine/export/remove_tree.h"

using namespace velmar::gamedev::engine::resource_archive;
namespace fs = std::filesystem;

namespace {

const fs::path& scratch_folder() {
    static const fs::path folder = [] {
        // In memory where there is such a folder: removing the 10,000 folders an archive may make
        // takes tens of seconds on a busy disk, past the fuzzer's timeout.
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path f = base / ("tindrel-fuzz-archive-" + std::to_string(::getpid()));
        fs::create_directories(f);
        std::ofstream(f / "sentinel") << "sentinel";
        return f;
    }();
    static const struct remover {
        ~remover() { remove_tree(folder); }
    } cleanup;
    return folder;
}

// Counts the folders below an open folder (which it closes) and checks that none is deeper than the
// bounds allow and no entry is a link. Through descriptors, so no path grows with the depth, and
// in time linear in the entries.
bool walk_within_bounds(int folder_fd, std::uint32_t depth, std::uint32_t& folders) {
    DIR* dir = ::fdopendir(folder_fd);
    if (dir == nullptr) {
        ::close(folder_fd);
        return false;
    }
    bool ok = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        if (::fstatat(::dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(info.st_mode)) {
            ok = false;
            break;
        }
        if (!S_ISDIR(info.st_mode)) continue;
        if (depth + 1 > max_archive_folder_depth || ++folders > max_archive_folders) {
            ok = false;
            break;
        }
        const int sub = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0 || !walk_within_bounds(sub, depth + 1, folders)) {
            ok = false;
            break;
        }
    }
    ::closedir(dir);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& folder = scratch_folder();
    const fs::path archive = folder / "demo.dat";
    const fs::path destination = folder / "out";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string error;
    const bool extracted = extract_archive(archive, destination, &error, extract_destination::must_be_new);
    if (extracted) {
        std::uint32_t folders = 0;
        const int root = ::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (root < 0 || !walk_within_bounds(root, 0, folders)) std::abort();
        if (!remove_tree(destination)) std::abort();
    } else if (error.empty() || fs::exists(fs::symlink_status(destination))) {
        std::abort();
    }
    // Only the archive and the sentinel are beside the destination.
    if (std::distance(fs::directory_iterator(folder), fs::directory_iterator()) != 2) std::abort();
    std::ifstream sentinel(folder / "sentinel");
    if (std::string(std::istreambuf_iterator<char>(sentinel), {}) != "sentinel") std::abort();
    return 0;
}
