#pragma once

#include <string>

#include "core/render_backend_settings.h"

namespace velmar::gamedev::engine {

class perf_sample_window;
struct project;
namespace playback {
struct runtime_context;
}

// What the statistics pages read. The rows are the four frame phases (Update, Render, GUI, Frame) and
// the four render phases (Lighting, Culling, Geometry, Raster).
struct stats_sources {
    float smoothed_fps = 0.0f;
    bool gpu_driver = false;  // the current render driver is the GPU one
    std::string project_path;  // UTF-8
    const playback::runtime_context* runtime = nullptr;  // never null when a page is built
    const project* document = nullptr;                     // for the transition's scene names; may be absent
    const perf_sample_window* frame_rows = nullptr;        // 4 rows
    const perf_sample_window* render_rows = nullptr;       // 4 rows
    double window_seconds = 1.0;
    renderer::render_backend_settings backend;
};

// The three pages of the STATISTICS panel: "Scene Stats", "Frame Perf" and "Params".
std::string build_stats_summary(const stats_sources& s);
std::string build_frame_perf_report(const stats_sources& s);
std::string build_parameters_report(const stats_sources& s);

// The page the panel shows for `page` (0 summary, 1 frame performance, anything else parameters).
std::string build_stats_page(const stats_sources& s, int page);

}  // namespace velmar::gamedev::engine
