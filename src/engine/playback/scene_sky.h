#pragma once

#include <memory>
#include <optional>

#include "core/pixel_data.h"
#include "engine/effects/native_sky.h"
#include "engine/effects/procedural_sky_frame.h"
#include "engine/project/scene_settings.h"
#include "engine/timeline/evaluated_scene_state.h"

namespace velmar::gamedev::engine::assets {
class resource_manager;
}

namespace velmar::gamedev::engine::playback {

struct runtime_context;
struct owned_sky_snapshot;
class sky_picture_cache;

// The environment image of the state's sky, empty unless the sky is enabled
// and lights the environment or the ambient: a panorama texture as it is; a
// cube map or the procedural sky rendered into `cache` when its key changed
// (a cube map with a missing or empty face leaves the cache alone). The
// pointer shares ownership with the snapshot, so it outlives a cache change.
std::shared_ptr<const core::pixel_data> make_sky_snapshot(const evaluated_scene_state& state,
                                                          const assets::resource_manager& resources,
                                                          std::shared_ptr<owned_sky_snapshot>& cache);

// Draws the sky background of the state's scene through the context's camera:
// the panorama or the six faces are looked up and handed to the native sky,
// which decides whether and how to draw. With a cache, a texture sky seen
// through a still view is copied from the picture kept there.
void draw_scene_sky(core::pixel_data* target, const evaluated_scene_state& state, const runtime_context& context,
                    double t, sky_picture_cache* cache = nullptr);

// Whether begin_scene_sky hands the sky of the state's scene to the renderer's tiles.
bool scene_sky_in_tiles(const core::pixel_data* target, const evaluated_scene_state& state,
                        const runtime_context& context);

// The sky behind a 3D picture about to be drawn into target: the procedural sky on the CPU is set
// up in `tiles` and handed back for the renderer to paint in its tile jobs (same bytes as
// draw_scene_sky); any other sky is drawn at once by draw_scene_sky and null comes back.
const renderer::frame_background* begin_scene_sky(core::pixel_data* target, const evaluated_scene_state& state,
                                                  const runtime_context& context, double t, sky_picture_cache* cache,
                                                  std::optional<procedural_sky_background>& tiles);

}  // namespace velmar::gamedev::engine::playback
