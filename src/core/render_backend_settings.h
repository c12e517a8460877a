#pragma once

#include <cstdint>
#include <string>

namespace velmar::gamedev::renderer {

// Back-end kinds, stored as the plain int `mode`.
enum render_backend_mode : int {
    legacy_immediate = 0,
    single_thread_command = 1,
    single_thread_tile = 2,
    parallel_tile = 3,
};

// How the software renderer draws a frame. Stored by the project settings
// and the runner configuration.
struct render_backend_settings {
    std::int32_t mode = 0;
    std::int32_t tile_width = 32;              // 1..512
    std::int32_t tile_height = 32;             // 1..512
    std::int32_t worker_count = 0;             // 0..64, 0 = automatic
    std::int32_t min_parallel_commands = 64;   // 0..1000000, 0 = never fall back
    std::int32_t min_opaque_capacity = 64;     // 0..1000000
    std::int32_t min_blended_capacity = 16;    // 0..1000000
    std::int32_t min_tile_capacity = 64;       // 0..1000000

    bool operator==(const render_backend_settings&) const = default;
};

// Every field clamped to its range; mode copied unchanged.
render_backend_settings normalize_render_backend_settings(const render_backend_settings& settings);

// Replaces the process-wide settings (normalised first). Other threads'
// overrides are untouched.
void set_render_backend_settings(const render_backend_settings& settings);

// This thread's override when one is active, else the process-wide settings.
render_backend_settings effective_render_backend_settings();

// Installs normalised settings as the calling thread's override for its
// lifetime; nests, and must be destroyed on the same thread in reverse order.
class scoped_render_backend_settings {
public:
    explicit scoped_render_backend_settings(const render_backend_settings& wanted);
    ~scoped_render_backend_settings();
    scoped_render_backend_settings(const scoped_render_backend_settings&) = delete;
    scoped_render_backend_settings& operator=(const scoped_render_backend_settings&) = delete;

private:
    render_backend_settings previous;
    bool previous_active;
};

// "legacy_immediate", "single_thread_command", "single_thread_tile",
// "parallel_tile"; "unknown" for any other value.
const char* render_backend_mode_name(int mode);
// Exact, case-sensitive; unknown names give legacy_immediate (0).
int parse_render_backend_mode(const std::string& name);

}  // namespace velmar::gamedev::renderer
