// The runner configuration ("config/runner_config.qdy.txt"), read from a file as the runner reads it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/runner_config.h"
#include "scratch_file.h"

using namespace velmar::gamedev;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz_support::scratch_file file("runner-config");
    core::runner_config config;
    std::string error;
    if (!core::read_runner_config(file.write(data, size), &config, &error)) return 0;
    // What was read is within the bounds the runner relies on.
    if (config.project.empty()) std::abort();
    if ((config.render_width_override == 0) != (config.render_height_override == 0)) std::abort();
    return 0;
}
