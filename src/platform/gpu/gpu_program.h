#pragma once

// Builds a GLSL program of a vertex, an optional geometry and a fragment stage. Runs its GL
// work on the device's GPU thread (in place when called there).

#include <cstdint>
#include <string>

namespace velmar::gamedev::runtime {

class dx11_device;

// The program, or 0 with the compiler's or linker's text in `error` (when given).
std::uint32_t build_gpu_program(const dx11_device& device, const char* vertex, const char* geometry,
                                const char* fragment, std::string* error);

}  // namespace velmar::gamedev::runtime
