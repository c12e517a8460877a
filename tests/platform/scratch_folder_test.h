#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace velmar::gamedev::testing {

// A fresh folder `dir` under the system's temporary folder for each test (the name and the process
// id, so parallel test runs never share one), removed afterwards.
class scratch_folder_test : public ::testing::Test {
protected:
    explicit scratch_folder_test(const std::string& name)
        : dir(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {}
    void SetUp() override {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
};

}  // namespace velmar::gamedev::testing
