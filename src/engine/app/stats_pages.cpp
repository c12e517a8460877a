/*
 * Builds the text of the statistics panel's pages from a stats_sources snapshot, reading the
 * runtime context and the averaged timing rows without changing either. build_stats_page picks one
 * of three builders by page number, and each returns a single newline-separated string. The frame
 * performance page is the long one: it passes its string to append_render_block, which adds the
 * indented render, audio and transition lines in the middle. Timing rows and the project may be
 * absent and then read as zero or "unknown", but the runtime pointer is dereferenced unchecked and
 * must be set.
 */
#include "engine/app/stats_pages.h"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "engine/app/perf_sample_window.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine {

namespace {

// A missing table reads as 0.0, which rate_of then also turns into 0. The index is not checked, so
// callers must stay within the four rows, 0 to 3.
double row_average(const perf_sample_window* rows, int i) { return rows != nullptr ? rows[i].average() : 0.0; }

// 1000 / average, or 0 when the average is too small to divide by.
double rate_of(double average_ms) { return average_ms > 0.001 ? 1000.0 / average_ms : 0.0; }

// A transition's scene by index: its name; "unknown" when there is none or it has no name.
std::string scene_name(const project* document, std::uint64_t index) {
    // The tests run left to right, so the null and range checks must stay ahead of the name
    // lookup.
    if (document == nullptr || index >= document->scenes.size() || document->scenes[index].name.empty()) {
        return "unknown";
    }
    return document->scenes[index].name;
}

// Appends to the caller's string and ends each line with a newline, so the caller can go straight
// on with its next line. Needs a non-null runtime.
void append_render_block(std::string& out, const stats_sources& s) {
    // The order must match the rows of render_rows, since the same index picks both the label and
    // the average.
    static constexpr const char* phase_names[4] = {"Lighting", "Culling", "Geometry", "Raster"};
    for (int i = 0; i < 4; ++i) {
        out += fmt::format("    - {}: {:.2f} ms\n", phase_names[i], row_average(s.render_rows, i));
    }
    // This tile size comes from the backend settings, while the tile grid line further down takes
    // its size from the perf record, so the two can differ.
    out += fmt::format("    - backend: {} tile: {}x{}\n", renderer::render_backend_mode_name(s.backend.mode),
                       s.backend.tile_width, s.backend.tile_height);

    const playback::runtime_context& r = *s.runtime;
    const renderer::render_perf_breakdown& p = r.perf;
    out += fmt::format("    - threaded tris: {} tile jobs: {} workers: {}\n", p.threaded_triangles, p.tile_jobs,
                       p.max_workers);
    out += fmt::format("    - threaded verts: {} vertex jobs: {}\n", p.threaded_vertices, p.vertex_jobs);
    out += fmt::format("    - pool jobs: {} caller {} workers {} wall {:.2f} ms\n", p.pool_jobs, p.pool_caller_items,
                       p.pool_worker_items, p.pool_wall_ms);
    out += fmt::format("    - shadow rays: {} adaptive extra: {}\n", p.shadow_rays, p.shadow_extra_rays);
    out += fmt::format("    - shadow commands: {} map jobs: {}\n", p.shadow_commands, p.shadow_map_jobs);
    out += fmt::format("    - shadow threaded tris: {} jobs: {}\n", p.shadow_threaded_triangles, p.shadow_jobs);
    out += fmt::format("    - lights culled by bounds: {}\n", p.lights_culled_by_bounds);
    out += fmt::format("    - shader cmds: {} callback {} env {} bump {} fallbacks: {}\n", p.shader_commands,
                       p.callback_commands, p.env_commands, p.bump_commands, p.fallbacks);
    out += fmt::format("    - bump cache: hits {} misses {}\n", p.bump_cache_hits, p.bump_cache_misses);

    const playback::material_binding_stats& b = r.binding_stats;
    // Each pair is resolved/requested; the missing figure adds environment and bump misses
    // together.
    out += fmt::format("    - material bindings: env {}/{} bump {}/{} missing {}\n", b.env_resolved, b.env_requests,
                       b.bump_resolved, b.bump_requests, b.env_missing + b.bump_missing);
    out += fmt::format("    - rebuilds: {} textures {} meshes {} audio {}\n", r.rebuild_revision, r.texture_resets,
                       r.scene_resets, r.main_audio_resets);
    out += fmt::format("      last timeline scope {}\n", r.last_sync_scope.empty() ? "none" : r.last_sync_scope);
    // The total is summed here from the four counters that follow it, so it always agrees with
    // them: 2, 1, 0 and 3 give 6.
    out += fmt::format("      scoped invalidations: total {} scene {} material {} procedural {} audio {}\n",
                       r.fast_sync_frame_resets + r.fast_sync_material_resets + r.fast_sync_layer_resets +
                           r.fast_sync_audio_resets,
                       r.fast_sync_frame_resets, r.fast_sync_material_resets, r.fast_sync_layer_resets,
                       r.fast_sync_audio_resets);

    const playback::timeline_audio_stats& a = r.audio_stats;
    out += fmt::format("    - timeline audio: active {} overlap {} gain {:.2f} min/max {:.2f}/{:.2f}\n", a.active_clips,
                       a.overlaps, a.gain_sum, a.gain_min, a.gain_max);
    out += fmt::format("      pan min/max {:.2f}/{:.2f} eq low {:.2f}/{:.2f} mid {:.2f}/{:.2f} high {:.2f}/{:.2f}\n",
                       a.pan_min, a.pan_max, a.eq_low_min, a.eq_low_max, a.eq_mid_min, a.eq_mid_max, a.eq_high_min,
                       a.eq_high_max);
    // The key wins over the id when both are set; "none" appears only when both are empty.
    const std::string& selected = !a.primary_key.empty() ? a.primary_key : a.primary_id;
    out += fmt::format("      selected {}\n", selected.empty() ? "none" : selected);

    const playback::scene_transition_state& t = r.state.transition;
    const char* kind = t.type == 0 ? "cut" : t.type == 1 ? "crossfade" : "unknown";
    // Printed for inactive transitions too. The active or inactive word carries its own trailing
    // space, so an active type 1 reads "active crossfade".
    out += fmt::format("    - transition: {}{} progress {:.2f} weights {:.2f}/{:.2f} duration {:.2f}\n",
                       t.active ? "active " : "inactive ", kind, t.progress, t.from_weight, t.to_weight, t.duration);
    // At most one detail line follows: scene names while the transition runs, or the stored
    // message when it does not and there is one.
    if (t.active) {
        out += fmt::format("      from {} to {}\n", scene_name(s.document, t.from_scene_index),
                           scene_name(s.document, t.to_scene_index));
    } else if (!t.message.empty()) {
        out += fmt::format("      reason {}\n", t.message);
    }

    for (const std::string& line : playback::framebuffer_layer_stats_lines(r.layer_stats)) {
        out += line;
        out += '\n';
    }

    out += fmt::format("    - transparent: cmds {} instances {} pass {:.2f} ms\n", p.transparent_commands,
                       p.transparent_instances, p.transparent_pass_ms);
    out += fmt::format("      no backend {} transparent {} per-pixel {} lit-shader {} other {}\n", p.fallback_no_backend,
                       p.fallback_transparent, p.fallback_per_pixel, p.fallback_lit_shader, p.fallback_other);
    out += fmt::format("    - commands: opaque {} transparent {} active tiles {} max/tile {}\n", p.opaque_commands,
                       p.transparent_commands, p.active_tiles, p.max_commands_per_tile);
    // The five occupancy counters are printed in index order, so tile_occupancy[2] is the count
    // shown under 2-4. Changing the buckets means changing this label too.
    out += fmt::format("    - tile grid: {}x{} tile {}x{} occupancy 0/1/2-4/5-16/17+: {}/{}/{}/{}/{}\n", p.tile_columns,
                       p.tile_rows, p.tile_width, p.tile_height, p.tile_occupancy[0], p.tile_occupancy[1],
                       p.tile_occupancy[2], p.tile_occupancy[3], p.tile_occupancy[4]);
    // Capacity comes first in each pair, then the current count: 256/40 means 40 commands in room
    // for 256.
    out += fmt::format("    - cmd cap: {}/{} high {} bin refs: {}/{} high {}\n", p.command_capacity, p.command_count,
                       p.peak_commands, p.bin_capacity, p.bin_references, p.peak_bin_references);
    out += fmt::format(
        "    - allocation growth: cmds {} (warm {} steady {}) bins {} (warm {} steady {}) scratch {}/{}\n",
        p.command_growth, p.command_growth_warm, p.command_growth_steady, p.bin_growth, p.bin_growth_warm,
        p.bin_growth_steady, p.scratch_bytes, p.scratch_peak_bytes);
    out += fmt::format("    - backend setup: {:.2f} ms raster: {:.2f} ms\n", p.backend_setup_ms, p.backend_raster_ms);
}

}  // namespace

