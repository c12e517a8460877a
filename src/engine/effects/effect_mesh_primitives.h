#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "core/float_data.h"
#include "core/pixel_data.h"
#include "core/vec3.h"
#include "engine/effects/procedural_effect.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::engine::playback {

// A screen vertex a triangle may be drawn from: x and y within 2^24 pixels
// (beyond it whole pixels are lost) and a finite depth.
inline bool usable_screen_vertex(const core::vec3& s) {
    constexpr float limit = 16777216.0f;
    return std::fabs(s.x) <= limit && std::fabs(s.y) <= limit && std::isfinite(s.z);
}

// A depth-tested, perspective-correct triangle into the context's target.
// s0..s2 are screen vertices (x, y in pixels, z the view depth), m0..m2 the
// mesh vertices whose uv and colour they carry. Each pixel takes the nearest
// texel (white without a texture) times the vertex colour and brightness,
// alpha texel alpha times `alpha`; it is mixed over the destination by that
// alpha but always stored opaque with its depth, so an alpha-0 fragment
// still hides what is drawn behind it later. `depth` holds one value per
// target pixel (smaller is nearer); a shorter buffer draws nothing, and so
// does a vertex that is not finite or lies beyond 2^24 pixels.
void fill_textured_triangle_depth(const procedural_effect_context& context, core::float_values& depth,
                                  core::vec3 s0, core::vec3 s1, core::vec3 s2, const renderer::vertex_pcu& m0,
                                  const renderer::vertex_pcu& m1, const renderer::vertex_pcu& m2,
                                  std::shared_ptr<const core::pixel_data> texture, float brightness, float alpha);

// This thread's depth buffer for one picture of w x h (both above 0), every value `far`: kept
// between pictures, so a picture allocates nothing once it has grown. One picture at a time.
core::float_data& picture_depth_room(int w, int h, float far);

// Per-vertex scratch of draw_mesh_particles; one per render serves every
// particle, so a frame allocates it once.
struct mesh_particle_scratch {
    std::vector<core::vec3> view;
    std::vector<core::vec3> screen;
};

// One instance of a mesh, normalised to unit size around the centre of its
// bounds (which always include the origin), scaled, rotated about x, then y,
// then z, moved to `position` (view space: x right, y down, z away) and
// projected with `focal` about the target centre. Each triangle is lit flat
// by a point light (a face is lit when its cross-product normal points away
// from the light) and drawn with fill_textured_triangle_depth; triangles
// with an index out of range are skipped. No back-face culling.
void draw_mesh_particles(const procedural_effect_context& context, core::float_values& depth,
                         const renderer::mesh& mesh, const core::vec3& position, float scale,
                         const core::vec3& rotation, float focal, const core::vec3& light, float ambient,
                         float diffuse, float specular, float alpha);
void draw_mesh_particles(const procedural_effect_context& context, core::float_values& depth,
                         const renderer::mesh& mesh, const core::vec3& position, float scale,
                         const core::vec3& rotation, float focal, const core::vec3& light, float ambient,
                         float diffuse, float specular, float alpha, mesh_particle_scratch& scratch);

}  // namespace velmar::gamedev::engine::playback
