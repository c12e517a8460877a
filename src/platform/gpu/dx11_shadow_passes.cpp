/*
 * Supplies the shared shadow map code with geometry, through a callback that draws one instance
 * from the mesh cache's vertex arrays.
 */
#include "platform/gpu/dx11_shadow_passes.h"

#include "platform/gpu/gl_api.h"
#include "platform/gpu/gpu_scene_shading.h"

namespace velmar::gamedev::renderer::gpu {

shadow_frame dx11_shadow_passes::render(const scene& sc, const gpu_mesh_cache& meshes, scene_constants& frame,
                                        std::vector<int>& slots) {
    auto& rows = *reinterpret_cast<runtime::gpu_scene_constants*>(&frame.rows[0][0]);
    return maps_.render(
        sc,
        [&](const mesh_instance& inst) {
            if (inst.mesh_index >= sc.meshes.size()) return;
            const gpu_mesh* m = meshes.find(&sc.meshes[inst.mesh_index]);
            // A mesh without a cache entry is skipped, so it has to be in the cache before this
            // pass to cast a shadow.
            if (m == nullptr) return;
            for (const gpu_batch& b : m->batches) {
                glBindVertexArray(b.vertex_array);
                glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(b.vertex_count));
            }
        },
        rows, slots);
}

}  // namespace velmar::gamedev::renderer::gpu
