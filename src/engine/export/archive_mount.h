#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

namespace velmar::gamedev::engine::resource_archive {

// Advanced once by every mount that names a folder, so two mounts in one process
// never share a name.
extern std::atomic<std::uint64_t> mount_counter;

// Sets the process-wide resource base that runtime::resource_directory returns
// while it is not empty; null clears it.
void set_resource_base_override(const char* folder);

// Unpacks a resource archive into a fresh private folder under the system's
// temporary folder and makes that folder the resource base for as long as the
// object lives.
class archive_mount {
public:
    archive_mount() = default;
    archive_mount(const archive_mount&) = delete;
    archive_mount& operator=(const archive_mount&) = delete;
    // Clears the override and removes the folder, ignoring every failure.
    ~archive_mount();

    // True when the runner can go on: the archive `base`/`name` was mounted, or
    // nothing is there to mount. False when it exists but could not be unpacked
    // (`error` holds the reader's reason), or the temporary folder is unknown.
    bool mount(const std::filesystem::path& base, const std::filesystem::path& name, std::string* error);

    bool mounted() const { return mounted_; }
    // "<temp>/tindrel-demo-<steady ns>-<counter>"; empty while nothing is mounted.
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

}  // namespace velmar::gamedev::engine::resource_archive
