/*
 * Finds the folder that resources are read from and builds full paths inside it.
 * resource_directory() returns the mutex-guarded override text when it is set, and otherwise a
 * search result kept for the rest of the process. resolve_resource_path() joins onto whichever of
 * the two applies at the moment of the call.
 */
#include "core/resource_directory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

#include "core/current_directory.h"

namespace velmar::gamedev::runtime {

namespace fs = std::filesystem;

namespace {

std::mutex& override_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& override_text() {
    static std::string text;
    return text;
}

// The error_code overload makes a missing or unreadable folder count as false instead of throwing.
bool is_existing_directory(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

fs::path program_folder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return core::current_directory_or_empty();
    return exe.parent_path();
}

}  // namespace

fs::path find_default_resource_directory(const fs::path& program, const fs::path& current) {
    const fs::path candidates[] = {program / "Resources", program.parent_path() / "Resources",
                                   current / "Resources", fs::path("Resources")};
    for (const fs::path& candidate : candidates) {
        if (!is_existing_directory(candidate)) continue;
        std::error_code ec;
        fs::path absolute = fs::absolute(candidate, ec);
        return ec ? candidate : absolute;
    }
    return program / "Resources";
}

fs::path default_resource_directory() {
    return find_default_resource_directory(program_folder(), core::current_directory_or_empty());
}

std::string resource_directory() {
    {
        // The copy is returned while the lock is held, and the inner scope frees the mutex before
        // the disk search below.
        std::lock_guard lock(override_mutex());
        if (!override_text().empty()) return override_text();
    }
    // Runs on the first call that finds no override; a later change of the current directory does
    // not repeat the search.
    static const std::string computed = default_resource_directory().string();
    return computed;
}

char* resolve_resource_path(const char* relative) {
    if (relative == nullptr) return nullptr;
    const std::string joined = (fs::path(resource_directory()) / fs::path(relative)).string();
    auto* copy = static_cast<char*>(std::malloc(joined.size() + 1));
    if (copy != nullptr) std::memcpy(copy, joined.c_str(), joined.size() + 1);
    return copy;
}

void set_resource_directory_override(const char* folder) {
    std::lock_guard lock(override_mutex());
    override_text() = folder ? folder : "";
}

}  // namespace velmar::gamedev::runtime
