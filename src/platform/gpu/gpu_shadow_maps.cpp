/*
 * Renders scene depth as seen from the lights and uploads the light list that refers to those
 * maps. create() has to succeed before anything is drawn; render() then runs the directional pass
 * followed by the point pass, both through one framebuffer and one uniform buffer, creating the
 * maps at the size the scene asks for. The slot table that render() fills is what upload_lights()
 * packs with the lights, so render() comes first in a frame. Maps and the light buffer persist
 * between frames and are replaced when they no longer fit.
 */
#include "platform/gpu/gpu_shadow_maps.h"

#include <algorithm>

#include "platform/gpu/dx11_device.h"
#include "platform/gpu/gl_api.h"
#include "platform/gpu/gpu_program.h"

namespace velmar::gamedev::runtime {

namespace {

using polygon_offset_clamp_fn = void (*)(GLfloat, GLfloat, GLfloat);

// Depth bias 120 units, slope 1.5, clamped at 0.01; without the clamp extension the bias is
// unclamped.
void set_shadow_bias() {
    // The lookup runs once, on the first call, and its result serves later calls; the EXT name is
    // tried when the core one gives null.
    static const polygon_offset_clamp_fn clamp_fn = [] {
        auto fn = reinterpret_cast<polygon_offset_clamp_fn>(eglGetProcAddress("glPolygonOffsetClamp"));
        if (fn == nullptr) fn = reinterpret_cast<polygon_offset_clamp_fn>(eglGetProcAddress("glPolygonOffsetClampEXT"));
        return fn;
    }();
    glEnable(GL_POLYGON_OFFSET_FILL);
    if (clamp_fn != nullptr) {
        clamp_fn(1.5f, 120.0f, 0.01f);
    } else {
        glPolygonOffset(1.5f, 120.0f);
    }
}

// The storage is immutable, so a new size means a new texture. For a cube-map array, layers counts
// faces, six per cube.
GLuint make_depth_texture(GLenum target, int side, int layers) {
    GLuint texture = 0;
    glCreateTextures(target, 1, &texture);
    if (texture == 0) return 0;
    if (target == GL_TEXTURE_2D) {
        glTextureStorage2D(texture, 1, GL_DEPTH_COMPONENT32F, side, side);
    } else {
        glTextureStorage3D(texture, 1, GL_DEPTH_COMPONENT32F, side, side, layers);
    }
    glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // With comparison off, a texture lookup returns the stored depth itself instead of a pass or
    // fail result.
    glTextureParameteri(texture, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    return texture;
}

}  // namespace

gpu_shadow_maps::~gpu_shadow_maps() { release(); }

bool gpu_shadow_maps::create(const dx11_device& device, std::string* error) {
    release();
    // Set before the builds so that release() can still reach the GPU thread if a later step
    // fails. The device must outlive this object, whose destructor uses the pointer.
    device_ = &device;
    directional_program_ = build_gpu_program(device, gpu_directional_shadow_vertex_source(), nullptr,
                                             gpu_depth_only_fragment_source(), error);
    // Skipped after a failed first build, which leaves that build's text in error.
    point_program_ = directional_program_ == 0 ? 0
                                               : build_gpu_program(device, gpu_point_shadow_vertex_source(), nullptr,
                                                                   gpu_point_shadow_fragment_source(), error);
    bool made = false;
    if (point_program_ != 0) {
        device.run([&] {
            glCreateBuffers(1, &constants_);
            glNamedBufferData(constants_, sizeof(gpu_shadow_constants), nullptr, GL_DYNAMIC_DRAW);
            glCreateFramebuffers(1, &framebuffer_);
            glNamedFramebufferDrawBuffer(framebuffer_, GL_NONE);
            glNamedFramebufferReadBuffer(framebuffer_, GL_NONE);
            made = constants_ != 0 && framebuffer_ != 0;
        });
        // Reached only with both programs built, so no compiler text is overwritten.
        if (!made && error != nullptr) *error = "DX11 scene pipeline creation failed";
    }
    if (!made) release();
    return made;
}

void gpu_shadow_maps::release() {
    // Makes a second release, or one on an object never created, do nothing.
    if (device_ == nullptr) return;
    if (!device_->run([this] { release_on_gpu_thread(); })) {
        // A lost device took its objects with it: forget the names.
        directional_program_ = point_program_ = constants_ = light_buffer_ = framebuffer_ = 0;
        directional_map_ = cube_array_ = 0;
    }
    light_capacity_ = 0;
    directional_side_ = cube_side_ = cube_count_ = 0;
    device_ = nullptr;
}

void gpu_shadow_maps::release_on_gpu_thread() {
    release_directional();
    release_cube_array();
    if (directional_program_ != 0) glDeleteProgram(directional_program_);
    if (point_program_ != 0) glDeleteProgram(point_program_);
    if (constants_ != 0) glDeleteBuffers(1, &constants_);
    if (light_buffer_ != 0) glDeleteBuffers(1, &light_buffer_);
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    directional_program_ = point_program_ = constants_ = light_buffer_ = framebuffer_ = 0;
    light_capacity_ = 0;
}

void gpu_shadow_maps::release_directional() {
    if (directional_map_ != 0) glDeleteTextures(1, &directional_map_);
    directional_map_ = 0;
    directional_side_ = 0;
}

void gpu_shadow_maps::release_cube_array() {
    if (cube_array_ != 0) glDeleteTextures(1, &cube_array_);
    cube_array_ = 0;
    cube_side_ = 0;
    cube_count_ = 0;
}

bool gpu_shadow_maps::ensure_directional(int side) {
    if (directional_map_ != 0 && directional_side_ == side) return true;
    release_directional();
    directional_map_ = make_depth_texture(GL_TEXTURE_2D, side, 1);
    if (directional_map_ == 0) return false;
    directional_side_ = side;
    return true;
}

// A count of zero succeeds and keeps the present array. Otherwise side and count must match
// exactly, so going from three lights to two also rebuilds, with 12 faces instead of 18.
bool gpu_shadow_maps::ensure_cube_array(int side, int count) {
    if (count == 0) return true;
    if (cube_array_ != 0 && cube_side_ == side && cube_count_ == count) return true;
    release_cube_array();
    cube_array_ = make_depth_texture(GL_TEXTURE_CUBE_MAP_ARRAY, side, 6 * count);
    if (cube_array_ == 0) return false;
    cube_side_ = side;
    cube_count_ = count;
    return true;
}

gpu_shadow_frame gpu_shadow_maps::render(const renderer::scene& s, const draw_instance_fn& draw,
                                         gpu_scene_constants& frame, std::vector<int>& slots) {
    gpu_shadow_frame out;
    // Defaults go in before the first return, so a frame without shadows still hands back one slot
    // per light and cleared shadow rows.
    slots.assign(s.lights.size(), -1);
    fill_gpu_scene_shadow(frame, gpu_directional_shadow_fit{}, 0);
    if (directional_program_ == 0 || !gpu_scene_wants_shadows(s)) return out;

    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // The depth mask also governs clears, so it must be on before the maps are cleared to 1.
    glDepthMask(GL_TRUE);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, constants_);
    // One copy serves both passes: the light or face rows are set once per map or face, the
    // transform rows once per instance, and the whole block is uploaded before each draw.
    gpu_shadow_constants c{};

