/*
 * Unpacks a resource archive into a folder in two passes over one descriptor. extract_archive
 * checks the archive header, has within_folder_bounds scan the entries' headers and paths while
 * nothing has been written, winds back, opens the destination and lets an extraction object unpack
 * entry after entry in archive order. That object records the files and folders it makes. The
 * first failure stops the work: a destination made here is removed whole, while from one that was
 * there before only the recorded items are taken back.
 */
#include "engine/export/archive_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "core/regular_file.h"
#include "engine/export/archive_error.h"
#include "engine/export/archive_folder_bounds.h"
#include "engine/export/archive_format.h"
#include "engine/export/file_descriptor.h"
#include "engine/export/remove_tree.h"
#include "engine/export/safe_relative_path.h"

namespace velmar::gamedev::engine::resource_archive {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int code) { return std::generic_category().message(code); }

// Opens (making it when needed) the destination as a folder descriptor that
// every later write goes through.
bool open_destination(const fs::path& destination, extract_destination mode, file_descriptor& out, bool& made,
                      std::string* error) {
    const std::string prefix = "could not create resource archive mount: ";
    std::error_code ec;
    // Corrected below when the folder was there already. The caller reads it after success only,
    // to choose how a later failure is undone.
    made = true;
    if (mode == extract_destination::must_be_new) {
        if (!destination.parent_path().empty()) {
            fs::create_directories(destination.parent_path(), ec);
            if (ec) {
                set_archive_error(error, prefix + ec.message());
                return false;
            }
        }
        // mkdir fails on a name that exists in any form, a link included, which is what enforces
        // must_be_new; create_directories would accept an existing folder.
        if (::mkdir(destination.c_str(), 0700) != 0) {
            set_archive_error(error, prefix + errno_text(errno));
            return false;
        }
    } else {
        // symlink_status does not follow the last element, so a link to a folder counts as
        // something other than a directory and is refused.
        const fs::file_status status = fs::symlink_status(destination, ec);
        if (fs::exists(status) && !fs::is_directory(status)) {
            set_archive_error(error, prefix + std::make_error_code(std::errc::not_a_directory).message());
            return false;
        }
        made = !fs::exists(status);
        fs::create_directories(destination, ec);
        if (ec) {
            set_archive_error(error, prefix + ec.message());
            return false;
        }
    }
    out.reset(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // The umask can take bits away from the mode given to mkdir, so the exact 0700 is set again on
    // the opened folder.
    if (!out.valid() || (mode == extract_destination::must_be_new && ::fchmod(out.get(), 0700) != 0)) {
        set_archive_error(error, prefix + errno_text(errno));
        out.reset();
        if (made) remove_tree(destination);
        return false;
    }
    return true;
}

// Opens the folder that holds the last element of `stored`, making the missing
// ones; each step is taken relative to the one before and never through a link.
bool open_parent_folder(int destination_fd, std::string_view stored, file_descriptor& parent,
                        std::string_view& leaf, std::vector<std::string>& made_folders, std::string* error) {
    // Borrowed, not owned: first the destination's descriptor, then the one `parent` holds.
    int at = destination_fd;
    std::size_t start = 0;
    std::string element;
    for (std::size_t slash; (slash = stored.find('/', start)) != std::string_view::npos; start = slash + 1) {
        element.assign(stored.substr(start, slash - start));
        // Only folders made here are recorded, by their path so far such as "a/b", so that undoing
        // the work leaves earlier ones alone.
        if (::mkdirat(at, element.c_str(), 0777) == 0) {
            made_folders.emplace_back(stored.substr(0, slash));
        } else if (errno != EEXIST) {
            set_archive_error(error, "could not create archived resource directory: " + errno_text(errno));
            return false;
        }
        // EEXIST may also mean a file or a link; O_DIRECTORY and O_NOFOLLOW make the open fail for
        // those.
        file_descriptor next(::openat(at, element.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            set_archive_error(error, "could not create archived resource directory: " + errno_text(errno));
            return false;
        }
        // openat needed the old folder still open, so `parent` is replaced only once the next one
        // is open.
        parent = std::move(next);
        at = parent.get();
    }
    // A path without folders, such as "a.txt", gets a duplicate, so that `parent` can close its
    // descriptor without closing the caller's.
    if (at == destination_fd) parent.reset(::dup(destination_fd));
    // A view into the text of `stored`, which must stay unchanged while the leaf is in use.
    leaf = stored.substr(start);
    return parent.valid();
}

// A new file in place of whatever had the name: never written through a link
// or into another file's hard link.
file_descriptor create_file(int folder_fd, const std::string& name) {
    // O_EXCL refuses a name that is taken, a link included; the name is then unlinked and the open
    // tried once more. A folder of that name cannot be unlinked this way, so the result is an
    // invalid descriptor.
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(folder_fd, name.c_str(), flags, 0666);
    if (fd < 0 && errno == EEXIST && ::unlinkat(folder_fd, name.c_str(), 0) == 0)
        fd = ::openat(folder_fd, name.c_str(), flags, 0666);
    return file_descriptor(fd);
}

// Reads every entry's header and path once, skipping the data, and refuses an archive whose
// paths would make too deep a tree or too many folders, before anything is made. Any other fault
// ends the scan quietly: the extraction meets it at the same entry and reports it there.
bool within_folder_bounds(int fd, std::uint64_t count, std::uint64_t left, std::string* error) {
    archive_folder_bounds bounds;
    std::string stored;
    for (std::uint64_t i = 0; i < count; ++i) {
        unsigned char header[entry_header_size];
        // `left` is what the file can still hold after the bytes read so far; lengths claimed by
        // the archive are measured against it.
        if (left < sizeof header || read_full(fd, header, sizeof header, nullptr) < sizeof header) return true;
        left -= sizeof header;
        const std::uint64_t path_length = load_le(header, 4);
        const std::uint64_t size = load_le(header + 4, 8);
        if (path_length == 0 || path_length > max_archive_path_length || path_length > left) return true;
        stored.resize(path_length);
        if (read_full(fd, stored.data(), path_length, nullptr) < path_length) return true;
        left -= path_length;
        if (!is_safe_relative_path(fs::path(stored))) return true;
        if (!bounds.add(stored)) {
            set_archive_error(error, "unsafe or duplicate path in resource archive: " + stored);
            return false;
        }
        // The size is compared first because lseek can move past the end of a file without
        // failing.
        if (size > left || ::lseek(fd, static_cast<off_t>(size), SEEK_CUR) < 0) return true;
        left -= size;
    }
    return true;
}

// Removes `relative` (a file, or a folder that is empty by then) below the destination, walking
// folder by folder without following links: the path may be longer than one system call takes.
void remove_below(int destination_fd, std::string_view relative, bool folder) {
    file_descriptor parent;
    int at = destination_fd;
    std::size_t start = 0;
    std::string element;
    for (std::size_t slash; (slash = relative.find('/', start)) != std::string_view::npos; start = slash + 1) {
        element.assign(relative.substr(start, slash - start));
        file_descriptor next(::openat(at, element.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // A folder that is gone or has been replaced by a link ends the removal without a report.
        if (!next.valid()) return;
        parent = std::move(next);
        at = parent.get();
    }
    // AT_REMOVEDIR takes empty folders only, so one that holds something else stays.
    element.assign(relative.substr(start));
    ::unlinkat(at, element.c_str(), folder ? AT_REMOVEDIR : 0);
}

// Unpacks one entry per call to entry(), starting wherever the archive descriptor stands, so calls
// must follow archive order and stop at the first false. Both descriptors and the destination path
// belong to the caller and must outlive the object.
class extraction {
public:
    extraction(int archive_fd, std::uint64_t archive_size, const fs::path& destination, int destination_fd,
               std::string* error)
        : in_(archive_fd),
          left_(archive_size),
          destination_(destination),
          destination_fd_(destination_fd),
          error_(error),
          buffer_(archive_block_size) {}

    bool entry() {
        unsigned char header[entry_header_size];
        if (read(header, sizeof header) < sizeof header) return fail("truncated resource archive entry header");
        // The three fields take 4, 8 and 8 bytes, which puts them at offsets 0, 4 and 12 of the
        // 20-byte header.
        const std::uint64_t path_length = load_le(header, 4);
        const std::uint64_t size = load_le(header + 4, 8);
        const std::uint64_t checksum = load_le(header + 12, 8);
        if (path_length == 0 || path_length > max_archive_path_length)
            return fail("truncated resource archive entry header");

        stored_.resize(path_length);
        // Cut to the bytes that arrived, so a short read shows up as a size below path_length and
        // the message quotes only what was read.
        stored_.resize(read(stored_.data(), path_length));
        // The insert comes last, so only complete, accepted paths enter the set; it reports false
        // for a path text seen before.
        if (stored_.size() < path_length || !is_safe_relative_path(fs::path(stored_)) ||
            !seen_.insert(stored_).second)
            return fail("unsafe or duplicate path in resource archive: " + stored_);
        // Refused before any file is made for it.
        if (size > left_) return fail("truncated resource data for: " + stored_);

        file_descriptor parent;
        std::string_view leaf;
        if (!open_parent_folder(destination_fd_, stored_, parent, leaf, made_folders_, error_)) return false;
        file_descriptor out = create_file(parent.get(), std::string(leaf));
        if (!out.valid())
            return fail("could not materialize archived resource: " + (destination_ / fs::path(stored_)).string());
        // Recorded as soon as the file exists, so a failure during the copy still gets the partial
        // file removed.
        made_files_.push_back(stored_);

        std::uint64_t value = archive_checksum_start;
        // A size of 150000 is copied as blocks of 65536, 65536 and 18928 bytes. A size of 0 skips
        // the loop, and the stored checksum must then equal the starting value.
        for (std::uint64_t remaining = size; remaining > 0;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer_.size()));
            if (read(buffer_.data(), n) < n) return fail("truncated resource data for: " + stored_);
            if (!write_all(out.get(), buffer_.data(), n))
                return fail("resource archive integrity check failed for: " + stored_);
            value = fold_archive_checksum(value, buffer_.data(), n);
            remaining -= n;
        }
        // Closing comes before success is reported because some write errors surface only there.
        if (!out.close() || value != checksum) return fail("resource archive integrity check failed for: " + stored_);
        return true;
    }

    // Takes back what this extraction made in a folder that was there before it: its files, then
    // its folders, deepest first. Whatever else the folder held stays.
    void remove_what_was_made() const {
        // Files go first, since a folder must be empty to be removed. Folders were recorded parent
        // before child, so the reverse order takes "a/b" before "a".
        for (const std::string& file : made_files_) remove_below(destination_fd_, file, false);
        for (auto it = made_folders_.rbegin(); it != made_folders_.rend(); ++it)
            remove_below(destination_fd_, *it, true);
    }

private:
    std::size_t read(void* buffer, std::size_t size) {
        const std::size_t n = read_full(in_, buffer, size, nullptr);
        // Capped, so the unsigned count stops at 0 instead of wrapping if the file has grown since
        // its size was taken.
        left_ -= std::min<std::uint64_t>(left_, n);
        return n;
    }
    bool fail(std::string text) {
        set_archive_error(error_, std::move(text));
        return false;
    }

    int in_;
    // Bytes from the read position to the end of the archive, by the size taken at opening; read()
    // keeps it up to date.
    std::uint64_t left_;
    const fs::path& destination_;
    int destination_fd_;
    std::string* error_;
    std::vector<unsigned char> buffer_;
    std::string stored_;
    std::unordered_set<std::string> seen_;
    std::vector<std::string> made_files_;
    std::vector<std::string> made_folders_;
};

}  // namespace

bool extract_archive(const fs::path& archive, const fs::path& destination, std::string* error,
                     extract_destination mode) {
    core::regular_file opened(archive);
    // `in` owns the descriptor from here on, while `opened` is kept for its reason text and size.
    const file_descriptor in(opened.release());
    if (!in.valid()) {
        set_archive_error(error, "could not open resource archive: " + archive.string() + " (" + opened.reason() + ")");
        return false;
    }

    // Zeroed, so the fields decoded below have defined values even after a short read, which
    // `complete` then refuses.
    unsigned char header[archive_header_size] = {};
    const bool complete = read_full(in.get(), header, sizeof header, nullptr) == sizeof header;
    const std::uint64_t count = load_le(header + 12, 4);
    if (!complete || std::memcmp(header, archive_magic, sizeof archive_magic) != 0 ||
        load_le(header + 8, 4) != archive_version || count > max_archive_entries) {
        set_archive_error(error, "invalid or unsupported resource archive: " + archive.string());
        return false;
    }

    const std::uint64_t size = opened.size();
    // A file no longer than the header gives 0 here, where a plain subtraction could wrap to a
    // huge count.
    const std::uint64_t after_header = size > sizeof header ? size - sizeof header : 0;
    if (!within_folder_bounds(in.get(), count, after_header, error)) return false;
    // The scan moved the descriptor's offset, and the extraction has to start again at the first
    // entry, byte 16.
    if (::lseek(in.get(), static_cast<off_t>(sizeof header), SEEK_SET) < 0) {
        set_archive_error(error, "could not open resource archive: " + archive.string());
        return false;
    }

    // The destination is first touched here, so a refusal above leaves the file system as it was.
    file_descriptor folder;
    bool made_destination = false;
    if (!open_destination(destination, mode, folder, made_destination, error)) return false;
    extraction work(in.get(), after_header, destination, folder.get(), error);
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!work.entry()) {
            if (made_destination) {
                // Closes the folder before its tree is removed; `work` still holds the
                // descriptor's number but is not used again.
                folder.reset();
                remove_tree(destination);
            } else {
                work.remove_what_was_made();
            }
            return false;
        }
    }
    // An archive with a count of 0 also ends here, with the destination opened and no files added.
    // Bytes after the last entry are not looked at.
    return true;
}

}  // namespace velmar::gamedev::engine::resource_archive
