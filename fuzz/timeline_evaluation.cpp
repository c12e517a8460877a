// Project text that loads, evaluated over its timeline: scenes, transitions, tracks, clips and the
// layers of every scene, at times inside, between and outside the scenes and at hostile times.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "engine/project/project_file.h"
#include "engine/timeline/image_layer_layout.h"
#include "engine/timeline/layer_ordering.h"
#include "engine/timeline/timeline_evaluation.h"

using namespace velmar::gamedev;

namespace {

void evaluate_at(const engine::project& p, double t) {
    const engine::playback::evaluated_scene_state s =
        engine::playback::evaluate_timeline(p, t, engine::playback::scene_evaluation_defaults{});
    if (s.lights.size() != s.light_names.size()) std::abort();
    if (s.has_scene && s.scene_index >= p.scenes.size()) std::abort();
    for (const engine::scene_record& scene : p.scenes) {
        const engine::playback::ordered_framebuffer_layers o = engine::playback::order_framebuffer_layers(scene, t);
        for (const engine::framebuffer_layer& layer : o.layers) {
            const auto l = engine::playback::compute_image_layer_layout(32, 24, 8, 8, layer);
            if (l.has_area && (l.clip_x0 < 0 || l.clip_x1 > 32 || l.clip_y0 < 0 || l.clip_y1 > 24)) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::project p;
    std::string error;
    if (!engine::read_project_text(text, &p, &error)) return 0;
    double end = 0.0;
    for (const engine::scene_record& s : p.scenes) end = std::max({end, s.start_time, s.end_time});
    end = std::min(end, 1000.0);
    for (int k = -1; k <= 9; ++k) evaluate_at(p, end * k / 8.0);
    for (double t : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1e300}) {
        evaluate_at(p, t);
    }
    return 0;
}