    const gpu_directional_shadow_fit fit = fit_gpu_directional_shadow(s);
    if (fit.valid && ensure_directional(gpu_directional_map_side(s.shadow_map_resolution))) {
        glNamedFramebufferTexture(framebuffer_, GL_DEPTH_ATTACHMENT, directional_map_, 0);
        if (glCheckNamedFramebufferStatus(framebuffer_, GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
            glViewport(0, 0, directional_side_, directional_side_);
            const float one = 1.0f;
            glClearNamedFramebufferfv(framebuffer_, GL_DEPTH, 0, &one);
            set_shadow_bias();
            glUseProgram(directional_program_);
            fill_gpu_directional_shadow_rows(c, fit);
            for (const renderer::mesh_instance& inst : s.instances) {
                fill_gpu_shadow_transform(c, inst.transform);
                glNamedBufferSubData(constants_, 0, sizeof(c), &c);
                draw(inst);
            }
            glDisable(GL_POLYGON_OFFSET_FILL);
            // Written only after the draws, so an incomplete framebuffer leaves the cleared rows
            // in place.
            fill_gpu_scene_shadow(frame, fit, directional_side_);
            out.directional = true;
        }
        // Deleting a texture does not detach it from an unbound framebuffer; detaching here lets a
        // replaced map give up its storage.
        glNamedFramebufferTexture(framebuffer_, GL_DEPTH_ATTACHMENT, 0, 0);
    }

    const std::vector<int> point_lights = gpu_point_shadow_lights(s);
    const int count = static_cast<int>(point_lights.size());
    if (count > 0 && point_program_ != 0 && ensure_cube_array(gpu_point_face_side(s.shadow_map_resolution), count)) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glViewport(0, 0, cube_side_, cube_side_);
        // The point program writes gl_FragDepth, which replaces the depth an offset would have
        // shifted.
        glDisable(GL_POLYGON_OFFSET_FILL);
        glUseProgram(point_program_);
        bool drawn = true;
        for (int j = 0; j < count && drawn; ++j) {
            const renderer::scene_light& light = s.lights[static_cast<std::size_t>(point_lights[static_cast<std::size_t>(j)])];
            for (int f = 0; f < 6; ++f) {
                // Layers run cube by cube in face order: slot 2, face 3 is layer 15.
                glNamedFramebufferTextureLayer(framebuffer_, GL_DEPTH_ATTACHMENT, cube_array_, 0, 6 * j + f);
                if (glCheckNamedFramebufferStatus(framebuffer_, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                    drawn = false;
                    break;
                }
                const float one = 1.0f;
                glClearNamedFramebufferfv(framebuffer_, GL_DEPTH, 0, &one);
                fill_gpu_point_shadow_rows(c, gpu_cube_faces()[static_cast<std::size_t>(f)], light);
                for (const renderer::mesh_instance& inst : s.instances) {
                    fill_gpu_shadow_transform(c, inst.transform);
                    glNamedBufferSubData(constants_, 0, sizeof(c), &c);
                    draw(inst);
                }
            }
        }
        glNamedFramebufferTexture(framebuffer_, GL_DEPTH_ATTACHMENT, 0, 0);
        // All or nothing: one incomplete face leaves the slots at -1 and the count at 0, even if
        // earlier cubes were drawn.
        if (drawn) {
            slots = gpu_point_shadow_slot_table(s.lights.size(), point_lights);
            out.point_lights = count;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return out;
}

bool gpu_shadow_maps::upload_lights(const renderer::scene& s, const std::vector<int>& slots) {
    pack_gpu_lights(s, slots, light_scratch_);
    const std::size_t needed = gpu_light_buffer_capacity(light_scratch_.size());
    // light_capacity_ counts lights, not bytes. A shorter list reuses the buffer, and the capacity
    // stays 0 until an allocation succeeds, so a failed attempt is repeated on the next call.
    if (light_buffer_ == 0 || light_capacity_ < light_scratch_.size()) {
        if (light_buffer_ != 0) glDeleteBuffers(1, &light_buffer_);
        light_buffer_ = 0;
        light_capacity_ = 0;
        glCreateBuffers(1, &light_buffer_);
        if (light_buffer_ == 0) return false;
        glNamedBufferData(light_buffer_, static_cast<GLsizeiptr>(needed * sizeof(gpu_light_data)), nullptr,
                          GL_DYNAMIC_DRAW);
        if (glGetError() != GL_NO_ERROR) return false;
        light_capacity_ = needed;
    }
    glNamedBufferSubData(light_buffer_, 0, static_cast<GLsizeiptr>(light_scratch_.size() * sizeof(gpu_light_data)),
                         light_scratch_.data());
    return glGetError() == GL_NO_ERROR;
}

}  // namespace velmar::gamedev::runtime