// The last line has no newline, so the text ends without an empty row; the other two pages do the
// same.
std::string build_stats_summary(const stats_sources& s) {
    std::string out = fmt::format("FPS: {:.1f}\n", s.smoothed_fps);
    out += fmt::format("GRAPHICS: {}\n", s.gpu_driver ? "DX11 GPU 3D + framebuffer" : "software");
    out += fmt::format("PROJECT: {}\n", s.project_path);
    const playback::runtime_context& r = *s.runtime;
    // Without a main track of more than 0.01 s the AUDIO line is left out and the page is one line
    // shorter.
    if (r.main_audio.duration > 0.01) {
        // Clamps a negative position to zero. With 0.0 as the first argument, std::max also
        // returns zero for a NaN, so the integer conversions below never see one.
        const double t = std::max(0.0, static_cast<double>(r.position));
        const auto whole_seconds = static_cast<std::int64_t>(t);
        const auto whole_ms = static_cast<std::int64_t>(t * 1000.0);
        // All three values truncate rather than round. Position 75.25 s in a track of 180.9 s
        // gives 75, 75250 and 180, shown as "01:15:250 / 03:00". Minutes do not wrap into hours:
        // 3700 s shows as 61:40.
        const auto total = static_cast<std::int64_t>(r.main_audio.duration);
        out += fmt::format("AUDIO: {:02}:{:02}:{:03} / {:02}:{:02}\n", whole_seconds / 60, whole_seconds % 60,
                           whole_ms % 1000, total / 60, total % 60);
    }
    const renderer::scene_stats& st = r.last_scene_stats;
    out += fmt::format("TRIANGLES: {} / {}\n", st.triangles_rendered, st.triangles_total);
    out += fmt::format("MESHES: {} / {}\n", st.meshes_rendered, st.meshes_total);
    out += fmt::format("LIGHTS: {}", r.scene.lights.size());
    return out;
}

