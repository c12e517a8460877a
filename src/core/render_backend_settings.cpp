/*
 * Keeps one process-wide group of renderer settings behind a mutex, plus an optional override for
 * each thread that needs no lock. Settings are clamped on the way in by both the setter and the
 * scoped override. A lookup returns a copy, from the override if the thread has one.
 */
#include "core/render_backend_settings.h"

#include <algorithm>
#include <mutex>

namespace velmar::gamedev::renderer {

namespace {

// Guards process_settings; both its reader and its writer take it, so no thread sees a
// half-written group.
std::mutex settings_mutex;
// The process starts on the parallel tile back end.
render_backend_settings process_settings{parallel_tile, 32, 32, 0, 64, 64, 16, 64};

thread_local render_backend_settings thread_override;
thread_local bool thread_override_active = false;

render_backend_settings read_process_settings() {
    std::lock_guard<std::mutex> lock(settings_mutex);
    return process_settings;
}

}  // namespace

// Out-of-range values move to the nearest bound: a tile width of 0 becomes 1, and 100 workers
// become 64.
render_backend_settings normalize_render_backend_settings(const render_backend_settings& s) {
    render_backend_settings n = s;
    n.tile_width = std::clamp(s.tile_width, 1, 512);
    n.tile_height = std::clamp(s.tile_height, 1, 512);
    n.worker_count = std::clamp(s.worker_count, 0, 64);
    n.min_parallel_commands = std::clamp(s.min_parallel_commands, 0, 1000000);
    n.min_opaque_capacity = std::clamp(s.min_opaque_capacity, 0, 1000000);
    n.min_blended_capacity = std::clamp(s.min_blended_capacity, 0, 1000000);
    n.min_tile_capacity = std::clamp(s.min_tile_capacity, 0, 1000000);
    return n;
}

void set_render_backend_settings(const render_backend_settings& settings) {
    const render_backend_settings n = normalize_render_backend_settings(settings);
    std::lock_guard<std::mutex> lock(settings_mutex);
    process_settings = n;
}

// An override replaces the whole group; fields are not merged with the process-wide ones.
render_backend_settings effective_render_backend_settings() {
    if (thread_override_active) return thread_override;
    return read_process_settings();
}

scoped_render_backend_settings::scoped_render_backend_settings(const render_backend_settings& wanted)
    : previous(effective_render_backend_settings()), previous_active(thread_override_active) {
    thread_override = normalize_render_backend_settings(wanted);
    thread_override_active = true;
}

// With no outer override only the flag is cleared, so the thread sees the process-wide settings as
// they are now, not the copy saved at construction.
scoped_render_backend_settings::~scoped_render_backend_settings() {
    if (previous_active)
        thread_override = previous;
    else
        thread_override_active = false;
}

const char* render_backend_mode_name(int mode) {
    switch (mode) {
        case legacy_immediate: return "legacy_immediate";
        case single_thread_command: return "single_thread_command";
        case single_thread_tile: return "single_thread_tile";
        case parallel_tile: return "parallel_tile";
        default: return "unknown";
    }
}

// "legacy_immediate" has no test of its own, as it shares the fallback result.
int parse_render_backend_mode(const std::string& name) {
    if (name == "single_thread_command") return single_thread_command;
    if (name == "single_thread_tile") return single_thread_tile;
    if (name == "parallel_tile") return parallel_tile;
    return legacy_immediate;
}

}  // namespace velmar::gamedev::renderer
