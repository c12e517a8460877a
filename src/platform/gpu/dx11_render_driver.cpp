/*
 * Draws a scene with OpenGL into an offscreen target and copies colour and depth back into the
 * caller's CPU images. render_scene checks the request and hands draw_scene to the device, which
 * uploads the colour image, refreshes the meshes, renders shadows, culls and sorts the instances,
 * draws them and reads the results back. Meshes and textures are cached by address and stamped
 * with frame_, so trim_caches can drop those long unused. The GL work is done inside device_->run,
 * and ready_ must be set by create_pipeline before anything is rendered.
 */
#include "platform/gpu/dx11_render_driver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/image_scaling.h"
#include "core/render_driver_options.h"
#include "platform/gpu/gpu_program.h"
#include "platform/gpu/content_hash.h"
#include "platform/gpu/dx11_device.h"
#include "platform/gpu/dx11_gpu_mesh.h"
#include "platform/gpu/dx11_render_texture.h"
#include "platform/gpu/dx11_scene_shading.h"
#include "platform/gpu/dx11_shadow_passes.h"
#include "platform/gpu/gl_api.h"
#include "platform/gpu/gpu_scene_shading.h"
#include "renderer/camera.h"
#include "renderer/instance_render.h"
#include "renderer/render_perf_breakdown.h"
#include "renderer/transform.h"

namespace velmar::gamedev::renderer {

namespace {

using gpu::scene_constants;

// A cached upload of one image. Size and fingerprint tell whether the image still matches the
// texture; last_used is the value of frame_ at its latest use.
struct gpu_texture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t fingerprint = 0;
    std::uint64_t last_used = 0;
    GLuint texture = 0;
};

// Hashes width * height * 4 bytes, with the product widened before it can overflow an int. The
// size itself isn't hashed: a 2 by 8 and a 4 by 4 image with equal bytes give the same value, so
// get_gpu_texture compares the dimensions too.
std::uint64_t image_fingerprint(const core::pixel_data& image) {
    return gpu::content_hash(image.pixels, static_cast<std::size_t>(image.width) * image.height * 4,
                              gpu::content_hash_seed);
}

// Inside a world box against the view: 8 corners in camera space, outside when all lie beyond one plane.
bool box_visible(const aabb& box, const camera_basis& b, const camera& cam, int width, int height) {
    // Inverted or zero-sized bounds say nothing useful about the mesh, so such an instance is
    // drawn rather than culled.
    if (box.max.x < box.min.x || box.max.y < box.min.y || box.max.z < box.min.z) return true;
    if (box.size.x == 0.0f && box.size.y == 0.0f && box.size.z == 0.0f) return true;
    const float n = std::max(cam.near, 0.001f);
    const float far = gpu::scene_far;
    const float t = std::tan(gpu::scene_fov_radians(cam.fov) * 0.5f);
    // t and s are the half height and half width of the view at distance 1. With t = 0.5 and a
    // 1600 by 800 image, s = 2 * 0.5 = 1, so at z = 10 a corner is beyond the right plane once x
    // exceeds 10.0001.
    const float s = static_cast<float>(std::max(width, 1)) / static_cast<float>(std::max(height, 1)) * t;
    constexpr float tol = 0.0001f;
    bool all_near = true, all_far = true, all_left = true, all_right = true, all_below = true, all_above = true;
    for (int i = 0; i < 8; ++i) {
        // The three bits of i pick max or min per axis: i = 5 takes max x, min y and max z.
        const core::vec3 c{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                           (i & 4) ? box.max.z : box.min.z};
        const core::vec3 d = c - b.position;
        const float x = core::dot(d, b.right);
        const float y = core::dot(d, b.up);
        const float z = core::dot(d, b.forward);
        all_near = all_near && z < n - tol;
        all_far = all_far && z > far + tol;
        all_left = all_left && x < -s * z - tol;
        all_right = all_right && x > s * z + tol;
        all_below = all_below && y < -t * z - tol;
        all_above = all_above && y > t * z + tol;
    }
    return !(all_near || all_far || all_left || all_right || all_below || all_above);
}

// The device is borrowed, not owned, and must outlive the driver because the destructor still
// calls it. A null device is accepted: the driver then never becomes ready and reports why through
// error_.
class dx11_render_driver final : public render_driver {
public:
    dx11_render_driver(const runtime::dx11_device* device, const char* vertex_source, const char* pixel_source)
        : device_(device) {
        create_pipeline(vertex_source, pixel_source);
    }

