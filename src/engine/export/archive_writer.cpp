/*
 * Packs a folder tree into one archive in two passes over the files. collect_entries walks the
 * tree and hashes each file into a list; write_archive sorts that list, so the order does not
 * depend on the walk, and write_entries copies the content behind headers made from the first
 * pass. The second read is compared with the first, so a file that changes in between fails the
 * write. Loose files are removed only after the finished archive has been synced and renamed.
 */
#include "engine/export/archive_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "core/regular_file.h"
#include "engine/export/archive_entry.h"
#include "engine/export/archive_error.h"
#include "engine/export/archive_folder_bounds.h"
#include "engine/export/archive_format.h"
#include "engine/export/file_descriptor.h"
#include "engine/export/safe_relative_path.h"

namespace velmar::gamedev::engine::resource_archive {

namespace fs = std::filesystem;

namespace {

using block = std::vector<unsigned char>;

// The text and the system's reason for the call that just failed ("No space left on device").
std::string because(const std::string& text) { return text + ": " + std::strerror(errno); }

// A write into the archive names the file being added, why, and the archive being written.
std::string write_failure(const fs::path& archive, const fs::path& file) {
    return fmt::format("{} (writing {})", because("could not write resource to archive: " + file.string()),
                       archive.string());
}

bool hash_into(const fs::path& file, block& buffer, std::uint64_t* checksum, std::string* error) {
    core::regular_file opened(file);
    const file_descriptor in(opened.release());
    if (!in.valid()) {
        set_archive_error(error, "could not open resource for archiving: " + file.string() + ": " + opened.reason());
        return false;
    }
    std::uint64_t value = archive_checksum_start;
    bool failed = false;
    while (true) {
        const std::size_t n = read_full(in.get(), buffer.data(), buffer.size(), &failed);
        value = fold_archive_checksum(value, buffer.data(), n);
        if (failed) {
            set_archive_error(error, because("could not read resource for archiving: " + file.string()));
            return false;
        }
        // A block that is not full marks the end of the file. A file of exactly two blocks takes a
        // third read that yields 0 bytes; an empty file stops after the first.
        if (n < buffer.size()) break;
    }
    *checksum = value;
    return true;
}

// Copies the file to the archive and says how many bytes went and their
// checksum, so the caller can tell a file that changed since it was hashed.
bool copy_into(const fs::path& file, int archive_fd, const fs::path& archive, block& buffer, std::uint64_t* copied,
               std::uint64_t* checksum, std::string* error) {
    core::regular_file opened(file);
    const file_descriptor in(opened.release());
    if (!in.valid()) {
        set_archive_error(error,
                          "could not reopen resource for archiving: " + file.string() + ": " + opened.reason());
        return false;
    }
    std::uint64_t count = 0;
    std::uint64_t value = archive_checksum_start;
    bool failed = false;
    while (true) {
        const std::size_t n = read_full(in.get(), buffer.data(), buffer.size(), &failed);
        // Checked before the write, so a block cut short by a read error is not passed on as if
        // the file ended there.
        if (failed) {
            set_archive_error(error, because("could not read resource for archiving: " + file.string()));
            return false;
        }
        if (!write_all(archive_fd, buffer.data(), n)) {
            set_archive_error(error, write_failure(archive, file));
            return false;
        }
        count += n;
        value = fold_archive_checksum(value, buffer.data(), n);
        if (n < buffer.size()) break;
    }
    if (copied) *copied = count;
    if (checksum) *checksum = value;
    return true;
}

// Walks the root and lists what to pack, each file hashed once.
bool collect_entries(const fs::path& root, const fs::path& archive, const std::set<std::string>& excluded,
                     block& buffer, std::vector<archive_entry>& entries, std::string* error) {
    archive_folder_bounds folders;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code entry_ec;
        // Comes before the regular-file test, which follows links and would take a link to a file
        // for the file itself. The exclusion list is consulted later, so an excluded link fails
        // the write too.
        if (entry.is_symlink(entry_ec)) {
            set_archive_error(error, "resource archives do not accept symbolic links: " + entry.path().string());
            return false;
        }
        if (!entry.is_regular_file(entry_ec)) continue;

        // write_archive normalizes the archive path the same way, which lets the comparison below
        // match: out/./demo.dat and out/demo.dat become the same absolute path.
        const fs::path absolute = fs::absolute(entry.path(), entry_ec).lexically_normal();
        if (entry_ec) {
            set_archive_error(error, "could not normalize exported resource path: " + entry_ec.message());
            return false;
        }
        // A path the reader would refuse (too long, backslash, drive-letter
        // prefix) is refused here, so no export makes a demo that cannot run.
        const fs::path relative = fs::relative(absolute, root, entry_ec).lexically_normal();
        std::string stored = relative.generic_string();
        if (entry_ec || !is_safe_relative_path(relative) || stored.size() > max_archive_path_length) {
            set_archive_error(error, "unsafe exported resource path: " + absolute.string());
            return false;
        }
        // Both skips come before the folder count, so folders holding only excluded files do not
        // use up the limits. An archive from an earlier run inside the root is left out here
        // instead of being packed into its successor.
        if (absolute == archive) continue;
        if (excluded.count(stored)) continue;
        // Folders too deep or too many for the reader: refused the same way.
        if (!folders.add(stored)) {
            set_archive_error(error, "unsafe exported resource path: " + absolute.string());
            return false;
        }

        const std::uintmax_t size = fs::file_size(absolute, entry_ec);
        if (entry_ec) {
            set_archive_error(error, "could not read exported resource size: " + absolute.string());
            return false;
        }
        std::uint64_t checksum = 0;
        if (!hash_into(absolute, buffer, &checksum, error)) return false;
        entries.push_back({absolute, std::move(stored), size, checksum});
    }
    // The loop ends both after the last entry and on a failed step; only ec tells them apart.
    // Without this check a partly read tree would be packed as if it were whole.
    if (ec) {
        set_archive_error(error, "could not enumerate exported resources: " + ec.message());
        return false;
    }
    return true;
}

// Each entry is a header, the path bytes without a terminator, then the content. Header fields lie
// back to back: path length in bytes 0 to 3, size in 4 to 11, checksum in 12 to 19. For
// "maps/a.txt" holding 5 bytes the fields are 10, 5 and the checksum, followed by 10 path bytes
// and 5 content bytes.
bool write_entries(int fd, const fs::path& archive, const std::vector<archive_entry>& entries, block& buffer,
                   std::string* error) {
    for (const archive_entry& entry : entries) {
        unsigned char header[entry_header_size];
        store_le(header, entry.archive_path.size(), 4);
        store_le(header + 4, entry.size, 8);
        store_le(header + 12, entry.checksum, 8);
        if (!write_all(fd, header, sizeof header) ||
            !write_all(fd, entry.archive_path.data(), entry.archive_path.size())) {
            set_archive_error(error, write_failure(archive, entry.source_path));
            return false;
        }
        std::uint64_t copied = 0;
        std::uint64_t checksum = 0;
        if (!copy_into(entry.source_path, fd, archive, buffer, &copied, &checksum, error)) return false;
        // The header already promised a size and checksum: a file that changed
        // since would make an archive the reader refuses.
        if (copied != entry.size || checksum != entry.checksum) {
            set_archive_error(error, "could not write resource to archive: " + entry.source_path.string());
            return false;
        }
    }
    return true;
}

}  // namespace

