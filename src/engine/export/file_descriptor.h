#pragma once

#include <cstddef>

namespace velmar::gamedev::engine::resource_archive {

// Owns one POSIX file descriptor; closes it on destruction.
class file_descriptor {
public:
    file_descriptor() = default;
    explicit file_descriptor(int fd) : fd_(fd) {}
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    file_descriptor(file_descriptor&& other) noexcept : fd_(other.release()) {}
    file_descriptor& operator=(file_descriptor&& other) noexcept;
    ~file_descriptor() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);
    // Closes now; false (errno set) when close reports an error.
    bool close();

private:
    int fd_ = -1;
};

// Reads until `size` bytes arrived, the end of the file or an error; returns the
// count read (errno is set when an error stopped it).
std::size_t read_full(int fd, void* buffer, std::size_t size, bool* failed);

// Writes all bytes, retrying short writes; false (errno set) on an error.
bool write_all(int fd, const void* buffer, std::size_t size);

}  // namespace velmar::gamedev::engine::resource_archive