    ~dx11_render_driver() override {
        if (device_ != nullptr) {
            // On a lost or released device the objects went with the context.
            device_->run([&] { release_gpu_objects(); });
        }
    }

    int kind() const override { return dx11; }

    const render_driver_capabilities& capabilities() const override {
        static const render_driver_capabilities caps{true, true, true, true, true, true};
        return caps;
    }

    // Does no GL work itself: the request's callback fills the surface, which is then scaled into
    // output if that is a different image. A missing surface or callback ends in the same failure
    // branch as a driver that isn't ready.
    render_frame_result render_frame(const render_frame_request& request) override {
        if (ready_ && request.surface != nullptr && request.render) {
            const bool ok = request.render(request.surface);
            if (ok && request.output != nullptr && request.output != request.surface) {
                core::blit_scaled(request.surface, request.output);
            }
            return {ok, false, ok ? "DX11 frame rendered" : "DX11 frame rejected"};
        }
        return {false, false, error_.empty() ? std::string_view("DX11 render driver unavailable") : std::string_view(error_)};
    }

    render_scene_result render_scene(const core::render_target& target, const camera& cam, const scene& sc,
                                     render_perf_breakdown* perf) override;

    dx11_driver_probe probe() const {
        return {ready_, error_, meshes_.size(), textures_.size(), meshes_.builds(), texture_builds_};
    }

private:
    void create_pipeline(const char* vertex_source, const char* pixel_source);
    void release_gpu_objects();
    bool ensure_scene_target(int width, int height);
    GLuint get_gpu_texture(const core::pixel_data* image);
    void set_scene_state();
    void draw_instance(const mesh_instance& inst, const mesh& m, const scene& sc, const camera& cam,
                       bool shadows_active, scene_constants& constants, std::uint64_t& triangles_drawn,
                       std::uint32_t& drawn);
    void order_blended(const mesh_instance& inst, const mesh& m, const gpu::gpu_mesh& g, const camera& cam);
    void trim_caches();
    render_scene_result draw_scene(const core::render_target& target, const camera& cam, const scene& sc,
                                   render_perf_breakdown* perf);

