#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace project_test {

// An empty folder under the temporary directory, named after the running test.
inline std::filesystem::path fresh_test_folder(const std::string& prefix) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() /
        (prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    return root;
}

}  // namespace project_test
