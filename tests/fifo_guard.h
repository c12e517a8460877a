#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace velmar::gamedev::testing {

// A FIFO no one writes to, for readers that must refuse it at once. Should a reader block in its open
// anyway, the guard opens the FIFO for writing after a while and closes it, which lets the reader go
// on: the test then fails instead of hanging the run. `had_to_release()` tells that it did.
class fifo_guard {
public:
    explicit fifo_guard(std::filesystem::path path, std::chrono::seconds patience = std::chrono::seconds(10))
        : path_(std::move(path)) {
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
        watcher_ = std::thread([this, patience] {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!done_) {
                if (changed_.wait_for(lock, patience) == std::cv_status::timeout && !done_) {
                    // A reader waiting in open() is let through; without one the open fails at once.
                    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0) {
                        released_ = true;
                        ::close(fd);
                    }
                }
            }
        });
    }
    fifo_guard(const fifo_guard&) = delete;
    fifo_guard& operator=(const fifo_guard&) = delete;
    ~fifo_guard() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        watcher_.join();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    bool made() const { return made_; }
    const std::filesystem::path& path() const { return path_; }
    bool had_to_release() {
        std::lock_guard<std::mutex> lock(mutex_);
        return released_;
    }

private:
    std::filesystem::path path_;
    bool made_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool released_ = false;
    std::thread watcher_;
};

}  // namespace velmar::gamedev::testing
