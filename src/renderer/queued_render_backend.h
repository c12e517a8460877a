#pragma once

#include <chrono>

#include "renderer/render_backend.h"
#include "renderer/render_command_lists.h"

namespace velmar::gamedev::renderer {

// What the command and tile back ends share: the queue of commands (copies, or
// pointers to commands the submitter keeps), the frame's context and the
// bookkeeping around them. A back end lives for one frame, so its command
// storage is handed on to the next back end made on the same thread: a steady
// frame then queues without allocating.
class queued_render_backend : public render_backend {
public:
    queued_render_backend(int min_opaque, int min_blended);
    ~queued_render_backend() override;
    queued_render_backend(const queued_render_backend&) = delete;
    queued_render_backend& operator=(const queued_render_backend&) = delete;

    void begin_frame(const render_backend_context& context) override;
    void reserve(std::size_t opaque, std::size_t blended) override;
    void submit(const prepared_triangle_work& command) override;
    void submit_kept(const prepared_triangle_work* commands, std::size_t count, bool blended) override;

protected:
    using clock = std::chrono::steady_clock;
    static double elapsed_ms(clock::time_point from, clock::time_point to);

    // Begun, a drawable target, and something queued.
    bool ready_to_draw() const;
    // Command counts, capacity, peak and growth into the breakdown.
    void record_command_statistics(render_perf_breakdown& perf) const;
    // Ends the frame: counts what was drawn and forgets the context.
    scene_stats finish_frame(bool drew);

    const render_backend_context* context = nullptr;
    render_command_lists lists;
    scene_stats stats{};
    int min_opaque_capacity = 0;
    int min_blended_capacity = 0;
    bool drawn_once = false;
};

}  // namespace velmar::gamedev::renderer