    const runtime::dx11_device* device_ = nullptr;
    // Set as the last step of create_pipeline, so true means that the program, shadow passes,
    // buffers, sampler and white texture were all made.
    bool ready_ = false;
    std::string error_;
    runtime::dx11_render_texture scene_target_;
    GLuint program_ = 0;
    GLuint constants_buffer_ = 0;
    GLuint sampler_ = 0;
    GLuint white_texture_ = 0;
    GLuint depth_texture_ = 0;
    gpu::dx11_shadow_passes shadows_;
    gpu::gpu_mesh_cache meshes_;
    std::unordered_map<const core::pixel_data*, gpu_texture> textures_;
    std::uint64_t texture_builds_ = 0;
    // Counts draw_scene calls and is raised before any cache is touched, so entries used in the
    // current scene carry its number.
    std::uint64_t frame_ = 0;
    // Working storage kept between scenes to save allocations. The instance pointers refer to the
    // scene being drawn and mean nothing once draw_scene returns.
    std::vector<const mesh_instance*> opaque_;
    std::vector<const mesh_instance*> blended_;
    std::vector<std::pair<float, const mesh_instance*>> keyed_;
    std::vector<int> light_slots_;
    std::vector<float> depth_scratch_;
    // A blended instance's triangles far to near, as runs of one batch each in one index buffer.
    struct index_run {
        std::uint32_t batch = 0;
        // first and count are in indices, not triangles or bytes, and count is a multiple of 3.
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };
    GLuint blend_indices_ = 0;
    std::vector<vertex_pcu> camera_vertices_;
    std::vector<triangle_order_key> triangle_order_;
    std::vector<std::uint32_t> index_scratch_;
    std::vector<index_run> runs_;
};

// Builds what lasts as long as the driver. A failure leaves ready_ false and a message in error_;
// objects made up to then stay in their members until release_gpu_objects deletes them.
void dx11_render_driver::create_pipeline(const char* vertex_source, const char* pixel_source) {
    if (device_ == nullptr || !device_->usable()) {
        error_ = "DX11 device unavailable";
        return;
    }
    // The scene program has a geometry stage: per-face lighting and the plain triangle's alpha
    // need the whole triangle.
    program_ = runtime::build_gpu_program(*device_, vertex_source, gpu::scene_geometry_source(), pixel_source, &error_);
    if (program_ == 0) return;
    // Drops any text a successful build may have left, so that the emptiness test below can tell
    // whether shadows_.create gave a reason.
    error_.clear();
    bool ok = false;
    const bool ran = device_->run([&] {
        glGetError();
        if (!shadows_.create(*device_, &error_)) return;
        glCreateBuffers(1, &constants_buffer_);
        glCreateBuffers(1, &blend_indices_);
        // The storage has a fixed size, and the dynamic flag is what permits the
        // glNamedBufferSubData calls in bind_batch. blend_indices_ gets no storage here because
        // order_blended reallocates it with glNamedBufferData, which GL refuses on immutable
        // buffers.
        glNamedBufferStorage(constants_buffer_, sizeof(scene_constants), nullptr, GL_DYNAMIC_STORAGE_BIT);
        glCreateSamplers(1, &sampler_);
        // The textures created in this driver have a single level, so the mipmap filter reads
        // level 0 for them.
        glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_R, GL_REPEAT);
        glSamplerParameterf(sampler_, GL_TEXTURE_MAX_LOD, std::numeric_limits<float>::max());
        // One white texel, returned by get_gpu_texture for an absent image or a failed upload and
        // bound in place of a directional shadow map when there is none. Every unit bind_batch
        // fills thus has a texture.
        const unsigned char white[4] = {255, 255, 255, 255};
        glCreateTextures(GL_TEXTURE_2D, 1, &white_texture_);
        glTextureStorage2D(white_texture_, 1, GL_RGBA8, 1, 1);
        glTextureSubImage2D(white_texture_, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, white);
        ok = glGetError() == GL_NO_ERROR;
    });
    if (!ran || !ok) {
        if (error_.empty()) error_ = "DX11 scene pipeline creation failed";
        return;
    }
    ready_ = true;
}

// Has to run inside device_->run. The handles are zeroed and the maps emptied afterwards, so a
// second call finds none of them left to delete.
void dx11_render_driver::release_gpu_objects() {
    meshes_.clear();
    for (auto& [key, t] : textures_) glDeleteTextures(1, &t.texture);
    textures_.clear();
    shadows_.release();
    scene_target_.release();
    if (depth_texture_ != 0) glDeleteTextures(1, &depth_texture_);
    if (white_texture_ != 0) glDeleteTextures(1, &white_texture_);
    if (sampler_ != 0) glDeleteSamplers(1, &sampler_);
    if (constants_buffer_ != 0) glDeleteBuffers(1, &constants_buffer_);
    if (blend_indices_ != 0) glDeleteBuffers(1, &blend_indices_);
    blend_indices_ = 0;
    if (program_ != 0) glDeleteProgram(program_);
    depth_texture_ = white_texture_ = sampler_ = constants_buffer_ = program_ = 0;
}

