// The runner configuration ("config/runner_config.qdy.txt"), read from a file as the runner reads it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/runner_config.h"

using namespace velmar::gamedev;

namespace {

const std::filesystem::path& scratch_file() {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("tindrel-fuzz-runner-config-" + std::to_string(::getpid()) + ".txt");
    static const struct remover {
        ~remover() {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
    } cleanup;
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(scratch_file(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    core::runner_config config;
    std::string error;
    if (!core::read_runner_config(scratch_file(), &config, &error)) return 0;
    // What was read is within the bounds the runner relies on.
    if (config.project.empty()) std::abort();
    if ((config.render_width_override == 0) != (config.render_height_override == 0)) std::abort();
    return 0;
}
