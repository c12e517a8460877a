#pragma once

#include "renderer/queued_render_backend.h"

namespace velmar::gamedev::renderer {

// Queues the frame; at end_frame draws all opaque commands, then all blended ones.
class single_thread_command_render_backend final : public queued_render_backend {
public:
    single_thread_command_render_backend(int min_opaque, int min_blended);
    scene_stats end_frame() override;
};

}  // namespace velmar::gamedev::renderer