// Keeps the target while the size stays the same and otherwise rebuilds colour and depth together,
// since both must match for the framebuffer. True is returned only for the exact size asked for,
// as the read-back fills an image of that size.
bool dx11_render_driver::ensure_scene_target(int width, int height) {
    if (scene_target_.created() && scene_target_.width == width && scene_target_.height == height &&
        depth_texture_ != 0) {
        return true;
    }
    scene_target_.release();
    if (depth_texture_ != 0) glDeleteTextures(1, &depth_texture_);
    depth_texture_ = 0;
    if (!scene_target_.create(*device_, width, height, true)) return false;
    glGetError();
    glCreateTextures(GL_TEXTURE_2D, 1, &depth_texture_);
    glTextureStorage2D(depth_texture_, 1, GL_DEPTH_COMPONENT32F, width, height);
    // The depth buffer is a texture attached to the target's own framebuffer, so the draws test
    // against it and draw_scene can later read it back from there.
    glNamedFramebufferTexture(scene_target_.framebuffer, GL_DEPTH_ATTACHMENT, depth_texture_, 0);
    const bool ok = glGetError() == GL_NO_ERROR &&
                    glCheckNamedFramebufferStatus(scene_target_.framebuffer, GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Leaves neither half behind: with depth_texture_ back at 0 the reuse test above fails and the
    // next scene starts afresh.
    if (!ok) {
        scene_target_.release();
        glDeleteTextures(1, &depth_texture_);
        depth_texture_ = 0;
    }
    return ok && scene_target_.width == width && scene_target_.height == height;
}

// Rehashes the whole image on every call, which is how pixels edited in place are noticed, and the
// cost recurs for each batch that uses the image. The cache owns the returned texture, so callers
// must not delete it.
GLuint dx11_render_driver::get_gpu_texture(const core::pixel_data* image) {
    if (!core::has_pixels(image)) return white_texture_;
    const std::uint64_t fingerprint = image_fingerprint(*image);
    auto it = textures_.find(image);
    if (it != textures_.end()) {
        gpu_texture& t = it->second;
        if (t.width == image->width && t.height == image->height && t.fingerprint == fingerprint) {
            t.last_used = frame_;
            return t.texture;
        }
        // Pixels changed in place, or another image at a reused address.
        glDeleteTextures(1, &t.texture);
        textures_.erase(it);
    }
    gpu_texture t{image->width, image->height, fingerprint, frame_, 0};
    glGetError();
    glCreateTextures(GL_TEXTURE_2D, 1, &t.texture);
    glTextureStorage2D(t.texture, 1, GL_RGBA8, image->width, image->height);
    glTextureSubImage2D(t.texture, 0, 0, 0, image->width, image->height, GL_RGBA, GL_UNSIGNED_BYTE, image->pixels);
    // A failed upload isn't cached: this draw uses the white texture and the next request for the
    // image tries again.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &t.texture);
        return white_texture_;
    }
    ++texture_builds_;
    textures_.emplace(image, t);
    return t.texture;
}

// Sets every piece of state the scene draws count on instead of assuming defaults. draw_scene
// calls it before clearing depth and again after the shadow passes, so the draws don't depend on
// what those leave bound.
void dx11_render_driver::set_scene_state() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene_target_.framebuffer);
    glViewport(0, 0, scene_target_.width, scene_target_.height);
    glDepthRangef(0.0f, 1.0f);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_CLAMP);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    // Alpha has its own source factor of one, so coverage adds up: 0.5 drawn over 0.5 gives 0.5 +
    // 0.5 * 0.5 = 0.75, where the colour factors would give 0.5. A target alpha of 1 stays 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The software renderer keeps triangles counter-clockwise on screen (rows down); the
    // upper-left origin mirrors what GL sees, so its counter-clockwise is that one.
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glUseProgram(program_);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, constants_buffer_);
    for (GLuint unit = 0; unit < 6; ++unit) glBindSampler(unit, sampler_);
}

