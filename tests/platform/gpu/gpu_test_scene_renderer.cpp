/*
 * Draws a scene with OpenGL into off-screen textures and copies colour and depth back into the
 * caller's render target, so that tests can compare it with the software renderer. A frame uploads
 * the target's pixels as background, draws the shadow maps, uploads the lights, then draws the
 * instances in an opaque and a blended pass. Mesh buffers and textures are built on first use and
 * cached by address. GL work goes through the device's run call, and the helpers that build or
 * draw geometry expect to be inside it already.
 */
#include "platform/gpu/gpu_test_scene_renderer.h"


#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/gpu/dx11_device.h"
#include "platform/gpu/gl_api.h"
#include "platform/gpu/gpu_program.h"
#include "renderer/lighting_system.h"

namespace velmar::gamedev::testing_gpu {

namespace {

// The layout is repeated as attribute offsets in mesh_batches: 12 bytes each for position and
// normal, 4 for colour and 8 for uv. Change both together.
struct gpu_vertex {
    float position[3];
    float normal[3];
    std::uint8_t color[4];
    float uv[2];
};
static_assert(sizeof(gpu_vertex) == 36, "36-byte vertices");

}  // namespace

// If the program or the shadow maps cannot be built, program_ ends as 0, error_ is what the
// failing step was given to fill, and no other GL objects are created.
gpu_test_scene_renderer::gpu_test_scene_renderer(const runtime::dx11_device& device) : device_(device) {
    program_ = runtime::build_gpu_program(device, runtime::gpu_scene_vertex_source(),
                                          runtime::gpu_scene_geometry_source(), runtime::gpu_scene_fragment_source(),
                                          &error_);
    if (program_ == 0) return;
    if (!shadows_.create(device, &error_)) {
        device.run([&] { glDeleteProgram(program_); });
        program_ = 0;
        return;
    }
    device.run([&] {
    glCreateBuffers(1, &constants_);
    // This only reserves the size; the contents are written before each instance is drawn.
    glNamedBufferData(constants_, sizeof(runtime::gpu_scene_constants), nullptr, GL_DYNAMIC_DRAW);
    glCreateSamplers(1, &sampler_);
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_R, GL_REPEAT);
    // A single white texel, bound wherever an image or the directional map is absent, so that a
    // lookup returns 1 in each channel.
    glCreateTextures(GL_TEXTURE_2D, 1, &white_);
    glTextureStorage2D(white_, 1, GL_RGBA8, 1, 1);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glTextureSubImage2D(white_, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glCreateFramebuffers(1, &framebuffer_);
    });
}

// This also works after a failed constructor or before the first frame, because GL ignores the
// name 0 in its delete calls.
gpu_test_scene_renderer::~gpu_test_scene_renderer() {
    shadows_.release();
    device_.run([&] {
    for (auto& [mesh, batches] : meshes_) {
        for (batch& b : batches) {
            glDeleteVertexArrays(1, &b.vertex_array);
            glDeleteBuffers(1, &b.buffer);
        }
    }
    for (auto& [image, texture] : textures_) glDeleteTextures(1, &texture);
    glDeleteTextures(1, &color_);
    glDeleteTextures(1, &depth_);
    glDeleteTextures(1, &white_);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteSamplers(1, &sampler_);
    glDeleteBuffers(1, &constants_);
    if (program_ != 0) glDeleteProgram(program_);
    });
}

// Builds one vertex buffer per material slot the first time a mesh is seen, and returns the cached
// list afterwards. The key is the mesh's address, so a mesh must keep its geometry for as long as
// this renderer draws it. Needs the GL context.
const std::vector<gpu_test_scene_renderer::batch>& gpu_test_scene_renderer::mesh_batches(const renderer::mesh& m) {
    auto found = meshes_.find(&m);
    if (found != meshes_.end()) return found->second;
    std::map<std::uint32_t, std::vector<gpu_vertex>> by_slot;
    const std::size_t n = m.vertices.size();
    for (const renderer::triangle& t : m.triangles) {
        // A triangle with an index past the vertex list is dropped, as it would read outside the
        // array.
        if (t.indices[0] >= n || t.indices[1] >= n || t.indices[2] >= n) continue;
        std::vector<gpu_vertex>& out = by_slot[t.material_slot];
        // Vertices are written out per triangle without an index buffer, which lets vertex and
        // triangle alpha be combined for each corner.
        for (std::uint32_t index : t.indices) {
            const renderer::vertex_pcu& v = m.vertices[index];
            // Vertex alpha is scaled by triangle alpha and truncated: 200 * 128 / 255 gives 100.
            out.push_back({{v.position.x, v.position.y, v.position.z},
                           {v.normal.x, v.normal.y, v.normal.z},
                           {v.color.r, v.color.g, v.color.b, static_cast<std::uint8_t>(v.color.a * t.alpha / 255)},
                           {v.uv.u, v.uv.v}});
        }
    }
    // The entry is created even when no triangle was usable, so such a mesh yields an empty list
    // that is not rebuilt.
    std::vector<batch>& batches = meshes_[&m];
    for (auto& [slot, vertices] : by_slot) {
        batch b;
        b.slot = slot;
        b.count = static_cast<int>(vertices.size());
        glCreateBuffers(1, &b.buffer);
        glNamedBufferStorage(b.buffer, static_cast<GLsizeiptr>(vertices.size() * sizeof(gpu_vertex)), vertices.data(), 0);
        glCreateVertexArrays(1, &b.vertex_array);
        glVertexArrayVertexBuffer(b.vertex_array, 0, b.buffer, 0, sizeof(gpu_vertex));
        const GLuint sizes[4] = {3, 3, 4, 2};
        const GLenum types[4] = {GL_FLOAT, GL_FLOAT, GL_UNSIGNED_BYTE, GL_FLOAT};
        const GLuint offsets[4] = {0, 12, 24, 28};
        for (GLuint a = 0; a < 4; ++a) {
            glEnableVertexArrayAttrib(b.vertex_array, a);
            // Only the colour attribute is normalised, turning bytes 0 to 255 into 0 to 1.
            glVertexArrayAttribFormat(b.vertex_array, a, static_cast<GLint>(sizes[a]), types[a], a == 2 ? GL_TRUE : GL_FALSE,
                                      offsets[a]);
            glVertexArrayAttribBinding(b.vertex_array, a, 0);
        }
        batches.push_back(b);
    }
    return batches;
}

// Uploads an image once and finds it again by address, so later changes to its pixels do not reach
// the GPU. Needs the GL context.
std::uint32_t gpu_test_scene_renderer::texture_of(const core::pixel_data* image) {
    if (!core::has_pixels(image)) return white_;
    auto found = textures_.find(image);
    if (found != textures_.end()) return found->second;
    GLuint texture = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, GL_RGBA8, image->width, image->height);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTextureSubImage2D(texture, 0, 0, 0, image->width, image->height, GL_RGBA, GL_UNSIGNED_BYTE, image->pixels);
    textures_[image] = texture;
    return texture;
}

