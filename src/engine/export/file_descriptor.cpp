/*
 * Wraps a POSIX descriptor that has a single owner, and moves whole buffers through read and write
 * despite short transfers and EINTR. A negative number means nothing is owned, so closing twice
 * does nothing.
 */
#include "engine/export/file_descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace velmar::gamedev::engine::resource_archive {

file_descriptor& file_descriptor::operator=(file_descriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
}

void file_descriptor::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

bool file_descriptor::close() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    // Cleared even when close failed: the number may already belong to another file, and the
    // destructor must not close it again.
    fd_ = -1;
    return result == 0;
}

std::size_t read_full(int fd, void* buffer, std::size_t size, bool* failed) {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    if (failed) *failed = false;
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            // End of file: the count falls short of size while *failed stays false, which tells it
            // from an error.
            break;
        } else if (errno != EINTR) {
            if (failed) *failed = true;
            break;
        }
    }
    return done;
}

bool write_all(int fd, const void* buffer, std::size_t size) {
    const auto* in = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, in + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            // A write that returns 0 sets no errno, so one is supplied for the caller.
            errno = EIO;
            return false;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

}  // namespace velmar::gamedev::engine::resource_archive
