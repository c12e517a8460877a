/*
 * Picks a back end from the normalised settings and an estimated command count, then builds it on
 * the heap or inside a slot. Both ways go through build_backend, which passes the chosen type and
 * its constructor arguments to a callable, so the choice is made in one place. The rest is the
 * default behaviour of back ends that override nothing, and the per-command shading counts.
 */
#include "renderer/render_backend.h"

#include <new>
#include <type_traits>

#include "renderer/legacy_immediate_render_backend.h"
#include "renderer/single_thread_command_render_backend.h"
#include "renderer/single_thread_tile_render_backend.h"

namespace velmar::gamedev::renderer {

namespace {

// Chooses the back end for the settings and hands its type and constructor arguments to `build`.
template <class Build>
auto build_backend(const render_backend_settings& requested, std::size_t estimated_commands, Build&& build) {
    using immediate = std::type_identity<legacy_immediate_render_backend>;
    using command = std::type_identity<single_thread_command_render_backend>;
    const render_backend_settings s = normalize_render_backend_settings(requested);
    if (estimated_commands == 0) return build(immediate{});
    switch (s.mode) {
    case single_thread_command:
        return build(command{}, s.min_opaque_capacity, s.min_blended_capacity);
    case single_thread_tile:
        return build(std::type_identity<single_thread_tile_render_backend>{}, s.min_opaque_capacity,
                     s.min_blended_capacity, s.min_tile_capacity, s.tile_width, s.tile_height);
    case parallel_tile:
        // With a minimum of 500, an estimate of 499 takes the command queue and 500 takes the
        // parallel tiles; a minimum of 0 turns the check off.
        if (s.min_parallel_commands > 0 && estimated_commands < static_cast<std::size_t>(s.min_parallel_commands)) {
            return build(command{}, s.min_opaque_capacity, s.min_blended_capacity);
        }
        return build(std::type_identity<parallel_tile_render_backend>{}, s.min_opaque_capacity, s.min_blended_capacity,
                     s.min_tile_capacity, s.tile_width, s.tile_height, s.worker_count);
    default:
        return build(immediate{});
    }
}

}  // namespace

std::unique_ptr<render_backend> make_render_backend(const render_backend_settings& requested,
                                                    std::size_t estimated_commands) {
    // The return type must be spelled out: build_backend deduces one type for all its branches,
    // and each make_unique call here yields a different one.
    return build_backend(requested, estimated_commands, [](auto type, auto... args) -> std::unique_ptr<render_backend> {
        return std::make_unique<typename decltype(type)::type>(args...);
    });
}

render_backend* render_backend_slot::make(const render_backend_settings& requested, std::size_t estimated_commands) {
    // The old back end must go first because the new one is built in the same bytes. This also
    // leaves held null if the constructor throws, so a later reset does not destroy a half-built
    // object.
    reset();
    held = build_backend(requested, estimated_commands, [this](auto type, auto... args) -> render_backend* {
        using backend = typename decltype(type)::type;
        static_assert(sizeof(backend) <= sizeof(storage) && alignof(backend) <= 64, "the slot is too small");
        return new (storage) backend(args...);
    });
    return held;
}

void render_backend_slot::reset() {
    if (held == nullptr) return;
    // Placement new built the object in storage, so only the virtual destructor runs and no memory
    // is freed.
    held->~render_backend();
    held = nullptr;
}

void render_backend::submit_kept(const prepared_triangle_work* commands, std::size_t count, bool) {
    for (std::size_t i = 0; i < count; ++i) submit(commands[i]);
}

bool render_backend::paints_background(const frame_background&, const core::render_target&) const { return false; }

// With 0 items the whole frame is drawn in end_frame, which is why the default stage and
// draw_staged can be empty.
int render_backend::staged_items() const { return 0; }

int render_backend::staged_threads() const { return 0; }

void render_backend::stage() {}

void render_backend::draw_staged(int) {}

void record_command_shading_statistics(const prepared_triangle_work& command, render_perf_breakdown& perf) {
    if (command.shader != nullptr) {
        add_count(perf.shader_commands, 1);
        add_count(perf.callback_commands, 1);
    }
    const material_state& m = *command.material;
    if (!m.applies()) return;
    add_count(perf.shader_commands, 1);
    switch (m.shader_kind) {
    case 1:
        add_count(perf.callback_commands, 1);
        break;
    case 2:
        add_count(perf.env_commands, 1);
        break;
    case 3:
        add_count(perf.bump_commands, 1);
        // Kind 3 adds one hit or one miss: a hit needs bump heights that are both present and
        // valid.
        add_count(m.bump_heights && m.bump_heights->is_valid() ? perf.bump_cache_hits : perf.bump_cache_misses, 1);
        break;
    default:
        break;
    }
}

}  // namespace velmar::gamedev::renderer
