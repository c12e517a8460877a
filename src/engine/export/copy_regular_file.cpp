/*
 * Copies one file through a 64 KiB buffer and turns the errno of a failing system call into ec.
 * The source is opened first, so one that cannot be opened leaves the target untouched.
 */
#include "engine/export/copy_regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "core/regular_file.h"
#include "engine/export/file_descriptor.h"

namespace velmar::gamedev::engine::demo_export {

using resource_archive::file_descriptor;

bool copy_regular_file(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec) {
    const auto failed = [&ec](int code) {
        ec.assign(code, std::generic_category());
        return false;
    };
    ec.clear();
    core::regular_file opened(from);
    const file_descriptor in(opened.release());
    if (!in.valid()) return failed(opened.error_number());
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return failed(errno);
    // The mode given here is only a start: fchmod then sets the source's bits, unaffected by the
    // umask. A source with st_mode 0100755 gives 0755 after the mask.
    file_descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!out.valid()) return failed(errno);
    // The runner stays executable.
    if (::fchmod(out.get(), st.st_mode & 07777) != 0) return failed(errno);
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        bool read_failed = false;
        const std::size_t n = resource_archive::read_full(in.get(), buffer.data(), buffer.size(), &read_failed);
        if (read_failed) return failed(errno);
        if (!resource_archive::write_all(out.get(), buffer.data(), n)) return failed(errno);
        if (n < buffer.size()) break;
    }
    // A delayed write error may show only at close, so its result counts.
    if (!out.close()) return failed(errno);
    return true;
}

}  // namespace velmar::gamedev::engine::demo_export
