#include "engine/gpu/gpu_procedural_stack_shader.h"

namespace velmar::gamedev::runtime {

const char* gpu_procedural_stack_pixel_source() {
    return R"(#version 450 core
layout(location = 0) in vec2 texcoord;
layout(location = 0) out vec4 colour;
layout(std140, binding = 0) uniform Constants { vec4 header; };
layout(std430, binding = 0) readonly buffer Block { vec4 rows[1070]; };
void main() { colour = vec4(0.0) * header * rows[0]; }
)";
}

}  // namespace velmar::gamedev::runtime
