#include "engine/gpu/gpu_image_glitch_shader.h"

namespace velmar::gamedev::runtime {

const char* gpu_image_glitch_pixel_source() {
    return R"(#version 450 core
layout(location = 0) in vec2 texcoord;
layout(location = 0) out vec4 colour;
layout(std140, binding = 0) uniform Constants { vec4 rows[7]; };
void main() { colour = vec4(0.0) * rows[0]; }
)";
}

}  // namespace velmar::gamedev::runtime
