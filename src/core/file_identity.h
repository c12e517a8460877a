#pragma once

#include <cstdint>
#include <string>

namespace velmar::gamedev::core {

// What one look at a file found of it: its device and inode, size, time of last write and status change.
// A copy that keeps the size and the time of last write (cp -p, rsync -t, an unpacked archive) still gets
// another inode or a new status-change time, so something made from the file is reused only while all of
// them hold. Not `known` when the path reaches no regular file that could be looked at.
struct file_identity {
    bool known = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t written_ns = 0;
    std::int64_t changed_ns = 0;

    // Follows links: the identity is the file's the path reaches.
    static file_identity of(const std::string& utf8_path);
    // Two unknown identities are never the same file.
    bool same_file_as(const file_identity& other) const {
        return known && other.known && device == other.device && inode == other.inode && size == other.size &&
               written_ns == other.written_ns && changed_ns == other.changed_ns;
    }
};

}  // namespace velmar::gamedev::core
