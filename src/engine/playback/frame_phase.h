#pragma once

#include <cstdint>

namespace velmar::gamedev::engine {

// Phases of an application frame whose timings the statistics show.
enum class frame_phase : std::int32_t { update = 0, render = 1, gui = 2, frame = 3 };

// Phases of a 3D render, as the renderer's timing record splits it.
enum class render_perf_phase : std::int32_t { lighting = 0, culling = 1, geometry = 2, raster = 3 };

// "Update", "Render", "GUI", "Frame"; "" for any other value.
inline const char* frame_phase_name(frame_phase phase) {
    switch (phase) {
        case frame_phase::update: return "Update";
        case frame_phase::render: return "Render";
        case frame_phase::gui: return "GUI";
        case frame_phase::frame: return "Frame";
    }
    return "";
}

// "Lighting", "Culling", "Geometry", "Raster"; "" for any other value.
inline const char* render_perf_phase_name(render_perf_phase phase) {
    switch (phase) {
        case render_perf_phase::lighting: return "Lighting";
        case render_perf_phase::culling: return "Culling";
        case render_perf_phase::geometry: return "Geometry";
        case render_perf_phase::raster: return "Raster";
    }
    return "";
}

}  // namespace velmar::gamedev::engine
