/*
 * Unpacks a resource archive into a newly named temporary folder, points the resource base at it,
 * and undoes both when the mount object goes away. The destructor acts only once mounted_ is set,
 * which happens after the extraction has succeeded and the override is in place.
 */
#include "engine/export/archive_mount.h"

#include <chrono>
#include <system_error>

#include "core/resource_directory.h"
#include "engine/export/archive_reader.h"
#include "engine/export/remove_tree.h"

namespace velmar::gamedev::engine::resource_archive {

namespace fs = std::filesystem;

std::atomic<std::uint64_t> mount_counter{0};

void set_resource_base_override(const char* folder) { runtime::set_resource_directory_override(folder); }

archive_mount::~archive_mount() {
    if (!mounted_) return;
    // The override is cleared first, so the resource base no longer names the folder while its
    // files are being removed.
    set_resource_base_override(nullptr);
    remove_tree(folder_);
}

bool archive_mount::mount(const fs::path& base, const fs::path& name, std::string* error) {
    const fs::path archive = base / name;
    std::error_code ec;
    if (!fs::exists(fs::status(archive, ec))) return true;

    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const long long nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    const std::uint64_t number = mount_counter.fetch_add(1);
    const std::string folder_name = "tindrel-demo-" + std::to_string(nanoseconds) + "-" + std::to_string(number);

    const fs::path temporary = fs::temp_directory_path(ec);
    if (ec || temporary.empty()) {
        folder_.clear();
        return false;
    }
    folder_ = temporary / folder_name;
    // Made here and nowhere else (an existing folder of that name is refused),
    // readable by this user only.
    if (!extract_archive(archive, folder_, error, extract_destination::must_be_new)) {
        // extract_archive has already removed what it made, so only the name is forgotten here and
        // folder() reads empty again.
        folder_.clear();
        return false;
    }
    set_resource_base_override(folder_.c_str());
    mounted_ = true;
    return true;
}

}  // namespace velmar::gamedev::engine::resource_archive
