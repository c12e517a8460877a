#include "platform/gpu/dx11_shadow_passes.h"

#include <algorithm>

#include "platform/gpu/gl_api.h"

namespace velmar::gamedev::renderer::gpu {

namespace {
constexpr std::size_t light_floats = 24;  // six rows of four
}

dx11_shadow_passes::~dx11_shadow_passes() { release(); }

bool dx11_shadow_passes::create(std::string* error) {
    (void)error;
    return true;
}

void dx11_shadow_passes::release() {
    if (light_buffer_ != 0) glDeleteBuffers(1, &light_buffer_);
    if (directional_map_ != 0) glDeleteTextures(1, &directional_map_);
    if (point_cube_array_ != 0) glDeleteTextures(1, &point_cube_array_);
    light_buffer_ = 0;
    light_capacity_ = 0;
    directional_map_ = 0;
    point_cube_array_ = 0;
}

shadow_frame dx11_shadow_passes::render(const scene& sc, const gpu_mesh_cache& meshes, scene_constants& frame,
                                        std::vector<int>& slots) {
    (void)meshes;
    (void)frame;
    slots.assign(sc.lights.size(), -1);
    return {};
}

bool dx11_shadow_passes::upload_lights(const scene& sc, const std::vector<int>& slots) {
    const std::size_t count = std::max<std::size_t>(sc.lights.size(), 1);
    if (light_buffer_ == 0 || light_capacity_ < count) {
        std::size_t capacity = 1;
        while (capacity < count) capacity *= 2;
        if (light_buffer_ != 0) glDeleteBuffers(1, &light_buffer_);
        glGetError();
        glCreateBuffers(1, &light_buffer_);
        glNamedBufferStorage(light_buffer_, static_cast<GLsizeiptr>(capacity * light_floats * sizeof(float)), nullptr,
                             GL_DYNAMIC_STORAGE_BIT);
        if (glGetError() != GL_NO_ERROR) {
            glDeleteBuffers(1, &light_buffer_);
            light_buffer_ = 0;
            light_capacity_ = 0;
            return false;
        }
        light_capacity_ = capacity;
    }
    light_scratch_.assign(count * light_floats, 0.0f);
    for (std::size_t i = 0; i < sc.lights.size(); ++i) {
        const scene_light& l = sc.lights[i];
        float* e = light_scratch_.data() + i * light_floats;
        const int slot = i < slots.size() ? slots[i] : -1;
        const float values[light_floats] = {
            l.position.x, l.position.y, l.position.z, static_cast<float>(l.type),
            l.direction.x, l.direction.y, l.direction.z, l.radius,
            l.color.r / 255.0f, l.color.g / 255.0f, l.color.b / 255.0f, l.intensity,
            l.inner_angle, l.outer_angle, l.ambient, l.shininess,
            l.wrap, l.decay, l.casts_shadows ? 1.0f : 0.0f, 0.0f,
            static_cast<float>(slot), std::max(l.radius + l.decay, 0.25f),
            std::clamp(std::max(l.radius, 1.0f) * 0.0125f, 0.03f, 0.12f), slot >= 0 ? 1.0f : 0.0f};
        std::copy(values, values + light_floats, e);
    }
    glGetError();
    glNamedBufferSubData(light_buffer_, 0, static_cast<GLsizeiptr>(light_scratch_.size() * sizeof(float)),
                         light_scratch_.data());
    return glGetError() == GL_NO_ERROR;
}

}  // namespace velmar::gamedev::renderer::gpu
