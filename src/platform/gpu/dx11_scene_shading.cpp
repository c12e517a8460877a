/*
 * Forwards the driver's scene shading calls to the shared runtime code, which supplies the shader
 * sources and fills the constant rows.
 */
#include "platform/gpu/dx11_scene_shading.h"


#include "platform/gpu/gpu_scene_shading.h"

namespace velmar::gamedev::renderer::gpu {

static_assert(sizeof(scene_constants) == sizeof(runtime::gpu_scene_constants), "the same rows");

namespace {

// Both records are treated as the same bytes. The size check above cannot see the order of the
// rows, so a row moved in one record must be moved in the other.
runtime::gpu_scene_constants& rows_of(scene_constants& c) {
    return *reinterpret_cast<runtime::gpu_scene_constants*>(&c.rows[0][0]);
}

}  // namespace

const char* scene_vertex_source() { return runtime::gpu_scene_vertex_source(); }
const char* scene_geometry_source() { return runtime::gpu_scene_geometry_source(); }
const char* scene_pixel_source() { return runtime::gpu_scene_fragment_source(); }

camera_basis scene_camera_basis(const camera& cam) { return make_camera_basis(cam); }

// 60 is taken as degrees and gives about 1.047, while 1.2 is returned unchanged.
float scene_fov_radians(float fov) { return fov > 3.14159f ? fov * 3.14159265f / 180.0f : fov; }

void fill_frame_constants(scene_constants& c, const camera& cam, const scene& sc, int width, int height) {
    runtime::fill_gpu_scene_frame(rows_of(c), cam, sc, width, height);
}

void fill_instance_constants(scene_constants& c, const scene& sc, const mesh_instance& instance, const mesh&,
                             bool shadows_active) {
    runtime::fill_gpu_scene_instance(rows_of(c), sc, instance, shadows_active);
}

}  // namespace velmar::gamedev::renderer::gpu
