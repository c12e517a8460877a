#include "engine/app/runner_warm_up.h"

#include <algorithm>
#include <cmath>

namespace velmar::gamedev::engine {

std::vector<double> runner_warm_up_times(const project& p) {
    std::vector<double> times;
    const auto add = [&times](double t) {
        if (std::isfinite(t)) times.push_back(std::max(t, 0.0));
    };
    for (const scene_record& scene : p.scenes) {
        if (!scene.enabled) continue;
        add(scene.start_time);
        if (scene.end_time > scene.start_time) add(scene.start_time + (scene.end_time - scene.start_time) * 0.5);
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    if (times.size() > runner_warm_up_limit) times.resize(runner_warm_up_limit);
    return times;
}

}  // namespace velmar::gamedev::engine
