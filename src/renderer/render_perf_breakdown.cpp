#include "renderer/render_perf_breakdown.h"

#include <limits>

namespace velmar::gamedev::renderer {

void render_perf_breakdown::reset() {
    *this = render_perf_breakdown{};
    max_workers = 1;
}

int clamp_count(std::int64_t value) {
    constexpr std::int64_t hi = std::numeric_limits<int>::max();
    if (value > hi) return static_cast<int>(hi);
    if (value < -hi) return static_cast<int>(-hi);
    return static_cast<int>(value);
}

int clamp_count(std::uint64_t value) {
    constexpr std::uint64_t hi = std::numeric_limits<int>::max();
    return static_cast<int>(value > hi ? hi : value);
}

void add_count(int& field, std::uint64_t value) {
    // The field itself may already sit near the limit; saturate rather than wrap.
    const std::int64_t sum = static_cast<std::int64_t>(field) + clamp_count(value);
    field = clamp_count(sum);
}

}  // namespace velmar::gamedev::renderer