// Same far-to-near order as the software renderer: same camera-space positions, same sort.
void dx11_render_driver::order_blended(const mesh_instance& inst, const mesh& m, const gpu::gpu_mesh& g,
                                       const camera& cam) {
    // The sort takes an int count, so the size is capped at the largest int before the cast.
    const int vertex_count = static_cast<int>(std::min<std::size_t>(m.vertices.size(), 2147483647u));
    camera_vertices_.resize(static_cast<std::size_t>(vertex_count));
    const rotation_terms rot = make_rotation_terms(inst.transform.rotation);
    const camera_basis basis = make_camera_basis(cam);
    for (int i = 0; i < vertex_count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        camera_vertices_[k].position = world_to_camera(transform_point(m.vertices[k].position, inst.transform, rot), basis);
    }
    order_blended_triangles(m, camera_vertices_.data(), vertex_count, triangle_order_);
    index_scratch_.clear();
    runs_.clear();
    for (const triangle_order_key& key : triangle_order_) {
        const auto ti = static_cast<std::size_t>(key.index);
        // Skips triangles that the mesh cache left out of its buffers for an index past the
        // vertices; they have no vertices to point at.
        if (ti >= g.triangle_batch.size() || g.triangle_batch[ti] == UINT32_MAX) continue;
        const std::uint32_t batch = g.triangle_batch[ti];
        const std::uint32_t v = g.triangle_first_vertex[ti];
        // A new run starts whenever the batch changes, even back to an earlier one, because
        // merging would break the far-to-near order. Triangles from batches 0, 0, 1, 0 give three
        // runs as batch, first, count: 0, 0, 6, then 1, 6, 3, then 0, 9, 3.
        if (runs_.empty() || runs_.back().batch != batch) {
            runs_.push_back({batch, static_cast<std::uint32_t>(index_scratch_.size()), 0});
        }
        // The mesh cache writes three separate vertices per triangle, so the corners always follow
        // one another.
        index_scratch_.push_back(v);
        index_scratch_.push_back(v + 1);
        index_scratch_.push_back(v + 2);
        runs_.back().count += 3;
    }
    // Orphaned each time: the previous instance's draws may still read the old contents.
    glNamedBufferData(blend_indices_, static_cast<GLsizeiptr>(index_scratch_.size() * sizeof(std::uint32_t)),
                      index_scratch_.data(), GL_STREAM_DRAW);
}

// Draws one instance from the buffers draw_scene prepared earlier through meshes_.get. The caller
// sets the depth mask; this method picks culling, constants, textures and the draw path, and adds
// to both counters.
void dx11_render_driver::draw_instance(const mesh_instance& inst, const mesh& m, const scene& sc, const camera& cam,
                                       bool shadows_active, scene_constants& constants,
                                       std::uint64_t& triangles_drawn, std::uint32_t& drawn) {
    const gpu::gpu_mesh* g = meshes_.find(&m);
    // A mesh whose buffers could not be made is skipped and stays out of the drawn count, while
    // the rest of the scene goes on.
    if (g == nullptr) return;
    if (inst.double_sided) glDisable(GL_CULL_FACE);
    else glEnable(GL_CULL_FACE);
    gpu::fill_instance_constants(constants, sc, inst, m, shadows_active);
    ++drawn;
    const GLuint env = get_gpu_texture(inst.material.env_texture.get());
    const GLuint caustics = get_gpu_texture(inst.material.caustics_texture.get());
    const GLuint shadow = shadows_.directional_map() != 0 ? shadows_.directional_map() : white_texture_;
    auto bind_batch = [&](const gpu::gpu_batch& b) {
        const core::pixel_data* material = nullptr;
        const std::size_t k = b.slot;
        // The first match wins: the slot's raw pointer, the slot's owned texture, the mesh's owned
        // texture, then the mesh's raw pointer. If that last one is null as well, get_gpu_texture
        // returns white.
        if (k < m.material_textures.size() && m.material_textures[k] != nullptr) material = m.material_textures[k];
        else if (k < m.material_texture_owners.size() && m.material_texture_owners[k]) material = m.material_texture_owners[k].get();
        else if (m.texture_owner) material = m.texture_owner.get();
        else material = m.texture;
        glBindTextureUnit(0, get_gpu_texture(material));
        glBindTextureUnit(1, env);
        glBindTextureUnit(2, caustics);
        glBindTextureUnit(3, shadow);
        // constants lives on the CPU and is shared by all instances, so it must be copied to the
        // buffer after fill_instance_constants and before the draw.
        glNamedBufferSubData(constants_buffer_, 0, sizeof(scene_constants), &constants);
        glBindVertexArray(b.vertex_array);
    };
    // The software renderer blends an unlit instance too, so it takes the same ordered path.
    if (inst.alpha < 255 || inst.unlit) {
        order_blended(inst, m, *g, cam);
        for (const index_run& r : runs_) {
            const gpu::gpu_batch& b = g->batches[r.batch];
            // The index buffer binding belongs to the vertex array, so each batch's array must be
            // given the shared buffer before glDrawElements. The glDrawArrays path ignores it.
            glVertexArrayElementBuffer(b.vertex_array, blend_indices_);
            bind_batch(b);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.count), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(static_cast<std::uintptr_t>(r.first) * sizeof(std::uint32_t)));
            triangles_drawn += r.count / 3;
        }
        return;
    }
    for (const gpu::gpu_batch& b : g->batches) {
        bind_batch(b);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(b.vertex_count));
        triangles_drawn += b.vertex_count / 3;
    }
}

