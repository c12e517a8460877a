#pragma once
// A file of this process's own in the temporary folder, for targets whose reader takes a path: the input
// is written there before each run, and the file is removed at exit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz_support {

class scratch_file {
public:
    explicit scratch_file(std::string_view stem)
        : path_(std::filesystem::temp_directory_path() /
                ("tindrel-fuzz-" + std::string(stem) + "-" + std::to_string(::getpid()) + ".txt")) {}
    scratch_file(const scratch_file&) = delete;
    scratch_file& operator=(const scratch_file&) = delete;
    ~scratch_file() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }

    const std::filesystem::path& write(const std::uint8_t* data, std::size_t size) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return path_;
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace fuzz_support
