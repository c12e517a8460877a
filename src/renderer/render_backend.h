#pragma once

#include <cstddef>
#include <memory>

#include "core/render_backend_settings.h"
#include "core/render_target.h"
#include "renderer/camera.h"
#include "renderer/frame_background.h"
#include "renderer/prepared_triangle_work.h"
#include "renderer/render_perf_breakdown.h"
#include "renderer/scene.h"

namespace velmar::gamedev::renderer {

// What a back end draws into during one frame. The back end keeps a pointer
// to it from begin_frame to end_frame, so it must outlive the frame.
struct render_backend_context {
    core::render_target* target = nullptr;
    const renderer::camera* camera = nullptr;
    render_perf_breakdown* perf = nullptr;  // may be null
    // Painted under the geometry by the back end itself; set only when paints_background said so.
    const frame_background* background = nullptr;
};

// Receives a frame's triangle commands and decides when, in which order and
// on which threads they are drawn. Made per frame; used once.
class render_backend {
public:
    virtual ~render_backend() = default;
    virtual void begin_frame(const render_backend_context& context) = 0;
    virtual void reserve(std::size_t opaque, std::size_t blended) = 0;
    virtual void submit(const prepared_triangle_work& command) = 0;
    // As submit for each of `count` commands in order, each with `blended` as its flag; the
    // caller keeps them alive and unchanged until end_frame, so a back end may keep pointers.
    virtual void submit_kept(const prepared_triangle_work* commands, std::size_t count, bool blended);
    // Draws what is still queued; fills only triangles_rendered of the result.
    virtual scene_stats end_frame() = 0;
    // Whether end_frame would paint this background into the target itself, before the geometry
    // of each part it draws (otherwise the caller paints it first).
    virtual bool paints_background(const frame_background& background, const core::render_target& target) const;

    // A back end may draw its frame as items of a pool job the caller runs anyway, instead of a
    // job of its own in end_frame: after begin_frame, staged_items() says how many items at most
    // (0: it cannot) and staged_threads() how many pool threads it would want for them. Once the
    // last command is submitted, stage() runs once (on any thread), then draw_staged(i) for every
    // i below staged_items() (on any threads, stage() seen by all), and end_frame() last, on the
    // caller's thread. The pixels are those of end_frame alone.
    virtual int staged_items() const;
    virtual int staged_threads() const;
    virtual void stage();
    virtual void draw_staged(int item);
};

// A new back end for the (normalised) settings; an estimate of 0 always gives
// the immediate one, and parallel tiles fall back to the command queue below
// min_parallel_commands.
std::unique_ptr<render_backend> make_render_backend(const render_backend_settings& settings,
                                                    std::size_t estimated_commands);

// Room for one back end of any kind, so a frame can make its own without the heap. A back end
// made here lives until the next make or reset, or until the slot goes.
class render_backend_slot {
public:
    render_backend_slot() = default;
    ~render_backend_slot() { reset(); }
    render_backend_slot(const render_backend_slot&) = delete;
    render_backend_slot& operator=(const render_backend_slot&) = delete;

    // What make_render_backend would give, built in the slot (after the one held is destroyed).
    render_backend* make(const render_backend_settings& settings, std::size_t estimated_commands);
    void reset();

private:
    alignas(64) unsigned char storage[1024];
    render_backend* held = nullptr;
};

// Counts a command's fragment callback and material kind into `perf`.
void record_command_shading_statistics(const prepared_triangle_work& command, render_perf_breakdown& perf);

}  // namespace velmar::gamedev::renderer