// Follows the same age rule for textures as for meshes. last_used is copied from frame_, which
// only grows, so the unsigned difference can't wrap below zero.
void dx11_render_driver::trim_caches() {
    meshes_.trim(frame_, dx11_cache_keep_frames);
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (frame_ - it->second.last_used > dx11_cache_keep_frames) {
            glDeleteTextures(1, &it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// Checks the request on the CPU, then runs draw_scene on the device and times the whole. A
// rejected scene returns before perf is reset, so the caller's earlier figures survive.
render_scene_result dx11_render_driver::render_scene(const core::render_target& target, const camera& cam,
                                                     const scene& sc, render_perf_breakdown* perf) {
    const auto start = std::chrono::steady_clock::now();
    render_scene_result result;
    const core::pixel_data* colour = target.color;
    if (!ready_ || colour == nullptr || colour->pixels == nullptr || target.depth == nullptr ||
        target.depth->values.empty() || colour->width < 1 || colour->height < 1) {
        result.message = error_.empty() ? std::string_view("invalid DX11 scene target") : std::string_view(error_);
        return result;
    }
    // Procedural fragment shaders and the fake-phong image exist only on the CPU: such a scene
    // goes to the software renderer rather than being drawn differently here.
    if (!runtime::gpu_can_shade(sc)) {
        result.message = "DX11 scene needs the software renderer";
        return result;
    }
    if (perf != nullptr) perf->reset();
    const bool ran = device_->run([&] { result = draw_scene(target, cam, sc, perf); });
    // When run reports failure, whatever draw_scene may have written to result is thrown away.
    if (!ran) {
        result = {};
        result.message = "DX11 device lost";
        return result;
    }
    if (!result.ok) return result;
    result.elapsed_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (perf != nullptr) perf->raster_ms += result.elapsed_ms;
    return result;
}

render_scene_result dx11_render_driver::draw_scene(const core::render_target& target, const camera& cam,
                                                   const scene& sc, render_perf_breakdown* perf) {
    render_scene_result result;
    core::pixel_data& colour = *target.color;
    // Raised before the first cache lookup, so everything touched from here on has age 0 when
    // trim_caches runs.
    ++frame_;
    if (!ensure_scene_target(colour.width, colour.height)) {
        result.message = "DX11 scene target upload failed";
        return result;
    }
    // The target starts from the caller's present pixels, so the scene is drawn over them; only
    // depth is cleared.
    if (!scene_target_.upload(colour)) {
        result.message = "DX11 scene target upload failed";
        return result;
    }
    result.gpu_upload = 1;
    glGetError();
    set_scene_state();
    const GLfloat one = 1.0f;
    // A clear obeys the scissor test and the depth mask, so it relies on set_scene_state having
    // just disabled the one and enabled the other. 1 is the farthest depth and marks pixels that
    // nothing covers.
    glClearNamedFramebufferfv(scene_target_.framebuffer, GL_DEPTH, 0, &one);

    scene_constants constants;
    gpu::fill_frame_constants(constants, cam, sc, colour.width, colour.height);

    // Every drawn mesh up to date on the GPU before the shadow passes read them.
    for (const mesh_instance& inst : sc.instances) {
        // The result is ignored on purpose: draw_instance looks the mesh up again and skips it if
        // the build failed. An instance with an index past the mesh list is passed over here and
        // in the culling loop.
        if (inst.mesh_index < sc.meshes.size()) meshes_.get(sc.meshes[inst.mesh_index], frame_);
    }

    gpu::shadow_frame shadows{};
    // One entry per light, starting at -1; all stay at -1 when the shadow passes are skipped. The
    // light upload below reads the list, so it has to come after those passes.
    light_slots_.assign(sc.lights.size(), -1);
    if (sc.active_lighting && sc.shadows && sc.shadow_type == 1) {
        shadows = shadows_.render(sc, meshes_, constants, light_slots_);
    }
    if (!shadows_.upload_lights(sc, light_slots_)) {
        result.message = "DX11 scene light buffer upload failed";
        return result;
    }
    const bool shadows_active = shadows.directional || shadows.point_lights > 0;
    set_scene_state();
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 4, shadows_.light_buffer());
    // bind_batch touches units 0 to 3 only, so this binding holds for the whole scene.
    glBindTextureUnit(5, shadows_.point_cube_array());

    // Visibility and the two lists.
    const camera_basis basis = gpu::scene_camera_basis(cam);
    opaque_.clear();
    blended_.clear();
    opaque_.reserve(sc.instances.size());
    blended_.reserve(sc.instances.size());
    std::uint64_t submitted = 0;
    for (const mesh_instance& inst : sc.instances) {
        if (inst.mesh_index >= sc.meshes.size()) continue;
        // Counted before culling, so triangles_total includes instances that are never drawn.
        submitted += sc.meshes[inst.mesh_index].triangles.size();
        const auto t0 = std::chrono::steady_clock::now();
        const bool visible = box_visible(inst.world_bounds, basis, cam, colour.width, colour.height);
        if (perf != nullptr) {
            perf->culling_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        }
        if (!visible) continue;
        (inst.alpha == 255 ? opaque_ : blended_).push_back(&inst);
    }
    result.stats.meshes_total = static_cast<std::uint32_t>(sc.instances.size());

    // Stable sorts by distance along the view: opaque near to far, blended far to near.
    core::vec3 f = cam.target - cam.position;
    const float flen = std::sqrt(core::dot(f, f));
    // If target and position coincide there is no view direction; the zero vector makes every key
    // 0, and the stable sort then keeps scene order.
    f = flen > 0.0f ? core::vec3{f.x / flen, f.y / flen, f.z / flen} : core::vec3{0.0f, 0.0f, 0.0f};
    // Sorts through keyed_ so that each distance is computed once. For a camera at the origin
    // looking along z and instances at z = 5, 2 and 9, ascending order gives 2, 5, 9 and
    // descending gives 9, 5, 2.
    auto sort_list = [&](std::vector<const mesh_instance*>& list, bool ascending) {
        keyed_.clear();
        for (const mesh_instance* inst : list) {
            keyed_.emplace_back(core::dot(inst->transform.position - cam.position, f), inst);
        }
        std::stable_sort(keyed_.begin(), keyed_.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? a.first < b.first : a.first > b.first;
        });
        for (std::size_t i = 0; i < list.size(); ++i) list[i] = keyed_[i].second;
    };
    sort_list(opaque_, true);
    sort_list(blended_, false);
    // An unlit instance at full alpha blends in the software renderer: it is drawn without
    // depth writes after the opaque ones, in its near-to-far place, ahead of the blended list.
    const auto first_unlit = std::stable_partition(opaque_.begin(), opaque_.end(),
                                                   [](const mesh_instance* inst) { return !inst->unlit; });

    std::uint64_t triangles_drawn = 0;
    std::uint32_t drawn = 0;
    for (auto it = opaque_.begin(); it != first_unlit; ++it) {
        draw_instance(**it, sc.meshes[(*it)->mesh_index], sc, cam, shadows_active, constants, triangles_drawn, drawn);
    }
    const std::uint64_t opaque_triangles = triangles_drawn;
    // Blended surfaces still test against opaque depth but no longer write their own, so one of
    // them can't hide another drawn later. It also means the depth read back below holds lit,
    // full-alpha geometry alone.
    glDepthMask(GL_FALSE);
    for (auto it = first_unlit; it != opaque_.end(); ++it) {
        draw_instance(**it, sc.meshes[(*it)->mesh_index], sc, cam, shadows_active, constants, triangles_drawn, drawn);
    }
    for (const mesh_instance* inst : blended_) {
        draw_instance(*inst, sc.meshes[inst->mesh_index], sc, cam, shadows_active, constants, triangles_drawn, drawn);
    }
    // Puts the mask and bindings back so that later GL work doesn't inherit them.
    glDepthMask(GL_TRUE);
    for (GLuint unit = 0; unit < 6; ++unit) glBindTextureUnit(unit, 0);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 4, 0);
    glBindVertexArray(0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (glGetError() != GL_NO_ERROR) {
        result.message = "DX11 scene draw failed";
        return result;
    }

    if (!scene_target_.read_back(colour)) {
        result.message = "DX11 scene color readback failed";
        return result;
    }
    result.gpu_readback = 1;

    core::float_data& depth = *target.depth;
    const std::size_t count = static_cast<std::size_t>(colour.width) * colour.height;
    // Depth is copied only into an image of the same size with enough room. Otherwise the step is
    // skipped, depth keeps its old values and the scene still counts as rendered.
    if (depth.width == colour.width && depth.height == colour.height && depth.values.size() >= count) {
        depth_scratch_.resize(count);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_target_.framebuffer);
        glReadPixels(0, 0, colour.width, colour.height, GL_DEPTH_COMPONENT, GL_FLOAT, depth_scratch_.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        if (glGetError() != GL_NO_ERROR) {
            result.message = "DX11 scene depth readback failed";
            return result;
        }
        const float near = std::max(cam.near, 0.001f);
        for (std::size_t i = 0; i < count; ++i) {
            const float d = depth_scratch_[i];
            // Turns the stored 0 to 1 depth back into distance along the view: 0 gives near, and
            // with near = 1 a value of 0.9 gives 10000 / (10000 - 8999.1), about 9.99. Values from
            // 0.999999 up, including cleared pixels, become infinity, and the floor on the divisor
            // prevents a division by zero.
            depth.values[i] = d >= 0.999999f ? std::numeric_limits<float>::infinity()
                                             : near * 10000.0f / std::max(10000.0f - (10000.0f - near) * d, 0.000001f);
        }
    }
    // Comes after the last draw and read-back. The returns above skip it, so a failed scene trims
    // nothing and old entries wait for the next good one.
    trim_caches();

    result.ok = true;
    // Totals are summed in 64 bits and capped here, so a huge scene reports the largest 32-bit
    // value instead of wrapping to a small one.
    result.stats.triangles_total = static_cast<std::uint32_t>(std::min<std::uint64_t>(submitted, UINT32_MAX));
    result.stats.triangles_rendered = static_cast<std::uint32_t>(std::min<std::uint64_t>(triangles_drawn, UINT32_MAX));
    result.stats.meshes_rendered = drawn;
    result.message = "DX11 3D scene rendered";
    if (perf != nullptr) {
        add_count(perf->opaque_commands, opaque_triangles);
        // opaque_triangles was noted before the unlit instances were drawn, so their triangles
        // count as transparent.
        add_count(perf->transparent_commands, triangles_drawn - opaque_triangles);
        add_count(perf->transparent_instances, blended_.size());
        // One job per shadowed point light plus one for the directional map: two point lights and
        // a directional light make 3.
        add_count(perf->shadow_map_jobs, static_cast<std::uint64_t>(shadows.point_lights + (shadows.directional ? 1 : 0)));
    }
    return result;
}

}  // namespace

// Returns a driver even when its pipeline could not be built; the failure shows up in the results
// of its render calls and in probe_dx11_render_driver.
std::unique_ptr<render_driver> make_dx11_render_driver(const runtime::dx11_device* device) {
    return std::make_unique<dx11_render_driver>(device, gpu::scene_vertex_source(), gpu::scene_pixel_source());
}

// Replaces the vertex and pixel stages only; the geometry stage remains the built-in one, so the
// sources given must fit its inputs and outputs.
std::unique_ptr<render_driver> make_dx11_render_driver(const runtime::dx11_device* device, const char* vertex_source,
                                                       const char* pixel_source) {
    return std::make_unique<dx11_render_driver>(device, vertex_source, pixel_source);
}

// The driver class is local to this file, so this is how other code reaches probe(). Any other
// kind of driver yields a default-constructed result.
dx11_driver_probe probe_dx11_render_driver(const render_driver& driver) {
    if (const auto* d = dynamic_cast<const dx11_render_driver*>(&driver)) return d->probe();
    return {};
}

}  // namespace velmar::gamedev::renderer
