#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace velmar::gamedev::core {

// A user's file opened for reading only when it is a regular file. The open never waits: a FIFO with no
// writer, a device or a folder in a file's place is refused at once ("not a regular file"), never read.
// The test is made on what was opened, so a path swapped after a look cannot slip through.
class regular_file {
public:
    regular_file() = default;
    // On failure is_open() is false and reason() says why, in the system's words.
    explicit regular_file(const std::filesystem::path& path);
    regular_file(const regular_file&) = delete;
    regular_file& operator=(const regular_file&) = delete;
    regular_file(regular_file&& other) noexcept;
    regular_file& operator=(regular_file&& other) noexcept;
    ~regular_file();

    bool is_open() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    // The descriptor is the caller's from then on.
    int release();
    // The size when it was opened.
    std::uint64_t size() const { return size_; }
    const std::string& reason() const { return reason_; }
    // The system's error number of the failure; EINVAL for what is no regular file.
    int error_number() const { return error_number_; }

    // Reads until `count` bytes arrived, the end of the file or an error (then *failed is set and
    // reason() says why); the count read.
    std::size_t read(void* buffer, std::size_t count, bool* failed = nullptr);
    // The same at an offset, leaving the position alone.
    std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t count, bool* failed = nullptr);
    // The whole file when it holds at most `max_bytes`, checked before anything is read; nothing past
    // the size it had when opened is taken. False with reason() on a refusal or a failed read.
    bool read_all(std::string& out, std::uint64_t max_bytes);

private:
    void fail(int number, const char* reason = nullptr);
    // Calls `call(at, count, done)` (a read) until `count` bytes arrived, the end or an error.
    template <typename Call>
    std::size_t read_fully(void* buffer, std::size_t count, bool* failed, Call call);

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::string reason_;
    int error_number_ = 0;
};

// "1 MiB", "64 MiB", "4 GiB"; other sizes in bytes.
std::string size_bound_text(std::uint64_t bytes);

}  // namespace velmar::gamedev::core
