#include "engine/gpu/gpu_celestial_shader.h"

namespace velmar::gamedev::runtime {

const char* gpu_celestial_pixel_source() {
    return R"(#version 450 core
layout(location = 0) in vec2 texcoord;
layout(location = 0) out vec4 colour;
layout(std140, binding = 0) uniform Constants { vec4 rows[13]; };
void main() { colour = vec4(0.0) * rows[0]; }
)";
}

}  // namespace velmar::gamedev::runtime
