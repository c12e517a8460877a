/*
 * Finds the first part of an edge that is not covered exactly once in each direction, by
 * projecting the nearly collinear edges onto it, cutting it at their ends and counting covers
 * piece by piece.
 */
#include "renderer/csg/edge_cover.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmar::gamedev::renderer::csg {

std::optional<open_stretch> first_open_stretch(const directed_edge& e, std::span<const directed_edge> edges,
                                               float tol) {
    const core::vec3 d = e.q - e.p;
    const float len = core::length(d);
    if (len <= tol) return std::nullopt;
    const core::vec3 u = d / len;
    auto off_line = [&](const core::vec3& x) {
        const core::vec3 w = x - e.p;
        return core::length(w - u * core::dot(w, u)) > tol;
    };
    struct span {
        float t0, t1;
        bool forward;
    };
    std::vector<span> spans;
    // If two reverse edges meet at 0.4, the pieces are 0 to 0.4 and 0.4 to 1, each covered once
    // each way.
    std::vector<float> cuts{0.0f, 1.0f};
    for (const directed_edge& o : edges) {
        if (off_line(o.p) || off_line(o.q)) continue;
        const float t0 = core::dot(o.p - e.p, u) / len, t1 = core::dot(o.q - e.p, u) / len;
        if (std::fabs(t1 - t0) * len <= tol) continue;
        spans.push_back({std::min(t0, t1), std::max(t0, t1), t1 > t0});
        for (float t : {t0, t1})
            if (t > 0.0f && t < 1.0f) cuts.push_back(t);
    }
    std::sort(cuts.begin(), cuts.end());
    for (std::size_t i = 1; i < cuts.size(); ++i) {
        if ((cuts[i] - cuts[i - 1]) * len <= tol) continue;
        // No span starts or ends between neighbouring cuts, so the midpoint speaks for the whole
        // piece.
        const float mid = (cuts[i] + cuts[i - 1]) * 0.5f;
        int fwd = 0, back = 0;
        for (const span& s : spans)
            if (s.t0 < mid && mid < s.t1) (s.forward ? fwd : back)++;
        if (fwd != 1 || back != 1) return open_stretch{mid, fwd, back};
    }
    return std::nullopt;
}

}  // namespace velmar::gamedev::renderer::csg
