/*
 * Queues a frame's triangle commands as two lists of pointers, opaque and blended, for a derived
 * back end to draw. begin_frame stores the context and empties the lists, submit and submit_kept
 * append to them, and finish_frame drops the context, after which submissions are ignored until
 * the next begin_frame. Emptied vectors pass from a destroyed back end to the next one built on
 * that thread through spare_lists.
 */
#include "renderer/queued_render_backend.h"

#include <algorithm>

#include "renderer/drawable_target.h"

namespace velmar::gamedev::renderer {

namespace {

// Emptied command vectors of the last back end destroyed on this thread.
thread_local render_command_lists spare_lists;

}  // namespace

queued_render_backend::queued_render_backend(int min_opaque, int min_blended)
    : min_opaque_capacity(std::max(min_opaque, 0)), min_blended_capacity(std::max(min_blended, 0)) {
    // Moving takes the room out of spare_lists, so a second back end alive on the same thread
    // starts without any instead of sharing it.
    lists.opaque = std::move(spare_lists.opaque);
    lists.blended = std::move(spare_lists.blended);
    lists.copies = std::move(spare_lists.copies);
    lists.opaque.clear();
    lists.blended.clear();
    lists.copies.clear();
}

queued_render_backend::~queued_render_backend() {
    // Release the copies' textures and lights now; keep only the room.
    lists.opaque.clear();
    lists.blended.clear();
    lists.copies.clear();
    // A list is handed back only when it has more room than the spare: a capacity of 4096 replaces
    // a spare of 1024, one of 512 does not.
    if (lists.opaque.capacity() > spare_lists.opaque.capacity()) spare_lists.opaque = std::move(lists.opaque);
    if (lists.blended.capacity() > spare_lists.blended.capacity()) spare_lists.blended = std::move(lists.blended);
    if (lists.copies.blocks.size() > spare_lists.copies.blocks.size()) spare_lists.copies = std::move(lists.copies);
}

double queued_render_backend::elapsed_ms(clock::time_point from, clock::time_point to) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count()) / 1000000.0;
}

void queued_render_backend::begin_frame(const render_backend_context& ctx) {
    context = &ctx;
    lists.opaque.clear();
    lists.blended.clear();
    lists.copies.clear();
    lists.peak_commands = 0;
    lists.growth_count = 0;
    stats = {};
}

void queued_render_backend::reserve(std::size_t opaque, std::size_t blended) {
    const std::size_t before = lists.capacity();
    lists.opaque.reserve(std::max(opaque, static_cast<std::size_t>(min_opaque_capacity)));
    lists.blended.reserve(std::max(blended, static_cast<std::size_t>(min_blended_capacity)));
    // One call counts as one growth, even when both lists had to grow.
    if (lists.capacity() > before) ++lists.growth_count;
}

void queued_render_backend::submit(const prepared_triangle_work& command) {
    if (context == nullptr) return;
    const std::size_t before = lists.capacity();
    // The caller's command may be gone after this call, so the list points at the copy. A block is
    // reserved for 1024 commands and never filled beyond that, so earlier pointers stay valid.
    const prepared_triangle_work* copy = lists.copies.add(command);
    (command.blended ? lists.blended : lists.opaque).push_back(copy);
    lists.peak_commands = std::max(lists.peak_commands, lists.size());
    if (lists.capacity() > before) ++lists.growth_count;
}

// The `blended` argument alone picks the list; the commands' own flags are not read here.
void queued_render_backend::submit_kept(const prepared_triangle_work* commands, std::size_t count, bool blended) {
    if (context == nullptr || count == 0) return;
    const std::size_t before = lists.capacity();
    std::vector<const prepared_triangle_work*>& list = blended ? lists.blended : lists.opaque;
    const std::size_t start = list.size();
    list.resize(start + count);
    const prepared_triangle_work** out = list.data() + start;
    for (std::size_t i = 0; i < count; ++i) out[i] = commands + i;
    lists.peak_commands = std::max(lists.peak_commands, lists.size());
    if (lists.capacity() > before) ++lists.growth_count;
}

bool queued_render_backend::ready_to_draw() const {
    if (context == nullptr || context->target == nullptr || context->camera == nullptr) return false;
    return drawable_target(*context->target) && lists.size() > 0;
}

void queued_render_backend::record_command_statistics(render_perf_breakdown& perf) const {
    add_count(perf.command_count, lists.size());
    perf.peak_commands = std::max(perf.peak_commands, clamp_count(static_cast<std::uint64_t>(lists.peak_commands)));
    add_count(perf.command_capacity, lists.capacity());
    add_count(perf.command_growth, lists.growth_count);
    // Growth counts as steady only once this object has finished a frame that drew; until then it
    // is warm-up.
    add_count(drawn_once ? perf.command_growth_steady : perf.command_growth_warm, lists.growth_count);
}

scene_stats queued_render_backend::finish_frame(bool drew) {
    if (drew) {
        drawn_once = true;
        // A frame that did not draw keeps the zero set by begin_frame.
        stats.triangles_rendered = static_cast<std::uint32_t>(std::min<std::size_t>(lists.size(), UINT32_MAX));
    }
    context = nullptr;
    return stats;
}

}  // namespace velmar::gamedev::renderer
