#include "core/safe_file_write.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <system_error>

namespace velmar::gamedev::core {

namespace {
std::atomic<unsigned> temp_counter{0};
}

safe_write_result write_file_replacing(const std::filesystem::path& target, std::string_view content) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(target, ec)) return safe_write_result::open_failed;

    // A symbolic link (a dotfile kept elsewhere) stays a link: the file it
    // names is the one replaced.
    fs::path file = target;
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) file = std::move(resolved);
    }
    const fs::file_status old_status = fs::status(file, ec);

    // Unique per process and call, so concurrent saves never share a temporary.
    fs::path temp = file;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(temp_counter.fetch_add(1));
    {
        std::ofstream out(temp, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!out.is_open()) return safe_write_result::open_failed;
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return safe_write_result::write_failed;
        }
    }
    // The new file keeps the old one's permissions (a private file stays private).
    if (fs::is_regular_file(old_status)) fs::permissions(temp, old_status.permissions(), ec);
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        return safe_write_result::write_failed;
    }
    return safe_write_result::ok;
}

}  // namespace velmar::gamedev::core