std::string build_frame_perf_report(const stats_sources& s) {
    // Row 3 is the whole frame. Its rate is computed once and shown twice, as the frame cap and
    // beside the frame time at the end: an average of 16 ms gives 62.5.
    const double cap = rate_of(row_average(s.frame_rows, 3));
    std::string out = fmt::format("FRAME PERF ({:.2f}s avg)\n", s.window_seconds);
    out += fmt::format("FPS: {:.1f} frame cap: {:.1f}\n", s.smoothed_fps, cap);
    // Uses the Render row alone, leaving out update and GUI time: 4 ms gives 250.0 fps.
    out += fmt::format("Render capacity: {:.1f} fps\n", rate_of(row_average(s.frame_rows, 1)));
    out += fmt::format("Update: {:.2f} ms\n", row_average(s.frame_rows, 0));
    out += fmt::format("Render: {:.2f} ms\n", row_average(s.frame_rows, 1));
    // Must stay between the Render and GUI lines, because its indented rows read as the breakdown
    // of the Render time above them.
    append_render_block(out, s);
    out += fmt::format("GUI: {:.2f} ms\n", row_average(s.frame_rows, 2));
    out += fmt::format("Frame: {:.2f} ms ({:.1f} fps avg)", row_average(s.frame_rows, 3), cap);
    return out;
}

// Uses only the runtime, so the values are the current ones rather than averages over the sample
// window.
std::string build_parameters_report(const stats_sources& s) {
    const playback::runtime_context& r = *s.runtime;
    const postprocess_values& v = r.post_levels;
    std::string out = "PARAMETERS\n";
    out += fmt::format("Fake Phong Intensity: {:.2f}\n", r.fake_phong_intensity);
    out += fmt::format("Bloom Intensity: {:.2f}\n", v.bloom_intensity);
    out += fmt::format("Final Blur Level: {:.2f}\n", v.blur_level);
    out += fmt::format("Zoom Blur Level: {:.2f}\n", v.zoom_blur_level);
    out += fmt::format("Twirl Level: {:.2f}\n", v.twirl_level);
    out += fmt::format("Wave Level: {:.2f}\n", v.wave_level);
    out += fmt::format("Image Displacement: {:.2f}\n", v.image_displacement_level);
    out += fmt::format("VHS Glitch: {:.2f}\n", v.vhs_glitch_level);
    out += fmt::format("Fade Level: {:.2f}", v.fade_level);
    return out;
}

std::string build_stats_page(const stats_sources& s, int page) {
    // There is no range check: a negative page, like any above 1, falls through to the parameters.
    if (page == 0) return build_stats_summary(s);
    if (page == 1) return build_frame_perf_report(s);
    return build_parameters_report(s);
}

}  // namespace velmar::gamedev::engine
