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

    // Unique per process and call, so concurrent saves never share a temporary.
    fs::path temp = target;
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
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return safe_write_result::write_failed;
    }
    return safe_write_result::ok;
}

}  // namespace velmar::gamedev::core
