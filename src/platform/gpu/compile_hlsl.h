#pragma once

#include <cstdint>
#include <string>

namespace velmar::gamedev::runtime {

class dx11_device;

// Compiles one shader stage from GLSL 4.50 source on the device's GPU thread. The target names
// the stage as the shader model strings do: "vs_..." vertex, "ps_..." fragment. On success
// *shader receives the GL shader object (the caller links and deletes it); on failure the
// error (when given) receives the compiler's info log, or "D3DCompile failed" when it is empty.
bool compile_hlsl(const dx11_device& device, const char* source, const char* target, std::uint32_t* shader,
                  std::string* error);

// Links a vertex and a fragment shader into a program (deleting neither); the info log goes to
// the error the same way. Must run on the GPU thread.
bool link_program(std::uint32_t vertex_shader, std::uint32_t pixel_shader, std::uint32_t* program,
                  std::string* error);

}  // namespace velmar::gamedev::runtime
