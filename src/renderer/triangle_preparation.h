#pragma once

#include <memory>

#include "core/pixel_data.h"
#include "core/render_target.h"
#include "renderer/camera.h"
#include "renderer/fragment_shader.h"
#include "renderer/geometry/mesh.h"
#include "renderer/material_state.h"
#include "renderer/prepared_triangle_work.h"
#include "renderer/scene.h"

namespace velmar::gamedev::renderer {

// Turns a view-space triangle into a command: floors z just before the near
// plane, applies vertex fog, projects to the target's viewport and computes
// the pixel bounds. The per-pixel fields stay at their defaults. False when
// the target cannot be drawn into or the bounds are unusable. The command
// points at `material`: it must outlive the command's drawing.
bool prepare_triangle_work(const core::render_target& target, const camera& cam, const scene& s,
                           const vertex_pcu& a, const vertex_pcu& b, const vertex_pcu& c,
                           const core::pixel_data* texture, const std::shared_ptr<const core::pixel_data>& texture_owner,
                           const fragment_shader* shader, const material_state& material, bool blended,
                           prepared_triangle_work& out);

// The same with the target's projection worked out once by the caller (see
// viewport_projection); the per-triangle loops use this form.
bool prepare_triangle_work(const core::render_target& target, const camera& cam,
                           const core::screen_projection& projection, const scene& s, const vertex_pcu& a,
                           const vertex_pcu& b, const vertex_pcu& c, const core::pixel_data* texture,
                           const std::shared_ptr<const core::pixel_data>& texture_owner,
                           const fragment_shader* shader, const material_state& material, bool blended,
                           prepared_triangle_work& out);

// The projection prepare_triangle_work uses for the target's viewport.
core::screen_projection viewport_projection(const core::render_target& target, const camera& cam);

// Whether a world box can show in a width x height view. Invalid boxes count as visible.
bool aabb_in_view(const aabb& box, const camera& cam, int width, int height);

}  // namespace velmar::gamedev::renderer
