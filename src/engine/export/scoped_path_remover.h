#pragma once

#include <filesystem>

namespace velmar::gamedev::engine::demo_export {

// Removes a file or a folder with everything in it when it goes out of scope,
// errors ignored, unless released first. Links are removed, never followed.
class scoped_path_remover {
public:
    scoped_path_remover() = default;
    explicit scoped_path_remover(std::filesystem::path path) : path_(std::move(path)) {}
    ~scoped_path_remover();
    scoped_path_remover(const scoped_path_remover&) = delete;
    scoped_path_remover& operator=(const scoped_path_remover&) = delete;

    // The path stays where it is.
    void release() { path_.clear(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace velmar::gamedev::engine::demo_export
