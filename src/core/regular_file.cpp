/*
 * Owns a descriptor that is kept only once fstat has shown a regular file, and reads through it.
 * Every refusal or failed read leaves an error number and a text behind. Both read calls share one
 * loop that hides short and interrupted reads, and the whole-file read is built on top of it with
 * a size bound. Moving hands the descriptor over, so one object closes it.
 */
#include "core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include <fmt/format.h>

namespace velmar::gamedev::core {

namespace {

constexpr char not_regular[] = "not a regular file";

}  // namespace

// Without a reason the text comes from strerror. The descriptor is left alone, so a failed read
// keeps the file open.
void regular_file::fail(int number, const char* reason) {
    error_number_ = number;
    reason_ = reason != nullptr ? reason : std::strerror(number);
}

regular_file::regular_file(const std::filesystem::path& path) {
    // A look first, so a device is not even opened (some act on an open); the test on the descriptor
    // below is the one that counts.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        fail(errno);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        fail(EINVAL, not_regular);
        return;
    }
    // Non-blocking: a FIFO put in the file's place since the look opens at once instead of waiting.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        fail(errno);
        return;
    }
    const bool looked = ::fstat(fd, &info) == 0;
    if (!looked || !S_ISREG(info.st_mode)) {
        // The error is recorded before close, which may change errno.
        if (looked) fail(EINVAL, not_regular);
        else fail(errno);
        ::close(fd);
        return;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // The flag was needed for the open alone; later reads go through a descriptor in its ordinary
    // blocking mode.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Set only after every check has passed, so each early return above leaves is_open() false.
    fd_ = fd;
    size_ = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

regular_file::regular_file(regular_file&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      reason_(std::move(other.reason_)),
      error_number_(other.error_number_) {}

regular_file& regular_file::operator=(regular_file&& other) noexcept {
    // Without this test a self-assignment would close the descriptor it is about to keep.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        reason_ = std::move(other.reason_);
        error_number_ = other.error_number_;
    }
    return *this;
}

regular_file::~regular_file() {
    if (fd_ >= 0) ::close(fd_);
}

// With -1 left behind, the destructor has nothing to close and is_open() turns false.
int regular_file::release() { return std::exchange(fd_, -1); }

std::size_t regular_file::read(void* buffer, std::size_t count, bool* failed) {
    return read_fully(buffer, count, failed, [this](unsigned char* at, std::size_t n, std::size_t) {
        return ::read(fd_, at, n);
    });
}

// Adding `done` to the offset makes a call after a short read continue where the last one stopped.
std::size_t regular_file::read_at(std::uint64_t offset, void* buffer, std::size_t count, bool* failed) {
    return read_fully(buffer, count, failed, [this, offset](unsigned char* at, std::size_t n, std::size_t done) {
        return ::pread(fd_, at, n, static_cast<off_t>(offset + done));
    });
}

template <typename Call>
std::size_t regular_file::read_fully(void* buffer, std::size_t count, bool* failed, Call call) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = call(bytes + done, count - done, done);
        // A signal interrupted the call before any data came; it is repeated with the same
        // arguments.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail(errno);
            if (failed != nullptr) *failed = true;
            break;
        }
        // Zero means the end of the file: the count is short but `failed` stays untouched, which
        // is how callers tell it from an error.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Reads from the descriptor's current position, so bytes taken by an earlier read() are not
// included.
bool regular_file::read_all(std::string& out, std::uint64_t max_bytes) {
    if (!is_open()) return false;
    const auto too_large = [&] {
        error_number_ = EFBIG;
        reason_ = "the file is larger than " + size_bound_text(max_bytes);
        return false;
    };
    if (size_ > max_bytes) return too_large();
    std::string contents;
    try {
        // The size it had, and then whatever a file that grew (or one that reports no size, as /proc does)
        // still gives, up to one byte past the bound.
        contents.reserve(static_cast<std::size_t>(size_));
        for (;;) {
            const std::size_t used = contents.size();
            // With a size of 10, the first round asks for 10 bytes and the next for 65536; getting
            // 0 there ends the loop. A reported size of 0 starts with 65536 at once.
            const std::size_t want = used < size_ ? static_cast<std::size_t>(size_) - used : std::size_t{1} << 16;
            contents.resize(used + want);
            bool failed = false;
            const std::size_t got = read(contents.data() + used, want, &failed);
            // Drops the part of the buffer that was not filled, so the size checked below counts
            // real bytes only.
            contents.resize(used + got);
            if (failed) return false;
            if (contents.size() > max_bytes) return too_large();
            if (got < want) break;  // the end of the file
        }
    } catch (const std::bad_alloc&) {
        error_number_ = ENOMEM;
        reason_ = fmt::format("not enough memory to read {} bytes", size_);
        return false;
    }
    // Reached only on success; after a refusal or an error the caller's string still has its old
    // contents.
    out = std::move(contents);
    return true;
}

// Takes the largest unit that divides evenly: 1.5 GiB gives "1536 MiB", and one byte over 1 MiB
// gives "1048577 bytes".
std::string size_bound_text(std::uint64_t bytes) {
    constexpr std::uint64_t mib = std::uint64_t{1} << 20;
    constexpr std::uint64_t gib = std::uint64_t{1} << 30;
    if (bytes >= gib && bytes % gib == 0) return fmt::format("{} GiB", bytes / gib);
    if (bytes >= mib && bytes % mib == 0) return fmt::format("{} MiB", bytes / mib);
    return fmt::format("{} bytes", bytes);
}

}  // namespace velmar::gamedev::core
