#pragma once
// A file's content replaced the way cp -p, rsync -t or an unpacked archive replace it: the size and the time
// of last write stay as they were.

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace copy_keeping_times {

inline struct stat stat_of(const std::filesystem::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st;
}

inline bool set_written(const std::filesystem::path& file, const struct timespec& written) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, written};
    return ::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
}

// A new file written beside it and renamed over it, with the old one's time of last write (another inode).
inline bool replace(const std::filesystem::path& file, const std::string& bytes) {
    const struct stat old = stat_of(file);
    const std::filesystem::path fresh = file.string() + ".new";
    std::ofstream(fresh, std::ios::binary) << bytes;
    if (!set_written(fresh, old.st_mtim)) return false;
    std::error_code ec;
    std::filesystem::rename(fresh, file, ec);
    return !ec;
}

// Written over in place with the old time of last write (the same inode): only the status-change time moves,
// so the write is repeated until the file system's clock has moved past the old one.
inline bool rewrite(const std::filesystem::path& file, const std::string& bytes) {
    const struct stat old = stat_of(file);
    for (;;) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        if (!set_written(file, old.st_mtim)) return false;
        const struct stat now = stat_of(file);
        if (now.st_ctim.tv_sec != old.st_ctim.tv_sec || now.st_ctim.tv_nsec != old.st_ctim.tv_nsec) return true;
    }
}

}  // namespace copy_keeping_times
