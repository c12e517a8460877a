#include "core/safe_file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <string>
#include <system_error>

namespace velmar::gamedev::core {

namespace {

std::atomic<unsigned> temp_counter{0};

// Reads "<digits>" exactly; false for anything else or a value outside 1..INT_MAX.
bool parse_positive(std::string_view text, long long& value) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && value >= 1 && value <= INT_MAX;
}

bool process_gone(long long pid) {
    // EPERM means the process exists under another user: still alive.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A save killed between writing and renaming leaves "<name>.tmp-<pid>-<n>"
// beside the target, as large as the file itself. Once the process that wrote
// it is gone nobody will finish it, so the next save of the file removes it.
// A live process's temporary may be a save in progress and is left alone.
void remove_stale_temporaries(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    const std::string prefix = file.filename().string() + ".tmp-";
    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return;
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == std::string_view::npos) continue;
        long long pid = 0;
        long long serial = 0;
        if (!parse_positive(rest.substr(0, dash), pid)) continue;
        const std::string_view n = rest.substr(dash + 1);
        if (n != "0" && !parse_positive(n, serial)) continue;
        if (pid == ::getpid() || !process_gone(pid)) continue;
        std::error_code kind_ec;
        if (!it->is_regular_file(kind_ec) || it->is_symlink(kind_ec)) continue;
        std::error_code rm_ec;
        fs::remove(it->path(), rm_ec);
    }
}

bool write_all(int fd, std::string_view content) {
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable; some file systems refuse fsync on a
// folder, which is no reason to call the save failed.
void sync_folder(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

safe_write_result write_file_replacing(const std::filesystem::path& target, std::string_view content,
                                       std::error_code* reason) {
    namespace fs = std::filesystem;
    const auto failed = [reason](safe_write_result result, std::error_code why) {
        if (reason != nullptr) *reason = why;
        return result;
    };
    const auto last_error = [] { return std::error_code(errno, std::generic_category()); };
    std::error_code ec;
    if (fs::is_directory(target, ec))
        return failed(safe_write_result::open_failed, std::make_error_code(std::errc::is_a_directory));

    // A symbolic link (a dotfile kept elsewhere) stays a link: the file it
    // names is the one replaced.
    fs::path file = target;
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) file = std::move(resolved);
    }
    const fs::file_status old_status = fs::status(file, ec);

    remove_stale_temporaries(file);

    // Unique per process and call, so concurrent saves never share a temporary.
    fs::path temp = file;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(temp_counter.fetch_add(1));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return failed(safe_write_result::open_failed, last_error());
    std::error_code why;
    bool ok = write_all(fd, content);
    if (!ok) why = last_error();
    // The new file keeps the old one's permissions (a private file stays private).
    if (ok && fs::is_regular_file(old_status))
        ::fchmod(fd, static_cast<mode_t>(old_status.permissions() & fs::perms::mask));
    // On disk before the rename: a power loss must never leave the target empty.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        why = last_error();
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = last_error();
    }
    if (!ok) {
        fs::remove(temp, ec);
        return failed(safe_write_result::write_failed, why);
    }
    fs::rename(temp, file, ec);
    if (ec) {
        why = ec;
        fs::remove(temp, ec);
        return failed(safe_write_result::write_failed, why);
    }
    sync_folder(file);
    return safe_write_result::ok;
}

}  // namespace velmar::gamedev::core
