/*
 * Helpers shared by the archive tests: they build archive bytes by hand, read and write files, and
 * turn a folder into a map that can be compared. Because archive_bytes does not use the writer
 * under test, its result serves both as input for the reader and as the expected output of the
 * writer. The fixture supplies a folder of its own to each test, and fixtures derived from it must
 * run its SetUp before they use folder.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/export/archive_format.h"

namespace velmar::gamedev::engine::resource_archive::testing {

namespace fs = std::filesystem;

// One entry of a hand-made archive; the optional fields override what a
// well-formed writer would store.
struct crafted_entry {
    // The optional values come in the order path length, data size, checksum; an empty {} skips
    // one, so {"z", "z", {}, {}, 0} changes the checksum alone.
    crafted_entry(std::string p, std::string d, std::optional<std::uint64_t> length = {},
                  std::optional<std::uint64_t> data_size = {}, std::optional<std::uint64_t> sum = {})
        : path(std::move(p)), data(std::move(d)), path_length(length), size(data_size), checksum(sum) {}
    std::string path;
    std::string data;
    // This and the two fields below change just the number stored in the entry header. The path
    // and data bytes are written in full whatever they say.
    std::optional<std::uint64_t> path_length;
    std::optional<std::uint64_t> size;
    std::optional<std::uint64_t> checksum;
};

inline std::uint64_t checksum_of(const std::string& data) {
    return fold_archive_checksum(archive_checksum_start, reinterpret_cast<const unsigned char*>(data.data()),
                                 data.size());
}

// Lowest byte first: 0x0102 in 4 bytes becomes 02 01 00 00. Higher bits that do not fit are
// dropped, and bytes must not exceed 8, since shifting a 64-bit value by 64 or more is undefined.
inline void put_le(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::string archive_bytes(const std::vector<crafted_entry>& entries, std::optional<std::uint32_t> count = {},
                                 std::uint32_t version = 1) {
    // The length 8 is needed to keep the zero at the end of the magic; built from the literal
    // alone, the string would have 7 bytes.
    std::string out("QDYDAT1\0", 8);
    put_le(out, version, 4);
    // A count given by the caller may differ from the entries that follow, which is how tests get
    // archives that promise too much.
    put_le(out, count.value_or(static_cast<std::uint32_t>(entries.size())), 4);
    for (const crafted_entry& e : entries) {
        put_le(out, e.path_length.value_or(e.path.size()), 4);
        put_le(out, e.size.value_or(e.data.size()), 8);
        put_le(out, e.checksum.value_or(checksum_of(e.data)), 8);
        out += e.path;
        out += e.data;
    }
    return out;
}

// A file `levels` folders deep below a folder named `top`: "top/a/a/.../f".
inline std::string nested_path(int levels, const std::string& top = "a") {
    std::string path = top + "/";
    // Starts at 1 because top is already the first level: nested_path(3) gives "a/a/a/f".
    for (int i = 1; i < levels; ++i) path += "a/";
    return path + "f";
}

// A file that cannot be opened reads as an empty string, so a test that cares about the difference
// has to check for existence as well.
inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const fs::path& p, const std::string& bytes) {
    // Missing folders are made on the way, so tests use this to create whole trees. An existing
    // file is overwritten.
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Everything below root: "dir/" for a folder, "name -> target" for a link,
// "name" with its content for a file.
inline std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = it->path().lexically_relative(root).generic_string();
        // Links are tested first because is_directory() follows them and would list a link to a
        // folder as a folder. The iterator itself does not descend into linked folders.
        if (it->is_symlink())
            out[rel + " -> " + fs::read_symlink(it->path()).string()] = "";
        else if (it->is_directory())
            out[rel + "/"] = "";
        else
            out[rel] = read_file(it->path());
    }
    return out;
}

// A fresh folder under the system's temporary folder, removed afterwards.
class archive_folder_test : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // Two random numbers in the name make it very unlikely that tests running at the same time
        // share a folder.
        folder = fs::temp_directory_path() / ("tindrel-export-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        // With an error code, a failed removal does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
};

}  // namespace velmar::gamedev::engine::resource_archive::testing