// Uses the same start value and folding as the archive entries, so the result can be compared with
// a stored checksum. *checksum keeps its old value on failure.
bool hash_file(const fs::path& file, std::uint64_t* checksum, std::string* error) {
    block buffer(archive_block_size);
    std::uint64_t value = 0;
    if (!hash_into(file, buffer, &value, error)) return false;
    if (checksum) *checksum = value;
    return true;
}

bool append_file(const fs::path& file, int archive_fd, const fs::path& archive, std::string* error) {
    block buffer(archive_block_size);
    return copy_into(file, archive_fd, archive, buffer, nullptr, nullptr, error);
}

void remove_empty_directories(const fs::path& root) {
    std::vector<fs::path> folders;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code entry_ec;
        if (it->is_directory(entry_ec)) folders.push_back(it->path());
    }
    // A folder's path is longer than its parent's, so sorting by length puts children first: a/b/c
    // (5), a/b (3), a (1). Removing c may empty b, which can then go in its turn.
    std::stable_sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
        return a.native().size() > b.native().size();
    });
    // rmdir removes only an empty folder, and never what a link points to.
    for (const fs::path& folder : folders) ::rmdir(folder.c_str());
}

bool write_archive(const fs::path& root, const fs::path& archive, const std::vector<fs::path>& excluded,
                   std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        set_archive_error(error, "resource archive root is not a directory: " + root.string());
        return false;
    }
    const fs::path archive_absolute = fs::absolute(archive, ec).lexically_normal();
    if (ec) {
        set_archive_error(error, "could not normalize resource archive path: " + ec.message());
        return false;
    }
    // Keys take the form of the stored paths, relative to the root with forward slashes, so
    // maps/../a.txt excludes a.txt. An absolute path here matches nothing.
    std::set<std::string> excluded_set;
    for (const fs::path& p : excluded) excluded_set.insert(p.lexically_normal().generic_string());

    block buffer(archive_block_size);
    std::vector<archive_entry> entries;
    if (!collect_entries(root, archive_absolute, excluded_set, buffer, entries, error)) return false;
    // std::string compares bytes as unsigned values; a proper prefix sorts first.
    std::sort(entries.begin(), entries.end(),
              [](const archive_entry& a, const archive_entry& b) { return a.archive_path < b.archive_path; });
    if (entries.size() > max_archive_entries) {
        set_archive_error(error, "too many files for demo.dat");
        return false;
    }

    if (!archive.parent_path().empty()) {
        fs::create_directories(archive.parent_path(), ec);
        if (ec) {
            set_archive_error(error, "could not prepare demo.dat directory: " + ec.message());
            return false;
        }
    }
    // Placed beside the final name so that the rename stays within one folder. A leftover file
    // from an interrupted run is truncated and reused.
    fs::path temporary = archive;
    temporary += ".tmp";
    // A link planted at the temporary name is never followed.
    file_descriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out.valid()) {
        set_archive_error(error, because("could not create resource archive: " + temporary.string()));
        return false;
    }
    // Callers set the error first, because the close and removal here can overwrite errno. The
    // result is false in every case, so a caller can return it directly.
    const auto discard = [&] {
        out.reset();
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    };

    unsigned char header[archive_header_size];
    std::copy(std::begin(archive_magic), std::end(archive_magic), header);
    store_le(header + 8, archive_version, 4);
    store_le(header + 12, entries.size(), 4);
    // A failed header write skips the entries and falls to the finalize branch, which adds the
    // system's reason; write_entries has already set its own error.
    bool written = write_all(out.get(), header, sizeof header);
    if (written && !write_entries(out.get(), temporary, entries, buffer, error)) return discard();
    // The loose files are deleted next: the archive must be on disk first.
    if (!written || ::fsync(out.get()) != 0 || !out.close()) {
        set_archive_error(error, because("could not finalize resource archive: " + temporary.string()));
        return discard();
    }
    // Replaces an archive already there in one step, so another process opens either the old one
    // or the new one, never a half-written file.
    fs::rename(temporary, archive, ec);
    if (ec) {
        set_archive_error(error, "could not publish demo.dat: " + ec.message());
        return discard();
    }

    // Goes through the packed entries only, so excluded files stay. A file already gone is no
    // error for fs::remove. If one cannot be deleted, the function returns false although the new
    // archive is in place, and the files after it stay loose.
    for (const archive_entry& entry : entries) {
        fs::remove(entry.source_path, ec);
        if (ec) {
            set_archive_error(error,
                              "demo.dat was written but a loose resource could not be removed: " + entry.source_path.string());
            return false;
        }
    }
    remove_empty_directories(root);
    return true;
}

}  // namespace velmar::gamedev::engine::resource_archive
