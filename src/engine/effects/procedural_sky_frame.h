#pragma once

#include <atomic>

#include "core/float_data.h"
#include "core/pixel_data.h"
#include "core/vec3.h"
#include "engine/assets/celestial_cloud_lanes.h"
#include "engine/assets/celestial_shading.h"
#include "engine/effects/cubemap_sky_row.h"
#include "engine/project/scene_settings.h"
#include "renderer/camera.h"
#include "renderer/frame_background.h"

namespace velmar::gamedev::engine::playback {

// The procedural sky of one frame through the camera, its per-frame values worked out once. Each
// sample fills a step x step block (step 2 on frames of 180000 pixels or more), so any split into
// rectangles whose left and top edges are multiples of the step gives the same bytes.
struct procedural_sky_frame {
    core::pixel_data* target = nullptr;
    int step = 1;
    sky_view_rays rays{};
    float time = 0.0f;
    celestial::prepared_sky sky{};  // without clouds under a cloud dome
    celestial::sky_row_setup rows{};  // of `sky` at `time`
    bool dome = false;
    core::vec3 dome_origin{};
    float dome_origin_term = 0.0f;
    float exposure = 0.0f;
    celestial::params dome_params{};

    // Rows of samples [first_group, end_group) (a group is `step` rows) between columns x0 (a
    // multiple of the step) and x1.
    void shade(int first_group, int end_group, int x0, int x1) const;
};

// The sky's values for a frame into `target` (with pixels).
procedural_sky_frame make_procedural_sky_frame(core::pixel_data* target, const renderer::camera& camera,
                                               const scene_settings& settings, double time);

// The procedural sky handed to the 3D renderer as the frame's background, painted a tile at a
// time in the tiles' own jobs.
class procedural_sky_background final : public renderer::frame_background {
public:
    explicit procedural_sky_background(const procedural_sky_frame& frame) : frame_(frame) {}
    void paint(const core::viewport_rect& rect) const override;
    int alignment() const override { return frame_.step; }
    // Each paint also sets its rectangle of `depth` (of the target's size) to `far`: the frame's
    // depth is cleared a tile at a time, just before the tile's geometry tests it.
    void clear_depth(core::float_data* depth, float far) {
        depth_ = depth;
        far_ = far;
    }
    // Whether any rectangle was painted.
    bool painted() const { return painted_.load(std::memory_order_relaxed); }

private:
    procedural_sky_frame frame_;
    core::float_data* depth_ = nullptr;
    float far_ = 0.0f;
    mutable std::atomic<bool> painted_{false};
};

}  // namespace velmar::gamedev::engine::playback