// Issues geometry only, with no program, texture or culling set. The shadow passes call it back
// for their instances and rely on their own state staying in place.
void gpu_test_scene_renderer::draw_instance(const renderer::scene& s, const renderer::mesh_instance& inst) {
    if (inst.mesh_index >= s.meshes.size()) return;
    for (const batch& b : mesh_batches(s.meshes[inst.mesh_index])) {
        glBindVertexArray(b.vertex_array);
        glDrawArrays(GL_TRIANGLES, 0, b.count);
    }
}

// True only if the device ran the work and the drawing itself succeeded; ok starts as false for
// the case where it never ran.
bool gpu_test_scene_renderer::render(const core::render_target& target, const renderer::camera& cam,
                                     const renderer::scene& s) {
    bool ok = false;
    return device_.run([&] { ok = render_on_gpu_thread(target, cam, s); }) && ok;
}

bool gpu_test_scene_renderer::render_on_gpu_thread(const core::render_target& target, const renderer::camera& cam,
                                                   const renderer::scene& s) {
    if (!ready() || !core::has_pixels(target.color) || target.depth == nullptr) return false;
    const int w = target.color->width;
    const int h = target.color->height;
    // Textures made with glTextureStorage2D cannot be resized, so a new target size needs new
    // ones, and they must be attached to the framebuffer again.
    if (w != width_ || h != height_) {
        glDeleteTextures(1, &color_);
        glDeleteTextures(1, &depth_);
        glCreateTextures(GL_TEXTURE_2D, 1, &color_);
        glTextureStorage2D(color_, 1, GL_RGBA8, w, h);
        glCreateTextures(GL_TEXTURE_2D, 1, &depth_);
        glTextureStorage2D(depth_, 1, GL_DEPTH_COMPONENT32F, w, h);
        glNamedFramebufferTexture(framebuffer_, GL_COLOR_ATTACHMENT0, color_, 0);
        glNamedFramebufferTexture(framebuffer_, GL_DEPTH_ATTACHMENT, depth_, 0);
        width_ = w;
        height_ = h;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The caller's pixels become the starting picture: they remain where nothing is drawn, and
    // translucent pixels blend over them.
    glTextureSubImage2D(color_, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, target.color->pixels);

    runtime::gpu_scene_constants c{};
    runtime::fill_gpu_scene_frame(c, cam, s, w, h);
    std::vector<int> slots;
    // The shadow passes come first because the light upload needs the slots and the scene draw
    // needs the finished maps. Framebuffer, viewport, program and depth state are set after them,
    // so nothing they leave behind carries over.
    shadow_frame_ = shadows_.render(
        s, [&](const renderer::mesh_instance& inst) { draw_instance(s, inst); }, c, slots);
    if (!shadows_.upload_lights(s, slots)) return false;
    const bool shadows_active = shadow_frame_.directional || shadow_frame_.point_lights > 0;
    const std::vector<renderer::PreparedLight> prepared = renderer::LightingSystem{}.prepare_lights(s);

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, w, h);
    const float one = 1.0f;
    // Depth starts at the far value whatever the caller's depth holds; only colour is carried in.
    glClearNamedFramebufferfv(framebuffer_, GL_DEPTH, 0, &one);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Colour mixes by source alpha, while alpha uses factor ONE so that it accumulates: drawing
    // over an opaque background leaves it opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, constants_);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 4, shadows_.light_buffer());
    // A bound sampler takes the place of the texture's own filter and wrap settings.
    for (GLuint unit = 0; unit < 6; ++unit) glBindSampler(unit, sampler_);
    glBindTextureUnit(3, shadows_.directional_map() != 0 ? shadows_.directional_map() : white_);
    glBindTextureUnit(5, shadows_.point_cube_array());

    // As the software orders them: instances at full alpha near to far, those below it far to
    // near; an unlit instance at full alpha is among the first but blends, so its draw waits
    // for the blended pass, ahead of the instances below full alpha.
    const renderer::camera_basis basis = renderer::make_camera_basis(cam);
    std::vector<const renderer::mesh_instance*> full, partial;
    for (const renderer::mesh_instance& inst : s.instances) {
        // Dropping bad mesh indices here is what allows the draw loop to index the mesh list
        // without a check.
        if (inst.mesh_index >= s.meshes.size()) continue;
        (inst.alpha == 255 ? full : partial).push_back(&inst);
    }
    // Distance of the instance's origin along the view direction: with the camera at z = -6
    // looking along +z, an instance at z = 0 has key 6.
    auto key = [&](const renderer::mesh_instance* i) { return core::dot(i->transform.position - cam.position, basis.forward); };
    // The stable sort keeps scene order between instances at equal distance.
    std::stable_sort(full.begin(), full.end(), [&](auto a, auto b) { return key(a) < key(b); });
    std::stable_sort(partial.begin(), partial.end(), [&](auto a, auto b) { return key(a) > key(b); });
    std::vector<const renderer::mesh_instance*> opaque, blended;
    for (const renderer::mesh_instance* i : full) (i->unlit ? blended : opaque).push_back(i);
    blended.insert(blended.end(), partial.begin(), partial.end());

    for (int pass = 0; pass < 2; ++pass) {
        const bool blend_pass = pass == 1;
        // Blended instances are still tested against depth but do not write it, so one does not
        // hide another drawn after it.
        glDepthMask(blend_pass ? GL_FALSE : GL_TRUE);
        // Blending in both passes, as the driver: a walked pixel below full alpha blends.
        glEnable(GL_BLEND);
        for (const renderer::mesh_instance* inst : blend_pass ? blended : opaque) {
            const renderer::mesh& m = s.meshes[inst->mesh_index];
            if (inst->double_sided) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
                glFrontFace(GL_CCW);
            }
            // Only the instance's part changes from draw to draw; the frame values filled in
            // earlier stay in c, and the whole block is uploaded again.
            runtime::fill_gpu_scene_instance(c, s, prepared, *inst, shadows_active);
            glNamedBufferSubData(constants_, 0, sizeof(c), &c);
            glBindTextureUnit(1, texture_of(inst->material.env_texture.get()));
            glBindTextureUnit(2, texture_of(inst->material.caustics_texture.get()));
            for (const batch& b : mesh_batches(m)) {
                // Later choices win: the mesh's own texture, then the slot's entry in
                // material_textures, then the slot's owner if it is set. A slot entry replaces the
                // mesh's texture even when it is null.
                const core::pixel_data* image = m.texture_owner ? m.texture_owner.get() : m.texture;
                if (b.slot < m.material_textures.size()) image = m.material_textures[b.slot];
                if (b.slot < m.material_texture_owners.size() && m.material_texture_owners[b.slot]) {
                    image = m.material_texture_owners[b.slot].get();
                }
                glBindTextureUnit(0, texture_of(image));
                glBindVertexArray(b.vertex_array);
                glDrawArrays(GL_TRIANGLES, 0, b.count);
            }
        }
    }
    // The depth mask also governs clears, so it must be on again before the next frame clears
    // depth.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows are packed without padding, and the result overwrites the pixels that served as
    // background.
    glGetTextureImage(color_, 0, GL_RGBA, GL_UNSIGNED_BYTE, w * h * 4, target.color->pixels);
    std::vector<float> depth(static_cast<std::size_t>(w) * h);
    glGetTextureImage(depth_, 0, GL_DEPTH_COMPONENT, GL_FLOAT, static_cast<GLsizei>(depth.size() * sizeof(float)),
                      depth.data());
    const float near = std::max(cam.near, 0.001f);
    target.depth->values.resize(depth.size());
    for (std::size_t i = 0; i < depth.size(); ++i) {
        const float d = depth[i];
        // Turns window depth back into view distance for a far plane of 10000. With near = 0.1, d
        // = 0 gives 0.1 and d = 0.99 gives about 9.99. Values at the clear depth become infinity,
        // the mark for nothing drawn, and the lower limit on the divisor prevents a division by
        // zero.
        target.depth->values[i] = d >= 0.999999f ? std::numeric_limits<float>::infinity()
                                                 : near * 10000.0f / std::max(10000.0f - (10000.0f - near) * d, 0.000001f);
    }
    // GL keeps an error until it is queried, so one raised by an earlier call in the frame also
    // makes the result false.
    return glGetError() == GL_NO_ERROR;
}

}  // namespace velmar::gamedev::testing_gpu
