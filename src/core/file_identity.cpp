/*
 * Builds a file's identity from a single stat call, so the fields all come from one look; any
 * failure returns the default identity, which matches nothing.
 */
#include "core/file_identity.h"

#include <sys/stat.h>

namespace velmar::gamedev::core {

namespace {

// The cast comes before the multiplication so it runs in 64 bits: 2 s and 5 ns give 2'000'000'005.
std::int64_t nanoseconds(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(t.tv_nsec);
}

}  // namespace

file_identity file_identity::of(const std::string& utf8_path) {
    file_identity id;
    struct stat st {};
    if (utf8_path.empty() || ::stat(utf8_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return id;
    id.known = true;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.written_ns = nanoseconds(st.st_mtim);
    id.changed_ns = nanoseconds(st.st_ctim);
    return id;
}

}  // namespace velmar::gamedev::core
